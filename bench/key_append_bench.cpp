// Appending 1M keys to one curve, beside a bare std::vector append of the
// same (time, value) pairs in the same run: key by key through
// OzmAnimCurve::KeySet at the count inside one bracket (linear keys, as a
// reader writes them), in one bulk write of the whole curve, and as default
// keys by KeyAppend. Goal: at most 5x the vector.
//   key_append_bench [keys]   (default 1000000)
#include <cstdio>
#include <cstdlib>
#include <utility>
#include <vector>

#include "animation/anim_curve.h"
#include "bench_timer.h"
#include "objects/manager.h"

namespace {
constexpr OzmInt64 kStep = OzmTime::kTicksPerSecond / 30;

OzmFloat ValueAt(int i)
{
    return OzmFloat(i % 97) * 0.25f;
}
}  // namespace

int main(int argc, char** argv)
{
    const int keys = argc > 1 ? std::atoi(argv[1]) : 1000000;
    if (keys <= 0) return 1;
    OzmManager* manager = OzmManager::Create();
    const OzmBenchRun run{.rounds = 1, .ops = double(keys), .unit = "key", .repeats = 5};

    std::vector<OzmInt64> times(static_cast<size_t>(keys));
    std::vector<OzmFloat> values(static_cast<size_t>(keys));
    for (int i = 0; i < keys; ++i)
    {
        times[size_t(i)] = OzmInt64(i) * kStep;
        values[size_t(i)] = ValueAt(i);
    }
    auto vectorAppend = [&] {
        std::vector<std::pair<OzmInt64, OzmFloat>> pairs;
        for (int i = 0; i < keys; ++i) pairs.emplace_back(times[size_t(i)], values[size_t(i)]);
        OzmBenchOpaque(pairs);
        OzmBenchUntimed untimed;
        pairs = {};
    };
    const char* const vectorName = "std::vector append";

    OzmBenchCompare(
        OzmBenchLabel("OzmAnimCurve::KeySet at the count, %d linear keys", keys), run,
        [&] {
            OzmAnimCurve* curve = OzmAnimCurve::Create(manager, "bench");
            curve->ResizeKeyBuffer(keys);
            curve->KeyModifyBegin();
            for (int i = 0; i < keys; ++i)
                curve->KeySet(i, OzmTime(times[size_t(i)]), values[size_t(i)], OzmAnimCurveDef::eInterpolationLinear);
            curve->KeyModifyEnd();
            OzmBenchUntimed untimed;
            curve->Destroy();
        },
        vectorName, vectorAppend);

    OzmUInt32 flags, words[4];
    VFCurve::WrittenAttr(0, OzmAnimCurveDef::eInterpolationLinear, OzmAnimCurveDef::eTangentAuto, 0.0f, 0.0f,
                         OzmAnimCurveDef::eWeightedNone, OzmAnimCurveDef::sDEFAULT_WEIGHT,
                         OzmAnimCurveDef::sDEFAULT_WEIGHT, 0.0f, 0.0f, flags, words);
    OzmBenchCompare(
        OzmBenchLabel("VFCurve::KeysAppendWritten, %d linear keys", keys), run,
        [&] {
            OzmAnimCurve* curve = OzmAnimCurve::Create(manager, "bench");
            VFCurve* engine = curve->GetVFCurve();
            curve->KeyModifyBegin();
            engine->KeysAppendWritten(keys, times.data(), values.data(), 1, &flags, words, &keys);
            curve->KeyModifyEnd();
            OzmBenchUntimed untimed;
            curve->Destroy();
        },
        vectorName, vectorAppend);

    OzmBenchCompare(
        OzmBenchLabel("VFCurve::KeyAppend, %d default keys", keys), run,
        [&] {
            OzmAnimCurve* curve = OzmAnimCurve::Create(manager, "bench");
            VFCurve* engine = curve->GetVFCurve();
            curve->KeyModifyBegin();
            for (int i = 0; i < keys; ++i) engine->KeyAppend(OzmTime(times[size_t(i)]), values[size_t(i)]);
            curve->KeyModifyEnd();
            OzmBenchUntimed untimed;
            curve->Destroy();
        },
        vectorName, vectorAppend);

    manager->Destroy();
    return 0;
}
