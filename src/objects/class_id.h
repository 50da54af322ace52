#pragma once
// OzmClassId: the SDK's own run-time class identification. A class id is a
// value handle to the record of a registered class (name, parent, allocate
// function, the names the native file format knows the class by, the
// object-type prefix, the class root property, what its DefineProperties
// binds and an instance count); the default id is invalid. Copies share the record; the class registry
// (objects/class_registry.h) owns the records of registered classes.
//
// Handle rule (base/handle_table.h): the id holds a slot of the handle table,
// not the record's address. When the record is destroyed (Destroy, or the
// last manager unregistering every class) every copy of the id becomes
// invalid: IsValid() is false, names are "", counts 0, Create null and the
// setters refuse, exactly as for the default id. Two invalid ids compare
// equal. A record's parent is held the same way.

#include "base/handle_table.h"

class OzmDefineRecord;
class OzmManager;
class OzmObject;
class OzmProperty;
struct OzmClassRecord;

// Builds an object of a class: (manager, name, source object to initialise
// from or null). Null for abstract classes.
typedef OzmObject* (*OzmObjectAllocateFunc)(OzmManager* manager, const char* name, const OzmObject* source);

class OzmClassId
{
public:
    constexpr OzmClassId() : mRef{0, 0} {}

    // A new record. Null texts store empty names; parent may be invalid (a
    // root class). The record lives until Destroy.
    static OzmClassId CreateRecord(const char* name, const OzmClassId& parent, OzmObjectAllocateFunc allocate,
                                   const char* fileTypeName, const char* fileSubTypeName);

    bool IsValid() const { return GetRecord() != nullptr; }
    // The handle slot of a live class: tells live classes apart and stays
    // while the class lives; 0 for an invalid id. Answers kept per slot hold
    // while GetDestroyCount() stays the same (a destroyed class frees its
    // slot, and a destroyed parent changes what Is answers).
    unsigned GetSlot() const { return GetRecord() ? mRef.mIndex : 0; }
    static unsigned GetDestroyCount();
    // Every getter answers "" (or an invalid id, null, 0) for an invalid id.
    const char* GetName() const;
    OzmClassId GetParent() const;
    // This class is other or derives from it; false for an invalid id.
    bool Is(const OzmClassId& other) const;
    // The class's allocate function with these arguments; null for an
    // invalid id or an abstract class.
    OzmObject* Create(OzmManager* manager, const char* name, const OzmObject* source) const;

    // With askParent, an empty name is looked up along the parents.
    const char* GetOzmFileTypeName(bool askParent = false) const;
    const char* GetOzmFileSubTypeName() const;
    bool SetOzmFileTypeName(const char* name);
    bool SetOzmFileSubTypeName(const char* name);
    // The first non-empty prefix of this class and its parents.
    const char* GetObjectTypePrefix() const;
    void SetObjectTypePrefix(const char* prefix);
    bool SetAllocator(OzmObjectAllocateFunc allocate);

    // The class root property kept in the record; null for an invalid id.
    OzmProperty* GetRootClassDefaultProperty() const;
    // What DefineProperties binds for objects of the class
    // (objects/define_record.h); null for an invalid id.
    OzmDefineRecord* GetDefineRecord() const;

    // Change the instance count and answer the new count.
    int ClassInstanceIncRef() const;
    int ClassInstanceDecRef() const;
    int GetInstanceRef() const;

    // Frees the record and makes this id and every copy of it invalid.
    void Destroy();

    // The same record, or both invalid.
    bool operator==(const OzmClassId& other) const { return GetRecord() == other.GetRecord(); }
    // The same handle, live or not (copies of one id), without looking the
    // record up; and the handle's slot, live or not.
    bool SameHandle(const OzmClassId& other) const
    {
        return mRef.mIndex == other.mRef.mIndex && mRef.mSerial == other.mRef.mSerial;
    }
    unsigned GetHandleSlot() const { return mRef.mIndex; }
    bool operator!=(const OzmClassId& other) const { return !(*this == other); }

private:
    OzmClassRecord* GetRecord() const { return static_cast<OzmClassRecord*>(OzmHandleTable::Resolve(mRef)); }

    OzmHandleRef mRef;
};
