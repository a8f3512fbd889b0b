/*
 * Answers device lookups by asking a list of owned bus mappers in the order USB, PCI, udev. That
 * order decides which mapper answers first and how the joined list is sorted.
 */
#include "hardware/hwdevicemapper.h"

#include "hardware/pcidevicemapper_lin.h"
#include "hardware/udevdevicemapper.h"
#include "hardware/usbdevicemapper_lin.h"

namespace {

// Mask `a` lies within mask `b` when every bit of `a` is set in `b`.
bool within(int a, int b)
{
    return (a & b) == a;
}

} // namespace

HWDeviceMapper::HWDeviceMapper()
{
    m_mappers.append(new UsbDeviceMapper);
    m_mappers.append(new PciDeviceMapper);
    m_mappers.append(new UdevDeviceMapper);
}

HWDeviceMapper::~HWDeviceMapper()
{
    while (!m_mappers.isEmpty())
        delete m_mappers.takeLast();
}

HWDevicePtr HWDeviceMapper::getDevice(QString path, HWBusType bus) const
{
    for (const DeviceBusMapper *mapper : m_mappers) {
        // The asked mask must fit inside the mapper's: 6 & 4 is 4, so a USB-only mapper is passed
        // over for bus 6. The first fitting mapper's answer is final, even when null.
        if ((mapper->getAddressingMethods() & DeviceBusMapper::BySysPath) && within(bus, mapper->getBusType()))
            return mapper->getDeviceByPath(path);
    }
    return HWDevicePtr();
}

HWDevicePtr HWDeviceMapper::getDevice(int vendorId, int productId, HWBusType bus) const
{
    for (const DeviceBusMapper *mapper : m_mappers) {
        // Here the test runs the other way: a mapper for bus 4 lies within an asked mask of 6 and
        // is searched.
        if (!(mapper->getAddressingMethods() & DeviceBusMapper::ByIds) || !within(mapper->getBusType(), bus))
            continue;
        const QList<HWDevicePtr> devices = mapper->getAvailableDevices();
        for (const HWDevicePtr &d : devices) {
            if (d->vendorId == vendorId && d->productId == productId)
                return d;
        }
    }
    return HWDevicePtr();
}

QList<HWDevicePtr> HWDeviceMapper::getAvailableDevices(HWBusType bus) const
{
    QList<HWDevicePtr> result;
    for (const DeviceBusMapper *mapper : m_mappers) {
        if (within(mapper->getBusType(), bus))
            result += mapper->getAvailableDevices();
    }
    return result;
}
