#pragma once
// The records of a small binary block read where the codec holds them
// (OzmIO::PeekNestedBlock), taken as its loader takes them. A version-5
// model record nests a block for every channel value: entering each
// through the codec costs far more than the value. Whatever the loader
// would refuse, or read in a way not followed here, the view refuses too:
// the caller then reads that block through the codec.

#include <cstring>
#include <string>

#include "base/ozm_time.h"
#include "base/ozm_types.h"

class OzmIO;

// Whether length bytes at a and b are the same: short names and values
// are compared a word at a time, without a call.
inline bool OzmSameBytes5(const void* a, const void* b, size_t length)
{
    const unsigned char* x = static_cast<const unsigned char*>(a);
    const unsigned char* y = static_cast<const unsigned char*>(b);
    if (length >= 8)
    {
        // Whole words, the last one overlapping the one before.
        for (size_t i = 0; i + 8 < length; i += 8)
            if (std::memcmp(x + i, y + i, 8) != 0) return false;
        return std::memcmp(x + length - 8, y + length - 8, 8) == 0;
    }
    if (length >= 4) return std::memcmp(x, y, 4) == 0 && std::memcmp(x + length - 4, y + length - 4, 4) == 0;
    for (size_t i = 0; i < length; ++i)
        if (x[i] != y[i]) return false;
    return true;
}

struct OzmRecordView5
{
    const char* mName;  // mNameLength bytes, as the file holds them
    unsigned mNameLength;
    const unsigned char* mList;  // the values: each a type code, then its payload
    OzmUInt64 mLength;
    OzmUInt64 mCount;
    // The record's block, null when it has none; mNestedPosition is its
    // file offset.
    const unsigned char* mNested;
    OzmUInt64 mNestedSize;
    OzmInt64 mNestedPosition;
};

class OzmBlockView5
{
public:
    // The view of io's open binary file.
    explicit OzmBlockView5(OzmIO& io);

    // The records of the block of size bytes at bytes (file offset
    // position), at most capacity into records; false when the loader
    // would refuse the block, or when it holds more records, or a value
    // other than a number or a string.
    bool Parse(const unsigned char* bytes, OzmUInt64 size, OzmInt64 position, OzmRecordView5* records, int capacity,
               int& count) const;
    // The block of the current field of io (the view's file); false as
    // Parse, and when the codec does not hold it in memory.
    bool ParseCurrent(OzmIO& io, OzmRecordView5* records, int capacity, int& count) const;

    struct Name
    {
        const char* mText;
        unsigned mLength;
    };
    // The index among names (count of them) of the one the record's name is
    // exactly; -1 when it is none of them, not even without regard to
    // ASCII case; -2 when a read by name would take it for one of them
    // (case) or cut it (a zero byte).
    static int Match(const OzmRecordView5& record, const Name* names, int count)
    {
        // Names are short: compared in line, without a call.
        for (int i = 0; i < count; ++i)
            if (names[i].mLength == record.mNameLength &&
                OzmSameBytes5(names[i].mText, record.mName, record.mNameLength))
                return i;
        return MatchOther(record, names, count);
    }
    // The first value as OzmIO::ReadValueDouble reads it; 0 when there is none.
    double FirstDouble(const OzmRecordView5& record) const;
    // The first value as OzmIO::ReadValueString reads it ("" when there is
    // none or it is no string); false for a string with a zero byte.
    bool FirstString(const OzmRecordView5& record, const char*& text, OzmUInt64& length) const;
    bool IsBigEndian() const { return mBigEndian; }

private:
    // Match of a name none of names is byte for byte.
    static int MatchOther(const OzmRecordView5& record, const Name* names, int count);

    int mWidth;
    bool mBigEndian;
};

// The values of one record of a view read in turn, each as the codec's
// read of that name gives it at the same place of the record.
class OzmValueCursor5
{
public:
    // text: where strings are built; it stays the caller's.
    OzmValueCursor5(const OzmBlockView5& view, const OzmRecordView5& record, bool convertTime, std::string& text);

    int ReadValueInt();
    float ReadValueFloat();
    double ReadValueDouble();
    void ReadValueDoubles(double* values, int count);
    // Valid until the next string read with the same text.
    const char* ReadValueString();
    OzmTime ReadValueTime();

private:
    // The payload of the value at the cursor, the cursor moved past it;
    // null at the end or when fewer than width bytes of the list remain.
    const unsigned char* Take(OzmUInt64 width, unsigned char& code);
    // The next value as a real of either width: its payload and code.
    const unsigned char* TakeReal(unsigned char& code);

    const OzmRecordView5& mRecord;
    bool mBigEndian;
    bool mConvertTime;
    std::string& mText;
    OzmUInt64 mCursor = 0;  // values read
    OzmUInt64 mAt = 0;      // where the value at the cursor starts
};
