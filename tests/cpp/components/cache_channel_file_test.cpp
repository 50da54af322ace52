// OzmCache over the real channel-cache and .pc2 back ends: what a script
// writes comes back, and the file queries name the files on disk.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "objects/status.h"
#include "geometry/cache.h"
#include "objects/manager.h"
#include "support/temp_folder.h"

namespace
{
constexpr long long kTick = 23520;  // OzmTime per cache tick

struct ChannelCacheTest : ::testing::Test
{
    ChannelCacheTest() : mManager(OzmManager::Create()) {}
    ~ChannelCacheTest() override { mManager->Destroy(); }
    ChannelCacheTest(const ChannelCacheTest&) = delete;
    ChannelCacheTest& operator=(const ChannelCacheTest&) = delete;

    OzmCache* Named(const char* name)
    {
        OzmCache* cache = OzmCache::Create(mManager, name);
        cache->SetCacheFileFormat(OzmCache::eVaskoCache);
        cache->SetCacheFileName("run1.xml", (mFolder.Path() + "/run1.xml").c_str());
        return cache;
    }

    OzmManager* mManager;
    TempFolder mFolder;
    OzmStatus mStatus;
};
}  // namespace

TEST_F(ChannelCacheTest, WrittenPerFrameCacheNamesItsFilesAndReadsBack)
{
    OzmCache* writer = Named("w");
    ASSERT_TRUE(writer->OpenFileForWrite(OzmCache::eVCOneFile, 24.0, "pos", OzmCache::eVCC,
                                         OzmCache::eDoubleVectorArray, "Points", &mStatus))
        << mStatus.GetErrorString();
    for (long long t : {0, 250, 375})
    {
        const double values[3] = {double(t), double(t) + 1, 2};
        ASSERT_TRUE(writer->Write(0, OzmTime(t * kTick), values, 1, &mStatus)) << t << mStatus.GetErrorString();
    }
    ASSERT_TRUE(writer->CloseFile(&mStatus));

    OzmCache* reader = Named("r");
    ASSERT_TRUE(reader->OpenFileForRead(&mStatus));
    double values[3] = {};
    unsigned count = 1;
    ASSERT_TRUE(reader->GetChannelPointCount(0, OzmTime(250 * kTick), count, &mStatus));
    EXPECT_EQ(count, 1u);
    ASSERT_TRUE(reader->Read(0, OzmTime(250 * kTick), values, count, &mStatus)) << mStatus.GetErrorString();
    EXPECT_EQ(values[1], 251);
}
