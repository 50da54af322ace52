#pragma once
// Records a reader has met before, passed over while a block loads: the
// loader asks a filter about each record of one field whose values lie in
// memory, and a record the filter tags keeps its values unmeasured until
// the reader completes it. A filter tags only value lists it has seen read
// whole (the same bytes and value count, no arrays), so a tagged record is
// as sound as that one was.

#include <cstddef>

#include "base/ozm_types.h"

class OzmIO;

struct OzmIORecordFilter
{
    const char* mName = nullptr;  // the field filtered, exactly
    unsigned mNameLength = 0;
    // index: the record's place among the field's records. Null: the
    // record loads as usual.
    const void* (*mCheck)(void* context, int index, const unsigned char* list, OzmUInt64 length,
                          OzmUInt64 count) = nullptr;
    void* mContext = nullptr;
};

// OzmIO::BeginBlockRead with filter asked about the block's records.
bool OzmBeginFilteredBlockRead(OzmIO& io, const OzmIORecordFilter& filter);
// The tag of the record being read (null when untagged), with its whole
// value list and value count.
const void* OzmCurrentRecordTag(OzmIO& io, const unsigned char*& list, size_t& size, int& count);
// From the record being read on, passes over the tagged records pass
// answers true for (position: the record's place among the field's
// records); passed counts them. False when no record is left, else the
// record after them is the one being read.
bool OzmPassTaggedRecords(OzmIO& io,
                          bool (*pass)(void* context, const void* tag, const unsigned char* list, size_t size,
                                       int position),
                          void* context, int& passed);
// Measures the values of the tagged record being read so that they can be
// read; false when they do not fit its list.
bool OzmCompleteCurrentRecord(OzmIO& io);
