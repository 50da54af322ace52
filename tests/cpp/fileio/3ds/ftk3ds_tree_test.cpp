// The header tree of a file: where children start and end, what a chunk
// that does not fit does, finding, copying and the canonical order.

#include "cpp/fileio/3ds/ftk3ds_fixture.h"

using Ftk3dsTreeTest = Ftk3dsTest;

// Checks the chunk tree the toolkit builds from raw bytes, and the functions that search, copy,
// decode, order and free it. Most tests write a file with ChunkBuilder3ds, read it, and compare
// the child tags and the list of raised errors, whose order counts too. Data is decoded on demand
// from the position a header recorded, so it can be released and read again while the file stays
// open. The insertion tests need no file and build their chunks in memory.
TEST_F(Ftk3dsTreeTest, ASizeZeroChunkHasNoSubtreeAndTheNextHeaderFollowsIt)
{
    ChunkBuilder3ds b;
    b.Begin(0x4D4D).Header(0x1234, 0).Begin(0x0002).U32(3).End().End();
    Ftk3dsDatabase* db = Read(b.Take());
    EXPECT_TRUE(Errors().empty());
    EXPECT_EQ(ChildTags(db->top), (std::vector<int32_t>{0x1234, 0x0002}));
    EXPECT_EQ(db->top->children->next->position, 12u);
}

TEST_F(Ftk3dsTreeTest, OwnDataFillingTheSizeLeavesNoChildren)
{
    // A direct light's point fills it; six more bytes make one child of
    // whatever tag they hold.
    ChunkBuilder3ds b;
    b.Begin(0x4D4D);
    b.Begin(0x4600).Point(1, 2, 3).End();
    b.Begin(0x4600).Point(1, 2, 3).Header(0x4620, 6).End();
    b.End();
    Ftk3dsDatabase* db = Read(b.Take());
    EXPECT_TRUE(Errors().empty());
    Ftk3dsChunk* first = db->top->children;
    ASSERT_NE(first, nullptr);
    // A chunk of 18 bytes is a 6-byte header and a 12-byte point, so the place where children
    // would start is already its end.
    EXPECT_EQ(first->children, nullptr);
    ASSERT_NE(first->next, nullptr);
    EXPECT_EQ(ChildTags(first->next), (std::vector<int32_t>{0x4620}));
}

TEST_F(Ftk3dsTreeTest, AHeaderCutByTheEndOfTheFile)
{
    ChunkBuilder3ds b;
    // The top chunk claims 100 bytes but the file has 18. After its header and the 10-byte child
    // just two bytes remain, too few for the next 6-byte header.
    b.Header(0x4D4D, 100).Begin(0x0002).U32(3).End().U16(0x3D3D);
    Ftk3dsDatabase* db = Read(b.Take());
    // The cause comes first in the list. The 15 appears here, where reading failed among the
    // children, and is absent for a file too short to have any.
    EXPECT_EQ(Errors(), (std::vector<int>{13, 15, 14}));
    EXPECT_EQ(ChildTags(db->top), (std::vector<int32_t>{0x0002})) << "what was read stays";
}

TEST_F(Ftk3dsTreeTest, AFileShorterThanAHeader)
{
    Ftk3dsDatabase* db = Read("MM\x10");
    EXPECT_EQ(Errors(), (std::vector<int>{13, 14}));
    ASSERT_NE(db->top, nullptr);
    // The top chunk exists even after the failure, so callers may follow db->top. The one size
    // byte present, 0x10, is not taken as a partial size.
    EXPECT_EQ(db->top->size, 0u);
}

struct BadChildCase
{
    const char* id;
    // Goes into the header of chunk 0x0100 in place of its true size of 10.
    uint32_t size;
};

class Ftk3dsBadChildTest : public Ftk3dsTest, public ::testing::WithParamInterface<BadChildCase>
{};

TEST_P(Ftk3dsBadChildTest, EndsItsParentsChildrenWithErrorFour)
{
    // Each size would have the next header read inside this one's header
    // or beyond the parent.
    ChunkBuilder3ds b;
    b.Begin(0x4D4D).Begin(0x3D3D).Begin(0x0002).U32(3).End().Header(0x0100, GetParam().size).F32(1).End();
    b.Begin(0xB000).End();
    b.End();
    Ftk3dsDatabase* db = Read(b.Take());
    EXPECT_EQ(Errors(), (std::vector<int>{4, 15, 14}));
    Ftk3dsChunk* mdata = Find(db->top, 0x3D3D);
    ASSERT_NE(mdata, nullptr);
    // The bad chunk itself is dropped, while the sibling read before it stays.
    EXPECT_EQ(ChildTags(mdata), (std::vector<int32_t>{0x0002}));
}

// The bad chunk is the last child and really takes 10 bytes, so 11 reaches one byte past its
// parent. It starts at offset 22, and 22 + 0xFFFFFFF0 wraps to 6 in 32 bits; an end computed that
// way would seem to lie inside the parent.
INSTANTIATE_TEST_SUITE_P(Sizes, Ftk3dsBadChildTest,
                         ::testing::Values(BadChildCase{"one", 1}, BadChildCase{"five", 5},
                                           BadChildCase{"past_parent", 11}, BadChildCase{"past_file", 0xFFFFFFF0u}),
                         [](const auto& param) { return std::string(param.param.id); });

TEST_F(Ftk3dsTreeTest, OwnDataLongerThanTheChunkIsAnInvalidChunk)
{
    ChunkBuilder3ds b;
    // The light has 4 bytes of data where its point needs 12. The point written after it keeps the
    // file long enough for a full read, so the chunk's own size has to reveal the shortage; the
    // list therefore starts with 4 and not 13.
    b.Begin(0x4D4D).Begin(0x4600).F32(1).End().Point(0, 0, 0).End();
    Read(b.Take());
    EXPECT_EQ(Errors(), (std::vector<int>{4, 15, 14}));
}

TEST_F(Ftk3dsTreeTest, DeepNestingStopsAtTheLimitWithoutRecursing)
{
    // 100,000 chunks each inside the one before.
    const int levels = 100000;
    ChunkBuilder3ds b;
    b.Begin(0x4D4D);
    for (int i = 0; i < levels; ++i) b.Begin(0x3D3D);
    for (int i = 0; i < levels; ++i) b.End();
    b.End();
    Ftk3dsDatabase* db = Read(b.Take());
    EXPECT_EQ(Errors(), (std::vector<int>{4, 15, 14}));
    int depth = 0;
    // Following first children is enough to measure the depth, because no chunk here has more than
    // one child.
    for (Ftk3dsChunk* c = db->top; c; c = c->children) ++depth;
    EXPECT_EQ(depth, kFtk3dsMaxDepth + 1) << "the top and the levels below it";
}

TEST_F(Ftk3dsTreeTest, ManySiblingsAreFreedAndCopiedWithoutRecursing)
{
    ChunkBuilder3ds b;
    b.Begin(0x4D4D);
    // With one stack frame a sibling, walking this list would go 200,000 calls deep. Copying,
    // searching for a tag that is absent and freeing each have to pass over the whole list.
    for (int i = 0; i < 200000; ++i) b.Header(0x1234, 0);
    b.End();
    Ftk3dsDatabase* db = Read(b.Take());
    EXPECT_TRUE(Errors().empty());
    Ftk3dsChunk* copy = nullptr;
    Ftk3dsCopyChunk(db->top, &copy);
    EXPECT_EQ(Find(copy, 0x4321), nullptr);
    Ftk3dsFreeChunkTree(&copy);
    EXPECT_EQ(copy, nullptr);
}

TEST_F(Ftk3dsTreeTest, FindIsPreOrderFromTheStartAndNeverASibling)
{
    ChunkBuilder3ds b;
    b.Begin(0x4D4D);
    // This gives three chunks 0x4100: one inside the named object, one beside it, and one (next
    // line) directly under the top. The expectations below tell them apart by pointer.
    b.Begin(0x3D3D).Begin(0x4000).Str("a").Begin(0x4100).End().End().Begin(0x4100).End().End();
    b.Begin(0x4100).End();
    b.End();
    Ftk3dsDatabase* db = Read(b.Take());
    ASSERT_TRUE(Errors().empty());
    Ftk3dsChunk* mdata = db->top->children;
    Ftk3dsChunk* named = mdata->children;
    EXPECT_EQ(Find(db->top, 0x4100), named->children) << "depth before the next sibling";
    EXPECT_EQ(Find(named, 0x4000), named) << "the start itself";
    EXPECT_EQ(Find(named->next, 0x4000), nullptr) << "not a sibling before it";
    EXPECT_EQ(Find(mdata, 0x4100), named->children);
    Ftk3dsChunk* next = nullptr;
    Ftk3dsFindNextChunk(named, 0x4100, &next);
    // The object's own child 0x4100 is passed over: this search goes along the siblings after the
    // start, not into it.
    EXPECT_EQ(next, named->next);
    // Passing no place for the result is an error in itself, even though the tag exists.
    Ftk3dsFindChunk(db->top, 0x4100, nullptr);
    EXPECT_EQ(Errors(), (std::vector<int>{2}));
}

TEST_F(Ftk3dsTreeTest, ACopyTakesTheDecodedDataAndTheSourceDecodesAgain)
{
    ChunkBuilder3ds b;
    b.Begin(0x4D4D).Begin(0x3D3D).NameChunk(0x4000, "box").End().End();
    Ftk3dsDatabase* db = Read(b.Take());
    Ftk3dsChunk* named = Find(db->top, 0x4000);
    void* decoded = Ftk3dsReadChunkData(named);
    ASSERT_NE(decoded, nullptr);
    Ftk3dsChunk* copy = nullptr;
    // Copying moves data that was already decoded: the copy gets the very pointer and the source
    // goes back to undecoded. Code holding a pointer into the source's data must expect it to live
    // and die with the copy from here on.
    Ftk3dsCopyChunk(Find(db->top, 0x3D3D), &copy);
    EXPECT_EQ(named->data, nullptr);
    EXPECT_EQ(copy->children->data, decoded);
    EXPECT_EQ(copy->children->position, named->position);
    const Ftk3dsNameRecord* again = static_cast<const Ftk3dsNameRecord*>(Ftk3dsReadChunkData(named));
    ASSERT_NE(again, nullptr);
    EXPECT_STREQ(again->name, "box");
    Ftk3dsFreeChunkTree(&copy);

    // A chunk built in memory is copied deeply.
    Ftk3dsChunk* made = nullptr;
    Ftk3dsInitChunk(&made);
    made->tag = 0x80F0;
    static_cast<Ftk3dsNameRecord*>(Ftk3dsInitChunkData(made))->name = Ftk3dsStrdup("parent");
    // This chunk has no file behind it, so moved data could not be decoded again. Its record is
    // duplicated instead, and both trees can be freed on their own.
    Ftk3dsCopyChunk(made, &copy);
    ASSERT_NE(copy->data, made->data);
    EXPECT_STREQ(static_cast<Ftk3dsNameRecord*>(copy->data)->name, "parent");
    Ftk3dsFreeChunkTree(&copy);
    Ftk3dsFreeChunkTree(&made);
    EXPECT_TRUE(Errors().empty());
}

TEST_F(Ftk3dsTreeTest, ReleasedDataDecodesAgainWhileTheFileIsOpen)
{
    ChunkBuilder3ds b;
    b.Begin(0x4D4D).FloatChunk(0x0100, 2.0f).End();
    Ftk3dsDatabase* db = Read(b.Take());
    Ftk3dsChunk* scale = db->top->children;
    ASSERT_NE(Ftk3dsReadChunkData(scale), nullptr);
    Ftk3dsReleaseLoadedData(scale);
    EXPECT_EQ(scale->data, nullptr);
    // The released pointer is stale, so the value has to come from the new call's return.
    EXPECT_EQ(static_cast<Ftk3dsFloatRecord*>(Ftk3dsReadChunkData(scale))->value, 2.0f);
}

struct InsertCase
{
    const char* id;
    std::vector<int32_t> children;
    int32_t inserted;
    std::vector<int32_t> expected;
};

class Ftk3dsInsertTest : public Ftk3dsTest, public ::testing::WithParamInterface<InsertCase>
{};

TEST_P(Ftk3dsInsertTest, CanonicalOrder)
{
    Ftk3dsChunk* parent = nullptr;
    Ftk3dsInitChunk(&parent);
    for (int32_t tag : GetParam().children)
    {
        Ftk3dsChunk* child = nullptr;
        Ftk3dsInitChunk(&child);
        child->tag = tag;
        // Appends in the order given without sorting, which lets a row start from children that
        // are not in canonical order.
        Ftk3dsAddChildChunk(parent, child);
    }
    Ftk3dsChunk* child = nullptr;
    Ftk3dsInitChunk(&child);
    child->tag = GetParam().inserted;
    Ftk3dsInsertChildChunk(parent, child);
    EXPECT_EQ(ChildTags(parent), GetParam().expected);
    Ftk3dsFreeChunkTree(&parent);
}

// A higher rank goes first. Tag 0x4100 lands between 0x4700 (rank 2) and 0x4010 (rank 1): equal
// ranks keep their order of arrival, lower ones move behind. A tag without a rank, like 0x9999,
// goes to the end.
INSTANTIATE_TEST_SUITE_P(
    Ranks, Ftk3dsInsertTest,
    ::testing::Values(InsertCase{"into_empty", {}, 0x4100, {0x4100}},
                      InsertCase{"rank_zero_appends", {0x4010, 0x1234}, 0x9999, {0x4010, 0x1234, 0x9999}},
                      InsertCase{"after_equal_before_lower", {0x4700, 0x4010}, 0x4100, {0x4700, 0x4100, 0x4010}},
                      InsertCase{"magic_first", {0x3D3D, 0xB000}, 0x0002, {0x0002, 0x3D3D, 0xB000}},
                      InsertCase{"parent_name_last_among_equals", {0x4010}, 0x80F0, {0x4010, 0x80F0}}),
    [](const auto& param) { return std::string(param.param.id); });

TEST_F(Ftk3dsTreeTest, RanksOfTheTable)
{
    const std::pair<int32_t, int> ranks[] = {{0x0000, 35}, {0x2D2D, 34}, {0x4D4D, 32}, {0x3D3D, 30}, {0xB000, 29},
                                             {0xAFFF, 25}, {0x1101, 12}, {0x1301, 12}, {0x4000, 7},  {0xB002, 4},
                                             {0xB005, 0},  {0xB001, 3},  {0x4700, 2},  {0x4010, 1},  {0x4110, 0}};
    for (const auto& [tag, rank] : ranks) EXPECT_EQ(Ftk3dsChunkOrderRank(tag), rank) << std::hex << tag;
}

TEST_F(Ftk3dsTreeTest, ExtendedDataKeepsItsOwnValuesOnly)
{
    ChunkBuilder3ds b;
    b.Begin(0x4D4D).Begin(0x8000).Begin(0x8001);
    b.Begin(0x8002).Str("app").End();
    b.Header(0x8004, 100);  // past the entry: skipped, reading goes on after its header
    b.Begin(0x8009).Begin(0x8006).U16(5).End().End();
    b.Begin(0x1234).U32(0).End();  // not extended data: the rest of the entry is skipped
    b.Begin(0x8003).Str("lost").End();
    b.End().End().End();
    Ftk3dsDatabase* db = Read(b.Take());
    EXPECT_TRUE(Errors().empty());
    Ftk3dsChunk* entry = Find(db->top, 0x8001);
    ASSERT_NE(entry, nullptr);
    EXPECT_EQ(ChildTags(entry), (std::vector<int32_t>{0x8002, 0x8009}));
    EXPECT_EQ(ChildTags(entry->children->next), (std::vector<int32_t>{0x8006}));
    const Ftk3dsRawRecord* raw = static_cast<const Ftk3dsRawRecord*>(Ftk3dsReadChunkData(entry));
    ASSERT_NE(raw, nullptr);
    // The raw record spans everything after the entry's 6-byte header, including the chunks that
    // the tree leaves out.
    EXPECT_EQ(raw->size, entry->size - 6);
}

TEST_F(Ftk3dsTreeTest, AFileCutAtEveryByteEndsInErrorsOrAShorterTree)
{
    ChunkBuilder3ds b;
    b.Begin(0x4D4D).Begin(0x3D3D);
    b.Begin(0x4000).Str("box").Begin(0x4100);
    b.Begin(0x4110).U16(2).Point(0, 0, 0).Point(1, 1, 1).End();
    b.Begin(0x4120).U16(1).U16(0).U16(1).U16(0).U16(0).Begin(0x4150).U32(1).End().End();
    b.End().End().End();
    b.Begin(0xB000).Node(0xB002, "box", -1, 0).Node(0xB002, "child", 0, 1).End();
    b.End();
    const std::string whole = b.Take();
    for (size_t cut = 0; cut < whole.size(); ++cut)
    {
        // Each cut starts clean: the previous database is released and its file closed before Read
        // opens the next, shorter one.
        Ftk3dsClearErrors();
        Ftk3dsReleaseDatabase(&mDatabase);
        Ftk3dsCloseAllFiles();
        Ftk3dsDatabase* db = Read(whole.substr(0, cut));
        // The top chunk's size always reaches past the cut, so even a cut between two complete
        // chunks must be noticed.
        EXPECT_TRUE(Ftk3dsErrorPending()) << cut;
        Ftk3dsClearErrors();
        // Every chunk that was read decodes or reports, inside its bytes.
        std::vector<Ftk3dsChunk*> stack{db->top};
        while (!stack.empty())
        {
            Ftk3dsChunk* c = stack.back();
            stack.pop_back();
            if (!c) continue;
            stack.push_back(c->next);
            stack.push_back(c->children);
            // The result is ignored because a cut chunk may fail to decode. What matters is that
            // the call returns without reading outside the data.
            Ftk3dsReadChunkData(c);
            Ftk3dsClearErrors();
        }
    }
}
