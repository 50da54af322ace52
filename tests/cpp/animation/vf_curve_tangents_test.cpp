/*
 * Tests the slopes, weights and velocities that a curve reports for its keys, mostly on the middle
 * key of three, where both neighbours matter. Curves are filled with keys of one mode, a setter
 * changes one side, and the getters are compared with values worked out from the secants, the
 * straight slopes to the previous and next key. Setting one side can change the other, depending
 * on the key's mode, so several tests read a side back directly after writing it.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "animation/curve/vf_curve.h"
#include "vf_curve_fixture.h"

namespace {

using Def = OzmAnimCurveDef;

class VFCurveTangents : public ::testing::Test
{
protected:
    void SetUp() override { VFCurvePoolsInit(); }
};

TEST_F(VFCurveTangents, AutomaticSlopesByMode)
{
    constexpr OzmUInt32 kTimeIndependent = kCubicAuto | Def::eTangentGenericTimeIndependent;
    constexpr OzmUInt32 kProgressive = kCubicAuto | Def::eTangentGenericClampProgressive;
    // The mean rows average the two secants: 1 and 2 give 1.5, and with uneven spacing 1 and 0.5
    // give 0.75. The central rows divide the whole rise by the whole time instead, so the same
    // uneven keys give 2 / 3. Secants 1 and 0.2 give 0.6, and a turning point with secants 1 and
    // -1 gives 0.
    const struct
    {
        const char* name;
        OzmUInt32 flags;
        TimeValue keys[3];
        OzmFloat left, right;
    } rows[] = {
        {"mean of secants", kCubicAuto, {{0, 0}, {1, 1}, {2, 3}}, 1.5f, 1.5f},
        {"mean, uneven spacing", kCubicAuto, {{0, 0}, {1, 1}, {3, 2}}, 0.75f, 0.75f},
        {"central, even spacing", kTimeIndependent, {{0, 0}, {1, 1}, {2, 3}}, 1.5f, 1.5f},
        {"central, uneven spacing", kTimeIndependent, {{0, 0}, {1, 1}, {3, 2}}, 2.0f / 3.0f, 2.0f / 3.0f},
        {"progressive clamp", kProgressive, {{0, 0}, {1, 1}, {2, 1.2f}}, 0.6f, 0.6f},
        {"progressive, turning point", kProgressive, {{0, 0}, {1, 1}, {2, 0}}, 0.0f, 0.0f},
        {"tcb zero parameters", kCubicTcb, {{0, 0}, {1, 1}, {2, 3}}, 1.5f, 1.5f},
    };
    for (const auto& r : rows)
    {
        VFCurve curve;
        FillCurve(curve, {r.keys[0], r.keys[1], r.keys[2]}, r.flags);
        EXPECT_NEAR(curve.KeyGetLeftDerivative(1), r.left, 1e-6) << r.name;
        EXPECT_NEAR(curve.KeyGetRightDerivative(1), r.right, 1e-6) << r.name;
        // Evaluating the curve at the key's time must agree with the slope reported for the key
        // itself.
        EXPECT_NEAR(curve.EvaluateLeftDerivative(Sec(r.keys[1].mSeconds)), r.left, 1e-6) << r.name;
    }
}

TEST_F(VFCurveTangents, AutoValueOfOneHundredGivesTheSideSecant)
{
    VFCurve curve;
    FillCurve(curve, {{0, 0}, {1, 1}, {2, 3}}, kCubicAuto);
    // The secants here are 1 on the left and 2 on the right, with a mean of 1.5 at auto value 0. A
    // value of 100 moves a side fully to its own secant, and -100 on the right, set further down,
    // moves it to the opposite one, 1.
    curve.KeySetRightAuto(1, 100.0f);
    curve.KeySetLeftAuto(1, 100.0f);
    EXPECT_FLOAT_EQ(curve.KeyGetRightDerivative(1), 2.0f);
    EXPECT_FLOAT_EQ(curve.KeyGetLeftDerivative(1), 1.0f);
    EXPECT_EQ(curve.KeyGetLeftAuto(1), 100.0f);
    EXPECT_FALSE(curve.KeyIsPureAuto(1));
    EXPECT_TRUE(curve.KeyIsPureAuto(0));
    curve.KeySetRightAuto(1, -100.0f);
    EXPECT_FLOAT_EQ(curve.KeyGetRightDerivative(1), 1.0f);

    // TCB tension 1 flattens both sides.
    VFCurve tcb;
    FillCurve(tcb, {{0, 0}, {1, 1}, {2, 3}}, kCubicTcb);
    tcb.KeySetDataFloat(1, Def::eTCBTension, 1.0f);
    EXPECT_EQ(tcb.KeyGetRightDerivative(1), 0.0f);
    EXPECT_EQ(tcb.KeyGetLeftDerivative(1), 0.0f);
}

TEST_F(VFCurveTangents, ClampFlattensKeysEqualToTheirNeighbour)
{
    constexpr OzmUInt32 kClamp = kCubicAuto | Def::eTangentGenericClamp;
    VFCurve curve;
    // Key 1 differs from key 0 by only 0.00005, which the clamp treats as equal. Without a break
    // both sides go flat, although the next key is far higher.
    FillCurve(curve, {{0, 1}, {1, 1.00005f}, {2, 3}}, kClamp);
    EXPECT_EQ(curve.KeyGetLeftDerivative(1), 0.0f);
    EXPECT_EQ(curve.KeyGetRightDerivative(1), 0.0f);
    // With the break bit each side is clamped against its own neighbour, so the right side, facing
    // a value of 3, gets its slope back.
    curve.KeySetTangentModeBits(1, Def::eTangentAutoBreak | Def::eTangentGenericClamp, true);
    EXPECT_EQ(curve.KeyGetLeftDerivative(1), 0.0f);
    EXPECT_GT(curve.KeyGetRightDerivative(1), 0.5f);
}

TEST_F(VFCurveTangents, LeftSlopeOfAUserKeySetsItsRightSlopeButNotOfABreakKey)
{
    const struct
    {
        OzmUInt32 flags;
        OzmFloat right;
    } rows[] = {{kCubicUser, 2.5f}, {kCubicBreak, 0.0f}};
    for (const auto& r : rows)
    {
        VFCurve curve;
        FillCurve(curve, {{0, 0}, {1, 1}, {2, 3}}, r.flags);
        curve.KeySetLeftDerivative(1, 2.5f);
        EXPECT_EQ(curve.KeyGetLeftDerivative(1), 2.5f) << r.flags;
        EXPECT_EQ(curve.KeyGetRightDerivative(1), r.right) << r.flags;
    }
}

// Auto value -> slope -> auto value on user keys, and slope -> auto value ->
// slope on auto keys, for secants rising, falling and equal, inside and
// beyond +-500.
TEST_F(VFCurveTangents, AutoValuesAndSlopesRoundTrip)
{
    // The secant pairs are 1 and 3, -3 and -1, 2 and 2, then 3 and -1. The third shape is the
    // straight one, recognised below by its middle value of 2.
    const TimeValue shapes[][3] = {
        {{0, 0}, {1, 1}, {2, 4}}, {{0, 4}, {1, 1}, {2, 0}}, {{0, 0}, {1, 2}, {2, 4}}, {{0, 0}, {1, 3}, {3, 1}}};
    for (const auto& shape : shapes)
    {
        bool straight = shape[1].mValue == 2;
        for (OzmFloat x : {-900.0f, -501.0f, -250.0f, -40.0f, 0.0f, 33.0f, 100.0f, 480.0f, 700.0f, 1500.0f})
        {
            if (straight && std::fabs(x) <= 500.0f) continue;  // every such value gives the same slope
            VFCurve curve;
            FillCurve(curve, {shape[0], shape[1], shape[2]}, kCubicUser);
            curve.KeySetRightAuto(1, x);
            // The tolerance grows with the value, 0.001 at zero and about 1.5 at 1500, because the
            // conversion to a slope and back works in floats.
            EXPECT_NEAR(curve.KeyGetRightAuto(1), x, 1e-3 * (1 + std::fabs(x))) << shape[1].mValue << " " << x;
            // Setting the left side of a user key also changes its right slope, so the right value
            // has to be checked before this call.
            curve.KeySetLeftAuto(1, x);
            EXPECT_NEAR(curve.KeyGetLeftAuto(1), x, 1e-3 * (1 + std::fabs(x))) << shape[1].mValue << " " << x;
        }
        for (OzmFloat e : {-40.0f, -7.0f, -1.0f, 0.0f, 0.5f, 1.5f, 3.0f, 9.0f, 60.0f})
        {
            VFCurve curve;
            FillCurve(curve, {shape[0], shape[1], shape[2]}, kCubicAuto);
            curve.KeySetRightDerivative(1, e);
            EXPECT_NEAR(curve.KeyGetRightDerivative(1), e, 1e-3 * (1 + std::fabs(e))) << shape[1].mValue << " " << e;
            curve.KeySetLeftDerivative(1, e);
            EXPECT_NEAR(curve.KeyGetLeftDerivative(1), e, 1e-3 * (1 + std::fabs(e))) << shape[1].mValue << " " << e;
        }
    }
}

TEST_F(VFCurveTangents, SlopeToAutoStaysFiniteWithoutARealRoot)
{
    // Secants near the float limit: the bound of the reachable slopes
    // overflows and the quadratic has no real root.
    VFCurve curve;
    FillCurve(curve, {{0, 0}, {1, 1.5e38f}, {2, 3e38f}}, kCubicUser);
    curve.KeySetRightDerivative(1, 2e38f);
    curve.KeySetLeftDerivative(2, -2e38f);
    for (OzmFloat a : {curve.KeyGetRightAuto(1), curve.KeyGetLeftAuto(1), curve.KeyGetLeftAuto(2)})
        EXPECT_TRUE(std::isfinite(a)) << a;
    // Without a usable root the conversion ends at the edge of the +-500 range instead of
    // returning NaN or infinity.
    EXPECT_FLOAT_EQ(curve.KeyGetRightAuto(1), -500.0f);
}

TEST_F(VFCurveTangents, AdjustedSmallWeightKeepsSlopeTimesWeight)
{
    VFCurve curve;
    curve.KeyAdd(Sec(0), MakeKey(0, 0, kCubicUser, 2.0f));
    curve.KeyAdd(Sec(1), MakeKey(1, 1, kCubicUser));
    // The weight 0.005 scales to 49.995 and is stored as 49, so the weight read back is slightly
    // too small. Passing true raises the slope by 49.995 / 49, from 2 to about 2.041, which keeps
    // the product of slope and weight.
    curve.KeySetRightTangentWeight(0, 0.005f, true);
    EXPECT_EQ(curve.KeyGet(0).GetDataShort(0), 49);
    EXPECT_TRUE(curve.KeyIsRightTangentWeighted(0));
    EXPECT_FLOAT_EQ(curve.KeyGetRightDerivative(0), 2.0f * 49.995f / 49.0f);

    curve.KeySetLeftTangentWeight(1, 0.25f);
    EXPECT_TRUE(curve.KeyIsLeftTangentWeighted(1));
    EXPECT_NEAR(curve.KeyGetLeftTangentWeight(1), 0.25f, 1e-4);
    // With the weighted mode off, the getter reports the default weight and not the 0.25 set
    // before.
    curve.KeySetLeftTangentWeightedMode(1, false);
    EXPECT_EQ(curve.KeyGetLeftTangentWeight(1), Def::sDEFAULT_WEIGHT);

    curve.KeySetRightTangentVelocity(0, 0.5f);
    EXPECT_TRUE(curve.KeyHasRightTangentVelocity(0));
    EXPECT_FLOAT_EQ(curve.KeyGetRightTangentVelocity(0), 4999.0f / 9999.0f);

    // A TCB key keeps its bias where the weights would go.
    VFCurve tcb;
    FillCurve(tcb, {{0, 0}, {1, 1}}, kCubicTcb);
    tcb.KeySetDataFloat(0, Def::eTCBBias, 0.5f);
    tcb.KeySetRightTangentWeight(0, 0.8f);
    tcb.KeySetLeftTangentWeight(1, 0.8f);
    EXPECT_EQ(tcb.KeyGetDataFloat(0, 2), 0.5f);
    EXPECT_FALSE(tcb.KeyIsRightTangentWeighted(0));
}

TEST_F(VFCurveTangents, LinearAndConstantNeighbours)
{
    VFCurve curve;
    curve.KeyAdd(Sec(0), MakeKey(0, 0, kLinear));
    curve.KeyAdd(Sec(2), MakeKey(2, 4, kCubicAuto));
    curve.KeyAdd(Sec(3), MakeKey(3, 4, kConstant));
    curve.KeyAdd(Sec(4), MakeKey(4, 9, kCubicAuto));
    // The segment before key 1 is linear, so its left slope is the secant, 4 / 2 = 2, reported as
    // auto value 100, and the key no longer counts as purely automatic.
    EXPECT_EQ(curve.KeyGetLeftAuto(1), 100.0f);
    EXPECT_FALSE(curve.KeyIsPureAuto(1));
    EXPECT_EQ(curve.KeyGetLeftDerivative(1), 2.0f);
    // A constant segment is flat at both of its ends, whatever the mode of the key that closes it.
    EXPECT_EQ(curve.KeyGetLeftDerivative(3), 0.0f);
    EXPECT_EQ(curve.KeyGetRightDerivative(2), 0.0f);
    // A handle lies a third of the segment away: slope 2 times 2 / 3 of a second is 4 / 3, added
    // to key 0 and taken off key 1. The last key has a flat left side and no next key, so both of
    // its handles stay at 9.
    EXPECT_FLOAT_EQ(curve.KeyGetRightBezierValue(0), 4.0f / 3.0f);
    EXPECT_FLOAT_EQ(curve.KeyGetLeftBezierValue(1), 4.0f - 4.0f / 3.0f);
    EXPECT_EQ(curve.KeyGetLeftBezierValue(3), 9.0f);
    EXPECT_EQ(curve.KeyGetRightBezierValue(3), 9.0f);
}

TEST_F(VFCurveTangents, DescriptionsCarryBetweenKeys)
{
    VFCurve curve;
    FillCurve(curve, {{0, 0}, {1, 1}, {2, 3}, {3, 2}}, kCubicBreak);
    curve.KeySetRightDerivative(1, 4.0f);
    curve.KeySetRightTangentWeight(1, 0.6f);
    curve.KeySetRightTangentVelocity(1, 0.3f);
    OzmAnimCurveTangentInfo info = curve.KeyGetRightDerivativeInfo(1);
    EXPECT_EQ(info.mDerivative, 4.0f);
    EXPECT_TRUE(info.mWeighted);
    EXPECT_TRUE(info.mHasVelocity);

    // Carries the right side of key 1 over to the left side of key 3, with its slope, weight,
    // velocity and both mode flags.
    curve.KeySetLeftDerivativeInfo(3, info, false);
    OzmAnimCurveTangentInfo back = curve.KeyGetLeftDerivativeInfo(3);
    EXPECT_EQ(back.mDerivative, 4.0f);
    EXPECT_NEAR(back.mWeight, 0.6f, 3e-4);  // each store truncates
    EXPECT_NEAR(back.mVelocity, 0.3f, 1e-4);
    EXPECT_TRUE(back.mWeighted);
    EXPECT_TRUE(back.mHasVelocity);
    // Key 3 is a break key and also the last one; after this call its right slope equals its left.
    EXPECT_EQ(curve.KeyGetRightDerivative(3), curve.KeyGetLeftDerivative(3));

    // A default description resets the side: weighting and velocity are switched off and the slope
    // returns to zero.
    curve.KeySetLeftDerivativeInfo(3, OzmAnimCurveTangentInfo(), false);
    EXPECT_FALSE(curve.KeyIsLeftTangentWeighted(3));
    EXPECT_FALSE(curve.KeyHasLeftTangentVelocity(3));
    EXPECT_EQ(curve.KeyGetLeftDerivative(3), 0.0f);
}

}  // namespace
