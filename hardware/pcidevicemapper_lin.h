#pragma once

#include "hardware/devicebusmapper.h"

// PCI devices from sysfs, named from the PCI id file.
class PciDeviceMapper : public DeviceBusMapper
{
public:
    HWDevicePtr getDeviceByPath(const QString &path) const override; // always null
    QList<HWDevicePtr> getAvailableDevices() const override;
    HWBusType getBusType() const override { return 2; }
    int getAddressingMethods() const override { return ByIds; }
    ~PciDeviceMapper() override = default;
};

// The PCI id file and the sysfs folder of the PCI devices.
extern const char *const ZV_PCI_IDS_FILE;
extern const char *const ZV_PCI_SYSFS_DIR;

// Appends one record per readable PCI device of sysfs; false only for a null list.
bool buildPciCache(QList<HWDevicePtr> *devices);
bool setPciVendorName(int vendorId, QList<HWDevicePtr> *devices, const QByteArray &name);
bool setPciProductName(int vendorId, int productId, QList<HWDevicePtr> *devices, const QByteArray &name);
