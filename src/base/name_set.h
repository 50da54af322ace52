#pragma once
// OzmNameSet: a small set of names, each with an untyped data pointer, kept
// sorted by name so lookups are binary searches. The set owns copies of the
// names, not the data. Names compare byte-wise as unsigned characters when
// the set is case-sensitive, else ignoring ASCII case. The order of the
// entries is the one of the comparison in force when they were added.
//
// Adds are appended and put in order by the next access, so filling a set
// with n names costs n log n, not n squared; the order is the one that
// inserting each name in turn gives.

#include <cstddef>

class OzmNameSet
{
public:
    // The storage grows in whole blocks of blockSize entries.
    explicit OzmNameSet(int blockSize, bool caseSensitive = false);
    ~OzmNameSet();

    OzmNameSet(const OzmNameSet&) = delete;
    OzmNameSet& operator=(const OzmNameSet&) = delete;

    // Adds a copy of name (null counts as empty); it goes before any entry
    // that compares equal, so the newest of equal names comes first.
    void Add(const char* name, void* data);
    // The data of an entry named name and its index; null and -1 when absent.
    void* Find(const char* name, int* index = nullptr) const;
    // The caller keeps index within [0, count).
    void*& DataAt(int index);
    // The data and name of entry index; null (and no name) outside [0, count).
    void* GetFromIndex(int index, const char** name = nullptr) const;
    // Frees the name of entry index, which must lie in [0, count), and closes the gap.
    void RemoveFromIndex(int index);
    // Frees every name copy and the storage.
    void Clear();

    int GetCount() const { return mCount; }
    bool IsCaseSensitive() const { return mCaseSensitive; }
    // Changes the comparison of later additions and lookups; entries keep
    // their order.
    void SetCaseSensitive(bool caseSensitive)
    {
        Sort();
        mCaseSensitive = caseSensitive;
    }

private:
    struct Entry
    {
        char* mName;
        void* mData;
    };

    int Compare(const char* a, const char* b) const;
    // The first of the sorted entries [0, end) not less than name.
    int LowerBound(const char* name, int end) const;
    // Puts the entries added since the last access in order.
    void Sort() const;

    Entry* mEntries;
    int mCount;
    mutable int mSorted;  // entries [0, mSorted) are in order
    int mBlockCount;
    int mBlockSize;
    bool mCaseSensitive;
};
