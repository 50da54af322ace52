/*
 * Walks the pairs forward and turns them into layer colours, blocks and entities. ReadHead comes
 * first: it collects the layer table and stops inside ENTITIES, after which each Next fills the
 * shared member for the kind of entity it found, overwriting the one of that kind before it. An
 * entity's fields run up to the next code-0 pair, so the routines that read to it hand that pair
 * back. FindBlock builds the block index on its first call, with the same pair reader that reads
 * the entities.
 */
#include "fileio/dxf/dxf_parser.h"

#include <cstdint>
#include <cstdlib>

namespace {
// Hands take each pair of an entity up to the next code-0 pair, which is
// read again next: false when the text ends first.
template <class Take>
bool ReadFields(OzmDxfPairs& pairs, Take take)
{
    int code;
    std::string_view value;
    while (pairs.Next(code, value))
    {
        if (code == 0)
        {
            pairs.Back();
            return true;
        }
        take(code, value);
    }
    return false;
}

// Only A to Z change, so other bytes of a name have to match exactly.
void Lower(std::string_view text, std::string& out)
{
    out.assign(text.data(), text.size());
    for (char& c : out)
        if (c >= 'A' && c <= 'Z') c = char(c - 'A' + 'a');
}
}  // namespace

OzmDxfParser::OzmDxfParser(const char* data, size_t size) : mSize(size)
{
    mPairs.Open(data, size);
}

OzmDxfParser::EHead OzmDxfParser::ReadHead()
{
    int code;
    std::string_view value;
    while (mPairs.Next(code, value))
    {
        // Only a code-0 "EOF" ends the file: a layer or a comment may be
        // called that.
        if (code == 0 && value == "EOF") return eEndOfFile;
        if (code != 0 || value != "SECTION") continue;
        if (!mPairs.Next(code, value)) return eCut;
        if (code != 2) continue;
        if (value == "TABLES")
        {
            if (!ReadTables()) return eCut;
        }
        else if (value == "BLOCKS")
            mBlocksPosition = mPairs.PairStart();
        else if (value == "ENTITIES")
            return eEntities;
    }
    return eCut;
}

bool OzmDxfParser::ReadTables()
{
    int code;
    std::string_view value;
    int color = 0;
    while (mPairs.Next(code, value))
    {
        if (code != 0) continue;
        if (value == "ENDSEC") return true;
        if (value != "LAYER") continue;
        // One LAYER entry: an entry without a colour takes the one before.
        std::string_view name;
        bool ended = false;
        while (mPairs.Next(code, value))
        {
            if (code == 0)
            {
                ended = true;
                break;
            }
            if (code == 2)
                name = value;
            else if (code == 62)
                OzmDxfInteger(value, color);
        }
        if (!ended) return false;
        if (!name.empty())
        {
            Lower(name, mKey);
            // emplace keeps the first entry when a name comes twice, also when the two differ only
            // in letter case.
            mLayers.emplace(mKey, color);
        }
        // The pair that ended this entry may start the next LAYER or be the ENDSEC, so the outer
        // loop has to see it.
        mPairs.Back();
    }
    return false;
}

OzmDxfParser::EEntity OzmDxfParser::Next()
{
    int code;
    std::string_view value;
    while (mPairs.Next(code, value))
    {
        if (code != 0) continue;
        if (value == "ENDSEC" || value == "ENDBLK") return eEnd;
        // Taken before the fields are read, because PairStart moves on with each pair.
        mEntityStart = mPairs.PairStart();
        if (value == "3DFACE") return ReadFace() ? eFace : eTruncated;
        if (value == "POLYLINE") return ReadPolyline() ? ePolyline : eTruncated;
        if (value == "INSERT") return ReadInsert() ? eInsert : eTruncated;
        if (!PassEntity()) return eTruncated;
    }
    return eTruncated;
}

bool OzmDxfParser::PassEntity()
{
    return ReadFields(mPairs, [](int, std::string_view) {});
}

bool OzmDxfParser::ReadFace()
{
    // Nothing of the face before may show through: a coordinate or colour the entity does not give
    // reads as 0.
    mFace = OzmDxfFace();
    // The units digit of a code picks the corner and the tens digit the axis: 21 is y of corner 1,
    // 33 is z of corner 3.
    return ReadFields(mPairs, [this](int code, std::string_view value) {
        if (code == 8)
            mFace.mLayer = value;
        else if (code == 62)
            OzmDxfInteger(value, mFace.mColor);
        else if (code >= 10 && code <= 33 && code % 10 <= 3)
            OzmDxfReal(value, mFace.mCorners[code % 10][code / 10 - 1]);
    });
}

int OzmDxfParser::LayerColor(std::string_view layer)
{
    Lower(layer, mKey);
    auto found = mLayers.find(mKey);
    return found == mLayers.end() ? 0 : found->second;
}

int OzmDxfParser::ResolveColor(int color, std::string_view layer)
{
    // Held in 64 bits because the table may contain INT_MIN, whose absolute value does not fit an
    // int. A layer colour of -7 resolves to 7.
    OzmInt64 resolved = color;
    // The sign of the layer's colour only tells that the layer is off.
    if (color == 0 || color == 256) resolved = std::llabs(OzmInt64(LayerColor(layer)));
    return resolved >= 1 && resolved <= 255 ? int(resolved) : 0;
}

// Reads the header, then VERTEX entities for as long as they follow, then filters the faces. Each
// inner loop leaves the next code-0 value in value, which is what the outer loop tests. Returns
// false only when the text ends on the way.
bool OzmDxfParser::ReadPolyline()
{
    OzmDxfPolyline& polyline = mPolyline;
    // The members are reset one by one, so the vectors can keep their storage from one polyline to
    // the next.
    polyline.mLayer = std::string_view();
    polyline.mPoints.clear();
    polyline.mFaces.clear();
    polyline.mAnyColor = false;
    polyline.mDropped = false;
    int code;
    std::string_view value;
    int color = 0;
    // The header.
    bool ended = false;
    while (mPairs.Next(code, value))
    {
        if (code == 0)
        {
            ended = true;
            break;
        }
        if (code == 8)
            polyline.mLayer = value;
        else if (code == 62)
            OzmDxfInteger(value, color);
    }
    if (!ended) return false;
    // Waits for the whole header, as the layer may be written after the colour. From here on color
    // is the one for faces without their own.
    color = ResolveColor(color, polyline.mLayer);
    while (value == "VERTEX")
    {
        double position[3] = {0, 0, 0};
        int flags = 0, vertexColor = 0;
        int numbers[4] = {0, 0, 0, 0};
        ended = false;
        while (mPairs.Next(code, value))
        {
            if (code == 0)
            {
                ended = true;
                break;
            }
            if (code >= 10 && code <= 30 && code % 10 == 0)
                OzmDxfReal(value, position[code / 10 - 1]);
            else if (code == 62)
                OzmDxfInteger(value, vertexColor);
            else if (code == 70)
                OzmDxfInteger(value, flags);
            else if (code >= 71 && code <= 74)
                OzmDxfInteger(value, numbers[code - 71]);
        }
        if (!ended) return false;
        // A vertex of the polyface's points, or one of its faces.
        if (flags == 192)
            polyline.mPoints.push_back(OzmVector4(position[0], position[1], position[2], 1.0));
        else if (flags == 128 && numbers[0] != 0 && numbers[1] != 0 && numbers[2] != 0)
        {
            const int faceColor = vertexColor != 0 ? ResolveColor(vertexColor, polyline.mLayer) : color;
            // The fourth number stays 0 when it is not written, which makes the face a triangle.
            const int count = numbers[3] != 0 ? 4 : 3;
            // A triangle naming a point twice is left out without setting mDropped, so no notice
            // follows. The loop can go on at once, since value already holds the next code-0 pair.
            if (count == 3 && (numbers[0] == numbers[1] || numbers[1] == numbers[2] || numbers[0] == numbers[2]))
                continue;
            polyline.mFaces.push_back(count);
            polyline.mFaces.push_back(faceColor);
            // Negative numbers mark invisible edges: the corner is the same.
            for (int i = 0; i < count; ++i)
            {
                // Widened before the sign is turned, as the negative of INT_MIN does not fit an
                // int. Numbers count from 1, so 3 and -3 both give index 2. INT_MIN ends as
                // INT32_MAX, which is never below the point count, and the check after the
                // vertices drops that face.
                const OzmInt64 n = numbers[i];
                const OzmInt64 index = (n < 0 ? -n : n) - 1;
                polyline.mFaces.push_back(int(index > INT32_MAX ? INT32_MAX : index));
            }
        }
    }
    // Faces naming a point the polyline does not have are dropped.
    std::vector<int>& faces = polyline.mFaces;
    // The check waits for the last vertex, because a face may be written before the points it
    // names.
    const int pointCount = int(polyline.mPoints.size());
    // Compacts the list in place: kept never passes at, so a kept face is copied onto itself or
    // toward the front, over dropped ones.
    size_t kept = 0;
    for (size_t at = 0; at < faces.size();)
    {
        const int count = faces[at];
        bool inside = true;
        for (int i = 0; i < count; ++i)
            if (faces[at + 2 + size_t(i)] >= pointCount) inside = false;
        if (inside)
        {
            if (faces[at + 1] > 0) polyline.mAnyColor = true;
            for (int i = 0; i < count + 2; ++i) faces[kept++] = faces[at + size_t(i)];
        }
        else
            polyline.mDropped = true;
        at += size_t(count) + 2;
    }
    faces.resize(kept);
    // The pair after the vertices: SEQEND is the polyline's; anything else
    // is read again.
    if (value != "SEQEND") mPairs.Back();
    return true;
}

bool OzmDxfParser::ReadInsert()
{
    // The defaults stand for fields the entity does not give: scale 1, position 0 and no rotation.
    mInsert = OzmDxfInsert();
    return ReadFields(mPairs, [this](int code, std::string_view value) {
        if (code == 2)
            mInsert.mBlock = value;
        else if (code >= 10 && code <= 30 && code % 10 == 0)
            OzmDxfReal(value, mInsert.mPosition[code / 10 - 1]);
        else if (code >= 41 && code <= 43)
            OzmDxfReal(value, mInsert.mScale[code - 41]);
        else if (code == 50)
            OzmDxfReal(value, mInsert.mRotation);
    });
}

// Scans the blocks section and stores, by name, the base point and the place where the entities
// begin. When ReadHead met no such section, the search runs on from the current pair, which finds
// one standing after the entities. The reading position is put back at the end.
void OzmDxfParser::IndexBlocks()
{
    // Set before the scan, so a text without blocks is not searched again for each INSERT.
    mBlocksIndexed = true;
    const size_t back = mPairs.PairStart();
    int code;
    std::string_view value;
    bool found = false;
    if (mBlocksPosition != SIZE_MAX)
    {
        mPairs.Seek(mBlocksPosition);
        found = mPairs.Next(code, value);  // the section's name pair
    }
    else
        while (!found && mPairs.Next(code, value))
            if (code == 0 && value == "SECTION" && mPairs.Next(code, value) && code == 2 && value == "BLOCKS")
                found = true;
    while (found && mPairs.Next(code, value))
    {
        if (code == 0 && (value == "EOF" || value == "ENDSEC")) break;
        if (code != 0 || value != "BLOCK") continue;
        // The header up to its first code-0 pair: the name and the base
        // point; everything else (description, path, handle, extended
        // data) is passed over.
        std::string_view name;
        OzmDxfBlock block;
        // Stays true for a block that gives no base point, which keeps 0, 0, 0; one unreadable
        // coordinate makes it false, and later good ones do not change that.
        block.mValid = true;
        bool ended = false;
        while (!ended && mPairs.Next(code, value))
        {
            if (code == 0)
                ended = true;
            else if (code == 2)
                name = value;
            else if (code >= 10 && code <= 30 && code % 10 == 0)
                block.mValid = OzmDxfReal(value, block.mBase[code / 10 - 1]) && block.mValid;
        }
        if (!ended) break;
        // The pair that ended the header is the block's first entity, or its ENDBLK when the block
        // is empty.
        block.mContent = mPairs.PairStart();
        if (!name.empty()) mBlocks.emplace(std::string(name), block);
        mPairs.Back();
    }
    mPairs.Seek(back);
}

// Matches the name as written, letter case included, while layer names are compared in lower case.
const OzmDxfBlock* OzmDxfParser::FindBlock(std::string_view name)
{
    if (!mBlocksIndexed) IndexBlocks();
    auto found = mBlocks.find(std::string(name));
    return found == mBlocks.end() ? nullptr : &found->second;
}
