#pragma once

#include "hardware/hwdevice.h"

#include <QList>

class QIODevice;

namespace hwids {

using VendorNamer = bool (*)(int vendorId, QList<HWDevicePtr> *devices, const QByteArray &name);
using ProductNamer = bool (*)(int vendorId, int productId, QList<HWDevicePtr> *devices, const QByteArray &name);

// Reads a usb.ids / pci.ids style file line by line from `file` and names the
// records of `devices` through the two namers. Class, language and other
// sections that follow the vendor list name nothing. False for a null list.
bool readIdFile(QIODevice &file, QList<HWDevicePtr> *devices, VendorNamer setVendor, ProductNamer setProduct);

// Names the records from the id file at `path`; a file that cannot be read
// leaves them unnamed, as they were.
void nameFromIdFile(const QString &path, QList<HWDevicePtr> *devices, VendorNamer setVendor, ProductNamer setProduct);

// Reads the first line of a sysfs id file ("0x8086" and a line feed, as the
// kernel writes it) as a hexadecimal number; false when it is no such number.
bool parseSysfsId(QByteArray line, int *id);

// Sets vendorName of every record with that vendor id; true when one changed.
bool setVendorName(int vendorId, QList<HWDevicePtr> *devices, const QByteArray &name);
// Sets productName of every record with both ids; true when one changed.
bool setProductName(int vendorId, int productId, QList<HWDevicePtr> *devices, const QByteArray &name);

} // namespace hwids
