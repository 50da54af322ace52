#include "base/rotation_order.h"

#include <algorithm>
#include <cmath>

#include "base/amatrix.h"
#include "base/quaternion.h"

namespace {
constexpr int kSphericXYZ = 6;
// 360 / pi: twice a half angle, in degrees.
constexpr double kHalfRadToDeg2 = 114.59155902616465;

bool IsEulerOrder(int order)
{
    return order >= 1 && order <= 5;
}

// The angle congruent to a (mod 360) that lies nearest r.
double Nearest(double a, double r)
{
    const double f = (r - a) / 360.0;
    double whole = std::trunc(f);
    const double fraction = f - whole;
    if (fraction > 0.5)
        whole += 1.0;
    else if (fraction < -0.5)
        whole -= 1.0;
    return a + 360.0 * whole;
}

// fmod(fmod(a, 360) + 360, 360), bit for bit, without the library calls
// for the usual |a| < 360: fmod gives a itself there, and b - 360 is exact
// for b in [360, 720).
double Wrap360(double a)
{
    if (!(std::fabs(a) < 360.0)) return std::fmod(std::fmod(a, 360.0) + 360.0, 360.0);
    const double b = a + 360.0;
    if (b < 360.0) return b;
    if (b < 720.0) return b - 360.0;
    return std::fmod(b, 360.0);
}

bool NearestTriple(OzmVector4& out, const OzmVector4& v, const OzmVector4& ref, int order)
{
    const OzmEulerAxes axes = OzmEulerOrderAxes(order);
    const int i = axes.i, j = axes.j, k = axes.k;
    bool flip = false;
    if (std::fabs(v[0] - ref[0]) <= 45.0 && std::fabs(v[1] - ref[1]) <= 45.0 && std::fabs(v[2] - ref[2]) <= 45.0 &&
        std::fabs(v[0]) <= 1e6 && std::fabs(v[1]) <= 1e6 && std::fabs(v[2]) <= 1e6)
    {
        // Every angle within 45 degrees of the reference and of moderate
        // size: no whole turn comes off, and the flipped triple lies 135
        // degrees away at least on two axes. Only a zero can change, its
        // sign, as Nearest gives it.
        for (int n = 0; n < 3; ++n) out[n] = v[n] == 0.0 ? Nearest(v[n], ref[n]) : v[n];
    }
    else
    {
        const double direct[3] = {Nearest(v[i], ref[i]), Nearest(v[j], ref[j]), Nearest(v[k], ref[k])};
        const double flipped[3] = {Nearest(v[i] + 180.0, ref[i]), Nearest(180.0 - v[j], ref[j]),
                                   Nearest(v[k] + 180.0, ref[k])};
        const double refs[3] = {ref[i], ref[j], ref[k]};
        double dDirect = 0.0, dFlipped = 0.0;
        for (int n = 0; n < 3; ++n)
        {
            dDirect += (direct[n] - refs[n]) * (direct[n] - refs[n]);
            dFlipped += (flipped[n] - refs[n]) * (flipped[n] - refs[n]);
        }
        flip = !(dDirect < dFlipped);
        const double* chosen = flip ? flipped : direct;
        out[i] = chosen[0];
        out[j] = chosen[1];
        out[k] = chosen[2];
    }

    // In gimbal lock only the sum or the difference of the outer angles
    // matters; share the remaining distance to the reference between them.
    const double middle = Wrap360(out[j]);
    const bool near90 = std::fabs(middle - 90.0) <= 1e-6;
    const bool near270 = std::fabs(middle - 270.0) <= 1e-6;
    if (near90 || near270)
    {
        const double u = ref[i] - out[i];
        const double e = ref[k] - out[k];
        if (near90 != axes.odd)
        {
            out[i] += (u + e) / 2.0;
            out[k] += (u + e) / 2.0;
        }
        else
        {
            out[i] += (u - e) / 2.0;
            out[k] -= (u - e) / 2.0;
        }
    }
    return flip;
}
}  // namespace

void OzmRotationOrder::V2M(OzmAMatrix& m, const OzmVector4& v) const
{
    if (IsEulerOrder(mOrder))
    {
        const OzmEulerAxes axes = OzmEulerOrderAxes(mOrder);
        OzmEulerToMatrix(m, OzmVector4(v[axes.i], v[axes.j], v[axes.k]), mOrder);
    }
    else if (mOrder == kSphericXYZ)
    {
        const double half = kOzmPi / 360.0;
        const double hx = v[0] * half, hy = v[1] * half, hz = v[2] * half;
        const double cx = std::cos(hx), sx = std::sin(hx);
        const double cy = std::cos(hy), sy = std::sin(hy);
        const double cz = std::cos(hz), sz = std::sin(hz);
        m.SetQ(OzmQuaternion(cy * sx * cz, sy * cx + sz * sx, sz * cx - sy * sx, cy * cx * cz));
    }
    else
    {
        m.SetREulerXYZ(v);
    }
}

void OzmRotationOrder::M2V(OzmVector4& v, const OzmAMatrix& m) const
{
    if (IsEulerOrder(mOrder))
    {
        const OzmEulerAxes axes = OzmEulerOrderAxes(mOrder);
        OzmVector4 angles;
        OzmMatrixToEuler(m, angles, mOrder);
        v[axes.i] = angles[0];
        v[axes.j] = angles[1];
        v[axes.k] = angles[2];
    }
    else if (mOrder == kSphericXYZ)
    {
        if (m[0][0] <= -0.9999999999)
        {
            v = OzmVector4(180.0, 180.0, 180.0, v[3]);
            return;
        }
        // Swing that carries the X axis onto row 0, then the twist about X.
        OzmQuaternion swing(0.0, -m[0][2], m[0][1], m[0][0] + 1.0);
        swing.Normalize();
        const double c = swing[1] * swing[1] * swing[2] * swing[2];
        double e = 1.0;
        // Rounding may push 1 - 4c below 0 and the sines past 1 at the
        // largest swings; clamp so the angles stay finite.
        if (c > 1e-10) e = std::sqrt((1.0 - std::sqrt(std::max(0.0, 1.0 - 4.0 * c))) * 0.5 / c);
        v[2] = std::asin(std::clamp(e * swing[2], -1.0, 1.0)) * kHalfRadToDeg2;
        v[1] = std::asin(std::clamp(e * swing[1], -1.0, 1.0)) * kHalfRadToDeg2;

        OzmQuaternion twist(swing);
        twist.Conjugate();
        twist = twist * m.GetQ();
        twist.Normalize();
        v[0] = std::atan2(2.0 * (twist[2] * twist[1] + twist[3] * twist[0]),
                          2.0 * (0.5 - twist[0] * twist[0] - twist[2] * twist[2])) *
               kOzmRadToDeg;
    }
    else
    {
        v = m.GetREulerXYZ();
    }
}

bool OzmRotationOrder::V2VRef(OzmVector4& out, const OzmVector4& v, const OzmVector4& ref) const
{
    if (mOrder == kSphericXYZ)
    {
        out = v;
        return false;
    }
    return NearestTriple(out, v, ref, mOrder);
}

bool OzmV2VRef(OzmVector4& out, const OzmVector4& v, const OzmVector4& ref)
{
    return NearestTriple(out, v, ref, OzmEuler::eOrderXYZ);
}
