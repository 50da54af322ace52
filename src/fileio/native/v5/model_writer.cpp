// Version-5 "Model" records as the writer gives them: one per node with
// its limits, targets, property lists, user properties, the attribute's
// fields inline, the "Properties" block and the default-value channels.

#include "fileio/native/v5/model_writer.h"

#include <cmath>
#include <cstdio>
#include <cstring>
#include <vector>

#include "animation/anim_curve.h"
#include "animation/anim_curve_node.h"
#include "base/color.h"
#include "fileio/native/codec/ozm_io.h"
#include "fileio/native/records/property_record.h"
#include "fileio/native/v5/camera_records.h"
#include "fileio/native/v5/geometry_fields.h"
#include "fileio/native/v5/light_records.h"
#include "fileio/native/v5/model_fields.h"
#include "fileio/native/v5/model_records.h"
#include "fileio/native/v5/plain_attributes.h"
#include "geometry/mesh.h"
#include "geometry/nurbs.h"
#include "geometry/patch.h"
#include "objects/criteria.h"
#include "objects/data_type.h"
#include "objects/property_table.h"
#include "scenegraph/camera.h"
#include "scenegraph/camera_switcher.h"
#include "scenegraph/light.h"
#include "scenegraph/marker.h"
#include "scenegraph/node.h"
#include "scenegraph/node_attribute.h"
#include "scenegraph/skeleton.h"

namespace {
// The record "Version" this writer gives every node; below 232 a reader
// takes the node as loaded from an old record.
constexpr int kModelVersion = 194;
const char* const kComponentNames[16] = {"X", "Y", "Z", "W", "4", "5", "6", "7",
                                         "8", "9", "A", "B", "C", "D", "E", "F"};
const char* const kMatrixNames[16] = {"0", "1", "2", "3", "4", "5", "6", "7", "8", "9", "A", "B", "C", "D", "E", "F"};

// The name with the class's prefix ("Model::" for nodes).
OzmString Prefixed(const OzmObject& object)
{
    return object.GetNameWithNameSpacePrefix();
}

OzmVector4 Vector(const OzmDouble3& value)
{
    return OzmVector4(value[0], value[1], value[2]);
}

// The count of values a numeric property of this type carries; 0 for others.
int NumericCount(EOzmType type)
{
    switch (type)
    {
    case eOzmBool:
    case eOzmInt:
    case eOzmFloat:
    case eOzmDouble:
        return 1;
    case eOzmDouble2:
        return 2;
    case eOzmDouble3:
        return 3;
    case eOzmDouble4:
        return 4;
    case eOzmDouble4x4:
        return 16;
    default:
        return 0;
    }
}

// The property's name without a copy.
const char* NameOf(const OzmProperty& property)
{
    const OzmPropertyInfo* info = property.GetTable()->GetInfo(property.GetId());
    return info ? info->GetName() : "";
}
}  // namespace

void OzmVersion5Records::WriteModelLimits(OzmRecordWriter& writer, OzmNode& node)
{
    OzmIO& io = writer.GetIO();
    const OzmLimits* limits[3] = {&node.GetTransform().GetTranslationLimits(), &node.GetTransform().GetRotationLimits(),
                                  &node.GetTransform().GetScalingLimits()};
    const OzmVector4 defaults[3] = {Vector(limits[0]->GetMin()), node.GetPreRotation(OzmNode::eSourcePivot),
                                    Vector(limits[2]->GetMin())};
    static const char kKinds[3] = {'T', 'R', 'S'};
    static const char kAxes[3] = {'X', 'Y', 'Z'};
    io.BeginFieldWrite("Limits");
    io.BeginBlockWrite();
    char name[16];
    for (int kind = 0; kind < 3; ++kind)
    {
        std::snprintf(name, sizeof(name), "%cAuto", kKinds[kind]);
        io.WriteFieldInt(name, limits[kind]->GetActive() ? 0 : 1);
    }
    for (int kind = 0; kind < 3; ++kind)
    {
        if (!limits[kind]->GetActive()) continue;
        std::snprintf(name, sizeof(name), "%cEnable", kKinds[kind]);
        io.WriteFieldInt(name, limits[kind]->GetAnyMinMaxActive() ? 1 : 0);
    }
    // A value differs from its default exactly; not-a-number counts as different.
    auto differs = [](double value, double base) { return !(value == base); };
    for (int kind = 0; kind < 3; ++kind)
    {
        if (!limits[kind]->GetActive()) continue;
        const double base = kind == 2 ? 1.0 : 0.0;
        for (int axis = 0; axis < 3; ++axis)
        {
            if (!differs(defaults[kind][axis], base)) continue;
            std::snprintf(name, sizeof(name), "%c%cDefault", kKinds[kind], kAxes[axis]);
            io.WriteFieldDouble(name, defaults[kind][axis]);
        }
    }
    for (int bound = 0; bound < 2; ++bound)
    {
        for (int kind = 0; kind < 3; ++kind)
        {
            if (!limits[kind]->GetActive()) continue;
            const double base = kind == 2 ? 1.0 : 0.0;
            const OzmDouble3 values = bound == 0 ? limits[kind]->GetMin() : limits[kind]->GetMax();
            for (int axis = 0; axis < 3; ++axis)
            {
                if (!differs(values[axis], base)) continue;
                std::snprintf(name, sizeof(name), "%c%c%s", kKinds[kind], kAxes[axis], bound == 0 ? "Min" : "Max");
                io.WriteFieldDouble(name, values[axis]);
            }
        }
    }
    if (limits[1]->GetActive())
    {
        if (node.GetRotationOrder(OzmNode::eSourcePivot) == eSphericXYZ)
        {
            io.WriteFieldInt("RType", 0);
            io.WriteFieldInt("RClampType", 1);
        }
        const OzmVector4 post = node.GetPostRotation(OzmNode::eSourcePivot);
        for (int axis = 0; axis < 3; ++axis)
        {
            if (!differs(post[axis], 0.0)) continue;
            std::snprintf(name, sizeof(name), "R%cAxis", kAxes[axis]);
            io.WriteFieldDouble(name, post[axis]);
        }
    }
    io.EndBlockWrite();
    io.EndFieldWrite();
}

void OzmVersion5Records::WriteModelTarget(OzmRecordWriter& writer, OzmNode& node)
{
    OzmIO& io = writer.GetIO();
    if (OzmNode* target = node.GetTarget())
    {
        io.WriteFieldString("LookAtModel", Prefixed(*target).Buffer());
        auto nonZero = [](const OzmVector4& v) {
            return std::fabs(v[0]) > 1e-6 || std::fabs(v[1]) > 1e-6 || std::fabs(v[2]) > 1e-6;
        };
        const OzmVector4 post = node.GetPostTargetRotation();
        if (nonZero(post)) io.WriteFieldVector3("PostTargetRotation", post);
        const OzmVector4 up = node.GetTargetUpVector();
        if (nonZero(up)) io.WriteFieldVector3("UpTargetRotation", up);
    }
    if (OzmNode* up = node.GetTargetUp()) io.WriteFieldString("UpVectorModel", Prefixed(*up).Buffer());
}

void OzmVersion5Records::WriteNull(OzmRecordWriter& writer, double size)
{
    OzmIO& io = writer.GetIO();
    io.WriteFieldString("Type", "Null");
    io.WriteFieldString("TypeFlags", "Null");
    io.BeginFieldWrite("Properties");
    io.BeginBlockWrite();
    io.WriteFieldInt("Version", 100);
    io.WriteFieldDouble("Size", size);
    io.EndBlockWrite();
    io.EndFieldWrite();
}

void OzmVersion5Records::WriteMarker(OzmRecordWriter& writer, OzmNode& node)
{
    OzmIO& io = writer.GetIO();
    OzmMarker& marker = *node.GetMarker();
    static const char* const kTypes[] = {"Marker", "OpticalMarker", "FKEffector", "IKEffector"};
    const int type = int(marker.GetType());
    if (type >= 0 && type < 4) io.WriteFieldString("Type", kTypes[type]);
    io.WriteFieldString("TypeFlags", "Marker");
    const OzmColor color(marker.Color.Get(), 1.0);
    const double rgb[3] = {color.mRed, color.mGreen, color.mBlue};
    io.BeginFieldWrite("Properties");
    io.BeginBlockWrite();
    io.WriteFieldInt("Version", 100);
    io.WriteFieldInt("Look", int(marker.Look.Get()));
    io.WriteFieldDouble("Size", marker.Size.Get());
    io.WriteFieldDoubles("Color", rgb, 3);
    io.WriteFieldInt("ShowLabel", marker.ShowLabel.Get() ? 1 : 0);
    io.EndBlockWrite();
    io.EndFieldWrite();
    if (marker.GetType() == OzmMarker::eEffectorIK)
    {
        io.WriteFieldDouble("IKReachTranslation", marker.GetDefaultIKReachTranslation());
        io.WriteFieldDouble("IKReachRotation", marker.GetDefaultIKReachRotation());
    }
    io.BeginFieldWrite("Channel");
    io.WriteValueString("Color");
    io.BeginBlockWrite();
    for (int i = 0; i < 3; ++i)
    {
        io.BeginFieldWrite("Channel");
        io.WriteValueString(kComponentNames[i]);
        io.BeginBlockWrite();
        io.WriteFieldDouble("Default", rgb[i]);
        io.EndBlockWrite();
        io.EndFieldWrite();
    }
    io.EndBlockWrite();
    io.EndFieldWrite();
}

bool OzmVersion5Records::WriteSkeleton(OzmRecordWriter& writer, OzmNode& node)
{
    OzmIO& io = writer.GetIO();
    OzmSkeleton& skeleton = *node.GetSkeleton();
    const OzmSkeleton::EType type = skeleton.GetSkeletonType();
    const bool bone = type == OzmSkeleton::eLimb || type == OzmSkeleton::eLimbNode;
    if (type == OzmSkeleton::eRoot)
    {
        io.WriteFieldString("Type", "Root");
        io.BeginFieldWrite("TypeFlags");
        io.WriteValueString("Null");
        io.WriteValueString("Skeleton");
        io.WriteValueString("Root");
        io.EndFieldWrite();
    }
    else if (type == OzmSkeleton::eEffector)
    {
        // Its own type word, with the root's fields: it reads back as an effector.
        io.WriteFieldString("Type", "Effector");
        io.BeginFieldWrite("TypeFlags");
        io.WriteValueString("Null");
        io.WriteValueString("Skeleton");
        io.WriteValueString("Root");
        io.EndFieldWrite();
    }
    else if (bone)
    {
        io.WriteFieldString("Type", type == OzmSkeleton::eLimb ? "Limb" : "LimbNode");
        io.WriteFieldString("TypeFlags", "Skeleton");
        if (type == OzmSkeleton::eLimb) io.WriteFieldDouble("LimbLength", skeleton.LimbLength.Get());
    }
    else
        return false;
    io.BeginFieldWrite("Properties");
    io.BeginBlockWrite();
    io.WriteFieldInt("Version", 100);
    io.WriteFieldDouble("Size", skeleton.Size.Get());
    if (bone)
    {
        const OzmColor color = skeleton.GetLimbNodeColor();
        const double rgb[3] = {color.mRed, color.mGreen, color.mBlue};
        io.WriteFieldDoubles("Color", rgb, 3);
    }
    io.EndBlockWrite();
    io.EndFieldWrite();
    return true;
}

void OzmVersion5Records::WriteChannel(OzmRecordWriter& writer, const char* name, const double* values, int count,
                                      bool asMatrix)
{
    OzmIO& io = writer.GetIO();
    // The stored form of a legacy channel with default values only: a
    // single value is the channel's own curve, more are its children's.
    io.BeginFieldWrite("Channel");
    io.WriteValueString(name);
    io.BeginBlockWrite();
    if (count == 1)
        io.WriteFieldDouble("Default", double(OzmFloat(values[0])));
    else
        for (int i = 0; i < count; ++i)
            WriteChannel(writer, asMatrix ? kMatrixNames[i] : kComponentNames[i], values + i, 1, false);
    io.EndBlockWrite();
    io.EndFieldWrite();
}

void OzmVersion5Records::WriteModelChildren(OzmRecordWriter& writer, OzmNode& node)
{
    OzmIO& io = writer.GetIO();
    if (node.GetChildCount() == 0) return;
    io.BeginFieldWrite("Children");
    for (int i = 0; i < node.GetChildCount(); ++i) io.WriteValueString(Prefixed(*node.GetChild(i)).Buffer());
    io.EndFieldWrite();
}

namespace {
// The data types whose animation the property lists name, in bit order.
const char* const kListedTypes[] = {"Visibility", "Occlusion", "IK Reach Translation", "IK Reach Rotation"};
constexpr unsigned kVisibilityBit = 1, kOcclusionBit = 2;

// The index of the data type name in kListedTypes; -1 when not listed. Every
// property of a node asks, and the first letter turns most names away.
int ListedTypeIndex(const char* type)
{
    if (*type != 'V' && *type != 'O' && *type != 'I') return -1;
    for (int t = 0; t < 4; ++t)
        if (std::strcmp(type, kListedTypes[t]) == 0) return t;
    return -1;
}

// The data type name of a property's definition, as GetPropertyDataType
// gives it.
const char* DataTypeName(const OzmPropertyInfo* info)
{
    return info && info->GetDataTypeTable() ? OzmDataType(info->GetDataTypeTable(), 0).GetName()
                                            : OzmDataType().GetName();
}

// Whether the property has a curve node with a curve on one of its channels.
bool HasCurve(const OzmProperty& property)
{
    const OzmCriteria curveNodes = OzmCriteria::ObjectType(OzmAnimCurveNode::ClassId);
    for (int i = 0; i < property.GetSrcObjectCount(curveNodes); ++i)
    {
        const auto* node = static_cast<const OzmAnimCurveNode*>(property.GetSrcObject(curveNodes, i));
        for (int c = 0; c < node->GetChannelsCount(); ++c)
            if (node->GetCurve(c)) return true;
    }
    return false;
}

// Whether channel X, Y or Z of the property has keys in some layer.
bool HasKeyedComponent(const OzmProperty& property)
{
    const OzmCriteria curveNodes = OzmCriteria::ObjectType(OzmAnimCurveNode::ClassId);
    for (int i = 0; i < property.GetSrcObjectCount(curveNodes); ++i)
    {
        const auto* node = static_cast<const OzmAnimCurveNode*>(property.GetSrcObject(curveNodes, i));
        for (int c = 0; c < 3 && c < node->GetChannelsCount(); ++c)
            if (const OzmAnimCurve* curve = node->GetCurve(c); curve && curve->KeyGetCount() > 0) return true;
    }
    return false;
}

// Sorts the node's own properties out in one walk for the writers below.
void SortModelProperties(OzmModelScratch5& scratch, OzmNode& node)
{
    scratch.mUserProperties.clear();
    scratch.mFixedProperties.clear();
    scratch.mAnimatedTypes = 0;
    OzmPropertyTable* table = node.RootProperty.GetTable();
    if (!table) return;
    for (OzmPropertyCursor cursor(table); cursor.Next();)
    {
        const OzmProperty p(table, cursor.GetId());
        const uint32_t flags = cursor.GetMergedFlags();
        if (flags & OzmPropertyFlags::eUserDefined) scratch.mUserProperties.push_back(p);
        if (!(flags & OzmPropertyFlags::eAnimatable)) scratch.mFixedProperties.push_back({p, cursor.GetInfo()});
        const int t = ListedTypeIndex(DataTypeName(cursor.GetInfo()));
        if (t >= 0 && !(scratch.mAnimatedTypes & (1u << t)) && HasCurve(p)) scratch.mAnimatedTypes |= 1u << t;
    }
}

// The fields every model record opens with; shading is the record's letter
// (0: none).
void WriteModelHead(OzmIO& io, bool hidden, char shading, int culling)
{
    static const char* const kCulling[3] = {"CullingOff", "CullingOnCCW", "CullingOnCW"};
    io.WriteFieldInt("Version", kModelVersion);
    io.WriteFieldBool("MultiLayer", false);
    io.WriteFieldInt("MultiTake", 0);
    if (hidden) io.WriteFieldString("Hidden", "True");
    if (shading) io.WriteFieldChar("Shading", shading);
    io.WriteFieldString("Culling", kCulling[culling >= 0 && culling < 3 ? culling : 0]);
}

void WritePropertyLists(OzmIO& io, const OzmModelScratch5& scratch, OzmNode& node)
{
    // Internal and property names of the same entries: the transform
    // always, visibility, a light's colour or a camera's background colour
    // and the marker's channels when animated, then the user properties.
    const char* entries[8][2] = {{"mTranslationProperty", "Lcl Translation"},
                                 {"mRotationProperty", "Lcl Rotation"},
                                 {"mScalingProperty", "Lcl Scaling"}};
    int count = 3;
    if (scratch.mAnimatedTypes & kVisibilityBit)
    {
        entries[count][0] = "mVisibilityProperty";
        entries[count][1] = "Visibility";
        ++count;
    }
    const char* listName = nullptr;
    const OzmProperty attributeColor = OzmTakeAttributeProperty(node, &listName);
    const OzmString attributeColorName = attributeColor.IsValid() ? attributeColor.GetName() : OzmString();
    if (attributeColor.IsValid() && HasKeyedComponent(attributeColor))
    {
        entries[count][0] = listName;
        entries[count][1] = attributeColorName.Buffer();
        ++count;
    }
    const OzmMarker* marker = node.GetMarker();
    const OzmMarker::EType markerType = marker ? marker->GetType() : OzmMarker::eStandard;
    if (markerType == OzmMarker::eOptical && (scratch.mAnimatedTypes & kOcclusionBit))
    {
        entries[count][0] = entries[count][1] = "Occlusion";
        ++count;
    }
    else if (markerType == OzmMarker::eEffectorIK)
        for (unsigned t = 2; t < 4; ++t)
            if (scratch.mAnimatedTypes & (1u << t))
            {
                entries[count][0] = entries[count][1] = kListedTypes[t];
                ++count;
            }
    for (int list = 0; list < 2; ++list)
    {
        io.BeginFieldWrite(list == 0 ? "AnimatedProperty" : "Animated");
        for (int i = 0; i < count; ++i) io.WriteValueString(entries[i][list]);
        for (const OzmProperty& p : scratch.mUserProperties)
            io.WriteValueString(OzmDecorateUserPropertyName(NameOf(p)).Buffer());
        io.EndFieldWrite();
    }
}

void WriteUserProperties(OzmIO& io, const OzmModelScratch5& scratch)
{
    for (const OzmProperty& p : scratch.mUserProperties)
    {
        io.BeginFieldWrite("UserProperty");
        io.BeginBlockWrite();
        io.WriteFieldString("Name", OzmDecorateUserPropertyName(NameOf(p)).Buffer());
        io.WriteFieldString("Type", p.GetPropertyDataType().GetName());
        io.WriteFieldString("Label", p.GetLabel(true).Buffer());
        // A property without a limit answers 0 for it: no field then.
        if (p.HasMinLimit() && p.GetMinLimit() > -HUGE_VAL) io.WriteFieldDouble("Min", p.GetMinLimit());
        if (p.HasMaxLimit() && p.GetMaxLimit() < HUGE_VAL) io.WriteFieldDouble("Max", p.GetMaxLimit());
        io.EndBlockWrite();
        io.EndFieldWrite();
    }
}

// "Properties": the non-animatable properties of the node (as
// SortModelProperties found them), then of the attribute its record holds,
// by name (animatable ones travel in channels).
void WriteProperties(OzmIO& io, const OzmModelScratch5& scratch, OzmObject* attribute)
{
    io.BeginFieldWrite("Properties");
    io.BeginBlockWrite();
    io.WriteFieldInt("Version", 100);
    auto write = [&io](const OzmProperty& p, const OzmPropertyInfo* info) {
        io.BeginFieldWrite(info ? info->GetName() : "");
        const EOzmType type = info && info->GetDataTypeTable() ? info->GetType() : eOzmUndefined;
        if (OzmIsBlockValueType(type)) OzmWritePropertyValue(io, p, type);
        io.EndFieldWrite();
    };
    for (const OzmModelScratch5::FixedProperty& fixed : scratch.mFixedProperties) write(fixed.mProperty, fixed.mInfo);
    if (OzmPropertyTable* table = attribute ? attribute->RootProperty.GetTable() : nullptr)
        for (OzmPropertyCursor cursor(table); cursor.Next();)
            if (!(cursor.GetMergedFlags() & OzmPropertyFlags::eAnimatable))
                write(OzmProperty(table, cursor.GetId()), cursor.GetInfo());
    io.EndBlockWrite();
    io.EndFieldWrite();
}

OzmObject* WritePlainNull(OzmRecordWriter& writer, OzmModelScratch5& scratch, OzmNode& node)
{
    if (!scratch.mPlainNull) scratch.mPlainNull = OzmNull::Create(node.GetManager(), "");
    OzmVersion5Records::WriteNull(writer, scratch.mPlainNull ? scratch.mPlainNull->Size.Get() : OzmNull::sDefaultSize);
    return scratch.mPlainNull;
}

// The attribute's fields; answers the attribute the record holds: the
// node's own, or a plain null for none and for kinds the file cannot hold,
// so that the property block carries that null's fields, as the reader's
// null takes them, and none a same-named node property owns.
OzmObject* WriteNodeAttribute(OzmRecordWriter& writer, OzmModelScratch5& scratch, OzmNode& node)
{
    OzmNodeAttribute* attribute = node.GetNodeAttribute();
    const OzmNodeAttribute::EType type = attribute ? attribute->GetAttributeType() : OzmNodeAttribute::eUnknown;
    switch (type)
    {
    case OzmNodeAttribute::eNull:
        OzmVersion5Records::WriteNull(writer, static_cast<OzmNull*>(attribute)->Size.Get());
        return attribute;
    case OzmNodeAttribute::eMarker:
        OzmVersion5Records::WriteMarker(writer, node);
        return attribute;
    case OzmNodeAttribute::eOpticalReference:
        writer.GetIO().WriteFieldString("Type", "Optical");
        writer.GetIO().WriteFieldString("TypeFlags", "Marker");
        return attribute;
    case OzmNodeAttribute::eSkeleton:
        return OzmVersion5Records::WriteSkeleton(writer, node) ? attribute : WritePlainNull(writer, scratch, node);
    case OzmNodeAttribute::eMesh:
        OzmVersion5Records::WriteMesh(writer, *static_cast<OzmMesh*>(attribute));
        return attribute;
    case OzmNodeAttribute::eCamera:
        OzmVersion5Records::WriteCamera(writer, *static_cast<OzmCamera*>(attribute), false);
        return attribute;
    case OzmNodeAttribute::eCameraSwitcher:
        OzmVersion5Records::WriteCameraSwitcher(writer, *static_cast<OzmCameraSwitcher*>(attribute));
        return attribute;
    case OzmNodeAttribute::eLight:
        OzmVersion5Records::WriteLight(writer, *static_cast<OzmLight*>(attribute));
        return attribute;
    case OzmNodeAttribute::eNurbs:
        OzmVersion5Records::WriteNurbs(writer, *static_cast<OzmNurbs*>(attribute), node);
        return attribute;
    case OzmNodeAttribute::ePatch:
        OzmVersion5Records::WritePatch(writer, *static_cast<OzmPatch*>(attribute));
        return attribute;
    default:
        // What the file cannot hold, and the kinds whose records come later,
        // stay a plain null: a record without "Type" would read as a mesh.
        return WritePlainNull(writer, scratch, node);
    }
}

void WriteModelChannels(OzmRecordWriter& writer, const OzmModelScratch5& scratch, OzmNode& node)
{
    if (!node.GetEvaluationScene()) return;
    OzmIO& io = writer.GetIO();
    double values[16];
    io.BeginFieldWrite("Channel");
    io.WriteValueString("Transform");
    io.BeginBlockWrite();
    const OzmPropertyDouble3* parts[3] = {&node.LclTranslation, &node.LclRotation, &node.LclScaling};
    static const char* const kParts[3] = {"T", "R", "S"};
    for (int i = 0; i < 3; ++i)
    {
        const OzmDouble3 value = parts[i]->Get();
        OzmVersion5Records::WriteChannel(writer, kParts[i], value.Buffer(), 3, false);
    }
    io.EndBlockWrite();
    io.EndFieldWrite();
    values[0] = node.Visibility.Get();
    OzmVersion5Records::WriteChannel(writer, "Visibility", values, 1, false);
    // The node's numeric user properties travel here too.
    for (OzmProperty p : scratch.mUserProperties)
    {
        const EOzmType type = p.GetPropertyDataType().GetType();
        const int count = NumericCount(type);
        if (count == 0 || !p.Get(values, count == 1 ? eOzmDouble : type)) continue;
        OzmVersion5Records::WriteChannel(writer, NameOf(p), values, count, count == 16);
    }
}

void WriteModel(OzmRecordWriter& writer, OzmModelScratch5& scratch, OzmNode& node)
{
    OzmIO& io = writer.GetIO();
    io.BeginFieldWrite("Model");
    io.WriteValueString(Prefixed(node).Buffer());
    io.BeginBlockWrite();
    static const char kShading[] = {0, 'W', 'F', 'Y', 'T', 'U'};
    const int shading = int(node.GetShadingMode());
    WriteModelHead(io, !node.GetVisibility(), shading > 0 && shading < 6 ? kShading[shading] : 0,
                   int(node.GetCullingType()));
    SortModelProperties(scratch, node);
    OzmVersion5Records::WriteModelLimits(writer, node);
    OzmVersion5Records::WriteModelTarget(writer, node);
    WritePropertyLists(io, scratch, node);
    WriteUserProperties(io, scratch);
    WriteProperties(io, scratch, WriteNodeAttribute(writer, scratch, node));
    WriteModelChannels(writer, scratch, node);
    OzmVersion5Records::WriteModelChildren(writer, node);
    io.EndBlockWrite();
    io.EndFieldWrite();
}
}  // namespace

OzmModelScratch5::~OzmModelScratch5()
{
    if (mPlainNull) mPlainNull->Destroy();
}

void OzmVersion5Records::WriteModels(OzmRecordWriter& writer, OzmModelScratch5& scratch, OzmNode& node)
{
    for (int i = 0; i < node.GetChildCount(); ++i)
    {
        OzmNode* child = node.GetChild(i);
        WriteModel(writer, scratch, *child);
        WriteModels(writer, scratch, *child);
    }
}

void OzmVersion5Records::WriteProducerCamera(OzmRecordWriter& writer, OzmModelScratch5& scratch, OzmCamera& camera)
{
    // The file says hidden and wireframe, as readers expect of these
    // cameras; the caller's node keeps its own state.
    OzmNode* node = camera.GetNode(0);
    WriteModelHead(writer.GetIO(), true, 'W', node ? int(node->GetCullingType()) : 0);
    if (node)
    {
        WriteModelLimits(writer, *node);
        // The lists are the camera node's own.
        SortModelProperties(scratch, *node);
        WritePropertyLists(writer.GetIO(), scratch, *node);
    }
    WriteCamera(writer, camera, true);
}
