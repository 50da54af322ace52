// Reading what the native codec wrote: values and their conversions,
// occurrences and blocks, arrays, big-endian files, and corrupt input.

#include <gtest/gtest.h>

#include <cctype>
#include <cfloat>
#include <climits>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>
#include <zlib.h>

#include "cpp/fileio/ozm_io_test_util.h"
#include "fileio/native/codec/ozm_io.h"
#include "fileio/native/codec/ozm_io_field_block.h"
#include "support/param_names.h"
#include "support/temp_folder.h"

using namespace ozmio_test;
using namespace std::string_literals;

namespace {
// Builds files in memory with the codec, reads them back with it, and compares values, cursor
// positions and status against what went in. Bytes flow from a writing callback through WriteFile
// into a reading holder such as Opened; some tests swap the byte order or damage the bytes on the
// way. Writers and checkers come in pairs that must agree on names, order and counts. Reads nest
// as field, values, block, and are ended from the inside out. Some tests also lower process-wide
// codec limits, so that the same bytes are loaded by another route.
std::string WriteFile(OzmIO::BinaryType type, int version, const std::function<void(OzmIO&)>& body, bool binary = true)
{
    OzmStatus status;
    MemoryStream stream;
    {
        // The codec lives in its own scope inside that of status and stream. Its destructor has
        // therefore run before the status is checked and the bytes are returned, so anything
        // reported or written as late as that still counts.
        OzmIO io(type, status);
        io.SetVersion7Mode(true);
        OzmIOFileHeaderInfo info;
        // Callers pair the version with the record type: 7400 goes with BinaryNormal and 7700 with
        // BinaryLarge. A new caller should keep the pair together, as the reading side is given
        // the same type.
        info.mFileVersion = version;
        // EXPECT is used because gtest's ASSERT macros need a function returning void, and this
        // one returns the bytes. The body therefore runs even when the creation failed.
        EXPECT_TRUE(io.CreateProjectOnStream(&stream, nullptr, nullptr, binary, false, &info));
        body(io);
        io.CloseProject();
    }
    EXPECT_FALSE(status.Error()) << status.GetErrorString();
    return stream.data;
}

// A codec reading bytes from memory.
struct Opened
{
    // The members are built in the order they are declared, not in the order of the initializer
    // list, so status and stream must stay above io, whose constructor takes the status. The
    // result of the open goes into ok instead of being asserted here, because the tests on damaged
    // files expect some opens to fail.
    explicit Opened(const std::string& bytes, OzmIO::BinaryType type = OzmIO::BinaryLarge, bool version7 = true)
        : stream(bytes), io(type, status)
    {
        io.SetVersion7Mode(version7);
        ok = io.OpenProjectOnStream(&stream, nullptr, nullptr);
    }
    // The stream outlives the codec, which closes it.
    OzmStatus status;
    MemoryStream stream;
    OzmIO io;
    bool ok = false;
};

// CheckSample is the mirror of this function and relies on its exact order and on the number of
// values, so the two must change together. It covers each kind of single value, a name used twice,
// and a block within a block.
void WriteSample(OzmIO& io)
{
    io.WriteFieldInt("Version", 100);
    io.BeginFieldWrite("Values");
    io.WriteValueByte(-3);
    io.WriteValueChar('q');
    io.WriteValueShort(-1234);
    io.WriteValueInt(-7);
    // Larger than INT_MAX (2147483647), so a path that went through a signed 32-bit int would give
    // a negative number. The next value, in the same way, does not fit in 32 bits at all.
    io.WriteValueUInt(4000000000u);
    io.WriteValueInt64(-5000000000LL);
    // 1.5 and 2.25 have exact binary forms, so the checks can compare with plain equality even
    // after a trip through decimal text.
    io.WriteValueFloat(1.5f);
    io.WriteValueDouble(2.25);
    io.WriteValueString("Model::Scene");
    io.WriteValueString("plain");
    // The length is passed separately because the second byte is zero; taken as a C string the
    // value would end after one byte.
    io.WriteValueBinary("\x01\x00\x02", 3);
    io.WriteValueBool(true);
    io.EndFieldWrite();
    io.WriteFieldInt("Twice", 1);
    io.WriteFieldInt("Twice", 2);
    io.BeginFieldWrite("Node");
    io.WriteValueString("Model::Root");
    // The block follows a value in the same field. A reader must be able to take the string first
    // and then enter the block.
    io.BeginBlockWrite();
    io.WriteFieldDouble("Inner", 0.5);
    io.BeginFieldWrite("Deeper");
    io.BeginBlockWrite();
    io.WriteFieldInt("Leaf", 9);
    io.EndBlockWrite();
    io.EndFieldWrite();
    io.EndBlockWrite();
    io.EndFieldWrite();
    io.WriteFieldTime("When", OzmTime(OzmTime::kTicksPerSecond * 3));
}

// Starts at the top level and uses up the occurrences it reads, so a second run on the same codec
// needs ClearCurrentBlock first. It returns void because of the ASSERT macros; a failing one
// leaves only this function, and the calling test goes on.
void CheckSample(OzmIO& io)
{
    EXPECT_EQ(io.ReadFieldInt("version", -1), 100);  // names match without regard to case
    ASSERT_TRUE(io.BeginFieldRead("Values"));
    EXPECT_EQ(io.GetValueCount(), 12);
    EXPECT_EQ(io.GetNextValueType(), io.IsBinary() ? 'Z' : 'S');  // text values carry no type
    EXPECT_EQ(io.ReadValueByte(), -3);
    EXPECT_EQ(io.ReadValueChar(), 'q');
    EXPECT_EQ(io.ReadValueShort(), -1234);
    EXPECT_EQ(io.ReadValueInt(), -7);
    EXPECT_EQ(io.ReadValueUInt(), 4000000000u);
    EXPECT_EQ(io.ReadValueInt64(), -5000000000LL);
    EXPECT_EQ(io.ReadValueFloat(), 1.5f);
    EXPECT_EQ(io.ReadValueDouble(), 2.25);
    EXPECT_STREQ(io.ReadValueString(), "Model::Scene");
    EXPECT_STREQ(io.ReadValueString(), "plain");
    OzmInt64 size = 0;
    const void* raw = io.ReadValueBinary(&size);
    ASSERT_EQ(size, 3);
    EXPECT_EQ(std::memcmp(raw, "\x01\x00\x02", 3), 0);
    EXPECT_TRUE(io.ReadValueBool());
    // Eleven reads would leave one value here. Reaching zero shows that each read, the 3-byte raw
    // value included, moved the cursor by exactly one value.
    EXPECT_EQ(io.GetRemainingValueCount(), 0);
    EXPECT_EQ(io.ReadValueInt(), 0);  // nothing left
    io.EndFieldRead();

    EXPECT_EQ(io.GetFieldInstanceCount("Twice"), 2);
    // Each read by name takes the next occurrence: first 1, then 2, and the third call finds none
    // left and gives the default of -1. The count taken just before stays 2 whatever has been
    // read.
    EXPECT_EQ(io.ReadFieldInt("Twice", -1), 1);
    EXPECT_EQ(io.ReadFieldInt("Twice", -1), 2);
    EXPECT_EQ(io.ReadFieldInt("Twice", -1), -1);
    // An occurrence asked for by its index, counted from zero, can still be read after reading by
    // name has used them all up.
    EXPECT_TRUE(io.BeginFieldReadAt("Twice", 1));
    EXPECT_EQ(io.ReadValueInt(), 2);
    io.EndFieldRead();

    ASSERT_TRUE(io.BeginFieldRead("Node"));
    EXPECT_STREQ(io.ReadValueString(), "Model::Root");
    ASSERT_TRUE(io.BeginBlockRead());
    EXPECT_EQ(io.ReadFieldDouble("Inner", 0), 0.5);
    // "Version" exists at the top level, yet the default comes back: a lookup searches the current
    // block only and does not go up to its parents.
    EXPECT_EQ(io.ReadFieldInt("Version", -1), -1);  // not in this block
    ASSERT_TRUE(io.BeginFieldRead("Deeper"));
    ASSERT_TRUE(io.BeginBlockRead());
    EXPECT_EQ(io.ReadFieldInt("Leaf", 0), 9);
    // Ends run in the reverse order of the begins: the block of "Deeper", the field "Deeper", then
    // the block and the field of "Node". Only after the last one do lookups see top-level names
    // such as "When" again.
    io.EndBlockRead();
    io.EndFieldRead();
    io.EndBlockRead();
    io.EndFieldRead();
    EXPECT_EQ(io.ReadFieldTime("When").Get(), OzmTime::kTicksPerSecond * 3);
}

// Values at the edges of what each form holds: every one must come back
// exactly, in text files too.
const char kUtf8Name[] = "N\xC3\xA4me \xE2\x82\xAC";
// Contains real quotes and also the spelled-out entities for a quote and an ampersand. A text form
// that escapes such characters must bring both back as they were, and must not take the braces,
// commas, colons or line breaks for structure.
const char kAwkwardText[] = "say \"hi\" &quot; &amp; {x}; a,b: c@d\r\n\t\xC3\xA9";
// A plain array and not a string: the zero near the end is an element like the others, and sizeof
// gives 16 with no terminator counted. The cast on 0xE9 is needed where char is signed, since
// narrowing inside braces is an error.
const char kAwkwardChars[] = {' ', ',', ':', ';', '{', '}', '@', '"', '\n', '\r', '\t', '&', 'q', char(0xE9), 0, '*'};

// CheckEdges reads these fields back in the same order. Any value added here needs its counterpart
// there, because the reads depend on the cursor's position.
void WriteEdges(OzmIO& io)
{
    io.BeginFieldWrite(kUtf8Name);
    io.WriteValueString(kUtf8Name);
    io.EndFieldWrite();
    io.WriteFieldString("Awkward", kAwkwardText);
    io.BeginFieldWrite("Chars");
    for (char c : kAwkwardChars) io.WriteValueChar(c);
    // The block comes straight after the sixteen characters, the last of which is a star, so the
    // end of the value list must be found even though braces, commas and quotes were among the
    // values.
    io.BeginBlockWrite();
    io.WriteFieldInt("AfterChars", 1);
    io.EndBlockWrite();
    io.EndFieldWrite();
    io.BeginFieldWrite("Limits");
    io.WriteValueShort(SHRT_MIN);
    io.WriteValueInt(INT_MIN);
    io.WriteValueInt64(INT64_MIN);
    io.WriteValueUInt64(UINT64_MAX);
    io.WriteValueDouble(0.1 + 0.2);  // needs 17 digits
    io.WriteValueFloat(1e-7f);       // six decimals would give 0
    // 16777215 is 2^24 - 1, which takes all 24 bits of a float's significand. Losing one bit or
    // one decimal digit would change it.
    io.WriteValueFloat(16777215.0f);
    // Negative zero compares equal to zero, so losing its sign would go unnoticed without the
    // separate signbit check on the reading side.
    io.WriteValueDouble(-0.0);
    io.EndFieldWrite();
    // Two arrays and a nested block in one field: each read from its own data.
    const int ints[3] = {1, -2, 3};
    // The second value is the largest finite float. If the text form rounded it up, it would come
    // back as infinity.
    const float floats[2] = {0.1f, 3.4028235e38f};
    io.BeginFieldWrite("Mixed");
    // An ordinary string that begins with a star, placed just before two real arrays. It must come
    // back as type 'S' with its star, and the arrays after it must still be found.
    io.WriteValueString("*not an array");
    io.WriteArrayInt(3, ints);
    io.WriteArrayFloat(2, floats);
    io.BeginBlockWrite();
    io.WriteFieldInt("Inside", 7);
    io.EndBlockWrite();
    io.EndFieldWrite();
    // A raw value written in pieces of 1, 2 and 4 bytes.
    const char raw[] = "\x00\xFF\x10pieces";
    io.BeginFieldWrite("Pieces");
    // The total is announced before any data. The pieces must add up to it: 1 + 2 + 4 + 2 = 9,
    // which is the literal without its terminator.
    io.BeginRawValue(9);
    io.WriteRawBytes(raw, 1);
    io.WriteRawBytes(raw + 1, 2);
    io.WriteRawBytes(raw + 3, 4);
    io.WriteRawBytes(raw + 7, 2);
    // An ordinary value right after the raw one shows that the raw value ended where it should and
    // that normal writing goes on from there.
    io.WriteValueInt(5);
    io.EndFieldWrite();
}

void CheckEdges(OzmIO& io)
{
    // The default differs from the expected text, so a failed lookup of the non-ASCII field name
    // shows up as "missing" and not as an empty string.
    EXPECT_STREQ(io.ReadFieldString(kUtf8Name, "missing"), kUtf8Name);
    EXPECT_STREQ(io.ReadFieldString("Awkward"), kAwkwardText);
    ASSERT_TRUE(io.BeginFieldRead("Chars"));
    EXPECT_EQ(io.GetValueCount(), int(sizeof(kAwkwardChars)));
    // The code is printed as an int because several of these characters are invisible or would
    // break the line of a failure message.
    for (char c : kAwkwardChars) EXPECT_EQ(io.ReadValueChar(), c) << int(c);
    ASSERT_TRUE(io.BeginBlockRead());
    EXPECT_EQ(io.ReadFieldInt("AfterChars", 0), 1);
    io.EndBlockRead();
    io.EndFieldRead();
    ASSERT_TRUE(io.BeginFieldRead("Limits"));
    EXPECT_EQ(io.ReadValueShort(), SHRT_MIN);
    EXPECT_EQ(io.ReadValueInt(), INT_MIN);
    EXPECT_EQ(io.ReadValueInt64(), INT64_MIN);
    EXPECT_EQ(io.ReadValueUInt64(), UINT64_MAX);
    EXPECT_EQ(io.ReadValueDouble(), 0.1 + 0.2);
    EXPECT_EQ(io.ReadValueFloat(), 1e-7f);
    EXPECT_EQ(io.ReadValueFloat(), 16777215.0f);
    double zero = io.ReadValueDouble();
    EXPECT_TRUE(zero == 0.0 && std::signbit(zero));
    io.EndFieldRead();
    ASSERT_TRUE(io.BeginFieldRead("Mixed"));
    EXPECT_EQ(io.GetNextValueType(), 'S');
    EXPECT_STREQ(io.ReadValueString(), "*not an array");
    int count = 0;
    const int* ints = io.ReadArrayInt(count);
    ASSERT_EQ(count, 3);
    // Folds three elements into one number that depends on their order: 1 * 100 - 2 * 10 + 3 = 83.
    // The same elements reversed would give 300 - 20 + 1 = 281.
    EXPECT_EQ(ints[0] * 100 + ints[1] * 10 + ints[2], 83);
    const float* floats = io.ReadArrayFloat(count);
    ASSERT_EQ(count, 2);
    EXPECT_EQ(floats[0], 0.1f);
    EXPECT_EQ(floats[1], 3.4028235e38f);
    ASSERT_TRUE(io.BeginBlockRead());
    EXPECT_EQ(io.ReadFieldInt("Inside", 0), 7);
    io.EndBlockRead();
    io.EndFieldRead();
    ASSERT_TRUE(io.BeginFieldRead("Pieces"));
    OzmInt64 size = 0;
    const void* raw = io.ReadValueBinary(&size);
    ASSERT_EQ(size, 9);
    EXPECT_EQ(std::memcmp(raw, "\x00\xFF\x10pieces", 9), 0);
    EXPECT_EQ(io.ReadValueInt(), 5);
    io.EndFieldRead();
}

// The same record tree in both forms and both record widths.
struct Form
{
    bool binary;
    OzmIO::BinaryType type;
};

// gtest finds this overload by argument-dependent lookup, so it must stay in the same namespace as
// Form. The outputs, such as "Binary64" and "Ascii32", differ for each combination and hold only
// letters and digits, which suits their use in test names.
void PrintTo(const Form& form, std::ostream* out)
{
    *out << (form.binary ? "Binary" : "Ascii") << (form.type == OzmIO::BinaryLarge ? "64" : "32");
}
}  // namespace

class OzmIOFormRoundTrip : public ::testing::TestWithParam<Form>
{};

TEST_P(OzmIOFormRoundTrip, ReadsBackWhatWasWritten)
{
    Form form = GetParam();
    std::string bytes = WriteFile(
        form.type, form.type == OzmIO::BinaryLarge ? 7700 : 7400,
        [](OzmIO& io) {
            // Both sets go into one file, so the second is read with a codec that has already gone
            // through the first, nested blocks included.
            WriteSample(io);
            WriteEdges(io);
        },
        form.binary);
    Opened file(bytes, form.type);
    ASSERT_TRUE(file.ok) << file.status.GetErrorString();
    EXPECT_EQ(file.io.IsBinary(), form.binary);
    CheckSample(file.io);
    CheckEdges(file.io);
    // A section read once reads again after a rewind.
    file.io.ClearCurrentBlock();
    CheckSample(file.io);
    CheckEdges(file.io);
    EXPECT_FALSE(file.status.Error()) << file.status.GetErrorString();
}

// Fields taken by their place among the block's names reach the occurrence
// a lookup by name would, names that differ only in case being one field.
TEST_P(OzmIOFormRoundTrip, FieldsByPlaceAreTheFieldsLookupsFind)
{
    Form form = GetParam();
    std::string bytes = WriteFile(
        form.type, form.type == OzmIO::BinaryLarge ? 7700 : 7400,
        [](OzmIO& io) {
            io.BeginFieldWrite("Holder");
            io.BeginBlockWrite();
            // Four records but only three names: "Alpha" and "ALPHA" are one field with the values
            // 1 and 3. The second spelling is neither listed by GetFieldName nor given a place of
            // its own, so "Gamma" has index 2.
            io.WriteFieldInt("Alpha", 1);
            io.WriteFieldInt("beta", 2);
            io.WriteFieldInt("ALPHA", 3);
            io.BeginFieldWrite("Gamma");
            io.BeginBlockWrite();
            io.WriteFieldInt("Inner", 4);
            io.EndBlockWrite();
            io.EndFieldWrite();
            io.EndBlockWrite();
            io.EndFieldWrite();
        },
        form.binary);
    Opened file(bytes, form.type);
    ASSERT_TRUE(file.ok) << file.status.GetErrorString();
    OzmIO& io = file.io;
    ASSERT_TRUE(io.BeginFieldRead("Holder"));
    ASSERT_TRUE(io.BeginBlockRead());
    ASSERT_EQ(io.GetFieldNameCount(), 3);
    EXPECT_STREQ(io.GetFieldName(0), "Alpha");
    EXPECT_STREQ(io.GetFieldName(1), "beta");
    EXPECT_STREQ(io.GetFieldName(2), "Gamma");
    // An index outside 0 to 2 gives an empty string and not a null pointer, and
    // BeginFieldReadIndex refuses it without setting an error; the status is checked at the end.
    EXPECT_STREQ(io.GetFieldName(3), "");
    EXPECT_STREQ(io.GetFieldName(-1), "");
    EXPECT_FALSE(io.BeginFieldReadIndex(3));
    EXPECT_FALSE(io.BeginFieldReadIndex(-1));
    EXPECT_EQ(io.ReadValueInt(), 0);  // no field is current
    // Place and name share the occurrence being read.
    ASSERT_TRUE(io.BeginFieldReadIndex(0));
    EXPECT_EQ(io.ReadValueInt(), 1);
    io.EndFieldRead();
    ASSERT_TRUE(io.BeginFieldRead("alpha"));
    EXPECT_EQ(io.ReadValueInt(), 3);
    io.EndFieldRead();
    EXPECT_FALSE(io.BeginFieldReadIndex(0));
    ASSERT_TRUE(io.BeginFieldReadIndex(2));
    ASSERT_TRUE(io.BeginBlockRead());
    // Places count within the current block. Inside "Gamma" index 0 means "Inner", while one level
    // up it meant "Alpha".
    ASSERT_EQ(io.GetFieldNameCount(), 1);
    ASSERT_TRUE(io.BeginFieldReadIndex(0));
    EXPECT_EQ(io.ReadValueInt(), 4);
    io.EndFieldRead();
    io.EndBlockRead();
    io.EndFieldRead();
    // A rewind starts every field again.
    io.ClearCurrentBlock();
    ASSERT_TRUE(io.BeginFieldReadIndex(0));
    EXPECT_EQ(io.ReadValueInt(), 1);
    EXPECT_FALSE(file.status.Error()) << file.status.GetErrorString();
}

// Both record widths are also run for the text form. There they differ in the file version and in
// the type given to the codec, and the results must still be the same.
INSTANTIATE_TEST_SUITE_P(Forms, OzmIOFormRoundTrip,
                         ::testing::Values(Form{true, OzmIO::BinaryNormal}, Form{true, OzmIO::BinaryLarge},
                                           Form{false, OzmIO::BinaryNormal}, Form{false, OzmIO::BinaryLarge}),
                         OzmPrintedParamName());

// The file is written little-endian and converted afterwards, so the expected values are the ones
// CheckSample already knows. The arrays are added because their elements need swapping too, at 8
// bytes for doubles and 4 for ints.
TEST(OzmIORead, BigEndianFileReadsTheSame)
{
    std::string little = WriteFile(OzmIO::BinaryNormal, 7400, [](OzmIO& io) {
        WriteSample(io);
        std::vector<double> doubles = {1.0, -2.5, 1e300};
        std::vector<int> ints = {1, -2, 3};
        io.BeginFieldWrite("Arrays");
        io.WriteArrayDouble(3, doubles.data());
        io.WriteArrayInt(3, ints.data());
        io.EndFieldWrite();
    });
    // The 4 goes with BinaryNormal, just as the helpers working on BinaryLarge bytes in the tests
    // below are given 8. The two arguments have to match for the records to be found.
    Opened file(ToBigEndian(little, 4), OzmIO::BinaryNormal);
    ASSERT_TRUE(file.ok) << file.status.GetErrorString();
    EXPECT_TRUE(file.io.IsBigEndian());
    CheckSample(file.io);
    ASSERT_TRUE(file.io.BeginFieldRead("Arrays"));
    int count = 0;
    const double* doubles = file.io.ReadArrayDouble(count);
    ASSERT_EQ(count, 3);
    EXPECT_EQ(doubles[1], -2.5);
    EXPECT_EQ(doubles[2], 1e300);
    const int* ints = file.io.ReadArrayInt(count);
    ASSERT_EQ(count, 3);
    EXPECT_EQ(ints[1], -2);
}

// Each value is read with a type chosen to hit one conversion rule, and the numbers in the
// comments are positions in the list. A mismatch still uses up its value: otherwise the reads
// after it would all be off by one.
TEST(OzmIORead, ConversionsBetweenStoredAndAskedTypes)
{
    std::string bytes = WriteFile(OzmIO::BinaryLarge, 7700, [](OzmIO& io) {
        io.BeginFieldWrite("V");
        io.WriteValueInt(5);           // 0
        io.WriteValueDouble(-1.0);     // 1
        io.WriteValueFloat(0.25f);     // 2
        io.WriteValueDouble(1e-310);   // 3: denormal
        io.WriteValueDouble(DBL_MIN);  // 4: smallest normal
        io.WriteValueFloat(FLT_MIN);   // 5
        io.WriteValueDouble(1e-40);    // 6: narrows to a float denormal
        io.WriteValueDouble(NAN);      // 7
        io.WriteValueInt(1);           // 8: last, shorter than 8 bytes
        io.EndFieldWrite();
    });
    Opened file(bytes);
    ASSERT_TRUE(file.ok);
    OzmIO& io = file.io;
    ASSERT_TRUE(io.BeginFieldRead("V"));
    EXPECT_EQ(io.ReadValueDouble(), 0.0);  // 'I' is not a double
    double minusOne = -1.0;
    int firstHalf;
    std::memcpy(&firstHalf, &minusOne, 4);
    // Derived from the machine's own layout instead of written as a constant. On a little-endian
    // host the first four bytes of -1.0 are zero, so the expected int is 0; no rounding of -1.0 to
    // an int takes place.
    EXPECT_EQ(io.ReadValueInt(), firstHalf);  // 'D' read as int: its first 4 bytes
    EXPECT_EQ(io.ReadValueDouble(), 0.25);    // 'F' widened
    // 1e-310 lies below DBL_MIN and is read as plain zero, while DBL_MIN itself, read next, is
    // kept. The float reads below draw the same border: FLT_MIN stays and 1e-40 becomes 0.
    EXPECT_EQ(io.ReadValueDouble(), 0.0);
    EXPECT_EQ(io.ReadValueDouble(), DBL_MIN);
    EXPECT_EQ(io.ReadValueFloat(), FLT_MIN);
    EXPECT_EQ(io.ReadValueFloat(), 0.0f);
    EXPECT_TRUE(std::isnan(io.ReadValueDouble()));
    // The last value has 4 bytes and an int64 needs 8, so the read gives 0 and does not touch what
    // lies behind the list. The value counts as used: the next type is the 'S' answered at the end
    // and not 'I'.
    EXPECT_EQ(io.ReadValueInt64(), 0);  // would run past the list
    EXPECT_EQ(io.GetNextValueType(), 'S');
    EXPECT_STREQ(io.ReadValueString(), "");
}

TEST(OzmIORead, StringsWithMarks)
{
    std::string bytes = WriteFile(OzmIO::BinaryLarge, 7700, [](OzmIO& io) { io.WriteFieldString("V", "A::B::C"); });
    Opened file(bytes);
    ASSERT_TRUE(file.ok);
    EXPECT_STREQ(file.io.ReadFieldString("V"), "A::B::C");
    // A zero byte not followed by 0x01 ends the text.
    Record record = FindTopRecord(bytes, 8, "V");
    std::string cut = bytes;
    // The first 5 bytes are the type code and a 4-byte length; the next 5 are "B::C" and the zero
    // byte. That leads to the 0x01 mark, and with another value in its place the text ends at the
    // zero.
    cut.at(record.listStart + 5 + 5) = 2;  // "B::C\0\2A"
    Opened other(cut);
    ASSERT_TRUE(other.ok);
    EXPECT_STREQ(other.io.ReadFieldString("V"), "B::C");
}

TEST(OzmIORead, ArraysRawAndCompressed)
{
    std::vector<double> doubles(5000);
    std::vector<OzmInt64> longs(300);
    std::vector<float> floats(7);
    std::vector<char> bytes(2000);
    bool bools[3] = {true, false, true};
    for (size_t i = 0; i < doubles.size(); ++i) doubles[i] = double(i) * 0.125;
    // The shift by 40 puts the content above the low 32 bits, so a copy that cut elements to 32
    // bits would read as zeros. The largest, 299 shifted by 40, is still far from overflowing.
    for (size_t i = 0; i < longs.size(); ++i) longs[i] = OzmInt64(i) << 40;
    for (size_t i = 0; i < floats.size(); ++i) floats[i] = float(i) - 3.5f;
    // Wraps at 256. As 7 is odd, each run of 256 elements contains all byte values, zero and those
    // above 127 included.
    for (size_t i = 0; i < bytes.size(); ++i) bytes[i] = char(i * 7);
    struct
    {
        bool binary, compress;
    } modes[] = {{true, false}, {true, true}, {false, false}};
    for (auto mode : modes)
    {
        bool compress = mode.compress;
        SCOPED_TRACE(mode.binary ? (compress ? "compressed" : "raw") : "text");
        std::string file = WriteFile(
            OzmIO::BinaryLarge, 7700,
            [&](OzmIO& io) {
                // Must be set before the arrays are written. The reading side is not told about
                // it, and has to recognise compressed arrays from the file itself.
                io.SetCompressArrays(compress);
                io.BeginFieldWrite("A");
                io.WriteArrayDouble(int(doubles.size()), doubles.data());
                io.WriteArrayInt64(int(longs.size()), longs.data());
                io.WriteArrayFloat(int(floats.size()), floats.data());
                io.WriteArrayByte(int(bytes.size()), bytes.data());
                io.WriteArrayBool(3, bools);
                // An empty array may be written from a null pointer. It still takes a place in the
                // list and is read below as a null pointer with a count of 0.
                io.WriteArrayInt(0, nullptr);
                io.EndFieldWrite();
            },
            mode.binary);
        Opened opened(file);
        ASSERT_TRUE(opened.ok);
        OzmIO& io = opened.io;
        ASSERT_TRUE(io.BeginFieldRead("A"));
        // Starts at -1 so that the 0 expected from the refused read must have been stored by the
        // call.
        int count = -1;
        if (mode.binary)
        {
            // The first array holds doubles, so asking for ints is refused, and the next line must
            // still get all 5000. Text is left out here because its values carry no type to
            // compare with.
            EXPECT_EQ(io.ReadArrayInt(count), nullptr);  // wrong type: empty, cursor stays
            EXPECT_EQ(count, 0);
        }
        const double* d = io.ReadArrayDouble(count);
        ASSERT_EQ(count, int(doubles.size()));
        EXPECT_EQ(std::memcmp(d, doubles.data(), doubles.size() * 8), 0);
        const OzmInt64* l = io.ReadArrayInt64(count);
        ASSERT_EQ(count, int(longs.size()));
        EXPECT_EQ(std::memcmp(l, longs.data(), longs.size() * 8), 0);
        const float* f = io.ReadArrayFloat(count);
        ASSERT_EQ(count, int(floats.size()));
        EXPECT_EQ(std::memcmp(f, floats.data(), floats.size() * 4), 0);
        const char* c = io.ReadArrayByte(count);
        ASSERT_EQ(count, int(bytes.size()));
        EXPECT_EQ(std::memcmp(c, bytes.data(), bytes.size()), 0);
        const bool* b = io.ReadArrayBool(count);
        ASSERT_EQ(count, 3);
        EXPECT_TRUE(b[0] && !b[1] && b[2]);
        EXPECT_EQ(io.ReadArrayInt(count), nullptr);
        EXPECT_EQ(count, 0);
        // Neither the request for the wrong type nor the empty array counts as an error, so null
        // with a count of 0 does not by itself mean a damaged file.
        EXPECT_FALSE(opened.status.Error());
    }
}

// Each case damages a well-formed file and names what the codec must say.
struct CorruptCase
{
    const char* label;
    std::function<void(std::string&)> damage;
    bool opens;                   // the open itself succeeds
    OzmStatus::EStatusCode code;  // the status after open and reading the array
    const char* text;             // part of the status text
};

// The parameter is an index into CorruptCases(), not the case itself. The tests and the name
// generator each build the list anew and pick by position, so its order has to be the same on each
// call.
class OzmIOCorrupt : public ::testing::TestWithParam<int>
{};

// The damaging functions look up these three top-level fields by name. "Raw" is written before
// compression is switched on and "Packed" after it, so each array encoding has one field to break;
// "Node" provides a nested record.
std::string CorruptBase()
{
    std::vector<double> raw(200, 1.0);
    std::vector<int> packed(1000, 4);
    return WriteFile(OzmIO::BinaryLarge, 7700, [&](OzmIO& io) {
        io.BeginFieldWrite("Raw");
        io.WriteArrayDouble(200, raw.data());
        io.EndFieldWrite();
        io.SetCompressArrays(true);
        io.BeginFieldWrite("Packed");
        io.WriteArrayInt(1000, packed.data());
        io.EndFieldWrite();
        io.BeginFieldWrite("Node");
        io.BeginBlockWrite();
        io.WriteFieldInt("Leaf", 1);
        io.EndBlockWrite();
        io.EndFieldWrite();
    });
}

// The offsets used follow the BinaryLarge layout. In a record header the end offset is at 0, the
// value count at 8 and the list length at 16. In an array value the type code is at 0, the element
// count at 1, the encoding at 5, the byte length at 9 and the data at 13.
std::vector<CorruptCase> CorruptCases()
{
    auto listOf = [](const std::string& file, const char* name) { return FindTopRecord(file, 8, name).listStart; };
    // Cases that break top-level headers, types or the footer fail the open; damage inside an
    // array or a nested block shows only when that part is read. Example: "Raw" has 200 * 8 = 1600
    // bytes, so a count of 199 would need 1592 and does not match. A count of 1001 ints for
    // "Packed" is believable at first, but the stream yields only 1000.
    return {
        {"truncated header", [](std::string& f) { f.resize(20); }, false, OzmStatus::eFailure, "File is corrupted"},
        {"truncated body", [](std::string& f) { f.resize(f.size() / 2); }, false, OzmStatus::eInvalidFile,
         "File is corrupted"},
        {"end offset past the file",
         [](std::string& f) { Store(f, FindTopRecord(f, 8, "Raw").start, f.size() + 1000, 8); }, false,
         OzmStatus::eInvalidFile, "File is corrupted"},
        {"end offsets that do not rise",
         [](std::string& f) {
             Record raw = FindTopRecord(f, 8, "Raw");
             // The record claims to end where it starts. That lies well inside the file, so a
             // check against the file size alone would accept it, and a walk that followed it
             // would never advance.
             Store(f, raw.start, raw.start, 8);
         },
         false, OzmStatus::eInvalidFile, "File is corrupted"},
        {"property list longer than its record",
         [](std::string& f) { Store(f, FindTopRecord(f, 8, "Raw").start + 16, 1u << 30, 8); }, false,
         OzmStatus::eInvalidFile, "File is corrupted"},
        {"value count beyond the list",
         [](std::string& f) { Store(f, FindTopRecord(f, 8, "Raw").start + 8, 1u << 20, 8); }, false,
         OzmStatus::eInvalidFile, "File is corrupted"},
        {"unknown type code", [listOf](std::string& f) { f.at(listOf(f, "Raw")) = 'x'; }, false,
         OzmStatus::eInvalidFile, "File is corrupted"},
        {"footer code altered",
         [](std::string& f) {
             std::vector<Record> top = WalkBlock(f, SectionStart(f, 8), 8);
             // Skips the 25 bytes between the last top-level record and the footer code, then
             // flips one bit in the fourth byte of that code. All records stay intact, so only a
             // check of the footer can notice.
             f.at(size_t(top.back().end) + 25 + 3) ^= 1;
         },
         false, OzmStatus::eInvalidFile, "File is corrupted"},
        {"raw byte length that does not match its count",
         [listOf](std::string& f) { Store(f, listOf(f, "Raw") + 1, 199, 4); }, true, OzmStatus::eInvalidFile,
         "does not match its element count"},
        {"raw array claiming 2^31 elements", [listOf](std::string& f) { Store(f, listOf(f, "Raw") + 1, 1u << 31, 4); },
         true, OzmStatus::eInvalidFile, "more than 2^30 elements"},
        {"unknown array encoding", [listOf](std::string& f) { f.at(listOf(f, "Raw") + 5) = 2; }, true,
         OzmStatus::eInvalidFile, "unknown encoding"},
        {"bad zlib stream", [listOf](std::string& f) { f.at(listOf(f, "Packed") + 13 + 4) ^= 0x55; }, true,
         OzmStatus::eInvalidFile, "compressed stream"},
        {"zlib checksum broken",
         [listOf](std::string& f) {
             size_t list = listOf(f, "Packed");
             size_t length = size_t(Load(f, list + 9, 4));
             // A zlib stream ends with its checksum, so the last of the stored bytes belongs to
             // it. The data still inflates to the right values, and only the comparison with the
             // checksum fails.
             f.at(list + 13 + length - 1) ^= 0x01;
         },
         true, OzmStatus::eInvalidFile, "compressed stream"},
        {"compressed count beyond what the stream can hold",
         [listOf](std::string& f) { Store(f, listOf(f, "Packed") + 1, 1u << 30, 4); }, true, OzmStatus::eInvalidFile,
         "more elements than its compressed data can hold"},
        {"compressed count above the stream's content",
         [listOf](std::string& f) { Store(f, listOf(f, "Packed") + 1, 1001, 4); }, true, OzmStatus::eInvalidFile,
         "compressed stream"},
        {"nested record running past its parent",
         [](std::string& f) {
             Record node = FindTopRecord(f, 8, "Node");
             // A nested block starts right after the field's own value list. "Node" has no values,
             // so the length is 0 here, but adding it keeps the position right if it is ever given
             // some.
             size_t leaf = node.listStart + size_t(node.length);
             // Ends 8 bytes after its parent does, yet still inside the file. The limit that
             // counts for a nested record is thus the end of its parent, not the size of the file.
             Store(f, leaf, node.end + 8, 8);
         },
         true, OzmStatus::eInvalidFile, "File is corrupted"},
    };
}

TEST_P(OzmIOCorrupt, GivesAClearStatus)
{
    // A copy, because the vector returned by CorruptCases() is gone at the end of this statement
    // and a reference into it would dangle.
    const CorruptCase test = CorruptCases()[size_t(GetParam())];
    std::string bytes = CorruptBase();
    test.damage(bytes);
    Opened file(bytes);
    EXPECT_EQ(file.ok, test.opens) << file.status.GetErrorString();
    if (file.ok)
    {
        // Read everything; a damaged part answers empty and says why.
        int count = -1;
        // The begins are conditions and not assertions, so a field that cannot be reached does not
        // stop the rest from being read. A new field may be begun without ending the one before.
        if (file.io.BeginFieldRead("Raw"))
        {
            const double* values = file.io.ReadArrayDouble(count);
            // Pointer and count must agree: either data with a positive count, or null with 0. A
            // caller can therefore test either of them.
            EXPECT_EQ(values != nullptr, count > 0);
        }
        if (file.io.BeginFieldRead("Packed"))
        {
            const int* values = file.io.ReadArrayInt(count);
            EXPECT_EQ(values != nullptr, count > 0);
        }
        if (file.io.BeginFieldRead("Node") && file.io.BeginBlockRead()) file.io.EndBlockRead();
    }
    EXPECT_EQ(file.status.GetCode(), test.code) << file.status.GetErrorString();
    // Only a part of the message is compared, since the full text may carry details that these
    // cases do not fix.
    EXPECT_NE(std::string(file.status.GetErrorString()).find(test.text), std::string::npos)
        << file.status.GetErrorString();
}

// Range leaves out its upper end, so the indices run from 0 to the last case. The label gives each
// test its readable name, which makes a failure traceable to its entry in the table.
INSTANTIATE_TEST_SUITE_P(Inputs, OzmIOCorrupt, ::testing::Range(0, int(CorruptCases().size())), [](const auto& param) {
    return OzmParamName(size_t(param.param), CorruptCases()[size_t(param.param)].label);
});

// The counterpart to the corrupt cases: the same bytes and the same reads without damage leave no
// error. It shows that the codes expected there come from the damage and not from the base file.
TEST(OzmIORead, UndamagedBaseReadsWithoutStatus)
{
    Opened file(CorruptBase());
    ASSERT_TRUE(file.ok);
    int count = 0;
    ASSERT_TRUE(file.io.BeginFieldRead("Raw"));
    EXPECT_NE(file.io.ReadArrayDouble(count), nullptr);
    ASSERT_TRUE(file.io.BeginFieldRead("Packed"));
    EXPECT_NE(file.io.ReadArrayInt(count), nullptr);
    EXPECT_EQ(count, 1000);
    ASSERT_TRUE(file.io.BeginFieldRead("Node"));
    EXPECT_TRUE(file.io.BeginBlockRead());
    EXPECT_FALSE(file.status.Error());
}

TEST(OzmIORead, NavigationEdges)
{
    Opened file(WriteFile(OzmIO::BinaryLarge, 7700, WriteSample));
    ASSERT_TRUE(file.ok);
    OzmIO& io = file.io;
    // An extra end at the top level must leave the position alone, which the lookup of "Version"
    // on the next line confirms.
    io.EndBlockRead();  // at the top level: nothing
    EXPECT_EQ(io.ReadFieldInt("Version", 0), 100);
    EXPECT_FALSE(io.BeginFieldRead("Missing"));
    EXPECT_EQ(io.ReadValueInt(), 0);  // no field is current
    // "Twice" has two occurrences, so 0 and 1 are the valid indices. Being one too high or
    // negative gives false and no error.
    EXPECT_FALSE(io.BeginFieldReadAt("Twice", 2));
    EXPECT_FALSE(io.BeginFieldReadAt("Twice", -1));
    ASSERT_TRUE(io.BeginFieldRead("Twice"));
    // A field with values but no block answers false. As the status stays free of errors, this can
    // be used simply to ask whether a block is there.
    EXPECT_FALSE(io.BeginBlockRead());  // no nested block
    EXPECT_FALSE(file.status.Error());
}

// Going on with the field last begun walks its occurrences as asking for
// it by name does, and stops after the last.
TEST(OzmIORead, FieldReadAgainGoesOnWithTheLastField)
{
    Opened file(WriteFile(OzmIO::BinaryLarge, 7700, WriteSample));
    ASSERT_TRUE(file.ok);
    OzmIO& io = file.io;
    EXPECT_FALSE(io.BeginFieldReadAgain());  // no field begun yet
    EXPECT_FALSE(io.BeginFieldRead("Missing"));
    // The failed lookup of "Missing" does not become the last field, so there is still nothing to
    // go on with.
    EXPECT_FALSE(io.BeginFieldReadAgain());
    std::vector<int> read;
    // The loop ends the field before asking for the next occurrence: the codec remembers which
    // field was last begun even after EndFieldRead. It collects 1 and 2 and stops when none is
    // left.
    for (bool more = io.BeginFieldRead("Twice"); more; more = io.BeginFieldReadAgain())
    {
        read.push_back(io.ReadValueInt());
        io.EndFieldRead();
    }
    EXPECT_EQ(read, (std::vector<int>{1, 2}));
    EXPECT_FALSE(io.BeginFieldReadAgain());
    EXPECT_FALSE(io.BeginFieldRead("Twice"));  // both were read
    EXPECT_EQ(io.ReadFieldInt("Version", 0), 100);
}

TEST(OzmIORead, LargeBlocksLoadRecordByRecord)
{
    // With the shared-buffer limit lowered, every block takes the road of
    // one allocation per record.
    std::string bytes = WriteFile(OzmIO::BinaryLarge, 7700, WriteSample);
    OzmUInt64 limit = OzmIOFieldBlock::sMaxSharedBuffer;
    // A single record header in this file already takes more than 16 bytes, as it has three 8-byte
    // numbers, so no block with a record in it can fit the shared buffer.
    OzmIOFieldBlock::sMaxSharedBuffer = 16;
    {
        Opened file(bytes);
        ASSERT_TRUE(file.ok) << file.status.GetErrorString();
        CheckSample(file.io);
    }
    OzmIOFieldBlock::sMaxSharedBuffer = limit;
}

namespace {
// What a caller can observe from opening and reading one file. The text is an own copy, because
// the codec and its status are destroyed before two outcomes are compared.
struct Outcome
{
    bool opens;
    OzmStatus::EStatusCode code;
    std::string text;
};

// A codec reading a file on disk, which it maps.
struct OpenedFile
{
    // Only io appears in the initializer list; folder, path and status take their default
    // initializers, and do so first because they are declared first. Destruction runs the other
    // way, so the codec is gone before the folder that holds its file.
    explicit OpenedFile(const std::string& bytes) : io(OzmIO::BinaryLarge, status)
    {
        io.SetVersion7Mode(true);
        ok = WriteBytes(path, bytes) && io.OpenProject(path.c_str(), nullptr);
    }
    TempFolder folder;
    const std::string path = folder / "file.ozm";
    OzmStatus status;
    OzmIO io;
    bool ok = false;
};

// File can be any holder with the members ok, io and status; both Opened and OpenedFile fit. The
// values read are ignored, as only the resulting status matters, and the fields are read in the
// same order as in GivesAClearStatus.
template <typename File>
Outcome ReadDamaged(const std::string& bytes)
{
    File file(bytes);
    if (file.ok)
    {
        int count = 0;
        if (file.io.BeginFieldRead("Raw")) file.io.ReadArrayDouble(count);
        if (file.io.BeginFieldRead("Packed")) file.io.ReadArrayInt(count);
        if (file.io.BeginFieldRead("Node") && file.io.BeginBlockRead()) file.io.EndBlockRead();
    }
    return {file.ok, file.status.GetCode(), file.status.GetErrorString()};
}
}  // namespace

TEST_P(OzmIOCorrupt, SameStatusWithEveryHeaderFromTheStream)
{
    std::string bytes = CorruptBase();
    CorruptCases()[size_t(GetParam())].damage(bytes);
    const Outcome inMemory = ReadDamaged<Opened>(bytes);
    // Stays in force until the end of the test, so the first outcome is taken with the usual limit
    // and the ones after it with a limit of 0. This order matters for the comparison.
    WindowLimit streamOnly(0);
    const Outcome streamed = ReadDamaged<Opened>(bytes);
    EXPECT_EQ(streamed.opens, inMemory.opens);
    EXPECT_EQ(streamed.code, inMemory.code);
    EXPECT_EQ(streamed.text, inMemory.text);
    // From disk every block is read where it lies in the mapped file,
    // whatever the window limit. Messages then name the file.
    Outcome mapped = ReadDamaged<OpenedFile>(bytes);
    // The quoted name has 10 characters, 8 for the name and 2 for the quotes. It is replaced by an
    // empty pair of quotes so that the text can equal the in-memory message; messages that name no
    // file are left alone.
    if (const size_t name = mapped.text.find("'file.ozm'"); name != std::string::npos)
        mapped.text.replace(name, 10, "''");
    EXPECT_EQ(mapped.opens, inMemory.opens);
    EXPECT_EQ(mapped.code, inMemory.code);
    EXPECT_EQ(mapped.text, inMemory.text);
}

// A mapped file gives back the pages well behind each walk of its blocks:
// the bytes read again later, in any order, are the file's.
TEST(OzmIORead, MappedFileReadsAgainWhatItGaveBack)
{
    constexpr int kItems = 5000, kSize = 8192;  // 40 MiB, beyond what a walk keeps
    // Any 256 items in a row differ at each position, because 31 is odd: position 0 holds 0 for
    // item 0 and 31 for item 1. Items 256 apart look the same, which is why the item number is
    // stored and checked as well.
    auto pattern = [](int item, int at) { return char((item * 31 + at * 7) & 0xFF); };
    std::string data(kSize, 0);
    const std::string bytes = WriteFile(OzmIO::BinaryLarge, 7700, [&](OzmIO& io) {
        for (int item = 0; item < kItems; ++item)
        {
            for (int at = 0; at < kSize; ++at) data[size_t(at)] = pattern(item, at);
            io.BeginFieldWrite("Item");
            io.WriteValueInt(item);
            io.BeginBlockWrite();
            io.WriteFieldBinary("Data", data.data(), kSize);
            io.EndBlockWrite();
            io.EndFieldWrite();
        }
    });
    OpenedFile file(bytes);
    ASSERT_TRUE(file.ok) << file.status.GetErrorString();
    OzmIO& io = file.io;
    ASSERT_EQ(io.GetFieldInstanceCount("Item"), kItems);
    // An ASSERT inside this lambda returns from the lambda only, so the loops below carry on with
    // the next item after a failure.
    auto check = [&](int item) {
        ASSERT_TRUE(io.BeginFieldReadAt("Item", item));
        ASSERT_EQ(io.ReadValueInt(), item);
        ASSERT_TRUE(io.BeginBlockRead());
        ASSERT_TRUE(io.BeginFieldRead("Data"));
        OzmInt64 size = 0;
        const char* read = static_cast<const char*>(io.ReadValueBinary(&size));
        ASSERT_EQ(size, kSize);
        // Looking at one byte in 509 gives 17 samples per item, the last at 8144, and keeps
        // thousands of checks affordable. The final byte is compared separately, since the steps
        // do not reach it.
        for (int at = 0; at < kSize; at += 509) ASSERT_EQ(read[at], pattern(item, at)) << item << " at " << at;
        ASSERT_EQ(read[kSize - 1], pattern(item, kSize - 1));
        io.EndFieldRead();
        io.EndBlockRead();
        io.EndFieldRead();
    };
    // Three orders over one codec: forwards, then backwards from the last item, then in steps of
    // 97. The second and third return to places the earlier walks had already passed.
    for (int item = 0; item < kItems; ++item) check(item);
    for (int item = kItems; item-- > 0;) check(item);
    for (int item = 0; item < kItems; item += 97) check(item);
    EXPECT_FALSE(file.status.Error()) << file.status.GetErrorString();
}

// Sibling blocks read one after the other, each entered where the one
// before was left: the fields of one never show in the next, whatever
// their number, and nested blocks come and go at every depth.
struct SiblingCase
{
    Form form;
    bool window;  // small blocks read in one piece
};

void PrintTo(const SiblingCase& test, std::ostream* out)
{
    // Reuses the overload for Form and adds the loading route, for example "Binary64InOnePiece".
    // Without the suffix the two BinaryLarge cases would have the same name.
    PrintTo(test.form, out);
    *out << (test.window ? "InOnePiece" : "FromTheStream");
}

class OzmIOSiblingBlocks : public ::testing::TestWithParam<SiblingCase>
{};

namespace {
// Four blocks of very different shape under one name: several fields with deep nesting, a single
// "beta" in another case, 40 numbered fields, and almost nothing. Each ends with "Shared", whose
// value 10 + item tells which block is really being read.
void WriteSiblings(OzmIO& io)
{
    for (int item = 0; item < 4; ++item)
    {
        io.BeginFieldWrite("Item");
        io.WriteValueInt(item);
        io.BeginBlockWrite();
        if (item == 0)
        {
            io.WriteFieldInt("Alpha", 1);
            io.WriteFieldString("Beta", "first");
            io.BeginFieldWrite("Beta");
            io.WriteValueString("ab");
            io.WriteValueString("a string longer than the one before it in this record");
            io.EndFieldWrite();
            io.BeginFieldWrite("Deep");
            io.BeginBlockWrite();
            io.BeginFieldWrite("Deeper");
            io.BeginBlockWrite();
            io.WriteFieldInt("Leaf", 7);
            io.EndBlockWrite();
            io.EndFieldWrite();
            io.EndBlockWrite();
            io.EndFieldWrite();
        }
        else if (item == 1)
            io.WriteFieldString("beta", "x");
        else if (item == 2)
            for (int field = 0; field < 40; ++field) io.WriteFieldInt(("F" + std::to_string(field)).c_str(), field * 3);
        io.WriteFieldInt("Shared", 10 + item);
        io.EndBlockWrite();
        io.EndFieldWrite();
    }
}
}  // namespace

TEST_P(OzmIOSiblingBlocks, EachReadsOnlyItsOwnFields)
{
    const SiblingCase test = GetParam();
    // Set before the file is opened, so that the limit already applies to the first block loaded.
    // A limit of 0 sends the loading through the stream.
    WindowLimit limit(test.window ? OzmIOFieldBlock::sMaxWindow : 0);
    std::string bytes =
        WriteFile(test.form.type, test.form.type == OzmIO::BinaryLarge ? 7700 : 7400, WriteSiblings, test.form.binary);
    Opened file(bytes, test.form.type);
    ASSERT_TRUE(file.ok) << file.status.GetErrorString();
    OzmIO& io = file.io;
    // The second round enters the same blocks after a rewind, and this time the last block read
    // before item 0 is item 3 and not a fresh codec's empty state.
    for (int round = 0; round < 2; ++round)
    {
        for (int item = 0; item < 4; ++item)
        {
            SCOPED_TRACE("item " + std::to_string(item) + " round " + std::to_string(round));
            ASSERT_TRUE(io.BeginFieldRead("Item"));
            EXPECT_EQ(io.ReadValueInt(), item);
            ASSERT_TRUE(io.BeginBlockRead());
            EXPECT_EQ(io.ReadFieldInt("shared", -1), 10 + item);
            // These names each exist in some sibling. For the other items the count must be 0, so
            // a field left over from the block before would be noticed at once.
            EXPECT_EQ(io.GetFieldInstanceCount("Alpha"), item == 0 ? 1 : 0);
            EXPECT_EQ(io.GetFieldInstanceCount("Beta"), item == 0 ? 2 : item == 1 ? 1 : 0);
            EXPECT_EQ(io.GetFieldInstanceCount("F39"), item == 2 ? 1 : 0);
            EXPECT_EQ(io.GetFieldInstanceCount("Deep"), item == 0 ? 1 : 0);
            if (item == 0)
            {
                // Strings of two records stay valid together; a longer one
                // read from the same record replaces the shorter.
                ASSERT_TRUE(io.BeginFieldRead("BETA"));
                // The pointer is kept while another record of the same block is read and is
                // compared only afterwards, so the strings of the second "Beta" must not overwrite
                // it.
                const char* first = io.ReadValueString();
                io.EndFieldRead();
                ASSERT_TRUE(io.BeginFieldRead("Beta"));
                EXPECT_STREQ(io.ReadValueString(), "ab");
                EXPECT_STREQ(io.ReadValueString(), "a string longer than the one before it in this record");
                io.EndFieldRead();
                EXPECT_STREQ(first, "first");
                ASSERT_TRUE(io.BeginFieldRead("Deep"));
                ASSERT_TRUE(io.BeginBlockRead());
                ASSERT_TRUE(io.BeginFieldRead("Deeper"));
                ASSERT_TRUE(io.BeginBlockRead());
                EXPECT_EQ(io.ReadFieldInt("Leaf", -1), 7);
                // Left two levels up at once: the parent releases both.
            }
            if (item == 1)
            {
                EXPECT_STREQ(io.ReadFieldString("BETA", "absent"), "x");
            }
            if (item == 2)
            {
                for (int field = 0; field < 40; ++field)
                    EXPECT_EQ(io.ReadFieldInt(("f" + std::to_string(field)).c_str(), -1), field * 3);
            }
            if (item != 0)
            {
                // "Leaf" lies two levels down in item 0 only. Finding it here would mean that
                // nested fields of an earlier sibling had stayed behind.
                EXPECT_EQ(io.ReadFieldInt("Leaf", -1), -1);
            }
            if (item == 0)
            {
                // Item 0 is still inside "Deeper" at this point. These four calls leave "Deeper"
                // and then "Deep", so that the common pair below closes the item itself, as it
                // does for the others.
                io.EndBlockRead();
                io.EndFieldRead();
                io.EndBlockRead();
                io.EndFieldRead();
            }
            io.EndBlockRead();
            io.EndFieldRead();
        }
        EXPECT_FALSE(io.BeginFieldRead("Item"));
        io.ClearCurrentBlock();
    }
    EXPECT_FALSE(file.status.Error()) << file.status.GetErrorString();
}

INSTANTIATE_TEST_SUITE_P(Forms, OzmIOSiblingBlocks,
                         ::testing::Values(SiblingCase{{true, OzmIO::BinaryNormal}, true},
                                           SiblingCase{{true, OzmIO::BinaryLarge}, true},
                                           SiblingCase{{true, OzmIO::BinaryLarge}, false},
                                           SiblingCase{{false, OzmIO::BinaryLarge}, true}),
                         OzmPrintedParamName());

// Sibling blocks of one field mostly repeat the names of the last one in
// its order; each must still see its own names only, in its own order,
// whether it repeats the last, stops short of it, runs past it, or leaves
// it anywhere (a case-changed name, a reorder, a name again later).
TEST(OzmIORead, SiblingsThatRepeatOrLeaveTheLastNames)
{
    // Neighbouring blocks matter more than single ones. Block 2 stops short of block 1, block 4
    // runs past block 3, block 5 changes the case of "b" and swaps two names, block 6 repeats "A"
    // after "E", and block 11 is empty but must still be entered. Moving an entry changes what is
    // tested.
    const std::vector<std::vector<std::string>> blocks = {{"Z"},
                                                          {"A", "B", "C", "D"},
                                                          {"A", "B"},
                                                          {"A", "B", "C", "D"},
                                                          {"A", "B", "C", "D", "E"},
                                                          {"A", "b", "D", "C"},
                                                          {"A", "E", "A"},
                                                          {"C", "A"},
                                                          {"A", "B", "C", "D"},
                                                          {"A", "B", "C", "D"},
                                                          {"A", "X", "C"},
                                                          {},
                                                          {"A", "B", "C", "D"},
                                                          {"A", "B"}};
    // Blocks whose first record has an array.
    const auto withArray = [](size_t block) { return block == 3 || block == 8; };
    std::vector<double> values(400);
    for (size_t i = 0; i < values.size(); ++i) values[i] = double(i) * 0.5;
    for (bool binary : {true, false})
    {
        SCOPED_TRACE(binary ? "binary" : "text");
        const std::string bytes = WriteFile(
            OzmIO::BinaryLarge, 7700,
            [&](OzmIO& io) {
                io.SetCompressArrays(true);
                for (size_t b = 0; b < blocks.size(); ++b)
                {
                    io.BeginFieldWrite("Item");
                    io.BeginBlockWrite();
                    for (size_t n = 0; n < blocks[b].size(); ++n)
                    {
                        io.BeginFieldWrite(blocks[b][n].c_str());
                        // No block has more than ten names, so block * 10 + position is unique in
                        // the file. The third field of block 5 holds 52, and a value from a wrong
                        // sibling shows where it came from.
                        io.WriteValueInt(int(b * 10 + n));
                        // Arrays decoded into the records' own memory, freed
                        // as the next sibling loads.
                        if (n == 0 && withArray(b)) io.WriteArrayDouble(int(values.size()), values.data());
                        io.EndFieldWrite();
                    }
                    io.EndBlockWrite();
                    io.EndFieldWrite();
                }
            },
            binary);
        Opened file(bytes);
        ASSERT_TRUE(file.ok) << file.status.GetErrorString();
        OzmIO& io = file.io;
        for (size_t b = 0; b < blocks.size(); ++b)
        {
            SCOPED_TRACE("block " + std::to_string(b));
            ASSERT_TRUE(io.BeginFieldRead("Item"));
            ASSERT_TRUE(io.BeginBlockRead());
            // Names the same without regard to case are one field, first
            // spelling kept.
            std::vector<std::string> names;
            // An independent model of what the codec should report. For {"A", "E", "A"} in block 6
            // the names are A and E, with 60 and 62 under A and 61 under E.
            std::map<std::string, std::vector<int>> byName;
            for (size_t n = 0; n < blocks[b].size(); ++n)
            {
                std::string folded = blocks[b][n];
                // The cast to unsigned char is required, as toupper is undefined for negative
                // values other than EOF.
                for (char& c : folded) c = char(std::toupper((unsigned char)c));
                // Has to come before the next line, which creates the entry; the other way round
                // no name would ever count as new.
                if (byName.find(folded) == byName.end()) names.push_back(blocks[b][n]);
                byName[folded].push_back(int(b * 10 + n));
            }
            ASSERT_EQ(io.GetFieldNameCount(), int(names.size()));
            for (size_t n = 0; n < names.size(); ++n) EXPECT_STREQ(io.GetFieldName(int(n)), names[n].c_str());
            // The list also has names that a given block lacks, for which a count of 0 is
            // expected, and lower-case forms, which must lead to the same field as the upper-case
            // ones.
            for (const char* name : {"A", "B", "C", "D", "E", "X", "b", "e"})
            {
                std::string folded = name;
                for (char& c : folded) c = char(std::toupper((unsigned char)c));
                const auto found = byName.find(folded);
                const std::vector<int> expected = found == byName.end() ? std::vector<int>() : found->second;
                ASSERT_EQ(io.GetFieldInstanceCount(name), int(expected.size())) << name;
                for (int at = 0; at < int(expected.size()); ++at)
                {
                    ASSERT_TRUE(io.BeginFieldReadAt(name, at));
                    EXPECT_EQ(io.ReadValueInt(), expected[size_t(at)]) << name;
                    // Only the first record of blocks 3 and 8 has something after its int: the
                    // array of 400 doubles, whose last element is 399 * 0.5 = 199.5.
                    if (io.GetRemainingValueCount() > 0)
                    {
                        int count = 0;
                        const double* read = io.ReadArrayDouble(count);
                        ASSERT_EQ(count, int(values.size()));
                        EXPECT_EQ(read[count - 1], values.back());
                    }
                    io.EndFieldRead();
                }
            }
            io.EndBlockRead();
            io.EndFieldRead();
        }
        EXPECT_FALSE(file.status.Error()) << file.status.GetErrorString();
    }
}

TEST(OzmIORead, NamesOfAnyLengthMatchWithoutRegardToCaseOnly)
{
    // Names of every length up to past two words, looked up out of order
    // (no shortcut through the last or next field) in the other case; a
    // name that differs by a byte other than a letter's case is another.
    const std::vector<std::string> names = {"V",           "Shading",      "Property",         "Properties",
                                            "Culling@Off", "Properties60", "LongerNameOf16ch", "NodeAttributeName"};
    for (bool binary : {true, false})
    {
        SCOPED_TRACE(binary ? "binary" : "text");
        const std::string bytes = WriteFile(
            OzmIO::BinaryLarge, 7700,
            [&](OzmIO& io) {
                for (size_t n = 0; n < names.size(); ++n) io.WriteFieldInt(names[n].c_str(), int(n));
            },
            binary);
        Opened file(bytes);
        ASSERT_TRUE(file.ok) << file.status.GetErrorString();
        // Swaps the case of letters and leaves other bytes as they are: "Culling@Off" becomes
        // "cULLING@oFF". The lookup therefore never uses the stored spelling.
        auto flip = [](std::string name) {
            for (char& c : name)
                c = std::isupper((unsigned char)c) ? char(std::tolower((unsigned char)c))
                                                   : char(std::toupper((unsigned char)c));
            return name;
        };
        // The test and the decrement are combined so that the unsigned index runs from the last
        // name down to 0 without wrapping round.
        for (size_t n = names.size(); n-- > 0;)
            EXPECT_EQ(file.io.ReadFieldInt(flip(names[n]).c_str(), -1), int(n)) << flip(names[n]);
        // In file order, each counted twice: found as the field after the
        // last one found, then as the last one found. Before it, a name of
        // its length that differs in a byte other than a letter's case (the
        // case bit of "@" and "`" included) is compared with it and missing.
        const std::map<std::string, std::string> near = {{"Culling@Off", "Culling`Off"},
                                                         {"Properties60", "Properties70"},
                                                         {"NodeAttributeName", "NodeAttributeNamf"}};
        for (size_t n = 0; n < names.size(); ++n)
        {
            // "@" and "`" are 0x40 and 0x60 and differ only in the bit that separates upper from
            // lower case in letters. A comparison that ignored this bit for all bytes would
            // wrongly find the field.
            if (const auto it = near.find(names[n]); it != near.end())
            {
                EXPECT_EQ(file.io.GetFieldInstanceCount(it->second.c_str()), 0) << it->second;
            }
            EXPECT_EQ(file.io.GetFieldInstanceCount(flip(names[n]).c_str()), 1) << flip(names[n]);
            EXPECT_EQ(file.io.GetFieldInstanceCount(flip(names[n]).c_str()), 1) << flip(names[n]);
        }
        // Other names of the lengths the fields have, names of a length none
        // has, and names 64 longer than a field's (1 + 64: "V" repeated).
        const std::vector<std::string> others = {
            "Culling`Off", "Properties70",     "NodeAttributeNamf",  "LongerNameOf16cH!",
            "Shadin",      "Property60Longer", std::string(65, 'V'), "Shading" + std::string(64, 'g')};
        // Here the lookups come after the last field has been found, so these misses are tried
        // from a different position than the ones in the loop above.
        for (const std::string& other : others) EXPECT_EQ(file.io.GetFieldInstanceCount(other.c_str()), 0) << other;
    }
}

TEST(OzmIORead, BlockAfterOneThatFailedToLoadReadsWhole)
{
    std::string bytes = WriteFile(OzmIO::BinaryLarge, 7700, WriteSiblings);
    // Item 1's only inner record claims more values than its list can hold.
    std::vector<Record> items;
    // Collects the items in file order, so the index in this vector is the item number that was
    // written.
    for (const Record& record : WalkBlock(bytes, SectionStart(bytes, 8), 8))
        if (record.name == "Item") items.push_back(record);
    ASSERT_EQ(items.size(), 4u);
    // The inner block begins after the item's own value list, and the value count is 8 bytes into
    // the header of its first record. 2^20 values cannot fit in that record's short list.
    Store(bytes, items[1].listStart + size_t(items[1].length) + 8, 1u << 20, 8);
    for (bool window : {true, false})
    {
        WindowLimit limit(window ? OzmIOFieldBlock::sMaxWindow : 0);
        Opened file(bytes);
        ASSERT_TRUE(file.ok) << file.status.GetErrorString();
        for (int item = 0; item < 4; ++item)
        {
            ASSERT_TRUE(file.io.BeginFieldRead("Item"));
            const bool entered = file.io.BeginBlockRead();
            // Only the damaged item refuses to be entered. Its neighbours must load in full,
            // whatever was gathered before the failure; a "beta" left from item 1 would make the
            // count below wrong for item 2.
            EXPECT_EQ(entered, item != 1) << item;
            if (entered)
            {
                EXPECT_EQ(file.io.ReadFieldInt("Shared", -1), 10 + item);
                EXPECT_EQ(file.io.GetFieldInstanceCount("beta"), item == 0 ? 2 : 0);
                file.io.EndBlockRead();
            }
            // Called for the damaged item too: the field was begun although its block could not be
            // entered, and the search for the next "Item" goes on from there.
            file.io.EndFieldRead();
        }
        // The error of item 1 is still reported after items 2 and 3 were read without trouble, so
        // looking at the status once at the end is enough here.
        EXPECT_EQ(file.status.GetCode(), OzmStatus::eInvalidFile);
        EXPECT_NE(std::string(file.status.GetErrorString()).find("File is corrupted"), std::string::npos);
    }
}

namespace {
// A field of numbered values in older files' form (one typed value each),
// read as one run after the first `single` values were read one by one;
// the run asks for three values more than the field has left.
struct RunCase
{
    const char* name;
    std::string codes;  // per value: 'D' double, 'F' float, 'I' int
    int single;
};

void PrintTo(const RunCase& c, std::ostream* out)
{
    *out << c.name;
}

double ValueAt(int i)
{
    // Gives -3.0, -1.5, 0.0, 1.5 and so on. All are multiples of one half and small, so float and
    // double hold them exactly, and a widened float equals the expected double.
    return i * 1.5 - 3.0;
}

// What a double read of value i gives: ints are no doubles.
double AsDouble(char code, int i)
{
    return code == 'I' ? 0.0 : ValueAt(i);
}

class OzmIOValueRuns : public ::testing::TestWithParam<RunCase>
{};

// The first code of a case decides whether ints or doubles are asked for. The mixed cases
// interrupt a run of doubles with a float, which is widened, or with an int, which reads as 0.0,
// so a run must not treat the whole list by its first type.
const RunCase kRunCases[] = {
    {"Doubles", std::string(20, 'D'), 0},
    {"DoublesFromTheMiddle", std::string(20, 'D'), 7},
    {"FewDoubles", "DDD", 1},
    {"DoublesWithAFloatInside", std::string(9, 'D') + "F" + std::string(10, 'D'), 2},
    {"DoublesEndingInAnInt", std::string(15, 'D') + "I", 0},
    {"Floats", std::string(12, 'F'), 3},
    {"Ints", std::string(20, 'I'), 0},
    {"IntsFromTheMiddle", std::string(20, 'I'), 19},
};
}  // namespace

// Reading many values at once gives what reading them one by one gives:
// the same values from the same place, zeros past the end, and the field
// ends where it did, in both byte orders.
TEST_P(OzmIOValueRuns, GiveWhatSingleReadsGive)
{
    const RunCase& c = GetParam();
    const bool ints = c.codes[0] == 'I';
    for (const bool bigEndian : {false, true})
    {
        SCOPED_TRACE(bigEndian ? "big-endian" : "little-endian");
        const std::string little = WriteFile(OzmIO::BinaryNormal, 7400, [&](OzmIO& io) {
            io.BeginFieldWrite("V");
            for (size_t i = 0; i < c.codes.size(); ++i)
            {
                const double value = ValueAt(int(i));
                if (c.codes[i] == 'D') io.WriteValueDouble(value);
                if (c.codes[i] == 'F') io.WriteValueFloat(float(value));
                if (c.codes[i] == 'I') io.WriteValueInt(int(i) * 7 - 20);
            }
            io.EndFieldWrite();
        });
        Opened file(bigEndian ? ToBigEndian(little, 4) : little, OzmIO::BinaryNormal);
        ASSERT_TRUE(file.ok) << file.status.GetErrorString();
        OzmIO& io = file.io;
        ASSERT_TRUE(io.BeginFieldRead("V"));
        const int count = int(c.codes.size());
        // Moves the cursor into the list first, so that the run has to start at the current value
        // and not at the beginning of the field.
        for (int i = 0; i < c.single; ++i)
        {
            if (ints)
                EXPECT_EQ(io.ReadValueInt(), i * 7 - 20);
            else
                EXPECT_EQ(io.ReadValueDouble(), AsDouble(c.codes[i], i));
        }
        // Three more than are left. For "IntsFromTheMiddle" this asks for 20 - 19 + 3 = 4 values
        // and expects 19 * 7 - 20 = 113, followed by three zeros.
        const int ask = count - c.single + 3;
        // Filled with -1, which neither formula produces, so an element that the run did not write
        // can be told from a real value and from the zeros past the end.
        std::vector<double> doubles(size_t(ask), -1.0);
        std::vector<int> values(size_t(ask), -1);
        if (ints)
            io.ReadValueInts(values.data(), ask);
        else
            io.ReadValueDoubles(doubles.data(), ask);
        for (int k = 0; k < ask; ++k)
        {
            const int i = c.single + k;
            if (ints)
                EXPECT_EQ(values[size_t(k)], i < count ? i * 7 - 20 : 0) << "value " << i;
            else
                EXPECT_EQ(doubles[size_t(k)], i < count ? AsDouble(c.codes[size_t(i)], i) : 0.0) << "value " << i;
        }
        // Asking for too many leaves the cursor at the end and not beyond it, so the count is 0
        // and a further single read gives zero as well.
        EXPECT_EQ(io.GetRemainingValueCount(), 0);
        EXPECT_EQ(io.ReadValueDouble(), 0.0);
        io.EndFieldRead();
    }
}

INSTANTIATE_TEST_SUITE_P(Codes, OzmIOValueRuns, ::testing::ValuesIn(kRunCases), OzmPrintedParamName());

namespace {
// Repeat("IF", 59) + "FI" has the same length as Repeat("IF", 60), and its first 118 codes are the
// same. Only the last pair shows that the list is not one repeated run.
std::string Repeat(const std::string& run, int times)
{
    std::string codes;
    for (int i = 0; i < times; ++i) codes += run;
    return codes;
}
}  // namespace

// Long lists of mixed fixed-size values, some repeating one short run (as
// key lists do) and some breaking it only near their end with a value of
// the same size, read back value by value as written, in both byte orders.
TEST(OzmIORead, ListsThatRepeatARunReadAsWritten)
{
    const struct
    {
        const char* name;
        std::string codes;  // 'L' int64, 'D' double, 'F' float, 'I' int, 'C' char
    } cases[] = {
        {"key list", Repeat("LDCCC", 40)},
        {"pairs", Repeat("IF", 60)},
        {"last pair swapped", Repeat("IF", 59) + "FI"},
        {"last run in another order", Repeat("DCC", 30) + "CDC"},
        {"last value otherwise", Repeat("LDCCC", 20) + "LDCCI"},
        {"nine values", Repeat("CCI", 3)},
        {"no whole runs", Repeat("LDC", 10) + "LD"},
    };
    for (const auto& c : cases)
        for (const bool bigEndian : {false, true})
        {
            SCOPED_TRACE(std::string(c.name) + (bigEndian ? ", big-endian" : ""));
            const std::string little = WriteFile(OzmIO::BinaryNormal, 7400, [&](OzmIO& io) {
                io.BeginFieldWrite("V");
                for (size_t i = 0; i < c.codes.size(); ++i)
                {
                    const int n = int(i);
                    switch (c.codes[i])
                    {
                    case 'L':
                        io.WriteValueInt64(OzmInt64(n) * 1000003 - 7);
                        break;
                    case 'D':
                        io.WriteValueDouble(ValueAt(n));
                        break;
                    case 'F':
                        io.WriteValueFloat(float(ValueAt(n)));
                        break;
                    case 'I':
                        io.WriteValueInt(n * 7 - 20);
                        break;
                    default:
                        io.WriteValueChar(char('a' + n % 26));
                        break;
                    }
                }
                io.EndFieldWrite();
            });
            Opened file(bigEndian ? ToBigEndian(little, 4) : little, OzmIO::BinaryNormal);
            ASSERT_TRUE(file.ok) << file.status.GetErrorString();
            OzmIO& io = file.io;
            ASSERT_TRUE(io.BeginFieldRead("V"));
            ASSERT_EQ(io.GetRemainingValueCount(), int(c.codes.size()));
            for (size_t i = 0; i < c.codes.size(); ++i)
            {
                const int n = int(i);
                // The letters of the case strings are the type codes themselves, so they can be
                // compared directly. This is an assertion because one wrong type would also make
                // the values after it meaningless.
                ASSERT_EQ(io.GetNextValueType(), c.codes[i]) << "value " << n;
                switch (c.codes[i])
                {
                case 'L':
                    EXPECT_EQ(io.ReadValueInt64(), OzmInt64(n) * 1000003 - 7) << "value " << n;
                    break;
                case 'D':
                    EXPECT_EQ(io.ReadValueDouble(), ValueAt(n)) << "value " << n;
                    break;
                case 'F':
                    EXPECT_EQ(io.ReadValueFloat(), float(ValueAt(n))) << "value " << n;
                    break;
                case 'I':
                    EXPECT_EQ(io.ReadValueInt(), n * 7 - 20) << "value " << n;
                    break;
                default:
                    EXPECT_EQ(io.ReadValueChar(), char('a' + n % 26)) << "value " << n;
                    break;
                }
            }
            EXPECT_EQ(io.GetRemainingValueCount(), 0);
            io.EndFieldRead();
        }
}

// Strings taken as views of the record are the strings single reads give;
// a record that holds anything else gives no views and leaves the cursor
// where it was, so the single reads that follow see every value. Both
// with the block read in one piece and with its lists read from the stream.
// Views are refused for a stored string with a zero byte wherever it lies
// and given for plain strings of every length.
TEST(OzmIORead, StringViewsSeeAZeroAnywhere)
{
    std::vector<std::string> plain, marked;
    for (size_t length = 0; length <= 70; ++length) plain.push_back(std::string(length, 'p'));
    // The part after the colons is stored first, followed by the zero byte, so its length of 0 to
    // 24 sets where that zero lies. The length of the first part then varies how much follows it.
    for (size_t name = 0; name <= 24; ++name)
        for (size_t klass : {1, 2, 5, 9, 40, 70})
            marked.push_back(std::string(klass, 'K') + "::" + std::string(name, 'n'));
    const std::string bytes = WriteFile(OzmIO::BinaryLarge, 7700, [&](OzmIO& io) {
        for (const std::string& text : plain) io.WriteFieldString("Plain", text.c_str());
        for (const std::string& text : marked) io.WriteFieldString("Marked", text.c_str());
    });
    Opened file(bytes);
    ASSERT_TRUE(file.ok) << file.status.GetErrorString();
    OzmIO& io = file.io;
    OzmIO::StringView view;
    for (const std::string& text : plain)
    {
        ASSERT_TRUE(io.BeginFieldRead("Plain"));
        ASSERT_TRUE(io.ReadValueStringViews(&view, 1)) << text.size();
        // Built from pointer and length, since a view lies in the record itself, where no
        // terminator can be counted on.
        EXPECT_EQ(std::string(view.mText, view.mLength), text);
        io.EndFieldRead();
    }
    for (const std::string& text : marked)
    {
        ASSERT_TRUE(io.BeginFieldRead("Marked"));
        EXPECT_FALSE(io.ReadValueStringViews(&view, 1)) << text;
        // The refused call must not have moved the cursor: the single read still gets this same
        // string, with both parts back in their usual order.
        EXPECT_EQ(io.ReadValueString(), text);
        io.EndFieldRead();
    }
}

TEST(OzmIORead, StringViewsGiveWhatStringReadsGive)
{
    const std::string bytes = WriteFile(OzmIO::BinaryLarge, 7700, [](OzmIO& io) {
        io.BeginFieldWrite("Node");
        io.BeginBlockWrite();
        io.BeginFieldWrite("Plain");
        for (const char* text : {"Lcl Translation", "", "A+U"}) io.WriteValueString(text);
        io.EndFieldWrite();
        io.BeginFieldWrite("Marked");
        io.WriteValueString("first");
        io.WriteValueString("Model::Root");  // stored with a zero byte inside
        io.EndFieldWrite();
        io.BeginFieldWrite("Number");
        io.WriteValueString("first");
        io.WriteValueInt(7);
        io.EndFieldWrite();
        io.EndBlockWrite();
        io.EndFieldWrite();
    });
    for (const bool window : {true, false})
    {
        SCOPED_TRACE(window ? "in one piece" : "from the stream");
        WindowLimit limit(window ? OzmIOFieldBlock::sMaxWindow : 0);
        Opened file(bytes);
        ASSERT_TRUE(file.ok) << file.status.GetErrorString();
        OzmIO& io = file.io;
        ASSERT_TRUE(io.BeginFieldRead("Node"));
        ASSERT_TRUE(io.BeginBlockRead());

        OzmIO::StringView views[4];
        ASSERT_TRUE(io.BeginFieldRead("Plain"));
        // Asking for four of three values fails as a whole, without handing out the three that
        // exist, and leaves the cursor in place so that the next call succeeds.
        EXPECT_FALSE(io.ReadValueStringViews(views, 4));  // more than the record holds
        ASSERT_TRUE(io.ReadValueStringViews(views, 3));
        EXPECT_EQ(io.GetRemainingValueCount(), 0);
        const char* expected[] = {"Lcl Translation", "", "A+U"};
        for (int i = 0; i < 3; ++i)
            EXPECT_EQ(std::string(views[i].mText, views[i].mLength), expected[i]) << "value " << i;
        io.EndFieldRead();

        const struct
        {
            const char* field;
            std::function<void(OzmIO&)> rest;
        } refused[] = {
            {"Marked", [](OzmIO& in) { EXPECT_STREQ(in.ReadValueString(), "Model::Root"); }},
            {"Number", [](OzmIO& in) { EXPECT_EQ(in.ReadValueInt(), 7); }},
        };
        for (const auto& c : refused)
        {
            SCOPED_TRACE(c.field);
            ASSERT_TRUE(io.BeginFieldRead(c.field));
            EXPECT_FALSE(io.ReadValueStringViews(views, 2));
            // In both records the first string would qualify and only the second value does not.
            // The count of 2 shows that the first was not taken before the refusal.
            EXPECT_EQ(io.GetRemainingValueCount(), 2);
            EXPECT_STREQ(io.ReadValueString(), "first");
            // Reads the second value by its own type, a string with a mark or an int, to show that
            // the values after a refusal are still there and intact.
            c.rest(io);
            io.EndFieldRead();
        }
        io.EndBlockRead();
        io.EndFieldRead();
    }
    // A text file's values are tokens: read one by one.
    const std::string text = WriteFile(
        OzmIO::BinaryLarge, 7700, [](OzmIO& io) { io.WriteFieldString("V", "word"); }, false);
    Opened file(text);
    ASSERT_TRUE(file.ok);
    ASSERT_TRUE(file.io.BeginFieldRead("V"));
    OzmIO::StringView view;
    // Even a single plain word is refused in a text file, so callers need the path of single reads
    // whatever the strings look like.
    EXPECT_FALSE(file.io.ReadValueStringViews(&view, 1));
    EXPECT_STREQ(file.io.ReadValueString(), "word");
}
