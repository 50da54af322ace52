/*
 * Checks the tick-based time class and its helper functions: composing and splitting time codes,
 * printing and parsing them, looking up frame rates, arithmetic, and conversion to legacy ticks.
 * Much of it is driven by tables, where a row carries input and expected output and one
 * parameterized body runs it. Ticks are the common currency: 141,120,000 make a second, and a
 * frame lasts that number divided by the rate of its mode. Global mode, custom rate, protocol and
 * time code definition are process-wide, so tests that change them use a fixture that resets them
 * before and after.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <string>

#include "base/ozm_time.h"
#include "support/comma_locale.h"
#include "support/param_names.h"

namespace {

// Results out of range are clamped to kMax or -kMax. kMin lies one below -kMax and has no positive
// counterpart, so it is tried separately.
constexpr OzmLongLong kMax = INT64_MAX;
constexpr OzmLongLong kMin = INT64_MIN;

// Restores the process-wide settings every test may change.
class TimeTest : public ::testing::Test
{
protected:
    // Running Reset at both ends matters. A new custom rate is ignored while custom is already the
    // global mode, so after a test that ends in custom mode the first Reset only gets back to 30
    // fps, and the one here then restores 12.5.
    void SetUp() override { Reset(); }
    void TearDown() override { Reset(); }
    static void Reset()
    {
        // The custom rate is stored by selecting custom mode, so this call comes first and the
        // next one makes 30 fps the global mode again.
        OzmTime::SetGlobalTimeMode(OzmTime::eCustom, 12.5);
        OzmTime::SetGlobalTimeMode(OzmTime::eFrames30);
        OzmTime::SetGlobalTimeProtocol(OzmTime::eFrameCount);
        OzmSetTimeCodeDefinition(127);
    }
};

// Fills the buffer with 'x' first, so characters left behind by a missing or misplaced terminator
// turn up in the result. It also checks that the caller's own pointer comes back.
std::string Text(const OzmTime& t, int level, OzmTime::EMode mode, OzmTime::EProtocol protocol, OzmUShort size = 50)
{
    char buffer[64];
    std::memset(buffer, 'x', sizeof(buffer));
    char* result = t.GetTimeString(buffer, size, level, mode, protocol);
    EXPECT_EQ(result, buffer);
    return buffer;
}

struct Code
{
    // The residual is a percentage of a whole frame. On input, field 1 adds half a frame to it.
    int h, m, s, f, field, residual;
};

struct TimeCodeCase
{
    OzmTime::EMode mode;
    // Composed into ticks. For example, 1:02:03:04 at 30 fps is 3723 * 30 + 4 = 111,694 frames;
    // field 1 and residual 20 add 70 percent of a frame. That makes 111,694 * 4,704,000 +
    // 3,292,800 = 525,411,868,800 ticks.
    Code in;
    OzmLongLong ticks;
    // Can differ from the input, because the residual comes back measured over the whole frame:
    // field 1 with 20 returns as field 1 with 70. In modes such as eFrames50 the field stays 0
    // even at a residual of 50.
    Code out;
    // Drop frame modes show a semicolon before the frames.
    const char* smpte;       // level 6, SMPTE
    // Counts frames that exist, not labels. In drop frame, 0:01:00;02 is frame 1800, as the labels
    // 00 and 01 are skipped at that minute. Ten minutes give 18,000 - 9 * 2 = 17,982, because the
    // tenth minute skips none.
    const char* frameCount;  // level 6, frame count
};

void PrintTo(const TimeCodeCase& c, std::ostream* os)
{
    *os << "mode " << c.mode << " " << c.smpte;
}

class TimeCodes : public TimeTest, public ::testing::WithParamInterface<TimeCodeCase>
{};

// Each row composes a time code, splits it back, prints it in both
// protocols and reads the SMPTE text back to the same ticks.
TEST_P(TimeCodes, ComposeSplitPrintAndParse)
{
    const TimeCodeCase& c = GetParam();
    OzmTime t;
    t.SetTime(c.in.h, c.in.m, c.in.s, c.in.f, c.in.field, c.in.residual, c.mode);
    EXPECT_EQ(t.Get(), c.ticks);
    // The overload without a residual must agree. It starts from 12345 to show that the old value
    // is replaced, not added to.
    if (c.in.residual == 0)
    {
        OzmTime plain(12345);
        plain.SetTime(c.in.h, c.in.m, c.in.s, c.in.f, c.in.field, c.mode);
        EXPECT_EQ(plain.Get(), c.ticks);
    }

    // The values of -7 cannot be a correct result in any row, so an output left unwritten is
    // noticed.
    Code out{-7, -7, -7, -7, -7, -7};
    EXPECT_TRUE(t.GetTime(out.h, out.m, out.s, out.f, out.field, out.residual, c.mode));
    // Only the hour carries the sign. One frame before zero at 30 fps is hour -1 with 59:59:29,
    // since -108,000 + 107,999 = -1 frame.
    EXPECT_EQ(out.h, c.out.h);
    EXPECT_EQ(out.m, c.out.m);
    EXPECT_EQ(out.s, c.out.s);
    EXPECT_EQ(out.f, c.out.f);
    EXPECT_EQ(out.field, c.out.field);
    EXPECT_EQ(out.residual, c.out.residual);
    EXPECT_EQ(t.GetResidual(c.mode), c.out.residual);

    EXPECT_EQ(Text(t, 6, c.mode, OzmTime::eSMPTE), c.smpte);
    EXPECT_EQ(Text(t, 6, c.mode, OzmTime::eFrameCount), c.frameCount);

    // Starts from an unrelated time, so a parse that reports success without storing anything
    // fails the next check.
    OzmTime parsed(999);
    EXPECT_TRUE(parsed.SetTimeString(c.smpte, c.mode, OzmTime::eSMPTE));
    EXPECT_EQ(parsed.Get(), c.ticks);
    // At a custom rate of 12.5 a second is not a whole number of frames, so
    // the residual of the time code is not the frame count's fraction.
    if (c.ticks >= 0 && c.mode != OzmTime::eCustom)
    {
        OzmTime counted(999);
        EXPECT_TRUE(counted.SetTimeString(c.frameCount, c.mode, OzmTime::eFrameCount));
        EXPECT_EQ(counted.Get(), c.ticks);
    }
}

// Every mode with frames; drop frame at minute and ten-minute boundaries;
// negative times split with a floor-divided hour.
INSTANTIATE_TEST_SUITE_P(EveryMode, TimeCodes,
                         // clang-format off
    ::testing::Values(
        TimeCodeCase{OzmTime::eFrames120, {1, 2, 3, 117, 0, 40}, 525527822400LL, {1, 2, 3, 117, 0, 40}, "001:02:03:117 (40)", "446877 (40)"},
        TimeCodeCase{OzmTime::eFrames100, {1, 2, 3, 99, 0, 0}, 525529468800LL, {1, 2, 3, 99, 0, 0}, "001:02:03:99 (00)", "372399 (00)"},
        TimeCodeCase{OzmTime::eFrames60, {1, 2, 3, 59, 0, 25}, 525529116000LL, {1, 2, 3, 59, 0, 25}, "001:02:03:59 (25)", "223439 (25)"},
        TimeCodeCase{OzmTime::eFrames50, {0, 0, 1, 49, 0, 50}, 280828800LL, {0, 0, 1, 49, 0, 50}, "000:00:01:49 (50)", "99 (50)"},
        TimeCodeCase{OzmTime::eFrames48, {2, 0, 0, 47, 0, 10}, 1016202474000LL, {2, 0, 0, 47, 0, 10}, "002:00:00:47 (10)", "345647 (10)"},
        TimeCodeCase{OzmTime::eFrames30, {1, 2, 3, 4, 1, 20}, 525411868800LL, {1, 2, 3, 4, 1, 70}, "001:02:03:04 (70)", "111694 (70)"},
        TimeCodeCase{OzmTime::eFrames30, {-1, 59, 59, 29, 0, 0}, -4704000LL, {-1, 59, 59, 29, 0, 0}, "-01:59:59:29 (00)", "- 1 (00)"},
        TimeCodeCase{OzmTime::eNTSCDropFrame, {0, 1, 0, 2, 0, 0}, 8475667200LL, {0, 1, 0, 2, 0, 0}, "000:01:00;02 (00)", "1800 (00)"},
        TimeCodeCase{OzmTime::eNTSCDropFrame, {0, 10, 0, 0, 0, 0}, 84671915328LL, {0, 10, 0, 0, 0, 0}, "000:10:00;00 (00)", "17982 (00)"},
        TimeCodeCase{OzmTime::eNTSCDropFrame, {0, 1, 59, 29, 1, 0}, 16939562640LL, {0, 1, 59, 29, 1, 50}, "000:01:59;29 (50)", "3597 (50)"},
        TimeCodeCase{OzmTime::eNTSCDropFrame, {1, 0, 0, 0, 0, 0}, 508031491968LL, {1, 0, 0, 0, 0, 0}, "001:00:00;00 (00)", "107892 (00)"},
        TimeCodeCase{OzmTime::eNTSCDropFrame, {0, 9, 0, 2, 0, 33}, 76207219409LL, {0, 9, 0, 2, 0, 33}, "000:09:00;02 (33)", "16184 (33)"},
        TimeCodeCase{OzmTime::eNTSCDropFrame, {-1, 59, 59, 29, 0, 0}, -4708704LL, {-1, 59, 59, 29, 0, 0}, "-01:59:59;29 (00)", "- 1 (00)"},
        TimeCodeCase{OzmTime::eNTSCFullFrame, {1, 2, 3, 4, 1, 20}, 525937280669LL, {1, 2, 3, 4, 1, 70}, "001:02:03:04 (70)", "111694 (70)"},
        TimeCodeCase{OzmTime::ePAL, {1, 2, 3, 24, 0, 75}, 525529468800LL, {1, 2, 3, 24, 1, 75}, "001:02:03:24 (75)", "93099 (75)"},
        TimeCodeCase{OzmTime::eFrames24, {1, 2, 3, 23, 0, 50}, 525527940000LL, {1, 2, 3, 23, 0, 50}, "001:02:03:23 (50)", "89375 (50)"},
        TimeCodeCase{OzmTime::eFrames1000, {1, 2, 3, 999, 0, 1}, 525530740292LL, {1, 2, 3, 999, 0, 1}, "001:02:03:999 (01)", "3723999 (01)"},
        TimeCodeCase{OzmTime::eFilmFullFrame, {1, 2, 3, 23, 1, 0}, 526053467940LL, {1, 2, 3, 23, 1, 50}, "001:02:03:23 (50)", "89375 (50)"},
        TimeCodeCase{OzmTime::eCustom, {1, 2, 3, 12, 0, 40}, 525529751040LL, {1, 2, 3, 12, 0, 40}, "001:02:03:12 (40)", "46549 (40)"},
        TimeCodeCase{OzmTime::eFrames96, {1, 2, 3, 95, 0, 0}, 525529410000LL, {1, 2, 3, 95, 0, 0}, "001:02:03:95 (00)", "357503 (00)"},
        TimeCodeCase{OzmTime::eFrames72, {1, 2, 3, 71, 0, 5}, 525529018000LL, {1, 2, 3, 71, 0, 5}, "001:02:03:71 (05)", "268127 (05)"},
        TimeCodeCase{OzmTime::eFrames59dot94, {1, 2, 3, 59, 1, 10}, 526055469140LL, {1, 2, 3, 59, 1, 60}, "001:02:03:59 (60)", "223439 (60)"},
        TimeCodeCase{OzmTime::eFrames119dot88, {1, 2, 3, 119, 0, 99}, 526056399109LL, {1, 2, 3, 119, 1, 99}, "001:02:03:119 (99)", "446879 (99)"}),
    OzmPrintedParamName());

struct LevelCase
{
    OzmLongLong ticks;
    OzmTime::EProtocol protocol;
    // For SMPTE text, levels 1 to 4 stop after hours, minutes, seconds or frames, 5 adds a star
    // when a fraction of a frame remains, and 6 shows the percentage instead. For frame counts,
    // levels 1 to 4 print the same number. Other levels print nothing.
    int level;
    const char* expected;
};

void PrintTo(const LevelCase& c, std::ostream* os)
{
    *os << c.ticks << " protocol " << int(c.protocol) << " level " << c.level;
}

class TimeLevels : public TimeTest, public ::testing::WithParamInterface<LevelCase> {};

TEST_P(TimeLevels, FormatsAtEachDetailLevel)
{
    const LevelCase& c = GetParam();
    // Runs at 30 fps throughout, so a row needs only ticks, protocol and level.
    EXPECT_EQ(Text(OzmTime(c.ticks), c.level, OzmTime::eFrames30, c.protocol), c.expected);
}

// 01:02:03:04 plus a quarter frame at 30 fps (111,694.25 frames), the extreme
// times, and levels outside 1 to 6.
constexpr OzmLongLong kQuarter = (3723 * 30 + 4) * 4704000LL + 1176000LL;
// Negative times differ by protocol. -kQuarter is -111,694.25 frames: SMPTE splits it downward
// into hour -2 plus 57:56:25 and three quarters of a frame. The frame count drops the fraction
// toward zero and prints 111694, yet its percentage is still measured from the frame below and
// reads 75.
INSTANTIATE_TEST_SUITE_P(
    BothProtocols, TimeLevels,
    ::testing::Values(
        LevelCase{kQuarter, OzmTime::eSMPTE, 0, ""}, LevelCase{kQuarter, OzmTime::eSMPTE, 1, "001"},
        LevelCase{kQuarter, OzmTime::eSMPTE, 2, "001:02"}, LevelCase{kQuarter, OzmTime::eSMPTE, 3, "001:02:03"},
        LevelCase{kQuarter, OzmTime::eSMPTE, 4, "001:02:03:04"}, LevelCase{kQuarter, OzmTime::eSMPTE, 5, "001:02:03:04*"},
        LevelCase{kQuarter, OzmTime::eSMPTE, 6, "001:02:03:04 (25)"}, LevelCase{kQuarter, OzmTime::eSMPTE, 7, ""},
        LevelCase{(3723 * 30 + 4) * 4704000LL, OzmTime::eSMPTE, 5, "001:02:03:04"},
        LevelCase{-kQuarter, OzmTime::eSMPTE, 5, "-02:57:56:25*"},
        LevelCase{kQuarter, OzmTime::eFrameCount, 0, ""}, LevelCase{kQuarter, OzmTime::eFrameCount, 1, "111694"},
        LevelCase{kQuarter, OzmTime::eFrameCount, 4, "111694"}, LevelCase{kQuarter, OzmTime::eFrameCount, 5, "111694*"},
        LevelCase{kQuarter, OzmTime::eFrameCount, 6, "111694 (25)"}, LevelCase{kQuarter, OzmTime::eFrameCount, 7, ""},
        LevelCase{-kQuarter, OzmTime::eFrameCount, 5, "- 111694*"},
        LevelCase{-kQuarter, OzmTime::eFrameCount, 6, "- 111694 (75)"},
        LevelCase{kMax, OzmTime::eSMPTE, 5, "---:--:--:--"}, LevelCase{kMax, OzmTime::eSMPTE, 6, "---:--:--:-- (--)"},
        LevelCase{-kMax, OzmTime::eSMPTE, 5, "- ---:--:--:--"}, LevelCase{kMin, OzmTime::eSMPTE, 6, "- ---:--:--:-- (--)"},
        LevelCase{kMax, OzmTime::eFrameCount, 5, "  ---"}, LevelCase{-kMax, OzmTime::eFrameCount, 5, "- ---"},
        LevelCase{kMax, OzmTime::eFrameCount, 6, "  --- (--)"}, LevelCase{kMin, OzmTime::eFrameCount, 6, "- --- (--)"},
        LevelCase{kMax, OzmTime::eFrameCount, 2, "---"}, LevelCase{kMin + 2, OzmTime::eFrameCount, 1, "---"}),
    OzmPrintedParamName());

TEST_F(TimeTest, StringBufferIsBoundedAndDefaultsAreGlobal)
{
    OzmTime t(kQuarter);
    // The size includes the terminator, so 5 leaves room for the four characters "001:".
    EXPECT_EQ(Text(t, 6, OzmTime::eFrames30, OzmTime::eSMPTE, 5), "001:");
    EXPECT_EQ(Text(t, 6, OzmTime::eFrames30, OzmTime::eSMPTE, 1), "");
    char untouched[4] = "abc";
    // Size 0 does not even allow a terminator, so the buffer must stay as it was while the pointer
    // is still returned.
    EXPECT_EQ(t.GetTimeString(untouched, 0, 5, OzmTime::eFrames30, OzmTime::eSMPTE), untouched);
    EXPECT_STREQ(untouched, "abc");
    EXPECT_EQ(t.GetTimeString(nullptr, 50), nullptr);

    char buffer[50];
    // With no further arguments the detail is that of level 5, with mode and protocol taken from
    // the global settings that Reset made.
    EXPECT_STREQ(t.GetTimeString(buffer), "111694*");  // frame count at 30 fps
    OzmTime::SetGlobalTimeProtocol(OzmTime::eSMPTE);
    OzmTime::SetGlobalTimeMode(OzmTime::eNTSCDropFrame);
    OzmTime drop;
    // Frame 17,982 is exactly ten minutes in drop frame, which the global mode now selects.
    drop.SetFrame(17982);
    EXPECT_STREQ(drop.GetTimeString(buffer, 50, 4), "000:10:00;00");
    // The overload returning a string includes the residual by default, unlike the buffer version
    // above.
    EXPECT_STREQ(drop.GetTimeString().Buffer(), "000:10:00;00 (00)");
}

struct ElementCase
{
    OzmLongLong ticks;
    // Both ends are included: eMinutes to eSeconds gives "02:03". If the end comes before the
    // start, as with eFrames to eHours, the row expects the start element alone.
    OzmTime::EElement start, end;
    OzmTime::EMode mode;
    OzmTime::EProtocol protocol;
    const char* expected;
};

void PrintTo(const ElementCase& c, std::ostream* os)
{
    *os << c.ticks << " elements " << int(c.start) << " to " << int(c.end) << " mode " << int(c.mode) << " protocol "
        << int(c.protocol);
}

class TimeElements : public TimeTest, public ::testing::WithParamInterface<ElementCase> {};

TEST_P(TimeElements, BuildsTheChosenElements)
{
    const ElementCase& c = GetParam();
    EXPECT_STREQ(OzmTime(c.ticks).GetTimeString(c.start, c.end, c.mode, c.protocol).Buffer(), c.expected);
}

// Here the star and the percentage can appear together, which no detail level produces. In the
// frame count protocol the element range does not add a percentage, so hours to residual still
// gives "111694*". A mode without frames gives empty SMPTE text but "0" as a frame count.
INSTANTIATE_TEST_SUITE_P(
    Elements, TimeElements,
    ::testing::Values(
        ElementCase{kQuarter, OzmTime::eHours, OzmTime::eResidual, OzmTime::eFrames30, OzmTime::eSMPTE,
                    "001:02:03:04* (25)"},
        ElementCase{kQuarter, OzmTime::eMinutes, OzmTime::eSeconds, OzmTime::eFrames30, OzmTime::eSMPTE, "02:03"},
        ElementCase{kQuarter, OzmTime::eFrames, OzmTime::eHours, OzmTime::eFrames30, OzmTime::eSMPTE, "04"},
        ElementCase{kQuarter, OzmTime::eField, OzmTime::eResidual, OzmTime::eFrames30, OzmTime::eSMPTE, "* (25)"},
        ElementCase{kQuarter, OzmTime::eResidual, OzmTime::eResidual, OzmTime::eFrames30, OzmTime::eSMPTE, "(25)"},
        ElementCase{8475667200LL, OzmTime::eSeconds, OzmTime::eFrames, OzmTime::eNTSCDropFrame, OzmTime::eSMPTE,
                    "00;02"},
        ElementCase{-4704000LL, OzmTime::eHours, OzmTime::eFrames, OzmTime::eFrames30, OzmTime::eSMPTE,
                    "--01:59:59:29"},
        ElementCase{kQuarter, OzmTime::eHours, OzmTime::eResidual, OzmTime::eFrames30, OzmTime::eFrameCount,
                    "111694*"},
        ElementCase{-4704000LL, OzmTime::eHours, OzmTime::eResidual, OzmTime::eFrames30, OzmTime::eFrameCount, "-1"},
        ElementCase{kQuarter, OzmTime::eHours, OzmTime::eResidual, OzmTime::eFrames30Drop, OzmTime::eSMPTE, ""},
        ElementCase{kMax, OzmTime::eHours, OzmTime::eResidual, OzmTime::eFrames30Drop, OzmTime::eFrameCount, "0"},
        // Values without an element (Python can pass any int) print nothing
        // of their own, however far they lie.
        ElementCase{kQuarter, OzmTime::EElement(INT32_MIN), OzmTime::eMinutes, OzmTime::eFrames30, OzmTime::eSMPTE,
                    "001:02"},
        ElementCase{kQuarter, OzmTime::eFrames, OzmTime::EElement(INT32_MAX), OzmTime::eFrames30, OzmTime::eSMPTE,
                    "04* (25)"},
        ElementCase{kQuarter, OzmTime::EElement(9), OzmTime::eHours, OzmTime::eFrames30, OzmTime::eSMPTE, ""}),
    OzmPrintedParamName());

TEST_F(TimeTest, ModesWithoutFramesChangeNothing)
{
    // Takes a mode whose table entry has no frames, the end marker of the enum and a negative
    // value, so the lookup must also cope with values outside the table.
    for (OzmTime::EMode mode : {OzmTime::eFrames30Drop, OzmTime::eModesCount, OzmTime::EMode(-3)}) {
        OzmTime t(1000000000);
        Code out{-7, -7, -7, -7, -7, -7};
        EXPECT_FALSE(t.GetTime(out.h, out.m, out.s, out.f, out.field, out.residual, mode));
        // GetTime reports failure but still writes its outputs. The combined OR is 0 only if each
        // of the six was set to 0.
        EXPECT_EQ(out.h | out.m | out.s | out.f | out.field | out.residual, 0);
        // Setters in such a mode are ignored, so the time keeps its ticks.
        t.SetTime(1, 2, 3, 4, 0, mode);
        t.SetTime(1, 2, 3, 4, 0, 50, mode);
        t.SetFrame(10, mode);
        EXPECT_EQ(t.Get(), 1000000000);
        EXPECT_EQ(t.GetFrameCount(mode), 0);
        EXPECT_EQ(t.GetFrameCountPrecise(mode), 0.0);
        EXPECT_EQ(t.GetFieldCount(mode), 0);
        EXPECT_EQ(OzmTimeFrameDuration(mode), 0);
        EXPECT_EQ(Text(t, 5, mode, OzmTime::eSMPTE), "");
        EXPECT_EQ(Text(t, 5, mode, OzmTime::eFrameCount), "0");
        EXPECT_FALSE(OzmTime::IsDropFrame(mode));
    }
    // clang-format on
    EXPECT_EQ(OzmTime::GetFrameRate(OzmTime::eFrames30Drop), 0.0);
    EXPECT_EQ(OzmTime::GetFrameRate(OzmTime::eModesCount), 0.0);
}

struct ParseCase
{
    // May be null, which is refused like an empty text.
    const char* text;
    OzmTime::EProtocol protocol;
    bool accepted;
    OzmLongLong ticks;  // 30 fps; unchanged from 77 when refused
};

void PrintTo(const ParseCase& c, std::ostream* os)
{
    *os << '"' << c.text << "\" protocol " << int(c.protocol);
}

class TimeParsing : public TimeTest, public ::testing::WithParamInterface<ParseCase>
{};

TEST_P(TimeParsing, ReadsTextAt30Fps)
{
    const ParseCase& c = GetParam();
    // Starts at 77, the value a refused text has to leave in place.
    OzmTime t(77);
    EXPECT_EQ(t.SetTimeString(c.text, OzmTime::eFrames30, c.protocol), c.accepted) << (c.text ? c.text : "null");
    EXPECT_EQ(t.Get(), c.ticks) << (c.text ? c.text : "null");
}

// One frame at 30 fps: 141,120,000 / 30.
constexpr OzmLongLong kFrame = 4704000LL;
// SMPTE fields are read from the hours down, and missing ones are 0, so "01;02" is 62 minutes. A
// point after the seconds only separates: "01:02:03.5" means frame 5. After the frames it starts a
// fraction, so "04.5" is four and a half frames. For frame counts a bracketed percentage counts up
// from the frame below: "-12 (25)" is -13 + 0.25 = -12.75 frames, whereas "-12.25" is taken as
// written. Both land one tick nearer to zero.
INSTANTIATE_TEST_SUITE_P(
    BothProtocols, TimeParsing,
    // clang-format off
    ::testing::Values(
        ParseCase{"01:02:03:04", OzmTime::eSMPTE, true, (3723 * 30 + 4) * kFrame},
        ParseCase{"01:02:03:04.5", OzmTime::eSMPTE, true, (3723 * 30 + 4) * kFrame + kFrame / 2},
        ParseCase{"01:02:03:04.25", OzmTime::eSMPTE, true, (3723 * 30 + 4) * kFrame + kFrame / 4},
        ParseCase{"01:02:03:04(25)", OzmTime::eSMPTE, true, (3723 * 30 + 4) * kFrame + kFrame / 4},
        ParseCase{"01:02:03.5", OzmTime::eSMPTE, true, (3723 * 30 + 5) * kFrame},
        ParseCase{"01;02", OzmTime::eSMPTE, true, 62 * 60 * 30 * kFrame},
        ParseCase{" 7 ", OzmTime::eSMPTE, true, 7 * 3600 * 30 * kFrame},
        ParseCase{"1,2", OzmTime::eSMPTE, false, 77},
        ParseCase{"01:02:03:04a", OzmTime::eSMPTE, false, 77},
        ParseCase{"::", OzmTime::eSMPTE, false, 77},
        ParseCase{"", OzmTime::eSMPTE, false, 77},
        ParseCase{nullptr, OzmTime::eSMPTE, false, 77},
        ParseCase{"0000000000000001:2", OzmTime::eSMPTE, true, 62 * 60 * 30 * kFrame},
        ParseCase{"00000000000000001:2", OzmTime::eSMPTE, false, 77},
        ParseCase{"99999999999:00", OzmTime::eSMPTE, false, 77},
        ParseCase{"12 (50)", OzmTime::eFrameCount, true, 12 * kFrame + kFrame / 2},
        ParseCase{"12.25", OzmTime::eFrameCount, true, 12 * kFrame + kFrame / 4},
        ParseCase{"-12 (25)", OzmTime::eFrameCount, true, -12 * kFrame - kFrame * 3 / 4 + 1},
        // A negative fraction already carries its sign.
        ParseCase{"-12.25", OzmTime::eFrameCount, true, -12 * kFrame - kFrame / 4 + 1},
        ParseCase{"(25)", OzmTime::eFrameCount, true, kFrame / 4},
        ParseCase{"-(25)", OzmTime::eFrameCount, true, -kFrame * 3 / 4 + 1},
        ParseCase{"(x)", OzmTime::eFrameCount, false, 77},
        ParseCase{"abc", OzmTime::eFrameCount, false, 77},
        ParseCase{"1e300", OzmTime::eFrameCount, false, 77},
        ParseCase{"nan", OzmTime::eFrameCount, false, 77},
        ParseCase{"1234567890123456789", OzmTime::eFrameCount, false, 77}),
    OzmPrintedParamName());

TEST_F(TimeTest, ModeTableLookups)
{
    const struct
    {
        int mode;
        const char* name;
        int code;
        // Ticks per frame. The NTSC family stays whole as well: 141,120,000 * 1001 / 30,000 =
        // 4,708,704.
        OzmLongLong frame;
        double rate;
    } rows[] = {
        // clang-format on
        {0, "", 0, 4704000, 30.0},  // the global mode's frame and rate
        {1, "120", 8, 1176000, 120.0},
        {2, "100", 7, 1411200, 100.0},
        {3, "60", 6, 2352000, 60.0},
        {4, "50", 5, 2822400, 50.0},
        {5, "48", 0, 2940000, 48.0},
        {6, "30", 3, 4704000, 30.0},
        {7, "", 0, 0, 0.0},  // empty like entry 0: code 0, not the 3 of modes outside the table
        {8, "29.97 drop", 4, 4708704, 29.97002997002997},
        {9, "29.97 full", 9, 4708704, 29.97002997002997},
        {10, "25", 2, 5644800, 25.0},
        {11, "24", 1, 5880000, 24.0},
        {12, "1000", 11, 141120, 1000.0},
        {13, "23.976", 0, 5885880, 23.976023976023978},
        {14, "12.5", 0, 11289600, 12.5},
        {15, "96", 0, 1470000, 96.0},
        {16, "72", 0, 1960000, 72.0},
        {17, "59.94", 0, 2354352, 59.94005994005994},
        {18, "119.88", 0, 1177176, 119.88011988011988},
        {19, "", 3, 0, 0.0},
    };
    // Row 14 depends on the custom rate of 12.5 and row 0 on the global mode of 30 fps, both set
    // by the fixture.
    for (const auto& row : rows)
    {
        EXPECT_STREQ(OzmTimeModeName(row.mode), row.name) << row.mode;
        EXPECT_EQ(OzmTimeModeToCode(row.mode), row.code) << row.mode;
        EXPECT_EQ(OzmTimeFrameDuration(row.mode), row.frame) << row.mode;
        // Compares doubles exactly, so the rates in the table have to be written with full
        // precision.
        EXPECT_EQ(OzmTime::GetFrameRate(OzmTime::EMode(row.mode)), row.rate) << row.mode;
    }
    // 19 is the first value past the table; these share the code that also stands for 30 fps.
    for (int outside : {-1, 19, 1000}) EXPECT_EQ(OzmTimeModeToCode(outside), 3) << outside;
    // This is not a full inverse of the codes above. Several modes, 48 fps among them, have code
    // 0, and code 0 leads back to mode 0. Codes without a mode, here 10 and -1, fall back to 30
    // fps.
    const int fromCode[][2] = {{0, 0}, {1, 11}, {2, 10}, {3, 6},   {4, 8},  {5, 4}, {6, 3},
                               {7, 2}, {8, 1},  {9, 9},  {11, 12}, {10, 6}, {-1, 6}};
    for (const auto& pair : fromCode) EXPECT_EQ(OzmTimeModeFromCode(pair[0]), pair[1]) << pair[0];
}

TEST_F(TimeTest, ModeFromNameLeavesTheCustomRateAlone)
{
    // Starts at -1, so the check below shows that a name of a built-in mode sets the rate to 0 and
    // does not leave it untouched.
    double rate = -1;
    EXPECT_EQ(OzmTimeModeFromName("NTSC Drop", &rate), OzmTime::eNTSCDropFrame);
    EXPECT_EQ(rate, 0.0);
    EXPECT_EQ(OzmTimeModeFromName("30 fps"), OzmTime::eFrames30);
    EXPECT_EQ(OzmTimeModeFromName("24"), OzmTime::eFrames24);
    EXPECT_EQ(OzmTimeModeFromName("Custom"), OzmTime::eCustom);

    // 141,120,000 / 12 is the whole number 11,760,000, so 12 is usable as a custom rate and is
    // handed back.
    EXPECT_EQ(OzmTimeModeFromName("12", &rate), OzmTime::eCustom);
    EXPECT_EQ(rate, 12.0);
    // Reading a name only reports the rate; the stored custom rate is still 12.5.
    EXPECT_EQ(OzmTime::GetFrameRate(OzmTime::eCustom), 12.5);
    EXPECT_STREQ(OzmTimeModeName(OzmTime::eCustom), "12.5");
    // 141,120,000 / 11 is not whole, so the mode is still custom but the rate comes back as 0, the
    // same as for null.
    EXPECT_EQ(OzmTimeModeFromName("11", &rate), OzmTime::eCustom);
    EXPECT_EQ(rate, 0.0);
    EXPECT_EQ(OzmTimeModeFromName(nullptr, &rate), OzmTime::eCustom);
    EXPECT_EQ(OzmTime::GetFrameRate(OzmTime::eCustom), 12.5);
    // The custom entry's own names stand for the current custom rate.
    EXPECT_EQ(OzmTimeModeFromName("12.5", &rate), OzmTime::eCustom);
    EXPECT_EQ(rate, 12.5);
    EXPECT_EQ(OzmTimeModeFromName("Custom", &rate), OzmTime::eCustom);
    EXPECT_EQ(rate, 12.5);
}

// Rates and frame counts are read and written with a point, whatever the
// process locale says.
TEST_F(TimeTest, NumberTextsIgnoreTheProcessLocale)
{
    // Parsed before the locale changes, as the reference for the same text parsed under a decimal
    // comma further down.
    OzmTime counted(77);
    ASSERT_TRUE(counted.SetTimeString("10.5", OzmTime::eFrames30, OzmTime::eFrameCount));
    OzmCommaLocaleScope comma;
    // Skips only the part that needs the locale; the parse above has already been checked.
    if (!comma.Available()) GTEST_SKIP() << "no locale with a decimal comma installed";
    double rate = 0;
    EXPECT_EQ(OzmTimeModeFromName("2.5", &rate), OzmTime::eCustom);
    EXPECT_EQ(rate, 2.5);
    OzmTime::SetGlobalTimeMode(OzmTime::eCustom, 2.5);
    EXPECT_STREQ(OzmTimeModeName(OzmTime::eCustom), "2.5");
    OzmTime t(77);
    EXPECT_TRUE(t.SetTimeString("10.5", OzmTime::eFrames30, OzmTime::eFrameCount));
    EXPECT_EQ(t.Get(), counted.Get());
}

// A rate is valid when a frame lasts a whole number of ticks, but that is not enough: 0.5 would
// give 282,240,000 ticks and is refused, while 1.0 is accepted. At the upper end a rate of
// 141,120,000 leaves one tick per frame. Infinite, NaN and negative rates are refused.
TEST_F(TimeTest, CustomRates)
{
    const struct
    {
        double rate;
        bool valid;
    } rows[] = {{12.0, true},        {12.5, true},      {11.0, false}, {1.0, true},   {0.5, false},
                {141120000.0, true}, {INFINITY, false}, {NAN, false},  {-24.0, false}};
    for (const auto& row : rows) EXPECT_EQ(OzmTimeIsValidCustomRate(row.rate), row.valid) << row.rate;
}

TEST_F(TimeTest, GlobalModeAndProtocol)
{
    EXPECT_EQ(OzmTime::GetGlobalTimeMode(), OzmTime::eFrames30);
    // The default mode stands for the global one and the others have no frames, so none of them
    // can become the global mode; each call is ignored.
    for (OzmTime::EMode bad : {OzmTime::eDefaultMode, OzmTime::eFrames30Drop, OzmTime::eModesCount})
    {
        OzmTime::SetGlobalTimeMode(bad);
        EXPECT_EQ(OzmTime::GetGlobalTimeMode(), OzmTime::eFrames30);
    }
    OzmTime::SetGlobalTimeMode(OzmTime::eCustom, 11.0);  // not a whole number of ticks per frame
    EXPECT_EQ(OzmTime::GetGlobalTimeMode(), OzmTime::eCustom);
    // The mode did change, but the refused 11.0 left the stored rate at 12.5, which the default
    // mode now reports.
    EXPECT_EQ(OzmTime::GetFrameRate(OzmTime::eDefaultMode), 12.5);
    OzmTime::SetGlobalTimeMode(OzmTime::eCustom, 24.0);  // already the global mode: ignored
    EXPECT_EQ(OzmTime::GetFrameRate(OzmTime::eCustom), 12.5);
    // Leaves custom mode first, because a new rate is ignored while custom is the global mode.
    OzmTime::SetGlobalTimeMode(OzmTime::ePAL);
    OzmTime::SetGlobalTimeMode(OzmTime::eCustom, 8.0);
    EXPECT_EQ(OzmTime::GetFrameRate(OzmTime::eCustom), 8.0);
    EXPECT_STREQ(OzmTimeModeName(OzmTime::eCustom), "8");
    EXPECT_EQ(OzmTime(OzmTime::kTicksPerSecond).GetFrameCount(), 8);

    // The current custom rate takes part in the lookup, so 8.0 is found only because it was stored
    // above.
    EXPECT_EQ(OzmTime::ConvertFrameRateToTimeMode(8.0), OzmTime::eCustom);
    // Drop and full frame have the same rate; the lookup settles on drop frame. The tolerance of
    // 0.01 covers the distance from 29.97 to 29.97003.
    EXPECT_EQ(OzmTime::ConvertFrameRateToTimeMode(29.97, 0.01), OzmTime::eNTSCDropFrame);
    EXPECT_EQ(OzmTime::ConvertFrameRateToTimeMode(24.0), OzmTime::eFrames24);
    EXPECT_EQ(OzmTime::ConvertFrameRateToTimeMode(31.0), OzmTime::eDefaultMode);
    // Zero matches the entry without frames, whose rate is 0. A rate that matches nothing, like
    // 31, gives the default mode.
    EXPECT_EQ(OzmTime::ConvertFrameRateToTimeMode(0.0), OzmTime::eFrames30Drop);

    OzmTime::SetGlobalTimeProtocol(OzmTime::eSMPTE);
    EXPECT_EQ(OzmTime::GetGlobalTimeProtocol(), OzmTime::eSMPTE);
    EXPECT_TRUE(OzmTime::IsDropFrame(OzmTime::eNTSCDropFrame));
    EXPECT_FALSE(OzmTime::IsDropFrame(OzmTime::eNTSCFullFrame));
    EXPECT_EQ(OzmTime().GetFrameSeparator(OzmTime::eNTSCDropFrame), ';');
    // The global mode is custom at this point, which is not drop frame.
    EXPECT_EQ(OzmTime().GetFrameSeparator(), ':');
}

TEST_F(TimeTest, TickArithmetic)
{
    OzmTime t;
    t.SetMilliSeconds(1500);
    // A millisecond is 141,120 ticks, so 1500 of them give 211,680,000.
    EXPECT_EQ(t.Get(), 211680000);
    EXPECT_EQ(OzmTime(-1).GetMilliSeconds(), 0);
    t.SetMilliSeconds(kMax);  // wraps
    // Multiplies as unsigned, where wrapping is defined; the same product in signed arithmetic
    // would be undefined behavior.
    EXPECT_EQ(t.Get(), OzmLongLong(uint64_t(kMax) * 141120u));

    // Too large values are clamped to kMax or -kMax and NaN becomes 0. A nanosecond is about 0.14
    // ticks and vanishes.
    const struct
    {
        double seconds;
        OzmLongLong ticks;
    } seconds[] = {{1.0, 141120000}, {-1.0, -141120000}, {1e-9, 0}, {-2.5, -352800000},
                   {1e300, kMax},    {-1e300, -kMax},    {NAN, 0}};
    for (const auto& row : seconds)
    {
        t.SetSecondDouble(row.seconds);
        EXPECT_EQ(t.Get(), row.ticks) << row.seconds;
    }
    EXPECT_EQ(OzmTime(141120000).GetSecondDouble(), 1.0);

    OzmTime big(3 * OzmTime::kTicksPerHour + 5 * OzmTime::kTicksPerMinute + 7);
    EXPECT_EQ(big.GetHourCount(), 3);
    // Each count covers the whole time, not the part left over from the larger unit: 3 hours and 5
    // minutes are 185 minutes.
    EXPECT_EQ(big.GetMinuteCount(), 185);
    EXPECT_EQ(big.GetSecondCount(), 11100);
    // Counts cut toward zero, so one tick beyond minus one hour is still -1. The hour of a split
    // time code rounds down instead.
    EXPECT_EQ(OzmTime(-OzmTime::kTicksPerHour - 1).GetHourCount(), -1);

    EXPECT_EQ((OzmTime(10) / OzmTime(3)).Get(), 3);
    EXPECT_EQ((OzmTime(-7) / OzmTime(2)).Get(), -3);
    // Division by zero answers with the extreme that has the sign of the dividend, and 0 / 0 with
    // 0.
    EXPECT_EQ((OzmTime(7) / OzmTime(0)).Get(), kMax);
    EXPECT_EQ((OzmTime(-7) / OzmTime(0)).Get(), -kMax);
    EXPECT_EQ((OzmTime(0) / OzmTime(0)).Get(), 0);
    // The true quotient, 2^63, does not fit in 64 bits, and the plain division could trap; the
    // expected result is the dividend itself.
    EXPECT_EQ((OzmTime(kMin) / OzmTime(-1)).Get(), kMin);
    // Addition and subtraction wrap around, whereas division by zero and conversion from seconds
    // use the extremes.
    EXPECT_EQ((OzmTime(kMax) + OzmTime(1)).Get(), kMin);
    EXPECT_EQ((OzmTime(kMin) - OzmTime(1)).Get(), kMax);
    EXPECT_EQ((OzmTime(5) * 3).Get(), 15);
    EXPECT_EQ((OzmTime(5) * OzmTime(-4)).Get(), -20);
    OzmTime acc(5);
    acc += OzmTime(10);
    acc -= OzmTime(3);
    EXPECT_EQ(acc.Get(), 12);
    EXPECT_TRUE(OzmTime(2) < OzmTime(3) && OzmTime(3) >= OzmTime(3) && OzmTime(4) != OzmTime(3));
}

TEST_F(TimeTest, FramesAndFramedTime)
{
    OzmTime t;
    t.SetFrame(30);
    EXPECT_EQ(t.Get(), 141120000);
    t.SetFrame(-3, OzmTime::eFrames24);
    EXPECT_EQ(t.Get(), -3 * 5880000LL);
    t.SetFrame(1LL << 40, OzmTime::eFrames24);  // beyond 32-bit frame counts
    EXPECT_EQ(t.Get(), (1LL << 40) * 5880000LL);
    t.SetFramePrecise(2.5, OzmTime::ePAL);
    // A PAL frame is 5,644,800 ticks, so 2.5 frames are 14,112,000.
    EXPECT_EQ(t.Get(), 14112000);
    EXPECT_EQ(t.GetFrameCountPrecise(OzmTime::ePAL), 2.5);
    // Two fields make a frame, so 2.5 frames hold 5.
    EXPECT_EQ(t.GetFieldCount(OzmTime::ePAL), 5);
    t.SetFramePrecise(1e300);
    EXPECT_EQ(t.Get(), kMax);

    // With rounding, exactly half a frame goes up and one tick less goes down. Without it the
    // started frame is cut off, even one tick before its end.
    const struct
    {
        OzmLongLong ticks;
        bool round;
        OzmLongLong framed;
    } rows[] = {{kFrame + 10, true, kFrame},
                {kFrame + kFrame / 2, true, 2 * kFrame},
                {kFrame + kFrame / 2 - 1, true, kFrame},
                {2 * kFrame - 1, false, kFrame},
                {2 * kFrame - 1, true, 2 * kFrame},
                {-kFrame - 10, true, -kFrame}};
    for (const auto& row : rows) EXPECT_EQ(OzmTime(row.ticks).GetFramedTime(row.round).Get(), row.framed) << row.ticks;
}

struct LegacyCase
{
    OzmLongLong ticks;
    OzmLongLong legacy;
};

void PrintTo(const LegacyCase& c, std::ostream* os)
{
    *os << c.ticks;
}

// Needs no reset fixture, as the conversions take only a tick value and no mode.
class LegacyTicks : public ::testing::TestWithParam<LegacyCase>
{};

// Times convert to legacy ticks and back to themselves; hours, minutes and
// seconds are exact, the sub-second part is rounded.
TEST_P(LegacyTicks, RoundTrip)
{
    const LegacyCase& c = GetParam();
    EXPECT_EQ(OzmTime::ToLegacyTicks(c.ticks), c.legacy);
    EXPECT_EQ(OzmTime::FromLegacyTicks(c.legacy), c.ticks);
    // The negated checks demand symmetry around zero, so neither direction may round downward for
    // negative times.
    EXPECT_EQ(OzmTime::ToLegacyTicks(-c.ticks), -c.legacy);
    EXPECT_EQ(OzmTime::FromLegacyTicks(-c.legacy), -c.ticks);
}

// Legacy ticks in a second. One current tick is about 327.28 of them, so converting to legacy and
// back loses nothing.
constexpr OzmLongLong kLegacySecond = 46186158000LL;
// The largest whole second legacy ticks hold: floor(INT64_MAX / 46,186,158,000).
constexpr OzmLongLong kLastLegacySecond = 199699919LL;
// The fraction is dropped on the way to legacy: 1 tick gives 327 and 1000 ticks give 327,282 out
// of 327,282.87. Going back, 327 / 327.28 is just under 1 and has to become 1 again, so that
// direction cannot simply cut off. kMax stands for itself on both sides.
INSTANTIATE_TEST_SUITE_P(
    Values, LegacyTicks,
    ::testing::Values(LegacyCase{0, 0}, LegacyCase{kMax, kMax}, LegacyCase{141120000, kLegacySecond},
                      LegacyCase{1, 327}, LegacyCase{141119999, kLegacySecond - 328},
                      LegacyCase{3 * OzmTime::kTicksPerHour + 7 * OzmTime::kTicksPerSecond + 70560000,
                                 (3 * 3600 + 7) * kLegacySecond + kLegacySecond / 2},
                      LegacyCase{kLastLegacySecond * 141120000LL, kLastLegacySecond* kLegacySecond},
                      LegacyCase{kLastLegacySecond * 141120000LL + 1000, kLastLegacySecond* kLegacySecond + 327282}),
    OzmPrintedParamName());

// The range is narrower than that of ticks, as a legacy second is over 300 times larger. 2^32 + 5
// seconds cut to 32 bits would look like 5 seconds, and 2^31 + 5 would turn negative.
TEST(LegacyTicksRange, TimesBeyondTheLegacyRangeBecomeExtremes)
{
    // Seconds past the 32-bit range, and the first second past the legacy
    // range, must not wrap into some unrelated value.
    const OzmLongLong beyond[] = {(kLastLegacySecond + 1) * 141120000LL, ((1LL << 31) + 5) * 141120000LL,
                                  ((1LL << 32) + 5) * 141120000LL, kMax - 1};
    for (OzmLongLong ticks : beyond)
    {
        EXPECT_EQ(OzmTime::ToLegacyTicks(ticks), kMax) << ticks;
        EXPECT_EQ(OzmTime::ToLegacyTicks(-ticks), -kMax) << ticks;
        // Once clamped the original time is lost, so the way back yields the extreme as well.
        EXPECT_EQ(OzmTime::FromLegacyTicks(OzmTime::ToLegacyTicks(ticks)), kMax);
    }
    // kMin cannot be negated within 64 bits, so it needs its own check; it joins -kMax.
    EXPECT_EQ(OzmTime::ToLegacyTicks(kMin), -kMax);
    // The whole legacy range converts without overflow, floor-split below 0.
    EXPECT_EQ(OzmTime::FromLegacyTicks(kMax - 1), 28181652646685744LL);
    // Only -kMax is treated as an extreme in this direction. kMin, one below it, converts like an
    // ordinary value.
    EXPECT_EQ(OzmTime::FromLegacyTicks(kMin), -28181652646685744LL);
    EXPECT_EQ(OzmTime::FromLegacyTicks(-kMax), -kMax);
}

TEST_F(TimeTest, TimeCodeDefinition)
{
    // Pairs of value set and value read back: 0 stays 0, while the other values tried, negative
    // and small ones included, read back as 127.
    const int rows[][2] = {{0, 0}, {1, 127}, {30, 127}, {127, 127}, {-5, 127}};
    for (const auto& row : rows)
    {
        OzmSetTimeCodeDefinition(row[0]);
        EXPECT_EQ(OzmGetTimeCodeDefinition(), row[1]);
    }
}

}  // namespace
