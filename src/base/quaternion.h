#pragma once
// OzmQuaternion: x, y, z (vector part) and w (scalar part), laid out as an
// OzmDouble4. The default is the identity rotation (0, 0, 0, 1). Products
// follow the Hamilton rule with this quaternion on the left.
// OzmDualQuaternion: a rotation (real part) with a translation (dual part),
// used for dual-quaternion skinning.

#include "base/double_tuples.h"
#include "base/math_constants.h"
#include "base/vector4.h"

class OzmQuaternion : public OzmDouble4
{
public:
    OzmQuaternion() : OzmDouble4(0.0, 0.0, 0.0, 1.0) {}
    OzmQuaternion(double x, double y, double z, double w = 1.0) : OzmDouble4(x, y, z, w) {}

    void Set(double x, double y, double z, double w = 1.0);
    // Component 0 to 3 (x, y, z, w); the index is not checked.
    double GetAt(int index) const { return mData[index]; }
    void SetAt(int index, double value) { mData[index] = value; }

    OzmQuaternion Product(const OzmQuaternion& q) const;
    OzmQuaternion operator*(const OzmQuaternion& q) const { return Product(q); }
    OzmQuaternion& operator*=(const OzmQuaternion& q);
    OzmQuaternion operator/(const OzmQuaternion& q) const;  // this * q.Inverse()
    OzmQuaternion& operator/=(const OzmQuaternion& q);

    // A number scales all four components with * and /, but moves only w
    // with + and -.
    OzmQuaternion operator*(double s) const;
    OzmQuaternion operator/(double s) const;
    OzmQuaternion& operator*=(double s);
    OzmQuaternion& operator/=(double s);
    OzmQuaternion operator+(double s) const;
    OzmQuaternion operator-(double s) const;
    OzmQuaternion& operator+=(double s);
    OzmQuaternion& operator-=(double s);

    OzmQuaternion operator+(const OzmQuaternion& q) const;
    OzmQuaternion operator-(const OzmQuaternion& q) const;
    OzmQuaternion& operator+=(const OzmQuaternion& q);
    OzmQuaternion& operator-=(const OzmQuaternion& q);
    OzmQuaternion operator-() const;

    // 0 when all four components agree within the tolerance (0: exact bytes).
    int Compare(const OzmQuaternion& other, double tolerance = OZMSDK_TOLERANCE) const;
    bool operator==(const OzmQuaternion& other) const { return Compare(other) == 0; }
    bool operator!=(const OzmQuaternion& other) const { return Compare(other) != 0; }

    double DotProduct(const OzmQuaternion& q) const;
    double Length() const;
    void Normalize();  // a length of at most 2^-52 gives (0, 0, 0, 0)
    void Conjugate();
    OzmQuaternion Inverse() const;

    // Spherical XYZ: a twist about X followed by a swing of the X axis, the
    // angles in degrees.
    void ComposeSphericalXYZ(const OzmVector4& angles);
    OzmVector4 DecomposeSphericalXYZ() const;
};

class OzmDualQuaternion
{
public:
    OzmDualQuaternion() = default;
    OzmDualQuaternion(const OzmQuaternion& real, const OzmQuaternion& dual) : mReal(real), mDual(dual) {}
    // Rotation q followed by the translation t.
    OzmDualQuaternion(const OzmQuaternion& rotation, const OzmVector4& translation);

    const OzmQuaternion& GetReal() const { return mReal; }
    const OzmQuaternion& GetDual() const { return mDual; }

    OzmDualQuaternion operator*(double s) const;
    OzmDualQuaternion operator*(const OzmDualQuaternion& other) const;
    OzmDualQuaternion& operator+=(const OzmDualQuaternion& other);
    OzmDualQuaternion& operator-=(const OzmDualQuaternion& other);

    void Normalize();  // both parts divided by the length of the real part
    void Conjugate();  // both parts conjugated, then the dual part negated

    // The point moved by the rotation and then the translation; w is 1.
    OzmVector4 Deform(const OzmVector4& point) const;

private:
    OzmQuaternion mReal;
    OzmQuaternion mDual;
};
