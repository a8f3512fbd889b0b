#include "core/pathbuilder.h"

#include "core/filehandling_lin.h"

#include <cstdlib>

namespace {

// The computed roots. Empty means "not computed yet"; a computed root is
// never empty. Written without a lock: each root is first used on one thread.
std::string installroot;
std::string dataroot;
std::string cacheroot;
std::string shortcutroot;

const char *const snapName = "zvplayer";

// A variable counts as set only when present and not empty.
bool envSet(const char *name)
{
    const char *v = std::getenv(name);
    return v && *v;
}

std::string envValue(const char *name)
{
    const char *v = std::getenv(name);
    return v ? std::string(v) : std::string();
}

std::string prefix() { return envValue("ZORVANE_PATH_PREFIX"); }

bool snapLayout() { return envSet("ZV_SNAP"); }

std::string snapCommon() { return std::string("/var/snap/") + snapName + "/common"; }

std::string snapCurrent() { return std::string("/snap/") + snapName + "/current"; }

// The shared rule of the install and data roots: a stored root wins, then
// the override (not stored), then the computed default (stored).
std::string root(std::string &cache, const char *overrideVar, const std::string &plain,
                 const std::string &snap)
{
    if (!cache.empty())
        return cache;
    if (overrideVar && envSet(overrideVar))
        return envValue(overrideVar);
    cache = prefix() + (snapLayout() ? snap : plain);
    return cache;
}

// Resolves a version link below `base` into the linked directory, or the link itself.
std::string resolveCurrent(const std::string &base, const std::string &rootDir)
{
    const std::string link = base + "/" + "current";
    std::string version;
    if (FileHandling::isValidCurrent(link, version, rootDir) == 0)
        return base + "/" + version;
    return link;
}

} // namespace

// ---------------------------------------------------------------- roots

std::string PathBuilder::getInstallRoot()
{
    return root(installroot, "ZV_INSTALL_ROOT", "/opt/zorvane", snapCommon());
}

std::string PathBuilder::getDataRoot()
{
    return root(dataroot, "ZV_DATA_ROOT", "/opt/zorvane/data", snapCommon() + "/data");
}

std::string PathBuilder::getCacheRoot()
{
    return root(cacheroot, nullptr, "/opt/zorvane/cache/", snapCommon() + "/cache/");
}

std::string PathBuilder::getDefaultShortcutDirectory()
{
    if (shortcutroot.empty())
        shortcutroot = prefix() + "/usr/share/applications";
    return shortcutroot;
}

// ---------------------------------------------------------------- data root

std::string PathBuilder::getSSHRoot() { return getDataRoot() + "/" + "ssh" + "/"; }
std::string PathBuilder::getIniRoot() { return getDataRoot() + "/" + "ini" + "/"; }
std::string PathBuilder::getMasterConfFile() { return getDataRoot() + "/" + "master.conf"; }
std::string PathBuilder::getCMSLastKnownFile() { return getDataRoot() + "/" + "zvInternetReceiver.time"; }
std::string PathBuilder::getCMSLastConnectionFile() { return getDataRoot() + "/" + ".last_server_connection"; }
std::string PathBuilder::getKeysDirectory() { return getDataRoot() + "/" + "keys" + "/"; }
std::string PathBuilder::getKeyFile(const std::string &name) { return getKeysDirectory() + "/" + name; }

std::string PathBuilder::getLogRoot() { return getDataRoot() + "/" + "logs" + "/"; }
std::string PathBuilder::getLogDirectory(const std::string &tool) { return getLogRoot() + tool + "/"; }
std::string PathBuilder::getTmpDirectory() { return getDataRoot() + "/" + "tmp" + "/"; }
std::string PathBuilder::getUpdatesDirectory() { return getDataRoot() + "/" + "updates" + "/"; }

std::string PathBuilder::getDatabaseDirectory() { return getDataRoot() + "/" + "db" + "/"; }
std::string PathBuilder::getDatabase(const std::string &name) { return getDatabaseDirectory() + name + ".db"; }

std::string PathBuilder::getMediaDirectory() { return getDataRoot() + "/" + "media" + "/"; }
std::string PathBuilder::getThumbnailDirectory() { return getMediaDirectory() + "thumbnails" + "/"; }
std::string PathBuilder::getComposerContentDirectory() { return getMediaDirectory() + "/" + "media" + "/"; }
std::string PathBuilder::getQvkZipFileDirectory() { return getComposerContentDirectory(); }
std::string PathBuilder::getQvkZipContentDirectory() { return getQvkZipFileDirectory() + "/" + "ZipMedia" + "/"; }
std::string PathBuilder::getQvkMediaDirectory() { return getQvkZipFileDirectory(); }
std::string PathBuilder::getKPWMediaDirectory() { return getMediaDirectory() + "/" + "kpw" + "/"; }
std::string PathBuilder::getZipSpotDirectory() { return getMediaDirectory() + "/" + "ZipSpots" + "/"; }
std::string PathBuilder::getDynamicQmlModulesPath() { return getMediaDirectory() + "qmlmodules" + "/"; }
std::string PathBuilder::getBrevixPluginZipFileDirectory() { return getMediaDirectory(); }
std::string PathBuilder::getCustomContentDirectory() { return getDataRoot() + "/" + "customcontent" + "/"; }
std::string PathBuilder::getAppDataDirectory() { return getDataRoot() + "/" + "appdata" + "/"; }

std::string PathBuilder::getPlaylistDirectory() { return getDataRoot() + "/" + "ps" + "/"; }
std::string PathBuilder::getPlaylistFile(const std::string &name)
{
    return getDataRoot() + "/" + "ps" + "/" + name + ".xml";
}
std::string PathBuilder::getPlaylistDefaultFile(unsigned int n)
{
    return getPlaylistFile("default-" + std::to_string(n));
}
std::string PathBuilder::getPlaytimesDirectory() { return getDataRoot() + "/" + "playtimes" + "/"; }
std::string PathBuilder::getHolidaysFile() { return getPlaytimesDirectory() + "holidays.json"; }
std::string PathBuilder::getPlaytimesDefaultFile(int n)
{
    return getDataRoot() + "/" + "playtimes" + "/" + std::to_string(n) + ".xml";
}
std::string PathBuilder::getScreenConfigDirectory() { return getDataRoot() + "/" + "screenconfigs"; }
std::string PathBuilder::getScreenConfigFile(int n)
{
    return getScreenConfigDirectory() + "/" + "default-" + std::to_string(n) + ".xml";
}
std::string PathBuilder::getLifelineDataDirectory() { return getDataRoot() + "/" + "lifeline" + "/"; }
std::string PathBuilder::getLifelineRebootDelayFile() { return getLifelineDataDirectory() + "/" + "rebootdelay.txt"; }

std::string PathBuilder::getAddonDataRoot() { return getDataRoot() + "/" + "addons" + "/"; }
std::string PathBuilder::getAddonDataPath(const std::string &tool, const std::string &addon)
{
    return getAddonDataRoot() + tool + "/" + addon + "/";
}
std::string PathBuilder::getQmlAddonRoot() { return getDataRoot() + "/" + "qmladdons" + "/"; }
std::string PathBuilder::getQmlAddonPath(const std::string &name) { return getQmlAddonRoot() + "/" + name + "/"; }

std::string PathBuilder::getCacheTool(const std::string &tool) { return getCacheRoot() + tool + "/"; }

// ---------------------------------------------------------------- tools and the launcher

std::string PathBuilder::getToolsRoot() { return getInstallRoot() + "/" + "tools"; }
std::string PathBuilder::getCurrentToolsPath() { return getToolsRoot() + "/" + "current"; }
std::string PathBuilder::getUtilBinPath() { return getCurrentToolsPath() + "/" + "bin"; }
std::string PathBuilder::getCurrentLauncherPath() { return getCurrentToolsPath() + "/" + "zvLauncher" + "/"; }
std::string PathBuilder::getCurrentLauncher() { return getCurrentLauncherPath() + "zvLauncher"; }
std::string PathBuilder::getLauncherInVersion(const std::string &version)
{
    return getToolsRoot() + "/" + version + "/" + "zvLauncher" + "/" + "zvLauncher";
}
std::string PathBuilder::getDBusTarget(const std::string &version)
{
    return getToolsRoot() + "/" + version + "/dbus/com.zorvane.current.conf";
}
std::string PathBuilder::getPolicyTarget(const std::string &version)
{
    return getToolsRoot() + "/" + version + "/polkit/com.zorvane.current.pkla";
}

std::string PathBuilder::dirToToolVersion(const std::string &tool, const std::string &version)
{
    if (snapLayout())
        return snapCurrent() + "/bin";
    const std::string base = version == "current" ? getCurrentToolsPath() : getToolsRoot() + "/" + version;
    return base + "/" + tool;
}

std::string PathBuilder::pathToToolVersion(const std::string &tool, const std::string &version)
{
    return dirToToolVersion(tool, version) + "/" + tool;
}

std::string PathBuilder::getLauncherCommand(const std::string &tool, const std::string &version,
                                            bool launcherUserFlag, bool userMode, const std::string &extra)
{
    // The second player instance is the player started with its own instance number.
    const bool secondPlayer = tool == "zvPlayer2";
    std::string cmd = version.empty() ? getCurrentLauncher() : getLauncherInVersion(version);
    cmd += " -t ";
    cmd += secondPlayer ? std::string("zvPlayer") : tool;
    if (launcherUserFlag && !userMode)
        cmd += " -u 1000";
    if (!extra.empty())
        cmd += " -b \"" + extra + "\"";
    if (secondPlayer)
        cmd += " -a \"-n 1\"";
    return cmd;
}

// ---------------------------------------------------------------- add-ons

std::string PathBuilder::getAddonsRoot() { return getInstallRoot() + "/" + "addons"; }
std::string PathBuilder::getCommonAddonPath() { return getAddonsRoot() + "/" + "common" + "/"; }
std::string PathBuilder::getToolAddonPath(const std::string &tool) { return getAddonsRoot() + "/" + tool + "/"; }
std::string PathBuilder::getCurrentAddonsPath(const std::string &tool, const std::string &addon)
{
    return resolveCurrent(getAddonsRoot() + "/" + tool + "/" + addon, getAddonsRoot());
}
std::string PathBuilder::getAddonConfigRoot() { return getInstallRoot() + "/" + "addonConfigs" + "/"; }
std::string PathBuilder::getAddonConfigPath(const std::string &tool, const std::string &addon)
{
    return getAddonConfigRoot() + tool + "/" + addon + "/";
}

// ---------------------------------------------------------------- frameworks

std::string PathBuilder::getFrameworksRoot() { return getInstallRoot() + "/" + "frameworks"; }
std::string PathBuilder::getCurrentFrameworksPath()
{
    return resolveCurrent(getFrameworksRoot(), getFrameworksRoot());
}
std::string PathBuilder::pathToFrameworkVersion(const std::string &version)
{
    if (version == "current")
        return getCurrentFrameworksPath();
    return getFrameworksRoot() + "/" + version;
}
std::string PathBuilder::frameworkPluginsPath(const std::string &version)
{
    if (snapLayout())
        return snapCurrent() + "/usr/lib/x86_64-linux-gnu/qt5" + "/" + "plugins";
    return pathToFrameworkVersion(version) + "/" + "plugins";
}
std::string PathBuilder::frameworkQmlPath(const std::string &version)
{
    if (snapLayout())
        return snapCurrent() + "/usr/lib/x86_64-linux-gnu/qt5" + "/" + "qml";
    return pathToFrameworkVersion(version) + "/" + "qml";
}
std::string PathBuilder::frameworkLibrariesPath(const std::string &version)
{
    if (snapLayout())
        return snapCurrent() + "/usr/lib/x86_64-linux-gnu";
    return pathToFrameworkVersion(version) + "/" + "lib";
}

// ---------------------------------------------------------------- other install content

std::string PathBuilder::getSecretsRoot() { return getInstallRoot() + "/" + "secrets"; }
std::string PathBuilder::getDataTemplateDirectory() { return getInstallRoot() + "/" + "datatemplate" + "/"; }
std::string PathBuilder::getDataTemplatePlaylistDirectory() { return getDataTemplateDirectory() + "ps" + "/"; }
std::string PathBuilder::getDataTemplatePlaylistFile(int n)
{
    return getDataTemplatePlaylistDirectory() + "default-" + std::to_string(n) + ".xml";
}
std::string PathBuilder::getPresetsRoot() { return getInstallRoot() + "/" + "presets" + "/"; }
std::string PathBuilder::getPresetsTool(const std::string &tool) { return getPresetsRoot() + tool + "/"; }
std::string PathBuilder::getScreenControllerPresetsPath() { return getInstallRoot() + "/" + "screencontroller_presets"; }
std::string PathBuilder::getExtraToolsRoot() { return getInstallRoot() + "/" + "extra_tools"; }
std::string PathBuilder::getExtraToolPath(const std::string &tool) { return getExtraToolsRoot() + "/" + tool; }
std::string PathBuilder::getExtraToolVersionPath(const std::string &tool, const std::string &version)
{
    return getExtraToolPath(tool) + "/" + version;
}
std::string PathBuilder::getExtraToolVersion(const std::string &tool, const std::string &name,
                                             const std::string &version)
{
    return getExtraToolVersionPath(tool, version) + "/" + name;
}

// ---------------------------------------------------------------- system paths

std::string PathBuilder::getDBusConfigRoot() { return prefix() + "/etc/dbus-1/system.d/"; }
std::string PathBuilder::getDBusSymlink() { return getDBusConfigRoot() + "com.zorvane.current.conf"; }
std::string PathBuilder::getPolicyRoot() { return prefix() + "/etc/polkit-1/localauthority/90-mandatory.d/"; }
std::string PathBuilder::getPolicySymlink() { return getPolicyRoot() + "com.zorvane.current.pkla"; }
std::string PathBuilder::createShortcutPath(const std::string &name)
{
    return getDefaultShortcutDirectory() + "/" + name + ".desktop";
}
std::string PathBuilder::getImageVersionFile() { return "/etc/zv-image.version"; }
std::string PathBuilder::getImageModVersionFile() { return "/etc/zv-image-mod.version"; }
std::string PathBuilder::getUdevRulesDirectory() { return "/etc/udev/rules.d"; }
std::string PathBuilder::getUdevRulesFile(const std::string &name) { return getUdevRulesDirectory() + "/" + name; }
