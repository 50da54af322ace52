#include "base/euler.h"

#include <cmath>

#include "base/amatrix.h"

namespace {
// Below this the cosine of the middle angle counts as zero (gimbal lock).
constexpr double kGimbalThreshold = 3.552713678800501e-15;  // 2^-48

// clang-format off
constexpr OzmEulerAxes kOrderAxes[6] = {
    {0, 1, 2, false},  // XYZ
    {0, 2, 1, true},   // XZY
    {1, 2, 0, false},  // YZX
    {1, 0, 2, true},   // YXZ
    {2, 0, 1, false},  // ZXY
    {2, 1, 0, true},   // ZYX
};
// clang-format on
}  // namespace

OzmEulerAxes OzmEulerOrderAxes(int order)
{
    return kOrderAxes[order >= 0 && order <= 5 ? order : 0];
}

void OzmEulerToMatrix(OzmAMatrix& m, const OzmVector4& angles, int order)
{
    const OzmEulerAxes axes = OzmEulerOrderAxes(order);
    const int i = axes.i, j = axes.j, k = axes.k;
    double ti = angles[0] * kOzmDegToRad, tj = angles[1] * kOzmDegToRad, th = angles[2] * kOzmDegToRad;
    if (axes.odd)
    {
        ti = -ti;
        tj = -tj;
        th = -th;
    }
    const double ci = std::cos(ti), si = std::sin(ti);
    const double cj = std::cos(tj), sj = std::sin(tj);
    const double ch = std::cos(th), sh = std::sin(th);
    const double cc = ci * ch, cs = ci * sh, sc = si * ch, ss = si * sh;

    m.SetIdentity();
    m[i][i] = cj * ch;
    m[i][j] = cj * sh;
    m[i][k] = -sj;
    m[j][i] = sj * sc - cs;
    m[j][j] = sj * ss + cc;
    m[j][k] = cj * si;
    m[k][i] = sj * cc + ss;
    m[k][j] = sj * cs - sc;
    m[k][k] = cj * ci;
}

void OzmMatrixToEuler(const OzmAMatrix& m, OzmVector4& angles, int order)
{
    const OzmEulerAxes axes = OzmEulerOrderAxes(order);
    const int i = axes.i, j = axes.j, k = axes.k;
    const double cy = std::sqrt(m[i][i] * m[i][i] + m[i][j] * m[i][j]);
    if (cy > kGimbalThreshold)
    {
        angles[0] = std::atan2(m[j][k], m[k][k]);
        angles[1] = std::atan2(-m[i][k], cy);
        angles[2] = std::atan2(m[i][j], m[i][i]);
    }
    else
    {
        angles[0] = std::atan2(-m[k][j], m[j][j]);
        angles[1] = std::atan2(-m[i][k], cy);
        angles[2] = 0.0;
    }
    angles[3] = 0.0;
    const double scale = axes.odd ? -kOzmRadToDeg : kOzmRadToDeg;
    for (int n = 0; n < 4; ++n) angles[n] *= scale;
}

namespace {
// a moved by whole turns to within half a turn of reference.
double NearestTurn(double a, double reference)
{
    return a - 360.0 * std::floor((a - reference) / 360.0 + 0.5);
}
}  // namespace

bool OzmEulerMakeContinuous(OzmVector4& out, const OzmVector4& angles, const OzmVector4& reference)
{
    const double x = angles[0], y = angles[1], z = angles[2];
    // The common step, every angle within 45 degrees of the reference and of
    // moderate size (no infinity, no NaN): no whole turn comes off, the twin
    // lies 135 degrees away at least on two axes, and off gimbal lock the
    // angles stay exactly as they are.
    if (std::fabs(x - reference[0]) <= 45.0 && std::fabs(y - reference[1]) <= 45.0 &&
        std::fabs(z - reference[2]) <= 45.0 && std::fabs(x) <= 1e6 && std::fabs(z) <= 1e6 && std::fabs(y) <= 180.0 &&
        std::fabs(std::fabs(y) - 90.0) >= 1e-6)
    {
        out = angles;
        return true;
    }
    if (!std::isfinite(x) || !std::isfinite(y) || !std::isfinite(z) || !std::isfinite(reference[0]) ||
        !std::isfinite(reference[1]) || !std::isfinite(reference[2]))
    {
        out = angles;
        return false;
    }
    double first[3] = {NearestTurn(x, reference[0]), NearestTurn(y, reference[1]), NearestTurn(z, reference[2])};
    double twin[3] = {NearestTurn(x + 180.0, reference[0]), NearestTurn(180.0 - y, reference[1]),
                      NearestTurn(z + 180.0, reference[2])};
    double d1 = 0.0, d2 = 0.0;
    for (int i = 0; i < 3; ++i)
    {
        d1 += (first[i] - reference[i]) * (first[i] - reference[i]);
        d2 += (twin[i] - reference[i]) * (twin[i] - reference[i]);
    }
    double* best = d2 < d1 ? twin : first;
    // In gimbal lock (XYZ, y = +90) the rotation holds z - x only (x + z at
    // y = -90): spread what moves x and z away from the reference over both.
    // remainder gives y itself within half a turn: no library call then.
    const double wrappedY = std::fabs(best[1]) <= 180.0 ? best[1] : std::remainder(best[1], 360.0);
    if (std::fabs(std::fabs(wrappedY) - 90.0) < 1e-6)
    {
        const double sign = wrappedY > 0.0 ? 1.0 : -1.0;
        // Kept: k = z - sign * x. Choose x, z nearest the reference with that k.
        const double k = best[2] - sign * best[0];
        const double dx = ((reference[2] - sign * reference[0]) - k) * 0.5;
        best[0] = reference[0] + sign * dx;
        best[2] = k + sign * best[0];
    }
    out = OzmVector4(best[0], best[1], best[2], angles[3]);
    return true;
}
