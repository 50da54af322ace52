#include "fileio/native/v5/model_records.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <vector>

#include "animation/anim_curve.h"
#include "animation/anim_curve_node.h"
#include "base/color.h"
#include "fileio/io_settings.h"
#include "fileio/native/codec/ozm_io.h"
#include "fileio/native/older_file_repairs.h"
#include "fileio/native/records/attribute_fields.h"
#include "fileio/native/records/property_record.h"
#include "fileio/native/records/record_fields.h"
#include "fileio/native/v5/block_view.h"
#include "fileio/native/v5/camera_records.h"
#include "fileio/native/v5/geometry_fields.h"
#include "fileio/native/v5/legacy_links.h"
#include "fileio/native/v5/light_records.h"
#include "fileio/native/v5/model_fields.h"
#include "fileio/native/v5/ozm5_families.h"
#include "fileio/native/v5/plain_attributes.h"
#include "fileio/native/v5/reader_ozm5_impl.h"
#include "fileio/native/v5/scene_objects.h"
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
#include "scenegraph/node_name_index.h"
#include "scenegraph/optical_reference.h"
#include "scenegraph/scene.h"
#include "scenegraph/skeleton.h"

namespace {
// Below this record "Version" a node is taken as loaded from an old record.
constexpr int kOldRecordVersion = 232;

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

// Set as OzmProperty::Set does it, asking the owner only when the value
// changes: a value equal to the inherited one (the value a table below the
// property's own holds, null when its own table may hold one) leaves the
// property inheriting without an event (answers true). Most of a block
// repeats the class's defaults.
bool SetBlockValue(OzmProperty& property, const void* value, EOzmType type, const OzmPropertyValue* inherited)
{
    if (inherited)
    {
        // A value stored as the type asked for compares in place.
        if (inherited->GetType() == type)
        {
            const void* data = inherited->GetData();
            if (data && OzmTypeCompare(type, data, value)) return true;
        }
        else
        {
            alignas(16) unsigned char held[sizeof(OzmDouble4x4)];
            if (inherited->Get(held, type) && OzmTypeCompare(type, held, value)) return true;
        }
    }
    property.Set(value, type);
    return false;
}

// OzmProperty::Set of a value: one equal to the value the property
// inherits is left out before the owner is asked (Set would leave it).
bool SameHeldValue(EOzmType type, const void* held, const void* value)
{
    switch (type)
    {
    case eOzmFloat:
    case eOzmDouble:
    case eOzmDouble2:
    case eOzmDouble3:
    case eOzmDouble4:
    case eOzmDouble4x4:
        return std::memcmp(held, value, OzmTypeSizeOf(type)) == 0;
    default:
        return OzmTypeCompare(type, held, value);
    }
}

void SetUnlessInherited(OzmProperty& property, const void* value, EOzmType type)
{
    OzmPropertyTable* table = property.GetTable();
    OzmPropertyTable* holder = nullptr;
    const OzmPropertyValue* current = table ? table->GetValue(property.GetId(), &holder) : nullptr;
    // A value the property holds itself already, stored as the type asked
    // for, is not written again: channels mostly repeat the block's values.
    // Numbers compare bit for bit, so a -0 from the file still replaces a 0.
    if (current && holder == table && current->GetType() == type)
    {
        const void* data = current->GetData();
        if (data && SameHeldValue(type, data, value)) return;
    }
    SetBlockValue(property, value, type, current && holder != table ? current : nullptr);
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
    ReadProperties(node, attribute);
    SetUnlessInherited(node.DefaultAttributeIndex, &attributeIndex, eOzmInt);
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
// Whether the block holds a value for the object's user property of that
// name: an animatable one was left out, so a name the attribute also writes
// is the user property's only when it occurs twice.
// instances: the count of the block's fields of that name.
bool BlockHoldsUserValue(int instances, const char* name, const OzmObject* attribute)
{
    const OzmProperty shared = attribute ? attribute->RootProperty.Find(name) : OzmProperty();
    const bool attributeWrites = shared.IsValid() && !shared.GetFlag(OzmPropertyFlags::eAnimatable);
    return instances > (attributeWrites ? 1 : 0);
}

// True when the value read equalled the inherited one and nothing was set.
// Reader: the codec, or a record's values read in place.
template <class Reader>
bool ReadBlockValue(Reader& io, OzmProperty& property, EOzmType type, const OzmPropertyValue* inherited)
{
    switch (type)
    {
    case eOzmBool:
    {
        const bool value = io.ReadValueInt() != 0;
        return SetBlockValue(property, &value, eOzmBool, inherited);
    }
    case eOzmInt:
    case eOzmEnum:
    {
        const int value = io.ReadValueInt();
        return SetBlockValue(property, &value, eOzmInt, inherited);
    }
    case eOzmFloat:
    {
        const float value = io.ReadValueFloat();
        return SetBlockValue(property, &value, eOzmFloat, inherited);
    }
    case eOzmDouble:
    {
        const double value = io.ReadValueDouble();
        return SetBlockValue(property, &value, eOzmDouble, inherited);
    }
    case eOzmDouble3:
    case eOzmDouble4:
    {
        double values[4] = {};
        io.ReadValueDoubles(values, type == eOzmDouble3 ? 3 : 4);
        return SetBlockValue(property, values, type, inherited);
    }
    case eOzmDouble4x4:
    {
        OzmDouble4x4 matrix;
        io.ReadValueDoubles(matrix.Buffer(), 16);
        return SetBlockValue(property, &matrix, type, inherited);
    }
    case eOzmString:
    {
        const OzmString value(io.ReadValueString());
        property.Set(&value, eOzmString);
        break;
    }
    case eOzmTime:
    {
        const OzmTime value = io.ReadValueTime();
        property.Set(&value, eOzmTime);
        break;
    }
    case eOzmDistance:
    {
        const float value = io.ReadValueFloat();
        const OzmDistance distance(value, io.ReadValueString());
        property.Set(&distance, eOzmDistance);
        break;
    }
    default:
        break;
    }
    return false;
}
}  // namespace

namespace {
// The value type a "Properties" block reads for a property of that definition.
EOzmType BlockValueType(const OzmPropertyInfo* info)
{
    return info && info->GetDataTypeTable() ? info->GetType() : eOzmUndefined;
}
}  // namespace

void OzmReaderOzm5Impl::KeepBlockProperty(int id, uint32_t flags, const OzmPropertyInfo* info, EOzmType type,
                                          const OzmPropertyValue* inherited, bool userOwner, bool classValue)
{
    // The "UserProperty" records make every user property animatable; one
    // the block holds was not when written.
    const bool user = userOwner && (flags & OzmPropertyFlags::eUserDefined);
    if ((flags & OzmPropertyFlags::eAnimatable) && !user) return;
    mBlockProperties.push_back({id, info, inherited, type, user, classValue && inherited && !user});
}

const OzmReaderOzm5Impl::ClassList& OzmReaderOzm5Impl::ClassProperties(const OzmPropertyTable& classTable)
{
    ClassList* list = nullptr;
    for (ClassList& known : mClassLists)
        if (known.mTable == &classTable) list = &known;
    if (!list)
    {
        mClassLists.push_back({&classTable, 0, {}, {}});
        list = &mClassLists.back();
    }
    else if (list->mChanges == classTable.GetChangeCount())
        return *list;
    list->mChanges = classTable.GetChangeCount();
    list->mItems.clear();
    ++mClassListsBuilt;
    for (OzmPropertyCursor cursor(&classTable); cursor.Next();)
        list->mItems.push_back({cursor.GetId(), cursor.GetMergedFlags(), cursor.GetInfo(),
                                BlockValueType(cursor.GetInfo()), cursor.GetValue()});
    // What the owners keep of them, made as they would keep it.
    std::vector<BlockProperty> held = std::move(mBlockProperties);
    for (int userOwner = 0; userOwner < 2; ++userOwner)
    {
        mBlockProperties.clear();
        for (const ClassProperty& item : list->mItems)
            KeepBlockProperty(item.mId, item.mFlags, item.mInfo, item.mType, item.mValue, userOwner != 0, true);
        list->mKept[userOwner] = mBlockProperties;
    }
    mBlockProperties = std::move(held);
    return *list;
}

void OzmReaderOzm5Impl::GatherBlockProperties(OzmPropertyTable& table, bool userOwner)
{
    // The properties the block may hold, in the order of their ids (as a
    // cursor walks them), gathered before any value changes the table. The
    // values of the ids the table holds itself may be its own: none is
    // passed as inherited.
    mBlockProperties.clear();
    mOwnIds.clear();
    for (int id = table.GetNextOwnId(-1); id >= 0; id = table.GetNextOwnId(id)) mOwnIds.push_back(id);
    const OzmPropertyTable* classTable = table.GetParent();
    if (!classTable || classTable->GetParent())
    {
        for (OzmPropertyCursor cursor(&table); cursor.Next();)
        {
            const int id = cursor.GetId();
            const bool own = std::binary_search(mOwnIds.begin(), mOwnIds.end(), id);
            KeepBlockProperty(id, cursor.GetMergedFlags(), cursor.GetInfo(), BlockValueType(cursor.GetInfo()),
                              own ? nullptr : cursor.GetValue(), userOwner);
        }
        return;
    }
    // An instance of a class table: the class's part, walked once per class
    // (and again when the class changes), merged with the instance's own
    // ids, which are looked up along the chain.
    const ClassList& list = ClassProperties(*classTable);
    const std::vector<ClassProperty>& shared = list.mItems;
    // The class items an owner keeps go over in runs between the own ids,
    // which take their places.
    const std::vector<BlockProperty>& kept = list.mKept[userOwner ? 1 : 0];
    size_t c = 0, k = 0;
    for (const int ownId : mOwnIds)
    {
        size_t run = k;
        while (run < kept.size() && kept[run].mId < ownId) ++run;
        mBlockProperties.insert(mBlockProperties.end(), kept.begin() + std::ptrdiff_t(k),
                                kept.begin() + std::ptrdiff_t(run));
        k = run;
        if (k < kept.size() && kept[k].mId == ownId) ++k;
        while (c < shared.size() && shared[c].mId < ownId) ++c;
        const bool inClass = c < shared.size() && shared[c].mId == ownId;
        if (inClass) ++c;
        // The root, and other roots of the table's own, are no properties
        // of the walk.
        if (ownId == 0) continue;
        if (!inClass)
        {
            const OzmPropertyTableEntry* entry = table.FindEntry(ownId);
            if (!entry || entry->GetParentId() == -1) continue;
        }
        const OzmPropertyInfo* info = table.GetInfo(ownId);
        KeepBlockProperty(ownId, table.GetMergedFlags(ownId), info, BlockValueType(info), nullptr, userOwner);
    }
    mBlockProperties.insert(mBlockProperties.end(), kept.begin() + std::ptrdiff_t(k), kept.end());
}

bool OzmReaderOzm5Impl::BeginBlockField(const char* name, int& next)
{
    // The writer keeps the properties' order: the name is mostly the next
    // one of the block, or the one after it ("Version" first). A name that
    // matches exactly is the field a lookup would find.
    const int count = int(mBlockNames.size());
    for (int at = next; at < count && at < next + 2; ++at)
        if (std::strcmp(mBlockNames[size_t(at)], name) == 0)
        {
            next = at + 1;
            return GetIO().BeginFieldReadIndex(at);
        }
    return GetIO().BeginFieldRead(name);
}

namespace {
// Names hash folded to lower case: a read by name takes them without
// regard to ASCII case.
uint32_t FoldedHash(const char* name, size_t length)
{
    uint32_t hash = 2166136261u;
    for (size_t i = 0; i < length; ++i)
    {
        unsigned char c = static_cast<unsigned char>(name[i]);
        if (c >= 'A' && c <= 'Z') c = static_cast<unsigned char>(c + 32);
        hash = (hash ^ c) * 16777619u;
    }
    return hash;
}

bool SameFolded(const char* a, const char* b, size_t length)
{
    for (size_t i = 0; i < length; ++i)
    {
        unsigned char x = static_cast<unsigned char>(a[i]), y = static_cast<unsigned char>(b[i]);
        if (x >= 'A' && x <= 'Z') x = static_cast<unsigned char>(x + 32);
        if (y >= 'A' && y <= 'Z') y = static_cast<unsigned char>(y + 32);
        if (x != y) return false;
    }
    return true;
}

// The most records of a "Properties" block read in place.
constexpr int kMostBlockRecords = 1024;
}  // namespace

void OzmReaderOzm5Impl::AdoptBlockShape(int count)
{
    mShapeNames.clear();
    mShapeStarts.clear();
    for (int i = 0; i < count; ++i)
    {
        const OzmRecordView5& record = mBlockRecords[size_t(i)];
        // A name cut at a zero byte is not the record's.
        if (std::memchr(record.mName, 0, record.mNameLength))
        {
            mShapeCount = -1;
            return;
        }
        mShapeStarts.push_back(uint32_t(mShapeNames.size()));
        mShapeNames.append(record.mName, record.mNameLength);
        mShapeNames.push_back('\0');
    }
    // One start more: where the last name ends.
    mShapeStarts.push_back(uint32_t(mShapeNames.size()));
    size_t slots = 16;
    while (slots < size_t(count) * 2) slots *= 2;
    mShapeIndex.assign(slots, -1);
    for (int i = 0; i < count; ++i)
    {
        const char* name = mShapeNames.c_str() + mShapeStarts[size_t(i)];
        size_t slot = FoldedHash(name, mBlockRecords[size_t(i)].mNameLength) & (slots - 1);
        while (mShapeIndex[slot] >= 0) slot = (slot + 1) & (slots - 1);
        mShapeIndex[slot] = i;
    }
    mShapeCount = count;
    ++mShapeGeneration;
    mShapeVersion = FindShapeField("Version");
}

int OzmReaderOzm5Impl::FindShapeField(const char* name) const
{
    const size_t length = std::strlen(name);
    const size_t mask = mShapeIndex.size() - 1;
    for (size_t slot = FoldedHash(name, length) & mask; mShapeIndex[slot] >= 0; slot = (slot + 1) & mask)
    {
        const int index = mShapeIndex[slot];
        const char* held = mShapeNames.c_str() + mShapeStarts[size_t(index)];
        if (std::strlen(held) == length && SameFolded(held, name, length)) return index;
    }
    return -1;
}

int OzmReaderOzm5Impl::BeginShapeField(const char* name, int& next)
{
    // As BeginBlockField: each field of the shape has one record, read once.
    for (int at = next; at < mShapeCount && at < next + 2; ++at)
        if (std::strcmp(mShapeNames.c_str() + mShapeStarts[size_t(at)], name) == 0)
        {
            next = at + 1;
            if (mBlockTaken[size_t(at)]) return -1;
            mBlockTaken[size_t(at)] = 1;
            return at;
        }
    const int index = FindShapeField(name);
    if (index < 0 || mBlockTaken[size_t(index)]) return -1;
    mBlockTaken[size_t(index)] = 1;
    return index;
}

int OzmReaderOzm5Impl::ParsePropertyBlock()
{
    // The block of the current "Properties" field, when the codec holds it
    // in memory: -1 otherwise.
    if (mBlockRecords.empty()) mBlockRecords.resize(kMostBlockRecords);
    const OzmBlockView5 view(GetIO());
    int count = 0;
    return view.ParseCurrent(GetIO(), mBlockRecords.data(), kMostBlockRecords, count) ? count : -1;
}

bool OzmReaderOzm5Impl::DescribePlanOwner(const OzmObject* owner, PlanOwner& into)
{
    into.mClass = nullptr;
    into.mOwn.clear();
    const OzmPropertyTable* table = owner ? owner->RootProperty.GetTable() : nullptr;
    if (!table) return true;
    const OzmPropertyTable* classTable = table->GetParent();
    if (!classTable || classTable->GetParent()) return false;
    // Brings the class's list up to date first: a rebuilt one is another plan.
    ClassProperties(*classTable);
    into.mClass = classTable;
    into.mClassEnd = classTable->GetIdEnd();
    into.mOwnOnly.clear();
    const int end = into.mClassEnd;
    for (int id = table->GetNextOwnId(-1); id >= 0; id = table->GetNextOwnId(id))
    {
        OzmPropertyTable* holder = nullptr;
        const OzmPropertyTableEntry* entry = table->FindEntry(id, &holder);
        if (!entry || holder != table) return false;
        const OzmPropertyInfo* info = entry->GetInfo();
        const OzmPropertyFlags& flags = entry->GetFlags();
        int parent = entry->GetParentId();
        if (parent >= end) parent = INT_MIN + (id - parent);
        if (id >= end) into.mOwnOnly.push_back(id);
        into.mOwn.push_back({id < end ? id : -1, parent, flags.GetFlags(), flags.GetMask(),
                             info ? info->GetNameHandle() : nullptr, BlockValueType(info)});
    }
    return true;
}

void OzmReaderOzm5Impl::ReplayPlan(OzmObject& object, OzmObject* attribute, const OzmBlockView5& view, bool convertTime)
{
    OzmPropertyTable* tables[2] = {object.RootProperty.GetTable(),
                                   attribute ? attribute->RootProperty.GetTable() : nullptr};
    for (PlanStep& step : mPlan)
    {
        const OzmRecordView5& record = mBlockRecords[size_t(step.mField)];
        const uint32_t size = uint32_t(record.mLength);
        const bool comparable = step.mClassValue && record.mCount > 0 && record.mLength <= sizeof(PlanStep::mSeen);
        if (comparable && step.mSeenSize == size && OzmSameBytes5(step.mSeen, record.mList, size)) continue;
        const int id = step.mId >= 0 ? step.mId : mNextOwners[step.mOwner].mOwnOnly[size_t(~step.mId)];
        OzmProperty p(tables[step.mOwner], id);
        OzmValueCursor5 values(view, record, convertTime, mBlockText);
        if (ReadBlockValue(values, p, step.mType, step.mInherited) && comparable)
        {
            step.mSeenSize = size;
            std::memcpy(step.mSeen, record.mList, size);
        }
        if (step.mUser) p.ModifyFlag(OzmPropertyFlags::eAnimatable, false);
    }
}

bool OzmReaderOzm5Impl::ReadPropertiesInPlace(OzmObject& object, OzmObject* attribute, int count)
{
    // Only a block whose records have the names of the shape, in its order.
    if (count < 0 || count != mShapeCount) return false;
    for (int i = 0; i < count; ++i)
    {
        const OzmRecordView5& record = mBlockRecords[size_t(i)];
        // The kept name's length first: a longer record name is not read
        // against the names beyond it.
        const size_t start = mShapeStarts[size_t(i)];
        if (mShapeStarts[size_t(i) + 1] - start != record.mNameLength + 1 ||
            !OzmSameBytes5(mShapeNames.data() + start, record.mName, record.mNameLength))
            return false;
    }
    const OzmBlockView5 view(GetIO());
    const bool convertTime = GetIO().NeedsTimeConversion();
    int version = 0;
    if (mShapeVersion >= 0)
        version = OzmValueCursor5(view, mBlockRecords[size_t(mShapeVersion)], convertTime, mBlockText).ReadValueInt();
    if (version < 100) return true;
    // Owners like the last walk's replay it.
    bool planned = DescribePlanOwner(&object, mNextOwners[0]) && DescribePlanOwner(attribute, mNextOwners[1]);
    const uint64_t built = mClassListsBuilt;
    if (planned && mPlanShape == mShapeGeneration && mPlanBuilt == built &&
        mNextOwners[0].mClass == mPlanOwners[0].mClass && mNextOwners[1].mClass == mPlanOwners[1].mClass &&
        mNextOwners[0].mOwn == mPlanOwners[0].mOwn && mNextOwners[1].mOwn == mPlanOwners[1].mOwn)
    {
        ReplayPlan(object, attribute, view, convertTime);
        return true;
    }
    mPlan.clear();
    mBlockTaken.assign(size_t(count), 0);
    if (mShapeVersion >= 0) mBlockTaken[size_t(mShapeVersion)] = 1;
    // ReadProperties' walk over the records in place. Records of one
    // shape are mostly walked for the same properties in the same order:
    // while the walk repeats the last one's steps, each step's field is
    // the one that walk found.
    int nextName = 0;
    size_t place = 0;
    size_t step = 0;
    bool repeated = mWalkShape == mShapeGeneration;
    mWalkShape = mShapeGeneration;
    for (OzmObject* owner : {&object, attribute})
    {
        OzmPropertyTable* table = owner ? owner->RootProperty.GetTable() : nullptr;
        if (!table) continue;
        GatherBlockProperties(*table, owner == &object);
        for (const BlockProperty& wanted : mBlockProperties)
        {
            const OzmPropertyInfo* info = wanted.mInfo;
            const char* name = info ? info->GetName() : "";
            const size_t s = step++;
            repeated = repeated && s < mWalkLength && mWalk[s].mInfo == info && mWalk[s].mNextBefore == nextName;
            if (!repeated)
            {
                if (s >= mWalk.size()) mWalk.resize(s + 1);
                mWalk[s] = {info, nextName, FindShapeField(name) >= 0, false, -1, nextName};
            }
            WalkStep& known = mWalk[s];
            const bool read = !wanted.mUser || BlockHoldsUserValue(known.mInShape ? 1 : 0, name, attribute);
            if (repeated && read != known.mRead)
            {
                repeated = false;
                known.mField = -1;
                known.mNextAfter = nextName;
            }
            known.mRead = read;
            if (!read) continue;
            int field;
            if (repeated)
            {
                field = known.mField;
                nextName = known.mNextAfter;
                if (field >= 0) mBlockTaken[size_t(field)] = 1;
            }
            else
            {
                field = BeginShapeField(name, nextName);
                known.mField = field;
                known.mNextAfter = nextName;
            }
            if (field < 0) continue;
            const OzmRecordView5& record = mBlockRecords[size_t(field)];
            // Types ReadBlockValue leaves alone (but for a user property's
            // flag) need no step.
            if (planned && (wanted.mUser || OzmIsBlockValueType(wanted.mType)))
            {
                const int o = owner == &object ? 0 : 1;
                int id = wanted.mId;
                if (id >= mNextOwners[o].mClassEnd)
                {
                    const std::vector<int>& only = mNextOwners[o].mOwnOnly;
                    const auto it = std::find(only.begin(), only.end(), id);
                    planned = it != only.end();
                    id = ~int(it - only.begin());
                }
                mPlan.push_back(
                    {wanted.mInherited, o, id, field, wanted.mType, wanted.mUser, wanted.mClassValue, 0, {}});
            }
            const size_t at = place++;
            const size_t size = size_t(record.mLength);
            const unsigned char* bytes = wanted.mClassValue && record.mCount > 0 ? record.mList : nullptr;
            if (bytes && size <= sizeof(SeenValue::mBytes))
            {
                if (at >= mSeenValues.size()) mSeenValues.resize(at + 1);
                SeenValue& seen = mSeenValues[at];
                if (seen.mBuilt == mClassListsBuilt && seen.mInfo == info && seen.mInherited == wanted.mInherited &&
                    seen.mSize == size && OzmSameBytes5(seen.mBytes, bytes, size))
                    continue;
            }
            else
                bytes = nullptr;
            OzmProperty p(table, wanted.mId);
            OzmValueCursor5 values(view, record, convertTime, mBlockText);
            if (ReadBlockValue(values, p, wanted.mType, wanted.mInherited) && bytes)
            {
                SeenValue& seen = mSeenValues[at];
                seen.mInfo = info;
                seen.mInherited = wanted.mInherited;
                seen.mBuilt = mClassListsBuilt;
                seen.mSize = uint32_t(size);
                std::memcpy(seen.mBytes, bytes, size);
            }
            if (wanted.mUser) p.ModifyFlag(OzmPropertyFlags::eAnimatable, false);
        }
    }
    mWalkLength = step;
    // A class list rebuilt during the walk leaves no plan.
    if (planned && mClassListsBuilt == built)
    {
        mPlanShape = mShapeGeneration;
        mPlanBuilt = built;
        std::swap(mPlanOwners, mNextOwners);
    }
    else
        mPlanShape = ~uint64_t(0);
    return true;
}

void OzmReaderOzm5Impl::ReadProperties(OzmObject& object, OzmObject* attribute)
{
    // The 5.8 layout's blocks are passed over: their records read their
    // values elsewhere.
    if (!GetIO().IsLegacyLayout() || !GetIO().BeginFieldRead("Properties")) return;
    // Blocks of one shape after another are read in place; the codec
    // loads the others, and the shape of one whose names are its fields
    // is kept for the next.
    const int records = ParsePropertyBlock();
    if (!ReadPropertiesInPlace(object, attribute, records) && GetIO().BeginBlockRead())
    {
        if (records >= 0 && GetIO().GetFieldNameCount() == records)
            AdoptBlockShape(records);
        else
            mShapeCount = -1;
        if (GetIO().ReadFieldInt("Version", 0) >= 100)
        {
            int nextName = 0;
            size_t place = 0;
            mBlockNames.resize(size_t(GetIO().GetFieldNameCount()));
            for (size_t i = 0; i < mBlockNames.size(); ++i) mBlockNames[i] = GetIO().GetFieldName(int(i));
            for (OzmObject* owner : {&object, attribute})
            {
                OzmPropertyTable* table = owner ? owner->RootProperty.GetTable() : nullptr;
                if (!table) continue;
                GatherBlockProperties(*table, owner == &object);
                for (const BlockProperty& wanted : mBlockProperties)
                {
                    const OzmPropertyInfo* info = wanted.mInfo;
                    const char* name = info ? info->GetName() : "";
                    if (wanted.mUser && !BlockHoldsUserValue(GetIO().GetFieldInstanceCount(name), name, attribute))
                        continue;
                    // Each read of a name takes its next occurrence, so a
                    // name the node and its attribute share reaches both.
                    if (!BeginBlockField(name, nextName)) continue;
                    const size_t at = place++;
                    size_t size = 0;
                    int count = 0;
                    const unsigned char* bytes = wanted.mClassValue ? GetIO().PeekEncodedValues(size, count) : nullptr;
                    if (bytes && size <= sizeof(SeenValue::mBytes))
                    {
                        if (at >= mSeenValues.size()) mSeenValues.resize(at + 1);
                        SeenValue& seen = mSeenValues[at];
                        if (seen.mBuilt == mClassListsBuilt && seen.mInfo == info &&
                            seen.mInherited == wanted.mInherited && seen.mSize == size &&
                            std::memcmp(seen.mBytes, bytes, size) == 0)
                        {
                            GetIO().EndFieldRead();
                            continue;
                        }
                    }
                    else
                        bytes = nullptr;
                    OzmProperty p(table, wanted.mId);
                    if (ReadBlockValue(GetIO(), p, wanted.mType, wanted.mInherited) && bytes)
                    {
                        SeenValue& seen = mSeenValues[at];
                        seen.mInfo = info;
                        seen.mInherited = wanted.mInherited;
                        seen.mBuilt = mClassListsBuilt;
                        seen.mSize = uint32_t(size);
                        std::memcpy(seen.mBytes, bytes, size);
                    }
                    GetIO().EndFieldRead();
                    if (wanted.mUser) p.ModifyFlag(OzmPropertyFlags::eAnimatable, false);
                }
            }
        }
        GetIO().EndBlockRead();
    }
    GetIO().EndFieldRead();
}

OzmDataType OzmReaderOzm5Impl::UserDataType(const char* name)
{
    // Records repeat a few type names: their answers are kept for the read.
    for (const UserType& known : mUserTypes)
        if (known.mName == name) return known.mType;
    const OzmDataType type = GetManager().GetDataTypeFromName(name);
    if (mUserTypes.size() < kKeptUserTypes) mUserTypes.push_back({name, type});
    return type;
}

namespace {
// The "Value", "Min" and "Max" fields of a "UserProperty" block entered
// through the codec.
struct CodecUserFields
{
    OzmIO& mIO;
    bool Numbers(double* values) { return OzmReadFieldNumbers(mIO, "Value", values, 3); }
    int Int() { return mIO.ReadFieldInt("Value", 0); }
    double Double() { return mIO.ReadFieldDouble("Value", 0.0); }
    bool Limit(const char* name, double& value)
    {
        if (!mIO.BeginFieldRead(name)) return false;
        const bool held = mIO.GetRemainingValueCount() > 0;
        if (held) value = mIO.ReadValueDouble();
        mIO.EndFieldRead();
        return held;
    }
};

// The same fields of a block read in place: the first record of each name.
struct PlacedUserFields
{
    const OzmBlockView5& mView;
    const OzmRecordView5* mValue;
    const OzmRecordView5* mMin;
    const OzmRecordView5* mMax;
    std::string& mText;
    // Numbers are read through the codec: never asked here.
    bool Numbers(double*) { return false; }
    int Int() { return mValue ? OzmValueCursor5(mView, *mValue, false, mText).ReadValueInt() : 0; }
    double Double() { return mValue ? OzmValueCursor5(mView, *mValue, false, mText).ReadValueDouble() : 0.0; }
    bool Limit(const char* name, double& value)
    {
        const OzmRecordView5* record = name[1] == 'i' ? mMin : mMax;
        if (!record || record->mCount == 0) return false;
        value = OzmValueCursor5(mView, *record, false, mText).ReadValueDouble();
        return true;
    }
};

constexpr OzmBlockView5::Name kUserFieldNames[6] = {{"Name", 4},  {"Type", 4}, {"Label", 5},
                                                    {"Value", 5}, {"Min", 3},  {"Max", 3}};
}  // namespace

template <class Fields>
void OzmReaderOzm5Impl::MakeUserProperty(OzmObject& object, const char* type, const char* label,
                                         const OzmDataType& dataType, Fields& fields)
{
    if (OzmPlatformCompareNoCase(type, "Vector") != 0)
    {
        mUserName += " (";
        mUserName += type;
        mUserName += ")";
    }
    bool found = false;
    OzmProperty property = OzmProperty::Create(object.RootProperty, dataType, mUserName.c_str(), label, true, &found);
    if (!property.IsValid()) return;
    // A new property's entry is its table's own: the three flags go in at
    // once. One found may inherit some of them.
    if (!found)
    {
        property.GetTable()->ModifyFlag(
            property.GetId(),
            OzmPropertyFlags::eUserDefined | OzmPropertyFlags::eAnimatable | OzmPropertyFlags::eImported, true);
        mMadeUserProperties.push_back({&object, property, mMadeNames.size()});
        mMadeNames.append(mUserName.c_str(), mUserName.size() + 1);
    }
    else
    {
        property.ModifyFlag(OzmPropertyFlags::eUserDefined, true);
        property.ModifyFlag(OzmPropertyFlags::eAnimatable, true);
        property.ModifyFlag(OzmPropertyFlags::eImported, true);
    }
    double values[3];
    if (dataType == OzmColor3DT || dataType == OzmColor4DT)
    {
        if (fields.Numbers(values))
        {
            const OzmColor color(values[0], values[1], values[2], 1.0);
            const double rgba[4] = {color.mRed, color.mGreen, color.mBlue, color.mAlpha};
            property.Set(rgba, eOzmDouble4);
        }
    }
    else
    {
        switch (dataType.GetType())
        {
        case eOzmBool:
        {
            const bool value = fields.Int() != 0;
            property.Set(&value, eOzmBool);
            break;
        }
        case eOzmInt:
        {
            const int value = fields.Int();
            property.Set(&value, eOzmInt);
            break;
        }
        case eOzmFloat:
        case eOzmDouble:
        {
            const double value = fields.Double();
            property.Set(&value, eOzmDouble);
            break;
        }
        case eOzmDouble3:
        case eOzmDouble4:
            if (fields.Numbers(values)) property.Set(values, eOzmDouble3);
            break;
        default:
            break;
        }
    }
    double limit = 0.0;
    if (fields.Limit("Min", limit)) property.SetMinLimit(limit);
    if (fields.Limit("Max", limit)) property.SetMaxLimit(limit);
}

bool OzmReaderOzm5Impl::ReadUserPropertyInPlace(OzmObject& object)
{
    const OzmBlockView5 view(GetIO());
    OzmRecordView5 records[16];
    int count = 0;
    if (!view.ParseCurrent(GetIO(), records, 16, count)) return false;
    const OzmRecordView5* first[6] = {};
    for (int r = 0; r < count; ++r)
    {
        const int match = OzmBlockView5::Match(records[r], kUserFieldNames, 6);
        if (match == -2) return false;
        if (match >= 0 && !first[match]) first[match] = &records[r];
    }
    // Numbers of a colour or vector are read through the codec.
    const char* type = first[1] ? OzmValueCursor5(view, *first[1], false, mUserType).ReadValueString() : "";
    const OzmDataType dataType = UserDataType(type);
    const EOzmType kind = dataType.Valid() ? dataType.GetType() : eOzmUndefined;
    if (first[3] && (dataType == OzmColor3DT || dataType == OzmColor4DT || kind == eOzmDouble3 || kind == eOzmDouble4))
        return false;
    mUserName = first[0] ? OzmValueCursor5(view, *first[0], false, mUserText).ReadValueString() : "UserProp";
    const char* label = first[2] ? OzmValueCursor5(view, *first[2], false, mUserLabel).ReadValueString() : "";
    if (!dataType.Valid()) return true;
    PlacedUserFields fields{view, first[3], first[4], first[5], mUserText};
    MakeUserProperty(object, type, label, dataType, fields);
    return true;
}

void OzmReaderOzm5Impl::ReadRecordUserProperties(OzmObject& object)
{
    if (!GetIO().IsLegacyLayout()) return;
    const int count = GetIO().GetFieldInstanceCount("UserProperty");
    for (int i = 0; i < count; ++i)
    {
        if (!GetIO().BeginFieldRead("UserProperty")) break;
        // Blocks the codec holds in memory are read where they lie.
        if (ReadUserPropertyInPlace(object))
        {
            GetIO().EndFieldRead();
            continue;
        }
        if (!GetIO().BeginBlockRead())
        {
            GetIO().EndFieldRead();
            continue;
        }
        // Each text stays valid while the block is entered: no copies but
        // the name, which grows in a buffer kept from record to record.
        mUserName = GetIO().ReadFieldString("Name", "UserProp");
        const char* type = GetIO().ReadFieldString("Type", "");
        const char* label = GetIO().ReadFieldString("Label", "");
        const OzmDataType dataType = UserDataType(type);
        // A type the manager does not know makes no property.
        if (dataType.Valid())
        {
            CodecUserFields fields{GetIO()};
            MakeUserProperty(object, type, label, dataType, fields);
        }
        GetIO().EndBlockRead();
        GetIO().EndFieldRead();
    }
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
    for (int p = 0; p < partCount; ++p) SetUnlessInherited(*parts[p].mTarget, &parts[p].mValue, eOzmDouble3);
    return true;
}
}  // namespace

OzmProperty OzmReaderOzm5Impl::FindChannelProperty(OzmNode& node, const char* name) const
{
    // A name the record's user properties took is theirs alone.
    for (const MadeUserProperty& made : mMadeUserProperties)
        if (made.mOwner == &node && std::strcmp(mMadeNames.c_str() + made.mName, name) == 0) return made.mProperty;
    return node.RootProperty.Find(name);
}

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
                        SetUnlessInherited(*target, &value, eOzmDouble3);
                    }
                    GetIO().EndFieldRead();
                }
                GetIO().EndBlockRead();
            }
            GetIO().EndFieldRead();
            continue;
        }
        OzmProperty property = FindChannelProperty(node, name);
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
            if (type != eOzmUndefined) SetUnlessInherited(property, values, type);
        }
        GetIO().EndFieldRead();
    }
    mMadeUserProperties.clear();
    mMadeNames.clear();
}

void OzmReaderOzm5Impl::NameModels()
{
    // Added last to first in one go (a set sorts what was added at its next
    // lookup): among nodes of one name the set finds the one added last,
    // here the first record's.
    mModelNames.Clear();
    for (int i = mModels.GetCount() - 1; i >= 0; --i) mModelNames.Add(mModels.GetAt(i)->GetName(), mModels.GetAt(i));
}

bool OzmReaderOzm5Impl::ResolveLegacyLinks(OzmNode& root)
{
    if (!GetIO().IsLegacyLayout()) return true;
    NameModels();
    const OzmFirstNodeByName5 models(mModels);
    OzmLinkForest5 trees(mModels.GetCount());
    // Set once a node moved between parents: the trees no longer say who is
    // above whom, the parents do.
    bool walkParents = false;
    // Tops found without a parent: they keep none while they are tops.
    std::vector<bool> parentlessTop(size_t(mModels.GetCount()), false);
    for (int i = 0; i < mModels.GetCount(); ++i)
    {
        OzmNode* node = mModels.GetAt(i);
        // A node of a repeated name took no entry: its children stay unlinked.
        if (models.Find(node->GetName()) != i) continue;
        for (int c = 0; c < node->GetChildNameCount(); ++c)
        {
            const int childIndex = models.Find(node->GetChildName(c));
            if (childIndex < 0) continue;
            OzmNode* child = mModels.GetAt(childIndex);
            const bool hasParent = child->GetParent() != nullptr;
            // A child that is the node or one of its ancestors closes a cycle.
            // A child without a parent tops its tree: it is above the node
            // only as the top of the node's tree, or above that top.
            bool cycle = false;
            OzmNode* up = node;
            if (!walkParents && !hasParent)
            {
                const int top = trees.Top(i);
                cycle = top == childIndex;
                up = parentlessTop[size_t(top)] ? nullptr : mModels.GetAt(top)->GetParent();
                parentlessTop[size_t(top)] = !up;
            }
            for (; up && !cycle; up = up->GetParent()) cycle = up == child;
            if (cycle)
            {
                GetStatus().SetCode(OzmStatus::eInvalidFile, "Malformed scene graph");
                return false;
            }
            // A child without a parent needs none of AddChild's checks: the
            // walk above ruled out a cycle.
            if (hasParent)
            {
                node->AddChild(child);
                walkParents = true;
            }
            else if (node->ConnectSrcObject(child) && !walkParents)
                trees.Join(childIndex, i);
        }
    }
    // The root has no ancestors: a node without a parent joins it as it is.
    // One that joined a tree has its parent; a top may have had one before.
    for (int i = 0; i < mModels.GetCount(); ++i)
    {
        OzmNode* node = mModels.GetAt(i);
        const bool parentless =
            walkParents ? !node->GetParent() : trees.IsTop(i) && (parentlessTop[size_t(i)] || !node->GetParent());
        if (parentless) root.ConnectSrcObject(node);
    }
    if (root.GetChildCount() == 0)
    {
        GetStatus().SetCode(OzmStatus::eInvalidFile, "Malformed scene graph");
        return false;
    }
    if (mLookAtNames.GetCount() == 0 && mUpVectorNames.GetCount() == 0) return true;
    OzmNodeNameIndex nodes(root);
    for (int i = 0; i < mLookAtNames.GetCount(); ++i)
    {
        const char* name = nullptr;
        OzmNode* node = static_cast<OzmNode*>(mLookAtNames.GetFromIndex(i, &name));
        node->SetTarget(nodes.Find(name));
    }
    for (int i = 0; i < mUpVectorNames.GetCount(); ++i)
    {
        const char* name = nullptr;
        OzmNode* node = static_cast<OzmNode*>(mUpVectorNames.GetFromIndex(i, &name));
        node->SetTargetUp(nodes.Find(name));
    }
    return true;
}

void OzmReaderOzm5Impl::ReadObjects(OzmScene& scene, OzmNode& root)
{
    // The type names of "Definitions", each once.
    OzmArray<OzmString*> types;
    if (GetIO().BeginFieldRead("Definitions"))
    {
        if (GetIO().BeginBlockRead())
        {
            while (GetIO().BeginFieldRead("ObjectType"))
            {
                const char* type = GetIO().GetRemainingValueCount() > 0 ? GetIO().ReadValueString() : "";
                bool known = false;
                for (int i = 0; i < types.GetCount() && !known; ++i) known = *types.GetAt(i) == type;
                if (!known) types.Add(new OzmString(type));
                GetIO().EndFieldRead();
            }
            GetIO().EndBlockRead();
        }
        GetIO().EndFieldRead();
    }
    if (GetIO().BeginFieldRead("Objects"))
    {
        if (GetIO().BeginBlockRead())
        {
            const OzmVersion5Families families(GetManager());
            for (int t = 0; t < types.GetCount(); ++t)
            {
                const char* type = types.GetAt(t)->Buffer();
                const int count = GetIO().GetFieldInstanceCount(type);
                for (int i = 0; i < count; ++i)
                {
                    if (!GetIO().BeginFieldRead(type)) break;
                    const OzmString key(GetIO().GetRemainingValueCount() > 0 ? GetIO().ReadValueString() : "");
                    const OzmString subType(GetIO().GetRemainingValueCount() > 0 ? GetIO().ReadValueString() : "");
                    const OzmRecordFamily& family = families.Find(type, subType.Buffer());
                    if (family.mRead.mMake == OzmRecordMake::eByBody && family.mRead.mBody && GetIO().BeginBlockRead())
                    {
                        const char* separator = std::strstr(key.Buffer(), "::");
                        const OzmRecordHead head{type, subType.Buffer(), separator ? separator + 2 : key.Buffer(),
                                                 0,    &scene,           nullptr};
                        mKey = key.Buffer();
                        family.mRead.mBody(*this, nullptr, head);
                        mKey = "";
                        GetIO().EndBlockRead();
                    }
                    GetIO().EndFieldRead();
                }
            }
            GetIO().EndBlockRead();
        }
        GetIO().EndFieldRead();
    }
    for (int i = 0; i < types.GetCount(); ++i) delete types.GetAt(i);
    // The first object of a key keeps it: added last to first, as for names.
    mObjects.Clear();
    for (int i = mKeys.GetCount() - 1; i >= 0; --i) mObjects.Add(mKeys.GetAt(i)->Buffer(), mModels.GetAt(i));
    for (int i = mObjectKeys.GetCount() - 1; i >= 0; --i)
        mObjects.Add(mObjectKeys.GetAt(i)->Buffer(), mObjectsRead.GetAt(i));
    for (int i = 0; i < mObjectKeys.GetCount(); ++i) delete mObjectKeys.GetAt(i);
    mObjectKeys.Clear();
    for (int i = 0; i < mKeys.GetCount(); ++i) delete mKeys.GetAt(i);
    mKeys.Clear();
    NameModels();
    int index = -1;
    if (mObjects.Find("Model::Scene", &index))
        mObjects.DataAt(index) = &root;
    else
        mObjects.Add("Model::Scene", &root);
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

void OzmReaderOzm5Impl::KeepObject(OzmObject* object)
{
    mObjectKeys.Add(new OzmString(mKey));
    mObjectsRead.Add(object);
}

namespace {
// A deformer connected to a node deforms the node's geometry; false when
// source is no deformer or destination no node with geometry.
bool ConnectDeformer(OzmObject& source, OzmObject& destination)
{
    auto* deformer = OzmCast<OzmDeformer>(&source);
    auto* node = OzmCast<OzmNode>(&destination);
    // These files keep the geometry in its node's record, so deformers name the node.
    auto* geometry = node ? OzmCast<OzmGeometry>(node->GetNodeAttribute()) : nullptr;
    if (!deformer || !geometry) return false;
    for (int i = 0; i < geometry->GetDeformerCount(); ++i)
        if (geometry->GetDeformer(i) == deformer) return true;
    geometry->AddDeformer(deformer);
    return true;
}
}  // namespace

bool OzmReaderOzm5Impl::ReadConnections()
{
    if (!GetIO().BeginFieldRead("Connections")) return true;
    bool acyclic = true;
    if (GetIO().BeginBlockRead())
    {
        while (acyclic && GetIO().BeginFieldRead("Connect"))
        {
            const char* values[4] = {"", "", "", ""};
            OzmString texts[4];
            for (int v = 0; v < 4 && GetIO().GetRemainingValueCount() > 0; ++v)
            {
                texts[v] = GetIO().ReadValueString();
                values[v] = texts[v].Buffer();
            }
            GetIO().EndFieldRead();
            const bool oo = std::strcmp(values[0], "OO") == 0;
            const bool op = std::strcmp(values[0], "OP") == 0;
            const bool po = std::strcmp(values[0], "PO") == 0;
            if (!oo && !op && !po) continue;
            OzmObject* source = static_cast<OzmObject*>(mObjects.Find(values[1]));
            OzmObject* destination = static_cast<OzmObject*>(mObjects.Find(values[po ? 3 : 2]));
            if (!source || !destination) continue;
            if (po)
            {
                const OzmProperty property = source->FindProperty(values[2]);
                if (property.IsValid() && !destination->RootProperty.IsConnectedSrcProperty(property))
                    destination->RootProperty.ConnectSrcProperty(property);
                continue;
            }
            if (oo && ConnectDeformer(*source, *destination)) continue;
            OzmProperty target = oo ? destination->RootProperty : destination->FindProperty(values[3]);
            if (!target.IsValid() || target.IsConnectedSrcObject(source)) continue;
            if (oo && source->Is(OzmNode::ClassId) && destination->Is(OzmNode::ClassId))
            {
                // A child that is the node or one of its ancestors closes a cycle.
                for (OzmNode* up = static_cast<OzmNode*>(destination); up && acyclic; up = up->GetParent())
                    acyclic = up != source;
                if (!acyclic)
                {
                    GetStatus().SetCode(OzmStatus::eInvalidFile, "Malformed scene graph");
                    break;
                }
            }
            target.ConnectSrcObject(source);
        }
        GetIO().EndBlockRead();
    }
    GetIO().EndFieldRead();
    FinishObjects();
    return acyclic;
}

void OzmReaderOzm5Impl::TakeOverCameraModels(OzmScene& scene)
{
    // The name set's order; a model of a repeated name is no candidate.
    OzmArray<OzmNode*> candidates;
    for (int i = 0; i < mModelNames.GetCount(); ++i) candidates.Add(static_cast<OzmNode*>(mModelNames.GetFromIndex(i)));
    OzmTakeOverCameraNodes(scene, candidates, false, &OzmReaderOzm5Impl::ForgetModel, this);
}

void OzmReaderOzm5Impl::ForgetModel(void* reader, const OzmObject* object)
{
    OzmReaderOzm5Impl& self = *static_cast<OzmReaderOzm5Impl*>(reader);
    if (!object->Is(OzmNode::ClassId)) return;
    OzmNode* node = static_cast<OzmNode*>(const_cast<OzmObject*>(object));
    const int at = self.mModels.Find(node);
    if (at >= 0) self.mModels.RemoveAt(at);
    int index = -1;
    if (self.mModelNames.Find(node->GetName(), &index) == node) self.mModelNames.RemoveFromIndex(index);
    OzmString key("Model::");
    key += node->GetName();
    if (self.mObjects.Find(key.Buffer(), &index) == node) self.mObjects.RemoveFromIndex(index);
}
