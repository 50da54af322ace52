/*
 * Builds an affine matrix from translation, rotation and scaling, takes it apart again, and
 * composes, inverts and compares such matrices. SetT, SetR, SetS and SetQ read the parts they keep
 * through the getters and then build everything anew, while SetREulerXYZ, SetQOnly, ScaleRows and
 * SetTOnly write their part in place. GetR and GetS share one mirror sign, because their results
 * together have to give back the basis.
 */
#include "base/amatrix.h"

#include <cmath>
#include <cstring>

namespace {
double RowLength(const OzmDouble4& row)
{
    return std::sqrt(row[0] * row[0] + row[1] * row[1] + row[2] * row[2]);
}
}  // namespace

constinit const OzmAMatrix OzmAMatrix::sIdentity;

// The rotation overwrites the 3x3 part, so the scaling has to follow it. Scaling whole rows means
// a point is scaled first, then rotated, then moved.
OzmAMatrix::OzmAMatrix(const OzmVector4& t, const OzmVector4& r, const OzmVector4& s) : OzmAMatrix()
{
    SetREulerXYZ(r);
    ScaleRows(s);
    SetTOnly(t);
}

OzmAMatrix::OzmAMatrix(const OzmVector4& t, const OzmQuaternion& q, const OzmVector4& s) : OzmAMatrix()
{
    SetTOnly(t);
    SetQOnly(q);
    ScaleRows(s);
}

OzmVector4 OzmAMatrix::GetRow(int row) const
{
    return OzmVector4(mData[row]);
}

OzmVector4 OzmAMatrix::GetColumn(int column) const
{
    return OzmVector4(mData[0][column], mData[1][column], mData[2][column], mData[3][column]);
}

OzmVector4 OzmAMatrix::GetT() const
{
    return OzmVector4(mData[3][0], mData[3][1], mData[3][2], 0.0);
}

// GetSR's template takes the same sign: keep the two alike.
inline double OzmAMatrix::MirrorSign() const
{
    const OzmDouble4 &a = mData[0], &b = mData[1], &c = mData[2];
    // (row 0 x row 1) . row 2, negative for a mirrored basis. A zero row gives 0, which counts as
    // unmirrored, so GetR doesn't flip the surviving axes.
    double triple =
        (a[1] * b[2] - a[2] * b[1]) * c[0] + (a[2] * b[0] - a[0] * b[2]) * c[1] + (a[0] * b[1] - a[1] * b[0]) * c[2];
    return triple >= 0.0 ? 1.0 : -1.0;
}

// Which axis was mirrored can't be told afterwards: diag(-2, 3, 4) reads back as (-2, -3, -4), and
// GetR supplies a half turn about X to match.
OzmVector4 OzmAMatrix::GetS() const
{
    double sign = MirrorSign();
    return OzmVector4(sign * RowLength(mData[0]), sign * RowLength(mData[1]), sign * RowLength(mData[2]), 0.0);
}

OzmVector4 OzmAMatrix::GetR() const
{
    OzmAMatrix rotation(*this);
    double sign = MirrorSign();
    int collapsed[3];
    int collapsedCount = 0;
    for (int r = 0; r < 3; ++r)
    {
        double length = RowLength(mData[r]);
        if (length == 0.0)
        {
            collapsed[collapsedCount++] = r;
            continue;
        }
        for (int c = 0; c < 4; ++c) rotation.mData[r][c] /= sign * length;
    }
    // A collapsed axis has no direction of its own (dividing by its length
    // would give NaN). Complete the frame from the surviving axes instead, so
    // that they keep their directions when the matrix is rebuilt from its
    // parts (SetT, SetR, SetS). A frame with no surviving axis stays zero.
    if (collapsedCount == 1)
    {
        // Taking the other two rows in cyclic order keeps the frame right-handed: for r = 1 it is
        // row 2 x row 0, as Z x X = Y.
        const int r = collapsed[0];
        OzmDouble4& row = rotation.mData[r];
        const OzmVector4 a(rotation.mData[(r + 1) % 3]), b(rotation.mData[(r + 2) % 3]);
        OzmVector4 completed = a.CrossProduct(b);
        completed.Normalize();
        for (int c = 0; c < 3; ++c) row[c] = completed[c];
    }
    else if (collapsedCount == 2)
    {
        // The three indices add up to 3, so with rows 0 and 2 collapsed the survivor is 3 - 0 - 2
        // = 1.
        const int k = 3 - collapsed[0] - collapsed[1];
        const OzmVector4 axis(rotation.mData[k]);
        // The unit axis after k, made perpendicular to the surviving axis;
        // the one after that if the first is parallel to it.
        OzmVector4 next;
        for (int step = 1; step <= 2; ++step)
        {
            OzmVector4 unit(0.0, 0.0, 0.0);
            unit[(k + step) % 3] = 1.0;
            next = unit - axis * axis.DotProduct(unit);
            if (next.Length() > 1e-6) break;
        }
        next.Normalize();
        const OzmVector4 last = axis.CrossProduct(next);
        for (int c = 0; c < 3; ++c)
        {
            rotation.mData[(k + 1) % 3][c] = next[c];
            rotation.mData[(k + 2) % 3][c] = last[c];
        }
    }
    return rotation.GetREulerXYZ();
}

void OzmAMatrix::GetSR(OzmVector4& s, OzmVector4& r) const
{
    if (!GetSR([this](int row, int column) { return mData[row][column]; }, s, r)) r = GetR();
}

// Goes through GetR so that scaling, mirroring and collapsed rows are dealt with first; GetQOnly
// alone would read the scaled rows as a rotation.
OzmQuaternion OzmAMatrix::GetQ() const
{
    OzmAMatrix rotation;
    rotation.SetREulerXYZ(GetR());
    return rotation.GetQOnly();
}

// GetR and GetS return by value and run before SetTRS assigns to this matrix, so the old parts
// outlive the overwrite. SetR, SetS and SetQ rely on the same.
void OzmAMatrix::SetT(const OzmVector4& t)
{
    SetTRS(t, GetR(), GetS());
}

void OzmAMatrix::SetR(const OzmVector4& r)
{
    SetTRS(GetT(), r, GetS());
}

void OzmAMatrix::SetS(const OzmVector4& s)
{
    SetTRS(GetT(), GetR(), s);
}

void OzmAMatrix::SetQ(const OzmQuaternion& q)
{
    SetTQS(GetT(), q, GetS());
}

void OzmAMatrix::SetTRS(const OzmVector4& t, const OzmVector4& r, const OzmVector4& s)
{
    *this = OzmAMatrix(t, r, s);
}

void OzmAMatrix::SetTQS(const OzmVector4& t, const OzmQuaternion& q, const OzmVector4& s)
{
    SetQOnly(q);
    ScaleRows(s);
    // SetT, unlike SetTOnly, splits the matrix and rebuilds it from the identity, so column 3
    // becomes 0, 0, 0, 1 again; the two steps above don't touch it.
    SetT(t);
}

OzmVector4 OzmAMatrix::MultT(const OzmVector4& v) const
{
    OzmVector4 result;
    for (int c = 0; c < 3; ++c) result[c] = v[0] * mData[0][c] + v[1] * mData[1][c] + v[2] * mData[2][c] + mData[3][c];
    result[3] = v[3];
    return result;
}

OzmVector4 OzmAMatrix::MultR(const OzmVector4& r) const
{
    OzmAMatrix rotation;
    rotation.SetR(r);
    return (*this * rotation).GetR();
}

OzmQuaternion OzmAMatrix::MultQ(const OzmQuaternion& q) const
{
    return GetQOnly() * q;
}

OzmVector4 OzmAMatrix::MultS(const OzmVector4& s) const
{
    OzmAMatrix scaling;
    scaling.SetS(s);
    return (*this * scaling).GetS();
}

double OzmAMatrix::Determinant3x3() const
{
    const OzmDouble4* m = mData;
    return m[0][0] * (m[1][1] * m[2][2] - m[1][2] * m[2][1]) - m[0][1] * (m[1][0] * m[2][2] - m[1][2] * m[2][0]) +
           m[0][2] * (m[1][0] * m[2][1] - m[1][1] * m[2][0]);
}

OzmAMatrix OzmAMatrix::Inverse() const
{
    double d = Determinant3x3();
    if (d >= -kOzmEpsilon52 && d <= kOzmEpsilon52) return sIdentity;

    const OzmDouble4* m = mData;
    OzmAMatrix inv;
    // Adjugate over the determinant: inv[r][c] = cofactor(c, r) / d.
    inv.mData[0][0] = (m[1][1] * m[2][2] - m[1][2] * m[2][1]) / d;
    inv.mData[0][1] = (m[0][2] * m[2][1] - m[0][1] * m[2][2]) / d;
    inv.mData[0][2] = (m[0][1] * m[1][2] - m[0][2] * m[1][1]) / d;
    inv.mData[1][0] = (m[1][2] * m[2][0] - m[1][0] * m[2][2]) / d;
    inv.mData[1][1] = (m[0][0] * m[2][2] - m[0][2] * m[2][0]) / d;
    inv.mData[1][2] = (m[0][2] * m[1][0] - m[0][0] * m[1][2]) / d;
    inv.mData[2][0] = (m[1][0] * m[2][1] - m[1][1] * m[2][0]) / d;
    inv.mData[2][1] = (m[0][1] * m[2][0] - m[0][0] * m[2][1]) / d;
    inv.mData[2][2] = (m[0][0] * m[1][1] - m[0][1] * m[1][0]) / d;
    // Undoing p * M + t gives p' * inv - t * inv, so the 3x3 inverse must be finished first. With
    // a scale of 2 and a translation of 6 along X, inv[0][0] is 0.5 and the new translation is -3.
    for (int c = 0; c < 3; ++c)
        inv.mData[3][c] = -(m[3][0] * inv.mData[0][c] + m[3][1] * inv.mData[1][c] + m[3][2] * inv.mData[2][c]);
    return inv;
}

OzmAMatrix OzmAMatrix::Transpose() const
{
    OzmAMatrix result;
    for (int r = 0; r < 4; ++r)
        for (int c = 0; c < 4; ++c) result.mData[r][c] = mData[c][r];
    return result;
}

int OzmAMatrix::Compare(const OzmAMatrix& other, double tolerance) const
{
    // Zero tolerance means bit equality: 0.0 and -0.0 differ, while identical NaN bits match.
    if (tolerance == 0.0) return std::memcmp(mData, other.mData, sizeof(mData)) == 0 ? 0 : 1;
    for (int r = 0; r < 4; ++r)
        for (int c = 0; c < 4; ++c)
        {
            // The negated <= makes a NaN difference count as unequal; a plain > would let it pass.
            if (!(std::fabs(mData[r][c] - other.mData[r][c]) <= tolerance)) return 1;
        }
    return 0;
}

OzmAMatrix OzmAMatrix::operator*(const OzmAMatrix& other) const
{
    // The last column is identity's.
    OzmAMatrix result;
    Multiply(*this, other, result);
    return result;
}

OzmAMatrix& OzmAMatrix::operator*=(const OzmAMatrix& other)
{
    // this = this * other: other's rows expressed through this matrix.
    Multiply(*this, other, *this);
    return *this;
}

OzmAMatrix OzmAMatrix::operator*(double s) const
{
    OzmAMatrix result;
    for (int r = 0; r < 3; ++r)
        for (int c = 0; c < 3; ++c) result.mData[r][c] = mData[r][c] * s;
    return result;
}

OzmAMatrix OzmAMatrix::operator/(double s) const
{
    return *this * (1.0 / s);
}

OzmAMatrix& OzmAMatrix::operator*=(double s)
{
    for (int r = 0; r < 3; ++r)
        for (int c = 0; c < 3; ++c) mData[r][c] *= s;
    return *this;
}

OzmAMatrix& OzmAMatrix::operator/=(double s)
{
    return *this *= 1.0 / s;
}

// Negates all 16 entries, so the corner becomes -1; multiplying by -1.0 negates only the 3x3 part.
OzmAMatrix OzmAMatrix::operator-() const
{
    OzmAMatrix result;
    for (int r = 0; r < 4; ++r)
        for (int c = 0; c < 4; ++c) result.mData[r][c] = -mData[r][c];
    return result;
}

void OzmAMatrix::SetREulerXYZ(const OzmVector4& r)
{
    double cosine[3], sine[3];
    for (int k = 0; k < 3; ++k)
    {
        cosine[k] = std::cos(r[k] * kOzmDegToRad);
        sine[k] = std::sin(r[k] * kOzmDegToRad);
    }
    SetREulerXYZ(cosine, sine);
}

// For angles (0, 0, 90), cz is about 0 and sz is 1, so row 0 becomes (0, 1, 0): X turns to Y.
void OzmAMatrix::SetREulerXYZ(const double cosine[3], const double sine[3])
{
    const double cx = cosine[0], sx = sine[0];
    const double cy = cosine[1], sy = sine[1];
    const double cz = cosine[2], sz = sine[2];
    OzmDouble4* m = mData;
    m[0][0] = cz * cy;
    m[0][1] = sz * cy;
    m[0][2] = -sy;
    m[1][0] = sy * sx * cz - sz * cx;
    m[1][1] = sy * sx * sz + cz * cx;
    m[1][2] = cy * sx;
    m[2][0] = sy * cx * cz + sz * sx;
    m[2][1] = sy * cx * sz - cz * sx;
    m[2][2] = cy * cx;
}

OzmVector4 OzmAMatrix::GetREulerXYZ() const
{
    const OzmDouble4* m = mData;
    // This is |cos Y|, so the middle angle comes out within -90 to 90 and some input returns as an
    // equivalent triple: (0, 100, 0) reads back as (-180, 80, -180).
    const double cy = std::sqrt(m[0][0] * m[0][0] + m[0][1] * m[0][1]);
    OzmVector4 r;
    if (cy > kGimbalThresholdXYZ)
    {
        r[0] = Atan2(m[1][2], m[2][2]);
        r[1] = Atan2(-m[0][2], cy);
        r[2] = Atan2(m[0][1], m[0][0]);
    }
    else
    {
        // With Y at +-90 the X and Z turns share one axis and only their combination can be read,
        // so Z is set to 0 and X takes it all: (30, 90, 10) gives -m[2][1] = sin 20 and m[1][1] =
        // cos 20, hence (20, 90, 0).
        r[0] = Atan2(-m[2][1], m[1][1]);
        r[1] = Atan2(-m[0][2], cy);
        r[2] = 0.0;
    }
    for (int i = 0; i < 3; ++i) r[i] *= kOzmRadToDeg;
    return r;
}

void OzmAMatrix::SetQOnly(const OzmQuaternion& q)
{
    const double x = q[0], y = q[1], z = q[2], w = q[3];
    const double n = x * x + y * y + z * z + w * w;
    // Dividing by the squared length lets a quaternion of another length give a pure rotation: (0,
    // 0, 1, 1) has n = 2 and s = 1, a quarter turn about Z. For the zero quaternion, s = 0 leaves
    // the identity.
    const double s = n == 0.0 ? 0.0 : 2.0 / n;
    OzmDouble4* m = mData;
    m[0][0] = 1.0 - s * (y * y + z * z);
    m[0][1] = s * (x * y + w * z);
    m[0][2] = s * (x * z - w * y);
    m[1][0] = s * (x * y - w * z);
    m[1][1] = 1.0 - s * (x * x + z * z);
    m[1][2] = s * (y * z + w * x);
    m[2][0] = s * (x * z + w * y);
    m[2][1] = s * (y * z - w * x);
    m[2][2] = 1.0 - s * (x * x + y * y);
}

OzmQuaternion OzmAMatrix::GetQOnly() const
{
    const OzmDouble4* m = mData;
    OzmQuaternion q;
    const double trace = m[0][0] + m[1][1] + m[2][2];
    if (trace > 0.0)
    {
        double s = std::sqrt(trace + 1.0);
        q[3] = s / 2.0;
        s = 0.5 / s;
        q[0] = (m[1][2] - m[2][1]) * s;
        q[1] = (m[2][0] - m[0][2]) * s;
        q[2] = (m[0][1] - m[1][0]) * s;
    }
    else
    {
        // w may be near zero here, so the divisor comes from the largest of x, y and z, found by
        // the largest diagonal entry. A half turn about X, diag(1, -1, -1), has trace -1, so i =
        // 0, s = 2 and q = (1, 0, 0, 0).
        int i = 0;
        if (m[1][1] > m[0][0]) i = 1;
        if (m[2][2] > m[i][i]) i = 2;
        const int j = (i + 1) % 3, k = (j + 1) % 3;
        double s = std::sqrt(m[i][i] - m[j][j] - m[k][k] + 1.0);
        q[i] = s / 2.0;
        s = 0.5 / s;
        q[3] = (m[j][k] - m[k][j]) * s;
        q[j] = (m[j][i] + m[i][j]) * s;
        q[k] = (m[i][k] + m[k][i]) * s;
    }
    return q;
}

void OzmAMatrix::ScaleRows(const OzmVector4& s)
{
    for (int r = 0; r < 3; ++r)
        for (int c = 0; c < 3; ++c) mData[r][c] *= s[r];
}

void OzmAMatrix::SetTOnly(const OzmVector4& t)
{
    for (int c = 0; c < 3; ++c) mData[3][c] = t[c];
}

// The turn applies before this matrix does, and since the rotation carries no translation, this
// matrix keeps its own.
void OzmAMatrix::RotateByEulerXYZ(const OzmVector4& r)
{
    OzmAMatrix rotation;
    rotation.SetREulerXYZ(r);
    *this *= rotation;
}
