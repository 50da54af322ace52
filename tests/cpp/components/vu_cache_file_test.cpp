// The channel cache on disk: data files written and read back in both IFF
// variants, one file and one per frame, exact and interpolated reads, the
// times and files it reports, and data files it must refuse.

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <string>
#include <vector>

#include "components/vu/vuCache/vu_cache_file.h"
#include "components/vu/vuCache/vu_cache_file_iff_io.h"
#include "support/temp_folder.h"
#include "vu_test_support.h"

namespace {
// One row of the parameter table. The row's kind and format go to OpenForWrite unchanged, so a row
// selects both how samples are spread over files and which IFF variant is written.
struct Layout
{
    // Becomes the last part of the GoogleTest name, so it must be unique in the table and use only
    // letters, digits and underscores.
    const char* id;
    int kind;  // 0 one file, 1 per frame
    // Not the file extension itself: "mcc" produces files ending in .mc, while "mcx" produces
    // .mcx.
    const char* format;
};

// The order matters beyond the parameterized tests: the per-frame listing test picks kLayouts[2]
// by position and expects .mc frame files from it.
const Layout kLayouts[] = {
    {"OneFile_mcc", 0, "mcc"},
    {"OneFile_mcx", 0, "mcx"},
    {"PerFrame_mcc", 1, "mcc"},
    {"PerFrame_mcx", 1, "mcx"},
};

// The trailing slash is needed because the tests build file names by plain concatenation, as in
// Folder(folder) + "run.mc".
std::string Folder(const TempFolder& folder)
{
    return folder.Path() + "/";
}

// Writes one channel of type at the given times; sample t holds t + i.
void WriteCache(const std::string& folder, const Layout& layout, int type, const std::vector<int32_t>& times,
                uint32_t count = 2)
{
    // The cache is local, so it is destroyed and its data file closed before the caller opens the
    // folder for reading. The ASSERT macros require a void function, and a failure returns from
    // this helper only, not from the calling test.
    vuCacheFile cache;
    ASSERT_TRUE(cache.OpenForWrite(Vu(folder.c_str()), Vu("run"), layout.kind, Vu(layout.format), 250));
    int index = -1;
    ASSERT_TRUE(cache.AddChannel(Vu("pos"), Vu("Points"), type, index));
    // Count is in elements, not numbers. Two double vectors make 2 * 3 = 6 values to fill, yet
    // WriteSample is still passed 2.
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
        // WriteSample takes an untyped pointer, so the buffer must match the channel's type.
        // Anything that is neither a double type nor int32 falls through to the float buffer,
        // which serves both float types.
        const void* data = type == kVuDoubleArray || type == kVuDoubleVectorArray ? static_cast<const void*>(d.data())
                           : type == kVuInt32Array                                ? static_cast<const void*>(n.data())
                                                                                  : static_cast<const void*>(f.data());
        // Each time is opened, given its sample and closed before the next one starts.
        ASSERT_TRUE(cache.BeginWriteAt(t));
        ASSERT_TRUE(cache.WriteSample(index, t, data, count));
        cache.EndWriteAt();
    }
    ASSERT_TRUE(cache.WriteDescription());
}

class CacheLayoutTest : public ::testing::TestWithParam<Layout>
{};
}  // namespace

TEST_P(CacheLayoutTest, DoublesReadBackExactlyAndBlendBetweenSamples)
{
    TempFolder folder;
    // The gaps are uneven on purpose of coverage: 375 is not a multiple of the 250 ticks per
    // frame, so the per-frame layouts must also store a time that falls between whole frames.
    WriteCache(Folder(folder), GetParam(), kVuDoubleArray, {0, 250, 375});
    vuCacheFile cache;
    ASSERT_TRUE(cache.OpenForRead(Vu(Folder(folder).c_str()), Vu("run")));
    ASSERT_EQ(cache.GetChannelCount(), 1u);
    double buffer[2] = {};
    uint32_t found = 0;
    // Whole numbers this small are exact in a double, so stored times can be compared with
    // EXPECT_EQ rather than a tolerance.
    for (int32_t t : {0, 250, 375})
    {
        ASSERT_TRUE(cache.ReadSample(0, t, 2, buffer, found)) << t;
        EXPECT_EQ(found, 2u);
        EXPECT_EQ(buffer[0], t);
        EXPECT_EQ(buffer[1], t + 1);
    }
    ASSERT_TRUE(cache.ReadSample(0, 300, 2, buffer, found));
    // Time 300 is 50 ticks into the 125-tick gap from 250 to 375, a fraction of 0.4. The blend is
    // 250 + 125 * 0.4 = 300.
    EXPECT_DOUBLE_EQ(buffer[0], 250 + 125 * 50.0 / 125);
    // Outside the sampled range nothing is extrapolated: -100 gives the first sample's 0 and 900
    // gives the last sample's 375.
    ASSERT_TRUE(cache.ReadSample(0, -100, 2, buffer, found));
    EXPECT_EQ(buffer[0], 0);
    ASSERT_TRUE(cache.ReadSample(0, 900, 2, buffer, found));
    EXPECT_EQ(buffer[0], 375);
}

// One instantiation serves the whole suite, including the TEST_P defined after it, so a second one
// under the same prefix is not needed.
INSTANTIATE_TEST_SUITE_P(Layouts, CacheLayoutTest, ::testing::ValuesIn(kLayouts),
                         [](const ::testing::TestParamInfo<Layout>& p) { return std::string(p.param.id); });

TEST_P(CacheLayoutTest, FetchingServesEveryChannelFromOneRead)
{
    TempFolder folder;
    // One vector per time, so the sample at t holds t, t + 1 and t + 2. Checking buffer[2] below
    // proves that all three components arrive.
    WriteCache(Folder(folder), GetParam(), kVuDoubleVectorArray, {0, 250, 375}, 1);
    vuCacheFile cache;
    ASSERT_TRUE(cache.OpenForRead(Vu(Folder(folder).c_str()), Vu("run")));
    ASSERT_TRUE(cache.EnableMultiChannelFetching(true));
    uint32_t points = 0;
    // The point count can be asked for at 300, a time that has no sample of its own.
    ASSERT_TRUE(cache.GetChannelPointCount(0, 300, points));
    EXPECT_EQ(points, 1u);
    double buffer[3] = {};
    uint32_t found = 0;
    ASSERT_TRUE(cache.ReadSample(0, 250, 1, buffer, found));
    EXPECT_EQ(buffer[2], 252);
    ASSERT_TRUE(cache.ReadSample(0, 300, 1, buffer, found));
    // The third component is 252 at time 250 and 377 at 375, so at 300 it is 252 + 125 * 0.4 =
    // 302. Blending must give the same result with fetching on as without it.
    EXPECT_DOUBLE_EQ(buffer[2], 252 + 125 * 0.4);
}

namespace {
// Binary mode keeps the bytes free of newline translation. A file that cannot be opened yields an
// empty string instead of an error, so a missing file shows up as a failed comparison against real
// content.
std::string ReadAll(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// Replaces any existing file. The stream is a temporary, so it is flushed and closed at the end of
// the statement and the file can be read at once.
void WriteAll(const std::string& path, const std::string& bytes)
{
    std::ofstream(path, std::ios::binary) << bytes;
}

// Big-endian 4-byte variant pieces, for files the cache must refuse.
std::string Be32(uint32_t v)
{
    // Shifting puts the high byte first whatever the host's byte order. Negative numbers are
    // passed as uint32_t, so -8 becomes FF FF FF F8.
    return {char(v >> 24), char(v >> 16), char(v >> 8), char(v)};
}

std::string Chunk(const char* tag, const std::string& data)
{
    // The size field counts the data alone, without the padding added below it.
    std::string out = std::string(tag, 4) + Be32(uint32_t(data.size())) + data;
    // Pads to a multiple of four. Five data bytes get (4 - 1) % 4 = 3 zeros; the outer % 4 turns
    // the 4 that aligned data would give into 0.
    out.append((4 - data.size() % 4) % 4, '\0');
    return out;
}

std::string Form(const char* type, const std::string& body)
{
    // A group's size includes its four type letters, hence the + 4. The body is made of chunks
    // that are already padded, so the group needs no padding of its own.
    return "FOR4" + Be32(uint32_t(body.size() + 4)) + type + body;
}

std::string Header()
{
    // The explicit length 4 takes in the terminating null of "0.1". STIM and ETIM stay 0 and 1
    // whatever times follow: the two-channel test expects this same header from a cache written at
    // 0 and 250.
    return Form("CACH", Chunk("VRSN", std::string("0.1", 4)) + Chunk("STIM", Be32(0)) + Chunk("ETIM", Be32(1)));
}

std::string Doubles(std::initializer_list<double> values)
{
    std::string out;
    for (double v : values)
    {
        uint64_t bits;
        // Copying the bits into an integer allows the upper half to be written before the lower,
        // which gives eight big-endian bytes on any host with 8-byte IEEE doubles.
        std::memcpy(&bits, &v, 8);
        out += Be32(uint32_t(bits >> 32)) + Be32(uint32_t(bits));
    }
    return out;
}

std::string Block(const char* name, uint32_t size, const char* tag, const std::string& data)
{
    // The name is stored with its terminating null, so "a" is a 2-byte chunk padded to 4. SIZE
    // holds the element count rather than bytes: two double vectors have size 2 and 48 bytes of
    // data.
    return Chunk("CHNM", std::string(name) + '\0') + Chunk("SIZE", Be32(size)) + Chunk(tag, data);
}

// A one-file description with double channels "a" (and "b") sampled at 0
// and 250.
void Describe(const std::string& folder, std::initializer_list<const char*> names)
{
    vuCacheDescription description(Vu((folder + "run.xml").c_str()));
    description.SetCacheType(kVuCacheOneFile);
    description.SetFormat(Vu("mcc"));
    description.SetVersion(Vu("2.0"));
    // A channel's index is its position in names, and the tests read by that index: with {"a",
    // "b"}, "b" is channel 1.
    for (const char* name : names)
        description.AddChannel(Vu(name), kVuDoubleArray, Vu("Points"), kVuSamplingRegular, 250, 0, 250);
    ASSERT_TRUE(description.Write());
}
}  // namespace

// The two-channel one-file example: header group, then per time TIME and
// each channel's CHNM, SIZE and array. The files written are also kept
// under tests/data/cache, where the Python tests parse them with a reader
// of their own (OZM_FIXTURE_OUT=1 rewrites them).
TEST(VuCacheFile, TwoChannelDataFileHasTheDocumentedLayout)
{
    for (const char* format : {"mcc", "mcx"})
    {
        SCOPED_TRACE(format);
        const bool wide = std::string(format) == "mcx";
        TempFolder folder;
        const std::string dir = Folder(folder);
        {
            // This scope ends the cache's life before its files are compared byte by byte below.
            vuCacheFile cache;
            ASSERT_TRUE(cache.OpenForWrite(Vu(dir.c_str()), Vu("run"), 0, Vu(format), 250));
            int a = 0, b = 0;
            ASSERT_TRUE(cache.AddChannel(Vu("a"), Vu("Points"), kVuDoubleArray, a));
            ASSERT_TRUE(cache.AddChannel(Vu("b"), Vu("Points"), kVuInt32Array, b));
            int again = -1;
            // A repeated name is refused, but the index argument is still set. It becomes 2, the
            // number of channels already added, and not the 0 that belongs to "a".
            EXPECT_FALSE(cache.AddChannel(Vu("a"), Vu("Points"), kVuDoubleArray, again));
            EXPECT_EQ(again, 2);
            for (int32_t t : {0, 250})
            {
                // The half makes the double's fraction bits matter, and the negated time stores
                // -250 in the second sample, so the sign of an integer is covered too.
                const double d = t + 0.5;
                const int32_t n = -t;
                ASSERT_TRUE(cache.BeginWriteAt(t));
                ASSERT_TRUE(cache.WriteSample(a, t, &d, 1));
                ASSERT_TRUE(cache.WriteSample(b, t, &n, 1));
                cache.EndWriteAt();
            }
            ASSERT_TRUE(cache.WriteDescription());
        }
        const std::string data = wide ? "run.mcx" : "run.mc";
        // Chunk and Form write 4-byte sizes, so only the mcc file can be rebuilt here. The mcx
        // file is checked against its stored fixture alone.
        if (!wide)
        {
            std::string expected = Header();
            for (int32_t t : {0, 250})
                expected += Form("MYCH", Chunk("TIME", Be32(uint32_t(t))) + Block("a", 1, "DBLA", Doubles({t + 0.5})) +
                                             Block("b", 1, "INTA", Be32(uint32_t(-t))));
            EXPECT_EQ(ReadAll(dir + data), expected);
        }
        const std::string fixture = std::string(OZM_TEST_DATA_DIR) + "/cache/two_channel_" + format + "/";
        for (const std::string& file : {data, std::string("run.xml")})
        {
            // Setting the variable rewrites the fixture just before the comparison, which then
            // compares the new bytes with themselves. Only the variable's presence is tested, and
            // the fixture folder must already exist because ofstream does not create folders.
            if (std::getenv("OZM_FIXTURE_OUT")) WriteAll(fixture + file, ReadAll(dir + file));
            EXPECT_EQ(ReadAll(dir + file), ReadAll(fixture + file)) << file;
        }
    }
}

// Caches laid out by the Python tests' own writer (every array type, both
// variants) read back with the numbers it wrote; at time 250 every value
// is the one at 0 plus 250.
TEST(VuCacheFile, EveryArrayTypeFromAnIndependentWriter)
{
    // Adding 250 to 1e300 leaves the double unchanged, so d + t still compares equal there.
    const double d[] = {1.5, -2.25};
    const double dv[] = {1.0, 2.0, 3.0, -0.5, 1e300, -4.0};
    const float f[] = {0.5f, -0.125f, 3.0f};
    const float fv[] = {-1.0f, 0.25f, 3.0f};
    // The third value reaches exactly 2147483647 once 250 is added. The smallest int is spelled as
    // a subtraction because 2147483648 does not fit an int literal.
    const int32_t n[] = {7, -8, 2147483647 - 250, -2147483647 - 1};
    for (const char* format : {"mcc", "mcx"})
    {
        SCOPED_TRACE(format);
        const std::string dir = std::string(OZM_TEST_DATA_DIR) + "/cache/every_type_" + format + "/";
        // The same numbers must come back from direct reads and from fetching, so every check runs
        // in both modes on a freshly opened cache.
        for (bool fetching : {false, true})
        {
            vuCacheFile cache;
            ASSERT_TRUE(cache.OpenForRead(Vu(dir.c_str()), Vu("run1")));
            ASSERT_EQ(cache.GetChannelCount(), 5u);
            ASSERT_TRUE(cache.EnableMultiChannelFetching(fetching));
            for (int32_t t : {0, 250})
            {
                uint32_t found = 0;
                double dd[6] = {};
                ASSERT_TRUE(cache.ReadSample(0, t, 2, dd, found));
                for (int i = 0; i < 2; ++i) EXPECT_EQ(dd[i], d[i] + t);
                // Asking for 2 elements of a vector channel fills six doubles, which is why dd has
                // room for six.
                ASSERT_TRUE(cache.ReadSample(1, t, 2, dd, found));
                for (int i = 0; i < 6; ++i) EXPECT_EQ(dd[i], dv[i] + t);
                float ff[3] = {};
                ASSERT_TRUE(cache.ReadSample(2, t, 3, ff, found));
                for (int i = 0; i < 3; ++i) EXPECT_EQ(ff[i], f[i] + float(t));
                ASSERT_TRUE(cache.ReadSample(3, t, 1, ff, found));
                for (int i = 0; i < 3; ++i) EXPECT_EQ(ff[i], fv[i] + float(t));
                int32_t nn[4] = {};
                ASSERT_TRUE(cache.ReadSample(4, t, 4, nn, found));
                // Both sides are widened to 64 bits, so the expected sum cannot overflow near the
                // int32 limits.
                for (int i = 0; i < 4; ++i) EXPECT_EQ(int64_t(nn[i]), int64_t(n[i]) + t);
            }
        }
    }
}

// Release destroys a cache nobody counted, which closes its data file: the
// file is complete and reads back.
TEST(VuCacheFile, ReleaseDestroysAndClosesTheDataFile)
{
    TempFolder folder;
    const std::string dir = Folder(folder);
    // It has to live on the heap because Release destroys the object. The pointer must not be used
    // after that call.
    vuCacheFile* cache = new vuCacheFile;
    ASSERT_TRUE(cache->OpenForWrite(Vu(dir.c_str()), Vu("run"), 0, Vu("mcx"), 250));
    int a = 0;
    ASSERT_TRUE(cache->AddChannel(Vu("a"), Vu("Points"), kVuDoubleArray, a));
    const double value = 4.5;
    ASSERT_TRUE(cache->BeginWriteAt(0));
    ASSERT_TRUE(cache->WriteSample(a, 0, &value, 1));
    cache->EndWriteAt();
    ASSERT_TRUE(cache->WriteDescription());
    cache->Release();
    vuCacheFile reread;
    ASSERT_TRUE(reread.OpenForRead(Vu(dir.c_str()), Vu("run")));
    double back = 0;
    uint32_t found = 0;
    ASSERT_TRUE(reread.ReadSample(0, 0, 1, &back, found));
    EXPECT_EQ(back, 4.5);
}

TEST(VuCacheFileIffIO, SeekBackwardsRewindsOnceAndMissingTimesFail)
{
    TempFolder folder;
    const std::string path = Folder(folder) + "run.mc";
    std::string bytes = Header();
    for (int32_t t : {0, 250, 500})
        bytes += Form("MYCH", Chunk("TIME", Be32(uint32_t(t))) + Block("a", 1, "DBLA", Doubles({double(t)})));
    WriteAll(path, bytes);
    vuCacheFileIffIO io(kVuCacheIoRead, Vu("mcc"));
    ASSERT_TRUE(io.Open(Vu(path.c_str())));
    int32_t found = -1;
    ASSERT_TRUE(io.SeekToTime(500, found));
    // The open time group is left before the next seek.
    io.LeaveTimeGroup();
    // After 500 the group for 250 lies behind the read position, so the search can only succeed by
    // starting again from the front.
    ASSERT_TRUE(io.SeekToTime(250, found));
    EXPECT_EQ(found, 250);
    io.LeaveTimeGroup();
    // Seeking wants an exact time. 300 lies between two groups and fails; blending belongs to
    // vuCacheFile, not to this class.
    EXPECT_FALSE(io.SeekToTime(300, found));
    // FindChannel passes over chunks that stand between names.
    ASSERT_TRUE(io.Rewind());
    ASSERT_TRUE(io.SeekToTime(0, found));
    ASSERT_TRUE(io.FindChannel(Vu("a")));
    // ReadSize follows FindChannel, whose match leaves the reader at that channel's SIZE chunk.
    EXPECT_EQ(io.ReadSize(), 1u);
    EXPECT_STREQ(io.Extension(), "mc");
    EXPECT_FALSE(vuCacheFileIffIO(kVuCacheIoRead, Vu("mcc")).Open(vuString()));
}

// Arrays whose size chunk and array chunk disagree, or that claim more
// than the file holds, are refused before a block is taken.
TEST(VuCacheFileIffIO, ArraySizesAreCheckedBeforeReading)
{
    // A file whose SIZE chunk claims size elements while its DBLA chunk holds the bytes of array.
    // asked is the count then passed to BeginArray.
    struct Case
    {
        const char* id;
        uint32_t size;
        std::string array;
        uint32_t asked;
    };
    // Ten doubles need 80 bytes, so 88 do not match. 0xFFFFFFFF elements times 8 does not fit in
    // 32 bits, so the check cannot rely on a 32-bit product. A million doubles would need 8000000
    // bytes where 16 are present.
    const Case cases[] = {
        {"88-bytes-for-10", 10, std::string(88, '\0'), 10},
        {"huge-size", 0xFFFFFFFFu, std::string(16, '\0'), 0xFFFFFFFFu},
        {"size-beyond-file", 1000000, std::string(16, '\0'), 1000000},
    };
    for (const Case& c : cases)
    {
        TempFolder folder;
        const std::string path = Folder(folder) + "run.mc";
        WriteAll(path, Header() + Form("MYCH", Chunk("TIME", Be32(0)) + Chunk("CHNM", std::string("a", 2)) +
                                                   Chunk("SIZE", Be32(c.size)) + Chunk("DBLA", c.array)));
        vuCacheFileIffIO io(kVuCacheIoRead, Vu("mcc"));
        ASSERT_TRUE(io.Open(Vu(path.c_str()))) << c.id;
        int32_t found = 0;
        ASSERT_TRUE(io.SeekToTime(0, found)) << c.id;
        ASSERT_TRUE(io.FindChannel(Vu("a"))) << c.id;
        // ReadSize reports the claimed number as it stands, even 0xFFFFFFFF. The refusal comes
        // from BeginArray, so a caller must not allocate from the size before that call succeeds.
        EXPECT_EQ(io.ReadSize(), c.size) << c.id;
        EXPECT_FALSE(io.BeginArray(kVuDoubleArray, c.asked)) << c.id;
    }
}

// With fetching on, a block of a channel the description does not name is
// skipped; the other channels of that time are still stored.
TEST(VuCacheFile, FetchSkipsBlocksOfUnknownChannels)
{
    TempFolder folder;
    const std::string dir = Folder(folder);
    std::string bytes = Header();
    // The unknown block sits between "a" and "b" and has another type and size, so "b" is found
    // only if all 48 bytes of "ghost" are stepped over.
    for (int32_t t : {0, 250})
        bytes += Form("MYCH", Chunk("TIME", Be32(uint32_t(t))) + Block("a", 1, "DBLA", Doubles({t + 1.0})) +
                                  Block("ghost", 2, "DVCA", std::string(48, '\0')) +
                                  Block("b", 1, "DBLA", Doubles({t + 2.0})));
    WriteAll(dir + "run.mc", bytes);
    Describe(dir, {"a", "b"});
    vuCacheFile cache;
    ASSERT_TRUE(cache.OpenForRead(Vu(dir.c_str()), Vu("run")));
    ASSERT_TRUE(cache.EnableMultiChannelFetching(true));
    double value = 0;
    uint32_t found = 0;
    // At 250 the two channels hold 251 and 252, so values stored under the wrong channel would
    // show.
    ASSERT_TRUE(cache.ReadExactSample(0, 250, 1, &value, found));
    EXPECT_EQ(value, 251.0);
    ASSERT_TRUE(cache.ReadExactSample(1, 250, 1, &value, found));
    EXPECT_EQ(value, 252.0);
}

// A description naming a channel the data files lack, or a count other
// than the file's, reads nothing for it; the count the file has is told.
TEST(VuCacheFile, MismatchedDescriptionReadsNothing)
{
    TempFolder folder;
    const std::string dir = Folder(folder);
    std::string bytes = Header();
    for (int32_t t : {0, 250})
        bytes += Form("MYCH", Chunk("TIME", Be32(uint32_t(t))) + Block("a", 2, "DBLA", Doubles({1.0, 2.0})));
    WriteAll(dir + "run.mc", bytes);
    Describe(dir, {"a", "missing"});
    for (bool fetching : {false, true})
    {
        vuCacheFile cache;
        ASSERT_TRUE(cache.OpenForRead(Vu(dir.c_str()), Vu("run")));
        cache.EnableMultiChannelFetching(fetching);
        double values[4] = {};
        // Starts at a value no read here reports, so the check on found below proves that the call
        // wrote it.
        uint32_t found = 99;
        EXPECT_FALSE(cache.ReadSample(1, 0, 2, values, found)) << fetching;
        EXPECT_FALSE(cache.ReadExactSample(0, 0, 1, values, found)) << fetching;
        // Asked for 1 element where the file has 2, a direct read reports the file's 2, while with
        // fetching the count comes back as 0.
        EXPECT_EQ(found, fetching ? 0u : 2u);
        // The refused reads leave the cache usable: the same channel and time succeed once the
        // count matches.
        EXPECT_TRUE(cache.ReadExactSample(0, 0, 2, values, found)) << fetching;
    }
}

// Per-frame listing takes names with a sign, and passes over frame or tick
// numbers beyond 32 bits and times outside the cache's range.
TEST(VuCacheFile, ListingParsesSignsAndSkipsOverflowingNames)
{
    TempFolder folder;
    const std::string dir = Folder(folder);
    // At 250 ticks per frame, -125 is stored as frame -1 plus 125 ticks, since -1 * 250 + 125 =
    // -125. The tick part stays positive for negative times.
    WriteCache(dir, kLayouts[2], kVuDoubleArray, {-125, 0, 250});
    // Valid frame files under names that wrap in 32 bits: 17179869 frames
    // of 250 ticks wrap to -46, inside the range.
    const std::string frame = ReadAll(dir + "runFrame0.mc");
    // 4294967296 is 2 to the power 32, so as a 32-bit tick it would wrap to 0 and pass for frame
    // 0. The last name has no number after "runFrame" at all.
    for (const char* junk :
         {"runFrame99999999999.mc", "runFrame0Tick4294967296.mc", "runFrame17179869.mc", "runFrameX.mc"})
        WriteAll(dir + junk, frame);
    vuCacheFile cache;
    ASSERT_TRUE(cache.OpenForRead(Vu(dir.c_str()), Vu("run")));
    // The description and the three frames written above; none of the four extra names is counted.
    EXPECT_EQ(cache.GetDataFileCount(), 4u);
    vuString name;
    ASSERT_TRUE(cache.GetDataFileName(1, name));
    EXPECT_EQ(Utf8(name), dir + "runFrame-1Tick125.mc");
    ASSERT_TRUE(cache.GetDataFileName(0, name));
    EXPECT_EQ(Utf8(name), dir + "run.xml");
    // Valid indices run from 0 to 3, so the count itself is already out of range.
    EXPECT_FALSE(cache.GetDataFileName(4, name));
}

// Every array type, from bytes laid out by hand, reads back with the same
// numbers through a direct read and through fetching.
TEST(VuCacheFile, EveryArrayTypeReadsFromHandMadeBytes)
{
    TempFolder folder;
    const std::string dir = Folder(folder);
    // The float counterpart of Doubles: the bits are copied to an integer and written high byte
    // first.
    auto floats = [](std::initializer_list<float> values) {
        std::string out;
        for (float v : values)
        {
            uint32_t bits;
            std::memcpy(&bits, &v, 4);
            out += Be32(bits);
        }
        return out;
    };
    const std::string body = Chunk("TIME", Be32(0)) + Block("d", 2, "DBLA", Doubles({1.5, -2.25})) +
                             Block("dv", 1, "DVCA", Doubles({1, 2, 3})) +
                             Block("i", 3, "INTA", Be32(7) + Be32(uint32_t(-8)) + Be32(0x7FFFFFFF)) +
                             Block("f", 1, "FBCA", floats({0.5f})) +
                             Block("fv", 1, "FVCA", floats({-1.0f, 0.25f, 3.0f}));
    WriteAll(dir + "run.mc", Header() + Form("MYCH", body));
    vuCacheDescription description(Vu((dir + "run.xml").c_str()));
    description.SetCacheType(kVuCacheOneFile);
    description.SetFormat(Vu("mcc"));
    // Listed in the same order as the blocks in body. The reads below use these positions as
    // channel indices, so reordering the list changes which channel each read addresses.
    const std::pair<const char*, int> channels[] = {{"d", kVuDoubleArray},
                                                    {"dv", kVuDoubleVectorArray},
                                                    {"i", kVuInt32Array},
                                                    {"f", kVuFloatArray},
                                                    {"fv", kVuFloatVectorArray}};
    for (const auto& [name, type] : channels)
        description.AddChannel(Vu(name), type, Vu("Points"), kVuSamplingRegular, 0, 0, 0);
    ASSERT_TRUE(description.Write());
    for (bool fetching : {false, true})
    {
        vuCacheFile cache;
        ASSERT_TRUE(cache.OpenForRead(Vu(dir.c_str()), Vu("run")));
        ASSERT_TRUE(cache.EnableMultiChannelFetching(fetching));
        uint32_t found = 0;
        double d[3] = {};
        ASSERT_TRUE(cache.ReadSample(0, 0, 2, d, found));
        EXPECT_EQ(d[0], 1.5);
        EXPECT_EQ(d[1], -2.25);
        ASSERT_TRUE(cache.ReadSample(1, 0, 1, d, found));
        // One vector element fills three doubles; checking the last shows that the whole vector
        // was read.
        EXPECT_EQ(d[2], 3.0);
        int32_t n[3] = {};
        ASSERT_TRUE(cache.ReadSample(2, 0, 3, n, found));
        // -8 was written as FF FF FF F8 and must come back with its sign.
        EXPECT_EQ(n[1], -8);
        EXPECT_EQ(n[2], 0x7FFFFFFF);
        float f[3] = {};
        ASSERT_TRUE(cache.ReadSample(3, 0, 1, f, found));
        EXPECT_EQ(f[0], 0.5f);
        ASSERT_TRUE(cache.ReadSample(4, 0, 1, f, found));
        EXPECT_EQ(f[0], -1.0f);
        EXPECT_EQ(f[2], 3.0f);
    }
}
