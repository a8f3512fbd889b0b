// Checks the test support itself, so a failing test elsewhere is about the
// code under test and not about its fixture.
#include "tests/support/testsupport.h"

#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QProcess>

#include <csignal>

using namespace zvtest;

ZV_CHILD_FUNCTION(printRoots)
{
    printf("%s|%s|%s\n", qgetenv("ZV_DATA_ROOT").constData(), qgetenv("ZV_INSTALL_ROOT").constData(),
           childArguments().join(QLatin1Char(',')).toUtf8().constData());
    return 7;
}

ZV_CHILD_FUNCTION(busName)
{
    if (!QDBusConnection::systemBus().isConnected())
        return 3;
    return QDBusConnection::systemBus().interface()->isServiceRegistered(QStringLiteral("org.zvtest.Owner")) ? 0 : 4;
}

class TestSupport : public QObject
{
    Q_OBJECT
private slots:
    void rootsAreTemporary()
    {
        const QString tmp = TestEnvironment::instance().tempDir();
        QVERIFY(qEnvironmentVariable("ZV_DATA_ROOT").startsWith(tmp));
        QVERIFY(qEnvironmentVariable("ZV_INSTALL_ROOT").startsWith(tmp));
        QVERIFY(qEnvironmentVariable("ZORVANE_PATH_PREFIX").startsWith(tmp));
        QVERIFY(qEnvironmentVariable("PATH").startsWith(TestEnvironment::instance().stubDir()));
    }

    void stubRecordsArguments()
    {
        StubProgram::install(QStringLiteral("zvstub"), QStringLiteral("echo answer; exit 3"));
        QProcess p;
        p.start(QStringLiteral("zvstub"), {QStringLiteral("a b"), QString(), QStringLiteral("c")});
        QVERIFY(p.waitForFinished());
        QCOMPARE(p.exitCode(), 3);
        QCOMPARE(p.readAllStandardOutput(), QByteArray("answer\n"));
        const QList<QStringList> calls = StubProgram::calls(QStringLiteral("zvstub"));
        QCOMPARE(calls.size(), 1);
        QCOMPARE(calls.first(), (QStringList{QStringLiteral("a b"), QString(), QStringLiteral("c")}));
        StubProgram::clearCalls(QStringLiteral("zvstub"));
        QVERIFY(StubProgram::calls(QStringLiteral("zvstub")).isEmpty());
    }

    void childProcesses()
    {
        ChildResult forked = runInChild([] { printf("hello\n"); return 5; });
        QVERIFY(forked.exitedWith(5));
        QCOMPARE(forked.out, QByteArray("hello\n"));

        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("ZV_DATA_ROOT"), QStringLiteral("/other/data"));
        ChildResult r = runChildFunction(QStringLiteral("printRoots"), env, 30000, {QStringLiteral("x")});
        QVERIFY2(r.exitedWith(7), r.err.constData());
        QVERIFY(r.out.startsWith("/other/data|" + qgetenv("ZV_INSTALL_ROOT") + "|x"));

        ChildResult crashed = runInChild([] { ::raise(SIGABRT); return 0; });
        QCOMPARE(crashed.signal, int(SIGABRT));
    }

    void privateBus()
    {
        ZV_REQUIRE_SYSTEM_BUS();
        QVERIFY(QDBusConnection::systemBus().isConnected());
        QVERIFY(QDBusConnection::systemBus().registerService(QStringLiteral("org.zvtest.Owner")));
        ChildResult r = runChildFunction(QStringLiteral("busName"));
        QVERIFY2(r.exitedWith(0), r.err.constData());
    }

    void mounts()
    {
        QVERIFY(inPrivateMountNamespace());
        const QString dir = TestEnvironment::instance().makeDir(QStringLiteral("mnt"));
        QVERIFY(writeFile(dir + QStringLiteral("/old"), "x"));
        QVERIFY(mountTmpfs(dir));
        QVERIFY(!QFile::exists(dir + QStringLiteral("/old")));
        QVERIFY(unmount(dir));
        QVERIFY(QFile::exists(dir + QStringLiteral("/old")));

        const QString over = overlayDir(QStringLiteral("/usr/bin"));
        QVERIFY(!over.isEmpty());
        QVERIFY(!StubProgram::installAt(over, QStringLiteral("zv-overlay-probe")).isEmpty());
        QVERIFY(QFile::exists(QStringLiteral("/usr/bin/zv-overlay-probe")));
        QVERIFY(unmount(QStringLiteral("/usr/bin")));
        QVERIFY(!QFile::exists(QStringLiteral("/usr/bin/zv-overlay-probe")));
    }
};

ZV_TEST_MAIN(TestSupport)
#include "tst_support.moc"
