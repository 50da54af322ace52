// Version-7 "Model" and "NodeAttribute" records: the reader's and the
// writer's steps beside the properties, and the fix-ups of older files.

#include "fileio/native/v7/model_records.h"

#include <cstring>

#include "fileio/native/codec/ozm_io.h"
#include "fileio/native/records/attribute_fields.h"
#include "fileio/native/records/record_fields.h"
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

}  // namespace

// ---- Reader ------------------------------------------------------------------

bool OzmReaderOzm7Impl::ReadModel(OzmObject* object)
{
    OzmNode* node = OzmCast<OzmNode>(object);
    if (!node)
    {
        ReadObjectProperties(object);
        return true;
    }
    OzmReadModelFields(mIO, *node, kModelVersion);
    ReadObjectProperties(node);
    node->SyncPivotDataFromProperties();
    return true;
}

void OzmReaderOzm7Impl::ReadNodeAttribute(OzmObject* attribute, const char* subType)
{
    if (!attribute) return;
    const OzmAttributeTypeWord* entry = OzmFindAttributeTypeWord(subType);
    if (attribute->Is(OzmSkeleton::ClassId) && entry && entry->mKind >= 0)
    {
        OzmSkeleton& skeleton = *static_cast<OzmSkeleton*>(attribute);
        auto type = OzmSkeleton::EType(entry->mKind);
        if (type == OzmSkeleton::eRoot && std::strcmp(mIO.ReadFieldString(kSkeletonTypeField, ""), kEffector) == 0)
            type = OzmSkeleton::eEffector;
        skeleton.SetSkeletonType(type);
        OzmReadOlderSkeleton(mIO, skeleton, type);
    }
    else if (attribute->Is(OzmMarker::ClassId) && entry && entry->mKind >= 0)
    {
        OzmMarker& marker = *static_cast<OzmMarker*>(attribute);
        marker.SetType(OzmMarker::EType(entry->mKind));
        OzmReadOlderMarker(mIO, marker);
    }
    else if (attribute->GetClassId() == OzmNull::ClassId)
        OzmReadOlderNull(mIO, *static_cast<OzmNull*>(attribute));
    else if (attribute->Is(OzmCameraSwitcher::ClassId))
        ReadCameraSwitcherFields(attribute);
    else if (attribute->Is(OzmCamera::ClassId) && !attribute->Is(OzmCameraStereo::ClassId))
        OzmReadCameraFields(mIO, *static_cast<OzmCamera*>(attribute));
    ReadObjectProperties(attribute);
}

bool OzmReaderOzm7Impl::ReadCameraSwitcherFields(OzmObject* object)
{
    OzmCameraSwitcher* found = OzmCast<OzmCameraSwitcher>(object);
    if (!found) return true;
    OzmReadCameraSwitcherFields(mIO, *found);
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
    OzmWriteTypeFlags(mIO, object);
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
        OzmPivotPropertiesKept kept(*node);
        node->SyncPropertiesFromPivotData(OzmPivotPropertiesKept::BeforeWrite, &kept);
        WriteObjectProperties(node);
    }
    OzmWriteShadingAndCulling(mIO, *node);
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
        if (node) OzmWriteCameraFields(mIO, *static_cast<OzmCamera*>(attribute));
        break;
    case OzmNodeAttribute::eCameraStereo:
        if (node)
        {
            OzmCameraStereo& stereo = *static_cast<OzmCameraStereo*>(attribute);
            WriteTypeFlags(node);
            mIO.WriteFieldInt("Version", 100);
            // The embedded precomposition file is the embedded-media writer's.
            for (OzmCamera* camera : {stereo.GetLeftCamera(), stereo.GetRightCamera()})
                if (camera && camera->GetNode(0)) OzmWriteCameraFields(mIO, *camera);
        }
        break;
    case OzmNodeAttribute::eCameraSwitcher:
        if (mOptions.mModel)
        {
            OzmWriteCameraSwitcherFields(mIO, *static_cast<OzmCameraSwitcher*>(attribute));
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
    OzmWriteNullTypeFlags(mIO);
}
