#pragma once
// OzmVector4: four doubles (x, y, z, w) for positions, directions, Euler
// angles in degrees and scalings. Arithmetic acts on all four components;
// equality, length, dot and cross products look at x, y and z only.

#include "base/double_tuples.h"
#include "base/math_constants.h"

class OzmQuaternion;

class OzmVector4
{
public:
    OzmVector4() : mData{0.0, 0.0, 0.0, 0.0} {}
    OzmVector4(double x, double y, double z, double w = 0.0) : mData{x, y, z, w} {}
    OzmVector4(const OzmDouble4& v) : mData{v[0], v[1], v[2], v[3]} {}
    OzmVector4(const OzmDouble3& v) : mData{v[0], v[1], v[2], 1.0} {}

    OzmVector4& operator=(const OzmDouble4& v);
    OzmVector4& operator=(const OzmDouble3& v);

    void Set(double x, double y, double z, double w = 1.0);

    double& operator[](int index) { return mData[index]; }
    const double& operator[](int index) const { return mData[index]; }
    double* Buffer() { return mData; }
    const double* Buffer() const { return mData; }

    OzmVector4 operator+(const OzmVector4& v) const;
    OzmVector4 operator-(const OzmVector4& v) const;
    OzmVector4 operator*(const OzmVector4& v) const;
    OzmVector4 operator/(const OzmVector4& v) const;
    OzmVector4 operator+(double s) const;
    OzmVector4 operator-(double s) const;
    OzmVector4 operator*(double s) const;
    OzmVector4 operator/(double s) const;
    OzmVector4& operator+=(const OzmVector4& v);
    OzmVector4& operator-=(const OzmVector4& v);
    OzmVector4& operator*=(const OzmVector4& v);
    OzmVector4& operator/=(const OzmVector4& v);
    OzmVector4& operator+=(double s);
    OzmVector4& operator-=(double s);
    OzmVector4& operator*=(double s);
    OzmVector4& operator/=(double s);
    OzmVector4 operator-() const;

    // 0 when x, y and z agree: a tolerance of 0 compares their bytes,
    // otherwise each difference may be at most the tolerance (w is ignored).
    int Compare(const OzmVector4& other, double tolerance = OZMSDK_TOLERANCE) const;
    bool operator==(const OzmVector4& other) const { return Compare(other) == 0; }
    bool operator!=(const OzmVector4& other) const { return Compare(other) != 0; }

    double DotProduct(const OzmVector4& v) const;
    OzmVector4 CrossProduct(const OzmVector4& v) const;  // w of the result is 1
    double Length() const;
    double SquareLength() const;
    double Distance(const OzmVector4& v) const;
    void Normalize();  // x, y, z divided by the length (zeroed for length 0); w kept

    // Euler XYZ angles in degrees of the quaternion's rotation; w becomes 0.
    void SetXYZ(const OzmQuaternion& q);

    // Euler XYZ angles of the rotation turning the direction ab->a onto ab->b,
    // written into x, y, z of angles. Always true.
    static bool AxisAlignmentInEulerAngle(const OzmVector4& ab, const OzmVector4& a, const OzmVector4& b,
                                          OzmVector4& angles);

    double mData[4];
};
