/*
 * Implements an array of fixed-size items whose type is known only at run time, guarded by locks
 * that are plain bookkeeping in its members. The storage class owns one memory block, a header
 * with the counts followed by the items, and sizes it in groups of four items. The array class
 * copies items as raw bytes, takes a lock around each change, and reports the outcome in mStatus.
 * GetLocked hands out the items themselves or a converted copy; Release ends that access and,
 * after a write, converts the copy back into a new block.
 */
#include "geometry/layer_element_array.h"

#include <climits>
#include <cstring>
#include <new>

#include "base/alloc.h"
#include "objects/type_conversion.h"
#include "objects/type_helpers.h"

using enum LockAccessStatus::ELockAccessStatus;

namespace {
// Held in 64 bits, as are the counts compared with it, so that a sum too large for an int can be
// detected before it is narrowed.
constexpr int64_t kMaxCount = INT32_MAX;
// Enough blocks for the largest count; a block count never exceeds it.
constexpr int64_t kMaxBlocks = (kMaxCount + 3) / 4;

int64_t BlocksFor(int64_t count)
{
    // Rounds up: 4 items need 1 block and 5 need 2. Zero items still give 1 block. The 4 has to
    // agree with kItemsPerBlock, by which the memory is sized.
    int64_t blocks = (count + 3) / 4;
    return blocks < 1 ? 1 : blocks;
}

// Types whose values are plain bytes, which a converted buffer may hold:
// the others own memory that raw array items cannot keep alive.
bool ConvertsAsBytes(EOzmType type)
{
    switch (type)
    {
    case eOzmString:
    case eOzmBlob:
    case eOzmDistance:
    case eOzmDateTime:
    case eOzmUndefined:
        return false;
    default:
        // A type without a known size is refused as well, since no buffer could be laid out for
        // it.
        return OzmLayerElementArray::ItemSizeOf(type) > 0;
    }
}

// The conversions between double tuples that OzmTypeCopy makes, item by
// item over whole buffers; false for any other pair (OzmTypeCopy decides).
// A tuple gives a double its first component, a double fills every
// component of a pair or a triple, three and four doubles share the first
// three (the fourth of the destination stays).
bool ConvertTuples(char* to, EOzmType toType, const char* from, EOzmType fromType, int count)
{
    // The number of doubles in an item, with 0 for everything that is not a double tuple.
    auto width = [](EOzmType type) {
        switch (type)
        {
        case eOzmDouble:
            return 1;
        case eOzmDouble2:
            return 2;
        case eOzmDouble3:
            return 3;
        case eOzmDouble4:
            return 4;
        default:
            return 0;
        }
    };
    const int toWidth = width(toType);
    const int fromWidth = width(fromType);
    if (!toWidth || !fromWidth) return false;
    double* d = reinterpret_cast<double*>(to);
    const double* s = reinterpret_cast<const double*>(from);
    if (toWidth == 1)
    {
        // From triples, item 2 is read at s[6], its first component. Between two plain doubles
        // this is a straight copy.
        for (int i = 0; i < count; ++i) std::memcpy(d + i, s + size_t(i) * fromWidth, sizeof(double));
        return true;
    }
    if (fromWidth == 1)
    {
        // A single double into four is left to OzmTypeCopy.
        if (toWidth == 4) return false;
        for (int i = 0; i < count; ++i)
            for (int c = 0; c < toWidth; ++c) std::memcpy(d + size_t(i) * toWidth + c, s + i, sizeof(double));
        return true;
    }
    // Both callers pass zero-filled memory, so a fourth component that is not written here reads
    // as 0.
    if ((fromWidth == 3 && toWidth == 4) || (fromWidth == 4 && toWidth == 3))
    {
        for (int i = 0; i < count; ++i)
            std::memcpy(d + size_t(i) * toWidth, s + size_t(i) * fromWidth, 3 * sizeof(double));
        return true;
    }
    // Pairs against triples or fours, and equal widths above 1, also end here and go item by item.
    return false;
}

// A count that an int cannot hold raises the out-of-memory exception, as a
// failed allocation does.
int CheckedCount(int64_t count)
{
    if (count > kMaxCount) throw std::bad_alloc();
    return int(count);
}
}  // namespace

// ---- Storage ---------------------------------------------------------------

OzmLayerElementArrayStorage::OzmLayerElementArrayStorage(size_t itemSize, bool hooks)
    : mItemSize(itemSize), mBytes(0), mBlock(nullptr), mHooks(hooks)
{}

OzmLayerElementArrayStorage::~OzmLayerElementArrayStorage()
{
    OzmMemFreeIfSet(mBlock);
}

void OzmLayerElementArrayStorage::Reallocate(int64_t blocks, bool leaveUnset)
{
    // Doubling in GrowForInsert may ask for more than the largest count needs; the request is cut
    // to the limit.
    if (blocks > kMaxBlocks) blocks = kMaxBlocks;
    const size_t bytes = kHeaderSize + OzmMemCheckedSize(OzmMemCheckedSize(size_t(blocks), kItemsPerBlock), mItemSize);
    // Noted before the reallocation, because a new block's header holds no usable values yet.
    const bool fresh = mBlock == nullptr;
    char* block = static_cast<char*>(OzmMemRealloc(mBlock, bytes));
    if (fresh)
    {
        reinterpret_cast<BlockHeader*>(block)->mCount = 0;
        // Counting the header as already present makes the clearing below start behind it, so the
        // count just written survives.
        mBytes = kHeaderSize;
    }
    // Clears just the bytes added; the items already there were kept by the reallocation. A
    // shrinking block has nothing to clear.
    if (!leaveUnset && bytes > mBytes) std::memset(block + mBytes, 0, bytes - mBytes);
    mBlock = block;
    mBytes = bytes;
    Header()->mBlocks = int32_t(blocks);
}

void OzmLayerElementArrayStorage::Reserve(int64_t count, bool leaveUnset)
{
    // Called for its exception alone; the result is not needed.
    CheckedCount(count);
    const int64_t blocks = BlocksFor(count);
    // Reserve keeps a larger block. For 10 items, which need 3 blocks, a storage of 5 blocks stays
    // as it is, while Fit cuts it to 3.
    if (mBlock && Header()->mBlocks >= blocks) return;
    Reallocate(blocks, leaveUnset);
}

void OzmLayerElementArrayStorage::Fit(int64_t count, bool leaveUnset)
{
    CheckedCount(count);
    const int64_t blocks = BlocksFor(count);
    // Compares for equality, so unlike Reserve this also gives memory back.
    if (mBlock && Header()->mBlocks == blocks) return;
    Reallocate(blocks, leaveUnset);
}

void OzmLayerElementArrayStorage::GrowForInsert()
{
    const int count = GetCount();
    if (count >= kMaxCount) throw std::bad_alloc();
    if (count < GetCapacity()) return;
    // The capacity doubles, from 1 block to 2 to 4, so that adding items one by one seldom moves
    // the storage.
    Reallocate(mBlock ? int64_t(Header()->mBlocks) * 2 : 1, false);
}

void OzmLayerElementArrayStorage::Free()
{
    OzmMemFreeIfSet(mBlock);
    mBlock = nullptr;
    // Reset together with the pointer: the next Reallocate then starts a new block with its own
    // header.
    mBytes = 0;
}

// Takes ownership of block and frees the present one. The block must have the header layout that
// MakeBlock produces, and bytes its full size, header included.
void OzmLayerElementArrayStorage::Adopt(char* block, size_t bytes)
{
    OzmMemFreeIfSet(mBlock);
    mBlock = block;
    mBytes = block ? bytes : 0;
}

// Builds a zero-filled block with count items apart from the storage's own, which stays untouched
// until Adopt. The caller has to adopt the result or free it.
char* OzmLayerElementArrayStorage::MakeBlock(int count, size_t* bytes) const
{
    const int64_t blocks = BlocksFor(count);
    *bytes = kHeaderSize + OzmMemCheckedSize(OzmMemCheckedSize(size_t(blocks), kItemsPerBlock), mItemSize);
    char* block = static_cast<char*>(OzmMemCalloc(1, *bytes));
    reinterpret_cast<BlockHeader*>(block)->mCount = count;
    reinterpret_cast<BlockHeader*>(block)->mBlocks = int32_t(blocks);
    return block;
}

// ---- Array -----------------------------------------------------------------

size_t OzmLayerElementArray::ItemSizeOf(EOzmType type)
{
    // Object references are stored as bare pointers; the array holds no share in what they point
    // at.
    return type == eOzmReference ? sizeof(void*) : OzmTypeSizeOf(type);
}

OzmLayerElementArray::OzmLayerElementArray(EOzmType type)
    : OzmLayerElementArray(type, OzmHookNew<OzmLayerElementArrayStorage>(ItemSizeOf(type)))
{}

// Takes over storage: the destructor ends its life and returns its memory with OzmMemFree, so it
// must have been allocated to match.
OzmLayerElementArray::OzmLayerElementArray(EOzmType type, OzmLayerElementArrayStorage* storage)
    : mType(type), mStatus(eSuccess), mReadLockCount(0), mWriteLocked(false), mStorage(storage),
      mStride(storage->GetItemSize()), mDirectLockMode(0)
{}

// Copies the items byte for byte into a block sized for them, along with the status. Locks and
// converted buffers belong to the other array and are not carried over, so the copy starts
// unlocked.
OzmLayerElementArray::OzmLayerElementArray(const OzmLayerElementArray& other) : OzmLayerElementArray(other.mType)
{
    mStatus = other.mStatus;
    const int count = other.mStorage->GetCount();
    if (count > 0)
    {
        size_t bytes = 0;
        char* block = mStorage->MakeBlock(count, &bytes);
        std::memcpy(block + OzmLayerElementArrayStorage::kHeaderSize, other.mStorage->Items(),
                    size_t(count) * GetItemSize());
        mStorage->Adopt(block, bytes);
    }
}

OzmLayerElementArray::~OzmLayerElementArray()
{
    // Frees the converted buffers that were not released; pointers to them end with the array.
    for (int i = 0; i < mConverted.GetCount(); ++i) OzmMemFree(mConverted.GetAt(i).mBuffer);
    // Through its own class: the material element's storage has hooks.
    mStorage->~OzmLayerElementArrayStorage();
    // The explicit destructor call ends the object but leaves its memory, which is returned here.
    OzmMemFree(mStorage);
}

void OzmLayerElementArray::CopyItem(void* to, const void* from) const
{
    // The fixed lengths let the compiler turn the common sizes into plain moves. The two places
    // must not overlap, as memcpy requires.
    switch (GetItemSize())
    {
    case 4:
        std::memcpy(to, from, 4);
        break;
    case 8:
        std::memcpy(to, from, 8);
        break;
    case 16:
        std::memcpy(to, from, 16);
        break;
    case 32:
        std::memcpy(to, from, 32);
        break;
    default:
        std::memcpy(to, from, GetItemSize());
        break;
    }
}

// ---- Locks -------------------------------------------------------------------

int OzmLayerElementArray::ReadLock()
{
    // Returns the number of read locks now held, so 0 means refused. Any number of readers may
    // hold the array together, but none beside a writer.
    if (mWriteLocked) return 0;
    if (mDirectLockMode & eWriteLock)
    {
        mStatus = eDirectLockExist;
        return 0;
    }
    if (mStorage->HasHooks()) mStorage->OnLock();
    return ++mReadLockCount;
}

int OzmLayerElementArray::ReadUnlock()
{
    if (mWriteLocked) return -1;
    if (mDirectLockMode & eWriteLock)
    {
        mStatus = eDirectLockExist;
        return -1;
    }
    if (mReadLockCount <= 0) return -1;
    return --mReadLockCount;
}

bool OzmLayerElementArray::ReadWriteLock()
{
    // Readers shut the writer out. The write lock is a flag and not a count: taking it while it is
    // held succeeds, and the first unlock ends it.
    if (mReadLockCount > 0) return false;
    if (mDirectLockMode & eReadLock)
    {
        mStatus = eDirectLockExist;
        return false;
    }
    if (mStorage->HasHooks()) mStorage->OnLock();
    mWriteLocked = true;
    return true;
}

void OzmLayerElementArray::ReadWriteUnlock()
{
    // While a pointer from GetLocked is out, this refuses. Release and the failure path of
    // GetLocked therefore clear mDirectLockMode before they unlock.
    if (mDirectLockMode != 0)
    {
        mStatus = eDirectLockExist;
        return;
    }
    if (mStorage->HasHooks()) mStorage->OnWriteUnlock();
    mWriteLocked = false;
}

bool OzmLayerElementArray::WriteLock()
{
    if (!ReadWriteLock()) return false;
    // The count lives in the block's header, so it is read before Free. The caller then gets the
    // same number of items, all zero, and pointers into the old block are no longer valid.
    const int count = mStorage->GetCount();
    mStorage->Free();
    if (count > 0)
    {
        size_t bytes = 0;
        char* block = mStorage->MakeBlock(count, &bytes);
        mStorage->Adopt(block, bytes);
    }
    return true;
}

// ---- Direct access -------------------------------------------------------------

void* OzmLayerElementArray::GetLocked(ELockMode mode, EOzmType type)
{
    const int bits = int(mode) & eReadWriteLock;
    // eReadWriteLock keeps the contents, while eWriteLock alone goes through WriteLock, which
    // replaces them with zeroed items. A mode with neither bit takes no lock at all.
    if (bits == eReadWriteLock)
    {
        if (!ReadWriteLock()) return nullptr;
    }
    else if (bits == eReadLock)
    {
        if (mWriteLocked)
        {
            mStatus = eLockMismatch;
            return nullptr;
        }
        if (ReadLock() == 0) return nullptr;
    }
    else if (bits == eWriteLock)
    {
        if (mReadLockCount > 0)
        {
            mStatus = eLockMismatch;
            return nullptr;
        }
        if (!WriteLock()) return nullptr;
    }
    mDirectLockMode = bits;

    void* data = nullptr;
    // A reference array may also be asked for with eOzmUndefined. Any other type that differs from
    // mType leads to a converted copy.
    if (type == mType || (mType == eOzmReference && type == eOzmUndefined))
        data = mStorage->Items();
    else
        data = ConvertToType(type);

    if (!data)
    {
        // An empty storage or a failed conversion gives no pointer, so the caller has nothing to
        // release. The lock is undone here, with the mode cleared first so that the unlock is not
        // refused.
        mDirectLockMode = 0;
        if (bits == eReadLock)
            ReadUnlock();
        else if (bits != 0)
            ReadWriteUnlock();
    }
    return data;
}

void* OzmLayerElementArray::ConvertToType(EOzmType type)
{
    const int count = mStorage->GetCount();
    if (count <= 0) return nullptr;
    if (!ConvertsAsBytes(type) || !ConvertsAsBytes(mType))
    {
        mStatus = eUnsupportedDTConversion;
        return nullptr;
    }
    const size_t size = ItemSizeOf(type);
    char* buffer = static_cast<char*>(OzmMemCalloc(1, OzmMemCheckedSize(size_t(count), size)));
    const char* source = mStorage->Items();
    const size_t itemSize = GetItemSize();
    // Tuple pairs are converted in one pass; if that answers false, the loop converts item by item
    // and the first failure discards the buffer.
    const bool tuples = ConvertTuples(buffer, type, source, mType, count);
    for (int i = 0; i < count && !tuples; ++i)
    {
        if (!OzmTypeCopy(buffer + size_t(i) * size, type, source + size_t(i) * itemSize, mType))
        {
            OzmMemFree(buffer);
            mStatus = eUnsupportedDTConversion;
            return nullptr;
        }
    }
    try
    {
        // Release recognises the buffer by this record. If adding it throws, nothing else would
        // know the buffer, so it is freed before the exception goes on.
        mConverted.Add(Converted{buffer, type, count});
    }
    catch (...)
    {
        OzmMemFree(buffer);
        throw;
    }
    // Follows the item size of the buffer handed out; Release sets it back to the array's own.
    mStride = size;
    return buffer;
}

int OzmLayerElementArray::FindConverted(const void* buffer) const
{
    for (int i = 0; i < mConverted.GetCount(); ++i)
        if (mConverted.GetAt(i).mBuffer == buffer) return i;
    return -1;
}

void* OzmLayerElementArray::GetHandedOut() const
{
    const int converted = mConverted.GetCount();
    // The latest converted buffer comes before the items themselves.
    if (converted > 0) return mConverted.GetAt(converted - 1).mBuffer;
    return mDirectLockMode != 0 ? mStorage->Items() : nullptr;
}

void OzmLayerElementArray::Release(void** data, EOzmType)
{
    // A pointer that is not ours changes nothing, its lock included.
    const void* pointer = data ? *data : nullptr;
    int converted = -1;
    // Checked before any lock is changed. A null pointer passes and just ends the lock.
    if (pointer && pointer != mStorage->Items())
    {
        converted = FindConverted(pointer);
        if (converted < 0)
        {
            mStatus = eNotOwner;
            return;
        }
    }

    // Kept in a local because the member is cleared below, while the decision to copy back still
    // depends on it.
    const int mode = mDirectLockMode;
    if (mode & eWriteLock)
    {
        mDirectLockMode = 0;
        WriteUnlock();
    }
    // After eReadWriteLock this runs too, but no read lock was counted then, so ReadUnlock answers
    // -1 and changes nothing.
    if (mode & eReadLock)
    {
        ReadUnlock();
        // With two read accesses open, the first Release leaves one read lock and the bit stays;
        // the second brings the count to 0 and clears it.
        if (mReadLockCount == 0) mDirectLockMode &= ~eReadLock;
    }
    if (!pointer) return;

    if (converted >= 0)
    {
        // Copied out before the record is removed. From here on this function alone is responsible
        // for the buffer, on the exception path as well.
        const Converted entry = mConverted.GetAt(converted);
        mConverted.RemoveAt(converted);
        // The buffer holds the type it was made for, whatever type the
        // caller names, so it is read back as that type.
        if (mode & eWriteLock)
        {
            try
            {
                CopyBack(entry);
            }
            catch (...)
            {
                OzmMemFree(entry.mBuffer);
                throw;
            }
        }
        OzmMemFree(entry.mBuffer);
    }
    *data = nullptr;
    mStride = GetItemSize();
}

void OzmLayerElementArray::CopyBack(const Converted& converted)
{
    // Release has already ended the caller's lock, so the write lock is taken anew; readers that
    // still hold the array make this fail.
    if (!ReadWriteLock())
    {
        mStatus = eNoWriteLock;
        return;
    }
    // Converted into a new block that replaces the items only when every
    // item converted: a failure keeps the items as they were.
    size_t bytes = 0;
    char* block = mStorage->MakeBlock(converted.mCount, &bytes);
    const size_t size = ItemSizeOf(converted.mType);
    const size_t itemSize = GetItemSize();
    char* items = block + OzmLayerElementArrayStorage::kHeaderSize;
    const char* buffer = static_cast<const char*>(converted.mBuffer);
    // The reverse of the conversion made when locking, and it need not restore what was there. An
    // eOzmDouble3 item (1, 2, 3) read as eOzmDouble gives 1, and writing that back fills the
    // triple as (1, 1, 1).
    const bool tuples = ConvertTuples(items, mType, buffer, converted.mType, converted.mCount);
    for (int i = 0; i < converted.mCount && !tuples; ++i)
    {
        if (!OzmTypeCopy(items + size_t(i) * itemSize, mType, buffer + size_t(i) * size, converted.mType))
        {
            OzmMemFree(block);
            mStatus = eCorruptedCopyback;
            ReadWriteUnlock();
            return;
        }
    }
    // The new block carries the count from the time of the lock, so the array returns to that
    // length.
    mStorage->Adopt(block, bytes);
    ReadWriteUnlock();
}

// ---- Items -------------------------------------------------------------------

bool OzmLayerElementArray::CheckWriteType(EOzmType type)
{
    // Writing needs the exact type; eOzmUndefined stands for whatever the array holds.
    if (type == eOzmUndefined || type == mType) return true;
    mStatus = eUnsupportedDTConversion;
    return false;
}

bool OzmLayerElementArray::CheckReadType(EOzmType type) const
{
    // Reading is less strict: a different type of the same size is accepted and receives the raw
    // bytes, without conversion.
    if (type == eOzmUndefined || type == mType || ItemSizeOf(type) == GetItemSize()) return true;
    mStatus = eUnsupportedDTConversion;
    return false;
}

bool OzmLayerElementArray::RefuseItemSize(size_t size) const
{
    // Answers true when the size is refused, with the status set.
    if (size == GetItemSize()) return false;
    mStatus = eUnsupportedDTConversion;
    return true;
}

int OzmLayerElementArray::GetCount() const
{
    auto* self = const_cast<OzmLayerElementArray*>(this);
    // The lock bookkeeping changes even for a const call, hence the cast. While the array is
    // write-locked the result is -1, so callers must allow for a negative count.
    if (self->ReadLock() == 0)
    {
        mStatus = eNoReadLock;
        return -1;
    }
    const int count = mStorage->GetCount();
    self->ReadUnlock();
    mStatus = eSuccess;
    return count;
}

bool OzmLayerElementArray::GetAt(int index, void* item, EOzmType type) const
{
    if (!item)
    {
        mStatus = eBadValue;
        return false;
    }
    if (!CheckReadType(type)) return false;
    auto* self = const_cast<OzmLayerElementArray*>(this);
    if (self->ReadLock() == 0)
    {
        mStatus = eNoReadLock;
        return false;
    }
    bool found = index >= 0 && index < mStorage->GetCount();
    // An index out of range clears the item, so the caller does not go on with old contents. The
    // item needs room for GetItemSize() bytes in either case.
    if (found)
        CopyItem(item, mStorage->ItemAt(index));
    else
        std::memset(item, 0, GetItemSize());
    self->ReadUnlock();
    mStatus = found ? eSuccess : eBadValue;
    return found;
}

bool OzmLayerElementArray::GetLast(void* item, EOzmType type) const
{
    // For an empty array this asks for index -1, which clears the item and answers false.
    return GetAt(mStorage->GetCount() - 1, item, type);
}

bool OzmLayerElementArray::CopyItemOut(int index, void* item) const
{
    return GetAt(index, item, eOzmUndefined);
}

int OzmLayerElementArray::FindAfter(int after, const void* item, EOzmType type) const
{
    if (!item)
    {
        mStatus = eBadValue;
        return -1;
    }
    if (!CheckReadType(type)) return -1;
    // Set in advance and replaced by eSuccess only on a match, so a search that finds nothing also
    // reports it. The returned index tells the result.
    mStatus = eNoReadLock;
    auto* self = const_cast<OzmLayerElementArray*>(this);
    if (self->ReadLock() == 0) return -1;
    const int count = mStorage->GetCount();
    int found = -1;
    // Starting from -1 searches the whole array; from 2, the first item looked at is 3.
    if (after >= -1 && after < count)
    {
        const size_t size = GetItemSize();
        for (int i = after + 1; i < count; ++i)
        {
            // Compared as bytes, so the doubles 0.0 and -0.0 count as different.
            if (std::memcmp(mStorage->ItemAt(i), item, size) == 0)
            {
                found = i;
                break;
            }
        }
    }
    self->ReadUnlock();
    if (found >= 0) mStatus = eSuccess;
    return found;
}

int OzmLayerElementArray::FindBefore(int before, const void* item, EOzmType type) const
{
    if (!item)
    {
        mStatus = eBadValue;
        return -1;
    }
    if (!CheckReadType(type)) return -1;
    mStatus = eNoReadLock;
    auto* self = const_cast<OzmLayerElementArray*>(this);
    if (self->ReadLock() == 0) return -1;
    const int count = mStorage->GetCount();
    int found = -1;
    // From 3 the items 2, 1 and 0 are looked at. The start must name an existing item, so the
    // count itself is not accepted.
    if (before >= 0 && before < count)
    {
        const size_t size = GetItemSize();
        for (int i = before - 1; i >= 0; --i)
        {
            if (std::memcmp(mStorage->ItemAt(i), item, size) == 0)
            {
                found = i;
                break;
            }
        }
    }
    self->ReadUnlock();
    if (found >= 0) mStatus = eSuccess;
    return found;
}

int OzmLayerElementArray::InsertAt(int index, const void* item, EOzmType type)
{
    if (!item)
    {
        mStatus = eBadValue;
        return -1;
    }
    if (!CheckWriteType(type)) return -1;
    // An index equal to the count is valid and appends.
    if (index < 0 || index > mStorage->GetCount())
    {
        mStatus = eBadValue;
        return -1;
    }
    if (!ReadWriteLock())
    {
        mStatus = eNoWriteLock;
        return -1;
    }
    // The item may lie inside the storage, which growing moves.
    alignas(16) char copy[128];
    const size_t size = GetItemSize();
    const void* from = item;
    char* heapCopy = nullptr;
    const char* items = mStorage->Items();
    // Tested against the whole capacity and not just the count, since the move would affect any
    // address in the block.
    if (items && static_cast<const char*>(item) >= items &&
        static_cast<const char*>(item) < items + size_t(mStorage->GetCapacity()) * size)
    {
        // Items up to 128 bytes use the stack buffer. heapCopy may thus point at it, which is why
        // each clean-up compares with copy before freeing.
        heapCopy = size <= sizeof(copy) ? copy : static_cast<char*>(OzmMemAlloc(size));
        std::memcpy(heapCopy, item, size);
        from = heapCopy;
    }
    const int count = mStorage->GetCount();
    try
    {
        // Growing comes before any item moves, so that an exception leaves items and count as they
        // were.
        mStorage->GrowForInsert();
    }
    catch (...)
    {
        if (heapCopy && heapCopy != copy) OzmMemFree(heapCopy);
        ReadWriteUnlock();
        throw;
    }
    // With 5 items and index 2, items 2 to 4 move to 3 to 5. The ranges overlap, hence memmove.
    if (index < count) std::memmove(mStorage->ItemAt(index + 1), mStorage->ItemAt(index), size_t(count - index) * size);
    CopyItem(mStorage->ItemAt(index), from);
    mStorage->SetCountField(count + 1);
    if (heapCopy && heapCopy != copy) OzmMemFree(heapCopy);
    ReadWriteUnlock();
    mStatus = eSuccess;
    return index;
}

int OzmLayerElementArray::Add(const void* item, EOzmType type)
{
    return InsertAt(mStorage->GetCount(), item, type);
}

void OzmLayerElementArray::SetAt(int index, const void* item, EOzmType type)
{
    if (!item || index < 0 || index >= mStorage->GetCount())
    {
        mStatus = eBadValue;
        return;
    }
    if (!CheckWriteType(type)) return;
    if (!ReadWriteLock())
    {
        mStatus = eNoWriteLock;
        return;
    }
    // The source may be an item of this same array, even the one being set, so memmove is used.
    std::memmove(mStorage->ItemAt(index), item, GetItemSize());
    ReadWriteUnlock();
    mStatus = eSuccess;
}

void OzmLayerElementArray::SetLast(const void* item, EOzmType type)
{
    SetAt(mStorage->GetCount() - 1, item, type);
}

void OzmLayerElementArray::RemoveAt(int index, void* item, EOzmType type)
{
    // The item is required because it receives the removed value.
    if (!item || index < 0 || index >= mStorage->GetCount())
    {
        mStatus = eBadValue;
        return;
    }
    if (!CheckWriteType(type)) return;
    if (!ReadWriteLock())
    {
        mStatus = eNoWriteLock;
        return;
    }
    const int count = mStorage->GetCount();
    const size_t size = GetItemSize();
    std::memmove(item, mStorage->ItemAt(index), size);
    // With 5 items and index 1, the 3 items behind it move down by one. The capacity stays, and
    // the bytes of the last slot remain until they are overwritten.
    if (index + 1 < count)
        std::memmove(mStorage->ItemAt(index), mStorage->ItemAt(index + 1), size_t(count - index - 1) * size);
    mStorage->SetCountField(count - 1);
    ReadWriteUnlock();
    mStatus = eSuccess;
}

void OzmLayerElementArray::RemoveLast(void* item, EOzmType type)
{
    RemoveAt(mStorage->GetCount() - 1, item, type);
}

bool OzmLayerElementArray::RemoveIt(void* item, EOzmType type)
{
    // Checked ahead of Find, which would accept another type of equal size that RemoveAt then
    // refuses.
    if (!CheckWriteType(type)) return false;
    const int index = Find(item, type);
    if (index < 0) return false;
    RemoveAt(index, item, type);
    return mStatus == eSuccess;
}

void* OzmLayerElementArray::GetItemPointer(int index, EOzmType type)
{
    if (!CheckWriteType(type)) return nullptr;
    if (!ReadWriteLock())
    {
        mStatus = eNoWriteLock;
        return nullptr;
    }
    void* item = nullptr;
    if (index >= 0 && index < mStorage->GetCount())
    {
        item = mStorage->ItemAt(index);
        mStatus = eSuccess;
    }
    else
    {
        mStatus = eBadValue;
    }
    // The lock is dropped before the pointer is returned, so it serves just to refuse access while
    // others read. The pointer holds until the storage is next moved or freed.
    ReadWriteUnlock();
    return item;
}

void OzmLayerElementArray::Clear()
{
    if (!ReadWriteLock())
    {
        mStatus = eNoWriteLock;
        return;
    }
    // Gives the block back, capacity included, whereas SetCount(0) keeps it.
    mStorage->Free();
    ReadWriteUnlock();
    mStatus = eSuccess;
}

bool OzmLayerElementArray::SetCount(int count, bool leaveUnset)
{
    if (!ReadWriteLock())
    {
        mStatus = eNoWriteLock;
        return false;
    }
    if (count < 0) count = 0;
    const int old = mStorage->GetCount();
    try
    {
        if (count > old)
        {
            mStorage->Reserve(count, true);
            // From 3 items to 5, items 3 and 4 are cleared. This is needed even without growth,
            // because slots behind the count may still hold removed items.
            if (!leaveUnset) std::memset(mStorage->ItemAt(old), 0, size_t(count - old) * GetItemSize());
        }
        // Without a block there is no header to write to; the count is then 0 already.
        if (mStorage->Items()) mStorage->SetCountField(count);
    }
    catch (...)
    {
        ReadWriteUnlock();
        throw;
    }
    ReadWriteUnlock();
    mStatus = eSuccess;
    return true;
}

bool OzmLayerElementArray::Resize(int count, bool leaveUnset)
{
    if (!ReadWriteLock())
    {
        mStatus = eNoWriteLock;
        return false;
    }
    if (count < 0) count = 0;
    const int old = mStorage->GetCount();
    try
    {
        // Sizes the block to the count, so spare capacity is given up. A count of 0 still leaves
        // one block, unlike Clear.
        mStorage->Fit(count, leaveUnset);
        // Everything past the kept items reads as zero.
        const int keep = count < old ? count : old;
        const size_t end = size_t(mStorage->GetCapacity()) * GetItemSize();
        const size_t from = size_t(keep) * GetItemSize();
        // Shrinking from 10 items to 5 leaves 2 blocks, and slots 5 to 7 are cleared, even with
        // leaveUnset. Growing with leaveUnset skips the clearing.
        if (!leaveUnset || count < old) std::memset(mStorage->Items() + from, 0, end - from);
        mStorage->SetCountField(count);
    }
    catch (...)
    {
        ReadWriteUnlock();
        throw;
    }
    ReadWriteUnlock();
    mStatus = eSuccess;
    return true;
}

bool OzmLayerElementArray::AddMultiple(int count, bool leaveUnset)
{
    if (count <= 0) return false;
    // Added in 64 bits, so a total beyond the int range raises the exception instead of wrapping
    // to a negative count.
    return SetCount(CheckedCount(int64_t(mStorage->GetCount()) + count), leaveUnset);
}

namespace {
// The destination is emptied first and stays empty on a type mismatch. Besides the type, the item
// size must equal sizeof(T), because the items are copied as one run of bytes.
template <class T>
bool CopyItems(const OzmLayerElementArray& array, OzmArray<T>& destination, EOzmType expected,
               OzmLayerElementArrayStorage& storage, void (*setStatus)(const OzmLayerElementArray&, int))
{
    destination.Clear();
    if (array.GetDataType() != expected || storage.GetItemSize() != sizeof(T))
    {
        setStatus(array, LockAccessStatus::eUnsupportedDTConversion);
        return false;
    }
    const int count = storage.GetCount();
    if (!destination.Resize(count))
    {
        setStatus(array, LockAccessStatus::eBadValue);
        return false;
    }
    if (count) std::memcpy(static_cast<void*>(destination.GetArray()), storage.ItemAt(0), sizeof(T) * size_t(count));
    setStatus(array, LockAccessStatus::eSuccess);
    return true;
}
}  // namespace

// Passed to CopyItems as a function pointer, so that the free template can set the array's status.
void OzmLayerElementArray::SetCopyStatus(const OzmLayerElementArray& array, int status)
{
    array.mStatus = LockAccessStatus::ELockAccessStatus(status);
}

bool OzmLayerElementArray::CopyTo(OzmArray<OzmVector4>& destination) const
{
    return CopyItems(*this, destination, eOzmDouble4, *mStorage, &SetCopyStatus);
}

bool OzmLayerElementArray::CopyTo(OzmArray<OzmVector2>& destination) const
{
    return CopyItems(*this, destination, eOzmDouble2, *mStorage, &SetCopyStatus);
}

bool OzmLayerElementArray::IsEqual(const OzmLayerElementArray& other) const
{
    const char* mine = mStorage->Items();
    const char* theirs = other.mStorage->Items();
    // Storage without a block equals only storage without a block.
    if (!mine || !theirs) return !mine && !theirs;
    const int count = mStorage->GetCount();
    if (count != other.mStorage->GetCount() || GetItemSize() != other.GetItemSize()) return false;
    // The item types are not compared, just their sizes and bytes.
    return std::memcmp(mine, theirs, size_t(count) * GetItemSize()) == 0;
}

void OzmLayerElementArray::AssignFrom(OzmLayerElementArray& other)
{
    if (&other == this) return;
    // Equal item sizes are enough; the types may differ, as the bytes are copied unchanged.
    if (other.GetItemSize() != GetItemSize())
    {
        mStatus = eUnsupportedDTConversion;
        return;
    }
    mStatus = eNoWriteLock;
    if (!ReadWriteLock()) return;
    const int count = other.mStorage->GetCount();
    if (count > 0)
    {
        // Read the source first: a source that cannot be read (locked,
        // or overridden to hand out nothing) leaves this array as it was.
        void* from = other.GetLocked(eReadLock, other.mType);
        if (!from)
        {
            ReadWriteUnlock();
            mStatus = eNoReadLock;
            return;
        }
        // Left unset because the copy below overwrites every item. SetCount ends the write lock on
        // its way out, and GetLocked takes it again.
        SetCount(count, true);
        void* to = GetLocked(eReadWriteLock, mType);
        if (to) std::memcpy(to, from, size_t(count) * GetItemSize());
        other.Release(&from, other.mType);
        if (to) Release(&to, mType);
    }
    else
    {
        // An empty source sets the count to 0 and keeps this array's block for later use.
        SetCount(0, true);
    }
    ReadWriteUnlock();
    mStatus = eSuccess;
}
