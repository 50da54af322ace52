// Version-6 "Model" and "NodeAttribute" records: a node with the attribute
// its record embeds (shared between models by "NodeAttributeName"), and
// attributes without a node as records of their own.

#include <cstring>
#include <string>

#include "fileio/native/codec/ozm_io.h"
#include "fileio/native/records/attribute_fields.h"
#include "fileio/native/records/attribute_names.h"
#include "fileio/native/records/property_template.h"
#include "fileio/native/records/record_fields.h"
#include "fileio/native/v6/model_records.h"
#include "fileio/native/v6/plain_records.h"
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
#include "scenegraph/scene.h"
#include "scenegraph/skeleton.h"
#include "scenegraph/stereo_camera.h"

namespace {
// Both OzmReadModelFields and OzmBeginModelRecord get this number, so changing it affects how
// model records are read as well as how they are written.
constexpr int kModelVersion = 232;
constexpr int kGeometryVersion = 124;

// The producer cameras, whose camera fields win over their properties.
bool IsProducerCamera(const char* name)
{
    static const char* const kNames[] = {"Producer Perspective", "Producer Top",  "Producer Front", "Producer Back",
                                         "Producer Right",       "Producer Left", "Producer Bottom"};
    // Matches the whole name, case included: "Producer Top" passes, "Producer Top1" does not. The
    // name must not be null.
    for (const char* producer : kNames)
        if (std::strcmp(name, producer) == 0) return true;
    return false;
}

// An invalid property gives a default-constructed value, so callers may compare results without
// testing the property first.
OzmDouble3 Double3Of(const OzmProperty& property)
{
    OzmDouble3 value;
    if (property.IsValid()) property.Get(&value, eOzmDouble3);
    return value;
}

// Leaves an invalid property alone, so restoring a camera needs no checks at the call.
void SetDouble3(const OzmProperty& property, const OzmDouble3& value)
{
    if (property.IsValid()) OzmProperty(property).Set(&value, eOzmDouble3);
}

// The camera fields a record left, kept until its properties are read.
struct CameraFields
{
    // Stays false for a shared attribute, a failed one, a stereo camera and kinds that are no
    // camera; the vectors below have meaning when it is true.
    bool mRead = false;
    OzmDouble3 mPosition;
    OzmDouble3 mUp;
    OzmDouble3 mInterest;
};

// Kinds whose record carries no "NodeAttributeName".
bool WritesNoName(OzmNodeAttribute::EType type)
{
    // ReadModel neither looks up nor keeps an attribute under an empty name, so these kinds are
    // not shared between models that way.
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
    // Stereo cameras and camera switchers are not listed: with the option off they get "TypeFlags"
    // "Null" and no name, while a plain camera still writes its fields.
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

namespace {
// The attribute a type word makes, named without prefix, from the
// referenced object when one of its class is given; null for none.
OzmNodeAttribute* MakeAttribute(OzmRecordReader& reader, const char* type, const char* name, OzmObject* referenced,
                                bool geometryRecord = false)
{
    OzmManager& manager = reader.GetManager();
    OzmClassId classId;
    // These three words are bound to their classes before any lookup. Other words go through the
    // reader's memo when it has one, else straight to the sub-type search.
    if (std::strcmp(type, "Mesh") == 0)
        classId = OzmMesh::ClassId;
    else if (std::strcmp(type, "Nurb") == 0)
        classId = OzmNurbs::ClassId;
    else if (std::strcmp(type, "Patch") == 0)
        classId = OzmPatch::ClassId;
    else if (OzmAttributeClassMemo* memo = reader.GetAttributeClassMemo())
        classId = memo->ClassOf(manager, type);
    else
        classId = OzmNodeAttributeClassForSubType(manager, type);
    // The other geometries have records of their own (a model of their
    // type word gets its attribute through the connections).
    if (!classId.IsValid() && geometryRecord) classId = manager.FindOzmFileClass("Geometry", type);
    // ReadModel takes null as a node without an attribute and goes on; ReadNodeAttribute reports
    // false.
    if (!classId.IsValid()) return nullptr;
    bool cloned = false;
    OzmObject* made = OzmCreateFromTemplate(&manager, OzmObject::StripPrefix(name), referenced, classId,
                                            reader.GetRecordTemplates(), &cloned);
    OzmNodeAttribute* attribute = OzmCast<OzmNodeAttribute>(made);
    if (!attribute)
    {
        // The object is of another class than an attribute. It is destroyed unless it is the
        // referenced object itself, which was lent as a template and is not this function's to
        // delete.
        if (made && made != referenced) made->Destroy();
        return nullptr;
    }
    if (cloned)
    {
        // A clone starts with the referenced object's values, so these kinds are reset before the
        // record is read into them. Stereo is tested before the plain camera because a stereo
        // camera also casts to OzmCamera and would take that branch. Other kinds, a mesh for one,
        // keep what they were cloned with.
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

// The fields of the attribute's kind beside its properties; false when a
// geometry's content failed its checks.
bool ReadAttributeFields(OzmRecordReader& reader, OzmNodeAttribute& attribute, const OzmRecordHead& head)
{
    OzmIO& io = reader.GetIO();
    // The usual attribute first: a null is none of the kinds before it.
    if (attribute.GetClassId() == OzmNull::ClassId)
    {
        // The exact class comparison above is what makes this static_cast valid.
        OzmReadOlderNull(io, static_cast<OzmNull&>(attribute));
        return true;
    }
    // Null when the table has no such type word. The skeleton and marker branches need an entry
    // with a kind of zero or more; without one the attribute falls through to the later tests.
    const OzmAttributeTypeWord* entry = OzmFindAttributeTypeWord(head.mSubType);
    if (OzmSkeleton* skeleton = OzmCast<OzmSkeleton>(&attribute); skeleton && entry && entry->mKind >= 0)
    {
        // The table's number is cast directly to the enum, so the two must stay in step; the same
        // holds for markers below.
        skeleton->SetSkeletonType(OzmSkeleton::EType(entry->mKind));
        OzmReadOlderSkeleton(io, *skeleton, entry->mKind);
    }
    else if (OzmMarker* marker = OzmCast<OzmMarker>(&attribute); marker && entry && entry->mKind >= 0)
    {
        marker->SetType(OzmMarker::EType(entry->mKind));
        OzmReadOlderMarker(io, *marker);
    }
    else if (OzmCameraSwitcher* switcher = OzmCast<OzmCameraSwitcher>(&attribute))
        OzmReadCameraSwitcherFields(io, *switcher);
    else if (OzmLight* light = OzmCast<OzmLight>(&attribute))
        OzmReadOlderLight(io, *light);
    else if (OzmCamera* camera = OzmCast<OzmCamera>(&attribute); camera && !OzmCast<OzmCameraStereo>(&attribute))
        OzmReadCameraFields(io, *camera);
    else if (!OzmCast<OzmCameraStereo>(&attribute))
        return OzmVersion6Records::ReadGeometryContent(reader, attribute, head.mContainer);
    // A stereo camera gets here with no field read: its embedded file waits for
    // ExtractPrecompFile, which needs the path properties. Failure can come from
    // ReadGeometryContent alone.
    return true;
}

// A stereo camera's embedded precomposition file, into the media folder.
void ExtractPrecompFile(OzmRecordReader& reader, OzmObject& object)
{
    OzmIO& io = reader.GetIO();
    OzmCameraStereo* stereo = OzmCast<OzmCameraStereo>(&object);
    if (!stereo || !io.IsBinary() || !reader.ExtractsEmbeddedMedia()) return;
    OzmString path = stereo->PrecompFileName.Get();
    OzmString relative = stereo->RelativePrecompFileName.Get();
    // The path tests stand before BeginFieldRead, so an early return leaves no field open and the
    // EndFieldRead below pairs with a successful open.
    if (path.IsEmpty() || relative.IsEmpty() || !io.BeginFieldRead("PrecompFileContent")) return;
    const OzmString folder = io.GetExtractionFolder(true, reader.GetExtractFolder());
    bool written = false;
    // The file lands in the media folder under its base name only.
    if (!folder.IsEmpty() && io.ExtractEmbeddedFile(path, relative, folder.Buffer(), written, stereo))
    {
        // Stored after a successful extraction only; otherwise both properties keep the names they
        // were read with.
        stereo->PrecompFileName.Set(&path, eOzmString);
        stereo->RelativePrecompFileName.Set(&relative, eOzmString);
    }
    io.EndFieldRead();
}
}  // namespace

// Makes the node, reads its fields, finds or makes the attribute, then reads the properties of
// both, and joins the node to its document last. Returns true on every path, even when no node
// could be made or the geometry failed its checks.
bool OzmVersion6Records::ReadModel(OzmRecordReader& reader, OzmObject*, const OzmRecordHead& head)
{
    OzmIO& io = reader.GetIO();
    // Dereferenced without a check, so the caller must pass a document as the record's container.
    OzmDocument& document = *static_cast<OzmDocument*>(head.mContainer);
    OzmNode* node = OzmCast<OzmNode>(OzmCreateFromTemplate(&reader.GetManager(), head.mName, head.mReferenced,
                                                           OzmNode::ClassId, reader.GetRecordTemplates()));
    if (!node) return true;
    OzmReadModelFields(io, *node, kModelVersion);

    const OzmString attributeName(io.ReadFieldString("NodeAttributeName", ""));
    // A reference counts only for a named attribute: no lookup without one.
    const OzmString referenceName(attributeName.IsEmpty() ? "" : io.ReadFieldString("NodeAttributeRefTo", ""));
    // Two flags, since making and filling are separate: a shared attribute clears both, while one
    // that could not be made or failed its checks clears just this one.
    bool readAttributeProperties = true;
    bool create = true;
    OzmObject* referenced = nullptr;
    // The attribute the node holds once it took the one read here: a node
    // made without a referenced object held none before.
    OzmNodeAttribute* held = nullptr;
    // Take two models that both name "Box" with no reference. The first finds nothing kept, makes
    // the attribute and keeps it under "Box"; the second finds it, attaches it and skips the
    // filling. A name with a reference goes to the other branch and makes an attribute from the
    // referenced object without looking among the kept ones.
    if (!attributeName.IsEmpty() && referenceName.IsEmpty())
    {
        if (OzmObject* shared = reader.FindKeptObject(attributeName.Buffer()))
        {
            // Filled by the first model that carried it.
            readAttributeProperties = false;
            // Cleared before the cast: if the kept object is no attribute, the node gets none and
            // the kept entry is not replaced.
            create = false;
            if (OzmNodeAttribute* attribute = OzmCast<OzmNodeAttribute>(shared))
            {
                node->SetNodeAttribute(attribute);
                held = attribute;
            }
        }
    }
    else if (!attributeName.IsEmpty())
        referenced = reader.FindReferencedObject(referenceName.Buffer());

    CameraFields camera;
    if (create)
    {
        OzmNodeAttribute* attribute = MakeAttribute(reader, head.mSubType, attributeName.Buffer(), referenced);
        if (attribute && !ReadAttributeFields(reader, *attribute, head))
        {
            // A geometry whose record failed its checks.
            attribute->Destroy();
            // Null leads to the else branch below, which turns off reading of the attribute's
            // properties.
            attribute = nullptr;
        }
        if (attribute)
        {
            if (OzmCamera* read = OzmCast<OzmCamera>(attribute); read && !OzmCast<OzmCameraStereo>(attribute))
            {
                // Copied now because reading the record's properties further down can overwrite
                // these same three values.
                camera.mRead = true;
                camera.mPosition = Double3Of(read->Position);
                camera.mUp = Double3Of(read->UpVector);
                camera.mInterest = Double3Of(read->InterestPosition);
            }
            // Kept under the name exactly as the record spells it, the same string FindKeptObject
            // searches for. An attribute made from a reference is kept too, so a later model may
            // share it by name alone.
            if (!attributeName.IsEmpty()) reader.KeepObjectAs(attributeName.Buffer(), attribute);
            // One made just now belongs to no document yet.
            if (referenced)
                JoinDocument(head, attribute);
            else
                document.RootProperty.ConnectSrcObject(attribute);
            node->SetNodeAttribute(attribute);
            held = attribute;
        }
        else
            readAttributeProperties = false;
    }

    // A node made from a referenced one may hold an attribute already.
    reader.ReadRecordPropertiesWith(*node, head.mReferenced ? node->GetNodeAttribute() : held,
                                    !readAttributeProperties);
    // Has to follow the property reading, since the pivot data are taken from the node's
    // properties.
    node->SyncPivotDataFromProperties();
    // Null for a shared attribute, so the values on a second model's node do not overwrite what
    // the first model filled in.
    if (OzmNodeAttribute* attribute = readAttributeProperties ? node->GetNodeAttribute() : nullptr)
    {
        // Older files keep some attribute values on the node itself.
        for (OzmProperty property = attribute->RootProperty.GetFirstDescendent(); property.IsValid();
             property = attribute->RootProperty.GetNextDescendent(property))
        {
            // Name and data type must both match; a node property of the same name but another
            // type is ignored.
            const OzmProperty same = node->RootProperty.Find(property.GetName(), property.GetPropertyDataType());
            if (same.IsValid()) property.CopyValue(same);
        }
        // Comes after the property reading and the copying above, because the file paths are taken
        // from the attribute's properties.
        ExtractPrecompFile(reader, *attribute);
    }
    // The position decides for all three values. With a field position of (0, 0, 500) and a
    // property position of (0, 100, 0), position, up vector and interest all return to the fields'
    // values; with equal positions, the properties' up vector and interest stand even if they
    // differ.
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
    reader.KeepRecordObject(node);
    JoinDocument(head, node);
    return true;
}

// Reads properties before fields, the reverse of ReadModel, so a value set by both ends as the
// field left it. No producer camera step is needed here.
bool OzmVersion6Records::ReadNodeAttribute(OzmRecordReader& reader, OzmObject*, const OzmRecordHead& head)
{
    // The last argument is true for "Geometry" records and lets type words without a node
    // attribute class be looked up among the file's geometry classes.
    OzmNodeAttribute* attribute =
        MakeAttribute(reader, head.mSubType, head.mName, head.mReferenced, std::strcmp(head.mType, "Geometry") == 0);
    if (!attribute) return false;
    reader.ReadRecordProperties(*attribute);
    if (!ReadAttributeFields(reader, *attribute, head))
    {
        // Nothing has kept or joined the attribute yet, so it can be dropped here. The result is
        // still true: false is left for a type word that makes no attribute.
        attribute->Destroy();
        return true;
    }
    reader.KeepRecordObject(attribute);
    JoinDocument(head, attribute);
    return true;
}

// ---- Writer ------------------------------------------------------------------

namespace {
// The "NodeAttributeName" of an attribute: its prefixed name, made its own
// when another attribute of the write has that name already.
std::string AttributeKey(OzmRecordWriter& writer, const OzmNodeAttribute& attribute)
{
    // Without a name table the prefixed name is used as it is, with no check for duplicates.
    if (OzmAttributeNames* names = writer.GetAttributeNames()) return names->Key(attribute, writer.GetStatus());
    return std::string(attribute.GetNameWithNameSpacePrefix().Buffer());
}

// The precomposition file inside binary files when media are embedded.
void WritePrecompFile(OzmRecordWriter& writer, OzmCameraStereo& stereo)
{
    OzmIO& io = writer.GetIO();
    // Text files get no embedded content, in line with ExtractPrecompFile, which looks for it in
    // binary files alone.
    if (!writer.EmbedsMedia() || !io.IsBinary()) return;
    const OzmString path = stereo.PrecompFileName.Get();
    const OzmString relative = stereo.RelativePrecompFileName.Get();
    if (path.IsEmpty() && relative.IsEmpty()) return;
    io.BeginFieldWrite("PrecompFileContent");
    // At least one path is set here. With an empty path and a relative one of "clip.avi",
    // "clip.avi" is passed for both.
    io.EmbedFile(path.IsEmpty() ? relative.Buffer() : path.Buffer(), relative.Buffer(), &stereo);
    io.EndFieldWrite();
}

// What an attribute's record or its model's record holds after the
// properties; "TypeFlags" "Null" for none.
void WriteAttributeContent(OzmRecordWriter& writer, OzmNodeAttribute* attribute)
{
    OzmIO& io = writer.GetIO();
    if (!attribute)
    {
        OzmWriteNullTypeFlags(io);
        return;
    }
    // Writes nothing at all, not even the "Null" type flags a missing attribute gets.
    if (!OzmIsSavable(attribute)) return;
    const bool loaded = attribute->ContentIsLoaded();
    // Content that was not in memory is loaded for the writing and unloaded again at the end,
    // except for a shape's, which stays loaded.
    if (!loaded) attribute->ContentLoad();
    const OzmNodeAttribute::EType type = attribute->GetAttributeType();
    // Null for an attribute without a node. Camera and stereo camera then write no fields of their
    // own, though their name still follows.
    OzmNode* node = attribute->GetNode(0);
    const bool content = writer.WritesModels() || KeptWithoutModelOption(type);
    if (!content)
        OzmWriteNullTypeFlags(io);
    else
        switch (type)
        {
        case OzmNodeAttribute::eNull:
            OzmWriteNullTypeFlags(io);
            break;
        case OzmNodeAttribute::eMarker:
        case OzmNodeAttribute::eSkeleton:
            OzmWriteTypeFlags(io, node);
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
                WritePrecompFile(writer, stereo);
                // Left before right; an eye camera that is missing or has no node is passed over.
                for (OzmCamera* camera : {stereo.GetLeftCamera(), stereo.GetRightCamera()})
                    if (camera && camera->GetNode(0)) OzmWriteCameraFields(io, *camera);
            }
            break;
        case OzmNodeAttribute::eCameraSwitcher:
            OzmWriteCameraSwitcherFields(io, *static_cast<OzmCameraSwitcher*>(attribute));
            break;
        case OzmNodeAttribute::eLight:
            io.BeginFieldWrite("TypeFlags");
            io.WriteValueString("Light");
            io.EndFieldWrite();
            io.WriteFieldInt("GeometryVersion", kGeometryVersion);
            break;
        default:
            // Kinds whose records are not written yet are refused before this.
            OzmVersion6Records::WriteGeometryContent(writer, *attribute);
            break;
        }
    // With the model option off, a mesh ends with "TypeFlags" "Null" and no name, while a light
    // writes its fields and its name. The name is what lets ReadModel share the attribute.
    if ((content || type == OzmNodeAttribute::eLODGroup) && !WritesNoName(type))
    {
        io.WriteFieldString("NodeAttributeName", AttributeKey(writer, *attribute).c_str());
        if (const OzmObject* referenced = attribute->GetReferenceTo())
            if (const char* name = writer.ReferenceNameOf(*referenced)) io.WriteFieldString("NodeAttributeRefTo", name);
    }
    if (!loaded && type != OzmNodeAttribute::eShape) attribute->ContentUnload();
}
}  // namespace

void OzmVersion6Records::WriteModel(OzmRecordWriter& writer, OzmObject& object)
{
    OzmNode& node = static_cast<OzmNode&>(object);
    const OzmScene* scene = OzmCast<OzmScene>(writer.GetWrittenDocument());
    // Returns before anything is opened, so the root node and unsavable nodes leave no trace in
    // the file.
    if ((scene && &node == scene->GetRootNode()) || !OzmIsSavable(&node)) return;
    // Nothing is closed on this path, so OzmBeginModelRecord must leave no field or block open
    // when it returns false.
    if (!OzmBeginModelRecord(writer, node, kModelVersion, nullptr)) return;
    OzmIO& io = writer.GetIO();
    io.WriteFieldInt("MultiLayer", 0);
    io.WriteFieldInt("MultiTake", 0);
    OzmWriteShadingAndCulling(io, node);
    OzmNodeAttribute* attribute = node.GetNodeAttribute();
    // A missing attribute still goes in, to write the "Null" type flags. One with a record of its
    // own adds nothing here, not even flags.
    if (!attribute || !IsSeparateAttribute(writer.GetManager(), *attribute)) WriteAttributeContent(writer, attribute);
    io.EndBlockWrite();
    io.EndFieldWrite();
}

void OzmVersion6Records::WriteNodeAttribute(OzmRecordWriter& writer, OzmObject& object)
{
    OzmNodeAttribute& attribute = static_cast<OzmNodeAttribute&>(object);
    const OzmManager& manager = writer.GetManager();
    // An attribute its model's record already holds is skipped: a mesh on a node returns here, a
    // mesh without a node is written, and so is a boundary on a node.
    if (!OzmIsSavable(&attribute) || (attribute.GetNode() && !IsSeparateAttribute(manager, attribute))) return;
    const OzmClassId geometry = manager.FindClass("OzmGeometryBase");
    OzmIO& io = writer.GetIO();
    // The geometry class is looked up by name; should the manager not know it, the record is
    // headed "NodeAttribute".
    if (!writer.WriteRecordHead(attribute, geometry.IsValid() && attribute.Is(geometry) ? "Geometry" : "NodeAttribute",
                                nullptr))
    {
        // The field is open even when the head is refused, so it has to be closed, but no block
        // was begun.
        io.EndFieldWrite();
        return;
    }
    io.BeginBlockWrite();
    // Properties before content, the order in which ReadNodeAttribute reads them back.
    writer.WriteRecordProperties(attribute);
    WriteAttributeContent(writer, &attribute);
    io.EndBlockWrite();
    io.EndFieldWrite();
}
