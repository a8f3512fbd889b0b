#pragma once

#include "hardware/hwdevice.h"

#include <QList>
#include <QString>
#include <QVector>

class DeviceBusMapper;

// The catalogue of the box's devices over the USB, PCI and udev mappers.
// Nothing is cached: every question enumerates the buses again.
class HWDeviceMapper
{
public:
    HWDeviceMapper();
    ~HWDeviceMapper();
    HWDeviceMapper(const HWDeviceMapper &) = delete;
    HWDeviceMapper &operator=(const HWDeviceMapper &) = delete;

    // The device at a sysfs path, from the first path-addressing mapper whose bus holds `bus`; null otherwise.
    HWDevicePtr getDevice(QString path, HWBusType bus) const;
    // The first listed device with both ids among the mappers within `bus`; null when none.
    HWDevicePtr getDevice(int vendorId, int productId, HWBusType bus) const;
    // The devices of every mapper whose bus lies within `bus`, USB before PCI.
    QList<HWDevicePtr> getAvailableDevices(HWBusType bus) const;

private:
    QVector<DeviceBusMapper *> m_mappers;
};
