/*
 * Converts between calendar fields, a fixed text form and the system clock, keeping each value
 * either in range or all zero. The constructor and the two setters store first and test afterwards
 * through ClearIfInvalid, so one bad field wipes the whole value. Parsing and the clock both build
 * their result through the constructor and so meet the same test.
 */
#include "objects/date_time.h"

#include <cstdio>

#include "platform/clock.h"

// A literal, so the compiler checks both uses against their arguments.
#define OZM_DATE_TIME_FORMAT "%02d/%02d/%04d %02d:%02d:%02d.%03d"

OzmDateTime::OzmDateTime(int day, int month, int year, int hour, int minute, int second, int millisecond)
{
    mMillisecond = uint16_t(millisecond);
    mYear = int16_t(year);
    mMonth = uint8_t(month);
    mDay = uint8_t(day);
    mHour = uint8_t(hour);
    mMinute = uint8_t(minute);
    mSecond = uint8_t(second);
    // The test sees the narrowed fields: an hour of -1 is stored as 255 and clears the value.
    ClearIfInvalid();
}

void OzmDateTime::Clear()
{
    mMillisecond = 0;
    mYear = 0;
    mMonth = 0;
    mDay = 0;
    mHour = 0;
    mMinute = 0;
    mSecond = 0;
}

bool OzmDateTime::isValid() const
{
    return mMonth >= 1 && mMonth <= 12 && mDay >= 1 && mDay <= 31 && mYear >= 0 && mHour <= 23 && mMinute <= 59 &&
           mSecond <= 59 && mMillisecond <= 999;
}

void OzmDateTime::ClearIfInvalid()
{
    if (!isValid()) Clear();
}

void OzmDateTime::setDate(int day, int month, int year)
{
    mDay = uint8_t(day);
    mMonth = uint8_t(month);
    mYear = int16_t(year);
    ClearIfInvalid();
}

void OzmDateTime::setTime(int hour, int minute, int second, int millisecond)
{
    mHour = uint8_t(hour);
    mMinute = uint8_t(minute);
    mSecond = uint8_t(second);
    mMillisecond = uint16_t(millisecond);
    // The date is tested along with the time, so on a cleared value, whose month is 0, setTime
    // clears again. Call setDate first: a time of all zeros is valid.
    ClearIfInvalid();
}

OzmString OzmDateTime::toString() const
{
    if (!isValid()) return OzmString();
    char buffer[48];  // 24 characters for a valid value; room for any field values
    std::snprintf(buffer, sizeof(buffer), OZM_DATE_TIME_FORMAT, int(mDay), int(mMonth), int(mYear), int(mHour),
                  int(mMinute), int(mSecond), int(mMillisecond));
    return OzmString(buffer);
}

bool OzmDateTime::fromString(const char* text)
{
    if (!text) return false;
    int day, month, year, hour, minute, second, millisecond;
    // The widths are upper limits when reading, so "1/2/2020 3:4:5.6" passes and gives 6
    // milliseconds.
    if (std::sscanf(text, OZM_DATE_TIME_FORMAT, &day, &month, &year, &hour, &minute, &second, &millisecond) != 7)
        return false;
    // A scratch value takes the test, so a failed parse leaves this one unchanged.
    OzmDateTime parsed(day, month, year, hour, minute, second, millisecond);
    if (!parsed.isValid()) return false;
    *this = parsed;
    return true;
}

OzmDateTime OzmDateTime::currentDateTimeGMT()
{
    OzmPlatformCalendarTime now;
    if (!OzmPlatformGetUniversalTime(now)) return OzmDateTime();
    return OzmDateTime(now.day, now.month, now.year, now.hour, now.minute, now.second, now.millisecond);
}

bool OzmDateTime::operator==(const OzmDateTime& other) const
{
    return mMillisecond == other.mMillisecond && mYear == other.mYear && mMonth == other.mMonth && mDay == other.mDay &&
           mHour == other.mHour && mMinute == other.mMinute && mSecond == other.mSecond;
}
