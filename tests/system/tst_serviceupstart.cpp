// The Upstart handler: job and override files, initctl argument lists and
// its time limit, and the fallback of stop to killing by name.

#include "system/servicehandlingupstart.h"
#include "tests/support/mocks.h"
#include "tests/support/testsupport.h"
#include "tests/system/servicehandlerops.h"

#include <csignal>

using namespace zvtest;

namespace {

// Drives the Upstart handler with a scripted initctl and checks the job files, the override files
// and the recorded command lines. A status file steers the script: a test writes the wanted
// outcome, calls the handler and then reads what was called. init() resets that status and the
// call lists before each row, but does not reinstall the stubs, so a test that replaces one has to
// restore it. The later tests cover the fallback from initctl to killall, the process lookup over
// the system bus and names that point outside the job folder.
const QString kDir = QStringLiteral("/etc/init/");

QString launcher(const QString &tail)
{
    return TestEnvironment::instance().installRoot() + QStringLiteral("/tools/current/zvLauncher/zvLauncher ") + tail;
}

// initctl answers with the exit status in <stubDir>/.initctl.status (0 when
// absent); "hang" never ends (its pid in .initctl.pid), "slow" takes 1 s.
const QString kInitctlBody = QStringLiteral(
    "s=0\n"
    "[ -f \"$ZV_STUB_DIR/.initctl.status\" ] && s=\"$(cat \"$ZV_STUB_DIR/.initctl.status\")\"\n"
    "[ \"$s\" = hang ] && { echo $$ > \"$ZV_STUB_DIR/.initctl.pid\"; exec sleep 3600; }\n"
    "[ \"$s\" = slow ] && { sleep 1; exit 0; }\n"
    "exit \"$s\"");

// The script reads this file anew on each run, so a change applies from the next call without
// reinstalling the stub. "1" lets initctl fail at once, while "slow" still ends in success.
void setInitctlStatus(const QString &status)
{
    writeFile(TestEnvironment::instance().stubDir() + QStringLiteral("/.initctl.status"), status.toUtf8());
}

// The lines hold the arguments without the program's name, such as "start zvPlayer", in the order
// of the calls.
QStringList initctlCalls()
{
    return StubProgram::callLines(QStringLiteral("initctl"));
}

} // namespace

// The tests share the stubs and the status file, so they depend on init() having run before each
// of them.
class TestServiceUpstart : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase()
    {
        // The handler calls initctl by the absolute path /sbin/initctl, so a stub found through
        // PATH would not be used. It is put into an overlay of /usr/sbin instead.
        const QString sbin = overlayDir(QStringLiteral("/usr/sbin"));
        QVERIFY(!sbin.isEmpty());
        QVERIFY(!StubProgram::installAt(sbin, QStringLiteral("initctl"), kInitctlBody).isEmpty());
        // Confirms that the stub can be reached under the path the handler uses, which requires
        // /sbin to lead to /usr/sbin.
        QVERIFY(QFile::exists(QStringLiteral("/sbin/initctl")));
        // These three report failure by default, so the fallback of stop() reaches no real process
        // and a success has to be arranged by the test.
        StubProgram::install(QStringLiteral("killall"), QStringLiteral("exit 1"));
        StubProgram::install(QStringLiteral("pidof"), QStringLiteral("exit 1"));
        StubProgram::install(QStringLiteral("kill"), QStringLiteral("exit 1"));
    }

    void init()
    {
        QVERIFY(mountServiceFolders());
        // Tests leave "1" or "hang" behind. Without the reset the next one would fail or wait for
        // the time limit.
        setInitctlStatus(QStringLiteral("0"));
        for (const char *p : {"initctl", "killall", "pidof", "kill"})
            StubProgram::clearCalls(QLatin1String(p));
    }

    // The two rows show the differences between the templates: the player gets DISPLAY but no
    // respawn lines, the supervisor gets the respawn lines but no DISPLAY. The flag adds "-u 1000"
    // as it does for systemd.
    void jobTexts_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<bool>("launcherUser");
        QTest::addColumn<QString>("text");
        QTest::newRow("player") << QStringLiteral("zvPlayer") << true
                                << QStringLiteral("description \"The player\"\n\nstart on started dbus\nkill timeout 2\n"
                                                  "env DISPLAY=:0\nenv ZV_LOGSLAVE=true\n\nexec ")
                + launcher(QStringLiteral("-t zvPlayer -u 1000")) + QStringLiteral("\nnormal exit 0 1 TERM HUP\n");
        QTest::newRow("supervisor") << QStringLiteral("zvWardmoor") << false
                                    << QStringLiteral("description \"The player\"\n\nstart on started dbus\nkill timeout 2\n"
                                                      "env ZV_LOGSLAVE=true\n\nexec ")
                + launcher(QStringLiteral("-t zvWardmoor"))
                + QStringLiteral("\nrespawn\nrespawn limit 10 90\nnormal exit 0 1 TERM HUP\n");
    }
    void jobTexts()
    {
        QFETCH(QString, name);
        QFETCH(bool, launcherUser);
        QFETCH(QString, text);
        ServiceHandlingUpstart handler(nullptr, launcherUser);
        QVERIFY(handler.install(name, QStringLiteral("The player"), QString(), QString(), true, true));
        QCOMPARE(QString::fromUtf8(readFile(kDir + name + QStringLiteral(".conf"))), text);
        // Installed deactivated, after a configuration reload.
        QCOMPARE(readFile(kDir + name + QStringLiteral(".override")), QByteArray("manual"));
        QVERIFY(handler.exists(name));
        QVERIFY(!handler.isActivated(name));
        // Checked before activate(), so the list covers install() and the queries after it: one
        // reload, and no initctl call from exists() or isActivated().
        QCOMPARE(initctlCalls(), QStringList{QStringLiteral("reload-configuration")});
        QVERIFY(handler.activate(name));
        QVERIFY(handler.isActivated(name));
        // Activating deletes the override file instead of emptying it, since an empty one would
        // still deactivate the job.
        QVERIFY(!QFile::exists(kDir + name + QStringLiteral(".override")));
    }

    // The presence of the override file alone decides. Its content is not looked at, and neither
    // is the job file, which does not exist in this test.
    void overrideOfAnyContentDeactivates()
    {
        ServiceHandlingUpstart handler(nullptr, false);
        // With no override present the answer is true, even though no job has been installed.
        QVERIFY(handler.isActivated(QStringLiteral("zvPlayer")));
        QVERIFY(writeFile(kDir + QStringLiteral("zvPlayer.override"), QByteArray()));
        QVERIFY(!handler.isActivated(QStringLiteral("zvPlayer")));
        QVERIFY(handler.activate(QStringLiteral("zvPlayer")));
        // The second call finds no override to delete and has to succeed all the same.
        QVERIFY(handler.activate(QStringLiteral("zvPlayer")));
        QVERIFY(handler.deactivate(QStringLiteral("zvPlayer")));
        QCOMPARE(readFile(kDir + QStringLiteral("zvPlayer.override")), QByteArray("manual"));
    }

    void overrideThatCannotBeWritten()
    {
        ServiceHandlingUpstart handler(nullptr, false);
        // A folder in the place of the override file cannot be opened for writing.
        QVERIFY(QDir().mkpath(kDir + QStringLiteral("zvPlayer.override")));
        // Given as a string, the text has to match exactly, including the two blanks after
        // "deactivate" and the quotes around the path. The test fails if the message does not
        // appear.
        QTest::ignoreMessage(QtCriticalMsg, "Failed to deactivate  \"/etc/init/zvPlayer.override\" , cannot open in wo mode");
        QVERIFY(!handler.deactivate(QStringLiteral("zvPlayer")));
    }

    void removal()
    {
        ServiceHandlingUpstart handler(nullptr, false);
        // Without a job file nothing is removed, not even the override.
        QVERIFY(writeFile(kDir + QStringLiteral("zvPlayer.override"), "manual"));
        // Removing a job that is not there counts as success, although the override shows that
        // nothing was touched.
        QVERIFY(handler.remove(QStringLiteral("zvPlayer")));
        QVERIFY(QFile::exists(kDir + QStringLiteral("zvPlayer.override")));
        QVERIFY(handler.install(QStringLiteral("zvPlayer"), QStringLiteral("P"), QString(), QString(), true, true));
        QVERIFY(handler.remove(QStringLiteral("zvPlayer")));
        QVERIFY(!handler.exists(QStringLiteral("zvPlayer")));
        // With the job file present, remove() takes the override along. A leftover one would
        // deactivate a later job of the same name.
        QVERIFY(!QFile::exists(kDir + QStringLiteral("zvPlayer.override")));
    }

    void commands()
    {
        ServiceHandlingUpstart handler(nullptr, false);
        QVERIFY(handler.start(QStringLiteral("zvPlayer")));
        QVERIFY(handler.stop(QStringLiteral("zvPlayer")));
        QCOMPARE(initctlCalls(), (QStringList{QStringLiteral("start zvPlayer"), QStringLiteral("stop zvPlayer")}));
        // From here initctl ends with status 1, which start() has to pass on as false.
        setInitctlStatus(QStringLiteral("1"));
        QVERIFY(!handler.start(QStringLiteral("zvPlayer")));
        // For the operation number 7 the argument list is empty, while the program's path is
        // filled in regardless.
        QCOMPARE(ServiceHandlingUpstart::getInitctlCommand(QStringLiteral("zvX"), 7).second, QStringList());
        QCOMPARE(ServiceHandlingUpstart::getInitctlCommand(QStringLiteral("zvX"), 7).first, QStringLiteral("/sbin/initctl"));
    }

    void restartOfThisToolIsOneCommand()
    {
        ServiceHandlingUpstart handler(nullptr, false);
        // Sent as a single "restart". With separate steps, a tool that stops itself would not live
        // to send the start.
        QVERIFY(handler.restart(QStringLiteral("zvPlayerKestrand")));
        QCOMPARE(initctlCalls(), QStringList{QStringLiteral("restart zvPlayerKestrand")});
    }

    // Any other service: stop (falling back to the kill by name), then start,
    // whose result counts even when the stop failed.
    void restartOfOtherServices()
    {
        ServiceHandlingUpstart handler(nullptr, false);
        // Makes stop and start fail alike. The start must still be attempted after the failed
        // stop, which the two recorded calls show.
        setInitctlStatus(QStringLiteral("1"));
        QVERIFY(!handler.restart(QStringLiteral("zvPlayer")));
        QCOMPARE(initctlCalls(), (QStringList{QStringLiteral("stop zvPlayer"), QStringLiteral("start zvPlayer")}));
        QCOMPARE(StubProgram::callLines(QStringLiteral("killall")), QStringList{QStringLiteral("-9 zvPlayer")});
    }

    void stopFallsBackToKillByName()
    {
        ServiceHandlingUpstart handler(nullptr, false);
        setInitctlStatus(QStringLiteral("1"));
        // killall finds nothing: its verdict.
        QVERIFY(!handler.stop(QStringLiteral("zvPlayer")));
        // initctl keeps failing, so the change from false to true can come only from killall's
        // exit status.
        StubProgram::install(QStringLiteral("killall"), QStringLiteral("exit 0"));
        QVERIFY(handler.stop(QStringLiteral("zvPlayer")));
        // Restored before the remaining checks, because init() does not reinstall this stub and a
        // failing check would leave the function early.
        StubProgram::install(QStringLiteral("killall"), QStringLiteral("exit 1"));
        QCOMPARE(StubProgram::callLines(QStringLiteral("killall")),
                 (QStringList{QStringLiteral("-9 zvPlayer"), QStringLiteral("-9 zvPlayer")}));
        // A killall that runs and finds nothing settles the matter; pidof is not asked afterwards.
        QVERIFY(StubProgram::callLines(QStringLiteral("pidof")).isEmpty());
    }

    // initctl may take a moment, but one that hangs is killed and counts as failed.
    void initctlTimeLimit()
    {
        ServiceHandlingUpstart handler(nullptr, false);
        // The script needs one second and then succeeds, so the time limit has to be longer than
        // that.
        setInitctlStatus(QStringLiteral("slow"));
        QVERIFY(handler.start(QStringLiteral("zvPlayer")));
        setInitctlStatus(QStringLiteral("hang"));
        // Returns once the limit has passed. The script would otherwise sleep for 3600 seconds.
        QVERIFY(!handler.start(QStringLiteral("zvPlayer")));
        // The script stored its number before exec turned it into sleep, so this is the process
        // that initctl became.
        const qint64 pid = readFile(TestEnvironment::instance().stubDir() + QStringLiteral("/.initctl.pid"))
                               .trimmed()
                               .toLongLong();
        QVERIFY(pid > 0);
        // Signal 0 only tests for existence. A result other than 0 means that the process has
        // ended and has been waited for.
        QVERIFY(::kill(pid_t(pid), 0) != 0);
    }

    // A service counts as running while its name, such as com.zorvane.tools.zvPlayer, is taken on
    // the system bus. The process number comes from the owner of that name, so a helper process
    // holding it is sufficient here.
    void runningIsTheBusName()
    {
        ZV_REQUIRE_SYSTEM_BUS();
        ServiceHandlingUpstart handler(nullptr, false);
        QVERIFY(!handler.isRunning(QStringLiteral("zvPlayer")));
        ServiceProcess player;
        QVERIFY(player.start({QStringLiteral("com.zorvane.tools.zvPlayer")}));
        QVERIFY(handler.isRunning(QStringLiteral("zvPlayer")));
        // The conversion gives both sides the same type, which QCOMPARE requires.
        QCOMPARE(qint64(handler.getPid(QStringLiteral("zvPlayer"))), player.pid());
    }

    // A name that would lead out of the job folder touches nothing there:
    // "/etc/init/zv/../../.." is the root, so without the check the job and
    // override files of the victim below the test's folder would be hit.
    void refusedNamesTouchNothing_data()
    {
        addServiceOperationRows();
    }
    void refusedNamesTouchNothing()
    {
        QFETCH(QString, operation);
        const QString victimDir = TestEnvironment::instance().makeDir(QStringLiteral("upstartvictim"));
        QVERIFY(writeFile(victimDir + QStringLiteral("/victim.conf"), "job"));
        QVERIFY(writeFile(victimDir + QStringLiteral("/victim.override"), "kept"));
        // The system resolves a path step by step, so "zv" must exist for "zv/.." to work. Without
        // this folder the operations would fail on their own and the test would prove nothing.
        QVERIFY(QDir().mkpath(kDir + QStringLiteral("zv")));
        // The three parent steps lead from /etc/init/zv to /etc/init, then /etc, then the root.
        // The victim's absolute path follows from there.
        const QString name = QStringLiteral("zv/../../..") + victimDir + QStringLiteral("/victim");
        // Makes sure that the name really leads to the victim, so that the refusal below is what
        // protects it.
        QVERIFY(QFileInfo(kDir + name + QStringLiteral(".conf")).exists());
        ServiceHandlingUpstart handler(nullptr, false);
        QVERIFY2(!runServiceOperation(handler, operation, name), qPrintable(operation));
        QCOMPARE(readFile(victimDir + QStringLiteral("/victim.conf")), QByteArray("job"));
        QCOMPARE(readFile(victimDir + QStringLiteral("/victim.override")), QByteArray("kept"));
        // Exactly the job and the override file remain, so nothing was removed and nothing was
        // added beside them.
        QCOMPARE(QDir(victimDir).entryList(QDir::NoDotAndDotDot | QDir::AllEntries).size(), 2);
        QVERIFY(initctlCalls().isEmpty());
        QVERIFY(StubProgram::callLines(QStringLiteral("killall")).isEmpty());
    }

    // Covers a blank, a parent folder and a missing prefix. start(), stop() and install() each
    // refuse the name, and the refused stop() must not go on to killall either.
    void refusedNames()
    {
        ServiceHandlingUpstart handler(nullptr, false);
        for (const QString &name : {QStringLiteral("zv Player"), QStringLiteral("../zvX"), QStringLiteral("x")}) {
            QVERIFY(!handler.start(name));
            QVERIFY(!handler.stop(name));
            QVERIFY(!handler.install(name, QStringLiteral("d"), QString(), QString(), true, true));
        }
        // Here the name is valid and the description is at fault: its line break would give the
        // job file a second exec line.
        QVERIFY(!handler.install(QStringLiteral("zvPlayer"), QStringLiteral("a\nexec /bin/evil"), QString(), QString(),
                                 true, true));
        QVERIFY(initctlCalls().isEmpty());
        QVERIFY(StubProgram::callLines(QStringLiteral("killall")).isEmpty());
        QVERIFY(QDir(kDir).entryList(QDir::NoDotAndDotDot | QDir::AllEntries).isEmpty());
    }
};

ZV_TEST_MAIN(TestServiceUpstart)
#include "tst_serviceupstart.moc"
