// The service list from a recorded list-unit-files output, and killing the
// test's own uniquely named processes by name and by pid.

#include "system/system_linux.h"
#include "tests/support/mocks.h"
#include "tests/support/testsupport.h"

#include <QThread>

#include <csignal>
#include <sys/wait.h>
#include <unistd.h>

using namespace zvtest;

namespace {

// What systemctl list-unit-files --type=service printed on a box.
const char kRecordedListing[] =
    "UNIT FILE                                  STATE           VENDOR PRESET\n"
    "accounts-daemon.service                    enabled         enabled\n"
    "abczv.service                              enabled         enabled\n"
    "zvServer.service                           enabled         enabled\n"
    "zvPlayer2.service                          disabled        enabled\n"
    "zvPlayer.service                           enabled         enabled\n"
    "zvWardmoor.service                         enabled         enabled\n"
    "zvZeta.service                             static          -\n"
    "zvx                                        enabled         enabled\n"
    "zvPlayer@.service                          indirect        enabled\n"
    "  zvIndented.service                       enabled         enabled\n"
    "\n"
    "10 unit files listed.\n";

// A process of a name of our own: a copy of sleep, so its executable name is unique.
class NamedProcess
{
public:
    bool start(const QString &exe)
    {
        m_pid = ::fork();
        if (m_pid == 0) {
            const QByteArray path = QFile::encodeName(exe);
            ::execl(path.constData(), path.constData(), "60", static_cast<char *>(nullptr));
            ::_exit(127);
        }
        return m_pid > 0;
    }
    // True once the process has ended (reaped here); its signal in `signal`.
    bool waitEnded(int *signal, int timeoutMs = 5000)
    {
        for (int i = 0; i < timeoutMs / 10; ++i) {
            int status = 0;
            if (::waitpid(m_pid, &status, WNOHANG) == m_pid) {
                *signal = WIFSIGNALED(status) ? WTERMSIG(status) : 0;
                m_pid = -1;
                return true;
            }
            QThread::msleep(10);
        }
        return false;
    }
    ~NamedProcess()
    {
        if (m_pid > 0) {
            ::kill(m_pid, SIGKILL);
            ::waitpid(m_pid, nullptr, 0);
        }
    }
    pid_t pid() const { return m_pid; }

private:
    pid_t m_pid = -1;
};

QString uniqueExecutable(const QString &hint)
{
    const QString name = QStringLiteral("zvkt%1%2").arg(hint).arg(::getpid());
    const QString path = TestEnvironment::instance().makeDir(QStringLiteral("exe")) + QLatin1Char('/') + name;
    QFile::copy(QStringLiteral("/bin/sleep"), path);
    QFile(path).setPermissions(QFileDevice::ExeOwner | QFileDevice::ReadOwner);
    return path;
}

// Waits until /proc shows the process under its new executable.
bool waitForExec(pid_t pid, const QString &exe)
{
    for (int i = 0; i < 500; ++i) {
        if (QFileInfo(QStringLiteral("/proc/%1/exe").arg(pid)).symLinkTarget() == exe)
            return true;
        QThread::msleep(10);
    }
    return false;
}

} // namespace

class TestProcessKilling : public QObject
{
    Q_OBJECT

private slots:
    void serviceListFromRecordedListing()
    {
        StubProgram::install(QStringLiteral("systemctl"),
                             QStringLiteral("printf '%s' '") + QString::fromLatin1(kRecordedListing) + QStringLiteral("'"));
        StubProgram::clearCalls(QStringLiteral("systemctl"));
        // Sorted by character code: upper case before lower case, zvPlayer before zvPlayer2.
        QCOMPARE(SystemSpecific::getZorvaneServiceList(),
                 (QStringList{QStringLiteral("zvPlayer"), QStringLiteral("zvPlayer2"), QStringLiteral("zvPlayer@"),
                              QStringLiteral("zvServer"), QStringLiteral("zvWardmoor"), QStringLiteral("zvZeta"),
                              QStringLiteral("zvx")}));
        // No shell pipeline: systemctl itself, with an argument list.
        QCOMPARE(StubProgram::callLines(QStringLiteral("systemctl")),
                 QStringList{QStringLiteral("list-unit-files --type=service")});
    }

    void serviceListFromTheStandIn()
    {
        QVERIFY(SystemctlStub::install({QStringLiteral("zvWardmoor.service"), QStringLiteral("zvPlayer.service"),
                                        QStringLiteral("dbus.service")}));
        QCOMPARE(SystemSpecific::getZorvaneServiceList(),
                 (QStringList{QStringLiteral("zvPlayer"), QStringLiteral("zvWardmoor")}));
        SystemctlStub::setUnitFiles({});
        QCOMPARE(SystemSpecific::getZorvaneServiceList(), QStringList());
    }

    void serviceListWithoutSystemctl()
    {
        StubProgram::remove(QStringLiteral("systemctl"));
        const QByteArray path = qgetenv("PATH");
        // Only the stand-in folder, which holds no systemctl now.
        qputenv("PATH", TestEnvironment::instance().stubDir().toUtf8());
        const QStringList list = SystemSpecific::getZorvaneServiceList();
        qputenv("PATH", path);
        QCOMPARE(list, QStringList());
    }

    // A systemctl that prints part of its listing and then hangs is given up
    // after 30 s and killed; the sampler gets an empty list, not a stall.
    void serviceListFromAHungSystemctl()
    {
        const QString pidFile = TestEnvironment::instance().tempDir() + QStringLiteral("/listing.pid");
        StubProgram::install(QStringLiteral("systemctl"),
                             QStringLiteral("echo $$ > '%1'; echo 'zvPlayer.service enabled enabled'; exec sleep 3600")
                                 .arg(pidFile));
        QCOMPARE(SystemSpecific::getZorvaneServiceList(), QStringList());
        const qint64 pid = readFile(pidFile).trimmed().toLongLong();
        QVERIFY(pid > 0);
        QVERIFY(::kill(pid_t(pid), 0) != 0);
        StubProgram::remove(QStringLiteral("systemctl"));
    }

    void isRunningByExecutableName()
    {
        const QString exe = uniqueExecutable(QStringLiteral("run"));
        const QByteArray name = QFileInfo(exe).fileName().toUtf8();
        QVERIFY(!SystemSpecific::isRunning(name.constData()));
        NamedProcess p;
        QVERIFY(p.start(exe));
        QVERIFY(waitForExec(p.pid(), exe));
        QVERIFY(SystemSpecific::isRunning(name.constData()));
        QVERIFY(!SystemSpecific::isRunning((name + "x").constData()));
        // A deleted executable is marked so by the kernel: no longer the name.
        QVERIFY(QFile::remove(exe));
        QVERIFY(!SystemSpecific::isRunning(name.constData()));
    }

    void killByNameWhenKillallDoes()
    {
        const QString exe = uniqueExecutable(QStringLiteral("all"));
        const QString name = QFileInfo(exe).fileName();
        NamedProcess p;
        QVERIFY(p.start(exe));
        QVERIFY(waitForExec(p.pid(), exe));
        // killall kills exactly our process (the stand-in knows its pid).
        StubProgram::install(QStringLiteral("killall"), QStringLiteral("kill -9 %1; exit 0").arg(p.pid()));
        StubProgram::install(QStringLiteral("pidof"), QStringLiteral("exit 1"));
        StubProgram::install(QStringLiteral("kill"), QStringLiteral("exit 1"));
        for (const char *s : {"killall", "pidof", "kill"})
            StubProgram::clearCalls(QLatin1String(s));
        int signal = 0;
        QVERIFY(SystemSpecific::killProcessByName(name.toStdString()));
        QVERIFY(p.waitEnded(&signal));
        QCOMPARE(signal, int(SIGKILL));
        QCOMPARE(StubProgram::callLines(QStringLiteral("killall")), QStringList{QStringLiteral("-9 ") + name});
        QVERIFY(StubProgram::callLines(QStringLiteral("pidof")).isEmpty());
        QVERIFY(StubProgram::callLines(QStringLiteral("kill")).isEmpty());
    }

    // A process that survives killall: each pid of pidof, lowest first.
    void killByNameFallsBackToPidof()
    {
        const QString exe = uniqueExecutable(QStringLiteral("pid"));
        const QString name = QFileInfo(exe).fileName();
        NamedProcess a, b;
        QVERIFY(a.start(exe));
        QVERIFY(b.start(exe));
        QVERIFY(waitForExec(a.pid(), exe));
        QVERIFY(waitForExec(b.pid(), exe));
        const pid_t low = qMin(a.pid(), b.pid()), high = qMax(a.pid(), b.pid());
        StubProgram::install(QStringLiteral("killall"), QStringLiteral("exit 0"));
        StubProgram::install(QStringLiteral("pidof"), QStringLiteral("echo '%1 x %2'").arg(high).arg(low));
        // The stand-in kill signals only our own processes.
        StubProgram::install(QStringLiteral("kill"), QStringLiteral("case \"$2\" in %1|%2) exec /bin/kill \"$@\";; esac; exit 1")
                                                         .arg(low)
                                                         .arg(high));
        for (const char *s : {"killall", "pidof", "kill"})
            StubProgram::clearCalls(QLatin1String(s));
        QVERIFY(SystemSpecific::killProcessByName(name.toStdString()));
        QCOMPARE(StubProgram::callLines(QStringLiteral("pidof")), QStringList{name});
        QCOMPARE(StubProgram::callLines(QStringLiteral("kill")),
                 (QStringList{QStringLiteral("-9 %1").arg(low), QStringLiteral("-9 %1").arg(high)}));
        int signal = 0;
        QVERIFY(a.waitEnded(&signal));
        QCOMPARE(signal, int(SIGKILL));
        QVERIFY(b.waitEnded(&signal));
        QCOMPARE(signal, int(SIGKILL));
    }

    void killByNameOfNothing()
    {
        StubProgram::install(QStringLiteral("killall"), QStringLiteral("exit 1"));
        for (const char *s : {"killall", "pidof", "kill"})
            StubProgram::clearCalls(QLatin1String(s));
        QVERIFY(!SystemSpecific::killProcessByName("zvkt-nobody-has-this-name"));
        QVERIFY(StubProgram::callLines(QStringLiteral("pidof")).isEmpty());
        QVERIFY(StubProgram::callLines(QStringLiteral("kill")).isEmpty());
    }

    void killByPid()
    {
        QVERIFY(!SystemSpecific::killByPid(0));
        QVERIFY(!SystemSpecific::killByPid(-5));
        const QString exe = uniqueExecutable(QStringLiteral("kbp"));
        NamedProcess p;
        QVERIFY(p.start(exe));
        QVERIFY(SystemSpecific::killByPid(p.pid()));
        int signal = 0;
        QVERIFY(p.waitEnded(&signal));
        QCOMPARE(signal, int(SIGKILL));
    }
};

ZV_TEST_MAIN(TestProcessKilling)
#include "tst_processkilling.moc"
