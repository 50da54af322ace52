/*
 * Checks the curve operations that rewrite many keys at once: replacing a range, writing whole
 * keys, resampling and splicing. The tests build small curves, run one operation and compare key
 * times as exact integers, then values, slopes and weights. Keys can share reference-counted
 * attribute records, so several tests also check that the source curve, or a neighbouring key, is
 * unchanged after the edit. The joins at both ends of an edited span get the closest attention,
 * since there the old curve's slopes and weights must carry over to new neighbours. The pools are
 * set up before each test body creates its curves.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "animation/curve/vf_curve.h"
#include "vf_curve_fixture.h"

namespace {

using Def = OzmAnimCurveDef;

class VFCurveRange : public ::testing::Test
{
protected:
    // Runs before each test body, so the pools are ready before the first key or attribute record
    // is made.
    void SetUp() override { VFCurvePoolsInit(); }
};

// Integer times let the tests compare whole key lists exactly, with no tolerance, and one
// comparison covers both the count and the order.
std::vector<OzmInt64> Times(const VFCurve& curve)
{
    std::vector<OzmInt64> times;
    for (int i = 0; i < curve.KeyGetCount(); ++i) times.push_back(curve.KeyGetTime(i).Get());
    return times;
}

std::vector<OzmInt64> SecTimes(std::initializer_list<double> seconds)
{
    std::vector<OzmInt64> times;
    for (double s : seconds) times.push_back(Sec(s).Get());
    return times;
}

// Passed as the last argument of the range calls, it leaves the source keys at their own times.
const OzmTime kNoTime(0);

// ---------------------------------------------------------------------------
// Range replacement

TEST_F(VFCurveRange, ReplaceRangeSwapsTheSpanAndKeepsTheRest)
{
    for (bool exact : {true, false})
    {
        SCOPED_TRACE(exact);
        VFCurve curve, source;
        FillCurve(curve, {{9, 1}, {10, 2}, {11.5, 3}, {13, 4}, {14, 5}}, kLinear);
        FillCurve(source, {{1, 100}, {2, 200}}, kLinear);
        // The last argument shifts the source by 10, so its span 0 to 3 covers 10 to 13 in the
        // curve. The keys at 10, 11.5 and 13 go, which shows that both ends are included, and the
        // source keys at 1 and 2 land at 11 and 12. Both values of the exact flag must agree here.
        curve.ReplaceRange(source, Sec(0), Sec(3), exact, false, Sec(10));
        EXPECT_EQ(Times(curve), SecTimes({9, 11, 12, 14}));
        EXPECT_EQ(curve.KeyGetValue(0), 1.0f);
        EXPECT_EQ(curve.KeyGetValue(1), 100.0f);
        EXPECT_EQ(curve.KeyGetValue(2), 200.0f);
        EXPECT_EQ(curve.KeyGetValue(3), 5.0f);
    }
}

TEST_F(VFCurveRange, ReplaceRangeJoinsTakeTheSlopesTheCurveHad)
{
    VFCurve curve, source;
    // A straight line with slope (100 - 0) / 10 = 10. The new keys lie on it but carry slopes of
    // 0, so a join that took its slope from the source would read 0 instead of 10.
    FillCurve(curve, {{0, 0}, {10, 100}}, kLinear);
    source.KeyAdd(Sec(4), MakeKey(4, 40, kCubicUser, 0.0f, 0.0f));
    source.KeyAdd(Sec(6), MakeKey(6, 60, kCubicUser, 0.0f, 0.0f));
    curve.ReplaceRange(source, Sec(4), Sec(6), true, false, kNoTime);
    ASSERT_EQ(curve.KeyGetCount(), 4);
    EXPECT_FLOAT_EQ(curve.KeyGetLeftDerivative(1), 10.0f);
    EXPECT_FLOAT_EQ(curve.KeyGetRightDerivative(2), 10.0f);
}

// Long spans across block boundaries, growing and shrinking the curve: the
// keys after the span move once, and the key after it keeps the left weight
// it had, now on the join with the first new key.
TEST_F(VFCurveRange, ReplaceRangeAcrossBlocksKeepsTheRestAndTheNextKeysWeight)
{
    // Replacing 100 keys with 150 makes the curve longer, to 450 keys; 60 and 2 make it shorter,
    // to 360 and 302.
    for (int added : {150, 60, 2})
    {
        SCOPED_TRACE(added);
        VFCurve curve, source;
        for (int i = 0; i < 400; ++i)
            curve.KeyAdd(Sec(i), MakeKey(i, OzmFloat(i % 7), kCubicUser, OzmFloat(i % 5), OzmFloat(i % 3)));
        // Keys 100 to 199 are replaced; key 200 has a weighted left tangent.
        curve.KeySetLeftTangentWeightedMode(200, true);
        curve.KeySetLeftTangentWeight(200, 0.25f);
        // The weight is read back instead of being compared with 0.25, because weights are stored
        // as 16-bit numbers and may come back slightly changed.
        const OzmFloat weight = curve.KeyGetLeftTangentWeight(200);
        for (int j = 0; j < added; ++j)
        {
            // The new times are spread strictly between 99.5 and 199.5, so none of them falls on
            // an end of the span or leaves it.
            double t = 99.5 + 100.0 * (j + 1) / (added + 1);
            source.KeyAdd(Sec(t), MakeKey(t, 1000.0f + OzmFloat(j), kLinear));
        }
        curve.ReplaceRange(source, Sec(99.5), Sec(199.5), true, false, kNoTime);
        ASSERT_EQ(curve.KeyGetCount(), 300 + added);
        for (int i = 0; i < 100; ++i) ASSERT_EQ(curve.KeyGetTime(i).Get(), Sec(i).Get()) << i;
        // Old values run from 0 to 6 and new ones start at 1000, so a key copied to the wrong
        // place cannot pass by chance.
        for (int j = 0; j < added; ++j) ASSERT_EQ(curve.KeyGetValue(100 + j), 1000.0f + OzmFloat(j)) << j;
        for (int i = 200; i < 400; ++i)
        {
            // An old key i past the span moves by the difference in count: with 150 added, key 200
            // is now at index 250.
            ASSERT_EQ(curve.KeyGetTime(i - 100 + added).Get(), Sec(i).Get()) << i;
            ASSERT_EQ(curve.KeyGetValue(i - 100 + added), OzmFloat(i % 7)) << i;
        }
        // Index 100 is the first new key, which now ends the segment coming from key 99. The
        // weight was read at key 200, which ended the replaced stretch.
        EXPECT_EQ(curve.KeyGetLeftTangentWeight(100), weight);
    }
}

TEST_F(VFCurveRange, OffsetsMirrorValuesAndUserSlopes)
{
    VFCurve curve, source;
    FillCurve(curve, {{0, 7}, {10, 5}, {12, 6}}, kLinear);
    source.KeyAdd(Sec(1), MakeKey(1, 30, kCubicUser, 2.0f, 3.0f));
    source.KeyAdd(Sec(2), MakeKey(2, 40, kCubicUser, 4.0f, 5.0f));
    // Infinite ends: the span is the source's keys and the joins stay alone.
    curve.ReplaceRangeWithOffsets(source, OzmTime(-OzmTime::kInfinite), OzmTime(OzmTime::kInfinite), 180.0f, 360.0f,
                                  true, false, true, false, kNoTime);
    ASSERT_EQ(Times(curve), SecTimes({0, 1, 2, 10, 12}));
    // Values are mirrored around the offset: 180 - 30 = 150 and 180 - 40 = 140.
    EXPECT_EQ(curve.KeyGetValue(1), 150.0f);
    EXPECT_EQ(curve.KeyGetValue(2), 140.0f);
    // Mirroring the values reverses their slopes, so both stored slopes of a user key must change
    // sign with them.
    EXPECT_EQ(curve.KeyGetDataFloat(1, 0), -2.0f);
    EXPECT_EQ(curve.KeyGetDataFloat(1, 1), -3.0f);
    EXPECT_EQ(curve.KeyGetDataFloat(2, 0), -4.0f);
    // The rest moves by the rest offset; the source keeps its own records.
    EXPECT_EQ(curve.KeyGetValue(3), 365.0f);
    EXPECT_EQ(curve.KeyGetValue(4), 366.0f);
    // The key before the span keeps its value; the rest offset of 360 applies only after the span.
    EXPECT_EQ(curve.KeyGetValue(0), 7.0f);
    EXPECT_EQ(source.KeyGetDataFloat(0, 0), 2.0f);
    EXPECT_EQ(source.KeyGetValue(0), 30.0f);
}

TEST_F(VFCurveRange, ScaledRunsFromStartScaleToStopScale)
{
    VFCurve curve, source;
    FillCurve(curve, {{0, 1}, {5, 1}}, kLinear);
    FillCurve(source, {{1, 10}, {1.5, 10}, {2, 10}}, kLinear);
    curve.ReplaceRangeScaled(source, Sec(1), Sec(2), 1.0f, 2.0f, true, false, kNoTime);
    ASSERT_EQ(Times(curve), SecTimes({0, 1, 1.5, 2, 5}));
    EXPECT_FLOAT_EQ(curve.KeyGetValue(1), 10.0f);
    // The scale runs evenly from 1 at time 1 to 2 at time 2. Halfway, at 1.5, it is 1.5, which
    // turns 10 into 15.
    EXPECT_FLOAT_EQ(curve.KeyGetValue(2), 15.0f);
    EXPECT_FLOAT_EQ(curve.KeyGetValue(3), 20.0f);

    // A span that narrows to one key takes the start scale, not 0/0.
    VFCurve one, single;
    FillCurve(one, {{0, 1}, {5, 1}}, kLinear);
    FillCurve(single, {{3, 4}}, kLinear);
    // The only key sits at the stop time, yet it takes the start scale: 4 * 2 = 8, not 4 * 3 = 12.
    // The scale therefore runs between the first and last key copied, not between the times passed
    // in.
    one.ReplaceRangeScaled(single, Sec(2.5), Sec(3), 2.0f, 3.0f, true, false, kNoTime);
    ASSERT_EQ(Times(one), SecTimes({0, 3, 5}));
    EXPECT_EQ(one.KeyGetValue(1), 8.0f);
}

TEST_F(VFCurveRange, EmptySourceWithBoundaryKeysLeavesAFlatStep)
{
    VFCurve curve, source;
    // The value equals the time on this line, so the checks outside the span can use t itself as
    // the expected value.
    FillCurve(curve, {{0, 0}, {10, 10}}, kLinear);
    // With no keys to copy, the source's default value is what fills the span.
    source.SetDefaultValue(7.0f);
    curve.ReplaceRange(source, Sec(3), Sec(6), true, true, kNoTime);
    int hint = 0;
    for (double t : {3.0, 3.5, 4.5, 5.9, 6.0}) EXPECT_NEAR(curve.Evaluate(Sec(t), &hint), 7.0f, 1e-4f) << t;
    // Outside the span the old line must be unchanged right up to the joins. The hint left by the
    // call at 6.0 goes into the one at 0.0, so the result must also hold when time jumps back.
    for (double t : {0.0, 1.0, 2.5, 7.0, 9.0, 10.0}) EXPECT_NEAR(curve.Evaluate(Sec(t), &hint), t, 1e-4f) << t;
    // Without boundary keys the span is only emptied.
    VFCurve plain;
    FillCurve(plain, {{0, 0}, {4, 4}, {10, 10}}, kLinear);
    plain.ReplaceRange(source, Sec(3), Sec(6), true, false, kNoTime);
    EXPECT_EQ(Times(plain), SecTimes({0, 10}));
}

TEST_F(VFCurveRange, ReplacingFromItselfReadsTheKeysBeforeRemovingThem)
{
    VFCurve curve;
    FillCurve(curve, {{0, 0}, {1, 1}, {2, 2}, {3, 3}}, kLinear);
    // The keys at 1 and 2 move to 2 and 3, so the span being cleared contains the key at 2, which
    // is also a source. Clearing it first would lose the value 2 expected at time 3.
    curve.ReplaceRange(curve, Sec(1), Sec(2), true, false, Sec(1));
    EXPECT_EQ(Times(curve), SecTimes({0, 1, 2, 3}));
    EXPECT_EQ(curve.KeyGetValue(2), 1.0f);
    EXPECT_EQ(curve.KeyGetValue(3), 2.0f);
}

// ---------------------------------------------------------------------------
// Whole-key writes

TEST_F(VFCurveRange, KeyWriteClampsWeightsAndStaysInsideTheRoomMade)
{
    struct Case
    {
        // The stored numbers fit a scale of 9999 with the fraction dropped: 0.5 gives 4999.5 and
        // is stored as 4999. Zero and negative weights end at 1, and weights that are too large
        // end at 9899.
        OzmFloat mWeight;
        OzmInt16 mStored;
    } cases[] = {{0.0f, 1}, {1.5f, 9899}, {0.5f, 4999}, {-3.0f, 1}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.mWeight);
        VFCurve curve;
        // KeyWrite does not make room itself, so the buffer has to be sized first.
        ASSERT_TRUE(curve.ResizeKeyBuffer(2, true));
        ASSERT_TRUE(curve.KeyWrite(0, Sec(1), 3.0f, kCubic, Def::eTangentUser, 1.0f, 2.0f, Def::eWeightedAll, c.mWeight,
                                   c.mWeight, 0.5f, -0.25f));
        VFCurveKey key = curve.KeyGet(0);
        EXPECT_EQ(key.GetDataShort(0), c.mStored);
        EXPECT_EQ(key.GetDataShort(1), c.mStored);
        EXPECT_EQ(key.GetDataShort(2), 4999);
        // The last two arguments use the same scale but may be negative: -0.25 gives -2499.75, cut
        // toward zero to -2499.
        EXPECT_EQ(key.GetDataShort(3), -2499);
        EXPECT_EQ(key.mFlags, kCubicUser | Def::eWeightedAll);
        EXPECT_EQ(key.mValue, 3.0f);
        EXPECT_EQ(key.mTime, Sec(1).Get());
    }
    VFCurve curve;
    ASSERT_TRUE(curve.ResizeKeyBuffer(1, true));
    int room = curve.GetKeyCapacity();
    // Index 1, the capacity itself and -1 are all refused, and a refused write must not change the
    // key count. Index 0 is accepted further down.
    EXPECT_FALSE(curve.KeyWrite(1, Sec(1), 0, kCubic, 0, 0, 0, 0, 0.3f, 0.3f, 0, 0));
    EXPECT_FALSE(curve.KeyWrite(room, Sec(1), 0, kCubic, 0, 0, 0, 0, 0.3f, 0.3f, 0, 0));
    EXPECT_FALSE(curve.KeyWrite(-1, Sec(1), 0, kCubic, 0, 0, 0, 0, 0.3f, 0.3f, 0, 0));
    EXPECT_EQ(curve.KeyGetCount(), 0);
    // Auto on a cubic key is time independent.
    ASSERT_TRUE(curve.KeyWrite(0, Sec(1), 0, kCubic, Def::eTangentAuto, 0, 0, 0, 0.3f, 0.3f, 0, 0));
    EXPECT_EQ(curve.KeyGetFlags(0), kCubicAuto | Def::eTangentGenericTimeIndependent);
}

TEST_F(VFCurveRange, SettingCubicInterpolationResetsWeightsOfAnotherKind)
{
    VFCurve curve;
    VFCurveKey key = MakeKey(0, 1, kLinear | Def::eWeightedAll);
    // A linear key with weighted flags and a stored number of 100, which would be read as a tiny
    // weight if it survived the change to cubic.
    key.SetDataShort(0, 100);
    curve.KeyAdd(Sec(0), key);
    curve.KeyAdd(Sec(1), key);  // shares nothing with key 0 afterwards
    curve.KeySetInterpolationBits(0, kCubic);
    VFCurveKey changed = curve.KeyGet(0);
    // The mask picks out the interpolation bits, so the weight flags can be checked separately on
    // the next line.
    EXPECT_EQ(changed.mFlags & 0xE, kCubic);
    EXPECT_EQ(changed.mFlags & Def::eWeightedAll, 0u);
    // 3333 is one third on the 9999 scale, the weight a cubic key has by default.
    EXPECT_EQ(changed.GetDataShort(0), 3333);
    // Key 1 was added from the same key data, so this fails if the change is written to a record
    // that both keys use.
    EXPECT_EQ(curve.KeyGet(1).mFlags, kLinear | Def::eWeightedAll);
}

// ---------------------------------------------------------------------------
// Resampling

TEST_F(VFCurveRange, ResampleTakesTheStopKeyOnlyWhenAsked)
{
    VFCurve curve;
    FillCurve(curve, {{0, 0}, {1, 10}}, kLinear);
    for (bool stopKey : {true, false})
    {
        SCOPED_TRACE(stopKey);
        VFCurve samples;
        ASSERT_TRUE(curve.ResampleTo(samples, Sec(0), Sec(1), Sec(0.3), kCubic, Def::eTangentAuto, stopKey));
        // With a period of 0.3 the samples fall at 0, 0.3, 0.6 and 0.9, and the stop at 1 is off
        // that grid. The times are multiples of the converted period, because converting 0.6
        // directly could round differently.
        std::vector<OzmInt64> expected = {0, Sec(0.3).Get(), 2 * Sec(0.3).Get(), 3 * Sec(0.3).Get()};
        if (stopKey) expected.push_back(Sec(1).Get());
        EXPECT_EQ(Times(samples), expected);
        for (int i = 0; i < samples.KeyGetCount(); ++i)
        {
            EXPECT_NEAR(samples.KeyGetValue(i), curve.Evaluate(samples.KeyGetTime(i)), 1e-5f);
            EXPECT_EQ(samples.KeyGetFlags(i), kCubicAuto | Def::eTangentGenericTimeIndependent);
        }
    }
}

TEST_F(VFCurveRange, ResampleRefusesSpansItCannotFill)
{
    VFCurve curve, samples;
    FillCurve(curve, {{0, 0}, {1, 10}}, kLinear);
    // The output starts with a key at 5, so each refusal can be shown to leave it untouched, not
    // cleared or half filled.
    FillCurve(samples, {{5, 5}}, kLinear);
    struct Case
    {
        const char* mName;
        // A period of one time unit over 100 seconds asks for about 14 billion samples, more than
        // a 32-bit key index can count. In the last case both ends are just short of infinite, but
        // their distance is nearly twice kInfinite.
        OzmTime mStart, mStop, mPeriod;
    } cases[] = {
        {"empty", Sec(1), Sec(1), Sec(0.1)},
        {"backward", Sec(1), Sec(0), Sec(0.1)},
        {"zero period", Sec(0), Sec(1), OzmTime(0)},
        {"infinite stop", Sec(0), OzmTime(OzmTime::kInfinite), Sec(1)},
        {"infinite start", OzmTime(-OzmTime::kInfinite), Sec(0), Sec(1)},
        {"too many samples", Sec(0), Sec(100), OzmTime(1)},
        {"span overflows", OzmTime(-OzmTime::kInfinite + 1), OzmTime(OzmTime::kInfinite - 1), Sec(1)},
    };
    for (const Case& c : cases)
    {
        EXPECT_FALSE(curve.ResampleTo(samples, c.mStart, c.mStop, c.mPeriod, kCubic, Def::eTangentAuto, true))
            << c.mName;
        EXPECT_FALSE(curve.ResampleToKeepingTangents(samples, c.mStart, c.mStop, c.mPeriod, true)) << c.mName;
        EXPECT_EQ(Times(samples), SecTimes({5})) << c.mName;
    }
}

TEST_F(VFCurveRange, ResampleKeepingTangentsFollowsTheKeyKinds)
{
    VFCurve curve;
    curve.KeyAdd(Sec(0), MakeKey(0, 0, kCubicUser, 5.0f, -5.0f));
    curve.KeyAdd(Sec(1), MakeKey(1, 4, kLinear));
    curve.KeyAdd(Sec(2), MakeKey(2, 0, kCubicTcb));
    curve.KeyAdd(Sec(3), MakeKey(3, 2, kCubicUser));
    VFCurve samples;
    ASSERT_TRUE(curve.ResampleToKeepingTangents(samples, Sec(0), Sec(2.9), Sec(0.25), true));
    // Steps of 0.25 give 12 samples from 0 to 2.75, and the stop key at 2.9 is the thirteenth.
    ASSERT_EQ(samples.KeyGetCount(), 13);
    EXPECT_EQ(samples.KeyGetTime(12), Sec(2.9));
    // Samples 1, 4 and 8 lie at 0.25, 1 and 2, so each is governed by a different source key:
    // user, linear and TCB. The TCB stretch comes out with automatic tangents.
    EXPECT_EQ(samples.KeyGetTangentMode(1), Def::eTangentUser);
    EXPECT_EQ(samples.KeyGetInterpolation(4), kLinear);
    EXPECT_EQ(samples.KeyGetTangentMode(8, true), Def::eTangentAuto | Def::eTangentGenericTimeIndependent);
    // User samples carry the curve's slopes: the samples reproduce the first
    // segment closely between them.
    EXPECT_NEAR(samples.KeyGetRightDerivative(1), curve.EvaluateRightDerivative(Sec(0.25)), 1e-3f);
    int hint = 0;
    // Steps of 0.05 up to 0.75 stay inside the first segment and mostly fall between samples,
    // where only correct slopes keep the error small.
    for (int i = 0; i <= 15; ++i)
        EXPECT_NEAR(samples.Evaluate(Sec(i * 0.05), &hint), curve.Evaluate(Sec(i * 0.05)), 2e-3f) << i;
}

// ---------------------------------------------------------------------------
// Splicing

TEST_F(VFCurveRange, SpliceKeepsKeysOutsideTheSpan)
{
    VFCurve curve, span;
    FillCurve(curve, {{0, 0}, {0.2, 2}, {0.5, 5}, {0.8, 8}, {1.0, 10}}, kLinear);
    FillCurve(span, {{0.4, -4}, {0.45, -4.5}, {0.6, -6}}, kLinear);
    VFCurve result;
    ASSERT_TRUE(curve.Splice(span, result));
    // The span runs from 0.4 to 0.6, so the curve's key at 0.5 disappears even though the span has
    // no key at that time.
    EXPECT_EQ(Times(result), SecTimes({0, 0.2, 0.4, 0.45, 0.6, 0.8, 1.0}));
    EXPECT_EQ(result.KeyGetValue(2), -4.0f);
    EXPECT_EQ(result.KeyGetValue(5), 8.0f);
    // Into the curve itself, and with an empty span (a copy).
    ASSERT_TRUE(curve.Splice(span, curve));
    EXPECT_EQ(Times(curve), Times(result));
    VFCurve empty, copy;
    ASSERT_TRUE(result.Splice(empty, copy));
    EXPECT_EQ(Times(copy), Times(result));
    // A span covering every key replaces them all.
    VFCurve wide, all;
    FillCurve(wide, {{-1, 1}, {2, 2}}, kLinear);
    ASSERT_TRUE(result.Splice(wide, all));
    EXPECT_EQ(Times(all), SecTimes({-1, 2}));
}

// The curve's 16 equal records stay apart (too few keys to merge); the
// result is long enough, so its equal neighbours come to share one record,
// except the two keys the joins rewrite. Splicing again into the same result
// lets its old records go.
TEST_F(VFCurveRange, SpliceMergesEqualRecordsAroundTheEditedJoins)
{
    VFCurve curve, span, result;
    for (int i = 0; i < 16; ++i) curve.KeyAdd(Sec(i), MakeKey(i, OzmFloat(i), kCubicUser, 0.5f, 0.5f));
    for (int j = 0; j < 10; ++j) span.KeyAdd(Sec(5.5 + 0.5 * j), MakeKey(5.5 + 0.5 * j, 0.0f, kCubicUser, 2.0f, 2.0f));
    ASSERT_NE(curve.KeyGetRecord(0)->mAttr, curve.KeyGetRecord(1)->mAttr);
    // Captures the result by reference, so each round reads the records of the latest splice.
    auto attr = [&](int i) { return result.KeyGetRecord(i)->mAttr; };
    for (int round = 0; round < 2; ++round)
    {
        SCOPED_TRACE(round);
        ASSERT_TRUE(curve.Splice(span, result));
        // The span covers 5.5 to 10, which drops the curve's keys 6 to 10. That leaves 6 keys
        // before it, 10 from the span and 5 after it, 21 in all.
        ASSERT_EQ(result.KeyGetCount(), 21);
        EXPECT_EQ(result.GetChangeCount(), 0);
        VFCurveKeyAttr* head = curve.KeyGetRecord(0)->mAttr;
        VFCurveKeyAttr* middle = span.KeyGetRecord(0)->mAttr;
        VFCurveKeyAttr* tail = curve.KeyGetRecord(11)->mAttr;
        for (int i = 0; i <= 4; ++i) EXPECT_EQ(attr(i), head) << i;
        for (int i = 6; i <= 14; ++i) EXPECT_EQ(attr(i), middle) << i;
        for (int i = 16; i <= 20; ++i) EXPECT_EQ(attr(i), tail) << i;
        // The joins' keys hold records of their own.
        EXPECT_EQ(VFCurveKeyAttrPool::GetRefCount(attr(5)), 1);
        EXPECT_EQ(VFCurveKeyAttrPool::GetRefCount(attr(15)), 1);
        // Five result keys plus the curve's key 0 make 6; nine plus the span's key 0 make 10; five
        // plus the curve's key 11 make 6. The second round must give the same counts, which fails
        // if the old result keeps its references.
        EXPECT_EQ(VFCurveKeyAttrPool::GetRefCount(head), 6);
        EXPECT_EQ(VFCurveKeyAttrPool::GetRefCount(middle), 10);
        EXPECT_EQ(VFCurveKeyAttrPool::GetRefCount(tail), 6);
        // The curve's own keys 1 to 4 are not merged: the result refers to key 0's record in their
        // place.
        for (int i = 1; i <= 4; ++i) EXPECT_EQ(VFCurveKeyAttrPool::GetRefCount(curve.KeyGetRecord(i)->mAttr), 1) << i;
    }
}

TEST_F(VFCurveRange, SpliceCarriesUserSlopesOverTheJoins)
{
    VFCurve curve, span;
    curve.KeyAdd(Sec(0), MakeKey(0, 0, kCubicUser, 3.0f, 1.0f));
    curve.KeyAdd(Sec(1), MakeKey(1, 1, kCubicUser, 2.0f, 4.0f));
    curve.KeyAdd(Sec(2), MakeKey(2, 0, kCubicUser, 0.0f, 0.0f));
    FillCurve(span, {{0.5, 9}, {1.5, 9}}, kLinear);
    VFCurve result;
    ASSERT_TRUE(curve.Splice(span, result));
    ASSERT_EQ(Times(result), SecTimes({0, 0.5, 1.5, 2}));
    // The second stored slope belongs to the end of a key's segment. Key 0's segment now ends at
    // 0.5, so the 1.0 it held is replaced by the curve's slope at that time.
    EXPECT_FLOAT_EQ(result.KeyGetDataFloat(0, 1), curve.EvaluateRightDerivative(Sec(0.5)));
    // The span's last key was linear, but it now leads back into the curve and so becomes cubic
    // with separate slopes on each side.
    EXPECT_EQ(result.KeyGetFlags(2) & 0x0F0E, kCubic | Def::eTangentBreak);
    EXPECT_FLOAT_EQ(result.KeyGetDataFloat(2, 0), curve.EvaluateLeftDerivative(Sec(1.5)));
    // The segment still arrives at the key at 2, so it keeps the arriving slope of 4 that the
    // dropped key at 1 held.
    EXPECT_FLOAT_EQ(result.KeyGetDataFloat(2, 1), 4.0f);
    // The span's own record is not changed through the result.
    EXPECT_EQ(span.KeyGetFlags(1), kLinear);
}

}  // namespace
