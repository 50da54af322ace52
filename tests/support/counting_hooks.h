#pragma once
// Counting allocation hooks for tests: installed for the life of the object,
// then the previous hooks come back.

#include <cstdlib>

#include "base/alloc.h"

class OzmCountingHooks
{
public:
    OzmCountingHooks()
    {
        sBlocks = sGrows = sFrees = 0;
        mSaved = OzmGetMemoryHooks();
        // They wrap the runtime: large blocks are treated as the runtime's.
        OzmSetMemoryHooks({&Free, &Malloc, &Calloc, &Realloc}, true);
    }
    ~OzmCountingHooks() { OzmSetMemoryHooks(mSaved); }
    OzmCountingHooks(const OzmCountingHooks&) = delete;
    OzmCountingHooks& operator=(const OzmCountingHooks&) = delete;

    // Blocks handed out (malloc, calloc, realloc of null), grown and freed
    // since the last hooks were installed.
    static long long Blocks() { return sBlocks; }
    static long long Grows() { return sGrows; }
    static long long Frees() { return sFrees; }

private:
    static void* Malloc(size_t size)
    {
        ++sBlocks;
        return std::malloc(size);
    }
    static void* Calloc(size_t n, size_t size)
    {
        ++sBlocks;
        return std::calloc(n, size);
    }
    static void* Realloc(void* block, size_t size)
    {
        ++(block ? sGrows : sBlocks);
        return std::realloc(block, size);
    }
    static void Free(void* block)
    {
        if (block) ++sFrees;
        std::free(block);
    }

    static inline long long sBlocks, sGrows, sFrees;
    OzmMemoryHooks mSaved;
};

// Hooks that add up the bytes asked for while they are installed.
class OzmByteCountingHooks
{
public:
    OzmByteCountingHooks() : mSaved(OzmGetMemoryHooks())
    {
        sBytes = 0;
        OzmSetMemoryHooks({&std::free, &Malloc, &Calloc, &Realloc}, true);
    }
    ~OzmByteCountingHooks() { OzmSetMemoryHooks(mSaved); }
    static size_t Bytes() { return sBytes; }

private:
    static void* Malloc(size_t size) { return sBytes += size, std::malloc(size); }
    static void* Calloc(size_t count, size_t size) { return sBytes += count * size, std::calloc(count, size); }
    static void* Realloc(void* block, size_t size) { return sBytes += size, std::realloc(block, size); }
    static inline size_t sBytes;
    OzmMemoryHooks mSaved;
};
