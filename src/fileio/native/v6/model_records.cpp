// Version-6 "Model" and "NodeAttribute" records: a node with the attribute
// its record embeds (shared between models by "NodeAttributeName"), and
// attributes without a node as records of their own.

#include <cstring>
#include <string>

#include "fileio/native/codec/ozm_io.h"
#include "fileio/native/records/attribute_fields.h"
#include "fileio/native/records/property_template.h"
#include "fileio/native/records/record_fields.h"
#include "fileio/native/v6/reader_ozm6_impl.h"
#include "fileio/native/v6/writer_ozm6_impl.h"
#include "geometry/mesh.h"
#include "geometry/nurbs.h"
#include "geometry/patch.h"
#include "objects/document.h"
#include "objects/manager.h"
#include "objects/status.h"
#include "scenegraph/camera.h"
#include "scenegraph/camera_switcher.h"
#include "scenegraph/light.h"
#include "scenegraph/marker.h"
#include "scenegraph/node.h"
#include "scenegraph/node_attribute.h"
#include "scenegraph/skeleton.h"
#include "scenegraph/stereo_camera.h"

namespace {
constexpr int kModelVersion = 232;
constexpr int kGeometryVersion = 124;

// The producer cameras, whose camera fields win over their properties.
bool IsProducerCamera(const char* name)
{
    static const char* const kNames[] = {"Producer Perspective", "Producer Top",  "Producer Front", "Producer Back",
                                         "Producer Right",       "Producer Left", "Producer Bottom"};
    for (const char* producer : kNames)
        if (std::strcmp(name, producer) == 0) return true;
    return false;
}

OzmDouble3 Double3Of(const OzmProperty& property)
{
    OzmDouble3 value;
    if (property.IsValid()) property.Get(&value, eOzmDouble3);
    return value;
}

void SetDouble3(const OzmProperty& property, const OzmDouble3& value)
{
    if (property.IsValid()) OzmProperty(property).Set(&value, eOzmDouble3);
}

// The camera fields a record left, kept until its properties are read.
struct CameraFields
{
    bool mRead = false;
    OzmDouble3 mPosition;
    OzmDouble3 mUp;
    OzmDouble3 mInterest;
};

// Kinds whose record carries no "NodeAttributeName".
bool WritesNoName(OzmNodeAttribute::EType type)
{
    switch (type)
    {
    case OzmNodeAttribute::eOpticalReference:
    case OzmNodeAttribute::eOpticalMarker:
    case OzmNodeAttribute::eCachedEffect:
    case OzmNodeAttribute::eLine:
    case OzmNodeAttribute::eUnknown:
        return true;
    default:
        return false;
    }
}

// Kinds that keep their content with the model option off.
bool KeptWithoutModelOption(OzmNodeAttribute::EType type)
{
    switch (type)
    {
    case OzmNodeAttribute::eNull:
    case OzmNodeAttribute::eMarker:
    case OzmNodeAttribute::eSkeleton:
    case OzmNodeAttribute::eCamera:
    case OzmNodeAttribute::eLight:
    case OzmNodeAttribute::eLODGroup:
        return true;
    default:
        return false;
    }
}
}  // namespace

// ---- Reader ------------------------------------------------------------------

OzmNodeAttribute* OzmReaderOzm6Impl::MakeAttribute(const char* type, const char* name, OzmObject* referenced,
                                                   bool geometryRecord)
{
    OzmClassId classId;
    if (std::strcmp(type, "Mesh") == 0)
        classId = OzmMesh::ClassId;
    else if (std::strcmp(type, "Nurb") == 0)
        classId = OzmNurbs::ClassId;
    else if (std::strcmp(type, "Patch") == 0)
        classId = OzmPatch::ClassId;
    else
    {
        // Models mostly repeat one type word.
        if (mLastAttributeType.IsEmpty() || std::strcmp(mLastAttributeType.Buffer(), type) != 0)
        {
            mLastAttributeClass = OzmNodeAttributeClassForSubType(mManager, type);
            mLastAttributeType = type;
        }
        classId = mLastAttributeClass;
    }
    // The other geometries have records of their own (a model of their
    // type word gets its attribute through the connections).
    if (!classId.IsValid() && geometryRecord) classId = mManager.FindOzmFileClass("Geometry", type);
    if (!classId.IsValid()) return nullptr;
    bool cloned = false;
    OzmObject* made =
        OzmCreateFromTemplate(&mManager, OzmObject::StripPrefix(name), referenced, classId, &mTemplates, &cloned);
    OzmNodeAttribute* attribute = OzmCast<OzmNodeAttribute>(made);
    if (!attribute)
    {
        if (made && made != referenced) made->Destroy();
        return nullptr;
    }
    if (cloned)
    {
        if (OzmNurbs* nurbs = OzmCast<OzmNurbs>(attribute))
            nurbs->Reset();
        else if (OzmPatch* patch = OzmCast<OzmPatch>(attribute))
            patch->Reset();
        else if (OzmCameraStereo* stereo = OzmCast<OzmCameraStereo>(attribute))
            stereo->Reset();
        else if (OzmCamera* camera = OzmCast<OzmCamera>(attribute))
            camera->Reset();
    }
    return attribute;
}

bool OzmReaderOzm6Impl::ReadAttributeFields(OzmNodeAttribute& attribute, const char* type)
{
    // The usual attribute first: a null is none of the kinds before it.
    if (attribute.GetClassId() == OzmNull::ClassId)
    {
        OzmReadOlderNull(mIO, static_cast<OzmNull&>(attribute));
        return true;
    }
    const OzmAttributeTypeWord* entry = OzmFindAttributeTypeWord(type);
    if (OzmSkeleton* skeleton = OzmCast<OzmSkeleton>(&attribute); skeleton && entry && entry->mKind >= 0)
    {
        skeleton->SetSkeletonType(OzmSkeleton::EType(entry->mKind));
        OzmReadOlderSkeleton(mIO, *skeleton, entry->mKind);
    }
    else if (OzmMarker* marker = OzmCast<OzmMarker>(&attribute); marker && entry && entry->mKind >= 0)
    {
        marker->SetType(OzmMarker::EType(entry->mKind));
        OzmReadOlderMarker(mIO, *marker);
    }
    else if (OzmCameraSwitcher* switcher = OzmCast<OzmCameraSwitcher>(&attribute))
        OzmReadCameraSwitcherFields(mIO, *switcher);
    else if (OzmLight* light = OzmCast<OzmLight>(&attribute))
        OzmReadOlderLight(mIO, *light);
    else if (OzmCamera* camera = OzmCast<OzmCamera>(&attribute); camera && !OzmCast<OzmCameraStereo>(&attribute))
        OzmReadCameraFields(mIO, *camera);
    else if (!OzmCast<OzmCameraStereo>(&attribute))
        return ReadGeometryContent(attribute);
    return true;
}

void OzmReaderOzm6Impl::ExtractPrecompFile(OzmObject& object)
{
    OzmCameraStereo* stereo = OzmCast<OzmCameraStereo>(&object);
    if (!stereo || !mIO.IsBinary() || !mOptions.mExtractEmbeddedData) return;
    OzmString path = stereo->PrecompFileName.Get();
    OzmString relative = stereo->RelativePrecompFileName.Get();
    if (path.IsEmpty() || relative.IsEmpty() || !mIO.BeginFieldRead("PrecompFileContent")) return;
    const OzmString folder =
        mIO.GetMediaFolder(true, mOptions.mExtractFolder.IsEmpty() ? nullptr : mOptions.mExtractFolder.Buffer());
    bool written = false;
    // The file lands in the media folder under its base name only.
    if (!folder.IsEmpty() && mIO.ExtractEmbeddedFile(path, relative, folder.Buffer(), written, stereo))
    {
        stereo->PrecompFileName.Set(&path, eOzmString);
        stereo->RelativePrecompFileName.Set(&relative, eOzmString);
    }
    mIO.EndFieldRead();
}

bool OzmReaderOzm6Impl::ReadModelRecord(const OzmRecordHead& head)
{
    OzmDocument& document = *static_cast<OzmDocument*>(head.mContainer);
    OzmNode* node =
        OzmCast<OzmNode>(OzmCreateFromTemplate(&mManager, head.mName, head.mReferenced, OzmNode::ClassId, &mTemplates));
    if (!node) return true;
    OzmReadModelFields(mIO, *node, kModelVersion);

    const OzmString attributeName(mIO.ReadFieldString("NodeAttributeName", ""));
    // A reference counts only for a named attribute: no lookup without one.
    const OzmString referenceName(attributeName.IsEmpty() ? "" : mIO.ReadFieldString("NodeAttributeRefTo", ""));
    bool readAttributeProperties = true;
    bool create = true;
    OzmObject* referenced = nullptr;
    // The attribute the node holds once it took the one read here: a node
    // made without a referenced object held none before.
    OzmNodeAttribute* held = nullptr;
    if (!attributeName.IsEmpty() && referenceName.IsEmpty())
    {
        if (OzmObject* shared = FindRecord(attributeName.Buffer()))
        {
            // Filled by the first model that carried it.
            readAttributeProperties = false;
            create = false;
            if (OzmNodeAttribute* attribute = OzmCast<OzmNodeAttribute>(shared))
            {
                node->SetNodeAttribute(attribute);
                held = attribute;
            }
        }
    }
    else if (!attributeName.IsEmpty())
    {
        if (const OzmReferenceTable::Entry* entry = mReferences.Find(referenceName.Buffer()))
            referenced = entry->mExternal ? entry->mObject : FindRecord(referenceName.Buffer());
    }

    CameraFields camera;
    if (create)
    {
        OzmNodeAttribute* attribute = MakeAttribute(head.mSubType, attributeName.Buffer(), referenced);
        if (attribute && !ReadAttributeFields(*attribute, head.mSubType))
        {
            // A geometry whose record failed its checks.
            attribute->Destroy();
            attribute = nullptr;
        }
        if (attribute)
        {
            if (OzmCamera* read = OzmCast<OzmCamera>(attribute); read && !OzmCast<OzmCameraStereo>(attribute))
            {
                camera.mRead = true;
                camera.mPosition = Double3Of(read->Position);
                camera.mUp = Double3Of(read->UpVector);
                camera.mInterest = Double3Of(read->InterestPosition);
            }
            if (!attributeName.IsEmpty()) Store(attributeName.Buffer(), attribute);
            // One made just now belongs to no document yet.
            if (referenced)
                Connect(document, attribute);
            else
                document.RootProperty.ConnectSrcObject(attribute);
            node->SetNodeAttribute(attribute);
            held = attribute;
        }
        else
            readAttributeProperties = false;
    }

    if (head.mReferenced)
        ReadProperties(*node, !readAttributeProperties);
    else
        ReadPropertiesWith(*node, held, !readAttributeProperties);
    node->SyncPivotDataFromProperties();
    if (OzmNodeAttribute* attribute = readAttributeProperties ? node->GetNodeAttribute() : nullptr)
    {
        // Older files keep some attribute values on the node itself.
        for (OzmProperty property = attribute->RootProperty.GetFirstDescendent(); property.IsValid();
             property = attribute->RootProperty.GetNextDescendent(property))
        {
            const OzmProperty same = node->RootProperty.Find(property.GetName(), property.GetPropertyDataType());
            if (same.IsValid()) property.CopyValue(same);
        }
        ExtractPrecompFile(*attribute);
    }
    if (camera.mRead && IsProducerCamera(node->GetName()))
    {
        OzmCamera* read = node->GetCamera();
        if (read && !(Double3Of(read->Position) == camera.mPosition))
        {
            SetDouble3(read->Position, camera.mPosition);
            SetDouble3(read->UpVector, camera.mUp);
            SetDouble3(read->InterestPosition, camera.mInterest);
        }
    }
    Store(mFullName.Buffer(), node);
    Connect(document, node);
    return true;
}

bool OzmReaderOzm6Impl::ReadNodeAttributeRecord(const OzmRecordHead& head)
{
    OzmNodeAttribute* attribute =
        MakeAttribute(head.mSubType, head.mName, head.mReferenced, std::strcmp(head.mType, "Geometry") == 0);
    if (!attribute) return false;
    ReadProperties(*attribute);
    if (!ReadAttributeFields(*attribute, head.mSubType))
    {
        attribute->Destroy();
        return true;
    }
    Store(mFullName.Buffer(), attribute);
    Connect(*static_cast<OzmDocument*>(head.mContainer), attribute);
    return true;
}

// ---- Writer ------------------------------------------------------------------

void OzmWriterOzm6Impl::WriteModelRecord(OzmNode& node)
{
    if (&node == mRootNode || !OzmIsSavable(&node)) return;
    if (!WriteObjectHeader(node, "Model"))
    {
        mIO.EndFieldWrite();
        return;
    }
    mIO.BeginBlockWrite();
    mIO.WriteFieldInt("Version", kModelVersion);
    {
        OzmPivotPropertiesKept kept(node);
        node.SyncPropertiesFromPivotData(OzmPivotPropertiesKept::BeforeWrite, &kept);
        WriteObjectProperties(node);
    }
    mIO.WriteFieldInt("MultiLayer", 0);
    mIO.WriteFieldInt("MultiTake", 0);
    OzmWriteShadingAndCulling(mIO, node);
    OzmNodeAttribute* attribute = node.GetNodeAttribute();
    if (!attribute || !IsSeparateAttribute(*attribute)) WriteAttributeContent(attribute);
    mIO.EndBlockWrite();
    mIO.EndFieldWrite();
}

void OzmWriterOzm6Impl::WriteNodeAttributeRecord(OzmNodeAttribute& attribute)
{
    if (!OzmIsSavable(&attribute) || (attribute.GetNode() && !IsSeparateAttribute(attribute))) return;
    const OzmClassId geometry = mManager.FindClass("OzmGeometryBase");
    if (!WriteObjectHeader(attribute, geometry.IsValid() && attribute.Is(geometry) ? "Geometry" : "NodeAttribute"))
    {
        mIO.EndFieldWrite();
        return;
    }
    mIO.BeginBlockWrite();
    WriteObjectProperties(attribute);
    WriteAttributeContent(&attribute);
    mIO.EndBlockWrite();
    mIO.EndFieldWrite();
}

std::string OzmWriterOzm6Impl::AttributeKey(const OzmNodeAttribute& attribute)
{
    const OzmString prefixed = attribute.GetNameWithNameSpacePrefix();
    std::string key(prefixed.Buffer());
    auto found = mAttributeNames.find(key);
    if (found == mAttributeNames.end())
    {
        mAttributeNames.emplace(key, &attribute);
        return key;
    }
    if (found->second == &attribute) return key;
    // Another attribute of the same name would be taken for this one on
    // reading: this one gets a name of its own.
    for (int n = 1;; ++n)
    {
        std::string other = key + " " + std::to_string(n);
        auto taken = mAttributeNames.find(other);
        if (taken != mAttributeNames.end() && taken->second != &attribute) continue;
        if (taken == mAttributeNames.end())
        {
            mAttributeNames.emplace(other, &attribute);
            OzmString warning("Attributes sharing the name \"");
            warning += prefixed;
            warning += "\" are written under names of their own";
            mStatus.AddWarning(warning.Buffer());
        }
        return other;
    }
}

void OzmWriterOzm6Impl::WritePrecompFile(OzmCameraStereo& stereo)
{
    if (!mOptions.mEmbedded || !mIO.IsBinary()) return;
    const OzmString path = stereo.PrecompFileName.Get();
    const OzmString relative = stereo.RelativePrecompFileName.Get();
    if (path.IsEmpty() && relative.IsEmpty()) return;
    mIO.BeginFieldWrite("PrecompFileContent");
    mIO.EmbedFile(path.IsEmpty() ? relative.Buffer() : path.Buffer(), relative.Buffer(), &stereo);
    mIO.EndFieldWrite();
}

void OzmWriterOzm6Impl::WriteAttributeContent(OzmNodeAttribute* attribute)
{
    if (!attribute)
    {
        OzmWriteNullTypeFlags(mIO);
        return;
    }
    if (!OzmIsSavable(attribute)) return;
    const bool loaded = attribute->ContentIsLoaded();
    if (!loaded) attribute->ContentLoad();
    const OzmNodeAttribute::EType type = attribute->GetAttributeType();
    OzmNode* node = attribute->GetNode(0);
    const bool content = mOptions.mModel || KeptWithoutModelOption(type);
    if (!content)
        OzmWriteNullTypeFlags(mIO);
    else
        switch (type)
        {
        case OzmNodeAttribute::eNull:
            OzmWriteNullTypeFlags(mIO);
            break;
        case OzmNodeAttribute::eMarker:
        case OzmNodeAttribute::eSkeleton:
            OzmWriteTypeFlags(mIO, node);
            break;
        case OzmNodeAttribute::eCamera:
            if (node) OzmWriteCameraFields(mIO, *static_cast<OzmCamera*>(attribute));
            break;
        case OzmNodeAttribute::eCameraStereo:
            if (node)
            {
                OzmCameraStereo& stereo = *static_cast<OzmCameraStereo*>(attribute);
                OzmWriteTypeFlags(mIO, node);
                mIO.WriteFieldInt("Version", 100);
                WritePrecompFile(stereo);
                for (OzmCamera* camera : {stereo.GetLeftCamera(), stereo.GetRightCamera()})
                    if (camera && camera->GetNode(0)) OzmWriteCameraFields(mIO, *camera);
            }
            break;
        case OzmNodeAttribute::eCameraSwitcher:
            OzmWriteCameraSwitcherFields(mIO, *static_cast<OzmCameraSwitcher*>(attribute));
            break;
        case OzmNodeAttribute::eLight:
            mIO.BeginFieldWrite("TypeFlags");
            mIO.WriteValueString("Light");
            mIO.EndFieldWrite();
            mIO.WriteFieldInt("GeometryVersion", kGeometryVersion);
            break;
        default:
            // Kinds whose records are not written yet are refused before this.
            WriteGeometryContent(*attribute);
            break;
        }
    if ((content || type == OzmNodeAttribute::eLODGroup) && !WritesNoName(type))
    {
        mIO.WriteFieldString("NodeAttributeName", AttributeKey(*attribute).c_str());
        if (const OzmObject* referenced = attribute->GetReferenceTo())
        {
            auto found = mReferenceNames.find(referenced);
            if (found != mReferenceNames.end()) mIO.WriteFieldString("NodeAttributeRefTo", found->second.Buffer());
        }
    }
    if (!loaded && type != OzmNodeAttribute::eShape) attribute->ContentUnload();
}
