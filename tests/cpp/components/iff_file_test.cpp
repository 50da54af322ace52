// vuIffFile4 and vuIffFile8 as a caller uses them: closing, pending
// headers, strings, failed ends, reopening, and files shared with a plain
// Python struct peer.

#include <cstdio>
#include <memory>
#include <sys/stat.h>

#include "components/iff/nubl_stream.h"
#include "components/iff/vu_iff_file.h"
#include "cpp/components/iff_test_util.h"

namespace {

const vuIffTag kCach('C', 'A', 'C', 'H');

TEST(IffFile, CloseAndAbandonWithoutAStreamAnswerMinusOne)
{
    vuIffFile4 file;
    // Sets an error beforehand, to show that the two calls answer -1 without replacing it.
    NublSetError(eNublBadSize);
    EXPECT_EQ(file.Close(), -1);
    EXPECT_EQ(file.Abandon(), -1);
    EXPECT_EQ(NublGetError(), eNublBadSize);  // nothing changed
    // The error outlives the file object, so tests that set one clear it for those that run after
    // them on this thread.
    NublClearError();
}

TEST(IffFile, CloseFinishesOpenLevelsAbandonKeepsPlaceholders)
{
    IffScratch scratch;
    for (bool abandon : {false, true})
    {
        const std::string path = scratch.Path(abandon ? "abandoned.iff" : "closed.iff");
        // Two groups and an unsized chunk are left open on purpose. Close has to end them from the
        // inside out, because an outer size depends on the inner ones.
        vuIffFile4 file;
        ASSERT_TRUE(file.Open(path.c_str(), "w"));
        ASSERT_EQ(file.BeginGroup(kIffTagFOR4, kCach), 0);
        ASSERT_EQ(file.BeginGroup(kIffTagFOR4, vuIffTag('I', 'N', 'N', 'R')), 0);
        ASSERT_EQ(file.BeginChunkUnsized(kIffTagDATA), 0);
        ASSERT_EQ(file.Write("abc", 3), 3);
        EXPECT_EQ(abandon ? file.Abandon() : file.Close(), 0);
        EXPECT_FALSE(file.IsOpen());
        const std::string bytes = IffScratch::Read(path);
        // DATA keeps its true size 3 but takes 4 bytes with padding. The inner group is 4 + 8 + 4
        // = 16, the outer one 4 + 8 + 16 = 28.
        const std::string closed =
            Head("FOR4", 28) + "CACH" + Head("FOR4", 16) + "INNR" + Head("DATA", 3) + "abc" + std::string(1, '\0');
        // Abandon patches nothing: the three sizes stay at the placeholder 0x80000001, and "abc"
        // gets no padding.
        const std::string left =
            Head("FOR4", 0x80000001u) + "CACH" + Head("FOR4", 0x80000001u) + "INNR" + Head("DATA", 0x80000001u) + "abc";
        EXPECT_EQ(bytes, abandon ? left : closed);
    }
}

TEST(IffFile, PendingHeadersAreGivenAgain)
{
    IffScratch scratch;
    // The first group ends after DATA, since 4 + 8 + 4 = 16, so the second FOR4 stands beside it
    // and not inside.
    const std::string path =
        scratch.Write("in.iff", Head("FOR4", 16) + "CACH" + Head("DATA", 4) + "abcd" + Head("FOR4", 0) + "SUBG");
    vuIffFile4 file;
    ASSERT_TRUE(file.Open(path.c_str(), "r"));
    vuIffTag tag, type;
    int64_t size = 0;
    ASSERT_EQ(file.ReadGroupHeader(tag, type), 0);
    EXPECT_EQ(type, kCach);
    // A data chunk where a group was asked for: 32, header kept.
    EXPECT_EQ(file.ReadGroupHeader(tag, type), eNublNotGroup);
    // Asking for the header twice gives the same answer, because it stays pending until the
    // chunk's data are read or the chunk is ended.
    for (int i = 0; i < 2; ++i)
    {
        ASSERT_EQ(file.ReadChunkHeader(tag, size), 0);
        EXPECT_EQ(tag, kIffTagDATA);
        EXPECT_EQ(size, 4);
    }
    char data[8] = {0};
    // The file goes on after the chunk, but a read stops at the chunk's end. It gives the 4 bytes
    // there are and sets the error as well. The zeroed buffer ends the string for the comparison
    // below.
    EXPECT_EQ(file.Read(data, 8), 4);  // cut to the chunk
    EXPECT_EQ(NublGetError(), eNublBeyondChunk);
    EXPECT_STREQ(data, "abcd");
    EXPECT_EQ(file.EndReadChunk(), 0);
    // The end of the group is reported by a code of its own, and the group can then be ended
    // normally.
    EXPECT_EQ(file.ReadChunkHeader(tag, size), eNublEnd);
    EXPECT_EQ(file.EndReadGroup(), 0);
}

TEST(IffFile, WriteStringCountsItsNulInsideAChunkOnly)
{
    IffScratch scratch;
    const std::string path = scratch.Path("s.iff");
    vuIffFile4 file;
    ASSERT_TRUE(file.Open(path.c_str(), "w"));
    EXPECT_EQ(file.WriteString("abc"), 0);  // outside a chunk: 3 bytes
    ASSERT_EQ(file.BeginGroup(kIffTagFOR4, kCach), 0);
    ASSERT_EQ(file.BeginChunkUnsized(kIffTagNAME), 0);
    EXPECT_EQ(file.WriteString("abc"), 0);  // inside: 4 bytes
    EXPECT_EQ(file.EndChunk(), 0);
    EXPECT_EQ(file.Close(), 0);
    // The first "abc" has no NUL and stands before the group. Inside, NAME counts 4 bytes with the
    // NUL, so the group is 4 + 8 + 4 = 16.
    EXPECT_EQ(IffScratch::Read(path), "abc" + Head("FOR4", 16) + "CACH" + Head("NAME", 4) + std::string("abc\0", 4));
}

TEST(IffFile, GroupTagsFollowTheVariant)
{
    vuIffFile4 four;
    vuIffFile8 eight;
    // The number picks the kind of group and the object's variant picks the last digit. 7 gives a
    // FOR tag, as 0 does in other tests here; 1 gives CAT and 2 gives LIS.
    EXPECT_EQ(four.GetGroupTag(7), kIffTagFOR4);
    EXPECT_EQ(eight.GetGroupTag(7), kIffTagFOR8);
    EXPECT_EQ(four.GetGroupTag(1), kIffTagCAT4);
    EXPECT_EQ(eight.GetGroupTag(2), kIffTagLIS8);
}

TEST(IffFile, EmptyFileAndFolderDoNotOpen)
{
    IffScratch scratch;
    const std::string empty = scratch.Write("empty.iff", "");
    // One object goes through the three failures in a row, so a failed open must leave it closed
    // and fit for another try.
    vuIffFile4 file;
    EXPECT_FALSE(file.Open(empty.c_str(), "r"));
    EXPECT_EQ(NublGetError(), eNublIo);
    // An empty name makes scratch.Path give the folder itself. It fails like the empty file, while
    // the mode "a" is refused as a bad argument.
    EXPECT_FALSE(file.Open(scratch.Path("").c_str(), "r"));
    EXPECT_EQ(NublGetError(), eNublIo);
    EXPECT_FALSE(file.Open(empty.c_str(), "a"));
    EXPECT_EQ(NublGetError(), eNublBadArgument);
    EXPECT_FALSE(file.IsOpen());
}

TEST(IffFile, FailedEndChunkStillClosesTheChunk)
{
    IffScratch scratch;
    const std::string path = scratch.Path("short.iff");
    vuIffFile4 file;
    ASSERT_TRUE(file.Open(path.c_str(), "w"));
    ASSERT_EQ(file.BeginGroup(kIffTagFOR4, kCach), 0);
    ASSERT_EQ(file.BeginChunk(kIffTagDATA, 4), 0);
    // A write that would pass the declared size is refused whole and puts down nothing, unlike a
    // read, which is cut to what is left. That is why the two bytes written next still fit.
    EXPECT_EQ(file.Write("abcdef", 6), 0);  // beyond the declared size
    EXPECT_EQ(NublGetError(), eNublBeyondChunk);
    EXPECT_EQ(file.Write("ab", 2), 2);
    // Just 2 of the 4 declared bytes were written, so ending the chunk reports a bad size.
    EXPECT_EQ(file.EndChunk(), eNublBadSize);
    EXPECT_EQ(file.GetContextFlags() & kNublHeaderWritten, 0);
    // A new chunk can begin: the failed one is no longer open.
    EXPECT_EQ(file.WriteChunk(kIffTagNAME, 2, "xy"), 0);
    // A group type with its top bit set is refused. The group opened at the start is still open,
    // and Close ends it.
    EXPECT_EQ(file.BeginGroup(kIffTagFOR4, vuIffTag(0x80000000u)), eNublNegativeType);
    EXPECT_EQ(file.Close(), 0);
}

TEST(IffFile, OpenOnAnOpenObjectClosesTheFirstStream)
{
    IffScratch scratch;
    // The probe never opens a file. It can still see the usage of the other object, since the
    // figures are common to the vuIffFile objects.
    vuIffFile4 probe;
    int64_t bytesBefore = 0, bookBefore = 0;
    probe.GetMemoryUsage(bytesBefore, bookBefore);
    const std::string first = scratch.Path("first.iff");
    vuIffFile4 file;
    ASSERT_TRUE(file.Open(first.c_str(), "w"));
    ASSERT_EQ(file.BeginGroup(kIffTagFOR4, kCach), 0);
    ASSERT_EQ(file.WriteChunk(kIffTagDATA, 1, "z"), 0);
    int64_t bytesOne = 0, bookOne = 0;
    probe.GetMemoryUsage(bytesOne, bookOne);
    // Opening again without a Close must first finish the old file: end its group, patch the size
    // and release its stream.
    ASSERT_TRUE(file.Open(scratch.Path("second.iff").c_str(), "w"));
    int64_t bytesAfter = 0, bookAfter = 0;
    probe.GetMemoryUsage(bytesAfter, bookAfter);
    EXPECT_EQ(bookAfter, bookOne);  // one stream open, not two
    // The first file was finished, sizes patched.
    EXPECT_EQ(IffScratch::Read(first), Head("FOR4", 16) + "CACH" + Head("DATA", 1) + "z" + std::string(3, '\0'));
    EXPECT_EQ(file.Close(), 0);
    int64_t bytesEnd = 0, bookEnd = 0;
    probe.GetMemoryUsage(bytesEnd, bookEnd);
    // With the second stream closed too, the usage is back where it was before the first open.
    EXPECT_EQ(bookEnd, bookBefore);
}

TEST(IffFile, WholeChunkReadsAndCountedChunks)
{
    IffScratch scratch;
    const std::string path = scratch.Path("counted.iff");
    for (bool wide : {false, true})
    {
        // The cast gives the conditional a common type, because pointers to two different derived
        // classes have none. The same object then writes the file and reads it back.
        std::unique_ptr<vuIffFile> file(wide ? static_cast<vuIffFile*>(new vuIffFile8) : new vuIffFile4);
        ASSERT_TRUE(file->Open(path.c_str(), "w"));
        ASSERT_EQ(file->BeginGroup(file->GetGroupTag(0), kCach), 0);
        // The count 7 is stored along with the data and need not match their length. Reading gives
        // it back separately, and the size returned is 3, the data alone.
        EXPECT_EQ(file->WriteCountedChunk(kIffTagNAME, 3, "xyz", 7), 0);
        EXPECT_EQ(file->WriteChunk(kIffTagDATA, 5, "hello"), 0);
        EXPECT_EQ(file->Close(), 0);

        ASSERT_TRUE(file->Open(path.c_str(), "r"));
        vuIffTag tag, type;
        int64_t size = 0;
        // Whole chunks can't be read before a group has been entered, so this fails and the group
        // header can still be read afterwards.
        EXPECT_EQ(file->ReadChunk(tag, size), nullptr);  // at the top
        EXPECT_EQ(NublGetError(), eNublTopLevelRead);
        ASSERT_EQ(file->ReadGroupHeader(tag, type), 0);
        int32_t count = 0;
        const char* counted = static_cast<const char*>(file->ReadCountedChunk(tag, size, count));
        ASSERT_NE(counted, nullptr);
        EXPECT_EQ(std::string(counted, 3), "xyz");
        EXPECT_EQ(count, 7);
        EXPECT_EQ(size, 3);
        char* data = static_cast<char*>(file->ReadChunkAlloc(tag, size));
        ASSERT_NE(data, nullptr);
        EXPECT_EQ(std::string(data, 5), "hello");
        // ReadChunkAlloc hands the block over to the caller, who frees it with OzmMemFree. The
        // pointers from ReadChunk and ReadCountedChunk are not freed here.
        OzmMemFree(data);
        EXPECT_EQ(file->ReadChunk(tag, size), nullptr);  // the end of the group
        EXPECT_EQ(file->Close(), 0);
    }
}

TEST(IffFile, EightByteVariantWritesSizesAbove4GiBWhole)
{
    IffScratch scratch;
    const std::string path = scratch.Path("big.iff");
    vuIffFile8 file;
    ASSERT_TRUE(file.Open(path.c_str(), "w"));
    ASSERT_EQ(file.BeginGroup(kIffTagFOR8, kCach), 0);
    // 5 GiB + 3 is 5368709123, which does not fit in 32 bits. A size cut to its low half would
    // come out as 1073741827.
    const int64_t big = (int64_t(5) << 30) + 3;
    ASSERT_EQ(file.BeginChunk(kIffTagDATA, big), 0);
    // Abandoning right after the header spares the test from writing 5 GiB. The declared size is
    // in the file already, so just the group keeps its placeholder.
    EXPECT_EQ(file.Abandon(), 0);
    EXPECT_EQ(IffScratch::Read(path),
              Head("FOR8", 0x8000000000000001ull, true) + "CACH" + Head("DATA", uint64_t(big), true));
    // The 4-byte variant cannot declare it.
    vuIffFile4 narrow;
    ASSERT_TRUE(narrow.Open(path.c_str(), "w"));
    ASSERT_EQ(narrow.BeginGroup(kIffTagFOR4, kCach), 0);
    // The 4-byte variant refuses the size when the chunk begins instead of cutting it down.
    EXPECT_EQ(narrow.BeginChunk(kIffTagDATA, big), eNublBadSize);
    EXPECT_EQ(narrow.Abandon(), 0);
}

TEST(IffFile, LinesSeeksAndPutBackStayInsideTheChunk)
{
    IffScratch scratch;
    // The group header and type fill bytes 0 to 11, the TEXT data 20 to 27 and the NEXT data 36 to
    // 39. The seeks at the end of the test rely on these places.
    const std::string path = scratch.Write("lines.iff", Head("FOR4", 4 + 8 + 8 + 8 + 4) + "CACH" + Head("TEXT", 8) +
                                                            std::string("ab\ncd\r\0x", 8) + Head("NEXT", 4) + "wxyz");
    vuIffFile4 file;
    ASSERT_TRUE(file.Open(path.c_str(), "r"));
    vuIffTag tag, type;
    int64_t size = 0;
    ASSERT_EQ(file.ReadGroupHeader(tag, type), 0);
    ASSERT_EQ(file.ReadChunkHeader(tag, size), 0);
    char line[16];
    // A line ends at "\n" or at "\r", and that character is kept. The two lines use 6 of the
    // chunk's 8 bytes.
    ASSERT_NE(file.ReadLine(line, sizeof line), nullptr);
    EXPECT_STREQ(line, "ab\n");
    ASSERT_NE(file.ReadLine(line, sizeof line), nullptr);
    EXPECT_STREQ(line, "cd\r");
    // A buffer of one byte has room for the ending NUL alone, so nothing is read. The next Read
    // still finds both remaining bytes.
    EXPECT_EQ(file.ReadLine(line, 1), nullptr);
    char two[2];
    EXPECT_EQ(file.Read(two, 2), 2);  // the NUL and 'x'
    char spare[16] = {0};
    // Eight bytes of the chunk have been read, so putting back nine would step into its header.
    // The call is refused whole.
    EXPECT_EQ(file.PutBack(spare, 9), 0);  // more than was read of the chunk
    EXPECT_EQ(NublGetError(), eNublBeyondChunk);
    // two[0] is the NUL, yet the next read gives 'x'. What comes back is the last byte of the
    // chunk, as if the stream had stepped back by one, not the byte passed in.
    EXPECT_EQ(file.PutBack(two, 1), 1);
    char x = 0;
    EXPECT_EQ(file.Read(&x, 1), 1);
    EXPECT_EQ(x, 'x');
    EXPECT_EQ(file.ReadLine(line, sizeof line), nullptr);  // the chunk is done
    EXPECT_EQ(file.EndReadChunk(), 0);
    const char* next = static_cast<const char*>(file.ReadChunk(tag, size));
    ASSERT_NE(next, nullptr);
    EXPECT_EQ(std::string(next, 4), "wxyz");
    // The second argument picks the origin as in fseek: 0 the start, 1 the current place, 2 the
    // end. Moving 8 on from the start reaches the type "CACH".
    EXPECT_EQ(file.Seek(0, 0), 0);
    EXPECT_EQ(file.Seek(8, 1), 0);
    char word[4];
    EXPECT_EQ(file.ReadRaw(word, 4), 4);
    EXPECT_EQ(std::string(word, 4), "CACH");
    // Four bytes before the end of the 40-byte file is byte 36, where "wxyz" begins.
    EXPECT_EQ(file.Seek(4, 2), 0);
    EXPECT_EQ(file.ReadRaw(word, 4), 4);
    EXPECT_EQ(std::string(word, 4), "wxyz");
}

TEST(IffSearchList, SplitsAtTabsAndSemicolons)
{
    NublSearchList list;
    NublClearError();
    // Entries come out with exactly one slash at the end: "a" gains one and "b//" loses one.
    NublSplitPathList(list, "a;b//\tc");
    ASSERT_EQ(list.size(), 3u);
    EXPECT_EQ(list[0], "a/");
    EXPECT_EQ(list[1], "b/");
    EXPECT_EQ(list[2], "c/");
    EXPECT_EQ(NublGetError(), 0);
    // An entry of 261 characters is left out and sets an error, but the entries around it are
    // still taken. The call adds to the list instead of replacing it, so 3 entries become 5.
    const std::string longEntry(261, 'x');
    NublSplitPathList(list, ("d;" + longEntry + ";e").c_str());
    EXPECT_EQ(NublGetError(), eNublLongSearchEntry);
    ASSERT_EQ(list.size(), 5u);
    EXPECT_EQ(list[3], "d/");
    EXPECT_EQ(list[4], "e/");
    NublClearError();
}

TEST(IffSearchList, FindsTheFirstFolderHoldingTheName)
{
    IffScratch scratch;
    // Three folders for the search: the first stays empty, the second has a folder called name and
    // a file called file, and the third has a file called name.
    mkdir(scratch.Path("one").c_str(), 0755);
    mkdir(scratch.Path("two").c_str(), 0755);
    mkdir(scratch.Path("two/name").c_str(), 0755);  // a folder does not count
    scratch.Write("two/file", "x");
    mkdir(scratch.Path("three").c_str(), 0755);
    scratch.Write("three/name", "x");
    NublSearchList list;
    NublSplitPathList(list, (scratch.Path("one") + ";" + scratch.Path("two") + ";" + scratch.Path("three")).c_str());
    // The list is kept by address and not copied, so it must live as long as it is set. As a local
    // of this test it has to be taken out again before the test ends.
    NublSetSearchList(&list);
    NublText prefix;
    // The prefix is the folder with its slash, ready to be put in front of the name. The second
    // folder is passed over because its "name" is not a file.
    EXPECT_TRUE(NublFindInSearchList("name", "r", prefix));
    EXPECT_EQ(std::string(prefix.c_str()), scratch.Path("three/"));
    EXPECT_TRUE(NublFindInSearchList("file", "r+", prefix));
    EXPECT_EQ(std::string(prefix.c_str()), scratch.Path("two/"));
    EXPECT_FALSE(NublFindInSearchList("missing", "r", prefix));
    // An empty name and a mode that writes are refused with codes of their own, apart from a name
    // that is simply not found.
    EXPECT_FALSE(NublFindInSearchList("", "r", prefix));
    EXPECT_EQ(NublGetError(), eNublEmptyName);
    EXPECT_FALSE(NublFindInSearchList("name", "w", prefix));
    EXPECT_EQ(NublGetError(), eNublBadArgument);
    // Opening a file takes its name as it stands and leaves the list set.
    const std::string plain = scratch.Write("plain.iff", Head("FOR4", 4) + "CACH");
    vuIffFile4 file;
    EXPECT_TRUE(file.Open(plain.c_str(), "r"));
    EXPECT_EQ(NublGetSearchList(), &list);
    NublSetSearchList(nullptr);
    // Without a list the name stands as it is.
    EXPECT_TRUE(NublFindInSearchList(scratch.Path("three/name").c_str(), "r", prefix));
    // True with an empty prefix means that the name can be used as given.
    EXPECT_TRUE(prefix.empty());
    NublClearError();
}

// Runs the Python struct peer; its output, or "" when it failed.
std::string RunPeer(const std::string& command, const std::string& path)
{
    const std::string line =
        "python3 '" + std::string(OZM_TEST_DATA_DIR) + "/iff/iff_struct_peer.py' " + command + " '" + path + "'";
    FILE* pipe = popen(line.c_str(), "r");
    if (!pipe) return "";
    std::string out;
    char piece[256];
    size_t got;
    while ((got = fread(piece, 1, sizeof piece, pipe)) > 0) out.append(piece, got);
    // The output counts only when the script ended with status 0. An empty result can thus mean
    // failure or a run that printed nothing.
    return pclose(pipe) == 0 ? out : "";
}

TEST(IffFile, StructPeerReadsOursAndWeReadItsFiles)
{
    IffScratch scratch;
    for (bool wide : {false, true})
    {
        const std::string v = wide ? "8" : "4";
        // Its file, read by us.
        const std::string theirs = scratch.Path("theirs" + v + ".iff");
        ASSERT_EQ(RunPeer("write" + v, theirs), "");
        // The write command prints nothing when it succeeds, which looks the same as a failure, so
        // the file itself is checked for.
        ASSERT_TRUE(IffScratch::Exists(theirs));
        std::unique_ptr<vuIffFile> file(wide ? static_cast<vuIffFile*>(new vuIffFile8) : new vuIffFile4);
        ASSERT_TRUE(file->Open(theirs.c_str(), "r"));
        const std::string group = wide ? "FOR8" : "FOR4";
        EXPECT_EQ(IffWalk(*file), group + ".CACH{NAME:5," + group + ".INNR{NUMS:12},EMPT:0}");
        EXPECT_EQ(file->Close(), 0);

        // Ours, read by it.
        const std::string ours = scratch.Path("ours" + v + ".iff");
        ASSERT_TRUE(file->Open(ours.c_str(), "w"));
        ASSERT_EQ(file->BeginGroup(file->GetGroupTag(0), kCach), 0);
        // The size 5 takes in the literal's NUL, which the peer lists as the last 00 of
        // 7065657200.
        ASSERT_EQ(file->WriteChunk(kIffTagNAME, 5, "peer"), 0);
        ASSERT_EQ(file->BeginGroup(file->GetGroupTag(0), vuIffTag('I', 'N', 'N', 'R')), 0);
        // Three 32-bit numbers with the high byte first: 1, -2 and 3.
        const unsigned char nums[12] = {0, 0, 0, 1, 0xFF, 0xFF, 0xFF, 0xFE, 0, 0, 0, 3};
        ASSERT_EQ(file->WriteChunk(vuIffTag('N', 'U', 'M', 'S'), 12, nums), 0);
        ASSERT_EQ(file->EndGroup(), 0);
        // A chunk of size zero takes a null pointer, and just its header is written.
        ASSERT_EQ(file->WriteChunk(vuIffTag('E', 'M', 'P', 'T'), 0, nullptr), 0);
        ASSERT_EQ(file->Close(), 0);
        const std::string listing = RunPeer("read" + v, ours);
        // In the 8-byte variant the inner group is 4 + 16 + 16 = 36, as the 12 bytes are padded to
        // 16. The outer one is 4 + 24 + 52 + 16 = 96. With 4-byte sizes they are 4 + 8 + 12 = 24
        // and 4 + 16 + 32 + 8 = 60.
        const std::string expected = wide ? "FOR8 CACH 96\n  NAME 5 7065657200\n  FOR8 INNR 36\n"
                                            "    NUMS 12 00000001fffffffe00000003\n  EMPT 0 \n"
                                          : "FOR4 CACH 60\n  NAME 5 7065657200\n  FOR4 INNR 24\n"
                                            "    NUMS 12 00000001fffffffe00000003\n  EMPT 0 \n";
        EXPECT_EQ(listing, expected);
        // Both sides write the same tree, so the files must agree byte for byte, padding included.
        EXPECT_EQ(IffScratch::Read(ours), IffScratch::Read(theirs));
    }
}

}  // namespace
