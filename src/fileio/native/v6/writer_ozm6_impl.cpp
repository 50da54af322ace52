/*
 * Writes the body of a version-6 file through a codec, section by section, and later its summary.
 * WriteSections runs the sections in a fixed order: the type count comes first because it can
 * refuse the document, and the reference names collected early are looked up when the objects'
 * headers are written. Members of nested documents are moved into the written document before that
 * and moved back afterwards, so objects and connections see one flat list. The summary comes last
 * and reads the takes gathered on the way. Errors collect in the shared status, which is polled
 * between sections.
 */
#include "fileio/native/v6/writer_ozm6_impl.h"

#include <cstring>
#include <unordered_map>
#include <vector>

#include "base/path_utils.h"
#include "base/time_span.h"
#include "fileio/io_settings.h"
#include "fileio/native/codec/ozm_io.h"
#include "fileio/native/records/legacy_fields.h"
#include "fileio/native/records/object_collection.h"
#include "fileio/native/records/property_template.h"
#include "fileio/native/records/record_fields.h"
#include "fileio/native/records/scene_info_record.h"
#include "fileio/native/v6/document_records.h"
#include "fileio/native/v6/model_records.h"
#include "fileio/native/v6/take_records.h"
#include "fileio/native/v6/thumbnail_records.h"
#include "fileio/progress.h"
#include "fileio/writer.h"
#include "geometry/shading/binding_table.h"
#include "objects/connection_point.h"
#include "objects/criteria.h"
#include "objects/document.h"
#include "objects/document_info.h"
#include "objects/manager.h"
#include "objects/property.h"
#include "objects/property_connection_point.h"
#include "objects/property_table.h"
#include "objects/status.h"
#include "scenegraph/global_camera_settings.h"
#include "scenegraph/global_settings.h"
#include "scenegraph/library.h"
#include "scenegraph/node.h"
#include "scenegraph/node_attribute.h"
#include "scenegraph/scene.h"

namespace {
constexpr const char* kRuler = "------------------------------------------------------------------";
constexpr const char* kShortRuler = "----------------------------------------------------";

// Animation travels in takes, not as objects of "Objects".
// Animation travels in the takes; audio has no place in a version-6 file.
const char* const kTakeClasses[] = {"OzmAnimStack",     "OzmAnimLayer", "OzmAnimCurveBase",
                                    "OzmAnimCurveNode", "OzmAudio",     "OzmAudioLayer"};

// The classes are looked up by name on each call. A name the manager does not know gives an
// invalid id and is passed over, so a class that is not registered matches nothing rather than
// failing the test.
bool IsOfAny(const OzmManager& manager, const OzmClassId& classId, const char* const* names, size_t count)
{
    for (size_t i = 0; i < count; ++i)
    {
        OzmClassId named = manager.FindClass(names[i]);
        if (named.IsValid() && classId.Is(named)) return true;
    }
    return false;
}

// Takes the length from the array's type, so a list can grow without a count being kept beside it.
template <size_t N>
bool IsOfAny(const OzmManager& manager, const OzmClassId& classId, const char* const (&names)[N])
{
    return IsOfAny(manager, classId, names, N);
}

// A node attribute written as an object of its own: a geometry other than
// a mesh, a patch or a NURBS.
bool IsSeparateGeometry(const OzmManager& manager, const OzmObject* object)
{
    // Without a registered geometry class nothing counts as separate, and each attribute then goes
    // with its node.
    OzmClassId geometry = manager.FindClass("OzmGeometry");
    if (!geometry.IsValid() || !object->Is(geometry)) return false;
    static const char* const kMerged[] = {"OzmMesh", "OzmPatch", "OzmNurbs"};
    return !IsOfAny(manager, object->GetClassId(), kMerged);
}

// A node's first attribute whose properties its node record carries.
OzmObject* MergedAttribute(const OzmManager& manager, const OzmObject& object)
{
    const OzmNode* node = OzmCast<OzmNode>(&object);
    OzmNodeAttribute* attribute = node ? node->GetNodeAttribute() : nullptr;
    // Null also for an attribute that is the node itself, whose table would otherwise be written
    // twice, and for a separate geometry, whose properties go into its own record.
    if (!attribute || attribute == static_cast<const OzmObject*>(node) || IsSeparateGeometry(manager, attribute))
        return nullptr;
    return attribute;
}

// An invalid property counts as not savable, so callers can pass the result of a lookup that found
// nothing and need no second test.
bool NotSavable(const OzmProperty& property)
{
    return !property.IsValid() || property.GetFlag(OzmPropertyFlags::eNotSavable);
}

// The sources of a property's own connection entry, read in place: the
// lists its object and property queries would read, without the views
// those queries keep on every point they ask.
class Sources
{
public:
    // The point is null for a property without a connection entry of its own. Count is then 0, and
    // the methods that take an index read the point without a test, so they may be called only
    // with an index below Count.
    explicit Sources(const OzmProperty& property) : mPoint(OzmOwnConnectionPoint(property.GetReference())) {}

    int Count() const { return mPoint ? mPoint->GetSrcCount() : 0; }
    // The object whose root property the source at index is; null for
    // anything else.
    OzmObject* ObjectAt(int index) const
    {
        const OzmPropertyReference* property = PropertyOf(index);
        // Id 0 in a table is the root property, which stands for the whole object. A source at id
        // 0 therefore answers with the table's owner, while a source at id 7 gives null here and
        // comes out of PropertyAt.
        return property && property->mTable && property->mId == 0 ? property->mTable->GetOwner() : nullptr;
    }
    // The source at index when it is no root property; invalid otherwise.
    OzmProperty PropertyAt(int index) const
    {
        const OzmPropertyReference* property = PropertyOf(index);
        return property && (!property->mTable || property->mId != 0) ? OzmProperty(*property) : OzmProperty();
    }
    bool IsProperty(int index) const
    {
        // False does not mean that ObjectAt finds something: a source whose point has no owning
        // property is neither kind, and callers skip it in both passes.
        const OzmPropertyReference* property = PropertyOf(index);
        return property && (!property->mTable || property->mId != 0);
    }

private:
    const OzmPropertyReference* PropertyOf(int index) const
    {
        const OzmConnectionPoint* source = mPoint->GetSrc(index);
        const OzmPropertyConnectionPoint* owner = source ? source->GetOwner() : nullptr;
        return owner ? &owner->GetProperty() : nullptr;
    }

    OzmConnectionPoint* mPoint;
};
}  // namespace

// The style is made here without templates just to have a value; WriteSections makes it again once
// the options are known.
OzmWriterOzm6Impl::OzmWriterOzm6Impl(OzmIO& io, OzmManager& manager, OzmStatus& status)
    : OzmRecordWriter(io, manager, status, kOzmRecordV6), mIO(io), mManager(manager), mStatus(status),
      mFamilies(manager), mStyle(OzmVersion6PropertyStyle(false))
{}

void OzmWriterOzm6Impl::ReadOptions(const OzmIOSettings* settings)
{
    // Without settings the options keep the values they have.
    if (!settings) return;
    mOptions.mModel = settings->GetBoolProp("Export|AdvOptGrp|Ozm|Model", true);
    mOptions.mCharacter = settings->GetBoolProp("Export|AdvOptGrp|Ozm|Character", true);
    mOptions.mConstraint = settings->GetBoolProp("Export|AdvOptGrp|Ozm|Constraint", true);
    mOptions.mAnimation = settings->GetBoolProp("Export|AdvOptGrp|Ozm|Animation", true);
    mOptions.mGlobalSettings = settings->GetBoolProp("Export|AdvOptGrp|Ozm|Global_Settings", true);
    mOptions.mEmbedded = settings->GetBoolProp("Export|AdvOptGrp|Ozm|EMBEDDED", false);
    // Each child of the option names a property whose files stay out.
    const OzmProperty skipped = settings->GetProperty("Export|AdvOptGrp|Ozm|Embedded_Skipped_Properties");
    // Cleared first, so a second call does not keep the answer of an earlier one. Either of the
    // two URL names is enough to set it.
    mOptions.mSkipBindingFiles = false;
    for (OzmProperty child = skipped.IsValid() ? skipped.GetChild() : OzmProperty(); child.IsValid();
         child = child.GetSibling())
    {
        const OzmString name = OzmPropertyT<OzmString>(child).Get();
        if (name == OzmBindingTable::sDescRelativeURL || name == OzmBindingTable::sDescAbsoluteURL)
            mOptions.mSkipBindingFiles = true;
    }
}

// The section methods return nothing; a failure inside one is seen here, through the status,
// before the next one starts.
bool OzmWriterOzm6Impl::Check() const
{
    return !mStatus.Error();
}

void OzmWriterOzm6Impl::Banner(const char* title)
{
    mIO.WriteComment("");
    TitledRuler(title, false);
}

void OzmWriterOzm6Impl::TitledRuler(const char* title, bool shortRuler)
{
    mIO.WriteComment(title);
    mIO.WriteComment(shortRuler ? kShortRuler : kRuler);
    mIO.WriteComment("");
}

bool OzmWriterOzm6Impl::WriteSections(OzmDocument* document, const char* password)
{
    // Everything a former write left behind is replaced here. The reference names are keyed by
    // object address, so old entries could match an unrelated object that now lives at the same
    // place. For a document that is no scene the root node is null, and the tests against it then
    // match no real object.
    mDocument = document;
    mScene = OzmCast<OzmScene>(document);
    mRootNode = mScene ? mScene->GetRootNode() : nullptr;
    mStyle = OzmVersion6PropertyStyle(mOptions.mTemplates);
    mReferenceNames.clear();
    mAttributeNames.Clear();

    // Before anything is written: a file that would silently lack objects
    // is not made.
    if (!BuildObjectTypes(document)) return false;
    // One step for each counted object; WriteObjectProperties advances by 1 for each table it
    // writes within the objects section.
    if (mProgress) mProgress->SetTotal(float(mTypes.GetTotal()));

    WriteDocumentDescription(document);
    if (!Check()) return false;
    WriteReferences(document);
    if (!Check()) return false;
    WriteDefinitions();
    if (!Check()) return false;
    WriteObjects(document);
    if (!Check()) return false;
    // The codec gets the password here, between the objects and the connections. Moving the call
    // changes which sections are written with it set. Null and empty text both mean no password.
    if (password && *password) mIO.SetPassword(password);
    if (!Check()) return false;
    WriteConnections(document);
    if (!Check()) return false;
    if (mScene && mOptions.mAnimation)
    {
        // The list is emptied before the takes fill it, because WriteSummary reads it later and
        // would otherwise repeat the takes of an earlier write.
        OzmClearTakeInfos(mWrittenTakes);
        TitledRuler("Takes and animation section", true);
        OzmVersion6Records::WriteTakes(
            {mIO, mStatus, mManager, mRootNode,
             [this](const OzmThumbnail* thumbnail) { OzmVersion6Records::WriteEmbeddedThumbnail(*this, thumbnail); }},
            *mScene, mWrittenTakes);
        if (!Check()) return false;
    }
    if (mScene && mOptions.mGlobalSettings)
    {
        WriteVersion5(*mScene);
        if (!Check()) return false;
    }
    return true;
}

// ---- Document and references ---------------------------------------------------

void OzmWriterOzm6Impl::WriteDocumentDescription(OzmDocument* document)
{
    Banner(" Document Description");
    mIO.BeginFieldWrite("Document");
    mIO.BeginBlockWrite();
    mIO.WriteFieldString("Name", document->GetName());
    mIO.EndBlockWrite();
    mIO.EndFieldWrite();
}

namespace {
// What root.GetChildCount(true) answers, with one criteria for the whole
// walk rather than one per node, and no filtering of a node without
// sources (a leaf without attribute).
int CountDescendants(const OzmNode& root)
{
    // Walks the tree with a list of nodes still to visit instead of recursion, so a deep hierarchy
    // does not use up the stack. The root itself is not counted: a root with two children, one of
    // which has three of its own, adds 2, then 3, and gives 5.
    const OzmCriteria nodes = OzmCriteria::ObjectType(OzmNode::ClassId);
    int total = 0;
    OzmArray<OzmObject*> pending;
    // The collector fills arrays of mutable pointers; nothing is changed.
    pending.Add(const_cast<OzmNode*>(&root));
    while (pending.GetCount() > 0)
    {
        const OzmObject* node = pending.RemoveLast();
        // A leaf, nearly every node, is told by its connection count
        // alone, without a view of its sources.
        if (!OzmHasSrcObjects(node->RootProperty, nodes)) continue;
        // Taken after the visited node has left the list, so the growth is exactly the number of
        // its children.
        const int before = pending.GetCount();
        OzmCollectSrcObjects(node->RootProperty, nodes, pending);
        total += pending.GetCount() - before;
    }
    return total;
}

// The chain of "Document" fields from the root document down to document.
void WriteDocumentPath(OzmIO& io, const OzmDocument* document)
{
    // The blocks nest, so they are all opened first and then closed by a second loop of the same
    // length. For a path of Scene and Part, the field for Part lies inside the block of Scene.
    OzmArray<OzmDocument*> path;
    document->GetDocumentPathToRootDocument(path, true);
    for (int i = 0; i < path.GetCount(); ++i)
    {
        io.BeginFieldWrite("Document");
        io.WriteValueString(path.GetAt(i)->GetNameOnly().Buffer());
        io.BeginBlockWrite();
    }
    for (int i = 0; i < path.GetCount(); ++i)
    {
        io.EndBlockWrite();
        io.EndFieldWrite();
    }
}

// True when wanted is met on the way from document up to its root. WriteReferences asks it with
// the written document as wanted, to tell a document nested in it from one outside it.
bool OnPath(const OzmDocument* document, const OzmDocument* wanted)
{
    OzmArray<OzmDocument*> path;
    document->GetDocumentPathToRootDocument(path, true);
    return path.Find(const_cast<OzmDocument*>(wanted)) >= 0;
}
}  // namespace

void OzmWriterOzm6Impl::WriteReferences(OzmDocument* document)
{
    // Two passes over the referenced documents: first the files they come from, then the objects
    // used from them. A document without an info object or a source URL is left out of the first
    // pass, but its objects still get their entries in the second.
    Banner(" Document References");
    mIO.BeginFieldWrite("References");
    mIO.BeginBlockWrite();
    OzmArray<OzmObject*> referenced;
    document->GetReferencedDocuments(referenced);
    for (int i = 0; i < referenced.GetCount(); ++i)
    {
        OzmDocument* other = OzmCast<OzmDocument>(referenced.GetAt(i));
        OzmDocumentInfo* info = other ? other->GetDocumentInfo() : nullptr;
        if (!info) continue;
        OzmString url = info->SrcDocumentUrl.Get();
        if (url.IsEmpty()) continue;
        OzmString resolved = OzmPathUtils::Resolve(url.Buffer());
        mIO.BeginFieldWrite("FilePathUrl");
        // The URL is resolved first and then made relative by the codec, which knows where the
        // file being written lies.
        mIO.WriteValueString(mIO.GetRelativePath(resolved.Buffer()));
        mIO.BeginBlockWrite();
        const char* typeName = other->GetInstanceClassId() == OzmLibrary::ClassId
                                   ? "Library"
                                   : other->GetInstanceClassId().GetOzmFileTypeName(true);
        mIO.WriteFieldString("ObjectType", typeName ? typeName : "");
        WriteDocumentPath(mIO, other);
        mIO.EndBlockWrite();
        mIO.EndFieldWrite();
    }
    // The number runs on across the documents and never restarts, so a name is unique in the file:
    // after a first document with two objects, the next one's first object gets number 3.
    int number = 1;
    OzmArray<OzmObject*> objects;
    for (int i = 0; i < referenced.GetCount(); ++i)
    {
        OzmDocument* other = OzmCast<OzmDocument>(referenced.GetAt(i));
        if (!other) continue;
        objects.Clear();
        document->GetReferencedObjects(other, objects);
        const bool internal = OnPath(other, document);
        for (int o = 0; o < objects.GetCount(); ++o)
        {
            OzmObject* target = objects.GetAt(o);
            OzmString name("Reference_");
            name += number++;
            // WriteObjectHeader and ReferenceNameOf find the name through this map, so this
            // section must run before any object is written. An object listed twice keeps the
            // later name.
            mReferenceNames[target] = name;
            mIO.BeginFieldWrite("Reference");
            mIO.WriteValueString(name.Buffer());
            mIO.WriteValueString(internal ? "Internal" : "External");
            mIO.BeginBlockWrite();
            mIO.BeginFieldWrite("Object");
            mIO.WriteValueString(target->GetNameWithNameSpacePrefix().Buffer());
            mIO.BeginBlockWrite();
            mIO.EndBlockWrite();
            mIO.EndFieldWrite();
            WriteDocumentPath(mIO, other);
            mIO.EndBlockWrite();
            mIO.EndFieldWrite();
        }
    }
    mIO.EndBlockWrite();
    mIO.EndFieldWrite();
}

// ---- Definitions ----------------------------------------------------------------

bool OzmVersion6Records::IsSeparateAttribute(const OzmManager& manager, const OzmObject& attribute)
{
    // Gives the other record code the same answer as this file, so both agree on which attributes
    // have a record of their own.
    return IsSeparateGeometry(manager, &attribute);
}

// Sorts a class by how its objects reach the file, and remembers the answer by class name, as the
// question comes up for each member more than once. The order of the tests matters: a take class
// is left to the takes whatever its family says, and a family gathered with its owner stays so
// even if it has a body of its own. A family with neither a body nor the generic form cannot be
// written.
OzmWriterOzm6Impl::ERecordKind OzmWriterOzm6Impl::KindOf(const OzmClassId& classId)
{
    auto found = mKinds.find(classId.GetName());
    if (found != mKinds.end()) return found->second;
    const OzmRecordWriting& writing = mFamilies.ForClass(classId).mWrite;
    ERecordKind kind = eGeneric;
    if (IsOfAny(mManager, classId, kTakeClasses))
        kind = eInTakes;
    else if (writing.mGather == OzmRecordGather::eWithOwner)
        kind = eWithOwner;
    else if (writing.mBody)
        kind = eOwn;
    else if (!writing.mGeneric)
        kind = eUnwritable;
    mKinds.emplace(classId.GetName(), kind);
    return kind;
}

// Whether an object may have a record of its own. The root node has none, and an attribute held by
// a node is carried by that node's record unless it is a separate geometry. An attribute without a
// node is counted, since no node record would carry it.
bool OzmWriterOzm6Impl::Counted(const OzmObject* object) const
{
    if (!object || object == mRootNode || !OzmIsSavable(object)) return false;
    if (object->Is(OzmNodeAttribute::ClassId))
    {
        const OzmNodeAttribute* attribute = static_cast<const OzmNodeAttribute*>(object);
        if (attribute->GetNode() && !IsSeparateGeometry(mManager, object)) return false;
    }
    return true;
}

// Counts the members by type for the definitions and fixes the order in which the types are
// listed. False, with the status set, when some savable member has no form in these files. The
// scene info is counted here from the document itself, which is why the loop below passes over
// info objects.
bool OzmWriterOzm6Impl::BuildObjectTypes(OzmDocument* document)
{
    mTypes.Clear();
    mOrder.Clear();
    if (const OzmDocumentInfo* info = document->GetDocumentInfo()) mTypes.Add("SceneInfo", info->GetClassId(), false);
    OzmString unwritten;
    auto noteUnwritten = [&unwritten](const char* typeName, const OzmClassId& classId) {
        // Each kind once.
        OzmString named(typeName);
        named += " (";
        named += classId.GetName();
        named += ")";
        // Both the list and the searched name are wrapped in separators, so that only a whole
        // entry matches. With "MyShape (A)" listed, a plain search for "Shape (A)" would find it
        // and leave the second kind out of the message; ", Shape (A), " is not found in ", MyShape
        // (A), ".
        OzmString listed(", ");
        listed += unwritten;
        listed += ", ";
        OzmString needle(", ");
        needle += named;
        needle += ", ";
        if (listed.Find(needle.Buffer()) >= 0) return;
        if (!unwritten.IsEmpty()) unwritten += ", ";
        unwritten += named;
    };
    const int count = document->GetSrcObjectCount();
    for (int i = 0; i < count; ++i)
    {
        OzmObject* object = document->GetSrcObject(i);
        if (!Counted(object))
        {
            // An attribute that its model's record carries is refused as well
            // when these files have no record for it.
            if (object && OzmIsSavable(object) && object->Is(OzmNodeAttribute::ClassId) &&
                KindOf(object->GetInstanceClassId()) == eUnwritable)
            {
                const char* word = object->GetInstanceClassId().GetOzmFileTypeName(true);
                noteUnwritten(word ? word : "", object->GetInstanceClassId());
            }
            continue;
        }
        const OzmClassId classId = object->GetInstanceClassId();
        if (object->Is(OzmDocumentInfo::ClassId)) continue;
        const char* typeName = classId.GetOzmFileTypeName(true);
        if (!typeName || !*typeName) continue;
        const ERecordKind kind = KindOf(classId);
        // These have no record of their own in the objects section, so counting them would make
        // the definitions promise objects that are not there.
        if (kind == eInTakes || kind == eWithOwner) continue;
        if (kind == eUnwritable)
        {
            noteUnwritten(typeName, classId);
            continue;
        }
        mTypes.Add(typeName, classId, object->HasInstanceClass());
    }
    if (!unwritten.IsEmpty())
    {
        // Geometries, textures and layer containers of classes these files
        // have no record for (a procedural geometry, an application's
        // class): the file would silently lack them.
        mStatus.SetCode(OzmStatus::eFailure, "Version-6 files cannot hold these objects: %s", unwritten.Buffer());
        return false;
    }
    // The order list holds pointers to the table's entries, so from here on it only changes their
    // places and the table must not be changed while it is in use.
    for (int i = 0; i < mTypes.GetCount(); ++i) mOrder.Add(mTypes.GetAt(i));
    auto moveTo = [this](const char* name, int index) {
        OzmObjectTypeTable::Entry* entry = mTypes.Find(name);
        if (!entry) return;
        // The entry is removed before the index is clamped, because the removal shortens the list.
        // With five entries and a wanted index of 5, four are left, the index becomes 4 and the
        // entry lands at the end.
        mOrder.RemoveAt(mOrder.Find(entry));
        if (index > mOrder.GetCount()) index = mOrder.GetCount();
        mOrder.InsertAt(index, entry);
    };
    int at = 0;
    // The index advances just for types that are present. Without materials, models take place 0
    // and textures place 1, with no gap.
    for (const char* first : {"Model", "Material", "Texture", "Video"})
        if (mTypes.Find(first)) moveTo(first, at++);
    // Each type found goes to the end in turn, so these finish in the order of this list, with
    // folders after all others.
    for (const char* last : {"Constraint", "TimelineX", "TimelineXTrack", "Clip", "Folder"})
        moveTo(last, mOrder.GetCount());
    return true;
}

void OzmWriterOzm6Impl::WriteDefinitions()
{
    Banner(" Object definitions");
    const int plugins = mManager.CountLoadedPlugins();
    mIO.BeginFieldWrite("Definitions");
    mIO.BeginBlockWrite();
    mIO.WriteFieldInt("Version", 100);
    // Loaded plugins add 1 to the total whatever their number, while their own entry below gives
    // the number itself: 12 objects and 3 plugins give 13 here and 3 there.
    mIO.WriteFieldInt("Count", mTypes.GetTotal() + (plugins > 0 ? 1 : 0));
    for (int i = 0; i < mOrder.GetCount(); ++i)
    {
        const OzmObjectTypeTable::Entry* entry = mOrder.GetAt(i);
        mIO.BeginFieldWrite("ObjectType");
        mIO.WriteValueString(entry->mTypeName.Buffer());
        mIO.BeginBlockWrite();
        mIO.WriteFieldInt("Count", entry->mCount);
        if (mOptions.mTemplates) WritePropertyTemplate(*entry);
        mIO.EndBlockWrite();
        mIO.EndFieldWrite();
    }
    if (plugins > 0)
    {
        mIO.BeginFieldWrite("ObjectType");
        mIO.WriteValueString("PluginParameters");
        mIO.BeginBlockWrite();
        mIO.WriteFieldInt("Count", plugins);
        mIO.EndBlockWrite();
        mIO.EndFieldWrite();
    }
    mIO.EndBlockWrite();
    mIO.EndFieldWrite();
}

void OzmWriterOzm6Impl::WritePropertyTemplate(const OzmObjectTypeTable::Entry& entry)
{
    // The class's own defaults: a scratch object of the class, which no
    // document holds.
    if (entry.mInstance || entry.mClass.Is(OzmDocumentInfo::ClassId) || entry.mClass.Is(OzmDocument::ClassId) ||
        entry.mClass.Is(OzmGlobalSettings::ClassId))
        return;
    OzmObject* scratch = OzmCreateTemplateObject(&mManager, entry.mClass);
    if (!scratch) return;
    OzmProperty first = scratch->RootProperty.GetFirstDescendent();
    if (first.IsValid() && !NotSavable(first))
    {
        mIO.BeginFieldWrite("PropertyTemplate");
        mIO.WriteValueString(entry.mClass.GetName());
        mIO.BeginBlockWrite();
        // With the template flag set, properties at their default are written too, since this
        // table is where the reader gets those defaults from.
        WritePropertyTable(*scratch, true);
        mIO.EndBlockWrite();
        mIO.EndFieldWrite();
    }
    // Reached whether or not a template was written. No document holds the scratch object, so
    // nothing else would free it.
    scratch->Destroy();
}

// ---- Objects --------------------------------------------------------------------

bool OzmWriterOzm6Impl::EmbedsMedia() const
{
    // The option alone is not enough: an ASCII file carries no media even when embedding is asked
    // for.
    return mOptions.mEmbedded && mIO.IsBinary();
}

OzmObject* OzmWriterOzm6Impl::GetWrittenDocument() const
{
    return mDocument;
}

// Null for an object that WriteReferences did not list. The text belongs to the map and lasts
// until the next WriteSections clears it.
const char* OzmWriterOzm6Impl::ReferenceNameOf(const OzmObject& object) const
{
    auto found = mReferenceNames.find(&object);
    return found == mReferenceNames.end() ? nullptr : found->second.Buffer();
}

// Writes the opening of an object's record and leaves the field open: the caller adds the block
// and ends both. False when the object refers to one that has no entry in the references section;
// the record then has its name and type but no reference part.
bool OzmWriterOzm6Impl::WriteObjectHeader(const OzmObject& object, const char* typeName)
{
    mIO.BeginFieldWrite(typeName);
    NameText name;
    mIO.WriteValueString(PrefixedName(object, name));
    mIO.WriteValueString(object.GetTypeName());
    const OzmObject* referenced = object.GetReferenceTo();
    if (!referenced) return true;
    auto found = mReferenceNames.find(referenced);
    if (found == mReferenceNames.end()) return false;
    mIO.WriteValueString("ReferenceTo");
    mIO.WriteValueString(found->second.Buffer());
    return true;
}

void OzmWriterOzm6Impl::WriteObjectProperties(const OzmObject& object)
{
    // The flag is set only during the objects section, so a table written at another time, such as
    // a plugin's parameters, does not push the progress past its total.
    if (mProgress && mProgressOn) mProgress->Update(1.0f, object.GetName());
    WritePropertyTable(object, false);
}

// Writes one table that may hold the properties of two objects: the object's own, followed, for a
// node, by those of its merged attribute. In a template the node stands alone, since the
// attribute's class has a template of its own.
void OzmWriterOzm6Impl::WritePropertyTable(const OzmObject& object, bool templateTable)
{
    mIO.BeginFieldWrite(mOptions.mTemplates ? "Properties70" : "Properties60");
    mIO.BeginBlockWrite();
    const OzmObject* referenced = templateTable ? nullptr : object.GetReferenceTo();
    OzmPropertyRecordStyle style = mStyle;
    const bool encoded = OzmPropertyRecordCache::Applies(mIO);
    // Not reset between the two owners, so the attribute's records go on from the number where the
    // node's stopped.
    int position = 0;
    auto writeAll = [&](const OzmObject& owner) {
        OzmPropertyTable* table = owner.RootProperty.GetTable();
        if (!table) return;
        // Reading a value asks the table's owner first.
        OzmObject* asked = table->GetOwner();
        if (asked && !asked->GetObjectFlags(OzmObject::eInitialized)) asked = nullptr;
        for (OzmPropertyCursor cursor(table); cursor.Next();)
        {
            const OzmProperty property(table, cursor.GetId());
            if (referenced)
            {
                // An instance writes just what differs from the object it refers to. A property
                // missing there, or one with another value, is written.
                OzmProperty same = referenced->FindPropertyHierarchical(property.GetHierarchicalName().Buffer());
                if (same.IsValid() && property.CompareValue(same)) continue;
            }
            // A property at its default comes back from the class template,
            // unless the object set its flags itself.
            if (mOptions.mTemplates && !templateTable && OzmProperty::HasDefaultValue(property) &&
                !OzmHasAnyPropertyFlag(property))
                continue;
            if (encoded)
                mRecords.Write(mIO, property, style, cursor, asked, position++);
            else
                OzmWritePropertyRecord(mIO, property, style, cursor);
        }
        // Closes the records of one owner before those of the next begin.
        mRecords.Finish(mIO);
    };
    // Set for the template of an attribute class. An attribute written as an object of its own
    // goes without the mark; one merged into a node gets it below.
    style.mNodeAttributeMark = templateTable && object.Is(OzmNodeAttribute::ClassId);
    writeAll(object);
    if (OzmObject* attribute = templateTable ? nullptr : MergedAttribute(mManager, object))
    {
        style.mNodeAttributeMark = true;
        // The lambda holds the style and the referenced object by reference, so both changes act
        // on its second run. The attribute must be compared with what it refers to itself, not
        // with the node's reference.
        referenced = attribute->GetReferenceTo();
        writeAll(*attribute);
    }
    mIO.EndBlockWrite();
    mIO.EndFieldWrite();
}

void OzmWriterOzm6Impl::WriteObjects(OzmDocument* document)
{
    Banner(" Object properties");
    mProgressOn = true;
    mIO.BeginFieldWrite("Objects");
    mIO.BeginBlockWrite();
    // Read once for both passes; the record bodies must therefore neither add nor remove members
    // of the document.
    const int count = document->GetSrcObjectCount();
    OzmArray<const OzmRecordFamily*> order;
    mFamilies.GetWriteOrder(mScene != nullptr, order);
    // One pass hands each member to the list of its family, in member order
    // but after the object it is an instance of, which the reader must have
    // met first.
    std::vector<OzmObjectDepthArray> lists(size_t(order.GetCount()));
    {
        std::unordered_map<const OzmRecordFamily*, int> slots;
        for (int f = 0; f < order.GetCount(); ++f) slots.emplace(order.GetAt(f), f);
        OzmClassId lastClass;
        int lastSlot = -1;
        for (int i = 0; i < count; ++i)
        {
            OzmObject* object = document->GetSrcObject(i);
            if (!object || !OzmIsSavable(object)) continue;
            const OzmClassId classId = object->GetInstanceClassId();
            // Members of one class often follow each other, so the slot of the last class is kept
            // and the family looked up again only when the class changes. A slot of -1 marks a
            // family with no place in the write order, whose objects are not collected here.
            if (!lastClass.IsValid() || classId != lastClass)
            {
                const auto found = slots.find(&mFamilies.ForClass(classId));
                lastSlot = found == slots.end() ? -1 : found->second;
                lastClass = classId;
            }
            // The depth decides the place. If B is an instance of A and comes before it in the
            // document, A has the smaller depth and is still written first.
            if (lastSlot >= 0) lists[size_t(lastSlot)].Insert(object, OzmGetReferenceDepth(object));
        }
    }
    for (int f = 0; f < order.GetCount(); ++f)
    {
        const OzmRecordFamily& family = *order.GetAt(f);
        // Such a family writes from the document as a whole: its body runs once and its list is
        // not used.
        if (family.mWrite.mGather == OzmRecordGather::eDocument)
        {
            family.mWrite.mBody(*this, *document);
            continue;
        }
        const OzmObjectDepthArray& list = lists[size_t(f)];
        // The body is called without a test, so each family in the write order must have one.
        for (int i = 0; i < list.GetCount(); ++i) family.mWrite.mBody(*this, *list.GetObject(i));
    }
    // Generic records: every savable member whose type is left to them.
    for (int i = 0; i < count; ++i)
    {
        OzmObject* object = document->GetSrcObject(i);
        if (!Counted(object) || object->Is(OzmDocument::ClassId) || object->Is(OzmDocumentInfo::ClassId)) continue;
        const OzmClassId classId = object->GetInstanceClassId();
        if (KindOf(classId) != eGeneric) continue;
        const char* typeName = classId.GetOzmFileTypeName(true);
        // A type missing from the table was not announced in the definitions, so no record is
        // written for it.
        if (!typeName || !mTypes.Find(typeName)) continue;
        WriteObjectHeader(*object, typeName);
        mIO.BeginBlockWrite();
        WriteObjectProperties(*object);
        mIO.EndBlockWrite();
        mIO.EndFieldWrite();
    }
    mIO.EndBlockWrite();
    mIO.EndFieldWrite();
    mProgressOn = false;
}

// ---- Connections ----------------------------------------------------------------

const char* OzmWriterOzm6Impl::RecordName(const OzmObject* object, NameText& text) const
{
    if (!object) return "";
    // The root node is not counted and gets no generic record, so connections name it by this
    // fixed text and not by its own name.
    if (object == mRootNode) return "Model::Scene";
    return PrefixedName(*object, text);
}

// The text returned lies in the caller's buffer object, so it lasts only as long as that object
// and until its next use. Names needed at the same time must each have their own.
const char* OzmWriterOzm6Impl::PrefixedName(const OzmObject& object, NameText& text)
{
    const char* prefix = object.GetNameSpacePrefix();
    const char* name = object.GetName();
    if (!prefix) prefix = "";
    if (!name) name = "";
    const size_t prefixLength = std::strlen(prefix);
    const size_t nameLength = std::strlen(name);
    // Strictly less, to leave room for the closing zero, which the second copy brings along with
    // the name. Longer names go through an allocated string.
    if (prefixLength + nameLength < sizeof(text.mShort))
    {
        std::memcpy(text.mShort, prefix, prefixLength);
        std::memcpy(text.mShort + prefixLength, name, nameLength + 1);
        return text.mShort;
    }
    text.mLong = prefix;
    text.mLong += name;
    return text.mLong.Buffer();
}

// The source comes before the destination, and a property name follows the object it belongs to.
// An object pair uses two names, a property on one side makes three, and one on both sides makes
// four; a null leaves the value out.
void OzmWriterOzm6Impl::WriteConnect(const char* kind, const char* a, const char* b, const char* c, const char* d)
{
    mIO.BeginFieldWrite("Connect");
    mIO.WriteValueString(kind);
    mIO.WriteValueString(a);
    mIO.WriteValueString(b);
    if (c) mIO.WriteValueString(c);
    if (d) mIO.WriteValueString(d);
    mIO.EndFieldWrite();
}

bool OzmWriterOzm6Impl::ClassHoldsConnections(const OzmPropertyTable& classTable)
{
    ClassConnections& known = mClassConnections[&classTable];
    // The answer holds while the table's change count stays the same, so a later change to the
    // class makes the next call look again.
    if (known.mChecked && known.mChanges == classTable.GetChangeCount()) return known.mAny;
    known = {true, false, classTable.GetChangeCount()};
    for (int id = classTable.GetNextOwnId(-1); id != -1 && !known.mAny; id = classTable.GetNextOwnId(id))
    {
        OzmPropertyTable* holder = nullptr;
        // An entry counts only when this table itself holds it; the loop stops at the first one
        // found.
        known.mAny = classTable.GetConnectionRecord(id, &holder) && holder == &classTable;
    }
    return known.mAny;
}

// Writes what leads into one object, in a fixed order: objects into the object, sources into its
// properties, properties into the object, and last the reversed references.
void OzmWriterOzm6Impl::WriteObjectConnections(OzmDocument* document, OzmObject& object)
{
    if (!OzmIsSavable(&object)) return;
    NameText objectName, first, second;
    const char* name = RecordName(&object, objectName);
    const Sources rootSources(object.RootProperty);
    const int rootCount = rootSources.Count();
    for (int i = 0; i < rootCount; ++i)
    {
        OzmObject* source = rootSources.ObjectAt(i);
        // Skips the object itself and sources held by another document; the latter would name
        // something this section does not cover.
        if (!source || source == &object || !OzmIsSavable(source) || source->GetDocument() != document) continue;
        const OzmObject* destination = &object;
        // An attribute merged into its node has no record to connect. A separate geometry has one,
        // but its connection is written only when models are.
        if (source->Is(OzmNodeAttribute::ClassId) && object.Is(OzmNode::ClassId) &&
            !(mOptions.mModel && IsSeparateGeometry(mManager, source)))
            continue;
        // A merged attribute has no record, so what is connected to it is given to its node: a
        // source of a mesh held by node N becomes a source of N.
        if (object.Is(OzmNodeAttribute::ClassId) && !IsSeparateGeometry(mManager, &object))
            if (OzmNode* node = static_cast<OzmNodeAttribute&>(object).GetNode()) destination = node;
        WriteConnect("OO", RecordName(source, first), RecordName(destination, second));
    }
    auto writeProperty = [&](const OzmProperty& property) {
        if (NotSavable(property)) return;
        // Most properties connect nothing: their names are not built.
        const Sources sources(property);
        const int count = sources.Count();
        if (count == 0) return;
        const OzmString propertyName = property.GetHierarchicalName();
        // The property sources first, then the objects, each in connection
        // order.
        for (int i = 0; i < count; ++i)
        {
            if (!sources.IsProperty(i)) continue;
            OzmProperty source = sources.PropertyAt(i);
            if (NotSavable(source) || !OzmIsSavable(source.GetOzmObject())) continue;
            WriteConnect("PP", RecordName(source.GetOzmObject(), first), source.GetHierarchicalName().Buffer(), name,
                         propertyName.Buffer());
        }
        // The constrained object of a reversed reference is no source in
        // this file (its first entry).
        const OzmReversedReference* reversed = mReversed.Of(property);
        for (int i = 0; i < count; ++i)
        {
            OzmObject* source = sources.ObjectAt(i);
            if (!source) continue;
            // Cleared after the first match, so one entry is dropped and not each one with that
            // object. With sources X, Y, X and X reversed, Y and the second X are still written.
            if (reversed && source == reversed->mObject)
            {
                reversed = nullptr;
                continue;
            }
            if (!OzmIsSavable(source)) continue;
            // A property fed by the written document itself gets its own kind of line instead of
            // the usual object-to-property one.
            WriteConnect(source == document ? "EP" : "OP", RecordName(source, first), name, propertyName.Buffer());
        }
    };
    OzmPropertyTable* table = object.RootProperty.GetTable();
    const OzmPropertyTable* classTable = table ? table->GetParent() : nullptr;
    // The short walk is right only when the class table has no parent and holds no connections;
    // otherwise entries above the object's own table could be missed, and the full cursor is used.
    if (classTable && !classTable->GetParent() && !ClassHoldsConnections(*classTable))
    {
        // Only the object's own entries can hold its connections: the walk
        // passes over the class's, in the same order.
        for (int id = table->GetNextOwnId(0); id != -1; id = table->GetNextOwnId(id))
        {
            OzmPropertyTable* holder = nullptr;
            // The record found may be an inherited one; only a record held by the object's own
            // table counts.
            if (!table->GetConnectionRecord(id, &holder) || holder != table) continue;
            const OzmPropertyTableEntry* entry = table->FindEntry(id);
            if (entry && entry->GetParentId() != -1) writeProperty(OzmProperty(table, id));
        }
    }
    else if (table)
        for (OzmPropertyCursor cursor(table); cursor.Next();) writeProperty(OzmProperty(table, cursor.GetId()));
    const OzmObject* destination = &object;
    // Here any attribute with a node gives way to that node, separate geometries included, unlike
    // in the object loop above.
    if (object.Is(OzmNodeAttribute::ClassId))
        if (OzmNode* node = static_cast<OzmNodeAttribute&>(object).GetNode()) destination = node;
    for (int i = 0; i < rootCount; ++i)
    {
        if (!rootSources.IsProperty(i)) continue;
        OzmProperty source = rootSources.PropertyAt(i);
        // A property that is a reversed reference is left to the loop below or to another object.
        if (NotSavable(source) || mReversed.Of(source)) continue;
        WriteConnect("PO", RecordName(source.GetOzmObject(), first), source.GetHierarchicalName().Buffer(),
                     RecordName(destination, second));
    }
    // Each reference that constrains this object is one of its source
    // properties here, after those it has.
    for (int i = mReversed.FirstOfObject(&object); i >= 0; i = mReversed.NextOfObject(i))
    {
        const OzmProperty& reference = mReversed.At(i).mProperty;
        if (NotSavable(reference) || !OzmIsSavable(reference.GetOzmObject())) continue;
        WriteConnect("PO", RecordName(reference.GetOzmObject(), first), reference.GetHierarchicalName().Buffer(),
                     RecordName(destination, second));
    }
}

void OzmWriterOzm6Impl::WriteConnections(OzmDocument* document)
{
    // Must come before the first object, as WriteObjectConnections looks up each property and
    // object in this index.
    mReversed.Index(mReversedList);
    Banner(" Object connections");
    mIO.BeginFieldWrite("Connections");
    mIO.BeginBlockWrite();
    const int count = document->GetSrcObjectCount();
    for (int i = 0; i < count; ++i)
        if (OzmObject* object = document->GetSrcObject(i)) WriteObjectConnections(document, *object);
    // Tells the reader which nested document each moved member belongs to. This works only while
    // the documents are flattened, because the members must still carry the names under which
    // their records were written.
    for (int i = 0; i < mMoved.GetCount(); ++i)
    {
        const OzmMovedMember* moved = mMoved.GetAt(i);
        if (moved->mDocument == document) continue;
        NameText object, owner;
        WriteConnect("OD", RecordName(moved->mObject, object), RecordName(moved->mDocument, owner));
    }
    mIO.EndBlockWrite();
    mIO.EndFieldWrite();
}

// ---- Version 5 block and summary ----------------------------------------------------

void OzmWriterOzm6Impl::WriteVersion5(OzmScene& scene)
{
    TitledRuler("Version 5 settings", false);
    mIO.BeginFieldWrite("Version5");
    mIO.BeginBlockWrite();
    // Written for every scene; the settings that follow need a global settings object.
    OzmWriteSceneEnvironment(mIO, scene);
    if (OzmGlobalSettings* settings = scene.GetGlobalSettings())
    {
        mIO.BeginFieldWrite("Settings");
        mIO.BeginBlockWrite();
        mIO.WriteFieldString("FrameRate", OzmTimeModeName(int(settings->GetTimeMode())));
        mIO.WriteFieldInt("TimeFormat", int(settings->GetTimeProtocol()));
        mIO.WriteFieldInt("SnapOnFrames", settings->GetSnapOnFrameMode());
        mIO.WriteFieldInt("ReferenceTimeIndex", settings->GetCurrentTimeMarker());
        const int markers = settings->GetTimeMarkerCount();
        for (int i = 0; i < markers; ++i)
        {
            const OzmGlobalSettings::TimeMarker marker = settings->GetTimeMarker(i);
            mIO.BeginFieldWrite("TimeMarker");
            mIO.WriteValueString(marker.mName.Buffer());
            mIO.BeginBlockWrite();
            mIO.WriteFieldTime("Time", marker.mTime);
            mIO.WriteFieldInt("Loop", marker.mLoop ? 1 : 0);
            mIO.EndBlockWrite();
            mIO.EndFieldWrite();
        }
        OzmTimeSpan span;
        settings->GetTimelineDefaultTimeSpan(span);
        mIO.WriteFieldInt64("TimeLineStartTime", span.GetStart().Get());
        mIO.WriteFieldInt64("TimeLineStopTime", span.GetStop().Get());
        mIO.EndBlockWrite();
        mIO.EndFieldWrite();

        mIO.BeginFieldWrite("RendererSetting");
        mIO.BeginBlockWrite();
        mIO.WriteFieldString("DefaultCamera", settings->GetDefaultCamera().Buffer());
        mIO.WriteFieldInt("DefaultViewingMode", int(scene.GlobalCameraSettings().GetDefaultViewingMode()));
        mIO.EndBlockWrite();
        mIO.EndFieldWrite();
    }
    mIO.EndBlockWrite();
    mIO.EndFieldWrite();
}

namespace {
// Whether the object's name with its name-space prefix ends, after its last
// ':', in the template mark; read in place, without joining the two.
bool IsTemplateMark(const OzmObject& object)
{
    static const char kMark[] = "~ozmexport~";
    const char* name = object.GetName();
    if (!name) name = "";
    // A colon in the name itself settles the matter, since the last colon of the joined text is
    // then in the name and the prefix cannot change the answer.
    if (const char* colon = std::strrchr(name, ':')) return std::strcmp(colon + 1, kMark) == 0;
    const char* prefix = object.GetNameSpacePrefix();
    if (!prefix) prefix = "";
    const char* colon = std::strrchr(prefix, ':');
    const char* head = colon ? colon + 1 : prefix;
    const size_t length = std::strlen(head);
    // The mark may be split between prefix and name. With prefix "a:~ozm" and name "export~", the
    // head "~ozm" matches the first 4 characters and the name must equal the rest. An empty head
    // leaves the whole mark to the name.
    return std::strncmp(head, kMark, length) == 0 && length < sizeof(kMark) && std::strcmp(name, kMark + length) == 0;
}
}  // namespace

// Runs after WriteSections, whose takes it lists, and after the nested documents have their
// members back, so the constraints counted are those the scene itself holds. When the codec opens
// no section, nothing is written and the settings stay as they were.
void OzmWriterOzm6Impl::WriteSummary(OzmScene& scene, OzmIOSettings* settings, const char* password)
{
    if (!mIO.BeginSection()) return;
    // A scene saved as a template names one of its nodes so; the members
    // are read once for that and for the count of constraints.
    bool isTemplate = false;
    int constraints = 0;
    const OzmClassId constraint = mManager.FindClass("OzmConstraint");
    OzmArray<OzmObject*> members;
    OzmCollectSrcObjects(scene.RootProperty, OzmCriteria(), members);
    for (int i = 0, count = members.GetCount(); i < count; ++i)
    {
        OzmObject* member = members.GetAt(i);
        if (!member) continue;
        if (constraint.IsValid() && member->Is(constraint)) ++constraints;
        if (!isTemplate && member->Is(OzmNode::ClassId)) isTemplate = IsTemplateMark(*member);
    }
    // A side effect on the caller's settings: the option is set from what the scene contains,
    // whatever it was before.
    if (settings) settings->SetBoolProp("Export|AdvOptGrp|Ozm|Template", isTemplate);
    mIO.BeginFieldWrite("Summary");
    mIO.BeginBlockWrite();
    mIO.WriteFieldInt("Version", 101);
    mIO.WriteFieldBool("Template", isTemplate);
    // Says only whether there is a password; the text itself is not written here.
    mIO.WriteFieldBool("PasswordProtection", password && *password);
    mIO.BeginFieldWrite("ContentCount");
    mIO.BeginBlockWrite();
    // This version is a string, while the others in the summary are integers; the type is part of
    // what is written.
    mIO.WriteFieldString("Version", "100");
    const OzmNode* root = scene.GetRootNode();
    // Nodes below the root at any depth, without the root itself, and 0 for a scene that has none.
    mIO.WriteFieldInt("Model", root ? CountDescendants(*root) : 0);
    mIO.WriteFieldInt("Device", 0);
    mIO.WriteFieldInt("Character", scene.GetCharacterCount());
    mIO.WriteFieldInt("Actor", 0);
    mIO.WriteFieldInt("Constraint", constraints);
    mIO.WriteFieldInt("Media", 0);
    mIO.EndBlockWrite();
    mIO.EndFieldWrite();
    if (const OzmDocumentInfo* info = scene.GetDocumentInfo()) OzmVersion6Records::WriteSceneInfoField(*this, *info);
    mIO.BeginFieldWrite("Takes");
    mIO.BeginBlockWrite();
    mIO.WriteFieldInt("Version", 101);
    mIO.WriteFieldString("Current", scene.ActiveAnimStackName.Get().Buffer());
    // May be null, with or without a document info; the thumbnail writer then writes nothing.
    const OzmThumbnail* thumbnail = scene.GetDocumentInfo() ? scene.GetDocumentInfo()->GetSceneThumbnail() : nullptr;
    OzmVersion6Records::WriteSummaryTakes(
        mIO, mWrittenTakes, [this, thumbnail] { OzmVersion6Records::WriteEmbeddedThumbnail(*this, thumbnail); });
    mIO.EndBlockWrite();
    mIO.EndFieldWrite();
    mIO.EndBlockWrite();
    mIO.EndFieldWrite();
    mIO.FinishSection();
}

// ---- Nested documents -----------------------------------------------------------

void OzmWriterOzm6Impl::CollectMoves(OzmDocument* nested, OzmArray<OzmMovedMember*>& moves)
{
    const int count = nested->GetSrcObjectCount();
    for (int i = 0; i < count; ++i)
        if (OzmDocument* inner = OzmCast<OzmDocument>(nested->GetSrcObject(i))) CollectMoves(inner, moves);
    OzmString prefix = nested->GetPathToRootDocument();
    // Drops the root document's part of the path. From "Scene::A::B" the cut is at 5 and the text
    // from 7 on, "A::B", is kept, so a member Cube is written as "A::B::Cube". A path without a
    // separator leaves an empty prefix.
    const int cut = prefix.Find("::");
    prefix = cut >= 0 ? prefix.Mid(size_t(cut) + 2) : OzmString();
    // Runs backwards because each removal shortens the list; the indexes still to come are not
    // shifted.
    for (int i = nested->GetSrcObjectCount() - 1; i >= 0; --i)
    {
        OzmObject* object = nested->GetSrcObject(i);
        if (!object || object->Is(OzmDocument::ClassId)) continue;
        // Owned by the list of moves and deleted by RestoreDocuments, so that call must follow to
        // free it.
        OzmMovedMember* moved = new OzmMovedMember;
        moved->mObject = object;
        moved->mDocument = nested;
        moved->mInitialName = object->GetInitialName();
        moved->mName = object->GetName();
        moved->mWrittenName = prefix;
        moved->mWrittenName += "::";
        moved->mWrittenName += object->GetNameOnly();
        nested->RemoveMember(object);
        moves.Add(moved);
    }
}

void OzmWriterOzm6Impl::FlattenDocuments(OzmDocument* document)
{
    // Puts back whatever an earlier call still has moved, so two sets of moves never mix.
    RestoreDocuments();
    mFlattened = document;
    const int count = document->GetSrcObjectCount();
    // The nested documents are listed before any member is added to the written document, which
    // changes the list being read.
    OzmArray<OzmDocument*> nested;
    for (int i = 0; i < count; ++i)
        if (OzmDocument* inner = OzmCast<OzmDocument>(document->GetSrcObject(i))) nested.Add(inner);
    for (int i = 0; i < nested.GetCount(); ++i) CollectMoves(nested.GetAt(i), mMoved);
    for (int i = 0; i < mMoved.GetCount(); ++i)
    {
        OzmMovedMember& moved = *mMoved.GetAt(i);
        // Both names are set, since each was noted separately and each is put back on its own.
        moved.mObject->SetInitialName(moved.mWrittenName.Buffer());
        moved.mObject->SetName(moved.mWrittenName.Buffer());
        document->AddMember(moved.mObject);
    }
}

// Undoes FlattenDocuments from its notes. The list is emptied at the end, so a further call does
// nothing.
void OzmWriterOzm6Impl::RestoreDocuments()
{
    // Each member goes home under its exact name, namespace included.
    for (int i = 0; i < mMoved.GetCount(); ++i)
    {
        OzmMovedMember* moved = mMoved.GetAt(i);
        moved->mObject->SetInitialName(moved->mInitialName.Buffer());
        moved->mObject->SetName(moved->mName.Buffer());
        // The member leaves the flat document before it is added to its home, so it is not held by
        // both.
        if (mFlattened) mFlattened->RemoveMember(moved->mObject);
        moved->mDocument->AddMember(moved->mObject);
        delete moved;
    }
    mMoved.Clear();
    mFlattened = nullptr;
}
