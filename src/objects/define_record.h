#pragma once
// What DefineProperties gives every later object of a class.
//
// The first object of a class declares the class's properties into the
// class root table; every later object runs the same DefineProperties
// again, finds each property by name, finds its flags and enumeration items
// already there and only binds its member handles. Run on a fresh object
// whose class root is unchanged, that pass always writes the same ids into
// the same members and nothing else. One such pass, watched, is kept here
// per class: later objects take their member handles from it, without the
// lookups.
//
// A pass is recorded only for an object made by its class's allocate
// function (which tells the object's size and which DefineProperties it
// runs), and only for a DefineProperties listed as binding nothing but
// member handles (the built-in classes list theirs; any other class, a
// subclass that declares its own included, runs its DefineProperties for
// every object). The record is usable only when everything the pass changed
// in the object's bytes is a member handle bound to the object's own table,
// the object's table is still empty, the class root table (entries, values,
// flags and definitions) is as it was and no object was made meanwhile; a
// class whose pass does anything else runs it for every object. Either
// answer holds for objects that run the same DefineProperties while the
// class root table is the one it was made with and has not changed since,
// and the variables that DefineProperties reads names from (below) name
// what they named.
//
// Nothing here is locked: like the class root it goes with, a record is
// made and read by the thread that makes the class's objects.

#include <cstddef>
#include <cstdint>

#include "base/handle_table.h"
#include "base/ozm_array.h"

class OzmObject;
class OzmPropertyTable;

// Lists of the DefineProperties (by OzmObject::GetDefinitionMark) whose
// passes may be recorded. A list stays the caller's until it is taken back;
// a few lists at once are kept (false when there is no room).
bool OzmAllowDefineRecords(const void* const* marks, int count);
void OzmDisallowDefineRecords(const void* const* marks);
bool OzmIsDefineRecordAllowed(const void* mark);

// Variables a DefineProperties (by its mark) reads property names from,
// which users may point at other names (the material and attribute classes
// keep their property names in public static members): a record made before
// one of them changed covers no later object. The classes that read them
// watch them while they are registered.
void OzmWatchDefineNames(const void* mark, const char* const* const* variables, int count);
void OzmUnwatchDefineNames(const void* mark, const char* const* const* variables, int count);

class OzmDefineRecord
{
public:
    // Whether the record was made for objects running the DefineProperties
    // of this mark on this class root table as it is now.
    bool Covers(const OzmPropertyTable& classRoot, const void* mark) const;
    // Whether such objects may take the recorded handles instead of running
    // DefineProperties.
    bool IsUsable() const { return mUsable; }
    // Binds every recorded member handle of object to table (the object's
    // own table, an instance of the class root).
    void Bind(OzmObject& object, const OzmPropertyTable& table) const;
    int GetBindingCount() const { return mBindings.GetCount(); }

    // A watched name variable and what it named when the pass ran.
    struct Name
    {
        const char* const* mVariable;
        const char* mText;
    };

private:
    friend class OzmDefineRecorder;

    struct Binding
    {
        int32_t mOffset;  // of the handle, in bytes from the object's OzmObject part
        int mId;
    };

    OzmHandleRef mClassRoot = {0, 0};
    uint64_t mClassRootChanges = 0;
    const void* mMark = nullptr;
    uint64_t mWatchChanges = 0;
    bool mUsable = false;
    OzmArray<Binding> mBindings;
    OzmArray<Name> mNames;
};

// Watches one pass of DefineProperties over a fresh object: made just
// before the pass, finished just after it.
class OzmDefineRecorder
{
public:
    // block and size: the whole object as its allocate function made it,
    // holding object; table: the object's own table, classRoot its parent;
    // mark: the DefineProperties about to run.
    OzmDefineRecorder(const OzmObject& object, const void* block, size_t size, const OzmPropertyTable& table,
                      const OzmPropertyTable& classRoot, const void* mark);
    ~OzmDefineRecorder();
    OzmDefineRecorder(const OzmDefineRecorder&) = delete;
    OzmDefineRecorder& operator=(const OzmDefineRecorder&) = delete;

    // Fills record with what the pass bound, usable only when the pass did
    // nothing else; objectsMade tells whether any object was made during it.
    void Finish(OzmDefineRecord& record, bool objectsMade) const;

private:
    // Whether the handle at offset in the object's bytes went from unbound
    // to one of table's ids; id receives it.
    bool IsBoundHandle(size_t offset, const OzmPropertyTable& table, int& id) const;

    const OzmObject& mObject;
    const unsigned char* mBlock;
    size_t mSize;
    const void* mMark;
    // Looked up again afterwards: the pass might have let either go.
    OzmHandleRef mTable;
    OzmHandleRef mClassRoot;
    unsigned char* mBefore;  // the object's bytes before the pass
    uint64_t mClassRootChanges;
    uint64_t mWatchChanges;
    int mTableEntries;
    // The watched names of the DefineProperties, as they were.
    OzmArray<OzmDefineRecord::Name> mNames;
};
