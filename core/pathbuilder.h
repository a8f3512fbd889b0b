#pragma once

// PathBuilder: every path of the installation, built from its roots.
//
// All results are UTF-8 byte strings made by plain concatenation; nothing is
// normalised, so the doubled slashes some getters produce are part of the
// layout that the installation's other tools share. No getter fails, and only
// the getters that resolve a version link look at the file system.

#include <string>

class PathBuilder
{
public:
    PathBuilder() = delete;

    // ---- roots (computed once per process, unless overridden)

    // Install root without trailing "/" (ZV_INSTALL_ROOT when set, read on every call).
    static std::string getInstallRoot();
    // Data root without trailing "/" (ZV_DATA_ROOT when set, read on every call).
    static std::string getDataRoot();
    // Cache root, with a trailing "/".
    static std::string getCacheRoot();
    // Directory of desktop entries, without trailing "/".
    static std::string getDefaultShortcutDirectory();

    // ---- data root: settings, server state and keys
    static std::string getSSHRoot();
    static std::string getIniRoot();
    static std::string getMasterConfFile();
    static std::string getCMSLastKnownFile();
    static std::string getCMSLastConnectionFile();
    static std::string getKeysDirectory();
    static std::string getKeyFile(const std::string &name);

    // ---- data root: logs, temporary files, updates
    static std::string getLogRoot();
    static std::string getLogDirectory(const std::string &tool);
    static std::string getTmpDirectory();
    static std::string getUpdatesDirectory();

    // ---- data root: databases
    static std::string getDatabaseDirectory();
    static std::string getDatabase(const std::string &name);

    // ---- data root: media
    static std::string getMediaDirectory();
    static std::string getThumbnailDirectory();
    static std::string getComposerContentDirectory();
    static std::string getQvkZipFileDirectory();
    static std::string getQvkZipContentDirectory();
    static std::string getQvkMediaDirectory();
    static std::string getKPWMediaDirectory();
    static std::string getZipSpotDirectory();
    static std::string getDynamicQmlModulesPath();
    static std::string getBrevixPluginZipFileDirectory();
    static std::string getCustomContentDirectory();
    static std::string getAppDataDirectory();

    // ---- data root: playlists, play times, screen configurations, reboot delay
    static std::string getPlaylistDirectory();
    static std::string getPlaylistFile(const std::string &name);
    static std::string getPlaylistDefaultFile(unsigned int n);
    static std::string getPlaytimesDirectory();
    static std::string getHolidaysFile();
    static std::string getPlaytimesDefaultFile(int n);
    static std::string getScreenConfigDirectory();
    static std::string getScreenConfigFile(int n);
    static std::string getLifelineDataDirectory();
    static std::string getLifelineRebootDelayFile();

    // ---- data root: add-on data
    static std::string getAddonDataRoot();
    static std::string getAddonDataPath(const std::string &tool, const std::string &addon);
    static std::string getQmlAddonRoot();
    static std::string getQmlAddonPath(const std::string &name);

    // ---- cache root
    static std::string getCacheTool(const std::string &tool);

    // ---- install root: tools and the launcher
    static std::string getToolsRoot();
    // The "current" entry itself, not resolved.
    static std::string getCurrentToolsPath();
    static std::string getUtilBinPath();
    static std::string getCurrentLauncherPath();
    static std::string getCurrentLauncher();
    static std::string getLauncherInVersion(const std::string &version);
    static std::string getDBusTarget(const std::string &version);
    static std::string getPolicyTarget(const std::string &version);
    // Directory of a tool's version ("current" or a version); fixed in the snap layout.
    static std::string dirToToolVersion(const std::string &tool, const std::string &version);
    // The tool's executable in that directory.
    static std::string pathToToolVersion(const std::string &tool, const std::string &version);
    // The command line that starts `tool` through the launcher.
    static std::string getLauncherCommand(const std::string &tool, const std::string &version,
                                          bool launcherUserFlag, bool userMode, const std::string &extra);

    // ---- install root: add-ons
    static std::string getAddonsRoot();
    static std::string getCommonAddonPath();
    static std::string getToolAddonPath(const std::string &tool);
    // The version directory a valid "current" link names, else the link path itself.
    static std::string getCurrentAddonsPath(const std::string &tool, const std::string &addon);
    static std::string getAddonConfigRoot();
    static std::string getAddonConfigPath(const std::string &tool, const std::string &addon);

    // ---- install root: frameworks
    static std::string getFrameworksRoot();
    // The version directory a valid frameworks "current" link names, else the link path.
    static std::string getCurrentFrameworksPath();
    static std::string pathToFrameworkVersion(const std::string &version);
    static std::string frameworkPluginsPath(const std::string &version);
    static std::string frameworkQmlPath(const std::string &version);
    static std::string frameworkLibrariesPath(const std::string &version);

    // ---- install root: other content
    static std::string getSecretsRoot();
    static std::string getDataTemplateDirectory();
    static std::string getDataTemplatePlaylistDirectory();
    static std::string getDataTemplatePlaylistFile(int n);
    static std::string getPresetsRoot();
    static std::string getPresetsTool(const std::string &tool);
    static std::string getScreenControllerPresetsPath();
    static std::string getExtraToolsRoot();
    static std::string getExtraToolPath(const std::string &tool);
    static std::string getExtraToolVersionPath(const std::string &tool, const std::string &version);
    // Note the order: the entry's name second, the version third.
    static std::string getExtraToolVersion(const std::string &tool, const std::string &name,
                                           const std::string &version);

    // ---- system paths (the prefix is read on every call)
    static std::string getDBusConfigRoot();
    static std::string getDBusSymlink();
    static std::string getPolicyRoot();
    static std::string getPolicySymlink();
    static std::string createShortcutPath(const std::string &name);
    static std::string getImageVersionFile();
    static std::string getImageModVersionFile();
    static std::string getUdevRulesDirectory();
    static std::string getUdevRulesFile(const std::string &name);
};
