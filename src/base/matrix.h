#pragma once
// OzmMatrix: a general 4x4 matrix of doubles, row-major like OzmAMatrix, with
// all 16 elements taking part in its products (A * B applies B first), a full
// inverse and a decomposition with shear.

#include "base/amatrix.h"
#include "base/double_tuples.h"
#include "base/quaternion.h"
#include "base/vector4.h"

class OzmMatrix : public OzmDouble4x4
{
public:
    constexpr OzmMatrix()
        : OzmDouble4x4(OzmDouble4(1.0, 0.0, 0.0, 0.0), OzmDouble4(0.0, 1.0, 0.0, 0.0), OzmDouble4(0.0, 0.0, 1.0, 0.0),
                       OzmDouble4(0.0, 0.0, 0.0, 1.0))
    {}
    OzmMatrix(const OzmVector4& t, const OzmVector4& r, const OzmVector4& s) : OzmDouble4x4(OzmAMatrix(t, r, s)) {}
    OzmMatrix(const OzmVector4& t, const OzmQuaternion& q, const OzmVector4& s) : OzmDouble4x4(OzmAMatrix(t, q, s)) {}
    OzmMatrix(const OzmAMatrix& m) : OzmDouble4x4(m) {}

    // Indices are not checked: callers keep them in 0..3.
    double Get(int row, int column) const { return mData[row][column]; }
    void Set(int row, int column, double value) { mData[row][column] = value; }
    OzmVector4 GetRow(int row) const { return OzmVector4(mData[row]); }
    OzmVector4 GetColumn(int column) const;
    void SetRow(int row, const OzmVector4& v);
    void SetColumn(int column, const OzmVector4& v);

    void SetIdentity() { *this = OzmMatrix(); }
    void SetTRS(const OzmVector4& t, const OzmVector4& r, const OzmVector4& s) { *this = OzmMatrix(t, r, s); }
    void SetTQS(const OzmVector4& t, const OzmQuaternion& q, const OzmVector4& s);

    // Translation (w 1), rotation, shearing and scaling (x, y, z). The sign
    // (1 or -1, the handedness of the rows) is written only when the
    // orthonormalised rows are not degenerate.
    void GetElements(OzmVector4& translation, OzmQuaternion& rotation, OzmVector4& shearing, OzmVector4& scaling,
                     double& sign) const;

    OzmMatrix Inverse() const;  // the identity when a pivot is exactly 0
    OzmMatrix Transpose() const;
    // (x, y, z, 1) times the matrix, divided by the resulting w; w of the result is 1.
    OzmVector4 MultNormalize(const OzmVector4& v) const;

    bool operator==(const OzmMatrix& other) const;
    bool operator!=(const OzmMatrix& other) const { return !(*this == other); }
    bool operator==(const OzmAMatrix& other) const;
    bool operator!=(const OzmAMatrix& other) const { return !(*this == other); }

    OzmMatrix operator*(const OzmMatrix& other) const;
    OzmMatrix& operator*=(const OzmMatrix& other);
    OzmMatrix operator+(const OzmMatrix& other) const;
    OzmMatrix operator-(const OzmMatrix& other) const;
    OzmMatrix& operator+=(const OzmMatrix& other);
    OzmMatrix& operator-=(const OzmMatrix& other);
    OzmMatrix operator-() const;
};
