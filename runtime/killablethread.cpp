#include "runtime/killablethread.h"

#include "system/misccommon.h"

#include <QDebug>
#include <QEvent>

KillableThread::KillableThread()
    : QThread(nullptr)
{
    mWatchdogTimer.setInterval(int(mWatchdogInterval));
    connect(&mWatchdogTimer, &QTimer::timeout, this, &KillableThread::doTerminate);
    connect(this, &QThread::finished, &mWatchdogTimer, &QTimer::stop);
    // threadDone() must wait until the thread has really ended, so that the
    // owner may delete this object on it: report from the owner's thread.
    connect(this, &QThread::finished, this, &KillableThread::onFinished);
}

KillableThread::~KillableThread() = default;

void KillableThread::run()
{
    init();
    exec();
    QMetaObject::invokeMethod(&mWatchdogTimer, "stop", Qt::QueuedConnection);
    deinit();
}

void KillableThread::init()
{
    mHeartbeatTimer = new QTimer;
    mHeartbeatTimer->start(10000);
    // The lambda runs in the owner's thread (this object's), where the watchdog lives.
    connect(mHeartbeatTimer, &QTimer::timeout, this,
            [this] { QMetaObject::invokeMethod(&mWatchdogTimer, "start"); });
    QThread::setTerminationEnabled(true);
    if (mWatchdogInterval != 0)
        QMetaObject::invokeMethod(&mWatchdogTimer, "start", Qt::QueuedConnection);
}

void KillableThread::customEvent(QEvent *event)
{
    if (event && event->type() == MiscCommon::getHeartbeatEventType() && mWatchdogInterval != 0)
        mWatchdogTimer.start();
}

void KillableThread::doTerminate()
{
    mWatchdogTimer.stop();
    qCritical("Killing unresponsive thread. This might lead to problems.");
    terminate();
    if (!wait(2000))
        qCritical("Thread could not be killed. Application might crash...");
    deinit();
}

void KillableThread::deinit()
{
    if (mHeartbeatTimer) {
        mHeartbeatTimer->deleteLater();
        mHeartbeatTimer = nullptr;
    }
}

void KillableThread::onFinished()
{
    // finished() is emitted from the ending thread itself; wait() returns
    // once it is through.
    wait();
    emit threadDone();
}
