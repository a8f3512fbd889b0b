#pragma once

#include "hardware/hwdevice.h"

#include <QObject>

class QThread;
class MonitorBackend;

// Reports hot-plugged devices from the kernel's uevents. The events are read
// on a worker thread of the monitor's own; the signals arrive in the thread
// the monitor lives in. At most one monitor exists in a process at a time.
class DeviceMonitor : public QObject
{
    Q_OBJECT
public:
    explicit DeviceMonitor(QObject *parent = nullptr);
    ~DeviceMonitor() override;

    // Starts the worker thread, which opens the netlink socket.
    void start();
    // Ends the worker thread and waits for it; no signal follows.
    void stop();

signals:
    void deviceAdded(HWDevicePtr device);
    void deviceRemoved(HWDevicePtr device);

private:
    QThread *m_thread = nullptr;
    MonitorBackend *m_backend = nullptr;
};
