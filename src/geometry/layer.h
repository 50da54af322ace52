#pragma once
// OzmLayer: one layer of a geometry's layered data. It holds at most one
// element of each kind (slots 1 to 13) and, per texture channel (14 to 30),
// one UV element and one texture element. The eUV slot and the diffuse
// channel's UV slot always name the same element (SetLayerElementOfType
// alone may part them).
//
// A layer points at elements it does not own; its container's registry and
// the elements' use counts decide their lives. Every slot is known to the
// element it holds, so an element that goes away empties those slots.

#include "base/hook_new.h"
#include "base/ozm_array.h"
#include "geometry/layer_element.h"

class OzmLayerContainer;
class OzmLayerElementNormal;
class OzmLayerElementBinormal;
class OzmLayerElementTangent;
class OzmLayerElementMaterial;
class OzmLayerElementPolygonGroup;
class OzmLayerElementVertexColor;
class OzmLayerElementSmoothing;
class OzmLayerElementCrease;
class OzmLayerElementHole;
class OzmLayerElementUserData;
class OzmLayerElementVisibility;
class OzmLayerElementUV;
class OzmLayerElementTexture;

class OzmLayer : public OzmHookAllocated
{
public:
    explicit OzmLayer(OzmLayerContainer* owner) : mOwner(owner) {}
    // Frees the layer only; its elements stay with their container.
    ~OzmLayer();
    OzmLayer(const OzmLayer&) = delete;
    OzmLayer& operator=(const OzmLayer&) = delete;

    OzmLayerContainer* GetOwner() const { return mOwner; }

    // A getter answers null when the slot is empty or holds an element of
    // another class; a setter stores the element (null empties the slot)
    // and changes neither its owner nor its use count.
    OzmLayerElementNormal* GetNormals() const;
    void SetNormals(OzmLayerElementNormal* element);
    OzmLayerElementBinormal* GetBinormals() const;
    void SetBinormals(OzmLayerElementBinormal* element);
    OzmLayerElementTangent* GetTangents() const;
    void SetTangents(OzmLayerElementTangent* element);
    OzmLayerElementMaterial* GetMaterials() const;
    void SetMaterials(OzmLayerElementMaterial* element);
    OzmLayerElementPolygonGroup* GetPolygonGroups() const;
    void SetPolygonGroups(OzmLayerElementPolygonGroup* element);
    OzmLayerElementVertexColor* GetVertexColors() const;
    void SetVertexColors(OzmLayerElementVertexColor* element);
    OzmLayerElementSmoothing* GetSmoothing() const;
    void SetSmoothing(OzmLayerElementSmoothing* element);
    OzmLayerElementCrease* GetVertexCrease() const;
    void SetVertexCrease(OzmLayerElementCrease* element);
    OzmLayerElementCrease* GetEdgeCrease() const;
    void SetEdgeCrease(OzmLayerElementCrease* element);
    OzmLayerElementHole* GetHole() const;
    void SetHole(OzmLayerElementHole* element);
    OzmLayerElementUserData* GetUserData() const;
    void SetUserData(OzmLayerElementUserData* element);
    OzmLayerElementVisibility* GetVisibility() const;
    void SetVisibility(OzmLayerElementVisibility* element);

    // Channel access; a value outside 14..30 reads null and changes nothing.
    OzmLayerElementUV* GetUVs(OzmLayerElement::EType channel = OzmLayerElement::eTextureDiffuse) const;
    // The diffuse channel's UV set is also the eUV slot.
    void SetUVs(OzmLayerElementUV* element, OzmLayerElement::EType channel = OzmLayerElement::eTextureDiffuse);
    OzmLayerElementTexture* GetTextures(OzmLayerElement::EType channel) const;
    // A stored element gains one use and the channel's material data type.
    void SetTextures(OzmLayerElement::EType channel, OzmLayerElementTexture* element);
    int GetUVSetCount() const;
    // The channels with a UV set, ascending.
    OzmArray<OzmLayerElement::EType> GetUVSetChannels() const;
    // The UV sets themselves, in channel order.
    OzmArray<OzmLayerElementUV*> GetUVSets() const;

    // Kinds 1..13 answer their slot; channels their UV slot (isUV) or their
    // texture slot; anything else null.
    OzmLayerElement* GetLayerElementOfType(OzmLayerElement::EType type, bool isUV = false) const;
    // A new element of the kind, named "", made in the owner container and
    // stored in the slot (the one there before is left alive). eUserData
    // makes nothing and answers the current slot; an unknown kind null.
    OzmLayerElement* CreateLayerElementOfType(OzmLayerElement::EType type, bool isUV = false);
    // Stores into the slot GetLayerElementOfType reads; only this one may
    // part the eUV slot from the diffuse UV slot. An element of another
    // class than the slot's channel kind is refused for the channel slots.
    void SetLayerElementOfType(OzmLayerElement* element, OzmLayerElement::EType type, bool isUV = false);

    unsigned int MemorySize() const;

    // The layer's record in the content stream (geometry_content.h): 47
    // entries, kinds 1 to 30 with the channels' texture and UV slots, each
    // its kind, a present byte and the element's record. Reading fills the
    // slots, making the elements that are missing in the owner container (a
    // user-data element always anew); false on a short read or write or an
    // entry out of place.
    bool WriteContent(OzmUserStream& stream) const;
    bool ReadContent(OzmUserStream& stream);

    // Replaces this layer's elements by copies of other's, made in this
    // layer's container. A replaced element is destroyed once, and only
    // when no other slot anywhere holds it.
    void CopyFrom(const OzmLayer& other);

    // Empties every slot holding element, without telling it (the element
    // is going away).
    void ForgetElement(const OzmLayerElement* element);

    // The Python binding's hook, told as a layer is freed.
    using DestroyedHook = void (*)(OzmLayer* layer);
    static void SetDestroyedHook(DestroyedHook hook);

private:
    static constexpr int kKinds = OzmLayerElement::sTypeNonTextureEndIndex + 1;
    static constexpr int kChannels = OzmLayerElement::sTypeTextureCount;

    void Store(OzmLayerElement*& slot, OzmLayerElement* element);
    template <class E>
    E* Slot(int kind) const;
    void DropAll();

    OzmLayerContainer* mOwner;
    OzmLayerElement* mKinds[kKinds] = {};
    OzmLayerElement* mUVs[kChannels] = {};
    OzmLayerElement* mTextures[kChannels] = {};
};

// The geometry converter's clear: the direct array, and the index array
// when the mode is eIndexToDirect. False for a null layer or an empty slot.
bool ClearLayerElementOfType(OzmLayer* layer, OzmLayerElement::EType type);
