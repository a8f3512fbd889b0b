// The killable thread's 240 s watchdog, waited out once for all its cases:
// a blocked worker is terminated, one that posts heartbeat events is not,
// an event of another type does not count, a responsive loop never fires it.
#include "runtime/killablethread.h"

#include "tests/support/logcapture.h"
#include "tests/support/testsupport.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QSignalSpy>

#include <atomic>

using namespace zvtest;

namespace {
std::atomic<bool> g_release{false};
}

// Blocks its thread, posting an event of `eventType` to the thread object
// every `everySeconds` (0: never), until the test releases it.
class Blocker : public QObject
{
    Q_OBJECT
public:
    Blocker(QObject *threadObject, int eventType, int everySeconds)
        : mThreadObject(threadObject), mEventType(eventType), mEvery(everySeconds)
    {
    }
public slots:
    void block()
    {
        for (int s = 1; !g_release.load(); ++s) {
            QThread::sleep(1);
            if (mEvery > 0 && s % mEvery == 0)
                QCoreApplication::postEvent(mThreadObject, new QEvent(QEvent::Type(mEventType)));
        }
    }

private:
    QObject *mThreadObject;
    int mEventType;
    int mEvery;
};

class WatchdogScenario : public QObject
{
    Q_OBJECT
private slots:
    void watchdog()
    {
        LogCapture log;
        KillableThread silent, heartbeats, otherEvents, responsive;
        QSignalSpy silentDone(&silent, &KillableThread::threadDone);
        QSignalSpy heartbeatsDone(&heartbeats, &KillableThread::threadDone);
        QSignalSpy otherDone(&otherEvents, &KillableThread::threadDone);
        QSignalSpy responsiveDone(&responsive, &KillableThread::threadDone);

        Blocker b1(&silent, 1100, 0), b2(&heartbeats, 1100, 30), b3(&otherEvents, 1101, 30);
        b1.moveToThread(&silent);
        b2.moveToThread(&heartbeats);
        b3.moveToThread(&otherEvents);
        for (KillableThread *t : {&silent, &heartbeats, &otherEvents, &responsive})
            t->start();
        QElapsedTimer clock;
        clock.start();
        for (Blocker *b : {&b1, &b2, &b3})
            QMetaObject::invokeMethod(b, "block", Qt::QueuedConnection);

        // The silent ones go once 240 s have passed since their last sign of
        // life, not before.
        QVERIFY(silentDone.wait(280000));
        const qint64 killedAfter = clock.elapsed();
        QVERIFY2(killedAfter > 235000, QByteArray::number(killedAfter));
        if (otherDone.isEmpty())
            QVERIFY(otherDone.wait(10000));
        QVERIFY(silent.isFinished());
        QVERIFY(otherEvents.isFinished());
        QCOMPARE(log.count(QStringLiteral("Killing unresponsive thread. This might lead to problems.")), 2);
        QCOMPARE(log.count(QStringLiteral("Thread could not be killed. Application might crash...")), 0);

        // The others were started at the same time: give their watchdogs
        // more than the margin to prove they do not fire.
        QTest::qWait(20000);
        QVERIFY(heartbeatsDone.isEmpty());
        QVERIFY(responsiveDone.isEmpty());
        QVERIFY(heartbeats.isRunning());
        QVERIFY(responsive.isRunning());

        g_release = true;
        heartbeats.quit();
        responsive.quit();
        QVERIFY(heartbeatsDone.wait(10000));
        if (responsiveDone.isEmpty())
            QVERIFY(responsiveDone.wait(10000));
        QCOMPARE(log.count(QStringLiteral("Killing unresponsive thread")), 2);
    }
};

// A forced termination unwinds the worker's stack without telling the
// sanitizer, whose thread-exit code then trips over the stale stack poison
// of its alternate signal stack; and GLib's dispatcher complains about the
// sources of a thread that never cleaned up. Neither is a fault of the code
// under test, so the scenario runs in a child without either.
ZV_CHILD_FUNCTION(watchdogScenario)
{
    WatchdogScenario scenario;
    char name[] = "watchdogScenario";
    char *argv[] = {name, nullptr};
    return QTest::qExec(&scenario, 1, argv);
}

class TestKillableThreadSlow : public QObject
{
    Q_OBJECT
private slots:
    void watchdog()
    {
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        QString asan = env.value(QStringLiteral("ASAN_OPTIONS"));
        asan += QString(asan.isEmpty() ? "" : ":") + QStringLiteral("use_sigaltstack=0");
        env.insert(QStringLiteral("ASAN_OPTIONS"), asan);
        env.insert(QStringLiteral("QT_NO_GLIB"), QStringLiteral("1"));
        const ChildResult r = runChildFunction(QStringLiteral("watchdogScenario"), env, 360000);
        QVERIFY2(r.exitedWith(0), (r.out + r.err).constData());
    }
};

ZV_TEST_MAIN(TestKillableThreadSlow)
#include "tst_killablethread_slow.moc"
