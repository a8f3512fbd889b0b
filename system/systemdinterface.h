#pragma once

// SystemdInterface: static questions to systemd's bus services
// (org.freedesktop.systemd1, org.freedesktop.login1) on the system bus.
// Each section is filled in its own source file (systemdinterface*.cpp);
// add a section of your own rather than editing another one.

#include <QString>
#include <QVariant>

#define ZV_SYSTEMD_SERVICE "org.freedesktop.systemd1"
#define ZV_SYSTEMD_PATH "/org/freedesktop/systemd1"
#define ZV_SYSTEMD_MANAGER_INTERFACE "org.freedesktop.systemd1.Manager"

class SystemdInterface
{
public:
    SystemdInterface() = delete;

    // ---- systemd manager (systemdinterface.cpp)

    // True when "org.freedesktop.systemd1" is registered on the system bus.
    static bool isSystemdOnBus();
    // The manager's "Version" property (at most 2000 ms); invalid when systemd
    // does not answer.
    static QVariant getSystemdVersion();
    // True when systemd is on the bus and answers with a version.
    static bool isSystemdAnswering();

    // ---- logind user query (systemdinterface_logind.cpp)

    // Whether logind lists the box user (user id 1000); also true when logind
    // cannot be asked, false only when it answered without that user.
    static bool isUserLoggedIn();

    // ---- units by process (systemdinterface_units.cpp)
};
