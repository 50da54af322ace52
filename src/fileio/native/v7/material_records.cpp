// Version-7 "Material" records: the record version, the shading model that
// tells a reader which material class to make, the multi-layer flag and the
// properties, among them the flat legacy values older readers look for.

#include <cstring>
#include <type_traits>

#include "fileio/native/ozm_io.h"
#include "fileio/native/v7/reader_ozm7_impl.h"
#include "fileio/native/v7/writer_ozm7_impl.h"
#include "geometry/surface_material.h"
#include "objects/manager.h"
#include "objects/status.h"
#include "platform/text_case.h"

namespace {
constexpr int kMaterialVersion = 102;

// The class a material record makes when it refers to no other material;
// invalid when the hint names a class that is not a material. named: the
// hint names no class at all, and a plain material keeps it as its model.
OzmClassId MaterialClass(const OzmManager& manager, const char* hint, bool& named)
{
    named = false;
    // An application's own material definition takes every material record.
    OzmClassId custom = manager.FindClass("QURNSurfaceMaterialDefinition");
    if (custom.IsValid()) return custom.Is(OzmSurfaceMaterial::ClassId) ? custom : OzmClassId();
    if (OzmPlatformCompareNoCase(hint, "Phong") == 0 || OzmPlatformCompareNoCase(hint, "Blinn") == 0)
        return OzmSurfacePhong::ClassId;
    if (OzmPlatformCompareNoCase(hint, "Lambert") == 0) return OzmSurfaceLambert::ClassId;
    // A class named by its own name, or by the sub-type it registered for the file.
    OzmClassId found = manager.FindClass(hint);
    if (!found.IsValid() && *hint) found = manager.FindOzmFileClass("Material", hint);
    if (found.IsValid()) return found.Is(OzmSurfaceMaterial::ClassId) ? found : OzmClassId();
    named = true;
    return OzmSurfaceMaterial::ClassId;
}

// One flat value older readers look for: a colour times its factor, or a
// single value, computed from the current properties.
struct LegacyValue
{
    const char* mName;
    const char* mColor;   // null for a value of one property
    const char* mFactor;  // null for a colour alone
    bool mPhongOnly;
};

// In the order the properties are added.
const LegacyValue kLegacyValues[] = {
    {"Emissive", "EmissiveColor", "EmissiveFactor", false},
    {"Ambient", "AmbientColor", "AmbientFactor", false},
    {"Diffuse", "DiffuseColor", "DiffuseFactor", false},
    {"Specular", "SpecularColor", "SpecularFactor", true},
    {"Shininess", nullptr, "ShininessExponent", true},
    {"Opacity", "TransparentColor", "TransparencyFactor", false},
    {"Reflectivity", "ReflectionColor", "ReflectionFactor", true},
};

OzmDouble3 ColorOf(const OzmObject& material, const char* name)
{
    OzmDouble3 value(0.0, 0.0, 0.0);
    if (name) material.FindProperty(name).Get(&value, eOzmDouble3);
    return value;
}

double FactorOf(const OzmObject& material, const char* name)
{
    double value = 0.0;
    material.FindProperty(name).Get(&value, eOzmDouble);
    return value;
}

// The legacy values live only while the record is written: the guard
// removes them on every way out, a failed or cancelled write included.
class LegacyProperties
{
public:
    explicit LegacyProperties(OzmSurfaceMaterial& material) : mMaterial(material) {}
    ~LegacyProperties()
    {
        for (int i = 0; i < mCount; ++i) mAdded[i].Destroy();
    }
    LegacyProperties(const LegacyProperties&) = delete;
    LegacyProperties& operator=(const LegacyProperties&) = delete;

    void Add(const OzmSurfaceMaterial* same)
    {
        const bool phong = mMaterial.Is(OzmSurfacePhong::ClassId);
        if (!mMaterial.Is(OzmSurfaceLambert::ClassId)) return;
        for (const LegacyValue& legacy : kLegacyValues)
        {
            if (legacy.mPhongOnly && !phong) continue;
            const OzmDouble3 color = ColorOf(mMaterial, legacy.mColor);
            const double factor = FactorOf(mMaterial, legacy.mFactor);
            // What an instance shares with its material stays with that material.
            if (same && same->GetClassId() == mMaterial.GetClassId() && color == ColorOf(*same, legacy.mColor) &&
                factor == FactorOf(*same, legacy.mFactor))
            {
                OzmProperty own = mMaterial.FindProperty(legacy.mName);
                if (own.IsValid()) own.Destroy();
                continue;
            }
            OzmProperty property;
            if (std::strcmp(legacy.mName, "Shininess") == 0)
                property = Make(legacy.mName, OzmDoubleDT, factor);
            else if (std::strcmp(legacy.mName, "Opacity") == 0)
                property = Make(legacy.mName, OzmDoubleDT, 1.0 - (color[0] + color[1] + color[2]) / 3.0 * factor);
            else if (std::strcmp(legacy.mName, "Reflectivity") == 0)
                property = Make(legacy.mName, OzmDoubleDT, (color[0] + color[1] + color[2]) / 3.0 * factor);
            else
                property = Make(legacy.mName, OzmDouble3DT,
                                OzmDouble3(color[0] * factor, color[1] * factor, color[2] * factor));
            if (property.IsValid()) mAdded[mCount++] = property;
        }
    }

private:
    template <class T>
    OzmProperty Make(const char* name, const OzmDataType& type, const T& value)
    {
        OzmProperty property = OzmProperty::Create(mMaterial.RootProperty, type, name, "", true, nullptr);
        if (property.IsValid()) property.Set(&value, std::is_same_v<T, double> ? eOzmDouble : eOzmDouble3, false);
        return property;
    }

    OzmSurfaceMaterial& mMaterial;
    OzmProperty mAdded[sizeof(kLegacyValues) / sizeof(kLegacyValues[0])];
    int mCount = 0;
};

// Materials of files before the current record version keep flat values;
// they become the colour with a factor of 1 (names compared without case).
void ConvertLegacyValues(OzmSurfaceMaterial& material)
{
    if (!material.Is(OzmSurfaceLambert::ClassId)) return;
    const bool phong = material.Is(OzmSurfacePhong::ClassId);
    auto colour = [&](const char* legacy, const char* color, const char* factor) {
        OzmProperty found = material.FindProperty(legacy, false);
        OzmDouble3 value;
        if (!found.IsValid() || !found.Get(&value, eOzmDouble3)) return;
        material.FindProperty(color).Set(&value, eOzmDouble3);
        const double one = 1.0;
        material.FindProperty(factor).Set(&one, eOzmDouble);
    };
    auto single = [&](const char* legacy, const char* target, bool inverted) {
        OzmProperty found = material.FindProperty(legacy, false);
        double value = 0.0;
        if (!found.IsValid() || !found.Get(&value, eOzmDouble)) return;
        if (inverted) value = 1.0 - value;
        material.FindProperty(target).Set(&value, eOzmDouble);
    };
    colour("Emissive", "EmissiveColor", "EmissiveFactor");
    colour("Ambient", "AmbientColor", "AmbientFactor");
    colour("Diffuse", "DiffuseColor", "DiffuseFactor");
    single("Opacity", "TransparencyFactor", true);
    if (!phong) return;
    colour("Specular", "SpecularColor", "SpecularFactor");
    single("Shininess", "ShininessExponent", false);
    single("Reflectivity", "ReflectionFactor", false);
}
}  // namespace

// ---- Reading -------------------------------------------------------------------

void OzmReaderOzm7Impl::ReadMaterialRecord(OzmObject* container, const char* subType, const char* name, OzmInt64 id,
                                           OzmObject* referenced)
{
    if (!container || mObjects.count(id)) return;
    const int version = mIO.ReadFieldInt("Version", 100);
    // The record's sub-type, else its "ShadingModel", names the kind.
    OzmString hint(subType ? subType : "");
    if (hint.IsEmpty()) hint = mIO.ReadFieldString("ShadingModel", "Phong");
    if (referenced && !referenced->Is(OzmSurfaceMaterial::ClassId)) referenced = nullptr;
    // An instance of another material is a reference clone of it, whatever the hint says.
    OzmClassId classId = OzmSurfaceMaterial::ClassId;
    bool named = false;
    if (!referenced) classId = MaterialClass(mManager, hint.Buffer(), named);
    if (!classId.IsValid()) return;
    bool cloned = false;
    OzmObject* object = OzmCreateFromTemplate(&mManager, name, referenced, classId, &mTemplates, &cloned);
    if (!object) return;
    if (!object->Is(OzmSurfaceMaterial::ClassId))
    {
        if (object != referenced) object->Destroy();
        return;
    }
    MapObject(id, object);
    container->ConnectSrcObject(object);
    OzmSurfaceMaterial& material = *static_cast<OzmSurfaceMaterial*>(object);
    // The record holds the model lower-cased: a model equal to the class's
    // but for case ("Unknown") keeps the class's spelling.
    if (named && OzmPlatformCompareNoCase(material.ShadingModel.Get().Buffer(), hint.Buffer()) != 0)
        material.ShadingModel.Set(&hint, eOzmString);
    // A reference clone without the field shares its material's flag.
    if (!referenced || mIO.GetFieldInstanceCount("MultiLayer") > 0)
    {
        const bool multiLayer = mIO.ReadFieldInt("MultiLayer", 0) != 0;
        material.MultiLayer.Set(&multiLayer, eOzmBool);
    }
    ReadObjectProperties(object);
    if (version < kMaterialVersion) ConvertLegacyValues(material);
}

// ---- Writing -------------------------------------------------------------------

void OzmWriterOzm7Impl::WriteMaterial(OzmObject* object)
{
    OzmSurfaceMaterial& material = *static_cast<OzmSurfaceMaterial*>(object);
    OzmObject* reference = object->GetReferenceTo();
    const OzmSurfaceMaterial* same = OzmCast<OzmSurfaceMaterial>(reference);
    WriteObjectHeaderWithType(object, object->GetInstanceClassId().GetOzmFileTypeName(true));
    mIO.BeginBlockWrite();
    mIO.WriteFieldInt("Version", kMaterialVersion);
    // What an instance shares with its material is left to the material.
    const OzmString model = material.ShadingModel.Get();
    if (!same || model != same->ShadingModel.Get()) mIO.WriteFieldString("ShadingModel", model.Lower().Buffer());
    const bool multiLayer = material.MultiLayer.Get();
    if (!same || multiLayer != same->MultiLayer.Get()) mIO.WriteFieldInt("MultiLayer", multiLayer ? 1 : 0);
    LegacyProperties legacy(material);
    legacy.Add(same);
    WriteObjectProperties(object);
    mIO.EndBlockWrite();
    mIO.EndFieldWrite();
}
