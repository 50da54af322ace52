/*
 * Loads one nesting level of a file into named fields and hands out its values by position,
 * without decoding them. Load walks a binary block twice, first over the headers to check them and
 * size the memory, then to read the lists and index their values; a text block is tokenized in
 * place instead. EnterChild loads the block under the current occurrence, with one child at a time
 * per block. Children borrow memory from their parent, so a child has to go before its parent's
 * buffer does, and ReleaseChild and Clear keep that order.
 */
#include "fileio/native/ozm_io_field_block.h"

#include <climits>
#include <cstring>

#include "base/alloc.h"
#include "fileio/native/ozm_io_compressor.h"
#include "fileio/native/ozm_io_impl.h"

namespace {
// Where a list starts in memory relative to an 8-byte boundary, so that the
// elements of an array that opens the list (type code and 12-byte header
// first) are aligned and can be handed out without a copy.
constexpr OzmUInt64 kListSkew = 3;
// With a list starting at 3, the code of an opening array is at 3, its header at 4 to 15 and its
// elements at 16, a multiple of 8. Moving a list to such a start costs at most 7 bytes, which this
// pad covers.
constexpr OzmUInt64 kListPad = 8;

// Sizes come from the file. A sum that wrapped round would look small and pass the range checks,
// while one stuck at the maximum fails them.
OzmUInt64 AddSaturated(OzmUInt64 a, OzmUInt64 b)
{
    return a > UINT64_MAX - b ? UINT64_MAX : a + b;
}

// Room for one more element in a table grown by doubling.
template <class T>
void GrowFor(T*& table, OzmUInt64 count, OzmUInt64& capacity)
{
    // Capacity goes 64, 128, 256 and so on. The table may move, so pointers into it do not outlast
    // a call.
    if (count < capacity) return;
    OzmUInt64 grown = capacity < 64 ? 64 : capacity * 2;
    table = static_cast<T*>(OzmMemRealloc(table, OzmMemCheckedSize(size_t(grown), sizeof(T))));
    capacity = grown;
}
}  // namespace

bool OzmIOFieldOccurrence::AtCursor(OzmUInt64& offset, char& code) const
{
    if (mCursor < 0 || mCursor >= mValueCount) return false;
    // The stored offset points just past the type code, so the code is the byte before it.
    offset = PayloadOffset(mCursor);
    code = char(mData[offset - 1]);
    return true;
}

void* OzmIOFieldOccurrence::Scratch(size_t size)
{
    // The area only grows, and its old contents are dropped when it does. A pointer from an
    // earlier call is therefore good only until the next decode from the same record.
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
    // The record owns block from here on and frees it at the next Adopt, a larger Scratch request
    // or Release.
    OzmMemFreeIfSet(mScratch);
    mScratch = block;
    mScratchSize = size;
    return block;
}

void OzmIOFieldOccurrence::Release()
{
    // mData lies kListSkew bytes into its allocation, so the block's real start is that much
    // lower. Lists in a shared buffer have mOwnsData false and go with the buffer.
    if (mOwnsData && mData) OzmMemFree(const_cast<unsigned char*>(mData) - kListSkew);
    OzmMemFreeIfSet(mOffsets);
    OzmMemFreeIfSet(mScratch);
    std::memset(this, 0, sizeof(*this));
}

OzmUInt64 OzmIOFieldBlock::sMaxSharedBuffer = 262144000;

// Copies the record bit by bit, so the memory it owns passes to the entry and the caller must not
// release its own copy. Growing (4, 8, 16 and so on) can move the earlier records, which makes
// pointers obtained from At stale.
void OzmIOFieldEntry::Add(const OzmIOFieldOccurrence& occurrence)
{
    if (mCount == mCapacity)
    {
        int capacity = mCapacity < 4 ? 4 : (mCapacity > INT_MAX / 2 ? INT_MAX : mCapacity * 2);
        mOccurrences = static_cast<OzmIOFieldOccurrence*>(
            OzmMemRealloc(mOccurrences, OzmMemCheckedSize(size_t(capacity), sizeof(OzmIOFieldOccurrence))));
        mCapacity = capacity;
    }
    mOccurrences[mCount++] = occurrence;
}

void OzmIOFieldEntry::Release()
{
    for (int i = 0; i < mCount; ++i) mOccurrences[i].Release();
    OzmMemFreeIfSet(mOccurrences);
    mOccurrences = nullptr;
    mCount = mCapacity = 0;
}

OzmIOFieldBlock::OzmIOFieldBlock(OzmIOImpl& impl, OzmInt64 start, OzmInt64 limit, OzmIOFieldBlock* parent)
    : mImpl(impl), mStart(start), mLimit(limit), mEnd(0), mFields(20, false), mCurrentField(nullptr), mBuffer(nullptr),
      mCapacity(0), mFill(0), mOwnsBuffer(false), mLoaded(false), mParent(parent), mChild(nullptr), mSpare(nullptr),
      mSpareCapacity(0), mTokens(nullptr), mTokenCount(0), mTokenCapacity(0), mArrays(nullptr), mArrayCount(0),
      mArrayCapacity(0)
{}

// Clear keeps the spare buffer and the two token tables so that a block can be loaded again
// without new memory; they are freed only here.
OzmIOFieldBlock::~OzmIOFieldBlock()
{
    Clear();
    OzmMemFreeIfSet(mSpare);
    OzmMemFreeIfSet(mTokens);
    OzmMemFreeIfSet(mArrays);
}

void OzmIOFieldBlock::Clear()
{
    // Goes first, because the child's lists may lie in the unused tail of this block's buffer.
    ReleaseChild();
    // Its jobs read the lists released below.
    delete mPrefetch;
    mPrefetch = nullptr;
    mCompressedArrays = 0;
    for (int i = 0; i < mEntries.GetCount(); ++i)
    {
        OzmIOFieldEntry* entry = mEntries.GetAt(i);
        entry->Release();
        OzmHookDelete(entry);
    }
    mEntries.Clear();
    mFields.Clear();
    mCurrentField = nullptr;
    // A borrowed buffer belongs to the parent and is only forgotten here.
    if (mOwnsBuffer) OzmMemFreeIfSet(mBuffer);
    mBuffer = nullptr;
    mCapacity = mFill = 0;
    mOwnsBuffer = false;
    mLoaded = false;
    mText.Clear();
    mTokenCount = 0;
    mArrayCount = 0;
}

// Reads three numbers of the file's field width and one byte of name length; a width of 8 gives 25
// bytes, the size of header. The file position is left at the name, and Load relies on that to
// read name and list without seeking again.
bool OzmIOFieldBlock::ReadRecordHeader(OzmUInt64 position, OzmUInt64& end, OzmUInt64& count, OzmUInt64& length,
                                       unsigned& nameLength)
{
    int width = mImpl.FieldWidth();
    unsigned char header[25];
    if (!mImpl.Seek(OzmInt64(position)) || !mImpl.ReadExact(header, size_t(3 * width + 1))) return false;
    end = OzmIOLoadUnsigned(header, width, mImpl.mBigEndian);
    count = OzmIOLoadUnsigned(header + width, width, mImpl.mBigEndian);
    length = OzmIOLoadUnsigned(header + 2 * width, width, mImpl.mBigEndian);
    nameLength = header[3 * width];
    return true;
}

// Follows the records from end to end, reading headers only, up to the null record whose end is 0.
// Adds up the room the lists need and finds where the null record is, so that Load can allocate
// once. Returns false as soon as a record does not fit its surroundings.
bool OzmIOFieldBlock::Measure(OzmUInt64& listBytes, OzmUInt64& nullPosition)
{
    OzmUInt64 headerSize = OzmUInt64(3 * mImpl.FieldWidth() + 1);
    OzmUInt64 nullSize = OzmUInt64(mImpl.NullRecordSize());
    if (mStart <= 0 || mLimit < mStart || OzmUInt64(mLimit - mStart) < nullSize) return false;
    // Every record and the closing null record lie before the limit.
    OzmUInt64 last = OzmUInt64(mLimit) - nullSize;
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
        // Each record ends after its own header and before the limit; the
        // next one follows it, so offsets rise and the walk ends.
        OzmUInt64 body = AddSaturated(AddSaturated(headerSize, nameLength), length);
        // With a 13-byte header, a 4-byte name and a 20-byte list the body is 37 bytes, so a
        // record at 100 must end at 137 or later. Anything beyond 137 is its nested block.
        if (end <= position || end > last || end - position < body) return false;
        if (mImpl.mType == OzmIO::BinaryLarge && OzmInt64(length) < 0) return false;
        // A value takes at least two bytes (code and payload).
        if (count > length / 2 || count > OzmUInt64(INT_MAX)) return false;
        // The pad is counted per list, since each one is moved to its own aligned start. A record
        // without values takes no list memory.
        if (count > 0) listBytes = AddSaturated(listBytes, AddSaturated(length, kListPad));
        position = end;
    }
}

// Cuts the next list out of the shared buffer, or allocates it alone when the block has none.
// Returns null when the shared buffer has no room left, which makes Load give up.
unsigned char* OzmIOFieldBlock::TakeListMemory(OzmUInt64 size, bool& owned)
{
    OzmUInt64 need = size + kListPad;
    if (mBuffer)
    {
        OzmUInt64 at = mFill;
        OzmUInt64 address = OzmUInt64(reinterpret_cast<uintptr_t>(mBuffer)) + at;
        // Moves forward to the next address that is 3 modulo 8. For an address that is 5 modulo 8
        // the step is (3 - 5 + 8) % 8 = 6, and 5 + 6 = 11 is again 3 modulo 8.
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

// Steps from value to value by the size each type code implies and notes where the payloads start.
// An 'I' followed by an 'S' of 3 characters takes 5 and 8 bytes, so the offsets are 1 and 6. Also
// counts the compressed arrays, which Load uses to decide on inflating ahead.
bool OzmIOFieldBlock::ComputeOffsets(OzmIOFieldOccurrence& occurrence, OzmUInt64 count)
{
    const unsigned char* list = occurrence.mData;
    OzmUInt64 length = occurrence.mLength;
    // Below 256 bytes the last possible start is 254 and its payload offset 255, which still fits
    // the one-byte inline table.
    bool small = count <= OzmUInt64(OzmIOFieldOccurrence::kInlineOffsets) && length < 256;
    if (!small) occurrence.mOffsets = static_cast<OzmUInt64*>(OzmMemAlloc(size_t(count) * sizeof(OzmUInt64)));
    bool bigEndian = mImpl.mBigEndian;
    OzmUInt64 start = 0;
    for (OzmUInt64 i = 0; i < count; ++i)
    {
        if (start >= length) return false;
        OzmUInt64 size;
        switch (char(list[start]))
        {
        case 'C':
        case 'Z':
            size = 2;
            break;
        case 'Y':
            size = 3;
            break;
        case 'F':
        case 'I':
            size = 5;
            break;
        case 'D':
        case 'L':
            size = 9;
            break;
        case 'S':
        case 'R':
            if (length - start < 5) return false;
            // The code, a 4-byte length and then that many bytes.
            size = 5 + OzmIOLoadUnsigned(list + start + 1, 4, bigEndian);
            break;
        case 'b':
        case 'c':
        case 'i':
        case 'l':
        case 'f':
        case 'd':
        case 'h':
        {
            if (length - start < 13) return false;
            const unsigned char* header = list + start + 1;
            if (header[4] == 1 && list[start] != 'h') ++mCompressedArrays;
            // The byte count has 56 bits: the low 32 in the header's last four bytes, the high 24
            // in the three bytes after the compression flag. High part 1 and low part 0 mean 4
            // GiB.
            OzmUInt64 bytes = OzmIOLoadUnsigned(header + 8, 4, bigEndian);
            OzmUInt64 high =
                bigEndian ? OzmIOLoadUnsigned(header + 5, 3, true) : OzmIOLoadUnsigned(header + 5, 3, false);
            size = AddSaturated(13, bytes | (high << 32));
            break;
        }
        default:
            // Without a known size the next value cannot be found, so the whole block is refused.
            return false;
        }
        if (small)
            occurrence.mInlineOffsets[i] = uint8_t(start + 1);
        else
            occurrence.mOffsets[i] = start + 1;
        start = AddSaturated(start, size);
    }
    return true;
}

// Measures first, then gets memory, then reads the records in file order. A failure in the second
// walk ends in Clear, so no half-filled block remains.
bool OzmIOFieldBlock::Load()
{
    if (!mImpl.mBinary) return LoadText();
    Clear();
    OzmUInt64 listBytes = 0, nullPosition = 0;
    if (!Measure(listBytes, nullPosition)) return false;
    // mEnd includes the null record, while nullPosition is the furthest a record may reach.
    mEnd = OzmInt64(nullPosition) + mImpl.NullRecordSize();

    // One buffer for the block's lists when they are not too large: the
    // unused tail of the parent's, or one of its own.
    if (listBytes > 0 && listBytes <= sMaxSharedBuffer)
    {
        OzmIOFieldBlock* parent = mParent;
        if (parent && parent->mBuffer && parent->mCapacity - parent->mFill >= listBytes + kListPad)
        {
            // The parent's mFill is not moved, so the next child gets the same bytes. That works
            // because a parent has finished loading and has one child at a time.
            mBuffer = parent->mBuffer + parent->mFill;
            mCapacity = parent->mCapacity - parent->mFill;
            mOwnsBuffer = false;
        }
        else if (parent && parent->mSpare && parent->mSpareCapacity >= listBytes + kListPad)
        {
            // Ownership moves to this block; ReleaseChild can hand the buffer back to the parent
            // afterwards.
            mBuffer = parent->mSpare;
            mCapacity = parent->mSpareCapacity;
            parent->mSpare = nullptr;
            parent->mSpareCapacity = 0;
            mOwnsBuffer = true;
        }
        else
        {
            mCapacity = listBytes + kListPad;
            mBuffer = static_cast<unsigned char*>(OzmMemAlloc(size_t(mCapacity)));
            mOwnsBuffer = true;
        }
    }

    int width = mImpl.FieldWidth();
    OzmUInt64 headerSize = OzmUInt64(3 * width + 1);
    OzmUInt64 position = OzmUInt64(mStart);
    OzmUInt64 previousEnd = 0;
    char name[256];
    for (;;)
    {
        OzmUInt64 end, count, length;
        unsigned nameLength;
        if (!ReadRecordHeader(position, end, count, length, nameLength)) break;
        if (end == 0)
        {
            mLoaded = true;
            // A single compressed array is left to be inflated when it is read.
            if (mCompressedArrays > 1) StartPrefetch();
            return true;
        }
        // The measuring walk checked these; the file may not change since.
        if (end <= previousEnd || end > nullPosition) break;
        if (!mImpl.ReadExact(name, nameLength)) break;
        name[nameLength] = 0;

        // Records that share a name become occurrences of one entry, in file order.
        OzmIOFieldEntry* entry = static_cast<OzmIOFieldEntry*>(mFields.Find(name));
        if (!entry)
        {
            entry = OzmHookNew<OzmIOFieldEntry>();
            std::memset(entry, 0, sizeof(*entry));
            mEntries.Add(entry);
            mFields.Add(name, entry);
            int index = -1;
            mFields.Find(name, &index);
            // The entry points at the name set's own string, because the local buffer is
            // overwritten by the next record.
            mFields.GetFromIndex(index, &entry->mName);
        }
        OzmIOFieldOccurrence occurrence;
        std::memset(&occurrence, 0, sizeof(occurrence));
        occurrence.mEndOffset = OzmInt64(end);
        OzmUInt64 listStart = position + headerSize + nameLength;
        if (count > 0)
        {
            bool owned = false;
            unsigned char* list = TakeListMemory(length, owned);
            if (!list) break;
            occurrence.mData = list;
            occurrence.mOwnsData = owned;
            occurrence.mLength = length;
            occurrence.mValueCount = int(count);
            // The list directly follows the name just read, so no seek is needed here.
            bool ok = mImpl.ReadExact(list, size_t(length)) && ComputeOffsets(occurrence, count);
            if (!ok)
            {
                // The record is not in an entry yet, so the Clear below would not reach its
                // memory.
                occurrence.Release();
                break;
            }
        }
        // Bytes between the list and the record's end are the nested block; when there are none,
        // the offset stays 0.
        if (listStart + length < end) occurrence.mNestedOffset = OzmInt64(listStart + length);
        entry->Add(occurrence);
        previousEnd = end;
        position = end;
    }
    Clear();
    return false;
}

// Goes through all loaded values and queues the compressed arrays worth inflating early. Each job
// is known by the address of its header in the list, so the lists must stay where they are until
// Clear has deleted mPrefetch.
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
                // Codes without an element size are not arrays. The subtraction cannot go below
                // zero, as ComputeOffsets lets a value start only inside the list.
                if (elementSize == 0 || occurrence.mLength - offset < 12) continue;
                const unsigned char* header = occurrence.mData + offset;
                if (header[4] != 1) continue;
                OzmUInt64 elements = OzmIOLoadUnsigned(header, 4, bigEndian);
                OzmUInt64 bytes =
                    OzmIOLoadUnsigned(header + 8, 4, bigEndian) | (OzmIOLoadUnsigned(header + 5, 3, bigEndian) << 32);
                // Cannot overflow: a 32-bit count times a small element size fits in 64 bits.
                OzmUInt64 size = elements * OzmUInt64(elementSize);
                // What the read would refuse is left to it, to say why.
                if (elements > OzmUInt64(OzmIO::kMaxArrayElements) || bytes > occurrence.mLength - offset - 12 ||
                    size < OzmIOArrayPrefetch::kMinSize || size > OzmIOMaxInflatedSize(bytes))
                    continue;
                // A stream made in blocks is inflated by all threads when read.
                if (OzmIOArrayCodec::IsBlockStream(header + 12, bytes, size)) continue;
                if (!mPrefetch) mPrefetch = new OzmIOArrayPrefetch;
                // When Add declines, the search stops, and the remaining arrays are inflated at
                // their reads.
                if (!mPrefetch->Add(header, header + 12, bytes, size)) return;
            }
        }
    }
}

void* OzmIOFieldBlock::TakePrefetched(const unsigned char* header)
{
    return mPrefetch ? mPrefetch->Take(header) : nullptr;
}

OzmIOFieldEntry* OzmIOFieldBlock::Find(const char* name) const
{
    // A null name looks up the empty name, which in a text block holds the values written before
    // the first name.
    return static_cast<OzmIOFieldEntry*>(mFields.Find(name ? name : ""));
}

OzmIOFieldOccurrence* OzmIOFieldBlock::GetCurrentOccurrence() const
{
    OzmIOFieldEntry* entry = mCurrentField;
    // mCurrent may have moved past the last occurrence; the answer is then null.
    if (!entry || entry->mCurrent < 0 || entry->mCurrent >= entry->GetCount()) return nullptr;
    return &entry->At(entry->mCurrent);
}

OzmIOFieldBlock* OzmIOFieldBlock::EnterChild()
{
    OzmIOFieldOccurrence* occurrence = GetCurrentOccurrence();
    if (!occurrence || occurrence->mNestedOffset == 0) return nullptr;
    // The old child goes only once a nested block is known to exist, so asking in vain leaves it
    // in place. Releasing it before the load also lets the new child reuse its buffer. If the load
    // fails, the block has no child.
    ReleaseChild();
    OzmIOFieldBlock* child =
        OzmHookNew<OzmIOFieldBlock>(mImpl, occurrence->mNestedOffset, occurrence->mEndOffset, this);
    if (!child->Load())
    {
        OzmHookDelete(child);
        return nullptr;
    }
    mChild = child;
    return child;
}

void OzmIOFieldBlock::ReleaseChild()
{
    if (!mChild) return;
    // Released from the deepest up, without recursion: a file may nest as
    // deep as its bytes allow.
    OzmArray<OzmIOFieldBlock*> chain;
    // For blocks A, B, C nested in that order the chain holds A and B, and the loop deletes C,
    // then B. Each deleted block has lost its own child by then, so its destructor does not
    // descend further.
    for (OzmIOFieldBlock* block = this; block->mChild; block = block->mChild) chain.Add(block);
    for (int i = chain.GetCount() - 1; i >= 0; --i)
    {
        OzmIOFieldBlock* parent = chain.GetAt(i);
        OzmIOFieldBlock* child = parent->mChild;
        parent->mChild = nullptr;
        // Keep the larger of the child's own buffer and the spare.
        if (child->mText.Capacity() > parent->mSpareText.Capacity()) parent->mSpareText.Swap(child->mText);
        if (child->mOwnsBuffer && child->mBuffer && child->mCapacity > parent->mSpareCapacity)
        {
            OzmMemFreeIfSet(parent->mSpare);
            // The memory changes owner without moving, so jobs that still read the child's lists
            // are not disturbed before its deletion ends them. Clearing mBuffer keeps the child
            // from freeing it.
            parent->mSpare = child->mBuffer;
            parent->mSpareCapacity = child->mCapacity;
            child->mBuffer = nullptr;
            child->mOwnsBuffer = false;
        }
        OzmHookDelete(child);
    }
}

// Only positions are reset; the loaded lists and decoded values stay, and nothing is read from the
// file again.
void OzmIOFieldBlock::Rewind()
{
    ReleaseChild();
    mCurrentField = nullptr;
    for (int i = 0; i < mEntries.GetCount(); ++i)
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
    OzmUInt64 end = OzmIOLoadUnsigned(header, width, impl.mBigEndian);
    OzmUInt64 length = OzmIOLoadUnsigned(header + 2 * width, width, impl.mBigEndian);
    unsigned nameLength = header[3 * width];
    if (!impl.ReadExact(found, nameLength)) return false;
    found[nameLength] = 0;
    // The lengths are compared first, so a name that merely starts the same does not match.
    if (std::strlen(name) != nameLength || std::memcmp(found, name, nameLength) != 0) return false;
    OzmUInt64 listEnd = AddSaturated(OzmUInt64(position) + OzmUInt64(3 * width + 1) + nameLength, length);
    // The list must end before the record does; if both end together, there is no nested block to
    // enter.
    if (end <= OzmUInt64(position) || listEnd >= end || end > OzmUInt64(impl.mFileSize)) return false;
    nestedStart = OzmInt64(listEnd);
    recordEnd = OzmInt64(end);
    after = OzmInt64(end);
    // A null record right after it closes a plain top level (enciphered files).
    if (impl.Seek(OzmInt64(end)) && impl.ReadExact(header, size_t(width)) &&
        OzmIOLoadUnsigned(header, width, impl.mBigEndian) == 0)
        after = OzmInt64(end) + impl.NullRecordSize();
    return true;
}

// --- Text blocks ---------------------------------------------------------------

OzmIOFieldEntry* OzmIOFieldBlock::FindOrAdd(const char* name)
{
    OzmIOFieldEntry* entry = static_cast<OzmIOFieldEntry*>(mFields.Find(name));
    if (entry) return entry;
    entry = OzmHookNew<OzmIOFieldEntry>();
    std::memset(entry, 0, sizeof(*entry));
    mEntries.Add(entry);
    mFields.Add(name, entry);
    int index = -1;
    mFields.Find(name, &index);
    mFields.GetFromIndex(index, &entry->mName);
    return entry;
}

// Turns the text into a flat table of value tokens, in which each occurrence owns a consecutive
// run. A name starts a new occurrence, a value extends the current one, and a marker gives the
// position of an array's data or of a nested block.
bool OzmIOFieldBlock::LoadText()
{
    Clear();
    // Takes over the text memory a former sibling left with the parent, if it is larger than this
    // block's.
    if (mParent && mParent->mSpareText.Capacity() > mText.Capacity()) mText.Swap(mParent->mSpareText);
    OzmIOLoadBlockText(mImpl, mStart, false, mText, &mMarkers);
    OzmIOTokenizer tokenizer(mText.Data(), mText.Size());
    OzmIOFieldEntry* entry = nullptr;
    int nextMarker = 0;
    // The last token was an array count still waiting for its data marker.
    bool arrayPending = false;
    auto startOccurrence = [&](const char* name) {
        entry = FindOrAdd(name);
        OzmIOFieldOccurrence occurrence;
        std::memset(&occurrence, 0, sizeof(occurrence));
        // The next value token will be the first one of this occurrence.
        occurrence.mFirstToken = mTokenCount;
        entry->Add(occurrence);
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
        if (!entry) startOccurrence("");
        // Fetched anew for each token, since adding an occurrence can move the others.
        OzmIOFieldOccurrence& occurrence = entry->At(entry->GetCount() - 1);
        if (token.mKind == OzmIOTextToken::eValue)
        {
            if (occurrence.mValueCount == INT_MAX) continue;
            GrowFor(mTokens, mTokenCount, mTokenCapacity);
            OzmUInt64 at = OzmUInt64(token.mText - mText.Data());
            // Offset and quote flag share one number: a quoted value at offset 20 is stored as
            // 2^63 + 20.
            mTokens[mTokenCount++] = token.mQuoted ? at | kQuotedToken : at;
            ++occurrence.mValueCount;
            // An unquoted value that starts with '*' is an array count, and the marker right after
            // it belongs to it. Another value or a name in between cancels that, and a later
            // marker then counts as a nested block.
            arrayPending = !token.mQuoted && token.mText[0] == '*';
            continue;
        }
        if (arrayPending)
        {
            GrowFor(mArrays, mArrayCount, mArrayCapacity);
            // Token indices rise as the text is read, which keeps mArrays sorted for the search in
            // ArrayOffset.
            mArrays[mArrayCount++] = {mTokenCount - 1, token.mMarker};
            arrayPending = false;
        }
        else
        {
            occurrence.mNestedOffset = token.mMarker;
        }
    }
    mLoaded = true;
    return true;
}

// index must lie within the occurrence's mValueCount; it is not checked here, and a larger one
// would read the tokens of the next occurrence.
const char* OzmIOFieldBlock::TokenText(const OzmIOFieldOccurrence& occurrence, int index, bool* quoted) const
{
    OzmUInt64 token = mTokens[occurrence.mFirstToken + OzmUInt64(index)];
    if (quoted) *quoted = (token & kQuotedToken) != 0;
    return mText.Data() ? mText.Data() + (token & ~kQuotedToken) : "";
}

// Binary search for the first marker whose token is not below the wanted one. With tokens 2, 5 and
// 9, looking for 5 ends at the second marker and returns its offset; looking for 6 ends at 9,
// which differs, so the result is 0.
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

// Loads the text into buffers of its own, so no block is needed. Values before the marker are
// skipped; only the first name and the first marker found by the loader decide.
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
            // A block that opens before any name does not belong to the field asked for.
            if (!named) return false;
            nestedStart = token.mMarker;
            return true;
        case OzmIOTextToken::eValue:
            break;
        }
    }
}
