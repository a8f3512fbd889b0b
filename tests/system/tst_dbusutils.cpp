// The tool's bus name, the common details object and the bus queries, on the
// private system bus with real processes owning names.

#include "system/commondetails.h"
#include "system/dbusutils.h"
#include "tests/support/mocks.h"
#include "tests/support/testsupport.h"

#include <QCoreApplication>
#include <QDBusConnectionInterface>

#include <csignal>

using namespace zvtest;

// Claims the name with the quiet flag and instance from the arguments, prints
// the result, then keeps the name until stdin closes or 20 s pass.
ZV_CHILD_FUNCTION(claim)
{
    const QStringList args = childArguments();
    const bool quiet = args.value(0) == QLatin1String("quiet");
    const int instance = args.value(1, QStringLiteral("-1")).toInt();
    const bool ok = DBusUtils::claimDBusService(QCoreApplication::instance(), quiet, instance);
    fprintf(stdout, "%s\n", ok ? "claimed" : "refused");
    fflush(stdout);
    return ok ? 0 : 1;
}

ZV_CHILD_FUNCTION(queriesWithoutBus)
{
    if (DBusUtils::isBusDaemonRunning(QDBusConnection::SystemBus))
        return 2;
    if (DBusUtils::isBusServiceRunning(QStringLiteral("org.freedesktop.DBus"), QDBusConnection::SystemBus))
        return 3;
    if (DBusUtils::isZVBusServiceRunning(QStringLiteral("zvPlayer")))
        return 4;
    if (DBusUtils::getPIDOfZorvaneService(QStringLiteral("com.zorvane.tools.zvPlayer")) != -1)
        return 5;
    if (DBusUtils::getPropertyFromBusService(QStringLiteral("a.b"), QStringLiteral("/"), QStringLiteral("a.b"),
                                             QStringLiteral("x")).isValid())
        return 6;
    DBusUtils::triggerConfigReload();
    return 0;
}

class TestDBusUtils : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase()
    {
        ZV_REQUIRE_SYSTEM_BUS();
    }

    void busName_data()
    {
        QTest::addColumn<int>("instance");
        QTest::addColumn<QString>("name");
        QTest::newRow("none") << -1 << QStringLiteral("com.zorvane.tools.zvPlayerKestrand");
        QTest::newRow("zero") << 0 << QStringLiteral("com.zorvane.tools.zvPlayerKestrand0");
        QTest::newRow("two") << 2 << QStringLiteral("com.zorvane.tools.zvPlayerKestrand2");
        QTest::newRow("minus two") << -2 << QStringLiteral("com.zorvane.tools.zvPlayerKestrand-2");
    }
    void busName()
    {
        QFETCH(int, instance);
        QFETCH(QString, name);
        QCOMPARE(DBusUtils::getToolBusName(instance), name);
        QCOMPARE(DBusUtils::getPreferedZVBusType(), QDBusConnection::SystemBus);
    }

    // A claimed name carries "/" and /CommonDetails with the tool's version.
    void claimSucceedsAndPublishesVersion()
    {
        const QString name = QStringLiteral("com.zorvane.tools.zvPlayerKestrand7");
        BackgroundProcess child;
        QVERIFY(child.start(QCoreApplication::applicationFilePath(),
                            {QStringLiteral("--zv-child"), QStringLiteral("claimHold"), QStringLiteral("loud"),
                             QStringLiteral("7")}));
        QVERIFY2(PrivateBus::waitForName(name), readFile(child.logFile()).constData());
        QTRY_COMPARE(DBusUtils::getPropertyFromBusService(name, QStringLiteral("/CommonDetails"),
                                                          QStringLiteral("com.zorvane.CommonDetails"),
                                                          QStringLiteral("Version"))
                         .toString(),
                     QStringLiteral("11.5.3"));
        QCOMPARE(DBusUtils::getPIDOfZorvaneService(name), child.pid());
        QVERIFY(DBusUtils::isBusServiceRunning(name, QDBusConnection::SystemBus));
        QVERIFY(DBusUtils::isZVBusServiceRunning(QStringLiteral("zvPlayerKestrand7")));
        // The name is taken: a second instance is refused with both messages.
        const ChildResult second = runChildFunction(QStringLiteral("claim"), QProcessEnvironment::systemEnvironment(),
                                                    30000, {QStringLiteral("loud"), QStringLiteral("7")});
        QVERIFY(second.exitedWith(1));
        QVERIFY2(second.err.contains("Could not register service. \"com.zorvane.tools.zvPlayerKestrand7\" Maybe "
                                     "another instance is already running?"),
                 second.err.constData());
        QVERIFY2(second.err.contains("Could not register service ' \"com.zorvane.tools.zvPlayerKestrand7\" '. "
                                     "Maybe another instance is already running?"),
                 second.err.constData());
        // The first instance keeps its name.
        QCOMPARE(DBusUtils::getPIDOfZorvaneService(name), child.pid());
        child.stop();
    }

    void quietClaimWritesOnlyTheWarning()
    {
        QVERIFY(QDBusConnection::systemBus().registerService(QStringLiteral("com.zorvane.tools.zvPlayerKestrand9")));
        const ChildResult r = runChildFunction(QStringLiteral("claim"), QProcessEnvironment::systemEnvironment(),
                                               30000, {QStringLiteral("quiet"), QStringLiteral("9")});
        QVERIFY(r.exitedWith(1));
        QVERIFY(r.err.contains("Could not register service. "));
        QVERIFY(!r.err.contains("Could not register service '"));
        QDBusConnection::systemBus().unregisterService(QStringLiteral("com.zorvane.tools.zvPlayerKestrand9"));
    }

    void claimWithoutBusDaemon_data()
    {
        QTest::addColumn<bool>("quiet");
        QTest::newRow("loud") << false;
        QTest::newRow("quiet") << true;
    }
    void claimWithoutBusDaemon()
    {
        QFETCH(bool, quiet);
        const ChildResult r = runChildFunction(QStringLiteral("claim"), environmentWithoutBus(), 30000,
                                               {quiet ? QStringLiteral("quiet") : QStringLiteral("loud")});
        QVERIFY2(r.exitedWith(1), r.err.constData());
        QVERIFY(r.err.contains("Could not connect to dbus daemon"));
        QCOMPARE(r.err.contains("Could not connect to the dbus daemon."), !quiet);
    }

    void queriesWithoutBusDaemon()
    {
        const ChildResult r = runChildFunction(QStringLiteral("queriesWithoutBus"), environmentWithoutBus());
        QVERIFY2(r.exitedWith(0), r.err.constData());
    }

    // An object that cannot be registered: false, with what was done left in place.
    void claimWhoseObjectFails_data()
    {
        QTest::addColumn<QString>("path");
        QTest::newRow("/") << QStringLiteral("/");
        QTest::newRow("/CommonDetails") << QStringLiteral("/CommonDetails");
    }
    void claimWhoseObjectFails()
    {
        QFETCH(QString, path);
        const ChildResult r = runChildFunction(QStringLiteral("claimObjectTaken"), QProcessEnvironment::systemEnvironment(),
                                               30000, {path});
        QVERIFY2(r.exitedWith(0), r.err.constData());
        QVERIFY(r.err.contains("Could not register dbus object"));
        QVERIFY(r.err.contains("Could not register object on the bus."));
    }

    void commonDetailsIsOnePerProcess()
    {
        // The parents outlive the test: the object stays the process's one.
        QObject *first = new QObject(QCoreApplication::instance());
        QObject *second = new QObject(QCoreApplication::instance());
        CommonDetails *a = CommonDetails::Instance(first);
        CommonDetails *b = CommonDetails::Instance(second);
        QCOMPARE(a, b);
        QCOMPARE(a->parent(), first);
        QCOMPARE(a->getToolVersion(), QStringLiteral("11.5.3"));
        QCOMPARE(QString::fromLatin1(a->metaObject()->classInfo(a->metaObject()->indexOfClassInfo("D-Bus Interface")).value()),
                 QStringLiteral("com.zorvane.CommonDetails"));
    }

    void ownerOfAName()
    {
        ServiceProcess service;
        QVERIFY(service.start({QStringLiteral("com.zorvane.tools.zvPlayer")}));
        QCOMPARE(DBusUtils::getPIDOfZorvaneService(QStringLiteral("com.zorvane.tools.zvPlayer")), service.pid());
        QCOMPARE(DBusUtils::getPIDOfService(QStringLiteral("com.zorvane.tools.zvPlayer"), QDBusConnection::SystemBus),
                 service.pid());
        QVERIFY(DBusUtils::isZVBusServiceRunning(QStringLiteral("zvPlayer")));
        service.stop();
        QTRY_VERIFY(!DBusUtils::isZVBusServiceRunning(QStringLiteral("zvPlayer")));
    }

    void ownerOfAnUnownedName()
    {
        QTest::ignoreMessage(QtWarningMsg,
                             QRegularExpression(QStringLiteral("^Error occured while trying to read DBus information of "
                                                               "service 'com.zorvane.tools.zvNobody': .+")));
        QCOMPARE(DBusUtils::getPIDOfZorvaneService(QStringLiteral("com.zorvane.tools.zvNobody")), qint64(-1));
    }

    void pidOfCaller()
    {
        // A message naming our own unique connection: this process.
        const QDBusMessage own = QDBusMessage::createMethodCall(QDBusConnection::systemBus().baseService(),
                                                                QStringLiteral("/"), QStringLiteral("a.b"),
                                                                QStringLiteral("c"));
        QCOMPARE(DBusUtils::getPIDOfCaller(QDBusConnection::systemBus(), own), quint32(::getpid()));
        const QDBusMessage gone = QDBusMessage::createMethodCall(QStringLiteral(":1.999999"), QStringLiteral("/"),
                                                                 QStringLiteral("a.b"), QStringLiteral("c"));
        QCOMPARE(DBusUtils::getPIDOfCaller(QDBusConnection::systemBus(), gone), quint32(0));
    }

    void propertyReadFailures()
    {
        // No such service: an error reply, so nothing.
        QVERIFY(!DBusUtils::getPropertyFromBusService(QStringLiteral("com.zorvane.tools.zvNobody"), QStringLiteral("/"),
                                                      QStringLiteral("a.b"), QStringLiteral("x"))
                     .isValid());
        // A service that does not answer: the read gives up while it is still
        // frozen, with nothing.
        ServiceProcess service;
        QVERIFY(service.start({QStringLiteral("com.zorvane.tools.zvFrozen")}));
        ::kill(pid_t(service.pid()), SIGSTOP);
        const QVariant v = DBusUtils::getPropertyFromBusService(QStringLiteral("com.zorvane.tools.zvFrozen"),
                                                                QStringLiteral("/CommonDetails"),
                                                                QStringLiteral("com.zorvane.CommonDetails"),
                                                                QStringLiteral("Version"));
        ::kill(pid_t(service.pid()), SIGCONT);
        QVERIFY(!v.isValid());
    }

    void addObject()
    {
        QTest::ignoreMessage(QtDebugMsg, "Object is null");
        QVERIFY(!DBusUtils::addDBusObject(nullptr, QStringLiteral("/x"), QStringLiteral("a.b")));
        QObject object;
        QVERIFY(DBusUtils::addDBusObject(&object, QStringLiteral("/zvtest/object"), QStringLiteral("com.zorvane.Test")));
        QVERIFY(QDBusConnection::systemBus().objectRegisteredAt(QStringLiteral("/zvtest/object")) == &object);
        // The path is taken: refused, and the first object stays.
        QObject other;
        QTest::ignoreMessage(QtWarningMsg, "Could not register dbus object");
        QVERIFY(!DBusUtils::addDBusObject(&other, QStringLiteral("/zvtest/object"), QStringLiteral("com.zorvane.Test")));
        QVERIFY(QDBusConnection::systemBus().objectRegisteredAt(QStringLiteral("/zvtest/object")) == &object);
        QDBusConnection::systemBus().unregisterObject(QStringLiteral("/zvtest/object"));
    }

    void configReload()
    {
        // The private daemon accepts ReloadConfig: nothing to warn about.
        DBusUtils::triggerConfigReload();
    }
};

// Claims and then holds the name while the parent looks at it.
ZV_CHILD_FUNCTION(claimHold)
{
    const QStringList args = childArguments();
    if (!DBusUtils::claimDBusService(QCoreApplication::instance(), args.value(0) == QLatin1String("quiet"),
                                     args.value(1, QStringLiteral("-1")).toInt()))
        return 1;
    QTimer::singleShot(60000, QCoreApplication::instance(), &QCoreApplication::quit);
    return QCoreApplication::exec();
}

// A path already taken by another object: the claim fails after the name.
ZV_CHILD_FUNCTION(claimObjectTaken)
{
    const QString path = childArguments().value(0);
    QObject other;
    if (!QDBusConnection::systemBus().registerObject(path, &other, QDBusConnection::ExportAllContents))
        return 3;
    if (DBusUtils::claimDBusService(QCoreApplication::instance(), false, 5))
        return 1;
    // The name stays registered, and "/" when it was ours.
    if (DBusUtils::getPIDOfZorvaneService(QStringLiteral("com.zorvane.tools.zvPlayerKestrand5")) != ::getpid())
        return 2;
    if (path == QLatin1String("/CommonDetails")
        && QDBusConnection::systemBus().objectRegisteredAt(QStringLiteral("/")) != QCoreApplication::instance())
        return 4;
    return 0;
}

ZV_TEST_MAIN(TestDBusUtils)
#include "tst_dbusutils.moc"
