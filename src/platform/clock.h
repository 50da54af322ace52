#pragma once
// The wall clock, as calendar fields.

struct OzmPlatformCalendarTime
{
    int year = 0;
    int month = 0;  // 1 to 12
    int day = 0;    // 1 to 31
    int hour = 0;
    int minute = 0;
    int second = 0;
    int millisecond = 0;
};

// False (and every field 0) when the clock cannot be read or converted.
bool OzmPlatformGetLocalTime(OzmPlatformCalendarTime& time);
bool OzmPlatformGetUniversalTime(OzmPlatformCalendarTime& time);

// Pins both clocks to time (null: the real clock again), so tests can write
// files whose time fields are reproducible. Not for use while other threads
// read the clock.
void OzmPlatformPinClock(const OzmPlatformCalendarTime* time);
