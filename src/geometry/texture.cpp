/*
 * Keeps a texture's settings partly in properties and partly in plain fields, and translates
 * between the two where they overlap. SetMappingType and SetPlanarMappingNormal store a field and
 * let WriteMappingProperty derive CurrentMappingType from both; OnPropertyEvent does the reverse
 * when that property is set. The handler's own code sets no property, so a change goes round once
 * and stops. The other property setters write through SetChecked, while cropping, alpha source, UV
 * scaling and UV translation live in fields alone.
 */
#include "geometry/texture.h"

#include <cstring>

#include "objects/object_manager_link.h"
#include "scenegraph/property_define.h"

OzmClassId OzmTexture::ClassId;

namespace {
// ETextureUse -> the "TextureTypeUse" value (ETextureUse6).
const int kUseToProperty[] = {
    OzmTexture::eTEXTURE_USE_6_STANDARD,
    OzmTexture::eTEXTURE_USE_6_SHADOW_MAP,
    OzmTexture::eTEXTURE_USE_6_LIGHT_MAP,
    OzmTexture::eTEXTURE_USE_6_SPHERICAL_REFLEXION_MAP,
    OzmTexture::eTEXTURE_USE_6_SPHERE_REFLEXION_MAP,
    OzmTexture::eTEXTURE_USE_6_BUMP_NORMAL_MAP,
};

// Drops the trailing run of decimal digits and blanks.
OzmString WithoutTrailingNumber(const char* name)
{
    // Scans back from the end and stops at the first character that is neither digit nor blank.
    // "Brick 12" and "Brick12 3" both give "Brick", "Tex2a" stays whole, and "12" or a null name
    // gives an empty string.
    size_t length = name ? std::strlen(name) : 0;
    while (length > 0)
    {
        const char c = name[length - 1];
        const bool digit = c >= '0' && c <= '9';
        const bool blank = c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r';
        if (!digit && !blank) break;
        --length;
    }
    OzmString result(name ? name : "");
    return result.Left(length);
}

// The type tag describes what the pointer leads to, so T and type must agree: int goes with
// eOzmEnum, bool with eOzmBool, double with eOzmDouble. This is why the enum setters convert to
// int first.
template <class T>
void SetChecked(OzmProperty& property, const T& value, EOzmType type)
{
    property.Set(&value, type);
}
}  // namespace

OzmTexture* OzmTexture::Create(OzmManager* manager, const char* name)
{
    if (!manager) return nullptr;
    return static_cast<OzmTexture*>(OzmManagerCreateObject(manager, ClassId, name, nullptr, nullptr));
}

// The container supplies the manager, so a container that has none yields null just as a null
// container does.
OzmTexture* OzmTexture::Create(OzmObject* container, const char* name)
{
    if (!container || !container->GetManager()) return nullptr;
    return static_cast<OzmTexture*>(OzmManagerCreateObject(container->GetManager(), ClassId, name, container, nullptr));
}

OzmObject* OzmTexture::Allocate(OzmManager* manager, const char* name, const OzmObject* source)
{
    return FinishAllocate(new OzmTexture(manager, name), source);
}

// Reset comes after the base step, so the fields end at their defaults whatever the base took from
// source. Reset is virtual, and a derived class's version runs here too.
void OzmTexture::InitializeFrom(const OzmObject* source)
{
    OzmObject::InitializeFrom(source);
    Reset();
}

void OzmTexture::DefineProperties(bool force)
{
    OzmObject::DefineProperties(force);
    const int zero = 0;
    const OzmDouble3 origin(0.0, 0.0, 0.0);
    const OzmDouble3 unit(1.0, 1.0, 1.0);
    OzmDefineProperty(TextureTypeUse, RootProperty, OzmEnumDT, "TextureTypeUse", zero, eOzmEnum, force);
    // The labels follow the order of ETextureUse6, whose values the property stores, and not that
    // of ETextureUse: "Shadow Map" stands fourth, for value 3.
    for (const char* label :
         {"Color", "Spherical Reflection Map", "Sphere Map", "Shadow Map", "Light Map", "Bump Map (NormalMap)"})
        TextureTypeUse.AddEnumValue(label);
    OzmDefineProperty(Alpha, RootProperty, OzmDoubleDT, "Texture alpha", 1.0, eOzmDouble, force,
                      OzmPropertyFlags::eAnimatable);
    OzmDefineProperty(CurrentMappingType, RootProperty, OzmEnumDT, "CurrentMappingType", zero, eOzmEnum, force);
    for (const char* label :
         {"None", "UV", "Z", "X", "Y", "Spherical", "Cylindrical", "Environment", "Projection", "Box", "Face"})
        CurrentMappingType.AddEnumValue(label);
    // Both wrap properties list their labels in the order of EWrapMode, so the default of zero
    // means eRepeat.
    OzmDefineProperty(WrapModeU, RootProperty, OzmEnumDT, "WrapModeU", zero, eOzmEnum, force);
    for (const char* label : {"Repeat", "Clamp"}) WrapModeU.AddEnumValue(label);
    OzmDefineProperty(WrapModeV, RootProperty, OzmEnumDT, "WrapModeV", zero, eOzmEnum, force);
    for (const char* label : {"Repeat", "Clamp"}) WrapModeV.AddEnumValue(label);
    OzmDefineProperty(UVSwap, RootProperty, OzmBoolDT, "UVSwap", false, eOzmBool, force);
    OzmDefineProperty(PremultiplyAlpha, RootProperty, OzmBoolDT, "PremultiplyAlpha", true, eOzmBool, force);
    OzmDefineProperty(Translation, RootProperty, OzmDouble3DT, "Translation", origin, eOzmDouble3, force,
                      OzmPropertyFlags::eAnimatable);
    OzmDefineProperty(Rotation, RootProperty, OzmDouble3DT, "Rotation", origin, eOzmDouble3, force,
                      OzmPropertyFlags::eAnimatable);
    // Scaling starts at one on each axis, where the other triples start at zero. These three
    // transform properties and Alpha are animatable; the two pivots below are not.
    OzmDefineProperty(Scaling, RootProperty, OzmDouble3DT, "Scaling", unit, eOzmDouble3, force,
                      OzmPropertyFlags::eAnimatable);
    OzmDefineProperty(RotationPivot, RootProperty, OzmDouble3DT, "TextureRotationPivot", origin, eOzmDouble3, force);
    OzmDefineProperty(ScalingPivot, RootProperty, OzmDouble3DT, "TextureScalingPivot", origin, eOzmDouble3, force);
    const int additive = eAdditive;
    OzmDefineProperty(CurrentTextureBlendMode, RootProperty, OzmEnumDT, "CurrentTextureBlendMode", additive, eOzmEnum,
                      force);
    for (const char* label : {"Translucent", "Additive", "Modulate", "Modulate2"})
        CurrentTextureBlendMode.AddEnumValue(label);
    OzmDefineProperty(UVSet, RootProperty, OzmStringDT, "UVSet", OzmString("default"), eOzmString, force);
}

// Assigns the fields directly and does not go through WriteMappingProperty, so CurrentMappingType
// keeps its value.
void OzmTexture::Reset()
{
    mCropLeft = mCropRight = mCropTop = mCropBottom = 0;
    mAlphaSource = eNone;
    mMappingType = eUV;
    mPlanarMappingNormal = ePlanarNormalX;
    mUVScaling = OzmVector2(1.0, 1.0);
    mUVTranslation = OzmVector2(0.0, 0.0);
}

OzmObject& OzmTexture::CopyFrom(const OzmObject& source)
{
    // The class ids must be equal, which makes the cast below valid; a source of another class
    // leaves this texture untouched.
    if (&source == this || source.GetClassId() != GetClassId()) return *this;
    OzmObject::CopyFrom(source);
    const OzmTexture& other = static_cast<const OzmTexture&>(source);
    // The fields are assigned after the base copy, so they hold the source's values even if
    // setting properties there ran OnPropertyEvent.
    mAlphaSource = other.mAlphaSource;
    mMappingType = other.mMappingType;
    mPlanarMappingNormal = other.mPlanarMappingNormal;
    mUVScaling = other.mUVScaling;
    mUVTranslation = other.mUVTranslation;
    return *this;
}

bool OzmTexture::OnPropertyEvent(EPropertyEvent kind, OzmProperty& property)
{
    // Reacts only once the new value is in place, since the switch reads it back from the
    // property. When WriteMappingProperty caused the event, the fields receive the values they
    // already hold.
    if (kind == eAfterSetValue && property == CurrentMappingType)
    {
        switch (CurrentMappingType.Get())
        {
        case eUMT_UV:
            mMappingType = eUV;
            break;
        // A plane is stored as the axis at right angles to it, so XY becomes normal Z. The cases
        // that are not planar leave the normal alone, and it is there again when planar mapping
        // returns.
        case eUMT_XY:
            mMappingType = ePlanar;
            mPlanarMappingNormal = ePlanarNormalZ;
            break;
        case eUMT_YZ:
            mMappingType = ePlanar;
            mPlanarMappingNormal = ePlanarNormalX;
            break;
        case eUMT_XZ:
            mMappingType = ePlanar;
            mPlanarMappingNormal = ePlanarNormalY;
            break;
        case eUMT_SPHERICAL:
            mMappingType = eSpherical;
            break;
        case eUMT_CYLINDRICAL:
            mMappingType = eCylindrical;
            break;
        case eUMT_ENVIRONMENT:
            mMappingType = eEnvironment;
            break;
        case eUMT_BOX:
            mMappingType = eBox;
            break;
        case eUMT_FACE:
            mMappingType = eFace;
            break;
        // eUMT_PROJECTION and eUMT_NO_MAPPING both end here, as EMappingType has no value for a
        // projection.
        default:
            mMappingType = eNull;
            break;
        }
    }
    return OzmObject::OnPropertyEvent(kind, property);
}

// Searches the table backwards, because the two enums number the uses differently: a stored 3 is
// found at index 1 and returns eShadowMap. A stored value that is not in the table counts as
// eStandard.
OzmTexture::ETextureUse OzmTexture::GetTextureUse() const
{
    const int stored = TextureTypeUse.Get();
    for (int use = 0; use < 6; ++use)
        if (kUseToProperty[use] == stored) return ETextureUse(use);
    return eStandard;
}

void OzmTexture::SetTextureUse(ETextureUse use)
{
    // The bound 6 is the length of the table; a use outside it is stored as 0, the standard use.
    const int stored = use >= 0 && use < 6 ? kUseToProperty[use] : 0;
    SetChecked(TextureTypeUse, stored, eOzmEnum);
}

// The inverse of the switch in OnPropertyEvent. Planar mapping needs both fields: ePlanar with
// ePlanarNormalX gives eUMT_YZ. eNull falls to the outer default and writes eUMT_NO_MAPPING.
void OzmTexture::WriteMappingProperty()
{
    int value = eUMT_NO_MAPPING;
    switch (mMappingType)
    {
    case ePlanar:
        switch (mPlanarMappingNormal)
        {
        case ePlanarNormalX:
            value = eUMT_YZ;
            break;
        case ePlanarNormalY:
            value = eUMT_XZ;
            break;
        case ePlanarNormalZ:
            value = eUMT_XY;
            break;
        default:
            return;  // no planar axis: the property stays
        }
        break;
    case eSpherical:
        value = eUMT_SPHERICAL;
        break;
    case eCylindrical:
        value = eUMT_CYLINDRICAL;
        break;
    case eBox:
        value = eUMT_BOX;
        break;
    case eFace:
        value = eUMT_FACE;
        break;
    case eUV:
        value = eUMT_UV;
        break;
    case eEnvironment:
        value = eUMT_ENVIRONMENT;
        break;
    default:
        break;
    }
    SetChecked(CurrentMappingType, value, eOzmEnum);
}

void OzmTexture::SetMappingType(EMappingType type)
{
    // The field must be set first, because WriteMappingProperty reads it. For ePlanar the normal
    // stored last decides the plane.
    mMappingType = type;
    WriteMappingProperty();
}

void OzmTexture::SetPlanarMappingNormal(EPlanarMappingNormal normal)
{
    mPlanarMappingNormal = normal;
    // With another mapping the normal is only remembered. Setting ePlanarNormalZ under eUV writes
    // nothing, and a later SetMappingType(ePlanar) then writes eUMT_XY.
    if (mMappingType == ePlanar) WriteMappingProperty();
}

// The values are stored as given. The arguments run left, top, right, bottom, while the fields are
// declared left, right, top, bottom; all are int, so a mix-up would still compile.
void OzmTexture::SetCropping(int left, int top, int right, int bottom)
{
    mCropLeft = left;
    mCropTop = top;
    mCropRight = right;
    mCropBottom = bottom;
}

void OzmTexture::SetSwapUV(bool swap)
{
    SetChecked(UVSwap, swap, eOzmBool);
}

void OzmTexture::SetDefaultAlpha(double alpha)
{
    SetChecked(Alpha, alpha, eOzmDouble);
}

namespace {
// Writes into the caller's vector and returns that same reference, so a getter's result can be
// used directly in an expression.
OzmVector4& Fill(OzmVector4& v, const OzmDouble3& value)
{
    v = OzmVector4(value[0], value[1], value[2], 1.0);
    return v;
}
}  // namespace

OzmVector4& OzmTexture::GetDefaultT(OzmVector4& v) const
{
    return Fill(v, Translation.Get());
}

OzmVector4& OzmTexture::GetDefaultR(OzmVector4& v) const
{
    return Fill(v, Rotation.Get());
}

OzmVector4& OzmTexture::GetDefaultS(OzmVector4& v) const
{
    return Fill(v, Scaling.Get());
}

// The fourth component is dropped here and in the next two setters: after setting (2, 3, 4, 9),
// GetDefaultT gives (2, 3, 4, 1).
void OzmTexture::SetDefaultT(const OzmVector4& v)
{
    SetChecked(Translation, OzmDouble3(v[0], v[1], v[2]), eOzmDouble3);
}

void OzmTexture::SetDefaultR(const OzmVector4& v)
{
    SetChecked(Rotation, OzmDouble3(v[0], v[1], v[2]), eOzmDouble3);
}

void OzmTexture::SetDefaultS(const OzmVector4& v)
{
    SetChecked(Scaling, OzmDouble3(v[0], v[1], v[2]), eOzmDouble3);
}

// Replaces the whole triple, so a third component set earlier through SetDefaultT becomes 0.
// SetScale does the same with 1, the neutral factor.
void OzmTexture::SetTranslation(double u, double v)
{
    SetChecked(Translation, OzmDouble3(u, v, 0.0), eOzmDouble3);
}

void OzmTexture::SetRotation(double u, double v, double w)
{
    SetChecked(Rotation, OzmDouble3(u, v, w), eOzmDouble3);
}

void OzmTexture::SetScale(double u, double v)
{
    SetChecked(Scaling, OzmDouble3(u, v, 1.0), eOzmDouble3);
}

void OzmTexture::SetWrapMode(EWrapMode u, EWrapMode v)
{
    // These are two separate writes, so code that reacts to the first can still see the old V
    // mode.
    SetChecked(WrapModeU, int(u), eOzmEnum);
    SetChecked(WrapModeV, int(v), eOzmEnum);
}

void OzmTexture::SetBlendMode(EBlendMode mode)
{
    SetChecked(CurrentTextureBlendMode, int(mode), eOzmEnum);
}

// Goes from names to properties to fields and stops at the first difference. Wrap modes, blend
// mode, UV set and pivots take no part, so textures that differ only in those compare equal.
bool OzmTexture::operator==(const OzmTexture& other) const
{
    if (WithoutTrailingNumber(GetName()) != WithoutTrailingNumber(other.GetName())) return false;
    const OzmDouble3 t = Translation.Get(), ot = other.Translation.Get();
    const OzmDouble3 r = Rotation.Get(), orr = other.Rotation.Get();
    const OzmDouble3 s = Scaling.Get(), os = other.Scaling.Get();
    // The doubles are compared exactly, with no tolerance, and a NaN in any of them makes the
    // textures unequal. Translation and scaling count by their first two components, rotation by
    // all three.
    if (!(t[0] == ot[0] && t[1] == ot[1] && r[0] == orr[0] && r[1] == orr[1] && r[2] == orr[2] && s[0] == os[0] &&
          s[1] == os[1] && Alpha.Get() == other.Alpha.Get()))
        return false;
    if (mCropLeft != other.mCropLeft || mCropRight != other.mCropRight || mCropTop != other.mCropTop ||
        mCropBottom != other.mCropBottom || mAlphaSource != other.mAlphaSource || mMappingType != other.mMappingType ||
        mPlanarMappingNormal != other.mPlanarMappingNormal)
        return false;
    if (TextureTypeUse.Get() != other.TextureTypeUse.Get() || UVSwap.Get() != other.UVSwap.Get() ||
        PremultiplyAlpha.Get() != other.PremultiplyAlpha.Get())
        return false;
    return mUVScaling == other.mUVScaling && mUVTranslation == other.mUVTranslation;
}
