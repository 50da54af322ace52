/*
 * Implements 4x4 matrix arithmetic, inversion and the splitting of a transform into translation,
 * rotation, shear and scale. Points are row vectors multiplied from the left, so the translation
 * sits in row 3. The binary operators copy the left operand and apply the compound form to the
 * copy, which keeps the arithmetic in one place. Both equality operators share one tolerance test.
 */
#include "base/matrix.h"

#include <cmath>
#include <utility>

namespace {
bool ElementsAgree(const OzmDouble4x4& a, const OzmDouble4x4& b)
{
    for (int r = 0; r < 4; ++r)
        for (int c = 0; c < 4; ++c)
        {
            // Written as a negated <= so that a NaN element makes the matrices unequal; a plain >
            // would let it pass. A difference of exactly the tolerance still counts as equal.
            if (!(std::fabs(a[r][c] - b[r][c]) <= OZMSDK_TOLERANCE)) return false;
        }
    return true;
}
}  // namespace

OzmVector4 OzmMatrix::GetColumn(int column) const
{
    return OzmVector4(mData[0][column], mData[1][column], mData[2][column], mData[3][column]);
}

void OzmMatrix::SetRow(int row, const OzmVector4& v)
{
    for (int c = 0; c < 4; ++c) mData[row][c] = v[c];
}

void OzmMatrix::SetColumn(int column, const OzmVector4& v)
{
    for (int r = 0; r < 4; ++r) mData[r][column] = v[r];
}

void OzmMatrix::SetTQS(const OzmVector4& t, const OzmQuaternion& q, const OzmVector4& s)
{
    *this = OzmMatrix(t, q, s);
}

void OzmMatrix::GetElements(OzmVector4& translation, OzmQuaternion& rotation, OzmVector4& shearing, OzmVector4& scaling,
                            double& sign) const
{
    translation = OzmVector4(mData[3][0], mData[3][1], mData[3][2], 1.0);

    // Gram-Schmidt on copies of the three upper rows: each row loses its parts along the earlier
    // ones, and the length left over is its scale. The order matters, since each step needs the
    // earlier rows already normalized.
    OzmVector4 u0(mData[0]), u1(mData[1]), u2(mData[2]);
    // A collapsed row has no length to divide by: its shear terms stay 0
    // rather than becoming infinite or NaN.
    auto ratio = [](double value, double length) { return length == 0.0 ? 0.0 : value / length; };

    scaling[0] = u0.Length();
    u0.Normalize();

    const double a = u0.DotProduct(u1);
    u1 -= u0 * a;
    scaling[1] = u1.Length();
    u1.Normalize();
    // The shear is relative to the row's own scale. Rows (2,0,0) and (3,4,0) give a = 3, a
    // remainder of (0,4,0), scale 4 and shear 0.75.
    shearing[0] = ratio(a, scaling[1]);

    const double b = u2.DotProduct(u0);
    const double c = u2.DotProduct(u1);
    u2 -= u0 * b + u1 * c;
    scaling[2] = u2.Length();
    u2.Normalize();
    shearing[1] = ratio(b, scaling[2]);
    shearing[2] = ratio(c, scaling[2]);

    OzmAMatrix r;
    for (int col = 0; col < 4; ++col)
    {
        r[0][col] = u0[col];
        r[1][col] = u1[col];
        r[2][col] = u2[col];
    }
    const double det = r.Determinant3x3();
    if (det > 0.0)
    {
        sign = 1.0;
    }
    else if (det < 0.0)
    {
        sign = -1.0;
        // A negative determinant means a mirrored frame, which no quaternion can express. Negating
        // three rows flips the determinant's sign and leaves a rotation; the corner is then set to
        // 1 to keep r affine.
        r = -r;
        r[3][3] = 1.0;
    }
    rotation = r.GetQ();
}

OzmMatrix OzmMatrix::Inverse() const
{
    // Gauss-Jordan elimination with partial pivoting, carried out on a copy
    // next to the identity.
    double a[4][4], inv[4][4];
    for (int r = 0; r < 4; ++r)
        for (int c = 0; c < 4; ++c)
        {
            a[r][c] = mData[r][c];
            inv[r][c] = r == c ? 1.0 : 0.0;
        }

    for (int col = 0; col < 4; ++col)
    {
        // The largest remaining element becomes the pivot, which limits rounding error and avoids
        // a zero on the diagonal when a lower row can supply another value.
        int pivot = col;
        for (int r = col + 1; r < 4; ++r)
        {
            if (std::fabs(a[r][col]) > std::fabs(a[pivot][col])) pivot = r;
        }
        // No usable pivot means the matrix is singular, and the caller gets a default-constructed
        // matrix. The test is exact, so a nearly singular matrix is still inverted.
        if (a[pivot][col] == 0.0) return OzmMatrix();
        if (pivot != col)
        {
            std::swap(a[pivot], a[col]);
            std::swap(inv[pivot], inv[col]);
        }
        // Copied because the loop overwrites a[col][col] with 1 while later columns still need the
        // old value. The factor f below is copied for the same reason.
        const double p = a[col][col];
        for (int c = 0; c < 4; ++c)
        {
            a[col][c] /= p;
            inv[col][c] /= p;
        }
        for (int r = 0; r < 4; ++r)
        {
            if (r == col) continue;
            const double f = a[r][col];
            if (f == 0.0) continue;
            for (int c = 0; c < 4; ++c)
            {
                a[r][c] -= f * a[col][c];
                inv[r][c] -= f * inv[col][c];
            }
        }
    }

    OzmMatrix result;
    for (int r = 0; r < 4; ++r)
        for (int c = 0; c < 4; ++c) result.mData[r][c] = inv[r][c];
    return result;
}

OzmMatrix OzmMatrix::Transpose() const
{
    OzmMatrix result;
    for (int r = 0; r < 4; ++r)
        for (int c = 0; c < 4; ++c) result.mData[r][c] = mData[c][r];
    return result;
}

OzmVector4 OzmMatrix::MultNormalize(const OzmVector4& v) const
{
    const OzmDouble4* m = mData;
    // v[3] is not read: the point is taken with w = 1. A result of (6, 2, 4) with w = 2 comes back
    // as (3, 1, 2).
    const double w = v[0] * m[0][3] + v[1] * m[1][3] + v[2] * m[2][3] + m[3][3];
    OzmVector4 result(0.0, 0.0, 0.0, 1.0);
    for (int c = 0; c < 3; ++c) result[c] = (v[0] * m[0][c] + v[1] * m[1][c] + v[2] * m[2][c] + m[3][c]) / w;
    return result;
}

bool OzmMatrix::operator==(const OzmMatrix& other) const
{
    return ElementsAgree(*this, other);
}

bool OzmMatrix::operator==(const OzmAMatrix& other) const
{
    return ElementsAgree(*this, other);
}

OzmMatrix OzmMatrix::operator*(const OzmMatrix& other) const
{
    return OzmMatrix(*this) *= other;
}

OzmMatrix& OzmMatrix::operator*=(const OzmMatrix& other)
{
    // this = this * other: other's rows expressed through this matrix.
    double product[4][4];
    // With row vectors the product applies other first, then the old value of this matrix. The
    // separate array keeps the inputs intact until the end, so m *= m works as well.
    for (int r = 0; r < 4; ++r)
        for (int c = 0; c < 4; ++c)
        {
            product[r][c] = other.mData[r][0] * mData[0][c] + other.mData[r][1] * mData[1][c] +
                            other.mData[r][2] * mData[2][c] + other.mData[r][3] * mData[3][c];
        }
    for (int r = 0; r < 4; ++r)
        for (int c = 0; c < 4; ++c) mData[r][c] = product[r][c];
    return *this;
}

OzmMatrix OzmMatrix::operator+(const OzmMatrix& other) const
{
    return OzmMatrix(*this) += other;
}

OzmMatrix OzmMatrix::operator-(const OzmMatrix& other) const
{
    return OzmMatrix(*this) -= other;
}

OzmMatrix& OzmMatrix::operator+=(const OzmMatrix& other)
{
    for (int r = 0; r < 4; ++r)
        for (int c = 0; c < 4; ++c) mData[r][c] += other.mData[r][c];
    return *this;
}

OzmMatrix& OzmMatrix::operator-=(const OzmMatrix& other)
{
    for (int r = 0; r < 4; ++r)
        for (int c = 0; c < 4; ++c) mData[r][c] -= other.mData[r][c];
    return *this;
}

OzmMatrix OzmMatrix::operator-() const
{
    OzmMatrix result;
    // All sixteen elements change sign, the corner included, so negating an affine matrix leaves
    // -1 there.
    for (int r = 0; r < 4; ++r)
        for (int c = 0; c < 4; ++c) result.mData[r][c] = -mData[r][c];
    return result;
}
