/*
 * Checks the progress counter and the statistics table that file reading and writing can report
 * through. The progress tests feed steps into an object and compare the percentage, the status
 * text and the reports its callback hears, including cancelling, resetting, copying and polling
 * from a second thread. Heard and Listen record those reports and supply the callback's answer.
 * The statistics tests check index bounds and that copies outlive their source.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <string>
#include <thread>
#include <vector>

#include "fileio/progress.h"
#include "fileio/statistics.h"

namespace {
// What the callback was told, in order, and the answer it gives back; setting answer to false
// makes the next report cancel the progress.
struct Heard
{
    std::vector<float> percents;
    std::vector<std::string> texts;
    bool answer = true;
};

// The void pointer must be the Heard registered together with this function. The status is stored
// as a std::string, so it must not be null here.
bool Listen(void* args, float percent, const char* status)
{
    Heard* heard = static_cast<Heard*>(args);
    heard->percents.push_back(percent);
    heard->texts.push_back(status);
    return heard->answer;
}
}  // namespace

TEST(OzmProgress, ValueStaysWithinZeroAndTheTotal)
{
    struct Case
    {
        const char* name;
        float total;
        std::vector<float> steps;
        float percent;
    };
    // Steps are in units of the total while the result is in percent: a step of 2 with a total of
    // 8 gives 25. A total of zero or less reads as 100 percent, so there is no division by zero to
    // define.
    const Case cases[] = {
        {"fresh", 100.0f, {}, 0.0f},
        {"step", 100.0f, {25.0f}, 25.0f},
        {"below zero", 100.0f, {30.0f, -50.0f}, 0.0f},
        {"past the total", 100.0f, {500.0f}, 100.0f},
        {"other total", 8.0f, {2.0f}, 25.0f},
        {"zero total", 0.0f, {}, 100.0f},
        {"negative total is zero", -5.0f, {3.0f}, 100.0f},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        OzmProgress progress;
        progress.SetTotal(c.total);
        for (float step : c.steps) progress.Update(step, "working");
        EXPECT_FLOAT_EQ(progress.GetProgress(), c.percent);
    }
}

TEST(OzmProgress, StatusTextFollowsTheLastUpdate)
{
    OzmProgress progress;
    OzmString status;
    progress.Update(10.0f, "first");
    progress.GetProgress(&status);
    EXPECT_STREQ(status.Buffer(), "first");
    // A null status clears the text instead of keeping "first".
    progress.Update(10.0f, nullptr);
    progress.GetProgress(&status);
    EXPECT_STREQ(status.Buffer(), "");
}

TEST(OzmProgress, CallbackHearsOnlyStepsBeyondTheThreshold)
{
    OzmProgress progress;
    Heard heard;
    progress.SetProgressCallback(Listen, &heard);
    progress.SetThreshold(10.0f);  // 10 of the total of 100
    progress.Update(5.0f, "a");
    progress.Update(5.0f, "b");  // 10 since the last report: not more
    progress.Update(1.0f, "c");  // 11
    progress.Update(10.0f, "d");
    progress.Update(0.5f, "e");  // 10.5
    // The callback gets the running percentage, not the step. After the report at 11, "d" reaches
    // 21, exactly 10 further and so silent; "e" reaches 21.5 and is heard.
    EXPECT_EQ(heard.percents, (std::vector<float>{11.0f, 21.5f}));
    EXPECT_EQ(heard.texts, (std::vector<std::string>{"c", "e"}));

    // A threshold above 100 percent is the whole total.
    progress.Reset();
    heard.percents.clear();
    progress.SetThreshold(150.0f);
    // One step of the whole total is not more than a threshold of the whole total, so even this is
    // silent.
    progress.Update(100.0f, "all");
    EXPECT_TRUE(heard.percents.empty());
}

TEST(OzmProgress, CallbackAnsweringFalseCancels)
{
    OzmProgress progress;
    Heard heard;
    heard.answer = false;
    progress.SetProgressCallback(Listen, &heard);
    progress.Update(20.0f, "step");
    EXPECT_TRUE(progress.IsCanceled());
    // Once cancelled, an update changes neither the value nor the list of reports, so one report
    // remains.
    progress.Update(20.0f, "ignored");
    EXPECT_FLOAT_EQ(progress.GetProgress(), 20.0f);
    EXPECT_EQ(heard.percents.size(), 1u);
    // Complete still finishes and reports 100 percent.
    EXPECT_FALSE(progress.Complete("done"));
    EXPECT_FLOAT_EQ(progress.GetProgress(), 100.0f);
    EXPECT_EQ(heard.percents.back(), 100.0f);
    EXPECT_EQ(heard.texts.back(), "done");
}

TEST(OzmProgress, CancelStopsUpdatesUntilReset)
{
    OzmProgress progress;
    progress.SetTotal(50.0f);
    progress.Update(10.0f, "x");
    progress.Cancel();
    progress.Update(10.0f, "y");
    // 10 of 50 is 20 percent; the second step came after Cancel and does not count.
    EXPECT_FLOAT_EQ(progress.GetProgress(), 20.0f);
    EXPECT_TRUE(progress.Complete(nullptr));  // no callback
    EXPECT_FLOAT_EQ(progress.GetProgress(), 100.0f);
    progress.Reset();
    EXPECT_FALSE(progress.IsCanceled());
    EXPECT_FLOAT_EQ(progress.GetProgress(), 0.0f);
    progress.Update(10.0f, "z");
    EXPECT_FLOAT_EQ(progress.GetProgress(), 20.0f);  // the total stayed 50
}

TEST(OzmProgress, PollingFromAnotherThreadSeesConsistentValues)
{
    // A worker advances the progress, with a callback, while this thread
    // polls value and text; every text read is one the worker wrote.
    OzmProgress progress;
    progress.SetTotal(10000.0f);
    // Atomic because the worker's updates raise it inside the callback. The lambda captures
    // nothing, as it must convert to a plain function pointer, so the counter travels through
    // args.
    std::atomic<int> calls{0};
    progress.SetProgressCallback(
        [](void* args, float, const char*) {
            ++*static_cast<std::atomic<int>*>(args);
            return true;
        },
        &calls);
    std::atomic<bool> done{false};
    std::thread worker([&] {
        for (int i = 0; i < 10000; ++i) progress.Update(1.0f, (i & 1) ? "odd step" : "even step");
        done = true;
    });
    OzmString status;
    float last = 0.0f;
    // The loop may run many times or not at all, depending on the scheduling; the checks after the
    // join hold either way.
    while (!done)
    {
        const float now = progress.GetProgress(&status);
        EXPECT_GE(now, last);
        last = now;
        EXPECT_TRUE(status.IsEmpty() || status == "odd step" || status == "even step") << status.Buffer();
    }
    worker.join();
    EXPECT_FLOAT_EQ(progress.GetProgress(), 100.0f);
    // Each step is 0.01 percent, so this asks that the default threshold lets more than 50 of the
    // 10000 steps through.
    EXPECT_GT(calls.load(), 50);
}

TEST(OzmProgress, CopyKeepsTheValues)
{
    OzmProgress progress;
    progress.SetTotal(200.0f);
    progress.Update(50.0f, "half way");
    OzmProgress copy(progress);
    OzmString status;
    EXPECT_FLOAT_EQ(copy.GetProgress(&status), 25.0f);
    EXPECT_STREQ(status.Buffer(), "half way");
    // Moves the copy alone; the original must stay at 25 percent.
    copy.Update(50.0f, "on");
    EXPECT_FLOAT_EQ(progress.GetProgress(), 25.0f);
}

TEST(OzmStatistics, ItemPairsOutsideTheTableLeaveTheOutputsAlone)
{
    OzmStatistics statistics;
    OzmString name("untouched");
    int count = 42;
    EXPECT_EQ(statistics.GetNbItems(), 0);
    EXPECT_FALSE(statistics.GetItemPair(0, name, count));
    statistics.AddItem("Model", 3);
    statistics.AddItem("Geometry", 2);
    // With two items the valid indexes are 0 and 1, so these are the nearest ones outside on both
    // sides.
    for (int index : {-1, 2})
    {
        EXPECT_FALSE(statistics.GetItemPair(index, name, count));
        EXPECT_STREQ(name.Buffer(), "untouched");
        EXPECT_EQ(count, 42);
    }
    ASSERT_TRUE(statistics.GetItemPair(1, name, count));
    EXPECT_STREQ(name.Buffer(), "Geometry");
    EXPECT_EQ(count, 2);
    statistics.Reset();
    EXPECT_EQ(statistics.GetNbItems(), 0);
}

TEST(OzmStatistics, CopiesOwnTheirNames)
{
    OzmStatistics* source = new OzmStatistics;
    source->AddItem("Model", 3);
    OzmStatistics copy(*source);
    OzmStatistics assigned;
    assigned.AddItem("old", 1);
    assigned = *source;
    // Assigning to itself must not free the names before they are copied.
    assigned = assigned;
    // Deleted before the checks, so a copy that shared its names with the source would now read
    // freed memory.
    delete source;
    OzmString name;
    int count = 0;
    for (OzmStatistics* statistics : {&copy, &assigned})
    {
        ASSERT_EQ(statistics->GetNbItems(), 1);
        ASSERT_TRUE(statistics->GetItemPair(0, name, count));
        EXPECT_STREQ(name.Buffer(), "Model");
        EXPECT_EQ(count, 3);
    }
}
