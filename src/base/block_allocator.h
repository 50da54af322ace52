#pragma once
// OzmBlockAllocator: fixed-size elements carved out of chunks, for containers
// that would otherwise take one heap block per node. The first chunk holds 4
// elements, the next ones double that up to 32 in all, each later one an
// eighth of all elements so far. Freed elements
// go to a free list and are handed out again before the chunks grow, so a
// container that keeps adding and removing stays bounded; everything is
// released at once with the chunks.

#include <cstddef>
#include <cstdint>

class OzmBlockAllocator
{
public:
    // elementSize is rounded up to hold a pointer and keep pointer alignment.
    explicit OzmBlockAllocator(size_t elementSize);
    ~OzmBlockAllocator() { FreeAll(); }

    OzmBlockAllocator(const OzmBlockAllocator&) = delete;
    OzmBlockAllocator& operator=(const OzmBlockAllocator&) = delete;

    // Room for count contiguous elements; never null (std::bad_alloc on failure).
    void* Allocate(size_t count = 1);
    // Returns one element obtained from Allocate(1) for reuse.
    void Free(void* element);
    // Releases every chunk; all elements become invalid.
    void FreeAll();

    size_t GetElementSize() const { return mElementSize; }
    // Number of elements in all chunks together.
    uint64_t GetTotal() const { return mTotal; }

private:
    struct Chunk
    {
        Chunk* mNext;
        char* mStorage;
        char* mPosition;
        char* mEnd;
    };
    struct FreeElement
    {
        FreeElement* mNext;
    };

    void AddChunk(size_t count);

    size_t mElementSize;
    uint64_t mTotal;
    Chunk* mChunks;
    FreeElement* mFree;
};

// Node source for OzmRedBlackTree that takes its nodes from a block allocator.
class OzmBlockTreeNodes
{
public:
    explicit OzmBlockTreeNodes(size_t nodeSize) : mAllocator(nodeSize) {}
    void* AllocateNode(size_t) { return mAllocator.Allocate(1); }
    void FreeNode(void* node) { mAllocator.Free(node); }
    OzmBlockAllocator& GetAllocator() { return mAllocator; }

private:
    OzmBlockAllocator mAllocator;
};
