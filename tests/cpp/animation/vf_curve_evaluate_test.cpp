/*
 * Checks the values and slopes that a VFCurve gives at times on, between and outside its keys. The
 * tests build curves with Sec and MakeKey, then compare the results with known numbers, with a
 * central difference, or with a second way of evaluating the same curve. The last two arguments of
 * MakeKey are the key's right slope and the left slope of the next key, so the slope arriving at
 * key 1 is written on key 0. Both fixtures set up the curve pools before each test body runs, and
 * so before a curve is made. The last tests carry hints and a cursor from call to call, where the
 * order of the sampled times matters.
 */
#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstdint>
#include <random>
#include <string>
#include <vector>

#include "animation/curve/vf_curve.h"
#include "support/param_names.h"
#include "vf_curve_fixture.h"

namespace {

using Def = OzmAnimCurveDef;

class VFCurveEvaluate : public ::testing::Test
{
protected:
    void SetUp() override { VFCurvePoolsInit(); }
};

// An empty curve answers its default value at all the sampled times, and a curve with one key
// answers that key's value.
TEST_F(VFCurveEvaluate, CurvesWithoutKeysOrWithOneKeyAreFlat)
{
    VFCurve curve;
    curve.SetDefaultValue(2.5f);
    curve.SetPostExtrapolation(VFCurve::eKeepSlope);
    for (double s : {-1e9, 0.0, 3.0}) EXPECT_EQ(curve.Evaluate(Sec(s)), 2.5f);
    // The slope of 5 is there to be ignored: continued under eKeepSlope it would give 7 + 2 * 5 =
    // 17 at 3 s, where 7 is expected.
    curve.KeyAdd(Sec(1), MakeKey(1, 7.0f, kCubicUser, 5.0f));
    for (double s : {-1e9, 0.0, 1.0, 3.0}) EXPECT_EQ(curve.Evaluate(Sec(s)), 7.0f);
    EXPECT_EQ(curve.Evaluate(OzmTime(OzmTime::kInfinite)), 7.0f);
    EXPECT_EQ(curve.EvaluateLeftDerivative(Sec(1)), 0.0f);
}

TEST_F(VFCurveEvaluate, SegmentsByInterpolation)
{
    const struct
    {
        const char* name;
        OzmUInt32 flags;
        OzmFloat v0, v1, slope;
        double at;
        OzmFloat value;
    } rows[] = {
        {"linear", kLinear, 0, 10, 0, 0.25, 2.5f},
        {"constant holds", kConstant, 0, 10, 0, 0.25, 0.0f},
        {"constant next", kConstant | Def::eConstantNext, 0, 10, 0, 0.25, 10.0f},
        {"cubic flat handles", kCubicUser, 0, 1, 0, 0.5, 0.5f},
        {"cubic flat handles, quarter", kCubicUser, 0, 1, 0, 0.25, 0.15625f},
        {"cubic straight line", kCubicUser, 0, 1, 1, 0.3, 0.3f},
    };
    for (const auto& r : rows)
    {
        VFCurve curve;
        curve.KeyAdd(Sec(0), MakeKey(0, r.v0, r.flags, r.slope, r.slope));
        curve.KeyAdd(Sec(1), MakeKey(1, r.v1, r.flags, r.slope, r.slope));
        EXPECT_NEAR(curve.Evaluate(Sec(r.at)), r.value, 1e-6) << r.name;
        // The keys sit at 0 s and 1 s, so here a fractional key index and a time in seconds are
        // the same number and share one expected value.
        EXPECT_NEAR(curve.EvaluateIndex(r.at), r.value, 1e-6) << r.name;
    }
}

// With both weights one third the inner control times are 1/3 and 2/3, and the time polynomial
// reduces to X(s) = s. The weighted path must then agree with the plain one, up to the error of
// solving for s.
TEST_F(VFCurveEvaluate, WeightsOfOneThirdEvaluateAsUnweighted)
{
    VFCurve plain, weighted;
    for (VFCurve* c : {&plain, &weighted})
    {
        c->KeyAdd(Sec(0), MakeKey(0, 1, kCubicUser, 3.0f, -2.0f));
        c->KeyAdd(Sec(2), MakeKey(2, -1, kCubicUser, -2.0f, 0.0f));
    }
    weighted.KeySetRightTangentWeight(0, 1.0f / 3.0f);
    weighted.KeySetLeftTangentWeight(1, 1.0f / 3.0f);
    // Guards the comparison below: if a weight of one third left the key unweighted, both curves
    // would take the same path and the test would prove nothing.
    ASSERT_TRUE(weighted.KeyIsRightTangentWeighted(0));
    for (double s = 0.0; s <= 2.0; s += 0.125)
    {
        EXPECT_NEAR(weighted.Evaluate(Sec(s)), plain.Evaluate(Sec(s)), 1e-5) << s;
        EXPECT_NEAR(weighted.EvaluateRightDerivative(Sec(s)), plain.EvaluateRightDerivative(Sec(s)), 1e-3) << s;
    }
}

// The solver returns the s at which the time polynomial reaches x, for end times 0 and 1 and inner
// control times w1 and 1 - w2. A NaN time gives 0.
TEST_F(VFCurveEvaluate, SolverFindsTheTimeParameter)
{
    const struct
    {
        // The extremes are the hard rows. With both weights 0.99 the slope of X at s = 0.5 is only
        // 0.7425 - 1.47 + 0.7425 = 0.015, so a tiny change in x moves s a long way.
        OzmFloat w1, w2;
    } weights[] = {{1.0f / 3.0f, 1.0f / 3.0f}, {0.1f, 0.8f}, {0.9f, 0.05f}, {0.0001f, 0.0001f}, {0.99f, 0.99f}};
    for (const auto& w : weights)
    {
        for (OzmFloat x : {0.0f, 0.01f, 0.3f, 0.5f, 0.77f, 1.0f})
        {
            OzmFloat s = VFCurveSolveBezierParameter(x, w.w1, w.w2);
            ASSERT_GE(s, 0.0f);
            ASSERT_LE(s, 1.0f);
            OzmFloat u = 1.0f - s;
            // The result is put back into the polynomial and compared as a time, since s itself is
            // badly determined where X is nearly flat. The term of the first control point is
            // missing because its time is 0. For weights 0.1 and 0.8, s = 0.5 gives 0.0375 + 0.075
            // + 0.125 = 0.2375.
            OzmFloat X = 3 * u * u * s * w.w1 + 3 * u * s * s * (1 - w.w2) + s * s * s;
            EXPECT_NEAR(X, x, 2e-3) << w.w1 << " " << w.w2 << " " << x;
        }
    }
    EXPECT_EQ(VFCurveSolveBezierParameter(NAN, 0.2f, 0.3f), 0.0f);
}

// Uneven weights make time and parameter differ, so the slope has to be taken with respect to
// time. The central difference of Evaluate checks that without repeating the formula.
TEST_F(VFCurveEvaluate, WeightedSlopeMatchesTheValues)
{
    VFCurve curve;
    curve.KeyAdd(Sec(0), MakeKey(0, 0, kCubicUser, 4.0f, 1.0f));
    curve.KeyAdd(Sec(1), MakeKey(1, 1, kCubicUser, 1.0f, 0.0f));
    curve.KeySetRightTangentWeight(0, 0.6f);
    curve.KeySetLeftTangentWeight(1, 0.2f);
    for (double s : {0.1, 0.35, 0.6, 0.85})
    {
        double h = 1e-3;
        double numeric = (curve.Evaluate(Sec(s + h)) - curve.Evaluate(Sec(s - h))) / (2 * h);
        // The tolerance grows with the slope, and the 1 keeps it usable where the slope is near
        // zero.
        EXPECT_NEAR(curve.EvaluateLeftDerivative(Sec(s)), numeric, 5e-2 * (1 + std::fabs(numeric))) << s;
    }
    // At the keys the value must be exact, with no trace of the solver's error.
    EXPECT_EQ(curve.Evaluate(Sec(0)), 0.0f);
    EXPECT_EQ(curve.Evaluate(Sec(1)), 1.0f);
}

// One row of the extrapolation table. The expected value comes either from a time inside the keys
// plus an offset, or from a plain number.
struct ExtrapolationCase
{
    std::string name;
    bool post;
    int mode;
    // How many spans beyond the keys the mode covers, after which the value holds: 0 holds at once
    // and -1 sets no limit.
    int count;
    double at;
    double same;        // the time inside the keys with the same value, else NaN
    OzmFloat expected;  // used when same is NaN
    OzmFloat offset;    // added to the value at `same`
};

// Derives from TestWithParam and not from the fixture above, so it needs its own pool setup.
class VFCurveExtrapolation : public ::testing::TestWithParam<ExtrapolationCase>
{
protected:
    void SetUp() override { VFCurvePoolsInit(); }
};

TEST_P(VFCurveExtrapolation, MapsTimesOutsideTheKeys)
{
    const ExtrapolationCase& c = GetParam();
    VFCurve curve;
    // The ends differ in value (0 and 10) and in slope (3 and 20), so a result taken from the
    // wrong end, or a missing offset, shows up in the number.
    curve.KeyAdd(Sec(0), MakeKey(0, 0, kCubicUser, 3.0f, 20.0f));
    curve.KeyAdd(Sec(1), MakeKey(1, 10, kCubicUser, 20.0f, 0.0f));
    if (c.post)
    {
        curve.SetPostExtrapolation(c.mode);
        curve.SetPostExtrapolationCount(c.count);
    }
    else
    {
        curve.SetPreExtrapolation(c.mode);
        curve.SetPreExtrapolationCount(c.count);
    }
    // NaN marks a row without a matching inner time. It has to be tested with isnan, because NaN
    // compares unequal even to itself.
    OzmFloat expected = std::isnan(c.same) ? c.expected : curve.Evaluate(Sec(c.same)) + c.offset;
    EXPECT_NEAR(curve.Evaluate(Sec(c.at)), expected, 1e-4);
}

// The key span is 1 s and rises by 10. Cumulative at 3.5 lies three whole spans past 0.5, so it
// adds 3 * 10. Mirror runs the first outer span backwards (1.25 reads 0.75) and the second
// forwards (2.25 reads 0.25). Repetition with count 2 ends at 3 s, so 3.5 holds the last value,
// 10. Keep slope before the keys gives 3 * -2 = -6, or -3 when limited to one span.
const ExtrapolationCase kExtrapolationCases[] = {
    {"repetition", true, 2, 2, 1.25, 0.25, 0, 0},
    {"repetition beyond the count holds", true, 2, 2, 3.5, NAN, 10, 0},
    {"mirror, first span", true, 3, 3, 1.25, 0.75, 0, 0},
    {"mirror, second span", true, 3, 3, 2.25, 0.25, 0, 0},
    {"cumulative", true, 5, 3, 1.5, 0.5, 0, 10},
    {"cumulative, third span", true, 5, 3, 3.5, 0.5, 0, 30},
    {"cumulative before", false, 5, 3, -0.5, 0.5, 0, -10},
    {"pre repetition", false, 2, 1, -0.25, 0.75, 0, 0},
    {"pre mirror", false, 3, 2, -0.25, 0.25, 0, 0},
    {"keep slope unlimited", false, 4, -1, -2, NAN, -6, 0},
    {"keep slope one span", false, 4, 1, -2, NAN, -3, 0},
    {"keep slope after", true, 4, -1, 3, NAN, 10 + 2 * 20, 0},
    {"keep slope count 0 holds", true, 4, 0, 3, NAN, 10, 0},
    {"repetition count 0 holds", true, 2, 0, 1.5, NAN, 10, 0},
    {"constant", false, 1, 5, -3, NAN, 0, 0},
};

INSTANTIATE_TEST_SUITE_P(Modes, VFCurveExtrapolation, ::testing::ValuesIn(kExtrapolationCases),
                         [](const ::testing::TestParamInfo<ExtrapolationCase>& p) {
                             // GoogleTest accepts only letters, digits and underscores in these
                             // names, while the row names contain spaces and commas.
                             return OzmParamName(p.index, p.param.name);
                         });

// Keys and times at the ends of the tick range, every mode and extreme
// counts: the arithmetic saturates (UBSan checks for overflow) and every
// result is a number.
TEST_F(VFCurveEvaluate, ExtremeTimesAndCountsStayFinite)
{
    // The last pair is a span of two ticks at the bottom of the range: a probe at 3 lies about
    // 4.6e18 spans away, far more than an int can count.
    const OzmInt64 ends[][2] = {{0, 141120000},
                                {-OzmTime::kInfinite, OzmTime::kInfinite},
                                {-5, OzmTime::kInfinite},
                                {-OzmTime::kInfinite, 7},
                                {INT64_MIN + 1, INT64_MIN + 3}};
    // INT64_MIN is included because it has no positive counterpart, so negating it overflows.
    const OzmInt64 probes[] = {INT64_MIN, -OzmTime::kInfinite,   -4611686018427387904LL, -1,
                               3,         4611686018427387904LL, OzmTime::kInfinite};
    for (const auto& end : ends)
    {
        for (int mode = 1; mode <= 6; ++mode)
        {
            for (int count : {0, 1, 3, -1, -2, 0x7FFFFFFF})
            {
                VFCurve curve;
                curve.KeyAdd(OzmTime(end[0]), MakeKey(0, 1, kCubicAuto));
                curve.KeyAdd(OzmTime(end[1]), MakeKey(0, 5, kCubicUser, 2.0f, 2.0f));
                curve.SetPreExtrapolation(mode);
                curve.SetPostExtrapolation(mode);
                curve.SetPreExtrapolationCount(count);
                curve.SetPostExtrapolationCount(count);
                for (OzmInt64 t : probes)
                {
                    OzmFloat v = curve.Evaluate(OzmTime(t));
                    ASSERT_TRUE(std::isfinite(v))
                        << end[0] << " " << end[1] << " mode " << mode << " count " << count << " at " << t;
                    ASSERT_TRUE(std::isfinite(curve.EvaluateRightDerivative(OzmTime(t))));
                    double index = curve.KeyFindExtrapolated(OzmTime(t));
                    // Two keys have indexes 0 and 1, and a position may lie up to half an index
                    // outside them. Written as two comparisons joined by and, the check also fails
                    // on NaN.
                    ASSERT_TRUE(index >= -0.5 && index <= 1.5) << index;
                }
            }
        }
    }
}

// KeyAppend allows keys at one time; every slope and value stays a number.
TEST_F(VFCurveEvaluate, EqualTimeKeysGiveFiniteSlopesAndValues)
{
    const OzmUInt32 modes[] = {kCubicAuto,
                               kCubicAuto | Def::eTangentGenericTimeIndependent,
                               kCubicAuto | Def::eTangentGenericClampProgressive,
                               kCubicAuto | Def::eTangentGenericClamp,
                               kCubicTcb,
                               kCubicUser,
                               kLinear};
    for (OzmUInt32 mode : modes)
    {
        VFCurve curve;
        // Three keys share 1 s with different values, and the last two share both time and value.
        // Dividing by the key distance would therefore give 4 / 0 in the middle and 0 / 0 at the
        // end, where keep slope reads its slope.
        const TimeValue keys[] = {{0, 0}, {1, 1}, {1, 5}, {1, 6}, {2, 2}, {2, 2}};
        for (const TimeValue& k : keys) curve.KeyAppend(Sec(k.mSeconds), k.mValue);
        for (int i = 0; i < curve.KeyGetCount(); ++i)
        {
            VFCurveKey key = MakeKey(0, curve.KeyGetValue(i), mode, 1.0f, 1.0f);
            // KeyAppend takes only a time and a value, so the flags and data follow here; the time
            // and value in the MakeKey result are not passed on.
            curve.KeySetAttr(i, key.mFlags, key.mData);
        }
        curve.KeySetRightTangentWeight(1, 0.7f);
        curve.SetPostExtrapolation(VFCurve::eKeepSlope);
        curve.SetPostExtrapolationCount(-1);
        curve.SetPreExtrapolation(VFCurve::eCumulativeRepetition);
        curve.SetPreExtrapolationCount(4);
        for (int i = 0; i < curve.KeyGetCount(); ++i)
        {
            for (OzmFloat x : {curve.KeyGetLeftDerivative(i), curve.KeyGetRightDerivative(i), curve.KeyGetLeftAuto(i),
                               curve.KeyGetRightAuto(i, true), curve.KeyGetLeftBezierValue(i)})
                ASSERT_TRUE(std::isfinite(x)) << mode << " key " << i;
            // Written after this key's own reads, so later keys are read beside changed neighbours
            // and the sampling below runs on the edited curve.
            curve.KeySetRightDerivative(i, 2.0f);
            curve.KeySetLeftDerivative(i, -2.0f);
        }
        for (double s = -3; s <= 4; s += 0.125)
        {
            ASSERT_TRUE(std::isfinite(curve.Evaluate(Sec(s)))) << mode << " at " << s;
            ASSERT_TRUE(std::isfinite(curve.EvaluateLeftDerivative(Sec(s)))) << mode << " at " << s;
            ASSERT_TRUE(std::isfinite(curve.EvaluateRightDerivative(Sec(s)))) << mode << " at " << s;
        }
        // The keys have indexes 0 to 5, so the range goes one index past each end.
        for (double x = -1; x <= 6; x += 0.25) ASSERT_TRUE(std::isfinite(curve.EvaluateIndex(x)));
    }
}

// At a key the left and right slopes may differ: key 1 arrives with the 2 stored on key 0 and
// leaves with its own -3. Outside the keys, with no extrapolation mode set, the slope is 0. The
// linear segment from 2 s to 4 s rises by 4, which gives 2.
TEST_F(VFCurveEvaluate, SlopesAtTimes)
{
    VFCurve curve;
    curve.KeyAdd(Sec(0), MakeKey(0, 0, kCubicUser, 1.0f, 2.0f));
    curve.KeyAdd(Sec(1), MakeKey(1, 1, kCubicBreak, -3.0f, 0.0f));
    curve.KeyAdd(Sec(2), MakeKey(2, 0, kLinear));
    curve.KeyAdd(Sec(4), MakeKey(4, 4, kLinear));
    EXPECT_EQ(curve.EvaluateLeftDerivative(Sec(1)), 2.0f);
    EXPECT_EQ(curve.EvaluateRightDerivative(Sec(1)), -3.0f);
    EXPECT_EQ(curve.EvaluateLeftDerivative(Sec(-1)), 0.0f);
    EXPECT_EQ(curve.EvaluateRightDerivative(Sec(5)), 0.0f);
    EXPECT_FLOAT_EQ(curve.EvaluateRightDerivative(Sec(3)), 2.0f);
    // These times keep well clear of the keys, so both samples of the difference fall in one
    // segment.
    for (double s : {0.2, 0.5, 1.3, 1.8})
    {
        double h = 1e-4;
        double numeric = (curve.Evaluate(Sec(s + h)) - curve.Evaluate(Sec(s - h))) / (2 * h);
        EXPECT_NEAR(curve.EvaluateRightDerivative(Sec(s)), numeric, 1e-2) << s;
    }
}

// One hint carried across random times gives what a fresh search gives.
TEST_F(VFCurveEvaluate, ResultsDoNotDependOnTheHint)
{
    // A fixed seed repeats the same run each time. The keys end at 999.5 s and the times run from
    // -10 to 1010, so both outsides are hit as well.
    std::mt19937 random(3);
    VFCurve curve;
    const OzmUInt32 modes[] = {kCubicAuto, kCubicUser, kCubicTcb, kLinear, kCubicBreak};
    for (int i = 0; i < 2000; ++i)
        curve.KeyAdd(Sec(i * 0.5), MakeKey(0, OzmFloat(random() % 100), modes[i % 5], 0.5f, -0.5f));
    // A step of 7 against the cycle of 5 modes puts weights on keys of every mode.
    for (int i = 0; i < 2000; i += 7) curve.KeySetRightTangentWeight(i, 0.2f);
    std::uniform_real_distribution<double> when(-10, 1010);
    int hint = 0;
    for (int probe = 0; probe < 5000; ++probe)
    {
        OzmTime t = Sec(when(random));
        int fresh = 0;
        // Compared exactly, not within a tolerance: the hint may change how the segment is found,
        // but not the value.
        ASSERT_EQ(curve.Evaluate(t, &hint), curve.Evaluate(t, &fresh)) << t.Get();
    }
}

// Sequential evaluation is Evaluate with its hint: the same bits and the
// same hint over times sampled forward (on keys, between them, outside
// them), after a jump back, and after a key moves.
TEST_F(VFCurveEvaluate, SequentialEvaluationIsEvaluate)
{
    // Each row pairs an interpolation with extrapolation modes for the two sides; the flags at the
    // end add the cases in which key times are not strictly rising.
    const struct
    {
        const char* name;
        OzmUInt32 flags;
        int pre, post;  // extrapolation modes, counts 2
        bool weighted;
        bool equalTimes;  // two keys share a time
        bool outOfOrder;  // a key time set past the next one
    } rows[] = {
        {"constant", kConstant, VFCurve::eConstant, VFCurve::eConstant, false, false, false},
        {"constant next", kConstant | Def::eConstantNext, VFCurve::eRepetition, VFCurve::eConstant, false, false,
         false},
        {"linear", kLinear, VFCurve::eKeepSlope, VFCurve::eKeepSlope, false, false, false},
        {"cubic user", kCubicUser, VFCurve::eMirrorRepetition, VFCurve::eCumulativeRepetition, false, false, false},
        {"cubic auto", kCubicAuto, VFCurve::eCumulativeRepetition, VFCurve::eMirrorRepetition, false, false, false},
        {"cubic tcb", kCubicTcb, VFCurve::eRepetition, VFCurve::eRepetition, false, false, false},
        {"cubic break, weighted", kCubicBreak, VFCurve::eKeepSlope, VFCurve::eRepetition, true, false, false},
        {"linear, equal times", kLinear, VFCurve::eConstant, VFCurve::eKeepSlope, false, true, false},
        {"cubic, out of order", kCubicUser, VFCurve::eRepetition, VFCurve::eConstant, false, false, true},
    };
    for (const auto& r : rows)
    {
        VFCurve curve;
        // Uneven key times (not on the sample grid) and values.
        const double times[] = {0.0, 0.1, 0.35, 0.4, 1.0, 1.05, 2.0, 2.5};
        for (int i = 0; i < 8; ++i)
            curve.KeyAdd(Sec(times[i]), MakeKey(times[i], OzmFloat((i * 37) % 11) - 4.5f, r.flags, 2.0f, -1.5f));
        if (r.weighted)
            for (int i = 0; i < 8; i += 2) curve.KeySetRightTangentWeight(i, 0.2f + 0.1f * OzmFloat(i));
        if (r.equalTimes) curve.KeyAppend(Sec(2.5), 9.0f);
        // Moves key 3 from 0.4 s to 1.02 s, past key 4 at 1.0 s, so the times are no longer
        // sorted.
        if (r.outOfOrder) curve.KeySetTime(3, Sec(1.02));
        curve.SetPreExtrapolation(r.pre);
        curve.SetPreExtrapolationCount(2);
        curve.SetPostExtrapolation(r.post);
        curve.SetPostExtrapolationCount(2);
        // Frames of 1/30 s and of 1/20 s (which land on the keys at 0.1,
        // 0.35, 0.4, 1.05 ...), forward from before the keys to after them,
        // then back and forward again, with an edit on the way.
        std::vector<OzmTime> when = {Sec(-1.0)};
        for (double s : times) when.push_back(Sec(s));  // key after key
        for (int f = -40; f <= 110; ++f) when.push_back(Sec(f / 30.0));
        for (int f = -10; f <= 70; ++f) when.push_back(Sec(f / 20.0));
        for (int f = -50; f <= 400; ++f) when.push_back(Sec(f / 137.0));
        for (double s : {1.0, 1.0, 1.04, 0.1, 0.05, 0.1, 0.2, 0.35}) when.push_back(Sec(s));
        // Each evaluator updates a hint of its own, so the two can be compared after every call.
        int refHint = 0, hint = 0;
        VFCurveCursor cursor;
        for (size_t i = 0; i < when.size(); ++i)
        {
            // The index depends on the lists above: 1 + 8 + 151 entries come before the 1/20 s
            // frames, so 209 is frame 39, at 1.95 s, and the call before it was at 1.9 s. Both lie
            // between key 5 and key 6 at 2.0 s, before and after key 5 moves from 1.05 s to 1.5 s,
            // so anything kept for that segment is out of date. Changing the lists means working
            // out this number again.
            if (i == 209) curve.KeySetTime(5, Sec(1.5));  // inside the segment of the last time
            const OzmFloat expected = curve.Evaluate(when[i], &refHint);
            const OzmFloat value = curve.EvaluateSequential(when[i], &hint, cursor);
            // Comparing bits also tells 0.0 from -0.0, which an ordinary float comparison treats
            // as equal.
            ASSERT_EQ(std::bit_cast<std::uint32_t>(value), std::bit_cast<std::uint32_t>(expected))
                << r.name << " at " << when[i].Get();
            ASSERT_EQ(hint, refHint) << r.name << " at " << when[i].Get();
        }
    }
    // A key on every frame, across the blocks keys are stored in, sampled
    // on the keys and between them.
    VFCurve dense;
    for (int f = 0; f < 100; ++f) dense.KeyAdd(Sec(f / 30.0), MakeKey(f / 30.0, OzmFloat(f % 7), kLinear));
    int refHint = 0, hint = 0;
    VFCurveCursor cursor;
    // Even steps fall exactly on keys and odd ones halfway between. The last key is at step 198,
    // so the run starts before the first key and ends after the last.
    for (int half = -2; half <= 202; ++half)
    {
        const OzmTime t = Sec(half / 60.0);
        const OzmFloat expected = dense.Evaluate(t, &refHint);
        ASSERT_EQ(std::bit_cast<std::uint32_t>(dense.EvaluateSequential(t, &hint, cursor)),
                  std::bit_cast<std::uint32_t>(expected))
            << "dense at " << half;
        ASSERT_EQ(hint, refHint) << "dense at " << half;
    }
}

}  // namespace
