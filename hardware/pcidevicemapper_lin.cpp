#include "hardware/pcidevicemapper_lin.h"

#include "hardware/idfilereader.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

const char *const ZV_PCI_IDS_FILE = "/usr/share/hwdata/pci.ids";
const char *const ZV_PCI_SYSFS_DIR = "/sys/bus/pci/devices";

namespace {

// The first line of a sysfs id file as a number ("0x8086" as sysfs writes it).
bool readSysfsId(const QString &path, int *id)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return false;
    const QByteArray line = f.readLine();
    f.close();
    return hwids::parseSysfsId(line, id);
}

} // namespace

bool buildPciCache(QList<HWDevicePtr> *devices)
{
    if (!devices)
        return false;
    const QDir dir(QString::fromLatin1(ZV_PCI_SYSFS_DIR));
    const QFileInfoList entries = dir.entryInfoList(QDir::Dirs | QDir::NoDotAndDotDot, QDir::Name);
    for (const QFileInfo &entry : entries) {
        const QString vendorFile = entry.absoluteFilePath() + QStringLiteral("/vendor");
        const QString deviceFile = entry.absoluteFilePath() + QStringLiteral("/device");
        if (!QFileInfo::exists(vendorFile) || !QFileInfo::exists(deviceFile))
            continue;
        int vendorId = 0, productId = 0;
        if (!readSysfsId(vendorFile, &vendorId) || !readSysfsId(deviceFile, &productId))
            continue;
        HWDevicePtr device(new HWDevice);
        device->vendorId = vendorId;
        device->productId = productId;
        device->busType = 2;
        devices->append(device);
    }
    return true;
}

bool setPciVendorName(int vendorId, QList<HWDevicePtr> *devices, const QByteArray &name)
{
    return hwids::setVendorName(vendorId, devices, name);
}

bool setPciProductName(int vendorId, int productId, QList<HWDevicePtr> *devices, const QByteArray &name)
{
    return hwids::setProductName(vendorId, productId, devices, name);
}

HWDevicePtr PciDeviceMapper::getDeviceByPath(const QString &) const
{
    return HWDevicePtr();
}

QList<HWDevicePtr> PciDeviceMapper::getAvailableDevices() const
{
    QList<HWDevicePtr> devices;
    buildPciCache(&devices);
    // Without the id file the devices are still there, only without names.
    hwids::nameFromIdFile(QString::fromLatin1(ZV_PCI_IDS_FILE), &devices, &setPciVendorName, &setPciProductName);
    return devices;
}
