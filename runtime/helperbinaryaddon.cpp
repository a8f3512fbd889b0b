#include "runtime/helperbinaryaddon.h"

#include "core/pathbuilder.h"

#include <QFileInfo>
#include <QLoggingCategory>
#include <QProcess>

Q_LOGGING_CATEGORY(lcHelperAddon, "addon.impl.helper", QtInfoMsg)

namespace {

void forwardChannel(QProcess *process, QProcess::ProcessChannel channel)
{
    if (!process)
        return;
    QByteArray bytes = channel == QProcess::StandardOutput ? process->readAllStandardOutput()
                                                           : process->readAllStandardError();
    const int nul = bytes.indexOf('\0');
    if (nul >= 0)
        bytes.truncate(nul);
    qCInfo(lcHelperAddon, "HelperBinary: %s: %s", qPrintable(process->program()),
           qPrintable(QString::fromUtf8(bytes)));
}

} // namespace

HelperBinaryAddon::HelperBinaryAddon(QObject *parent, const QString &name, const QString &file,
                                     const QString &subType, const QString &version, const QString &arguments)
    : Addon(parent, Addon::Helper, name, file, subType, version)
    , mBaseArguments(arguments.split(QLatin1Char(' '), Qt::KeepEmptyParts))
{
}

bool HelperBinaryAddon::loadAddonImplementation()
{
    if (mFile.isEmpty())
        return false;
    const QFileInfo info(mFile);
    return info.exists() && info.isFile() && info.isExecutable();
}

QProcess *HelperBinaryAddon::runHelper(const QStringList &extra)
{
    auto *process = new QProcess(this);
    process->setProgram(mFile);
    process->setArguments(mBaseArguments + extra);
    process->setWorkingDirectory(QString::fromStdString(PathBuilder::getDataRoot()));
    process->setProcessEnvironment(QProcessEnvironment::systemEnvironment());
    connect(process, &QProcess::readyReadStandardOutput, this, [this, process] { forwardStdOutput(process); });
    connect(process, &QProcess::readyReadStandardError, this, [this, process] { forwardStdError(process); });
    process->start(QIODevice::ReadWrite);
    return process;
}

void HelperBinaryAddon::forwardStdOutput(QProcess *process)
{
    forwardChannel(process, QProcess::StandardOutput);
}

void HelperBinaryAddon::forwardStdError(QProcess *process)
{
    forwardChannel(process, QProcess::StandardError);
}
