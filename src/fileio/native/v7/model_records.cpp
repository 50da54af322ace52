// Version-7 "Model" and "NodeAttribute" records: the reader's and the
// writer's steps beside the properties, and the fix-ups of older files.

#include "fileio/native/v7/model_records.h"

#include <cstring>

#include "fileio/native/codec/ozm_io.h"
#include "fileio/native/records/attribute_fields.h"
#include "fileio/native/records/record_fields.h"
#include "fileio/native/v7/reader_ozm7_impl.h"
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

}  // namespace

// ---- Reader ------------------------------------------------------------------

void OzmReaderOzm7Impl::ReadTopLevelSwitcher(OzmObject* document)
{
    OzmScene* scene = OzmCast<OzmScene>(document);
    if (!scene || !mIO.BeginFieldRead("Switcher")) return;
    OzmCameraSwitcher* switcher = scene->GlobalCameraSettings().GetCameraSwitcher();
    if (mIO.BeginBlockRead())
    {
        if (switcher) OzmReadCameraSwitcherFields(mIO, *switcher);
        mIO.EndBlockRead();
    }
    mIO.EndFieldRead();
}

namespace OzmVersion7Records {

bool ReadModel(OzmRecordReader& reader, OzmObject* object, const OzmRecordHead&)
{
    OzmNode* node = OzmCast<OzmNode>(object);
    if (!node)
    {
        reader.ReadRecordProperties(*object);
        return true;
    }
    OzmReadModelFields(reader.GetIO(), *node, kModelVersion);
    reader.ReadRecordProperties(*node);
    node->SyncPivotDataFromProperties();
    return true;
}

bool ReadNodeAttribute(OzmRecordReader& reader, OzmObject* attribute, const OzmRecordHead& head)
{
    OzmIO& io = reader.GetIO();
    const OzmAttributeTypeWord* entry = OzmFindAttributeTypeWord(head.mSubType);
    if (attribute->Is(OzmSkeleton::ClassId) && entry && entry->mKind >= 0)
    {
        OzmSkeleton& skeleton = *static_cast<OzmSkeleton*>(attribute);
        auto type = OzmSkeleton::EType(entry->mKind);
        if (type == OzmSkeleton::eRoot && std::strcmp(io.ReadFieldString(kSkeletonTypeField, ""), kEffector) == 0)
            type = OzmSkeleton::eEffector;
        skeleton.SetSkeletonType(type);
        OzmReadOlderSkeleton(io, skeleton, type);
    }
    else if (attribute->Is(OzmMarker::ClassId) && entry && entry->mKind >= 0)
    {
        OzmMarker& marker = *static_cast<OzmMarker*>(attribute);
        marker.SetType(OzmMarker::EType(entry->mKind));
        OzmReadOlderMarker(io, marker);
    }
    else if (attribute->GetClassId() == OzmNull::ClassId)
        OzmReadOlderNull(io, *static_cast<OzmNull*>(attribute));
    else if (OzmCameraSwitcher* switcher = OzmCast<OzmCameraSwitcher>(attribute))
        OzmReadCameraSwitcherFields(io, *switcher);
    else if (attribute->Is(OzmCamera::ClassId) && !attribute->Is(OzmCameraStereo::ClassId))
        OzmReadCameraFields(io, *static_cast<OzmCamera*>(attribute));
    reader.ReadRecordProperties(*attribute);
    return true;
}

// ---- Writer ------------------------------------------------------------------

void WriteModel(OzmRecordWriter& writer, OzmObject& object)
{
    OzmNode& node = static_cast<OzmNode&>(object);
    if (!OzmBeginModelRecord(writer, node, kModelVersion, node.GetTypeName())) return;
    OzmIO& io = writer.GetIO();
    OzmWriteShadingAndCulling(io, node);
    io.EndBlockWrite();
    io.EndFieldWrite();
}

namespace {
void WriteNodeAttributeContent(OzmRecordWriter& writer, OzmNodeAttribute* attribute)
{
    if (!OzmIsSavable(attribute)) return;
    OzmIO& io = writer.GetIO();
    const bool loaded = attribute->ContentIsLoaded();
    if (!loaded) attribute->ContentLoad();
    const OzmNodeAttribute::EType type = attribute->GetAttributeType();
    OzmNode* node = attribute->GetNode(0);
    switch (type)
    {
    case OzmNodeAttribute::eNull:
        OzmWriteTypeFlags(io, attribute);
        break;
    case OzmNodeAttribute::eMarker:
        OzmWriteTypeFlags(io, node);
        break;
    case OzmNodeAttribute::eSkeleton:
        OzmWriteTypeFlags(io, node);
        if (node && static_cast<OzmSkeleton*>(attribute)->GetSkeletonType() == OzmSkeleton::eEffector)
            io.WriteFieldString(kSkeletonTypeField, kEffector);
        break;
    case OzmNodeAttribute::eCamera:
        if (node) OzmWriteCameraFields(io, *static_cast<OzmCamera*>(attribute));
        break;
    case OzmNodeAttribute::eCameraStereo:
        if (node)
        {
            OzmCameraStereo& stereo = *static_cast<OzmCameraStereo*>(attribute);
            OzmWriteTypeFlags(io, node);
            io.WriteFieldInt("Version", 100);
            // The embedded precomposition file is the embedded-media writer's.
            for (OzmCamera* camera : {stereo.GetLeftCamera(), stereo.GetRightCamera()})
                if (camera && camera->GetNode(0)) OzmWriteCameraFields(io, *camera);
        }
        break;
    case OzmNodeAttribute::eCameraSwitcher:
        if (writer.WritesModels())
        {
            OzmWriteCameraSwitcherFields(io, *static_cast<OzmCameraSwitcher*>(attribute));
        }
        else
            OzmWriteNullTypeFlags(io);
        break;
    case OzmNodeAttribute::eLight:
        io.BeginFieldWrite("TypeFlags");
        io.WriteValueString("Light");
        io.EndFieldWrite();
        io.WriteFieldInt("GeometryVersion", kGeometryVersion);
        break;
    case OzmNodeAttribute::eUnknown:
    case OzmNodeAttribute::eLODGroup:
    case OzmNodeAttribute::eCachedEffect:
        break;
    case OzmNodeAttribute::eOpticalReference:
    case OzmNodeAttribute::eOpticalMarker:
    case OzmNodeAttribute::eSubDiv:
        if (!writer.WritesModels()) OzmWriteNullTypeFlags(io);
        break;
    default:
        // Geometry content is written by the geometry records.
        if (!writer.WritesModels())
            OzmWriteNullTypeFlags(io);
        else
            writer.WriteClassContent(*attribute);
        break;
    }
    if (!loaded && type != OzmNodeAttribute::eShape) attribute->ContentUnload();
}
}  // namespace

void WriteNodeAttribute(OzmRecordWriter& writer, OzmObject& object)
{
    OzmNodeAttribute* attribute = static_cast<OzmNodeAttribute*>(&object);
    OzmIO& io = writer.GetIO();
    if (attribute->GetAttributeType() == OzmNodeAttribute::eUnknown)
    {
        const OzmClassId classId = attribute->GetInstanceClassId();
        if (!writer.WriteRecordHead(*attribute, classId.GetOzmFileTypeName(true), classId.GetName()))
        {
            io.EndFieldWrite();
            return;
        }
        io.BeginBlockWrite();
        writer.WriteRecordProperties(*attribute);
        io.EndBlockWrite();
        io.EndFieldWrite();
        return;
    }
    const OzmClassId geometry = writer.GetManager().FindClass("OzmGeometryBase");
    const bool isGeometry = geometry.IsValid() && attribute->Is(geometry);
    if (!writer.WriteRecordHead(*attribute, isGeometry ? "Geometry" : "NodeAttribute", attribute->GetTypeName()))
    {
        io.EndFieldWrite();
        return;
    }
    io.BeginBlockWrite();
    writer.WriteRecordProperties(*attribute);
    WriteNodeAttributeContent(writer, attribute);
    io.EndBlockWrite();
    io.EndFieldWrite();
}

}  // namespace OzmVersion7Records
