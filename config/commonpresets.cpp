#include "config/commonpresets.h"

namespace zv {

const QMap<CommonPresets::Key, QPair<QString, QVariant>> CommonPresets::cMap = {
    {CommonPresets::WhiteLabeled, {QStringLiteral("whiteLabeled"), QVariant(false)}},
    {CommonPresets::DailyPasswordSalt, {QStringLiteral("Security/dailyPasswordSalt"), QVariant()}},
};

CommonPresets::CommonPresets(QObject *parent)
    : ZvSettings(QStringLiteral("common"), SystemScope, parent)
{
}

QVariant CommonPresets::val(Key key) const
{
    const QPair<QString, QVariant> entry = cMap.value(key);
    return value(entry.first, entry.second);
}

void CommonPresets::setVal(Key key, const QVariant &value)
{
    const QPair<QString, QVariant> entry = cMap.value(key);
    setValue(entry.first, value);
}

} // namespace zv
