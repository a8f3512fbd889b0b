// The supervisor link against the stand-in supervisor on the private bus.

#include "system/wardmoorcomm.h"
#include "tests/support/mocks.h"
#include "tests/support/testsupport.h"

using namespace zvtest;

namespace {

// Destroyed after the client (made before it), so it sees the client gone.
struct AfterExitProbe
{
    ~AfterExitProbe()
    {
        fprintf(stdout, "%s\n", WardmoorComm::Instance() ? "alive" : "null");
        fflush(stdout);
    }
};

} // namespace

ZV_CHILD_FUNCTION(instanceAfterExit)
{
    static AfterExitProbe probe;
    WardmoorComm *comm = WardmoorComm::Instance();
    if (!comm || WardmoorComm::Instance() != comm)
        return 2;
    return 0;
}

class TestWardmoorComm : public QObject
{
    Q_OBJECT

    WardmoorMock m_wardmoor;

private slots:
    void initTestCase()
    {
        ZV_REQUIRE_SYSTEM_BUS();
        QVERIFY(m_wardmoor.start());
    }

    void init()
    {
        m_wardmoor.clearCalls();
        for (const char *m : {"stopToolSync", "restartToolSync", "inhibitCheckingSync"})
            m_wardmoor.setAnswer(QLatin1String(m), QStringLiteral("true"));
    }

    void asynchronousRequests()
    {
        WardmoorComm *comm = WardmoorComm::Instance();
        QVERIFY(comm);
        comm->send(QStringLiteral("zvPlayerKestrand"));
        comm->startToolName(QStringLiteral("zvPlayer"));
        comm->stopToolName(QStringLiteral("zvScreenController"));
        // The plain request is sent even for the supervisor itself.
        comm->restartToolName(QStringLiteral("zvWardmoor"));
        comm->inhibitToolChecking(QStringLiteral("zvPlayer"), true);
        QVERIFY(m_wardmoor.waitForCalls(5));
        QCOMPARE(m_wardmoor.callLines(),
                 (QStringList{QStringLiteral("heartbeat zvPlayerKestrand"), QStringLiteral("startTool zvPlayer"),
                              QStringLiteral("stopTool zvScreenController"), QStringLiteral("restartTool zvWardmoor"),
                              QStringLiteral("inhibitChecking zvPlayer true")}));
        for (const QJsonObject &call : m_wardmoor.calls()) {
            QCOMPARE(call.value(QStringLiteral("path")).toString(), QStringLiteral("/"));
            QCOMPARE(call.value(QStringLiteral("interface")).toString(), QStringLiteral("com.zorvane.tools.zvWardmoor"));
        }
    }

    // Only a normal reply holding the boolean true counts as done.
    void syncAnswers_data()
    {
        QTest::addColumn<QString>("answer");
        QTest::addColumn<bool>("result");
        QTest::newRow("true") << QStringLiteral("true") << true;
        QTest::newRow("false") << QStringLiteral("false") << false;
        QTest::newRow("error reply") << QStringLiteral("error") << false;
        QTest::newRow("no argument") << QStringLiteral("none") << false;
        QTest::newRow("text") << QStringLiteral("text") << false;
    }
    void syncAnswers()
    {
        QFETCH(QString, answer);
        QFETCH(bool, result);
        for (const char *m : {"stopToolSync", "restartToolSync", "inhibitCheckingSync"})
            m_wardmoor.setAnswer(QLatin1String(m), answer);
        WardmoorComm *comm = WardmoorComm::Instance();
        QCOMPARE(comm->stopToolNameSync(QStringLiteral("zvPlayer")), result);
        QCOMPARE(comm->restartToolNameSync(QStringLiteral("zvPlayer")), result);
        QCOMPARE(comm->inhibitToolCheckingSync(QStringLiteral("zvPlayer"), false), result);
        QCOMPARE(m_wardmoor.callLines(),
                 (QStringList{QStringLiteral("stopToolSync zvPlayer"), QStringLiteral("restartToolSync zvPlayer"),
                              QStringLiteral("inhibitCheckingSync zvPlayer false")}));
    }

    // A supervisor that takes the call and never answers: the call gives up
    // after the bus library's time-out and counts as not done.
    void syncCallWithoutAnswer()
    {
        m_wardmoor.setAnswer(QStringLiteral("restartToolSync"), QStringLiteral("hang"));
        QVERIFY(!WardmoorComm::Instance()->restartToolNameSync(QStringLiteral("zvPlayer")));
        QCOMPARE(m_wardmoor.callLines(), QStringList{QStringLiteral("restartToolSync zvPlayer")});
    }

    void supervisorIsNeverAskedToRestartItself()
    {
        WardmoorComm *comm = WardmoorComm::Instance();
        QVERIFY(!comm->restartToolNameSync(QStringLiteral("zvWardmoor")));
        // Another letter case is another tool name: it is asked.
        QVERIFY(comm->restartToolNameSync(QStringLiteral("ZvWardmoor")));
        QCOMPARE(m_wardmoor.callLines(), QStringList{QStringLiteral("restartToolSync ZvWardmoor")});
    }

    void withoutSupervisor()
    {
        m_wardmoor.stop();
        WardmoorComm *comm = WardmoorComm::Instance();
        for (int i = 0; i < 20; ++i)
            comm->send(QStringLiteral("zvPlayerKestrand"));
        QVERIFY(!comm->stopToolNameSync(QStringLiteral("zvPlayer")));
        QVERIFY(!comm->inhibitToolCheckingSync(QStringLiteral("zvPlayer"), true));
        QVERIFY(m_wardmoor.calls().isEmpty());
        QVERIFY(m_wardmoor.start());
    }

    void instanceIsNullAfterExit()
    {
        const ChildResult r = runChildFunction(QStringLiteral("instanceAfterExit"));
        QVERIFY2(r.exitedWith(0), r.err.constData());
        QCOMPARE(r.out, QByteArray("null\n"));
    }
};

ZV_TEST_MAIN(TestWardmoorComm)
#include "tst_dbuswardmoor.moc"
