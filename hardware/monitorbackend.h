#pragma once

#include "hardware/hwdevice.h"

#include <QObject>

class UdevMonitor;

// The one listener of the process, null when there is none.
extern UdevMonitor *p_monitor;

// Holds the listener in the hot-plug monitor's worker thread.
class MonitorBackend : public QObject
{
    Q_OBJECT
public:
    explicit MonitorBackend(QObject *parent = nullptr);
    ~MonitorBackend() override;

public slots:
    void startMonitoring();
    void stopMonitoring();

signals:
    void deviceAdded(HWDevicePtr device);
    void deviceRemoved(HWDevicePtr device);
};
