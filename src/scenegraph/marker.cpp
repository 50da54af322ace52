/*
 * Gives a marker the extra properties that its type calls for. One table pairs types with property
 * names and data types: SetType walks it once to drop the old type's entries and once to create
 * the new type's. The default getters and setters go through ReadFor and WriteFor, which test the
 * current type and then look the property up by name, so no handle is kept that a type change
 * could leave behind. The type is a plain member, not a property, so definition, copy and reset
 * each set it explicitly.
 */
#include "scenegraph/marker.h"

#include "objects/object_manager_link.h"
#include "scenegraph/property_define.h"

OzmClassId OzmMarker::ClassId;

namespace {
// These names are the link between the table and the accessors: SetType creates a property under
// the name that ReadFor and WriteFor later search for.
const char* const kOcclusion = "Occlusion";
const char* const kIKReachTranslation = "IK Reach Translation";
const char* const kIKReachRotation = "IK Reach Rotation";
const char* const kIKPull = "IK Pull";
const char* const kIKPullHips = "IK Pull Hips";
const OzmDouble3 kRed(1.0, 0.0, 0.0);

struct TypeProperty
{
    OzmMarker::EType mType;
    const char* mName;
    // The address is followed when SetType creates a property; filling the table does not read the
    // data type.
    const OzmDataType* mDataType;
};

// The properties each type carries, in creation order.
// clang-format off
const TypeProperty kTypeProperties[] = {
    {OzmMarker::eOptical, kOcclusion, &OzmOcclusionDT},
    {OzmMarker::eEffectorIK, kIKReachTranslation, &OzmIKReachTranslationDT},
    {OzmMarker::eEffectorIK, kIKReachRotation, &OzmIKReachRotationDT},
    {OzmMarker::eEffectorIK, kIKPull, &OzmDoubleDT},
    {OzmMarker::eEffectorIK, kIKPullHips, &OzmDoubleDT},
};
// clang-format on
}  // namespace

OzmMarker* OzmMarker::Create(OzmManager* manager, const char* name)
{
    if (!manager) return nullptr;
    return static_cast<OzmMarker*>(OzmManagerCreateObject(manager, ClassId, name, nullptr, nullptr));
}

OzmMarker* OzmMarker::Create(OzmObject* container, const char* name)
{
    if (!container || !container->GetManager()) return nullptr;
    return static_cast<OzmMarker*>(OzmManagerCreateObject(container->GetManager(), ClassId, name, container, nullptr));
}

OzmObject* OzmMarker::Allocate(OzmManager* manager, const char* name, const OzmObject* source)
{
    return FinishAllocate(new OzmMarker(manager, name), source);
}

void OzmMarker::DefineProperties(bool force)
{
    OzmNodeAttribute::DefineProperties(force);
    // The default is held as an int because it is passed on as an eOzmEnum value.
    const int look = eCube;
    OzmDefineProperty(Look, RootProperty, OzmEnumDT, "Look", look, eOzmEnum, force);
    // The labels follow the order of ELook, so a label's position is its enumerator: "Cube" is 0,
    // "Stick" is 9.
    for (const char* label :
         {"Cube", "Hard Cross", "Light Cross", "Sphere", "Capsule", "Box", "Bone", "Circle", "Square", "Stick"})
        Look.AddEnumValue(label);
    OzmDefineProperty(DrawLink, RootProperty, OzmBoolDT, "DrawLink", true, eOzmBool, force);
    OzmDefineProperty(Size, RootProperty, OzmDoubleDT, "Size", 100.0, eOzmDouble, force);
    OzmDefineProperty(ShowLabel, RootProperty, OzmBoolDT, "ShowLabel", false, eOzmBool, force);
    OzmDefineProperty(IKPivot, RootProperty, OzmDouble3DT, "IKPivot", OzmDouble3(0.0, 0.0, 0.0), eOzmDouble3, force);
    // Color is inherited, so the base class has to define its properties first. Red is applied
    // whatever force says.
    OzmSetIfChanged(Color, kRed, eOzmDouble3);
    mType = eStandard;
}

OzmObject& OzmMarker::CopyFrom(const OzmObject& source)
{
    // Equal class ids are what make the cast below valid. A copy from itself or from another class
    // changes nothing.
    if (&source == this || source.GetClassId() != GetClassId()) return *this;
    OzmNodeAttribute::CopyFrom(source);
    mType = static_cast<const OzmMarker&>(source).mType;
    return *this;
}

const char* OzmMarker::GetTypeName() const
{
    switch (mType)
    {
    case eOptical:
        return "OpticalMarker";
    case eEffectorFK:
        return "FKEffector";
    case eEffectorIK:
        return "IKEffector";
    case eStandard:
        break;
    }
    return "Marker";
}

OzmStringList OzmMarker::GetTypeFlags() const
{
    OzmStringList flags;
    flags.Add("Marker");
    return flags;
}

void OzmMarker::SetType(EType type)
{
    // Without this return, setting the current type again would destroy its properties and bring
    // them back at 0.
    if (type == mType) return;
    for (const TypeProperty& entry : kTypeProperties)
    {
        // mType still holds the old type here. Going from eEffectorIK to eOptical destroys the
        // four IK properties, then creates "Occlusion" at 0.
        if (entry.mType != mType) continue;
        OzmProperty property = RootProperty.Find(entry.mName);
        if (property.IsValid()) property.Destroy();
    }
    for (const TypeProperty& entry : kTypeProperties)
    {
        if (entry.mType != type) continue;
        // A property left over from before keeps its value, for example "Occlusion" on an optical
        // marker that went through Reset and becomes optical again.
        if (RootProperty.Find(entry.mName).IsValid()) continue;
        OzmProperty property = OzmProperty::Create(RootProperty, *entry.mDataType, entry.mName, "");
        if (!property.IsValid()) continue;
        property.ModifyFlag(OzmPropertyFlags::eAnimatable, true);
        const double zero = 0.0;
        property.Set(&zero, eOzmDouble);
    }
    mType = type;
}

void OzmMarker::Reset()
{
    ResetPropertiesToClassDefaults();
    // Written after the reset, which could otherwise replace the red. The type is set directly,
    // not through SetType, so no property is destroyed.
    OzmSetIfChanged(Color, kRed, eOzmDouble3);
    mType = eStandard;
}

void OzmMarker::SetDefaultColor(const OzmColor& color)
{
    // Alpha is dropped: a colour set with alpha 0.5 is read back with alpha 1.
    OzmSetIfChanged(Color, OzmDouble3(color.mRed, color.mGreen, color.mBlue), eOzmDouble3);
}

OzmColor& OzmMarker::GetDefaultColor(OzmColor& color) const
{
    color = OzmColor(Color.Get(), 1.0);
    return color;
}

OzmProperty OzmMarker::GetOcclusion() const
{
    return RootProperty.Find(kOcclusion);
}

OzmProperty OzmMarker::GetIKReachTranslation() const
{
    return RootProperty.Find(kIKReachTranslation);
}

OzmProperty OzmMarker::GetIKReachRotation() const
{
    return RootProperty.Find(kIKReachRotation);
}

double OzmMarker::ReadFor(EType type, const char* name) const
{
    // A wrong type, a missing property and a failed read all give 0, so a caller cannot tell them
    // from a stored 0.
    if (mType != type) return 0.0;
    const OzmProperty property = RootProperty.Find(name);
    double value = 0.0;
    if (!property.IsValid() || !property.Get(&value, eOzmDouble)) return 0.0;
    return value;
}

void OzmMarker::WriteFor(EType type, const char* name, double value)
{
    if (mType != type) return;
    OzmProperty property = RootProperty.Find(name);
    // A missing property is not created here; that is left to SetType.
    if (property.IsValid()) property.Set(&value, eOzmDouble);
}

double OzmMarker::GetDefaultOcclusion() const
{
    return ReadFor(eOptical, kOcclusion);
}

void OzmMarker::SetDefaultOcclusion(double value)
{
    WriteFor(eOptical, kOcclusion, value);
}

double OzmMarker::GetDefaultIKReachTranslation() const
{
    return ReadFor(eEffectorIK, kIKReachTranslation);
}

void OzmMarker::SetDefaultIKReachTranslation(double value)
{
    WriteFor(eEffectorIK, kIKReachTranslation, value);
}

double OzmMarker::GetDefaultIKReachRotation() const
{
    return ReadFor(eEffectorIK, kIKReachRotation);
}

void OzmMarker::SetDefaultIKReachRotation(double value)
{
    WriteFor(eEffectorIK, kIKReachRotation, value);
}

void OzmMarker::SetDefaultIKPull(double value)
{
    WriteFor(eEffectorIK, kIKPull, value);
}

void OzmMarker::SetDefaultIKPullHips(double value)
{
    WriteFor(eEffectorIK, kIKPullHips, value);
}
