// Animation curves over their engine curve: 100,000 keys by KeyAdd and 1M
// evaluations at increasing times through OzmAnimCurve beside the same work
// on VFCurve directly. Target: within 1.1x of the engine.
#include <cstdio>

#include "animation/anim_curve.h"
#include "bench_timer.h"
#include "objects/manager.h"

namespace {
// Times the wrapper curve and a bare engine curve through the same two steps, adding keys in
// rising time order and then evaluating across the span they cover. Each of the three passes
// starts with new curves, and the evaluation depends on the keys added just before it.
constexpr int kKeys = 100000;
constexpr int kEvaluations = 1000000;
constexpr OzmInt64 kStep = OzmTime::kTicksPerSecond / 30;

double gSink = 0;

VFCurveKey DefaultKey(OzmInt64 time)
{
    VFCurveKey key;
    key.mTime = time;
    key.mFlags = 0x2108;
    // Puts 3333 in both 16-bit halves of one data word.
    key.mData[2] = 3333u | (3333u << 16);
    return key;
}
}  // namespace

int main()
{
    OzmManager* manager = OzmManager::Create();
    for (int pass = 0; pass < 3; ++pass)
    {
        std::printf("pass %d\n", pass + 1);
        VFCurve* engine = VFCurveCreate();
        OzmAnimCurve* curve = OzmAnimCurve::Create(manager, "bench");
        int engineHint = 0, curveHint = 0;
        OzmBenchCompare(
            "OzmAnimCurve::KeyAdd, 100k keys", {.rounds = kKeys, .unit = "key"},
            [&](int i) { curve->KeyAdd(OzmTime(i * kStep), &curveHint); }, "VFCurve::KeyAdd",
            [&](int i) { engine->KeyAdd(OzmTime(i * kStep), DefaultKey(i * kStep), &engineHint); });
        for (int i = 0; i < kKeys; i += 3)
        {
            engine->KeySetValue(i, float(i % 17));
            curve->KeySetValue(i, float(i % 17));
        }
        const OzmInt64 span = OzmInt64(kKeys) * kStep;
        // Adding has moved both hints along the curve, while evaluation starts again at time zero.
        engineHint = curveHint = 0;
        // The span is 100,000 steps, so a million evaluations put about ten in each key interval.
        OzmBenchCompare(
            "OzmAnimCurve::Evaluate, 1M increasing", {.rounds = kEvaluations, .unit = "evaluation"},
            [&](int i) { gSink += curve->Evaluate(OzmTime(span / kEvaluations * i), &curveHint); }, "VFCurve::Evaluate",
            [&](int i) { gSink += engine->Evaluate(OzmTime(span / kEvaluations * i), &engineHint); });
        delete engine;
        curve->Destroy();
    }
    manager->Destroy();
    // Printing the sum keeps the evaluations from being optimised away.
    std::printf("(sink %g)\n", gSink);
    return 0;
}
