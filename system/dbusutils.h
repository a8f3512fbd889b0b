#pragma once

// DBusUtils: the D-Bus conventions every tool of the installation follows.
// All tools use the system bus; a tool's bus name is "com.zorvane.tools."
// followed by its tool name, and the process of a tool is the owner of that
// name as the bus daemon reports it.

#include <QDBusConnection>
#include <QString>
#include <QVariant>

class QCoreApplication;
class QDBusMessage;
class QObject;

// Prefix of every tool's bus name.
#define ZV_DBUS_TOOL_PREFIX "com.zorvane.tools."

class DBusUtils
{
public:
    DBusUtils() = delete;

    // The bus type all tools use: always the system bus.
    static QDBusConnection::BusType getPreferedZVBusType();
    // The connection of the preferred bus (the system bus connection).
    static QDBusConnection getPreferedZVBus();

    // True when the connection of that bus type is connected.
    static bool isBusDaemonRunning(QDBusConnection::BusType busType);
    // Whether the full bus name is registered on that bus; false when the bus is
    // not connected or the daemon answers with an error.
    static bool isBusServiceRunning(const QString &name, QDBusConnection::BusType busType);
    // Whether "com.zorvane.tools." + tool is registered on the preferred bus.
    static bool isZVBusServiceRunning(const QString &tool);

    // Claims this tool's bus name (instance -1: none appended) and exports `app`
    // at "/" (its adaptors) and CommonDetails at "/CommonDetails". False on any
    // failure, after logging why; steps already done are not undone.
    static bool claimDBusService(QCoreApplication *app, bool quiet, int instance);
    // The bus name claimDBusService registers for `instance`.
    static QString getToolBusName(int instance = -1);
    // Registers `object` at `path` on the preferred bus with everything exported.
    static bool addDBusObject(QObject *object, const QString &path, const QString &interface);

    // Process id of the owner of a full bus name; -1 when the daemon gives an error.
    static qint64 getPIDOfService(const QString &name, const QDBusConnection &connection);
    static qint64 getPIDOfService(const QString &name, QDBusConnection::BusType busType);
    // The same on the preferred bus; the caller passes the full name.
    static qint64 getPIDOfZorvaneService(const QString &name);
    // Process id of a message's sender; 0 when the daemon gives an error.
    static quint32 getPIDOfCaller(const QDBusConnection &connection, const QDBusMessage &message);

    // Asks the system bus daemon to reload its configuration.
    static void triggerConfigReload();

    // One property of another service (at most 2000 ms); an invalid value when
    // there is no answer or an error.
    static QVariant getPropertyFromBusService(const QString &service, const QString &path,
                                              const QString &interface, const QString &property,
                                              QDBusConnection::BusType busType);
    static QVariant getPropertyFromBusService(const QString &service, const QString &path,
                                              const QString &interface, const QString &property);
};
