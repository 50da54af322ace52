// Curve edits: ResampleTo over one hour at 1/120 s beside a loop
// evaluating the same curve at those times into a std::vector (at 10^4,
// 10^5 and 10^6 keys: time per sample should stay flat); Splice and
// ReplaceRange of a 10,000-key span into a 1M-key curve (and of 1% spans
// into smaller ones) beside the same splice of std::vector records and
// beside the evaluation loop; insert-mode commits at 10,000 random times
// of a 100,000-key curve beside std::vector inserts at the same places.
// Targets: resample, splice and replace within 1.5x, commits within 3x.
#include <algorithm>
#include <cstdio>
#include <random>
#include <vector>

#include "animation/curve/vf_curve.h"
#include "bench_timer.h"

namespace {

using Def = OzmAnimCurveDef;

// Curve times are whole ticks, so every duration in this benchmark is an integer count of them and
// divisions round down.
constexpr OzmInt64 kSecond = OzmTime::kTicksPerSecond;
constexpr OzmInt64 kHour = 3600 * kSecond;

// Each timed body adds something it computed to this sum, and main prints it, so the compiler
// can't drop the work as unused.
double gSink = 0;

// count auto keys evenly over [0, span] with random values.
void Fill(VFCurve& curve, int count, OzmInt64 span, unsigned seed)
{
    // A fixed seed gives the same curve on every run, so figures of different runs compare.
    std::mt19937 random(seed);
    std::uniform_real_distribution<float> value(-100.0f, 100.0f);
    curve.KeyClear();
    curve.KeyModifyBegin();
    // Dividing before multiplying keeps the product within span, but the rounded step can leave
    // the last key up to count - 2 ticks short of it. count must be at least 2, or the division is
    // by zero.
    for (int i = 0; i < count; ++i) curve.KeyAppend(OzmTime(span / (count - 1) * i), value(random));
    curve.KeyModifyEnd();
}

struct Record
{
    OzmInt64 mTime;
    // Null in every record and not read; it only adds to the bytes the vector has to move.
    void* mAttr;
    OzmFloat mValue;
};

void Resample()
{
    const OzmInt64 period = kSecond / 120;
    // The sample count is the same for all three curves, so a change in time per sample comes from
    // the number of keys.
    for (int keys : {10000, 100000, 1000000})
    {
        VFCurve curve, samples;
        Fill(curve, keys, kHour, 1);
        // Both ends of the hour are sampled, hence the extra one. This matches the passes of the
        // plain loop, which runs while t <= kHour.
        long n = long(kHour / period) + 1;
        std::vector<OzmFloat> plain;
        OzmBenchCompare(
            OzmBenchLabel("ResampleTo %d keys, %ld samples", keys, n),
            {.ops = double(n), .unit = "sample", .repeats = 5},
            [&] {
                curve.ResampleTo(samples, OzmTime(0), OzmTime(kHour), OzmTime(period), 0x8, Def::eTangentAuto, true);
                gSink += samples.KeyGetValue(samples.KeyGetCount() - 1);
            },
            "evaluation loop into a vector",
            [&] {
                plain.clear();
                plain.reserve(size_t(n));
                // Starts at zero in each repeat and is then handed from call to call, which suits
                // the increasing times.
                int hint = 0;
                for (OzmInt64 t = 0; t <= kHour; t += period) plain.push_back(curve.Evaluate(OzmTime(t), &hint));
                gSink += plain.back();
            });
    }
}

// Figures per key of the curve edited.
void SpliceAndReplace(int keys)
{
    // One percent of the keys, at most 10,000: 100 for 10,000 keys, 1,000 for 100,000 and 10,000
    // for 1,000,000. Fewer than 100 keys would give an empty span, and the front() and back()
    // calls below need at least one record.
    const int spanKeys = keys / 100 < 10000 ? keys / 100 : 10000;
    VFCurve curve, span, result;
    Fill(curve, keys, kHour, 2);
    // The span's keys sit in the middle, between the curve's own keys.
    OzmInt64 step = kHour / (keys - 1);
    // Half a step past key keys / 2, with the step Fill used, so the two sets of keys interleave.
    // With 10,000 keys the span runs from 5000.5 to 5099.5 steps and covers the curve's keys 5001
    // to 5099, one fewer than its own 100.
    OzmInt64 from = step * (keys / 2) + step / 2;
    std::mt19937 random(3);
    std::uniform_real_distribution<float> value(-1.0f, 1.0f);
    span.KeyModifyBegin();
    for (int i = 0; i < spanKeys; ++i) span.KeyAppend(OzmTime(from + i * step), value(random));
    span.KeyModifyEnd();

    std::vector<Record> plain(static_cast<size_t>(keys)), plainSpan(static_cast<size_t>(spanKeys)), plainResult;
    for (int i = 0; i < keys; ++i) plain[size_t(i)] = Record{curve.KeyGetTime(i).Get(), nullptr, curve.KeyGetValue(i)};
    for (int i = 0; i < spanKeys; ++i)
        plainSpan[size_t(i)] = Record{span.KeyGetTime(i).Get(), nullptr, span.KeyGetValue(i)};
    auto lowerBound = [&](OzmInt64 t) {
        return std::lower_bound(plain.begin(), plain.end(), t, [](const Record& r, OzmInt64 x) { return r.mTime < x; });
    };
    OzmInt64 spanFirst = plainSpan.front().mTime, spanLast = plainSpan.back().mTime;
    const OzmBenchRun run{.ops = double(keys), .unit = "key", .repeats = 5};
    const OzmBenchPair splice = OzmBenchCompare(
        OzmBenchLabel("Splice %d keys into %d", spanKeys, keys), run,
        [&] {
            // result outlives the comparison: its key times and count feed the evaluation loop
            // below, so the splice has to run first.
            curve.Splice(span, result);
            gSink += result.KeyGetCount();
        },
        "std::vector splice",
        [&] {
            plainResult.clear();
            // Room for both inputs is more than needed, as the covered keys are left out: 10,000 -
            // 99 + 100 gives 10,001 records. The inserts below therefore don't reallocate.
            plainResult.reserve(plain.size() + plainSpan.size());
            auto head = lowerBound(spanFirst);
            auto tail = std::upper_bound(plain.begin(), plain.end(), spanLast,
                                         [](OzmInt64 x, const Record& r) { return x < r.mTime; });
            plainResult.insert(plainResult.end(), plain.begin(), head);
            plainResult.insert(plainResult.end(), plainSpan.begin(), plainSpan.end());
            plainResult.insert(plainResult.end(), tail, plain.end());
            gSink += double(plainResult.size());
        });
    // The loop the targets name: the curve evaluated at the result's key
    // times, and at the span's key times.
    std::vector<OzmFloat> values;
    // The argument supplies only the times; the curve evaluated is always the one being edited. It
    // must have a key, since values.back() is read.
    auto evaluateAt = [&](const VFCurve& times) {
        values.clear();
        values.reserve(size_t(times.KeyGetCount()));
        int hint = 0;
        for (int i = 0; i < times.KeyGetCount(); ++i) values.push_back(curve.Evaluate(times.KeyGetTime(i), &hint));
        gSink += values.back();
    };
    OzmBenchRun evaluations = run;
    evaluations.repeats = 3;
    OzmBenchPrint("", run, splice.ours, OzmBenchLabel("evaluation at %d times", result.KeyGetCount()),
                  OzmBenchMeasure(evaluations, [&] { evaluateAt(result); }));
    // Measured with the same run as the edits, so the cost of the few span evaluations is also
    // spread over all keys of the curve and can stand beside the ReplaceRange figure.
    const OzmBenchResult evaluateSpan = OzmBenchMeasure(run, [&] { evaluateAt(span); });

    // ReplaceRange on a fresh copy each round; the copy is not timed.
    VFCurve target;
    std::vector<Record> copy;
    const OzmBenchPair replace = OzmBenchCompare(
        OzmBenchLabel("ReplaceRange %d keys in %d", spanKeys, keys), run,
        [&] {
            {
                // The inner braces end this object's life before the edit starts. The copy is
                // needed each round because the edit changes target, and a second round would
                // otherwise find the span already in place.
                OzmBenchUntimed untimed;
                target.CopyFrom(curve, true);
            }
            // The range is the span's own first and last key time, the same bounds the vector
            // version searches for.
            target.ReplaceRange(span, OzmTime(spanFirst), OzmTime(spanLast), true, false, OzmTime(0));
            gSink += target.KeyGetCount();
        },
        "std::vector erase+insert",
        [&] {
            {
                OzmBenchUntimed untimed;
                copy = plain;
            }
            auto head = std::lower_bound(copy.begin(), copy.end(), spanFirst,
                                         [](const Record& x, OzmInt64 t) { return x.mTime < t; });
            auto tail = std::upper_bound(copy.begin(), copy.end(), spanLast,
                                         [](OzmInt64 t, const Record& x) { return t < x.mTime; });
            // erase invalidates head and tail, so the insert uses the position it returns. Records
            // behind the range move twice, once to close the gap and once to make room.
            auto at = copy.erase(head, tail);
            copy.insert(at, plainSpan.begin(), plainSpan.end());
            gSink += double(copy.size());
        });
    OzmBenchPrint("", run, replace.ours, OzmBenchLabel("evaluation at %d span times", spanKeys), evaluateSpan);
}

void InsertCommits()
{
    const int keys = 100000, commits = 10000;
    VFCurve base;
    Fill(base, keys, kHour, 4);
    std::mt19937 random(5);
    // Leaves out time 0, where the first key sits. Drawn times may repeat or hit a key.
    std::uniform_int_distribution<OzmInt64> when(1, kHour - 1);
    std::vector<OzmInt64> times(commits);
    for (OzmInt64& t : times) t = when(random);

    VFCurve curve;
    std::vector<Record> plain;
    int made = 0;
    OzmBenchCompare(
        OzmBenchLabel("Insert-mode commits %d into %d keys", commits, keys), {.ops = commits, .unit = "commit"},
        [&] {
            {
                OzmBenchUntimed untimed;
                curve.CopyFrom(base, true);
            }
            for (OzmInt64 t : times)
            {
                // The commit acts on the candidate evaluated just before it, so the two calls stay
                // paired and in this order.
                curve.EvaluateCandidate(OzmTime(t));
                made += curve.CommitCandidate(nullptr, 0x8, Def::eTangentAuto, VFCurve::eContinuityInsert, true,
                                              OzmTime(OzmTime::kInfinite), 0.0);
            }
        },
        "std::vector insert",
        [&] {
            {
                OzmBenchUntimed untimed;
                // Cuts off the records inserted by the previous repeat but keeps the capacity, so
                // later repeats insert without reallocating.
                plain.resize(static_cast<size_t>(keys));
                for (int i = 0; i < keys; ++i)
                    plain[size_t(i)] = Record{base.KeyGetTime(i).Get(), nullptr, base.KeyGetValue(i)};
            }
            for (OzmInt64 t : times)
            {
                auto at = std::lower_bound(plain.begin(), plain.end(), t,
                                           [](const Record& r, OzmInt64 x) { return r.mTime < x; });
                // A time past the last key gives end(), which must be ruled out before at is read.
                // A time already present is skipped, so times stay unique.
                if (at != plain.end() && at->mTime == t) continue;
                plain.insert(at, Record{t, nullptr, 0.0f});
            }
        });
    gSink += double(plain.size()) + made;
}

}  // namespace

int main()
{
    // The pools are set up before the first curve exists and released after the last: every curve
    // is local to one of the three functions called in between.
    VFCurvePoolsInit();
    Resample();
    for (int keys : {10000, 100000, 1000000}) SpliceAndReplace(keys);
    InsertCommits();
    std::printf("(sink %g)\n", gSink);
    VFCurvePoolsRelease();
    return 0;
}
