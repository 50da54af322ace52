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
    OzmAMatrix operator*(double s) const;             // translation dropped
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
    double MirrorSign() const;
};
