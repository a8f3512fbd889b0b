#include "system/servicehandlingupstart.h"

#include "core/logger.h"
#include "core/toolidentity.h"
#include "system/processrunner.h"
#include "system/dbusutils.h"
#include "system/system_linux.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLoggingCategory>

namespace {

Q_LOGGING_CATEGORY(lcUpstart, "service.handling.upstart", QtDebugMsg)

} // namespace

const QString ServiceHandlingUpstart::serviceTemplate = QStringLiteral(
    "description \"%1\"\n"
    "\n"
    "start on started dbus\n"
    "kill timeout 2\n"
    "env DISPLAY=:0\n"
    "env %3=true\n"
    "\n"
    "exec %2\n"
    "normal exit 0 1 TERM HUP\n");

const QString ServiceHandlingUpstart::serviceTemplateWardmoor = QStringLiteral(
    "description \"%1\"\n"
    "\n"
    "start on started dbus\n"
    "kill timeout 2\n"
    "env %3=true\n"
    "\n"
    "exec %2\n"
    "respawn\n"
    "respawn limit 10 90\n"
    "normal exit 0 1 TERM HUP\n");

ServiceHandlingUpstart::ServiceHandlingUpstart(QObject *parent, bool launcherUserFlag)
    : ServiceHandling(parent, launcherUserFlag)
    , serviceDirectory(QStringLiteral("/etc/init/"))
{
    if (!QFileInfo::exists(serviceDirectory))
        QDir().mkpath(serviceDirectory);
}

QString ServiceHandlingUpstart::jobFile(const QString &name) const
{
    return serviceDirectory + name + QStringLiteral(".conf");
}

QString ServiceHandlingUpstart::overrideFile(const QString &name) const
{
    return serviceDirectory + name + QStringLiteral(".override");
}

bool ServiceHandlingUpstart::acceptName(const QString &name) const
{
    if (isValidServiceName(name))
        return true;
    qCWarning(lcUpstart) << "Refusing service name" << name;
    return false;
}

QPair<QString, QStringList> ServiceHandlingUpstart::getInitctlCommand(const QString &name, int eventType)
{
    const QString program = QStringLiteral("/sbin/initctl");
    switch (eventType) {
    case EventStart:
        return {program, {QStringLiteral("start"), name}};
    case EventStop:
        return {program, {QStringLiteral("stop"), name}};
    case EventRestart:
        return {program, {QStringLiteral("restart"), name}};
    case EventReloadConfiguration:
        return {program, {QStringLiteral("reload-configuration")}};
    default:
        return {program, {}};
    }
}

bool ServiceHandlingUpstart::tryRunCommand(const QPair<QString, QStringList> &command)
{
    return zv::runProgram(command.first, command.second, CommandTimeoutMs, CommandTimeoutMs).succeeded();
}

void ServiceHandlingUpstart::reloadConfiguration()
{
    tryRunCommand(getInitctlCommand(QString(), EventReloadConfiguration));
}

bool ServiceHandlingUpstart::install(QString name, QString description, QString, QString, bool, bool)
{
    if (!acceptName(name))
        return false;
    const QString command = launcherCommand(name, QString(), launcherUserFlag);
    if (!isSafeFileText(description) || !isSafeFileText(command)) {
        qCWarning(lcUpstart) << "Refusing to write the job of" << name
                             << ": its description or command line holds control characters";
        return false;
    }
    const QString &templ = name == QLatin1String("zvWardmoor") ? serviceTemplateWardmoor : serviceTemplate;
    const QString text = templ.arg(description, command, QString::fromStdString(ZV_ENV_LOGSLAVE));
    if (!writeServiceFile(jobFile(name), text))
        return false;
    reloadConfiguration();
    // A job is always installed deactivated.
    return deactivate(name);
}

bool ServiceHandlingUpstart::remove(QString name)
{
    if (!acceptName(name))
        return false;
    if (!exists(name))
        return true;
    if (QFileInfo::exists(jobFile(name)) && !QFile::remove(jobFile(name)))
        return false;
    if (QFileInfo::exists(overrideFile(name)))
        return QFile::remove(overrideFile(name));
    return true;
}

bool ServiceHandlingUpstart::exists(QString name) const
{
    return acceptName(name) && QFileInfo::exists(jobFile(name));
}

bool ServiceHandlingUpstart::start(QString name)
{
    return acceptName(name) && tryRunCommand(getInitctlCommand(name, EventStart));
}

bool ServiceHandlingUpstart::stop(QString name)
{
    if (!acceptName(name))
        return false;
    if (tryRunCommand(getInitctlCommand(name, EventStop)))
        return true;
    return SystemSpecific::killProcessByName(name.toStdString());
}

bool ServiceHandlingUpstart::restart(QString name)
{
    if (!acceptName(name))
        return false;
    if (name == QString::fromUtf8(zv::tool::name()))
        return tryRunCommand(getInitctlCommand(name, EventRestart));
    stop(name);
    return start(name);
}

bool ServiceHandlingUpstart::activate(QString name)
{
    if (!acceptName(name))
        return false;
    if (QFileInfo::exists(overrideFile(name)))
        return QFile::remove(overrideFile(name));
    return true;
}

bool ServiceHandlingUpstart::deactivate(QString name)
{
    if (!acceptName(name))
        return false;
    QFile file(overrideFile(name));
    if (file.open(QIODevice::WriteOnly | QIODevice::Truncate | QIODevice::Text)) {
        file.write("manual");
        file.close();
        return true;
    }
    if (lcUpstart().isCriticalEnabled())
        qCCritical(lcUpstart) << "Failed to deactivate " << file.fileName() << ", cannot open in wo mode";
    return false;
}

bool ServiceHandlingUpstart::isActivated(QString name) const
{
    return acceptName(name) && !QFileInfo::exists(overrideFile(name));
}

bool ServiceHandlingUpstart::isRunning(QString name) const
{
    return acceptName(name) && DBusUtils::isZVBusServiceRunning(name);
}

bool ServiceHandlingUpstart::replace(QString name, QString description, QString version)
{
    return replaceCommon(name, description, version);
}

qint32 ServiceHandlingUpstart::getPid(QString name)
{
    return getPidCommon(name);
}
