/*
 * Checks time spans, which may run forwards or backwards, and the reading of the local clock. Span
 * builds a span from two raw tick counts, and table rows cover both directions. Start and stop
 * keep their order, so direction matters to equality and to intersection. The clock test brackets
 * the call with two readings of the system time.
 */
#include <gtest/gtest.h>

#include <ctime>

#include "base/local_time.h"
#include "base/time_span.h"

namespace {

OzmTimeSpan Span(OzmLongLong start, OzmLongLong stop)
{
    return OzmTimeSpan(OzmTime(start), OzmTime(stop));
}

TEST(TimeSpan, DurationsAndDirection)
{
    OzmTimeSpan back = Span(10, 0);
    EXPECT_EQ(back.GetDuration().Get(), 10);
    EXPECT_EQ(back.GetSignedDuration().Get(), -10);
    EXPECT_EQ(back.GetDirection(), -1);
    EXPECT_EQ(Span(0, 10).GetDirection(), 1);
    // An empty span counts as running forwards.
    EXPECT_EQ(Span(5, 5).GetDirection(), 1);
    EXPECT_EQ(OzmTimeSpan().GetStart().Get(), 0);

    OzmTimeSpan s;
    s.Set(OzmTime(1), OzmTime(2));
    s.SetStop(OzmTime(7));
    EXPECT_EQ(s, Span(1, 7));
    s.SetStart(OzmTime(3));
    EXPECT_NE(s, Span(1, 7));
    EXPECT_EQ(s.GetStart().Get(), 3);
}

TEST(TimeSpan, InsideExcludesTheLargerEndBothWays)
{
    // The larger end is left out whichever way the span runs: 10 to 0 contains 0 but not 10, and 5
    // to 5 contains nothing.
    const struct
    {
        OzmLongLong start, stop, t;
        bool inside;
    } rows[] = {{0, 10, 0, true}, {0, 10, 10, false}, {0, 10, 9, true}, {0, 10, -1, false},
                {10, 0, 0, true}, {10, 0, 10, false}, {5, 5, 5, false}};
    for (const auto& r : rows)
        EXPECT_EQ(Span(r.start, r.stop).IsInside(OzmTime(r.t)), r.inside) << r.start << " " << r.stop << " " << r.t;
}

TEST(TimeSpan, IntersectAndUnion)
{
    // Spans that don't meet, or that run in opposite directions, give 0 to 0; touching spans give
    // an empty span at the shared point.
    const struct
    {
        OzmTimeSpan a, b, expected;
        // clang-format off
    } rows[] = {
        {Span(0, 10), Span(5, 20), Span(5, 10)},
        {Span(0, 10), Span(20, 5), Span(0, 0)},    // opposite directions
        {Span(0, 10), Span(20, 30), Span(0, 0)},   // apart
        {Span(0, 10), Span(10, 30), Span(10, 10)}, // touching
        {Span(10, 0), Span(20, 5), Span(10, 5)},
        {Span(10, 0), Span(30, 20), Span(0, 0)},
    };
    // clang-format on
    for (const auto& r : rows) EXPECT_EQ(r.a.Intersect(r.b), r.expected);

    OzmTimeSpan u = Span(5, 10);
    u.UnionAssignment(Span(0, 7));
    EXPECT_EQ(u, Span(0, 10));
    OzmTimeSpan backward = Span(10, 0);
    // The direction argument -1 puts the larger end first: the extremes 0 and 20 become 20 to 0.
    backward.UnionAssignment(Span(20, 5), -1);
    EXPECT_EQ(backward, Span(20, 0));
}

TEST(LocalTime, FillsTheLocalClock)
{
    OzmLocalTime zero;
    // The OR of all fields is zero only if each one is zero.
    EXPECT_EQ(zero.mYear | zero.mMonth | zero.mDay | zero.mHour | zero.mMinute | zero.mSecond | zero.mMillisecond, 0);

    // The minute, or even the year, may change during the call, so each field may match either
    // reading.
    time_t before = time(nullptr);
    OzmLocalTime now;
    OzmGetCurrentLocalTime(now);
    time_t after = time(nullptr);
    tm a{}, b{};
    localtime_r(&before, &a);
    localtime_r(&after, &b);
    EXPECT_TRUE(now.mYear == a.tm_year + 1900 || now.mYear == b.tm_year + 1900);
    EXPECT_TRUE(now.mMonth == a.tm_mon + 1 || now.mMonth == b.tm_mon + 1);
    EXPECT_TRUE(now.mDay == a.tm_mday || now.mDay == b.tm_mday);
    EXPECT_TRUE(now.mHour == a.tm_hour || now.mHour == b.tm_hour);
    EXPECT_TRUE(now.mMinute == a.tm_min || now.mMinute == b.tm_min);
    EXPECT_GE(now.mSecond, 0);
    // Allows for a leap second.
    EXPECT_LE(now.mSecond, 60);
    EXPECT_GE(now.mMillisecond, 0);
    EXPECT_LE(now.mMillisecond, 999);
}

}  // namespace
