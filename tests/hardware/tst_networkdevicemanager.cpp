#include "hardware/netcommon.h"
#include "hardware/networkdevicemanager_lin.h"
#include "tests/hardware/hwtestutil.h"
#include "tests/support/logcapture.h"
#include "tests/support/testsupport.h"

#include <NetworkManagerQt/Connection>
#include <NetworkManagerQt/ConnectionSettings>
#include <NetworkManagerQt/GenericTypes>
#include <NetworkManagerQt/Ipv4Setting>
#include <NetworkManagerQt/Settings>
#include <NetworkManagerQt/WirelessSecuritySetting>
#include <NetworkManagerQt/WirelessSetting>

#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusVariant>
#include <QElapsedTimer>
#include <QSignalSpy>
#include <QTimer>

namespace {

// Used both as the bus name the mock is started under and as the destination of the mock calls, so
// the two cannot drift apart.
const QString NmService = QStringLiteral("org.freedesktop.NetworkManager");
// Both secrets are long, odd strings, so a plain search of logs and output for them cannot match
// by chance. connectWifi passes both of them in on each run, even for an open network, to show
// that unused ones are dropped and not logged.
const char *const Secret = "zvtest-secret-key-4711";
const char *const LeapSecret = "zvtest-leap-pass-0815";
const QString EthUdi = QStringLiteral("/sys/devices/pci0000:00/0000:00:1c.0/0000:02:00.0/net/enp2s0");
const QString WlanUdi = QStringLiteral("/sys/devices/virtual/net/wlan0");

// Answers of the nmcli and systemctl stand-ins, shared with the child processes.
QString answerDir()
{
    return zvtest::TestEnvironment::instance().tempDir() + QStringLiteral("/nm-answers");
}

// The file name is the contract with the scripts: show-<interface> and seen are printed by nmcli,
// while modify-rc and systemctl-rc hold exit codes. Returns whether the write worked, so callers
// wrap it in a check; a lost answer would otherwise look like a wrong result of the manager.
bool answer(const QString &name, const QByteArray &contents)
{
    return zvtest::writeFile(answerDir() + QLatin1Char('/') + name, contents);
}

// The systemctl stand-in over /bin/systemctl (/usr/bin in a merged /usr): it
// leaves its environment behind and exits with the code of the answer file.
// `body` replaces that behaviour.
QString installSystemctl(const QString &body = QString())
{
    // A non-empty `body` is used as it stands: the folder is filled into the default script alone,
    // so a custom body has no $dir. Without a systemctl-rc file the default script exits with 0.
    // Callers treat an empty returned path as a failed installation.
    return zvtest::StubProgram::installAt(
        QStringLiteral("/usr/bin"), QStringLiteral("systemctl"),
        !body.isEmpty() ? body
                        : QStringLiteral("dir='%1'\n"
                                         "env > \"$dir/systemctl.env\"\n"
                                         "exit \"$(cat \"$dir/systemctl-rc\" 2>/dev/null || echo 0)\"")
                              .arg(answerDir()));
}

// Every message of the run, also passed on to stderr so a failing child shows them.
zvtest::LogCapture &runLog()
{
    // The capture begins when this function is first called, so messages from before that call are
    // not in it. NmMock::start calls it first for this reason.
    static zvtest::LogCapture log(zvtest::LogCapture::PassOn);
    return log;
}

// The NetworkManager stand-in of one child process.
class NmMock
{
public:
    bool start()
    {
        // The call is made for its side effect: it creates the capture before the mock or the
        // manager can log anything.
        runLog();
        // With debug lines switched on, the search for secrets at the end of connectWifi covers
        // them too, and the checks on exact log texts can find their messages.
        QLoggingCategory::setFilterRules(QStringLiteral("netdev.manager.debug=true"));
        return zvtest::startDBusMock(m_process, zvtest::supportFile(QStringLiteral("mocks/networkmanager_ext.py")),
                                     NmService);
    }

    // Blocks until the mock answers and returns the first value of the reply. A failed call gives
    // an invalid QVariant, whose toString() is empty, so a caller that needs the call to work
    // checks for a non-empty text. Arguments keep their C++ type on the bus, hence the uchar()
    // casts and u suffixes in the callers.
    QVariant call(const QString &method, const QVariantList &args = QVariantList())
    {
        QDBusMessage m = QDBusMessage::createMethodCall(NmService, QStringLiteral("/org/freedesktop"),
                                                        QStringLiteral("org.freedesktop.DBus.Mock"), method);
        m.setArguments(args);
        const QDBusMessage r = QDBusConnection::systemBus().call(m);
        if (r.type() == QDBusMessage::ErrorMessage) {
            // runNm picks lines that begin with "mock call" out of the child's stderr to explain a
            // failure, so this prefix must match the one searched for there.
            std::fprintf(stderr, "mock call %s failed: %s\n", qPrintable(method), qPrintable(r.errorMessage()));
            return QVariant();
        }
        // value(0) gives an invalid QVariant for a reply without arguments, where at(0) would be
        // out of range.
        return r.arguments().value(0);
    }

    // Returns the object path of the new device, which later mock calls take as their first
    // argument, or an empty string if the call failed. In these tests type 1 goes with Ethernet, 2
    // with Wi-Fi and 13 with the bridge. State 100 alone does not make a device active for the
    // manager; that takes ZvActivateDevice as well.
    QString addDevice(const QString &name, const QString &iface, uint type, uint state, bool managed,
                      const QString &udi, const QString &mac)
    {
        return call(QStringLiteral("ZvAddDevice"), {name, iface, type, state, managed, udi, mac}).toString();
    }

    // An active Ethernet device before an active Wi-Fi device; their object paths.
    QPair<QString, QString> addActiveEthernetAndWifi()
    {
        // Ethernet has to be added and activated first: currentIp expects the address of the first
        // active device, and pinningEthernetFirst depends on Wi-Fi not being that one.
        const QString eth = addDevice("eth", "enp2s0", 1, 100, true, EthUdi, "78:DD:08:D2:3D:43");
        const QString wifi = addDevice("wifi", "wlan0", 2, 100, true, WlanUdi, "11:22:33:44:55:66");
        call(QStringLiteral("ZvActivateDevice"), {eth, "wired"});
        call(QStringLiteral("ZvActivateDevice"), {wifi, "home"});
        return {eth, wifi};
    }

    // What the mock wrote during the run; connectWifi searches it for secrets after the profile
    // has been sent over the bus.
    QString logFile() const { return m_process.logFile(); }

private:
    // Belongs to the NmMock object. The children that build a manager declare `nm` before it, so
    // the manager is destroyed first and does not outlive its mock.
    zvtest::BackgroundProcess m_process;
};

// Exact, case-sensitive match that returns the first hit, or a null pointer when there is none.
// Names need not be unique: accessPoints has two devices called wlan7, and just the first could be
// reached this way.
NetworkDevicePtr byName(const QList<NetworkDevicePtr> &devices, const QByteArray &name)
{
    for (const NetworkDevicePtr &d : devices) {
        if (d->interfaceName == name)
            return d;
    }
    return NetworkDevicePtr();
}

// Joins the names in list order, so one comparison covers members, number and order together:
// three records become "enp2s0 wlan0 wlan1". An empty list gives an empty text.
QByteArray names(const QList<NetworkDevicePtr> &devices)
{
    QByteArrayList n;
    for (const NetworkDevicePtr &d : devices)
        n << d->interfaceName;
    return n.join(' ');
}

// Sets the udi and leaves the other fields at their defaults, so a connect call given this record
// has nothing but the udi to find a device by.
NetworkDevicePtr recordWithUdi(const QString &udi)
{
    NetworkDevicePtr d(new NetworkDevice(nullptr));
    d->udi = udi;
    return d;
}

// Lets NetworkManagerQt take in the stand-in's signals.
void settle(int ms = 300)
{
    // qWait keeps the event loop running, which a plain sleep would not, so queued D-Bus signals
    // are delivered meanwhile. It suits checks that an answer stays the same, where there is no
    // condition to wait for; otherwise eventually() ends sooner and tolerates a slow machine.
    QTest::qWait(ms);
}

// Waits up to 10 s for `done` to hold while NetworkManagerQt takes in the stand-in's signals.
template<typename F>
bool eventually(F done)
{
    // `done` is tested before the first wait, so a condition that already holds costs no time. It
    // may run many times, so it must bear repeating; getCurrentIp(false), for one, does a fresh
    // lookup on each round.
    QElapsedTimer t;
    t.start();
    while (!done()) {
        // The limit is looked at between rounds, so a slow `done` or the last 50 ms wait can carry
        // the total somewhat past 10 s.
        if (t.elapsed() > 10000)
            return false;
        QTest::qWait(50);
    }
    return true;
}

// The stored profiles as NetworkManagerQt reads them back, once there are
// `count` of them (and, with `builtIn`, the first is the built-in profile).
NetworkManager::Connection::List profiles(int count, bool builtIn = false)
{
    // The result of the wait is dropped on purpose: after a timeout the caller gets the list as it
    // is and must check its size. The uuid test matters when one profile replaces another. With
    // profiles(1, true) and the old profile still listed, the size is already 1 but the uuid
    // differs, so the wait goes on.
    eventually([count, builtIn] {
        const NetworkManager::Connection::List list = NetworkManager::listConnections();
        // isEmpty() comes before first(), which must not be called on an empty list; it also lets
        // a count of 0 succeed together with `builtIn`.
        return list.size() == count
            && (!builtIn || list.isEmpty() || list.first()->uuid() == QLatin1String(ZV_NM_CONNECTION_UUID));
    });
    return NetworkManager::listConnections();
}

bool noSecretIn(const QByteArray &text)
{
    return !text.contains(Secret) && !text.contains(LeapSecret);
}

// One settings value as libnm's D-Bus form; null for a type these profiles never carry.
GVariant *toGVariant(const QVariant &v)
{
    // Calls itself for nested values and returns a floating reference, which the GVariantBuilder
    // that adds it takes over, so callers do not unref the result. The id is kept as an int
    // because it may be a built-in type, handled in the switch, or one registered at run time,
    // handled after it.
    const int t = v.userType();
    switch (t) {
    case QMetaType::QString:
        return g_variant_new_string(v.toString().toUtf8().constData());
    case QMetaType::Bool:
        return g_variant_new_boolean(v.toBool());
    case QMetaType::Int:
        return g_variant_new_int32(v.toInt());
    case QMetaType::UInt:
        return g_variant_new_uint32(v.toUInt());
    case QMetaType::LongLong:
        return g_variant_new_int64(v.toLongLong());
    case QMetaType::ULongLong:
        return g_variant_new_uint64(v.toULongLong());
    case QMetaType::QByteArray: {
        const QByteArray b = v.toByteArray();
        // The data is copied, so `b` may go out of scope on return. The last argument is the size
        // of one element, here one byte.
        return g_variant_new_fixed_array(G_VARIANT_TYPE_BYTE, b.constData(), gsize(b.size()), 1);
    }
    case QMetaType::QStringList: {
        GVariantBuilder b;
        // The type is spelled out here and for the other containers because an empty list has no
        // element from which GLib could work it out.
        g_variant_builder_init(&b, G_VARIANT_TYPE("as"));
        for (const QString &item : v.toStringList())
            g_variant_builder_add(&b, "s", item.toUtf8().constData());
        return g_variant_builder_end(&b);
    }
    case QMetaType::QVariantMap: {
        GVariantBuilder b;
        g_variant_builder_init(&b, G_VARIANT_TYPE("a{sv}"));
        const QVariantMap map = v.toMap();
        for (auto it = map.cbegin(); it != map.cend(); ++it) {
            GVariant *value = toGVariant(it.value());
            if (!value) {
                // An open builder owns the values added so far. Leaving without clearing it would
                // leak them.
                g_variant_builder_clear(&b);
                return nullptr;
            }
            // The format wraps `value` in a variant and takes over its floating reference; the key
            // is copied, so the temporary UTF-8 buffer may vanish after the call.
            g_variant_builder_add(&b, "{sv}", it.key().toUtf8().constData(), value);
        }
        return g_variant_builder_end(&b);
    }
    default:
        break;
    }
    // Ids of registered types are known at run time and cannot be case labels, so these three
    // types are compared one by one after the switch.
    if (t == qMetaTypeId<UIntList>()) {
        GVariantBuilder b;
        g_variant_builder_init(&b, G_VARIANT_TYPE("au"));
        for (uint item : v.value<UIntList>())
            g_variant_builder_add(&b, "u", item);
        return g_variant_builder_end(&b);
    }
    if (t == qMetaTypeId<UIntListList>()) {
        GVariantBuilder b;
        g_variant_builder_init(&b, G_VARIANT_TYPE("aau"));
        // Each inner list goes back through the branch above and comes out as "au". That branch
        // has no failing path, so no null check is needed here, unlike for the maps below.
        for (const UIntList &inner : v.value<UIntListList>())
            g_variant_builder_add_value(&b, toGVariant(QVariant::fromValue(inner)));
        return g_variant_builder_end(&b);
    }
    if (t == qMetaTypeId<NMVariantMapList>()) {
        GVariantBuilder b;
        g_variant_builder_init(&b, G_VARIANT_TYPE("aa{sv}"));
        for (const QVariantMap &inner : v.value<NMVariantMapList>()) {
            // The inner map becomes a QVariant of type QVariantMap and takes the "a{sv}" branch,
            // which gives null if one of its values cannot be converted. That null is passed up,
            // so a profile is never checked with a part left out.
            GVariant *value = toGVariant(inner);
            if (!value) {
                g_variant_builder_clear(&b);
                return nullptr;
            }
            g_variant_builder_add_value(&b, value);
        }
        return g_variant_builder_end(&b);
    }
    // Names the type and not the value, since the value could be a key or password and stderr is
    // searched for those.
    std::fprintf(stderr, "profile value of type %s not converted\n", v.typeName());
    return nullptr;
}

// Whether NetworkManager's own rules (libnm, which NetworkManagerQt links)
// take the stored profile; says why not on stderr. Its messages name the
// offending property, never a value, so no secret shows.
bool networkManagerAccepts(const NetworkManager::Connection::Ptr &profile)
{
    // Rebuilds the profile in the nested form used on the bus, setting name to properties, and
    // lets libnm parse and verify it. Returns false both when a value cannot be converted and when
    // libnm objects; either way a line on stderr gives the reason.
    const NMVariantMapMap settings = profile->settings()->toMap();
    GVariantBuilder b;
    g_variant_builder_init(&b, G_VARIANT_TYPE("a{sa{sv}}"));
    for (auto it = settings.cbegin(); it != settings.cend(); ++it) {
        GVariant *setting = toGVariant(it.value());
        if (!setting) {
            g_variant_builder_clear(&b);
            return false;
        }
        // The @ says that `setting` is a ready-made GVariant of that type. Without it the builder
        // would expect the pieces of the map as separate arguments.
        g_variant_builder_add(&b, "{s@a{sv}}", it.key().toUtf8().constData(), setting);
    }
    // The builder's result is floating. Sinking it makes the reference ours, so the dictionary
    // stays alive through the libnm call and is freed by the unref after it.
    GVariant *dict = g_variant_ref_sink(g_variant_builder_end(&b));
    GError *error = nullptr;
    NMConnection *connection = nm_simple_connection_new_from_dbus(dict, &error);
    g_variant_unref(dict);
    if (!connection) {
        std::fprintf(stderr, "NetworkManager would refuse the profile: %s\n", error ? error->message : "?");
        g_clear_error(&error);
        return false;
    }
    // The object was needed for the verdict alone; a non-null result means that the profile
    // passed.
    g_object_unref(connection);
    return true;
}

} // namespace

// ---------------------------------------------------------------- children (under umockdev, with a fresh NetworkManager)

ZV_CHILD_FUNCTION(deviceRecords)
{
    // Covers the whole path from the mock's devices to the records: which devices are listed,
    // where their names come from, and how addresses, masks and name servers are written into the
    // config.
    NmMock nm;
    HW_CHECK(nm.start());
    const QString eth = nm.addDevice("eth", "enp2s0", 1, 100, true, EthUdi, "78:DD:08:D2:3D:43");
    nm.addDevice("wifi", "wlan0", 2, 30, true, WlanUdi, "11:22:33:44:55:66");
    nm.addDevice("wifi1", "wlan1", 2, 30, true, "/sys/devices/virtual/net/wlan1", "11:22:33:44:55:67");
    // Managed and of the same type as enp2s0, yet the lists below are expected to leave it out, as
    // they do the unmanaged enp9s0 and the bridge.
    nm.addDevice("broken", "broken0", 1, 30, true, "/sys/devices/virtual/net/broken0", "78:DD:08:D2:3D:99");
    // The path is kept because the manager's lists do not contain the bridge; further down it is
    // looked up by path and mapped directly.
    const QString bridge = nm.addDevice("bridge", "br0", 13, 100, true, "/sys/devices/virtual/net/br0", "");
    nm.addDevice("unmanaged", "enp9s0", 1, 10, false, "/sys/devices/virtual/net/enp9s0", "78:DD:08:D2:3D:00");
    HW_CHECK(!nm.call("ZvActivateDevice", {eth, "wired"}).toString().isEmpty());
    HW_CHECK(!nm.call("ZvSetIp4Config", {eth, "10.1.0.1", "192.168.1.17/24/192.168.1.1,10.1.2.3/16/10.1.0.1",
                                         "192.168.1.1,8.8.8.8", "yes"})
                  .toString()
                  .isEmpty());

    NetworkDeviceManager manager;
    HW_CHECK_EQ(names(manager.getNetworkDevices(NetworkDevice::EthernetDevice)), QByteArray("enp2s0"));
    HW_CHECK_EQ(names(manager.getNetworkDevices(NetworkDevice::WifiDevice)), QByteArray("wlan0 wlan1"));
    // With 22 the manager is expected to return Ethernet and Wi-Fi records in one list. Other
    // children use the same value when they need both kinds.
    const QList<NetworkDevicePtr> all = manager.getNetworkDevices(NetworkDevice::NetworkDeviceType(22));
    HW_CHECK_EQ(names(all), QByteArray("enp2s0 wlan0 wlan1"));

    const NetworkDevicePtr wired = byName(all, "enp2s0");
    HW_CHECK_EQ(wired->udi, EthUdi);
    HW_CHECK_EQ(int(wired->deviceType), int(NetworkDevice::EthernetDevice));
    // No id files under its sysfs folder: the names come from udev by the udi.
    HW_CHECK_EQ(wired->vendorName, QByteArray("Realtek Semiconductor Co., Ltd."));
    HW_CHECK_EQ(wired->productName, QByteArray("RTL8111/8168/8411 PCI Express Gigabit Ethernet Controller"));
    HW_CHECK_EQ(wired->hardwareAddress, QByteArray("78:DD:08:D2:3D:43"));
    HW_CHECK(wired->active);
    const NetworkDevice::NetworkConfig &c = wired->networkConfig;
    HW_CHECK(c.hasActiveConnection);
    HW_CHECK(c.dhcp);
    HW_CHECK_EQ(c.ipAddress, QByteArray("192.168.1.17 10.1.2.3 "));
    HW_CHECK_EQ(c.netmask, QByteArray("255.255.255.0 255.255.0.0 "));
    HW_CHECK_EQ(c.gateway, QByteArray("10.1.0.1"));
    HW_CHECK_EQ(c.dnsServers.join(','), QByteArray("192.168.1.1,8.8.8.8"));

    // Id files in sysfs name the Wi-Fi card through the PCI list.
    const NetworkDevicePtr wifi = byName(all, "wlan0");
    HW_CHECK_EQ(wifi->vendorName, QByteArray("Intel Corporation"));
    HW_CHECK_EQ(wifi->productName, QByteArray("Wi-Fi 6 AX200"));
    HW_CHECK_EQ(int(wifi->deviceType), int(NetworkDevice::WifiDevice));
    HW_CHECK(!wifi->active);
    // A device without an active connection keeps a default-constructed config, so nothing from
    // another device may leak into it.
    HW_CHECK(wifi->networkConfig == NetworkDevice::NetworkConfig());
    // A vendor file that is no number gives id 0, which names nothing.
    HW_CHECK_EQ(byName(all, "wlan1")->vendorName, QByteArray("Unknown"));

    // Devices of other kinds map with kind 1 and no MAC text.
    const NetworkDevicePtr br = getMappedNetworkDevice(NetworkManager::findNetworkInterface(bridge));
    HW_CHECK(br);
    HW_CHECK_EQ(int(br->deviceType), int(NetworkDevice::OtherDevice));
    HW_CHECK(br->hardwareAddress.isEmpty());

    // The bridge is also in state 100, but no connection was activated on it, so enp2s0 is the one
    // active device.
    HW_CHECK_EQ(manager.getActiveDevice()->interfaceName, QByteArray("enp2s0"));
    HW_CHECK_EQ(names(manager.getActiveDevices()), QByteArray("enp2s0"));
    // Nothing was missing, so nmcli never ran.
    HW_CHECK(zvtest::StubProgram::calls("nmcli").isEmpty());
    return 0;
}

// The one device is present but not connected. Lookups must then give null pointers, empty lists
// and null addresses, both with the cache allowed, when it is still empty, and without it.
ZV_CHILD_FUNCTION(noActiveDevice)
{
    NmMock nm;
    HW_CHECK(nm.start());
    nm.addDevice("wifi", "wlan0", 2, 30, true, WlanUdi, "11:22:33:44:55:66");
    NetworkDeviceManager manager;
    HW_CHECK(!manager.getActiveDevice());
    HW_CHECK(manager.getActiveDevices().isEmpty());
    HW_CHECK(NetCommon::getCurrentIp(true).isNull());
    HW_CHECK(NetCommon::getCurrentIp(false).isNull());
    return 0;
}

// When NetworkManager itself has no address data for an active device, the manager fills the gaps
// from the text of `nmcli d show`. Each value asked for here comes from the answer files, not from
// the mock.
ZV_CHILD_FUNCTION(nmcliRepair)
{
    NmMock nm;
    HW_CHECK(nm.start());
    const QString eth = nm.addDevice("eth", "enp2s0", 1, 100, true, EthUdi, "78:DD:08:D2:3D:43");
    const QString eth2 = nm.addDevice("eth2", "enp3s0", 1, 100, true, "/sys/devices/virtual/net/enp3s0", "78:DD:08:D2:3D:44");
    nm.call("ZvActivateDevice", {eth, "wired"});
    nm.call("ZvActivateDevice", {eth2, "wired2"});
    // enp2s0 gets a config with empty fields, while enp3s0 is given none at all; the gaps must be
    // filled in both cases.
    nm.call("ZvSetIp4Config", {eth, "", "", "", "no"});
    // Lines before the device's block never count; "--" is no value.
    HW_CHECK(answer("show-enp2s0", "IP4.ADDRESS[1]:                         10.9.9.9/8\n"
                                   "GENERAL.DEVICE:                         enp2s0\n"
                                   "GENERAL.TYPE:                           ethernet\n"
                                   "IP4.ADDRESS[1]:                         10.0.0.5/8\n"
                                   "IP4.GATEWAY:                            --\n"
                                   "IP4.DNS[1]:                             10.0.0.53\n"
                                   "IP4.DNS[2]:                             --\n"));
    HW_CHECK(answer("show-enp3s0", "GENERAL.DEVICE:                         enp3s0\n"
                                   "IP4.ADDRESS[1]:                         10.0.0.5/8\n"
                                   "IP4.ADDRESS[2]:                         172.16.4.2/24\n"
                                   "IP4.GATEWAY:                            172.16.4.1\n"));

    NetworkDeviceManager manager;
    const QList<NetworkDevicePtr> devices = manager.getNetworkDevices(NetworkDevice::EthernetDevice);
    const NetworkDevicePtr first = byName(devices, "enp2s0");
    HW_CHECK(first);
    HW_CHECK_EQ(first->networkConfig.ipAddress, QByteArray("10.0.0.5"));
    HW_CHECK_EQ(first->networkConfig.netmask, QByteArray("255.0.0.0"));
    HW_CHECK(first->networkConfig.gateway.isEmpty());
    HW_CHECK_EQ(first->networkConfig.dnsServers.join(','), QByteArray("10.0.0.53"));
    HW_CHECK(!first->networkConfig.dhcp);
    const NetworkDevicePtr second = byName(devices, "enp3s0");
    HW_CHECK(second);
    HW_CHECK_EQ(second->networkConfig.ipAddress, QByteArray("172.16.4.2"));
    HW_CHECK_EQ(second->networkConfig.netmask, QByteArray("255.255.255.0"));
    HW_CHECK_EQ(second->networkConfig.gateway, QByteArray("172.16.4.1"));

    const QStringList calls = zvtest::StubProgram::callLines("nmcli");
    // The number of runs is part of what is tested: reading several values from one nmcli run
    // would change this count.
    HW_CHECK_EQ(calls.count(QStringLiteral("d show enp2s0")), 4);
    HW_CHECK_EQ(calls.count(QStringLiteral("d show enp3s0")), 4);
    // nmcli answers in its own words only with LANG=C, and nothing else of ours goes along.
    const QByteArray env = zvtest::readFile(answerDir() + QStringLiteral("/env.last"));
    // env.last is overwritten by each nmcli run, so these checks judge the last one.
    HW_CHECK(env.contains("LANG=C\n"));
    HW_CHECK(!env.contains("ZV_DATA_ROOT"));
    HW_CHECK(!env.contains("DBUS_SYSTEM_BUS_ADDRESS"));
    return 0;
}

// Covers scanning and signal strength. Devices and access points are all in place before the
// manager is built, except one that is added on purpose while a scan is waiting.
ZV_CHILD_FUNCTION(accessPoints)
{
    NmMock nm;
    HW_CHECK(nm.start());
    const QString wifi = nm.addDevice("wifi", "wlan0", 2, 100, true, WlanUdi, "11:22:33:44:55:66");
    const QString quiet = nm.addDevice("wifi1", "wlan1", 2, 30, true, "/sys/devices/virtual/net/wlan1", "11:22:33:44:55:67");
    nm.addDevice("eth", "enp2s0", 1, 100, true, EthUdi, "78:DD:08:D2:3D:43");
    // Two devices with the same interface name but different udis. getWifiStrength looks up by
    // name and is expected to give 90, the stronger of their active access points, not the 20 of
    // the first.
    const QString dupA = nm.addDevice("dupA", "wlan7", 2, 100, true, "/sys/devices/virtual/net/dupA", "11:22:33:44:55:70");
    const QString dupB = nm.addDevice("dupB", "wlan7", 2, 100, true, "/sys/devices/virtual/net/dupB", "11:22:33:44:55:71");
    // After the network name and BSSID come strength, WPA flags and RSN flags. The list of seen
    // networks below shows the mapping: no flags give security 0, 0x10 gives 1, and both 0x104 as
    // WPA and 0x188 as RSN flags give 3.
    nm.call("ZvAddAccessPoint", {wifi, "ap1", "Open Net", "00:11:22:33:44:01", uchar(40), 0u, 0u});
    nm.call("ZvAddAccessPoint", {wifi, "ap2", "WEP Net", "00:11:22:33:44:02", uchar(55), 0u, 0x10u});
    nm.call("ZvAddAccessPoint", {wifi, "ap3", "WPA Net", "00:11:22:33:44:03", uchar(70), 0x104u, 0u});
    // This one has an empty network name. It must not be reported, which is why six access points
    // on wlan0 lead to five signals.
    nm.call("ZvAddAccessPoint", {wifi, "ap4", "", "00:11:22:33:44:04", uchar(80), 0u, 0x188u});
    const QString rsn = nm.call("ZvAddAccessPoint", {wifi, "ap5", "RSN Net", "00:11:22:33:44:05", uchar(65), 0u, 0x188u}).toString();
    // The privacy capability alone, with WPA and RSN flags 0, is an open network.
    const QString privacyOnly = nm.call("AddAccessPoint", {wifi, "ap8", "Privacy Net", "00:11:22:33:44:08", 2u, 2437u,
                                                            54000u, uchar(30), 0x188u}).toString();
    // The value has to travel as a D-Bus variant, so the number is wrapped in QDBusVariant; a bare
    // uint would give the call a different signature.
    for (const char *flags : {"WpaFlags", "RsnFlags"})
        nm.call("SetProperty", {privacyOnly, "org.freedesktop.NetworkManager.AccessPoint", flags,
                                QVariant::fromValue(QDBusVariant(QVariant(0u)))});
    const QString weak = nm.call("ZvAddAccessPoint", {dupA, "ap6", "Dup", "00:11:22:33:44:06", uchar(20), 0u, 0u}).toString();
    const QString strong = nm.call("ZvAddAccessPoint", {dupB, "ap7", "Dup", "00:11:22:33:44:07", uchar(90), 0u, 0u}).toString();
    nm.call("ZvSetActiveAccessPoint", {wifi, rsn});
    nm.call("ZvSetActiveAccessPoint", {dupA, weak});
    nm.call("ZvSetActiveAccessPoint", {dupB, strong});

    NetworkDeviceManager manager;
    const QList<NetworkDevicePtr> devices = manager.getNetworkDevices(NetworkDevice::NetworkDeviceType(22));
    QSignalSpy spy(&manager, &NetworkDeviceManager::accessPointAdded);
    HW_CHECK(manager.checkAvailableAPs(byName(devices, "wlan0")));
    // Counted right after the call returns, without a wait: the signals must have been emitted
    // before checkAvailableAPs comes back.
    HW_CHECK_EQ(spy.count(), 5);
    QStringList seen;
    for (const QList<QVariant> &args : qAsConst(spy)) {
        const auto ap = args.at(1).value<NetworkDeviceManager::AccessPointInfo>();
        HW_CHECK(ap.securityKey.isEmpty());
        // Name and BSSID are put in by one arg() call, so a %1 inside a network name would not be
        // taken for a placeholder. Strength and security follow separately.
        seen << QStringLiteral("%1|%2|%3|%4").arg(QString::fromUtf8(ap.ssid), QString::fromUtf8(ap.bssid))
                    .arg(double(ap.signalStrength)).arg(ap.security);
        HW_CHECK_EQ(args.at(0).value<NetworkDevicePtr>()->interfaceName, QByteArray("wlan0"));
    }
    HW_CHECK_EQ(seen.join(' '), QStringLiteral("Open Net|00:11:22:33:44:01|40|0 WEP Net|00:11:22:33:44:02|55|1 "
                                               "WPA Net|00:11:22:33:44:03|70|3 RSN Net|00:11:22:33:44:05|65|3 "
                                               "Privacy Net|00:11:22:33:44:08|30|0"));
    // No Wi-Fi device behind the record.
    HW_CHECK(!manager.checkAvailableAPs(byName(devices, "enp2s0")));
    HW_CHECK(!manager.checkAvailableAPs(NetworkDevicePtr()));

    // 65 belongs to the active access point; the 70 and 80 of stronger ones in range do not count.
    // A device without an active access point, a device that is not Wi-Fi and a name in the wrong
    // case all give 0.
    HW_CHECK_EQ(manager.getWifiStrength("wlan0"), 65);
    HW_CHECK_EQ(manager.getWifiStrength("wlan7"), 90);
    HW_CHECK_EQ(manager.getWifiStrength("wlan1"), 0);
    HW_CHECK_EQ(manager.getWifiStrength("enp2s0"), 0);
    HW_CHECK_EQ(manager.getWifiStrength("WLAN0"), 0);

    // A device whose list stays empty: true after the wait, nothing reported.
    spy.clear();
    HW_CHECK(manager.checkAvailableAPs(byName(devices, "wlan1")));
    HW_CHECK(spy.isEmpty());

    // An access point that NetworkManager lists while the scan waits is reported.
    QTimer::singleShot(300, [&nm, quiet] {
        // Runs from inside the checkAvailableAPs call below, which therefore has to keep the event
        // loop going while it waits. If it blocked instead, the timer could not fire and the
        // access point would be missed.
        nm.call("ZvAddAccessPoint", {quiet, "late", "Late Net", "00:11:22:33:44:09", uchar(33), 0u, 0u});
    });
    HW_CHECK(manager.checkAvailableAPs(byName(devices, "wlan1")));
    HW_CHECK_EQ(spy.count(), 1);
    HW_CHECK_EQ(spy.at(0).at(1).value<NetworkDeviceManager::AccessPointInfo>().ssid, QByteArray("Late Net"));
    HW_CHECK_EQ(spy.at(0).at(0).value<NetworkDevicePtr>()->interfaceName, QByteArray("wlan1"));
    return 0;
}

// One run stores one Wi-Fi profile. The arguments are the security number, the authentication
// number and optionally "refuse" or "static"; the checks work out from these what the stored
// profile must contain.
ZV_CHILD_FUNCTION(connectWifi)
{
    const QStringList args = zvtest::childArguments();
    const int security = args.value(0).toInt();
    const int authentication = args.value(1).toInt();
    const bool refuse = args.contains(QStringLiteral("refuse"));
    const bool fixedIp = args.contains(QStringLiteral("static"));
    NmMock nm;
    HW_CHECK(nm.start());
    const QString wifi = nm.addDevice("wifi", "wlan0", 2, 100, true, WlanUdi, "11:22:33:44:55:66");
    // A profile of some earlier network, active on the device.
    const QString oldActive = nm.call("ZvActivateDevice", {wifi, "old"}).toString();
    // The path is needed later to show that this connection was deactivated; an empty one would
    // make that check meaningless.
    HW_CHECK(!oldActive.isEmpty());
    if (refuse)
        nm.call("ZvRefuseConnections", {"profile refused by the test"});

    NetworkDeviceManager manager;
    const NetworkDevicePtr device = byName(manager.getNetworkDevices(NetworkDevice::WifiDevice), "wlan0");
    HW_CHECK(device);
    NetworkDevice::WirelessNetworkSettings settings;
    settings.ssid = "Office";
    settings.security = security;
    settings.securityKey = Secret;
    settings.authentication = authentication;
    settings.leapUsername = "leap-user";
    settings.leapPassword = LeapSecret;
    NetworkDevice::NetworkConfig config;
    // Without "static" the config stays as constructed, and the stored profile is then expected to
    // use the automatic method.
    if (fixedIp) {
        config.dhcp = false;
        config.ipAddress = "10.20.0.7";
        config.netmask = "255.255.0.0";
        config.gateway = "10.20.0.1";
        config.dnsServers = {"10.20.0.53"};
    }

    // A record of no Wi-Fi device changes nothing.
    HW_CHECK(!manager.connectToWifi(recordWithUdi("/sys/devices/none"), config, settings));
    // The earlier profile is still the one stored, so the failed call neither removed it nor added
    // another.
    HW_CHECK_EQ(profiles(1).size(), 1);
    HW_CHECK(runLog().texts("netdev.manager")
                 .contains(QStringLiteral("Desired wifi device not present, cannot configure network connection")));

    const bool ok = manager.connectToWifi(device, config, settings);
    // The old profile went by its active connection's path first.
    HW_CHECK(nm.call("ZvDeactivated").toStringList().contains(oldActive));
    // After a refusal the list must be empty: the old profile is already gone and the new one was
    // not accepted. Otherwise the wait lasts until the built-in profile, told by its uuid, is the
    // one left.
    const NetworkManager::Connection::List stored = profiles(refuse ? 0 : 1, true);
    if (refuse) {
        HW_CHECK(!ok);
        HW_CHECK(stored.isEmpty());
    } else {
        HW_CHECK(ok);
        HW_CHECK_EQ(stored.size(), 1);
        const NetworkManager::ConnectionSettings::Ptr s = stored.first()->settings();
        HW_CHECK_EQ(s->id(), QString::fromLatin1(ZV_NM_CONNECTION_ID));
        HW_CHECK_EQ(s->uuid(), QString::fromLatin1(ZV_NM_CONNECTION_UUID));
        HW_CHECK(s->autoconnect());
        HW_CHECK_EQ(int(s->connectionType()), int(NetworkManager::ConnectionSettings::Wireless));
        const auto wireless = s->setting(NetworkManager::Setting::Wireless).staticCast<NetworkManager::WirelessSetting>();
        HW_CHECK_EQ(wireless->ssid(), QByteArray("Office"));
        const auto sec = s->setting(NetworkManager::Setting::WirelessSecurity)
                             .staticCast<NetworkManager::WirelessSecuritySetting>();
        // `sec` exists even for an open network, as its use further down shows, so whether the
        // profile really carries the setting is judged from the map that would go over the bus.
        const NMVariantMapMap raw = stored.first()->settings()->toMap();
        // LEAP needs the setting even without a key: security 0 with authentication 1 counts as
        // secured, security 0 with authentication 0 does not.
        const bool secured = security == 1 || security == 2 || security == 3 || authentication == 1;
        // An open network carries no security setting at all.
        HW_CHECK_EQ(raw.contains(QStringLiteral("802-11-wireless-security")), secured);
        HW_CHECK_EQ(wireless->security(), secured ? QStringLiteral("802-11-wireless-security") : QString());
        if (authentication == 1) {
            // LEAP goes with IEEE 802.1X key management, whatever the key kind.
            HW_CHECK_EQ(int(sec->keyMgmt()), int(NetworkManager::WirelessSecuritySetting::Ieee8021x));
            HW_CHECK_EQ(int(sec->authAlg()), int(NetworkManager::WirelessSecuritySetting::Leap));
            HW_CHECK_EQ(sec->leapUsername(), QStringLiteral("leap-user"));
            HW_CHECK(sec->leapPassword() == QLatin1String(LeapSecret));
        } else if (security == 1) {
            HW_CHECK_EQ(int(sec->keyMgmt()), int(NetworkManager::WirelessSecuritySetting::Wep));
        } else if (security == 2 || security == 3) {
            HW_CHECK_EQ(int(sec->keyMgmt()), int(NetworkManager::WirelessSecuritySetting::WpaPsk));
        }
        // The request always carries a LEAP user and password, so empty fields here show that they
        // were dropped and not just absent from the start.
        if (authentication != 1)
            HW_CHECK(sec->leapUsername().isEmpty() && sec->leapPassword().isEmpty());
        // The key goes where the security number says, independently of LEAP. With security 1 and
        // authentication 1, wepKey0 is expected to be filled beside the LEAP fields, and psk stays
        // empty.
        HW_CHECK(sec->wepKey0() == QLatin1String(security == 1 ? Secret : ""));
        HW_CHECK(sec->psk() == QLatin1String(security == 2 || security == 3 ? Secret : ""));
        HW_CHECK(networkManagerAccepts(stored.first()));
        const auto ipv4 = s->setting(NetworkManager::Setting::Ipv4).staticCast<NetworkManager::Ipv4Setting>();
        // If this were set, the connection could not provide the default route.
        HW_CHECK(!ipv4->neverDefault());
        if (fixedIp) {
            HW_CHECK_EQ(int(ipv4->method()), int(NetworkManager::Ipv4Setting::Manual));
            HW_CHECK_EQ(ipv4->addresses().size(), 1);
            HW_CHECK_EQ(ipv4->addresses().first().ip().toString(), QStringLiteral("10.20.0.7"));
            HW_CHECK_EQ(ipv4->addresses().first().netmask().toString(), QStringLiteral("255.255.0.0"));
            HW_CHECK_EQ(ipv4->addresses().first().gateway().toString(), QStringLiteral("10.20.0.1"));
            HW_CHECK_EQ(ipv4->dns().size(), 1);
            HW_CHECK_EQ(ipv4->dns().first().toString(), QStringLiteral("10.20.0.53"));
        } else {
            HW_CHECK_EQ(int(ipv4->method()), int(NetworkManager::Ipv4Setting::Automatic));
        }
    }
    // No log line and no record of the stand-in holds a key or password.
    HW_CHECK(noSecretIn(runLog().texts().join(QLatin1Char('\n')).toUtf8()));
    HW_CHECK(noSecretIn(zvtest::readFile(nm.logFile())));
    return 0;
}

// The wired counterpart of connectWifi. It takes one manager through failing requests, a DHCP
// profile, a static one in its place and finally a refusal, so each stage starts from what the one
// before left stored.
ZV_CHILD_FUNCTION(connectEthernet)
{
    NmMock nm;
    HW_CHECK(nm.start());
    const QString eth = nm.addDevice("eth", "enp2s0", 1, 100, true, EthUdi, "78:DD:08:D2:3D:43");
    // Known to the mock but not managed. A record with its udi must be turned down as if no such
    // device existed.
    nm.addDevice("unmanaged", "enp9s0", 1, 10, false, "/sys/devices/virtual/net/enp9s0", "78:DD:08:D2:3D:00");
    const QString oldActive = nm.call("ZvActivateDevice", {eth, "old"}).toString();
    NetworkDeviceManager manager;
    const NetworkDevicePtr device = byName(manager.getNetworkDevices(NetworkDevice::EthernetDevice), "enp2s0");
    HW_CHECK(device);

    NetworkDevice::NetworkConfig dhcp;
    NetworkDevice::NetworkConfig fixed;
    fixed.dhcp = false;
    fixed.ipAddress = "192.168.5.10";
    fixed.netmask = "255.255.255.0";
    fixed.gateway = "192.168.5.1";
    fixed.dnsServers = {"192.168.5.53", "9.9.9.9"};
    // Differs from `fixed` in the gateway alone, so its rejection can be put down to the missing
    // gateway.
    NetworkDevice::NetworkConfig noGateway = fixed;
    noGateway.gateway.clear();

    // Requests that fail before any profile is touched.
    HW_CHECK(!manager.connectEthernet(NetworkDevicePtr(), dhcp));
    HW_CHECK(!manager.connectEthernet(recordWithUdi("/sys/devices/virtual/net/enp9s0"), dhcp));
    HW_CHECK(!manager.connectEthernet(device, noGateway));
    // The profile from before is still there after three failed requests, so they were turned down
    // before anything was deleted.
    HW_CHECK_EQ(profiles(1).size(), 1);
    HW_CHECK(runLog().texts("netdev.manager").contains(QStringLiteral("device is null")));
    HW_CHECK(runLog().texts("netdev.manager").contains(QStringLiteral("desiredDevice is null")));

    HW_CHECK(manager.connectEthernet(device, dhcp));
    // Shows that the earlier connection was taken down through its active connection, not merely
    // that its profile vanished.
    HW_CHECK(nm.call("ZvDeactivated").toStringList().contains(oldActive));
    NetworkManager::Connection::List stored = profiles(1, true);
    HW_CHECK_EQ(stored.size(), 1);
    NetworkManager::ConnectionSettings::Ptr s = stored.first()->settings();
    HW_CHECK_EQ(s->uuid(), QString::fromLatin1(ZV_NM_CONNECTION_UUID));
    HW_CHECK_EQ(s->id(), QString::fromLatin1(ZV_NM_CONNECTION_ID));
    HW_CHECK_EQ(int(s->connectionType()), int(NetworkManager::ConnectionSettings::Wired));
    HW_CHECK_EQ(int(s->setting(NetworkManager::Setting::Ipv4).staticCast<NetworkManager::Ipv4Setting>()->method()),
                int(NetworkManager::Ipv4Setting::Automatic));
    HW_CHECK(networkManagerAccepts(stored.first()));

    HW_CHECK(manager.connectEthernet(device, fixed));
    // The same profile stored anew, now with the static address.
    HW_CHECK(eventually([] {
        // The uuid cannot tell old from new here, since both profiles use the built-in one, so the
        // wait looks at the address method. The size is tested first because the list may be empty
        // for a moment while the profile is replaced.
        const NetworkManager::Connection::List list = NetworkManager::listConnections();
        return list.size() == 1
            && list.first()->settings()->setting(NetworkManager::Setting::Ipv4).staticCast<NetworkManager::Ipv4Setting>()->method()
            == NetworkManager::Ipv4Setting::Manual;
    }));
    stored = profiles(1, true);
    HW_CHECK_EQ(stored.size(), 1);
    s = stored.first()->settings();
    const auto ipv4 = s->setting(NetworkManager::Setting::Ipv4).staticCast<NetworkManager::Ipv4Setting>();
    HW_CHECK_EQ(int(ipv4->method()), int(NetworkManager::Ipv4Setting::Manual));
    HW_CHECK_EQ(ipv4->addresses().size(), 1);
    HW_CHECK_EQ(ipv4->addresses().first().ip().toString(), QStringLiteral("192.168.5.10"));
    HW_CHECK_EQ(ipv4->addresses().first().netmask().toString(), QStringLiteral("255.255.255.0"));
    HW_CHECK_EQ(ipv4->addresses().first().gateway().toString(), QStringLiteral("192.168.5.1"));
    // Both name servers must arrive and keep their order; the second is checked next.
    HW_CHECK_EQ(ipv4->dns().size(), 2);
    HW_CHECK_EQ(ipv4->dns().at(1).toString(), QStringLiteral("9.9.9.9"));
    HW_CHECK(!ipv4->neverDefault());
    HW_CHECK(networkManagerAccepts(stored.first()));

    // Refused by NetworkManager: no profile is left at all.
    nm.call("ZvRefuseConnections", {"profile refused by the test"});
    HW_CHECK(!manager.connectEthernet(device, dhcp));
    // The static profile stored before is gone as well: it is removed before the new one is
    // offered, and a refusal does not bring it back.
    HW_CHECK(profiles(0).isEmpty());
    HW_CHECK(runLog().texts("netdev.manager").contains(QStringLiteral("Unable to save the new network manager configuration (dhcp=1).")));
    return 0;
}

// Covers tying the active profile to one access point through nmcli. The mock supplies networks
// and strengths, the answer file says which BSSIDs the profile has seen, and the recorded nmcli
// calls show what was chosen.
ZV_CHILD_FUNCTION(pinning)
{
    NmMock nm;
    HW_CHECK(nm.start());
    const QString wifi = nm.addDevice("wifi", "wlan0", 2, 100, true, WlanUdi, "11:22:33:44:55:66");
    nm.call("ZvActivateDevice", {wifi, "home"});
    // With the seen list below, 01 (50), 02 (80) and 05 (80) remain as candidates for "Home". 03
    // is stronger but belongs to another network, and 04 is the strongest of all but was not seen.
    // 02 comes before 05, so the tie goes to 02.
    nm.call("ZvAddAccessPoint", {wifi, "a", "Home", "AA:BB:CC:00:00:01", uchar(50), 0u, 0x188u});
    nm.call("ZvAddAccessPoint", {wifi, "b", "Home", "AA:BB:CC:00:00:02", uchar(80), 0u, 0x188u});
    nm.call("ZvAddAccessPoint", {wifi, "c", "Other", "AA:BB:CC:00:00:03", uchar(95), 0u, 0x188u});
    nm.call("ZvAddAccessPoint", {wifi, "d", "Home", "AA:BB:CC:00:00:04", uchar(99), 0u, 0x188u});
    nm.call("ZvAddAccessPoint", {wifi, "e", "Home", "AA:BB:CC:00:00:05", uchar(80), 0u, 0x188u});
    NetworkDeviceManager manager;
    const QString uuid = QString::fromLatin1(ZV_NM_CONNECTION_UUID);
    const QString modify = QStringLiteral("connection modify ") + uuid + QStringLiteral(" 802-11-wireless.bssid ");

    // The strongest seen access point of the network; ties keep the first.
    HW_CHECK(answer("seen", "802-11-wireless.seen-bssids:            AA:BB:CC:00:00:01,AA:BB:CC:00:00:02,"
                            "AA:BB:CC:00:00:03,AA:BB:CC:00:00:05\n"));
    HW_CHECK(answer("modify-rc", "0"));
    HW_CHECK(manager.pinActiveConnection(QStringLiteral("Home")));
    QStringList calls = zvtest::StubProgram::callLines("nmcli");
    HW_CHECK(calls.contains(QStringLiteral("-f 802-11-wireless.seen-bssids connection show ") + uuid));
    HW_CHECK(calls.contains(modify + QStringLiteral("AA:BB:CC:00:00:02")));
    HW_CHECK_EQ(calls.filter(QStringLiteral("modify")).size(), 1);

    // nmcli cannot change the profile.
    HW_CHECK(answer("modify-rc", "4"));
    // The seen list is unchanged, so the choice is the same as before and the failure can come
    // only from the exit code 4 of nmcli.
    HW_CHECK(!manager.pinActiveConnection(QStringLiteral("Home")));

    // Nothing seen ("--"), or nothing that looks like a MAC address.
    for (const QByteArray &seen : {QByteArray("802-11-wireless.seen-bssids:            --\n"),
                                   QByteArray("802-11-wireless.seen-bssids: $(reboot),AA:BB:CC:00:00:0Z;x\n"),
                                   QByteArray()}) {
        // Calls of earlier rounds stay recorded until cleared, and the successful run above
        // contains a modify that would make the check below fail.
        zvtest::StubProgram::clearCalls("nmcli");
        HW_CHECK(answer("seen", seen));
        // In the second answer the first item is no address at all, and the other has a Z where a
        // hex digit belongs and text after it. Neither may reach an nmcli command line.
        HW_CHECK(!manager.pinActiveConnection(QStringLiteral("Home")));
        HW_CHECK(zvtest::StubProgram::callLines("nmcli").filter(QStringLiteral("modify")).isEmpty());
    }
    // The answer file is empty since the last round, so the parser is also checked directly on
    // output with no line to read.
    HW_CHECK(getSeenBssids(uuid).isEmpty());

    // A seen list that holds no access point of the wanted network pins nothing but is no failure.
    zvtest::StubProgram::clearCalls("nmcli");
    HW_CHECK(answer("seen", "802-11-wireless.seen-bssids: AA:BB:CC:00:00:03\n"));
    // 03 belongs to "Other", so no candidate is left for "Home". Unlike an empty seen list, this
    // counts as success, though the profile stays as it is.
    HW_CHECK(manager.pinActiveConnection(QStringLiteral("Home")));
    HW_CHECK(zvtest::StubProgram::callLines("nmcli").filter(QStringLiteral("modify")).isEmpty());

    // nmcli ran with LANG=C alone.
    const QByteArray env = zvtest::readFile(answerDir() + QStringLiteral("/env.last"));
    HW_CHECK(env.contains("LANG=C"));
    HW_CHECK(!env.contains("ZV_DATA_ROOT"));
    HW_CHECK(!env.contains("DBUS_SYSTEM_BUS_ADDRESS"));
    return 0;
}

// With Ethernet as the first active device the call succeeds and changes nothing, although the
// Wi-Fi access point has been seen and has the wanted name.
ZV_CHILD_FUNCTION(pinningEthernetFirst)
{
    NmMock nm;
    HW_CHECK(nm.start());
    const auto [eth, wifi] = nm.addActiveEthernetAndWifi();
    nm.call("ZvAddAccessPoint", {wifi, "a", "Home", "AA:BB:CC:00:00:01", uchar(50), 0u, 0x188u});
    HW_CHECK(answer("seen", "802-11-wireless.seen-bssids: AA:BB:CC:00:00:01\n"));
    HW_CHECK(answer("modify-rc", "0"));
    NetworkDeviceManager manager;
    HW_CHECK(manager.pinActiveConnection(QStringLiteral("Home")));
    HW_CHECK(zvtest::StubProgram::callLines("nmcli").filter(QStringLiteral("modify")).isEmpty());
    return 0;
}

// Covers the signals for devices and connectivity and the overall state. The spies are set up
// after the first device is known, so they hold just what changes afterwards.
ZV_CHILD_FUNCTION(notifications)
{
    NmMock nm;
    HW_CHECK(nm.start());
    nm.addDevice("eth", "enp2s0", 1, 100, true, EthUdi, "78:DD:08:D2:3D:43");
    NetworkDeviceManager manager;
    HW_CHECK_EQ(names(manager.getNetworkDevices(NetworkDevice::NetworkDeviceType(22))), QByteArray("enp2s0"));
    QSignalSpy added(&manager, &NetworkDeviceManager::networkDeviceAdded);
    QSignalSpy removed(&manager, &NetworkDeviceManager::networkDeviceRemoved);
    QSignalSpy connectivity(&manager, &NetworkDeviceManager::connectionChanged);

    // Added before the two expected devices, so if it were reported it would take the first place
    // in `added` and the name check would notice.
    nm.addDevice("unmanaged", "enp9s0", 1, 10, false, "/sys/devices/virtual/net/enp9s0", "78:DD:08:D2:3D:00");
    const QString hot = nm.addDevice("hot", "enp5s0", 1, 30, true, "/sys/devices/virtual/net/enp5s0", "78:DD:08:D2:3D:55");
    const QString bridge = nm.addDevice("bridge", "br0", 13, 100, true, "/sys/devices/virtual/net/br0", "");
    // Each wait ends with the next signal or after 100 ms, so the loop gives both devices up to 5
    // s together. Testing the count first keeps it from waiting for a third signal.
    for (int i = 0; i < 50 && added.count() < 2; ++i)
        added.wait(100);
    HW_CHECK_EQ(added.count(), 2);
    HW_CHECK_EQ(added.at(0).at(0).value<NetworkDevicePtr>()->interfaceName, QByteArray("enp5s0"));
    HW_CHECK_EQ(added.at(1).at(0).value<NetworkDevicePtr>()->interfaceName, QByteArray("br0"));
    HW_CHECK_EQ(int(added.at(1).at(0).value<NetworkDevicePtr>()->deviceType), int(NetworkDevice::OtherDevice));

    nm.call("ZvRemoveDevice", {hot});
    // The mock call has already returned, but the removal reaches the manager only when the event
    // loop runs, which this wait does.
    HW_CHECK(removed.wait(5000));
    // The object path, not the udi of the record.
    HW_CHECK_EQ(removed.at(0).at(0).toString(), hot);

    // Pairs of the connectivity number sent by the mock and the value the signal must carry.
    // Neighbouring steps expect different values, so each one is a real change that has to be
    // announced.
    const QList<QPair<uint, int>> steps{{1, NetworkDeviceManager::Disconnected},
                                        {3, NetworkDeviceManager::Local},
                                        {4, NetworkDeviceManager::Connected},
                                        {0, NetworkDeviceManager::Unknown}};
    for (const auto &step : steps) {
        // Drops the signals of the previous step, so last() further down can only be one that came
        // after this step's change.
        connectivity.clear();
        nm.call("ZvSetConnectivity", {step.first});
        HW_CHECK(connectivity.wait(5000));
        HW_CHECK_EQ(int(connectivity.last().at(0).value<NetworkDeviceManager::NetworkConnectivity>()), step.second);
    }

    for (const auto &step : QList<QPair<uint, int>>{{60, NetworkDeviceManager::Local},
                                                      {20, NetworkDeviceManager::Disconnected},
                                                      {40, NetworkDeviceManager::Connecting},
                                                      {70, NetworkDeviceManager::Connected}}) {
        nm.call("SetGlobalConnectionState", {step.first});
        // This part polls the getter instead of a signal, because the manager sees the new state
        // only after the mock's signal has been delivered.
        HW_CHECK(eventually([&] { return int(manager.getNetworkState()) == step.second; }));
    }
    Q_UNUSED(bridge);
    return 0;
}

// Follows the address cache of getCurrentIp through its life: filled, bypassed, empty, expired and
// cleared. The argument says whether a cached answer may be used. The steps build on each other,
// since cache and time limit last for the whole process.
ZV_CHILD_FUNCTION(currentIp)
{
    NmMock nm;
    HW_CHECK(nm.start());
    const auto [eth, wifi] = nm.addActiveEthernetAndWifi();
    nm.call("ZvSetIp4Config", {eth, "192.168.1.1", "192.168.1.17/24/192.168.1.1,10.1.2.3/16/10.1.0.1", "", "yes"});
    nm.call("ZvSetIp4Config", {wifi, "10.5.0.1", "10.5.0.9/24/10.5.0.1", "", "yes"});

    // The first active device's first address.
    HW_CHECK_EQ(NetCommon::getCurrentIp(true).toString(), QStringLiteral("192.168.1.17"));
    // A new address stays unseen while the cache is young, unless asked for.
    nm.call("ZvSetIp4Config", {eth, "192.168.1.1", "192.168.1.99/24/192.168.1.1", "", "yes"});
    // Gives the new address time to arrive. Without it the old answer could be due to a signal
    // still on its way and would prove nothing about the cache.
    settle();
    HW_CHECK_EQ(NetCommon::getCurrentIp(true).toString(), QStringLiteral("192.168.1.17"));
    HW_CHECK(eventually([] { return NetCommon::getCurrentIp(false).toString() == QLatin1String("192.168.1.99"); }));
    // The lookup without the cache also renewed it, so the cached answer is now the new address.
    HW_CHECK_EQ(NetCommon::getCurrentIp(true).toString(), QStringLiteral("192.168.1.99"));

    // An active device without an address: null, and the next call looks again.
    nm.call("ZvSetIp4Config", {eth, "", "", "", "no"});
    HW_CHECK(eventually([] { return NetCommon::getCurrentIp(false).isNull(); }));
    // Cleared so that a recorded nmcli call can come only from the next lookup. A null answer
    // alone would not show whether the search was repeated or an empty result was remembered.
    zvtest::StubProgram::clearCalls("nmcli");
    HW_CHECK(NetCommon::getCurrentIp(true).isNull());
    HW_CHECK(!zvtest::StubProgram::calls("nmcli").isEmpty());
    // An expired cache is looked up again.
    nm.call("ZvSetIp4Config", {eth, "192.168.1.1", "192.168.1.50/24/192.168.1.1", "", "yes"});
    // The cache is still empty, so each of these calls looks again even though it may use the
    // cache; the first one to find the address also fills it.
    HW_CHECK(eventually([] { return NetCommon::getCurrentIp(true).toString() == QLatin1String("192.168.1.50"); }));
    nm.call("ZvSetIp4Config", {eth, "192.168.1.1", "192.168.1.51/24/192.168.1.1", "", "yes"});
    settle();
    HW_CHECK_EQ(NetCommon::getCurrentIp(true).toString(), QStringLiteral("192.168.1.50"));
    // A limit of 0 makes any stored answer too old at once. The variable belongs to the process,
    // so changing it does not affect other tests, which run in children of their own.
    REFRESH_IP_TIMEOUT_MS = 0;
    HW_CHECK(eventually([] { return NetCommon::getCurrentIp(true).toString() == QLatin1String("192.168.1.51"); }));

    // No device active any more: the cache empties, so a young cache cannot
    // answer with the address from before, and the next call looks again.
    REFRESH_IP_TIMEOUT_MS = 60000000;
    // Puts the address into a cache that now stays valid for 60000000 ms, more than 16 hours. A
    // null answer after the removals below can then not be explained by expiry.
    HW_CHECK_EQ(NetCommon::getCurrentIp(true).toString(), QStringLiteral("192.168.1.51"));
    nm.call("RemoveActiveConnection", {eth, "/org/freedesktop/NetworkManager/ActiveConnection/wired"});
    nm.call("RemoveActiveConnection", {wifi, "/org/freedesktop/NetworkManager/ActiveConnection/home"});
    HW_CHECK(eventually([] { return NetCommon::getCurrentIp(false).isNull(); }));
    HW_CHECK(NetCommon::getCurrentIp(true).isNull());
    nm.call("ZvActivateDevice", {wifi, "homeagain"});
    // Wi-Fi still has the config set at the start, so activating it again is enough. That the
    // cached form finds the address shows that the null from before was not kept.
    HW_CHECK(eventually([] { return NetCommon::getCurrentIp(true).toString() == QLatin1String("10.5.0.9"); }));
    return 0;
}

// ---------------------------------------------------------------- tests

class TestNetworkDeviceManager : public QObject
{
    Q_OBJECT

    void runNm(const QString &name, const QStringList &args = QStringList())
    {
        // Runs one child function by name with a fresh mock and turns its exit code into the
        // result of the calling slot. Recorded nmcli calls are dropped first, so the counts in a
        // child refer to that child alone.
        zvtest::StubProgram::clearCalls(QStringLiteral("nmcli"));
        // Each case starts without the nmcli answers of the one before.
        QDir(answerDir()).removeRecursively();
        QDir().mkpath(answerDir());
        const zvtest::ChildResult r = hwtest::runUnderUmockdev(QStringLiteral("nm-devices.umockdev"), name, args, 90000);
        // Whatever happened, no key or password reached the output.
        QVERIFY(noSecretIn(r.out + r.err));
        // Covers the command lines as well: a key handed to nmcli as an argument would be in this
        // file even if it was never logged.
        QVERIFY(noSecretIn(zvtest::readFile(zvtest::StubProgram::callsFile(QStringLiteral("nmcli")))));
        QByteArray why;
        // Picks out the lines that explain a failure, because the log passed on to stderr can be
        // long. If none match, the last 3000 bytes are shown instead.
        for (const QByteArray &line : r.err.split('\n')) {
            if (line.startsWith("check failed") || line.startsWith("mock call") || line.contains("dbusmock"))
                why += line + '\n';
        }
        QVERIFY2(r.exitedWith(0), (why.isEmpty() ? r.err.right(3000) : why).constData());
    }

private slots:
    void initTestCase()
    {
        ZV_REQUIRE_SYSTEM_BUS();
        QVERIFY(hwtest::installIdFile(QStringLiteral("pci.ids"), QStringLiteral("pci.ids")));
        QVERIFY(hwtest::installIdFile(QStringLiteral("usb.ids"), QStringLiteral("usb.ids")));
        QVERIFY(!zvtest::overlayDir(QStringLiteral("/usr/bin")).isEmpty());
        QDir().mkpath(answerDir());
        // In the script below, `d show enp2s0` prints show-enp2s0, a call starting with -f prints
        // seen, and `connection modify` exits with the code in modify-rc, or 0 without that file.
        // A missing text file gives no output but still exit code 0, so the manager sees an empty
        // answer and not a failed command.
        const QString dir = answerDir();
        // nmcli answers from the files of the test; every call leaves its environment behind.
        QVERIFY(!zvtest::StubProgram::installAt(QStringLiteral("/usr/bin"), QStringLiteral("nmcli"),
                 QStringLiteral("dir='%1'\n"
                                "env > \"$dir/env.last\"\n"
                                "case \"$1\" in\n"
                                "  d) cat \"$dir/show-$3\" 2>/dev/null ;;\n"
                                "  -f) cat \"$dir/seen\" 2>/dev/null ;;\n"
                                "  connection) [ \"$2\" = modify ] && exit \"$(cat \"$dir/modify-rc\" 2>/dev/null || echo 0)\" ;;\n"
                                "esac\n"
                                "exit 0").arg(dir)).isEmpty());
        QVERIFY(!installSystemctl().isEmpty());
        // The manager runs /bin/systemctl: it must be the stand-in, never the real one.
        QVERIFY2(QFileInfo(QStringLiteral("/bin/systemctl")).canonicalFilePath() == QLatin1String("/usr/bin/systemctl"),
                 "/bin/systemctl is not the stand-in (no merged /usr)");
    }

    // The enums are passed as ints, so the columns need no registered types and a failure prints
    // plain numbers.
    void connectivityMapping_data()
    {
        QTest::addColumn<int>("connectivity");
        QTest::addColumn<int>("status");
        QTest::addColumn<int>("expected");
        // Each connectivity beside the overall state NetworkManager reports with it.
        QTest::newRow("full") << int(NetworkManager::Full) << int(NetworkManager::Connected)
                              << int(NetworkDeviceManager::Connected);
        QTest::newRow("limited") << int(NetworkManager::Limited) << int(NetworkManager::ConnectedSiteOnly)
                                 << int(NetworkDeviceManager::Local);
        QTest::newRow("portal") << int(NetworkManager::Portal) << int(NetworkManager::ConnectedSiteOnly)
                                << int(NetworkDeviceManager::Local);
        QTest::newRow("none") << int(NetworkManager::NoConnectivity) << int(NetworkManager::Disconnected)
                              << int(NetworkDeviceManager::Disconnected);
        QTest::newRow("unknown") << int(NetworkManager::UnknownConnectivity) << int(NetworkManager::Unknown)
                                 << int(NetworkDeviceManager::Unknown);
    }

    // Both mappings are held to one expected value, so the state derived from connectivity and the
    // one derived from the overall status cannot contradict each other for these pairs.
    void connectivityMapping()
    {
        QFETCH(int, connectivity);
        QFETCH(int, status);
        QFETCH(int, expected);
        QCOMPARE(int(NetworkDeviceManager::mapConnectivity(NetworkManager::Connectivity(connectivity))), expected);
        QCOMPARE(int(NetworkDeviceManager::mapStatus(NetworkManager::Status(status))), expected);
    }

    // Covers status values that have no row of their own in the table above, among them
    // Connecting, which none of the connectivity rows leads to.
    void statusMapping()
    {
        QCOMPARE(NetworkDeviceManager::mapStatus(NetworkManager::Asleep), NetworkDeviceManager::Disconnected);
        QCOMPARE(NetworkDeviceManager::mapStatus(NetworkManager::Disconnecting), NetworkDeviceManager::Disconnected);
        QCOMPARE(NetworkDeviceManager::mapStatus(NetworkManager::Connecting), NetworkDeviceManager::Connecting);
        QCOMPARE(NetworkDeviceManager::mapStatus(NetworkManager::ConnectedLinkLocal), NetworkDeviceManager::Local);
    }

    // The whole text has to be an address with colons, in either case. The rows with an option, a
    // placeholder and trailing text matter because accepted BSSIDs end up as arguments of nmcli.
    void macAddresses_data()
    {
        QTest::addColumn<QByteArray>("text");
        QTest::addColumn<bool>("mac");
        QTest::newRow("upper") << QByteArray("AA:BB:CC:00:11:22") << true;
        QTest::newRow("lower") << QByteArray("aa:bb:cc:00:11:22") << true;
        QTest::newRow("five groups") << QByteArray("AA:BB:CC:00:11") << false;
        QTest::newRow("dashes") << QByteArray("AA-BB-CC-00-11-22") << false;
        QTest::newRow("option") << QByteArray("--help") << false;
        QTest::newRow("placeholder") << QByteArray("--") << false;
        QTest::newRow("trailing text") << QByteArray("AA:BB:CC:00:11:22;reboot") << false;
        QTest::newRow("empty") << QByteArray() << false;
    }

    void macAddresses()
    {
        QFETCH(QByteArray, text);
        // QTEST compares the result with the "mac" column of the current row.
        QTEST(isMacAddress(text), "mac");
    }

    // A null access point must give settings with default values, so callers need no null check of
    // their own before mapping.
    void nullAccessPoint()
    {
        const NetworkDevice::WirelessNetworkSettings ap = getAPforNMAP(NetworkManager::AccessPoint::Ptr());
        QVERIFY(ap.ssid.isEmpty());
        QCOMPARE(ap.security, 0);
        QCOMPARE(ap.signalStrength, 0.0f);
    }

    void restartThroughSystemctl()
    {
        QVERIFY(answer(QStringLiteral("systemctl-rc"), "0"));
        zvtest::StubProgram::clearCalls(QStringLiteral("systemctl"));
        // Set in this process before the restart, so it can appear in systemctl.env only if the
        // environment was handed on; the nmcli runs, by contrast, are checked to go without ours.
        qputenv("ZV_TEST_MARKER", "kept");
        NetworkDeviceManager manager;
        QVERIFY(manager.restart());
        QCOMPARE(zvtest::StubProgram::callLines(QStringLiteral("systemctl")), QStringList{"restart NetworkManager"});
        // The caller's environment goes along unchanged.
        QVERIFY(zvtest::readFile(answerDir() + QStringLiteral("/systemctl.env")).contains("ZV_TEST_MARKER=kept"));
        QVERIFY(answer(QStringLiteral("systemctl-rc"), "5"));
        QVERIFY(!manager.restart());
        qunsetenv("ZV_TEST_MARKER");
    }

    void restartFailures()
    {
        // A systemctl that dies or cannot run at all restarted nothing.
        QVERIFY(answer(QStringLiteral("systemctl-rc"), "0"));
        NetworkDeviceManager manager;
        // The shell kills itself, so the process ends by a signal and has no exit code of its own.
        // systemctl-rc still says 0, which must not be mistaken for success.
        const QString stub = installSystemctl(QStringLiteral("kill -KILL $$"));
        QVERIFY(!stub.isEmpty());
        QVERIFY(!manager.restart());
        // Without an execute bit not even root can start it.
        QVERIFY(installSystemctl() == stub);
        QVERIFY(QFile::setPermissions(stub, QFile::ReadOwner | QFile::WriteOwner));
        zvtest::StubProgram::clearCalls(QStringLiteral("systemctl"));
        QVERIFY(!manager.restart());
        // No recorded call shows that the script did not run at all, so this failure is one of
        // starting the program and differs from the kill before it.
        QVERIFY(zvtest::StubProgram::calls(QStringLiteral("systemctl")).isEmpty());
        QVERIFY(!installSystemctl().isEmpty());
        QVERIFY(QFileInfo(stub).isExecutable());
        QVERIFY(manager.restart());
    }

    // These slots share their names with the child functions, and the text passed on selects the
    // child, so renaming one means renaming the other.
    void deviceRecords() { runNm(QStringLiteral("deviceRecords")); }
    void noActiveDevice() { runNm(QStringLiteral("noActiveDevice")); }
    void nmcliRepair() { runNm(QStringLiteral("nmcliRepair")); }
    void accessPoints() { runNm(QStringLiteral("accessPoints")); }

    // Each row lists the security number, the authentication number and an optional word in the
    // order the child reads them. "leap alone" has no key kind but still needs a security setting,
    // and "refused" makes the mock turn the new profile down.
    void connectWifi_data()
    {
        QTest::addColumn<QStringList>("args");
        QTest::newRow("open") << QStringList{"0", "0"};
        QTest::newRow("wep") << QStringList{"1", "0"};
        QTest::newRow("wpa-psk (2)") << QStringList{"2", "0"};
        QTest::newRow("wpa-psk (3)") << QStringList{"3", "0"};
        QTest::newRow("wep with leap") << QStringList{"1", "1"};
        QTest::newRow("leap alone") << QStringList{"0", "1"};
        QTest::newRow("wpa-psk with a static address") << QStringList{"2", "0", "static"};
        QTest::newRow("refused") << QStringList{"3", "0", "refuse"};
    }

    void connectWifi()
    {
        QFETCH(QStringList, args);
        runNm(QStringLiteral("connectWifi"), args);
    }

    void connectEthernet() { runNm(QStringLiteral("connectEthernet")); }
    void pinning() { runNm(QStringLiteral("pinning")); }
    void pinningEthernetFirst() { runNm(QStringLiteral("pinningEthernetFirst")); }
    void notifications() { runNm(QStringLiteral("notifications")); }
    void currentIp() { runNm(QStringLiteral("currentIp")); }
};

// The .moc include after this line is needed because the Q_OBJECT class is defined in a source
// file and not in a header.
ZV_TEST_MAIN(TestNetworkDeviceManager)
#include "tst_networkdevicemanager.moc"
