// The text (ASCII) form of native files: header lines and versions, the
// spelling of fields and values, the loader and tokenizer over hand-written
// text, conversions, arrays, wrapping, and files on disk.

#include <gtest/gtest.h>

#include <climits>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <functional>
#include <sstream>
#include <string>
#include <vector>

#include "base/alloc.h"
#include "cpp/fileio/ozm_io_test_util.h"
#include "fileio/native/codec/ozm_io.h"
#include "fileio/native/codec/ozm_io_ascii.h"
#include "support/param_names.h"
#include "support/temp_folder.h"

using namespace ozmio_test;

namespace {
// Creates a text project in memory, runs body between create and close, and returns the bytes
// written. Versions up to 7400 take the BinaryNormal type and later ones BinaryLarge, the pairing
// the width test below requires. Without statusOut an error fails the calling test; with it, the
// caller receives the status and must check it.
std::string WriteText(const std::function<void(OzmIO&)>& body, int version = 7700, bool version7 = true,
                      OzmStatus* statusOut = nullptr)
{
    OzmStatus status;
    MemoryStream stream;
    {
        OzmIO io(version <= 7400 ? OzmIO::BinaryNormal : OzmIO::BinaryLarge, status);
        io.SetVersion7Mode(version7);
        OzmIOFileHeaderInfo info;
        info.mFileVersion = version;
        // The first false selects the text form; WidthMatrixOfBothForms passes its binary flag in
        // the same place.
        EXPECT_TRUE(io.CreateProjectOnStream(&stream, nullptr, nullptr, false, false, &info));
        body(io);
        io.CloseProject();
    }
    if (statusOut)
        *statusOut = status;
    else
        EXPECT_FALSE(status.Error()) << status.GetErrorString();
    return stream.data;
}

// The text after the header lines and the header extension.
std::string Body(const std::string& file)
{
    // The header extension ends at the first closing brace standing alone at the start of a line.
    // Adding 3 skips the line feed, the brace and the line feed after it. Without a match the
    // whole text comes back, so a failed comparison shows what was written.
    size_t at = file.find("\n}\n");
    return at == std::string::npos ? file : file.substr(at + 3);
}

// Keeps a status, a stream and a reader together for one test. The order of the members matters:
// io is built from status and reads from stream, so both are declared before it and destroyed
// after it.
struct Opened
{
    explicit Opened(const std::string& text, OzmIO::BinaryType type = OzmIO::BinaryLarge, bool version7 = true)
        : stream(text), io(type, status)
    {
        io.SetVersion7Mode(version7);
        // The result is stored rather than asserted, because some tests expect the open to fail
        // and then look at status.
        ok = io.OpenProjectOnStream(&stream, nullptr, nullptr);
    }
    OzmStatus status;
    MemoryStream stream;
    OzmIO io;
    bool ok = false;
};

// A hand-written text file of version 7.7.0 with body as its fields.
std::string TextFile(const std::string& body)
{
    // There is no header extension here, so the version comes from the header line alone and is
    // 7700.
    return "; OZM 7.7.0 project file\n\n" + body;
}

// Takes the values left in the field now open, as strings, without quotes and with escapes
// decoded. It does not close the field, so a test can still call BeginBlockRead for the block
// after the values.
std::vector<std::string> Tokens(OzmIO& io)
{
    std::vector<std::string> tokens;
    while (io.GetRemainingValueCount() > 0) tokens.push_back(io.ReadValueString());
    return tokens;
}
}  // namespace

TEST(OzmIOAscii, HeaderLineVersions)
{
    struct
    {
        const char* line;
        int version;  // -1: not a header
    } cases[] = {
        {"; OZM 7.5.0 project file", 7500},   {"; OZM 7.7.0 Project FILE\r", 7700},
        {";OZM 6.1.0 project file", 6100},    {"; Anything 7.4.50 project file", 7450},
        {"; OZM 7.5 project file", 7500},     {"; Spanlet 1.5 project file", 1000},
        {"; Spanlet 2.7 project file", 2001}, {"; Spanlet 3.0 project file", 3000},
        {"; Spanlet 4.0 project file", 4000}, {"; Spanlet 4.1 project file", 4001},
        {"; Spanlet 4.5 project file", 4050}, {"; Spanlet 3.2 project file", 3200},
        {"; OZM 7.5.100 project file", -1},   {"; OZM 7.10.0 project file", -1},
        {"; OZM -7.5.0 project file", -1},    {"; OZM 7-5-0 project file", -1},
        {"# OZM 7.5.0 project file", -1},     {"; OZM 7.5.0 project", -1},
        {"OZMHeaderExtension:  {", -1},       {"", -1},
    };
    for (const auto& test : cases)
    {
        int version = -1;
        bool header = OzmIOParseAsciiHeaderLine(test.line, version);
        // The parsed version counts only when the function accepts the line, so whatever a refused
        // line leaves in version has no effect on the comparison.
        EXPECT_EQ(header ? version : -1, test.version) << test.line;
    }
}

TEST(OzmIOAscii, FileStartsWithItsHeaderLines)
{
    std::string file = WriteText([](OzmIO&) {}, 7500);
    // The first line is 24 characters and a line feed, the second is 2 + 52 characters, and two
    // line feeds follow: 25 + 54 + 2 = 81.
    EXPECT_EQ(file.substr(0, 81), "; OZM 7.5.0 project file\n; " + std::string(52, '-') + "\n\n");
    // The header extension follows, without the binary-only fields.
    EXPECT_EQ(file.substr(81, 24), "OZMHeaderExtension:  {\n\t");
    EXPECT_EQ(file.find("EncryptionType"), std::string::npos);
    EXPECT_EQ(file.find("FileId"), std::string::npos);
    // Reading the file back fills info from the text: the form, the version and the presence of a
    // creation time. A text file reports 0 as its last section index and refuses BeginSection.
    OzmIOFileHeaderInfo info;
    OzmStatus status;
    MemoryStream stream(file);
    OzmIO io(OzmIO::BinaryLarge, status);
    io.SetVersion7Mode(true);
    ASSERT_TRUE(io.OpenProjectOnStream(&stream, nullptr, nullptr, false, true, &info)) << status.GetErrorString();
    EXPECT_FALSE(info.mBinary);
    EXPECT_EQ(info.mFileVersion, 7500);
    EXPECT_TRUE(info.mCreationTimeStampPresent);
    EXPECT_EQ(io.GetLastSectionIndex(), 0);
    EXPECT_FALSE(io.BeginSection());
}

// The text each write produces, line by line.
TEST(OzmIOAscii, SpellingOfFieldsAndValues)
{
    // One row of the table: the calls that write, and the exact text they must leave after the
    // header. Blanks, separators and line feeds are part of the expectation.
    struct Case
    {
        const char* label;
        std::function<void(OzmIO&)> write;
        std::string text;
    } cases[] = {
        {"int field", [](OzmIO& io) { io.WriteFieldInt("Version", 100); }, "Version: 100\n"},
        {"doubles",
         [](OzmIO& io) {
             // A whole number is written without a decimal point, so 2.0 comes out as 2, and the
             // commas have no blanks around them.
             const double values[] = {1, 0.5, 2};
             io.WriteFieldDoubles("D", values, 3);
         },
         "D: 1,0.5,2\n"},
        {"floats",
         [](OzmIO& io) {
             io.BeginFieldWrite("F");
             io.WriteValueFloat(0.25f);
             io.WriteValueFloat(3.0f);
             io.WriteValueFloat(-1.5f);
             io.EndFieldWrite();
         },
         "F: 0.25,3,-1.5\n"},
        {"integers of every width",
         [](OzmIO& io) {
             // The values sit at or near the ends of their types, so a conversion through a
             // narrower or differently signed type would change the text. For instance,
             // 18446744073709551615 is the largest unsigned 64-bit value.
             io.BeginFieldWrite("N");
             io.WriteValueBool(true);
             io.WriteValueByte(-3);
             io.WriteValueUByte(200);
             io.WriteValueShort(-7);
             io.WriteValueUShort(65535);
             io.WriteValueUInt(4000000000u);
             io.WriteValueInt64(-5000000000LL);
             io.WriteValueUInt64(18446744073709551615ULL);
             io.EndFieldWrite();
         },
         "N: 1,-3,200,-7,65535,4000000000,-5000000000,18446744073709551615\n"},
        {"strings",
         [](OzmIO& io) {
             // Quotes and line feeds become escapes, which keeps a string on one line and its
             // closing quote unambiguous. A string after another value is preceded by a comma and
             // a blank, a number by a comma alone.
             io.BeginFieldWrite("S");
             io.WriteValueString("a \"b\"\nc");
             io.WriteValueString("Model::X");
             io.WriteValueInt(1);
             io.EndFieldWrite();
         },
         "S: \"a &quot;b&quot;&lf;c\", \"Model::X\",1\n"},
        {"a literal escape is escaped itself", [](OzmIO& io) { io.WriteFieldString("S", "&quot; & &amp;"); },
         "S: \"&amp;quot; & &amp;amp;\"\n"},
        {"characters",
         [](OzmIO& io) {
             // Characters that would split the list or open a block, such as a blank, a comma or a
             // brace, are put in quotes. A plain letter and the escapes stand bare, and the zero
             // character is written as an empty pair of quotes.
             io.BeginFieldWrite("C");
             for (char c : {'a', '"', '\n', ' ', ',', '{', char(0xE9), '\0'}) io.WriteValueChar(c);
             io.EndFieldWrite();
         },
         "C: a,&quot;,&lf;,\" \",\",\",\"{\",\"\xE9\",\"\"\n"},
        {"names",
         [](OzmIO& io) {
             // A blank or a brace makes a name need quotes. Quotes already there are not doubled,
             // a lone closing quote gets its partner, and an empty name leaves just the colon.
             io.WriteFieldInt("With blank", 1);
             io.WriteFieldInt("\"Quoted\"", 2);
             io.WriteFieldInt("Half\"", 3);
             io.WriteFieldInt("a{b", 4);
             io.WriteFieldInt("", 5);
         },
         "\"With blank\": 1\n\"Quoted\": 2\n\"Half\": 3\n\"a{b\": 4\n: 5\n"},
        {"nested block",
         [](OzmIO& io) {
             // The block opens on the line of the field's values, and its own fields are indented
             // by one tab.
             io.BeginFieldWrite("Node");
             io.WriteValueInt(1);
             io.BeginBlockWrite();
             io.WriteFieldInt("Leaf", 2);
             io.EndBlockWrite();
             io.EndFieldWrite();
         },
         "Node: 1 {\n\tLeaf: 2\n}\n"},
        {"arrays",
         [](OzmIO& io) {
             // The third argument is the number of elements per row, so 2 rows of 2 are announced
             // as *4. An empty array may pass a null pointer and still writes its braces and an
             // empty element list.
             const int ints[4] = {1, -2, 3, 4};
             io.BeginFieldWrite("A");
             io.WriteArrayInt(2, ints, 2);
             io.WriteArrayInt(0, nullptr);
             io.EndFieldWrite();
         },
         "A: *4 {\n\ta: 1,-2,3,4\n} ,*0 {\n\ta: \n} \n"},
        {"array elements",
         [](OzmIO& io) {
             // Array bytes are written unsigned, so char(200) gives 200 whatever the sign of char,
             // whereas WriteValueByte above writes -3 with its sign. Floats get digits suited to
             // their own precision: 0.1f is 0.1, not the longer expansion it has as a double.
             const bool bools[2] = {true, false};
             const char bytes[2] = {char(200), 5};
             const unsigned int uints[1] = {4000000000u};
             const float floats[2] = {0.1f, 1.0f / 3.0f};
             const double doubles[1] = {0.1};
             io.BeginFieldWrite("E");
             io.WriteArrayBool(2, bools);
             io.WriteArrayByte(2, bytes);
             io.WriteArrayUInt(1, uints);
             io.WriteArrayFloat(2, floats);
             io.WriteArrayDouble(1, doubles);
             io.EndFieldWrite();
         },
         "E: *2 {\n\ta: 1,0\n} ,*2 {\n\ta: 200,5\n} ,*1 {\n\ta: 4000000000\n} ,*2 {\n\ta: 0.1,0.33333334\n} ,*1 "
         "{\n\ta: 0.1\n} \n"},
        {"raw values",
         [](OzmIO& io) {
             // Raw bytes are written as quoted base64 on a new line after the previous value's
             // comma. Four bytes make two groups, hence eight characters with two padding signs.
             io.BeginFieldWrite("R");
             io.WriteValueInt(1);
             io.WriteValueBinary("abcd", 4);
             io.EndFieldWrite();
         },
         "R: 1,\n \"YWJjZA==\"\n"},
        {"raw values in pieces",
         [](OzmIO& io) {
             // Base64 works on groups of three bytes, so the lone "a" has to wait for "bc" from
             // the next call to form YWJj; "d" is then padded to ZA==. The result must equal that
             // of the single call in the case before.
             io.BeginFieldWrite("P");
             io.BeginRawValue(4);
             io.WriteRawBytes("a", 1);
             io.WriteRawBytes("bcd", 3);
             io.BeginRawValue(0);
             io.WriteRawBytes("", 0);
             io.EndFieldWrite();
         },
         "P: \"YWJjZA==\",\n \"\"\n"},
        {"comments",
         [](OzmIO& io) {
             // An empty comment leaves a blank line without a semicolon. A line feed inside a
             // comment starts a second comment line with its own indent and semicolon; otherwise
             // "lines" would be read as data.
             io.WriteComment(" one");
             io.WriteComment("");
             io.BeginFieldWrite("B");
             io.BeginBlockWrite();
             io.WriteComment("two\nlines");
             io.EndBlockWrite();
             io.EndFieldWrite();
         },
         "; one\n\nB:  {\n\t;two\n\t;lines\n}\n"},
    };
    // Each case gets a file of its own, so no field, indent or error carries over to the next one.
    for (const Case& test : cases) EXPECT_EQ(Body(WriteText(test.write)), test.text) << test.label;
}

TEST(OzmIOAscii, WrapsLongValueListsAtTheModesWidth)
{
    // Each value "1000" and its separator count 5; the line starts at 4.
    for (bool version7 : {false, true})
    {
        std::string file = WriteText(
            [](OzmIO& io) {
                io.BeginFieldWrite("Many");
                for (int i = 0; i < 100; ++i) io.WriteValueInt(1000);
                io.EndFieldWrite();
            },
            version7 ? 7700 : 6100, version7);
        std::istringstream lines(Body(file));
        std::string first, second;
        std::getline(lines, first);
        std::getline(lines, second);
        // Counted from 4 at 5 per value, the first line ends at 4 + 51 * 5 = 259 in version-7 mode
        // and at 4 + 24 * 5 = 124 outside it.
        size_t perLine = version7 ? 51 : 24;
        EXPECT_EQ(
            first, "Many: " +
                       [&] {
                           std::string values = "1000";
                           for (size_t i = 1; i < perLine; ++i) values += ",1000";
                           return values;
                       }())
            << version7;
        // The separator opens the continuation line instead of ending the line before it.
        EXPECT_EQ(second.substr(0, 10), "    ,1000,") << version7;
        Opened opened(file, version7 ? OzmIO::BinaryLarge : OzmIO::BinaryNormal, version7);
        ASSERT_TRUE(opened.ok) << opened.status.GetErrorString();
        ASSERT_TRUE(opened.io.BeginFieldRead("Many"));
        // The count of 100 shows that the line breaks add no empty values and do not split the
        // field in two.
        EXPECT_EQ(opened.io.GetValueCount(), 100);
    }
}

TEST(OzmIOAscii, LongArraysBreakTheirLines)
{
    // Each value takes 7 characters with its comma, so a row of two takes 14 and the list about
    // 14,000.
    std::vector<int> values(2000, 123456);
    std::string file = WriteText([&](OzmIO& io) {
        io.BeginFieldWrite("A");
        io.WriteArrayInt(1000, values.data(), 2);
        io.EndFieldWrite();
    });
    std::istringstream lines(Body(file));
    std::string line;
    size_t longest = 0, count = 0;
    while (std::getline(lines, line))
    {
        longest = std::max(longest, line.size());
        ++count;
    }
    // A line ends after the row that takes it past 2048 characters.
    EXPECT_LE(longest, 2048u + 14u);
    // Lines of at most 2062 characters need at least seven to hold some 14,000 characters.
    EXPECT_GT(count, 6u);
    Opened opened(file);
    ASSERT_TRUE(opened.ok);
    ASSERT_TRUE(opened.io.BeginFieldRead("A"));
    int read = 0;
    const int* elements = opened.io.ReadArrayInt(read);
    ASSERT_EQ(read, 2000);
    // The last element is read to show that line breaks in the data lose nothing on the way.
    EXPECT_EQ(elements[1999], 123456);
}

// Each refusal is provoked in a fresh file. Passing the status to WriteText stops it from failing
// the test, and it overwrites the whole status each time, so an earlier message cannot satisfy a
// later check.
TEST(OzmIOAscii, WriteRefusals)
{
    OzmStatus status;
    std::string tooLarge(763, 'x');
    WriteText([&](OzmIO& io) { io.WriteFieldBinary("R", tooLarge.data(), 763); }, 6100, false, &status);
    EXPECT_STREQ(status.GetErrorString(), "Raw data size too large for current file mode");
    // 762 bytes outside version-7 mode fit: 1,016 base64 characters.
    std::string file = WriteText([&](OzmIO& io) { io.WriteFieldBinary("R", tooLarge.data(), 762); }, 6100, false);
    // 762 bytes are 254 whole groups of three, at four characters each. One byte more would need
    // another padded group, 1020 characters in all.
    EXPECT_EQ(Body(file).size(), std::string("R: \"\"\n").size() + 1016);
    WriteText([&](OzmIO& io) { io.WriteFieldBinary("R", tooLarge.data(), 2689); }, 7700, true, &status);
    EXPECT_EQ(status.GetCode(), OzmStatus::eFailure);
    const int one = 1;
    WriteText(
        [&](OzmIO& io) {
            io.BeginFieldWrite("A");
            io.WriteArrayInt(1, &one);
        },
        6100, false, &status);
    EXPECT_STREQ(status.GetErrorString(),
                 "Write field error : Arrays are not supported in OZM files versions prior to 7.0");
    WriteText([&](OzmIO& io) { io.WriteValueInt(1); }, 7700, true, &status);
    EXPECT_STREQ(status.GetErrorString(), "Write field error : Field not opened");
    WriteText(
        [&](OzmIO& io) {
            io.BeginFieldWrite("P");
            io.BeginRawValue(2);
            // Two bytes were announced, so the write that would bring the total to three is
            // refused itself, before the field ends.
            io.WriteRawBytes("abc", 3);
        },
        7700, true, &status);
    EXPECT_STREQ(status.GetErrorString(), "Write field error : more raw bytes than the value's announced size");
    WriteText(
        [&](OzmIO& io) {
            io.BeginFieldWrite("P");
            io.BeginRawValue(2);
            // A value that is too short can be noticed only once no more bytes can come, here when
            // the field ends.
            io.WriteRawBytes("a", 1);
            io.EndFieldWrite();
        },
        7700, true, &status);
    EXPECT_STREQ(status.GetErrorString(), "Write field error : raw value ended before its announced size");

    // A stream that takes no more than 600 bytes: the failure is reported
    // and later writes do nothing.
    MemoryStream stream("", 600);
    OzmStatus limited;
    OzmIO io(OzmIO::BinaryLarge, limited);
    io.SetVersion7Mode(true);
    ASSERT_TRUE(io.CreateProjectOnStream(&stream, nullptr, nullptr, false));
    // The lines take 10 * 10 + 90 * 11 = 1090 characters, so the limit of 600 is passed whatever
    // the header's length.
    for (int i = 0; i < 100; ++i) io.WriteFieldInt("Filler", i);
    io.CloseProject();
    EXPECT_EQ(limited.GetCode(), OzmStatus::eFailure);
    // Searching backwards from position 0 can match only at the start, so this checks the
    // beginning of the message and leaves the rest free.
    EXPECT_EQ(std::string(limited.GetErrorString()).rfind("Write error", 0), 0u) << limited.GetErrorString();
    // The stream is filled exactly to its limit: the part of the data that fitted was kept, and
    // nothing was added after the failure.
    EXPECT_EQ(stream.data.size(), 600u);
}

// Hand-written text through the loader and tokenizer.
struct LoadCase
{
    const char* label;
    std::string body;
    std::function<void(OzmIO&)> check;
};

// The parameter is an index into LoadCases(), so the texts and functions stay in the table.
class OzmIOAsciiLoad : public ::testing::TestWithParam<int>
{};

// The table is built anew on each call, so callers must copy what they keep. A case's position is
// its test parameter, which means that inserting one shifts the numbers of those after it.
std::vector<LoadCase> LoadCases()
{
    return {
        {"comments and blank lines change nothing", "  ; a comment\n\nA: 1\n\t; another\n   \nB: 2\n;C: 3\n",
         [](OzmIO& io) {
             // The second argument is the value returned when the field is missing; -1 occurs
             // nowhere in this text, so a wrong lookup shows.
             EXPECT_EQ(io.ReadFieldInt("A", -1), 1);
             EXPECT_EQ(io.ReadFieldInt("B", -1), 2);
             EXPECT_EQ(io.GetFieldInstanceCount("C"), 0);
         }},
        {"values then a nested block", "Name: 1,2,3 {\n\tInner: 4\n}\nAfter: 5\n",
         [](OzmIO& io) {
             ASSERT_TRUE(io.BeginFieldRead("Name"));
             EXPECT_EQ(Tokens(io), (std::vector<std::string>{"1", "2", "3"}));
             ASSERT_TRUE(io.BeginBlockRead());
             EXPECT_EQ(io.ReadFieldInt("Inner", -1), 4);
             // Inside a block the lookup sees the block's own fields alone. After is found again
             // once EndBlockRead has returned to the outer level.
             EXPECT_EQ(io.ReadFieldInt("After", -1), -1);
             io.EndBlockRead();
             EXPECT_EQ(io.ReadFieldInt("After", -1), 5);
         }},
        {"braces inside quotes open nothing", "S: \"a { b\", \"}\"\nT: 1\n",
         [](OzmIO& io) {
             // The braces arrive as part of the string values, and the field has no block to
             // enter.
             ASSERT_TRUE(io.BeginFieldRead("S"));
             EXPECT_EQ(Tokens(io), (std::vector<std::string>{"a { b", "}"}));
             EXPECT_FALSE(io.BeginBlockRead());
             EXPECT_EQ(io.ReadFieldInt("T", -1), 1);
         }},
        {"escapes in quoted values", "S: \"say &quot;hi&quot;&lf;&cr;&amp;&x;\"\n",
         [](OzmIO& io) { EXPECT_STREQ(io.ReadFieldString("S"), "say \"hi\"\n\r&&x;"); }},
        {"repeated names give occurrences in file order", "Model: 1\nOther: 0\nmodel: 2\n",
         [](OzmIO& io) {
             // Names match without regard to case, and each read by name moves on to the next
             // occurrence, so the same call gives 1 and then 2.
             EXPECT_EQ(io.GetFieldInstanceCount("MODEL"), 2);
             EXPECT_EQ(io.ReadFieldInt("Model", -1), 1);
             EXPECT_EQ(io.ReadFieldInt("Model", -1), 2);
         }},
        {"an array gives its count token and its elements", "A: *3 {\n\ta: 4,5,\n6\n} \n",
         [](OzmIO& io) {
             ASSERT_TRUE(io.BeginFieldRead("A"));
             // The token *3 counts as a single value whatever the number of elements, which are
             // reached through ReadArrayInt.
             EXPECT_EQ(io.GetValueCount(), 1);
             EXPECT_EQ(io.GetNextValueType(), 'a');
             int count = 0;
             const int* values = io.ReadArrayInt(count);
             ASSERT_EQ(count, 3);
             EXPECT_EQ(values[2], 6);
             EXPECT_FALSE(io.BeginBlockRead());  // the data is the array's, not a block
         }},
        {"a blank before the colon stays in the name", "Two words : 1\nKey :2\n",
         [](OzmIO& io) {
             // In an unquoted name everything up to the colon belongs to the name, so a lookup
             // without the trailing blank would ask for a different field.
             EXPECT_EQ(io.ReadFieldInt("Two words ", -1), 1);
             EXPECT_EQ(io.ReadFieldInt("Key ", -1), 2);
         }},
        {"values before any name belong to the empty name", "7, 8\nA: 1\n",
         [](OzmIO& io) {
             ASSERT_TRUE(io.BeginFieldRead(""));
             EXPECT_EQ(Tokens(io), (std::vector<std::string>{"7", "8"}));
         }},
        {"values go on across lines and blanks", "L: 1,2,\n    ,3\n\t4\n",
         [](OzmIO& io) {
             // A comma on both sides of a line break gives no empty value, and white space alone
             // is enough to separate 3 from 4.
             ASSERT_TRUE(io.BeginFieldRead("L"));
             EXPECT_EQ(Tokens(io), (std::vector<std::string>{"1", "2", "3", "4"}));
         }},
        {"carriage returns are white space", "A: 1,2\r\nB:  {\r\n\tC: \"x\"\r\n}\r\n",
         [](OzmIO& io) {
             ASSERT_TRUE(io.BeginFieldRead("A"));
             EXPECT_EQ(Tokens(io), (std::vector<std::string>{"1", "2"}));
             ASSERT_TRUE(io.BeginFieldRead("B"));
             ASSERT_TRUE(io.BeginBlockRead());
             EXPECT_STREQ(io.ReadFieldString("C"), "x");
         }},
        {"a missing closing brace runs to the end", "B:  {\n\tC: 1\n\tD: 2\n",
         [](OzmIO& io) {
             ASSERT_TRUE(io.BeginFieldRead("B"));
             ASSERT_TRUE(io.BeginBlockRead());
             // The fields read before the text ran out remain usable, and the test body also
             // requires that no error be set.
             EXPECT_EQ(io.ReadFieldInt("D", -1), 2);
         }},
        {"a long line keeps semicolons and braces of its strings",
         "S: \"" + std::string(7000, 'x') + ";{}\", 5\nT: 1\n",
         [](OzmIO& io) {
             // The semicolon and braces come 7000 characters into the line. The reader must still
             // know it is inside quotes there, or it would drop the rest as a comment or open a
             // block.
             ASSERT_TRUE(io.BeginFieldRead("S"));
             EXPECT_EQ(std::string(io.ReadValueString()), std::string(7000, 'x') + ";{}");
             EXPECT_EQ(io.ReadValueInt(), 5);
             EXPECT_EQ(io.ReadFieldInt("T", -1), 1);
         }},
        {"text of the file that looks like a marker opens no block", "Node: 1 0@ 60@\nSelf: *1 0@\nLeaf: 2\n",
         [](OzmIO& io) {
             // The tokens 0@ and 60@ are neither handed out as values nor followed as references
             // to a block, so Node keeps just its 1. In Self the same kind of token does not
             // supply array data either.
             ASSERT_TRUE(io.BeginFieldRead("Node"));
             EXPECT_EQ(Tokens(io), (std::vector<std::string>{"1"}));
             EXPECT_FALSE(io.BeginBlockRead());
             ASSERT_TRUE(io.BeginFieldRead("Self"));
             int count = -1;
             EXPECT_EQ(io.ReadArrayInt(count), nullptr);
             EXPECT_EQ(io.ReadFieldInt("Leaf", -1), 2);
         }},
        {"quoted names are names", "\"a: b\": 1\n\"q&quot;\" : 2\n",
         [](OzmIO& io) {
             // A colon inside the quotes does not end the name, and escapes in it are decoded. A
             // blank between the closing quote and the colon is not part of the name, unlike with
             // unquoted names.
             EXPECT_EQ(io.ReadFieldInt("a: b", -1), 1);
             EXPECT_EQ(io.ReadFieldInt("q\"", -1), 2);
         }},
    };
}

TEST_P(OzmIOAsciiLoad, GivesTheFields)
{
    // The case is copied because the vector it comes from is a temporary that dies at the end of
    // this statement.
    const LoadCase test = LoadCases()[size_t(GetParam())];
    Opened file(TextFile(test.body));
    ASSERT_TRUE(file.ok) << file.status.GetErrorString();
    test.check(file.io);
    EXPECT_FALSE(file.status.Error()) << file.status.GetErrorString();
}

// The range stops before its upper bound and takes that bound from the table, so a new case is run
// without any change here. The label goes into the test name to tell which text failed.
INSTANTIATE_TEST_SUITE_P(Texts, OzmIOAsciiLoad, ::testing::Range(0, int(LoadCases().size())), [](const auto& param) {
    return OzmParamName(size_t(param.param), LoadCases()[size_t(param.param)].label);
});

// A block still open at the end of the file is read as ending there, and
// the file is told to be cut; braces of strings and comments count for nothing.
TEST(OzmIOAscii, BlockOpenAtTheEndMarksTheFileCut)
{
    struct Case
    {
        const char* label;
        const char* body;
        bool cut;
    };
    // What counts is how many blocks stay open. In "inner block open" two are opened and the
    // single closing brace ends C, leaving B open. In the last case neither opening brace is real,
    // so nothing is left to close.
    const Case cases[] = {
        {"whole", "A: 1\nB:  {\n\tC:  {\n\t\tD: 1\n\t}\n}\n", false},
        {"without a final line feed", "B:  {\n\tC: 1\n}", false},
        {"last brace missing", "B:  {\n\tC: 1\n", true},
        {"inner block open", "B:  {\n\tC:  {\n\t\tD: 1\n}\n", true},
        {"cut inside a string", "B:  {\n\tC: \"half", true},
        {"braces of strings and comments", "S: \"{\"\n; {\nA: 1\n", false},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.label);
        Opened file(TextFile(c.body));
        ASSERT_TRUE(file.ok) << file.status.GetErrorString();
        // The cut is reported through IsTextCut alone: the file still opens, and the status stays
        // free of errors.
        EXPECT_EQ(file.io.IsTextCut(), c.cut);
        EXPECT_FALSE(file.status.Error()) << file.status.GetErrorString();
    }
}

TEST(OzmIOAscii, TokenConversions)
{
    // Each read below consumes one token, so the reads must stay in step with this list: 15
    // tokens, and a sixteenth read that finds none.
    Opened file(TextFile("V: 40000,-40000,-32768,2147483648,-2147483649,9999999999999999999999,-9223372036854775808,"
                         "-1,+12,  7x,abc,1e-310,1e999,-1e999,1.5e-3\n"));
    ASSERT_TRUE(file.ok);
    OzmIO& io = file.io;
    ASSERT_TRUE(io.BeginFieldRead("V"));
    EXPECT_EQ(io.ReadValueShort(), 32767);
    // A short or int out of range on either side reads as the largest value of its type, so -40000
    // gives 32767 just as 40000 does. -32768 still fits and is kept.
    EXPECT_EQ(io.ReadValueShort(), 32767);
    EXPECT_EQ(io.ReadValueShort(), -32768);
    EXPECT_EQ(io.ReadValueInt(), 2147483647);
    EXPECT_EQ(io.ReadValueInt(), 2147483647);
    EXPECT_EQ(io.ReadValueInt64(), INT64_MAX);
    EXPECT_EQ(io.ReadValueInt64(), INT64_MIN);
    EXPECT_EQ(io.ReadValueUInt(), 4294967295u);  // -1 keeps its bits
    EXPECT_EQ(io.ReadValueInt(), 12);
    EXPECT_EQ(io.ReadValueInt(), 7);  // the leading number of the token
    // A token without a leading number reads as 0 and is still consumed, so the next read moves on
    // to 1e-310.
    EXPECT_EQ(io.ReadValueInt(), 0);
    EXPECT_EQ(io.ReadValueDouble(), 0.0);  // denormal
    EXPECT_EQ(io.ReadValueDouble(), HUGE_VAL);
    EXPECT_EQ(io.ReadValueDouble(), -HUGE_VAL);
    EXPECT_EQ(io.ReadValueDouble(), 1.5e-3);
    EXPECT_EQ(io.ReadValueDouble(), 0.0);  // nothing left
}

// A real beyond the range of a double, with or without an exponent, reads
// as infinity when too large and zero when too small, with its sign.
TEST(OzmIOAscii, RealsBeyondTheRangeReadOnTheirSide)
{
    // These are 1e-401 and 1e400 written out in digits, while a double ends near 1.8e308. With no
    // exponent to go by, the reader has to judge the size from the digits themselves.
    const std::string tiny = "0." + std::string(400, '0') + "1";
    const std::string huge = "1" + std::string(400, '0');
    Opened file(TextFile("V: " + tiny + ",-" + tiny + "," + huge + ",-" + huge + ",1e-400\n"));
    ASSERT_TRUE(file.ok);
    OzmIO& io = file.io;
    ASSERT_TRUE(io.BeginFieldRead("V"));
    const double first = io.ReadValueDouble();
    EXPECT_EQ(first, 0.0);
    // Zero and minus zero compare equal, so the sign has to be checked separately.
    EXPECT_FALSE(std::signbit(first));
    const double second = io.ReadValueDouble();
    EXPECT_EQ(second, 0.0);
    EXPECT_TRUE(std::signbit(second));
    EXPECT_EQ(io.ReadValueDouble(), HUGE_VAL);
    EXPECT_EQ(io.ReadValueFloat(), -HUGE_VALF);
    EXPECT_EQ(io.ReadValueFloat(), 0.0f);
}

TEST(OzmIOAscii, ArraysThatDoNotHoldTheirCount)
{
    // Each body gives a null pointer and a count of 0 without an error, so a caller cannot tell a
    // damaged array from an empty one by this result. In "two fields" the elements do add up to
    // the announced 2, but they are spread over two names. A quoted *1 is an ordinary string and
    // announces no array.
    struct
    {
        const char* label;
        const char* body;
    } cases[] = {
        {"zero count", "A: *0 {\n\ta: \n}\n"},
        {"fewer elements", "A: *3 {\n\ta: 1,2\n}\n"},
        {"more elements", "A: *1 {\n\ta: 1,2\n}\n"},
        {"two fields", "A: *2 {\n\ta: 1\n\tb: 2\n}\n"},
        {"values without a name", "A: *2 {\n\t1,2\n}\n"},
        {"count far above the text", "A: *500000000 {\n\ta: 1,2\n}\n"},
        {"count above the element limit", "A: *600000000 {\n\ta: 1\n}\n"},
        {"quoted count", "A: \"*1\" {\n\ta: 1\n}\n"},
        {"no data", "A: *1\n"},
    };
    for (const auto& test : cases)
    {
        Opened file(TextFile(test.body));
        ASSERT_TRUE(file.ok) << test.label;
        ASSERT_TRUE(file.io.BeginFieldRead("A")) << test.label;
        // Starting from -1 proves that the call itself sets the count to 0, also when it returns
        // null.
        int count = -1;
        EXPECT_EQ(file.io.ReadArrayInt(count), nullptr) << test.label;
        EXPECT_EQ(count, 0) << test.label;
        EXPECT_FALSE(file.status.Error()) << test.label;
    }
}

// Versions 7400, 7450 and 7500 reopened with each record width, in both
// forms: up to 7400 32-bit only, from 7500 64-bit only, between either
// (7450 then meets the list of supported versions).
TEST(OzmIOAscii, WidthMatrixOfBothForms)
{
    // Returns the bytes of a file of the given form and version holding the single field V. 7450
    // is first written as 7400, with 32-bit records, and then patched.
    auto write = [](bool binary, int version) {
        OzmStatus status;
        MemoryStream stream;
        {
            int written = version == 7450 ? 7400 : version;
            OzmIO io(written <= 7400 ? OzmIO::BinaryNormal : OzmIO::BinaryLarge, status);
            io.SetVersion7Mode(true);
            OzmIOFileHeaderInfo info;
            info.mFileVersion = written;
            EXPECT_TRUE(io.CreateProjectOnStream(&stream, nullptr, nullptr, binary, false, &info));
            io.WriteFieldInt("V", 1);
            io.CloseProject();
        }
        std::string file = stream.data;
        if (version != 7450) return file;
        // No writer makes 7450: the version is set in the header and the
        // header extension by hand.
        if (binary)
        {
            // The version is a 4-byte number at offset 23, so the first record starts at 27. It is
            // overwritten with the same width, which leaves the offsets in the file valid.
            Store(file, 23, 7450, 4);
            std::vector<Record> extension = WalkBlock(file, 27, 4);
            // The nested records of the first record, the header extension, begin right after its
            // value list. The version's value lies one byte into its own list, past the type byte.
            size_t nested = extension.at(0).listStart + size_t(extension.at(0).length);
            for (const Record& record : WalkBlock(file, nested, 4))
                if (record.name == "OZMVersion") Store(file, record.listStart + 1, 7450, 4);
        }
        else
        {
            // The first match is in the header line, at the top of the file. Header and extension
            // are changed together, because files whose two versions differ are refused, as
            // HeaderAndExtensionMustAgree shows.
            file.replace(file.find("7.4.0"), 5, "7.4.50");
            file.replace(file.find("OZMVersion: 7400"), 16, "OZMVersion: 7450");
        }
        return file;
    };
    const char* unsupported = "OZM file version 7.4.50 is not supported in this product";
    struct
    {
        int version;
        OzmIO::BinaryType type;
        bool opens;
        const char* text;
    } cases[] = {
        {7400, OzmIO::BinaryNormal, true, ""},           {7400, OzmIO::BinaryLarge, false, ""},
        {7450, OzmIO::BinaryNormal, false, unsupported}, {7450, OzmIO::BinaryLarge, false, unsupported},
        {7500, OzmIO::BinaryNormal, false, ""},          {7500, OzmIO::BinaryLarge, true, ""},
    };
    for (bool binary : {true, false})
        for (const auto& test : cases)
        {
            Opened file(write(binary, test.version), test.type);
            std::string label = std::string(binary ? "binary " : "text ") + std::to_string(test.version) +
                                (test.type == OzmIO::BinaryLarge ? " 64-bit" : " 32-bit");
            EXPECT_EQ(file.ok, test.opens) << label;
            EXPECT_STREQ(file.status.GetErrorString(), test.text) << label;
            if (file.ok)
            {
                EXPECT_EQ(file.io.GetFileVersion(), test.version) << label;
                EXPECT_EQ(file.io.ReadFieldInt("V", 0), 1) << label;
            }
        }
}

TEST(OzmIOAscii, HeaderAndExtensionMustAgree)
{
    std::string file = WriteText([](OzmIO& io) { io.WriteFieldInt("V", 1); }, 7500);
    // Only the extension is changed, so the header line still says 7.5.0. The open then fails
    // without setting an error, and a caller must look at the result rather than the status.
    file.replace(file.find("OZMVersion: 7500"), 16, "OZMVersion: 7600");
    Opened opened(file);
    EXPECT_FALSE(opened.ok);
    EXPECT_FALSE(opened.status.Error());
    // Without a header extension the header line's version holds.
    Opened bare(TextFile("V: 2\n"));
    ASSERT_TRUE(bare.ok);
    EXPECT_EQ(bare.io.GetFileVersion(), 7700);
    EXPECT_EQ(bare.io.ReadFieldInt("V", 0), 2);
}

TEST(OzmIOAscii, FilesOnDisk)
{
    TempFolder folder;
    std::string name = folder / "scene.ozm";
    OzmStatus status;
    {
        OzmIO io(OzmIO::BinaryLarge, status);
        io.SetVersion7Mode(true);
        OzmIOFileHeaderInfo info;
        info.mFileVersion = 7700;
        ASSERT_TRUE(io.CreateProjectFile(name.c_str(), nullptr, false, false, &info)) << status.GetErrorString();
        EXPECT_FALSE(io.IsBinary());
        io.WriteFieldString("Name", "disk");
        io.BeginFieldWrite("Open");
        io.BeginBlockWrite();
        io.WriteFieldInt("Leaf", 3);
        // The block and the field are left open: closing finishes them.
        io.CloseProject();
    }
    EXPECT_FALSE(status.Error()) << status.GetErrorString();
    // 24 characters of header and the line feed.
    EXPECT_EQ(ReadBytes(name).substr(0, 25), "; OZM 7.7.0 project file\n");
    {
        OzmIO io(OzmIO::BinaryLarge, status);
        io.SetVersion7Mode(true);
        ASSERT_TRUE(io.OpenProject(name.c_str(), nullptr)) << status.GetErrorString();
        EXPECT_STREQ(io.ReadFieldString("Name"), "disk");
        ASSERT_TRUE(io.BeginFieldRead("Open"));
        // The closing brace written by CloseProject makes Open a complete block that can be
        // entered again.
        ASSERT_TRUE(io.BeginBlockRead());
        EXPECT_EQ(io.ReadFieldInt("Leaf", 0), 3);
    }
    // A file that is neither form: refused by name, taken as version 1000
    // (and so refused for its version) as an auxiliary file.
    std::string other = folder / "notes.tak";
    WriteBytes(other, "Take: 1\n");
    {
        OzmIO io(OzmIO::BinaryNormal, status);
        EXPECT_FALSE(io.OpenProject(other.c_str(), nullptr));
        EXPECT_STREQ(status.GetErrorString(), "File is corrupted: 'notes.tak'");
        // The same object is used again after the failed open, and the new error replaces the
        // earlier message. The version 1000 is spelled 1.0.0 there.
        EXPECT_FALSE(io.OpenAuxiliaryFile(other.c_str(), nullptr));
        EXPECT_EQ(status.GetCode(), OzmStatus::eInvalidFileVersion);
        EXPECT_STREQ(status.GetErrorString(), "OZM file version 1.0.0 is not supported in this product");
    }
}

TEST(OzmIOAscii, EmbeddedMediaComeBackWhole)
{
    TempFolder folder;
    std::string media(10000, '\0');
    // 251 is prime, so the bytes run through the values 0 to 250 in a mixed order before
    // repeating. Zero bytes, quotes and line feeds are among them, and a lost or displaced piece
    // would show in the comparison.
    for (size_t i = 0; i < media.size(); ++i) media[i] = char(i * 131 % 251);
    WriteBytes(folder / "clip.bin", media);
    std::string scene = folder / "scene.ozm";
    OzmStatus status;
    {
        OzmIO io(OzmIO::BinaryLarge, status);
        io.SetVersion7Mode(true);
        ASSERT_TRUE(io.CreateProjectFile(scene.c_str(), nullptr, false));
        io.BeginFieldWrite("Video");
        // The path is written as the field's first value, ahead of the embedded data. The reader
        // takes it in the same order before it asks for the extraction.
        io.WriteValueString((folder / "clip.bin").c_str());
        EXPECT_TRUE(io.EmbedFile((folder / "clip.bin").c_str(), nullptr, nullptr));
        io.EndFieldWrite();
        io.CloseProject();
    }
    ASSERT_FALSE(status.Error()) << status.GetErrorString();
    // With the source gone, the bytes compared at the end can come only from the scene file.
    std::filesystem::remove(folder / "clip.bin");
    OzmIO io(OzmIO::BinaryLarge, status);
    io.SetVersion7Mode(true);
    ASSERT_TRUE(io.OpenProject(scene.c_str(), nullptr)) << status.GetErrorString();
    io.SetMediaFolder((folder / "media").c_str());
    ASSERT_TRUE(io.BeginFieldRead("Video"));
    OzmString path(io.ReadValueString());
    OzmString relative;
    bool written = false;
    ASSERT_TRUE(io.ExtractEmbeddedFile(path, relative, nullptr, written, nullptr)) << status.GetErrorString();
    EXPECT_TRUE(written);
    // The extraction has set path to the file it wrote, so that file is read here and not the name
    // stored in the scene.
    EXPECT_EQ(ReadBytes(path.Buffer()), media);
}

// Loading and reading text takes no allocation per token or element: the
// block text and the token table grow by doubling.
namespace {
// Shared by the three hooks below and reset by the test before it installs them. The hooks are
// plain functions without an object to hold a count.
size_t gAllocations = 0;
void* CountingMalloc(size_t size)
{
    ++gAllocations;
    return std::malloc(size);
}
void* CountingCalloc(size_t count, size_t size)
{
    ++gAllocations;
    return std::calloc(count, size);
}
// Every growth of a block counts as one, so a table that grows by a fixed step instead of doubling
// would push the total up quickly.
void* CountingRealloc(void* block, size_t size)
{
    ++gAllocations;
    return std::realloc(block, size);
}
}  // namespace

TEST(OzmIOAscii, ReadingTakesNoAllocationPerToken)
{
    std::vector<double> values(100000);
    for (size_t i = 0; i < values.size(); ++i) values[i] = double(i) / 7.0;
    // The text is written before the hooks are installed, so the writer's own allocations stay out
    // of the count. It holds 2000 * 3 values and 100,000 array elements.
    std::string file = WriteText([&](OzmIO& io) {
        for (int i = 0; i < 2000; ++i)
        {
            io.BeginFieldWrite("P");
            io.WriteValueString("Lcl Translation");
            io.WriteValueInt(i);
            io.WriteValueDouble(0.5);
            io.EndFieldWrite();
        }
        io.BeginFieldWrite("Big");
        io.WriteArrayDouble(int(values.size()), values.data());
        io.EndFieldWrite();
    });
    OzmMemoryHooks saved = OzmGetMemoryHooks();
    gAllocations = 0;
    OzmSetMemoryHooks({&std::free, &CountingMalloc, &CountingCalloc, &CountingRealloc});
    {
        // The inner scope destroys the reader while the counting hooks are still set, so its
        // memory is released through the same set of hooks that supplied it.
        Opened opened(file);
        EXPECT_TRUE(opened.ok);
        EXPECT_EQ(opened.io.GetFieldInstanceCount("P"), 2000);
        ASSERT_TRUE(opened.io.BeginFieldRead("Big"));
        int count = 0;
        const double* read = opened.io.ReadArrayDouble(count);
        ASSERT_EQ(count, int(values.size()));
        // Exact equality is meant: the digits written for a double must bring back the same value,
        // here 99999 / 7.
        EXPECT_EQ(read[99999], values[99999]);
    }
    OzmSetMemoryHooks(saved);
    // One allocation per token or element would come to over 100,000. Doubling from a single entry
    // passes 106,000 in 17 steps, so 200 leaves room for several growing buffers.
    EXPECT_LT(gAllocations, 200u);
}
