#pragma once
// OzmDateTime: a calendar date and time to the millisecond. A value is
// either valid or cleared (every field 0): operations that would leave an
// invalid value clear it.

#include <cstdint>

#include "base/ozm_string.h"

class OzmDateTime
{
public:
    OzmDateTime() { Clear(); }
    // Each number is stored in its field's width; an invalid result is cleared.
    OzmDateTime(int day, int month, int year, int hour, int minute, int second, int millisecond = 0);

    void Clear();
    // Month 1-12, day 1-31 (not checked against the month), year 0 or more,
    // hour 0-23, minute and second 0-59, millisecond 0-999.
    bool isValid() const;

    void setDate(int day, int month, int year);
    void setTime(int hour, int minute, int second, int millisecond = 0);

    // "DD/MM/YYYY hh:mm:ss.mmm"; the empty string for an invalid value.
    OzmString toString() const;
    // Reads the toString form (all seven numbers required). Replaces this
    // value and returns true only when the result is valid.
    bool fromString(const char* text);

    // The system's current UTC date and time.
    static OzmDateTime currentDateTimeGMT();

    bool operator==(const OzmDateTime& other) const;
    bool operator!=(const OzmDateTime& other) const { return !(*this == other); }

private:
    void ClearIfInvalid();

    uint16_t mMillisecond;
    int16_t mYear;
    uint8_t mMonth;
    uint8_t mDay;
    uint8_t mHour;
    uint8_t mMinute;
    uint8_t mSecond;
};
