#pragma once
// OzmUniqueNameTable: a small hashed table that hands out names distinct
// without regard to case. A name already taken gets a decimal counter
// appended, or its trailing number raised ("Marker" -> "Marker 1", "LFHD2"
// -> "LFHD3"). Each stored name carries the caller's non-zero key, by which
// the final name is found again. The table only grows.

#include <vector>

#include "base/ozm_types.h"

class OzmUniqueNameTable
{
public:
    // Room for one trimmed name with its counter.
    static constexpr int kWorkSize = 1024;
    // Longer names are cut to this before numbering, so the base, a blank
    // and any counter fit the work buffer.
    static constexpr int kMaxNameLength = 1000;

    // 2^bits buckets (bits below 1 give 2); arrays grow by growStep.
    OzmUniqueNameTable(int bits, int growStep);
    ~OzmUniqueNameTable() = default;
    OzmUniqueNameTable(const OzmUniqueNameTable&) = delete;
    OzmUniqueNameTable& operator=(const OzmUniqueNameTable&) = delete;

    // Forgets every name; the table can be filled again.
    void Clear();
    // The unique form of name, stored under key; null for an empty name.
    // The text stays valid until the next addition or Clear.
    const char* MakeUniqueAndAdd(const char* name, OzmUInt64 key);
    // Stores length bytes of text unconditionally.
    const char* Add(OzmUInt64 key, int bucket, const char* text, int length);
    // The entry equal to text (any case) in bucket, newest first; -1 for none.
    int Find(int bucket, const char* text, int length, int* position = nullptr) const;
    // The newest name stored under key, or null.
    const char* FindByKey(OzmUInt64 key) const;
    // The sum of the lower-cased bytes as signed values, within the mask.
    int Hash(const char* text, int length) const;

private:
    struct Entry
    {
        OzmUInt64 mKey;
        int mOffset;
        int mLength;
    };
    int mMask;
    int mGrowStep;
    std::vector<Entry> mEntries;
    std::vector<char> mText;
    std::vector<std::vector<int>> mBuckets;
};

// Copies name into buffer (kWorkSize bytes) without leading and trailing
// blanks, cut to kMaxNameLength, "Default" when nothing is left; split
// receives where its trailing digits begin (the length when there are
// none). A digit after ".mp", ".sd" or ".mpg" belongs to the name. Answers
// the trimmed length.
int OzmSplitTrailingNumber(const char* name, char* buffer, int& split);
