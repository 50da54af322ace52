// The matrix converter over nine curves sampled 100,000 times (a rotation
// pivot, a pre-rotation and a scaling pivot folded into the animation, XYZ
// to ZYX), beside a plain C++ loop doing the same work with Imath:
// evaluating the nine engine curves, composing the transform, decomposing
// it into translation, ZYX angles and scaling and storing the nine values.
// Target: 3x. Run by hand.
#include <Imath/ImathEuler.h>
#include <Imath/ImathMatrix.h>
#include <Imath/ImathMatrixAlgo.h>

#include <cmath>
#include <cstdio>
#include <vector>

#include "animation/anim_curve.h"
#include "animation/filter/anim_curve_filter_matrix_converter.h"
#include "bench_timer.h"
#include "objects/manager.h"

namespace {

constexpr int kSamples = 100000;
constexpr OzmLongLong kPeriod = OzmTime::kTicksPerSecond / 120;
// Source keys every four samples.
constexpr OzmLongLong kKeyStep = 4 * kPeriod;
constexpr int kKeys = kSamples / 4;
const double kPivot[3] = {1.0, 2.0, -0.5};
const double kScalingPivot[3] = {0.0, -1.0, 2.0};
const double kPre[3] = {30.0, 0.0, 45.0};
double gSink = 0;

OzmAnimCurve* Build(OzmManager* manager, int channel)
{
    OzmAnimCurve* curve = OzmAnimCurve::Create(manager, "");
    VFCurve* engine = curve->GetVFCurve();
    engine->ResizeKeyBuffer(kKeys, false);
    for (int i = 0; i < kKeys; ++i)
    {
        const double phase = 0.01 * i + channel;
        double value = std::sin(phase);
        if (channel >= 3 && channel < 6) value *= 170.0;
        if (channel >= 6) value = 1.0 + 0.5 * value;
        engine->KeyAppend(OzmTime(OzmLongLong(i) * kKeyStep), OzmFloat(value));
    }
    return curve;
}

OzmAMatrix Translation(const double* t)
{
    OzmAMatrix m;
    m.SetT(OzmVector4(t[0], t[1], t[2], 1.0));
    return m;
}

// The plain loop: Imath composition T * Rp * Rpre * R * Rp^-1 * Sp * S *
// Sp^-1 (row vectors, left factor applied first in Imath), then
// extractSHRT and the ZYX angles.
void PlainLoop(std::vector<VFCurve*>& engines, std::vector<std::vector<float>>& out, OzmLongLong start)
{
    const double k = M_PI / 180.0;
    const Imath::V3d pivot(kPivot[0], kPivot[1], kPivot[2]);
    const Imath::V3d scalingPivot(kScalingPivot[0], kScalingPivot[1], kScalingPivot[2]);
    const Imath::M44d pre = Imath::Eulerd(kPre[0] * k, kPre[1] * k, kPre[2] * k, Imath::Eulerd::XYZ).toMatrix44();
    Imath::M44d pivotIn, pivotOut, scalingIn, scalingOut;
    pivotIn.setTranslation(pivot);
    pivotOut.setTranslation(-pivot);
    scalingIn.setTranslation(scalingPivot);
    scalingOut.setTranslation(-scalingPivot);
    int hints[9] = {};
    for (int i = 0; i < kSamples; ++i)
    {
        const OzmTime t(start + OzmLongLong(i) * kPeriod);
        double v[9];
        for (int c = 0; c < 9; ++c) v[c] = engines[size_t(c)]->Evaluate(t, &hints[c]);
        Imath::M44d scaling, translation;
        scaling.setScale(Imath::V3d(v[6], v[7], v[8]));
        translation.setTranslation(Imath::V3d(v[0], v[1], v[2]));
        const Imath::M44d rotation = Imath::Eulerd(v[3] * k, v[4] * k, v[5] * k, Imath::Eulerd::XYZ).toMatrix44();
        const Imath::M44d g = scalingOut * scaling * scalingIn * pivotOut * rotation * pre * pivotIn * translation;
        Imath::V3d s(0.0), h(0.0), tr(0.0);
        Imath::Eulerd zyx(Imath::Eulerd::ZYX);
        Imath::extractSHRT(g, s, h, zyx, tr);
        const Imath::V3d angles = zyx.toXYZVector();
        const double values[9] = {tr.x, tr.y, tr.z, angles.x / k, angles.y / k, angles.z / k, s.x, s.y, s.z};
        for (int c = 0; c < 9; ++c) out[size_t(c)][size_t(i)] = float(values[c]);
    }
}

}  // namespace

int main()
{
    OzmManager* manager = OzmManager::Create();
    OzmAnimCurve* curves[9];
    std::vector<VFCurve*> engines;
    for (int c = 0; c < 9; ++c)
    {
        curves[c] = Build(manager, c);
        engines.push_back(curves[c]->GetVFCurve());
    }
    std::vector<std::vector<float>> out(9, std::vector<float>(kSamples));

    OzmAnimCurveFilterMatrixConverter filter;
    filter.SetResamplingPeriod(OzmTime(kPeriod));
    filter.SetSourceMatrix(OzmAnimCurveFilterMatrixConverter::eRotationPivot, Translation(kPivot));
    OzmAMatrix pre;
    pre.SetR(OzmVector4(kPre[0], kPre[1], kPre[2], 0.0));
    filter.SetSourceMatrix(OzmAnimCurveFilterMatrixConverter::ePreRotate, pre);
    filter.SetSourceMatrix(OzmAnimCurveFilterMatrixConverter::eScalingPivot, Translation(kScalingPivot));
    filter.SetDestRotateOrder(OzmEuler::eOrderZYX);
    // The stop is the last key, so the filter takes kSamples - 3 samples
    // plus the last: the same count within a few. Best of three.
    bool checked = false;
    OzmBenchCompare(
        OzmBenchLabel("matrix converter, 9 curves x %d samples", kSamples),
        {.ops = kSamples, .unit = "sample", .repeats = 3},
        [&] {
            // Fresh curves each round: the conversion replaces their keys.
            OzmAnimCurve* fresh[9];
            {
                OzmBenchUntimed untimed;
                for (int c = 0; c < 9; ++c) fresh[c] = Build(manager, c);
            }
            filter.Apply(fresh, 9);
            OzmBenchUntimed untimed;
            gSink += fresh[3]->KeyGetCount();
            if (!checked)
            {
                // Both give the same translation and scaling at the shared times.
                checked = true;
                double worst = 0;
                for (int i = 0; i < kSamples && i < fresh[0]->KeyGetCount() - 1; i += 997)
                {
                    for (int c : {0, 1, 2, 6, 7, 8})
                        worst = std::fmax(worst, std::fabs(fresh[c]->KeyGetValue(i) - out[size_t(c)][size_t(i)]));
                }
                std::printf("largest translation or scaling difference to the plain loop: %.2g (%g vs %g)\n", worst,
                            double(fresh[0]->KeyGetValue(500)), double(out[0][500]));
            }
            for (OzmAnimCurve* curve : fresh) curve->Destroy();
        },
        "plain Imath loop", [&] { PlainLoop(engines, out, 0); });
    gSink += out[3][kSamples / 2];
    std::printf("%g\n", gSink > 0 ? 0.0 : 1.0);
    manager->Destroy();
    return 0;
}
