// The systemd handler: unit and slice texts, configuration reloads, systemctl
// and snap argument lists, refused names and texts, time limits.

#include "system/servicehandlingsystemd.h"
#include "tests/support/logcapture.h"
#include "tests/support/mocks.h"
#include "tests/support/testsupport.h"
#include "tests/system/servicehandlerops.h"

#include <csignal>

using namespace zvtest;

namespace {

const QString kDir = QStringLiteral("/etc/systemd/system/");

// The literal ends in a blank, so tail starts with the first option: "-t zvPlayer" gives
// ".../zvLauncher/zvLauncher -t zvPlayer".
QString launcher(const QString &tail)
{
    return TestEnvironment::instance().installRoot() + QStringLiteral("/tools/current/zvLauncher/zvLauncher ") + tail;
}

// Builds the complete expected unit file. unitTexts() compares it as a whole, so the order of the
// keys and the blank lines count as much as the values. The slice takes the unit's own name:
// zvPlayer2 yields "Slice=zvPlayer2.slice".
QString unitText(const QString &description, const QString &unit, const QString &exec, const QString &after,
                 bool wardmoor)
{
    QString text = QStringLiteral("[Unit]\nDescription=") + description
        + QStringLiteral("\nWants=network.target\nAfter=") + after
        + QStringLiteral("\nConditionKernelCommandLine=!nozvstart\n\n[Service]\nSlice=") + unit
        + QStringLiteral(".slice\nType=simple\nSuccessExitStatus=0\nTimeoutStopSec=1s\nEnvironment=ZV_LOGSLAVE=false\n"
                         "ExecStart=")
        + exec + QStringLiteral("\n\n");
    // The restart block sits between ExecStart and [Install] and brings its own blank line, so the
    // text before and after it is the same for both templates.
    if (wardmoor)
        text += QStringLiteral("Restart=on-failure\nRestartSec=60\n\n");
    return text + QStringLiteral("[Install]\nWantedBy=default.target\n");
}

// One text for all units: the description breaks off after "for " and that trailing blank is part
// of the comparison. No unit name goes in, which is why a single constant serves every test.
const QByteArray kSlice = "[Unit]\nDescription=Zorvane Slice for \nDefaultDependencies=no\nBefore=slices.target\n";

// Counts the recorded calls that consist of exactly "daemon-reload" since the last clearCalls().
// Clear the list first when only one operation is to be counted.
int reloads()
{
    return SystemctlStub::callLines().count(QStringLiteral("daemon-reload"));
}

} // namespace

// systemctl's own output reaches the tool's standard output.
ZV_CHILD_FUNCTION(isActiveOutput)
{
    // Status 3 keeps a failed mount apart from status 1, which means that the handler reported the
    // service as not running.
    if (!mountServiceFolders())
        return 3;
    ServiceHandlingSystemd handler(nullptr, false);
    return handler.isRunning(QStringLiteral("zvPlayer")) ? 0 : 1;
}

// Qt Test calls initTestCase() once, init() before each test function and each of its data rows,
// and takes the rows from the slot with the suffix "_data". A failing QVERIFY or QCOMPARE returns
// from the slot at once, so anything that must be put back has to be put back before the check.
class TestServiceSystemd : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase()
    {
        QVERIFY(SystemctlStub::install({}));
        StubProgram::install(QStringLiteral("snap"));
    }

    void init()
    {
        // snapMode() sets this variable and leaves it set. Without the reset, the tests after it
        // would run in snap mode and see other names and another program.
        qunsetenv("ZV_SNAP");
        QVERIFY(mountServiceFolders());
        // Installed again for each row, because a test may put a different program in its place,
        // as hungSystemctlIsKilled() does.
        QVERIFY(SystemctlStub::install({}));
        SystemctlStub::clearCalls();
        StubProgram::clearCalls(QStringLiteral("snap"));
    }

    // Each row pairs a service name with its complete unit text. The name alone decides the
    // launcher arguments, the After list and the restart block; the flag adds the user.
    void unitTexts_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<bool>("launcherUser");
        QTest::addColumn<QString>("text");
        const QString net = QStringLiteral("network.target");
        QTest::newRow("default") << QStringLiteral("zvScreenController") << false
                                 << unitText(QStringLiteral("Screens"), QStringLiteral("zvScreenController"),
                                             launcher(QStringLiteral("-t zvScreenController")), net, false);
        // With launcherUser set the command gains "-u 1000". Units of players also start after
        // zvScreenController.service, in addition to the network.
        QTest::newRow("player, box user") << QStringLiteral("zvPlayer") << true
                                          << unitText(QStringLiteral("Screens"), QStringLiteral("zvPlayer"),
                                                      launcher(QStringLiteral("-t zvPlayer -u 1000")),
                                                      net + QStringLiteral(" zvScreenController.service"), false);
        // The trailing number is split off for the launcher and counted from zero: zvPlayer2
        // becomes "-t zvPlayer" with "-n 1", quoted as a single argument to -a. Slice and file
        // names keep the full zvPlayer2.
        QTest::newRow("second player") << QStringLiteral("zvPlayer2") << false
                                       << unitText(QStringLiteral("Screens"), QStringLiteral("zvPlayer2"),
                                                   launcher(QStringLiteral("-t zvPlayer -a \"-n 1\"")),
                                                   net + QStringLiteral(" zvScreenController.service"), false);
        // This row passes true as the last argument, so its text holds Restart=on-failure and
        // RestartSec=60. The row below differs in one letter's case and must come out without
        // them.
        QTest::newRow("supervisor") << QStringLiteral("zvWardmoor") << false
                                    << unitText(QStringLiteral("Screens"), QStringLiteral("zvWardmoor"),
                                                launcher(QStringLiteral("-t zvWardmoor")), net, true);
        // The template is chosen with regard to case.
        QTest::newRow("other case") << QStringLiteral("zvwardmoor") << false
                                    << unitText(QStringLiteral("Screens"), QStringLiteral("zvwardmoor"),
                                                launcher(QStringLiteral("-t zvwardmoor")), net, false);
    }
    void unitTexts()
    {
        QFETCH(QString, name);
        QFETCH(bool, launcherUser);
        QFETCH(QString, text);
        ServiceHandlingSystemd handler(nullptr, launcherUser);
        // Neither "1.0" nor "/x" occurs in the expected text, so the comparison below also shows
        // that these two arguments leave no trace in the unit.
        QVERIFY(handler.install(name, QStringLiteral("Screens"), QStringLiteral("1.0"), QStringLiteral("/x"), true, true));
        QCOMPARE(QString::fromUtf8(readFile(kDir + name + QStringLiteral(".service"))), text);
        QCOMPARE(readFile(kDir + name + QStringLiteral(".slice")), kSlice);
        QVERIFY(handler.exists(name));
        // A slice that had to be written and the unit: two reloads.
        QCOMPARE(reloads(), 2);
    }

    // Follows the slice through three installs of the same service. An intact slice is left alone
    // and costs no reload, while a changed one is written anew. The number of reloads tells the
    // two cases apart.
    void sliceIsSharedWhileIntact()
    {
        ServiceHandlingSystemd handler(nullptr, false);
        QVERIFY(handler.install(QStringLiteral("zvPlayer"), QStringLiteral("P"), QString(), QString(), true, true));
        SystemctlStub::clearCalls();
        QVERIFY(handler.install(QStringLiteral("zvPlayer"), QStringLiteral("P"), QString(), QString(), true, true));
        // Only the unit was written this time. The first install, with the slice still absent,
        // takes two reloads, as unitTexts() checks.
        QCOMPARE(reloads(), 1);
        // One character off: rewritten, and a second reload.
        QByteArray changed = kSlice;
        // Turns "Before=slices.target" into "Before=slicez.target". The length stays the same, so
        // comparing sizes would not notice it.
        changed.replace("slices", "slicez");
        QVERIFY(writeFile(kDir + QStringLiteral("zvPlayer.slice"), changed));
        // The second argument selects the depth of the check: false is content with a slice that
        // is present, true also demands the expected content. The damaged file therefore passes
        // the first and fails the second.
        QVERIFY(handler.isSliceInstalled(QStringLiteral("zvPlayer"), false));
        QVERIFY(!handler.isSliceInstalled(QStringLiteral("zvPlayer"), true));
        SystemctlStub::clearCalls();
        QVERIFY(handler.install(QStringLiteral("zvPlayer"), QStringLiteral("P"), QString(), QString(), true, true));
        QCOMPARE(readFile(kDir + QStringLiteral("zvPlayer.slice")), kSlice);
        QCOMPARE(reloads(), 2);
        // Carriage returns are dropped on reading.
        QByteArray crlf = kSlice;
        // Every line now ends in "\r\n", yet the strict check still has to accept the file.
        // Otherwise such a slice would be rewritten, with an extra reload, on an install.
        crlf.replace("\n", "\r\n");
        QVERIFY(writeFile(kDir + QStringLiteral("zvPlayer.slice"), crlf));
        QVERIFY(handler.isSliceInstalled(QStringLiteral("zvPlayer"), true));
    }

    void sliceThatCannotBeWritten()
    {
        ServiceHandlingSystemd handler(nullptr, false);
        // A folder in the slice's place cannot be opened as a file for writing, which makes the
        // write fail even for root.
        QVERIFY(QDir().mkpath(kDir + QStringLiteral("zvPlayer.slice")));
        QVERIFY(!handler.install(QStringLiteral("zvPlayer"), QStringLiteral("P"), QString(), QString(), true, true));
        // The slice comes first and its failure ends the install, so no unit is left behind that
        // refers to a slice which was not written.
        QVERIFY(!QFile::exists(kDir + QStringLiteral("zvPlayer.service")));
    }

    // Runs three removals in a row: nothing installed, a complete installation, and a slice that
    // refuses to go. The results are kept in variables and checked together at the end.
    void removal()
    {
        ServiceHandlingSystemd handler(nullptr, false);
        LogCapture log;
        // Nothing installed: true, still one reload, no warning.
        const bool nothing = handler.remove(QStringLiteral("zvPlayer"));
        // The list was emptied in init(), so this count belongs to the removal above alone.
        const int reloadsOfNothing = reloads();
        QVERIFY(handler.install(QStringLiteral("zvPlayer"), QStringLiteral("P"), QString(), QString(), true, true));
        // Drops the install's own two reloads, so that callsOfRemoval holds just those of
        // remove().
        SystemctlStub::clearCalls();
        const bool installed = handler.remove(QStringLiteral("zvPlayer"));
        const QStringList callsOfRemoval = SystemctlStub::callLines();
        const bool unitGone = !QFile::exists(kDir + QStringLiteral("zvPlayer.service"));
        const bool sliceGone = !QFile::exists(kDir + QStringLiteral("zvPlayer.slice"));
        // Taken before the third case, which logs a warning on purpose and would otherwise spoil
        // the check that the first two stay silent.
        const QStringList warningsSoFar = log.texts(QtWarningMsg);
        // A slice that cannot be removed: the warning, and the unit goes all the same.
        QVERIFY(handler.install(QStringLiteral("zvPlayer"), QStringLiteral("P"), QString(), QString(), true, true));
        // The file has to go first, since mkpath() cannot create a folder where a file of that
        // name exists.
        QFile::remove(kDir + QStringLiteral("zvPlayer.slice"));
        // The subfolder "keep" makes the slice path a folder that is not empty, so neither
        // deleting it as a file nor a plain rmdir can succeed.
        QDir().mkpath(kDir + QStringLiteral("zvPlayer.slice/keep"));
        const bool stuckSlice = handler.remove(QStringLiteral("zvPlayer"));

        QVERIFY(nothing);
        QCOMPARE(reloadsOfNothing, 1);
        QVERIFY(installed);
        // After the slice that was present, and at the end.
        QCOMPARE(callsOfRemoval, (QStringList{QStringLiteral("daemon-reload"), QStringLiteral("daemon-reload")}));
        QVERIFY(unitGone);
        QVERIFY(sliceGone);
        QVERIFY2(warningsSoFar.isEmpty(), qPrintable(warningsSoFar.join(QLatin1Char('|'))));
        // A slice that stays behind does not turn the result false: remove() still reports success
        // once the unit itself is gone.
        QVERIFY(stuckSlice);
        QVERIFY(!QFile::exists(kDir + QStringLiteral("zvPlayer.service")));
        QVERIFY(log.texts("service.handling.systemd")
                    .contains(QStringLiteral("Failed to remove slice, continuing with service removal")));
    }

    void replaceReinstalls()
    {
        ServiceHandlingSystemd handler(nullptr, false);
        QVERIFY(handler.install(QStringLiteral("zvPlayer"), QStringLiteral("Old"), QString(), QString(), true, true));
        QVERIFY(handler.replace(QStringLiteral("zvPlayer"), QStringLiteral("New"), QString()));
        // The line breaks on both sides pin the whole line, so "New" must have taken the place of
        // "Old" and not merely been added to it.
        QVERIFY(readFile(kDir + QStringLiteral("zvPlayer.service")).contains("\nDescription=New\n"));
    }

    // The second column is the complete line the stub records, so an additional argument would
    // fail the row as well. The handler's activate and deactivate correspond to systemctl's enable
    // and disable.
    void commands_data()
    {
        QTest::addColumn<QString>("operation");
        QTest::addColumn<QString>("call");
        QTest::newRow("start") << QStringLiteral("start") << QStringLiteral("start zvPlayer");
        QTest::newRow("stop") << QStringLiteral("stop") << QStringLiteral("stop zvPlayer");
        QTest::newRow("restart") << QStringLiteral("restart") << QStringLiteral("restart zvPlayer");
        QTest::newRow("activate") << QStringLiteral("activate") << QStringLiteral("enable zvPlayer");
        QTest::newRow("deactivate") << QStringLiteral("deactivate") << QStringLiteral("disable zvPlayer");
        QTest::newRow("isActivated") << QStringLiteral("isActivated") << QStringLiteral("is-enabled zvPlayer");
        QTest::newRow("isRunning") << QStringLiteral("isRunning") << QStringLiteral("is-active zvPlayer");
    }
    void commands()
    {
        QFETCH(QString, operation);
        QFETCH(QString, call);
        ServiceHandlingSystemd handler(nullptr, false);
        // Marks the service as active so that the isRunning row gets a true result on its first
        // call.
        SystemctlStub::setActive({QStringLiteral("zvPlayer")});
        // isActivated may answer false here because nothing has enabled the service in the stub.
        // For that row only the recorded call and the failing case below count.
        QVERIFY(runServiceOperation(handler, operation, QStringLiteral("zvPlayer")) || operation == QLatin1String("isActivated"));
        QCOMPARE(SystemctlStub::callLines(), QStringList{call});
        // A failing systemctl is a false result.
        SystemctlStub::setFailing({call.section(QLatin1Char(' '), 0, 0)});
        QVERIFY(!runServiceOperation(handler, operation, QStringLiteral("zvPlayer")));
        SystemctlStub::setFailing({});
    }

    // The stub remembers what enable, disable, start and stop did, so each query reads the state
    // left by the line before it and the order matters. Being enabled and being active are
    // separate: after activate and deactivate the service is still not running.
    void switchesAndQueries()
    {
        ServiceHandlingSystemd handler(nullptr, false);
        QVERIFY(!handler.isActivated(QStringLiteral("zvPlayer")));
        QVERIFY(handler.activate(QStringLiteral("zvPlayer")));
        QVERIFY(handler.isActivated(QStringLiteral("zvPlayer")));
        QVERIFY(handler.deactivate(QStringLiteral("zvPlayer")));
        QVERIFY(!handler.isActivated(QStringLiteral("zvPlayer")));
        QVERIFY(!handler.isRunning(QStringLiteral("zvPlayer")));
        QVERIFY(handler.start(QStringLiteral("zvPlayer")));
        QVERIFY(handler.isRunning(QStringLiteral("zvPlayer")));
        QVERIFY(handler.stop(QStringLiteral("zvPlayer")));
        QVERIFY(!handler.isRunning(QStringLiteral("zvPlayer")));
    }

    void snapMode()
    {
        // Set before the handler is created, so the switch is in place whether it is read on
        // construction or on use.
        qputenv("ZV_SNAP", "1");
        ServiceHandlingSystemd handler(nullptr, false);
        QVERIFY(handler.start(QStringLiteral("zvPlayer")));
        QVERIFY(handler.stop(QStringLiteral("zvPlayer")));
        QVERIFY(handler.restart(QStringLiteral("zvPlayer")));
        // Starting, stopping and restarting go to the snap program under "zvplayer.zvPlayer". The
        // queries further down go to systemctl and carry the additional prefix "snap.".
        QCOMPARE(StubProgram::callLines(QStringLiteral("snap")),
                 (QStringList{QStringLiteral("start zvplayer.zvPlayer"), QStringLiteral("stop zvplayer.zvPlayer"),
                              QStringLiteral("restart zvplayer.zvPlayer")}));
        // The stub has to know the service by its prefixed name, since that is the one the handler
        // asks for. The caller goes on passing plain "zvPlayer".
        SystemctlStub::setActive({QStringLiteral("snap.zvplayer.zvPlayer")});
        QVERIFY(handler.isRunning(QStringLiteral("zvPlayer")));
        QVERIFY(!handler.isActivated(QStringLiteral("zvPlayer")));
        // Comparing the whole list also proves that the three commands above did not reach
        // systemctl.
        QCOMPARE(SystemctlStub::callLines(), (QStringList{QStringLiteral("is-active snap.zvplayer.zvPlayer"),
                                                          QStringLiteral("is-enabled snap.zvplayer.zvPlayer")}));

        QVERIFY(handler.install(QStringLiteral("zvPlayer"), QStringLiteral("P"), QString(), QString(), true, true));
        const QString unit = QString::fromUtf8(readFile(kDir + QStringLiteral("snap.zvplayer.zvPlayer.service")));
        // Every snap unit gets the default template and names its own slice.
        QVERIFY2(unit.contains(QStringLiteral("\nSlice=snap.zvplayer.zvPlayer.slice\n")), qPrintable(unit));
        // A player outside snap mode also waits for zvScreenController.service. The line break
        // right after network.target shows that the addition is missing here.
        QVERIFY(unit.contains(QStringLiteral("\nAfter=network.target\n")));
        // The launcher gets the full prefixed name, directly followed by the line end, so no user
        // or instance arguments are added.
        QVERIFY(unit.contains(QStringLiteral(" -t snap.zvplayer.zvPlayer\n")));
        QCOMPARE(readFile(kDir + QStringLiteral("snap.zvplayer.zvPlayer.slice")), kSlice);
        QVERIFY(handler.exists(QStringLiteral("zvPlayer")));
        QVERIFY(handler.remove(QStringLiteral("zvPlayer")));
        QVERIFY(!QFile::exists(kDir + QStringLiteral("snap.zvplayer.zvPlayer.service")));
        QVERIFY(!QFile::exists(kDir + QStringLiteral("snap.zvplayer.zvPlayer.slice")));
    }

    // Names that are not the installation's never reach a path or a command.
    void refusedNames_data()
    {
        QTest::addColumn<QString>("name");
        QTest::newRow("shell") << QStringLiteral("zvPlayer; reboot");
        QTest::newRow("blank") << QStringLiteral("zv Player");
        // Easily missed by a check with a regular expression, because "$" also matches in front of
        // a final line feed.
        QTest::newRow("line feed") << QStringLiteral("zvPlayer\n");
        QTest::newRow("no prefix") << QStringLiteral("player");
        // Begins with the right prefix, so looking at the first two letters is not enough: the
        // slashes and dots must be refused too.
        QTest::newRow("path") << QStringLiteral("zv/../../x");
        QTest::newRow("parent") << QStringLiteral("../zvPlayer");
        // systemctl would read a name with a leading dash as an option.
        QTest::newRow("option") << QStringLiteral("-zvPlayer");
        QTest::newRow("empty") << QString();
        // The last character is a letter outside ASCII, which a letter test based on Unicode would
        // let through.
        QTest::newRow("non-ASCII") << QStringLiteral("zv\u00c4");
    }
    void refusedNames()
    {
        QFETCH(QString, name);
        ServiceHandlingSystemd handler(nullptr, false);
        LogCapture log;
        // Each name goes through every operation of the list, and each operation must return
        // false. The checks that follow look at the sum of all of them: no calls, no files, and at
        // least one logged refusal.
        for (const QString &op : serviceOperations())
            QVERIFY2(!runServiceOperation(handler, op, name), qPrintable(op));
        QVERIFY(SystemctlStub::callLines().isEmpty());
        QVERIFY(StubProgram::callLines(QStringLiteral("snap")).isEmpty());
        // The folder is empty after init(), so any entry found here would have been created by one
        // of the operations.
        QVERIFY(QDir(kDir).entryList(QDir::NoDotAndDotDot | QDir::AllEntries).isEmpty());
        QVERIFY(log.contains(QStringLiteral("Refusing service name")));
    }

    // The opposite of the refused names: "@", dot, underscore and dash are allowed after the
    // prefix, and the bare prefix is a complete name. Each has to reach systemctl unchanged.
    void acceptedNames_data()
    {
        QTest::addColumn<QString>("name");
        QTest::newRow("instance") << QStringLiteral("zvPlayer@1");
        QTest::newRow("punctuation") << QStringLiteral("zv.a_b-c");
        QTest::newRow("prefix only") << QStringLiteral("zv");
    }
    void acceptedNames()
    {
        QFETCH(QString, name);
        ServiceHandlingSystemd handler(nullptr, false);
        QVERIFY(handler.start(name));
        QCOMPARE(SystemctlStub::callLines(), QStringList{QStringLiteral("start ") + name});
    }

    void unsafeTexts()
    {
        ServiceHandlingSystemd handler(nullptr, false);
        LogCapture log;
        // Unit files are read line by line, so the first text would place an ExecStartPre line of
        // its own into the unit. Carriage return, tab and U+0085 are control characters as well
        // and are refused in the same way.
        for (const QString &description : {QStringLiteral("Player\nExecStartPre=/bin/evil"), QStringLiteral("a\rb"),
                                           QStringLiteral("a\tb"), QStringLiteral("a\u0085b")}) {
            QVERIFY(!handler.install(QStringLiteral("zvPlayer"), description, QString(), QString(), true, true));
            QVERIFY(!QFile::exists(kDir + QStringLiteral("zvPlayer.service")));
        }
        // systemd would expand "%"-specifiers: the text stays as given.
        QVERIFY(handler.install(QStringLiteral("zvPlayer"), QStringLiteral("100% up %n"), QString(), QString(), true, true));
        // Each percent sign is doubled, and systemd turns "%%" back into one: "100% up %n" is
        // written as "100%% up %%n" and shown as given.
        QVERIFY(readFile(kDir + QStringLiteral("zvPlayer.service")).contains("\nDescription=100%% up %%n\n"));
        // Also in the command line, here from an install root holding "%".
        const QByteArray root = qgetenv("ZV_INSTALL_ROOT");
        qputenv("ZV_INSTALL_ROOT", "/srv/zv%h");
        const bool installed = handler.install(QStringLiteral("zvPlayer"), QStringLiteral("P"), QString(), QString(), true, true);
        // Put back before the result is checked, because a failing QVERIFY leaves the function and
        // later tests would then build their paths from the changed root.
        qputenv("ZV_INSTALL_ROOT", root);
        QVERIFY(installed);
        const QByteArray unit = readFile(kDir + QStringLiteral("zvPlayer.service"));
        // Spelled out instead of using launcher(), since the root must appear with its percent
        // sign doubled. A single "%h" would be expanded by systemd to a home folder.
        QVERIFY2(unit.contains("\nExecStart=/srv/zv%%h/tools/current/zvLauncher/zvLauncher -t zvPlayer\n"), unit.constData());
    }

    // A unit that systemd lists from elsewhere exists as well.
    void existsForListedUnits()
    {
        ServiceHandlingSystemd handler(nullptr, false);
        // The second unit has the first one's name as its beginning, so a comparison by prefix
        // would give wrong answers in the checks below.
        SystemctlStub::setUnitFiles({QStringLiteral("zvPlayer.service"), QStringLiteral("zvPlayerX.service")});
        QVERIFY(handler.exists(QStringLiteral("zvPlayer")));
        QCOMPARE(SystemctlStub::callLines(),
                 QStringList{QStringLiteral("list-unit-files --type=service zvPlayer.service")});
        // "zvPlay" is the start of both listed names but equals neither, so it must not count as
        // existing.
        QVERIFY(!handler.exists(QStringLiteral("zvPlay")));
        QVERIFY(!handler.exists(QStringLiteral("zvScreenController")));
        // Our own unit file answers without asking systemctl.
        QVERIFY(writeFile(kDir + QStringLiteral("zvScreenController.service"), "x"));
        SystemctlStub::clearCalls();
        QVERIFY(handler.exists(QStringLiteral("zvScreenController")));
        QVERIFY(SystemctlStub::callLines().isEmpty());
    }

    void systemctlOutputGoesToStandardOutput()
    {
        SystemctlStub::setActive({QStringLiteral("zvPlayer")});
        // The text lands on the standard output of the process that runs the handler, so that
        // process has to be a child whose output can be collected. Status 0 means that isRunning()
        // returned true there.
        const ChildResult r = runChildFunction(QStringLiteral("isActiveOutput"));
        QVERIFY2(r.exitedWith(0), r.err.constData());
        QCOMPARE(r.out, QByteArray("active\n"));
    }

    // A hung systemctl is given up after 30 s instead of stalling its caller,
    // and does not live on.
    void hungSystemctlIsKilled()
    {
        const QString pidFile = TestEnvironment::instance().tempDir() + QStringLiteral("/systemctl.pid");
        // The shell writes down its own process number and is then replaced by sleep through exec,
        // which keeps that number. The recorded pid is therefore the very process the handler has
        // to end.
        StubProgram::install(QStringLiteral("systemctl"), QStringLiteral("echo $$ > '%1'; exec sleep 3600").arg(pidFile));
        ServiceHandlingSystemd handler(nullptr, false);
        // Must be announced before the call. Qt Test fails the test if no matching warning
        // arrives, so this also verifies the limit of 30000 ms.
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression(QStringLiteral("did not end within 30000 ms; killed$")));
        QVERIFY(!handler.isRunning(QStringLiteral("zvPlayer")));
        const qint64 pid = readFile(pidFile).trimmed().toLongLong();
        QVERIFY(pid > 0);
        // Signal 0 delivers nothing and merely asks whether the process exists. An ended process
        // that nobody has waited for would still be found, so the handler must also have collected
        // it.
        QVERIFY(::kill(pid_t(pid), 0) != 0);
    }
};

ZV_TEST_MAIN(TestServiceSystemd)
#include "tst_servicesystemd.moc"
