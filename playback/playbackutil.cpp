/*
 * Gives the playback model its folder paths, log-level test, date and time readers and
 * relative-name check. parseLocalDateTime cuts a fixed-width text in two, has parseDate and
 * parseTime read the pieces, and joins them through localDateTime, which handles clock times
 * skipped by daylight saving. Failures come back as invalid Qt values or false and are not logged
 * here.
 */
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
    // Seconds are dropped, so 02:30:45 in a gap from 02:00 to 03:00 starts at minute 150. The loop
    // then tries 02:31, 02:32 and so on, and returns 03:00.
    int minute = (time.isValid() ? time.msecsSinceStartOfDay() : 0) / 60000;
    // The search gives up after 48 hours of minutes, so a date that never becomes valid ends in an
    // invalid result instead of an endless loop.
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

namespace {
// The number in text[pos, pos + n) when every character is an ASCII digit, else -1.
int digits(const QString &text, int pos, int n)
{
    // Callers check the text length first, because at() needs an index inside the text. The
    // longest field has four digits, so the value cannot overflow.
    int value = 0;
    for (int i = pos; i < pos + n; ++i) {
        const ushort c = text.at(i).unicode();
        if (c < '0' || c > '9')
            return -1;
        value = value * 10 + (c - '0');
    }
    return value;
}
} // namespace

QDate parseDate(const QString &text)
{
    if (text.size() != 10 || text.at(2) != QLatin1Char('.') || text.at(5) != QLatin1Char('.'))
        return QDate();
    const int day = digits(text, 0, 2);
    const int month = digits(text, 3, 2);
    const int year = digits(text, 6, 4);
    if (day < 0 || month < 0 || year < 0)
        return QDate();
    // The digits may still name no real day: "31.02.2024" gets this far, and QDate turns it into
    // an invalid date.
    return QDate(year, month, day);
}

QTime parseTime(const QString &text, bool withSeconds)
{
    if (text.size() != (withSeconds ? 8 : 5) || text.at(2) != QLatin1Char(':')
        || (withSeconds && text.at(5) != QLatin1Char(':')))
        return QTime();
    const int hour = digits(text, 0, 2);
    const int minute = digits(text, 3, 2);
    const int second = withSeconds ? digits(text, 6, 2) : 0;
    if (hour < 0 || minute < 0 || second < 0)
        return QTime();
    return QTime(hour, minute, second);
}

QDateTime parseLocalDateTime(const QString &text)
{
    if (text.size() != 19 || text.at(10) != QLatin1Char(' '))
        return QDateTime();
    const QDate date = parseDate(text.left(10));
    const QTime time = parseTime(text.mid(11), true);
    if (!date.isValid() || !time.isValid())
        return QDateTime();
    return localDateTime(date, time);
}

bool isSafeRelativeName(const QString &name)
{
    if (name.startsWith(QLatin1Char('/')) || name.contains(QChar(0)))
        return false;
    // Only a whole part equal to ".." is refused, so "a/../b" fails while "a..b/c" passes.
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
