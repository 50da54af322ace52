#pragma once
// OzmManager: the owner of every object a caller builds. The first manager
// of the process sets up the process-wide tables (symbol pool, peripherals,
// class and data-type registries); the last one destroyed tears them down.
// Managers may coexist; a count of live managers decides. Each manager
// keeps its objects and documents, destroys what is left when it goes, and
// holds its IO settings, user notification, localisation catalogues and
// loaded plug-ins.
//
// Parts of the manager that higher subsystems provide are held through
// types of this layer: the IO plug-in registry as an OzmManagerService,
// made by the SDK's start-up wiring (objects/startup.h), the IO settings as
// an OzmObject and the asset libraries as documents; the subsystem's own
// header gives typed access.
//
// Not locked: managers are created and used from one thread.

#include "base/hook_new.h"
#include "base/ozm_array.h"
#include "base/ozm_types.h"
#include "objects/class_registry.h"
#include "objects/data_type.h"

class OzmDocument;
class OzmEventBase;
class OzmMessageEmitter;
class OzmObject;
class OzmPlugin;
class OzmPluginContainer;
class OzmUserNotification;
class OzmXliffCatalog;
class OzmXRefManager;

// A per-manager part that a higher subsystem provides. The manager owns it
// and destroys it through this base.
class OzmManagerService : public OzmHookAllocated
{
public:
    virtual ~OzmManagerService() = default;

protected:
    OzmManagerService() = default;

private:
    OzmManagerService(const OzmManagerService&) = delete;
    OzmManagerService& operator=(const OzmManagerService&) = delete;
};

class OzmManager : public OzmHookAllocated
{
public:
    static OzmManager* Create();
    // Destroys the manager with every object it still holds; the last one
    // tears the process-wide tables down.
    virtual void Destroy();

    // The IO settings object (an OzmIOSettings). Not owned: the caller
    // keeps the settings alive while they are set.
    virtual OzmObject* GetIOSettings() { return mIOSettings; }
    virtual void SetIOSettings(OzmObject* settings) { mIOSettings = settings; }

    // The newest native file format version, split into its three parts.
    static void GetFileFormatVersion(int& major, int& minor, int& revision);

    // ---- Objects ---------------------------------------------------------

    // A new object of the class, registered with this manager; null for an
    // invalid or abstract class. source, when given, is the object the new
    // one is initialised from. With a container, the new object is made a
    // source of it; null when that connection cannot be made.
    OzmObject* CreateNewObjectFromClassId(OzmClassId classId, const char* name, OzmObject* container = nullptr,
                                          const OzmObject* source = nullptr);
    // Documents go to the document list, every other object to the object
    // list. The manager then owns the object.
    void RegisterObject(OzmObject* object);
    // Forgets the first occurrence of object; nothing when it is absent.
    void RemoveObject(OzmObject* object);
    // RemoveObject for a live object, in constant time: its Destroy's way
    // out of the manager. Also lets go of an object kept unlisted.
    void ForgetObject(OzmObject* object);
    // An object that its maker constructed and deletes itself (a script's
    // object, which was never initialised through its class): the manager
    // neither lists nor initialises it, but destroys it at its own end if
    // it is still there, so that it never outlives the manager it points to.
    // Its Destroy or its destructor lets it go. Refused for an object of
    // another manager and for one that is initialised or kept already.
    void KeepUnlisted(OzmObject* object);
    // The objects the manager keeps (documents aside), in no fixed order.
    int GetObjectCount() const { return mObjects.GetCount(); }
    OzmObject* GetObject(int index) const
    {
        return index >= 0 && index < mObjects.GetCount() ? mObjects.GetAt(index) : nullptr;
    }
    int GetDocumentCount() const { return mDocuments.GetCount(); }
    // Null for an index outside [0, count).
    OzmObject* GetDocument(int index) const;
    // Keeps a scene-reference object made by a reader and marks it eSystem.
    void AddReference(OzmObject* object);

    // ---- IO --------------------------------------------------------------

    // The manager's own registry (OzmIOPluginRegistry::Of gives it typed).
    OzmManagerService* GetIOPluginRegistry() const { return mIOPluginRegistry; }
    OzmUserNotification* GetUserNotification() const { return mUserNotification; }
    // The manager takes the notification (made with new) and clears and
    // deletes it when it goes.
    void SetUserNotification(OzmUserNotification* notification) { mUserNotification = notification; }

    // ---- Messages --------------------------------------------------------

    // The manager's message emitter, made on first use and destroyed with
    // the manager.
    OzmMessageEmitter* GetMessageEmitter();

    // ---- Asset libraries -------------------------------------------------

    // "Ozm Libraries", and inside it "Ozm System Libraries" and
    // "Ozm User   Libraries": documents of the library class, made with the
    // manager and flagged eSystem. Null once destroyed by other hands, and
    // while the library class is not registered.
    OzmDocument* GetRootLibrary() const { return mPrivate->mRootLibrary; }
    OzmDocument* GetSystemLibrary() const { return mPrivate->mSystemLibrary; }
    OzmDocument* GetUserLibrary() const { return mPrivate->mUserLibrary; }

    // ---- External references ---------------------------------------------

    // Finds the files the manager's scenes refer to; lives as long as the
    // manager.
    OzmXRefManager* GetXRefManager() const { return mPrivate->mXRefManager; }

    // ---- Localisation ----------------------------------------------------

    // Catalogues are consulted in the order added and are not owned.
    void AddLocalization(OzmXliffCatalog* catalog);
    void RemoveLocalization(OzmXliffCatalog* catalog);
    // The current table's text of the first catalogue that holds id; else
    // defaultText when given, else id.
    const char* Localize(const char* id, const char* defaultText = nullptr) const;

    // ---- Classes ---------------------------------------------------------

    // A new class; its file type names (null: not entered) map back to it
    // in this manager. A name that is already registered is refused
    // (invalid id).
    OzmClassId RegisterClass(const char* name, const OzmClassId& parent, OzmObjectAllocateFunc allocate,
                             const char* fileTypeName = nullptr, const char* fileSubTypeName = nullptr);
    // Replaces the class's allocate function and answers the class.
    OzmClassId SetClassAllocator(OzmClassId classId, OzmObjectAllocateFunc allocate);
    OzmClassId FindClass(const char* name) const;
    OzmClassId FindOzmFileClass(const char* fileTypeName, const char* fileSubTypeName) const;
    OzmClassId GetNextClass(const OzmClassId& classId) const;

    // ---- Data types ------------------------------------------------------

    OzmDataType CreateDataType(const char* name, EOzmType type);
    OzmDataType GetDataTypeFromName(const char* name) const;
    int GetDataTypeCount() const;
    // The caller keeps index within [0, count).
    OzmDataType GetDataType(int index) const;

    // ---- Plug-ins --------------------------------------------------------

    // Loads the library at path. False when it cannot be loaded or every
    // plug-in it registered failed to initialise; a library without the
    // registration entry point registers nothing and answers true. The
    // container is kept either way.
    bool LoadPlugin(const char* path);
    // Loads every library in folder whose extension is exactly extension
    // ("so" when null). False only when libraries were found and none of
    // them loaded, or every plug-in they registered failed to initialise.
    bool LoadPluginsDirectory(const char* folder, const char* extension = nullptr);
    // Unloads and drops every container; true.
    bool UnloadPlugins();
    // Every plug-in, container by container in load order.
    OzmArray<OzmPlugin*> GetPlugins() const;
    int CountLoadedPlugins() const;
    // The first plug-in with exactly this name and version; null when none.
    OzmPlugin* FindPlugin(const char* name, const char* version) const;
    // Hands event to the handlers of every container, container by
    // container in load order, that listen to its type; true.
    bool NotifyPlugins(const OzmEventBase& event) const;

protected:
    OzmManager();
    virtual ~OzmManager();

private:
    OzmManager(const OzmManager&) = delete;
    OzmManager& operator=(const OzmManager&) = delete;

    struct Private
    {
        OzmFileClassMap mFileClasses;
        OzmXRefManager* mXRefManager = nullptr;
        OzmDocument* mRootLibrary = nullptr;
        OzmDocument* mSystemLibrary = nullptr;
        OzmDocument* mUserLibrary = nullptr;
        OzmArray<OzmPluginContainer*> mPluginContainers;
    };

    void CreateLibraries();
    // The library slot holding document, or null.
    OzmDocument** LibrarySlot(const OzmObject* document) const;

    bool AddPluginContainer(OzmPluginContainer* container);
    void DestroyOwnedObject(OzmObject* object);
    // Empties slot index of the object list.
    void ForgetObjectAt(int index);

    // In creation order; a forgotten object leaves a null slot behind (the
    // last slot is never null), and the list closes up once half of it is
    // empty.
    OzmArray<OzmObject*> mObjects;
    int mObjectHoles = 0;
    OzmArray<OzmObject*> mDocuments;
    // Objects kept by KeepUnlisted, oldest first.
    OzmArray<OzmObject*> mUnlisted;
    OzmObject* mIOSettings = nullptr;
    OzmManagerService* mIOPluginRegistry = nullptr;
    OzmUserNotification* mUserNotification = nullptr;
    OzmArray<OzmXliffCatalog*> mLocalizations;
    OzmArray<OzmObject*> mReferences;
    Private* mPrivate = nullptr;
    OzmMessageEmitter* mMessageEmitter = nullptr;
};
