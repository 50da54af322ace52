#pragma once
// The loader of the native codec: one nesting level of a file held in
// memory as named fields, each with its occurrences (records) in file
// order. Values are decoded only when asked for (OzmIO's read operations).
// A binary block keeps the records' property lists; a text block keeps its
// text with every value token cut out in place.

#include <cstdint>

#include "base/hook_new.h"
#include "base/name_set.h"
#include "base/ozm_array.h"
#include "base/ozm_types.h"
#include "fileio/native/ozm_io_ascii.h"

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
    // Payload offsets: inline for small records, else a table of mValueCount.
    uint8_t mInlineOffsets[kInlineOffsets];
    OzmUInt64* mOffsets;
    OzmUInt64 mFirstToken;   // text blocks: index of the first value token
    OzmInt64 mNestedOffset;  // 0 when the record has no nested block
    OzmInt64 mEndOffset;
    // The last string, raw value or array decoded from this record.
    void* mScratch;
    size_t mScratchSize;

    OzmUInt64 PayloadOffset(int index) const { return mOffsets ? mOffsets[index] : mInlineOffsets[index]; }
    // Payload offset of the value at the cursor, or false at the end.
    bool AtCursor(OzmUInt64& offset, char& code) const;
    // A scratch area of at least size bytes, aligned for any element.
    void* Scratch(size_t size);
    // Makes block (from OzmMemAlloc, size bytes) the scratch area.
    void* Adopt(void* block, size_t size);
    void Release();
};

// One field name of a block.
struct OzmIOFieldEntry
{
    const char* mName;  // the block's copy of the name
    OzmIOFieldOccurrence* mOccurrences;
    int mCount;
    int mCapacity;
    int mCurrent;  // occurrence being read

    int GetCount() const { return mCount; }
    OzmIOFieldOccurrence& At(int index) { return mOccurrences[index]; }
    void Add(const OzmIOFieldOccurrence& occurrence);
    void Release();
};

class OzmIOFieldBlock : public OzmHookAllocated
{
public:
    // Property lists of a block whose records together span more than this
    // (262,144,000 bytes) take one allocation each instead of a shared
    // buffer. Tests lower it to reach that road with small files.
    static OzmUInt64 sMaxSharedBuffer;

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
    OzmIOFieldEntry* GetCurrentField() const { return mCurrentField; }
    void SetCurrentField(OzmIOFieldEntry* entry) { mCurrentField = entry; }
    OzmIOFieldOccurrence* GetCurrentOccurrence() const;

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

private:
    OzmIOFieldBlock(const OzmIOFieldBlock&) = delete;
    OzmIOFieldBlock& operator=(const OzmIOFieldBlock&) = delete;

    bool LoadText();
    static bool FindFirstFieldText(OzmIOImpl& impl, OzmInt64 position, const char* name, OzmInt64& nestedStart);
    OzmIOFieldEntry* FindOrAdd(const char* name);
    bool Measure(OzmUInt64& listBytes, OzmUInt64& nullPosition);
    bool ReadRecordHeader(OzmUInt64 position, OzmUInt64& end, OzmUInt64& count, OzmUInt64& length,
                          unsigned& nameLength);
    bool ComputeOffsets(OzmIOFieldOccurrence& occurrence, OzmUInt64 count);
    unsigned char* TakeListMemory(OzmUInt64 size, bool& owned);
    // Hands the block's larger compressed arrays to the pool's threads.
    void StartPrefetch();
    void Clear();

    OzmIOImpl& mImpl;
    OzmInt64 mStart;
    OzmInt64 mLimit;
    OzmInt64 mEnd;
    OzmNameSet mFields;
    OzmArray<OzmIOFieldEntry*> mEntries;
    OzmIOFieldEntry* mCurrentField;
    unsigned char* mBuffer;
    OzmUInt64 mCapacity;
    OzmUInt64 mFill;
    bool mOwnsBuffer;
    bool mLoaded;
    OzmIOFieldBlock* mParent;
    OzmIOFieldBlock* mChild;
    // Compressed arrays among the loaded records, and those being inflated
    // ahead of their reads.
    int mCompressedArrays = 0;
    OzmIOArrayPrefetch* mPrefetch = nullptr;
    // The buffer of a released child, kept for the next child: walking
    // sibling blocks then takes no new memory.
    unsigned char* mSpare;
    OzmUInt64 mSpareCapacity;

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
    OzmIOTextBuffer mSpareText;  // a released child's text, kept for the next one
    OzmArray<OzmInt64> mMarkers;  // the nested blocks the loader found, in order
    OzmUInt64* mTokens;
    OzmUInt64 mTokenCount;
    OzmUInt64 mTokenCapacity;
    ArrayMarker* mArrays;
    OzmUInt64 mArrayCount;
    OzmUInt64 mArrayCapacity;
};
