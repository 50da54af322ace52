/*
 * Checks the conversion of angle vectors, in degrees, to matrices and back, for six axis orders
 * and a spherical one, along with axis limits and the transform that combines them. V2M and M2V
 * are tested as a pair, as are DoF2LRM with LRM2DoF and DoF2LT with LT2DoF. Expected matrices are
 * built independently from plain rotations and scalings, where the factor applied first stands
 * rightmost. A tolerance of 0 marks places where a value should be copied or computed in the same
 * way.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "base/amatrix.h"
#include "base/euler.h"
#include "base/ozm_limits.h"
#include "base/quaternion.h"
#include "base/rotation_order.h"
#include "base/transform.h"
#include "support/math_test_util.h"
#include "support/param_names.h"

namespace {
const double kNaN = std::numeric_limits<double>::quiet_NaN();

// A pure rotation in degrees, turning about X, then Y, then Z.
OzmAMatrix Rotation(double x, double y, double z)
{
    return OzmAMatrix(OzmVector4(), OzmVector4(x, y, z), OzmVector4(1, 1, 1));
}

OzmAMatrix Scaling(double x, double y, double z)
{
    return OzmAMatrix(OzmVector4(), OzmVector4(), OzmVector4(x, y, z));
}

// The parameter is the order number: 0 to 5 for the axis orders, 6 for the spherical one.
class RotationOrderRoundTrip : public ::testing::TestWithParam<int>
{};

TEST_P(RotationOrderRoundTrip, VectorToMatrixAndBack)
{
    const OzmRotationOrder order(GetParam());
    // Within +-90 on every axis the angles come back as they were; beyond
    // that an equivalent triple comes back.
    const OzmVector4 principal[] = {{10, 20, 30}, {-45, 60, -15}, {80, -70, 5}, {-85, 35, 89}, {0, 0, 0}};
    const OzmVector4 wide[] = {{170, -80, 5}, {-120, 35, 100}, {150, 120, -170}};
    for (const OzmVector4& v : principal)
    {
        OzmAMatrix m;
        order.V2M(m, v);
        EXPECT_NEAR(std::fabs(m.Determinant3x3()), 1.0, 1e-12);
        OzmVector4 back;
        order.M2V(back, m);
        EXPECT_TRUE(VecNear(back, OzmVector4(v[0], v[1], v[2], 0), 1e-9))
            << "order " << GetParam() << " (" << v[0] << ", " << v[1] << ", " << v[2] << ")";
    }
    for (const OzmVector4& v : wide)
    {
        OzmAMatrix m, again;
        order.V2M(m, v);
        OzmVector4 back;
        order.M2V(back, m);
        // The angles may differ from the input, so matrices are compared instead. In XYZ order,
        // for example, (150, 120, -170) and (-30, 60, 10) are the same rotation.
        order.V2M(again, back);
        EXPECT_TRUE(MatNear(again, m, 1e-9)) << "order " << GetParam() << " (" << v[0] << ", " << v[1] << ")";
    }
}

// Range leaves out its end, so this runs orders 0 to 6.
INSTANTIATE_TEST_SUITE_P(SixOrdersAndSpherical, RotationOrderRoundTrip, ::testing::Range(0, 7));

TEST(RotationOrder, EulerOrdersTurnAboutAxesInSequence)
{
    // XZY turns about X, then Z, then Y; the vector still holds the X, Y, Z angles.
    const int sequences[6][3] = {{0, 1, 2}, {0, 2, 1}, {1, 2, 0}, {1, 0, 2}, {2, 0, 1}, {2, 1, 0}};
    const OzmVector4 v(15, -40, 70);
    for (int order = 0; order < 6; ++order)
    {
        const int* s = sequences[order];
        OzmAMatrix m;
        OzmRotationOrder(order).V2M(m, v);
        // The first axis in the sequence is the rightmost factor. Order 1, with {0, 2, 1}, expects
        // Y(-40) * Z(70) * X(15).
        EXPECT_TRUE(
            MatNear(m, AxisRotation(s[2], v[s[2]]) * AxisRotation(s[1], v[s[1]]) * AxisRotation(s[0], v[s[0]]), 1e-12))
            << "order " << order;
    }
}

TEST(RotationOrder, SphericalMatchesItsQuaternion)
{
    OzmQuaternion q;
    q.ComposeSphericalXYZ(OzmVector4(30, -20, 50));
    OzmAMatrix expected;
    expected.SetQOnly(q);
    // Starts with a translation and a scaling of 2, to show that the spherical V2M replaces just
    // the rotation.
    OzmAMatrix m(OzmVector4(7, 8, 9), OzmVector4(), OzmVector4(2, 2, 2));
    OzmRotationOrder(6).V2M(m, OzmVector4(30, -20, 50));
    EXPECT_TRUE(VecNear(m.GetT(), OzmVector4(7, 8, 9, 0), 1e-12));  // translation and scaling kept
    EXPECT_TRUE(VecNear(m.GetS(), OzmVector4(2, 2, 2, 0), 1e-12));
    // Halving takes out the scaling of 2 that was kept, leaving the bare rotation to compare.
    EXPECT_TRUE(MatNear(m * 0.5, expected, 1e-12));
}

TEST(RotationOrder, SphericalDecompositionStaysFinite)
{
    const double limits[] = {179.999999, 179.9999999999, 180.0};
    for (double y : limits)
        for (double z : limits)
        {
            OzmAMatrix m;
            OzmRotationOrder(6).V2M(m, OzmVector4(20, y, z));
            OzmVector4 v;
            OzmRotationOrder(6).M2V(v, m);
            // Close to a half turn only finite output is required here; the angles are not
            // compared with the input.
            EXPECT_TRUE(AllFinite(v.mData, 4)) << y << " " << z;
        }
    // A swing of nearly a half turn about the diagonal of Y and Z.
    {
        OzmAMatrix m;
        m.SetQOnly(
            OzmQuaternion(-2.2117800468698882e-05, 0.70710678118654757, 0.70710678159909079, -2.2114266741665694e-05));
        OzmVector4 v;
        OzmRotationOrder(6).M2V(v, m);
        ASSERT_TRUE(AllFinite(v.mData, 4));
        OzmAMatrix again;
        OzmRotationOrder(6).V2M(again, v);
        // The round trip is held to 1e-4 here, against 1e-9 for the ordinary angles further up.
        EXPECT_TRUE(MatNear(again, m, 1e-4));
    }
    // Row 0 pointing along -X, just past and just short of the threshold.
    const double xs[] = {-1.0, -0.99999999995, -0.9999999998};
    for (double x : xs)
    {
        // Keeps row 0 at unit length, shared equally between Y and Z. For x = -0.9999999998 the
        // rest is about 2e-5.
        const double rest = std::sqrt(1.0 - x * x);
        OzmAMatrix m;
        m[0] = OzmDouble4(x, rest * std::sqrt(0.5), rest * std::sqrt(0.5), 0);
        // Unit length and at right angles to row 0, whose Y and Z are equal and so cancel in the
        // dot product.
        m[1] = OzmDouble4(0, std::sqrt(0.5), -std::sqrt(0.5), 0);
        // The cross product completes a right-handed set of axes, so m is a true rotation even at
        // these extremes.
        OzmVector4 cross = OzmVector4(m[0]).CrossProduct(OzmVector4(m[1]));
        m[2] = OzmDouble4(cross[0], cross[1], cross[2], 0);
        OzmVector4 v;
        OzmRotationOrder(6).M2V(v, m);
        EXPECT_TRUE(AllFinite(v.mData, 4)) << x;
    }
}

TEST(RotationOrder, StoredOrderAndMatrixParts)
{
    EXPECT_EQ(OzmRotationOrder().GetOrder(), 0);
    OzmRotationOrder spherical(6);
    EXPECT_EQ(spherical.GetOrder(), 6);
    // SetOrder does not accept 6, although the constructor does: it falls back to 0, as it does
    // for -1.
    spherical.SetOrder(6);
    EXPECT_EQ(spherical.GetOrder(), 0);
    spherical.SetOrder(5);
    EXPECT_EQ(spherical.GetOrder(), 5);
    spherical.SetOrder(-1);
    EXPECT_EQ(spherical.GetOrder(), 0);

    // XYZ writes only the 3x3 part; the other orders start from the identity.
    OzmAMatrix m(OzmVector4(7, 7, 7), OzmVector4(), OzmVector4(1, 1, 1));
    OzmRotationOrder(OzmEuler::eOrderXYZ).V2M(m, OzmVector4(0, 0, 90));
    EXPECT_TRUE(VecNear(m.GetT(), OzmVector4(7, 7, 7, 0), 0));
    OzmRotationOrder(OzmEuler::eOrderZYX).V2M(m, OzmVector4(0, 0, 90));
    EXPECT_TRUE(VecNear(m.GetT(), OzmVector4(0, 0, 0, 0), 0));

    OzmVector4 v(0, 0, 0, 5);
    OzmRotationOrder(OzmEuler::eOrderZYX).M2V(v, Rotation(10, 20, 30));
    // The ZYX conversion leaves w as the caller had it, while the XYZ one writes 0 into it.
    EXPECT_EQ(v[3], 5.0);
    OzmRotationOrder(OzmEuler::eOrderXYZ).M2V(v, Rotation(10, 20, 30));
    EXPECT_EQ(v[3], 0.0);

    // An order outside the table converts as XYZ.
    OzmAMatrix unknown, xyz;
    OzmRotationOrder(9).V2M(unknown, OzmVector4(10, 20, 30));
    OzmRotationOrder(0).V2M(xyz, OzmVector4(10, 20, 30));
    EXPECT_TRUE(MatNear(unknown, xyz, 0));
    OzmRotationOrder(-4).M2V(v, xyz);
    EXPECT_TRUE(VecNear(v, OzmVector4(10, 20, 30), 1e-9));
}

TEST(RotationOrder, V2VRefPicksTheNearestEquivalent)
{
    // The w of 8 is there to be kept: the axis orders write just the three angles, and the
    // spherical order copies all four values.
    OzmVector4 out(0, 0, 0, 8);
    // Returns true when the other form of the same rotation was chosen: x + 180, 180 - y, z + 180.
    // From (0, 0, 0) that is exactly the reference.
    EXPECT_TRUE(OzmRotationOrder().V2VRef(out, OzmVector4(0, 0, 0), OzmVector4(180, 180, 180)));
    EXPECT_TRUE(VecNear(out, OzmVector4(180, 180, 180, 8), 0));
    // Adding whole turns alone returns false: 10 + 360 = 370 reaches the reference.
    EXPECT_FALSE(OzmRotationOrder().V2VRef(out, OzmVector4(10, 20, 30), OzmVector4(370, 20, 30)));
    EXPECT_TRUE(VecNear(out, OzmVector4(370, 20, 30, 8), 0));
    EXPECT_FALSE(OzmV2VRef(out, OzmVector4(10, 20, 30), OzmVector4(-350, 740, 30)));
    EXPECT_TRUE(VecNear(out, OzmVector4(-350, 740, 30, 8), 0));

    // Gimbal lock: only x - z matters, so both move toward the reference.
    EXPECT_FALSE(OzmRotationOrder().V2VRef(out, OzmVector4(10, 90, 30), OzmVector4(50, 90, 50)));
    // The gaps to the reference are 40 on x and 20 on z, so both move by their mean, 30. This
    // gives 40 and 60, and x - z stays -20.
    EXPECT_TRUE(VecNear(out, OzmVector4(40, 90, 60, 8), 1e-12));

    // A zero near the reference takes the sign Nearest's sum gives it.
    OzmRotationOrder().V2VRef(out, OzmVector4(-0.0, 10, 10), OzmVector4(1, 10, 10));
    // Plus and minus zero compare equal, so the sign bit has to be read directly.
    EXPECT_FALSE(std::signbit(out[0]));
    OzmRotationOrder().V2VRef(out, OzmVector4(-0.0, 10, 10), OzmVector4(-1, 10, 10));
    EXPECT_TRUE(std::signbit(out[0]));

    // Spherical order: copied as it is.
    EXPECT_FALSE(OzmRotationOrder(6).V2VRef(out, OzmVector4(1, 2, 3, 4), OzmVector4(500, 500, 500)));
    EXPECT_TRUE(VecNear(out, OzmVector4(1, 2, 3, 4), 0));
}

TEST(RotationOrder, V2VRefKeepsTheRotationForEveryOrder)
{
    const OzmVector4 v(30, -50, 100);
    const OzmVector4 refs[] = {{400, -300, 90}, {200, 200, -200}, {-170, 230, 280}, {31, -49, 101}};
    for (int order = 0; order < 6; ++order)
        for (const OzmVector4& ref : refs)
        {
            const OzmRotationOrder ro(order);
            OzmVector4 out;
            ro.V2VRef(out, v, ref);
            OzmAMatrix a, b;
            ro.V2M(a, v);
            ro.V2M(b, out);
            // Whichever equivalent is picked, it must still describe the rotation it came from.
            EXPECT_TRUE(MatNear(a, b, 1e-9)) << "order " << order;
            // Each axis must end within half a turn of its reference, with a little slack for
            // rounding. An angle of 30 can't stay there for a reference of 400, as it would be 370
            // away.
            for (int i = 0; i < 3; ++i) EXPECT_LE(std::fabs(out[i] - ref[i]), 180.0 + 1e-9) << "order " << order;
        }
}

struct LimitCase
{
    const char* name;
    // The overall switch, which Apply does not consult: "below_min" is clamped with it off, and
    // "only_active_bit" is left alone with it on.
    bool active;
    bool minX;
    bool maxX;
    // Y and Z have limits of -1 and 1 but no flags set, so values such as 7 and -70 must pass
    // through unchanged.
    OzmDouble3 input, expected;
};

void PrintTo(const LimitCase& c, std::ostream* os)
{
    *os << c.name;
}

class LimitsApply : public ::testing::TestWithParam<LimitCase>
{};

TEST_P(LimitsApply, ClampsOnlyFlaggedAxes)
{
    const LimitCase& c = GetParam();
    OzmLimits limits;
    limits.SetActive(c.active);
    limits.SetMin(OzmDouble3(0, -1, -1));
    limits.SetMax(OzmDouble3(10, 1, 1));
    limits.SetMinXActive(c.minX);
    limits.SetMaxXActive(c.maxX);
    const OzmDouble3 result = limits.Apply(c.input);
    for (int i = 0; i < 3; ++i)
    {
        // NaN is not equal to itself, so EXPECT_EQ would fail even on the right result.
        if (std::isnan(c.expected[i]))
            EXPECT_TRUE(std::isnan(result[i])) << c.name;
        else
            EXPECT_EQ(result[i], c.expected[i]) << c.name << " axis " << i;
    }
}

INSTANTIATE_TEST_SUITE_P(Cases, LimitsApply,
                         ::testing::Values(LimitCase{"below_min", false, true, true, {-5, 7, -7}, {0, 7, -7}},
                                           LimitCase{"above_max", false, true, true, {15, 7, -7}, {10, 7, -7}},
                                           LimitCase{"inside", true, true, true, {5, 7, -7}, {5, 7, -7}},
                                           LimitCase{
                                               "only_active_bit", true, false, false, {-5, 70, -70}, {-5, 70, -70}},
                                           LimitCase{"min_only", false, true, false, {50, 0, 0}, {50, 0, 0}},
                                           LimitCase{"nan_stays", true, true, true, {kNaN, 0, 0}, {kNaN, 0, 0}}),
                         OzmPrintedParamName());

TEST(Limits, FlagsAndMinimumAboveMaximum)
{
    OzmLimits limits;
    // Start as true, so that an output GetMinActive failed to write would show.
    bool x = true, y = true, z = true;
    limits.GetMinActive(x, y, z);
    EXPECT_FALSE(x || y || z);
    EXPECT_FALSE(limits.GetAnyMinMaxActive());
    // The overall switch does not count as a minimum or maximum flag.
    limits.SetActive(true);
    EXPECT_FALSE(limits.GetAnyMinMaxActive());
    limits.SetMaxActive(false, false, true);
    EXPECT_TRUE(limits.GetAnyMinMaxActive());
    EXPECT_TRUE(limits.GetMaxZActive());
    limits.GetMaxActive(x, y, z);
    EXPECT_TRUE(!x && !y && z);
    limits.SetMinActive(false, true, false);
    EXPECT_TRUE(limits.GetMinYActive() && !limits.GetMinXActive() && !limits.GetMinZActive());
    limits.SetMaxZActive(false);
    limits.SetMinYActive(false);
    EXPECT_FALSE(limits.GetAnyMinMaxActive());
    EXPECT_TRUE(limits.GetActive());

    limits.SetMin(OzmDouble3(5, 0, 0));
    limits.SetMax(OzmDouble3(1, 0, 0));
    limits.SetMinXActive(true);
    limits.SetMaxXActive(true);
    // With the minimum above the maximum, the maximum wins: 3 is raised to 5 and then cut to 1.
    EXPECT_EQ(limits.Apply(OzmDouble3(3, 0, 0))[0], 1.0);
    // The limits stay as they were set; they are not swapped into order.
    EXPECT_EQ(limits.GetMin(), OzmDouble3(5, 0, 0));

    OzmLimits copy;
    copy = limits;
    EXPECT_TRUE(copy.GetMaxXActive() && copy.GetActive());
    EXPECT_EQ(copy.GetMax(), OzmDouble3(1, 0, 0));
}

TEST(Transform, DefaultsAndPresenceFlags)
{
    OzmTransform t;
    EXPECT_EQ(t.GetInheritType(), OzmTransform::eInheritRrSs);
    EXPECT_FALSE(t.HasROffset() || t.HasRPivot() || t.HasSOffset() || t.HasSPivot() || t.HasPreRM() || t.HasPostRM());
    EXPECT_EQ(t.GetRotationOrder().GetOrder(), 0);
    EXPECT_FALSE(t.GetRotationSpaceForLimitOnly());
    OzmAMatrix lrm;
    t.DoF2LRM(lrm, OzmVector4(10, 20, 30));
    EXPECT_TRUE(MatNear(lrm, Rotation(10, 20, 30), 0));

    // Presence means different from exact zero, with no tolerance, so even 1e-300 counts, and
    // setting zeros clears the flag again.
    t.SetRPivot(OzmVector4(0, 1e-300, 0));
    EXPECT_TRUE(t.HasRPivot());
    t.SetRPivot(OzmVector4(0, 0, 0));
    EXPECT_FALSE(t.HasRPivot());
    t.SetROffset(OzmVector4(0, 0, 0, 5));  // w is not looked at
    EXPECT_FALSE(t.HasROffset());
    // NaN compares unequal to zero, so it counts as present.
    t.SetSOffset(OzmVector4(kNaN, 0, 0));
    EXPECT_TRUE(t.HasSOffset());
    t.SetSPivot(OzmVector4(0, 0, -2));
    EXPECT_TRUE(t.HasSPivot());
    t.SetPreRM(OzmVector4(0, 0, 0));
    EXPECT_FALSE(t.HasPreRM());
    t.SetPostRM(OzmVector4(0, 5, 0));
    EXPECT_TRUE(t.HasPostRM());
    t.SetInheritType(OzmTransform::eInheritRrs);
    EXPECT_EQ(t.GetInheritType(), OzmTransform::eInheritRrs);
}

TEST(Transform, RotationSpaceTakesEffectOnlyWithActiveRotationLimits)
{
    OzmTransform t;
    t.SetPreRM(OzmVector4(0, 90, 0));
    t.SetPostRM(OzmVector4(30, 0, 0));
    t.GetRotationOrder().SetOrder(OzmEuler::eOrderZYX);
    const OzmVector4 r(10, 20, 30);
    OzmAMatrix zyx;
    OzmRotationOrder(OzmEuler::eOrderZYX).V2M(zyx, r);
    // The full rotation space: the pre-rotation, then the rotation in its own order, then the
    // inverse of the post-rotation, written left to right.
    const OzmAMatrix withSpace = Rotation(0, 90, 0) * zyx * Rotation(30, 0, 0).Inverse();

    OzmAMatrix lrm;
    t.DoF2LRM(lrm, r);
    // Without active rotation limits, the pre- and post-rotation and the ZYX order are all left
    // out, and the angles are read as plain XYZ.
    EXPECT_TRUE(MatNear(lrm, Rotation(10, 20, 30), 1e-12));
    OzmVector4 back;
    t.LRM2DoF(back, withSpace);
    EXPECT_TRUE(VecNear(back, withSpace.GetREulerXYZ(), 0));

    // The overall switch is enough to bring in the rotation space; no minimum or maximum flag is
    // set.
    t.GetRotationLimits().SetActive(true);
    t.DoF2LRM(lrm, r);
    EXPECT_TRUE(MatNear(lrm, withSpace, 1e-12));
    t.LRM2DoF(back, lrm);
    EXPECT_TRUE(VecNear(back, r, 1e-9));

    // From here on, the space is used only by calls that pass true as their last argument, even
    // with limits active.
    t.SetRotationSpaceForLimitOnly(true);
    t.DoF2LRM(lrm, r);
    EXPECT_TRUE(MatNear(lrm, Rotation(10, 20, 30), 1e-12));
    t.DoF2LRM(lrm, r, true);
    EXPECT_TRUE(MatNear(lrm, withSpace, 1e-12));
    t.LRM2DoF(back, withSpace, true);
    EXPECT_TRUE(VecNear(back, r, 1e-9));
}

TEST(Transform, PivotsAndOffsetsMoveTheLocalTranslation)
{
    OzmTransform t;
    t.SetSPivot(OzmVector4(1, 1, 1));
    t.SetSOffset(OzmVector4(0.5, 0, 0));
    t.SetRPivot(OzmVector4(1, 0, 0));
    t.SetROffset(OzmVector4(0, 0, 10));
    const OzmAMatrix lrm = Rotation(0, 0, 90);
    const OzmAMatrix lsm = Scaling(2, 3, 4);
    // T + ROffset + RPivot + LRM((I - LSM) SPivot + SOffset - RPivot), worked by hand.
    OzmVector4 lt;
    t.DoF2LT(lt, OzmVector4(100, 200, 300), lrm, lsm);
    // (I - LSM) SPivot is (-1, -2, -3). Adding SOffset and taking off RPivot gives (-1.5, -2, -3),
    // which a quarter turn about Z makes (2, -1.5, -3). RPivot and ROffset bring that to (3, -1.5,
    // 7), and the translation is added last.
    EXPECT_TRUE(VecNear(lt, OzmVector4(103, 198.5, 307, 0), 1e-12));
    OzmVector4 back;
    // The inverse needs the same rotation and scaling matrices, since the pivot terms depend on
    // both.
    t.LT2DoF(back, lt, lrm, lsm);
    EXPECT_TRUE(VecNear(back, OzmVector4(100, 200, 300, 0), 1e-12));

    // A scaling offset without a rotation pivot is still turned by the rotation.
    OzmTransform offsetOnly;
    offsetOnly.SetSOffset(OzmVector4(1, 0, 0));
    offsetOnly.DoF2LT(lt, OzmVector4(0, 0, 0), lrm, lsm);
    EXPECT_TRUE(VecNear(lt, OzmVector4(0, 1, 0, 0), 1e-15));
    OzmTransform none;
    none.DoF2LT(lt, OzmVector4(1, 2, 3, 4), lrm, lsm);
    // With no pivots or offsets the translation is copied through as it is, w included.
    EXPECT_TRUE(VecNear(lt, OzmVector4(1, 2, 3, 4), 0));
}

struct InheritCase
{
    int type;
    // The diagonal of the expected global scaling matrix.
    OzmVector4 expectedScale;
};

void PrintTo(const InheritCase& c, std::ostream* os)
{
    *os << "inherit type " << c.type;
}

class InheritScaling : public ::testing::TestWithParam<InheritCase>
{};

TEST_P(InheritScaling, ComposesParentScalingByInheritType)
{
    // Parent scaled (2, 3, 4) (its translation plays no part), child scaled
    // (1, 2, 1) and turned a quarter about Z.
    OzmTransform t;
    t.SetInheritType(OzmTransform::EInheritType(GetParam().type));
    const OzmAMatrix pgsm(OzmVector4(9, 9, 9), OzmVector4(), OzmVector4(2, 3, 4));
    const OzmAMatrix lrm(OzmVector4(5, 5, 5), OzmVector4(0, 0, 90), OzmVector4(1, 1, 1));
    // Filled with values that are not the answer, so parts LSM2GSM left unwritten would show.
    OzmAMatrix gsm(OzmVector4(1, 1, 1), OzmVector4(1, 1, 1), OzmVector4(1, 1, 1));
    // The last argument is the parent's own local scaling. It equals the parent's global scaling
    // here, so the type that leaves it out ends with the child's (1, 2, 1) alone. The plain
    // product is (2, 6, 4). In the turned frame the parent's scaling becomes (3, 2, 4), which
    // gives (3, 4, 4).
    t.LSM2GSM(gsm, pgsm, Scaling(1, 2, 1), lrm, OzmVector4(2, 3, 4));
    const OzmVector4& s = GetParam().expectedScale;
    EXPECT_TRUE(MatNear(gsm, Scaling(s[0], s[1], s[2]), 1e-12)) << "type " << GetParam().type;
}

INSTANTIATE_TEST_SUITE_P(Types, InheritScaling,
                         ::testing::Values(InheritCase{OzmTransform::eInheritRrSs, {2, 6, 4}},
                                           // Parent scaling seen in the turned child frame: X and Y swap.
                                           InheritCase{OzmTransform::eInheritRSrs, {3, 4, 4}},
                                           // The parent's own local scaling is not inherited.
                                           InheritCase{OzmTransform::eInheritRrs, {1, 2, 1}}),
                         OzmPrintedParamName());

TEST(Transform, UnknownInheritTypeLeavesOutputs)
{
    OzmTransform t;
    // 7 lies outside the known types; both functions must then leave their output as it was, which
    // the marker matrix shows.
    t.SetInheritType(OzmTransform::EInheritType(7));
    const OzmAMatrix marker(OzmVector4(1, 2, 3), OzmVector4(4, 5, 6), OzmVector4(7, 8, 9));
    OzmAMatrix out(marker);
    t.LSM2GSM(out, Scaling(2, 2, 2), Scaling(2, 2, 2), OzmAMatrix(), OzmVector4(1, 1, 1));
    EXPECT_TRUE(MatNear(out, marker, 0));
    t.GTRSM2GX(out, OzmVector4(1, 1, 1), OzmAMatrix(), OzmAMatrix());
    EXPECT_TRUE(MatNear(out, marker, 0));

    t.SetInheritType(OzmTransform::eInheritRSrs);
    t.LSM2GSM(out, Scaling(2, 3, 4), Scaling(1, 2, 1), OzmAMatrix(), OzmVector4(1, 1, 1));
    EXPECT_TRUE(MatNear(out, Scaling(2, 6, 4), 1e-12));  // identity rotation: the plain product
}

TEST(Transform, GlobalMatrixByInheritType)
{
    const OzmAMatrix grm(OzmVector4(1, 0, 0), OzmVector4(0, 0, 90), OzmVector4(1, 1, 1));
    const OzmAMatrix gsm = Scaling(2, 2, 2);
    const OzmVector4 gt(5, 5, 5);
    // With w = 1, the translation takes part in the product.
    const OzmVector4 p(1, 0, 0, 1);
    OzmTransform t;
    OzmAMatrix gx;
    // Rotation's own translation replaced by GT.
    t.GTRSM2GX(gx, gt, grm, gsm);
    // The point is scaled to (2, 0, 0), turned to (0, 2, 0) and moved by (5, 5, 5).
    EXPECT_TRUE(VecNear(gx.MultT(p), OzmVector4(5, 7, 5, 1), 1e-12));
    // GT added to the rotation's translation.
    for (int type : {OzmTransform::eInheritRSrs, OzmTransform::eInheritRrs})
    {
        t.SetInheritType(OzmTransform::EInheritType(type));
        t.GTRSM2GX(gx, gt, grm, gsm);
        // One more along X than above, from the rotation matrix's own translation of (1, 0, 0).
        EXPECT_TRUE(VecNear(gx.MultT(p), OzmVector4(6, 7, 5, 1), 1e-12)) << type;
    }
}
}  // namespace
