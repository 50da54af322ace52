#include "base/alloc.h"

#include <cstdlib>
#include <cstring>

#include "platform/large_pages.h"

namespace {
OzmMemoryHooks gHooks = {&std::free, &std::malloc, &std::calloc, &std::realloc};
// Set while installed hooks say they only wrap the runtime.
bool gRuntimeBlocks = false;

// Blocks from this size up, when they come from the C runtime, are backed by
// huge pages where the system does so on request: a new mesh or file array of
// many megabytes then faults once per huge page instead of once per small
// page. From 2 MiB, the least that can hold a whole 2 MiB page (the platform
// call skips a block that holds none): a new 3 MiB block written through
// takes half the time with one huge page in it.
// An application's hooks manage their own memory and are left alone unless
// they say they hand out the runtime's blocks.
constexpr size_t kLargeBlock = size_t(2) << 20;

template <class Hook, class Runtime>
void AdviseIfRuntime(Hook hook, Runtime runtime, void* block, size_t size)
{
    if (gRuntimeBlocks || !hook || hook == runtime) OzmPlatformAdviseLargePages(block, size);
}
}  // namespace

OzmMemoryHooks OzmGetMemoryHooks()
{
    return gHooks;
}

void OzmSetMemoryHooks(const OzmMemoryHooks& hooks, bool runtimeBlocks)
{
    gHooks = hooks;
    gRuntimeBlocks = runtimeBlocks;
}

void OzmResetMemoryHooks()
{
    gHooks = {&std::free, &std::malloc, &std::calloc, &std::realloc};
    gRuntimeBlocks = false;
}

void* OzmMemAlloc(size_t size)
{
    void* block = gHooks.mMalloc ? gHooks.mMalloc(size) : std::malloc(size);
    if (!block) throw std::bad_alloc();
    if (size >= kLargeBlock) AdviseIfRuntime(gHooks.mMalloc, &std::malloc, block, size);
    return block;
}

void* OzmMemCalloc(size_t count, size_t size)
{
    void* block = gHooks.mCalloc ? gHooks.mCalloc(count, size) : std::calloc(count, size);
    if (!block) throw std::bad_alloc();
    // A block was made, so count * size did not overflow.
    if (count * size >= kLargeBlock) AdviseIfRuntime(gHooks.mCalloc, &std::calloc, block, count * size);
    return block;
}

void* OzmMemRealloc(void* block, size_t size)
{
    void* grown = gHooks.mRealloc ? gHooks.mRealloc(block, size) : std::realloc(block, size);
    if (!grown) throw std::bad_alloc();
    // The runtime grows a mapped block by remapping it, which keeps the
    // advice; a block moved from the heap, or grown in place there past its
    // advised pages, needs it anew (one call per large realloc).
    if (size >= kLargeBlock) AdviseIfRuntime(gHooks.mRealloc, &std::realloc, grown, size);
    return grown;
}

void OzmMemFree(void* block)
{
    if (gHooks.mFree)
        gHooks.mFree(block);
    else
        std::free(block);
}

void OzmMemFreeIfSet(void* block)
{
    if (block) OzmMemFree(block);
}

void OzmMemFreeAndNull(void** slot)
{
    if (!slot) return;
    OzmMemFreeIfSet(*slot);
    *slot = nullptr;
}

size_t OzmMemCheckedSize(size_t count, size_t size)
{
    size_t product = count * size;
    if (size != 0 && product / size != count) throw std::bad_alloc();
    return product;
}

char* OzmMemStrDup(const char* text)
{
    if (!text) return nullptr;
    size_t bytes = OzmMemCheckedSize(std::strlen(text) + 1, 1);
    char* copy = static_cast<char*>(OzmMemAlloc(bytes));
    std::memcpy(copy, text, bytes);
    return copy;
}
