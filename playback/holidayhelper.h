#pragma once

// The holiday calendar: whether a moment falls on a holiday, from the
// installation's holiday list ("holidays.json" in the play-times folder).

#include <QDateTime>
#include <QElapsedTimer>
#include <QList>

// Longest time a cached answer for "now" stands, in milliseconds (one hour).
extern qint64 MAX_WAIT_TIME;

class HolidayHelper
{
public:
    HolidayHelper();

    // Replaces the list with the content of the holiday file (empty on failure, with a warning).
    void reload();
    // Whether `t`, taken in local time, is at or after the start time of an
    // entry of its calendar day. Loads the list first if it was never loaded.
    bool isHoliday(const QDateTime &t) const;
    // The answer for the current local time, cached until the next possible change.
    bool isHolidayNow();
    // After a recheck: how long the cached answer stands (next entry, next
    // local midnight, at most MAX_WAIT_TIME).
    void setTimeTillNextCheck();

private:
    mutable QList<QDateTime> holidays;
    QElapsedTimer sinceLastCheck;
    qint64 msecsTillNextCheck = 0;
    bool holidayNow = false;
    mutable bool loaded = false;
};
