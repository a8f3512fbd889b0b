// Host name, clock, time zone, reboot and shutdown; the unit check, box reset,
// troubleshooting terminal and desktop shortcut; the box figures.
// The screens live in system_linux_screens.cpp (they need Xlib).

#include "system/system_linux.h"

#include "core/logger.h"
#include "core/pathbuilder.h"
#include "system/misccommon.h"

#include <QDBusConnection>
#include <QDBusInterface>
#include <QDBusMessage>
#include <QDBusObjectPath>
#include <QDBusReply>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLoggingCategory>
#include <QProcess>
#include <QRegularExpression>
#include <QSaveFile>
#include <QTextStream>
#include <QTimeZone>

#include <cerrno>
#include <cstring>
#include <ctime>
#include <fstream>
#include <limits>
#include <grp.h>
#include <pwd.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

namespace {
Q_LOGGING_CATEGORY(lcSysOps, "systemspecific", QtDebugMsg)

const QString HOSTNAMED_SERVICE = QStringLiteral("org.freedesktop.hostname1");
const QString HOSTNAMED_PATH = QStringLiteral("/org/freedesktop/hostname1");
const QString HOSTNAMED_IFACE = QStringLiteral("org.freedesktop.hostname1");
const QString HOSTNAMED_METHOD_SETHOSTNAME = QStringLiteral("SetHostname");
const QString HOSTNAMED_METHOD_SETSTATICHOSTNAME = QStringLiteral("SetStaticHostname");
const QString HOSTNAMED_METHOD_SETPRETTYHOSTNAME = QStringLiteral("SetPrettyHostname");
const QString TIMEDATED_SERVICE = QStringLiteral("org.freedesktop.timedate1");
const QString TIMEDATED_PATH = QStringLiteral("/org/freedesktop/timedate1");
const QString TIMEDATED_IFACE = QStringLiteral("org.freedesktop.timedate1");
const QString TIMEDATED_METHOD_SETTIME = QStringLiteral("SetTime");
const QString TIMEDATED_METHOD_SETNTP = QStringLiteral("SetNTP");
const QString TIMEDATED_METHOD_SETTIMEZONE = QStringLiteral("SetTimezone");
const QString LOGIND_SERVICE = QStringLiteral("org.freedesktop.login1");
const QString LOGIND_PATH = QStringLiteral("/org/freedesktop/login1");
const QString LOGIND_IFACE = QStringLiteral("org.freedesktop.login1.Manager");
const QString LOGIND_METHOD_REBOOT = QStringLiteral("Reboot");
const QString SYSTEMD_SERVICE = QStringLiteral("org.freedesktop.systemd1");
const QString SYSTEMD_PATH = QStringLiteral("/org/freedesktop/systemd1");
const QString SYSTEMD_IFACE_MANAGER = QStringLiteral("org.freedesktop.systemd1.Manager");
const QString SYSTEMD_IFACE_UNIT = QStringLiteral("org.freedesktop.systemd1.Unit");
const QString SYSTEMD_IFACE_SERVICE = QStringLiteral("org.freedesktop.systemd1.Service");
const QString SYSTEMD_METHOD_GETUNITBYPID = QStringLiteral("GetUnitByPID");

const QString ZV_SHORTCUT_TEMPLATE = QStringLiteral("[Desktop Entry]\n"
                                                    "Encoding=UTF-8\n"
                                                    "Name=%1\n"
                                                    "Exec=%2\n"
                                                    "Icon=%3\n"
                                                    "Terminal=true\n"
                                                    "Type=Application\n"
                                                    "Categories=Utility\n");

const QByteArray HOSTS_START_MARKER = QByteArrayLiteral("### Zorvane START ###");
const QByteArray HOSTS_END_MARKER = QByteArrayLiteral("### Zorvane END ###");
const QString HOSTS_FILE = QStringLiteral("/etc/hosts");
const QString LOCALTIME_FILE = QStringLiteral("/etc/localtime");
const QString ZONEINFO_DIR = QStringLiteral("/usr/share/zoneinfo");

constexpr uid_t BOX_USER_ID = 1000;
constexpr gid_t BOX_GROUP_ID = 1000;

bool verbose()
{
    return Logger::instance.logLevel > 2;
}

// One blocking call to a freedesktop service on the system bus; an invalid or
// error reply is a failure.
QDBusMessage callSystemService(const QString &service, const QString &path, const QString &iface,
                               const QString &method, const QVariantList &args)
{
    QDBusMessage msg = QDBusMessage::createMethodCall(service, path, iface, method);
    msg.setArguments(args);
    return QDBusConnection::systemBus().call(msg);
}

bool replyFailed(const QDBusMessage &reply)
{
    return reply.type() == QDBusMessage::ErrorMessage || reply.type() == QDBusMessage::InvalidMessage;
}

bool _p_setHostname(const QString &name, const QString &method)
{
    const QDBusMessage reply =
        callSystemService(HOSTNAMED_SERVICE, HOSTNAMED_PATH, HOSTNAMED_IFACE, method, {name, false});
    if (replyFailed(reply)) {
        qCWarning(lcSysOps, "Unable to change hostname using hostname1 DBus interface %s", qUtf8Printable(method));
        return false;
    }
    return true;
}

bool _p_setTime_systemd(qint64 milliseconds)
{
    const QDBusMessage reply =
        callSystemService(TIMEDATED_SERVICE, TIMEDATED_PATH, TIMEDATED_IFACE, TIMEDATED_METHOD_SETTIME,
                          {QVariant::fromValue<qint64>(milliseconds * 1000), false, false});
    if (replyFailed(reply)) {
        qCWarning(lcSysOps, "Unable to change time using timedate1 DBus interface");
        return false;
    }
    return true;
}

// Writes `content` over `path` through a temporary file in the same folder, so
// a failed write never leaves a half-written file. When the file cannot be
// replaced by a rename (a file mounted on its own, as /etc/hosts often is in
// containers, or a folder that takes no new file), it is written in place
// instead. A write that failed (a full disk) never falls back: truncating the
// old file then would lose it.
bool replaceFileContent(const QString &path, const QByteArray &content)
{
    QSaveFile save(path);
    // Unbuffered: a buffered write that fails only when commit() flushes it is
    // not seen by QSaveFile, which then renames the short file over the old one.
    if (save.open(QIODevice::WriteOnly | QIODevice::Unbuffered)) {
        if (save.write(content) != content.size()) {
            save.cancelWriting();
            return false;
        }
        if (save.commit())
            return true;
        if (save.error() != QFileDevice::RenameError)
            return false;
    }
    QFile direct(path);
    if (!direct.open(QIODevice::WriteOnly | QIODevice::Truncate))
        return false;
    qCWarning(lcSysOps) << "Could not replace" << path << "by a new file, writing it in place";
    const bool ok = direct.write(content) == content.size();
    direct.close();
    return ok && direct.error() == QFileDevice::NoError;
}

void updateHostsTable(const QString &name)
{
    QFile file(HOSTS_FILE);
    if (!file.exists() || !file.open(QIODevice::ReadOnly)) {
        qCCritical(lcSysOps, "Could not read from the hosts table.");
        return;
    }
    QList<QByteArray> lines = file.readAll().split('\n');
    file.close();
    // A final line feed leaves an empty piece behind it that is no line.
    if (!lines.isEmpty() && lines.last().isEmpty())
        lines.removeLast();
    for (QByteArray &line : lines) {
        if (line.endsWith('\r'))
            line.chop(1);
    }

    const QByteArray entry = "127.0.0.1\t" + name.toUtf8();
    QByteArray content;
    bool sawStart = false;
    bool inBlock = false;
    for (int i = 0; i < lines.size(); ++i) {
        const QByteArray &line = lines.at(i);
        if (inBlock) {
            if (line == HOSTS_END_MARKER) {
                content += line + '\n';
                inBlock = false;
            } else if (line == entry) {
                return; // the block already holds this entry
            }
            continue;
        }
        content += line + '\n';
        if (line == HOSTS_START_MARKER) {
            sawStart = true;
            content += entry + '\n';
            bool terminated = false;
            for (int j = i + 1; j < lines.size() && !terminated; ++j)
                terminated = lines.at(j) == HOSTS_END_MARKER;
            if (terminated) {
                inBlock = true;
            } else {
                // A start marker without an end marker: close the block here and
                // keep every line after it, none of them belongs to a block.
                content += HOSTS_END_MARKER + '\n';
            }
        }
    }
    if (!sawStart)
        content += '\n' + HOSTS_START_MARKER + '\n' + entry + '\n' + HOSTS_END_MARKER + '\n';
    if (content.isEmpty())
        return;
    if (verbose())
        qCInfo(lcSysOps, "Updating hostname information in the hosts table.");
    if (!replaceFileContent(HOSTS_FILE, content))
        qCCritical(lcSysOps, "Could not write to the hosts table.");
}

// The zone file for a zone id, or an empty text when the id does not name a
// regular file inside the zone folder.
QString zoneFileFor(const QString &zone)
{
    if (zone.isEmpty() || zone.startsWith(QLatin1Char('/')) || zone.contains(QLatin1String(".."))
        || zone.contains(QChar(0)))
        return QString();
    if (!QTimeZone::availableTimeZoneIds().contains(zone.toUtf8()))
        return QString();
    const QString path = ZONEINFO_DIR + QLatin1Char('/') + zone;
    const QFileInfo info(path);
    const QString root = QFileInfo(ZONEINFO_DIR).canonicalFilePath();
    const QString real = info.canonicalFilePath();
    if (root.isEmpty() || real.isEmpty() || !real.startsWith(root + QLatin1Char('/')) || !QFileInfo(real).isFile())
        return QString();
    return path;
}

// Points /etc/localtime at the zone file: a new link made under a temporary
// name and renamed over the old entry, so an existing link is replaced and
// never written through (that would overwrite a file of the zone database).
bool linkLocaltime(const QString &zoneFile)
{
    const QByteArray target = QFile::encodeName(zoneFile);
    const QByteArray final = QFile::encodeName(LOCALTIME_FILE);
    const QByteArray temp = final + ".zv-" + QByteArray::number(qint64(::getpid()));
    ::unlink(temp.constData());
    if (::symlink(target.constData(), temp.constData()) != 0) {
        qCWarning(lcSysOps, "Could not create a link to %s: %s", target.constData(), std::strerror(errno));
        return false;
    }
    if (::rename(temp.constData(), final.constData()) != 0) {
        qCWarning(lcSysOps, "Could not replace %s: %s", final.constData(), std::strerror(errno));
        ::unlink(temp.constData());
        return false;
    }
    return true;
}

// Quotes a path for a program that splits its argument like a shell command
// line, so blanks and quotes in the path stay part of one word.
QString shellQuoted(const QString &text)
{
    QString quoted = text;
    quoted.replace(QLatin1Char('\''), QLatin1String("'\\''"));
    return QLatin1Char('\'') + quoted + QLatin1Char('\'');
}

// Starts a program without waiting for it and without keeping it as a child:
// it runs in a session of its own and is reparented to init. When this process
// runs as root, the program runs as the box user with that user's groups.
// Everything the child needs is prepared before fork, so the child only calls
// functions that are safe after fork in a threaded process.
bool startDetachedAsBoxUser(const QByteArray &program, const QList<QByteArray> &args)
{
    const bool switchUser = ::getuid() == 0;
    std::vector<gid_t> groups;
    if (switchUser) {
        struct passwd pwd;
        struct passwd *found = nullptr;
        std::vector<char> buf(16384);
        if (::getpwuid_r(BOX_USER_ID, &pwd, buf.data(), buf.size(), &found) == 0 && found) {
            int count = 64;
            groups.resize(count);
            if (::getgrouplist(found->pw_name, BOX_GROUP_ID, groups.data(), &count) < 0) {
                groups.resize(count);
                ::getgrouplist(found->pw_name, BOX_GROUP_ID, groups.data(), &count);
            }
            groups.resize(count);
        }
        if (groups.empty())
            groups.push_back(BOX_GROUP_ID);
    }

    std::vector<QByteArray> argStore;
    argStore.push_back(program);
    for (const QByteArray &a : args)
        argStore.push_back(a);
    std::vector<char *> argv;
    for (QByteArray &a : argStore)
        argv.push_back(a.data());
    argv.push_back(nullptr);

    std::vector<QByteArray> envStore;
    for (char **e = environ; e && *e; ++e) {
        if (switchUser && std::strncmp(*e, "XDG_RUNTIME_DIR=", 16) == 0)
            continue;
        envStore.emplace_back(*e);
    }
    if (switchUser)
        envStore.emplace_back("XDG_RUNTIME_DIR=/run/user/" + QByteArray::number(BOX_USER_ID));
    std::vector<char *> envp;
    for (QByteArray &e : envStore)
        envp.push_back(e.data());
    envp.push_back(nullptr);

    const pid_t child = ::fork();
    if (child < 0)
        return false;
    if (child == 0) {
        ::setsid();
        const pid_t grandchild = ::fork();
        if (grandchild != 0)
            ::_exit(grandchild < 0 ? 1 : 0);
        if (switchUser) {
            if (::setgroups(groups.size(), groups.data()) != 0 || ::setgid(BOX_GROUP_ID) != 0
                || ::setuid(BOX_USER_ID) != 0 || ::getuid() != BOX_USER_ID)
                ::_exit(127);
            // Descriptors opened by root (the system bus connection, databases)
            // must not stay open in a program of the box user.
            ::close_range(3, ~0U, 0);
        }
        ::execvpe(argv[0], argv.data(), envp.data());
        ::_exit(127);
    }
    int status = 0;
    while (::waitpid(child, &status, 0) < 0 && errno == EINTR) {
    }
    return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

QString currentToolsBin(const char *program)
{
    return QString::fromStdString(PathBuilder::getCurrentToolsPath()) + QStringLiteral("/bin/")
        + QLatin1String(program);
}

// Reads "Key:" of /proc/meminfo: word by word; another word skips its line.
quint64 readMeminfo(const char *key)
{
    std::ifstream in("/proc/meminfo");
    if (!in)
        return 0;
    std::string word;
    while (in >> word) {
        if (word == key) {
            quint64 value = 0;
            if (in >> value)
                return value;
            return 0;
        }
        in.ignore(std::numeric_limits<std::streamsize>::max(), '\n');
    }
    return 0;
}

// An interface name is one entry of /sys/class/net: a name that climbs out of
// it ("..", "a/b") would read some other file as the counter.
bool isInterfaceName(const QString &name)
{
    return !name.isEmpty() && name != QLatin1String(".") && name != QLatin1String("..")
        && !name.contains(QLatin1Char('/')) && !name.contains(QChar(0));
}

qint64 readCounter(const QString &path)
{
    QFile file(path);
    if (!file.exists() || !file.open(QIODevice::ReadOnly))
        return 0;
    bool ok = false;
    const qint64 value = file.readAll().trimmed().toLongLong(&ok);
    return ok ? value : 0;
}

QProcessEnvironment langCOnly()
{
    QProcessEnvironment env;
    env.insert(QStringLiteral("LANG"), QStringLiteral("C"));
    return env;
}

QList<float> sensorTemperatures(const QRegularExpression &pattern)
{
    QList<float> result;
    const QString program = QStringLiteral("/usr/bin/sensors");
    if (!QFile::exists(program)) {
        qCDebug(lcSysOps, "sensors is missing. Please install using apt-get install lm-sensors and run sensors-detect");
        return result;
    }
    QProcess proc;
    proc.setProcessEnvironment(langCOnly());
    proc.setProcessChannelMode(QProcess::MergedChannels);
    proc.start(program, QStringList());
    proc.waitForStarted(30000);
    proc.waitForFinished(30000);
    const QString output = QString::fromUtf8(proc.readAll());
    proc.close();
    bool sawCoretemp = false;
    for (const QString &line : output.split(QLatin1Char('\n'))) {
        if (line.startsWith(QLatin1String("coretemp-"))) {
            sawCoretemp = true;
            continue;
        }
        const QRegularExpressionMatch m = pattern.match(line);
        if (m.hasMatch())
            result.append(m.captured(2).toFloat());
    }
    if (!sawCoretemp)
        qCDebug(lcSysOps, "coretemp module appears not to be loaded. Please add 'coretemp' to /etc/modules if it "
                          "is supported on this hardware.");
    return result;
}
} // namespace

// ---------------------------------------------------------------- host name, clock, reboot

bool SystemSpecific::setHostName(const QString &name, bool updateHosts)
{
    // The name reaches hostname1 and /etc/hosts; only a plain host name may.
    if (name.isEmpty() || MiscCommon::safeHostnameString(name) != name) {
        qCWarning(lcSysOps) << "Refusing to set the host name" << name
                            << "(allowed: digits, a-z and \"-\", at most 127 characters)";
        return false;
    }
    _p_setHostname(name, HOSTNAMED_METHOD_SETHOSTNAME);
    _p_setHostname(name, HOSTNAMED_METHOD_SETSTATICHOSTNAME);
    _p_setHostname(name, HOSTNAMED_METHOD_SETPRETTYHOSTNAME);
    if (updateHosts)
        updateHostsTable(name);
    return true;
}

bool SystemSpecific::setTime(const QDateTime &time)
{
    // An invalid time (a date that did not parse) would read as 1970 and set
    // the box's clock back to then.
    if (!time.isValid()) {
        qCWarning(lcSysOps, "Refusing to set the clock to an invalid time");
        return false;
    }
    const qint64 ms = time.toMSecsSinceEpoch();
    if (_p_setTime_systemd(ms))
        return true;
    struct timespec ts;
    ts.tv_sec = time_t(ms / 1000);
    ts.tv_nsec = long(ms % 1000) * 1000000L;
    if (ts.tv_nsec < 0) {
        ts.tv_sec -= 1;
        ts.tv_nsec += 1000000000L;
    }
    return ::clock_settime(CLOCK_REALTIME, &ts) == 0;
}

void SystemSpecific::setSystemTimesync(bool enable)
{
    const QDBusMessage reply =
        callSystemService(TIMEDATED_SERVICE, TIMEDATED_PATH, TIMEDATED_IFACE, TIMEDATED_METHOD_SETNTP, {enable, false});
    if (replyFailed(reply))
        qCWarning(lcSysOps, "Failed to set NTP use to %d, %s", enable ? 1 : 0, qUtf8Printable(reply.errorMessage()));
}

bool SystemSpecific::setSystemTimezone(const QString &zone)
{
    const QDBusMessage reply = callSystemService(TIMEDATED_SERVICE, TIMEDATED_PATH, TIMEDATED_IFACE,
                                                 TIMEDATED_METHOD_SETTIMEZONE, {zone, false});
    if (!replyFailed(reply))
        return true;
    qCDebug(lcSysOps, "Activating time zone");
    const QString zoneFile = zoneFileFor(zone);
    if (zoneFile.isEmpty()) {
        qCWarning(lcSysOps) << "Time zone" << zone << "is not a zone of this system";
        return false;
    }
    qCDebug(lcSysOps, "ln -sf %s %s", qUtf8Printable(zoneFile), qUtf8Printable(LOCALTIME_FILE));
    if (!linkLocaltime(zoneFile)) {
        qCWarning(lcSysOps, "Time zone %s could not be set.", qUtf8Printable(zone));
        return false;
    }
    if (verbose())
        qCInfo(lcSysOps, "Time zone %s set.", qUtf8Printable(zone));
    return true;
}

bool SystemSpecific::setSystemTimezone(const QString &region, const QString &city)
{
    return setSystemTimezone(region + QLatin1Char('/') + city);
}

void SystemSpecific::doReboot()
{
    qCInfo(lcSysOps, "Reboot...");
    const QDBusMessage reply =
        callSystemService(LOGIND_SERVICE, LOGIND_PATH, LOGIND_IFACE, LOGIND_METHOD_REBOOT, {false});
    if (replyFailed(reply)) {
        qCWarning(lcSysOps, "Unable to send reboot request to the session, falling back to 'reboot' command.");
        MiscCommon::execute(QStringLiteral("/sbin/reboot"));
    }
}

void SystemSpecific::doShutdown()
{
    qCInfo(lcSysOps, "Shutdown...");
    MiscCommon::execute(QStringLiteral("/sbin/shutdown -P +0"));
}

// ---------------------------------------------------------------- units, reset, terminal, shortcut

bool SystemSpecific::canGrantPidPrivilege(quint32 pid)
{
    static const char *const units[] = {"zvZereZud.service", "zvPlayer.service", "zvPlayer2.service",
                                        "zvServer.service", "zvWardmoor.service"};
    const bool snap = !qEnvironmentVariableIsEmpty("ZV_SNAP");
    QStringList trusted;
    for (const char *unit : units)
        trusted << (snap ? QStringLiteral("snap.zvplayer.") + QLatin1String(unit) : QLatin1String(unit));

    if (pid == 0) {
        qCDebug(lcSysOps) << "Invalid pid" << 0 << ", cannot check and grant privileges";
        return false;
    }
    QDBusInterface manager(SYSTEMD_SERVICE, SYSTEMD_PATH, SYSTEMD_IFACE_MANAGER, QDBusConnection::systemBus());
    if (!manager.isValid()) {
        qCDebug(lcSysOps) << "Service" << SYSTEMD_SERVICE << "not available";
        return false;
    }
    const QDBusReply<QDBusObjectPath> unitPath = manager.call(SYSTEMD_METHOD_GETUNITBYPID, pid);
    if (!unitPath.isValid()) {
        qCDebug(lcSysOps) << "Failed to get object path via the" << SYSTEMD_METHOD_GETUNITBYPID << "method";
        qCDebug(lcSysOps) << unitPath.error().message();
        return false;
    }
    const QString path = unitPath.value().path();
    QDBusInterface unit(SYSTEMD_SERVICE, path, SYSTEMD_IFACE_UNIT, QDBusConnection::systemBus());
    if (!unit.isValid()) {
        qCDebug(lcSysOps) << "Failed to access the object at" << path;
        return false;
    }
    const QVariant id = unit.property("Id");
    if (!id.isValid()) {
        qCDebug(lcSysOps) << "Accessing the Id property of the unit" << path << "failed";
        return false;
    }
    const QString idText = id.toString();
    qCDebug(lcSysOps) << "Unit" << idText << "is requesting enhanced privileges";
    if (trusted.contains(idText))
        return true;
    qCDebug(lcSysOps) << "Unit ID" << idText << "not allowed";
    return false;
}

bool SystemSpecific::performBoxreset()
{
    if (::getuid() != 0)
        return false;
    QProcess proc;
    proc.start(QStringLiteral("/usr/bin/systemd-run"),
               {QStringLiteral("--no-block"), currentToolsBin("boxreset"), QStringLiteral("-f")});
    if (!proc.waitForStarted(10000)) {
        qCWarning(lcSysOps) << "Could not start systemd-run for the box reset:" << proc.errorString();
        return false;
    }
    if (!proc.waitForFinished(10000)) {
        qCWarning(lcSysOps) << "systemd-run did not hand the box reset over within 10 s";
        proc.kill();
        proc.waitForFinished(1000);
        return false;
    }
    return proc.exitStatus() == QProcess::NormalExit && proc.exitCode() == 0;
}

void SystemSpecific::runTroubleshoot()
{
    // gnome-terminal splits its --command= text like a command line: quote the
    // path so an install root with blanks still names one program.
    const QByteArray command = "--command=" + shellQuoted(currentToolsBin("troubleshoot")).toUtf8();
    if (!startDetachedAsBoxUser(QByteArrayLiteral("gnome-terminal"), {command}))
        qCDebug(lcSysOps) << "Could not start the troubleshooting terminal";
}

bool SystemSpecific::createDesktopShortcut(const QString &file, const QString &exec, const QString &name,
                                           const QString &icon)
{
    QFile out(file);
    if (!out.open(QIODevice::ReadWrite | QIODevice::Truncate)) {
        qCWarning(lcSysOps, "Couldn't open shortcut file '%s' for writing", qUtf8Printable(file));
        return false;
    }
    out.write(ZV_SHORTCUT_TEMPLATE.arg(name, exec, icon).toUtf8());
    out.write("\n");
    out.close();
    return out.setPermissions(out.permissions() | QFileDevice::ExeOwner | QFileDevice::ExeUser
                              | QFileDevice::ExeGroup | QFileDevice::ExeOther);
}

bool SystemSpecific::firewallRuleExists(const QString &)
{
    return false;
}

void SystemSpecific::resetFirewallRules() {}
void SystemSpecific::removeFirewallRule(const QString &) {}
void SystemSpecific::addZVProgramFirewallRule(const QString &) {}
void SystemSpecific::addProgramFirewallRule(const QString &, const QString &) {}
void SystemSpecific::addPortFirewallRule(const QString &, const QString &) {}

// ---------------------------------------------------------------- box figures

char *SystemSpecific::getOSVersion()
{
    std::string line;
    std::ifstream in("/proc/version");
    if (!in || !std::getline(in, line) || line.empty())
        line = "N/A";
    char *result = new char[line.size() + 1];
    std::memcpy(result, line.c_str(), line.size() + 1);
    return result;
}

quint64 SystemSpecific::getTotalRamKb()
{
    return readMeminfo("MemTotal:");
}

quint64 SystemSpecific::getFreeRamKb()
{
    return readMeminfo("MemAvailable:");
}

quint64 SystemSpecific::getTotalSwapKb()
{
    return readMeminfo("SwapTotal:");
}

quint64 SystemSpecific::getFreeSwapKb()
{
    return readMeminfo("SwapFree:");
}

double SystemSpecific::getCpuUsage()
{
    static quint64 prevTotalTime = 0;
    static quint64 prevIdleTime = 0;
    QFile file(QStringLiteral("/proc/stat"));
    if (!file.open(QIODevice::ReadOnly))
        return 0;
    QStringList pieces = QString::fromLatin1(file.readLine()).simplified().split(QLatin1Char(' '));
    file.close();
    if (!pieces.isEmpty())
        pieces.removeFirst();
    if (pieces.size() <= 3)
        return 0;
    const quint64 idle = quint64(pieces.at(3).toLongLong());
    quint64 total = 0;
    for (const QString &p : pieces)
        total += quint64(p.toLongLong());
    if (total == prevTotalTime)
        return 0;
    const quint64 idleDiff = idle - prevIdleTime;
    const quint64 totalDiff = total - prevTotalTime;
    prevIdleTime = idle;
    prevTotalTime = total;
    return 100.0 * (1.0 - double(idleDiff) / double(totalDiff));
}

QString SystemSpecific::getCpuModel()
{
    QProcess proc;
    proc.setProcessEnvironment(langCOnly());
    proc.start(QStringLiteral("cat"), {QStringLiteral("/proc/cpuinfo")});
    proc.waitForFinished(30000);
    const QString text = QString::fromUtf8(proc.readAllStandardOutput());
    for (const QString &line : text.split(QLatin1Char('\n'))) {
        if (line.contains(QLatin1String("model name")) && line.contains(QLatin1Char(':')))
            return line.split(QLatin1Char(':')).at(1).trimmed();
    }
    return QString();
}

qint64 SystemSpecific::getDownloadTraffic(QString interface)
{
    static const QString pattern = QStringLiteral("/sys/class/net/%1/statistics/rx_bytes");
    return isInterfaceName(interface) ? readCounter(pattern.arg(interface)) : 0;
}

qint64 SystemSpecific::getUploadTraffic(QString interface)
{
    static const QString pattern = QStringLiteral("/sys/class/net/%1/statistics/tx_bytes");
    return isInterfaceName(interface) ? readCounter(pattern.arg(interface)) : 0;
}

QList<float> SystemSpecific::getCoreTemperatures()
{
    static const QRegularExpression pattern(QStringLiteral("^Core (\\d+):\\s+\\+(\\d+\\.\\d+) C.*$"));
    return sensorTemperatures(pattern);
}

QList<float> SystemSpecific::getSysTemperatures()
{
    static const QRegularExpression pattern(QStringLiteral("^temp(\\d+):\\s+\\+(\\d+\\.\\d+) C.*$"));
    return sensorTemperatures(pattern);
}

int SystemSpecific::getSmartTemperature(QString &health)
{
    const QString program = QStringLiteral("/usr/sbin/smartctl");
    if (!QFile::exists(program)) {
        qCDebug(lcSysOps, "smartctl is missing. Please install using apt-get install smartmontools");
        return 0;
    }
    QProcess proc;
    proc.setProcessEnvironment(langCOnly());
    proc.setProcessChannelMode(QProcess::MergedChannels);
    proc.start(program, {QStringLiteral("-a"), QStringLiteral("/dev/sda")});
    proc.waitForStarted(5000);
    QByteArray output;
    for (;;) {
        const bool more = proc.waitForReadyRead(30000);
        const QByteArray piece = proc.readAll();
        output += piece;
        if (!more && piece.isEmpty())
            break;
    }
    output += proc.readAll();
    proc.close();

    static const QRegularExpression blanks(QStringLiteral("\\s+"));
    int result = 0;
    for (const QString &line : QString::fromUtf8(output).split(QLatin1Char('\n'))) {
        if (line.contains(QLatin1String("Temperature_Celsius"))) {
            const QStringList parts = line.split(blanks);
            if (parts.size() >= 10) {
                bool ok = false;
                const int id = parts.at(0).trimmed().toInt(&ok);
                if (ok && id == 194) {
                    const int value = parts.at(9).trimmed().toInt(&ok);
                    if (ok) {
                        result = value;
                    } else {
                        result = -1;
                        qCCritical(lcSysOps) << "Error parsing smartctl temperature " << line;
                    }
                }
            }
        } else if (line.contains(QLatin1String("SMART overall-health self-assessment test result:"))) {
            const QStringList parts = line.split(QLatin1Char(':'));
            if (parts.size() >= 2)
                health = parts.at(1).trimmed();
        }
    }
    return result;
}
