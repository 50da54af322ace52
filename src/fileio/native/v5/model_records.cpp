#include "fileio/native/v5/model_records.h"

#include <cmath>
#include <cstdio>
#include <cstring>
#include <vector>

#include "animation/anim_curve.h"
#include "animation/anim_curve_node.h"
#include "base/color.h"
#include "fileio/io_settings.h"
#include "fileio/native/codec/ozm_io.h"
#include "fileio/native/records/attribute_fields.h"
#include "fileio/native/records/property_record.h"
#include "fileio/native/records/record_fields.h"
#include "fileio/native/v5/block_view.h"
#include "fileio/native/v5/camera_records.h"
#include "fileio/native/v5/geometry_fields.h"
#include "fileio/native/v5/light_records.h"
#include "fileio/native/v5/model_fields.h"
#include "fileio/native/v5/plain_attributes.h"
#include "fileio/native/v5/property_block_reader.h"
#include "fileio/native/v5/reader_ozm5_impl.h"
#include "fileio/native/v5/scene_objects.h"
#include "fileio/native/v5/writer_ozm5_impl.h"
#include "geometry/mesh.h"
#include "geometry/nurbs.h"
#include "geometry/patch.h"
#include "objects/criteria.h"
#include "objects/data_type.h"
#include "objects/manager.h"
#include "objects/property_table.h"
#include "objects/simple_objects.h"
#include "objects/status.h"
#include "objects/type_helpers.h"
#include "objects/user_notification.h"
#include "platform/text_case.h"
#include "scenegraph/camera.h"
#include "scenegraph/camera_switcher.h"
#include "scenegraph/light.h"
#include "scenegraph/marker.h"
#include "scenegraph/node.h"
#include "scenegraph/node_attribute.h"
#include "scenegraph/node_limits_editor.h"
#include "scenegraph/optical_reference.h"
#include "scenegraph/scene.h"
#include "scenegraph/skeleton.h"

namespace {
// The record "Version" this writer gives every node; below 232 a reader
// takes the node as loaded from an old record.
constexpr int kModelVersion = 194;
constexpr int kOldRecordVersion = 232;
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

void SetDouble(OzmProperty& property, double value)
{
    property.Set(&value, eOzmDouble);
}

void SetDouble3(OzmProperty& property, const OzmDouble3& value)
{
    property.Set(&value, eOzmDouble3);
}

bool IsUserProperty(const OzmProperty& property)
{
    return property.GetFlag(OzmPropertyFlags::eUserDefined);
}

// The property's name without a copy.
const char* NameOf(const OzmProperty& property)
{
    const OzmPropertyInfo* info = property.GetTable()->GetInfo(property.GetId());
    return info ? info->GetName() : "";
}
}  // namespace

OzmString OzmDecorateUserPropertyName(const char* name)
{
    static const char* const kTypes[] = {"Bool", "Number", "Color", "Integer", "Vector"};
    OzmString text(name ? name : "");
    const size_t length = std::strlen(text.Buffer());
    for (const char* type : kTypes)
    {
        const size_t suffix = std::strlen(type) + 3;  // " (" type ")"
        if (length < suffix) continue;
        const char* tail = text.Buffer() + length - suffix;
        if (tail[0] == ' ' && tail[1] == '(' && std::strncmp(tail + 2, type, suffix - 3) == 0 &&
            tail[suffix - 1] == ')')
            return OzmString(text.Buffer(), length - suffix);
    }
    return text;
}

OzmProperty OzmTakeAttributeProperty(OzmNode& node, const char** listName)
{
    OzmNodeAttribute* attribute = node.GetNodeAttribute();
    if (OzmLight* light = OzmCast<OzmLight>(attribute))
    {
        if (listName) *listName = "mLightColor";
        return light->Color;
    }
    if (OzmCamera* camera = OzmCast<OzmCamera>(attribute))
    {
        if (listName) *listName = "mBackColorProperty";
        return camera->BackgroundColor;
    }
    return OzmProperty();
}

// ---- Reading --------------------------------------------------------------------------

namespace {
void Notify(OzmRecordReader& reader, const char* what, const OzmNode& node)
{
    OzmUserNotification* notification = reader.GetManager().GetUserNotification();
    if (!notification || !notification->IsInitialized()) return;
    OzmString text("Node '");
    text += node.GetName();
    text += "': ";
    text += what;
    notification->AddDetail(OzmUserNotification::eFileIONotify, text.Buffer());
}
}  // namespace

bool OzmVersion5Records::ReadModels(OzmRecordReader& reader)
{
    OzmIO& io = reader.GetIO();
    const int count = io.GetFieldInstanceCount("Model");
    for (int i = 0; i < count; ++i)
    {
        if (!io.BeginFieldRead("Model")) continue;
        const char* value = io.GetRemainingValueCount() > 0 ? io.ReadValueString() : "";
        OzmNode* node = OzmNode::Create(&reader.GetManager(), OzmObject::StripPrefix(value));
        if (!node)
        {
            io.EndFieldRead();
            continue;
        }
        OzmNodeAttribute* made = nullptr;
        if (io.BeginBlockRead())
        {
            made = ReadModel(reader, *node);
            io.EndBlockRead();
        }
        reader.KeepRecordNode(*node, OzmCast<OzmMesh>(made) != nullptr);
        io.EndFieldRead();
    }
    return reader.GetStatus().GetCode() != OzmStatus::eInvalidFile;
}

OzmNodeAttribute* OzmVersion5Records::ReadModel(OzmRecordReader& reader, OzmNode& node)
{
    OzmIO& io = reader.GetIO();
    node.SetLoadedFromFile(io.ReadFieldInt("Version", 100) < kOldRecordVersion);
    ReadModelDisplay(reader, node);
    ReadModelCulling(reader, node);
    ReadModelTarget(reader, node);
    ReadModelChildren(reader, node);
    OzmNodeAttribute* made = ReadModelAttribute(reader, node);
    if (io.IsLegacyLayout())
    {
        // Before the limits and pivots, which the block's values do not
        // override.
        OzmPivotSyncMemo memo;
        reader.ReadNodePropertyBlock(node, OzmCast<OzmNull>(made), memo);
        ReadModelLimits(reader, node);
        if (reader.ReadsPivots()) ReadModelPivots(reader, node);
        // The fields fill the node's pivot data; its properties follow them.
        node.SyncPropertiesFromPivotData(nullptr, nullptr, &memo);
    }
    else
        node.SyncPivotDataFromProperties();
    reader.ReadNodeChannels(node);
    return made;
}

void OzmReaderOzm5Impl::ReadNodePropertyBlock(OzmNode& node, OzmNull* madeNull, OzmPivotSyncMemo& memo)
{
    // The node's block follows the one a null, marker or skeleton record
    // holds: it is the record's last "Properties", when there is one more.
    // A null the record attached to the new node is its only attribute,
    // the default one unless the attaching failed.
    OzmNodeAttribute* attribute = madeNull && node.GetDefaultNodeAttributeIndex() == 0
                                      ? static_cast<OzmNodeAttribute*>(madeNull)
                                      : node.GetNodeAttribute();
    const int own =
        attribute && (OzmCast<OzmNull>(attribute) || OzmCast<OzmMarker>(attribute) || OzmCast<OzmSkeleton>(attribute))
            ? 1
            : 0;
    const int count = GetIO().GetFieldInstanceCount("Properties");
    if (count <= own) return;
    GetIO().ClearCurrentBlock();
    for (int i = 0; i + 1 < count; ++i)
        if (GetIO().BeginFieldRead("Properties")) GetIO().EndFieldRead();
    // The record's inline attribute decides the attribute index, and a
    // marker's record its colour (clamped as the record writes it).
    const int attributeIndex = node.GetDefaultNodeAttributeIndex();
    OzmMarker* marker = OzmCast<OzmMarker>(attribute);
    const OzmDouble3 markerColor = marker ? marker->Color.Get() : OzmDouble3();
    mPropertyBlocks.ReadProperties(node, attribute);
    OzmSetUnlessInherited5(node.DefaultAttributeIndex, &attributeIndex, eOzmInt);
    if (marker) marker->Color.Set(&markerColor, eOzmDouble3);
    node.SyncPivotDataFromProperties(&memo);
    // Later readers of the record start again at each field's first one.
    GetIO().ClearCurrentBlock();
}

void OzmVersion5Records::ReadModelDisplay(OzmRecordReader& reader, OzmNode& node)
{
    OzmIO& io = reader.GetIO();
    bool visible = true;
    if (io.BeginFieldRead("Hidden"))
    {
        if (io.GetRemainingValueCount() > 0 && OzmPlatformCompareNoCase(io.ReadValueString(), "True") == 0)
            visible = false;
        io.EndFieldRead();
    }
    node.SetVisibility(visible);
    node.Show.Set(&visible, eOzmBool);
    OzmNode::EShadingMode mode = OzmNode::eHardShading;
    if (io.BeginFieldRead("Shading"))
    {
        switch (io.GetRemainingValueCount() > 0 ? io.ReadValueChar() : 0)
        {
        case 'W':
            mode = OzmNode::eWireFrame;
            break;
        case 'F':
            mode = OzmNode::eFlatShading;
            break;
        case 'Y':
            mode = OzmNode::eLightShading;
            break;
        case 'T':
            mode = OzmNode::eTextureShading;
            break;
        case 'U':
            mode = OzmNode::eFullShading;
            break;
        default:
            break;
        }
        io.EndFieldRead();
    }
    node.SetShadingMode(mode);
}

void OzmVersion5Records::ReadModelCulling(OzmRecordReader& reader, OzmNode& node)
{
    OzmIO& io = reader.GetIO();
    const char* culling = io.ReadFieldString("Culling", "");
    OzmNode::ECullingType type = OzmNode::eCullingOff;
    if (std::strcmp(culling, "CullingOnCCW") == 0)
        type = OzmNode::eCullingOnCCW;
    else if (std::strcmp(culling, "CullingOnCW") == 0)
        type = OzmNode::eCullingOnCW;
    node.SetCullingType(type);
}

void OzmVersion5Records::ReadModelTarget(OzmRecordReader& reader, OzmNode& node)
{
    OzmIO& io = reader.GetIO();
    if (io.BeginFieldRead("LookAtModel"))
    {
        if (io.GetRemainingValueCount() > 0)
        {
            reader.KeepTargetName(node, OzmObject::StripPrefix(io.ReadValueString()), false);
        }
        io.EndFieldRead();
    }
    OzmVector4 vector;
    io.ReadFieldVector3("PostTargetRotation", vector, OzmVector4(0, 0, 0));
    node.SetPostTargetRotation(vector);
    io.ReadFieldVector3("UpTargetRotation", vector, OzmVector4(0, 0, 0));
    node.SetTargetUpVector(vector);
    if (io.BeginFieldRead("UpVectorModel"))
    {
        if (io.GetRemainingValueCount() > 0)
        {
            reader.KeepTargetName(node, OzmObject::StripPrefix(io.ReadValueString()), true);
        }
        io.EndFieldRead();
    }
}

void OzmVersion5Records::ReadModelChildren(OzmRecordReader& reader, OzmNode& node)
{
    OzmIO& io = reader.GetIO();
    if (!io.BeginFieldRead("Children")) return;
    while (io.GetRemainingValueCount() > 0)
    {
        const char* name = io.ReadValueString();
        if (!name || !*name) break;
        node.AddChildName(OzmObject::StripPrefix(name));
    }
    io.EndFieldRead();
}

OzmNodeAttribute* OzmVersion5Records::ReadModelAttribute(OzmRecordReader& reader, OzmNode& node)
{
    OzmIO& io = reader.GetIO();
    OzmManager& manager = reader.GetManager();
    if (!io.BeginFieldRead("Type"))
    {
        // A record without a type word holds a mesh; one that fails to read
        // leaves the node without attribute.
        OzmMesh* mesh = OzmMesh::Create(&manager, "");
        if (!mesh) return nullptr;
        if (!ReadMesh(reader, *mesh))
        {
            DiscardGeometryObjects(reader, *mesh);
            mesh->Destroy();
            Notify(reader, "its mesh is not read", node);
            return nullptr;
        }
        node.SetNodeAttribute(mesh);
        reader.ReadRecordUserProperties(node);
        return mesh;
    }
    // Copied before the field ends; a type word fits the buffer but for
    // an unknown long one.
    const char* read = io.GetRemainingValueCount() > 0 ? io.ReadValueString() : "";
    char word[32];
    OzmString longWord;
    const size_t length = std::strlen(read);
    if (length < sizeof(word))
        std::memcpy(word, read, length + 1);
    else
        longWord = read;
    io.EndFieldRead();
    const char* name = length < sizeof(word) ? word : longWord.Buffer();
    bool withUserProperties = true;
    OzmNull* null = nullptr;
    if (std::strcmp(name, "Null") == 0)
    {
        null = OzmNull::Create(&manager, "");
        if (io.BeginFieldRead("Properties"))
        {
            // Its "Size" where the codec holds the block, unless a name
            // would read otherwise by name.
            static constexpr OzmBlockView5::Name kSize[1] = {{"Size", 4}};
            const OzmBlockView5 view(io);
            OzmRecordView5 records[8];
            int count = 0;
            const OzmRecordView5* size = nullptr;
            std::string text;
            bool inPlace = view.ParseCurrent(io, records, 8, count);
            for (int r = 0; inPlace && r < count; ++r)
            {
                const int match = OzmBlockView5::Match(records[r], kSize, 1);
                if (match == -2)
                    inPlace = false;
                else if (match == 0 && !size)
                    size = &records[r];
            }
            if (inPlace)
            {
                if (size && size->mCount > 0)
                    SetDouble(null->Size, OzmValueCursor5(view, *size, false, text).ReadValueDouble());
            }
            else if (io.BeginBlockRead())
            {
                if (io.BeginFieldRead("Size"))
                {
                    if (io.GetRemainingValueCount() > 0) SetDouble(null->Size, io.ReadValueDouble());
                    io.EndFieldRead();
                }
                io.EndBlockRead();
            }
            io.EndFieldRead();
        }
        node.SetNodeAttribute(null);
    }
    else if (std::strcmp(name, "Marker") == 0 || std::strcmp(name, "OpticalMarker") == 0 ||
             std::strcmp(name, "IKEffector") == 0 || std::strcmp(name, "FKEffector") == 0)
    {
        OzmMarker* marker = OzmMarker::Create(&manager, "");
        marker->SetType(name[0] == 'M'   ? OzmMarker::eStandard
                        : name[0] == 'O' ? OzmMarker::eOptical
                        : name[0] == 'I' ? OzmMarker::eEffectorIK
                                         : OzmMarker::eEffectorFK);
        node.SetNodeAttribute(marker);
        ReadMarker(reader, node);
    }
    else if (std::strcmp(name, "Optical") == 0)
        node.SetNodeAttribute(OzmOpticalReference::Create(&manager, ""));
    else if (std::strcmp(name, "Root") == 0)
        ReadSkeleton(reader, node, OzmSkeleton::eRoot, name);
    else if (std::strcmp(name, "Limb") == 0)
        ReadSkeleton(reader, node, OzmSkeleton::eLimb, name);
    else if (std::strcmp(name, "LimbNode") == 0)
        ReadSkeleton(reader, node, OzmSkeleton::eLimbNode, name);
    else if (std::strcmp(name, "Effector") == 0)
        ReadSkeleton(reader, node, OzmSkeleton::eEffector, name);
    else if (std::strcmp(name, "Camera") == 0)
    {
        OzmCamera* camera = OzmCamera::Create(&manager, "");
        ReadCamera(reader, *camera);
        node.SetNodeAttribute(camera);
    }
    else if (std::strcmp(name, "CameraSwitcher") == 0)
    {
        OzmCameraSwitcher* switcher = OzmCameraSwitcher::Create(&manager, "");
        node.SetNodeAttribute(switcher);
        OzmReadCameraSwitcherFields(io, *switcher);
        withUserProperties = false;
    }
    else if (std::strcmp(name, "Light") == 0)
    {
        OzmLight* light = OzmLight::Create(&manager, "");
        node.SetNodeAttribute(light);
        OzmReadOlderLight(io, *light);
    }
    else if (std::strcmp(name, "Nurb") == 0)
    {
        // Attached only when the surface's data fit.
        OzmNurbs* nurbs = OzmNurbs::Create(&manager, "");
        if (ReadNurbs(reader, *nurbs))
            node.SetNodeAttribute(nurbs);
        else
        {
            DiscardGeometryObjects(reader, *nurbs);
            nurbs->Destroy();
            Notify(reader, "its NURBS surface is not read", node);
        }
    }
    else if (std::strcmp(name, "Patch") == 0)
    {
        OzmPatch* patch = OzmPatch::Create(&manager, "");
        ReadPatch(reader, *patch);
        node.SetNodeAttribute(patch);
    }
    else
    {
        OzmString what("its attribute of type '");
        what += name;
        what += "' is not read";
        Notify(reader, what.Buffer(), node);
        withUserProperties = false;
    }
    if (withUserProperties) reader.ReadRecordUserProperties(node);
    return null;
}

void OzmVersion5Records::ReadMarker(OzmRecordReader& reader, OzmNode& node)
{
    OzmIO& io = reader.GetIO();
    OzmMarker& marker = *node.GetMarker();
    OzmColor color(marker.Color.Get());
    if (io.BeginFieldRead("Properties"))
    {
        if (io.BeginBlockRead())
        {
            const int look = io.ReadFieldInt("Look", int(marker.Look.Get()));
            marker.Look.Set(&look, eOzmInt);
            SetDouble(marker.Size, io.ReadFieldDouble("Size", marker.Size.Get()));
            double rgb[3];
            if (OzmReadFieldNumbers(io, "Color", rgb, 3)) color = OzmColor(rgb[0], rgb[1], rgb[2]);
            const bool label = io.ReadFieldInt("ShowLabel", marker.ShowLabel.Get() ? 1 : 0) != 0;
            marker.ShowLabel.Set(&label, eOzmBool);
            io.EndBlockRead();
        }
        io.EndFieldRead();
    }
    while (io.BeginFieldRead("Channel"))
    {
        const bool isColor =
            io.GetRemainingValueCount() > 0 && std::strcmp(OzmObject::StripPrefix(io.ReadValueString()), "Color") == 0;
        if (isColor && io.BeginBlockRead())
        {
            while (io.BeginFieldRead("Channel"))
            {
                const char* component = io.GetRemainingValueCount() > 0 ? io.ReadValueString() : "";
                const int index = std::strcmp(component, "X") == 0   ? 0
                                  : std::strcmp(component, "Y") == 0 ? 1
                                  : std::strcmp(component, "Z") == 0 ? 2
                                                                     : -1;
                if (index >= 0 && io.BeginBlockRead())
                {
                    const double current = index == 0 ? color.mRed : index == 1 ? color.mGreen : color.mBlue;
                    const double value = io.ReadFieldDouble("Default", current);
                    color = OzmColor(index == 0 ? value : color.mRed, index == 1 ? value : color.mGreen,
                                     index == 2 ? value : color.mBlue);
                    io.EndBlockRead();
                }
                io.EndFieldRead();
            }
            io.EndBlockRead();
        }
        io.EndFieldRead();
        if (isColor) break;
    }
    // Later readers of the block start again at each field's first occurrence.
    io.ClearCurrentBlock();
    SetDouble3(marker.Color, OzmDouble3(color.mRed, color.mGreen, color.mBlue));
    if (marker.GetType() != OzmMarker::eEffectorIK) return;
    marker.SetDefaultIKReachTranslation(io.ReadFieldDouble("IKReachTranslation", 0.0));
    marker.SetDefaultIKReachRotation(io.ReadFieldDouble("IKReachRotation", 0.0));
    const OzmProperty root = marker.RootProperty;
    if (!root.Find("IK Reach Translation").IsValid())
        OzmProperty::Create(&marker, OzmIKReachTranslationDT, "IK Reach Translation")
            .ModifyFlag(OzmPropertyFlags::eAnimatable, true);
    if (!root.Find("IK Reach Rotation").IsValid())
        OzmProperty::Create(&marker, OzmIKReachRotationDT, "IK Reach Rotation")
            .ModifyFlag(OzmPropertyFlags::eAnimatable, true);
}

void OzmVersion5Records::ReadSkeleton(OzmRecordReader& reader, OzmNode& node, int type, const char* typeName)
{
    OzmIO& io = reader.GetIO();
    OzmSkeleton* skeleton = OzmSkeleton::Create(&reader.GetManager(), "");
    skeleton->SetSkeletonType(OzmSkeleton::EType(type));
    node.SetNodeAttribute(skeleton);
    if (type == OzmSkeleton::eLimb && io.BeginFieldRead("LimbLength"))
    {
        if (io.GetRemainingValueCount() > 0) SetDouble(skeleton->LimbLength, io.ReadValueDouble());
        io.EndFieldRead();
    }
    if (!io.BeginFieldRead("Properties"))
    {
        // Old bone records keep their size at the top, in hundredths.
        if (std::strcmp(typeName, "LimbNode") == 0 && io.BeginFieldRead("Size"))
        {
            if (io.GetRemainingValueCount() > 0) SetDouble(skeleton->Size, io.ReadValueDouble() * 100.0);
            io.EndFieldRead();
        }
        return;
    }
    if (io.BeginBlockRead())
    {
        if (io.BeginFieldRead("Size"))
        {
            if (io.GetRemainingValueCount() > 0) SetDouble(skeleton->Size, io.ReadValueDouble());
            io.EndFieldRead();
        }
        double rgb[3];
        if (type != OzmSkeleton::eRoot && type != OzmSkeleton::eEffector && OzmReadFieldNumbers(io, "Color", rgb, 3))
            skeleton->SetLimbNodeColor(OzmColor(rgb[0], rgb[1], rgb[2], 1.0));
        io.EndBlockRead();
    }
    io.EndFieldRead();
}

namespace {
// Whether two names are equal without regard to ASCII case, as the
// codec's lookups compare them.
bool SameFieldName(const char* a, const char* b)
{
    for (;; ++a, ++b)
    {
        const unsigned char x = (unsigned char)*a, y = (unsigned char)*b;
        const unsigned char fx = x >= 'A' && x <= 'Z' ? x + ('a' - 'A') : x;
        const unsigned char fy = y >= 'A' && y <= 'Z' ? y + ('a' - 'A') : y;
        if (fx != fy) return false;
        if (!x) return true;
    }
}

// The places among the current block's fields of count names (-1 for a
// name the block lacks), found in one walk of the block's names: a block
// that holds few of many names spares a lookup for each missing one.
void PlaceFields(OzmIO& io, const char* const* names, int count, int* places)
{
    for (int n = 0; n < count; ++n) places[n] = -1;
    const int fields = io.GetFieldNameCount();
    for (int f = 0; f < fields; ++f)
    {
        const char* field = io.GetFieldName(f);
        for (int n = 0; n < count; ++n)
            if (places[n] < 0 && SameFieldName(field, names[n]))
            {
                places[n] = f;
                break;
            }
    }
}

// ReadFieldInt and ReadFieldDouble of the field at place (-1: none).
int ReadPlacedInt(OzmIO& io, int place, int defaultValue)
{
    if (place < 0 || !io.BeginFieldReadIndex(place)) return defaultValue;
    const int value = io.ReadValueInt();
    io.EndFieldRead();
    return value;
}

double ReadPlacedDouble(OzmIO& io, int place, double defaultValue)
{
    if (place < 0 || !io.BeginFieldReadIndex(place)) return defaultValue;
    const double value = io.ReadValueDouble();
    io.EndFieldRead();
    return value;
}
}  // namespace

namespace {
// Kinds T, R, S: "Auto", "Enable", three "Default"s each; then "RType"
// and the post-rotation's three axes. The writer leaves most out.
constexpr OzmBlockView5::Name kLimitNames[] = {{"TAuto", 5},     {"RAuto", 5},     {"SAuto", 5},     {"TEnable", 7},
                                               {"REnable", 7},   {"SEnable", 7},   {"TXDefault", 9}, {"TYDefault", 9},
                                               {"TZDefault", 9}, {"RXDefault", 9}, {"RYDefault", 9}, {"RZDefault", 9},
                                               {"SXDefault", 9}, {"SYDefault", 9}, {"SZDefault", 9}, {"RType", 5},
                                               {"RXAxis", 6},    {"RYAxis", 6},    {"RZAxis", 6}};
constexpr int kLimitCount = int(sizeof(kLimitNames) / sizeof(kLimitNames[0]));
// The most records of a "Limits" block read in place.
constexpr int kLimitRecords = 32;

// The limits' fields of a block entered through the codec, at their places.
struct CodecLimitFields
{
    OzmIO& mIO;
    const int* mAt;
    int Int(int name, int defaultValue) { return ReadPlacedInt(mIO, mAt[name], defaultValue); }
    double Double(int name, double defaultValue) { return ReadPlacedDouble(mIO, mAt[name], defaultValue); }
};

// The same of a block read in place: the first record of each name.
struct PlacedLimitFields
{
    const OzmBlockView5& mView;
    const OzmRecordView5* const* mFirst;
    std::string& mText;
    int Int(int name, int defaultValue)
    {
        return mFirst[name] ? OzmValueCursor5(mView, *mFirst[name], false, mText).ReadValueInt() : defaultValue;
    }
    double Double(int name, double defaultValue)
    {
        return mFirst[name] ? OzmValueCursor5(mView, *mFirst[name], false, mText).ReadValueDouble() : defaultValue;
    }
};

template <class Fields>
void ApplyLimits(OzmNode& node, Fields& fields)
{
    OzmNodeLimitsEditor editor(&node);
    constexpr int kEnable = 3, kDefault = 6, kRType = 15, kAxis = 16;
    for (int kind = 0; kind < 3; ++kind) editor.SetAuto(kind, fields.Int(kind, 1) != 0);
    for (int kind = 0; kind < 3; ++kind) editor.SetEnable(kind, fields.Int(kEnable + kind, 0) != 0);
    for (int kind = 0; kind < 3; ++kind)
    {
        const double base = kind == 2 ? 1.0 : 0.0;
        const int place = kDefault + 3 * kind;
        editor.SetDefault(kind, OzmVector4(fields.Double(place, base), fields.Double(place + 1, base),
                                           fields.Double(place + 2, base)));
    }
    editor.SetEulerOrSpheric(fields.Int(kRType, 1) != 0);
    editor.SetPostRotation(
        OzmVector4(fields.Double(kAxis, 0.0), fields.Double(kAxis + 1, 0.0), fields.Double(kAxis + 2, 0.0)));
}
}  // namespace

void OzmVersion5Records::ReadModelLimits(OzmRecordReader& reader, OzmNode& node)
{
    OzmIO& io = reader.GetIO();
    if (!io.BeginFieldRead("Limits")) return;
    // A block the codec holds is read where it lies, unless a name would
    // read otherwise by name (case, a zero byte).
    const OzmBlockView5 view(io);
    OzmRecordView5 records[kLimitRecords];
    int count = 0;
    bool inPlace = view.ParseCurrent(io, records, kLimitRecords, count);
    const OzmRecordView5* first[kLimitCount] = {};
    for (int r = 0; inPlace && r < count; ++r)
    {
        const int match = OzmBlockView5::Match(records[r], kLimitNames, kLimitCount);
        if (match == -2)
            inPlace = false;
        else if (match >= 0 && !first[match])
            first[match] = &records[r];
    }
    if (inPlace)
    {
        std::string text;
        PlacedLimitFields fields{view, first, text};
        ApplyLimits(node, fields);
    }
    else if (io.BeginBlockRead())
    {
        const char* names[kLimitCount];
        for (int n = 0; n < kLimitCount; ++n) names[n] = kLimitNames[n].mText;
        int at[kLimitCount];
        PlaceFields(io, names, kLimitCount, at);
        CodecLimitFields fields{io, at};
        ApplyLimits(node, fields);
        io.EndBlockRead();
    }
    io.EndFieldRead();
}

void OzmVersion5Records::ReadModelPivots(OzmRecordReader& reader, OzmNode& node)
{
    OzmIO& io = reader.GetIO();
    if (!io.BeginFieldRead("Pivots")) return;
    if (io.BeginBlockRead())
    {
        static const char* const kSets[2] = {"Package", "File"};
        for (int set = 0; set < 2; ++set)
        {
            if (!io.BeginFieldRead(kSets[set])) continue;
            if (io.BeginBlockRead())
            {
                const OzmNode::EPivotSet pivots = OzmNode::EPivotSet(set);
                if (io.BeginFieldRead("PivotEnabled"))
                {
                    const bool on = io.GetRemainingValueCount() > 0 && io.ReadValueInt() != 0;
                    node.SetPivotState(pivots, on ? OzmNode::ePivotActive : OzmNode::ePivotReference);
                    io.EndFieldRead();
                }
                double v[3];
                if (OzmReadFieldNumbers(io, "TranslationOffset", v, 3))
                    node.SetRotationOffset(pivots, OzmVector4(v[0], v[1], v[2]));
                if (OzmReadFieldNumbers(io, "RotationPivot", v, 3))
                    node.SetRotationPivot(pivots, OzmVector4(v[0], v[1], v[2]));
                if (OzmReadFieldNumbers(io, "PreRotation", v, 3))
                    node.SetPreRotation(pivots, OzmVector4(v[0], v[1], v[2]));
                if (OzmReadFieldNumbers(io, "PostRotation", v, 3))
                    node.SetPostRotation(pivots, OzmVector4(v[0], v[1], v[2]));
                if (OzmReadFieldNumbers(io, "ScalingPivot", v, 3))
                    node.SetScalingPivot(pivots, OzmVector4(v[0], v[1], v[2]));
                io.EndBlockRead();
            }
            io.EndFieldRead();
        }
        io.EndBlockRead();
    }
    io.EndFieldRead();
}

namespace {
// The most records a channel block is read in place with; more go
// through the codec.
constexpr int kChannelRecords = 24;
constexpr OzmBlockView5::Name kChannelNames[2] = {{"Default", 7}, {"Channel", 7}};

// ReadChannelValues on the block read in place; false when the blocks are
// to be read through the codec (values may then hold anything).
bool ChannelValuesInPlace(const OzmBlockView5& view, const unsigned char* bytes, OzmUInt64 size, OzmInt64 position,
                          double* values, int capacity, int& count)
{
    OzmRecordView5 records[kChannelRecords];
    int recordCount = 0;
    count = 0;
    if (!view.Parse(bytes, size, position, records, kChannelRecords, recordCount)) return false;
    double own = 0.0;
    bool ownRead = false;
    for (int r = 0; r < recordCount; ++r)
    {
        const int match = OzmBlockView5::Match(records[r], kChannelNames, 2);
        if (match == -2) return false;
        if (match == 0 && !ownRead)
        {
            own = view.FirstDouble(records[r]);
            ownRead = true;
        }
        if (match != 1) continue;
        if (count < capacity)
        {
            values[count] = 0.0;
            if (records[r].mNested)
            {
                OzmRecordView5 inner[kChannelRecords];
                int innerCount = 0;
                if (!view.Parse(records[r].mNested, records[r].mNestedSize, records[r].mNestedPosition, inner,
                                kChannelRecords, innerCount))
                    return false;
                for (int i = innerCount - 1; i >= 0; --i)
                {
                    const int innerMatch = OzmBlockView5::Match(inner[i], kChannelNames, 1);
                    if (innerMatch == -2) return false;
                    if (innerMatch == 0) values[count] = view.FirstDouble(inner[i]);
                }
            }
        }
        ++count;
    }
    if (count > 0) return true;
    if (capacity > 0) values[0] = own;
    count = 1;
    return true;
}

// The values of the current "Channel" field (its block not yet entered):
// the "Default" of each child channel in turn, or the channel's own
// "Default" when it has no child. Only the values are read: nothing is
// built of the channel tree. Answers the count of values, which may
// exceed capacity (the values beyond it are not stored).
int ReadChannelValues(OzmIO& io, const OzmBlockView5& view, double* values, int capacity)
{
    size_t size = 0;
    OzmInt64 position = 0;
    int count = 0;
    if (const unsigned char* bytes = io.PeekNestedBlock(size, position))
        if (ChannelValuesInPlace(view, bytes, size, position, values, capacity, count)) return count;
    if (!io.BeginBlockRead()) return 0;
    const double own = io.ReadFieldDouble("Default", 0.0);
    count = 0;
    while (io.BeginFieldRead("Channel"))
    {
        if (count < capacity)
        {
            values[count] = 0.0;
            if (io.BeginBlockRead())
            {
                values[count] = io.ReadFieldDouble("Default", 0.0);
                io.EndBlockRead();
            }
        }
        ++count;
        io.EndFieldRead();
    }
    io.EndBlockRead();
    if (count > 0) return count;
    if (capacity > 0) values[0] = own;
    return 1;
}

OzmPropertyDouble3* TransformPart(OzmNode& node, const char* part)
{
    return OzmPlatformCompareNoCase(part, "T") == 0   ? &node.LclTranslation
           : OzmPlatformCompareNoCase(part, "R") == 0 ? &node.LclRotation
           : OzmPlatformCompareNoCase(part, "S") == 0 ? &node.LclScaling
                                                      : nullptr;
}

// The "Transform" channel's block read in place: its parts' values into
// node. False, node untouched, when the blocks are to be read through the
// codec.
bool TransformInPlace(OzmIO& io, const OzmBlockView5& view, OzmNode& node)
{
    OzmRecordView5 records[kChannelRecords];
    int recordCount = 0;
    if (!view.ParseCurrent(io, records, kChannelRecords, recordCount)) return false;
    struct Part
    {
        OzmPropertyDouble3* mTarget;
        OzmDouble3 mValue;
    };
    Part parts[kChannelRecords];
    int partCount = 0;
    for (int r = 0; r < recordCount; ++r)
    {
        const int match = OzmBlockView5::Match(records[r], kChannelNames + 1, 1);
        if (match == -2) return false;
        if (match != 0) continue;
        const char* text = nullptr;
        OzmUInt64 length = 0;
        if (!view.FirstString(records[r], text, length)) return false;
        // One letter names a part.
        OzmPropertyDouble3* target = nullptr;
        if (length == 1)
        {
            const char letter[2] = {text[0], 0};
            target = TransformPart(node, letter);
        }
        // A part's block that is missing gives no values.
        if (!target || !records[r].mNested) continue;
        double values[16];
        int count = 0;
        if (!ChannelValuesInPlace(view, records[r].mNested, records[r].mNestedSize, records[r].mNestedPosition, values,
                                  16, count))
            return false;
        if (count == 3) parts[partCount++] = {target, OzmDouble3(values[0], values[1], values[2])};
    }
    for (int p = 0; p < partCount; ++p) OzmSetUnlessInherited5(*parts[p].mTarget, &parts[p].mValue, eOzmDouble3);
    return true;
}
}  // namespace

void OzmReaderOzm5Impl::ReadNodeChannels(OzmNode& node)
{
    const OzmBlockView5 view(GetIO());
    double values[16];
    while (GetIO().BeginFieldRead("Channel"))
    {
        // Valid while this field is read: its block holds other fields.
        const char* name = GetIO().GetRemainingValueCount() > 0 ? GetIO().ReadValueString() : "";
        if (!*name) GetStatus().SetCode(OzmStatus::eFailure, "Incomplete Animation data.");
        if (std::strcmp(name, "Transform") == 0)
        {
            if (!TransformInPlace(GetIO(), view, node) && GetIO().BeginBlockRead())
            {
                while (GetIO().BeginFieldRead("Channel"))
                {
                    const char* part = GetIO().GetRemainingValueCount() > 0 ? GetIO().ReadValueString() : "";
                    OzmPropertyDouble3* target = TransformPart(node, part);
                    if (target && ReadChannelValues(GetIO(), view, values, 16) == 3)
                    {
                        const OzmDouble3 value(values[0], values[1], values[2]);
                        OzmSetUnlessInherited5(*target, &value, eOzmDouble3);
                    }
                    GetIO().EndFieldRead();
                }
                GetIO().EndBlockRead();
            }
            GetIO().EndFieldRead();
            continue;
        }
        OzmProperty property = mPropertyBlocks.FindChannelProperty(node, name);
        // A user property the block set keeps its exact value: channels
        // hold single precision.
        if (property.IsValid() && !(IsUserProperty(property) && !property.GetFlag(OzmPropertyFlags::eAnimatable)))
        {
            const int count = ReadChannelValues(GetIO(), view, values, 16);
            static const EOzmType kTypes[5] = {eOzmUndefined, eOzmDouble, eOzmDouble2, eOzmDouble3, eOzmDouble4};
            // Any other count leaves the value as it was.
            const EOzmType type = count >= 1 && count <= 4 ? kTypes[count]
                                  : count == 16            ? eOzmDouble4x4
                                                           : eOzmUndefined;
            if (type != eOzmUndefined) OzmSetUnlessInherited5(property, values, type);
        }
        GetIO().EndFieldRead();
    }
    mPropertyBlocks.ForgetMadeUserProperties();
}

bool OzmVersion5Records::ReadModelObject(OzmRecordReader& reader, OzmObject*, const OzmRecordHead& head)
{
    OzmNode* node = OzmNode::Create(head.mContainer, head.mName);
    if (!node) return false;
    OzmNodeAttribute* made = ReadModel(reader, *node);
    reader.KeepRecordNode(*node, OzmCast<OzmMesh>(made) != nullptr);
    return true;
}

bool OzmVersion5Records::ReadGenericNodeObject(OzmRecordReader& reader, OzmObject*, const OzmRecordHead& head)
{
    OzmIO& io = reader.GetIO();
    OzmScene* scene = reader.GetRecordScene();
    if (!scene) return false;
    OzmGenericNode* node = OzmGenericNode::Create(&reader.GetManager(), head.mName);
    if (!node) return false;
    io.ReadFieldInt("Version", 100);
    scene->RootProperty.ConnectSrcObject(node);
    reader.KeepRecordObject(node);
    return true;
}

// ---- Writing --------------------------------------------------------------------------

void OzmWriterOzm5Impl::WriteModels(OzmNode& node)
{
    for (int i = 0; i < node.GetChildCount(); ++i)
    {
        OzmNode* child = node.GetChild(i);
        WriteModel(*child);
        WriteModels(*child);
    }
}

void OzmWriterOzm5Impl::WriteModel(OzmNode& node)
{
    GetIO().BeginFieldWrite("Model");
    GetIO().WriteValueString(Prefixed(node).Buffer());
    GetIO().BeginBlockWrite();
    GetIO().WriteFieldInt("Version", kModelVersion);
    GetIO().WriteFieldBool("MultiLayer", false);
    GetIO().WriteFieldInt("MultiTake", 0);
    if (!node.GetVisibility()) GetIO().WriteFieldString("Hidden", "True");
    static const char kShading[] = {0, 'W', 'F', 'Y', 'T', 'U'};
    const int shading = int(node.GetShadingMode());
    if (shading > 0 && shading < 6) GetIO().WriteFieldChar("Shading", kShading[shading]);
    static const char* const kCulling[3] = {"CullingOff", "CullingOnCCW", "CullingOnCW"};
    const int culling = int(node.GetCullingType());
    GetIO().WriteFieldString("Culling", kCulling[culling >= 0 && culling < 3 ? culling : 0]);
    SortModelProperties(node);
    OzmVersion5Records::WriteModelLimits(*this, node);
    OzmVersion5Records::WriteModelTarget(*this, node);
    WritePropertyLists(node);
    WriteUserProperties(node);
    WriteProperties(WriteNodeAttribute(node));
    WriteModelChannels(node);
    OzmVersion5Records::WriteModelChildren(*this, node);
    GetIO().EndBlockWrite();
    GetIO().EndFieldWrite();
}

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
}  // namespace

void OzmWriterOzm5Impl::SortModelProperties(OzmNode& node)
{
    mUserProperties.clear();
    mFixedProperties.clear();
    mAnimatedTypes = 0;
    OzmPropertyTable* table = node.RootProperty.GetTable();
    if (!table) return;
    for (OzmPropertyCursor cursor(table); cursor.Next();)
    {
        const OzmProperty p(table, cursor.GetId());
        const uint32_t flags = cursor.GetMergedFlags();
        if (flags & OzmPropertyFlags::eUserDefined) mUserProperties.push_back(p);
        if (!(flags & OzmPropertyFlags::eAnimatable)) mFixedProperties.push_back({p, cursor.GetInfo()});
        const int t = ListedTypeIndex(DataTypeName(cursor.GetInfo()));
        if (t >= 0 && !(mAnimatedTypes & (1u << t)) && HasCurve(p)) mAnimatedTypes |= 1u << t;
    }
}

void OzmWriterOzm5Impl::WritePropertyLists(OzmNode& node)
{
    // Internal and property names of the same entries: the transform
    // always, visibility, a light's colour or a camera's background colour
    // and the marker's channels when animated, then the user properties.
    const char* entries[8][2] = {{"mTranslationProperty", "Lcl Translation"},
                                 {"mRotationProperty", "Lcl Rotation"},
                                 {"mScalingProperty", "Lcl Scaling"}};
    int count = 3;
    if (mAnimatedTypes & kVisibilityBit)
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
    if (markerType == OzmMarker::eOptical && (mAnimatedTypes & kOcclusionBit))
    {
        entries[count][0] = entries[count][1] = "Occlusion";
        ++count;
    }
    else if (markerType == OzmMarker::eEffectorIK)
        for (unsigned t = 2; t < 4; ++t)
            if (mAnimatedTypes & (1u << t))
            {
                entries[count][0] = entries[count][1] = kListedTypes[t];
                ++count;
            }
    for (int list = 0; list < 2; ++list)
    {
        GetIO().BeginFieldWrite(list == 0 ? "AnimatedProperty" : "Animated");
        for (int i = 0; i < count; ++i) GetIO().WriteValueString(entries[i][list]);
        for (const OzmProperty& p : mUserProperties)
            GetIO().WriteValueString(OzmDecorateUserPropertyName(NameOf(p)).Buffer());
        GetIO().EndFieldWrite();
    }
}

void OzmWriterOzm5Impl::WriteUserProperties(OzmNode&)
{
    for (const OzmProperty& p : mUserProperties)
    {
        GetIO().BeginFieldWrite("UserProperty");
        GetIO().BeginBlockWrite();
        GetIO().WriteFieldString("Name", OzmDecorateUserPropertyName(NameOf(p)).Buffer());
        GetIO().WriteFieldString("Type", p.GetPropertyDataType().GetName());
        GetIO().WriteFieldString("Label", p.GetLabel(true).Buffer());
        // A property without a limit answers 0 for it: no field then.
        if (p.HasMinLimit() && p.GetMinLimit() > -HUGE_VAL) GetIO().WriteFieldDouble("Min", p.GetMinLimit());
        if (p.HasMaxLimit() && p.GetMaxLimit() < HUGE_VAL) GetIO().WriteFieldDouble("Max", p.GetMaxLimit());
        GetIO().EndBlockWrite();
        GetIO().EndFieldWrite();
    }
}

void OzmWriterOzm5Impl::WriteProperties(OzmObject* attribute)
{
    GetIO().BeginFieldWrite("Properties");
    GetIO().BeginBlockWrite();
    GetIO().WriteFieldInt("Version", 100);
    auto write = [this](const OzmProperty& p, const OzmPropertyInfo* info) {
        GetIO().BeginFieldWrite(info ? info->GetName() : "");
        const EOzmType type = info && info->GetDataTypeTable() ? info->GetType() : eOzmUndefined;
        if (OzmIsBlockValueType5(type)) OzmWritePropertyValue(GetIO(), p, type);
        GetIO().EndFieldWrite();
    };
    // The node's own were sorted out by SortModelProperties.
    for (const FixedProperty& fixed : mFixedProperties) write(fixed.mProperty, fixed.mInfo);
    if (OzmPropertyTable* table = attribute ? attribute->RootProperty.GetTable() : nullptr)
        for (OzmPropertyCursor cursor(table); cursor.Next();)
            if (!(cursor.GetMergedFlags() & OzmPropertyFlags::eAnimatable))
                write(OzmProperty(table, cursor.GetId()), cursor.GetInfo());
    GetIO().EndBlockWrite();
    GetIO().EndFieldWrite();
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

OzmObject* OzmWriterOzm5Impl::WritePlainNull(OzmNode& node)
{
    if (!mPlainNull) mPlainNull = OzmNull::Create(node.GetManager(), "");
    OzmVersion5Records::WriteNull(*this, mPlainNull ? mPlainNull->Size.Get() : OzmNull::sDefaultSize);
    return mPlainNull;
}

OzmObject* OzmWriterOzm5Impl::WriteNodeAttribute(OzmNode& node)
{
    OzmNodeAttribute* attribute = node.GetNodeAttribute();
    const OzmNodeAttribute::EType type = attribute ? attribute->GetAttributeType() : OzmNodeAttribute::eUnknown;
    switch (type)
    {
    case OzmNodeAttribute::eNull:
        OzmVersion5Records::WriteNull(*this, static_cast<OzmNull*>(attribute)->Size.Get());
        return attribute;
    case OzmNodeAttribute::eMarker:
        OzmVersion5Records::WriteMarker(*this, node);
        return attribute;
    case OzmNodeAttribute::eOpticalReference:
        GetIO().WriteFieldString("Type", "Optical");
        GetIO().WriteFieldString("TypeFlags", "Marker");
        return attribute;
    case OzmNodeAttribute::eSkeleton:
        return OzmVersion5Records::WriteSkeleton(*this, node) ? attribute : WritePlainNull(node);
    case OzmNodeAttribute::eMesh:
        OzmVersion5Records::WriteMesh(*this, *static_cast<OzmMesh*>(attribute));
        return attribute;
    case OzmNodeAttribute::eCamera:
        OzmVersion5Records::WriteCamera(*this, *static_cast<OzmCamera*>(attribute), false);
        return attribute;
    case OzmNodeAttribute::eCameraSwitcher:
        OzmVersion5Records::WriteCameraSwitcher(*this, *static_cast<OzmCameraSwitcher*>(attribute));
        return attribute;
    case OzmNodeAttribute::eLight:
        OzmVersion5Records::WriteLight(*this, *static_cast<OzmLight*>(attribute));
        return attribute;
    case OzmNodeAttribute::eNurbs:
        OzmVersion5Records::WriteNurbs(*this, *static_cast<OzmNurbs*>(attribute), node);
        return attribute;
    case OzmNodeAttribute::ePatch:
        OzmVersion5Records::WritePatch(*this, *static_cast<OzmPatch*>(attribute));
        return attribute;
    default:
        // What the file cannot hold, and the kinds whose records come later,
        // stay a plain null: a record without "Type" would read as a mesh.
        return WritePlainNull(node);
    }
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

void OzmWriterOzm5Impl::WriteModelChannels(OzmNode& node)
{
    if (!node.GetEvaluationScene()) return;
    double values[16];
    GetIO().BeginFieldWrite("Channel");
    GetIO().WriteValueString("Transform");
    GetIO().BeginBlockWrite();
    const OzmPropertyDouble3* parts[3] = {&node.LclTranslation, &node.LclRotation, &node.LclScaling};
    static const char* const kParts[3] = {"T", "R", "S"};
    for (int i = 0; i < 3; ++i)
    {
        const OzmDouble3 value = parts[i]->Get();
        OzmVersion5Records::WriteChannel(*this, kParts[i], value.Buffer(), 3, false);
    }
    GetIO().EndBlockWrite();
    GetIO().EndFieldWrite();
    values[0] = node.Visibility.Get();
    OzmVersion5Records::WriteChannel(*this, "Visibility", values, 1, false);
    // The node's numeric user properties travel here too.
    for (OzmProperty p : mUserProperties)
    {
        const EOzmType type = p.GetPropertyDataType().GetType();
        const int count = NumericCount(type);
        if (count == 0 || !p.Get(values, count == 1 ? eOzmDouble : type)) continue;
        OzmVersion5Records::WriteChannel(*this, NameOf(p), values, count, count == 16);
    }
}

void OzmVersion5Records::WriteModelChildren(OzmRecordWriter& writer, OzmNode& node)
{
    OzmIO& io = writer.GetIO();
    if (node.GetChildCount() == 0) return;
    io.BeginFieldWrite("Children");
    for (int i = 0; i < node.GetChildCount(); ++i) io.WriteValueString(Prefixed(*node.GetChild(i)).Buffer());
    io.EndFieldWrite();
}
