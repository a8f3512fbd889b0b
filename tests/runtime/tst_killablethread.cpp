// The killable thread's normal life: its event loop runs, it quits, and
// threadDone() comes once, after the thread has really finished. The 240 s
// watchdog is waited out in test_killablethread_slow.
#include "runtime/killablethread.h"

#include "tests/support/logcapture.h"
#include "tests/support/testsupport.h"

#include <QCoreApplication>
#include <QSignalSpy>

using namespace zvtest;

class Worker : public QObject
{
    Q_OBJECT
public slots:
    void work() { emit worked(QThread::currentThread()); }
signals:
    void worked(QThread *thread);
};

class TestKillableThread : public QObject
{
    Q_OBJECT
private slots:
    void quitsNormally()
    {
        LogCapture log;
        auto *thread = new KillableThread;
        bool finishedAtDone = false;
        QThread *doneIn = nullptr;
        connect(thread, &KillableThread::threadDone, this, [&] {
            finishedAtDone = thread->isFinished();
            doneIn = QThread::currentThread();
        });
        QSignalSpy done(thread, &KillableThread::threadDone);

        Worker worker;
        worker.moveToThread(thread);
        QSignalSpy worked(&worker, &Worker::worked);
        thread->start();
        QMetaObject::invokeMethod(&worker, "work", Qt::QueuedConnection);
        QVERIFY(worked.wait(5000));
        QCOMPARE(worked.first().first().value<QThread *>(), static_cast<QThread *>(thread));

        // A heartbeat event and an event of another type are both harmless.
        QCoreApplication::postEvent(thread, new QEvent(QEvent::Type(1100)));
        QCoreApplication::postEvent(thread, new QEvent(QEvent::Type(1101)));
        QCoreApplication::processEvents();

        worker.moveToThread(QCoreApplication::instance()->thread());
        thread->quit();
        QVERIFY(done.wait(5000));
        QTest::qWait(200);
        QCOMPARE(done.count(), 1);
        QVERIFY(finishedAtDone);
        QCOMPARE(doneIn, QThread::currentThread());
        QCOMPARE(log.count(QStringLiteral("Killing unresponsive thread")), 0);
        // threadDone() means the object may go now.
        delete thread;
    }

    void restartsAfterDone()
    {
        KillableThread thread;
        QSignalSpy done(&thread, &KillableThread::threadDone);
        for (int round = 1; round <= 2; ++round) {
            thread.start();
            QTest::qWait(50);
            thread.quit();
            QVERIFY(done.wait(5000));
            QCOMPARE(done.count(), round);
        }
    }
};

ZV_TEST_MAIN(TestKillableThread)
#include "tst_killablethread.moc"
