// Reads arbitrary text as a usb.ids / pci.ids file against a few records.
#include "hardware/idfilereader.h"

#include <QBuffer>
#include <QByteArray>

#include <cstddef>
#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    QByteArray text(reinterpret_cast<const char *>(data), int(size));
    QList<HWDevicePtr> devices;
    for (int ids : {0x0000, 0x000c, 0x8086, 0xffff}) {
        HWDevicePtr d(new HWDevice);
        d->vendorId = ids;
        // Flips the low byte, so vendor 0x8086 gets product 0x8079.
        d->productId = ids ^ 0x00ff;
        devices << d;
    }
    QBuffer buffer(&text);
    buffer.open(QIODevice::ReadOnly);
    // The reader must report success whatever the bytes, so malformed text also has to return
    // true.
    if (!hwids::readIdFile(buffer, &devices, &hwids::setVendorName, &hwids::setProductName))
        std::abort();
    // Reading may name the four records but must not add or drop one.
    if (devices.size() != 4)
        std::abort();
    return 0;
}
