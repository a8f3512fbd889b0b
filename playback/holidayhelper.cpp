#include "playback/holidayhelper.h"

#include "playback/playbackutil_p.h"

#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QLoggingCategory>

namespace {
Q_LOGGING_CATEGORY(lcHoliday, "playback.misc.holidayhelper")
}

qint64 MAX_WAIT_TIME = 3600000;

HolidayHelper::HolidayHelper() = default;

void HolidayHelper::reload()
{
    holidays.clear();
    loaded = true;
    QFile file(zv::psdata::detail::holidaysFile());
    if (!file.open(QIODevice::ReadOnly))
        qCWarning(lcHoliday, "Could not open holiday list");
    const QJsonDocument doc = QJsonDocument::fromJson(file.isOpen() ? file.readAll() : QByteArray());
    if (!doc.isArray())
        qCWarning(lcHoliday, "Holiday list has unexpected format");
    const QJsonArray entries = doc.array();
    for (const QJsonValue &entry : entries)
        holidays.append(zv::psdata::detail::parseLocalDateTime(entry.toString()));
    file.close();
}

bool HolidayHelper::isHoliday(const QDateTime &t) const
{
    if (!loaded)
        const_cast<HolidayHelper *>(this)->reload();
    // Holiday entries are wall-clock times; a moment given in UTC or another
    // offset is judged by the local day it falls on.
    const QDateTime local = t.toLocalTime();
    const QDate date = local.date();
    const int msecs = local.time().msecsSinceStartOfDay();
    for (const QDateTime &entry : qAsConst(holidays)) {
        if (entry.isValid() && entry.date() == date && msecs >= entry.time().msecsSinceStartOfDay())
            return true;
    }
    return false;
}

bool HolidayHelper::isHolidayNow()
{
    if (sinceLastCheck.isValid() && sinceLastCheck.elapsed() <= msecsTillNextCheck)
        return holidayNow;
    reload();
    holidayNow = isHoliday(QDateTime::currentDateTime());
    setTimeTillNextCheck();
    sinceLastCheck.start();
    return holidayNow;
}

void HolidayHelper::setTimeTillNextCheck()
{
    msecsTillNextCheck = MAX_WAIT_TIME;
    const QDateTime now = QDateTime::currentDateTime();
    const QDate today = now.date();
    for (const QDateTime &entry : qAsConst(holidays)) {
        if (!entry.isValid() || entry.date() < today)
            continue;
        if (entry.date() == today && holidayNow)
            continue;
        msecsTillNextCheck = now.msecsTo(entry);
        break;
    }
    // A holiday ends, and the next day's entry may begin, at local midnight.
    const QDateTime midnight = zv::psdata::detail::localDateTime(today.addDays(1), QTime(0, 0));
    if (midnight.isValid())
        msecsTillNextCheck = qMin(msecsTillNextCheck, now.msecsTo(midnight));
    if (msecsTillNextCheck > MAX_WAIT_TIME)
        msecsTillNextCheck = MAX_WAIT_TIME;
}
