/*
 * Extends a document with two properties on its document info and a message catalogue for display
 * texts. InitializeFrom makes the properties and the getters read them back.
 * GetLocalizationCatalog builds the catalogue on demand, going from prefix to folder to loaded
 * files, and Localize uses it only after that has happened. The library owns the catalogue while
 * the manager holds a registration of it, so DropCatalog undoes both, from TearDown or from the
 * destructor, whichever comes first.
 */
#include "scenegraph/library.h"

#include "base/hook_new.h"
#include "base/path_utils.h"
#include "base/xliff_catalog.h"
#include "base/xliff_table.h"
#include "objects/document_info.h"
#include "objects/manager.h"
#include "objects/object_manager_link.h"
#include "objects/xref_manager.h"

OzmClassId OzmLibrary::ClassId;

namespace {
const char* const kSystemLibrary = "SystemLibrary";
const char* const kLocalizationPrefix = "LocalizationPrefix";
const char* const kDefaultPrefix = "OZMASSET";
}  // namespace

OzmLibrary* OzmLibrary::Create(OzmManager* manager, const char* name)
{
    if (!manager) return nullptr;
    return static_cast<OzmLibrary*>(OzmManagerCreateObject(manager, ClassId, name, nullptr, nullptr));
}

OzmLibrary* OzmLibrary::Create(OzmObject* container, const char* name)
{
    if (!container || !container->GetManager()) return nullptr;
    return static_cast<OzmLibrary*>(OzmManagerCreateObject(container->GetManager(), ClassId, name, container, nullptr));
}

OzmObject* OzmLibrary::Allocate(OzmManager* manager, const char* name, const OzmObject* source)
{
    return FinishAllocate(new OzmLibrary(manager, name), source);
}

OzmLibrary* OzmLibrary::Cast(OzmObject* object)
{
    // While ClassId is not valid the answer is null, so the cast is reached only for an object
    // whose Is() accepts this class.
    return object && ClassId.IsValid() && object->Is(ClassId) ? static_cast<OzmLibrary*>(object) : nullptr;
}

OzmLibrary* OzmLibrary::RootOf(const OzmManager* manager)
{
    return manager ? Cast(manager->GetRootLibrary()) : nullptr;
}

OzmLibrary* OzmLibrary::SystemOf(const OzmManager* manager)
{
    return manager ? Cast(manager->GetSystemLibrary()) : nullptr;
}

OzmLibrary* OzmLibrary::UserOf(const OzmManager* manager)
{
    return manager ? Cast(manager->GetUserLibrary()) : nullptr;
}

OzmLibrary::~OzmLibrary()
{
    DropCatalog();
}

void OzmLibrary::InitializeFrom(const OzmObject* source)
{
    OzmDocument::InitializeFrom(source);
    // A catalogue belongs to one library: a new library starts with none, whatever the source
    // holds, and makes its own on demand.
    mCatalog = nullptr;
    OzmDocumentInfo* info = GetDocumentInfo();
    if (!info) return;
    // Properties of the info object itself, not of its class: made here,
    // reused when a copied info brought them along.
    const bool no = false;
    OzmProperty system = OzmProperty::Create(info, OzmBoolDT, kSystemLibrary, "", true);
    // Written even when the property was reused, so a flag that came with a copied info is false
    // again at this point.
    system.Set(&no, eOzmBool);
    const OzmString empty;
    OzmProperty prefix = OzmProperty::Create(info, OzmStringDT, kLocalizationPrefix, "", true);
    prefix.Set(&empty, eOzmString);
}

bool OzmLibrary::IsSystemLibrary() const
{
    const OzmDocumentInfo* info = GetDocumentInfo();
    if (!info) return false;
    OzmProperty property = info->FindProperty(kSystemLibrary);
    bool value = false;
    return property.IsValid() && property.Get(&value, eOzmBool) && value;
}

OzmString OzmLibrary::GetLocalizationPrefix() const
{
    const OzmDocumentInfo* info = GetDocumentInfo();
    if (!info) return OzmString();
    OzmProperty property = info->FindProperty(kLocalizationPrefix);
    OzmString value;
    if (property.IsValid() && property.Get(&value, eOzmString) && !value.IsEmpty()) return value;
    return OzmString(kDefaultPrefix);
}

OzmString OzmLibrary::FindLocalizationFolder(const char* prefix) const
{
    OzmString name(prefix);
    // The dash closes the prefix: "OZMASSET" becomes "OZMASSET-", so a file named OZMASSETS-x.xlf
    // does not match.
    if (!name.IsEmpty() && name.Buffer()[name.GetLen() - 1] != '-') name += "-";
    OzmManager* manager = GetManager();
    OzmString found;
    if (!manager || !manager->GetXRefManager()->GetFirstMatchingUrl(name.Buffer(), "xlf", this, found))
        return OzmString();
    return OzmPathUtils::GetFolderName(found.Buffer());
}

OzmXliffCatalog* OzmLibrary::GetLocalizationCatalog()
{
    if (!mCatalog)
    {
        mCatalog = OzmHookNew<OzmXliffCatalog>();
        // Registered once, when it is made and still has no texts. A library without a manager
        // gets its catalogue all the same, just unregistered.
        if (OzmManager* manager = GetManager()) manager->AddLocalization(mCatalog);
    }
    const OzmString prefix = GetLocalizationPrefix();
    if (prefix.IsEmpty()) return mCatalog;
    // Set up once: a catalogue with a prefix has been.
    if (mCatalog->GetPrefix().IsEmpty())
    {
        mCatalog->SetPrefix(OzmPathUtils::GetFileName(prefix.Buffer(), true).Buffer());
        // LoadFolder takes no arguments, so prefix and folder have to be in place before it. The
        // search uses the prefix as the property gives it, not the form GetFileName made for the
        // catalogue.
        mCatalog->SetFolder(FindLocalizationFolder(prefix.Buffer()).Buffer());
        mCatalog->LoadFolder();
    }
    return mCatalog;
}

const char* OzmLibrary::Localize(const char* id, const char* defaultText) const
{
    // Does not make the catalogue: until GetLocalizationCatalog has run, or for a null id, the
    // text comes from the base class.
    OzmXliffTable* table = mCatalog && id ? mCatalog->GetCurrentTable() : nullptr;
    if (table && table->Contains(id)) return table->Translate(id, defaultText);
    return OzmDocument::Localize(id, defaultText);
}

void OzmLibrary::TearDown(bool recursive)
{
    // Goes before the base class, because DropCatalog still asks for the manager.
    DropCatalog();
    OzmDocument::TearDown(recursive);
}

void OzmLibrary::DropCatalog()
{
    if (!mCatalog) return;
    // The manager lets go first, so it is not left holding a deleted catalogue. Clearing the
    // pointer at the end makes a later call, such as the destructor's after TearDown, do nothing.
    if (OzmManager* manager = GetManager()) manager->RemoveLocalization(mCatalog);
    OzmHookDelete(mCatalog);
    mCatalog = nullptr;
}
