/*
 * Runs a parentless backend on a worker thread and relays its signals; the thread must end before
 * the backend is stopped and deleted from the owner's thread.
 */
#include "hardware/devicemonitor.h"

#include "hardware/monitorbackend.h"

#include <QCoreApplication>
#include <QEvent>
#include <QThread>

DeviceMonitor::DeviceMonitor(QObject *parent)
    : QObject(parent)
{
    // Signals that cross threads are queued, and Qt can only queue argument types it knows by
    // name.
    qRegisterMetaType<HWDevicePtr>("HWDevicePtr");
    m_thread = new QThread(this);
    m_backend = new MonitorBackend(nullptr);
    m_backend->moveToThread(m_thread);
    connect(m_thread, &QThread::started, m_backend, &MonitorBackend::startMonitoring);
    connect(m_backend, &MonitorBackend::deviceAdded, this, &DeviceMonitor::deviceAdded);
    connect(m_backend, &MonitorBackend::deviceRemoved, this, &DeviceMonitor::deviceRemoved);
}

DeviceMonitor::~DeviceMonitor()
{
    if (m_thread->isRunning())
        stop();
    m_backend->stopMonitoring();
    delete m_backend;
    m_backend = nullptr;
}

void DeviceMonitor::start()
{
    m_thread->start(QThread::LowestPriority);
}

void DeviceMonitor::stop()
{
    m_thread->quit();
    // Waiting here ensures that the worker's event loop no longer runs the backend.
    m_thread->wait();
    m_backend->stopMonitoring();
    // Events the worker thread queued before it ended are not delivered any more.
    QCoreApplication::removePostedEvents(this, QEvent::MetaCall);
}
