/*
 * Converts material and texture assignments between two forms: the direct and index arrays of
 * layer elements, and the source connections of the nodes that use a geometry. One direction reads
 * a node's sources into the arrays through AppendMissing and RemapIndices; the other makes the
 * direct list's objects sources of the node through ConnectDirectItems, after bringing eDirect
 * elements to eIndexToDirect. The entry points each walk a whole scene and are handed over as one
 * table of pointers. Index arrays are edited in place between GetLocked and Release, with their
 * counts read before the lock is taken.
 */
#include "geometry/layer_conversion.h"

#include "base/ozm_string.h"
#include "geometry/geometry.h"
#include "geometry/layer.h"
#include "geometry/layer_elements.h"
#include "geometry/surface_material.h"
#include "geometry/texture.h"
#include "objects/criteria.h"
#include "objects/data_type.h"
#include "scenegraph/node.h"
#include "scenegraph/scene.h"
#include "scenegraph/scene_operation_hooks.h"

typedef OzmLayerElement E;

namespace {
// The property that decides whether a material is replaced: AssetStandIn looks it up on the
// material and creates it under the same name on the replacement.
constexpr const char* kAssetReference = "QURNAssetReferenceID";

// One filter serves both for counting a geometry's destination nodes and for fetching the j-th, so
// that j numbers the same objects in both calls.
OzmCriteria Nodes()
{
    return OzmCriteria::ObjectType(OzmNode::ClassId);
}

// The node's sources of one class (materials or textures), in order.
struct NodeSources
{
    // mCount is computed from mCriteria, which works because mCriteria is declared first and
    // members are initialised in declaration order. The count is a snapshot and does not follow
    // later connections.
    NodeSources(const OzmObject& node, const OzmClassId& classId)
        : mNode(node), mCriteria(OzmCriteria::ObjectType(classId)), mCount(node.GetSrcObjectCount(mCriteria))
    {}
    // The object is looked up on the node at the time of the call, so connecting or disconnecting
    // between two calls can change what an index names.
    OzmObject* At(int i) const { return i >= 0 && i < mCount ? mNode.GetSrcObject(mCriteria, i) : nullptr; }

    // Held by reference: the node must outlive this object.
    const OzmObject& mNode;
    OzmCriteria mCriteria;
    int mCount;
};

// The direct list grows to mirror the node's list from its current length;
// items already there are not compared.
template <class T>
void AppendMissing(OzmLayerElementTemplate<T*>& element, const NodeSources& sources)
{
    auto& direct = element.GetDirectArray();
    // With 1 item in the list and 3 sources, At(1) and At(2) are added. The count is read again
    // each round; a negative one means the list refused a read lock and ends the loop. A failed
    // Add must break, since the count would not grow and the loop would not end.
    for (int count = direct.GetCount(); count >= 0 && count < sources.mCount; count = direct.GetCount())
        if (direct.Add(static_cast<T*>(sources.At(count))) < 0) break;
}

// Each index names the node's v-th object; it becomes that object's place
// in the direct list (appended when absent), -1 when the node has none.
template <class T>
void RemapIndices(OzmLayerElementTemplate<T*>& element, const NodeSources& sources)
{
    // The mode changes even when the index list turns out empty, so an eIndex element leaves here
    // as eIndexToDirect in every case.
    element.SetReferenceMode(E::eIndexToDirect);
    auto& direct = element.GetDirectArray();
    auto& index = element.GetIndexArray();
    // Where each node object sits in the direct list, found when first
    // needed, so that a long index list costs one look-up per node object.
    OzmArray<int> place;
    place.Resize(sources.mCount);
    // -2 means not looked up yet. It has to differ from -1, which a failed Add leaves in place and
    // which is then reused without another try.
    for (int v = 0; v < sources.mCount; ++v) place.SetAt(v, -2);
    // Must come before GetLocked: under the write lock GetCount is refused and gives -1.
    const int count = index.GetCount();
    if (count <= 0) return;
    void* data = index.GetLocked(OzmLayerElementArray::eReadWriteLock);
    if (!data) return;
    int* indices = static_cast<int*>(data);
    for (int j = 0; j < count; ++j)
    {
        const int v = indices[j];
        if (v < 0 || v >= sources.mCount)
        {
            indices[j] = -1;
            continue;
        }
        // With node objects A, B, C, a direct list holding C and indices 2, 0, 2, the first 2
        // finds C at place 0, the 0 appends A at place 1, and the last 2 reuses the stored place.
        // The indices become 0, 1, 0, and B is not added because no index names it.
        if (place.GetAt(v) == -2)
        {
            T* object = static_cast<T*>(sources.At(v));
            int p = direct.Find(object);
            if (p < 0) p = direct.Add(object);
            place.SetAt(v, p);
        }
        indices[j] = place.GetAt(v);
    }
    index.Release(&data);
}

// The index list 0 .. n-1 for the n direct items, in eIndexToDirect mode.
template <class T>
void DirectToIndexToDirect(OzmLayerElementTemplate<T*>& element)
{
    element.SetReferenceMode(E::eIndexToDirect);
    auto& index = element.GetIndexArray();
    // Negative when the list cannot be read; the test below treats that like an empty list and
    // leaves the index array cleared.
    const int count = element.GetDirectArray().GetCount();
    index.Clear();
    if (count <= 0 || !index.Resize(count)) return;
    void* data = index.GetLocked(OzmLayerElementArray::eReadWriteLock);
    if (!data) return;
    int* indices = static_cast<int*>(data);
    for (int i = 0; i < count; ++i) indices[i] = i;
    index.Release(&data);
}

// Every object of the direct list becomes a source of node.
template <class T>
void ConnectDirectItems(OzmLayerElementTemplate<T*>& element, OzmObject& node)
{
    auto& direct = element.GetDirectArray();
    for (int i = 0, count = direct.GetCount(); i < count; ++i)
    {
        T* object = direct.GetAt(i);
        // The direct list may hold nulls or the same object twice; both are passed over, so that
        // running this again for the same node adds no second connection.
        if (object && !node.IsConnectedSrcObject(object)) node.ConnectSrcObject(object);
    }
}

// Empties the slot; the element goes once no layer holds it any more (a
// texture slot held one use of its own).
void DropElement(OzmLayerElement* element, bool slotHeldUse)
{
    // The caller has to empty its slot first, because an element that still has a holder is left
    // alone.
    if (!element || element->GetHolderCount() > 0) return;
    // With 2 uses, this drops the slot's use and Destroy drops the last one. With a single use it
    // must be skipped, since ReleaseUse would already free the element that Destroy is called on
    // next.
    if (slotHeldUse && element->GetUseCount() > 1) element->ReleaseUse();
    element->Destroy();
}

void DropMaterials(OzmGeometry& geometry)
{
    for (int l = 0, layers = geometry.GetLayerCount(); l < layers; ++l)
    {
        OzmLayer* layer = geometry.GetLayer(l);
        OzmLayerElementMaterial* element = layer ? layer->GetMaterials() : nullptr;
        if (!element) continue;
        // Emptied before DropElement, which does nothing while this layer still counts as a
        // holder.
        layer->SetMaterials(nullptr);
        DropElement(element, false);
    }
}

void DropTextures(OzmGeometry& geometry)
{
    for (int l = 0, layers = geometry.GetLayerCount(); l < layers; ++l)
    {
        OzmLayer* layer = geometry.GetLayer(l);
        if (!layer) continue;
        for (int c = E::sTypeTextureStartIndex; c <= E::sTypeTextureEndIndex; ++c)
        {
            OzmLayerElementTexture* element = layer->GetTextures(E::EType(c));
            if (!element) continue;
            layer->SetTextures(E::EType(c), nullptr);
            DropElement(element, true);
        }
    }
}

// ---- Connections into layer elements --------------------------------------------------

void FillMaterials(OzmScene& scene, bool indexOnly)
{
    // With indexOnly set, just the elements in eIndex mode are touched. As those leave in
    // eIndexToDirect mode, a second such run passes over them and does not translate their indices
    // twice.
    for (int g = 0, count = scene.GetGeometryCount(); g < count; ++g)
    {
        OzmGeometry* geometry = scene.GetGeometry(g);
        // A geometry may be shared by several nodes; the first one alone supplies the objects that
        // the indices refer to.
        OzmNode* node = geometry ? geometry->GetNode(0) : nullptr;
        if (!node) continue;
        const NodeSources materials(*node, OzmSurfaceMaterial::ClassId);
        for (int i = 0, layers = geometry->GetLayerCount(E::eMaterial); i < layers; ++i)
        {
            OzmLayer* layer = geometry->GetLayer(i, E::eMaterial);
            OzmLayerElementMaterial* element = layer ? layer->GetMaterials() : nullptr;
            if (!element || !element->HasArrays()) continue;
            switch (element->GetReferenceMode())
            {
            case E::eDirect:
                // An eDirect element has no indices to translate, so its list just grows to the
                // length of the node's.
                if (!indexOnly) AppendMissing(*element, materials);
                break;
            case E::eIndexToDirect:
                // The indices already in the element are read as positions among the node's
                // materials, not as positions in its direct list.
                if (!indexOnly) RemapIndices(*element, materials);
                break;
            case E::eIndex:
                RemapIndices(*element, materials);
                break;
            default:
                break;
            }
        }
    }
}

void HookFillMaterialLayers(OzmScene& scene)
{
    FillMaterials(scene, false);
}

void HookConvertMaterialIndices(OzmScene& scene)
{
    FillMaterials(scene, true);
}

void HookFillTextureLayers(OzmScene& scene)
{
    for (int g = 0, count = scene.GetGeometryCount(); g < count; ++g)
    {
        OzmGeometry* geometry = scene.GetGeometry(g);
        OzmNode* node = geometry ? geometry->GetNode(0) : nullptr;
        if (!node) continue;
        // One list serves all channels: an index in any channel counts through all textures of the
        // node.
        const NodeSources textures(*node, OzmTexture::ClassId);
        for (int c = E::sTypeTextureStartIndex; c <= E::sTypeTextureEndIndex; ++c)
        {
            const E::EType channel = E::EType(c);
            for (int i = 0, layers = geometry->GetLayerCount(channel); i < layers; ++i)
            {
                OzmLayer* layer = geometry->GetLayer(i, channel);
                OzmLayerElementTexture* element = layer ? layer->GetTextures(channel) : nullptr;
                if (!element || !element->HasArrays()) continue;
                if (element->GetReferenceMode() == E::eDirect)
                {
                    // An eDirect list is filled from the node in the diffuse channel alone; in the
                    // other channels it stays as it is.
                    if (channel == E::eTextureDiffuse) AppendMissing(*element, textures);
                }
                else
                    RemapIndices(*element, textures);
            }
        }
    }
}

// ---- Layer elements into connections ------------------------------------------------------

// Materials replaced by a plain object holding their asset reference, and
// the replacements, at the same positions; they live for one run.
struct Replacements
{
    OzmArray<OzmObject*> mReplaced;
    OzmArray<OzmObject*> mReplacements;
};

// A plain object in the scene with material's name and its asset
// reference; null when the material holds no such reference.
OzmObject* AssetStandIn(OzmScene& scene, const OzmObject& material)
{
    const OzmProperty reference = material.RootProperty.Find(kAssetReference, OzmStringDT);
    if (!reference.IsValid()) return nullptr;
    OzmObject* standIn = OzmObject::Create(&scene, material.GetName());
    if (!standIn) return nullptr;
    OzmProperty property = OzmProperty::Create(standIn->RootProperty, OzmStringDT, kAssetReference, "", true);
    if (property.IsValid())
    {
        property.ModifyFlag(OzmPropertyFlags::eNone, true);
        OzmString value;
        reference.Get(&value, eOzmString);
        property.Set(&value, eOzmString);
        // Marked static after the value has been written.
        property.ModifyFlag(OzmPropertyFlags::eStatic, true);
    }
    return standIn;
}

// Handles one geometry for one of its nodes, with instance as the node's number among them. Each
// element is bound to that instance while its list is read, then given back to instance 0.
void ConnectMaterialsOfNode(OzmScene& scene, OzmGeometry& geometry, OzmNode& node, int instance,
                            Replacements& replacements)
{
    for (int i = 0, layers = geometry.GetLayerCount(E::eMaterial); i < layers; ++i)
    {
        OzmLayer* layer = geometry.GetLayer(i, E::eMaterial);
        OzmLayerElementMaterial* element = layer ? layer->GetMaterials() : nullptr;
        if (!element || !element->HasArrays()) continue;
        // Bound to this node, an empty list reads the node's materials.
        element->SetOwner(nullptr, 0);
        // Asked while the element has no owner, so that the answer concerns its own storage and
        // not the node's materials.
        const bool ownListEmpty = element->GetDirectArray().GetStoredCount() == 0;
        element->SetOwner(&geometry, instance);
        if (element->GetReferenceMode() == E::eDirect) DirectToIndexToDirect(*element);
        // The mode is read again, so an element converted on the line above is handled here too.
        if (element->GetReferenceMode() == E::eIndexToDirect)
        {
            ConnectDirectItems(*element, node);
            const int n = element->GetDirectArray().GetCount();
            // The node's materials as they were before any was replaced:
            // replacing one must not make the walk skip the next.
            const NodeSources materials(node, OzmSurfaceMaterial::ClassId);
            OzmArray<OzmObject*> walk;
            // The walk covers the node's first n materials, where n is the length of the direct
            // list. With 2 direct items and 3 materials on the node, the third is not considered
            // for replacement.
            for (int m = 0; m < n && m < materials.mCount; ++m) walk.Add(materials.At(m));
            for (int m = 0; m < walk.GetCount(); ++m)
            {
                OzmObject* material = walk.GetAt(m);
                const int replaced = replacements.mReplaced.Find(material);
                if (replaced >= 0)
                {
                    node.ConnectSrcObject(replacements.mReplacements.GetAt(replaced));
                    continue;
                }
                OzmObject* standIn = AssetStandIn(scene, *material);
                if (!standIn) continue;
                node.DisconnectSrcObject(material);
                replacements.mReplaced.Add(material);
                replacements.mReplacements.Add(standIn);
                node.ConnectSrcObject(standIn);
            }
        }
        if (ownListEmpty)
        {
            // Unbound again before clearing, so that Clear works on the element's own storage. An
            // element that started with an empty list ends with an empty one.
            element->SetOwner(nullptr, 0);
            element->GetDirectArray().Clear();
        }
        element->SetOwner(&geometry, 0);
    }
}

void HookConnectMaterials(OzmScene& scene)
{
    Replacements replacements;
    for (int g = 0, count = scene.GetGeometryCount(); g < count; ++g)
    {
        OzmGeometry* geometry = scene.GetGeometry(g);
        if (!geometry) continue;
        const int nodes = geometry->GetDstObjectCount(Nodes());
        if (nodes == 0)
        {
            // Without a node there is nothing to connect the materials to, so the assignments
            // themselves are removed.
            DropMaterials(*geometry);
            continue;
        }
        for (int j = 0; j < nodes; ++j)
            if (auto* node = static_cast<OzmNode*>(geometry->GetDstObject(Nodes(), j)))
                ConnectMaterialsOfNode(scene, *geometry, *node, j, replacements);
    }
    // Replaced materials are destroyed after all geometries are done: until then other nodes may
    // still list them, and mReplaced is searched by their addresses.
    for (int i = 0; i < replacements.mReplaced.GetCount(); ++i)
    {
        OzmObject* material = replacements.mReplaced.GetAt(i);
        material->DisconnectAllDstObject();
        material->DisconnectAllSrcObject();
        material->Destroy();
    }
}

void HookConnectTextures(OzmScene& scene)
{
    for (int g = 0, count = scene.GetGeometryCount(); g < count; ++g)
    {
        OzmGeometry* geometry = scene.GetGeometry(g);
        if (!geometry) continue;
        const int nodes = geometry->GetDstObjectCount(Nodes());
        if (nodes == 0)
        {
            DropTextures(*geometry);
            continue;
        }
        for (int j = 0; j < nodes; ++j)
        {
            OzmObject* node = geometry->GetDstObject(Nodes(), j);
            if (!node) continue;
            for (int c = E::sTypeTextureStartIndex; c <= E::sTypeTextureEndIndex; ++c)
            {
                const E::EType channel = E::EType(c);
                for (int i = 0, layers = geometry->GetLayerCount(channel); i < layers; ++i)
                {
                    OzmLayer* layer = geometry->GetLayer(i, channel);
                    OzmLayerElementTexture* element = layer ? layer->GetTextures(channel) : nullptr;
                    if (!element || !element->HasArrays()) continue;
                    // The first node converts the element; later nodes of the same geometry find
                    // it in eIndexToDirect mode and just connect its items.
                    if (element->GetReferenceMode() == E::eDirect) DirectToIndexToDirect(*element);
                    if (element->GetReferenceMode() != E::eIndexToDirect) continue;
                    ConnectDirectItems(*element, *node);
                    // Indices are kept as they are; only those past the
                    // direct list are cut.
                    const int n = element->GetDirectArray().GetCount();
                    auto& index = element->GetIndexArray();
                    const int indexCount = index.GetCount();
                    if (indexCount <= 0) continue;
                    void* data = index.GetLocked(OzmLayerElementArray::eReadWriteLock);
                    if (!data) continue;
                    int* indices = static_cast<int*>(data);
                    // With 2 direct items, the indices 0, 1, 2, -1 become 0, 1, -1, -1. Negative
                    // values stay as they are.
                    for (int k = 0; k < indexCount; ++k)
                        if (indices[k] >= n) indices[k] = -1;
                    index.Release(&data);
                }
            }
        }
    }
}

// Filled by position: the order must follow the members of the struct. The functions share one
// signature, so a swapped pair would still compile.
const OzmSceneLayerConversionHooks kHooks = {&HookFillMaterialLayers, &HookFillTextureLayers,
                                             &HookConvertMaterialIndices, &HookConnectMaterials, &HookConnectTextures};
}  // namespace

void OzmInstallLayerConversionHooks()
{
    // The table has static storage, so the pointer stays valid however long it is kept.
    OzmSetSceneLayerConversionHooks(&kHooks);
}

void OzmRemoveLayerConversionHooks()
{
    OzmSetSceneLayerConversionHooks(nullptr);
}
