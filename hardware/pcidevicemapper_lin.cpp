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
    QByteArray line = f.readLine();
    f.close();
    line.replace('\n', QByteArray());
    line = line.trimmed();
    if (line.startsWith("0x") || line.startsWith("0X"))
        line.remove(0, 2);
    bool ok = false;
    const uint value = line.toUInt(&ok, 16);
    if (!ok || line.isEmpty())
        return false;
    *id = int(value);
    return true;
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
    QFile ids(QString::fromLatin1(ZV_PCI_IDS_FILE));
    if (ids.open(QIODevice::ReadOnly)) {
        hwids::readIdFile(ids, &devices, &setPciVendorName, &setPciProductName);
        ids.close();
    }
    return devices;
}
