// The key storage's bulk access (plain arrays in and out, across block
// boundaries, with the attribute sharing a loader relies on) and the storage
// entry points when no codec has installed its hooks.
#include <gtest/gtest.h>

#include <numeric>
#include <string>
#include <vector>

#include "animation/curve/vf_curve.h"
#include "animation/curve/vf_curve_pools.h"
#include "animation/curve/vf_curve_storage.h"
#include "animation/legacy/vf_curve_node.h"
#include "vf_curve_fixture.h"

namespace {

constexpr OzmUInt32 kDefaultFlags = 0x2108;
constexpr OzmUInt32 kThirds = 3333u | (3333u << 16);

class VFCurveBulk : public ::testing::Test
{
protected:
    void SetUp() override { VFCurvePoolsInit(); }
};

std::vector<OzmInt64> Times(int n)
{
    std::vector<OzmInt64> times;
    for (int i = 0; i < n; ++i) times.push_back(OzmInt64(i) * 1000 + 7);
    return times;
}

struct SpanCase
{
    const char* name;
    int count;
    int first;
    int n;
};

class VFCurveBulkSpans : public VFCurveBulk, public ::testing::WithParamInterface<SpanCase>
{};

// Blocks hold 42 keys: spans that start, end and lie inside one block, or
// cross one or several boundaries, read and write exactly their keys.
TEST_P(VFCurveBulkSpans, ValuesGoInAndComeOutOverExactlyTheSpan)
{
    const SpanCase& c = GetParam();
    VFCurve curve;
    std::vector<OzmInt64> times = Times(c.count);
    ASSERT_TRUE(curve.KeysAppend(c.count, times.data(), nullptr, nullptr, nullptr));
    ASSERT_EQ(curve.KeyGetCount(), c.count);

    std::vector<double> values(size_t(c.n));
    std::iota(values.begin(), values.end(), 100.0);
    curve.KeysSetValues(c.first, c.n, values.data());

    std::vector<OzmInt64> gotTimes(size_t(c.count), -1);
    std::vector<OzmFloat> gotValues(size_t(c.count), -1.0f);
    curve.KeysGet(0, c.count, gotTimes.data(), gotValues.data(), nullptr, nullptr);
    EXPECT_EQ(gotTimes, times);
    for (int i = 0; i < c.count; ++i)
    {
        const bool inside = i >= c.first && i < c.first + c.n;
        EXPECT_EQ(gotValues[size_t(i)], inside ? OzmFloat(100 + i - c.first) : 0.0f) << "key " << i;
    }

    // A read of the span alone lands at the start of the caller's arrays.
    std::vector<OzmFloat> span(size_t(c.n) + 1, -1.0f);
    curve.KeysGet(c.first, c.n, nullptr, span.data(), nullptr, nullptr);
    for (int k = 0; k < c.n; ++k) EXPECT_EQ(span[size_t(k)], OzmFloat(100 + k));
    EXPECT_EQ(span[size_t(c.n)], -1.0f);
}

INSTANTIATE_TEST_SUITE_P(
    Spans, VFCurveBulkSpans,
    ::testing::Values(SpanCase{"inside_one_block", 30, 3, 10}, SpanCase{"whole_first_block", 42, 0, 42},
                      SpanCase{"ends_at_a_boundary", 84, 12, 30}, SpanCase{"starts_at_a_boundary", 100, 42, 20},
                      SpanCase{"crosses_one_boundary", 100, 40, 5},
                      SpanCase{"crosses_several_boundaries", 300, 41, 170}, SpanCase{"empty", 50, 20, 0}),
    [](const ::testing::TestParamInfo<SpanCase>& p) { return std::string(p.param.name); });

TEST_F(VFCurveBulk, AppendedAttributesShareTheKeyBeforeOrTheDefault)
{
    VFCurve curve;
    const OzmInt64 times[5] = {0, 10, 20, 30, 40};
    const OzmFloat values[5] = {1, 2, 3, 4, 5};
    const OzmUInt32 flags[5] = {kDefaultFlags, 0x0404, 0x0404, kDefaultFlags, 0x0404};
    const OzmUInt32 words[20] = {0,       0, kThirds, 0, 0,       0, kThirds, 0, 0,       0,
                                 kThirds, 0, 0,       0, kThirds, 0, 0,       0, kThirds, 0};
    const VFCurveKeyAttr* def = VFCurveKeyAttrPool::GetDefault();
    const int defaultRefs = VFCurveKeyAttrPool::GetRefCount(def);
    // In two calls: the second one's first key still looks at the key before.
    ASSERT_TRUE(curve.KeysAppend(3, times, values, flags, words));
    ASSERT_TRUE(curve.KeysAppend(2, times + 3, values + 3, flags + 3, words + 12));

    ASSERT_EQ(curve.KeyGetCount(), 5);
    const VFCurveKeyRecord* r[5];
    for (int i = 0; i < 5; ++i) r[i] = curve.KeyGetRecord(i);
    EXPECT_EQ(r[0]->mAttr, def);
    EXPECT_EQ(r[3]->mAttr, def);
    EXPECT_EQ(r[2]->mAttr, r[1]->mAttr);
    EXPECT_NE(r[4]->mAttr, r[2]->mAttr);
    EXPECT_EQ(VFCurveKeyAttrPool::GetRefCount(r[1]->mAttr), 2);
    EXPECT_EQ(VFCurveKeyAttrPool::GetRefCount(r[4]->mAttr), 1);
    EXPECT_EQ(VFCurveKeyAttrPool::GetRefCount(def), defaultRefs + 2);
    EXPECT_EQ(curve.KeyGetValue(4), 5.0f);
    EXPECT_EQ(curve.KeyGetTime(3).Get(), 30);

    // Out, the runs are the records the keys share.
    ASSERT_EQ(curve.KeyAttrRunCount(), 4);
    OzmUInt32 runFlags[4], runWords[16], counts[4];
    curve.KeysGetAttrRuns(runFlags, runWords, counts);
    EXPECT_EQ(std::vector<OzmUInt32>(runFlags, runFlags + 4),
              (std::vector<OzmUInt32>{kDefaultFlags, 0x0404, kDefaultFlags, 0x0404}));
    EXPECT_EQ(std::vector<OzmUInt32>(counts, counts + 4), (std::vector<OzmUInt32>{1, 2, 1, 1}));
    EXPECT_EQ(runWords[6], kThirds);
}

TEST_F(VFCurveBulk, AppendRefusesWhatTheCountCannotHold)
{
    VFCurve curve;
    const OzmInt64 times[2] = {0, 1};
    EXPECT_FALSE(curve.KeysAppend(-1, times, nullptr, nullptr, nullptr));
    ASSERT_TRUE(curve.KeysAppend(2, times, nullptr, nullptr, nullptr));
    EXPECT_FALSE(curve.KeysAppend(VFCurve::kMaxKeyCount - 1, times, nullptr, nullptr, nullptr));
    EXPECT_EQ(curve.KeyGetCount(), 2);
    EXPECT_TRUE(curve.KeysAppend(0, nullptr, nullptr, nullptr, nullptr));
}

struct RunCase
{
    const char* name;
    std::vector<OzmUInt32> flags;  // one word of flags per run, the data words all thirds
    std::vector<int> counts;
    int keys;
    // Per key: the run whose record it took (-1 the default record, -2 none).
    std::vector<int> owners;
    int assigned;
};

class VFCurveBulkRuns : public VFCurveBulk, public ::testing::WithParamInterface<RunCase>
{};

TEST_P(VFCurveBulkRuns, RunsShareAsEditingWouldLeaveThem)
{
    const RunCase& c = GetParam();
    VFCurve curve;
    std::vector<OzmInt64> times = Times(c.keys);
    ASSERT_TRUE(curve.KeysAppend(c.keys, times.data(), nullptr, nullptr, nullptr));
    std::vector<OzmUInt32> words;
    for (size_t j = 0; j < c.flags.size(); ++j) words.insert(words.end(), {0, 0, kThirds, 0});
    EXPECT_EQ(curve.KeysSetAttrRuns(0, int(c.flags.size()), c.flags.data(), words.data(), c.counts.data()), c.assigned);

    // The records taken, named by the first run that made each.
    const VFCurveKeyAttr* def = VFCurveKeyAttrPool::GetDefault();
    std::vector<const VFCurveKeyAttr*> made;
    std::vector<int> owners;
    for (int i = 0; i < c.keys; ++i)
    {
        const VFCurveKeyAttr* a = curve.KeyGetRecord(i)->mAttr;
        if (!a)
        {
            owners.push_back(-2);
            continue;
        }
        if (a == def)
        {
            owners.push_back(-1);
            continue;
        }
        size_t at = 0;
        while (at < made.size() && made[at] != a) ++at;
        if (at == made.size()) made.push_back(a);
        owners.push_back(int(at));
        EXPECT_EQ(curve.KeyGetFlags(i), a->mFlags);
    }
    EXPECT_EQ(owners, c.owners);
    // Each record counts exactly the keys that point at it.
    for (const VFCurveKeyAttr* a : made)
    {
        int users = 0;
        for (int i = 0; i < c.keys; ++i) users += curve.KeyGetRecord(i)->mAttr == a;
        EXPECT_EQ(VFCurveKeyAttrPool::GetRefCount(a), users);
    }
    // Keys left without a record go before the curve is used.
    std::vector<unsigned char> marks(size_t(c.keys));
    for (int i = 0; i < c.keys; ++i) marks[size_t(i)] = owners[size_t(i)] == -2;
    curve.RemoveMarkedKeys(marks.data());
    EXPECT_EQ(curve.KeyGetCount(), c.assigned);
}

INSTANTIATE_TEST_SUITE_P(
    Runs, VFCurveBulkRuns,
    ::testing::Values(
        // The first run keeps its own record even when it equals the default.
        RunCase{"first_run_equal_to_default_keeps_its_own", {kDefaultFlags, 0x0404}, {2, 1}, 3, {0, 0, 1}, 3},
        RunCase{"later_run_equal_to_default_shares_it", {0x0404, kDefaultFlags}, {1, 2}, 3, {0, -1, -1}, 3},
        RunCase{"equal_neighbour_runs_share_one_record", {0x0404, 0x0404, 0x0102}, {1, 2, 1}, 4, {0, 0, 0, 1}, 4},
        RunCase{"a_run_after_the_default_compares_with_the_default",
                {0x0404, kDefaultFlags, kDefaultFlags, 0x0404},
                {1, 1, 1, 1},
                4,
                {0, -1, -1, 1},
                4},
        RunCase{"empty_runs_are_skipped", {0x0404, 0x0102, 0x0404}, {1, 0, 1}, 2, {0, 0}, 2},
        RunCase{"runs_past_the_keys_are_cut", {0x0404, 0x0102}, {2, 5}, 3, {0, 0, 1}, 3},
        RunCase{"keys_past_the_runs_keep_none", {0x0404}, {2}, 4, {0, 0, -2, -2}, 2}),
    [](const ::testing::TestParamInfo<RunCase>& p) { return std::string(p.param.name); });

TEST_F(VFCurveBulk, ALoadIsNotReportedAsAChange)
{
    VFCurve curve;
    FillCurve(curve, {{0, 1}, {1, 2}}, kCubicAuto);
    const VFCurveStamp before = curve.GetEditStamp();
    curve.LoadBegin();
    EXPECT_EQ(curve.KeyGetCount(), 0);
    const OzmInt64 times[1] = {5};
    curve.KeysAppend(1, times, nullptr, nullptr, nullptr);
    curve.LoadEnd();
    EXPECT_EQ(curve.GetModifyDepth(), 0);
    EXPECT_EQ(curve.GetChangeCount(), 0);
    EXPECT_EQ(curve.GetChangeFlags(), 0u);
    // Caches built on the curve still see that it changed.
    EXPECT_FALSE(curve.GetEditStamp() == before);
}

// Without a codec's hooks the entry points store and read nothing.
TEST_F(VFCurveBulk, StorageWithoutHooksAnswersNothing)
{
    struct File : OzmAnimFieldIO
    {};
    const VFCurveStorageHooks* installed = VFCurveGetStorageHooks();
    VFCurveSetStorageHooks(nullptr);
    File file;
    VFCurve curve;
    FillCurve(curve, {{0, 1}}, kCubicAuto);
    VFCurveNode node("N", "N", nullptr, 0, 0);
    EXPECT_FALSE(curve.Store(file, false, false, 4009));
    EXPECT_FALSE(curve.Retrieve(file, false, false));
    EXPECT_EQ(VFCurve::RetrieveOrCreate(file, nullptr, false, false), nullptr);
    EXPECT_FALSE(node.Store(file, false, true, true, "Channel", true, 4005));
    EXPECT_EQ(VFCurveNode::RetrieveChannel(file, nullptr, false, true, false), nullptr);
    EXPECT_FALSE(VFCurveNode::RetrieveContent(&node, file, false, false, false));
    EXPECT_EQ(VFCurveNode::RetrieveLayerChannel(file, &node, false), nullptr);
    EXPECT_EQ(curve.KeyGetCount(), 1);
    VFCurveSetStorageHooks(installed);
}

}  // namespace
