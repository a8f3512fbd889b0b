/*
 * Lists, scans and configures the box's network interfaces through NetworkManagerQt, with nmcli
 * filling gaps. getMappedNetworkDevice turns a live device into a record, and the udi in that
 * record is the key by which the scan and connect methods find the live device again. Both connect
 * methods remove the stored profiles before they add the built-in one, whose UUID
 * pinActiveConnection later uses to edit it. No device list is kept, so a query asks
 * NetworkManager anew. Many calls block their thread on D-Bus replies, commands or sleeps.
 */
#include "hardware/networkdevicemanager_lin.h"

#include "hardware/hwdevicemapper.h"
#include "hardware/idfilereader.h"

#include <NetworkManagerQt/ActiveConnection>
#include <NetworkManagerQt/ConnectionSettings>
#include <NetworkManagerQt/Dhcp4Config>
#include <NetworkManagerQt/GenericTypes>
#include <NetworkManagerQt/IpConfig>
#include <NetworkManagerQt/Ipv4Setting>
#include <NetworkManagerQt/Settings>
#include <NetworkManagerQt/WiredDevice>
#include <NetworkManagerQt/WirelessDevice>
#include <NetworkManagerQt/WirelessSecuritySetting>
#include <NetworkManagerQt/WirelessSetting>

#include <QCoreApplication>
#include <QDBusMetaType>
#include <QDebug>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QHostAddress>
#include <QLoggingCategory>
#include <QProcess>
#include <QRegularExpression>
#include <QThread>

// The qCDebug lines here stay silent unless a filter rule turns on debug output for
// netdev.manager.
Q_LOGGING_CATEGORY(lcNetDev, "netdev.manager", QtInfoMsg)

const char *const ZV_NM_CONNECTION_ID = "Tarsk ZereZud network configuration";
// builtInProfile stores the profile under this UUID, and getSeenBssids and pinBssid address it by
// the same one, so they must all keep using this constant.
const char *const ZV_NM_CONNECTION_UUID = "a1a1d45e-e834-405d-99fe-646578de1c30";
// These two files are looked up in the interface's device directory in sysfs; the ids are read
// only when both are there.
const char *const ZV_LIN_USB_FILE_VENDOR = "vendor";
const char *const ZV_LIN_USB_FILE_PRODUCT = "device";

namespace {

// The limit applies to starting and to finishing separately, so one command can hold its caller
// for about a minute.
const int CommandTimeoutMs = 30000;
const char *const NmCliPath = "/usr/bin/nmcli";
const char *const SystemctlPath = "/bin/systemctl";
// nmcli prints this where a property has no value.
const QByteArray NmCliEmpty = QByteArrayLiteral("--");

// The result holds LANG alone and replaces the inherited environment, so a locale setting of the
// parent process cannot change the words that the parsers below look for.
QProcessEnvironment plainCEnvironment()
{
    QProcessEnvironment env;
    env.insert(QStringLiteral("LANG"), QStringLiteral("C"));
    return env;
}

// Runs a command to its end (at most CommandTimeoutMs); ends it when it
// overruns. `exitCode` is -1 when it could not start, crashed or overran.
QByteArray runCommand(const QString &program, const QStringList &args, const QProcessEnvironment *env,
                      int *exitCode)
{
    QProcess process;
    // Without an environment of its own the command inherits that of this process, as in restart.
    if (env)
        process.setProcessEnvironment(*env);
    process.start(program, args);
    *exitCode = -1;
    if (!process.waitForStarted(CommandTimeoutMs))
        return QByteArray();
    // A command that reads standard input now meets its end at once instead of waiting until the
    // time limit.
    process.closeWriteChannel();
    const bool finished = process.waitForFinished(CommandTimeoutMs);
    // The output is read before the outcome is judged, so a caller gets partial text from a
    // command that overran; only exitCode tells the cases apart.
    QByteArray out = process.readAllStandardOutput();
    if (!finished) {
        process.kill();
        // The killed process gets up to a second to be collected before the QProcess is destroyed.
        process.waitForFinished(1000);
        return out;
    }
    // After a crash the exit code means nothing, so -1 stays in place.
    if (process.exitStatus() == QProcess::NormalExit)
        *exitCode = process.exitCode();
    return out;
}

// The first line of a sysfs id file as a hexadecimal number, 0 for other text.
int readHexIdFile(QFile &file)
{
    int id = 0;
    return hwids::parseSysfsId(file.readLine(), &id) ? id : 0;
}

// Turns a prefix length into a dotted mask. For 24, 1 << 8 is 256, less 1 is 255, and inverted
// that is 0xFFFFFF00, or 255.255.255.0. The ends are handled apart because a shift by 32 bits or
// by a negative count is undefined.
QByteArray dottedNetmask(int prefixLength)
{
    if (prefixLength <= 0)
        return QByteArrayLiteral("0.0.0.0");
    const quint32 mask = prefixLength >= 32 ? 0xFFFFFFFFu : ~((quint32(1) << (32 - prefixLength)) - 1);
    return QHostAddress(mask).toString().toUtf8();
}

// Finds the live Wi-Fi device behind a record by its udi, since a record holds no link to it. The
// result is null for a null record, for a device that has gone and for one that is not Wi-Fi.
NetworkManager::WirelessDevice::Ptr getDesiredWirelessDevice(const NetworkDevicePtr &device)
{
    if (!device)
        return NetworkManager::WirelessDevice::Ptr();
    const NetworkManager::Device::List devices = NetworkManager::networkInterfaces();
    for (const NetworkManager::Device::Ptr &d : devices) {
        if (d->udi() == device->udi && d->type() == NetworkManager::Device::Wifi)
            return d.objectCast<NetworkManager::WirelessDevice>();
    }
    return NetworkManager::WirelessDevice::Ptr();
}

// Works like the Wi-Fi lookup but skips devices that NetworkManager does not manage. The result is
// null when no managed Ethernet device has the record's udi.
NetworkManager::WiredDevice::Ptr getDesiredWiredDevice(const NetworkDevicePtr &device)
{
    if (!device) {
        qCDebug(lcNetDev) << "netDevice is null";
        return NetworkManager::WiredDevice::Ptr();
    }
    const NetworkManager::Device::List devices = NetworkManager::networkInterfaces();
    for (const NetworkManager::Device::Ptr &d : devices) {
        qCDebug(lcNetDev) << d->uni() << d->udi() << (d->managed() ? "true" : "false") << device->udi;
        if (!d->managed())
            continue;
        if (d->udi() == device->udi && d->type() == NetworkManager::Device::Ethernet)
            return d.objectCast<NetworkManager::WiredDevice>();
    }
    return NetworkManager::WiredDevice::Ptr();
}

void createIPSettingFromNetworkConfig(const NetworkManager::ConnectionSettings::Ptr &settings,
                                      const NetworkDevice::NetworkConfig &config)
{
    // The setting is shared with the profile, so the changes below land in the profile itself and
    // nothing has to be stored back.
    NetworkManager::Ipv4Setting::Ptr ipv4 =
        settings->setting(NetworkManager::Setting::Ipv4).staticCast<NetworkManager::Ipv4Setting>();
    if (!ipv4)
        return;
    // Allows this connection to carry the default route.
    ipv4->setNeverDefault(false);
    if (config.dhcp) {
        qCDebug(lcNetDev) << "use dhcp";
        ipv4->setMethod(NetworkManager::Ipv4Setting::Automatic);
    } else {
        qCDebug(lcNetDev) << "use static ip";
        ipv4->setMethod(NetworkManager::Ipv4Setting::Manual);
        // A static setup carries exactly one address, with its gateway and mask. connectEthernet
        // checks that the three texts are not empty before it gets here.
        NetworkManager::IpAddress address;
        address.setIp(QHostAddress(QString::fromUtf8(config.ipAddress)));
        address.setGateway(QHostAddress(QString::fromUtf8(config.gateway)));
        address.setNetmask(QHostAddress(QString::fromUtf8(config.netmask)));
        ipv4->setAddresses({address});
        QList<QHostAddress> dns;
        for (const QByteArray &server : config.dnsServers)
            dns << QHostAddress(QString::fromUtf8(server));
        ipv4->setDns(dns);
    }
    // toMap leaves out settings that are not marked as initialized, so without this call the IPv4
    // choice would never reach NetworkManager.
    ipv4->setInitialized(true);
}

// Builds the common base of the wired and Wi-Fi profiles. Because the UUID is the same for both,
// the box holds at most one built-in profile, and the old one must be removed before the next is
// added.
NetworkManager::ConnectionSettings::Ptr builtInProfile(NetworkManager::ConnectionSettings::ConnectionType type)
{
    NetworkManager::ConnectionSettings::Ptr settings(new NetworkManager::ConnectionSettings(type));
    settings->setId(QString::fromLatin1(ZV_NM_CONNECTION_ID));
    settings->setUuid(QString::fromLatin1(ZV_NM_CONNECTION_UUID));
    // Lets NetworkManager bring the profile up by itself, for instance after a reboot.
    settings->setAutoconnect(true);
    return settings;
}

// The strongest access point of the active Wi-Fi device that carries `ssid`
// and whose BSSID the profile has seen; empty when there is none.
QString getStrongestBssid(const NetworkManager::WirelessDevice::Ptr &device, const QStringList &seen,
                          const QString &ssid)
{
    if (!device || seen.isEmpty())
        return QString();
    QString choice;
    // Starting at -1 lets an access point of strength 0 win when it is the only match. The
    // comparison is strict, so of strengths 40, 70 and 70 the first 70 is kept.
    int best = -1;
    const QStringList paths = device->accessPoints();
    for (const QString &path : paths) {
        // An access point can vanish between the listing and this lookup, which then yields null.
        const NetworkManager::AccessPoint::Ptr ap = device->findAccessPoint(path);
        if (!ap)
            continue;
        const int strength = ap->signalStrength();
        qCDebug(lcNetDev) << "signalstrength:" << strength << ap->ssid() << ap->hardwareAddress() << ap->mode()
                          << ssid;
        if (seen.contains(ap->hardwareAddress()) && ap->ssid() == ssid && strength > best) {
            choice = ap->hardwareAddress();
            best = strength;
        }
    }
    return choice;
}

// Binds the built-in profile to one access point by writing its BSSID with nmcli. The stored
// profile changes; a connection that is already up takes the value on its next activation.
bool pinBssid(const QString &bssid)
{
    if (!isMacAddress(bssid.toUtf8())) {
        qCDebug(lcNetDev) << "not pinning to a BSSID that is no MAC address";
        return false;
    }
    const QProcessEnvironment env = plainCEnvironment();
    int exitCode = -1;
    runCommand(QString::fromLatin1(NmCliPath),
               {QStringLiteral("connection"), QStringLiteral("modify"), QString::fromLatin1(ZV_NM_CONNECTION_UUID),
                QStringLiteral("802-11-wireless.bssid"), bssid},
               &env, &exitCode);
    // This covers a refusal by nmcli as well as the -1 of a command that did not start, crashed or
    // overran.
    if (exitCode != 0)
        return false;
    qCDebug(lcNetDev) << "Successfully pinned connection setting to BSSID:" << bssid;
    return true;
}

} // namespace

// ---------------------------------------------------------------- mapping

bool isMacAddress(const QByteArray &text)
{
    // The pattern is compiled once and wants six colon-separated pairs: 00:1A:2b:3C:4d:5E matches,
    // while 001A2B3C4D5E, a dashed form and an empty text do not.
    static const QRegularExpression mac(QStringLiteral("^[0-9A-Fa-f]{2}(:[0-9A-Fa-f]{2}){5}$"));
    return mac.match(QString::fromLatin1(text)).hasMatch();
}

bool setValueFromNmCli(const QByteArray &interfaceName, const QByteArray &key, QByteArray &value)
{
    const QProcessEnvironment env = plainCEnvironment();
    int exitCode = -1;
    const QByteArray out = runCommand(QString::fromLatin1(NmCliPath),
                                      {QStringLiteral("d"), QStringLiteral("show"), QString::fromUtf8(interfaceName)},
                                      &env, &exitCode);
    bool inDevice = false;
    bool found = false;
    for (const QByteArray &line : out.split('\n')) {
        const QList<QByteArray> words = line.simplified().split(' ');
        if (words.size() < 2)
            continue;
        // Nothing counts until the GENERAL.DEVICE line has been seen, so an error text printed
        // instead of a listing yields no value.
        if (!inDevice) {
            if (words.at(0).startsWith("GENERAL.DEVICE")) {
                inDevice = true;
                qCDebug(lcNetDev) << "Found candidate in need of device property fixup";
            }
            continue;
        }
        // "--" is nmcli's way of saying that the property has no value.
        if (words.at(0).startsWith(key) && !words.at(1).isEmpty() && words.at(1) != NmCliEmpty) {
            // The search goes on after a match, so with several matching lines the last one wins.
            value = words.at(1);
            found = true;
        }
    }
    return found;
}

// Fills the empty fields of an active configuration from nmcli. Each gap costs its own nmcli run,
// up to four in all: address, gateway and two name servers.
void fixUpNetworkConfig(const QByteArray &interfaceName, NetworkDevice::NetworkConfig &config)
{
    if (!config.hasActiveConnection)
        return;
    // Values are gathered here first and copied at the end, each only into a field that is still
    // empty, so what NetworkManager reported is never overwritten.
    NetworkDevice::NetworkConfig scratch;
    QByteArray v;
    if (config.ipAddress.isEmpty() && setValueFromNmCli(interfaceName, "IP4.ADDRESS", v)) {
        const QPair<QHostAddress, int> subnet = QHostAddress::parseSubnet(QString::fromUtf8(v));
        if (!subnet.first.isNull() && subnet.second >= 0)
            scratch.netmask = dottedNetmask(subnet.second);
        scratch.ipAddress = v.left(v.indexOf('/') < 0 ? v.size() : v.indexOf('/'));
    }
    if (config.gateway.isEmpty())
        setValueFromNmCli(interfaceName, "IP4.GATEWAY", scratch.gateway);
    if (config.dnsServers.isEmpty()) {
        v.clear();
        // The index is part of the key because a bare IP4.DNS would match every server line and
        // keep just the last. At most two servers are taken.
        if (setValueFromNmCli(interfaceName, "IP4.DNS[1]", v))
            scratch.dnsServers << v;
        v.clear();
        if (setValueFromNmCli(interfaceName, "IP4.DNS[2]", v))
            scratch.dnsServers << v;
    }
    if (config.ipAddress.isEmpty() && !scratch.ipAddress.isEmpty())
        config.ipAddress = scratch.ipAddress;
    if (config.netmask.isEmpty() && !scratch.netmask.isEmpty())
        config.netmask = scratch.netmask;
    if (config.gateway.isEmpty() && !scratch.gateway.isEmpty())
        config.gateway = scratch.gateway;
    if (config.dnsServers.isEmpty() && !scratch.dnsServers.isEmpty())
        config.dnsServers = scratch.dnsServers;
}

// Builds the record for one live device: hardware address, names, type and, when a connection is
// active, its IPv4 data. Null comes back for a null device or when the sysfs id files exist but
// cannot be opened, so callers must check the result.
NetworkDevicePtr getMappedNetworkDevice(NetworkManager::Device::Ptr device)
{
    if (!device)
        return NetworkDevicePtr();
    QByteArray mac;
    if (device->type() == NetworkManager::Device::Ethernet) {
        if (auto wired = device.objectCast<NetworkManager::WiredDevice>())
            mac = wired->hardwareAddress().toLatin1();
    } else if (device->type() == NetworkManager::Device::Wifi) {
        if (auto wireless = device.objectCast<NetworkManager::WirelessDevice>())
            mac = wireless->hardwareAddress().toLatin1();
    }
    NetworkDevicePtr record(new NetworkDevice(nullptr));

    const QString dir = QStringLiteral("/sys/class/net/") + device->interfaceName() + QStringLiteral("/device/");
    QFile vendorFile(dir + QLatin1String(ZV_LIN_USB_FILE_VENDOR));
    QFile productFile(dir + QLatin1String(ZV_LIN_USB_FILE_PRODUCT));
    int vendorId = 0, productId = 0;
    // An interface without both files, such as a virtual one, keeps the ids at 0 and is still
    // mapped.
    if (vendorFile.exists() && productFile.exists()) {
        if (!vendorFile.open(QIODevice::ReadOnly) || !productFile.open(QIODevice::ReadOnly))
            return NetworkDevicePtr();
        vendorId = readHexIdFile(vendorFile);
        productId = readHexIdFile(productFile);
        vendorFile.close();
        productFile.close();
    }

    {
        // The mapper enumerates the buses for each question, so this block is a costly part of the
        // mapping; its scope frees the bus mappers before the rest runs.
        const HWDeviceMapper mapper;
        // The sysfs path names the very device, so it is tried before the ids, which equal devices
        // share. If both lookups fail, the record keeps its \"Unknown\" names.
        HWDevicePtr hw = mapper.getDevice(device->udi(), 6);
        if (!hw)
            hw = mapper.getDevice(vendorId, productId, 6);
        if (hw) {
            record->productName = hw->productName;
            record->vendorName = hw->vendorName;
        }
    }

    record->hardwareAddress = mac;
    record->interfaceName = device->interfaceName().toUtf8();
    record->active = device->isActive();
    record->udi = device->udi();
    switch (device->type()) {
    case NetworkManager::Device::Wifi:
        record->deviceType = NetworkDevice::WifiDevice;
        break;
    case NetworkManager::Device::Modem:
        record->deviceType = NetworkDevice::ModemDevice;
        break;
    case NetworkManager::Device::Ethernet:
        record->deviceType = NetworkDevice::EthernetDevice;
        break;
    // Other kinds keep OtherDevice, whose value 1 shares no bit with the types that
    // getNetworkDevices can select.
    default:
        break;
    }

    if (device->activeConnection()) {
        NetworkDevice::NetworkConfig &config = record->networkConfig;
        config.hasActiveConnection = true;
        const NetworkManager::IpConfig ipConfig = device->ipV4Config();
        const NetworkManager::IpAddresses addresses = ipConfig.addresses();
        QString ips, masks;
        for (const NetworkManager::IpAddress &address : addresses) {
            if (address.isValid())
                config.gateway = address.gateway().toString().toUtf8();
            ips += address.ip().toString() + QLatin1Char(' ');
            masks += address.netmask().toString() + QLatin1Char(' ');
        }
        config.ipAddress = ips.toUtf8();
        config.netmask = masks.toUtf8();
        for (const QHostAddress &server : ipConfig.nameservers())
            config.dnsServers << server.toString().toUtf8();
        // NetworkManager names "/" where a device has no DHCPv4 object.
        const NetworkManager::Dhcp4Config::Ptr dhcp = device->dhcp4Config();
        config.dhcp = dhcp && !dhcp->path().isEmpty() && dhcp->path() != QLatin1String("/");
        // This must come after hasActiveConnection is set, since the call returns at once without
        // it, and after the lists are filled, since only empty fields are asked for.
        fixUpNetworkConfig(record->interfaceName, config);
    }
    return record;
}

NetworkDevice::WirelessNetworkSettings getAPforNMAP(NetworkManager::AccessPoint::Ptr accessPoint)
{
    NetworkDevice::WirelessNetworkSettings ap;
    // A null access point gives the default settings, recognizable by their empty ssid.
    if (!accessPoint)
        return ap;
    qCDebug(lcNetDev) << "getAPforNMAP" << accessPoint->ssid() << accessPoint->wpaFlags() << accessPoint->rsnFlags();
    // The RSN flags take precedence; the older WPA flags are looked at only when there are none.
    uint flags = uint(accessPoint->rsnFlags());
    if (flags == 0)
        flags = uint(accessPoint->wpaFlags());
    // No flags at all give 0. Any bit of 0x33 gives 1, whatever else is set. Flags of 0x188 share
    // no bit with 0x33 and give 3. The value 2 is never produced here, though connectToWifi
    // accepts it.
    if (flags == 0)
        ap.security = 0;
    else if (flags & 0x33)
        ap.security = 1;
    else
        ap.security = 3;
    ap.signalStrength = float(accessPoint->signalStrength());
    ap.ssid = accessPoint->ssid().toUtf8();
    ap.bssid = accessPoint->hardwareAddress().toUtf8();
    return ap;
}

// Asks nmcli which access points a profile has been connected to. The list is empty when the
// profile is unknown, when it has seen none, or when the command fails without printing the
// property.
QStringList getSeenBssids(const QString &uuid)
{
    const QProcessEnvironment env = plainCEnvironment();
    int exitCode = -1;
    const QString out = QString::fromUtf8(runCommand(
        QString::fromLatin1(NmCliPath),
        {QStringLiteral("-f"), QStringLiteral("802-11-wireless.seen-bssids"), QStringLiteral("connection"),
         QStringLiteral("show"), uuid},
        &env, &exitCode));
    const QStringList lines = out.split(QLatin1Char('\n'));
    for (const QString &raw : lines) {
        QString line = raw.trimmed();
        line.remove(QLatin1Char('\t'));
        // Blanks are removed so that the entries split cleanly at the commas.
        line.remove(QLatin1Char(' '));
        qCDebug(lcNetDev) << "BSSID:" << line;
        if (!line.contains(QLatin1String("802-11-wireless.seen-bssids")))
            continue;
        // The label ends in a colon and the addresses contain colons too. Dropping the first part
        // and joining the rest turns \"802-11-wireless.seen-bssids:00:1A:2B:3C:4D:5E\" back into
        // \"00:1A:2B:3C:4D:5E\".
        QStringList parts = line.split(QLatin1Char(':'));
        parts.removeFirst();
        QStringList result;
        for (const QString &bssid : parts.join(QLatin1Char(':')).split(QLatin1Char(','))) {
            // nmcli's "--" (nothing seen) and anything else that is no MAC
            // address never reaches a command line.
            if (isMacAddress(bssid.toLatin1()))
                result << bssid;
        }
        return result;
    }
    return QStringList();
}

// ---------------------------------------------------------------- manager

NetworkDeviceManager::NetworkDeviceManager(QObject *parent)
    : QObject(parent)
{
    // Qt needs these types registered by name before queued signals can carry them, and QtDBus
    // needs the nested map registered before it can send a profile.
    qRegisterMetaType<NMVariantMapMap>("NMVariantMapMap");
    qDBusRegisterMetaType<NMVariantMapMap>();
    qRegisterMetaType<NetworkDevicePtr>("NetworkDevicePtr");
    qRegisterMetaType<NetworkDeviceManager::AccessPointInfo>("NetworkDeviceManager::AccessPointInfo");
    qRegisterMetaType<NetworkDeviceManager::NetworkConnectivity>("NetworkDeviceManager::NetworkConnectivity");
    NetworkManager::Notifier *notifier = NetworkManager::notifier();
    connect(notifier, &NetworkManager::Notifier::deviceAdded, this, &NetworkDeviceManager::onDeviceAdded);
    // Only the identifier is passed on, because a removed device can no longer be looked up and
    // mapped.
    connect(notifier, &NetworkManager::Notifier::deviceRemoved, this,
            [this](const QString &uni) { emit networkDeviceRemoved(uni); });
    connect(notifier, &NetworkManager::Notifier::connectivityChanged, this,
            [this](NetworkManager::Connectivity c) { emit connectionChanged(mapConnectivity(c)); });
}

NetworkDeviceManager::~NetworkDeviceManager() = default;

// Folds NetworkManager's states into the manager's own. Link-local and site-only both count as
// Local, meaning a link without the wider network, and a state not listed here becomes Unknown.
NetworkDeviceManager::NetworkConnectivity NetworkDeviceManager::mapStatus(NetworkManager::Status status)
{
    switch (status) {
    case NetworkManager::Asleep:
    case NetworkManager::Disconnected:
    case NetworkManager::Disconnecting:
        return Disconnected;
    case NetworkManager::Connecting:
        return Connecting;
    case NetworkManager::ConnectedLinkLocal:
    case NetworkManager::ConnectedSiteOnly:
        return Local;
    case NetworkManager::Connected:
        return Connected;
    default:
        return Unknown;
    }
}

NetworkDeviceManager::NetworkConnectivity NetworkDeviceManager::mapConnectivity(NetworkManager::Connectivity connectivity)
{
    // NetworkManager reports limited or captive-portal connectivity together
    // with the site-only state and full connectivity with the global one, so
    // the signal tells the same as getNetworkState.
    switch (connectivity) {
    case NetworkManager::NoConnectivity:
        return Disconnected;
    case NetworkManager::Portal:
    case NetworkManager::Limited:
        return Local;
    case NetworkManager::Full:
        return Connected;
    default:
        return Unknown;
    }
}

NetworkDeviceManager::NetworkConnectivity NetworkDeviceManager::getNetworkState()
{
    return mapStatus(NetworkManager::status());
}

QList<NetworkDevicePtr> NetworkDeviceManager::getNetworkDevices(NetworkDevice::NetworkDeviceType mask)
{
    QList<NetworkDevicePtr> result;
    const NetworkManager::Device::List devices = NetworkManager::networkInterfaces();
    for (const NetworkManager::Device::Ptr &device : devices) {
        // Devices that NetworkManager leaves alone are not reported, so they cannot become the
        // active device either.
        if (!device->managed())
            continue;
        qCDebug(lcNetDev) << "getNetworkDevices" << int(mask) << device->type();
        const NetworkManager::Device::Type type = device->type();
        // The mask is an enum value used as a bit set, so 6 asks for Ethernet and Wi-Fi together.
        // Devices of other kinds pass none of the three tests.
        const bool wanted = ((mask & NetworkDevice::WifiDevice) && type == NetworkManager::Device::Wifi)
            || ((mask & NetworkDevice::EthernetDevice) && type == NetworkManager::Device::Ethernet)
            || ((mask & NetworkDevice::ModemDevice) && type == NetworkManager::Device::Modem);
        if (!wanted)
            continue;
        // Mapping enumerates the buses and may run nmcli, so it comes after the cheap type test.
        const NetworkDevicePtr record = getMappedNetworkDevice(device);
        if (record)
            result << record;
    }
    return result;
}

NetworkDevicePtr NetworkDeviceManager::getActiveDevice()
{
    // value(0) gives a null record for an empty list. With several active devices, the first in
    // NetworkManager's order is taken.
    return getActiveDevices().value(0);
}

QList<NetworkDevicePtr> NetworkDeviceManager::getActiveDevices()
{
    QList<NetworkDevicePtr> result;
    // 22 is 2 + 4 + 16: Ethernet, Wi-Fi and modem.
    const QList<NetworkDevicePtr> devices = getNetworkDevices(NetworkDevice::NetworkDeviceType(22));
    for (const NetworkDevicePtr &d : devices) {
        if (d->active)
            result << d;
    }
    return result;
}

// Returns the signal strength of the access point in use, in percent. A result of 0 also stands
// for an unknown interface, one that is not Wi-Fi, and one without an active access point.
int NetworkDeviceManager::getWifiStrength(const QString &interfaceName)
{
    NetworkManager::Device::Ptr found;
    const NetworkManager::Device::List devices = NetworkManager::networkInterfaces();
    for (const NetworkManager::Device::Ptr &device : devices) {
        if (device->interfaceName() == interfaceName)
            found = device;
    }
    if (!found || found->type() != NetworkManager::Device::Wifi)
        return 0;
    const auto wireless = found.objectCast<NetworkManager::WirelessDevice>();
    if (!wireless)
        return 0;
    const NetworkManager::AccessPoint::Ptr ap = wireless->activeAccessPoint();
    return ap ? ap->signalStrength() : 0;
}

bool NetworkDeviceManager::checkAvailableAPs(NetworkDevicePtr device)
{
    // Networking and the radio are switched on before the device is looked up, so they stay on
    // even when the method then returns false.
    NetworkManager::setNetworkingEnabled(true);
    NetworkManager::setWirelessEnabled(true);
    qCDebug(lcNetDev) << "bool NetworkDeviceManager::checkAvailableAPs(NetworkDevicePtr)";
    const NetworkManager::WirelessDevice::Ptr wireless = getDesiredWirelessDevice(device);
    if (!wireless) {
        qCDebug(lcNetDev) << "desired device not found";
        return false;
    }
    QStringList paths = wireless->accessPoints();
    if (paths.isEmpty()) {
        QElapsedTimer timer;
        timer.start();
        // Waits up to about ten seconds for a first scan result. The access point list is updated
        // by D-Bus messages, so events must be processed or the list would stay empty. Other slots
        // of this thread can therefore run in the middle of this call.
        while (paths.isEmpty() && timer.elapsed() < 10000) {
            QCoreApplication::processEvents(QEventLoop::AllEvents, 100);
            QThread::msleep(100);
            paths = wireless->accessPoints();
        }
    }
    qCDebug(lcNetDev) << "existing" << paths;
    for (const QString &path : qAsConst(paths)) {
        const NetworkManager::AccessPoint::Ptr ap = wireless->findAccessPoint(path);
        if (!ap)
            continue;
        const AccessPointInfo info = getAPforNMAP(ap);
        qCDebug(lcNetDev) << info.ssid;
        // Hidden networks announce no name, so they are not reported.
        if (!info.ssid.isEmpty())
            emit accessPointAdded(device, info);
    }
    // True says that the device was found, even if no access point was reported. Receivers
    // connected directly have already handled their signals by now.
    return true;
}

// Clears the way for the built-in profile: every valid profile NetworkManager knows is taken down
// and deleted, including ones made by other means. The replies are waited for but not evaluated,
// so the result is true in every case.
bool NetworkDeviceManager::deactivateAll()
{
    const NetworkManager::Connection::List profiles = NetworkManager::listConnections();
    for (const NetworkManager::Connection::Ptr &profile : profiles) {
        if (!profile || !profile->isValid())
            continue;
        // NetworkManager deactivates active connections, not profiles: each
        // active connection of the profile goes by its own object path.
        const NetworkManager::ActiveConnection::List actives = NetworkManager::activeConnections();
        // The list is fetched again for each profile, since the rounds before have already ended
        // some connections.
        for (const NetworkManager::ActiveConnection::Ptr &active : actives) {
            if (active && active->connection() && active->connection()->path() == profile->path()) {
                QDBusPendingReply<> reply = NetworkManager::deactivateConnection(active->path());
                reply.waitForFinished();
            }
        }
        // Removal comes last because the profile's path is needed to find its active connections.
        QDBusPendingReply<> removal = profile->remove();
        removal.waitForFinished();
    }
    return true;
}

bool NetworkDeviceManager::connectToWifi(NetworkDevicePtr device, const NetworkDevice::NetworkConfig &config,
                                         const NetworkDevice::WirelessNetworkSettings &settings)
{
    NetworkManager::setNetworkingEnabled(true);
    NetworkManager::setWirelessEnabled(true);
    // The device is looked up before anything is deleted, so a request for a missing one leaves
    // the stored profiles untouched.
    const NetworkManager::WirelessDevice::Ptr wireless = getDesiredWirelessDevice(device);
    if (!wireless) {
        qCDebug(lcNetDev) << "Desired wifi device not present, cannot configure network connection";
        return false;
    }
    // The old built-in profile has to go first, because NetworkManager refuses a second one with
    // the same UUID. From here on a failure leaves the box without its former profiles.
    deactivateAll();
    QThread::sleep(1);

    NetworkManager::ConnectionSettings::Ptr profile = builtInProfile(NetworkManager::ConnectionSettings::Wireless);
    auto wifi = profile->setting(NetworkManager::Setting::Wireless).staticCast<NetworkManager::WirelessSetting>();
    wifi->setSsid(settings.ssid);
    // Security values 2 and 3 are treated alike. LEAP is chosen by the separate authentication
    // field and can be combined with any security value.
    const bool wep = settings.security == 1;
    const bool wpaPsk = settings.security == 2 || settings.security == 3;
    const bool leap = settings.authentication == 1;
    // NetworkManager refuses a security setting without key management, and
    // refuses one at all for an unencrypted access point, so an open network
    // gets none. It takes LEAP only with IEEE 802.1X key management.
    if (wep || wpaPsk || leap) {
        wifi->setSecurity(QStringLiteral("802-11-wireless-security"));
        auto security = profile->setting(NetworkManager::Setting::WirelessSecurity)
                            .staticCast<NetworkManager::WirelessSecuritySetting>();
        if (wep) {
            security->setKeyMgmt(NetworkManager::WirelessSecuritySetting::Wep);
            security->setWepKey0(QString::fromUtf8(settings.securityKey));
        } else if (wpaPsk) {
            security->setKeyMgmt(NetworkManager::WirelessSecuritySetting::WpaPsk);
            security->setPsk(QString::fromUtf8(settings.securityKey));
        }
        // This block runs after the key branches so that its key management replaces the one set
        // there.
        if (leap) {
            security->setKeyMgmt(NetworkManager::WirelessSecuritySetting::Ieee8021x);
            security->setAuthAlg(NetworkManager::WirelessSecuritySetting::Leap);
            security->setLeapUsername(QString::fromUtf8(settings.leapUsername));
            security->setLeapPassword(QString::fromUtf8(settings.leapPassword));
        }
        security->setInitialized(true);
    }
    // As with the IPv4 setting, the SSID would be missing from the map without this mark.
    wifi->setInitialized(true);
    createIPSettingFromNetworkConfig(profile, config);

    QDBusPendingReply<QDBusObjectPath, QDBusObjectPath> reply =
        NetworkManager::addAndActivateConnection(profile->toMap(), wireless->uni(), QString());
    reply.waitForFinished();
    // Success means that NetworkManager accepted the profile and began to activate it; the link
    // may still fail later, for instance on a wrong key.
    if (!reply.isError() && reply.isValid()) {
        qCDebug(lcNetDev) << "Successfully enabled new network manager configuration.";
        return true;
    }
    qCDebug(lcNetDev) << "Unable to save the new network manager wifi configuration.";
    qCDebug(lcNetDev, "Message: %s", reply.error().message().toUtf8().constData());
    return false;
}

bool NetworkDeviceManager::connectEthernet(NetworkDevicePtr device, const NetworkDevice::NetworkConfig &config)
{
    NetworkManager::setNetworkingEnabled(true);
    if (!device) {
        qCDebug(lcNetDev) << "device is null";
        return false;
    }
    const NetworkManager::WiredDevice::Ptr wired = getDesiredWiredDevice(device);
    if (!wired) {
        qCDebug(lcNetDev) << "desiredDevice is null";
        return false;
    }
    // A static request needs address, gateway and mask, while name servers may be missing. The
    // test stands before deactivateAll, so an incomplete request does not cost the box its present
    // connection.
    if (!config.dhcp && (config.ipAddress.isEmpty() || config.gateway.isEmpty() || config.netmask.isEmpty()))
        return false;
    deactivateAll();
    QThread::sleep(1);

    NetworkManager::ConnectionSettings::Ptr profile = builtInProfile(NetworkManager::ConnectionSettings::Wired);
    createIPSettingFromNetworkConfig(profile, config);
    QDBusPendingReply<QDBusObjectPath, QDBusObjectPath> reply =
        NetworkManager::addAndActivateConnection(profile->toMap(), wired->uni(), QString());
    reply.waitForFinished();
    // The pause is taken on success and on failure alike, so with the second before it a call that
    // gets this far blocks for at least four seconds.
    QThread::sleep(3);
    if (reply.isError() || !reply.isValid()) {
        qCDebug(lcNetDev, "Unable to save the new network manager configuration (dhcp=%d).", config.dhcp ? 1 : 0);
        qCDebug(lcNetDev, "Message: %s", reply.error().message().toUtf8().constData());
        return false;
    }
    qCDebug(lcNetDev) << "Successfully enabled new network manager configuration.";
    return true;
}

// Ties the built-in profile to the strongest access point of the given network that it has already
// been connected to. It relies on an earlier connectToWifi, because the seen list belongs to that
// profile.
bool NetworkDeviceManager::pinActiveConnection(const QString &ssid)
{
    qCDebug(lcNetDev) << "bool NetworkDeviceManager::pinActiveConnection(const QString&)";
    const QStringList seen = getSeenBssids(QString::fromLatin1(ZV_NM_CONNECTION_UUID));
    qCDebug(lcNetDev) << seen;
    // Without a seen access point there is nothing to choose from, which counts as a failure.
    if (seen.isEmpty())
        return false;
    const NetworkDevicePtr active = getActiveDevice();
    const QString bssid = getStrongestBssid(getDesiredWirelessDevice(active), seen, ssid);
    // Having no candidate counts as success and leaves the profile unpinned. That is also the
    // outcome when the active device is wired, as the Wi-Fi lookup then gives null.
    if (bssid.isEmpty())
        return true;
    return pinBssid(bssid);
}

bool NetworkDeviceManager::restart()
{
    qCDebug(lcNetDev) << "bool NetworkDeviceManager::restart()";
    int exitCode = -1;
    runCommand(QString::fromLatin1(SystemctlPath), {QStringLiteral("restart"), QStringLiteral("NetworkManager")},
               nullptr, &exitCode);
    qCDebug(lcNetDev) << "bool NetworkDeviceManager::restart()" << exitCode;
    // A systemctl that could not start, crashed or overran leaves -1 and so reads as false too.
    return exitCode == 0;
}

// The notification brings only an identifier, so the device is searched for in the current list.
// No signal follows when it is unmanaged, has gone again or cannot be mapped.
void NetworkDeviceManager::onDeviceAdded(const QString &uni)
{
    const NetworkManager::Device::List devices = NetworkManager::networkInterfaces();
    for (const NetworkManager::Device::Ptr &device : devices) {
        if (!device->managed() || device->uni() != uni)
            continue;
        const NetworkDevicePtr record = getMappedNetworkDevice(device);
        if (record) {
            emit networkDeviceAdded(record);
            return;
        }
    }
}
