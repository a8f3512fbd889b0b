#pragma once

// How the system operations run a program: directly with an argument list
// (never through a shell), waiting for its start and its end within time
// limits; a program still running after them is killed.

#include <QByteArray>
#include <QString>
#include <QStringList>

namespace zv {

struct ProgramRun
{
    bool started = false;   // the program could be started
    bool finished = false;  // it ended within the time limit
    int exitCode = -1;      // its exit status; -1 when it crashed or was killed
    QByteArray output;      // its standard output (not with forwardOutput)

    // Ended in time and normally with status 0.
    bool succeeded() const { return finished && exitCode == 0; }
};

// Runs `program` with `args`; with forwardOutput its output goes to ours
// instead of being captured.
ProgramRun runProgram(const QString &program, const QStringList &args, int startTimeoutMs, int endTimeoutMs,
                      bool forwardOutput = false);

} // namespace zv
