#include "config/ossettings.h"

namespace zv {

const QMap<OsSettings::Key, QPair<QString, QVariant>> OsSettings::cMap = {
    {OsSettings::SystemCanChangePw, {QStringLiteral("systemCanChangePw"), QVariant(true)}},
    {OsSettings::SystemCanChangeHostname, {QStringLiteral("systemCanChangeHostname"), QVariant(true)}},
};

OsSettings::OsSettings(QObject *parent)
    : ZvSettings(QStringLiteral("os"), SystemScope, parent)
{
}

QVariant OsSettings::val(Key key) const
{
    const QPair<QString, QVariant> entry = cMap.value(key);
    return value(entry.first, entry.second);
}

void OsSettings::setVal(Key key, const QVariant &value)
{
    const QPair<QString, QVariant> entry = cMap.value(key);
    setValue(entry.first, value);
}

} // namespace zv
