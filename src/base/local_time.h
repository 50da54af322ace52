#pragma once
// OzmLocalTime: a calendar time of the local clock, field by field.

struct OzmLocalTime
{
    int mYear = 0;
    int mMonth = 0;
    int mDay = 0;
    int mHour = 0;
    int mMinute = 0;
    int mSecond = 0;
    int mMillisecond = 0;
};

// Fills the seven fields from the local clock (month 1 to 12, day of the
// month 1 to 31).
void OzmGetCurrentLocalTime(OzmLocalTime& localTime);
