#pragma once

// DownloadLimit: one daily time slot with a bandwidth limit of its own.

class QTime;

class DownloadLimit
{
public:
    DownloadLimit(int startMinute, int endMinute, int limit);

    // True when the current local minute lies in the slot (both ends included;
    // a slot whose start lies after its end spans midnight).
    bool isNowValid() const;
    // The same test for a given minute after local midnight.
    bool isValidAt(int minuteOfDay) const;

    int startMinute = 0; // minutes after local midnight
    int endMinute = 0;   // minutes after local midnight
    int limit = 0;       // kbps
};
