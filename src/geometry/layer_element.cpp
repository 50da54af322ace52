/*
 * Implements what all layer elements share: the tables of section names and texture channel
 * properties, and the rules for an element's lifetime. An element is listed in at most one
 * container registry, counts its uses, and records each layer slot that points at it. SetOwner and
 * Destroy go through SetRegistry, ReleaseUse deletes the object when the last use goes, and the
 * destructor leaves the registry and has the remaining layers forget the element. Two hooks shared
 * by all elements let a binding follow holding and destruction.
 */
#include "geometry/layer_element.h"

#include "geometry/layer.h"
#include "geometry/layer_container.h"
#include "geometry/surface_material.h"

namespace {
// Files carry exactly these texts, odd ones included ("Emissive_Textures").
// clang-format off
const char* const kTextureNames[] = {
    "LayerElementTexture", "LayerElementDiffuseFactorTextures", "LayerElementEmissive_Textures",
    "LayerElementEmissiveFactorTextures", "LayerElementAmbientTextures", "LayerElementAmbientFactorTextures",
    "LayerElementSpecularTextures", "LayerElementSpecularFactorTextures", "LayerElementShininessTextures",
    "LayerElementNormalMapTextures", "LayerElementBumpTextures", "LayerElementTransparentTextures",
    "LayerElementTransparencyFactorTextures", "LayerElementReflectionTextures",
    "LayerElementReflectionFactorTextures", "LayerElementDisplacementTextures",
    "LayerElementVectorDisplacementTextures", nullptr};
// Runs parallel to kTextureNames, by channel minus 14: eTextureNormalMap is 23, so its entry is 9,
// "LayerElementNormalMapUV". Entry 0 has the same text as the eUV entry of kNonTextureNames.
const char* const kTextureUVNames[] = {
    "LayerElementUV", "LayerElementDiffuseFactorUV", "LayerElementEmissiveUV", "LayerElementEmissiveFactorUV",
    "LayerElementAmbientUV", "LayerElementAmbientFactorUV", "LayerElementSpecularUV",
    "LayerElementSpecularFactorUV", "LayerElementShininessUV", "LayerElementNormalMapUV", "LayerElementBumpUV",
    "LayerElementTransparentUV", "LayerElementTransparencyFactorUV", "LayerElementReflectionUV",
    "LayerElementReflectionFactorUV", "LayerElementDisplacementUV", "LayerElementVectorDisplacementUV", nullptr};
// Ordered by kind minus 1, so eUV, which is 6, has entry 5. There is no null at the end; a loop
// over it must stop at 13.
const char* const kNonTextureNames[] = {
    "LayerElementNormal", "LayerElementBinormal", "LayerElementTangent", "LayerElementMaterial",
    "LayerElementPolygonGroup", "LayerElementUV", "LayerElementColor", "LayerElementSmoothing",
    "LayerElementVertexCrease", "LayerElementEdgeCrease", "LayerElementHole", "LayerElementUserData",
    "LayerElementVisibility"};
// clang-format on

// The material's name statics may be replaced from a script, so the
// channel names are read from them on every call.
const char* const* const kChannelNames[] = {&OzmSurfaceMaterial::sDiffuse,
                                            &OzmSurfaceMaterial::sDiffuseFactor,
                                            &OzmSurfaceMaterial::sEmissive,
                                            &OzmSurfaceMaterial::sEmissiveFactor,
                                            &OzmSurfaceMaterial::sAmbient,
                                            &OzmSurfaceMaterial::sAmbientFactor,
                                            &OzmSurfaceMaterial::sSpecular,
                                            &OzmSurfaceMaterial::sSpecularFactor,
                                            &OzmSurfaceMaterial::sShininess,
                                            &OzmSurfaceMaterial::sNormalMap,
                                            &OzmSurfaceMaterial::sBump,
                                            &OzmSurfaceMaterial::sTransparentColor,
                                            &OzmSurfaceMaterial::sTransparencyFactor,
                                            &OzmSurfaceMaterial::sReflection,
                                            &OzmSurfaceMaterial::sReflectionFactor,
                                            &OzmSurfaceMaterial::sDisplacementColor,
                                            &OzmSurfaceMaterial::sVectorDisplacementColor};

// Addresses instead of copies: building the table reads none of these objects, whatever order
// start-up constructs them in.
const OzmDataType* const kChannelDataTypes[] = {&OzmMaterialDiffuseDT,
                                                &OzmMaterialDiffuseFactorDT,
                                                &OzmMaterialEmissiveDT,
                                                &OzmMaterialEmissiveFactorDT,
                                                &OzmMaterialAmbientDT,
                                                &OzmMaterialAmbientFactorDT,
                                                &OzmMaterialSpecularDT,
                                                &OzmMaterialSpecularFactorDT,
                                                &OzmMaterialShininessDT,
                                                &OzmMaterialNormalMapDT,
                                                &OzmMaterialBumpDT,
                                                &OzmMaterialTransparentColorDT,
                                                &OzmMaterialTransparencyFactorDT,
                                                &OzmMaterialReflectionDT,
                                                &OzmMaterialReflectionFactorDT,
                                                &OzmMaterialDisplacementDT,
                                                &OzmMaterialVectorDisplacementDT};

// The accessors below compare against the same numbers written out, so a table that lost an entry
// would be read past its end. The 18 is 17 channels and the closing null.
static_assert(sizeof(kTextureNames) / sizeof(kTextureNames[0]) == 18);
static_assert(sizeof(kTextureUVNames) / sizeof(kTextureUVNames[0]) == 18);
static_assert(sizeof(kNonTextureNames) / sizeof(kNonTextureNames[0]) == 13);
static_assert(sizeof(kChannelNames) / sizeof(kChannelNames[0]) == 17);
static_assert(sizeof(kChannelDataTypes) / sizeof(kChannelDataTypes[0]) == 17);
}  // namespace

const char* OzmLayerElement::sTextureNames(int index)
{
    // 17 is let through on purpose: it gives the closing null, at which a loop over the names can
    // stop.
    return index >= 0 && index <= 17 ? kTextureNames[index] : nullptr;
}

const char* OzmLayerElement::sTextureUVNames(int index)
{
    return index >= 0 && index <= 17 ? kTextureUVNames[index] : nullptr;
}

const char* OzmLayerElement::sNonTextureNames(int index)
{
    return index >= 0 && index < 13 ? kNonTextureNames[index] : nullptr;
}

const char* OzmLayerElement::sTextureChannelNames(int index)
{
    // The extra dereference reads the material's static at the time of the call.
    return index >= 0 && index < 17 ? *kChannelNames[index] : nullptr;
}

OzmDataType OzmLayerElement::sTextureDataTypes(int index)
{
    return index >= 0 && index < 17 ? *kChannelDataTypes[index] : OzmDataType();
}

namespace {
// Null while no binding is installed, which is why both are tested before an element is announced
// to them.
OzmLayerElement::HoldHook gHoldHook = nullptr;
OzmLayerElement::DestroyedHook gDestroyedHook = nullptr;
}  // namespace

void OzmLayerElement::SetBindingHooks(HoldHook hold, DestroyedHook destroyed)
{
    gHoldHook = hold;
    gDestroyedHook = destroyed;
}

OzmLayerElement::OzmLayerElement(const OzmLayerElement& other)
    : mMappingMode(other.mMappingMode), mReferenceMode(other.mReferenceMode), mName(other.mName),
      mDataType(other.mDataType), mUseCount(other.mUseCount)
{}

OzmLayerElement::~OzmLayerElement()
{
    // For a typed element that has already announced itself with its arrays this does nothing;
    // otherwise the hook is told here, with no arrays.
    NotifyDestroyed(nullptr, nullptr);
    if (mRegistry) mRegistry->RemoveElement(this);
    // The binding's hold, if any, went with the binding's own object.
    OzmArray<OzmLayer*> holders = mHolders;
    // The list is emptied before the layers are told, so that a RemoveHolder call coming back from
    // one of them finds nothing to remove.
    mHolders.Clear();
    // A layer appears once per slot. Comparing with the first position found tells each layer
    // once: for holders A, B, A, the second A is skipped.
    for (int i = 0; i < holders.GetCount(); ++i)
        if (holders.Find(holders.GetAt(i)) == i) holders.GetAt(i)->ForgetElement(this);
}

void OzmLayerElement::NotifyDestroyed(OzmLayerElementArray* direct, OzmLayerElementArray* index)
{
    if (mNotified) return;
    // Set before the call, so that a hook leading back here does not announce the element twice.
    mNotified = true;
    if (gDestroyedHook) gDestroyedHook(this, direct, index);
}

void OzmLayerElement::SetRegistry(OzmLayerContainer* registry)
{
    if (registry == mRegistry) return;
    if (mRegistry) mRegistry->RemoveElement(this);
    mRegistry = nullptr;
    // Remembered only if the container accepted the element, so that no container is later asked
    // to remove what it did not list.
    if (registry && registry->AddElement(this) >= 0) mRegistry = registry;
}

const OzmDataType* OzmLayerElement::sTextureDataTypeAddress(int index)
{
    return index >= 0 && index < 17 ? kChannelDataTypes[index] : nullptr;
}

void OzmLayerElement::SetOwner(OzmLayerContainer* owner, int)
{
    // The old registry is left even when the owner stays the same, so the element is then removed
    // and added anew. The node index is not used here.
    SetRegistry(nullptr);
    mOwner = owner;
    SetRegistry(owner);
}

void OzmLayerElement::Destroy()
{
    // Comes first because ReleaseUse may delete the object, after which no member can be touched.
    // If uses remain, the element lives on without owner or registry.
    SetRegistry(nullptr);
    mOwner = nullptr;
    ReleaseUse();
}

void OzmLayerElement::ReleaseUse()
{
    // From 2 uses the count drops to 1 and the element stays. From 1, or from the initial 0, it is
    // deleted.
    if (mUseCount > 1)
    {
        --mUseCount;
        return;
    }
    mUseCount = 0;
    delete this;
}

void OzmLayerElement::AddHolder(OzmLayer* layer)
{
    mHolders.Add(layer);
    // The hook runs when the first slot takes the element. Its answer is kept, so that
    // RemoveHolder gives back only a hold that was really taken.
    if (mHolders.GetCount() == 1 && gHoldHook && !mBindingHold) mBindingHold = gHoldHook(this, true);
}

void OzmLayerElement::RemoveHolder(OzmLayer* layer)
{
    const int index = mHolders.Find(layer);
    if (index < 0) return;
    // Removes one entry; a layer holding the element in two slots remains a holder through the
    // other.
    mHolders.RemoveAt(index);
    if (mHolders.GetCount() == 0 && mBindingHold)
    {
        // Cleared before the hook is called, since giving the hold back may free the element.
        mBindingHold = false;
        gHoldHook(this, false);
    }
}
