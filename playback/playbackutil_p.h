#pragma once

// Helpers shared by the element classes of the playback model; not part of
// its public interface.

#include <QDate>
#include <QDateTime>
#include <QString>
#include <QTime>

namespace zv {
namespace psdata {
namespace detail {

// The installation's folders as QStrings, each ending with "/".
QString mediaDirectory();
QString thumbnailDirectory();
QString composerContentDirectory();
QString qvkMediaDirectory();
QString qvkZipContentDirectory();
QString zipSpotDirectory();
QString playlistDirectory();
QString holidaysFile();

// True when the verbose information lines are wanted (log level above 2).
bool verboseLogging();

// A local date-time of `date` and `time`. A time that the clock skips when
// daylight saving time begins is moved to the first moment after the gap,
// so a playlist written in wall-clock time stays usable on that day.
// Invalid when `date` is invalid.
QDateTime localDateTime(const QDate &date, const QTime &time);

// Strict readers of the playlist formats "dd.MM.yyyy", "HH:mm:ss" and
// "HH:mm" (two-digit fields, ASCII digits, as Qt's format parser accepts
// them); invalid for any other text. Qt's parser consults the time zone on
// every run, which costs more than the rest of reading a spot.
QDate parseDate(const QString &text);
QTime parseTime(const QString &text, bool withSeconds);

// Parses "dd.MM.yyyy HH:mm:ss" as local time, with the gap rule above.
QDateTime parseLocalDateTime(const QString &text);

// A name that a playlist or a control file gives relative to a folder must
// stay inside it: no absolute names, no ".." parts, no NUL characters.
bool isSafeRelativeName(const QString &name);

} // namespace detail
} // namespace psdata
} // namespace zv
