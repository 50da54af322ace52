// Version-7 document-level records: "Documents", "References" and
// "SceneInfo", read and written.

#include <cstring>
#include <string_view>
#include <unordered_set>

#include "base/path_utils.h"
#include "fileio/native/codec/ozm_io.h"
#include "fileio/native/records/object_collection.h"
#include "fileio/native/records/property_record.h"
#include "fileio/native/v7/reader_ozm7_impl.h"
#include "fileio/native/v7/shading_records.h"
#include "fileio/native/v7/writer_ozm7_impl.h"
#include "objects/document.h"
#include "objects/document_info.h"
#include "objects/manager.h"
#include "objects/referenced_document_event.h"
#include "objects/status.h"
#include "objects/user_notification.h"
#include "platform/text_case.h"
#include "scenegraph/library.h"
#include "scenegraph/node.h"
#include "scenegraph/scene.h"

namespace {
// Handles the document-level part of a version-7 file: the list of documents, the references
// between them, and their scene information. Reading creates the documents and maps their ids,
// then builds a table of named references, which FindReference resolves on demand, by id inside
// the file or by document path and object name among the manager's other documents. Writing
// numbers the referenced objects and stores the same paths and names. Paths run from the root
// document down, joined with "::" when compared.
constexpr const char* kRuler = "------------------------------------------------------------------";

void WriteSectionComments(OzmIO& io, const char* title)
{
    io.WriteComment("");
    io.WriteComment(title);
    io.WriteComment(kRuler);
    io.WriteComment("");
}

// A document path as "DocumentPath" gives it, or as the nested "Document"
// fields of older files.
struct DocumentPath
{
    OzmString mRoot;
    OzmString mFull;
    OzmString mLast;

    // Appending "Scene" and then "Lib" gives the root "Scene", the full path "Scene::Lib" and the
    // last name "Lib".
    void Append(const char* name)
    {
        if (mFull.IsEmpty() && mRoot.IsEmpty())
        {
            mRoot = name;
            mFull = name;
        }
        else
        {
            mFull += "::";
            mFull += name;
        }
        mLast = name;
    }
};

// Nested "Document" fields are followed at most this deep.
constexpr int kMaxPathDepth = 64;

void ReadDocumentPath(OzmIO& io, DocumentPath& path)
{
    // The flat form lists the names from the root down as values of one field, and when it is
    // present the nested form is not looked at.
    if (io.BeginFieldRead("DocumentPath"))
    {
        while (io.GetRemainingValueCount() > 0) path.Append(io.ReadValueString());
        io.EndFieldRead();
        return;
    }
    // Counts the levels left open, so that the loop at the end closes exactly as many blocks and
    // fields as were entered, also when the depth limit stops the descent.
    int entered = 0;
    while (entered < kMaxPathDepth && io.BeginFieldRead("Document"))
    {
        OzmString name(io.ReadValueString());
        // A "Document" without a block ends the descent; its field is closed at once and its name
        // is not added to the path.
        if (!io.BeginBlockRead())
        {
            io.EndFieldRead();
            break;
        }
        path.Append(name.Buffer());
        ++entered;
    }
    for (int i = 0; i < entered; ++i)
    {
        io.EndBlockRead();
        io.EndFieldRead();
    }
}

void WriteDocumentPath(OzmIO& io, const OzmDocument* document)
{
    OzmArray<OzmDocument*> path;
    document->GetDocumentPathToRootDocument(path, true);
    io.BeginFieldWrite("DocumentPath");
    for (int i = 0; i < path.GetCount(); ++i) io.WriteValueString(path.GetAt(i)->GetNameOnly().Buffer());
    io.EndFieldWrite();
}

// WriteReferences uses this to tell an internal reference, whose document has the written document
// on its path to the root, from an external one.
bool OnPath(const OzmDocument* document, const OzmDocument* wanted)
{
    OzmArray<OzmDocument*> path;
    document->GetDocumentPathToRootDocument(path, true);
    return path.Find(const_cast<OzmDocument*>(wanted)) >= 0;
}

OzmDocument* RootOf(OzmDocument* document)
{
    OzmArray<OzmDocument*> path;
    document->GetDocumentPathToRootDocument(path, true);
    // The path starts at the root; for an empty path the document counts as its own root.
    return path.GetCount() > 0 ? path.GetAt(0) : document;
}
}  // namespace

// One "Reference" of the file being read.
struct OzmReaderOzm7Impl::ReferenceEntry : public OzmHookAllocated
{
    bool mExternal = false;
    OzmString mName;
    OzmString mObjectName;
    OzmString mRoot;
    OzmString mFullPath;
    // Stays -1 for external references and for internal ones whose "Object" gives only a name.
    OzmInt64 mId = -1;
    OzmObject* mObject = nullptr;
    // For an external reference this means the search has been made, even if it found nothing; for
    // an internal one it means the object was found.
    bool mResolved = false;
};

// ---- Reading -----------------------------------------------------------------

OzmDocumentInfo* OzmReaderOzm7Impl::ReadSceneInfo()
{
    return OzmReadSceneInfoWithThumbnail(mIO, mManager, mStatus);
}

void OzmReaderOzm7Impl::ClearReferenceTable()
{
    // The index is emptied first because its keys are views into the names of the entries deleted
    // next.
    mReferenceIndex.clear();
    for (int i = 0; i < mReferenceTable.GetCount(); ++i) delete mReferenceTable.GetAt(i);
    mReferenceTable.Clear();
}

bool OzmReaderOzm7Impl::ReadDocuments(OzmObject* target)
{
    // A file without this section is accepted, and the target then stays as it is.
    if (!mIO.BeginFieldRead("Documents")) return true;
    if (!mIO.BeginBlockRead())
    {
        mIO.EndFieldRead();
        return true;
    }
    bool result = true;
    // The count is only checked for being positive; the loop below runs until no further
    // "Document" is found.
    if (mIO.ReadFieldInt("Count", 0) <= 0)
    {
        mStatus.SetCode(OzmStatus::eInvalidFile, "File is corrupted: '%s'", mIO.GetFileName());
        result = false;
    }
    OzmString name;
    OzmString typeName;
    // The first "Document" describes the target that already exists, and the later ones are
    // created. Testing result first keeps a field from being opened after a failure.
    for (int i = 0; result && mIO.BeginFieldRead("Document"); ++i)
    {
        OzmInt64 id = mIO.GetRemainingValueCount() > 0 ? mIO.ReadValueInt64() : 0;
        name = OzmObject::StripPrefix(mIO.ReadValueString());
        typeName = mIO.ReadValueString();
        if (!mIO.BeginBlockRead())
        {
            mIO.EndFieldRead();
            continue;
        }
        // The root id is read ahead of the properties, although WriteDocument puts it after them,
        // because its presence helps to choose the class below.
        const bool hasRoot = mIO.BeginFieldRead("RootNode");
        OzmInt64 rootId = -1;
        if (hasRoot)
        {
            rootId = mIO.ReadValueInt64();
            mIO.EndFieldRead();
        }
        OzmDocument* document = nullptr;
        if (i == 0)
            document = OzmCast<OzmDocument>(target);
        else
        {
            // Only a registered document class: a file names no class into being.
            OzmClassId classId = mManager.FindOzmFileClass(typeName.Buffer(), "");
            // An unknown type name, or one of a class that is no document, falls back to a scene
            // if the record has a root id and to a plain document otherwise.
            if (!classId.IsValid() || !classId.Is(OzmDocument::ClassId))
                classId = hasRoot ? OzmScene::ClassId : OzmDocument::ClassId;
            document = OzmCast<OzmDocument>(mManager.CreateNewObjectFromClassId(classId, name.Buffer()));
        }
        if (!document)
            result = false;
        else
        {
            if (i == 0)
            {
                // Only the target needs renaming here, since the later documents got their name
                // when they were created.
                document->SetInitialName(name.Buffer());
                document->SetName(name.Buffer());
            }
            MapObject(id, document);
            if (hasRoot)
            {
                OzmScene* scene = OzmCast<OzmScene>(document);
                // A scene brings its own root node; a document of another class that has a root id
                // gets a node made for it.
                OzmObject* root = scene ? scene->GetRootNode() : OzmNode::Create(document, "RootNode");
                if (root)
                {
                    MapObject(rootId, root);
                    // Only roots of documents after the first are listed, and only if the id
                    // really leads to this root. FindDocumentRoot answers from this list.
                    if (i > 0 && FindObject(rootId) == root) mDocumentRootIds.Add(rootId);
                }
            }
            ReadObjectProperties(document);
            if (OzmDocumentInfo* info = ReadSceneInfo()) document->SetDocumentInfo(info);
        }
        // Reached after a failure as well, so the block and field are closed before the loop ends.
        mIO.EndBlockRead();
        mIO.EndFieldRead();
    }
    mIO.EndBlockRead();
    mIO.EndFieldRead();
    return result;
}

bool OzmReaderOzm7Impl::ReadReferences(OzmObject* document)
{
    if (!mIO.BeginFieldRead("References")) return true;
    if (!mIO.BeginBlockRead())
    {
        mIO.EndFieldRead();
        return true;
    }
    while (mIO.BeginFieldRead("Reference"))
    {
        ReferenceEntry* entry = new ReferenceEntry;
        entry->mName = mIO.ReadValueString();
        entry->mExternal = std::strcmp(mIO.ReadValueString(), "External") == 0;
        if (mIO.BeginBlockRead())
        {
            if (mIO.BeginFieldRead("Object"))
            {
                // The id is taken only if another value follows it: with an id and a name both are
                // read, while a lone value is the name and leaves the id at -1.
                if (!entry->mExternal && mIO.GetRemainingValueCount() > 1) entry->mId = mIO.ReadValueInt64();
                entry->mObjectName = mIO.ReadValueString();
                mIO.EndFieldRead();
            }
            DocumentPath path;
            ReadDocumentPath(mIO, path);
            entry->mRoot = path.mRoot;
            entry->mFullPath = path.mFull;
            mIO.EndBlockRead();
            // From here the table owns the entry until ClearReferenceTable deletes it. The index
            // keeps a view of its name, so the name must not change while the entry is in the
            // table.
            mReferenceTable.Add(entry);
            // The first entry of a name is the one its objects refer to.
            mReferenceIndex.try_emplace(std::string_view(entry->mName.Buffer(), entry->mName.GetLen()), entry);
        }
        else
            delete entry;
        mIO.EndFieldRead();
    }
    // "FilePathUrl" tells where an external document's file lies: the
    // handlers of the document being read hear of each one that objects of
    // the file refer to, and may load it.
    if (document && mIO.GetFieldInstanceCount("FilePathUrl") > 0)
    {
        using PathSet = std::unordered_set<std::string_view, std::hash<std::string_view>,
                                           std::equal_to<std::string_view>, OzmHookAllocator<std::string_view>>;
        // The set holds views into the table's path strings, so the table must not be altered
        // while it is in use.
        PathSet externalPaths;
        for (int i = 0; i < mReferenceTable.GetCount(); ++i)
        {
            const ReferenceEntry* entry = mReferenceTable.GetAt(i);
            if (entry->mExternal) externalPaths.emplace(entry->mFullPath.Buffer(), entry->mFullPath.GetLen());
        }
        while (mIO.BeginFieldRead("FilePathUrl"))
        {
            OzmString filePath(mIO.ReadValueString());
            if (mIO.BeginBlockRead())
            {
                OzmString objectType;
                if (mIO.BeginFieldRead("ObjectType"))
                {
                    objectType = mIO.ReadValueString();
                    mIO.EndFieldRead();
                }
                DocumentPath path;
                ReadDocumentPath(mIO, path);
                mIO.EndBlockRead();
                if (!path.mFull.IsEmpty() &&
                    externalPaths.count(std::string_view(path.mFull.Buffer(), path.mFull.GetLen())) > 0)
                {
                    // The path without its last name and the "::" before it.
                    const size_t parentLength = path.mFull.GetLen() > path.mLast.GetLen() + 2
                                                    ? path.mFull.GetLen() - path.mLast.GetLen() - 2
                                                    : 0;
                    // For "Scene::Lib" the lengths are 10 - 3 - 2 = 5, which leaves "Scene"; a
                    // path of one name leaves an empty parent.
                    OzmString parent(path.mFull.Buffer(), parentLength);
                    OzmEventReferencedDocument event(path.mLast.Buffer(), objectType.Buffer(), parent.Buffer(),
                                                     filePath.Buffer());
                    // Sent before external references are searched for here, so a document that a
                    // handler loads into the manager can still be found by FindReference.
                    document->Emit(event);
                }
            }
            mIO.EndFieldRead();
        }
    }
    mIO.EndBlockRead();
    mIO.EndFieldRead();
    return true;
}

OzmObject* OzmReaderOzm7Impl::FindDocumentRoot(const char* type, OzmInt64 id) const
{
    // The list is tested first, so files without further document roots skip the string comparison
    // and the search.
    if (mDocumentRootIds.GetCount() == 0 || std::strcmp(type, "Model") != 0 || mDocumentRootIds.Find(id) < 0)
        return nullptr;
    return FindObject(id);
}

OzmObject* OzmReaderOzm7Impl::FindReference(const char* name)
{
    if (!name || !*name) return nullptr;
    // Names mapped directly take precedence over the entries of the reference table.
    if (OzmObject* mapped = static_cast<OzmObject*>(mReferences.Find(name))) return mapped;
    auto found = mReferenceIndex.find(std::string_view(name));
    if (found != mReferenceIndex.end())
    {
        ReferenceEntry* entry = found->second;
        if (entry->mResolved) return entry->mObject;
        if (!entry->mExternal)
        {
            // Until its record was read the object is not known yet.
            entry->mObject = FindObject(entry->mId);
            // A miss is not recorded, so a later call tries again once the object's record has
            // been read.
            entry->mResolved = entry->mObject != nullptr;
            return entry->mObject;
        }
        // Set before the search, so that the walk over the manager's documents happens at most
        // once per entry, even when it finds nothing.
        entry->mResolved = true;
        // An external object lives in a document of the manager outside
        // the one being read, found by its document path and its name.
        OzmDocument* reading = OzmCast<OzmDocument>(mDocument);
        OzmDocument* readingRoot = reading ? RootOf(reading) : nullptr;
        for (int d = 0; d < mManager.GetDocumentCount() && !entry->mObject; ++d)
        {
            OzmDocument* candidate = OzmCast<OzmDocument>(mManager.GetDocument(d));
            // Documents under the same root as the one being read are passed over, so an object of
            // the file itself cannot stand in for an external one.
            if (!candidate || RootOf(candidate) == readingRoot) continue;
            // The whole path has to match, so a "Lib" under another root does not answer for
            // "Scene::Lib".
            if (candidate->GetPathToRootDocument() != entry->mFullPath) continue;
            const int count = candidate->GetSrcObjectCount();
            for (int o = 0; o < count; ++o)
            {
                OzmObject* object = candidate->GetSrcObject(o);
                if (object && entry->mObjectName == object->GetNameWithNameSpacePrefix())
                {
                    entry->mObject = object;
                    break;
                }
            }
        }
        return entry->mObject;
    }
    return nullptr;
}

int OzmReaderOzm7Impl::ReportUnresolvedReferences()
{
    int count = 0;
    OzmUserNotification* notification = mManager.GetUserNotification();
    for (int i = 0; i < mReferenceTable.GetCount(); ++i)
    {
        ReferenceEntry* entry = mReferenceTable.GetAt(i);
        // FindReference also runs the search for external entries that nothing has asked for yet,
        // so the result covers the whole table.
        if (!entry->mExternal || FindReference(entry->mName.Buffer())) continue;
        // Counted before the notification is checked, so the returned number does not depend on
        // one being available.
        ++count;
        if (!notification || !notification->IsInitialized()) continue;
        // Objects of the file that refer to it keep only their own values.
        OzmString text("Unresolved external reference ");
        text += entry->mObjectName;
        text += " of ";
        text += entry->mFullPath;
        notification->AddDetail(OzmUserNotification::eFileIONotify, text.Buffer());
    }
    return count;
}

namespace {
void StripPrefixes(OzmDocument* document, OzmArray<OzmDocument*>& path)
{
    // Documents that a file made hold one another in a ring are walked once.
    if (path.Find(document) >= 0) return;
    // The path holds just the documents of the current descent; each is taken off again after its
    // members, so one reached along two separate branches is visited on both.
    path.Add(document);
    const int count = document->GetSrcObjectCount();
    // Nested documents are handled first, while this document and its members still have the names
    // they were read with.
    for (int i = 0; i < count; ++i)
        if (OzmDocument* member = OzmCast<OzmDocument>(document->GetSrcObject(i))) StripPrefixes(member, path);
    path.RemoveLast();
    // A document that lies in no other document keeps its members' names; only nested ones strip
    // their prefix.
    if (!document->GetDocument()) return;
    OzmString prefix = document->GetNameOnly();
    prefix += "::";
    const size_t length = prefix.GetLen();
    for (int i = 0; i < count; ++i)
    {
        OzmObject* member = document->GetSrcObject(i);
        if (!member) continue;
        const char* name = member->GetName();
        // The "::" is part of the comparison: in document "Lib", "Lib::Cube" becomes "Cube", while
        // "Library::Cube" stays as it is.
        if (std::strncmp(name, prefix.Buffer(), length) != 0) continue;
        // The name comes from the member itself, so the remainder is kept in a string of its own
        // while the member is renamed.
        OzmString rest(name + length);
        member->SetInitialName(rest.Buffer());
        member->SetName(rest.Buffer());
    }
}
}  // namespace

void OzmReaderOzm7Impl::StripDocumentNamePrefixes(OzmObject* object)
{
    OzmArray<OzmDocument*> path;
    if (OzmDocument* document = OzmCast<OzmDocument>(object)) StripPrefixes(document, path);
}

// ---- Writing -----------------------------------------------------------------

void OzmWriterOzm7Impl::WriteSceneInfo(const OzmDocumentInfo* info)
{
    if (!info) return;
    OzmWriteSceneInfoWithThumbnail(*this, mIO, *info);
}

bool OzmWriterOzm7Impl::WriteDocument(OzmObject* object, bool withSceneInfo)
{
    OzmDocument* document = OzmCast<OzmDocument>(object);
    if (!document) return false;
    mWritten.insert(document);
    const OzmScene* scene = OzmCast<OzmScene>(document);
    if (scene) mWritten.insert(scene->GetRootNode());
    mIO.BeginFieldWrite("Document");
    mIO.WriteValueInt64(ObjectId(document));
    mIO.WriteValueString(document->GetName());
    mIO.WriteValueString(document->GetInstanceClassId().GetOzmFileTypeName(true));
    mIO.BeginBlockWrite();
    WriteObjectProperties(document);
    // Written for scenes only; ReadDocuments takes the presence of this field as a sign that a
    // document of unknown type is a scene.
    if (scene) mIO.WriteFieldInt64("RootNode", ObjectId(scene->GetRootNode()));
    if (withSceneInfo) WriteSceneInfo(document->GetDocumentInfo());
    mIO.EndBlockWrite();
    mIO.EndFieldWrite();
    return !mStatus.Error();
}

bool OzmWriterOzm7Impl::WriteDocuments(OzmObject* document)
{
    OzmArray<OzmObject*> documents;
    OzmCollectDocuments(document, documents);
    // An empty list is a failure, in keeping with ReadDocuments, which rejects a count of zero.
    if (documents.GetCount() == 0) return false;
    WriteSectionComments(mIO, " Documents Description");
    mIO.BeginFieldWrite("Documents");
    mIO.BeginBlockWrite();
    mIO.WriteFieldInt("Count", documents.GetCount());
    // The first document goes out without its scene information in this section; the nested ones
    // carry theirs in their own record.
    for (int i = 0; i < documents.GetCount(); ++i)
        if (!WriteDocument(documents.GetAt(i), i > 0)) break;
    mIO.EndBlockWrite();
    mIO.EndFieldWrite();
    if (mStatus.Error())
    {
        mStatus.SetCode(OzmStatus::eFailure, "out of disk space%s", mIO.GetWriteFailureCause().Buffer());
        return false;
    }
    return true;
}

bool OzmWriterOzm7Impl::WriteReferences(OzmObject* object)
{
    WriteSectionComments(mIO, " Document References");
    mIO.BeginFieldWrite("References");
    mIO.BeginBlockWrite();
    OzmDocument* written = OzmCast<OzmDocument>(object);
    OzmArray<OzmObject*> referenced;
    if (written) written->GetReferencedDocuments(referenced);
    for (int i = 0; i < referenced.GetCount(); ++i)
    {
        OzmDocument* other = OzmCast<OzmDocument>(referenced.GetAt(i));
        OzmDocumentInfo* info = other ? other->GetDocumentInfo() : nullptr;
        // A document without information or without a source address gets no "FilePathUrl", but
        // its objects are still listed as references below.
        if (!info) continue;
        OzmString url = info->SrcDocumentUrl.Get();
        if (url.IsEmpty()) continue;
        OzmString resolved = OzmPathUtils::Resolve(url.Buffer());
        mIO.BeginFieldWrite("FilePathUrl");
        mIO.WriteValueString(mIO.GetRelativePath(resolved.Buffer()));
        mIO.BeginBlockWrite();
        const char* typeName = other->GetInstanceClassId() == OzmLibrary::ClassId
                                   ? "Library"
                                   : other->GetInstanceClassId().GetOzmFileTypeName(true);
        mIO.WriteFieldString("ObjectType", typeName ? typeName : "");
        // ReadReferences matches this path against the paths of the external references, so both
        // have to be written by the same function.
        WriteDocumentPath(mIO, other);
        mIO.EndBlockWrite();
        mIO.EndFieldWrite();
    }
    // The number runs on across all documents, which keeps the names unique in the file: two
    // documents with two and one objects give Reference_1 to Reference_3.
    int number = 1;
    OzmArray<OzmObject*> objects;
    for (int i = 0; i < referenced.GetCount(); ++i)
    {
        OzmDocument* other = OzmCast<OzmDocument>(referenced.GetAt(i));
        if (!other) continue;
        // The list of referenced documents is filled only when the object is a document, so
        // written is not null inside this loop.
        written->GetReferencedObjects(other, objects);
        const bool internal = OnPath(other, written);
        for (int o = 0; o < objects.GetCount(); ++o)
        {
            OzmObject* target = objects.GetAt(o);
            OzmString name("Reference_");
            name += number++;
            // Whatever refers to this object in the file has to use this very name, because
            // FindReference looks the entry up by it.
            SetReferenceName(target, name.Buffer());
            mIO.BeginFieldWrite("Reference");
            mIO.WriteValueString(name.Buffer());
            mIO.WriteValueString(internal ? "Internal" : "External");
            mIO.BeginBlockWrite();
            mIO.BeginFieldWrite("Object");
            // Only an internal target has an id that means something in this file; an external one
            // is found again by its path and name.
            if (internal) mIO.WriteValueInt64(ObjectId(target));
            mIO.WriteValueString(target->GetNameWithNameSpacePrefix().Buffer());
            mIO.EndFieldWrite();
            WriteDocumentPath(mIO, other);
            mIO.EndBlockWrite();
            mIO.EndFieldWrite();
        }
    }
    mIO.EndBlockWrite();
    mIO.EndFieldWrite();
    if (mStatus.Error())
    {
        mStatus.SetCode(OzmStatus::eFailure, "out of disk space%s", mIO.GetWriteFailureCause().Buffer());
        return false;
    }
    return true;
}
