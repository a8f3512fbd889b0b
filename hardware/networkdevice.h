#pragma once

#include <QByteArray>
#include <QList>
#include <QMetaType>
#include <QObject>
#include <QSharedPointer>
#include <QString>

// One network interface that NetworkManager knows.
class NetworkDevice : public QObject
{
    Q_OBJECT
public:
    enum NetworkDeviceType { OtherDevice = 1, EthernetDevice = 2, WifiDevice = 4, ModemDevice = 16 };

    // IPv4 configuration of the active connection, or of a connect request.
    struct NetworkConfig
    {
        bool hasActiveConnection = false;
        bool dhcp = true;
        QByteArray ipAddress;
        QByteArray netmask;
        QByteArray gateway;
        QList<QByteArray> dnsServers;

        bool operator==(const NetworkConfig &o) const
        {
            return hasActiveConnection == o.hasActiveConnection && dhcp == o.dhcp && ipAddress == o.ipAddress
                && netmask == o.netmask && gateway == o.gateway && dnsServers == o.dnsServers;
        }
    };

    // Wi-Fi settings of a connect request, or one access point of a scan.
    // securityKey and leapPassword are secrets: never logged.
    struct WirelessNetworkSettings
    {
        QByteArray ssid;
        QByteArray securityKey;
        int security = 0; // 0 open, 1 WEP, 2 and 3 WPA-PSK
        int reserved = 0;
        int authentication = 0; // 1 LEAP
        QByteArray leapUsername;
        QByteArray leapPassword;
        QByteArray bssid;
        float signalStrength = 0;
    };

    explicit NetworkDevice(QObject *parent = nullptr);
    ~NetworkDevice() override;

    QByteArray interfaceName;
    QString udi;
    NetworkDeviceType deviceType = OtherDevice;
    QByteArray productName = QByteArrayLiteral("Unknown");
    QByteArray vendorName = QByteArrayLiteral("Unknown");
    QByteArray hardwareAddress = QByteArrayLiteral("00:00:00:00:00:00");
    bool active = false;
    NetworkConfig networkConfig;
};

using NetworkDevicePtr = QSharedPointer<NetworkDevice>;

Q_DECLARE_METATYPE(NetworkDevicePtr)
Q_DECLARE_METATYPE(NetworkDevice::WirelessNetworkSettings)
