#include "config/downloadlimit.h"

#include "config/config.h"
#include "config/config_p.h"

#include <QLoggingCategory>
#include <QMutexLocker>
#include <QRecursiveMutex>
#include <QRegularExpression>
#include <QTime>

Q_LOGGING_CATEGORY(lcDownloadLimit, "downloadlimit")

DownloadLimit::DownloadLimit(int startMinute, int endMinute, int limit)
    : startMinute(startMinute)
    , endMinute(endMinute)
    , limit(limit)
{
    qCDebug(lcDownloadLimit) << "Creating new DownloadLimit";
}

bool DownloadLimit::isNowValid() const
{
    const QTime now = QTime::currentTime();
    return isValidAt(now.hour() * 60 + now.minute());
}

bool DownloadLimit::isValidAt(int minuteOfDay) const
{
    if (startMinute > endMinute)
        return minuteOfDay >= startMinute || minuteOfDay <= endMinute;
    return minuteOfDay >= startMinute && minuteOfDay <= endMinute;
}

void Config::loadDownloadLimits()
{
    QMutexLocker locker(mutex);
    globalDownloadLimit = -1;
    downloadLimits.clear();

    if (settings.contains(CONFIG_DOWNLOAD_LIMIT)) {
        globalDownloadLimit = getInt(CONFIG_DOWNLOAD_LIMIT);
        qCDebug(lcConfig, "Global download limit: %d kbps", globalDownloadLimit);
    }
    if (!settings.contains(CONFIG_DOWNLOAD_LIMIT_SLOT))
        return;

    static const QRegularExpression slot(QStringLiteral("^(-?\\d+)\\s+(\\d+):(\\d+)\\s+(\\d+):(\\d+)$"));
    const QStringList parts = getString(CONFIG_DOWNLOAD_LIMIT_SLOT).split(QLatin1Char(';'));
    for (const QString &part : parts) {
        const QRegularExpressionMatch m = slot.match(part.trimmed());
        if (!m.hasMatch())
            continue;
        const int limit = m.captured(1).toInt();
        const int start = m.captured(2).toInt() * 60 + m.captured(3).toInt();
        const int end = m.captured(4).toInt() * 60 + m.captured(5).toInt();
        qCDebug(lcConfig, "Adding download limit slot: %d-%d limit %d", start, end, limit);
        downloadLimits.append(DownloadLimit(start, end, limit));
    }
}

int Config::getDownloadLimit() const
{
    return getDownloadLimit(QTime::currentTime());
}

int Config::getDownloadLimit(const QTime &time) const
{
    QMutexLocker locker(mutex);
    const int minute = time.hour() * 60 + time.minute();
    int limit = globalDownloadLimit;
    for (const DownloadLimit &slot : downloadLimits) {
        if (slot.isValidAt(minute))
            limit = slot.limit;
    }
    return limit;
}
