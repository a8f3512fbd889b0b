#pragma once

// Finds and starts a desktop program of a kind on whatever desktop the box runs.

#include <QList>
#include <QString>
#include <QStringList>

class CommonProcesses
{
public:
    CommonProcesses() = delete;

    enum Type { Terminal = 0, FileExplorer = 1, NetworkSettings = 2, AudioSettings = 3 };

    struct Executable
    {
        QString program;       // name in the tables, full path once found
        QStringList arguments;
        bool operator==(const Executable &other) const
        {
            return program == other.program && arguments == other.arguments;
        }
        bool operator!=(const Executable &other) const { return !(*this == other); }
    };

    // The candidates of a kind in order of preference; empty for an unknown kind.
    static QList<Executable> getExecutableList(CommonProcesses::Type type);
    // Folders searched when a candidate is not on PATH.
    static QStringList getStandardPaths();
    // The first installed candidate with its full path; empty when none.
    static Executable getExecutable(CommonProcesses::Type type);
    // Starts that program (detached, or attached and waited for until it ends
    // with `wait`); false when nothing could be started.
    static bool startProcess(CommonProcesses::Type type, bool wait);
};
