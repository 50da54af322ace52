#pragma once
// OzmAMatrix: an affine 4x4 matrix of doubles, row-major. Rows 0 to 2 are the
// images of the X, Y and Z axes (rotation times scaling, fourth element 0);
// row 3 holds the translation and 1. A point maps to
// x*row0 + y*row1 + z*row2 + row3. The product A * B applies B first.
// Rotation vectors are Euler XYZ angles in degrees (X applied first).

#include "base/double_tuples.h"
#include "base/math_constants.h"
#include "base/quaternion.h"
#include "base/vector4.h"

#include <cmath>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

class OzmAMatrix : public OzmDouble4x4
{
public:
    constexpr OzmAMatrix()
        : OzmDouble4x4(OzmDouble4(1.0, 0.0, 0.0, 0.0), OzmDouble4(0.0, 1.0, 0.0, 0.0), OzmDouble4(0.0, 0.0, 1.0, 0.0),
                       OzmDouble4(0.0, 0.0, 0.0, 1.0))
    {}
    OzmAMatrix(const OzmVector4& t, const OzmVector4& r, const OzmVector4& s);
    OzmAMatrix(const OzmVector4& t, const OzmQuaternion& q, const OzmVector4& s);

    static const OzmAMatrix sIdentity;

    // Indices are not checked: callers keep them in 0..3.
    double Get(int row, int column) const { return mData[row][column]; }
    OzmVector4 GetRow(int row) const;
    OzmVector4 GetColumn(int column) const;

    OzmVector4 GetT() const;  // w 0
    OzmVector4 GetR() const;  // Euler XYZ of the rotation with the scaling divided out; w 0
    OzmQuaternion GetQ() const;
    OzmVector4 GetS() const;  // row lengths, all negated for a mirrored basis; w 0
    // GetS and GetR at once, the row lengths found once.
    void GetSR(OzmVector4& s, OzmVector4& r) const;
    // GetSR of the 3x3 part whose entry (row, column) is at(row, column),
    // the same sums in the same order, for a caller whose matrices lie in
    // another layout: no copy into a matrix first. False, with s written
    // and r not, when a row has length 0 (GetR then completes the frame).
    template <class At>
    static bool GetSR(At at, OzmVector4& s, OzmVector4& r);

    void SetIdentity() { *this = sIdentity; }
    // Each of these rebuilds the whole matrix from its decomposition, so
    // shear is dropped.
    void SetT(const OzmVector4& t);
    void SetR(const OzmVector4& r);
    void SetQ(const OzmQuaternion& q);
    void SetS(const OzmVector4& s);
    void SetTRS(const OzmVector4& t, const OzmVector4& r, const OzmVector4& s);
    void SetTQS(const OzmVector4& t, const OzmQuaternion& q, const OzmVector4& s);

    OzmVector4 MultT(const OzmVector4& v) const;        // the point moved; w copied from v
    OzmVector4 MultR(const OzmVector4& r) const;        // rotation of this * R(r)
    OzmQuaternion MultQ(const OzmQuaternion& q) const;  // quaternion of the 3x3 part as it stands, times q
    OzmVector4 MultS(const OzmVector4& s) const;        // scaling of this * S(s)

    // The identity when the 3x3 determinant is within +-2^-52.
    OzmAMatrix Inverse() const;
    OzmAMatrix Transpose() const;

    int Compare(const OzmAMatrix& other, double tolerance = OZMSDK_TOLERANCE) const;
    bool IsIdentity(double tolerance = OZMSDK_TOLERANCE) const { return Compare(sIdentity, tolerance) == 0; }
    bool operator==(const OzmAMatrix& other) const { return Compare(other) == 0; }
    bool operator!=(const OzmAMatrix& other) const { return Compare(other) != 0; }

    OzmAMatrix operator*(const OzmAMatrix& other) const;
    OzmAMatrix& operator*=(const OzmAMatrix& other);  // column 3 kept
    // out = a * b, the same sums as operator*, into columns 0 to 2 of out
    // (column 3 kept); out may be a or b.
    static void Multiply(const OzmAMatrix& a, const OzmAMatrix& b, OzmAMatrix& out);
    // out = a.Transpose() * b, the same sums, the transpose not returned.
    static void MultiplyTransposed(const OzmAMatrix& a, const OzmAMatrix& b, OzmAMatrix& out);
    OzmAMatrix operator*(double s) const;  // translation dropped
    OzmAMatrix operator/(double s) const;
    OzmAMatrix& operator*=(double s);  // translation kept
    OzmAMatrix& operator/=(double s);
    OzmAMatrix operator-() const;

    // Building blocks of the accessors above; each touches only the part it names.
    void SetREulerXYZ(const OzmVector4& r);  // 3x3 part only
    // The same from the angles' cosines and sines, taken already.
    void SetREulerXYZ(const double cosine[3], const double sine[3]);
    OzmVector4 GetREulerXYZ() const;        // of the 3x3 part as it stands; w 0
    void SetQOnly(const OzmQuaternion& q);  // 3x3 part only
    OzmQuaternion GetQOnly() const;         // of the 3x3 part as it stands
    void ScaleRows(const OzmVector4& s);
    void SetTOnly(const OzmVector4& t);
    double Determinant3x3() const;
    void RotateByEulerXYZ(const OzmVector4& r);  // this = this * R(r)

private:
    // Below this the cosine of the middle angle counts as zero (gimbal lock).
    static constexpr double kGimbalThresholdXYZ = 1.9073486328125e-06;  // 2^-19

    double MirrorSign() const;
    // atan2 where y is a zero and x positive is that zero, sign and all: the
    // angles of a joint turning about one axis, two of three, skip the call.
    static double Atan2(double y, double x) { return y == 0.0 && x > 0.0 ? y : std::atan2(y, x); }
};

template <class At>
inline bool OzmAMatrix::GetSR(At at, OzmVector4& s, OzmVector4& r)
{
    const double a0 = at(0, 0), a1 = at(0, 1), a2 = at(0, 2);
    const double b0 = at(1, 0), b1 = at(1, 1), b2 = at(1, 2);
    const double c0 = at(2, 0), c1 = at(2, 1), c2 = at(2, 2);
    // MirrorSign and the row lengths, as GetS takes them.
    const double triple = (a1 * b2 - a2 * b1) * c0 + (a2 * b0 - a0 * b2) * c1 + (a0 * b1 - a1 * b0) * c2;
    const double sign = triple >= 0.0 ? 1.0 : -1.0;
    const double length0 = std::sqrt(a0 * a0 + a1 * a1 + a2 * a2);
    const double length1 = std::sqrt(b0 * b0 + b1 * b1 + b2 * b2);
    const double length2 = std::sqrt(c0 * c0 + c1 * c1 + c2 * c2);
    const double d0 = sign * length0, d1 = sign * length1, d2 = sign * length2;
    s = OzmVector4(d0, d1, d2, 0.0);
    if (length0 == 0.0 || length1 == 0.0 || length2 == 0.0) return false;
    // GetREulerXYZ of the rows over their signed lengths, dividing only the
    // entries it reads.
    const double m00 = a0 / d0, m01 = a1 / d0, m02 = a2 / d0;
    const double cy = std::sqrt(m00 * m00 + m01 * m01);
    if (cy > kGimbalThresholdXYZ)
    {
        r[0] = Atan2(b2 / d1, c2 / d2);
        r[1] = Atan2(-m02, cy);
        r[2] = Atan2(m01, m00);
    }
    else
    {
        r[0] = Atan2(-(c1 / d2), b1 / d1);
        r[1] = Atan2(-m02, cy);
        r[2] = 0.0;
    }
    for (int i = 0; i < 3; ++i) r[i] *= kOzmRadToDeg;
    r[3] = 0.0;
    return true;
}

inline void OzmAMatrix::Multiply(const OzmAMatrix& a, const OzmAMatrix& b, OzmAMatrix& out)
{
    // Row r of out reads row r of b and rows 0 to 2 of a, taken first, and
    // row 3 of a, read before row 3 is written: out may be either.
#if defined(__SSE2__)
    // Columns 0 and 1 in one pair of lanes, 2 (and 3, not stored) in the
    // other: each lane adds the same products in the same order.
    const OzmDouble4* x = a.mData;
    const __m128d a0 = _mm_loadu_pd(&x[0][0]), a0z = _mm_loadu_pd(&x[0][2]);
    const __m128d a1 = _mm_loadu_pd(&x[1][0]), a1z = _mm_loadu_pd(&x[1][2]);
    const __m128d a2 = _mm_loadu_pd(&x[2][0]), a2z = _mm_loadu_pd(&x[2][2]);
    const __m128d zero = _mm_setzero_pd();
    for (int r = 0; r < 4; ++r)
    {
        const double* row = b.mData[r].Buffer();
        const __m128d b0 = _mm_set1_pd(row[0]), b1 = _mm_set1_pd(row[1]), b2 = _mm_set1_pd(row[2]);
        const __m128d e = r == 3 ? _mm_loadu_pd(&x[3][0]) : zero;
        const __m128d ez = r == 3 ? _mm_loadu_pd(&x[3][2]) : zero;
        const __m128d xy =
            _mm_add_pd(_mm_add_pd(_mm_add_pd(_mm_mul_pd(b0, a0), _mm_mul_pd(b1, a1)), _mm_mul_pd(b2, a2)), e);
        const __m128d zw =
            _mm_add_pd(_mm_add_pd(_mm_add_pd(_mm_mul_pd(b0, a0z), _mm_mul_pd(b1, a1z)), _mm_mul_pd(b2, a2z)), ez);
        _mm_storeu_pd(&out.mData[r][0], xy);
        out.mData[r][2] = _mm_cvtsd_f64(zw);
    }
#else
    double product[4][3];
    for (int r = 0; r < 4; ++r)
        for (int c = 0; c < 3; ++c)
            product[r][c] = b.mData[r][0] * a.mData[0][c] + b.mData[r][1] * a.mData[1][c] +
                            b.mData[r][2] * a.mData[2][c] + (r == 3 ? a.mData[3][c] : 0.0);
    for (int r = 0; r < 4; ++r)
        for (int c = 0; c < 3; ++c) out.mData[r][c] = product[r][c];
#endif
}

inline void OzmAMatrix::MultiplyTransposed(const OzmAMatrix& a, const OzmAMatrix& b, OzmAMatrix& out)
{
    // Only the columns the product reads of the transpose.
    OzmAMatrix t;
    for (int r = 0; r < 3; ++r)
        for (int c = 0; c < 3; ++c) t.mData[r][c] = a.mData[c][r];
    t.mData[3][0] = a.mData[0][3];
    t.mData[3][1] = a.mData[1][3];
    t.mData[3][2] = a.mData[2][3];
    Multiply(t, b, out);
}
