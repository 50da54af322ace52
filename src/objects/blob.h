#pragma once
// OzmBlob: a byte buffer shared between copies and copied on write. The
// bytes and their reference count come from the allocation hooks. The count
// is not atomic: blobs that share a buffer are used from one thread.

class OzmBlob
{
public:
    OzmBlob() : mRefCount(nullptr), mData(nullptr), mSize(0) {}
    // A new private buffer of size bytes (contents unspecified); a size of 0
    // or less gives the empty blob.
    explicit OzmBlob(int size);
    OzmBlob(const OzmBlob& other);
    ~OzmBlob() { Clear(); }

    OzmBlob& operator=(const OzmBlob& other);

    // Replaces the content by a private copy of size bytes at data; a size
    // of 0 or less, or no data, leaves the blob empty. data may point into
    // this blob's own buffer.
    void Assign(const void* data, int size);

    const void* Access() const { return mData; }
    // The bytes for writing; a shared buffer is first copied.
    void* Modify();

    int Size() const { return mSize; }
    // Drops this blob's share of the buffer (freed with the last share).
    void Clear();

    // Equal sizes and equal bytes; two empty blobs are equal.
    bool operator==(const OzmBlob& other) const;
    bool operator!=(const OzmBlob& other) const { return !(*this == other); }

private:
    int* mRefCount;
    void* mData;
    int mSize;
};
