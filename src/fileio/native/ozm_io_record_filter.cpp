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

bool OzmCompleteCurrentRecord(OzmIO& io)
{
    OzmIOFieldBlock* block = OzmIOImpl::Of(io).CurrentBlock();
    OzmIOFieldOccurrence* occurrence = block ? block->GetCurrentOccurrence() : nullptr;
    return occurrence && block->CompleteDeferred(*occurrence);
}
