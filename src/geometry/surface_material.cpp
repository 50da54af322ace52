/*
 * Implements three material classes, each extending the one before, whose state lives in
 * properties declared by DefineProperties. Every class runs its base's declarations first, adds
 * its own, and the two derived ones then write their shading model's name over the default. The
 * property names are read from static pointers that may be replaced at run time. A table of those
 * pointers' addresses is therefore registered for each class, so that a changed name can be
 * noticed. Creation goes through one shared template that handles the missing manager.
 */
#include "geometry/surface_material.h"

#include "objects/define_record.h"
#include "objects/object_manager_link.h"
#include "scenegraph/property_define.h"

OzmClassId OzmSurfaceMaterial::ClassId;
OzmClassId OzmSurfaceLambert::ClassId;
OzmClassId OzmSurfacePhong::ClassId;

// These are writable pointers, not constants. A replacement string must stay alive for as long as
// a later DefineProperties may read it.
const char* OzmSurfaceMaterial::sShadingModel = "ShadingModel";
const char* OzmSurfaceMaterial::sMultiLayer = "MultiLayer";
const char* OzmSurfaceMaterial::sEmissive = "EmissiveColor";
const char* OzmSurfaceMaterial::sEmissiveFactor = "EmissiveFactor";
const char* OzmSurfaceMaterial::sAmbient = "AmbientColor";
const char* OzmSurfaceMaterial::sAmbientFactor = "AmbientFactor";
const char* OzmSurfaceMaterial::sDiffuse = "DiffuseColor";
const char* OzmSurfaceMaterial::sDiffuseFactor = "DiffuseFactor";
const char* OzmSurfaceMaterial::sSpecular = "SpecularColor";
const char* OzmSurfaceMaterial::sSpecularFactor = "SpecularFactor";
const char* OzmSurfaceMaterial::sShininess = "ShininessExponent";
const char* OzmSurfaceMaterial::sBump = "Bump";
const char* OzmSurfaceMaterial::sNormalMap = "NormalMap";
const char* OzmSurfaceMaterial::sBumpFactor = "BumpFactor";
const char* OzmSurfaceMaterial::sTransparentColor = "TransparentColor";
const char* OzmSurfaceMaterial::sTransparencyFactor = "TransparencyFactor";
const char* OzmSurfaceMaterial::sReflection = "ReflectionColor";
const char* OzmSurfaceMaterial::sReflectionFactor = "ReflectionFactor";
const char* OzmSurfaceMaterial::sDisplacementColor = "DisplacementColor";
const char* OzmSurfaceMaterial::sDisplacementFactor = "DisplacementFactor";
const char* OzmSurfaceMaterial::sVectorDisplacementColor = "VectorDisplacementColor";
const char* OzmSurfaceMaterial::sVectorDisplacementFactor = "VectorDisplacementFactor";
// Wrapped in an OzmString when the property is declared. A plain material keeps this value, while
// the Lambert and Phong classes overwrite it at the end of their own declarations.
const char* OzmSurfaceMaterial::sShadingModelDefault = "Unknown";
// Being a const bool it can't be reassigned, which is why the watch table below has no entry for
// it.
const bool OzmSurfaceMaterial::sMultiLayerDefault = false;

namespace {
// Holds the addresses of the name pointers, not the strings. An entry stays valid when a name is
// replaced, and reading through it gives the current string. A name added to the class also needs
// an entry here, or replacing it would go unnoticed by the watch.
const char* const* const kPropertyNames[] = {
    &OzmSurfaceMaterial::sShadingModel,
    &OzmSurfaceMaterial::sMultiLayer,
    &OzmSurfaceMaterial::sEmissive,
    &OzmSurfaceMaterial::sEmissiveFactor,
    &OzmSurfaceMaterial::sAmbient,
    &OzmSurfaceMaterial::sAmbientFactor,
    &OzmSurfaceMaterial::sDiffuse,
    &OzmSurfaceMaterial::sDiffuseFactor,
    &OzmSurfaceMaterial::sSpecular,
    &OzmSurfaceMaterial::sSpecularFactor,
    &OzmSurfaceMaterial::sShininess,
    &OzmSurfaceMaterial::sBump,
    &OzmSurfaceMaterial::sNormalMap,
    &OzmSurfaceMaterial::sBumpFactor,
    &OzmSurfaceMaterial::sTransparentColor,
    &OzmSurfaceMaterial::sTransparencyFactor,
    &OzmSurfaceMaterial::sReflection,
    &OzmSurfaceMaterial::sReflectionFactor,
    &OzmSurfaceMaterial::sDisplacementColor,
    &OzmSurfaceMaterial::sDisplacementFactor,
    &OzmSurfaceMaterial::sVectorDisplacementColor,
    &OzmSurfaceMaterial::sVectorDisplacementFactor,
    &OzmSurfaceMaterial::sShadingModelDefault,
};
// Taken from the array's size, so adding an entry needs no second edit.
constexpr int kPropertyNameCount = int(sizeof(kPropertyNames) / sizeof(kPropertyNames[0]));

// Shared by all six Create overloads. C has to be the class that classId stands for, because the
// cast isn't checked at run time. The manager test here also covers a container that has none, so
// the container overloads test only the container itself.
template <class C>
C* CreateIn(OzmManager* manager, const OzmClassId& classId, const char* name, OzmObject* container)
{
    if (!manager) return nullptr;
    return static_cast<C*>(OzmManagerCreateObject(manager, classId, name, container, nullptr));
}

// Passed for the colours and factors of emission, ambient, diffuse, transparency, specular and
// reflection, and for shininess. The bump, normal-map and displacement properties are declared
// without it, as are the two of the base class.
constexpr int kAnimatable = OzmPropertyFlags::eAnimatable;
}  // namespace

// ---- OzmSurfaceMaterial ----------------------------------------------------------

// Each material class's DefineProperties reads the names through its base's.
void OzmSurfaceMaterial::WatchPropertyNames()
{
    // Each class has a definition mark of its own but reads its names from the same statics, so
    // the whole table is watched once per mark. Watching a single class would miss the other two
    // when a shared name such as sDiffuse is replaced.
    for (const void* mark : {GetDefinitionMark<OzmSurfaceMaterial>(), GetDefinitionMark<OzmSurfaceLambert>(),
                             GetDefinitionMark<OzmSurfacePhong>()})
        OzmWatchDefineNames(mark, kPropertyNames, kPropertyNameCount);
}

void OzmSurfaceMaterial::UnwatchPropertyNames()
{
    // Has to mirror the marks and the table used in WatchPropertyNames; a class added there must
    // be added here too, or its watch would stay in place.
    for (const void* mark : {GetDefinitionMark<OzmSurfaceMaterial>(), GetDefinitionMark<OzmSurfaceLambert>(),
                             GetDefinitionMark<OzmSurfacePhong>()})
        OzmUnwatchDefineNames(mark, kPropertyNames, kPropertyNameCount);
}

OzmSurfaceMaterial* OzmSurfaceMaterial::Create(OzmManager* manager, const char* name)
{
    return CreateIn<OzmSurfaceMaterial>(manager, ClassId, name, nullptr);
}

OzmSurfaceMaterial* OzmSurfaceMaterial::Create(OzmObject* container, const char* name)
{
    // The container is dereferenced for its manager on the next line, so this test can't be left
    // to CreateIn.
    if (!container) return nullptr;
    return CreateIn<OzmSurfaceMaterial>(container->GetManager(), ClassId, name, container);
}

OzmObject* OzmSurfaceMaterial::Allocate(OzmManager* manager, const char* name, const OzmObject* source)
{
    return FinishAllocate(new OzmSurfaceMaterial(manager, name), source);
}

void OzmSurfaceMaterial::DefineProperties(bool force)
{
    OzmObject::DefineProperties(force);
    // The name is read from the static at this moment, so a replaced pointer takes effect at the
    // next declaration and not before.
    OzmDefineProperty(ShadingModel, RootProperty, OzmStringDT, sShadingModel, OzmString(sShadingModelDefault),
                      eOzmString, force);
    OzmDefineProperty(MultiLayer, RootProperty, OzmBoolDT, sMultiLayer, sMultiLayerDefault, eOzmBool, force);
}

// ---- OzmSurfaceLambert -----------------------------------------------------------

OzmSurfaceLambert* OzmSurfaceLambert::Create(OzmManager* manager, const char* name)
{
    return CreateIn<OzmSurfaceLambert>(manager, ClassId, name, nullptr);
}

OzmSurfaceLambert* OzmSurfaceLambert::Create(OzmObject* container, const char* name)
{
    if (!container) return nullptr;
    return CreateIn<OzmSurfaceLambert>(container->GetManager(), ClassId, name, container);
}

OzmObject* OzmSurfaceLambert::Allocate(OzmManager* manager, const char* name, const OzmObject* source)
{
    return FinishAllocate(new OzmSurfaceLambert(manager, name), source);
}

void OzmSurfaceLambert::DefineProperties(bool force)
{
    // Has to come first: it declares ShadingModel, which the end of this method writes to.
    OzmSurfaceMaterial::DefineProperties(force);
    // Black, grey and the diffuse tone serve as shared defaults. Black also fills the bump and
    // normal-map vectors, where it simply means three zeros.
    const OzmDouble3 black(0.0, 0.0, 0.0);
    const OzmDouble3 grey(0.2, 0.2, 0.2);
    const OzmDouble3 diffuse(0.8, 0.8, 0.8);
    const double one = 1.0;
    // Used for the transparency factor alone; the other factors here default to one.
    const double zero = 0.0;
    OzmDefineProperty(Emissive, RootProperty, OzmColor3DT, sEmissive, black, eOzmDouble3, force, kAnimatable);
    OzmDefineProperty(EmissiveFactor, RootProperty, OzmDoubleDT, sEmissiveFactor, one, eOzmDouble, force, kAnimatable);
    OzmDefineProperty(Ambient, RootProperty, OzmColor3DT, sAmbient, grey, eOzmDouble3, force, kAnimatable);
    OzmDefineProperty(AmbientFactor, RootProperty, OzmDoubleDT, sAmbientFactor, one, eOzmDouble, force, kAnimatable);
    OzmDefineProperty(Diffuse, RootProperty, OzmColor3DT, sDiffuse, diffuse, eOzmDouble3, force, kAnimatable);
    OzmDefineProperty(DiffuseFactor, RootProperty, OzmDoubleDT, sDiffuseFactor, one, eOzmDouble, force, kAnimatable);
    // Bump and normal map are declared as plain triples, not with the colour type used for the
    // channels around them.
    OzmDefineProperty(Bump, RootProperty, OzmDouble3DT, sBump, black, eOzmDouble3, force);
    OzmDefineProperty(NormalMap, RootProperty, OzmDouble3DT, sNormalMap, black, eOzmDouble3, force);
    OzmDefineProperty(BumpFactor, RootProperty, OzmDoubleDT, sBumpFactor, one, eOzmDouble, force);
    OzmDefineProperty(TransparentColor, RootProperty, OzmColor3DT, sTransparentColor, black, eOzmDouble3, force,
                      kAnimatable);
    OzmDefineProperty(TransparencyFactor, RootProperty, OzmDoubleDT, sTransparencyFactor, zero, eOzmDouble, force,
                      kAnimatable);
    OzmDefineProperty(DisplacementColor, RootProperty, OzmColor3DT, sDisplacementColor, black, eOzmDouble3, force);
    OzmDefineProperty(DisplacementFactor, RootProperty, OzmDoubleDT, sDisplacementFactor, one, eOzmDouble, force);
    OzmDefineProperty(VectorDisplacementColor, RootProperty, OzmColor3DT, sVectorDisplacementColor, black, eOzmDouble3,
                      force);
    OzmDefineProperty(VectorDisplacementFactor, RootProperty, OzmDoubleDT, sVectorDisplacementFactor, one, eOzmDouble,
                      force);
    const OzmString lambert("Lambert");
    // Runs on each call, whatever force is, and replaces the "Unknown" that the base class
    // declared as the default.
    ShadingModel.Set(&lambert, eOzmString);
}

// ---- OzmSurfacePhong -------------------------------------------------------------

OzmSurfacePhong* OzmSurfacePhong::Create(OzmManager* manager, const char* name)
{
    return CreateIn<OzmSurfacePhong>(manager, ClassId, name, nullptr);
}

OzmSurfacePhong* OzmSurfacePhong::Create(OzmObject* container, const char* name)
{
    if (!container) return nullptr;
    return CreateIn<OzmSurfacePhong>(container->GetManager(), ClassId, name, container);
}

OzmObject* OzmSurfacePhong::Allocate(OzmManager* manager, const char* name, const OzmObject* source)
{
    return FinishAllocate(new OzmSurfacePhong(manager, name), source);
}

void OzmSurfacePhong::DefineProperties(bool force)
{
    // Also declares the Lambert properties and leaves ShadingModel at "Lambert", so the Set at the
    // end must stay after this call. For a Phong material the value goes from "Unknown" to
    // "Lambert" to "Phong".
    OzmSurfaceLambert::DefineProperties(force);
    const OzmDouble3 black(0.0, 0.0, 0.0);
    const OzmDouble3 grey(0.2, 0.2, 0.2);
    const double one = 1.0;
    const double shininess = 20.0;
    OzmDefineProperty(Specular, RootProperty, OzmColor3DT, sSpecular, grey, eOzmDouble3, force, kAnimatable);
    OzmDefineProperty(SpecularFactor, RootProperty, OzmDoubleDT, sSpecularFactor, one, eOzmDouble, force, kAnimatable);
    OzmDefineProperty(Shininess, RootProperty, OzmDoubleDT, sShininess, shininess, eOzmDouble, force, kAnimatable);
    // With a black colour and a factor of one, the product of the two defaults is zero, so giving
    // the colour a value is enough to make it non-zero.
    OzmDefineProperty(Reflection, RootProperty, OzmColor3DT, sReflection, black, eOzmDouble3, force, kAnimatable);
    OzmDefineProperty(ReflectionFactor, RootProperty, OzmDoubleDT, sReflectionFactor, one, eOzmDouble, force,
                      kAnimatable);
    const OzmString phong("Phong");
    ShadingModel.Set(&phong, eOzmString);
}
