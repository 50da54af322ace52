/*
 * Component-wise arithmetic on a pair of doubles, all inline. The binary operators return new
 * values and leave both operands alone, while the compound ones change the object and return it,
 * so that calls can be chained.
 */
#pragma once
// OzmVector2: two doubles (x, y), used for UV coordinates. A plain copyable
// value; comparison is exact.

class OzmVector2
{
public:
    OzmVector2() : mData{0.0, 0.0} {}
    OzmVector2(double x, double y) : mData{x, y} {}

    void Set(double x, double y)
    {
        mData[0] = x;
        mData[1] = y;
    }

    // The index goes straight to the array: 0 is x, 1 is y, and no other value is allowed.
    double& operator[](int index) { return mData[index]; }
    const double& operator[](int index) const { return mData[index]; }
    // Points at the object's own two doubles, x first, so it lasts no longer than the object.
    double* Buffer() { return mData; }
    const double* Buffer() const { return mData; }

    // 0.0 and -0.0 count as equal, while a NaN component makes a vector unequal even to itself.
    bool operator==(const OzmVector2& other) const { return mData[0] == other.mData[0] && mData[1] == other.mData[1]; }
    bool operator!=(const OzmVector2& other) const { return !(*this == other); }

    OzmVector2 operator+(const OzmVector2& v) const { return OzmVector2(mData[0] + v.mData[0], mData[1] + v.mData[1]); }
    OzmVector2 operator-(const OzmVector2& v) const { return OzmVector2(mData[0] - v.mData[0], mData[1] - v.mData[1]); }
    OzmVector2 operator+(double s) const { return OzmVector2(mData[0] + s, mData[1] + s); }
    OzmVector2 operator-(double s) const { return OzmVector2(mData[0] - s, mData[1] - s); }
    OzmVector2 operator*(double s) const { return OzmVector2(mData[0] * s, mData[1] * s); }
    OzmVector2 operator/(double s) const { return OzmVector2(mData[0] / s, mData[1] / s); }

    OzmVector2& operator+=(double s)
    {
        mData[0] += s;
        mData[1] += s;
        return *this;
    }
    OzmVector2& operator-=(double s)
    {
        mData[0] -= s;
        mData[1] -= s;
        return *this;
    }
    OzmVector2& operator*=(double s)
    {
        mData[0] *= s;
        mData[1] *= s;
        return *this;
    }
    OzmVector2& operator/=(double s)
    {
        mData[0] /= s;
        mData[1] /= s;
        return *this;
    }

    double mData[2];
};
