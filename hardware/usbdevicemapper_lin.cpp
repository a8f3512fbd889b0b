#include "hardware/usbdevicemapper_lin.h"

#include "hardware/idfilereader.h"


#include <libusb.h>

const char *const ZV_USB_IDS_FILE = "/usr/share/hwdata/usb.ids";

bool buildUsbCache(QList<HWDevicePtr> *devices)
{
    if (!devices)
        return false;
    if (libusb_init(nullptr) < 0)
        return false;
    libusb_device **list = nullptr;
    const ssize_t count = libusb_get_device_list(nullptr, &list);
    if (count < 0) {
        libusb_exit(nullptr);
        return false;
    }
    for (ssize_t i = 0; i < count; ++i) {
        libusb_device_descriptor descriptor;
        if (libusb_get_device_descriptor(list[i], &descriptor) < 0)
            continue;
        HWDevicePtr device(new HWDevice);
        device->vendorId = descriptor.idVendor;
        device->productId = descriptor.idProduct;
        device->busType = 4;
        devices->append(device);
    }
    libusb_free_device_list(list, 1);
    libusb_exit(nullptr);
    return true;
}

bool setUsbVendorName(int vendorId, QList<HWDevicePtr> *devices, const QByteArray &name)
{
    return hwids::setVendorName(vendorId, devices, name);
}

bool setUsbProductName(int vendorId, int productId, QList<HWDevicePtr> *devices, const QByteArray &name)
{
    return hwids::setProductName(vendorId, productId, devices, name);
}

HWDevicePtr UsbDeviceMapper::getDeviceByPath(const QString &) const
{
    return HWDevicePtr();
}

QList<HWDevicePtr> UsbDeviceMapper::getAvailableDevices() const
{
    QList<HWDevicePtr> devices;
    if (!buildUsbCache(&devices))
        return QList<HWDevicePtr>();
    // Without the id file the devices are still there, only without names.
    hwids::nameFromIdFile(QString::fromLatin1(ZV_USB_IDS_FILE), &devices, &setUsbVendorName, &setUsbProductName);
    return devices;
}
