#include "geometry/layer_element.h"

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
const char* const kTextureUVNames[] = {
    "LayerElementUV", "LayerElementDiffuseFactorUV", "LayerElementEmissiveUV", "LayerElementEmissiveFactorUV",
    "LayerElementAmbientUV", "LayerElementAmbientFactorUV", "LayerElementSpecularUV",
    "LayerElementSpecularFactorUV", "LayerElementShininessUV", "LayerElementNormalMapUV", "LayerElementBumpUV",
    "LayerElementTransparentUV", "LayerElementTransparencyFactorUV", "LayerElementReflectionUV",
    "LayerElementReflectionFactorUV", "LayerElementDisplacementUV", "LayerElementVectorDisplacementUV", nullptr};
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

static_assert(sizeof(kTextureNames) / sizeof(kTextureNames[0]) == 18);
static_assert(sizeof(kTextureUVNames) / sizeof(kTextureUVNames[0]) == 18);
static_assert(sizeof(kNonTextureNames) / sizeof(kNonTextureNames[0]) == 13);
static_assert(sizeof(kChannelNames) / sizeof(kChannelNames[0]) == 17);
static_assert(sizeof(kChannelDataTypes) / sizeof(kChannelDataTypes[0]) == 17);
}  // namespace

const char* OzmLayerElement::sTextureNames(int index)
{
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
    return index >= 0 && index < 17 ? *kChannelNames[index] : nullptr;
}

OzmDataType OzmLayerElement::sTextureDataTypes(int index)
{
    return index >= 0 && index < 17 ? *kChannelDataTypes[index] : OzmDataType();
}

void OzmLayerElement::SetOwner(OzmLayerContainer* owner, int)
{
    if (mOwner) mOwner->RemoveElement(this);
    mOwner = owner;
    if (mOwner) mOwner->AddElement(this);
}

void OzmLayerElement::Destroy()
{
    if (mOwner) mOwner->RemoveElement(this);
    mOwner = nullptr;
    ReleaseUse();
}

void OzmLayerElement::ReleaseUse()
{
    if (mUseCount > 1)
    {
        --mUseCount;
        return;
    }
    mUseCount = 0;
    delete this;
}
