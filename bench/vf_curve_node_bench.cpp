// Times a three-layer rotation node (base keyed every second for an hour,
// two rotation layers) evaluated at 1M increasing times in each quaternion
// mode, beside a plain loop that evaluates the same curves with the engine
// and interpolates and blends with Imath quaternions; then bakes the node
// over a quarter hour and an hour at 1/30 s to show the bake is linear in
// its samples. Run by hand.
#include <Imath/ImathEuler.h>
#include <Imath/ImathQuat.h>
#include <chrono>
#include <cmath>
#include <cstdio>

#include "animation/curve/vf_curve_pools.h"
#include "animation/legacy/vf_curve_node.h"
#include "bench_timer.h"

namespace {

// The base layer gets a key at each second from 0 to 3600, 3601 keys per curve; samples stop short
// of the last one.
constexpr int kSeconds = 3600;
constexpr int kSamples = 1000000;
constexpr OzmUInt32 kLinearKey = OzmAnimCurveDef::eInterpolationLinear;

OzmTime Seconds(double s)
{
    // Rounding to the nearest tick, instead of truncating, keeps a product that lands just under a
    // whole tick from slipping to the one before.
    return OzmTime(std::llround(s * double(OzmTime::kTicksPerSecond)));
}

void Key(VFCurve* curve, double seconds, float value)
{
    VFCurveKey key;
    key.mTime = Seconds(seconds).Get();
    key.mValue = value;
    key.mFlags = kLinearKey;
    curve->KeyAdd(OzmTime(key.mTime), key);
}

// Channel k of layer l at key i.
float Angle(int layer, int k, int i)
{
    // The angle wraps into -180 up to 180 and is then divided down for the upper layers. For i =
    // 10 and k = 1, layer 0 gives 740 mod 360 - 180 = -160, and layer 1 gives (751 mod 360 - 180)
    // / 2 = -74.5.
    return float(std::fmod(37.0 * i * (k + 1) + 11.0 * layer, 360.0) - 180.0) / float(layer + 1);
}

// Builds the same keys for whichever mode is asked, so timings differ by mode alone. The caller
// deletes the returned base node.
VFCurveNode* MakeNode(OzmUInt16 mode)
{
    VFCurveNode* node = new VFCurveNode("R", "R", nullptr, VFCurveNode::eLayerRotation, 0);
    const char* names[3] = {"X", "Y", "Z"};
    for (int k = 0; k < 3; ++k) node->Add(new VFCurveNode(names[k], names[k], nullptr, 0, 0));
    // The curves must exist before the key loop below, which uses GetCurve() without checking it.
    node->EnsureCurves();
    VFCurveNode* layer1 = node->AddLayer(1, true);
    VFCurveNode* layer2 = layer1->AddLayer(2, true);
    VFCurveNode* layers[3] = {node, layer1, layer2};
    // Only the base is dense: the two upper layers take a key every 60 seconds, 61 per curve.
    for (int l = 0; l < 3; ++l)
        for (int k = 0; k < 3; ++k)
            for (int i = 0; i <= kSeconds; i += (l == 0 ? 1 : 60))
                Key(layers[l]->Get(k)->GetCurve(), i, Angle(l, k, i));
    node->SetQuaternionInterpolation(mode);
    return node;
}

Imath::Quatd QuatOf(double x, double y, double z)
{
    const double d = M_PI / 180.0;
    return Imath::Eulerd(x * d, y * d, z * d, Imath::Eulerd::XYZ).toQuat();
}

// The same curves evaluated with the engine: the base layer slerped between
// its keys, the layers composed as quaternions.
double PlainLoop(VFCurveNode* node, double step)
{
    VFCurve* curves[3][3];
    VFCurveNode* layer = node;
    for (int l = 0; l < 3; ++l, layer = layer->GetNextLayer())
        for (int k = 0; k < 3; ++k) curves[l][k] = layer->Get(k)->GetCurve();
    double sum = 0.0;
    // Each curve keeps its own search hint across samples. The times only increase, so the last
    // position is a good place to start the next search.
    int hints[3][3] = {};
    for (int s = 0; s < kSamples; ++s)
    {
        OzmTime t = Seconds(s * step);
        // The result is a key index with a fraction: at 12.25 s it is 12.25, so m = 12 and u =
        // 0.25. The base curves share their key times, so the index found on X serves Y and Z too.
        double index = curves[0][0]->KeyFind(t, &hints[0][0]);
        int m = int(index);
        double u = index - m;
        // Key m + 1 always exists here: main's step keeps t below 3599 s, so m is at most 3598 and
        // the last key is 3600.
        OzmTime tm = curves[0][0]->KeyGetTime(m), tf = curves[0][0]->KeyGetTime(m + 1);
        double a[3], b[3], c[3][3];
        for (int k = 0; k < 3; ++k)
        {
            a[k] = curves[0][k]->Evaluate(tm, &hints[0][k]);
            b[k] = curves[0][k]->Evaluate(tf, &hints[0][k]);
        }
        for (int l = 1; l < 3; ++l)
            for (int k = 0; k < 3; ++k) c[l][k] = curves[l][k]->Evaluate(t, &hints[l][k]);
        // The shortest arc negates one quaternion when the two lie in opposite hemispheres, so a
        // wrap from near 180 to near -180 does not turn the long way round.
        Imath::Quatd q = Imath::slerpShortestArc(QuatOf(a[0], a[1], a[2]), QuatOf(b[0], b[1], b[2]), u);
        // Quaternion products do not commute, so the order of layer 2, layer 1 and base matters.
        // The upper layers are interpolated as plain angles at t, and only the base is slerped.
        q = QuatOf(c[2][0], c[2][1], c[2][2]) * QuatOf(c[1][0], c[1][1], c[1][2]) * q;
        Imath::Eulerd e(Imath::Eulerd::XYZ);
        e.extract(q);
        sum += e.x + e.y + e.z;
    }
    return sum;
}

double Elapsed(std::chrono::steady_clock::time_point start)
{
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

}  // namespace

int main()
{
    VFCurvePoolsInit();
    // A million steps span 3599 s, one second less than the keys, which leaves PlainLoop a
    // following key at its last sample.
    const double step = double(kSeconds - 1) / kSamples;
    {
        VFCurveNode* node = MakeNode(eQuatInterpSlerp);
        auto start = std::chrono::steady_clock::now();
        // The volatile store makes the result observable, so the compiler cannot drop the loop
        // being timed.
        volatile double sink = PlainLoop(node, step);
        (void)sink;
        double plain = Elapsed(start);
        std::printf("%-44s %8.1f ns/sample\n", "plain loop (engine + Imath slerp and blend)", plain * 1e9 / kSamples);
        delete node;

        // Indexed by the mode number itself, which starts at 1, hence the blank first entry. A
        // further mode needs a name here as well as a higher loop bound.
        const char* names[5] = {"", "classic", "slerp", "cubic", "tangent dependent"};
        for (OzmUInt16 mode = 1; mode <= 4; ++mode)
        {
            // Building and deleting the node stay outside the timed span.
            VFCurveNode* n = MakeNode(mode);
            double values[3];
            double sum = 0.0;
            int hint = 0;
            start = std::chrono::steady_clock::now();
            for (int s = 0; s < kSamples; ++s)
            {
                n->Evaluate(values, Seconds(s * step), &hint, false);
                sum += values[0] + values[1] + values[2];
            }
            double t = Elapsed(start);
            sink = sum;
            std::printf("evaluate, mode %-29s %8.1f ns/sample  %.2fx plain\n", names[mode], t * 1e9 / kSamples,
                        t / plain);
            delete n;
        }
    }

    for (int seconds : {kSeconds / 4, kSeconds})
    {
        VFCurveNode* node = MakeNode(eQuatInterpSlerp);
        // The count is worked out, not read back: 900 s gives 27002 and 3600 s gives 108002. It
        // holds for a period of 1/30 s, so it must change if the resampling period does. Linear
        // cost shows as about equal ns/sample on both lines.
        long samples = long(seconds) * 30 + 2;
        auto start = std::chrono::steady_clock::now();
        node->BakeLayers(OzmTime(0), Seconds(seconds), VFCurveSettings::GetResamplingPeriod());
        double t = Elapsed(start);
        std::printf("bake %5d s at 1/30 s: %8.3f s, %8.1f ns/sample, %d keys\n", seconds, t, t * 1e9 / double(samples),
                    node->Get(0)->GetCurve()->KeyGetCount());
        delete node;
    }
    return 0;
}
