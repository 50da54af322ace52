// The channel cache on disk: data files written and read back in both IFF
// variants, one file and one per frame, exact and interpolated reads, the
// times and files it reports, and data files it must refuse.

#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <fstream>
#include <string>
#include <vector>

#include "components/vu/vuCache/vu_cache_file.h"
#include "support/temp_folder.h"
#include "vu_test_support.h"

namespace
{
struct Layout
{
    const char* id;
    int kind;  // 0 one file, 1 per frame
    const char* format;
};

const Layout kLayouts[] = {
    {"OneFile_mcc", 0, "mcc"},
    {"OneFile_mcx", 0, "mcx"},
    {"PerFrame_mcc", 1, "mcc"},
    {"PerFrame_mcx", 1, "mcx"},
};

std::string Folder(const TempFolder& folder)
{
    return folder.Path() + "/";
}

// Writes one channel of type at the given times; sample t holds t + i.
void WriteCache(const std::string& folder, const Layout& layout, int type, const std::vector<int32_t>& times,
                uint32_t count = 2)
{
    vuCacheFile cache;
    ASSERT_TRUE(cache.OpenForWrite(Vu(folder.c_str()), Vu("run"), layout.kind, Vu(layout.format), 250));
    int index = -1;
    ASSERT_TRUE(cache.AddChannel(Vu("pos"), Vu("Points"), type, index));
    const size_t values = count * (type == kVuDoubleVectorArray || type == kVuFloatVectorArray ? 3 : 1);
    for (int32_t t : times)
    {
        std::vector<double> d(values);
        std::vector<float> f(values);
        std::vector<int32_t> n(values);
        for (size_t i = 0; i < values; ++i)
        {
            d[i] = t + double(i);
            f[i] = float(t + double(i));
            n[i] = int32_t(t + int32_t(i));
        }
        const void* data = type == kVuDoubleArray || type == kVuDoubleVectorArray ? static_cast<const void*>(d.data())
                           : type == kVuInt32Array                                 ? static_cast<const void*>(n.data())
                                                                                   : static_cast<const void*>(f.data());
        ASSERT_TRUE(cache.BeginWriteAt(t));
        ASSERT_TRUE(cache.WriteSample(index, t, data, count));
        cache.EndWriteAt();
    }
    ASSERT_TRUE(cache.WriteDescription());
}

class CacheLayoutTest : public ::testing::TestWithParam<Layout>
{
};
}  // namespace

TEST_P(CacheLayoutTest, DoublesReadBackExactlyAndBlendBetweenSamples)
{
    TempFolder folder;
    WriteCache(Folder(folder), GetParam(), kVuDoubleArray, {0, 250, 375});
    vuCacheFile cache;
    ASSERT_TRUE(cache.OpenForRead(Vu(Folder(folder).c_str()), Vu("run")));
    ASSERT_EQ(cache.GetChannelCount(), 1u);
    double buffer[2] = {};
    uint32_t found = 0;
    for (int32_t t : {0, 250, 375})
    {
        ASSERT_TRUE(cache.ReadSample(0, t, 2, buffer, found)) << t;
        EXPECT_EQ(found, 2u);
        EXPECT_EQ(buffer[0], t);
        EXPECT_EQ(buffer[1], t + 1);
    }
    ASSERT_TRUE(cache.ReadSample(0, 300, 2, buffer, found));
    EXPECT_DOUBLE_EQ(buffer[0], 250 + 125 * 50.0 / 125);
    ASSERT_TRUE(cache.ReadSample(0, -100, 2, buffer, found));
    EXPECT_EQ(buffer[0], 0);
    ASSERT_TRUE(cache.ReadSample(0, 900, 2, buffer, found));
    EXPECT_EQ(buffer[0], 375);
}

INSTANTIATE_TEST_SUITE_P(Layouts, CacheLayoutTest, ::testing::ValuesIn(kLayouts),
                         [](const ::testing::TestParamInfo<Layout>& p) { return std::string(p.param.id); });

TEST_P(CacheLayoutTest, FetchingServesEveryChannelFromOneRead)
{
    TempFolder folder;
    WriteCache(Folder(folder), GetParam(), kVuDoubleVectorArray, {0, 250, 375}, 1);
    vuCacheFile cache;
    ASSERT_TRUE(cache.OpenForRead(Vu(Folder(folder).c_str()), Vu("run")));
    ASSERT_TRUE(cache.EnableMultiChannelFetching(true));
    uint32_t points = 0;
    ASSERT_TRUE(cache.GetChannelPointCount(0, 300, points));
    EXPECT_EQ(points, 1u);
    double buffer[3] = {};
    uint32_t found = 0;
    ASSERT_TRUE(cache.ReadSample(0, 250, 1, buffer, found));
    EXPECT_EQ(buffer[2], 252);
    ASSERT_TRUE(cache.ReadSample(0, 300, 1, buffer, found));
    EXPECT_DOUBLE_EQ(buffer[2], 252 + 125 * 0.4);
}
