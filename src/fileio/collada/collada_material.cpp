// Materials, effects and images of a Collada document: a <material> with
// the effect it instances becomes one lambert or phong material of its own,
// an <image> one file texture kept per id, and a <texture> of an effect
// connects that texture to the property of its channel.

#include <cctype>
#include <cstring>

#include "base/path_utils.h"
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
bool SameNoCase(const char* a, const char* b)
{
    for (; *a && *b; ++a, ++b)
        if (std::toupper(static_cast<unsigned char>(*a)) != std::toupper(static_cast<unsigned char>(*b))) return false;
    return *a == *b;
}

// The first token of the element's text, upper-cased.
OzmString UpperToken(OzmXmlElement element)
{
    const std::string_view token = OzmColladaFirstToken(element.Text());
    OzmString text(token.data(), token.size());
    char* p = text.Buffer();
    for (size_t i = 0; p && i < text.GetLen(); ++i) p[i] = char(std::toupper(static_cast<unsigned char>(p[i])));
    return text;
}

OzmString FirstToken(OzmXmlElement element)
{
    const std::string_view token = OzmColladaFirstToken(element.Text());
    return OzmString(token.data(), token.size());
}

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

// ---- Parameter scopes -----------------------------------------------------------------

void OzmColladaParamStack::Push(OzmXmlElement element)
{
    int newCount = 0, setCount = 0;
    for (OzmXmlElement child = element ? element.FirstChild() : OzmXmlElement(); child; child = child.Next())
    {
        if (child.Is("newparam"))
        {
            mNewParams.Add(child);
            ++newCount;
        }
        else if (child.Is("setparam"))
        {
            mSetParams.Add(child);
            ++setCount;
        }
    }
    mNewCounts.Add(newCount);
    mSetCounts.Add(setCount);
}

void OzmColladaParamStack::Pop()
{
    const int last = mNewCounts.GetCount() - 1;
    if (last < 0) return;
    mNewParams.Resize(mNewParams.GetCount() - mNewCounts.GetAt(last));
    mSetParams.Resize(mSetParams.GetCount() - mSetCounts.GetAt(last));
    mNewCounts.RemoveLast();
    mSetCounts.RemoveLast();
}

OzmXmlElement OzmColladaParamStack::FindNewParam(const char* sid) const
{
    for (int i = mNewParams.GetCount() - 1; sid && i >= 0; --i)
        if (std::strcmp(OzmColladaAttr(mNewParams.GetAt(i), "sid"), sid) == 0) return mNewParams.GetAt(i);
    return OzmXmlElement();
}

OzmXmlElement OzmColladaParamStack::GetSetParam(int index) const
{
    return index >= 0 && index < mSetParams.GetCount() ? mSetParams.GetAt(index) : OzmXmlElement();
}

OzmXmlElement OzmColladaParamStack::FindSetParam(const char* ref) const
{
    for (int i = mSetParams.GetCount() - 1; ref && i >= 0; --i)
        if (std::strcmp(OzmColladaAttr(mSetParams.GetAt(i), "ref"), ref) == 0) return mSetParams.GetAt(i);
    return OzmXmlElement();
}

// ---- Lookup and binding -----------------------------------------------------------------

OzmObject* OzmColladaSceneBuilder::GetObjectById(const char* elementName, const char* id)
{
    Entry* entry = FindEntry(id);
    if (!entry || !entry->mElement.Is(elementName))
    {
        OzmString text("No <");
        text += elementName;
        text += "> element with ID ";
        text += OzmColladaQuoted(id);
        text += " exists.";
        mMessages.Error(text.Buffer());
        return nullptr;
    }
    if (entry->mObject) return entry->mObject;
    OzmObject* object = nullptr;
    if (std::strcmp(elementName, "material") == 0)
        object = ReadMaterial(entry->mElement);
    else if (std::strcmp(elementName, "image") == 0)
        object = ReadImage(entry->mElement);
    else if (std::strcmp(elementName, "camera") == 0)
        object = ReadCamera(entry->mElement);
    else if (std::strcmp(elementName, "light") == 0)
        object = ReadLight(entry->mElement);
    // A null result is read again at the next request.
    entry->mObject = object;
    return object;
}

void OzmColladaSceneBuilder::ImportBindMaterial(OzmNode& node, OzmXmlElement instance, OzmArray<const char*>& symbols)
{
    symbols.Clear();
    const OzmXmlElement bind = instance.FirstChild("bind_material");
    OzmXmlElement technique = bind ? bind.FirstChild("technique_common") : OzmXmlElement();
    if (bind && !technique) technique = bind.FirstChild("technique");
    if (!technique) return;
    node.RemoveAllMaterials();
    for (OzmXmlElement binding = technique.FirstChild("instance_material"); binding;
         binding = binding.Next("instance_material"))
    {
        const char* target = OzmColladaAttr(binding, "target");
        const char* hash = std::strchr(target, '#');
        OzmObject* object = GetObjectById("material", hash ? hash + 1 : target);
        if (!object || !object->GetClassId().Is(OzmSurfaceMaterial::ClassId)) continue;
        node.AddMaterial(static_cast<OzmSurfaceMaterial*>(object));
        symbols.Add(OzmColladaAttr(binding, "symbol"));
    }
}

// ---- Materials and effects ------------------------------------------------------------------

OzmSurfaceMaterial* OzmColladaSceneBuilder::ReadMaterial(OzmXmlElement element)
{
    const char* name = OzmColladaAttr(element, "name");
    const char* id = OzmColladaAttr(element, "id");
    const OzmXmlElement instance = element.FirstChild("instance_effect");
    if (!instance)
    {
        OzmString text("No <instance_effect> element found for the <material> element with ID ");
        text += OzmColladaQuoted(id);
        mMessages.Error(text.Buffer());
        return nullptr;
    }
    const OzmString effectId = OzmColladaUrlId(OzmColladaAttr(instance, "url"));
    Entry* entry = FindEntry(effectId.Buffer());
    if (!entry || !entry->mElement.Is("effect"))
    {
        OzmString text("No <effect> element with ID ");
        text += OzmColladaQuoted(effectId.Buffer());
        text += " exists.";
        mMessages.Error(text.Buffer());
        return nullptr;
    }
    // Every material reads its effect with its own setparams: two materials
    // of one effect stay two objects.
    mParams.Push(instance);
    OzmSurfaceMaterial* material = ReadEffect(entry->mElement, name);
    mParams.Pop();
    if (!material) return nullptr;
    OzmColladaSetObjectName(*material, name, id);
    if (OzmObject* implementation = material->GetCurrentImplementation())
        OzmColladaSetObjectName(*implementation, name, id);
    return material;
}

OzmSurfaceMaterial* OzmColladaSceneBuilder::ReadEffect(OzmXmlElement effect, const char* /*materialName*/)
{
    // A shader imported through an FX Composer extra.
    if (const OzmXmlElement extra = effect.FirstChild("extra");
        extra && std::strcmp(OzmColladaAttr(extra, "type"), "import") == 0)
        for (OzmXmlElement technique = extra.FirstChild("technique"); technique;
             technique = technique.Next("technique"))
            if (std::strcmp(OzmColladaAttr(technique, "profile"), "NVIDIA_FXCOMPOSER") == 0)
                return ReadShaderEffect(effect, technique);
    const OzmXmlElement profile = effect.FirstChild("profile_COMMON");
    const OzmXmlElement technique = profile ? profile.FirstChild("technique") : OzmXmlElement();
    OzmXmlElement shading = technique ? technique.FirstChild() : OzmXmlElement();
    // Skip what the technique may hold before its shading element.
    while (shading && (shading.Is("asset") || shading.Is("image") || shading.Is("newparam") || shading.Is("extra")))
        shading = shading.Next();
    if (!shading) return nullptr;

    const char* model = shading.Name();
    OzmSurfaceMaterial* material = nullptr;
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
    // Parameters resolve innermost first: technique, profile, effect.
    mParams.Push(effect);
    mParams.Push(profile);
    mParams.Push(technique);
    ReadTransparency(shading, *material);
    for (OzmXmlElement child = shading.FirstChild(); child; child = child.Next())
    {
        if (child.Is("transparent"))
        {
            if (const OzmXmlElement texture = child.FirstChild("texture"))
                if (OzmFileTexture* file = ReadTexture(texture))
                    material->FindProperty("TransparentColor").ConnectSrcObject(file);
            continue;
        }
        if (child.Is("transparency") || child.Is("index_of_refraction")) continue;
        const Channel* channel = nullptr;
        for (const Channel& row : kChannels)
            if (child.Is(row.mElement)) channel = &row;
        const char* property = channel ? (lambert ? channel->mLambert : channel->mPhong) : nullptr;
        if (!property)
        {
            OzmString text("Material parameter not supported: ");
            text += child.Name();
            mMessages.Warning(text.Buffer());
            continue;
        }
        if (!*property) continue;  // ignored by a lambert
        ReadColorOrTexture(child, material->FindProperty(property));
        if (channel->mFactor) SetDouble(*material, channel->mFactor, 1.0);
    }
    mParams.Pop();
    mParams.Pop();
    mParams.Pop();
    return material;
}

namespace {
void SetText(OzmProperty& property, const char* text)
{
    const OzmString value(text);
    property.Set(&value, eOzmString);
}
}  // namespace

OzmSurfaceMaterial* OzmColladaSceneBuilder::ReadShaderEffect(OzmXmlElement, OzmXmlElement technique)
{
    const OzmXmlElement import = technique.FirstChild("import");
    if (!import) return nullptr;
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
        const char* url = OzmColladaAttr(import, "url");
        if (OzmPathUtils::IsRelative(url))
            SetText(root->DescRelativeURL,
                    OzmPathUtils::Bind(OzmPathUtils::GetFolderName(mFileName.Buffer()).Buffer(), url).Buffer());
        else
            SetText(root->DescAbsoluteURL, url);
    }
    // Every open <setparam>, oldest first.
    for (int i = 0; i < mParams.GetSetParamCount(); ++i)
    {
        const OzmXmlElement setParam = mParams.GetSetParam(i);
        const char* ref = OzmColladaAttr(setParam, "ref");
        for (OzmXmlElement value = setParam.FirstChild(); value; value = value.Next())
            ReadParamValue(*material, ref, value);
        if (!root) continue;
        OzmBindingTableEntry& entry = root->AddNewEntry();
        entry.SetSource(ref);
        entry.SetEntryType("OzmPropertyEntry", true);
        entry.SetDestination(ref);
        entry.SetEntryType("OzmSemanticEntry", false);
    }
    return material;
}

void OzmColladaSceneBuilder::ReadParamValue(OzmSurfaceMaterial& material, const char* name, OzmXmlElement value)
{
    if (!*name) return;
    if (value.Is("int"))
    {
        int number = 0;
        bool overflow = false;
        const std::string_view text = value.Text();
        if (!OzmColladaReadInt(text.data(), text.data() + text.size(), number, overflow) || overflow) number = 0;
        OzmProperty property = OzmProperty::Create(&material, OzmIntDT, name, name);
        if (property.IsValid()) property.Set(&number, eOzmInt);
    }
    else if (value.Is("float"))
    {
        double number = 0.0;
        OzmColladaReadNumbers(value, &number, 1);
        const float single = float(number);
        OzmProperty property = OzmProperty::Create(&material, OzmFloatDT, name, name);
        if (property.IsValid()) property.Set(&single, eOzmFloat);
    }
    else if (value.Is("float3"))
    {
        double numbers[3] = {0.0, 0.0, 0.0};
        OzmColladaReadNumbers(value, numbers, 3);
        const OzmDouble3 triple(numbers[0], numbers[1], numbers[2]);
        OzmProperty property = OzmProperty::Create(&material, OzmDouble3DT, name, name);
        if (property.IsValid()) property.Set(&triple, eOzmDouble3);
    }
    else if (value.Is("float4x4"))
    {
        double numbers[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
        OzmColladaReadNumbers(value, numbers, 16);
        OzmAMatrix matrix;
        for (int k = 0; k < 16; ++k) matrix[k % 4][k / 4] = numbers[k];
        OzmProperty property = OzmProperty::Create(&material, OzmTransformMatrixDT, name, name);
        if (property.IsValid()) property.Set(&matrix, eOzmDouble4x4);
    }
    else if (value.Is("string"))
    {
        const std::string_view text = value.Text();
        const OzmString string(text.data(), text.size());
        OzmProperty property = OzmProperty::Create(&material, OzmStringDT, name, name);
        if (property.IsValid()) property.Set(&string, eOzmString);
    }
    else if (value.Is("surface"))
    {
        OzmProperty property = OzmProperty::Create(&material, OzmDouble3DT, name, name);
        const OzmXmlElement init = value.FirstChild("init_from");
        if (!property.IsValid() || !init) return;
        const OzmString imageId = FirstToken(init);
        OzmObject* image = GetObjectById("image", imageId.Buffer());
        if (image && image->GetClassId().Is(OzmFileTexture::ClassId)) property.ConnectSrcObject(image);
    }
}

bool OzmColladaSceneBuilder::ReadTransparency(OzmXmlElement shading, OzmSurfaceMaterial& material)
{
    OzmString mode("A_ONE");
    double rgba[4] = {1.0, 1.0, 1.0, 1.0};
    double amount = 1.0;
    bool hasAmount = false, hasColor = false;
    if (const OzmXmlElement transparency = shading.FirstChild("transparency"))
    {
        hasAmount = true;
        const OzmXmlElement value = transparency.FirstChild("float");
        if (OzmColladaReadNumbers(value ? value : transparency, &amount, 1) != 1) amount = 0.0;
    }
    if (const OzmXmlElement transparent = shading.FirstChild("transparent"))
    {
        if (*OzmColladaAttr(transparent, "opaque")) mode = OzmColladaAttr(transparent, "opaque");
        if (const OzmXmlElement color = transparent.FirstChild("color"))
        {
            OzmColladaReadNumbers(color, rgba, 4);
            hasColor = true;
        }
        if (transparent.FirstChild("texture") && mode != "RGB_ZERO")
        {
            OzmString text("Unsupported opaque mode for transparent texture: ");
            text += OzmColladaQuoted(mode.Buffer());
            mMessages.Warning(text.Buffer());
        }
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
    SetDouble(material, "TransparencyFactor", 1.0);
    return true;
}

void OzmColladaSceneBuilder::ReadColorOrTexture(OzmXmlElement channel, OzmProperty property)
{
    if (!property.IsValid()) return;
    const OzmDataType type = property.GetPropertyDataType();
    const bool isDouble = type == OzmDoubleDT;
    if (!isDouble && !(type == OzmColor3DT)) return;
    OzmXmlElement value;
    if (const OzmXmlElement param = channel.FirstChild("param"))
    {
        const char* ref = OzmColladaAttr(param, "ref");
        const OzmXmlElement newParam = mParams.FindNewParam(ref);
        if (!newParam) return;
        const OzmXmlElement setParam = mParams.FindSetParam(ref);
        const OzmXmlElement holder = setParam ? setParam : newParam;
        value = holder.FirstChild(isDouble ? "float" : "float4");
        if (!value && !isDouble) value = holder.FirstChild("float3");
    }
    else if (const OzmXmlElement texture = channel.FirstChild("texture"))
    {
        if (OzmFileTexture* file = ReadTexture(texture)) property.ConnectSrcObject(file);
        return;
    }
    else
        value = channel.FirstChild(isDouble ? "float" : "color");
    double numbers[3] = {0.0, 0.0, 0.0};
    if (value) OzmColladaReadNumbers(value, numbers, isDouble ? 1 : 3);
    if (isDouble)
        property.Set(&numbers[0], eOzmDouble);
    else
    {
        const OzmDouble3 triple(numbers[0], numbers[1], numbers[2]);
        property.Set(&triple, eOzmDouble3);
    }
}

// ---- Textures and images ---------------------------------------------------------------------

OzmFileTexture* OzmColladaSceneBuilder::ReadTexture(OzmXmlElement texture)
{
    OzmString imageId(OzmColladaAttr(texture, "texture"));
    // A sampler names a surface, whose <init_from> names the image; a
    // texture may also name the image itself.
    if (const OzmXmlElement sampler = mParams.FindNewParam(imageId.Buffer()))
    {
        const OzmXmlElement sampler2D = sampler.FirstChild("sampler2D");
        const OzmXmlElement source = sampler2D ? sampler2D.FirstChild("source") : OzmXmlElement();
        const OzmString surfaceSid = source ? FirstToken(source) : OzmString();
        if (const OzmXmlElement surfaceParam = mParams.FindNewParam(surfaceSid.Buffer()))
        {
            const OzmXmlElement surface = surfaceParam.FirstChild("surface");
            const OzmXmlElement init = surface ? surface.FirstChild("init_from") : OzmXmlElement();
            if (init) imageId = FirstToken(init);
        }
    }
    OzmObject* object = GetObjectById("image", imageId.Buffer());
    if (!object || !object->GetClassId().Is(OzmFileTexture::ClassId)) return nullptr;
    OzmFileTexture* file = static_cast<OzmFileTexture*>(object);

    const OzmXmlElement extra = texture.FirstChild("extra");
    OzmXmlElement technique = extra ? extra.FirstChild("technique") : OzmXmlElement();
    while (technique && std::strcmp(OzmColladaAttr(technique, "profile"), "VASKO") != 0)
        technique = technique.Next("technique");
    if (!technique) return file;
    OzmTexture::EWrapMode wrapU = OzmTexture::eRepeat, wrapV = OzmTexture::eRepeat;
    OzmTexture::EBlendMode blend = OzmTexture::eTranslucent;
    for (OzmXmlElement child = technique.FirstChild(); child; child = child.Next())
    {
        const OzmString text = UpperToken(child);
        if (child.Is("wrapU"))
            wrapU = text == "FALSE" ? OzmTexture::eClamp : OzmTexture::eRepeat;
        else if (child.Is("wrapV"))
            wrapV = text == "FALSE" ? OzmTexture::eClamp : OzmTexture::eRepeat;
        else if (child.Is("blend_mode"))
        {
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
            warning += child.Name();
            mMessages.Warning(warning.Buffer());
        }
    }
    file->SetWrapMode(wrapU, wrapV);
    file->SetBlendMode(blend);
    file->SetMaterialUse(OzmFileTexture::eModelMaterial);
    return file;
}

OzmFileTexture* OzmColladaSceneBuilder::ReadImage(OzmXmlElement image)
{
    const char* id = OzmColladaAttr(image, "id");
    const char* name = OzmColladaAttr(image, "name");
    const OzmXmlElement init = image.FirstChild("init_from");
    if (!init)
    {
        OzmString text("Image ");
        text += id;
        text += " has no input file.";
        mMessages.Error(text.Buffer());
        return nullptr;
    }
    OzmString path;
    if (!OzmColladaDecodeUri(OzmColladaTrim(init.Text()), path))
    {
        OzmString text("Image ");
        text += OzmColladaQuoted(id);
        text += " has an invalid file path: a broken or NUL %-escape.";
        mMessages.Error(text.Buffer());
        return nullptr;
    }
    // "file:///tex/a.png" names /tex/a.png, "file:///C:/a.png" names C:/a.png.
    if (path.Find("file://") == 0)
    {
        path = path.Mid(7);
        const char* text = path.Buffer();
        if (text[0] == '/' && text[1] && (text[2] == ':' || text[2] == '|')) path = path.Mid(1);
    }
    OzmFileTexture* texture = OzmFileTexture::Create(mScene, "");
    OzmColladaSetObjectName(*texture, name, id);
    const int bar = path.Find("|");
    if (bar >= 0) path.Buffer()[bar] = ':';
    const OzmString folder = OzmPathUtils::GetFolderName(mFileName.Buffer());
    texture->SetFileName(OzmPathUtils::Bind(folder.Buffer(), path.Buffer(), true).Buffer());
    texture->SetRelativeFileName(OzmPathUtils::Clean(path.Buffer()).Buffer());
    return texture;
}
