/*
 * Builds and maintains the record of a document's origin and last save. DefineProperties hangs the
 * property tree under the root property, and Clear later writes empty values through the same
 * handles, so a change to the set of properties usually touches both. The six free texts are plain
 * members outside that tree, which is why CopyFrom and Clear handle them by name. The holding
 * document and the info point at each other, and the destructor breaks that link from this side.
 */
#include "objects/document_info.h"

#include "objects/date_time.h"
#include "objects/document.h"
#include "objects/object_manager_link.h"

OzmClassId OzmDocumentInfo::ClassId;

namespace {
// Found or created under parent and marked static; true when the default
// is to be written.
bool Declare(OzmProperty& property, const OzmProperty& parent, const OzmDataType& dataType, const char* name,
             bool force)
{
    // On a first run nothing is found, so the answer is true and the caller writes the default. On
    // a second run with force false the property is found, the answer is false and its present
    // value survives.
    bool found = false;
    property = OzmProperty::Create(parent, dataType, name, "", true, &found);
    property.ModifyFlag(OzmPropertyFlags::eStatic, true);
    return force || !found;
}

void SetText(OzmProperty& property, const char* text)
{
    // The type tag passed to Set must match the type of the object whose address goes with it.
    OzmString value(text);
    property.Set(&value, eOzmString);
}

void SetClearedDateTime(OzmProperty& property)
{
    OzmDateTime value;
    property.Set(&value, eOzmDateTime);
}
}  // namespace

OzmDocumentInfo* OzmDocumentInfo::Create(OzmManager* manager, const char* name)
{
    if (!manager) return nullptr;
    return static_cast<OzmDocumentInfo*>(OzmManagerCreateObject(manager, ClassId, name, nullptr, nullptr));
}

OzmDocumentInfo* OzmDocumentInfo::Create(OzmObject* container, const char* name)
{
    if (!container || !container->GetManager()) return nullptr;
    return static_cast<OzmDocumentInfo*>(
        OzmManagerCreateObject(container->GetManager(), ClassId, name, container, nullptr));
}

OzmObject* OzmDocumentInfo::Allocate(OzmManager* manager, const char* name, const OzmObject* source)
{
    return FinishAllocate(new OzmDocumentInfo(manager, name), source);
}

OzmDocumentInfo::~OzmDocumentInfo()
{
    // ForgetDocumentInfo clears the document's pointer only if it still names this info, so a
    // successor already installed is not lost.
    if (mDocument) mDocument->ForgetDocumentInfo(this);
}

OzmObject& OzmDocumentInfo::CopyFrom(const OzmObject& source)
{
    // The exact class match makes the static_cast below valid; self-copy or another class leaves
    // the object unchanged. mDocument is not copied, since a document holds one particular info
    // and not its copies.
    if (&source == this || source.GetClassId() != GetClassId()) return *this;
    OzmObject::CopyFrom(source);
    const OzmDocumentInfo& info = static_cast<const OzmDocumentInfo&>(source);
    mTitle = info.mTitle;
    mSubject = info.mSubject;
    mAuthor = info.mAuthor;
    mKeywords = info.mKeywords;
    mRevision = info.mRevision;
    mComment = info.mComment;
    return *this;
}

void OzmDocumentInfo::DefineProperties(bool force)
{
    OzmObject::DefineProperties(force);
    if (Declare(DocumentUrl, RootProperty, OzmUrlDT, "DocumentUrl", force)) SetText(DocumentUrl, "");
    if (Declare(SrcDocumentUrl, RootProperty, OzmUrlDT, "SrcDocumentUrl", force)) SetText(SrcDocumentUrl, "");

    // Both records share one layout, so a single loop declares them; only Original carries a file
    // name.
    struct Record
    {
        OzmProperty* mCompound;
        const char* mName;
        OzmPropertyString* mVendor;
        OzmPropertyString* mApplication;
        OzmPropertyString* mVersion;
        OzmPropertyDateTime* mDateTime;
        OzmPropertyString* mFileName;  // null: none
    };
    const Record records[] = {
        {&Original, "Original", &Original_ApplicationVendor, &Original_ApplicationName, &Original_ApplicationVersion,
         &Original_DateTime_GMT, &Original_FileName},
        {&LastSaved, "LastSaved", &LastSaved_ApplicationVendor, &LastSaved_ApplicationName,
         &LastSaved_ApplicationVersion, &LastSaved_DateTime_GMT, nullptr},
    };
    for (const Record& record : records)
    {
        // The compound must exist before its children are declared under it. The result is ignored
        // because no default is written to the compound itself.
        Declare(*record.mCompound, RootProperty, OzmCompoundDT, record.mName, force);
        const OzmProperty& parent = *record.mCompound;
        if (Declare(*record.mVendor, parent, OzmStringDT, "ApplicationVendor", force)) SetText(*record.mVendor, "");
        if (Declare(*record.mApplication, parent, OzmStringDT, "ApplicationName", force))
            SetText(*record.mApplication, "");
        if (Declare(*record.mVersion, parent, OzmStringDT, "ApplicationVersion", force)) SetText(*record.mVersion, "");
        if (Declare(*record.mDateTime, parent, OzmDateTimeDT, "DateTime_GMT", force))
            SetClearedDateTime(*record.mDateTime);
        // The null test comes first, so LastSaved stops there and its missing pointer is never
        // dereferenced.
        if (record.mFileName && Declare(*record.mFileName, parent, OzmStringDT, "FileName", force))
            SetText(*record.mFileName, "");
    }

    // The not-savable flag is set only together with the default; a property that was found keeps
    // the flags it had, unless force is given.
    if (Declare(DocumentEmbeddedUrl, RootProperty, OzmUrlDT, "DocumentEmbeddedUrl", force))
    {
        SetText(DocumentEmbeddedUrl, "");
        DocumentEmbeddedUrl.ModifyFlag(OzmPropertyFlags::eNotSavable, true);
    }
    if (Declare(SceneThumbnail, RootProperty, OzmReferenceObjectDT, "SceneThumbnail", force))
        SceneThumbnail.ModifyFlag(OzmPropertyFlags::eNotSavable, true);
}

void OzmDocumentInfo::TearDown(bool recursive)
{
    // Clear works through the property handles, so it runs before the base class begins its own
    // teardown.
    Clear();
    OzmObject::TearDown(recursive);
}

void OzmDocumentInfo::Clear()
{
    mTitle = "";
    mSubject = "";
    mAuthor = "";
    mKeywords = "";
    mRevision = "";
    mComment = "";
    // The thumbnail is only disconnected here, not deleted.
    if (SceneThumbnail.IsValid()) SceneThumbnail.DisconnectAllSrcObject();
    OzmPropertyString* texts[] = {
        &Original_ApplicationVendor,  &Original_ApplicationName,  &Original_ApplicationVersion,  &Original_FileName,
        &LastSaved_ApplicationVendor, &LastSaved_ApplicationName, &LastSaved_ApplicationVersion, &DocumentEmbeddedUrl};
    for (OzmPropertyString* text : texts) SetText(*text, "");
    SetClearedDateTime(Original_DateTime_GMT);
    SetClearedDateTime(LastSaved_DateTime_GMT);
}
