#pragma once
// OzmTime: a signed 64-bit tick count at 141,120,000 ticks per second, a rate
// that every supported frame rate divides exactly (the NTSC rates through the
// factor 1001). Time modes name frame rates; a mode argument of eDefaultMode
// stands for the process-wide global mode, a protocol of eDefaultProtocol for
// the global protocol. The global settings are not locked: they are used from
// one thread.

#include <cstddef>
#include <cstdint>

#include "base/ozm_string.h"
#include "base/ozm_types.h"

class OzmTime
{
public:
    enum EMode : int
    {
        eDefaultMode,
        eFrames120,
        eFrames100,
        eFrames60,
        eFrames50,
        eFrames48,
        eFrames30,
        eFrames30Drop,
        eNTSCDropFrame,
        eNTSCFullFrame,
        ePAL,
        eFrames24,
        eFrames1000,
        eFilmFullFrame,
        eCustom,
        eFrames96,
        eFrames72,
        eFrames59dot94,
        eFrames119dot88,
        eModesCount
    };

    enum EProtocol : int
    {
        eSMPTE,
        eFrameCount,
        eDefaultProtocol
    };

    enum EElement : int
    {
        eHours,
        eMinutes,
        eSeconds,
        eFrames,
        eField,
        eResidual
    };

    static constexpr OzmLongLong kTicksPerSecond = 141120000LL;
    static constexpr OzmLongLong kTicksPerMillisecond = 141120LL;
    static constexpr OzmLongLong kTicksPerMinute = 8467200000LL;
    static constexpr OzmLongLong kTicksPerHour = 508032000000LL;
    // The extreme times; strings print them as dashes and the legacy
    // conversions pass them unchanged.
    static constexpr OzmLongLong kInfinite = 0x7FFFFFFFFFFFFFFFLL;
    static constexpr OzmLongLong kMinusInfinite = -0x7FFFFFFFFFFFFFFFLL;

    OzmTime(OzmLongLong ticks = 0) : mTime(ticks) {}

    void Set(OzmLongLong ticks) { mTime = ticks; }
    OzmLongLong Get() const { return mTime; }

    // Tick arithmetic wraps on 64-bit overflow.
    void SetMilliSeconds(OzmLongLong milliseconds);
    OzmLongLong GetMilliSeconds() const { return mTime / kTicksPerMillisecond; }
    // Truncated toward zero after a nudge of 0.005 ticks away from zero.
    // Values beyond the tick range give the extreme times; NaN gives 0.
    void SetSecondDouble(double seconds);
    double GetSecondDouble() const { return double(mTime) / double(kTicksPerSecond); }

    int GetHourCount() const { return int(mTime / kTicksPerHour); }
    int GetMinuteCount() const { return int(mTime / kTicksPerMinute); }
    int GetSecondCount() const { return int(mTime / kTicksPerSecond); }

    // Counts are 0 for a mode without frames (eFrames30Drop, unknown modes).
    OzmLongLong GetFrameCount(EMode mode = eDefaultMode) const;
    double GetFrameCountPrecise(EMode mode = eDefaultMode) const;
    OzmLongLong GetFieldCount(EMode mode = eDefaultMode) const;
    int GetResidual(EMode mode = eDefaultMode) const;

    void SetFrame(OzmLongLong frames, EMode mode = eDefaultMode);
    void SetFramePrecise(double frames, EMode mode = eDefaultMode);

    // The time of the frame of the global mode this time lies in; with round,
    // the next frame when it is not farther away.
    OzmTime GetFramedTime(bool round = true) const;

    // Time codes; fields count in half frames, the residual in hundredths of
    // a frame. A mode without frames leaves the time unchanged.
    void SetTime(int hours, int minutes, int seconds, int frames = 0, int field = 0, EMode mode = eDefaultMode);
    void SetTime(int hours, int minutes, int seconds, int frames, int field, int residual, EMode mode);
    // Hours are floor-divided, so a negative time has negative hours and
    // non-negative other elements. False, with every output 0, for a mode
    // without frames.
    bool GetTime(int& hours, int& minutes, int& seconds, int& frames, int& field, int& residual,
                 EMode mode = eDefaultMode) const;

    // Writes at most bufferSize bytes (terminator included) into buffer at
    // detail level 1 to 6 and returns buffer.
    char* GetTimeString(char* buffer, OzmUShort bufferSize = 50, int infoLevel = 5, EMode mode = eDefaultMode,
                        EProtocol protocol = eDefaultProtocol) const;
    OzmString GetTimeString(EElement start = eHours, EElement end = eResidual, EMode mode = eDefaultMode,
                            EProtocol protocol = eDefaultProtocol) const;
    // False, with the time unchanged, for text it does not accept.
    bool SetTimeString(const char* text, EMode mode = eDefaultMode, EProtocol protocol = eDefaultProtocol);

    char GetFrameSeparator(EMode mode = eDefaultMode) const { return IsDropFrame(mode) ? ';' : ':'; }

    // Ignored for a mode that has no frame rate (eDefaultMode, eFrames30Drop,
    // values outside the table) and when mode already is the global mode.
    static void SetGlobalTimeMode(EMode mode, double customFrameRate = 0.0);
    static EMode GetGlobalTimeMode();
    static void SetGlobalTimeProtocol(EProtocol protocol);
    static EProtocol GetGlobalTimeProtocol();
    // 0 for a mode without a frame rate.
    static double GetFrameRate(EMode mode);
    static EMode ConvertFrameRateToTimeMode(double frameRate, double precision = 1e-08);
    static bool IsDropFrame(EMode mode = eDefaultMode);

    // Conversions to and from the tick rate of older files (46,186,158,000
    // per second). Legacy ticks hold about +-199.7 million seconds; times
    // beyond that convert to the extreme values. Inline: readers and writers
    // convert every key time of a curve.
    static constexpr OzmLongLong kLegacyTicksPerSecond = 46186158000LL;
    static OzmLongLong FromLegacyTicks(OzmLongLong legacyTicks);
    static OzmLongLong ToLegacyTicks(OzmLongLong ticks);

    OzmTime operator+(const OzmTime& other) const;
    OzmTime operator-(const OzmTime& other) const;
    OzmTime operator*(const OzmTime& other) const;
    OzmTime operator*(int factor) const;
    // Truncating quotient. A zero divisor gives the extreme time of the
    // dividend's sign (0 for 0 / 0); the smallest time by -1 wraps.
    OzmTime operator/(const OzmTime& other) const;
    OzmTime& operator+=(const OzmTime& other);
    OzmTime& operator-=(const OzmTime& other);

    bool operator==(const OzmTime& other) const { return mTime == other.mTime; }
    bool operator!=(const OzmTime& other) const { return mTime != other.mTime; }
    bool operator<(const OzmTime& other) const { return mTime < other.mTime; }
    bool operator<=(const OzmTime& other) const { return mTime <= other.mTime; }
    bool operator>(const OzmTime& other) const { return mTime > other.mTime; }
    bool operator>=(const OzmTime& other) const { return mTime >= other.mTime; }

private:
    OzmLongLong mTime;
};

inline OzmLongLong OzmTime::FromLegacyTicks(OzmLongLong legacyTicks)
{
    if (legacyTicks == 0 || legacyTicks == kInfinite || legacyTicks == kMinusInfinite) return legacyTicks;
    // Whole legacy seconds (rounded down) and the rest, by constant divisors.
    OzmLongLong wholeSeconds = legacyTicks / kLegacyTicksPerSecond;
    OzmLongLong sub = legacyTicks % kLegacyTicksPerSecond;
    if (sub < 0)
    {
        sub += kLegacyTicksPerSecond;
        --wholeSeconds;
    }
    return wholeSeconds * kTicksPerSecond + (sub + 164) * 141120LL / 46186158LL;
}

inline OzmLongLong OzmTime::ToLegacyTicks(OzmLongLong ticks)
{
    if (ticks == 0 || ticks == kInfinite || ticks == kMinusInfinite) return ticks;
    bool negative = ticks < 0;
    uint64_t magnitude = negative ? 0 - uint64_t(ticks) : uint64_t(ticks);
    uint64_t wholeSeconds = magnitude / uint64_t(kTicksPerSecond);
    uint64_t sub = magnitude % uint64_t(kTicksPerSecond);
    // Legacy ticks are about 327 times finer: beyond about 199.7 million
    // seconds the value does not fit, and the time becomes an extreme one.
    unsigned __int128 legacy =
        (unsigned __int128)wholeSeconds * uint64_t(kLegacyTicksPerSecond) + sub * 46186158ULL / 141120ULL;
    if (legacy >= (unsigned __int128)kInfinite) return negative ? kMinusInfinite : kInfinite;
    return negative ? -OzmLongLong(legacy) : OzmLongLong(legacy);
}

// Mode table look-ups.
// Short name of a mode ("30", "29.97 drop", the custom rate's text); empty
// for modes without a name.
const char* OzmTimeModeName(int mode);
// Code stored for the mode in older files: 0 for the empty entries 0 and 7,
// 3 (30 fps) for a mode outside the table.
int OzmTimeModeToCode(int mode);
// The first mode stored under code; eFrames30 when none is.
OzmTime::EMode OzmTimeModeFromCode(int code);
// The mode whose short or long name is the text, otherwise eCustom. The
// process-wide custom rate is left alone:
// for an eCustom result customFrameRate, when given, receives the rate the
// text stands for (the current custom rate when the text names the custom
// entry, 0 when the text is no valid rate), so the caller decides where the
// rate goes.
OzmTime::EMode OzmTimeModeFromName(const char* text, double* customFrameRate = nullptr);
// Ticks per frame; 0 for a mode without frames.
OzmLongLong OzmTimeFrameDuration(int mode);
// At least 1 frame per second, finite, and a whole number of ticks per frame.
bool OzmTimeIsValidCustomRate(double frameRate);

// Process-wide time-code definition written into file headers: 0 or 127.
int OzmGetTimeCodeDefinition();
// 0 stores 0, any other value 127.
void OzmSetTimeCodeDefinition(int definition);
