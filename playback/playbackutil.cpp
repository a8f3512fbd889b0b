#include "playback/playbackutil_p.h"

#include "core/logger.h"
#include "core/pathbuilder.h"

#include <QVector>

#include <string>

namespace zv {
namespace psdata {
namespace detail {

namespace {
// The path getters hand out UTF-8 byte strings.
QString fromUtf8(const std::string &s) { return QString::fromStdString(s); }
} // namespace

QString mediaDirectory() { return fromUtf8(PathBuilder::getMediaDirectory()); }
QString thumbnailDirectory() { return fromUtf8(PathBuilder::getThumbnailDirectory()); }
QString composerContentDirectory() { return fromUtf8(PathBuilder::getComposerContentDirectory()); }
QString qvkMediaDirectory() { return fromUtf8(PathBuilder::getQvkMediaDirectory()); }
QString qvkZipContentDirectory() { return fromUtf8(PathBuilder::getQvkZipContentDirectory()); }
QString zipSpotDirectory() { return fromUtf8(PathBuilder::getZipSpotDirectory()); }
QString playlistDirectory() { return fromUtf8(PathBuilder::getPlaylistDirectory()); }
QString holidaysFile() { return fromUtf8(PathBuilder::getHolidaysFile()); }

bool verboseLogging()
{
    return Logger::instance.logLevel > 2;
}

QDateTime localDateTime(const QDate &date, const QTime &time)
{
    if (!date.isValid())
        return QDateTime();
    QDateTime result(date, time.isValid() ? time : QTime(0, 0), Qt::LocalTime);
    if (result.isValid())
        return result;
    // In a spring-forward gap: the gap ends on a whole minute in every zone,
    // so the first valid whole minute after the given time is the moment
    // the clock jumped to.
    QDate d = date;
    int minute = (time.isValid() ? time.msecsSinceStartOfDay() : 0) / 60000;
    for (int step = 0; step < 48 * 60; ++step) {
        ++minute;
        if (minute >= 24 * 60) {
            minute = 0;
            d = d.addDays(1);
        }
        result = QDateTime(d, QTime::fromMSecsSinceStartOfDay(minute * 60000), Qt::LocalTime);
        if (result.isValid())
            return result;
    }
    return QDateTime();
}

QDateTime parseLocalDateTime(const QString &text)
{
    static const QString format = QStringLiteral("dd.MM.yyyy HH:mm:ss");
    const QDateTime direct = QDateTime::fromString(text, format);
    if (direct.isValid() || text.size() != format.size() || text.at(10) != QLatin1Char(' '))
        return direct;
    const QDate date = QDate::fromString(text.left(10), QStringLiteral("dd.MM.yyyy"));
    const QTime time = QTime::fromString(text.mid(11), QStringLiteral("HH:mm:ss"));
    if (!date.isValid() || !time.isValid())
        return QDateTime();
    return localDateTime(date, time);
}

bool isSafeRelativeName(const QString &name)
{
    if (name.startsWith(QLatin1Char('/')) || name.contains(QChar(0)))
        return false;
    const QVector<QStringRef> parts = name.splitRef(QLatin1Char('/'));
    for (const QStringRef &part : parts) {
        if (part == QLatin1String(".."))
            return false;
    }
    return true;
}

} // namespace detail
} // namespace psdata
} // namespace zv
