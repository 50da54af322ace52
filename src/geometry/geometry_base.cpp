/*
 * Stores the control points in one owned block with a count and a capacity, and reaches normals,
 * tangents, binormals and UV sets through the layers it inherits. Point storage changes size
 * through ResizePoints, except when a finished buffer is adopted or everything is freed. The
 * vector functions find or make the element in a layer, then set its modes and arrays; the
 * matching getters hand out pointers to those same arrays. UV sets are searched by walking layers
 * in order and channels within each. The bounding box properties change only when ComputeBBox is
 * called, not when points are edited.
 */
#include "geometry/geometry_base.h"

#include <algorithm>
#include <climits>
#include <cstring>

#include "geometry/layer.h"
#include "objects/manager.h"
#include "objects/object_manager_link.h"
#include "scenegraph/property_define.h"

OzmClassId OzmGeometryBase::ClassId;

namespace {
bool IsChannel(int type)
{
    // Both ends of the texture range are included.
    return type >= OzmLayerElement::sTypeTextureStartIndex && type <= OzmLayerElement::sTypeTextureEndIndex;
}

// An index a setter may grow its array to: index + 1 items must be an int.
bool IsGrowableIndex(int index)
{
    return index >= 0 && index < INT_MAX;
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

// The boxes start at zero, the same value ComputeBBox gives a geometry without points.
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
    // The downcast below relies on an exact class match; another class, or the object itself,
    // leaves everything unchanged.
    if (&source == this || source.GetClassId() != GetClassId()) return *this;
    OzmLayerContainer::CopyFrom(source);
    const auto& other = static_cast<const OzmGeometryBase&>(source);
    // Sized exactly, so spare capacity of the source is not carried over.
    ResizePoints(other.mPointCount, true);
    // Without points both pointers may be null, which memcpy does not allow even for zero bytes.
    if (mPointCount > 0) std::memcpy(mPoints, other.mPoints, size_t(mPointCount) * sizeof(OzmVector4));
    return *this;
}

// Gives back the spare room left by the doubling in SetControlPointAt; the points themselves stay.
void OzmGeometryBase::CompactMemory()
{
    if (mPointCapacity != mPointCount) ResizePoints(mPointCount, true);
}

// Points and layers go, while the properties, the bounding box among them, keep their values.
void OzmGeometryBase::ClearContent()
{
    FreePoints();
    ClearLayers();
}

// ---- Control points ----------------------------------------------------------------

void OzmGeometryBase::FreePoints()
{
    // Pointer, count and capacity are reset together, so a later ResizePoints starts from an empty
    // state and a second free finds null.
    OzmMemFree(mPoints);
    mPoints = nullptr;
    mPointCount = 0;
    mPointCapacity = 0;
}

// Changes the point count, keeping the points that still fit. With exact the block gets just the
// needed size and may shrink; otherwise it only grows, at least doubling. A capacity of 4 asked
// for 5 points becomes 8, and asked for 20 becomes 20. A count of zero or less frees the block.
// With leaveUnset the caller must write the added points before anyone reads them.
void OzmGeometryBase::ResizePoints(int count, bool exact, bool leaveUnset)
{
    if (count <= 0)
    {
        FreePoints();
        return;
    }
    // Doubling stops at a capacity of 2^29, which keeps the product well inside an int; from there
    // on the capacity follows the requested count.
    int capacity = mPointCapacity;
    if (exact)
        capacity = count;
    else if (capacity < count)
        capacity = std::max(count, capacity < (1 << 29) ? capacity * 2 : count);
    if (capacity != mPointCapacity)
    {
        void* block = OzmMemRealloc(mPoints, OzmMemCheckedSize(size_t(capacity), sizeof(OzmVector4)));
        // The members are changed only after this test, so a throw leaves pointer, count and
        // capacity as they were.
        if (!block) throw std::bad_alloc();
        mPoints = static_cast<OzmVector4*>(block);
        mPointCapacity = capacity;
    }
    // Clearing starts at the old count, not the old capacity, because spare room reserved earlier
    // has not been initialized either.
    if (count > mPointCount && !leaveUnset)
        std::memset(static_cast<void*>(mPoints + mPointCount), 0, size_t(count - mPointCount) * sizeof(OzmVector4));
    mPointCount = count;
}

void OzmGeometryBase::InitControlPoints(int count)
{
    InitControlPoints(count, false);
}

void OzmGeometryBase::InitControlPoints(int count, bool leaveUnset)
{
    // Freed first so that no old point survives; resizing alone would keep those that fit. A count
    // of zero or less leaves the geometry without points.
    FreePoints();
    ResizePoints(count, true, leaveUnset);
}

// Takes over the buffer's block without copying. The block is later resized and freed here with
// OzmMemRealloc and OzmMemFree, so it must come from the same allocator.
void OzmGeometryBase::AdoptControlPoints(OzmPodBuffer<OzmVector4>& points)
{
    FreePoints();
    // Read before Release(), which gives the block away.
    const int count = points.GetCount();
    mPoints = points.Release();
    mPointCount = mPointCapacity = mPoints ? count : 0;
}

void OzmGeometryBase::SetControlPointCount(int count)
{
    // ResizePoints would treat a negative count as a request to free all points, so it is refused
    // here. Zero does free them.
    if (count < 0) return;
    ResizePoints(count, true);
}

OzmVector4 OzmGeometryBase::GetControlPointAt(int index) const
{
    // Out of range gives a default-constructed vector instead of an error, so callers that must
    // tell the two apart have to check the index.
    if (index < 0 || index >= mPointCount) return OzmVector4();
    return mPoints[index];
}

// Writing past the end grows the array and zeroes the gap. With 3 points, index 6 makes 7 and
// leaves points 3 to 5 at zero. Growth is not exact, so filling points one after another does not
// reallocate at each step.
void OzmGeometryBase::SetControlPointAt(const OzmVector4& point, int index)
{
    if (!IsGrowableIndex(index)) return;
    if (index >= mPointCount) ResizePoints(index + 1, false);
    mPoints[index] = point;
}

void OzmGeometryBase::SetControlPointAt(const OzmVector4& point, const OzmVector4& normal, int index, bool search)
{
    // Without a layer nothing is stored, not even the point. With one, the point is written in any
    // case and the normal only if layer 0 has normals.
    if (!IsGrowableIndex(index) || GetLayerCount() == 0) return;
    SetControlPointAt(point, index);
    if (GetLayer(0)->GetNormals()) SetControlPointNormalAt(normal, index, search);
}

void OzmGeometryBase::SetControlPointNormalAt(const OzmVector4& normal, int index, bool search)
{
    if (!IsGrowableIndex(index) || GetLayerCount() == 0) return;
    OzmLayerElementNormal* element = GetLayer(0)->GetNormals();
    if (!element || !element->HasArrays()) return;
    OzmLayerElementArrayTemplate<OzmVector4>& direct = element->GetDirectArray();
    // In direct mode the index is the slot of the normal itself. In the other modes it is a slot
    // of the index array, which holds the normal's position in the direct array.
    if (element->GetReferenceMode() == OzmLayerElement::eDirect)
    {
        if (index >= direct.GetCount()) direct.Resize(index + 1);
        direct.SetAt(index, normal);
        return;
    }
    // With search an equal normal is reused: giving points 0 and 1 the same new normal stores it
    // once, and both index entries refer to it. Without search each call appends, and an earlier
    // normal that is no longer referenced stays in the array.
    int position = search ? direct.Find(normal) : -1;
    if (position < 0) position = direct.Add(normal);
    // If the normal could not be stored, the index array is left alone so that no entry refers to
    // a missing position.
    if (position < 0) return;
    OzmLayerElementArrayTemplate<int>& indices = element->GetIndexArray();
    if (index >= indices.GetCount()) indices.Resize(index + 1);
    indices.SetAt(index, position);
}

void OzmGeometryBase::ComputeBBox()
{
    // Without loaded content the points say nothing about the real extent, so the stored box is
    // kept.
    if (!ContentIsLoaded()) return;
    OzmDouble3 low(0.0, 0.0, 0.0);
    OzmDouble3 high(0.0, 0.0, 0.0);
    if (mPointCount > 0)
    {
        // Starting from the first point keeps the origin out of the box: x values 2 and 5 give 2
        // to 5, not 0 to 5. The fourth component is ignored.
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
    // Counts the points in use, not the spare capacity.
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
        // The search ends at the first layer holding the element, so another layer that refers to
        // the same one would keep it.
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
            // eUnknown lifts the filter, so all texture channels are visited.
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
    // Names are kept unique over all layers and channels: a name in use is refused. Null counts as
    // the empty name, so a second unnamed set is refused as well.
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
        // n is a by-value parameter used as a countdown. For n = 2 the first two sets are passed
        // over and the third is returned.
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
        // Returning false goes on to the next set, so among equal names the first in layer and
        // channel order wins.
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

// Finds the set by identity, not by name, and stops the walk right after emptying its slot.
bool OzmGeometryBase::RemoveElementUV(OzmLayerElementUV* element)
{
    if (!element) return false;
    bool removed = false;
    ForEachUV(*this, OzmLayerElement::eUnknown,
              [&](OzmLayer* layer, OzmLayerElement::EType channel, OzmLayerElementUV* uv) {
                  if (uv != element) return false;
                  // The diffuse channel's slot and eUV are one: SetUVs empties both.
                  layer->SetUVs(nullptr, channel);
                  removed = true;
                  return true;
              });
    return removed;
}

// Names are appended to what the list already holds, one per set, so clear the list first if only
// this geometry's names are wanted.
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
    // One layer is appended however far the index lies past the end. With a single layer, index 5
    // yields layer 1, so the layer returned need not be at layerIndex.
    const int index = CreateLayer();
    return index < 0 ? nullptr : GetLayer(index);
}

// Makes the element ready to be filled by slot: direct mode, the chosen mapping and a direct array
// of the right size. Earlier vectors are discarded. With leaveUnset the caller has to write each
// slot before it is read.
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
        // Only a new element takes the name; an existing one keeps its own.
        element->SetName(name ? name : "");
    }
    if (!element->HasArrays()) return;
    // The count picks the mapping. With 8 points, a count of 0 or 8 gives 8 vectors by control
    // point, and 24 gives 24 by polygon vertex. The points must therefore be set up before this
    // call.
    int n = mPointCount;
    element->SetMappingMode(OzmLayerElement::eByControlPoint);
    if (count > 0 && count != mPointCount)
    {
        element->SetMappingMode(OzmLayerElement::eByPolygonVertex);
        n = count;
    }
    // Old index entries are dropped before the switch to direct mode, in which they would have no
    // meaning.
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

// Copies one kind of vector element from the same layer of another geometry. If the source has
// none, this geometry keeps what it has.
void OzmGeometryBase::CopyVectors(const OzmGeometryBase* other, OzmLayerElement::EType type, int layerIndex)
{
    if (!other || other == this) return;
    OzmLayer* source = other->GetLayer(layerIndex);
    using Vectors = OzmLayerElementTemplate<OzmVector4>;
    auto* from = source ? static_cast<Vectors*>(source->GetLayerElementOfType(type)) : nullptr;
    if (!from) return;
    // Asked for only after the source element is found, so a copy with nothing to copy does not
    // append an empty layer.
    OzmLayer* layer = LayerOrAppend(layerIndex);
    if (!layer) return;
    auto* to = static_cast<Vectors*>(layer->GetLayerElementOfType(type));
    if (!to)
    {
        to = static_cast<Vectors*>(layer->CreateLayerElementOfType(type));
        if (!to) return;
        // A new tangent or binormal element takes the source's name, while normals stay unnamed as
        // InitNormals makes them.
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
// E must be the class that belongs to type, since the cast is not checked. An element without
// arrays counts as missing, so the getters below can take the address of its array directly.
template <class E>
E* ElementAt(const OzmGeometryBase& geometry, int layerIndex, OzmLayerElement::EType type)
{
    OzmLayer* layer = geometry.GetLayer(layerIndex);
    auto* element = layer ? static_cast<E*>(layer->GetLayerElementOfType(type)) : nullptr;
    return element && element->HasArrays() ? element : nullptr;
}
}  // namespace

// The output is optional: with null the call only tells whether normals exist. Otherwise it
// receives the element's own array, not a copy, or null on failure.
bool OzmGeometryBase::GetNormals(OzmLayerElementArrayTemplate<OzmVector4>** normals) const
{
    auto* element = ElementAt<OzmLayerElementNormal>(*this, 0, OzmLayerElement::eNormal);
    if (normals) *normals = element ? &element->GetDirectArray() : nullptr;
    return element != nullptr;
}

bool OzmGeometryBase::GetNormalsIndices(OzmLayerElementArrayTemplate<int>** indices) const
{
    auto* element = ElementAt<OzmLayerElementNormal>(*this, 0, OzmLayerElement::eNormal);
    // Direct normals use no index array, so the answer is false although normals exist. GetNormals
    // tells that case from having none.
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
