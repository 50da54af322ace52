#pragma once
// OzmNameSet: a small set of names, each with an untyped data pointer, kept
// sorted by name so lookups are binary searches. The set owns copies of the
// names, not the data. Names compare byte-wise as unsigned characters when
// the set is case-sensitive, else ignoring ASCII case. The order of the
// entries is the one of the comparison in force when they were added.

#include <cstddef>

class OzmNameSet
{
public:
    // blockSize entries are added to the storage whenever it is full.
    explicit OzmNameSet(int blockSize, bool caseSensitive = false);
    ~OzmNameSet();

    OzmNameSet(const OzmNameSet&) = delete;
    OzmNameSet& operator=(const OzmNameSet&) = delete;

    // Inserts a copy of name (null counts as empty) before any entry that
    // compares equal, so the newest of equal names comes first.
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
    void SetCaseSensitive(bool caseSensitive) { mCaseSensitive = caseSensitive; }

private:
    struct Entry
    {
        char* mName;
        void* mData;
    };

    int Compare(const char* a, const char* b) const;
    int LowerBound(const char* name) const;

    Entry* mEntries;
    int mCount;
    int mBlockCount;
    int mBlockSize;
    bool mCaseSensitive;
};
