/*
 * Implements quaternion arithmetic and, on top of it, the dual quaternions that move points.
 * Product carries the rotation algebra: division multiplies by Inverse, and the dual operations
 * combine products of their parts. Most operators that return a new value copy this one and run
 * the compound form. Sums and scaling do not keep unit length, so a blend of dual quaternions
 * needs Normalize before Deform.
 */
#include "base/quaternion.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace {
// Float-precision 1e-6, the threshold of the spherical decomposition.
constexpr double kSphericalThreshold = 9.999999974752427e-07;
// 360 / pi: twice a half angle, in degrees.
constexpr double kHalfRadToDeg2 = 114.59155902616465;
}  // namespace

void OzmQuaternion::Set(double x, double y, double z, double w)
{
    mData[0] = x;
    mData[1] = y;
    mData[2] = z;
    mData[3] = w;
}

// The order matters: (1,0,0,0) times (0,1,0,0) gives z = 1, the reverse gives z = -1.
OzmQuaternion OzmQuaternion::Product(const OzmQuaternion& q) const
{
    const double x1 = mData[0], y1 = mData[1], z1 = mData[2], w1 = mData[3];
    const double x2 = q.mData[0], y2 = q.mData[1], z2 = q.mData[2], w2 = q.mData[3];
    return OzmQuaternion(w1 * x2 + w2 * x1 + y1 * z2 - z1 * y2, w1 * y2 + w2 * y1 + z1 * x2 - x1 * z2,
                         w1 * z2 + w2 * z1 + x1 * y2 - y1 * x2, w1 * w2 - x1 * x2 - y1 * y2 - z1 * z2);
}

OzmQuaternion& OzmQuaternion::operator*=(const OzmQuaternion& q)
{
    return *this = Product(q);
}

OzmQuaternion OzmQuaternion::operator/(const OzmQuaternion& q) const
{
    return Product(q.Inverse());
}

OzmQuaternion& OzmQuaternion::operator/=(const OzmQuaternion& q)
{
    return *this = Product(q.Inverse());
}

OzmQuaternion OzmQuaternion::operator*(double s) const
{
    return OzmQuaternion(*this) *= s;
}

OzmQuaternion OzmQuaternion::operator/(double s) const
{
    return OzmQuaternion(*this) *= 1.0 / s;
}

OzmQuaternion& OzmQuaternion::operator*=(double s)
{
    for (double& c : mData) c *= s;
    return *this;
}

OzmQuaternion& OzmQuaternion::operator/=(double s)
{
    return *this *= 1.0 / s;
}

OzmQuaternion OzmQuaternion::operator+(double s) const
{
    return OzmQuaternion(*this) += s;
}

OzmQuaternion OzmQuaternion::operator-(double s) const
{
    return OzmQuaternion(*this) -= s;
}

OzmQuaternion& OzmQuaternion::operator+=(double s)
{
    mData[3] += s;
    return *this;
}

OzmQuaternion& OzmQuaternion::operator-=(double s)
{
    mData[3] -= s;
    return *this;
}

OzmQuaternion OzmQuaternion::operator+(const OzmQuaternion& q) const
{
    return OzmQuaternion(*this) += q;
}

OzmQuaternion OzmQuaternion::operator-(const OzmQuaternion& q) const
{
    return OzmQuaternion(*this) -= q;
}

OzmQuaternion& OzmQuaternion::operator+=(const OzmQuaternion& q)
{
    for (int i = 0; i < 4; ++i) mData[i] += q.mData[i];
    return *this;
}

OzmQuaternion& OzmQuaternion::operator-=(const OzmQuaternion& q)
{
    for (int i = 0; i < 4; ++i) mData[i] -= q.mData[i];
    return *this;
}

OzmQuaternion OzmQuaternion::operator-() const
{
    return OzmQuaternion(-mData[0], -mData[1], -mData[2], -mData[3]);
}

int OzmQuaternion::Compare(const OzmQuaternion& other, double tolerance) const
{
    // The byte test tells 0.0 from -0.0. In both modes 1 means only "different", not an order, and
    // q differs from -q although both describe the same rotation.
    if (tolerance == 0.0) return std::memcmp(mData, other.mData, sizeof(mData)) == 0 ? 0 : 1;
    for (int i = 0; i < 4; ++i)
    {
        if (std::fabs(mData[i] - other.mData[i]) > tolerance) return 1;
    }
    return 0;
}

double OzmQuaternion::DotProduct(const OzmQuaternion& q) const
{
    return mData[0] * q.mData[0] + mData[1] * q.mData[1] + mData[2] * q.mData[2] + mData[3] * q.mData[3];
}

double OzmQuaternion::Length() const
{
    return std::sqrt(DotProduct(*this));
}

void OzmQuaternion::Normalize()
{
    double length = Length();
    if (length <= kOzmEpsilon52)
    {
        Set(0.0, 0.0, 0.0, 0.0);
        return;
    }
    for (double& c : mData) c /= length;
}

void OzmQuaternion::Conjugate()
{
    mData[0] = -mData[0];
    mData[1] = -mData[1];
    mData[2] = -mData[2];
}

OzmQuaternion OzmQuaternion::Inverse() const
{
    // The conjugate over the squared length: (0,0,0,2) has n = 4 and gives w = 0.5. The limit
    // applies to the square, so lengths up to 2^-26 already give zeros, where Normalize still
    // scales them.
    double n = DotProduct(*this);
    if (n <= kOzmEpsilon52) return OzmQuaternion(0.0, 0.0, 0.0, 0.0);
    OzmQuaternion result(*this);
    result.Conjugate();
    if (n != 1.0) result *= 1.0 / n;
    return result;
}

void OzmQuaternion::ComposeSphericalXYZ(const OzmVector4& angles)
{
    const double half = kOzmPi / 360.0;
    const double hx = angles[0] * half, hy = angles[1] * half, hz = angles[2] * half;
    const double cx = std::cos(hx), sx = std::sin(hx);
    const double cy = std::cos(hy), sy = std::sin(hy);
    const double cz = std::cos(hz), sz = std::sin(hz);
    // This is the swing (0, sy, sz, cy*cz) times the twist (sx, 0, 0, cx). The swing's squared
    // length is 1 + sy²*sz², so Normalize is needed once both swing angles are nonzero.
    Set(cy * sx * cz, sy * cx + sz * sx, sz * cx - sy * sx, cy * cx * cz);
    Normalize();
}

OzmVector4 OzmQuaternion::DecomposeSphericalXYZ() const
{
    OzmQuaternion p(*this);
    p.Normalize();
    const double x = p[0], y = p[1], z = p[2], w = p[3];

    // Image of the X axis, and the shortest swing that carries X onto it.
    const double ix = 2.0 * (0.5 - y * y - z * z);
    const double iy = 2.0 * (w * z + y * x);
    const double iz = 2.0 * (x * z - w * y);
    // The cross product of X and its image, with 1 + their dot product as w; normalizing gives the
    // half angle. An image on the Y axis gives (0, 0, 1, 1), a quarter turn about Z.
    OzmQuaternion s(0.0, -iz, iy, ix + 1.0);
    s.Normalize();

    const double g = s[1] * s[1] * s[2] * s[2];
    double h = 1.0;
    // h restores the length that ComposeSphericalXYZ divided out of the swing. For Y = Z = 90
    // degrees, g is 0.16 and h is sqrt(1.25), the square root of 1 + 0.5 * 0.5. For tiny g, h is
    // close to 1 and the division by g is avoided.
    if (g > kSphericalThreshold) h = std::sqrt((1.0 - std::sqrt(std::max(0.0, 1.0 - 4.0 * g))) * 0.5 / g);

    // The swing's w factor cancels in x / w, leaving the tangent of half the twist. A w near 0
    // means a half turn, reported as 180 degrees.
    const double twist = std::fabs(w) > kSphericalThreshold ? std::atan(x / w) : kOzmPi / 2.0;
    // Rounding may carry the sines a hair past 1 at the largest swings.
    const double swingY = std::asin(std::clamp(s[1] * h, -1.0, 1.0));
    const double swingZ = std::asin(std::clamp(s[2] * h, -1.0, 1.0));
    return OzmVector4(twist * kHalfRadToDeg2, swingY * kHalfRadToDeg2, swingZ * kHalfRadToDeg2, 0.0);
}

OzmDualQuaternion::OzmDualQuaternion(const OzmQuaternion& rotation, const OzmVector4& translation)
    : mReal(rotation), mDual(OzmQuaternion(translation[0], translation[1], translation[2], 0.0) * (rotation * 0.5))
{}

OzmDualQuaternion OzmDualQuaternion::operator*(double s) const
{
    return OzmDualQuaternion(mReal * s, mDual * s);
}

OzmDualQuaternion OzmDualQuaternion::operator*(const OzmDualQuaternion& other) const
{
    // The product of the two dual parts drops out, as the dual unit squares to zero. The right
    // operand acts on a point first.
    return OzmDualQuaternion(mReal * other.mReal, mReal * other.mDual + mDual * other.mReal);
}

OzmDualQuaternion& OzmDualQuaternion::operator+=(const OzmDualQuaternion& other)
{
    mReal += other.mReal;
    mDual += other.mDual;
    return *this;
}

OzmDualQuaternion& OzmDualQuaternion::operator-=(const OzmDualQuaternion& other)
{
    mReal -= other.mReal;
    mDual -= other.mDual;
    return *this;
}

void OzmDualQuaternion::Normalize()
{
    // Taken once, before mReal changes, so that both parts shrink by the same factor. A real part
    // too short to divide by leaves both parts as they are.
    double n = mReal.Length();
    if (n > kOzmEpsilon52)
    {
        mReal *= 1.0 / n;
        mDual *= 1.0 / n;
    }
}

void OzmDualQuaternion::Conjugate()
{
    mReal.Conjugate();
    mDual.Conjugate();
    mDual = -mDual;
}

// Multiplies the point between this and its conjugate. The dual part stores half the translation
// times the rotation, and each side of the product contributes one half. The real part must have
// unit length: doubling both parts would put the result four times as far out. The point's own w
// is ignored.
OzmVector4 OzmDualQuaternion::Deform(const OzmVector4& point) const
{
    OzmDualQuaternion moved(mReal, mReal * OzmQuaternion(point[0], point[1], point[2], 0.0) + mDual);
    OzmDualQuaternion inverse(*this);
    inverse.Conjugate();
    // Binding the reference to a member keeps the whole temporary product alive until the function
    // returns.
    const OzmQuaternion& dual = (moved * inverse).mDual;
    return OzmVector4(dual[0], dual[1], dual[2], 1.0);
}
