#pragma once

#include <QByteArray>
#include <QMetaType>
#include <QSharedPointer>

// Bit mask of buses: 2 PCI, 4 USB, 6 both (the fresh value of a record).
using HWBusType = int;

// One hardware device as the bus mappers and the hot-plug monitor describe it.
struct HWDevice
{
    int vendorId = 0;
    int productId = 0;
    QByteArray vendorName = QByteArrayLiteral("Unknown");
    QByteArray productName = QByteArrayLiteral("Unknown");
    HWBusType busType = 6;
    QByteArray devicePath; // device node, only filled for hot-plugged devices

    bool operator==(const HWDevice &o) const
    {
        return vendorId == o.vendorId && productId == o.productId && vendorName == o.vendorName
            && productName == o.productName && busType == o.busType && devicePath == o.devicePath;
    }
    bool operator!=(const HWDevice &o) const { return !(*this == o); }
};

using HWDevicePtr = QSharedPointer<HWDevice>;

Q_DECLARE_METATYPE(HWDevicePtr)
