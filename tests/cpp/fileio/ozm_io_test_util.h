#pragma once
// Helpers of the native codec tests: a stream over memory, a small
// independent walker of the binary layout (to find, patch and byte-swap
// records of a written file) and builders of expected record bytes.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "base/user_stream.h"
#include "fileio/native/codec/ozm_io.h"
#include "fileio/native/codec/ozm_io_field_block.h"
#include "support/memory_user_stream.h"

namespace ozmio_test {
// Sets the limit of blocks read in one piece for the life of the object;
// 0 reads every header, name and list from the stream (no block is held
// in memory).
struct WindowLimit
{
    explicit WindowLimit(OzmUInt64 limit) : saved(OzmIOFieldBlock::sMaxWindow) { OzmIOFieldBlock::sMaxWindow = limit; }
    ~WindowLimit() { OzmIOFieldBlock::sMaxWindow = saved; }
    WindowLimit(const WindowLimit&) = delete;
    WindowLimit& operator=(const WindowLimit&) = delete;
    OzmUInt64 saved;
};

// A stream over a string; writes beyond `capacity` bytes fail.
using MemoryStream = OzmTestMemoryStream;

inline uint64_t Load(const std::string& bytes, size_t at, int width, bool bigEndian = false)
{
    uint64_t value = 0;
    for (int i = 0; i < width; ++i)
    {
        uint64_t byte = uint8_t(bytes.at(at + size_t(i)));
        value |= byte << (8 * (bigEndian ? width - 1 - i : i));
    }
    return value;
}

inline void Store(std::string& bytes, size_t at, uint64_t value, int width, bool bigEndian = false)
{
    for (int i = 0; i < width; ++i) bytes.at(at + size_t(i)) = char(value >> (8 * (bigEndian ? width - 1 - i : i)));
}

inline std::string LE(uint64_t value, int width)
{
    std::string out(size_t(width), '\0');
    Store(out, 0, value, width);
    return out;
}

// One record found by the walker.
struct Record
{
    size_t start = 0;
    uint64_t end = 0;
    uint64_t count = 0;
    uint64_t length = 0;
    std::string name;
    size_t listStart = 0;
};

// Walks the records of a block starting at `at` up to its null record.
inline std::vector<Record> WalkBlock(const std::string& file, size_t at, int width)
{
    std::vector<Record> records;
    for (;;)
    {
        Record record;
        record.start = at;
        record.end = Load(file, at, width);
        if (record.end == 0) break;
        record.count = Load(file, at + size_t(width), width);
        record.length = Load(file, at + 2 * size_t(width), width);
        size_t nameLength = uint8_t(file.at(at + 3 * size_t(width)));
        record.name = file.substr(at + 3 * size_t(width) + 1, nameLength);
        record.listStart = at + 3 * size_t(width) + 1 + nameLength;
        records.push_back(record);
        at = size_t(record.end);
    }
    return records;
}

// Where section 0's top level starts: after the header and the header
// extension record.
inline size_t SectionStart(const std::string& file, int width)
{
    return size_t(Load(file, 27, width));
}

// The first top-level record of section 0 named name.
inline Record FindTopRecord(const std::string& file, int width, const std::string& name)
{
    for (const Record& record : WalkBlock(file, SectionStart(file, width), width))
        if (record.name == name) return record;
    ADD_FAILURE() << "no record " << name;
    return Record();
}

// Expected bytes of a record at absolute position start.
inline std::string BuildRecord(size_t start, int width, const std::string& name, uint64_t count,
                               const std::string& list, const std::string& nested = "")
{
    size_t size = 3 * size_t(width) + 1 + name.size() + list.size() + nested.size();
    return LE(start + size, width) + LE(count, width) + LE(list.size(), width) + char(name.size()) + name + list +
           nested;
}

inline std::string NullRecord(int width)
{
    return std::string(3 * size_t(width) + 1, '\0');
}

// Byte-reverses every field of a file the codec wrote (little-endian,
// arrays stored raw): header version, record headers, values, array
// headers and elements, footer fields; sets the endian byte.
void SwapBlock(std::string& file, size_t at, int width);

inline void SwapValues(std::string& file, size_t at, uint64_t count)
{
    for (uint64_t i = 0; i < count; ++i)
    {
        char code = file.at(at++);
        auto swap = [&](size_t where, int w) { Store(file, where, Load(file, where, w), w, true); };
        switch (code)
        {
        case 'C':
        case 'Z':
            at += 1;
            break;
        case 'Y':
            swap(at, 2);
            at += 2;
            break;
        case 'I':
        case 'F':
            swap(at, 4);
            at += 4;
            break;
        case 'L':
        case 'D':
            swap(at, 8);
            at += 8;
            break;
        case 'S':
        case 'R':
        {
            uint64_t n = Load(file, at, 4);
            swap(at, 4);
            at += 4 + n;
            break;
        }
        default:
        {
            uint64_t elements = Load(file, at, 4);
            uint64_t bytes = Load(file, at + 8, 4) | (Load(file, at + 5, 3) << 32);
            EXPECT_EQ(file.at(at + 4), 0) << "only raw arrays are swapped";
            swap(at, 4);
            Store(file, at + 5, bytes >> 32, 3, true);
            swap(at + 8, 4);
            int element = code == 'l' || code == 'd' ? 8 : code == 'i' || code == 'f' ? 4 : 1;
            for (uint64_t e = 0; e < elements; ++e) swap(at + 12 + size_t(e) * size_t(element), element);
            at += 12 + bytes;
        }
        }
    }
}

inline void SwapBlock(std::string& file, size_t at, int width)
{
    for (;;)
    {
        uint64_t end = Load(file, at, width);
        if (end == 0) return;
        uint64_t count = Load(file, at + size_t(width), width);
        uint64_t length = Load(file, at + 2 * size_t(width), width);
        size_t nameLength = uint8_t(file.at(at + 3 * size_t(width)));
        size_t list = at + 3 * size_t(width) + 1 + nameLength;
        SwapValues(file, list, count);
        if (list + length < end) SwapBlock(file, list + size_t(length), width);
        for (int f = 0; f < 3; ++f)
            Store(file, at + size_t(f * width), Load(file, at + size_t(f * width), width), width, true);
        at = size_t(end);
    }
}

inline std::string ToBigEndian(std::string file, int width)
{
    file.at(22) = 1;
    Store(file, 23, Load(file, 23, 4), 4, true);
    // The header extension, then section 0's top level.
    size_t sectionStart = SectionStart(file, width);
    SwapBlock(file, 27, width);
    (void)sectionStart;
    // Footer block fields.
    size_t t = file.size();
    size_t block = t - t % 16 - 144;
    Store(file, block, Load(file, block, 4), 4, true);
    Store(file, block + 4, Load(file, block + 4, 4), 4, true);
    return file;
}
}  // namespace ozmio_test
