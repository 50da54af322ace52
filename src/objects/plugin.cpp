/*
 * Keeps plug-ins in a doubly linked list and carries them from the loading of their libraries to
 * the unloading. Load lets the derived container open the libraries, whose registration functions
 * append plug-ins through Register, and then initialises what the list holds. Unload terminates
 * the plug-ins and destroys the remaining handlers before the derived container runs the
 * unregistration functions and frees the libraries. The links live in the plug-ins themselves and
 * mOwner names the list they are in, so joining or leaving a list allocates nothing.
 */
#include "objects/plugin.h"

#include "base/folder.h"
#include "base/hook_new.h"
#include "objects/manager.h"
#include "objects/object.h"

namespace {
constexpr const char* kRegistrationName = "OZMPluginRegistration";
constexpr const char* kUnregistrationName = "OZMPluginUnregistration";

void DestroySettings(OzmManager*, OzmObject* settings)
{
    if (settings) settings->Destroy();
}
}  // namespace

// ---- OzmPlugin ------------------------------------------------------------

OzmPlugin::OzmPlugin(const char* name, const char* version)
{
    mDefinition.mName = name ? name : "";
    mDefinition.mVersion = version ? version : "";
}

OzmPlugin::~OzmPlugin()
{
    // A library that frees a plug-in still listed must not leave the
    // container pointing at it.
    if (mOwner) mOwner->Unregister(*this);
}

bool OzmPlugin::Initialize(const OzmPluginData& data)
{
    // A plug-in still listed at a second Load comes here again. It keeps its first data, and no
    // second settings object replaces the one in mSettings.
    if (mInitialized) return true;
    mData = data;
    // The settings object is made before SpecificInitialize, which can therefore already reach it.
    // Without a manager it stays null.
    if (mData.mManager)
    {
        mSettings = mData.mManager->CreateNewObjectFromClassId(OzmObject::ClassId, "PluginSettings");
        if (mSettings) mSettings->SetObjectFlags(OzmObject::eSystem, true);
    }
    mInitialized = SpecificInitialize();
    return mInitialized;
}

bool OzmPlugin::Terminate()
{
    if (!mInitialized) return false;
    // Runs while the settings object still exists. Its answer is only passed on: the cleanup below
    // happens even when it is false.
    const bool result = SpecificTerminate();
    DestroySettings(mData.mManager, mSettings);
    mSettings = nullptr;
    mInitialized = false;
    return result;
}

// ---- OzmPluginContainer ---------------------------------------------------

OzmPluginContainer::~OzmPluginContainer()
{
    while (mFirst) Unregister(*mFirst);
}

// Appends at the tail, so Load initialises plug-ins in the order of their registration. On an
// empty list mFirst takes the plug-in, otherwise the old last one links to it.
bool OzmPluginContainer::Register(OzmPlugin& plugin)
{
    if (plugin.mOwner) return false;
    plugin.mOwner = this;
    plugin.mPrev = mLast;
    plugin.mNext = nullptr;
    (mLast ? mLast->mNext : mFirst) = &plugin;
    mLast = &plugin;
    return true;
}

// Closes the gap from both sides: taking B out of A, B, C links A to C and C back to A. At an end
// of the list, mFirst or mLast moves instead.
bool OzmPluginContainer::Unregister(OzmPlugin& plugin)
{
    if (plugin.mOwner != this) return false;
    (plugin.mPrev ? plugin.mPrev->mNext : mFirst) = plugin.mNext;
    (plugin.mNext ? plugin.mNext->mPrev : mLast) = plugin.mPrev;
    plugin.mPrev = plugin.mNext = nullptr;
    plugin.mOwner = nullptr;
    return true;
}

int OzmPluginContainer::GetPluginCount() const
{
    int count = 0;
    for (OzmPlugin* plugin = mFirst; plugin; plugin = plugin->mNext) ++count;
    return count;
}

OzmPluginContainer::ELoadState OzmPluginContainer::Load(const OzmPluginData& data)
{
    mState = eNoPlugin;
    mData = data;
    if (!mData.mQueryEmitter) mData.mQueryEmitter = this;
    if (!mData.mContainer) mData.mContainer = this;
    const bool loaded = SpecificLoad(mData);

    // The list walked is that of the container named in the data, which is this one unless the
    // caller filled in another.
    OzmPluginContainer* container = mData.mContainer;
    int count = 0;
    int failed = 0;
    for (OzmPlugin* plugin = container->mFirst; plugin;)
    {
        // Read before Initialize, since Unregister clears the links of a plug-in that failed.
        OzmPlugin* next = plugin->mNext;
        ++count;
        if (!plugin->Initialize(mData))
        {
            ++failed;
            container->Unregister(*plugin);
        }
        plugin = next;
    }
    // Of three plug-ins, one failure gives eSomeFailed and three give eAllFailed. With none
    // registered, the answer of SpecificLoad decides.
    if (count == 0)
        mState = loaded ? eNoPlugin : eAllFailed;
    else if (failed == 0)
        mState = eAllInitialized;
    else if (failed == count)
        mState = eAllFailed;
    else
        mState = eSomeFailed;
    return mState;
}

void OzmPluginContainer::Unload()
{
    // Null until the first Load, which lets the destructors below call Unload on a container that
    // was not loaded.
    if (!mData.mContainer) return;
    for (OzmPlugin* plugin = mData.mContainer->mFirst; plugin; plugin = plugin->mNext) plugin->Terminate();
    // Handlers left by the plug-ins run code of the libraries about to go.
    DestroyHandlers();
    SpecificUnload(mData);
    mState = eNoPlugin;
}

bool OzmPluginContainer::RunRegistration(OzmModule module)
{
    auto entry = reinterpret_cast<OzmPluginEntryPoint>(OzmGetModuleSymbol(module, kRegistrationName));
    if (!entry) return false;
    entry(*this, module);
    return true;
}

void OzmPluginContainer::RunUnregistration(OzmModule module)
{
    auto entry = reinterpret_cast<OzmPluginEntryPoint>(OzmGetModuleSymbol(module, kUnregistrationName));
    if (entry) entry(*this, module);
}

// ---- OzmFolderPluginContainer ---------------------------------------------

OzmFolderPluginContainer::OzmFolderPluginContainer(const char* folder, const char* extension)
    : mFolder(folder ? folder : ""), mExtension(extension ? extension : "so")
{}

OzmFolderPluginContainer::~OzmFolderPluginContainer()
{
    // Called here and not in the base destructor, where the virtual call to SpecificUnload would
    // no longer reach this class and mModules would be gone.
    Unload();
}

bool OzmFolderPluginContainer::SpecificLoad(OzmPluginData&)
{
    OzmFolder folder;
    // A folder that is unnamed or can't be opened counts as holding no library, so it is not
    // reported as a failure.
    if (mFolder.IsEmpty() || !folder.Open(mFolder.Buffer())) return true;
    bool found = false;
    bool loaded = false;
    do {
        // In a do-while loop, continue goes to the condition, so Next still moves to the following
        // entry.
        if (folder.GetEntryType() != OzmFolder::eRegularEntry) continue;
        if (!(mExtension == folder.GetEntryExtension())) continue;
        found = true;
        OzmString path = mFolder;
        path += "/";
        path += folder.GetEntryName();
        OzmModule module = OzmLoadModule(path.Buffer());
        if (!module) continue;
        loaded = true;
        if (RunRegistration(module))
            mModules.Add(module);
        else
            // Not a plug-in: nothing keeps it, so it is not kept loaded.
            OzmFreeModule(module);
    } while (folder.Next());
    folder.Close();
    // Two matching files that both fail to load give false; one loaded out of two, or no matching
    // file, gives true.
    return loaded || !found;
}

void OzmFolderPluginContainer::SpecificUnload(OzmPluginData&)
{
    for (int i = 0; i < mModules.GetCount(); ++i)
    {
        RunUnregistration(mModules.GetAt(i));
        OzmFreeModule(mModules.GetAt(i));
    }
    mModules.Clear();
}

// ---- OzmFilePluginContainer -----------------------------------------------

OzmFilePluginContainer::OzmFilePluginContainer(const char* path) : mPath(path ? path : "") {}

OzmFilePluginContainer::~OzmFilePluginContainer()
{
    Unload();
}

bool OzmFilePluginContainer::SpecificLoad(OzmPluginData&)
{
    // One handle is kept at a time: a second load without an unload between is refused.
    if (mModule) return false;
    mModule = OzmLoadModule(mPath.Buffer());
    if (!mModule) return false;
    // A library without the entry point registers nothing, which is no
    // failure: it is kept loaded until the unload.
    RunRegistration(mModule);
    return true;
}

void OzmFilePluginContainer::SpecificUnload(OzmPluginData&)
{
    if (!mModule) return;
    RunUnregistration(mModule);
    // When freeing fails the handle stays, and SpecificLoad keeps refusing until a later unload
    // succeeds.
    if (OzmFreeModule(mModule)) mModule = nullptr;
}
