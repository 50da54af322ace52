/*
 * Keeps a geometry's layers together with the list of elements registered for them, and finds
 * layers either by plain index or by rank among those that hold a given kind. Adding a texture, or
 * a material by layer, goes through LayerFor, which grows the layer list on demand, then into the
 * element's direct array, connecting the object to the scene when there is one. Texture lookups
 * pass TextureElement first and then read the direct array or the first node's connected textures,
 * depending on the reference mode. Copying, teardown and destruction go through ClearLayers, which
 * frees layers before it releases elements.
 */
#include "geometry/layer_container.h"

#include <algorithm>
#include <cstring>
#include <vector>

#include "base/alloc.h"

#include "geometry/layer.h"
#include "geometry/layer_elements.h"
#include "geometry/surface_material.h"
#include "geometry/texture.h"
#include "objects/connection_point.h"
#include "objects/criteria.h"
#include "objects/document.h"
#include "objects/object_manager_link.h"
#include "scenegraph/node.h"
#include "scenegraph/scene.h"

OzmClassId OzmLayerContainer::ClassId;

namespace {
// Both ends belong to the range: 14 and 30 are channels, 13 and 31 are not.
bool IsChannel(int type)
{
    return type >= OzmLayerElement::sTypeTextureStartIndex && type <= OzmLayerElement::sTypeTextureEndIndex;
}

// Counting, fetching and searching a node's materials use this same filter, so an index obtained
// from one is valid for the others.
OzmCriteria Materials()
{
    return OzmCriteria::ObjectType(OzmSurfaceMaterial::ClassId);
}

OzmCriteria Textures()
{
    return OzmCriteria::ObjectType(OzmTexture::ClassId);
}

// The node's materials are its OzmSurfaceMaterial sources, in order.
int NodeMaterialIndex(OzmNode* node, const OzmObject* material)
{
    const int count = node->GetSrcObjectCount(Materials());
    for (int i = 0; i < count; ++i)
        if (node->GetSrcObject(Materials(), i) == material) return i;
    return -1;
}

// Adding a material the node already has connects nothing and answers its existing index; -1 means
// a null material or a refused connection.
int AddNodeMaterial(OzmNode* node, OzmSurfaceMaterial* material)
{
    if (!material) return -1;
    if (!node->IsConnectedSrcObject(material) && !node->ConnectSrcObject(material)) return -1;
    return NodeMaterialIndex(node, material);
}

// The scene the container belongs to, if any.
OzmScene* SceneOf(const OzmObject* object)
{
    // Null also when the document is not a scene; the Add methods then skip the connection and
    // still store the object.
    return OzmCast<OzmScene>(object->GetDocument());
}
}  // namespace

OzmLayerContainer* OzmLayerContainer::Create(OzmManager* manager, const char* name)
{
    if (!manager) return nullptr;
    return static_cast<OzmLayerContainer*>(OzmManagerCreateObject(manager, ClassId, name, nullptr, nullptr));
}

OzmLayerContainer* OzmLayerContainer::Create(OzmObject* container, const char* name)
{
    if (!container || !container->GetManager()) return nullptr;
    return static_cast<OzmLayerContainer*>(
        OzmManagerCreateObject(container->GetManager(), ClassId, name, container, nullptr));
}

OzmObject* OzmLayerContainer::Allocate(OzmManager* manager, const char* name, const OzmObject* source)
{
    return FinishAllocate(new OzmLayerContainer(manager, name), source);
}

OzmLayerContainer::~OzmLayerContainer()
{
    // After a TearDown both lists are already empty, and the loops in ClearLayers run zero times.
    ClearLayers();
}

void OzmLayerContainer::TearDown(bool recursive)
{
    ClearLayers();
    OzmNodeAttribute::TearDown(recursive);
}

OzmObject& OzmLayerContainer::CopyFrom(const OzmObject& source)
{
    // Copying onto itself must stop here, because ClearLayers below would free the very layers
    // about to be read. The class test is what makes the static_cast valid.
    if (&source == this || source.GetClassId() != GetClassId()) return *this;
    OzmNodeAttribute::CopyFrom(source);
    const auto& other = static_cast<const OzmLayerContainer&>(source);
    ClearLayers();
    for (int i = 0; i < other.mLayers.GetCount(); ++i)
    {
        const int index = CreateLayer();
        mLayers.GetAt(index)->CopyFrom(*other.mLayers.GetAt(i));
    }
    return *this;
}

// ---- Layers ---------------------------------------------------------------------

int OzmLayerContainer::CreateLayer()
{
    OzmLayer* layer = OzmHookNew<OzmLayer>(this);
    const int index = mLayers.Add(layer);
    // A layer that could not be listed has no other holder, so it is freed here; the negative
    // index tells LayerFor to give up.
    if (index < 0) OzmHookDelete(layer);
    return index;
}

void OzmLayerContainer::ClearLayers()
{
    // The layers first: their slots let go of the elements.
    OzmArray<OzmLayer*> layers = mLayers;
    mLayers.Clear();
    for (int i = 0; i < layers.GetCount(); ++i) OzmHookDelete(layers.GetAt(i));
    // Taken out first: detaching an element must not touch the list being
    // walked, and an element freed here is gone from every list.
    OzmArray<OzmLayerElement*> elements = mElements;
    // With the list emptied, a RemoveElement call for one of these elements finds nothing and
    // returns, so the walk over the local copy is undisturbed.
    mElements.Clear();
    for (int i = 0; i < elements.GetCount(); ++i)
    {
        OzmLayerElement* element = elements.GetAt(i);
        element->SetOwner(nullptr);
        element->Clear();
        // Must come last: this may free the element, so nothing may touch it afterwards.
        element->ReleaseUse();
    }
}

int OzmLayerContainer::GetLayerCount(OzmLayerElement::EType type, bool isUV) const
{
    // Kinds 1 to 13 answer their ordinary slot whatever isUV says, so without this test they would
    // be counted as UV sets.
    if (isUV && !IsChannel(type)) return 0;
    int count = 0;
    for (int i = 0; i < mLayers.GetCount(); ++i)
        if (mLayers.GetAt(i)->GetLayerElementOfType(type, isUV)) ++count;
    return count;
}

OzmLayer* OzmLayerContainer::GetLayer(int index) const
{
    return index >= 0 && index < mLayers.GetCount() ? mLayers.GetAt(index) : nullptr;
}

OzmLayer* OzmLayerContainer::GetLayer(int n, OzmLayerElement::EType type, bool isUV) const
{
    return GetLayer(GetLayerIndex(n, type, isUV));
}

int OzmLayerContainer::GetLayerIndex(int n, OzmLayerElement::EType type, bool isUV) const
{
    if (n < 0) return -1;
    // The countdown runs only for layers that hold the kind, since && skips it for the others. If
    // layers 0, 2 and 3 hold it and n is 1, layer 0 lowers n to 0, layer 1 is passed over and
    // layer 2 is returned.
    for (int i = 0; i < mLayers.GetCount(); ++i)
        if (mLayers.GetAt(i)->GetLayerElementOfType(type, isUV) && n-- == 0) return i;
    return -1;
}

int OzmLayerContainer::GetLayerTypedIndex(int index, OzmLayerElement::EType type, bool isUV) const
{
    if (index < 0 || index >= mLayers.GetCount()) return -1;
    if (!mLayers.GetAt(index)->GetLayerElementOfType(type, isUV)) return -1;
    // The inverse of GetLayerIndex: starting at -1, each holder up to and including index adds
    // one. With holders 0, 2 and 3, index 2 gives rank 1.
    int rank = -1;
    for (int i = 0; i <= index; ++i)
        if (mLayers.GetAt(i)->GetLayerElementOfType(type, isUV)) ++rank;
    return rank;
}

OzmLayer* OzmLayerContainer::LayerFor(int layerIndex)
{
    if (layerIndex < 0) return nullptr;
    // Fills the gap as well: with one layer present and index 3 asked for, layers 1, 2 and 3 are
    // appended. If an append fails, those already made stay.
    while (mLayers.GetCount() <= layerIndex)
        if (CreateLayer() < 0) return nullptr;
    return mLayers.GetAt(layerIndex);
}

// ---- Registry ---------------------------------------------------------------------

int OzmLayerContainer::AddElement(OzmLayerElement* element)
{
    if (!element) return -1;
    // Duplicates are not looked for. ClearLayers releases one use per entry, so an element should
    // be listed once only.
    return mElements.Add(element);
}

void OzmLayerContainer::RemoveElement(OzmLayerElement* element)
{
    const int index = mElements.Find(element);
    if (index >= 0) mElements.RemoveAt(index);
}

OzmLayerElement* OzmLayerContainer::GetElement(int index) const
{
    return index >= 0 && index < mElements.GetCount() ? mElements.GetAt(index) : nullptr;
}

// ---- Materials and textures ----------------------------------------------------------

int OzmLayerContainer::AddMaterial(OzmSurfaceMaterial* material, int layerIndex, OzmNode* node, bool byLayer)
{
    // The two ways share nothing: by node, layerIndex is ignored; by layer, node is ignored.
    if (!byLayer)
    {
        if (!node) node = GetNode(0);
        return node ? AddNodeMaterial(node, material) : -1;
    }
    OzmLayer* layer = LayerFor(layerIndex);
    if (!layer) return -1;
    OzmLayerElementMaterial* element = layer->GetMaterials();
    if (!element)
    {
        element = OzmLayerElementMaterial::Create(nullptr, "");
        // Owner-less until a node adopts it, but released with the layers.
        element->SetRegistry(this);
        layer->SetMaterials(element);
    }
    auto& direct = element->GetDirectArray();
    // Unlike AddTexture, a material already present gives -1 rather than its position, so -1 here
    // does not always mean failure. The layer and its element may have been created by then.
    if (direct.Find(material) >= 0) return -1;
    // One material for everything no longer fits once a second arrives. The count is taken before
    // the append: the first material sees 0 and keeps eAllSame, the second sees 1 and switches to
    // eByPolygon.
    if (element->GetMappingMode() == OzmLayerElement::eAllSame && direct.GetCount() > 0)
        element->SetMappingMode(OzmLayerElement::eByPolygon);
    if (OzmScene* scene = SceneOf(this))
        if (material && !scene->IsConnectedSrcObject(material)) scene->ConnectSrcObject(material);
    return direct.Add(material);
}

int OzmLayerContainer::AddTexture(OzmTexture* texture, int layerIndex, OzmLayerElement::EType channel)
{
    // Tested before LayerFor, so a wrong channel does not leave new empty layers behind.
    if (!IsChannel(channel)) return -1;
    OzmLayer* layer = LayerFor(layerIndex);
    if (!layer) return -1;
    OzmLayerElementTexture* element = layer->GetTextures(channel);
    if (!element)
    {
        // Made with this container as owner, where AddMaterial makes its element without one.
        element = OzmLayerElementTexture::Create(this, "");
        layer->SetTextures(channel, element);
    }
    auto& direct = element->GetDirectArray();
    const int existing = direct.Find(texture);
    if (existing >= 0) return existing;
    if (OzmScene* scene = SceneOf(this))
        if (texture && !scene->IsConnectedSrcObject(texture)) scene->ConnectSrcObject(texture);
    return direct.Add(texture);
}

OzmSurfaceMaterial* OzmLayerContainer::GetNodeMaterial(int index, OzmNode* node) const
{
    if (!node) node = GetNode(0);
    if (!node || index < 0) return nullptr;
    // The filter admits only surface materials, which justifies the cast. Only a negative index is
    // stopped here; the upper end is left to GetSrcObject.
    return static_cast<OzmSurfaceMaterial*>(node->GetSrcObject(Materials(), index));
}

int OzmLayerContainer::GetNodeMaterialCount(OzmNode* node) const
{
    if (!node) node = GetNode(0);
    return node ? node->GetSrcObjectCount(Materials()) : 0;
}

int OzmLayerContainer::GetNodeMaterialIndex(const char* name, OzmNode* node) const
{
    if (!node) node = GetNode(0);
    if (!node || !name) return -1;
    const int count = node->GetSrcObjectCount(Materials());
    for (int i = 0; i < count; ++i)
    {
        OzmObject* material = node->GetSrcObject(Materials(), i);
        if (material && std::strcmp(material->GetName(), name) == 0) return i;
    }
    return -1;
}

namespace {
// One null covers a bad layer index, an empty slot and an element without arrays, so callers may
// use the arrays after a single test.
OzmLayerElementTexture* TextureElement(const OzmLayerContainer& container, int layerIndex,
                                       OzmLayerElement::EType channel)
{
    OzmLayer* layer = container.GetLayer(layerIndex);
    OzmLayerElementTexture* element = layer ? layer->GetTextures(channel) : nullptr;
    return element && element->HasArrays() ? element : nullptr;
}

// In the remaining reference modes the direct array is not consulted for lookups by index or for
// counting; the first node's texture sources are used instead.
bool UsesDirect(const OzmLayerElement& element)
{
    return element.GetReferenceMode() == OzmLayerElement::eDirect ||
           element.GetReferenceMode() == OzmLayerElement::eIndexToDirect;
}
}  // namespace

// The index is a position in the direct array or among the node's textures; it is not translated
// through the index array, even for eIndexToDirect.
OzmTexture* OzmLayerContainer::GetTexture(int index, int layerIndex, OzmLayerElement::EType channel) const
{
    OzmLayerElementTexture* element = TextureElement(*this, layerIndex, channel);
    if (!element) return nullptr;
    if (UsesDirect(*element))
    {
        auto& direct = element->GetDirectArray();
        return index >= 0 && index < direct.GetCount() ? direct.GetAt(index) : nullptr;
    }
    OzmNode* node = GetNode(0);
    if (!node || index < 0) return nullptr;
    return static_cast<OzmTexture*>(node->GetSrcObject(Textures(), index));
}

int OzmLayerContainer::GetTextureCount(int layerIndex, OzmLayerElement::EType channel) const
{
    OzmLayerElementTexture* element = TextureElement(*this, layerIndex, channel);
    if (!element) return 0;
    if (UsesDirect(*element)) return std::max(element->GetDirectArray().GetCount(), 0);
    OzmNode* node = GetNode(0);
    if (!node) return 0;
    // Distinct indices: sorted once, then counted.
    auto& indices = element->GetIndexArray();
    const int count = indices.GetCount();
    // Leaving here on an empty array lets the count below start at 1 for the first value.
    if (count <= 0) return 0;
    std::vector<int, OzmHookAllocator<int>> values(size_t(count), 0);
    for (int i = 0; i < count; ++i) values[size_t(i)] = indices.GetAt(i);
    std::sort(values.begin(), values.end());
    int distinct = 1;
    // Sorting puts equal values side by side, so each change of value adds one. Indices 2, 0, 2, 5
    // become 0, 2, 2, 5 and give 3.
    for (size_t i = 1; i < values.size(); ++i) distinct += values[i] != values[i - 1];
    // Capped by what the node really has: 3 distinct indices with 2 connected textures answer 2.
    return std::min(distinct, node->GetSrcObjectCount(Textures()));
}

int OzmLayerContainer::GetTextureIndex(const char* name, int layerIndex, OzmLayerElement::EType channel) const
{
    OzmLayerElementTexture* element = TextureElement(*this, layerIndex, channel);
    if (!element || !name) return -1;
    auto& direct = element->GetDirectArray();
    const int count = direct.GetCount();
    for (int i = 0; i < count; ++i)
    {
        OzmTexture* texture = direct.GetAt(i);
        // Null entries are skipped but keep their position, and the first of several equal names
        // wins.
        if (texture && std::strcmp(texture->GetName(), name) == 0) return i;
    }
    return -1;
}

bool OzmLayerContainer::ConvertDirectToIndexToDirect(int layerIndex)
{
    OzmLayer* layer = GetLayer(layerIndex);
    OzmLayerElementMaterial* element = layer ? layer->GetMaterials() : nullptr;
    // A second call returns false, because the first has already left the mode at eIndexToDirect.
    if (!element || !element->HasArrays() || element->GetReferenceMode() != OzmLayerElement::eDirect) return false;
    element->SetReferenceMode(OzmLayerElement::eIndexToDirect);
    auto& indices = element->GetIndexArray();
    const int count = std::max(element->GetDirectArray().GetCount(), 0);
    indices.Clear();
    // Each index points at its own position, so every entry still reaches the material it had:
    // three materials give 0, 1, 2.
    for (int i = 0; i < count; ++i) indices.Add(i);
    return true;
}

// ---- Document and node --------------------------------------------------------------------

void OzmLayerContainer::SetDocument(OzmDocument* document)
{
    OzmDocument* current = GetDocument();
    if (document == current) return;
    // Moving straight from one document to another is ignored; the container must first be set to
    // null.
    if (document && current) return;
    if (document)
    {
        for (int l = 0; l < mLayers.GetCount(); ++l)
        {
            OzmLayer* layer = mLayers.GetAt(l);
            for (int channel = OzmLayerElement::sTypeTextureStartIndex;
                 channel <= OzmLayerElement::sTypeTextureEndIndex; ++channel)
            {
                OzmLayerElementTexture* element = layer->GetTextures(OzmLayerElement::EType(channel));
                if (!element || !element->HasArrays()) continue;
                auto& direct = element->GetDirectArray();
                const int count = direct.GetCount();
                for (int i = 0; i < count; ++i)
                    if (OzmTexture* texture = direct.GetAt(i)) texture->SetDocument(document);
            }
        }
    }
    // Also reached with null, in which case the textures above are left as they are and only the
    // container changes.
    OzmNodeAttribute::SetDocument(document);
}

bool OzmLayerContainer::OnConnectionEvent(const OzmConnectionEvent& event)
{
    // The base class handles the event first, and its answer is returned on every path below,
    // whatever happens to the elements.
    const bool result = OzmNodeAttribute::OnConnectionEvent(event);
    // Either way of connecting (node's source, container's destination).
    if (event.GetType() != OzmConnectionEvent::eAfterConnect) return result;
    const OzmProperty* source = event.GetSrc();
    const OzmProperty* destination = event.GetDst();
    // Only a link from the container's root property to the other object's root counts;
    // connections between other properties leave the elements alone.
    if (!source || !destination || *source != RootProperty || !destination->IsRoot()) return result;
    OzmObject* owner = destination->GetOzmObject();
    if (!owner || !OzmNode::ClassId.IsValid() || !owner->Is(OzmNode::ClassId)) return result;
    for (int i = 0; i < mLayers.GetCount(); ++i)
    {
        OzmLayerElementMaterial* element = mLayers.GetAt(i)->GetMaterials();
        if (!element) continue;
        // The owner is dropped and set again, not merely set, so that the element is attached
        // afresh now that a node is connected. This runs at each such connection, not just the
        // first.
        element->SetOwner(nullptr, 0);
        element->SetOwner(this, 0);
    }
    return result;
}
