/*
 * Reads the sections of a version 6 file into a document, with one codec whose cursor the section
 * readers share. Definitions give the list of type names and the property templates; the object
 * pass walks that list, builds objects and stores them under their full names; the connection pass
 * finds those names again and joins the objects. Definitions must therefore come before objects,
 * and objects before connections. References to objects of other documents go through a table that
 * must be filled before the object pass asks it. A field, block or record that was entered has to
 * be left on each path out, or later lookups start from the wrong place.
 */
#include "fileio/native/v6/reader_ozm6_impl.h"

#include <array>
#include <cstring>
#include <optional>

#include "base/alloc.h"
#include "base/ozm_time.h"
#include "base/time_span.h"
#include "fileio/io_settings.h"
#include "fileio/native/codec/ozm_io.h"
#include "fileio/native/codec/ozm_io_value_decode.h"
#include "fileio/native/records/attribute_fields.h"
#include "fileio/native/records/connection_records.h"
#include "fileio/native/records/legacy_fields.h"
#include "fileio/native/records/record_fields.h"
#include "fileio/native/records/scene_info_record.h"
#include "fileio/native/v6/plain_records.h"
#include "fileio/native/v6/thumbnail_records.h"
#include "fileio/progress.h"
#include "fileio/reader.h"
#include "fileio/statistics.h"
#include "objects/criteria.h"
#include "objects/document.h"
#include "objects/document_info.h"
#include "objects/manager.h"
#include "objects/object.h"
#include "objects/referenced_document_event.h"
#include "objects/status.h"
#include "platform/text_case.h"
#include "scenegraph/global_camera_settings.h"
#include "scenegraph/global_settings.h"
#include "scenegraph/library.h"
#include "scenegraph/node.h"
#include "scenegraph/node_attribute.h"
#include "scenegraph/scene.h"

namespace {
// The first entry of the path counts as the root. A document with an empty path is its own root,
// so two documents can be compared by their roots without a special case.
OzmDocument* RootOf(OzmDocument* document)
{
    OzmArray<OzmDocument*> path;
    document->GetDocumentPathToRootDocument(path, true);
    return path.GetCount() > 0 ? path.GetAt(0) : document;
}

// The status code an earlier record left survives a record reader that
// resets it.
class StatusBracket
{
public:
    // Only an error needs keeping: a status without one is never put back.
    explicit StatusBracket(OzmStatus& status) : mStatus(status)
    {
        if (status.Error()) mSaved.emplace(status);
    }
    ~StatusBracket()
    {
        // The old error comes back only when the record ended without one. If the record set an
        // error itself, that newer one stays.
        if (mSaved && !mStatus.Error()) mStatus = *mSaved;
    }
    // A copy would put the same saved status back a second time, at the end of another scope.
    StatusBracket(const StatusBracket&) = delete;
    StatusBracket& operator=(const StatusBracket&) = delete;

private:
    OzmStatus& mStatus;
    std::optional<OzmStatus> mSaved;
};
}  // namespace

// ---- Reference table --------------------------------------------------------------

void OzmReferenceTable::AddEntry(bool external, const char* referenceName, const char* objectName,
                                 const char* documentName, const char* documentPath)
{
    // The table owns its entries and Clear deletes them. Null texts become empty strings, so later
    // comparisons need no null checks.
    Entry* entry = new Entry;
    entry->mExternal = external;
    entry->mReferenceName = referenceName ? referenceName : "";
    entry->mObjectName = objectName ? objectName : "";
    entry->mDocumentName = documentName ? documentName : "";
    entry->mDocumentPath = documentPath ? documentPath : "";
    // The position is the count before the entry is added, so this must run before Add. A repeated
    // reference name keeps its first position: with the same name at 0 and 3, Find gives entry 0,
    // though ResolveIn still fills both.
    mIndex.try_emplace(std::string(entry->mReferenceName.Buffer()), mEntries.GetCount());
    mEntries.Add(entry);
}

// A null name is looked up as the empty one. The result belongs to the table and is valid until
// Clear.
const OzmReferenceTable::Entry* OzmReferenceTable::Find(const char* referenceName) const
{
    auto found = mIndex.find(std::string(referenceName ? referenceName : ""));
    return found == mIndex.end() ? nullptr : mEntries.GetAt(found->second);
}

// Nested documents are searched before the members of this one, and a later match overwrites an
// earlier one. When two objects fit the same path and name, the outer or later object wins.
void OzmReferenceTable::ResolveIn(OzmDocument& reading, OzmDocument& other, bool library)
{
    const int count = other.GetSrcObjectCount();
    for (int i = 0; i < count; ++i)
        if (OzmDocument* inner = OzmCast<OzmDocument>(other.GetSrcObject(i))) ResolveIn(reading, *inner, library);
    const OzmString path = other.GetPathToRootDocument();
    // The flag read from the file gives way to what was found: an object under another root, or in
    // another library, is external even if the record said otherwise.
    const bool external = library || RootOf(&reading) != RootOf(&other);
    for (int i = 0; i < count; ++i)
    {
        OzmObject* object = other.GetSrcObject(i);
        if (!object) continue;
        const OzmString name = object->GetNameWithNameSpacePrefix();
        // The search does not stop at the first hit, because several entries may name the same
        // object.
        for (int e = 0; e < mEntries.GetCount(); ++e)
        {
            Entry* entry = mEntries.GetAt(e);
            if (entry->mDocumentPath == path && entry->mObjectName == name)
            {
                entry->mObject = object;
                entry->mExternal = external;
            }
        }
    }
}

// Without entries the walk through the other document's members would find nothing to fill, so it
// is spared.
void OzmReferenceTable::Resolve(OzmDocument& reading, OzmDocument& other, bool library)
{
    if (mEntries.GetCount() > 0) ResolveIn(reading, other, library);
}

// Only external entries can hold this back. A local entry has no object here, since its record is
// looked up by name among those read. An empty table counts as resolved.
bool OzmReferenceTable::AllResolved() const
{
    for (int i = 0; i < mEntries.GetCount(); ++i)
        if (mEntries.GetAt(i)->mExternal && !mEntries.GetAt(i)->mObject) return false;
    return true;
}

// Entries and index go together: the index holds positions in the entry array, which mean nothing
// once that is emptied.
void OzmReferenceTable::Clear()
{
    for (int i = 0; i < mEntries.GetCount(); ++i) delete mEntries.GetAt(i);
    mEntries.Clear();
    mIndex.clear();
}

// ---- Reader state -----------------------------------------------------------------

OzmReaderOzm6Impl::OzmReaderOzm6Impl(OzmIO& io, OzmManager& manager, OzmStatus& status)
    : OzmRecordReader(io, manager, status, kOzmRecordV6), mIO(io), mManager(manager), mStatus(status),
      mFamilies(manager)
{}

// The type names are separate heap strings, which the array of pointers does not free by itself.
OzmReaderOzm6Impl::~OzmReaderOzm6Impl()
{
    ClearTypeNames();
}

// Also run at the start of a read and of the definitions, so names from an earlier file do not
// steer the object pass of the next one.
void OzmReaderOzm6Impl::ClearTypeNames()
{
    for (int i = 0; i < mTypeNames.GetCount(); ++i) delete mTypeNames.GetAt(i);
    mTypeNames.Clear();
}

// Without settings the options keep the values they already have.
void OzmReaderOzm6Impl::ReadOptions(const OzmIOSettings* settings)
{
    if (!settings) return;
    mOptions.mAnimation = settings->GetBoolProp("Import|AdvOptGrp|FileFormat|Ozm|Animation", true);
    mOptions.mConstraint = settings->GetBoolProp("Import|AdvOptGrp|FileFormat|Ozm|Constraint", true);
    mOptions.mExtractEmbeddedData = settings->GetBoolProp("Import|AdvOptGrp|FileFormat|Ozm|ExtractEmbeddedData", true);
    mOptions.mExtractFolder = settings->GetStringProp("Import|IncludeGrp|EmbedTexture|ExtractFolder", OzmString());
    mOptions.mGlobalSettings = settings->GetBoolProp("Import|AdvOptGrp|FileFormat|Ozm|Global_Settings", true);
    mOptions.mKeepProducerCamSrcObj =
        settings->GetBoolProp("Import|AdvOptGrp|FileFormat|Ozm|KeepProducerCamSrcObj", false);
    // The setting asks for a relaxed check and the option holds the opposite: when the setting is
    // missing, the read is strict.
    mOptions.mStrict = !settings->GetBoolProp("Import|AdvOptGrp|FileFormat|Ozm|RelaxedOzmCheck", false);
    mOptions.mMergeLayersAndTimeWarps =
        settings->GetBoolProp("Import|AdvOptGrp|FileFormat|Ozm|Merge_Layer_and_Timewarp", false);
    // The geometry switches share one path prefix, so the names below are given without it; "Link"
    // becomes "Import|AdvOptGrp|FileFormat|Ozm|Link".
    auto option = [settings](const char* name, bool fallback) {
        OzmString path("Import|AdvOptGrp|FileFormat|Ozm|");
        path += name;
        return settings->GetBoolProp(path.Buffer(), fallback);
    };
    OzmGeometryReadOptions& g = mGeometryOptions;
    // Taken from the reader's own options, so the strict option has to be set before this line.
    g.mStrict = mOptions.mStrict;
    g.mLink = option("Link", true);
    g.mShape = option("Shape", true);
    g.mNormal = option("LayerElementNormal", true);
    g.mBinormal = option("LayerElementBinormal", true);
    g.mTangent = option("LayerElementTangent", true);
    g.mVertexColor = option("LayerElementVertexColor", true);
    g.mPolygroup = option("LayerElementPolygroup", true);
    g.mSmoothing = option("LayerElementSmoothing", true);
    g.mUserData = option("LayerElementUserData", true);
    g.mVisibility = option("LayerElementVisibility", true);
    g.mEdgeCrease = option("LayerElementEdgeCrease", true);
    g.mVertexCrease = option("LayerElementVertexCrease", true);
    g.mHole = option("LayerElementHole", true);
    g.mLegacyShapeNormals = option("CalculateLegacyShapeNormal", true);
}

void OzmReaderOzm6Impl::FinishScene(OzmScene& scene)
{
    OzmBindLinkClusters(&scene);
    // Shapes are completed only when the options asked for them to be read.
    if (mGeometryOptions.mShape) OzmCompleteShapes(&scene, mStatus, mGeometryOptions);
    OzmFixOlderSkeletonInheritType(&scene);
}

// Drops what an earlier read left, while the options stay. The scene pointer is null when the
// document is no scene, and the object pass and the name lookup both depend on that.
void OzmReaderOzm6Impl::Begin(OzmDocument* document)
{
    mDocument = document;
    mScene = OzmCast<OzmScene>(document);
    mTemplates.Clear();
    mRecords.Clear();
    mModels.Clear();
    mReferences.Clear();
    ClearTypeNames();
    mGenericClass.Clear();
}

// A string view must not be built from a null pointer, so null is answered here.
OzmObject* OzmReaderOzm6Impl::FindRecord(const char* fullName) const
{
    return fullName ? FindRecord(std::string_view(fullName)) : nullptr;
}

// In a scene, "Model::Scene" stands for the root node and is tested before the stored records, so
// a record of that name cannot hide the root. Elsewhere it is an ordinary name.
OzmObject* OzmReaderOzm6Impl::FindRecord(std::string_view fullName) const
{
    if (mScene && fullName == "Model::Scene") return mScene->GetRootNode();
    return mRecords.Find(fullName);
}

// A null object is ignored, so the callers need no test. A null name is stored as the empty one.
void OzmReaderOzm6Impl::Store(const char* fullName, OzmObject* object)
{
    if (!object) return;
    const std::string_view name(fullName ? fullName : "");
    mRecords.Add(name, object);
}

// A body reader may have connected the object already; the test keeps it from becoming a member
// twice.
void OzmReaderOzm6Impl::Connect(OzmDocument& document, OzmObject* object)
{
    if (object && !document.RootProperty.IsConnectedSrcObject(object)) document.RootProperty.ConnectSrcObject(object);
}

// ---- Document, references, definitions ---------------------------------------------

void OzmReaderOzm6Impl::ReadDocumentName(OzmDocument& document)
{
    if (!OzmEnterRecord(mIO, "Document")) return;
    // A record without the field gives the document an empty name.
    OzmString name(mIO.ReadFieldString("Name", ""));
    document.SetInitialName(name.Buffer());
    document.SetName(name.Buffer());
    OzmLeaveRecord(mIO);
}

namespace {
// Follows a chain of nested "Document" fields: the names in order.
void ReadDocumentChain(OzmIO& io, OzmArray<OzmString*>& names)
{
    // Bounds the nesting that is followed, so the number of open levels does not depend on the
    // file alone.
    constexpr int kMaxDepth = 64;
    int entered = 0;
    // The depth is tested before the field is begun. At the limit no further field is opened, and
    // the count still equals the number of levels to close.
    while (entered < kMaxDepth && io.BeginFieldRead("Document"))
    {
        OzmString* name = new OzmString(io.ReadValueString());
        if (!io.BeginBlockRead())
        {
            // A field without a block has no open level to count, so its name is dropped and the
            // field closed on the spot. The loop after this one closes only the counted levels.
            delete name;
            io.EndFieldRead();
            break;
        }
        names.Add(name);
        ++entered;
    }
    // Levels close from the innermost outwards, the block before the field that holds it.
    for (int i = 0; i < entered; ++i)
    {
        io.EndBlockRead();
        io.EndFieldRead();
    }
}

// Joins the first count names only. For A, B, C a count of 2 gives "A::B", and a count of 0 gives
// an empty string.
OzmString JoinChain(const OzmArray<OzmString*>& names, int count)
{
    OzmString joined;
    for (int i = 0; i < count; ++i)
    {
        if (i) joined += "::";
        joined += *names.GetAt(i);
    }
    return joined;
}

// Leaves the array empty, so the caller can use it again for the next record.
void FreeChain(OzmArray<OzmString*>& names)
{
    for (int i = 0; i < names.GetCount(); ++i) delete names.GetAt(i);
    names.Clear();
}
}  // namespace

// Works in three steps: file records are announced as events, reference records fill the table,
// and the table is then matched against the manager's other documents. The last step must run
// before the object pass, which takes external objects from the table.
void OzmReaderOzm6Impl::ReadReferences(OzmDocument& document)
{
    if (!OzmEnterRecord(mIO, "References")) return;
    OzmArray<OzmString*> chain;
    while (mIO.BeginFieldRead("FilePathUrl"))
    {
        OzmString url(mIO.ReadValueString());
        if (mIO.BeginBlockRead())
        {
            OzmString kind(mIO.ReadFieldString("ObjectType", ""));
            ReadDocumentChain(mIO, chain);
            const int count = chain.GetCount();
            if (count > 0)
            {
                // The last name is the referenced document and those before it are its path. A
                // chain A, B, C announces C with the path "A::B"; a single name has an empty path.
                const OzmString path = JoinChain(chain, count - 1);
                OzmEventReferencedDocument event(chain.GetAt(count - 1)->Buffer(), kind.Buffer(), path.Buffer(),
                                                 url.Buffer());
                document.Emit(event);
            }
            FreeChain(chain);
            mIO.EndBlockRead();
        }
        mIO.EndFieldRead();
    }
    while (mIO.BeginFieldRead("Reference"))
    {
        OzmString referenceName(mIO.ReadValueString());
        // The word follows the reference name among the field's values, so the name must be read
        // first. Any other word makes the entry local.
        const bool external = std::strcmp(mIO.ReadValueString(), "External") == 0;
        if (mIO.BeginBlockRead())
        {
            OzmString objectName(mIO.ReadFieldString("Object", ""));
            ReadDocumentChain(mIO, chain);
            // Here the whole chain is the path, since it leads to the document that holds the
            // object. A chain A, B is entered with the document name "A" and the path "A::B",
            // which is later compared with the other document's path to its root.
            const OzmString path = JoinChain(chain, chain.GetCount());
            mReferences.AddEntry(external, referenceName.Buffer(), objectName.Buffer(),
                                 chain.GetCount() > 0 ? chain.GetAt(0)->Buffer() : "", path.Buffer());
            FreeChain(chain);
            mIO.EndBlockRead();
        }
        mIO.EndFieldRead();
    }
    OzmLeaveRecord(mIO);

    // The entries take the objects of the manager's other documents.
    if (mReferences.GetCount() == 0) return;
    OzmDocument* ownRoot = RootOf(&document);
    const bool readingLibrary = document.Is(OzmLibrary::ClassId);
    for (int i = 0; i < mManager.GetDocumentCount(); ++i)
    {
        OzmDocument* other = OzmCast<OzmDocument>(mManager.GetDocument(i));
        if (!other || other == &document) continue;
        // A document under another root is searched as a foreign one. Under the same root, only a
        // library read can take from a sibling library, and the manager's root, system and user
        // libraries are left out.
        if (RootOf(other) != ownRoot)
            mReferences.Resolve(document, *other, false);
        else if (readingLibrary && other->Is(OzmLibrary::ClassId) && other != mManager.GetRootLibrary() &&
                 other != mManager.GetSystemLibrary() && other != mManager.GetUserLibrary())
            mReferences.Resolve(document, *other, true);
    }
}

// To be called once the references have been matched. Entries that stayed local do not count as
// missing.
void OzmReaderOzm6Impl::ReportUnresolvedReferences()
{
    if (!mReferences.AllResolved()) mStatus.SetCode(OzmStatus::eFailure, "Unresolved external references");
}

// The names are cleared before the section is looked for. A file without definitions therefore
// leaves an empty list, and the object pass then visits no records.
void OzmReaderOzm6Impl::ReadDefinitions()
{
    ClearTypeNames();
    if (!OzmEnterRecord(mIO, "Definitions")) return;
    mIO.ReadFieldInt("Version", 0);
    while (mIO.BeginFieldRead("ObjectType"))
    {
        const char* word = mIO.ReadValueString();
        // Characters are stored as constraint records.
        OzmString type(std::strcmp(word, "Character") == 0 ? "Constraint" : word);
        // A type is listed once. With both "Character" and "Constraint" in the file, the second to
        // come is passed over together with its templates, as both are the same type here.
        bool known = false;
        for (int i = 0; i < mTypeNames.GetCount() && !known; ++i) known = *mTypeNames.GetAt(i) == type;
        if (known)
        {
            mIO.EndFieldRead();
            continue;
        }
        // Added before the block is tried, so records of a type without a block are still read.
        mTypeNames.Add(new OzmString(type));
        if (mIO.BeginBlockRead())
        {
            while (mIO.BeginFieldRead("PropertyTemplate"))
            {
                OzmString className(mIO.ReadValueString());
                if (mIO.BeginBlockRead())
                {
                    OzmClassId classId = mManager.FindClass(className.Buffer());
                    // A class the manager does not know gives no template, but the block was
                    // entered and is still closed below.
                    OzmObject* templateObject =
                        classId.IsValid() ? OzmCreateTemplateObject(&mManager, classId) : nullptr;
                    if (templateObject)
                    {
                        // The template object is kept only when its properties could be read.
                        // Otherwise no one else holds it, so it is destroyed here.
                        if (ReadProperties(*templateObject))
                            mTemplates.Add(classId, templateObject);
                        else
                            templateObject->Destroy();
                    }
                    mIO.EndBlockRead();
                }
                mIO.EndFieldRead();
            }
            mIO.EndBlockRead();
        }
        mIO.EndFieldRead();
    }
    OzmLeaveRecord(mIO);
}

// Gives the types as the file writes them, "Character" included, and leaves the reader's own type
// list alone. A type without a block is reported with a count of 0.
void OzmReaderOzm6Impl::ReadDefinitionCounts(OzmStatistics& statistics)
{
    if (!OzmEnterRecord(mIO, "Definitions")) return;
    mIO.ReadFieldInt("Version", 0);
    while (mIO.BeginFieldRead("ObjectType"))
    {
        OzmString type(mIO.ReadValueString());
        int count = 0;
        if (mIO.BeginBlockRead())
        {
            count = mIO.ReadFieldInt("Count", 0);
            mIO.EndBlockRead();
        }
        statistics.AddItem(type.Buffer(), count);
        mIO.EndFieldRead();
    }
    OzmLeaveRecord(mIO);
}

// ---- Objects ------------------------------------------------------------------------

bool OzmReaderOzm6Impl::ReadProperties(OzmObject& object, bool skipMarked)
{
    // For a node the attribute is offered as a second target, so one table can fill properties of
    // both. Other objects are read with none.
    OzmObject* attribute = nullptr;
    if (const OzmNode* node = OzmCast<OzmNode>(&object)) attribute = node->GetNodeAttribute();
    return ReadPropertiesWith(object, attribute, skipMarked);
}

bool OzmReaderOzm6Impl::ReadPropertiesWith(OzmObject& object, OzmObject* attribute, bool skipMarked)
{
    if (mProgress && !mProgressPaused) mProgress->Update(1.0f, object.GetName());
    OzmPropertyReadTarget target;
    target.mSkipMarked = skipMarked;
    // An object that is its own attribute must not be given as a second target as well.
    if (attribute != &object) target.mAttribute = attribute;
    return OzmReadPropertyTable(mIO, object, mStatus, &mTypeWords, target);
}

// Reads from another codec with the same status and type words, but without progress, attribute or
// marked properties.
void OzmReaderOzm6Impl::ReadPropertiesFrom(OzmIO& io, OzmObject& object)
{
    OzmReadPropertyTable(io, object, mStatus, &mTypeWords);
}

// An external entry gives the object found in another document, which is null while unresolved. A
// local entry is looked up among the records read so far, and an unknown name gives null.
OzmObject* OzmReaderOzm6Impl::FindReferencedObject(const char* referenceName) const
{
    const OzmReferenceTable::Entry* entry = mReferences.Find(referenceName);
    if (!entry) return nullptr;
    return entry->mExternal ? entry->mObject : FindRecord(referenceName);
}

void OzmReaderOzm6Impl::ReadObjects(OzmDocument& document)
{
    if (!OzmEnterRecord(mIO, "Objects")) return;
    // The records of all listed types are counted first, so that the name table gets its room once
    // instead of growing during the pass.
    size_t records = 0;
    for (int t = 0; t < mTypeNames.GetCount(); ++t)
        records += size_t(mIO.GetFieldInstanceCount(mTypeNames.GetAt(t)->Buffer()));
    mRecords.Reserve(records);
    OzmString fullName;
    OzmString subType;
    // Records are taken type by type in the order of the definitions, not in the order of the
    // file. What one record can find by name depends on this order.
    for (int t = 0; t < mTypeNames.GetCount(); ++t)
    {
        const char* type = mTypeNames.GetAt(t)->Buffer();
        while (mIO.BeginFieldRead(type))
        {
            fullName = mIO.ReadValueString();
            subType = mIO.ReadValueString();
            OzmObject* referenced = nullptr;
            // The full name and subtype must be read before this, as values are taken in order.
            // The word "ReferenceTo" is optional, and only after it does a reference name follow.
            if (mIO.GetRemainingValueCount() > 0 && std::strcmp(mIO.ReadValueString(), "ReferenceTo") == 0)
            {
                OzmString referenceName(mIO.ReadValueString());
                // A local reference finds its object only if that record was stored earlier in
                // this pass. Otherwise the record is read with no referenced object.
                if (const OzmReferenceTable::Entry* entry = mReferences.Find(referenceName.Buffer()))
                    referenced = entry->mExternal ? entry->mObject : FindRecord(entry->mObjectName.Buffer());
            }
            if (mIO.BeginBlockRead())
            {
                ReadObject(document, type, subType.Buffer(), OzmObject::StripPrefix(fullName.Buffer()),
                           fullName.Buffer(), referenced);
                mIO.EndBlockRead();
            }
            mIO.EndFieldRead();
        }
    }
    OzmLeaveRecord(mIO);
}

void OzmReaderOzm6Impl::ReadObject(OzmDocument& document, const char* type, const char* subType, const char* name,
                                   const char* fullName, OzmObject* referenced)
{
    // Bound to the scope, so an error from an earlier record survives whichever return is taken
    // below.
    StatusBracket bracket(mStatus);
    mFullName = fullName;
    const OzmRecordHead head{type, subType, name, 0, &document, referenced};
    const OzmRecordFamily& family = mFamilies.Find(type, subType);
    // Outside a scene, records of scene kinds are passed over or read as
    // generic objects, as their row says.
    const bool outsideScene = !mScene && family.mRead.mScope != OzmRecordScope::eAnywhere;
    if (outsideScene && family.mRead.mScope == OzmRecordScope::eSceneOnly) return;
    // The plainest parent for a generic class; a row that resolves to a class of its own replaces
    // it below.
    OzmClassId parent = OzmObject::ClassId;
    if (!outsideScene)
    {
        switch (family.mRead.mMake)
        {
        case OzmRecordMake::eNothing:
            // Nothing has to be skipped by hand: the caller closes the block, and the cursor moves
            // on to the next record.
            return;
        case OzmRecordMake::eByBody:
            // A body that declines leaves the record to the generic reader.
            if (family.mRead.mBody && family.mRead.mBody(*this, nullptr, head)) return;
            break;
        case OzmRecordMake::eClass:
            // As with the body readers, a false result lets the record go on to the generic
            // reader.
            if (OzmVersion6Records::ReadClassRecord(*this, mFamilies, family, head)) return;
            break;
        case OzmRecordMake::eResolved:
            // The record is still read generically, but its class is made under the one the row
            // names. An invalid class leaves the plain parent.
            if (mFamilies.ClassOf(family).IsValid()) parent = mFamilies.ClassOf(family);
            break;
        default:
            break;
        }
    }
    // Reached by records that were declined, that have a row without a reader of its own, or that
    // lie outside a scene and may be read there.
    OzmObject* object = mGenericClass.Make(*this, head, parent);
    if (!object) return;
    ReadProperties(*object);
    // Stored under the full name with its prefix, because the connection records name their ends
    // in that form.
    Store(fullName, object);
    Connect(document, object);
}

// ---- Version 5 block ------------------------------------------------------------------

void OzmReaderOzm6Impl::ReadTimeSettings(OzmScene& scene)
{
    OzmGlobalSettings* settings = scene.GetGlobalSettings();
    // The settings are tested first: were the record entered before a return for null settings, it
    // would stay open.
    if (!settings || !OzmEnterRecord(mIO, "Settings")) return;
    // The fallback "0.0" is also what a file without the field gives, so both cases go on to the
    // numeric mode.
    const char* frameRate = mIO.ReadFieldString("FrameRate", "0.0");
    if (std::strcmp(frameRate, "0.0") == 0)
    {
        // Older files give the mode by its code.
        if (mIO.BeginFieldRead("TimeMode"))
        {
            settings->SetTimeMode(OzmTimeModeFromCode(mIO.ReadValueInt()));
            mIO.EndFieldRead();
        }
    }
    else if (std::strcmp(OzmTimeModeName(int(settings->GetTimeMode())), frameRate) != 0)
        // The global settings record gave the mode already when it has the
        // same name (the default mode is written as its rate).
        settings->SetTimeMode(OzmTimeModeFromName(frameRate));
    // As for the mode: a protocol the record gave already stays as it is.
    const int protocol = mIO.ReadFieldInt("TimeFormat", int(settings->GetTimeProtocol()));
    if (protocol != int(settings->GetTimeProtocol())) settings->SetTimeProtocol(OzmTime::EProtocol(protocol));
    settings->SetSnapOnFrameMode(mIO.ReadFieldInt("SnapOnFrames", settings->GetSnapOnFrameMode()));
    const OzmInt64 start = mIO.ReadFieldInt64("TimeLineStartTime", 0);
    // A missing stop time is one second. With neither field in the file, the span runs from 0 to
    // one second of ticks.
    const OzmInt64 stop = mIO.ReadFieldInt64("TimeLineStopTime", OzmTime::kTicksPerSecond);
    settings->SetTimelineDefaultTimeSpan(OzmTimeSpan(OzmTime(start), OzmTime(stop)));
    // Read before the markers are removed, because the fallback is the current marker of the
    // settings as they stand.
    const int current = mIO.ReadFieldInt("ReferenceTimeIndex", settings->GetCurrentTimeMarker());
    settings->RemoveAllTimeMarkers();
    while (mIO.BeginFieldRead("TimeMarker"))
    {
        OzmGlobalSettings::TimeMarker marker;
        marker.mName = OzmObject::StripPrefix(mIO.ReadValueString());
        // A marker without a block has no time or loop flag and is not added.
        if (mIO.BeginBlockRead())
        {
            marker.mTime = mIO.ReadFieldTime("Time");
            marker.mLoop = mIO.ReadFieldInt("Loop", 0) != 0;
            mIO.EndBlockRead();
            settings->AddTimeMarker(marker);
        }
        mIO.EndFieldRead();
    }
    // The index is checked against the markers really added. With two markers, 0 and 1 are taken,
    // while -1 and 2 leave the current marker as it is.
    if (settings->GetTimeMarkerCount() > 0 && current >= 0 && current < settings->GetTimeMarkerCount())
        settings->SetCurrentTimeMarker(current);
    OzmLeaveRecord(mIO);
}

void OzmReaderOzm6Impl::ReadRendererSetting(OzmScene& scene)
{
    // May be null. The camera settings of the scene are then still filled, and only the copy in
    // the global settings is left out.
    OzmGlobalSettings* settings = scene.GetGlobalSettings();
    if (!OzmEnterRecord(mIO, "RendererSetting")) return;
    OzmGlobalCameraSettings& cameras = scene.GlobalCameraSettings();
    if (mIO.BeginFieldRead("DefaultCamera"))
    {
        // The prefix comes off before the mapping, which works on the bare camera name.
        const OzmString name = OzmMapDefaultCameraName(OzmObject::StripPrefix(mIO.ReadValueString()));
        mIO.EndFieldRead();
        if (settings) settings->SetDefaultCamera(name.Buffer());
        cameras.SetDefaultCamera(name.Buffer());
    }
    // A missing field gives back the mode already set, so it does not change.
    const int mode = mIO.ReadFieldInt("DefaultViewingMode", int(cameras.GetDefaultViewingMode()));
    cameras.SetDefaultViewingMode(OzmGlobalCameraSettings::EViewingMode(mode));
    OzmLeaveRecord(mIO);
}

// Its parts are nested records, found only while "Version5" is entered. The time settings compare
// with what the global settings record gave, so that record has to be read before this block.
void OzmReaderOzm6Impl::ReadVersion5(OzmScene& scene)
{
    if (!OzmEnterRecord(mIO, "Version5")) return;
    OzmReadSceneEnvironment(mIO, scene);
    ReadTimeSettings(scene);
    ReadRendererSetting(scene);
    OzmLeaveRecord(mIO);
}

// ---- Connections ----------------------------------------------------------------------

OzmObject* OzmReaderOzm6Impl::RetargetLegacyConnection(OzmObject* source, OzmObject* destination,
                                                       const LegacyClasses& classes) const
{
    OzmNode* node = OzmCast<OzmNode>(destination);
    // Without a source there is no class to judge by, and only nodes pass connections on to their
    // attribute. Other destinations, such as documents, come back unchanged.
    if (!source || !node) return destination;
    const OzmClassId classId = source->GetClassId();
    // The kinds of the last source class are remembered, so a run of connections from one class
    // tests the class tree once.
    if (!(classId == classes.mLastClass))
    {
        auto is = [source](const OzmClassId& legacy) { return legacy.IsValid() && source->Is(legacy); };
        classes.mLastClass = classId;
        // One bit for each legacy kind: 1 deformer, 2 weighted map, 4 texture. A class the manager
        // did not find never matches, so its bit stays 0.
        classes.mLastKinds =
            (is(classes.mDeformer) ? 1 : 0) | (is(classes.mWeightedMap) ? 2 : 0) | (is(classes.mTexture) ? 4 : 0);
    }
    const int kinds = classes.mLastKinds;
    // Deformers and weighted maps (bits 1 and 2) belong to the attribute of whatever node they
    // name. A texture does so only on a light or camera: kind 4 on a node with a light moves to
    // the attribute, while on a node with neither it stays on the node.
    const bool attributeOwned = (kinds & 3) != 0 || ((kinds & 4) && (node->GetLight() || node->GetCamera()));
    if (!attributeOwned) return destination;
    // A null result makes the callers drop the connection instead of leaving it on the node.
    return node->GetSrcObject(OzmCriteria::ObjectType(OzmNodeAttribute::ClassId), 0);
}

namespace {
// The next three values of a little-endian binary record as ReadValueString
// gives them (up to a zero), each into its buffer (of the room given),
// without moving the cursor; false when one is no string or does not fit.
bool TakeNames(OzmIO& io, std::array<char*, 3> buffers, std::array<size_t, 3> rooms, std::string_view (&names)[3])
{
    size_t size = 0;
    int count = 0;
    const unsigned char* values = io.PeekEncodedValues(size, count);
    // No encoded values, or fewer than three, sends the caller to the ordinary reading, which
    // handles any record.
    if (!values || count < 3) return false;
    size_t at = 0;
    for (size_t i = 0; i < 3; ++i)
    {
        // A string takes a type byte, a four-byte length and then its text. The position never
        // passes the size, so the unsigned difference cannot wrap.
        if (size - at < 5 || values[at] != 'S') return false;
        uint32_t stored;
        // Copied bytewise, since the length may lie at an odd address.
        std::memcpy(&stored, values + at + 1, 4);
        // Compared with the bytes that remain rather than by adding to the position, so a huge
        // length cannot overflow the sum.
        if (stored > size - at - 5) return false;
        const OzmIOStoredString pieces = OzmIOSplitStoredString(reinterpret_cast<const char*>(values + at + 5), stored);
        // A name stored in two pieces is given back with "::" between them: lengths 4 and 5 make
        // 11 characters.
        const size_t total = pieces.mFirstLength + (pieces.mSecond ? 2 + pieces.mSecondLength : 0);
        // Equality fails too, as the closing zero needs a place: 11 characters need a room of 12.
        if (total >= rooms[i]) return false;
        char* out = buffers[i];
        std::memcpy(out, pieces.mFirst, pieces.mFirstLength);
        if (pieces.mSecond)
        {
            std::memcpy(out + pieces.mFirstLength, "::", 2);
            std::memcpy(out + pieces.mFirstLength + 2, pieces.mSecond, pieces.mSecondLength);
        }
        out[total] = '\0';
        names[i] = std::string_view(out, std::strlen(out));
        // Steps over the header and the text: "OO" takes 5 + 2 bytes, so the next value starts 7
        // further on.
        at += 5 + size_t(stored);
    }
    return true;
}
}  // namespace

void OzmReaderOzm6Impl::ReadConnections(OzmDocument& document)
{
    if (!OzmEnterRecord(mIO, "Connections")) return;
    // The legacy classes are looked up once for all records. The empty class at the end is the
    // remembered one, to be filled by the first source that is checked.
    const LegacyClasses legacy{mManager.FindClass("OzmDeformer"), mManager.FindClass("OzmGeometryWeightedMap"),
                               mManager.FindClass("OzmTexture"), OzmClassId(), 0};
    OzmString kindText, first, second, third, fourth;
    while (mIO.BeginFieldRead("Connect"))
    {
        if (mProgress && !mProgressPaused) mProgress->Update(1.0f, "");
        // Most records join two objects by name ("OO"): read in place.
        char kindWord[4], firstName[256], secondName[256];
        std::string_view names[3];
        // A name too long for its buffer, or another kind of connection, falls through. The cursor
        // has not moved, so the code below reads the same values from the first one.
        if (!mIO.IsBigEndian() && TakeNames(mIO, {kindWord, firstName, secondName}, {4, 256, 256}, names) &&
            names[0] == "OO")
        {
            OzmObject* source = FindRecord(names[1]);
            OzmObject* destination = RetargetLegacyConnection(source, FindRecord(names[2]), legacy);
            // The names lie in local buffers and are not tied to the field, so it can be closed
            // before the objects are joined.
            mIO.EndFieldRead();
            if (source && destination) OzmConnectOnce(*source, OzmProperty(), *destination, OzmProperty());
            continue;
        }
        kindText = mIO.ReadValueString();
        OzmConnectionKind kind;
        // A record of an unknown kind is passed over; its field must still be closed.
        if (!OzmParseConnectionKind(kindText.Buffer(), kind))
        {
            mIO.EndFieldRead();
            continue;
        }
        first = mIO.ReadValueString();
        second = mIO.ReadValueString();
        // The number of values depends on the kind. Missing ones become empty strings, so the
        // branches below can use all four.
        third = mIO.GetRemainingValueCount() > 0 ? OzmString(mIO.ReadValueString()) : OzmString();
        fourth = mIO.GetRemainingValueCount() > 0 ? OzmString(mIO.ReadValueString()) : OzmString();
        // All values are copied by now. With the field closed here, the later steps can skip a
        // record without leaving anything open.
        mIO.EndFieldRead();

        OzmObject* source = nullptr;
        OzmObject* destination = nullptr;
        OzmProperty sourceProperty;
        OzmProperty destinationProperty;
        auto propertyOf = [](OzmObject* owner, const OzmString& name) {
            // Missing owners and missing properties both end as an invalid property, which the
            // branches test once.
            return owner ? owner->RootProperty.FindHierarchical(name.Buffer()) : OzmProperty();
        };
        const char* word = kindText.Buffer();
        if (!kind.mSourceIsProperty && !kind.mDestinationIsProperty)
        {
            // "OO" and "OD"
            source = FindRecord(first.Buffer());
            destination = RetargetLegacyConnection(source, FindRecord(second.Buffer()), legacy);
        }
        else if (word[0] == 'P' && word[1] == 'O')
        {
            sourceProperty = propertyOf(FindRecord(first.Buffer()), second);
            // A missing property clears the source, so the connection is dropped. With the object
            // kept, it would silently become one between whole objects.
            source = sourceProperty.IsValid() ? FindRecord(first.Buffer()) : nullptr;
            destination = FindRecord(third.Buffer());
        }
        else if (word[0] == 'O' && word[1] == 'P')
        {
            source = FindRecord(first.Buffer());
            OzmObject* owner = FindRecord(second.Buffer());
            // These two texture slots may belong to a light's or camera's attribute, so the owner
            // is moved first. The owner also stays the destination when it lacks the property, and
            // the texture is then connected to the object itself.
            if (third == "Background Texture" || third == "Foreground Texture")
            {
                owner = RetargetLegacyConnection(source, owner, legacy);
                destinationProperty = propertyOf(owner, third);
                destination = owner;
            }
            else
            {
                destinationProperty = propertyOf(owner, third);
                destination = destinationProperty.IsValid() ? owner : nullptr;
            }
        }
        else if (word[0] == 'P')
        {
            // Both ends are properties here: the first two values name the source, the last two
            // the destination. Either one missing drops the connection.
            sourceProperty = propertyOf(FindRecord(first.Buffer()), second);
            source = sourceProperty.IsValid() ? FindRecord(first.Buffer()) : nullptr;
            destinationProperty = propertyOf(FindRecord(third.Buffer()), fourth);
            destination = destinationProperty.IsValid() ? FindRecord(third.Buffer()) : nullptr;
        }
        else
        {
            // "EP": the document being read is the source.
            source = &document;
            destinationProperty = propertyOf(FindRecord(second.Buffer()), third);
            destination = destinationProperty.IsValid() ? FindRecord(second.Buffer()) : nullptr;
        }
        // Names not found, such as those of records that were passed over, end here without an
        // error.
        if (!source || !destination) continue;
        if (word[1] == 'D' && destination->Is(OzmDocument::ClassId) && destination != &document)
        {
            // A member of a nested document, written as one of the document read.
            if (document.RootProperty.IsConnectedSrcObject(source)) document.RootProperty.DisconnectSrcObject(source);
        }
        // An invalid property stands for the object itself, so one call serves all the kinds.
        OzmConnectOnce(*source, sourceProperty, *destination, destinationProperty);
    }
    OzmLeaveRecord(mIO);
}

// ---- After the sections -------------------------------------------------------------------

void OzmReaderOzm6Impl::StripDocumentPrefixes(OzmDocument& document)
{
    // The nested documents found in one walk of the members.
    OzmArray<OzmObject*> nested;
    OzmCollectSrcObjects(document.RootProperty, OzmCriteria::ObjectType(OzmDocument::ClassId), nested);
    // Nested documents go first because their members carry the nested name as it was read. The
    // loop below may shorten that name, and the prefix would then no longer match.
    for (int i = 0; i < nested.GetCount(); ++i) StripDocumentPrefixes(*static_cast<OzmDocument*>(nested.GetAt(i)));
    // The outermost document belongs to no other, and its members keep their names.
    if (!document.GetDocument()) return;
    const int count = document.GetSrcObjectCount();
    OzmString prefix = document.GetNameOnly();
    prefix += "::";
    for (int i = 0; i < count; ++i)
    {
        OzmObject* object = document.GetSrcObject(i);
        if (!object) continue;
        const OzmString name = object->GetNameOnly();
        // A name must be longer than the prefix, so nothing is stripped to an empty name. In a
        // document "Set", "Set::Cube" becomes "Cube", while "Set::" and "Settings" stay.
        if (name.GetLen() <= prefix.GetLen() || std::strncmp(name.Buffer(), prefix.Buffer(), prefix.GetLen()) != 0)
            continue;
        const OzmString rest(name.Buffer() + prefix.GetLen());
        object->SetInitialName(rest.Buffer());
        object->SetName(rest.Buffer());
    }
}
