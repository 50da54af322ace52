#pragma once
// OzmTessElementPool: fixed-size elements for the tessellator's vertices,
// edges and regions, carved out of large chunks so that building and tearing
// down its temporary structures costs few system allocations. Freed elements
// are handed out again; chunks go back to the system only when the pool is
// destroyed, all at once. Chunks come through the SDK's allocation hooks,
// like every other block the SDK takes.

#include <cstddef>
#include <vector>

#include "base/alloc.h"

// Chunk size of the tessellator's pools.
inline constexpr size_t kOzmTessPoolChunkSize = 0x100000;

class OzmTessElementPool
{
public:
    // Elements hold at least a pointer (a free element links to the next),
    // so smaller sizes are raised to 8; a chunk holds at least one element.
    OzmTessElementPool(size_t elementSize, size_t chunkSize);
    virtual ~OzmTessElementPool();

    // Never null (std::bad_alloc when a new chunk cannot be had).
    void* Allocate();
    // element must come from Allocate of this pool.
    void Free(void* element);

    size_t GetElementSize() const { return mElementSize; }
    size_t GetChunkSize() const { return mChunkSize; }
    // Elements per chunk.
    size_t GetCapacity() const { return mChunkSize / mElementSize; }
    // Elements that can be handed out without a new chunk.
    size_t GetFreeCount() const { return mFreeCount; }
    size_t GetChunkCount() const { return mChunks.size(); }

private:
    OzmTessElementPool(const OzmTessElementPool&) = delete;
    OzmTessElementPool& operator=(const OzmTessElementPool&) = delete;

    struct Chunk
    {
        char* mMemory;
        void* mFreeHead;
        size_t mHandedOut;  // slots handed out at least once
    };
    static constexpr size_t kNoChunk = size_t(-1);

    bool HasRoom(const Chunk& chunk) const { return chunk.mFreeHead || chunk.mHandedOut < GetCapacity(); }
    size_t AddChunk();
    size_t FindChunk(const void* element) const;

    size_t mElementSize;
    size_t mChunkSize;
    size_t mFreeCount;
    // Index of the chunk served first, kNoChunk when none is known to have room.
    size_t mCurrent;
    // In ascending order of chunk address, for the binary search of Free.
    std::vector<Chunk, OzmHookAllocator<Chunk>> mChunks;
};

// Owns the pool it creates.
class OzmTessPoolHolder
{
public:
    OzmTessPoolHolder(size_t elementSize, size_t chunkSize = kOzmTessPoolChunkSize);
    ~OzmTessPoolHolder();

    void* Allocate() { return mPool->Allocate(); }
    void Free(void* element) { mPool->Free(element); }
    OzmTessElementPool* GetPool() const { return mPool; }

private:
    OzmTessPoolHolder(const OzmTessPoolHolder&) = delete;
    OzmTessPoolHolder& operator=(const OzmTessPoolHolder&) = delete;

    OzmTessElementPool* mPool;
    bool mOwned;
};
