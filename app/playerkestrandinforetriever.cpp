/*
 * Turns service names into process figures and sends them out as signals. refresh() drives a pass:
 * it announces the running states of all services first, then samples them one by one, and ends
 * with finished(). The static getters resolve the name to a process id on each call, trying the
 * bus before the process lookup, and return unscaled figures; refresh() does the scaling.
 */
#include "app/playerkestrandinforetriever.h"

#include "system/dbusutils.h"
#include "system/serviceinstance.h"
#include "system/system_linux.h"

namespace {

// Bus queries need the prefixed name, while the process lookup and ServiceInstance take the bare
// one.
QString busNameOf(const QString &serviceName)
{
    return QStringLiteral(ZV_DBUS_TOOL_PREFIX) + serviceName;
}

// A figure of the service's process, or 0 when it has none.
template <typename Figure>
qint64 processFigure(const QString &serviceName, Figure figure)
{
    // The id is looked up again for each figure, so a service that restarts during a pass gives
    // its remaining figures from the new process.
    const qint64 pid = PlayerKestrandInfoRetriever::getServiceProcessId(serviceName);
    if (pid <= 0)
        return 0;
    return figure(pid);
}

} // namespace

PlayerKestrandInfoRetriever::PlayerKestrandInfoRetriever(QObject *parent)
    : QObject(parent)
{
}

qint64 PlayerKestrandInfoRetriever::getServiceProcessId(const QString &serviceName)
{
    const QString busName = busNameOf(serviceName);
    if (DBusUtils::isBusServiceRunning(busName, DBusUtils::getPreferedZVBusType())) {
        // A registered name whose id comes back as 0 or less does not end the search; it falls
        // through to the lookup by service name.
        const qint64 pid = DBusUtils::getPIDOfZorvaneService(busName);
        if (pid > 0)
            return pid;
    }
    return SystemSpecific::getProcessPid(serviceName);
}

bool PlayerKestrandInfoRetriever::isServiceRunning(const QString &serviceName)
{
    if (DBusUtils::isBusServiceRunning(busNameOf(serviceName), DBusUtils::getPreferedZVBusType()))
        return true;
    // A service without a bus name still counts when its init system runs it.
    ServiceInstance service(nullptr, serviceName, QString(), QString(), false, QString(), true);
    // isRunning() is asked only when the service exists.
    return service.exists() && service.isRunning();
}

QDateTime PlayerKestrandInfoRetriever::getServiceCreationTime(const QString &serviceName)
{
    // Without a process the result is an invalid time, which refresh() tests to hold back the
    // signal.
    const qint64 pid = getServiceProcessId(serviceName);
    if (pid <= 0)
        return QDateTime();
    return SystemSpecific::getProcessCreationTime(pid);
}

qint64 PlayerKestrandInfoRetriever::getServiceMemoryUsage(const QString &serviceName)
{
    return processFigure(serviceName, &SystemSpecific::getProcessMemoryUsage);
}

qint64 PlayerKestrandInfoRetriever::getServiceVirtualMemoryUsage(const QString &serviceName)
{
    return processFigure(serviceName, &SystemSpecific::getProcessVirtualMemoryUsage);
}

qint64 PlayerKestrandInfoRetriever::getServiceHandleCount(const QString &serviceName)
{
    return processFigure(serviceName, &SystemSpecific::getProcessHandleCount);
}

qint64 PlayerKestrandInfoRetriever::getServiceThreadCount(const QString &serviceName)
{
    return processFigure(serviceName, &SystemSpecific::getProcessThreadCount);
}

qint64 PlayerKestrandInfoRetriever::getServiceReadRate(const QString &serviceName)
{
    return processFigure(serviceName, &SystemSpecific::getProcessReadRate);
}

qint64 PlayerKestrandInfoRetriever::getServiceWriteRate(const QString &serviceName)
{
    return processFigure(serviceName, &SystemSpecific::getProcessWriteRate);
}

qint64 PlayerKestrandInfoRetriever::getServiceNetworkReceiveRate(const QString &serviceName)
{
    return processFigure(serviceName, &SystemSpecific::getProcessNetworkReceiveRate);
}

qint64 PlayerKestrandInfoRetriever::getServiceNetworkSendRate(const QString &serviceName)
{
    return processFigure(serviceName, &SystemSpecific::getProcessNetworkSendRate);
}

void PlayerKestrandInfoRetriever::refresh()
{
    const QStringList services = SystemSpecific::getZorvaneServiceList();

    // The map is completed before it is emitted, so the running states go out ahead of any figure
    // of the same pass.
    QMap<QString, bool> running;
    for (const QString &service : services)
        running.insert(service, isServiceRunning(service));
    emit servicesRunningChanged(running);

    // Services that do not run are sampled too: their figures arrive as 0 and
    // the model drops them.
    for (const QString &service : services) {
        const QDateTime created = getServiceCreationTime(service);
        if (created.isValid())
            emit serviceCreationTimeChanged(service, created);

        // Whole-number division drops the fraction: 5767168 bytes (5.5 MiB) are reported as 5, and
        // anything below 1 MiB as 0.
        emit serviceResourceStatChanged(service, MemoryUsage, getServiceMemoryUsage(service) / 1048576);
        emit serviceResourceStatChanged(service, VirtualMemoryUsage, getServiceVirtualMemoryUsage(service) / 1048576);
        emit serviceResourceStatChanged(service, HandleCount, getServiceHandleCount(service));
        emit serviceResourceStatChanged(service, ThreadCount, getServiceThreadCount(service));

        // The total is divided, not the increase between passes, so rounding does not pile up:
        // totals of 1536 and 3072 bytes go out as 1 and 3.
        emit serviceIORateChanged(service, ReadRate, getServiceReadRate(service) / 1024);
        emit serviceIORateChanged(service, WriteRate, getServiceWriteRate(service) / 1024);
        emit serviceIORateChanged(service, ReceiveRate, getServiceNetworkReceiveRate(service) / 1024);
        emit serviceIORateChanged(service, SendRate, getServiceNetworkSendRate(service) / 1024);
    }

    // Emitted last, and also when the service list is empty, so a listener can rely on it to end a
    // pass.
    emit finished();
}
