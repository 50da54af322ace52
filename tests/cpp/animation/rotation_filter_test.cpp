/*
 * Checks the unroll and gimbal-flip filters on three curves that hold the X, Y and Z angles of a
 * rotation, given as loose curves, as a curve node or as a legacy node. The fixture builds the
 * curves into mCurves, a filter rewrites them in place, and KeyTriple or At reads the angles back
 * as one triple. Where angles may change but the rotation may not, matrices taken before and after
 * are compared. Refusals are checked through the message left in the status, and the last test
 * covers VFRotationPathMeasure alone.
 */
#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <string>
#include <vector>

#include "anim_curve_filter_fixture.h"
#include "animation/curve/vf_curve.h"
#include "animation/filter/anim_curve_filter_gimble_killer.h"
#include "animation/filter/anim_curve_filter_unroll.h"
#include "animation/filter/vf_rotation_replace.h"
#include "animation/legacy/vf_curve_node.h"
#include "base/amatrix.h"
#include "base/euler.h"
#include "base/rotation_order.h"
#include "base/vector4.h"
#include "objects/status.h"
#include "scenegraph/node.h"

namespace {
// One key of all three curves: a time in seconds and an angle in degrees for each axis.
struct Triple
{
    double mSeconds;
    float mX, mY, mZ;
};

class RotationFilterTest : public CurveFilterFixture
{
protected:
    // Three curves keyed with the triples (cubic auto keys).
    void Curves(const std::vector<Triple>& keys)
    {
        // New curves are made at each call, so a test can start again from the same keys after a
        // filter has changed them. The old pointers are overwritten. An empty list leaves three
        // curves without keys.
        for (int c = 0; c < 3; ++c) mCurves[c] = OzmAnimCurve::Create(mScene, "");
        for (const Triple& key : keys)
        {
            const float values[3] = {key.mX, key.mY, key.mZ};
            for (int c = 0; c < 3; ++c)
                AddKey(mCurves[c], Seconds(key.mSeconds), values[c], OzmAnimCurveDef::eInterpolationCubic);
        }
    }

    // The same curves on the rotation channels of a node's curve node.
    OzmAnimCurveNode* RotationNode(std::initializer_list<Triple> keys)
    {
        // Curves() runs first because its results are what gets connected. mCurves keeps pointing
        // at them, so KeyTriple sees what a filter did through the node.
        Curves(keys);
        OzmNode* node = OzmNode::Create(mScene, "n");
        OzmAnimCurveNode* curveNode = OzmAnimCurveNode::CreateTypedCurveNode(node->LclRotation, mScene);
        for (int c = 0; c < 3; ++c) curveNode->ConnectToChannel(mCurves[c], c);
        return curveNode;
    }

    // Reads by key index, which gives a true triple only while the three curves have their keys at
    // the same times.
    OzmVector4 KeyTriple(int k) const
    {
        return OzmVector4(mCurves[0]->KeyGetValue(k), mCurves[1]->KeyGetValue(k), mCurves[2]->KeyGetValue(k));
    }

    // Reads by time, for use after a filter may have inserted keys and shifted the indices.
    OzmVector4 At(OzmTime t) const
    {
        return OzmVector4(mCurves[0]->Evaluate(t), mCurves[1]->Evaluate(t), mCurves[2]->Evaluate(t));
    }

    OzmAnimCurve* mCurves[3] = {nullptr, nullptr, nullptr};
};

// A legacy rotation node with children "X", "Y", "Z" keyed with the triples.
VFCurveNode* LegacyRotation(std::initializer_list<Triple> keys, int order = 0)
{
    // The caller deletes the returned node. The children are added in the order X, Y, Z, so index
    // 2 is Z.
    VFCurveNode* node = VFCurveNode::Create("R", "R", "Lcl Rotation", VFCurveNode::eLayerRotation, 0);
    node->SetRotationOrder(order);
    const char* names[3] = {"X", "Y", "Z"};
    for (int c = 0; c < 3; ++c)
    {
        VFCurveNode* leaf = VFCurveNode::Create(names[c], names[c], "Number", 0, 0);
        VFCurve* curve = VFCurveCreate();
        for (const Triple& key : keys)
        {
            OzmTime t;
            t.SetSecondDouble(key.mSeconds);
            const float values[3] = {key.mX, key.mY, key.mZ};
            // KeyInsert returns the index of the key it made, and the value is then set through
            // that index.
            const int i = curve->KeyInsert(t);
            curve->KeySetValue(i, values[c]);
        }
        leaf->SetCurve(curve, true);
        node->Add(leaf);
    }
    return node;
}

// Values of the named child's curve in key order. The child must exist and have a curve, since
// neither is checked here.
std::vector<float> LegacyValues(VFCurveNode* node, const char* name)
{
    VFCurve* curve = node->Get(node->Find(name))->GetCurve();
    std::vector<float> values;
    for (int k = 0; k < curve->KeyGetCount(); ++k) values.push_back(curve->KeyGetValue(k));
    return values;
}

// Angle of the rotation between two matrices, in degrees.
double AngleBetween(const OzmAMatrix& a, const OzmAMatrix& b)
{
    // The fourth quaternion component is the cosine of half the angle. A quaternion and its
    // negative are the same rotation, so the absolute value is taken, which keeps the result
    // between 0 and 180.
    double w = std::fabs((a.Inverse() * b).GetQ()[3]);
    // Rounding can push the cosine slightly above 1, where acos gives NaN and a comparison would
    // fail for equal matrices.
    if (w > 1.0) w = 1.0;
    // The factor turns radians into degrees. A cosine of 0.7071 gives twice 45, that is 90
    // degrees.
    return 2.0 * std::acos(w) * 57.29577951308232;
}
}  // namespace

// ---------------------------------------------------------------------------
// Unroll

TEST_F(RotationFilterTest, UnrollTakesTheTripleNearestThePreviousKeyInEveryForm)
{
    // Curves given directly, the curve-node form, and the legacy node.
    Curves({{0.0, 0, 0, 0}, {1.0, 0, 0, 350}});
    OzmAnimCurveFilterUnroll unroll;
    OzmStatus status;
    ASSERT_TRUE(unroll.Apply(mCurves, 3, &status)) << status.GetErrorString();
    // 350 and -10 are the same turn, but -10 lies just 10 from the 0 of key 0. The filter
    // subtracts 360 and rewrites the key in place, so the key count stays 2.
    EXPECT_FLOAT_EQ(mCurves[2]->KeyGetValue(1), -10.0f);
    EXPECT_EQ(mCurves[2]->KeyGetCount(), 2);

    // This call replaces mCurves, so the value read below comes from the curves on this node and
    // not from those filtered above.
    OzmAnimCurveNode* node = RotationNode({{0.0, 0, 0, 0}, {1.0, 0, 0, 350}});
    ASSERT_TRUE(unroll.Apply(node, &status)) << status.GetErrorString();
    EXPECT_EQ(unroll.GetRotationKind(), 2);
    EXPECT_FLOAT_EQ(mCurves[2]->KeyGetValue(1), -10.0f);
    // The mirror the filter built is gone again.
    EXPECT_EQ(node->PeekVFCurveNode(), nullptr);

    VFCurveNode* legacy = LegacyRotation({{0.0, 0, 0, 0}, {1.0, 0, 0, 350}});
    VFCurveFilterUnroll legacyUnroll;
    ASSERT_TRUE(legacyUnroll.Apply(legacy, true)) << legacyUnroll.GetStatus().GetErrorString();
    EXPECT_EQ(LegacyValues(legacy, "Z"), (std::vector<float>{0.0f, -10.0f}));
    delete legacy;
}

// Readers unroll the values they hold before keying them: the same bits
// as the filter on curves keyed with them.
struct HeldCase
{
    // Becomes the last part of the test's name, so it must be unique among the rows and made of
    // letters and digits.
    const char* mName;
    // Handed to the filter and to OzmUnrollKeyValues alike. With different orders the two results
    // could not be compared.
    int mOrder;
    std::vector<Triple> mKeys;
};

// Repeatable pseudo-random keys, 1/30 s apart. The fixed seed gives the same keys in each run, so
// a failing row can be reproduced.
std::vector<Triple> Scattered(int count)
{
    std::vector<Triple> keys;
    unsigned seed = 12345u;
    auto next = [&seed] {
        // Unsigned arithmetic wraps by definition, which this generator depends on.
        seed = seed * 1103515245u + 12345u;
        // The remainder is made an int before 1000 is taken off, as an unsigned subtraction would
        // wrap. The result runs from -1000 to 999, and after scaling from -370 to 369.63 degrees,
        // so it goes past a half turn both ways.
        return float(int((seed >> 8) % 2000u) - 1000) * 0.37f;
    };
    // Braces evaluate their items from left to right, so the three next() calls fill X, Y and Z in
    // a fixed order.
    for (int k = 0; k < count; ++k) keys.push_back({k / 30.0, next(), next(), next()});
    return keys;
}

// Adds the row parameter through the interface class because the fixture is already a gtest test.
// TestWithParam would bring in a second test base.
class UnrollOfHeldValues : public RotationFilterTest, public ::testing::WithParamInterface<HeldCase>
{};

TEST_P(UnrollOfHeldValues, GivesTheFiltersKeys)
{
    const HeldCase& c = GetParam();
    Curves(c.mKeys);
    OzmAnimCurveFilterUnroll unroll;
    unroll.SetRotationOrder(c.mOrder);
    // The return value is not checked, as this test compares nothing but the keys.
    unroll.Apply(mCurves, 3);
    std::vector<float> held[3];
    // The arrays are filled from the row and not from mCurves, which the filter has already
    // changed.
    for (const Triple& key : c.mKeys)
    {
        held[0].push_back(key.mX);
        held[1].push_back(key.mY);
        held[2].push_back(key.mZ);
    }
    // Works in place on the three arrays, which must all hold the given number of values.
    OzmUnrollKeyValues(held[0].data(), held[1].data(), held[2].data(), c.mKeys.size(), c.mOrder);
    for (int axis = 0; axis < 3; ++axis)
    {
        // Asserted before the loop, so that a curve with a different count is not read by an index
        // it does not have.
        ASSERT_EQ(mCurves[axis]->KeyGetCount(), int(c.mKeys.size()));
        // Comparing bits instead of floats tells 0 from -0, which compare equal as floats. The
        // rows with zeros of either sign depend on this.
        for (size_t k = 0; k < c.mKeys.size(); ++k)
            EXPECT_EQ(std::bit_cast<OzmUInt32>(held[axis][k]),
                      std::bit_cast<OzmUInt32>(mCurves[axis]->KeyGetValue(int(k))))
                << "axis " << axis << " key " << k;
    }
}

// In WholeTurns, key 1 (350, -350, 720) is (-10, 10, 0) once whole turns are removed. In ZXY order
// the middle angle is X, so those rows bring X near 90 where the others use Y.
INSTANTIATE_TEST_SUITE_P(
    Cases, UnrollOfHeldValues,
    ::testing::Values(
        HeldCase{"OneKeyStays", 0, {{0.0, 180, 10, 180}}},
        HeldCase{"FirstKeyFlipped", 0, {{0.0, 180, 10, 180}, {1.0, 175, 12, 178}}},
        HeldCase{"WholeTurns", 0, {{0.0, 0, 0, 0}, {1.0, 350, -350, 720}, {2.0, 10, 20, 30}}},
        HeldCase{"GimbalLock", 0, {{0.0, 10, 90, 20}, {1.0, 30, 90, -40}, {2.0, 5, 89.9999f, 3}, {3.0, 200, -90, 15}}},
        HeldCase{"ZxyOrder", OzmEuler::eOrderZXY, {{0.0, 170, 100, -170}, {1.0, -175, 80, 175}}},
        // Steps just inside and outside 45 degrees, the middle angle near
        // and at gimbal lock and past 180, zeros of either sign.
        HeldCase{"SmallSteps",
                 0,
                 {{0.0, 10, 20, 30},
                  {1.0, 54.9f, 64.9f, 74.9f},
                  {2.0, 100.2f, 89.9995f, 120},
                  {3.0, 101, 89.9995f, 121},
                  {4.0, 102, 90, 122},
                  {5.0, 103, 90.002f, 123},
                  {6.0, 104, 135, 124},
                  {7.0, 105, 179.9f, 125},
                  {8.0, 106, 180.1f, 126},
                  {9.0, 107, -170, 127}}},
        HeldCase{"SmallStepsThroughZero",
                 0,
                 {{0.0, 5, 5, 5}, {1.0, 0, -0.0f, 3}, {2.0, -0.0f, 0, 0}, {3.0, 1, 1, 1}, {4.0, -10, -89.9999f, 1}}},
        HeldCase{"SmallStepsZxy",
                 OzmEuler::eOrderZXY,
                 {{0.0, 60, 10, 20}, {1.0, 89.9999f, 11, 21}, {2.0, 89.99f, 12, 22}, {3.0, 91, 13, 23}}},
        HeldCase{"ScatteredXyz", 0, Scattered(300)}, HeldCase{"ScatteredYxz", OzmEuler::eOrderYXZ, Scattered(300)}),
    [](const ::testing::TestParamInfo<HeldCase>& row) { return std::string(row.param.mName); });

TEST_F(RotationFilterTest, UnrollKeepsRotationsAndLeavesNoTurnJumps)
{
    // Whole turns and the flipped triple on every axis.
    Curves({{0.0, 10, 20, 30}, {1.0, 370, 20, 390}, {2.0, 190, 160, 210}, {3.0, -340, 25, 35}});
    // The matrices are taken before the filter runs, since Apply overwrites the keys they come
    // from.
    std::vector<OzmAMatrix> before;
    OzmRotationOrder order;
    for (int k = 0; k < 4; ++k)
    {
        OzmAMatrix m;
        order.V2M(m, KeyTriple(k));
        before.push_back(m);
    }
    OzmAnimCurveFilterUnroll unroll;
    ASSERT_TRUE(unroll.Apply(mCurves, 3));
    for (int k = 0; k < 4; ++k)
    {
        OzmAMatrix m;
        order.V2M(m, KeyTriple(k));
        // The angles may be rewritten, but the rotation at each key must stay the same.
        EXPECT_LT(AngleBetween(m, before[size_t(k)]), 1e-3) << "key " << k;
        // All keys have a form close to (10, 20, 30). Key 1 loses whole turns from X and Z. Key 2
        // is the flipped triple (10 + 180, 180 - 20, 30 + 180). Key 3 becomes (20, 25, 35), whose
        // X is exactly 10 away and sets the tolerance.
        for (int c = 0; c < 3; ++c) EXPECT_NEAR(KeyTriple(k)[c], KeyTriple(0)[c], 10.0) << "key " << k;
    }
}

TEST_F(RotationFilterTest, UnrollKeepsAGivenRotationOrderOnNodes)
{
    OzmAnimCurveNode* node = RotationNode({{0.0, 0, 0, 0}, {1.0, 0, 0, 350}});
    OzmAnimCurveFilterUnroll unroll;
    // The order is set before a node is filtered, to show that Apply on the node does not replace
    // it.
    unroll.SetRotationOrder(OzmEuler::eOrderZYX);
    ASSERT_TRUE(unroll.Apply(node));
    EXPECT_EQ(unroll.GetRotationOrder(), int(OzmEuler::eOrderZYX));
    EXPECT_FLOAT_EQ(mCurves[2]->KeyGetValue(1), -10.0f);
    // Reset drops the order given above and brings the other settings to the values checked here.
    unroll.Reset();
    EXPECT_EQ(unroll.GetRotationOrder(), 0);
    EXPECT_DOUBLE_EQ(unroll.GetQualityTolerance(), 0.25);
    EXPECT_FALSE(unroll.GetTestForPath());
    EXPECT_FALSE(unroll.GetForceAutoTangents());
}

TEST_F(RotationFilterTest, UnrollFiltersCurvesOutsideAnyScene)
{
    // Temporaries come from the manager, not from a scene.
    for (int c = 0; c < 3; ++c) mCurves[c] = OzmAnimCurve::Create(mManager, "");
    const float z[2] = {0.0f, 350.0f};
    for (int k = 0; k < 2; ++k)
    {
        // Only Z turns, from 0 to 350. X and Y still need keys at the same times to make full
        // triples.
        for (int c = 0; c < 3; ++c) AddKey(mCurves[c], Seconds(k), c == 2 ? z[k] : 0.0f);
    }
    // Counted after the curves and their keys exist, so any difference at the end comes from
    // temporary objects the filter did not destroy.
    const int objects = mManager->GetObjectCount();
    OzmAnimCurveFilterUnroll unroll;
    // A bounded span: the filter works on temporary copies.
    unroll.SetStopTime(Seconds(5.0));
    ASSERT_TRUE(unroll.Apply(mCurves, 3));
    EXPECT_FLOAT_EQ(mCurves[2]->KeyGetValue(1), -10.0f);
    EXPECT_EQ(mManager->GetObjectCount(), objects);
}

TEST_F(RotationFilterTest, UnrollForcesAutoTangentsOnFlippedUserKeys)
{
    // Key 1 is the flipped form of (0, 0, 0): adding 180 to X and Z and taking Y from 180 gives
    // (360, 0, 360), which is zero after whole turns. The filter must therefore change its value
    // on all three curves.
    Curves({{0.0, 0, 0, 0}, {1.0, 180, 180, 180}, {2.0, 0, 0, 0}});
    // User tangents are set first, so that the auto bit found afterwards must come from the
    // filter.
    for (int c = 0; c < 3; ++c) mCurves[c]->KeySetTangentMode(1, OzmAnimCurveDef::eTangentUser);
    OzmAnimCurveFilterUnroll unroll;
    unroll.SetForceAutoTangents(true);
    ASSERT_TRUE(unroll.Apply(mCurves, 3));
    for (int c = 0; c < 3; ++c)
    {
        EXPECT_NEAR(mCurves[c]->KeyGetValue(1), 0.0f, 1e-4);
        EXPECT_TRUE(mCurves[c]->KeyGetTangentMode(1, true) & OzmAnimCurveDef::eTangentAuto) << c;
    }
}

TEST_F(RotationFilterTest, BoundedSpansReplaceOnlyTheirKeys)
{
    // The span starts after the first key: that key stays, the later turn
    // is taken out, in both families and both filters.
    const std::initializer_list<Triple> keys = {{0.0, 0, 0, 0}, {1.0, 0, 0, 100}, {2.0, 0, 0, 460}};
    // Reads by time, so the check holds whatever the key indices are after filtering. Key 2 loses
    // one whole turn, 460 - 360 = 100, and key 1 already has its final value.
    auto check = [&](const char* label) {
        EXPECT_NEAR(mCurves[2]->Evaluate(Seconds(0.0)), 0.0f, 1e-3) << label;
        EXPECT_NEAR(mCurves[2]->Evaluate(Seconds(1.0)), 100.0f, 1e-3) << label;
        EXPECT_NEAR(mCurves[2]->Evaluate(Seconds(2.0)), 100.0f, 1e-3) << label;
    };
    Curves(keys);
    OzmAnimCurveFilterUnroll unroll;
    unroll.SetStartTime(Seconds(0.5));
    unroll.SetStopTime(Seconds(2.0));
    ASSERT_TRUE(unroll.Apply(mCurves, 3));
    check("unroll");

    // The keys are built again, because unroll has already taken out the turn that the second
    // filter is to remove.
    Curves(keys);
    OzmAnimCurveFilterGimbleKiller killer;
    // Only the start is set here, so the end of the span stays at the filter's default.
    killer.SetStartTime(Seconds(0.5));
    ASSERT_TRUE(killer.Apply(mCurves, 3));
    check("gimbal-flip");

    VFCurveNode* legacy = LegacyRotation(keys);
    VFCurveFilterUnroll legacyUnroll;
    legacyUnroll.SetStartTime(Seconds(0.5));
    ASSERT_TRUE(legacyUnroll.Apply(legacy, true));
    // Child 2 is Z, because LegacyRotation adds the children in the order X, Y, Z.
    VFCurve* z = legacy->Get(2)->GetCurve();
    EXPECT_NEAR(z->Evaluate(Seconds(0.0)), 0.0f, 1e-3);
    EXPECT_NEAR(z->Evaluate(Seconds(1.0)), 100.0f, 1e-3);
    EXPECT_NEAR(z->Evaluate(Seconds(2.0)), 100.0f, 1e-3);
    delete legacy;
}

TEST_F(RotationFilterTest, TestForPathKeepsTheReferenceAcrossAnEulerOnlyJump)
{
    // Near gimbal lock key 1 is almost key 0's rotation, far away in Euler
    // angles: with the path test key 2 is unrolled against key 0, without
    // it against key 1, which gives another (equivalent) triple.
    const double k0[3] = {0.0, 88.0, 0.0}, k1[3] = {30.0, 88.0, 30.0};
    // Checks the premise of the test: the measure lies below 0.25, the quality tolerance that
    // Reset restores, though X and Z both jump by 30 degrees.
    ASSERT_LT(VFRotationPathMeasure(k0, k1), 0.25);
    // Key 2 is either (-150, 88, 0) or, flipped, (30, 92, 180). Seen from key 0 the first is off
    // by 150 on X alone and the second by 30, 4 and 180, so the first is nearer. Seen from key 1
    // the first is off by 180 and 30 and the second by 4 and 150, so the second is nearer.
    const std::initializer_list<Triple> keys = {{0.0, 0, 88, 0}, {1.0, 30, 88, 30}, {2.0, 210, 88, 0}};
    struct Expected
    {
        bool mTest;
        OzmVector4 mKey2;
    };
    for (const Expected& e : {Expected{true, OzmVector4(-150, 88, 0)}, Expected{false, OzmVector4(30, 92, 180)}})
    {
        // Both runs need fresh keys, as the first one rewrites key 2.
        Curves(keys);
        OzmAnimCurveFilterUnroll unroll;
        unroll.SetTestForPath(e.mTest);
        ASSERT_TRUE(unroll.Apply(mCurves, 3));
        for (int c = 0; c < 3; ++c) EXPECT_NEAR(KeyTriple(2)[c], e.mKey2[c], 1e-3) << e.mTest << " " << c;
    }
}

// ---------------------------------------------------------------------------
// Gimbal-flip filter

TEST_F(RotationFilterTest, GimbleKillerInsertsInBetweensOnALargeTurn)
{
    // Key 1 turns 170 degrees in a second and calls for in-betweens. Key 2 turns back by 160, but
    // 0.4 ms later, which leaves no room for any.
    Curves({{0.0, 0, 0, 0}, {1.0, 0, 0, 170}, {1.0004, 0, 0, 10}});
    // The times are noted first, because inserted keys shift the indices and the original keys can
    // then be found by time alone.
    const OzmTime times[3] = {mCurves[0]->KeyGetTime(0), mCurves[0]->KeyGetTime(1), mCurves[0]->KeyGetTime(2)};
    std::vector<OzmAMatrix> before;
    OzmRotationOrder order;
    for (int k = 0; k < 3; ++k)
    {
        OzmAMatrix m;
        order.V2M(m, KeyTriple(k));
        before.push_back(m);
    }
    OzmAnimCurveFilterGimbleKiller killer;
    OzmStatus status;
    ASSERT_TRUE(killer.Apply(mCurves, 3, &status)) << status.GetErrorString();
    const int count = mCurves[0]->KeyGetCount();
    // With steps below sqrt(75), about 8.66 degrees, a turn of 170 needs at least 20 steps, so the
    // count must grow.
    ASSERT_GT(count, 3);
    // KeyTriple below pairs the curves by index, so equal counts are asserted before the loop.
    for (int c = 1; c < 3; ++c) ASSERT_EQ(mCurves[c]->KeyGetCount(), count);
    for (int k = 1; k < count; ++k)
    {
        const OzmVector4 a = KeyTriple(k - 1), b = KeyTriple(k);
        // This is the squared distance between two triples, which is why it is compared with 75
        // and not with an angle.
        const double step =
            (b[0] - a[0]) * (b[0] - a[0]) + (b[1] - a[1]) * (b[1] - a[1]) + (b[2] - a[2]) * (b[2] - a[2]);
        const double dt = (mCurves[0]->KeyGetTime(k) - mCurves[0]->KeyGetTime(k - 1)).GetSecondDouble();
        // True for the last key alone. Its gap of 0.4 ms is shorter than 1/1200 s, about 0.83 ms,
        // so neither limit below can hold for it.
        const bool original = mCurves[0]->KeyGetTime(k) == times[2];
        // Keys 0.4 ms apart are left as they are; all others step by
        // less than sqrt(75) degrees, never closer than 1/1200 s.
        if (!original)
        {
            EXPECT_LT(step, 75.0) << "key " << k;
            EXPECT_GE(dt, 1.0 / 1200.0 - 1e-9) << "key " << k;
        }
        OzmAMatrix ma, mb;
        order.V2M(ma, a);
        order.V2M(mb, b);
        EXPECT_LE(AngleBetween(ma, mb), 180.0) << "key " << k;
    }
    // The original keys keep their rotations.
    for (int k = 0; k < 3; ++k)
    {
        OzmAMatrix m;
        // Evaluated at the noted times, since index k no longer names the same key once
        // in-betweens exist.
        order.V2M(m, At(times[k]));
        EXPECT_LT(AngleBetween(m, before[size_t(k)]), 1e-3) << "key " << k;
    }
    EXPECT_EQ(mCurves[0]->KeyGetTime(count - 1), times[2]);
}

TEST_F(RotationFilterTest, GimbleKillerRewritesEveryKeyAroundInBetweens)
{
    // Linear keys: a flipped triple of (8, 0, 0), then a large turn that
    // needs in-betweens, then a small step. Keys before and after the turn
    // take the filter's values and the default cubic auto kind.
    Curves({});
    // Key 1 is (8, 0, 0) flipped: X 8 + 180 = 188, less a turn, is -172, and Y and Z are 180. Once
    // unflipped, the step from key 0 is 64 when squared, below 75. The step of 170 after it is far
    // above, and the last one is 25.
    const Triple keys[] = {{0.0, 0, 0, 0}, {1.0, -172, 180, 180}, {2.0, 8, 0, 170}, {3.0, 8, 0, 175}};
    for (const Triple& key : keys)
    {
        const float values[3] = {key.mX, key.mY, key.mZ};
        // Keyed by hand because Curves() makes cubic keys. Starting from linear ones, cubic
        // interpolation afterwards shows that a key was rewritten.
        for (int c = 0; c < 3; ++c)
            AddKey(mCurves[c], Seconds(key.mSeconds), values[c], OzmAnimCurveDef::eInterpolationLinear);
    }
    OzmAnimCurveFilterGimbleKiller killer;
    OzmStatus status;
    ASSERT_TRUE(killer.Apply(mCurves, 3, &status)) << status.GetErrorString();
    const int count = mCurves[0]->KeyGetCount();
    ASSERT_GT(count, 4);
    for (int c = 0; c < 3; ++c)
    {
        ASSERT_EQ(mCurves[c]->KeyGetCount(), count);
        for (int k = 0; k < count; ++k)
        {
            EXPECT_EQ(mCurves[c]->KeyGetInterpolation(k), OzmAnimCurveDef::eInterpolationCubic) << c << " " << k;
            EXPECT_EQ(mCurves[c]->KeyGetTime(k), mCurves[0]->KeyGetTime(k)) << c << " " << k;
        }
    }
    // Index 1 is still the original second key, because the step of 8 degrees before it needs no
    // in-between. The time check below confirms this.
    const OzmVector4 flipped = KeyTriple(1);
    EXPECT_NEAR(flipped[0], 8.0, 1e-3);
    EXPECT_NEAR(flipped[1], 0.0, 1e-3);
    EXPECT_NEAR(flipped[2], 0.0, 1e-3);
    EXPECT_EQ(mCurves[0]->KeyGetTime(1), Seconds(1.0));
    EXPECT_EQ(mCurves[0]->KeyGetTime(count - 1), Seconds(3.0));
    EXPECT_NEAR(KeyTriple(count - 1)[2], 175.0, 1e-3);
    for (int k = 1; k < count; ++k)
    {
        const OzmVector4 a = KeyTriple(k - 1), b = KeyTriple(k);
        const double step =
            (b[0] - a[0]) * (b[0] - a[0]) + (b[1] - a[1]) * (b[1] - a[1]) + (b[2] - a[2]) * (b[2] - a[2]);
        EXPECT_LT(step, 75.0) << "key " << k;
    }
}

TEST_F(RotationFilterTest, GimbleKillerLeavesUnsynchronisedCurvesUntouched)
{
    // Equal counts, the last key of one curve elsewhere: found before any
    // key is rewritten.
    Curves({{0.0, 0, 0, 0}, {1.0, -172, 180, 180}, {2.0, 0, 0, 20}});
    // Moves the last Z key from 2 s to 2.5 s. The counts stay at 3, so the mismatch shows only
    // when the times are compared.
    mCurves[2]->KeySetTime(2, Seconds(2.5));
    OzmAnimCurveFilterGimbleKiller killer;
    // Key sync must be off, as it would line the curves up before the check is reached.
    killer.SetApplyKeySyncFilter(false);
    OzmStatus status;
    EXPECT_FALSE(killer.Apply(mCurves, 3, &status));
    EXPECT_STREQ(status.GetErrorString(), "Keys are not synchronized");
    // Key 1 is a flipped triple that the filter would otherwise rewrite. Finding its exact old
    // values shows that the refusal came before any change.
    const OzmVector4 flipped = KeyTriple(1);
    EXPECT_EQ(flipped[0], -172.0);
    EXPECT_EQ(flipped[1], 180.0);
    EXPECT_EQ(flipped[2], 180.0);
}

TEST_F(RotationFilterTest, GimbleKillerChoosesTheShortestRotation)
{
    VFCurveNode* legacy = LegacyRotation({{0.0, 0, 0, 0}, {1.0, 0, 0, 360}});
    VFCurveFilterGimbleKiller killer;
    ASSERT_TRUE(killer.Apply(legacy, true)) << killer.GetStatus().GetErrorString();
    // 360 is the same rotation as 0, so the shortest way is not to turn at all. The key drops to 0
    // and no in-betweens are added.
    EXPECT_EQ(LegacyValues(legacy, "Z"), (std::vector<float>{0.0f, 0.0f}));
    delete legacy;
}

TEST_F(RotationFilterTest, GimbleKillerRefusesUnsynchronisedKeysWithoutKeySync)
{
    // Unequal key counts, then equal counts at other times: nothing is read
    // past the shorter curve.
    Curves({{0.0, 0, 0, 0}, {1.0, 0, 0, 170}});
    // X now has three keys and the other two curves have two, so reading by X's count would run
    // past them.
    AddKey(mCurves[0], Seconds(2.0), 5.0f);
    OzmAnimCurveFilterGimbleKiller killer;
    killer.SetApplyKeySyncFilter(false);
    OzmStatus status;
    EXPECT_FALSE(killer.Apply(mCurves, 3, &status));
    EXPECT_STREQ(status.GetErrorString(), "Keys are not synchronized");
    // All counts are now 3, but the last X key is at 2 s and the others at 3 s, which leads to the
    // same refusal.
    AddKey(mCurves[1], Seconds(3.0), 5.0f);
    AddKey(mCurves[2], Seconds(3.0), 5.0f);
    EXPECT_FALSE(killer.Apply(mCurves, 3, &status));
    EXPECT_STREQ(status.GetErrorString(), "Keys are not synchronized");
    EXPECT_EQ(mCurves[0]->KeyGetCount(), 3);
    // With key sync the same curves filter.
    killer.SetApplyKeySyncFilter(true);
    EXPECT_TRUE(killer.Apply(mCurves, 3, &status)) << status.GetErrorString();
}

TEST_F(RotationFilterTest, ImportPassUnrollsARotationNode)
{
    VFCurveNode* legacy = LegacyRotation({{0.0, 0, 0, 170}, {1.0, 0, 0, -170}});
    // The bounds are the largest signed 64-bit value and its negative, so both keys fall inside
    // the span.
    EXPECT_TRUE(VFCurveFilter::ApplyImportRotationFilter(legacy, OzmTime(-0x7FFFFFFFFFFFFFFFLL),
                                                         OzmTime(0x7FFFFFFFFFFFFFFFLL)));
    // From 170 to -170 is a jump of 340. Adding a turn makes the second key 190, just 20 away, and
    // the first key stays as the reference.
    EXPECT_EQ(LegacyValues(legacy, "Z"), (std::vector<float>{170.0f, 190.0f}));
    delete legacy;
}

// ---------------------------------------------------------------------------
// Refusals

TEST_F(RotationFilterTest, AnimationCurveFormsReportTheirMessages)
{
    Curves({{0.0, 0, 0, 0}, {1.0, 0, 0, 350}});
    OzmStatus status;
    OzmAnimCurveFilterGimbleKiller killer;
    EXPECT_FALSE(killer.Apply(mCurves, 2, &status));
    EXPECT_STREQ(status.GetErrorString(), "Not enough animation curves");
    EXPECT_FALSE(killer.NeedApply(mCurves, 2));
    EXPECT_TRUE(killer.NeedApply(mCurves, 3));
    EXPECT_FALSE(killer.Apply(mCurves[0]));
    // The cast selects the stack overload, since a bare nullptr would fit several pointer types.
    EXPECT_FALSE(killer.Apply(static_cast<OzmAnimStack*>(nullptr)));

    // One curve without keys among three is enough for this refusal, even though the other two are
    // keyed.
    OzmAnimCurve* empty[3] = {OzmAnimCurve::Create(mScene, ""), mCurves[1], mCurves[2]};
    EXPECT_FALSE(killer.Apply(empty, 3, &status));
    EXPECT_STREQ(status.GetErrorString(), "No keys");

    OzmAnimCurveFilterUnroll unroll;
    EXPECT_FALSE(unroll.Apply(mCurves, 2, &status));
    EXPECT_STREQ(status.GetErrorString(), "Number of animation curves is not 3");
    EXPECT_FALSE(unroll.NeedApply(mCurves, 2, &status));
    EXPECT_EQ(status.GetCode(), OzmStatus::eFailure);
    // Three entries are passed, so the count is right and the null entry itself has to be noticed.
    OzmAnimCurve* missing[3] = {mCurves[0], nullptr, mCurves[2]};
    EXPECT_FALSE(unroll.Apply(missing, 3, &status));
    EXPECT_STREQ(status.GetErrorString(), "Not enough animation curves found");
    OzmAnimCurve* keyless[3] = {OzmAnimCurve::Create(mScene, ""), OzmAnimCurve::Create(mScene, ""),
                                OzmAnimCurve::Create(mScene, "")};
    EXPECT_FALSE(unroll.Apply(keyless, 3, &status));
    EXPECT_STREQ(status.GetErrorString(), "No keys");
}

TEST_F(RotationFilterTest, NodeFormsCheckTheNodeKind)
{
    OzmStatus status;
    OzmAnimCurveFilterGimbleKiller killer;
    OzmAnimCurveFilterUnroll unroll;

    // A rotation node with its channels but no curves. The two filters refuse it with different
    // messages.
    OzmAnimCurveNode* still = OzmAnimCurveNode::CreateTypedCurveNode(OzmNode::Create(mScene, "a")->LclRotation, mScene);
    EXPECT_FALSE(killer.Apply(still, &status));
    EXPECT_STREQ(status.GetErrorString(), "Not all channels are animated");
    EXPECT_FALSE(unroll.Apply(still, &status));
    EXPECT_STREQ(status.GetErrorString(), "At least one of the 3 channels should have one or more animation keys");

    Curves({{0.0, 0, 0, 0}, {1.0, 0, 0, 350}});
    // The node has three keyed curves, so nothing but its kind, a translation, can cause the
    // refusal.
    OzmAnimCurveNode* moving =
        OzmAnimCurveNode::CreateTypedCurveNode(OzmNode::Create(mScene, "b")->LclTranslation, mScene);
    for (int c = 0; c < 3; ++c) moving->ConnectToChannel(mCurves[c], c);
    EXPECT_FALSE(killer.Apply(moving, &status));
    EXPECT_STREQ(status.GetErrorString(), "Not a Rotation node");
    EXPECT_FALSE(unroll.NeedApply(moving, &status));
    EXPECT_STREQ(status.GetErrorString(), "Not an Euler rotation node");

    // The kind is right this time and the Z channel has no curve, which separates this refusal
    // from the one above.
    OzmAnimCurveNode* partial =
        OzmAnimCurveNode::CreateTypedCurveNode(OzmNode::Create(mScene, "c")->LclRotation, mScene);
    partial->ConnectToChannel(mCurves[0], 0);
    partial->ConnectToChannel(mCurves[1], 1);
    EXPECT_FALSE(killer.NeedApply(partial, &status));
    EXPECT_STREQ(status.GetErrorString(), "Not enough animation curves");
    EXPECT_FALSE(unroll.Apply(partial, &status));
    EXPECT_STREQ(status.GetErrorString(), "Number of animation curves is not 3");
}

TEST_F(RotationFilterTest, QuaternionNodesNeedFourCurves)
{
    OzmNode* node = OzmNode::Create(mScene, "q");
    OzmAnimCurveNode* curveNode = OzmAnimCurveNode::Create(mScene, "Q");
    for (const char* name : {"X", "Y", "Z"}) curveNode->AddChannel(name, 0.0);
    OzmProperty quaternion = OzmProperty::Create(node, OzmLocalQuaternionDT, "Q");
    // The kind is taken from the property's data type and not from the node's channels, of which
    // there are only three.
    curveNode->SetTransformKindFromProperty(quaternion);
    ASSERT_EQ(curveNode->GetTransformKind(), 4);
    Curves({{0.0, 0, 0, 0}, {1.0, 0, 0, 0.5}});
    for (int c = 0; c < 3; ++c) curveNode->ConnectToChannel(mCurves[c], c);
    OzmAnimCurveFilterGimbleKiller killer;
    OzmStatus status;
    EXPECT_FALSE(killer.Apply(curveNode, &status));
    EXPECT_STREQ(status.GetErrorString(), "Not enough animation curves");
    EXPECT_EQ(killer.GetRotationKind(), 4);
    // The filter remembers the kind from the node it was last given. Three loose curves, normally
    // enough, are therefore refused too until Reset clears that kind.
    EXPECT_FALSE(killer.Apply(mCurves, 3, &status));
    EXPECT_STREQ(status.GetErrorString(), "Not enough animation curves");
    killer.Reset();
    EXPECT_TRUE(killer.Apply(mCurves, 3, &status)) << status.GetErrorString();
}

struct LegacyCase
{
    const char* mName;
    const char* mChildren;  // one child per letter, named by it
    bool mNoCurveOnY;
    int mLayerType;
    const char* mKiller;  // gimbal-flip filter's message; null: filters
    const char* mUnroll;  // unroll filter's message; null: filters
};

// A suite of its own, without the scene fixture, since legacy nodes need no scene.
class LegacyRotationRefusal : public ::testing::TestWithParam<LegacyCase>
{
protected:
    // The curve pools are set up here, before the test body creates any curve.
    void SetUp() override { VFCurvePoolsInit(); }
};

// Both filters take the channels by name and refuse the same nodes: a
// node whose children are not exactly "X", "Y" and "Z", each with a curve.
TEST_P(LegacyRotationRefusal, ReportsTheFilterMessage)
{
    const LegacyCase& c = GetParam();
    // Builds a new node from the row at each call, so the second filter does not see what the
    // first one did.
    auto build = [&c] {
        VFCurveNode* node = VFCurveNode::Create("R", "R", "Lcl Rotation", c.mLayerType, 0);
        for (const char* p = c.mChildren; *p; ++p)
        {
            const char name[2] = {*p, 0};
            VFCurveNode* leaf = VFCurveNode::Create(name, name, "Number", 0, 0);
            if (!(*p == 'Y' && c.mNoCurveOnY))
            {
                VFCurve* curve = VFCurveCreate();
                // Two keys one second apart, so that a child with a curve is never refused for
                // having no keys.
                curve->KeyInsert(OzmTime(0));
                curve->KeyInsert(OzmTime(OzmTime::kTicksPerSecond));
                leaf->SetCurve(curve, true);
            }
            node->Add(leaf);
        }
        return node;
    };
    VFCurveNode* node = build();
    VFCurveFilterGimbleKiller killer;
    // A null message in the row stands for success, so the return value and the message are
    // checked from the same field.
    EXPECT_EQ(killer.Apply(node, true), c.mKiller == nullptr);
    if (c.mKiller)
    {
        EXPECT_STREQ(killer.GetStatus().GetErrorString(), c.mKiller);
    }
    delete node;
    node = build();
    VFCurveFilterUnroll unroll;
    EXPECT_EQ(unroll.Apply(node, true), c.mUnroll == nullptr);
    if (c.mUnroll)
    {
        EXPECT_STREQ(unroll.GetStatus().GetErrorString(), c.mUnroll);
    }
    delete node;
}

// Unroll answers all the refused rows with this one message, while the gimbal-flip filter tells a
// wrong number of children from a wrong kind or name.
constexpr const char* kUnrollRefusal = "Works only on rotation CurveNodes";

// XTwiceNoZ has three children and passes the count, so it is refused by name. ZXYByName succeeds,
// which shows that the order of the children does not matter.
INSTANTIATE_TEST_SUITE_P(
    Nodes, LegacyRotationRefusal,
    ::testing::Values(LegacyCase{"TwoChildren", "XY", false, 2, "CurveNode does not have 3 childs", kUnrollRefusal},
                      LegacyCase{"FourChildren", "XYZW", false, 2, "CurveNode does not have 3 childs", kUnrollRefusal},
                      LegacyCase{"NotRotation", "XYZ", false, 0, "Not a Rotation node", kUnrollRefusal},
                      LegacyCase{"NoXChild", "AYZ", false, 2, "Not a Rotation node", kUnrollRefusal},
                      LegacyCase{"NoZChild", "XYW", false, 2, "Not a Rotation node", kUnrollRefusal},
                      LegacyCase{"XTwiceNoZ", "XXY", false, 2, "Not a Rotation node", kUnrollRefusal},
                      LegacyCase{"NoCurveOnY", "XYZ", true, 2, "Not a Rotation node", kUnrollRefusal},
                      LegacyCase{"XYZ", "XYZ", false, 2, nullptr, nullptr},
                      LegacyCase{"ZXYByName", "ZXY", false, 2, nullptr, nullptr}),
    [](const ::testing::TestParamInfo<LegacyCase>& caseInfo) { return std::string(caseInfo.param.mName); });

TEST_F(RotationFilterTest, LegacyCurveFormsNeedThreeCurves)
{
    VFCurve* curve = VFCurveCreate();
    VFCurveFilterGimbleKiller killer;
    EXPECT_FALSE(killer.Apply(curve));
    EXPECT_STREQ(killer.GetStatus().GetErrorString(), "Need 3 VFCurve to apply a gimble killer filter");
    // The same curve stands in both places, as the count alone decides here. It is deleted once,
    // at the end.
    VFCurve* two[2] = {curve, curve};
    EXPECT_FALSE(killer.Apply(two, 2));
    VFCurveFilterUnroll unroll;
    EXPECT_FALSE(unroll.Apply(two, 2));
    EXPECT_STREQ(unroll.GetStatus().GetErrorString(), "Works only on rotation CurveNodes");
    delete curve;
}

TEST(RotationPathMeasure, ComparesTheTrueAngleWithTheEulerJump)
{
    const double zero[3] = {0.0, 0.0, 0.0};
    // Equal triples have no distance to divide by, so the function answers a fixed 100 instead of
    // a ratio.
    EXPECT_DOUBLE_EQ(VFRotationPathMeasure(zero, zero), 100.0);
    // A plain turn about one axis: angle squared over distance squared.
    const double ten[3] = {0.0, 0.0, 10.0};
    // The true angle is 10 and the Euler distance is 10, so the ratio is 100 / 100 = 1.
    EXPECT_NEAR(VFRotationPathMeasure(zero, ten), 1.0, 1e-9);
    // At Y = 90 degrees, X and Z turn about the same axis: one of these
    // triples is the same rotation as the reference, far away in Euler
    // angles, and measures (close to) 0.
    const double locked[3] = {0.0, 90.0, 0.0};
    const double plus[3] = {45.0, 90.0, 45.0}, minus[3] = {45.0, 90.0, -45.0};
    // The smaller value is taken so that the test need not know which sign cancels. Both triples
    // lie 45² + 45² = 4050 from the reference. Where X and Z cancel, the angle and the ratio are
    // 0. In the other they add up to 90 degrees, and 8100 / 4050 gives 2.
    EXPECT_LT(std::fmin(VFRotationPathMeasure(locked, plus), VFRotationPathMeasure(locked, minus)), 1e-6);
}
