#pragma once

#include "hardware/hwdevice.h"

#include <QObject>

class QSocketNotifier;

// Listener of the kernel's device events (uevents) on a netlink socket of its
// own. Lives in the hot-plug monitor's worker thread.
class UdevMonitor : public QObject
{
    Q_OBJECT
public:
    // What one event means to the listener's receivers.
    enum EventAction { NoAction = 0, DeviceAddedAction = 1, DeviceRemovedAction = 2 };

    // Netlink sender of one datagram.
    struct Sender
    {
        quint32 portId = 0;
        quint32 groups = 0;
    };

    // The largest datagram read; a longer one is dropped whole.
    static constexpr int MaxEventSize = 16384;

    explicit UdevMonitor(QObject *parent = nullptr);
    ~UdevMonitor() override;

    // True for a datagram of the kernel itself: port id 0 on the kernel's uevent group.
    static bool isKernelSender(const Sender &sender);
    // Parses one uevent datagram into a fresh record, stored in `device` when it
    // is given, and tells whether it reports an addition, a removal or neither.
    static EventAction parseEvent(const QByteArray &datagram, HWDevicePtr *device);
    // Reads exactly one datagram from the netlink descriptor `fd` into `datagram`
    // (at most MaxEventSize bytes) with its sender; returns the datagram's full
    // size, or -1 when nothing could be read. `truncated` tells that it was longer.
    static int receiveDatagram(int fd, QByteArray *datagram, Sender *sender, bool *truncated);
    // Accepts, parses and signals one datagram; false when it was ignored.
    bool handleDatagram(const QByteArray &datagram, const Sender &sender);

    // The netlink descriptor, -1 while none is open.
    int socketDescriptor() const { return m_fd; }
    bool isRunning() const { return m_running; }

public slots:
    void startMonitoring();
    void stopMonitoring();

signals:
    void deviceAdded(HWDevicePtr device);
    void deviceRemoved(HWDevicePtr device);

private slots:
    void parseDeviceEvent();

private:
    bool openSocket();
    void watchSocket();

    bool m_running = false;
    QSocketNotifier *m_notifier = nullptr;
    int m_fd = -1;
};
