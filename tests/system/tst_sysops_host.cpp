// Host name, hosts block, clock, network time, time zone, reboot and shutdown,
// against stand-ins for hostname1, timedate1 and login1 on the private system
// bus, and over /etc and /usr/sbin in this test's own mount namespace.

#include "system/system_linux.h"

#include "tests/support/mocks/dbusmockcalls.h"
#include "tests/support/testsupport.h"

#include <QDateTime>
#include <QFileInfo>
#include <QTimeZone>

#include <cerrno>
#include <cstdio>
#include <ctime>

#include <sys/mount.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

using namespace zvtest;

namespace {
const QString HOSTNAMED = QStringLiteral("org.freedesktop.hostname1");
const QString HOSTNAMED_PATH = QStringLiteral("/org/freedesktop/hostname1");
const QString TIMEDATED = QStringLiteral("org.freedesktop.timedate1");
const QString TIMEDATED_PATH = QStringLiteral("/org/freedesktop/timedate1");
const QString LOGIND = QStringLiteral("org.freedesktop.login1");
const QString LOGIND_PATH = QStringLiteral("/org/freedesktop/login1");

// The markers are compared byte for byte, line feed included; hostsBlock_data() has a row in which
// a difference in case alone makes the marker an ordinary line.
const QByteArray BLOCK_START = "### Zorvane START ###\n";
const QByteArray BLOCK_END = "### Zorvane END ###\n";

// Builds the text the hosts file should contain for a name: start marker, one loopback entry with
// a tab, end marker. The blank line before an appended block is not part of it, so the tests add
// that themselves.
QByteArray block(const QByteArray &name)
{
    return BLOCK_START + "127.0.0.1\t" + name + "\n" + BLOCK_END;
}

bool isOurStub(const QString &path)
{
    return readFile(path).contains("stand-in written by the tests");
}
} // namespace

namespace {
// Set in a child that wants to see what the clock fallback asks for.
bool g_recordClock = false;
} // namespace

// Stands in for the C library's clock_settime in this test program, so no case
// ever sets the machine's clock: recording, it answers success and notes what
// it was given; otherwise root is refused outright, and any other user gets
// the kernel's own answer (which refuses it too).
extern "C" int clock_settime(clockid_t clock, const struct timespec *ts) __THROW
{
    // Recording comes before the check for root, so a recording child gets its answer whatever
    // user it runs as.
    if (g_recordClock) {
        // The casts make the arguments fit the format whatever width time_t has. The line reads,
        // for example, "clock 0 1767323045 678000000".
        std::printf("clock %d %lld %ld\n", int(clock), static_cast<long long>(ts->tv_sec), ts->tv_nsec);
        return 0;
    }
    // Sets errno as the C library does on a refusal, so the caller takes its normal error path.
    if (::getuid() == 0) {
        errno = EPERM;
        return -1;
    }
    // Uses the raw system call, since calling clock_settime() here would only enter this function
    // again.
    return int(::syscall(SYS_clock_settime, clock, ts));
}

// The clock fallback of setTime with the time given as ISO text, printed as
// the stand-in saw it. Run as the box user too: should the stand-in ever be
// bypassed, the kernel refuses and the case fails rather than set the clock.
ZV_CHILD_FUNCTION(setTimeThroughTheClockCall)
{
    // The group has to change first: once the user is no longer root, setgid() to another group
    // would be refused. Exit code 3 stands for a failed set-up.
    if (::setgid(1000) != 0 || ::setuid(1000) != 0 || ::getuid() != 1000)
        return 3;
    // Turned on after the rights were dropped, so there is no moment in which this child could
    // reach the recording branch as root.
    g_recordClock = true;
    // A missing argument becomes an empty string and then an invalid time, which setTime()
    // refuses, so the case fails instead of passing by accident.
    const QDateTime when = QDateTime::fromString(childArguments().value(0), Qt::ISODateWithMs);
    const bool set = SystemSpecific::setTime(when);
    // The result goes to the output and not into the exit code, because the parent compares both
    // lines together.
    std::printf("result %d\n", set ? 1 : 0);
    return 0;
}

// Runs as the box user, where the clock cannot be set: the fallback must say so.
ZV_CHILD_FUNCTION(setTimeAsBoxUser)
{
    if (::setgid(1000) != 0 || ::setuid(1000) != 0 || ::getuid() != 1000)
        return 3; // never try the clock with root rights
    // Asks for the present time, so even a call that got through would hardly move the clock.
    const bool set = SystemSpecific::setTime(QDateTime::currentDateTimeUtc());
    // The exit code is turned round: 0 means that setTime() reported the expected failure, 1 that
    // it claimed success.
    return set ? 1 : 0;
}

class TestSysOpsHost : public QObject
{
    Q_OBJECT

private:
    // /etc becomes an overlay, so /etc/hosts and /etc/localtime can be replaced by rename.
    bool overlayEtc()
    {
        if (overlayDir(QStringLiteral("/etc")).isEmpty())
            return false;
        // Set only once the mount exists, so that cleanup() does not unmount an /etc that this
        // test never covered.
        m_etcOverlay = true;
        return true;
    }

private slots:
    void initTestCase()
    {
        ZV_REQUIRE_SYSTEM_BUS();
        // Must hold before any case runs, because the cases mount over /etc and /usr/sbin.
        QVERIFY(inPrivateMountNamespace());
    }

    // Qt Test calls this after every test function and after every data row, also when a check
    // failed and the function returned early. That is what keeps one case's /etc from reaching the
    // next.
    void cleanup()
    {
        if (m_etcTmpfs)
            unmount(QStringLiteral("/etc"));
        // Cleared whatever the unmount returned, so the next cleanup does not try again for a
        // mount of an earlier case.
        m_etcTmpfs = false;
        if (m_etcOverlay)
            unmount(QStringLiteral("/etc"));
        m_etcOverlay = false;
    }

    void hostnameCallSequence()
    {
        BackgroundProcess mock;
        // The mock has to be on the bus before setHostName() is called, or the call would take the
        // path of missingHostnamedStillUpdatesHosts().
        QVERIFY(startDBusMock(mock, supportFile(QStringLiteral("mocks/hostnamed.py")), HOSTNAMED));
        QVERIFY(overlayEtc());
        const QByteArray before = "127.0.0.1\tlocalhost\n";
        QVERIFY(writeFile(QStringLiteral("/etc/hosts"), before));

        QVERIFY(SystemSpecific::setHostName(QStringLiteral("box-7"), false));
        // The order is checked as well as the names: the running name, then the static one, then
        // the pretty one.
        QCOMPARE(mockCallNames(HOSTNAMED, HOSTNAMED_PATH),
                 (QStringList{QStringLiteral("SetHostname"), QStringLiteral("SetStaticHostname"),
                              QStringLiteral("SetPrettyHostname")}));
        for (const QString &method : {QStringLiteral("SetHostname"), QStringLiteral("SetStaticHostname"),
                                      QStringLiteral("SetPrettyHostname")}) {
            const QList<QVariantList> calls = mockMethodCalls(HOSTNAMED, HOSTNAMED_PATH, method);
            QCOMPARE(calls.size(), 1);
            // The second argument is the interactive flag of hostname1; false means that no
            // password dialogue may be opened.
            QCOMPARE(calls.first(), (QVariantList{QStringLiteral("box-7"), false}));
        }
        // Without the hosts-file flag the hosts file is not touched.
        QCOMPARE(readFile(QStringLiteral("/etc/hosts")), before);

        // Empties the log, so that the three calls counted below belong to the second name alone.
        clearMockCalls(HOSTNAMED, HOSTNAMED_PATH);
        QVERIFY(SystemSpecific::setHostName(QStringLiteral("box-8"), true));
        QCOMPARE(mockCallNames(HOSTNAMED, HOSTNAMED_PATH).size(), 3);
        // A file without a block gets an empty line and then the block at its end.
        QCOMPARE(readFile(QStringLiteral("/etc/hosts")), before + "\n" + block("box-8"));
        // The replacement keeps the file's permissions.
        QVERIFY(QFile::setPermissions(QStringLiteral("/etc/hosts"), QFile::ReadOwner | QFile::WriteOwner | QFile::ReadGroup));
        // The block of box-8 must be replaced, not joined by a second one, while the mode set just
        // before has to survive the new file.
        QVERIFY(SystemSpecific::setHostName(QStringLiteral("box-9"), true));
        QCOMPARE(readFile(QStringLiteral("/etc/hosts")), before + "\n" + block("box-9"));
        // The mask leaves out Qt's "User" bits (0x0700), which describe what the current user may
        // do and so depend on who runs the test. Owner, group and others remain, here 0x6040.
        QCOMPARE(QFile::permissions(QStringLiteral("/etc/hosts")) & 0x7077,
                 QFile::ReadOwner | QFile::WriteOwner | QFile::ReadGroup);
    }

    void refusedMethodDoesNotStopTheOthers()
    {
        BackgroundProcess mock;
        QVERIFY(startDBusMock(mock, supportFile(QStringLiteral("mocks/hostnamed.py")), HOSTNAMED,
                              QStringLiteral("{\"Refuse\": [\"SetStaticHostname\"]}")));
        // One warning is announced, for the refused method; the other two calls must succeed
        // without one.
        QTest::ignoreMessage(QtWarningMsg,
                             "Unable to change hostname using hostname1 DBus interface SetStaticHostname");
        // A single refusal does not turn the overall result into a failure.
        QVERIFY(SystemSpecific::setHostName(QStringLiteral("box9"), false));
        QCOMPARE(mockCallNames(HOSTNAMED, HOSTNAMED_PATH),
                 (QStringList{QStringLiteral("SetHostname"), QStringLiteral("SetStaticHostname"),
                              QStringLiteral("SetPrettyHostname")}));
    }

    void missingHostnamedStillUpdatesHosts()
    {
        QVERIFY(overlayEtc());
        QVERIFY(writeFile(QStringLiteral("/etc/hosts"), QByteArray()));
        for (const char *m : {"SetHostname", "SetStaticHostname", "SetPrettyHostname"})
            QTest::ignoreMessage(QtWarningMsg,
                                 qPrintable(QStringLiteral("Unable to change hostname using hostname1 DBus interface ")
                                            + QLatin1String(m)));
        QVERIFY(SystemSpecific::setHostName(QStringLiteral("lonely"), true));
        // An empty hosts file becomes a line feed and the block.
        QCOMPARE(readFile(QStringLiteral("/etc/hosts")), "\n" + block("lonely"));
    }

    // Each row breaks the rules for a name in one way. Some matter beyond the bus call: with a
    // line feed, the name would bring a second line of its own into /etc/hosts.
    void unsafeNamesAreRefused_data()
    {
        QTest::addColumn<QString>("name");
        QTest::newRow("empty") << QString();
        QTest::newRow("upper case") << QStringLiteral("MyBox");
        QTest::newRow("underscore") << QStringLiteral("my_box");
        QTest::newRow("blank") << QStringLiteral("my box");
        QTest::newRow("line feed") << QStringLiteral("box\n127.0.0.1\tevil");
        QTest::newRow("tab") << QStringLiteral("box\tother");
        QTest::newRow("dots") << QStringLiteral("../box");
        QTest::newRow("shell") << QStringLiteral("box;reboot");
        QTest::newRow("non-ASCII") << QStringLiteral("b\u00f6x");
        // One letter more than the longest accepted name, which longestNameIsAccepted() fixes at
        // 127.
        QTest::newRow("128 letters") << QString(128, QLatin1Char('a'));
    }

    void unsafeNamesAreRefused()
    {
        QFETCH(QString, name);
        BackgroundProcess mock;
        QVERIFY(startDBusMock(mock, supportFile(QStringLiteral("mocks/hostnamed.py")), HOSTNAMED));
        QVERIFY(overlayEtc());
        const QByteArray before = "127.0.0.1\tlocalhost\n";
        QVERIFY(writeFile(QStringLiteral("/etc/hosts"), before));
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression(QStringLiteral("^Refusing to set the host name")));
        // Passes true for the hosts file, so that both effects could happen. The name must be
        // checked before either of them, as the two lines below confirm.
        QVERIFY(!SystemSpecific::setHostName(name, true));
        QVERIFY(mockCallNames(HOSTNAMED, HOSTNAMED_PATH).isEmpty());
        QCOMPARE(readFile(QStringLiteral("/etc/hosts")), before);
    }

    void longestNameIsAccepted()
    {
        QVERIFY(overlayEtc());
        QVERIFY(writeFile(QStringLiteral("/etc/hosts"), QByteArray()));
        const QString name(127, QLatin1Char('z'));
        // One announcement covers one message, so the warnings of the three failing bus calls need
        // three of them.
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression(QStringLiteral("hostname1 DBus interface")));
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression(QStringLiteral("hostname1 DBus interface")));
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression(QStringLiteral("hostname1 DBus interface")));
        QVERIFY(SystemSpecific::setHostName(name, true));
        QCOMPARE(readFile(QStringLiteral("/etc/hosts")), "\n" + block(name.toUtf8()));
    }

    // Every row sets the name box1, and the expected text is the complete file. Lines outside the
    // block keep their order and content; only line endings are made uniform.
    void hostsBlock_data()
    {
        QTest::addColumn<QByteArray>("before");
        QTest::addColumn<QByteArray>("after");

        QTest::newRow("no block") << QByteArray("127.0.0.1\tlocalhost\n::1\tlocalhost ip6-localhost\n")
                                  << QByteArray("127.0.0.1\tlocalhost\n::1\tlocalhost ip6-localhost\n\n") + block("box1");
        // The missing line feed is added first, so the empty line before the block is really empty
        // and the block does not run on from "localhost".
        QTest::newRow("no block, no final line feed")
            << QByteArray("127.0.0.1\tlocalhost") << QByteArray("127.0.0.1\tlocalhost\n\n") + block("box1");
        // The new block stands where the old one was. Appending it at the end would move it behind
        // the entry for 10.0.0.1.
        QTest::newRow("other name replaced, order kept")
            << QByteArray("127.0.0.1\tlocalhost\n") + block("oldname") + "10.0.0.1\tserver\n"
            << QByteArray("127.0.0.1\tlocalhost\n") + block("box1") + "10.0.0.1\tserver\n";
        // Everything between the two markers belongs to the block, so lines added there by hand do
        // not survive.
        QTest::newRow("extra lines inside the block dropped")
            << BLOCK_START + "127.0.0.1\told\n# stray\n" + BLOCK_END + "x\n" << block("box1") + "x\n";
        // A start marker without an end marker closes the block after the entry
        // and keeps every later line.
        QTest::newRow("start without end")
            << QByteArray("a\n") + BLOCK_START + "127.0.0.1\told\nb\n"
            << QByteArray("a\n") + block("box1") + "127.0.0.1\told\nb\n";
        // An end marker alone does not count as a block: it stays as an ordinary line, and a full
        // block is appended.
        QTest::newRow("end without start")
            << QByteArray("a\n") + BLOCK_END + "b\n" << QByteArray("a\n") + BLOCK_END + "b\n\n" + block("box1");
        QTest::newRow("markers differ in case")
            << QByteArray("### zorvane start ###\n") << QByteArray("### zorvane start ###\n\n") + block("box1");
        // A rewrite turns CR LF into a plain line feed, also in lines that are otherwise kept.
        QTest::newRow("CRLF lines") << QByteArray("127.0.0.1\tlocalhost\r\n")
                                    << QByteArray("127.0.0.1\tlocalhost\n\n") + block("box1");
    }

    void hostsBlock()
    {
        QFETCH(QByteArray, before);
        QFETCH(QByteArray, after);
        BackgroundProcess mock;
        QVERIFY(startDBusMock(mock, supportFile(QStringLiteral("mocks/hostnamed.py")), HOSTNAMED));
        QVERIFY(overlayEtc());
        QVERIFY(writeFile(QStringLiteral("/etc/hosts"), before));
        struct stat st;
        QCOMPARE(::stat("/etc/hosts", &st), 0);
        // The inode number identifies the file itself, whatever its name; a write in place would
        // keep it, a rename brings another.
        const ino_t inode = st.st_ino;
        QVERIFY(SystemSpecific::setHostName(QStringLiteral("box1"), true));
        QCOMPARE(readFile(QStringLiteral("/etc/hosts")), after);
        // A new file renamed over the old one, never the old one truncated.
        QCOMPARE(::stat("/etc/hosts", &st), 0);
        // The new file exists beside the old one until the rename, so the two numbers cannot be
        // the same.
        QVERIFY(st.st_ino != inode);
        // Looks for leftovers: a temporary file whose name begins with "hosts" would appear in
        // this list.
        QCOMPARE(QDir(QStringLiteral("/etc")).entryList({QStringLiteral("hosts*")}, QDir::Files | QDir::Hidden),
                 QStringList{QStringLiteral("hosts")});
    }

    void hostsBlockAlreadyCurrentIsNotWritten()
    {
        BackgroundProcess mock;
        QVERIFY(startDBusMock(mock, supportFile(QStringLiteral("mocks/hostnamed.py")), HOSTNAMED));
        QVERIFY(overlayEtc());
        // Written without a final line feed and with CRLF: any rewrite would show.
        const QByteArray before = "127.0.0.1\tlocalhost\r\n### Zorvane START ###\n127.0.0.1\tbox1\n### Zorvane END ###";
        QVERIFY(writeFile(QStringLiteral("/etc/hosts"), before));
        struct stat st;
        QCOMPARE(::stat("/etc/hosts", &st), 0);
        const ino_t inode = st.st_ino;
        // Reports success although nothing is written, since the block already names box1.
        QVERIFY(SystemSpecific::setHostName(QStringLiteral("box1"), true));
        QCOMPARE(readFile(QStringLiteral("/etc/hosts")), before);
        QCOMPARE(::stat("/etc/hosts", &st), 0);
        // The same inode rules out a replacement, and the same bytes above rule out a rewrite in
        // place.
        QCOMPARE(st.st_ino, inode);
    }

    void hostsMissingIsNotCreated()
    {
        BackgroundProcess mock;
        QVERIFY(startDBusMock(mock, supportFile(QStringLiteral("mocks/hostnamed.py")), HOSTNAMED));
        QVERIFY(overlayEtc());
        // Removed in the overlay; the real /etc/hosts stays.
        QVERIFY(QFile::remove(QStringLiteral("/etc/hosts")));
        QTest::ignoreMessage(QtCriticalMsg, "Could not read from the hosts table.");
        // The missing hosts file is logged as critical but does not change the result.
        QVERIFY(SystemSpecific::setHostName(QStringLiteral("box1"), true));
        QVERIFY(!QFile::exists(QStringLiteral("/etc/hosts")));
    }

    void hostsMountedOnItsOwnIsWrittenInPlace()
    {
        // Containers mount /etc/hosts as a file of its own, which no rename can replace.
        BackgroundProcess mock;
        QVERIFY(startDBusMock(mock, supportFile(QStringLiteral("mocks/hostnamed.py")), HOSTNAMED));
        // Inside the overlay, so nothing here can reach the real /etc.
        QVERIFY(overlayEtc());
        QFile::remove(QStringLiteral("/etc/hosts"));
        // This file lies beneath the mount made below. Its text shows at the end whether the write
        // went to the mounted file or past it.
        QVERIFY(writeFile(QStringLiteral("/etc/hosts"), "overlay file\n"));
        const QString dir = TestEnvironment::instance().makeDir(QStringLiteral("hosts-mount"));
        const QString file = dir + QStringLiteral("/hosts");
        QVERIFY(writeFile(file, "127.0.0.1\tlocalhost\n"));
        // A rename onto a mount point is refused by the kernel, which is what sends setHostName()
        // to the write in place.
        QVERIFY(bindMount(file, QStringLiteral("/etc/hosts")));
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression(QStringLiteral("writing it in place")));
        QVERIFY(SystemSpecific::setHostName(QStringLiteral("box2"), true));
        QCOMPARE(readFile(QStringLiteral("/etc/hosts")), QByteArray("127.0.0.1\tlocalhost\n\n") + block("box2"));
        // Takes the mount off first, so that the next line reads the overlay's own file again.
        QVERIFY(unmount(QStringLiteral("/etc/hosts")));
        QCOMPARE(readFile(QStringLiteral("/etc/hosts")), QByteArray("overlay file\n"));
        // The temporary file of the failed replacement is gone.
        QCOMPARE(QDir(QStringLiteral("/etc")).entryList({QStringLiteral("hosts*")}, QDir::Files | QDir::Hidden),
                 QStringList{QStringLiteral("hosts")});
    }

    void hostsKeptWhenTheDiskIsFull()
    {
        // /etc on a tiny file system that the hosts file and a filler fill up:
        // the new content cannot be written anywhere, and the old file must
        // stay whole rather than be truncated for a write in place.
        BackgroundProcess mock;
        QVERIFY(startDBusMock(mock, supportFile(QStringLiteral("mocks/hostnamed.py")), HOSTNAMED));
        // Mounted directly instead of through overlayDir(), because the size limit is the point
        // here. It also keeps the filler loop below short.
        QCOMPARE(::mount("tmpfs", "/etc", "tmpfs", 0, "size=16k,mode=0755"), 0);
        // Set straight after the mount, so that cleanup() removes it should any later check fail.
        m_etcTmpfs = true;
        // One page of old content; the block makes the new content need a second.
        const QByteArray before = "127.0.0.1\tlocalhost\n" + QByteArray(4000, '#') + "\n";
        QVERIFY(writeFile(QStringLiteral("/etc/hosts"), before));
        QFile filler(QStringLiteral("/etc/filler"));
        // Unbuffered, so that each write reaches the file system at once and its return value
        // tells whether there was still room.
        QVERIFY(filler.open(QIODevice::WriteOnly | QIODevice::Unbuffered));
        const QByteArray page(4096, 'f');
        // Ends at the first write that is short or fails, which is the moment the file system is
        // full. The filler file stays in place to hold the space.
        while (filler.write(page) == page.size()) {
        }
        filler.close();
        QTest::ignoreMessage(QtCriticalMsg, "Could not write to the hosts table.");
        // As with a missing hosts file, the failure is logged and the host name still counts as
        // set.
        QVERIFY(SystemSpecific::setHostName(QStringLiteral("box3"), true));
        QCOMPARE(readFile(QStringLiteral("/etc/hosts")), before);
        // The filler and the unchanged hosts file are all that may remain, so an unfinished
        // temporary file under any name fails the case.
        QCOMPARE(QDir(QStringLiteral("/etc")).entryList(QDir::Files | QDir::Hidden | QDir::System),
                 (QStringList{QStringLiteral("filler"), QStringLiteral("hosts")}));
        QVERIFY(unmount(QStringLiteral("/etc")));
        // Cleared by hand because the mount is already gone; cleanup() would otherwise unmount
        // /etc a second time.
        m_etcTmpfs = false;
    }

    void invalidTimeIsRefused()
    {
        BackgroundProcess mock;
        QVERIFY(startDBusMock(mock, QStringLiteral("timedated"), TIMEDATED));
        QTest::ignoreMessage(QtWarningMsg, "Refusing to set the clock to an invalid time");
        // Text that is no date gives an invalid QDateTime. It has to be refused before the bus is
        // used, which the empty SetTime log confirms.
        QVERIFY(!SystemSpecific::setTime(QDateTime::fromString(QStringLiteral("not a time"), Qt::ISODate)));
        QVERIFY(mockMethodCalls(TIMEDATED, TIMEDATED_PATH, QStringLiteral("SetTime")).isEmpty());
    }

    void timeThroughTimedated()
    {
        BackgroundProcess mock;
        QVERIFY(startDBusMock(mock, QStringLiteral("timedated"), TIMEDATED));
        // Given in UTC, so the expected number does not depend on the time zone of the machine.
        // The 678 milliseconds are there to be lost if anything rounds to whole seconds.
        const QDateTime when(QDate(2026, 1, 2), QTime(3, 4, 5, 678), Qt::UTC);
        QVERIFY(SystemSpecific::setTime(when));
        const QList<QVariantList> calls = mockMethodCalls(TIMEDATED, TIMEDATED_PATH, QStringLiteral("SetTime"));
        QCOMPARE(calls.size(), 1);
        // Microseconds, milliseconds kept; absolute; not interactive.
        QCOMPARE(calls.first(), (QVariantList{QVariant::fromValue<qint64>(when.toMSecsSinceEpoch() * 1000), false, false}));
        // A check that does not repeat the calculation above: 678 milliseconds are 678000
        // microseconds, the last six digits of the value.
        QCOMPARE(calls.first().first().toLongLong() % 1000000, 678000LL);
    }

    void timeFallbackReportsFailure()
    {
        // No timedated on the bus and no right to set the clock: false.
        const ChildResult r = runChildFunction(QStringLiteral("setTimeAsBoxUser"));
        QVERIFY2(r.exitedWith(0), r.err.constData());
    }

    void timeFallbackKeepsTheMilliseconds_data()
    {
        QTest::addColumn<QString>("time");
        QTest::addColumn<QByteArray>("clockCall");
        // The time is 1767323045678 milliseconds after the epoch: 1767323045 whole seconds and a
        // rest of 678, which makes 678000000 nanoseconds.
        QTest::newRow("fraction of a second") << QStringLiteral("2026-01-02T03:04:05.678Z")
                                              << QByteArray("clock 0 1767323045 678000000");
        QTest::newRow("whole second") << QStringLiteral("2026-06-30T12:00:00.000Z")
                                      << QByteArray("clock 0 1782820800 0");
        // Before the epoch the remainder is negative: one second less, and a
        // positive fraction, never a negative nanosecond count.
        QTest::newRow("half a second before the epoch") << QStringLiteral("1969-12-31T23:59:59.500Z")
                                                        << QByteArray("clock 0 -1 500000000");
        // 05:04:05 at two hours ahead is 03:04:05 in UTC, the same second as in the first row, and
        // one millisecond is 1000000 nanoseconds.
        QTest::newRow("a time zone other than UTC") << QStringLiteral("2026-01-02T05:04:05.001+02:00")
                                                    << QByteArray("clock 0 1767323045 1000000");
    }

    void timeFallbackKeepsTheMilliseconds()
    {
        QFETCH(QString, time);
        QFETCH(QByteArray, clockCall);
        // No timedated on the bus: the clock is set directly.
        const ChildResult r = runChildFunction(QStringLiteral("setTimeThroughTheClockCall"),
                                               QProcessEnvironment::systemEnvironment(), 60000, {time});
        QVERIFY2(r.exitedWith(0), r.err.constData());
        // Compares the complete output, so exactly one clock call must have been made before the
        // result was printed.
        QCOMPARE(r.out, clockCall + "\nresult 1\n");
        // The warning shows that the bus was tried first and that the clock call was the second
        // choice.
        QVERIFY2(r.err.contains("Unable to change time using timedate1 DBus interface"), r.err.constData());
    }

    void networkTime()
    {
        BackgroundProcess mock;
        QVERIFY(startDBusMock(mock, QStringLiteral("timedated"), TIMEDATED));
        // setSystemTimesync() is checked through its effects alone: the calls in the mock's log
        // and, further down, the warning.
        SystemSpecific::setSystemTimesync(false);
        SystemSpecific::setSystemTimesync(true);
        const QList<QVariantList> calls = mockMethodCalls(TIMEDATED, TIMEDATED_PATH, QStringLiteral("SetNTP"));
        // Each inner list is one call: the wanted state first, then the interactive flag, false
        // both times.
        QCOMPARE(calls, (QList<QVariantList>{{false, false}, {true, false}}));
        // With the service gone, the same call must log a warning and return normally.
        mock.stop();
        // The flag is printed as the number 1, and .+ demands that some error text follows it.
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression(QStringLiteral("^Failed to set NTP use to 1, .+")));
        SystemSpecific::setSystemTimesync(true);
    }

    void timezoneThroughTimedated()
    {
        BackgroundProcess mock;
        QVERIFY(startDBusMock(mock, QStringLiteral("timedated"), TIMEDATED));
        QVERIFY(overlayEtc());
        // Remembered as it is on this machine; the case only needs to see that it does not change.
        const QByteArray before = QFile::symLinkTarget(QStringLiteral("/etc/localtime")).toUtf8();
        // Region and city are passed separately here and have to reach the bus joined by a slash.
        QVERIFY(SystemSpecific::setSystemTimezone(QStringLiteral("Europe"), QStringLiteral("Berlin")));
        const QList<QVariantList> calls = mockMethodCalls(TIMEDATED, TIMEDATED_PATH, QStringLiteral("SetTimezone"));
        QCOMPARE(calls, (QList<QVariantList>{{QStringLiteral("Europe/Berlin"), false}}));
        // When timedated accepts the zone, the link is its business, so the program must not touch
        // /etc/localtime as well.
        QCOMPARE(QFile::symLinkTarget(QStringLiteral("/etc/localtime")).toUtf8(), before);
    }

    void timezoneFallbackReplacesTheLink()
    {
        QVERIFY(overlayEtc());
        // /etc/localtime links to a file of our own that stands for the zone
        // database: the fallback must replace the link, never write through it.
        const QString zoneDb = TestEnvironment::instance().makeDir(QStringLiteral("zonedb"));
        QVERIFY(writeFile(zoneDb + QStringLiteral("/UTC"), "ORIGINAL ZONE FILE"));
        // Whatever the machine has there is removed first, because QFile::link() does not replace
        // an existing file.
        QFile::remove(QStringLiteral("/etc/localtime"));
        QVERIFY(QFile::link(zoneDb + QStringLiteral("/UTC"), QStringLiteral("/etc/localtime")));

        QVERIFY(SystemSpecific::setSystemTimezone(QStringLiteral("Europe/Berlin")));
        const QFileInfo info(QStringLiteral("/etc/localtime"));
        QVERIFY(info.isSymLink());
        // The link points into the system's zone database by its full path.
        QCOMPARE(info.symLinkTarget(), QStringLiteral("/usr/share/zoneinfo/Europe/Berlin"));
        // Had the fallback written through the old link, this file would now hold something else.
        QCOMPARE(readFile(zoneDb + QStringLiteral("/UTC")), QByteArray("ORIGINAL ZONE FILE"));
        // No temporary link is left behind.
        QCOMPARE(QDir(QStringLiteral("/etc")).entryList({QStringLiteral("localtime*")}, QDir::System | QDir::Files),
                 QStringList{QStringLiteral("localtime")});
    }

    void timezoneRefusedByTimedatedFallsBack()
    {
        BackgroundProcess mock;
        QVERIFY(startDBusMock(mock, QStringLiteral("timedated"), TIMEDATED));
        // Replaces SetTimezone in the running mock with one that raises AccessDenied. "sb" is its
        // signature, a string and a boolean, and the empty string after it means that it returns
        // nothing.
        const QDBusMessage r = callMock(TIMEDATED, TIMEDATED_PATH, QStringLiteral("AddMethod"),
                                        {QStringLiteral("org.freedesktop.timedate1"), QStringLiteral("SetTimezone"),
                                         QStringLiteral("sb"), QString(),
                                         QStringLiteral("raise dbus.exceptions.DBusException('not allowed', "
                                                        "name='org.freedesktop.DBus.Error.AccessDenied')")});
        // If the change were not accepted, the mock would go on saying yes and the fallback would
        // not be tested at all.
        QVERIFY2(r.type() == QDBusMessage::ReplyMessage, qPrintable(r.errorMessage()));
        QVERIFY(overlayEtc());
        QFile::remove(QStringLiteral("/etc/localtime"));
        QVERIFY(writeFile(QStringLiteral("/etc/localtime"), "a copied zone file"));
        QTest::ignoreMessage(QtDebugMsg, "Activating time zone");
        QVERIFY(SystemSpecific::setSystemTimezone(QStringLiteral("America"), QStringLiteral("New_York")));
        // The refusing service was asked once, with the joined name, before the fallback took
        // over.
        QCOMPARE(mockMethodCalls(TIMEDATED, TIMEDATED_PATH, QStringLiteral("SetTimezone")),
                 (QList<QVariantList>{{QStringLiteral("America/New_York"), false}}));
        // A plain file (an earlier copy) is replaced by the link as well.
        QCOMPARE(QFileInfo(QStringLiteral("/etc/localtime")).symLinkTarget(),
                 QStringLiteral("/usr/share/zoneinfo/America/New_York"));
    }

    // No timedated runs for these rows, so each name meets the fallback's own check. They cover
    // names that leave the zone folder, names that do not exist, and one that does exist but is
    // not a zone.
    void timezoneFallbackRefusesForeignNames_data()
    {
        QTest::addColumn<QString>("zone");
        QTest::newRow("climbs out") << QStringLiteral("../../../etc/shadow");
        QTest::newRow("climbs out after a region") << QStringLiteral("Europe/../../../etc/passwd");
        QTest::newRow("absolute") << QStringLiteral("/etc/passwd");
        QTest::newRow("unknown zone") << QStringLiteral("Nowhere/Atlantis");
        // Europe exists in the zone database, but as a folder, so a test for mere existence would
        // let it pass.
        QTest::newRow("a folder") << QStringLiteral("Europe");
        QTest::newRow("empty") << QString();
    }

    void timezoneFallbackRefusesForeignNames()
    {
        QFETCH(QString, zone);
        QVERIFY(overlayEtc());
        const QString zoneDb = TestEnvironment::instance().makeDir(QStringLiteral("zonedb2"));
        QVERIFY(writeFile(zoneDb + QStringLiteral("/UTC"), "ORIGINAL"));
        QFile::remove(QStringLiteral("/etc/localtime"));
        // The known link target lets the end of the case show that the link was neither replaced
        // nor written through.
        QVERIFY(QFile::link(zoneDb + QStringLiteral("/UTC"), QStringLiteral("/etc/localtime")));
        // Tied to the end of the message, because the text begins differently with each refused
        // name.
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression(QStringLiteral("is not a zone of this system$")));
        QVERIFY(!SystemSpecific::setSystemTimezone(zone));
        QCOMPARE(QFileInfo(QStringLiteral("/etc/localtime")).symLinkTarget(), zoneDb + QStringLiteral("/UTC"));
        QCOMPARE(readFile(zoneDb + QStringLiteral("/UTC")), QByteArray("ORIGINAL"));
    }

    void timezoneFallbackReportsAFailedReplace()
    {
        // A /etc/localtime mounted on its own cannot be renamed over: false, file
        // unchanged. Inside the overlay, so nothing here can reach the real /etc.
        QVERIFY(overlayEtc());
        QFile::remove(QStringLiteral("/etc/localtime"));
        QVERIFY(writeFile(QStringLiteral("/etc/localtime"), "overlay file"));
        const QString dir = TestEnvironment::instance().makeDir(QStringLiteral("localtime-mount"));
        QVERIFY(writeFile(dir + QStringLiteral("/localtime"), "MOUNTED"));
        // The mount makes the final rename fail, while the new link beside it can still be
        // created.
        QVERIFY(bindMount(dir + QStringLiteral("/localtime"), QStringLiteral("/etc/localtime")));
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression(QStringLiteral("^Could not replace /etc/localtime")));
        // Two warnings are expected: the failed replacement with its cause, and then the overall
        // result for the zone.
        QTest::ignoreMessage(QtWarningMsg, "Time zone Europe/Berlin could not be set.");
        QVERIFY(!SystemSpecific::setSystemTimezone(QStringLiteral("Europe/Berlin")));
        QCOMPARE(readFile(QStringLiteral("/etc/localtime")), QByteArray("MOUNTED"));
        // Has to come off before the case ends, since it lies inside the overlay that cleanup()
        // removes from /etc.
        QVERIFY(unmount(QStringLiteral("/etc/localtime")));
        // A link created for the replacement must be deleted again after the failure. QDir::System
        // makes the listing include links whose target does not exist.
        QVERIFY(QDir(QStringLiteral("/etc")).entryList({QStringLiteral("localtime.zv-*")}, QDir::System | QDir::Files).isEmpty());
    }

    void rebootAndShutdown()
    {
        // Stand-ins over the real programs, checked before anything may call them.
        const QString sbin = overlayDir(QStringLiteral("/usr/sbin"));
        QVERIFY(!sbin.isEmpty());
        StubProgram::installAt(sbin, QStringLiteral("reboot"));
        StubProgram::installAt(sbin, QStringLiteral("shutdown"));
        QVERIFY(isOurStub(QStringLiteral("/sbin/reboot")));
        QVERIFY(isOurStub(QStringLiteral("/sbin/shutdown")));

        {
            // The inner block ends the login service with its scope, so the second doReboot()
            // below finds nobody on the bus.
            BackgroundProcess logind;
            QVERIFY(startDBusMock(logind, QStringLiteral("logind"), LOGIND));
            QTest::ignoreMessage(QtInfoMsg, "Reboot...");
            SystemSpecific::doReboot();
            QCOMPARE(mockMethodCalls(LOGIND, LOGIND_PATH, QStringLiteral("Reboot")), (QList<QVariantList>{{false}}));
            // As long as the service accepts the request, the command must not run in addition.
            QVERIFY(StubProgram::calls(QStringLiteral("reboot")).isEmpty());
        }

        QTest::ignoreMessage(QtInfoMsg, "Reboot...");
        QTest::ignoreMessage(QtWarningMsg,
                             "Unable to send reboot request to the session, falling back to 'reboot' command.");
        SystemSpecific::doReboot();
        // The single entry belongs to the call just made, since the list was still empty after the
        // first one.
        QCOMPARE(StubProgram::calls(QStringLiteral("reboot")).size(), 1);
        QVERIFY(StubProgram::calls(QStringLiteral("reboot")).first().isEmpty());

        QTest::ignoreMessage(QtInfoMsg, "Shutdown...");
        SystemSpecific::doShutdown();
        const QList<QStringList> calls = StubProgram::calls(QStringLiteral("shutdown"));
        QCOMPARE(calls.size(), 1);
        // -P asks for power off and +0 for no delay.
        QCOMPARE(calls.first(), (QStringList{QStringLiteral("-P"), QStringLiteral("+0")}));
        QVERIFY(unmount(QStringLiteral("/usr/sbin")));
    }

private:
    // Set by overlayEtc() and cleared by cleanup().
    bool m_etcOverlay = false;
    // Set by hostsKeptWhenTheDiskIsFull() when it mounts its small file system over /etc.
    bool m_etcTmpfs = false;
};

// The moc output is included after the class, as Q_OBJECT in a .cpp file requires.
ZV_TEST_MAIN(TestSysOpsHost)
#include "tst_sysops_host.moc"
