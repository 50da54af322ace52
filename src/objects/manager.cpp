#include "objects/manager.h"

#include <initializer_list>

#include "base/hook_new.h"
#include "base/message_emitter.h"
#include "base/ozm_time.h"
#include "base/symbol_pool.h"
#include "base/xliff_catalog.h"
#include "base/xliff_table.h"
#include "objects/class_roles.h"
#include "objects/criteria.h"
#include "objects/document.h"
#include "objects/object.h"
#include "objects/peripheral.h"
#include "objects/plugin.h"
#include "objects/startup.h"
#include "objects/user_notification.h"
#include "objects/xref_manager.h"

namespace {
int sLiveManagers = 0;
// Written as major * 1000 + minor * 100 + revision.
constexpr int kNativeFileVersion = 7700;

// Documents (and scenes and libraries, which derive from them) go to the
// document list.
bool IsDocument(const OzmObject* object)
{
    return object && OzmDocument::ClassId.IsValid() && object->Is(OzmDocument::ClassId);
}

bool ConnectToContainer(OzmObject* container, OzmObject* object)
{
    return container->ConnectSrcObject(object);
}
}  // namespace

OzmManager* OzmManager::Create()
{
    return new OzmManager();
}

void OzmManager::Destroy()
{
    delete this;
}

void OzmManager::GetFileFormatVersion(int& major, int& minor, int& revision)
{
    major = kNativeFileVersion / 1000;
    minor = kNativeFileVersion % 1000 / 100;
    revision = kNativeFileVersion % 100;
}

OzmManager::OzmManager()
{
    if (sLiveManagers == 0)
    {
        // The global time mode always has an entry (30 frames per second
        // when none was set), so there is nothing to make sure of.
        OzmStartupCreatePools();
        OzmSymbolPool::Create();
        OzmCreatePeripherals();
    }
    mPrivate = OzmHookNew<Private>();
    mPrivate->mXRefManager = OzmHookNew<OzmXRefManager>();
    mIOPluginRegistry = OzmStartupCreateIOPluginRegistry(this);
    if (sLiveManagers == 0)
    {
        OzmStartupRegisterClasses(&mPrivate->mFileClasses);
        OzmRegisterDataTypes();
    }
    else
    {
        // A file read into this manager finds the built-in classes as it
        // would in the first one.
        OzmStartupEnterFileClasses(&mPrivate->mFileClasses);
    }
    CreateLibraries();
    ++sLiveManagers;
}

void OzmManager::CreateLibraries()
{
    const OzmClassId& library = OzmClassOfRole(EOzmClassRole::eLibrary);
    if (!library.IsValid()) return;
    Private* p = mPrivate;
    p->mRootLibrary = static_cast<OzmDocument*>(CreateNewObjectFromClassId(library, "Ozm Libraries"));
    if (!p->mRootLibrary) return;
    p->mSystemLibrary =
        static_cast<OzmDocument*>(CreateNewObjectFromClassId(library, "Ozm System Libraries", p->mRootLibrary));
    p->mUserLibrary =
        static_cast<OzmDocument*>(CreateNewObjectFromClassId(library, "Ozm User   Libraries", p->mRootLibrary));
    for (OzmDocument* made : {p->mRootLibrary, p->mSystemLibrary, p->mUserLibrary})
        if (made) made->SetObjectFlags(OzmObject::eSystem, true);
}

OzmDocument** OzmManager::LibrarySlot(const OzmObject* document) const
{
    if (!mPrivate || !document) return nullptr;
    for (OzmDocument** slot : {&mPrivate->mRootLibrary, &mPrivate->mSystemLibrary, &mPrivate->mUserLibrary})
        if (*slot && *slot == document) return slot;
    return nullptr;
}

OzmManager::~OzmManager()
{
    // Imports and exports still running on other threads use the objects.
    OzmStartupFinishWorkFor(this);
    UnloadPlugins();

    // The libraries go first, the user's and the system's before the root
    // that holds them. Destroy empties the slot (of any library it takes
    // along too), so each is read afresh.
    for (OzmDocument** slot : {&mPrivate->mUserLibrary, &mPrivate->mSystemLibrary, &mPrivate->mRootLibrary})
        if (*slot) (*slot)->Destroy(false);

    // A script's clean-up, run as its objects go, may make further objects:
    // the lists are emptied until they stay empty.
    while (mUnlisted.GetCount() > 0 || mDocuments.GetCount() > 0 || mObjects.GetCount() > 0)
    {
        // Objects that scripts made and still hold go first: what they do as
        // they go finds the manager's objects intact.
        while (mUnlisted.GetCount() > 0) DestroyOwnedObject(mUnlisted.GetLast());
        // Newest first: each Destroy removes its object (and whatever it
        // takes with it) from the lists, and removing the last entry moves
        // nothing, so a large scene is torn down in linear time.
        while (mDocuments.GetCount() > 0) DestroyOwnedObject(mDocuments.GetLast());
        // Every object goes the same way: no registered class keeps its
        // sources when the manager destroys it (OzmSetTearDownSkipsSources).
        while (mObjects.GetCount() > 0) DestroyOwnedObject(mObjects.GetLast());
    }

    if (mUserNotification)
    {
        mUserNotification->ClearAccumulator();
        delete mUserNotification;
        mUserNotification = nullptr;
    }

    const bool last = sLiveManagers == 1;
    if (last)
    {
        OzmUnregisterDataTypes();
        OzmStartupUnregisterClasses();
    }
    delete mIOPluginRegistry;
    mIOPluginRegistry = nullptr;
    OzmHookDelete(mPrivate->mXRefManager);
    OzmHookDelete(mPrivate);
    mPrivate = nullptr;
    delete mMessageEmitter;
    mMessageEmitter = nullptr;
    if (last)
    {
        OzmSymbolPool::Destroy();
        OzmStartupDestroyPools();
        OzmDestroyPeripherals();
        OzmCriteriaCacheDestroy();
        // libxml2's global state is left alone: other users of the library
        // in this process (another extension module) may still need it.
    }
    --sLiveManagers;
}

// The one place the manager ends an object it owns. Destroy forgets the
// object first, so the loops above always make progress.
void OzmManager::DestroyOwnedObject(OzmObject* object)
{
    object->Destroy();
}

OzmObject* OzmManager::CreateNewObjectFromClassId(OzmClassId classId, const char* name, OzmObject* container,
                                                  const OzmObject* source)
{
    OzmObject* object = classId.Create(this, name, source);
    if (!object) return nullptr;
    RegisterObject(object);
    if (container && !ConnectToContainer(container, object))
    {
        object->Destroy();
        return nullptr;
    }
    return object;
}

void OzmManager::RegisterObject(OzmObject* object)
{
    if (!object) return;
    if (IsDocument(object))
        mDocuments.Add(object);
    else
    {
        mObjects.Add(object);
        object->mManagerSlot = mObjects.GetCount() - 1;
    }
}

void OzmManager::RemoveObject(OzmObject* object)
{
    if (!object) return;
    // Both lists are searched and the object is not asked its class: it may
    // already be gone. From the end: the newest objects usually go first.
    for (int i = mObjects.GetCount() - 1; i >= 0; --i)
        if (mObjects.GetAt(i) == object)
        {
            ForgetObjectAt(i);
            return;
        }
    for (int i = mDocuments.GetCount() - 1; i >= 0; --i)
        if (mDocuments.GetAt(i) == object)
        {
            mDocuments.RemoveAt(i);
            return;
        }
}

void OzmManager::ForgetObject(OzmObject* object)
{
    if (!object) return;
    const int slot = object->mManagerSlot;
    if (OzmDocument** library = LibrarySlot(object)) *library = nullptr;
    if (slot == OzmObject::kUnlistedSlot)
    {
        // Few and usually the newest: searched from the end.
        for (int i = mUnlisted.GetCount() - 1; i >= 0; --i)
            if (mUnlisted.GetAt(i) == object)
            {
                mUnlisted.RemoveAt(i);
                break;
            }
        object->mManagerSlot = -1;
        return;
    }
    if (slot >= 0 && slot < mObjects.GetCount() && mObjects.GetAt(slot) == object)
    {
        ForgetObjectAt(slot);
        return;
    }
    // Not in the object list (every object there knows its slot): a
    // document, or an object the manager does not keep.
    for (int i = mDocuments.GetCount() - 1; i >= 0; --i)
        if (mDocuments.GetAt(i) == object)
        {
            mDocuments.RemoveAt(i);
            return;
        }
}

void OzmManager::KeepUnlisted(OzmObject* object)
{
    // Objects made through their class are initialised and already listed
    // (documents too, which keep no slot).
    if (!object || object->mManagerSlot != -1 || object->GetManager() != this ||
        object->GetObjectFlags(OzmObject::eInitialized))
        return;
    mUnlisted.Add(object);
    object->mManagerSlot = OzmObject::kUnlistedSlot;
}

void OzmManager::ForgetObjectAt(int index)
{
    OzmObject** objects = mObjects.GetArray();
    objects[index]->mManagerSlot = -1;
    objects[index] = nullptr;
    ++mObjectHoles;
    int count = mObjects.GetCount();
    while (count > 0 && !objects[count - 1])
    {
        --count;
        --mObjectHoles;
    }
    // The list keeps its storage, even when emptied.
    if (count == 0)
        mObjects.RemoveAll();
    else if (count < mObjects.GetCount())
        mObjects.Resize(count, true);
    if (mObjectHoles < 16 || 2 * mObjectHoles < count) return;
    int kept = 0;
    for (int i = 0; i < count; ++i)
    {
        OzmObject* object = objects[i];
        if (!object) continue;
        object->mManagerSlot = kept;
        objects[kept++] = object;
    }
    mObjects.Resize(kept, true);
    mObjectHoles = 0;
}

OzmObject* OzmManager::GetDocument(int index) const
{
    return index >= 0 && index < mDocuments.GetCount() ? mDocuments.GetAt(index) : nullptr;
}

void OzmManager::AddReference(OzmObject* object)
{
    if (!object) return;
    mReferences.Add(object);
    object->SetObjectFlags(OzmObject::eSystem, true);
}

OzmMessageEmitter* OzmManager::GetMessageEmitter()
{
    if (!mMessageEmitter) mMessageEmitter = new OzmMessageEmitter;
    return mMessageEmitter;
}

void OzmManager::AddLocalization(OzmXliffCatalog* catalog)
{
    mLocalizations.Add(catalog);
}

void OzmManager::RemoveLocalization(OzmXliffCatalog* catalog)
{
    mLocalizations.RemoveIt(catalog);
}

const char* OzmManager::Localize(const char* id, const char* defaultText) const
{
    if (id)
    {
        for (int i = 0; i < mLocalizations.GetCount(); ++i)
        {
            OzmXliffCatalog* catalog = mLocalizations.GetAt(i);
            OzmXliffTable* table = catalog ? catalog->GetCurrentTable() : nullptr;
            if (table && table->Contains(id)) return table->Translate(id, defaultText);
        }
    }
    return defaultText ? defaultText : id;
}

OzmClassId OzmManager::RegisterClass(const char* name, const OzmClassId& parent, OzmObjectAllocateFunc allocate,
                                     const char* fileTypeName, const char* fileSubTypeName)
{
    return OzmRegisterClass(name, parent, allocate, fileTypeName, fileSubTypeName, &mPrivate->mFileClasses);
}

OzmClassId OzmManager::SetClassAllocator(OzmClassId classId, OzmObjectAllocateFunc allocate)
{
    classId.SetAllocator(allocate);
    return classId;
}

OzmClassId OzmManager::FindClass(const char* name) const
{
    return OzmFindClass(name);
}

OzmClassId OzmManager::FindOzmFileClass(const char* fileTypeName, const char* fileSubTypeName) const
{
    return OzmFindFileClass(mPrivate->mFileClasses, fileTypeName, fileSubTypeName);
}

OzmClassId OzmManager::GetNextClass(const OzmClassId& classId) const
{
    return OzmGetNextClass(classId);
}

OzmDataType OzmManager::CreateDataType(const char* name, EOzmType type)
{
    return OzmCreateDataType(name, type);
}

OzmDataType OzmManager::GetDataTypeFromName(const char* name) const
{
    return OzmGetDataTypeFromName(name);
}

int OzmManager::GetDataTypeCount() const
{
    return OzmGetDataTypeCount();
}

OzmDataType OzmManager::GetDataType(int index) const
{
    return OzmGetDataType(index);
}

// ---- Plug-ins -----------------------------------------------------------

bool OzmManager::AddPluginContainer(OzmPluginContainer* container)
{
    OzmPluginData data;
    data.mManager = this;
    const OzmPluginContainer::ELoadState state = container->Load(data);
    mPrivate->mPluginContainers.Add(container);
    return state != OzmPluginContainer::eAllFailed;
}

bool OzmManager::LoadPlugin(const char* path)
{
    return AddPluginContainer(OzmHookNew<OzmFilePluginContainer>(path));
}

bool OzmManager::LoadPluginsDirectory(const char* folder, const char* extension)
{
    return AddPluginContainer(OzmHookNew<OzmFolderPluginContainer>(folder, extension));
}

bool OzmManager::UnloadPlugins()
{
    OzmArray<OzmPluginContainer*>& containers = mPrivate->mPluginContainers;
    for (int i = 0; i < containers.GetCount(); ++i) containers.GetAt(i)->Unload();
    for (int i = 0; i < containers.GetCount(); ++i) OzmHookDelete(containers.GetAt(i));
    containers.Clear();
    return true;
}

OzmArray<OzmPlugin*> OzmManager::GetPlugins() const
{
    OzmArray<OzmPlugin*> plugins;
    const OzmArray<OzmPluginContainer*>& containers = mPrivate->mPluginContainers;
    for (int i = 0; i < containers.GetCount(); ++i)
        for (OzmPlugin* plugin = containers.GetAt(i)->GetFirstPlugin(); plugin; plugin = plugin->GetNext())
            plugins.Add(plugin);
    return plugins;
}

int OzmManager::CountLoadedPlugins() const
{
    int count = 0;
    const OzmArray<OzmPluginContainer*>& containers = mPrivate->mPluginContainers;
    for (int i = 0; i < containers.GetCount(); ++i)
        for (OzmPlugin* plugin = containers.GetAt(i)->GetFirstPlugin(); plugin; plugin = plugin->GetNext()) ++count;
    return count;
}

bool OzmManager::NotifyPlugins(const OzmEventBase& event) const
{
    const OzmArray<OzmPluginContainer*>& containers = mPrivate->mPluginContainers;
    for (int i = 0; i < containers.GetCount(); ++i) containers.GetAt(i)->Emit(event);
    return true;
}

OzmPlugin* OzmManager::FindPlugin(const char* name, const char* version) const
{
    const OzmString wantedName(name ? name : "");
    const OzmString wantedVersion(version ? version : "");
    const OzmArray<OzmPluginContainer*>& containers = mPrivate->mPluginContainers;
    for (int i = 0; i < containers.GetCount(); ++i)
        for (OzmPlugin* plugin = containers.GetAt(i)->GetFirstPlugin(); plugin; plugin = plugin->GetNext())
        {
            const OzmPluginDefinition& definition = plugin->GetDefinition();
            if (definition.mName == wantedName && definition.mVersion == wantedVersion) return plugin;
        }
    return nullptr;
}
