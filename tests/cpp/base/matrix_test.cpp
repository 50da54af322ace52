/*
 * Checks the affine matrix, the full 4x4 matrix and the Euler conversions. Matrices store the
 * images of the axes in rows 0 to 2 and the translation in row 3, and a product applies its right
 * operand first. Most tests build a matrix from translation, rotation in degrees and scaling, then
 * take it apart or combine it and compare with a separately built result. Where several angle
 * triples describe one rotation, the rebuilt matrices are compared instead of the angles. Some
 * tests compare bits, so that negative zeros and NaN count too.
 */
#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>

#include "base/amatrix.h"
#include "base/euler.h"
#include "base/matrix.h"
#include "support/math_test_util.h"
#include "support/param_names.h"

namespace {
OzmAMatrix Rows(const OzmDouble4& r0, const OzmDouble4& r1, const OzmDouble4& r2, const OzmDouble4& r3)
{
    OzmAMatrix m;
    m[0] = r0;
    m[1] = r1;
    m[2] = r2;
    m[3] = r3;
    return m;
}

// A quarter turn about x sends the y axis to z, so row 1 is (0, 0, 1). The point (0, 1, 0) turns
// into (0, 0, 1) and is then moved to (1, 2, 4).
TEST(AMatrix, RowThreeIsTheTranslation)
{
    OzmAMatrix m;
    m.SetTRS(OzmVector4(1, 2, 3), OzmVector4(90, 0, 0), OzmVector4(1, 1, 1));
    EXPECT_TRUE(MatNear(m, Rows({1, 0, 0, 0}, {0, 0, 1, 0}, {0, -1, 0, 0}, {1, 2, 3, 1}), 1e-15));
    EXPECT_TRUE(VecNear(m.MultT(OzmVector4(0, 1, 0, 1)), OzmVector4(1, 2, 4, 1), 1e-15));
    EXPECT_TRUE(VecNear(m.GetT(), OzmVector4(1, 2, 3, 0), 0));
    EXPECT_TRUE(VecNear(m.GetRow(3), OzmVector4(1, 2, 3, 1), 0));
    // A column takes one component from each row: the z parts 0, 1 and 0 of the axes, then 3 from
    // the translation.
    EXPECT_TRUE(VecNear(m.GetColumn(2), OzmVector4(0, 1, 0, 3), 1e-15));
    EXPECT_EQ(m.Get(3, 1), 2.0);
    EXPECT_TRUE(MatNear(m, OzmAMatrix(OzmVector4(1, 2, 3), OzmVector4(90, 0, 0), OzmVector4(1, 1, 1)), 0));
}

TEST(AMatrix, ProductAppliesRightOperandFirst)
{
    const OzmAMatrix move(OzmVector4(1, 0, 0), OzmVector4(0, 0, 0), OzmVector4(1, 1, 1));
    const OzmAMatrix turn(OzmVector4(0, 0, 0), OzmVector4(0, 0, 90), OzmVector4(1, 1, 1));
    // Turning first sends (1, 0, 0) to (0, 1, 0), and the move then gives (1, 1, 0). In the other
    // order the point moves to (2, 0, 0) and is turned to (0, 2, 0).
    EXPECT_TRUE(VecNear((move * turn).MultT(OzmVector4(1, 0, 0)), OzmVector4(1, 1, 0), 1e-15));
    EXPECT_TRUE(VecNear((turn * move).MultT(OzmVector4(1, 0, 0)), OzmVector4(0, 2, 0), 1e-15));

    const OzmAMatrix a(OzmVector4(1, -2, 3), OzmVector4(10, 20, 30), OzmVector4(2, 0.5, -1));
    const OzmAMatrix b(OzmVector4(-4, 5, 0.5), OzmVector4(-70, 15, 100), OzmVector4(1, 3, 0.25));
    const OzmVector4 p(0.3, -1.7, 2.2, 1);
    EXPECT_TRUE(VecNear((a * b).MultT(p), a.MultT(b.MultT(p)), 1e-12));
    OzmAMatrix c(a);
    // The in-place product keeps the operand order of a * b: b is still the one applied first.
    c *= b;
    EXPECT_TRUE(MatNear(c, a * b, 0));

    // Column 3 of a product is (0, 0, 0, 1); in place it is left as it was.
    OzmAMatrix odd(a);
    odd[0][3] = 7;
    EXPECT_EQ((odd * b)[0][3], 0.0);
    odd *= b;
    EXPECT_EQ(odd[0][3], 7.0);
}

// operator* adds the products of operator*= in the same order, two lanes at
// a time: the same bits, signed zeros included, and identity's last column;
// so do Multiply into an operand and MultiplyTransposed.
TEST(AMatrix, ProductGivesTheBitsOfTheInPlaceProduct)
{
    OzmAMatrix a, b;
    a.SetREulerXYZ(OzmVector4(33.0, -71.5, 190.25));
    a.SetTOnly(OzmVector4(1e-9, -0.0, 123456.789));
    b.SetREulerXYZ(OzmVector4(-0.0, 90.0, 1e-7));
    b.SetTOnly(OzmVector4(-3.0, 0.1, -0.0));
    b[0][3] = 7.0;  // ignored
    OzmAMatrix mirrored = b;
    // Negative zero and a huge value make differences in the order of additions visible in the
    // bits, where ordinary numbers might round alike.
    mirrored[1][0] = -0.0;
    mirrored[2][2] = -1e300;
    const OzmAMatrix pairs[][2] = {{a, b}, {b, a}, {a, a.Inverse()}, {mirrored, a}, {a, mirrored}, {OzmAMatrix(), b}};
    for (const auto& pair : pairs)
    {
        OzmAMatrix expected = pair[0];
        expected *= pair[1];
        // The in-place product leaves the last column of its left operand alone, for instance the
        // 7 in b, while operator* writes (0, 0, 0, 1). It is set here so that whole matrices can
        // be compared.
        for (int r = 0; r < 3; ++r) expected[r][3] = 0.0;
        expected[3][3] = 1.0;
        const OzmAMatrix product = pair[0] * pair[1];
        // Compares bytes, since == would treat 0.0 and -0.0 as equal.
        EXPECT_EQ(std::memcmp(&expected, &product, sizeof(OzmAMatrix)), 0);
        // Into either operand, and the transposed product, the same bits.
        OzmAMatrix left = pair[0], right = pair[1];
        // The output is also an operand here: a product that stored results before it had read all
        // the values it needs would spoil its own input.
        OzmAMatrix::Multiply(left, pair[1], left);
        OzmAMatrix::Multiply(pair[0], right, right);
        // Looks at the first three columns only; these two calls are not checked on the last one.
        for (int r = 0; r < 4; ++r)
            for (int c = 0; c < 3; ++c)
            {
                EXPECT_EQ(std::memcmp(&left[r][c], &product[r][c], sizeof(double)), 0) << r << c;
                EXPECT_EQ(std::memcmp(&right[r][c], &product[r][c], sizeof(double)), 0) << r << c;
            }
        const OzmAMatrix transposed = pair[0].Transpose() * pair[1];
        OzmAMatrix viaRows;
        OzmAMatrix::MultiplyTransposed(pair[0], pair[1], viaRows);
        EXPECT_EQ(std::memcmp(&transposed, &viaRows, sizeof(OzmAMatrix)), 0);
    }
}

TEST(AMatrix, EulerAnglesAreDegreesXYZ)
{
    const OzmAMatrix m(OzmVector4(0, 0, 0), OzmVector4(10, 20, 30), OzmVector4(1, 1, 1));
    EXPECT_TRUE(VecNear(m.GetR(), OzmVector4(10, 20, 30, 0), 1e-12));
    // X first, then Y, then Z, with independently built axis rotations.
    EXPECT_TRUE(MatNear(m, AxisRotation(2, 30) * AxisRotation(1, 20) * AxisRotation(0, 10), 1e-15));
    // MultR turns by its argument first, then by the matrix.
    const OzmVector4 composed = m.MultR(OzmVector4(0, 0, 15));
    // Compares matrices, because MultR returns angles and more than one triple can stand for the
    // same turn.
    EXPECT_TRUE(MatNear(OzmAMatrix(OzmVector4(), composed, OzmVector4(1, 1, 1)), m * AxisRotation(2, 15), 1e-12));

    // Gimbal lock: only x - z is defined; z becomes 0 and x takes the rest.
    const OzmAMatrix locked(OzmVector4(), OzmVector4(10, 90, 30), OzmVector4(1, 1, 1));
    // At y = 90 the x and z turns act about the same axis. The difference 10 - 30 = -20 goes to x.
    EXPECT_TRUE(VecNear(locked.GetR(), OzmVector4(-20, 90, 0, 0), 1e-6));
}

TEST(AMatrix, MirroredScalingIsReportedOnAllAxes)
{
    OzmAMatrix m(OzmVector4(), OzmVector4(), OzmVector4(-1, 1, 1));
    // A matrix with a negative determinant does not tell which axis was mirrored, so all three
    // factors come back negative. The rotation makes up for it: minus one on every axis with a
    // half turn about x equals a mirrored x axis.
    EXPECT_TRUE(VecNear(m.GetS(), OzmVector4(-1, -1, -1, 0), 0));
    const OzmVector4 r = m.GetR();
    EXPECT_TRUE(MatNear(OzmAMatrix(OzmVector4(), r, m.GetS()), m, 1e-12));
    // One angle is a half turn and the other two are zero, whichever axis and sign the
    // decomposition picks.
    EXPECT_NEAR(std::fabs(r[0]) + std::fabs(r[1]) + std::fabs(r[2]), 180.0, 1e-9);

    OzmAMatrix moved(m);
    moved.SetT(OzmVector4(4, 5, 6));
    const OzmVector4 p(1, 2, 3, 1);
    // The matrix had no translation, so the new one is simply added to each transformed point.
    // This fails if the mirroring is lost when the matrix is put together again.
    EXPECT_TRUE(VecNear(moved.MultT(p), m.MultT(p) + OzmVector4(4, 5, 6, 0), 1e-12));

    const OzmAMatrix scaled(OzmVector4(1, 2, 3), OzmVector4(10, 20, 30), OzmVector4(2, 3, 4));
    EXPECT_TRUE(VecNear(scaled.GetS(), OzmVector4(2, 3, 4, 0), 1e-12));
    // MultS multiplies factor by factor: 2 * 0.5, 3 * 2 and 4 * 1.
    EXPECT_TRUE(VecNear(scaled.MultS(OzmVector4(0.5, 2, 1)), OzmVector4(1, 6, 4, 0), 1e-12));
}

TEST(AMatrix, SettersRecomposeFromTheParts)
{
    OzmAMatrix m(OzmVector4(1, 2, 3), OzmVector4(10, 20, 30), OzmVector4(2, 3, 4));
    m.SetR(OzmVector4(0, 0, 90));
    EXPECT_TRUE(MatNear(m, OzmAMatrix(OzmVector4(1, 2, 3), OzmVector4(0, 0, 90), OzmVector4(2, 3, 4)), 1e-12));
    m.SetS(OzmVector4(1, 1, 1));
    m.SetT(OzmVector4(7, 8, 9));
    EXPECT_TRUE(MatNear(m, OzmAMatrix(OzmVector4(7, 8, 9), OzmVector4(0, 0, 90), OzmVector4(1, 1, 1)), 1e-12));

    // The sine and cosine of 45 degrees, half of the 90 that the quaternion turns about x; the
    // components are in the order x, y, z, w.
    const double h = std::sqrt(0.5);
    const OzmQuaternion quarterX(h, 0, 0, h);
    m.SetQ(quarterX);
    EXPECT_TRUE(VecNear(m.GetR(), OzmVector4(90, 0, 0, 0), 1e-12));
    EXPECT_TRUE(Near4(m.GetQ().mData, quarterX.mData, 1e-12));
    OzmAMatrix tqs;
    tqs.SetTQS(OzmVector4(1, 1, 1), quarterX, OzmVector4(2, 2, 2));
    EXPECT_TRUE(MatNear(tqs, OzmAMatrix(OzmVector4(1, 1, 1), OzmVector4(90, 0, 0), OzmVector4(2, 2, 2)), 1e-12));
    EXPECT_TRUE(MatNear(OzmAMatrix(OzmVector4(1, 1, 1), quarterX, OzmVector4(2, 2, 2)), tqs, 1e-12));

    // MultQ takes the 3x3 part as it stands (the scaling is not divided out).
    const OzmQuaternion q = tqs.MultQ(OzmQuaternion());
    // The scaling of 2 is still in the 3x3 part, so the result is not a unit quaternion. Its y
    // part stays zero because the turn is purely about x.
    EXPECT_GT(std::fabs(q.Length() - 1.0), 0.1);
    EXPECT_NEAR(q[1], 0.0, 1e-15);
}

TEST(AMatrix, InverseOfRegularAndSingularMatrices)
{
    // The negative factor mirrors the matrix, so the inverse is also tried with a negative
    // determinant.
    const OzmAMatrix a(OzmVector4(1, -2, 3), OzmVector4(10, 20, 30), OzmVector4(2, 0.5, -1));
    EXPECT_TRUE((a * a.Inverse()).IsIdentity());
    EXPECT_TRUE((a.Inverse() * a).IsIdentity());

    const OzmAMatrix flat(OzmVector4(1, 2, 3), OzmVector4(10, 20, 30), OzmVector4(1, 0, 1));
    // A matrix that cannot be inverted gives the identity, not an error. Callers cannot tell this
    // from the true inverse of an identity.
    EXPECT_TRUE(MatNear(flat.Inverse(), OzmAMatrix(), 0));
    OzmAMatrix tiny(OzmVector4(), OzmVector4(), OzmVector4(1e-6, 1e-6, 1e-6));
    EXPECT_TRUE(MatNear(tiny.Inverse(), OzmAMatrix(), 0));  // determinant 1e-18 counts as singular

    EXPECT_TRUE(MatNear(a.Transpose().Transpose(), a, 0));
    EXPECT_EQ(a.Transpose()[2][3], a[3][2]);
}

TEST(AMatrix, ComparisonTolerance)
{
    // The default tolerance lies between 5e-7 and 2e-6: the smaller deviation still counts as
    // equal, the larger one does not.
    OzmAMatrix a, b;
    b[2][1] = 2e-6;
    EXPECT_NE(a, b);
    b[2][1] = 5e-7;
    EXPECT_EQ(a, b);
    EXPECT_TRUE(b.IsIdentity());
    EXPECT_FALSE(b.IsIdentity(0));
    b[2][1] = -0.0;
    EXPECT_TRUE(b.IsIdentity());
    // With a tolerance of zero even -0.0 differs from 0.0, so that case cannot rest on a plain ==
    // of doubles.
    EXPECT_FALSE(b.IsIdentity(0));
    b[2][1] = std::nan("");
    // Every ordered comparison with NaN is false. A test written as "difference above tolerance
    // means unequal" would therefore accept NaN as identity.
    EXPECT_FALSE(b.IsIdentity());
}

TEST(AMatrix, ScalarOperators)
{
    const OzmAMatrix m(OzmVector4(5, 5, 5), OzmVector4(0, 0, 0), OzmVector4(1, 2, 3));
    const OzmAMatrix doubled = m * 2.0;
    // The binary operators return a matrix without translation, while the in-place forms below
    // keep it at (5, 5, 5). One cannot be replaced by the other without changing results.
    EXPECT_TRUE(VecNear(doubled.GetT(), OzmVector4(0, 0, 0, 0), 0));
    EXPECT_TRUE(VecNear(doubled.GetS(), OzmVector4(2, 4, 6, 0), 0));
    EXPECT_TRUE(VecNear((m / 2.0).GetT(), OzmVector4(0, 0, 0, 0), 0));
    OzmAMatrix inPlace(m);
    inPlace *= 2.0;
    EXPECT_TRUE(VecNear(inPlace.GetT(), OzmVector4(5, 5, 5, 0), 0));
    inPlace /= 4.0;
    // Doubled and then divided by four, the factors 1, 2 and 3 become 0.5, 1 and 1.5.
    EXPECT_TRUE(VecNear(inPlace.GetS(), OzmVector4(0.5, 1, 1.5, 0), 0));
    EXPECT_EQ((-OzmAMatrix())[3][3], -1.0);
}

TEST(AMatrix, CollapsedAxesDecomposeWithoutNaN)
{
    // One, two or three axes scaled to zero. Their rows have length zero, so normalizing them
    // without a check would divide zero by zero.
    const OzmVector4 scales[] = {{0, 1, 1}, {1, 0, 1}, {1, 1, 0}, {0, 0, 0}, {0, 2, 0}};
    for (const OzmVector4& s : scales)
    {
        const OzmAMatrix m(OzmVector4(1, 2, 3), OzmVector4(10, 20, 30), s);
        const OzmVector4 r = m.GetR();
        const OzmQuaternion q = m.GetQ();
        const OzmVector4 mr = m.MultR(OzmVector4(5, 5, 5));
        EXPECT_TRUE(AllFinite(r.mData, 4)) << s[0] << s[1] << s[2];
        EXPECT_TRUE(AllFinite(q.mData, 4));
        EXPECT_TRUE(AllFinite(mr.mData, 4));
        EXPECT_TRUE(AllFinite(m.GetS().mData, 4));
        OzmAMatrix rebuilt(m);
        // SetT rebuilds the matrix from its parts, so any NaN in the extracted angles or factors
        // would spread into the result.
        rebuilt.SetT(OzmVector4(0, 0, 0));
        EXPECT_TRUE(AllFinite(rebuilt.Buffer(), 16));
        EXPECT_TRUE(MatNear(m.Inverse(), OzmAMatrix(), 0));
    }
    // A surviving axis keeps its direction.
    const OzmAMatrix flatZ(OzmVector4(), OzmVector4(0, 0, 30), OzmVector4(1, 1, 0));
    EXPECT_TRUE(VecNear(flatZ.GetR(), OzmVector4(0, 0, 30, 0), 1e-12));
}

class CollapsedAxes : public ::testing::TestWithParam<OzmVector4>
{};

TEST_P(CollapsedAxes, SurvivingAxesKeepTheirDirectionsWhenRebuilt)
{
    // Moving a matrix with a zero scale factor must not turn its other axes.
    const OzmVector4& s = GetParam();
    const OzmAMatrix m(OzmVector4(1, 2, 3), OzmVector4(10, 20, 30), s);
    OzmAMatrix moved(m);
    // Goes through decomposition and recomposition; the angles found must bring the surviving rows
    // back exactly where they were, mirrored ones included.
    moved.SetT(OzmVector4(4, 5, 6));
    EXPECT_TRUE(MatNear(moved, OzmAMatrix(OzmVector4(4, 5, 6), OzmVector4(10, 20, 30), s), 1e-12))
        << s[0] << " " << s[1] << " " << s[2];
    OzmAMatrix rescaled(m);
    rescaled.SetS(OzmVector4(2, 2, 2));
    for (int r = 0; r < 3; ++r)
    {
        // A collapsed row has no direction left to compare, and the division below would be by
        // zero.
        if (s[r] == 0) continue;
        // Row r has the length |s[r]|, so this stretches it to 2 along its present direction. For
        // a factor of -2 the expected row is the unchanged, still mirrored one.
        const OzmVector4 expected = OzmVector4(m[r]) * (2.0 / std::fabs(s[r]));
        EXPECT_TRUE(VecNear(OzmVector4(rescaled[r]), expected, 1e-12)) << "row " << r;
    }
}

INSTANTIATE_TEST_SUITE_P(Scales, CollapsedAxes,
                         ::testing::Values(OzmVector4(0, 1, 1), OzmVector4(1, 0, 1), OzmVector4(1, 1, 0),
                                           OzmVector4(0, -2, 3), OzmVector4(0, 2, 0), OzmVector4(2, 0, 0),
                                           OzmVector4(0, 0, 3), OzmVector4(0, 0, -3)),
                         [](const ::testing::TestParamInfo<OzmVector4>& test) {
                             const OzmVector4& s = test.param;
                             // The index is passed along with the text; the casts to int lose
                             // nothing because the factors in the list are whole numbers.
                             return OzmParamName(test.index, "scale " + std::to_string(int(s[0])) + " " +
                                                                 std::to_string(int(s[1])) + " " +
                                                                 std::to_string(int(s[2])));
                         });

TEST(AMatrix, GimbalThresholdGivesFiniteAngles)
{
    // Around y = 90 the cosine term crosses 2^-19.
    const double ys[] = {90.0, 90.0 - 1e-4, 90.0 - 1e-5, 90.0 + 1e-5, -90.0, -90.0 + 1e-9};
    for (double y : ys)
    {
        const OzmAMatrix m(OzmVector4(), OzmVector4(40, y, -25), OzmVector4(1, 1, 1));
        const OzmVector4 r = m.GetR();
        ASSERT_TRUE(AllFinite(r.mData, 4)) << y;
        // At or near gimbal lock the angles may differ from those put in, so only the rotation
        // they rebuild is compared.
        EXPECT_TRUE(MatNear(OzmAMatrix(OzmVector4(), r, OzmVector4(1, 1, 1)), m, 1e-6)) << y;
    }
}

TEST(AMatrix, ScalingAndRotationTogetherGiveTheBitsOfEachAlone)
{
    // Sheared, mirrored, near gimbal lock on both sides of the threshold,
    // one and two collapsed rows, negative zeros.
    OzmAMatrix sheared(OzmVector4(1, 2, 3), OzmVector4(33.0, -71.5, 190.25), OzmVector4(2.0, 0.5, 3.0));
    // Multiplying two rotated matrices with unequal scaling leaves rows that are no longer at
    // right angles, which no single set of translation, rotation and scaling can produce.
    sheared *= OzmAMatrix(OzmVector4(), OzmVector4(-12.0, 40.0, 7.5), OzmVector4(1.0, 4.0, 0.25));
    const OzmAMatrix cases[] = {
        OzmAMatrix(),
        sheared,
        OzmAMatrix(OzmVector4(), OzmVector4(10, 20, 30), OzmVector4(-1, 2, 3)),
        OzmAMatrix(OzmVector4(), OzmVector4(40, 90.0, -25), OzmVector4(1, 1, 1)),
        OzmAMatrix(OzmVector4(), OzmVector4(40, 90.0 - 1e-4, -25), OzmVector4(2, 1, 1)),
        OzmAMatrix(OzmVector4(), OzmVector4(40, -90.0 + 1e-9, -25), OzmVector4(1, 3, 1)),
        OzmAMatrix(OzmVector4(), OzmVector4(-0.0, 1e-14, -0.0), OzmVector4(1, 1, 1)),
        OzmAMatrix(OzmVector4(5, 6, 7), OzmVector4(10, 20, 30), OzmVector4(0, 1, 1)),
        OzmAMatrix(OzmVector4(), OzmVector4(10, 20, 30), OzmVector4(1, 0, 0)),
        Rows({0, 0, 0, 0}, {0, 0, 0, 0}, {0, 0, 0, 0}, {0, 0, 0, 1}),
    };
    for (const OzmAMatrix& m : cases)
    {
        // Filled with 9 so that a component GetSR fails to write, the fourth one included, shows
        // up as a difference.
        OzmVector4 s(9, 9, 9, 9), r(9, 9, 9, 9);
        m.GetSR(s, r);
        const OzmVector4 expectedS = m.GetS(), expectedR = m.GetR();
        EXPECT_EQ(std::memcmp(&s, &expectedS, sizeof(s)), 0);
        EXPECT_EQ(std::memcmp(&r, &expectedR, sizeof(r)), 0) << r[0] << " " << r[1] << " " << r[2];
    }
}

// Many rotations, scalings and shears, near and at gimbal lock, mirrored,
// with rows tiny, huge, subnormal, zero, infinite or NaN: GetSR gives the
// bits of GetS and GetR.
TEST(AMatrix, ScalingAndRotationTogetherMatchEachAloneOverManyMatrices)
{
    // Includes both zeros and values on and beside 90 degrees, because the signs of zeros and the
    // choice of the gimbal branch decide the bits of the result.
    const double angles[] = {0.0, -0.0, 1e-9, 17.5, -45.0, 89.9999, 90.0, -90.0, 90.0 - 1e-7, 123.25, 180.0, -179.5};
    // Squaring 1e-300 underflows to zero and squaring 1e300 overflows to infinity, so row lengths
    // are tried at both ends of the range of double. 4.9e-324 is the smallest subnormal.
    const double scales[] = {1.0, -1.0, 2.5, -0.125, 1e-300, 4.9e-324, 1e300, 0.0, -0.0};
    const double odd[] = {std::numeric_limits<double>::infinity(), std::numeric_limits<double>::quiet_NaN(), -0.0,
                          1e-310};
    int checked = 0;
    // The ASSERT macros leave only this lambda when they fail; the loops go on. The count is
    // raised before the checks, so the printed number identifies the failing case.
    auto check = [&checked](const OzmAMatrix& m) {
        OzmVector4 s(9, 9, 9, 9), r(9, 9, 9, 9);
        m.GetSR(s, r);
        const OzmVector4 expectedS = m.GetS(), expectedR = m.GetR();
        ++checked;
        for (int i = 0; i < 4; ++i)
        {
            // Bits are compared because NaN is never equal to itself, and both calls must give the
            // same NaN.
            ASSERT_EQ(std::bit_cast<std::uint64_t>(s[i]), std::bit_cast<std::uint64_t>(expectedS[i])) << checked;
            ASSERT_EQ(std::bit_cast<std::uint64_t>(r[i]), std::bit_cast<std::uint64_t>(expectedR[i])) << checked;
        }
        // The same matrix given column by column, as a sampled key holds
        // it: the same bits, and no angles only when an axis collapsed.
        double columns[16];
        // Element k holds row k % 4 of column k / 4: k = 13 is row 1 of column 3. The accessor
        // below reverses this with 4 * 3 + 1 = 13.
        for (int k = 0; k < 16; ++k) columns[k] = m[k % 4][k / 4];
        OzmVector4 inPlaceS(9, 9, 9, 9), inPlaceR(9, 9, 9, 9);
        const bool whole = OzmAMatrix::GetSR([&columns](int row, int column) { return columns[4 * column + row]; },
                                             inPlaceS, inPlaceR);
        // Judged by the factors that GetS reports, so a row whose length underflows to zero counts
        // as collapsed although its entries are not zero.
        const bool collapsed = expectedS[0] == 0.0 || expectedS[1] == 0.0 || expectedS[2] == 0.0;
        ASSERT_EQ(whole, !collapsed) << checked;
        for (int i = 0; i < 4; ++i)
        {
            ASSERT_EQ(std::bit_cast<std::uint64_t>(inPlaceS[i]), std::bit_cast<std::uint64_t>(expectedS[i])) << checked;
            // With a collapsed axis this overload must leave the angles alone, so the 9 put in
            // beforehand is still expected there.
            const double expected = whole ? expectedR[i] : 9.0;
            ASSERT_EQ(std::bit_cast<std::uint64_t>(inPlaceR[i]), std::bit_cast<std::uint64_t>(expected)) << checked;
        }
    };
    for (double x : angles)
        for (double y : angles)
            for (int z = 0; z < 3; ++z)
            {
                // Picks three well separated entries of the table for the z angle: indexes 3, 8
                // and 1 (13 modulo 12), which are 17.5, just under 90, and -0.0.
                const OzmVector4 rotation(x, y, angles[(z * 5 + 3) % 12]);
                for (double sx : scales)
                    for (double sy : {1.0, -3.0, 1e-300, 0.0})
                    {
                        // In the middle round the third factor is the opposite of the first, which
                        // mixes mirrored matrices with huge and tiny rows.
                        OzmAMatrix m(OzmVector4(1, 2, 3), rotation, OzmVector4(sx, sy, z == 1 ? -sx : 0.75));
                        check(m);
                        // Sheared: one axis leans towards another.
                        m[2][0] += 0.5 * m[0][0];
                        m[2][1] += 0.5 * m[0][1];
                        check(m);
                    }
                for (double v : odd)
                    for (int at = 0; at < 9; ++at)
                    {
                        OzmAMatrix m(OzmVector4(), rotation, OzmVector4(2, 1, 0.5));
                        // Puts the odd value in each of the nine places of the 3x3 part in turn,
                        // leaving the others regular.
                        m[at / 3][at % 3] = v;
                        check(m);
                    }
            }
    // Guards against loops that run empty. There are 12 * 12 * 3 = 432 rotations with 72 scaled or
    // sheared and 36 odd matrices each, 46656 in all.
    EXPECT_GT(checked, 10000);
}

// Zeros keep their sign through the angles, and a zero over a negative
// cosine is a half turn: a turn about x, its sine and cosine in rows 1
// and 2, scaled or not.
TEST(AMatrix, ZeroSinesGiveSignedZerosOrHalfTurns)
{
    struct Case
    {
        // Sine and cosine are the matrix entries with the scaling already in them, so a cosine of
        // -3 goes with a scale of 3. mX is the expected x angle in degrees.
        double mSine, mCosine, mScale, mX;
    };
    // Computed with atan2 and the conversion factor, not written as 180, because the result is
    // compared bit by bit.
    const double half = std::atan2(0.0, -1.0) * kOzmRadToDeg;
    const Case cases[] = {
        {0.0, 1.0, 1.0, 0.0}, {-0.0, 1.0, 1.0, -0.0}, {0.0, -1.0, 1.0, half}, {-0.0, -1.0, 1.0, -half},
        {0.0, 2.0, 2.0, 0.0}, {-0.0, 0.5, 0.5, -0.0}, {0.0, -3.0, 3.0, half}, {1e-300, 1.0, 1.0, 1e-300 * kOzmRadToDeg},
    };
    for (const Case& c : cases)
    {
        const OzmAMatrix m =
            Rows({c.mScale, 0, 0, 0}, {0, c.mCosine, c.mSine, 0}, {0, -c.mSine, c.mCosine, 0}, {0, 0, 0, 1});
        OzmVector4 s, r;
        m.GetSR(s, r);
        const OzmVector4 alone = m.GetR();
        // The same demands hold for the angles from GetSR and for those from GetR alone.
        for (const OzmVector4& angles : {r, alone})
        {
            EXPECT_EQ(std::bit_cast<std::uint64_t>(angles[0]), std::bit_cast<std::uint64_t>(c.mX))
                << c.mSine << " " << c.mCosine << " " << angles[0];
            // Row 0 holds the negated sine of y in its third place, so the plain zero there gives
            // an angle of -0.0.
            EXPECT_EQ(std::bit_cast<std::uint64_t>(angles[1]), std::bit_cast<std::uint64_t>(-0.0));
            EXPECT_EQ(std::bit_cast<std::uint64_t>(angles[2]), std::bit_cast<std::uint64_t>(0.0));
        }
    }
}

TEST(Matrix, DefaultIsIdentityAndComparesWithAffine)
{
    EXPECT_TRUE(OzmMatrix() == OzmAMatrix());
    EXPECT_TRUE(OzmAMatrix() == OzmMatrix());
    OzmMatrix m;
    // The full matrix compares with the same kind of tolerance as the affine one: 5e-7 passes and
    // 2e-6 does not. Comparison with the affine type works from either side.
    m.Set(1, 2, 5e-7);
    EXPECT_TRUE(m == OzmMatrix());
    m.Set(1, 2, 2e-6);
    EXPECT_TRUE(m != OzmMatrix());
    EXPECT_TRUE(m != OzmAMatrix());
    EXPECT_EQ(m.Get(1, 2), 2e-6);
}

TEST(Matrix, FullProductAndElementwiseOperators)
{
    OzmMatrix projective;
    // The last column differs from (0, 0, 0, 1), so a product that assumed an affine operand would
    // give wrong results below.
    projective.SetRow(0, OzmVector4(1, 2, 0, 0.5));
    projective.SetRow(1, OzmVector4(0, 1, 3, 0));
    projective.SetRow(2, OzmVector4(4, 0, 1, 0.25));
    projective.SetRow(3, OzmVector4(1, 1, 1, 2));
    OzmMatrix other(OzmVector4(1, 2, 3), OzmVector4(10, 20, 30), OzmVector4(1, 2, 3));

    // P[r][c] = sum over k of B[r][k] * A[k][c] with A the left operand.
    const OzmMatrix p = projective * other;
    for (int r = 0; r < 4; ++r)
        for (int c = 0; c < 4; ++c)
        {
            double expected = 0;
            for (int k = 0; k < 4; ++k) expected += other[r][k] * projective[k][c];
            EXPECT_NEAR(p[r][c], expected, 1e-12) << r << c;
        }
    OzmMatrix q(projective);
    q *= other;
    EXPECT_TRUE(MatNear(q, p, 0));

    const OzmMatrix sum = projective + other;
    // Only the projective operand has a nonzero value in this place, which shows that sums cover
    // the fourth column as well.
    EXPECT_EQ(sum[0][3], 0.5);
    EXPECT_TRUE(MatNear(sum - other, projective, 1e-15));
    OzmMatrix acc(projective);
    // Adding other and taking projective away again must leave just other, up to rounding.
    acc += other;
    acc -= projective;
    EXPECT_TRUE(MatNear(acc, other, 1e-15));
    EXPECT_EQ((-projective)[3][3], -2.0);

    EXPECT_TRUE(VecNear(projective.GetColumn(3), OzmVector4(0.5, 0, 0.25, 2), 0));
    projective.SetColumn(3, OzmVector4(0, 0, 0, 1));
    EXPECT_TRUE(VecNear(projective.GetRow(2), OzmVector4(4, 0, 1, 0), 0));
    EXPECT_TRUE(MatNear(projective.Transpose().Transpose(), projective, 0));
}

TEST(Matrix, InverseWithPivotingAndSingularFallback)
{
    OzmMatrix m;  // a zero in the first pivot place forces a row exchange
    m.SetRow(0, OzmVector4(0, 2, 1, 0));
    m.SetRow(1, OzmVector4(1, 0, 0, 3));
    m.SetRow(2, OzmVector4(0, 1, 4, 0));
    m.SetRow(3, OzmVector4(2, 0, 1, 1));
    // Checked from both sides, as a mistake in carrying the row exchange over to the result could
    // otherwise stay hidden.
    EXPECT_TRUE(MatNear(m * m.Inverse(), OzmMatrix(), 1e-12));
    EXPECT_TRUE(MatNear(m.Inverse() * m, OzmMatrix(), 1e-12));

    OzmMatrix singular(m);
    singular.SetRow(2, OzmVector4(0, 2, 1, 0));  // equals row 0
    // As with the affine matrix, a matrix without an inverse yields the identity.
    EXPECT_TRUE(MatNear(singular.Inverse(), OzmMatrix(), 0));
    OzmMatrix zero;
    zero.SetRow(3, OzmVector4(0, 0, 0, 0));
    EXPECT_TRUE(MatNear(zero.Inverse(), OzmMatrix(), 0));
}

TEST(Matrix, MultNormalizeDividesByW)
{
    OzmMatrix m;
    m.SetColumn(3, OzmVector4(0, 0, 1, 2));  // w' = z + 2
    m.Set(3, 0, 1);
    // The given w of 99 is ignored and taken as 1. With z = 2 the divisor is 2 + 2 = 4, x becomes
    // 3 + 1 = 4, and dividing (4, 4, 2) gives (1, 1, 0.5).
    EXPECT_TRUE(VecNear(m.MultNormalize(OzmVector4(3, 4, 2, 99)), OzmVector4(1, 1, 0.5, 1), 1e-15));
}

TEST(Matrix, GetElementsRecoversTranslationRotationShearAndScale)
{
    const OzmVector4 t(1, 2, 3), r(10, 20, 30), s(2, 3, 4);
    // The nines show which components are written: shear and scale keep their fourth one, while
    // the translation comes back with w = 1.
    OzmVector4 translation, shear(9, 9, 9, 9), scale(9, 9, 9, 9);
    OzmQuaternion rotation;
    double sign = 0;
    OzmMatrix(t, r, s).GetElements(translation, rotation, shear, scale, sign);
    EXPECT_TRUE(VecNear(translation, OzmVector4(1, 2, 3, 1), 1e-12));
    EXPECT_TRUE(VecNear(scale, OzmVector4(2, 3, 4, 9), 1e-12));
    EXPECT_TRUE(VecNear(shear, OzmVector4(0, 0, 0, 9), 1e-12));
    EXPECT_TRUE(Near4(rotation.mData, OzmAMatrix(t, r, OzmVector4(1, 1, 1)).GetQ().mData, 1e-12));
    EXPECT_EQ(sign, 1.0);

    OzmMatrix(t, r, OzmVector4(-2, 3, 4)).GetElements(translation, rotation, shear, scale, sign);
    // The mirroring is reported through the sign alone; the factors stay positive, unlike those
    // from GetS of the affine matrix.
    EXPECT_EQ(sign, -1.0);
    EXPECT_TRUE(VecNear(scale, OzmVector4(2, 3, 4, 9), 1e-12));

    // Row 1 leaning on row 0: shear x = (row0 . row1) / |orthogonal part of row1|.
    OzmMatrix sheared;
    sheared.SetRow(1, OzmVector4(0.5, 2, 0, 0));
    sheared.GetElements(translation, rotation, shear, scale, sign);
    // Row 0 is (1, 0, 0), so the dot product is 0.5. The part of row 1 at right angles to it is
    // (0, 2, 0), of length 2, and 0.5 / 2 = 0.25.
    EXPECT_TRUE(VecNear(shear, OzmVector4(0.25, 0, 0, 9), 1e-15));
    EXPECT_TRUE(VecNear(scale, OzmVector4(1, 2, 1, 9), 1e-15));
}

TEST(Matrix, GetElementsOfCollapsedRowsStaysFinite)
{
    OzmMatrix m(OzmVector4(1, 2, 3), OzmVector4(10, 20, 30), OzmVector4(1, 0, 1));
    OzmVector4 translation, shear, scale;
    OzmQuaternion rotation;
    // An arbitrary start value: with a collapsed row the sign is left unwritten, so callers need
    // to set it beforehand.
    double sign = 42;
    m.GetElements(translation, rotation, shear, scale, sign);
    EXPECT_EQ(sign, 42.0);  // no handedness to report
    EXPECT_TRUE(AllFinite(shear.mData, 4));
    EXPECT_TRUE(AllFinite(rotation.mData, 4));
    EXPECT_EQ(scale[1], 0.0);
}

// Axis sequences of the six orders, first applied first.
const int kSequences[6][3] = {{0, 1, 2}, {0, 2, 1}, {1, 2, 0}, {1, 0, 2}, {2, 0, 1}, {2, 1, 0}};

TEST(Euler, EveryOrderAppliesItsAxesInSequence)
{
    const OzmVector4 samples[] = {{10, 20, 30}, {-35, 50, 120}, {170, -80, -5}, {-60, 89, 179}};
    for (int order = 0; order < 6; ++order)
        for (const OzmVector4& v : samples)
        {
            const int* axes = kSequences[order];
            // The product applies its rightmost factor first, so the first axis of the sequence
            // stands last.
            OzmAMatrix expected = AxisRotation(axes[2], v[axes[2]]) * AxisRotation(axes[1], v[axes[1]]) *
                                  AxisRotation(axes[0], v[axes[0]]);
            OzmAMatrix m;
            // The angles go in by order of application, not as x, y, z. For order 1, which is x,
            // z, y, the sample (10, 20, 30) is passed as (10, 30, 20).
            OzmEulerToMatrix(m, OzmVector4(v[axes[0]], v[axes[1]], v[axes[2]]), order);
            EXPECT_TRUE(MatNear(m, expected, 1e-12)) << "order " << order;

            // Back to the same angles while the middle one is within +-90;
            // otherwise to an equivalent triple.
            OzmVector4 back;
            OzmMatrixToEuler(m, back, order);
            // Depending on the order, the middle angle may be 120, 170 or 179. Such a triple comes
            // back as another one for the same rotation, so only the matrix check below applies to
            // it.
            if (std::fabs(v[axes[1]]) < 90)
            {
                EXPECT_TRUE(VecNear(back, OzmVector4(v[axes[0]], v[axes[1]], v[axes[2]]), 1e-9)) << "order " << order;
            }
            OzmAMatrix again;
            OzmEulerToMatrix(again, back, order);
            EXPECT_TRUE(MatNear(again, m, 1e-12)) << "order " << order;
        }
}

TEST(Euler, GimbalLockForEveryOrderGivesFiniteEquivalentAngles)
{
    for (int order = 0; order < 6; ++order)
    {
        // Both poles and a value so close to one that its cosine is almost nothing but rounding
        // error.
        const double middles[] = {90.0, -90.0, 90.0 - 1e-13};
        for (double middle : middles)
        {
            OzmAMatrix m;
            OzmEulerToMatrix(m, OzmVector4(25, middle, -40), order);
            OzmVector4 back;
            OzmMatrixToEuler(m, back, order);
            ASSERT_TRUE(AllFinite(back.mData, 4)) << order;
            OzmAMatrix rebuilt;
            OzmEulerToMatrix(rebuilt, back, order);
            // The tolerance is wider than in the regular case, because treating an almost locked
            // rotation as fully locked changes the matrix slightly.
            EXPECT_TRUE(MatNear(rebuilt, m, 1e-6)) << "order " << order << " middle " << middle;
        }
    }
}

TEST(Euler, OrdersOutsideTheTableAreXYZ)
{
    OzmAMatrix a, b;
    // Numbers above the six orders and, further down, below zero must fall back to XYZ in both
    // directions of the conversion instead of reading outside a table.
    OzmEulerToMatrix(a, OzmVector4(10, 20, 30), 17);
    OzmEulerToMatrix(b, OzmVector4(10, 20, 30), OzmEuler::eOrderXYZ);
    EXPECT_TRUE(MatNear(a, b, 0));
    OzmVector4 v;
    OzmMatrixToEuler(a, v, -3);
    EXPECT_TRUE(VecNear(v, OzmVector4(10, 20, 30), 1e-9));
}
}  // namespace
