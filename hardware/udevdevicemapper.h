#pragma once

#include "hardware/devicebusmapper.h"

struct udev;

// Looks one device up by its sysfs path in the udev device database.
class UdevDeviceMapper : public DeviceBusMapper
{
public:
    UdevDeviceMapper();
    ~UdevDeviceMapper() override;
    UdevDeviceMapper(const UdevDeviceMapper &) = delete;
    UdevDeviceMapper &operator=(const UdevDeviceMapper &) = delete;

    // Record with the ids and database names of the device; null without ids or context.
    HWDevicePtr getDeviceByPath(const QString &path) const override;
    QList<HWDevicePtr> getAvailableDevices() const override; // always empty
    HWBusType getBusType() const override { return 6; }
    int getAddressingMethods() const override { return BySysPath; }

private:
    struct udev *m_udev = nullptr;
};
