#pragma once
// OzmReaderOzm7Impl: the state of one version-7 read and its shared record
// readers: the object-by-id maps, the property templates of "Definitions",
// the "Objects" section with its dispatch of records to their families
// (record_families.h), every record's "Properties70" block and the
// "Connections" section. The reader driver (opening, the other sections,
// the fix-ups) and the family record bodies build on it.

#include <string_view>
#include <unordered_map>

#include "base/alloc.h"
#include "base/hook_new.h"
#include "base/name_set.h"
#include "base/ozm_array.h"
#include "base/ozm_string.h"
#include "base/ozm_types.h"
#include "fileio/native/records/geometry_records.h"
#include "fileio/native/records/property_record.h"
#include "fileio/native/records/property_template.h"
#include "fileio/native/v7/ozm7_families.h"

class OzmDocumentInfo;
class OzmIO;
class OzmIOSettings;
class OzmMediaClip;
class OzmManager;
class OzmObject;
class OzmProgress;
class OzmReader;
class OzmScene;
class OzmStatistics;
class OzmStatus;
class OzmTakeInfo;

class OzmReaderOzm7Impl : public OzmRecordReader, public OzmHookAllocated
{
public:
    // The import options that decide which records are read; all on unless
    // the settings say otherwise.
    struct Options
    {
        bool mShape = true;
        bool mAnimation = true;
        bool mAudio = true;
        bool mConstraint = true;
        bool mExtractEmbeddedData = true;
        bool mKeepProducerCamSrcObj = false;
        // Where embedded files go; empty for the codec's media folder.
        OzmString mExtractFolder;
    };

    OzmReaderOzm7Impl(OzmIO& io, OzmManager& manager, OzmStatus& status);
    ~OzmReaderOzm7Impl() override;
    OzmReaderOzm7Impl(const OzmReaderOzm7Impl&) = delete;
    OzmReaderOzm7Impl& operator=(const OzmReaderOzm7Impl&) = delete;

    // Reads the options below "Import|AdvOptGrp|FileFormat|Ozm|".
    void ReadOptions(const OzmIOSettings* settings);
    Options& GetOptions() { return mOptions; }
    // The record families this reader reads.
    const OzmRecordFamilies& GetFamilies() const { return mFamilies; }
    // Not owned. Each object read advances it by one step.
    void SetProgress(OzmProgress* progress) { mProgress = progress; }
    void SetProgressPaused(bool paused) { mProgressPaused = paused; }
    bool IsCanceled() const { return mCanceled; }

    // Starts a read into document: destroys the templates of a previous
    // read and forgets its ids and type names.
    void Begin(OzmObject* document);
    // The scene being read; null when the document read is not a scene.
    OzmScene* GetScene() const { return mScene; }
    OzmScene* GetRecordScene() const override { return mScene; }

    // ---- Ids ------------------------------------------------------------
    // The first object mapped under an id wins.
    void MapObject(OzmInt64 id, OzmObject* object);
    // Id 0 is the root node of the scene being read; null for an unknown id.
    OzmObject* FindObject(OzmInt64 id) const;
    OzmObject* FindRecordObject(OzmInt64 id) const override { return FindObject(id); }
    bool IsRecordIdMapped(OzmInt64 id) const override { return mObjects.count(id) != 0; }
    void MapRecordObject(OzmInt64 id, OzmObject* object) override { MapObject(id, object); }
    const OzmTemplateMap* GetRecordTemplates() const override { return &mTemplates; }
    // Forgets object's ids (an object the read destroys).
    void UnmapObject(const OzmObject* object);
    // The id an object was read under; false when it has none.
    bool FindId(const OzmObject* object, OzmInt64& id) const;
    // Referenced objects by the name the "References" section gave them;
    // the reference records' reader fills these.
    void MapReference(const char* name, OzmObject* object);

    // ---- Definitions ----------------------------------------------------
    bool ReadDefinitions();
    // The type names of the read definitions, in file order, each once.
    const OzmArray<OzmString*>& GetTypeNames() const { return mTypeNames; }
    // One item per "ObjectType" of section 0 (type name and its "Count").
    void ReadDefinitionCounts(OzmStatistics& statistics);
    void AddTemplate(const OzmClassId& classId, OzmObject* object) { mTemplates.Add(classId, object); }
    const OzmTemplateMap& GetTemplates() const { return mTemplates; }

    // ---- Objects --------------------------------------------------------
    // False when the read was cancelled or a record made the file corrupt.
    bool ReadObjects(OzmObject* document);
    // One record whose block the codec is in; always true.
    bool ReadObject(OzmObject* container, const char* type, const char* subType, const char* name, OzmInt64 id,
                    OzmObject* referenced);
    // The body of a record of a family without one of its own: the
    // properties, then what the family of the object's class reads after
    // them. False when the object cannot be kept.
    bool ReadObjectBody(OzmObject& object, const OzmRecordHead& head);
    void ReadObjectProperties(OzmObject* object);
    void ReadRecordProperties(OzmObject& object) override { ReadObjectProperties(&object); }
    bool ReadProperties70(OzmObject* object);
    // ---- Media clips (anim_records.cpp) ------------------------------------
    // A clip's media after its properties: the embedded file extracted into
    // the media folder, then the names (the file's when extracted), and a
    // missing file looked for beside the file read.
    void ReadClipMedia(OzmMediaClip& clip, OzmString fileName, OzmString relative) override;
    bool ExtractsEmbeddedMedia() const override { return mOptions.mExtractEmbeddedData; }
    bool ReadsConstraints() const override { return mOptions.mConstraint; }
    // ---- Scene records (model_records.cpp, pose_records.cpp) -------------
    // The top-level "Switcher" block into the scene's camera switcher.
    void ReadTopLevelSwitcher(OzmObject* document);
    // Without opening: the top-level record of the current block. With it:
    // selects the main section, looks where the file's version puts the
    // record (inside "Objects" for a version without hundreds) and leaves
    // the section again.
    // True when the record was found.
    bool ReadGlobalSettings(OzmObject* settings, bool opening);

    // ---- Connections ----------------------------------------------------
    bool ReadConnections(OzmObject* document);
    // Connection records skipped because an end named an unknown id or property.
    int GetSkippedConnectionCount() const { return mSkippedConnections; }

    // ---- Documents, references and scene information ------------------
    // "Documents": the first record is target itself, the others become
    // documents created in the manager. True without the section.
    bool ReadDocuments(OzmObject* target);
    // A "SceneInfo" record of the current block; null without one.
    OzmDocumentInfo* ReadSceneInfo();
    // "References": the table that "ReferenceTo" names resolve through.
    bool ReadReferences(OzmObject* document);
    // The root node of a nested document that "Documents" mapped to id;
    // null for any other id or a record of another type.
    OzmObject* FindDocumentRoot(const char* type, OzmInt64 id) const;
    // The object a "ReferenceTo" name stands for; null when unresolved.
    OzmObject* FindReference(const char* name);
    // Notes each external reference that no document of the manager
    // resolves in the manager's user notification; answers their number.
    int ReportUnresolvedReferences();

    // ---- Takes -----------------------------------------------------------
    // Hands each selected take's information to the animation stack of its
    // name. Always true.
    bool ApplyTakeInfos(OzmObject* document, const OzmArray<OzmTakeInfo*>& takes);

    // ---- Embedded media ------------------------------------------------------
    // "Embedding": the files it carries, extracted into the media folder
    // (extractFolder, when not empty, is where that folder goes).
    bool ReadEmbedding(const char* extractFolder);
    // One "Consumers" block: each property it names now refers to the
    // file written at writtenPath.
    void ReadConsumers(const char* writtenPath);
    // The folder embedded files go to: the one set on the codec, else one
    // named after the file in extractFolder, else the codec's default
    // beside the file (none for a file read from a stream).
    OzmString ChooseMediaFolder(const char* extractFolder);

    // ---- After the sections ----------------------------------------------------
    // The fix-ups of a read scene; fileVersion is the file's version.
    void FinishScene(OzmObject* document, int fileVersion);
    // Document name prefixes left on members of nested documents are dropped.
    void StripDocumentNamePrefixes(OzmObject* document);

private:
    struct ReferenceEntry;
    using IdMap = std::unordered_map<OzmInt64, OzmObject*, std::hash<OzmInt64>, std::equal_to<OzmInt64>,
                                     OzmHookAllocator<std::pair<const OzmInt64, OzmObject*>>>;
    using ObjectMap =
        std::unordered_map<const OzmObject*, OzmInt64, std::hash<const OzmObject*>, std::equal_to<const OzmObject*>,
                           OzmHookAllocator<std::pair<const OzmObject* const, OzmInt64>>>;
    // The object of a record by its family, with the file's template
    // applied; null when nothing is made.
    OzmObject* MakeObject(const OzmRecordFamily& family, const OzmRecordHead& head);
    void NotSupported(const char* type, const char* subType);
    void ReportSkippedConnection(const char* kind, OzmInt64 source, OzmInt64 destination);
    void ClearTypeNames();

    OzmIO& mIO;
    OzmManager& mManager;
    OzmStatus& mStatus;
    OzmVersion7Families mFamilies;
    Options mOptions;
    OzmProgress* mProgress = nullptr;
    bool mProgressPaused = false;
    bool mCanceled = false;
    OzmObject* mDocument = nullptr;
    OzmScene* mScene = nullptr;
    OzmTemplateMap mTemplates;
    OzmArray<OzmString*> mTypeNames;
    IdMap mObjects;
    OzmDataTypeNameCache mTypeWords;
    ObjectMap mIds;
    OzmNameSet mReferences{16, true};
    OzmArray<ReferenceEntry*> mReferenceTable;
    // The table's entries by reference name (views of the entries' names).
    std::unordered_map<std::string_view, ReferenceEntry*, std::hash<std::string_view>, std::equal_to<std::string_view>,
                       OzmHookAllocator<std::pair<const std::string_view, ReferenceEntry*>>>
        mReferenceIndex;
    OzmArray<OzmInt64> mDocumentRootIds;
    void ClearReferenceTable();
    int mSkippedConnections = 0;
};
