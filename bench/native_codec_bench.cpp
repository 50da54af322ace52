// Native codec arrays: writes and reads 50 million array elements (half
// doubles, half ints; raw and compressed) through a file in a temporary
// folder of its own and, raw, through a memory stream, next to plain zlib,
// stdio and memcpy on the same bytes in the same run; then one chunk of each
// type in the text form, next to plain to_chars and from_chars of the same
// numbers. Prints MB/s (of element bytes) and the ratios of the times to
// the baselines.

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>
#include <zlib.h>

#include "base/user_stream.h"
#include "bench_timer.h"
#include "fileio/native/codec/ozm_io.h"

namespace {
constexpr int kChunks = 5;                 // per element type
constexpr int kChunkElements = 5'000'000;  // 2 x 5 x 5 million = 50 million

// One chunk of each type. Writers and baselines go over the same arrays kChunks times, so 60 MB in
// memory stands for 300 MB of work.
struct Data
{
    std::vector<double> doubles;
    std::vector<int> ints;
    // Doubles count 8 bytes and ints 4: 5 x (40,000,000 + 20,000,000) = 300,000,000 bytes. Every
    // MB/s figure of the binary passes rests on this sum, so it must match what each pass really
    // moves.
    size_t Bytes() const { return size_t(kChunks) * (doubles.size() * 8 + ints.size() * 4); }
};

// Mesh-like content: smooth coordinates and repeating index runs.
Data MakeData()
{
    Data data;
    data.doubles.resize(kChunkElements);
    data.ints.resize(kChunkElements);
    for (int i = 0; i < kChunkElements; ++i)
    {
        // The sine is rounded to whole steps of 1e4 and then divided by 100, which gives values
        // from -100 to 100 with at most two decimals. They therefore repeat, which gives deflate
        // something to find, and stay short as text.
        data.doubles[size_t(i)] = std::round(std::sin(i * 0.001) * 1e4) / 1e2;
        // Three consecutive entries climb by one and the next three start one higher: i = 0..5
        // gives 0, 1, 2, 1, 2, 3. The base wraps at 100000, so the largest value is 100001.
        data.ints[size_t(i)] = (i / 3) % 100000 + (i % 3);
    }
    return data;
}

// A stream over one block of memory, made and touched before the clock
// starts, so that the codec is timed against memcpy on equal terms.
class MemoryStream : public OzmUserStream
{
public:
    explicit MemoryStream(size_t capacity) : mBytes(capacity, 1) {}
    EState GetState() override { return mOpen ? eOpen : eClosed; }
    // Rewinds but leaves mSize and the bytes alone, so a read run finds what the write run before
    // it left, and a repeated write run starts again at the front.
    bool Open(void*) override { return mPosition = 0, mOpen = true; }
    // The assignment yields false and the negation turns it into true, so closing reports success
    // while marking the stream closed.
    bool Close() override { return !(mOpen = false); }
    bool Discard() override { return Close(); }
    size_t Write(const void* data, size_t size) override
    {
        // All or nothing: a write that would pass the fixed capacity stores no byte and returns 0.
        // The buffer is not grown, since an allocation would land inside the timed part.
        if (mPosition + size > mBytes.size()) return 0;
        std::memcpy(mBytes.data() + mPosition, data, size);
        mPosition += size;
        // The size is a high-water mark: going back to overwrite earlier bytes does not shorten
        // the content.
        mSize = std::max(mSize, mPosition);
        return size;
    }
    size_t Read(void* buffer, size_t size) override
    {
        // The inner min keeps the unsigned subtraction from wrapping when the position lies past
        // the end. With mSize 100, a read of 20 at position 90 gets 10 bytes, and one at position
        // 120 gets 0.
        size = std::min(size, mSize - std::min(mSize, mPosition));
        std::memcpy(buffer, mBytes.data() + mPosition, size);
        mPosition += size;
        return size;
    }
    int GetReaderID() const override { return -1; }
    int GetWriterID() const override { return -1; }
    int Seek(const OzmInt64& offset, const int& origin) override
    {
        // Origin 0 counts from the start, 1 from the current position and any other value from the
        // end of what was written, not from the end of the capacity.
        OzmInt64 base = origin == 0 ? 0 : origin == 1 ? OzmInt64(mPosition) : OzmInt64(mSize);
        // A target before the start is refused and the position stays as it was. One past the end
        // is accepted, and Read then returns 0 there.
        if (base + offset < 0) return -1;
        mPosition = size_t(base + offset);
        return 0;
    }
    OzmInt64 GetPosition() const override { return OzmInt64(mPosition); }
    void SetPosition(OzmInt64 position) override { mPosition = size_t(position); }
    int GetError() const override { return 0; }
    void ClearError() override {}
    // Bytes written so far, as opposed to the capacity given to the constructor.
    size_t GetSize() const { return mSize; }

private:
    std::vector<char> mBytes;
    size_t mPosition = 0, mSize = 0;
    bool mOpen = false;
};

// Where a run writes and reads: a file by name, or a memory stream.
struct Target
{
    std::string path;
    // Not owned. When set it wins over path, which is then not looked at.
    MemoryStream* memory = nullptr;
};

// Setting up the codec does not count.
void WriteFile(const Target& target, const Data& data, bool compress, bool binary = true, int chunks = kChunks)
{
    // Declared before io so that it outlives it; it is read once more after io is gone.
    OzmStatus status;
    std::optional<OzmIO> io;
    {
        OzmBenchUntimed untimed;
        io.emplace(OzmIO::BinaryLarge, status);
        io->SetVersion7Mode(true);
        io->SetCompressArrays(compress);
        io->SetCacheSize(64);
    }
    // The binary flag reaches only the file branch; a memory target ignores it.
    bool created = target.memory ? io->CreateProjectOnStream(target.memory, nullptr, nullptr)
                                 : io->CreateProjectFile(target.path.c_str(), nullptr, binary);
    if (!created) return;
    // Even chunks hold doubles and odd ones ints, so chunks = 5 writes ten fields in turn.
    // ReadFile picks its array call by the same parity, and the two must change together.
    for (int chunk = 0; chunk < 2 * chunks; ++chunk)
    {
        io->BeginFieldWrite("Chunk");
        io->BeginBlockWrite();
        io->BeginFieldWrite("a");
        if (chunk % 2 == 0)
            io->WriteArrayDouble(kChunkElements, data.doubles.data());
        else
            io->WriteArrayInt(kChunkElements, data.ints.data());
        io->EndFieldWrite();
        io->EndBlockWrite();
        io->EndFieldWrite();
    }
    // Closing stays on the clock, as fclose does in the stdio baseline, so both sides pay for
    // finishing their file.
    io->CloseProject();
    OzmBenchUntimed untimed;
    // Destroyed by hand while the clock is stopped. Left to the closing brace, io would go after
    // the guard, which is declared later, and its teardown would be timed.
    io.reset();
    if (status.Error()) std::printf("write failed: %s\n", status.GetErrorString());
}

// Reads back what WriteFile left in the same target. The chunk count must not exceed the one
// written, or a field is missing and the run reports a failure.
void ReadFile(const Target& target, const Data& data, int chunks = kChunks)
{
    OzmStatus status;
    std::optional<OzmIO> io;
    {
        OzmBenchUntimed untimed;
        io.emplace(OzmIO::BinaryLarge, status);
        io->SetVersion7Mode(true);
        io->SetCacheSize(64);
    }
    bool opened = target.memory ? io->OpenProjectOnStream(target.memory, nullptr, nullptr)
                                : io->OpenProject(target.path.c_str(), nullptr);
    if (!opened) return;
    bool ok = true;
    for (int chunk = 0; chunk < 2 * chunks && ok; ++chunk)
    {
        ok = io->BeginFieldRead("Chunk") && io->BeginBlockRead() && io->BeginFieldRead("a");
        int count = 0;
        // Both calls set count to the number of elements they delivered, and the casts bring the
        // two pointer types together so that one check serves both.
        const void* values = chunk % 2 == 0 ? static_cast<const void*>(io->ReadArrayDouble(count))
                                            : static_cast<const void*>(io->ReadArrayInt(count));
        ok = ok && values && count == kChunkElements;
        // Spot checks only: the timing is of the codec.
        if (ok && chunk == 0) ok = static_cast<const double*>(values)[12345] == data.doubles[12345];
        io->EndFieldRead();
        io->EndBlockRead();
        io->EndFieldRead();
    }
    io->CloseProject();
    OzmBenchUntimed untimed;
    io.reset();
    if (!ok || status.Error()) std::printf("read failed: %s\n", status.GetErrorString());
}

// zlib alone on the same bytes, chunk by chunk, at the codec's level: the
// deflate keeps what it packed for the inflate.
struct Zlib
{
    // Slot 0 is for doubles, slot 1 for ints. Each round packs over the last one, so Inflate,
    // which needs an earlier Deflate, unpacks the same two blocks kChunks times.
    std::vector<unsigned char> packed[2];
    uLongf packedSize[2] = {0, 0};
    std::vector<unsigned char> out;

    void Deflate(const Data& data, int level)
    {
        for (int round = 0; round < kChunks; ++round)
            for (int kind = 0; kind < 2; ++kind)
            {
                const unsigned char* source = kind == 0 ? reinterpret_cast<const unsigned char*>(data.doubles.data())
                                                        : reinterpret_cast<const unsigned char*>(data.ints.data());
                uLong size = uLong(kind == 0 ? data.doubles.size() * 8 : data.ints.size() * 4);
                {
                    OzmBenchUntimed untimed;
                    // compress2 takes the room available in this variable and leaves the packed
                    // length there, so it has to be set back to the bound before every call.
                    packedSize[kind] = compressBound(size);
                    packed[kind].resize(packedSize[kind]);
                }
                compress2(packed[kind].data(), &packedSize[kind], source, size, level);
            }
    }
    void Inflate(const Data& data)
    {
        {
            OzmBenchUntimed untimed;
            // Sized for the larger kind, 40 MB of doubles; the 20 MB of ints unpack into the front
            // of the same buffer.
            out.resize(data.doubles.size() * 8);
        }
        for (int round = 0; round < kChunks; ++round)
            for (int kind = 0; kind < 2; ++kind)
            {
                // Also in and out for uncompress: the room on entry, the unpacked length on
                // return, hence a fresh value each time.
                uLongf outSize = uLongf(kind == 0 ? data.doubles.size() * 8 : data.ints.size() * 4);
                uncompress(out.data(), &outSize, packed[kind].data(), packedSize[kind]);
            }
    }
};

// The destination is made and touched before the clock starts.
void Memcpy(const Data& data)
{
    std::vector<unsigned char> out;
    {
        OzmBenchUntimed untimed;
        out.resize(data.doubles.size() * 8);
        std::memset(out.data(), 1, out.size());
    }
    for (int round = 0; round < kChunks; ++round)
    {
        std::memcpy(out.data(), data.doubles.data(), data.doubles.size() * 8);
        std::memcpy(out.data(), data.ints.data(), data.ints.size() * 4);
    }
    // Uses a byte of the result, so that the copies cannot be dropped as dead work.
    OzmBenchOpaque(out[100]);
    OzmBenchUntimed untimed;
    // Assigning an empty vector gives the memory back here, with the clock stopped; clear() would
    // keep it, and the destructor would then free it after the guard has ended.
    out = std::vector<unsigned char>();
}

// The numbers of one chunk of each type spelled with to_chars and read
// back with from_chars: what any text form costs at least.
void ToChars(const Data& data, std::string& text)
{
    {
        OzmBenchUntimed untimed;
        text.clear();
        // Room for every number and its comma: the doubles need at most 7 characters, as in
        // "-99.99,", and so do the ints, as in "100001,". The string therefore does not grow while
        // timed.
        text.reserve(data.doubles.size() * 12 + data.ints.size() * 8);
    }
    char number[48];
    for (double value : data.doubles)
    {
        text.append(number, size_t(std::to_chars(number, number + sizeof(number), value).ptr - number));
        text += ',';
    }
    for (int value : data.ints)
    {
        text.append(number, size_t(std::to_chars(number, number + sizeof(number), value).ptr - number));
        text += ',';
    }
}

// Expects the text ToChars made from the same data: all doubles first, then all ints, with a comma
// after each number.
void FromChars(const Data& data, const std::string& text)
{
    const char* at = text.data();
    const char* end = at + text.size();
    double sum = 0;
    for (size_t i = 0; i < data.doubles.size(); ++i)
    {
        double value = 0;
        // from_chars stops at the comma and the + 1 steps over it. After the last number this
        // lands exactly on end, since that one has a comma too.
        at = std::from_chars(at, end, value).ptr + 1;
        sum += value;
    }
    for (size_t i = 0; i < data.ints.size(); ++i)
    {
        int value = 0;
        at = std::from_chars(at, end, value).ptr + 1;
        sum += value;
    }
    OzmBenchOpaque(sum);
}

// The same bytes written and read with plain stdio: what the file system
// alone costs.
void StdioWrite(const std::string& path, const Data& data)
{
    FILE* file = std::fopen(path.c_str(), "wb");
    if (!file) return;
    for (int round = 0; round < kChunks; ++round)
    {
        std::fwrite(data.doubles.data(), 8, data.doubles.size(), file);
        std::fwrite(data.ints.data(), 4, data.ints.size(), file);
    }
    // Inside the timing because it flushes what stdio still holds in its buffer.
    std::fclose(file);
}

// Needs the file StdioWrite made at this path, and reads it in the same order of doubles and ints.
void StdioRead(const std::string& path, const Data& data)
{
    std::vector<double> doubles;
    std::vector<int> ints;
    {
        OzmBenchUntimed untimed;
        doubles.resize(data.doubles.size());
        ints.resize(data.ints.size());
    }
    FILE* file = std::fopen(path.c_str(), "rb");
    if (!file) return;
    // Counts elements, not bytes; a full pass gives 50 million.
    size_t got = 0;
    for (int round = 0; round < kChunks; ++round)
    {
        got += std::fread(doubles.data(), 8, doubles.size(), file);
        got += std::fread(ints.data(), 4, ints.size(), file);
    }
    std::fclose(file);
    OzmBenchUntimed untimed;
    doubles = std::vector<double>();
    ints = std::vector<int>();
    if (got == 0) std::printf("stdio read nothing\n");
}
}  // namespace

int main()
{
    std::string pattern = (std::filesystem::temp_directory_path() / "ozm-codec-bench-XXXXXX").string();
    // mkdtemp replaces the X's in place, so pattern holds the real folder name from here on.
    if (!mkdtemp(pattern.data()))
    {
        std::printf("cannot make a temporary folder\n");
        return 1;
    }
    std::string path = pattern + "/bench.ozm";
    Data data = MakeData();
    const double megabytes = double(data.Bytes()) / 1e6;
    std::printf("%d million elements, %.0f MB of element bytes\n", 2 * kChunks * kChunkElements / 1000000, megabytes);
    gOzmBenchLabelWidth = 34;
    const OzmBenchRun run{.unit = "pass", .megabytes = megabytes};

    const OzmBenchResult copy = OzmBenchMeasure(run, [&] { Memcpy(data); });
    Zlib zlib;
    const OzmBenchResult zlibDeflate = OzmBenchMeasure(run, [&] { zlib.Deflate(data, 3); });
    const OzmBenchResult zlibInflate = OzmBenchMeasure(run, [&] { zlib.Inflate(data); });
    // All file passes share one path and each write replaces the file before it, so a read has to
    // be measured right after its own write.
    const OzmBenchResult stdioWrite = OzmBenchMeasure(run, [&] { StdioWrite(path, data); });
    const OzmBenchResult stdioRead = OzmBenchMeasure(run, [&] { StdioRead(path, data); });

    Target file{path};
    const OzmBenchResult rawWrite = OzmBenchMeasure(run, [&] { WriteFile(file, data, false); });
    // Taken now because the compressed write below replaces this file; the size also sets the
    // capacity of the memory stream.
    std::uintmax_t rawSize = std::filesystem::file_size(path);
    const OzmBenchResult rawRead = OzmBenchMeasure(run, [&] { ReadFile(file, data); });
    const OzmBenchResult packedWrite = OzmBenchMeasure(run, [&] { WriteFile(file, data, true); });
    std::uintmax_t packedSize = std::filesystem::file_size(path);
    const OzmBenchResult packedRead = OzmBenchMeasure(run, [&] { ReadFile(file, data); });

    // The same through memory: what the codec itself costs, beside memcpy.
    MemoryStream stream(size_t(rawSize) + (1u << 20));
    // The stream is sized from the raw file plus 1 MiB of slack, as it cannot grow.
    Target memory{"", &stream};
    const OzmBenchResult memoryWrite = OzmBenchMeasure(run, [&] { WriteFile(memory, data, false); });
    const OzmBenchResult memoryRead = OzmBenchMeasure(run, [&] { ReadFile(memory, data); });

    OzmBenchPrint("codec write raw", run, rawWrite, "memcpy", copy);
    // A blank label: the same codec time as the row above, set against a second baseline.
    OzmBenchPrint("", run, rawWrite, "stdio fwrite", stdioWrite);
    OzmBenchPrint("codec read raw", run, rawRead, "memcpy", copy);
    OzmBenchPrint("", run, rawRead, "stdio fread", stdioRead);
    OzmBenchPrint("codec write raw, memory", run, memoryWrite, "memcpy", copy);
    OzmBenchPrint("codec read raw, memory", run, memoryRead, "memcpy", copy);
    OzmBenchPrint("codec write compressed", run, packedWrite, "zlib deflate (level 3)", zlibDeflate);
    OzmBenchPrint("codec read compressed", run, packedRead, "zlib inflate", zlibInflate);
    std::printf("  (files: raw %.0f MB, compressed %.0f MB)\n", double(rawSize) / 1e6, double(packedSize) / 1e6);

    // The text passes handle one chunk of each type, so their volume is 300 / 5 = 60 MB, still
    // counted as element bytes and not as characters.
    const OzmBenchRun textRun{.unit = "pass", .megabytes = megabytes / kChunks};
    std::string text;
    const OzmBenchResult charconvFormat = OzmBenchMeasure(textRun, [&] { ToChars(data, text); });
    const OzmBenchResult charconvParse = OzmBenchMeasure(textRun, [&] { FromChars(data, text); });
    // Uncompressed, not binary, one chunk of each type.
    const OzmBenchResult textWrite = OzmBenchMeasure(textRun, [&] { WriteFile(file, data, false, false, 1); });
    std::uintmax_t textSize = std::filesystem::file_size(path);
    const OzmBenchResult textRead = OzmBenchMeasure(textRun, [&] { ReadFile(file, data, 1); });
    OzmBenchPrint("codec write text (one chunk each)", textRun, textWrite, "to_chars", charconvFormat);
    OzmBenchPrint("codec read text", textRun, textRead, "from_chars", charconvParse);
    std::printf("  (file: text %.0f MB)\n", double(textSize) / 1e6);

    std::error_code ignored;
    // The file goes first, because remove deletes a folder only when it is empty. The error code
    // keeps a failed cleanup from throwing.
    std::filesystem::remove(path, ignored);
    std::filesystem::remove(pattern, ignored);
    return 0;
}
