#include "fileio/native/codec/ozm_io_field_block.h"

#include <algorithm>
#include <climits>
#include <cstring>
#include <new>

#include "base/alloc.h"
#include "base/word_hash.h"
#include "fileio/native/codec/ozm_io_compressor.h"
#include "fileio/native/codec/ozm_io_impl.h"
#include "fileio/native/codec/ozm_io_record_filter.h"
#include "fileio/native/codec/ozm_io_value_sizes.h"
#include "fileio/read/read_limits.h"

namespace {
// Where a list starts in memory relative to an 8-byte boundary, so that the
// elements of an array that opens the list (type code and 12-byte header
// first) are aligned and can be handed out without a copy.
constexpr OzmUInt64 kListSkew = 3;
constexpr OzmUInt64 kListPad = 8;

// Which codes open an array.
struct ArrayCodes
{
    bool mOf[256];
    constexpr ArrayCodes() : mOf()
    {
        for (unsigned char code : {'b', 'c', 'i', 'l', 'f', 'd', 'h'}) mOf[code] = true;
    }
};
constexpr ArrayCodes kArrayCodes;

// An unsigned field of width 4 or 8 bytes in the file's byte order (the
// host is little-endian).
inline OzmUInt64 LoadWord(const unsigned char* data, int width, bool bigEndian)
{
    if (width == 4)
    {
        uint32_t value;
        std::memcpy(&value, data, 4);
        return bigEndian ? __builtin_bswap32(value) : value;
    }
    uint64_t value;
    std::memcpy(&value, data, 8);
    return bigEndian ? __builtin_bswap64(value) : value;
}

// The bytes the array value at value takes (room bytes of the list from
// there), code included; 0 when it is no array or its header does not fit.
OzmUInt64 ArrayValueSize(const unsigned char* value, OzmUInt64 room, bool bigEndian)
{
    if (!kArrayCodes.mOf[value[0]] || room < 13) return 0;
    const unsigned char* header = value + 1;
    const OzmUInt64 bytes = LoadWord(header + 8, 4, bigEndian);
    const OzmUInt64 high = bigEndian ? OzmLoadUnsigned(header + 5, 3, true) : OzmLoadUnsigned(header + 5, 3, false);
    return OzmReadAddSaturated(13, bytes | (high << 32));
}

// Room for one more element in a table grown by doubling.
template <class T>
void GrowFor(T*& table, OzmUInt64 count, OzmUInt64& capacity)
{
    if (count < capacity) return;
    OzmUInt64 grown = capacity < 64 ? 64 : capacity * 2;
    table = static_cast<T*>(OzmMemRealloc(table, OzmMemCheckedSize(size_t(grown), sizeof(T))));
    capacity = grown;
}
}  // namespace

void* OzmIOFieldOccurrence::Scratch(size_t size)
{
    if (size > mScratchSize || !mScratch)
    {
        OzmMemFreeIfSet(mScratch);
        mScratch = nullptr;
        mScratchSize = 0;
        mScratch = OzmMemAlloc(size ? size : 1);
        mScratchSize = size;
    }
    return mScratch;
}

void* OzmIOFieldOccurrence::Adopt(void* block, size_t size)
{
    OzmMemFreeIfSet(mScratch);
    mScratch = block;
    mScratchSize = size;
    return block;
}

void OzmIOFieldOccurrence::Release()
{
    if (mOwnsData && mData) OzmMemFree(const_cast<unsigned char*>(mData) - kListSkew);
    OzmMemFreeIfSet(mScratch);
    std::memset(this, 0, sizeof(*this));
}

OzmUInt64 OzmIOFieldBlock::sMaxSharedBuffer = 262144000;
OzmUInt64 OzmIOFieldBlock::sMaxWindow = 65536;

void OzmIOFieldEntry::Grow()
{
    int capacity = mCapacity < 4 ? 4 : (mCapacity > INT_MAX / 2 ? INT_MAX : mCapacity * 2);
    mOccurrences = static_cast<OzmIOFieldOccurrence*>(
        OzmMemRealloc(mOccurrences, OzmMemCheckedSize(size_t(capacity), sizeof(OzmIOFieldOccurrence))));
    mCapacity = capacity;
}

void OzmIOFieldEntry::Reset()
{
    // Only what an occurrence holds needs freeing: Append clears the rest.
    for (int i = 0; i < mCount; ++i)
        if (mOccurrences[i].mOwnsData || mOccurrences[i].mScratch) mOccurrences[i].Release();
    mCount = 0;
    mCurrent = 0;
}

void OzmIOFieldEntry::Release()
{
    Reset();
    OzmMemFreeIfSet(mOccurrences);
    mOccurrences = nullptr;
    mCapacity = 0;
}

// --- Arena -----------------------------------------------------------------------

namespace {
constexpr size_t kArenaChunk = 4096;
// A chunk up to this size stays with the arena from one load to the next.
constexpr size_t kArenaKeep = 65536;
}  // namespace

void* OzmIOBlockArena::Take(size_t size)
{
    constexpr size_t kChunkHeader = sizeof(Chunk);
    static_assert(kChunkHeader % 8 == 0, "pieces stay aligned to 8");
    if (size > SIZE_MAX - kChunkHeader - 8) throw std::bad_alloc();
    size = (size + 7) & ~size_t(7);
    if (!mLast || mLast->mSize - mUsed < size)
    {
        // Chunks double, so that a block of many records takes few.
        size_t room = mLast ? mLast->mSize * 2 : kArenaChunk;
        if (room > kArenaKeep) room = kArenaKeep;
        if (room < size) room = size;
        Chunk* chunk = static_cast<Chunk*>(OzmMemAlloc(OzmMemCheckedSize(1, kChunkHeader + room)));
        chunk->mPrevious = mLast;
        chunk->mSize = room;
        mLast = chunk;
        mUsed = 0;
    }
    void* block = reinterpret_cast<unsigned char*>(mLast) + kChunkHeader + mUsed;
    mUsed += size;
    return block;
}

void OzmIOBlockArena::Reset()
{
    Chunk* keep = mLast && mLast->mSize <= kArenaKeep ? mLast : nullptr;
    for (Chunk* chunk = keep ? keep->mPrevious : mLast; chunk;)
    {
        Chunk* previous = chunk->mPrevious;
        OzmMemFree(chunk);
        chunk = previous;
    }
    if (keep) keep->mPrevious = nullptr;
    mLast = keep;
    mUsed = 0;
}

void OzmIOBlockArena::Release()
{
    Reset();
    OzmMemFreeIfSet(mLast);
    mLast = nullptr;
}

// --- Blocks ------------------------------------------------------------------------

namespace {
// ASCII letters to lower case, every other byte as it is.
struct FoldTable
{
    unsigned char mFolded[256];
    constexpr FoldTable() : mFolded()
    {
        for (int c = 0; c < 256; ++c) mFolded[c] = (unsigned char)((c >= 'A' && c <= 'Z') ? c + ('a' - 'A') : c);
    }
};
constexpr FoldTable kFold;

inline int FoldAscii(unsigned char c)
{
    return kFold.mFolded[c];
}

// Names compare without regard to ASCII case, so they hash folded: with
// bit 0x20 set in every byte, a letter's two cases hash alike. Eight bytes
// at a time, since readers look names up per record.
uint32_t HashName(const char* name, size_t length)
{
    return uint32_t(OzmHashWords(name, length, 14695981039346656037ull, 0x2020202020202020ull) >> 32);
}

// Names are short: compared a word at a time, without a call.
template <class Word>
inline bool SameWord(const char* a, const char* b)
{
    Word x, y;
    std::memcpy(&x, a, sizeof(Word));
    std::memcpy(&y, b, sizeof(Word));
    return x == y;
}

inline bool SameBytes(const char* a, const char* b, size_t length)
{
    if (length >= 8)
    {
        // Whole words, the last one overlapping the one before.
        for (size_t i = 0; i + 8 < length; i += 8)
            if (!SameWord<uint64_t>(a + i, b + i)) return false;
        return SameWord<uint64_t>(a + length - 8, b + length - 8);
    }
    if (length >= 4) return SameWord<uint32_t>(a, b) && SameWord<uint32_t>(a + length - 4, b + length - 4);
    for (size_t i = 0; i < length; ++i)
        if (a[i] != b[i]) return false;
    return true;
}

// Whether length bytes of a and b are equal without regard to ASCII case.
// Files nearly always repeat a name as they first wrote it. Else bytes that
// differ in more than the case bit differ whatever they are ("Properties60"
// and "Properties70"), a word at a time; the others are folded one by one.
inline bool SameName(const char* a, const char* b, size_t length)
{
    if (SameBytes(a, b, length)) return true;
    constexpr uint64_t kCaseBits = 0x2020202020202020ull;
    size_t i = 0;
    for (; i + 8 <= length; i += 8)
    {
        uint64_t x, y;
        std::memcpy(&x, a + i, 8);
        std::memcpy(&y, b + i, 8);
        if ((x ^ y) & ~kCaseBits) return false;
    }
    for (size_t j = i; j < length; ++j)
        if ((a[j] ^ b[j]) & ~0x20) return false;
    for (i = 0; i < length; ++i)
        if (FoldAscii((unsigned char)a[i]) != FoldAscii((unsigned char)b[i])) return false;
    return true;
}

}  // namespace

OzmIOFieldBlock::OzmIOFieldBlock(OzmIOImpl& impl, OzmInt64 start, OzmInt64 limit, OzmIOFieldBlock* parent)
    : mImpl(impl), mStart(start), mLimit(limit), mEnd(0), mNames(nullptr), mNamesSize(0), mNamesCapacity(0),
      mIndex(nullptr), mIndexCapacity(0), mCurrentField(nullptr), mLastFound(nullptr), mLastAdded(-1), mKept(0),
      mRecordCapacity(0), mHeld(false), mBuffer(nullptr), mCapacity(0), mFill(0), mStore(nullptr), mStoreCapacity(0),
      mLoaded(false), mParent(parent), mChild(nullptr), mSpares(), mSpareTags(), mSpareTurn(0), mTag(0),
      mWindow(nullptr), mWindowStart(0), mWindowSize(0), mWindowStore(nullptr), mWindowCapacity(0), mStreamAt(-1),
      mTokens(nullptr), mTokenCount(0), mTokenCapacity(0), mArrays(nullptr), mArrayCount(0), mArrayCapacity(0)
{}

OzmIOFieldBlock::~OzmIOFieldBlock()
{
    Clear();
}

void OzmIOFieldBlock::Reset()
{
    ReleaseChild();
    // Its jobs read the lists released below.
    delete mPrefetch;
    mPrefetch = nullptr;
    mCompressedArrays = 0;
    if (mHeld)
    {
        for (int i = 0; i < mEntries.mCount; ++i) mEntries.mItems[i].Reset();
        mHeld = false;
    }
    // The entries stay, named and indexed, for the next load; each is
    // emptied when that load takes it.
    if (mEntries.mCount > mKept) mKept = mEntries.mCount;
    mEntries.mCount = 0;
    mCurrentField = nullptr;
    mLastFound = nullptr;
    mLastAdded = -1;
    mNameLengths = 0;
    mArena.Reset();
    mBuffer = nullptr;
    mCapacity = mFill = 0;
    mLoaded = false;
    mWindow = nullptr;
    mWindowStart = mWindowSize = 0;
    mWindowMapped = false;
    mStreamAt = -1;
    mText.Clear();
    mTokenCount = 0;
    mArrayCount = 0;
}

void OzmIOFieldBlock::Trim()
{
    // The sibling blocks readers walk (an object's record, its properties)
    // hold a few dozen records; the few blocks of a whole section's objects
    // or connections give their tables back, as they did when each child
    // was freed.
    constexpr OzmUInt64 kKeptRecords = 4096;
    if (mRecordCapacity > kKeptRecords || OzmUInt64(mEntries.mCapacity) > kKeptRecords)
    {
        for (int i = 0; i < mEntries.mCapacity; ++i) mEntries.mItems[i].Release();
        OzmMemFreeIfSet(mEntries.mItems);
        mEntries = EntryTable();
        mKept = 0;
        mRecordCapacity = 0;
        OzmMemFreeIfSet(mIndex);
        mIndex = nullptr;
        mIndexCapacity = 0;
        OzmMemFreeIfSet(mNames);
        mNames = nullptr;
        mNamesSize = 0;
        mNamesCapacity = 0;
    }
    if (mTokenCapacity > kKeptRecords)
    {
        OzmMemFreeIfSet(mTokens);
        mTokens = nullptr;
        mTokenCapacity = 0;
    }
    if (mArrayCapacity > kKeptRecords)
    {
        OzmMemFreeIfSet(mArrays);
        mArrays = nullptr;
        mArrayCapacity = 0;
    }
}

void OzmIOFieldBlock::Clear()
{
    Reset();
    // Spares hold spares of their own: freed one after the other, not by
    // recursion, as a file may nest as deep as its bytes allow. Those
    // waiting to be freed chain through their parent links.
    OzmIOFieldBlock* pending = nullptr;
    auto detach = [&pending](OzmIOFieldBlock& block) {
        for (OzmIOFieldBlock*& spare : block.mSpares)
            if (spare)
            {
                spare->mParent = pending;
                pending = spare;
                spare = nullptr;
            }
    };
    detach(*this);
    while (pending)
    {
        OzmIOFieldBlock* block = pending;
        pending = block->mParent;
        detach(*block);
        OzmHookDelete(block);
    }
    for (int i = 0; i < mEntries.mCapacity; ++i) mEntries.mItems[i].Release();
    OzmMemFreeIfSet(mEntries.mItems);
    mEntries = EntryTable();
    mKept = 0;
    mRecordCapacity = 0;
    OzmMemFreeIfSet(mNames);
    mNames = nullptr;
    mNamesSize = 0;
    mNamesCapacity = 0;
    OzmMemFreeIfSet(mIndex);
    mIndex = nullptr;
    mIndexCapacity = 0;
    mArena.Release();
    OzmMemFreeIfSet(mStore);
    mStore = nullptr;
    mStoreCapacity = 0;
    OzmMemFreeIfSet(mWindowStore);
    mWindowStore = nullptr;
    mWindowCapacity = 0;
    mText.Release();
    mMarkers.Clear();
    OzmMemFreeIfSet(mTokens);
    mTokens = nullptr;
    mTokenCapacity = 0;
    OzmMemFreeIfSet(mArrays);
    mArrays = nullptr;
    mArrayCapacity = 0;
}

int OzmIOFieldBlock::FindIndex(const char* name, size_t length, uint32_t hash) const
{
    if (mIndexCapacity == 0) return -1;
    const uint32_t mask = mIndexCapacity - 1;
    for (uint32_t slot = hash & mask;; slot = (slot + 1) & mask)
    {
        const uint32_t held = mIndex[slot];
        if (held == 0) return -1;
        const OzmIOFieldEntry& entry = mEntries.mItems[held - 1];
        if (entry.mHash == hash && entry.mNameLength == length && SameName(mNames + entry.mNameOffset, name, length))
            return int(held - 1);
    }
}

void OzmIOFieldBlock::IndexEntry(int index)
{
    OzmIOFieldEntry& entry = mEntries.mItems[index];
    const uint32_t mask = mIndexCapacity - 1;
    uint32_t slot = entry.mHash & mask;
    while (mIndex[slot] != 0) slot = (slot + 1) & mask;
    mIndex[slot] = uint32_t(index) + 1;
    entry.mSlot = slot;
}

void OzmIOFieldBlock::ForgetKept()
{
    for (int i = 0; i < mKept; ++i) mIndex[mEntries.mItems[i].mSlot] = 0;
    mKept = 0;
    const int count = mEntries.mCount;
    for (int i = 0; i < count; ++i) IndexEntry(i);
    const OzmIOFieldEntry* last = count > 0 ? mEntries.mItems + count - 1 : nullptr;
    mNamesSize = last ? last->mNameOffset + last->mNameLength + 1 : 0;
}

// The name the last load had at this place, byte for byte: the kept entry
// is taken as it is (the names before it are that load's, so it is no
// duplicate of theirs); -1 otherwise.
inline int OzmIOFieldBlock::TakeKept(const char* name, size_t length)
{
    const int next = mEntries.mCount;
    if (next >= mKept) return -1;
    OzmIOFieldEntry& kept = mEntries.mItems[next];
    if (kept.mNameLength != length || !SameBytes(mNames + kept.mNameOffset, name, length)) return -1;
    kept.mCount = 0;
    kept.mCurrent = 0;
    mEntries.mCount = next + 1;
    return mLastAdded = next;
}

int OzmIOFieldBlock::FindOrAdd(const char* name, size_t length)
{
    // Records of one name often come in a row.
    if (mLastAdded >= 0)
    {
        const OzmIOFieldEntry& last = mEntries.mItems[mLastAdded];
        if (last.mNameLength == length && SameName(mNames + last.mNameOffset, name, length)) return mLastAdded;
    }
    const int kept = TakeKept(name, length);
    if (kept >= 0) return kept;
    const int next = mEntries.mCount;
    const uint32_t hash = HashName(name, length);
    int found = FindIndex(name, length, hash);
    // A kept entry past the loaded ones is no field of this load.
    if (found >= 0 && found < next) return mLastAdded = found;
    if (mKept > 0) ForgetKept();

    const int index = mEntries.mCount;
    if (index == INT_MAX - 1) throw std::bad_alloc();
    if (index == mEntries.mCapacity)
    {
        int capacity =
            mEntries.mCapacity < 8 ? 8 : (mEntries.mCapacity > INT_MAX / 4 ? INT_MAX - 1 : mEntries.mCapacity * 2);
        mEntries.mItems = static_cast<OzmIOFieldEntry*>(
            OzmMemRealloc(mEntries.mItems, OzmMemCheckedSize(size_t(capacity), sizeof(OzmIOFieldEntry))));
        std::memset(static_cast<void*>(mEntries.mItems + mEntries.mCapacity), 0,
                    size_t(capacity - mEntries.mCapacity) * sizeof(OzmIOFieldEntry));
        mEntries.mCapacity = capacity;
    }
    // The index stays at most half full.
    if (OzmUInt64(index + 1) * 2 > mIndexCapacity)
    {
        uint32_t capacity = mIndexCapacity ? mIndexCapacity * 2 : 16;
        if (mIndexCapacity >= (uint32_t(1) << 31)) throw std::bad_alloc();
        OzmMemFreeIfSet(mIndex);
        mIndex = static_cast<uint32_t*>(OzmMemCalloc(capacity, sizeof(uint32_t)));
        mIndexCapacity = capacity;
        for (int i = 0; i < index; ++i) IndexEntry(i);
    }
    if (mNamesCapacity - mNamesSize < length + 1)
    {
        OzmUInt64 capacity = mNamesCapacity < 256 ? 256 : mNamesCapacity;
        while (capacity - mNamesSize < length + 1) capacity *= 2;
        mNames = static_cast<char*>(OzmMemRealloc(mNames, size_t(capacity)));
        mNamesCapacity = capacity;
    }
    OzmIOFieldEntry& entry = mEntries.mItems[index];
    entry.mNameOffset = mNamesSize;
    entry.mNameLength = length;
    entry.mHash = hash;
    entry.mCount = 0;
    entry.mCurrent = 0;
    std::memcpy(mNames + mNamesSize, name, length);
    mNames[mNamesSize + length] = 0;
    mNamesSize += length + 1;
    mEntries.mCount = index + 1;
    IndexEntry(index);
    return mLastAdded = index;
}

OzmIOFieldEntry* OzmIOFieldBlock::Find(const char* name) const
{
    if (!name) name = "";
    // Entries know their names' lengths: a name of another length is passed
    // without a comparison, one of the same length compared a word at a time.
    const size_t length = std::strlen(name);
    // No field of the block has a name of this length: most fields asked
    // for and missing are passed so.
    if (!(mNameLengths >> (length & 63) & 1)) return nullptr;
    auto same = [&](const OzmIOFieldEntry& entry) {
        return entry.mNameLength == length && SameName(mNames + entry.mNameOffset, name, length);
    };
    // Readers ask for the same field over and over ("P" after "P").
    if (mLastFound && same(*mLastFound)) return mLastFound;
    // Else mostly for the field the file has next.
    OzmIOFieldEntry* next = mLastFound ? mLastFound + 1 : mEntries.mItems;
    if (next < mEntries.mItems + mEntries.mCount && same(*next)) return mLastFound = next;
    const int index = FindIndex(name, length, HashName(name, length));
    if (index < 0 || index >= mEntries.mCount) return nullptr;
    mLastFound = mEntries.mItems + index;
    return mLastFound;
}

bool OzmIOFieldBlock::OpenWindow()
{
    const OzmUInt64 start = OzmUInt64(mStart), size = OzmUInt64(mLimit - mStart);
    // Inside the parent's window (its own, or the one it lies in): nothing
    // to read.
    const OzmIOFieldBlock* parent = mParent;
    if (parent && parent->mWindow && start >= parent->mWindowStart &&
        start - parent->mWindowStart <= parent->mWindowSize &&
        parent->mWindowSize - (start - parent->mWindowStart) >= size)
    {
        mWindow = parent->mWindow + (start - parent->mWindowStart);
        mWindowStart = start;
        mWindowSize = size;
        mWindowMapped = parent->mWindowMapped;
        return true;
    }
    // A mapped file: the bytes where they lie, whatever the size.
    if (const unsigned char* mapped = mImpl.MappedRange(start, size))
    {
        mWindow = mapped;
        mWindowStart = start;
        mWindowSize = size;
        mWindowMapped = true;
        return true;
    }
    if (size > sMaxWindow) return false;
    if (size > mWindowCapacity)
    {
        OzmMemFreeIfSet(mWindowStore);
        mWindowStore = nullptr;
        mWindowCapacity = 0;
        mWindowStore = static_cast<unsigned char*>(OzmMemAlloc(size_t(size)));
        mWindowCapacity = size;
    }
    // A short read leaves the stream's own reads to meet what they meet.
    if (!mImpl.Seek(mStart) || !mImpl.ReadExact(mWindowStore, size_t(size))) return false;
    mWindow = mWindowStore;
    mWindowStart = start;
    mWindowSize = size;
    return true;
}

bool OzmIOFieldBlock::ReadAt(OzmUInt64 position, void* out, size_t size)
{
    if (mWindow && position >= mWindowStart && position - mWindowStart <= mWindowSize &&
        mWindowSize - (position - mWindowStart) >= size)
    {
        std::memcpy(out, mWindow + (position - mWindowStart), size);
        return true;
    }
    if (OzmInt64(position) != mStreamAt && !mImpl.Seek(OzmInt64(position)))
    {
        mStreamAt = -1;
        return false;
    }
    const bool ok = mImpl.ReadExact(out, size);
    mStreamAt = ok ? OzmInt64(position + size) : -1;
    return ok;
}

bool OzmIOFieldBlock::ReadRecordHeader(OzmUInt64 position, OzmUInt64& end, OzmUInt64& count, OzmUInt64& length,
                                       unsigned& nameLength)
{
    const int width = mImpl.FieldWidth();
    const size_t size = size_t(3 * width + 1);
    unsigned char copy[25];
    const unsigned char* header = copy;
    if (mWindow && position >= mWindowStart && position - mWindowStart <= mWindowSize &&
        mWindowSize - (position - mWindowStart) >= size)
        header = mWindow + (position - mWindowStart);
    else if (!ReadAt(position, copy, size))
        return false;
    const bool big = mImpl.mBigEndian;
    end = LoadWord(header, width, big);
    count = LoadWord(header + width, width, big);
    length = LoadWord(header + 2 * width, width, big);
    nameLength = header[3 * width];
    return true;
}

namespace {
// CheckRecord with what the block's file fixes passed in.
inline bool RecordFits(OzmUInt64 position, OzmUInt64 end, OzmUInt64 count, OzmUInt64 length, unsigned nameLength,
                       OzmUInt64 last, OzmUInt64 headerSize, bool large)
{
    // Each record ends after its own header and before the limit; the next
    // one follows it, so offsets rise and a walk ends.
    const OzmUInt64 body = OzmReadAddSaturated(OzmReadAddSaturated(headerSize, nameLength), length);
    if (end <= position || end > last || end - position < body) return false;
    if (large && OzmInt64(length) < 0) return false;
    // A value takes at least two bytes (code and payload).
    return OzmReadCountFits(count, 2, length) && count <= OzmUInt64(INT_MAX);
}
}  // namespace

bool OzmIOFieldBlock::CheckRecord(OzmUInt64 position, OzmUInt64 end, OzmUInt64 count, OzmUInt64 length,
                                  unsigned nameLength, OzmUInt64 last) const
{
    return RecordFits(position, end, count, length, nameLength, last, OzmUInt64(3 * mImpl.FieldWidth() + 1),
                      mImpl.mType == OzmIO::BinaryLarge);
}

inline int OzmIOFieldBlock::SameBytesEntry(const char* name, unsigned length)
{
    if (mLastAdded >= 0)
    {
        const OzmIOFieldEntry& entry = mEntries.mItems[mLastAdded];
        if (entry.mNameLength == length && SameBytes(mNames + entry.mNameOffset, name, length)) return mLastAdded;
    }
    return TakeKept(name, length);
}

OzmIOFieldOccurrence& OzmIOFieldBlock::AppendTo(OzmIOFieldEntry& entry)
{
    if (entry.mCount == entry.mCapacity)
    {
        const int before = entry.mCapacity;
        entry.Grow();
        mRecordCapacity += OzmUInt64(entry.mCapacity - before);
    }
    return entry.Append();
}

bool OzmIOFieldBlock::Measure(OzmUInt64& listBytes, OzmUInt64& nullPosition)
{
    // Every record and the closing null record lie before the limit.
    const OzmUInt64 last = OzmUInt64(mLimit) - OzmUInt64(mImpl.NullRecordSize());
    OzmUInt64 position = OzmUInt64(mStart);
    listBytes = 0;
    for (;;)
    {
        OzmUInt64 end, count, length;
        unsigned nameLength;
        if (position > last || !ReadRecordHeader(position, end, count, length, nameLength)) return false;
        if (end == 0)
        {
            nullPosition = position;
            return true;
        }
        if (!CheckRecord(position, end, count, length, nameLength, last)) return false;
        if (count > 0) listBytes = OzmReadAddSaturated(listBytes, OzmReadAddSaturated(length, kListPad));
        position = end;
    }
}

unsigned char* OzmIOFieldBlock::TakeListMemory(OzmUInt64 size, bool& owned)
{
    OzmUInt64 need = size + kListPad;
    if (mBuffer)
    {
        OzmUInt64 at = mFill;
        OzmUInt64 address = OzmUInt64(reinterpret_cast<uintptr_t>(mBuffer)) + at;
        at += (kListSkew - address % kListPad + kListPad) % kListPad;
        if (at <= mCapacity && mCapacity - at >= size)
        {
            mFill = at + size;
            owned = false;
            return mBuffer + at;
        }
        return nullptr;
    }
    // The hooks' blocks are aligned at least to 8 bytes; the list starts
    // kListSkew bytes in (Release frees from there).
    unsigned char* memory = static_cast<unsigned char*>(OzmMemAlloc(size_t(need)));
    owned = true;
    return memory + kListSkew;
}

bool OzmIOFieldBlock::FindRepeatedRun(OzmIOFieldOccurrence& occurrence, OzmUInt64 count)
{
    // The offsets of the first values, while they are of a fixed size.
    const unsigned char* list = occurrence.mData;
    const OzmUInt64 length = occurrence.mLength;
    constexpr int kMost = OzmIOFieldOccurrence::kInlineOffsets;
    OzmUInt64 ends[kMost + 1] = {};
    int known = 0;
    while (known < kMost && OzmUInt64(known) < count && ends[known] < length)
    {
        const OzmUInt64 size = kOzmIOFixedValueSize.mOf[list[ends[known]]];
        if (size == 0) break;
        ends[known + 1] = ends[known] + size;
        ++known;
    }
    // A run of period values, period bytes long, that the whole list repeats
    // exactly: the codes at each value's place in every run are checked.
    for (int period = 2; period <= known; ++period)
    {
        const OzmUInt64 width = ends[period];
        if (count % OzmUInt64(period) != 0 || length / width != count / OzmUInt64(period) || length % width != 0)
            continue;
        bool same = true;
        for (OzmUInt64 at = width; at < length && same; at += width)
            for (int v = 0; v < period; ++v)
                if (list[at + ends[v]] != list[ends[v]])
                {
                    same = false;
                    break;
                }
        if (!same) continue;
        occurrence.mStride = uint32_t(width);
        occurrence.mPeriod = uint8_t(period);
        for (int v = 0; v < period; ++v) occurrence.mInlineOffsets[v] = uint8_t(ends[v] + 1);
        return true;
    }
    return false;
}

bool OzmIOFieldBlock::ComputeOffsets(OzmIOFieldOccurrence& occurrence, OzmUInt64 count, bool& arrays)
{
    arrays = false;
    const unsigned char* list = occurrence.mData;
    OzmUInt64 length = occurrence.mLength;
    bool small = count <= OzmUInt64(OzmIOFieldOccurrence::kInlineOffsets) && length < 256;
    if (!small)
    {
        // Long runs of one fixed-size code (the value lists older files
        // keep arrays in) are found without a table.
        const char first = length > 0 ? char(list[0]) : 0;
        const OzmUInt64 width = first == 'D' || first == 'L'   ? 9
                                : first == 'F' || first == 'I' ? 5
                                : first == 'C' || first == 'Z' ? 2
                                : first == 'Y'                 ? 3
                                                               : 0;
        if (width != 0 && length / width == count && length % width == 0)
        {
            OzmUInt64 at = width;
            while (at < length && list[at] == list[0]) at += width;
            if (at >= length)
            {
                occurrence.mStride = uint32_t(width);
                return true;
            }
        }
        if (FindRepeatedRun(occurrence, count)) return true;
        occurrence.mOffsets = static_cast<OzmUInt64*>(mArena.Take(size_t(count) * sizeof(OzmUInt64)));
    }
    const bool bigEndian = mImpl.mBigEndian;
    // The bytes the value at start takes, code included; 0 when it does
    // not fit the list or is of no known code.
    auto valueSize = [&](OzmUInt64 start) -> OzmUInt64 {
        const unsigned char code = list[start];
        OzmUInt64 size = kOzmIOFixedValueSize.mOf[code];
        if (size != 0) return size;
        if (code == 'S' || code == 'R') return length - start < 5 ? 0 : 5 + LoadWord(list + start + 1, 4, bigEndian);
        size = ArrayValueSize(list + start, length - start, bigEndian);
        if (size == 0) return 0;
        arrays = true;
        if (list[start + 5] == 1 && code != 'h') ++mCompressedArrays;
        return size;
    };
    OzmUInt64 start = 0;
    if (small)
    {
        for (OzmUInt64 i = 0; i < count; ++i)
        {
            const OzmUInt64 size = start < length ? valueSize(start) : 0;
            if (size == 0) return false;
            occurrence.mInlineOffsets[i] = uint8_t(start + 1);
            start = OzmReadAddSaturated(start, size);
        }
        return true;
    }
    for (OzmUInt64 i = 0; i < count; ++i)
    {
        const OzmUInt64 size = start < length ? valueSize(start) : 0;
        if (size == 0) return false;
        occurrence.mOffsets[i] = start + 1;
        start = OzmReadAddSaturated(start, size);
    }
    return true;
}

bool OzmIOFieldBlock::CompleteDeferred(OzmIOFieldOccurrence& occurrence)
{
    if (!occurrence.mDeferredTag) return true;
    occurrence.mDeferredTag = nullptr;
    bool arrays = false;
    return ComputeOffsets(occurrence, OzmUInt64(occurrence.mValueCount), arrays) && !arrays;
}

void OzmIOFieldBlock::ExpandRun(OzmIOFieldEntry& entry, int index)
{
    const int run = entry.At(index).mRun;
    entry.At(index).mRun = 0;
    if (run <= 1) return;
    const int added = run - 1;
    while (entry.mCapacity - entry.mCount < added)
    {
        const int before = entry.mCapacity;
        entry.Grow();
        mRecordCapacity += OzmUInt64(entry.mCapacity - before);
    }
    OzmIOFieldOccurrence* occurrences = entry.mOccurrences;
    std::memmove(static_cast<void*>(occurrences + index + 1 + added), occurrences + index + 1,
                 sizeof(OzmIOFieldOccurrence) * size_t(entry.mCount - index - 1));
    entry.mCount += added;
    // The load matched the run's records in the window, one after the other.
    const int width = mImpl.FieldWidth();
    const bool bigEndian = mImpl.mBigEndian;
    const OzmUInt64 headerSize = OzmUInt64(3 * width + 1);
    const OzmIOFieldOccurrence& first = occurrences[index];
    OzmUInt64 position = OzmUInt64(first.mEndOffset);
    for (int i = 1; i < run; ++i)
    {
        const unsigned char* header = mWindow + (position - mWindowStart);
        const OzmUInt64 end = LoadWord(header, width, bigEndian);
        OzmIOFieldOccurrence& occurrence = occurrences[index + i];
        std::memset(static_cast<void*>(&occurrence), 0, sizeof(occurrence));
        occurrence.mValueCount = int(LoadWord(header + width, width, bigEndian));
        occurrence.mLength = LoadWord(header + 2 * width, width, bigEndian);
        occurrence.mData = header + headerSize + header[3 * width];
        occurrence.mEndOffset = OzmInt64(end);
        occurrence.mDeferredTag = first.mDeferredTag;
        occurrence.mRunMember = true;
        position = end;
    }
}

const unsigned char* OzmIOFieldBlock::NextRecordBytes(const unsigned char* record, OzmUInt64 size, const char* name,
                                                      unsigned length, OzmUInt64& nextSize) const
{
    const OzmUInt64 headerSize = OzmUInt64(3 * mImpl.FieldWidth() + 1);
    if (!mWindow || record < mWindow || OzmUInt64(record - mWindow) > mWindowSize ||
        mWindowSize - OzmUInt64(record - mWindow) < size + headerSize + length)
        return nullptr;
    const unsigned char* next = record + size;
    const OzmUInt64 at = mWindowStart + OzmUInt64(next - mWindow);
    const OzmUInt64 end = LoadWord(next, mImpl.FieldWidth(), mImpl.mBigEndian);
    if (end <= at || end - at > mWindowSize - OzmUInt64(next - mWindow) || end - at > UINT32_MAX ||
        next[headerSize - 1] != length || std::memcmp(next + headerSize, name, length) != 0)
        return nullptr;
    nextSize = end - at;
    return next;
}

const unsigned char* OzmIOFieldBlock::RecordBytes(const OzmIOFieldOccurrence& occurrence, const char* name,
                                                  unsigned length, OzmUInt64& size) const
{
    const OzmUInt64 headerSize = OzmUInt64(3 * mImpl.FieldWidth() + 1);
    if (!mImpl.mBinary || !mWindow || occurrence.mOwnsData || occurrence.mNestedOffset != 0 ||
        occurrence.mValueCount <= 0 || occurrence.mData < mWindow ||
        OzmUInt64(occurrence.mData - mWindow) < headerSize + length ||
        OzmUInt64(occurrence.mData - mWindow) > mWindowSize ||
        mWindowSize - OzmUInt64(occurrence.mData - mWindow) < occurrence.mLength)
        return nullptr;
    const unsigned char* start = occurrence.mData - length - headerSize;
    const OzmUInt64 at = mWindowStart + OzmUInt64(start - mWindow);
    size = headerSize + length + occurrence.mLength;
    if (start[headerSize - 1] != length || std::memcmp(start + headerSize, name, length) != 0 ||
        OzmUInt64(occurrence.mEndOffset) != at + size || size > UINT32_MAX)
        return nullptr;
    return start;
}

namespace {
void StoreWord(unsigned char* data, OzmUInt64 value, int width, bool bigEndian)
{
    if (width == 4)
    {
        uint32_t word = uint32_t(value);
        if (bigEndian) word = __builtin_bswap32(word);
        std::memcpy(data, &word, 4);
        return;
    }
    uint64_t word = value;
    if (bigEndian) word = __builtin_bswap64(word);
    std::memcpy(data, &word, 8);
}

// How many records from position (bytes: the window there) are equal to
// those memo kept from place on, one after the other, each ending at most
// at stop; after: where the last ends. End offsets moved with the block.
int MatchRun(OzmIORecordMemo& memo, size_t place, OzmUInt64 position, OzmUInt64 stop, const unsigned char* bytes,
             int width, bool bigEndian, OzmUInt64& after)
{
    if (place >= memo.mRecords.size() || memo.mRecords[place].mSize == 0) return 0;
    OzmIORecordMemo::Record* kept = memo.mRecords.data();
    unsigned char* keptBytes = memo.mBytes.data();
    OzmIORecordMemo::Record& first = kept[place];
    // A record that changed from the kept one most often differs in its
    // last bytes (its value): those are looked at first.
    if (first.mSize >= OzmUInt64(width) + 8 && position <= stop && first.mSize <= stop - position)
    {
        uint64_t here, there;
        std::memcpy(&here, bytes + first.mSize - 8, 8);
        std::memcpy(&there, keptBytes + first.mAt + first.mSize - 8, 8);
        if (here != there) return 0;
    }
    // The records kept from place on in one comparison, their end offsets
    // first set to those they would have here.
    const bool whole = first.mSpan <= UINT16_MAX && position <= stop && first.mSpanBytes <= stop - position;
    if (whole)
    {
        const size_t span = place + first.mSpan;
        const OzmUInt64 base = position - first.mAt;  // wraps back on adding mAt
        if (width == 4 && !bigEndian)
            for (size_t i = place; i < span; ++i)
            {
                // The usual headers: no branch per record.
                const uint32_t end = uint32_t(base + kept[i].mAt + kept[i].mSize);
                std::memcpy(keptBytes + kept[i].mAt, &end, 4);
            }
        else
            for (size_t i = place; i < span; ++i)
                StoreWord(keptBytes + kept[i].mAt, base + kept[i].mAt + kept[i].mSize, width, bigEndian);
        if (std::memcmp(bytes, keptBytes + first.mAt, first.mSpanBytes) == 0)
        {
            after = position + first.mSpanBytes;
            return int(first.mSpan);
        }
    }
    // Else as many as agree, one comparison each.
    const size_t places = std::min(memo.mRecords.size(), place + UINT16_MAX);
    OzmUInt64 at = position;
    size_t i = place;
    for (; i < places; ++i)
    {
        const OzmUInt64 size = kept[i].mSize;
        if (size == 0 || at + size > stop) break;
        const unsigned char* record = bytes + (at - position);
        if (LoadWord(record, width, bigEndian) != at + size ||
            std::memcmp(record + width, keptBytes + kept[i].mAt + width, size_t(size) - width) != 0)
            break;
        at += size;
    }
    after = at;
    const int run = int(i - place);
    // A record of the span that differed here most often differs in the
    // next block too (a value that changes from object to object): the
    // span ends before it from now on.
    if (whole && run > 0)
    {
        first.mSpan = uint32_t(run);
        first.mSpanBytes = uint32_t(at - position);
    }
    return run;
}
}  // namespace

bool OzmIOFieldBlock::Load()
{
    // The filter is this load's alone.
    const OzmIORecordFilter* filter = mImpl.mRecordFilter;
    mImpl.mRecordFilter = nullptr;
    if (!mImpl.mBinary) return LoadText();
    Reset();
    int filtered = -1;  // the entry of the filter's field, once met
    int places = 0;     // the records of that field loaded so far
    // Runs are looked for where the window holds the block and the memo was
    // kept from a file of the same record headers.
    OzmIORecordMemo* memo =
        filter && filter->mMemo && !filter->mMemo->mRecords.empty() && filter->mMemo->mWidth == mImpl.FieldWidth()
            ? filter->mMemo
            : nullptr;
    const OzmUInt64 nullSize = OzmUInt64(mImpl.NullRecordSize());
    if (mStart <= 0 || mLimit < mStart || OzmUInt64(mLimit - mStart) < nullSize) return false;
    if (!OpenWindow()) memo = nullptr;
    // Held in memory, the lists take at most the window and a pad for each
    // record with values (15 bytes at least: header, code, payload): the
    // walk that measures them is spared, and the one walk checks each
    // record as that one would.
    OzmUInt64 listBytes = 0, nullPosition = 0;
    const OzmUInt64 bound = mWindow ? mWindowSize + (mWindowSize / 15 + 1) * kListPad : 0;
    // A mapped block too large for that bound is not measured either: its
    // lists are read where they lie, and those with arrays take memory of
    // their own, list by list.
    const bool measured = !mWindow || (bound > sMaxSharedBuffer && !mWindowMapped);
    if (!measured)
        listBytes = bound <= sMaxSharedBuffer ? bound : 0;
    else if (!Measure(listBytes, nullPosition))
    {
        Reset();
        return false;
    }

    // One buffer for the block's lists when they are not too large: the
    // unused tail of the parent's, or the block's own.
    if (listBytes > 0 && listBytes <= sMaxSharedBuffer)
    {
        OzmIOFieldBlock* parent = mParent;
        if (parent && parent->mBuffer && parent->mCapacity - parent->mFill >= listBytes + kListPad)
        {
            mBuffer = parent->mBuffer + parent->mFill;
            mCapacity = parent->mCapacity - parent->mFill;
        }
        else
        {
            if (mStoreCapacity < listBytes + kListPad)
            {
                OzmMemFreeIfSet(mStore);
                mStore = nullptr;
                mStoreCapacity = 0;
                mStore = static_cast<unsigned char*>(OzmMemAlloc(size_t(listBytes + kListPad)));
                mStoreCapacity = listBytes + kListPad;
            }
            mBuffer = mStore;
            mCapacity = mStoreCapacity;
        }
    }

    const int width = mImpl.FieldWidth();
    const bool bigEndian = mImpl.mBigEndian;
    const bool large = mImpl.mType == OzmIO::BinaryLarge;
    const OzmUInt64 headerSize = OzmUInt64(3 * width + 1);
    const OzmUInt64 last = OzmUInt64(mLimit) - nullSize;
    OzmUInt64 position = OzmUInt64(mStart);
    char name[256];
    for (;;)
    {
        OzmUInt64 end, count, length;
        unsigned nameLength;
        if (position > last) break;
        if (mWindowMapped) mImpl.NoteMappedRead(position);
        if (mWindow && position >= mWindowStart && position - mWindowStart <= mWindowSize &&
            mWindowSize - (position - mWindowStart) >= headerSize)
        {
            const unsigned char* header = mWindow + (position - mWindowStart);
            if (width == 4)
            {
                end = LoadWord(header, 4, bigEndian);
                count = LoadWord(header + 4, 4, bigEndian);
                length = LoadWord(header + 8, 4, bigEndian);
            }
            else
            {
                end = LoadWord(header, 8, bigEndian);
                count = LoadWord(header + 8, 8, bigEndian);
                length = LoadWord(header + 16, 8, bigEndian);
            }
            nameLength = header[3 * width];
        }
        else if (!ReadRecordHeader(position, end, count, length, nameLength))
            break;
        if (end == 0)
        {
            // The measuring walk found the null record here; the file may
            // not change since.
            if (measured && position != nullPosition) break;
            mEnd = OzmInt64(position + nullSize);
            for (int i = 0; i < mEntries.mCount; ++i)
            {
                mEntries.mItems[i].mName = mNames + mEntries.mItems[i].mNameOffset;
                mNameLengths |= uint64_t(1) << (mEntries.mItems[i].mNameLength & 63);
            }
            mLoaded = true;
            if (mCompressedArrays > 1) StartPrefetch();
            return true;
        }
        if (!RecordFits(position, end, count, length, nameLength, last, headerSize, large)) break;
        // The name where the window holds it, else read.
        const char* held = name;
        if (mWindow && position + headerSize + nameLength <= mWindowStart + mWindowSize)
            held = reinterpret_cast<const char*>(mWindow + (position + headerSize - mWindowStart));
        else if (!ReadAt(position + headerSize, name, nameLength))
            break;
        // The entry's name byte for byte (no NUL in it) is that entry;
        // else a name reads up to its first NUL.
        int index = SameBytesEntry(held, nameLength);
        if (index < 0)
        {
            const void* zero = std::memchr(held, 0, nameLength);
            index = FindOrAdd(held, zero ? size_t(static_cast<const char*>(zero) - held) : nameLength);
        }
        if (filter && filtered < 0 && nameLength == filter->mNameLength &&
            std::memcmp(held, filter->mName, nameLength) == 0)
            filtered = index;
        OzmIOFieldEntry& entry = mEntries.mItems[index];
        if (index == filtered && memo)
        {
            // Each record ends in the window and before the block's last place.
            OzmUInt64 after = 0;
            const int run = MatchRun(*memo, size_t(places), position, std::min(mWindowStart + mWindowSize, last),
                                     mWindow + (position - mWindowStart), width, bigEndian, after);
            if (run > 0)
            {
                // One occurrence, the run's first record, stands for the run.
                OzmIOFieldOccurrence& occurrence = entry.mCount < entry.mCapacity ? entry.Append() : AppendTo(entry);
                occurrence.mData = mWindow + (position + headerSize + nameLength - mWindowStart);
                occurrence.mValueCount = int(count);
                occurrence.mLength = length;
                occurrence.mEndOffset = OzmInt64(end);
                occurrence.mDeferredTag = memo;
                occurrence.mRunMember = true;
                occurrence.mRun = uint16_t(run);
                places += run;
                position = after;
                continue;
            }
        }
        OzmIOFieldOccurrence& occurrence = entry.mCount < entry.mCapacity ? entry.Append() : AppendTo(entry);
        occurrence.mEndOffset = OzmInt64(end);
        OzmUInt64 listStart = position + headerSize + nameLength;
        if (count > 0)
        {
            occurrence.mLength = length;
            occurrence.mValueCount = int(count);
            // A list the window holds is read where it lies, unless it has
            // arrays: those are copied so that their elements are aligned.
            bool arrays = true, computed = false;
            if (mWindow && listStart >= mWindowStart && listStart - mWindowStart <= mWindowSize &&
                mWindowSize - (listStart - mWindowStart) >= length)
            {
                occurrence.mData = mWindow + (listStart - mWindowStart);
                // A list the filter knows is measured only when read.
                if (index == filtered && (occurrence.mDeferredTag = filter->mCheck(filter->mContext, places,
                                                                                   occurrence.mData, length, count)))
                    arrays = false;
                else if (!ComputeOffsets(occurrence, count, arrays))
                    break;
                computed = true;
            }
            if (arrays)
            {
                bool owned = false;
                unsigned char* list = TakeListMemory(length, owned);
                if (!list) break;
                occurrence.mData = list;
                occurrence.mOwnsData = owned;
                if (owned) mHeld = true;
                bool ok =
                    ReadAt(listStart, list, size_t(length)) && (computed || ComputeOffsets(occurrence, count, arrays));
                if (!ok)
                {
                    occurrence.Release();
                    break;
                }
            }
        }
        if (listStart + length < end) occurrence.mNestedOffset = OzmInt64(listStart + length);
        if (index == filtered) ++places;
        position = end;
    }
    Reset();
    return false;
}

void OzmIOFieldBlock::StartPrefetch()
{
    if (OzmIOArrayPrefetch::Capacity() == 0) return;
    const bool bigEndian = mImpl.mBigEndian;
    for (int e = 0; e < mEntries.GetCount(); ++e)
    {
        OzmIOFieldEntry* entry = mEntries.GetAt(e);
        for (int o = 0; o < entry->mCount; ++o)
        {
            const OzmIOFieldOccurrence& occurrence = entry->mOccurrences[o];
            for (int v = 0; v < occurrence.mValueCount; ++v)
            {
                const OzmUInt64 offset = occurrence.PayloadOffset(v);
                const char code = char(occurrence.mData[offset - 1]);
                const int elementSize = OzmIOArrayElementSize(code);
                if (elementSize == 0 || occurrence.mLength - offset < 12) continue;
                const unsigned char* header = occurrence.mData + offset;
                if (header[4] != 1) continue;
                OzmUInt64 elements = OzmLoadUnsigned(header, 4, bigEndian);
                OzmUInt64 bytes =
                    OzmLoadUnsigned(header + 8, 4, bigEndian) | (OzmLoadUnsigned(header + 5, 3, bigEndian) << 32);
                OzmUInt64 size = elements * OzmUInt64(elementSize);
                // What the read would refuse is left to it, to say why.
                if (elements > OzmUInt64(OzmIO::kMaxArrayElements) || bytes > occurrence.mLength - offset - 12 ||
                    size < OzmIOArrayPrefetch::kMinSize || size > OzmIOMaxInflatedSize(bytes))
                    continue;
                // A stream made in blocks is inflated by all threads when read.
                if (OzmIOArrayCodec::IsBlockStream(header + 12, bytes, size)) continue;
                if (!mPrefetch) mPrefetch = new OzmIOArrayPrefetch;
                if (!mPrefetch->Add(header, header + 12, bytes, size)) return;
            }
        }
    }
}

void* OzmIOFieldBlock::TakePrefetched(const unsigned char* header)
{
    return mPrefetch ? mPrefetch->Take(header) : nullptr;
}

char* OzmIOFieldBlock::GrowStringRoom(OzmIOFieldOccurrence& occurrence, size_t size)
{
    // At least twice the last: a record whose strings grow takes few pieces.
    size_t room = std::max(size, std::min(size_t(occurrence.mStringRoom) * 2, size_t(kArenaKeep)));
    occurrence.mString = static_cast<char*>(mArena.Take(room));
    occurrence.mStringRoom = room > UINT32_MAX ? 0 : uint32_t(room);
    return occurrence.mString;
}

OzmIOFieldBlock* OzmIOFieldBlock::EnterChild()
{
    OzmIOFieldOccurrence* occurrence = GetCurrentOccurrence();
    if (!occurrence || occurrence->mNestedOffset == 0) return nullptr;
    ReleaseChild();
    // The spare the last block of this field was loaded in; else a new
    // block while a slot is free; else the spare whose turn it is. A
    // field's first record and its others are told apart: a record may
    // hold an attribute's properties, say, and the next its node's.
    const uint32_t tag = mCurrentField->mHash ^ (mCurrentField->mCurrent > 0 ? 0x9E3779B9u : 0u);
    int slot = -1, free = -1;
    for (int i = 0; i < kSpares; ++i)
    {
        if (!mSpares[i])
        {
            if (free < 0) free = i;
        }
        else if (mSpareTags[i] == tag)
        {
            slot = i;
            break;
        }
    }
    if (slot < 0 && free < 0)
    {
        slot = mSpareTurn;
        mSpareTurn = (mSpareTurn + 1) % kSpares;
    }
    OzmIOFieldBlock* child;
    if (slot >= 0)
    {
        child = mSpares[slot];
        mSpares[slot] = nullptr;
        child->mStart = occurrence->mNestedOffset;
        child->mLimit = occurrence->mEndOffset;
    }
    else
        child = OzmHookNew<OzmIOFieldBlock>(mImpl, occurrence->mNestedOffset, occurrence->mEndOffset, this);
    child->mTag = tag;
    if (!child->Load())
    {
        KeepSpare(child);
        return nullptr;
    }
    mChild = child;
    return child;
}

void OzmIOFieldBlock::KeepSpare(OzmIOFieldBlock* spare)
{
    // Entering a child took a slot or found one free: there is one.
    for (int i = 0; i < kSpares; ++i)
        if (!mSpares[i])
        {
            mSpares[i] = spare;
            mSpareTags[i] = spare->mTag;
            return;
        }
    OzmHookDelete(spare);
}

void OzmIOFieldBlock::ReleaseChild()
{
    if (!mChild) return;
    // Released from the deepest up, without recursion: a file may nest as
    // deep as its bytes allow. Each child, emptied, becomes one of its
    // parent's spares.
    OzmIOFieldBlock* deepest = mChild;
    while (deepest->mChild) deepest = deepest->mChild;
    while (deepest != this)
    {
        OzmIOFieldBlock* parent = deepest->mParent;
        parent->mChild = nullptr;
        deepest->Reset();
        deepest->Trim();
        parent->KeepSpare(deepest);
        deepest = parent;
    }
}

void OzmIOFieldBlock::Rewind()
{
    ReleaseChild();
    mCurrentField = nullptr;
    for (int i = 0; i < mEntries.mCount; ++i)
    {
        OzmIOFieldEntry* entry = mEntries.GetAt(i);
        entry->mCurrent = 0;
        for (int j = 0; j < entry->GetCount(); ++j) entry->At(j).mCursor = 0;
    }
}

bool OzmIOFieldBlock::FindFirstField(OzmIOImpl& impl, OzmInt64 position, const char* name, OzmInt64& nestedStart,
                                     OzmInt64& recordEnd, OzmInt64& after)
{
    if (!impl.mBinary)
    {
        // The nested block's text runs to its closing brace; section 0 of
        // a text file starts at the beginning, so the position stays.
        recordEnd = impl.mFileSize;
        after = position;
        return FindFirstFieldText(impl, position, name, nestedStart);
    }
    int width = impl.FieldWidth();
    unsigned char header[25];
    char found[256];
    if (!impl.Seek(position) || !impl.ReadExact(header, size_t(3 * width + 1))) return false;
    OzmUInt64 end = OzmLoadUnsigned(header, width, impl.mBigEndian);
    OzmUInt64 length = OzmLoadUnsigned(header + 2 * width, width, impl.mBigEndian);
    unsigned nameLength = header[3 * width];
    if (!impl.ReadExact(found, nameLength)) return false;
    found[nameLength] = 0;
    if (std::strlen(name) != nameLength || std::memcmp(found, name, nameLength) != 0) return false;
    OzmUInt64 listEnd = OzmReadAddSaturated(OzmUInt64(position) + OzmUInt64(3 * width + 1) + nameLength, length);
    if (end <= OzmUInt64(position) || listEnd >= end || end > OzmUInt64(impl.mFileSize)) return false;
    nestedStart = OzmInt64(listEnd);
    recordEnd = OzmInt64(end);
    after = OzmInt64(end);
    // A null record right after it closes a plain top level (enciphered files).
    if (impl.Seek(OzmInt64(end)) && impl.ReadExact(header, size_t(width)) &&
        OzmLoadUnsigned(header, width, impl.mBigEndian) == 0)
        after = OzmInt64(end) + impl.NullRecordSize();
    return true;
}

// --- Text blocks ---------------------------------------------------------------

bool OzmIOFieldBlock::LoadText()
{
    Reset();
    OzmIOLoadBlockText(mImpl, mStart, false, mText, &mMarkers);
    OzmIOTokenizer tokenizer(mText.Data(), mText.Size());
    int entry = -1;
    int nextMarker = 0;
    // The last token was an array count still waiting for its data marker.
    bool arrayPending = false;
    auto startOccurrence = [&](const char* name) {
        entry = FindOrAdd(name, std::strlen(name));
        AppendTo(mEntries.mItems[entry]).mFirstToken = mTokenCount;
        arrayPending = false;
    };
    for (;;)
    {
        OzmIOTextToken token;
        tokenizer.Next(token);
        if (token.mKind == OzmIOTextToken::eEnd) break;
        if (token.mKind == OzmIOTextToken::eName)
        {
            startOccurrence(token.mText);
            continue;
        }
        // A marker the loader did not put in is text of the file: ignored.
        if (token.mKind == OzmIOTextToken::eMarker)
        {
            if (nextMarker >= mMarkers.GetCount() || token.mMarker != mMarkers.GetAt(nextMarker)) continue;
            ++nextMarker;
        }
        // Values before the first name belong to a field with the empty name.
        if (entry < 0) startOccurrence("");
        OzmIOFieldEntry& current = mEntries.mItems[entry];
        OzmIOFieldOccurrence& occurrence = current.At(current.GetCount() - 1);
        if (token.mKind == OzmIOTextToken::eValue)
        {
            if (occurrence.mValueCount == INT_MAX) continue;
            GrowFor(mTokens, mTokenCount, mTokenCapacity);
            OzmUInt64 at = OzmUInt64(token.mText - mText.Data());
            mTokens[mTokenCount++] = token.mQuoted ? at | kQuotedToken : at;
            ++occurrence.mValueCount;
            arrayPending = !token.mQuoted && token.mText[0] == '*';
            continue;
        }
        if (arrayPending)
        {
            GrowFor(mArrays, mArrayCount, mArrayCapacity);
            mArrays[mArrayCount++] = {mTokenCount - 1, token.mMarker};
            arrayPending = false;
        }
        else
        {
            occurrence.mNestedOffset = token.mMarker;
        }
    }
    for (int i = 0; i < mEntries.mCount; ++i)
    {
        mEntries.mItems[i].mName = mNames + mEntries.mItems[i].mNameOffset;
        mNameLengths |= uint64_t(1) << (mEntries.mItems[i].mNameLength & 63);
    }
    mLoaded = true;
    return true;
}

const char* OzmIOFieldBlock::TokenText(const OzmIOFieldOccurrence& occurrence, int index, bool* quoted) const
{
    OzmUInt64 token = mTokens[occurrence.mFirstToken + OzmUInt64(index)];
    if (quoted) *quoted = (token & kQuotedToken) != 0;
    return mText.Data() ? mText.Data() + (token & ~kQuotedToken) : "";
}

OzmInt64 OzmIOFieldBlock::ArrayOffset(const OzmIOFieldOccurrence& occurrence, int index) const
{
    OzmUInt64 wanted = occurrence.mFirstToken + OzmUInt64(index);
    OzmUInt64 low = 0, high = mArrayCount;
    while (low < high)
    {
        OzmUInt64 middle = low + (high - low) / 2;
        if (mArrays[middle].mToken < wanted)
            low = middle + 1;
        else
            high = middle;
    }
    return low < mArrayCount && mArrays[low].mToken == wanted ? mArrays[low].mOffset : 0;
}

bool OzmIOFieldBlock::FindFirstFieldText(OzmIOImpl& impl, OzmInt64 position, const char* name, OzmInt64& nestedStart)
{
    OzmIOTextBuffer text;
    OzmArray<OzmInt64> markers;
    OzmIOLoadBlockText(impl, position, true, text, &markers);
    OzmIOTokenizer tokenizer(text.Data(), text.Size());
    bool named = false;
    for (;;)
    {
        OzmIOTextToken token;
        tokenizer.Next(token);
        switch (token.mKind)
        {
        case OzmIOTextToken::eEnd:
            return false;
        case OzmIOTextToken::eName:
            // A second name before the marker: the first field has no block.
            if (named || std::strcmp(token.mText, name) != 0) return false;
            named = true;
            break;
        case OzmIOTextToken::eMarker:
            if (markers.GetCount() == 0 || token.mMarker != markers.GetAt(0)) break;
            if (!named) return false;
            nestedStart = token.mMarker;
            return true;
        case OzmIOTextToken::eValue:
            break;
        }
    }
}
