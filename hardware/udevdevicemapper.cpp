#include "hardware/udevdevicemapper.h"

#include <QLoggingCategory>

#include <libudev.h>

Q_LOGGING_CATEGORY(lcUdevMapper, "hw.busmappers.impl.udev", QtInfoMsg)

namespace {

bool parseHex(const char *text, int *value)
{
    bool ok = false;
    const uint v = QByteArray(text).trimmed().toUInt(&ok, 16);
    if (!ok)
        return false;
    *value = int(v);
    return true;
}

} // namespace

UdevDeviceMapper::UdevDeviceMapper()
    : m_udev(udev_new())
{
    if (!m_udev)
        qCDebug(lcUdevMapper) << "Failed to initialize udev support";
}

UdevDeviceMapper::~UdevDeviceMapper()
{
    if (m_udev)
        udev_unref(m_udev);
}

HWDevicePtr UdevDeviceMapper::getDeviceByPath(const QString &path) const
{
    if (!m_udev)
        return HWDevicePtr();
    struct udev_device *dev = udev_device_new_from_syspath(m_udev, path.toUtf8().constData());
    if (!dev)
        return HWDevicePtr();
    const char *vendorName = udev_device_get_property_value(dev, "ID_VENDOR_FROM_DATABASE");
    const char *modelName = udev_device_get_property_value(dev, "ID_MODEL_FROM_DATABASE");
    const char *vendorId = udev_device_get_property_value(dev, "ID_VENDOR_ID");
    const char *modelId = udev_device_get_property_value(dev, "ID_MODEL_ID");
    HWDevicePtr result;
    if (vendorId && *vendorId && modelId && *modelId) {
        qCDebug(lcUdevMapper).noquote().nospace()
            << "udevdeviceMapper get device: " << (vendorName ? vendorName : "") << ' '
            << (modelName ? modelName : "") << ' ' << vendorId << ' ' << modelId;
        HWDevicePtr device(new HWDevice);
        if (vendorName)
            device->vendorName = QByteArray(vendorName);
        if (modelName)
            device->productName = QByteArray(modelName);
        if (parseHex(vendorId, &device->vendorId) && parseHex(modelId, &device->productId))
            result = device;
    }
    udev_device_unref(dev);
    return result;
}

QList<HWDevicePtr> UdevDeviceMapper::getAvailableDevices() const
{
    return QList<HWDevicePtr>();
}
