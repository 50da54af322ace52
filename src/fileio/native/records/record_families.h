#pragma once
// The record families of the "Objects" section of native files: one row
// per kind of record,
// with its type word and sub-type, the class it makes and writes, how the
// reader makes the object and reads the body, how the writer finds the
// objects and writes each record, and the file versions it covers. The
// reader's dispatch, the writer's order and the classes left to the generic
// object writer are all views of the rows, so a class is named once.
//
// Each row covers file versions. A reader or writer of another version adds
// its rows to the table: a family alike in both versions keeps one row that
// covers both, a family that differs has a row per version, and each
// version's reader and writer see only the rows that cover it. The bodies
// of a row that covers several versions reach the file through what the
// record reader and writer below share.

#include "base/ozm_array.h"
#include "base/ozm_string.h"
#include "base/ozm_types.h"
#include "fileio/native/records/geometry_records.h"
#include "objects/class_id.h"

class OzmBindingTable;
struct OzmAttributeClassMemo;
class OzmAttributeNames;
class OzmCamera;
class OzmCluster;
class OzmConstraintParent;
class OzmIO;
class OzmIOSettings;
class OzmManager;
class OzmMediaClip;
class OzmNameSet;
class OzmNode;
class OzmNull;
class OzmObject;
class OzmReader;
class OzmScene;
class OzmStatus;
class OzmTemplateMap;
class OzmTexture;
class OzmWriter;
struct OzmPivotSyncMemo;
struct OzmRecordFamily;

// The reader, and the writer, of one file that a version's rows call: the
// state every version keeps (codec, manager, status, options) and the steps
// each does in its own layout (a record's head and properties). The bodies
// of the rows are free functions over these, so a body that reads and
// writes alike in several versions serves them all.
class OzmRecordReader
{
public:
    OzmRecordReader() = default;
    OzmRecordReader(OzmIO& io, OzmManager& manager, OzmStatus& status, unsigned version)
        : mRecordIO(&io), mRecordManager(&manager), mRecordStatus(&status), mRecordVersion(version)
    {}
    virtual ~OzmRecordReader() = default;

    // The codec, manager and status of the read; only for a reader built
    // with them.
    OzmIO& GetIO() const { return *mRecordIO; }
    OzmManager& GetManager() const { return *mRecordManager; }
    OzmStatus& GetStatus() const { return *mRecordStatus; }
    // The version read: one bit of OzmRecordVersion.
    unsigned GetVersion() const { return mRecordVersion; }
    // The reader that hands "PluginParameters" records to their plug-ins;
    // without one they are passed over. Not owned.
    void SetDriver(OzmReader* driver) { mDriver = driver; }
    OzmReader* GetDriver() const { return mDriver; }
    // The import options that geometry records read.
    const OzmGeometryReadOptions& GetGeometryOptions() const { return mGeometryOptions; }

    // The properties block of the current record in the version's layout.
    // A reader whose rows never ask for it reads nothing.
    virtual void ReadRecordProperties(OzmObject& object) { (void)object; }
    // The scene being read; null when the document read is no scene.
    virtual OzmScene* GetRecordScene() const { return nullptr; }
    // The object read under a record id; null for none (and in a version
    // whose records name their objects otherwise).
    virtual OzmObject* FindRecordObject(OzmInt64 id) const
    {
        (void)id;
        return nullptr;
    }
    // Whether a record read before mapped its object under id (the root
    // node that id 0 finds is mapped by none).
    virtual bool IsRecordIdMapped(OzmInt64 id) const
    {
        (void)id;
        return false;
    }
    // Maps a record's object under its id; the first object mapped wins.
    virtual void MapRecordObject(OzmInt64 id, OzmObject* object)
    {
        (void)id;
        (void)object;
    }
    // The property templates of the file's definitions; null for none.
    virtual const OzmTemplateMap* GetRecordTemplates() const { return nullptr; }
    // The import option that extracts the files records embed.
    virtual bool ExtractsEmbeddedMedia() const { return false; }
    // The import option of constraints.
    virtual bool ReadsConstraints() const { return true; }
    // A clip's media after its properties: the embedded file extracted as
    // the import options say, then the names.
    virtual void ReadClipMedia(OzmMediaClip& clip, OzmString fileName, OzmString relative)
    {
        (void)clip;
        (void)fileName;
        (void)relative;
    }
    // A camera whose background names a file of a texture record read
    // later: the reader whose layout links them by that name gives the
    // camera the texture once every record is read; others ignore it.
    virtual void KeepCameraBackground(const char* fileName, OzmCamera& camera)
    {
        (void)fileName;
        (void)camera;
    }
    // The textures a record lists for its geometry, in record order, that
    // the geometry's texture indices count in; null in a layout whose
    // records list none.
    virtual OzmArray<OzmTexture*>* GetRecordTextures() { return nullptr; }
    // The import options of the materials and textures a record nests in
    // its geometry.
    virtual bool ReadsNestedMaterials() const { return true; }
    virtual bool ReadsNestedTextures() const { return true; }
    // The import settings of the read; null when none were given (or the
    // reader keeps them to itself).
    virtual OzmIOSettings* GetRecordSettings() const { return nullptr; }
    // Keeps the object of the record being read for the connections, in a
    // layout whose connections name objects by their record's key.
    virtual void KeepRecordObject(OzmObject* object) { (void)object; }
    // A cluster of an object record of that layout, whose indices the
    // reader checks against its geometry's points once connected.
    virtual void KeepRecordCluster(OzmCluster& cluster) { (void)cluster; }
    // A parent constraint's offset (kOzmParentOffsetCount values) that
    // belongs to its first source, which only the connections give: the
    // reader applies it once they are read.
    virtual void KeepParentOffset(OzmConstraintParent& constraint, const double* offset)
    {
        (void)constraint;
        (void)offset;
    }
    // The nodes of the records read so far by their record's key, for the
    // entries of a record that name nodes so.
    virtual void CollectRecordNodes(OzmNameSet& keys) const { (void)keys; }
    // A record names node's look-at node (or, upVector, its up-vector
    // node) by a name the reader resolves once every record is read.
    virtual void KeepTargetName(OzmNode& node, const char* name, bool upVector)
    {
        (void)node;
        (void)name;
        (void)upVector;
    }
    // The steps of a node record whose fields a layout keeps in its own
    // blocks (the legacy "Model" record): the "UserProperty" fields of
    // object, the node's own "Properties" block (a null the record made
    // for the node, attached or not; memo takes what the pivot sync back
    // needs), and the default-value channels. A reader whose rows never
    // read such records reads nothing.
    virtual void ReadRecordUserProperties(OzmObject& object) { (void)object; }
    virtual void ReadNodePropertyBlock(OzmNode& node, OzmNull* madeNull, OzmPivotSyncMemo& memo)
    {
        (void)node;
        (void)madeNull;
        (void)memo;
    }
    virtual void ReadNodeChannels(OzmNode& node) { (void)node; }
    // A node record's node once read, for the passes over the nodes in
    // record order; withMesh: the record gave it a mesh.
    virtual void KeepRecordNode(OzmNode& node, bool withMesh)
    {
        (void)node;
        (void)withMesh;
    }
    // The import option of pivots.
    virtual bool ReadsPivots() const { return true; }
    // In a layout whose records name each other by full name ("Model::Box"):
    // the object kept under a name (the record's own or one given to
    // KeepObjectAs), null for none; an object kept under a name other than
    // the record's (the first object of a name stays); the object a name of
    // the file's references stands for, null for an unknown name.
    virtual OzmObject* FindKeptObject(const char* name) const
    {
        (void)name;
        return nullptr;
    }
    virtual void KeepObjectAs(const char* name, OzmObject* object)
    {
        (void)name;
        (void)object;
    }
    virtual OzmObject* FindReferencedObject(const char* referenceName) const
    {
        (void)referenceName;
        return nullptr;
    }
    // The properties block of the current record, its marked properties
    // given to attribute (null: none) or, with skipMarked, passed over.
    virtual void ReadRecordPropertiesWith(OzmObject& object, OzmObject* attribute, bool skipMarked)
    {
        (void)attribute;
        (void)skipMarked;
        ReadRecordProperties(object);
    }
    // A properties block of io other than a record's own (no progress).
    virtual void ReadPropertiesFrom(OzmIO& io, OzmObject& object)
    {
        (void)io;
        (void)object;
    }
    // The folder extracted files go to; null for the file's media folder.
    virtual const char* GetExtractFolder() const { return nullptr; }
    // A binding table whose embedded files were extracted under these
    // names ("|" between them): the reader that keeps them gives them to
    // the table once the connections, which may name others, are read.
    virtual void KeepExtractedTableNames(OzmBindingTable& table, const OzmString& paths, const OzmString& relatives)
    {
        (void)table;
        (void)paths;
        (void)relatives;
    }
    // The attribute class of the last type word, kept from record to
    // record; null where the reader keeps none.
    virtual OzmAttributeClassMemo* GetAttributeClassMemo() { return nullptr; }

protected:
    OzmGeometryReadOptions mGeometryOptions;

private:
    OzmIO* mRecordIO = nullptr;
    OzmManager* mRecordManager = nullptr;
    OzmStatus* mRecordStatus = nullptr;
    unsigned mRecordVersion = 0;
    OzmReader* mDriver = nullptr;
};

class OzmRecordWriter
{
public:
    OzmRecordWriter() = default;
    OzmRecordWriter(OzmIO& io, OzmManager& manager, OzmStatus& status, unsigned version)
        : mRecordIO(&io), mRecordManager(&manager), mRecordStatus(&status), mRecordVersion(version)
    {}
    virtual ~OzmRecordWriter() = default;

    OzmIO& GetIO() const { return *mRecordIO; }
    OzmManager& GetManager() const { return *mRecordManager; }
    OzmStatus& GetStatus() const { return *mRecordStatus; }
    unsigned GetVersion() const { return mRecordVersion; }
    // The writer whose plug-in parameter records open a scene's "Objects";
    // none without one. Not owned.
    void SetDriver(OzmWriter* driver) { mDriver = driver; }
    OzmWriter* GetDriver() const { return mDriver; }

    // The year of the export version the geometry records take.
    virtual int GetExportYear() const { return 0; }
    // The record of an object whose family has no body of its own, in the
    // version's layout: head, the family's "Version" (when it has one),
    // properties, then what the family of the object's class writes after
    // them. A writer whose rows never ask for it writes nothing.
    virtual void WriteSimpleRecord(OzmObject& object) { (void)object; }
    // Begins the record field of object and writes its head in the
    // version's layout under the type and sub-type words; the caller
    // writes the block and ends the field. False when the head could not
    // be written whole.
    virtual bool WriteRecordHead(const OzmObject& object, const char* type, const char* subType)
    {
        (void)object;
        (void)type;
        (void)subType;
        return false;
    }
    // The id that records name object by; 0 in a version whose records
    // name their objects otherwise.
    virtual OzmInt64 RecordObjectId(const OzmObject* object)
    {
        (void)object;
        return 0;
    }
    // The properties block of the current record in the version's layout.
    virtual void WriteRecordProperties(const OzmObject& object) { (void)object; }
    // The properties block alone, no step of the progress: for what a
    // record carries beside its own object (a thumbnail, the settings).
    virtual void WritePropertiesBlock(const OzmObject& object) { (void)object; }
    // What the family of the object's class writes after its properties.
    virtual void WriteClassContent(OzmObject& object) { (void)object; }
    // The export option of geometry and other attribute content.
    virtual bool WritesModels() const { return true; }
    // The export option that puts media files into the records that can
    // carry them.
    virtual bool EmbedsMedia() const { return false; }
    // The same for the files binding tables name.
    virtual bool EmbedsBindingFiles() const { return EmbedsMedia(); }
    // The export options of characters and of the other constraints.
    virtual bool WritesCharacters() const { return true; }
    virtual bool WritesConstraints() const { return true; }
    // The document being written; null outside a write.
    virtual OzmObject* GetWrittenDocument() const { return nullptr; }
    // One step of the write's progress, for a record written without
    // properties of its own.
    virtual void AdvanceProgress(const char* name) { (void)name; }
    // A record that cannot be written fails the write with its own text.
    virtual void RefuseRecord(const char* text) { (void)text; }
    // The name the file's references give object; null for none.
    virtual const char* ReferenceNameOf(const OzmObject& object) const
    {
        (void)object;
        return nullptr;
    }
    // The names attribute records take, one attribute each; null where the
    // writer keeps none.
    virtual OzmAttributeNames* GetAttributeNames() { return nullptr; }
    // The export option of the oldest names: smoothing by edge only.
    virtual bool WritesEdgeSmoothingOnly() const { return false; }

private:
    OzmIO* mRecordIO = nullptr;
    OzmManager* mRecordManager = nullptr;
    OzmStatus* mRecordStatus = nullptr;
    unsigned mRecordVersion = 0;
    OzmWriter* mDriver = nullptr;
};

// The file versions a row covers, one bit each.
enum OzmRecordVersion : unsigned
{
    kOzmRecordV5 = 1u << 0,
    kOzmRecordV6 = 1u << 1,
    kOzmRecordV7 = 1u << 2
};

// The type word of the row that takes every type word no other row takes.
inline constexpr char kOzmAnyRecordType[] = "*";

// What the head of a record told the reader.
struct OzmRecordHead
{
    const char* mType;
    const char* mSubType;
    const char* mName;
    OzmInt64 mId;
    OzmObject* mContainer;   // the document the object joins
    OzmObject* mReferenced;  // the object the record is a reference of; null for none
};

// The body of a record, after the "Version" the row passes over, into the
// object made for it; false when the object cannot be kept (it is then
// destroyed). A row that makes nothing itself (OzmRecordMake::eByBody) gets
// a null object and answers false when the record is to be read as a
// generic object instead.
using OzmRecordReadBody = bool (*)(OzmRecordReader& reader, OzmObject* object, const OzmRecordHead& head);
// What follows the properties in a record of an object of the row's class,
// whichever row made the object; false as for a body.
using OzmRecordReadContent = bool (*)(OzmRecordReader& reader, OzmObject& object, const OzmRecordHead& head);
// The whole record of one object the row found (for OzmRecordGather::
// eDocument, the document itself).
using OzmRecordWriteBody = void (*)(OzmRecordWriter& writer, OzmObject& object);
// What follows the properties in a record of an object of the row's class.
using OzmRecordWriteContent = void (*)(OzmRecordWriter& writer, OzmObject& object);

// How the reader makes the object of a record.
enum class OzmRecordMake : unsigned char
{
    eNothing,        // the record is passed over
    eByBody,         // the body reads the whole record and makes what it keeps
    eClass,          // an object of the row's class
    eGeneric,        // the class its type and sub-type name, among all classes
    eResolved,       // the class its type and sub-type name, among the row's class and its children
    eNodeAttribute,  // the attribute class of the sub-type word, else as eResolved
    eReference       // as eClass, kept as a reference of the manager, not a member of the document
};

// Where the reader takes the record.
enum class OzmRecordScope : unsigned char
{
    eAnywhere,
    eSceneOnly,        // passed over outside a scene
    eSceneElseGeneric  // read as a generic object outside a scene
};

// The import option the record needs.
enum class OzmRecordImport : unsigned char
{
    eAlwaysRead,
    eShape,
    eAnimation,
    eAudio,
    eAnimationOrAudio
};

// The export option the family's records need.
enum class OzmRecordExport : unsigned char
{
    eAlwaysWritten,
    eModelInScene,  // in a scene, only with models
    eCharacter,
    eConstraintOrCharacter,
    eSettingsInObjects  // only when the file keeps the global settings inside "Objects"
};

// The objects the writer writes with the row, in writing order.
enum class OzmRecordGather : unsigned char
{
    eByClass,             // savable objects of the class and its children, nested documents too
    eExactClass,          // as eByClass, of the class itself
    eExactInstanceClass,  // as eByClass, whose instance class is the class
    eModels,              // a scene's nodes but its root, savable or not; another document's savable nodes
    eSceneMembers,        // the scene's own members of the class, savable or not
    eCharacterPoses,      // the scene's savable character poses
    eControlSetPlugs,     // the scene's savable control-set plugs
    eDocument,            // the document itself
    eGenericObjects,      // savable objects whose type the definitions leave to the generic writer
    eWithOwner            // none: the record of the object that holds them carries them
};

struct OzmRecordReading
{
    OzmRecordMake mMake = OzmRecordMake::eClass;
    OzmRecordScope mScope = OzmRecordScope::eAnywhere;
    OzmRecordImport mImport = OzmRecordImport::eAlwaysRead;
    // The body starts with a "Version" that nothing reads.
    bool mSkipVersion = false;
    // An application's class made instead of the row's class when it is registered.
    const char* mAppClass = nullptr;
    // Null: the properties, then the content of the object's class.
    OzmRecordReadBody mBody = nullptr;
    OzmRecordReadContent mContent = nullptr;
};

struct OzmRecordWriting
{
    // The family's place among the records of a scene and of any other
    // document, ascending; 0: not written there by this row.
    short mSceneStep = 0;
    short mDocumentStep = 0;
    OzmRecordExport mExport = OzmRecordExport::eAlwaysWritten;
    OzmRecordGather mGather = OzmRecordGather::eByClass;
    // The "Version" a plain record of an object of the class starts with; 0: none.
    int mVersion = 0;
    OzmRecordWriteBody mBody = nullptr;
    OzmRecordWriteContent mContent = nullptr;
    // The generic object writer takes the objects of the class (and of its
    // children, unless a row of theirs says otherwise).
    bool mGeneric = false;
};

struct OzmRecordFamily
{
    // The record's type word; kOzmAnyRecordType for the row of every other
    // word; null for a class that has no record of its own.
    const char* mType = nullptr;
    const char* mSubType = nullptr;  // null: any sub-type
    // The class made and written; for eResolved, the parent of the classes made.
    const char* mClass = nullptr;
    unsigned mVersions = kOzmRecordV7;
    OzmRecordReading mRead = {};
    OzmRecordWriting mWrite = {};
};

// The rows of a table that cover one version, with their classes as a
// manager knows them (an invalid id for a class the SDK does not define).
// Built once per read or write; its answers take no allocation but the
// first for each class asked about.
class OzmRecordFamilies
{
public:
    // rows should hold an any-type row that covers version; without one,
    // records of other types are read, and classes without a row are
    // written, as generic objects all the same.
    OzmRecordFamilies(const OzmRecordFamily* rows, int count, unsigned version, const OzmManager& manager);
    // A version's own rows (its overrides and additions) before the rows of
    // a base table that cover it: an own row is matched, and its class
    // found, before a base row of the same type word or class.
    OzmRecordFamilies(const OzmRecordFamily* own, int ownCount, const OzmRecordFamily* base, int baseCount,
                      unsigned version, const OzmManager& manager);
    OzmRecordFamilies(const OzmRecordFamilies&) = delete;
    OzmRecordFamilies& operator=(const OzmRecordFamilies&) = delete;

    int GetCount() const { return mRows.GetCount(); }
    // The caller keeps index within [0, count).
    const OzmRecordFamily& GetAt(int index) const { return *mRows.GetAt(index); }
    const OzmClassId& ClassOf(const OzmRecordFamily& family) const;

    // The reader's dispatch: the first row of the type word whose sub-type
    // is subType or any; the any-type row for every other record.
    const OzmRecordFamily& Find(const char* type, const char* subType) const;
    const OzmRecordFamily& GetAnyType() const { return *mAnyType; }
    // The row of a class: the row of the class or of its nearest parent
    // that has one (the first of rows of the same class).
    const OzmRecordFamily& ForClass(const OzmClassId& classId) const;
    // The writer's order: the rows that write in a scene (or in another
    // document), by step.
    void GetWriteOrder(bool scene, OzmArray<const OzmRecordFamily*>& order) const;

private:
    void AddTable(const OzmRecordFamily* rows, int count, unsigned version, const OzmManager& manager);

    // The tables the rows come from; mClasses holds a class per row of
    // each, the own table's first.
    const OzmRecordFamily* mTable = nullptr;
    int mTableCount = 0;
    const OzmRecordFamily* mBase = nullptr;
    OzmArray<const OzmRecordFamily*> mRows;
    OzmArray<OzmClassId> mClasses;
    const OzmRecordFamily* mAnyType = nullptr;
    // ForClass answers by class slot: the row's index in mRows plus one.
    mutable OzmArray<int> mByClassSlot;
    mutable unsigned mDestroyCount = 0;
};
