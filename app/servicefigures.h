#pragma once

// The nine figures measured for each service. The sampler tags every sample
// with one of them, the model keeps one series per figure and the user
// interface addresses the series by their numbers.

#include <QMetaType>

enum ServiceResourceStats : int {
    MemoryUsage = 0,        // resident memory, whole MiB
    VirtualMemoryUsage = 1, // swap use, whole MiB
    HandleCount = 2,        // open file descriptors
    ThreadCount = 3         // threads
};

enum ServiceIORateStats : int {
    ReadRate = 0,    // KiB read from storage per sample
    WriteRate = 1,   // KiB written to storage per sample
    DataRate = 2,    // read plus write of the same sample (never sampled itself)
    ReceiveRate = 3, // KiB received on all interfaces of the process's view per sample
    SendRate = 4     // KiB sent likewise
};

constexpr int ServiceResourceStatCount = 4;
constexpr int ServiceIORateStatCount = 5;

Q_DECLARE_METATYPE(ServiceResourceStats)
Q_DECLARE_METATYPE(ServiceIORateStats)
