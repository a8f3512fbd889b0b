#include "core/commonprocesses_lin.h"

#include <QProcess>
#include <QStandardPaths>

namespace {

using Executable = CommonProcesses::Executable;

const QList<Executable> terminalApps = {
    {QStringLiteral("x-terminal-emulator"), {}}, {QStringLiteral("lxterminal"), {}},
    {QStringLiteral("konsole"), {}},             {QStringLiteral("gnome-terminal"), {}},
    {QStringLiteral("xterm"), {}},
};
const QList<Executable> explorerApps = {
    {QStringLiteral("pcmanfm"), {}}, {QStringLiteral("nautilus"), {}}, {QStringLiteral("thunar"), {}},
    {QStringLiteral("dolphin"), {}}, {QStringLiteral("caja"), {}},
};
const QList<Executable> networkSettingsApps = {
    {QStringLiteral("nm-connection-editor"), {}},
    {QStringLiteral("gnome-control-center"), {QStringLiteral("network")}},
};
const QList<Executable> audioSettingsApps = {
    {QStringLiteral("pavucontrol"), {}},
    {QStringLiteral("gnome-control-center"), {QStringLiteral("sound")}},
};
const QList<Executable> unknownApps;

const QStringList standardPaths = {
    QStringLiteral("/bin"), QStringLiteral("/usr/bin"), QStringLiteral("/usr/sbin"),
    QStringLiteral("/usr/bin"), QStringLiteral("/usr/local/bin"),
};

} // namespace

QList<CommonProcesses::Executable> CommonProcesses::getExecutableList(CommonProcesses::Type type)
{
    switch (type) {
    case Terminal:
        return terminalApps;
    case FileExplorer:
        return explorerApps;
    case NetworkSettings:
        return networkSettingsApps;
    case AudioSettings:
        return audioSettingsApps;
    }
    return unknownApps;
}

QStringList CommonProcesses::getStandardPaths()
{
    return standardPaths;
}

CommonProcesses::Executable CommonProcesses::getExecutable(CommonProcesses::Type type)
{
    for (const Executable &candidate : getExecutableList(type)) {
        QString path = QStandardPaths::findExecutable(candidate.program);
        if (path.isEmpty())
            path = QStandardPaths::findExecutable(candidate.program, standardPaths);
        if (!path.isEmpty())
            return Executable{path, candidate.arguments};
    }
    return Executable();
}

bool CommonProcesses::startProcess(CommonProcesses::Type type, bool wait)
{
    const Executable exe = getExecutable(type);
    if (exe.program.isEmpty())
        return false;
    QProcess process;
    process.setProgram(exe.program);
    process.setArguments(exe.arguments);
    process.setStandardInputFile(QProcess::nullDevice());
    process.setStandardOutputFile(QProcess::nullDevice());
    process.setStandardErrorFile(QProcess::nullDevice());
    if (!wait)
        return process.startDetached();
    process.start(QIODevice::ReadWrite);
    if (!process.waitForStarted(-1) || process.error() == QProcess::FailedToStart)
        return false;
    // The call owns the process object, so it stays until the program ends.
    process.waitForFinished(-1);
    return process.exitStatus() == QProcess::NormalExit;
}
