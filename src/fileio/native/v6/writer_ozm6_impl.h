#pragma once
// OzmWriterOzm6Impl: the state of one version-6 write and its sections:
// "Document", "References", "Definitions" (with property templates in
// templates mode), "Objects" (nested documents, plug-in parameters, scene
// information, generic objects, global settings), the password,
// "Connections" (objects named by their record names), "Version5" and the
// header summary. Objects whose records this writer does not have yet
// make the write fail, naming their kind: a file never silently lacks them.

#include <string>
#include <unordered_map>

#include "base/alloc.h"
#include "base/hook_new.h"
#include "base/ozm_array.h"
#include "base/ozm_string.h"
#include "fileio/native/records/attribute_names.h"
#include "fileio/native/records/object_type_table.h"
#include "fileio/native/records/property_record.h"
#include "fileio/native/records/scene_preparation.h"
#include "fileio/native/records/take_infos.h"
#include "fileio/native/v6/ozm6_families.h"
#include "fileio/native/v6/plain_records.h"
#include "fileio/native/v6/property_record_cache.h"

class OzmDocument;
class OzmDocumentInfo;
class OzmIO;
class OzmPropertyTable;
class OzmBindingTable;
class OzmIOSettings;
class OzmManager;
class OzmCameraStereo;
class OzmCharacter;
class OzmCharacterPose;
class OzmControlSetPlug;
class OzmContainer;
class OzmGeometryWeightedMap;
class OzmNode;
class OzmPose;
class OzmSelectionNode;
class OzmSelectionSet;
class OzmNodeAttribute;
class OzmObject;
class OzmProgress;
class OzmScene;
class OzmStatus;
class OzmClassId;
class OzmTakeInfo;
class OzmThumbnail;
class OzmSurfaceMaterial;
class OzmFileTexture;
class OzmLayeredTexture;
class OzmVideo;
class OzmWriter;

// A member of a nested document written as a member of the written one.
struct OzmMovedMember : public OzmHookAllocated
{
    OzmObject* mObject = nullptr;
    OzmDocument* mDocument = nullptr;
    OzmString mInitialName;
    OzmString mName;
    OzmString mWrittenName;
};

class OzmWriterOzm6Impl : public OzmRecordWriter, public OzmHookAllocated
{
public:
    struct Options
    {
        bool mModel = true;
        bool mCharacter = true;
        bool mConstraint = true;
        bool mAnimation = true;
        bool mGlobalSettings = true;
        // Media and template files inside binary files.
        bool mEmbedded = false;
        // The files binding tables name are left out of the embedding.
        bool mSkipBindingFiles = false;
        // Templates mode: "Properties70", class templates in "Definitions",
        // properties at their default left out.
        bool mTemplates = false;
        // The oldest export names: smoothing by edge, as bools.
        bool mBoolSmoothing = false;
    };

    OzmWriterOzm6Impl(OzmIO& io, OzmManager& manager, OzmStatus& status);
    ~OzmWriterOzm6Impl() override
    {
        OzmClearTakeInfos(mWrittenTakes);
        RestoreDocuments();
    }
    OzmWriterOzm6Impl(const OzmWriterOzm6Impl&) = delete;
    OzmWriterOzm6Impl& operator=(const OzmWriterOzm6Impl&) = delete;

    // The options below "Export|AdvOptGrp|Ozm|"; null keeps the defaults.
    void ReadOptions(const OzmIOSettings* settings);
    Options& GetOptions() { return mOptions; }
    void SetProgress(OzmProgress* progress) { mProgress = progress; }
    // The constrained-object references the file holds the other way
    // round, for the connections. Not owned.
    void SetReversedReferences(const OzmArray<OzmReversedReference*>* references) { mReversedList = references; }

    // Every section of the main section, in order; false when one failed
    // (the status then says why).
    bool WriteSections(OzmDocument* document, const char* password);
    // The header summary as a section of its own (binary files only);
    // sets the template option of settings (may be null).
    void WriteSummary(OzmScene& scene, OzmIOSettings* settings, const char* password);

    // The members of the nested documents become members of document
    // under names that carry their documents' names; RestoreDocuments
    // gives every one back to its document under its own name.
    void FlattenDocuments(OzmDocument* document);
    void RestoreDocuments();

    // An object's property table, in the file's dialect.
    void WriteObjectProperties(const OzmObject& object);
    void WriteRecordProperties(const OzmObject& object) override { WriteObjectProperties(object); }
    // The export version the geometry records take for these files: no
    // fourth normal component, the embedded shape layout.
    int GetExportYear() const override { return 2006; }
    // The head always names the object's own type; the sub-type word is
    // not written.
    bool WriteRecordHead(const OzmObject& object, const char* type, const char*) override
    {
        return WriteObjectHeader(object, type);
    }
    bool WritesModels() const override { return mOptions.mModel; }
    // Media go inside binary files only.
    bool EmbedsMedia() const override;
    bool EmbedsBindingFiles() const override { return EmbedsMedia() && !mOptions.mSkipBindingFiles; }
    bool WritesCharacters() const override { return mOptions.mCharacter; }
    bool WritesConstraints() const override { return mOptions.mConstraint; }
    OzmObject* GetWrittenDocument() const override;
    const char* ReferenceNameOf(const OzmObject& object) const override;
    OzmAttributeNames* GetAttributeNames() override { return &mAttributeNames; }
    bool WritesEdgeSmoothingOnly() const override { return mOptions.mBoolSmoothing; }

    // plain_records.h
    void WriteSimpleRecord(OzmObject& object) override
    {
        OzmVersion6Records::WritePlainRecord(*this, mFamilies, object);
    }

private:
    using NameMap =
        std::unordered_map<const OzmObject*, OzmString, std::hash<const OzmObject*>, std::equal_to<const OzmObject*>,
                           OzmHookAllocator<std::pair<const OzmObject* const, OzmString>>>;

    // False, with the section's own error left in the status, when the
    // status holds an error.
    bool Check() const;
    // The comments that head a section of a text file: an empty line, the
    // title, the main ruler and an empty line; the takes and the version-5
    // block start at their title and the takes take the short ruler.
    void Banner(const char* title);
    void TitledRuler(const char* title, bool shortRuler);
    void WriteDocumentDescription(OzmDocument* document);
    void WriteReferences(OzmDocument* document);
    // The table of "Definitions" in writing order; false when the document
    // holds objects whose records are not written by this version yet.
    bool BuildObjectTypes(OzmDocument* document);
    bool Counted(const OzmObject* object) const;
    // Who writes the objects of a class: the generic record, a record of
    // this writer's own, the takes, the record of the object that holds
    // them, or none (refused).
    enum ERecordKind
    {
        eGeneric,
        eOwn,
        eInTakes,
        eWithOwner,
        eUnwritable
    };
    ERecordKind KindOf(const OzmClassId& classId);
    void WriteDefinitions();
    void WritePropertyTemplate(const OzmObjectTypeTable::Entry& entry);
    void WriteObjects(OzmDocument* document);
    bool WriteObjectHeader(const OzmObject& object, const char* typeName);
    void WritePropertyTable(const OzmObject& object, bool templateTable);
    void WriteConnections(OzmDocument* document);
    void WriteObjectConnections(OzmDocument* document, OzmObject& object);
    // Whether a class table holds connections of its own (then an object's
    // connections are not found in its own entries alone); remembered per
    // table until the table changes.
    bool ClassHoldsConnections(const OzmPropertyTable& classTable);
    void WriteConnect(const char* kind, const char* a, const char* b, const char* c = nullptr, const char* d = nullptr);
    // The record name a connection gives object: the written scene's root
    // node is "Model::Scene". Composed in text, which holds most names
    // without an allocation; the answer stays until text is used again.
    struct NameText
    {
        char mShort[160];
        OzmString mLong;
    };
    const char* RecordName(const OzmObject* object, NameText& text) const;
    // GetNameWithNameSpacePrefix, composed in text.
    static const char* PrefixedName(const OzmObject& object, NameText& text);
    void WriteVersion5(OzmScene& scene);
    void CollectMoves(OzmDocument* nested, OzmArray<OzmMovedMember*>& moves);

    OzmIO& mIO;
    OzmManager& mManager;
    OzmStatus& mStatus;
    OzmVersion6Families mFamilies;
    Options mOptions;
    OzmProgress* mProgress = nullptr;
    const OzmArray<OzmReversedReference*>* mReversedList = nullptr;
    OzmReversedReferenceIndex mReversed;
    bool mProgressOn = false;
    OzmDocument* mDocument = nullptr;
    OzmScene* mScene = nullptr;
    const OzmObject* mRootNode = nullptr;
    OzmObjectTypeTable mTypes;
    // The table's entries in writing order.
    OzmArray<OzmObjectTypeTable::Entry*> mOrder;
    NameMap mReferenceNames;
    OzmPropertyRecordStyle mStyle;
    OzmPropertyRecordCache mRecords;
    OzmArray<OzmMovedMember*> mMoved;
    // By class name, which stays while the class is registered (one write).
    std::unordered_map<const void*, ERecordKind, std::hash<const void*>, std::equal_to<const void*>,
                       OzmHookAllocator<std::pair<const void* const, ERecordKind>>>
        mKinds;
    OzmDocument* mFlattened = nullptr;
    // The takes of the main section, as written (take_records.h).
    OzmArray<OzmTakeInfo*> mWrittenTakes;
    // The attribute each "NodeAttributeName" written so far stands for.
    OzmAttributeNames mAttributeNames;
    struct ClassConnections
    {
        bool mChecked = false;
        bool mAny = false;
        uint64_t mChanges = 0;
    };
    std::unordered_map<const OzmPropertyTable*, ClassConnections, std::hash<const OzmPropertyTable*>,
                       std::equal_to<const OzmPropertyTable*>,
                       OzmHookAllocator<std::pair<const OzmPropertyTable* const, ClassConnections>>>
        mClassConnections;
};
