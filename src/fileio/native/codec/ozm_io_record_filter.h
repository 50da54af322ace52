#pragma once
// Records a reader has met before, passed over while a block loads: the
// loader asks a filter about each record of one field whose values lie in
// memory, and a record the filter tags keeps its values unmeasured until
// the reader completes it. A filter tags only value lists it has seen read
// whole (the same bytes and value count, no arrays), so a tagged record is
// as sound as that one was.

#include <cstddef>
#include <cstdint>
#include <vector>

#include "base/alloc.h"
#include "base/ozm_types.h"

class OzmIO;

// The records of the filtered field a reader kept from an earlier block,
// by their place among the field's records: a run of records equal to
// those kept at the same places (their end offsets moved with the block)
// loads as one record of the block, without being parsed one by one, and
// passes in one step.
struct OzmIORecordMemo
{
    struct Record
    {
        uint32_t mAt = 0;    // in mBytes
        uint32_t mSize = 0;  // the whole record's; 0: none kept
        // The records kept from this place on with none missing, this one
        // included, and their bytes together (they follow each other in
        // mBytes): a block that holds them all is matched in one comparison.
        uint32_t mSpan = 0;
        uint32_t mSpanBytes = 0;
    };
    std::vector<Record, OzmHookAllocator<Record>> mRecords;
    // The loads rewrite the end offsets of the records they compare to
    // those the block would have.
    std::vector<unsigned char, OzmHookAllocator<unsigned char>> mBytes;
    int mWidth = 0;  // of the record headers
};

struct OzmIORecordFilter
{
    const char* mName = nullptr;  // the field filtered, exactly
    unsigned mNameLength = 0;
    // index: the record's place among the field's records. Null: the
    // record loads as usual.
    const void* (*mCheck)(void* context, int index, const unsigned char* list, OzmUInt64 length,
                          OzmUInt64 count) = nullptr;
    void* mContext = nullptr;
    // Null: no runs.
    OzmIORecordMemo* mMemo = nullptr;
};

// OzmIO::BeginBlockRead with filter asked about the block's records.
bool OzmBeginFilteredBlockRead(OzmIO& io, const OzmIORecordFilter& filter);
// The tag of the record being read (null when untagged), with its whole
// value list and value count.
const void* OzmCurrentRecordTag(OzmIO& io, const unsigned char*& list, size_t& size, int& count);
// From the record being read on (at place among the field's records),
// passes over the tagged records pass answers true for (position: the
// record's place), and the runs of records equal to the memo's that
// passRun answers true for (count records from position); passed counts
// them. False when no record is left, else the record after them is the
// one being read (the records of a run passRun refused are measured and
// read one by one).
bool OzmPassTaggedRecords(
    OzmIO& io, bool (*pass)(void* context, const void* tag, const unsigned char* list, size_t size, int position),
    bool (*passRun)(void* context, int position, int count), void* context, int place, int& passed);
// Keeps in memo the records of the field named as filter's of the block
// being read whose places keep tells (count of them), when their whole
// bytes lie in memory; the others are kept as none.
void OzmKeepRecords(OzmIO& io, const OzmIORecordFilter& filter, const bool* keep, int count, OzmIORecordMemo& memo);
// Measures the values of the tagged record being read so that they can be
// read; false when they do not fit its list.
bool OzmCompleteCurrentRecord(OzmIO& io);
