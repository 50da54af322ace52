#pragma once
// The loader of the native codec: one nesting level of a file held in
// memory as named fields, each with its occurrences (records) in file
// order. Values are decoded only when asked for (OzmIO's read operations).
// A binary block keeps the records' property lists; a text block keeps its
// text with every value token cut out in place.
//
// Blocks entered one after the other (a "Properties70" block per object)
// load into one child object whose tables, buffers and arena are emptied,
// not freed, so walking the records of a file takes no memory per record.
// A small binary block is read in one piece and parsed in memory, and the
// blocks nested in it are parsed from that same piece.

#include <cstdint>
#include <cstring>

#include "base/hook_new.h"
#include "base/ozm_array.h"
#include "base/ozm_types.h"
#include "fileio/native/codec/ozm_io_ascii.h"

class OzmIOArrayPrefetch;
class OzmIOImpl;

// One record: its property list and where each value's payload starts.
struct OzmIOFieldOccurrence
{
    static constexpr int kInlineOffsets = 8;

    const unsigned char* mData;  // the property list
    OzmUInt64 mLength;           // its byte length
    int mValueCount;
    int mCursor;
    bool mOwnsData;
    // Payload offsets: inline for small records, else a table of
    // mValueCount in the block's arena.
    uint8_t mInlineOffsets[kInlineOffsets];
    uint32_t mStringRoom;  // the bytes mString may hold; 0 when none
    // Values all of one fixed-size code, back to back: each takes this
    // many bytes and no table is kept; 0 otherwise. With mPeriod above 1,
    // the bytes of a run of mPeriod fixed-size values that the list repeats,
    // the run's offsets in mInlineOffsets.
    uint32_t mStride;
    uint8_t mPeriod;
    // A record of a run a record filter's memo knew (see
    // OzmIORecordMemo). A run loads as one occurrence, its first record,
    // that holds the run's length; OzmIOFieldBlock::ExpandRun gives each
    // record its own (mRun 0 then).
    bool mRunMember;
    uint16_t mRun;
    OzmUInt64* mOffsets;
    OzmUInt64 mFirstToken;   // text blocks: index of the first value token
    OzmInt64 mNestedOffset;  // 0 when the record has no nested block
    OzmInt64 mEndOffset;
    // The last raw value or array decoded from this record.
    void* mScratch;
    size_t mScratchSize;
    // The last string decoded from this record, in the block's arena.
    char* mString;
    // What a record filter tagged the record with; its offsets are not
    // measured until OzmIOFieldBlock::CompleteDeferred. Null otherwise.
    const void* mDeferredTag;

    OzmUInt64 PayloadOffset(int index) const
    {
        if (mStride && mPeriod > 1)
            return OzmUInt64(unsigned(index) / mPeriod) * mStride + mInlineOffsets[unsigned(index) % mPeriod];
        return mStride ? 1 + OzmUInt64(index) * mStride : mOffsets ? mOffsets[index] : mInlineOffsets[index];
    }
    // Payload offset of the value at the cursor, or false at the end.
    bool AtCursor(OzmUInt64& offset, char& code) const
    {
        if (mCursor < 0 || mCursor >= mValueCount) return false;
        offset = PayloadOffset(mCursor);
        code = char(mData[offset - 1]);
        return true;
    }
    // A scratch area of at least size bytes, aligned for any element.
    void* Scratch(size_t size);
    // Makes block (from OzmMemAlloc, size bytes) the scratch area.
    void* Adopt(void* block, size_t size);
    void Release();
};

// One field name of a block. Entries live in their block's table and keep
// their occurrence tables when the block is loaded again.
struct OzmIOFieldEntry
{
    const char* mName;  // the block's copy of the name
    OzmIOFieldOccurrence* mOccurrences;
    int mCount;
    int mCapacity;
    int mCurrent;  // occurrence being read
    // Where the name lies in the block's name store, its length and hash,
    // and its slot in the block's name index.
    OzmUInt64 mNameOffset;
    OzmUInt64 mNameLength;
    uint32_t mHash;
    uint32_t mSlot;

    int GetCount() const { return mCount; }
    OzmIOFieldOccurrence& At(int index) { return mOccurrences[index]; }
    // A new occurrence at the end, all zero.
    OzmIOFieldOccurrence& Append()
    {
        if (mCount == mCapacity) Grow();
        OzmIOFieldOccurrence& occurrence = mOccurrences[mCount++];
        std::memset(static_cast<void*>(&occurrence), 0, sizeof(occurrence));
        return occurrence;
    }
    // Room for one more occurrence.
    void Grow();
    // Releases what the occurrences hold and empties the entry; the table
    // stays for the next load.
    void Reset();
    void Release();
};

// Memory handed out in pieces and taken back all at once when its block
// is loaded again or released: the offset tables of large records and the
// strings decoded from the block's records.
class OzmIOBlockArena
{
public:
    OzmIOBlockArena() = default;
    ~OzmIOBlockArena() { Release(); }
    OzmIOBlockArena(const OzmIOBlockArena&) = delete;
    OzmIOBlockArena& operator=(const OzmIOBlockArena&) = delete;

    // size bytes aligned to 8; never null.
    void* Take(size_t size);
    // Everything handed out is given back; a small last chunk stays.
    void Reset();
    void Release();

private:
    struct Chunk
    {
        Chunk* mPrevious;
        size_t mSize;  // bytes after the header
    };
    Chunk* mLast = nullptr;
    size_t mUsed = 0;  // bytes of mLast handed out
};

class OzmIOFieldBlock : public OzmHookAllocated
{
public:
    // Property lists of a block whose records together span more than this
    // (262,144,000 bytes) take one allocation each instead of a shared
    // buffer. Tests lower it to reach that road with small files.
    static OzmUInt64 sMaxSharedBuffer;
    // A binary block whose bytes (its records and their nested blocks) span
    // at most this many is read from the file in one piece and parsed in
    // memory, and so are the blocks nested in it. Tests set it to 0 to read
    // every header from the stream.
    static OzmUInt64 sMaxWindow;

    // limit: the first position the block may not reach (its parent
    // record's end, or the file's size for a section's top level).
    OzmIOFieldBlock(OzmIOImpl& impl, OzmInt64 start, OzmInt64 limit, OzmIOFieldBlock* parent);
    ~OzmIOFieldBlock();

    // Reads the block's records; false (and the block stays empty) on any
    // inconsistency of the file.
    bool Load();
    bool IsLoaded() const { return mLoaded; }
    // The first position after the null record that ends the block.
    OzmInt64 GetEndPosition() const { return mEnd; }

    OzmIOFieldEntry* Find(const char* name) const;
    // The entries in the order of their first records (names unique
    // without regard to ASCII case).
    int GetEntryCount() const { return mEntries.mCount; }
    OzmIOFieldEntry* GetEntry(int index) const { return mEntries.GetAt(index); }
    OzmIOFieldEntry* GetCurrentField() const { return mCurrentField; }
    void SetCurrentField(OzmIOFieldEntry* entry) { mCurrentField = entry; }
    OzmIOFieldOccurrence* GetCurrentOccurrence() const
    {
        OzmIOFieldEntry* entry = mCurrentField;
        if (!entry || entry->mCurrent < 0 || entry->mCurrent >= entry->GetCount()) return nullptr;
        return &entry->At(entry->mCurrent);
    }

    OzmIOFieldBlock* GetParent() const { return mParent; }
    OzmIOFieldBlock* GetChild() const { return mChild; }
    // Enters the nested block of the current occurrence: loaded, it becomes
    // the child; null when there is none or it cannot be loaded.
    OzmIOFieldBlock* EnterChild();
    void ReleaseChild();
    // Current field none, every field back to its first occurrence.
    void Rewind();
    // The inflated bytes of the compressed array whose header is at header
    // when they were made ahead (OzmIOArrayPrefetch::Take); else null.
    void* TakePrefetched(const unsigned char* header);

    // Measures the offsets of occurrence, one of this block's, when a
    // record filter left them; false when its values do not fit its list.
    bool CompleteDeferred(OzmIOFieldOccurrence& occurrence);
    // The occurrence at index of entry, one of this block's standing for a
    // run of records, is replaced by one occurrence per record.
    void ExpandRun(OzmIOFieldEntry& entry, int index);
    // The whole bytes of the record that follows the one of size bytes at
    // record in the block's window, when it lies there too and is named
    // name exactly (length bytes); else null.
    const unsigned char* NextRecordBytes(const unsigned char* record, OzmUInt64 size, const char* name, unsigned length,
                                         OzmUInt64& nextSize) const;
    // The whole bytes of occurrence, one of this block's, when they lie in
    // memory and it names name exactly (length bytes) and has no nested
    // block; else null.
    const unsigned char* RecordBytes(const OzmIOFieldOccurrence& occurrence, const char* name, unsigned length,
                                     OzmUInt64& size) const;

    // Some occurrence of the block took memory of its own (a scratch
    // area): emptying the block then walks its records to free it.
    void NoteHeld() { mHeld = true; }

    // Room for a string of size bytes decoded from occurrence, one of this
    // block's: the occurrence's last string gives way to it.
    char* StringRoom(OzmIOFieldOccurrence& occurrence, size_t size)
    {
        return occurrence.mString && occurrence.mStringRoom >= size ? occurrence.mString
                                                                    : GrowStringRoom(occurrence, size);
    }

    // Reads the record header at position: end offset, name; true when the
    // record is named name exactly and has a nested block. nestedStart is
    // where that block begins, after the end of the record (past a null
    // record that directly follows it). In a text file: true when the first
    // name of the text at position is name and a block follows it; after
    // is then position itself (the section starts there).
    static bool FindFirstField(OzmIOImpl& impl, OzmInt64 position, const char* name, OzmInt64& nestedStart,
                               OzmInt64& recordEnd, OzmInt64& after);

    // Text blocks: value index of occurrence as text (quoted tells whether
    // it was written between double quotes), and where the data of an
    // array value lies (0 when it has none).
    const char* TokenText(const OzmIOFieldOccurrence& occurrence, int index, bool* quoted = nullptr) const;
    OzmInt64 ArrayOffset(const OzmIOFieldOccurrence& occurrence, int index) const;

    // The file's bytes [start, end) where the block's window holds them; null otherwise.
    const unsigned char* WindowBytes(OzmInt64 start, OzmInt64 end) const
    {
        if (!mWindow || start < 0 || end < start || OzmUInt64(start) < mWindowStart) return nullptr;
        const OzmUInt64 at = OzmUInt64(start) - mWindowStart;
        return at <= mWindowSize && mWindowSize - at >= OzmUInt64(end - start) ? mWindow + at : nullptr;
    }

private:
    OzmIOFieldBlock(const OzmIOFieldBlock&) = delete;
    OzmIOFieldBlock& operator=(const OzmIOFieldBlock&) = delete;

    // The block's field entries in the order of their first records. The
    // table, the entries' occurrence tables and the name index keep their
    // memory from one load to the next.
    struct EntryTable
    {
        OzmIOFieldEntry* mItems = nullptr;
        int mCount = 0;
        int mCapacity = 0;
        int GetCount() const { return mCount; }
        OzmIOFieldEntry* GetAt(int index) const { return mItems + index; }
    };

    char* GrowStringRoom(OzmIOFieldOccurrence& occurrence, size_t size);
    bool LoadText();
    static bool FindFirstFieldText(OzmIOImpl& impl, OzmInt64 position, const char* name, OzmInt64& nestedStart);
    // The index of the entry of name (length bytes, no NUL among them),
    // added when absent.
    int FindOrAdd(const char* name, size_t length);
    int FindIndex(const char* name, size_t length, uint32_t hash) const;
    void IndexEntry(int index);
    // The entries past the loaded ones that the last load left indexed
    // are dropped: the names loaded so far no longer follow that load's.
    void ForgetKept();
    // A new occurrence at the end of entry's.
    OzmIOFieldOccurrence& AppendTo(OzmIOFieldEntry& entry);
    // The entry a record named exactly length bytes of name (the last
    // record's, or the one the last load had next) takes; -1 when neither
    // is named so.
    int SameBytesEntry(const char* name, unsigned length);
    // The entry the last load had next, when named exactly so; -1 otherwise.
    int TakeKept(const char* name, size_t length);
    bool OpenWindow();
    // size bytes of the file at position: from the window when it holds
    // them, else from the stream.
    bool ReadAt(OzmUInt64 position, void* out, size_t size);
    // Whether a record's header fits the rules of its block: it ends after
    // its own header and list, at or before last, and holds no more values
    // than its list can.
    bool CheckRecord(OzmUInt64 position, OzmUInt64 end, OzmUInt64 count, OzmUInt64 length, unsigned nameLength,
                     OzmUInt64 last) const;
    // The bytes the lists of the block's records take, each with its pad,
    // and where the null record that ends the block lies.
    bool Measure(OzmUInt64& listBytes, OzmUInt64& nullPosition);
    bool ReadRecordHeader(OzmUInt64 position, OzmUInt64& end, OzmUInt64& count, OzmUInt64& length,
                          unsigned& nameLength);
    // The payload offsets of occurrence's list; arrays tells whether it
    // holds any.
    bool ComputeOffsets(OzmIOFieldOccurrence& occurrence, OzmUInt64 count, bool& arrays);
    // True, with the run kept, when a long list repeats one short run of
    // fixed-size values (a key list): no table of offsets is needed.
    static bool FindRepeatedRun(OzmIOFieldOccurrence& occurrence, OzmUInt64 count);
    unsigned char* TakeListMemory(OzmUInt64 size, bool& owned);
    // Hands the block's larger compressed arrays to the pool's threads.
    void StartPrefetch();
    // Empties the block for a new load; memory stays for it.
    void Reset();
    // Takes an emptied child as a spare.
    void KeepSpare(OzmIOFieldBlock* spare);
    // After Reset: frees the tables a block of many records grew, so that a
    // spare keeps only what loading small blocks needs.
    void Trim();
    // Empties the block and frees its memory.
    void Clear();

    OzmIOImpl& mImpl;
    OzmInt64 mStart;
    OzmInt64 mLimit;
    OzmInt64 mEnd;
    EntryTable mEntries;
    char* mNames;  // the entries' names, each NUL terminated
    OzmUInt64 mNamesSize;
    OzmUInt64 mNamesCapacity;
    uint32_t* mIndex;         // entry index + 1 by name hash; 0 is a free slot
    uint32_t mIndexCapacity;  // a power of two, or 0
    OzmIOFieldEntry* mCurrentField;
    mutable OzmIOFieldEntry* mLastFound;  // the entry Find gave last
    int mLastAdded;                       // the entry of the last record loaded
    // Bit (length % 64) set for the name length of each loaded entry.
    uint64_t mNameLengths = 0;
    // Entries of earlier loads kept with their names, hashes and index
    // slots: sibling blocks mostly repeat the names of the last one in
    // the same order, and a name that matches the kept entry at its place
    // takes it without a lookup. Their names are unique.
    int mKept;
    // The occurrence tables' capacities together.
    OzmUInt64 mRecordCapacity;
    bool mHeld;
    OzmIOBlockArena mArena;
    // The property lists: mBuffer is mStore, or the unused tail of the
    // parent's buffer; mFill is how much of it the lists take.
    unsigned char* mBuffer;
    OzmUInt64 mCapacity;
    OzmUInt64 mFill;
    unsigned char* mStore;
    OzmUInt64 mStoreCapacity;
    bool mLoaded;
    OzmIOFieldBlock* mParent;
    OzmIOFieldBlock* mChild;
    // Released children, emptied, kept for the next children with their
    // memory: walking sibling blocks then takes no new memory. Each is
    // tagged with the field it was entered from (its name's hash, and
    // whether from its first record), so that the next block of that
    // field finds the names of the last one. Spares hold spares of their
    // own.
    static constexpr int kSpares = 8;
    OzmIOFieldBlock* mSpares[kSpares];
    uint32_t mSpareTags[kSpares];
    int mSpareTurn;  // the slot given up next when all are taken
    uint32_t mTag;   // this block's, as a spare
    // The file's bytes [mWindowStart, mWindowStart + mWindowSize) in
    // memory: mWindowStore, or the window of an ancestor that holds them.
    const unsigned char* mWindow;
    OzmUInt64 mWindowStart;
    OzmUInt64 mWindowSize;
    // The window lies in the mapped file (OzmIOImpl::mMapped).
    bool mWindowMapped = false;
    unsigned char* mWindowStore;
    OzmUInt64 mWindowCapacity;
    // Where the stream stands after the last read of this block, so that
    // reads in a row need no seek; -1 when unknown.
    OzmInt64 mStreamAt;
    // Compressed arrays among the loaded records, and those being inflated
    // ahead of their reads.
    int mCompressedArrays = 0;
    OzmIOArrayPrefetch* mPrefetch = nullptr;

    // Text blocks. A token is its offset in mText, the top bit set when it
    // was quoted. An array value's data is found through mArrays, sorted by
    // token index: each array has its own position marker, so a field with
    // two arrays, or an array and a nested block, reads each from its own.
    struct ArrayMarker
    {
        OzmUInt64 mToken;
        OzmInt64 mOffset;
    };
    static constexpr OzmUInt64 kQuotedToken = OzmUInt64(1) << 63;
    OzmIOTextBuffer mText;
    OzmArray<OzmInt64> mMarkers;  // the nested blocks the loader found, in order
    OzmUInt64* mTokens;
    OzmUInt64 mTokenCount;
    OzmUInt64 mTokenCapacity;
    ArrayMarker* mArrays;
    OzmUInt64 mArrayCount;
    OzmUInt64 mArrayCapacity;
};
