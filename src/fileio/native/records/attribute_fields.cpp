// The fields of native model and node-attribute records beside their
// properties, as every version's reader and writer share them.

#include "fileio/native/records/attribute_fields.h"

#include <cstring>

#include "fileio/native/codec/ozm_io.h"
#include "fileio/native/records/record_families.h"
#include "fileio/native/records/record_fields.h"
#include "objects/class_registry.h"
#include "objects/manager.h"
#include "objects/object.h"
#include "scenegraph/camera.h"
#include "scenegraph/camera_switcher.h"
#include "scenegraph/light.h"
#include "scenegraph/marker.h"
#include "scenegraph/node.h"
#include "scenegraph/node_attribute.h"
#include "scenegraph/skeleton.h"

namespace {
// One shading mode and its letter in the file. Reader and writer search the same table, so a new
// row serves both directions.
struct ShadingLetter
{
    char mLetter;
    OzmNode::EShadingMode mMode;
};
// eHardShading has no row. The writer then emits no "Shading" field, and the reader starts from
// eHardShading, so the mode survives by the field's absence.
const ShadingLetter kShading[] = {
    {'W', OzmNode::eWireFrame},      {'F', OzmNode::eFlatShading}, {'Y', OzmNode::eLightShading},
    {'T', OzmNode::eTextureShading}, {'U', OzmNode::eFullShading},
};

// clang-format off
const OzmAttributeTypeWord kSubTypes[] = {
    {"CachedEffect", "OzmCachedEffect", -1},
    {"LodGroup", "OzmLODGroup", -1},
    {"Null", "OzmNull", -1},
    {"Light", "OzmLight", -1},
    {"Camera", "OzmCamera", -1},
    {"CameraStereo", "OzmCameraStereo", -1},
    {"CameraSwitcher", "OzmCameraSwitcher", -1},
    {"Optical", "OzmOpticalReference", -1},
    {"Marker", "OzmMarker", OzmMarker::eStandard},
    {"OpticalMarker", "OzmMarker", OzmMarker::eOptical},
    {"FKEffector", "OzmMarker", OzmMarker::eEffectorFK},
    {"IKEffector", "OzmMarker", OzmMarker::eEffectorIK},
    {"Root", "OzmSkeleton", OzmSkeleton::eRoot},
    {"Limb", "OzmSkeleton", OzmSkeleton::eLimb},
    {"LimbNode", "OzmSkeleton", OzmSkeleton::eLimbNode},
    {"Effector", "OzmSkeleton", OzmSkeleton::eEffector},
};
// clang-format on

void SetDouble(OzmProperty property, double value)
{
    // An invalid property is skipped, here and in the setters below, so the record readers can
    // pass on what they read without testing first.
    if (property.IsValid()) property.Set(&value, eOzmDouble);
}

void SetDouble3(OzmProperty property, const OzmDouble3& value)
{
    if (property.IsValid()) property.Set(&value, eOzmDouble3);
}

void SetBool(OzmProperty property, bool value)
{
    if (property.IsValid()) property.Set(&value, eOzmBool);
}

OzmDouble3 GetDouble3(const OzmProperty& property)
{
    OzmDouble3 value;
    if (property.IsValid()) property.Get(&value, eOzmDouble3);
    return value;
}

double GetDouble(const OzmProperty& property)
{
    // An invalid property yields 0.0, so a writer still puts a number in the field.
    double value = 0.0;
    if (property.IsValid()) property.Get(&value, eOzmDouble);
    return value;
}

// A field of three numbers; false (value untouched) when absent or short.
bool ReadDouble3(OzmIO& io, const char* name, OzmDouble3& value)
{
    return OzmReadFieldNumbers(io, name, &value[0], 3);
}

bool ReadDouble(OzmIO& io, const char* name, double& value)
{
    return OzmReadFieldNumbers(io, name, &value, 1);
}

void WriteDouble3(OzmIO& io, const char* name, const OzmDouble3& value)
{
    io.WriteFieldDoubles(name, &value[0], 3);
}

const char* WithoutPrefix(const char* text)
{
    // Cuts after the first "::", so "Model::Front" gives "Front" and "A::B::C" gives "B::C". The
    // result points into text and lives no longer than it.
    const char* mark = std::strstr(text, "::");
    return mark ? mark + 2 : text;
}

// "Properties" block of older null, skeleton and marker records.
bool EnterProperties(OzmIO& io)
{
    if (!io.BeginFieldRead("Properties")) return false;
    if (io.BeginBlockRead()) return true;
    // A field without a block is left again, so after false the codec is back outside it and
    // LeaveProperties must not be called.
    io.EndFieldRead();
    return false;
}

void LeaveProperties(OzmIO& io)
{
    // Undoes EnterProperties in reverse: the block lies inside the field and has to be closed
    // first.
    io.EndBlockRead();
    io.EndFieldRead();
}

}  // namespace

// Takes the fields by skeleton kind: a limb has its length directly in the record, while size and
// color come from the "Properties" block when there is one. A field that is absent leaves the
// skeleton's own value alone.
void OzmReadOlderSkeleton(OzmIO& io, OzmSkeleton& skeleton, int kind)
{
    const auto type = OzmSkeleton::EType(kind);
    if (type == OzmSkeleton::eEffector) return;
    if (type == OzmSkeleton::eLimb)
    {
        double length = 0.0;
        if (ReadDouble(io, "LimbLength", length)) SetDouble(skeleton.LimbLength, length);
    }
    if (EnterProperties(io))
    {
        double size = 0.0;
        if (ReadDouble(io, "Size", size)) SetDouble(skeleton.Size, size);
        OzmDouble3 color;
        // A root's color is not taken over. The file holds three components, so the fourth is set
        // to 1.0.
        if (type != OzmSkeleton::eRoot && ReadDouble3(io, "Color", color))
            skeleton.SetLimbNodeColor(OzmColor(color, 1.0));
        LeaveProperties(io);
    }
    else if (type == OzmSkeleton::eLimbNode)
    {
        double size = 0.0;
        // Only a limb node without a "Properties" block reads its size from the record itself, and
        // there it is scaled: 0.5 becomes 50. The size inside the block is taken as it stands.
        if (ReadDouble(io, "Size", size)) SetDouble(skeleton.Size, size * 100.0);
    }
}

// Reads the marker's look from one of two layouts, a "Properties" block or nested "Channel"
// fields. Both fill the same local color, which is set once at the end.
void OzmReadOlderMarker(OzmIO& io, OzmMarker& marker)
{
    // Starting from the marker's present color keeps any component the file does not give.
    OzmDouble3 color = GetDouble3(marker.Color);
    if (EnterProperties(io))
    {
        if (io.BeginFieldRead("Look"))
        {
            // The value is read only when it is a number; the field is ended either way, or the
            // following lookups would run inside it.
            if (OzmNextIsNumber(io))
            {
                const int look = io.ReadValueInt();
                marker.Look.Set(&look, eOzmEnum);
            }
            io.EndFieldRead();
        }
        double size = 0.0;
        if (ReadDouble(io, "Size", size)) SetDouble(marker.Size, size);
        ReadDouble3(io, "Color", color);
        OzmDouble3 pivot;
        if (ReadDouble3(io, "IKPivot", pivot)) SetDouble3(marker.IKPivot, pivot);
        if (io.BeginFieldRead("ShowLabel"))
        {
            if (OzmNextIsNumber(io)) SetBool(marker.ShowLabel, io.ReadValueInt() != 0);
            io.EndFieldRead();
        }
        LeaveProperties(io);
    }
    else
    {
        // The first "Color" channel holds one sub-channel per component.
        while (io.BeginFieldRead("Channel"))
        {
            // The count is tested first because a channel may hold no value to read as its name.
            const bool isColor = io.GetRemainingValueCount() > 0 && std::strcmp(io.ReadValueString(), "Color") == 0;
            if (isColor && io.BeginBlockRead())
            {
                while (io.BeginFieldRead("Channel"))
                {
                    const char* axis = io.GetRemainingValueCount() > 0 ? io.ReadValueString() : "";
                    // X, Y and Z map to components 0, 1 and 2. Any other name gives -1, and that
                    // sub-channel is ended without being entered.
                    const int component = std::strcmp(axis, "X") == 0   ? 0
                                          : std::strcmp(axis, "Y") == 0 ? 1
                                          : std::strcmp(axis, "Z") == 0 ? 2
                                                                        : -1;
                    if (component >= 0 && io.BeginBlockRead())
                    {
                        // Seeded with the present component, so a sub-channel without "Default"
                        // changes nothing.
                        double value = color[component];
                        if (ReadDouble(io, "Default", value)) color[component] = value;
                        io.EndBlockRead();
                    }
                    io.EndFieldRead();
                }
                io.EndBlockRead();
                // The break below skips the loop's own EndFieldRead, so the channel has to be
                // ended here.
                io.EndFieldRead();
                break;
            }
            io.EndFieldRead();
        }
        io.ClearCurrentBlock();
    }
    // Also runs when no color was found, and then writes back the color read at the start.
    SetDouble3(marker.Color, color);
    // These fields lie in the record itself, so they are read after the "Properties" block is
    // left. Missing ones set the defaults to 0.0.
    if (marker.GetType() == OzmMarker::eEffectorIK)
    {
        marker.SetDefaultIKReachTranslation(io.ReadFieldDouble("IKReachTranslation", 0.0));
        marker.SetDefaultIKReachRotation(io.ReadFieldDouble("IKReachRotation", 0.0));
        marker.SetDefaultIKPull(io.ReadFieldDouble("IKPull", 0.0));
        marker.SetDefaultIKPullHips(io.ReadFieldDouble("IKPullHips", 0.0));
    }
}

// Position, up vector and look-at point keep the camera's values when their fields are absent. The
// other fields are always set, with a fallback if the file lacks them.
void OzmReadCameraFields(OzmIO& io, OzmCamera& camera)
{
    OzmDouble3 value;
    if (ReadDouble3(io, "Position", value)) SetDouble3(camera.Position, value);
    if (ReadDouble3(io, "Up", value)) SetDouble3(camera.UpVector, value);
    if (ReadDouble3(io, "LookAt", value)) SetDouble3(camera.InterestPosition, value);
    SetBool(camera.ShowInfoOnMoving, io.ReadFieldBool("ShowInfoOnMoving", true));
    SetBool(camera.ShowAudio, io.ReadFieldBool("ShowAudio", false));
    // The local still holds the last vector read, so it is reset first; without this a missing
    // "AudioColor" would take over the look-at point.
    value = OzmDouble3(0.0, 1.0, 0.0);
    ReadDouble3(io, "AudioColor", value);
    SetDouble3(camera.AudioColor, value);
    SetDouble(camera.OrthoZoom, io.ReadFieldDouble("CameraOrthoZoom", 1.0));
}

void OzmWriteCameraFields(OzmIO& io, OzmCamera& camera)
{
    // The type flags come from the camera's first node, not from the camera.
    OzmWriteTypeFlags(io, camera.GetNode(0));
    io.WriteFieldInt("GeometryVersion", 124);
    WriteDouble3(io, "Position", GetDouble3(camera.Position));
    WriteDouble3(io, "Up", GetDouble3(camera.UpVector));
    WriteDouble3(io, "LookAt", GetDouble3(camera.InterestPosition));
    io.WriteFieldBool("ShowInfoOnMoving", camera.ShowInfoOnMoving.Get());
    io.WriteFieldBool("ShowAudio", camera.ShowAudio.Get());
    WriteDouble3(io, "AudioColor", GetDouble3(camera.AudioColor));
    io.WriteFieldDouble("CameraOrthoZoom", GetDouble(camera.OrthoZoom));
}

// The default index falls back to 0, whereas the name list is replaced only when the file has one.
void OzmReadCameraSwitcherFields(OzmIO& io, OzmCameraSwitcher& switcher)
{
    switcher.SetDefaultCameraIndex(io.ReadFieldInt("CameraId", 0));
    if (io.BeginFieldRead("CameraIndexName"))
    {
        // Clearing happens inside the field, so a record without "CameraIndexName" keeps the list,
        // while an empty field empties it.
        switcher.ClearCameraNameList();
        while (io.GetRemainingValueCount() > 0) switcher.AppendCameraName(WithoutPrefix(io.ReadValueString()));
        io.EndFieldRead();
    }
}

void OzmWriteCameraSwitcherFields(OzmIO& io, const OzmCameraSwitcher& switcher)
{
    io.WriteFieldInt("Version", 101);
    io.WriteFieldString("Name", "Model::Camera Switcher");
    io.WriteFieldInt("CameraId", switcher.GetDefaultCameraIndex());
    io.WriteFieldInt("CameraName", 100);
    io.BeginFieldWrite("CameraIndexName");
    // All names go into one field as successive values, in list order, which is the order the
    // reader appends them in.
    for (int i = 0; i < switcher.GetCameraNameListCount(); ++i) io.WriteValueString(switcher.GetCameraNameAt(i));
    io.EndFieldWrite();
}

void OzmReadOlderNull(OzmIO& io, OzmNull& null)
{
    // No "Properties" block means nothing to read, and the size stays as it is.
    if (!EnterProperties(io)) return;
    double size = 0.0;
    if (ReadDouble(io, "Size", size)) SetDouble(null.Size, size);
    LeaveProperties(io);
}

void OzmReadOlderLight(OzmIO& io, OzmLight& light)
{
    // Color, intensity, cone angle and fog are taken from version 202 up. A record without the
    // version field counts as 0 and skips them.
    if (io.ReadFieldInt("LightTypeVersion", 0) > 201)
    {
        OzmDouble3 color;
        if (ReadDouble3(io, "Color", color)) SetDouble3(light.Color, color);
        // Unlike the color, these three are overwritten with 0.0 when their field is missing.
        SetDouble(light.Intensity, io.ReadFieldDouble("Intensity", 0.0));
        SetDouble(light.OuterAngle, io.ReadFieldDouble("ConeAngle", 0.0));
        SetDouble(light.Fog, io.ReadFieldDouble("Fog", 0.0));
    }
    // Type and cast flag are read whatever the version, with 0 and true standing in for missing
    // fields.
    const int type = io.ReadFieldInt("LightType", 0);
    light.LightType.Set(&type, eOzmEnum);
    SetBool(light.CastLightOnObject, io.ReadFieldBool("CastLight", true));
}

void OzmWriteTypeFlags(OzmIO& io, const OzmObject* object)
{
    // Without an object no field is written at all, rather than an empty one.
    if (!object) return;
    OzmStringList flags = object->GetTypeFlags();
    io.BeginFieldWrite("TypeFlags");
    for (int i = 0; i < flags.GetCount(); ++i) io.WriteValueString(flags.GetStringAt(i));
    io.EndFieldWrite();
}

// Writes the same field as OzmWriteTypeFlags for callers that have no object to ask, with the
// single flag "Null".
void OzmWriteNullTypeFlags(OzmIO& io)
{
    io.BeginFieldWrite("TypeFlags");
    io.WriteValueString("Null");
    io.EndFieldWrite();
}

const OzmAttributeTypeWord* OzmFindAttributeTypeWord(const char* word)
{
    // The match is exact and case-sensitive. A null word is replaced before the comparison, since
    // strcmp must not be given null.
    for (const OzmAttributeTypeWord& entry : kSubTypes)
        if (std::strcmp(entry.mWord, word ? word : "") == 0) return &entry;
    return nullptr;
}

// Turns a record's subtype word into a registered class through the table above; an unknown word
// gives a default OzmClassId. Several words can share a class, as "Root" and "Limb" both lead to
// OzmSkeleton, so the kind must be taken from the table entry itself.
OzmClassId OzmNodeAttributeClassForSubType(OzmManager& manager, const char* subType)
{
    const OzmAttributeTypeWord* entry = OzmFindAttributeTypeWord(subType);
    if (!entry) return OzmClassId();
    if (std::strcmp(entry->mClass, "OzmLight") == 0)
    {
        // Light records prefer this class when the manager has it registered, and fall back to
        // OzmLight otherwise.
        OzmClassId custom = manager.FindClass("QURNLightDefinition");
        if (custom.IsValid()) return custom;
    }
    return manager.FindClass(entry->mClass);
}

// Restores the fields of a model record that are not properties. Shading and culling are reset
// when their fields are missing, so nothing of the node's earlier modes remains.
void OzmReadModelFields(OzmIO& io, OzmNode& node, int currentVersion)
{
    // A missing version counts as 100. With a currentVersion of 200 such a node is marked as
    // loaded from file, the mark OzmFixOlderSkeletonInheritType looks for later.
    if (io.ReadFieldInt("Version", 100) < currentVersion) node.SetLoadedFromFile(true);
    node.SetShadingMode(OzmNode::eHardShading);
    const char letter = io.ReadFieldChar("Shading", 0);
    // A letter outside the table, or none, leaves the hard shading set just before.
    for (const ShadingLetter& entry : kShading)
        if (entry.mLetter == letter) node.SetShadingMode(entry.mMode);
    const char* culling = io.ReadFieldString("Culling", "");
    // Any word other than the two culling modes, including a missing one, turns culling off.
    node.SetCullingType(std::strcmp(culling, "CullingOnCCW") == 0  ? OzmNode::eCullingOnCCW
                        : std::strcmp(culling, "CullingOnCW") == 0 ? OzmNode::eCullingOnCW
                                                                   : OzmNode::eCullingOff);
    OzmDouble3 rotation;
    ReadDouble3(io, "PostTargetRotation", rotation);
    // The file stores three numbers; the fourth component is set to 0.0, here and for the up
    // vector.
    node.SetPostTargetRotation(OzmVector4(rotation[0], rotation[1], rotation[2], 0.0));
    OzmDouble3 up;
    ReadDouble3(io, "UpTargetRotation", up);
    node.SetTargetUpVector(OzmVector4(up[0], up[1], up[2], 0.0));
}

// Counterpart of the shading and culling part of OzmReadModelFields. Culling is always written,
// with "CullingOff" for any mode but the two named; shading only when the table has a letter for
// the mode.
void OzmWriteShadingAndCulling(OzmIO& io, const OzmNode& node)
{
    const OzmNode::EShadingMode mode = node.GetShadingMode();
    for (const ShadingLetter& entry : kShading)
        if (entry.mMode == mode) io.WriteFieldChar("Shading", entry.mLetter);
    const OzmNode::ECullingType culling = node.GetCullingType();
    io.WriteFieldString("Culling", culling == OzmNode::eCullingOnCCW  ? "CullingOnCCW"
                                   : culling == OzmNode::eCullingOnCW ? "CullingOnCW"
                                                                      : "CullingOff");
}

// ---- Pivot properties kept ------------------------------------------------------

OzmPivotPropertiesKept::OzmPivotPropertiesKept(OzmNode& node)
    : mTriples{&node.RotationOffset,       &node.RotationPivot,     &node.PreRotation,
               &node.PostRotation,         &node.ScalingOffset,     &node.ScalingPivot,
               &node.GeometricTranslation, &node.GeometricRotation, &node.GeometricScaling,
               &node.TranslationMin,       &node.TranslationMax,    &node.RotationMin,
               &node.RotationMax,          &node.ScalingMin,        &node.ScalingMax},
      mSwitches{&node.RotationSpaceForLimitOnly,
                &node.TranslationActive,
                &node.TranslationMinX,
                &node.TranslationMinY,
                &node.TranslationMinZ,
                &node.TranslationMaxX,
                &node.TranslationMaxY,
                &node.TranslationMaxZ,
                &node.RotationActive,
                &node.RotationMinX,
                &node.RotationMinY,
                &node.RotationMinZ,
                &node.RotationMaxX,
                &node.RotationMaxY,
                &node.RotationMaxZ,
                &node.ScalingActive,
                &node.ScalingMinX,
                &node.ScalingMinY,
                &node.ScalingMinZ,
                &node.ScalingMaxX,
                &node.ScalingMaxY,
                &node.ScalingMaxZ},
      mEnums{&node.RotationOrder, &node.QuaternionInterpolate}
{
    // In this case nothing is kept up front: BeforeWrite keeps just the properties about to be
    // written. Otherwise all three groups are kept now, before anything can change them.
    if (node.ReadsPropertiesDirectly() && node.GetHandlerCount() == 0) return;
    for (int i = 0; i < kTriples; ++i) mTriples[i].Keep(eOzmDouble3);
    for (int i = 0; i < kSwitches; ++i) mSwitches[i].Keep(eOzmBool);
    for (int i = 0; i < kEnums; ++i) mEnums[i].Keep(eOzmEnum);
}

OzmPivotPropertiesKept::~OzmPivotPropertiesKept()
{
    // Giving back happens at the end of the scope, so this object has to outlive every use of the
    // changed properties.
    for (auto& kept : mTriples) kept.mValue.GiveBack();
    for (auto& kept : mSwitches) kept.mValue.GiveBack();
    for (auto& kept : mEnums) kept.mValue.GiveBack();
}

// Callback for SyncPropertiesFromPivotData; context is the OzmPivotPropertiesKept itself. It finds
// the property in one of the three groups and keeps it with that group's type. A property in none
// of them is ignored.
void OzmPivotPropertiesKept::BeforeWrite(void* context, const OzmProperty& property, EOzmType)
{
    OzmPivotPropertiesKept& self = *static_cast<OzmPivotPropertiesKept*>(context);
    for (auto& kept : self.mTriples)
        if (*kept.mProperty == property) return kept.Keep(eOzmDouble3);
    for (auto& kept : self.mSwitches)
        if (*kept.mProperty == property) return kept.Keep(eOzmBool);
    for (auto& kept : self.mEnums)
        if (*kept.mProperty == property) return kept.Keep(eOzmEnum);
}

// Corrects the inherit type of skeleton nodes from older records. It relies on the
// loaded-from-file mark and on parent links, so it has to run after the nodes are read and
// connected.
void OzmFixOlderSkeletonInheritType(OzmObject* document)
{
    // Without a skeleton anywhere, no node of the document has one: the walk
    // of all its objects is spared.
    if (!document || !OzmAnyInstanceOf(OzmSkeleton::ClassId)) return;
    const int count = document->GetSrcObjectCount();
    for (int i = 0; i < count; ++i)
    {
        OzmNode* found = OzmCast<OzmNode>(document->GetSrcObject(i));
        if (!found) continue;
        OzmNode& node = *found;
        // Nodes read at the current version carry no mark from OzmReadModelFields, and nodes
        // without a skeleton need no change.
        if (!node.GetLoadedFromFile() || !node.GetSkeleton()) continue;
        OzmNode* parent = node.GetParent();
        // Only the top of a skeleton chain qualifies: its parent exists but has no skeleton. A
        // node below another skeleton node, or one without a parent, keeps its type, as does any
        // type other than eInheritRrs.
        if (parent && !parent->GetSkeleton() && node.GetTransformationInheritType() == OzmTransform::eInheritRrs)
            node.SetTransformationInheritType(OzmTransform::eInheritRSrs);
    }
}

// Opens a model record and writes its head, version and properties. After true the block and field
// are still open, so the caller adds its own fields and then ends both. After false the field is
// already ended and nothing more may be written to it.
bool OzmBeginModelRecord(OzmRecordWriter& writer, OzmNode& node, int version, const char* subType)
{
    OzmIO& io = writer.GetIO();
    if (!writer.WriteRecordHead(node, "Model", subType))
    {
        io.EndFieldWrite();
        return false;
    }
    io.BeginBlockWrite();
    io.WriteFieldInt("Version", version);
    // Must be built before the sync, which overwrites node properties, and must last until they
    // are written. Its destructor gives the kept values back on return, so saving does not leave
    // the synced values in the node.
    OzmPivotPropertiesKept kept(node);
    node.SyncPropertiesFromPivotData(OzmPivotPropertiesKept::BeforeWrite, &kept);
    writer.WriteRecordProperties(node);
    return true;
}
