#pragma once

// Small helpers of the application's benchmarks: wall and CPU clocks (our
// own and our waited-for children's) and the resident size.

#include <QByteArray>
#include <QElapsedTimer>
#include <QFile>

#include <sys/resource.h>

namespace zvbench {

inline double cpuSeconds(int who)
{
    rusage u{};
    getrusage(who, &u);
    return double(u.ru_utime.tv_sec + u.ru_stime.tv_sec) + double(u.ru_utime.tv_usec + u.ru_stime.tv_usec) / 1e6;
}

// Wall, own CPU and children's CPU time of a piece of work, in milliseconds.
struct Cost
{
    double wallMs = 0, cpuMs = 0, childCpuMs = 0;
};

template <typename Work>
Cost measure(Work work)
{
    QElapsedTimer wall;
    const double self0 = cpuSeconds(RUSAGE_SELF), child0 = cpuSeconds(RUSAGE_CHILDREN);
    wall.start();
    work();
    Cost c;
    c.wallMs = double(wall.nsecsElapsed()) / 1e6;
    c.cpuMs = (cpuSeconds(RUSAGE_SELF) - self0) * 1000;
    c.childCpuMs = (cpuSeconds(RUSAGE_CHILDREN) - child0) * 1000;
    return c;
}

// Resident size of this process in KiB ("VmRSS:" of /proc/self/status).
inline qint64 residentKb()
{
    QFile f(QStringLiteral("/proc/self/status"));
    if (!f.open(QIODevice::ReadOnly))
        return -1;
    for (const QByteArray &line : f.readAll().split('\n')) {
        if (line.startsWith("VmRSS:"))
            return line.mid(6).trimmed().split(' ').first().toLongLong();
    }
    return -1;
}

} // namespace zvbench
