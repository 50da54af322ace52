#pragma once
// OzmLight: the node attribute of a light source (point, directional, spot,
// area or volume). Everything a light has is a property; the class adds the
// declarations and the shadow texture connected to it.

#include "scenegraph/node_attribute.h"

class OzmTexture;  // bodies in geometry/texture_references.cpp

class OzmLight : public OzmNodeAttribute
{
public:
    enum EType : int
    {
        ePoint,
        eDirectional,
        eSpot,
        eArea,
        eVolume
    };
    enum EDecayType : int
    {
        eNone,
        eLinear,
        eQuadratic,
        eCubic
    };
    enum EAreaLightShape : int
    {
        eRectangle,
        eSphere
    };

    static OzmClassId ClassId;
    OzmClassId GetClassId() const override { return ClassId; }

    static OzmLight* Create(OzmManager* manager, const char* name);
    static OzmLight* Create(OzmObject* container, const char* name);
    static OzmObject* Allocate(OzmManager* manager, const char* name, const OzmObject* source);

    // "Color" is the attribute's own; only a forced declaration makes it
    // animatable and white.
    void DefineProperties(bool force) override;
    OzmStringList GetTypeFlags() const override;
    OzmNodeAttribute::EType GetAttributeType() const override { return OzmNodeAttribute::eLight; }

    // The first texture connected to the light as a source, or null.
    // Defined in geometry/texture_references.cpp.
    OzmTexture* GetShadowTexture() const;
    // Connects texture as a source; an earlier shadow texture stays
    // connected. Null changes nothing. Defined in
    // geometry/texture_references.cpp.
    void SetShadowTexture(OzmTexture* texture);

    OzmPropertyT<EType> LightType;
    OzmPropertyBool1 CastLightOnObject;
    OzmPropertyBool1 DrawVolumetricLight;
    OzmPropertyBool1 DrawGroundProjection;
    OzmPropertyBool1 DrawFrontFacingVolumetricLight;
    OzmPropertyDouble1 Intensity;
    OzmPropertyDouble1 InnerAngle;
    OzmPropertyDouble1 OuterAngle;
    OzmPropertyDouble1 Fog;
    OzmPropertyT<EDecayType> DecayType;
    OzmPropertyDouble1 DecayStart;
    OzmPropertyString FileName;
    OzmPropertyBool1 EnableNearAttenuation;
    OzmPropertyDouble1 NearAttenuationStart;
    OzmPropertyDouble1 NearAttenuationEnd;
    OzmPropertyBool1 EnableFarAttenuation;
    OzmPropertyDouble1 FarAttenuationStart;
    OzmPropertyDouble1 FarAttenuationEnd;
    OzmPropertyBool1 CastShadows;
    OzmPropertyDouble3 ShadowColor;
    OzmPropertyT<EAreaLightShape> AreaLightShape;
    OzmPropertyFloat1 LeftBarnDoor;
    OzmPropertyFloat1 RightBarnDoor;
    OzmPropertyFloat1 TopBarnDoor;
    OzmPropertyFloat1 BottomBarnDoor;
    OzmPropertyBool1 EnableBarnDoor;

protected:
    OzmLight(OzmManager* manager, const char* name) : OzmNodeAttribute(manager, name) {}
};
