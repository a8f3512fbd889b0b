#include "config/zvsettings.h"

#include "core/pathbuilder.h"

namespace zv {

bool ZvSettings::mPathsInitialized = false;

ZvSettings::ZvSettings(const QString &name, Scope scope, QObject *parent)
    : QSettings(QSettings::IniFormat, initQSettingsScope(scope), name, QString(), parent)
{
}

void ZvSettings::init()
{
    mPathsInitialized = true;
    QSettings::setPath(QSettings::IniFormat, QSettings::UserScope,
                       QString::fromUtf8(PathBuilder::getIniRoot().c_str()));
    QSettings::setPath(QSettings::IniFormat, QSettings::SystemScope,
                       QString::fromUtf8(PathBuilder::getPresetsRoot().c_str()));
}

QSettings::Scope ZvSettings::initQSettingsScope(Scope scope)
{
    if (!mPathsInitialized)
        init();
    return scope == SystemScope ? QSettings::SystemScope : QSettings::UserScope;
}

} // namespace zv
