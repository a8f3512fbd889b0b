// ServiceInstance: the choice of handler, the mock switch and the operations
// every handler shares, with systemd's bus service from python3-dbusmock and
// a stand-in systemctl.

#include "system/servicehandlinggenericlinux.h"
#include "system/servicehandlingsystemd.h"
#include "system/servicehandlingupstart.h"
#include "system/serviceinstance.h"
#include "tests/support/logcapture.h"
#include "tests/support/mocks.h"
#include "tests/support/testsupport.h"

using namespace zvtest;

namespace {

QString handlerKind(const ServiceInstance &service)
{
    ServiceHandling *h = service.getHandler();
    if (qobject_cast<ServiceHandlingSystemd *>(h))
        return QStringLiteral("systemd");
    if (qobject_cast<ServiceHandlingUpstart *>(h))
        return QStringLiteral("upstart");
    if (dynamic_cast<ServiceHandlingGenericLinux *>(h))
        return QStringLiteral("xdg");
    return QStringLiteral("none");
}

QString kindFor(const QString &manager)
{
    if (manager.isNull())
        qunsetenv("ZV_SERVICE_MANAGER");
    else
        qputenv("ZV_SERVICE_MANAGER", manager.toUtf8());
    ServiceInstance service(nullptr, QStringLiteral("zvPlayer"), QString(), QString(), false, QString(), true);
    return handlerKind(service);
}

} // namespace

// Without any bus daemon the systemd handler is still taken for these values.
ZV_CHILD_FUNCTION(choiceWithoutBus)
{
    if (!mountServiceFolders())
        return 3;
    const QString unset = kindFor(QString());
    const QString empty = kindFor(QStringLiteral(""));
    const QString upper = kindFor(QStringLiteral("SYSTEMD"));
    const QString upstart = kindFor(QStringLiteral("upstart"));
    const QString other = kindFor(QStringLiteral("openrc"));
    printf("%s %s %s %s %s\n", qPrintable(unset), qPrintable(empty), qPrintable(upper), qPrintable(upstart),
           qPrintable(other));
    return 0;
}

class TestServiceInstance : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase()
    {
        ZV_REQUIRE_SYSTEM_BUS();
        QVERIFY(mountServiceFolders());
        QVERIFY(SystemctlStub::install({QStringLiteral("zvPlayer.service")}));
    }

    void init()
    {
        qunsetenv("ZV_SERVICE_MANAGER");
        qunsetenv("ZV_MOCK_SRVC_START_STOP");
        SystemctlStub::setActive({});
        SystemctlStub::clearCalls();
    }

    void choiceWithoutBus()
    {
        const ChildResult r = runChildFunction(QStringLiteral("choiceWithoutBus"), environmentWithoutBus());
        QVERIFY2(r.exitedWith(0), r.err.constData());
        // "upstart" without systemd is Upstart even without "com.ubuntu.Upstart".
        QCOMPARE(r.out, QByteArray("systemd systemd systemd upstart xdg\n"));
    }

    // systemd wins wherever it answers; only values other than "systemd" ask it
    // for its version.
    void choiceWithSystemdOnTheBus_data()
    {
        QTest::addColumn<QString>("manager");
        QTest::addColumn<bool>("asked");
        QTest::newRow("unset") << QString() << false;
        QTest::newRow("empty") << QStringLiteral("") << false;
        QTest::newRow("systemd") << QStringLiteral("systemd") << false;
        QTest::newRow("SYSTEMD") << QStringLiteral("SYSTEMD") << false;
        QTest::newRow("Upstart") << QStringLiteral("Upstart") << true;
        QTest::newRow("other") << QStringLiteral("openrc") << true;
    }
    void choiceWithSystemdOnTheBus()
    {
        QFETCH(QString, manager);
        QFETCH(bool, asked);
        BackgroundProcess systemd;
        QVERIFY(startDBusMock(systemd, QStringLiteral("systemd"), QStringLiteral("org.freedesktop.systemd1")));
        QCOMPARE(kindFor(manager), QStringLiteral("systemd"));
        // The mock logs every property read it answers.
        const QByteArray log = readFile(systemd.logFile());
        QCOMPARE(log.contains("Get /org/freedesktop/systemd1 org.freedesktop.systemd1.Manager.Version"), asked);
    }

    void choiceWithoutSystemd_data()
    {
        QTest::addColumn<QString>("manager");
        QTest::addColumn<QString>("busName");
        QTest::addColumn<QString>("kind");
        QTest::newRow("upstart, nothing on the bus") << QStringLiteral("upstart") << QString() << QStringLiteral("upstart");
        QTest::newRow("UPSTART") << QStringLiteral("UPSTART") << QString() << QStringLiteral("upstart");
        QTest::newRow("other, Upstart on the bus")
            << QStringLiteral("openrc") << QStringLiteral("com.ubuntu.Upstart") << QStringLiteral("upstart");
        QTest::newRow("other, nothing on the bus") << QStringLiteral("openrc") << QString() << QStringLiteral("xdg");
        // systemd's name without an answer for its version does not count.
        QTest::newRow("other, mute systemd")
            << QStringLiteral("openrc") << QStringLiteral("org.freedesktop.systemd1") << QStringLiteral("xdg");
    }
    void choiceWithoutSystemd()
    {
        QFETCH(QString, manager);
        QFETCH(QString, busName);
        QFETCH(QString, kind);
        ServiceProcess owner;
        if (!busName.isEmpty())
            QVERIFY(owner.start({busName}));
        QCOMPARE(kindFor(manager), kind);
    }

    void prettyNameDefaultsToTheServiceName()
    {
        ServiceInstance unnamed(nullptr, QStringLiteral("zvPlayer"), QString(), QString(), false,
                                QStringLiteral("/bin/x"), true);
        QCOMPARE(unnamed.getPrettyName(), QStringLiteral("zvPlayer"));
        QCOMPARE(unnamed.getServiceName(), QStringLiteral("zvPlayer"));
        QCOMPARE(unnamed.getBinaryPath(), QStringLiteral("/bin/x"));
        QVERIFY(unnamed.install(false));
        QVERIFY(readFile(QStringLiteral("/etc/systemd/system/zvPlayer.service")).contains("\nDescription=zvPlayer\n"));
        ServiceInstance named(nullptr, QStringLiteral("zvPlayer"), QStringLiteral("The player"), QString(), false,
                              QString(), true);
        QCOMPARE(named.getPrettyName(), QStringLiteral("The player"));
        QVERIFY(named.replace());
        QVERIFY(readFile(QStringLiteral("/etc/systemd/system/zvPlayer.service")).contains("\nDescription=The player\n"));
        QVERIFY(named.remove());
        QVERIFY(!QFile::exists(QStringLiteral("/etc/systemd/system/zvPlayer.service")));
    }

    void mockSwitch_data()
    {
        QTest::addColumn<QString>("value");
        QTest::addColumn<bool>("mocked");
        QTest::newRow("1") << QStringLiteral("1") << true;
        QTest::newRow("true") << QStringLiteral("true") << true;
        QTest::newRow("TRUE") << QStringLiteral("TRUE") << true;
        QTest::newRow("blank 1") << QStringLiteral(" 1") << false;
        QTest::newRow("yes") << QStringLiteral("yes") << false;
        QTest::newRow("0") << QStringLiteral("0") << false;
        QTest::newRow("empty") << QString() << false;
    }
    void mockSwitch()
    {
        QFETCH(QString, value);
        QFETCH(bool, mocked);
        qputenv("ZV_MOCK_SRVC_START_STOP", value.toUtf8());
        SystemctlStub::setFailing({QStringLiteral("start"), QStringLiteral("stop")});
        ServiceInstance service(nullptr, QStringLiteral("zvPlayer"), QString(), QString(), false, QString(), true);
        QCOMPARE(service.start(), mocked);
        QCOMPARE(service.stop(), mocked);
        SystemctlStub::setFailing({});
        const QStringList expected = mocked ? QStringList()
                                            : QStringList{QStringLiteral("start zvPlayer"),
                                                          QStringLiteral("stop zvPlayer")};
        QCOMPARE(SystemctlStub::callLines(), expected);
    }

    void restartWithMockSwitch()
    {
        qputenv("ZV_MOCK_SRVC_START_STOP", "1");
        ServiceInstance service(nullptr, QStringLiteral("zvPlayer"), QString(), QString(), false, QString(), true);
        // Not running: start(), which the switch answers.
        QVERIFY(service.restart());
        QCOMPARE(SystemctlStub::callLines(), QStringList{QStringLiteral("is-active zvPlayer")});
        // Running: the handler's restart, which the switch does not cover.
        SystemctlStub::setActive({QStringLiteral("zvPlayer")});
        SystemctlStub::clearCalls();
        QVERIFY(service.restart());
        QCOMPARE(SystemctlStub::callLines(), (QStringList{QStringLiteral("is-active zvPlayer"),
                                                          QStringLiteral("restart zvPlayer")}));
    }

    void restartWithoutMockSwitch()
    {
        ServiceInstance service(nullptr, QStringLiteral("zvPlayer"), QString(), QString(), false, QString(), true);
        QVERIFY(service.restart());
        QCOMPARE(SystemctlStub::callLines(), (QStringList{QStringLiteral("is-active zvPlayer"),
                                                          QStringLiteral("start zvPlayer")}));
        QCOMPARE(SystemctlStub::active(), QStringList{QStringLiteral("zvPlayer")});
        QVERIFY(service.isRunning());
    }

    void pidOfTheBusName()
    {
        ServiceInstance service(nullptr, QStringLiteral("zvPlayer"), QString(), QString(), false, QString(), true);
        {
            // Not registered: -1 without asking the daemon for a pid (which would warn).
            LogCapture log;
            QCOMPARE(service.getPid(), -1);
            QVERIFY2(!log.contains(QStringLiteral("Error occured")), qPrintable(log.lines().join(QLatin1Char('|'))));
        }
        ServiceProcess player;
        QVERIFY(player.start({QStringLiteral("com.zorvane.tools.zvPlayer")}));
        QCOMPARE(qint64(service.getPid()), player.pid());
    }

    void replaceWhoseRemovalFails()
    {
        qputenv("ZV_SERVICE_MANAGER", "xdg");
        ServiceInstance service(nullptr, QStringLiteral("zvPlayer"), QString(), QString(), false, QString(), true);
        QCOMPARE(handlerKind(service), QStringLiteral("xdg"));
        // A folder of the entry's name cannot be removed as a file.
        QVERIFY(QDir().mkpath(QStringLiteral("/etc/xdg/autostart/zvPlayer.desktop/x")));
        QVERIFY(!service.replace());
        QVERIFY(!QFile::exists(QStringLiteral("/etc/xdg/autostart/zvPlayer.desktop.disabled")));
        QDir(QStringLiteral("/etc/xdg/autostart/zvPlayer.desktop")).removeRecursively();
    }
};

ZV_TEST_MAIN(TestServiceInstance)
#include "tst_serviceinstance.moc"
