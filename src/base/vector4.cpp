/*
 * Arithmetic and 3D geometry on four-component vectors. The binary operators copy the left operand
 * and leave the work to the compound ones. SquareLength, Length, Distance and Normalize all rest
 * on DotProduct, and so do not read w. AxisAlignmentInEulerAngle joins these with a quaternion and
 * a matrix to turn two directions into angles.
 */
#include "base/vector4.h"

#include <cmath>
#include <cstring>

#include "base/amatrix.h"
#include "base/quaternion.h"

OzmVector4& OzmVector4::operator=(const OzmDouble4& v)
{
    for (int i = 0; i < 4; ++i) mData[i] = v[i];
    return *this;
}

// A triple gets w 1 here, whereas the constructor from three numbers defaults w to 0.
OzmVector4& OzmVector4::operator=(const OzmDouble3& v)
{
    for (int i = 0; i < 3; ++i) mData[i] = v[i];
    mData[3] = 1.0;
    return *this;
}

void OzmVector4::Set(double x, double y, double z, double w)
{
    mData[0] = x;
    mData[1] = y;
    mData[2] = z;
    mData[3] = w;
}

OzmVector4 OzmVector4::operator+(const OzmVector4& v) const
{
    return OzmVector4(*this) += v;
}
OzmVector4 OzmVector4::operator-(const OzmVector4& v) const
{
    return OzmVector4(*this) -= v;
}
OzmVector4 OzmVector4::operator*(const OzmVector4& v) const
{
    return OzmVector4(*this) *= v;
}
OzmVector4 OzmVector4::operator/(const OzmVector4& v) const
{
    return OzmVector4(*this) /= v;
}
OzmVector4 OzmVector4::operator+(double s) const
{
    return OzmVector4(*this) += s;
}
OzmVector4 OzmVector4::operator-(double s) const
{
    return OzmVector4(*this) -= s;
}
OzmVector4 OzmVector4::operator*(double s) const
{
    return OzmVector4(*this) *= s;
}
OzmVector4 OzmVector4::operator/(double s) const
{
    return OzmVector4(*this) /= s;
}

OzmVector4& OzmVector4::operator+=(const OzmVector4& v)
{
    for (int i = 0; i < 4; ++i) mData[i] += v.mData[i];
    return *this;
}

OzmVector4& OzmVector4::operator-=(const OzmVector4& v)
{
    for (int i = 0; i < 4; ++i) mData[i] -= v.mData[i];
    return *this;
}

OzmVector4& OzmVector4::operator*=(const OzmVector4& v)
{
    for (int i = 0; i < 4; ++i) mData[i] *= v.mData[i];
    return *this;
}

OzmVector4& OzmVector4::operator/=(const OzmVector4& v)
{
    for (int i = 0; i < 4; ++i) mData[i] /= v.mData[i];
    return *this;
}

OzmVector4& OzmVector4::operator+=(double s)
{
    for (double& c : mData) c += s;
    return *this;
}

OzmVector4& OzmVector4::operator-=(double s)
{
    for (double& c : mData) c -= s;
    return *this;
}

OzmVector4& OzmVector4::operator*=(double s)
{
    for (double& c : mData) c *= s;
    return *this;
}

// s is passed by value, so v /= v[0] divides every component by the old x: (2, 4, 6, 8) becomes
// (1, 2, 3, 4).
OzmVector4& OzmVector4::operator/=(double s)
{
    for (double& c : mData) c /= s;
    return *this;
}

OzmVector4 OzmVector4::operator-() const
{
    return OzmVector4(-mData[0], -mData[1], -mData[2], -mData[3]);
}

// The result says only same or different, so it cannot serve for sorting. With tolerance 0 the
// bytes decide, and 0.0 differs from -0.0.
int OzmVector4::Compare(const OzmVector4& other, double tolerance) const
{
    if (tolerance == 0.0) return std::memcmp(mData, other.mData, 3 * sizeof(double)) == 0 ? 0 : 1;
    for (int i = 0; i < 3; ++i)
    {
        if (std::fabs(mData[i] - other.mData[i]) > tolerance) return 1;
    }
    return 0;
}

double OzmVector4::DotProduct(const OzmVector4& v) const
{
    return mData[0] * v.mData[0] + mData[1] * v.mData[1] + mData[2] * v.mData[2];
}

// Right-handed: (1, 0, 0) with (0, 1, 0) gives (0, 0, 1), and swapping the operands flips the
// sign.
OzmVector4 OzmVector4::CrossProduct(const OzmVector4& v) const
{
    return OzmVector4(mData[1] * v.mData[2] - mData[2] * v.mData[1], mData[2] * v.mData[0] - mData[0] * v.mData[2],
                      mData[0] * v.mData[1] - mData[1] * v.mData[0], 1.0);
}

double OzmVector4::SquareLength() const
{
    return DotProduct(*this);
}

double OzmVector4::Length() const
{
    return std::sqrt(SquareLength());
}

double OzmVector4::Distance(const OzmVector4& v) const
{
    OzmVector4 d(mData[0] - v.mData[0], mData[1] - v.mData[1], mData[2] - v.mData[2]);
    return d.Length();
}

void OzmVector4::Normalize()
{
    // Taken once before the loop, which overwrites the components it depends on: (3, 0, 4) has
    // length 5 and becomes (0.6, 0, 0.8).
    double length = Length();
    for (int i = 0; i < 3; ++i) mData[i] = length == 0.0 ? 0.0 : mData[i] / length;
}

void OzmVector4::SetXYZ(const OzmQuaternion& q)
{
    OzmAMatrix m;
    m.SetQOnly(q);
    *this = m.GetREulerXYZ();
}

bool OzmVector4::AxisAlignmentInEulerAngle(const OzmVector4& ab, const OzmVector4& a, const OzmVector4& b,
                                           OzmVector4& angles)
{
    OzmVector4 q(a[0] - ab[0], a[1] - ab[1], a[2] - ab[2]);
    OzmVector4 r(b[0] - ab[0], b[1] - ab[1], b[2] - ab[2]);
    q.Normalize();
    r.Normalize();

    OzmVector4 result(0.0, 0.0, 0.0);
    // Directions that already agree within 0.001 on each axis keep the zero angles.
    if (q.Compare(r, 0.001) != 0)
    {
        // Opposite directions must not reach the quaternion: their cross product is zero and w is
        // -1 + 1 = 0, which describes no rotation.
        if (q.Compare(-r, 0.001) != 0)
        {
            OzmVector4 axis = q.CrossProduct(r);
            // For unit directions at angle t this is (axis * sin t, 1 + cos t), a multiple of the
            // half-angle quaternion, found without trigonometry. From x to y it is (0, 0, 1, 1),
            // 90 degrees about z; its length is not 1.
            OzmQuaternion turn(axis[0], axis[1], axis[2], q.DotProduct(r) + q.Length() * r.Length());
            OzmAMatrix m;
            m.SetQ(turn);
            result = m.GetR();
        }
        else
        {
            result = OzmVector4(180.0, 0.0, 0.0);
        }
    }
    // Written last and without w, so angles may be the same object as one of the inputs and keeps
    // its own w.
    for (int i = 0; i < 3; ++i) angles[i] = result[i];
    return true;
}
