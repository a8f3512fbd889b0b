#pragma once

// MiscCommon: static common operations built on the other parts of the runtime.
// Each section is filled in its own source file (misccommon*.cpp).

#include <QByteArray>
#include <QDateTime>
#include <QString>
#include <QStringList>

class MiscCommon
{
public:
    MiscCommon() = delete;

    // ---- safe restart and stop of a tool, text/number/time helpers, command lines (misccommon.cpp)

    // ---- service password, checksum files, directories, tool queries (misccommon_ops.cpp)
};
