#include "base/local_time.h"

#include <ctime>

void OzmGetCurrentLocalTime(OzmLocalTime& localTime)
{
    timespec now{};
    clock_gettime(CLOCK_REALTIME, &now);
    tm parts{};
    if (!localtime_r(&now.tv_sec, &parts)) {
        localTime = OzmLocalTime();
        return;
    }
    localTime.mYear = parts.tm_year + 1900;
    localTime.mMonth = parts.tm_mon + 1;
    localTime.mDay = parts.tm_mday;
    localTime.mHour = parts.tm_hour;
    localTime.mMinute = parts.tm_min;
    localTime.mSecond = parts.tm_sec;
    localTime.mMillisecond = int(now.tv_nsec / 1000000);
}
