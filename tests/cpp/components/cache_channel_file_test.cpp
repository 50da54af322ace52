// OzmCache over the real channel-cache and .pc2 back ends: what a script
// writes comes back, and the file queries name the files on disk.

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <tuple>
#include <vector>

#include "components/cache/cache_channel_file.h"
#include "fileio/cache/cache_pc2.h"
#include "geometry/cache.h"
#include "objects/manager.h"
#include "objects/status.h"
#include "support/file_size_limit.h"
#include "support/temp_folder.h"

namespace {
constexpr long long kTick = 23520;  // OzmTime per cache tick

// The destructor body runs before the members are destroyed, so the manager goes while mFolder
// still exists. Copying is deleted because two copies would both destroy the same manager.
struct ChannelCacheTest : ::testing::Test
{
    ChannelCacheTest() : mManager(OzmManager::Create()) {}
    ~ChannelCacheTest() override { mManager->Destroy(); }
    ChannelCacheTest(const ChannelCacheTest&) = delete;
    ChannelCacheTest& operator=(const ChannelCacheTest&) = delete;

    // Takes a new cache object under the manager and points it at run1.xml in the test's folder.
    // The argument names the object, not the file, so "w" and "r" share the same files and one can
    // read what the other wrote.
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
    // The gaps are uneven, 250 and then 125 ticks, so a reader that assumed a fixed step would
    // miss a sample. The values carry their own time: t = 250 stores 250, 251, 2.
    for (long long t : {0, 250, 375})
    {
        const double values[3] = {double(t), double(t) + 1, 2};
        ASSERT_TRUE(writer->Write(0, OzmTime(t * kTick), values, 1, &mStatus)) << t << mStatus.GetErrorString();
    }
    // The writer has to be closed before the reader opens the same files, or the reader could meet
    // unfinished ones.
    ASSERT_TRUE(writer->CloseFile(&mStatus));

    OzmCache* reader = Named("r");
    ASSERT_TRUE(reader->OpenFileForRead(&mStatus));
    double values[3] = {};
    unsigned count = 1;
    ASSERT_TRUE(reader->GetChannelPointCount(0, OzmTime(250 * kTick), count, &mStatus));
    EXPECT_EQ(count, 1u);
    ASSERT_TRUE(reader->Read(0, OzmTime(250 * kTick), values, count, &mStatus)) << mStatus.GetErrorString();
    // 251 is 250 + 1, which the samples at 0 and 375 can't give: they hold 1 and 376 here.
    EXPECT_EQ(values[1], 251);
}

// A cache's files go beside the names they are written to: links there are
// replaced, never written through, and a write cut short leaves the files
// that were there.
TEST_F(ChannelCacheTest, FilesReplaceLinksAndSurviveAWriteCutShort)
{
    const std::string victim = mFolder / "victim";
    ASSERT_TRUE(WriteBytes(victim, "not a cache"));
    // Both names the cache writes to start out as links to the victim, so writing through either
    // one would change the victim's bytes.
    for (const char* name : {"run1.xml", "run1.mc"}) std::filesystem::create_symlink(victim, mFolder / name);
    // Writes the given number of samples, 250 ticks apart, with a new cache object per call. A
    // failed write ends the loop, but the cache is still closed and destroyed, so the next call
    // and the checks on disk meet no open writer.
    auto write = [&](long long frames) {
        OzmCache* writer = Named("w");
        bool ok = writer->OpenFileForWrite(OzmCache::eVCOneFile, 24.0, "pos", OzmCache::eVCC,
                                           OzmCache::eDoubleVectorArray, "Points", &mStatus);
        for (long long t = 0; t < frames && ok; ++t)
        {
            const double values[3] = {double(t), double(t) + 1, 2};
            ok = writer->Write(0, OzmTime(t * 250 * kTick), values, 1, &mStatus);
        }
        writer->CloseFile(&mStatus);
        writer->Destroy();
        return ok;
    };
    ASSERT_TRUE(write(3)) << mStatus.GetErrorString();
    EXPECT_EQ(ReadBytes(victim), "not a cache");
    // symlink_status looks at the name itself and does not follow a link. A plain status call
    // would report a regular file even if the link to the victim were still there.
    for (const char* name : {"run1.xml", "run1.mc"})
        EXPECT_TRUE(std::filesystem::is_regular_file(std::filesystem::symlink_status(mFolder / name))) << name;
    const std::string data = ReadBytes(mFolder / "run1.mc");
    const std::string description = ReadBytes(mFolder / "run1.xml");
    {
        // The limit is half the size of the three-sample data file, so 300 samples can't fit. It
        // holds for this block alone. The result of write is not looked at, because what counts is
        // that the old files are unchanged afterwards.
        FileSizeLimit limit(data.size() / 2);
        write(300);
    }
    EXPECT_EQ(ReadBytes(mFolder / "run1.mc"), data);
    EXPECT_EQ(ReadBytes(mFolder / "run1.xml"), description);
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(mFolder.Path()))
        names.push_back(entry.path().filename().string());
    // directory_iterator gives no fixed order, so the names are sorted before comparing. The exact
    // list also shows that the failed write left no extra file behind.
    std::sort(names.begin(), names.end());
    EXPECT_EQ(names, (std::vector<std::string>{"run1.mc", "run1.xml", "victim"}));

    // The .pc2 back end alike.
    const std::string pc2Path = mFolder / "run1.pc2";
    std::filesystem::create_symlink(victim, pc2Path);
    {
        // The block ends before the checks, so the destructor finishes the file without a call to
        // Close. The 32 bytes are the header alone: 5 points and 10 samples are declared, but no
        // sample is written.
        OzmCachePc2 pc2;
        ASSERT_TRUE(pc2.Open(pc2Path.c_str(), true));
        ASSERT_TRUE(pc2.WriteHeader(5, 10, 0.0f, 1.0f));
    }
    EXPECT_EQ(ReadBytes(victim), "not a cache");
    EXPECT_TRUE(std::filesystem::is_regular_file(std::filesystem::symlink_status(pc2Path)));
    EXPECT_EQ(std::filesystem::file_size(pc2Path), 32u);
}

TEST(CachePc2, RefusedHeadersWriteNothingAndAWrittenHeaderReadsBack)
{
    TempFolder folder;
    const std::string path = folder.Path() + "/a.pc2";
    {
        OzmCachePc2 pc2;
        ASSERT_TRUE(pc2.Open(path.c_str(), true));
        // A negative point count, a sample rate of zero and a negative sample count are refused in
        // turn. The object stays open in between, so each call is judged on its own arguments.
        EXPECT_FALSE(pc2.WriteHeader(-1, 10, 0.0f, 1.0f));
        EXPECT_FALSE(pc2.WriteHeader(5, 10, 0.0f, 0.0f));
        EXPECT_FALSE(pc2.WriteHeader(5, -1, 0.0f, 1.0f));
        pc2.Close();
        EXPECT_FALSE(std::filesystem::exists(path)) << "no empty file is left";
        // A second Close does no harm, and with nothing open even a valid header is refused.
        pc2.Close();
        EXPECT_FALSE(pc2.WriteHeader(5, 10, 0.0f, 1.0f));
    }
    {
        OzmCachePc2 pc2;
        ASSERT_TRUE(pc2.Open(path.c_str(), true));
        ASSERT_TRUE(pc2.WriteHeader(5, 10, 3.5f, 1.0f));
    }
    EXPECT_EQ(std::filesystem::file_size(path), 32u);
    OzmCachePc2 pc2;
    ASSERT_TRUE(pc2.Open(path.c_str(), false));
    EXPECT_EQ(pc2.GetVersion(), 1);
    EXPECT_EQ(pc2.GetPointCount(), 5);
    EXPECT_EQ(pc2.GetSampleCount(), 10);
    EXPECT_EQ(pc2.GetStartFrame(), 3.5f);
    EXPECT_EQ(pc2.GetSampleRate(), 1.0f);
    EXPECT_FALSE(pc2.Open("", false));
}

// A header cut short refuses the file; the fields read before the cut are
// taken, those after it keep what the previous file gave.
TEST(CachePc2, HeaderCutShortKeepsTheFieldsBeforeTheCut)
{
    TempFolder folder;
    const std::string full = folder.Path() + "/full.pc2";
    const std::string other = folder.Path() + "/other.pc2";
    // The two files differ in all four fields, so a value read later tells which file it came
    // from.
    for (const auto& [path, points, samples, start, rate] :
         {std::tuple{full, 5, 10, 3.5f, 1.0f}, std::tuple{other, 7, 9, 2.5f, 4.0f}})
    {
        OzmCachePc2 pc2;
        ASSERT_TRUE(pc2.Open(path.c_str(), true));
        ASSERT_TRUE(pc2.WriteHeader(points, samples, start, rate));
    }
    const std::string header = ReadBytes(full);
    ASSERT_EQ(header.size(), 32u);
    // There is no column for samples: that field ends at byte 32 and the longest cut is 31, so the
    // count stays at 9, as in the other file.
    struct Case
    {
        size_t length;
        int points;
        float start;
        float rate;
    };
    // Fields after the version: points at 16, start at 20, rate at 24,
    // samples at 28.
    for (const Case& c :
         {Case{15, 7, 2.5f, 4.0f}, Case{20, 5, 2.5f, 4.0f}, Case{27, 5, 3.5f, 4.0f}, Case{31, 5, 3.5f, 1.0f}})
    {
        // A field counts as read only when its four bytes are there. Length 20 ends right after
        // the points, giving 5 with the old start 2.5. Length 27 lacks the last byte of the rate,
        // so the start becomes 3.5 while the rate stays 4.
        const std::string cut = folder.Path() + "/cut.pc2";
        ASSERT_TRUE(WriteBytes(cut, header.substr(0, c.length)));
        OzmCachePc2 pc2;
        // The same object opens the whole file first, so that there are earlier values for the
        // failed open to keep.
        ASSERT_TRUE(pc2.Open(other.c_str(), false));
        EXPECT_FALSE(pc2.Open(cut.c_str(), false)) << c.length;
        EXPECT_EQ(pc2.GetPointCount(), c.points) << c.length;
        EXPECT_EQ(pc2.GetStartFrame(), c.start) << c.length;
        EXPECT_EQ(pc2.GetSampleRate(), c.rate) << c.length;
        EXPECT_EQ(pc2.GetSampleCount(), 9) << c.length;
    }
}

TEST(CacheChannelFile, AdapterAnswersBeforeAndWithoutFiles)
{
    OzmCacheChannelFile adapter;
    EXPECT_FALSE(adapter.IsOneFile());
    int start = 0;
    EXPECT_FALSE(adapter.GetChannelStartTime(0, start));
    TempFolder folder;
    // Opening for reading fails when the file is missing and must not create one. The folder is
    // passed with its trailing slash.
    EXPECT_FALSE(adapter.OpenFileForRead("none", (folder.Path() + "/").c_str()));
    EXPECT_TRUE(std::filesystem::is_empty(folder.Path()));
    OzmString name;
    // The names given to the failed open are kept: folder, "none" and the added ".xml" make up the
    // data file name.
    ASSERT_TRUE(adapter.GetCacheDataFileName(0, name));
    EXPECT_EQ(std::string(name.Buffer()), folder.Path() + "/none.xml");
}
