// Materials, effects and images of a Collada document: a <material> with
// the effect it instances becomes one lambert or phong material of its own,
// an <image> one file texture kept per id, and a <texture> of an effect
// connects that texture to the property of its channel. The grammar comes
// from collada_material_data.h.

#include <cctype>
#include <cstring>

#include "base/path_utils.h"
#include "fileio/collada/collada_material_data.h"
#include "fileio/collada/collada_scene.h"
#include "geometry/file_texture.h"
#include "geometry/shading/binding_table.h"
#include "geometry/shading/implementation.h"
#include "geometry/surface_material.h"
#include "objects/property.h"
#include "scenegraph/camera.h"
#include "scenegraph/light.h"
#include "scenegraph/node.h"
#include "scenegraph/scene.h"

namespace {
// Stops at the first end of either text; the final comparison holds only if both ended there, so
// "phong" does not match "phongs".
bool SameNoCase(const char* a, const char* b)
{
    // The casts matter: toupper is undefined for a negative char other than EOF, which a non-ASCII
    // byte can be.
    for (; *a && *b; ++a, ++b)
        if (std::toupper(static_cast<unsigned char>(*a)) != std::toupper(static_cast<unsigned char>(*b))) return false;
    return *a == *b;
}

// The property reads the value through an untyped pointer, so the type constant has to match what
// is pointed to. An object without the property is left alone with no message.
void SetDouble(OzmObject& object, const char* name, double value)
{
    OzmProperty property = object.FindProperty(name);
    if (property.IsValid()) property.Set(&value, eOzmDouble);
}

void SetDouble3(OzmObject& object, const char* name, const double* value)
{
    OzmProperty property = object.FindProperty(name);
    const OzmDouble3 triple(value[0], value[1], value[2]);
    if (property.IsValid()) property.Set(&triple, eOzmDouble3);
}

// One row of the shading table: the Collada element, the property of a
// lambert and of a phong (null: not supported, warned), and the factor set
// to 1 after it.
struct Channel
{
    const char* mElement;
    const char* mLambert;
    const char* mPhong;
    const char* mFactor;
};
// Null and "" differ for ReadEffect: null gives a warning, "" is skipped silently. On a lambert,
// <specular> is therefore warned about and <reflective> is not. Both <reflective> and
// <reflectivity> reach ReflectionFactor on a phong: the first sets it to 1, and a <reflectivity>
// that follows puts its own amount there.
const Channel kChannels[] = {
    {"emission", "EmissiveColor", "EmissiveColor", "EmissiveFactor"},
    {"ambient", "AmbientColor", "AmbientColor", "AmbientFactor"},
    {"diffuse", "DiffuseColor", "DiffuseColor", "DiffuseFactor"},
    {"specular", nullptr, "SpecularColor", "SpecularFactor"},
    {"shininess", nullptr, "ShininessExponent", nullptr},
    {"reflective", "", "ReflectionColor", "ReflectionFactor"},
    {"reflectivity", "", "ReflectionFactor", nullptr},
};
}  // namespace

// ---- Lookup and binding -----------------------------------------------------------------

OzmObject* OzmColladaSceneBuilder::GetObjectById(OzmColladaLibraries::EKind kind, const char* id)
{
    // The lookup is by kind as well as id, so an id that belongs to another kind is reported as
    // missing.
    Entry* entry = FindEntry(id, kind);
    if (!entry)
    {
        OzmString text("No <");
        text += OzmColladaLibraries::ElementName(kind);
        text += "> element with ID ";
        text += OzmColladaQuoted(id);
        text += " exists.";
        mMessages.Error(text.Buffer());
        return nullptr;
    }
    // One object is kept per entry, which is why several references to an image share one texture
    // and a material bound by several nodes is read once.
    if (entry->mObject) return entry->mObject;
    const int index = entry->mIndex;
    const OzmColladaLineScope lineScope(mMessages, mLibraries.GetLine(index));
    OzmObject* object = nullptr;
    switch (kind)
    {
    case OzmColladaLibraries::eMaterial:
    {
        OzmColladaMaterialData material;
        mLibraries.ReadMaterial(index, material);
        object = ReadMaterial(material);
        break;
    }
    case OzmColladaLibraries::eImage:
    {
        OzmColladaImageData image;
        mLibraries.ReadImage(index, image);
        object = ReadImage(image);
        break;
    }
    case OzmColladaLibraries::eCamera:
    {
        OzmColladaCameraData camera;
        mLibraries.ReadCamera(index, camera);
        object = ReadCamera(camera);
        break;
    }
    case OzmColladaLibraries::eLight:
    {
        OzmColladaLightData light;
        mLibraries.ReadLight(index, light);
        object = ReadLight(light);
        break;
    }
    // Other kinds are not built here and give null without a message.
    default:
        break;
    }
    // A null result is read again at the next request.
    entry->mObject = object;
    return object;
}

// Replaces the materials of the node by those the instance binds and fills symbols in the same
// order, for matching the symbols of the meshes later. The pointers in symbols belong to the
// bindings of instance, which therefore has to outlive them.
void OzmColladaSceneBuilder::ImportBindMaterial(OzmNode& node, const OzmColladaNodeItem& instance,
                                                OzmArray<const char*>& symbols)
{
    symbols.Clear();
    // An instance without bindings of its own leaves the present materials of the node in place;
    // one that has them clears the list even if none can be resolved.
    if (!instance.mBindsMaterials) return;
    node.RemoveAllMaterials();
    for (const OzmColladaBinding& binding : instance.mBindings)
    {
        OzmObject* object = GetObjectById(OzmColladaLibraries::eMaterial, binding.mTarget.Buffer());
        // A binding that fails adds neither a material nor a symbol, so no gap arises between the
        // two lists.
        if (!object || !object->GetClassId().Is(OzmSurfaceMaterial::ClassId)) continue;
        node.AddMaterial(static_cast<OzmSurfaceMaterial*>(object));
        symbols.Add(binding.mSymbol.Buffer());
    }
}

// ---- Materials and effects ------------------------------------------------------------------

OzmSurfaceMaterial* OzmColladaSceneBuilder::ReadMaterial(const OzmColladaMaterialData& data)
{
    // The missing instance is tested first, as mEffectId has nothing to name without one. Both
    // failures return null, so GetObjectById reports them again at the next request.
    if (!data.mHasInstance)
    {
        OzmString text("No <instance_effect> element found for the <material> element with ID ");
        text += OzmColladaQuoted(data.mId.Buffer());
        mMessages.Error(text.Buffer());
        return nullptr;
    }
    if (!data.mHasEffect)
    {
        OzmString text("No <effect> element with ID ");
        text += OzmColladaQuoted(data.mEffectId.Buffer());
        text += " exists.";
        mMessages.Error(text.Buffer());
        return nullptr;
    }
    // Every material reads its effect with its own setparams: two materials
    // of one effect stay two objects.
    OzmSurfaceMaterial* material = ReadEffect(data.mEffect);
    if (!material) return nullptr;
    const char* name = data.mName.Buffer();
    const char* id = data.mId.Buffer();
    OzmColladaSetObjectName(*material, name, id);
    if (OzmObject* implementation = material->GetCurrentImplementation())
        OzmColladaSetObjectName(*implementation, name, id);
    return material;
}

// Picks the material class from the effect, then applies transparency and the channels in document
// order. A shader effect takes its own path, and a kind that is neither shader nor common gives
// null without a message.
OzmSurfaceMaterial* OzmColladaSceneBuilder::ReadEffect(const OzmColladaEffectData& effect)
{
    if (effect.mKind == OzmColladaEffectData::eShader) return ReadShaderEffect(effect);
    if (effect.mKind != OzmColladaEffectData::eCommon) return nullptr;
    const char* model = effect.mModel.Buffer();
    OzmSurfaceMaterial* material = nullptr;
    // The choice also selects the column of kChannels below. Names compare without case: "PHONG"
    // is a plain phong, while "blinn" becomes a phong with a warning.
    const bool lambert = SameNoCase(model, "lambert");
    if (lambert)
        material = OzmSurfaceLambert::Create(mScene, "");
    else
    {
        material = OzmSurfacePhong::Create(mScene, "");
        if (!SameNoCase(model, "phong"))
        {
            OzmString text("A <material> element with type ");
            text += OzmColladaQuoted(model);
            text += " is converted to Phong material.";
            mMessages.Warning(text.Buffer());
        }
    }
    // Colour and amount have to be combined, so they are handled together before the loop; the
    // loop then only connects a texture for "transparent" and passes over "transparency".
    ReadTransparency(effect.mTransparency, *material);
    for (const OzmColladaShadingChannel& child : effect.mChannels)
    {
        const OzmString& name = child.mName;
        if (name == "transparent")
        {
            if (child.mHasTexture)
                if (OzmFileTexture* file = ReadTexture(child.mTexture))
                    material->FindProperty("TransparentColor").ConnectSrcObject(file);
            continue;
        }
        if (name == "transparency" || name == "index_of_refraction") continue;
        const Channel* channel = nullptr;
        for (const Channel& row : kChannels)
            if (name == row.mElement) channel = &row;
        const char* property = channel ? (lambert ? channel->mLambert : channel->mPhong) : nullptr;
        if (!property)
        {
            OzmString text("Material parameter not supported: ");
            text += name;
            mMessages.Warning(text.Buffer());
            continue;
        }
        if (!*property) continue;  // ignored by a lambert
        // A property that does not exist is passed on as invalid, and ReadColorOrTexture ignores
        // it.
        ReadColorOrTexture(child, material->FindProperty(property));
        // With the factor at 1 the colour or texture counts in full, whatever default the new
        // material had.
        if (channel->mFactor) SetDouble(*material, channel->mFactor, 1.0);
    }
    return material;
}

namespace {
void SetText(OzmProperty& property, const char* text)
{
    const OzmString value(text);
    property.Set(&value, eOzmString);
}
}  // namespace

// Builds a bare surface material with a CGFX implementation, whose root table points to the shader
// file and pairs parameters with properties. Each <setparam> becomes a property of the material
// and, when the table exists, an entry in it.
OzmSurfaceMaterial* OzmColladaSceneBuilder::ReadShaderEffect(const OzmColladaEffectData& effect)
{
    OzmSurfaceMaterial* material = OzmSurfaceMaterial::Create(mScene, "");
    OzmImplementation* implementation = OzmImplementation::Create(mScene, "");
    OzmBindingTable* root = nullptr;
    if (implementation && material->AttachImplementation(implementation))
    {
        material->SetCurrentImplementation(implementation);
        SetText(implementation->RenderAPI, "OpenGL");
        SetText(implementation->RenderAPIVersion, "1.5");
        SetText(implementation->Language, "CGFX");
        SetText(implementation->LanguageVersion, "1.5");
        root = implementation->AddNewTable("root", "shader");
        SetText(implementation->RootBindingName, "root");
    }
    if (root)
    {
        const char* url = effect.mImportUrl.Buffer();
        if (OzmPathUtils::IsRelative(url))
            SetText(root->DescRelativeURL,
                    OzmPathUtils::Bind(OzmPathUtils::GetFolderName(mFileName.Buffer()).Buffer(), url).Buffer());
        else
            SetText(root->DescAbsoluteURL, url);
    }
    // Every open <setparam>, oldest first.
    for (const OzmColladaSetParam& setParam : effect.mSetParams)
    {
        const char* ref = setParam.mRef.Buffer();
        for (const OzmColladaParamValue& value : setParam.mValues) ReadParamValue(*material, ref, value);
        // Without an implementation or table the values are still kept as properties; only the
        // pairing is left out.
        if (!root) continue;
        OzmBindingTableEntry& entry = root->AddNewEntry();
        // The property made by ReadParamValue and the shader parameter share the name ref, so it
        // is written at both ends of the entry.
        entry.SetSource(ref);
        entry.SetEntryType("OzmPropertyEntry", true);
        entry.SetDestination(ref);
        entry.SetEntryType("OzmSemanticEntry", false);
    }
    return material;
}

// Creates a property of the type the value has and stores the value in it. The type given to
// Create and the constant given to Set go in pairs with the local variable whose address is
// passed; changing one means changing all three.
void OzmColladaSceneBuilder::ReadParamValue(OzmSurfaceMaterial& material, const char* name,
                                            const OzmColladaParamValue& value)
{
    if (!*name) return;
    switch (value.mKind)
    {
    case OzmColladaParamValue::eInt:
    {
        OzmProperty property = OzmProperty::Create(&material, OzmIntDT, name, name);
        if (property.IsValid()) property.Set(&value.mInt, eOzmInt);
        break;
    }
    case OzmColladaParamValue::eFloat:
    {
        // The number is held as a double and has to be narrowed first, since eOzmFloat makes Set
        // read a float from the address.
        const float single = float(value.mNumbers[0]);
        OzmProperty property = OzmProperty::Create(&material, OzmFloatDT, name, name);
        if (property.IsValid()) property.Set(&single, eOzmFloat);
        break;
    }
    case OzmColladaParamValue::eFloat3:
    {
        const OzmDouble3 triple(value.mNumbers[0], value.mNumbers[1], value.mNumbers[2]);
        OzmProperty property = OzmProperty::Create(&material, OzmDouble3DT, name, name);
        if (property.IsValid()) property.Set(&triple, eOzmDouble3);
        break;
    }
    case OzmColladaParamValue::eFloat4x4:
    {
        OzmAMatrix matrix;
        // Written rows become the second index, as for the matrices of a skin: number 3 goes to
        // matrix[3][0], which puts the translation last.
        for (int k = 0; k < 16; ++k) matrix[k % 4][k / 4] = value.mNumbers[k];
        OzmProperty property = OzmProperty::Create(&material, OzmTransformMatrixDT, name, name);
        if (property.IsValid()) property.Set(&matrix, eOzmDouble4x4);
        break;
    }
    case OzmColladaParamValue::eString:
    {
        OzmProperty property = OzmProperty::Create(&material, OzmStringDT, name, name);
        if (property.IsValid()) property.Set(&value.mText, eOzmString);
        break;
    }
    case OzmColladaParamValue::eSurface:
    {
        OzmProperty property = OzmProperty::Create(&material, OzmDouble3DT, name, name);
        // The property exists even when the surface names no image; it then just has nothing
        // connected.
        if (!property.IsValid() || !value.mHasInit) return;
        OzmObject* image = GetObjectById(OzmColladaLibraries::eImage, value.mImage.Buffer());
        if (image && image->GetClassId().Is(OzmFileTexture::ClassId)) property.ConnectSrcObject(image);
        break;
    }
    case OzmColladaParamValue::eOther:
        break;
    }
}

// Folds the colour and amount of a transparency into one TransparentColor, by the opaque mode.
// False means there was neither a colour nor an amount; true is also returned for an invalid mode,
// which sets nothing.
bool OzmColladaSceneBuilder::ReadTransparency(const OzmColladaTransparency& transparency, OzmSurfaceMaterial& material)
{
    const OzmString& mode = transparency.mMode;
    const double* rgba = transparency.mRgba;
    const double amount = transparency.mAmount;
    const bool hasAmount = transparency.mHasAmount, hasColor = transparency.mHasColor;
    // Only a warning: the numbers are still converted below, and ReadEffect still connects the
    // texture.
    if (transparency.mHasTexture && mode != "RGB_ZERO")
    {
        OzmString text("Unsupported opaque mode for transparent texture: ");
        text += OzmColladaQuoted(mode.Buffer());
        mMessages.Warning(text.Buffer());
    }
    if (!hasColor && !hasAmount) return false;
    double color[3];
    if (mode == "A_ONE" || mode == "RGB_ONE")
    {
        const bool alpha = mode == "A_ONE";
        for (int c = 0; c < 3; ++c) color[c] = (hasColor ? 1.0 - (alpha ? rgba[3] : rgba[c]) : 1.0) * (1.0 - amount);
    }
    else if (mode == "A_ZERO" || mode == "RGB_ZERO")
    {
        const bool alpha = mode == "A_ZERO";
        // With A_ZERO, an alpha of 0.5 and an amount of 0.5 give 0.25 in all three components;
        // RGB_ZERO scales each component by itself.
        for (int c = 0; c < 3; ++c) color[c] = (alpha ? rgba[3] : rgba[c]) * amount;
    }
    else
    {
        OzmString text("Invalid opaque mode ");
        text += OzmColladaQuoted(mode.Buffer());
        mMessages.Warning(text.Buffer());
        return true;
    }
    SetDouble3(material, "TransparentColor", color);
    // The amount is already part of the colour, so a factor other than 1 would apply it twice.
    SetDouble(material, "TransparencyFactor", 1.0);
    return true;
}

// Gives a property the value of a channel, from one of three places: a parameter comes first, then
// a texture, then the channel's own number or colour.
void OzmColladaSceneBuilder::ReadColorOrTexture(const OzmColladaShadingChannel& channel, OzmProperty property)
{
    if (!property.IsValid()) return;
    const OzmDataType type = property.GetPropertyDataType();
    const bool isDouble = type == OzmDoubleDT;
    // Only double and colour properties are filled; for another type the addresses passed to Set
    // below would not fit.
    if (!isDouble && !(type == OzmColor3DT)) return;
    if (channel.mHasParam)
    {
        // A parameter that was not found leaves the default of the property, and a texture beside
        // it is not tried.
        if (!channel.mParamFound) return;
    }
    else if (channel.mHasTexture)
    {
        if (OzmFileTexture* file = ReadTexture(channel.mTexture)) property.ConnectSrcObject(file);
        return;
    }
    if (isDouble)
        property.Set(&channel.mFloat, eOzmDouble);
    else
    {
        const OzmDouble3 triple(channel.mColor[0], channel.mColor[1], channel.mColor[2]);
        property.Set(&triple, eOzmDouble3);
    }
}

// ---- Textures and images ---------------------------------------------------------------------

OzmFileTexture* OzmColladaSceneBuilder::ReadTexture(const OzmColladaTextureData& texture)
{
    OzmObject* object = GetObjectById(OzmColladaLibraries::eImage, texture.mImage.Buffer());
    if (!object || !object->GetClassId().Is(OzmFileTexture::ClassId)) return nullptr;
    OzmFileTexture* file = static_cast<OzmFileTexture*>(object);
    // The texture is shared by every use of the image id, so settings are applied to that one
    // object and the last use that has them decides. A use without them returns it unchanged.
    if (!texture.mHasVasko) return file;
    // Starting values for settings that are absent: they are applied after the loop too, and so
    // replace what an earlier use had set.
    OzmTexture::EWrapMode wrapU = OzmTexture::eRepeat, wrapV = OzmTexture::eRepeat;
    OzmTexture::EBlendMode blend = OzmTexture::eTranslucent;
    for (const OzmColladaTextureData::Setting& setting : texture.mSettings)
    {
        const OzmString& text = setting.mValue;
        if (setting.mName == "wrapU")
            wrapU = text == "FALSE" ? OzmTexture::eClamp : OzmTexture::eRepeat;
        else if (setting.mName == "wrapV")
            wrapV = text == "FALSE" ? OzmTexture::eClamp : OzmTexture::eRepeat;
        else if (setting.mName == "blend_mode")
        {
            // Text other than "NONE" blends additively, "ADD" silently and an unknown mode with a
            // warning.
            blend = text == "NONE" ? OzmTexture::eTranslucent : OzmTexture::eAdditive;
            if (text != "NONE" && text != "ADD")
            {
                OzmString warning("Texture blend mode not recognized: ");
                warning += text;
                mMessages.Warning(warning.Buffer());
            }
        }
        else
        {
            OzmString warning("This texture parameter not supported: ");
            warning += setting.mName;
            mMessages.Warning(warning.Buffer());
        }
    }
    file->SetWrapMode(wrapU, wrapV);
    file->SetBlendMode(blend);
    file->SetMaterialUse(OzmFileTexture::eModelMaterial);
    return file;
}

// Makes the file texture of an image. Both faults are tested before Create, so a failed image
// leaves no empty texture in the scene.
OzmFileTexture* OzmColladaSceneBuilder::ReadImage(const OzmColladaImageData& image)
{
    const char* id = image.mId.Buffer();
    if (!image.mHasInit)
    {
        OzmString text("Image ");
        text += id;
        text += " has no input file.";
        mMessages.Error(text.Buffer());
        return nullptr;
    }
    if (!image.mPathOk)
    {
        OzmString text("Image ");
        text += OzmColladaQuoted(id);
        text += " has an invalid file path: a broken or NUL %-escape.";
        mMessages.Error(text.Buffer());
        return nullptr;
    }
    const OzmString& path = image.mPath;
    OzmFileTexture* texture = OzmFileTexture::Create(mScene, "");
    OzmColladaSetObjectName(*texture, image.mName.Buffer(), id);
    const OzmString folder = OzmPathUtils::GetFolderName(mFileName.Buffer());
    // The path is joined to the folder of the document for the file name, while the relative name
    // keeps the path as the document gives it, only cleaned.
    texture->SetFileName(OzmPathUtils::Bind(folder.Buffer(), path.Buffer(), true).Buffer());
    texture->SetRelativeFileName(OzmPathUtils::Clean(path.Buffer()).Buffer());
    return texture;
}
