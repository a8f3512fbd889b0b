// Process figures from /proc of real child processes that hold known memory,
// handles, threads and disk input/output, and of a private network namespace.

#include "system/system_linux.h"
#include "tests/support/mocks.h"
#include "tests/support/testsupport.h"

#include <QDateTime>

#include <arpa/inet.h>
#include <csignal>
#include <cstring>
#include <net/if.h>
#include <netinet/in.h>
#include <sched.h>
#include <sys/ioctl.h>
#include <sys/prctl.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

using namespace zvtest;

namespace {

constexpr qint64 MiB = 1024 * 1024;
// A pid far above any pid_max the kernel allows.
constexpr qint64 kNoSuchPid = qint64(1) << 40;

bool bringUpLoopback()
{
    const int fd = ::socket(AF_INET, SOCK_DGRAM, 0);
    if (fd < 0)
        return false;
    ifreq req{};
    std::strncpy(req.ifr_name, "lo", IFNAMSIZ - 1);
    bool ok = ::ioctl(fd, SIOCGIFFLAGS, &req) == 0;
    req.ifr_flags |= IFF_UP | IFF_RUNNING;
    ok = ok && ::ioctl(fd, SIOCSIFFLAGS, &req) == 0;
    ::close(fd);
    return ok;
}

// Sends `total` bytes of datagrams to itself over lo; false on a failure.
bool sendOverLoopback(qint64 total)
{
    const int fd = ::socket(AF_INET, SOCK_DGRAM, 0);
    if (fd < 0)
        return false;
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t len = sizeof addr;
    if (::bind(fd, reinterpret_cast<sockaddr *>(&addr), sizeof addr) != 0
        || ::getsockname(fd, reinterpret_cast<sockaddr *>(&addr), &len) != 0) {
        ::close(fd);
        return false;
    }
    static char buf[65000];
    for (qint64 sent = 0; sent < total; sent += sizeof buf) {
        if (::sendto(fd, buf, sizeof buf, 0, reinterpret_cast<sockaddr *>(&addr), sizeof addr) != ssize_t(sizeof buf)
            || ::recv(fd, buf, sizeof buf, 0) != ssize_t(sizeof buf)) {
            ::close(fd);
            return false;
        }
    }
    ::close(fd);
    return true;
}

} // namespace

class TestProcessFigures : public QObject
{
    Q_OBJECT

private slots:
    void figuresOfAServiceProcess()
    {
        ServiceProcessSpec setup;
        setup.memoryMb = 64;
        setup.files = 5;
        setup.sockets = 3;
        setup.pipes = 2;
        setup.threads = 4;
        setup.writeBytes = 8 * MiB;
        setup.readBytes = 4 * MiB;
        const QDateTime before = QDateTime::currentDateTimeUtc();
        ServiceProcess service;
        QVERIFY(service.start(setup));
        const QDateTime after = QDateTime::currentDateTimeUtc();
        const qint64 pid = service.pid();
        const QJsonObject report = service.report();

        const qint64 rss = SystemSpecific::getProcessMemoryUsage(pid);
        QVERIFY2(rss >= 64 * MiB && rss < 160 * MiB, QByteArray::number(rss).constData());
        QCOMPARE(rss % 1024, qint64(0));
        // No swap on a test box; never a negative or made-up figure.
        QVERIFY(SystemSpecific::getProcessVirtualMemoryUsage(pid) >= 0);

        // Every handle counts, the sockets and pipes too.
        const qint64 handles = SystemSpecific::getProcessHandleCount(pid);
        QCOMPARE(handles, qint64(report.value(QStringLiteral("fds")).toInt()));
        QVERIFY2(handles >= 3 + 5 + 2 * 3 + 2 * 2, QByteArray::number(handles).constData());

        QCOMPARE(SystemSpecific::getProcessThreadCount(pid), qint64(1 + 4));

        // What the process counted of itself, plus at most its report file.
        const qint64 written = SystemSpecific::getProcessWriteRate(pid);
        const qint64 reportedWritten = qint64(report.value(QStringLiteral("write_bytes")).toDouble());
        QVERIFY2(written >= 8 * MiB && written >= reportedWritten && written <= reportedWritten + MiB,
                 QByteArray::number(written).constData());
        const qint64 read = SystemSpecific::getProcessReadRate(pid);
        const qint64 reportedRead = qint64(report.value(QStringLiteral("read_bytes")).toDouble());
        QVERIFY2(read >= 4 * MiB && read >= reportedRead && read <= reportedRead + MiB,
                 QByteArray::number(read).constData());

        const QDateTime created = SystemSpecific::getProcessCreationTime(pid);
        QVERIFY(created.isValid());
        QCOMPARE(created.timeSpec(), Qt::UTC);
        QVERIFY2(created >= before.addSecs(-2) && created <= after.addSecs(2), qPrintable(created.toString(Qt::ISODate)));

        // The process sees the same namespace as we do.
        QCOMPARE(SystemSpecific::getProcessNetworkReceiveRate(pid) > 0,
                 SystemSpecific::getProcessNetworkReceiveRate(::getpid()) > 0);
        QVERIFY(SystemSpecific::isPidRunning(pid));
    }

    void figuresOfAMissingProcess()
    {
        QCOMPARE(SystemSpecific::getProcessMemoryUsage(kNoSuchPid), qint64(0));
        QCOMPARE(SystemSpecific::getProcessVirtualMemoryUsage(kNoSuchPid), qint64(0));
        QCOMPARE(SystemSpecific::getProcessReadRate(kNoSuchPid), qint64(0));
        QCOMPARE(SystemSpecific::getProcessWriteRate(kNoSuchPid), qint64(0));
        QCOMPARE(SystemSpecific::getProcessHandleCount(kNoSuchPid), qint64(0));
        QCOMPARE(SystemSpecific::getProcessNetworkReceiveRate(kNoSuchPid), qint64(0));
        QCOMPARE(SystemSpecific::getProcessNetworkSendRate(kNoSuchPid), qint64(0));
        QCOMPARE(SystemSpecific::getProcessThreadCount(kNoSuchPid), qint64(0));
        QVERIFY(!SystemSpecific::getProcessCreationTime(kNoSuchPid).isValid());
        QVERIFY(!SystemSpecific::isPidRunning(kNoSuchPid));
        QCOMPARE(SystemSpecific::getProcessMemoryUsage(-1), qint64(0));
    }

    void threadsOfThisProcess()
    {
        QCOMPARE(SystemSpecific::getProcessThreadCount(::getpid()),
                 qint64(QDir(QStringLiteral("/proc/self/task")).entryList(QDir::Dirs | QDir::NoDotAndDotDot).size()));
        QVERIFY(SystemSpecific::getUptime() > 0);
    }

    // A command name with blanks does not shift the fields after it.
    void commandNameWithBlanks()
    {
        int ready[2];
        QVERIFY(::pipe(ready) == 0);
        const QDateTime before = QDateTime::currentDateTimeUtc();
        const pid_t child = ::fork();
        if (child == 0) {
            ::prctl(PR_SET_NAME, "zv a b (c) d", 0, 0, 0);
            ::close(ready[0]);
            ::write(ready[1], "x", 1);
            ::pause();
            ::_exit(0);
        }
        QVERIFY(child > 0);
        ::close(ready[1]);
        char c = 0;
        QCOMPARE(::read(ready[0], &c, 1), ssize_t(1));
        ::close(ready[0]);
        QVERIFY(readFile(QStringLiteral("/proc/%1/stat").arg(child)).contains("(zv a b (c) d)"));
        const qint64 threads = SystemSpecific::getProcessThreadCount(child);
        const QDateTime created = SystemSpecific::getProcessCreationTime(child);
        ::kill(child, SIGKILL);
        ::waitpid(child, nullptr, 0);
        QCOMPARE(threads, qint64(1));
        QVERIFY(created >= before.addSecs(-2) && created <= QDateTime::currentDateTimeUtc().addSecs(2));
    }

    void isPidRunning()
    {
        QVERIFY(SystemSpecific::isPidRunning(::getpid()));
        // Process groups are not processes.
        QVERIFY(!SystemSpecific::isPidRunning(0));
        QVERIFY(!SystemSpecific::isPidRunning(-1));
        const pid_t child = ::fork();
        if (child == 0)
            ::_exit(0);
        QVERIFY(child > 0);
        int status = 0;
        QCOMPARE(::waitpid(child, &status, 0), child);
        QVERIFY(!SystemSpecific::isPidRunning(child));
    }

    // A process we may not signal is running all the same.
    void isPidRunningForAnotherUser()
    {
        const qint64 parent = ::getpid();
        const ChildResult r = runInChild([parent] {
            if (::setgid(65534) != 0 || ::setuid(65534) != 0)
                return 3;
            if (::kill(pid_t(parent), 0) == 0)
                return 4; // not the case we want to see
            return SystemSpecific::isPidRunning(parent) ? 0 : 1;
        });
        QVERIFY2(r.exitedWith(0), QByteArray::number(r.exitCode).constData());
    }

    void pidOfATool()
    {
        ZV_REQUIRE_SYSTEM_BUS();
        QCOMPARE(SystemSpecific::getProcessPid(QStringLiteral("zvPlayer")), qint64(-1));
        ServiceProcess player;
        QVERIFY(player.start({QStringLiteral("com.zorvane.tools.zvPlayer")}));
        QCOMPARE(SystemSpecific::getProcessPid(QStringLiteral("zvPlayer")), player.pid());
    }

    // The totals of lo in a namespace of our own, past the 32-bit range.
    void networkTotalsAre64Bit()
    {
        const ChildResult r = runInChild([] {
            if (::unshare(CLONE_NEWNET) != 0)
                return 10;
            const qint64 self = ::getpid();
            if (SystemSpecific::getProcessNetworkReceiveRate(self) != 0
                || SystemSpecific::getProcessNetworkSendRate(self) != 0)
                return 11;
            if (!bringUpLoopback())
                return 12;
            const qint64 payload = (qint64(1) << 31) + 100 * MiB;
            if (!sendOverLoopback(payload))
                return 13;
            const qint64 received = SystemSpecific::getProcessNetworkReceiveRate(self);
            const qint64 sent = SystemSpecific::getProcessNetworkSendRate(self);
            printf("%lld %lld\n", static_cast<long long>(received), static_cast<long long>(sent));
            if (received < payload || sent < payload)
                return 14;
            // lo receives what it sends.
            return received == sent ? 0 : 15;
        }, 120000);
        QVERIFY2(r.exitedWith(0), (QByteArray::number(r.exitCode) + " " + r.out).constData());
    }
};

ZV_TEST_MAIN(TestProcessFigures)
#include "tst_processfigures.moc"
