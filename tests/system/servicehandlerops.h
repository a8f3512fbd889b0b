#pragma once

// One operation of a service handler picked by name, so that a table of
// cases can run every operation against the same names.

#include "system/servicehandling.h"

#include <QString>
#include <QStringList>
#include <QTest>
#include <QtGlobal>

// Every operation a handler has for a name.
inline const QStringList &serviceOperations()
{
    static const QStringList ops{QStringLiteral("install"),  QStringLiteral("remove"),     QStringLiteral("exists"),
                                 QStringLiteral("start"),    QStringLiteral("stop"),       QStringLiteral("restart"),
                                 QStringLiteral("activate"), QStringLiteral("deactivate"), QStringLiteral("isActivated"),
                                 QStringLiteral("isRunning"), QStringLiteral("replace")};
    return ops;
}

// A data table with one row per operation, in the column "operation".
inline void addServiceOperationRows()
{
    QTest::addColumn<QString>("operation");
    for (const QString &op : serviceOperations())
        QTest::newRow(qPrintable(op)) << op;
}

inline bool runServiceOperation(ServiceHandling &h, const QString &op, const QString &name)
{
    if (op == QLatin1String("install"))
        return h.install(name, QStringLiteral("d"), QString(), QString(), true, true);
    if (op == QLatin1String("remove"))
        return h.remove(name);
    if (op == QLatin1String("exists"))
        return h.exists(name);
    if (op == QLatin1String("start"))
        return h.start(name);
    if (op == QLatin1String("stop"))
        return h.stop(name);
    if (op == QLatin1String("restart"))
        return h.restart(name);
    if (op == QLatin1String("activate"))
        return h.activate(name);
    if (op == QLatin1String("deactivate"))
        return h.deactivate(name);
    if (op == QLatin1String("isActivated"))
        return h.isActivated(name);
    if (op == QLatin1String("isRunning"))
        return h.isRunning(name);
    if (op == QLatin1String("replace"))
        return h.replace(name, QStringLiteral("d"), QString());
    qFatal("unknown service operation %s", qPrintable(op));
    return false;
}
