#pragma once
// OzmDxfParser: the entities of a DXF text, one at a time, with the layer
// table and the blocks they name. It needs no manager: grouping the faces
// into nodes and meshes is the scene's (dxf_scene.h).
//
// Blocks are read where an INSERT names them: the parser jumps to a
// block's entities (Seek) and back. Positions are DXF's own (z up); texts
// are views into the text, which must outlive the parser.

#include <cstddef>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "base/ozm_types.h"
#include "base/vector4.h"
#include "fileio/dxf/dxf_pairs.h"

// A 3DFACE as written: four corners, the last often repeating one.
struct OzmDxfFace
{
    std::string_view mLayer;
    double mCorners[4][3] = {};
    int mColor = 0;  // as written: 0 by block, 256 by layer
};

// A polyface POLYLINE: its vertices and the faces between them.
struct OzmDxfPolyline
{
    std::string_view mLayer;
    std::vector<OzmVector4> mPoints;  // (x, y, z, 1)
    // Per face: its corner count (3 or 4), its colour resolved against the
    // layers (0 for none), then its corners as indexes into mPoints, in
    // the file's order. Faces naming a point the polyline lacks are left
    // out.
    std::vector<int> mFaces;
    bool mAnyColor = false;  // some face has a colour
    bool mDropped = false;   // some face was left out
};

struct OzmDxfInsert
{
    std::string_view mBlock;
    double mPosition[3] = {0, 0, 0};
    double mScale[3] = {1, 1, 1};
    double mRotation = 0;  // degrees about z
};

struct OzmDxfBlock
{
    size_t mContent = SIZE_MAX;  // the first pair after the header
    double mBase[3] = {0, 0, 0};
    bool mValid = false;  // the base point was read as numbers
};

class OzmDxfParser
{
public:
    // The text must outlive the parser.
    OzmDxfParser(const char* data, size_t size);

    enum EHead
    {
        eEntities,   // at the ENTITIES section: Next reads its entities
        eEndOfFile,  // an "EOF" came first
        eCut         // the text ends first, or a table is cut
    };
    // Reads on to the ENTITIES section, taking the layer table and noting
    // where the blocks are on the way.
    EHead ReadHead();

    enum EEntity
    {
        eFace,      // in Face()
        ePolyline,  // in Polyline()
        eInsert,    // in Insert(); Position() is the pair after it
        eEnd,       // ENDSEC or ENDBLK
        eTruncated  // the text ends inside the section or an entity
    };
    // The next face, polyline or insert of the section or block being
    // read; other entities are passed over.
    EEntity Next();
    const OzmDxfFace& Face() const { return mFace; }
    OzmDxfPolyline& Polyline() { return mPolyline; }
    const OzmDxfInsert& Insert() const { return mInsert; }

    // A layer's colour from the table: 0 for a layer it lacks; negative
    // for a layer that is off.
    int LayerColor(std::string_view layer);
    // An entity's colour: 0 (by block) and 256 (by layer) take the layer's
    // colour whether on or off; 0 for anything outside 1..255.
    int ResolveColor(int color, std::string_view layer);

    // The block of that name (the first of the blocks section so named), or
    // null. Moves the reading position: Seek back after it.
    const OzmDxfBlock* FindBlock(std::string_view name);
    size_t Position() const { return mPairs.PairStart(); }
    // Where the entity Next gave last starts (its "0" pair), for LineAt.
    size_t EntityStart() const { return mEntityStart; }
    void Seek(size_t offset) { mPairs.Seek(offset); }

    // Pairs read so far, counting those read again after a Seek.
    OzmUInt64 PairCount() const { return mPairs.Count(); }
    size_t Size() const { return mSize; }
    // Where reading stopped: its line, and whether it is the text's end.
    OzmInt64 ReachedLine() const { return mPairs.ReachedLine(); }
    // The line of a text offset (a Position()); counted from the start.
    OzmInt64 LineAt(size_t offset) const { return mPairs.LineAt(offset); }
    bool AtEnd() const { return mPairs.AtEnd(); }

private:
    bool ReadTables();
    bool PassEntity();
    bool ReadFace();
    bool ReadPolyline();
    bool ReadInsert();
    void IndexBlocks();

    OzmDxfPairs mPairs;
    size_t mSize = 0;
    size_t mEntityStart = 0;
    std::unordered_map<std::string, int> mLayers;  // lower-case name → colour
    size_t mBlocksPosition = SIZE_MAX;
    bool mBlocksIndexed = false;
    std::unordered_map<std::string, OzmDxfBlock> mBlocks;
    OzmDxfFace mFace;
    OzmDxfPolyline mPolyline;
    OzmDxfInsert mInsert;
    std::string mKey;  // scratch
};
