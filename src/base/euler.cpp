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
