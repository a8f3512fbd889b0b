// Is the box user logged in? Asks logind for its user list.

#include "system/systemdinterface.h"

#include "core/logger.h"
#include "system/logindusers.h"

#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusMetaType>

namespace {
constexpr quint32 BOX_USER_ID = 1000;
} // namespace

QDBusArgument &operator<<(QDBusArgument &argument, const LogindUserInfo &info)
{
    argument.beginStructure();
    argument << info.uid << info.name << info.path;
    argument.endStructure();
    return argument;
}

const QDBusArgument &operator>>(const QDBusArgument &argument, LogindUserInfo &info)
{
    argument.beginStructure();
    argument >> info.uid >> info.name >> info.path;
    argument.endStructure();
    return argument;
}

void registerLogindUserInfoTypes()
{
    qRegisterMetaType<LogindUserInfo>("LogindUserInfo");
    qRegisterMetaType<LogindUserInfoList>("LogindUserInfoList");
    qDBusRegisterMetaType<LogindUserInfo>();
    qDBusRegisterMetaType<LogindUserInfoList>();
}

bool SystemdInterface::isUserLoggedIn()
{
    registerLogindUserInfoTypes();
    const QDBusMessage call = QDBusMessage::createMethodCall(
        QStringLiteral("org.freedesktop.login1"), QStringLiteral("/org/freedesktop/login1"),
        QStringLiteral("org.freedesktop.login1.Manager"), QStringLiteral("ListUsers"));
    const QDBusMessage reply = QDBusConnection::systemBus().call(call);
    // A logind that cannot be asked must not lock the box user out.
    if (reply.type() == QDBusMessage::ErrorMessage || reply.type() == QDBusMessage::InvalidMessage)
        return true;
    if (reply.arguments().isEmpty())
        return false;
    const QVariant first = reply.arguments().first();
    LogindUserInfoList users;
    if (first.canConvert<QDBusArgument>())
        first.value<QDBusArgument>() >> users;
    else
        users = first.value<LogindUserInfoList>();
    for (const LogindUserInfo &user : users) {
        if (user.uid == BOX_USER_ID)
            return true;
    }
    return false;
}
