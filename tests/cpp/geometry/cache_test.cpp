// OzmCache: its properties and failure texts without a back end, the time
// units, and every operation over the in-memory back ends of
// support/fake_cache_backends.h.

#include <gtest/gtest.h>

#include <climits>
#include <limits>
#include <string>
#include <vector>

#include "base/path_utils.h"
#include "geometry/cache.h"
#include "geometry/cache_backends.h"
#include "objects/manager.h"
#include "objects/status.h"
#include "support/fake_cache_backends.h"
#include "support/temp_folder.h"

namespace {
constexpr const char* kInvalidFormat = "Invalid/unspecified cache format";
// Closed caches have other texts too: GetChannelIndex says "Cache file not open!" and
// GetCacheDataFileName says "The cache file can not be opened", so this constant does not fit
// those checks.
constexpr const char* kNotOpened = "Cache file not opened";

// One status object serves all the calls of a test. Some tests put a stale error in it first, to
// see whether a call clears it, replaces it or leaves it alone.
struct CacheTest : ::testing::Test
{
    // mCache is created from mManager, so mManager must stay declared first.
    CacheTest() : mManager(OzmManager::Create()), mCache(OzmCache::Create(mManager, "cache")) {}
    ~CacheTest() override { mManager->Destroy(); }
    CacheTest(const CacheTest&) = delete;
    CacheTest& operator=(const CacheTest&) = delete;

    std::string Text() const { return mStatus.GetErrorString(); }
    // A channel cache named folder/run1.xml, with the file there.
    void NameChannelCache(const TempFolder& folder)
    {
        // Opening for reading fails with "Cache file not found" when neither name leads to a file,
        // so a real file is needed even when the back end works in memory.
        WriteBytes(folder / "run1.xml", "<cache/>");
        mCache->SetCacheFileFormat(OzmCache::eVaskoCache);
        mCache->SetCacheFileName("run1.xml", (folder / "run1.xml").c_str());
    }

    OzmManager* mManager;
    OzmCache* mCache;
    OzmStatus mStatus;
};

TEST_F(CacheTest, NewCacheHasItsPropertiesAndAnUnknownFormat)
{
    struct Expected
    {
        const char* name;
        const OzmDataType& type;
    };
    for (const Expected& e : {Expected{"CacheFileName", OzmStringDT}, Expected{"CacheAbsoluteFileName", OzmStringDT},
                              Expected{"CacheFileType", OzmEnumDT}})
    {
        const OzmProperty property = mCache->FindProperty(e.name);
        ASSERT_TRUE(property.IsValid()) << e.name;
        EXPECT_EQ(property.GetPropertyDataType(), e.type) << e.name;
        EXPECT_TRUE(property.GetFlag(OzmPropertyFlags::eStatic)) << e.name;
        EXPECT_FALSE(property.GetFlag(OzmPropertyFlags::eAnimatable)) << e.name;
    }
    EXPECT_EQ(mCache->GetCacheFileFormat(), OzmCache::eUnknownFileFormat);
    // Filled beforehand, so that the empty results below prove the getter wrote to both strings.
    OzmString relative("x"), absolute("y");
    mCache->GetCacheFileName(relative, absolute);
    EXPECT_STREQ(relative.Buffer(), "");
    EXPECT_STREQ(absolute.Buffer(), "");

    // Neither file exists; the names are stored and given back as they are, without a look at the
    // disk.
    mCache->SetCacheFileName("a/b.xml", "/abs/a/b.xml", &mStatus);
    mCache->GetCacheFileName(relative, absolute);
    EXPECT_STREQ(relative.Buffer(), "a/b.xml");
    EXPECT_STREQ(absolute.Buffer(), "/abs/a/b.xml");
}

// Operations on a cache of format 0 that name the format in their failure.
TEST_F(CacheTest, UnknownFormatIsNamedByEveryOperationThatNeedsOne)
{
    // With another text already in place, the first comparison can hold only if OpenFileForRead
    // writes the status itself.
    mStatus.SetCode(OzmStatus::eFailure, "stale");
    EXPECT_FALSE(mCache->OpenFileForRead(&mStatus));
    EXPECT_EQ(Text(), kInvalidFormat);
    EXPECT_FALSE(mCache->OpenFileForWrite(OzmCache::eVCOneFile, 24.0, "c", OzmCache::eVCX, OzmCache::eDoubleVectorArray,
                                          "Points", &mStatus));
    EXPECT_EQ(Text(), kInvalidFormat);
    EXPECT_FALSE(mCache->IsOpen(&mStatus));
    EXPECT_EQ(Text(), kInvalidFormat);
    EXPECT_EQ(mCache->GetSamplingFrameRate(&mStatus), 0.0);
    EXPECT_EQ(Text(), kInvalidFormat);
    OzmCache::EVCFileCount kind = OzmCache::eVCOneFilePerFrame;
    EXPECT_FALSE(mCache->GetCacheType(kind, &mStatus));
    EXPECT_EQ(Text(), kInvalidFormat);
    // A failed query leaves the caller's variable as it was.
    EXPECT_EQ(kind, OzmCache::eVCOneFilePerFrame);
    EXPECT_FALSE(mCache->EnableMultiChannelFetching(true, &mStatus));
    EXPECT_EQ(Text(), kInvalidFormat);

    // These answer without a message.
    mStatus.SetCode(OzmStatus::eFailure, "stale");
    // Closing with nothing open counts as success and clears the stale error.
    EXPECT_TRUE(mCache->CloseFile(&mStatus));
    EXPECT_FALSE(mStatus.Error());
    mStatus.SetCode(OzmStatus::eFailure, "stale");
    EXPECT_EQ(mCache->GetCacheDataFileCount(&mStatus), 0);
    EXPECT_FALSE(mStatus.Error());
    EXPECT_EQ(mCache->GetChannelCount(&mStatus), -1);
    EXPECT_FALSE(mStatus.Error());
    // Format 0 answers -1 and leaves the status alone.
    mStatus.SetCode(OzmStatus::eFailure, "stale");
    EXPECT_EQ(mCache->GetChannelIndex("c", &mStatus), -1);
    EXPECT_EQ(Text(), "stale");
}

TEST_F(CacheTest, OpeningRefusesABadRateAndAlembicWriting)
{
    mCache->SetCacheFileFormat(OzmCache::eVaskoCache);
    // 1e-17 shows that being above zero is not enough, and NaN is there because it compares false
    // with everything, so a plain "rate <= 0" check would let it through. No file name is set, yet
    // the failure names the rate: the rate is checked before the file.
    for (double rate : {0.0, -24.0, 1e-17, std::numeric_limits<double>::quiet_NaN()})
    {
        EXPECT_FALSE(mCache->OpenFileForWrite(OzmCache::eVCOneFile, rate, "c", OzmCache::eVCX,
                                              OzmCache::eDoubleVectorArray, "Points", &mStatus));
        EXPECT_EQ(Text(), "Invalid sampling rate") << rate;
    }
    mCache->SetCacheFileFormat(OzmCache::EFileFormat(OzmCache::kAlembicFormat));
    EXPECT_EQ(int(mCache->GetCacheFileFormat()), 3);
    EXPECT_FALSE(mCache->OpenFileForWrite(OzmCache::eVCOneFile, 24.0, "c", OzmCache::eVCX, OzmCache::eDoubleVectorArray,
                                          "Points", &mStatus));
    // The rate of 24 is valid, so this failure comes from the format alone.
    EXPECT_EQ(Text(), "Alembic Cache file write is not supported");
    // Unlike the unknown format, Alembic answers 0 here without an error.
    EXPECT_EQ(mCache->GetSamplingFrameRate(&mStatus), 0.0);
    EXPECT_FALSE(mStatus.Error());
}

// With no back end registered, opening fails the way a format's own
// failure does, and never pretends to have opened a file.
TEST_F(CacheTest, WithoutBackEndsOpeningFailsHonestly)
{
    const OzmCacheBackendFactories installed = OzmGetCacheBackendFactories();
    OzmSetCacheBackendFactories(OzmCacheBackendFactories());
    // Puts the saved factories back when the test ends, also when a failed ASSERT leaves it early.
    // It holds a reference, so installed has to be declared before restore: locals are destroyed
    // in reverse order.
    struct Restore
    {
        const OzmCacheBackendFactories& factories;
        ~Restore() { OzmSetCacheBackendFactories(factories); }
    } restore{installed};
    TempFolder folder;
    NameChannelCache(folder);
    EXPECT_FALSE(mCache->OpenFileForRead(&mStatus));
    // A read that fails in the back end returns false with no message; the write below does name
    // its file.
    EXPECT_FALSE(mStatus.Error());
    EXPECT_FALSE(mCache->IsOpen());

    EXPECT_FALSE(mCache->OpenFileForWrite(OzmCache::eVCOneFile, 24.0, "c", OzmCache::eVCX, OzmCache::eDoubleVectorArray,
                                          "Points", &mStatus));
    // The text names the path without its extension: run1.xml becomes run1.
    EXPECT_EQ(Text(), "Cache file could not be created: " + folder.Path() + "/run1");
    mCache->SetCacheFileFormat(OzmCache::eDexmoPointCacheV2);
    EXPECT_FALSE(mCache->OpenFileForWrite(OzmCache::eVCOneFile, 24.0, "c", OzmCache::eVCX, OzmCache::eDoubleVectorArray,
                                          "Points", &mStatus));
    // The file name was not changed along with the format, so the same shortened path is expected.
    EXPECT_EQ(Text(), "Cache file could not be created: " + folder.Path() + "/run1");
    EXPECT_FALSE(mCache->IsOpen());
}

TEST_F(CacheTest, MissingFileNamesBothCandidatesWithForwardSlashes)
{
    mCache->SetCacheFileFormat(OzmCache::eVaskoCache);
    // Both names mix in backslashes; the message must show them as forward slashes.
    mCache->SetCacheFileName("caches\\run1.xml", "/nowhere\\caches\\run1.xml");
    EXPECT_FALSE(mCache->OpenFileForRead(&mStatus));
    OzmString here;
    OzmGetCurrentWorkPath(here);
    std::string folder = here.Buffer();
    // The working folder may come with or without a final slash. One is added only where it is
    // missing, so the expected path has exactly one before "caches".
    if (folder.empty() || folder.back() != '/') folder += '/';
    // The absolute name comes first, then the relative one resolved against the working folder.
    EXPECT_EQ(Text(), "Cache file not found: /nowhere/caches/run1.xml, " + folder + "caches/run1.xml");
}

TEST_F(CacheTest, ClosedChannelCacheTextsDiffer)
{
    mCache->SetCacheFileFormat(OzmCache::eVaskoCache);
    EXPECT_EQ(mCache->GetChannelIndex("c", &mStatus), -1);
    EXPECT_EQ(Text(), "Cache file not open!");
    EXPECT_EQ(mCache->GetChannelCount(&mStatus), -1);
    EXPECT_EQ(Text(), kNotOpened);
    // The number of data files of a closed cache is 0, where the number of channels is -1.
    EXPECT_EQ(mCache->GetCacheDataFileCount(&mStatus), 0);
    OzmString relative, absolute;
    EXPECT_FALSE(mCache->GetCacheDataFileName(0, relative, absolute, &mStatus));
    EXPECT_EQ(Text(), "The cache file can not be opened");
    // The bare code replaces the text.
    EXPECT_EQ(mCache->GetDataCount(0, &mStatus), 0u);
    EXPECT_EQ(mStatus.GetCode(), OzmStatus::eFailure);
    EXPECT_STRNE(mStatus.GetErrorString(), kNotOpened);
    // The 7 is a marker: AddChannel must not touch the index when it fails.
    int index = 7;
    EXPECT_FALSE(mCache->AddChannel("c", OzmCache::eDouble, "Points", index, &mStatus));
    EXPECT_EQ(mStatus.GetCode(), OzmStatus::eInvalidParameter);
    EXPECT_EQ(index, 7);
}

TEST(CacheTimeUnits, TicksAndTimesConvert)
{
    // One cache tick is 141120 / 6 = 23520 time units. So 23519 gives 0 and 23520 gives 1, while
    // -23521 gives -1, where rounding down would give -2. A second, 141120000 units, is 6000
    // ticks. The last two rows land exactly on the 32-bit limits, which still convert.
    struct Case
    {
        OzmLongLong time;
        int ticks;
    };
    // (t x 6) / 141120 truncated toward zero.
    for (const Case& c : {Case{0, 0}, Case{23519, 0}, Case{23520, 1}, Case{-23521, -1}, Case{141120000, 6000},
                          Case{OzmLongLong(INT_MAX) * 23520, INT_MAX}, Case{OzmLongLong(INT_MIN) * 23520, INT_MIN}})
    {
        int ticks = 12345;
        ASSERT_TRUE(OzmCache::ToCacheTicks(OzmTime(c.time), ticks)) << c.time;
        EXPECT_EQ(ticks, c.ticks) << c.time;
    }
    // The way back is a plain product: 250 x 23520 = 5880000.
    EXPECT_EQ(OzmCache::FromCacheTicks(250).Get(), 5880000);
    EXPECT_EQ(OzmCache::FromCacheTicks(-1).Get(), -23520);
    // Ticks that do not fit in 32 bits are refused, not wrapped.
    for (OzmLongLong time : {(OzmLongLong(INT_MAX) + 1) * 23520, (OzmLongLong(INT_MIN) - 1) * 23520, OzmTime::kInfinite,
                             OzmTime::kMinusInfinite})
    {
        int ticks = 12345;
        EXPECT_FALSE(OzmCache::ToCacheTicks(OzmTime(time), ticks)) << time;
        // A refused time leaves the caller's ticks alone.
        EXPECT_EQ(ticks, 12345);
    }
}

// ---- Over the in-memory back ends ---------------------------------------------------

struct OpenCacheTest : CacheTest
{
    // Members of this fixture are destroyed before the base destructor destroys the manager. A
    // test that wants to see in World() what destroying a cache does has to destroy the cache
    // itself.
    FakeCacheBackends fakes;
    TempFolder folder;

    FakeCacheWorld& World() { return fakes.world; }
    // Naming the file also sets the channel cache format, so a format chosen before this call is
    // replaced. The return type has to stay void, because ASSERT_TRUE returns without a value.
    void OpenForWrite(OzmCache::EVCDataType type, double rate = 24.0)
    {
        NameChannelCache(folder);
        ASSERT_TRUE(
            mCache->OpenFileForWrite(OzmCache::eVCOneFile, rate, "points", OzmCache::eVCX, type, "Points", &mStatus))
            << Text();
    }
    void OpenForRead(std::vector<FakeChannel> channels)
    {
        // The channels are in place before the open, so the back end has them from the start.
        World().channels = std::move(channels);
        NameChannelCache(folder);
        ASSERT_TRUE(mCache->OpenFileForRead(&mStatus)) << Text();
    }
};

TEST_F(OpenCacheTest, WritingAChannelCacheAt24FramesASecond)
{
    NameChannelCache(folder);
    // Null is passed for the channel's name and its interpretation, to bring out the defaults
    // checked below.
    ASSERT_TRUE(mCache->OpenFileForWrite(OzmCache::eVCOneFilePerFrame, 24.0, nullptr, OzmCache::eVCC,
                                         OzmCache::eFloatVectorArray, nullptr, &mStatus));
    // The cache's path is split for the back end: the folder keeps its final slash and the name
    // loses its extension.
    EXPECT_EQ(World().openedFolder, folder.Path() + "/");
    EXPECT_EQ(World().openedName, "run1");
    EXPECT_TRUE(World().oneFilePerFrame);
    EXPECT_EQ(World().dataExtension, "vcc");
    // 6000 ticks a second / 24 frames = 250.
    EXPECT_EQ(World().ticksPerFrame, 250);
    // The channel is named after the file and holds points by default.
    ASSERT_EQ(World().channels.size(), 1u);
    EXPECT_EQ(World().channels[0].name, "run1");
    EXPECT_EQ(World().channels[0].interpretation, "Points");
    EXPECT_EQ(World().channels[0].type, OzmCache::eFloatVectorArray);

    EXPECT_TRUE(mCache->IsOpen(&mStatus));
    EXPECT_DOUBLE_EQ(mCache->GetSamplingFrameRate(), 24.0);
    // The same 250 ticks in time units: 250 x 23520, which is also 141120000 / 24.
    EXPECT_EQ(mCache->GetCacheTimePerFrame().Get(), 5880000);
    // A second open only says whether the mode matches.
    EXPECT_TRUE(mCache->OpenFileForWrite(OzmCache::eVCOneFile, 30.0, "x", OzmCache::eVCX));
    // The cache is open for writing, so a read open answers false. Neither call replaces the open
    // back end, which is why the count stays 1.
    EXPECT_FALSE(mCache->OpenFileForRead());
    EXPECT_EQ(World().backends, 1);

    EXPECT_TRUE(mCache->CloseFile(&mStatus));
    EXPECT_EQ(World().closes, 1);  // the description is written
    EXPECT_EQ(World().deleted, 1);
    EXPECT_FALSE(mCache->IsOpen());
}

TEST_F(OpenCacheTest, OtherBinaryFormatsWriteVcxFiles)
{
    NameChannelCache(folder);
    ASSERT_TRUE(mCache->OpenFileForWrite(OzmCache::eVCOneFile, 29.97, "c", OzmCache::eVCX));
    EXPECT_EQ(World().dataExtension, "vcx");
    EXPECT_FALSE(World().oneFilePerFrame);
    // 6000 / 29.97 is about 200.2, and a frame takes whole ticks.
    EXPECT_EQ(World().ticksPerFrame, 200);
}

TEST_F(OpenCacheTest, TimePerFrameDividesByTheRateItself)
{
    struct Case
    {
        float rate;
        OzmLongLong ticks;
    };
    // .pc2 files carry the rate as a float.
    mCache->SetCacheFileFormat(OzmCache::eDexmoPointCacheV2);
    mCache->SetCacheFileName("a.pc2", (folder / "a.pc2").c_str());
    // A pc2 cache needs its file on disk too before it can be opened for reading.
    WriteBytes(folder / "a.pc2", "x");
    ASSERT_TRUE(mCache->OpenFileForRead(&mStatus)) << Text();
    EXPECT_EQ(World().pc2Path, folder / "a.pc2");
    // 141120000 / 29.97 is about 4708708.8 and rounds to 4708709; going through whole ticks would
    // give 200 x 23520 = 4704000 instead. A rate of 0.5 gives a frame of two seconds. Zero and
    // negative rates give 0 rather than a division.
    for (const Case& c :
         {Case{24.0f, 5880000}, Case{29.97f, 4708709}, Case{0.5f, 282240000}, Case{0.0f, 0}, Case{-3.0f, 0}})
    {
        // The rate is changed while the cache is open, and the query still follows it.
        World().pc2SampleRate = c.rate;
        EXPECT_EQ(mCache->GetCacheTimePerFrame(&mStatus).Get(), c.ticks) << c.rate;
        EXPECT_FALSE(mStatus.Error());
    }
    // The channel cache's rate of 6000 / ticks per frame, 0 for none.
    mCache->CloseFile();
    // The close above has to come first: CloseFile works on the back end of the current format,
    // and after this line it would no longer reach the pc2 one.
    mCache->SetCacheFileFormat(OzmCache::eVaskoCache);
    OpenForRead({});
    // No ticks per frame means no rate, and both queries must answer 0 instead of dividing by it.
    World().timePerFrame = 0;
    EXPECT_EQ(mCache->GetSamplingFrameRate(), 0.0);
    EXPECT_EQ(mCache->GetCacheTimePerFrame().Get(), 0);
}

TEST_F(OpenCacheTest, Pc2OpenedForWritingHasNoRateToGive)
{
    mCache->SetCacheFileFormat(OzmCache::eDexmoPointCacheV2);
    mCache->SetCacheFileName("a.pc2", (folder / "a.pc2").c_str());
    // No file is written beforehand here: opening for writing does not need an existing one.
    ASSERT_TRUE(mCache->OpenFileForWrite(OzmCache::eVCOneFile, 24.0, "c", OzmCache::eVCX));
    // The 24 given at the open cannot be read back, as the sample rate of a pc2 cache is available
    // only when it is open for reading.
    EXPECT_EQ(mCache->GetSamplingFrameRate(&mStatus), 0.0);
    EXPECT_EQ(Text(), "Invalid open flag");
    // One nameless channel; the channel queries of the channel cache refuse it.
    EXPECT_EQ(mCache->GetChannelCount(), 1);
    OzmString name("x");
    EXPECT_TRUE(mCache->GetChannelName(0, name));
    EXPECT_STREQ(name.Buffer(), "");
    // With a single nameless channel, the name asked for does not matter.
    EXPECT_EQ(mCache->GetChannelIndex("anything"), 0);
    OzmCache::EVCDataType type = OzmCache::eUnknownData;
    EXPECT_FALSE(mCache->GetChannelDataType(0, type, &mStatus));
    // The text is the one for an invalid format although pc2 is a valid one: this query is for
    // channel caches.
    EXPECT_EQ(Text(), kInvalidFormat);
    mCache->CloseFile();
    EXPECT_EQ(World().closes, 1);
}

TEST_F(OpenCacheTest, Pc2OfAnotherVersionIsRefused)
{
    World().pc2Version = 2;
    mCache->SetCacheFileFormat(OzmCache::eDexmoPointCacheV2);
    mCache->SetCacheFileName("a.pc2", (folder / "a.pc2").c_str());
    WriteBytes(folder / "a.pc2", "x");
    EXPECT_FALSE(mCache->OpenFileForRead(&mStatus));
    EXPECT_EQ(Text(), "Unsupported file version");
    // Compared with the number made, not a fixed one: whatever the refused open created must be
    // deleted again.
    EXPECT_EQ(World().deleted, World().backends);
}

TEST_F(OpenCacheTest, FailedOpensLeaveTheCacheClosed)
{
    World().openSucceeds = false;
    NameChannelCache(folder);
    EXPECT_FALSE(mCache->OpenFileForRead(&mStatus));
    EXPECT_FALSE(mStatus.Error());
    EXPECT_FALSE(mCache->OpenFileForWrite(OzmCache::eVCOneFile, 24.0, "c", OzmCache::eVCX, OzmCache::eDoubleVectorArray,
                                          "Points", &mStatus));
    EXPECT_EQ(Text(), "Cache file could not be created: " + folder.Path() + "/run1");
    // The failed read and the failed write made one back end each, and both are gone.
    EXPECT_EQ(World().deleted, 2);
    EXPECT_FALSE(mCache->IsOpen());
}

TEST_F(OpenCacheTest, TheRelativeNameIsTriedWhenTheAbsoluteOneIsMissing)
{
    WriteBytes(folder / "run1.xml", "<cache/>");
    mCache->SetCacheFileFormat(OzmCache::eVaskoCache);
    // The file's real path goes in as the relative name, so the open can succeed only through the
    // second candidate.
    mCache->SetCacheFileName((folder / "run1.xml").c_str(), "/moved/away/run1.xml");
    ASSERT_TRUE(mCache->OpenFileForRead(&mStatus)) << Text();
    EXPECT_EQ(World().openedFolder, folder.Path() + "/");
    EXPECT_EQ(World().openedName, "run1");
}

TEST_F(OpenCacheTest, ChangingTheFormatMakesTheCacheReadAsClosed)
{
    OpenForRead({});
    mCache->SetCacheFileFormat(OzmCache::eDexmoPointCacheV2);
    // The back end belongs to the format it was opened under. Under another format the cache reads
    // as closed, and switching back finds it still open.
    EXPECT_FALSE(mCache->IsOpen());
    EXPECT_TRUE(mCache->CloseFile());
    EXPECT_EQ(World().deleted, 0);  // the channel cache's back end stays
    mCache->SetCacheFileFormat(OzmCache::eVaskoCache);
    EXPECT_TRUE(mCache->IsOpen());
    // Destroying the cache deletes its back end without a CloseFile before it.
    mCache->Destroy();
    // The pointer would otherwise dangle; the fixture's destructor uses only the manager.
    mCache = nullptr;
    EXPECT_EQ(World().deleted, 1);
}

TEST_F(OpenCacheTest, ChannelQueries)
{
    // This channel keeps MakeChannel's defaults, which the numbers below rest on: 5 samples, 250
    // ticks apart, the first at 0.
    const FakeChannel points = MakeChannel("pts");
    FakeChannel irregular = MakeChannel("irr", OzmCache::eFloatArray, "normals");
    irregular.regular = false;
    OpenForRead({points, irregular});

    EXPECT_EQ(mCache->GetChannelCount(&mStatus), 2);
    EXPECT_EQ(mCache->GetChannelIndex("irr", &mStatus), 1);
    EXPECT_EQ(mCache->GetChannelIndex("none", &mStatus), -1);
    // An empty name gives the first channel, not a failure.
    EXPECT_EQ(mCache->GetChannelIndex("", &mStatus), 0);
    OzmString text;
    EXPECT_TRUE(mCache->GetChannelName(1, text));
    EXPECT_STREQ(text.Buffer(), "irr");
    // The two ends of the range fail with different codes: a negative index is an invalid
    // parameter, while an index past the last channel, as in the interpretation query below, is
    // out of range.
    EXPECT_FALSE(mCache->GetChannelName(-1, text, &mStatus));
    EXPECT_EQ(mStatus.GetCode(), OzmStatus::eInvalidParameter);
    EXPECT_TRUE(mCache->GetChannelInterpretation(1, text, &mStatus));
    EXPECT_STREQ(text.Buffer(), "normals");
    EXPECT_FALSE(mCache->GetChannelInterpretation(2, text, &mStatus));
    EXPECT_EQ(mStatus.GetCode(), OzmStatus::eIndexOutOfRange);

    OzmCache::EVCSamplingType sampling = OzmCache::eSamplingRegular;
    EXPECT_TRUE(mCache->GetChannelSamplingType(1, sampling));
    EXPECT_EQ(sampling, OzmCache::eSamplingIrregular);
    OzmTime rate;
    EXPECT_TRUE(mCache->GetChannelSamplingRate(0, rate, &mStatus));
    EXPECT_EQ(rate.Get(), 5880000);
    // An irregular channel has no rate to give, so this fails with a text of its own.
    EXPECT_FALSE(mCache->GetChannelSamplingRate(1, rate, &mStatus));
    EXPECT_EQ(Text(), "Sampling type for this channel is irregular");

    unsigned count = 0;
    EXPECT_TRUE(mCache->GetChannelSampleCount(0, count));
    EXPECT_EQ(count, 5u);
    EXPECT_EQ(mCache->GetDataCount(0, &mStatus), 5u);
    EXPECT_FALSE(mStatus.Error());
    // A count of 0 alone does not tell a failure from an empty channel; the status does.
    EXPECT_EQ(mCache->GetDataCount(9, &mStatus), 0u);
    EXPECT_EQ(mStatus.GetCode(), OzmStatus::eFailure);

    OzmTime time;
    EXPECT_TRUE(mCache->GetDataTime(0, 2, time));
    // Sample 2 lies at 2 x 250 = 500 ticks.
    EXPECT_EQ(time.Get(), 500 * 23520);
    EXPECT_FALSE(mCache->GetDataTime(0, 5, time, &mStatus));
    EXPECT_EQ(mStatus.GetCode(), OzmStatus::eFailure);
    OzmTime next;
    EXPECT_TRUE(mCache->GetNextTimeWithData(OzmTime(260 * 23520), next));
    // From tick 260 the next sample after the one at 250 is at 500.
    EXPECT_EQ(next.Get(), 500 * 23520);
    // Infinity does not fit in 32-bit ticks, so the search is refused and next keeps its earlier
    // value.
    EXPECT_FALSE(mCache->GetNextTimeWithData(OzmTime(OzmTime::kInfinite), next, -1, &mStatus));
    EXPECT_EQ(Text(), "Specified time is out of range");
    EXPECT_EQ(next.Get(), 500 * 23520);

    // Starts as the other kind, so the check below shows that the call wrote it.
    OzmCache::EVCFileCount kind = OzmCache::eVCOneFilePerFrame;
    EXPECT_TRUE(mCache->GetCacheType(kind));
    EXPECT_EQ(kind, OzmCache::eVCOneFile);
}

TEST_F(OpenCacheTest, AnimationRangeAndPointCountsStayInsideTheChannel)
{
    // Seven points and a range from 100 to 1000 ticks, unlike the defaults, so the results must
    // come from this channel.
    FakeChannel channel = MakeChannel("pts", OzmCache::eDoubleVectorArray, "Points", 7);
    channel.start = 100;
    channel.end = 1000;
    OpenForRead({channel});
    OzmTime start(-1), stop(-1);
    EXPECT_TRUE(mCache->GetAnimationRange(0, start, stop));
    EXPECT_EQ(start.Get(), 100 * 23520);
    EXPECT_EQ(stop.Get(), 1000 * 23520);
    // A channel beyond the count gives no range and leaves both alone.
    OzmTime keptStart(11), keptStop(22);
    EXPECT_FALSE(mCache->GetAnimationRange(1, keptStart, keptStop, &mStatus));
    EXPECT_EQ(keptStart.Get(), 11);
    EXPECT_EQ(keptStop.Get(), 22);
    EXPECT_FALSE(mCache->GetAnimationRange(-1, keptStart, keptStop, &mStatus));
    EXPECT_EQ(mStatus.GetCode(), OzmStatus::eInvalidParameter);

    unsigned count = 0;
    // The end of the range still belongs to the channel.
    EXPECT_TRUE(mCache->GetChannelPointCount(0, stop, count, &mStatus));
    EXPECT_EQ(count, 7u);
    // One time unit past the end is far less than a tick and would truncate back to tick 1000, so
    // the range has to be compared in time units, before the conversion.
    EXPECT_FALSE(mCache->GetChannelPointCount(0, OzmTime(stop.Get() + 1), count, &mStatus));
    EXPECT_EQ(Text(), "Specified time is out of range");
    EXPECT_FALSE(mCache->GetChannelPointCount(0, OzmTime(start.Get() - 1), count, &mStatus));
    EXPECT_EQ(Text(), "Specified time is out of range");
}

TEST_F(OpenCacheTest, DataFileNamesFollowTheCachesRelativeFolder)
{
    WriteBytes(folder / "run1.xml", "<cache/>");
    mCache->SetCacheFileFormat(OzmCache::eVaskoCache);
    // The two names point to different folders: the absolute one finds the cache, the relative one
    // decides the folder of the data file names.
    mCache->SetCacheFileName("sub\\dir\\run1.xml", (folder / "run1.xml").c_str());
    ASSERT_TRUE(mCache->OpenFileForRead());
    ASSERT_EQ(mCache->GetCacheDataFileCount(), 2);
    OzmString relative, absolute;
    ASSERT_TRUE(mCache->GetCacheDataFileName(1, relative, absolute, &mStatus));
    EXPECT_STREQ(absolute.Buffer(), "C:/data/part2.vcx");
    // Made of the cache's relative folder, with forward slashes, and the data file's own name:
    // sub/dir + part2.vcx.
    EXPECT_STREQ(relative.Buffer(), "sub/dir/part2.vcx");
    // With two data files, these are the nearest indices outside 0 and 1.
    for (int index : {-1, 2})
    {
        EXPECT_FALSE(mCache->GetCacheDataFileName(index, relative, absolute, &mStatus));
        EXPECT_EQ(Text(), "The file index is invalid") << index;
    }
}

TEST_F(OpenCacheTest, ReadsFillAndCountWhatWasRead)
{
    OpenForRead({MakeChannel("dv", OzmCache::eDoubleVectorArray), MakeChannel("fv", OzmCache::eFloatVectorArray),
                 MakeChannel("f", OzmCache::eFloatArray), MakeChannel("i", OzmCache::eInt32Array)});
    // Every form asks for 10 points of a channel that holds 4.
    std::vector<double> values(30, -1.0);
    // One channel stores doubles and the other floats; both are read into doubles.
    for (int channel : {0, 1})
    {
        // The count goes in as the room in the buffer and comes back as the number of points read,
        // so it is set again before another successful read.
        unsigned count = 10;
        values.assign(30, -1.0);
        ASSERT_TRUE(mCache->Read(channel, OzmTime(0), values.data(), count)) << channel;
        EXPECT_EQ(count, 4u) << channel;
        // Four points of three values fill indices 0 to 11; the -1 at 12 shows that nothing was
        // written past them.
        EXPECT_EQ(values[11], 3.5) << channel;
        EXPECT_EQ(values[12], -1.0) << channel;
    }
    unsigned count = 10;
    values.assign(30, -1.0);
    ASSERT_TRUE(mCache->Read(2, OzmTime(0), values.data(), count));
    EXPECT_EQ(count, 4u);
    // A plain array has one value per point, so the four end at index 3.
    EXPECT_EQ(values[3], 3.5);
    EXPECT_EQ(values[4], -1.0);

    std::vector<int> ints(10, -1);
    count = 10;
    ASSERT_TRUE(mCache->Read(3, OzmTime(0), ints.data(), count));
    EXPECT_EQ(count, 4u);
    EXPECT_EQ(ints[3], 3);

    // The forms refuse the other one's channels with the bare code.
    count = 10;
    EXPECT_FALSE(mCache->Read(3, OzmTime(0), values.data(), count, &mStatus));
    EXPECT_EQ(mStatus.GetCode(), OzmStatus::eFailure);
    EXPECT_FALSE(mCache->Read(0, OzmTime(0), ints.data(), count, &mStatus));
    EXPECT_EQ(mStatus.GetCode(), OzmStatus::eFailure);
    // A channel the cache does not have: false without a message.
    EXPECT_FALSE(mCache->Read(7, OzmTime(0), values.data(), count, &mStatus));
    // Unlike a channel of the wrong type, an unknown channel index leaves no error in the status.
    EXPECT_FALSE(mStatus.Error());
    // A time beyond 32-bit ticks does not wrap to another sample.
    EXPECT_FALSE(mCache->Read(0, OzmTime(OzmLongLong(INT_MAX) * 23520 + 23520), values.data(), count, &mStatus));
    // The time asked for is INT_MAX + 1 ticks, which would turn negative if it were cut to 32
    // bits.
    EXPECT_EQ(Text(), "Specified time is out of range");
}

TEST_F(OpenCacheTest, WritesBracketThemselvesAndNarrowFloats)
{
    OpenForWrite(OzmCache::eFloatVectorArray);
    // Six values for a count of 2: the channel holds vectors, so a point takes three. They are
    // given as doubles and must arrive as floats.
    const double values[] = {1.5, 2.5, 3.5, 4.5, 5.5, 6.5};
    ASSERT_TRUE(mCache->Write(0, OzmTime(250 * 23520), values, 2, &mStatus)) << Text();
    // With a single channel, Write opens and closes the bracket around the data itself.
    EXPECT_EQ(World().begins, 1);
    EXPECT_EQ(World().ends, 1);
    EXPECT_EQ(World().lastWriteTicks, 250);
    EXPECT_EQ(World().lastWriteCount, 2u);
    EXPECT_EQ(World().writtenFloats, (std::vector<float>{1.5f, 2.5f, 3.5f, 4.5f, 5.5f, 6.5f}));

    const int ints[] = {1, 2};
    EXPECT_FALSE(mCache->Write(0, OzmTime(0), ints, 2, &mStatus));
    EXPECT_EQ(mStatus.GetCode(), OzmStatus::eFailure);
    // The refused int write stopped before a bracket was begun.
    EXPECT_EQ(World().begins, 1);
    // The cast picks the overload for doubles; a bare nullptr would suit the int one just as well.
    EXPECT_FALSE(mCache->Write(0, OzmTime(0), static_cast<const double*>(nullptr), 2, &mStatus));
    EXPECT_EQ(mStatus.GetCode(), OzmStatus::eInvalidParameter);
    // This is INT_MIN - 1 ticks, the first value below the 32-bit range.
    EXPECT_FALSE(mCache->Write(0, OzmTime(-(OzmLongLong(INT_MAX) + 2) * 23520), values, 2, &mStatus));
    EXPECT_EQ(Text(), "Specified time is out of range");

    // A second channel needs a bracket for both, which the cache never opens.
    int index = -1;
    ASSERT_TRUE(mCache->AddChannel("more", OzmCache::eDoubleArray, "Points", index));
    EXPECT_EQ(index, 1);
    // The same kind of call succeeded above; the only change is the second channel.
    EXPECT_FALSE(mCache->Write(0, OzmTime(0), values, 2, &mStatus));
    EXPECT_EQ(Text(), "BeginWriteAt not called");
}

TEST_F(OpenCacheTest, WritingNeedsACacheOpenForWriting)
{
    OpenForRead({MakeChannel("dv")});
    const double values[] = {1, 2, 3};
    EXPECT_FALSE(mCache->Write(0, OzmTime(0), values, 1, &mStatus));
    EXPECT_EQ(Text(), "Invalid open flag");
    // The open mode is checked before the back end is asked to begin a write.
    EXPECT_EQ(World().begins, 0);
    // An open channel cache accepts this call, which a cache of unknown format refuses.
    EXPECT_TRUE(mCache->EnableMultiChannelFetching(false, &mStatus));
}
}  // namespace
