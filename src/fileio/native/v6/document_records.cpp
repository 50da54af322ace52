// Version-6 document-level records: a "Version" and the properties each,
// the global settings under their own version.

#include "fileio/native/v6/document_records.h"

#include "fileio/native/codec/ozm_io.h"
#include "fileio/native/records/property_template.h"
#include "fileio/native/records/record_fields.h"
#include "fileio/native/records/scene_info_record.h"
#include "fileio/native/v6/plain_records.h"
#include "fileio/native/v6/thumbnail_records.h"
#include "objects/document.h"
#include "objects/document_info.h"
#include "objects/manager.h"
#include "platform/text_case.h"
#include "scenegraph/global_settings.h"
#include "scenegraph/scene.h"

namespace {
// Head, "Version" 100 and the properties.
void WriteVersionedRecord(OzmRecordWriter& writer, OzmObject& object, const char* type)
{
    OzmIO& io = writer.GetIO();
    // The head opens the record's field, so the function closes twice at the end: the block first,
    // then the field.
    writer.WriteRecordHead(object, type, nullptr);
    io.BeginBlockWrite();
    io.WriteFieldInt("Version", 100);
    writer.WriteRecordProperties(object);
    io.EndBlockWrite();
    io.EndFieldWrite();
}

// Makes an object of the class registered under className, reads its properties and keeps it for
// the connections. The class is looked up by name, so this code needs neither class's header. When
// the name is not registered or nothing can be created, the record is passed over without an
// error, and the callers still return true. Unlike the other records here, it reads no "Version"
// and hands the container to the creation itself.
void ReadAnimationRecord(OzmRecordReader& reader, const OzmRecordHead& head, const char* className)
{
    OzmManager& manager = reader.GetManager();
    OzmClassId classId = manager.FindClass(className);
    OzmObject* object =
        classId.IsValid() ? manager.CreateNewObjectFromClassId(classId, head.mName, head.mContainer) : nullptr;
    if (!object) return;
    reader.ReadRecordProperties(*object);
    reader.KeepRecordObject(object);
}
}  // namespace

namespace OzmVersion6Records {

bool ReadDocument(OzmRecordReader& reader, OzmObject*, const OzmRecordHead& head)
{
    OzmDocument* nested = OzmCreateFromTemplate<OzmDocument>(&reader.GetManager(), head.mName, head.mReferenced,
                                                             reader.GetRecordTemplates());
    if (!nested) return true;
    // The value is dropped: the properties are read the same way whatever version the record
    // states.
    reader.GetIO().ReadFieldInt("Version", 100);
    reader.ReadRecordProperties(*nested);
    reader.KeepRecordObject(nested);
    JoinDocument(head, nested);
    return true;
}

// Here object is the outer document, not the one to be written. Its direct sources are walked, and
// each that is a savable document gets a record. With a mesh, a savable document and an unsavable
// one as sources, one record is written. The loop does not descend, so documents inside a nested
// document are not reached from here.
void WriteDocument(OzmRecordWriter& writer, OzmObject& object)
{
    OzmDocument& document = static_cast<OzmDocument&>(object);
    const int count = document.GetSrcObjectCount();
    for (int i = 0; i < count; ++i)
    {
        OzmDocument* nested = OzmCast<OzmDocument>(document.GetSrcObject(i));
        if (nested && OzmIsSavable(nested)) WriteVersionedRecord(writer, *nested, "Document");
    }
}

bool ReadGenericNode(OzmRecordReader& reader, OzmObject*, const OzmRecordHead& head)
{
    OzmManager& manager = reader.GetManager();
    OzmClassId classId = manager.FindClass("OzmGenericNode");
    // Only the name is passed on; membership in the document comes from JoinDocument below, and
    // head.mReferenced is not used, unlike in ReadDocument.
    OzmObject* node = classId.IsValid() ? manager.CreateNewObjectFromClassId(classId, head.mName) : nullptr;
    if (!node) return true;
    reader.GetIO().ReadFieldInt("Version", 100);
    reader.ReadRecordProperties(*node);
    JoinDocument(head, node);
    reader.KeepRecordObject(node);
    return true;
}

void WriteGenericNode(OzmRecordWriter& writer, OzmObject& node)
{
    WriteVersionedRecord(writer, node, "GenericNode");
}

void ReadGlobalSettingsFields(OzmRecordReader& reader, OzmObject& settings)
{
    // The caller must have made the "GlobalSettings" block current. The version is read with the
    // number WriteGlobalSettings writes, and its value is not used.
    reader.GetIO().ReadFieldInt("Version", 1000);
    reader.ReadRecordProperties(settings);
}

bool ReadGlobalSettings(OzmRecordReader& reader, OzmObject*, const OzmRecordHead&)
{
    // The settings belong to the scene already, so the record fills them in place and creates
    // nothing. Without a scene or without settings, the fields stay unread and the result is still
    // true.
    OzmScene* scene = reader.GetRecordScene();
    if (OzmGlobalSettings* settings = scene ? scene->GetGlobalSettings() : nullptr)
        ReadGlobalSettingsFields(reader, *settings);
    return true;
}

void WriteGlobalSettings(OzmRecordWriter& writer, OzmObject& document)
{
    OzmScene* scene = OzmCast<OzmScene>(&document);
    OzmGlobalSettings* settings = scene ? scene->GetGlobalSettings() : nullptr;
    if (!settings) return;
    OzmIO& io = writer.GetIO();
    // The field is opened by name alone, without WriteRecordHead, so the record carries no object
    // name or type.
    io.BeginFieldWrite("GlobalSettings");
    io.BeginBlockWrite();
    io.WriteFieldInt("Version", 1000);
    writer.WriteRecordProperties(*settings);
    io.EndBlockWrite();
    io.EndFieldWrite();
}

bool ReadAnimationStack(OzmRecordReader& reader, OzmObject*, const OzmRecordHead& head)
{
    ReadAnimationRecord(reader, head, "OzmAnimStack");
    return true;
}

bool ReadAnimationLayer(OzmRecordReader& reader, OzmObject*, const OzmRecordHead& head)
{
    ReadAnimationRecord(reader, head, "OzmAnimLayer");
    return true;
}

bool ReadSceneInfo(OzmRecordReader& reader, OzmObject*, const OzmRecordHead& head)
{
    // The record's block is the information record's own content.
    if (OzmPlatformCompareNoCase(head.mSubType, "UserData") != 0) return true;
    // The information object is new and unnamed; the head's name is not taken over. It is filled
    // completely before the document receives it below.
    OzmDocumentInfo* info = OzmDocumentInfo::Create(&reader.GetManager(), "");
    if (!info) return true;
    OzmIO& io = reader.GetIO();
    io.ReadFieldInt("Version", 100);
    info->SetSceneThumbnail(ReadEmbeddedThumbnail(reader, io));
    OzmReadSceneInfoMetaData(io, *info);
    reader.ReadRecordProperties(*info);
    // The cast is unchecked, so the head's container must be the document being read.
    static_cast<OzmDocument*>(head.mContainer)->SetDocumentInfo(info);
    return true;
}

void WriteSceneInfo(OzmRecordWriter& writer, OzmObject& document)
{
    if (const OzmDocumentInfo* info = static_cast<OzmDocument&>(document).GetDocumentInfo())
        WriteSceneInfoField(writer, *info);
}

OzmDocumentInfo* ReadSceneInfoField(OzmRecordReader& reader)
{
    // The shared reader handles the record; the callback adds the one step that is particular to
    // this version, the thumbnail. It holds reader by reference, so it must not be kept beyond
    // this call.
    return OzmReadSceneInfoRecord(
        reader.GetIO(), reader.GetManager(), reader.GetStatus(),
        [&reader](OzmDocumentInfo& info) { info.SetSceneThumbnail(ReadEmbeddedThumbnail(reader, reader.GetIO())); });
}

void WriteSceneInfoField(OzmRecordWriter& writer, const OzmDocumentInfo& info)
{
    OzmWriteSceneInfoRecord(
        writer.GetIO(), info, [&writer](const OzmObject& object) { writer.WriteRecordProperties(object); },
        [&writer, &info] { WriteEmbeddedThumbnail(writer, info.GetSceneThumbnail()); });
}
}  // namespace OzmVersion6Records

// The members are a one-entry cache: mClass is the answer for the key made of mParent, mType and
// mSubType. Three heads under one parent with types and sub-types A/X, A/X and A/Y resolve at the
// first and third, while the second reuses the class. A class registered in mid-run is not noticed
// until the key changes or Clear is called.
OzmObject* OzmGenericRecordClass::Make(OzmRecordReader& reader, const OzmRecordHead& head, const OzmClassId& parent)
{
    if (!(mParent == parent) || mType != head.mType || mSubType != head.mSubType)
    {
        // An invalid answer is stored like a valid one, so the rest of a run with no class returns
        // null without another lookup.
        mClass = OzmResolveFileClass(&reader.GetManager(), head.mType, head.mSubType, parent);
        mParent = parent;
        mType = head.mType;
        mSubType = head.mSubType;
    }
    if (!mClass.IsValid()) return nullptr;
    // A class registered for the record builds through its nearest
    // ancestor that can.
    return OzmCreateFromTemplate(&reader.GetManager(), head.mName, head.mReferenced, mClass,
                                 reader.GetRecordTemplates());
}
