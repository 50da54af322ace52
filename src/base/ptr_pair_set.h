#pragma once
// OzmPtrPairSet: (key pointer, value pointer) pairs ordered by the key's
// address, looked up by binary search. Storage grows one block of pairs at a
// time. Lookups sort first when additions marked the pairs as unsorted, so a
// lookup writes too: one thread at a time, lookups included. Equal keys may
// occur; the set owns neither keys nor values.

class OzmPtrPairSet
{
public:
    struct Pair
    {
        void* mKey;
        void* mValue;
    };

    // A block size below 2 grows the set one pair at a time.
    explicit OzmPtrPairSet(int blockSize = 1);
    ~OzmPtrPairSet();
    OzmPtrPairSet(const OzmPtrPairSet&) = delete;
    OzmPtrPairSet& operator=(const OzmPtrPairSet&) = delete;

    // Adds the pair in key order; always true.
    bool Add(void* key, void* value);
    // The value stored for key (any one of several equal keys) and its
    // index, or null and -1.
    void* Find(const void* key, int* index = nullptr);
    // The value of pair index (and its key); null for an index outside
    // [0, count).
    void* GetFromIndex(int index, void** key = nullptr);
    void Clear();

    int GetCount() const { return mCount; }
    int GetBlockCount() const { return mBlockCount; }
    int GetBlockSize() const { return mBlockSize; }

private:
    void SortIfNeeded();
    int LowerBound(const void* key) const;

    Pair* mPairs;
    int mCount;
    int mBlockCount;
    int mBlockSize;
    bool mNeedsSort;
};
