#pragma once

// MiscCommon: static common operations built on the other parts of the runtime.
// Each section is filled in its own source file (misccommon*.cpp).

#include <QByteArray>
#include <QDateTime>
#include <QHash>
#include <QString>
#include <QStringList>
#include <QMap>

// Used by the service-password, checksum, directory and tool-query section.
class Config;
class QDir;
class QNetworkProxy;

// Folder name of this tool's cache ("zvPlayerKestrand").
extern const QString toolCacheFolderName;

class MiscCommon
{
public:
    MiscCommon() = delete;

    // ---- safe restart and stop of a tool, text/number/time helpers, command lines (misccommon.cpp)

    // Kills the running instance of this tool (owner of its bus name). True when
    // none runs or the signal was delivered; false when its pid cannot be had
    // or the signal was refused.
    static bool killExistingToolInstance();
    // Restarts / stops a tool through the supervisor when it runs and agrees,
    // else through the init system (ServiceInstance); the result of whichever did it.
    static bool safeToolRestart(const QString &tool);
    static bool safeToolStop(const QString &tool);

    // Spot file id at the start of a media file name; 0 when none, -1 when its
    // digits do not fit 32 bits unsigned.
    static int getSpotFileIdFromFileName(const QString &fileName);
    // Event type of heartbeat events (1100).
    static int getHeartbeatEventType();
    // At most 127 characters of 0-9, a-z and "-" (lower-cased first).
    static QString safeHostnameString(const QString &name);
    // True when every byte is a digit (the empty text too).
    static bool isNumeric(const char *text);
    // UTF-8 when the bytes are valid UTF-8, else Latin-1 up to the first NUL.
    static QString Utf8FromUtf8OrLatin1(const QByteArray &bytes);
    // Big-endian bytes without leading zero bytes (0: empty), and their
    // Base64 / lower-case hex forms.
    static QByteArray integerToByteArray(quint64 value);
    static QByteArray integerToBase64(quint64 value);
    static QByteArray integerToHex(quint64 value);
    // Region -> cities of the system's time zone ids (ids holding "/").
    static QHash<QString, QStringList> getAvailableTimezones();
    // The system's time zone id, e.g. "Europe/Vienna".
    static QString getSystemTimezone();
    // The same instant and wall-clock time as an offset-from-UTC time.
    static QDateTime getOffsetFromUtcTime(QDateTime time);

    // Runs a command line split by Qt's rules (no shell), at most 30 s to start
    // and 30 s to end; a process still running then is killed.
    static void execute(const QString &commandLine);
    // The same, returning standard output up to the first NUL; a null text when
    // it did not start or did not end in time.
    static QString runCommand(const QString &commandLine);

    // ---- service password, checksum files, directories, tool queries (misccommon_ops.cpp)

    // The daily service password of a date: 8 characters; empty only if hashing failed.
    static QString getDailyPassword(QDate date);

    // MD5 of a file's bytes (salted: followed by the checksum salt); empty when unreadable.
    static QByteArray getChecksumForFile(const QString &path, bool salted);
    // Relative path -> checksum of every file of a tree (no hidden entries, no links).
    static QMap<QString, QByteArray> getChecksumsForDirectory(const QString &path, bool salted,
                                                            bool skipDataTypes);
    // Writes "<md5 hex> <path>" lines for the tree; true when written completely.
    static bool writeChecksumFileForDirectory(const QDir &dir, const QString &fileName, bool salted,
                                              bool skipDataTypes);

    // Makes sure the directory exists (and, forUser, is writable); ends the process otherwise.
    static void checkOrCreateDir(const QString &path, bool forUser);
    // checkOrCreateDir(path, true) for the installation's standard directories.
    static void checkAndCreateDirectories();
    // Points the INI settings of both scopes at the installation's folders.
    static void setQSettingsPaths();
    // Copies a file, link or tree; false at the first entry that could not be copied.
    static bool copyRecursively(const QString &source, const QString &destination, bool overwrite);
    // Removes the directory's contents (it stays); false at the first failure.
    static bool cleanDir(QDir &dir);

    // The "Version" of another tool over the bus; empty when it does not answer.
    static QString getVersion(const QString &tool);
    // True when at least one running player instance has secure-spot mode on.
    static bool isPlayerInSecureSpotMode();
    // A new screenshot as PNG bytes; empty when none could be taken.
    static QByteArray getScreenContent();
    // Reboots unless the reboot-delay file holds a time in the future.
    static void doReboot();
    // An HTTP proxy from "host" or "host:port"; the default proxy for a bad text.
    static QNetworkProxy createProxyFromParams(const QString &hostAndPort, const QString &user,
                                               const QString &password);
    // Sets the application proxy from the configuration; false only for a null config.
    static bool setGlobalProxyFromConfig(Config *config, bool webProxy);
    // True when the text is one of the addresses of this host's interfaces.
    static bool isLocalIpAddress(QString address);
    // Hardware address of the first non-loopback interface, else "00:00:00:00:00:00".
    static QString getFirstMacAddress();
    // Root file system figures in MB.
    static qint64 getFreeDiskSizeMb();
    static qint64 getUsedDiskSizeMb();
    static qint64 getTotalDiskSizeMb();
    // Memory and swap ("virtual memory") figures in MB.
    static quint64 getFreeRamMb();
    static quint64 getUsedRamMb();
    static quint64 getTotalRamMb();
    static quint64 getFreeVirtualMemoryMb();
    static quint64 getUsedVirtualMemoryMb();
    static quint64 getTotalVirtualMemoryMb();
};
