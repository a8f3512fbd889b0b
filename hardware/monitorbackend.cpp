/*
 * Publishes one udev listener through the process-wide p_monitor, passes its signals on, and
 * routes start and stop through that pointer, doing nothing when it is null.
 */
#include "hardware/monitorbackend.h"

#include "hardware/udevmonitor.h"

UdevMonitor *p_monitor = nullptr;

MonitorBackend::MonitorBackend(QObject *parent)
    : QObject(parent)
{
    // As a child, the listener moves along when the backend changes threads.
    p_monitor = new UdevMonitor(this);
    connect(p_monitor, &UdevMonitor::deviceAdded, this, &MonitorBackend::deviceAdded);
    connect(p_monitor, &UdevMonitor::deviceRemoved, this, &MonitorBackend::deviceRemoved);
}

MonitorBackend::~MonitorBackend()
{
    // Only this backend's own listener is unpublished.
    if (p_monitor && p_monitor->parent() == this)
        p_monitor = nullptr;
}

void MonitorBackend::startMonitoring()
{
    if (p_monitor)
        p_monitor->startMonitoring();
}

void MonitorBackend::stopMonitoring()
{
    if (p_monitor)
        p_monitor->stopMonitoring();
}
