/*
 * Hands out names that differ by more than case. MakeUniqueAndAdd trims and splits a name, hashes
 * it, asks Find for a clash and counts upward until a candidate is free, which Add then stores.
 * Entries sit in one array, their text in one shared character buffer, and the buckets hold entry
 * indices. Add takes its bucket as given, so it must be the Hash of the same text or Find will
 * miss the name.
 */
#include "fileio/motion/unique_name_table.h"

#include <cstdio>
#include <cstring>

namespace {
char Lower(char c)
{
    return c >= 'A' && c <= 'Z' ? char(c - 'A' + 'a') : c;
}

bool SameIgnoringCase(const char* a, const char* b, int length)
{
    for (int i = 0; i < length; ++i)
        if (Lower(a[i]) != Lower(b[i])) return false;
    return true;
}

bool EndsWith(const char* text, int length, const char* suffix)
{
    const int n = int(std::strlen(suffix));
    return length >= n && std::memcmp(text + length - n, suffix, size_t(n)) == 0;
}
}  // namespace

int OzmSplitTrailingNumber(const char* name, char* buffer, int& split)
{
    const char* begin = name ? name : "";
    while (*begin == ' ') ++begin;
    int length = int(std::strlen(begin));
    while (length > 0 && begin[length - 1] == ' ') --length;
    if (length > OzmUniqueNameTable::kMaxNameLength) length = OzmUniqueNameTable::kMaxNameLength;
    if (length == 0)
    {
        begin = "Default";
        length = 7;
    }
    std::memcpy(buffer, begin, size_t(length));
    buffer[length] = 0;
    split = length;
    while (split > 0 && buffer[split - 1] >= '0' && buffer[split - 1] <= '9') --split;
    // In "take.mp3" the 3 after ".mp" joins the base: split moves from 7 to 8, and a clash gives
    // "take.mp3 1" rather than "take.mp4".
    if (split < length && split >= 3 &&
        (EndsWith(buffer, split, ".mpg") || EndsWith(buffer, split, ".sd") || EndsWith(buffer, split, ".mp")))
        ++split;
    return length;
}

// With bits 3 the mask is 7 and there are 8 buckets. mBuckets is sized from mMask, so mMask must
// stay declared before it.
OzmUniqueNameTable::OzmUniqueNameTable(int bits, int growStep)
    : mMask(bits < 1 ? 1 : (1 << (bits > 20 ? 20 : bits)) - 1), mGrowStep(growStep < 1 ? 1 : growStep),
      mBuckets(size_t(mMask) + 1)
{}

void OzmUniqueNameTable::Clear()
{
    // Swapping with an empty vector gives the memory back, which clear() need not do. The bucket
    // count stays, so it still fits mMask.
    for (std::vector<int>& bucket : mBuckets) std::vector<int>().swap(bucket);
    std::vector<Entry>().swap(mEntries);
    std::vector<char>().swap(mText);
}

int OzmUniqueNameTable::Hash(const char* text, int length) const
{
    // The signed cast keeps the sum the same whether plain char is signed or not, and the mask
    // turns even a negative sum into a valid bucket.
    int sum = 0;
    // Lower-cased, so names that differ only in case meet in one bucket.
    for (int i = 0; i < length; ++i) sum += static_cast<signed char>(Lower(text[i]));
    return sum & mMask;
}

int OzmUniqueNameTable::Find(int bucket, const char* text, int length, int* position) const
{
    if (bucket < 0 || bucket > mMask || length <= 0) return -1;
    const std::vector<int>& entries = mBuckets[size_t(bucket)];
    // Numbered names share their beginnings, so testing the last character first rejects "Marker
    // 1" against "Marker 2" at once.
    const char last = Lower(text[length - 1]);
    for (int i = int(entries.size()) - 1; i >= 0; --i)
    {
        const Entry& entry = mEntries[size_t(entries[size_t(i)])];
        if (entry.mLength != length) continue;
        const char* stored = mText.data() + entry.mOffset;
        if (Lower(stored[length - 1]) != last || !SameIgnoringCase(stored, text, length)) continue;
        if (position) *position = i;
        return entries[size_t(i)];
    }
    return -1;
}

const char* OzmUniqueNameTable::Add(OzmUInt64 key, int bucket, const char* text, int length)
{
    if (bucket < 0 || bucket > mMask || length < 0) return nullptr;
    // Key 0 marks a free slot, so a name stored under key 0 would lose its entry to a later
    // addition.
    size_t slot = 0;
    while (slot < mEntries.size() && mEntries[slot].mKey != 0) ++slot;
    if (slot == mEntries.size())
    {
        if (mEntries.size() == mEntries.capacity()) mEntries.reserve(mEntries.size() + size_t(mGrowStep));
        mEntries.push_back({0, 0, 0});
    }
    if (mText.capacity() - mText.size() <= size_t(length) + 1)
        mText.reserve(mText.size() + size_t(length) + 1 + size_t(16 * mGrowStep));
    Entry& entry = mEntries[slot];
    entry.mKey = key;
    entry.mLength = length;
    // An offset stays right when mText moves as it grows; a pointer would not.
    entry.mOffset = int(mText.size());
    mText.insert(mText.end(), text, text + length);
    mText.push_back(0);
    std::vector<int>& entries = mBuckets[size_t(bucket)];
    if (entries.size() == entries.capacity()) entries.reserve(entries.size() + size_t(mGrowStep));
    entries.push_back(int(slot));
    return mText.data() + entry.mOffset;
}

const char* OzmUniqueNameTable::MakeUniqueAndAdd(const char* name, OzmUInt64 key)
{
    if (!name || !*name) return nullptr;
    char work[kWorkSize];
    int split = 0;
    int length = OzmSplitTrailingNumber(name, work, split);
    int hash = Hash(work, length);
    if (Find(hash, work, length) < 0) return Add(key, hash, work, length);
    OzmUInt64 counter = 1;
    if (split == length)
    {
        work[length++] = ' ';
        hash = Hash(work, length);
    }
    else
    {
        // The digits' value plus one; a run too long for a counter starts
        // over from a value that still prints within the buffer.
        OzmUInt64 value = 0;
        // "LFHD2" gives value 2 and counter 3. "Marker007" gives counter 8, tried as "Marker8"
        // without the zeros. Once value has 18 digits, further ones are ignored.
        for (int i = split; i < length; ++i)
            value = value < 100000000000000000ull ? value * 10 + OzmUInt64(work[i] - '0') : value;
        counter = value + 1;
        length = split;
        hash = Hash(work, length);
    }
    char digits[24];
    for (;;)
    {
        const int n = std::snprintf(digits, sizeof(digits), "%llu", static_cast<unsigned long long>(counter));
        ++counter;
        std::memcpy(work + length, digits, size_t(n));
        // Hash is a plain sum of bytes, so adding the digits' hash to the base's and masking again
        // gives the bucket of the whole candidate without rehashing the base.
        const int candidateHash = (hash + Hash(digits, n)) & mMask;
        if (Find(candidateHash, work, length + n) < 0) return Add(key, candidateHash, work, length + n);
    }
}

const char* OzmUniqueNameTable::FindByKey(OzmUInt64 key) const
{
    for (size_t i = mEntries.size(); i-- > 0;)
        if (mEntries[i].mKey == key) return mText.data() + mEntries[i].mOffset;
    return nullptr;
}
