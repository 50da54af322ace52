// Keyed curves: evaluation of a 1M-key curve (auto, user, TCB and weighted
// segments) at increasing and at random times beside a plain loop over the
// same arrays (binary search, same Bezier), and building curves one key at
// a time (KeyAppend of 1M and 8M keys, KeyAdd in time order, reversed
// KeyAdd) beside std::vector. Targets: evaluation within 1.5x (increasing)
// and 2x (random) of the plain loop, building within 2x of the vector.
//
// With --dump FILE, writes the knots (count, then times in seconds as
// doubles, values and right slopes as floats) for vf_curve_scipy.py.
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <random>
#include <vector>

#include "animation/curve/vf_curve.h"

namespace {

using Def = OzmAnimCurveDef;

constexpr int kKeys = 1000000;
constexpr int kIncreasing = 10000000;
constexpr int kRandom = 1000000;
constexpr OzmInt64 kStep = OzmTime::kTicksPerSecond / 30;

double gSink = 0;

OzmFloat Lerp(OzmFloat a, OzmFloat b, OzmFloat t)
{
    return a + (b - a) * t;
}

OzmFloat Bezier(OzmFloat p0, OzmFloat p1, OzmFloat p2, OzmFloat p3, OzmFloat t)
{
    OzmFloat a = Lerp(p0, p1, t), b = Lerp(p1, p2, t), c = Lerp(p2, p3, t);
    return Lerp(Lerp(a, b, t), Lerp(b, c, t), t);
}

// The curve as plain arrays, slopes and weights taken from it once.
struct PlainCurve
{
    std::vector<OzmInt64> mTimes;
    std::vector<OzmFloat> mValues, mRight, mLeft, mW1, mW2;
    std::vector<unsigned char> mWeighted;

    OzmFloat Evaluate(OzmInt64 t) const
    {
        if (t <= mTimes.front()) return mValues.front();
        if (t >= mTimes.back()) return mValues.back();
        size_t d = std::upper_bound(mTimes.begin(), mTimes.end(), t) - mTimes.begin();
        size_t c = d - 1;
        OzmFloat f = OzmFloat(double(t - mTimes[c]) / double(mTimes[d] - mTimes[c]));
        OzmFloat dt = OzmFloat(double(mTimes[d] - mTimes[c]) / double(OzmTime::kTicksPerSecond));
        OzmFloat vP = mValues[c], vQ = mValues[d];
        if (!mWeighted[c]) return Bezier(vP, vP + mRight[c] * dt / 3.0f, vQ - mLeft[d] * dt / 3.0f, vQ, f);
        OzmFloat s = VFCurveSolveBezierParameter(f, mW1[c], mW2[d]);
        return Bezier(vP, vP + mRight[c] * dt * mW1[c], vQ - mLeft[d] * dt * mW2[d], vQ, s);
    }
};

void BuildCurve(VFCurve& curve)
{
    std::mt19937 random(11);
    std::uniform_real_distribution<float> value(-10.0f, 10.0f);
    curve.KeyModifyBegin();
    for (int i = 0; i < kKeys; ++i) curve.KeyAppend(OzmTime(i * kStep + OzmInt64(random() % 1000)), value(random));
    const OzmUInt32 cubic = Def::eInterpolationCubic;
    for (int i = 0; i < kKeys; ++i)
    {
        VFCurveKey key = curve.KeyGet(i);
        switch (i % 4)
        {
        case 0:  // auto, the default record
            continue;
        case 1:
            key.mFlags = cubic | Def::eTangentUser;
            key.SetDataFloat(0, value(random));
            key.SetDataFloat(1, value(random));
            break;
        case 2:
            key.mFlags = cubic | Def::eTangentTCB;
            key.SetDataFloat(0, 0.2f);
            key.SetDataFloat(1, -0.1f);
            key.SetDataFloat(2, 0.3f);
            break;
        case 3:
            key.mFlags = cubic | Def::eTangentUser | Def::eWeightedAll;
            key.SetDataFloat(0, value(random));
            key.SetDataFloat(1, value(random));
            key.SetDataShort(0, 2000);
            key.SetDataShort(1, 5000);
            break;
        }
        curve.KeySetAttr(i, key.mFlags, key.mData);
    }
    curve.KeyModifyEnd();
}

PlainCurve Flatten(const VFCurve& curve)
{
    PlainCurve plain;
    int n = curve.KeyGetCount();
    for (int i = 0; i < n; ++i)
    {
        plain.mTimes.push_back(curve.KeyGetTime(i).Get());
        plain.mValues.push_back(curve.KeyGetValue(i));
        plain.mRight.push_back(curve.KeyGetRightDerivative(i));
        plain.mLeft.push_back(curve.KeyGetLeftDerivative(i));
        plain.mW1.push_back(curve.KeyGetRightTangentWeight(i));
        plain.mW2.push_back(curve.KeyGetLeftTangentWeight(i));
        plain.mWeighted.push_back((curve.KeyGetFlags(i) & Def::eWeightedAll) != 0);
    }
    return plain;
}

double SecondsSince(std::chrono::steady_clock::time_point start)
{
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

void Report(const char* label, double ours, double plain, long ops)
{
    std::printf("%-44s %8.2f ns/op   plain %8.2f ns/op   ratio %.2f\n", label, ours * 1e9 / ops, plain * 1e9 / ops,
                ours / plain);
}

// Runs ours and the plain form in turn and keeps the best of each, so that
// other work on the machine disturbs the ratio less.
template <class Ours, class Plain>
void Compare(const char* label, Ours&& ours, Plain&& plain, long ops, int rounds = 5)
{
    double bestOurs = 1e30, bestPlain = 1e30;
    for (int r = 0; r < rounds; ++r)
    {
        auto start = std::chrono::steady_clock::now();
        ours();
        bestOurs = std::min(bestOurs, SecondsSince(start));
        start = std::chrono::steady_clock::now();
        plain();
        bestPlain = std::min(bestPlain, SecondsSince(start));
    }
    Report(label, bestOurs, bestPlain, ops);
}

void Dump(const VFCurve& curve, const char* path)
{
    FILE* file = std::fopen(path, "wb");
    if (!file) return;
    OzmInt64 n = curve.KeyGetCount();
    std::fwrite(&n, sizeof n, 1, file);
    for (int i = 0; i < n; ++i)
    {
        double t = curve.KeyGetTime(i).GetSecondDouble();
        std::fwrite(&t, sizeof t, 1, file);
    }
    for (int i = 0; i < n; ++i)
    {
        OzmFloat v = curve.KeyGetValue(i);
        std::fwrite(&v, sizeof v, 1, file);
    }
    for (int i = 0; i < n; ++i)
    {
        OzmFloat s = curve.KeyGetRightDerivative(i);
        std::fwrite(&s, sizeof s, 1, file);
    }
    std::fclose(file);
}

}  // namespace

int main(int argc, char** argv)
{
    VFCurvePoolsInit();
    VFCurve curve;
    BuildCurve(curve);
    if (argc == 3 && std::strcmp(argv[1], "--dump") == 0)
    {
        Dump(curve, argv[2]);
        return 0;
    }
    PlainCurve plain = Flatten(curve);
    const OzmInt64 first = plain.mTimes.front(), last = plain.mTimes.back();
    std::mt19937_64 random(5);
    std::vector<OzmInt64> randomTimes(kRandom);
    for (OzmInt64& t : randomTimes) t = first + OzmInt64(random() % OzmUInt64(last - first));

    double sum = 0, check = 0;
    Compare(
        "Evaluate 1M keys, 10M increasing times",
        [&] {
            // The curve keeps one hint, as evaluation loops do.
            int hint = 0;
            sum = 0;
            for (int i = 0; i < kIncreasing; ++i)
                sum += curve.Evaluate(OzmTime(first + (last - first) / kIncreasing * i), &hint);
        },
        [&] {
            check = 0;
            for (int i = 0; i < kIncreasing; ++i) check += plain.Evaluate(first + (last - first) / kIncreasing * i);
        },
        kIncreasing);
    std::printf("%-44s %.6g vs %.6g\n", "  sums (should agree)", sum, check);
    Compare(
        "Evaluate 1M keys, 1M random times",
        [&] {
            int hint = 0;
            sum = 0;
            for (OzmInt64 t : randomTimes) sum += curve.Evaluate(OzmTime(t), &hint);
        },
        [&] {
            check = 0;
            for (OzmInt64 t : randomTimes) check += plain.Evaluate(t);
        },
        kRandom);
    std::printf("%-44s %.6g vs %.6g\n", "  sums (should agree)", sum, check);

    struct Record
    {
        OzmInt64 mTime;
        void* mAttr;
        OzmFloat mValue;
    };
    // Building count keys one at a time in time order beside push_back of
    // the same records; building only: each side's clean-up runs outside
    // the timed part. The block table grows by a fixed step, so the copies
    // of the table are what could make the time per key grow with count.
    auto building = [&](const char* label, int count, auto&& build) {
        double bestOurs = 1e30, bestPlain = 1e30, bestClear = 1e30;
        for (int round = 0; round < 5; ++round)
        {
            VFCurve* built = new VFCurve();
            auto start = std::chrono::steady_clock::now();
            build(*built, count);
            bestOurs = std::min(bestOurs, SecondsSince(start));
            gSink += built->KeyGetValue(count - 1);
            start = std::chrono::steady_clock::now();
            delete built;
            bestClear = std::min(bestClear, SecondsSince(start));
            auto* vector = new std::vector<Record>();
            start = std::chrono::steady_clock::now();
            for (int i = 0; i < count; ++i) vector->push_back(Record{i * kStep, nullptr, OzmFloat(i)});
            bestPlain = std::min(bestPlain, SecondsSince(start));
            gSink += vector->back().mValue;
            delete vector;
        }
        Report(label, bestOurs, bestPlain, count);
        std::printf("%-44s %8.2f ns/key\n", "  then clearing the curve", bestClear * 1e9 / count);
    };
    auto append = [](VFCurve& built, int count) {
        for (int i = 0; i < count; ++i) built.KeyAppend(OzmTime(i * kStep), OzmFloat(i));
    };
    building("KeyAppend 1M vs push_back", kKeys, append);
    building("KeyAppend 8M vs push_back", 8 * kKeys, append);
    building("KeyAdd 1M in time order vs push_back", kKeys, [](VFCurve& built, int count) {
        VFCurveKey key;
        key.mFlags = OzmUInt32(Def::eInterpolationCubic) | Def::eTangentUser;
        int hint = 0;
        for (int i = 0; i < count; ++i)
        {
            key.mValue = OzmFloat(i);
            built.KeyAdd(OzmTime(i * kStep), key, &hint);
        }
    });
    constexpr int kFront = 50000;
    Compare(
        "KeyAdd 50,000 reversed vs front insert",
        [&] {
            VFCurveKey key;
            key.mFlags = OzmUInt32(Def::eInterpolationCubic) | Def::eTangentUser;
            VFCurve built;
            int hint = 0;
            for (int i = kFront - 1; i >= 0; --i)
            {
                key.mValue = OzmFloat(i);
                built.KeyAdd(OzmTime(i * kStep), key, &hint);
            }
            gSink += built.KeyGetValue(0);
        },
        [&] {
            std::vector<Record> built;
            for (int i = kFront - 1; i >= 0; --i) built.insert(built.begin(), Record{i * kStep, nullptr, OzmFloat(i)});
            gSink += built.front().mValue;
        },
        kFront);
    gSink += sum + check;
    VFCurvePoolsRelease();
    return gSink == 42.0;
}
