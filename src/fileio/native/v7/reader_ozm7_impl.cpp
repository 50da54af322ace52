/*
 * Reads the type definitions, the objects and the connections of a version-7 file into a document.
 * Begin resets the state of a read, ReadDefinitions then fills the type names and property
 * templates, ReadObjects walks those type names to make objects and record them by id, and
 * ReadConnections joins them by looking the ids up again. The order matters: without type names
 * ReadObjects opens no record, and without mapped objects a connection finds no ends. Records
 * share one codec position, so each field and block that is begun is also ended before the next
 * one is looked for. Errors go into the shared status, while the section readers mostly answer
 * true and carry on.
 */
#include "fileio/native/v7/reader_ozm7_impl.h"

#include <cinttypes>
#include <cstdio>
#include <cstring>

#include "fileio/io_settings.h"
#include "fileio/native/codec/ozm_io.h"
#include "fileio/native/records/connection_records.h"
#include "fileio/native/records/property_record.h"
#include "fileio/native/records/record_fields.h"
#include "fileio/native/v7/model_records.h"
#include "fileio/progress.h"
#include "fileio/reader.h"
#include "fileio/statistics.h"
#include "objects/document.h"
#include "objects/manager.h"
#include "objects/object.h"
#include "objects/status.h"
#include "objects/user_notification.h"
#include "platform/text_case.h"
#include "scenegraph/global_settings.h"
#include "scenegraph/node.h"
#include "scenegraph/node_attribute.h"
#include "scenegraph/scene.h"

namespace {
// Names and kinds read from a record are cut to these sizes.
constexpr size_t kMaxName = 1022;
// Also bounds the kind printed by ReportSkippedConnection, whose text buffer is sized with this
// limit in mind.
constexpr size_t kMaxKind = 31;

// A fixed buffer that holds a copy of a string from the codec, so the copy stays usable while
// further values are read. It starts uninitialised: c_str has a meaning only after the first Take.
struct Text
{
    char mBuffer[kMaxName + 1];
    const char* c_str() const { return mBuffer; }
    // Null is taken as the empty string, and longer text is cut: a name of 2000 bytes keeps its
    // first 1022, with the terminator at index 1022. The limit must not exceed kMaxName, or the
    // copy would run past the buffer.
    void Take(const char* from, size_t limit = kMaxName)
    {
        size_t length = strnlen(from ? from : "", limit);
        std::memcpy(mBuffer, from ? from : "", length);
        mBuffer[length] = '\0';
    }
};

// Tells whether the next value can be read as an id, without consuming it. Callers ask before
// ReadValueInt64, so that a record without an id does not have its name read as a number.
bool IsIdValue(OzmIO& io)
{
    if (io.GetRemainingValueCount() < 1) return false;
    // Value type codes are consulted for binary files only; in other files the presence of a value
    // is enough.
    if (!io.IsBinary()) return true;
    char code = io.GetNextValueType();
    return code == 'L' || code == 'I';
}

}  // namespace

// The codec, the manager and the status are kept as references, so they must outlive this object.
OzmReaderOzm7Impl::OzmReaderOzm7Impl(OzmIO& io, OzmManager& manager, OzmStatus& status)
    : OzmRecordReader(io, manager, status, kOzmRecordV7), mIO(io), mManager(manager), mStatus(status),
      mFamilies(manager)
{}

OzmReaderOzm7Impl::~OzmReaderOzm7Impl()
{
    ClearTypeNames();
    ClearReferenceTable();
}

void OzmReaderOzm7Impl::ReadOptions(const OzmIOSettings* settings)
{
    // Without settings the defaults of both option sets stay in force.
    if (!settings) return;
    mOptions.mShape = settings->GetBoolProp("Import|AdvOptGrp|FileFormat|Ozm|Shape", true);
    mOptions.mAnimation = settings->GetBoolProp("Import|AdvOptGrp|FileFormat|Ozm|Animation", true);
    mOptions.mAudio = settings->GetBoolProp("Import|AdvOptGrp|FileFormat|Ozm|Audio", true);
    mOptions.mConstraint = settings->GetBoolProp("Import|AdvOptGrp|FileFormat|Ozm|Constraint", true);
    mOptions.mExtractEmbeddedData = settings->GetBoolProp("Import|AdvOptGrp|FileFormat|Ozm|ExtractEmbeddedData", true);
    mOptions.mKeepProducerCamSrcObj =
        settings->GetBoolProp("Import|AdvOptGrp|FileFormat|Ozm|KeepProducerCamSrcObj", false);
    mOptions.mExtractFolder = settings->GetStringProp("Import|IncludeGrp|EmbedTexture|ExtractFolder", OzmString());
    const char* prefix = "Import|AdvOptGrp|FileFormat|Ozm|";
    // The longest name passed below has 26 characters and the prefix 32, so a path takes 58 of the
    // 128 bytes plus its terminator. A much longer name would be cut and would look up another
    // property.
    auto option = [&](const char* name, bool fallback) {
        char path[128];
        std::snprintf(path, sizeof(path), "%s%s", prefix, name);
        return settings->GetBoolProp(path, fallback);
    };
    OzmGeometryReadOptions& g = mGeometryOptions;
    // The setting is the opposite of the field: a relaxed check, off by default, means a strict
    // read.
    g.mStrict = !option("RelaxedOzmCheck", false);
    g.mLink = option("Link", true);
    g.mShape = mOptions.mShape;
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

// The array holds plain pointers to strings allocated by ReadDefinitions, so they are deleted one
// by one before the array is emptied.
void OzmReaderOzm7Impl::ClearTypeNames()
{
    for (int i = 0; i < mTypeNames.GetCount(); ++i) delete mTypeNames.GetAt(i);
    mTypeNames.Clear();
}

// Must run before the sections of a new read, since ids and object pointers of the previous one
// would otherwise resolve to its objects. The options and the progress settings are left alone, so
// they may be set before this call.
void OzmReaderOzm7Impl::Begin(OzmObject* document)
{
    mTemplates.Clear();
    ClearTypeNames();
    mObjects.clear();
    mIds.clear();
    mReferences.Clear();
    ClearReferenceTable();
    mDocumentRootIds.Clear();
    mSkippedConnections = 0;
    mCanceled = false;
    mDocument = document;
    // Null when the document is not a scene; id 0 then has no special meaning in FindObject.
    mScene = OzmCast<OzmScene>(document);
}

// ---- Ids ---------------------------------------------------------------------

void OzmReaderOzm7Impl::MapObject(OzmInt64 id, OzmObject* object)
{
    if (!object) return;
    // Neither insertion replaces an entry. If A and then B are mapped under id 5, id 5 keeps
    // finding A, while B still remembers that it was read as 5.
    mObjects.try_emplace(id, object);
    mIds.try_emplace(object, id);
}

OzmObject* OzmReaderOzm7Impl::FindObject(OzmInt64 id) const
{
    // Checked before the map, so in a scene an object recorded under id 0, such as one whose
    // record has no id, is never found by that id.
    if (id == 0 && mScene) return mScene->GetRootNode();
    auto found = mObjects.find(id);
    return found == mObjects.end() ? nullptr : found->second;
}

void OzmReaderOzm7Impl::UnmapObject(const OzmObject* object)
{
    auto found = mIds.find(object);
    if (found == mIds.end()) return;
    auto mapped = mObjects.find(found->second);
    // The id may belong to another object. With A and B both read as 5, forgetting B must leave
    // the entry 5 to A, so it is erased only when it points to the object given.
    if (mapped != mObjects.end() && mapped->second == object) mObjects.erase(mapped);
    mIds.erase(found);
}

bool OzmReaderOzm7Impl::FindId(const OzmObject* object, OzmInt64& id) const
{
    auto found = mIds.find(object);
    if (found == mIds.end()) return false;
    id = found->second;
    return true;
}

void OzmReaderOzm7Impl::MapReference(const char* name, OzmObject* object)
{
    // Empty names are ignored and the first object under a name stays.
    if (name && *name && !mReferences.Find(name)) mReferences.Add(name, object);
}

// ---- Definitions -------------------------------------------------------------

bool OzmReaderOzm7Impl::ReadDefinitions()
{
    // Type names are collected afresh, so reading the section twice does not list a type twice. A
    // file without the section is no error: the list stays empty and the call answers true.
    ClearTypeNames();
    if (!mIO.BeginFieldRead("Definitions")) return true;
    if (!mIO.BeginBlockRead())
    {
        mIO.EndFieldRead();
        return true;
    }
    mIO.ReadFieldInt("Version", 0);
    OzmNameSet seen(64, true);
    Text type;
    Text className;
    while (mIO.BeginFieldRead("ObjectType"))
    {
        type.Take(mIO.ReadValueString());
        const bool character = std::strcmp(type.c_str(), "Character") == 0;
        // Characters are listed under "Constraint", so ReadObjects looks for their records by that
        // name. The flag remembers the original word, because the template check below has to
        // accept classes of either type name.
        if (character) type.Take("Constraint");
        if (seen.Find(type.c_str()))
        {
            mIO.EndFieldRead();
            continue;
        }
        seen.Add(type.c_str(), nullptr);
        // Kept in file order and owned by this reader; ReadObjects starts from this order and then
        // moves some types.
        mTypeNames.Add(new OzmString(type.c_str()));
        if (mIO.BeginBlockRead())
        {
            while (mIO.BeginFieldRead("PropertyTemplate"))
            {
                className.Take(mIO.ReadValueString());
                if (mIO.BeginBlockRead())
                {
                    // Only a class of the declared type gets a template: the
                    // file names no other class into being.
                    OzmClassId classId = mManager.FindClass(className.c_str());
                    const char* classType = classId.GetOzmFileTypeName(true);
                    bool allowed = classId.IsValid() && !classId.Is(OzmDocument::ClassId) &&
                                   (OzmPlatformCompareNoCase(classType, type.c_str()) == 0 ||
                                    (character && OzmPlatformCompareNoCase(classType, "Character") == 0));
                    // The first template of a class wins. Its object takes the file's property
                    // values here, and MakeObject later passes the map along so that new objects
                    // of the class can start from them.
                    if (allowed && !mTemplates.Find(classId))
                        if (OzmObject* object = OzmCreateTemplateObject(&mManager, classId))
                        {
                            OzmReadProperties70(mIO, *object, mStatus, &mTypeWords);
                            mTemplates.Add(classId, object);
                        }
                    mIO.EndBlockRead();
                }
                mIO.EndFieldRead();
            }
            mIO.EndBlockRead();
        }
        mIO.EndFieldRead();
    }
    mIO.EndBlockRead();
    mIO.EndFieldRead();
    return true;
}

void OzmReaderOzm7Impl::ReadDefinitionCounts(OzmStatistics& statistics)
{
    // Works on section 0 and leaves it again at the end, dropping the current block first, so the
    // codec is not left inside the section for whoever reads next.
    if (!mIO.SelectSection(0)) return;
    if (mIO.BeginFieldRead("Definitions"))
    {
        if (mIO.BeginBlockRead())
        {
            Text type;
            while (mIO.BeginFieldRead("ObjectType"))
            {
                type.Take(mIO.ReadValueString());
                // A type without a block or without a "Count" is still reported, with 0.
                int count = 0;
                if (mIO.BeginBlockRead())
                {
                    count = mIO.ReadFieldInt("Count", 0);
                    mIO.EndBlockRead();
                }
                // Constraints the import leaves out are not counted either.
                if (mOptions.mConstraint || std::strcmp(type.c_str(), "Constraint") != 0)
                    statistics.AddItem(type.c_str(), count);
                mIO.EndFieldRead();
            }
            mIO.EndBlockRead();
        }
        mIO.EndFieldRead();
    }
    mIO.ClearCurrentBlock();
    mIO.FinishSection();
}

// ---- Objects -----------------------------------------------------------------

void OzmReaderOzm7Impl::NotSupported(const char* type, const char* subType)
{
    // Kinds whose classes the SDK does not define (their rows carry the
    // class that waits): the record is not read, and the read says so
    // rather than dropping the object unseen.
    mStatus.SetCode(OzmStatus::eFailure, "[%s] %s records are not supported yet", type, *subType ? subType : type);
}

void OzmReaderOzm7Impl::ReadObjectProperties(OzmObject* object)
{
    // Accepts null and then does nothing. The progress moves before the properties are read, so
    // the name shown is the one the object was created with.
    if (!object) return;
    if (mProgress && !mProgressPaused) mProgress->Update(1.0f, object->GetName());
    OzmReadProperties70(mIO, *object, mStatus, &mTypeWords);
}

bool OzmReaderOzm7Impl::ReadProperties70(OzmObject* object)
{
    // The same block as ReadObjectProperties reads, but without a progress step. A null object
    // counts as success.
    return !object || OzmReadProperties70(mIO, *object, mStatus, &mTypeWords);
}

// Picks the class in stages: the family's application class if the manager knows it, else the
// generic class or the family's own, and then a refinement from the record's type and subtype.
// Null means nothing was made, either because no class was found, which sets a failure status, or
// because a node attribute has no id.
OzmObject* OzmReaderOzm7Impl::MakeObject(const OzmRecordFamily& family, const OzmRecordHead& head)
{
    OzmClassId classId;
    if (family.mRead.mAppClass) classId = mManager.FindClass(family.mRead.mAppClass);
    if (!classId.IsValid())
        classId = family.mRead.mMake == OzmRecordMake::eGeneric ? OzmObject::ClassId : mFamilies.ClassOf(family);
    if (!classId.IsValid())
    {
        NotSupported(head.mType, head.mSubType);
        return nullptr;
    }
    switch (family.mRead.mMake)
    {
    case OzmRecordMake::eGeneric:
    case OzmRecordMake::eResolved:
        classId = OzmResolveFileClass(&mManager, head.mType, head.mSubType, classId);
        break;
    case OzmRecordMake::eNodeAttribute:
    {
        if (head.mId == 0) return nullptr;
        // A subtype with a known attribute class decides alone. Otherwise a class registered for
        // the type and subtype is used, but only if it derives from the family's class, so that a
        // record cannot yield an object of an unrelated kind; failing that, the general resolution
        // is applied.
        OzmClassId own = OzmNodeAttributeClassForSubType(mManager, head.mSubType);
        if (own.IsValid())
        {
            classId = own;
            break;
        }
        OzmClassId found = mManager.FindOzmFileClass(head.mType, head.mSubType);
        classId = found.IsValid() && found.Is(classId)
                      ? found
                      : OzmResolveFileClass(&mManager, head.mType, head.mSubType, classId);
        break;
    }
    default:
        break;
    }
    bool cloned = false;
    return OzmCreateFromTemplate(&mManager, head.mName, head.mReferenced, classId, &mTemplates, &cloned);
}

bool OzmReaderOzm7Impl::ReadObjectBody(OzmObject& object, const OzmRecordHead& head)
{
    ReadObjectProperties(&object);
    // The family is looked up again from the object's actual class, because MakeObject may have
    // settled on another class than the one the record's family names. Content is read after the
    // properties.
    const OzmRecordFamily& own = mFamilies.ForClass(object.GetClassId());
    return !own.mRead.mContent || own.mRead.mContent(*this, object, head);
}

// Handles one record while the codec is inside its block; the caller opens and closes that block.
// Returning early therefore just leaves the rest of the record unread.
bool OzmReaderOzm7Impl::ReadObject(OzmObject* container, const char* type, const char* subType, const char* name,
                                   OzmInt64 id, OzmObject* referenced)
{
    // An earlier record's error outlives this record's success. Copied only
    // when there is one, which is rare.
    OzmStatus before;
    if (mStatus.Error()) before = mStatus;
    // The root node of a nested document already exists, so its record only supplies properties
    // and no second node is made.
    if (OzmObject* root = FindDocumentRoot(type, id))
    {
        ReadObjectProperties(root);
        return true;
    }
    const OzmRecordFamily* family = &mFamilies.Find(type, subType);
    const bool inScene = container && container->Is(OzmScene::ClassId);
    // Outside a scene a scene-only record is dropped without an error, whereas the kind tested
    // next is kept as a generic object.
    if (family->mRead.mScope == OzmRecordScope::eSceneOnly && !inScene) return true;
    if (family->mRead.mScope == OzmRecordScope::eSceneElseGeneric && !inScene) family = &mFamilies.GetAnyType();

    bool optionOn = true;
    switch (family->mRead.mImport)
    {
    case OzmRecordImport::eShape:
        optionOn = mOptions.mShape;
        break;
    case OzmRecordImport::eAnimation:
        optionOn = mOptions.mAnimation;
        break;
    case OzmRecordImport::eAudio:
        optionOn = mOptions.mAudio;
        break;
    case OzmRecordImport::eAnimationOrAudio:
        optionOn = mOptions.mAnimation || mOptions.mAudio;
        break;
    case OzmRecordImport::eAlwaysRead:
        break;
    }
    // A shape record without its option is read as a generic geometry.
    if (!optionOn && std::strcmp(type, "Geometry") == 0)
        family = &mFamilies.Find(type, "");
    else if (!optionOn)
        return true;

    const OzmRecordHead head{type, subType, name, id, container, referenced};
    switch (family->mRead.mMake)
    {
    case OzmRecordMake::eNothing:
        return true;
    case OzmRecordMake::eByBody:
        // The body gets no object here and has to make what it needs itself. When it answers
        // false, the record goes on to the any-type family and is created below like an ordinary
        // one.
        if (family->mRead.mBody(*this, nullptr, head))
        {
            if (!mStatus.Error() && before.Error()) mStatus = before;
            return true;
        }
        // A record its family does not take is a generic object.
        family = &mFamilies.GetAnyType();
        break;
    default:
        break;
    }

    OzmObject* object = MakeObject(*family, head);
    if (object)
    {
        // A reference object is handed to the manager and is neither mapped by id nor connected to
        // the container here.
        if (family->mRead.mMake == OzmRecordMake::eReference)
            mManager.AddReference(object);
        else
        {
            // Mapping comes before the body is read, so the record's own id already resolves while
            // its body runs.
            MapObject(id, object);
            container->ConnectSrcObject(object);
        }
        if (family->mRead.mSkipVersion) mIO.ReadFieldInt("Version", 100);
        const bool kept =
            family->mRead.mBody ? family->mRead.mBody(*this, object, head) : ReadObjectBody(*object, head);
        if (!kept)
        {
            // A mesh naming points it lacks, or a target with more points
            // than indices, is not kept.
            UnmapObject(object);
            object->Destroy();
            return true;
        }
    }
    if (!mStatus.Error() && before.Error()) mStatus = before;
    return true;
}

bool OzmReaderOzm7Impl::ReadObjects(OzmObject* document)
{
    // No document or no section is an empty read and answers true. False is returned only once
    // mCanceled is set, by the user or by an invalid file.
    if (!document || !mIO.BeginFieldRead("Objects")) return true;
    if (!mIO.BeginBlockRead())
    {
        mIO.EndFieldRead();
        return true;
    }

    // Nodes and their attributes first, textures before videos; constraints
    // and the timeline kinds last.
    OzmArray<const char*> order;
    for (int i = 0; i < mTypeNames.GetCount(); ++i) order.Add(mTypeNames.GetAt(i)->Buffer());
    // Moves one type to either end and leaves the others in their relative order; a name that is
    // not in the list changes nothing.
    auto moveTo = [&order](const char* name, bool front) {
        for (int i = 0; i < order.GetCount(); ++i)
            if (std::strcmp(order.GetAt(i), name) == 0)
            {
                const char* taken = order.RemoveAt(i);
                if (front)
                    order.InsertAt(0, taken);
                else
                    order.Add(taken);
                return;
            }
    };
    // Each name goes in front of the one before, so the last in this list ends up first. From
    // Constraint, Video, Model, Geometry, NodeAttribute the two loops make NodeAttribute, Model,
    // Video, Geometry, Constraint.
    for (const char* name : {"Video", "Texture", "ProceduralTexture", "Material", "Model", "NodeAttribute"})
        moveTo(name, true);
    for (const char* name : {"Constraint", "TimelineX", "TimelineXTrack", "Clip", "Folder"}) moveTo(name, false);

    Text name;
    Text subType;
    Text referenceName;
    for (int t = 0; t < order.GetCount() && !mCanceled; ++t)
    {
        const char* type = order.GetAt(t);
        // Each type makes its own pass over the section, which is why records can be read in an
        // order other than the file's. A type absent from the definitions gets no pass.
        while (!mCanceled && mIO.BeginFieldRead(type))
        {
            OzmInt64 id = IsIdValue(mIO) ? mIO.ReadValueInt64() : 0;
            name.Take(OzmObject::StripPrefix(mIO.ReadValueString()));
            subType.Take(mIO.ReadValueString());
            OzmObject* referenced = nullptr;
            OzmObject* container = document;
            // Optional words follow the three leading values: "ReferenceTo" with a name and "Doc"
            // with an id. The first word that fits neither ends the loop.
            while (OzmNextIsString(mIO))
            {
                const char* word = mIO.ReadValueString();
                if (std::strcmp(word, "ReferenceTo") == 0 && OzmNextIsString(mIO))
                {
                    referenceName.Take(mIO.ReadValueString());
                    referenced = FindReference(referenceName.c_str());
                }
                else if (std::strcmp(word, "Doc") == 0 && IsIdValue(mIO))
                {
                    OzmObject* found = FindObject(mIO.ReadValueInt64());
                    // The record goes into a nested document only if that id is already mapped to
                    // one; otherwise it stays in the document being read.
                    if (found && found->Is(OzmDocument::ClassId)) container = found;
                }
                else
                    break;
            }
            // A record without a block makes no object.
            if (mIO.BeginBlockRead())
            {
                ReadObject(container, type, subType.c_str(), name.c_str(), id, referenced);
                mIO.EndBlockRead();
                // Cancelling is noticed between records, so the current record is finished first.
                if (mProgress && mProgress->IsCanceled()) mCanceled = true;
            }
            mIO.EndFieldRead();
            // An invalid file stops both loops through mCanceled. The status is set again to name
            // the file, and the block and field are still ended on the way out.
            if (mStatus.GetCode() == OzmStatus::eInvalidFile)
            {
                mStatus.SetCode(OzmStatus::eInvalidFile, "File is corrupted: '%s'", mIO.GetFileName());
                mCanceled = true;
            }
        }
    }
    mIO.EndBlockRead();
    mIO.EndFieldRead();
    return !mCanceled;
}

// ---- Connections -------------------------------------------------------------

void OzmReaderOzm7Impl::ReportSkippedConnection(const char* kind, OzmInt64 source, OzmInt64 destination)
{
    // Counted even when no notification is available to take the text.
    ++mSkippedConnections;
    OzmUserNotification* notification = mManager.GetUserNotification();
    if (!notification || !notification->IsInitialized()) return;
    // Large enough for the longest message: 51 fixed characters, a kind of at most 31 and two ids
    // of at most 20 each make 122, plus the terminator.
    char text[128];
    std::snprintf(text, sizeof(text), "Connection %s from %" PRId64 " to %" PRId64 " names no object read; skipped",
                  kind, static_cast<int64_t>(source), static_cast<int64_t>(destination));
    notification->AddDetail(OzmUserNotification::eFileIONotify, text);
}

bool OzmReaderOzm7Impl::ReadConnections(OzmObject* document)
{
    // The values of a record are its kind, the source id, the source property name if the source
    // is a property, then the destination id and likewise its property name. Both ends are
    // resolved through FindObject, so the objects must have been read before.
    if (!mIO.BeginFieldRead("Connections")) return true;
    if (!mIO.BeginBlockRead())
    {
        mIO.EndFieldRead();
        return true;
    }
    Text kindText;
    Text sourceName;
    Text destinationName;
    while (mIO.BeginFieldRead("C"))
    {
        if (mProgress && !mProgressPaused) mProgress->Update(1.0f, "");
        kindText.Take(mIO.ReadValueString(), kMaxKind);
        const char* kind = kindText.c_str();
        OzmConnectionKind parsed;
        // A kind that cannot be parsed is passed over without being counted as skipped.
        if (!OzmParseConnectionKind(kind, parsed))
        {
            mIO.EndFieldRead();
            continue;
        }
        const bool sourceIsProperty = parsed.mSourceIsProperty;
        const bool destinationIsProperty = parsed.mDestinationIsProperty;
        const bool sourceIsDocument = parsed.mSourceIsDocument;

        bool complete = true;
        OzmInt64 sourceId = 0;
        OzmInt64 destinationId = 0;
        // A kind whose source is the document carries no source id, so the next value is already
        // the destination's.
        OzmObject* source = document;
        if (!sourceIsDocument)
        {
            // Once one value is missing, complete stays false and the later values are not read:
            // their ids stay 0, their names empty, and the record is reported as skipped below.
            complete = IsIdValue(mIO);
            sourceId = complete ? mIO.ReadValueInt64() : 0;
            source = complete ? FindObject(sourceId) : nullptr;
            if (sourceIsProperty)
            {
                complete = complete && OzmNextIsString(mIO);
                sourceName.Take(complete ? mIO.ReadValueString() : "");
            }
        }
        complete = complete && IsIdValue(mIO);
        destinationId = complete ? mIO.ReadValueInt64() : 0;
        OzmObject* destination = complete ? FindObject(destinationId) : nullptr;
        if (destinationIsProperty)
        {
            complete = complete && OzmNextIsString(mIO);
            destinationName.Take(complete ? mIO.ReadValueString() : "");
        }

        OzmProperty sourceProperty;
        OzmProperty destinationProperty;
        if (source && sourceIsProperty) sourceProperty = source->RootProperty.FindHierarchical(sourceName.c_str());
        if (destination && destinationIsProperty)
            destinationProperty = destination->RootProperty.FindHierarchical(destinationName.c_str());
        // Properties are checked only for the ends that the kind says are properties; for the
        // others an invalid property is expected and means the object itself.
        if (!complete || !source || !destination || (sourceIsProperty && !sourceProperty.IsValid()) ||
            (destinationIsProperty && !destinationProperty.IsValid()))
        {
            ReportSkippedConnection(kind, sourceId, destinationId);
            mIO.EndFieldRead();
            continue;
        }

        // The connecting call stands first, so it runs for each record that gets here; the
        // remaining terms only interpret a refusal. It counts as a repeat when both ends are
        // objects and the destination already has this source, which sets it apart from a
        // connection refused for another reason.
        const bool repeated = !OzmConnectOnce(*source, sourceProperty, *destination, destinationProperty) &&
                              !sourceIsProperty && !destinationIsProperty &&
                              destination->RootProperty.IsConnectedSrcObject(source);
        if (repeated)
        {
            // A texture may be layered twice, and a material given to a node twice.
            OzmClassId layered = mManager.FindClass("OzmLayeredTexture");
            OzmClassId texture = mManager.FindClass("OzmTexture");
            OzmClassId material = mManager.FindClass("OzmSurfaceMaterial");
            bool twice = (layered.IsValid() && destination->Is(layered) && texture.IsValid() && source->Is(texture)) ||
                         (destination->Is(OzmNode::ClassId) && material.IsValid() && source->Is(material));
            // Connects directly, without the once-only check, to get the second connection. Other
            // repeated pairs keep their single one.
            if (twice) destination->RootProperty.ConnectSrcObject(source);
        }
        mIO.EndFieldRead();
    }
    mIO.EndBlockRead();
    mIO.EndFieldRead();
    return true;
}
