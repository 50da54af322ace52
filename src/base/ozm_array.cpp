/*
 * Resizes the array template's header-plus-elements block and picks its next capacity, refusing
 * sizes that would overflow.
 */
#include "base/ozm_array.h"

#include <cstdint>
#include <new>

void* OzmArrayReallocBlock(void* block, int capacity, size_t elementSize)
{
    if (capacity < 0) throw std::bad_alloc();
    size_t bytes = OzmMemCheckedSize(size_t(capacity), elementSize);
    if (bytes > SIZE_MAX - kOzmArrayHeaderSize) throw std::bad_alloc();
    bool fresh = block == nullptr;
    void* grown = OzmMemRealloc(block, kOzmArrayHeaderSize + bytes);
    // Reallocate reads the header straight afterwards, so a new block cannot leave it unset.
    if (fresh)
    {
        OzmArrayHeader* header = static_cast<OzmArrayHeader*>(grown);
        header->mCount = 0;
        header->mCapacity = 0;
        header->mWritten = 0;
    }
    return grown;
}

int OzmArrayGrownCapacity(int capacity, bool compact)
{
    long long next = compact ? static_cast<long long>(capacity) + 1 : static_cast<long long>(capacity) * 2;
    if (next < 1) next = 1;
    // Doubling 1,500,000,000 gives 3,000,000,000, which is cut to 2,147,483,647; the step after
    // that throws.
    if (next > INT_MAX) next = INT_MAX;
    if (next <= capacity) throw std::bad_alloc();  // already INT_MAX elements
    return static_cast<int>(next);
}
