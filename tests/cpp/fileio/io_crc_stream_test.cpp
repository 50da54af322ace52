/*
 * Tests a stream layer that computes a 32-bit CRC over the stream below it and, when closed in
 * write mode, appends the CRC's complement so that a reader can check the whole. Reading is tested
 * over memory, against fixed values and a bitwise reference; closing is tested on a file,
 * unbuffered and buffered.
 */
#include <gtest/gtest.h>

#include <string>

#include "base/memory_file.h"
#include "fileio/native/codec/io_crc_stream.h"
#include "support/temp_folder.h"

namespace {
// CRC-32/MPEG-2 one bit at a time, as the algorithm is defined.
OzmUInt32 BitwiseCrc(const std::string& bytes)
{
    OzmUInt32 crc = 0xFFFFFFFFu;
    for (unsigned char b : bytes)
    {
        // Each byte enters at the top, so its highest bit is handled first. Nothing is inverted at
        // the end; an empty input gives 0xFFFFFFFF.
        crc ^= OzmUInt32(b) << 24;
        for (int bit = 0; bit < 8; ++bit) crc = (crc & 0x80000000u) ? (crc << 1) ^ 0x04C11DB7u : crc << 1;
    }
    return crc;
}

// A CRC layer reading bytes from memory.
struct CrcOverMemory
{
    explicit CrcOverMemory(const std::string& bytes) : data(bytes)
    {
        EXPECT_TRUE(file.Open(data.data(), data.size()));
        auto* bottom = new OzmIOStream(0, nullptr, OzmIOStream::eClosed, false);
        bottom->AttachFile(&file);
        crc = std::make_unique<OzmIOCrcStream>(0, bottom, bottom->GetMode(), true);
    }
    // The reader is opened on these bytes, so they are declared first and destroyed last, after
    // the layer and the file.
    std::string data;
    OzmMemoryFileReader file;
    std::unique_ptr<OzmIOCrcStream> crc;
};

TEST(CrcStream, CheckValueAndTheAppendedComplement)
{
    CrcOverMemory digits("123456789");
    ASSERT_EQ(digits.crc->Seek(4), 0);
    EXPECT_EQ(digits.crc->ComputeCrc(), 0x0376E6E7u);
    EXPECT_EQ(digits.crc->Tell(), 4) << "the position is kept";
    EXPECT_FALSE(digits.crc->IsValid());

    // The four bytes are the complement of 0x0376E6E7, highest byte first. Feeding them in acts
    // like running 0xFFFFFFFF through 32 zero bits, whatever came before, so the residue does not
    // depend on the content.
    CrcOverMemory sealed(std::string("123456789") + "\xFC\x89\x19\x18");
    EXPECT_EQ(sealed.crc->ComputeCrc(), OzmIOCrcStream::kResidue);
    EXPECT_TRUE(sealed.crc->IsValid());

    CrcOverMemory damaged(std::string("123456788") + "\xFC\x89\x19\x18");
    EXPECT_FALSE(damaged.crc->IsValid());
}

TEST(CrcStream, LongInputsMatchTheBitwiseDefinition)
{
    std::string bytes(10000, 0);
    // The i / 7 term keeps the bytes from repeating every 256.
    for (size_t i = 0; i < bytes.size(); ++i) bytes[i] = char((i * 131 + i / 7) & 0xff);
    for (size_t size : {0, 1, 4095, 4096, 4097, 10000})
    {
        SCOPED_TRACE(size);
        CrcOverMemory over(bytes.substr(0, size));
        EXPECT_EQ(over.crc->ComputeCrc(), BitwiseCrc(bytes.substr(0, size)));
    }
}

struct CloseCase
{
    bool buffered;
    bool appended;
};

std::ostream& operator<<(std::ostream& out, const CloseCase& c)
{
    return out << (c.buffered ? "buffered" : "plain");
}

class CrcStreamClose : public ::testing::TestWithParam<CloseCase>
{};

TEST_P(CrcStreamClose, WriteModeAppendsTheComplementWhenItCanReadBack)
{
    const CloseCase& c = GetParam();
    TempFolder folder;
    std::string path = folder / "sealed";
    {
        auto* bottom = new OzmIOStream(0, nullptr, OzmIOStream::eClosed, false);
        ASSERT_TRUE(bottom->Open(path.c_str(), 4, true, c.buffered ? 8 : 0));
        OzmIOCrcStream writer(0, bottom, bottom->GetMode(), true);
        ASSERT_EQ(writer.Write("12345", 5), 5u);
        ASSERT_EQ(writer.Write("6789", 4), 4u);
        EXPECT_FALSE(writer.IsValid()) << "write mode";
        // Close returns false when the CRC could not be appended, though the nine data bytes still
        // reach the file.
        EXPECT_EQ(writer.Close(), c.appended);
    }
    if (!c.appended)
    {
        // A buffered file cannot be read back while written: no wrong CRC.
        EXPECT_EQ(ReadBytes(path), "123456789");
        return;
    }
    EXPECT_EQ(ReadBytes(path), std::string("123456789") + "\xFC\x89\x19\x18");

    auto* bottom = new OzmIOStream(0, nullptr, OzmIOStream::eClosed, false);
    OzmIOCrcStream reader(0, bottom, OzmIOStream::eRead, true);
    // Opened after the layer was built on it, so the layer has to read the bottom stream only when
    // IsValid is called.
    ASSERT_TRUE(bottom->Open(path.c_str(), 1, true, 8));
    EXPECT_TRUE(reader.IsValid());
}

INSTANTIATE_TEST_SUITE_P(Bottom, CrcStreamClose, ::testing::Values(CloseCase{false, true}, CloseCase{true, false}),
                         [](const auto& p) { return std::string(p.param.buffered ? "Buffered" : "Plain"); });
}  // namespace
