// Feeds arbitrary datagrams to the uevent parser and the listener's acceptance
// rule, as a kernel (or anybody sending to the uevent group) could.
#include "hardware/udevmonitor.h"

#include <QByteArray>
#include <QLoggingCategory>

#include <cstddef>
#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerInitialize(int *, char ***)
{
    QLoggingCategory::setFilterRules(QStringLiteral("hw.monitors.udev*=false\ndefault*=false"));
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QByteArray datagram(reinterpret_cast<const char *>(data), int(size));
    HWDevicePtr device;
    const UdevMonitor::EventAction action = UdevMonitor::parseEvent(datagram, &device);
    if (!device)
        std::abort();
    if (action != UdevMonitor::NoAction && action != UdevMonitor::DeviceAddedAction
        && action != UdevMonitor::DeviceRemovedAction)
        std::abort();
    // A device node never leaves /dev.
    if (!device->devicePath.isEmpty() && (!device->devicePath.startsWith("/dev/") || device->devicePath.contains("..")))
        std::abort();
    UdevMonitor monitor;
    monitor.handleDatagram(datagram, UdevMonitor::Sender{0, 1});
    return 0;
}
