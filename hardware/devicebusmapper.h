#pragma once

#include "hardware/hwdevice.h"

#include <QList>
#include <QString>

// Finds a device by its sysfs path.
class SysPathMapper
{
public:
    // The device at the absolute sysfs path, or null when it is not known.
    virtual HWDevicePtr getDeviceByPath(const QString &path) const = 0;
    virtual ~SysPathMapper() = default;
};

// A mapper of one bus (or of the udev database).
class DeviceBusMapper : public SysPathMapper
{
public:
    // Addressing methods a mapper reports.
    enum { ByIds = 2, BySysPath = 4 };

    // Every device of the bus, named from the id file; empty on failure.
    virtual QList<HWDevicePtr> getAvailableDevices() const = 0;
    // The bus mask the mapper covers.
    virtual HWBusType getBusType() const = 0;
    // ByIds and/or BySysPath.
    virtual int getAddressingMethods() const = 0;
};
