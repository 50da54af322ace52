// The rotation filters over X, Y and Z curves of 1M keys (smooth motion
// with whole-turn jumps and flipped triples), each beside a plain C++ loop
// of V2VRef over the same triples. Target: within 2x of the loop.
#include <cmath>
#include <cstdio>
#include <random>
#include <string>
#include <vector>

#include "animation/anim_curve.h"
#include "animation/curve/vf_curve.h"
#include "animation/filter/anim_curve_filter_gimble_killer.h"
#include "animation/filter/anim_curve_filter_unroll.h"
#include "base/rotation_order.h"
#include "base/vector4.h"
#include "bench_timer.h"
#include "objects/manager.h"

namespace {
constexpr OzmLongLong kStep = OzmTime::kTicksPerSecond / 30;
double gSink = 0;

// Triples of a smooth rotation, stored as a writer without unrolling would:
// angles wrapped to (-180, 180], every so often as the flipped triple.
std::vector<float> Triples(int keys, unsigned seed)
{
    std::mt19937 random(seed);
    std::normal_distribution<double> step(0.0, 1.5);
    std::vector<float> values(size_t(keys) * 3);
    double x = 0.0, y = 0.0, z = 0.0;
    auto wrap = [](double a) { return a - 360.0 * std::round(a / 360.0); };
    for (int i = 0; i < keys; ++i)
    {
        x += step(random);
        y = 60.0 * std::sin(i * 0.001);
        z += step(random) + 0.5;
        double a = x, b = y, c = z;
        if (random() % 50 == 0)
        {
            a += 180.0;
            b = 180.0 - b;
            c += 180.0;
        }
        values[size_t(i) * 3] = float(wrap(a));
        values[size_t(i) * 3 + 1] = float(wrap(b));
        values[size_t(i) * 3 + 2] = float(wrap(c));
    }
    return values;
}

void Build(OzmAnimCurve** curves, const std::vector<float>& triples)
{
    const int keys = int(triples.size() / 3);
    for (int c = 0; c < 3; ++c)
    {
        VFCurve* engine = curves[c]->GetVFCurve();
        engine->KeyClear();
        engine->ResizeKeyBuffer(keys, false);
        for (int i = 0; i < keys; ++i) engine->KeyAppend(OzmTime(OzmLongLong(i) * kStep), triples[size_t(i) * 3 + c]);
        engine->KeyModifyBegin();
        engine->KeyModifyEnd();
    }
}

// The reference: V2VRef of each triple against the previous result.
void PlainLoop(const std::vector<float>& triples, std::vector<float>& out)
{
    const size_t keys = triples.size() / 3;
    OzmRotationOrder order;
    OzmVector4 reference;
    for (size_t i = 0; i < keys; ++i)
    {
        OzmVector4 v;
        order.V2VRef(v, OzmVector4(triples[i * 3], triples[i * 3 + 1], triples[i * 3 + 2]), reference);
        for (int c = 0; c < 3; ++c) out[i * 3 + size_t(c)] = float(v[c]);
        reference = v;
    }
    gSink += out[keys];
}

// The filter on fresh curves; building them does not count.
template <class Filter>
void FilterRun(OzmAnimCurve** curves, const std::vector<float>& triples, int& keysAfter)
{
    {
        OzmBenchUntimed untimed;
        Build(curves, triples);
    }
    Filter filter;
    filter.Apply(curves, 3);
    keysAfter = curves[0]->KeyGetCount();
}
}  // namespace

int main(int argc, char** argv)
{
    // "unroll" or "killer" runs that filter alone (for profiling).
    const std::string only = argc > 1 ? argv[1] : "";
    const int keys = 1000000;
    OzmManager* manager = OzmManager::Create();
    OzmAnimCurve* curves[3];
    for (auto& curve : curves) curve = OzmAnimCurve::Create(manager, "");
    const std::vector<float> triples = Triples(keys, 7);

    // Best of three.
    const OzmBenchRun run{.ops = double(keys), .unit = "triple", .repeats = 3};
    int unrollKeys = 0, killerKeys = 0;
    auto unroll = [&] { FilterRun<OzmAnimCurveFilterUnroll>(curves, triples, unrollKeys); };
    auto killer = [&] { FilterRun<OzmAnimCurveFilterGimbleKiller>(curves, triples, killerKeys); };
    if (only == "unroll")
        OzmBenchPrint("unroll filter", run, OzmBenchMeasure(run, unroll));
    else if (only == "killer")
        OzmBenchPrint("gimbal-flip filter", run, OzmBenchMeasure(run, killer));
    else
    {
        std::vector<float> out(triples.size());
        const OzmBenchResult plain = OzmBenchMeasure(run, [&] { PlainLoop(triples, out); });
        OzmBenchCompare("unroll filter", run, unroll, "plain V2VRef loop", plain);
        OzmBenchCompare("gimbal-flip filter", run, killer, "plain V2VRef loop", plain);
    }
    std::printf("%d triples; keys after: unroll %d, gimbal-flip %d\n", keys, unrollKeys, killerKeys);
    manager->Destroy();
    std::printf("%g\n", gSink > 0 ? 0.0 : 1.0);
    return 0;
}
