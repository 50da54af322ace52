#pragma once
// Small helpers the record readers share.

#include <cstddef>
#include <cstdint>
#include <cstring>

#include "fileio/3ds/3dsftk/ftk3ds.h"

namespace ftk3ds {
// The first chunk of a tag in start's subtree (start included); null.
inline Ftk3dsChunk* FindBelow(Ftk3dsChunk* start, int32_t tag)
{
    Ftk3dsChunk* found = nullptr;
    if (start) Ftk3dsFindChunk(start, tag, &found);
    return found;
}

// The first direct child of a tag; null.
inline Ftk3dsChunk* FindChild(Ftk3dsChunk* parent, int32_t tag)
{
    Ftk3dsChunk* found = nullptr;
    if (parent) Ftk3dsFindNextChunk(parent->children, tag, &found);
    return found;
}

// The decoded record of a chunk; null for a container or after an error.
inline void* Decode(Ftk3dsChunk* chunk)
{
    return chunk && !Ftk3dsErrorPending() ? Ftk3dsReadChunkData(chunk) : nullptr;
}

// text into a buffer of size bytes, cut to fit and terminated.
inline void CopyName(char* buffer, size_t size, const char* text)
{
    if (!buffer || size == 0) return;
    buffer[0] = 0;
    if (!text) return;
    const size_t length = strnlen(text, size - 1);
    std::memcpy(buffer, text, length);
    buffer[length] = 0;
}

// Frees what was decoded from the file in chunk's subtree; chunks made in
// memory keep their records.
void ReleaseTree(Ftk3dsChunk* chunk);
}  // namespace ftk3ds
