// Version-7 "Model" and "NodeAttribute" records: the reader's and the
// writer's steps beside the properties, and the fix-ups of older files.

#include "fileio/native/v7/model_records.h"

#include <cstring>

#include "fileio/kept_property_value.h"
#include "fileio/native/ozm_io.h"
#include "fileio/native/record_fields.h"
#include "fileio/native/v7/reader_ozm7_impl.h"
#include "fileio/native/v7/writer_ozm7_impl.h"
#include "objects/manager.h"
#include "objects/object.h"
#include "objects/property.h"
#include "scenegraph/camera.h"
#include "scenegraph/camera_switcher.h"
#include "scenegraph/global_camera_settings.h"
#include "scenegraph/light.h"
#include "scenegraph/marker.h"
#include "scenegraph/node.h"
#include "scenegraph/node_attribute.h"
#include "scenegraph/scene.h"
#include "scenegraph/skeleton.h"
#include "scenegraph/stereo_camera.h"

namespace {
constexpr int kModelVersion = 232;
constexpr int kGeometryVersion = 124;
// Written beside an effector's "Root" sub-type, which older readers take
// for a root: this reader makes it an effector again.
constexpr const char* kSkeletonTypeField = "SkeletonType";
constexpr const char* kEffector = "Effector";

struct ShadingLetter
{
    char mLetter;
    OzmNode::EShadingMode mMode;
};
const ShadingLetter kShading[] = {
    {'W', OzmNode::eWireFrame},      {'F', OzmNode::eFlatShading}, {'Y', OzmNode::eLightShading},
    {'T', OzmNode::eTextureShading}, {'U', OzmNode::eFullShading},
};

// The node properties that the pivot and limit data are copied into for
// the record, kept and given back afterwards: the file holds the node's
// transform data, the scene keeps its properties as they were. A plain node
// that no handler listens to has each property kept as the sync is about
// to write it, which is all it changes; any other node could answer a
// write by changing more, so all are kept first.
class PivotPropertiesKept
{
public:
    explicit PivotPropertiesKept(OzmNode& node)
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
        if (node.ReadsPropertiesDirectly() && node.GetHandlerCount() == 0) return;
        for (int i = 0; i < kTriples; ++i) mTriples[i].Keep(eOzmDouble3);
        for (int i = 0; i < kSwitches; ++i) mSwitches[i].Keep(eOzmBool);
        for (int i = 0; i < kEnums; ++i) mEnums[i].Keep(eOzmEnum);
    }
    PivotPropertiesKept(const PivotPropertiesKept&) = delete;
    PivotPropertiesKept& operator=(const PivotPropertiesKept&) = delete;
    ~PivotPropertiesKept()
    {
        for (auto& kept : mTriples) kept.mValue.GiveBack();
        for (auto& kept : mSwitches) kept.mValue.GiveBack();
        for (auto& kept : mEnums) kept.mValue.GiveBack();
    }

    // OzmNode::PivotPropertyWriteHook: keeps the property unless it was kept.
    static void BeforeWrite(void* context, const OzmProperty& property, EOzmType)
    {
        PivotPropertiesKept& self = *static_cast<PivotPropertiesKept*>(context);
        for (auto& kept : self.mTriples)
            if (*kept.mProperty == property) return kept.Keep(eOzmDouble3);
        for (auto& kept : self.mSwitches)
            if (*kept.mProperty == property) return kept.Keep(eOzmBool);
        for (auto& kept : self.mEnums)
            if (*kept.mProperty == property) return kept.Keep(eOzmEnum);
    }

private:
    template <class T>
    struct Slot
    {
        Slot(const OzmProperty* property) : mProperty(property) {}
        void Keep(EOzmType type)
        {
            if (mTried) return;
            mTried = true;
            mValue.Keep(*mProperty, type);
        }
        const OzmProperty* mProperty;
        bool mTried = false;
        OzmKeptPropertyValue<T> mValue;
    };

    static constexpr int kTriples = 15;
    static constexpr int kSwitches = 22;
    static constexpr int kEnums = 2;
    Slot<OzmDouble3> mTriples[kTriples];
    Slot<OzmBool> mSwitches[kSwitches];
    Slot<OzmEnum> mEnums[kEnums];
};

struct SubTypeClass
{
    const char* mWord;
    const char* mClass;
    int mType;  // the marker or skeleton type; -1 for other classes
};
// clang-format off
const SubTypeClass kSubTypes[] = {
    {"CachedEffect", "OzmCachedEffect", -1},
    {"LodGroup", "OzmLODGroup", -1},
    {"Null", "OzmNull", -1},
    {"Light", "OzmLight", -1},
    {"Camera", "OzmCamera", -1},
    {"CameraStereo", "OzmCameraStereo", -1},
    {"CameraSwitcher", "OzmCameraSwitcher", -1},
    // Seam(OzmOpticalReference): "Optical" node attributes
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

const SubTypeClass* FindSubType(const char* word)
{
    for (const SubTypeClass& entry : kSubTypes)
        if (std::strcmp(entry.mWord, word ? word : "") == 0) return &entry;
    return nullptr;
}

void SetDouble(OzmProperty property, double value)
{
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
    const char* mark = std::strstr(text, "::");
    return mark ? mark + 2 : text;
}

// ---- Reading older attribute fields ------------------------------------------

// "Properties" block of older null, skeleton and marker records.
bool EnterProperties(OzmIO& io)
{
    if (!io.BeginFieldRead("Properties")) return false;
    if (io.BeginBlockRead()) return true;
    io.EndFieldRead();
    return false;
}

void LeaveProperties(OzmIO& io)
{
    io.EndBlockRead();
    io.EndFieldRead();
}

void ReadOlderSkeleton(OzmIO& io, OzmSkeleton& skeleton, OzmSkeleton::EType type)
{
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
        if (type != OzmSkeleton::eRoot && ReadDouble3(io, "Color", color))
            skeleton.SetLimbNodeColor(OzmColor(color, 1.0));
        LeaveProperties(io);
    }
    else if (type == OzmSkeleton::eLimbNode)
    {
        double size = 0.0;
        if (ReadDouble(io, "Size", size)) SetDouble(skeleton.Size, size * 100.0);
    }
}

void ReadOlderMarker(OzmIO& io, OzmMarker& marker)
{
    OzmDouble3 color = GetDouble3(marker.Color);
    if (EnterProperties(io))
    {
        if (io.BeginFieldRead("Look"))
        {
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
            const bool isColor = io.GetRemainingValueCount() > 0 && std::strcmp(io.ReadValueString(), "Color") == 0;
            if (isColor && io.BeginBlockRead())
            {
                while (io.BeginFieldRead("Channel"))
                {
                    const char* axis = io.GetRemainingValueCount() > 0 ? io.ReadValueString() : "";
                    const int component = std::strcmp(axis, "X") == 0   ? 0
                                          : std::strcmp(axis, "Y") == 0 ? 1
                                          : std::strcmp(axis, "Z") == 0 ? 2
                                                                        : -1;
                    if (component >= 0 && io.BeginBlockRead())
                    {
                        double value = color[component];
                        if (ReadDouble(io, "Default", value)) color[component] = value;
                        io.EndBlockRead();
                    }
                    io.EndFieldRead();
                }
                io.EndBlockRead();
                io.EndFieldRead();
                break;
            }
            io.EndFieldRead();
        }
        io.ClearCurrentBlock();
    }
    SetDouble3(marker.Color, color);
    if (marker.GetType() == OzmMarker::eEffectorIK)
    {
        marker.SetDefaultIKReachTranslation(io.ReadFieldDouble("IKReachTranslation", 0.0));
        marker.SetDefaultIKReachRotation(io.ReadFieldDouble("IKReachRotation", 0.0));
        marker.SetDefaultIKPull(io.ReadFieldDouble("IKPull", 0.0));
        marker.SetDefaultIKPullHips(io.ReadFieldDouble("IKPullHips", 0.0));
    }
}

void ReadCameraFields(OzmIO& io, OzmCamera& camera)
{
    OzmDouble3 value;
    if (ReadDouble3(io, "Position", value)) SetDouble3(camera.Position, value);
    if (ReadDouble3(io, "Up", value)) SetDouble3(camera.UpVector, value);
    if (ReadDouble3(io, "LookAt", value)) SetDouble3(camera.InterestPosition, value);
    SetBool(camera.ShowInfoOnMoving, io.ReadFieldBool("ShowInfoOnMoving", true));
    SetBool(camera.ShowAudio, io.ReadFieldBool("ShowAudio", false));
    value = OzmDouble3(0.0, 1.0, 0.0);
    ReadDouble3(io, "AudioColor", value);
    SetDouble3(camera.AudioColor, value);
    SetDouble(camera.OrthoZoom, io.ReadFieldDouble("CameraOrthoZoom", 1.0));
}

// ---- Writing attribute content -----------------------------------------------

void WriteCameraFields(OzmIO& io, OzmWriterOzm7Impl& writer, OzmCamera& camera)
{
    writer.WriteTypeFlags(camera.GetNode(0));
    io.WriteFieldInt("GeometryVersion", kGeometryVersion);
    WriteDouble3(io, "Position", GetDouble3(camera.Position));
    WriteDouble3(io, "Up", GetDouble3(camera.UpVector));
    WriteDouble3(io, "LookAt", GetDouble3(camera.InterestPosition));
    io.WriteFieldBool("ShowInfoOnMoving", camera.ShowInfoOnMoving.Get());
    io.WriteFieldBool("ShowAudio", camera.ShowAudio.Get());
    WriteDouble3(io, "AudioColor", GetDouble3(camera.AudioColor));
    io.WriteFieldDouble("CameraOrthoZoom", GetDouble(camera.OrthoZoom));
}

}  // namespace

OzmClassId OzmNodeAttributeClassForSubType(OzmManager& manager, const char* subType)
{
    const SubTypeClass* entry = FindSubType(subType);
    if (!entry) return OzmClassId();
    if (std::strcmp(entry->mClass, "OzmLight") == 0)
    {
        OzmClassId custom = manager.FindClass("QURNLightDefinition");
        if (custom.IsValid()) return custom;
    }
    return manager.FindClass(entry->mClass);
}

// ---- Reader ------------------------------------------------------------------

bool OzmReaderOzm7Impl::ReadModel(OzmObject* object)
{
    OzmNode* node = OzmCast<OzmNode>(object);
    if (!node)
    {
        ReadObjectProperties(object);
        return true;
    }
    if (mIO.ReadFieldInt("Version", 100) < kModelVersion) node->SetLoadedFromFile(true);
    node->SetShadingMode(OzmNode::eHardShading);
    const char letter = mIO.ReadFieldChar("Shading", 0);
    for (const ShadingLetter& entry : kShading)
        if (entry.mLetter == letter) node->SetShadingMode(entry.mMode);
    const char* culling = mIO.ReadFieldString("Culling", "");
    node->SetCullingType(std::strcmp(culling, "CullingOnCCW") == 0  ? OzmNode::eCullingOnCCW
                         : std::strcmp(culling, "CullingOnCW") == 0 ? OzmNode::eCullingOnCW
                                                                    : OzmNode::eCullingOff);
    OzmDouble3 rotation;
    ReadDouble3(mIO, "PostTargetRotation", rotation);
    node->SetPostTargetRotation(OzmVector4(rotation[0], rotation[1], rotation[2], 0.0));
    OzmDouble3 up;
    ReadDouble3(mIO, "UpTargetRotation", up);
    node->SetTargetUpVector(OzmVector4(up[0], up[1], up[2], 0.0));
    ReadObjectProperties(node);
    node->SyncPivotDataFromProperties();
    return true;
}

void OzmReaderOzm7Impl::ReadNodeAttribute(OzmObject* attribute, const char* subType)
{
    if (!attribute) return;
    const SubTypeClass* entry = FindSubType(subType);
    if (attribute->Is(OzmSkeleton::ClassId) && entry && entry->mType >= 0)
    {
        OzmSkeleton& skeleton = *static_cast<OzmSkeleton*>(attribute);
        auto type = OzmSkeleton::EType(entry->mType);
        if (type == OzmSkeleton::eRoot && std::strcmp(mIO.ReadFieldString(kSkeletonTypeField, ""), kEffector) == 0)
            type = OzmSkeleton::eEffector;
        skeleton.SetSkeletonType(type);
        ReadOlderSkeleton(mIO, skeleton, type);
    }
    else if (attribute->Is(OzmMarker::ClassId) && entry && entry->mType >= 0)
    {
        OzmMarker& marker = *static_cast<OzmMarker*>(attribute);
        marker.SetType(OzmMarker::EType(entry->mType));
        ReadOlderMarker(mIO, marker);
    }
    else if (attribute->GetClassId() == OzmNull::ClassId)
    {
        if (EnterProperties(mIO))
        {
            double size = 0.0;
            if (ReadDouble(mIO, "Size", size)) SetDouble(static_cast<OzmNull*>(attribute)->Size, size);
            LeaveProperties(mIO);
        }
    }
    else if (attribute->Is(OzmCameraSwitcher::ClassId))
        ReadCameraSwitcherFields(attribute);
    else if (attribute->Is(OzmCamera::ClassId) && !attribute->Is(OzmCameraStereo::ClassId))
        ReadCameraFields(mIO, *static_cast<OzmCamera*>(attribute));
    ReadObjectProperties(attribute);
}

bool OzmReaderOzm7Impl::ReadCameraSwitcherFields(OzmObject* object)
{
    OzmCameraSwitcher* found = OzmCast<OzmCameraSwitcher>(object);
    if (!found) return true;
    OzmCameraSwitcher& switcher = *found;
    switcher.SetDefaultCameraIndex(mIO.ReadFieldInt("CameraId", 0));
    if (mIO.BeginFieldRead("CameraIndexName"))
    {
        switcher.ClearCameraNameList();
        while (mIO.GetRemainingValueCount() > 0) switcher.AppendCameraName(WithoutPrefix(mIO.ReadValueString()));
        mIO.EndFieldRead();
    }
    return true;
}

void OzmReaderOzm7Impl::ReadTopLevelSwitcher(OzmObject* document)
{
    OzmScene* scene = OzmCast<OzmScene>(document);
    if (!scene || !mIO.BeginFieldRead("Switcher")) return;
    OzmCameraSwitcher* switcher = scene->GlobalCameraSettings().GetCameraSwitcher();
    if (mIO.BeginBlockRead())
    {
        if (switcher) ReadCameraSwitcherFields(switcher);
        mIO.EndBlockRead();
    }
    mIO.EndFieldRead();
}

// ---- Writer ------------------------------------------------------------------

void OzmWriterOzm7Impl::WriteTypeFlags(const OzmObject* object)
{
    if (!object) return;
    OzmStringList flags = object->GetTypeFlags();
    mIO.BeginFieldWrite("TypeFlags");
    for (int i = 0; i < flags.GetCount(); ++i) mIO.WriteValueString(flags.GetStringAt(i));
    mIO.EndFieldWrite();
}

bool OzmWriterOzm7Impl::WriteModel(OzmNode* node)
{
    if (!node) return false;
    if (!WriteObjectHeader(node, "Model", node->GetTypeName()))
    {
        mIO.EndFieldWrite();
        return false;
    }
    mIO.BeginBlockWrite();
    mIO.WriteFieldInt("Version", kModelVersion);
    {
        PivotPropertiesKept kept(*node);
        node->SyncPropertiesFromPivotData(PivotPropertiesKept::BeforeWrite, &kept);
        WriteObjectProperties(node);
    }
    const OzmNode::EShadingMode mode = node->GetShadingMode();
    for (const ShadingLetter& entry : kShading)
        if (entry.mMode == mode) mIO.WriteFieldChar("Shading", entry.mLetter);
    const OzmNode::ECullingType culling = node->GetCullingType();
    mIO.WriteFieldString("Culling", culling == OzmNode::eCullingOnCCW  ? "CullingOnCCW"
                                    : culling == OzmNode::eCullingOnCW ? "CullingOnCW"
                                                                       : "CullingOff");
    mIO.EndBlockWrite();
    mIO.EndFieldWrite();
    return true;
}

bool OzmWriterOzm7Impl::WriteNodeAttributeRecord(OzmNodeAttribute* attribute)
{
    if (attribute->GetAttributeType() == OzmNodeAttribute::eUnknown)
    {
        const OzmClassId classId = attribute->GetInstanceClassId();
        if (!WriteObjectHeader(attribute, classId.GetOzmFileTypeName(true), classId.GetName()))
        {
            mIO.EndFieldWrite();
            return false;
        }
        mIO.BeginBlockWrite();
        WriteObjectProperties(attribute);
        mIO.EndBlockWrite();
        mIO.EndFieldWrite();
        return true;
    }
    const OzmClassId geometry = mManager.FindClass("OzmGeometryBase");
    const bool isGeometry = geometry.IsValid() && attribute->Is(geometry);
    if (!WriteObjectHeader(attribute, isGeometry ? "Geometry" : "NodeAttribute", attribute->GetTypeName()))
    {
        mIO.EndFieldWrite();
        return false;
    }
    mIO.BeginBlockWrite();
    WriteObjectProperties(attribute);
    WriteNodeAttributeContent(attribute);
    mIO.EndBlockWrite();
    mIO.EndFieldWrite();
    return true;
}

void OzmWriterOzm7Impl::WriteNodeAttributeContent(OzmNodeAttribute* attribute)
{
    if (!OzmIsSavable(attribute)) return;
    const bool loaded = attribute->ContentIsLoaded();
    if (!loaded) attribute->ContentLoad();
    const OzmNodeAttribute::EType type = attribute->GetAttributeType();
    OzmNode* node = attribute->GetNode(0);
    switch (type)
    {
    case OzmNodeAttribute::eNull:
        WriteTypeFlags(attribute);
        break;
    case OzmNodeAttribute::eMarker:
        WriteTypeFlags(node);
        break;
    case OzmNodeAttribute::eSkeleton:
        WriteTypeFlags(node);
        if (node && static_cast<OzmSkeleton*>(attribute)->GetSkeletonType() == OzmSkeleton::eEffector)
            mIO.WriteFieldString(kSkeletonTypeField, kEffector);
        break;
    case OzmNodeAttribute::eCamera:
        if (node) WriteCameraFields(mIO, *this, *static_cast<OzmCamera*>(attribute));
        break;
    case OzmNodeAttribute::eCameraStereo:
        if (node)
        {
            OzmCameraStereo& stereo = *static_cast<OzmCameraStereo*>(attribute);
            WriteTypeFlags(node);
            mIO.WriteFieldInt("Version", 100);
            // The embedded precomposition file is the embedded-media writer's.
            for (OzmCamera* camera : {stereo.GetLeftCamera(), stereo.GetRightCamera()})
                if (camera && camera->GetNode(0)) WriteCameraFields(mIO, *this, *camera);
        }
        break;
    case OzmNodeAttribute::eCameraSwitcher:
        if (mOptions.mModel)
        {
            OzmCameraSwitcher& switcher = *static_cast<OzmCameraSwitcher*>(attribute);
            mIO.WriteFieldInt("Version", 101);
            mIO.WriteFieldString("Name", "Model::Camera Switcher");
            mIO.WriteFieldInt("CameraId", switcher.GetDefaultCameraIndex());
            mIO.WriteFieldInt("CameraName", 100);
            mIO.BeginFieldWrite("CameraIndexName");
            for (int i = 0; i < switcher.GetCameraNameListCount(); ++i)
                mIO.WriteValueString(switcher.GetCameraNameAt(i));
            mIO.EndFieldWrite();
        }
        else
            WriteNullTypeFlags();
        break;
    case OzmNodeAttribute::eLight:
        mIO.BeginFieldWrite("TypeFlags");
        mIO.WriteValueString("Light");
        mIO.EndFieldWrite();
        mIO.WriteFieldInt("GeometryVersion", kGeometryVersion);
        break;
    case OzmNodeAttribute::eUnknown:
    case OzmNodeAttribute::eLODGroup:
    case OzmNodeAttribute::eCachedEffect:
        break;
    case OzmNodeAttribute::eOpticalReference:
    case OzmNodeAttribute::eOpticalMarker:
    case OzmNodeAttribute::eSubDiv:
        if (!mOptions.mModel) WriteNullTypeFlags();
        break;
    default:
        // Geometry content is written by the geometry records.
        if (!mOptions.mModel)
            WriteNullTypeFlags();
        else
            WriteClassContent(*attribute);
        break;
    }
    if (!loaded && type != OzmNodeAttribute::eShape) attribute->ContentUnload();
}

void OzmWriterOzm7Impl::WriteNullTypeFlags()
{
    mIO.BeginFieldWrite("TypeFlags");
    mIO.WriteValueString("Null");
    mIO.EndFieldWrite();
}

// ---- Fix-ups -----------------------------------------------------------------

void OzmFixOlderLightAngles(OzmObject* document)
{
    if (!document) return;
    const int count = document->GetSrcObjectCount();
    for (int i = 0; i < count; ++i)
    {
        OzmLight* found = OzmCast<OzmLight>(document->GetSrcObject(i));
        if (!found) continue;
        OzmLight& light = *found;
        const OzmProperty hotSpot = light.RootProperty.Find("HotSpot");
        if (hotSpot.IsValid() && !light.InnerAngle.Modified()) light.InnerAngle.CopyValue(hotSpot);
        const OzmProperty cone = light.RootProperty.Find("Cone angle");
        if (cone.IsValid() && !light.OuterAngle.Modified()) light.OuterAngle.CopyValue(cone);
    }
}
