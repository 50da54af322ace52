#include "geometry/geometry_clone_hooks.h"

#include "geometry/blend_shape.h"
#include "geometry/cluster.h"
#include "geometry/geometry.h"
#include "geometry/layer.h"
#include "geometry/layer_container.h"
#include "geometry/layer_elements.h"
#include "geometry/shape.h"
#include "geometry/surface_material.h"
#include "geometry/texture.h"
#include "scenegraph/graph_cloner.h"

namespace {
bool HasGeometry(const OzmObject* deformer)
{
    return deformer && deformer->GetDstObjectCount(OzmCriteria::ObjectType(OzmGeometry::ClassId)) > 0;
}

// A channel leads to a geometry through its first blend shape.
bool ChannelLeadsToGeometry(const OzmObject* channel)
{
    return HasGeometry(channel->GetDstObject(OzmCriteria::ObjectType(OzmBlendShape::ClassId)));
}

bool IsDeformationPart(const OzmObject* object)
{
    if (object->Is(OzmDeformer::ClassId)) return HasGeometry(object);
    if (object->Is(OzmCluster::ClassId))
        return object->GetDstObjectCount(OzmCriteria::ObjectType(OzmDeformer::ClassId)) > 0;
    if (object->Is(OzmBlendShapeChannel::ClassId)) return ChannelLeadsToGeometry(object);
    if (object->Is(OzmShape::ClassId))
    {
        const OzmCriteria channels = OzmCriteria::ObjectType(OzmBlendShapeChannel::ClassId);
        const int count = object->GetDstObjectCount(channels);
        for (int i = 0; i < count; ++i)
            if (ChannelLeadsToGeometry(object->GetDstObject(channels, i))) return true;
    }
    return false;
}

bool HoldsLayers(const OzmObject* object)
{
    return object->Is(OzmLayerContainer::ClassId);
}

// The clone recorded for item when it is of class T, else null.
template <class T>
T* CloneOf(const OzmObject* item, const OzmCloneMap& map)
{
    const OzmCloneRecord* record = item ? map.Find(item) : nullptr;
    OzmObject* clone = record ? record->mClone : nullptr;
    return OzmCast<T>(clone);
}

// Repoints the direct arrays of the n-th layers holding kind; false when a
// clone layer lacks the element or holds another number of items.
template <class T, class Get>
bool RemapKind(const OzmLayerContainer& original, OzmLayerContainer& clone, OzmLayerElement::EType kind,
               const OzmCloneMap& map, Get get)
{
    bool ok = true;
    const int layers = original.GetLayerCount(kind);
    for (int n = 0; n < layers; ++n)
    {
        const auto* from = get(original.GetLayer(n, kind));
        const auto* fromItems = from ? from->GetDirectArrayPointer() : nullptr;
        const int count = fromItems ? fromItems->GetCount() : 0;
        if (count == 0) continue;
        const OzmLayer* cloneLayer = clone.GetLayer(n, kind);
        const auto* to = cloneLayer ? get(cloneLayer) : nullptr;
        auto* toItems = to ? to->GetDirectArrayPointer() : nullptr;
        if (!toItems || toItems->GetCount() != count)
        {
            ok = false;
            continue;
        }
        // The whole list in one write: a material list mirrors its node's
        // connections at each write, and a list written item by item would
        // in between name originals beside clones and connect the clone's
        // node to the originals.
        void* locked = toItems->GetLocked(OzmLayerElementArray::eReadWriteLock);
        if (!locked)
        {
            ok = false;
            continue;
        }
        T** items = static_cast<T**>(locked);
        for (int i = 0; i < count; ++i) items[i] = CloneOf<T>(fromItems->GetAt(i), map);
        toItems->Release(&locked);
    }
    return ok;
}

bool RemapLayerElements(const OzmObject* original, OzmObject* clone, const OzmCloneMap& map)
{
    const auto& from = static_cast<const OzmLayerContainer&>(*original);
    auto& to = static_cast<OzmLayerContainer&>(*clone);
    bool ok = RemapKind<OzmSurfaceMaterial>(from, to, OzmLayerElement::eMaterial, map,
                                            [](const OzmLayer* layer) { return layer->GetMaterials(); });
    for (int channel = OzmLayerElement::sTypeTextureStartIndex; channel <= OzmLayerElement::sTypeTextureEndIndex;
         ++channel)
    {
        const auto type = OzmLayerElement::EType(channel);
        ok = RemapKind<OzmTexture>(from, to, type, map,
                                   [type](const OzmLayer* layer) { return layer->GetTextures(type); }) &&
             ok;
    }
    return ok;
}

const OzmGraphClonerGeometryHooks kHooks = {&IsDeformationPart, &HoldsLayers, &RemapLayerElements};
}  // namespace

void OzmInstallGeometryCloneHooks()
{
    OzmSetGraphClonerGeometryHooks(&kHooks);
}

void OzmRemoveGeometryCloneHooks()
{
    OzmSetGraphClonerGeometryHooks(nullptr);
}
