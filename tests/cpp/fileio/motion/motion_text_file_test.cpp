// The text motion-file base: which lines count, long lines, tokens,
// keywords, numbers with their infinities, messages and printing.

#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "fileio/motion/motion_text_file.h"
#include "objects/manager.h"
#include "objects/status.h"
#include "objects/user_notification.h"
#include "support/temp_folder.h"

namespace {
// Exercises the text-file base by writing short texts to a temporary folder, opening them and
// checking what the cursor, the values and the messages become. Opening already puts the cursor on
// the first content line; reads then move it within that line, and only NextLine or Rewind takes
// it to another. Two tables drive the line and read tests, while the single tests cover long
// lines, closing, reports, notices and printing. Messages need a report attached to the file, and
// they carry the line the cursor is on when they are made.
constexpr const char* kAcclaimSeparators = " \t,()\r\n";

// A file of one format over text, opened for reading.
struct TextFile
{
    TextFile(const std::string& text, const char* separators = kAcclaimSeparators, const char* comments = "#",
             bool exactInfinity = true)
        : file("TEST", separators, comments, exactInfinity)
    {
        WriteBytes(folder / "file.txt", text);
        // A constructor cannot hold a fatal GoogleTest assertion, so the result is kept for the
        // test to assert.
        opened = file.Open((folder / "file.txt").c_str(), "r");
    }
    // Declared before the file so that it is destroyed after it: the folder outlives the object
    // reading from it.
    TempFolder folder;
    OzmMotionTextFile file;
    bool opened = false;
};

template <class Row>
std::string RowId(const ::testing::TestParamInfo<Row>& row)
{
    return row.param.id;
}

// Makes a copy of its own, so the text stays valid for joining and comparing once the cursor has
// moved on.
std::string Rest(const OzmMotionTextFile& file)
{
    return std::string(file.Rest());
}

// ---- Lines -----------------------------------------------------------------

struct LineCase
{
    const char* id;
    const char* text;
    const char* separators;
    const char* comments;
    // The content lines as the cursor first sees them, "|"-joined.
    const char* lines;
};

// A comment mark counts only as the first thing after leading blanks, so "a # b" is content in
// full. Which lines are blank depends on the separators: three spaces are skipped when the space
// separates, but are a content line when only tab and line ends do.
const LineCase kLineCases[] = {
    {"OnlyBlanksSeparatorsComments", "\n  \t\n,(),\n# note\n   # indented\n", kAcclaimSeparators, "#", ""},
    {"HashStartsCommentInAcclaim", "# c\nroot 1\n", kAcclaimSeparators, "#", "root 1"},
    {"HashIsContentWithoutComments", "# c\nroot 1\n", " \t\r\n", "", "# c|root 1"},
    {"HashLaterIsText", "a # b\n", kAcclaimSeparators, "#", "a # b"},
    {"BlankLineIsContentWhenBlankSeparatesNothing", "   \nx\n", "\t\r\n", "", "   |x"},
    {"CursorOnFirstNonSeparator", "  ,(x y\n", kAcclaimSeparators, "#", "x y"},
    {"CrLfEnds", "a\r\nb\r\n", kAcclaimSeparators, "#", "a|b"},
    {"LastLineWithoutLineFeed", "a\nb", kAcclaimSeparators, "#", "a|b"},
};

class MotionTextLines : public ::testing::TestWithParam<LineCase>
{};

TEST_P(MotionTextLines, AreTheContentLines)
{
    const LineCase& c = GetParam();
    TextFile text(c.text, c.separators, c.comments);
    ASSERT_TRUE(text.opened);
    std::string lines;
    // The first content line is current right after opening, so it is taken before NextLine is
    // called; starting with NextLine would lose it. A file without content is at its end at once
    // and the loop never runs.
    for (bool more = !text.file.AtEnd(); more; more = text.file.NextLine())
        lines += (lines.empty() ? "" : "|") + Rest(text.file);
    EXPECT_EQ(lines, c.lines);
    EXPECT_TRUE(text.file.AtEnd());
    EXPECT_EQ(Rest(text.file), "");
}

INSTANTIATE_TEST_SUITE_P(Cases, MotionTextLines, ::testing::ValuesIn(kLineCases), RowId<LineCase>);

TEST(MotionTextFile, LongLinesAreReadWholeAndCountOnce)
{
    // 25000 characters are more than two buffers of 10240 bytes, so the line must be joined from
    // several pieces and still count as one. The filler's 10239 characters plus a terminating zero
    // fill one such buffer exactly.
    const std::string longWord(25000, 'x');
    const std::string filler(10239, 'y');
    TextFile text("first\n" + longWord + "\n" + filler);
    ASSERT_TRUE(text.opened);
    ASSERT_TRUE(text.file.NextLine());
    EXPECT_EQ(text.file.GetLineNumber(), 2);
    EXPECT_EQ(Rest(text.file), longWord);
    // A last line without a line feed that fills a 10240-byte buffer.
    ASSERT_TRUE(text.file.NextLine());
    EXPECT_EQ(Rest(text.file).size(), 10239u);
    EXPECT_FALSE(text.file.NextLine());
    // NextLine returns false both at the end and on a fault; Faulted tells the two apart.
    EXPECT_FALSE(text.file.Faulted());
}

TEST(MotionTextFile, LineBeyondTheLimitFaultsWithAMessage)
{
    TempFolder folder;
    WriteBytes(folder / "long.txt", "a\n" + std::string(1000, 'z') + "\nb\n");
    OzmMotionTextFile file("TEST", kAcclaimSeparators, "#", true);
    OzmStatus status;
    OzmReadReport report(status, "long.txt");
    file.SetReport(&report);
    file.SetMaxLineLength(100);
    // Opening succeeds because the first line, "a", is within the limit of 100; the 1000
    // characters of the second are met only by NextLine.
    ASSERT_TRUE(file.Open((folder / "long.txt").c_str(), "r"));
    EXPECT_FALSE(file.NextLine());
    EXPECT_TRUE(file.Faulted());
    EXPECT_TRUE(report.Failed());
    // Finding the text at position 0 makes this a prefix test, which leaves the line number and
    // wording open.
    EXPECT_EQ(std::string(status.GetErrorString()).rfind("long.txt:", 0), 0u) << status.GetErrorString();
}

TEST(MotionTextFile, RewindStartsAgainAndCloseForgets)
{
    TextFile text("# c\none\ntwo\n");
    ASSERT_TRUE(text.file.NextLine());
    EXPECT_EQ(Rest(text.file), "two");
    ASSERT_TRUE(text.file.Rewind());
    EXPECT_EQ(Rest(text.file), "one");
    EXPECT_EQ(text.file.GetLineNumber(), 2);
    EXPECT_TRUE(text.file.Close());
    EXPECT_FALSE(text.file.Close());
    EXPECT_TRUE(text.file.AtEnd());
    EXPECT_EQ(text.file.GetLineNumber(), 0);
    OzmMotionTextFile missing("TEST", kAcclaimSeparators, "#", true);
    EXPECT_FALSE(missing.Open((text.folder / "none.txt").c_str(), "r"));
    EXPECT_TRUE(missing.AtEnd());
}

// ---- Reads at the cursor -------------------------------------------------------

// One operation on a one-line file: the values it gives ("" when it
// fails) and what the cursor stands on after it.
struct ReadCase
{
    const char* id;
    const char* line;
    const char* op;  // word3, token, int, double, double2 (scale 2), doubles4, pair, pair10, vector, keyword
    const char* values;
    const char* rest;
};

// Scaling leaves infinities alone: "-inf 10)" read as a pair with scale 10 gives -inf and 100. A
// pair or vector that fails puts the cursor back, so "5 x" remains whole, whereas a run of doubles
// keeps what it has read and stops on the bad token. Separators after a value are skipped too,
// which is why a closing ")" leaves nothing.
const ReadCase kReadCases[] = {
    {"WordOfThreeSplitsToken", "abcdef ghi", "word3", "abc", "def ghi"},
    {"TokenEndsAtSeparator", "lfemur,(1 2)", "token", "lfemur", "1 2)"},
    {"IntSigned", "-42 x", "int", "-42", "x"},
    {"IntNone", "x 1", "int", "", "x 1"},
    {"DoubleScaledStopsAtLetter", "2.5 a", "double2", "5", "a"},
    {"DoubleInfRestIsUnscaled", "inf", "double2", "inf", ""},
    {"DoubleMinusInfRest", "-inf", "double2", "-inf", ""},
    {"DoubleExactInfinityIsCaseSensitiveButScanfReadsAnyCase", "INF", "double2", "inf", ""},
    {"DoubleNone", "x", "double", "", "x"},
    {"DoubleExponent", "1e2,3", "double", "100", "3"},
    {"DoublesStopAtTheFirstFailure", "1 2 x 4", "doubles4", "1 2", "x 4"},
    {"DoublesReadAtMostTheirCount", "1,2 3 4 5", "doubles4", "1 2 3 4", "5"},
    {"DoublesEndWithAnInfinityRest", "0.5 -INF", "doubles4", "0.5 -inf", ""},
    {"PairMinusInfAndNumber", "-inf 10)", "pair10", "-inf 100", ""},
    {"PairInfinitiesAnyCase", "-INF INF)", "pair", "-inf inf", ""},
    {"PairInfinitiesWithoutSeparator", "-infinf", "pair", "-inf inf", ""},
    {"PairNumbers", "-30 , inf )", "pair", "-30 inf", ""},
    {"PairHalfFails", "5 x", "pair", "", "5 x"},
    {"VectorOfThree", "1 2 3 end", "vector", "1 2 3", "end"},
    {"VectorNeedsWhiteSpace", "1,2,3", "vector", "", "1,2,3"},
    {"KeywordPrefixFirstInTableWins", "ROOTS", "keyword", "0", "S"},
    {"KeywordAnyCase", "root x", "keyword", "0", "x"},
    {"KeywordNone", "bone", "keyword", "-1", "bone"},
};

// The library may choose how a stream spells infinity, so it is written out here to match the
// table.
std::string Number(double value)
{
    if (std::isinf(value)) return value < 0 ? "-inf" : "inf";
    std::ostringstream out;
    out << value;
    return out.str();
}

class MotionTextReads : public ::testing::TestWithParam<ReadCase>
{};

TEST_P(MotionTextReads, GiveValuesAndLeaveCursor)
{
    const ReadCase& c = GetParam();
    TextFile text(std::string(c.line) + "\n");
    ASSERT_TRUE(text.opened);
    OzmMotionTextFile& file = text.file;
    // As a std::string the comparisons below look at the text, not at pointers. Each op named in
    // the table needs a branch here.
    const std::string op = c.op;
    std::string values;
    if (op == "word3")
    {
        // Room for three characters and the terminating zero.
        char word[4];
        if (file.ReadWord(word, 3)) values = word;
    }
    else if (op == "token")
    {
        OzmString token;
        if (file.ReadToken(token)) values = token.Buffer();
    }
    else if (op == "int")
    {
        int value = 0;
        if (file.ReadInt(value)) values = std::to_string(value);
    }
    else if (op == "double" || op == "double2")
    {
        double value = 0.0;
        if (file.ReadDouble(value, op == "double2" ? 2.0 : 1.0)) values = Number(value);
    }
    else if (op == "doubles4")
    {
        double four[4] = {};
        const int read = file.ReadDoubles(four, 4);
        // Joins only the values counted as read, so "1 2 x 4" gives "1 2" and not the zeros left
        // in the array.
        for (int i = 0; i < read; ++i) values += (i > 0 ? " " : "") + Number(four[i]);
    }
    else if (op == "pair" || op == "pair10")
    {
        double pair[2] = {};
        if (file.ReadDoublePair(pair, op == "pair10" ? 10.0 : 1.0)) values = Number(pair[0]) + " " + Number(pair[1]);
    }
    else if (op == "vector")
    {
        double v[3] = {};
        if (file.ReadVector3(v)) values = Number(v[0]) + " " + Number(v[1]) + " " + Number(v[2]);
    }
    else if (op == "keyword")
    {
        // The empty name ends the table. Entries are tried in order and a prefix is enough, so
        // "ROOTS" matches ROOT at index 0 and leaves "S". The table is not const because a match
        // raises its entry's count from 0 to 1.
        OzmMotionKeyword table[] = {{"ROOT", 0}, {"ROOTS", 0}, {"", 0}};
        const int index = file.ReadKeyword(table);
        values = std::to_string(index);
        if (index >= 0)
        {
            EXPECT_EQ(table[index].mCount, 1);
        }
    }
    EXPECT_EQ(values, c.values);
    EXPECT_EQ(Rest(file), c.rest);
}

INSTANTIATE_TEST_SUITE_P(Cases, MotionTextReads, ::testing::ValuesIn(kReadCases), RowId<ReadCase>);

TEST(MotionTextFile, InexactInfinityTakesAnyCaseUnscaled)
{
    TextFile text("-INF\n", kAcclaimSeparators, "#", false);
    double value = 0.0;
    // The negative scale makes the check tell: multiplying by -3 would turn minus infinity into
    // plus infinity.
    ASSERT_TRUE(text.file.ReadDouble(value, -3.0));
    EXPECT_EQ(value, -HUGE_VAL);
}

TEST(MotionTextFile, ReadsStayOnTheirLine)
{
    TextFile text("a\nb\n");
    char c = 0;
    ASSERT_TRUE(text.file.ReadChar(c));
    EXPECT_EQ(c, 'a');
    // After "a" the line is used up, and each read fails instead of going on to "b".
    EXPECT_FALSE(text.file.PeekChar(c));
    OzmString token;
    EXPECT_FALSE(text.file.ReadToken(token));
    double value = 0.0;
    EXPECT_FALSE(text.file.ReadDouble(value));
}

// ---- Messages and printing -----------------------------------------------------

// Messages go to the report at the current line, without their line end;
// with no report they are kept back.
TEST(MotionTextFile, MessagesGoToTheReportAtTheirLine)
{
    TextFile text("# c\nx\ny\n");
    OzmStatus status;
    OzmReadReport report(status, "m.asf");
    text.file.ReportWarning("silent %d\n", 1);
    text.file.ReportError("silent too\n");
    EXPECT_STREQ(status.GetErrorString(), "");
    text.file.SetReport(&report);
    text.file.ReportWarning("Unknown %s token (%s)\n", ":root", "abc");
    ASSERT_TRUE(text.file.NextLine());
    // The argument holds format marks of its own; they must come out as plain text, since
    // formatting the finished message again would act on them.
    text.file.ReportWarning("Bad %s", "%s%n");
    report.Finish();
    EXPECT_FALSE(status.Error());
    // Finish joins the warnings with "; " in the status text, which is then not empty although
    // Error() stays false.
    EXPECT_STREQ(status.GetErrorString(), "Unknown :root token (abc): m.asf:2; Bad %s%n: m.asf:3");
    // An error is cut to the message room, and the report keeps the first.
    const std::string huge(5000, 'q');
    text.file.ReportError("%s", huge.c_str());
    text.file.ReportError("second\n");
    EXPECT_TRUE(report.Failed());
    const std::string failure = status.GetErrorString();
    // 1023 characters and a terminating zero make 1024. An error has its place in front of the
    // text, a warning behind it.
    EXPECT_EQ(failure, "m.asf:3: " + std::string(1023, 'q'));
    // The report was declared after the file and is destroyed first, so it is detached before the
    // file could be left pointing to it.
    text.file.SetReport(nullptr);
}

// Told as notices, errors and warnings leave the status alone: each
// distinct one reaches the notification once, at its line, and only while
// the scope lasts.
TEST(MotionTextFile, NoticesLeaveTheStatusAlone)
{
    TextFile text("x\ny\n");
    OzmManager* manager = OzmManager::Create();
    OzmUserNotification* notification = manager->GetUserNotification();
    if (!notification) notification = OzmUserNotification::Create(manager, "", "");
    OzmStatus status;
    {
        OzmReadReport report(status, "m.asf", notification);
        OzmMotionNoticeScope scope(text.file, report);
        text.file.ReportError("Unknown bone name (%s)\n", "c");
        ASSERT_TRUE(text.file.NextLine());
        text.file.ReportWarning("Unknown unit token\n");
        text.file.ReportWarning("Unknown unit token\n");
    }
    // With the scope gone no report is attached, so this reaches neither the status nor the
    // details compared below.
    text.file.ReportError("after the scope\n");
    EXPECT_FALSE(status.Error());
    EXPECT_STREQ(status.GetErrorString(), "");
    std::vector<std::string> details;
    OzmAccumulatorEntry* entry = notification->GetEntry(OzmUserNotification::eFileIONotify);
    for (int i = 0; entry && i < entry->GetDetailCount(); ++i) details.push_back(entry->GetDetail(i).Buffer());
    EXPECT_EQ(details, (std::vector<std::string>{"Unknown bone name (c): m.asf:1", "Unknown unit token: m.asf:2"}));
    manager->Destroy();
}

TEST(MotionTextFile, PrintIndentsAndWritesLineFeeds)
{
    TempFolder folder;
    const std::string path = folder / "out.txt";
    OzmMotionTextFile file("TEST", kAcclaimSeparators, "#", true);
    ASSERT_TRUE(file.Open(path.c_str(), "w"));
    EXPECT_TRUE(file.AtEnd());
    EXPECT_EQ(file.Print(0, "%s\n", ":root"), 6);
    // The returned count leaves out the indent: "length 0.45" and its line feed are 12, though
    // four blanks, two for each level, are written before them. A level of -1 writes none.
    EXPECT_EQ(file.Print(2, "%s %g\n", "length", 0.45), 12);
    EXPECT_EQ(file.Print(-1, "end\n"), 4);
    const std::string long_text(2000, 'w');
    EXPECT_EQ(file.Print(1, "%s\n", long_text.c_str()), 2001);
    ASSERT_TRUE(file.Commit());
    // Binary mode shows the bytes as written, so a carriage return before a line feed would not go
    // unnoticed.
    std::ifstream in(path, std::ios::binary);
    const std::string written((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    EXPECT_EQ(written, ":root\n    length 0.45\nend\n  " + long_text + "\n");
}

}  // namespace
