/*
 * Moves textures between two forms: texture elements in the layers of a geometry, and textures
 * connected to the channel properties of a material. ConvertToMaterialConnections goes node by
 * node, reduces each polygon to a record of its material and one texture per channel, and gives
 * each distinct record a material clone that carries those textures. Tables kept over the nodes of
 * one run let them share clones and equal layered textures. ConvertToLayerElements goes the other
 * way: it plans the textures of each node material once, then places them polygon by polygon on
 * layers with a free slot. Both directions have CheckGeometryLayers vet the index arrays before
 * converting, since later steps index with them directly.
 */
#include "fileio/material_converter.h"

#include <algorithm>
#include <cstring>
#include <string>
#include <unordered_map>
#include <unordered_set>

#include "animation/anim_curve_node.h"
#include "base/ozm_string.h"
#include "geometry/geometry.h"
#include "geometry/layer.h"
#include "geometry/layer_elements.h"
#include "geometry/layered_texture.h"
#include "geometry/mesh.h"
#include "geometry/surface_material.h"
#include "geometry/texture.h"
#include "objects/criteria.h"
#include "objects/document.h"
#include "scenegraph/node.h"
#include "scenegraph/scene.h"

// 216 bytes make 27 words of 8 with nothing over. NodeCombinations::Hash reads the record in such
// words, so a size that is no multiple of 8 would leave the last bytes out of the hash.
static_assert(sizeof(OzmMaterialConverter::Combination) == 216, "combination records are hashed as 216 bytes");

typedef OzmLayerElement E;

namespace {
// A clone shows what its source shows over time too: the curve nodes of
// the source's properties also drive the clone's properties of the same
// name (a clone alone copies values).
void ShareAnimation(const OzmObject& source, OzmObject& clone)
{
    const OzmCriteria curveNodes = OzmCriteria::ObjectType(OzmAnimCurveNode::ClassId);
    for (OzmProperty p = source.GetFirstProperty(); p.IsValid(); p = source.GetNextProperty(p))
    {
        const int count = p.GetSrcObjectCount(curveNodes);
        if (count == 0) continue;
        // The clone's property is found by name. If the clone has none of that name, the loop
        // below ends before its first step; a node that already drives the target is not connected
        // twice.
        OzmProperty target = clone.FindProperty(p.GetName().Buffer());
        for (int i = 0; target.IsValid() && i < count; ++i)
            if (OzmObject* node = p.GetSrcObject(curveNodes, i); !target.IsConnectedSrcObject(node))
                target.ConnectSrcObject(node);
    }
}

constexpr int kChannels = OzmMaterialConverter::kChannelCount;
constexpr int kBuckets = OzmMaterialConverter::kTableBuckets;
constexpr int32_t kNormal = OzmMaterialConverter::kNormalBlend;

// Turns a channel number, 0 to kChannels - 1, into its element type. The texture types must follow
// one another in EType without a gap for this sum to hit the right one.
E::EType ChannelType(int channel)
{
    return E::EType(E::sTypeTextureStartIndex + channel);
}

// Matches layered textures as well as plain ones, which is why FlattenLayeredTexture tests each
// result with Is.
OzmCriteria TextureCriteria()
{
    return OzmCriteria::ObjectType(OzmTexture::ClassId);
}

// ---- Array access: whole arrays at once, never an item at a time ------------

void ReadInts(const OzmLayerElementArrayTemplate<int>& array, std::vector<int>& out)
{
    // Locking is not a const operation, so the const is cast away. The lock is a read lock and the
    // items are only copied out.
    auto& items = const_cast<OzmLayerElementArrayTemplate<int>&>(array);
    const int count = items.GetCount();
    // Filled with -1 up front, so that a refused lock reads as no index for each item and not as
    // index 0. A count of zero or less gives an empty list.
    out.assign(size_t(count > 0 ? count : 0), -1);
    if (count <= 0) return;
    void* data = items.GetLocked(OzmLayerElementArray::eReadLock);
    if (!data) return;
    std::memcpy(out.data(), data, size_t(count) * sizeof(int));
    items.Release(&data);
}

// Makes the array as long as values and copies them in as one block. An empty list only resizes
// the array; no lock is taken then.
void WriteInts(OzmLayerElementArrayTemplate<int>& array, const std::vector<int>& values)
{
    const int count = int(values.size());
    if (!array.Resize(count, true) || count == 0) return;
    void* data = array.GetLocked(OzmLayerElementArray::eReadWriteLock);
    if (!data) return;
    std::memcpy(data, values.data(), size_t(count) * sizeof(int));
    array.Release(&data);
}

// Null items are pushed too, so that a number from the index array still names the same item in
// out.
template <class T>
void ReadItems(const OzmLayerElementArrayTemplate<T*>& array, std::vector<T*>& out)
{
    const int count = array.GetCount();
    out.clear();
    for (int i = 0; i < count; ++i) out.push_back(array.GetAt(i));
}

// ---- The tables -----------------------------------------------------------

struct ComboEntry
{
    OzmMaterialConverter::Combination mKey;
    OzmSurfaceMaterial* mMaterial;
    // The next entry of the same bucket as a position in mCombos, -1 at the end. A position stays
    // good when the vector grows and moves its entries; a pointer would not.
    int mNext;
};

// A layered texture met before, chained per bucket like ComboEntry. It stores no key: the hash is
// worked out from the texture's connections.
struct LayeredEntry
{
    OzmLayeredTexture* mTexture;
    int mNext;
};

// A geometry's distinct combinations, with the material slot each one
// takes. Open addressing over a table sized to the polygon count; the
// entries stay in the order they were met.
class NodeCombinations
{
public:
    struct Entry
    {
        OzmMaterialConverter::Combination mKey;
        // The material slot that polygons with this record take, chosen by
        // ConvertNodeToConnections.
        int mValue;
    };

    // The size is a power of two, at least 16 and at most 2^30, and below that cap at least twice
    // expected: 100 polygons lead over 16, 32, 64 and 128 to 256. Distinct records cannot
    // outnumber the polygons, so below the cap the table never has to grow.
    explicit NodeCombinations(int expected)
    {
        size_t size = 16;
        while (size < size_t(expected) * 2 && size < (size_t(1) << 30)) size <<= 1;
        mSlots.assign(size, -1);
    }

    // The entry of record, or -1 with *slot where it goes.
    int Find(const OzmMaterialConverter::Combination& record, size_t* slot) const
    {
        // A bit mask can stand in for a remainder only because the size is a power of two, which
        // Grow keeps by doubling.
        const size_t mask = mSlots.size() - 1;
        // Steps on from the hashed slot, around the end of the table, until the record or a free
        // slot turns up. It ends because Add leaves at least half of the slots free.
        for (size_t s = Hash(record) & mask;; s = (s + 1) & mask)
        {
            const int e = mSlots[s];
            if (e < 0)
            {
                *slot = s;
                return -1;
            }
            if (std::memcmp(&mEntries[size_t(e)].mKey, &record, sizeof(record)) == 0) return e;
        }
    }

    // slot must come from a Find of this same record with no Add in between, since Grow hands out
    // the slots afresh. The returned number survives growing, as entries keep their positions in
    // mEntries.
    int Add(size_t slot, const OzmMaterialConverter::Combination& record, int value)
    {
        mEntries.push_back(Entry{record, value});
        mSlots[slot] = int(mEntries.size() - 1);
        // With 16 slots the ninth entry gives 18 > 16 and doubles the table to 32.
        if (mEntries.size() * 2 > mSlots.size()) Grow();
        return int(mEntries.size() - 1);
    }

    const std::vector<Entry>& Entries() const { return mEntries; }

private:
    // Word-wise: the record's bytes hashed one word at a time.
    static size_t Hash(const OzmMaterialConverter::Combination& record)
    {
        uint64_t words[sizeof(record) / 8];
        std::memcpy(words, &record, sizeof(record));
        uint64_t h = 0x9E3779B97F4A7C15ull;
        for (uint64_t w : words) h = (h ^ w) * 0xFF51AFD7ED558CCDull, h ^= h >> 29;
        // Multiplying carries bits upwards while Find's mask keeps the low ones, so the high half
        // is folded down first.
        return size_t(h ^ (h >> 32));
    }

    void Grow()
    {
        std::vector<int> slots(mSlots.size() * 2, -1);
        const size_t mask = slots.size() - 1;
        // The keys are known to differ from one another, so each takes the first free slot without
        // being compared.
        for (size_t e = 0; e < mEntries.size(); ++e)
        {
            size_t s = Hash(mEntries[e].mKey) & mask;
            while (slots[s] >= 0) s = (s + 1) & mask;
            slots[s] = int(e);
        }
        mSlots.swap(slots);
    }

    // For each slot a position in mEntries, or -1 when it is free.
    std::vector<int> mSlots;
    std::vector<Entry> mEntries;
};

bool SameLayered(const OzmLayeredTexture& a, const OzmLayeredTexture& b)
{
    return a == b;
}

// The textures of a layered texture in connection order, each with its
// layer's blend mode; nested layered textures are opened in place.
void FlattenLayeredTexture(const OzmLayeredTexture& layered, std::vector<std::pair<OzmTexture*, int32_t>>& out,
                           int depth)
{
    const OzmCriteria textures = TextureCriteria();
    // With sources A, L and D, where L is layered over B and C, out receives A, B, C, D.
    for (int i = 0, count = layered.GetSrcObjectCount(textures); i < count; ++i)
    {
        auto* texture = static_cast<OzmTexture*>(layered.GetSrcObject(textures, i));
        if (!texture) continue;
        // A layered texture nested in itself would never end.
        if (texture->Is(OzmLayeredTexture::ClassId) && depth < 16)
        {
            FlattenLayeredTexture(static_cast<const OzmLayeredTexture&>(*texture), out, depth + 1);
            continue;
        }
        // A layered texture met at depth 16 gets here too and is listed as if it were a plain one.
        // The mode starts as normal in case the call below leaves it unset.
        OzmLayeredTexture::EBlendMode mode = OzmLayeredTexture::eNormal;
        layered.GetTextureBlendMode(i, mode);
        out.emplace_back(texture, OzmMaterialConverter::ToLayeredBlendMode(mode));
    }
}

// The element leaves its slot; it is freed once no slot holds it (the
// texture slot held one use of its own).
void DropTextureElement(OzmLayer& layer, E::EType channel)
{
    OzmLayerElementTexture* element = layer.GetTextures(channel);
    if (!element) return;
    // The slot is emptied before the holders are counted, since its own hold would otherwise keep
    // the element alive.
    layer.SetTextures(channel, nullptr);
    if (element->GetHolderCount() > 0) return;
    if (element->GetUseCount() > 1) element->ReleaseUse();
    element->Destroy();
}

// One element on any layer and channel is enough. ConvertNodeToLayerElements takes that as a
// geometry already in layer form.
bool HasTextureElements(const OzmGeometry& geometry)
{
    for (int l = 0, layers = geometry.GetLayerCount(); l < layers; ++l)
        if (const OzmLayer* layer = geometry.GetLayer(l))
            for (int c = 0; c < kChannels; ++c)
                if (layer->GetTextures(ChannelType(c))) return true;
    return false;
}

int MaterialElementLayers(const OzmGeometry& geometry)
{
    int count = 0;
    for (int l = 0, layers = geometry.GetLayerCount(); l < layers; ++l)
        if (const OzmLayer* layer = geometry.GetLayer(l); layer && layer->GetMaterials()) ++count;
    return count;
}

// A single by-polygon element forces the conversion to go polygon by polygon, and then the
// all-same elements have to be spread out to match.
bool HasByPolygonMapping(const OzmGeometry& geometry)
{
    for (int l = 0, layers = geometry.GetLayerCount(); l < layers; ++l)
    {
        const OzmLayer* layer = geometry.GetLayer(l);
        if (!layer) continue;
        if (layer->GetMaterials() && layer->GetMaterials()->GetMappingMode() == E::eByPolygon) return true;
        for (int c = 0; c < kChannels; ++c)
            if (const auto* element = layer->GetTextures(ChannelType(c));
                element && element->GetMappingMode() == E::eByPolygon)
                return true;
    }
    return false;
}

// A geometry that is no mesh counts as having no polygons, so CheckGeometryLayers asks for no
// by-polygon indices from it.
int PolygonCount(const OzmGeometry& geometry)
{
    return geometry.Is(OzmMesh::ClassId) ? static_cast<const OzmMesh&>(geometry).GetPolygonCount() : 0;
}

// The two mappings that give a polygon one index: its own, or the shared first one. Elements
// mapped in another way are refused.
bool UsableMapping(const OzmLayerElement& element)
{
    return element.GetMappingMode() == E::eByPolygon || element.GetMappingMode() == E::eAllSame;
}

// Whether the geometry's material and texture elements can be read per
// polygon: one indexed material element on layer 0 naming the node's
// materials, and indexed texture elements naming textures. A by-polygon
// texture index list shorter than the polygons is padded with -1 first.
bool CheckGeometryLayers(const OzmNode& node, OzmGeometry& geometry)
{
    OzmLayer* first = geometry.GetLayer(0);
    const OzmLayerElementMaterial* materials = first ? first->GetMaterials() : nullptr;
    if (!materials || !materials->HasArrays()) return false;
    if (materials->GetReferenceMode() != E::eIndexToDirect || !UsableMapping(*materials)) return false;
    const int polygons = PolygonCount(geometry);
    const int materialCount = node.GetMaterialCount();
    std::vector<int> indices;
    ReadInts(materials->GetIndexArray(), indices);
    // An all-same element needs just the one index that stands for the whole geometry.
    const size_t needed = materials->GetMappingMode() == E::eByPolygon ? size_t(polygons) : 1u;
    if (indices.size() < needed) return false;
    // -1 means no material and is allowed. Anything lower, or past the node's last material, is
    // refused here because the conversion uses the index on the material list without a further
    // check.
    for (int i : indices)
        if (i < -1 || i >= materialCount) return false;

    std::vector<OzmTexture*> direct;
    for (int l = 0, layers = geometry.GetLayerCount(); l < layers; ++l)
    {
        OzmLayer* layer = geometry.GetLayer(l);
        if (!layer) continue;
        // Materials are read from layer 0 alone, so a second material element higher up makes the
        // geometry unreadable.
        if (l > 0 && layer->GetMaterials()) return false;
        for (int c = 0; c < kChannels; ++c)
        {
            OzmLayerElementTexture* element = layer->GetTextures(ChannelType(c));
            if (!element) continue;
            if (!element->HasArrays() || element->GetReferenceMode() != E::eIndexToDirect || !UsableMapping(*element))
                return false;
            auto& index = element->GetIndexArray();
            // With 6 polygons and 4 indices, items 4 and 5 become -1, so that each polygon can be
            // looked up by its number. The padding stays in the geometry even if a later element
            // is refused.
            if (element->GetMappingMode() == E::eByPolygon && index.GetCount() < polygons)
            {
                const int from = index.GetCount();
                index.Resize(polygons, true);
                void* data = index.GetLocked(OzmLayerElementArray::eReadWriteLock);
                if (!data) return false;
                int* items = static_cast<int*>(data);
                for (int p = from; p < polygons; ++p) items[p] = -1;
                index.Release(&data);
            }
            ReadItems(element->GetDirectArray(), direct);
            ReadInts(index, indices);
            // Each index is either -1 or names a non-null texture in the direct list; the polygon
            // pass relies on this and looks textures up unchecked.
            for (int i : indices)
            {
                if (i == -1) continue;
                if (i < -1 || size_t(i) >= direct.size()) return false;
                const OzmTexture* texture = direct[size_t(i)];
                if (!texture || !texture->Is(OzmTexture::ClassId)) return false;
            }
        }
    }
    return true;
}

// Unnamed UV sets get "UVSet<n>"; each texture of a channel then names the
// UV set of its channel on its layer (the diffuse one when the channel has
// none).
void NameUVSets(OzmGeometry& geometry)
{
    // Counts over the layers of the whole geometry, so that two unnamed sets on different layers
    // get different names.
    int counter = 0;
    for (int l = 0, layers = geometry.GetLayerCount(); l < layers; ++l)
    {
        OzmLayer* layer = geometry.GetLayer(l);
        if (!layer) continue;
        OzmArray<OzmLayerElementUV*> sets = layer->GetUVSets();
        for (int i = 0; i < sets.GetCount(); ++i)
        {
            OzmLayerElementUV* uv = sets.GetAt(i);
            // A set reached a second time already has its name by then and is skipped, so it uses
            // up one number only.
            if (!uv || uv->GetName()[0] != '\0') continue;
            const std::string name = "UVSet" + std::to_string(counter++);
            uv->SetName(name.c_str());
        }
    }
    // A second round, because the textures copy the names given in the first one.
    std::vector<OzmTexture*> direct;
    for (int l = 0, layers = geometry.GetLayerCount(); l < layers; ++l)
    {
        OzmLayer* layer = geometry.GetLayer(l);
        if (!layer) continue;
        for (int c = 0; c < kChannels; ++c)
        {
            const OzmLayerElementTexture* element = layer->GetTextures(ChannelType(c));
            if (!element) continue;
            ReadItems(element->GetDirectArray(), direct);
            const OzmLayerElementUV* uv = layer->GetUVs(ChannelType(c));
            if (!uv) uv = layer->GetUVs(E::eTextureDiffuse);
            if (!uv) continue;
            for (OzmTexture* texture : direct)
            {
                OzmString name(uv->GetName());
                // The name is stored on the texture itself, so a texture listed by several
                // elements ends up with the one written last.
                if (texture) texture->UVSet.Set(&name, eOzmString);
            }
        }
    }
}

// Spreads the shared index of an all-same element over the polygons: {3} with 4 polygons becomes
// {3, 3, 3, 3}. An element without an index gets -1 throughout. scratch is only a buffer the
// caller lends, so that its memory is used again.
template <class T>
void ExpandAllSame(OzmLayerElementTemplate<T>& element, int polygons, std::vector<int>& scratch)
{
    if (element.GetMappingMode() != E::eAllSame) return;
    ReadInts(element.GetIndexArray(), scratch);
    const int first = scratch.empty() ? -1 : scratch[0];
    scratch.assign(size_t(polygons), first);
    WriteInts(element.GetIndexArray(), scratch);
    element.SetMappingMode(E::eByPolygon);
}

// Afterwards item p of a material or texture index list belongs to polygon p, which lets the pass
// read them side by side.
void ExpandAllSameMappings(OzmGeometry& geometry, int polygons)
{
    std::vector<int> scratch;
    for (int l = 0, layers = geometry.GetLayerCount(); l < layers; ++l)
    {
        OzmLayer* layer = geometry.GetLayer(l);
        if (!layer) continue;
        if (OzmLayerElementMaterial* materials = layer->GetMaterials()) ExpandAllSame(*materials, polygons, scratch);
        for (int c = 0; c < kChannels; ++c)
            if (OzmLayerElementTexture* element = layer->GetTextures(ChannelType(c)))
                ExpandAllSame(*element, polygons, scratch);
    }
}

// Null both for an object without a document and for one whose document is not a scene.
OzmScene* SceneOf(const OzmObject& object)
{
    OzmDocument* document = object.GetDocument();
    return document && document->Is(OzmScene::ClassId) ? static_cast<OzmScene*>(document) : nullptr;
}

// Nothing uses the material any more: no object but its document holds
// it and no property is connected to it.
bool Unused(const OzmObject& material)
{
    // Documents are left out of the count because belonging to one is not a use.
    for (int i = 0, count = material.GetDstObjectCount(); i < count; ++i)
    {
        const OzmObject* user = material.GetDstObject(i);
        if (user && !user->Is(OzmDocument::ClassId)) return false;
    }
    return material.GetDstPropertyCount() == 0;
}

// The texture becomes the source of the material's channel property
// (found without regard to case); a texture that belongs to no scene joins
// the material's.
void ConnectChannelTexture(OzmSurfaceMaterial& material, int channel, OzmTexture& texture)
{
    // A material without this channel's property, such as one of a simpler shading type, is left
    // alone and the texture stays unconnected.
    OzmProperty property = material.FindProperty(E::sTextureChannelNames(channel), false);
    if (!property.IsValid()) return;
    property.ConnectSrcObject(&texture);
    // Runs after the connection is made. A texture that already has a scene keeps it, even if the
    // material lives in another.
    if (SceneOf(texture)) return;
    if (OzmScene* scene = SceneOf(material)) scene->AddTexture(&texture);
}

// One texture element of a layer being filled, kept in plain arrays until
// the pass ends.
struct PendingTextures
{
    OzmLayerElementTexture* mElement = nullptr;
    // An element has one blend mode, so a texture with a different mode needs an element on
    // another layer.
    int32_t mBlend = kNormal;
    // One index into mDirect per polygon; -1 marks a polygon whose place here is still free.
    std::vector<int> mIndices;
    std::vector<OzmTexture*> mDirect;

    // The texture's index in mDirect, which holds each texture once: placing A, B, A gives 0, 1,
    // 0. The search is linear.
    int Place(OzmTexture* texture)
    {
        for (size_t i = 0; i < mDirect.size(); ++i)
            if (mDirect[i] == texture) return int(i);
        mDirect.push_back(texture);
        return int(mDirect.size() - 1);
    }
};

}  // namespace

// ---- The converter's tables ---------------------------------------------------------

struct OzmMaterialConverter::Tables
{
    // The first entry of each bucket as a position in mCombos, -1 for an empty bucket.
    int mComboHeads[kBuckets];
    std::vector<ComboEntry> mCombos;
    int mLayeredHeads[kBuckets];
    std::vector<LayeredEntry> mLayered;
    // Layered textures this converter made and that still exist: only
    // these may be destroyed as duplicates.
    std::unordered_set<OzmLayeredTexture*> mCreated;

    // The head arrays have no starting values of their own, and zero would not do, since 0 is the
    // position of a real entry.
    Tables() { Clear(); }

    // mCreated is left out on purpose: a layered texture made in an earlier run can turn up as a
    // duplicate in a later one and must still be known as the converter's own.
    void Clear()
    {
        for (int& head : mComboHeads) head = -1;
        for (int& head : mLayeredHeads) head = -1;
        mCombos.clear();
        mLayered.clear();
    }

    // The clone made earlier in this run for an identical record, also one made for another node;
    // null when there is none. The hash only picks the bucket, the byte compare decides.
    OzmSurfaceMaterial* FindCombination(const Combination& record) const
    {
        for (int e = mComboHeads[HashCombination(record) % kBuckets]; e >= 0; e = mCombos[size_t(e)].mNext)
            if (std::memcmp(&mCombos[size_t(e)].mKey, &record, sizeof(record)) == 0)
                return mCombos[size_t(e)].mMaterial;
        return nullptr;
    }

    // Does not look for an equal record, so the caller asks FindCombination first. The new entry
    // takes over the bucket's head and links to the old one, which is why the push comes before
    // head changes.
    void AddCombination(const Combination& record, OzmSurfaceMaterial* material)
    {
        int& head = mComboHeads[HashCombination(record) % kBuckets];
        mCombos.push_back(ComboEntry{record, material, head});
        head = int(mCombos.size() - 1);
    }

    // The layered texture the table holds for texture: an equal one met
    // before, or texture itself, entered now.
    OzmLayeredTexture* Canonical(OzmLayeredTexture* texture)
    {
        // The hash is taken from the textures connected at this moment. A layered texture must
        // therefore be complete when it is passed in, and one changed later would no longer be
        // found in its bucket.
        int& head = mLayeredHeads[HashLayeredTexture(*texture) % kBuckets];
        for (int e = head; e >= 0; e = mLayered[size_t(e)].mNext)
        {
            OzmLayeredTexture* known = mLayered[size_t(e)].mTexture;
            if (known == texture || SameLayered(*known, *texture)) return known;
        }
        mLayered.push_back(LayeredEntry{texture, head});
        head = int(mLayered.size() - 1);
        return texture;
    }
};

// Records are hashed and compared as raw bytes, so the whole memory is zeroed, including any gaps
// between fields. Setting only the fields could leave equal records with different bytes.
void OzmMaterialConverter::Combination::Reset()
{
    std::memset(static_cast<void*>(this), 0, sizeof(*this));
    for (int32_t& mode : mBlendModes) mode = kNormal;
}

// defaultMaterial may be null; GetDefaultMaterial then makes one when a polygon first needs it.
OzmMaterialConverter::OzmMaterialConverter(OzmManager* manager, OzmSurfaceMaterial* defaultMaterial)
    : mManager(manager), mDefaultMaterial(defaultMaterial), mTables(new Tables)
{}

OzmMaterialConverter::~OzmMaterialConverter() = default;

// Mixes in one byte at a time and stirs the sum at the end; no bytes give 0. The single byte 1
// gives 1025, then 9225, then 9229 after the shift by 11, and at last 9229 * 32769 = 302425101.
uint32_t OzmMaterialConverter::HashBytes(const void* bytes, size_t count)
{
    const auto* data = static_cast<const signed char*>(bytes);
    uint32_t h = 0;
    for (size_t i = 0; i < count; ++i)
    {
        // Bytes are read as signed: 0xFF adds -1, that is 0xFFFFFFFF, and not 255. The sum wraps
        // at 32 bits by design of unsigned arithmetic.
        h = (h + uint32_t(int32_t(data[i]))) * 1025u;
        h ^= h >> 16;
    }
    h *= 9u;
    h ^= h >> 11;
    h *= 32769u;
    return h;
}

uint32_t OzmMaterialConverter::HashCombination(const Combination& record)
{
    return HashBytes(&record, sizeof(record));
}

// Hashes the addresses of the connected textures in connection order. Blend modes are left out, so
// textures that differ only there share a bucket and are told apart by SameLayered. As addresses
// go in, the value means nothing beyond the running process.
uint32_t OzmMaterialConverter::HashLayeredTexture(const OzmLayeredTexture& texture)
{
    const OzmCriteria textures = TextureCriteria();
    const int count = texture.GetSrcObjectCount(textures);
    std::vector<const OzmObject*> handles;
    handles.reserve(size_t(count > 0 ? count : 0));
    for (int i = 0; i < count; ++i) handles.push_back(texture.GetSrcObject(textures, i));
    return HashBytes(handles.data(), handles.size() * sizeof(handles[0]));
}

// Modes 0 to 30 pass unchanged; -1 or 31, for example, become normal. Both kinds of blend mode go
// through here, so that they can be compared and stored as one number.
int32_t OzmMaterialConverter::ToLayeredBlendMode(int mode)
{
    return mode >= 0 && mode <= 30 ? int32_t(mode) : kNormal;
}

// Made on first need and then kept for later calls. Without a manager and without a material given
// at construction the answer is null.
OzmSurfaceMaterial* OzmMaterialConverter::GetDefaultMaterial()
{
    // A Phong, so that the textures of polygons without a material keep
    // channels to hang on.
    if (!mDefaultMaterial && mManager) mDefaultMaterial = OzmSurfacePhong::Create(mManager, "DefaultMaterial");
    return mDefaultMaterial;
}

// Ignores case. A null or unknown name gives -1, so the result must be tested before it is used as
// an array index.
int OzmMaterialConverter::ChannelOfProperty(const char* name)
{
    if (!name) return -1;
    for (int c = 0; c < kChannels; ++c)
        if (OzmString(E::sTextureChannelNames(c)).CompareNoCase(name) == 0) return c;
    return -1;
}

// For each channel, finds the first texture that the layers show on a polygon using this material,
// without changing the scene. Nodes are searched in connection order, then layers from the bottom,
// then polygons.
void OzmMaterialConverter::GatherLayerTextures(const OzmSurfaceMaterial& material, OzmTexture* textures[kChannelCount])
{
    for (int c = 0; c < kChannels; ++c) textures[c] = nullptr;
    const OzmCriteria nodes = OzmCriteria::ObjectType(OzmNode::ClassId);
    std::vector<int> materialIndex;
    std::vector<int> textureIndex;
    std::vector<OzmTexture*> direct;
    for (int n = 0, count = material.GetDstObjectCount(nodes); n < count; ++n)
    {
        const auto* node = static_cast<const OzmNode*>(material.GetDstObject(nodes, n));
        const OzmGeometry* geometry = node ? node->GetGeometry() : nullptr;
        const OzmLayer* first = geometry ? geometry->GetLayer(0) : nullptr;
        const OzmLayerElementMaterial* materials = first ? first->GetMaterials() : nullptr;
        if (!materials || !materials->HasArrays() || materials->GetReferenceMode() != E::eIndexToDirect ||
            !UsableMapping(*materials))
            continue;
        // The position of the material in this node's list. It differs from node to node, and the
        // index arrays speak in these positions.
        int m = -1;
        for (int i = 0, nodeMaterials = node->GetMaterialCount(); i < nodeMaterials && m < 0; ++i)
            if (node->GetMaterial(i) == &material) m = i;
        if (m < 0) continue;
        ReadInts(materials->GetIndexArray(), materialIndex);
        const bool allSame = materials->GetMappingMode() == E::eAllSame;
        for (int l = 0, layers = geometry->GetLayerCount(); l < layers; ++l)
        {
            const OzmLayer* layer = geometry->GetLayer(l);
            for (int c = 0; layer && c < kChannels; ++c)
            {
                const OzmLayerElementTexture* element = layer->GetTextures(ChannelType(c));
                if (textures[c] || !element || !element->HasArrays() ||
                    element->GetReferenceMode() != E::eIndexToDirect || !UsableMapping(*element))
                    continue;
                ReadInts(element->GetIndexArray(), textureIndex);
                ReadItems(element->GetDirectArray(), direct);
                const bool textureAllSame = element->GetMappingMode() == E::eAllSame;
                // Two all-same elements need one look. Otherwise the longer list sets the range,
                // and the loop skips polygons the shorter one does not reach.
                const size_t polygons =
                    allSame && textureAllSame ? 1u : std::max(materialIndex.size(), textureIndex.size());
                // Ends at the first hit. With material indices {0, 1, 1}, m = 1 and an all-same
                // texture index 4, polygon 0 is passed over and polygon 1 takes direct[4].
                for (size_t p = 0; p < polygons && !textures[c]; ++p)
                {
                    const size_t mp = allSame ? 0u : p;
                    const size_t tp = textureAllSame ? 0u : p;
                    if (mp >= materialIndex.size() || tp >= textureIndex.size() || materialIndex[mp] != m) continue;
                    const int t = textureIndex[tp];
                    if (t >= 0 && size_t(t) < direct.size()) textures[c] = direct[size_t(t)];
                }
            }
        }
    }
}

// ---- Layer form into connection form ---------------------------------------------

bool OzmMaterialConverter::ConvertToMaterialConnections(OzmScene& scene)
{
    // The keys hold addresses of source materials, and those may be destroyed at the end of a run.
    // A new material at an old address could otherwise match a stale record.
    mTables->Clear();
    scene.ConnectMaterialsFromLayers();

    // Collected before the conversion, because that takes the source materials off their nodes and
    // they could not be found through them afterwards.
    std::vector<OzmSurfaceMaterial*> gathered;
    // A material shared by several nodes must be gathered once only, or the loop at the end would
    // destroy it twice.
    std::unordered_set<OzmSurfaceMaterial*> seen;
    for (int n = 0, count = scene.GetNodeCount(); n < count; ++n)
    {
        const OzmNode* node = scene.GetNode(n);
        if (!node || !node->GetGeometry()) continue;
        for (int m = 0, materials = node->GetMaterialCount(); m < materials; ++m)
            if (OzmSurfaceMaterial* material = node->GetMaterial(m); material && seen.insert(material).second)
                gathered.push_back(material);
    }

    // A node that cannot be converted makes the result false, but the remaining nodes are still
    // handled.
    bool result = true;
    for (int n = 0, count = scene.GetNodeCount(); n < count; ++n)
    {
        OzmNode* node = scene.GetNode(n);
        if (node && node->GetGeometry() && !ConvertNodeToConnections(*node)) result = false;
    }

    // Another node, a material-to-material link or a script's connection
    // keeps a gathered material alive.
    for (OzmSurfaceMaterial* material : gathered)
    {
        // The default material is kept even when unused, since mDefaultMaterial goes on pointing
        // to it.
        if (material == mDefaultMaterial || !Unused(*material)) continue;
        material->DisconnectAllDstObject();
        material->Destroy();
    }
    return result;
}

bool OzmMaterialConverter::ConvertNodeToConnections(OzmNode& node)
{
    Tables& tables = *mTables;
    for (int a = 0; a < node.GetNodeAttributeCount(); ++a)
    {
        OzmNodeAttribute* attribute = node.GetNodeAttributeByIndex(a);
        if (!attribute || !attribute->Is(OzmGeometry::ClassId) ||
            attribute->GetAttributeType() == OzmNodeAttribute::eSubDiv)
            continue;
        OzmGeometry& geometry = static_cast<OzmGeometry&>(*attribute);
        const bool hasTextures = HasTextureElements(geometry);
        // Neither materials nor textures in layers: nothing to convert.
        if (!hasTextures && MaterialElementLayers(geometry) == 0) return true;

        // Textures need a material to hang on. A node called Box gets a Phong named BoxMat.
        if (hasTextures && (MaterialElementLayers(geometry) == 0 || node.GetMaterialCount() == 0))
        {
            const std::string name = std::string(node.GetName()) + "Mat";
            OzmDocument* document = node.GetDocument();
            OzmSurfacePhong* phong = document ? OzmSurfacePhong::Create(document, name.c_str())
                                              : OzmSurfacePhong::Create(mManager, name.c_str());
            if (geometry.GetLayerCount() == 0) geometry.CreateLayer();
            OzmLayer* first = geometry.GetLayer(0);
            OzmLayerElementMaterial* element = first->GetMaterials();
            if (!element)
            {
                element = OzmLayerElementMaterial::Create(&geometry, "");
                first->SetMaterials(element);
            }
            if (element && phong)
            {
                // One shared index 0 covers the whole geometry. On a node that had no materials
                // the Phong is added as number 0, so the index names it.
                element->SetMappingMode(E::eAllSame);
                element->SetReferenceMode(E::eIndexToDirect);
                element->GetIndexArray().Clear();
                element->GetIndexArray().Add(0);
                if (!node.IsConnectedSrcObject(phong)) node.AddMaterial(phong);
            }
        }

        if (!CheckGeometryLayers(node, geometry)) return false;
        if (!hasTextures) return true;

        NameUVSets(geometry);
        // The number of separate looks at the geometry. If nothing is mapped by polygon, one look
        // stands for the whole surface.
        int work = 1;
        if (HasByPolygonMapping(geometry))
        {
            if (!geometry.Is(OzmMesh::ClassId)) return false;
            work = PolygonCount(geometry);
            ExpandAllSameMappings(geometry, work);
        }

        // Everything the pass reads, taken out of the elements once.
        OzmLayer* first = geometry.GetLayer(0);
        // Read after ExpandAllSameMappings, so the list already has an entry per polygon where the
        // pass goes by polygon.
        OzmLayerElementMaterial* materialElement = first->GetMaterials();
        std::vector<int> materialIndex;
        ReadInts(materialElement->GetIndexArray(), materialIndex);
        const int materialCount = node.GetMaterialCount();
        std::vector<OzmSurfaceMaterial*> materials(size_t(materialCount), nullptr);
        // Copied now because RemoveAllMaterials below empties the node's list, while the records
        // still need the source materials.
        for (int m = 0; m < materialCount; ++m) materials[size_t(m)] = node.GetMaterial(m);

        // One texture element as the pass sees it. The list is filled layer by layer from the
        // bottom, and that order decides the order of textures in a merged stack.
        struct Read
        {
            int mLayer;
            int mChannel;
            int32_t mBlend;
            std::vector<int> mIndices;
            // The direct items, layered ones already replaced by the table's.
            std::vector<OzmTexture*> mDirect;
        };
        std::vector<Read> reads;
        // Remembers the answers for this geometry. Besides saving repeated hashing, it lets a
        // texture enter duplicates only once, so it is destroyed only once.
        std::unordered_map<OzmLayeredTexture*, OzmLayeredTexture*> canonical;
        std::vector<OzmLayeredTexture*> duplicates;
        // Equal layered textures met in the scene are only replaced; one
        // this converter made is destroyed once nothing names it.
        auto resolve = [&](OzmLayeredTexture* layered) -> OzmLayeredTexture* {
            auto found = canonical.find(layered);
            if (found != canonical.end()) return found->second;
            OzmLayeredTexture* kept = tables.Canonical(layered);
            canonical.emplace(layered, kept);
            if (kept != layered && tables.mCreated.count(layered)) duplicates.push_back(layered);
            return kept;
        };
        for (int l = 0, layers = geometry.GetLayerCount(); l < layers; ++l)
        {
            const OzmLayer* layer = geometry.GetLayer(l);
            if (!layer) continue;
            for (int c = 0; c < kChannels; ++c)
            {
                const OzmLayerElementTexture* element = layer->GetTextures(ChannelType(c));
                if (!element) continue;
                Read read{l, c, ToLayeredBlendMode(element->GetBlendMode()), {}, {}};
                ReadInts(element->GetIndexArray(), read.mIndices);
                ReadItems(element->GetDirectArray(), read.mDirect);
                for (OzmTexture*& texture : read.mDirect)
                    if (texture && texture->Is(OzmLayeredTexture::ClassId))
                        texture = resolve(static_cast<OzmLayeredTexture*>(texture));
                reads.push_back(std::move(read));
            }
        }

        // Several layers texturing one channel of a polygon give a layered
        // texture of those textures; one is made per distinct list.
        std::unordered_map<std::string, OzmTexture*> merged;
        // The raw bytes of each texture address and blend mode in stack order. A below B and B
        // below A thus give different keys, and so do equal textures with different modes.
        std::string key;
        int layeredCounter = 0;
        std::vector<std::pair<OzmTexture*, int32_t>> stacks[kChannels];
        auto mergedTexture = [&](const std::vector<std::pair<OzmTexture*, int32_t>>& stack) -> OzmTexture* {
            key.clear();
            for (const auto& [texture, blend] : stack)
            {
                key.append(reinterpret_cast<const char*>(&texture), sizeof(texture));
                key.append(reinterpret_cast<const char*>(&blend), sizeof(blend));
            }
            auto found = merged.find(key);
            if (found != merged.end()) return found->second;
            // The counter starts at 0 for each geometry, so these names are not unique in a scene;
            // layered textures are matched by content.
            const std::string name = "NewLayeredTexture" + std::to_string(layeredCounter++);
            OzmLayeredTexture* layered = OzmLayeredTexture::Create(mManager, name.c_str());
            OzmTexture* result = nullptr;
            if (layered)
            {
                tables.mCreated.insert(layered);
                // Connected from the bottom layer up, and each blend mode is set under the number
                // its texture has in the stack.
                for (size_t i = 0; i < stack.size(); ++i)
                {
                    layered->ConnectSrcObject(stack[i].first);
                    layered->SetTextureBlendMode(int(i), OzmLayeredTexture::EBlendMode(stack[i].second));
                }
                // Must follow the connecting, as the table hashes and compares the finished
                // texture. If an equal one is known, that one comes back and the new one is put
                // down as a duplicate.
                result = resolve(layered);
            }
            // A null result is stored too, so a failed creation is not tried again for the same
            // stack.
            merged.emplace(key, result);
            return result;
        };

        OzmSurfaceMaterial* defaultMaterial = nullptr;
        NodeCombinations combinations(work);
        // A material index claimed by one combination; others with the same
        // index take new slots after the node's materials.
        std::vector<char> claimed(size_t(materialCount), 0);
        // Slots handed out beyond the node's own materials. With 2 materials, polygons (0, texture
        // A), (0, texture B), (1, texture A) and (-1, no texture) take slots 0, 2, 1 and 3, and
        // appended ends at 2.
        int appended = 0;
        std::vector<int> values(size_t(work), -1);
        Combination record;
        for (int p = 0; p < work; ++p)
        {
            // Needed for each polygon: a texture left from the one before would make a different
            // record.
            record.Reset();
            const int index = materialIndex[size_t(p)];
            if (index < 0)
            {
                // Asked for only when a polygon has no material, so that geometries without such
                // polygons cause no default material to be made.
                if (!defaultMaterial) defaultMaterial = GetDefaultMaterial();
                record.mMaterial = defaultMaterial;
            }
            else
                record.mMaterial = materials[size_t(index)];
            // The index is part of the key. A source material at position 0 on one node and
            // position 1 on another therefore gives two clones, not a shared one.
            record.mMaterialIndex = index;

            // One bit for each channel with more than one texture on this polygon, so kChannels
            // must not pass 32. A clear bit also means that the channel's stack still holds an
            // earlier polygon's entries.
            unsigned stacked = 0;
            for (const Read& read : reads)
            {
                const int i = read.mIndices[size_t(p)];
                if (i < 0) continue;
                OzmTexture* texture = read.mDirect[size_t(i)];
                const int c = read.mChannel;
                // The lowest layer's texture goes straight into the record, so a channel textured
                // once never needs a stack.
                if (!record.mTextures[c])
                {
                    record.mTextures[c] = texture;
                    record.mBlendModes[c] = read.mBlend;
                    continue;
                }
                auto& stack = stacks[c];
                // On the second texture the stack is started with the first one, taken back from
                // the record. Layer 0 with A and layer 1 with B give the stack A, B.
                if (!(stacked & (1u << c)))
                {
                    stacked |= 1u << c;
                    stack.clear();
                    stack.emplace_back(record.mTextures[c], record.mBlendModes[c]);
                }
                stack.emplace_back(texture, read.mBlend);
            }
            for (int c = 0; stacked && c < kChannels; ++c)
            {
                if (!(stacked & (1u << c))) continue;
                record.mTextures[c] = mergedTexture(stacks[c]);
                // The layers' own modes now live inside the merged texture, so the channel as a
                // whole counts as normal.
                record.mBlendModes[c] = kNormal;
            }

            size_t slot = 0;
            int entry = combinations.Find(record, &slot);
            if (entry < 0)
            {
                int value;
                // The first record with an index keeps that number, so a material with a single
                // set of textures does not change its place. A polygon without a material has no
                // number to keep and takes a new slot.
                if (index >= 0 && index < materialCount && !claimed[size_t(index)])
                {
                    claimed[size_t(index)] = 1;
                    value = index;
                }
                else
                    value = materialCount + appended++;
                entry = combinations.Add(slot, record, value);
            }
            values[size_t(p)] = combinations.Entries()[size_t(entry)].mValue;
        }

        // The node's materials become one clone per combination, each with
        // its textures connected to its channels.
        node.RemoveAllMaterials();
        // A slot stays null when no polygon uses that material or when its clone could not be
        // made.
        std::vector<OzmSurfaceMaterial*> slots(size_t(materialCount + appended), nullptr);
        for (const NodeCombinations::Entry& entry : combinations.Entries())
        {
            // The table spans the nodes of a run, so nodes with an identical record end up sharing
            // one clone.
            OzmSurfaceMaterial* material = tables.FindCombination(entry.mKey);
            if (!material && entry.mKey.mMaterial)
            {
                // The clone goes where its source lives; the node's document is only the fallback
                // for a source without one.
                OzmObject* container = entry.mKey.mMaterial->GetDocument();
                if (!container) container = node.GetDocument();
                OzmObject* clone = entry.mKey.mMaterial->Clone(OzmObject::eDeepClone, container);
                if (clone && clone->Is(OzmSurfaceMaterial::ClassId))
                {
                    material = static_cast<OzmSurfaceMaterial*>(clone);
                    ShareAnimation(*entry.mKey.mMaterial, *material);
                    for (int c = 0; c < kChannels; ++c)
                        if (OzmTexture* texture = entry.mKey.mTextures[c])
                            ConnectChannelTexture(*material, c, *texture);
                    // Entered only once the clone is complete, with animation and textures, since
                    // later nodes take it over as it is.
                    tables.AddCombination(entry.mKey, material);
                }
                else if (clone)
                    clone->Destroy();
            }
            if (entry.mValue >= 0 && size_t(entry.mValue) < slots.size()) slots[size_t(entry.mValue)] = material;
        }
        // Old slot to new index in one pass, so that a moved index is never
        // moved again; an empty slot keeps its index.
        std::vector<int> remap(slots.size());
        // Unused slots close up. With slots X, null, Y the materials are added as 0 and 1, remap
        // becomes {0, 1, 1}, and polygons holding 2 now hold 1.
        for (size_t j = 0; j < slots.size(); ++j)
        {
            remap[j] = int(j);
            OzmSurfaceMaterial* material = slots[j];
            if (!material) continue;
            // A material already on the node is looked up and not added a second time.
            if (!node.IsConnectedSrcObject(material))
                remap[j] = node.AddMaterial(material);
            else
                for (int m = 0, count = node.GetMaterialCount(); m < count; ++m)
                    if (node.GetMaterial(m) == material) remap[j] = m;
        }
        for (int& value : values)
            if (value >= 0 && size_t(value) < remap.size()) value = remap[size_t(value)];
        WriteInts(materialElement->GetIndexArray(), values);

        for (OzmLayeredTexture* duplicate : duplicates)
        {
            tables.mCreated.erase(duplicate);
            duplicate->Destroy();
        }

        // The textures now hang on the materials.
        for (int l = 0, layers = geometry.GetLayerCount(); l < layers; ++l)
            if (OzmLayer* layer = geometry.GetLayer(l))
                for (int c = 0; c < kChannels; ++c) DropTextureElement(*layer, ChannelType(c));
        node.DisconnectAllSrcObject(TextureCriteria());

        // Only the diffuse UV slot stays: the other channels' sets move to
        // it, on the same layer when it is free.
        for (int l = 0, layers = geometry.GetLayerCount(); l < layers; ++l)
        {
            // Starts at 1 because channel 0 is treated as the diffuse slot, whose set stays where
            // it is. Without a diffuse set, the first set found moves within its layer and each
            // further one gets a layer of its own.
            for (int c = 1; c < kChannels; ++c)
            {
                OzmLayer* layer = geometry.GetLayer(l);
                OzmLayerElementUV* uv = layer ? layer->GetUVs(ChannelType(c)) : nullptr;
                if (!uv) continue;
                OzmLayer* target = layer;
                if (layer->GetUVs(E::eTextureDiffuse)) target = geometry.GetLayer(geometry.CreateLayer());
                if (!target) continue;
                // The set enters its new slot before it leaves the old one, so that a slot holds
                // it throughout.
                target->SetUVs(uv, E::eTextureDiffuse);
                layer->SetUVs(nullptr, ChannelType(c));
            }
        }

        // The layers are counted again, as the loop above may have added some. The direct lists
        // are emptied because the node now has other materials than those they were filled with.
        for (int l = 0, layers = geometry.GetLayerCount(); l < layers; ++l)
            if (OzmLayer* layer = geometry.GetLayer(l); layer && layer->GetMaterials())
                layer->GetMaterials()->GetDirectArray().Clear();
    }
    return true;
}

// ---- Connection form into layer form ----------------------------------------------

bool OzmMaterialConverter::ConvertToLayerElements(OzmScene& scene)
{
    bool result = true;
    for (int n = 0, count = scene.GetNodeCount(); n < count; ++n)
    {
        OzmNode* node = scene.GetNode(n);
        if (node && node->GetGeometry() && !ConvertNodeToLayerElements(*node)) result = false;
    }
    // The connections are cut only when the nodes are done, since a material shared by several
    // nodes is read once for each of them.
    const OzmCriteria textures = TextureCriteria();
    for (int m = 0, count = scene.GetMaterialCount(); m < count; ++m)
    {
        OzmSurfaceMaterial* material = scene.GetMaterial(m);
        if (!material) continue;
        for (int c = 0; c < kChannels; ++c)
        {
            OzmProperty property = material->FindProperty(E::sTextureChannelNames(c), false);
            if (property.IsValid()) property.DisconnectAllSrcObject(textures);
        }
    }
    scene.FillMaterialLayersFromConnections();
    return result;
}

bool OzmMaterialConverter::ConvertNodeToLayerElements(OzmNode& node)
{
    OzmGeometry* found = node.GetGeometry();
    if (!found) return false;
    OzmGeometry& geometry = *found;
    // Comes before the first look at the layers, so that they are judged with the content in
    // memory.
    if (!geometry.ContentIsLoaded()) geometry.ContentLoad();
    // Without a material element there is nothing to place textures by.
    const int materialLayers = MaterialElementLayers(geometry);
    if (materialLayers == 0) return true;
    if (!CheckGeometryLayers(node, geometry)) return false;
    if (materialLayers > 1) return false;
    // The geometry already carries textures in its layers; they are left as they are and nothing
    // is added from the materials.
    if (HasTextureElements(geometry)) return true;

    // The diffuse UV sets are taken off their layers and put back where the
    // textures that use them land.
    struct Detached
    {
        OzmLayerElementUV* mUV;
        bool mUsed;
    };
    std::vector<Detached> detached;
    // Goes from the last layer down, so the list is in reverse layer order. The search by name and
    // the putting back at the end both count on that.
    for (int l = geometry.GetLayerCount() - 1; l >= 0; --l)
    {
        OzmLayer* layer = geometry.GetLayer(l);
        OzmLayerElementUV* uv = layer ? layer->GetUVs(E::eTextureDiffuse) : nullptr;
        if (!uv) continue;
        detached.push_back(Detached{uv, false});
        layer->SetUVs(nullptr, E::eTextureDiffuse);
    }

    OzmLayerElementMaterial* materialElement = geometry.GetLayer(0)->GetMaterials();
    // When this is false, one look at index 0 stands for the whole geometry.
    const bool byPolygon = materialElement->GetMappingMode() == E::eByPolygon && geometry.Is(OzmMesh::ClassId);
    const int work = byPolygon ? PolygonCount(geometry) : 1;
    std::vector<int> materialIndex;
    ReadInts(materialElement->GetIndexArray(), materialIndex);

    // What each node material puts in which channel, worked out once.
    struct Placement
    {
        int mChannel;
        OzmTexture* mTexture;
        int32_t mBlend;
        OzmString mUVSet;
        // Position in detached of the UV set the texture asks for, -1 when no diffuse set has that
        // name.
        int mDetached;
    };
    const int materialCount = node.GetMaterialCount();
    std::vector<std::vector<Placement>> plans(materialCount > 0 ? size_t(materialCount) : 0u);
    std::vector<std::pair<OzmTexture*, int32_t>> flat;
    const OzmCriteria textures = TextureCriteria();
    for (int m = 0; m < materialCount; ++m)
    {
        const OzmSurfaceMaterial* material = node.GetMaterial(m);
        if (!material) continue;
        for (int c = 0; c < kChannels; ++c)
        {
            const OzmProperty property = material->FindProperty(E::sTextureChannelNames(c), false);
            if (!property.IsValid()) continue;
            flat.clear();
            // Layered textures are asked for first because the plain texture criteria match them
            // too, and they would then be placed whole. Only the first source of a property is
            // used.
            const OzmObject* layered = property.GetSrcObject(OzmCriteria::ObjectType(OzmLayeredTexture::ClassId), 0);
            if (layered)
                FlattenLayeredTexture(static_cast<const OzmLayeredTexture&>(*layered), flat, 0);
            else if (auto* texture = static_cast<OzmTexture*>(property.GetSrcObject(textures, 0)))
                flat.emplace_back(texture, kNormal);
            for (const auto& [texture, blend] : flat)
            {
                Placement placement{c, texture, blend, texture->UVSet.Get(), -1};
                // Runs on after a match, so the last one counts. With sets of the same name on
                // layers 0 and 2 the list is {layer 2, layer 0}, and the set of layer 0 is taken.
                for (size_t d = 0; d < detached.size(); ++d)
                    if (placement.mUVSet == detached[d].mUV->GetName()) placement.mDetached = int(d);
                plans[size_t(m)].push_back(std::move(placement));
            }
        }
    }

    // Per layer and channel, the texture element being built.
    std::vector<std::unique_ptr<PendingTextures>> pendings;
    // Indexed by layer number, then channel. It has to grow with each layer created below, or its
    // numbers would no longer fit the geometry's.
    std::vector<std::vector<PendingTextures*>> layerPending;
    auto layerCount = [&]() { return int(layerPending.size()); };
    for (int l = 0; l < geometry.GetLayerCount(); ++l) layerPending.emplace_back(size_t(kChannels), nullptr);

    for (int p = 0; p < work; ++p)
    {
        const int m = materialIndex[size_t(byPolygon ? p : 0)];
        if (m < 0 || m >= materialCount) continue;
        for (const Placement& placement : plans[size_t(m)])
        {
            const int c = placement.mChannel;
            const E::EType channel = ChannelType(c);
            int target = -1;
            // Takes the lowest layer whose UV set for the channel is missing or has the wanted
            // name, and whose element is free at this polygon and blends the same way. If a
            // material stacks A and B on one channel, A fills layer 0 for polygon p, so B moves on
            // to the next fitting layer.
            for (int l = 0; l < layerCount() && target < 0; ++l)
            {
                const OzmLayer* layer = geometry.GetLayer(l);
                const OzmLayerElementUV* uv = layer ? layer->GetUVs(channel) : nullptr;
                if (uv && !(placement.mUVSet == uv->GetName())) continue;
                const PendingTextures* pending = layerPending[size_t(l)][size_t(c)];
                if (pending && (pending->mIndices[size_t(p)] != -1 || pending->mBlend != placement.mBlend)) continue;
                target = l;
            }
            // No layer fits, so a new one is added at the end; being empty, it fits by itself.
            if (target < 0)
            {
                target = geometry.CreateLayer();
                layerPending.emplace_back(size_t(kChannels), nullptr);
            }
            OzmLayer* layer = geometry.GetLayer(target);
            if (!layer) continue;
            if (placement.mDetached >= 0 && !layer->GetUVs(channel))
            {
                Detached& set = detached[size_t(placement.mDetached)];
                // The first layer to need the set gets the original. Further layers or channels
                // get a copy under the same name.
                if (!set.mUsed)
                {
                    set.mUsed = true;
                    layer->SetUVs(set.mUV, channel);
                }
                else if (OzmLayerElementUV* copy = OzmLayerElementUV::Create(&geometry, set.mUV->GetName()))
                {
                    *copy = *set.mUV;
                    layer->SetUVs(copy, channel);
                }
            }
            PendingTextures*& pending = layerPending[size_t(target)][size_t(c)];
            if (!pending)
            {
                OzmLayerElementTexture* element = OzmLayerElementTexture::Create(&geometry, "");
                if (!element) continue;
                element->SetReferenceMode(E::eIndexToDirect);
                // A mesh with a single polygon is written as all-same too, since work is 1 for it.
                element->SetMappingMode(work < 2 ? E::eAllSame : E::eByPolygon);
                element->SetBlendMode(OzmLayerElementTexture::EBlendMode(placement.mBlend));
                layer->SetTextures(channel, element);
                // Each one is allocated on its own, so the pointers in layerPending stay good
                // while pendings grows.
                pendings.emplace_back(new PendingTextures);
                pending = pendings.back().get();
                pending->mElement = element;
                pending->mBlend = placement.mBlend;
                pending->mIndices.assign(size_t(work), -1);
            }
            pending->mIndices[size_t(p)] = pending->Place(placement.mTexture);
        }
    }
    for (const auto& pending : pendings)
    {
        // Written once per element after the pass, in place of locking the arrays for each
        // polygon. Direct items go in by their order in mDirect, which is what the indices count
        // by.
        WriteInts(pending->mElement->GetIndexArray(), pending->mIndices);
        auto& direct = pending->mElement->GetDirectArray();
        direct.Clear();
        for (OzmTexture* texture : pending->mDirect) direct.Add(texture);
    }

    // Sets no texture took go back, in their old order, to the first layer
    // with a free diffuse slot.
    for (auto it = detached.rbegin(); it != detached.rend(); ++it)
    {
        // A set that a texture took already sits in a layer, as the original.
        if (it->mUsed) continue;
        OzmLayer* target = nullptr;
        for (int l = 0; l < geometry.GetLayerCount() && !target; ++l)
            if (OzmLayer* layer = geometry.GetLayer(l); layer && !layer->GetUVs(E::eTextureDiffuse)) target = layer;
        if (!target) target = geometry.GetLayer(geometry.CreateLayer());
        if (target) target->SetUVs(it->mUV, E::eTextureDiffuse);
    }

    // The list mirrors the node's materials: emptied, it fills itself
    // from them, in order, when next read.
    materialElement->GetDirectArray().Clear();
    return true;
}
