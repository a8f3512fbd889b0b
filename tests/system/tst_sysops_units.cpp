// The unit privilege check against a systemd stand-in, the box reset and the
// troubleshooting terminal against stand-in programs, the desktop shortcut,
// the firewall no-ops, and the logind user query.

#include "system/system_linux.h"
#include "system/systemdinterface.h"

#include "core/pathbuilder.h"
#include "tests/support/mocks/dbusmockcalls.h"
#include "tests/support/testsupport.h"

#include <QElapsedTimer>
#include <QFileInfo>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

using namespace zvtest;

namespace {
const QString SYSTEMD = QStringLiteral("org.freedesktop.systemd1");
const QString SYSTEMD_PATH = QStringLiteral("/org/freedesktop/systemd1");
const QString LOGIND = QStringLiteral("org.freedesktop.login1");
const QString LOGIND_PATH = QStringLiteral("/org/freedesktop/login1");

// Built from the same PathBuilder root that the child function below uses, so the expected paths
// follow the install root of the test run instead of being fixed text.
QString toolsBin()
{
    return QString::fromStdString(PathBuilder::getCurrentToolsPath()) + QStringLiteral("/bin");
}

// Polls every 20 ms. The extra 50 ms afterwards is for the writer: a shell redirection creates the
// file before the content is written, so a file that has just appeared may still be empty. The
// result is a fresh check, so a file that turns up at the very end of the wait still counts.
bool waitForFile(const QString &path, int timeoutMs = 20000)
{
    QElapsedTimer t;
    t.start();
    while (!QFile::exists(path) && t.elapsed() < timeoutMs)
        QTest::qWait(20);
    QTest::qWait(50);
    return QFile::exists(path);
}
} // namespace

// Runs in a child process because root privileges given up with setuid() cannot be regained, and
// the remaining tests need them. The exit code tells the outcomes apart: 0 when the reset was
// refused, 1 when it was accepted, 3 when the ids could not be changed.
ZV_CHILD_FUNCTION(boxresetAsBoxUser)
{
    // The group has to change first; after setuid() the process is no longer root and may not
    // switch its group freely.
    if (::setgid(1000) != 0 || ::setuid(1000) != 0)
        return 3;
    return SystemSpecific::performBoxreset() ? 1 : 0;
}

// Prints the path that the child's own install root leads to, without a line break, so the parent
// can compare it with what the terminal received.
ZV_CHILD_FUNCTION(troubleshootInChild)
{
    SystemSpecific::runTroubleshoot();
    const QByteArray path = QByteArray::fromStdString(PathBuilder::getCurrentToolsPath()) + "/bin/troubleshoot";
    fwrite(path.constData(), 1, size_t(path.size()), stdout);
    return 0;
}

class TestSysOpsUnits : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase()
    {
        ZV_REQUIRE_SYSTEM_BUS();
    }

    void unitCheck_data()
    {
        QTest::addColumn<QString>("unit");
        QTest::addColumn<bool>("snap");
        QTest::addColumn<bool>("trusted");
        // Unit names are compared in full and with their case. The snap setting replaces the
        // accepted form and does not add one: with it set, "zvPlayer.service" is refused and only
        // the name with the snap prefix passes; without it the reverse holds.
        QTest::newRow("player") << QStringLiteral("zvPlayer.service") << false << true;
        QTest::newRow("second player") << QStringLiteral("zvPlayer2.service") << false << true;
        QTest::newRow("supervisor") << QStringLiteral("zvWardmoor.service") << false << true;
        QTest::newRow("zerezud") << QStringLiteral("zvZereZud.service") << false << true;
        QTest::newRow("server") << QStringLiteral("zvServer.service") << false << true;
        QTest::newRow("other unit") << QStringLiteral("sshd.service") << false << false;
        QTest::newRow("case differs") << QStringLiteral("zvplayer.service") << false << false;
        QTest::newRow("player with snap set") << QStringLiteral("zvPlayer.service") << true << false;
        QTest::newRow("snap player") << QStringLiteral("snap.zvplayer.zvPlayer.service") << true << true;
        QTest::newRow("snap form without snap") << QStringLiteral("snap.zvplayer.zvPlayer.service") << false << false;
    }

    void unitCheck()
    {
        QFETCH(QString, unit);
        QFETCH(bool, snap);
        QFETCH(bool, trusted);
        BackgroundProcess systemd;
        QVERIFY(startDBusMock(systemd, supportFile(QStringLiteral("mocks/systemd_units.py")), SYSTEMD));
        const QDBusMessage set = callMock(SYSTEMD, SYSTEMD_PATH, QStringLiteral("SetUnitOfPid"),
                                          {QVariant::fromValue<quint32>(4242), unit});
        QVERIFY2(set.type() == QDBusMessage::ReplyMessage, qPrintable(set.errorMessage()));
        if (snap)
            qputenv("ZV_SNAP", "1");
        const bool result = SystemSpecific::canGrantPidPrivilege(4242);
        // Unset before the first comparison: a failing QCOMPARE leaves the function at once and
        // would otherwise carry the variable into the rows that follow.
        qunsetenv("ZV_SNAP");
        QCOMPARE(result, trusted);
        // One lookup with exactly this pid shows that the verdict rests on the systemd answer for
        // the process that was asked about.
        QCOMPARE(mockMethodCalls(SYSTEMD, SYSTEMD_PATH, QStringLiteral("GetUnitByPID")),
                 (QList<QVariantList>{{QVariant::fromValue<quint32>(4242)}}));
    }

    void unitCheckRefusals()
    {
        // No systemd on the bus.
        QVERIFY(!SystemSpecific::canGrantPidPrivilege(4242));

        BackgroundProcess systemd;
        QVERIFY(startDBusMock(systemd, supportFile(QStringLiteral("mocks/systemd_units.py")), SYSTEMD));
        // Pid 0 is refused before any bus call.
        QVERIFY(!SystemSpecific::canGrantPidPrivilege(0));
        QVERIFY(mockMethodCalls(SYSTEMD, SYSTEMD_PATH, QStringLiteral("GetUnitByPID")).isEmpty());
        // A process in no unit.
        QVERIFY(!SystemSpecific::canGrantPidPrivilege(777));
        QCOMPARE(mockMethodCalls(SYSTEMD, SYSTEMD_PATH, QStringLiteral("GetUnitByPID")).size(), 1);
    }

    void boxresetHandsOverToSystemdRun()
    {
        const QString usrBin = overlayDir(QStringLiteral("/usr/bin"));
        QVERIFY(!usrBin.isEmpty());
        StubProgram::installAt(usrBin, QStringLiteral("systemd-run"));
        // Checks that the overlay really covers the program before anything is run. Without this,
        // a failed overlay would let the next call start a real box reset on the machine running
        // the tests.
        QVERIFY(readFile(QStringLiteral("/usr/bin/systemd-run")).contains("stand-in written by the tests"));

        QVERIFY(SystemSpecific::performBoxreset());
        // With --no-block systemd-run returns once the job is queued, without waiting for it to
        // start up. The -f follows the program path and so belongs to boxreset, not to
        // systemd-run.
        QCOMPARE(StubProgram::calls(QStringLiteral("systemd-run")),
                 (QList<QStringList>{{QStringLiteral("--no-block"), toolsBin() + QStringLiteral("/boxreset"),
                                      QStringLiteral("-f")}}));

        // systemd-run answering with an error.
        StubProgram::installAt(usrBin, QStringLiteral("systemd-run"), QStringLiteral("exit 1"));
        QVERIFY(!SystemSpecific::performBoxreset());

        // systemd-run that cannot be run at all.
        QVERIFY(QFile::remove(QStringLiteral("/usr/bin/systemd-run")));
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression(QStringLiteral("^Could not start systemd-run")));
        QVERIFY(!SystemSpecific::performBoxreset());

        // systemd-run that does not finish within 10 s.
        StubProgram::installAt(usrBin, QStringLiteral("systemd-run"), QStringLiteral("exec sleep 30"));
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression(QStringLiteral("did not hand the box reset over")));
        QVERIFY(!SystemSpecific::performBoxreset());

        // Not root: refused, nothing started.
        StubProgram::installAt(usrBin, QStringLiteral("systemd-run"));
        StubProgram::clearCalls(QStringLiteral("systemd-run"));
        const ChildResult r = runChildFunction(QStringLiteral("boxresetAsBoxUser"));
        // Exit code 0 stands for "refused" here; 3 would mean that the child never became the box
        // user and the check proved nothing.
        QVERIFY2(r.exitedWith(0), r.err.constData());
        QVERIFY(StubProgram::calls(QStringLiteral("systemd-run")).isEmpty());
        QVERIFY(unmount(QStringLiteral("/usr/bin")));
    }

    void troubleshootIsDetachedAndRunsAsBoxUser()
    {
        // The box user must reach the stand-in and the files it writes.
        const QString tmp = TestEnvironment::instance().tempDir();
        QCOMPARE(::chmod(QFile::encodeName(tmp).constData(), 0755), 0);
        QCOMPARE(::chmod(QFile::encodeName(TestEnvironment::instance().stubDir()).constData(), 0755), 0);
        const QString out = TestEnvironment::instance().makeDir(QStringLiteral("terminal-out"));
        QCOMPARE(::chmod(QFile::encodeName(out).constData(), 0777), 0);
        const QString release = out + QStringLiteral("/release");
        // The stand-in notes who it runs as, then waits for the test to release
        // it: a caller that waited for the terminal would never return.
        // A descriptor of this (root) process that is not closed on exec: the
        // terminal of the box user must not inherit it.
        const int rootFd = ::open(QFile::encodeName(tmp).constData(), O_RDONLY | O_DIRECTORY);
        QVERIFY(rootFd >= 0);
        // dup2() gives the descriptor a known number that the script can look up under /proc, and
        // the copy never carries the close-on-exec flag. The first descriptor is then no longer
        // needed.
        QCOMPARE(::dup2(rootFd, 100), 100);
        ::close(rootFd);
        // The script writes "done" last, so once that file exists the others are complete. Its
        // loop makes 400 turns of 0.05 seconds, about 20 seconds, before it gives up and writes
        // "timeout". Passing both paths in one arg() call replaces them in a single pass, so a
        // percent sign inside a path is not taken for a placeholder.
        StubProgram::install(QStringLiteral("gnome-terminal"),
                             QStringLiteral("[ -e /proc/$$/fd/100 ] && echo inherited > '%1/fd'\n"
                                            "printf '%s\\n' \"$1\" > '%1/arg'\n"
                                            "echo \"$(id -u) $(id -g) $(id -G) $XDG_RUNTIME_DIR\" > '%1/id'\n"
                                            "for i in $(seq 1 400); do [ -e '%2' ] && { echo released > '%1/done'; exit 0; }; sleep 0.05; done\n"
                                            "echo timeout > '%1/done'")
                                 .arg(out, release));
        SystemSpecific::runTroubleshoot();
        // The release file is written only after runTroubleshoot() has returned. Had that call
        // waited for the terminal, the script would have run through its loop and noted "timeout",
        // which the comparison with "released" catches.
        QVERIFY(writeFile(release, "go"));
        QVERIFY(waitForFile(out + QStringLiteral("/done")));
        ::close(100);
        QCOMPARE(readFile(out + QStringLiteral("/done")), QByteArray("released\n"));
        QVERIFY(!QFile::exists(out + QStringLiteral("/fd")));
        QCOMPARE(readFile(out + QStringLiteral("/arg")),
                 "--command='" + (toolsBin() + QStringLiteral("/troubleshoot")).toUtf8() + "'\n");
        // The line holds uid, gid, one or more groups and the runtime directory. An unset
        // directory would leave only three fields for a user with one group, which the size check
        // reports.
        const QList<QByteArray> id = readFile(out + QStringLiteral("/id")).trimmed().split(' ');
        QVERIFY2(id.size() >= 4, readFile(out + QStringLiteral("/id")).constData());
        QCOMPARE(id.at(0), QByteArray("1000"));
        QCOMPARE(id.at(1), QByteArray("1000"));
        // Skips uid and gid at the front and the directory at the end: for "1000 1000 1000
        // /run/user/1000" the size is 4, so mid(2, 1) leaves just the one group.
        QVERIFY(!id.mid(2, id.size() - 3).contains("0")); // root's group is gone
        QCOMPARE(id.last(), QByteArray("/run/user/1000"));
    }

    void troubleshootPathWithBlanksStaysOneWord()
    {
        const QString out = TestEnvironment::instance().makeDir(QStringLiteral("terminal-blank"));
        QCOMPARE(::chmod(QFile::encodeName(out).constData(), 0777), 0);
        // The argument is written without a trailing line break, so the file holds it byte for
        // byte.
        StubProgram::install(QStringLiteral("gnome-terminal"),
                             QStringLiteral("printf '%s' \"$1\" > '%1/arg'").arg(out));
        // The install root is fixed once a process has used it: use a fresh one.
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        // The path combines blanks, a single quote and double quotes, so simply wrapping it in
        // either kind of quote would not keep it whole.
        const QString root = TestEnvironment::instance().tempDir() + QStringLiteral("/it's a \"root\"");
        env.insert(QStringLiteral("ZV_INSTALL_ROOT"), root);
        const ChildResult child = runChildFunction(QStringLiteral("troubleshootInChild"), env);
        QVERIFY2(child.exitedWith(0), child.err.constData());
        QVERIFY(waitForFile(out + QStringLiteral("/arg")));
        // Split the argument as a command-line splitter would: one word, the path.
        const ChildResult split = runProgram(QStringLiteral("bash"),
            {QStringLiteral("-c"), QStringLiteral("eval \"set -- ${1#--command=}\"; echo $#; printf '%s' \"$1\""),
             QStringLiteral("x"), QString::fromUtf8(readFile(out + QStringLiteral("/arg")))});
        QVERIFY(split.exitedWith(0));
        QCOMPARE(split.out, "1\n" + child.out);
        // Confirms that the child really used the special root. With an ordinary path the word
        // count would be 1 even without proper quoting.
        QVERIFY(child.out.startsWith(root.toUtf8()));
    }

    void desktopShortcut()
    {
        const QString dir = TestEnvironment::instance().makeDir(QStringLiteral("shortcut"));
        const QString file = dir + QStringLiteral("/tool.desktop");
        // The old content is longer than the new, so a write that did not truncate the file would
        // leave a tail behind and fail the exact comparison.
        QVERIFY(writeFile(file, "old content that is longer than the new one ......................................."
                                "........................................................................."));
        QVERIFY(SystemSpecific::createDesktopShortcut(file, QStringLiteral("/opt/x/run"), QStringLiteral("Tool"),
                                                      QStringLiteral("/opt/x/icon.png")));
        QCOMPARE(readFile(file), QByteArray("[Desktop Entry]\nEncoding=UTF-8\nName=Tool\nExec=/opt/x/run\n"
                                            "Icon=/opt/x/icon.png\nTerminal=true\nType=Application\n"
                                            "Categories=Utility\n\n"));
        const QFile::Permissions p = QFile::permissions(file);
        QVERIFY(p.testFlag(QFile::ExeOwner) && p.testFlag(QFile::ExeGroup) && p.testFlag(QFile::ExeOther));

        // The directory "none" was never created, so opening the file fails; the call has to warn
        // and return false and does not create the directory.
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression(QStringLiteral("^Couldn't open shortcut file '.*/none/x.desktop' for writing$")));
        QVERIFY(!SystemSpecific::createDesktopShortcut(dir + QStringLiteral("/none/x.desktop"), QString(), QString(),
                                                       QString()));
    }

    void firewallDoesNothing()
    {
        QVERIFY(!SystemSpecific::firewallRuleExists(QStringLiteral("allow 22")));
        QVERIFY(!SystemSpecific::firewallRuleExists(QString()));
        SystemSpecific::resetFirewallRules();
        SystemSpecific::addPortFirewallRule(QStringLiteral("ssh"), QStringLiteral("22"));
        // Asked again after a rule was added under this name: the answer stays false, so adding
        // leaves no trace that the query would find.
        QVERIFY(!SystemSpecific::firewallRuleExists(QStringLiteral("ssh")));
    }

    // Only uid 1000 counts as the box user, so root alone does not. In the last row 1001 and 100
    // lie close to 1000 in value or spelling without being it.
    void logindUserQuery_data()
    {
        QTest::addColumn<QList<uint>>("users");
        QTest::addColumn<bool>("loggedIn");
        QTest::newRow("empty list") << QList<uint>{} << false;
        QTest::newRow("root only") << QList<uint>{0} << false;
        QTest::newRow("root and the box user") << QList<uint>{0, 1000} << true;
        QTest::newRow("box user only") << QList<uint>{1000} << true;
        QTest::newRow("other users") << QList<uint>{1001, 100} << false;
    }

    void logindUserQuery()
    {
        QFETCH(QList<uint>, users);
        QFETCH(bool, loggedIn);
        BackgroundProcess logind;
        QVERIFY(startDBusMock(logind, QStringLiteral("logind"), LOGIND));
        for (uint uid : users) {
            const QDBusMessage r = callMock(LOGIND, LOGIND_PATH, QStringLiteral("AddUser"),
                                            {QVariant::fromValue<quint32>(uid), QStringLiteral("user%1").arg(uid), true});
            QVERIFY2(r.type() == QDBusMessage::ReplyMessage, qPrintable(r.errorMessage()));
        }
        QCOMPARE(SystemdInterface::isUserLoggedIn(), loggedIn);
    }

    void logindOddAnswers_data()
    {
        // ListUsers replaced on the stand-in: its output signature and its code.
        QTest::addColumn<QString>("outSignature");
        QTest::addColumn<QString>("code");
        QTest::addColumn<bool>("loggedIn");
        QTest::addColumn<int>("replyArguments"); // -1: an error reply
        // A logind that refuses must not lock the box user out.
        QTest::newRow("refused") << QString()
                                 << QStringLiteral("raise dbus.exceptions.DBusException('not now', "
                                                   "name='org.freedesktop.DBus.Error.AccessDenied')")
                                 << true << -1;
        // It answered, and named nobody.
        QTest::newRow("answer without arguments") << QString() << QString() << false << 0;
        // The signature describes an array of uid, name and object path. The array as a whole is
        // one reply argument, hence 1 and not 3.
        QTest::newRow("the box user among others")
            << QStringLiteral("a(uso)")
            << QStringLiteral("ret = [(0, 'root', '/org/freedesktop/login1/user/_0'), "
                              "(1000, 'box', '/org/freedesktop/login1/user/_1000'), "
                              "(1001, 'guest', '/org/freedesktop/login1/user/_1001')]")
            << true << 1;
    }

    void logindOddAnswers()
    {
        QFETCH(QString, outSignature);
        QFETCH(QString, code);
        QFETCH(bool, loggedIn);
        QFETCH(int, replyArguments);
        BackgroundProcess logind;
        QVERIFY(startDBusMock(logind, QStringLiteral("logind"), LOGIND));
        const QDBusMessage r = callMock(LOGIND, LOGIND_PATH, QStringLiteral("AddMethod"),
                                        {QStringLiteral("org.freedesktop.login1.Manager"), QStringLiteral("ListUsers"),
                                         QString(), outSignature, code});
        QVERIFY2(r.type() == QDBusMessage::ReplyMessage, qPrintable(r.errorMessage()));
        QCOMPARE(SystemdInterface::isUserLoggedIn(), loggedIn);
        QCOMPARE(mockMethodCalls(LOGIND, LOGIND_PATH, QStringLiteral("ListUsers")).size(), 1);
        // The stand-in really answers as the row says.
        const QDBusMessage direct = QDBusConnection::systemBus().call(QDBusMessage::createMethodCall(
            LOGIND, LOGIND_PATH, QStringLiteral("org.freedesktop.login1.Manager"), QStringLiteral("ListUsers")));
        QCOMPARE(direct.type() == QDBusMessage::ErrorMessage ? -1 : direct.arguments().size(), replyArguments);
    }

    void logindMissingCountsAsLoggedIn()
    {
        QVERIFY(SystemdInterface::isUserLoggedIn());
    }
};

ZV_TEST_MAIN(TestSysOpsUnits)
#include "tst_sysops_units.moc"
