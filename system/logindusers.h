#pragma once

// One entry of logind's user list (ListUsers answers a(uso)); the query itself
// is SystemdInterface::isUserLoggedIn() (systemdinterface.h).

#include <QDBusArgument>
#include <QDBusObjectPath>
#include <QList>
#include <QMetaType>
#include <QString>

struct LogindUserInfo
{
    quint32 uid = 0;
    QString name;
    QDBusObjectPath path;
};
using LogindUserInfoList = QList<LogindUserInfo>;

QDBusArgument &operator<<(QDBusArgument &argument, const LogindUserInfo &info);
const QDBusArgument &operator>>(const QDBusArgument &argument, LogindUserInfo &info);

Q_DECLARE_METATYPE(LogindUserInfo)
Q_DECLARE_METATYPE(LogindUserInfoList)

// Registers "LogindUserInfo" and "LogindUserInfoList" with Qt's and D-Bus's type systems.
void registerLogindUserInfoTypes();
