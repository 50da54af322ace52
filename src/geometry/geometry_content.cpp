/*
 * Writes a geometry's control points and layers to a user stream and rebuilds them from it. Writer
 * and reader mirror each other step by step: arrays and texts are preceded by their count, but no
 * record carries its total length, so a reader that meets something unexpected returns false
 * instead of skipping ahead. A layer is a fixed sequence of entries, one per element slot, each
 * holding a kind, a presence byte and, if present, the element's content. Materials and textures
 * travel as unique ids, resolved on reading against the manager's live objects. A failed read is
 * not rolled back, so the target may be partly overwritten.
 */
#include "geometry/geometry_content.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <vector>

#include "base/alloc.h"
#include "base/hook_new.h"
#include "base/user_stream.h"
#include "geometry/geometry_base.h"
#include "geometry/layer.h"
#include "geometry/layer_elements.h"
#include "geometry/surface_material.h"
#include "geometry/texture.h"
#include "objects/manager.h"

namespace {
// Items read or written per call, so a hostile count never sizes a buffer.
constexpr int kChunkItems = 4096;

// Both bounds are inclusive. A kind in this range has two slots in a layer, one for a texture and
// one for a UV set.
bool IsChannel(int type)
{
    return type >= OzmLayerElement::sTypeTextureStartIndex && type <= OzmLayerElement::sTypeTextureEndIndex;
}

// A partial write counts as failure. Size 0 succeeds without touching the stream, so data may be
// null then, as for a geometry without points.
bool Put(OzmUserStream& stream, const void* data, size_t size)
{
    return size == 0 || stream.Write(data, size) == size;
}

bool PutInt(OzmUserStream& stream, int value)
{
    unsigned char bytes[4];
    // Low byte first whatever the host's order: 258 goes out as 2, 1, 0, 0. The unsigned cast
    // keeps the shift well defined for negative values.
    for (int i = 0; i < 4; ++i) bytes[i] = static_cast<unsigned char>(uint32_t(value) >> (8 * i));
    return Put(stream, bytes, 4);
}

// A short read is a failure, though the buffer may already hold part of the data by then.
bool Take(OzmUserStream& stream, void* buffer, size_t size)
{
    return size == 0 || stream.Read(buffer, size) == size;
}

// The inverse of PutInt; value is untouched on failure. Four bytes of 255 come back as -1, which
// is why callers that read a count also test for a negative one.
bool TakeInt(OzmUserStream& stream, int& value)
{
    unsigned char bytes[4];
    if (!Take(stream, bytes, 4)) return false;
    uint32_t v = 0;
    for (int i = 0; i < 4; ++i) v |= uint32_t(bytes[i]) << (8 * i);
    value = int(v);
    return true;
}

// The length leaves out the terminating zero, and the reader relies on it alone to find the end.
// The text must not be null.
bool PutText(OzmUserStream& stream, const char* text)
{
    const int length = int(std::strlen(text));
    return PutInt(stream, length) && Put(stream, text, size_t(length));
}

// The text is appended as it arrives; false for a negative length.
bool TakeText(OzmUserStream& stream, OzmString& text)
{
    int length = 0;
    if (!TakeInt(stream, length) || length < 0) return false;
    char chunk[256];
    while (length > 0)
    {
        // A text of 600 bytes arrives as 256, 256 and 88, so the stack buffer suffices for any
        // length.
        const int part = std::min(length, int(sizeof(chunk)));
        if (!Take(stream, chunk, size_t(part))) return false;
        text.Append(chunk, size_t(part));
        length -= part;
    }
    return true;
}

// The items of an array as stored (this platform is little-endian).
bool PutArray(OzmUserStream& stream, OzmLayerElementArray& array)
{
    const int count = array.GetCount();
    if (!PutInt(stream, count)) return false;
    // An empty array is its count alone. Returning before the lock means a null lock below can
    // only concern an array that has items.
    if (count == 0) return true;
    void* data = array.GetLocked(OzmLayerElementArray::eReadLock);
    if (!data) return false;
    // The result is kept until after Release, so a failed write does not leave the array locked.
    const bool ok = Put(stream, data, size_t(count) * array.GetItemSize());
    array.Release(&data);
    return ok;
}

// Grows the array chunk by chunk as the bytes arrive: a short stream stops
// before a hostile count allocates anything large.
bool TakeArray(OzmUserStream& stream, OzmLayerElementArray& array)
{
    int count = 0;
    if (!TakeInt(stream, count) || count < 0) return false;
    array.Clear();
    const size_t itemSize = array.GetItemSize();
    for (int done = 0; done < count;)
    {
        // With 10000 items the passes take 4096, 4096 and 1808.
        const int chunk = std::min(kChunkItems, count - done);
        if (!array.Resize(done + chunk)) return false;
        // Locked again on each pass, after the Resize, because growing can move the storage and a
        // pointer from the pass before would no longer hold.
        void* data = array.GetLocked(OzmLayerElementArray::eReadWriteLock);
        if (!data) return false;
        const bool ok = Take(stream, static_cast<char*>(data) + size_t(done) * itemSize, size_t(chunk) * itemSize);
        array.Release(&data);
        // On a short stream the array keeps the size of its last Resize, with the last chunk
        // incomplete; callers learn of it only through the false result.
        if (!ok) return false;
        done += chunk;
    }
    return true;
}

// Low byte first like PutInt, eight bytes per value; TakeObjectIds puts them together again.
bool PutInt64(OzmUserStream& stream, int64_t value)
{
    unsigned char bytes[8];
    for (int i = 0; i < 8; ++i) bytes[i] = static_cast<unsigned char>(uint64_t(value) >> (8 * i));
    return Put(stream, bytes, 8);
}

// The count, then each object's unique id (0 for none).
bool PutObjectIds(OzmUserStream& stream, OzmLayerElementArray& array)
{
    const int count = array.GetCount();
    if (!PutInt(stream, count)) return false;
    if (count == 0) return true;
    void* data = array.GetLocked(OzmLayerElementArray::eReadLock);
    if (!data) return false;
    auto* const* objects = static_cast<OzmObject* const*>(data);
    bool ok = true;
    // A null entry is written as 0, the id that ObjectTable::Find answers with null, so empty
    // places keep their position. A failed write ends the loop but still reaches the Release.
    for (int i = 0; ok && i < count; ++i) ok = PutInt64(stream, objects[i] ? objects[i]->GetUniqueID() : 0);
    array.Release(&data);
    return ok;
}

// The manager's live objects of one class by unique id, made on first use.
class ObjectTable
{
public:
    // Does no work beyond storing its arguments. The manager may be null; Find then answers null
    // for every id.
    ObjectTable(OzmManager* manager, const OzmClassId& classId) : mManager(manager), mClassId(classId) {}

    // Finds by binary search in a snapshot taken at the first lookup. Objects the manager gains
    // later are not seen and the pointers are not owned, so a table should live no longer than one
    // read. The id of an object of another class gives null too, which keeps a texture, say, out
    // of a material list.
    OzmObject* Find(int64_t id)
    {
        // Leaving early for id 0 means a list of nulls never causes the walk over the manager's
        // objects.
        if (id == 0 || !mManager || !mClassId.IsValid()) return nullptr;
        if (!mBuilt)
        {
            // A flag rather than a test for empty entries, so a manager without matching objects
            // is walked once and not at each lookup.
            mBuilt = true;
            for (int i = 0; i < mManager->GetObjectCount(); ++i)
            {
                OzmObject* object = mManager->GetObject(i);
                if (object && object->Is(mClassId)) mEntries.push_back({object->GetUniqueID(), object});
            }
            // The lower_bound below needs the entries in ascending id order.
            std::sort(mEntries.begin(), mEntries.end(), [](const Entry& a, const Entry& b) { return a.mId < b.mId; });
        }
        auto found = std::lower_bound(mEntries.begin(), mEntries.end(), id,
                                      [](const Entry& entry, int64_t wanted) { return entry.mId < wanted; });
        // The search stops at the first id not below the wanted one: among 3, 7 and 9, a search
        // for 5 lands on 7, and the equality test turns that into null.
        return found != mEntries.end() && found->mId == id ? found->mObject : nullptr;
    }

private:
    struct Entry
    {
        int64_t mId;
        OzmObject* mObject;
    };
    OzmManager* mManager;
    OzmClassId mClassId;
    bool mBuilt = false;
    std::vector<Entry, OzmHookAllocator<Entry>> mEntries;
};

// The materials and textures one read resolves ids against, each table
// built once however many elements name them.
struct ContentObjects
{
    explicit ContentObjects(OzmManager* manager)
        : mMaterials(manager, OzmSurfaceMaterial::ClassId), mTextures(manager, OzmTexture::ClassId)
    {}
    ObjectTable& For(const OzmLayerElement& element)
    {
        // The element's dynamic type decides: a material element uses the materials, any other the
        // textures. ReadElement asks only for elements whose direct array holds references.
        return dynamic_cast<const OzmLayerElementMaterial*>(&element) ? mMaterials : mTextures;
    }
    ObjectTable mMaterials;
    ObjectTable mTextures;
};

// Ids back to live objects (unknown ones become null), read in chunks.
bool TakeObjectIds(OzmUserStream& stream, OzmLayerElementArray& array, ObjectTable& table)
{
    int count = 0;
    if (!TakeInt(stream, count) || count < 0) return false;
    array.Clear();
    // Room for 512 ids of 8 bytes, the most one pass takes.
    unsigned char bytes[8 * 512];
    for (int done = 0; done < count;)
    {
        const int chunk = std::min(512, count - done);
        // The ids are read before the array grows, so a stream that ends early leaves only
        // resolved items in it.
        if (!Take(stream, bytes, size_t(chunk) * 8)) return false;
        if (!array.Resize(done + chunk)) return false;
        void* data = array.GetLocked(OzmLayerElementArray::eReadWriteLock);
        if (!data) return false;
        auto** objects = static_cast<OzmObject**>(data);
        for (int i = 0; i < chunk; ++i)
        {
            uint64_t id = 0;
            for (int b = 0; b < 8; ++b) id |= uint64_t(bytes[i * 8 + b]) << (8 * b);
            // The offset done continues the earlier passes: with 1000 ids the second pass fills
            // items 512 to 999.
            objects[done + i] = table.Find(int64_t(id));
        }
        array.Release(&data);
        done += chunk;
    }
    return true;
}

// Pointers mean nothing outside this process, so such arrays are stored as ids. Writer and reader
// must both choose by this test, since the two forms differ in bytes per item.
bool HoldsObjects(const OzmLayerElementArray& direct)
{
    return direct.GetDataType() == eOzmReference;
}

bool TakeModes(OzmUserStream& stream, OzmLayerElement& element)
{
    int mapping = 0;
    int reference = 0;
    if (!TakeInt(stream, mapping) || !TakeInt(stream, reference)) return false;
    // Both values are checked before either is set, so a rejected pair leaves the element's modes
    // as they were.
    if (mapping < OzmLayerElement::eNone || mapping > OzmLayerElement::eAllSame) return false;
    if (reference < OzmLayerElement::eDirect || reference > OzmLayerElement::eIndexToDirect) return false;
    element.SetMappingMode(OzmLayerElement::EMappingMode(mapping));
    element.SetReferenceMode(OzmLayerElement::EReferenceMode(reference));
    return true;
}

// Takes the parts in the order OzmWriteLayerElementContent puts them: direct array, index array,
// modes, name. Null arrays are refused before anything is consumed.
bool ReadElement(OzmUserStream& stream, OzmLayerElement& element, OzmLayerElementArray* direct,
                 OzmLayerElementArray* index, ContentObjects& objects)
{
    if (!direct || !index) return false;
    const bool ok =
        HoldsObjects(*direct) ? TakeObjectIds(stream, *direct, objects.For(element)) : TakeArray(stream, *direct);
    if (!ok || !TakeArray(stream, *index) || !TakeModes(stream, element)) return false;
    // An empty name leaves the element's own.
    OzmString name;
    if (!TakeText(stream, name)) return false;
    if (!name.IsEmpty()) element.SetName(name.Buffer());
    return true;
}

// Null for any other type, which makes TakeUserDataHead reject the record: without a known item
// type the column could not be created or its values read.
const OzmDataType* ColumnType(int type)
{
    switch (type)
    {
    case eOzmBool:
        return &OzmBoolDT;
    case eOzmInt:
        return &OzmIntDT;
    case eOzmFloat:
        return &OzmFloatDT;
    case eOzmDouble:
        return &OzmDoubleDT;
    default:
        return nullptr;
    }
}

// The head of a user-data record: the id and each column's type and name.
struct UserDataHead
{
    UserDataHead() = default;
    // Not copyable because the destructor deletes the names; a copy would delete them a second
    // time.
    UserDataHead(const UserDataHead&) = delete;
    UserDataHead& operator=(const UserDataHead&) = delete;
    ~UserDataHead()
    {
        for (int i = 0; i < mNames.GetCount(); ++i) OzmHookDelete(mNames.GetAt(i));
    }

    int mId = 0;
    OzmArray<OzmDataType> mTypes;
    OzmArray<OzmString*> mNames;
};

// Fills only the head and touches no element, so callers can still refuse the record without side
// effects. The stream has then moved past the head.
bool TakeUserDataHead(OzmUserStream& stream, UserDataHead& head)
{
    int columns = 0;
    if (!TakeInt(stream, head.mId) || !TakeInt(stream, columns) || columns < 0) return false;
    for (int c = 0; c < columns; ++c)
    {
        int type = 0;
        if (!TakeInt(stream, type)) return false;
        const OzmDataType* dataType = ColumnType(type);
        if (!dataType) return false;
        OzmString* name = OzmHookNew<OzmString>();
        // Handed to the head before its text is read, so the head's destructor frees it if that
        // read fails.
        head.mNames.Add(name);
        if (!TakeText(stream, *name)) return false;
        head.mTypes.Add(*dataType);
    }
    return true;
}

// Whether the element has the head's id and columns, so that the values
// that follow fit it.
bool SameLayout(const OzmLayerElementUserData& element, const UserDataHead& head)
{
    // The counts are compared first, so the loop below can index the element's columns and the
    // head's alike.
    if (element.GetId() != head.mId || element.GetDirectArrayCount() != head.mTypes.GetCount()) return false;
    for (int c = 0; c < head.mTypes.GetCount(); ++c)
        if (element.GetDataType(c).GetType() != head.mTypes.GetAt(c).GetType() ||
            std::strcmp(element.GetDataName(c), head.mNames.GetAt(c)->Buffer()) != 0)
            return false;
    return true;
}

// The values after the head: each column, the index array, the modes and
// the name.
bool TakeUserDataValues(OzmUserStream& stream, OzmLayerElementUserData& element)
{
    // The column count comes from the element, not the stream. The caller must therefore have made
    // the element from the head or compared the two with SameLayout.
    for (int c = 0; c < element.GetDirectArrayCount(); ++c)
    {
        OzmLayerElementArray* column = element.GetDirectArrayVoid(c);
        if (!column || !TakeArray(stream, *column)) return false;
    }
    if (!element.GetIndexArrayPointer() || !TakeArray(stream, element.GetIndexArray())) return false;
    if (!TakeModes(stream, element)) return false;
    OzmString name;
    if (!TakeText(stream, name)) return false;
    if (!name.IsEmpty()) element.SetName(name.Buffer());
    return true;
}

// What WriteContent of a user-data element wrote, as a new element of the
// layer's container in the layer's user-data slot.
bool ReadNewUserData(OzmUserStream& stream, OzmLayer& layer)
{
    UserDataHead head;
    if (!TakeUserDataHead(stream, head)) return false;
    OzmArray<const char*> texts;
    // These pointers borrow the buffers of the head's names, so the head has to outlive the Create
    // call.
    for (int c = 0; c < head.mNames.GetCount(); ++c) texts.Add(head.mNames.GetAt(c)->Buffer());
    OzmLayerElementUserData* element =
        OzmLayerElementUserData::Create(layer.GetOwner(), "", head.mId, head.mTypes, texts);
    if (!element) return false;
    // The element takes its slot before its values are read; if they fail, it stays in the layer
    // incomplete.
    layer.SetUserData(element);
    return TakeUserDataValues(stream, *element);
}

// The two arrays of an element of the kind.
template <class E>
bool ArraysOf(OzmLayerElement* element, OzmLayerElementArray** direct, OzmLayerElementArray** index)
{
    // The cast is unchecked: ElementArrays has to pick the class that fits the kind.
    auto* typed = static_cast<E*>(element);
    *direct = typed->GetDirectArrayPointer();
    *index = typed->GetIndexArrayPointer();
    // True means only that the kind is known. The pointers may still be null, which ReadElement
    // refuses.
    return true;
}

// Several kinds share one class here. A UV slot must be asked for as eUV, because its channel kind
// would select the texture class. User data has no case, as it has one array per column; ReadLayer
// deals with it beforehand.
bool ElementArrays(OzmLayerElement* element, OzmLayerElement::EType type, OzmLayerElementArray** direct,
                   OzmLayerElementArray** index)
{
    switch (type)
    {
    case OzmLayerElement::eNormal:
    case OzmLayerElement::eBiNormal:
    case OzmLayerElement::eTangent:
        return ArraysOf<OzmLayerElementNormal>(element, direct, index);
    case OzmLayerElement::eVertexColor:
        return ArraysOf<OzmLayerElementVertexColor>(element, direct, index);
    case OzmLayerElement::ePolygonGroup:
    case OzmLayerElement::eSmoothing:
        return ArraysOf<OzmLayerElementSmoothing>(element, direct, index);
    case OzmLayerElement::eVertexCrease:
    case OzmLayerElement::eEdgeCrease:
        return ArraysOf<OzmLayerElementCrease>(element, direct, index);
    case OzmLayerElement::eHole:
    case OzmLayerElement::eVisibility:
        return ArraysOf<OzmLayerElementHole>(element, direct, index);
    case OzmLayerElement::eMaterial:
        return ArraysOf<OzmLayerElementMaterial>(element, direct, index);
    case OzmLayerElement::eUV:
        return ArraysOf<OzmLayerElementUV>(element, direct, index);
    default:
        break;
    }
    if (IsChannel(type)) return ArraysOf<OzmLayerElementTexture>(element, direct, index);
    return false;
}

// Kinds 1 to 30 in order, the channels twice (texture slot, then UV slot).
template <class Visit>
bool ForEachEntry(Visit visit)
{
    // Writer and reader both walk through here, so this order is part of the stored format:
    // changing it makes content already written unreadable.
    for (int t = 1; t < OzmLayerElement::eTypeCount; ++t)
    {
        if (!visit(OzmLayerElement::EType(t), false)) return false;
        if (IsChannel(t) && !visit(OzmLayerElement::EType(t), true)) return false;
    }
    return true;
}

bool WriteLayer(OzmUserStream& stream, const OzmLayer& layer)
{
    return ForEachEntry([&](OzmLayerElement::EType type, bool isUV) {
        const OzmLayerElement* element = layer.GetLayerElementOfType(type, isUV);
        // An empty slot still writes its entry, five bytes in all: the kind and a zero presence
        // byte. The reader can thus follow the sequence without a list of the slots in use.
        const unsigned char present = element ? 1 : 0;
        if (!PutInt(stream, type) || !Put(stream, &present, 1)) return false;
        return !element || element->WriteContent(stream);
    });
}

bool ReadLayer(OzmUserStream& stream, OzmLayer& layer, ContentObjects& objects)
{
    return ForEachEntry([&](OzmLayerElement::EType type, bool isUV) {
        int kind = 0;
        unsigned char present = 0;
        if (!TakeInt(stream, kind) || !Take(stream, &present, 1)) return false;
        // An absent entry leaves the slot alone: an element the layer already has there is not
        // removed. Its kind is not compared either.
        if (present == 0) return true;
        // An entry out of place cannot be skipped safely: its length is unknown.
        if (kind != type || present != 1) return false;
        // User data is made anew, since its columns are known only once the head of the record is
        // read.
        if (type == OzmLayerElement::eUserData) return ReadNewUserData(stream, layer);
        OzmLayerElement* element = layer.GetLayerElementOfType(type, isUV);
        // An element already in the slot is reused and its arrays overwritten.
        if (!element) element = layer.CreateLayerElementOfType(type, isUV);
        OzmLayerElementArray* direct = nullptr;
        OzmLayerElementArray* index = nullptr;
        return element && ElementArrays(element, isUV ? OzmLayerElement::eUV : type, &direct, &index) &&
               ReadElement(stream, *element, direct, index, objects);
    });
}
}  // namespace

// ---- Elements ----------------------------------------------------------------------------

bool OzmWriteLayerElementContent(OzmUserStream& stream, const OzmLayerElement& element, OzmLayerElementArray* direct,
                                 OzmLayerElementArray* index)
{
    // Refused before anything is written, so the stream gets no half record from this case.
    if (!direct || !index) return false;
    if (!(HoldsObjects(*direct) ? PutObjectIds(stream, *direct) : PutArray(stream, *direct)) ||
        !PutArray(stream, *index))
        return false;
    return PutInt(stream, element.GetMappingMode()) && PutInt(stream, element.GetReferenceMode()) &&
           PutText(stream, element.GetName());
}

// Builds its own tables for this one element. Without an owner there is no manager, and stored ids
// become null.
bool OzmReadLayerElementContent(OzmUserStream& stream, OzmLayerElement& element, OzmLayerElementArray* direct,
                                OzmLayerElementArray* index)
{
    const OzmLayerContainer* owner = element.GetOwner();
    ContentObjects objects(owner ? owner->GetManager() : nullptr);
    return ReadElement(stream, element, direct, index, objects);
}

// A user-data element goes out by value: its id, the column count, each
// column's type and name, each column's values, then the index array, the
// modes and the name.
bool OzmLayerElementUserData::WriteContent(OzmUserStream& stream) const
{
    const int columns = GetDirectArrayCount();
    if (!PutInt(stream, GetId()) || !PutInt(stream, columns)) return false;
    for (int c = 0; c < columns; ++c)
        if (!PutInt(stream, GetDataType(c).GetType()) || !PutText(stream, GetDataName(c))) return false;
    // The values follow only after all the types and names, so a reader can create the element
    // with its columns before taking any value.
    for (int c = 0; c < columns; ++c)
    {
        OzmLayerElementArray* column = GetDirectArrayVoid(c);
        if (!column || !PutArray(stream, *column)) return false;
    }
    if (!GetIndexArrayPointer() || !PutArray(stream, GetIndexArray())) return false;
    return PutInt(stream, GetMappingMode()) && PutInt(stream, GetReferenceMode()) && PutText(stream, GetName());
}

// Only a record of the element's own id and columns is taken.
bool OzmLayerElementUserData::ReadContent(OzmUserStream& stream)
{
    UserDataHead head;
    // The order of the tests is the order of the stream. A different layout fails before the
    // values are taken, with the element unchanged.
    return TakeUserDataHead(stream, head) && SameLayout(*this, head) && TakeUserDataValues(stream, *this);
}

// ---- Layers and geometries -----------------------------------------------------------------

bool OzmLayer::WriteContent(OzmUserStream& stream) const
{
    return WriteLayer(stream, *this);
}

bool OzmLayer::ReadContent(OzmUserStream& stream)
{
    // These tables serve this layer alone; a geometry read calls ReadLayer directly to share one
    // pair among its layers.
    ContentObjects objects(mOwner ? mOwner->GetManager() : nullptr);
    return ReadLayer(stream, *this, objects);
}

bool OzmGeometryBase::WriteContentTo(OzmUserStream& stream) const
{
    // The points go out as raw memory, so the reader needs the same OzmVector4 layout.
    if (!PutInt(stream, mPointCount) || !Put(stream, mPoints, size_t(mPointCount) * sizeof(OzmVector4))) return false;
    if (!PutInt(stream, GetLayerCount())) return false;
    for (int i = 0; i < GetLayerCount(); ++i)
        if (!WriteLayer(stream, *GetLayer(i))) return false;
    return true;
}

bool OzmGeometryBase::ReadContentFrom(OzmUserStream& stream)
{
    int count = 0;
    if (!TakeInt(stream, count) || count < 0) return false;
    // The old points go only once the new count has been read and accepted.
    FreePoints();
    for (int done = 0; done < count;)
    {
        const int chunk = std::min(kChunkItems, count - done);
        // Growth is geometric, not exact, so many chunks do not each force a reallocation. New
        // points are zeroed first, so a short read leaves no uninitialised ones.
        ResizePoints(done + chunk, false);
        if (!Take(stream, mPoints + done, size_t(chunk) * sizeof(OzmVector4))) return false;
        done += chunk;
    }
    CompactMemory();
    int layers = 0;
    if (!TakeInt(stream, layers) || layers < 0) return false;
    ContentObjects objects(GetManager());
    for (int i = 0; i < layers; ++i)
    {
        // Existing layers are filled in order and missing ones appended: three stored layers read
        // into a geometry with one fill layer 0 and create two more. Layers beyond the stored
        // count stay as they are.
        OzmLayer* layer = GetLayer(i);
        if (!layer)
        {
            const int index = CreateLayer();
            if (index < 0) return false;
            layer = GetLayer(index);
        }
        if (!ReadLayer(stream, *layer, objects)) return false;
    }
    return true;
}
