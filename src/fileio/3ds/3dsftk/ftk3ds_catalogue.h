#pragma once
// The catalogue: one row per tag the toolkit knows, with its name and, for
// a tag it decodes, the fields of its own data in file order and where each
// lies in the decoded record. Decoding, empty records, copies, freeing and
// own-data lengths all read the same row.

#include <cstddef>
#include <cstdint>

namespace ftk3ds {
enum class Kind : uint8_t
{
    None,
    U8,
    U16,
    I16,
    U32,
    F32,
    Name,         // zero-terminated, at most 63 characters
    LongName,     // zero-terminated, at most 512 characters
    FixedName64,  // a 64-byte field holding a name of at most 63
    XString,      // zero-terminated, up to the chunk's end
    Raw,          // every byte of the own data: a size and a copy
    PointArray,   // uint16 count, then points
    WordArray,    // uint16 count, then uint16s
    FaceArray,    // uint16 count, then four uint16s a face
    TexArray,     // uint16 count, then two floats a vertex
    SmoothArray,  // uint32s filling the chunk, counted by its size
    Track         // track header, then a key header and a value per key
};

// How far a tag's own data reaches (where its sub-chunks start).
enum class Own : uint8_t
{
    Unlisted,    // the whole chunk; raw record from 7 bytes on
    Empty,       // a container: no own data, no record
    Fields,      // the listed fields
    Rest,        // the whole chunk
    Name,        // a leading name
    Lead,        // the listed fields, names included
    Faces,       // the face count and 8 bytes a face
    RawEmpty,    // none, but decodes to a raw record of the whole chunk
    RawFour,     // 4 bytes, and decodes as RawEmpty
    ParentName,  // the whole chunk; no record from a file
};

// The value each key of a track holds.
enum class Value : uint8_t
{
    None,
    Point,
    Rotation,
    Float,
    Rgb,
    Morph
};

struct Field
{
    Kind kind = Kind::None;
    uint8_t count = 0;
    uint16_t offset = 0;
};

constexpr int kMaxFields = 4;

struct Row
{
    uint16_t tag = 0;
    const char* name = nullptr;
    Own own = Own::Unlisted;
    uint16_t recordSize = 0;
    Value value = Value::None;
    Field fields[kMaxFields] = {};

    constexpr Row() = default;
    constexpr Row(uint16_t t, const char* n) : tag(t), name(n) {}
    constexpr Row(uint16_t t, const char* n, Own o, size_t size, Value v, Field a = {}, Field b = {}, Field c = {},
                  Field d = {})
        : tag(t), name(n), own(o), recordSize(uint16_t(size)), value(v), fields{a, b, c, d}
    {}
};

// The row of a tag; null for a tag the catalogue does not list.
const Row* FindRow(int32_t tag);
// Every row, in tag order.
const Row* Rows(size_t* count);
// Bytes a value of the track's kind takes in its record.
size_t ValueSize(Value value);
}  // namespace ftk3ds
