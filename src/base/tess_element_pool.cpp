/*
 * Serves fixed-size elements from large chunks and reuses freed ones through a linked list kept
 * inside the free elements of each chunk. Allocate takes from the chunk at mCurrent, looks for
 * another with room when none is set, and adds a chunk only when mFreeCount is zero. Free finds
 * the owning chunk by address and links the element back in. Between calls mCurrent is either
 * kNoChunk or the index of a chunk with room.
 */
#include "base/tess_element_pool.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <functional>
#include <new>

#include "base/hook_new.h"

namespace {
// Elements need not be pointer-aligned (any size from 8 up is allowed), so
// the free-list link is copied bytewise.
void* ReadLink(const void* element)
{
    void* next;
    std::memcpy(&next, element, sizeof next);
    return next;
}

void WriteLink(void* element, void* next)
{
    std::memcpy(element, &next, sizeof next);
}
}  // namespace

// mChunkSize reads the already raised mElementSize, so the member order matters. With 24-byte
// elements a chunk of 0x100000 bytes holds 43690 and leaves 16 bytes unused.
OzmTessElementPool::OzmTessElementPool(size_t elementSize, size_t chunkSize)
    : mElementSize(std::max(elementSize, sizeof(void*))),
      // A chunk smaller than one element would have no slot at all.
      mChunkSize(std::max(chunkSize, mElementSize)), mFreeCount(0), mCurrent(kNoChunk)
{}

OzmTessElementPool::~OzmTessElementPool()
{
    for (Chunk& chunk : mChunks) OzmMemFree(chunk.mMemory);
    mChunks.clear();
    mCurrent = kNoChunk;
    mFreeCount = 0;
}

size_t OzmTessElementPool::AddChunk()
{
    char* memory = static_cast<char*>(OzmMemAlloc(mChunkSize));
    // Inserting shifts the indices of later chunks. That is harmless to mCurrent because Allocate
    // calls this only when no chunk has room, then stores the returned index.
    auto at = std::upper_bound(mChunks.begin(), mChunks.end(), memory,
                               [](const char* m, const Chunk& c) { return std::less<const char*>()(m, c.mMemory); });
    size_t index = size_t(at - mChunks.begin());
    try
    {
        mChunks.insert(at, Chunk{memory, nullptr, 0});
    }
    catch (...)
    {
        OzmMemFree(memory);
        throw;
    }
    mFreeCount += GetCapacity();
    return index;
}

void* OzmTessElementPool::Allocate()
{
    if (mFreeCount > 0)
    {
        if (mCurrent == kNoChunk)
        {
            // A positive mFreeCount means that some chunk has room, so this scan ends with
            // mCurrent set.
            for (size_t i = 0; i < mChunks.size(); ++i)
            {
                if (HasRoom(mChunks[i]))
                {
                    mCurrent = i;
                    break;
                }
            }
        }
    }
    else
    {
        mCurrent = AddChunk();
    }

    Chunk& chunk = mChunks[mCurrent];
    void* element;
    if (chunk.mFreeHead)
    {
        element = chunk.mFreeHead;
        chunk.mFreeHead = ReadLink(element);
    }
    else
    {
        element = chunk.mMemory + chunk.mHandedOut * mElementSize;
        ++chunk.mHandedOut;
    }
    --mFreeCount;
    if (!HasRoom(chunk)) mCurrent = kNoChunk;
    return element;
}

// Chunks are equal in size and do not overlap, so their ends ascend like their starts and can be
// searched the same way.
size_t OzmTessElementPool::FindChunk(const void* element) const
{
    std::less<const char*> less;
    const char* at = static_cast<const char*>(element);
    if (mCurrent != kNoChunk)
    {
        const char* start = mChunks[mCurrent].mMemory;
        if (!less(at, start) && less(at, start + mChunkSize)) return mCurrent;
    }
    // The first chunk that ends after the element.
    auto found = std::upper_bound(mChunks.begin(), mChunks.end(), at,
                                  [&](const char* e, const Chunk& c) { return less(e, c.mMemory + mChunkSize); });
    return size_t(found - mChunks.begin());
}

void OzmTessElementPool::Free(void* element)
{
    if (!element) return;
    size_t index = FindChunk(element);
    if (index >= mChunks.size()) return;  // not ours
    Chunk& chunk = mChunks[index];
    // The link overwrites the element's first bytes, so its content is lost from here on.
    WriteLink(element, chunk.mFreeHead);
    chunk.mFreeHead = element;
    if (mCurrent == kNoChunk) mCurrent = index;
    ++mFreeCount;
}

OzmTessPoolHolder::OzmTessPoolHolder(size_t elementSize, size_t chunkSize)
    : mPool(OzmHookNew<OzmTessElementPool>(elementSize, chunkSize)), mOwned(true)
{}

OzmTessPoolHolder::~OzmTessPoolHolder()
{
    if (mOwned) OzmHookDelete(mPool);
}
