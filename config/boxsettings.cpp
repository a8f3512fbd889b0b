#include "config/boxsettings.h"

namespace zv {

const QMap<BoxSettings::Key, QPair<QString, QVariant>> BoxSettings::cMap = {
    {BoxSettings::AudioDevice, {QStringLiteral("AudioSettings/device"), QVariant()}},
    {BoxSettings::AudioPort, {QStringLiteral("AudioSettings/port"), QVariant()}},
    {BoxSettings::AudioProfile, {QStringLiteral("AudioSettings/profile"), QVariant()}},
    {BoxSettings::AudioSink, {QStringLiteral("AudioSettings/sink"), QVariant()}},
    {BoxSettings::AudioVolume, {QStringLiteral("AudioSettings/volume"), QVariant(100)}},
    {BoxSettings::KeyboardLayout, {QStringLiteral("KeyboardLayout/layout"), QVariant()}},
    {BoxSettings::KeyboardVariant, {QStringLiteral("KeyboardLayout/variant"), QVariant()}},
    {BoxSettings::Language, {QStringLiteral("Language/lang"), QVariant(QStringLiteral("en_US"))}},
    {BoxSettings::NetworkMode, {QStringLiteral("NetworkSettings/networkMode"), QVariant(QStringLiteral("OS"))}},
    {BoxSettings::DailyPasswordSalt, {QStringLiteral("Security/dailyPasswordSalt"), QVariant()}},
};

BoxSettings::BoxSettings(QObject *parent)
    : ZvSettings(QStringLiteral("box"), UserScope, parent)
{
}

QVariant BoxSettings::val(Key key) const
{
    const QPair<QString, QVariant> entry = cMap.value(key);
    return value(entry.first, entry.second);
}

void BoxSettings::setVal(Key key, const QVariant &value)
{
    const QPair<QString, QVariant> entry = cMap.value(key);
    setValue(entry.first, value);
}

} // namespace zv
