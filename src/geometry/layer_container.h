#pragma once
// OzmLayerContainer: the node attribute that owns a geometry's layers and
// the registry of the layer elements made for it. Every element whose
// owner is the container is listed in the registry until ClearLayers
// releases it (also when the container is torn down). It finds the n-th
// layer holding a kind, and attaches materials and textures for readers
// and writers; its material elements follow the first node that uses it.

#include "base/ozm_array.h"
#include "geometry/layer_element.h"
#include "scenegraph/node_attribute.h"

class OzmLayer;
class OzmSurfaceMaterial;
class OzmTexture;

class OzmLayerContainer : public OzmNodeAttribute
{
public:
    static OzmClassId ClassId;
    OzmClassId GetClassId() const override { return ClassId; }

    static OzmLayerContainer* Create(OzmManager* manager, const char* name);
    static OzmLayerContainer* Create(OzmObject* container, const char* name);
    static OzmObject* Allocate(OzmManager* manager, const char* name, const OzmObject* source);

    // The node-attribute part, then the layers: each copied into a new one.
    OzmObject& CopyFrom(const OzmObject& source) override;
    void TearDown(bool recursive) override;
    // A first document takes the textures of every texture element along.
    void SetDocument(OzmDocument* document) override;
    // Connected to a node: the material elements follow its first node.
    bool OnConnectionEvent(const OzmConnectionEvent& event) override;

    // ---- Layers ------------------------------------------------------------
    // Appends an empty layer; its index.
    int CreateLayer();
    // Frees every layer, then releases every registered element: each is
    // detached, cleared and loses one use (freed when none remains).
    void ClearLayers();
    int GetLayerCount() const { return mLayers.GetCount(); }
    // Layers holding an element of the kind; with isUV only channels count,
    // by their UV slot.
    int GetLayerCount(OzmLayerElement::EType type, bool isUV = false) const;
    OzmLayer* GetLayer(int index) const;
    // The n-th layer (from 0) holding such an element, or null / -1.
    OzmLayer* GetLayer(int n, OzmLayerElement::EType type, bool isUV = false) const;
    int GetLayerIndex(int n, OzmLayerElement::EType type, bool isUV = false) const;
    // The rank of a layer among those holding such an element; -1 when the
    // index is out of range or the layer holds none.
    int GetLayerTypedIndex(int index, OzmLayerElement::EType type, bool isUV = false) const;

    // ---- Element registry (SetOwner's side) ---------------------------------
    // -1 for a null element.
    int AddElement(OzmLayerElement* element);
    void RemoveElement(OzmLayerElement* element);
    int GetElementCount() const { return mElements.GetCount(); }
    OzmLayerElement* GetElement(int index) const;

    // ---- Materials and textures --------------------------------------------
    // By node: the node (or the first node) gets the material; its index.
    // By layer: appended to the layer's material element (made when
    // missing); its position, or -1 when it is there already.
    int AddMaterial(OzmSurfaceMaterial* material, int layerIndex = 0, OzmNode* node = nullptr, bool byLayer = false);
    // Appended to the channel's texture element (made when missing); its
    // position, the existing one when it is there already. -1 for a value
    // outside the channels.
    int AddTexture(OzmTexture* texture, int layerIndex, OzmLayerElement::EType channel);
    OzmSurfaceMaterial* GetNodeMaterial(int index, OzmNode* node = nullptr) const;
    int GetNodeMaterialCount(OzmNode* node = nullptr) const;
    int GetNodeMaterialIndex(const char* name, OzmNode* node = nullptr) const;
    OzmTexture* GetTexture(int index, int layerIndex, OzmLayerElement::EType channel) const;
    int GetTextureCount(int layerIndex, OzmLayerElement::EType channel) const;
    int GetTextureIndex(const char* name, int layerIndex, OzmLayerElement::EType channel) const;
    // The layer's eDirect material element becomes eIndexToDirect with the
    // index array 0..n-1; false without one.
    bool ConvertDirectToIndexToDirect(int layerIndex);

protected:
    OzmLayerContainer(OzmManager* manager, const char* name) : OzmNodeAttribute(manager, name) {}
    ~OzmLayerContainer() override;

private:
    OzmLayer* LayerFor(int layerIndex);

    OzmArray<OzmLayer*> mLayers;
    OzmArray<OzmLayerElement*> mElements;
};
