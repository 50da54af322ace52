#pragma once
// OzmObject: the base of everything that lives in a scene or document. An
// object carries a tree of typed properties under its root property (an
// instance of its class root property), is linked to other objects through
// the connections of that root property, tells registered handlers about
// property changes, and has a name with a name space, a process-unique id,
// flags and a small table of user data.
//
// Objects are made only through their class: the class's allocate function
// constructs the object, initialises it from an optional source and marks
// it initialised. Destroy() is the only way to end one.

#include <cstddef>
#include <cstdint>

#include "base/hook_new.h"
#include "base/name_handler.h"
#include "base/string_list.h"
#include "objects/class_id.h"
#include "objects/clone_set.h"
#include "objects/connection_point.h"
#include "objects/criteria.h"
#include "objects/emitter.h"
#include "objects/property.h"

class OzmDocument;
class OzmManager;
class OzmMessage;
class OzmObjectFilter;
class OzmPeripheral;
class OzmPropertyTable;
class OzmUserStream;

// Objects come from the allocation hooks.
class OzmObject : public OzmEmitter, public OzmHookAllocated
{
public:
    enum EObjectFlag : int
    {
        eNone = 0,
        eInitialized = 1 << 0,
        eSystem = 1 << 1,
        eSavable = 1 << 2,
        eSelected = 1 << 3,
        eHidden = 1 << 4,
        eContentLoaded = 1 << 5,
        eDontLocalize = 1 << 6
    };

    enum ECloneType : int
    {
        eDeepClone = 0,
        eReferenceClone = 1
    };

    // What OnPropertyEvent is told.
    enum EPropertyEvent : int
    {
        eBeforeSetValue = 0,
        eAfterSetValue = 1,
        eBeforeGetValue = 2
    };

    static OzmClassId ClassId;

    // ---- Creation and destruction ----------------------------------------

    // A new object of this class through the manager; null without one.
    static OzmObject* Create(OzmManager* manager, const char* name);
    // The same in the container's manager, connected as a source of the
    // container; null for a null container or one without manager.
    static OzmObject* Create(OzmObject* container, const char* name);
    // The registered allocate function: constructs, initialises from source
    // (may be null) and sets eInitialized.
    static OzmObject* Allocate(OzmManager* manager, const char* name, const OzmObject* source);

    // The manager forgets the object, its owned sources go with it, every
    // connection is dropped and the object is freed. With recursive, every
    // source object goes as well.
    void Destroy(bool recursive = false);

    // A mark unique to the class whose DefineProperties objects of T run:
    // T's own declaration or, without one, the nearest base's. Null when
    // that declaration is not public. Classes whose DefineProperties only
    // binds member handles once their class root exists are listed by
    // these marks (objects/define_record.h).
    template <class T>
    static constexpr const void* GetDefinitionMark()
    {
        if constexpr (requires { &T::DefineProperties; })
            return &TypeMark<typename MemberClass<decltype(&T::DefineProperties)>::Type>::sMark;
        else
            return nullptr;
    }

    // ---- Virtual operations (in this order) ------------------------------

    virtual OzmClassId GetClassId() const { return ClassId; }
    // Copies the name and every property value that is not a reference of
    // an object of the same class; answers this object.
    virtual OzmObject& CopyFrom(const OzmObject& source);
    // A new object of this class and name in the same manager, an instance
    // of this one for eReferenceClone; null for other clone types.
    virtual OzmObject* Clone(ECloneType cloneType = eDeepClone, OzmObject* container = nullptr,
                             OzmCloneSet* cloneSet = nullptr) const;
    virtual bool GetSelected() { return GetObjectFlags(eSelected); }
    virtual void SetSelected(bool selected) { SetObjectFlags(eSelected, selected); }
    // The object's off-loadable content to and from a peripheral's stream;
    // an object without such content answers false.
    virtual bool WriteContentTo(OzmUserStream&) const { return false; }
    virtual bool ReadContentFrom(OzmUserStream&) { return false; }
    // The manager's translation of id; without one the default text, or the
    // id itself when there is none.
    virtual const char* Localize(const char* id, const char* defaultText = nullptr) const;
    // The "Url" child property; "" when there is none.
    virtual OzmString GetUrl() const;
    virtual bool SetUrl(const char* url);
    virtual void CompactMemory() {}
    virtual void InitializeFrom(const OzmObject* source);
    // Each class declares its properties here; force writes the defaults.
    virtual void DefineProperties(bool) {}
    virtual void TearDown(bool recursive);
    virtual void ClearContent() {}
    virtual OzmPeripheral* GetPeripheral();
    virtual bool ReservedQuery() { return false; }
    virtual void SetDocument(OzmDocument* document);
    // The file sub-type name of the instance class.
    virtual const char* GetTypeName() const;
    virtual OzmStringList GetTypeFlags() const { return OzmStringList(); }
    virtual bool OnConnectionEvent(const OzmConnectionEvent& event);
    // Asked before a property of this object is written or read (false
    // refuses it) and told after a write. The object must carry
    // eInitialized to be asked. After a write, handlers of
    // OzmObjectPropertyChanged hear of it.
    virtual bool OnPropertyEvent(EPropertyEvent kind, OzmProperty& property);

    // ---- Names -----------------------------------------------------------

    const char* GetName() const { return mName.GetCurrentName(); }
    void SetName(const char* name);
    const char* GetInitialName() const { return mName.GetInitialName(); }
    void SetInitialName(const char* name);
    const char* GetNameSpaceOnly() const { return mName.GetNameSpace(); }
    void SetNameSpace(const OzmString& nameSpace) { mName.SetNameSpace(nameSpace.Buffer()); }
    // The caller owns the array and its strings.
    OzmArray<OzmString*>* GetNameSpaceArray(char separator) const { return mName.GetNameSpaceArray(separator); }
    OzmString GetNameOnly() const;
    const char* GetNameSpacePrefix() const;
    OzmString GetNameWithNameSpacePrefix() const;
    const char* GetNameWithoutNameSpacePrefix() const { return GetName(); }
    // The part after the last ':'.
    static OzmString RemovePrefix(const char* text);
    // The part after the first "::".
    static OzmString StripPrefix(const OzmString& text);
    static const char* StripPrefix(const char* text);

    // ---- Identity and flags ----------------------------------------------

    OzmClassId GetInstanceClassId() const { return mInstanceClassId.IsValid() ? mInstanceClassId : GetClassId(); }
    bool HasInstanceClass() const { return GetInstanceClassId() != GetClassId(); }
    void SetInstanceClassId(const OzmClassId& classId);
    bool Is(const OzmClassId& classId) const { return GetClassId().Is(classId); }
    bool InstanceIs(const OzmClassId& classId) const { return GetInstanceClassId().Is(classId); }
    void ResetPropertiesToClassDefaults();
    int64_t GetUniqueID() const { return mUniqueId; }
    void SetObjectFlags(EObjectFlag flag, bool value);
    // True when any of the bits of flag is set.
    bool GetObjectFlags(EObjectFlag flag) const { return (mFlags & unsigned(flag)) != 0; }
    void SetAllObjectFlags(int flags) { mFlags = unsigned(flags); }
    int GetAllObjectFlags() const { return int(mFlags); }
    OzmManager* GetManager() const { return mManager; }
    // The document the object belongs to.
    OzmDocument* GetDocument() const;
    // The outermost document above the object; a document without one is
    // its own root, any other object without one has none.
    OzmDocument* GetRootDocument() const;
    // Stored only when the object already is a destination of this one.
    bool SetPrimaryDestination(OzmObject* object);
    // Null once the object is no longer a destination of this one.
    OzmObject* GetPrimaryDestination() const;

    // Same class, same number of properties, equal values of every
    // property that is not a reference.
    bool operator==(const OzmObject& other) const;
    bool operator!=(const OzmObject& other) const { return !(*this == other); }

    // ---- References (instances between root properties) -----------------

    bool IsAReferenceTo() const { return GetReferenceTo() != nullptr; }
    OzmObject* GetReferenceTo() const;
    bool IsReferencedBy() const { return GetReferencedByCount() > 0; }
    int GetReferencedByCount() const;
    // Null outside [0, count).
    OzmObject* GetReferencedBy(int index) const;

    // ---- Implementations -------------------------------------------------

    // The destinations of the root property that are shading
    // implementations, in connection order, and of those only the ones the
    // filter matches when one is given. None while that class is not
    // registered; null outside [0, count).
    int GetImplementationCount(const OzmObjectFilter* filter = nullptr) const;
    OzmObject* GetImplementation(int index, const OzmObjectFilter* filter = nullptr) const;
    // Connects a shading implementation as a destination of the root
    // property; false for null or an object of another class.
    bool AttachImplementation(OzmObject* implementation);
    // Records an implementation connected to the object as its current one;
    // false and no change otherwise. The current one is null again once it
    // is no longer connected.
    bool SetCurrentImplementation(OzmObject* implementation);
    OzmObject* GetCurrentImplementation() const;

    // ---- Content ---------------------------------------------------------

    bool ContentIsLoaded() const { return GetObjectFlags(eContentLoaded); }
    bool ContentIsLocked() const { return mContentLockCount > 0; }
    void ContentIncrementLockCount() { ++mContentLockCount; }
    void ContentDecrementLockCount();
    int ContentLoad();
    int ContentUnload();

    // ---- Messages --------------------------------------------------------

    // Posts message through the manager's message emitter, which destroys
    // it; without a manager the message is destroyed unread.
    void EmitMessage(OzmMessage* message) const;

    // ---- User data -------------------------------------------------------

    void SetUserData(uint64_t key, void* data);
    void* GetUserData(uint64_t key) const;

    // ---- Properties (of the root property) -------------------------------

    OzmProperty GetFirstProperty() const { return RootProperty.GetFirstDescendent(); }
    OzmProperty GetNextProperty(const OzmProperty& property) const { return RootProperty.GetNextDescendent(property); }
    OzmProperty FindProperty(const char* name, bool caseSensitive = true) const
    {
        return RootProperty.Find(name, caseSensitive);
    }
    OzmProperty FindProperty(const char* name, const OzmDataType& dataType, bool caseSensitive = true) const
    {
        return RootProperty.Find(name, dataType, caseSensitive);
    }
    OzmProperty FindPropertyHierarchical(const char* path, bool caseSensitive = true) const
    {
        return RootProperty.FindHierarchical(path, caseSensitive);
    }
    OzmProperty GetClassRootProperty() const;

    // ---- Connections (of the root property) ------------------------------

    bool ConnectSrcObject(OzmObject* object, OzmConnection::EType type = OzmConnection::eNone)
    {
        return RootProperty.ConnectSrcObject(object, type);
    }
    bool IsConnectedSrcObject(const OzmObject* object) const { return RootProperty.IsConnectedSrcObject(object); }
    bool DisconnectSrcObject(OzmObject* object) { return RootProperty.DisconnectSrcObject(object); }
    bool DisconnectAllSrcObject() { return RootProperty.DisconnectAllSrcObject(); }
    bool DisconnectAllSrcObject(const OzmCriteria& criteria) { return RootProperty.DisconnectAllSrcObject(criteria); }
    int GetSrcObjectCount() const { return RootProperty.GetSrcObjectCount(); }
    int GetSrcObjectCount(const OzmCriteria& criteria) const { return RootProperty.GetSrcObjectCount(criteria); }
    OzmObject* GetSrcObject(int index = 0) const { return RootProperty.GetSrcObject(index); }
    OzmObject* GetSrcObject(const OzmCriteria& criteria, int index = 0) const
    {
        return RootProperty.GetSrcObject(criteria, index);
    }
    OzmObject* FindSrcObject(const char* name, int start = 0) const { return RootProperty.FindSrcObject(name, start); }
    OzmObject* FindSrcObject(const OzmCriteria& criteria, const char* name, int start = 0) const
    {
        return RootProperty.FindSrcObject(criteria, name, start);
    }
    bool ConnectDstObject(OzmObject* object, OzmConnection::EType type = OzmConnection::eNone)
    {
        return RootProperty.ConnectDstObject(object, type);
    }
    bool IsConnectedDstObject(const OzmObject* object) const { return RootProperty.IsConnectedDstObject(object); }
    bool DisconnectDstObject(OzmObject* object) { return RootProperty.DisconnectDstObject(object); }
    bool DisconnectAllDstObject() { return RootProperty.DisconnectAllDstObject(); }
    bool DisconnectAllDstObject(const OzmCriteria& criteria) { return RootProperty.DisconnectAllDstObject(criteria); }
    int GetDstObjectCount() const { return RootProperty.GetDstObjectCount(); }
    int GetDstObjectCount(const OzmCriteria& criteria) const { return RootProperty.GetDstObjectCount(criteria); }
    OzmObject* GetDstObject(int index = 0) const { return RootProperty.GetDstObject(index); }
    OzmObject* GetDstObject(const OzmCriteria& criteria, int index = 0) const
    {
        return RootProperty.GetDstObject(criteria, index);
    }
    OzmObject* FindDstObject(const char* name, int start = 0) const { return RootProperty.FindDstObject(name, start); }
    OzmObject* FindDstObject(const OzmCriteria& criteria, const char* name, int start = 0) const
    {
        return RootProperty.FindDstObject(criteria, name, start);
    }
    bool ConnectSrcProperty(const OzmProperty& property) { return RootProperty.ConnectSrcProperty(property); }
    bool IsConnectedSrcProperty(const OzmProperty& property) const
    {
        return RootProperty.IsConnectedSrcProperty(property);
    }
    bool DisconnectSrcProperty(const OzmProperty& property) { return RootProperty.DisconnectSrcProperty(property); }
    int GetSrcPropertyCount() const { return RootProperty.GetSrcPropertyCount(); }
    OzmProperty GetSrcProperty(int index = 0) const { return RootProperty.GetSrcProperty(index); }
    OzmProperty FindSrcProperty(const char* name, int start = 0) const
    {
        return RootProperty.FindSrcProperty(name, start);
    }
    bool ConnectDstProperty(const OzmProperty& property) { return RootProperty.ConnectDstProperty(property); }
    bool IsConnectedDstProperty(const OzmProperty& property) const
    {
        return RootProperty.IsConnectedDstProperty(property);
    }
    bool DisconnectDstProperty(const OzmProperty& property) { return RootProperty.DisconnectDstProperty(property); }
    int GetDstPropertyCount() const { return RootProperty.GetDstPropertyCount(); }
    OzmProperty GetDstProperty(int index = 0) const { return RootProperty.GetDstProperty(index); }
    OzmProperty FindDstProperty(const char* name, int start = 0) const
    {
        return RootProperty.FindDstProperty(name, start);
    }

    // The root of this object's properties.
    OzmProperty RootProperty;

protected:
    // Flags eSavable and eContentLoaded, lock count 1, the next unique id;
    // no properties until the object is initialised through its class.
    OzmObject(OzmManager* manager, const char* name);
    virtual ~OzmObject();

    // The end of every allocate function: a class makes its object (its
    // constructor may be protected) and hands it here to be initialised
    // from source and marked initialised. The object's size and the
    // DefineProperties it runs let later objects of the class take what
    // that binds (objects/define_record.h).
    template <class T>
    static OzmObject* FinishAllocate(T* object, const OzmObject* source)
    {
        OzmObject* base = object;
        const Allocation allocation{base, object, sizeof(T), GetDefinitionMark<T>()};
        {
            AllocationScope scope(allocation);
            base->InitializeFrom(source);
        }
        base->SetObjectFlags(eInitialized, true);
        return base;
    }

private:
    // The object FinishAllocate initialises: where all of it lies and the
    // mark of the DefineProperties it runs.
    struct Allocation
    {
        const OzmObject* mObject;
        const void* mBlock;
        size_t mSize;
        const void* mMark;
    };
    // The address of sMark is unique to T.
    template <class T>
    struct TypeMark
    {
        static inline char sMark = 0;
    };
    template <class M>
    struct MemberClass;
    template <class C, class R, class... A>
    struct MemberClass<R (C::*)(A...)>
    {
        using Type = C;
    };
    // The object FinishAllocate is initialising on this thread; null when none.
    static thread_local const Allocation* sAllocation;
    // Makes allocation the current one of this thread, and the one before
    // current again when it ends.
    class AllocationScope
    {
    public:
        explicit AllocationScope(const Allocation& allocation);
        ~AllocationScope();
        AllocationScope(const AllocationScope&) = delete;
        AllocationScope& operator=(const AllocationScope&) = delete;

    private:
        const Allocation* mOuter;
    };
    // DefineProperties for an object that FinishAllocate made: the record
    // of its class binds the members when it may, and a pass that has none
    // yet is watched to make one.
    void DefineFromRecord(const Allocation& allocation, OzmPropertyTable& classRoot);

    OzmObject(const OzmObject&) = delete;
    OzmObject& operator=(const OzmObject&) = delete;

    struct UserData
    {
        uint64_t mKey;
        void* mData;
    };

    // Copies every non-reference value of the tree under from into the
    // matching properties under this object's root.
    void CopyValuesFrom(const OzmProperty& from);

    OzmNameHandler mName;
    OzmClassId mInstanceClassId;
    UserData* mUserData;
    OzmManager* mManager;
    OzmObject* mPrimaryDestination;
    int64_t mUniqueId;
    unsigned mFlags;
    int mContentLockCount;
    // Compared only, never followed, until found among the implementations.
    const OzmObject* mCurrentImplementation = nullptr;
    int mUserDataCount;
    // Where the manager keeps this object in its object list, so that it
    // leaves the list in constant time; -1 when it is not there,
    // kUnlistedSlot while the manager keeps it unlisted.
    static constexpr int kUnlistedSlot = -2;
    int mManagerSlot;
    // InitializeFrom counted this object in its class.
    bool mCountedInClass;

    friend class OzmManager;
};

// object as a T when it is one (of T's class or a class derived from it);
// null otherwise and for null. T is a class with a static ClassId.
template <class T>
T* OzmCast(OzmObject* object)
{
    return object && object->Is(T::ClassId) ? static_cast<T*>(object) : nullptr;
}
template <class T>
const T* OzmCast(const OzmObject* object)
{
    return object && object->Is(T::ClassId) ? static_cast<const T*>(object) : nullptr;
}

// Told about every object just before its memory is freed, while one is
// installed (the Python module detaches the object's wrappers). Process-wide;
// install it before any object exists. Null removes it.
using OzmObjectDestroyedHook = void (*)(OzmObject* object);
void OzmSetObjectDestroyedHook(OzmObjectDestroyedHook hook);

// While set, TearDown destroys no source with its owner (the manager sets
// it while it destroys character poses). Process-wide, not locked.
void OzmSetTearDownSkipsSources(bool skip);
bool OzmGetTearDownSkipsSources();

// name without everything up to its first "::", with prefix put in front
// when both are non-empty.
OzmString OzmReplaceNamePrefix(const char* prefix, const char* name);
