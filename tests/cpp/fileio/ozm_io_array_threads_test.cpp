// Compressed arrays made and read by several threads: each array stays one
// zlib stream that zlib alone inflates, the file's bytes do not depend on
// the number of threads, a read never trusts how a stream looks, damage is
// reported as before, and the worker threads never call the allocation
// hooks.

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <string>
#include <thread>
#include <vector>
#include <zlib.h>

#include "base/alloc.h"
#include "cpp/fileio/ozm_io_test_util.h"
#include "fileio/native/codec/ozm_io.h"
#include "fileio/native/codec/ozm_io_compressor.h"
#include "support/param_names.h"

using namespace ozmio_test;

namespace {
// The codec's thread setting for the life of the object.
class UseThreads
{
public:
    // mSaved is filled in the initializer list, before the body sets the new count, so the
    // destructor puts back the earlier setting and scopes can nest. Declare it ahead of any OzmIO
    // that should work under it, because locals are destroyed in reverse order.
    explicit UseThreads(int threads) : mSaved(OzmIOGetArrayThreads()) { OzmIOSetArrayThreads(threads); }
    ~UseThreads() { OzmIOSetArrayThreads(mSaved); }

private:
    int mSaved;
};

// The many-thread end of the comparisons. The tests run the same work with 1 thread and with this
// many and expect equal results.
constexpr int kMany = 8;

// Runs body against a project in memory and returns the bytes written. A failed create or a codec
// error is recorded as a test failure, but the function still returns whatever reached the stream,
// so callers go on with that.
std::string WriteFile(const std::function<void(OzmIO&)>& body, int level = 3, bool compress = true)
{
    OzmStatus status;
    MemoryStream stream;
    {
        // io takes status and the address of stream, so it lives in an inner scope: it is closed
        // and destroyed before the status is checked and the data copied out.
        OzmIO io(OzmIO::BinaryLarge, status);
        io.SetVersion7Mode(true);
        OzmIOFileHeaderInfo info;
        info.mFileVersion = 7700;
        EXPECT_TRUE(io.CreateProjectOnStream(&stream, nullptr, nullptr, true, false, &info));
        io.SetCompressArrays(compress);
        io.SetCompressionLevel(level);
        body(io);
        io.CloseProject();
    }
    EXPECT_FALSE(status.Error()) << status.GetErrorString();
    return stream.data;
}

struct Opened
{
    // Opening can fail without ending the test here, since a constructor cannot use ASSERT. The
    // result goes to ok, which callers assert before they read anything.
    explicit Opened(const std::string& bytes) : stream(bytes), io(OzmIO::BinaryLarge, status)
    {
        io.SetVersion7Mode(true);
        ok = io.OpenProjectOnStream(&stream, nullptr, nullptr);
    }
    // Members are initialized in declaration order and destroyed in reverse. io is built from
    // status and later reads from stream, so both must stay declared above it.
    OzmStatus status;
    MemoryStream stream;
    OzmIO io;
    bool ok = false;
};

// One array value of a record: where its 12-byte header starts, and its
// data as stored.
struct StoredArray
{
    std::string field;
    // Offset in the file of the first header byte, which is one past the type letter. The data
    // starts 12 bytes further on.
    size_t header = 0;
    // Number of elements, not bytes, and not the stored length of the data.
    uint32_t count = 0;
    bool compressed = false;
    std::string data;
};

// The arrays of the records of the block at `at` (one value each).
std::vector<StoredArray> ArraysOf(const std::string& file, size_t at)
{
    std::vector<StoredArray> arrays;
    for (const Record& record : WalkBlock(file, at, 8))
    {
        // Skips records that do not hold exactly one value, and those whose type letter is not one
        // of the six array letters. The letter is the first byte of the value list.
        if (record.count != 1 || std::string("bcilfd").find(file.at(record.listStart)) == std::string::npos) continue;
        StoredArray array;
        array.field = record.name;
        array.header = record.listStart + 1;
        // Header layout as read here: bytes 0 to 3 hold the element count, byte 4 is 1 for
        // compressed data, bytes 5 to 7 hold the high part of the stored length and bytes 8 to 11
        // the low part. A high part of 1 and a low part of 16 give 4294967296 + 16 bytes.
        array.count = uint32_t(Load(file, array.header, 4));
        array.compressed = file.at(array.header + 4) == 1;
        uint64_t bytes = Load(file, array.header + 8, 4) | (Load(file, array.header + 5, 3) << 32);
        array.data = file.substr(array.header + 12, size_t(bytes));
        arrays.push_back(array);
    }
    return arrays;
}

// Inflates with plain zlib, independent of the codec. length goes in as the room available and
// comes back as the bytes produced: a stream holding more than size fails the Z_OK check, one
// holding less fails the length check.
std::string Inflated(const std::string& stream, size_t size)
{
    std::string out(size, '\0');
    uLongf length = uLongf(size);
    int result = uncompress(reinterpret_cast<Bytef*>(out.data()), &length,
                            reinterpret_cast<const Bytef*>(stream.data()), uLong(stream.size()));
    EXPECT_EQ(result, Z_OK);
    EXPECT_EQ(length, uLongf(size));
    return out;
}

// Copies the elements' memory as it stands, so T must be a plain type in contiguous storage.
// std::vector<bool> would not do, which is why Sample keeps its bools as unsigned char.
template <class T>
std::string Bytes(const std::vector<T>& values)
{
    return std::string(reinterpret_cast<const char*>(values.data()), values.size() * sizeof(T));
}

// Arrays of every element type, most of them several blocks long, one
// written from spaced rows, one exactly four blocks, one a single stream.
struct Sample
{
    std::vector<double> smooth;   // 2.4 MB
    std::vector<double> points;   // rows of four, written as three
    std::vector<int> indices;     // exactly four blocks
    std::vector<int> small;       // one block
    std::vector<float> floats;    // an odd size
    std::vector<char> bytes;      // barely compressible
    std::vector<OzmInt64> longs;  // just over one block
    std::vector<unsigned char> bools;

    Sample()
    {
        smooth.resize(300000);
        // Truncating to a whole number before dividing leaves values with two decimals at most.
        // For i = 1, sin(0.001) * 1e4 is just under 10, becomes 9 and is stored as 0.09.
        for (size_t i = 0; i < smooth.size(); ++i) smooth[i] = double(int64_t(std::sin(double(i) * 0.001) * 1e4)) / 1e2;
        points.resize(4 * 100000);
        // The fourth value of each row is filler that the stride must skip. The first row is 0,
        // 0.5, 1.0, 99.0, and 99.0 must not be packed.
        for (size_t i = 0; i < points.size(); ++i) points[i] = i % 4 == 3 ? 99.0 : double(i % 1000) * 0.5;
        // 262144 ints of four bytes are 1048576 bytes. The size matters: one element more or less
        // and the array would no longer end exactly on a block boundary.
        indices.resize(262144);
        // Makes overlapping triples: 0, 1, 2, then 1, 2, 3, then 2, 3, 4.
        for (size_t i = 0; i < indices.size(); ++i) indices[i] = int((i / 3) % 50000 + i % 3);
        small.resize(5000);
        for (size_t i = 0; i < small.size(); ++i) small[i] = int(i % 17);
        floats.resize(70013);
        for (size_t i = 0; i < floats.size(); ++i) floats[i] = float(i % 251) * 0.25f;
        bytes.resize(600007);
        uint32_t state = 12345;
        // A generator with a fixed seed, so every run writes the same bytes. The unsigned product
        // wraps by design, and the top byte of the state is the one used.
        for (char& b : bytes) b = char((state = state * 1103515245u + 12345u) >> 24);
        longs.resize(32769);
        // The shift leaves the low 32 bits zero, so a value cut to 32 bits anywhere on the way
        // would come back as 0. Element 1 is 8589934592.
        for (size_t i = 0; i < longs.size(); ++i) longs[i] = OzmInt64(i) << 33;
        bools.resize(300001);
        for (size_t i = 0; i < bools.size(); ++i) bools[i] = (i % 5) == 0;
    }

    // What each field holds once packed, in field order.
    std::vector<std::string> Packed() const
    {
        // Drops the filler from points: 100000 rows of four become 300000 doubles, 2400000 bytes.
        std::vector<double> xyz;
        for (size_t row = 0; row < points.size() / 4; ++row)
            for (int c = 0; c < 3; ++c) xyz.push_back(points[row * 4 + size_t(c)]);
        // This order is a contract with Write, which must write the fields in the same sequence,
        // and with Check, which refers to the entries by index.
        return {Bytes(smooth), Bytes(xyz),   Bytes(indices), Bytes(small),
                Bytes(floats), Bytes(bytes), Bytes(longs),   Bytes(bools)};
    }

    void Write(OzmIO& io) const
    {
        auto field = [&](const char* name, const std::function<void()>& value) {
            io.BeginFieldWrite(name);
            value();
            io.EndFieldWrite();
        };
        field("Smooth", [&] { io.WriteArrayDouble(int(smooth.size()), smooth.data()); });
        // The count is in rows, 100000, not in doubles. Three values are taken from each row, and
        // the next row starts 32 bytes after the last.
        field("Points", [&] { io.WriteArrayDouble(int(points.size() / 4), points.data(), 3, 4 * sizeof(double)); });
        field("Indices", [&] { io.WriteArrayInt(int(indices.size()), indices.data()); });
        field("Small", [&] { io.WriteArrayInt(int(small.size()), small.data()); });
        field("Floats", [&] { io.WriteArrayFloat(int(floats.size()), floats.data()); });
        field("Bytes", [&] { io.WriteArrayByte(int(bytes.size()), bytes.data()); });
        field("Longs", [&] { io.WriteArrayInt64(int(longs.size()), longs.data()); });
        field("Bools", [&] { io.WriteArrayBool(int(bools.size()), reinterpret_cast<const bool*>(bools.data())); });
    }

    // Reads every field back and compares with what was written.
    void Check(OzmIO& io) const
    {
        std::vector<std::string> packed = Packed();
        // An ASSERT inside this lambda leaves the lambda alone, so after one field fails the
        // remaining ones are still tried.
        auto read = [&](const char* name, size_t index, auto reader) {
            ASSERT_TRUE(io.BeginFieldRead(name)) << name;
            int count = -1;
            const void* values = reader(count);
            // Must come before the count is used as a divisor, since a failed read reports a count
            // of 0.
            ASSERT_NE(values, nullptr) << name;
            const std::string& expected = packed[index];
            // Asks that count divide the byte size evenly, which holds whether a reader counts
            // rows or single values. For Points, 2400000 / 100000 is 24, and 100000 * 24 gives the
            // size back.
            ASSERT_EQ(size_t(count) * (expected.size() / size_t(count)), expected.size()) << name;
            EXPECT_EQ(std::memcmp(values, expected.data(), expected.size()), 0) << name;
            io.EndFieldRead();
        };
        read("Smooth", 0, [&](int& n) { return io.ReadArrayDouble(n); });
        read("Points", 1, [&](int& n) { return io.ReadArrayDouble(n); });
        read("Indices", 2, [&](int& n) { return io.ReadArrayInt(n); });
        read("Small", 3, [&](int& n) { return io.ReadArrayInt(n); });
        read("Floats", 4, [&](int& n) { return io.ReadArrayFloat(n); });
        read("Bytes", 5, [&](int& n) { return io.ReadArrayByte(n); });
        read("Longs", 6, [&](int& n) { return io.ReadArrayInt64(n); });
        read("Bools", 7, [&](int& n) { return io.ReadArrayBool(n); });
    }
};

// Built on first use and then shared by the tests. It is const, so no test can change what another
// compares with.
const Sample& TheSample()
{
    static const Sample sample;
    return sample;
}

// The array values of the section's top level as stored, header and data.
std::string StoredValues(const std::string& file)
{
    // Joins just the headers and stored data of the arrays, so the comparison between thread
    // counts covers those bytes and leaves the rest of the file out.
    std::string values;
    for (const StoredArray& array : ArraysOf(file, SectionStart(file, 8)))
        values += file.substr(array.header, 12) + array.data;
    return values;
}

// The parameter is the compression level the file is written with.
class OzmIOArrayLevels : public ::testing::TestWithParam<int>
{};

// The file written with one thread becomes the reference for those written with 2 and 8. Every
// file is then inflated by zlib and read back with 1 and with 8 threads, so each pairing of writer
// and reader counts is covered.
TEST_P(OzmIOArrayLevels, SameBytesWhateverTheThreadsAndZlibInflatesEachArray)
{
    const Sample& sample = TheSample();
    const std::vector<std::string> packed = sample.Packed();
    std::string first;
    for (int threads : {1, 2, kMany})
    {
        SCOPED_TRACE("written with " + std::to_string(threads) + " threads");
        std::string file;
        {
            // Scoped to the write alone, so the writer's count is gone before the readers set
            // theirs.
            UseThreads use(threads);
            file = WriteFile([&](OzmIO& io) { sample.Write(io); }, GetParam());
        }
        // Compared inside EXPECT_TRUE rather than with EXPECT_EQ, which would print megabytes of
        // binary data on a failure.
        if (first.empty())
            first = StoredValues(file);
        else
            EXPECT_TRUE(StoredValues(file) == first) << "the written bytes depend on the number of threads";

        std::vector<StoredArray> arrays = ArraysOf(file, SectionStart(file, 8));
        // An ASSERT, because the loop below uses the same index for both lists.
        ASSERT_EQ(arrays.size(), packed.size());
        for (size_t i = 0; i < arrays.size(); ++i)
        {
            ASSERT_TRUE(arrays[i].compressed) << arrays[i].field;
            EXPECT_TRUE(Inflated(arrays[i].data, packed[i].size()) == packed[i]) << arrays[i].field;
        }
        for (int readers : {1, kMany})
        {
            SCOPED_TRACE("read with " + std::to_string(readers) + " threads");
            UseThreads use(readers);
            Opened opened(file);
            ASSERT_TRUE(opened.ok);
            sample.Check(opened.io);
            EXPECT_FALSE(opened.status.Error()) << opened.status.GetErrorString();
        }
    }
}

// Level 0 makes zlib store the data without shrinking it. The result is still a zlib stream, and
// the test expects the header to mark it compressed there too.
INSTANTIATE_TEST_SUITE_P(Levels, OzmIOArrayLevels, ::testing::Values(0, 1, 6),
                         [](const ::testing::TestParamInfo<int>& param) {
                             return "level" + std::to_string(param.param);
                         });

// A file holding the stream as a byte array of count elements: written
// raw, then marked compressed with the count of the bytes it inflates to.
std::string FileWithStream(const std::string& stream, size_t inflated)
{
    // The 3 repeats the default level, just so that compress can be passed as false. Raw writing
    // puts the stream into the file unchanged.
    std::string file = WriteFile(
        [&](OzmIO& io) {
            io.BeginFieldWrite("Stream");
            io.WriteArrayByte(int(stream.size()), stream.data());
            io.EndFieldWrite();
        },
        3, false);
    // Only the count and the compressed mark are patched. The stored length already equals the
    // size of the stream and has to stay.
    size_t header = FindTopRecord(file, 8, "Stream").listStart + 1;
    Store(file, header, inflated, 4);
    file.at(header + 4) = 1;
    return file;
}

// A zlib stream laid out as the codec lays out one made in blocks: an
// opening empty stored block, and after each block an empty stored block
// beyond the flush's own. With history kept (a sync flush) a block may
// refer back into the one before.
std::string BlockLaidStream(const std::string& data, size_t blockSize, int level, bool keepHistory)
{
    // data must not be empty: the final block and the checksum come from the Z_FINISH call in the
    // loop, which would then never run.
    z_stream stream;
    std::memset(&stream, 0, sizeof(stream));
    EXPECT_EQ(deflateInit(&stream, level), Z_OK);
    std::string out;
    std::vector<unsigned char> buffer(deflateBound(&stream, uLong(blockSize)) + 64);
    auto run = [&](const char* input, size_t size, int flush) {
        // zlib declares next_in without const but does not write through it, so the cast is
        // harmless.
        stream.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(input));
        stream.avail_in = uInt(size);
        // A completely filled buffer may mean that more output is waiting, so deflate is called
        // again with the same flush until it leaves room.
        do {
            stream.next_out = buffer.data();
            stream.avail_out = uInt(buffer.size());
            deflate(&stream, flush);
            out.append(reinterpret_cast<const char*>(buffer.data()), buffer.size() - stream.avail_out);
        } while (stream.avail_out == 0);
    };
    // The length is given because the bytes begin with zeros, at which a plain literal would end.
    // They are a block header byte, a length of 0 and that length's complement.
    const std::string empty("\x00\x00\x00\xff\xff", 5);
    run(nullptr, 0, Z_SYNC_FLUSH);  // the header and an empty stored block
    // Skips the two bytes of the zlib header.
    EXPECT_EQ(out.substr(2), empty);
    for (size_t at = 0; at < data.size(); at += blockSize)
    {
        size_t size = std::min(blockSize, data.size() - at);
        bool last = at + size == data.size();
        // A full flush makes deflate forget its history, so the next block can be inflated alone.
        // A sync flush keeps it, and the next block may then need bytes from this one.
        run(data.data() + at, size, last ? Z_FINISH : keepHistory ? Z_SYNC_FLUSH : Z_FULL_FLUSH);
        // A flush ends on a byte boundary, so whole bytes can be appended by hand, and an empty
        // block adds nothing to the checksum. Together with the flush's own 00 00 ff ff this gives
        // the nine-byte boundary that LayoutData and the damage test use. After the last block the
        // stream is finished and nothing may follow.
        if (!last) out += empty;
    }
    deflateEnd(&stream);
    return out;
}

struct LayoutCase
{
    const char* label;
    // Turns the given data into a zlib stream with this layout.
    std::function<std::string(const std::string&)> stream;
};

// The parameter is an index into LayoutCases().
class OzmIOArrayLayouts : public ::testing::TestWithParam<int>
{};

std::vector<LayoutCase> LayoutCases()
{
    const size_t block = OzmIOArrayCodec::kBlockSize;
    // The layouts range from one that looks like the codec's own but has dependent blocks to one
    // with no boundaries at all. Level 0 copies the data as it is, so boundary bytes within the
    // data turn up in the stream where no block ends.
    return {{"blocks that refer back across each boundary",
             [block](const std::string& data) { return BlockLaidStream(data, block, 1, true); }},
            {"independent blocks of another size",
             [](const std::string& data) { return BlockLaidStream(data, 100000, 1, false); }},
            {"boundary bytes inside stored data",
             [block](const std::string& data) { return BlockLaidStream(data, block, 0, false); }},
            {"a plain stream", [](const std::string& data) {
                 // Allocated for the worst case, then cut to the length compress2 reports.
                 std::string out(compressBound(uLong(data.size())), '\0');
                 uLongf length = uLongf(out.size());
                 compress2(reinterpret_cast<Bytef*>(out.data()), &length, reinterpret_cast<const Bytef*>(data.data()),
                           uLong(data.size()), 6);
                 out.resize(length);
                 return out;
             }}};
}

// Data whose runs repeat across block boundaries, with the bytes of a block
// boundary scattered through it.
std::string LayoutData()
{
    std::string data;
    const std::string boundary("\x00\x00\xff\xff\x00\x00\x00\xff\xff", 9);
    for (int i = 0; data.size() < 5 * OzmIOArrayCodec::kBlockSize + 1234; ++i)
    {
        // Neighbouring runs differ just in their number, so deflate finds matches close by, also
        // on the far side of a block boundary.
        data += "run " + std::to_string(i % 4000) + ";";
        // First at i = 17, then once every 9000 runs.
        if (i % 9000 == 17) data += boundary;
    }
    return data;
}

TEST_P(OzmIOArrayLayouts, ReadsWhatZlibReads)
{
    const LayoutCase test = LayoutCases()[size_t(GetParam())];
    const std::string data = LayoutData();
    const std::string stream = test.stream(data);
    // Proves the stream with zlib first, so that a later failure points at the codec and not at
    // the way the test built its input.
    ASSERT_TRUE(Inflated(stream, data.size()) == data);
    const std::string file = FileWithStream(stream, data.size());
    for (int threads : {1, kMany})
    {
        SCOPED_TRACE(std::to_string(threads) + " threads");
        UseThreads use(threads);
        Opened opened(file);
        ASSERT_TRUE(opened.ok);
        ASSERT_TRUE(opened.io.BeginFieldRead("Stream"));
        int count = 0;
        const char* values = opened.io.ReadArrayByte(count);
        // Stops here on a wrong count, before data.size() bytes are copied from values.
        ASSERT_EQ(size_t(count), data.size());
        EXPECT_TRUE(std::string(values, data.size()) == data);
        EXPECT_FALSE(opened.status.Error()) << opened.status.GetErrorString();
    }
}

// The end of the range is the number of cases, so a layout added to LayoutCases is run without a
// change here.
INSTANTIATE_TEST_SUITE_P(Layouts, OzmIOArrayLayouts, ::testing::Range(0, int(LayoutCases().size())),
                         [](const ::testing::TestParamInfo<int>& param) {
                             return OzmParamName(size_t(param.param), LayoutCases()[size_t(param.param)].label);
                         });

// Damage to an array made in blocks reads as an empty array with the
// codec's usual complaint, whatever the number of threads.
struct DamageCase
{
    const char* label;
    // Changes the file in place. header is the offset of the array's 12-byte header, length the
    // stored size of its stream.
    std::function<void(std::string& file, size_t header, size_t length)> damage;
};

TEST(OzmIOArrayBlocks, DamageIsReportedAsBefore)
{
    std::vector<int> values(700000);
    for (size_t i = 0; i < values.size(); ++i) values[i] = int((i * 2654435761u) >> 12);
    const std::string file = WriteFile([&](OzmIO& io) {
        io.BeginFieldWrite("Values");
        io.WriteArrayInt(int(values.size()), values.data());
        io.EndFieldWrite();
    });
    const DamageCase cases[] = {
        {"a byte in a middle block",
         [](std::string& f, size_t header, size_t length) { f.at(header + 12 + length / 2) ^= 0x40; }},
        {"the checksum", [](std::string& f, size_t header, size_t length) { f.at(header + 12 + length - 2) ^= 0x01; }},
        {"a boundary's extra empty block",
         [](std::string& f, size_t header, size_t length) {
             const std::string boundary("\x00\x00\xff\xff\x00\x00\x00\xff\xff", 9);
             // Starts a third of the way in to find a boundary between blocks, not the empty block
             // at the opening. If none is found, npos fails the ASSERT below.
             size_t at = f.find(boundary, header + 12 + length / 3);
             ASSERT_LT(at, header + 12 + length);
             // Byte 8 is the last byte of the extra block's complemented length. With fe in place
             // of ff it no longer matches the length of 0, which makes the block invalid.
             f.at(at + 8) = '\xfe';
         }},
        {"a count above the stream's content",
         [&](std::string& f, size_t header, size_t) { Store(f, header, values.size() + 1, 4); }},
        {"a count below the stream's content",
         [&](std::string& f, size_t header, size_t) { Store(f, header, values.size() - 65536, 4); }},
    };
    const size_t header = FindTopRecord(file, 8, "Values").listStart + 1;
    const size_t length = size_t(Load(file, header + 8, 4));
    // Guards the premise of the test: 2800000 bytes must span more than two blocks, or there would
    // be no middle block or boundary to damage.
    ASSERT_GT(size_t(values.size()) * 4, 2 * OzmIOArrayCodec::kBlockSize);
    for (const DamageCase& test : cases)
        for (int threads : {1, kMany})
        {
            SCOPED_TRACE(std::string(test.label) + ", " + std::to_string(threads) + " threads");
            // A fresh copy for each run, so that damages do not add up.
            std::string damaged = file;
            test.damage(damaged, header, length);
            UseThreads use(threads);
            Opened opened(damaged);
            // Opening still succeeds, as the damage lies within one array and shows when that
            // array is read.
            ASSERT_TRUE(opened.ok);
            ASSERT_TRUE(opened.io.BeginFieldRead("Values"));
            // Starts at -1 so that the 0 expected below must have been set by the read.
            int count = -1;
            EXPECT_EQ(opened.io.ReadArrayInt(count), nullptr);
            EXPECT_EQ(count, 0);
            EXPECT_EQ(opened.status.GetCode(), OzmStatus::eInvalidFile);
            EXPECT_NE(std::string(opened.status.GetErrorString()).find("compressed stream"), std::string::npos)
                << opened.status.GetErrorString();
        }
}

// Several compressed arrays in one block are inflated ahead of their reads;
// reads in any order, repeated or left out, see their own values, and a
// damaged one still says why when it is read.
TEST(OzmIOArrayBlocks, ArraysOfABlockReadInAnyOrder)
{
    constexpr int kArrays = 12;
    std::vector<std::vector<int>> arrays(kArrays);
    for (int a = 0; a < kArrays; ++a)
    {
        // Lengths run from 6000 to 17000 ints and differ for each array. So does the step between
        // values: element 1 is 3 in A0 and 4 in A1. An array handed out under the wrong name would
        // therefore show.
        arrays[size_t(a)].resize(size_t(6000 + 1000 * a));
        for (size_t i = 0; i < arrays[size_t(a)].size(); ++i) arrays[size_t(a)][i] = int(i * size_t(a + 3) % 1009);
    }
    const std::string file = WriteFile([&](OzmIO& io) {
        for (const char* node : {"First", "Second"})
        {
            io.BeginFieldWrite(node);
            io.BeginBlockWrite();
            for (int a = 0; a < kArrays; ++a)
            {
                io.BeginFieldWrite(("A" + std::to_string(a)).c_str());
                io.WriteArrayInt(int(arrays[size_t(a)].size()), arrays[size_t(a)].data());
                io.EndFieldWrite();
            }
            io.EndBlockWrite();
            io.EndFieldWrite();
        }
    });
    // The second node's fifth array, damaged.
    std::string damaged = file;
    {
        Record second = FindTopRecord(damaged, 8, "Second");
        // The node's nested records begin where its own value list ends.
        std::vector<StoredArray> stored = ArraysOf(damaged, second.listStart + size_t(second.length));
        ASSERT_EQ(stored.size(), size_t(kArrays));
        ASSERT_TRUE(stored[5].compressed);
        // Index 5 is the array named A5, the name looked for in the error message below.
        damaged.at(stored[5].header + 12 + stored[5].data.size() / 2) ^= 0x20;
    }
    for (bool damage : {false, true})
        for (int threads : {1, kMany})
        {
            SCOPED_TRACE(std::string(damage ? "damaged" : "intact") + ", " + std::to_string(threads) + " threads");
            UseThreads use(threads);
            Opened opened(damage ? damaged : file);
            ASSERT_TRUE(opened.ok);
            OzmIO& io = opened.io;
            auto check = [&](int a, bool damagedNode) {
                ASSERT_TRUE(io.BeginFieldReadAt(("A" + std::to_string(a)).c_str(), 0));
                int count = -1;
                const int* values = io.ReadArrayInt(count);
                // The field is closed before the values are compared, so the returned pointer has
                // to stay valid beyond EndFieldRead.
                io.EndFieldRead();
                if (damage && damagedNode && a == 5)
                {
                    EXPECT_EQ(values, nullptr);
                    return;
                }
                ASSERT_EQ(size_t(count), arrays[size_t(a)].size()) << a;
                EXPECT_EQ(std::memcmp(values, arrays[size_t(a)].data(), size_t(count) * 4), 0) << a;
            };
            // First node: backwards, every other one, one of them twice.
            ASSERT_TRUE(io.BeginFieldRead("First") && io.BeginBlockRead());
            // Reads A11, A9, A7, A5, A3 and A1. The even ones are never asked for, and A3 is then
            // read a second time.
            for (int a = kArrays - 1; a >= 0; a -= 2) check(a, false);
            check(3, false);
            io.EndBlockRead();
            io.EndFieldRead();
            ASSERT_TRUE(io.BeginFieldRead("Second") && io.BeginBlockRead());
            // When A5 is damaged, A6 to A11 must still read correctly after its error.
            for (int a = 0; a < kArrays; ++a) check(a, true);
            io.EndBlockRead();
            if (damage)
            {
                EXPECT_EQ(opened.status.GetCode(), OzmStatus::eInvalidFile);
                EXPECT_NE(std::string(opened.status.GetErrorString()).find("'A5'"), std::string::npos)
                    << opened.status.GetErrorString();
            }
            else
                EXPECT_FALSE(opened.status.Error()) << opened.status.GetErrorString();
        }
}

// Hooks that note any call made off the thread that installed them.
class ThreadCheckingHooks
{
public:
    // The owner and the counter are set before the hooks go in, so the very first hooked call is
    // judged against the right thread.
    ThreadCheckingHooks() : mSaved(OzmGetMemoryHooks())
    {
        sOwner = std::this_thread::get_id();
        sForeign = 0;
        // The order follows the fields of OzmMemoryHooks: free comes first, ahead of the three
        // that allocate.
        OzmSetMemoryHooks({&Free, &Malloc, &Calloc, &Realloc});
    }
    ~ThreadCheckingHooks() { OzmSetMemoryHooks(mSaved); }
    static int Foreign() { return sForeign.load(); }

private:
    // Counts and does not fail on the spot, since it may run on a worker thread. The test checks
    // the total at the end.
    static void Note()
    {
        if (std::this_thread::get_id() != sOwner) ++sForeign;
    }
    static void* Malloc(size_t size) { return Note(), std::malloc(size); }
    static void* Calloc(size_t count, size_t size) { return Note(), std::calloc(count, size); }
    static void* Realloc(void* block, size_t size) { return Note(), std::realloc(block, size); }
    static void Free(void* block)
    {
        Note();
        std::free(block);
    }
    // The hooks are plain functions with no object to refer to, so their state is static and one
    // instance at a time can be active. The counter is atomic because several threads may raise it
    // at once.
    static inline std::thread::id sOwner;
    static inline std::atomic<int> sForeign;
    OzmMemoryHooks mSaved;
};

TEST(OzmIOArrayBlocks, WorkerThreadsNeverCallTheAllocationHooks)
{
    // The sample is fetched before the hooks are installed, so building it is not part of what
    // they watch.
    const Sample& sample = TheSample();
    // 80000 bytes, far less than the larger sample arrays. Three of these in a row give the reader
    // several smaller arrays to work on ahead.
    std::vector<int> mid(20000, 7);
    UseThreads use(kMany);
    ThreadCheckingHooks hooks;
    const std::string file = WriteFile([&](OzmIO& io) {
        sample.Write(io);
        for (const char* name : {"M0", "M1", "M2"})
        {
            io.BeginFieldWrite(name);
            io.WriteArrayInt(int(mid.size()), mid.data());
            io.EndFieldWrite();
        }
    });
    {
        // The inner scope closes the reader before the count is checked, so calls made during its
        // destruction are included.
        Opened opened(file);
        ASSERT_TRUE(opened.ok);
        sample.Check(opened.io);
        int count = 0;
        // M0 and M2 are left unread, so whatever was prepared for them has to be released without
        // a hook call from another thread as well.
        ASSERT_TRUE(opened.io.BeginFieldRead("M1"));
        ASSERT_NE(opened.io.ReadArrayInt(count), nullptr);
        EXPECT_EQ(count, 20000);
    }
    EXPECT_EQ(ThreadCheckingHooks::Foreign(), 0);
}
}  // namespace
