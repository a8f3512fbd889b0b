#pragma once

#include <QElapsedTimer>
#include <QHostAddress>
#include <QtGlobal>

// Lifetime of the cached address in milliseconds (about 16 hours 40 minutes).
extern qint64 REFRESH_IP_TIMEOUT_MS;

// The box's current IPv4 address, kept in a long-lived cache. Callers use it
// from one thread at a time.
class NetCommon
{
public:
    NetCommon() = delete;

    // The first address of the active network device; null when none is active or it has no address.
    static QHostAddress getCurrentIp(bool useCache);

    static QHostAddress mCurrentIPAddress;
    static QElapsedTimer mLastIPRefresh;
};
