#include "hardware/udevmonitor.h"

#include <QDebug>
#include <QLoggingCategory>
#include <QSocketNotifier>

#include <cerrno>
#include <climits>
#include <cstring>
#include <linux/netlink.h>
#include <sys/socket.h>
#include <sys/uio.h>
#include <unistd.h>

Q_LOGGING_CATEGORY(lcUdevMonitor, "hw.monitors.udev", QtDebugMsg)

namespace {

// The kernel's uevent multicast group.
constexpr quint32 KernelUeventGroup = 1;
// Datagrams read per wake-up before the event loop gets its turn again.
constexpr int MaxDatagramsPerWakeUp = 64;

} // namespace

UdevMonitor::UdevMonitor(QObject *parent)
    : QObject(parent)
{
}

UdevMonitor::~UdevMonitor()
{
    m_running = false;
    delete m_notifier;
    m_notifier = nullptr;
    if (m_fd >= 0)
        ::close(m_fd);
    m_fd = -1;
}

bool UdevMonitor::isKernelSender(const Sender &sender)
{
    // Only the kernel sends from port id 0; udevd and any other process that
    // writes to the group have a port id of their own.
    return sender.portId == 0 && sender.groups == KernelUeventGroup;
}

UdevMonitor::EventAction UdevMonitor::parseEvent(const QByteArray &datagram, HWDevicePtr *device)
{
    HWDevicePtr record(new HWDevice);
    if (device)
        *device = record;
    QByteArray action;
    const QList<QByteArray> pieces = datagram.split('\0');
    for (const QByteArray &raw : pieces) {
        const QByteArray piece = raw.trimmed();
        if (piece.isEmpty() || !piece.contains('='))
            continue;
        const QList<QByteArray> parts = piece.split('=');
        const QByteArray key = parts.at(0).trimmed();
        const QByteArray value = parts.at(1).trimmed();
        if (key == "ACTION") {
            if (value == "change")
                return NoAction;
            action = value;
        } else if (key == "DEVNAME") {
            // The node name must stay below /dev.
            if (value.startsWith('/') || value.contains(".."))
                qCWarning(lcUdevMonitor) << "refusing device name outside /dev:" << value;
            else
                record->devicePath = QByteArrayLiteral("/dev/") + value;
        } else if (key == "NAME") {
            record->productName = value;
        } else if (key == "PRODUCT") {
            const QList<QByteArray> ids = value.split('/');
            if (ids.size() == 4) {
                bool ok = false;
                record->vendorId = int(ids.at(1).toUInt(&ok, 16));
                if (!ok)
                    record->vendorId = 0;
                record->productId = int(ids.at(2).toUInt(&ok, 16));
                if (!ok)
                    record->productId = 0;
            }
        }
        qCDebug(lcUdevMonitor) << piece;
    }
    if (action == "add")
        return DeviceAddedAction;
    if (action == "remove")
        return DeviceRemovedAction;
    return NoAction;
}

int UdevMonitor::receiveDatagram(int fd, QByteArray *datagram, Sender *sender, bool *truncated)
{
    if (fd < 0 || !datagram)
        return -1;
    datagram->resize(MaxEventSize);
    sockaddr_nl addr;
    std::memset(&addr, 0, sizeof addr);
    iovec iov;
    iov.iov_base = datagram->data();
    iov.iov_len = size_t(datagram->size());
    msghdr msg;
    std::memset(&msg, 0, sizeof msg);
    msg.msg_name = &addr;
    msg.msg_namelen = sizeof addr;
    msg.msg_iov = &iov;
    msg.msg_iovlen = 1;
    ssize_t n;
    do {
        // MSG_TRUNC makes the kernel report the datagram's real length.
        n = ::recvmsg(fd, &msg, MSG_DONTWAIT | MSG_TRUNC);
    } while (n < 0 && errno == EINTR);
    if (n < 0) {
        datagram->clear();
        return -1;
    }
    const bool cut = (msg.msg_flags & MSG_TRUNC) || n > MaxEventSize;
    datagram->resize(int(qMin<ssize_t>(n, MaxEventSize)));
    if (truncated)
        *truncated = cut;
    if (sender) {
        sender->portId = addr.nl_pid;
        sender->groups = addr.nl_groups;
    }
    return int(qMin<ssize_t>(n, INT_MAX));
}

bool UdevMonitor::handleDatagram(const QByteArray &datagram, const Sender &sender)
{
    if (!isKernelSender(sender)) {
        qCDebug(lcUdevMonitor, "ignoring uevent datagram from port id %u, groups %u", sender.portId,
                sender.groups);
        return false;
    }
    HWDevicePtr device;
    const EventAction action = parseEvent(datagram, &device);
    if (action == NoAction)
        return false;
    if (action == DeviceAddedAction)
        emit deviceAdded(device);
    else
        emit deviceRemoved(device);
    qCDebug(lcUdevMonitor) << "Danke dere";
    return true;
}

void UdevMonitor::startMonitoring()
{
    qCDebug(lcUdevMonitor) << "void UdevMonitor::startMonitoring()";
    if (m_fd >= 0) {
        // Started again after a stop: the socket is still open, but the
        // thread's event loop is a new one, so the notifier is made anew.
        delete m_notifier;
        m_notifier = nullptr;
        watchSocket();
        m_running = true;
        return;
    }
    m_running = openSocket();
}

void UdevMonitor::stopMonitoring()
{
    m_running = false;
}

bool UdevMonitor::openSocket()
{
    m_fd = ::socket(AF_NETLINK, SOCK_DGRAM | SOCK_CLOEXEC | SOCK_NONBLOCK, NETLINK_KOBJECT_UEVENT);
    if (m_fd < 0) {
        qDebug("error while opening netlink socket: %s", std::strerror(errno));
        return false;
    }
    const int bufferSize = 16777216;
    (void)::setsockopt(m_fd, SOL_SOCKET, SO_RCVBUFFORCE, &bufferSize, sizeof bufferSize);
    sockaddr_nl addr;
    std::memset(&addr, 0, sizeof addr);
    addr.nl_family = AF_NETLINK;
    addr.nl_pid = 0;
    addr.nl_groups = KernelUeventGroup;
    if (::bind(m_fd, reinterpret_cast<sockaddr *>(&addr), sizeof addr) != 0) {
        qWarning("bind failed: %s", std::strerror(errno));
        ::close(m_fd);
        m_fd = -1;
        return false;
    }
    watchSocket();
    return true;
}

void UdevMonitor::watchSocket()
{
    // The datagrams are read with recvmsg, one per event, so the notifier
    // only tells when one is waiting.
    m_notifier = new QSocketNotifier(m_fd, QSocketNotifier::Read, this);
    connect(m_notifier, &QSocketNotifier::activated, this, &UdevMonitor::parseDeviceEvent);
}

void UdevMonitor::parseDeviceEvent()
{
    for (int i = 0; i < MaxDatagramsPerWakeUp; ++i) {
        QByteArray datagram;
        Sender sender;
        bool truncated = false;
        const int size = receiveDatagram(m_fd, &datagram, &sender, &truncated);
        if (size < 0)
            return;
        if (truncated) {
            qCWarning(lcUdevMonitor, "dropping a uevent of %d bytes, more than the %d bytes an event may hold",
                      size, MaxEventSize);
            continue;
        }
        handleDatagram(datagram, sender);
    }
}
