// Curve filters on 100 curves of 100,000 keys (noisy motion with flat
// stretches), each beside a plain C++ reference on the same data:
// constant reduction beside a plain run pass (target 2x), the Bezier fit
// at precision 0.1 beside a plain Douglas-Peucker on the same samples
// (target 4x, time per key flat from 10^4 to 10^6 keys), resampling at
// 1/120 s beside evaluating the engine at those times (target 1.5x).
#include <cmath>
#include <cstdio>
#include <cstring>
#include <random>
#include <vector>

#include "animation/anim_curve.h"
#include "animation/filter/anim_curve_filter_constant_key_reducer.h"
#include "animation/filter/anim_curve_filter_key_reducer.h"
#include "animation/filter/anim_curve_filter_resample.h"
#include "bench_timer.h"
#include "objects/manager.h"

namespace {

constexpr OzmLongLong kStep = OzmTime::kTicksPerSecond / 30;
double gSink = 0;

std::vector<float> Motion(int keys, unsigned seed)
{
    std::mt19937 random(seed);
    std::normal_distribution<float> noise(0.0f, 0.2f);
    std::vector<float> values(static_cast<size_t>(keys));
    float level = 0.0f;
    for (int i = 0; i < keys;)
    {
        const int length = 20 + int(random() % 200);
        const bool flat = random() % 3 == 0;
        for (int k = 0; k < length && i < keys; ++k, ++i)
        {
            if (!flat) level += noise(random);
            values[size_t(i)] = level;
        }
    }
    return values;
}

OzmAnimCurve* Build(OzmManager* manager, const std::vector<float>& values)
{
    OzmAnimCurve* curve = OzmAnimCurve::Create(manager, "");
    VFCurve* engine = curve->GetVFCurve();
    engine->ResizeKeyBuffer(int(values.size()), false);
    // One bracket, as a reader fills a curve: equal keys share their
    // attribute record when it closes.
    curve->KeyModifyBegin();
    for (size_t i = 0; i < values.size(); ++i) engine->KeyAppend(OzmTime(OzmLongLong(i) * kStep), values[i]);
    for (size_t i = 0; i < values.size(); ++i)
        curve->KeySetInterpolation(int(i), OzmAnimCurveDef::eInterpolationLinear);
    curve->KeyModifyEnd();
    return curve;
}

struct PlainKey
{
    OzmLongLong mTime;
    float mValue;
};

// The plain run pass: drops the keys within tolerance of their two
// neighbours on each side, compacting the others in place.
size_t PlainRuns(std::vector<PlainKey>& keys, double tolerance)
{
    const size_t n = keys.size();
    size_t kept = 0;
    float before[2] = {0.0f, 0.0f};  // the original values of keys i - 2 and i - 1
    for (size_t i = 0; i < n; ++i)
    {
        const double v = keys[i].mValue;
        bool flat = true;
        if (i >= 1) flat = flat && std::fabs(before[1] - v) <= tolerance;
        if (i >= 2) flat = flat && std::fabs(before[0] - v) <= tolerance;
        if (i + 1 < n) flat = flat && std::fabs(keys[i + 1].mValue - v) <= tolerance;
        if (i + 2 < n) flat = flat && std::fabs(keys[i + 2].mValue - v) <= tolerance;
        before[0] = before[1];
        before[1] = keys[i].mValue;
        if (!flat) keys[kept++] = keys[i];
    }
    keys.resize(kept);
    return kept;
}

// Douglas-Peucker with linear segments over (index, value) samples.
int PlainDouglasPeucker(const std::vector<float>& values, double precision)
{
    std::vector<std::pair<int, int>> work{{0, int(values.size()) - 1}};
    int kept = 2;
    while (!work.empty())
    {
        auto [a, b] = work.back();
        work.pop_back();
        double worst = 0.0;
        int k = -1;
        for (int i = a + 1; i < b; ++i)
        {
            const double u = double(i - a) / double(b - a);
            const double d = values[size_t(a)] + u * (values[size_t(b)] - values[size_t(a)]) - values[size_t(i)];
            if (d * d > worst)
            {
                worst = d * d;
                k = i;
            }
        }
        if (k < 0 || worst <= precision * precision) continue;
        ++kept;
        work.push_back({k, b});
        work.push_back({a, k});
    }
    return kept;
}

// Each part runs the curves one by one; making the data and the curves
// does not count.
OzmBenchRun PerKey(int curves, int keys)
{
    return {.rounds = curves, .ops = double(keys), .unit = "key"};
}

void Constant(OzmManager* manager, int curves, int keys)
{
    const double tolerance = OzmAnimCurveFilterConstantKeyReducer().GetValueTolerance();
    OzmBenchCompare(
        OzmBenchLabel("constant reduction %d x %d keys", curves, keys), PerKey(curves, keys),
        [&](int c) {
            OzmAnimCurve* curve;
            {
                OzmBenchUntimed untimed;
                curve = Build(manager, Motion(keys, unsigned(c)));
            }
            OzmAnimCurveFilterConstantKeyReducer reducer;
            reducer.Apply(curve);
            OzmBenchUntimed untimed;
            curve->Destroy();
        },
        "plain run pass",
        [&](int c) {
            std::vector<PlainKey> plainKeys;
            {
                OzmBenchUntimed untimed;
                const std::vector<float> values = Motion(keys, unsigned(c));
                plainKeys.resize(values.size());
                for (size_t i = 0; i < values.size(); ++i) plainKeys[i] = PlainKey{OzmLongLong(i) * kStep, values[i]};
            }
            gSink += double(PlainRuns(plainKeys, tolerance));
        });
}

void Fit(OzmManager* manager, int curves, int keys)
{
    OzmBenchCompare(
        OzmBenchLabel("bezier fit %d x %d keys", curves, keys), PerKey(curves, keys),
        [&](int c) {
            OzmAnimCurve* curve;
            {
                OzmBenchUntimed untimed;
                curve = Build(manager, Motion(keys, unsigned(c) + 1000));
            }
            OzmAnimCurveFilterKeyReducer fit;
            fit.SetPrecision(0.1);
            fit.Apply(curve);
            OzmBenchUntimed untimed;
            curve->Destroy();
        },
        "plain Douglas-Peucker",
        [&](int c) {
            std::vector<float> values;
            {
                OzmBenchUntimed untimed;
                values = Motion(keys, unsigned(c) + 1000);
            }
            gSink += PlainDouglasPeucker(values, 0.1);
        });
}

void Resample(OzmManager* manager, int curves, int keys)
{
    const OzmLongLong period = OzmTime::kTicksPerSecond / 120;
    OzmBenchCompare(
        OzmBenchLabel("resample %d x %d keys at 1/120 s", curves, keys), PerKey(curves, keys),
        [&](int c) {
            OzmAnimCurve* curve;
            {
                OzmBenchUntimed untimed;
                curve = Build(manager, Motion(keys, unsigned(c) + 2000));
            }
            OzmAnimCurveFilterResample resample;
            resample.SetPeriodTime(OzmTime(period));
            resample.Apply(curve);
            OzmBenchUntimed untimed;
            curve->Destroy();
        },
        "engine evaluation",
        [&](int c) {
            OzmAnimCurve* curve;
            {
                OzmBenchUntimed untimed;
                curve = Build(manager, Motion(keys, unsigned(c) + 2000));
            }
            VFCurve* engine = curve->GetVFCurve();
            const OzmLongLong stop = engine->KeyGetTime(keys - 1).Get();
            int hint = -1;
            for (OzmLongLong t = 0; t <= stop; t += period) gSink += engine->Evaluate(OzmTime(t), &hint);
            OzmBenchUntimed untimed;
            curve->Destroy();
        });
}
}  // namespace

// With an argument, runs only the named part: constant, fit or resample.
int main(int argc, char** argv)
{
    auto runs = [&](const char* part) { return argc < 2 || std::strcmp(argv[1], part) == 0; };
    OzmManager* manager = OzmManager::Create();
    if (runs("constant")) Constant(manager, 100, 100000);
    if (runs("fit"))
    {
        Fit(manager, 100, 100000);
        Fit(manager, 100, 10000);
        Fit(manager, 1, 1000000);
    }
    if (runs("resample")) Resample(manager, 100, 100000);
    manager->Destroy();
    std::printf("%g\n", gSink > 0 ? 0.0 : 1.0);
    return 0;
}
