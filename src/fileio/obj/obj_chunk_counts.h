#pragma once
// What a chunk of OBJ text needs made for it before it is parsed, read
// from its bytes alone: an upper bound of corners, faces and events, and
// its points exactly (a point record makes a point or ends the parse).

#include <cstddef>
#include <string_view>

#include "base/ozm_types.h"

struct OzmObjChunkCounts
{
    size_t mLineEnds = 0;
    size_t mVertices = 0, mUVs = 0, mNormals = 0;
    size_t mFaces = 0, mCorners = 0, mEvents = 0;
    // The chunk holds what only a parse of the whole text reads as it
    // should: a continued line, a lone CR, a line over the limit or a
    // free-form block.
    bool mWhole = false;
};

// Adds the counts of one line (without its line end) to counts.
void OzmObjCountRecord(std::string_view line, OzmObjChunkCounts& counts);
// Counts every line of text, whose byte order mark is dropped when first
// is set. Stops at the first line that sets mWhole.
void OzmObjCountChunk(std::string_view text, bool first, OzmUInt64 maxLine, OzmObjChunkCounts& counts);
