#pragma once
// OzmReaderOzm6Impl: the state of one version-6 read and its sections: the
// record-name map (a record's full name, such as "Model::Box", to the
// object made from it), the model name set, the class templates of
// "Definitions", the reference table of "References", the "Objects"
// section with its dispatch, property tables of either dialect, the
// "Version5" block and "Connections" by record names. The reader driver
// (opening, summary, the order of the sections) builds on it.

#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "base/alloc.h"
#include "base/hook_new.h"
#include "base/name_set.h"
#include "base/ozm_array.h"
#include "base/ozm_string.h"
#include "fileio/native/records/attribute_names.h"
#include "fileio/native/records/geometry_records.h"
#include "fileio/native/records/property_record.h"
#include "fileio/native/records/property_template.h"
#include "fileio/native/v6/document_records.h"
#include "fileio/native/v6/ozm6_families.h"
#include "fileio/native/v6/record_name_index.h"

class OzmDocument;
class OzmDocumentInfo;
class OzmIO;
class OzmBindingTable;
class OzmIOSettings;
class OzmManager;
class OzmNodeAttribute;
class OzmObject;
class OzmProgress;
class OzmReader;
class OzmScene;
class OzmStatistics;
class OzmStatus;
class OzmMediaClip;
class OzmThumbnail;

// The "References" of one read: which object of another document (or of
// this file) each reference name stands for.
class OzmReferenceTable : public OzmHookAllocated
{
public:
    struct Entry : public OzmHookAllocated
    {
        bool mExternal = false;
        OzmString mReferenceName;
        OzmString mObjectName;
        OzmString mDocumentName;
        OzmString mDocumentPath;
        OzmObject* mObject = nullptr;
    };

    OzmReferenceTable() = default;
    ~OzmReferenceTable() { Clear(); }
    OzmReferenceTable(const OzmReferenceTable&) = delete;
    OzmReferenceTable& operator=(const OzmReferenceTable&) = delete;

    void AddEntry(bool external, const char* referenceName, const char* objectName, const char* documentName,
                  const char* documentPath);
    // The first entry of the name; null without one.
    const Entry* Find(const char* referenceName) const;
    // Gives the entries the objects of other (and of its sub-documents)
    // whose document path and prefixed name they name; external when
    // library is set or the two root documents differ.
    void Resolve(OzmDocument& reading, OzmDocument& other, bool library);
    // False while an external entry has no object.
    bool AllResolved() const;
    int GetCount() const { return mEntries.GetCount(); }
    void Clear();

private:
    void ResolveIn(OzmDocument& reading, OzmDocument& other, bool library);

    OzmArray<Entry*> mEntries;
    std::unordered_map<std::string, int, std::hash<std::string>, std::equal_to<std::string>,
                       OzmHookAllocator<std::pair<const std::string, int>>>
        mIndex;
};

class OzmReaderOzm6Impl : public OzmRecordReader, public OzmHookAllocated
{
public:
    struct Options
    {
        bool mAnimation = true;
        bool mConstraint = true;
        bool mExtractEmbeddedData = true;
        bool mGlobalSettings = true;
        bool mKeepProducerCamSrcObj = false;
        // Each object's channels are folded into the take's first layer,
        // time warps applied, as they are read.
        bool mMergeLayersAndTimeWarps = false;
        bool mStrict = true;
        // Where embedded files go; empty for the file's own media folder.
        OzmString mExtractFolder;
    };

    OzmReaderOzm6Impl(OzmIO& io, OzmManager& manager, OzmStatus& status);
    ~OzmReaderOzm6Impl() override;
    OzmReaderOzm6Impl(const OzmReaderOzm6Impl&) = delete;
    OzmReaderOzm6Impl& operator=(const OzmReaderOzm6Impl&) = delete;

    void ReadOptions(const OzmIOSettings* settings);
    Options& GetOptions() { return mOptions; }
    void SetProgress(OzmProgress* progress) { mProgress = progress; }
    void SetProgressPaused(bool paused) { mProgressPaused = paused; }

    // Starts a read into document: forgets the names, templates and
    // references of a previous one.
    void Begin(OzmDocument* document);

    // ---- Sections, in the order the driver calls them ---------------------
    void ReadDocumentName(OzmDocument& document);
    // Also resolves the entries against the manager's other documents.
    void ReadReferences(OzmDocument& document);
    void ReadDefinitions();
    void ReadObjects(OzmDocument& document);
    void ReadVersion5(OzmScene& scene);
    void ReadConnections(OzmDocument& document);
    // Binding tables whose files were extracted name the extracted files.
    void NameExtractedTableFiles();
    // Notes "Unresolved external references" (eFailure) when an external
    // entry stayed unresolved; the read goes on.
    void ReportUnresolvedReferences();
    // A nested document's members lose the document name prefix their
    // writer gave them.
    static void StripDocumentPrefixes(OzmDocument& document);
    // After the connections: clusters of "Link" fields bound to their
    // nodes, embedded shape targets completed, older skeletons fixed.
    void FinishScene(OzmScene& scene);
    // post_import.cpp: after a successful read of a scene, what the file
    // stores in an older form takes today's (producer cameras and the
    // switcher, legacy shape weights, light angles, characters, the
    // direction of constrained objects).
    void PostImport(OzmScene& scene);

    // ---- Records -------------------------------------------------------------
    // The property table of the current record; false without one. Marked
    // ("N") properties go to the node's attribute, or are passed over with
    // skipMarked.
    bool ReadProperties(OzmObject& object, bool skipMarked = false);
    void ReadRecordProperties(OzmObject& object) override { ReadProperties(object); }
    // The record's object under the record's full name ("Model::Box"),
    // which the connections name it by; the first object of a name stays.
    void KeepRecordObject(OzmObject* object) override { Store(mFullName.Buffer(), object); }
    const OzmTemplateMap* GetRecordTemplates() const override { return &mTemplates; }
    OzmScene* GetRecordScene() const override { return mScene; }
    bool ExtractsEmbeddedMedia() const override { return mOptions.mExtractEmbeddedData; }
    bool ReadsConstraints() const override { return mOptions.mConstraint; }
    // media_records.cpp: into the extraction folder, or where the embedded
    // file callback takes it.
    void ReadClipMedia(OzmMediaClip& clip, OzmString fileName, OzmString relative) override;
    OzmObject* FindKeptObject(const char* name) const override { return FindRecord(name); }
    void KeepObjectAs(const char* name, OzmObject* object) override { Store(name, object); }
    // An internal entry finds the object kept under the reference name.
    OzmObject* FindReferencedObject(const char* referenceName) const override;
    void ReadRecordPropertiesWith(OzmObject& object, OzmObject* attribute, bool skipMarked) override
    {
        ReadPropertiesWith(object, attribute, skipMarked);
    }
    void ReadPropertiesFrom(OzmIO& io, OzmObject& object) override;
    const char* GetExtractFolder() const override
    {
        return mOptions.mExtractFolder.IsEmpty() ? nullptr : mOptions.mExtractFolder.Buffer();
    }
    void KeepExtractedTableNames(OzmBindingTable& table, const OzmString& paths, const OzmString& relatives) override
    {
        mExtractedTables.push_back({&table, paths, relatives});
    }
    OzmAttributeClassMemo* GetAttributeClassMemo() override { return &mAttributeClass; }
    // The same with the node's attribute given (null: none), when the
    // caller knows it without asking the node.
    bool ReadPropertiesWith(OzmObject& object, OzmObject* attribute, bool skipMarked);

    // ---- Opening ----------------------------------------------------------------
    // One item per "ObjectType" of "Definitions" (its "Count").
    void ReadDefinitionCounts(OzmStatistics& statistics);

    // The object the record-name map holds under a full name; null for
    // none. "Model::Scene" is the read scene's root node.
    OzmObject* FindRecord(const char* fullName) const;
    OzmObject* FindRecord(std::string_view fullName) const;
    const OzmArray<OzmString*>& GetTypeNames() const { return mTypeNames; }

private:
    void ReadObject(OzmDocument& document, const char* type, const char* subType, const char* name,
                    const char* fullName, OzmObject* referenced);
    // Keeps the first object of a name.
    void Store(const char* fullName, OzmObject* object);
    void Connect(OzmDocument& document, OzmObject* object);
    void ReadTimeSettings(OzmScene& scene);
    void ReadRendererSetting(OzmScene& scene);
    // Older files connect deformers, weighted maps and camera or light
    // textures to the model: they belong to its attribute. The classes
    // are looked up once per connection section.
    struct LegacyClasses
    {
        OzmClassId mDeformer;
        OzmClassId mWeightedMap;
        OzmClassId mTexture;
        // Which of them the class last asked about is of (bits 1, 2, 4):
        // the sources of a file's connections come class after class.
        mutable OzmClassId mLastClass;
        mutable int mLastKinds = 0;
    };
    OzmObject* RetargetLegacyConnection(OzmObject* source, OzmObject* destination, const LegacyClasses& classes) const;
    void ClearTypeNames();

    OzmIO& mIO;
    OzmManager& mManager;
    OzmStatus& mStatus;
    OzmVersion6Families mFamilies;
    // The full name of the record being read.
    OzmString mFullName;
    Options mOptions;
    OzmProgress* mProgress = nullptr;
    bool mProgressPaused = true;
    OzmDocument* mDocument = nullptr;
    OzmScene* mScene = nullptr;
    OzmTemplateMap mTemplates;
    OzmArray<OzmString*> mTypeNames;
    OzmRecordNameIndex mRecords;
    OzmNameSet mModels{20, true};
    OzmReferenceTable mReferences;
    OzmDataTypeNameCache mTypeWords;
    OzmAttributeClassMemo mAttributeClass;
    OzmGenericRecordClass mGenericClass;
    // Binding tables whose files were extracted, with the names they take
    // once the connections (a media clip may set others) are read.
    struct ExtractedNames
    {
        OzmBindingTable* mTable;
        OzmString mPaths;
        OzmString mRelatives;
    };
    std::vector<ExtractedNames> mExtractedTables;
};
