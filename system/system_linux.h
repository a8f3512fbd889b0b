#pragma once

// SystemSpecific: static Linux system operations.
// Several people fill this class; each keeps to its own section below and its
// own source file (system_linux*.cpp).

#include <QByteArray>
#include <QDateTime>
#include <QList>
#include <QPair>
#include <QString>
#include <QStringList>

#include <sys/types.h>

class SystemSpecific
{
public:
    SystemSpecific() = delete;

    // ---- privileges and file ownership (system_linux_privileges.cpp)

    // ---- process figures, service list, killing processes (system_linux.cpp)

    // ---- host, clock, screens, box figures, unit checks (system_linux_ops.cpp)
};
