#include "geometry/geometry_base.h"

#include <algorithm>
#include <cstring>
#include <vector>

#include "base/alloc.h"
#include "base/hook_new.h"
#include "base/user_stream.h"
#include "geometry/layer.h"
#include "geometry/surface_material.h"
#include "geometry/texture.h"
#include "objects/manager.h"
#include "objects/object_manager_link.h"
#include "scenegraph/property_define.h"

OzmClassId OzmGeometryBase::ClassId;

namespace {
bool IsChannel(int type)
{
    return type >= OzmLayerElement::sTypeTextureStartIndex && type <= OzmLayerElement::sTypeTextureEndIndex;
}
}  // namespace

OzmGeometryBase* OzmGeometryBase::Create(OzmManager* manager, const char* name)
{
    if (!manager) return nullptr;
    return static_cast<OzmGeometryBase*>(OzmManagerCreateObject(manager, ClassId, name, nullptr, nullptr));
}

OzmGeometryBase* OzmGeometryBase::Create(OzmObject* container, const char* name)
{
    if (!container || !container->GetManager()) return nullptr;
    return static_cast<OzmGeometryBase*>(
        OzmManagerCreateObject(container->GetManager(), ClassId, name, container, nullptr));
}

OzmObject* OzmGeometryBase::Allocate(OzmManager* manager, const char* name, const OzmObject* source)
{
    return FinishAllocate(new OzmGeometryBase(manager, name), source);
}

OzmGeometryBase::~OzmGeometryBase()
{
    FreePoints();
}

void OzmGeometryBase::DefineProperties(bool force)
{
    OzmLayerContainer::DefineProperties(force);
    OzmDefineProperty(BBoxMin, RootProperty, OzmDouble3DT, "BBoxMin", OzmDouble3(0.0, 0.0, 0.0), eOzmDouble3, force);
    OzmDefineProperty(BBoxMax, RootProperty, OzmDouble3DT, "BBoxMax", OzmDouble3(0.0, 0.0, 0.0), eOzmDouble3, force);
    OzmDefineProperty(PrimaryVisibility, RootProperty, OzmBoolDT, "Primary Visibility", true, eOzmBool, force);
    OzmDefineProperty(CastShadow, RootProperty, OzmBoolDT, "Casts Shadows", true, eOzmBool, force);
    OzmDefineProperty(ReceiveShadow, RootProperty, OzmBoolDT, "Receive Shadows", true, eOzmBool, force);
}

OzmObject& OzmGeometryBase::CopyFrom(const OzmObject& source)
{
    if (&source == this || source.GetClassId() != GetClassId()) return *this;
    OzmLayerContainer::CopyFrom(source);
    const auto& other = static_cast<const OzmGeometryBase&>(source);
    ResizePoints(other.mPointCount, true);
    if (mPointCount > 0) std::memcpy(mPoints, other.mPoints, size_t(mPointCount) * sizeof(OzmVector4));
    return *this;
}

void OzmGeometryBase::CompactMemory()
{
    if (mPointCapacity != mPointCount) ResizePoints(mPointCount, true);
}

void OzmGeometryBase::ClearContent()
{
    FreePoints();
    ClearLayers();
}

// ---- Control points ----------------------------------------------------------------

void OzmGeometryBase::FreePoints()
{
    OzmMemFree(mPoints);
    mPoints = nullptr;
    mPointCount = 0;
    mPointCapacity = 0;
}

void OzmGeometryBase::ResizePoints(int count, bool exact)
{
    if (count <= 0)
    {
        FreePoints();
        return;
    }
    int capacity = mPointCapacity;
    if (exact)
        capacity = count;
    else if (capacity < count)
        capacity = std::max(count, capacity < (1 << 29) ? capacity * 2 : count);
    if (capacity != mPointCapacity)
    {
        void* block = OzmMemRealloc(mPoints, OzmMemCheckedSize(size_t(capacity), sizeof(OzmVector4)));
        if (!block) throw std::bad_alloc();
        mPoints = static_cast<OzmVector4*>(block);
        mPointCapacity = capacity;
    }
    if (count > mPointCount)
        std::memset(static_cast<void*>(mPoints + mPointCount), 0, size_t(count - mPointCount) * sizeof(OzmVector4));
    mPointCount = count;
}

void OzmGeometryBase::InitControlPoints(int count)
{
    FreePoints();
    ResizePoints(count, true);
}

void OzmGeometryBase::SetControlPointCount(int count)
{
    if (count < 0) return;
    ResizePoints(count, true);
}

OzmVector4 OzmGeometryBase::GetControlPointAt(int index) const
{
    if (index < 0 || index >= mPointCount) return OzmVector4();
    return mPoints[index];
}

void OzmGeometryBase::SetControlPointAt(const OzmVector4& point, int index)
{
    if (index < 0) return;
    if (index >= mPointCount) ResizePoints(index + 1, false);
    mPoints[index] = point;
}

void OzmGeometryBase::SetControlPointAt(const OzmVector4& point, const OzmVector4& normal, int index, bool search)
{
    if (index < 0 || GetLayerCount() == 0) return;
    SetControlPointAt(point, index);
    if (GetLayer(0)->GetNormals()) SetControlPointNormalAt(normal, index, search);
}

void OzmGeometryBase::SetControlPointNormalAt(const OzmVector4& normal, int index, bool search)
{
    if (index < 0 || GetLayerCount() == 0) return;
    OzmLayerElementNormal* element = GetLayer(0)->GetNormals();
    if (!element || !element->HasArrays()) return;
    OzmLayerElementArrayTemplate<OzmVector4>& direct = element->GetDirectArray();
    if (element->GetReferenceMode() == OzmLayerElement::eDirect)
    {
        if (index >= direct.GetCount()) direct.Resize(index + 1);
        direct.SetAt(index, normal);
        return;
    }
    int position = search ? direct.Find(normal) : -1;
    if (position < 0) position = direct.Add(normal);
    if (position < 0) return;
    OzmLayerElementArrayTemplate<int>& indices = element->GetIndexArray();
    if (index >= indices.GetCount()) indices.Resize(index + 1);
    indices.SetAt(index, position);
}

void OzmGeometryBase::ComputeBBox()
{
    if (!ContentIsLoaded()) return;
    OzmDouble3 low(0.0, 0.0, 0.0);
    OzmDouble3 high(0.0, 0.0, 0.0);
    if (mPointCount > 0)
    {
        low = OzmDouble3(mPoints[0][0], mPoints[0][1], mPoints[0][2]);
        high = low;
        for (int i = 1; i < mPointCount; ++i)
            for (int axis = 0; axis < 3; ++axis)
            {
                low[axis] = std::min(low[axis], mPoints[i][axis]);
                high[axis] = std::max(high[axis], mPoints[i][axis]);
            }
    }
    OzmSetIfChanged(BBoxMin, low, eOzmDouble3);
    OzmSetIfChanged(BBoxMax, high, eOzmDouble3);
}

unsigned int OzmGeometryBase::MemorySize() const
{
    unsigned int size = unsigned(sizeof(*this)) + unsigned(mPointCount) * 32u;
    for (int i = 0; i < GetLayerCount(); ++i) size += GetLayer(i)->MemorySize();
    return size;
}

// ---- Elements across layers --------------------------------------------------------

OzmLayerElement* OzmGeometryBase::CreateElementOfType(OzmLayerElement::EType type, bool isUV)
{
    OzmLayerElement* created = nullptr;
    for (int i = 0; i < GetLayerCount(); ++i)
    {
        OzmLayer* layer = GetLayer(i);
        if (layer->GetLayerElementOfType(type, isUV)) continue;
        if (OzmLayerElement* element = layer->CreateLayerElementOfType(type, isUV)) created = element;
    }
    if (created) return created;
    const int index = CreateLayer();
    return index < 0 ? nullptr : GetLayer(index)->CreateLayerElementOfType(type, isUV);
}

OzmLayerElement* OzmGeometryBase::GetElementOfType(int n, OzmLayerElement::EType type, bool isUV) const
{
    OzmLayer* layer = GetLayer(n, type, isUV);
    return layer ? layer->GetLayerElementOfType(type, isUV) : nullptr;
}

bool OzmGeometryBase::RemoveElementOfType(OzmLayerElement* element, OzmLayerElement::EType type, bool isUV)
{
    if (!element) return false;
    for (int i = 0; i < GetLayerCount(); ++i)
    {
        OzmLayer* layer = GetLayer(i);
        if (layer->GetLayerElementOfType(type, isUV) != element) continue;
        layer->SetLayerElementOfType(nullptr, type, isUV);
        return true;
    }
    return false;
}

// ---- UV sets -------------------------------------------------------------------------

namespace {
// Calls visit(layer, channel, element) for every UV set, layers in order and
// channels ascending; stops when visit answers true.
template <class Visit>
void ForEachUV(const OzmGeometryBase& geometry, OzmLayerElement::EType only, Visit visit)
{
    for (int i = 0; i < geometry.GetLayerCount(); ++i)
    {
        OzmLayer* layer = geometry.GetLayer(i);
        for (int c = OzmLayerElement::sTypeTextureStartIndex; c <= OzmLayerElement::sTypeTextureEndIndex; ++c)
        {
            if (only != OzmLayerElement::eUnknown && only != c) continue;
            const auto channel = OzmLayerElement::EType(c);
            if (OzmLayerElementUV* uv = layer->GetUVs(channel))
                if (visit(layer, channel, uv)) return;
        }
    }
}
}  // namespace

OzmLayerElementUV* OzmGeometryBase::CreateElementUV(const char* name, OzmLayerElement::EType channel)
{
    if (!IsChannel(channel)) return nullptr;
    const char* wanted = name ? name : "";
    if (GetElementUV(wanted)) return nullptr;
    auto* uv = static_cast<OzmLayerElementUV*>(CreateElementOfType(channel, true));
    if (uv) uv->SetName(wanted);
    return uv;
}

OzmLayerElementUV* OzmGeometryBase::GetElementUV(int n, OzmLayerElement::EType channel) const
{
    OzmLayerElementUV* found = nullptr;
    if (n < 0) return nullptr;
    ForEachUV(*this, channel, [&](OzmLayer*, OzmLayerElement::EType, OzmLayerElementUV* uv) {
        if (n-- > 0) return false;
        found = uv;
        return true;
    });
    return found;
}

OzmLayerElementUV* OzmGeometryBase::GetElementUV(const char* name) const
{
    OzmLayerElementUV* found = nullptr;
    const char* wanted = name ? name : "";
    ForEachUV(*this, OzmLayerElement::eUnknown, [&](OzmLayer*, OzmLayerElement::EType, OzmLayerElementUV* uv) {
        if (std::strcmp(uv->GetName(), wanted) != 0) return false;
        found = uv;
        return true;
    });
    return found;
}

int OzmGeometryBase::GetElementUVCount(OzmLayerElement::EType channel) const
{
    int count = 0;
    ForEachUV(*this, channel, [&](OzmLayer*, OzmLayerElement::EType, OzmLayerElementUV*) {
        ++count;
        return false;
    });
    return count;
}

bool OzmGeometryBase::RemoveElementUV(OzmLayerElementUV* element)
{
    if (!element) return false;
    bool removed = false;
    ForEachUV(*this, OzmLayerElement::eUnknown, [&](OzmLayer* layer, OzmLayerElement::EType channel, OzmLayerElementUV* uv) {
        if (uv != element) return false;
        // The diffuse channel's slot and eUV are one: SetUVs empties both.
        layer->SetUVs(nullptr, channel);
        removed = true;
        return true;
    });
    return removed;
}

void OzmGeometryBase::GetUVSetNames(OzmStringList& names) const
{
    ForEachUV(*this, OzmLayerElement::eUnknown, [&](OzmLayer*, OzmLayerElement::EType, OzmLayerElementUV* uv) {
        names.Add(uv->GetName());
        return false;
    });
}

// ---- Normals, tangents and binormals ----------------------------------------------------

OzmLayer* OzmGeometryBase::LayerOrAppend(int layerIndex)
{
    if (layerIndex < 0) return nullptr;
    if (OzmLayer* layer = GetLayer(layerIndex)) return layer;
    const int index = CreateLayer();
    return index < 0 ? nullptr : GetLayer(index);
}

void OzmGeometryBase::InitVectors(OzmLayerElement::EType type, int count, int layerIndex, const char* name,
                                  bool leaveUnset)
{
    OzmLayer* layer = LayerOrAppend(layerIndex);
    if (!layer) return;
    // Normals, tangents and binormals share their vector base.
    using Vectors = OzmLayerElementTemplate<OzmVector4>;
    auto* element = static_cast<Vectors*>(layer->GetLayerElementOfType(type));
    if (!element)
    {
        element = static_cast<Vectors*>(layer->CreateLayerElementOfType(type));
        if (!element) return;
        element->SetName(name ? name : "");
    }
    if (!element->HasArrays()) return;
    int n = mPointCount;
    element->SetMappingMode(OzmLayerElement::eByControlPoint);
    if (count > 0 && count != mPointCount)
    {
        element->SetMappingMode(OzmLayerElement::eByPolygonVertex);
        n = count;
    }
    if (element->GetReferenceMode() != OzmLayerElement::eDirect) element->GetIndexArray().Clear();
    element->SetReferenceMode(OzmLayerElement::eDirect);
    element->GetDirectArray().Clear();
    element->GetDirectArray().Resize(n, leaveUnset);
}

void OzmGeometryBase::InitNormals(int count, bool leaveUnset)
{
    InitVectors(OzmLayerElement::eNormal, count, 0, "", leaveUnset);
}

void OzmGeometryBase::InitTangents(int count, int layerIndex, const char* name)
{
    InitVectors(OzmLayerElement::eTangent, count, layerIndex, name, false);
}

void OzmGeometryBase::InitBinormals(int count, int layerIndex, const char* name)
{
    InitVectors(OzmLayerElement::eBiNormal, count, layerIndex, name, false);
}

void OzmGeometryBase::CopyVectors(const OzmGeometryBase* other, OzmLayerElement::EType type, int layerIndex)
{
    if (!other || other == this) return;
    OzmLayer* source = other->GetLayer(layerIndex);
    using Vectors = OzmLayerElementTemplate<OzmVector4>;
    auto* from = source ? static_cast<Vectors*>(source->GetLayerElementOfType(type)) : nullptr;
    if (!from) return;
    OzmLayer* layer = LayerOrAppend(layerIndex);
    if (!layer) return;
    auto* to = static_cast<Vectors*>(layer->GetLayerElementOfType(type));
    if (!to)
    {
        to = static_cast<Vectors*>(layer->CreateLayerElementOfType(type));
        if (!to) return;
        to->SetName(type == OzmLayerElement::eNormal ? "" : from->GetName());
    }
    *to = *from;
}

void OzmGeometryBase::InitNormals(const OzmGeometryBase* other)
{
    CopyVectors(other, OzmLayerElement::eNormal, 0);
}

void OzmGeometryBase::InitTangents(const OzmGeometryBase* other, int layerIndex)
{
    CopyVectors(other, OzmLayerElement::eTangent, layerIndex);
}

void OzmGeometryBase::InitBinormals(const OzmGeometryBase* other, int layerIndex)
{
    CopyVectors(other, OzmLayerElement::eBiNormal, layerIndex);
}

namespace {
template <class E>
E* ElementAt(const OzmGeometryBase& geometry, int layerIndex, OzmLayerElement::EType type)
{
    OzmLayer* layer = geometry.GetLayer(layerIndex);
    auto* element = layer ? static_cast<E*>(layer->GetLayerElementOfType(type)) : nullptr;
    return element && element->HasArrays() ? element : nullptr;
}
}  // namespace

bool OzmGeometryBase::GetNormals(OzmLayerElementArrayTemplate<OzmVector4>** normals) const
{
    auto* element = ElementAt<OzmLayerElementNormal>(*this, 0, OzmLayerElement::eNormal);
    if (normals) *normals = element ? &element->GetDirectArray() : nullptr;
    return element != nullptr;
}

bool OzmGeometryBase::GetNormalsIndices(OzmLayerElementArrayTemplate<int>** indices) const
{
    auto* element = ElementAt<OzmLayerElementNormal>(*this, 0, OzmLayerElement::eNormal);
    if (element && element->GetReferenceMode() == OzmLayerElement::eDirect) element = nullptr;
    if (indices) *indices = element ? &element->GetIndexArray() : nullptr;
    return element != nullptr;
}

bool OzmGeometryBase::GetTangents(OzmLayerElementArrayTemplate<OzmVector4>** tangents, int layerIndex) const
{
    auto* element = ElementAt<OzmLayerElementTangent>(*this, layerIndex, OzmLayerElement::eTangent);
    if (tangents) *tangents = element ? &element->GetDirectArray() : nullptr;
    return element != nullptr;
}

bool OzmGeometryBase::GetBinormals(OzmLayerElementArrayTemplate<OzmVector4>** binormals, int layerIndex) const
{
    auto* element = ElementAt<OzmLayerElementBinormal>(*this, layerIndex, OzmLayerElement::eBiNormal);
    if (binormals) *binormals = element ? &element->GetDirectArray() : nullptr;
    return element != nullptr;
}

// ---- Content stream (written in geometry_content.cpp) ----------------------------------

namespace {
// Items read or written per call, so a hostile count never sizes a buffer.
constexpr int kChunkItems = 4096;

bool Put(OzmUserStream& stream, const void* data, size_t size)
{
    return size == 0 || stream.Write(data, size) == size;
}

bool PutInt(OzmUserStream& stream, int value)
{
    unsigned char bytes[4];
    for (int i = 0; i < 4; ++i) bytes[i] = static_cast<unsigned char>(uint32_t(value) >> (8 * i));
    return Put(stream, bytes, 4);
}

bool Take(OzmUserStream& stream, void* buffer, size_t size)
{
    return size == 0 || stream.Read(buffer, size) == size;
}

bool TakeInt(OzmUserStream& stream, int& value)
{
    unsigned char bytes[4];
    if (!Take(stream, bytes, 4)) return false;
    uint32_t v = 0;
    for (int i = 0; i < 4; ++i) v |= uint32_t(bytes[i]) << (8 * i);
    value = int(v);
    return true;
}

// The items of an array as stored (this platform is little-endian).
bool PutArray(OzmUserStream& stream, OzmLayerElementArray& array)
{
    const int count = array.GetCount();
    if (!PutInt(stream, count)) return false;
    if (count == 0) return true;
    void* data = array.GetLocked(OzmLayerElementArray::eReadLock);
    if (!data) return false;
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
        const int chunk = std::min(kChunkItems, count - done);
        if (!array.Resize(done + chunk)) return false;
        void* data = array.GetLocked(OzmLayerElementArray::eReadWriteLock);
        if (!data) return false;
        const bool ok = Take(stream, static_cast<char*>(data) + size_t(done) * itemSize, size_t(chunk) * itemSize);
        array.Release(&data);
        if (!ok) return false;
        done += chunk;
    }
    return true;
}

// Kinds whose items name objects: they travel as the objects' unique ids.
bool HoldsObjects(OzmLayerElement::EType type)
{
    return type == OzmLayerElement::eMaterial || IsChannel(type);
}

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
    for (int i = 0; ok && i < count; ++i) ok = PutInt64(stream, objects[i] ? objects[i]->GetUniqueID() : 0);
    array.Release(&data);
    return ok;
}

// The manager's live objects of one class by unique id, made on first use.
class ObjectTable
{
public:
    ObjectTable(OzmManager* manager, const OzmClassId& classId) : mManager(manager), mClassId(classId) {}

    OzmObject* Find(int64_t id)
    {
        if (id == 0 || !mManager || !mClassId.IsValid()) return nullptr;
        if (!mBuilt)
        {
            mBuilt = true;
            for (int i = 0; i < mManager->GetObjectCount(); ++i)
            {
                OzmObject* object = mManager->GetObject(i);
                if (object && object->Is(mClassId)) mEntries.push_back({object->GetUniqueID(), object});
            }
            std::sort(mEntries.begin(), mEntries.end(), [](const Entry& a, const Entry& b) { return a.mId < b.mId; });
        }
        auto found = std::lower_bound(mEntries.begin(), mEntries.end(), id,
                                      [](const Entry& entry, int64_t wanted) { return entry.mId < wanted; });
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

// Ids back to live objects (unknown ones become null), read in chunks.
bool TakeObjectIds(OzmUserStream& stream, OzmLayerElementArray& array, ObjectTable& table)
{
    int count = 0;
    if (!TakeInt(stream, count) || count < 0) return false;
    array.Clear();
    unsigned char bytes[8 * 512];
    for (int done = 0; done < count;)
    {
        const int chunk = std::min(512, count - done);
        if (!Take(stream, bytes, size_t(chunk) * 8)) return false;
        if (!array.Resize(done + chunk)) return false;
        void* data = array.GetLocked(OzmLayerElementArray::eReadWriteLock);
        if (!data) return false;
        auto** objects = static_cast<OzmObject**>(data);
        for (int i = 0; i < chunk; ++i)
        {
            uint64_t id = 0;
            for (int b = 0; b < 8; ++b) id |= uint64_t(bytes[i * 8 + b]) << (8 * b);
            objects[done + i] = table.Find(int64_t(id));
        }
        array.Release(&data);
        done += chunk;
    }
    return true;
}

template <class Visit>
bool ForEachEntry(Visit visit)
{
    for (int t = 1; t < OzmLayerElement::eTypeCount; ++t)
    {
        if (!visit(OzmLayerElement::EType(t), false)) return false;
        if (IsChannel(t) && !visit(OzmLayerElement::EType(t), true)) return false;
    }
    return true;
}

bool WriteElement(OzmUserStream& stream, OzmLayerElement& element, OzmLayerElementArray* direct,
                  OzmLayerElementArray* index, bool objects)
{
    if (!direct || !index) return false;
    if (!(objects ? PutObjectIds(stream, *direct) : PutArray(stream, *direct)) || !PutArray(stream, *index))
        return false;
    if (!PutInt(stream, element.GetMappingMode()) || !PutInt(stream, element.GetReferenceMode())) return false;
    const int length = int(std::strlen(element.GetName()));
    return PutInt(stream, length) && Put(stream, element.GetName(), size_t(length));
}

bool ReadElement(OzmUserStream& stream, OzmLayerElement& element, OzmLayerElementArray* direct,
                 OzmLayerElementArray* index, ObjectTable* objects)
{
    if (!direct || !index) return false;
    if (!(objects ? TakeObjectIds(stream, *direct, *objects) : TakeArray(stream, *direct)) ||
        !TakeArray(stream, *index))
        return false;
    int mapping = 0;
    int reference = 0;
    if (!TakeInt(stream, mapping) || !TakeInt(stream, reference)) return false;
    if (mapping < OzmLayerElement::eNone || mapping > OzmLayerElement::eAllSame) return false;
    if (reference < OzmLayerElement::eDirect || reference > OzmLayerElement::eIndexToDirect) return false;
    element.SetMappingMode(OzmLayerElement::EMappingMode(mapping));
    element.SetReferenceMode(OzmLayerElement::EReferenceMode(reference));
    int length = 0;
    if (!TakeInt(stream, length)) return false;
    if (length <= 0) return true;
    OzmString name;
    char chunk[256];
    while (length > 0)
    {
        const int part = std::min(length, int(sizeof(chunk)));
        if (!Take(stream, chunk, size_t(part))) return false;
        name.Append(chunk, size_t(part));
        length -= part;
    }
    element.SetName(name.Buffer());
    return true;
}

// The two arrays of an element of the kind (none for user data).
template <class E>
bool ArraysOf(OzmLayerElement* element, OzmLayerElementArray** direct, OzmLayerElementArray** index)
{
    auto* typed = static_cast<E*>(element);
    *direct = typed->GetDirectArrayPointer();
    *index = typed->GetIndexArrayPointer();
    return true;
}

bool ElementArrays(OzmLayerElement* element, OzmLayerElement::EType type, OzmLayerElementArray** direct,
                   OzmLayerElementArray** index)
{
    switch (type)
    {
    case OzmLayerElement::eNormal:
    case OzmLayerElement::eBiNormal:
    case OzmLayerElement::eTangent: return ArraysOf<OzmLayerElementNormal>(element, direct, index);
    case OzmLayerElement::eVertexColor: return ArraysOf<OzmLayerElementVertexColor>(element, direct, index);
    case OzmLayerElement::ePolygonGroup:
    case OzmLayerElement::eSmoothing: return ArraysOf<OzmLayerElementSmoothing>(element, direct, index);
    case OzmLayerElement::eVertexCrease:
    case OzmLayerElement::eEdgeCrease: return ArraysOf<OzmLayerElementCrease>(element, direct, index);
    case OzmLayerElement::eHole:
    case OzmLayerElement::eVisibility: return ArraysOf<OzmLayerElementHole>(element, direct, index);
    case OzmLayerElement::eMaterial: return ArraysOf<OzmLayerElementMaterial>(element, direct, index);
    case OzmLayerElement::eUV: return ArraysOf<OzmLayerElementUV>(element, direct, index);
    default: break;
    }
    if (IsChannel(type)) return ArraysOf<OzmLayerElementTexture>(element, direct, index);
    return false;
}

bool PutText(OzmUserStream& stream, const char* text)
{
    const int length = int(std::strlen(text));
    return PutInt(stream, length) && Put(stream, text, size_t(length));
}

bool TakeText(OzmUserStream& stream, OzmString& text)
{
    int length = 0;
    if (!TakeInt(stream, length) || length < 0) return false;
    char chunk[256];
    while (length > 0)
    {
        const int part = std::min(length, int(sizeof(chunk)));
        if (!Take(stream, chunk, size_t(part))) return false;
        text.Append(chunk, size_t(part));
        length -= part;
    }
    return true;
}

const OzmDataType* ColumnType(int type)
{
    switch (type)
    {
    case eOzmBool: return &OzmBoolDT;
    case eOzmInt: return &OzmIntDT;
    case eOzmFloat: return &OzmFloatDT;
    case eOzmDouble: return &OzmDoubleDT;
    default: return nullptr;
    }
}

// A user-data element goes out by value: its id, the column count, each
// column's type and name, each column's values, then the index array, the
// modes and the name.
bool WriteUserData(OzmUserStream& stream, OzmLayerElementUserData& element)
{
    const int columns = element.GetDirectArrayCount();
    if (!PutInt(stream, element.GetId()) || !PutInt(stream, columns)) return false;
    for (int c = 0; c < columns; ++c)
        if (!PutInt(stream, element.GetDataType(c).GetType()) || !PutText(stream, element.GetDataName(c)))
            return false;
    for (int c = 0; c < columns; ++c)
    {
        OzmLayerElementArray* column = element.GetDirectArrayVoid(c);
        if (!column || !PutArray(stream, *column)) return false;
    }
    if (!element.GetIndexArrayPointer() || !PutArray(stream, element.GetIndexArray())) return false;
    return PutInt(stream, element.GetMappingMode()) && PutInt(stream, element.GetReferenceMode()) &&
           PutText(stream, element.GetName());
}

// Reads what WriteUserData wrote into a new element of the layer's slot.
bool ReadUserData(OzmUserStream& stream, OzmGeometryBase& owner, OzmLayer& layer)
{
    int id = 0;
    int columns = 0;
    if (!TakeInt(stream, id) || !TakeInt(stream, columns) || columns < 0) return false;
    OzmArray<OzmDataType> types;
    OzmArray<OzmString*> names;
    struct NamesOwner
    {
        OzmArray<OzmString*>& mNames;
        ~NamesOwner()
        {
            for (int i = 0; i < mNames.GetCount(); ++i) OzmHookDelete(mNames.GetAt(i));
        }
    } namesOwner{names};
    for (int c = 0; c < columns; ++c)
    {
        int type = 0;
        if (!TakeInt(stream, type)) return false;
        const OzmDataType* dataType = ColumnType(type);
        if (!dataType) return false;
        OzmString* name = OzmHookNew<OzmString>();
        names.Add(name);
        if (!TakeText(stream, *name)) return false;
        types.Add(*dataType);
    }
    OzmArray<const char*> texts;
    for (int c = 0; c < columns; ++c) texts.Add(names.GetAt(c)->Buffer());
    OzmLayerElementUserData* element = OzmLayerElementUserData::Create(&owner, "", id, types, texts);
    if (!element) return false;
    layer.SetUserData(element);
    for (int c = 0; c < columns; ++c)
    {
        OzmLayerElementArray* column = element->GetDirectArrayVoid(c);
        if (!column || !TakeArray(stream, *column)) return false;
    }
    if (!element->GetIndexArrayPointer() || !TakeArray(stream, element->GetIndexArray())) return false;
    int mapping = 0;
    int reference = 0;
    if (!TakeInt(stream, mapping) || !TakeInt(stream, reference)) return false;
    if (mapping < OzmLayerElement::eNone || mapping > OzmLayerElement::eAllSame) return false;
    if (reference < OzmLayerElement::eDirect || reference > OzmLayerElement::eIndexToDirect) return false;
    element->SetMappingMode(OzmLayerElement::EMappingMode(mapping));
    element->SetReferenceMode(OzmLayerElement::EReferenceMode(reference));
    OzmString name;
    if (!TakeText(stream, name)) return false;
    if (!name.IsEmpty()) element->SetName(name.Buffer());
    return true;
}
}  // namespace

bool OzmGeometryBase::WriteContentTo(OzmUserStream& stream) const
{
    if (!PutInt(stream, mPointCount) || !Put(stream, mPoints, size_t(mPointCount) * sizeof(OzmVector4))) return false;
    if (!PutInt(stream, GetLayerCount())) return false;
    for (int i = 0; i < GetLayerCount(); ++i)
    {
        OzmLayer* layer = GetLayer(i);
        const bool ok = ForEachEntry([&](OzmLayerElement::EType type, bool isUV) {
            OzmLayerElement* element = layer->GetLayerElementOfType(type, isUV);
            const unsigned char present = element ? 1 : 0;
            if (!PutInt(stream, type) || !Put(stream, &present, 1)) return false;
            if (!element) return true;
            const OzmLayerElement::EType kind = isUV ? OzmLayerElement::eUV : type;
            if (kind == OzmLayerElement::eUserData)
                return WriteUserData(stream, *static_cast<OzmLayerElementUserData*>(element));
            OzmLayerElementArray* direct = nullptr;
            OzmLayerElementArray* index = nullptr;
            if (!ElementArrays(element, kind, &direct, &index)) return false;
            return WriteElement(stream, *element, direct, index, HoldsObjects(kind));
        });
        if (!ok) return false;
    }
    return true;
}

bool OzmGeometryBase::ReadContentFrom(OzmUserStream& stream)
{
    int count = 0;
    if (!TakeInt(stream, count) || count < 0) return false;
    FreePoints();
    for (int done = 0; done < count;)
    {
        const int chunk = std::min(kChunkItems, count - done);
        ResizePoints(done + chunk, false);
        if (!Take(stream, mPoints + done, size_t(chunk) * sizeof(OzmVector4))) return false;
        done += chunk;
    }
    CompactMemory();
    int layers = 0;
    if (!TakeInt(stream, layers) || layers < 0) return false;
    ObjectTable materials(GetManager(), OzmSurfaceMaterial::ClassId);
    ObjectTable textures(GetManager(), OzmTexture::ClassId);
    for (int i = 0; i < layers; ++i)
    {
        OzmLayer* layer = GetLayer(i);
        if (!layer)
        {
            const int index = CreateLayer();
            if (index < 0) return false;
            layer = GetLayer(index);
        }
        const bool ok = ForEachEntry([&](OzmLayerElement::EType type, bool isUV) {
            int kind = 0;
            unsigned char present = 0;
            if (!TakeInt(stream, kind) || !Take(stream, &present, 1)) return false;
            if (present == 0) return true;
            // An entry out of place cannot be skipped safely: its length is unknown.
            if (kind != type || present != 1) return false;
            const OzmLayerElement::EType slotKind = isUV ? OzmLayerElement::eUV : type;
            if (slotKind == OzmLayerElement::eUserData) return ReadUserData(stream, *this, *layer);
            OzmLayerElement* element = layer->GetLayerElementOfType(type, isUV);
            if (!element) element = layer->CreateLayerElementOfType(type, isUV);
            OzmLayerElementArray* direct = nullptr;
            OzmLayerElementArray* index = nullptr;
            if (!element || !ElementArrays(element, slotKind, &direct, &index)) return false;
            ObjectTable* objects = !HoldsObjects(slotKind)                    ? nullptr
                                   : slotKind == OzmLayerElement::eMaterial ? &materials
                                                                            : &textures;
            return ReadElement(stream, *element, direct, index, objects);
        });
        if (!ok) return false;
    }
    return true;
}
