/*
 * Tests a stream layer that enciphers a body in 16-byte blocks on top of another stream and leaves
 * the plain bytes before a base offset alone. The parameterised fixture runs the block tests over
 * an application's stream in memory and over a real file, opening one bottom stream and putting a
 * fresh layer on it whenever a body is opened again. Many tests write through one layer, then read
 * back through another or look at the raw bytes. The layer holds a changed block until it is left,
 * so several checks follow when this pending block reaches the stream below, and a counting stream
 * makes such transfers visible.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "base/memory_file.h"
#include "base/user_stream.h"
#include "fileio/native/codec/io_cipher_stream.h"
#include "support/counting_hooks.h"
#include "support/param_names.h"
#include "support/temp_folder.h"

namespace {
const OzmUInt8 kKey[16] = {0x3a, 0x11, 0xc4, 0x07, 0x9e, 0x52, 0x6b, 0xf0,
                           0x18, 0x2d, 0xe5, 0x73, 0x40, 0xb9, 0x86, 0x0c};

// Byte i is i * 37 + seed * 11 + 5 modulo 256, so seed 0 gives 5, 42, 79 and so on. As 37 is odd,
// the sequence repeats only after 256 bytes, and a block that lands in the wrong place within that
// span shows up.
std::string Pattern(size_t size, int seed = 0)
{
    std::string bytes(size, 0);
    for (size_t i = 0; i < size; ++i) bytes[i] = char((i * 37 + size_t(seed) * 11 + 5) & 0xff);
    return bytes;
}

// Takes two digits at a time: "9F58" gives the bytes 0x9F and 0x58. A lone last digit is dropped,
// and a pair such as "xy" makes std::stoi throw.
std::string FromHex(const char* hex)
{
    std::string bytes;
    for (; hex[0] && hex[1]; hex += 2) bytes += char(std::stoi(std::string(hex, 2), nullptr, 16));
    return bytes;
}

// An application's stream over memory that counts what reaches it.
class CountingStream : public OzmUserStream
{
public:
    EState GetState() override { return state; }
    // Rewinds but keeps data, even when opened for writing. Tests rely on this to set a prefix
    // first and to open a finished body again.
    bool Open(void*) override
    {
        state = eOpen;
        position = 0;
        return true;
    }
    bool Close() override
    {
        state = eClosed;
        return true;
    }
    bool Discard() override { return Close(); }
    size_t Write(const void* bytes, size_t size) override
    {
        ++writes;
        // Grows to cover the write; a gap left by a seek past the end is filled with zeros. With 7
        // bytes held, 16 bytes written at position 7 make 23.
        if (data.size() < position + size) data.resize(position + size);
        data.replace(position, size, static_cast<const char*>(bytes), size);
        position += size;
        return size;
    }
    size_t Read(void* buffer, size_t size) override
    {
        ++reads;
        // The comparison comes first because the unsigned subtraction would wrap past the end.
        // With 35 bytes held and position 32, a request for 16 takes 3.
        size_t taken = position < data.size() ? std::min(size, data.size() - position) : 0;
        std::memcpy(buffer, data.data() + position, taken);
        position += taken;
        return taken;
    }
    int GetReaderID() const override { return -1; }
    int GetWriterID() const override { return -1; }
    int Seek(const OzmInt64& offset, const int& origin) override
    {
        ++seeks;
        OzmInt64 from = origin == 0 ? 0 : origin == 1 ? OzmInt64(position) : OzmInt64(data.size());
        // Refused before position changes, as the cast below would turn a negative target into a
        // huge offset.
        if (from + offset < 0) return -1;
        position = size_t(from + offset);
        return 0;
    }
    OzmInt64 GetPosition() const override { return OzmInt64(position); }
    void SetPosition(OzmInt64 offset) override { position = size_t(offset); }
    int GetError() const override { return 0; }
    void ClearError() override {}

    // Called once the layer stands where the test needs it, so that opening and positioning do not
    // count.
    void ResetCounts() { reads = writes = seeks = 0; }

    std::string data;
    size_t position = 0;
    EState state = eEmpty;
    int reads = 0, writes = 0, seeks = 0;
};

// Where the enciphered bytes live: an application's stream or a file.
enum class Backing
{
    eStream,
    eFile
};

std::ostream& operator<<(std::ostream& out, Backing backing)
{
    return out << (backing == Backing::eFile ? "file" : "stream");
}

class CipherStreamTest : public ::testing::TestWithParam<Backing>
{
protected:
    CipherStreamTest() : mBottom(0, nullptr, OzmIOStream::eClosed, false) {}

    bool OnFile() const { return GetParam() == Backing::eFile; }

    // A cipher layer at base over the bottom stream, for writing (an
    // existing file is kept) or reading, standing at the base offset.
    std::unique_ptr<OzmIOCipherStream> Layer(OzmInt64 base, bool write)
    {
        if (OnFile())
        {
            std::string path = mFolder / "body";
            // Mode 4 is used only while the file does not exist yet. With 2, a prefix or body
            // already there stays in place, which the tests that write in two steps need.
            int mode = write ? (std::filesystem::exists(path) ? 2 : 4) : 1;
            EXPECT_TRUE(mBottom.Open(path.c_str(), mode, true, 0));
        }
        else
        {
            EXPECT_TRUE(mBottom.OpenOnStream(&mStream, nullptr, write ? "w+b" : "rb"));
        }
        // The mode is read after the bottom stream was opened, so the layer follows what was
        // really opened. The final false leaves mBottom with the fixture; layers share it and its
        // position, so use one at a time.
        auto layer = std::make_unique<OzmIOCipherStream>(kKey, base, &mBottom, mBottom.GetMode(), false);
        EXPECT_TRUE(layer->IsCipherReady());
        // The application's stream stands at 0 after opening, inside the plain prefix, where the
        // layer refuses to read or write.
        EXPECT_EQ(layer->Seek(base), 0);
        return layer;
    }

    // Everything the body deciphers to, up to its last block.
    std::string Plain(OzmInt64 base)
    {
        auto layer = Layer(base, false);
        std::string bytes(4096, 0);
        // Read returns whole blocks only, so this length includes the zeros that fill the last
        // one. The buffer limits the helper to 4096 bytes; the bodies compared through it have at
        // most 48.
        bytes.resize(layer->Read(bytes.data(), bytes.size()));
        layer->Close();
        return bytes;
    }

    std::string Raw()
    {
        if (!OnFile()) return mStream.data;
        // The file is closed before its bytes are fetched by path, so a test that goes on
        // afterwards has to open it again through Layer.
        mBottom.Close();
        return ReadBytes(mFolder / "body");
    }

    // The plain bytes before the body.
    void SetPrefix(const std::string& prefix)
    {
        // Replaces everything stored, not just the front, so it can also put back a finished body
        // with extra bytes behind it.
        if (OnFile())
            WriteBytes(mFolder / "body", prefix);
        else
            mStream.data = prefix;
    }

    // Members are destroyed in reverse order: mBottom goes first, while the stream and the folder
    // it may still use exist.
    TempFolder mFolder;
    CountingStream mStream;
    OzmIOStream mBottom;
};

std::string BackingName(const ::testing::TestParamInfo<Backing>& info)
{
    return info.param == Backing::eFile ? "File" : "Stream";
}

// ---------------------------------------------------------------- the cipher

struct KnownAnswer
{
    const char* key;
    const char* plain;
    const char* cipher;
};

// The first entries of the published Twofish-128 table: each entry takes
// the previous plaintext as its key and the previous ciphertext as its
// plaintext.
const KnownAnswer kKnownAnswers[] = {
    {"00000000000000000000000000000000", "00000000000000000000000000000000", "9F589F5CF6122C32B6BFEC2F2AE8C35A"},
    {"00000000000000000000000000000000", "9F589F5CF6122C32B6BFEC2F2AE8C35A", "D491DB16E7B1C39E86CB086B789F5419"},
    {"9F589F5CF6122C32B6BFEC2F2AE8C35A", "D491DB16E7B1C39E86CB086B789F5419", "019F9809DE1711858FAAC3A3BA20FBC3"},
};

TEST(CipherStream, KnownAnswersLandAtTheBaseOffsetAndReadBack)
{
    for (const KnownAnswer& answer : kKnownAnswers)
    {
        SCOPED_TRACE(answer.cipher);
        std::string key = FromHex(answer.key), plain = FromHex(answer.plain), cipher = FromHex(answer.cipher);
        CountingStream stream;
        // Three plain bytes in front move the block to bytes 3 to 18, so a layer that ignored its
        // base would overwrite them.
        stream.data = "key";
        OzmIOStream bottom(0, nullptr, OzmIOStream::eClosed, false);
        ASSERT_TRUE(bottom.OpenOnStream(&stream, nullptr, "w+b"));
        {
            OzmIOCipherStream writer(reinterpret_cast<const OzmUInt8*>(key.data()), 3, &bottom,
                                     OzmIOStream::eWriteOnStream, false);
            ASSERT_EQ(writer.Seek(3), 0);
            EXPECT_EQ(writer.Write(plain.data(), 16), 16u);
            // Close has to come before the comparison, because even a full block can stay in the
            // layer until it is left.
            EXPECT_TRUE(writer.Close());
        }
        EXPECT_EQ(stream.data, "key" + cipher);

        ASSERT_TRUE(bottom.OpenOnStream(&stream, nullptr, "rb"));
        OzmIOCipherStream reader(reinterpret_cast<const OzmUInt8*>(key.data()), 3, &bottom, OzmIOStream::eRead, false);
        ASSERT_EQ(reader.Seek(3), 0);
        char got[20] = {};
        EXPECT_EQ(reader.Read(got, sizeof got), 16u);
        EXPECT_EQ(std::string(got, 16), plain);
    }
}

// ---------------------------------------------------------------- round trip

class CipherFileRoundTrip : public ::testing::TestWithParam<bool>
{};

TEST_P(CipherFileRoundTrip, WritesAndReadsABodyBehindAPlainPrefix)
{
    const bool buffered = GetParam();
    const int cache = buffered ? 4 : 0;
    // A base that is no multiple of 16 shows that blocks are counted from the base: block 0 covers
    // file bytes 37 to 52.
    const OzmInt64 base = 37;
    const std::string prefix = Pattern(base, 9), body = Pattern(1000);
    TempFolder folder;
    std::string path = folder / "scene.ozm";
    {
        // As the codec does: the plain part through the bottom stream, then
        // a cipher layer that owns it.
        auto* bottom = new OzmIOStream(0, nullptr, OzmIOStream::eClosed, false);
        ASSERT_TRUE(bottom->Open(path.c_str(), 4, true, cache));
        ASSERT_EQ(bottom->Write(prefix.data(), prefix.size()), prefix.size());
        OzmIOCipherStream writer(kKey, base, bottom, bottom->GetMode(), true);
        // The bottom stream already stands behind the prefix it has just written, so no Seek is
        // needed here.
        EXPECT_EQ(writer.Tell(), base);
        size_t done = 0;
        // The pieces end at 1, 4, 21, 26, 66, 82 and 382, none of them a multiple of 16, so each
        // later write starts inside a block. The 16-byte piece, from 66 to 82, spans two blocks
        // although it is one block long.
        for (size_t piece : {1, 3, 17, 5, 40, 16, 300})
        {
            ASSERT_EQ(writer.Write(body.data() + done, piece), piece);
            done += piece;
        }
        ASSERT_EQ(writer.Write(body.data() + done, body.size() - done), body.size() - done);
        EXPECT_EQ(writer.Tell(), base + 1000);
        EXPECT_TRUE(writer.Close());
    }
    std::string raw = ReadBytes(path);
    // 1000 bytes are 62 blocks and 8 bytes over. The 63rd block is filled up, which gives 63 * 16
    // = 1008 bytes behind the prefix.
    ASSERT_EQ(raw.size(), size_t(base) + 1008) << "whole blocks only";
    EXPECT_EQ(raw.substr(0, base), prefix);
    EXPECT_EQ(raw.find(body.substr(0, 16)), std::string::npos) << "the body is enciphered";

    // This layer starts over a closed bottom stream, so its own Open has to open that stream, find
    // the last block and move to the base.
    OzmIOCipherStream reader(kKey, base, new OzmIOStream(0, nullptr, OzmIOStream::eClosed, false), OzmIOStream::eClosed,
                             true);
    ASSERT_TRUE(reader.Open(path.c_str(), 1, true, cache));
    EXPECT_EQ(reader.GetLastBlock(), 62);
    EXPECT_EQ(reader.Tell(), base);
    // The 'z' filling proves that the zeros expected at 1000 to 1007 were really delivered by the
    // read.
    std::string whole(1100, 'z');
    ASSERT_EQ(reader.Read(whole.data(), whole.size()), 1008u) << "up to the end of the last block";
    EXPECT_EQ(whole.substr(0, 1000), body);
    EXPECT_EQ(whole.substr(1000, 8), std::string(8, '\0')) << "the last block is filled with zeros";
    EXPECT_EQ(reader.Read(whole.data(), 1), 0u);
    EXPECT_EQ(reader.Tell(), base + 1008);

    ASSERT_EQ(reader.Seek(base), 0);
    std::string byByte;
    char c;
    while (reader.Read(&c, 1) == 1) byByte += c;
    EXPECT_EQ(byByte, whole.substr(0, 1008));

    // From inside a block, across the next one.
    ASSERT_EQ(reader.Seek(base + 5), 0);
    // Bytes 5 to 24 of the body: 11 from block 0 and 9 from block 1.
    ASSERT_EQ(reader.Read(whole.data(), 20), 20u);
    EXPECT_EQ(whole.substr(0, 20), body.substr(5, 20));
    EXPECT_TRUE(reader.Close());
    EXPECT_FALSE(reader.IsOpen());
}

INSTANTIATE_TEST_SUITE_P(Bottom, CipherFileRoundTrip, ::testing::Bool(),
                         [](const auto& p) { return std::string(p.param ? "Buffered" : "Plain"); });

// ---------------------------------------------------------------- blocks

TEST_P(CipherStreamTest, FiveBytesAtFourteenChangeOnlyThemAcrossTwoBlocks)
{
    const OzmInt64 base = 7;
    const std::string before = Pattern(32);
    SetPrefix("0123456");
    {
        auto writer = Layer(base, true);
        ASSERT_EQ(writer->Write(before.data(), 32), 32u);
        EXPECT_TRUE(writer->Close());
    }
    {
        // Opened again on the existing body: the last block comes from its size.
        auto writer = Layer(base, true);
        EXPECT_EQ(writer->GetLastBlock(), 1);
        // Five bytes at 14 cover 14 to 18, two in block 0 and three in block 1. A block can only
        // be enciphered whole, so both must be loaded and deciphered first, or their other bytes
        // would be lost.
        ASSERT_EQ(writer->Seek(base + 14), 0);
        ASSERT_EQ(writer->Write("VWXYZ", 5), 5u);
        EXPECT_EQ(writer->Tell(), base + 19);
        EXPECT_TRUE(writer->Close());
    }
    std::string after = before;
    after.replace(14, 5, "VWXYZ");
    EXPECT_EQ(Plain(base), after);
    std::string raw = Raw();
    // 7 + 32: a change inside the body must not lengthen it.
    EXPECT_EQ(raw.size(), 39u);
    EXPECT_EQ(raw.substr(0, 7), "0123456");
}

TEST_P(CipherStreamTest, SeekThenWriteElsewhereWritesOutThePendingBlockFirst)
{
    const OzmInt64 base = 5;
    const std::string body = Pattern(40);
    SetPrefix("abcde");
    auto writer = Layer(base, true);
    // Bytes 0 to 31 fill two blocks, which go out; bytes 32 to 39 begin the third, which stays in
    // the layer.
    ASSERT_EQ(writer->Write(body.data(), 40), 40u);
    EXPECT_EQ(mBottom.GetSize(), base + 32) << "the third block is still pending";
    ASSERT_EQ(writer->Seek(base + 3), 0);
    EXPECT_EQ(mBottom.GetSize(), base + 32) << "a seek keeps the pending block";
    // Block 0 now takes the pending block's place, so the third block goes out filled to 16 bytes,
    // and the size becomes 5 + 48 = 53.
    ASSERT_EQ(writer->Write("!?", 2), 2u);
    EXPECT_EQ(mBottom.GetSize(), base + 48) << "leaving it wrote it out";
    EXPECT_TRUE(writer->Close());

    std::string expected = body + std::string(8, '\0');
    expected.replace(3, 2, "!?");
    EXPECT_EQ(Plain(base), expected);
}

TEST_P(CipherStreamTest, WhileWritingReadsAndTheEndSeeThePendingBlock)
{
    const std::string body = Pattern(20);
    auto writer = Layer(0, true);
    ASSERT_EQ(writer->Write(body.data(), 20), 20u);
    ASSERT_EQ(writer->Seek(0, SEEK_END), 0);
    EXPECT_EQ(writer->Tell(), 32) << "the end lies after the pending block";

    char got[16];
    ASSERT_EQ(writer->Seek(16), 0);
    ASSERT_EQ(writer->Read(got, 16), 16u) << "the pending block, not yet in the file";
    // Block 1 holds the last four written bytes and twelve zeros, the same content a later reader
    // will get.
    EXPECT_EQ(std::string(got, 16), body.substr(16, 4) + std::string(12, '\0'));
    // Loading another block must not lose the pending one's changes.
    ASSERT_EQ(writer->Seek(0), 0);
    ASSERT_EQ(writer->Read(got, 16), 16u);
    EXPECT_EQ(std::string(got, 16), body.substr(0, 16));
    EXPECT_TRUE(writer->Close());
    EXPECT_EQ(Plain(0), body + std::string(12, '\0'));

    // A layer dropped without Close still writes out its pending block.
    writer = Layer(0, true);
    ASSERT_EQ(writer->Write("tail", 4), 4u);
    // No Close is called, so the destructor has to do the writing while mBottom is still open.
    writer.reset();
    EXPECT_EQ(Plain(0).substr(0, 4), "tail");
}

TEST_P(CipherStreamTest, EmptyAndCutBodiesGiveOnlyWholeBlocks)
{
    const OzmInt64 base = 16;
    // The prefix is exactly as long as the base, which leaves a body of no bytes.
    SetPrefix(Pattern(16, 3));
    {
        auto reader = Layer(base, false);
        EXPECT_EQ(reader->GetLastBlock(), -1) << "a body of no bytes has no block";
        char got[8];
        EXPECT_EQ(reader->Read(got, sizeof got), 0u);
        EXPECT_EQ(reader->ReadString(got, sizeof got), nullptr);
    }
    {
        auto writer = Layer(base, true);
        EXPECT_EQ(writer->GetLastBlock(), -1);
        // Formatted text goes through the cipher as well.
        ASSERT_TRUE(writer->Print("%s line\n", "first"));
        // The 11 bytes printed and these 4 make 15, so the only block ends with a single zero and
        // the raw size is 16 + 16.
        ASSERT_EQ(writer->Write("last", 4), 4u);
        EXPECT_TRUE(writer->Close());
    }
    std::string raw = Raw();
    ASSERT_EQ(raw.size(), 32u);
    SetPrefix(raw + "cut");  // a block cut short cannot be deciphered

    auto reader = Layer(base, false);
    // The body now has 19 bytes. The last block's number counts the cut block as well, yet reads
    // stop after block 0.
    EXPECT_EQ(reader->GetLastBlock(), 1);
    char line[32];
    ASSERT_NE(reader->ReadString(line, sizeof line), nullptr);
    EXPECT_STREQ(line, "first line\n");
    // No newline ends this text, so the string runs up to the zero in the block's last byte, and
    // that zero is consumed too.
    ASSERT_NE(reader->ReadString(line, sizeof line), nullptr);
    EXPECT_STREQ(line, "last");
    EXPECT_EQ(reader->Tell(), base + 16) << "up to the block's end, its zero taken";
    EXPECT_EQ(reader->ReadString(line, sizeof line), nullptr);
    EXPECT_EQ(reader->Read(line, sizeof line), 0u);
}

TEST_P(CipherStreamTest, RefusesWhatItCannotDo)
{
    SetPrefix("0123456789");
    auto reader = Layer(8, false);
    EXPECT_EQ(reader->Write("x", 1), 0u) << "read mode";
    EXPECT_FALSE(reader->Print("%d", 1));
    // Moving before the base is allowed; it is the read from there that gives nothing.
    ASSERT_EQ(reader->Seek(2), 0);
    char got[4];
    EXPECT_EQ(reader->Read(got, 4), 0u) << "the bytes before the base are not enciphered";
    EXPECT_NE(reader->Seek(-3), 0);
    EXPECT_EQ(reader->Tell(), 2) << "a failed seek keeps the position";
    EXPECT_FALSE(reader->Truncate(0));
    EXPECT_FALSE(reader->EndOfFile());
    EXPECT_EQ(reader->GetSize(), 0);
    // Both values start out non-null and non-zero, so the checks below show that a refusal clears
    // them.
    void* buffer = &got;
    size_t size = 3;
    EXPECT_FALSE(reader->HandOverMemory(&buffer, &size));
    EXPECT_EQ(buffer, nullptr);
    EXPECT_EQ(size, 0u);
    reader->Close();

    auto writer = Layer(8, true);
    // The three bytes would fill 4 to 6, wholly before the base at 8, so the layer must refuse
    // them even in write mode.
    ASSERT_EQ(writer->Seek(4), 0);
    EXPECT_EQ(writer->Write("abc", 3), 0u);
    writer->Close();
    EXPECT_EQ(Raw(), "0123456789") << "nothing was written";
    EXPECT_EQ(writer->Tell(), 0) << "closed";

    OzmIOCipherStream keyless(nullptr, 0, new OzmIOStream(0, nullptr, OzmIOStream::eClosed, false),
                              OzmIOStream::eClosed, true);
    EXPECT_FALSE(keyless.IsCipherReady());
    // Mode 4 would create the file. Its absence shows that a layer without a key refuses before
    // the bottom stream is opened.
    EXPECT_FALSE(keyless.Open((mFolder / "never").c_str(), 4, true, 0));
    EXPECT_FALSE(std::filesystem::exists(mFolder / "never"));
}

INSTANTIATE_TEST_SUITE_P(Backings, CipherStreamTest, ::testing::Values(Backing::eStream, Backing::eFile), BackingName);

// ---------------------------------------------------------------- hot paths

TEST(CipherStream, SequentialBlocksMoveOnceWithoutSeeksOrAllocations)
{
    const int blocks = 64;
    const std::string body = Pattern(blocks * 16);
    CountingStream stream;
    OzmIOStream bottom(0, nullptr, OzmIOStream::eClosed, false);
    ASSERT_TRUE(bottom.OpenOnStream(&stream, nullptr, "w+b"));
    {
        OzmIOCipherStream writer(kKey, 0, &bottom, bottom.GetMode(), false);
        stream.ResetCounts();
        OzmCountingHooks hooks;
        for (char c : body) ASSERT_EQ(writer.Write(&c, 1), 1u);
        // The 64th block is full but has not been left, so 63 writes have arrived; Close brings
        // the last one.
        EXPECT_EQ(stream.writes, blocks - 1) << "each block once, when it is left";
        EXPECT_LE(stream.seeks, 1);
        EXPECT_EQ(stream.reads, 0) << "new blocks are not loaded";
        // stream.data grows during the loop and the count must still be 0, so growth of a
        // std::string is not part of what the hooks count.
        EXPECT_EQ(OzmCountingHooks::Blocks(), 0);
        EXPECT_TRUE(writer.Close());
        EXPECT_EQ(stream.writes, blocks);
    }

    ASSERT_TRUE(bottom.OpenOnStream(&stream, nullptr, "rb"));
    OzmIOCipherStream reader(kKey, 0, &bottom, bottom.GetMode(), false);
    stream.ResetCounts();
    OzmCountingHooks hooks;
    std::string got;
    char c;
    while (reader.Read(&c, 1) == 1) got += c;
    EXPECT_EQ(got, body);
    // One read per block: the final call, which returns 0 and ends the loop, must not reach the
    // stream either.
    EXPECT_EQ(stream.reads, blocks);
    EXPECT_LE(stream.seeks, 1);

    // The pending block is served again without reading it.
    ASSERT_EQ(reader.Seek(blocks * 16 - 10), 0);
    char tail[10];
    // Bytes 1014 to 1023 all lie in the last block, 1008 to 1023, which the layer still holds.
    ASSERT_EQ(reader.Read(tail, 10), 10u);
    EXPECT_EQ(std::string(tail, 10), body.substr(body.size() - 10));
    EXPECT_EQ(stream.reads, blocks);
    EXPECT_EQ(OzmCountingHooks::Blocks(), 0);
}

TEST(CipherStream, LargeTransfersMatchByteWiseOnesInFewCalls)
{
    // A body written in one call, starting and ending inside blocks, is the
    // same body, byte for byte, as one written a byte at a time; reading it
    // back in one call gives what byte-wise reads give, and whole blocks move
    // many per call of the stream below.
    const size_t size = 100000;
    const std::string body = Pattern(size, 3);
    // Writing starts 5 bytes into block 0 and ends at body offset 100005, 5 bytes into block 6250,
    // so 6251 blocks are touched and both end blocks are partial.
    const OzmInt64 base = 7, start = base + 5;
    std::string files[2];
    int bulkWrites = 0;
    // Pass 0 writes byte by byte and pass 1 in one call, each on its own stream with the same
    // prefix, so the two results can be compared whole.
    for (int bulk = 0; bulk < 2; ++bulk)
    {
        CountingStream stream;
        stream.data = std::string(size_t(base), 'p');
        OzmIOStream bottom(0, nullptr, OzmIOStream::eClosed, false);
        ASSERT_TRUE(bottom.OpenOnStream(&stream, nullptr, "w+b"));
        OzmIOCipherStream writer(kKey, base, &bottom, bottom.GetMode(), false);
        ASSERT_EQ(writer.Seek(start), 0);
        stream.ResetCounts();
        if (bulk)
            ASSERT_EQ(writer.Write(body.data(), size), size);
        else
            for (char c : body) ASSERT_EQ(writer.Write(&c, 1), 1u);
        ASSERT_TRUE(writer.Close());
        if (bulk) bulkWrites = stream.writes;
        files[bulk] = stream.data;
    }
    EXPECT_EQ(files[1], files[0]);
    // At most 15 writes for 6251 blocks means over 400 blocks per write on average.
    EXPECT_LT(bulkWrites, 16) << "whole blocks go out in batches";

    CountingStream stream;
    stream.data = files[1];
    OzmIOStream bottom(0, nullptr, OzmIOStream::eClosed, false);
    ASSERT_TRUE(bottom.OpenOnStream(&stream, nullptr, "rb"));
    OzmIOCipherStream reader(kKey, base, &bottom, bottom.GetMode(), false);
    ASSERT_EQ(reader.Seek(start), 0);
    stream.ResetCounts();
    // Asks for more than there is: 100011 bytes come back, the body and the 11 zeros that fill its
    // last block.
    std::string got(size + 100, 0);
    got.resize(reader.Read(got.data(), got.size()));
    EXPECT_LT(stream.reads, 8);
    // The body ends inside its last block, which deciphers to zeros after it.
    ASSERT_GE(got.size(), size);
    EXPECT_EQ(got.substr(0, size), body);
    EXPECT_EQ(got.find_first_not_of('\0', size), std::string::npos);
    // Goes from the end back into block 0, to show that a large read leaves the layer fit for
    // seeks and single bytes.
    ASSERT_EQ(reader.Seek(start + 3), 0);
    char c = 0;
    ASSERT_EQ(reader.Read(&c, 1), 1u);
    EXPECT_EQ(c, body[3]);
}

TEST(CipherStream, WritesOverAFileOpenForReadingAndWriting)
{
    // A caller's file opened "w+" (here a memory file) takes an enciphered
    // body and gives it back.
    const std::string body = Pattern(100, 9);
    // Declared before the bottom stream that is attached to it, so it is destroyed after that
    // stream.
    OzmMemoryFileWriter file;
    OzmIOStream bottom(0, nullptr, OzmIOStream::eClosed, false);
    bottom.AttachFile(&file);
    ASSERT_EQ(bottom.GetMode(), OzmIOStream::eReadWrite);
    {
        OzmIOCipherStream layer(kKey, 0, &bottom, bottom.GetMode(), false);
        // 100 bytes are 6 blocks and 4 bytes. The read below starts before any Close, so it must
        // also return the 4 bytes of the unfinished block.
        ASSERT_EQ(layer.Write(body.data(), body.size()), body.size());
        ASSERT_EQ(layer.Seek(0), 0);
        std::string got(body.size(), 0);
        ASSERT_EQ(layer.Read(got.data(), got.size()), got.size());
        EXPECT_EQ(got, body);
    }
    // Without a Close, the unfinished block must be out once the layer is gone: 7 * 16 = 112.
    EXPECT_EQ(file.GetSize(), 112);
}
}  // namespace
