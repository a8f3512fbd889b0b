#include "system/dbusutils.h"

#include "core/toolidentity.h"
#include "system/commondetails.h"

#include <QCoreApplication>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDBusReply>
#include <QDBusVariant>
#include <QLoggingCategory>

namespace {

Q_LOGGING_CATEGORY(lcDBus, "dbusutils", QtDebugMsg)

// Property reads never wait longer than this for another service.
constexpr int PropertyTimeoutMs = 2000;

QDBusConnection connectionFor(QDBusConnection::BusType busType)
{
    return busType == QDBusConnection::SystemBus ? QDBusConnection::systemBus()
                                                 : QDBusConnection::sessionBus();
}

} // namespace

QDBusConnection::BusType DBusUtils::getPreferedZVBusType()
{
    return QDBusConnection::SystemBus;
}

QDBusConnection DBusUtils::getPreferedZVBus()
{
    return connectionFor(getPreferedZVBusType());
}

bool DBusUtils::isBusDaemonRunning(QDBusConnection::BusType busType)
{
    return connectionFor(busType).isConnected();
}

bool DBusUtils::isBusServiceRunning(const QString &name, QDBusConnection::BusType busType)
{
    QDBusConnection bus = connectionFor(busType);
    if (!bus.isConnected() || !bus.interface())
        return false;
    const QDBusReply<bool> reply = bus.interface()->isServiceRegistered(name);
    return reply.isValid() && reply.value();
}

bool DBusUtils::isZVBusServiceRunning(const QString &tool)
{
    return isBusServiceRunning(QStringLiteral(ZV_DBUS_TOOL_PREFIX) + tool, getPreferedZVBusType());
}

QString DBusUtils::getToolBusName(int instance)
{
    QString name = QStringLiteral(ZV_DBUS_TOOL_PREFIX) + QString::fromUtf8(zv::tool::name());
    if (instance != -1)
        name += QString::number(instance);
    return name;
}

bool DBusUtils::claimDBusService(QCoreApplication *app, bool quiet, int instance)
{
    QDBusConnection bus = getPreferedZVBus();
    if (!bus.isConnected()) {
        qWarning("Could not connect to dbus daemon");
        if (!quiet)
            qCCritical(lcDBus, "Could not connect to the dbus daemon.");
        return false;
    }

    const QString name = getToolBusName(instance);
    if (!bus.registerService(name)) {
        qWarning() << "Could not register service." << name << "Maybe another instance is already running?";
        if (!quiet)
            qCCritical(lcDBus) << "Could not register service '" << name
                               << "'. Maybe another instance is already running?";
        return false;
    }

    bool ok = app && bus.registerObject(QStringLiteral("/"), app, QDBusConnection::ExportAdaptors);
    if (ok) {
        CommonDetails *details = CommonDetails::Instance(app);
        ok = bus.registerObject(QStringLiteral("/CommonDetails"), details,
                                QDBusConnection::ExportAllProperties);
    }
    if (!ok) {
        qWarning("Could not register dbus object");
        if (!quiet)
            qCCritical(lcDBus, "Could not register object on the bus.");
        return false;
    }
    return true;
}

bool DBusUtils::addDBusObject(QObject *object, const QString &path, const QString &interface)
{
    if (!object) {
        qCDebug(lcDBus, "Object is null");
        return false;
    }
    if (!getPreferedZVBus().registerObject(path, interface, object, QDBusConnection::ExportAllContents)) {
        qWarning("Could not register dbus object");
        return false;
    }
    return true;
}

qint64 DBusUtils::getPIDOfService(const QString &name, const QDBusConnection &connection)
{
    QDBusConnection bus(connection);
    if (!bus.isConnected() || !bus.interface())
        return -1;
    const QDBusReply<uint> reply = bus.interface()->servicePid(name);
    if (!reply.isValid()) {
        if (lcDBus().isWarningEnabled())
            qCWarning(lcDBus, "Error occured while trying to read DBus information of service '%s': %s",
                      name.toUtf8().constData(), reply.error().message().toUtf8().constData());
        return -1;
    }
    return qint64(reply.value());
}

qint64 DBusUtils::getPIDOfService(const QString &name, QDBusConnection::BusType busType)
{
    return getPIDOfService(name, busType == QDBusConnection::SessionBus ? QDBusConnection::sessionBus()
                                                                        : QDBusConnection::systemBus());
}

qint64 DBusUtils::getPIDOfZorvaneService(const QString &name)
{
    return getPIDOfService(name, getPreferedZVBus());
}

quint32 DBusUtils::getPIDOfCaller(const QDBusConnection &connection, const QDBusMessage &message)
{
    QDBusConnection bus(connection);
    if (!bus.isConnected() || !bus.interface())
        return 0;
    const QDBusReply<uint> reply = bus.interface()->servicePid(message.service());
    return reply.isValid() ? quint32(reply.value()) : 0;
}

void DBusUtils::triggerConfigReload()
{
    QDBusConnection bus = QDBusConnection::systemBus();
    if (!bus.isConnected())
        return;
    const QDBusMessage call = QDBusMessage::createMethodCall(
        QStringLiteral("org.freedesktop.DBus"), QStringLiteral("/"), QStringLiteral("org.freedesktop.DBus"),
        QStringLiteral("ReloadConfig"));
    const QDBusMessage reply = bus.call(call);
    if (reply.type() != QDBusMessage::ReplyMessage)
        qCWarning(lcDBus, "Unable to send config reload request to the system bus.");
}

QVariant DBusUtils::getPropertyFromBusService(const QString &service, const QString &path,
                                              const QString &interface, const QString &property,
                                              QDBusConnection::BusType busType)
{
    QDBusConnection bus = connectionFor(busType);
    if (!bus.isConnected())
        return QVariant();
    QDBusMessage call = QDBusMessage::createMethodCall(service, path, QStringLiteral("org.freedesktop.DBus.Properties"),
                                                       QStringLiteral("Get"));
    call << interface << property;
    const QDBusMessage reply = bus.call(call, QDBus::Block, PropertyTimeoutMs);
    if (reply.arguments().isEmpty())
        return QVariant();
    const QVariant first = reply.arguments().first();
    // An error reply carries its text here; it is no D-Bus variant and gives nothing.
    if (first.userType() != qMetaTypeId<QDBusVariant>())
        return QVariant();
    return qvariant_cast<QDBusVariant>(first).variant();
}

QVariant DBusUtils::getPropertyFromBusService(const QString &service, const QString &path,
                                              const QString &interface, const QString &property)
{
    return getPropertyFromBusService(service, path, interface, property, getPreferedZVBusType());
}
