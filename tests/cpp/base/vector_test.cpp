/*
 * Pins down the comparison, arithmetic and conversion rules of the tuple, vector and colour types,
 * which differ from type to type. Tuples and two-component vectors compare exactly. Four-component
 * vectors compare x, y and z within a tolerance and ignore w, so the tests hand their results to
 * VecNear or read single components instead of relying on ==. Colours compare within a tolerance
 * as well, but include alpha.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "base/color.h"
#include "base/double_tuples.h"
#include "base/quaternion.h"
#include "base/vector2.h"
#include "base/vector4.h"
#include "support/math_test_util.h"
#include "support/param_names.h"

namespace {
// NaN is unequal to itself and neither greater nor less than any number, so it shows how a
// comparison or a clamp is written.
const double kNaN = std::numeric_limits<double>::quiet_NaN();

TEST(DoubleTuples, DefaultsAreZeroAndComparisonIsExact)
{
    EXPECT_EQ(OzmDouble2(), OzmDouble2(0, 0));
    EXPECT_EQ(OzmDouble3(), OzmDouble3(0, 0, 0));
    EXPECT_EQ(OzmDouble4(), OzmDouble4(0, 0, 0, 0));
    // A default matrix is all zeros, not the identity: its last row has no 1 at the end.
    EXPECT_EQ(OzmDouble4x4()[3], OzmDouble4());

    // Doubles near 3 lie about 4.4e-16 apart, so adding 1e-12 gives a different value and an exact
    // comparison must notice it.
    EXPECT_NE(OzmDouble3(1, 2, 3), OzmDouble3(1, 2, 3 + 1e-12));
    EXPECT_NE(OzmDouble2(kNaN, 0), OzmDouble2(kNaN, 0));
    OzmDouble4 a(1, 2, 3, 4), b(5, 6, 7, 8), c(9, 10, 11, 12), d(13, 14, 15, 16);
    OzmDouble4x4 m(a, b, c, d);
    EXPECT_EQ(m[2], c);
    // Index 6 is row 1, column 2, as 1 * 4 + 2 = 6, which is the 7 in b.
    EXPECT_EQ(m.Buffer()[6], 7.0);  // row after row
    EXPECT_EQ(m, OzmDouble4x4(a, b, c, d));
    // Indexing gives access to the stored row, so this write changes the matrix itself.
    m[1][1] = -6;
    EXPECT_NE(m, OzmDouble4x4(a, b, c, d));
}

TEST(Vector2, ExactComparisonAndScalarArithmetic)
{
    // In doubles 0.1 + 0.2 is slightly more than 0.3, and no tolerance hides that here.
    EXPECT_NE(OzmVector2(0.1 + 0.2, 0), OzmVector2(0.3, 0));
    EXPECT_NE(OzmVector2(0, 0), OzmVector2(0, 1e-12));
    EXPECT_NE(OzmVector2(kNaN, 0), OzmVector2(kNaN, 0));

    OzmVector2 v(1, 2);
    EXPECT_EQ(v + 1.0, OzmVector2(2, 3));
    EXPECT_EQ(v - 1.0, OzmVector2(0, 1));
    EXPECT_EQ(v * 3.0, OzmVector2(3, 6));
    EXPECT_EQ(v / 2.0, OzmVector2(0.5, 1));
    // The steps give (1, 2) + 1 = (2, 3), then times 2 = (4, 6).
    v += 1.0;
    v *= 2.0;
    EXPECT_EQ(v, OzmVector2(4, 6));
    v.Set(7, 8);
    EXPECT_EQ(v[0], 7.0);
    EXPECT_EQ(v[1], 8.0);
}

// Two vectors and whether == must hold between them.
struct EqualityCase
{
    OzmVector4 a, b;
    bool equal;
};

// gtest finds this function through the namespace of its argument, so it has to stay beside
// EqualityCase. Without it a failure would show the raw bytes of the struct.
void PrintTo(const EqualityCase& c, std::ostream* os)
{
    *os << c.a[0] << " " << c.a[1] << " " << c.a[2] << " " << c.a[3] << " vs " << c.b[0] << " " << c.b[1] << " "
        << c.b[2] << " " << c.b[3];
}

class Vector4Equality : public ::testing::TestWithParam<EqualityCase>
{};

TEST_P(Vector4Equality, ComparesXYZWithinTolerance)
{
    const EqualityCase& c = GetParam();
    EXPECT_EQ(c.a == c.b, c.equal);
    // The two operators must stay exact opposites, even for NaN, where a separately written !=
    // could easily disagree.
    EXPECT_EQ(c.a != c.b, !c.equal);
}

// The cases enclose the tolerance: differences of 5e-7 count as equal and 2e-6 as different,
// whether measured from 0 or from 3.
INSTANTIATE_TEST_SUITE_P(Cases, Vector4Equality,
                         ::testing::Values(EqualityCase{{1, 2, 3, 4}, {1, 2, 3, 99}, true},  // w is not compared
                                           EqualityCase{{1, 2, 3, 0}, {1, 2, 3.000002, 0}, false},
                                           EqualityCase{{1, 2, 3, 0}, {1, 2, 3.0000005, 0}, true},
                                           EqualityCase{{0, 0, 0, 0}, {0, 2e-6, 0, 0}, false},
                                           EqualityCase{{0, 0, 0, 0}, {-5e-7, 0, 5e-7, 0}, true},
                                           // A NaN difference is not greater than the tolerance.
                                           EqualityCase{{kNaN, 1, 2, 0}, {0, 1, 2, 0}, true}),
                         OzmPrintedParamName());

TEST(Vector4, CompareWithZeroToleranceIsBytewise)
{
    EXPECT_EQ(OzmVector4(1, 2, 3, 4).Compare(OzmVector4(1, 2, 3, 5), 0.0), 0);
    // Zero and negative zero are equal as numbers but differ in the sign bit, so a bytewise
    // comparison tells them apart while the default tolerance on the next line does not.
    EXPECT_NE(OzmVector4(0, 0, 0).Compare(OzmVector4(-0.0, 0, 0), 0.0), 0);
    EXPECT_EQ(OzmVector4(0, 0, 0).Compare(OzmVector4(-0.0, 0, 0)), 0);
    EXPECT_NE(OzmVector4(1, 0, 0).Compare(OzmVector4(1.5, 0, 0), 0.4), 0);
    // A difference equal to the tolerance still counts as equal. Both 1.5 and 0.5 are exact in
    // binary, so no rounding blurs this limit.
    EXPECT_EQ(OzmVector4(1, 0, 0).Compare(OzmVector4(1.5, 0, 0), 0.5), 0);
}

TEST(Vector4, ConstructionAndAssignmentFromTuples)
{
    // The source decides w: three plain numbers in the constructor leave it 0, while a three-value
    // tuple or Set with three numbers makes it 1.
    EXPECT_TRUE(VecNear(OzmVector4(1, 2, 3), OzmVector4(1, 2, 3, 0), 0));
    EXPECT_TRUE(VecNear(OzmVector4(OzmDouble3(1, 2, 3)), OzmVector4(1, 2, 3, 1), 0));
    EXPECT_TRUE(VecNear(OzmVector4(OzmDouble4(1, 2, 3, 4)), OzmVector4(1, 2, 3, 4), 0));
    OzmVector4 v(9, 9, 9, 9);
    v = OzmDouble3(1, 2, 3);
    EXPECT_TRUE(VecNear(v, OzmVector4(1, 2, 3, 1), 0));
    v = OzmDouble4(5, 6, 7, 8);
    EXPECT_TRUE(VecNear(v, OzmVector4(5, 6, 7, 8), 0));
    v.Set(1, 2, 3);
    EXPECT_EQ(v[3], 1.0);
}

TEST(Vector4, ArithmeticActsOnAllFourComponents)
{
    const OzmVector4 v(1, 2, 3, 4);
    EXPECT_TRUE(VecNear(v + 1.0, OzmVector4(2, 3, 4, 5), 0));
    EXPECT_TRUE(VecNear(v - OzmVector4(1, 1, 1, 1), OzmVector4(0, 1, 2, 3), 0));
    EXPECT_TRUE(VecNear(v * OzmVector4(2, 2, 2, 2), OzmVector4(2, 4, 6, 8), 0));
    EXPECT_TRUE(VecNear(v / OzmVector4(1, 2, 3, 4), OzmVector4(1, 1, 1, 1), 0));
    EXPECT_TRUE(VecNear(v / 2.0, OzmVector4(0.5, 1, 1.5, 2), 0));
    EXPECT_TRUE(VecNear(-v, OzmVector4(-1, -2, -3, -4), 0));
    OzmVector4 w(v);
    // From (1, 2, 3, 4) the steps give (2, 4, 6, 8), (1, 3, 5, 7), (2, 6, 10, 14) and last (2, 6,
    // 10, 7), as only w is halved.
    w += v;
    w -= 1.0;
    w *= 2.0;
    w /= OzmVector4(1, 1, 1, 2);
    EXPECT_TRUE(VecNear(w, OzmVector4(2, 6, 10, 7), 0));

    // Division by zero is not caught: it follows floating-point rules, giving an infinity with the
    // sign of the component, and NaN for 0 / 0.
    OzmVector4 inf = OzmVector4(1, -1, 0, 0) / 0.0;
    EXPECT_TRUE(std::isinf(inf[0]) && inf[0] > 0);
    EXPECT_TRUE(std::isinf(inf[1]) && inf[1] < 0);
    EXPECT_TRUE(std::isnan(inf[2]));
}

TEST(Vector4, GeometryUsesXYZOnly)
{
    const OzmVector4 a(1, 2, 3, 100), b(4, 5, 6, -100);
    // 4 + 10 + 18 = 32; had w counted, -10000 would be added.
    EXPECT_EQ(a.DotProduct(b), 32.0);
    EXPECT_TRUE(VecNear(OzmVector4(1, 0, 0, 0).CrossProduct(OzmVector4(0, 1, 0, 0)), OzmVector4(0, 0, 1, 1), 0));
    // The parts are 2*6 - 3*5, 3*4 - 1*6 and 1*5 - 2*4. The result's w is 1, whatever w the
    // operands have.
    EXPECT_TRUE(VecNear(a.CrossProduct(b), OzmVector4(-3, 6, -3, 1), 0));
    EXPECT_DOUBLE_EQ(OzmVector4(3, 4, 0, 9).Length(), 5.0);
    EXPECT_DOUBLE_EQ(OzmVector4(3, 4, 0, 9).SquareLength(), 25.0);
    EXPECT_DOUBLE_EQ(OzmVector4(1, 1, 1, 7).Distance(OzmVector4(4, 5, 1, -7)), 5.0);

    OzmVector4 zero(0, 0, 0, 7);
    // A vector of length 0 has no direction and is left as it is, instead of being filled with
    // NaN.
    zero.Normalize();
    EXPECT_TRUE(VecNear(zero, OzmVector4(0, 0, 0, 7), 0));
    // The length is 5, from 3, 0 and 4, and w keeps its 7.
    OzmVector4 v(3, 0, 4, 7);
    v.Normalize();
    EXPECT_TRUE(VecNear(v, OzmVector4(0.6, 0, 0.8, 7), 1e-15));
}

TEST(Vector4, SetXYZGivesEulerDegreesOfQuaternion)
{
    // A quaternion holds the sine and cosine of half the angle; for 90 degrees both are the square
    // root of 0.5.
    const double h = std::sqrt(0.5);
    OzmVector4 v(9, 9, 9, 9);
    v.SetXYZ(OzmQuaternion(0, 0, h, h));  // 90 degrees about Z
    EXPECT_TRUE(VecNear(v, OzmVector4(0, 0, 90, 0), 1e-9));
    v.SetXYZ(OzmQuaternion(0, 0, 0, 0));  // degenerate: identity rotation
    EXPECT_TRUE(VecNear(v, OzmVector4(0, 0, 0, 0), 0));
}

TEST(Vector4, AxisAlignmentInEulerAngle)
{
    const OzmVector4 origin(1, 1, 1);
    OzmVector4 angles(5, 5, 5, 42);
    // The directions run from the origin to the two points: (1, 0, 0) and (4, 0, 0). Their lengths
    // differ, but only the direction counts.
    EXPECT_TRUE(OzmVector4::AxisAlignmentInEulerAngle(origin, OzmVector4(2, 1, 1), OzmVector4(5, 1, 1), angles));
    EXPECT_TRUE(VecNear(angles, OzmVector4(0, 0, 0, 42), 0));  // same direction; w untouched

    EXPECT_TRUE(OzmVector4::AxisAlignmentInEulerAngle(origin, OzmVector4(2, 1, 1), OzmVector4(-3, 1, 1), angles));
    EXPECT_TRUE(VecNear(angles, OzmVector4(180, 0, 0, 42), 0));

    // X onto Y is a quarter turn about Z; applying it moves the first direction onto the second.
    EXPECT_TRUE(OzmVector4::AxisAlignmentInEulerAngle(origin, OzmVector4(2, 1, 1), OzmVector4(1, 3, 1), angles));
    EXPECT_TRUE(VecNear(angles, OzmVector4(0, 0, 90, 42), 1e-9));
    EXPECT_TRUE(
        OzmVector4::AxisAlignmentInEulerAngle(OzmVector4(), OzmVector4(1, 2, 3), OzmVector4(-2, 0.5, 1), angles));
    // For directions off the axes the angles are hard to state by hand, so they are applied and
    // the outcome is checked. Both vectors are normalized first, because a rotation keeps length
    // and theirs differ.
    OzmAMatrix turn;
    turn.SetR(angles);
    OzmVector4 from(1, 2, 3), to(-2, 0.5, 1);
    from.Normalize();
    to.Normalize();
    EXPECT_TRUE(VecNear(turn.MultT(from), OzmVector4(to[0], to[1], to[2], from[3]), 1e-9));
}

TEST(Color, ConstructorsSetAndAssignmentClamp)
{
    // The constructor brings 2 down to 1 and -1 up to 0. Alpha is 1 when not given.
    const OzmColor c(2, -1, 0.5);
    EXPECT_EQ(c.mRed, 1.0);
    EXPECT_EQ(c.mGreen, 0.0);
    EXPECT_EQ(c.mBlue, 0.5);
    EXPECT_EQ(c.mAlpha, 1.0);
    EXPECT_TRUE(c.IsValid());
    EXPECT_EQ(OzmColor().mGreen, 1.0);
    EXPECT_EQ(OzmColor(OzmDouble4(-3, 0.25, 9, 0.5))[1], 0.25);
    EXPECT_EQ(OzmColor(OzmDouble3(0.1, 0.2, 7), 0.3)[2], 1.0);

    OzmColor raw;
    raw.mRed = 3.0;  // member writes are stored as given
    EXPECT_FALSE(raw.IsValid());
    // Copy construction keeps a value out of range, whereas assignment clamps it, so the two
    // cannot be swapped freely.
    OzmColor copy(raw);
    EXPECT_EQ(copy.mRed, 3.0);
    OzmColor assigned;
    assigned = raw;
    EXPECT_EQ(assigned.mRed, 1.0);

    // NaN is neither below 0 nor above 1 and so passes through the clamp; IsValid has to reject
    // it. Unlike a four-component vector, a colour holding NaN is unequal to itself.
    OzmColor nan(kNaN, 0, 0);
    EXPECT_TRUE(std::isnan(nan.mRed));
    EXPECT_FALSE(nan.IsValid());
    EXPECT_NE(nan, nan);
}

TEST(Color, EqualityWithinTolerance)
{
    EXPECT_EQ(OzmColor(0.5, 0.5, 0.5), OzmColor(0.5000001, 0.5, 0.5));
    EXPECT_EQ(OzmColor(0.5, 0.5, 0.5), OzmColor(0.5000005, 0.5, 0.5));
    EXPECT_NE(OzmColor(0.5, 0.5, 0.5), OzmColor(0.500002, 0.5, 0.5));
    // Alpha takes part in the comparison, unlike w in a four-component vector.
    EXPECT_NE(OzmColor(0.5, 0.5, 0.5, 1), OzmColor(0.5, 0.5, 0.5, 0.9));
}
}  // namespace
