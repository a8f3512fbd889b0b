#pragma once

#include "hardware/devicebusmapper.h"

// USB devices through libusb, named from the USB id file.
class UsbDeviceMapper : public DeviceBusMapper
{
public:
    HWDevicePtr getDeviceByPath(const QString &path) const override; // always null
    QList<HWDevicePtr> getAvailableDevices() const override;
    HWBusType getBusType() const override { return 4; }
    int getAddressingMethods() const override { return ByIds; }
    ~UsbDeviceMapper() override = default;
};

// The USB id file that names the devices.
extern const char *const ZV_USB_IDS_FILE;

// Appends one fresh record per USB device; false for a null list or when libusb cannot enumerate.
bool buildUsbCache(QList<HWDevicePtr> *devices);
bool setUsbVendorName(int vendorId, QList<HWDevicePtr> *devices, const QByteArray &name);
bool setUsbProductName(int vendorId, int productId, QList<HWDevicePtr> *devices, const QByteArray &name);
