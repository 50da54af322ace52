#pragma once
// Version-6 document-level records for the rows of ozm6_families.cpp:
// nested documents, generic nodes, the global settings and the animation
// stacks and layers a file may have beside its takes; and the class of
// the generic records the "Objects" section reads.

#include "base/ozm_string.h"
#include "fileio/native/records/record_families.h"
#include "objects/class_id.h"

class OzmDocumentInfo;

namespace OzmVersion6Records {
// A nested document with its properties; the writer writes one record per
// savable nested document of the document.
bool ReadDocument(OzmRecordReader& reader, OzmObject*, const OzmRecordHead& head);
void WriteDocument(OzmRecordWriter& writer, OzmObject& document);
bool ReadGenericNode(OzmRecordReader& reader, OzmObject*, const OzmRecordHead& head);
void WriteGenericNode(OzmRecordWriter& writer, OzmObject& node);
// Into the read scene's own global settings; the writer writes those of a
// scene, nothing for another document.
bool ReadGlobalSettings(OzmRecordReader& reader, OzmObject*, const OzmRecordHead& head);
void WriteGlobalSettings(OzmRecordWriter& writer, OzmObject& document);
// "Version" and the property table of the current "GlobalSettings" block.
void ReadGlobalSettingsFields(OzmRecordReader& reader, OzmObject& settings);
// Stored by name for the connections, no document member.
bool ReadAnimationStack(OzmRecordReader& reader, OzmObject*, const OzmRecordHead& head);
bool ReadAnimationLayer(OzmRecordReader& reader, OzmObject*, const OzmRecordHead& head);
// A "SceneInfo" record of sub-type "UserData" becomes the information of
// the document read (others are passed over); the writer writes the
// document's information, nothing without one.
bool ReadSceneInfo(OzmRecordReader& reader, OzmObject*, const OzmRecordHead& head);
void WriteSceneInfo(OzmRecordWriter& writer, OzmObject& document);
// The "SceneInfo" field of the current block (the header summary's) as a
// new information object; null without one or for a type other than
// "UserData". The writer writes info so.
OzmDocumentInfo* ReadSceneInfoField(OzmRecordReader& reader);
void WriteSceneInfoField(OzmRecordWriter& writer, const OzmDocumentInfo& info);
}  // namespace OzmVersion6Records

// The class a generic record makes, from its type and sub-type among the
// classes under a parent. Records of one type and sub-type come in runs:
// the class is resolved once per run.
class OzmGenericRecordClass
{
public:
    // A new object of the class for the head's type and sub-type, named
    // and referencing as the head says; null when no class answers.
    OzmObject* Make(OzmRecordReader& reader, const OzmRecordHead& head, const OzmClassId& parent);
    void Clear() { *this = OzmGenericRecordClass(); }

private:
    OzmString mType;
    OzmString mSubType;
    OzmClassId mParent;
    OzmClassId mClass;
};
