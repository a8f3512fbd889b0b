#include "system/serviceinstance.h"

#include "system/dbusutils.h"
#include "system/servicehandlinggenericlinux.h"
#include "system/servicehandlingsystemd.h"
#include "system/servicehandlingupstart.h"
#include "system/systemdinterface.h"

namespace {

enum class HandlerKind { Systemd, Upstart, Generic };

HandlerKind chooseHandler()
{
    const QString manager = qEnvironmentVariable("ZV_SERVICE_MANAGER");
    if (manager.isEmpty() || manager.compare(QLatin1String("systemd"), Qt::CaseInsensitive) == 0)
        return HandlerKind::Systemd;
    // Any other value asks systemd first: it wins wherever it answers.
    if (SystemdInterface::isSystemdAnswering())
        return HandlerKind::Systemd;
    if (manager.compare(QLatin1String("upstart"), Qt::CaseInsensitive) == 0)
        return HandlerKind::Upstart;
    if (DBusUtils::isBusServiceRunning(QStringLiteral("com.ubuntu.Upstart"), DBusUtils::getPreferedZVBusType()))
        return HandlerKind::Upstart;
    return HandlerKind::Generic;
}

} // namespace

ServiceInstance::ServiceInstance(QObject *parent, const QString &serviceName, const QString &prettyName,
                                 const QString &version, bool launcherUserFlag, const QString &binaryPath,
                                 bool installFlag)
    : QObject(parent)
    , serviceName(serviceName)
    , prettyName(prettyName.isEmpty() ? serviceName : prettyName)
    , version(version)
    , binaryPath(binaryPath)
    , installFlag(installFlag)
{
    switch (chooseHandler()) {
    case HandlerKind::Systemd:
        handler = new ServiceHandlingSystemd(this, launcherUserFlag);
        break;
    case HandlerKind::Upstart:
        handler = new ServiceHandlingUpstart(this, launcherUserFlag);
        break;
    case HandlerKind::Generic:
        handler = new ServiceHandlingGenericLinux(this, launcherUserFlag);
        break;
    }
}

ServiceInstance::~ServiceInstance() = default;

bool ServiceInstance::mockStartStop()
{
    const QString value = qEnvironmentVariable("ZV_MOCK_SRVC_START_STOP");
    return value == QLatin1String("1") || value.compare(QLatin1String("true"), Qt::CaseInsensitive) == 0;
}

bool ServiceInstance::install(bool flag)
{
    return handler->install(serviceName, prettyName, version, binaryPath, installFlag, flag);
}

bool ServiceInstance::replace() { return handler->replace(serviceName, prettyName, version); }
bool ServiceInstance::remove() { return handler->remove(serviceName); }
bool ServiceInstance::exists() const { return handler->exists(serviceName); }
bool ServiceInstance::activate() { return handler->activate(serviceName); }
bool ServiceInstance::deactivate() { return handler->deactivate(serviceName); }
bool ServiceInstance::isActivated() const { return handler->isActivated(serviceName); }
bool ServiceInstance::isRunning() const { return handler->isRunning(serviceName); }
qint32 ServiceInstance::getPid() { return handler->getPid(serviceName); }

bool ServiceInstance::start()
{
    if (mockStartStop())
        return true;
    return handler->start(serviceName);
}

bool ServiceInstance::stop()
{
    if (mockStartStop())
        return true;
    return handler->stop(serviceName);
}

bool ServiceInstance::restart()
{
    if (!isRunning())
        return start();
    return handler->restart(serviceName);
}
