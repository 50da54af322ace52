#pragma once
// OzmWriterOzm7Impl: the state of one version-7 write and its shared record
// writers: object ids, the "Definitions" section with its property
// templates, every object's record head and "Properties70" block, the
// "Objects" section in the order of the record families (record_families.h)
// with the generic records last, and the "Connections" section. The writer
// driver (sections around these, the file itself) and the family record
// bodies build on it.
//
// Object ids are a counter in writing order: the same scene written twice
// gives the same ids. The written scene's root node is 0.
//
// A connection is written only when both of its ends have records in the
// file (or are the root node); a savable object that has none is named in
// the status as a warning, which keeps the code eSuccess.

#include <unordered_map>
#include <unordered_set>

#include "base/alloc.h"
#include "base/hook_new.h"
#include "base/ozm_array.h"
#include "base/ozm_string.h"
#include "base/ozm_types.h"
#include "fileio/native/records/object_type_table.h"
#include "fileio/native/records/scene_preparation.h"
#include "fileio/native/v7/ozm7_families.h"

class OzmCharacterPose;
class OzmControlSetPlug;
class OzmDocumentInfo;
class OzmIO;
class OzmIOSettings;
class OzmManager;
class OzmNode;
class OzmNodeAttribute;
class OzmObject;
class OzmPose;
class OzmProgress;
class OzmProperty;
class OzmPropertyTable;
class OzmSelectionNode;
class OzmSelectionSet;
class OzmStatus;
class OzmWriter;

class OzmWriterOzm7Impl : public OzmRecordWriter, public OzmHookAllocated
{
public:
    // The writer's options; every one is on unless the settings say otherwise.
    struct Options
    {
        bool mModel = true;
        bool mCharacter = true;
        bool mConstraint = true;
        // Media files go into the records that can carry them.
        bool mEmbedMedia = false;
        // The year of the export version name ("OZM201400" gives 2014).
        int mExportVersion = 2020;
    };

    OzmWriterOzm7Impl(OzmIO& io, OzmManager& manager, OzmStatus& status);
    ~OzmWriterOzm7Impl() override = default;
    OzmWriterOzm7Impl(const OzmWriterOzm7Impl&) = delete;
    OzmWriterOzm7Impl& operator=(const OzmWriterOzm7Impl&) = delete;

    // Reads the options below "Export|AdvOptGrp|Ozm|"; null keeps the defaults.
    void ReadOptions(const OzmIOSettings* settings);
    Options& GetOptions() { return mOptions; }
    int GetExportYear() const override { return mOptions.mExportVersion; }
    // The record families this writer writes.
    const OzmRecordFamilies& GetFamilies() const { return mFamilies; }
    // Not owned. Each object's properties advance it by one step.
    void SetProgress(OzmProgress* progress) { mProgress = progress; }
    void SetProgressPaused(bool paused) { mProgressPaused = paused; }
    bool IsCanceled() const { return mCanceled; }
    // A record that cannot be written fails the write with its own text
    // rather than the write error's.
    void RefuseRecord(const char* text) override;
    const OzmString& GetRefusal() const { return mRefusal; }

    // Starts a write of document: forgets the ids and the definitions of a
    // previous write.
    void Begin(OzmObject* document);
    OzmObject* GetDocument() const { return mDocument; }

    // The id written for object: 0 for the written scene's root node (and
    // for null), else the next number of the counter the first time the
    // object is asked for.
    OzmInt64 ObjectId(const OzmObject* object);
    // A record carrying the object's id is in the file (or it is the root
    // node, id 0, or the written document).
    bool IsWritten(const OzmObject* object) const;
    // After the objects: every savable member of the written documents
    // that got no record and that no option leaves out is noted as skipped.
    void NoteUnwrittenMembers(OzmObject* document);
    // Sets the warning naming the skipped objects, when there are any and
    // the status holds no error.
    void ReportSkippedObjects();
    // The constrained-object references written the older way round (the
    // down-conversion's list); null or empty: none. Not owned.
    void SetReversedReferences(const OzmArray<OzmReversedReference*>* references) { mReversedList = references; }
    // The next number of the counter for an object that lives only while
    // its record is written (its address may come back for another object).
    OzmInt64 TransientObjectId() { return mNextId++; }

    // The name the "References" section gave a referenced object; the
    // reference records' writer fills these.
    void SetReferenceName(const OzmObject* object, const char* name);
    const char* GetReferenceName(const OzmObject* object) const;

    // ---- Definitions ----------------------------------------------------
    void WriteDefinitions(OzmObject* document);
    void WritePropertyTemplate(const OzmClassId& classId);
    OzmObjectTypeTable& GetObjectTypeTable() { return mTypes; }

    // ---- Object records -------------------------------------------------
    // Begins the record field and writes its head; the caller writes the
    // block and ends the field. False when the object's reference has no
    // name (the head then stops after the sub-type).
    bool WriteObjectHeader(const OzmObject* object, const char* typeName, const char* subType);
    bool WriteObjectHeaderWithType(const OzmObject* object, const char* typeName);
    bool WriteRecordHead(const OzmObject& object, const char* type, const char* subType) override
    {
        return WriteObjectHeader(&object, type, subType);
    }
    OzmInt64 RecordObjectId(const OzmObject* object) override { return ObjectId(object); }
    void WriteObjectProperties(const OzmObject* object);
    void WriteRecordProperties(const OzmObject& object) override { WriteObjectProperties(&object); }
    void WriteProperties70(const OzmObject* object);
    void WritePropertiesBlock(const OzmObject& object) override { WriteProperties70(&object); }
    void WriteProperty(const OzmProperty& property);
    // The "Objects" section: the families of the document's kind in their
    // order, each family's records in the order its objects are found.
    void WriteObjects(OzmObject* document);
    // A record of a family without a body of its own: head, the "Version"
    // of the object's family (when it has one), properties, then what that
    // family writes after them.
    void WriteSimpleRecord(OzmObject& object) override;
    // What the family of the object's class writes after its properties.
    void WriteClassContent(OzmObject& object) override;
    bool WritesModels() const override { return mOptions.mModel; }
    bool EmbedsMedia() const override { return mOptions.mEmbedMedia; }
    bool WritesCharacters() const override { return mOptions.mCharacter; }
    bool WritesConstraints() const override { return mOptions.mConstraint; }
    OzmObject* GetWrittenDocument() const override { return mDocument; }
    void AdvanceProgress(const char* name) override;

    // ---- Scene records (model_records.cpp, pose_records.cpp) -------------
    void WriteGlobalSettings(OzmObject* document);
    // Whether the main section's version puts the global settings at the
    // top level (else inside "Objects").
    bool GlobalSettingsAtTop() const;

    // ---- Connections ----------------------------------------------------
    void WriteConnections(OzmObject* document);
    void WriteObjectConnections(OzmObject* document, OzmObject* object);
    void WriteConnectionOO(OzmObject* source, OzmObject* destination);
    void WriteConnectionOP(OzmObject* document, OzmObject* source, const OzmProperty& destination);
    void WriteConnectionPO(const OzmProperty& source, OzmObject* destination);
    void WriteConnectionPP(const OzmProperty& source, const OzmProperty& destination);
    void WriteDocumentConnection(OzmObject* document, OzmObject* subDocument);

    // ---- Documents, references and scene information ------------------
    // False after a write error ("out of disk space"), or when there is no
    // document to list.
    bool WriteDocuments(OzmObject* document);
    bool WriteDocument(OzmObject* document, bool withSceneInfo);
    void WriteSceneInfo(const OzmDocumentInfo* info);
    // Names every object the document uses from other documents.
    bool WriteReferences(OzmObject* document);

    // ---- Takes -----------------------------------------------------------
    // One take per animation stack of a scene but "Default"; nothing for
    // another document.
    void WriteTakes(OzmObject* document);

private:
    using IdMap =
        std::unordered_map<const OzmObject*, OzmInt64, std::hash<const OzmObject*>, std::equal_to<const OzmObject*>,
                           OzmHookAllocator<std::pair<const OzmObject* const, OzmInt64>>>;
    using NameMap =
        std::unordered_map<const OzmObject*, OzmString, std::hash<const OzmObject*>, std::equal_to<const OzmObject*>,
                           OzmHookAllocator<std::pair<const OzmObject* const, OzmString>>>;
    using ObjectSet = std::unordered_set<const OzmObject*, std::hash<const OzmObject*>, std::equal_to<const OzmObject*>,
                                         OzmHookAllocator<const OzmObject*>>;

    // The export options let the family's records into the document.
    bool Exported(const OzmRecordFamily& family, bool scene) const;
    // Every record of the family in the document.
    void WriteFamily(OzmObject* document, const OzmRecordFamily& family, bool scene);
    void WriteConnectionComment(const OzmObject* source, const OzmObject* destination);
    // Both ends have records; otherwise the end without one is noted.
    bool BothWritten(const OzmObject* source, const OzmObject* destination);
    // Left out of the file by an export option, so never a warning.
    bool LeftOutByOption(const OzmObject* object) const;
    void NoteSkipped(const OzmObject* object);
    // The reversed reference of property, or null.
    const OzmReversedReference* ReversedOf(const OzmProperty& property) const { return mReversed.Of(property); }
    // The ids of a class root table whose locked or muted member flags are
    // set, kept for the class of the last object asked about.
    const OzmArray<int>& LockedOrMutedIds(const OzmPropertyTable* classTable);
    void PollCancel();

    OzmIO& mIO;
    OzmManager& mManager;
    OzmStatus& mStatus;
    OzmVersion7Families mFamilies;
    Options mOptions;
    OzmProgress* mProgress = nullptr;
    bool mProgressPaused = false;
    bool mCanceled = false;
    OzmString mRefusal;
    OzmObject* mDocument = nullptr;
    const OzmObject* mRootNode = nullptr;
    OzmObjectTypeTable mTypes;
    IdMap mIds;
    OzmInt64 mNextId = 1;
    NameMap mReferenceNames;
    ObjectSet mWritten;
    ObjectSet mSkippedSet;
    OzmArray<const OzmObject*> mSkipped;
    const OzmArray<OzmReversedReference*>* mReversedList = nullptr;
    OzmReversedReferenceIndex mReversed;
    const OzmPropertyTable* mLockedClass = nullptr;
    uint64_t mLockedChanges = 0;
    OzmArray<int> mLockedIds;
};
