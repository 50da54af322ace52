/*
 * Converts time codes, frame counts, seconds and text to and from one signed 64-bit count of
 * ticks, 141,120,000 to the second, in which a frame of each fixed mode is a whole number. A mode
 * is first resolved, the default standing for the global mode, and FrameTicks then gives its frame
 * length. Compose turns hours down to fields into ticks and GetTime takes them apart again; the
 * string functions build on both. The global mode, protocol and custom rate are statics shared by
 * the whole process: changing them alters how stored ticks are read, not the ticks.
 */
#include "base/ozm_time.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "base/number_text.h"

namespace {

// One entry per mode, indexed by mode. Entries 0 and 7 stay empty (mode
// number 0). The custom entry's rate and short name change at run time.
struct ModeEntry
{
    double mFrameRate;
    const char* mShortName;
    // The entry's own index, or 0 in an empty entry; lookups that return a mode hand out this
    // number.
    int mMode;
    // Nonzero codes are unique in the table. Modes without a code of their own hold 0, like the
    // empty entries.
    int mCode;
    const char* mLongName;
};

// The custom entry's short name points here, so SetGlobalTimeMode renames that mode by rewriting
// these bytes, and a pointer already handed out by OzmTimeModeName shows the new name.
char sCustomName[20] = "";

// clang-format off
ModeEntry sModes[OzmTime::eModesCount] = {
    {0.0, "", 0, 0, ""},
    {120.0, "120", OzmTime::eFrames120, 8, "120 fps"},
    {100.0, "100", OzmTime::eFrames100, 7, "100 fps"},
    {60.0, "60", OzmTime::eFrames60, 6, "60 fps"},
    {50.0, "50", OzmTime::eFrames50, 5, "50 fps"},
    {48.0, "48", OzmTime::eFrames48, 0, "48 fps"},
    {30.0, "30", OzmTime::eFrames30, 3, "30 fps"},
    {0.0, "", 0, 0, ""},
    {29.97002997002997, "29.97 drop", OzmTime::eNTSCDropFrame, 4, "NTSC Drop"},
    {29.97002997002997, "29.97 full", OzmTime::eNTSCFullFrame, 9, "NTSC Full"},
    {25.0, "25", OzmTime::ePAL, 2, "PAL"},
    {24.0, "24", OzmTime::eFrames24, 1, "24 fps"},
    {1000.0, "1000", OzmTime::eFrames1000, 11, "1000 fps"},
    {23.976023976023978, "23.976", OzmTime::eFilmFullFrame, 0, "23.976 fps"},
    {12.5, sCustomName, OzmTime::eCustom, 0, "Custom"},
    {96.0, "96", OzmTime::eFrames96, 0, "96 fps"},
    {72.0, "72", OzmTime::eFrames72, 0, "72 fps"},
    {59.94005994005994, "59.94", OzmTime::eFrames59dot94, 0, "59.94 fps"},
    {119.88011988011988, "119.88", OzmTime::eFrames119dot88, 0, "119.88 fps"},
};
// clang-format on

int sGlobalMode = OzmTime::eFrames30;
OzmTime::EProtocol sGlobalProtocol = OzmTime::eFrameCount;
int sTimeCodeDefinition = 127;

// NTSC units: 1.001 times the nominal ones.
constexpr OzmLongLong kNtscSecond = 141261120LL;
constexpr OzmLongLong kNtscMinute = 8475667200LL;
constexpr OzmLongLong kNtscHour = 508540032000LL;
// Drop frame: an hour of 107,892 frames, ten minutes of 17,982 frames, a
// minute that drops its first two frames (1,798 frames), and two frames.
constexpr OzmLongLong kDropHour = 508031491968LL;
constexpr OzmLongLong kDropTenMinutes = 84671915328LL;
constexpr OzmLongLong kDropMinute = 8466249792LL;
constexpr OzmLongLong kDropTwoFrames = 9417408LL;

// Signed overflow is undefined; tick arithmetic wraps instead.
OzmLongLong WrapAdd(OzmLongLong a, OzmLongLong b)
{
    return OzmLongLong(uint64_t(a) + uint64_t(b));
}
OzmLongLong WrapSub(OzmLongLong a, OzmLongLong b)
{
    return OzmLongLong(uint64_t(a) - uint64_t(b));
}
OzmLongLong WrapMul(OzmLongLong a, OzmLongLong b)
{
    return OzmLongLong(uint64_t(a) * uint64_t(b));
}

// Floor division and its non-negative remainder, for a positive divisor.
OzmLongLong FloorDiv(OzmLongLong a, OzmLongLong b)
{
    // C++ division truncates toward zero, so a negative quotient with a remainder is lowered by
    // one: -7 by 2 gives -3 rest -1 and returns -4, while FloorMod returns 1.
    OzmLongLong q = a / b;
    return (a % b != 0 && a < 0) ? q - 1 : q;
}
OzmLongLong FloorMod(OzmLongLong a, OzmLongLong b)
{
    OzmLongLong r = a % b;
    return r < 0 ? r + b : r;
}

int Resolve(int mode)
{
    return mode == OzmTime::eDefaultMode ? sGlobalMode : mode;
}

// True for modes that have a filled table entry and a nonzero FrameTicks. GetTime divides by the
// frame length and the global mode indexes the table unchecked, so both depend on this test.
bool HasFrames(int mode)
{
    return mode > 0 && mode < OzmTime::eModesCount && mode != OzmTime::eFrames30Drop;
}

// These are the modes in which Compose counts half frames. The two lists must agree, or a field
// that was set would not be read back by GetTime.
bool HasFields(int mode)
{
    switch (mode)
    {
    case OzmTime::eFrames30:
    case OzmTime::eNTSCDropFrame:
    case OzmTime::eNTSCFullFrame:
    case OzmTime::ePAL:
    case OzmTime::eFilmFullFrame:
    case OzmTime::eFrames59dot94:
    case OzmTime::eFrames119dot88:
        return true;
    default:
        return false;
    }
}

// Modes whose time code second lasts 1.001 real seconds with no frame numbers skipped. Drop frame
// has the same second but is left out, because GetTime handles it in a branch of its own.
bool IsNtscFull(int mode)
{
    return mode == OzmTime::eNTSCFullFrame || mode == OzmTime::eFilmFullFrame || mode == OzmTime::eFrames59dot94 ||
           mode == OzmTime::eFrames119dot88;
}

// Ticks per frame of a resolved mode.
OzmLongLong FrameTicks(int mode)
{
    switch (mode)
    {
    case OzmTime::eFrames120:
        return 1176000LL;
    case OzmTime::eFrames100:
        return 1411200LL;
    case OzmTime::eFrames60:
        return 2352000LL;
    case OzmTime::eFrames50:
        return 2822400LL;
    case OzmTime::eFrames48:
        return 2940000LL;
    case OzmTime::eFrames30:
        return 4704000LL;
    case OzmTime::eNTSCDropFrame:
        return 4708704LL;
    case OzmTime::eNTSCFullFrame:
        return 4708704LL;
    case OzmTime::ePAL:
        return 5644800LL;
    case OzmTime::eFrames24:
        return 5880000LL;
    case OzmTime::eFrames1000:
        return 141120LL;
    case OzmTime::eFilmFullFrame:
        return 5885880LL;
    case OzmTime::eCustom:
        // Follows the current custom rate, 12.5 giving 11,289,600 ticks. After a rate change the
        // same stored time therefore falls on a different frame number.
        return OzmLongLong(double(OzmTime::kTicksPerSecond) / sModes[OzmTime::eCustom].mFrameRate);
    case OzmTime::eFrames96:
        return 1470000LL;
    case OzmTime::eFrames72:
        return 1960000LL;
    case OzmTime::eFrames59dot94:
        return 2354352LL;
    case OzmTime::eFrames119dot88:
        return 1177176LL;
    default:
        return 0;
    }
}

// A double tick count made an integer: truncated toward zero, the extreme
// times beyond the range, 0 for NaN.
OzmLongLong TicksFromDouble(double ticks)
{
    if (std::isnan(ticks)) return 0;
    // As a double this literal is 2^63, the first value too large for the result. Both ends are
    // caught here because casting a double that is out of range is undefined.
    if (ticks >= 9223372036854775807.0) return OzmTime::kInfinite;
    if (ticks <= -9223372036854775807.0) return OzmTime::kMinusInfinite;
    return OzmLongLong(ticks);
}

// The ticks of a time code in a mode with frames (arguments widened so the
// products cannot overflow before they wrap).
OzmLongLong Compose(OzmLongLong h, OzmLongLong m, OzmLongLong s, OzmLongLong f, OzmLongLong fields, int mode)
{
    // Counts in half frames, so that a field is one unit and a frame two. In ePAL, one second, two
    // frames and field 1 make 50 + 4 + 1 = 55 halves, times 2,822,400 = 155,232,000 ticks.
    auto halfFrames = [&](OzmLongLong perHour, OzmLongLong perMinute, OzmLongLong perSecond, OzmLongLong halfTicks) {
        OzmLongLong count = WrapAdd(WrapAdd(WrapAdd(WrapMul(h, perHour), WrapMul(m, perMinute)), WrapMul(s, perSecond)),
                                    WrapAdd(WrapMul(f, 2), fields));
        return WrapMul(count, halfTicks);
    };
    switch (mode)
    {
    case OzmTime::eFrames24:
        return WrapMul(WrapAdd(WrapAdd(WrapMul(h, 86400), WrapMul(m, 1440)), WrapAdd(WrapMul(s, 24), f)), 5880000LL);
    case OzmTime::eFrames30:
        return halfFrames(216000, 3600, 60, 2352000LL);
    case OzmTime::eNTSCFullFrame:
        return halfFrames(216000, 3600, 60, 2354352LL);
    case OzmTime::ePAL:
        return halfFrames(180000, 3000, 50, 2822400LL);
    case OzmTime::eFilmFullFrame:
        return halfFrames(172800, 2880, 48, 2942940LL);
    case OzmTime::eFrames59dot94:
        return halfFrames(432000, 7200, 120, 1177176LL);
    case OzmTime::eFrames119dot88:
        return halfFrames(864000, 14400, 240, 588588LL);
    case OzmTime::eNTSCDropFrame:
    {
        // Frames 0 and 1 of every minute that is not a multiple of ten do
        // not exist.
        OzmLongLong tens = WrapAdd(WrapMul(h, 6), m / 10);
        // Real frames since the start of the ten-minute block; whole blocks are added below as
        // 35,964 half frames each.
        OzmLongLong x;
        if (m % 10 == 0)
        {
            x = WrapAdd(f, WrapMul(30, s));
        }
        else
        {
            // The first minute of a block has 1,800 frames, the others 1,798, and second 0 of
            // those has only 28. So 00:01:00;02 becomes 0 + 1800 = 1800, right after 00:00:59;29
            // at 1799, and 00:01:01;00 becomes 1800 + 28 = 1828. The missing frames 0 and 1 are
            // clamped to frame 2.
            OzmLongLong fr = s == 0 ? f - 2 : f;
            OzmLongLong sec = s >= 2 ? WrapSub(WrapMul(30, s), 2) : WrapMul(28, s);
            x = WrapAdd(WrapAdd(fr > 0 ? fr : 0, 1800), WrapAdd(WrapMul(m % 10 - 1, 1798), sec));
        }
        return WrapAdd(WrapMul(WrapAdd(WrapMul(tens, 35964), fields), 2354352LL), WrapMul(x, 4708704LL));
    }
    default:
    {
        OzmLongLong secs = WrapAdd(WrapAdd(WrapMul(h, 3600), WrapMul(m, 60)), s);
        // The remaining modes have no fields here, so that argument is ignored. Adding seconds and
        // frames separately also suits a fractional custom rate, where a second is not a whole
        // number of frames.
        return WrapAdd(WrapMul(secs, OzmTime::kTicksPerSecond), WrapMul(f, FrameTicks(mode)));
    }
    }
}

// Appends formatted text to a fixed buffer, keeping it terminated.
struct TextOut
{
    char mText[64];
    size_t mLen = 0;
    TextOut() { mText[0] = 0; }
    template <class... A>
    void Add(const char* format, A... args)
    {
        int n = std::snprintf(mText + mLen, sizeof(mText) - mLen, format, args...);
        // snprintf returns the length it wanted, not what it wrote, so the step is capped at the
        // room left. mLen never passes 63 and the size computed above never wraps.
        if (n > 0) mLen += std::min(size_t(n), sizeof(mText) - 1 - mLen);
    }
};

// An int after optional blanks; false when there is no number or it does
// not fit in an int.
bool ReadInt(const char*& p, int& value)
{
    OzmDecimal number;
    OzmInt64 read = 0;
    const char* after = OzmNumberReadDecimal(p, nullptr, number);
    if (!after || !OzmNumberFits(number, INT32_MIN, INT32_MAX, read)) return false;
    // The value and the position change only on success, so a caller keeps its place and its
    // default when the read fails.
    value = int(read);
    p = after;
    return true;
}

// Skips blanks, then matches one character.
bool Expect(const char*& p, char c)
{
    const char* q = p;
    while (std::isspace(static_cast<unsigned char>(*q))) ++q;
    if (*q != c) return false;
    p = q + 1;
    return true;
}

}  // namespace

// --- mode table --------------------------------------------------------------

const char* OzmTimeModeName(int mode)
{
    if (mode < 0 || mode >= OzmTime::eModesCount) return "";
    return sModes[mode].mShortName;
}

int OzmTimeModeToCode(int mode)
{
    // By index: the empty entries 0 and 7 hold mode number 0, so a search by
    // mode number would miss mode 7.
    if (mode < 0 || mode >= OzmTime::eModesCount) return 3;
    return sModes[mode].mCode;
}

OzmTime::EMode OzmTimeModeFromCode(int code)
{
    // The first match in table order wins. Code 0 therefore gives mode 0 from the empty first
    // entry, not one of the modes that have no code, and an unknown code such as 10 gives 30 fps.
    for (const ModeEntry& entry : sModes)
        if (entry.mCode == code) return OzmTime::EMode(entry.mMode);
    return OzmTime::eFrames30;
}

OzmTime::EMode OzmTimeModeFromName(const char* text, double* customFrameRate)
{
    if (customFrameRate) *customFrameRate = 0.0;
    if (!text) return OzmTime::eCustom;
    for (const ModeEntry& entry : sModes)
    {
        // Skipped so that an empty entry can never match and return mode 0.
        if (entry.mMode == 0) continue;
        if (std::strcmp(entry.mShortName, text) == 0 || std::strcmp(entry.mLongName, text) == 0)
        {
            if (entry.mMode == OzmTime::eCustom && customFrameRate) *customFrameRate = entry.mFrameRate;
            return OzmTime::EMode(entry.mMode);
        }
    }
    // Text that names no mode is read as a rate. The result is eCustom even when that rate is not
    // usable; the caller tells the cases apart by customFrameRate, which then stays 0.
    double rate = OzmNumberTextToReal(text);
    if (customFrameRate && OzmTimeIsValidCustomRate(rate)) *customFrameRate = rate;
    return OzmTime::eCustom;
}

OzmLongLong OzmTimeFrameDuration(int mode)
{
    return FrameTicks(Resolve(mode));
}

bool OzmTimeIsValidCustomRate(double frameRate)
{
    // Infinity would pass the fraction test and give frames of 0 ticks.
    if (!(frameRate >= 1.0) || !std::isfinite(frameRate)) return false;
    // Ticks per frame, which must be whole so that frame positions stay exact: 12.5 gives 80 *
    // 141,120 = 11,289,600 and passes, while 11 gives about 12,829,090.9 and is refused. The
    // negated comparison above also turns away NaN.
    double ticks = (1000.0 / frameRate) * 141120.0;
    return ticks - std::floor(ticks) == 0.0;
}

int OzmGetTimeCodeDefinition()
{
    return sTimeCodeDefinition;
}

void OzmSetTimeCodeDefinition(int definition)
{
    // Any nonzero definition is stored as 127, so the getter returns only 0 or 127.
    sTimeCodeDefinition = definition == 0 ? 0 : 127;
}

// --- global settings ---------------------------------------------------------

void OzmTime::SetGlobalTimeMode(EMode mode, double customFrameRate)
{
    // Keeps sGlobalMode on a filled table entry, which other functions index without a check.
    // Asking for the mode already in force returns here too, so a new custom rate is taken only
    // when eCustom replaces another mode.
    if (!HasFrames(mode) || mode == sGlobalMode) return;
    sGlobalMode = mode;
    // With a refused rate eCustom is still selected, at the rate it had before: 12.5 until one has
    // been accepted.
    if (mode == eCustom && OzmTimeIsValidCustomRate(customFrameRate))
    {
        sModes[eCustom].mFrameRate = customFrameRate;
        // "%g" in every locale.
        char digits[kOzmNumberRoom];
        size_t length = size_t(OzmNumberFormatGeneral(digits, customFrameRate, 6));
        if (length > sizeof(sCustomName) - 1) length = sizeof(sCustomName) - 1;
        std::memcpy(sCustomName, digits, length);
        sCustomName[length] = 0;
    }
}

OzmTime::EMode OzmTime::GetGlobalTimeMode()
{
    return EMode(sModes[sGlobalMode].mMode);
}

void OzmTime::SetGlobalTimeProtocol(EProtocol protocol)
{
    sGlobalProtocol = protocol;
}

OzmTime::EProtocol OzmTime::GetGlobalTimeProtocol()
{
    return sGlobalProtocol;
}

double OzmTime::GetFrameRate(EMode mode)
{
    int m = Resolve(mode);
    if (m < 0 || m >= eModesCount) return 0.0;
    return sModes[m].mFrameRate;
}

OzmTime::EMode OzmTime::ConvertFrameRateToTimeMode(double frameRate, double precision)
{
    // The first mode within the precision wins, so table order decides. For 29.97, a precision of
    // 0.01 finds eNTSCDropFrame ahead of eNTSCFullFrame, which has the same rate, but 0.05 already
    // accepts eFrames30.
    for (int i = eFrames120; i < eModesCount; ++i)
    {
        double rate = GetFrameRate(EMode(i));
        if (rate - precision <= frameRate && frameRate <= rate + precision) return EMode(i);
    }
    return eDefaultMode;
}

bool OzmTime::IsDropFrame(EMode mode)
{
    return Resolve(mode) == eNTSCDropFrame;
}

// --- plain tick arithmetic ---------------------------------------------------

void OzmTime::SetMilliSeconds(OzmLongLong milliseconds)
{
    mTime = WrapMul(milliseconds, kTicksPerMillisecond);
}

void OzmTime::SetSecondDouble(double seconds)
{
    double ticks = seconds * 1.4112e8;
    // The conversion truncates, so a small push away from zero saves products that land just under
    // a whole tick: 4703999.998 becomes 4704000, not 4703999.
    mTime = TicksFromDouble(seconds >= 0 ? ticks + 0.005 : ticks - 0.005);
}

OzmTime OzmTime::operator+(const OzmTime& other) const
{
    return OzmTime(WrapAdd(mTime, other.mTime));
}
OzmTime OzmTime::operator-(const OzmTime& other) const
{
    return OzmTime(WrapSub(mTime, other.mTime));
}
OzmTime OzmTime::operator*(const OzmTime& other) const
{
    return OzmTime(WrapMul(mTime, other.mTime));
}
OzmTime OzmTime::operator*(int factor) const
{
    return OzmTime(WrapMul(mTime, factor));
}

OzmTime OzmTime::operator/(const OzmTime& other) const
{
    if (other.mTime == 0) return OzmTime(mTime > 0 ? kInfinite : mTime < 0 ? kMinusInfinite : 0);
    // Dividing the smallest 64-bit value by -1 overflows, so this divisor becomes a wrapping
    // negation.
    if (other.mTime == -1) return OzmTime(WrapSub(0, mTime));
    return OzmTime(mTime / other.mTime);
}

OzmTime& OzmTime::operator+=(const OzmTime& other)
{
    mTime = WrapAdd(mTime, other.mTime);
    return *this;
}

OzmTime& OzmTime::operator-=(const OzmTime& other)
{
    mTime = WrapSub(mTime, other.mTime);
    return *this;
}

// --- frames ------------------------------------------------------------------

OzmLongLong OzmTime::GetFrameCount(EMode mode) const
{
    OzmLongLong frame = FrameTicks(Resolve(mode));
    // Truncates toward zero, unlike GetTime, which rounds down: a time of -1.5 frames counts as -1
    // here. A mode without frames has length 0 and yields 0 instead of a division by zero.
    return frame ? mTime / frame : 0;
}

double OzmTime::GetFrameCountPrecise(EMode mode) const
{
    OzmLongLong frame = FrameTicks(Resolve(mode));
    return frame ? double(mTime) / double(frame) : 0.0;
}

OzmLongLong OzmTime::GetFieldCount(EMode mode) const
{
    OzmLongLong half = FrameTicks(Resolve(mode)) / 2;
    return half ? mTime / half : 0;
}

int OzmTime::GetResidual(EMode mode) const
{
    int h, m, s, f, field, residual;
    GetTime(h, m, s, f, field, residual, mode);
    return residual;
}

void OzmTime::SetFrame(OzmLongLong frames, EMode mode)
{
    int m = Resolve(mode);
    // The number is a count of real frames, not a time code label: in drop frame, 1800 gives the
    // time shown as 00:01:00;02. A mode without frames leaves the time as it was.
    if (HasFrames(m)) mTime = Compose(0, 0, 0, frames, 0, m);
}

void OzmTime::SetFramePrecise(double frames, EMode mode)
{
    // Unlike SetFrame, this sets the time to 0 in a mode without frames, since the frame length is
    // then 0.
    mTime = TicksFromDouble(double(FrameTicks(Resolve(mode))) * frames);
}

OzmTime OzmTime::GetFramedTime(bool round) const
{
    OzmLongLong frame = FrameTicks(sGlobalMode);
    OzmLongLong f = WrapMul(GetFrameCount(), frame);
    if (!round) return OzmTime(f);
    OzmLongLong next = WrapAdd(f, frame);
    // A time exactly halfway goes to the later frame: at 30 fps, 2,352,000 ticks become 4,704,000.
    return OzmTime(WrapSub(mTime, f) < WrapSub(next, mTime) ? f : next);
}

// --- time codes --------------------------------------------------------------

void OzmTime::SetTime(int hours, int minutes, int seconds, int frames, int field, EMode mode)
{
    int m = Resolve(mode);
    if (HasFrames(m)) mTime = Compose(hours, minutes, seconds, frames, field, m);
}

void OzmTime::SetTime(int hours, int minutes, int seconds, int frames, int field, int residual, EMode mode)
{
    int m = Resolve(mode);
    if (!HasFrames(m)) return;
    // The residual is a percentage of a frame. It is rounded up because GetTime rounds down: 33 in
    // eFilmFullFrame is 1,942,340.4 ticks, and 1,942,341 reads back as 33 where 1,942,340 would
    // read as 32.
    OzmLongLong ticks = Compose(hours, minutes, seconds, frames, field, m);
    // The residual's part of a frame, rounded up to whole ticks.
    if (residual != 0) ticks = WrapAdd(ticks, (Compose(0, 0, 0, residual, 0, m) + 99) / 100);
    mTime = ticks;
}

bool OzmTime::GetTime(int& hours, int& minutes, int& seconds, int& frames, int& field, int& residual, EMode mode) const
{
    hours = minutes = seconds = frames = field = residual = 0;
    int m = Resolve(mode);
    if (!HasFrames(m)) return false;
    OzmLongLong frame = FrameTicks(m);

    OzmLongLong r;  // ticks within the second
    if (m == eNTSCDropFrame)
    {
        OzmLongLong h = FloorDiv(mTime, kDropHour);
        OzmLongLong t = FloorMod(mTime, kDropHour);
        OzmLongLong inBlock = t % kDropTenMinutes;
        // Puts back two frames for each dropping minute passed, so that plain minutes of 1,800
        // frames can be divided out below. Frame 1799 gives 1797 / 1798 = 0 and stays 1799, or
        // 0:59;29; frame 1800 gives 1 and becomes 1802, or 1:00;02. Frames 0 and 1 make the
        // quotient's numerator negative, but it truncates to 0.
        OzmLongLong d = inBlock + ((inBlock - kDropTwoFrames) / kDropMinute) * kDropTwoFrames;
        hours = int(h);
        minutes = int(d / kNtscMinute + (t / kDropTenMinutes) * 10);
        seconds = int((d % kNtscMinute) / kNtscSecond);
        r = (d % kNtscMinute) % kNtscSecond;
    }
    else
    {
        bool ntsc = IsNtscFull(m);
        OzmLongLong hourTicks = ntsc ? kNtscHour : kTicksPerHour;
        OzmLongLong minuteTicks = ntsc ? kNtscMinute : kTicksPerMinute;
        OzmLongLong secondTicks = ntsc ? kNtscSecond : kTicksPerSecond;
        OzmLongLong t = FloorMod(mTime, hourTicks);
        // Only the hours carry the sign; rounding them down keeps the other parts at zero or
        // above. At 30 fps, minus one second reads as hour -1, minute 59, second 59, frame 0.
        hours = int(FloorDiv(mTime, hourTicks));
        minutes = int(t / minuteTicks);
        seconds = int((t % minuteTicks) / secondTicks);
        r = (t % minuteTicks) % secondTicks;
    }

    frames = int(r / frame);
    OzmLongLong rest = r - frames * frame;
    if (HasFields(m))
    {
        OzmLongLong half = frame / 2;
        field = int(rest / half);
        rest -= field * half;
        // The field's half frame is counted back in, so the residual is a percentage of the whole
        // frame, 0 to 99. In ePAL, 4,233,600 ticks into a frame give field 1 with 1,411,200 left,
        // hence 25 + 50 = 75.
        residual = int(rest * 100 / frame + (field * 50) % 100);
    }
    else
    {
        residual = int((rest * 100 / frame) % 100);
    }
    return true;
}

// --- time strings ------------------------------------------------------------

char* OzmTime::GetTimeString(char* buffer, OzmUShort bufferSize, int infoLevel, EMode mode, EProtocol protocol) const
{
    if (!buffer || bufferSize == 0) return buffer;
    if (protocol == eDefaultProtocol) protocol = sGlobalProtocol;
    const bool largest = mTime == kInfinite;
    // Takes in the lowest three tick values, so times next to the minus infinite one are shown as
    // dashes as well.
    const bool smallest = mTime <= -9223372036854775806LL;
    TextOut out;

    if (protocol == eSMPTE)
    {
        int h, m, s, f, field, residual;
        if (GetTime(h, m, s, f, field, residual, mode))
        {
            char sep = GetFrameSeparator(mode);
            if ((largest || smallest) && (infoLevel == 5 || infoLevel == 6))
            {
                out.Add(smallest ? "- ---:--:--%c--" : "---:--:--%c--", sep);
                if (infoLevel == 6) out.Add(" (--)");
            }
            else
            {
                switch (infoLevel)
                {
                case 1:
                    out.Add("%03d", h);
                    break;
                case 2:
                    out.Add("%03d:%02d", h, m);
                    break;
                case 3:
                    out.Add("%03d:%02d:%02d", h, m, s);
                    break;
                case 4:
                    out.Add("%03d:%02d:%02d%c%02d", h, m, s, sep, f);
                    break;
                case 5:
                    out.Add("%03d:%02d:%02d%c%02d", h, m, s, sep, f);
                    if (residual != 0) out.Add("*");
                    break;
                case 6:
                    out.Add("%03d:%02d:%02d%c%02d (%02d)", h, m, s, sep, f, residual);
                    break;
                default:
                    break;
                }
            }
            if (mTime < 0 && out.mLen > 0) out.mText[0] = '-';
        }
    }
    else if (infoLevel >= 1 && infoLevel <= 6)
    {
        if (largest || smallest)
        {
            if (infoLevel == 5)
                out.Add(smallest ? "- ---" : "  ---");
            else if (infoLevel == 6)
                out.Add(smallest ? "- --- (--)" : "  --- (--)");
            else
                out.Add("---");
        }
        else
        {
            OzmLongLong frames = GetFrameCount(mode);
            int residual = GetResidual(mode);
            // The count of a negative time is never the smallest value here,
            // so its negation cannot overflow.
            long long shown = (long long)(frames < 0 ? -frames : frames);
            // The sign comes from the time, not from the count, so one tick before zero still
            // prints as "- 0".
            out.Add(mTime < 0 ? "- %lld" : "%lld", shown);
            if (infoLevel == 5 && residual != 0)
                out.Add("*");
            else if (infoLevel == 6)
                out.Add(" (%02d)", residual);
        }
    }

    // The text is built in full first and then cut to the caller's buffer, always leaving room for
    // the terminator.
    size_t n = std::min(out.mLen, size_t(bufferSize) - 1);
    std::memcpy(buffer, out.mText, n);
    buffer[n] = 0;
    return buffer;
}

OzmString OzmTime::GetTimeString(EElement start, EElement end, EMode mode, EProtocol protocol) const
{
    if (protocol == eDefaultProtocol) protocol = sGlobalProtocol;
    if (end < start) end = start;
    TextOut out;

    if (protocol == eSMPTE)
    {
        int h, m, s, f, field, residual;
        if (!GetTime(h, m, s, f, field, residual, mode)) return OzmString();
        // Only the six elements print anything; walking the range of values
        // outside them would take for ever (or overflow) for no text.
        const int first = std::max<int>(start, eHours);
        const int last = std::min<int>(end, eResidual);
        for (int e = first; e <= last; ++e)
        {
            switch (e)
            {
            case eHours:
                out.Add("%03d", h);
                break;
            case eMinutes:
                // The separator depends on whether anything has been printed yet, so a range that
                // starts at the minutes has no leading colon.
                out.Add(out.mLen ? ":%02d" : "%02d", m);
                break;
            case eSeconds:
                out.Add(out.mLen ? ":%02d" : "%02d", s);
                break;
            case eFrames:
                if (out.mLen)
                    out.Add("%c%02d", GetFrameSeparator(mode), f);
                else
                    out.Add("%02d", f);
                break;
            case eField:
                if (residual != 0) out.Add("*");
                break;
            case eResidual:
                out.Add(out.mLen ? " (%02d)" : "(%02d)", residual);
                break;
            default:
                break;
            }
        }
    }
    else
    {
        double whole;
        double fraction = std::modf(std::fabs(GetFrameCountPrecise(mode)), &whole);
        // At one tick per frame the count can reach 2^63, beyond long long.
        out.Add("%lld", whole >= 9223372036854775807.0 ? 9223372036854775807LL : (long long)whole);
        if (fraction != 0.0) out.Add("*");
    }

    if (mTime < 0 && out.mLen > 0) return OzmString("-") + OzmString(out.mText);
    return OzmString(out.mText);
}

bool OzmTime::SetTimeString(const char* text, EMode mode, EProtocol protocol)
{
    if (!text) return false;
    size_t length = strnlen(text, 19);
    // At most 18 characters are accepted, which also keeps the normalized copy and its terminator
    // within 20 bytes.
    if (length == 0 || length > 18) return false;
    if (protocol == eDefaultProtocol) protocol = sGlobalProtocol;

    if (protocol != eSMPTE)
    {
        // "<frames>[.fraction] [(residual)]", or "(residual)" alone.
        double value = 0.0;
        const char* end = OzmNumberReadReal(text, nullptr, value);
        int residual = 0;
        OzmTime result(0);
        if (end)
        {
            if (!std::isfinite(value) || std::fabs(value) >= 9.2e18) return false;
            double whole;
            double fraction = std::modf(value, &whole);
            const char* p = end;
            int given;
            if (Expect(p, '(') && ReadInt(p, given))
            {
                residual = text[0] == '-' ? -given : given;
                // The residual counts upward from the frame below, as GetTime reports it. "-5
                // (30)" means 30 percent above frame -6, which is -5.70 frames, so -30 turns into
                // -70 to be added to frame -5.
                if (residual < 0) residual = -100 - residual;
            }
            else
            {
                // A fraction keeps the sign of the number it came from.
                residual = int(std::floor(fraction * 100.0 + 0.5));
            }
            // Starts from the present time because SetFrame does nothing in a mode without frames;
            // the time is then kept rather than set to 0.
            result = *this;
            result.SetFrame(OzmLongLong(whole), mode);
        }
        else
        {
            const char* p = text;
            bool negative = *p == '-';
            if (negative) ++p;
            int given;
            if (*p != '(' || !(++p, ReadInt(p, given)) || !Expect(p, ')')) return false;
            // A residual alone follows the same rule: "-(30)" lies 30 percent above frame -1,
            // which gives 30 - 100 = -70.
            residual = negative ? (given > 0 ? given - 100 : given + 100) : given;
        }
        if (residual != 0)
        {
            int m = Resolve(mode);
            if (HasFrames(m)) result.mTime = WrapAdd(result.mTime, (Compose(0, 0, 0, residual, 0, m) + 99) / 100);
        }
        mTime = result.mTime;
        return true;
    }

    char copy[20];
    bool decimal = false;
    for (size_t i = 0; i <= length; ++i)
    {
        char c = text[i];
        // Every separator becomes a colon so that one loop can read all forms: "01:02:03;04 (50)"
        // turns into "01:02:03:04 :50)", giving five numbers, and the closing parenthesis is left
        // unread.
        if (c == '(' || c == ';')
            c = ':';
        else if (c == '.')
        {
            c = ':';
            decimal = true;
        }
        else if (c != 0 && c != ' ' && c != ')' && c != '-' && c != ':' && !std::isdigit(static_cast<unsigned char>(c)))
            return false;
        copy[i] = c;
    }

    // "%d :%d :%d :%d :%d": hours, minutes, seconds, frames, residual.
    int values[5] = {0, 0, 0, 0, 0};
    const char* p = copy;
    int read = 0;
    while (read < 5)
    {
        if (read > 0 && !Expect(p, ':')) break;
        const char* before = p;
        if (!ReadInt(p, values[read]))
        {
            // A number too large for an int is refused, not cut.
            while (std::isspace(static_cast<unsigned char>(*before))) ++before;
            if (*before == '-' || *before == '+') ++before;
            if (std::isdigit(static_cast<unsigned char>(*before))) return false;
            break;
        }
        ++read;
    }
    if (read == 0) return false;
    if (decimal && values[4] < 10) values[4] *= 10;
    // Values fill from the hours down and missing ones stay 0, so "10" means ten hours. The field
    // is passed as 0 because the residual already covers the half frame.
    SetTime(values[0], values[1], values[2], values[3], 0, values[4], mode);
    return true;
}
