#include "system/systemdinterface.h"

#include "system/dbusutils.h"

bool SystemdInterface::isSystemdOnBus()
{
    return DBusUtils::isBusServiceRunning(QStringLiteral(ZV_SYSTEMD_SERVICE), QDBusConnection::SystemBus);
}

QVariant SystemdInterface::getSystemdVersion()
{
    return DBusUtils::getPropertyFromBusService(QStringLiteral(ZV_SYSTEMD_SERVICE), QStringLiteral(ZV_SYSTEMD_PATH),
                                                QStringLiteral(ZV_SYSTEMD_MANAGER_INTERFACE),
                                                QStringLiteral("Version"));
}

bool SystemdInterface::isSystemdAnswering()
{
    if (!isSystemdOnBus())
        return false;
    const QVariant version = getSystemdVersion();
    return version.isValid() && !version.isNull();
}
