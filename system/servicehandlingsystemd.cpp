#include "system/servicehandlingsystemd.h"

#include "core/logger.h"
#include "system/processrunner.h"
#include "system/system_linux.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLoggingCategory>

namespace {

Q_LOGGING_CATEGORY(lcSystemd, "service.handling.systemd", QtDebugMsg)

const QString kSnapName = QStringLiteral("zvplayer");

// systemd expands "%" specifiers in Description= and ExecStart=; a literal
// "%" has to be written as "%%".
QString escapeForSystemd(QString text)
{
    return text.replace(QLatin1Char('%'), QStringLiteral("%%"));
}

} // namespace

const QString ServiceHandlingSystemd::serviceTemplate = QStringLiteral(
    "[Unit]\n"
    "Description=%1\n"
    "Wants=network.target\n"
    "After=network.target\n"
    "ConditionKernelCommandLine=!nozvstart\n"
    "\n"
    "[Service]\n"
    "Slice=%2.slice\n"
    "Type=simple\n"
    "SuccessExitStatus=0\n"
    "TimeoutStopSec=1s\n"
    "Environment=%4=false\n"
    "ExecStart=%3\n"
    "\n"
    "[Install]\n"
    "WantedBy=default.target\n");

// The player starts after the screen controller.
const QString ServiceHandlingSystemd::serviceTemplatePlayer =
    QString(ServiceHandlingSystemd::serviceTemplate)
        .replace(QStringLiteral("\nAfter=network.target\n"),
                 QStringLiteral("\nAfter=network.target zvScreenController.service\n"));

// The supervisor is restarted by systemd when it fails.
const QString ServiceHandlingSystemd::serviceTemplateWardmoor =
    QString(ServiceHandlingSystemd::serviceTemplate)
        .replace(QStringLiteral("\n\n[Install]\n"),
                 QStringLiteral("\n\nRestart=on-failure\nRestartSec=60\n\n[Install]\n"));

const QString ServiceHandlingSystemd::defaultSliceTemplate = QStringLiteral(
    "[Unit]\n"
    "Description=Zorvane Slice for \n"
    "DefaultDependencies=no\n"
    "Before=slices.target\n");

ServiceHandlingSystemd::ServiceHandlingSystemd(QObject *parent, bool launcherUserFlag)
    : ServiceHandling(parent, launcherUserFlag)
    , serviceDirectory(QStringLiteral("/etc/systemd/system/"))
{
    if (!QFileInfo::exists(serviceDirectory))
        QDir().mkpath(serviceDirectory);
}

bool ServiceHandlingSystemd::isSnapMode()
{
    return !qEnvironmentVariableIsEmpty("ZV_SNAP");
}

QString ServiceHandlingSystemd::unitName(const QString &name)
{
    return isSnapMode() ? QStringLiteral("snap.") + kSnapName + QLatin1Char('.') + name : name;
}

QString ServiceHandlingSystemd::unitFile(const QString &name) const
{
    return serviceDirectory + unitName(name) + QStringLiteral(".service");
}

QString ServiceHandlingSystemd::sliceFile(const QString &name) const
{
    return serviceDirectory + unitName(name) + QStringLiteral(".slice");
}

bool ServiceHandlingSystemd::acceptName(const QString &name) const
{
    if (isValidServiceName(name))
        return true;
    qCWarning(lcSystemd) << "Refusing service name" << name;
    return false;
}

bool ServiceHandlingSystemd::runCommand(const QString &program, const QStringList &args)
{
    // No shell: the name is always one argument of its own. The output goes to
    // our own standard output and error.
    const zv::ProgramRun run = zv::runProgram(program, args, CommandTimeoutMs, CommandTimeoutMs, true);
    if (run.started && !run.finished)
        qCWarning(lcSystemd) << program << args << "did not end within" << CommandTimeoutMs << "ms; killed";
    return run.succeeded();
}

bool ServiceHandlingSystemd::control(const QString &verb, const QString &name)
{
    if (!acceptName(name))
        return false;
    if (isSnapMode())
        return runCommand(QStringLiteral("snap"), {verb, kSnapName + QLatin1Char('.') + name});
    return runCommand(QStringLiteral("systemctl"), {verb, name});
}

bool ServiceHandlingSystemd::query(const QString &verb, const QString &name) const
{
    if (!acceptName(name))
        return false;
    return runCommand(QStringLiteral("systemctl"), {verb, unitName(name)});
}

void ServiceHandlingSystemd::daemonReload() const
{
    runCommand(QStringLiteral("systemctl"), {QStringLiteral("daemon-reload")});
}

QString ServiceHandlingSystemd::getTemplate(const QString &unitName)
{
    if (unitName == QLatin1String("zvWardmoor"))
        return serviceTemplateWardmoor;
    if (unitName == QLatin1String("zvPlayer") || unitName == QLatin1String("zvPlayer2"))
        return serviceTemplatePlayer;
    return serviceTemplate;
}

bool ServiceHandlingSystemd::install(QString name, QString description, QString, QString, bool, bool)
{
    if (!acceptName(name))
        return false;
    const QString unit = unitName(name);
    const QString command = launcherCommand(unit, QString(), launcherUserFlag);
    if (!isSafeFileText(description) || !isSafeFileText(command)) {
        qCWarning(lcSystemd) << "Refusing to write the unit of" << name
                             << ": its description or command line holds control characters";
        return false;
    }
    // One pass: text brought in by a value is not searched for placeholders.
    const QString text = getTemplate(unit).arg(escapeForSystemd(description), unit, escapeForSystemd(command),
                                               QString::fromStdString(ZV_ENV_LOGSLAVE));
    if (!installSlice(name))
        return false;
    if (!writeServiceFile(unitFile(name), text))
        return false;
    daemonReload();
    return true;
}

bool ServiceHandlingSystemd::installSlice(const QString &name)
{
    if (!acceptName(name))
        return false;
    if (isSliceInstalled(name, true))
        return true;
    if (!writeServiceFile(sliceFile(name), defaultSliceTemplate))
        return false;
    daemonReload();
    return true;
}

bool ServiceHandlingSystemd::isSliceInstalled(const QString &name, bool compareContent) const
{
    if (!acceptName(name))
        return false;
    QFile file(sliceFile(name));
    if (!file.exists())
        return false;
    if (!compareContent)
        return true;
    if (!file.open(QIODevice::ReadOnly | QIODevice::Text))
        return false;
    QByteArray bytes = file.readAll();
    const int nul = bytes.indexOf('\0');
    if (nul >= 0)
        bytes.truncate(nul);
    return QString::fromUtf8(bytes) == defaultSliceTemplate;
}

bool ServiceHandlingSystemd::removeSlice(const QString &name)
{
    if (!isSliceInstalled(name, false))
        return true;
    const bool removed = QFile::remove(sliceFile(name));
    daemonReload();
    return removed;
}

bool ServiceHandlingSystemd::remove(QString name)
{
    if (!acceptName(name))
        return false;
    if (!removeSlice(name) && lcSystemd().isWarningEnabled())
        qCWarning(lcSystemd, "Failed to remove slice, continuing with service removal");
    bool result = true;
    const QString file = unitFile(name);
    if (QFileInfo::exists(file))
        result = QFile::remove(file);
    daemonReload();
    return result;
}

bool ServiceHandlingSystemd::exists(QString name) const
{
    if (!acceptName(name))
        return false;
    if (QFileInfo::exists(unitFile(name)))
        return true;
    // A unit that systemd loads from elsewhere (a package, /lib/systemd) is
    // one of ours just as well: it can be started and restarted.
    const QString wanted = unitName(name) + QStringLiteral(".service");
    return SystemSpecific::getServiceUnitFiles({wanted}).contains(wanted);
}

bool ServiceHandlingSystemd::start(QString name) { return control(QStringLiteral("start"), name); }
bool ServiceHandlingSystemd::stop(QString name) { return control(QStringLiteral("stop"), name); }
bool ServiceHandlingSystemd::restart(QString name) { return control(QStringLiteral("restart"), name); }
bool ServiceHandlingSystemd::activate(QString name) { return query(QStringLiteral("enable"), name); }
bool ServiceHandlingSystemd::deactivate(QString name) { return query(QStringLiteral("disable"), name); }
bool ServiceHandlingSystemd::isActivated(QString name) const { return query(QStringLiteral("is-enabled"), name); }
bool ServiceHandlingSystemd::isRunning(QString name) const { return query(QStringLiteral("is-active"), name); }

bool ServiceHandlingSystemd::replace(QString name, QString description, QString version)
{
    return replaceCommon(name, description, version);
}

qint32 ServiceHandlingSystemd::getPid(QString name)
{
    return getPidCommon(name);
}
