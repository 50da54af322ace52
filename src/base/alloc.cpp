#include "base/alloc.h"

#include <cstdlib>
#include <cstring>

namespace {
OzmMemoryHooks gHooks = {&std::free, &std::malloc, &std::calloc, &std::realloc};
}

OzmMemoryHooks OzmGetMemoryHooks()
{
    return gHooks;
}

void OzmSetMemoryHooks(const OzmMemoryHooks& hooks)
{
    gHooks = hooks;
}

void OzmResetMemoryHooks()
{
    gHooks = {&std::free, &std::malloc, &std::calloc, &std::realloc};
}

void* OzmMemAlloc(size_t size)
{
    void* block = gHooks.mMalloc ? gHooks.mMalloc(size) : std::malloc(size);
    if (!block) throw std::bad_alloc();
    return block;
}

void* OzmMemCalloc(size_t count, size_t size)
{
    void* block = gHooks.mCalloc ? gHooks.mCalloc(count, size) : std::calloc(count, size);
    if (!block) throw std::bad_alloc();
    return block;
}

void* OzmMemRealloc(void* block, size_t size)
{
    void* grown = gHooks.mRealloc ? gHooks.mRealloc(block, size) : std::realloc(block, size);
    if (!grown) throw std::bad_alloc();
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
