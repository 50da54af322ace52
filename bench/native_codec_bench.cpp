// Native codec arrays: writes and reads 50 million array elements (half
// doubles, half ints; raw and compressed) through a file in a temporary
// folder of its own and, raw, through a memory stream, next to plain zlib,
// stdio and memcpy on the same bytes in the same run; then one chunk of each
// type in the text form, next to plain to_chars and from_chars of the same
// numbers. Prints MB/s (of element bytes) and the ratios to the baselines.

#include <algorithm>
#include <charconv>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>
#include <zlib.h>

#include "base/user_stream.h"
#include "fileio/native/ozm_io.h"

namespace {
constexpr int kChunks = 5;                 // per element type
constexpr int kChunkElements = 5'000'000;  // 2 x 5 x 5 million = 50 million

double Seconds(std::chrono::steady_clock::time_point start)
{
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

struct Data
{
    std::vector<double> doubles;
    std::vector<int> ints;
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
        data.doubles[size_t(i)] = std::round(std::sin(i * 0.001) * 1e4) / 1e2;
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
    bool Open(void*) override { return mPosition = 0, mOpen = true; }
    bool Close() override { return !(mOpen = false); }
    bool Discard() override { return Close(); }
    size_t Write(const void* data, size_t size) override
    {
        if (mPosition + size > mBytes.size()) return 0;
        std::memcpy(mBytes.data() + mPosition, data, size);
        mPosition += size;
        mSize = std::max(mSize, mPosition);
        return size;
    }
    size_t Read(void* buffer, size_t size) override
    {
        size = std::min(size, mSize - std::min(mSize, mPosition));
        std::memcpy(buffer, mBytes.data() + mPosition, size);
        mPosition += size;
        return size;
    }
    int GetReaderID() const override { return -1; }
    int GetWriterID() const override { return -1; }
    int Seek(const OzmInt64& offset, const int& origin) override
    {
        OzmInt64 base = origin == 0 ? 0 : origin == 1 ? OzmInt64(mPosition) : OzmInt64(mSize);
        if (base + offset < 0) return -1;
        mPosition = size_t(base + offset);
        return 0;
    }
    OzmInt64 GetPosition() const override { return OzmInt64(mPosition); }
    void SetPosition(OzmInt64 position) override { mPosition = size_t(position); }
    int GetError() const override { return 0; }
    void ClearError() override {}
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
    MemoryStream* memory = nullptr;
};

double WriteFile(const Target& target, const Data& data, bool compress, bool binary = true, int chunks = kChunks)
{
    OzmStatus status;
    OzmIO io(OzmIO::BinaryLarge, status);
    io.SetVersion7Mode(true);
    io.SetCompressArrays(compress);
    io.SetCacheSize(64);
    auto start = std::chrono::steady_clock::now();
    bool created = target.memory ? io.CreateProjectOnStream(target.memory, nullptr, nullptr)
                                 : io.CreateProjectFile(target.path.c_str(), nullptr, binary);
    if (!created) return -1;
    for (int chunk = 0; chunk < 2 * chunks; ++chunk)
    {
        io.BeginFieldWrite("Chunk");
        io.BeginBlockWrite();
        io.BeginFieldWrite("a");
        if (chunk % 2 == 0)
            io.WriteArrayDouble(kChunkElements, data.doubles.data());
        else
            io.WriteArrayInt(kChunkElements, data.ints.data());
        io.EndFieldWrite();
        io.EndBlockWrite();
        io.EndFieldWrite();
    }
    io.CloseProject();
    double seconds = Seconds(start);
    if (status.Error()) std::printf("write failed: %s\n", status.GetErrorString());
    return seconds;
}

double ReadFile(const Target& target, const Data& data, int chunks = kChunks)
{
    OzmStatus status;
    OzmIO io(OzmIO::BinaryLarge, status);
    io.SetVersion7Mode(true);
    io.SetCacheSize(64);
    auto start = std::chrono::steady_clock::now();
    bool opened = target.memory ? io.OpenProjectOnStream(target.memory, nullptr, nullptr)
                                : io.OpenProject(target.path.c_str(), nullptr);
    if (!opened) return -1;
    bool ok = true;
    for (int chunk = 0; chunk < 2 * chunks && ok; ++chunk)
    {
        ok = io.BeginFieldRead("Chunk") && io.BeginBlockRead() && io.BeginFieldRead("a");
        int count = 0;
        const void* values = chunk % 2 == 0 ? static_cast<const void*>(io.ReadArrayDouble(count))
                                            : static_cast<const void*>(io.ReadArrayInt(count));
        ok = ok && values && count == kChunkElements;
        // Spot checks only: the timing is of the codec.
        if (ok && chunk == 0) ok = static_cast<const double*>(values)[12345] == data.doubles[12345];
        io.EndFieldRead();
        io.EndBlockRead();
        io.EndFieldRead();
    }
    io.CloseProject();
    double seconds = Seconds(start);
    if (!ok || status.Error()) std::printf("read failed: %s\n", status.GetErrorString());
    return seconds;
}

// zlib alone on the same bytes, chunk by chunk, at the codec's level.
void ZlibBaseline(const Data& data, int level, double& deflateSeconds, double& inflateSeconds)
{
    std::vector<unsigned char> packed[2];
    std::vector<unsigned char> out(data.doubles.size() * 8);
    deflateSeconds = inflateSeconds = 0;
    for (int round = 0; round < kChunks; ++round)
    {
        for (int kind = 0; kind < 2; ++kind)
        {
            const unsigned char* source = kind == 0 ? reinterpret_cast<const unsigned char*>(data.doubles.data())
                                                    : reinterpret_cast<const unsigned char*>(data.ints.data());
            uLong size = uLong(kind == 0 ? data.doubles.size() * 8 : data.ints.size() * 4);
            uLongf packedSize = compressBound(size);
            packed[kind].resize(packedSize);
            auto start = std::chrono::steady_clock::now();
            compress2(packed[kind].data(), &packedSize, source, size, level);
            deflateSeconds += Seconds(start);
            uLongf outSize = size;
            start = std::chrono::steady_clock::now();
            uncompress(out.data(), &outSize, packed[kind].data(), packedSize);
            inflateSeconds += Seconds(start);
        }
    }
}

double MemcpyBaseline(const Data& data)
{
    std::vector<unsigned char> out(data.doubles.size() * 8);
    std::memset(out.data(), 1, out.size());
    auto start = std::chrono::steady_clock::now();
    for (int round = 0; round < kChunks; ++round)
    {
        std::memcpy(out.data(), data.doubles.data(), data.doubles.size() * 8);
        std::memcpy(out.data(), data.ints.data(), data.ints.size() * 4);
    }
    double seconds = Seconds(start);
    if (out[100] == 7) std::printf(" ");
    return seconds;
}
// The numbers of one chunk of each type spelled with to_chars and read
// back with from_chars: what any text form costs at least.
void CharconvBaseline(const Data& data, double& formatSeconds, double& parseSeconds)
{
    std::string text;
    text.reserve(data.doubles.size() * 12 + data.ints.size() * 8);
    char number[48];
    auto start = std::chrono::steady_clock::now();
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
    formatSeconds = Seconds(start);
    start = std::chrono::steady_clock::now();
    const char* at = text.data();
    const char* end = at + text.size();
    double sum = 0;
    for (size_t i = 0; i < data.doubles.size(); ++i)
    {
        double value = 0;
        at = std::from_chars(at, end, value).ptr + 1;
        sum += value;
    }
    for (size_t i = 0; i < data.ints.size(); ++i)
    {
        int value = 0;
        at = std::from_chars(at, end, value).ptr + 1;
        sum += value;
    }
    parseSeconds = Seconds(start);
    if (sum == 1.5) std::printf(" ");
}

// The same bytes written and read with plain stdio: what the file system
// alone costs.
void StdioBaseline(const std::string& path, const Data& data, double& writeSeconds, double& readSeconds)
{
    auto start = std::chrono::steady_clock::now();
    FILE* file = std::fopen(path.c_str(), "wb");
    if (!file) return;
    for (int round = 0; round < kChunks; ++round)
    {
        std::fwrite(data.doubles.data(), 8, data.doubles.size(), file);
        std::fwrite(data.ints.data(), 4, data.ints.size(), file);
    }
    std::fclose(file);
    writeSeconds = Seconds(start);
    std::vector<double> doubles(data.doubles.size());
    std::vector<int> ints(data.ints.size());
    start = std::chrono::steady_clock::now();
    file = std::fopen(path.c_str(), "rb");
    if (!file) return;
    size_t got = 0;
    for (int round = 0; round < kChunks; ++round)
    {
        got += std::fread(doubles.data(), 8, doubles.size(), file);
        got += std::fread(ints.data(), 4, ints.size(), file);
    }
    std::fclose(file);
    readSeconds = Seconds(start);
    if (got == 0) std::printf("stdio read nothing\n");
}
}  // namespace

int main()
{
    std::string pattern = (std::filesystem::temp_directory_path() / "ozm-codec-bench-XXXXXX").string();
    if (!mkdtemp(pattern.data()))
    {
        std::printf("cannot make a temporary folder\n");
        return 1;
    }
    std::string path = pattern + "/bench.ozm";
    Data data = MakeData();
    double megabytes = double(data.Bytes()) / 1e6;
    std::printf("%d million elements, %.0f MB of element bytes\n", 2 * kChunks * kChunkElements / 1000000, megabytes);

    double copy = MemcpyBaseline(data);
    double zlibDeflate, zlibInflate;
    ZlibBaseline(data, 3, zlibDeflate, zlibInflate);

    double stdioWrite = 0, stdioRead = 0;
    StdioBaseline(path, data, stdioWrite, stdioRead);
    Target file{path};
    double rawWrite = WriteFile(file, data, false);
    std::uintmax_t rawSize = std::filesystem::file_size(path);
    double rawRead = ReadFile(file, data);
    double packedWrite = WriteFile(file, data, true);
    std::uintmax_t packedSize = std::filesystem::file_size(path);
    double packedRead = ReadFile(file, data);

    // The same through memory: what the codec itself costs, beside memcpy.
    MemoryStream stream(size_t(rawSize) + (1u << 20));
    Target memory{"", &stream};
    double memoryWrite = WriteFile(memory, data, false);
    double memoryRead = ReadFile(memory, data);

    std::printf("%-28s %10s %10s %s\n", "", "MB/s", "seconds", "ratio to baseline (time)");
    std::printf("%-28s %10.0f %10.3f\n", "memcpy", megabytes / copy, copy);
    std::printf("%-28s %10.0f %10.3f\n", "stdio fwrite", megabytes / stdioWrite, stdioWrite);
    std::printf("%-28s %10.0f %10.3f\n", "stdio fread", megabytes / stdioRead, stdioRead);
    std::printf("%-28s %10.0f %10.3f\n", "zlib deflate (level 3)", megabytes / zlibDeflate, zlibDeflate);
    std::printf("%-28s %10.0f %10.3f\n", "zlib inflate", megabytes / zlibInflate, zlibInflate);
    std::printf("%-28s %10.0f %10.3f %.2fx memcpy, %.2fx fwrite (file %.0f MB)\n", "codec write raw",
                megabytes / rawWrite, rawWrite, rawWrite / copy, rawWrite / stdioWrite, double(rawSize) / 1e6);
    std::printf("%-28s %10.0f %10.3f %.2fx memcpy, %.2fx fread\n", "codec read raw", megabytes / rawRead, rawRead,
                rawRead / copy, rawRead / stdioRead);
    std::printf("%-28s %10.0f %10.3f %.2fx memcpy\n", "codec write raw, memory", megabytes / memoryWrite, memoryWrite,
                memoryWrite / copy);
    std::printf("%-28s %10.0f %10.3f %.2fx memcpy\n", "codec read raw, memory", megabytes / memoryRead, memoryRead,
                memoryRead / copy);
    std::printf("%-28s %10.0f %10.3f %.2fx zlib deflate (file %.0f MB)\n", "codec write compressed",
                megabytes / packedWrite, packedWrite, packedWrite / zlibDeflate, double(packedSize) / 1e6);
    std::printf("%-28s %10.0f %10.3f %.2fx zlib inflate\n", "codec read compressed", megabytes / packedRead, packedRead,
                packedRead / zlibInflate);
    double textMegabytes = megabytes / kChunks;
    double charconvFormat = 0, charconvParse = 0;
    CharconvBaseline(data, charconvFormat, charconvParse);
    double textWrite = WriteFile(file, data, false, false, 1);
    std::uintmax_t textSize = std::filesystem::file_size(path);
    double textRead = ReadFile(file, data, 1);
    std::printf("%-28s %10.0f %10.3f\n", "to_chars (one chunk each)", textMegabytes / charconvFormat, charconvFormat);
    std::printf("%-28s %10.0f %10.3f\n", "from_chars", textMegabytes / charconvParse, charconvParse);
    std::printf("%-28s %10.0f %10.3f %.2fx to_chars (file %.0f MB)\n", "codec write text", textMegabytes / textWrite,
                textWrite, textWrite / charconvFormat, double(textSize) / 1e6);
    std::printf("%-28s %10.0f %10.3f %.2fx from_chars\n", "codec read text", textMegabytes / textRead, textRead,
                textRead / charconvParse);

    std::error_code ignored;
    std::filesystem::remove(path, ignored);
    std::filesystem::remove(pattern, ignored);
    return 0;
}
