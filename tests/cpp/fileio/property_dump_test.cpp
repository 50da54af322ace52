// Every built-in property of nodes, cameras, lights, nulls, meshes and
// materials, read through every way the SDK offers (member handles, lookup
// by name and by path, iteration, connections, flags with where they come
// from, limits, enumeration items, values, labels, user tags and what the
// object's table holds itself), for objects made fresh, edited, saved and
// loaded, copied and cloned, and made after their class's defaults were
// edited. The dumps are golden files: how objects get their properties may
// change, what any of these reads answers may not. After a deliberate
// change of behaviour, OZM_PRINT_GOLDEN=1 prints each new dump (between the
// markers) for a fresh look and to replace the file by hand.

#include <gtest/gtest.h>

#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <iterator>
#include <string>
#include <utility>
#include <vector>

#include "fileio/native/v7/reader_ozm7.h"
#include "fileio/native/v7/writer_ozm7.h"
#include "geometry/mesh.h"
#include "geometry/surface_material.h"
#include "objects/manager.h"
#include "objects/property_table.h"
#include "objects/status.h"
#include "scenegraph/camera.h"
#include "scenegraph/light.h"
#include "scenegraph/node.h"
#include "scenegraph/node_attribute.h"
#include "scenegraph/scene.h"
#include "support/temp_folder.h"

namespace {
using Members = std::vector<std::pair<const char*, OzmProperty>>;

// clang-format off
#define OZM_MEMBER(object, name) {#name, (object).name}

// Pairs each C++ member's name with a copy of its handle. DumpObject prints the name beside the id
// and path the handle leads to, so a member bound to the wrong property shows up. The order here
// is the order in the golden files: moving, adding or removing an entry changes the dump of every
// node.
Members NodeMembers(const OzmNode& n)
{
    return {
        OZM_MEMBER(n, LclTranslation), OZM_MEMBER(n, LclRotation), OZM_MEMBER(n, LclScaling),
        OZM_MEMBER(n, Visibility), OZM_MEMBER(n, VisibilityInheritance), OZM_MEMBER(n, QuaternionInterpolate),
        OZM_MEMBER(n, RotationOffset), OZM_MEMBER(n, RotationPivot), OZM_MEMBER(n, ScalingOffset),
        OZM_MEMBER(n, ScalingPivot), OZM_MEMBER(n, TranslationActive), OZM_MEMBER(n, TranslationMin),
        OZM_MEMBER(n, TranslationMax), OZM_MEMBER(n, TranslationMinX), OZM_MEMBER(n, TranslationMinY),
        OZM_MEMBER(n, TranslationMinZ), OZM_MEMBER(n, TranslationMaxX), OZM_MEMBER(n, TranslationMaxY),
        OZM_MEMBER(n, TranslationMaxZ), OZM_MEMBER(n, RotationOrder), OZM_MEMBER(n, RotationSpaceForLimitOnly),
        OZM_MEMBER(n, RotationStiffnessX), OZM_MEMBER(n, RotationStiffnessY), OZM_MEMBER(n, RotationStiffnessZ),
        OZM_MEMBER(n, AxisLen), OZM_MEMBER(n, PreRotation), OZM_MEMBER(n, PostRotation),
        OZM_MEMBER(n, RotationActive), OZM_MEMBER(n, RotationMin), OZM_MEMBER(n, RotationMax),
        OZM_MEMBER(n, RotationMinX), OZM_MEMBER(n, RotationMinY), OZM_MEMBER(n, RotationMinZ),
        OZM_MEMBER(n, RotationMaxX), OZM_MEMBER(n, RotationMaxY), OZM_MEMBER(n, RotationMaxZ),
        OZM_MEMBER(n, InheritType), OZM_MEMBER(n, ScalingActive), OZM_MEMBER(n, ScalingMin),
        OZM_MEMBER(n, ScalingMax), OZM_MEMBER(n, ScalingMinX), OZM_MEMBER(n, ScalingMinY),
        OZM_MEMBER(n, ScalingMinZ), OZM_MEMBER(n, ScalingMaxX), OZM_MEMBER(n, ScalingMaxY),
        OZM_MEMBER(n, ScalingMaxZ), OZM_MEMBER(n, GeometricTranslation), OZM_MEMBER(n, GeometricRotation),
        OZM_MEMBER(n, GeometricScaling), OZM_MEMBER(n, MinDampRangeX), OZM_MEMBER(n, MinDampRangeY),
        OZM_MEMBER(n, MinDampRangeZ), OZM_MEMBER(n, MaxDampRangeX), OZM_MEMBER(n, MaxDampRangeY),
        OZM_MEMBER(n, MaxDampRangeZ), OZM_MEMBER(n, MinDampStrengthX), OZM_MEMBER(n, MinDampStrengthY),
        OZM_MEMBER(n, MinDampStrengthZ), OZM_MEMBER(n, MaxDampStrengthX), OZM_MEMBER(n, MaxDampStrengthY),
        OZM_MEMBER(n, MaxDampStrengthZ), OZM_MEMBER(n, PreferedAngleX), OZM_MEMBER(n, PreferedAngleY),
        OZM_MEMBER(n, PreferedAngleZ), OZM_MEMBER(n, LookAtProperty), OZM_MEMBER(n, UpVectorProperty),
        OZM_MEMBER(n, Show), OZM_MEMBER(n, NegativePercentShapeSupport), OZM_MEMBER(n, DefaultAttributeIndex),
        OZM_MEMBER(n, Freeze), OZM_MEMBER(n, LODBox),
    };
}

// A C++ name cannot begin with a digit, hence the underscore in names such as _2DMagnifierZoom.
// The dump shows the member name as spelled here and, beside it, the path the property itself
// answers.
Members CameraMembers(const OzmCamera& c)
{
    return {
        OZM_MEMBER(c, Color), OZM_MEMBER(c, Position), OZM_MEMBER(c, UpVector), OZM_MEMBER(c, InterestPosition),
        OZM_MEMBER(c, Roll), OZM_MEMBER(c, OpticalCenterX), OZM_MEMBER(c, OpticalCenterY),
        OZM_MEMBER(c, BackgroundColor), OZM_MEMBER(c, TurnTable), OZM_MEMBER(c, DisplayTurnTableIcon),
        OZM_MEMBER(c, UseMotionBlur), OZM_MEMBER(c, UseRealTimeMotionBlur), OZM_MEMBER(c, MotionBlurIntensity),
        OZM_MEMBER(c, AspectRatioMode), OZM_MEMBER(c, AspectWidth), OZM_MEMBER(c, AspectHeight),
        OZM_MEMBER(c, PixelAspectRatio), OZM_MEMBER(c, FilmOffsetX), OZM_MEMBER(c, FilmOffsetY),
        OZM_MEMBER(c, FilmWidth), OZM_MEMBER(c, FilmHeight), OZM_MEMBER(c, FilmAspectRatio),
        OZM_MEMBER(c, FilmSqueezeRatio), OZM_MEMBER(c, FilmFormat), OZM_MEMBER(c, PreScale),
        OZM_MEMBER(c, FilmTranslateX), OZM_MEMBER(c, FilmTranslateY), OZM_MEMBER(c, FilmRollPivotX),
        OZM_MEMBER(c, FilmRollPivotY), OZM_MEMBER(c, FilmRollValue), OZM_MEMBER(c, FilmRollOrder),
        OZM_MEMBER(c, ApertureMode), OZM_MEMBER(c, GateFit), OZM_MEMBER(c, FieldOfView),
        OZM_MEMBER(c, FieldOfViewX), OZM_MEMBER(c, FieldOfViewY), OZM_MEMBER(c, FocalLength),
        OZM_MEMBER(c, CameraFormat), OZM_MEMBER(c, UseFrameColor), OZM_MEMBER(c, FrameColor),
        OZM_MEMBER(c, ShowName), OZM_MEMBER(c, ShowInfoOnMoving), OZM_MEMBER(c, ShowGrid),
        OZM_MEMBER(c, ShowOpticalCenter), OZM_MEMBER(c, ShowAzimut), OZM_MEMBER(c, ShowTimeCode),
        OZM_MEMBER(c, ShowAudio), OZM_MEMBER(c, AudioColor), OZM_MEMBER(c, NearPlane), OZM_MEMBER(c, FarPlane),
        OZM_MEMBER(c, AutoComputeClipPlanes), OZM_MEMBER(c, ViewCameraToLookAt),
        OZM_MEMBER(c, ViewFrustumNearFarPlane), OZM_MEMBER(c, ViewFrustumBackPlaneMode),
        OZM_MEMBER(c, BackPlaneDistance), OZM_MEMBER(c, BackPlaneDistanceMode),
        OZM_MEMBER(c, ViewFrustumFrontPlaneMode), OZM_MEMBER(c, FrontPlaneDistance),
        OZM_MEMBER(c, FrontPlaneDistanceMode), OZM_MEMBER(c, LockMode), OZM_MEMBER(c, LockInterestNavigation),
        OZM_MEMBER(c, BackPlateFitImage), OZM_MEMBER(c, BackPlateCrop), OZM_MEMBER(c, BackPlateCenter),
        OZM_MEMBER(c, BackPlateKeepRatio), OZM_MEMBER(c, BackgroundAlphaTreshold), OZM_MEMBER(c, ShowBackplate),
        OZM_MEMBER(c, BackPlaneOffsetX), OZM_MEMBER(c, BackPlaneOffsetY), OZM_MEMBER(c, BackPlaneRotation),
        OZM_MEMBER(c, BackPlaneScaleX), OZM_MEMBER(c, BackPlaneScaleY), OZM_MEMBER(c, BackgroundTexture),
        OZM_MEMBER(c, FrontPlateFitImage), OZM_MEMBER(c, FrontPlateCrop), OZM_MEMBER(c, FrontPlateCenter),
        OZM_MEMBER(c, FrontPlateKeepRatio), OZM_MEMBER(c, ForegroundOpacity), OZM_MEMBER(c, ShowFrontplate),
        OZM_MEMBER(c, FrontPlaneOffsetX), OZM_MEMBER(c, FrontPlaneOffsetY), OZM_MEMBER(c, FrontPlaneRotation),
        OZM_MEMBER(c, FrontPlaneScaleX), OZM_MEMBER(c, FrontPlaneScaleY), OZM_MEMBER(c, ForegroundTexture),
        OZM_MEMBER(c, DisplaySafeArea), OZM_MEMBER(c, DisplaySafeAreaOnRender), OZM_MEMBER(c, SafeAreaDisplayStyle),
        OZM_MEMBER(c, SafeAreaAspectRatio), OZM_MEMBER(c, Use2DMagnifierZoom), OZM_MEMBER(c, _2DMagnifierZoom),
        OZM_MEMBER(c, _2DMagnifierX), OZM_MEMBER(c, _2DMagnifierY), OZM_MEMBER(c, ProjectionType),
        OZM_MEMBER(c, OrthoZoom), OZM_MEMBER(c, UseRealTimeDOFAndAA), OZM_MEMBER(c, UseDepthOfField),
        OZM_MEMBER(c, FocusSource), OZM_MEMBER(c, FocusAngle), OZM_MEMBER(c, FocusDistance),
        OZM_MEMBER(c, UseAntialiasing), OZM_MEMBER(c, AntialiasingIntensity), OZM_MEMBER(c, AntialiasingMethod),
        OZM_MEMBER(c, UseAccumulationBuffer), OZM_MEMBER(c, FrameSamplingCount), OZM_MEMBER(c, FrameSamplingType),
    };
}

// The argument must really be a light: DumpAttributes gets it by a static_cast that rests on the
// node's name, with no check of the class.
Members LightMembers(const OzmLight& l)
{
    return {
        OZM_MEMBER(l, Color), OZM_MEMBER(l, LightType), OZM_MEMBER(l, CastLightOnObject),
        OZM_MEMBER(l, DrawVolumetricLight), OZM_MEMBER(l, DrawGroundProjection),
        OZM_MEMBER(l, DrawFrontFacingVolumetricLight), OZM_MEMBER(l, Intensity), OZM_MEMBER(l, InnerAngle),
        OZM_MEMBER(l, OuterAngle), OZM_MEMBER(l, Fog), OZM_MEMBER(l, DecayType), OZM_MEMBER(l, DecayStart),
        OZM_MEMBER(l, FileName), OZM_MEMBER(l, EnableNearAttenuation), OZM_MEMBER(l, NearAttenuationStart),
        OZM_MEMBER(l, NearAttenuationEnd), OZM_MEMBER(l, EnableFarAttenuation), OZM_MEMBER(l, FarAttenuationStart),
        OZM_MEMBER(l, FarAttenuationEnd), OZM_MEMBER(l, CastShadows), OZM_MEMBER(l, ShadowColor),
        OZM_MEMBER(l, AreaLightShape), OZM_MEMBER(l, LeftBarnDoor), OZM_MEMBER(l, RightBarnDoor),
        OZM_MEMBER(l, TopBarnDoor), OZM_MEMBER(l, BottomBarnDoor), OZM_MEMBER(l, EnableBarnDoor),
    };
}

Members NullMembers(const OzmNull& n)
{
    return {OZM_MEMBER(n, Color), OZM_MEMBER(n, Size), OZM_MEMBER(n, Look)};
}

Members MeshMembers(const OzmMesh& m)
{
    return {
        OZM_MEMBER(m, Color), OZM_MEMBER(m, PrimaryVisibility), OZM_MEMBER(m, CastShadow),
        OZM_MEMBER(m, ReceiveShadow), OZM_MEMBER(m, BBoxMin), OZM_MEMBER(m, BBoxMax),
    };
}

// Takes the Phong class itself, so the members it declares or inherits can be listed together. The
// material must have been created as OzmSurfacePhong, as BuildAttributes does.
Members PhongMembers(const OzmSurfacePhong& p)
{
    return {
        OZM_MEMBER(p, ShadingModel), OZM_MEMBER(p, MultiLayer), OZM_MEMBER(p, Emissive),
        OZM_MEMBER(p, EmissiveFactor), OZM_MEMBER(p, Ambient), OZM_MEMBER(p, AmbientFactor), OZM_MEMBER(p, Diffuse),
        OZM_MEMBER(p, DiffuseFactor), OZM_MEMBER(p, Bump), OZM_MEMBER(p, NormalMap), OZM_MEMBER(p, BumpFactor),
        OZM_MEMBER(p, TransparentColor), OZM_MEMBER(p, TransparencyFactor), OZM_MEMBER(p, DisplacementColor),
        OZM_MEMBER(p, DisplacementFactor), OZM_MEMBER(p, VectorDisplacementColor),
        OZM_MEMBER(p, VectorDisplacementFactor), OZM_MEMBER(p, Specular), OZM_MEMBER(p, SpecularFactor),
        OZM_MEMBER(p, Shininess), OZM_MEMBER(p, Reflection), OZM_MEMBER(p, ReflectionFactor),
    };
}
#undef OZM_MEMBER
// clang-format on

std::string Format(const char* format, ...) __attribute__((format(printf, 1, 2)));
// printf into a std::string. The result is cut at 511 characters, so text of open length, such as
// values, enumeration items and connection lists, is joined with + instead of going through here.
// The attribute on the declaration lets the compiler check the arguments against the format.
std::string Format(const char* format, ...)
{
    char text[512];
    va_list arguments;
    va_start(arguments, format);
    std::vsnprintf(text, sizeof(text), format, arguments);
    va_end(arguments);
    return text;
}

// Seventeen significant digits tell any two different doubles apart, so the smallest change of a
// value changes the dump. 0.25 prints as 0.25, while 0.1 prints as 0.10000000000000001.
std::string Number(double value)
{
    return Format("%.17g", value);
}

// Picks the text by the property's own data type and asks for the value in that same type, so
// compound values are not squeezed through a conversion. "-" marks types that have no value to
// print, and "?" a read that was refused; the two stay distinct, so a read that starts to fail is
// visible in the comparison.
std::string ValueText(const OzmProperty& property)
{
    switch (property.GetPropertyDataType().GetType())
    {
    case eOzmUndefined:
    case eOzmReference:
        return "-";
    case eOzmDouble2:
    {
        OzmDouble2 v;
        if (!property.Get(&v, eOzmDouble2)) return "?";
        return Number(v[0]) + " " + Number(v[1]);
    }
    case eOzmDouble3:
    {
        OzmDouble3 v;
        if (!property.Get(&v, eOzmDouble3)) return "?";
        return Number(v[0]) + " " + Number(v[1]) + " " + Number(v[2]);
    }
    case eOzmDouble4:
    {
        OzmDouble4 v;
        if (!property.Get(&v, eOzmDouble4)) return "?";
        return Number(v[0]) + " " + Number(v[1]) + " " + Number(v[2]) + " " + Number(v[3]);
    }
    case eOzmDouble4x4:
    {
        OzmAMatrix v;
        if (!property.Get(&v, eOzmDouble4x4)) return "?";
        // Sixteen numbers, row by row, with a space before each but the first.
        std::string text;
        for (int row = 0; row < 4; ++row)
            for (int column = 0; column < 4; ++column) text += (text.empty() ? "" : " ") + Number(v.Get(row, column));
        return text;
    }
    case eOzmString:
    {
        OzmString v;
        if (!property.Get(&v, eOzmString)) return "?";
        return std::string("\"") + v.Buffer() + "\"";
    }
    case eOzmTime:
    {
        OzmTime v;
        if (!property.Get(&v, eOzmTime)) return "?";
        // The raw tick count is a whole number, so no rounding to seconds can hide a difference.
        // The cast makes the argument match %lld on every platform.
        return Format("%lld ticks", static_cast<long long>(v.Get()));
    }
    case eOzmBlob:
    {
        OzmBlob v;
        if (!property.Get(&v, eOzmBlob)) return "?";
        // The length stands for the contents here; the bytes themselves do not enter the dump.
        return Format("blob of %d bytes", v.Size());
    }
    case eOzmDistance:
    {
        OzmDistance v;
        if (!property.Get(&v, eOzmDistance)) return "?";
        return Number(v.value()) + " " + v.unitName().Buffer();
    }
    case eOzmDateTime:
    {
        OzmDateTime v;
        if (!property.Get(&v, eOzmDateTime)) return "?";
        return v.toString().Buffer();
    }
    default:
    {
        // Types without a case of their own, such as enumerations and the simple numbers, are read
        // as a double. The Mode property set to item 1 prints as 1.
        double v = 0.0;
        if (!property.Get(&v, eOzmDouble)) return "?";
        return Number(v);
    }
    }
}

// Gives the class name and the quoted object name, or "none" for null, so callers can pass on the
// result of a lookup unchecked.
std::string ObjectName(const OzmObject* object)
{
    return object ? std::string(object->GetClassId().GetName()) + " \"" + object->GetName() + "\"" : "none";
}

// Validity is tested first because the other calls need a property to ask. The root is written as
// "(root)" to keep it recognisable among named properties.
std::string PropertyName(const OzmProperty& property)
{
    if (!property.IsValid()) return "invalid";
    return ObjectName(property.GetOzmObject()) + "." +
           (property.IsRoot() ? "(root)" : property.GetHierarchicalName().Buffer());
}

// Connections of one property: objects and properties on either side.
std::string Connections(const OzmProperty& property)
{
    std::string text;
    // Adds one bracketed list, or nothing at all when the count is zero, so unconnected properties
    // keep short lines. Two sources come out as " srcObjects[first, second]". The name callback
    // runs once for each index.
    auto list = [&text](const char* what, int count, const std::function<std::string(int)>& name) {
        if (count == 0) return;
        text += Format(" %s[", what);
        for (int i = 0; i < count; ++i) text += (i ? ", " : "") + name(i);
        text += "]";
    };
    list("srcObjects", property.GetSrcObjectCount(), [&](int i) { return ObjectName(property.GetSrcObject(i)); });
    list("dstObjects", property.GetDstObjectCount(), [&](int i) { return ObjectName(property.GetDstObject(i)); });
    list("srcProperties", property.GetSrcPropertyCount(),
         [&](int i) { return PropertyName(property.GetSrcProperty(i)); });
    list("dstProperties", property.GetDstPropertyCount(),
         [&](int i) { return PropertyName(property.GetDstProperty(i)); });
    return text;
}

// The bits for which flag asks answer true.
template <class Ask>
uint32_t FlagBits(Ask ask)
{
    // Asks about one flag at a time and collects the answers in a mask: if the flags at bits 0 and
    // 3 answer true, the result is 0x9. This lets any question that takes a single flag be printed
    // as one number.
    uint32_t bits = 0;
    for (int bit = 0; bit < OzmPropertyFlags::eFlagCount; ++bit)
        if (ask(OzmPropertyFlags::EFlags(1 << bit))) bits |= 1u << bit;
    return bits;
}

// The id stands for the property in parent, child, sibling and lookup results; an invalid handle
// reads "none" instead of showing some number.
std::string IdText(const OzmProperty& property)
{
    return property.IsValid() ? Format("#%d", property.GetId()) : std::string("none");
}

// Changes the letters A to Z alone, so the result does not depend on the locale the test runs in.
std::string LowerCase(std::string text)
{
    for (char& c : text)
        if (c >= 'A' && c <= 'Z') c = char(c - 'A' + 'a');
    return text;
}

// Writes one line that asks the same property through many routes. Ids from the tree links and the
// lookups can be compared with the id at the start of the line, and a field that differs from the
// golden file tells which route changed. The order and spelling of the fields are part of the
// golden format.
std::string DumpProperty(const OzmObject& object, const OzmProperty& property)
{
    const OzmDataType dataType = property.GetPropertyDataType();
    const std::string name = property.GetName().Buffer();
    const std::string path = property.GetHierarchicalName().Buffer();
    std::string line = Format("  #%d %s parent=%s child=%s sibling=%s type=%s/%d", property.GetId(), path.c_str(),
                              IdText(property.GetParent()).c_str(), IdText(property.GetChild()).c_str(),
                              IdText(property.GetSibling()).c_str(), dataType.GetName(), int(dataType.GetType()));
    line += " value=" + ValueText(property);
    line += Format(" label=\"%s\" tag=%d userData=%s", property.GetLabel(false).Buffer(), property.GetUserTag(),
                   property.GetUserDataPtr() ? "set" : "null");

    // The merged flags come from the table in one read, while the flags after them are asked
    // through the handle bit by bit. Both are printed, so a disagreement between the two routes
    // can be seen.
    const uint32_t merged = property.GetTable()->GetMergedFlags(property.GetId());
    const uint32_t flags = FlagBits([&](OzmPropertyFlags::EFlags f) { return property.GetFlag(f); });
    // Keeps the bits whose value is set on this object itself rather than inherited. In
    // BuildEdited, LclRotation gets such a bit for eAnimatable from SetFlagInheritType.
    const uint32_t local = FlagBits(
        [&](OzmPropertyFlags::EFlags f) { return property.GetFlagInheritType(f) == OzmPropertyFlags::eOverride; });
    const uint32_t modified = FlagBits([&](OzmPropertyFlags::EFlags f) { return property.ModifiedFlag(f); });
    line += Format(" flags=0x%x merged=0x%x local=0x%x modifiedFlags=0x%x", flags, merged, local, modified);
    // Three separate questions about the value: where it comes from, whether it counts as
    // modified, and whether it equals the default. They are printed apart because the answers need
    // not agree.
    line += Format(" valueFrom=%s modified=%d default=%d",
                   property.GetValueInheritType() == OzmPropertyFlags::eOverride ? "own" : "inherited",
                   int(property.Modified()), int(OzmProperty::HasDefaultValue(property)));
    // Either side may be missing and is then written as "-". The Weight property of BuildEdited,
    // limited to -1 and 4, gives limits=[-1, 4].
    if (property.HasMinLimit() || property.HasMaxLimit())
        line += " limits=[" + (property.HasMinLimit() ? Number(property.GetMinLimit()) : std::string("-")) + ", " +
                (property.HasMaxLimit() ? Number(property.GetMaxLimit()) : std::string("-")) + "]";
    if (property.GetEnumCount() > 0)
    {
        // Items are joined with "~" in index order, so the Mode property gives
        // items=[Slow~Fast~Off], and a removed or moved item changes the text.
        line += " items=[";
        for (int i = 0; i < property.GetEnumCount(); ++i)
            line += (i ? "~" : "") + std::string(property.GetEnumValue(i));
        line += "]";
    }
    // Every way of finding the property by name; each answers the id it finds.
    line += " find=" + IdText(object.FindProperty(name.c_str()));
    // The typed search must match the data type as well as the name. The next one hands over the
    // name in lower case and passes false, so it finds the property only if case is ignored.
    line += " findTyped=" + IdText(object.FindProperty(name.c_str(), dataType));
    line += " findNoCase=" + IdText(object.FindProperty(LowerCase(name).c_str(), false));
    line += " findPath=" + IdText(object.FindPropertyHierarchical(path.c_str()));
    // Searches from the parent. For a nested property such as Note under Group this can succeed
    // where the search by plain name from the object does not.
    line += " findChild=" + IdText(property.GetParent().Find(name.c_str()));
    line += Connections(property);
    return line + "\n";
}

// What the object's own table holds itself, id by id.
std::string DumpOwnEntries(const OzmObject& object)
{
    // The table is reached through the root property, and only the entries it holds itself are
    // walked, not the inherited ones. That shows how much an object stores beyond its class.
    OzmPropertyTable* table = object.RootProperty.GetTable();
    std::string text = "own entries:";
    // -1 serves at both ends: passed in, it asks for the first id; returned, it says there are no
    // more.
    for (int id = table->GetNextOwnId(-1); id != -1; id = table->GetNextOwnId(id))
    {
        // The id has just come from this same table, so the entry is used without a null test.
        const OzmPropertyTableEntry* entry = table->FindEntry(id);
        // The letters tell which parts the entry holds: i for info, v for value, c for
        // connections. An entry with a value alone reads #5(v mask=0x0) if its id is 5 and no mask
        // bit is set.
        text += Format(" #%d(%s%s%s mask=0x%x)", id, entry->GetInfo() ? "i" : "", entry->GetValue() ? "v" : "",
                       entry->GetConnectionRecord() ? "c" : "", entry->GetFlags().GetMask());
    }
    return text + "\n";
}

// Builds the whole text for one object, from its references and own table entries through the C++
// members to every property found by iteration. The members come from the caller, since they can
// be named only where the concrete class is known. A blank line ends each object, so several dumps
// can simply be joined.
std::string DumpObject(const OzmObject& object, const Members& members)
{
    std::string text = "object " + ObjectName(&object) + Format(" type=%s", object.GetTypeName()) + "\n";
    text += "reference to " + ObjectName(object.GetReferenceTo()) +
            Format(", referenced by %d\n", object.GetReferencedByCount());
    text += "root" + Connections(object.RootProperty) + "\n";
    text += DumpOwnEntries(object);
    text += "members:\n";
    for (const auto& [name, handle] : members)
    {
        // A member handle should lead into the table of the object it belongs to. One that points
        // into another table, for instance after a copy or clone, is marked in the dump.
        const bool ownTable = handle.GetTable() == object.RootProperty.GetTable();
        text += Format("  %s -> %s %s%s\n", name, IdText(handle).c_str(),
                       handle.IsValid() ? handle.GetHierarchicalName().Buffer() : "invalid",
                       ownTable ? "" : " (another table)");
    }
    text += "properties:\n";
    int count = 0;
    // Goes by iteration and not by the member list, so it also reaches properties created at run
    // time, such as Weight. The count printed afterwards makes a walk that ends early easy to
    // spot.
    for (OzmProperty p = object.GetFirstProperty(); p.IsValid(); p = object.GetNextProperty(p), ++count)
        text += DumpProperty(object, p);
    text += Format("%d properties\n", count);
    // The class's own defaults, which every later object inherits.
    const OzmProperty classRoot = object.GetClassRootProperty();
    // Only counted, not listed: a property added to or removed from the class changes this number
    // for old and new objects alike.
    int classCount = 0;
    for (OzmProperty p = classRoot.GetFirstDescendent(); p.IsValid(); p = classRoot.GetNextDescendent(p)) ++classCount;
    text += Format("class root holds %d properties\n\n", classCount);
    return text;
}

// ---- Scenes -----------------------------------------------------------------------

struct World
{
    // Gives each scenario a manager of its own, so edits to class defaults in one do not carry
    // over into the next.
    World() : manager(OzmManager::Create()), scene(OzmScene::Create(manager, "Scene")) {}
    // The scene is not destroyed on its own; it goes with the manager that created it. Pointers to
    // nodes are therefore good only while the World lives.
    ~World() { manager->Destroy(); }
    // A copy would destroy the same manager a second time.
    World(const World&) = delete;
    World& operator=(const World&) = delete;

    // Without a parent the node goes under the scene's root. The order of the calls matters to the
    // dumps, since scenarios compare the first, second and later objects of a class.
    OzmNode* Node(const char* name, OzmNode* parent = nullptr)
    {
        OzmNode* node = OzmNode::Create(scene, name);
        (parent ? parent : scene->GetRootNode())->AddChild(node);
        return node;
    }

    // Declared before scene on purpose: members are initialised in this order, and creating the
    // scene uses the manager.
    OzmManager* manager;
    OzmScene* scene;
};

// A missing node becomes a line of text, so a failed lookup ends as a readable difference from the
// golden file and not as a crash.
std::string DumpNode(const OzmNode* node)
{
    return node ? DumpObject(*node, NodeMembers(*node)) : "missing node\n";
}

// Passes true to search the whole tree below the root, because "hand" and the like may sit deeper
// than one level. Returns null if there is no such node.
OzmNode* Find(World& world, const char* name)
{
    return world.scene->GetRootNode()->FindChild(name, true);
}

// A node with its values, flags, limits, items, labels, tags, user
// properties and connections changed.
OzmNode* BuildEdited(World& world)
{
    // The names are what scenarios look up after a load, when these pointers are of no use. "hand"
    // sits below "arm", so cloning and loading have a child to deal with, while "target" stands
    // outside arm's subtree as the far end of a connection.
    OzmNode* arm = world.Node("arm");
    OzmNode* hand = world.Node("hand", arm);
    OzmNode* target = world.Node("target");
    OzmDouble3 translation(1.0, 2.0, 3.0);
    arm->LclTranslation.Set(&translation, eOzmDouble3);
    double visibility = 0.25;
    arm->Visibility.Set(&visibility, eOzmDouble);
    int order = eEulerZXY;
    arm->RotationOrder.Set(&order, eOzmEnum);
    // The flag edits differ in kind: three set a flag's value, while the one on LclRotation only
    // declares that eAnimatable is the object's own. The last also covers a lock of a single
    // component.
    arm->Show.ModifyFlag(OzmPropertyFlags::eHidden, true);
    arm->Freeze.ModifyFlag(OzmPropertyFlags::eAnimatable, true);
    arm->LclRotation.SetFlagInheritType(OzmPropertyFlags::eAnimatable, OzmPropertyFlags::eOverride);
    arm->LclScaling.ModifyFlag(OzmPropertyFlags::eLockedMember1, true);
    // A value written back to the class's default leaves no override.
    double axis = 10.0;
    arm->AxisLen.Set(&axis, eOzmDouble);

    // A property made at run time with flags, limits, tag and label, none of which a class default
    // supplies; after a save and load all of it must come from the file. The value 2.5 lies inside
    // the limits of -1 and 4.
    OzmProperty weight = OzmProperty::Create(arm, OzmDoubleDT, "Weight", "Arm weight");
    weight.ModifyFlag(OzmPropertyFlags::eUserDefined, true);
    weight.ModifyFlag(OzmPropertyFlags::eAnimatable, true);
    weight.SetLimits(-1.0, 4.0);
    weight.SetUserTag(42);
    double weightValue = 2.5;
    weight.Set(&weightValue, eOzmDouble);
    OzmProperty mode = OzmProperty::Create(arm, OzmEnumDT, "Mode");
    mode.ModifyFlag(OzmPropertyFlags::eUserDefined, true);
    // The items are added before the value is set, so that index 1 already means "Fast".
    for (const char* item : {"Slow", "Fast", "Off"}) mode.AddEnumValue(item);
    int modeValue = 1;
    mode.Set(&modeValue, eOzmEnum);
    OzmProperty group = OzmProperty::Create(arm, OzmCompoundDT, "Group");
    // Created with the compound as its parent instead of the node, which gives the dumps a
    // property below the first level.
    OzmProperty inner = OzmProperty::Create(group, OzmStringDT, "Note");
    OzmString note("left");
    inner.Set(&note, eOzmString);

    // One connection from an object to a property and one from property to property. They appear
    // from both ends: in arm's dump as sources, and in those of "target" and "hand" as
    // destinations.
    arm->LookAtProperty.ConnectSrcObject(target);
    arm->Visibility.ConnectSrcProperty(hand->Visibility);
    arm->SetNodeAttribute(OzmNull::Create(world.scene, "armNull"));
    return arm;
}

// True only if the file was created, written and closed. FileClose stands first in the && so that
// it runs even after a failed write.
bool Save(World& world, const std::string& path)
{
    OzmStatus status;
    OzmWriterOzm7 writer(*world.manager, nullptr, OzmWriterOzm7::eBinary, 0, status);
    if (!writer.FileCreate(path.c_str())) return false;
    const bool written = writer.Write(world.scene);
    return writer.FileClose() && written;
}

// Reads into the scene the World already has. The result is kept until the file is closed, so the
// reader lets go of the file on failure too.
bool Load(World& world, const std::string& path)
{
    OzmStatus status;
    OzmReaderOzm7 reader(*world.manager, nullptr, 0, status);
    if (!reader.FileOpen(path.c_str())) return false;
    const bool read = reader.Read(world.scene);
    reader.FileClose();
    return read;
}

// Node attributes and a material, each the third of its class.
void BuildAttributes(World& world)
{
    // Three rounds give each class a first, a middle and a last object; the scenarios dump numbers
    // 0 and 2. The number is part of both the node's and the attribute's name, which is how
    // DumpAttributes finds them after a load.
    for (int i = 0; i < 3; ++i)
    {
        const std::string n = std::to_string(i);
        world.Node(("cameraNode" + n).c_str())
            ->SetNodeAttribute(OzmCamera::Create(world.scene, ("camera" + n).c_str()));
        world.Node(("lightNode" + n).c_str())->SetNodeAttribute(OzmLight::Create(world.scene, ("light" + n).c_str()));
        world.Node(("nullNode" + n).c_str())->SetNodeAttribute(OzmNull::Create(world.scene, ("null" + n).c_str()));
        OzmMesh* mesh = OzmMesh::Create(world.scene, ("mesh" + n).c_str());
        // One triangle: three control points, joined in the order 0, 1, 2. This gives the mesh
        // real geometry to be saved and loaded.
        mesh->InitControlPoints(3);
        mesh->BeginPolygon();
        for (int corner = 0; corner < 3; ++corner) mesh->AddPolygon(corner);
        mesh->EndPolygon();
        OzmNode* meshNode = world.Node(("meshNode" + n).c_str());
        meshNode->SetNodeAttribute(mesh);
        // The material is attached to the node and not to the mesh, so DumpAttributes asks the
        // node for it.
        meshNode->AddMaterial(OzmSurfacePhong::Create(world.scene, ("phong" + n).c_str()));
    }
}

// Finds the objects by the names BuildAttributes gave them, so it works equally on a scene just
// built and on one just loaded. An object that is not found adds no text, and the shorter dump
// then differs from the golden file.
std::string DumpAttributes(World& world, const char* which)
{
    const std::string n = which;
    std::string text;
    // The prefix alone tells which class comes back, so the casts below are right only as long as
    // each node name matches its kind of attribute. A node that is missing gives null, which skips
    // its dump.
    auto attribute = [&](const char* prefix) {
        OzmNode* node = Find(world, (std::string(prefix) + "Node" + n).c_str());
        return node ? node->GetNodeAttribute() : nullptr;
    };
    if (auto* camera = static_cast<OzmCamera*>(attribute("camera")))
        text += DumpObject(*camera, CameraMembers(*camera));
    if (auto* light = static_cast<OzmLight*>(attribute("light"))) text += DumpObject(*light, LightMembers(*light));
    if (auto* null = static_cast<OzmNull*>(attribute("null"))) text += DumpObject(*null, NullMembers(*null));
    if (auto* mesh = static_cast<OzmMesh*>(attribute("mesh"))) text += DumpObject(*mesh, MeshMembers(*mesh));
    OzmNode* meshNode = Find(world, ("meshNode" + n).c_str());
    // The mesh node may be missing, so it is tested before its first material is asked for; either
    // gap leaves phong null.
    if (auto* phong = meshNode ? static_cast<OzmSurfacePhong*>(meshNode->GetMaterial(0)) : nullptr)
        text += DumpObject(*phong, PhongMembers(*phong));
    return text;
}

// A node made after the class's defaults were changed by edit, beside one
// made before.
std::string AfterClassEdit(const std::function<void(OzmNode& before)>& edit)
{
    // Runs one edit between the making of two nodes. "before" shows how the edit reaches an object
    // that already exists, and "after" what a new one starts with. The edit gets a node because
    // both the class root and the ordinary member handles can be reached from it.
    World world;
    world.Node("a");
    world.Node("b");
    OzmNode* before = world.Node("before");
    edit(*before);
    OzmNode* after = world.Node("after");
    // Both are dumped once everything is in place, so the two texts describe the same state of the
    // class.
    return DumpNode(before) + DumpNode(after);
}

// The name serves as test name and as golden file name, so it must be unique and hold only
// letters, digits and underscores. The dump is a function so that its objects are built when the
// test runs and not while the program starts.
struct Scenario
{
    const char* mName;
    std::function<std::string()> mDump;
};

const Scenario kScenarios[] = {
    {"node_fresh",
     [] {
         // The root node comes with the scene, so the nodes made here are the second and third of
         // their class.
         World world;
         OzmNode* second = world.Node("second");
         OzmNode* third = world.Node("third");
         return DumpNode(world.scene->GetRootNode()) + DumpNode(second) + DumpNode(third);
     }},
    {"node_class_rebuilt",
     [] {
         // Without a scene every node can go, and the class's defaults with them.
         OzmManager* manager = OzmManager::Create();
         // Each node is destroyed before the next is created, so the class is left without nodes
         // three times over. "first" below then has to start from defaults that are built anew.
         for (const char* name : {"one", "two", "three"}) OzmNode::Create(manager, name)->Destroy();
         OzmNode* first = OzmNode::Create(manager, "first");
         OzmNode* second = OzmNode::Create(manager, "second");
         OzmNode* third = OzmNode::Create(manager, "third");
         std::string text = DumpNode(first) + DumpNode(second) + DumpNode(third);
         manager->Destroy();
         return text;
     }},
    {"node_edited",
     [] {
         World world;
         OzmNode* arm = BuildEdited(world);
         return DumpNode(arm) + DumpNode(Find(world, "target")) + DumpNode(arm->FindChild("hand", false));
     }},
    {"node_loaded",
     [] {
         TempFolder folder;
         {
             // The inner block ends the source World before the load begins. What is dumped can
             // thus come only from the file and from a new manager.
             World source;
             BuildEdited(source);
             // The string type is spelled out because all returns of a lambda without a declared
             // return type must agree.
             if (!Save(source, folder / "edited.ozm")) return std::string("save failed\n");
         }
         World world;
         if (!Load(world, folder / "edited.ozm")) return std::string("load failed\n");
         OzmNode* arm = Find(world, "arm");
         // DumpNode accepts null, but FindChild needs a node to be called on, so arm is tested for
         // that one.
         return DumpNode(arm) + DumpNode(Find(world, "target")) +
                DumpNode(arm ? arm->FindChild("hand", false) : nullptr);
     }},
    {"node_copied",
     [] {
         World world;
         OzmNode* arm = BuildEdited(world);
         // Four ways to get arm's properties: a deep clone, a clone that keeps referring to arm, a
         // copy into an existing node, and such a copy put back to the defaults. The reference
         // lines at the top of each dump tell the second from the others.
         OzmNode* deep = static_cast<OzmNode*>(arm->Clone(OzmObject::eDeepClone, world.scene));
         OzmNode* reference = static_cast<OzmNode*>(arm->Clone(OzmObject::eReferenceClone, world.scene));
         OzmNode* copy = world.Node("copy");
         copy->CopyFrom(*arm);
         OzmNode* reset = world.Node("reset");
         reset->CopyFrom(*arm);
         // Copies first and resets after, so there are edited values to undo. The dump then shows
         // what a reset takes back and what it leaves.
         reset->ResetPropertiesToClassDefaults();
         return DumpNode(deep) + DumpNode(reference) + DumpNode(copy) + DumpNode(reset);
     }},
    {"class_items_removed",
     [] {
         return AfterClassEdit([](OzmNode& node) {
             // The last item of RotationOrder is removed through the class root, but the first
             // item of InheritType through the node's own member. The two dumps show how far each
             // route reaches.
             OzmProperty order = node.GetClassRootProperty().Find("RotationOrder");
             order.RemoveEnumValue(order.GetEnumCount() - 1);
             node.InheritType.RemoveEnumValue(0);
         });
     }},
    {"class_static_cleared",
     [] {
         return AfterClassEdit([](OzmNode& node) {
             // One flag is taken away and one given, both on the class root, so the inherited flag
             // values and their origin can be seen in nodes made on either side of the edit.
             node.GetClassRootProperty().Find("Show").ModifyFlag(OzmPropertyFlags::eStatic, false);
             node.GetClassRootProperty().Find("Freeze").ModifyFlag(OzmPropertyFlags::eAnimatable, true);
         });
     }},
    {"class_default_changed",
     [] {
         return AfterClassEdit([](OzmNode& node) {
             // Neither node sets Visibility itself, so the value and its origin in the two dumps
             // show whether they follow the class.
             double half = 0.5;
             node.GetClassRootProperty().Find("Visibility").Set(&half, eOzmDouble);
         });
     }},
    {"class_property_destroyed",
     [] {
         return AfterClassEdit([](OzmNode& node) {
             // "before" already has a member handle for the property that goes away here; the
             // members part of its dump shows what that handle answers afterwards.
             OzmProperty freeze = node.GetClassRootProperty().Find("Freeze");
             freeze.Destroy();
         });
     }},
    {"class_property_added",
     [] {
         return AfterClassEdit([](OzmNode& node) {
             // Created under the class root and not under the node. No C++ member exists for it,
             // so it can show up only through iteration and lookup.
             OzmProperty extra = OzmProperty::Create(node.GetClassRootProperty(), OzmIntDT, "Extra", "Extra label");
             int seven = 7;
             extra.Set(&seven, eOzmInt);
         });
     }},
    {"class_definition_edited",
     [] {
         return AfterClassEdit([](OzmNode& node) {
             // Limits, label and tag are set through the node's handles, without asking for the
             // class root. The dump of the later node shows whether such edits belong to the
             // shared definition.
             node.AxisLen.SetLimits(1.0, 50.0);
             node.Show.SetLabel(OzmString("Shown"));
             node.Freeze.SetUserTag(9);
         });
     }},
    {"instance_edited",
     [] {
         // Changes of one node's own entries leave the class as it was.
         return AfterClassEdit([](OzmNode& node) {
             node.Show.ModifyFlag(OzmPropertyFlags::eHidden, true);
             double scale = 2.0;
             node.AxisLen.Set(&scale, eOzmDouble);
         });
     }},
    {"attributes_fresh",
     [] {
         World world;
         BuildAttributes(world);
         return DumpAttributes(world, "0") + DumpAttributes(world, "2");
     }},
    {"attributes_loaded",
     [] {
         TempFolder folder;
         {
             World source;
             BuildAttributes(source);
             if (!Save(source, folder / "attributes.ozm")) return std::string("save failed\n");
         }
         World world;
         if (!Load(world, folder / "attributes.ozm")) return std::string("load failed\n");
         return DumpAttributes(world, "0") + DumpAttributes(world, "2");
     }},
};

// A file that cannot be opened gives an empty string, which the test reports as a missing golden
// dump. Binary mode leaves line ends as they are, so the files must use the plain "\n" that the
// dumps write.
std::string ReadGolden(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// GoogleTest finds this by its name and the parameter's type when it describes a failing case.
// Without it the message would show the raw bytes of the struct.
void PrintTo(const Scenario& scenario, std::ostream* out)
{
    *out << scenario.mName;
}

class PropertyDump : public ::testing::TestWithParam<Scenario>
{};

TEST_P(PropertyDump, MatchesTheGoldenDump)
{
    const Scenario& scenario = GetParam();
    const std::string dump = scenario.mDump();
    const std::string name = std::string(scenario.mName) + ".txt";
    // Printed before the golden file is read, so a new scenario that has no file yet can still
    // produce its first dump. The variable must be exactly "1"; any other value prints nothing.
    if (const char* print = std::getenv("OZM_PRINT_GOLDEN"); print && std::string(print) == "1")
        std::printf("---- %s\n%s---- end\n", name.c_str(), dump.c_str());
    const std::string golden = ReadGolden(std::string(OZM_TEST_DATA_DIR) + "/property_dump/" + name);
    // Stops here when the file is missing or empty, instead of comparing the whole dump with
    // nothing.
    ASSERT_FALSE(golden.empty()) << "no golden dump " << name;
    EXPECT_EQ(dump, golden);
}

INSTANTIATE_TEST_SUITE_P(Objects, PropertyDump, ::testing::ValuesIn(kScenarios),
                         [](const ::testing::TestParamInfo<Scenario>& row) { return std::string(row.param.mName); });
}  // namespace
