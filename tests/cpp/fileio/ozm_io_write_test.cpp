// Byte layout of what the native codec writes, and how writing fails.

#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <string>
#include <vector>
#include <zlib.h>

#include "cpp/fileio/ozm_io_test_util.h"
#include "fileio/native/codec/ozm_io.h"
#include "support/param_names.h"

using namespace ozmio_test;
using namespace std::string_literals;

namespace {
// Runs short scripts of OzmIO calls against a MemoryStream and compares the resulting bytes with
// records built independently. WriteFile opens the project, hands it to the callback, closes it
// and returns the bytes, even when writing failed. The tests then locate records with
// FindTopRecord or WalkBlock and check them against BuildRecord, ArrayValue and NullRecord.
// Failure tests pass a capacity beyond which the stream refuses bytes, or make invalid calls; they
// must also pass statusOut, because without it any error fails the test.
std::string WriteFile(OzmIO::BinaryType type, int version, const std::function<void(OzmIO&)>& body,
                      OzmStatus* statusOut = nullptr, size_t capacity = size_t(-1))
{
    // Declared outside the inner scope because the project refers to it, and it is read after the
    // project is gone.
    OzmStatus status;
    // The default capacity, size_t(-1), is the largest size_t, so in practice nothing is refused
    // unless a test asks for it.
    MemoryStream stream("", capacity);
    {
        OzmIO io(type, status);
        io.SetVersion7Mode(true);
        OzmIOFileHeaderInfo info;
        info.mFileVersion = version;
        bool created = io.CreateProjectOnStream(&stream, nullptr, nullptr, true, false, &info);
        if (created) body(io);
        // Closing writes the end of the file, and bytes still in the write buffer may fail only
        // now, so the status is read after this.
        io.CloseProject();
    }
    if (statusOut)
        *statusOut = status;
    else
        EXPECT_FALSE(status.Error()) << status.GetErrorString();
    return stream.data;
}

// Bytes in each of the three header fields of a record. With the name length byte, a null record
// takes 3 * 8 + 1 = 25 bytes in the large form and 3 * 4 + 1 = 13 in the normal one.
int Width(OzmIO::BinaryType type)
{
    return type == OzmIO::BinaryLarge ? 8 : 4;
}

// Pairs each header width with a file version written in that form, so tests that loop over both
// types need not carry a version.
int VersionFor(OzmIO::BinaryType type)
{
    return type == OzmIO::BinaryLarge ? 7700 : 7400;
}

std::string Zlib(const std::string& data, int level)
{
    // compressBound gives room for the worst case. compress2 then puts the real length in size,
    // and the resize below cuts off the unused end.
    uLongf size = compressBound(uLong(data.size()));
    std::string out(size, '\0');
    EXPECT_EQ(compress2(reinterpret_cast<Bytef*>(out.data()), &size, reinterpret_cast<const Bytef*>(data.data()),
                        uLong(data.size()), level),
              Z_OK);
    out.resize(size);
    return out;
}

// An array value is a 13-byte head and its data: type code, element count, compression flag, three
// bytes that are zero for sizes below 4 GB, and the stored byte size. For 300 raw doubles the
// count bytes are 2C 01 00 00 and the size bytes 60 09 00 00 (2400), 2413 bytes in all.
std::string ArrayValue(char code, uint32_t count, bool compressed, const std::string& data)
{
    return std::string(1, code) + LE(count, 4) + char(compressed ? 1 : 0) + std::string(3, '\0') + LE(data.size(), 4) +
           data;
}

// Copies memory in the host's byte order, so it matches the file's little-endian values on a
// little-endian host. LE gives the same bytes on any host.
std::string Bytes(const void* data, size_t size)
{
    return std::string(static_cast<const char*>(data), size);
}
}  // namespace

TEST(OzmIOWrite, HeaderOfVersion7700)
{
    // An empty body is enough, since the header does not depend on any field.
    std::string file = WriteFile(OzmIO::BinaryLarge, 7700, [](OzmIO&) {});
    std::string expected = std::string("Quendal OZM Binary  ") + '\0' + '\x1A' + '\0' + "\x14\x1E\0\0"s;
    // The 27 bytes are 20 of text, the three bytes 0, 1A and 0, and the version in little-endian
    // order: 14 1E is 0x1E14, or 7700. The zeros are added as single characters or through the s
    // suffix, because a plain literal would end at the first one.
    EXPECT_EQ(file.substr(0, 27), expected);
}

// One field with one value (or a shape of values) per case, compared byte
// for byte with the record the layout prescribes, in both header widths.
struct RecordCase
{
    const char* label;
    // Must write exactly one top-level field named "V", since that is the record looked up.
    std::function<void(OzmIO&)> write;
    // Values expected in the record's header. An array counts as one value, however many elements
    // it has.
    uint64_t count;
    // The bytes of the values alone, which do not depend on the header width, so one row serves
    // both forms.
    std::string list;
    std::string nested;  // after the list, in units of null records
    // Set when the field holds an empty block. The null record this leaves has a size that depends
    // on the header width, so the test adds it and the table does not.
    bool emptyBlock;
};

// The parameter is a header form and an index into RecordCases().
class OzmIORecordGolden : public ::testing::TestWithParam<std::tuple<OzmIO::BinaryType, int>>
{};

// Builds the table anew on each call. The callbacks run after this function has returned, so they
// capture the vectors and the raw bytes by value.
std::vector<RecordCase> RecordCases()
{
    std::vector<double> doubles(300);
    for (int i = 0; i < 300; ++i) doubles[size_t(i)] = i * 0.5;
    std::vector<int> ints256(256), ints255(255);
    for (int i = 0; i < 256; ++i) ints256[size_t(i)] = i % 7;
    for (int i = 0; i < 255; ++i) ints255[size_t(i)] = i % 7;
    short s = -2;
    float f = 1.5f;
    double d = -0.25;
    long long l = -5000000000LL;
    unsigned char raw[3] = {1, 0, 255};
    return {
        {"int", [](OzmIO& io) { io.WriteFieldInt("V", 100); }, 1, "I" + LE(100, 4), "", false},
        {"bool", [](OzmIO& io) { io.WriteFieldBool("V", true); }, 1, "I" + LE(1, 4), "", false},
        {"byte",
         [](OzmIO& io) {
             // -3 is stored as one byte, 256 - 3 = 253 or FD.
             io.BeginFieldWrite("V");
             io.WriteValueByte(-3);
             io.EndFieldWrite();
         },
         1, "Z\xFD", "", false},
        {"char", [](OzmIO& io) { io.WriteFieldChar("V", 'q'); }, 1, "Cq", "", false},
        {"short",
         [](OzmIO& io) {
             io.BeginFieldWrite("V");
             io.WriteValueShort(-2);
             io.EndFieldWrite();
         },
         1, "Y" + Bytes(&s, 2), "", false},
        {"int64", [](OzmIO& io) { io.WriteFieldInt64("V", -5000000000LL); }, 1, "L" + Bytes(&l, 8), "", false},
        {"float",
         [](OzmIO& io) {
             io.BeginFieldWrite("V");
             io.WriteValueFloat(1.5f);
             io.EndFieldWrite();
         },
         1, "F" + Bytes(&f, 4), "", false},
        {"double", [](OzmIO& io) { io.WriteFieldDouble("V", -0.25); }, 1, "D" + Bytes(&d, 8), "", false},
        {"string", [](OzmIO& io) { io.WriteFieldString("V", "abc"); }, 1, "S" + LE(3, 4) + "abc", "", false},
        {"class and name", [](OzmIO& io) { io.WriteFieldString("V", "Model::Scene"); }, 1,
         "S" + LE(12, 4) + "Scene\0\1Model"s, "", false},
        {"split at the first separator", [](OzmIO& io) { io.WriteFieldString("V", "A::B::C"); }, 1,
         "S" + LE(7, 4) + "B::C\0\1A"s, "", false},
        {"raw", [raw](OzmIO& io) { io.WriteFieldBinary("V", raw, 3); }, 1, "R" + LE(3, 4) + Bytes(raw, 3), "", false},
        {"two values",
         [](OzmIO& io) {
             // The count is 2 and the list is 5 + 2 = 7 bytes long: each value carries its own
             // type code.
             io.BeginFieldWrite("V");
             io.WriteValueInt(1);
             io.WriteValueChar('x');
             io.EndFieldWrite();
         },
         2, "I" + LE(1, 4) + "Cx", "", false},
        {"no values",
         [](OzmIO& io) {
             // No block is begun, so the record ends right after its name, without the null record
             // that even an empty block leaves.
             io.BeginFieldWrite("V");
             io.EndFieldWrite();
         },
         0, "", "", false},
        {"empty block",
         [](OzmIO& io) {
             io.BeginFieldWrite("V");
             io.BeginBlockWrite();
             io.EndBlockWrite();
             io.EndFieldWrite();
         },
         0, "", "", true},
        {"300 doubles raw",
         [doubles](OzmIO& io) {
             // 2400 bytes would be enough to compress, but the array stays raw because
             // SetCompressArrays was not called.
             io.BeginFieldWrite("V");
             io.WriteArrayDouble(300, doubles.data());
             io.EndFieldWrite();
         },
         1, ArrayValue('d', 300, false, Bytes(doubles.data(), 2400)), "", false},
        {"256 ints compressed",
         [ints256](OzmIO& io) {
             // 256 ints are exactly 1024 bytes, the smallest size that is compressed. No level is
             // set, so the expected level 3 is the default.
             io.SetCompressArrays(true);
             io.BeginFieldWrite("V");
             io.WriteArrayInt(256, ints256.data());
             io.EndFieldWrite();
         },
         1, ArrayValue('i', 256, true, Zlib(Bytes(ints256.data(), 1024), 3)), "", false},
        {"255 ints stay raw",
         [ints255](OzmIO& io) {
             // 255 ints are 1020 bytes, just under the limit, so the array stays raw although
             // compression is on.
             io.SetCompressArrays(true);
             io.BeginFieldWrite("V");
             io.WriteArrayInt(255, ints255.data());
             io.EndFieldWrite();
         },
         1, ArrayValue('i', 255, false, Bytes(ints255.data(), 1020)), "", false},
        {"rows with a stride",
         [](OzmIO& io) {
             // Takes 2 ints from each row and steps 12 bytes, three ints, to the next. The 9s are
             // skipped and the element count is 3 * 2 = 6.
             int grid[3][3] = {{1, 2, 9}, {3, 4, 9}, {5, 6, 9}};
             io.BeginFieldWrite("V");
             io.WriteArrayInt(3, &grid[0][0], 2, 12);
             io.EndFieldWrite();
         },
         1, ArrayValue('i', 6, false, LE(1, 4) + LE(2, 4) + LE(3, 4) + LE(4, 4) + LE(5, 4) + LE(6, 4)), "", false},
        {"empty array",
         [](OzmIO& io) {
             // A null pointer is accepted when the count is 0, and the value is just the 13-byte
             // head.
             io.BeginFieldWrite("V");
             io.WriteArrayFloat(0, nullptr);
             io.EndFieldWrite();
         },
         1, ArrayValue('f', 0, false, ""), "", false},
    };
}

TEST_P(OzmIORecordGolden, MatchesLayout)
{
    OzmIO::BinaryType type = std::get<0>(GetParam());
    // Copied, not bound by reference, because the vector it comes from is gone at the end of this
    // statement.
    const RecordCase test = RecordCases()[size_t(std::get<1>(GetParam()))];
    int width = Width(type);
    std::string file = WriteFile(type, VersionFor(type), [&](OzmIO& io) {
        test.write(io);
        // Gives the record under test a neighbour, whose start must be the end offset just
        // written.
        io.WriteFieldInt("After", 0);
    });
    Record record = FindTopRecord(file, width, "V");
    std::string nested = test.emptyBlock ? NullRecord(width) : "";
    // End offsets count from the start of the file, so the expected record is built for the
    // position where "V" was found.
    std::string expected = BuildRecord(record.start, width, "V", test.count, test.list, nested);
    EXPECT_EQ(file.substr(record.start, expected.size()), expected);
    // The next record starts where this one's end offset says.
    EXPECT_EQ(FindTopRecord(file, width, "After").start, record.start + expected.size());
}

// The range takes its size from the table, so a row added there is tested in both header forms
// without a change here.
INSTANTIATE_TEST_SUITE_P(Values, OzmIORecordGolden,
                         ::testing::Combine(::testing::Values(OzmIO::BinaryNormal, OzmIO::BinaryLarge),
                                            ::testing::Range(0, int(RecordCases().size()))),
                         [](const auto& param) {
                             size_t index = size_t(std::get<1>(param.param));
                             bool large = std::get<0>(param.param) == OzmIO::BinaryLarge;
                             return OzmParamName(index, std::string(large ? "large " : "normal ") +
                                                            RecordCases()[index].label);
                         });

TEST(OzmIOWrite, NestedRecordEndsCoverTheirBlocks)
{
    for (OzmIO::BinaryType type : {OzmIO::BinaryNormal, OzmIO::BinaryLarge})
    {
        int width = Width(type);
        std::string file = WriteFile(type, VersionFor(type), [](OzmIO& io) {
            io.BeginFieldWrite("Outer");
            io.WriteValueInt(7);
            io.BeginBlockWrite();
            io.WriteFieldInt("Inner", 1);
            io.BeginFieldWrite("Deep");
            io.BeginBlockWrite();
            io.EndBlockWrite();
            io.EndFieldWrite();
            io.EndBlockWrite();
            io.EndFieldWrite();
        });
        Record outer = FindTopRecord(file, width, "Outer");
        // Outer's one int takes 5 bytes, a type code and four of value, and the nested block
        // begins right behind it.
        size_t nestedStart = outer.listStart + 5;
        std::vector<Record> inner = WalkBlock(file, nestedStart, width);
        // WalkBlock stops at the closing null record and does not list it, so just the two real
        // records are counted.
        ASSERT_EQ(inner.size(), 2u);
        EXPECT_EQ(inner[0].name, "Inner");
        EXPECT_EQ(inner[1].name, "Deep");
        // Deep's end takes in its empty block (one null record); Outer's
        // takes in its block and the null record closing it.
        EXPECT_EQ(inner[1].end, inner[1].start + 3 * size_t(width) + 1 + 4 + 3 * size_t(width) + 1);
        EXPECT_EQ(outer.end, inner[1].end + 3 * uint64_t(width) + 1);
        EXPECT_EQ(file.substr(size_t(inner[1].end), 3 * size_t(width) + 1), NullRecord(width));
    }
}

// A record's header is filled in when the record ends, whether it still
// waits in the codec's write buffer or has long gone out to the stream.
TEST(OzmIOWrite, RecordHeadersHoldForRecordsLongerThanTheWriteBuffer)
{
    struct Case
    {
        const char* label;
        int fields;
        int values;
    };
    // The long cases grow in two ways: 5000 small records make Outer long, while 40000 ints of 5
    // bytes make each inner record 200000 bytes long.
    const Case cases[] = {{"short", 3, 2}, {"many fields", 5000, 2}, {"many values", 2, 40000}};
    for (OzmIO::BinaryType type : {OzmIO::BinaryNormal, OzmIO::BinaryLarge})
        for (const Case& test : cases)
        {
            SCOPED_TRACE(std::string(test.label) + (type == OzmIO::BinaryLarge ? ", large" : ", normal"));
            const int width = Width(type);
            std::string file = WriteFile(type, VersionFor(type), [&](OzmIO& io) {
                io.BeginFieldWrite("Outer");
                io.BeginBlockWrite();
                for (int f = 0; f < test.fields; ++f)
                {
                    io.BeginFieldWrite("F");
                    for (int v = 0; v < test.values; ++v) io.WriteValueInt(f + v);
                    io.EndFieldWrite();
                }
                io.EndBlockWrite();
                io.EndFieldWrite();
                io.WriteFieldInt("Tail", 1);
            });
            const Record outer = FindTopRecord(file, width, "Outer");
            const Record tail = FindTopRecord(file, width, "Tail");
            const std::vector<Record> inner = WalkBlock(file, outer.listStart, width);
            ASSERT_EQ(inner.size(), size_t(test.fields));
            // Keeps the index of the first wrong record and stops there, so a broken codec gives
            // one message instead of thousands.
            int wrong = -1;
            for (size_t i = 0; i < inner.size() && wrong < 0; ++i)
            {
                // The last record has no follower to compare with. Its end is checked below, where
                // the null record closing the block must stand.
                const uint64_t next = i + 1 < inner.size() ? inner[i + 1].start : inner[i].end;
                if (inner[i].end != next || inner[i].count != uint64_t(test.values) ||
                    inner[i].length != 5 * uint64_t(test.values))
                    wrong = int(i);
            }
            EXPECT_EQ(wrong, -1) << "first record with a wrong header";
            const size_t nullSize = 3 * size_t(width) + 1;
            EXPECT_EQ(file.substr(size_t(inner.back().end), nullSize), NullRecord(width));
            EXPECT_EQ(outer.end, inner.back().end + nullSize);
            EXPECT_EQ(outer.end, tail.start);
            // The last int written has f = fields - 1 and v = values - 1, so it is fields + values
            // - 2. For the short case that is 3 + 2 - 2 = 3.
            EXPECT_EQ(file.substr(size_t(inner.back().end) - 5, 5), "I" + LE(test.fields + test.values - 2, 4));
        }
}

// Small writes wait in the codec's write buffer: a stream that refuses
// them fails Flush, or at the latest the close, never silently.
TEST(OzmIOWrite, BufferedBytesTheStreamRefusesAreAFailure)
{
    for (bool flush : {true, false})
    {
        SCOPED_TRACE(flush ? "flushed" : "closed");
        OzmStatus status;
        // Starts as true so that the flushing pass can succeed only if Flush really returned
        // false.
        bool flushed = true;
        std::string file = WriteFile(
            OzmIO::BinaryLarge, 7700,
            [&](OzmIO& io) {
                // Each record takes 25 + 6 + 5 = 36 bytes, so 200 of them make 7200 bytes, far
                // beyond the 2000 the stream accepts.
                for (int i = 0; i < 200; ++i) io.WriteFieldInt("Filler", i);
                if (flush) flushed = io.Flush();
            },
            &status, 2000);
        // Says something for the flushing pass alone; the other pass relies on the status after
        // the close.
        EXPECT_TRUE(!flush || !flushed);
        EXPECT_EQ(status.GetCode(), OzmStatus::eFailure);
        // rfind with position 0 looks at the very start, so the message must begin with these
        // words.
        EXPECT_EQ(std::string(status.GetErrorString()).rfind("Write error", 0), 0u) << status.GetErrorString();
        EXPECT_LE(file.size(), 2000u);
        OzmStatus readStatus;
        MemoryStream stream(file);
        OzmIO reader(OzmIO::BinaryLarge, readStatus);
        reader.SetVersion7Mode(true);
        // The cut output must also be refused as a project, not just reported while writing.
        EXPECT_FALSE(reader.OpenProjectOnStream(&stream, nullptr, nullptr));
    }
}

TEST(OzmIOWrite, FooterAlignsAndMarksSectionZero)
{
    std::string file = WriteFile(OzmIO::BinaryLarge, 7700, [](OzmIO& io) { io.WriteFieldInt("V", 1); });
    ASSERT_EQ(file.size() % 16, 0u);
    // The closing block is the last 144 bytes: two 4-byte fields, 120 zeros and 16 more bytes that
    // are not compared here.
    size_t block = file.size() - 144;
    EXPECT_EQ(Load(file, block, 4), 0u);         // distance: section 0
    EXPECT_EQ(Load(file, block + 4, 4), 7700u);  // its version
    EXPECT_EQ(file.substr(block + 8, 120), std::string(120, '\0'));
    // Between the identity code and the block: 1 to 16 zero bytes.
    std::vector<Record> top = WalkBlock(file, SectionStart(file, 8), 8);
    // Behind the last record come the 25-byte null record of the large form and the 16-byte
    // identity code.
    size_t codeEnd = size_t(top.back().end) + 25 + 16;
    // 144 is a multiple of 16, so the block starts on a 16-byte boundary too. A code that already
    // ends on one is followed by 16 zeros, not by none.
    EXPECT_GE(block - codeEnd, 1u);
    EXPECT_LE(block - codeEnd, 16u);
    EXPECT_EQ(file.substr(codeEnd, block - codeEnd), std::string(block - codeEnd, '\0'));
}

TEST(OzmIOWrite, CompressionSettingsDecideEncoding)
{
    // 100 ints are 400 bytes and 512 are 2048. The thresholds in the table are chosen around these
    // sizes.
    std::vector<int> ints(100, 3);
    std::vector<int> many(512, 3);
    struct Case
    {
        const char* label;
        int count;
        OzmInt64 threshold;
        int level;
        bool compressed;
    } cases[] = {
        {"below 1024 bytes never compresses, whatever the threshold", 100, 0, 3, false},
        {"above the threshold", 512, 1024, 3, true},
        {"below a larger threshold", 512, 4096, 3, false},
        {"negative threshold never compresses", 512, -1, 3, false},
        {"level out of range keeps 3", 512, 1024, 12, true},
    };
    for (const Case& test : cases)
    {
        std::string file = WriteFile(OzmIO::BinaryLarge, 7700, [&](OzmIO& io) {
            io.SetCompressArrays(true);
            io.SetCompressionMinSize(test.threshold);
            // Level 12 lies outside zlib's range and must leave the level at 3, which is why every
            // compressed row is compared with level 3.
            io.SetCompressionLevel(test.level);
            io.BeginFieldWrite("V");
            // Picks the array by its count, so a new row must use 100 or 512 elements, or this
            // choice has to grow with it.
            io.WriteArrayInt(test.count, test.count == 100 ? ints.data() : many.data());
            io.EndFieldWrite();
        });
        Record record = FindTopRecord(file, 8, "V");
        // The flag stands behind the type code and the 4-byte count, at offset 5 of the value.
        EXPECT_EQ(file.at(record.listStart + 5), test.compressed ? 1 : 0) << test.label;
        if (test.compressed)
        {
            // Skips the 13-byte array head. The record's length covers head and data, so length -
            // 13 is the compressed size.
            EXPECT_EQ(file.substr(record.listStart + 13, size_t(record.length) - 13),
                      Zlib(Bytes(many.data(), many.size() * 4), 3))
                << test.label;
        }
    }
}

TEST(OzmIOWrite, InvalidCallsReportAndWriteNothing)
{
    // Just four ints, although some rows announce far more. Those calls have to be refused before
    // any data is read.
    std::vector<int> ints(4, 1);
    struct Case
    {
        const char* label;
        std::function<void(OzmIO&)> write;
        OzmStatus::EStatusCode code;
        const char* text;
    } cases[] = {
        {"value without field", [](OzmIO& io) { io.WriteValueInt(1); }, OzmStatus::eInvalidParameter,
         "Write field error : Field not opened"},
        {"block without field", [](OzmIO& io) { io.BeginBlockWrite(); }, OzmStatus::eInvalidParameter,
         "Write field error : Field not opened"},
        {"null string", [](OzmIO& io) { io.WriteFieldString("V", nullptr); }, OzmStatus::eInvalidParameter,
         "Write field error : NULL value"},
        {"null raw", [](OzmIO& io) { io.WriteFieldBinary("V", nullptr, 4); }, OzmStatus::eInvalidParameter,
         "Write field error : NULL value"},
        {"raw above the limit", [&](OzmIO& io) { io.WriteFieldBinary("V", ints.data(), 2147483648LL); },
         OzmStatus::eFailure, "Raw data size too large for current file mode"},
        {"negative count",
         [&](OzmIO& io) {
             // The rows leave their field open on purpose: after the first error the codec writes
             // nothing more, so closing it would change nothing.
             io.BeginFieldWrite("V");
             io.WriteArrayInt(-1, ints.data());
         },
         OzmStatus::eInvalidParameter, "Write Array Count : negative count"},
        {"null array",
         [](OzmIO& io) {
             // Null is refused because the count is 2; with a count of 0 it is allowed.
             io.BeginFieldWrite("V");
             io.WriteArrayInt(2, nullptr);
         },
         OzmStatus::eInvalidParameter, "Write Field Error : NULL pointer received"},
        {"no values per row",
         [&](OzmIO& io) {
             io.BeginFieldWrite("V");
             io.WriteArrayInt(1, ints.data(), 0);
         },
         OzmStatus::eInvalidParameter, "Write Array Error : Size must be at least one"},
        {"too many entries",
         [&](OzmIO& io) {
             // 65536 * 16385 is 1073807360 ints, or 4295229440 bytes, slightly more than 32 bits
             // can count.
             io.BeginFieldWrite("V");
             io.WriteArrayInt(65536, ints.data(), 16385);
         },
         OzmStatus::eInvalidParameter, "Write Array Error : Attempt to write too many entries in the array"},
        {"arrays outside version-7 mode",
         [&](OzmIO& io) {
             // WriteFile turned version-7 mode on before creating the file, so the row has to turn
             // it off again.
             io.SetVersion7Mode(false);
             io.BeginFieldWrite("V");
             io.WriteArrayInt(1, ints.data());
         },
         OzmStatus::eInvalidParameter,
         "Write field error : Arrays are not supported in OZM files versions prior to 7.0"},
        {"field left open",
         [](OzmIO& io) {
             // A second field may begin inside another only after BeginBlockWrite. Here no block
             // lies between them.
             io.BeginFieldWrite("A");
             io.BeginFieldWrite("B");
         },
         OzmStatus::eFailure, "Begin Field error: last field not closed"},
        {"block closed at the top", [](OzmIO& io) { io.EndBlockWrite(); }, OzmStatus::eInvalidParameter,
         "Write field error : no block open"},
        {"raw pieces beyond the announced size",
         [&](OzmIO& io) {
             // The piece of 3 bytes already passes the announced 2, so the error comes from
             // WriteRawBytes itself.
             io.BeginFieldWrite("V");
             io.BeginRawValue(2);
             io.WriteRawBytes(ints.data(), 3);
         },
         OzmStatus::eInvalidParameter, "Write field error : more raw bytes than the value's announced size"},
        {"raw value left short",
         [&](OzmIO& io) {
             // 3 of 4 announced bytes are no error yet, as another piece could follow. The
             // shortage shows when the field ends.
             io.BeginFieldWrite("V");
             io.BeginRawValue(4);
             io.WriteRawBytes(ints.data(), 3);
             io.EndFieldWrite();
         },
         OzmStatus::eInvalidParameter, "Write field error : raw value ended before its announced size"},
    };
    for (const Case& test : cases)
    {
        OzmStatus status;
        std::string file = WriteFile(
            OzmIO::BinaryLarge, 7700,
            [&](OzmIO& io) {
                test.write(io);
                // Nothing more is written after the first error.
                io.WriteFieldInt("Later", 1);
            },
            &status);
        // The first error stays in the status: neither the later field nor the close may replace
        // its code or text.
        EXPECT_EQ(status.GetCode(), test.code) << test.label;
        EXPECT_STREQ(status.GetErrorString(), test.text) << test.label;
        // The section is not closed after an error, so the file is never
        // taken for a whole one.
        OzmStatus readStatus;
        MemoryStream stream(file);
        OzmIO reader(OzmIO::BinaryLarge, readStatus);
        reader.SetVersion7Mode(true);
        EXPECT_FALSE(reader.OpenProjectOnStream(&stream, nullptr, nullptr)) << test.label;
        // "Later" is an ordinary valid field, so its absence shows that the earlier error stopped
        // all writing.
        EXPECT_EQ(file.find("Later"), std::string::npos) << test.label;
    }
}

TEST(OzmIOWrite, RawValueInPieces)
{
    std::string file = WriteFile(OzmIO::BinaryLarge, 7700, [](OzmIO& io) {
        io.BeginFieldWrite("V");
        // Announces the full size first, because it stands ahead of the data. The pieces of 2 and
        // 3 bytes must add up to it, and the result is one value, not two.
        EXPECT_TRUE(io.BeginRawValue(5));
        EXPECT_TRUE(io.WriteRawBytes("ab", 2));
        EXPECT_TRUE(io.WriteRawBytes("cde", 3));
        io.EndFieldWrite();
    });
    Record record = FindTopRecord(file, 8, "V");
    std::string expected = BuildRecord(record.start, 8, "V", 1, "R" + LE(5, 4) + "abcde");
    EXPECT_EQ(file.substr(record.start, expected.size()), expected);
}

TEST(OzmIOWrite, StreamFailureNamesItsCauseAndLeavesNoFooter)
{
    // The stream refuses bytes past 2000: the big array cannot be written.
    std::vector<double> values(1000, 1.0);
    OzmStatus status;
    std::string file = WriteFile(
        OzmIO::BinaryLarge, 7700,
        [&](OzmIO& io) {
            io.BeginFieldWrite("V");
            io.WriteArrayDouble(1000, values.data());
            io.EndFieldWrite();
            io.WriteFieldInt("Later", 5);
        },
        &status, 2000);
    EXPECT_EQ(status.GetCode(), OzmStatus::eFailure);
    EXPECT_NE(std::string(status.GetErrorString()).find("Write error"), std::string::npos) << status.GetErrorString();
    // The message must also say which kind of data was being written.
    EXPECT_NE(std::string(status.GetErrorString()).find("array data"), std::string::npos) << status.GetErrorString();
    EXPECT_LE(file.size(), 2000u);

    // What was written cannot be taken for a whole file.
    OzmStatus readStatus;
    MemoryStream stream(file);
    OzmIO io(OzmIO::BinaryLarge, readStatus);
    io.SetVersion7Mode(true);
    EXPECT_FALSE(io.OpenProjectOnStream(&stream, nullptr, nullptr));
}

TEST(OzmIOWrite, CompressedStreamFailureIsReported)
{
    std::vector<int> values(100000);
    // The product is taken in size_t and cut to its low 32 bits, which scatters the values. They
    // must compress badly: if the 400000 bytes shrank below 20000, the stream would refuse nothing
    // and the test would lose its point.
    for (size_t i = 0; i < values.size(); ++i) values[i] = int(i * 2654435761u);
    OzmStatus status;
    WriteFile(
        OzmIO::BinaryLarge, 7700,
        [&](OzmIO& io) {
            io.SetCompressArrays(true);
            io.BeginFieldWrite("V");
            io.WriteArrayInt(int(values.size()), values.data());
            io.EndFieldWrite();
        },
        &status, 20000);
    EXPECT_EQ(status.GetCode(), OzmStatus::eFailure);
    EXPECT_NE(std::string(status.GetErrorString()).find("Error writing compressed array data"), std::string::npos)
        << status.GetErrorString();
}

TEST(OzmIOWrite, BigEndianConversionOfTheWalker)
{
    // The test's own byte swapper is what the big-endian read tests stand
    // on: swapping twice must give the file back.
    std::string file = WriteFile(OzmIO::BinaryNormal, 7400, [](OzmIO& io) { io.WriteFieldInt("V", 1); });
    // ToBigEndian works on its own copy, so file keeps the original bytes for the comparison.
    std::string big = ToBigEndian(file, 4);
    EXPECT_NE(big, file);
    // 7400 is 0x1CE8. The bytes E8 1C 00 00 at offset 23 have become 00 00 1C E8.
    EXPECT_EQ(Load(big, 23, 4, true), 7400u);
}

// Values the caller gathered in their binary form give the bytes and the
// record lengths and counts that the same values written one by one give; a
// text file refuses them.
TEST(OzmIOWrite, EncodedValuesGiveTheBytesOfSingleValues)
{
    const OzmInt64 time = 1539538600;
    const double value = -2.5;
    const auto write = [&](bool encoded) {
        return WriteFile(OzmIO::BinaryNormal, 7400, [&](OzmIO& io) {
            io.BeginFieldWrite("Key");
            if (encoded)
            {
                // 20 bytes hold three values: 'L' with 8 bytes, 'D' with 8 bytes and 'C' with one.
                // memcpy is used because the numbers start at odd or otherwise unaligned places.
                unsigned char bytes[20] = {'L'};
                std::memcpy(bytes + 1, &time, 8);
                bytes[9] = 'D';
                std::memcpy(bytes + 10, &value, 8);
                bytes[18] = 'C';
                bytes[19] = 'U';
                // The codec is told the number of values. A wrong 3 would end up in the record's
                // value count.
                io.WriteEncodedValues(bytes, sizeof bytes, 3);
            }
            else
            {
                io.WriteValueInt64(time);
                io.WriteValueDouble(value);
                io.WriteValueChar('U');
            }
            // A usual value after the encoded ones shows that the totals carry on: both forms must
            // reach 4 values and 20 + 5 = 25 bytes.
            io.WriteValueInt(7);
            io.EndFieldWrite();
            io.WriteFieldString("Last", "last field");
        });
    };
    const std::string single = write(false);
    const std::string encoded = write(true);
    // From the record's head (end offset, value count, values' length and
    // name length: 13 bytes) to the field after it.
    const size_t name = single.find("\x03Key");
    const size_t end = single.find("last field");
    ASSERT_NE(name, std::string::npos);
    ASSERT_NE(end, std::string::npos);
    const size_t start = name - 12;
    // Equal sizes are required first, since the comparison below uses the same range in both
    // files.
    ASSERT_EQ(encoded.size(), single.size());
    EXPECT_TRUE(encoded.compare(start, end - start, single, start, end - start) == 0);

    OzmStatus status;
    MemoryStream stream;
    OzmIO io(OzmIO::BinaryNormal, status);
    OzmIOFileHeaderInfo info;
    info.mFileVersion = 7400;
    // The first false asks for the text form, where binary value bytes have no meaning.
    ASSERT_TRUE(io.CreateProjectOnStream(&stream, nullptr, nullptr, false, false, &info));
    io.BeginFieldWrite("Key");
    const unsigned char bytes[2] = {'C', 'U'};
    io.WriteEncodedValues(bytes, sizeof bytes, 1);
    EXPECT_EQ(status.GetCode(), OzmStatus::eInvalidParameter);
    io.CloseProject();
}

// Whole records the caller encoded in runs give the bytes of the same
// fields written value by value: after a record whose head has left the
// write buffer, across the buffer's end (where a new run starts), with
// "Class::Name" strings, in both header widths. A text file and an open
// field are refused.
TEST(OzmIOWrite, EncodedRecordsGiveTheBytesOfTheUsualCalls)
{
    for (OzmIO::BinaryType type : {OzmIO::BinaryNormal, OzmIO::BinaryLarge})
    {
        SCOPED_TRACE(Width(type));
        // At 70000 characters the string is too long for the write buffer.
        const std::string big(70000, 'x');
        int runs = 0;
        const auto write = [&](bool encoded) {
            return WriteFile(type, VersionFor(type), [&](OzmIO& io) {
                io.BeginFieldWrite("Top");
                io.BeginBlockWrite();
                unsigned char* run = nullptr;
                // run points at the space lent by the codec, room is its size and used is how much
                // is filled. position is the file offset of its first byte.
                size_t room = 0, used = 0;
                OzmUInt64 position = 0;
                for (int i = 0; i < 5000; ++i)
                {
                    // Written straight to the stream, its record's head with it.
                    if (i % 2500 == 0)
                    {
                        // An open run must be handed back before any usual write call. This
                        // happens at i = 0, where no run is open yet, and at i = 2500.
                        if (run) io.EndEncodedRecords(used);
                        run = nullptr;
                        io.WriteFieldString("Big", big.c_str());
                    }
                    const std::string name = (i % 2 ? "Model::n" : "n") + std::to_string(i);
                    const double value = i * 0.5;
                    if (!encoded)
                    {
                        io.BeginFieldWrite("P");
                        io.WriteValueString(name.c_str());
                        io.WriteValueDouble(value);
                        io.EndFieldWrite();
                        continue;
                    }
                    const size_t head = size_t(3 * io.FieldWidthForRecords());
                    // The string takes 5 bytes and its text, the double 9. "Model::n1" needs no
                    // extra room, because the "::" is stored as two other bytes: 5 + 9 + 9 = 23.
                    const size_t values = 5 + name.size() + 9;
                    // The 2 are the name length byte and 'P'. With 4-byte header fields the record
                    // of "Model::n1" takes 12 + 2 + 23 = 37 bytes.
                    const size_t total = head + 2 + values;
                    // used never passes room, so the subtraction cannot wrap. A record is not
                    // split: if it does not fit, a new run starts.
                    if (!run || total > room - used)
                    {
                        if (run) io.EndEncodedRecords(used);
                        // Asks for space for at least this record. How much was really given comes
                        // back in room.
                        run = io.BeginEncodedRecords(total, room, position);
                        ASSERT_NE(run, nullptr);
                        used = 0;
                        ++runs;
                    }
                    unsigned char* at = run + used;
                    // End offset, value count and list length. The end counts from the start of
                    // the file, so the run's position is added.
                    const uint64_t fields[3] = {position + used + total, 2, values};
                    // Copies the low 4 or 8 bytes of each 64-bit number, which are its first bytes
                    // on a little-endian host.
                    for (int f = 0; f < 3; ++f) std::memcpy(at + f * (head / 3), &fields[f], head / 3);
                    at[head] = 1;
                    at[head + 1] = 'P';
                    // Writes the string value as the usual call would, "Class::Name" change
                    // included. It fills 5 + name.size() bytes, so the 'D' lands directly behind
                    // it.
                    OzmIO::EncodeStringValue(name.c_str(), name.size(), at + head + 2);
                    at[total - 9] = 'D';
                    std::memcpy(at + total - 8, &value, 8);
                    used += total;
                }
                // The last run is ended before the block, so that the records are in place when
                // the block's null record follows.
                if (run) io.EndEncodedRecords(used);
                io.EndBlockWrite();
                io.EndFieldWrite();
            });
        };
        // The "Top" record whole; the file's head and foot carry the time.
        const std::string single = write(false);
        const std::string encoded = write(true);
        const size_t top = single.find("\x03Top");
        ASSERT_NE(top, std::string::npos);
        const size_t start = top - 3 * size_t(Width(type));
        // Starts at zero because the normal form copies just 4 of its 8 bytes.
        uint64_t end = 0;
        std::memcpy(&end, single.data() + start, size_t(Width(type)));
        // Both big strings lie inside "Top", so a smaller end would mean that the wrong bytes were
        // read as its offset.
        ASSERT_GT(end, start + 2 * 70000);
        ASSERT_EQ(encoded.size(), single.size());
        EXPECT_TRUE(encoded.compare(start, end - start, single, start, end - start) == 0);
        // Two runs start because of the big strings, so at least 4 means that the buffer's end was
        // crossed too. Fewer than 20 shows that records share runs instead of getting one each.
        EXPECT_GE(runs, 4);
        EXPECT_LT(runs, 20);
    }

    for (bool binary : {true, false})
    {
        OzmStatus status;
        MemoryStream stream;
        OzmIO io(OzmIO::BinaryNormal, status);
        OzmIOFileHeaderInfo info;
        info.mFileVersion = 7400;
        ASSERT_TRUE(io.CreateProjectOnStream(&stream, nullptr, nullptr, binary, false, &info));
        size_t room = 0;
        OzmUInt64 position = 0;
        // In a text file the call is refused even here, with no field open.
        if (!binary)
        {
            EXPECT_EQ(io.BeginEncodedRecords(16, room, position), nullptr);
        }
        io.BeginFieldWrite("Open");
        EXPECT_EQ(io.BeginEncodedRecords(16, room, position), nullptr);
        io.EndFieldWrite();
        io.CloseProject();
        // Unlike WriteEncodedValues in a text file, a refused run returns null and leaves the
        // status without an error, so a caller can fall back to the usual calls.
        EXPECT_FALSE(status.Error());
    }
}

namespace {
// Rows of three values picked from rows of four (a stride), across the
// writer's piece size; written one by one or as a run.
struct ValueRunCase
{
    const char* name;
    bool binary;
    // Scales the doubles, floats and ints together. The bools stay at four rows of four.
    int rows;
};

// googletest finds this by the argument's type, so it must stay in the same namespace as
// ValueRunCase.
void PrintTo(const ValueRunCase& c, std::ostream* out)
{
    *out << c.name;
}

class OzmIOValueRunWrite : public ::testing::TestWithParam<ValueRunCase>
{};

// Writes the same fields with WriteValueRun or with single calls, depending on run. The two
// branches of each field must pick the same elements, or the comparison fails for a reason outside
// the codec.
std::string WriteRows(const ValueRunCase& c, bool run)
{
    std::vector<double> doubles(size_t(c.rows) * 4);
    std::vector<float> floats(doubles.size());
    std::vector<int> ints(doubles.size());
    bool bools[4][4] = {};
    for (size_t i = 0; i < doubles.size(); ++i)
    {
        doubles[i] = double(i) * 0.1 - 7.0;
        floats[i] = float(doubles[i]);
        ints[i] = int(i) * 31 - 5000;
    }
    for (int i = 0; i < 16; ++i) bools[i / 4][i % 4] = i % 3 == 0;
    OzmStatus status;
    MemoryStream stream;
    {
        OzmIO io(OzmIO::BinaryNormal, status);
        OzmIOFileHeaderInfo info;
        info.mFileVersion = 5800;
        EXPECT_TRUE(io.CreateProjectOnStream(&stream, nullptr, nullptr, c.binary, false, &info));
        // The step from row to row in bytes, 4 * 8 = 32. Three doubles are taken and the fourth is
        // skipped.
        const size_t stride = 4 * sizeof(double);
        io.BeginFieldWrite("Doubles");
        if (run)
            io.WriteValueRun(c.rows, doubles.data(), 3, int(stride));
        else
            for (int r = 0; r < c.rows; ++r)
                for (int k = 0; k < 3; ++k) io.WriteValueDouble(doubles[size_t(4 * r + k)]);
        io.EndFieldWrite();
        io.BeginFieldWrite("Floats");
        // The floats lie side by side, so the run takes rows * 4 rows of one value, with the
        // default row length and step.
        if (run)
            io.WriteValueRun(c.rows * 4, floats.data());
        else
            for (float value : floats) io.WriteValueFloat(value);
        io.EndFieldWrite();
        io.BeginFieldWrite("Ints");
        // Two ints are taken from every four, with a step of 16 bytes.
        if (run)
            io.WriteValueRun(c.rows, ints.data(), 2, int(4 * sizeof(int)));
        else
            for (int r = 0; r < c.rows; ++r)
                for (int k = 0; k < 2; ++k) io.WriteValueInt(ints[size_t(4 * r + k)]);
        // A single value behind the run in the same field: the record's count and length must go
        // on from where the run left them.
        io.WriteValueString("after");
        io.EndFieldWrite();
        io.BeginFieldWrite("Bools");
        // Without a stride the rows are taken as adjacent, so the whole 4 by 4 array is written.
        if (run)
            io.WriteValueRun(4, &bools[0][0], 4);
        else
            for (const auto& row : bools)
                for (bool value : row) io.WriteValueBool(value);
        io.EndFieldWrite();
        io.WriteFieldString("Last", "last field");
        io.CloseProject();
    }
    EXPECT_FALSE(status.Error()) << status.GetErrorString();
    return stream.data;
}

// 2600 rows give 7800 doubles, which at 9 bytes each are 70200 bytes in the binary form.
const ValueRunCase kValueRunCases[] = {
    {"BinaryOneRow", true, 1},
    {"BinaryOnePieceExactly", true, 256},
    {"BinarySeveralPieces", true, 2600},
    {"TextSeveralRows", false, 40},
};
}  // namespace

// A run of values gives the bytes and record lengths the same values
// written one by one give, in pieces or not, in both forms of the file.
TEST_P(OzmIOValueRunWrite, SameBytesAsSingleValues)
{
    const ValueRunCase& c = GetParam();
    const std::string single = WriteRows(c, false);
    // Without any output the searches and the comparison below would have nothing to work on.
    ASSERT_FALSE(single.empty());
    const std::string run = WriteRows(c, true);
    // The header and footer hold the time of writing: the fields count.
    const size_t start = single.find("Doubles");
    const size_t end = single.find("last field");
    ASSERT_NE(start, std::string::npos);
    ASSERT_NE(end, std::string::npos);
    ASSERT_EQ(run.size(), single.size());
    EXPECT_TRUE(run.compare(start, end - start, single, start, end - start) == 0);
}

INSTANTIATE_TEST_SUITE_P(Forms, OzmIOValueRunWrite, ::testing::ValuesIn(kValueRunCases), OzmPrintedParamName());

namespace {
// Checks the headers of the block at `at` and of every block nested in it:
// each record ends where the next starts, its value list is as long and as
// many as its header says, and a nested block ends with a null record at
// the record's end. Gives the ints of the records named "Model", in order.
void CheckBlock(const std::string& file, size_t at, int width, std::vector<int>& models, int& wrong)
{
    // The size of a null record, which is also that of a record's head without its name.
    const size_t head = 3 * size_t(width) + 1;
    for (const Record& record : WalkBlock(file, at, width))
    {
        uint64_t count = 0;
        size_t value = record.listStart;
        const size_t listEnd = record.listStart + size_t(record.length);
        // Steps through the list value by value. The second condition keeps a wrong length from
        // leading past the end of the file.
        while (value < listEnd && value < file.size())
        {
            const char code = file[value];
            // A string takes 5 bytes and its text, an int 5. Any other code jumps by the whole
            // file size, which ends the loop past listEnd and so counts as wrong.
            value += code == 'S' ? 5 + size_t(Load(file, value + 1, 4)) : code == 'I' ? 5 : file.size();
            ++count;
        }
        if (value != listEnd || count != record.count || record.end > file.size()) ++wrong;
        // models and wrong are added to through all levels of the recursion, so the caller must
        // pass them empty and zero.
        if (record.name == "Model" && file[record.listStart] == 'I')
            models.push_back(int(Load(file, record.listStart + 1, 4)));
        // Bytes between the end of the list and the end of the record can only be a nested block,
        // so it is checked in the same way.
        if (listEnd < record.end)
        {
            CheckBlock(file, listEnd, width, models, wrong);
            if (file.substr(size_t(record.end) - head, head) != NullRecord(width)) ++wrong;
        }
    }
}
}  // namespace

// Records nested three deep, of sizes that end the codec's write buffer
// at every depth, some with values too long for the buffer: every header
// is filled in, whether the record was still in the buffer when it ended,
// kept there when the buffer went out, or already written.
TEST(OzmIOWrite, NestedRecordHeadersHoldAcrossWriteBufferEnds)
{
    const int models = 300;
    auto body = [&](OzmIO& io) {
        io.BeginFieldWrite("Objects");
        io.BeginBlockWrite();
        for (int m = 0; m < models; ++m)
        {
            io.BeginFieldWrite("Model");
            io.WriteValueInt(m);
            // Lengths run from 0 to 6, so every seventh model has an empty string.
            io.WriteValueString(std::string(size_t(m % 7), 'm').c_str());
            io.BeginBlockWrite();
            io.WriteFieldInt("Version", 232);
            io.BeginFieldWrite("Properties60");
            io.BeginBlockWrite();
            // Gives 10 to 59 properties, so p = 3 and p = 7, which the lengths below single out,
            // exist in every model.
            for (int p = 0; p < 10 + (m * 13) % 50; ++p)
            {
                io.BeginFieldWrite("Property");
                // Mostly short names; now and then one written past the
                // buffer, or a record longer than the buffer.
                const size_t length =
                    (m * 31 + p * 17) % 300 + (p == 7 && m % 11 == 0 ? 5000 : 0) + (p == 3 && m % 97 == 5 ? 70000 : 0);
                // For m = 0 and p = 7 the length is 119 + 5000 = 5119. The extra 70000 is added
                // for models 5, 102, 199 and 296.
                io.WriteValueString(std::string(length, char('a' + p % 26)).c_str());
                io.WriteValueInt(p);
                io.EndFieldWrite();
            }
            io.EndBlockWrite();
            io.EndFieldWrite();
            io.EndBlockWrite();
            io.EndFieldWrite();
        }
        io.EndBlockWrite();
        io.EndFieldWrite();
        io.WriteFieldInt("Tail", 1);
    };
    for (OzmIO::BinaryType type : {OzmIO::BinaryNormal, OzmIO::BinaryLarge})
    {
        SCOPED_TRACE(type == OzmIO::BinaryLarge ? "large" : "normal");
        const int width = Width(type);
        const std::string file = WriteFile(type, VersionFor(type), body);
        // Makes sure that the data is large enough to fill the write buffer many times; a smaller
        // body would not test what this is about.
        ASSERT_GT(file.size(), 1000000u);
        std::vector<int> found;
        int wrong = 0;
        // "Objects" has no values of its own, so its block begins where its value list would.
        CheckBlock(file, FindTopRecord(file, width, "Objects").listStart, width, found, wrong);
        EXPECT_EQ(wrong, 0);
        ASSERT_EQ(found.size(), size_t(models));
        // Each model wrote its own index, so a lost, repeated or misplaced record shows up as a
        // wrong number.
        for (int m = 0; m < models; ++m) EXPECT_EQ(found[size_t(m)], m);
        EXPECT_EQ(FindTopRecord(file, width, "Objects").end, FindTopRecord(file, width, "Tail").start);

        // A stream that stops taking bytes part way fails the write.
        OzmStatus status;
        // The stream gives out after 300000 bytes, while records are still open at several depths.
        const std::string cut = WriteFile(type, VersionFor(type), body, &status, 300000);
        EXPECT_EQ(status.GetCode(), OzmStatus::eFailure);
        EXPECT_EQ(std::string(status.GetErrorString()).rfind("Write error", 0), 0u) << status.GetErrorString();
        EXPECT_LE(cut.size(), 300000u);
    }
}
