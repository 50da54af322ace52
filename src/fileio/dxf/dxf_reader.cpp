#include "fileio/dxf/dxf_reader.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <map>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "base/name_handler.h"
#include "base/vector4.h"
#include "fileio/assemble/mesh_assembly.h"
#include "fileio/dxf/dxf_colors.h"
#include "fileio/dxf/dxf_pairs.h"
#include "fileio/importer.h"
#include "fileio/io_settings.h"
#include "fileio/renaming_strategy.h"
#include "geometry/mesh.h"
#include "geometry/surface_material.h"
#include "objects/manager.h"
#include "objects/status.h"
#include "objects/user_notification.h"
#include "scenegraph/node.h"
#include "scenegraph/scene.h"

namespace {
const char* const kReaderExtensions[] = {"dxf", nullptr};
const char* const kReaderDescriptions[] = {"Draftwell DXF (*.dxf)", nullptr};
constexpr const char* kCorrupted = "File is corrupted (or invalid)";
constexpr double kSame = 1e-6;
// Blocks inserted inside blocks, at most this deep.
constexpr size_t kMaxNesting = 64;
constexpr size_t kNoPosition = SIZE_MAX;

void SetDouble3(OzmPropertyDouble3& property, OzmDouble3 value)
{
    property.Set(&value, eOzmDouble3);
}

bool Same(const double a[3], const double b[3])
{
    for (int i = 0; i < 3; ++i)
        if (!(std::fabs(a[i] - b[i]) <= kSame)) return false;
    return true;
}

void Lower(std::string_view text, std::string& out)
{
    out.assign(text.data(), text.size());
    for (char& c : out)
        if (c >= 'A' && c <= 'Z') c = char(c - 'A' + 'a');
}

// Positions welded by their coordinates rounded to the tolerance: the first
// point of a rounded position is the one every later equal corner takes.
// Open addressing, each slot holding its rounded position, grown by
// doubling.
class WeldTable
{
public:
    // The point already held at p's rounded position, or -1 after noting
    // candidate as that position's point.
    int FindOrAdd(const OzmVector4& p, int candidate)
    {
        Slot slot;
        if (!Key(p, slot.mKey)) return -1;
        if ((mUsed + 1) * 2 > mSlots.size()) Grow();
        const size_t mask = mSlots.size() - 1;
        for (size_t at = Hash(slot.mKey) & mask;; at = (at + 1) & mask)
        {
            Slot& held = mSlots[at];
            if (held.mIndex < 0)
            {
                held = slot;
                held.mIndex = candidate;
                ++mUsed;
                return -1;
            }
            if (held.mKey[0] == slot.mKey[0] && held.mKey[1] == slot.mKey[1] && held.mKey[2] == slot.mKey[2])
                return held.mIndex;
        }
    }

private:
    struct Slot
    {
        double mKey[3] = {0, 0, 0};
        int mIndex = -1;
    };
    // False for a position with NaN: it is never welded.
    static bool Key(const OzmVector4& p, double key[3])
    {
        for (int i = 0; i < 3; ++i)
        {
            key[i] = std::nearbyint(p[i] * (1.0 / kSame));
            if (std::isnan(key[i])) return false;
            if (key[i] == 0.0) key[i] = 0.0;  // -0 and 0 alike
        }
        return true;
    }
    static size_t Hash(const double key[3])
    {
        OzmUInt64 h = 0x9e3779b97f4a7c15ull;
        for (int i = 0; i < 3; ++i)
        {
            OzmUInt64 bits;
            std::memcpy(&bits, &key[i], sizeof(bits));
            h = (h ^ bits) * 0xff51afd7ed558ccdull;
            h ^= h >> 32;
        }
        return size_t(h);
    }
    void Grow()
    {
        std::vector<Slot> old;
        old.swap(mSlots);
        mSlots.assign(old.empty() ? 64 : old.size() * 2, Slot());
        const size_t mask = mSlots.size() - 1;
        for (const Slot& held : old)
        {
            if (held.mIndex < 0) continue;
            size_t at = Hash(held.mKey) & mask;
            while (mSlots[at].mIndex >= 0) at = (at + 1) & mask;
            mSlots[at] = held;
        }
    }
    std::vector<Slot> mSlots;
    size_t mUsed = 0;
};

// Faces gathered for one mesh: points and face groups (corner count,
// colour, point indexes).
struct Lists
{
    std::vector<OzmVector4> mPoints;
    std::vector<int> mFaces;
    bool mHasColors = false;
    WeldTable mWeld;
};

struct LayerLists
{
    std::string mName;  // as first met
    Lists mLists;
};

// One 3DFACE as read (DXF coordinates).
struct FaceEntity
{
    std::string_view mLayer;
    double mCorners[4][3] = {};
    int mColor = 0;
};

struct Insert
{
    std::string_view mBlock;
    double mPosition[3] = {0, 0, 0};
    double mScale[3] = {1, 1, 1};
    double mRotation = 0;
};

struct Block
{
    size_t mContent = kNoPosition;  // the first pair after the header
    double mBase[3] = {0, 0, 0};
    bool mValid = false;
};

// One run of Read.
class Import
{
public:
    Import(OzmManager& manager, OzmStatus& status, OzmReadStop& stop, OzmScene& scene, const std::string& text)
        : mManager(manager), mStatus(status), mStop(stop), mScene(scene), mText(text)
    {
        mPairs.Open(text.data(), text.size());
        mColorMaterials.fill(nullptr);
        // Re-reading blocks for their INSERTs is bounded by the file's size.
        mPairBudget = OzmUInt64(text.size()) * 8 + 100000;
    }

    bool Run(int derivation, bool weld, bool referenceNode);

private:
    bool Fail()
    {
        mStatus.SetCode(OzmStatus::eFailure, "%s", kCorrupted);
        mStop.AtLine(mPairs.ReachedLine(), mPairs.AtEnd() ? "the file ends there" : nullptr);
        return false;
    }
    void Notify(const std::string& text)
    {
        if (OzmUserNotification* notification = mManager.GetUserNotification())
            notification->AddDetail(OzmUserNotification::eFileIONotify, text.c_str());
    }
    std::string UniqueName(const char* name)
    {
        OzmNameHandler handler(name);
        mRenaming.Rename(handler);
        return handler.GetCurrentName();
    }

    bool ReadTables();
    // Reads pairs up to the next code-0 pair, which is read again next.
    bool PassEntity();
    bool ReadFace(FaceEntity& face);
    // The polyline's points and faces into mPolyPoints and mPolyFaces, its
    // faces' indexes local to its points.
    bool ReadPolyline(std::string_view& layer);
    bool ReadInsert(Insert& insert);
    int LayerColor(std::string_view layer);
    int ResolveColor(int color, std::string_view layer);
    // The face's distinct corners in reverse order as (x, z, -y, 1)
    // relative to base, and their count: 0 for a face of fewer than three.
    int FaceCorners(const FaceEntity& face, const double base[3], OzmVector4 corners[4]);
    void AddFace(Lists& lists, const OzmVector4* corners, int count, int color);
    void AddPolyline(Lists& lists);
    Lists& LayerListsFor(std::string_view layer);

    bool EntitiesByLayer();
    bool EntitiesByEntity();
    bool BlockEntities(const std::string& name, OzmNode* parent, const Insert& insert, const double base[3],
                       bool topLevel);
    bool DoInsert(OzmNode* parent, const double base[3]);
    const Block* FindBlock(std::string_view name);
    void IndexBlocks();

    OzmSurfaceMaterial* ColorMaterial(int color);
    // Mesh builders: each gives the node its materials and answers the
    // mesh, or null (having destroyed what it made).
    OzmMesh* BuildFromLists(const Lists& lists, OzmNode& node, bool winding);
    OzmMesh* FaceMesh(const OzmVector4* corners, int count, int color, OzmNode& node);

    OzmManager& mManager;
    OzmStatus& mStatus;
    OzmReadStop& mStop;
    OzmScene& mScene;
    const std::string& mText;
    OzmDxfPairs mPairs;
    OzmNode* mParent = nullptr;
    bool mWeld = true;
    std::unordered_map<std::string, int> mLayers;  // lower-case name → colour
    std::array<OzmSurfaceMaterial*, 256> mColorMaterials;
    int mMaterialCount = 0;
    OzmRenamingStrategyNumber mRenaming;
    size_t mBlocksPosition = kNoPosition;
    bool mBlocksIndexed = false;
    std::unordered_map<std::string, Block> mBlocks;
    std::vector<std::string> mInserting;  // the blocks being read, outermost first
    OzmUInt64 mPairBudget = 0;
    bool mBudgetTold = false;
    std::map<std::string, LayerLists> mLayerLists;
    std::string_view mLastLayer;  // in the text
    Lists* mLastLists = nullptr;
    // Scratch.
    std::string mKey;
    std::vector<OzmVector4> mPolyPoints;
    std::vector<int> mPolyFaces;
    bool mPolyColors = false;
    std::vector<int> mCorners;
};

bool Import::Run(int derivation, bool weld, bool referenceNode)
{
    mWeld = weld;
    OzmNode* root = mScene.GetRootNode();
    if (!root) return false;
    mParent = root;
    if (referenceNode)
    {
        mParent = OzmNode::Create(&mScene, "Ozm_Root");
        if (!mParent) return false;
        root->AddChild(mParent);
        SetDouble3(mParent->LclRotation, OzmDouble3(90, 0, 0));
    }
    int code;
    std::string_view value;
    while (mPairs.Next(code, value))
    {
        // Only a code-0 "EOF" ends the file: a layer or a comment may be
        // called that.
        if (code == 0 && value == "EOF") return true;
        if (code != 0 || value != "SECTION") continue;
        if (!mPairs.Next(code, value)) return Fail();
        if (code != 2) continue;
        if (value == "TABLES")
        {
            if (!ReadTables()) return Fail();
        }
        else if (value == "BLOCKS")
            mBlocksPosition = mPairs.PairStart();
        else if (value == "ENTITIES")
        {
            bool ok;
            if (derivation == 1)
                ok = EntitiesByEntity();
            else if (derivation == 2)
            {
                const Insert identity;
                const double zero[3] = {0, 0, 0};
                ok = BlockEntities("ENTITIES", mParent, identity, zero, true);
            }
            else
                ok = EntitiesByLayer();
            if (!ok && !mStatus.Error()) Fail();
            return ok;
        }
    }
    return Fail();
}

bool Import::ReadTables()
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
            mLayers.emplace(mKey, color);
        }
        mPairs.Back();
    }
    return false;
}

bool Import::PassEntity()
{
    int code;
    std::string_view value;
    while (mPairs.Next(code, value))
        if (code == 0)
        {
            mPairs.Back();
            return true;
        }
    return false;
}

bool Import::ReadFace(FaceEntity& face)
{
    int code;
    std::string_view value;
    while (mPairs.Next(code, value))
    {
        if (code == 0)
        {
            mPairs.Back();
            return true;
        }
        if (code == 8)
            face.mLayer = value;
        else if (code == 62)
            OzmDxfInteger(value, face.mColor);
        else if (code >= 10 && code <= 33 && code % 10 <= 3)
            OzmDxfReal(value, face.mCorners[code % 10][code / 10 - 1]);
    }
    return false;
}

int Import::LayerColor(std::string_view layer)
{
    Lower(layer, mKey);
    auto found = mLayers.find(mKey);
    return found == mLayers.end() ? 0 : found->second;
}

int Import::ResolveColor(int color, std::string_view layer)
{
    OzmInt64 resolved = color;
    // 0 (by block) and 256 (by layer) take the layer's colour, whose sign
    // only tells that the layer is off.
    if (color == 0 || color == 256) resolved = std::llabs(OzmInt64(LayerColor(layer)));
    return resolved >= 1 && resolved <= 255 ? int(resolved) : 0;
}

int Import::FaceCorners(const FaceEntity& face, const double base[3], OzmVector4 corners[4])
{
    // A corner that repeats an earlier one is left out wherever it stands
    // (a triangle is often written a b b c as well as a b c c); what keeps
    // three distinct corners is a polygon.
    const double* distinct[4];
    int count = 0;
    for (const auto& corner : face.mCorners)
    {
        bool repeated = false;
        for (int j = 0; j < count && !repeated; ++j) repeated = Same(distinct[j], corner);
        if (!repeated) distinct[count++] = corner;
    }
    if (count < 3) return 0;
    for (int i = 0; i < count; ++i)
    {
        const double* c = distinct[count - 1 - i];
        corners[i] = OzmVector4(c[0] - base[0], c[2] - base[2], 0.0 - (c[1] - base[1]), 1.0);
    }
    return count;
}

void Import::AddFace(Lists& lists, const OzmVector4* corners, int count, int color)
{
    lists.mFaces.push_back(count);
    lists.mFaces.push_back(color);
    if (color > 0) lists.mHasColors = true;
    for (int i = 0; i < count; ++i)
    {
        const int next = int(lists.mPoints.size());
        int index = mWeld ? lists.mWeld.FindOrAdd(corners[i], next) : -1;
        if (index < 0)
        {
            lists.mPoints.push_back(corners[i]);
            index = next;
        }
        lists.mFaces.push_back(index);
    }
}

bool Import::ReadPolyline(std::string_view& layer)
{
    mPolyPoints.clear();
    mPolyFaces.clear();
    mPolyColors = false;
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
            layer = value;
        else if (code == 62)
            OzmDxfInteger(value, color);
    }
    if (!ended) return false;
    color = ResolveColor(color, layer);
    bool dropped = false;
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
        if (flags == 192)
            mPolyPoints.push_back(OzmVector4(position[0], position[2], 0.0 - position[1], 1.0));
        else if (flags == 128 && numbers[0] != 0 && numbers[1] != 0 && numbers[2] != 0)
        {
            const int faceColor = vertexColor != 0 ? ResolveColor(vertexColor, layer) : color;
            const int count = numbers[3] != 0 ? 4 : 3;
            if (count == 3 && (numbers[0] == numbers[1] || numbers[1] == numbers[2] || numbers[0] == numbers[2]))
                continue;
            mPolyFaces.push_back(count);
            mPolyFaces.push_back(faceColor);
            for (int i = count - 1; i >= 0; --i)
            {
                const OzmInt64 n = numbers[i];
                mPolyFaces.push_back(int((n < 0 ? -n : n) - 1 > INT32_MAX ? INT32_MAX : (n < 0 ? -n : n) - 1));
            }
        }
    }
    // Faces naming a point the polyline does not have are dropped.
    const int pointCount = int(mPolyPoints.size());
    size_t kept = 0;
    for (size_t at = 0; at < mPolyFaces.size();)
    {
        const int count = mPolyFaces[at];
        bool inside = true;
        for (int i = 0; i < count; ++i)
            if (mPolyFaces[at + 2 + size_t(i)] >= pointCount) inside = false;
        if (inside)
        {
            if (mPolyFaces[at + 1] > 0) mPolyColors = true;
            for (int i = 0; i < count + 2; ++i) mPolyFaces[kept++] = mPolyFaces[at + size_t(i)];
        }
        else
            dropped = true;
        at += size_t(count) + 2;
    }
    mPolyFaces.resize(kept);
    if (dropped)
        Notify("Polyline faces skipped, they name vertices the polyline does not have (layer " + std::string(layer) +
               ")\n");
    // The pair after the vertices: SEQEND is the polyline's; anything else
    // is read again.
    if (value != "SEQEND") mPairs.Back();
    return true;
}

void Import::AddPolyline(Lists& lists)
{
    const int base = int(lists.mPoints.size());
    for (const OzmVector4& point : mPolyPoints)
    {
        // Not welded, but a later face corner may weld to it.
        if (mWeld) lists.mWeld.FindOrAdd(point, int(lists.mPoints.size()));
        lists.mPoints.push_back(point);
    }
    for (size_t at = 0; at < mPolyFaces.size();)
    {
        const int count = mPolyFaces[at];
        lists.mFaces.push_back(count);
        lists.mFaces.push_back(mPolyFaces[at + 1]);
        for (int i = 0; i < count; ++i) lists.mFaces.push_back(base + mPolyFaces[at + 2 + size_t(i)]);
        at += size_t(count) + 2;
    }
    if (mPolyColors) lists.mHasColors = true;
}

Lists& Import::LayerListsFor(std::string_view layer)
{
    // Entities of one layer mostly come together.
    if (mLastLists && layer == mLastLayer) return *mLastLists;
    mLastLayer = layer;
    Lower(layer, mKey);
    auto found = mLayerLists.find(mKey);
    if (found == mLayerLists.end())
    {
        found = mLayerLists.emplace(mKey, LayerLists()).first;
        found->second.mName.assign(layer.data(), layer.size());
    }
    mLastLists = &found->second.mLists;
    return found->second.mLists;
}

bool Import::ReadInsert(Insert& insert)
{
    int code;
    std::string_view value;
    while (mPairs.Next(code, value))
    {
        if (code == 0)
        {
            mPairs.Back();
            return true;
        }
        if (code == 2)
            insert.mBlock = value;
        else if (code >= 10 && code <= 30 && code % 10 == 0)
            OzmDxfReal(value, insert.mPosition[code / 10 - 1]);
        else if (code >= 41 && code <= 43)
            OzmDxfReal(value, insert.mScale[code - 41]);
        else if (code == 50)
            OzmDxfReal(value, insert.mRotation);
    }
    return false;
}

void Import::IndexBlocks()
{
    mBlocksIndexed = true;
    const size_t back = mPairs.PairStart();
    int code;
    std::string_view value;
    bool found = false;
    if (mBlocksPosition != kNoPosition)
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
        Block block;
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
        block.mContent = mPairs.PairStart();
        if (!name.empty()) mBlocks.emplace(std::string(name), block);
        mPairs.Back();
    }
    mPairs.Seek(back);
}

const Block* Import::FindBlock(std::string_view name)
{
    if (!mBlocksIndexed) IndexBlocks();
    auto found = mBlocks.find(std::string(name));
    return found == mBlocks.end() ? nullptr : &found->second;
}

bool Import::DoInsert(OzmNode* parent, const double base[3])
{
    Insert insert;
    if (!ReadInsert(insert)) return false;
    // The INSERT's closing pair, read again once the block is read.
    const size_t resume = mPairs.PairStart();
    if (insert.mBlock.empty()) return true;
    const Block* block = FindBlock(insert.mBlock);
    mPairs.Seek(resume);
    if (!block) return true;
    const std::string name(insert.mBlock);
    if (!block->mValid)
    {
        Notify("Insert skipped, its block's base point is not a number: " + name + "\n");
        return true;
    }
    for (const std::string& open : mInserting)
        if (open == name)
        {
            Notify("Insert skipped, the block inserts itself: " + name + "\n");
            return true;
        }
    if (mInserting.size() >= kMaxNesting)
    {
        Notify("Insert skipped, blocks nest too deep: " + name + "\n");
        return true;
    }
    if (mPairs.Count() > mPairBudget)
    {
        if (!mBudgetTold) Notify("Inserts skipped, the file's blocks are inserted too many times\n");
        mBudgetTold = true;
        return true;
    }
    // The insertion point relative to the enclosing block's base.
    for (int i = 0; i < 3; ++i) insert.mPosition[i] -= base[i];
    const Block found = *block;
    mInserting.push_back(name);
    mPairs.Seek(found.mContent);
    const bool ok = BlockEntities(UniqueName(name.c_str()), parent, insert, found.mBase, false);
    mInserting.pop_back();
    mPairs.Seek(resume);
    return ok;
}

bool Import::EntitiesByLayer()
{
    const double zero[3] = {0, 0, 0};
    int code;
    std::string_view value;
    bool ended = false;
    while (!ended && mPairs.Next(code, value))
    {
        if (code != 0) continue;
        if (value == "ENDSEC" || value == "ENDBLK")
            ended = true;
        else if (value == "3DFACE")
        {
            FaceEntity face;
            if (!ReadFace(face)) return false;
            OzmVector4 corners[4];
            const int count = FaceCorners(face, zero, corners);
            if (count) AddFace(LayerListsFor(face.mLayer), corners, count, ResolveColor(face.mColor, face.mLayer));
        }
        else if (value == "POLYLINE")
        {
            std::string_view layer;
            if (!ReadPolyline(layer)) return false;
            AddPolyline(LayerListsFor(layer));
        }
        else if (value == "INSERT")
        {
            if (!DoInsert(mParent, zero)) return false;
        }
        else if (!PassEntity())
            return false;
    }
    if (!ended) return false;
    for (auto& [key, layer] : mLayerLists)
    {
        OzmNode* node = OzmNode::Create(&mScene, UniqueName(layer.mName.c_str()).c_str());
        if (!node) return false;
        OzmMesh* mesh = BuildFromLists(layer.mLists, *node, true);
        if (!mesh)
        {
            node->Destroy();
            continue;
        }
        node->SetNodeAttribute(mesh);
        auto known = mLayers.find(key);
        if (known != mLayers.end() && known->second < 0)
        {
            node->SetVisibility(false);
            const bool hidden = false;
            node->Show.Set(&hidden, eOzmBool);
        }
        mParent->AddChild(node);
    }
    mLayerLists.clear();
    mLastLists = nullptr;
    return true;
}

bool Import::EntitiesByEntity()
{
    const double zero[3] = {0, 0, 0};
    int code;
    std::string_view value;
    while (mPairs.Next(code, value))
    {
        if (code != 0) continue;
        if (value == "ENDSEC" || value == "ENDBLK") return true;
        if (value == "3DFACE")
        {
            FaceEntity face;
            if (!ReadFace(face)) return false;
            OzmVector4 corners[4];
            const int count = FaceCorners(face, zero, corners);
            OzmNode* node = OzmNode::Create(&mScene, UniqueName("3DFACE").c_str());
            if (!node) return false;
            OzmMesh* mesh = count ? FaceMesh(corners, count, ResolveColor(face.mColor, face.mLayer), *node) : nullptr;
            if (!mesh)
            {
                node->Destroy();
                continue;
            }
            node->SetNodeAttribute(mesh);
            mParent->AddChild(node);
        }
        else if (value == "POLYLINE")
        {
            std::string_view layer;
            if (!ReadPolyline(layer)) return false;
            OzmNode* node = OzmNode::Create(&mScene, UniqueName("POLYLINE").c_str());
            if (!node) return false;
            Lists lists;
            const bool weld = mWeld;
            mWeld = false;
            AddPolyline(lists);
            mWeld = weld;
            OzmMesh* mesh = lists.mPoints.empty() ? nullptr : BuildFromLists(lists, *node, false);
            if (!mesh)
            {
                node->Destroy();
                continue;
            }
            node->SetNodeAttribute(mesh);
            mParent->AddChild(node);
        }
        else if (value == "INSERT")
        {
            if (!DoInsert(mParent, zero)) return false;
        }
        else if (!PassEntity())
            return false;
    }
    return false;
}

bool Import::BlockEntities(const std::string& name, OzmNode* parent, const Insert& insert, const double base[3],
                           bool topLevel)
{
    OzmNode* node = OzmNode::Create(&mScene, name.c_str());
    if (!node) return false;
    Lists lists;
    bool anyFace = false, anyInsert = false;
    int code;
    std::string_view value;
    bool ended = false;
    while (mPairs.Next(code, value))
    {
        if (code != 0) continue;
        if (value == "ENDSEC" || value == "ENDBLK")
        {
            ended = true;
            break;
        }
        bool ok = true;
        if (value == "3DFACE")
        {
            anyFace = true;
            FaceEntity face;
            ok = ReadFace(face);
            OzmVector4 corners[4];
            const int count = ok ? FaceCorners(face, base, corners) : 0;
            if (count) AddFace(lists, corners, count, ResolveColor(face.mColor, face.mLayer));
        }
        else if (value == "POLYLINE")
        {
            anyFace = true;
            std::string_view layer;
            ok = ReadPolyline(layer);
            if (ok)
            {
                for (OzmVector4& point : mPolyPoints)
                {
                    point[0] -= base[0];
                    point[1] -= base[2];
                    point[2] += base[1];
                }
                AddPolyline(lists);
            }
        }
        else if (value == "INSERT")
        {
            anyInsert = true;
            ok = DoInsert(topLevel ? parent : node, base);
        }
        else
            ok = PassEntity();
        if (!ok)
        {
            node->Destroy();
            return false;
        }
    }
    if (!ended)
    {
        node->Destroy();
        return false;
    }
    if (anyFace)
        if (OzmMesh* mesh = BuildFromLists(lists, *node, true)) node->SetNodeAttribute(mesh);
    if (!anyFace && (topLevel || !anyInsert))
    {
        node->Destroy();
        return true;
    }
    const double* s = insert.mScale;
    if (s[0] != 1 || s[1] != 1 || s[2] != 1) SetDouble3(node->LclScaling, OzmDouble3(s[0], s[2], s[1]));
    if (insert.mRotation != 0) SetDouble3(node->LclRotation, OzmDouble3(0, insert.mRotation, 0));
    const double* p = insert.mPosition;
    if (p[0] != 0 || p[1] != 0 || p[2] != 0) SetDouble3(node->LclTranslation, OzmDouble3(p[0], p[2], 0.0 - p[1]));
    parent->AddChild(node);
    return true;
}

OzmSurfaceMaterial* Import::ColorMaterial(int color)
{
    OzmSurfaceMaterial*& slot = mColorMaterials[size_t(color)];
    if (!slot)
    {
        const std::string name = "Material" + std::to_string(mMaterialCount);
        OzmSurfaceLambert* material = OzmSurfaceLambert::Create(&mScene, name.c_str());
        if (!material) return nullptr;
        ++mMaterialCount;
        OzmDouble3 rgb(0, 0, 0);
        OzmDxfColorIndexToRgb(color, rgb);
        material->Diffuse.Set(&rgb, eOzmDouble3);
        slot = material;
    }
    return slot;
}

OzmMesh* Import::BuildFromLists(const Lists& lists, OzmNode& node, bool winding)
{
    const std::vector<int>& faces = lists.mFaces;
    const std::vector<OzmVector4>& points = lists.mPoints;
    const int pointCount = int(points.size());
    OzmMeshAssembly assembly;
    assembly.ReservePoints(pointCount);
    for (const OzmVector4& point : points) assembly.AddPoint(point);
    // Room for every face at once: a face of two corners gets a third.
    int polygonCount = 0, cornerCount = 0;
    for (size_t at = 0; at < faces.size(); at += size_t(faces[at]) + 2)
    {
        ++polygonCount;
        cornerCount += std::max(faces[at], 3);
    }
    assembly.ReservePolygons(polygonCount, cornerCount);
    std::array<int, 256> materialIndex;
    materialIndex.fill(-1);
    for (size_t at = 0; at < faces.size();)
    {
        const int count = faces[at];
        const int color = faces[at + 1];
        const int* index = &faces[at + 2];
        at += size_t(count) + 2;
        int material = -1;
        if (color >= 1 && color <= 255)
        {
            if (materialIndex[size_t(color)] < 0)
                if (OzmSurfaceMaterial* made = ColorMaterial(color))
                    materialIndex[size_t(color)] = node.AddMaterial(made);
            material = materialIndex[size_t(color)];
        }
        for (int i = 0; i < count; ++i)
            if (index[i] < 0 || index[i] >= pointCount)
            {
                mStatus.SetCode(OzmStatus::eIndexOutOfRange, "%s", "A face names a vertex outside its list");
                return nullptr;
            }
        mCorners.assign(index, index + count);
        if (mCorners.size() > 1 && mCorners.front() == mCorners.back()) mCorners.pop_back();
        if (mCorners.size() == 2) mCorners.push_back(mCorners.front());
        if (mCorners.size() < 3) continue;
        bool keep = true;
        if (winding)
        {
            // The sign of (P0 - PL) . (A1 x (A1 x A2)): negative for any
            // face that is not degenerate, which is then turned around.
            const OzmVector4& p0 = points[size_t(mCorners[0])];
            const OzmVector4& p1 = points[size_t(mCorners[1])];
            const OzmVector4& pl = points[size_t(mCorners.back())];
            const double a1[3] = {p1[0] - p0[0], p1[1] - p0[1], p1[2] - p0[2]};
            const double a2[3] = {p0[0] - pl[0], p0[1] - pl[1], p0[2] - pl[2]};
            const double c1[3] = {a1[1] * a2[2] - a1[2] * a2[1], a1[2] * a2[0] - a1[0] * a2[2],
                                  a1[0] * a2[1] - a1[1] * a2[0]};
            const double c2[3] = {a1[1] * c1[2] - a1[2] * c1[1], a1[2] * c1[0] - a1[0] * c1[2],
                                  a1[0] * c1[1] - a1[1] * c1[0]};
            keep = a2[0] * c2[0] + a2[1] * c2[1] + a2[2] * c2[2] >= 0.0;
        }
        assembly.BeginPolygon(material);
        if (keep)
            for (int corner : mCorners) assembly.AddCorner(corner);
        else
            for (size_t i = mCorners.size(); i-- > 0;) assembly.AddCorner(mCorners[i]);
    }
    OzmMesh* mesh = OzmMesh::Create(&mScene, "");
    if (!mesh) return nullptr;
    if (!assembly.Build(*mesh, mStatus))
    {
        mesh->Destroy();
        return nullptr;
    }
    return mesh;
}

OzmMesh* Import::FaceMesh(const OzmVector4* corners, int count, int color, OzmNode& node)
{
    OzmMeshAssembly assembly;
    for (int i = 0; i < count; ++i) assembly.AddPoint(corners[i]);
    int material = -1;
    if (color >= 1 && color <= 255)
        if (OzmSurfaceMaterial* made = ColorMaterial(color))
        {
            material = node.AddMaterial(made);
            if (material < 0) material = 0;
        }
    assembly.BeginPolygon(material);
    for (int i = 0; i < count; ++i) assembly.AddCorner(i);
    OzmMesh* mesh = OzmMesh::Create(&mScene, "");
    if (!mesh) return nullptr;
    if (!assembly.Build(*mesh, mStatus))
    {
        mesh->Destroy();
        return nullptr;
    }
    return mesh;
}
}  // namespace

OzmReaderDxf::OzmReaderDxf(OzmManager& manager, int pluginId, OzmStatus& status) : OzmReader(manager, pluginId, status)
{}

OzmReaderDxf::~OzmReaderDxf()
{
    mFile.Close();
}

bool OzmReaderDxf::FileOpen(const char* fileName)
{
    mFile.Close();
    if (!fileName || !mFile.Open(fileName, 1, true))
    {
        GetStatus().SetCode(OzmStatus::eFailure, "File not opened");
        return false;
    }
    mFileName = fileName;
    return true;
}

bool OzmReaderDxf::FileClose()
{
    return mFile.Close();
}

bool OzmReaderDxf::IsFileOpen()
{
    return mFile.IsOpen();
}

bool OzmReaderDxf::Read(OzmDocument* document)
{
    if (!document)
    {
        GetStatus().SetCode(OzmStatus::eFailure, "Invalid document handle");
        return false;
    }
    OzmScene* scene = OzmCast<OzmScene>(document);
    if (!scene)
    {
        GetStatus().SetCode(OzmStatus::eFailure, "Document not supported");
        return false;
    }
    if (!mFile.IsOpen())
    {
        GetStatus().SetCode(OzmStatus::eFailure, "File not opened");
        return false;
    }
    int derivation = 0;
    bool weld = true, referenceNode = true;
    if (const OzmIOSettings* settings = GetIOSettings())
    {
        derivation = settings->GetEnumProp("Import|AdvOptGrp|Dxf|ObjectDerivation", 0);
        weld = settings->GetBoolProp("Import|AdvOptGrp|Dxf|WeldVertices", true);
        referenceNode = settings->GetBoolProp("Import|AdvOptGrp|Dxf|ReferenceNode", true);
    }
    // Blocks are read where INSERTs name them: the whole text is held.
    std::string text;
    mFile.Seek(0);
    const OzmInt64 size = mFile.GetSize();
    if (size > 0)
    {
        text.resize(size_t(size));
        text.resize(mFile.Read(text.data(), text.size()));
    }
    // A file that grew, or whose size was not known, is read on to its end.
    char block[1 << 16];
    for (size_t got; (got = mFile.Read(block, sizeof(block))) > 0;) text.append(block, got);
    NotifyPluginsReadBegin(scene);
    bool result;
    {
        Import run(GetManager(), GetStatus(), ReadStop(), *scene, text);
        result = run.Run(derivation, weld, referenceNode);
    }
    NotifyPluginsReadEnd(scene);
    return result;
}

OzmReader* OzmCreateDxfReader(OzmManager& manager, OzmImporter* importer, int /*subFormat*/, int formatId)
{
    if (!importer) return nullptr;
    return new OzmReaderDxf(manager, formatId, importer->GetStatus());
}

void* OzmDxfReaderInfo(OzmReader::EInfoRequest request, int /*index*/)
{
    switch (request)
    {
    case OzmReader::eInfoExtension:
        return const_cast<char**>(kReaderExtensions);
    case OzmReader::eInfoDescriptions:
        return const_cast<char**>(kReaderDescriptions);
    default:
        return nullptr;
    }
}
