/*
 * Tests adding a key to a curve through a candidate: a time and value are set first, then a commit
 * turns them into a key or changes the key already there. The value is either given outright or
 * taken from the curve by EvaluateCandidate. In insert mode the new key must leave the curve's
 * shape as it was, so those tests sample the curve before and after and compare. The other
 * continuity modes are checked by the tangents they leave on the new key.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <random>
#include <string>
#include <vector>

#include "animation/curve/vf_curve.h"
#include "vf_curve_fixture.h"

namespace {

using Def = OzmAnimCurveDef;

class VFCurveCandidate : public ::testing::Test
{
protected:
    void SetUp() override { VFCurvePoolsInit(); }
};

// Samples both ends as well, so count must be at least 2: from 0 to 3 with 61 samples the step is
// 3 / 60 = 0.05 seconds. The hint is carried from one evaluation to the next while the times rise.
std::vector<OzmFloat> Sample(VFCurve& curve, double from, double to, int count)
{
    std::vector<OzmFloat> values;
    int hint = 0;
    for (int i = 0; i < count; ++i) values.push_back(curve.Evaluate(Sec(from + (to - from) * i / (count - 1)), &hint));
    return values;
}

// Sets the value explicitly, so the new key may lie off the curve. Tests that need a key on the
// curve call EvaluateCandidate instead.
bool Commit(VFCurve& curve, double seconds, OzmFloat value, OzmUInt32 interpolation, OzmUInt32 mode,
            OzmUInt32 continuity, bool keepTangents = true)
{
    curve.SetCandidate(Sec(seconds), value);
    return curve.CommitCandidate(nullptr, interpolation, mode, continuity, keepTangents, OzmTime(OzmTime::kInfinite),
                                 0.0);
}

// Insert mode promises an unchanged shape, so on an existing key the value of 99 is refused rather
// than written. The refused commit still uses up its candidate.
TEST_F(VFCurveCandidate, CommitWithoutCandidateOrOnAKeyInInsertModeChangesNothing)
{
    VFCurve curve;
    FillCurve(curve, {{0, 0}, {1, 10}, {2, 0}}, kCubicAuto);
    EXPECT_FALSE(curve.CommitCandidate(nullptr, kCubic, Def::eTangentAuto, VFCurve::eContinuitySmooth, true,
                                       OzmTime(OzmTime::kInfinite), 0.0));
    std::vector<OzmFloat> before = Sample(curve, 0, 2, 50);
    EXPECT_FALSE(Commit(curve, 1, 99.0f, kCubic, Def::eTangentAuto, VFCurve::eContinuityInsert));
    EXPECT_EQ(curve.KeyGetCount(), 3);
    EXPECT_EQ(Sample(curve, 0, 2, 50), before);
    EXPECT_FALSE(curve.HasCandidate());
}

// The linear interpolation passed in is ignored, as the key keeps its own flags and slopes. Data
// slot 0 holds the key's right slope and slot 1 the left slope of the next key, so the left side
// of key 1 is read from key 0.
TEST_F(VFCurveCandidate, OnAKeyWithoutKeepingTangentsOnlyTheValueChanges)
{
    VFCurve curve;
    curve.KeyAdd(Sec(0), MakeKey(0, 0, kCubicUser, 1.0f, 2.0f));
    curve.KeyAdd(Sec(1), MakeKey(1, 10, kCubicUser, 3.0f, 4.0f));
    curve.KeyAdd(Sec(2), MakeKey(2, 0, kCubicUser, 5.0f, 6.0f));
    VFCurveKey old = curve.KeyGet(1);
    EXPECT_TRUE(Commit(curve, 1, 7.0f, kLinear, 0, VFCurve::eContinuitySmooth, false));
    VFCurveKey now = curve.KeyGet(1);
    EXPECT_EQ(curve.KeyGetCount(), 3);
    EXPECT_EQ(now.mValue, 7.0f);
    EXPECT_EQ(now.mTime, old.mTime);
    EXPECT_EQ(now.mFlags, old.mFlags);
    EXPECT_EQ(now.GetDataFloat(0), 3.0f);
    EXPECT_EQ(curve.KeyGetDataFloat(0, 1), 2.0f);
}

TEST_F(VFCurveCandidate, AStraightLineOfAutoKeysStaysStraight)
{
    for (OzmUInt32 continuity : {OzmUInt32(VFCurve::eContinuitySmooth), OzmUInt32(VFCurve::eContinuityInsert)})
    {
        SCOPED_TRACE(continuity);
        VFCurve curve;
        FillCurve(curve, {{0, 0}, {2, 20}}, kCubicAuto);
        curve.EvaluateCandidate(Sec(0.5));
        EXPECT_TRUE(curve.CommitCandidate(nullptr, kCubic, Def::eTangentAuto, continuity, true,
                                          OzmTime(OzmTime::kInfinite), 0.0));
        ASSERT_EQ(curve.KeyGetCount(), 3);
        EXPECT_EQ(curve.KeyGetTime(1), Sec(0.5));
        int hint = 0;
        for (int i = 0; i <= 40; ++i) EXPECT_NEAR(curve.Evaluate(Sec(i * 0.05), &hint), i * 0.5f, 1e-4f) << i;
    }
}

// With weights of a third, time runs evenly along the segment, and its control points lie at 0,
// 1/3, 2/3 and 1. Splitting at the middle puts those of the first half at 0, 1/6, 1/3 and 1/2,
// which are thirds of the half again; the second half mirrors it.
TEST_F(VFCurveCandidate, InsertIntoAWeightedSegmentOfThirdsGivesFourThirds)
{
    VFCurve curve;
    OzmUInt32 weighted = kCubicUser | Def::eWeightedAll;
    curve.KeyAdd(Sec(0), MakeKey(0, 0, weighted, 4.0f, -2.0f));
    curve.KeyAdd(Sec(1), MakeKey(1, 10, weighted, 0.0f, 0.0f));
    std::vector<OzmFloat> before = Sample(curve, 0, 1, 101);
    curve.EvaluateCandidate(Sec(0.5));
    ASSERT_TRUE(curve.CommitCandidate(nullptr, kCubic, Def::eTangentUser, VFCurve::eContinuityInsert, true,
                                      OzmTime(OzmTime::kInfinite), 0.0));
    ASSERT_EQ(curve.KeyGetCount(), 3);
    EXPECT_TRUE(curve.KeyIsRightTangentWeighted(0));
    EXPECT_TRUE(curve.KeyIsLeftTangentWeighted(1));
    EXPECT_TRUE(curve.KeyIsRightTangentWeighted(1));
    EXPECT_TRUE(curve.KeyIsLeftTangentWeighted(2));
    // Within one step of the stored weights (1/9999).
    EXPECT_NEAR(curve.KeyGetRightTangentWeight(0), 1.0f / 3, 1.5e-4f);
    EXPECT_NEAR(curve.KeyGetLeftTangentWeight(1), 1.0f / 3, 1.5e-4f);
    EXPECT_NEAR(curve.KeyGetRightTangentWeight(1), 1.0f / 3, 1.5e-4f);
    EXPECT_NEAR(curve.KeyGetLeftTangentWeight(2), 1.0f / 3, 1.5e-4f);
    std::vector<OzmFloat> after = Sample(curve, 0, 1, 101);
    for (size_t i = 0; i < before.size(); ++i) EXPECT_NEAR(after[i], before[i], 1e-3f) << i;
}

// mFlags describes the keys the curve starts with, mMode the tangent mode asked for on the
// inserted ones.
struct KeepShapeCase
{
    const char* mName;
    OzmUInt32 mFlags;
    OzmUInt32 mMode;
};

class VFCurveInsertKeepsShape : public VFCurveCandidate, public ::testing::WithParamInterface<KeepShapeCase>
{};

TEST_P(VFCurveInsertKeepsShape, HundredInsertsLeaveTheValuesUnchanged)
{
    const KeepShapeCase& c = GetParam();
    // A fixed seed repeats the same keys and insert times with a given standard library, so a
    // failure can be reproduced.
    std::mt19937 random(7);
    std::uniform_real_distribution<float> value(-10.0f, 10.0f), slope(-20.0f, 20.0f), weight(0.15f, 0.6f);
    // Keys that are not break keys have one slope on both sides.
    bool broken = (c.mFlags & 0x0F00u) == Def::eTangentBreak;
    // One slope more than there are keys, since the last key, number 10, also reads slopes[11].
    std::vector<OzmFloat> slopes;
    for (int i = 0; i <= 11; ++i) slopes.push_back(slope(random));
    VFCurve curve;
    for (int i = 0; i <= 10; ++i)
    {
        // The fourth slope argument is the left slope at the next key. Passing slopes[i + 1],
        // which that key uses as its right slope, makes both sides agree; a break key draws a
        // separate one.
        VFCurveKey key = MakeKey(i, value(random), c.mFlags, slopes[i], broken ? slope(random) : slopes[i + 1]);
        if (c.mFlags & Def::eWeightedAll)
        {
            // Weights are stored as integers in steps of 1/9999, so 0.15 is kept as 1499 and 0.6
            // as 5999, well within 16 bits.
            key.SetDataShort(0, OzmInt16(weight(random) * 9999.0f));
            key.SetDataShort(1, OzmInt16(weight(random) * 9999.0f));
        }
        curve.KeyAdd(Sec(i), key);
    }
    std::vector<OzmFloat> before = Sample(curve, 0, 10, 1000);
    // The tolerance grows with the largest absolute value sampled: for a curve reaching 10 it is
    // 0.02.
    OzmFloat range = 0.0f;
    for (OzmFloat v : before) range = std::fmax(range, std::fabs(v));
    std::uniform_real_distribution<double> when(0.01, 9.99);
    int made = 0;
    for (int i = 0; i < 100; ++i)
    {
        OzmTime t = Sec(when(random));
        curve.EvaluateCandidate(t);
        // Counts the commits that succeeded, since an insert may be refused, for instance on an
        // existing key. The key count must then match, and the floor of 90 keeps the test from
        // passing on refusals.
        made += curve.CommitCandidate(nullptr, kCubic, c.mMode, VFCurve::eContinuityInsert, true,
                                      OzmTime(OzmTime::kInfinite), 0.0);
    }
    EXPECT_EQ(curve.KeyGetCount(), 11 + made);
    EXPECT_GT(made, 90);
    std::vector<OzmFloat> after = Sample(curve, 0, 10, 1000);
    for (size_t i = 0; i < before.size(); ++i) ASSERT_NEAR(after[i], before[i], 2e-3f * range) << i;
}

INSTANTIATE_TEST_SUITE_P(
    Kinds, VFCurveInsertKeepsShape,
    ::testing::Values(KeepShapeCase{"Auto", kCubicAuto | Def::eTangentGenericTimeIndependent, Def::eTangentAuto},
                      KeepShapeCase{"User", kCubicUser, Def::eTangentUser},
                      KeepShapeCase{"Break", kCubicBreak, Def::eTangentBreak},
                      KeepShapeCase{"Tcb", kCubicTcb, Def::eTangentTCB},
                      KeepShapeCase{"Weighted", kCubicUser | Def::eWeightedAll, Def::eTangentUser}),
    [](const ::testing::TestParamInfo<KeepShapeCase>& param) { return std::string(param.param.mName); });

// What each mode does depends on the tangent mode. User tangents get zero slopes, automatic ones
// become break tangents that follow their secants, and TCB keys express the shape in parameters: a
// tension of 1 flattens the tangents, a continuity of -1 lets each side follow its own secant.
TEST_F(VFCurveCandidate, FlatAndCornerGiveZeroSlopesAndTheirTcbParameters)
{
    struct Case
    {
        OzmUInt32 mContinuity, mMode, mExpectedMode;
        OzmFloat mTension, mContinuityValue;
    } cases[] = {
        {VFCurve::eContinuityFlat, Def::eTangentAuto, Def::eTangentAutoBreak, 0, 0},
        {VFCurve::eContinuityCorner, Def::eTangentUser, Def::eTangentUser, 0, 0},
        {VFCurve::eContinuityFlat, Def::eTangentTCB, Def::eTangentTCB, 1, 0},
        {VFCurve::eContinuityCorner, Def::eTangentTCB, Def::eTangentTCB, 0, -1},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.mContinuity + c.mMode);
        VFCurve curve;
        FillCurve(curve, {{0, 0}, {2, 20}}, kCubicAuto);
        // The value 5 lies below the line, which passes through 10 at this time, so the two
        // secants differ: (5 - 0) / 1 = 5 on the left and (20 - 5) / 1 = 15 on the right.
        ASSERT_TRUE(Commit(curve, 1, 5.0f, kCubic, c.mMode, c.mContinuity));
        EXPECT_EQ(curve.KeyGetTangentMode(1), c.mExpectedMode);
        if (c.mMode == Def::eTangentTCB)
        {
            EXPECT_EQ(curve.KeyGetDataFloat(1, 0), c.mTension);
            EXPECT_EQ(curve.KeyGetDataFloat(1, 1), c.mContinuityValue);
        }
        else if (c.mMode == Def::eTangentAuto)
        {
            // Auto values of 100 on both sides: each side follows its secant.
            EXPECT_EQ(curve.KeyGetLeftAuto(1), 100.0f);
            EXPECT_EQ(curve.KeyGetRightAuto(1), 100.0f);
            EXPECT_NEAR(curve.KeyGetLeftDerivative(1), 5.0f, 1e-4f);
            EXPECT_NEAR(curve.KeyGetRightDerivative(1), 15.0f, 1e-4f);
        }
        else
        {
            EXPECT_NEAR(curve.KeyGetLeftDerivative(1), 0.0f, 1e-4f);
            EXPECT_NEAR(curve.KeyGetRightDerivative(1), 0.0f, 1e-4f);
        }
    }
}

TEST_F(VFCurveCandidate, TcbSolveOnFlatSecantsKeepsTheTension)
{
    // After the insert, key 1 has zero secants on both sides but was given
    // different left and right slopes (continuity 0.5): the tension cannot
    // be solved and must not become infinite.
    VFCurve curve;
    for (int i = 0; i < 3; ++i)
    {
        VFCurveKey key = MakeKey(i, i == 2 ? 10.0f : 0.0f, kCubicTcb);
        key.SetDataFloat(0, 0.0f);
        key.SetDataFloat(1, i == 1 ? 0.5f : 0.0f);
        key.SetDataFloat(2, 0.0f);
        curve.KeyAdd(Sec(i), key);
    }
    // Key 1 has the value 0, and so do key 0 and the new key at 1.5, which makes both of its
    // secants zero.
    ASSERT_TRUE(Commit(curve, 1.5, 0.0f, kCubic, Def::eTangentTCB, VFCurve::eContinuityInsert));
    ASSERT_EQ(curve.KeyGetCount(), 4);
    for (int k = 0; k < 4; ++k)
        for (int w = 0; w < 3; ++w) EXPECT_TRUE(std::isfinite(curve.KeyGetDataFloat(k, w))) << k << " " << w;
    EXPECT_EQ(curve.KeyGetDataFloat(1, 0), 0.0f);
    int hint = 0;
    for (int i = 0; i <= 30; ++i) EXPECT_TRUE(std::isfinite(curve.Evaluate(Sec(i * 0.1), &hint)));
}

// The insert at 2 seconds falls between the keys at 1 and 3 and returns its new index, 2. At 1
// second a key exists already, so its index comes back and nothing is added.
TEST_F(VFCurveCandidate, KeyInsertBetweenUserKeysKeepsTheShape)
{
    VFCurve curve;
    curve.KeyAdd(Sec(0), MakeKey(0, 0, kCubicUser, 4.0f, 1.0f));
    curve.KeyAdd(Sec(1), MakeKey(1, 8, kCubicUser, -2.0f, 3.0f));
    curve.KeyAdd(Sec(3), MakeKey(3, -2, kCubicUser));
    std::vector<OzmFloat> before = Sample(curve, 0, 3, 61);
    EXPECT_EQ(curve.KeyInsert(Sec(2)), 2);
    EXPECT_EQ(curve.KeyGetCount(), 4);
    EXPECT_EQ(curve.KeyGetTangentMode(2), Def::eTangentUser);
    EXPECT_EQ(curve.KeyInsert(Sec(1)), 1);
    EXPECT_EQ(curve.KeyGetCount(), 4);
    std::vector<OzmFloat> after = Sample(curve, 0, 3, 61);
    for (size_t i = 0; i < before.size(); ++i) EXPECT_NEAR(after[i], before[i], 1e-4f) << i;
}

}  // namespace
