/*
 * Checks two ways of thinning animation curves: a constant-key reducer, which drops keys whose
 * neighbours hold the same value within a tolerance, and a curve fit, which leaves fewer keys
 * while staying within a precision. Small cases spell out the surviving key times by hand. Larger
 * random cases put the same keys on two curves, run the reducer on one and a plain reference walk
 * on the other, and compare what is left. The reference takes its tolerance from the reducer, so
 * both judge by one number. Random seeds are fixed, so a failing round can be repeated.
 */
#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <random>
#include <utility>
#include <vector>

#include "anim_curve_filter_fixture.h"
#include "animation/curve/vf_curve.h"
#include "animation/filter/anim_curve_filter_constant_key_reducer.h"
#include "animation/filter/anim_curve_filter_key_reducer.h"
#include "animation/legacy/vf_curve_node.h"
#include "objects/status.h"

namespace {
struct KeyReducerTest : CurveFilterFixture
{
    // Linear keys one second apart with the given values.
    OzmAnimCurve* Steps(const std::vector<float>& values)
    {
        OzmAnimCurve* curve = Curve({});
        // Key i sits at second i, so the time lists expected by the tests can also be read as the
        // original indices of the surviving keys.
        for (size_t i = 0; i < values.size(); ++i) AddKey(curve, Seconds(double(i)), values[i]);
        return curve;
    }

    static std::vector<float> Values(OzmAnimCurve* curve)
    {
        std::vector<float> values;
        for (int i = 0; i < curve->KeyGetCount(); ++i) values.push_back(curve->KeyGetValue(i));
        return values;
    }

    // Shared by the Apply calls of one test, so an error string has to be read right after the
    // call that was refused.
    OzmStatus status;
};

// The reduction walk written plainly: keys leave the curve run by run.
void ReferenceReduce(OzmAnimCurve* curve, double tolerance)
{
    // The walk goes from the last key down. Both start and stop bound the window test, and stop
    // shrinks with each removal so that it stays the index of the last key still present.
    int start = 0;
    int stop = curve->KeyGetCount() - 1;
    int n = stop;
    while (n >= start)
    {
        // The whole run is measured against the value of its topmost key, not key against key, so
        // a slow drift cannot creep through. With a tolerance of 0.009, the values 1.000, 1.006,
        // 1.012 differ by 0.006 from one to the next, yet the first is out of band when the last
        // is the anchor.
        const double v = curve->KeyGetValue(n);
        auto removable = [&](int i) {
            // A key may go when it and up to two keys on each side lie in the band. Positions
            // beyond the ends are skipped, so a key at the border is judged by fewer neighbours.
            for (int j = i + 2; j >= i - 2; --j)
            {
                if (j < start || j > stop) continue;
                const double w = curve->KeyGetValue(j);
                // Written as a negated "inside" test so that a NaN, for which both comparisons are
                // false, counts as out of band and blocks removal.
                if (!(w >= v - tolerance && w <= v + tolerance)) return false;
            }
            return true;
        };
        int length = 0;
        int i = n;
        int failed = -1;
        for (; i >= start; --i)
        {
            if (!removable(i))
            {
                // The key that ends the run stays on the curve, and the next run starts just below
                // it with a new anchor value.
                failed = i;
                break;
            }
            ++length;
        }
        if (length > 0)
        {
            if (length == curve->KeyGetCount())
            {
                curve->KeyClear();
                return;
            }
            // The loop stopped with i one below the run, so the run is i + 1 to i + length, which
            // is n. Keys below it keep their indices, so failed is still valid after the removal.
            curve->KeyRemove(i + 1, i + length);
            stop -= length;
        }
        // With no failing key the run reached the first key and nothing is left to visit.
        if (failed < 0) break;
        n = failed - 1;
    }
}

TEST_F(KeyReducerTest, EqualKeysAllGoKeepingTheirValueAsDefault)
{
    OzmAnimCurve* curve = Steps({5, 5, 5, 5, 5, 5});
    OzmAnimCurveFilterConstantKeyReducer reducer;
    ASSERT_TRUE(reducer.Apply(curve, &status));
    EXPECT_EQ(curve->KeyGetCount(), 0);
    // With no keys left, evaluation has to give the default value, which shows that the reducer
    // stored the keys' common value there.
    EXPECT_FLOAT_EQ(curve->Evaluate(Seconds(2)), 5.0f);

    // The legacy twin does the same.
    OzmAnimCurve* legacy = Steps({-2, -2, -2});
    // The twin works on the curve obtained from GetVFCurve, while the checks read the outer curve,
    // so they also show that both views see the same keys.
    VFCurveFilterConstantKeyReducer twin;
    ASSERT_TRUE(twin.Apply(legacy->GetVFCurve()));
    EXPECT_EQ(legacy->KeyGetCount(), 0);
    EXPECT_FLOAT_EQ(legacy->Evaluate(Seconds(1)), -2.0f);

    // The curve was emptied by the first call, and a curve without keys is refused with an error
    // instead of being reported as reduced.
    EXPECT_FALSE(reducer.Apply(curve, &status));
    EXPECT_STREQ(status.GetErrorString(), "No key to be filtered");
}

TEST_F(KeyReducerTest, KeepOneAndKeepFirstAndLast)
{
    struct Case
    {
        const char* name;
        bool keepOne;
        bool keepFirstAndLast;
        std::vector<float> values;
        std::vector<double> times;
    };
    // The last case by hand: keys 7, 6 and 5 fail because their windows contain both 0 and 5. Key
    // 4 sees keys 2 to 6 and key 3 sees keys 1 to 5, all 5, so both go. Key 2 sees key 0 and
    // stays, as do keys 1 and 0, which leaves 0, 1, 2, 5, 6, 7.
    const Case cases[] = {
        {"keep one", true, false, {5, 5, 5, 5}, {0}},
        {"keep first and last", false, true, {5, 5, 5, 5, 5}, {0, 4}},
        {"two keys kept", false, true, {5, 5}, {0, 1}},
        {"flat stretch keeps its ends", false, false, {0, 5, 5, 5, 5, 5, 5, 0}, {0, 1, 2, 5, 6, 7}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        OzmAnimCurve* curve = Steps(c.values);
        OzmAnimCurveFilterConstantKeyReducer reducer;
        reducer.SetKeepOneKey(c.keepOne);
        reducer.SetKeepFirstAndLastKeys(c.keepFirstAndLast);
        ASSERT_TRUE(reducer.Apply(curve, &status));
        EXPECT_EQ(Times(curve), c.times);
    }
}

TEST_F(KeyReducerTest, CubicKeysWithShapeAreKept)
{
    OzmAnimCurve* curve = Curve({{0, 1}, {1, 1}, {2, 1}, {3, 1}, {4, 1}}, OzmAnimCurveDef::eInterpolationCubic);
    // The user key is the middle one of five. A window reaches two keys either way, so this single
    // key is enough to block the removal of keys 0 to 4.
    curve->KeySet(2, Seconds(2), 1.0f, OzmAnimCurveDef::eInterpolationCubic, OzmAnimCurveDef::eTangentUser, 0.0f, 0.0f);
    OzmAnimCurveFilterConstantKeyReducer reducer;
    ASSERT_TRUE(reducer.Apply(curve, &status));
    // Every key's window reaches the user key.
    EXPECT_EQ(curve->KeyGetCount(), 5);
    // The tangent mode no longer counts, and the user key's derivatives are 0, so it is as flat as
    // its neighbours and the five keys go together.
    reducer.SetKeepNotPureAutoKeys(false);
    ASSERT_TRUE(reducer.Apply(curve, &status));
    EXPECT_EQ(curve->KeyGetCount(), 0);
}

TEST_F(KeyReducerTest, MatchesTheRunByRunWalkAndStaysWithinTolerance)
{
    std::mt19937 random(7);
    std::uniform_real_distribution<float> noise(-0.01f, 0.01f);
    for (int round = 0; round < 20; ++round)
    {
        SCOPED_TRACE(round);
        std::vector<float> values;
        float level = 0.0f;
        while (values.size() < 300)
        {
            const int length = int(random() % 12) + 1;
            // Flat stretches jitter by at most 0.001 around a level that stays put, while the
            // others move the level itself by up to 0.5 per key. The mix gives both removable runs
            // and keys that must stay.
            const bool flat = random() % 2;
            for (int i = 0; i < length; ++i)
                values.push_back(flat ? level + noise(random)* 0.1f : level += noise(random) * 50);
        }
        OzmAnimCurve* curve = Steps(values);
        OzmAnimCurve* reference = Steps(values);
        OzmAnimCurveFilterConstantKeyReducer reducer;
        ASSERT_TRUE(reducer.Apply(curve, &status));
        ReferenceReduce(reference, reducer.GetValueTolerance());
        ASSERT_EQ(Times(curve), Times(reference));
        EXPECT_LT(curve->KeyGetCount(), int(values.size()));
        for (size_t i = 0; i < values.size(); ++i)
        {
            // A removed key lies within one tolerance of its run's anchor. So do the kept keys on
            // both sides, because they were in the windows of the run's end keys, and so does the
            // line between them. The two errors can add up, hence twice the tolerance.
            EXPECT_NEAR(curve->Evaluate(Seconds(double(i))), values[i], 2 * reducer.GetValueTolerance());
        }
    }
}

// The keys of a curve as stored: times, value bits, flags and tangent words.
struct StoredKeys
{
    std::vector<OzmInt64> times;
    std::vector<OzmUInt32> values;
    std::vector<OzmUInt32> flags;
    std::vector<OzmUInt32> words;
    // Part of the comparison because a fully reduced curve has no keys left, and this value is
    // then what tells a right result from a wrong one.
    OzmUInt32 defaultValue = 0;
    bool operator==(const StoredKeys&) const = default;
};

StoredKeys Stored(const VFCurve& curve)
{
    const int n = curve.KeyGetCount();
    StoredKeys keys;
    keys.times.resize(size_t(n));
    std::vector<float> values(static_cast<size_t>(n));
    keys.flags.resize(size_t(n));
    // Each key takes four tangent words, so this buffer is four times as long as the others.
    keys.words.resize(size_t(n) * 4);
    if (n > 0) curve.KeysGet(0, n, keys.times.data(), values.data(), keys.flags.data(), keys.words.data());
    // Comparing bits instead of floats tells 0.0 from -0.0 and lets equal NaN patterns match.
    for (float v : values) keys.values.push_back(std::bit_cast<OzmUInt32>(v));
    keys.defaultValue = std::bit_cast<OzmUInt32>(curve.GetValue());
    return keys;
}

// The reduction written plainly over a whole curve: each key's shape asked
// of the curve's tangent accessors up front, then the run-by-run walk, then
// the runs removed one range at a time.
void ReferenceReduceShaped(VFCurve& curve, double tolerance, bool keepNotPureAuto)
{
    const int count = curve.KeyGetCount();
    std::vector<float> values;
    std::vector<bool> free;
    for (int j = 0; j < count; ++j)
    {
        values.push_back(curve.KeyGetValue(j));
        bool shapeFree = true;
        // Keys that are not cubic have no tangents to lose, so their value alone decides.
        if (curve.KeyGetInterpolation(j) & OzmAnimCurveDef::eInterpolationCubic)
        {
            // A cubic key blocks removal if its mode lacks the auto bit while such keys are to be
            // kept, or if either auto value is not 0. The bit test lets combined modes through,
            // such as auto with a clamp flag.
            shapeFree = !(keepNotPureAuto && !(curve.KeyGetTangentMode(j, false) & OzmAnimCurveDef::eTangentAuto)) &&
                        curve.KeyGetLeftAuto(j, false) == 0.0f && curve.KeyGetRightAuto(j, false) == 0.0f;
        }
        free.push_back(shapeFree);
    }
    // Original indices of the present keys.
    std::vector<int> present;
    // Window positions index this list, so keys on either side of a removed run become neighbours,
    // while the curve itself stays untouched until the walk is over.
    for (int j = 0; j < count; ++j) present.push_back(j);
    std::vector<std::pair<int, int>> runs;
    int n = count - 1;
    while (n >= 0)
    {
        const double v = values[size_t(present[size_t(n)])];
        auto removable = [&](int i) {
            for (int p = i + 2; p >= i - 2; --p)
            {
                if (p < 0 || p >= int(present.size())) continue;
                const int j = present[size_t(p)];
                const double w = values[size_t(j)];
                // The shape of the neighbours counts as well as their value: one shaped key
                // protects the keys up to two places away from it.
                if (!(w >= v - tolerance && w <= v + tolerance) || !free[size_t(j)]) return false;
            }
            return true;
        };
        int length = 0;
        int i = n;
        int failed = -1;
        for (; i >= 0; --i)
        {
            if (!removable(i))
            {
                failed = i;
                break;
            }
            ++length;
        }
        if (length > 0)
        {
            // This can be true in the first run at the latest, since a key that ended an earlier
            // run is still in the list above n. No runs are pending here, so returning early loses
            // none.
            if (length == int(present.size()))
            {
                // Read before the clear, since afterwards there is no key to take it from.
                const float value = curve.KeyGetValue(0);
                curve.KeyClear();
                curve.SetDefaultValue(value);
                return;
            }
            // Stored as original indices. Erasures so far were all above n, so the entries of this
            // run are still consecutive and one range covers them.
            runs.emplace_back(present[size_t(i + 1)], present[size_t(n)]);
            present.erase(present.begin() + (i + 1), present.begin() + (n + 1));
        }
        if (failed < 0) break;
        n = failed - 1;
    }
    // Found from the top down: lower indices still hold.
    for (const auto& [first, last] : runs) curve.KeyRemove(first, last);
}

TEST_F(KeyReducerTest, ShapedCurvesMatchThePlainWalkBitForBit)
{
    using Def = OzmAnimCurveDef;
    // How the keys of a curve are made: the value pattern and the mix of
    // interpolations, tangent modes, auto values and weights.
    enum Values
    {
        kFlatRuns,     // long equal runs with noise within tolerance
        kBrokenRuns,   // equal runs, each broken by one key out of band
        kAllEqual,     // one value throughout
        kAlternating,  // no two neighbours alike
    };
    struct Case
    {
        const char* name;
        Values values;
        std::vector<Def::EInterpolationType> interpolations;
        std::vector<Def::ETangentMode> tangents;
        bool nonZeroAuto;  // some auto values set away from 0
        bool weighted;
        bool keepNotPureAuto;
        // One key in this many gets auto values set; keys alike share one
        // record.
        int shapedOneIn = 4;
        // Keys made in one edit, which leaves equal neighbouring records
        // shared.
        bool oneEdit = false;
    };
    const auto cubic = Def::eInterpolationCubic;
    const auto linear = Def::eInterpolationLinear;
    const auto constant = Def::eInterpolationConstant;
    const auto clamped = Def::ETangentMode(Def::eTangentAuto | Def::eTangentGenericClamp);
    const Case cases[] = {
        {"linear flat runs", kFlatRuns, {linear}, {Def::eTangentAuto}, false, false, true},
        {"cubic auto flat runs", kFlatRuns, {cubic}, {Def::eTangentAuto}, false, false, true},
        {"cubic auto runs broken by one key", kBrokenRuns, {cubic}, {Def::eTangentAuto}, false, false, true},
        {"cubic auto, all equal", kAllEqual, {cubic}, {Def::eTangentAuto}, false, false, true},
        {"auto values away from zero",
         kFlatRuns,
         {cubic},
         {Def::eTangentAuto, Def::eTangentAutoBreak},
         true,
         false,
         true},
        {"mixed interpolations", kBrokenRuns, {cubic, linear, constant}, {Def::eTangentAuto}, true, false, true},
        {"user and break tangents kept",
         kFlatRuns,
         {cubic},
         {Def::eTangentAuto, Def::eTangentUser, Def::eTangentBreak},
         true,
         false,
         true},
        {"user and break tangents solved",
         kFlatRuns,
         {cubic, linear},
         {Def::eTangentAuto, Def::eTangentUser, Def::eTangentBreak},
         true,
         false,
         false},
        {"tcb neighbours",
         kFlatRuns,
         {cubic},
         {Def::eTangentAuto, Def::eTangentTCB, Def::eTangentAutoBreak},
         true,
         false,
         false},
        {"clamped auto", kBrokenRuns, {cubic}, {clamped, Def::eTangentAuto}, true, false, true},
        {"weighted", kFlatRuns, {cubic, linear}, {Def::eTangentAuto, Def::eTangentUser}, true, true, false},
        {"alternating values", kAlternating, {cubic, linear}, {Def::eTangentAuto, Def::eTangentUser}, true, true, true},
        {"every key shaped, shared", kFlatRuns, {cubic}, {Def::eTangentAuto}, true, false, true, 1, true},
        {"every key shaped, auto break, shared",
         kAllEqual,
         {cubic},
         {Def::eTangentAutoBreak},
         true,
         false,
         false,
         1,
         true},
        {"half the keys shaped, shared", kBrokenRuns, {cubic}, {Def::eTangentAuto}, true, false, true, 2, true},
        {"flat runs, shared",
         kFlatRuns,
         {cubic, linear},
         {Def::eTangentAuto, Def::eTangentUser},
         true,
         false,
         false,
         4,
         true},
    };
    // One generator runs through all cases, so adding, removing or reordering a case changes the
    // keys of those after it.
    std::mt19937 random(11);
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        for (int round = 0; round < 8; ++round)
        {
            SCOPED_TRACE(round);
            OzmAnimCurve* curve = Curve({});
            OzmAnimCurve* reference = Curve({});
            // Past one block of keys, so that runs cross block ends.
            const int count = 40 + int(random() % 200);
            float level = 1.0f;
            if (c.oneEdit)
                for (OzmAnimCurve* target : {curve, reference}) target->KeyModifyBegin();
            for (int i = 0; i < count; ++i)
            {
                float value = level;
                switch (c.values)
                {
                case kFlatRuns:
                    if (random() % 10 == 0) level += 1.0f;
                    // The cast to int comes before the subtraction because the generator's numbers
                    // are unsigned and would wrap below 2. The offsets run from -0.002 to 0.002,
                    // so two keys of one level differ by at most 0.004 and stay in band.
                    value = level + float(int(random() % 5) - 2) * 0.001f;
                    break;
                case kBrokenRuns:
                    // The spike of 3 affects this key alone, while a drop in level below takes
                    // effect from the next key on.
                    value = random() % 8 == 0 ? level + 3.0f : level;
                    if (random() % 20 == 0) level -= 2.0f;
                    break;
                case kAllEqual:
                    break;
                case kAlternating:
                    value = i % 2 ? 1.0f : -1.0f;
                    break;
                }
                const auto interpolation = c.interpolations[random() % c.interpolations.size()];
                const auto tangent = c.tangents[random() % c.tangents.size()];
                // With shapedOneIn at 1 the remainder is 0 for any number, so each key is shaped.
                // Cases without auto values draw no number here.
                const bool shaped = c.nonZeroAuto && random() % unsigned(c.shapedOneIn) == 0;
                const float data0 = shaped ? 0.5f : 0.0f;
                const float data1 = shaped && random() % 2 ? -0.25f : 0.0f;
                const bool weighted = c.weighted && random() % 3 == 0;
                const auto weightedMode = weighted ? Def::eWeightedAll : Def::eWeightedNone;
                const float weight = weighted ? 0.5f : Def::sDEFAULT_WEIGHT;
                // Random draws are done by now, so both curves receive identical keys. A draw
                // inside this loop would make them differ.
                for (OzmAnimCurve* target : {curve, reference})
                {
                    const OzmTime time = Seconds(double(i) / 30.0);
                    const int index = target->KeyAdd(time);
                    if (tangent == Def::eTangentTCB && interpolation == cubic)
                        target->KeySetTCB(index, time, value, data0, data1, 0.0f);
                    else
                        target->KeySet(index, time, value, interpolation, tangent, data0, data1, weightedMode, weight,
                                       weight);
                }
            }
            // The edit is closed on both curves before either is reduced, so both reductions start
            // from finished keys.
            if (c.oneEdit)
                for (OzmAnimCurve* target : {curve, reference}) target->KeyModifyEnd();
            OzmAnimCurveFilterConstantKeyReducer reducer;
            reducer.SetKeepNotPureAutoKeys(c.keepNotPureAuto);
            ASSERT_TRUE(reducer.Apply(curve, &status));
            ReferenceReduceShaped(*reference->GetVFCurve(), reducer.GetValueTolerance(), c.keepNotPureAuto);
            const StoredKeys got = Stored(*curve->GetVFCurve());
            const StoredKeys want = Stored(*reference->GetVFCurve());
            // Stops here if different keys survived, since comparing their values and tangents
            // would then say little.
            ASSERT_EQ(got.times, want.times);
            EXPECT_EQ(got, want);
        }
    }
}

TEST_F(KeyReducerTest, NodeToleranceFollowsTheNodeName)
{
    // Values 0.001 apart: within the rotation tolerance, not within the
    // translation one.
    struct Case
    {
        const char* name;
        int keysLeft;
    };
    // The reducer's own tolerance of 0.009 would accept steps of 0.001, so the six keys left under
    // "T" show that a tighter one was used for that node.
    for (const Case& c : {Case{"T", 6}, Case{"R", 0}})
    {
        SCOPED_TRACE(c.name);
        OzmAnimCurve* curve = Steps({1.000f, 1.001f, 1.000f, 1.001f, 1.000f, 1.001f});
        OzmAnimCurveNode* node = Node(c.name, curve, nullptr, nullptr);
        OzmAnimCurveFilterConstantKeyReducer reducer;
        EXPECT_TRUE(reducer.Apply(node, &status));
        EXPECT_EQ(curve->KeyGetCount(), c.keysLeft);
        // The node's tolerance applies during the call alone, and the reducer's setting is as
        // before. The expected value is a widened float because 0.009 as a double is a different
        // number.
        EXPECT_DOUBLE_EQ(reducer.GetValueTolerance(), double(0.009f));
    }
}

TEST_F(KeyReducerTest, LegacyNodeReducesItsTreeWithTheNodesTolerance)
{
    OzmAnimCurve* curve = Steps({1.000f, 1.001f, 1.000f, 1.001f, 1.000f});
    OzmAnimCurveNode* node = Node("R", curve, nullptr, nullptr);
    VFCurveNode* mirror = node->GetVFCurveNode();
    ASSERT_NE(mirror, nullptr);
    VFCurveFilterConstantKeyReducer reducer;
    EXPECT_TRUE(reducer.Apply(mirror, true));
    // Counted on the original curve, which shows that reducing the mirror node changes the keys
    // its owner sees.
    EXPECT_EQ(curve->KeyGetCount(), 0);
    node->ReleaseVFCurveNode();
}

TEST_F(KeyReducerTest, BezierFitOfANearlyStraightCurveKeepsItsEnds)
{
    std::vector<float> values;
    // The offsets repeat as -0.05, 0.05, 0.05, so the values run from -0.05 to 20.05 and waver
    // around a straight line. The default precision has to absorb this for the two end keys to
    // suffice.
    for (int i = 0; i <= 20; ++i) values.push_back(float(i) + ((i % 3) ? 0.05f : -0.05f));
    OzmAnimCurve* curve = Steps(values);
    OzmAnimCurveFilterKeyReducer fit;
    ASSERT_TRUE(fit.Apply(curve, &status));
    EXPECT_EQ(Times(curve), (std::vector<double>{0, 20}));
    EXPECT_FLOAT_EQ(curve->KeyGetValue(0), values.front());
    EXPECT_FLOAT_EQ(curve->KeyGetValue(1), values.back());
}

TEST_F(KeyReducerTest, BezierFitRefusals)
{
    OzmAnimCurveFilterKeyReducer fit;
    EXPECT_FALSE(fit.Apply(Steps({1}), &status));
    EXPECT_STREQ(status.GetErrorString(), "No key were changed by filter");
    OzmAnimCurve* curve = Steps({0, 1, 2});
    // The last key is at second 2, so a start at second 5 leaves no span to fit, and the curve
    // must keep its three keys.
    fit.SetStartTime(Seconds(5));
    EXPECT_FALSE(fit.Apply(curve, &status));
    EXPECT_STREQ(status.GetErrorString(), "Invalid Time Span. No key were changed by filter");
    EXPECT_EQ(curve->KeyGetCount(), 3);
}

TEST_F(KeyReducerTest, BezierFitOfALongCurveStaysWithinPrecision)
{
    // Many refinements deep on one side: no recursion to overflow.
    std::mt19937 random(3);
    std::normal_distribution<float> noise(0.0f, 0.3f);
    std::vector<float> values;
    float level = 0.0f;
    for (int i = 0; i < 200000; ++i) values.push_back(level += noise(random));
    OzmAnimCurve* curve = Curve({});
    curve->ResizeKeyBuffer(int(values.size()));
    for (size_t i = 0; i < values.size(); ++i)
    {
        // Times rise with i, so the new key lands at index i and the returned index is not needed.
        // They are made from whole ticks, which avoids rounding from seconds, and the loop below
        // repeats the same formula to hit the keys exactly.
        curve->KeyAdd(OzmTime(OzmLongLong(i) * 1000000));
        curve->KeySetValue(int(i), values[i]);
    }
    OzmAnimCurveFilterKeyReducer fit;
    fit.SetPrecision(0.5);
    ASSERT_TRUE(fit.Apply(curve, &status));
    EXPECT_LT(curve->KeyGetCount(), int(values.size()));
    // Carried from one evaluation to the next as a starting point for the key search, which suits
    // sample times that only increase.
    int hint = -1;
    double worst = 0.0;
    for (size_t i = 0; i < values.size(); i += 7)
    {
        worst =
            std::max(worst, std::fabs(double(curve->Evaluate(OzmTime(OzmLongLong(i) * 1000000), &hint)) - values[i]));
    }
    // The small extra allowance covers rounding in float values and evaluation.
    EXPECT_LE(worst, 0.5 + 1e-3);
}

TEST_F(KeyReducerTest, CurveArrayFitSynchronisesAndKeepsTheFlag)
{
    // The zigzag needs keys between its ends, while the straight ramp could do with two. Equal
    // times on both therefore come from the synchronisation and not from the fits themselves.
    OzmAnimCurve* a = Steps({0, 3, 0, 3, 0});
    OzmAnimCurve* b = Steps({0, 1, 2, 3, 4});
    OzmAnimCurve* curves[2] = {a, b};
    OzmAnimCurveFilterKeyReducer fit;
    fit.SetKeySync(true);
    EXPECT_TRUE(fit.Apply(curves, 2, &status));
    EXPECT_TRUE(fit.GetKeySync());
    EXPECT_EQ(Times(a), Times(b));
    // An empty array is refused.
    EXPECT_FALSE(fit.Apply(curves, 0, &status));
}
}  // namespace
