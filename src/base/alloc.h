#pragma once
// Process-wide allocation hooks. Every block of memory the SDK takes goes
// through these four functions, so an application can route it elsewhere.

#include <cstddef>
#include <new>

struct OzmMemoryHooks
{
    void (*mFree)(void* block);
    void* (*mMalloc)(size_t size);
    void* (*mCalloc)(size_t count, size_t size);
    void* (*mRealloc)(void* block, size_t size);
};

// The hooks start out as the C runtime's allocator. A null member falls back
// to the runtime function (and its blocks count as the runtime's). Replace
// them only while no SDK memory is alive, or with hooks that can free blocks obtained through the previous ones.
// The SDK calls them only on the threads that call into it: its own worker
// threads (OzmTaskPool, which compresses file arrays) take no memory, their
// buffers being made beforehand by the thread that hands them work.
OzmMemoryHooks OzmGetMemoryHooks();
// runtimeBlocks: the hooks hand out the C runtime's own blocks (they only wrap
// malloc, calloc and realloc, say to count them), so large ones may be treated
// as the runtime's are: the system is asked to back them with huge pages.
// Other hooks' blocks are left as they come.
void OzmSetMemoryHooks(const OzmMemoryHooks& hooks, bool runtimeBlocks = false);
void OzmResetMemoryHooks();

// These never return null: a failed allocation throws std::bad_alloc.
void* OzmMemAlloc(size_t size);
void* OzmMemCalloc(size_t count, size_t size);
void* OzmMemRealloc(void* block, size_t size);
void OzmMemFree(void* block);
void OzmMemFreeIfSet(void* block);
void OzmMemFreeAndNull(void** slot);
// count * size, throwing std::bad_alloc when the product overflows.
size_t OzmMemCheckedSize(size_t count, size_t size);
char* OzmMemStrDup(const char* text);

// Standard-library allocator over the hooks, for std containers used inside the SDK.
template <class T>
struct OzmHookAllocator
{
    using value_type = T;
    OzmHookAllocator() noexcept = default;
    template <class U>
    OzmHookAllocator(const OzmHookAllocator<U>&) noexcept
    {}
    T* allocate(size_t n) { return static_cast<T*>(OzmMemAlloc(OzmMemCheckedSize(n, sizeof(T)))); }
    void deallocate(T* p, size_t) noexcept { OzmMemFree(p); }
    template <class U>
    bool operator==(const OzmHookAllocator<U>&) const noexcept
    {
        return true;
    }
};
