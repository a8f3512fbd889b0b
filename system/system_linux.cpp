// SystemSpecific: process figures, the service list and killing processes.

#include "system/system_linux.h"

#include "system/dbusutils.h"
#include "system/misccommon.h"
#include "system/processrunner.h"


#include <algorithm>
#include <cerrno>
#include <climits>
#include <csignal>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <sys/sysinfo.h>
#include <unistd.h>

namespace {

// Commands of this file may run this long, each.
constexpr int CommandTimeoutMs = 30000;

QByteArray procPath(qint64 pid, const char *file)
{
    QByteArray path("/proc/");
    path += QByteArray::number(pid);
    path += file;
    return path;
}

// Reads a whole (small) /proc file; false when it cannot be opened.
bool readProcFile(const QByteArray &path, QByteArray &out)
{
    out.clear();
    const int fd = ::open(path.constData(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return false;
    char buf[4096];
    for (;;) {
        const ssize_t n = ::read(fd, buf, sizeof buf);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            break;
        out.append(buf, int(n));
    }
    ::close(fd);
    return true;
}

bool isBlank(char c)
{
    return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\v' || c == '\f';
}

// An unsigned decimal word; false when it is not one or does not fit 63 bits.
bool parseUnsigned(const char *begin, const char *end, qint64 &value)
{
    if (begin == end)
        return false;
    quint64 v = 0;
    for (const char *p = begin; p != end; ++p) {
        if (*p < '0' || *p > '9')
            return false;
        const quint64 digit = quint64(*p - '0');
        if (v > (quint64(LLONG_MAX) - digit) / 10)
            return false;
        v = v * 10 + digit;
    }
    value = qint64(v);
    return true;
}

// The number after `key` (the first word of a line, colon included) in a
// "key: value" file; 0 when the key is missing or its value is no number.
qint64 keyedValue(qint64 pid, const char *file, const char *key)
{
    QByteArray text;
    if (!readProcFile(procPath(pid, file), text))
        return 0;
    const size_t keyLen = std::strlen(key);
    const char *p = text.constData();
    const char *end = p + text.size();
    while (p < end) {
        while (p < end && isBlank(*p))
            ++p;
        const char *word = p;
        while (p < end && !isBlank(*p))
            ++p;
        if (size_t(p - word) == keyLen && std::memcmp(word, key, keyLen) == 0) {
            while (p < end && isBlank(*p))
                ++p;
            const char *num = p;
            while (p < end && !isBlank(*p))
                ++p;
            qint64 value = 0;
            return parseUnsigned(num, p, value) ? value : 0;
        }
        while (p < end && *p != '\n')
            ++p;
    }
    return 0;
}

qint64 kilobytesToBytes(qint64 kb)
{
    return kb > LLONG_MAX / 1024 ? LLONG_MAX : kb * 1024;
}

// The sum of one counter column over every interface line of net/dev.
qint64 netDevColumn(qint64 pid, int column)
{
    QByteArray text;
    if (!readProcFile(procPath(pid, "/net/dev"), text))
        return 0;
    qint64 sum = 0;
    int lineNo = 0;
    const char *p = text.constData();
    const char *end = p + text.size();
    while (p < end) {
        const char *lineEnd = static_cast<const char *>(std::memchr(p, '\n', size_t(end - p)));
        if (!lineEnd)
            lineEnd = end;
        if (lineNo++ >= 2) {
            int piece = 0;
            const char *q = p;
            while (q < lineEnd) {
                while (q < lineEnd && *q == ' ')
                    ++q;
                if (q == lineEnd)
                    break;
                const char *word = q;
                while (q < lineEnd && *q != ' ')
                    ++q;
                if (piece == column) {
                    qint64 value = 0;
                    if (parseUnsigned(word, q, value))
                        sum = value > LLONG_MAX - sum ? LLONG_MAX : sum + value;
                    break;
                }
                ++piece;
            }
        }
        p = lineEnd + 1;
    }
    return sum;
}

// Field `index` (0-based, as the kernel lists them) of /proc/PID/stat; false
// when the file cannot be read or has no such field. The fields after the
// command name are counted from its closing parenthesis, so a name holding
// blanks does not shift them.
bool statField(qint64 pid, int index, qint64 &value)
{
    QByteArray text;
    if (!readProcFile(procPath(pid, "/stat"), text))
        return false;
    const int nl = text.indexOf('\n');
    if (nl >= 0)
        text.truncate(nl);
    const char *p = text.constData();
    const char *end = p + text.size();
    int piece = 0;
    const int close = text.lastIndexOf(')');
    if (close >= 0 && text.indexOf('(') >= 0 && text.indexOf('(') < close) {
        p = text.constData() + close + 1;
        piece = 2;
    }
    while (p < end) {
        while (p < end && isBlank(*p))
            ++p;
        if (p == end)
            break;
        const char *word = p;
        while (p < end && !isBlank(*p))
            ++p;
        if (piece == index) {
            if (!parseUnsigned(word, p, value))
                value = 0;
            return true;
        }
        ++piece;
    }
    return false;
}

} // namespace

qint64 SystemSpecific::getProcessPid(const QString &tool)
{
    const QString busName = QStringLiteral(ZV_DBUS_TOOL_PREFIX) + tool;
    if (!DBusUtils::isBusServiceRunning(busName, DBusUtils::getPreferedZVBusType()))
        return -1;
    return DBusUtils::getPIDOfService(busName, DBusUtils::getPreferedZVBus());
}

bool SystemSpecific::isPidRunning(qint64 pid)
{
    // 0 and negative numbers would address process groups, not a process.
    if (pid <= 0 || pid > INT_MAX)
        return false;
    if (::kill(pid_t(pid), 0) == 0)
        return true;
    // The process exists but belongs to someone we may not signal.
    return errno == EPERM;
}

qint64 SystemSpecific::getProcessMemoryUsage(qint64 pid)
{
    return kilobytesToBytes(keyedValue(pid, "/status", "VmRSS:"));
}

qint64 SystemSpecific::getProcessVirtualMemoryUsage(qint64 pid)
{
    return kilobytesToBytes(keyedValue(pid, "/status", "VmSwap:"));
}

qint64 SystemSpecific::getProcessReadRate(qint64 pid)
{
    return keyedValue(pid, "/io", "read_bytes:");
}

qint64 SystemSpecific::getProcessWriteRate(qint64 pid)
{
    return keyedValue(pid, "/io", "write_bytes:");
}

qint64 SystemSpecific::getProcessHandleCount(qint64 pid)
{
    DIR *dir = ::opendir(procPath(pid, "/fd/").constData());
    if (!dir)
        return 0;
    qint64 count = 0;
    while (const dirent *entry = ::readdir(dir)) {
        if (std::strcmp(entry->d_name, ".") != 0 && std::strcmp(entry->d_name, "..") != 0)
            ++count;
    }
    ::closedir(dir);
    return count;
}

qint64 SystemSpecific::getProcessNetworkReceiveRate(qint64 pid)
{
    return netDevColumn(pid, 1);
}

qint64 SystemSpecific::getProcessNetworkSendRate(qint64 pid)
{
    return netDevColumn(pid, 9);
}

QDateTime SystemSpecific::getProcessCreationTime(qint64 pid)
{
    qint64 startTicks = 0;
    if (!statField(pid, 21, startTicks))
        return QDateTime();
    long ticksPerSecond = ::sysconf(_SC_CLK_TCK);
    if (ticksPerSecond <= 0)
        ticksPerSecond = 100;
    return QDateTime::currentDateTimeUtc().addSecs(-getUptime() + startTicks / ticksPerSecond);
}

qint64 SystemSpecific::getProcessThreadCount(qint64 pid)
{
    qint64 threads = 0;
    return statField(pid, 19, threads) ? threads : 0;
}

qint64 SystemSpecific::getUptime()
{
    struct sysinfo info;
    std::memset(&info, 0, sizeof info);
    ::sysinfo(&info);
    return qint64(info.uptime);
}

QStringList SystemSpecific::getServiceUnitFiles(const QStringList &patterns)
{
    const zv::ProgramRun run = zv::runProgram(
        QStringLiteral("systemctl"), QStringList{QStringLiteral("list-unit-files"), QStringLiteral("--type=service")} + patterns,
        CommandTimeoutMs, CommandTimeoutMs);
    if (!run.finished)
        return QStringList();
    QStringList units;
    const QStringList lines = QString::fromUtf8(run.output).split(QLatin1Char('\n'));
    for (const QString &line : lines) {
        const int blank = line.indexOf(QLatin1Char(' '));
        units << (blank < 0 ? line : line.left(blank));
    }
    return units;
}

QStringList SystemSpecific::getZorvaneServiceList()
{
    // The listing is filtered here instead of a shell pipeline through grep:
    // a name that begins with "zv" is on a line that holds "zv".
    QStringList names;
    const QStringList units = getServiceUnitFiles();
    for (QString unit : units) {
        if (unit.size() > 8)
            unit.chop(8);
        if (unit.startsWith(QLatin1String("zv")))
            names << unit;
    }
    names.sort(Qt::CaseSensitive);
    return names;
}

bool SystemSpecific::killProcessByName(const std::string &name)
{
    const QString qname = QString::fromStdString(name);
    bool ok = zv::runProgram(QStringLiteral("killall"), {QStringLiteral("-9"), qname}, CommandTimeoutMs, CommandTimeoutMs)
                  .succeeded();
    if (!isRunning(name.c_str()))
        return ok;

    const zv::ProgramRun pidof = zv::runProgram(QStringLiteral("pidof"), {qname}, CommandTimeoutMs, CommandTimeoutMs);
    ok = pidof.succeeded();
    QList<qint64> pids;
    const QList<QByteArray> pieces = QByteArray(pidof.output).replace('\n', "").split(' ');
    for (const QByteArray &piece : pieces) {
        bool isNumber = false;
        const qint64 pid = piece.toLongLong(&isNumber);
        if (isNumber)
            pids << pid;
    }
    std::sort(pids.begin(), pids.end());
    for (qint64 pid : pids)
        ok = zv::runProgram(QStringLiteral("kill"), {QStringLiteral("-9"), QString::number(pid)}, CommandTimeoutMs,
                            CommandTimeoutMs)
                 .succeeded();
    return ok;
}

bool SystemSpecific::isRunning(const char *name)
{
    if (!name)
        return false;
    DIR *dir = ::opendir("/proc/");
    if (!dir)
        return false;
    bool found = false;
    char target[PATH_MAX];
    while (const dirent *entry = ::readdir(dir)) {
        if (entry->d_type != DT_DIR || !MiscCommon::isNumeric(entry->d_name))
            continue;
        const QByteArray link = QByteArray("/proc/") + entry->d_name + "/exe";
        const ssize_t n = ::readlink(link.constData(), target, sizeof target - 1);
        if (n <= 0)
            continue;
        target[n] = '\0';
        const char *slash = std::strrchr(target, '/');
        if (std::strcmp(slash ? slash + 1 : target, name) == 0) {
            found = true;
            break;
        }
    }
    ::closedir(dir);
    return found;
}

bool SystemSpecific::killByPid(qint64 pid)
{
    if (pid <= 0 || pid > INT_MAX)
        return false;
    return ::kill(pid_t(pid), SIGKILL) == 0;
}
