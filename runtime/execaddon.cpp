#include "runtime/execaddon.h"

#include "core/pathbuilder.h"
#include "core/toolidentity.h"
#include "system/dbusutils.h"

#include <QCoreApplication>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDebug>
#include <QDir>
#include <QLoggingCategory>
#include <QProcess>
#include <QTimer>

Q_LOGGING_CATEGORY(lcExecAddon, "addon.impl.exec", QtInfoMsg)

namespace {

// The bytes up to the first NUL, as UTF-8.
QString textUpToNul(QByteArray bytes)
{
    const int nul = bytes.indexOf('\0');
    if (nul >= 0)
        bytes.truncate(nul);
    return QString::fromUtf8(bytes);
}

} // namespace

ExecAddon::ExecAddon(QObject *parent, QString name, QString file, QString subType, QString version,
                     QString arguments, bool keepAlive, bool forceChild)
    : Addon(parent, Addon::Exec, name, file, subType, version)
    , mProcess(new QProcess(this))
{
    connect(mProcess, &QProcess::readyReadStandardOutput, this, &ExecAddon::forwardStdOutput);
    connect(mProcess, &QProcess::readyReadStandardError, this, &ExecAddon::forwardStdError);
    mArguments = arguments;
    mKeepAlive = keepAlive;
    mForceChild = forceChild;
    connect(mProcess, QOverload<int, QProcess::ExitStatus>::of(&QProcess::finished), this, &ExecAddon::revive);
}

ExecAddon::~ExecAddon()
{
    if (mProcess->state() != QProcess::NotRunning) {
        qCDebug(lcExecAddon, "Kill Exec Addon: %s", qUtf8Printable(mName));
        mProcess->kill();
        mProcess->waitForFinished(30000);
    }
}

bool ExecAddon::isBlocking() const
{
    return mSubType.compare(QLatin1String("Blocking"), Qt::CaseInsensitive) == 0;
}

bool ExecAddon::isOneshot() const
{
    return mSubType.compare(QLatin1String("Oneshot"), Qt::CaseInsensitive) == 0;
}

bool ExecAddon::loadAddonImplementation()
{
    if (mFile.isEmpty())
        return false;
    // The name becomes part of the working and configuration folders.
    if (!isPlainName(mName)) {
        qCWarning(lcExecAddon) << "Refusing to start addon with a name that is not a plain name:" << mName;
        return false;
    }

    const QString program = mFile;
    const QStringList arguments = mArguments.split(QLatin1Char(' '), Qt::KeepEmptyParts);
    const std::string tool = zv::tool::name();

    const QString workingDir = QString::fromStdString(PathBuilder::getAddonDataPath(tool, mName.toStdString()));
    if (!QDir().mkpath(workingDir))
        qCCritical(lcExecAddon) << "Unable to create working dir for " << mName;
    mProcess->setWorkingDirectory(workingDir);

    const QString configDir = QString::fromStdString(PathBuilder::getAddonConfigPath(tool, mName.toStdString()));
    if (!QDir().mkpath(configDir))
        qCCritical(lcExecAddon) << "Unable to create config dir for " << mName;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("CONFIG_DIR"), configDir);
    mProcess->setProcessEnvironment(env);

    mProcess->start(program, arguments, QIODevice::ReadWrite);
    const bool started = mProcess->waitForStarted(3000);
    qCDebug(lcExecAddon) << program;
    qCDebug(lcExecAddon) << "args: " << arguments;
    if (!started) {
        qCWarning(lcExecAddon) << "Failed to start addon" << mName << ":" << mProcess->errorString();
        return false;
    }

    if (isBlocking()) {
        qCDebug(lcExecAddon) << "Waiting for" << mName << "to finish";
        mProcess->waitForFinished(30000);
        return mProcess->state() == QProcess::NotRunning;
    }
    if (isOneshot())
        qCInfo(lcExecAddon) << "Spawning off oneshot '" << mName << "'";
    else
        qCInfo(lcExecAddon) << "Unknown subtype '" << mSubType << "', spawning off oneshot '" << mName << "'";

    if (!mForceChild)
        return true;
    const qint64 pid = mProcess->processId();
    // Only a process that really runs is worth watching.
    if (pid <= 0) {
        qCWarning(lcExecAddon) << "No process id for addon" << mName << ", not asking to watch it";
        return true;
    }
    QDBusMessage request = QDBusMessage::createMethodCall(
        QStringLiteral("com.zorvane.tools.zvWardmoor"), QStringLiteral("/FileAccess"),
        QStringLiteral("com.zorvane.tools.zvWardmoor.FileAccess"), QStringLiteral("requestWatchProcess"));
    request << qint32(pid) << qint32(QCoreApplication::applicationPid());
    const QDBusMessage reply = DBusUtils::getPreferedZVBus().call(request, QDBus::Block, 100);
    qCDebug(lcExecAddon) << "reply is: " << reply;
    return true;
}

void ExecAddon::revive()
{
    if (!mKeepAlive || isBlocking())
        return;
    qCInfo(lcExecAddon, "Exec Addon '%s' exited, Restarting in 5 seconds...", qUtf8Printable(mName));
    QTimer::singleShot(5000, Qt::CoarseTimer, this, [this] { loadAddonImplementation(); });
}

void ExecAddon::forwardStdOutput()
{
    const QString text = textUpToNul(mProcess->readAllStandardOutput());
    qCInfo(lcExecAddon, "ExecAddon: %s: %s", qPrintable(mFile), qPrintable(text));
}

void ExecAddon::forwardStdError()
{
    const QString text = textUpToNul(mProcess->readAllStandardError());
    qCInfo(lcExecAddon, "ExecAddon: %s: %s", qPrintable(mFile), qPrintable(text));
}
