#pragma once
// OzmPropertyValue: one reference-counted typed value, as property table
// entries hold it. A value of at most 32 bytes (numbers, the double tuples,
// a string, a time, a reference, a date-time, a blob, a distance) lives in
// the record itself, so reading it touches one block; only the matrix lives
// in a separate allocation. Records come from the allocation hooks; one may
// share its block with the definition of its property (CreateWithRoom).

#include <cstddef>

#include "base/hook_new.h"
#include "base/ozm_types.h"

class OzmPropertyValue : public OzmHookAllocated
{
public:
    // Records are made with new (from the allocation hooks) and released by
    // Destroy or by the last DecRef, never by delete.

    // A zero record: count 0, type eOzmUndefined, no value. Create makes
    // the records the SDK uses; this form is for plain copies of a record.
    OzmPropertyValue();
    // A record of the same type and count holding its own copy of other's
    // value (never sharing other's separate storage).
    OzmPropertyValue(const OzmPropertyValue& other);
    OzmPropertyValue& operator=(const OzmPropertyValue&) = delete;

    // A new record of the type with count 0, holding the type's default or,
    // when source is given and the type is not eOzmReference, source (read
    // as a value of that same type).
    static OzmPropertyValue* Create(const void* source, EOzmType type);
    // A new record with count 0 holding a copy of this value.
    OzmPropertyValue* Clone() const;
    // As Create without source, in one block with roomBytes of room beside
    // it, which *room receives (8-byte aligned). The record and what the
    // caller builds in the room are released apart: the last of them to go
    // (the record's destruction, or ReleaseRoom) frees the block.
    static OzmPropertyValue* CreateWithRoom(EOzmType type, size_t roomBytes, void** room);
    // What was built in the room went (it was destroyed by the caller).
    static void ReleaseRoom(void* room);

    void IncRef() { ++mRefCount; }
    // Destroys the record when the count goes from 1 to 0.
    void DecRef();
    int GetRef() const { return mRefCount; }
    // Destroys the value and frees the record, whatever its count.
    void Destroy();

    // The stored value converted into destination (of type); false for a
    // pair that does not convert, or when the separate storage is missing.
    bool Get(void* destination, EOzmType type) const;
    // source (of type) converted into the stored value; false as for Get,
    // with the stored value unchanged.
    bool Set(const void* source, EOzmType type);

    EOzmType GetType() const { return mType; }
    size_t GetSizeOf() const;
    size_t GetComponentCount() const;

    // The stored value: the record's own storage for small types, the
    // separate storage otherwise (null when missing).
    const void* GetData() const { return IsInline() ? static_cast<const void*>(mInline) : mSeparate; }
    void* GetData() { return IsInline() ? static_cast<void*>(mInline) : mSeparate; }

private:
    ~OzmPropertyValue() = default;
    // Every type but the matrix fits the record (checked where the
    // capacity is defined).
    bool IsInline() const { return mType != eOzmDouble4x4; }
    // Releases the value of a record built by Create or the copy constructor.
    void DestroyStorage();
    // Builds the value of a new record of the type (count 0, no source).
    void Construct(EOzmType type);

    int mRefCount;
    EOzmType mType : 16;  // every type fits; leaves room for the mark below
    bool mWithRoom;       // in a block made by CreateWithRoom
    union
    {
        alignas(8) unsigned char mInline[32];
        void* mSeparate;
    };
};
