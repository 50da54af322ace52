#pragma once
// The surface materials: OzmSurfaceMaterial names its shading model;
// OzmSurfaceLambert adds the emissive, ambient, diffuse, bump, normal-map,
// transparency and displacement channels; OzmSurfacePhong adds specular,
// shininess and reflection. They hold their whole state in properties so
// that readers, writers and applications agree on the names; nothing here
// evaluates shading.

#include "objects/object.h"

class OzmSurfaceMaterial : public OzmObject
{
public:
    static OzmClassId ClassId;
    OzmClassId GetClassId() const override { return ClassId; }

    static OzmSurfaceMaterial* Create(OzmManager* manager, const char* name);
    static OzmSurfaceMaterial* Create(OzmObject* container, const char* name);
    static OzmObject* Allocate(OzmManager* manager, const char* name, const OzmObject* source);

    void DefineProperties(bool force) override;

    // The property names, read each time the properties are declared (a
    // script may replace them), and the two defaults of the base class.
    static const char* sShadingModel;
    static const char* sMultiLayer;
    static const char* sEmissive;
    static const char* sEmissiveFactor;
    static const char* sAmbient;
    static const char* sAmbientFactor;
    static const char* sDiffuse;
    static const char* sDiffuseFactor;
    static const char* sSpecular;
    static const char* sSpecularFactor;
    static const char* sShininess;
    static const char* sBump;
    static const char* sNormalMap;
    static const char* sBumpFactor;
    static const char* sTransparentColor;
    static const char* sTransparencyFactor;
    static const char* sReflection;
    static const char* sReflectionFactor;
    static const char* sDisplacementColor;
    static const char* sDisplacementFactor;
    static const char* sVectorDisplacementColor;
    static const char* sVectorDisplacementFactor;
    static const char* sShadingModelDefault;
    static const bool sMultiLayerDefault;
    // While the material classes are registered, materials made after one
    // of the names changed declare their properties again
    // (objects/define_record.h).
    static void WatchPropertyNames();
    static void UnwatchPropertyNames();

    OzmPropertyString ShadingModel;
    OzmPropertyBool1 MultiLayer;

protected:
    OzmSurfaceMaterial(OzmManager* manager, const char* name) : OzmObject(manager, name) {}
};

class OzmSurfaceLambert : public OzmSurfaceMaterial
{
public:
    static OzmClassId ClassId;
    OzmClassId GetClassId() const override { return ClassId; }

    static OzmSurfaceLambert* Create(OzmManager* manager, const char* name);
    static OzmSurfaceLambert* Create(OzmObject* container, const char* name);
    static OzmObject* Allocate(OzmManager* manager, const char* name, const OzmObject* source);

    void DefineProperties(bool force) override;

    OzmPropertyDouble3 Emissive;
    OzmPropertyDouble1 EmissiveFactor;
    OzmPropertyDouble3 Ambient;
    OzmPropertyDouble1 AmbientFactor;
    OzmPropertyDouble3 Diffuse;
    OzmPropertyDouble1 DiffuseFactor;
    OzmPropertyDouble3 Bump;
    OzmPropertyDouble3 NormalMap;
    OzmPropertyDouble1 BumpFactor;
    OzmPropertyDouble3 TransparentColor;
    OzmPropertyDouble1 TransparencyFactor;
    OzmPropertyDouble3 DisplacementColor;
    OzmPropertyDouble1 DisplacementFactor;
    OzmPropertyDouble3 VectorDisplacementColor;
    OzmPropertyDouble1 VectorDisplacementFactor;

protected:
    OzmSurfaceLambert(OzmManager* manager, const char* name) : OzmSurfaceMaterial(manager, name) {}
};

class OzmSurfacePhong : public OzmSurfaceLambert
{
public:
    static OzmClassId ClassId;
    OzmClassId GetClassId() const override { return ClassId; }

    static OzmSurfacePhong* Create(OzmManager* manager, const char* name);
    static OzmSurfacePhong* Create(OzmObject* container, const char* name);
    static OzmObject* Allocate(OzmManager* manager, const char* name, const OzmObject* source);

    void DefineProperties(bool force) override;

    OzmPropertyDouble3 Specular;
    OzmPropertyDouble1 SpecularFactor;
    OzmPropertyDouble1 Shininess;
    OzmPropertyDouble3 Reflection;
    OzmPropertyDouble1 ReflectionFactor;

protected:
    OzmSurfacePhong(OzmManager* manager, const char* name) : OzmSurfaceLambert(manager, name) {}
};
