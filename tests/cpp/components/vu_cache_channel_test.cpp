/*
 * Checks how a vuCacheChannel keeps sample times and sample data, all in memory. Times reach the
 * channel through AddSampleTime, or through a start, end and rate set directly, and are then
 * queried by index, by exact time and by neighbour. A regular channel stands for a grid of times,
 * an irregular one for an explicit list, and the tests follow the switch from the first to the
 * second. The last test covers stored sample data, which is looked up by time.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "components/vu/vuCache/vu_cache_channel.h"
#include "vu_test_support.h"

namespace {

// Counts the index up until SampleTime refuses it, so the list shows what the channel enumerates
// without relying on SampleCount.
std::vector<int32_t> Times(const vuCacheChannel& channel)
{
    std::vector<int32_t> times;
    int32_t t = 0;
    for (uint32_t i = 0; channel.SampleTime(i, t); ++i) times.push_back(t);
    return times;
}

TEST(VuCacheChannel, TimesInStepsStayRegularUntilOneIsOffTheGrid)
{
    vuCacheChannel channel(Vu("points"), Vu("Points"), kVuFloatVectorArray);
    EXPECT_TRUE(channel.IsEmpty());
    EXPECT_EQ(channel.SampleCount(), 0u);
    EXPECT_FALSE(channel.HasSampleAt(0));
    EXPECT_EQ(channel.GetInterpolation(), kVuInterpolationLinear);

    // 250 and 500 set a step of 250, 750 continues it, and the repeated 500 already lies on the
    // grid, which leaves (750 - 250) / 250 + 1 = 3 samples.
    for (int32_t t : {250, 500, 750, 500}) channel.AddSampleTime(t);
    EXPECT_EQ(channel.GetSamplingType(), kVuSamplingRegular);
    EXPECT_EQ(channel.GetStartTime(), 250);
    EXPECT_EQ(channel.GetEndTime(), 750);
    EXPECT_EQ(channel.GetSamplingRate(), 250);
    EXPECT_EQ(channel.SampleCount(), 3u);

    // One step before the start extends the grid at the front, so the channel stays regular.
    channel.AddSampleTime(0);
    EXPECT_EQ(channel.GetSamplingType(), kVuSamplingRegular);
    EXPECT_EQ(Times(channel), (std::vector<int32_t>{0, 250, 500, 750}));

    // 600 is 100 past a grid time. The four grid times must survive the switch to irregular, with
    // 600 sorted in between.
    channel.AddSampleTime(600);
    EXPECT_EQ(channel.GetSamplingType(), kVuSamplingIrregular);
    EXPECT_EQ(Times(channel), (std::vector<int32_t>{0, 250, 500, 600, 750}));
    EXPECT_TRUE(channel.HasSampleAt(600));
    EXPECT_FALSE(channel.HasSampleAt(700));
    int32_t t = 0;
    // Both searches are strict: the time asked about is not an answer, so the first and last times
    // have no neighbour on their outer side.
    EXPECT_TRUE(channel.NextSampleTime(500, t));
    EXPECT_EQ(t, 600);
    EXPECT_TRUE(channel.PreviousSampleTime(750, t));
    EXPECT_EQ(t, 600);
    EXPECT_FALSE(channel.PreviousSampleTime(0, t));
    EXPECT_FALSE(channel.NextSampleTime(750, t));

    vuCacheChannel once(Vu("once"), Vu(""), kVuInt32Array);
    // A single distinct time has no step, so the rate is 0, yet it still counts as one sample.
    once.AddSampleTime(100);
    once.AddSampleTime(100);
    EXPECT_EQ(once.GetStartTime(), 100);
    EXPECT_EQ(once.GetEndTime(), 100);
    EXPECT_EQ(once.GetSamplingRate(), 0);
    EXPECT_EQ(once.SampleCount(), 1u);
    EXPECT_EQ(once.GetInterpolation(), kVuInterpolationPrevious);
}

struct StepCase
{
    const char* name;
    bool next;
    int32_t time;
    bool found;
    int32_t expected;
};

std::ostream& operator<<(std::ostream& o, const StepCase& c)
{
    return o << c.name;
}

class VuCacheChannelSteps : public ::testing::TestWithParam<StepCase>
{};

TEST_P(VuCacheChannelSteps, OnTheGrid0To1000By250)
{
    vuCacheChannel channel(Vu("c"), Vu(""), kVuDoubleArray);
    channel.SetStartTime(0);
    channel.SetEndTime(1000);
    channel.SetSamplingRate(250);
    // Matches no expected time, so a call that reports success without setting t fails the
    // comparison.
    int32_t t = -12345;
    const StepCase& c = GetParam();
    bool found = c.next ? channel.NextSampleTime(c.time, t) : channel.PreviousSampleTime(c.time, t);
    EXPECT_EQ(found, c.found);
    if (c.found)
    {
        EXPECT_EQ(t, c.expected);
    }
}

// Times outside the grid snap to its nearer end: after -5 comes 0, and before 1200 comes 1000. The
// -5 case matters because -5 / 250 truncates to 0, so quotient plus one would skip the start.
INSTANTIATE_TEST_SUITE_P(Table, VuCacheChannelSteps,
                         ::testing::Values(StepCase{"next_on_grid", true, 250, true, 500},
                                           StepCase{"next_between", true, 260, true, 500},
                                           StepCase{"next_before_start", true, -5, true, 0},
                                           StepCase{"next_at_end", true, 1000, false, 0},
                                           StepCase{"previous_on_grid", false, 250, true, 0},
                                           StepCase{"previous_between", false, 260, true, 250},
                                           StepCase{"previous_at_start", false, 0, false, 0},
                                           StepCase{"previous_after_end", false, 1200, true, 1000}),
                         [](const ::testing::TestParamInfo<StepCase>& param) { return std::string(param.param.name); });

// A description may declare a regular channel without a step: no grid
// arithmetic may divide by it.
TEST(VuCacheChannel, RegularWithoutAStepAnswersNoTimes)
{
    for (int32_t rate : {0, -250})
    {
        vuCacheChannel channel(Vu("c"), Vu(""), kVuDoubleArray);
        channel.SetStartTime(0);
        channel.SetEndTime(1000);
        channel.SetSamplingRate(rate);
        int32_t t = 0;
        EXPECT_EQ(channel.SampleCount(), 0u);
        EXPECT_TRUE(channel.IsEmpty());
        EXPECT_FALSE(channel.HasSampleAt(500));
        EXPECT_FALSE(channel.NextSampleTime(100, t));
        EXPECT_FALSE(channel.PreviousSampleTime(100, t));
        // Adding a time turns the declared start and end into real samples beside the new one.
        channel.AddSampleTime(300);
        EXPECT_EQ(channel.GetSamplingType(), kVuSamplingIrregular);
        EXPECT_EQ(Times(channel), (std::vector<int32_t>{0, 300, 1000}));
    }
}

TEST(VuCacheChannel, StoreReplacesByTimeAndCopiesOnlyMatchingCounts)
{
    vuCacheChannel channel(Vu("p"), Vu("Points"), kVuFloatVectorArray);
    const float first[6] = {1, 2, 3, 4, 5, 6};
    const float second[6] = {7, 8, 9, 10, 11, 12};
    ASSERT_TRUE(channel.StoreSample(first, 2, 500));
    // Stored after 500 but sorted before it, which is why 500 is found at index 1 below.
    ASSERT_TRUE(channel.StoreSample(first, 1, 250));
    ASSERT_TRUE(channel.StoreSample(second, 2, 500));
    EXPECT_EQ(channel.StoredSampleCount(), 2u);
    size_t index = 9;
    EXPECT_TRUE(channel.FindStoredSample(500, index));
    EXPECT_EQ(index, 1u);
    EXPECT_FALSE(channel.FindStoredSample(750, index));

    float out[6] = {};
    // Two elements are stored at 500, so a request for one fails and leaves the buffer untouched.
    EXPECT_FALSE(channel.CopyStoredSample(out, 1, 500));
    EXPECT_EQ(out[0], 0.0f);
    ASSERT_TRUE(channel.CopyStoredSample(out, 2, 500));
    EXPECT_EQ(out[0], 7.0f);
    EXPECT_EQ(out[5], 12.0f);

    // The list names the times to keep: 250 goes, a repeat changes nothing, and an empty list
    // drops all samples.
    vuTimeList keep{500};
    channel.DropStoredSampleNotIn(keep);
    EXPECT_EQ(channel.StoredSampleCount(), 1u);
    EXPECT_TRUE(channel.FindStoredSample(500, index));
    channel.DropStoredSampleNotIn(keep);
    EXPECT_EQ(channel.StoredSampleCount(), 1u);
    channel.DropStoredSampleNotIn(vuTimeList());
    EXPECT_EQ(channel.StoredSampleCount(), 0u);

    // kVuDouble is not an array type, and storing is refused even for one element.
    vuCacheChannel single(Vu("d"), Vu(""), kVuDouble);
    double value = 1.0;
    EXPECT_FALSE(single.StoreSample(&value, 1, 0));
}

}  // namespace
