// The XDG autostart handler: desktop entries switched by their file names,
// the launcher started detached, stop by the owner of the bus name.

#include "system/servicehandlinggenericlinux.h"
#include "tests/support/mocks.h"
#include "tests/support/testsupport.h"
#include "tests/system/servicehandlerops.h"

#include <QThread>

#include <csignal>
#include <sys/wait.h>

using namespace zvtest;

namespace {

const QString kDir = QStringLiteral("/etc/xdg/autostart/");

QString enabled(const QString &name) { return kDir + name + QStringLiteral(".desktop"); }
QString disabled(const QString &name) { return enabled(name) + QStringLiteral(".disabled"); }

QString launcherPath()
{
    return TestEnvironment::instance().installRoot() + QStringLiteral("/tools/current/zvLauncher/zvLauncher");
}

} // namespace

class TestServiceGeneric : public QObject
{
    Q_OBJECT

private slots:
    void init()
    {
        QVERIFY(mountServiceFolders());
    }

    void entryText_data()
    {
        QTest::addColumn<QString>("version");
        QTest::addColumn<bool>("launcherUser");
        QTest::addColumn<QString>("text");
        QTest::newRow("version") << QStringLiteral("11.5.3") << false
                                 << QStringLiteral("[Desktop Entry]\nEncoding=UTF-8\nVersion=11.5.3\nName=The player\nExec=")
                + launcherPath() + QStringLiteral(" -t zvPlayer\nTerminal=false\nType=Application\n");
        QTest::newRow("no version, box user")
            << QString() << true
            << QStringLiteral("[Desktop Entry]\nEncoding=UTF-8\nVersion=\nName=The player\nExec=") + launcherPath()
                + QStringLiteral(" -t zvPlayer -u 1000\nTerminal=false\nType=Application\n");
    }
    void entryText()
    {
        QFETCH(QString, version);
        QFETCH(bool, launcherUser);
        QFETCH(QString, text);
        ServiceHandlingGenericLinux handler(nullptr, launcherUser);
        QCOMPARE(QString::fromLatin1(handler.metaObject()->className()), QStringLiteral("ServiceHandling"));
        QVERIFY(handler.install(QStringLiteral("zvPlayer"), QStringLiteral("The player"), version, QString(), true, true));
        // Installed switched off.
        QCOMPARE(QString::fromUtf8(readFile(disabled(QStringLiteral("zvPlayer")))), text);
        QVERIFY(!QFile::exists(enabled(QStringLiteral("zvPlayer"))));
        QVERIFY(handler.exists(QStringLiteral("zvPlayer")));
        QVERIFY(!handler.isActivated(QStringLiteral("zvPlayer")));
    }

    void switching()
    {
        ServiceHandlingGenericLinux handler(nullptr, false);
        // Nothing there: nothing to switch.
        QVERIFY(handler.activate(QStringLiteral("zvPlayer")));
        QVERIFY(handler.deactivate(QStringLiteral("zvPlayer")));
        QVERIFY(!handler.exists(QStringLiteral("zvPlayer")));
        QVERIFY(handler.install(QStringLiteral("zvPlayer"), QStringLiteral("P"), QString(), QString(), true, true));
        QVERIFY(handler.activate(QStringLiteral("zvPlayer")));
        QVERIFY(handler.isActivated(QStringLiteral("zvPlayer")));
        QVERIFY(QFile::exists(enabled(QStringLiteral("zvPlayer"))));
        QVERIFY(!QFile::exists(disabled(QStringLiteral("zvPlayer"))));
        QVERIFY(handler.deactivate(QStringLiteral("zvPlayer")));
        QVERIFY(!handler.isActivated(QStringLiteral("zvPlayer")));
        QVERIFY(QFile::exists(disabled(QStringLiteral("zvPlayer"))));
    }

    void bothEntriesPresent()
    {
        ServiceHandlingGenericLinux handler(nullptr, false);
        QVERIFY(writeFile(enabled(QStringLiteral("zvPlayer")), "on"));
        QVERIFY(writeFile(disabled(QStringLiteral("zvPlayer")), "off"));
        QVERIFY(!handler.isActivated(QStringLiteral("zvPlayer")));
        QTest::ignoreMessage(QtCriticalMsg, "ServiceHandlingGenericLinux::activate: Failed to move  "
                                            "/etc/xdg/autostart/zvPlayer.desktop.disabled  to  "
                                            "/etc/xdg/autostart/zvPlayer.desktop");
        QVERIFY(!handler.activate(QStringLiteral("zvPlayer")));
        QTest::ignoreMessage(QtCriticalMsg, "ServiceHandlingGenericLinux::deactivate: Failed to move  "
                                            "/etc/xdg/autostart/zvPlayer.desktop  to  "
                                            "/etc/xdg/autostart/zvPlayer.desktop.disabled");
        QVERIFY(!handler.deactivate(QStringLiteral("zvPlayer")));
        QCOMPARE(readFile(enabled(QStringLiteral("zvPlayer"))), QByteArray("on"));
        QCOMPARE(readFile(disabled(QStringLiteral("zvPlayer"))), QByteArray("off"));
        QVERIFY(handler.remove(QStringLiteral("zvPlayer")));
        QVERIFY(!handler.exists(QStringLiteral("zvPlayer")));
        QVERIFY(handler.remove(QStringLiteral("zvPlayer")));
    }

    void removalThatFails()
    {
        ServiceHandlingGenericLinux handler(nullptr, false);
        QVERIFY(QDir().mkpath(disabled(QStringLiteral("zvPlayer")) + QStringLiteral("/x")));
        QVERIFY(!handler.remove(QStringLiteral("zvPlayer")));
    }

    void startRunsTheLauncherDetached()
    {
        const QString dir = QFileInfo(launcherPath()).path();
        QVERIFY(!StubProgram::installAt(dir, QStringLiteral("zvLauncher")).isEmpty());
        StubProgram::clearCalls(QStringLiteral("zvLauncher"));
        ServiceHandlingGenericLinux handler(nullptr, true);
        QVERIFY(handler.start(QStringLiteral("zvPlayer")));
        QTRY_COMPARE(StubProgram::callLines(QStringLiteral("zvLauncher")), QStringList{QStringLiteral("-t zvPlayer")});
        QFile::remove(launcherPath());
        QVERIFY(!handler.start(QStringLiteral("zvPlayer")));
    }

    void stopKillsTheOwnerOfTheBusName()
    {
        ZV_REQUIRE_SYSTEM_BUS();
        ServiceHandlingGenericLinux handler(nullptr, false);
        // No owner: stopped already (the pid query warns).
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression(QStringLiteral("^Error occured while trying to read DBus")));
        QVERIFY(handler.stop(QStringLiteral("zvPlayer")));
        ServiceProcess player;
        QVERIFY(player.start({QStringLiteral("com.zorvane.tools.zvPlayer")}));
        QVERIFY(handler.isRunning(QStringLiteral("zvPlayer")));
        QCOMPARE(qint64(handler.getPid(QStringLiteral("zvPlayer"))), player.pid());
        QVERIFY(handler.stop(QStringLiteral("zvPlayer")));
        int status = 0;
        pid_t reaped = 0;
        for (int i = 0; i < 500 && reaped == 0; ++i) {
            reaped = ::waitpid(pid_t(player.pid()), &status, WNOHANG);
            if (reaped == 0)
                QThread::msleep(10);
        }
        QCOMPARE(qint64(reaped), player.pid());
        QVERIFY(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL);
        QTRY_VERIFY(!handler.isRunning(QStringLiteral("zvPlayer")));
    }

    void restart()
    {
        ZV_REQUIRE_SYSTEM_BUS();
        const QString dir = QFileInfo(launcherPath()).path();
        QVERIFY(!StubProgram::installAt(dir, QStringLiteral("zvLauncher")).isEmpty());
        StubProgram::clearCalls(QStringLiteral("zvLauncher"));
        ServiceHandlingGenericLinux handler(nullptr, false);
        // This tool never restarts itself this way.
        QVERIFY(!handler.restart(QStringLiteral("zvPlayerKestrand")));
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression(QStringLiteral("^Error occured while trying to read DBus")));
        QVERIFY(handler.restart(QStringLiteral("zvPlayer")));
        QTRY_COMPARE(StubProgram::callLines(QStringLiteral("zvLauncher")), QStringList{QStringLiteral("-t zvPlayer")});
    }

    // A name that would lead out of the autostart folder touches nothing:
    // "/etc/xdg/autostart/zv/../../../.." is the root, so without the check
    // the victim's entries below the test's folder would be moved or removed.
    void refusedNamesTouchNothing_data()
    {
        addServiceOperationRows();
    }
    void refusedNamesTouchNothing()
    {
        QFETCH(QString, operation);
        const QString dir = QFileInfo(launcherPath()).path();
        QVERIFY(!StubProgram::installAt(dir, QStringLiteral("zvLauncher")).isEmpty());
        StubProgram::clearCalls(QStringLiteral("zvLauncher"));
        const QString victimDir = TestEnvironment::instance().makeDir(QStringLiteral("xdgvictim"));
        QVERIFY(writeFile(victimDir + QStringLiteral("/victim.desktop"), "on"));
        QVERIFY(writeFile(victimDir + QStringLiteral("/other.desktop.disabled"), "off"));
        QVERIFY(QDir().mkpath(kDir + QStringLiteral("zv")));
        const QString base = QStringLiteral("zv/../../../..") + victimDir;
        QVERIFY(QFileInfo(enabled(base + QStringLiteral("/victim"))).exists());
        ServiceHandlingGenericLinux handler(nullptr, false);
        for (const QString &name : {base + QStringLiteral("/victim"), base + QStringLiteral("/other")})
            QVERIFY2(!runServiceOperation(handler, operation, name), qPrintable(operation + QLatin1Char(' ') + name));
        QCOMPARE(readFile(victimDir + QStringLiteral("/victim.desktop")), QByteArray("on"));
        QCOMPARE(readFile(victimDir + QStringLiteral("/other.desktop.disabled")), QByteArray("off"));
        QCOMPARE(QDir(victimDir).entryList(QDir::NoDotAndDotDot | QDir::AllEntries).size(), 2);
        QVERIFY(StubProgram::callLines(QStringLiteral("zvLauncher")).isEmpty());
    }

    void refusedNamesAndTexts()
    {
        ServiceHandlingGenericLinux handler(nullptr, false);
        QVERIFY(!handler.install(QStringLiteral("zv/../../x"), QStringLiteral("d"), QString(), QString(), true, true));
        QVERIFY(!handler.install(QStringLiteral("zvPlayer"), QStringLiteral("d\nExec=/bin/evil"), QString(), QString(),
                                 true, true));
        QVERIFY(!handler.install(QStringLiteral("zvPlayer"), QStringLiteral("d"), QStringLiteral("1\n"), QString(), true,
                                 true));
        QVERIFY(!handler.start(QStringLiteral("zvPlayer -x")));
        QVERIFY(QDir(kDir).entryList(QDir::NoDotAndDotDot | QDir::AllEntries).isEmpty());
    }
};

ZV_TEST_MAIN(TestServiceGeneric)
#include "tst_servicegeneric.moc"
