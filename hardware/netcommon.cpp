/*
 * Looks up the active device's address through one shared manager and keeps it in static members
 * until the timeout passes or a caller declines the cache.
 */
#include "hardware/netcommon.h"

#include "hardware/networkdevicemanager_lin.h"

#include <QList>

qint64 REFRESH_IP_TIMEOUT_MS = 60000000;

QHostAddress NetCommon::mCurrentIPAddress;
QElapsedTimer NetCommon::mLastIPRefresh;

namespace {

// The process-wide manager, made on first use (thread-safe) and gone at exit.
Q_GLOBAL_STATIC(NetworkDeviceManager, NETDEVMAN)

} // namespace

QHostAddress NetCommon::getCurrentIp(bool useCache)
{
    // A null address is never served from the cache, so a failed lookup is tried again on the next
    // call.
    if (useCache && !mCurrentIPAddress.isNull() && mLastIPRefresh.isValid()
        && mLastIPRefresh.elapsed() < REFRESH_IP_TIMEOUT_MS)
        return mCurrentIPAddress;
    mCurrentIPAddress = QHostAddress();
    const NetworkDevicePtr device = NETDEVMAN()->getActiveDevice();
    if (device) {
        QByteArray text = device->networkConfig.ipAddress;
        const int nul = text.indexOf('\0');
        if (nul >= 0)
            text.truncate(nul);
        const QString first = QString::fromUtf8(text).split(QLatin1Char(' ')).value(0);
        mCurrentIPAddress = first.isEmpty() ? QHostAddress() : QHostAddress(first);
        mLastIPRefresh.restart();
    }
    return mCurrentIPAddress;
}
