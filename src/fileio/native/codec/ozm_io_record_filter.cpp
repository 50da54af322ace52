/*
 * Lets a reader pass over records of one field that it has met before, without parsing their
 * values again. A filter is installed while one block loads, and the records it tags stay
 * unmeasured in that block. With the field open, the reader then passes over tagged records in
 * bulk, or completes the current one to read its values. Chosen records can also be copied whole
 * into a memo, against which a later load matches runs. A run is one occurrence that stands for
 * several records, so places count records while the entry's position counts occurrences.
 */
#include "fileio/native/codec/ozm_io_record_filter.h"

#include <algorithm>

#include "fileio/native/codec/ozm_io.h"
#include "fileio/native/codec/ozm_io_field_block.h"
#include "fileio/native/codec/ozm_io_impl.h"

bool OzmBeginFilteredBlockRead(OzmIO& io, const OzmIORecordFilter& filter)
{
    OzmIOImpl& impl = OzmIOImpl::Of(io);
    // Only the load of this block asks the filter.
    impl.mRecordFilter = impl.mBinary ? &filter : nullptr;
    const bool entered = io.BeginBlockRead();
    // The filter belongs to the caller, so the pointer is dropped whether or not the block was
    // entered, and no later load can meet it.
    impl.mRecordFilter = nullptr;
    return entered;
}

const void* OzmCurrentRecordTag(OzmIO& io, const unsigned char*& list, size_t& size, int& count)
{
    OzmIOFieldBlock* block = OzmIOImpl::Of(io).CurrentBlock();
    const OzmIOFieldOccurrence* occurrence = block ? block->GetCurrentOccurrence() : nullptr;
    // Without a tag the out parameters stay as they were, so the caller must test the result
    // before using them.
    if (!occurrence || !occurrence->mDeferredTag) return nullptr;
    list = occurrence->mData;
    size = size_t(occurrence->mLength);
    count = occurrence->mValueCount;
    return occurrence->mDeferredTag;
}

bool OzmPassTaggedRecords(
    OzmIO& io, bool (*pass)(void* context, const void* tag, const unsigned char* list, size_t size, int position),
    bool (*passRun)(void* context, int position, int count), void* context, int place, int& passed)
{
    passed = 0;
    OzmIOFieldBlock* block = OzmIOImpl::Of(io).CurrentBlock();
    OzmIOFieldEntry* entry = block ? block->GetCurrentField() : nullptr;
    if (!entry) return false;
    // As EndFieldRead and BeginFieldReadAgain would step, record by record
    // or a whole run at a time.
    while (entry->mCurrent < entry->GetCount())
    {
        const OzmIOFieldOccurrence& occurrence = entry->At(entry->mCurrent);
        if (!occurrence.mDeferredTag) break;
        if (occurrence.mRunMember)
        {
            // A run refused is read record by record, each measured.
            if (occurrence.mRun == 0) break;
            // A run is offered whole: with place 10 and 3 records passed, a run of 4 is offered as
            // position 13, count 4, and passed becomes 7 while mCurrent moves by one.
            const int run = occurrence.mRun;
            if (!passRun(context, place + passed, run))
            {
                block->ExpandRun(*entry, entry->mCurrent);
                break;
            }
            ++entry->mCurrent;
            passed += run;
            continue;
        }
        if (!pass(context, occurrence.mDeferredTag, occurrence.mData, size_t(occurrence.mLength), place + passed))
            break;
        ++entry->mCurrent;
        ++passed;
    }
    if (entry->mCurrent >= entry->GetCount())
    {
        block->SetCurrentField(nullptr);
        return false;
    }
    entry->At(entry->mCurrent).mCursor = 0;
    return true;
}

void OzmKeepRecords(OzmIO& io, const OzmIORecordFilter& filter, const bool* keep, int count, OzmIORecordMemo& memo)
{
    OzmIOImpl& impl = OzmIOImpl::Of(io);
    memo.mRecords.clear();
    memo.mBytes.clear();
    memo.mWidth = impl.FieldWidth();
    OzmIOFieldBlock* block = impl.CurrentBlock();
    OzmIOFieldEntry* entry = block ? block->Find(filter.mName) : nullptr;
    if (!entry) return;
    // Sized first, so that a place that is skipped below keeps a size of 0, which means none kept.
    memo.mRecords.resize(size_t(count));
    // A run's records follow its first in the window.
    int place = 0;
    for (int o = 0; o < entry->GetCount() && place < count; ++o)
    {
        const OzmIOFieldOccurrence& occurrence = entry->At(o);
        const int records = occurrence.mRunMember && occurrence.mRun > 1 ? occurrence.mRun : 1;
        OzmUInt64 size = 0;
        const unsigned char* bytes = block->RecordBytes(occurrence, filter.mName, filter.mNameLength, size);
        for (int r = 0; r < records && place < count; ++r, ++place)
        {
            if (r > 0 && bytes) bytes = block->NextRecordBytes(bytes, size, filter.mName, filter.mNameLength, size);
            // Offsets in mBytes are 32-bit, so a record that would take the total past UINT32_MAX
            // is left out.
            if (!bytes || !keep[place] || memo.mBytes.size() + size > UINT32_MAX) continue;
            memo.mRecords[size_t(place)].mAt = uint32_t(memo.mBytes.size());
            memo.mRecords[size_t(place)].mSize = uint32_t(size);
            memo.mBytes.insert(memo.mBytes.end(), bytes, bytes + size);
        }
    }
    memo.mRecords.resize(size_t(place));
    // The spans of records kept one after the other.
    for (size_t i = memo.mRecords.size(); i-- > 0;)
    {
        OzmIORecordMemo::Record& record = memo.mRecords[i];
        if (record.mSize == 0) continue;
        const OzmIORecordMemo::Record* next = i + 1 < memo.mRecords.size() ? &memo.mRecords[i + 1] : nullptr;
        const bool joined = next && next->mSize != 0;
        // Worked from the last place back: sizes 40, 0, 30, 50 give spans 1, 0, 2, 1 and span
        // bytes 40, 0, 80, 50.
        record.mSpan = 1 + (joined ? next->mSpan : 0);
        const OzmUInt64 bytes = OzmUInt64(record.mSize) + (joined ? next->mSpanBytes : 0);
        record.mSpanBytes = uint32_t(bytes);  // all of mBytes at most
    }
}

bool OzmCompleteCurrentRecord(OzmIO& io)
{
    OzmIOFieldBlock* block = OzmIOImpl::Of(io).CurrentBlock();
    OzmIOFieldOccurrence* occurrence = block ? block->GetCurrentOccurrence() : nullptr;
    return occurrence && block->CompleteDeferred(*occurrence);
}
