#pragma once

// Helpers for tests that drive a python3-dbusmock stand-in (started with
// zvtest::startDBusMock): read the calls it logged, clear them, and call its
// own org.freedesktop.DBus.Mock methods (AddUser, SetUnitOfPid, ...).
// Header only, so a test needs nothing but this include.

#include <QDBusArgument>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QList>
#include <QString>
#include <QVariant>
#include <QVariantList>

namespace zvtest {

inline QDBusConnection mockBus(bool sessionBus)
{
    return sessionBus ? QDBusConnection::sessionBus() : QDBusConnection::systemBus();
}

// Calls a method of the mock's control interface on `path`; the reply message.
inline QDBusMessage callMock(const QString &service, const QString &path, const QString &method,
                             const QVariantList &args = QVariantList(), bool sessionBus = false)
{
    QDBusMessage msg = QDBusMessage::createMethodCall(service, path, QStringLiteral("org.freedesktop.DBus.Mock"),
                                                      method);
    msg.setArguments(args);
    return mockBus(sessionBus).call(msg);
}

// The argument lists of every logged call of `method` on `path`, oldest first.
inline QList<QVariantList> mockMethodCalls(const QString &service, const QString &path, const QString &method,
                                           bool sessionBus = false)
{
    QList<QVariantList> calls;
    const QDBusMessage reply = callMock(service, path, QStringLiteral("GetMethodCalls"), {method}, sessionBus);
    if (reply.type() != QDBusMessage::ReplyMessage || reply.arguments().isEmpty())
        return calls;
    // a(tav): time stamp and the call's arguments.
    const QDBusArgument arg = reply.arguments().first().value<QDBusArgument>();
    arg.beginArray();
    while (!arg.atEnd()) {
        quint64 stamp = 0;
        QVariantList args;
        arg.beginStructure();
        arg >> stamp;
        arg.beginArray();
        while (!arg.atEnd()) {
            QDBusVariant v;
            arg >> v;
            QVariant value = v.variant();
            if (value.canConvert<QDBusArgument>()) {
                // Keep nested containers readable as text for comparisons.
                value = QVariant(value.value<QDBusArgument>().currentSignature());
            }
            args << value;
        }
        arg.endArray();
        arg.endStructure();
        calls << args;
    }
    arg.endArray();
    return calls;
}

// The method names of every logged call on `path`, oldest first.
inline QStringList mockCallNames(const QString &service, const QString &path, bool sessionBus = false)
{
    QStringList names;
    const QDBusMessage reply = callMock(service, path, QStringLiteral("GetCalls"), {}, sessionBus);
    if (reply.type() != QDBusMessage::ReplyMessage || reply.arguments().isEmpty())
        return names;
    // a(tsav)
    const QDBusArgument arg = reply.arguments().first().value<QDBusArgument>();
    arg.beginArray();
    while (!arg.atEnd()) {
        quint64 stamp = 0;
        QString name;
        arg.beginStructure();
        arg >> stamp >> name;
        arg.beginArray();
        while (!arg.atEnd()) {
            QDBusVariant v;
            arg >> v;
        }
        arg.endArray();
        arg.endStructure();
        names << name;
    }
    arg.endArray();
    return names;
}

inline void clearMockCalls(const QString &service, const QString &path, bool sessionBus = false)
{
    callMock(service, path, QStringLiteral("ClearCalls"), {}, sessionBus);
}

} // namespace zvtest
