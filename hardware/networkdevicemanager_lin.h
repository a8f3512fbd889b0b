#pragma once

#include "hardware/networkdevice.h"

#include <NetworkManagerQt/AccessPoint>
#include <NetworkManagerQt/Device>
#include <NetworkManagerQt/Manager>

#include <QList>
#include <QObject>
#include <QString>
#include <QStringList>

// Front end to NetworkManager: device records, hot-plug and connectivity
// signals, access-point scans, the built-in connection profile, BSSID pinning
// and restarts. Every operation blocks its caller until NetworkManager, nmcli
// or systemctl has answered.
class NetworkDeviceManager : public QObject
{
    Q_OBJECT
public:
    using AccessPointInfo = NetworkDevice::WirelessNetworkSettings;

    enum NetworkConnectivity { Unknown = 0, Connecting = 1, Disconnected = 2, Local = 3, Connected = 4 };
    Q_ENUM(NetworkConnectivity)

    explicit NetworkDeviceManager(QObject *parent = nullptr);
    ~NetworkDeviceManager() override;

    // NetworkManager's overall state, mapped.
    NetworkConnectivity getNetworkState();
    // Records of the managed devices whose kind is in `mask` (22: all three kinds).
    QList<NetworkDevicePtr> getNetworkDevices(NetworkDevice::NetworkDeviceType mask);
    // The first active device, or null.
    NetworkDevicePtr getActiveDevice();
    // Every active device in NetworkManager's order.
    QList<NetworkDevicePtr> getActiveDevices();
    // Signal strength of the interface's active access point; 0 when unknown.
    int getWifiStrength(const QString &interfaceName);
    // Emits accessPointAdded for each visible access point of the device; false when it is no Wi-Fi device.
    bool checkAvailableAPs(NetworkDevicePtr device);
    // Deactivates and deletes every stored connection profile; always true.
    bool deactivateAll();
    // Replaces all profiles by the built-in Wi-Fi profile and activates it; false on failure.
    bool connectToWifi(NetworkDevicePtr device, const NetworkDevice::NetworkConfig &config,
                       const NetworkDevice::WirelessNetworkSettings &settings);
    // Replaces all profiles by the built-in Ethernet profile and activates it; false on failure.
    bool connectEthernet(NetworkDevicePtr device, const NetworkDevice::NetworkConfig &config);
    // Pins the built-in profile to the strongest seen access point of `ssid`;
    // false when nothing was seen or nmcli could not change the profile.
    bool pinActiveConnection(const QString &ssid);
    // Restarts NetworkManager through systemctl; true on exit code 0.
    bool restart();

    // The mapping of NetworkManager's states and connectivity values.
    static NetworkConnectivity mapStatus(NetworkManager::Status status);
    static NetworkConnectivity mapConnectivity(NetworkManager::Connectivity connectivity);

signals:
    void accessPointAdded(NetworkDevicePtr device, NetworkDeviceManager::AccessPointInfo ap);
    void accessPointRemoved(NetworkDevicePtr device, NetworkDeviceManager::AccessPointInfo ap);
    void networkDeviceAdded(NetworkDevicePtr device);
    void networkDeviceRemoved(QString resourceLocator);
    void connectionChanged(NetworkDeviceManager::NetworkConnectivity connectivity);

private:
    void onDeviceAdded(const QString &uni);
};

// The built-in connection profile.
extern const char *const ZV_NM_CONNECTION_ID;
extern const char *const ZV_NM_CONNECTION_UUID;
// Names of the vendor-id and product-id files under /sys/class/net/<interface>/device/.
extern const char *const ZV_LIN_USB_FILE_VENDOR;
extern const char *const ZV_LIN_USB_FILE_PRODUCT;

// The record of one NetworkManager device; null when its id files exist but cannot be read.
NetworkDevicePtr getMappedNetworkDevice(NetworkManager::Device::Ptr device);
// Fills empty fields of an active configuration from nmcli.
void fixUpNetworkConfig(const QByteArray &interfaceName, NetworkDevice::NetworkConfig &config);
// Looks one property of the interface up in "nmcli d show"; false when it is missing or empty ("--").
bool setValueFromNmCli(const QByteArray &interfaceName, const QByteArray &key, QByteArray &value);
// The scan record of one access point; defaults for a null one.
NetworkDevice::WirelessNetworkSettings getAPforNMAP(NetworkManager::AccessPoint::Ptr accessPoint);
// The BSSIDs that the profile with `uuid` has seen, from nmcli; those that are no MAC address are left out.
QStringList getSeenBssids(const QString &uuid);
// True for a MAC address text of six two-digit hexadecimal groups separated by colons.
bool isMacAddress(const QByteArray &text);

Q_DECLARE_METATYPE(NetworkDeviceManager::NetworkConnectivity)
