/*
 * Translates materials and textures between the scene's objects and the flat fields of version-5
 * records. Writing a material first folds each colour and its factor into one value; reading
 * stores that product as the colour with a factor of 1, so a written and reread material looks the
 * same though its factors are gone. Enumerations of a texture travel either as texts, through the
 * tables and their two lookups, or as plain integers. The legacy readers start at the record's
 * name and enter the block themselves, while the object readers expect the block entered and leave
 * it open.
 */
#include "fileio/native/v5/shading_records.h"

#include <cstring>

#include "animation/anim_utilities.h"
#include "base/vector2.h"
#include "base/vector4.h"
#include "fileio/native/codec/ozm_io.h"
#include "fileio/native/records/record_fields.h"
#include "geometry/file_texture.h"
#include "geometry/surface_material.h"
#include "objects/object.h"

namespace {
// Texts of the texture record's enumerations, by value; an unknown text
// reads as 0 and a value out of range writes the fallback.
const char* const kAlphaSources[] = {"None", "RGB_Intensity", "Alpha_Black"};
const char* const kMappingTypes[] = {"None", "Planar", "Spherical", "Cylindrical", "Box", "Face", "UV", "Environment"};
const char* const kPlanarNormals[] = {"X", "Y", "Z"};
const char* const kTextureUses[] = {"Standard",           "ShadowMap",    "LightMap", "SphericalReflexionMap",
                                    "SphereReflexionMap", "BumpNormalMap"};

// N is deduced from the table, so the range check follows when an entry is added. A planar normal
// of 3, for example, is outside the three entries and gives the fallback "X".
template <int N>
const char* TextOf(const char* const (&texts)[N], int value, const char* fallback)
{
    return value >= 0 && value < N ? texts[value] : fallback;
}

// The comparison is case-sensitive: "UV" gives 6 among the mapping types, while "uv" matches
// nothing and gives 0, the same as "None".
template <int N>
int ValueOf(const char* const (&texts)[N], const char* text)
{
    for (int i = 0; i < N; ++i)
        if (std::strcmp(texts[i], text) == 0) return i;
    return 0;
}

// A missing property returns false and leaves value alone, so a caller can preset its default;
// DoubleOf works alike.
bool Double3Of(const OzmObject& object, const char* name, OzmDouble3& value)
{
    OzmProperty property = object.FindProperty(name);
    return property.IsValid() && property.Get(&value, eOzmDouble3);
}

bool DoubleOf(const OzmObject& object, const char* name, double& value)
{
    OzmProperty property = object.FindProperty(name);
    return property.IsValid() && property.Get(&value, eOzmDouble);
}

// A missing factor counts as 1 and a missing colour as black. A colour of (0.8, 0.4, 0.2) with
// factor 0.5 gives (0.4, 0.2, 0.1).
OzmDouble3 Scaled(const OzmObject& object, const char* color, const char* factor)
{
    OzmDouble3 value(0.0, 0.0, 0.0);
    double scale = 1.0;
    DoubleOf(object, factor, scale);
    if (!Double3Of(object, color, value)) return value;
    return OzmDouble3(value[0] * scale, value[1] * scale, value[2] * scale);
}

// One animated channel is enough for the whole property to be listed. Colours are asked by the
// same X, Y and Z channel names as translations.
bool Animated(OzmObject& object, const char* property)
{
    for (const char* channel : {"X", "Y", "Z"})
        if (OzmAnimUtilities::IsChannelAnimated(&object, property, channel)) return true;
    return false;
}

// The same names go out twice, once under each field name. With nothing animated neither field is
// written, rather than an empty one.
void WriteAnimatedLists(OzmIO& io, const char* const* names, int count)
{
    if (count == 0) return;
    for (const char* field : {"AnimatedProperty", "Animated"})
    {
        io.BeginFieldWrite(field);
        for (int i = 0; i < count; ++i) io.WriteValueString(names[i]);
        io.EndFieldWrite();
    }
}

// A material that lacks the property is left as it is, with no error reported; SetDouble does the
// same.
void SetDouble3(OzmObject& object, const char* name, const double* values)
{
    const OzmDouble3 value(values[0], values[1], values[2]);
    OzmProperty property = object.FindProperty(name);
    if (property.IsValid()) property.Set(&value, eOzmDouble3);
}

void SetDouble(OzmObject& object, const char* name, double value)
{
    OzmProperty property = object.FindProperty(name);
    if (property.IsValid()) property.Set(&value, eOzmDouble);
}
void ReadAlphaSourceAndCropping(OzmIO& io, OzmTexture& texture)
{
    texture.SetAlphaSource(
        OzmTexture::EAlphaSource(ValueOf(kAlphaSources, io.ReadFieldString("Texture_Alpha_Source", ""))));
    // Stored left, right, top, bottom.
    if (io.BeginFieldRead("Cropping"))
    {
        // With fewer than four values the texture keeps its cropping, and the field is still
        // closed below.
        if (io.GetRemainingValueCount() >= 4)
        {
            int crop[4];
            for (int& value : crop) value = io.ReadValueInt();
            // The setter takes left, top, right, bottom, hence the swapped middle indices: stored
            // values 1, 2, 3, 4 are passed as 1, 3, 2, 4.
            texture.SetCropping(crop[0], crop[2], crop[1], crop[3]);
        }
        io.EndFieldRead();
    }
}

// Each of the two fields stands alone: one that can't be read leaves that part of the texture's UV
// placement unchanged.
void ReadModelUVs(OzmIO& io, OzmTexture& texture)
{
    double values[2];
    if (OzmReadFieldNumbers(io, "ModelUVTranslation", values, 2))
        texture.SetUVTranslation(OzmVector2(values[0], values[1]));
    if (OzmReadFieldNumbers(io, "ModelUVScaling", values, 2)) texture.SetUVScaling(OzmVector2(values[0], values[1]));
}
}  // namespace

OzmLegacyMaterial5 OzmComputeLegacyMaterial5(const OzmSurfaceMaterial& material)
{
    using M = OzmSurfaceMaterial;
    OzmLegacyMaterial5 legacy;
    legacy.mShadingModel = material.ShadingModel.Get();
    legacy.mAmbient = Scaled(material, M::sAmbient, M::sAmbientFactor);
    legacy.mDiffuse = Scaled(material, M::sDiffuse, M::sDiffuseFactor);
    legacy.mSpecular = Scaled(material, M::sSpecular, M::sSpecularFactor);
    legacy.mEmissive = Scaled(material, M::sEmissive, M::sEmissiveFactor);
    // When the property is missing the struct's own default stays; the same goes for the
    // reflectivity below.
    DoubleOf(material, M::sShininess, legacy.mShininess);
    OzmDouble3 transparent;
    double factor = 1.0;
    const bool hasColor = Double3Of(material, M::sTransparentColor, transparent);
    const bool hasFactor = DoubleOf(material, M::sTransparencyFactor, factor);
    // Either property alone is enough to compute alpha, the other counting as 1; with neither,
    // alpha keeps its default of 1.
    if (hasColor || hasFactor)
    {
        // Alpha is a single number, so the colour is averaged. A colour of (0.2, 0.4, 0.6) has a
        // mean of 0.4; with factor 0.5 alpha is 1 - 0.4 * 0.5 = 0.8. A factor of 0.25 without a
        // colour gives 0.75.
        const double mean = hasColor ? (transparent[0] + transparent[1] + transparent[2]) / 3.0 : 1.0;
        legacy.mAlpha = 1.0 - mean * factor;
    }
    DoubleOf(material, M::sReflectionFactor, legacy.mReflectivity);
    return legacy;
}

void OzmWriteMaterial5(OzmIO& io, OzmSurfaceMaterial& material)
{
    using M = OzmSurfaceMaterial;
    // The values are computed into a separate struct, so writing leaves the material's own colours
    // and factors unchanged.
    const OzmLegacyMaterial5 legacy = OzmComputeLegacyMaterial5(material);
    io.BeginFieldWrite("Material");
    io.WriteValueString(material.GetNameWithNameSpacePrefix().Buffer());
    io.BeginBlockWrite();
    io.WriteFieldInt("Version", 100);
    io.WriteFieldString("ShadingModel", legacy.mShadingModel.Lower().Buffer());
    io.WriteFieldDoubles("Ambient", legacy.mAmbient.Buffer(), 3);
    io.WriteFieldDoubles("Diffuse", legacy.mDiffuse.Buffer(), 3);
    io.WriteFieldDoubles("Specular", legacy.mSpecular.Buffer(), 3);
    io.WriteFieldDoubles("Emissive", legacy.mEmissive.Buffer(), 3);
    io.WriteFieldDouble("Shininess", legacy.mShininess);
    io.WriteFieldDouble("Alpha", legacy.mAlpha);
    io.WriteFieldDouble("Reflectivity", legacy.mReflectivity);
    // The legacy order; opacity, reflectivity and shininess are not listed.
    const char* animated[4];
    int count = 0;
    const char* const kColors[4][2] = {
        {"Emissive", M::sEmissive}, {"Ambient", M::sAmbient}, {"Diffuse", M::sDiffuse}, {"Specular", M::sSpecular}};
    // At most one name is added for each of the four colours, so animated can't overflow; a
    // further colour needs a larger array. Only the colour property is asked: a curve on its
    // factor doesn't list it.
    for (const auto& color : kColors)
        if (Animated(material, color[1])) animated[count++] = color[0];
    WriteAnimatedLists(io, animated, count);
    io.EndBlockWrite();
    io.EndFieldWrite();
}

void OzmWriteTexture5(OzmIO& io, OzmTexture& texture)
{
    // The same prefixed name is written twice, as the record's value and as the "TextureName"
    // field inside the block.
    const OzmString name = texture.GetNameWithNameSpacePrefix();
    // A texture of another kind keeps its place among the geometry's
    // textures with the record's default media and use.
    const OzmFileTexture* file = OzmCast<OzmFileTexture>(&texture);
    io.BeginFieldWrite("Texture");
    io.WriteValueString(name.Buffer());
    io.BeginBlockWrite();
    io.WriteFieldString("Type", texture.GetTextureType().Buffer());
    io.WriteFieldInt("Version", 202);
    io.WriteFieldString("TextureName", name.Buffer());
    io.WriteFieldString("Media", file ? file->GetMediaString().Buffer() : "");
    // One four-component vector serves the default translation, scaling and rotation in turn, so
    // its values must be copied out before the next call overwrites them.
    OzmVector4 v;
    texture.GetDefaultT(v);
    const double translation[2] = {v[0], v[1]};
    io.WriteFieldDoubles("Translation", translation, 2);
    texture.GetDefaultS(v);
    const double scaling[2] = {v[0], v[1]};
    io.WriteFieldDoubles("Scaling", scaling, 2);
    const double uvTranslation[2] = {texture.GetUVTranslation()[0], texture.GetUVTranslation()[1]};
    io.WriteFieldDoubles("ModelUVTranslation", uvTranslation, 2);
    const double uvScaling[2] = {texture.GetUVScaling()[0], texture.GetUVScaling()[1]};
    io.WriteFieldDoubles("ModelUVScaling", uvScaling, 2);
    texture.GetDefaultR(v);
    const double rotation[3] = {v[0], v[1], v[2]};
    io.WriteFieldDoubles("Rotation", rotation, 3);
    io.WriteFieldDouble("TextureAlpha", texture.GetDefaultAlpha());
    io.WriteFieldString("Texture_Alpha_Source", TextOf(kAlphaSources, texture.GetAlphaSource(), "None"));
    io.BeginFieldWrite("Cropping");
    // This order, left, right, top, bottom, is what ReadAlphaSourceAndCropping expects; a change
    // here must be made there too.
    io.WriteValueInt(texture.GetCroppingLeft());
    io.WriteValueInt(texture.GetCroppingRight());
    io.WriteValueInt(texture.GetCroppingTop());
    io.WriteValueInt(texture.GetCroppingBottom());
    io.EndFieldWrite();
    io.WriteFieldString("Texture_Mapping_Type", TextOf(kMappingTypes, texture.GetMappingType(), "UV"));
    io.WriteFieldString("Texture_Planar_Mapping_Normal", TextOf(kPlanarNormals, texture.GetPlanarMappingNormal(), "X"));
    io.WriteFieldInt("SwapUV", texture.GetSwapUV() ? 1 : 0);
    io.WriteFieldInt("MaterialMode", file ? int(file->GetMaterialUse()) : int(OzmFileTexture::eModelMaterial));
    io.WriteFieldString("TextureUse", TextOf(kTextureUses, texture.GetTextureUse(), "Standard"));
    io.WriteFieldInt("WrapU", int(texture.GetWrapModeU()));
    io.WriteFieldInt("WrapV", int(texture.GetWrapModeV()));
    io.WriteFieldInt("BlendMode", int(texture.GetBlendMode()));
    // One slot for each of the three properties tested below.
    const char* animated[3];
    int count = 0;
    for (const char* property : {"Translation", "Rotation", "Scaling"})
        if (Animated(texture, property)) animated[count++] = property;
    WriteAnimatedLists(io, animated, count);
    io.EndBlockWrite();
    io.EndFieldWrite();
}

void OzmReadMaterial5(OzmIO& io, OzmSurfacePhong& material)
{
    using M = OzmSurfaceMaterial;
    // The name is a value of the field itself, ahead of the block, so it has to be read before the
    // block is entered. A record without a block still names the material and leaves the rest as
    // it was.
    material.SetName(OzmObject::StripPrefix(io.GetRemainingValueCount() > 0 ? io.ReadValueString() : ""));
    if (!io.BeginBlockRead()) return;
    // A record without the field counts as phong. The text is lowered, as the writer does, so its
    // case in the file doesn't matter.
    const OzmString model = OzmString(io.ReadFieldString("ShadingModel", "phong")).Lower();
    material.ShadingModel.Set(&model, eOzmString);
    const char* const kColors[4][3] = {{"Ambient", M::sAmbient, M::sAmbientFactor},
                                       {"Diffuse", M::sDiffuse, M::sDiffuseFactor},
                                       {"Specular", M::sSpecular, M::sSpecularFactor},
                                       {"Emissive", M::sEmissive, M::sEmissiveFactor}};
    double values[3];
    for (const auto& color : kColors)
        if (OzmReadFieldNumbers(io, color[0], values, 3))
        {
            SetDouble3(material, color[1], values);
            // The stored colour already contains its factor. A factor left at 0.5 would darken a
            // stored 0.4 to 0.2 the next time the two are multiplied.
            SetDouble(material, color[2], 1.0);
        }
    // A value of 64 from a file with section version 2000 becomes 50; from version 3000 on, 64
    // stays 64.
    if (OzmReadFieldNumbers(io, "Shininess", values, 1))
        SetDouble(material, M::sShininess, io.GetCurrentSectionVersion() < 3000 ? values[0] / 1.28 : values[0]);
    if (OzmReadFieldNumbers(io, "Reflectivity", values, 1))
    {
        // The record has one number for reflection, so it goes into the factor, and the colour is
        // set to white so that it doesn't tint or weaken it.
        SetDouble(material, M::sReflectionFactor, values[0]);
        const double white[3] = {1.0, 1.0, 1.0};
        SetDouble3(material, M::sReflection, white);
    }
    if (OzmReadFieldNumbers(io, "Alpha", values, 1))
    {
        // This inverts OzmComputeLegacyMaterial5: alpha 0.8 becomes white with a factor of 0.2,
        // and computing it back gives 1 - 1 * 0.2 = 0.8.
        const double white[3] = {1.0, 1.0, 1.0};
        SetDouble3(material, M::sTransparentColor, white);
        SetDouble(material, M::sTransparencyFactor, 1.0 - values[0]);
    }
    io.EndBlockRead();
}

void OzmReadTexture5(OzmIO& io, OzmFileTexture& texture)
{
    // As with the material, the name precedes the block, and without a block nothing but the name
    // is set.
    texture.SetName(OzmObject::StripPrefix(io.GetRemainingValueCount() > 0 ? io.ReadValueString() : ""));
    if (!io.BeginBlockRead()) return;
    texture.SetMediaString(OzmObject::StripPrefix(io.ReadFieldString("Media", "")));
    double values[4];
    // Placement fields that are missing leave the texture's own values, unlike the enumerations
    // and integers further down, which are set in either case.
    if (OzmReadFieldNumbers(io, "Translation", values, 2)) texture.SetTranslation(values[0], values[1]);
    if (OzmReadFieldNumbers(io, "Rotation", values, 3)) texture.SetRotation(values[0], values[1], values[2]);
    if (OzmReadFieldNumbers(io, "Scaling", values, 2)) texture.SetScale(values[0], values[1]);
    // Alpha is clamped to the range 0 to 1: -0.5 becomes 0 and 1.5 becomes 1.
    if (OzmReadFieldNumbers(io, "TextureAlpha", values, 1))
        texture.SetDefaultAlpha(values[0] < 0.0 ? 0.0 : values[0] > 1.0 ? 1.0 : values[0]);
    ReadModelUVs(io, texture);
    ReadAlphaSourceAndCropping(io, texture);
    texture.SetMappingType(
        OzmTexture::EMappingType(ValueOf(kMappingTypes, io.ReadFieldString("Texture_Mapping_Type", ""))));
    texture.SetPlanarMappingNormal(OzmTexture::EPlanarMappingNormal(
        ValueOf(kPlanarNormals, io.ReadFieldString("Texture_Planar_Mapping_Normal", ""))));
    texture.SetSwapUV(io.ReadFieldInt("SwapUV", 0) != 0);
    texture.SetMaterialUse(OzmFileTexture::EMaterialUse(io.ReadFieldInt("MaterialMode", 0)));
    texture.SetTextureUse(OzmTexture::ETextureUse(ValueOf(kTextureUses, io.ReadFieldString("TextureUse", ""))));
    texture.SetWrapMode(OzmTexture::EWrapMode(io.ReadFieldInt("WrapU", 0)),
                        OzmTexture::EWrapMode(io.ReadFieldInt("WrapV", 0)));
    texture.SetBlendMode(OzmTexture::EBlendMode(io.ReadFieldInt("BlendMode", 0)));
    io.EndBlockRead();
}

// Colours and the other values aren't touched here. The shading model and the multi-layer flag are
// set in either case, to "phong" and false when their fields are missing.
void OzmReadMaterialObject5(OzmIO& io, OzmSurfacePhong& material)
{
    io.ReadFieldInt("Version", 100);
    const OzmString model = OzmString(io.ReadFieldString("ShadingModel", "phong")).Lower();
    material.ShadingModel.Set(&model, eOzmString);
    const bool multiLayer = io.ReadFieldInt("MultiLayer", 0) != 0;
    material.MultiLayer.Set(&multiLayer, eOzmBool);
}

void OzmReadTextureObject5(OzmIO& io, OzmFileTexture& texture)
{
    // An empty name or path doesn't replace what the texture already has. The texts are copied
    // into strings before the next field is read.
    const OzmString name(OzmObject::StripPrefix(io.ReadFieldString("TextureName", "")));
    if (!name.IsEmpty()) texture.SetName(name.Buffer());
    const OzmString file(io.ReadFieldString("FileName", ""));
    if (!file.IsEmpty()) texture.SetFileName(file.Buffer());
    const OzmString relative(io.ReadFieldString("RelativeFilename", ""));
    if (!relative.IsEmpty()) texture.SetRelativeFileName(relative.Buffer());
    // Unlike the name and paths above, the media text is set without a test, so it replaces the
    // earlier one in any case.
    texture.SetMediaString(OzmObject::StripPrefix(io.ReadFieldString("Media", "")));
    ReadModelUVs(io, texture);
    ReadAlphaSourceAndCropping(io, texture);
}
