/*
 * Keeps the bytes in a public string with a read position beside it, and builds byte strings to
 * fill it with. Write appends at the end without moving the position, while Read copies from the
 * position and advances it, so written bytes can be read back without repositioning.
 */
#pragma once
// A user stream over bytes in memory for the content-stream tests; reads
// stop at the end.

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <initializer_list>
#include <string>

#include "base/user_stream.h"

class BytesStream : public OzmUserStream
{
public:
    explicit BytesStream(std::string content = "") : data(std::move(content)) {}
    EState GetState() override { return eOpen; }
    bool Open(void*) override { return true; }
    bool Close() override { return true; }
    bool Discard() override { return true; }
    size_t Write(const void* bytes, size_t size) override
    {
        data.append(static_cast<const char*>(bytes), size);
        return size;
    }
    size_t Read(void* buffer, size_t size) override
    {
        // The position is clamped before the subtraction, which would otherwise wrap: with 10
        // bytes and position 12, 10 - 10 leaves 0 to read.
        const size_t taken = std::min(size, data.size() - std::min(position, data.size()));
        if (taken) std::memcpy(buffer, data.data() + position, taken);
        position += taken;
        return taken;
    }
    int GetReaderID() const override { return -1; }
    int GetWriterID() const override { return -1; }
    // Seeking is refused; SetPosition is the way to move.
    int Seek(const OzmInt64&, const int&) override { return -1; }
    OzmInt64 GetPosition() const override { return OzmInt64(position); }
    void SetPosition(OzmInt64 offset) override { position = size_t(offset); }
    int GetError() const override { return 0; }
    void ClearError() override {}

    std::string data;
    size_t position = 0;
};

inline std::string Int32(int value)
{
    std::string bytes(4, '\0');
    // Low byte first whatever the machine: 258 becomes 2, 1, 0, 0.
    for (int i = 0; i < 4; ++i) bytes[i] = char(uint32_t(value) >> (8 * i));
    return bytes;
}

inline std::string Doubles(std::initializer_list<double> values)
{
    std::string bytes;
    // Unlike Int32, this takes the machine's own byte order.
    for (double v : values) bytes.append(reinterpret_cast<const char*>(&v), sizeof v);
    return bytes;
}
