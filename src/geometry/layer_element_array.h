#pragma once
// OzmLayerElementArray: the value store behind every layer element. A
// growable array of fixed-size items of one value type, with a status of
// the last operation and read and write locks that record who holds the
// storage (bookkeeping against misuse of handed-out pointers, not thread
// synchronisation). GetLocked hands out the items themselves, or a copy
// converted into another value type that Release converts back after a
// write lock.
//
// OzmLayerElementArrayTemplate<T> is the typed view used by the typed layer
// elements: the same object, with items of T moved in and out by value.

#include <cstddef>
#include <cstdint>
#include <cstring>

#include "base/hook_new.h"
#include "base/ozm_array.h"
#include "base/ozm_types.h"
#include "base/vector2.h"
#include "base/vector4.h"

// The status of an array's last operation. A class only to scope its
// enumeration, as the bindings expose it.
class LockAccessStatus
{
public:
    enum ELockAccessStatus : int
    {
        eSuccess,
        eUnsupportedDTConversion,
        eCorruptedCopyback,
        eBadValue,
        eLockMismatch,
        eNoWriteLock,
        eNoReadLock,
        eNotOwner,
        eDirectLockExist
    };
};

class OzmLayerElementArray;

// The items: a block of a 32-bit count and a 32-bit capacity counted in
// four-item blocks, then the items back to back. A storage with hooks (the
// material element's) refreshes itself before a lock is granted and
// publishes itself when a write lock ends.
class OzmLayerElementArrayStorage : public OzmHookAllocated
{
public:
    explicit OzmLayerElementArrayStorage(size_t itemSize, bool hooks = false);
    virtual ~OzmLayerElementArrayStorage();
    OzmLayerElementArrayStorage(const OzmLayerElementArrayStorage&) = delete;
    OzmLayerElementArrayStorage& operator=(const OzmLayerElementArrayStorage&) = delete;

    virtual void OnLock() {}
    virtual void OnWriteUnlock() {}
    bool HasHooks() const { return mHooks; }

    size_t GetItemSize() const { return mItemSize; }
    int GetCount() const { return mBlock ? Header()->mCount : 0; }
    // Capacity in items (four per block).
    int64_t GetCapacity() const { return mBlock ? int64_t(Header()->mBlocks) * 4 : 0; }
    size_t GetAllocatedBytes() const { return mBytes; }
    char* Items() const { return mBlock ? mBlock + kHeaderSize : nullptr; }
    char* ItemAt(int index) const { return mBlock + kHeaderSize + size_t(index) * mItemSize; }

    // Room for count items, the block count raised to the smallest that
    // holds them and never lowered; new bytes are zero unless leaveUnset.
    void Reserve(int64_t count, bool leaveUnset);
    // The block count set to exactly the smallest that holds count items
    // (at least one); the count is not changed.
    void Fit(int64_t count, bool leaveUnset);
    // Room for one more item: the block count doubled when full.
    void GrowForInsert();
    void SetCountField(int count) { Header()->mCount = count; }
    void Free();
    // Takes over block (allocated through the hooks, of bytes bytes); the
    // old block is freed.
    void Adopt(char* block, size_t bytes);
    // A new zeroed block for count items laid out as this storage lays
    // them out, with its count set; bytes receives its size.
    char* MakeBlock(int count, size_t* bytes) const;

    // The two header fields, padded so that items start 16-byte aligned
    // (a 32-byte item then never straddles a cache line).
    static constexpr size_t kHeaderSize = 16;
    static constexpr int kItemsPerBlock = 4;

private:
    struct BlockHeader
    {
        int32_t mCount;
        int32_t mBlocks;
    };
    BlockHeader* Header() const { return reinterpret_cast<BlockHeader*>(mBlock); }
    void Reallocate(int64_t blocks, bool leaveUnset);

    size_t mItemSize;
    size_t mBytes;
    char* mBlock;
    bool mHooks;
};

class OzmLayerElementArray : public OzmHookAllocated
{
public:
    enum ELockMode : int
    {
        eReadLock = 1,
        eWriteLock = 2,
        eReadWriteLock = 3
    };

    explicit OzmLayerElementArray(EOzmType type);
    // A copy with storage of its own holding the source's items, the same
    // value type and status, unlocked and without converted buffers.
    OzmLayerElementArray(const OzmLayerElementArray& other);
    virtual ~OzmLayerElementArray();
    // The other's count and items copied into this array's own storage,
    // under its write lock (eUnsupportedDTConversion for items of another
    // size); the two never share a storage.
    OzmLayerElementArray& operator=(const OzmLayerElementArray& other)
    {
        AssignFrom(const_cast<OzmLayerElementArray&>(other));
        return *this;
    }

    // Bytes of one item of the type (8 for references, 0 for a type
    // without a size).
    static size_t ItemSizeOf(EOzmType type);

    EOzmType GetDataType() const { return mType; }
    size_t GetItemSize() const { return mStorage->GetItemSize(); }

    // ---- Locks -----------------------------------------------------------
    int ReadLock();
    int ReadUnlock();
    bool ReadWriteLock();
    void ReadWriteUnlock();
    // The read-write lock, then the items replaced by as many zero items.
    bool WriteLock();
    void WriteUnlock() { ReadWriteUnlock(); }
    bool IsWriteLocked() const { return mWriteLocked; }
    int GetReadLockCount() const { return mReadLockCount; }
    bool IsInUse() const { return mWriteLocked || mReadLockCount > 0 || mDirectLockMode != 0; }
    int GetDirectLockMode() const { return mDirectLockMode; }
    LockAccessStatus::ELockAccessStatus GetStatus() const { return mStatus; }
    void ClearStatus() { mStatus = LockAccessStatus::eSuccess; }

    // ---- Direct access ---------------------------------------------------
    // The items under the mode's lock, or a buffer of them converted into
    // type; null when the lock is refused, there are no items or the items
    // do not convert. Give it back with Release.
    virtual void* GetLocked(ELockMode mode, EOzmType type);
    void* GetLocked(ELockMode mode = eReadWriteLock) { return GetLocked(mode, mType); }
    // Drops the lock GetLocked took; a converted buffer given back after a
    // write lock is converted into the items first, and freed. A pointer
    // this array did not hand out is refused (eNotOwner) and changes
    // nothing. Clears the caller's pointer.
    virtual void Release(void** data, EOzmType type);
    void Release(void** data) { Release(data, mType); }
    virtual size_t GetStride() const { return mStride; }
    // What a caller that kept no pointer gives back: the newest converted
    // buffer still out, else the items while GetLocked holds a lock on
    // them; null when nothing is out.
    void* GetHandedOut() const;

    // ---- Items -----------------------------------------------------------
    // type 0 stands for the array's own type. Writing operations refuse any
    // other type (eUnsupportedDTConversion); reading ones and the searches
    // refuse only a type of another item size.
    int GetCount() const;
    bool GetAt(int index, void* item, EOzmType type) const;
    bool GetFirst(void* item, EOzmType type) const { return GetAt(0, item, type); }
    bool GetLast(void* item, EOzmType type) const;
    int Find(const void* item, EOzmType type) const { return FindAfter(-1, item, type); }
    int FindAfter(int after, const void* item, EOzmType type) const;
    int FindBefore(int before, const void* item, EOzmType type) const;
    int InsertAt(int index, const void* item, EOzmType type);
    int Add(const void* item, EOzmType type);
    void SetAt(int index, const void* item, EOzmType type);
    void SetLast(const void* item, EOzmType type);
    void RemoveAt(int index, void* item, EOzmType type);
    void RemoveLast(void* item, EOzmType type);
    // Removes the first item equal to *item; true when one was removed.
    bool RemoveIt(void* item, EOzmType type);
    // The address of the item (valid until the storage moves), or null.
    void* GetItemPointer(int index, EOzmType type);
    void Clear();
    // A negative count counts as 0; growing adds zero items unless
    // leaveUnset; shrinking lowers the count only.
    bool SetCount(int count, bool leaveUnset = false);
    // As SetCount, and the allocation fits the count exactly.
    bool Resize(int count, bool leaveUnset = false);
    bool AddMultiple(int count, bool leaveUnset = false);
    // Every item copied into destination (emptied first); items of another
    // value type leave it empty with eUnsupportedDTConversion. Four-double
    // items (vectors and colours) go to OzmVector4s.
    bool CopyTo(OzmArray<OzmVector4>& destination) const;
    bool CopyTo(OzmArray<OzmVector2>& destination) const;
    // Same count and the same item bytes; no lock, status untouched.
    bool IsEqual(const OzmLayerElementArray& other) const;

    // The item count as stored: no lock, no hook, status untouched.
    int GetStoredCount() const { return mStorage->GetCount(); }
    // Bytes of item storage currently allocated.
    size_t GetAllocatedBytes() const { return mStorage->GetAllocatedBytes(); }

protected:
    // For element arrays whose storage has hooks; the array owns it.
    OzmLayerElementArray(EOzmType type, OzmLayerElementArrayStorage* storage);
    OzmLayerElementArrayStorage* Storage() const { return mStorage; }
    // The item operations of the typed view: no type to check.
    bool CopyItemOut(int index, void* item) const;
    // Appends one item of N bytes (the item size) when nothing holds a lock
    // and the storage has room and no hooks: what Add would do, without
    // its lock round trip. False when Add must take the long way.
    template <size_t N>
    bool TryAppend(const void* item, int* index)
    {
        if (mWriteLocked || mReadLockCount != 0 || mDirectLockMode != 0 || mStorage->HasHooks()) return false;
        const int count = mStorage->GetCount();
        if (count >= mStorage->GetCapacity()) return false;
        std::memcpy(mStorage->ItemAt(count), item, N);
        mStorage->SetCountField(count + 1);
        mStatus = LockAccessStatus::eSuccess;
        *index = count;
        return true;
    }
    // True with eUnsupportedDTConversion when items of size bytes are not
    // this array's items.
    bool RefuseItemSize(size_t size) const;
    // Copies count items of this array's size from the other array's
    // storage (GetLocked and Release of both); the status says how it went.
    void AssignFrom(OzmLayerElementArray& other);

private:
    struct Converted
    {
        void* mBuffer;
        EOzmType mType;
        int mCount;
    };

    // False with the status set when type may not stand for this array's
    // items (writing: any other non-zero type; reading: another size).
    bool CheckWriteType(EOzmType type);
    bool CheckReadType(EOzmType type) const;
    void* ConvertToType(EOzmType type);
    int FindConverted(const void* buffer) const;
    void CopyBack(const Converted& converted);
    void SetStatus(LockAccessStatus::ELockAccessStatus status) const { mStatus = status; }
    static void SetCopyStatus(const OzmLayerElementArray& array, int status);
    void CopyItem(void* to, const void* from) const;

    EOzmType mType;
    mutable LockAccessStatus::ELockAccessStatus mStatus;
    mutable int mReadLockCount;
    bool mWriteLocked;
    OzmLayerElementArrayStorage* mStorage;
    size_t mStride;
    int mDirectLockMode;
    OzmArray<Converted> mConverted;
};

// The typed view for item types bool, int, double, OzmVector2, OzmVector4,
// OzmColor and object pointers.
template <class T>
class OzmLayerElementArrayTemplate : public OzmLayerElementArray
{
public:
    explicit OzmLayerElementArrayTemplate(EOzmType type) : OzmLayerElementArray(type) {}
    OzmLayerElementArrayTemplate(const OzmLayerElementArrayTemplate& other) : OzmLayerElementArray(other) {}
    // Over a storage with hooks, which the array then owns.
    OzmLayerElementArrayTemplate(EOzmType type, OzmLayerElementArrayStorage* storage)
        : OzmLayerElementArray(type, storage)
    {}
    // The source's count and items, under this array's write lock; a
    // source that cannot be read leaves this array unchanged. Either array
    // holding items of another size than T is refused
    // (eUnsupportedDTConversion).
    OzmLayerElementArrayTemplate& operator=(const OzmLayerElementArrayTemplate& other)
    {
        if (&other == this || Refused()) return *this;
        if (other.RefuseItemSize(sizeof(T)))
        {
            RefuseItemSize(size_t(-1));
            return *this;
        }
        AssignFrom(const_cast<OzmLayerElementArrayTemplate&>(other));
        return *this;
    }

    using OzmLayerElementArray::Add;
    using OzmLayerElementArray::Find;
    using OzmLayerElementArray::FindAfter;
    using OzmLayerElementArray::FindBefore;
    using OzmLayerElementArray::GetAt;
    using OzmLayerElementArray::GetFirst;
    using OzmLayerElementArray::GetLast;
    using OzmLayerElementArray::GetLocked;
    using OzmLayerElementArray::InsertAt;
    using OzmLayerElementArray::Release;
    using OzmLayerElementArray::RemoveAt;
    using OzmLayerElementArray::RemoveIt;
    using OzmLayerElementArray::RemoveLast;
    using OzmLayerElementArray::SetAt;
    using OzmLayerElementArray::SetLast;

    // Every item operation first checks that the array's items are T's
    // size (eUnsupportedDTConversion otherwise), so none reads or writes
    // past one T.
    int Add(const T& item)
    {
        if (Refused()) return -1;
        int index = -1;
        if (TryAppend<sizeof(T)>(&item, &index)) return index;
        return OzmLayerElementArray::Add(&item, eOzmUndefined);
    }
    int InsertAt(int index, const T& item)
    {
        return Refused() ? -1 : OzmLayerElementArray::InsertAt(index, &item, eOzmUndefined);
    }
    void SetAt(int index, const T& item)
    {
        if (!Refused()) OzmLayerElementArray::SetAt(index, &item, eOzmUndefined);
    }
    void SetLast(const T& item)
    {
        if (!Refused()) OzmLayerElementArray::SetLast(&item, eOzmUndefined);
    }
    T RemoveAt(int index)
    {
        T item = Zero();
        if (!Refused()) OzmLayerElementArray::RemoveAt(index, &item, eOzmUndefined);
        return item;
    }
    T RemoveLast()
    {
        T item = Zero();
        if (!Refused()) OzmLayerElementArray::RemoveLast(&item, eOzmUndefined);
        return item;
    }
    bool RemoveIt(const T& item)
    {
        T copy = item;
        return !Refused() && OzmLayerElementArray::RemoveIt(&copy, eOzmUndefined);
    }
    // The item, or every byte zero when index is out of range.
    T GetAt(int index) const
    {
        T item = Zero();
        if (!Refused()) CopyItemOut(index, &item);
        return item;
    }
    T GetFirst() const { return GetAt(0); }
    T GetLast() const
    {
        T item = Zero();
        if (!Refused()) OzmLayerElementArray::GetLast(&item, eOzmUndefined);
        return item;
    }
    int Find(const T& item) const { return Refused() ? -1 : OzmLayerElementArray::Find(&item, eOzmUndefined); }
    int FindAfter(int after, const T& item) const
    {
        return Refused() ? -1 : OzmLayerElementArray::FindAfter(after, &item, eOzmUndefined);
    }
    int FindBefore(int before, const T& item) const
    {
        return Refused() ? -1 : OzmLayerElementArray::FindBefore(before, &item, eOzmUndefined);
    }
    T operator[](int index) const { return GetAt(index); }

private:
    bool Refused() const { return RefuseItemSize(sizeof(T)); }
    static T Zero()
    {
        T item;
        std::memset(static_cast<void*>(&item), 0, sizeof(T));
        return item;
    }
};
