/*
 * Writes the definitions, object records and connections of a version-7 file, with the bookkeeping
 * they share. WriteDefinitions counts the types and marks those with a property template;
 * WriteObjects walks the record families and lets each write its objects, leaving out values the
 * template already gives; WriteConnections then links what has a record. ObjectId hands out the
 * numbers that records and connections have in common, and mWritten remembers which objects got a
 * record. Begin must run first, as it resets these. What is left out is gathered along the way and
 * named in one warning by ReportSkippedObjects.
 */
#include "fileio/native/v7/writer_ozm7_impl.h"

#include <cstring>

#include "animation/character/character_pose.h"
#include "animation/character/constraint.h"
#include "animation/character/control_set_plug.h"
#include "animation/character/scene_characters.h"
#include "fileio/io_settings.h"
#include "fileio/native/codec/ozm_io.h"
#include "fileio/native/records/object_collection.h"
#include "fileio/native/records/property_record.h"
#include "fileio/native/records/property_template.h"
#include "fileio/native/records/record_fields.h"
#include "fileio/native/records/scene_preparation.h"
#include "fileio/progress.h"
#include "fileio/writer.h"
#include "objects/document.h"
#include "objects/document_info.h"
#include "objects/manager.h"
#include "objects/object.h"
#include "objects/property.h"
#include "objects/property_table.h"
#include "objects/status.h"
#include "scenegraph/global_settings.h"
#include "scenegraph/node.h"
#include "scenegraph/node_attribute.h"
#include "scenegraph/scene.h"

namespace {
constexpr const char* kRuler = "------------------------------------------------------------------";

void WriteSectionComments(OzmIO& io, const char* title)
{
    io.WriteComment("");
    io.WriteComment(title);
    io.WriteComment(kRuler);
    io.WriteComment("");
}

// An invalid ClassId makes the answer false before Is is asked.
bool IsPlug(const OzmObject* object)
{
    return object && OzmControlSetPlug::ClassId.IsValid() && object->Is(OzmControlSetPlug::ClassId);
}

// A character is a constraint of type eCharacter, so code that treats the two apart must ask this
// before it asks for OzmConstraint.
bool IsCharacter(const OzmObject* object)
{
    return object && OzmConstraint::ClassId.IsValid() && object->Is(OzmConstraint::ClassId) &&
           static_cast<const OzmConstraint*>(object)->GetConstraintType() == OzmConstraint::eCharacter;
}

bool NotSavable(const OzmProperty& property)
{
    return property.GetFlag(OzmPropertyFlags::eNotSavable);
}

// Written in records of their own that carry no id: connections cannot
// name them, and they are never missing from the file.
bool WrittenWithoutId(const OzmObject* object)
{
    return object->Is(OzmGlobalSettings::ClassId) || object->Is(OzmDocumentInfo::ClassId);
}

// How many skipped objects the warning names one by one.
constexpr int kSkippedNamed = 20;
}  // namespace

OzmWriterOzm7Impl::OzmWriterOzm7Impl(OzmIO& io, OzmManager& manager, OzmStatus& status)
    : OzmRecordWriter(io, manager, status, kOzmRecordV7), mIO(io), mManager(manager), mStatus(status),
      mFamilies(manager)
{}

void OzmWriterOzm7Impl::ReadOptions(const OzmIOSettings* settings)
{
    // Without settings the options keep the values they have.
    if (!settings) return;
    mOptions.mModel = settings->GetBoolProp("Export|AdvOptGrp|Ozm|Model", true);
    mOptions.mCharacter = settings->GetBoolProp("Export|AdvOptGrp|Ozm|Character", true);
    mOptions.mConstraint = settings->GetBoolProp("Export|AdvOptGrp|Ozm|Constraint", true);
    // Falls back to false, unlike the three above; OzmWriterOzm7::GetWriteOptions sets it to true.
    mOptions.mEmbedMedia = settings->GetBoolProp("Export|AdvOptGrp|Ozm|EMBEDDED", false);
}

// Starts the bookkeeping afresh for one write. A document that is no scene leaves mRootNode null,
// and LeftOutByOption then no longer counts node attributes as left out.
void OzmWriterOzm7Impl::Begin(OzmObject* document)
{
    mDocument = document;
    const OzmScene* scene = OzmCast<OzmScene>(document);
    mRootNode = scene ? scene->GetRootNode() : nullptr;
    mIds.clear();
    // Numbering starts at 1 because ObjectId gives 0 to the root node.
    mNextId = 1;
    mWritten.clear();
    mSkippedSet.clear();
    mSkipped.Clear();
    mTypes.Clear();
    mCanceled = false;
    // Drops the cached ids, so that LockedOrMutedIds gathers them again.
    mLockedClass = nullptr;
}

// Gives each object its number the first time it is asked for, whether or not its record is
// written yet. Asked for A, then B, then A again after Begin, it answers 1, 2, 1. Null and the
// root node give 0 and use up no number.
OzmInt64 OzmWriterOzm7Impl::ObjectId(const OzmObject* object)
{
    if (!object || object == mRootNode) return 0;
    // try_emplace leaves an existing entry as it is; the counter moves on only when the entry is
    // new.
    auto found = mIds.try_emplace(object, mNextId);
    if (found.second) ++mNextId;
    return found.first->second;
}

// A null name is stored as an empty one, which GetReferenceName later reports as no name.
void OzmWriterOzm7Impl::SetReferenceName(const OzmObject* object, const char* name)
{
    if (object) mReferenceNames[object] = OzmString(name ? name : "");
}

// The answer depends on when it is asked, as mWritten grows with each header written. The root
// node counts as written because connections can name it by id 0.
bool OzmWriterOzm7Impl::IsWritten(const OzmObject* object) const
{
    // The written document always has its "Document" record.
    return object && (object == mRootNode || object == mDocument || mWritten.count(object) > 0);
}

// Tells whether the export options explain a missing object, so that the warning does not name it.
// The object must not be null.
bool OzmWriterOzm7Impl::LeftOutByOption(const OzmObject* object) const
{
    // Characters are constraints too, so they are settled first: with characters off and
    // constraints on, a character is left out and other constraints are not.
    if (IsCharacter(object)) return !mOptions.mCharacter;
    if (object->Is(OzmConstraint::ClassId)) return !mOptions.mConstraint;
    if (!mOptions.mCharacter && (IsPlug(object) || object->Is(OzmCharacterPose::ClassId))) return true;
    // Without models a scene's node attributes are not written at all.
    return !mOptions.mModel && mRootNode && object->Is(OzmNodeAttribute::ClassId);
}

// Filters out what is expected to be absent and keeps one entry for each object. The set finds
// repeats, since an object can turn up in several connections; the array keeps the order of first
// meeting for the warning.
void OzmWriterOzm7Impl::NoteSkipped(const OzmObject* object)
{
    if (!OzmIsSavable(object) || WrittenWithoutId(object) || LeftOutByOption(object)) return;
    if (mSkippedSet.insert(object).second) mSkipped.Add(object);
}

// Finds members left without a record even when no connection names them. It must run after
// WriteObjects, when IsWritten can answer; documents among the members are passed over.
void OzmWriterOzm7Impl::NoteUnwrittenMembers(OzmObject* document)
{
    OzmArray<OzmObject*> documents;
    OzmCollectDocuments(document, documents);
    for (int d = 0; d < documents.GetCount(); ++d)
    {
        OzmObject* current = documents.GetAt(d);
        const int count = current->GetSrcObjectCount();
        for (int i = 0; i < count; ++i)
        {
            const OzmObject* member = current->GetSrcObject(i);
            if (member && !IsWritten(member) && !member->Is(OzmDocument::ClassId)) NoteSkipped(member);
        }
    }
}

// Adds one warning for the whole write, and none once an error is set, so that the failure stays
// the message. With 23 skipped objects, 20 are named and the text ends in " and 3 more".
void OzmWriterOzm7Impl::ReportSkippedObjects()
{
    if (mSkipped.GetCount() == 0 || mStatus.Error()) return;
    OzmString text("Not written, this file has no record for them: ");
    for (int i = 0; i < mSkipped.GetCount() && i < kSkippedNamed; ++i)
    {
        const OzmObject* object = mSkipped.GetAt(i);
        if (i > 0) text += ", ";
        text += object->GetClassId().GetName();
        text += " \"";
        text += object->GetName();
        text += "\"";
    }
    if (mSkipped.GetCount() > kSkippedNamed)
    {
        text += " and ";
        text += mSkipped.GetCount() - kSkippedNamed;
        text += " more";
    }
    // A warning: the file is complete without them.
    mStatus.AddWarning(text.Buffer());
}

// Null for an unknown object and for an empty name alike; WriteObjectHeader fails on it.
const char* OzmWriterOzm7Impl::GetReferenceName(const OzmObject* object) const
{
    auto found = mReferenceNames.find(object);
    return found == mReferenceNames.end() || found->second.IsEmpty() ? nullptr : found->second.Buffer();
}

// A cancel sticks until the next Begin. The loops over objects and documents test mCanceled
// between two steps, so a record once begun is completed.
void OzmWriterOzm7Impl::PollCancel()
{
    if (mProgress && mProgress->IsCanceled()) mCanceled = true;
}

// ---- Definitions -------------------------------------------------------------

void OzmWriterOzm7Impl::WriteDefinitions(OzmObject* document)
{
    // The table filled here is used again later: WriteProperties70 looks up its templates in it,
    // and WriteFamily passes it on to find the generic objects. So the definitions must come
    // before the objects.
    mTypes.Clear();
    // Constraints whose option is off are not written, so not declared.
    auto skip = [](const OzmObject* object, const void* context) {
        // The lambda captures nothing; the options reach it through the context pointer handed to
        // OzmCountObjectTypes.
        const Options& options = *static_cast<const Options*>(context);
        if (!object->Is(OzmConstraint::ClassId)) return false;
        const bool character =
            static_cast<const OzmConstraint*>(object)->GetConstraintType() == OzmConstraint::eCharacter;
        return character ? !options.mCharacter : !options.mConstraint;
    };
    OzmCountObjectTypes(document, mTypes, skip, &mOptions);
    // Works on the entries counted by the line above, so the two cannot change places.
    OzmMarkGenericDefinitions(mTypes, mFamilies);
    // One step for each counted object, matching the 1.0 that WriteObjectProperties reports for
    // each.
    if (mProgress) mProgress->SetTotal(float(mTypes.GetTotal()));
    // No object record is written in this section, so progress steps are held back until its end,
    // when the earlier setting returns.
    bool paused = mProgressPaused;
    mProgressPaused = true;

    WriteSectionComments(mIO, " Object definitions");
    int plugins = mManager.CountLoadedPlugins();
    mIO.BeginFieldWrite("Definitions");
    mIO.BeginBlockWrite();
    mIO.WriteFieldInt("Version", 100);
    // All plug-in parameters add one to this count, while their own entry below gives the number
    // of plug-ins. With a total of 12 and 3 plug-ins, this count reads 13 and the entry 3.
    mIO.WriteFieldInt("Count", mTypes.GetTotal() + (plugins > 0 ? 1 : 0));
    for (int i = 0; i < mTypes.GetCount(); ++i)
    {
        const OzmObjectTypeTable::Entry* entry = mTypes.GetAt(i);
        mIO.BeginFieldWrite("ObjectType");
        mIO.WriteValueString(entry->mTypeName.Buffer());
        mIO.BeginBlockWrite();
        mIO.WriteFieldInt("Count", entry->mCount);
        if (entry->mTemplate) WritePropertyTemplate(entry->mClass);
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
    mProgressPaused = paused;
}

// Writes the default properties of a class once, so that its objects can leave out the values they
// share with it. A class without default properties, or whose first one is not savable, gets no
// template block.
void OzmWriterOzm7Impl::WritePropertyTemplate(const OzmClassId& classId)
{
    OzmProperty* root = classId.GetRootClassDefaultProperty();
    if (!root || !root->IsValid()) return;
    OzmProperty first = root->GetFirstDescendent();
    if (!first.IsValid() || NotSavable(first)) return;
    mIO.BeginFieldWrite("PropertyTemplate");
    mIO.WriteValueString(classId.GetName());
    mIO.BeginBlockWrite();
    mIO.BeginFieldWrite("Properties70");
    mIO.BeginBlockWrite();
    for (OzmProperty property = first; property.IsValid(); property = root->GetNextDescendent(property))
        WriteProperty(property);
    mIO.EndBlockWrite();
    mIO.EndFieldWrite();
    mIO.EndBlockWrite();
    mIO.EndFieldWrite();
}

// ---- Object records ----------------------------------------------------------

bool OzmWriterOzm7Impl::WriteObjectHeader(const OzmObject* object, const char* typeName, const char* subType)
{
    // Noted here, so that connections written later may name the object.
    mWritten.insert(object);
    // The field stays open: the caller adds the block with the body and closes both.
    mIO.BeginFieldWrite(typeName);
    mIO.WriteValueInt64(ObjectId(object));
    mIO.WriteValueString(object->GetNameWithNameSpacePrefix().Buffer());
    mIO.WriteValueString(subType ? subType : "");
    // An object that refers to another must name it. Without a name from SetReferenceName the
    // header stops here and returns false, with the field still open.
    if (OzmObject* referenced = object->GetReferenceTo())
    {
        const char* name = GetReferenceName(referenced);
        if (!name) return false;
        mIO.WriteValueString("ReferenceTo");
        mIO.WriteValueString(name);
    }
    OzmObject* document = object->GetDocument();
    // Objects of the written document carry no "Doc" value; those of another document name theirs
    // by id.
    if (document && document != mDocument)
    {
        mIO.WriteValueString("Doc");
        mIO.WriteValueInt64(ObjectId(document));
    }
    return true;
}

bool OzmWriterOzm7Impl::WriteObjectHeaderWithType(const OzmObject* object, const char* typeName)
{
    return WriteObjectHeader(object, typeName, object->GetTypeName());
}

void OzmWriterOzm7Impl::RefuseRecord(const char* text)
{
    // Keeps the first reason for WriteBody, which reports it in place of a disk-space failure.
    if (mRefusal.IsEmpty()) mRefusal = text;
    mStatus.SetCode(OzmStatus::eFailure, text);
}

void OzmWriterOzm7Impl::AdvanceProgress(const char* name)
{
    if (mProgress && !mProgressPaused) mProgress->Update(1.0f, name);
}

// Counts one progress step for the object and looks for a cancel. The properties are written even
// when a cancel is found, so that the record is whole.
void OzmWriterOzm7Impl::WriteObjectProperties(const OzmObject* object)
{
    if (mProgress && !mProgressPaused) mProgress->Update(1.0f, object->GetName());
    PollCancel();
    WriteProperties70(object);
}

// Keeps the ids of one class table at a time, which pays off when objects of a class come one
// after another. Another table, or a new change count, makes it gather them again. The returned
// list is overwritten by such a call, so it must not be kept.
const OzmArray<int>& OzmWriterOzm7Impl::LockedOrMutedIds(const OzmPropertyTable* classTable)
{
    if (classTable != mLockedClass || classTable->GetChangeCount() != mLockedChanges)
    {
        mLockedIds.Clear();
        // Visits the ids the class table itself holds; -1 marks the end. Their order is kept,
        // because WriteProperties70 merges the list with the object's own ids.
        for (int id = classTable->GetNextOwnId(0); id != -1; id = classTable->GetNextOwnId(id))
            if (classTable->GetMergedFlags(id) & (OzmPropertyFlags::eLockedAll | OzmPropertyFlags::eMutedAll))
                mLockedIds.Add(id);
        mLockedClass = classTable;
        mLockedChanges = classTable->GetChangeCount();
    }
    return mLockedIds;
}

// With a reference, values equal to those of the referenced object are left out; with a class
// template, plain default values are. An object with neither has all its savable properties
// written.
void OzmWriterOzm7Impl::WriteProperties70(const OzmObject* object)
{
    // Looked up under the file type name of the instance class, the same name WriteSimpleRecord
    // gives the record. A type that was not counted has no entry and so no template.
    const OzmObjectTypeTable::Entry* entry = mTypes.Find(object->GetInstanceClassId().GetOzmFileTypeName(true));
    bool hasTemplate = entry && entry->mTemplate;
    const OzmObject* referenced = object->GetReferenceTo();
    // The block is opened by the first property that is written, so an object with nothing to
    // write gets no empty Properties70.
    bool open = false;
    auto consider = [&](const OzmProperty& property) {
        const uint32_t flags = property.GetTable()->GetMergedFlags(property.GetId());
        if (flags & OzmPropertyFlags::eNotSavable) return;
        if (referenced)
        {
            // Matched by the full hierarchical name; a property the referenced object lacks goes
            // on to the tests below.
            OzmProperty same = referenced->FindPropertyHierarchical(property.GetHierarchicalName().Buffer());
            if (same.IsValid() && property.CompareValue(same)) return;
        }
        // Locked and muted members are always written; so is a property
        // whose flags the object set itself (animated, hidden, ...), which the
        // class template would otherwise give back as the class has them.
        bool write = !hasTemplate || !OzmProperty::HasDefaultValue(property) || OzmHasAnyPropertyFlag(property) ||
                     (flags & (OzmPropertyFlags::eLockedAll | OzmPropertyFlags::eMutedAll)) != 0;
        if (!write) return;
        if (!open)
        {
            mIO.BeginFieldWrite("Properties70");
            mIO.BeginBlockWrite();
            open = true;
        }
        OzmWritePropertyRecord(mIO, property, OzmPropertyRecordStyle(), flags);
    };
    const OzmProperty& root = object->RootProperty;
    OzmPropertyTable* table = root.GetTable();
    OzmPropertyTable* classTable = table ? table->GetParent() : nullptr;
    // The short way holds only when a template covers the defaults, no reference is compared, and
    // the object's table sits directly on a class table that has no parent. Otherwise each
    // descendant is looked at.
    if (hasTemplate && !referenced && classTable && !classTable->GetParent())
    {
        // A property the object does not hold itself has the class's value
        // and flags, so with a template only the class's locked or muted
        // ones are written among those: the two id lists merged in order.
        const OzmArray<int>& locked = LockedOrMutedIds(classTable);
        // Own ids 3 and 7 with locked ids 5 and 7 are visited as 3, 5, 7: 3 is below 5 and comes
        // from the own list, 5 from the class list, and 7, found in both, is visited once.
        int own = table->GetNextOwnId(0);
        int at = 0;
        while (own != -1 || at < locked.GetCount())
        {
            int id = own;
            // The test for -1 matters once the own ids have run out: -1 is below each remaining
            // class id, so the comparison alone would pick the finished list.
            if (at < locked.GetCount() && (own == -1 || locked.GetAt(at) <= own))
            {
                id = locked.GetAt(at++);
                // An id in both lists moves both on, or the property would be considered twice.
                if (id == own) own = table->GetNextOwnId(own);
            }
            else
                own = table->GetNextOwnId(own);
            OzmPropertyTableEntry* found = table->FindEntry(id);
            // An entry whose parent id is -1 is a root, not a property to write.
            if (found && found->GetParentId() != -1) consider(OzmProperty(table, id));
        }
    }
    else
        for (OzmProperty property = root.GetFirstDescendent(); property.IsValid();
             property = root.GetNextDescendent(property))
            consider(property);
    if (open)
    {
        mIO.EndBlockWrite();
        mIO.EndFieldWrite();
    }
}

void OzmWriterOzm7Impl::WriteProperty(const OzmProperty& property)
{
    OzmWritePropertyRecord(mIO, property, OzmPropertyRecordStyle());
}

// Writes the common shape of a record: header, version, properties, then what the class adds. A
// version of 0 means that the family has none, and the field is left out.
void OzmWriterOzm7Impl::WriteSimpleRecord(OzmObject& object)
{
    const char* typeName = object.GetInstanceClassId().GetOzmFileTypeName(true);
    WriteObjectHeaderWithType(&object, typeName);
    mIO.BeginBlockWrite();
    const int version = mFamilies.ForClass(object.GetClassId()).mWrite.mVersion;
    if (version) mIO.WriteFieldInt("Version", version);
    WriteObjectProperties(&object);
    WriteClassContent(object);
    mIO.EndBlockWrite();
    mIO.EndFieldWrite();
}

void OzmWriterOzm7Impl::WriteClassContent(OzmObject& object)
{
    const OzmRecordFamily& own = mFamilies.ForClass(object.GetClassId());
    // A family without a content function adds nothing after the properties.
    if (own.mWrite.mContent) own.mWrite.mContent(*this, object);
}

// Applies the export options to a whole family. Models are held back only in a scene: another
// document writes them even with the model option off. eConstraintOrCharacter needs just one of
// its two options, since characters are constraints as well.
bool OzmWriterOzm7Impl::Exported(const OzmRecordFamily& family, bool scene) const
{
    switch (family.mWrite.mExport)
    {
    case OzmRecordExport::eModelInScene:
        return !scene || mOptions.mModel;
    case OzmRecordExport::eCharacter:
        return mOptions.mCharacter;
    case OzmRecordExport::eConstraintOrCharacter:
        return mOptions.mConstraint || mOptions.mCharacter;
    case OzmRecordExport::eSettingsInObjects:
        // The settings are written among the objects only when WriteBody has not put them at the
        // top.
        return !GlobalSettingsAtTop();
    case OzmRecordExport::eAlwaysWritten:
        break;
    }
    return true;
}

// Gathers the family's objects in the way mGather names and hands each to the family's body
// function. On a cancel the loops stop between two objects.
void OzmWriterOzm7Impl::WriteFamily(OzmObject* document, const OzmRecordFamily& family, bool scene)
{
    const OzmRecordWriteBody write = family.mWrite.mBody;
    const OzmClassId& classId = mFamilies.ClassOf(family);
    const OzmScene* ownScene = OzmCast<OzmScene>(document);
    OzmObjectDepthArray list;
    // The objects of the list that accept takes, in the list's order.
    auto writeListed = [&](auto accept) {
        for (int i = 0; i < list.GetCount() && !mCanceled; ++i)
        {
            OzmObject* object = list.GetObject(i);
            if (accept(object)) write(*this, *object);
        }
    };
    auto savableOfClass = [&](const OzmObject* object) { return OzmIsSavable(object) && object->Is(classId); };
    switch (family.mWrite.mGather)
    {
    case OzmRecordGather::eDocument:
        write(*this, *document);
        break;
    case OzmRecordGather::eByClass:
        OzmCollectObjects(document, list, classId);
        writeListed(savableOfClass);
        break;
    case OzmRecordGather::eExactClass:
        OzmCollectObjects(document, list, classId);
        // Compares the ids for equality, where eByClass asks Is and so takes derived classes too.
        writeListed([&](const OzmObject* object) { return OzmIsSavable(object) && object->GetClassId() == classId; });
        break;
    case OzmRecordGather::eExactInstanceClass:
        OzmCollectObjects(document, list, classId);
        // The instance class can differ from what GetClassId gives, so this case tests it by
        // itself.
        writeListed(
            [&](const OzmObject* object) { return savableOfClass(object) && object->GetInstanceClassId() == classId; });
        break;
    case OzmRecordGather::eModels:
        if (!scene)
        {
            OzmCollectObjects(document, list, classId);
            writeListed(savableOfClass);
        }
        else if (mRootNode)
        {
            // A scene's nodes all have records, savable or not.
            OzmCollectNodesExceptRoot(document, list, mRootNode);
            writeListed([&](const OzmObject* object) { return object && object->Is(classId); });
        }
        break;
    case OzmRecordGather::eSceneMembers:
        // The count is 0 outside a scene, so nothing is written there. Members are taken without a
        // test of the savable flag.
        for (int i = 0, count = scene ? document->GetSrcObjectCount() : 0; i < count && !mCanceled; ++i)
        {
            OzmObject* member = document->GetSrcObject(i);
            if (member && member->Is(classId)) write(*this, *member);
        }
        break;
    case OzmRecordGather::eCharacterPoses:
        for (int i = 0, count = ownScene ? OzmGetCharacterPoseCount(ownScene) : 0; i < count && !mCanceled; ++i)
        {
            OzmCharacterPose* pose = OzmGetCharacterPose(ownScene, i);
            if (OzmIsSavable(pose)) write(*this, *pose);
        }
        break;
    case OzmRecordGather::eControlSetPlugs:
        for (int i = 0, count = ownScene ? OzmGetControlSetPlugCount(ownScene) : 0; i < count && !mCanceled; ++i)
        {
            OzmControlSetPlug* plug = OzmGetControlSetPlug(ownScene, i);
            if (OzmIsSavable(plug)) write(*this, *plug);
        }
        break;
    case OzmRecordGather::eGenericObjects:
        // mTypes must already hold the types that WriteDefinitions counted.
        OzmCollectGenericObjects(document, list, &mTypes);
        writeListed([](const OzmObject*) { return true; });
        break;
    case OzmRecordGather::eWithOwner:
        // Nothing is gathered or written for such a family here.
        break;
    }
}

// Without a document the section is still written, with an empty block. Otherwise the families
// come in the order they give for a scene or for another kind of document, less those the options
// hold back.
void OzmWriterOzm7Impl::WriteObjects(OzmObject* document)
{
    WriteSectionComments(mIO, " Object properties");
    mIO.BeginFieldWrite("Objects");
    mIO.BeginBlockWrite();
    if (document)
    {
        const bool scene = document->Is(OzmScene::ClassId);
        OzmArray<const OzmRecordFamily*> order;
        mFamilies.GetWriteOrder(scene, order);
        for (int i = 0; i < order.GetCount(); ++i)
            if (Exported(*order.GetAt(i), scene)) WriteFamily(document, *order.GetAt(i), scene);
    }
    mIO.EndBlockWrite();
    mIO.EndFieldWrite();
}

// ---- Connections -------------------------------------------------------------

void OzmWriterOzm7Impl::WriteConnectionComment(const OzmObject* source, const OzmObject* destination)
{
    // A null end leaves its side of the comma empty, as happens for an "EP" connection.
    OzmString text = source ? source->GetNameWithNameSpacePrefix() : OzmString("");
    text += ", ";
    if (destination) text += destination->GetNameWithNameSpacePrefix();
    mIO.WriteComment("");
    mIO.WriteComment(text.Buffer());
}

bool OzmWriterOzm7Impl::BothWritten(const OzmObject* source, const OzmObject* destination)
{
    // Both ends are worked out before either is judged, so that two missing objects are both
    // noted. A null end gives false without a note.
    const bool sourceWritten = IsWritten(source);
    const bool destinationWritten = IsWritten(destination);
    // The reader would drop a connection to an id no record carries.
    if (!sourceWritten && source) NoteSkipped(source);
    if (!destinationWritten && destination) NoteSkipped(destination);
    return sourceWritten && destinationWritten;
}

void OzmWriterOzm7Impl::WriteConnections(OzmObject* document)
{
    // Must come first: the lookups of reversed references in WriteObjectConnections use this
    // index.
    mReversed.Index(mReversedList);
    WriteSectionComments(mIO, " Object connections");
    mIO.BeginFieldWrite("Connections");
    mIO.BeginBlockWrite();
    OzmArray<OzmObject*> documents;
    OzmCollectDocuments(document, documents);
    for (int d = 0; d < documents.GetCount() && !mCanceled; ++d)
    {
        OzmObject* current = documents.GetAt(d);
        const int count = current->GetSrcObjectCount();
        const OzmScene* scene = OzmCast<OzmScene>(current);
        // With characters off, or outside a scene, the members keep their plain source order.
        if (!mOptions.mCharacter || !scene)
        {
            for (int i = 0; i < count; ++i) WriteObjectConnections(current, current->GetSrcObject(i));
            continue;
        }
        // In a scene the control-set plugs come first, then the characters,
        // then every other member in source order.
        for (int i = 0, plugs = OzmGetControlSetPlugCount(scene); i < plugs; ++i)
            WriteObjectConnections(current, OzmGetControlSetPlug(scene, i));
        for (int i = 0; i < count; ++i)
        {
            OzmObject* source = current->GetSrcObject(i);
            if (IsCharacter(source)) WriteObjectConnections(current, source);
        }
        for (int i = 0; i < count; ++i)
        {
            OzmObject* source = current->GetSrcObject(i);
            // Leaves out what the two passes above took, so that no plug or character has its
            // connections written twice.
            if (!IsPlug(source) && !IsCharacter(source)) WriteObjectConnections(current, source);
        }
    }
    mIO.EndBlockWrite();
    mIO.EndFieldWrite();
}

// Writes the connections that end in the object: from its source objects, into its own properties,
// from properties straight to the object, and last the reversed references. Those that start from
// it are written where they end.
void OzmWriterOzm7Impl::WriteObjectConnections(OzmObject* document, OzmObject* object)
{
    if (!OzmIsSavable(object)) return;
    // A document gets a single connection to the one that holds it here; WriteConnections deals
    // with the members of each collected document itself.
    if (object->Is(OzmDocument::ClassId))
        WriteDocumentConnection(document, object);
    else
    {
        const int count = object->GetSrcObjectCount();
        for (int i = 0; i < count; ++i)
        {
            OzmObject* source = object->GetSrcObject(i);
            // A source that belongs to another document is not linked here.
            if (OzmIsSavable(source) && source->GetDocument() == document) WriteConnectionOO(source, object);
        }
    }
    // Only a property with an entry of the object's own has connections.
    OzmPropertyTable* table = object->RootProperty.GetTable();
    for (int id = table ? table->GetNextOwnId(0) : -1; id != -1; id = table->GetNextOwnId(id))
    {
        OzmPropertyTableEntry* entry = table->FindEntry(id);
        if (!entry || entry->GetParentId() == -1) continue;  // another root
        OzmProperty property(table, id);
        if (NotSavable(property)) continue;
        const int properties = property.GetSrcPropertyCount();
        for (int i = 0; i < properties; ++i)
        {
            OzmProperty source = property.GetSrcProperty(i);
            // A reversed reference has no destination in the older form.
            if (!NotSavable(source) && OzmIsSavable(source.GetOzmObject()) && !ReversedOf(source))
                WriteConnectionPP(source, property);
        }
        // The constrained object of a reversed reference is no source in
        // the older form (its first entry).
        const OzmReversedReference* reversed = ReversedOf(property);
        const int objects = property.GetSrcObjectCount();
        for (int i = 0; i < objects; ++i)
        {
            OzmObject* source = property.GetSrcObject(i);
            // Only the first match is dropped: clearing the pointer lets a later connection of the
            // same object through. With sources A, B, A and A as the constrained object, B and the
            // second A are written.
            if (reversed && source == reversed->mObject)
            {
                reversed = nullptr;
                continue;
            }
            if (OzmIsSavable(source)) WriteConnectionOP(document, source, property);
        }
    }
    const OzmProperty& root = object->RootProperty;
    const int rootProperties = root.GetSrcPropertyCount();
    for (int i = 0; i < rootProperties; ++i)
    {
        OzmProperty source = root.GetSrcProperty(i);
        // The owner's savable flag is not asked here; WriteConnectionPO drops the connection if
        // the owner has no record.
        if (!NotSavable(source) && !ReversedOf(source)) WriteConnectionPO(source, object);
    }
    // The older form: each reference that constrains this object is one of
    // its source properties, after those it has.
    for (int i = mReversed.FirstOfObject(object); i >= 0; i = mReversed.NextOfObject(i))
    {
        const OzmProperty& reference = mReversed.At(i).mProperty;
        // Turns the link round: the reference property becomes the source and the constrained
        // object the destination.
        if (!NotSavable(reference)) WriteConnectionPO(reference, object);
    }
}

void OzmWriterOzm7Impl::WriteConnectionOO(OzmObject* source, OzmObject* destination)
{
    // An object connected to itself gets no line, and neither does a null end.
    if (!source || !destination || source == destination) return;
    // With models off, a link from an attribute to its node is dropped before the check for
    // records.
    if (!mOptions.mModel && source->Is(OzmNodeAttribute::ClassId) && destination->Is(OzmNode::ClassId)) return;
    if (!BothWritten(source, destination)) return;
    WriteConnectionComment(source, destination);
    mIO.BeginFieldWrite("C");
    mIO.WriteValueString("OO");
    // The source comes first: source 5 and destination 3 give "OO", 5, 3.
    mIO.WriteValueInt64(ObjectId(source));
    mIO.WriteValueInt64(ObjectId(destination));
    mIO.EndFieldWrite();
}

// When the source is the document itself, the form is "EP" and its id is left out. With owner 7
// and property P, source 5 gives "OP", 5, 7, "P", and the document gives "EP", 7, "P".
void OzmWriterOzm7Impl::WriteConnectionOP(OzmObject* document, OzmObject* source, const OzmProperty& destination)
{
    OzmObject* owner = destination.GetOzmObject();
    bool fromDocument = source == document;
    if (!BothWritten(source, owner)) return;
    WriteConnectionComment(fromDocument ? nullptr : source, owner);
    mIO.BeginFieldWrite("C");
    mIO.WriteValueString(fromDocument ? "EP" : "OP");
    if (!fromDocument) mIO.WriteValueInt64(ObjectId(source));
    mIO.WriteValueInt64(ObjectId(owner));
    // The hierarchical name is needed because a nested property cannot be told by its own name
    // alone.
    mIO.WriteValueString(destination.GetHierarchicalName().Buffer());
    mIO.EndFieldWrite();
}

// The property name follows its owner's id, so here it stands between the two ids: "PO", 5, "P",
// 7.
void OzmWriterOzm7Impl::WriteConnectionPO(const OzmProperty& source, OzmObject* destination)
{
    OzmObject* owner = source.GetOzmObject();
    if (!BothWritten(owner, destination)) return;
    WriteConnectionComment(owner, destination);
    mIO.BeginFieldWrite("C");
    mIO.WriteValueString("PO");
    mIO.WriteValueInt64(ObjectId(owner));
    mIO.WriteValueString(source.GetHierarchicalName().Buffer());
    mIO.WriteValueInt64(ObjectId(destination));
    mIO.EndFieldWrite();
}

// Each id is followed by the name of its property: "PP", 5, "A", 7, "B".
void OzmWriterOzm7Impl::WriteConnectionPP(const OzmProperty& source, const OzmProperty& destination)
{
    OzmObject* from = source.GetOzmObject();
    OzmObject* to = destination.GetOzmObject();
    if (!BothWritten(from, to)) return;
    WriteConnectionComment(from, to);
    mIO.BeginFieldWrite("C");
    mIO.WriteValueString("PP");
    mIO.WriteValueInt64(ObjectId(from));
    mIO.WriteValueString(source.GetHierarchicalName().Buffer());
    mIO.WriteValueInt64(ObjectId(to));
    mIO.WriteValueString(destination.GetHierarchicalName().Buffer());
    mIO.EndFieldWrite();
}

// Uses the same "OO" form as two objects. The sub-document needs a record of its own, while the
// written document counts as having one.
void OzmWriterOzm7Impl::WriteDocumentConnection(OzmObject* document, OzmObject* subDocument)
{
    if (!BothWritten(subDocument, document)) return;
    WriteConnectionComment(subDocument, document);
    mIO.BeginFieldWrite("C");
    mIO.WriteValueString("OO");
    mIO.WriteValueInt64(ObjectId(subDocument));
    mIO.WriteValueInt64(ObjectId(document));
    mIO.EndFieldWrite();
}
