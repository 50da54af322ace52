// Runs of equal names found by hash: every run of a sorted list as a scan
// finds it, whatever the names share, and nothing for names not there.

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "fileio/collada/collada_name_runs.h"

TEST(ColladaNameRuns, EveryRunAsAScanFindsIt)
{
    // Runs of one to three entries; names that are prefixes of others,
    // differ in one digit, or are empty. Enough of them for probes to meet.
    std::vector<std::string> texts = {"", "", "n", "n/", "n/a", "n/a", "n/a", "n/b"};
    for (int i = 0; i < 300; ++i)
        texts.insert(texts.end(), size_t(1 + i % 3), "joint" + std::to_string(i) + "/transform");
    std::sort(texts.begin(), texts.end());
    std::vector<const char*> names;
    for (const std::string& text : texts) names.push_back(text.c_str());
    OzmColladaNameRuns runs;
    runs.Build(names);
    for (const std::string& text : texts)
    {
        const int scanFirst = int(std::lower_bound(texts.begin(), texts.end(), text) - texts.begin());
        const int scanLast = int(std::upper_bound(texts.begin(), texts.end(), text) - texts.begin());
        int first = -1, last = -1;
        runs.Find(text.c_str(), first, last);
        EXPECT_EQ(first, scanFirst) << text;
        EXPECT_EQ(last, scanLast) << text;
    }
    for (const char* absent : {"joint300/transform", "joint1/transfor", "n/c", "N", "joint01/transform"})
    {
        int first = -1, last = -1;
        runs.Find(absent, first, last);
        EXPECT_EQ(first, last) << absent;
    }
    // Built again, none of the old runs stays.
    runs.Build({});
    int first = -1, last = -1;
    runs.Find("n/a", first, last);
    EXPECT_EQ(first, last);
}
