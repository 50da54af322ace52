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
// texture slots that hold it; layers only point at elements.

#include "base/hook_new.h"
#include "base/ozm_string.h"
#include "objects/data_type.h"

class OzmLayerContainer;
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
    // The content stream of geometry off-loading; not available yet.
    virtual bool WriteContent(OzmUserStream&) const { return false; }
    virtual bool ReadContent(OzmUserStream&) { return false; }

    // Leaves the owner's registry and drops one use; the element is freed
    // when none remains.
    void Destroy();
    // Drops one use without touching the registry (the container's release
    // loop); the element is freed when none remains.
    void ReleaseUse();

protected:
    OzmLayerElement() = default;
    virtual ~OzmLayerElement() = default;
    OzmLayerElement(const OzmLayerElement&) = delete;
    OzmLayerElement& operator=(const OzmLayerElement&) = delete;

    EMappingMode mMappingMode = eNone;
    EReferenceMode mReferenceMode = eDirect;
    OzmString mName;
    OzmDataType mDataType;
    OzmLayerContainer* mOwner = nullptr;
    int mUseCount = 0;
};
