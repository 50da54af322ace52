/*
 * Reads the wall clock into calendar fields, local or universal, through one shared reader that
 * first looks at a pinned time held in file-wide state without a lock.
 */
#include "platform/clock.h"

#include <ctime>

namespace {
bool gPinned = false;
OzmPlatformCalendarTime gPinnedTime;

bool ReadClock(OzmPlatformCalendarTime& time, bool local)
{
    if (gPinned)
    {
        time = gPinnedTime;
        return true;
    }
    time = OzmPlatformCalendarTime();
    timespec now{};
    if (clock_gettime(CLOCK_REALTIME, &now) != 0) return false;
    tm parts{};
    if (!(local ? localtime_r(&now.tv_sec, &parts) : gmtime_r(&now.tv_sec, &parts))) return false;
    // The C library counts years from 1900 and months from 0: tm_year 124 and tm_mon 0 become year
    // 2024, month 1.
    time.year = parts.tm_year + 1900;
    time.month = parts.tm_mon + 1;
    time.day = parts.tm_mday;
    time.hour = parts.tm_hour;
    time.minute = parts.tm_min;
    time.second = parts.tm_sec;
    time.millisecond = int(now.tv_nsec / 1000000);
    return true;
}
}  // namespace

bool OzmPlatformGetLocalTime(OzmPlatformCalendarTime& time)
{
    return ReadClock(time, true);
}

bool OzmPlatformGetUniversalTime(OzmPlatformCalendarTime& time)
{
    return ReadClock(time, false);
}

void OzmPlatformPinClock(const OzmPlatformCalendarTime* time)
{
    gPinned = time != nullptr;
    gPinnedTime = time ? *time : OzmPlatformCalendarTime();
}
