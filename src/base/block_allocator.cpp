/*
 * Serves elements by moving a position forward through chunks. Allocate tries the free list for
 * single requests, then the first chunk with enough room, and adds a chunk when none has it. Free
 * gives no memory back; only FreeAll releases chunks, after which the allocator can start over.
 */
#include "base/block_allocator.h"

#include "base/alloc.h"

#include <cstdint>
#include <new>

namespace {
size_t RoundedElementSize(size_t size)
{
    const size_t align = alignof(void*);
    // A freed element stores the list link in its own bytes, so it must hold a pointer. With
    // 8-byte pointers a size of 20 becomes 24.
    if (size < sizeof(void*)) size = sizeof(void*);
    return (size + align - 1) / align * align;
}
}  // namespace

OzmBlockAllocator::OzmBlockAllocator(size_t elementSize)
    : mElementSize(RoundedElementSize(elementSize)), mTotal(0), mChunks(nullptr), mFree(nullptr)
{}

void* OzmBlockAllocator::Allocate(size_t count)
{
    if (count == 0) count = 1;
    // Listed elements need not be adjacent, so requests for several skip the list.
    if (count == 1 && mFree)
    {
        FreeElement* element = mFree;
        mFree = element->mNext;
        return element;
    }
    size_t bytes = OzmMemCheckedSize(count, mElementSize);
    // Runs at most twice: a new chunk holds at least count elements and becomes the head, where
    // the search starts.
    for (;;)
    {
        for (Chunk* chunk = mChunks; chunk; chunk = chunk->mNext)
        {
            if (size_t(chunk->mEnd - chunk->mPosition) >= bytes)
            {
                void* result = chunk->mPosition;
                chunk->mPosition += bytes;
                return result;
            }
        }
        // 4 elements first (many containers stay small: one per object),
        // doubling up to 32, then an eighth of all elements so far.
        size_t grow = mTotal == 0 ? 4 : mTotal < 32 ? size_t(mTotal) : size_t(mTotal / 8);
        AddChunk(count > grow ? count : grow);
    }
}

void OzmBlockAllocator::Free(void* element)
{
    if (!element) return;
    FreeElement* freed = static_cast<FreeElement*>(element);
    freed->mNext = mFree;
    mFree = freed;
}

void OzmBlockAllocator::AddChunk(size_t count)
{
    // The chunk record and its elements share one block; the record's size
    // keeps the elements pointer-aligned.
    static_assert(sizeof(Chunk) % alignof(void*) == 0);
    size_t bytes = OzmMemCheckedSize(count, mElementSize);
    // Keeps the sum with the chunk record from wrapping to a small block.
    if (bytes > SIZE_MAX - sizeof(Chunk)) throw std::bad_alloc();
    Chunk* chunk = static_cast<Chunk*>(OzmMemAlloc(sizeof(Chunk) + bytes));
    chunk->mStorage = reinterpret_cast<char*>(chunk + 1);
    chunk->mPosition = chunk->mStorage;
    chunk->mEnd = chunk->mStorage + bytes;
    chunk->mNext = mChunks;
    mChunks = chunk;
    mTotal += count;
}

void OzmBlockAllocator::FreeAll()
{
    while (mChunks)
    {
        Chunk* next = mChunks->mNext;
        OzmMemFree(mChunks);
        mChunks = next;
    }
    mFree = nullptr;
    mTotal = 0;
}
