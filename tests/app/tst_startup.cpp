// Start-up: the environment rules, and the built tool itself on a private
// system bus with the stand-in supervisor, a stand-in systemctl and a
// stand-in player: its bus name, controller, heartbeats, history and exits.
#include "app/startup.h"
#include "core/pathbuilder.h"
#include "tests/support/mocks.h"

#include <QDBusConnectionInterface>
#include <QDBusInterface>
#include <QDBusMessage>
#include <QDBusReply>
#include <QSqlDatabase>
#include <QSqlQuery>

#include <sched.h>
#include <unistd.h>

using namespace zvtest;

namespace {

const char *const Variables[] = {"XAUTHORITY", "HOME", "SHELL", "DISPLAY", "XDG_RUNTIME_DIR", "QT_QPA_PLATFORM",
                                 "QT_SCREEN_SCALE_FACTORS", "WAYLAND_DISPLAY", "ZV_FW_VERSION", "ZV_TOOL_VERSION",
                                 "ZV_TOOL_NAME", "QTDIR"};

// Sets (name=value) or unsets (name alone) the given variables, everything
// else of the list unset, runs the start-up rules in a child process and
// returns the resulting values ("<unset>" for an unset one).
QMap<QString, QString> environmentAfterStartUp(const QStringList &given, uid_t uid = 0, const QString &passwd = QString())
{
    QMap<QString, QString> result;
    ChildResult r = runInChild([&]() -> int {
        if (!passwd.isEmpty() && (::unshare(CLONE_NEWNS) != 0 || !bindMount(passwd, "/etc/passwd")))
            return 3;
        for (const char *name : Variables)
            qunsetenv(name);
        for (const QString &item : given) {
            const int eq = item.indexOf('=');
            if (eq > 0)
                qputenv(item.left(eq).toLatin1(), item.mid(eq + 1).toUtf8());
        }
        if (uid != 0 && ::setresuid(uid, uid, uid) != 0)
            return 4;
        zv::app::prepareProcessEnvironment();
        for (const char *name : Variables)
            printf("%s=%s\n", name, qEnvironmentVariableIsSet(name) ? qgetenv(name).constData() : "<unset>");
        return 0;
    });
    if (!r.exitedWith(0)) {
        qWarning() << "start-up child failed" << r.exitCode << r.err;
        return result;
    }
    for (const QByteArray &line : r.out.split('\n')) {
        const int eq = line.indexOf('=');
        if (eq > 0)
            result.insert(QString::fromUtf8(line.left(eq)), QString::fromUtf8(line.mid(eq + 1)));
    }
    return result;
}

QString passwdWith(const QString &name, const QByteArray &entry)
{
    QByteArray text;
    for (const QByteArray &line : readFile("/etc/passwd").split('\n')) {
        if (!line.isEmpty() && line.split(':').value(2) != "1000")
            text += line + '\n';
    }
    text += entry;
    const QString file = TestEnvironment::instance().tempDir() + '/' + name;
    writeFile(file, text);
    return file;
}

QString toolBinary()
{
    return qEnvironmentVariable("ZV_TOOL_BINARY");
}

} // namespace

class TestStartup : public QObject
{
    Q_OBJECT

    QString boxPasswd;
    QString framework;

private slots:
    void initTestCase()
    {
        // The service folders first: they may put an overlay over /etc, which
        // would hide a user database mounted before it.
        QVERIFY(mountServiceFolders());
        boxPasswd = passwdWith("passwd.box", "zvbox:x:1000:1000:Box:/home/zvbox:/bin/zvsh\n");
        QVERIFY(bindMount(boxPasswd, "/etc/passwd"));
        // The installation's framework, whose "current" link QTDIR follows, is this machine's Qt.
        const QString frameworks = QString::fromStdString(PathBuilder::getFrameworksRoot());
        QVERIFY(QDir().mkpath(frameworks));
        QVERIFY(QFile::link("/usr/lib/x86_64-linux-gnu/qt5", frameworks + "/5.15"));
        QVERIFY(::symlink("5.15", (frameworks + "/current").toLocal8Bit().constData()) == 0);
        framework = QString::fromStdString(PathBuilder::pathToFrameworkVersion("current"));
    }

    void environment_data()
    {
        QTest::addColumn<QStringList>("given");
        QTest::addColumn<QStringList>("expected");
        const QString unset = "<unset>";
        QTest::newRow("root with an empty environment")
            << QStringList{}
            << QStringList{"HOME=/home/zvbox", "SHELL=/bin/zvsh", "XAUTHORITY=/home/zvbox/.Xauthority",
                           "DISPLAY=:0", "XDG_RUNTIME_DIR=/run/user/0", "ZV_FW_VERSION=current",
                           "ZV_TOOL_VERSION=current", "ZV_TOOL_NAME=zvPlayerKestrand", "QT_QPA_PLATFORM=" + unset};
        QTest::newRow("HOME kept, XAUTHORITY still from the user database")
            << QStringList{"HOME=/srv/elsewhere"}
            << QStringList{"HOME=/srv/elsewhere", "XAUTHORITY=/home/zvbox/.Xauthority"};
        QTest::newRow("set but empty: HOME, SHELL and XAUTHORITY stay")
            << QStringList{"HOME=", "SHELL=", "XAUTHORITY="} << QStringList{"HOME=", "SHELL=", "XAUTHORITY="};
        QTest::newRow("empty DISPLAY, XDG_RUNTIME_DIR and versions are filled")
            << QStringList{"DISPLAY=", "XDG_RUNTIME_DIR=", "ZV_FW_VERSION=", "ZV_TOOL_VERSION="}
            << QStringList{"DISPLAY=:0", "XDG_RUNTIME_DIR=/run/user/0", "ZV_FW_VERSION=current",
                           "ZV_TOOL_VERSION=current"};
        QTest::newRow("given values stay")
            << QStringList{"DISPLAY=:7", "XDG_RUNTIME_DIR=/tmp/rt", "ZV_FW_VERSION=5.15", "ZV_TOOL_VERSION=11.0",
                           "QTDIR=/opt/qt"}
            << QStringList{"DISPLAY=:7", "XDG_RUNTIME_DIR=/tmp/rt", "ZV_FW_VERSION=5.15", "ZV_TOOL_VERSION=11.0",
                           "QTDIR=/opt/qt"};
        QTest::newRow("ZV_TOOL_NAME is always ours") << QStringList{"ZV_TOOL_NAME=zvOther"}
                                                     << QStringList{"ZV_TOOL_NAME=zvPlayerKestrand"};
        QTest::newRow("Wayland: platform kept, scale factors removed")
            << QStringList{"WAYLAND_DISPLAY=wayland-0", "QT_QPA_PLATFORM=offscreen", "QT_SCREEN_SCALE_FACTORS=2"}
            << QStringList{"QT_QPA_PLATFORM=offscreen", "QT_SCREEN_SCALE_FACTORS=" + unset};
        QTest::newRow("Wayland: platform set when not set at all")
            << QStringList{"WAYLAND_DISPLAY=wayland-0", "QT_SCREEN_SCALE_FACTORS=2"}
            << QStringList{"QT_QPA_PLATFORM=wayland", "QT_SCREEN_SCALE_FACTORS=" + unset};
        QTest::newRow("Wayland: an empty platform stays empty")
            << QStringList{"WAYLAND_DISPLAY=wayland-0", "QT_QPA_PLATFORM="} << QStringList{"QT_QPA_PLATFORM="};
        QTest::newRow("empty WAYLAND_DISPLAY is no Wayland")
            << QStringList{"WAYLAND_DISPLAY=", "QT_SCREEN_SCALE_FACTORS=2"}
            << QStringList{"QT_QPA_PLATFORM=" + unset, "QT_SCREEN_SCALE_FACTORS=2"};
    }

    void environment()
    {
        QFETCH(QStringList, given);
        QFETCH(QStringList, expected);
        const QMap<QString, QString> env = environmentAfterStartUp(given);
        QVERIFY(!env.isEmpty());
        for (const QString &item : expected) {
            const int eq = item.indexOf('=');
            QCOMPARE(env.value(item.left(eq)), item.mid(eq + 1));
        }
    }

    void frameworkFromVersion()
    {
        QCOMPARE(environmentAfterStartUp({}).value("QTDIR"), framework);
        QCOMPARE(framework, QString::fromStdString(PathBuilder::getFrameworksRoot()) + "/5.15");
        QCOMPARE(environmentAfterStartUp({"ZV_FW_VERSION=6.2"}).value("QTDIR"),
                 QString::fromStdString(PathBuilder::getFrameworksRoot()) + "/6.2");
    }

    void otherUsers()
    {
        // Not root: the user's own entry and runtime folder.
        QMap<QString, QString> env = environmentAfterStartUp({}, 1000);
        QCOMPARE(env.value("HOME"), QString("/home/zvbox"));
        QCOMPARE(env.value("XDG_RUNTIME_DIR"), QString("/run/user/1000"));
        // No entry for the box user: the three are left alone, the rest goes on.
        env = environmentAfterStartUp({}, 0, passwdWith("passwd.nobox", QByteArray()));
        QCOMPARE(env.value("HOME"), QString("<unset>"));
        QCOMPARE(env.value("SHELL"), QString("<unset>"));
        QCOMPARE(env.value("XAUTHORITY"), QString("<unset>"));
        QCOMPARE(env.value("DISPLAY"), QString(":0"));
    }

    void toolOnTheBox()
    {
        QVERIFY2(QFileInfo(toolBinary()).isExecutable(), "ZV_TOOL_BINARY names no program");
        ZV_REQUIRE_SYSTEM_BUS();
        WardmoorMock supervisor;
        QVERIFY(supervisor.start());
        QVERIFY(SystemctlStub::install({"zvLauncher.service", "zvPlayer.service", "zvPlayerKestrand.service"}));
        // The stand-in also tells what environment the tool gives its commands.
        const QString envDump = TestEnvironment::instance().tempDir() + "/tool-env.txt";
        // The tool runs systemctl several times a second: each call writes its
        // dump aside and renames it, so a read never meets a half-written file.
        StubProgram::install("systemctl", "env > '" + envDump + ".$$' && mv -f '" + envDump + ".$$' '" + envDump
                                              + "'\n"
                                              + QString::fromUtf8(readFile(supportFile("mocks/systemctl_stub.sh"))));
        ServiceProcess player;
        ServiceProcessSetup setup;
        setup.busName = "com.zorvane.tools.zvPlayer";
        setup.memoryMb = 16;
        QVERIFY(player.start(setup));

        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        for (const char *name : Variables)
            env.remove(name);
        env.insert("ZV_TOOL_NAME", "zvSomethingElse");
        env.insert("QT_QPA_PLATFORM", "offscreen");
        // The offscreen platform has no OpenGL; Qt Quick draws in software then.
        env.insert("QT_QUICK_BACKEND", "software");
        QProcess tool;
        tool.setProcessEnvironment(env);
        tool.setProcessChannelMode(QProcess::MergedChannels);
        tool.start(toolBinary(), QStringList());
        QVERIFY(tool.waitForStarted());
        QVERIFY2(PrivateBus::waitForName("com.zorvane.tools.zvPlayerKestrand", 30000), tool.readAll().constData());

        // Heartbeats on every refresh.
        QTRY_VERIFY2_WITH_TIMEOUT(supervisor.callLines().count("heartbeat zvPlayerKestrand") >= 3,
                                  tool.readAll().constData(), 20000);

        // The environment it gave its children.
        // A leading line end lets the first variable match like the others.
        const QString dumped = "\n" + QString::fromUtf8(readFile(envDump));
        QVERIFY(dumped.contains("\nZV_TOOL_NAME=zvPlayerKestrand\n"));
        QVERIFY(dumped.contains("\nDISPLAY=:0\n"));
        QVERIFY(dumped.contains("\nXDG_RUNTIME_DIR=/run/user/0\n"));
        QVERIFY2(dumped.contains("\nHOME=/home/zvbox\n"), qPrintable(dumped));
        QVERIFY(dumped.contains("\nQTDIR=" + framework + "\n"));

        // The controller at "/" and the common details.
        QDBusMessage call = QDBusMessage::createMethodCall("com.zorvane.tools.zvPlayerKestrand", "/",
                                                           "com.zorvane.tools.zvPlayerKestrand.Controller",
                                                           "placeOnBackground");
        QDBusMessage reply = QDBusConnection::systemBus().call(call);
        QCOMPARE(reply.type(), QDBusMessage::ReplyMessage);
        QVERIFY(reply.arguments().isEmpty());
        QDBusInterface details("com.zorvane.tools.zvPlayerKestrand", "/CommonDetails", "com.zorvane.CommonDetails",
                               QDBusConnection::systemBus());
        QCOMPARE(details.property("Version").toString(), QString("11.5.3"));

        // One history row per pass for each running service, none for the others.
        QSqlDatabase db = QSqlDatabase::addDatabase("QSQLITE", "tool-history");
        db.setDatabaseName(QString::fromStdString(PathBuilder::getDatabase("playerkestrandoutput")));
        QVERIFY(db.open());
        int playerRows = 0, otherRows = -1;
        {
            QSqlQuery q(db);
            QTRY_VERIFY_WITH_TIMEOUT(q.exec("SELECT count(*) FROM resources WHERE service = 'zvPlayer' AND memory >= 16")
                                         && q.next() && (playerRows = q.value(0).toInt()) >= 2,
                                     20000);
            // zvLauncher is listed but does not run; the tool samples itself too.
            QVERIFY(q.exec("SELECT count(*) FROM resources WHERE service = 'zvLauncher'") && q.next());
            otherRows = q.value(0).toInt();
        }
        db.close();
        db = QSqlDatabase();
        QSqlDatabase::removeDatabase("tool-history");
        QCOMPARE(otherRows, 0);

        // A second instance finds the name taken and ends with 1, without a
        // window: with a data root of its own it never got as far as the
        // model, which would have made its databases there.
        QProcessEnvironment secondEnv = env;
        const QString secondRoot = TestEnvironment::instance().makeDir("second-instance-data");
        secondEnv.insert("ZV_DATA_ROOT", secondRoot);
        const ChildResult second = runProgram(toolBinary(), {}, secondEnv, 60000);
        QVERIFY2(second.exitedWith(1), second.err.constData());
        QVERIFY2(!QFileInfo::exists(secondRoot + "/db"), qPrintable(QDir(secondRoot + "/db").entryList().join(' ')));
        QVERIFY(PrivateBus::waitForName("com.zorvane.tools.zvPlayerKestrand", 1000));

        // SIGTERM: an orderly end.
        tool.terminate();
        QVERIFY(tool.waitForFinished(20000));
        QCOMPARE(tool.exitStatus(), QProcess::NormalExit);
        QCOMPARE(tool.exitCode(), 0);
        player.stop();
    }

    // The command line is handled before the bus, the window or the model:
    // each of these ends the built tool at once with its status.
    void commandLine_data()
    {
        QTest::addColumn<QStringList>("args");
        QTest::addColumn<int>("status");
        QTest::addColumn<QByteArray>("out");     // standard output, exactly; empty: not compared
        QTest::addColumn<QByteArray>("contains"); // a part of standard output
        QTest::newRow("-c") << QStringList{"-c"} << 0 << QByteArray("11.5.3") << QByteArray();
        QTest::newRow("--shortversion") << QStringList{"--shortversion"} << 0 << QByteArray("11.5.3") << QByteArray();
        QTest::newRow("--help") << QStringList{"--help"} << 0 << QByteArray() << QByteArray("USAGE");
        QTest::newRow("--version") << QStringList{"--version"} << 0 << QByteArray() << QByteArray("11.5.3");
        QTest::newRow("unknown switch") << QStringList{"--bogus"} << 1 << QByteArray() << QByteArray();
        QTest::newRow("a Qt option before --") << QStringList{"-platform", "offscreen"} << 1 << QByteArray()
                                               << QByteArray();
        QTest::newRow("-q, no instance runs") << QStringList{"-q"} << 0 << QByteArray() << QByteArray();
    }

    void commandLine()
    {
        QFETCH(QStringList, args);
        QFETCH(int, status);
        QFETCH(QByteArray, out);
        QFETCH(QByteArray, contains);
        ZV_REQUIRE_SYSTEM_BUS();
        QVERIFY(!QDBusConnection::systemBus().interface()->isServiceRegistered("com.zorvane.tools.zvPlayerKestrand"));
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert("QT_QPA_PLATFORM", "offscreen");
        env.insert("QT_QUICK_BACKEND", "software");
        const ChildResult r = runProgram(toolBinary(), args, env, 30000);
        QVERIFY2(r.exitedWith(status), qPrintable(QString("exit %1 signal %2 timed out %3: %4")
                                                      .arg(r.exitCode).arg(r.signal).arg(r.timedOut)
                                                      .arg(QString::fromUtf8(r.err.right(2000)))));
        if (!out.isEmpty())
            QCOMPARE(r.out, out);
        if (!contains.isEmpty())
            QVERIFY2(r.out.contains(contains), r.out.constData());
    }

    void quitKillsTheRunningInstance()
    {
        ZV_REQUIRE_SYSTEM_BUS();
        // A stand-in holds the tool's name; -q kills the owner of that name.
        ServiceProcess running;
        ServiceProcessSetup setup;
        setup.busName = "com.zorvane.tools.zvPlayerKestrand";
        QVERIFY(running.start(setup));
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert("QT_QPA_PLATFORM", "offscreen");
        // With -c as well only the version is printed; nothing is killed.
        const ChildResult version = runProgram(toolBinary(), {"-c", "-q"}, env, 30000);
        QVERIFY2(version.exitedWith(0), version.err.constData());
        QCOMPARE(version.out, QByteArray("11.5.3"));
        QVERIFY(PrivateBus::waitForName("com.zorvane.tools.zvPlayerKestrand", 1000));
        const ChildResult r = runProgram(toolBinary(), {"-q"}, env, 30000);
        QVERIFY2(r.exitedWith(0), r.err.constData());
        QTRY_VERIFY_WITH_TIMEOUT(
            !QDBusConnection::systemBus().interface()->isServiceRegistered("com.zorvane.tools.zvPlayerKestrand"), 10000);
        running.stop();
    }

    void noBus()
    {
        QVERIFY(QFileInfo(toolBinary()).isExecutable());
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert("DBUS_SYSTEM_BUS_ADDRESS", "unix:path=" + TestEnvironment::instance().tempDir() + "/no-bus");
        env.insert("QT_QPA_PLATFORM", "offscreen");
        const QString root = TestEnvironment::instance().makeDir("no-bus-data");
        env.insert("ZV_DATA_ROOT", root);
        const ChildResult r = runProgram(toolBinary(), {}, env, 60000);
        QVERIFY2(r.exitedWith(1), r.err.constData());
        // It ended before the model, whose databases it would have made.
        QVERIFY(!QFileInfo::exists(root + "/db"));
    }
};

ZV_TEST_MAIN(TestStartup)
#include "tst_startup.moc"
