// The CPUs a process may use: its affinity mask and its control group's
// quota, whichever is smaller.

#include <gtest/gtest.h>

#include <sched.h>

#include <thread>

#include "platform/usable_cpus.h"

TEST(OzmPlatformUsableCpus, QuotasRoundUpToWholeCpus)
{
    struct Case
    {
        const char* text;
        int cpus;
    };
    for (Case c : {Case{"max 100000", 0}, Case{"200000 100000", 2}, Case{"150000 100000", 2}, Case{"50000 100000", 1},
                   Case{"", 0}, Case{"0 100000", 0}, Case{"100000 0", 0}})
        EXPECT_EQ(OzmPlatformCpusOfQuotaV2(c.text), c.cpus) << '"' << c.text << '"';
    EXPECT_EQ(OzmPlatformCpusOfQuotaV1("-1", "100000"), 0);
    EXPECT_EQ(OzmPlatformCpusOfQuotaV1("250000", "100000"), 3);
    EXPECT_EQ(OzmPlatformCpusOfQuotaV1("", ""), 0);
}

// Affinity is per thread: a thread pinned to one CPU is told one, whatever
// the machine has, and the others keep seeing theirs.
TEST(OzmPlatformUsableCpus, FollowsTheAffinityMask)
{
    int all = OzmPlatformUsableCpus();
    EXPECT_GE(all, 1);
    EXPECT_LE(all, int(std::thread::hardware_concurrency()));
    int pinned = 0;
    std::thread([&] {
        cpu_set_t mask;
        CPU_ZERO(&mask);
        ASSERT_EQ(sched_getaffinity(0, sizeof mask, &mask), 0);
        int first = 0;
        while (!CPU_ISSET(first, &mask)) ++first;
        CPU_ZERO(&mask);
        CPU_SET(first, &mask);
        ASSERT_EQ(sched_setaffinity(0, sizeof mask, &mask), 0);
        pinned = OzmPlatformUsableCpus();
    }).join();
    EXPECT_EQ(pinned, 1);
    EXPECT_EQ(OzmPlatformUsableCpus(), all);
}
