#pragma once

// zv::ZvSettings: base of the typed INI settings files. The user scope is the
// data root's ini folder, the system scope the install root's presets folder;
// both are handed to QSettings once per process, on first use.

#include <QSettings>
#include <QString>

namespace zv {

class ZvSettings : public QSettings
{
public:
    enum Scope { UserScope = 0, SystemScope = 1 };

    // An INI settings object for <name>.ini in the folder of the scope (any
    // value other than SystemScope counts as the user scope).
    ZvSettings(const QString &name, Scope scope, QObject *parent);

    // Hands the two INI folders to QSettings and sets mPathsInitialized.
    static void init();
    // init() when it has not run yet; the QSettings scope for `scope`.
    static QSettings::Scope initQSettingsScope(Scope scope);

    static bool mPathsInitialized;
};

} // namespace zv
