// IFF container rules: bytes written against golden files, hand-made files
// read chunk by chunk, and hostile sizes and nesting.

#include <atomic>
#include <memory>
#include <thread>

#include "base/alloc.h"
#include "components/iff/vu_iff_file.h"
#include "cpp/components/iff_test_util.h"

namespace {

// Gives the 8-byte or the 4-byte variant behind the common base, so one test body can run against
// both. The caller owns the object.
std::unique_ptr<vuIffFile> MakeFile(bool wide)
{
    if (wide) return std::unique_ptr<vuIffFile>(new vuIffFile8);
    return std::unique_ptr<vuIffFile>(new vuIffFile4);
}

struct GoldenCase
{
    const char* id;
    bool wide;
    vuIffTag group;
    int chunk;  // 0 none, 1 sized, 2 unsized
    const char* golden;
};

class IffGoldenWrite : public ::testing::TestWithParam<GoldenCase>
{};

TEST_P(IffGoldenWrite, BytesMatchTheGoldenFile)
{
    const GoldenCase& c = GetParam();
    IffScratch scratch;
    const std::string path = scratch.Path("out.iff");
    auto file = MakeFile(c.wide);
    ASSERT_TRUE(file->Open(path.c_str(), "w"));
    // The group's size is not known yet when it begins. EndGroup fills it in, which is why the
    // file must be closed before its bytes are compared.
    ASSERT_EQ(file->BeginGroup(c.group, vuIffTag('C', 'A', 'C', 'H')), 0);
    if (c.chunk == 1)
    {
        // The size is declared up front here, while BeginChunkUnsized below leaves a placeholder
        // that EndChunk replaces with the 5 bytes counted.
        EXPECT_EQ(file->WriteChunk(kIffTagDATA, 5, "hello"), 0);
    }
    if (c.chunk == 2)
    {
        ASSERT_EQ(file->BeginChunkUnsized(kIffTagDATA), 0);
        EXPECT_EQ(file->Write("hello", 5), 5);
        EXPECT_EQ(file->EndChunk(), 0);
    }
    EXPECT_EQ(file->EndGroup(), 0);
    EXPECT_EQ(file->Close(), 0);
    const std::string expected = IffScratch::Read(std::string(OZM_TEST_DATA_DIR) + "/iff/golden/" + c.golden);
    // An empty golden string would match an empty output file, so it is ruled out first.
    ASSERT_FALSE(expected.empty());
    EXPECT_EQ(IffScratch::Read(path), expected);

    // And the bytes read back as the same tree.
    auto reader = MakeFile(c.wide);
    ASSERT_TRUE(reader->Open(path.c_str(), "r"));
    std::string group(4, ' ');
    // A tag's value holds its first character in the top byte. The shifts are 24, 16, 8 and 0, so
    // FOR4 comes out as 'F', 'O', 'R', '4'.
    for (int i = 0; i < 4; ++i) group[size_t(i)] = char(c.group.Value() >> (24 - 8 * i));
    EXPECT_EQ(IffWalk(*reader), group + ".CACH{" + (c.chunk ? "DATA:5" : "") + "}");
}

INSTANTIATE_TEST_SUITE_P(Iff, IffGoldenWrite,
                         ::testing::Values(GoldenCase{"empty_for4", false, kIffTagFOR4, 0, "empty_for4_cach.iff"},
                                           GoldenCase{"chunk5_for4", false, kIffTagFOR4, 1, "chunk5_for4.iff"},
                                           GoldenCase{"chunk5_form", false, kIffTagFORM, 1, "chunk5_form.iff"},
                                           GoldenCase{"chunk5_for8", true, kIffTagFOR8, 1, "chunk5_for8.iff"},
                                           GoldenCase{"unsized_patched_for4", false, kIffTagFOR4, 2,
                                                      "unsized_patched_for4.iff"}),
                         [](const ::testing::TestParamInfo<GoldenCase>& param) { return std::string(param.param.id); });

struct ReadCase
{
    const char* id;
    bool wide;
    std::string bytes;
    // What IffWalk should return: GROUP.TYPE{...} with TAG:size for a data chunk. A "!" with an
    // error code shows where reading stopped, and the brace of the group it stopped in stays open,
    // as in "FOR4.CACH{!14".
    const char* tree;
};

class IffFixtureRead : public ::testing::TestWithParam<ReadCase>
{};

TEST_P(IffFixtureRead, TreeAndCodeAsTheRulesSay)
{
    const ReadCase& c = GetParam();
    IffScratch scratch;
    const std::string path = scratch.Write("in.iff", c.bytes);
    auto file = MakeFile(c.wide);
    ASSERT_TRUE(file->Open(path.c_str(), "r"));
    EXPECT_EQ(IffWalk(*file), c.tree);
}

const std::string kCach = "CACH";
const std::string kEovc4 = "EOVC" + Be32(0x80000000u);
// A header in the 8-byte variant takes 16 bytes: the tag, four zero bytes and a 64-bit size. The
// size here has just its top bit set, like 0x80000000 in the 4-byte marker.
const std::string kEovc8 = "EOVC" + std::string(4, '\0') + Be64(uint64_t(1) << 63);

std::vector<ReadCase> ReadCases()
{
    std::vector<ReadCase> cases;
    // Written to a pipe: group size 0, chunk size 0x80000002 ended by EOVC,
    // the group by GEND; the next chunk and group follow the markers.
    cases.push_back({"eovc_and_gend_4", false,
                     Head("FOR4", 0) + kCach + Head("DATA", 0x80000002u) + "hello" + std::string(3, '\0') + kEovc4 +
                         Head("NEXT", 2) + "ab" + std::string(2, '\0') + Head("GEND", 0) + Head("FOR4", 4) + "TAIL",
                     "FOR4.CACH{DATA:2147483650,NEXT:2},FOR4.TAIL{}"});
    // The same layout in the 8-byte variant, where data are padded to 8 bytes: "ab" gets six zeros
    // instead of two. Sizes are reported as signed numbers, so 0x8000000000000002 shows as
    // -9223372036854775806.
    cases.push_back({"eovc_and_gend_8", true,
                     Head("FOR8", 0x8000000000000001ull, true) + kCach + Head("DATA", 0x8000000000000002ull, true) +
                         "hello" + std::string(3, '\0') + kEovc8 + Head("NEXT", 2, true) + "ab" + std::string(6, '\0') +
                         Head("GEND", 0, true),
                     "FOR8.CACH{DATA:-9223372036854775806,NEXT:2}"});
    // The 20 bytes are the type (4), the ABCD header (8) and the GEND header (8), so the marker
    // stands exactly where the declared size ends.
    cases.push_back(
        {"gend_agrees", false, Head("FOR4", 20) + kCach + Head("ABCD", 0) + Head("GEND", 0), "FOR4.CACH{ABCD:0}"});
    // With 24 declared, four bytes would still follow the marker, and the two ends disagree.
    cases.push_back({"gend_contradicts", false, Head("FOR4", 24) + kCach + Head("ABCD", 0) + Head("GEND", 0) + "junk",
                     "FOR4.CACH{ABCD:0!19"});
    // The next three cases place the same PROP at the top, in a FORM and in a LIST. Just the LIST
    // accepts it, and the other two give different codes.
    cases.push_back({"prop_at_top", false, Head("PROP", 4) + "TYPE", "!12"});
    cases.push_back({"prop_in_form", false, Head("FORM", 16) + kCach + Head("PROP", 4) + "TYPE", "FORM.CACH{!14"});
    cases.push_back(
        {"prop_in_list", false, Head("LIST", 16) + kCach + Head("PROP", 4) + "TYPE", "LIST.CACH{PROP.TYPE{}}"});
    cases.push_back({"body_at_top", false, Head("BODY", 2) + "ab", "!12"});
    // FOR2 is refused as a group tag, whereas FORX in the next case is read as an ordinary data
    // chunk.
    cases.push_back({"for2_refused", false, Head("FOR4", 16) + kCach + Head("FOR2", 4) + "TYPE", "FOR4.CACH{!34"});
    cases.push_back({"forx_is_data", false, Head("FOR4", 16) + kCach + Head("FORX", 2) + "ab" + std::string(2, '\0'),
                     "FOR4.CACH{FORX:2}"});
    // FRAM's declared 999 is ignored: its data end where "MARF" stands.
    cases.push_back({"fram_look_ahead", false,
                     Head("FOR4", 0) + kCach + Head("FRAM", 999) + "xyzw" + Head("MARF", 0) + Head("GEND", 0),
                     "FOR4.CACH{FRAM:4,MARF:0}"});
    // The 9 bytes leave 5 after the type, too few for the 8 bytes of a chunk header.
    cases.push_back({"truncated_group", false, Head("FOR4", 9) + kCach + "abcde", "FOR4.CACH{!5"});
    // After the type and the chunk header the group has 14 - 4 - 8 = 2 bytes left, but the chunk
    // declares 10.
    cases.push_back(
        {"chunk_overflows_group", false, Head("FOR4", 14) + kCach + Head("DATA", 10) + "ab", "FOR4.CACH{!13"});
    cases.push_back({"path_refused", false, Head("FOR4", 12) + kCach + Head("PATH", 0), "FOR4.CACH{!10"});
    // The top bit alone does not make a size an unknown one: 0x80000002 is accepted in the first
    // case, 0x80000005 is not.
    cases.push_back({"bad_unknown_size", false, Head("FOR4", 0) + kCach + Head("DATA", 0x80000005u), "FOR4.CACH{!16"});
    // 64-bit sizes pass whole: 4 GiB + 5 is not cut to 5.
    cases.push_back({"size_above_4gib_8", true,
                     Head("FOR8", 0, true) + kCach + Head("DATA", (uint64_t(1) << 32) + 5, true) + "hello",
                     "FOR8.CACH{DATA:4294967301!8"});
    return cases;
}

INSTANTIATE_TEST_SUITE_P(Iff, IffFixtureRead, ::testing::ValuesIn(ReadCases()),
                         [](const ::testing::TestParamInfo<ReadCase>& param) { return std::string(param.param.id); });

// The largest block asked of the allocation hooks while installed.
std::atomic<size_t> gLargestAsk{0};
// Notes the size and passes the request on, so the reader works as usual while it is watched.
void* CountingMalloc(size_t size)
{
    if (size > gLargestAsk) gLargestAsk = size;
    return std::malloc(size);
}
void* CountingRealloc(void* block, size_t size)
{
    if (size > gLargestAsk) gLargestAsk = size;
    return std::realloc(block, size);
}

TEST(IffHostile, HugeDeclaredSizesFailBeforeAllocating)
{
    IffScratch scratch;
    struct Case
    {
        bool wide;
        std::string bytes;
    };
    // 4 GiB declared in a 40-byte file (8-byte variant), and 2 GiB in the
    // 4-byte variant inside a group of unknown size.
    const Case cases[] = {
        {true, Head("FOR8", 0, true) + kCach + Head("DATA", uint64_t(1) << 32, true) + std::string(4, 'x')},
        {false, Head("FOR4", 0) + kCach + Head("DATA", 0x7FFFFFF0u) + std::string(20, 'x')},
    };
    for (const Case& c : cases)
    {
        const std::string path = scratch.Write("huge.iff", c.bytes);
        // Both ways of reading a whole chunk are tried, the one that keeps the block inside the
        // file object and the one that hands a new block to the caller.
        for (bool alloc : {false, true})
        {
            auto file = MakeFile(c.wide);
            ASSERT_TRUE(file->Open(path.c_str(), "r"));
            vuIffTag tag, type;
            ASSERT_EQ(file->ReadGroupHeader(tag, type), 0);
            // The hooks are shared by the whole program, so they are swapped in just around the
            // read and put back before the checks. Starting from a copy of the saved set keeps the
            // hooks that aren't replaced. The error code is fetched before anything else can
            // change it.
            const OzmMemoryHooks saved = OzmGetMemoryHooks();
            OzmMemoryHooks counting = saved;
            counting.mMalloc = CountingMalloc;
            counting.mRealloc = CountingRealloc;
            gLargestAsk = 0;
            OzmSetMemoryHooks(counting);
            int64_t size = 0;
            const void* data = alloc ? file->ReadChunkAlloc(tag, size) : file->ReadChunk(tag, size);
            const int code = NublGetError();
            OzmSetMemoryHooks(saved);
            EXPECT_EQ(data, nullptr);
            EXPECT_EQ(code, eNublBadSize);
            // Small requests are fine, so the bound is 1 MiB rather than zero. The declared sizes,
            // 4 GiB and just under 2 GiB, lie far above it.
            EXPECT_LT(gLargestAsk.load(), size_t(1) << 20) << "alloc " << alloc;
        }
    }
}

TEST(IffHostile, DeepNestingFailsWithBadSize)
{
    IffScratch scratch;
    std::string bytes;
    const int depth = 100000;
    bytes.reserve(size_t(depth) * 12);
    // Each level takes 12 bytes, 8 for the header and 4 for the type. Size 0 leaves the groups'
    // ends open, so no size check can stop the descent before the nesting itself does.
    for (int i = 0; i < depth; ++i) bytes += Head("FOR4", 0) + kCach;
    const std::string path = scratch.Write("deep.iff", bytes);
    vuIffFile4 file;
    ASSERT_TRUE(file.Open(path.c_str(), "r"));
    // The code is both returned and kept as the current error. The reader has to give up at some
    // depth instead of going down all 100000 levels.
    EXPECT_EQ(file.Parse(), eNublBadSize);
    EXPECT_EQ(NublGetError(), eNublBadSize);
    // Skipping the same groups from the top stops the same way.
    vuIffFile4 skipper;
    ASSERT_TRUE(skipper.Open(path.c_str(), "r"));
    EXPECT_EQ(skipper.SkipGroup(), eNublBadSize);
}

TEST(IffThreads, ErrorsStayOnTheirThread)
{
    IffScratch scratch;
    // The 16 bytes are the type (4), one header (8) and four bytes of data, in both files.
    const std::string good = scratch.Write("good.iff", Head("FOR4", 16) + kCach + Head("DATA", 4) + "abcd");
    // Both push and pop levels from the shared pool.
    const std::string bad = scratch.Write("bad.iff", Head("FOR4", 16) + kCach + Head("PROP", 4) + "TYPE");
    std::atomic<int> goodFaults{0}, badMisses{0};
    // Each round uses a file object of its own, so the threads share no reader. The error is
    // fetched on the thread that did the walk and cleared at the end, so that the next round
    // starts from zero. Mismatches are counted here and checked after the threads have joined.
    auto run = [&](const std::string& path, bool expectBad) {
        for (int i = 0; i < 300; ++i)
        {
            vuIffFile4 file;
            if (!file.Open(path.c_str(), "r")) continue;
            const std::string tree = IffWalk(file);
            const int code = NublGetError();
            if (expectBad && (tree != "FOR4.CACH{!14" || code != eNublPropOutsideList)) ++badMisses;
            if (!expectBad && (tree != "FOR4.CACH{DATA:4}" || code != 0)) ++goodFaults;
            NublClearError();
        }
    };
    // The good and the bad file are read at the same time. If the error were common to both
    // threads, the good one would now and then see the PROP error of the other.
    std::thread a(run, good, false), b(run, bad, true);
    a.join();
    b.join();
    EXPECT_EQ(goodFaults.load(), 0);
    EXPECT_EQ(badMisses.load(), 0);
}

}  // namespace
