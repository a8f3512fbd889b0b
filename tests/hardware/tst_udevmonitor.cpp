/*
 * Tests the uevent monitor at three levels: parsing of hand-built datagrams, filtering by sender,
 * and real netlink traffic. The first two call UdevMonitor directly in the test process, with no
 * socket involved. The traffic tests run as child functions in separate processes, each of which
 * moves into its own network namespace before it creates a monitor, and the parent slots judge
 * them by exit code and error output. The helpers at the top build datagrams, send them from user
 * space and run ip to make the kernel emit events of its own.
 */
#include "hardware/devicemonitor.h"
#include "hardware/monitorbackend.h"
#include "hardware/udevmonitor.h"
#include "tests/hardware/hwtestutil.h"
#include "tests/support/logcapture.h"
#include "tests/support/testsupport.h"

#include <QElapsedTimer>
#include <QSignalSpy>
#include <QStandardPaths>

#include <atomic>
#include <cerrno>
#include <cstring>
#include <linux/netlink.h>
#include <sched.h>
#include <sys/socket.h>
#include <unistd.h>

// Lets the enum serve as a QTest data column and be fetched back in parseEvent().
Q_DECLARE_METATYPE(UdevMonitor::EventAction)

namespace {

// Builds the wire form the parser expects, with every piece, the last included, closed by a NUL
// byte. For example, {"a@/b", "X=1"} becomes 10 bytes: 5 + 1 for the header and 3 + 1 for the
// field.
QByteArray uevent(std::initializer_list<const char *> pieces)
{
    QByteArray d;
    for (const char *p : pieces) {
        d += p;
        d += '\0';
    }
    return d;
}

// A user-space netlink socket in the uevent family; -1 on failure.
int userSpaceSender()
{
    const int fd = ::socket(AF_NETLINK, SOCK_DGRAM | SOCK_CLOEXEC, NETLINK_KOBJECT_UEVENT);
    if (fd < 0)
        return -1;
    sockaddr_nl self;
    std::memset(&self, 0, sizeof self);
    // nl_pid stays 0, so bind() lets the kernel assign a non-zero port id. That id is what sets
    // this sender apart from the kernel, whose messages carry port id 0.
    self.nl_family = AF_NETLINK;
    if (::bind(fd, reinterpret_cast<sockaddr *>(&self), sizeof self) != 0) {
        ::close(fd);
        return -1;
    }
    return fd;
}

// Sends one datagram to the uevent group, as udevd or any process could.
bool sendToGroup(int fd, const QByteArray &datagram)
{
    sockaddr_nl to;
    std::memset(&to, 0, sizeof to);
    to.nl_family = AF_NETLINK;
    // nl_groups is a bit mask, so 1 addresses the first multicast group.
    to.nl_groups = 1;
    // True only if the whole datagram was accepted; a failed send returns -1, which matches no
    // size.
    return ::sendto(fd, datagram.constData(), size_t(datagram.size()), 0, reinterpret_cast<sockaddr *>(&to),
                    sizeof to) == datagram.size();
}

int runIp(const QStringList &args)
{
    // With explicit directories given, findExecutable() looks only there and ignores PATH.
    const QString ip = QStandardPaths::findExecutable(QStringLiteral("ip"),
                                                      {QStringLiteral("/usr/sbin"), QStringLiteral("/sbin"),
                                                       QStringLiteral("/usr/bin"), QStringLiteral("/bin")});
    const zvtest::ChildResult r = zvtest::runProgram(ip, args);
    if (!r.exitedWith(0))
        std::fprintf(stderr, "ip %s failed: %s\n", qPrintable(args.join(QLatin1Char(' '))), r.err.constData());
    return r.exitedWith(0) ? 0 : 1;
}

// Waits until `spy` holds at least `count` signals.
bool waitFor(QSignalSpy &spy, int count, int timeoutMs = 10000)
{
    // One wait() ends at the first new signal, so the loop repeats it until enough have arrived.
    // wait() also runs the event loop, which delivers signals queued from another thread. The
    // timeout is checked between slices of 100 ms, and a spy that is already full returns at once.
    QElapsedTimer t;
    t.start();
    while (spy.count() < count && t.elapsed() < timeoutMs)
        spy.wait(100);
    return spy.count() >= count;
}

// If it were accepted, this event would yield the path /dev/zvtest-fake, a name distinctive enough
// to search for in a child's output.
const QByteArray FakeAdd = uevent({"add@/devices/virtual/misc/zvfake", "ACTION=add", "DEVNAME=zvtest-fake"});

} // namespace

// ---------------------------------------------------------------- children in a private network namespace

// Datagram boundaries on the monitor's own socket: back-to-back datagrams
// stay apart and an oversized one is reported and dropped whole.
ZV_CHILD_FUNCTION(netlinkDatagrams)
{
    // Must come before the monitor exists: a netlink socket belongs to the namespace it was
    // created in, so an earlier one would still hear the host's devices.
    HW_CHECK(::unshare(CLONE_NEWNET) == 0);
    UdevMonitor monitor;
    monitor.startMonitoring();
    HW_CHECK(monitor.isRunning());
    const int fd = monitor.socketDescriptor();
    HW_CHECK(fd >= 0);
    const int sender = userSpaceSender();
    HW_CHECK(sender >= 0);

    const QByteArray first = uevent({"add@/a", "ACTION=add", "DEVNAME=first"});
    const QByteArray oversized(UdevMonitor::MaxEventSize + 5000, 'x');
    const QByteArray third = uevent({"remove@/c", "ACTION=remove", "DEVNAME=third"});
    // All three are queued before the first read, so a reader that merged or split datagrams would
    // be caught.
    HW_CHECK(sendToGroup(sender, first));
    HW_CHECK(sendToGroup(sender, oversized));
    HW_CHECK(sendToGroup(sender, third));

    QByteArray datagram;
    UdevMonitor::Sender from;
    // Starts out true, so the first read has to clear it rather than leave it alone.
    bool truncated = true;
    HW_CHECK_EQ(UdevMonitor::receiveDatagram(fd, &datagram, &from, &truncated), first.size());
    HW_CHECK(datagram == first);
    HW_CHECK(!truncated);
    HW_CHECK(from.portId != 0);
    HW_CHECK_EQ(from.groups, 1u);
    HW_CHECK(!UdevMonitor::isKernelSender(from));

    // The return value is the length that was sent, MaxEventSize + 5000, while the buffer holds
    // only the first MaxEventSize bytes.
    HW_CHECK_EQ(UdevMonitor::receiveDatagram(fd, &datagram, &from, &truncated), oversized.size());
    HW_CHECK(truncated);
    HW_CHECK_EQ(datagram.size(), int(UdevMonitor::MaxEventSize));

    // The third datagram arrives intact, so the cut-off tail of the second did not spill into this
    // read.
    HW_CHECK_EQ(UdevMonitor::receiveDatagram(fd, &datagram, &from, &truncated), third.size());
    HW_CHECK(datagram == third);
    HW_CHECK(!truncated);

    // Nothing more is waiting, and the read does not block.
    HW_CHECK_EQ(UdevMonitor::receiveDatagram(fd, &datagram, &from, &truncated), -1);
    ::close(sender);
    return 0;
}

// The whole monitor on real kernel events of virtual network devices made in
// the namespace; a user-space datagram sent first never shows.
ZV_CHILD_FUNCTION(kernelEvents)
{
    HW_CHECK(::unshare(CLONE_NEWNET) == 0);
    DeviceMonitor monitor;
    QSignalSpy added(&monitor, &DeviceMonitor::deviceAdded);
    QSignalSpy removed(&monitor, &DeviceMonitor::deviceRemoved);
    // Receivers hear the monitor in the thread it lives in, never in the worker thread.
    std::atomic<int> foreignThread{0};
    // Connected without a context object, the lambda runs directly in whichever thread emits the
    // signal. The counter is atomic because a wrong emission would come from another thread.
    const auto noteThread = [&foreignThread](const HWDevicePtr &) {
        if (QThread::currentThread() != QCoreApplication::instance()->thread())
            ++foreignThread;
    };
    QObject::connect(&monitor, &DeviceMonitor::deviceAdded, noteThread);
    QObject::connect(&monitor, &DeviceMonitor::deviceRemoved, noteThread);
    monitor.start();
    QElapsedTimer t;
    t.start();
    // The monitor comes up in its worker thread, so its state is polled. Nothing may be sent
    // before the socket is open, since multicast messages are not kept for listeners that join
    // later.
    while ((!p_monitor || p_monitor->socketDescriptor() < 0 || !p_monitor->isRunning()) && t.elapsed() < 5000)
        QThread::msleep(10);
    HW_CHECK(p_monitor && p_monitor->isRunning());

    const int sender = userSpaceSender();
    HW_CHECK(sender >= 0);
    // Sent ahead of the real events: the socket delivers in order, so once the veth signals appear
    // this one has already been dealt with.
    HW_CHECK(sendToGroup(sender, FakeAdd));
    // Longer than any event: dropped whole, whoever sent it.
    HW_CHECK(sendToGroup(sender, QByteArray(UdevMonitor::MaxEventSize + 100, 'y')));
    ::close(sender);

    HW_CHECK(runIp({"link", "add", "zvta", "type", "veth", "peer", "name", "zvtb"}) == 0);
    HW_CHECK(waitFor(added, 2));
    // The kernel announces both ends; everything else a veth pair brings are
    // its queues. The forged datagram came first and is not among them.
    for (const QList<QVariant> &args : qAsConst(added)) {
        const HWDevicePtr d = args.at(0).value<HWDevicePtr>();
        HW_CHECK(d);
        // Network devices have no device node, hence no path. A forged event that slipped through
        // would fail here.
        HW_CHECK(d->devicePath.isEmpty());
        HW_CHECK_EQ(d->busType, 6);
    }
    HW_CHECK(removed.isEmpty());

    // A rename is a "move": neither added nor removed.
    HW_CHECK(runIp({"link", "set", "zvta", "name", "zvtc"}) == 0);
    // Deleting one end of a veth pair removes its peer too, so every added object should be
    // matched by a removal.
    HW_CHECK(runIp({"link", "del", "zvtc"}) == 0);
    HW_CHECK(waitFor(removed, added.count()));
    // waitFor() proves only "at least"; the pause lets surplus removals arrive before the exact
    // comparison.
    QTest::qWait(300);
    HW_CHECK_EQ(removed.count(), added.count());

    // After stop() nothing more is signalled.
    monitor.stop();
    const int before = added.count();
    HW_CHECK(runIp({"link", "add", "zvtd", "type", "veth", "peer", "name", "zvte"}) == 0);
    QTest::qWait(500);
    HW_CHECK_EQ(added.count(), before);

    // Started again, the monitor hears the kernel on the socket it kept open.
    const int fd = p_monitor->socketDescriptor();
    monitor.start();
    t.restart();
    while (!p_monitor->isRunning() && t.elapsed() < 5000)
        QThread::msleep(10);
    HW_CHECK_EQ(p_monitor->socketDescriptor(), fd);
    // Drops the earlier removals; otherwise the wait for two would be satisfied at once. The two
    // awaited are zvtd and its peer zvte.
    removed.clear();
    HW_CHECK(runIp({"link", "del", "zvtd"}) == 0);
    HW_CHECK(waitFor(removed, 2));
    // Checked last, so that it covers the signals from before and after the restart.
    HW_CHECK_EQ(foreignThread.load(), 0);
    return 0;
}

// ---------------------------------------------------------------- tests

class TestUdevMonitor : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase()
    {
        // Needed for the pointer to travel through queued signals and to be recorded by
        // QSignalSpy.
        qRegisterMetaType<HWDevicePtr>("HWDevicePtr");
        QLoggingCategory::setFilterRules(QStringLiteral("hw.monitors.udev.debug=true"));
    }

    void parseEvent_data()
    {
        QTest::addColumn<QByteArray>("datagram");
        QTest::addColumn<UdevMonitor::EventAction>("action");
        QTest::addColumn<int>("vendorId");
        QTest::addColumn<int>("productId");
        QTest::addColumn<QByteArray>("productName");
        QTest::addColumn<QByteArray>("devicePath");

        const QByteArray unknown("Unknown");
        // PRODUCT is split at the slashes and read as hexadecimal: of 3/46d/c52b/111 the second
        // part gives vendor 0x46d (1133) and the third product 0xc52b (50475). The quotes around
        // NAME are kept, and DEVNAME gets /dev/ in front.
        QTest::newRow("input device added")
            << uevent({"add@/devices/pci0000:00/usb1/1-1/input/input5/event5", "ACTION=add",
                      "DEVPATH=/devices/pci0000:00/usb1/1-1/input/input5/event5", "SUBSYSTEM=input",
                      "PRODUCT=3/46d/c52b/111", "NAME=\"Logitech USB Receiver\"", "DEVNAME=input/event5", "SEQNUM=4711"})
            << UdevMonitor::DeviceAddedAction << 0x46d << 0xc52b << QByteArray("\"Logitech USB Receiver\"")
            << QByteArray("/dev/input/event5");
        // Taken by the same positions, 46d/c52b/1201 would give vendor 0xc52b and product 0x1201,
        // so both ids must stay 0.
        QTest::newRow("usb device added: three-part PRODUCT sets no ids")
            << uevent({"add@/devices/pci0000:00/usb1/1-2", "ACTION=add", "SUBSYSTEM=usb", "PRODUCT=46d/c52b/1201",
                      "DEVNAME=bus/usb/001/004"})
            << UdevMonitor::DeviceAddedAction << 0 << 0 << unknown << QByteArray("/dev/bus/usb/001/004");
        QTest::newRow("removed") << uevent({"remove@/devices/x", "ACTION=remove", "DEVNAME=sdb"})
                                 << UdevMonitor::DeviceRemovedAction << 0 << 0 << unknown << QByteArray("/dev/sdb");
        for (const char *action : {"bind", "unbind", "change", "move", "online", "offline"}) {
            const QByteArray a = QByteArray("ACTION=") + action;
            // None of these counts as added or removed, yet the path is still filled in, except
            // for "change", where DEVNAME after the ACTION field leaves no path.
            QTest::newRow(action) << uevent({"x@/devices/x", a.constData(), "DEVNAME=sdb"}) << UdevMonitor::NoAction
                                  << 0 << 0 << unknown << (QByteArray(action) == "change" ? QByteArray() : QByteArray("/dev/sdb"));
        }
        // Even an empty datagram yields a device object, holding only the defaults.
        QTest::newRow("empty read") << QByteArray() << UdevMonitor::NoAction << 0 << 0 << unknown << QByteArray();
        // The verb in the "add@" header does not decide the action; only an ACTION field does.
        QTest::newRow("no ACTION") << uevent({"add@/devices/x", "DEVNAME=sdb"}) << UdevMonitor::NoAction << 0 << 0
                                   << unknown << QByteArray("/dev/sdb");
        QTest::newRow("later ACTION wins") << uevent({"ACTION=remove", "ACTION=add"}) << UdevMonitor::DeviceAddedAction
                                           << 0 << 0 << unknown << QByteArray();
        QTest::newRow("PRODUCT without slashes") << uevent({"ACTION=add", "PRODUCT=46d"}) << UdevMonitor::DeviceAddedAction
                                                 << 0 << 0 << unknown << QByteArray();
        // The parts are converted separately: "zz" is not hexadecimal and gives vendor 0, while
        // c52b is still read as the product.
        QTest::newRow("PRODUCT with a bad part") << uevent({"ACTION=add", "PRODUCT=3/zz/c52b/1"})
                                                 << UdevMonitor::DeviceAddedAction << 0 << 0xc52b << unknown << QByteArray();
        // The value ends at the second "=", so "right" is lost.
        QTest::newRow("NAME holding =") << uevent({"ACTION=add", "NAME=left=right"}) << UdevMonitor::DeviceAddedAction
                                        << 0 << 0 << QByteArray("left") << QByteArray();
        // Keys are case-sensitive: "action=remove" does not override the earlier add, and
        // "devname" sets no path.
        QTest::newRow("lower-case key") << uevent({"ACTION=add", "devname=sdb", "action=remove"})
                                        << UdevMonitor::DeviceAddedAction << 0 << 0 << unknown << QByteArray();
        QTest::newRow("blanks around keys and values")
            << uevent({" ACTION = add ", "\tDEVNAME =  input/event3 "}) << UdevMonitor::DeviceAddedAction << 0 << 0
            << unknown << QByteArray("/dev/input/event3");
        // A rejected DEVNAME costs the device only its path; the event is still reported as an
        // addition.
        QTest::newRow("DEVNAME climbing out of /dev")
            << uevent({"ACTION=add", "DEVNAME=../etc/shadow"}) << UdevMonitor::DeviceAddedAction << 0 << 0 << unknown
            << QByteArray();
        QTest::newRow("DEVNAME with .. inside") << uevent({"ACTION=add", "DEVNAME=input/../../run/x"})
                                                << UdevMonitor::DeviceAddedAction << 0 << 0 << unknown << QByteArray();
        QTest::newRow("absolute DEVNAME") << uevent({"ACTION=add", "DEVNAME=/etc/passwd"})
                                          << UdevMonitor::DeviceAddedAction << 0 << 0 << unknown << QByteArray();
    }

    void parseEvent()
    {
        QFETCH(QByteArray, datagram);
        HWDevicePtr device;
        const UdevMonitor::EventAction action = UdevMonitor::parseEvent(datagram, &device);
        QTEST(action, "action");
        QVERIFY(device);
        QTEST(device->vendorId, "vendorId");
        QTEST(device->productId, "productId");
        // The same for every row: PRODUCT sets the vendor's number, never its name.
        QCOMPARE(device->vendorName, QByteArray("Unknown"));
        QTEST(device->productName, "productName");
        QTEST(device->devicePath, "devicePath");
        QCOMPARE(device->busType, 6);
    }

    void onlyTheKernelIsHeard_data()
    {
        QTest::addColumn<uint>("portId");
        QTest::addColumn<uint>("groups");
        QTest::addColumn<bool>("heard");
        // Both conditions must hold, port id 0 and group mask 1; each of the other rows breaks one
        // of them.
        QTest::newRow("kernel") << 0u << 1u << true;
        QTest::newRow("user-space process") << 4242u << 1u << false;
        QTest::newRow("udevd's group") << 0u << 2u << false;
        QTest::newRow("unicast") << 0u << 0u << false;
    }

    void onlyTheKernelIsHeard()
    {
        QFETCH(uint, portId);
        QFETCH(uint, groups);
        QFETCH(bool, heard);
        UdevMonitor monitor;
        QSignalSpy added(&monitor, &UdevMonitor::deviceAdded);
        UdevMonitor::Sender sender;
        sender.portId = portId;
        sender.groups = groups;
        QCOMPARE(UdevMonitor::isKernelSender(sender), heard);
        // The monitor is never started: handleDatagram() is called in this thread, so the spy has
        // its signal by the time the call returns.
        QCOMPARE(monitor.handleDatagram(FakeAdd, sender), heard);
        QCOMPARE(added.count(), heard ? 1 : 0);
        if (heard)
            QCOMPARE(added.at(0).at(0).value<HWDevicePtr>()->devicePath, QByteArray("/dev/zvtest-fake"));
    }

    void signalsAndClosingMessage()
    {
        UdevMonitor monitor;
        QSignalSpy added(&monitor, &UdevMonitor::deviceAdded);
        QSignalSpy removed(&monitor, &UdevMonitor::deviceRemoved);
        const UdevMonitor::Sender kernel{0, 1};
        {
            // Each block has its own capture, so the closing message of the removal cannot be
            // found by the second block's check.
            zvtest::LogCapture capture;
            QVERIFY(monitor.handleDatagram(uevent({"remove@/x", "ACTION=remove"}), kernel));
            QVERIFY(capture.texts().contains(QStringLiteral("Danke dere")));
            QVERIFY(capture.texts().contains(QStringLiteral("\"ACTION=remove\"")));
        }
        {
            zvtest::LogCapture capture;
            // The sender is accepted here, so false means that the event led to no signal, not
            // that it was refused for its origin.
            QVERIFY(!monitor.handleDatagram(uevent({"change@/x", "ACTION=change"}), kernel));
            QVERIFY(!monitor.handleDatagram(uevent({"bind@/x", "ACTION=bind"}), kernel));
            QVERIFY(!capture.texts().contains(QStringLiteral("Danke dere")));
        }
        QCOMPARE(added.count(), 0);
        QCOMPARE(removed.count(), 1);
    }

    void datagramsOnTheSocket()
    {
        // unshare() would move the calling process out of its network namespace for good, so this
        // runs in a child.
        const zvtest::ChildResult r = zvtest::runChildFunction(QStringLiteral("netlinkDatagrams"));
        QVERIFY2(r.exitedWith(0), r.err.constData());
    }

    void kernelEventsEndToEnd()
    {
        const zvtest::ChildResult r = zvtest::runChildFunction(QStringLiteral("kernelEvents"));
        QVERIFY2(r.exitedWith(0), r.err.right(4000).constData());
        // The logged size is the full length of the oversized datagram that the child sent, not
        // the length it was cut to.
        QVERIFY(r.err.contains(QByteArray("dropping a uevent of ")
                               + QByteArray::number(UdevMonitor::MaxEventSize + 100) + " bytes"));
        QVERIFY(!r.err.contains("zvtest-fake"));
    }

    void stopWithoutStart()
    {
        // A thread that never ran has nothing to wait for: stop() and the
        // destructor return instead of hanging the test.
        {
            DeviceMonitor monitor;
            monitor.stop();
            QVERIFY(p_monitor);
            QVERIFY(!p_monitor->isRunning());
        }
        // The global pointer must be null again once the owning DeviceMonitor is gone, so that
        // nothing later reaches a destroyed monitor through it.
        QVERIFY(!p_monitor);
    }
};

ZV_TEST_MAIN(TestUdevMonitor)
#include "tst_udevmonitor.moc"
