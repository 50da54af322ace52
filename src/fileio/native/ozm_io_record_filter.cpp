#include "fileio/native/ozm_io_record_filter.h"

#include "fileio/native/ozm_io.h"
#include "fileio/native/ozm_io_field_block.h"
#include "fileio/native/ozm_io_impl.h"

bool OzmBeginFilteredBlockRead(OzmIO& io, const OzmIORecordFilter& filter)
{
    OzmIOImpl& impl = OzmIOImpl::Of(io);
    // Only the load of this block asks the filter.
    impl.mRecordFilter = impl.mBinary ? &filter : nullptr;
    const bool entered = io.BeginBlockRead();
    impl.mRecordFilter = nullptr;
    return entered;
}

const void* OzmCurrentRecordTag(OzmIO& io, const unsigned char*& list, size_t& size, int& count)
{
    OzmIOFieldBlock* block = OzmIOImpl::Of(io).CurrentBlock();
    const OzmIOFieldOccurrence* occurrence = block ? block->GetCurrentOccurrence() : nullptr;
    if (!occurrence || !occurrence->mDeferredTag) return nullptr;
    list = occurrence->mData;
    size = size_t(occurrence->mLength);
    count = occurrence->mValueCount;
    return occurrence->mDeferredTag;
}

bool OzmPassTaggedRecords(OzmIO& io,
                          bool (*pass)(void* context, const void* tag, const unsigned char* list, size_t size,
                                       int position),
                          void* context, int& passed)
{
    passed = 0;
    OzmIOFieldBlock* block = OzmIOImpl::Of(io).CurrentBlock();
    OzmIOFieldEntry* entry = block ? block->GetCurrentField() : nullptr;
    if (!entry) return false;
    // As EndFieldRead and BeginFieldReadAgain would step, record by record.
    for (; entry->mCurrent < entry->GetCount(); ++entry->mCurrent, ++passed)
    {
        const OzmIOFieldOccurrence& occurrence = entry->At(entry->mCurrent);
        if (!occurrence.mDeferredTag ||
            !pass(context, occurrence.mDeferredTag, occurrence.mData, size_t(occurrence.mLength), entry->mCurrent))
            break;
    }
    if (entry->mCurrent >= entry->GetCount())
    {
        block->SetCurrentField(nullptr);
        return false;
    }
    entry->At(entry->mCurrent).mCursor = 0;
    return true;
}

bool OzmCompleteCurrentRecord(OzmIO& io)
{
    OzmIOFieldBlock* block = OzmIOImpl::Of(io).CurrentBlock();
    OzmIOFieldOccurrence* occurrence = block ? block->GetCurrentOccurrence() : nullptr;
    return occurrence && block->CompleteDeferred(*occurrence);
}
