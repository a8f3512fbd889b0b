#pragma once

// SystemSpecific: static Linux system operations.
// Several people fill this class; each keeps to its own section below and its
// own source file (system_linux*.cpp).

#include <QByteArray>
#include <QDateTime>
#include <QList>
#include <QPair>
#include <QRect>
#include <QString>
#include <QStringList>

#include <sys/types.h>

#include <string>
#include <tuple>

class SystemSpecific
{
public:
    SystemSpecific() = delete;

    // ---- privileges and file ownership (system_linux_privileges.cpp)
    // Real user id is 0.
    static bool hasRootPriviliges();
    // When running as root, gives `path` to user and group 1000; a symbolic
    // link itself is changed, never its target. Failures are silent.
    static void chownToUser(const QString &path);
    // Gives `path` to user and group 0 (a link itself, never its target);
    // a failure is logged and leaves the path as it was.
    static void chownToSystem(const QString &path);
    // Always false: no test is made.
    static bool isWritableByUser(const QString &path);
    // Returns only when the process now runs as user 1000; else ends it with status 1.
    static void dropPrivilegesOrDie();
    // Absolute folder of the running executable, without trailing "/"; empty when unknown.
    static QString getBinaryBaseDir();

    // ---- process figures, service list, killing processes (system_linux.cpp)

    // Process id of the owner of "com.zorvane.tools." + tool; -1 when the name
    // is not registered (or its owner cannot be had).
    static qint64 getProcessPid(const QString &tool);
    // True when the kernel accepts a signal test for the pid (a process of
    // another user that may not be signalled counts as running).
    static bool isPidRunning(qint64 pid);
    // Figures of one process from /proc, read fresh on every call; each is 0
    // when it cannot be read. Memory and swap in bytes; the "Rate" figures are
    // running totals in bytes (the caller forms the rate).
    static qint64 getProcessMemoryUsage(qint64 pid);
    static qint64 getProcessVirtualMemoryUsage(qint64 pid);
    static qint64 getProcessReadRate(qint64 pid);
    static qint64 getProcessWriteRate(qint64 pid);
    // Every entry of /proc/PID/fd (files, sockets, pipes, ...).
    static qint64 getProcessHandleCount(qint64 pid);
    // Sums over every interface of the process's network namespace, lo included.
    static qint64 getProcessNetworkReceiveRate(qint64 pid);
    static qint64 getProcessNetworkSendRate(qint64 pid);
    // Start of the process in UTC to the second; invalid when it cannot be read.
    static QDateTime getProcessCreationTime(qint64 pid);
    static qint64 getProcessThreadCount(qint64 pid);
    // Seconds since boot (sysinfo).
    static qint64 getUptime();

    // The installation's systemd services ("zv..." unit files without
    // ".service"), sorted; empty when nothing can be listed. Blocks up to 30 s.
    static QStringList getZorvaneServiceList();
    // The first word of every line that "systemctl list-unit-files
    // --type=service [patterns...]" prints (unit file names such as
    // "zvPlayer.service"); empty when systemctl fails. Blocks up to 30 s.
    static QStringList getServiceUnitFiles(const QStringList &patterns = QStringList());
    // Kills every process of that executable name (killall -9, then kill -9 of
    // what pidof still reports); true when the last command ended with status 0.
    static bool killProcessByName(const std::string &name);
    // True when a process of that executable name exists.
    static bool isRunning(const char *name);
    // SIGKILL to pid; false for pid <= 0 or when the kernel refused the signal.
    static bool killByPid(qint64 pid);

    // ---- host, clock, screens, box figures, unit checks (system_linux_ops.cpp)

    // Host name: asks hostname1 for SetHostname, SetStaticHostname and SetPrettyHostname
    // and, with updateHosts, rewrites the marked block of /etc/hosts. A name that is
    // not a plain host name (digits, a-z and "-", at most 127, not empty) is refused
    // before anything is touched: false. Otherwise true, even when hostname1 refused.
    static bool setHostName(const QString &name, bool updateHosts);
    // Sets the clock through timedate1, else directly; true when the clock was set
    // (an invalid time is refused: false).
    static bool setTime(const QDateTime &time);
    // Switches network time on or off through timedate1 (a warning on failure).
    static void setSystemTimesync(bool enable);
    // Sets the time zone through timedate1, else by linking /etc/localtime to the
    // zone file; true when one of the two ways succeeded.
    static bool setSystemTimezone(const QString &zone);
    static bool setSystemTimezone(const QString &region, const QString &city);
    // Asks logind for a reboot, else runs /sbin/reboot.
    static void doReboot();
    // Runs "/sbin/shutdown -P +0".
    static void doShutdown();

    // True when the process belongs to one of the installation's trusted units.
    static bool canGrantPidPrivilege(quint32 pid);
    // Hands the box reset to systemd-run (root only); true when systemd-run ran and
    // ended with status 0 within 10 s.
    static bool performBoxreset();
    // Opens the troubleshooting terminal, detached (the caller does not wait).
    static void runTroubleshoot();
    // Writes a desktop entry and makes it executable; true on success.
    static bool createDesktopShortcut(const QString &file, const QString &exec, const QString &name,
                                      const QString &icon);
    // The firewall operations do nothing on this platform.
    static bool firewallRuleExists(const QString &rule);
    static void resetFirewallRules();
    static void removeFirewallRule(const QString &rule);
    static void addZVProgramFirewallRule(const QString &program);
    static void addProgramFirewallRule(const QString &name, const QString &program);
    static void addPortFirewallRule(const QString &name, const QString &port);

    // One connected screen: XRandR output name, EDID as lower-case hex, CRTC geometry.
    using ConnectedScreen = std::tuple<QString, QString, QRect>;
    // The connected outputs with an active CRTC, by left then top edge; empty on failure.
    static QList<ConnectedScreen> getConnectedScreensSorted();
    // Number of connected outputs (1 with ZV_NO_MULTI_MONITOR set, 0 when unknown).
    static int getScreenCount();
    // Switches connected outputs on; with extend, places each right of the previous one.
    static void autoScreen(bool extend);
    // Rotation of the output in degrees (0, 90, 180, 270), -1 when unknown.
    static int getScreenOrientation(const QString &output);
    // Rotates the output beside its neighbour; see rotated for whether xrandr ran.
    static bool rotateScreen(const QString &output, int orientation, bool &rotated);
    // Runs a shell command: 1 on text first, 0 off text first, 2 neither or not run.
    static int getScreenStatusByCmd(char *command, char *onText, char *offText);
    // Screen saver and display power management off; inhibits the session's saver.
    static void disableScreenPowersave();
    // Window operations: nothing to do on this platform.
    static void makeProcessWindowTopmost(qint64 pid);
    static void placeProcessWindowOnForeground(qint64 pid);
    static void minimizeProcessWindow(qint64 pid);
    static void maximizeProcessWindow(qint64 pid);
    static void restoreProcessWindow(qint64 pid);
    static void disableTouchGestures();

    // First line of /proc/version, or "N/A"; a new[] array the caller delete[]s.
    static char *getOSVersion();
    // Figures of /proc/meminfo in kB; 0 when they cannot be read.
    static quint64 getTotalRamKb();
    static quint64 getFreeRamKb();
    static quint64 getTotalSwapKb();
    static quint64 getFreeSwapKb();
    // Non-idle share of processor time since the previous call, percent; 0 when unknown.
    static double getCpuUsage();
    // The processor's model name, or an empty text.
    static QString getCpuModel();
    // Byte counters of a network interface; 0 when they cannot be read or the
    // name is no single entry of /sys/class/net.
    static qint64 getDownloadTraffic(QString interface);
    static qint64 getUploadTraffic(QString interface);
    // Temperatures reported by sensors for the cores / the numbered sensors.
    static QList<float> getCoreTemperatures();
    static QList<float> getSysTemperatures();
    // Temperature of /dev/sda (SMART attribute 194): 0 when none, -1 when unreadable.
    static int getSmartTemperature(QString &health);
};
