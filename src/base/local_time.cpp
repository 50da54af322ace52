/*
 * Copies the platform's local calendar time into the caller's structure.
 */
#include "base/local_time.h"

#include "platform/clock.h"

void OzmGetCurrentLocalTime(OzmLocalTime& localTime)
{
    OzmPlatformCalendarTime parts;
    if (!OzmPlatformGetLocalTime(parts))
    {
        // On failure all fields become 0, so no old time survives; month 0 marks the result as no
        // date.
        localTime = OzmLocalTime();
        return;
    }
    localTime.mYear = parts.year;
    localTime.mMonth = parts.month;
    localTime.mDay = parts.day;
    localTime.mHour = parts.hour;
    localTime.mMinute = parts.minute;
    localTime.mSecond = parts.second;
    localTime.mMillisecond = parts.millisecond;
}
