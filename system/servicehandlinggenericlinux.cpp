#include "system/servicehandlinggenericlinux.h"

#include "core/logger.h"
#include "core/toolidentity.h"
#include "system/dbusutils.h"
#include "system/system_linux.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLoggingCategory>
#include <QProcess>

namespace {

Q_LOGGING_CATEGORY(lcGeneric, "service.handling.genericlinux", QtDebugMsg)

bool acceptName(const QString &name)
{
    if (ServiceHandling::isValidServiceName(name))
        return true;
    qCWarning(lcGeneric) << "Refusing service name" << name;
    return false;
}

// Moves an entry to its other name; QFile::rename never replaces a file.
bool moveEntry(const QString &from, const QString &to, const char *operation)
{
    if (QFile::rename(from, to))
        return true;
    if (lcGeneric().isCriticalEnabled())
        qCCritical(lcGeneric).noquote() << QStringLiteral("ServiceHandlingGenericLinux::%1: Failed to move ")
                                               .arg(QLatin1String(operation))
                                        << from << " to " << to;
    return false;
}

} // namespace

const QString ServiceHandlingGenericLinux::serviceTemplate = QStringLiteral(
    "[Desktop Entry]\n"
    "Encoding=UTF-8\n"
    "Version=%1\n"
    "Name=%2\n"
    "Exec=%3\n"
    "Terminal=false\n"
    "Type=Application\n");

ServiceHandlingGenericLinux::ServiceHandlingGenericLinux(QObject *parent, bool launcherUserFlag)
    : ServiceHandling(parent, launcherUserFlag)
{
    if (!QFileInfo::exists(getAutostartPath()))
        QDir().mkpath(getAutostartPath());
}

QString ServiceHandlingGenericLinux::getAutostartPath()
{
    return QStringLiteral("/etc/xdg/autostart/");
}

QString ServiceHandlingGenericLinux::enabledEntry(const QString &name)
{
    return getAutostartPath() + name + QStringLiteral(".desktop");
}

QString ServiceHandlingGenericLinux::disabledEntry(const QString &name)
{
    return enabledEntry(name) + QStringLiteral(".disabled");
}

bool ServiceHandlingGenericLinux::install(QString name, QString description, QString version, QString, bool, bool)
{
    if (!acceptName(name))
        return false;
    const QString command = launcherCommand(name, QString(), launcherUserFlag);
    if (!isSafeFileText(description) || !isSafeFileText(version) || !isSafeFileText(command)) {
        qCWarning(lcGeneric) << "Refusing to write the autostart entry of" << name
                             << ": its texts hold control characters";
        return false;
    }
    const QString text = serviceTemplate.arg(version, description, command);
    // A new service is installed switched off.
    return writeServiceFile(disabledEntry(name), text);
}

bool ServiceHandlingGenericLinux::remove(QString name)
{
    if (!acceptName(name))
        return false;
    const QString enabled = enabledEntry(name), disabled = disabledEntry(name);
    if (!QFileInfo::exists(enabled) && !QFileInfo::exists(disabled))
        return true;
    QFile::remove(enabled);
    QFile::remove(disabled);
    return !QFileInfo::exists(enabled) && !QFileInfo::exists(disabled);
}

bool ServiceHandlingGenericLinux::exists(QString name) const
{
    return acceptName(name) && (QFileInfo::exists(enabledEntry(name)) || QFileInfo::exists(disabledEntry(name)));
}

bool ServiceHandlingGenericLinux::start(QString name)
{
    if (!acceptName(name))
        return false;
    const QString command = launcherCommand(name, QStringLiteral("current"), false);
    QStringList args = QProcess::splitCommand(command);
    if (args.isEmpty())
        return false;
    const QString program = args.takeFirst();
    return QProcess::startDetached(program, args);
}

bool ServiceHandlingGenericLinux::stop(QString name)
{
    if (!acceptName(name))
        return false;
    const qint64 pid = DBusUtils::getPIDOfZorvaneService(QStringLiteral(ZV_DBUS_TOOL_PREFIX) + name);
    // No owner (-1), or an owner that must never be signalled (init).
    if (pid < 2)
        return true;
    return SystemSpecific::killByPid(pid);
}

bool ServiceHandlingGenericLinux::restart(QString name)
{
    if (!acceptName(name))
        return false;
    // This tool cannot restart itself without an init system to start it again.
    if (name == QString::fromUtf8(zv::tool::name()))
        return false;
    if (!stop(name))
        return false;
    return start(name);
}

bool ServiceHandlingGenericLinux::activate(QString name)
{
    if (!acceptName(name))
        return false;
    if (!QFileInfo::exists(disabledEntry(name)))
        return true;
    return moveEntry(disabledEntry(name), enabledEntry(name), "activate");
}

bool ServiceHandlingGenericLinux::deactivate(QString name)
{
    if (!acceptName(name))
        return false;
    if (!QFileInfo::exists(enabledEntry(name)))
        return true;
    return moveEntry(enabledEntry(name), disabledEntry(name), "deactivate");
}

bool ServiceHandlingGenericLinux::isActivated(QString name) const
{
    return acceptName(name) && QFileInfo::exists(enabledEntry(name)) && !QFileInfo::exists(disabledEntry(name));
}

bool ServiceHandlingGenericLinux::isRunning(QString name) const
{
    return acceptName(name)
        && DBusUtils::isBusServiceRunning(QStringLiteral(ZV_DBUS_TOOL_PREFIX) + name, DBusUtils::getPreferedZVBusType());
}

bool ServiceHandlingGenericLinux::replace(QString name, QString description, QString version)
{
    return replaceCommon(name, description, version);
}

qint32 ServiceHandlingGenericLinux::getPid(QString name)
{
    return getPidCommon(name);
}
