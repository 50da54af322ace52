/*
 * Declares the properties that make up a light, with their defaults, labels and limits, and
 * creates lights through the manager. DefineProperties lets the base class declare its own first,
 * then binds the members to properties under RootProperty, handing force on to each declaration.
 * Two helpers cover the declarations that need a second step after the default value: enums, which
 * get labels, and barn doors, which get limits.
 */
#include "scenegraph/light.h"

#include <initializer_list>

#include "objects/object_manager_link.h"
#include "scenegraph/property_define.h"

// Create passes this id to the manager to say what to make, so it has to be set up before the
// first light is created.
OzmClassId OzmLight::ClassId;

namespace {
template <class E>
void DefineEnum(OzmProperty& property, const OzmProperty& root, const char* name, E value, bool force,
                std::initializer_list<const char*> labels)
{
    // Enum values travel as a plain int under eOzmEnum, whatever enum type E is.
    const int stored = value;
    OzmDefineProperty(property, root, OzmEnumDT, name, stored, eOzmEnum, force);
    // The labels carry no numbers of their own, so they must be listed in the order of the enum's
    // values.
    for (const char* label : labels) property.AddEnumValue(label);
}

void DefineBarnDoor(OzmProperty& property, const OzmProperty& root, const char* name, bool force)
{
    // A float, to match eOzmFloat and the OzmPropertyFloat1 members; the light's other numbers are
    // doubles.
    const float angle = 20.0f;
    OzmDefineProperty(property, root, OzmFloatDT, name, angle, eOzmFloat, force, OzmPropertyFlags::eAnimatable);
    // The limits allow a door to go 90 degrees to either side of zero, and the default of 20 lies
    // inside them.
    property.SetMinLimit(-90.0);
    property.SetMaxLimit(90.0);
}
}  // namespace

OzmLight* OzmLight::Create(OzmManager* manager, const char* name)
{
    if (!manager) return nullptr;
    // The cast relies on ClassId standing for OzmLight or a class derived from it.
    return static_cast<OzmLight*>(OzmManagerCreateObject(manager, ClassId, name, nullptr, nullptr));
}

OzmLight* OzmLight::Create(OzmObject* container, const char* name)
{
    // The manager comes from the container, so a container without one gives null just as a null
    // container does.
    if (!container || !container->GetManager()) return nullptr;
    return static_cast<OzmLight*>(OzmManagerCreateObject(container->GetManager(), ClassId, name, container, nullptr));
}

OzmObject* OzmLight::Allocate(OzmManager* manager, const char* name, const OzmObject* source)
{
    return FinishAllocate(new OzmLight(manager, name), source);
}

void OzmLight::DefineProperties(bool force)
{
    OzmNodeAttribute::DefineProperties(force);
    // Only declarations that pass this flag ask for an animatable property; the enums, the file
    // name and the plain switches leave it out.
    const int animatable = OzmPropertyFlags::eAnimatable;
    const OzmProperty& root = RootProperty;
    // Label and enum names differ in places: eDirectional is 1 and shows as "Infinite Light". A
    // new type needs its label at the same position as its value.
    DefineEnum(LightType, root, "LightType", ePoint, force,
               {"Point Light", "Infinite Light", "Spot Light", "Area Light", "Volume Light"});
    OzmDefineProperty(CastLightOnObject, root, OzmBoolDT, "CastLightOnObject", true, eOzmBool, force);
    OzmDefineProperty(DrawVolumetricLight, root, OzmBoolDT, "DrawVolumetricLight", true, eOzmBool, force);
    OzmDefineProperty(DrawGroundProjection, root, OzmBoolDT, "DrawGroundProjection", true, eOzmBool, force);
    OzmDefineProperty(DrawFrontFacingVolumetricLight, root, OzmBoolDT, "DrawFrontFacingVolumetricLight", false,
                      eOzmBool, force);
    // The attribute declared "Color" already, so only a forced declaration
    // writes here.
    OzmDefineProperty(Color, root, OzmColor3DT, sColor, OzmDouble3(1.0, 1.0, 1.0), eOzmDouble3, force, animatable);
    OzmDefineProperty(Intensity, root, OzmDoubleDT, "Intensity", 100.0, eOzmDouble, force, animatable);
    OzmDefineProperty(InnerAngle, root, OzmDoubleDT, "InnerAngle", 0.0, eOzmDouble, force, animatable);
    OzmDefineProperty(OuterAngle, root, OzmDoubleDT, "OuterAngle", 45.0, eOzmDouble, force, animatable);
    OzmDefineProperty(Fog, root, OzmDoubleDT, "Fog", 50.0, eOzmDouble, force, animatable);
    DefineEnum(DecayType, root, "DecayType", eNone, force, {"None", "Linear", "Quadratic", "Cubic"});
    OzmDefineProperty(DecayStart, root, OzmDoubleDT, "DecayStart", 0.0, eOzmDouble, force, animatable);
    OzmDefineProperty(FileName, root, OzmStringDT, "FileName", OzmString(), eOzmString, force);
    // Near and far attenuation both start switched off, with start and end at 0. Code that
    // switches one on has to set its range too, or the range has no length.
    OzmDefineProperty(EnableNearAttenuation, root, OzmBoolDT, "EnableNearAttenuation", false, eOzmBool, force);
    OzmDefineProperty(NearAttenuationStart, root, OzmDoubleDT, "NearAttenuationStart", 0.0, eOzmDouble, force,
                      animatable);
    OzmDefineProperty(NearAttenuationEnd, root, OzmDoubleDT, "NearAttenuationEnd", 0.0, eOzmDouble, force, animatable);
    OzmDefineProperty(EnableFarAttenuation, root, OzmBoolDT, "EnableFarAttenuation", false, eOzmBool, force);
    OzmDefineProperty(FarAttenuationStart, root, OzmDoubleDT, "FarAttenuationStart", 0.0, eOzmDouble, force,
                      animatable);
    OzmDefineProperty(FarAttenuationEnd, root, OzmDoubleDT, "FarAttenuationEnd", 0.0, eOzmDouble, force, animatable);
    OzmDefineProperty(CastShadows, root, OzmBoolDT, "CastShadows", false, eOzmBool, force);
    OzmDefineProperty(ShadowColor, root, OzmColor3DT, "ShadowColor", OzmDouble3(0.0, 0.0, 0.0), eOzmDouble3, force,
                      animatable);
    DefineEnum(AreaLightShape, root, "AreaLightShape", eRectangle, force, {"Rectangle", "Sphere"});
    // The four doors share one default and one pair of limits; a change in DefineBarnDoor reaches
    // them all.
    DefineBarnDoor(LeftBarnDoor, root, "LeftBarnDoor", force);
    DefineBarnDoor(RightBarnDoor, root, "RightBarnDoor", force);
    DefineBarnDoor(TopBarnDoor, root, "TopBarnDoor", force);
    DefineBarnDoor(BottomBarnDoor, root, "BottomBarnDoor", force);
    // The one switch among these declarations that is animatable.
    OzmDefineProperty(EnableBarnDoor, root, OzmBoolDT, "EnableBarnDoor", false, eOzmBool, force, animatable);
}

OzmStringList OzmLight::GetTypeFlags() const
{
    OzmStringList flags;
    flags.Add("Light");
    return flags;
}
