#pragma once
// OzmLayerElement: one piece of per-component geometry data (normals, UVs,
// colours, material and texture assignments, smoothing, creases, holes,
// visibility, user data). Besides its values (the typed elements of
// layer_elements.h) it has a kind, a mapping mode that says which geometry
// component each value belongs to, and a reference mode that says whether
// the values are stored one per component or reached through an index
// array.
//
// An element is a plain object, not an OzmObject. It belongs to the element
// registry of its owner container and, through its use count, to the
// texture slots that hold it; layers only point at elements. Each element
// knows the layer slots that hold it, and freeing it empties them.

#include "base/hook_new.h"
#include "base/ozm_array.h"
#include "base/ozm_string.h"
#include "objects/data_type.h"

class OzmLayer;
class OzmLayerContainer;
class OzmLayerElementArray;
class OzmUserStream;

class OzmLayerElement : public OzmHookAllocated
{
public:
    enum EMappingMode : int
    {
        eNone,
        eByControlPoint,
        eByPolygonVertex,
        eByPolygon,
        eByEdge,
        eAllSame
    };

    enum EReferenceMode : int
    {
        eDirect,
        eIndex,
        eIndexToDirect
    };

    // The kinds; the value is also the slot number in a layer. 14 to 30
    // are the texture channels.
    enum EType : int
    {
        eUnknown,
        eNormal,
        eBiNormal,
        eTangent,
        eMaterial,
        ePolygonGroup,
        eUV,
        eVertexColor,
        eSmoothing,
        eVertexCrease,
        eEdgeCrease,
        eHole,
        eUserData,
        eVisibility,
        eTextureDiffuse,
        eTextureDiffuseFactor,
        eTextureEmissive,
        eTextureEmissiveFactor,
        eTextureAmbient,
        eTextureAmbientFactor,
        eTextureSpecular,
        eTextureSpecularFactor,
        eTextureShininess,
        eTextureNormalMap,
        eTextureBump,
        eTextureTransparency,
        eTextureTransparencyFactor,
        eTextureReflection,
        eTextureReflectionFactor,
        eTextureDisplacement,
        eTextureDisplacementVector,
        eTypeCount
    };

    static constexpr int sTypeTextureStartIndex = 14;
    static constexpr int sTypeTextureEndIndex = 30;
    static constexpr int sTypeTextureCount = 17;
    static constexpr int sTypeNonTextureStartIndex = 1;
    static constexpr int sTypeNonTextureEndIndex = 13;
    static constexpr int sTypeNonTextureCount = 13;

    // The section names under which files store each kind. Texture tables
    // are indexed by channel - 14 and end with a null entry (index 17);
    // sNonTextureNames by kind - 1. An index outside a table gives null.
    static const char* sTextureNames(int index);
    static const char* sTextureUVNames(int index);
    static const char* sNonTextureNames(int index);
    // The material property each channel textures, and its data type
    // (an invalid data type outside 0..16).
    static const char* sTextureChannelNames(int index);
    static OzmDataType sTextureDataTypes(int index);
    // The table's data type itself (null outside 0..16).
    static const OzmDataType* sTextureDataTypeAddress(int index);

    void SetMappingMode(EMappingMode mode) { mMappingMode = mode; }
    EMappingMode GetMappingMode() const { return mMappingMode; }
    void SetReferenceMode(EReferenceMode mode) { mReferenceMode = mode; }
    EReferenceMode GetReferenceMode() const { return mReferenceMode; }
    void SetName(const char* name) { mName = name; }
    const char* GetName() const { return mName.Buffer(); }
    const OzmDataType& GetDataType() const { return mDataType; }
    void SetDataType(const OzmDataType& dataType) { mDataType = dataType; }
    OzmLayerContainer* GetOwner() const { return mOwner; }
    int GetUseCount() const { return mUseCount; }
    // A texture slot that stores the element holds one use.
    void IncrementUseCount() { ++mUseCount; }

    // Leaves the old owner's registry and joins the new one's (none for
    // null). Only the material element uses the node index.
    virtual void SetOwner(OzmLayerContainer* owner, int nodeIndex = 0);
    virtual bool Clear() { return true; }
    // Bytes of value storage.
    virtual unsigned int MemorySize() const { return 0; }
    // The same count under the name the content stream uses.
    int DataByteSize() const { return int(MemorySize()); }
    // The element's record in the content stream of geometry off-loading
    // (geometry_content.h); the typed elements write theirs, the base has
    // none and answers false.
    virtual bool WriteContent(OzmUserStream&) const { return false; }
    virtual bool ReadContent(OzmUserStream&) { return false; }

    // Leaves the owner's registry and drops one use; the element is freed
    // when none remains.
    void Destroy();
    // Drops one use without touching the registry (the container's release
    // loop); the element is freed when none remains.
    void ReleaseUse();

    OzmLayerElement() = default;
    // Modes, name, data type and use count; the copy has no owner and is in
    // no registry (it would otherwise outlive the container it names).
    OzmLayerElement(const OzmLayerElement& other);
    // Leaves the registry and empties every layer slot that holds it.
    virtual ~OzmLayerElement();
    // Both modes; the name, data type, owner, use count and slots stay.
    OzmLayerElement& operator=(const OzmLayerElement& other)
    {
        mMappingMode = other.mMappingMode;
        mReferenceMode = other.mReferenceMode;
        return *this;
    }

    // ---- Layer slots (OzmLayer's side) --------------------------------------
    // One entry per slot holding the element.
    void AddHolder(OzmLayer* layer);
    // May free the element (a binding hold released): touch it no more.
    void RemoveHolder(OzmLayer* layer);
    int GetHolderCount() const { return mHolders.GetCount(); }

    // Joins a container's registry without becoming its element (the
    // material element AddMaterial makes before a node adopts it).
    void SetRegistry(OzmLayerContainer* registry);

    // Hooks of the Python binding. The hold hook is told when the first
    // slot takes the element (held) and when the last one lets it go; it
    // answers whether it took a hold that must be given back. The destroyed
    // hook runs as an element goes, with its arrays (or null).
    using HoldHook = bool (*)(OzmLayerElement* element, bool held);
    using DestroyedHook = void (*)(OzmLayerElement* element, OzmLayerElementArray* direct, OzmLayerElementArray* index);
    static void SetBindingHooks(HoldHook hold, DestroyedHook destroyed);

protected:
    // Tells the destroyed hook once; the typed elements call it before
    // their arrays go.
    void NotifyDestroyed(OzmLayerElementArray* direct, OzmLayerElementArray* index);

    EMappingMode mMappingMode = eNone;
    EReferenceMode mReferenceMode = eDirect;
    OzmString mName;
    OzmDataType mDataType;
    OzmLayerContainer* mOwner = nullptr;
    int mUseCount = 0;

private:
    // The container whose registry lists the element: the owner, or the
    // container of an owner-less material element.
    OzmLayerContainer* mRegistry = nullptr;
    OzmArray<OzmLayer*> mHolders;
    bool mBindingHold = false;
    bool mNotified = false;
};
