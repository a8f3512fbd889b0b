// Process figures from /proc of real child processes that hold known memory,
// handles, threads and disk input/output, of a private network namespace, and
// of fixture texts bind-mounted over the /proc files of a paused child.

#include "system/system_linux.h"
#include "tests/support/logcapture.h"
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
#include <sys/mman.h>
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
    // Zeroing the request and copying at most IFNAMSIZ - 1 bytes keeps the interface name
    // NUL-terminated.
    ifreq req{};
    std::strncpy(req.ifr_name, "lo", IFNAMSIZ - 1);
    // The current flags are read first so that the write below adds two bits and keeps the others.
    // If the read fails, `ok` stops the write.
    bool ok = ::ioctl(fd, SIOCGIFFLAGS, &req) == 0;
    req.ifr_flags |= IFF_UP | IFF_RUNNING;
    ok = ok && ::ioctl(fd, SIOCSIFFLAGS, &req) == 0;
    ::close(fd);
    return ok;
}

// Sends `total` bytes of datagrams to itself over lo; false on a failure.
bool sendOverLoopback(qint64 total)
{
    // One socket plays both ends: it is bound, asked for its own address, and then sends to that
    // address.
    const int fd = ::socket(AF_INET, SOCK_DGRAM, 0);
    if (fd < 0)
        return false;
    // The port stays 0, so the kernel picks a free one at bind. getsockname then writes that port
    // back into `addr`, which serves as the destination below.
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t len = sizeof addr;
    if (::bind(fd, reinterpret_cast<sockaddr *>(&addr), sizeof addr) != 0
        || ::getsockname(fd, reinterpret_cast<sockaddr *>(&addr), &len) != 0) {
        ::close(fd);
        return false;
    }
    // 65000 bytes stays under the 65507 that one UDP datagram can carry over IPv4. Being static
    // keeps the buffer off the stack.
    static char buf[65000];
    // Each datagram is taken back before the next one goes out, so the receive buffer cannot fill
    // up and drop any. The amount is rounded up to whole datagrams: a total of 100000 sends two,
    // which is 130000 bytes.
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

// A stat line of `pieces` blank-separated pieces: pid, command name, state,
// then numbers, with the thread count as piece 19 and the start time in
// clock ticks as piece 21 where the line is long enough.
QByteArray statLine(int pieces, qint64 threads, const QByteArray &startTicks)
{
    // These are pieces 0 to 2, so the loop goes on at 3 and `pieces` must be at least 3. With 20
    // pieces the line ends in the thread count; with 19 it ends just before it.
    QByteArray line = "4242 (zvFixture) S";
    for (int i = 3; i < pieces; ++i) {
        line += ' ';
        // The other pieces hold their own index, so a reader that is off by one gets 18 or 20
        // instead of the thread count and the comparison fails.
        line += i == 19 ? QByteArray::number(threads) : i == 21 ? startTicks : QByteArray::number(i);
    }
    return line + '\n';
}

// Turns the figure name of a data row into the matching call, so that one test body serves all the
// rows.
qint64 readFigure(const QString &figure, qint64 pid)
{
    if (figure == QLatin1String("memory"))
        return SystemSpecific::getProcessMemoryUsage(pid);
    if (figure == QLatin1String("swap"))
        return SystemSpecific::getProcessVirtualMemoryUsage(pid);
    if (figure == QLatin1String("read"))
        return SystemSpecific::getProcessReadRate(pid);
    if (figure == QLatin1String("write"))
        return SystemSpecific::getProcessWriteRate(pid);
    if (figure == QLatin1String("receive"))
        return SystemSpecific::getProcessNetworkReceiveRate(pid);
    if (figure == QLatin1String("send"))
        return SystemSpecific::getProcessNetworkSendRate(pid);
    if (figure == QLatin1String("threads"))
        return SystemSpecific::getProcessThreadCount(pid);
    // A misspelt figure name must not look like 0, which many rows expect. No row expects this
    // value, so the comparison fails.
    return -12345;
}

// A paused child whose /proc files are covered, one at a time, by fixture
// files (bind mounts in the test's private mount namespace), so the parsing
// can be shown the texts the kernel may give.
class FixtureProcess
{
public:
    // The check on m_pid matters: kill with -1, the value before start() and after a failed fork,
    // would signal every process we may signal. waitpid reaps the child so that no zombie is left.
    ~FixtureProcess()
    {
        if (m_pid > 0) {
            ::kill(m_pid, SIGKILL);
            ::waitpid(m_pid, nullptr, 0);
        }
    }
    bool start()
    {
        // The child only sleeps, which keeps its /proc folder in place to mount over. It leaves by
        // _exit so that it never runs the exit handlers it inherited from the test.
        m_pid = ::fork();
        if (m_pid == 0) {
            ::pause();
            ::_exit(0);
        }
        return m_pid > 0;
    }
    qint64 pid() const { return m_pid; }

    // Puts `contents` over /proc/PID/<file> ("status", "io", "stat" or
    // "net/dev"; the latter by covering the whole net folder).
    bool cover(const QString &file, const QByteArray &contents)
    {
        // Takes the previous fixture away first, so at most one mount stands at a time and
        // m_target is enough to remember it.
        uncover();
        const QString dir = TestEnvironment::instance().makeDir(QStringLiteral("procfixture"));
        // For net/dev the fixture is a folder with a file named dev in it, and the folder is
        // mounted over /proc/PID/net. For the other names a single file is mounted over a single
        // file.
        const bool net = file == QLatin1String("net/dev");
        if (!writeFile(dir + (net ? QStringLiteral("/dev") : QStringLiteral("/file")), contents))
            return false;
        m_target = QStringLiteral("/proc/%1/%2").arg(m_pid).arg(net ? QStringLiteral("net") : file);
        if (!bindMount(net ? dir : dir + QStringLiteral("/file"), m_target)) {
            // An empty m_target means nothing is mounted, so after a failed mount uncover() must
            // not find a path here.
            m_target.clear();
            return false;
        }
        return true;
    }
    // Does nothing when no file is covered, so it may be called more than once.
    void uncover()
    {
        if (!m_target.isEmpty())
            unmount(m_target);
        m_target.clear();
    }

private:
    pid_t m_pid = -1;
    // The /proc path that is covered now, or empty when there is none.
    QString m_target;
};

} // namespace

// Qt Test runs initTestCase first and then the other slots. The paused child started there is
// shared by the two fixture tests, each of which covers a file, reads a figure and uncovers it
// before checking. The other tests use this process, a child of their own or a pid that does not
// exist, so they don't depend on one another.
class TestProcessFigures : public QObject
{
    Q_OBJECT

    FixtureProcess m_fixture;

private slots:
    void initTestCase()
    {
        // The fixtures are mounted over real /proc paths, so the mount namespace has to be private
        // before the first cover(). A failure here makes Qt Test skip the rest of the tests.
        QVERIFY(inPrivateMountNamespace());
        QVERIFY(m_fixture.start());
    }

    // The texts of /proc as the figures read them, through fixture files.
    void figuresFromFixtures_data()
    {
        // The columns are filled in this order by each row, and their names and types must match
        // the QFETCH lines of the test body.
        QTest::addColumn<QString>("file");
        QTest::addColumn<QByteArray>("contents");
        QTest::addColumn<QString>("figure");
        QTest::addColumn<qint64>("value");
        const QString status = QStringLiteral("status"), io = QStringLiteral("io"), net = QStringLiteral("net/dev"),
                      stat = QStringLiteral("stat");
        // 2048 kB is 2048 * 1024 = 2097152 bytes. There is no VmSwap line, and the swap figure
        // must then be 0.
        const QByteArray noSwap = "Name:\tzvPlayer\nUmask:\t0022\nVmRSS:\t    2048 kB\nThreads:\t3\n";
        QTest::newRow("resident memory in kB") << status << noSwap << QStringLiteral("memory") << qint64(2097152);
        QTest::newRow("no swap line") << status << noSwap << QStringLiteral("swap") << qint64(0);
        // 4194304 kB is exactly 2^32 bytes, which 32-bit arithmetic would turn into 0; 3145728 kB
        // is 3 GiB, which is too large for a signed 32-bit number.
        const QByteArray big = "VmRSS:\t4194304 kB\nVmSwap:\t3145728 kB\n";
        QTest::newRow("memory of 4 GiB") << status << big << QStringLiteral("memory") << (qint64(4) << 30);
        QTest::newRow("swap of 3 GiB") << status << big << QStringLiteral("swap") << (qint64(3) << 30);
        // Only the first word of a line is a key.
        QTest::newRow("key later in a line")
            << status << QByteArray("Name:\tVmRSS:\nVmRSS:\t4 kB\n") << QStringLiteral("memory") << qint64(4096);
        // The first line with the key decides, even if its value can't be read: the result is 0
        // and not the 4096 of the second line.
        QTest::newRow("value not a number")
            << status << QByteArray("VmRSS:\tmany kB\nVmRSS:\t4 kB\n") << QStringLiteral("memory") << qint64(0);
        QTest::newRow("empty status") << status << QByteArray() << QStringLiteral("memory") << qint64(0);

        // The last key ends in "write_bytes" and has the value 0, so a search for that text
        // anywhere in a line could give 0 instead of 4096. 3000000000 is above the signed 32-bit
        // limit of 2147483647.
        const QByteArray ioText = "rchar: 10\nwchar: 20\nsyscr: 1\nsyscw: 2\nread_bytes: 3000000000\n"
                                  "write_bytes: 4096\ncancelled_write_bytes: 0\n";
        QTest::newRow("read total past 32 bits") << io << ioText << QStringLiteral("read") << qint64(3000000000LL);
        QTest::newRow("write total") << io << ioText << QStringLiteral("write") << qint64(4096);
        QTest::newRow("io without the key") << io << QByteArray("rchar: 10\n") << QStringLiteral("write") << qint64(0);

        const QByteArray head = "Inter-|   Receive                                                |  Transmit\n"
                                " face |bytes    packets errs drop fifo frame compressed multicast|bytes    packets "
                                "errs drop fifo colls carrier compressed\n";
        QTest::newRow("headings only, receive") << net << head << QStringLiteral("receive") << qint64(0);
        QTest::newRow("headings only, send") << net << head << QStringLiteral("send") << qint64(0);
        // The figures add up all interfaces, lo included. Received bytes are the first number
        // after the name, 1000 + 3000000000 = 3000001000, and transmitted bytes the ninth, 1000 +
        // 5000 = 6000.
        const QByteArray two = head
            + "    lo:    1000      10    0    0    0     0          0         0     1000      10    0    0    0     0"
              "       0          0\n"
              "  eth0: 3000000000  20    0    0    0     0          0         0     5000      30    0    0    0     0"
              "       0          0\n";
        QTest::newRow("lo and eth0, receive") << net << two << QStringLiteral("receive") << qint64(3000001000LL);
        QTest::newRow("lo and eth0, send") << net << two << QStringLiteral("send") << qint64(6000);
        // A short line has a received column but no transmitted one; a piece
        // that is no number adds nothing.
        const QByteArray odd = head + "  wg0: 7\n  x0: abc 1 0 0 0 0 0 0 def 1 0 0 0 0 0 0\n";
        QTest::newRow("short line, receive") << net << odd << QStringLiteral("receive") << qint64(7);
        QTest::newRow("short line, send") << net << odd << QStringLiteral("send") << qint64(0);

        // 20 pieces is the shortest line that still has piece 19, the thread count. One piece less
        // must give 0.
        QTest::newRow("stat of 20 pieces") << stat << statLine(20, 7, "0") << QStringLiteral("threads") << qint64(7);
        QTest::newRow("stat of 19 pieces") << stat << statLine(19, 7, "0") << QStringLiteral("threads") << qint64(0);
        QTest::newRow("stat of 52 pieces") << stat << statLine(52, 9, "100") << QStringLiteral("threads") << qint64(9);
    }
    void figuresFromFixtures()
    {
        QFETCH(QString, file);
        QFETCH(QByteArray, contents);
        QFETCH(QString, figure);
        QFETCH(qint64, value);
        QVERIFY(m_fixture.cover(file, contents));
        const qint64 read = readFigure(figure, m_fixture.pid());
        // Uncovering comes before the comparison because QCOMPARE leaves the function on a
        // mismatch, and the fixture would then stay mounted.
        m_fixture.uncover();
        QCOMPARE(read, value);
    }

    // The start time counts whole seconds after the boot moment that the
    // current time and the uptime give.
    void creationTimeFromFixtures_data()
    {
        QTest::addColumn<int>("pieces");
        QTest::addColumn<QByteArray>("ticks");
        QTest::addColumn<bool>("valid");
        QTest::addColumn<qint64>("seconds");
        // The kernel gives start times in ticks of this length, so the rows are built from the
        // real rate. At 100 per second, 2.5 s is 250 ticks and "just under 3 s" is 299; both must
        // come out as 2 whole seconds.
        long tps = ::sysconf(_SC_CLK_TCK);
        if (tps <= 0)
            tps = 100;
        // Piece 21 is missing here, so no date can be given. This differs from the "not a number"
        // row below, where the piece is there but counts as 0 ticks and gives the boot moment
        // itself.
        QTest::newRow("21 pieces") << 21 << QByteArray("0") << false << qint64(0);
        QTest::newRow("2.5 s") << 22 << QByteArray::number(qint64(tps) * 5 / 2) << true << qint64(2);
        QTest::newRow("just under 3 s") << 22 << QByteArray::number(qint64(tps) * 3 - 1) << true << qint64(2);
        QTest::newRow("not a number") << 22 << QByteArray("soon") << true << qint64(0);
        // Beyond 32 bits of clock ticks (more than 497 days at 100 per second).
        QTest::newRow("5e9 ticks") << 52 << QByteArray("5000000000") << true << qint64(5000000000LL / tps);
    }
    void creationTimeFromFixtures()
    {
        QFETCH(int, pieces);
        QFETCH(QByteArray, ticks);
        QFETCH(bool, valid);
        QFETCH(qint64, seconds);
        QVERIFY(m_fixture.cover(QStringLiteral("stat"), statLine(pieces, 1, ticks)));
        // Clock and uptime are read on both sides of the call, so the check holds even if a second
        // passes in between.
        const QDateTime before = QDateTime::currentDateTimeUtc();
        const qint64 uptimeBefore = SystemSpecific::getUptime();
        const QDateTime created = SystemSpecific::getProcessCreationTime(m_fixture.pid());
        const qint64 uptimeAfter = SystemSpecific::getUptime();
        const QDateTime after = QDateTime::currentDateTimeUtc();
        m_fixture.uncover();
        QCOMPARE(created.isValid(), valid);
        if (!valid)
            return;
        // QDateTime compares moments whatever their time zone, so the range check below would not
        // notice a local time.
        QCOMPARE(created.timeSpec(), Qt::UTC);
        // The expected time is now - uptime + seconds. The earliest bound pairs the earlier clock
        // with the later uptime, and the latest bound does the reverse. With the clock at
        // 12:00:00, an uptime of 100 and 2 seconds, the result is 11:58:22; if the uptime moves on
        // to 101 meanwhile, the earliest bound is 11:58:21.
        const QDateTime earliest = before.addSecs(seconds - uptimeAfter);
        const QDateTime latest = after.addSecs(seconds - uptimeBefore);
        QVERIFY2(created >= earliest && created <= latest,
                 qPrintable(created.toString(Qt::ISODateWithMs) + QLatin1Char(' ') + earliest.toString(Qt::ISODateWithMs)
                            + QLatin1Char(' ') + latest.toString(Qt::ISODateWithMs)));
    }

    void figuresOfAServiceProcess()
    {
        // The child is told to hold known amounts, and the limits below are worked out from these
        // numbers, so change both together.
        ServiceProcessSetup setup;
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
        // The 64 MiB block must be counted in full; the room above it is for the rest of the
        // process.
        QVERIFY2(rss >= 64 * MiB && rss < 160 * MiB, QByteArray::number(rss).constData());
        // The kernel states this figure in kB, so the bytes must be a multiple of 1024.
        QCOMPARE(rss % 1024, qint64(0));
        // No swap on a test box; never a negative or made-up figure.
        QVERIFY(SystemSpecific::getProcessVirtualMemoryUsage(pid) >= 0);

        // Every handle counts, the sockets and pipes too.
        const qint64 handles = SystemSpecific::getProcessHandleCount(pid);
        QCOMPARE(handles, qint64(report.value(QStringLiteral("fds")).toInt()));
        // Three standard streams, 5 files, two handles for each of 3 sockets and two ends for each
        // of 2 pipes make at least 18.
        QVERIFY2(handles >= 3 + 5 + 2 * 3 + 2 * 2, QByteArray::number(handles).constData());

        // The main thread plus the 4 it was asked to start.
        QCOMPARE(SystemSpecific::getProcessThreadCount(pid), qint64(1 + 4));

        // What the process counted of itself, plus at most its report file.
        const qint64 written = SystemSpecific::getProcessWriteRate(pid);
        // JSON numbers are doubles, and toInt() would give 0 for a total past 32 bits. A double
        // holds whole numbers exactly up to 2^53.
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
        // Two seconds of leeway on each side allow for the rounding to whole seconds in the start
        // time and the uptime.
        QVERIFY2(created >= before.addSecs(-2) && created <= after.addSecs(2), qPrintable(created.toString(Qt::ISODate)));

        // The process sees the same namespace as we do.
        QCOMPARE(SystemSpecific::getProcessNetworkReceiveRate(pid) > 0,
                 SystemSpecific::getProcessNetworkReceiveRate(::getpid()) > 0);
        QVERIFY(SystemSpecific::isPidRunning(pid));
    }

    // Swap use of a child that pushed its own memory out to swap; only where
    // the box has swap at all.
    void swapOfAChild()
    {
        // The first line of /proc/swaps is a heading, so fewer than two lines means no swap area
        // is in use.
        const QList<QByteArray> swaps = readFile(QStringLiteral("/proc/swaps")).trimmed().split('\n');
        if (swaps.size() < 2)
            QSKIP("this box has no swap");
        // The child writes to this pipe once its memory has been dealt with and then pauses, so
        // the parent reads the figures neither too early nor after the child is gone.
        int ready[2];
        QVERIFY(::pipe(ready) == 0);
        const pid_t child = ::fork();
        if (child == 0) {
            ::close(ready[0]);
            const size_t size = 32 * MiB;
            void *mem = ::mmap(nullptr, size, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
            // Stays 'n' both when mmap fails and when the kernel refuses the request; the parent
            // skips the test in either case.
            char ok = 'n';
            if (mem != MAP_FAILED) {
                // Anonymous pages take up no memory until they are written, so without this there
                // would be nothing to push out.
                std::memset(mem, 0x5a, size);
                // MADV_PAGEOUT (Linux 5.4): reclaim these pages now, to swap.
                ok = ::madvise(mem, size, 21) == 0 ? 'y' : 'n';
            }
            ::write(ready[1], &ok, 1);
            ::pause();
            ::_exit(0);
        }
        QVERIFY(child > 0);
        ::close(ready[1]);
        char ok = 0;
        // The parent has closed its own write end, so if the child dies early this read returns 0
        // instead of waiting for ever.
        const bool told = ::read(ready[0], &ok, 1) == 1;
        ::close(ready[0]);
        // The kernel's text and our figure are both read while the child is paused. It is killed
        // before any check, so a failure or skip leaves no child behind.
        QByteArray status = readFile(QStringLiteral("/proc/%1/status").arg(child));
        const qint64 swap = SystemSpecific::getProcessVirtualMemoryUsage(child);
        ::kill(child, SIGKILL);
        ::waitpid(child, nullptr, 0);
        QVERIFY(told);
        if (ok != 'y')
            QSKIP("the kernel does not page out on request");
        const int at = status.indexOf("VmSwap:");
        QVERIFY(at >= 0);
        // 7 is the length of "VmSwap:". From "VmSwap:\t 32768 kB" the steps below leave 32768, and
        // the figure must then be 33554432 bytes.
        status = status.mid(at + 7);
        const qint64 kernelKb = status.left(status.indexOf('\n')).replace("kB", "").trimmed().toLongLong();
        // With 0 in swap, a figure that is 0 for the wrong reason would pass too, so the test
        // skips.
        if (kernelKb == 0)
            QSKIP("nothing reached swap");
        QCOMPARE(swap, kernelKb * 1024);
    }

    void figuresOfAMissingProcess()
    {
        // A process may end at any time between two readings, so a missing one gives 0 or an
        // invalid date. This pid is 2^40, and cut down to a 32-bit pid_t it would become 0, which
        // means something else to kill().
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
        // /proc/self/task holds one folder per thread, which gives the expected count however many
        // threads Qt has started.
        QCOMPARE(SystemSpecific::getProcessThreadCount(::getpid()),
                 qint64(QDir(QStringLiteral("/proc/self/task")).entryList(QDir::Dirs | QDir::NoDotAndDotDot).size()));
        QVERIFY(SystemSpecific::getUptime() > 0);
    }

    // A command name with blanks does not shift the fields after it.
    void commandNameWithBlanks()
    {
        // The child writes to the pipe only after it has changed its name, so the parent can't
        // read the old name.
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
        // Makes sure the awkward name really is in the stat line. Splitting that line at every
        // blank would give 4 extra pieces, and the ")" inside the name means that the first one
        // does not end it.
        QVERIFY(readFile(QStringLiteral("/proc/%1/stat").arg(child)).contains("(zv a b (c) d)"));
        const qint64 threads = SystemSpecific::getProcessThreadCount(child);
        const QDateTime created = SystemSpecific::getProcessCreationTime(child);
        ::kill(child, SIGKILL);
        ::waitpid(child, nullptr, 0);
        // A forked child has only the thread that called fork, so the count is 1 whatever the
        // parent runs.
        QCOMPARE(threads, qint64(1));
        QVERIFY(created >= before.addSecs(-2) && created <= QDateTime::currentDateTimeUtc().addSecs(2));
    }

    void isPidRunning()
    {
        QVERIFY(SystemSpecific::isPidRunning(::getpid()));
        // Process groups are not processes.
        QVERIFY(!SystemSpecific::isPidRunning(0));
        // kill() takes 0 as the caller's own group and -1 as every process it may signal, so a
        // bare kill() probe would succeed for both.
        QVERIFY(!SystemSpecific::isPidRunning(-1));
        const pid_t child = ::fork();
        if (child == 0)
            ::_exit(0);
        QVERIFY(child > 0);
        int status = 0;
        // Until it is reaped, an ended child keeps its pid as a zombie, so the check below must
        // come after this wait.
        QCOMPARE(::waitpid(child, &status, 0), child);
        QVERIFY(!SystemSpecific::isPidRunning(child));
    }

    // A process we may not signal is running all the same.
    void isPidRunningForAnotherUser()
    {
        // Taken before runInChild, because getpid() inside the child would give the child's own
        // pid.
        const qint64 parent = ::getpid();
        const ChildResult r = runInChild([parent] {
            // The group has to change first: once the user id is no longer root's, setgid is
            // refused.
            if (::setgid(65534) != 0 || ::setuid(65534) != 0)
                return 3;
            // Signal 0 sends nothing and only checks for permission. If it succeeds, this child
            // may signal the parent and the test would prove nothing.
            if (::kill(pid_t(parent), 0) == 0)
                return 4; // not the case we want to see
            return SystemSpecific::isPidRunning(parent) ? 0 : 1;
        });
        QVERIFY2(r.exitedWith(0), QByteArray::number(r.exitCode).constData());
    }

    void pidOfATool()
    {
        ZV_REQUIRE_SYSTEM_BUS();
        {
            // Not registered: -1 without a pid query (which would warn).
            LogCapture log;
            // The log capture ends with this block, so only the query without a registered service
            // is held to leaving no error message.
            QCOMPARE(SystemSpecific::getProcessPid(QStringLiteral("zvPlayer")), qint64(-1));
            QVERIFY2(!log.contains(QStringLiteral("Error occured")), qPrintable(log.lines().join(QLatin1Char('|'))));
        }
        ServiceProcess player;
        QVERIFY(player.start({QStringLiteral("com.zorvane.tools.zvPlayer")}));
        // The query takes the short name, the last part of the bus name given at the start, and
        // must lead to the process started here.
        QCOMPARE(SystemSpecific::getProcessPid(QStringLiteral("zvPlayer")), player.pid());
    }

    // The totals of lo in a namespace of our own, past the 32-bit range.
    void networkTotalsAre64Bit()
    {
        const ChildResult r = runInChild([] {
            // Done in a child, since unshare moves the caller for good and the other tests need
            // the network namespace they started in. Each step has its own exit code, which the
            // final check prints.
            if (::unshare(CLONE_NEWNET) != 0)
                return 10;
            const qint64 self = ::getpid();
            // Counters in a new namespace start at 0, so everything counted later comes from the
            // transfer below.
            if (SystemSpecific::getProcessNetworkReceiveRate(self) != 0
                || SystemSpecific::getProcessNetworkSendRate(self) != 0)
                return 11;
            if (!bringUpLoopback())
                return 12;
            // 2147483648 + 104857600 = 2252341248 bytes, which a signed 32-bit counter can't hold.
            // It takes 34652 datagrams of 65000 bytes.
            const qint64 payload = (qint64(1) << 31) + 100 * MiB;
            if (!sendOverLoopback(payload))
                return 13;
            const qint64 received = SystemSpecific::getProcessNetworkReceiveRate(self);
            const qint64 sent = SystemSpecific::getProcessNetworkSendRate(self);
            printf("%lld %lld\n", static_cast<long long>(received), static_cast<long long>(sent));
            // The interface counts packet headers as well, so the totals may lie above the payload
            // but never below it.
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
