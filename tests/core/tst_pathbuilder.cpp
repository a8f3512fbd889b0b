// The installation's path layout: roots from the environment (each case in a
// fresh process, since the roots are computed once per process), every
// getter's exact composition, and the getters that resolve version links.
#include "core/pathbuilder.h"

#include "tests/support/testsupport.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMap>

#include <cstdlib>

using namespace zvtest;

namespace {

using Getter = std::string (*)();

// Every getter, called with fixed arguments, under the name the tables use.
QList<QPair<QString, std::string>> allPaths()
{
    using P = PathBuilder;
    // A list keeps the order of the calls and would keep a repeated name too, which matters when
    // everyGetterIsDumped compares its length with the size of the parsed map.
    QList<QPair<QString, std::string>> r;
    // The name passed here is the key that paths() looks up, so it has to match the table to the
    // letter, arguments in brackets included.
    auto add = [&r](const char *name, const std::string &value) { r << qMakePair(QString::fromLatin1(name), value); };
    add("getInstallRoot", P::getInstallRoot());
    add("getDataRoot", P::getDataRoot());
    add("getCacheRoot", P::getCacheRoot());
    add("getDefaultShortcutDirectory", P::getDefaultShortcutDirectory());
    add("getSSHRoot", P::getSSHRoot());
    add("getIniRoot", P::getIniRoot());
    add("getMasterConfFile", P::getMasterConfFile());
    add("getCMSLastKnownFile", P::getCMSLastKnownFile());
    add("getCMSLastConnectionFile", P::getCMSLastConnectionFile());
    add("getKeysDirectory", P::getKeysDirectory());
    // The keys directory already ends in a slash and the getter adds another, so the table expects
    // keys//k. Such doubled slashes are part of the exact results and are not normalised.
    add("getKeyFile(k)", P::getKeyFile("k"));
    add("getLogRoot", P::getLogRoot());
    add("getLogDirectory(tool)", P::getLogDirectory("tool"));
    add("getLogDirectory()", P::getLogDirectory(""));
    add("getTmpDirectory", P::getTmpDirectory());
    add("getUpdatesDirectory", P::getUpdatesDirectory());
    add("getDatabaseDirectory", P::getDatabaseDirectory());
    add("getDatabase(config)", P::getDatabase("config"));
    // An empty name leaves just the extension, so the result ends in db/.db. An empty tool name
    // for the log directory likewise gives logs// and no error.
    add("getDatabase()", P::getDatabase(""));
    add("getMediaDirectory", P::getMediaDirectory());
    add("getThumbnailDirectory", P::getThumbnailDirectory());
    add("getComposerContentDirectory", P::getComposerContentDirectory());
    add("getQvkZipFileDirectory", P::getQvkZipFileDirectory());
    add("getQvkZipContentDirectory", P::getQvkZipContentDirectory());
    add("getQvkMediaDirectory", P::getQvkMediaDirectory());
    add("getKPWMediaDirectory", P::getKPWMediaDirectory());
    add("getZipSpotDirectory", P::getZipSpotDirectory());
    add("getDynamicQmlModulesPath", P::getDynamicQmlModulesPath());
    add("getBrevixPluginZipFileDirectory", P::getBrevixPluginZipFileDirectory());
    add("getCustomContentDirectory", P::getCustomContentDirectory());
    add("getAppDataDirectory", P::getAppDataDirectory());
    add("getPlaylistDirectory", P::getPlaylistDirectory());
    add("getPlaylistFile(name)", P::getPlaylistFile("name"));
    add("getPlaylistDefaultFile(7)", P::getPlaylistDefaultFile(7u));
    add("getPlaytimesDirectory", P::getPlaytimesDirectory());
    add("getHolidaysFile", P::getHolidaysFile());
    // Negative numbers are printed with their sign. Here the file is -1.xml, since this name has
    // no default- in front, while the screen configuration for -1 becomes default--1.xml.
    add("getPlaytimesDefaultFile(-1)", P::getPlaytimesDefaultFile(-1));
    add("getScreenConfigDirectory", P::getScreenConfigDirectory());
    add("getScreenConfigFile(3)", P::getScreenConfigFile(3));
    add("getScreenConfigFile(-1)", P::getScreenConfigFile(-1));
    add("getLifelineDataDirectory", P::getLifelineDataDirectory());
    add("getLifelineRebootDelayFile", P::getLifelineRebootDelayFile());
    add("getAddonDataRoot", P::getAddonDataRoot());
    add("getAddonDataPath(tool,addon)", P::getAddonDataPath("tool", "addon"));
    add("getQmlAddonRoot", P::getQmlAddonRoot());
    add("getQmlAddonPath(q)", P::getQmlAddonPath("q"));
    add("getCacheTool(tool)", P::getCacheTool("tool"));
    add("getToolsRoot", P::getToolsRoot());
    add("getCurrentToolsPath", P::getCurrentToolsPath());
    add("getUtilBinPath", P::getUtilBinPath());
    add("getCurrentLauncherPath", P::getCurrentLauncherPath());
    add("getCurrentLauncher", P::getCurrentLauncher());
    add("getLauncherInVersion(v)", P::getLauncherInVersion("v"));
    add("getDBusTarget(v)", P::getDBusTarget("v"));
    add("getPolicyTarget(v)", P::getPolicyTarget("v"));
    add("dirToToolVersion(tool,v)", P::dirToToolVersion("tool", "v"));
    // Asking for current and for a numbered version covers both sides: in the default layout
    // current stays in the path as a word, and under ZV_SNAP the two give the same program.
    add("pathToToolVersion(zvPlayer,current)", P::pathToToolVersion("zvPlayer", "current"));
    add("pathToToolVersion(zvPlayer,11.5.3)", P::pathToToolVersion("zvPlayer", "11.5.3"));
    // The empty version stands for current, and the two false flags and the empty extra text add
    // no option, so the command ends after -t zvPlayer.
    add("getLauncherCommand(zvPlayer)", P::getLauncherCommand("zvPlayer", "", false, false, ""));
    add("getAddonsRoot", P::getAddonsRoot());
    add("getCommonAddonPath", P::getCommonAddonPath());
    add("getToolAddonPath(tool)", P::getToolAddonPath("tool"));
    // This getter and the framework getters resolve a link named current. The table's rows for the
    // default layout therefore hold as long as no such link exists under /opt/zorvane;
    // versionLinks() covers the resolved form.
    add("getCurrentAddonsPath(tool,addon)", P::getCurrentAddonsPath("tool", "addon"));
    add("getAddonConfigRoot", P::getAddonConfigRoot());
    add("getAddonConfigPath(tool,addon)", P::getAddonConfigPath("tool", "addon"));
    add("getFrameworksRoot", P::getFrameworksRoot());
    add("getCurrentFrameworksPath", P::getCurrentFrameworksPath());
    add("pathToFrameworkVersion(5.12.0)", P::pathToFrameworkVersion("5.12.0"));
    add("frameworkPluginsPath(v)", P::frameworkPluginsPath("v"));
    add("frameworkQmlPath(v)", P::frameworkQmlPath("v"));
    add("frameworkLibrariesPath(v)", P::frameworkLibrariesPath("v"));
    add("getSecretsRoot", P::getSecretsRoot());
    add("getDataTemplateDirectory", P::getDataTemplateDirectory());
    add("getDataTemplatePlaylistDirectory", P::getDataTemplatePlaylistDirectory());
    add("getDataTemplatePlaylistFile(-2)", P::getDataTemplatePlaylistFile(-2));
    add("getPresetsRoot", P::getPresetsRoot());
    add("getPresetsTool(tool)", P::getPresetsTool("tool"));
    add("getScreenControllerPresetsPath", P::getScreenControllerPresetsPath());
    add("getExtraToolsRoot", P::getExtraToolsRoot());
    add("getExtraToolPath(tool)", P::getExtraToolPath("tool"));
    add("getExtraToolVersionPath(tool,v)", P::getExtraToolVersionPath("tool", "v"));
    // The path doesn't follow the order of the arguments: t, n and v give extra_tools/t/v/n, with
    // the last argument before the second.
    add("getExtraToolVersion(t,n,v)", P::getExtraToolVersion("t", "n", "v"));
    add("getDBusConfigRoot", P::getDBusConfigRoot());
    add("getDBusSymlink", P::getDBusSymlink());
    add("getPolicyRoot", P::getPolicyRoot());
    add("getPolicySymlink", P::getPolicySymlink());
    add("createShortcutPath(name)", P::createShortcutPath("name"));
    add("getImageVersionFile", P::getImageVersionFile());
    add("getImageModVersionFile", P::getImageModVersionFile());
    add("getUdevRulesDirectory", P::getUdevRulesDirectory());
    add("getUdevRulesFile(name)", P::getUdevRulesFile("name"));
    return r;
}

void printPaths(const char *stage)
{
    // One line per path in the form name=value, which parseDump() reads back. A line break in a
    // path would split it into two lines.
    for (const auto &p : allPaths())
        std::printf("%s%s=%s\n", stage, qPrintable(p.first), p.second.c_str());
}

QMap<QString, QString> parseDump(const QByteArray &out)
{
    QMap<QString, QString> m;
    for (const QByteArray &line : out.split('\n')) {
        // The first equals sign ends the name, so a value may contain more of them. Lines without
        // one, such as the empty piece after the last line break, give -1 and are skipped, as is a
        // line with an empty name.
        const int eq = line.indexOf('=');
        if (eq > 0)
            m.insert(QString::fromUtf8(line.left(eq)), QString::fromUtf8(line.mid(eq + 1)));
    }
    return m;
}

// The environment of a case: none of the layout variables of the test
// process, then `settings` ("NAME=value;NAME2=value2", a value may be empty).
QProcessEnvironment caseEnvironment(const QString &settings)
{
    // The test process has its own ZV_INSTALL_ROOT, the temporary root, and passing it on would
    // hide the default layout. All four variables are taken out, so a case has just those it
    // names.
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    for (const char *v : {"ZV_DATA_ROOT", "ZV_INSTALL_ROOT", "ZORVANE_PATH_PREFIX", "ZV_SNAP"})
        env.remove(QString::fromLatin1(v));
    for (const QString &s : settings.split(QLatin1Char(';'), Qt::SkipEmptyParts)) {
        // The first equals sign splits the setting, so ZV_SNAP= gives a name with an empty value:
        // set but empty, which is a case of its own. Each piece must contain an equals sign. An
        // empty settings string has no pieces and adds nothing.
        const int eq = s.indexOf(QLatin1Char('='));
        env.insert(s.left(eq), s.mid(eq + 1));
    }
    return env;
}

} // namespace

// Prints every path, as this fresh process computes it from its environment.
ZV_CHILD_FUNCTION(dumpPaths)
{
    printPaths("");
    return 0;
}

// The life of the stored roots: what changes in the environment after the
// first use, printed after each step.
ZV_CHILD_FUNCTION(rootLifecycle)
{
    // The steps depend on their order: the data and install roots are fixed at their first use
    // without an override, so moving a call would change which environment a root is computed
    // from. parseDump() keys on the label, so labels must differ.
    auto show = [](const char *label, const std::string &v) { std::printf("%s=%s\n", label, v.c_str()); };
    // The data root follows its override on every call until it is removed.
    ::setenv("ZV_DATA_ROOT", "/d1", 1);
    show("data1", PathBuilder::getDataRoot());
    ::setenv("ZV_DATA_ROOT", "/d2", 1);
    show("data2", PathBuilder::getDataRoot());
    // A path below the data root is composed from the root's value at that moment, so the database
    // follows the override to /d2.
    show("db2", PathBuilder::getDatabase("config"));
    ::unsetenv("ZV_DATA_ROOT");
    // An override isn't stored, so this call doesn't return /d2. It computes the default root and
    // stores that, after which /d4 is ignored and data4 is still /opt/zorvane/data.
    show("data3", PathBuilder::getDataRoot());
    ::setenv("ZV_DATA_ROOT", "/d4", 1);
    show("data4", PathBuilder::getDataRoot());
    // The install root, once computed, ignores a later override and prefix;
    // the system paths read the prefix again on every call.
    show("install1", PathBuilder::getInstallRoot());
    show("dbus1", PathBuilder::getDBusConfigRoot());
    ::setenv("ZV_INSTALL_ROOT", "/x", 1);
    ::setenv("ZORVANE_PATH_PREFIX", "/srv/t", 1);
    ::setenv("ZV_SNAP", "1", 1);
    // The stored root stays /opt/zorvane although the override, the prefix and ZV_SNAP are now all
    // set, and getToolsRoot() follows it since it is built on the install root.
    show("install2", PathBuilder::getInstallRoot());
    show("tools2", PathBuilder::getToolsRoot());
    // No call before this one asks for the cache root, so it is computed from the new prefix and
    // ZV_SNAP while the install root keeps its old value. Each root is settled at its own first
    // use.
    show("cache2", PathBuilder::getCacheRoot());
    show("dbus2", PathBuilder::getDBusConfigRoot());
    show("image2", PathBuilder::getImageVersionFile());
    // The tool and Qt directories read ZV_SNAP on every call.
    show("tooldir2", PathBuilder::pathToToolVersion("zvPlayer", "11.5.3"));
    // ZV_SNAP set this late still takes effect here: the result is the snap's library folder, and
    // the version 5.12.0 doesn't appear in it.
    show("libs2", PathBuilder::frameworkLibrariesPath("5.12.0"));
    return 0;
}

// The table of paths and storedRoots() look at child processes with a cleaned environment. The
// launcher and link cases call the getters in this process, where the install root is the
// temporary one and its folders can be created and changed.
class TestPathBuilder : public QObject
{
    Q_OBJECT

    QMap<QString, QMap<QString, QString>> m_dumps;

    // The paths of a fresh process with `settings`, computed once per setting.
    QMap<QString, QString> dumpFor(const QString &settings)
    {
        // One child serves all rows with the same settings, and the settings string is the key.
        // Two spellings of the same settings would start two children.
        if (!m_dumps.contains(settings)) {
            const ChildResult r = runChildFunction(QStringLiteral("dumpPaths"), caseEnvironment(settings));
            if (!r.exitedWith(0))
                qWarning("dumpPaths failed for '%s': %s", qPrintable(settings), r.err.constData());
            // The result is stored after a failure too. The child isn't started again for every
            // row, and rows whose names are missing fail at the contains() check in paths().
            m_dumps.insert(settings, parseDump(r.out));
        }
        return m_dumps.value(settings);
    }

private slots:
    void paths_data()
    {
        QTest::addColumn<QString>("settings");
        QTest::addColumn<QString>("getter");
        QTest::addColumn<QString>("expected");
        // The settings and the getter together form the row's name, so a failure says which
        // environment it belongs to. Two rows with the same pair would share a name.
        auto row = [](const char *settings, const char *getter, const char *expected) {
            QTest::addRow("%s %s", *settings ? settings : "(none)", getter)
                << QString::fromLatin1(settings) << QString::fromLatin1(getter) << QString::fromLatin1(expected);
        };

        // Default layout: every getter with its exact separators.
        const char *const defaults[][2] = {
            {"getInstallRoot", "/opt/zorvane"},
            {"getDataRoot", "/opt/zorvane/data"},
            {"getCacheRoot", "/opt/zorvane/cache/"},
            {"getDefaultShortcutDirectory", "/usr/share/applications"},
            {"getSSHRoot", "/opt/zorvane/data/ssh/"},
            {"getIniRoot", "/opt/zorvane/data/ini/"},
            {"getMasterConfFile", "/opt/zorvane/data/master.conf"},
            {"getCMSLastKnownFile", "/opt/zorvane/data/zvInternetReceiver.time"},
            {"getCMSLastConnectionFile", "/opt/zorvane/data/.last_server_connection"},
            {"getKeysDirectory", "/opt/zorvane/data/keys/"},
            {"getKeyFile(k)", "/opt/zorvane/data/keys//k"},
            {"getLogRoot", "/opt/zorvane/data/logs/"},
            {"getLogDirectory(tool)", "/opt/zorvane/data/logs/tool/"},
            {"getLogDirectory()", "/opt/zorvane/data/logs//"},
            {"getTmpDirectory", "/opt/zorvane/data/tmp/"},
            {"getUpdatesDirectory", "/opt/zorvane/data/updates/"},
            {"getDatabaseDirectory", "/opt/zorvane/data/db/"},
            {"getDatabase(config)", "/opt/zorvane/data/db/config.db"},
            {"getDatabase()", "/opt/zorvane/data/db/.db"},
            {"getMediaDirectory", "/opt/zorvane/data/media/"},
            {"getThumbnailDirectory", "/opt/zorvane/data/media/thumbnails/"},
            {"getComposerContentDirectory", "/opt/zorvane/data/media//media/"},
            {"getQvkZipFileDirectory", "/opt/zorvane/data/media//media/"},
            {"getQvkZipContentDirectory", "/opt/zorvane/data/media//media//ZipMedia/"},
            {"getQvkMediaDirectory", "/opt/zorvane/data/media//media/"},
            {"getKPWMediaDirectory", "/opt/zorvane/data/media//kpw/"},
            {"getZipSpotDirectory", "/opt/zorvane/data/media//ZipSpots/"},
            {"getDynamicQmlModulesPath", "/opt/zorvane/data/media/qmlmodules/"},
            {"getBrevixPluginZipFileDirectory", "/opt/zorvane/data/media/"},
            {"getCustomContentDirectory", "/opt/zorvane/data/customcontent/"},
            {"getAppDataDirectory", "/opt/zorvane/data/appdata/"},
            {"getPlaylistDirectory", "/opt/zorvane/data/ps/"},
            {"getPlaylistFile(name)", "/opt/zorvane/data/ps/name.xml"},
            {"getPlaylistDefaultFile(7)", "/opt/zorvane/data/ps/default-7.xml"},
            {"getPlaytimesDirectory", "/opt/zorvane/data/playtimes/"},
            {"getHolidaysFile", "/opt/zorvane/data/playtimes/holidays.json"},
            {"getPlaytimesDefaultFile(-1)", "/opt/zorvane/data/playtimes/-1.xml"},
            {"getScreenConfigDirectory", "/opt/zorvane/data/screenconfigs"},
            {"getScreenConfigFile(3)", "/opt/zorvane/data/screenconfigs/default-3.xml"},
            {"getScreenConfigFile(-1)", "/opt/zorvane/data/screenconfigs/default--1.xml"},
            {"getLifelineDataDirectory", "/opt/zorvane/data/lifeline/"},
            {"getLifelineRebootDelayFile", "/opt/zorvane/data/lifeline//rebootdelay.txt"},
            {"getAddonDataRoot", "/opt/zorvane/data/addons/"},
            {"getAddonDataPath(tool,addon)", "/opt/zorvane/data/addons/tool/addon/"},
            {"getQmlAddonRoot", "/opt/zorvane/data/qmladdons/"},
            {"getQmlAddonPath(q)", "/opt/zorvane/data/qmladdons//q/"},
            {"getCacheTool(tool)", "/opt/zorvane/cache/tool/"},
            {"getToolsRoot", "/opt/zorvane/tools"},
            {"getCurrentToolsPath", "/opt/zorvane/tools/current"},
            {"getUtilBinPath", "/opt/zorvane/tools/current/bin"},
            {"getCurrentLauncherPath", "/opt/zorvane/tools/current/zvLauncher/"},
            {"getCurrentLauncher", "/opt/zorvane/tools/current/zvLauncher/zvLauncher"},
            {"getLauncherInVersion(v)", "/opt/zorvane/tools/v/zvLauncher/zvLauncher"},
            {"getDBusTarget(v)", "/opt/zorvane/tools/v/dbus/com.zorvane.current.conf"},
            {"getPolicyTarget(v)", "/opt/zorvane/tools/v/polkit/com.zorvane.current.pkla"},
            {"dirToToolVersion(tool,v)", "/opt/zorvane/tools/v/tool"},
            {"pathToToolVersion(zvPlayer,current)", "/opt/zorvane/tools/current/zvPlayer/zvPlayer"},
            {"pathToToolVersion(zvPlayer,11.5.3)", "/opt/zorvane/tools/11.5.3/zvPlayer/zvPlayer"},
            {"getLauncherCommand(zvPlayer)", "/opt/zorvane/tools/current/zvLauncher/zvLauncher -t zvPlayer"},
            {"getAddonsRoot", "/opt/zorvane/addons"},
            {"getCommonAddonPath", "/opt/zorvane/addons/common/"},
            {"getToolAddonPath(tool)", "/opt/zorvane/addons/tool/"},
            {"getCurrentAddonsPath(tool,addon)", "/opt/zorvane/addons/tool/addon/current"},
            {"getAddonConfigRoot", "/opt/zorvane/addonConfigs/"},
            {"getAddonConfigPath(tool,addon)", "/opt/zorvane/addonConfigs/tool/addon/"},
            {"getFrameworksRoot", "/opt/zorvane/frameworks"},
            {"getCurrentFrameworksPath", "/opt/zorvane/frameworks/current"},
            {"pathToFrameworkVersion(5.12.0)", "/opt/zorvane/frameworks/5.12.0"},
            {"frameworkPluginsPath(v)", "/opt/zorvane/frameworks/v/plugins"},
            {"frameworkQmlPath(v)", "/opt/zorvane/frameworks/v/qml"},
            {"frameworkLibrariesPath(v)", "/opt/zorvane/frameworks/v/lib"},
            {"getSecretsRoot", "/opt/zorvane/secrets"},
            {"getDataTemplateDirectory", "/opt/zorvane/datatemplate/"},
            {"getDataTemplatePlaylistDirectory", "/opt/zorvane/datatemplate/ps/"},
            {"getDataTemplatePlaylistFile(-2)", "/opt/zorvane/datatemplate/ps/default--2.xml"},
            {"getPresetsRoot", "/opt/zorvane/presets/"},
            {"getPresetsTool(tool)", "/opt/zorvane/presets/tool/"},
            {"getScreenControllerPresetsPath", "/opt/zorvane/screencontroller_presets"},
            {"getExtraToolsRoot", "/opt/zorvane/extra_tools"},
            {"getExtraToolPath(tool)", "/opt/zorvane/extra_tools/tool"},
            {"getExtraToolVersionPath(tool,v)", "/opt/zorvane/extra_tools/tool/v"},
            {"getExtraToolVersion(t,n,v)", "/opt/zorvane/extra_tools/t/v/n"},
            {"getDBusConfigRoot", "/etc/dbus-1/system.d/"},
            {"getDBusSymlink", "/etc/dbus-1/system.d/com.zorvane.current.conf"},
            {"getPolicyRoot", "/etc/polkit-1/localauthority/90-mandatory.d/"},
            {"getPolicySymlink", "/etc/polkit-1/localauthority/90-mandatory.d/com.zorvane.current.pkla"},
            {"createShortcutPath(name)", "/usr/share/applications/name.desktop"},
            {"getImageVersionFile", "/etc/zv-image.version"},
            {"getImageModVersionFile", "/etc/zv-image-mod.version"},
            {"getUdevRulesDirectory", "/etc/udev/rules.d"},
            {"getUdevRulesFile(name)", "/etc/udev/rules.d/name"},
        };
        for (const auto &d : defaults)
            row("", d[0], d[1]);
        // An empty value counts as unset.
        row("ZV_SNAP=;ZV_INSTALL_ROOT=;ZV_DATA_ROOT=;ZORVANE_PATH_PREFIX=", "getInstallRoot", "/opt/zorvane");
        row("ZV_SNAP=;ZV_INSTALL_ROOT=;ZV_DATA_ROOT=;ZORVANE_PATH_PREFIX=", "getDataRoot", "/opt/zorvane/data");
        row("ZV_SNAP=;ZV_INSTALL_ROOT=;ZV_DATA_ROOT=;ZORVANE_PATH_PREFIX=", "getCacheRoot", "/opt/zorvane/cache/");
        // The tool path is checked as well because it depends on ZV_SNAP directly and not through
        // a root; an empty value must not lead to /snap.
        row("ZV_SNAP=;ZV_INSTALL_ROOT=;ZV_DATA_ROOT=;ZORVANE_PATH_PREFIX=", "pathToToolVersion(zvPlayer,11.5.3)",
            "/opt/zorvane/tools/11.5.3/zvPlayer/zvPlayer");

        // The prefix goes in front of every computed root and the system folders, not the fixed files.
        const char *pre = "ZORVANE_PATH_PREFIX=/srv/t";
        row(pre, "getInstallRoot", "/srv/t/opt/zorvane");
        row(pre, "getDataRoot", "/srv/t/opt/zorvane/data");
        row(pre, "getCacheRoot", "/srv/t/opt/zorvane/cache/");
        row(pre, "getDefaultShortcutDirectory", "/srv/t/usr/share/applications");
        row(pre, "createShortcutPath(name)", "/srv/t/usr/share/applications/name.desktop");
        row(pre, "getDBusConfigRoot", "/srv/t/etc/dbus-1/system.d/");
        row(pre, "getPolicySymlink", "/srv/t/etc/polkit-1/localauthority/90-mandatory.d/com.zorvane.current.pkla");
        row(pre, "getImageVersionFile", "/etc/zv-image.version");
        row(pre, "getImageModVersionFile", "/etc/zv-image-mod.version");
        row(pre, "getUdevRulesDirectory", "/etc/udev/rules.d");
        // Paths below a root get the prefix once, through the root, and not a second time of their
        // own.
        row(pre, "getToolsRoot", "/srv/t/opt/zorvane/tools");
        // Joined as it stands: a trailing slash gives a doubled one.
        row("ZORVANE_PATH_PREFIX=/srv/t/", "getInstallRoot", "/srv/t//opt/zorvane");

        // The snap layout, with and without the prefix.
        const char *snapPre = "ZORVANE_PATH_PREFIX=/srv/t;ZV_SNAP=1";
        row(snapPre, "getInstallRoot", "/srv/t/var/snap/zvplayer/common");
        row(snapPre, "getDataRoot", "/srv/t/var/snap/zvplayer/common/data");
        row(snapPre, "getCacheRoot", "/srv/t/var/snap/zvplayer/common/cache/");
        // The snap layout moves the roots but leaves this system folder where it is, so shortcuts
        // still go to usr/share/applications below the prefix.
        row(snapPre, "getDefaultShortcutDirectory", "/srv/t/usr/share/applications");
        // Here the value is yes and above it is 1; both switch the snap layout on.
        const char *snap = "ZV_SNAP=yes";
        row(snap, "getInstallRoot", "/var/snap/zvplayer/common");
        row(snap, "getDatabase(config)", "/var/snap/zvplayer/common/data/db/config.db");
        row(snap, "getCacheTool(tool)", "/var/snap/zvplayer/common/cache/tool/");
        row(snap, "getFrameworksRoot", "/var/snap/zvplayer/common/frameworks");
        row(snap, "pathToToolVersion(zvPlayer,current)", "/snap/zvplayer/current/bin/zvPlayer");
        // In a snap the version isn't part of the path: current and 11.5.3 give the same program.
        row(snap, "pathToToolVersion(zvPlayer,11.5.3)", "/snap/zvplayer/current/bin/zvPlayer");
        // The tool's name drops out along with the version, because the programs of the snap share
        // one bin folder.
        row(snap, "dirToToolVersion(tool,v)", "/snap/zvplayer/current/bin");
        row(snap, "frameworkPluginsPath(v)", "/snap/zvplayer/current/usr/lib/x86_64-linux-gnu/qt5/plugins");
        row(snap, "frameworkQmlPath(v)", "/snap/zvplayer/current/usr/lib/x86_64-linux-gnu/qt5/qml");
        // Plugins and QML modules lie in the qt5 folder and the libraries one level above it, so
        // the three paths can't be built from one base folder plus a name.
        row(snap, "frameworkLibrariesPath(v)", "/snap/zvplayer/current/usr/lib/x86_64-linux-gnu");
        // The launcher comes from the install root under /var/snap, unlike pathToToolVersion(),
        // which answers with a path under /snap.
        row(snap, "getCurrentLauncher", "/var/snap/zvplayer/common/tools/current/zvLauncher/zvLauncher");
        // The prefix goes in front of /var/snap but not of /snap.
        row(snapPre, "pathToToolVersion(zvPlayer,current)", "/snap/zvplayer/current/bin/zvPlayer");

        // The overrides replace one root each, verbatim and without the prefix.
        const char *inst = "ZV_INSTALL_ROOT=/x;ZORVANE_PATH_PREFIX=/srv/t";
        row(inst, "getInstallRoot", "/x");
        row(inst, "getToolsRoot", "/x/tools");
        // The data root isn't derived from the install root's override. It is computed from the
        // default layout and takes the prefix, so moving the one leaves the other in place.
        row(inst, "getDataRoot", "/srv/t/opt/zorvane/data");
        const char *data = "ZV_DATA_ROOT=/d/";
        // The override keeps its trailing slash, and getLogRoot() puts its own in front of logs,
        // so /d/ gives /d//logs/.
        row(data, "getDataRoot", "/d/");
        row(data, "getLogRoot", "/d//logs/");
        row(data, "getInstallRoot", "/opt/zorvane");
        row("ZV_DATA_ROOT=/d", "getDatabase(config)", "/d/db/config.db");
        // The override wins over the snap layout for this root.
        row("ZV_DATA_ROOT=/d;ZV_SNAP=1", "getDataRoot", "/d");
    }

    void paths()
    {
        QFETCH(QString, settings);
        QFETCH(QString, getter);
        QFETCH(QString, expected);
        const QMap<QString, QString> dump = dumpFor(settings);
        // A missing name would come back from value() as an empty string. Checking first reports
        // the getter's name instead of a puzzling comparison.
        QVERIFY2(dump.contains(getter), qPrintable(getter));
        QCOMPARE(dump.value(getter), expected);
    }

    void everyGetterIsDumped()
    {
        // The table above and the getters listed for the child stay in step.
        QCOMPARE(dumpFor(QString()).size(), allPaths().size());
    }

    void storedRoots()
    {
        const ChildResult r = runChildFunction(QStringLiteral("rootLifecycle"), caseEnvironment(QString()));
        QVERIFY2(r.exitedWith(0), r.err.constData());
        const QMap<QString, QString> m = parseDump(r.out);
        QCOMPARE(m.value("data1"), QStringLiteral("/d1"));
        QCOMPARE(m.value("data2"), QStringLiteral("/d2"));
        QCOMPARE(m.value("db2"), QStringLiteral("/d2/db/config.db"));
        QCOMPARE(m.value("data3"), QStringLiteral("/opt/zorvane/data"));
        QCOMPARE(m.value("data4"), QStringLiteral("/opt/zorvane/data"));
        QCOMPARE(m.value("install1"), QStringLiteral("/opt/zorvane"));
        QCOMPARE(m.value("dbus1"), QStringLiteral("/etc/dbus-1/system.d/"));
        QCOMPARE(m.value("install2"), QStringLiteral("/opt/zorvane"));
        QCOMPARE(m.value("tools2"), QStringLiteral("/opt/zorvane/tools"));
        // The cache root was first computed after the prefix and snap were set.
        QCOMPARE(m.value("cache2"), QStringLiteral("/srv/t/var/snap/zvplayer/common/cache/"));
        QCOMPARE(m.value("dbus2"), QStringLiteral("/srv/t/etc/dbus-1/system.d/"));
        QCOMPARE(m.value("image2"), QStringLiteral("/etc/zv-image.version"));
        QCOMPARE(m.value("tooldir2"), QStringLiteral("/snap/zvplayer/current/bin/zvPlayer"));
        QCOMPARE(m.value("libs2"), QStringLiteral("/snap/zvplayer/current/usr/lib/x86_64-linux-gnu"));
    }

    void launcherCommand_data()
    {
        QTest::addColumn<QString>("tool");
        QTest::addColumn<QString>("version");
        QTest::addColumn<bool>("userFlag");
        QTest::addColumn<bool>("userMode");
        QTest::addColumn<QString>("extra");
        QTest::addColumn<QString>("expected");
        // The expected commands begin below the install root, and launcherCommand() puts the root
        // in front, since it is a temporary folder known at run time.
        const QString cur = QStringLiteral("/tools/current/zvLauncher/zvLauncher");
        QTest::newRow("plain") << "zvPlayer" << "" << false << false << "" << cur + " -t zvPlayer";
        QTest::newRow("user flag") << "zvPlayer" << "" << true << false << "" << cur + " -t zvPlayer -u 1000";
        // With both flags set user mode decides and -u 1000 is left out; without the user flag it
        // changes nothing.
        QTest::newRow("user mode wins") << "zvPlayer" << "" << true << true << "" << cur + " -t zvPlayer";
        QTest::newRow("user mode alone") << "zvPlayer" << "" << false << true << "" << cur + " -t zvPlayer";
        // The version picks the launcher's folder and isn't passed on as an option. An empty
        // version and the word current give the same path.
        QTest::newRow("version") << "zvPlayer" << "11.5.3" << false << false << ""
                                 << "/tools/11.5.3/zvLauncher/zvLauncher -t zvPlayer";
        QTest::newRow("current") << "zvWardmoor" << "current" << false << false << "" << cur + " -t zvWardmoor";
        // The extra text is wrapped in double quotes after -b; when it is empty the option is left
        // out altogether.
        QTest::newRow("extra") << "zvPlayer" << "" << false << false << "x" << cur + " -t zvPlayer -b \"x\"";
        // zvPlayer2 isn't passed on as a tool name: it becomes zvPlayer with the argument -n 1,
        // quoted after -a. With an extra text as well, -b stands before -a.
        QTest::newRow("second player") << "zvPlayer2" << "" << true << false << ""
                                       << cur + " -t zvPlayer -u 1000 -a \"-n 1\"";
        QTest::newRow("second player extra") << "zvPlayer2" << "" << true << false << "x"
                                             << cur + " -t zvPlayer -u 1000 -b \"x\" -a \"-n 1\"";
    }

    void launcherCommand()
    {
        QFETCH(QString, tool);
        QFETCH(QString, version);
        QFETCH(bool, userFlag);
        QFETCH(bool, userMode);
        QFETCH(QString, extra);
        QFETCH(QString, expected);
        // The test process's install root is the temporary one.
        const QString root = TestEnvironment::instance().installRoot();
        // The whole command is compared as one string, so the order of the options, the blanks and
        // the quotes are all fixed by the table.
        QCOMPARE(QString::fromStdString(PathBuilder::getLauncherCommand(tool.toStdString(), version.toStdString(),
                                                                        userFlag, userMode, extra.toStdString())),
                 root + expected);
    }

    void versionLinks()
    {
        // ZV_INSTALL_ROOT is the test's temporary install root, read on every call.
        const QString root = TestEnvironment::instance().installRoot();
        const std::string fw = root.toStdString() + "/frameworks";
        QVERIFY(QDir().mkpath(root + "/frameworks/5.11.3"));
        const QString link = root + "/frameworks/current";
        // QFile::remove takes away the link itself and not the folder it points to. A link left
        // from before would spoil the first check, and QFile::link fails on a name that exists.
        QFile::remove(link);

        // No link: the link path itself.
        QCOMPARE(PathBuilder::pathToFrameworkVersion("current"), fw + "/current");
        QCOMPARE(PathBuilder::getCurrentFrameworksPath(), fw + "/current");
        // A valid link: the version directory it names.
        QVERIFY(QFile::link(root + "/frameworks/5.11.3", link));
        // The same process sees the link appear, break and change, so the answer can't be stored
        // the way the roots are.
        QCOMPARE(PathBuilder::pathToFrameworkVersion("current"), fw + "/5.11.3");
        QCOMPARE(PathBuilder::frameworkPluginsPath("current"), fw + "/5.11.3/plugins");
        QCOMPARE(PathBuilder::frameworkQmlPath("current"), fw + "/5.11.3/qml");
        QCOMPARE(PathBuilder::frameworkLibrariesPath("current"), fw + "/5.11.3/lib");
        // A link to a missing directory: the link path again.
        QVERIFY(QFile::remove(link));
        QVERIFY(QFile::link(root + "/frameworks/9.9.9", link));
        // A link whose target is missing is treated like no link, so the caller gets the path
        // ending in current and not the one ending in 9.9.9.
        QCOMPARE(PathBuilder::pathToFrameworkVersion("current"), fw + "/current");
        // Another version is named without looking.
        QCOMPARE(PathBuilder::pathToFrameworkVersion("5.12.0"), fw + "/5.12.0");
        QFile::remove(link);

        const std::string addons = root.toStdString() + "/addons";
        QVERIFY(QDir().mkpath(root + "/addons/zvPlayer/clock/1.2"));
        QCOMPARE(PathBuilder::getCurrentAddonsPath("zvPlayer", "clock"), addons + "/zvPlayer/clock/current");
        QVERIFY(QFile::link(root + "/addons/zvPlayer/clock/1.2", root + "/addons/zvPlayer/clock/current"));
        // The add-on link stays behind. currentLinks() runs later, as Qt Test goes by the order of
        // declaration, and clears the name before it builds its own case.
        QCOMPARE(PathBuilder::getCurrentAddonsPath("zvPlayer", "clock"), addons + "/zvPlayer/clock/1.2");
    }

    void currentLinks_data()
    {
        // What stands at <folder>/current, and what the getter answers:
        // "version" for the version directory 5.11.3, "link" for the link path.
        QTest::addColumn<QString>("kind");
        QTest::addColumn<QString>("target"); // "@" stands for the version's folder
        QTest::addColumn<QString>("answer");
        QTest::newRow("missing") << "none" << "" << "link";
        QTest::newRow("absolute") << "link" << "@/5.11.3" << "version";
        // The slash at the end of the target must not show in the answer, which is compared with a
        // path ending in 5.11.3.
        QTest::newRow("absolute, trailing slash") << "link" << "@/5.11.3/" << "version";
        QTest::newRow("absolute, dangling") << "link" << "@/9.9.9" << "link";
        // Links made by hand in the folder itself ("ln -s 5.11.3 current").
        QTest::newRow("relative") << "link" << "5.11.3" << "version";
        // The leading dot has to go as well as the closing slash; the answer is the plain folder
        // path.
        QTest::newRow("relative, dotted") << "link" << "./5.11.3/" << "version";
        QTest::newRow("relative, dangling") << "link" << "9.9.9" << "link";
        // A real folder or file named current isn't a link, so there is nothing to resolve and its
        // own path is the answer.
        QTest::newRow("a directory") << "dir" << "" << "link";
        QTest::newRow("a file") << "file" << "" << "link";
    }

    void currentLinks()
    {
        QFETCH(QString, kind);
        QFETCH(QString, target);
        QFETCH(QString, answer);
        const QString root = TestEnvironment::instance().installRoot();
        // Both folders get the same arrangement, so that the framework getters and the add-on
        // getter are held to the same rules.
        const QStringList folders{root + "/frameworks", root + "/addons/zvPlayer/clock"};
        for (const QString &folder : folders) {
            QVERIFY(QDir().mkpath(folder + "/5.11.3"));
            const QString link = folder + "/current";
            QFileInfo existing(link);
            // The link test has to come first. isDir() follows a link, so a link to 5.11.3 would
            // otherwise count as a folder and be handed to removeRecursively() instead of a plain
            // remove. A dangling link is caught here too, since isSymLink() looks at the link
            // itself.
            if (existing.isSymLink() || existing.isFile())
                QVERIFY(QFile::remove(link));
            else if (existing.isDir())
                QVERIFY(QDir(link).removeRecursively());
            // replace() changes the string in place, so it works on a copy and the @ is still
            // there for the second folder. For the first, @/5.11.3 becomes frameworks/5.11.3 below
            // the root. The kind none builds nothing.
            if (kind == "link")
                QVERIFY(QFile::link(QString(target).replace("@", folder), link));
            else if (kind == "dir")
                QVERIFY(QDir().mkpath(link));
            else if (kind == "file")
                QVERIFY(writeFile(link, "x"));
        }
        // The working directory holds a decoy of the dangling name: a
        // relative target counts from the link's folder only.
        const QString decoy = TestEnvironment::instance().makeDir(QStringLiteral("cwd"));
        QVERIFY(QDir().mkpath(decoy + "/9.9.9"));
        const QString oldCwd = QDir::currentPath();
        QVERIFY(QDir::setCurrent(decoy));
        // The results are collected first and compared after the old working directory is back,
        // because a failing QCOMPARE returns at once and would leave later cases in the decoy.
        const std::string frameworks = PathBuilder::getCurrentFrameworksPath();
        const std::string current = PathBuilder::pathToFrameworkVersion("current");
        const std::string plugins = PathBuilder::frameworkPluginsPath("current");
        const std::string addon = PathBuilder::getCurrentAddonsPath("zvPlayer", "clock");
        QDir::setCurrent(oldCwd);

        const QString end = answer == "version" ? QStringLiteral("/5.11.3") : QStringLiteral("/current");
        QCOMPARE(QString::fromStdString(frameworks), folders[0] + end);
        QCOMPARE(QString::fromStdString(current), folders[0] + end);
        QCOMPARE(QString::fromStdString(plugins), folders[0] + end + "/plugins");
        QCOMPARE(QString::fromStdString(addon), folders[1] + end);
    }
};

// The class uses Q_OBJECT in a .cpp file, so the moc output has to be included after it; without
// that the class's meta-object is undefined and the program doesn't link.
ZV_TEST_MAIN(TestPathBuilder)
#include "tst_pathbuilder.moc"
