/*
 * Runs the animation-curve filters on small hand-made curves and checks the keys, values and
 * status text they leave. It starts with how a filter passes the curves of a node, stack or array
 * on to its single-curve operations, then covers key synchronising, resampling, value scaling, and
 * shifting or scaling of key times. Curves and nodes come from the fixture's helpers, and most
 * filters are set up on the stack and rewrite the curve in place, so a test that needs the old
 * shape samples or copies it first. Refused calls are told apart by their messages, so the exact
 * wording is part of what is checked.
 */
#include <gtest/gtest.h>

#include <climits>
#include <vector>

#include "anim_curve_filter_fixture.h"
#include "animation/curve/vf_curve.h"
#include "animation/filter/anim_curve_filter_key_sync.h"
#include "animation/filter/anim_curve_filter_resample.h"
#include "animation/filter/anim_curve_filter_scale.h"
#include "animation/legacy/vf_curve_node.h"
#include "objects/status.h"

namespace {
using Curves = std::vector<OzmAnimCurve*>;
using Seconds_ = std::vector<double>;

// Records the curves the fan-out hands to the single-curve operations.
struct RecordingFilter : OzmAnimCurveFilter
{
    using OzmAnimCurveFilter::Apply;
    using OzmAnimCurveFilter::NeedApply;

    // Overriding one overload hides the base class's others of that name, so the
    // using-declarations above are needed to keep the node, stack and array forms callable on this
    // type. The false result shows that the fan-out goes on to the next curve whatever the
    // single-curve call returns.
    bool Apply(OzmAnimCurve* curve, OzmStatus*) override
    {
        applied.push_back(curve);
        return false;
    }
    bool NeedApply(OzmAnimCurve* curve, OzmStatus*) override
    {
        needed.push_back(curve);
        return false;
    }
    std::vector<OzmAnimCurve*> applied;
    std::vector<OzmAnimCurve*> needed;
};

struct CurveFilterTest : CurveFilterFixture
{
    // GoogleTest builds a new fixture object for each test, so a status set in one test does not
    // reach the next. Within a test it keeps its last text until a call overwrites it.
    OzmStatus status;
};

TEST_F(CurveFilterTest, FanOutRefusesMissingStackAndUnanimatedNode)
{
    RecordingFilter filter;
    // A known text is planted first, so that a call which leaves the status alone can be told from
    // one that writes to it.
    status.SetCode(OzmStatus::eFailure, "before");
    // The typed null selects the stack overload; a bare nullptr could match several pointer
    // overloads.
    auto* noStack = static_cast<OzmAnimStack*>(nullptr);
    EXPECT_FALSE(filter.Apply(noStack, &status));
    EXPECT_FALSE(filter.NeedApply(noStack, &status));
    EXPECT_FALSE(filter.Apply(mScene, noStack, &status));
    EXPECT_FALSE(filter.NeedApply(mScene, noStack, &status));
    // The node exists but has no curve on its three channels, so there is nothing to hand on and
    // the result is false, as for a missing stack.
    OzmAnimCurveNode* unanimated = Node("N", nullptr, nullptr, nullptr);
    EXPECT_FALSE(filter.Apply(unanimated, &status));
    EXPECT_STREQ(status.GetErrorString(), "before");
    EXPECT_TRUE(filter.applied.empty());
}

TEST_F(CurveFilterTest, FanOutHandsEveryCurveOfTheNodeInChannelOrder)
{
    OzmAnimCurve* x = Curve({{0, 1}});
    OzmAnimCurve* z = Curve({{0, 3}});
    OzmAnimCurve* z2 = Curve({{0, 4}});
    OzmAnimCurveNode* node = Node("N", x, nullptr, z);
    // Channel 2 now has two curves and channel 1 has none. The expected order is therefore x, z,
    // z2: by channel first, then by connection order within the channel, with the empty channel
    // skipped.
    node->ConnectToChannel(z2, 2);
    RecordingFilter filter;
    // The recorder answers false for each curve, yet the node form returns true and all three
    // curves are recorded.
    EXPECT_TRUE(filter.Apply(node, &status));
    EXPECT_EQ(filter.applied, (Curves{x, z, z2}));
    EXPECT_TRUE(filter.NeedApply(node, &status));
    EXPECT_EQ(filter.needed, (Curves{x, z, z2}));

    // Counts of zero or less hand nothing on and succeed.
    filter.applied.clear();
    OzmAnimCurve* curves[1] = {x};
    EXPECT_TRUE(filter.Apply(curves, 0, &status));
    EXPECT_TRUE(filter.Apply(curves, -3, &status));
    EXPECT_TRUE(filter.applied.empty());
    EXPECT_TRUE(filter.Apply(curves, 1, &status));
    EXPECT_EQ(filter.applied, (Curves{x}));
}

TEST_F(CurveFilterTest, StartAndStopKeysBracketTheSpan)
{
    RecordingFilter filter;
    VFCurveFilterKeySync legacy;
    OzmAnimCurve* empty = Curve({});
    // With no keys there is no valid index, so both ends give -1; callers must test for that
    // before using the result as a key index.
    EXPECT_EQ(filter.GetStartKey(*empty), -1);
    EXPECT_EQ(filter.GetStopKey(*empty), -1);
    EXPECT_EQ(legacy.GetStartKey(*empty->GetVFCurve()), -1);

    OzmAnimCurve* curve = Curve({{0, 0}, {1, 0}, {2, 0}, {3, 0}, {4, 0}, {5, 0}, {6, 0}, {7, 0}});
    EXPECT_EQ(filter.GetStartKey(*curve), 0);
    EXPECT_EQ(filter.GetStopKey(*curve), 7);

    // The span falls between keys on both sides. The start goes down to key 2, the last one at or
    // before 2.5 s, in both filters. The stop differs: the newer filter goes up to key 6, the
    // first at or after 5.5 s, while the legacy one goes down to key 5.
    filter.SetStartTime(Seconds(2.5));
    filter.SetStopTime(Seconds(5.5));
    legacy.SetStartTime(Seconds(2.5));
    legacy.SetStopTime(Seconds(5.5));
    EXPECT_EQ(filter.GetStartKey(*curve), 2);
    EXPECT_EQ(filter.GetStopKey(*curve), 6);
    EXPECT_EQ(legacy.GetStartKey(*curve->GetVFCurve()), 2);
    EXPECT_EQ(legacy.GetStopKey(*curve->GetVFCurve()), 5);

    // A span wholly before the first key gives index 0 at both ends, not -1, because the curve
    // does have keys.
    filter.SetStartTime(Seconds(-5));
    filter.SetStopTime(Seconds(-4));
    EXPECT_EQ(filter.GetStartKey(*curve), 0);
    EXPECT_EQ(filter.GetStopKey(*curve), 0);

    filter.Reset();
    // The open span runs from -LLONG_MAX rather than LLONG_MIN, so both ends have the same
    // magnitude and either can be negated without overflow.
    EXPECT_EQ(filter.GetStartTime().Get(), -LLONG_MAX);
    EXPECT_EQ(filter.GetStopTime().Get(), LLONG_MAX);
}

TEST_F(CurveFilterTest, KeySyncGivesEveryCurveEveryKeyTimeKeepingValues)
{
    OzmAnimCurve* a = Curve({{0, 1}, {10, 3}});
    OzmAnimCurve* b = Curve({{5, 7}});
    OzmAnimCurve* curves[2] = {a, b};
    OzmAnimCurveFilterKeySync sync;
    // Curve a has two keys and b has one, so the differing counts already settle the answer.
    EXPECT_TRUE(sync.NeedApply(curves, 2, &status));
    EXPECT_STREQ(status.GetErrorString(), "Key count is different in the Curves to be filtered");

    ASSERT_TRUE(sync.Apply(curves, 2, &status));
    EXPECT_EQ(Times(a), (Seconds_{0, 5, 10}));
    EXPECT_EQ(Times(b), (Seconds_{0, 5, 10}));
    // The key added to a at 5 s must lie on the old curve: halfway from 1 to 3 it is 2. Curve b
    // has a single key of 7, so it is constant and its new keys at 0 and 10 s are 7 as well.
    EXPECT_FLOAT_EQ(a->KeyGetValue(0), 1.0f);
    EXPECT_FLOAT_EQ(a->KeyGetValue(1), 2.0f);
    EXPECT_FLOAT_EQ(a->KeyGetValue(2), 3.0f);
    for (int i = 0; i < 3; ++i) EXPECT_FLOAT_EQ(b->KeyGetValue(i), 7.0f);
    EXPECT_FALSE(sync.NeedApply(curves, 2, &status));

    // One curve: nothing to synchronise.
    EXPECT_FALSE(sync.Apply(curves, 1, &status));
    EXPECT_STREQ(status.GetErrorString(), "No key were changed by filter");
}

TEST_F(CurveFilterTest, KeySyncSpanIncludesAKeyAtItsStartAndWorksOutsideAScene)
{
    // Curves of the manager alone: the untouched copies need no scene.
    OzmAnimCurve* a = OzmAnimCurve::Create(mManager, "a");
    OzmAnimCurve* b = OzmAnimCurve::Create(mManager, "b");
    for (double s : {0.0, 2.0, 4.0}) AddKey(a, Seconds(s), float(s));
    AddKey(b, Seconds(1), 5.0f);
    AddKey(b, Seconds(3), 5.0f);
    OzmAnimCurve* curves[2] = {a, b};
    OzmAnimCurveFilterKeySync sync;
    // Only key times inside 2 to 3 s are shared. Curve a gains 3 from b, and b gains 2 from a,
    // which lies exactly on the start of the span. The keys of a at 0 and 4 and of b at 1 are
    // outside, so they stay where they are and are not copied across.
    sync.SetStartTime(Seconds(2));
    sync.SetStopTime(Seconds(3));
    ASSERT_TRUE(sync.Apply(curves, 2, &status));
    EXPECT_EQ(Times(a), (Seconds_{0, 2, 3, 4}));
    EXPECT_EQ(Times(b), (Seconds_{1, 2, 3}));
    // The new key of a sits midway between its keys of value 2 and 4.
    EXPECT_FLOAT_EQ(a->KeyGetValue(2), 3.0f);
}

TEST_F(CurveFilterTest, LegacyKeySyncRefusesMoreThanTwentyCurvesInEveryForm)
{
    std::vector<OzmAnimCurve*> owners;
    std::vector<VFCurve*> curves;
    for (int i = 0; i < 21; ++i)
    {
        // Each curve gets one key at its own second, so no two curves share a time and a full
        // synchronisation must give every curve as many keys as there are curves.
        owners.push_back(Curve({{double(i), 1.0f}}));
        curves.push_back(owners.back()->GetVFCurve());
    }
    VFCurveFilterKeySync sync;
    EXPECT_FALSE(sync.Apply(curves.data(), 21));
    EXPECT_STREQ(sync.GetStatus().GetErrorString(), "Curve count is too high. No support above 20 curves");
    // The count is checked before anything is written, so the refused call leaves the first curve
    // with its single key.
    EXPECT_EQ(curves[0]->KeyGetCount(), 1);

    EXPECT_FALSE(sync.Apply(curves[0]));
    EXPECT_STREQ(sync.GetStatus().GetErrorString(), "No keys were changed by filter");

    // Twenty is the most handled.
    ASSERT_TRUE(sync.Apply(curves.data(), 20));
    EXPECT_EQ(curves[0]->KeyGetCount(), 20);
    EXPECT_FALSE(sync.NeedApply(curves.data(), 20));
    // Starting at index 19, this compares the last synchronised curve, which now has 20 keys, with
    // the one left out, which still has 1.
    EXPECT_TRUE(sync.NeedApply(curves.data() + 19, 2));
}

TEST_F(CurveFilterTest, ResamplePlacesKeysEveryPeriodAndOneAtTheStop)
{
    OzmAnimCurve* curve = Curve({{0, 0}, {1, 10}});
    OzmAnimCurveFilterResample resample;
    // One second is not a whole number of 0.3 s periods. The keys fall at 0, 0.3, 0.6 and 0.9, and
    // the last one goes at 1.0, only 0.1 s after its neighbour, so that the end of the curve is
    // kept.
    resample.SetPeriodTime(Seconds(0.3));
    ASSERT_TRUE(resample.Apply(curve, &status));
    std::vector<double> times = Times(curve);
    ASSERT_EQ(times.size(), 5u);
    const double expected[5] = {0, 0.3, 0.6, 0.9, 1.0};
    for (int i = 0; i < 5; ++i)
    {
        EXPECT_NEAR(times[i], expected[i], 1e-9);
        EXPECT_NEAR(curve->KeyGetValue(i), 10.0 * expected[i], 1e-4);
    }
}

TEST_F(CurveFilterTest, ResampleKeysOnFrameMoveOnlyStartsPastOnePeriod)
{
    struct Case
    {
        double startPeriods;
        double firstKeyPeriods;
    };
    // With a period of 0.1 s, a start at 1.5 periods moves up to the next whole one, 0.2 s. A
    // start at 0.5 periods lies within the first period and stays at 0.05 s.
    for (const Case& c : {Case{1.5, 2.0}, Case{0.5, 0.5}})
    {
        SCOPED_TRACE(c.startPeriods);
        OzmAnimCurve* curve = Curve({{0, 0}, {1, 1}});
        OzmAnimCurveFilterResample resample;
        resample.SetPeriodTime(Seconds(0.1));
        resample.SetKeysOnFrame(true);
        resample.SetStartTime(Seconds(0.1 * c.startPeriods));
        ASSERT_TRUE(resample.Apply(curve, &status));
        // The key at 0 stays before the span; the span's first key follows.
        ASSERT_GE(curve->KeyGetCount(), 2);
        EXPECT_NEAR(curve->KeyGetTime(1).GetSecondDouble(), 0.1 * c.firstKeyPeriods, 1e-8);
    }
}

TEST_F(CurveFilterTest, ResampleRefusesBadPeriodsAndIntervals)
{
    struct Case
    {
        OzmLongLong period;
        bool keyless;
        const char* message;
    };
    // One tick over a span of twenty seconds would need more keys than a
    // curve holds.
    const Case cases[] = {{0, false, "Bad period"},
                          {-5, false, "Bad period"},
                          {1, false, "Bad period"},
                          {OzmTime::kTicksPerSecond, true, "Bad interval"}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.period);
        OzmAnimCurve* curve = c.keyless ? Curve({}) : Curve({{0, 0}, {20, 1}});
        OzmAnimCurveFilterResample resample;
        // The last case has a valid period of one second, so its refusal comes from the curve
        // having no keys to give an interval.
        resample.SetPeriodTime(OzmTime(c.period));
        EXPECT_FALSE(resample.Apply(curve, &status));
        EXPECT_STREQ(status.GetErrorString(), c.message);
        // A refusal must come before any key is removed, so the key count is still the one the
        // curve was built with.
        EXPECT_EQ(curve->KeyGetCount(), c.keyless ? 0 : 2);
    }
}

TEST_F(CurveFilterTest, IntelligentResampleKeepsTheKindOfTheKeyAtOrBeforeEachSample)
{
    using Def = OzmAnimCurveDef;
    // One key of each kind, a second apart; the break key has its own
    // slopes on either side.
    OzmAnimCurve* curve = Curve({});
    AddKey(curve, Seconds(0), 0, Def::eInterpolationLinear);
    AddKey(curve, Seconds(1), 2, Def::eInterpolationConstant);
    AddKey(curve, Seconds(2), 1, Def::eInterpolationCubic, Def::eTangentBreak);
    AddKey(curve, Seconds(3), 4, Def::eInterpolationCubic, Def::eTangentTCB);
    AddKey(curve, Seconds(4), 0, Def::eInterpolationCubic, Def::eTangentAuto);
    AddKey(curve, Seconds(5), 1, Def::eInterpolationCubic, Def::eTangentAuto);
    curve->KeySetRightDerivative(2, 3.0f);
    curve->KeySetLeftDerivative(2, -1.0f);
    // Apply rewrites the curve in place, so the expected values and slopes have to come from a
    // copy taken before it.
    OzmAnimCurve* original = OzmAnimCurve::Create(mScene, "");
    original->CopyFrom(*curve, true);

    OzmAnimCurveFilterResample resample;
    resample.SetIntelligentMode(true);
    resample.SetPeriodTime(Seconds(0.5));
    ASSERT_TRUE(resample.Apply(curve, &status));
    // Five seconds in steps of 0.5 s give ten intervals and so eleven keys, counting both ends.
    ASSERT_EQ(curve->KeyGetCount(), 11);

    struct Kind
    {
        Def::EInterpolationType interpolation;
        int basicTangent;  // only for cubic samples
    };
    // Samples at 0, 0.5, ..., 5 s; TCB becomes automatic.
    const Kind kinds[11] = {{Def::eInterpolationLinear, 0},
                            {Def::eInterpolationLinear, 0},
                            {Def::eInterpolationConstant, 0},
                            {Def::eInterpolationConstant, 0},
                            {Def::eInterpolationCubic, Def::eTangentBreak},
                            {Def::eInterpolationCubic, Def::eTangentBreak},
                            {Def::eInterpolationCubic, Def::eTangentAuto},
                            {Def::eInterpolationCubic, Def::eTangentAuto},
                            {Def::eInterpolationCubic, Def::eTangentAuto},
                            {Def::eInterpolationCubic, Def::eTangentAuto},
                            {Def::eInterpolationCubic, Def::eTangentAuto}};
    for (int i = 0; i < 11; ++i)
    {
        SCOPED_TRACE(i);
        const OzmTime t = Seconds(0.5 * i);
        EXPECT_EQ(curve->KeyGetTime(i).Get(), t.Get());
        EXPECT_NEAR(curve->KeyGetValue(i), original->Evaluate(t), 1e-5);
        EXPECT_EQ(curve->KeyGetInterpolation(i), kinds[i].interpolation);
        if (kinds[i].interpolation != Def::eInterpolationCubic) continue;
        // The mask keeps only the bits that tell the basic tangent kinds apart, so further flags
        // in the mode do not affect the comparison.
        EXPECT_EQ(curve->KeyGetTangentMode(i) & 0x0F00, kinds[i].basicTangent);
        if (kinds[i].basicTangent == Def::eTangentBreak)
        {
            // User and break samples take the source's slopes at their time.
            EXPECT_NEAR(curve->KeyGetRightDerivative(i), original->EvaluateRightDerivative(t), 1e-4);
            EXPECT_NEAR(curve->KeyGetLeftDerivative(i), original->EvaluateLeftDerivative(t), 1e-4);
        }
    }
    // The sample on the break key leaves it with the key's own right slope.
    EXPECT_NEAR(curve->KeyGetRightDerivative(4), 3.0, 1e-6);

    // The plain mode makes every sample cubic with automatic tangents.
    resample.SetIntelligentMode(false);
    // The untouched copy is used as input here because the other curve already holds resampled
    // keys. From this point it no longer holds the source shape.
    ASSERT_TRUE(resample.Apply(original, &status));
    for (int i = 0; i < original->KeyGetCount(); ++i)
    {
        EXPECT_EQ(original->KeyGetInterpolation(i), Def::eInterpolationCubic);
        EXPECT_EQ(original->KeyGetTangentMode(i) & 0x0F00, Def::eTangentAuto);
    }
}

TEST_F(CurveFilterTest, NegativeScaleMirrorsValuesAndStoredSlopes)
{
    OzmAnimCurve* curve = Curve({});
    curve->KeyAdd(Seconds(0));
    // The last two arguments are the slope to the right of this key and the slope to the left of
    // the next. The -3 given here is therefore read back below as the left derivative of key 1,
    // mirrored to 3.
    curve->KeySet(0, Seconds(0), 1.0f, OzmAnimCurveDef::eInterpolationCubic, OzmAnimCurveDef::eTangentUser, 2.0f,
                  -3.0f);
    curve->KeyAdd(Seconds(1));
    curve->KeySet(1, Seconds(1), 4.0f, OzmAnimCurveDef::eInterpolationCubic, OzmAnimCurveDef::eTangentBreak, 5.0f,
                  6.0f);
    curve->KeyAdd(Seconds(2));
    curve->KeySet(2, Seconds(2), 2.0f, OzmAnimCurveDef::eInterpolationCubic, OzmAnimCurveDef::eTangentAuto);
    std::vector<float> before;
    // A step of 0.25 is exact in binary, so both loops make the same nine samples and the index of
    // the second stays in step with this vector.
    for (double s = 0.0; s <= 2.0; s += 0.25) before.push_back(curve->Evaluate(Seconds(s)));

    OzmAnimCurveFilterScale scale;
    scale.SetScale(-1.0);
    ASSERT_TRUE(scale.Apply(curve, &status));
    EXPECT_FLOAT_EQ(curve->KeyGetValue(0), -1.0f);
    EXPECT_FLOAT_EQ(curve->KeyGetValue(2), -2.0f);
    EXPECT_FLOAT_EQ(curve->KeyGetRightDerivative(0), -2.0f);
    EXPECT_FLOAT_EQ(curve->KeyGetLeftDerivative(1), 3.0f);
    EXPECT_FLOAT_EQ(curve->KeyGetRightDerivative(1), -5.0f);
    EXPECT_EQ(curve->KeyGetTangentMode(2), OzmAnimCurveDef::eTangentAuto);
    // The whole curve is mirrored, not only its keys.
    int i = 0;
    for (double s = 0.0; s <= 2.0; s += 0.25, ++i) EXPECT_NEAR(curve->Evaluate(Seconds(s)), -before[i], 1e-4);

    // A factor of 1 would change nothing, and 0 is turned down with the same message.
    for (double factor : {0.0, 1.0})
    {
        scale.SetScale(factor);
        EXPECT_FALSE(scale.Apply(curve, &status));
        EXPECT_STREQ(status.GetErrorString(), "FilterScale, No key were changed by filter");
    }
}

TEST_F(CurveFilterTest, ScalingANodeScalesChannelValuesWithoutCurvesToo)
{
    OzmAnimCurve* y = Curve({{0, 2}, {1, 4}});
    OzmAnimCurveNode* node = Node("N", nullptr, y, nullptr);
    OzmAnimCurveFilterScale scale;
    scale.SetScale(2.0);
    ASSERT_TRUE(scale.Apply(node, &status));
    // Channels 0 and 2 have no curve, so the factor of 2 goes to their stored values, giving 2 and
    // 6. Channel 1 is scaled through its keys, where 4 becomes 8.
    EXPECT_DOUBLE_EQ(node->GetChannelValue(0, 0.0), 2.0);
    EXPECT_DOUBLE_EQ(node->GetChannelValue(2, 0.0), 6.0);
    EXPECT_FLOAT_EQ(y->KeyGetValue(1), 8.0f);
}

TEST_F(CurveFilterTest, TimeShiftAndScaleMovesKeys)
{
    OzmAnimCurve* curve = Curve({{0, 0}, {1, 1}});
    OzmAnimCurveFilterTSS tss;
    tss.SetShift(Seconds(1));
    tss.SetScale(2.0);
    ASSERT_TRUE(tss.Apply(curve, &status));
    // The shift is applied before the scale: (0 + 1) * 2 = 2 and (1 + 1) * 2 = 4. The other order
    // would give 1 and 3.
    EXPECT_EQ(Times(curve), (Seconds_{2, 4}));
    tss.Reset();
    EXPECT_FALSE(tss.Apply(curve, &status));
    EXPECT_STREQ(status.GetErrorString(), "No key were changed by filter");
    tss.SetShift(Seconds(1));
    // An empty curve has its own message, even though the shift now set would have moved keys.
    EXPECT_FALSE(tss.Apply(Curve({}), &status));
    EXPECT_STREQ(status.GetErrorString(), "No key to be filtered");
}

TEST_F(CurveFilterTest, TimeShiftAndScaleRefusesScalesNotAboveZero)
{
    // A factor of zero would put all keys at one time and a negative one would reverse their
    // order, so both are refused and the keys stay at 1 and 2 s.
    for (double factor : {0.0, -2.0})
    {
        OzmAnimCurve* curve = Curve({{1, 0}, {2, 1}});
        OzmAnimCurveFilterTSS tss;
        tss.SetShift(Seconds(1));
        tss.SetScale(factor);
        EXPECT_FALSE(tss.Apply(curve, &status));
        EXPECT_NE(status.GetCode(), OzmStatus::eSuccess);
        EXPECT_EQ(Times(curve), (Seconds_{1, 2}));
    }
}

TEST_F(CurveFilterTest, TimeShiftSaturatesAndKeepsKeysIncreasing)
{
    OzmAnimCurve* curve = Curve({});
    AddKey(curve, OzmTime(LLONG_MAX - 100), 0.0f);
    AddKey(curve, OzmTime(LLONG_MAX - 50), 1.0f);
    AddKey(curve, OzmTime(LLONG_MAX - 10), 2.0f);
    OzmAnimCurveFilterTSS tss;
    // Adding this shift to times so close to the 64-bit limit would overflow. The results are held
    // below LLONG_MAX and still have to increase strictly, though all three keys run into the same
    // limit.
    tss.SetShift(OzmTime(LLONG_MAX / 2));
    ASSERT_TRUE(tss.Apply(curve, &status));
    for (int i = 0; i < 3; ++i) EXPECT_LT(curve->KeyGetTime(i).Get(), LLONG_MAX);
    EXPECT_LT(curve->KeyGetTime(0).Get(), curve->KeyGetTime(1).Get());
    EXPECT_LT(curve->KeyGetTime(1).Get(), curve->KeyGetTime(2).Get());

    // Keys a tick apart scaled down land on the same tick: each moves one
    // tick past its predecessor.
    OzmAnimCurve* close = Curve({});
    // Scaled by 0.01, these become 0.10, 0.11 and 0.12, which are all tick 0. Pushing each past
    // the one before gives 0, 1 and 2.
    for (OzmLongLong t : {10, 11, 12}) AddKey(close, OzmTime(t), 0.0f);
    tss.Reset();
    tss.SetScale(0.01);
    ASSERT_TRUE(tss.Apply(close, &status));
    EXPECT_EQ(close->KeyGetTime(0).Get(), 0);
    EXPECT_EQ(close->KeyGetTime(1).Get(), 1);
    EXPECT_EQ(close->KeyGetTime(2).Get(), 2);
}

TEST_F(CurveFilterTest, TimeShiftAndScaleOnANodeReportsNothing)
{
    OzmAnimCurveNode* node = Node("N", Curve({{0, 0}}), nullptr, nullptr);
    OzmAnimCurveFilterTSS tss;
    status.SetCode(OzmStatus::eFailure, "before");
    // No shift or scale is set, a state in which the single-curve form fails with a message. The
    // node form returns true and leaves the status untouched, so its caller cannot learn from
    // either whether a key moved.
    EXPECT_TRUE(tss.Apply(node, &status));
    EXPECT_STREQ(status.GetErrorString(), "before");
}
}  // namespace
