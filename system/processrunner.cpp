#include "system/processrunner.h"

#include <QProcess>

namespace zv {

ProgramRun runProgram(const QString &program, const QStringList &args, int startTimeoutMs, int endTimeoutMs,
                      bool forwardOutput)
{
    ProgramRun run;
    QProcess process;
    if (forwardOutput)
        process.setProcessChannelMode(QProcess::ForwardedChannels);
    process.start(program, args);
    if (!process.waitForStarted(startTimeoutMs))
        return run;
    run.started = true;
    process.closeWriteChannel();
    if (!process.waitForFinished(endTimeoutMs)) {
        process.kill();
        process.waitForFinished(1000);
        return run;
    }
    run.finished = true;
    run.exitCode = process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
    if (!forwardOutput)
        run.output = process.readAllStandardOutput();
    return run;
}

} // namespace zv
