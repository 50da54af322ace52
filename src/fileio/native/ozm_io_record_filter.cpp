/*
 * Lets a block load ask a filter about its records, then steps over the records the filter tagged
 * without reading their values. A reader enters the block with the filter, looks up or passes
 * tagged records by the tag stored on each occurrence, and completes one before reading its
 * values. The position among the field's records is shared state, kept in the block's field entry.
 * A second path copies chosen records into a memo.
 */
#include "fileio/native/ozm_io_record_filter.h"

#include <algorithm>

#include "fileio/native/ozm_io.h"
#include "fileio/native/ozm_io_field_block.h"
#include "fileio/native/ozm_io_impl.h"

bool OzmBeginFilteredBlockRead(OzmIO& io, const OzmIORecordFilter& filter)
{
    OzmIOImpl& impl = OzmIOImpl::Of(io);
    // Only the load of this block asks the filter.
    impl.mRecordFilter = impl.mBinary ? &filter : nullptr;
    const bool entered = io.BeginBlockRead();
    // The filter is only borrowed, so the pointer is dropped whether or not the block was entered.
    impl.mRecordFilter = nullptr;
    return entered;
}

const void* OzmCurrentRecordTag(OzmIO& io, const unsigned char*& list, size_t& size, int& count)
{
    OzmIOFieldBlock* block = OzmIOImpl::Of(io).CurrentBlock();
    const OzmIOFieldOccurrence* occurrence = block ? block->GetCurrentOccurrence() : nullptr;
    // With no current record or no tag, the three outputs stay as the caller left them.
    if (!occurrence || !occurrence->mDeferredTag) return nullptr;
    list = occurrence->mData;
    size = size_t(occurrence->mLength);
    count = occurrence->mValueCount;
    return occurrence->mDeferredTag;
}

bool OzmPassTaggedRecords(OzmIO& io,
                          bool (*pass)(void* context, const void* tag, const unsigned char* list, size_t size,
                                       int position),
                          bool (*passRun)(void* context, int position, int count), void* context, int& passed)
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
        // An untagged record ends the pass, since its values still have to be read.
        if (!occurrence.mDeferredTag) break;
        if (occurrence.mRunMember)
        {
            // A run's first record holds its length; the others of a run
            // refused are read one by one.
            if (occurrence.mRun == 0 || !passRun(context, entry->mCurrent, occurrence.mRun)) break;
            // The run counts as its full length: at record 4 with a run of 3, reading goes on at 7
            // and passed grows by 3.
            entry->mCurrent += occurrence.mRun;
            passed += occurrence.mRun;
            continue;
        }
        if (!pass(context, occurrence.mDeferredTag, occurrence.mData, size_t(occurrence.mLength), entry->mCurrent))
            break;
        ++entry->mCurrent;
        ++passed;
    }
    if (entry->mCurrent >= entry->GetCount())
    {
        // With every record passed there is no current field left, so the caller has no field to
        // end.
        block->SetCurrentField(nullptr);
        return false;
    }
    // The record stopped at is read from its first value.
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
    // The keep array and the field may differ in length; only records both cover are visited.
    const int records = std::min(count, entry->GetCount());
    memo.mRecords.resize(size_t(records));
    for (int i = 0; i < records; ++i)
    {
        OzmUInt64 size = 0;
        const unsigned char* bytes =
            keep[i] ? block->RecordBytes(entry->At(i), filter.mName, filter.mNameLength, size) : nullptr;
        if (!bytes) continue;
        // Offsets point into the one shared byte buffer: kept records of 40 and 24 bytes start at
        // 0 and 40. A record not kept leaves its entry as resize made it.
        memo.mRecords[size_t(i)].mAt = uint32_t(memo.mBytes.size());
        memo.mRecords[size_t(i)].mSize = uint32_t(size);
        memo.mBytes.insert(memo.mBytes.end(), bytes, bytes + size);
    }
}

bool OzmCompleteCurrentRecord(OzmIO& io)
{
    OzmIOFieldBlock* block = OzmIOImpl::Of(io).CurrentBlock();
    OzmIOFieldOccurrence* occurrence = block ? block->GetCurrentOccurrence() : nullptr;
    return occurrence && block->CompleteDeferred(*occurrence);
}
