// The field helpers the record families share, on one field written in
// either form and read back: which values count as numbers, fields of a
// fixed number of values, matrices.

#include <gtest/gtest.h>

#include <functional>
#include <ostream>
#include <string>

#include "cpp/fileio/v7_record_fixture.h"
#include "fileio/native/records/record_fields.h"
#include "support/param_names.h"

using namespace v7_record_test;

namespace {
using Put = std::function<void(OzmIO&)>;

// A file whose main section holds the field "F" with the values put writes.
std::string FileWithField(Form form, const Put& put)
{
    return WriteFile(form, 7700, [&](OzmIO& io) {
        io.BeginFieldWrite("F");
        put(io);
        io.EndFieldWrite();
    });
}

struct Opened
{
    explicit Opened(const std::string& bytes) : stream(bytes), io(OzmIO::BinaryLarge, status)
    {
        io.SetVersion7Mode(true);
        EXPECT_TRUE(io.OpenProjectOnStream(&stream, nullptr, nullptr, false, true)) << status.GetErrorString();
    }
    OzmStatus status;
    MemoryStream stream;
    OzmIO io;
};

// ---- Which values are numbers -------------------------------------------------

// What each reader that tested for a number answered before they shared one
// rule: the character links, the older parent-constraint offsets and the
// older attribute fields.
enum class Before
{
    eNumber,
    eNotNumber,
    eNotAsked  // the reader never asked for this input
};

struct NumberCase
{
    const char* name;
    Form form;
    Put put;   // one value
    int skip;  // values read before asking
    Before character, constraint, attribute;
    // The older attribute fields answer otherwise now.
    bool attributeChanges = false;
};

void PrintTo(const NumberCase& c, std::ostream* out)
{
    *out << c.name;
}

constexpr auto kYes = Before::eNumber;
constexpr auto kNo = Before::eNotNumber;
constexpr auto kUnasked = Before::eNotAsked;
constexpr auto kBinary = Form::eBinary;
constexpr auto kText = Form::eAscii;

const NumberCase kNumberCases[] = {
    {"binary double", kBinary, [](OzmIO& io) { io.WriteValueDouble(1.5); }, 0, kYes, kYes, kYes},
    {"binary float", kBinary, [](OzmIO& io) { io.WriteValueFloat(1.5f); }, 0, kYes, kYes, kYes},
    {"binary int", kBinary, [](OzmIO& io) { io.WriteValueInt(3); }, 0, kYes, kYes, kYes},
    {"binary int64", kBinary, [](OzmIO& io) { io.WriteValueInt64(3); }, 0, kYes, kYes, kYes},
    {"binary short", kBinary, [](OzmIO& io) { io.WriteValueShort(3); }, 0, kYes, kYes, kYes},
    {"binary byte", kBinary, [](OzmIO& io) { io.WriteValueByte(3); }, 0, kNo, kNo, kNo},
    {"binary string", kBinary, [](OzmIO& io) { io.WriteValueString("1.5"); }, 0, kNo, kNo, kNo},
    {"binary raw bytes", kBinary, [](OzmIO& io) { io.WriteValueBinary("ab", 2); }, 0, kNo, kNo, kNo},
    {"binary array", kBinary,
     [](OzmIO& io) {
         const double values[] = {1.0, 2.0};
         io.WriteArrayDouble(2, values);
     },
     0, kNo, kNo, kNo},
    // The older attribute fields took a character for a number and then
    // read four bytes of a one-byte value. Their writers store numbers, so
    // such a field now keeps the attribute's value, as an absent one does.
    {"binary character", kBinary, [](OzmIO& io) { io.WriteValueChar('1'); }, 0, kNo, kNo, kYes, true},
    // The offsets were asked only after their values were counted.
    {"binary after the last value", kBinary, [](OzmIO& io) { io.WriteValueDouble(1.5); }, 1, kNo, kUnasked, kNo},
    {"text number", kText, [](OzmIO& io) { io.WriteValueDouble(1.5); }, 0, kYes, kYes, kYes},
    // Text carries no types: the token is taken as a number as it stands.
    {"text string", kText, [](OzmIO& io) { io.WriteValueString("word"); }, 0, kYes, kYes, kYes},
    {"text after the last value", kText, [](OzmIO& io) { io.WriteValueDouble(1.5); }, 1, kNo, kUnasked, kNo},
};

class NextIsNumber : public ::testing::TestWithParam<NumberCase>
{};

TEST_P(NextIsNumber, OneRuleAnswersWhatEachReaderAnsweredBefore)
{
    const NumberCase& c = GetParam();
    Opened opened(FileWithField(c.form, c.put));
    ASSERT_TRUE(opened.io.BeginFieldRead("F"));
    for (int i = 0; i < c.skip; ++i) opened.io.ReadValueDouble();
    const bool answer = OzmNextIsNumber(opened.io);
    const struct
    {
        const char* reader;
        Before before;
        bool changes;
    } readers[] = {{"character links", c.character, false},
                   {"parent-constraint offsets", c.constraint, false},
                   {"older attribute fields", c.attribute, c.attributeChanges}};
    for (const auto& reader : readers)
    {
        if (reader.before == Before::eNotAsked) continue;
        EXPECT_EQ(answer, (reader.before == Before::eNumber) != reader.changes) << reader.reader;
    }
    // Asking reads nothing.
    EXPECT_EQ(opened.io.GetRemainingValueCount(), 1 - c.skip);
    opened.io.EndFieldRead();
}

INSTANTIATE_TEST_SUITE_P(Values, NextIsNumber, ::testing::ValuesIn(kNumberCases), OzmPrintedParamName());

// ---- Fields of a fixed number of values ---------------------------------------

struct NumbersCase
{
    const char* name;
    Form form;
    Put put;  // null: no field
    bool read;
    double expected[3];
};

void PrintTo(const NumbersCase& c, std::ostream* out)
{
    *out << c.name << (c.form == kBinary ? " binary" : " text");
}

const Put kThree = [](OzmIO& io) {
    for (double value : {1.0, 2.0, 3.0}) io.WriteValueDouble(value);
};
const Put kFour = [](OzmIO& io) {
    for (double value : {1.0, 2.0, 3.0, 4.0}) io.WriteValueDouble(value);
};
const Put kTwo = [](OzmIO& io) {
    for (double value : {1.0, 2.0}) io.WriteValueDouble(value);
};
const Put kStringInside = [](OzmIO& io) {
    io.WriteValueDouble(1.0);
    io.WriteValueString("x");
    io.WriteValueDouble(3.0);
};

// Untouched values are 9.
const NumbersCase kNumbersCases[] = {
    {"three", kBinary, kThree, true, {1, 2, 3}},
    {"three", kText, kThree, true, {1, 2, 3}},
    {"more than asked for", kBinary, kFour, true, {1, 2, 3}},
    {"cut short", kBinary, kTwo, false, {9, 9, 9}},
    {"cut short", kText, kTwo, false, {9, 9, 9}},
    {"string among them", kBinary, kStringInside, false, {9, 9, 9}},
    {"absent", kBinary, nullptr, false, {9, 9, 9}},
};

class ReadFieldNumbers : public ::testing::TestWithParam<NumbersCase>
{};

TEST_P(ReadFieldNumbers, AllOrNothing)
{
    const NumbersCase& c = GetParam();
    const std::string file = c.put ? FileWithField(c.form, c.put) : WriteFile(c.form, 7700, [](OzmIO&) {});
    Opened opened(file);
    double values[3] = {9, 9, 9};
    EXPECT_EQ(OzmReadFieldNumbers(opened.io, "F", values, 3), c.read);
    for (int i = 0; i < 3; ++i) EXPECT_EQ(values[i], c.expected[i]) << i;
    // The field is left: the next read finds the next occurrence, not this one.
    EXPECT_FALSE(opened.io.BeginFieldRead("F"));
}

INSTANTIATE_TEST_SUITE_P(Fields, ReadFieldNumbers, ::testing::ValuesIn(kNumbersCases), OzmPrintedParamName());

// ---- Matrices -----------------------------------------------------------------

class MatrixField : public ::testing::TestWithParam<Form>
{};

TEST_P(MatrixField, RoundTripsAndFillsWhatIsMissingWithZeros)
{
    double matrix[16];
    for (int i = 0; i < 16; ++i) matrix[i] = 0.5 * i - 3.0;
    const double shortArray[] = {7.0, 8.0};
    const std::string file = WriteFile(GetParam(), 7700, [&](OzmIO& io) {
        OzmWriteFieldMatrix(io, "M", matrix);
        io.BeginFieldWrite("Short");
        io.WriteArrayDouble(2, shortArray);
        io.EndFieldWrite();
    });
    Opened opened(file);
    double read[16];
    ASSERT_TRUE(OzmReadFieldMatrix(opened.io, "M", read));
    for (int i = 0; i < 16; ++i) EXPECT_EQ(read[i], matrix[i]) << i;
    ASSERT_TRUE(OzmReadFieldMatrix(opened.io, "Short", read));
    EXPECT_EQ(read[0], 7.0);
    EXPECT_EQ(read[1], 8.0);
    for (int i = 2; i < 16; ++i) EXPECT_EQ(read[i], 0.0) << i;
    // An absent field leaves the matrix as it was.
    read[0] = 42.0;
    EXPECT_FALSE(OzmReadFieldMatrix(opened.io, "Absent", read));
    EXPECT_EQ(read[0], 42.0);
}

INSTANTIATE_TEST_SUITE_P(Forms, MatrixField, ::testing::Values(Form::eBinary, Form::eAscii), FormName);
}  // namespace
