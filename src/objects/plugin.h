#pragma once
// Plug-ins: shared objects that the manager loads on request, one by one
// (OzmFilePluginContainer) or every library of a folder
// (OzmFolderPluginContainer). Each library exports
//   extern "C" void OZMPluginRegistration(OzmPluginContainer&, OzmModule);
//   extern "C" void OZMPluginUnregistration(OzmPluginContainer&, OzmModule);
// The registration adds the library's OzmPlugin objects to the container
// (the library keeps owning them); the container initialises them on Load
// and terminates them on Unload, before the unregistration runs.
// A plug-in listens to the events of OzmManager::NotifyPlugins by attaching
// handlers to its data's query emitter, the container itself. The container
// owns what is attached: handlers still attached after the plug-ins are
// terminated are destroyed before the libraries go, since their code lives
// there; a plug-in that keeps its handlers detaches them in SpecificTerminate.

#include "base/dynamic_library.h"
#include "base/ozm_array.h"
#include "base/ozm_string.h"
#include "objects/emitter.h"

class OzmManager;
class OzmObject;
class OzmPluginContainer;

typedef void (*OzmPluginEntryPoint)(OzmPluginContainer& container, OzmModule module);

// What a container and its plug-ins are given. A container's Load fills
// the query emitter with the container when it is null.
struct OzmPluginData
{
    OzmEmitter* mQueryEmitter = nullptr;
    OzmManager* mManager = nullptr;
    OzmPluginContainer* mContainer = nullptr;
};

struct OzmPluginDefinition
{
    OzmString mName;
    OzmString mVersion;
};

class OzmPlugin
{
public:
    OzmPlugin(const char* name, const char* version);
    virtual ~OzmPlugin();

    // Once initialised, the stored result; else keeps data, makes the
    // "PluginSettings" object in data's manager and runs SpecificInitialize.
    bool Initialize(const OzmPluginData& data);
    // False when not initialised; else SpecificTerminate's answer, after
    // which the settings object is gone and the plug-in is uninitialised.
    bool Terminate();
    bool IsInitialized() const { return mInitialized; }

    const OzmPluginDefinition& GetDefinition() const { return mDefinition; }
    const OzmPluginData& GetData() const { return mData; }
    // Null before initialisation and when the object could not be made.
    OzmObject* GetPluginSettings() const { return mSettings; }

    // The next plug-in of the same container.
    OzmPlugin* GetNext() const { return mNext; }

    // Told by readers and writers around the reading and writing of a scene
    // (an OzmScene), and given the object that carries the plug-in's own
    // parameters in a file. Nothing by default.
    virtual void OnWriteBegin(OzmObject& /*scene*/) {}
    virtual void OnWriteParameters(OzmObject& /*parameters*/) {}
    virtual void OnWriteEnd(OzmObject& /*scene*/) {}
    virtual void OnReadBegin(OzmObject& /*scene*/) {}
    virtual void OnReadParameters(OzmObject& /*parameters*/) {}
    virtual void OnReadEnd(OzmObject& /*scene*/) {}

protected:
    virtual bool SpecificInitialize() = 0;
    virtual bool SpecificTerminate() = 0;

private:
    OzmPlugin(const OzmPlugin&) = delete;
    OzmPlugin& operator=(const OzmPlugin&) = delete;
    friend class OzmPluginContainer;

    bool mInitialized = false;
    OzmPluginData mData;
    OzmPluginDefinition mDefinition;
    OzmObject* mSettings = nullptr;
    OzmPlugin* mPrev = nullptr;
    OzmPlugin* mNext = nullptr;
    OzmPluginContainer* mOwner = nullptr;
};

// Its emitter part hears the events of OzmManager::NotifyPlugins.
class OzmPluginContainer : public OzmEmitter
{
public:
    enum ELoadState : int
    {
        eAllInitialized = 0,  // every plug-in initialised
        eNoPlugin = 1,        // none found (also the state after Unload)
        eAllFailed = 2,       // none initialised
        eSomeFailed = 3
    };

    virtual ~OzmPluginContainer();

    // Loads the libraries, initialises the plug-ins they registered and
    // drops those that failed (the library keeps them).
    ELoadState Load(const OzmPluginData& data);
    // After a Load: terminates the plug-ins, destroys the handlers still
    // attached, unloads the libraries and goes to eNoPlugin. A container
    // never loaded is left as it is.
    void Unload();
    ELoadState GetState() const { return mState; }

    // Appends plugin; false when it is null or already in a container.
    bool Register(OzmPlugin& plugin);
    // Takes plugin out of this container's list; false when it is not in it.
    bool Unregister(OzmPlugin& plugin);
    OzmPlugin* GetFirstPlugin() const { return mFirst; }
    int GetPluginCount() const;

protected:
    OzmPluginContainer() = default;
    // False when libraries were found and none of them could be loaded
    // (Load then answers eAllFailed). A library that loads but lacks the
    // registration entry point registers nothing and is no failure.
    virtual bool SpecificLoad(OzmPluginData& data) = 0;
    virtual void SpecificUnload(OzmPluginData& data) = 0;

    // The library's registration entry point, when it has one, run for
    // this container. False when the library lacks it.
    bool RunRegistration(OzmModule module);
    void RunUnregistration(OzmModule module);

private:
    OzmPluginContainer(const OzmPluginContainer&) = delete;
    OzmPluginContainer& operator=(const OzmPluginContainer&) = delete;

    OzmPlugin* mFirst = nullptr;
    OzmPlugin* mLast = nullptr;
    ELoadState mState = eNoPlugin;
    OzmPluginData mData;
};

// Every library in a folder whose name ends in "." and the extension.
class OzmFolderPluginContainer : public OzmPluginContainer
{
public:
    // A null extension means "so", the extension of shared objects.
    OzmFolderPluginContainer(const char* folder, const char* extension);
    ~OzmFolderPluginContainer() override;

protected:
    bool SpecificLoad(OzmPluginData& data) override;
    void SpecificUnload(OzmPluginData& data) override;

private:
    OzmString mFolder;
    OzmString mExtension;
    OzmArray<OzmModule> mModules;
};

// One library, named by its path.
class OzmFilePluginContainer : public OzmPluginContainer
{
public:
    explicit OzmFilePluginContainer(const char* path);
    ~OzmFilePluginContainer() override;

protected:
    bool SpecificLoad(OzmPluginData& data) override;
    void SpecificUnload(OzmPluginData& data) override;

private:
    OzmModule mModule = nullptr;
    OzmString mPath;
};
