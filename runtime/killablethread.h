#pragma once

// A worker thread with a watchdog: its event loop proves every 10 s that it
// still runs; after 240 s without proof (or a heartbeat event of type 1100
// posted to this object) the owner's thread terminates it.

#include <QThread>
#include <QTimer>

class KillableThread : public QThread
{
    Q_OBJECT
public:
    KillableThread();
    ~KillableThread() override;

signals:
    // The worker has ended (normally or by force); emitted in the owner's
    // thread once the thread has really finished, so the object may go.
    void threadDone();

protected:
    void customEvent(QEvent *event) override;
    void run() override;

private slots:
    void init();
    void deinit();
    void doTerminate();
    void onFinished();

private:
    QTimer *mHeartbeatTimer = nullptr;
    QTimer mWatchdogTimer;
    qint64 mWatchdogInterval = 240000;
};
