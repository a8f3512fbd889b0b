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

// Sets vendorName of every record with that vendor id; true when one changed.
bool setVendorName(int vendorId, QList<HWDevicePtr> *devices, const QByteArray &name);
// Sets productName of every record with both ids; true when one changed.
bool setProductName(int vendorId, int productId, QList<HWDevicePtr> *devices, const QByteArray &name);

} // namespace hwids
