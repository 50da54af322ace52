/*
 * Chooses the class for a material record, reads and writes its shading model and layer flag, and
 * translates between split properties (a colour and a factor) and older flat values that hold both
 * in one. OzmConvertLegacyMaterialValues folds flat values into the split properties. In the other
 * direction an OzmLegacyMaterialValues object puts flat values on the material through Add, and
 * its destructor undoes that, so they last only as long as the object. Where a second material is
 * given as "same", whatever equals it is left out.
 */
#include "fileio/native/records/material_fields.h"

#include <cstring>

#include "fileio/native/codec/ozm_io.h"
#include "geometry/surface_material.h"
#include "objects/manager.h"
#include "platform/text_case.h"

namespace {
// One flat value: a colour times its factor, or a single value.
struct LegacyValue
{
    // Add picks the formula by comparing this text, so a row renamed only here would fall through
    // to the plain colour case.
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
    // The zeros remain for a row without a colour, so Add finds such colours equal on both
    // materials and only the factor decides.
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
}  // namespace

OzmClassId OzmMaterialRecordClass(const OzmManager& manager, const char* hint, bool& named)
{
    named = false;
    // An application's own material definition takes every material record.
    OzmClassId custom = manager.FindClass("QURNSurfaceMaterialDefinition");
    // An invalid id means that the class exists but is no surface material; the hint is not tried
    // after that.
    if (custom.IsValid()) return custom.Is(OzmSurfaceMaterial::ClassId) ? custom : OzmClassId();
    // Letter case is ignored because OzmWriteMaterialFields writes the model lower-cased. "Blinn"
    // shares the Phong class.
    if (OzmPlatformCompareNoCase(hint, "Phong") == 0 || OzmPlatformCompareNoCase(hint, "Blinn") == 0)
        return OzmSurfacePhong::ClassId;
    if (OzmPlatformCompareNoCase(hint, "Lambert") == 0) return OzmSurfaceLambert::ClassId;
    // A class named by its own name, or by the sub-type it registered for the file.
    OzmClassId found = manager.FindClass(hint);
    // The hint is dereferenced here, so it must not be null; an empty one skips the sub-type
    // lookup.
    if (!found.IsValid() && *hint) found = manager.FindOzmFileClass("Material", hint);
    if (found.IsValid()) return found.Is(OzmSurfaceMaterial::ClassId) ? found : OzmClassId();
    // Reached only when no class matched. OzmReadMaterialFields uses such a flag to keep the hint
    // as the shading model's name.
    named = true;
    return OzmSurfaceMaterial::ClassId;
}

void OzmReadMaterialFields(OzmIO& io, OzmSurfaceMaterial& material, const OzmString& hint, bool named, bool referenced)
{
    // The record holds the model lower-cased: a model equal to the class's
    // but for case ("Unknown") keeps the class's spelling.
    if (named && OzmPlatformCompareNoCase(material.ShadingModel.Get().Buffer(), hint.Buffer()) != 0)
        material.ShadingModel.Set(&hint, eOzmString);
    // For a referenced material an absent field leaves MultiLayer untouched; otherwise absence is
    // stored as false.
    if (!referenced || io.GetFieldInstanceCount("MultiLayer") > 0)
    {
        const bool multiLayer = io.ReadFieldInt("MultiLayer", 0) != 0;
        material.MultiLayer.Set(&multiLayer, eOzmBool);
    }
}

void OzmWriteMaterialFields(OzmIO& io, const OzmSurfaceMaterial& material, const OzmSurfaceMaterial* same)
{
    io.WriteFieldInt("Version", kOzmMaterialRecordVersion);
    const OzmString model = material.ShadingModel.Get();
    // Only differences from same are written; with same null both fields go out.
    if (!same || model != same->ShadingModel.Get()) io.WriteFieldString("ShadingModel", model.Lower().Buffer());
    const bool multiLayer = material.MultiLayer.Get();
    if (!same || multiLayer != same->MultiLayer.Get()) io.WriteFieldInt("MultiLayer", multiLayer ? 1 : 0);
}

void OzmConvertLegacyMaterialValues(OzmSurfaceMaterial& material)
{
    // A Phong value is converted only for a class that passes both this test and the next.
    if (!material.Is(OzmSurfaceLambert::ClassId)) return;
    const bool phong = material.Is(OzmSurfacePhong::ClassId);
    auto colour = [&](const char* legacy, const char* color, const char* factor) {
        OzmProperty found = material.FindProperty(legacy, false);
        OzmDouble3 value;
        if (!found.IsValid() || !found.Get(&value, eOzmDouble3)) return;
        material.FindProperty(color).Set(&value, eOzmDouble3);
        // The flat colour already contains its factor, so the factor becomes 1 to keep the
        // product: a flat 0.4 gives 0.4 times 1.
        const double one = 1.0;
        material.FindProperty(factor).Set(&one, eOzmDouble);
    };
    auto single = [&](const char* legacy, const char* target, bool inverted) {
        OzmProperty found = material.FindProperty(legacy, false);
        double value = 0.0;
        if (!found.IsValid() || !found.Get(&value, eOzmDouble)) return;
        // Opacity and transparency are complements: an opacity of 0.75 becomes a factor of 0.25.
        // The transparent colour is not changed.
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

OzmLegacyMaterialValues::~OzmLegacyMaterialValues()
{
    // Properties that Put created are destroyed, and those the material already had get their
    // earlier value back. The material must therefore still exist at this point.
    for (int i = 0; i < mCount; ++i)
    {
        Slot& slot = mSlots[i];
        if (!slot.mKept)
            slot.mProperty.Destroy();
        else if (slot.mSingle)
            slot.mProperty.Set(&slot.mValue[0], eOzmDouble, false);
        else
        {
            const OzmDouble3 value(slot.mValue[0], slot.mValue[1], slot.mValue[2]);
            slot.mProperty.Set(&value, eOzmDouble3, false);
        }
    }
}

void OzmLegacyMaterialValues::Put(const char* name, bool single, const double* value)
{
    bool found = false;
    OzmProperty property =
        OzmProperty::Create(mMaterial.RootProperty, single ? OzmDoubleDT : OzmDouble3DT, name, "", true, &found);
    if (!property.IsValid()) return;
    // The slot is filled in but not yet claimed: an early return below leaves mCount alone, so the
    // next Put reuses it and the destructor ignores it.
    Slot& slot = mSlots[mCount];
    slot.mProperty = property;
    slot.mSingle = single;
    slot.mKept = found;
    if (found)
    {
        // A property of the name the material had: written with the value
        // an older reader expects only when it holds that kind of value.
        if (property.GetPropertyDataType() != (single ? OzmDoubleDT : OzmDouble3DT)) return;
        OzmDouble3 before(0.0, 0.0, 0.0);
        if (single)
            property.Get(&slot.mValue[0], eOzmDouble);
        else if (property.Get(&before, eOzmDouble3))
            for (int i = 0; i < 3; ++i) slot.mValue[i] = before[i];
    }
    // Claimed only after the earlier value has been saved and before the new one is set, so that
    // the destructor can restore it.
    ++mCount;
    if (single)
        property.Set(value, eOzmDouble, false);
    else
    {
        const OzmDouble3 colour(value[0], value[1], value[2]);
        property.Set(&colour, eOzmDouble3, false);
    }
}

void OzmLegacyMaterialValues::Add(const OzmSurfaceMaterial* same)
{
    const bool phong = mMaterial.Is(OzmSurfacePhong::ClassId);
    if (!mMaterial.Is(OzmSurfaceLambert::ClassId)) return;
    // Materials of different classes are not compared, so nothing is left out on account of same.
    if (same && same->GetClassId() != mMaterial.GetClassId()) same = nullptr;
    for (const LegacyValue& legacy : kLegacyValues)
    {
        if (legacy.mPhongOnly && !phong) continue;
        const OzmDouble3 color = ColorOf(mMaterial, legacy.mColor);
        const double factor = FactorOf(mMaterial, legacy.mFactor);
        // What an instance shares with its material stays with that material.
        if (same && color == ColorOf(*same, legacy.mColor) && factor == FactorOf(*same, legacy.mFactor)) continue;
        // Colour times factor per channel: (0.8, 0.4, 0.2) with a factor of 0.5 gives (0.4, 0.2,
        // 0.1). The single values below replace the first element, and Put reads no other for
        // them.
        double value[3] = {color[0] * factor, color[1] * factor, color[2] * factor};
        bool single = true;
        if (std::strcmp(legacy.mName, "Shininess") == 0)
            value[0] = factor;
        else if (std::strcmp(legacy.mName, "Opacity") == 0)
            value[0] = 1.0 - (color[0] + color[1] + color[2]) / 3.0 * factor;
        else if (std::strcmp(legacy.mName, "Reflectivity") == 0)
            value[0] = (color[0] + color[1] + color[2]) / 3.0 * factor;
        else
            single = false;
        Put(legacy.mName, single, value);
    }
}
