#pragma once
// OzmTexture: the base of every texture. It holds how a texture is used,
// placed (mapping, projection axis, UV set, transform, UV scaling and
// translation), repeated, blended and cropped. Part of the state is in
// properties and part in fields; the mapping-type and planar-normal
// fields follow "CurrentMappingType" both ways, and the texture use is
// translated to and from "TextureTypeUse".

#include "base/vector2.h"
#include "base/vector4.h"
#include "objects/object.h"

class OzmTexture : public OzmObject
{
public:
    enum ETextureUse6 : int
    {
        eTEXTURE_USE_6_STANDARD,
        eTEXTURE_USE_6_SPHERICAL_REFLEXION_MAP,
        eTEXTURE_USE_6_SPHERE_REFLEXION_MAP,
        eTEXTURE_USE_6_SHADOW_MAP,
        eTEXTURE_USE_6_LIGHT_MAP,
        eTEXTURE_USE_6_BUMP_NORMAL_MAP
    };
    enum ETextureUse : int
    {
        eStandard,
        eShadowMap,
        eLightMap,
        eSphericalReflectionMap,
        eSphereReflectionMap,
        eBumpNormalMap
    };
    enum EUnifiedMappingType : int
    {
        eUMT_UV,
        eUMT_XY,
        eUMT_YZ,
        eUMT_XZ,
        eUMT_SPHERICAL,
        eUMT_CYLINDRICAL,
        eUMT_ENVIRONMENT,
        eUMT_PROJECTION,
        eUMT_BOX,
        eUMT_FACE,
        eUMT_NO_MAPPING
    };
    enum EMappingType : int
    {
        eNull,
        ePlanar,
        eSpherical,
        eCylindrical,
        eBox,
        eFace,
        eUV,
        eEnvironment
    };
    enum EPlanarMappingNormal : int
    {
        ePlanarNormalX,
        ePlanarNormalY,
        ePlanarNormalZ
    };
    enum EWrapMode : int
    {
        eRepeat,
        eClamp
    };
    enum EBlendMode : int
    {
        eTranslucent,
        eAdditive,
        eModulate,
        eModulate2,
        eOver
    };
    enum EAlphaSource : int
    {
        eNone,
        eRGBIntensity,
        eBlack
    };
    enum EAlignMode : int
    {
        eLeft,
        eRight,
        eTop,
        eBottom
    };
    enum ECoordinates : int
    {
        eU,
        eV,
        eW
    };

    static OzmClassId ClassId;
    OzmClassId GetClassId() const override { return ClassId; }

    static OzmTexture* Create(OzmManager* manager, const char* name);
    static OzmTexture* Create(OzmObject* container, const char* name);
    static OzmObject* Allocate(OzmManager* manager, const char* name, const OzmObject* source);

    // The object copy, then the alpha source, mapping, planar normal, UV
    // scaling and translation (not the cropping).
    OzmObject& CopyFrom(const OzmObject& source) override;
    void InitializeFrom(const OzmObject* source) override;
    void DefineProperties(bool force) override;
    bool OnPropertyEvent(EPropertyEvent kind, OzmProperty& property) override;

    // The fields back to their defaults; properties stay.
    virtual void Reset();

    ETextureUse GetTextureUse() const;
    void SetTextureUse(ETextureUse use);
    EMappingType GetMappingType() const { return mMappingType; }
    void SetMappingType(EMappingType type);
    EPlanarMappingNormal GetPlanarMappingNormal() const { return mPlanarMappingNormal; }
    void SetPlanarMappingNormal(EPlanarMappingNormal normal);
    EAlphaSource GetAlphaSource() const { return mAlphaSource; }
    void SetAlphaSource(EAlphaSource source) { mAlphaSource = source; }

    void SetCropping(int left, int top, int right, int bottom);
    int GetCroppingLeft() const { return mCropLeft; }
    int GetCroppingTop() const { return mCropTop; }
    int GetCroppingRight() const { return mCropRight; }
    int GetCroppingBottom() const { return mCropBottom; }

    OzmVector2& GetUVTranslation() { return mUVTranslation; }
    void SetUVTranslation(const OzmVector2& translation) { mUVTranslation = translation; }
    OzmVector2& GetUVScaling() { return mUVScaling; }
    void SetUVScaling(const OzmVector2& scaling) { mUVScaling = scaling; }

    void SetSwapUV(bool swap);
    bool GetSwapUV() const { return UVSwap.Get(); }
    double GetDefaultAlpha() const { return Alpha.Get(); }
    void SetDefaultAlpha(double alpha);

    // The property's x, y, z with w = 1, written into v.
    OzmVector4& GetDefaultT(OzmVector4& v) const;
    OzmVector4& GetDefaultR(OzmVector4& v) const;
    OzmVector4& GetDefaultS(OzmVector4& v) const;
    // The property set to x, y, z of v.
    void SetDefaultT(const OzmVector4& v);
    void SetDefaultR(const OzmVector4& v);
    void SetDefaultS(const OzmVector4& v);

    double GetTranslationU() const { return Translation.Get()[0]; }
    double GetTranslationV() const { return Translation.Get()[1]; }
    double GetRotationU() const { return Rotation.Get()[0]; }
    double GetRotationV() const { return Rotation.Get()[1]; }
    double GetRotationW() const { return Rotation.Get()[2]; }
    double GetScaleU() const { return Scaling.Get()[0]; }
    double GetScaleV() const { return Scaling.Get()[1]; }
    // "Translation" := (u, v, 0); "Rotation" := (u, v, w); "Scaling" := (u, v, 1).
    void SetTranslation(double u, double v);
    void SetRotation(double u, double v, double w = 0.0);
    void SetScale(double u, double v);

    EWrapMode GetWrapModeU() const { return WrapModeU.Get(); }
    EWrapMode GetWrapModeV() const { return WrapModeV.Get(); }
    void SetWrapMode(EWrapMode u, EWrapMode v);
    EBlendMode GetBlendMode() const { return CurrentTextureBlendMode.Get(); }
    void SetBlendMode(EBlendMode mode);

    // "TextureVideoClip", for every texture.
    OzmString GetTextureType() const { return OzmString("TextureVideoClip"); }

    // Equal names once trailing digits and blanks are dropped, and equal
    // placement, alpha, cropping, alpha source, mapping, use, swap,
    // premultiplication and UV scaling and translation.
    bool operator==(const OzmTexture& other) const;
    bool operator!=(const OzmTexture& other) const { return !(*this == other); }

    OzmPropertyT<ETextureUse6> TextureTypeUse;
    OzmPropertyDouble1 Alpha;
    OzmPropertyT<EUnifiedMappingType> CurrentMappingType;
    OzmPropertyT<EWrapMode> WrapModeU;
    OzmPropertyT<EWrapMode> WrapModeV;
    OzmPropertyBool1 UVSwap;
    OzmPropertyBool1 PremultiplyAlpha;
    OzmPropertyDouble3 Translation;
    OzmPropertyDouble3 Rotation;
    OzmPropertyDouble3 Scaling;
    OzmPropertyDouble3 RotationPivot;
    OzmPropertyDouble3 ScalingPivot;
    OzmPropertyT<EBlendMode> CurrentTextureBlendMode;
    OzmPropertyString UVSet;

protected:
    OzmTexture(OzmManager* manager, const char* name) : OzmObject(manager, name) {}

private:
    // "CurrentMappingType" for the fields, when they decide one.
    void WriteMappingProperty();

    int mCropLeft = 0;
    int mCropRight = 0;
    int mCropTop = 0;
    int mCropBottom = 0;
    EAlphaSource mAlphaSource = eNone;
    EMappingType mMappingType = eUV;
    EPlanarMappingNormal mPlanarMappingNormal = ePlanarNormalX;
    OzmVector2 mUVScaling = OzmVector2(1.0, 1.0);
    OzmVector2 mUVTranslation = OzmVector2(0.0, 0.0);
};
