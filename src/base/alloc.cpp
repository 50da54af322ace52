#include "base/alloc.h"

#include <atomic>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <unordered_map>
#include <utility>

#include "platform/large_pages.h"

#if defined(__SANITIZE_ADDRESS__)
#define OZM_ALLOC_SANITIZED 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define OZM_ALLOC_SANITIZED 1
#endif
#endif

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

// Large blocks the SDK maps itself. The runtime's own large blocks start a
// few bytes into their mapping, behind a header it writes before any advice
// can be given, and off the huge page boundary, so few of their huge pages
// are whole (a skin's cluster arrays of 1 to 4 MB had almost none). Where
// advice is what brings huge pages, and the hooks are the runtime's own,
// blocks from kOwnBlock up are mapped here instead: on a huge page boundary
// and advised before the first write. A block that counting hooks would see,
// or an application's hooks, is never one of these; but these are freed here
// whatever hooks are installed since.
// Under the address sanitizer every block stays the runtime's, to be checked.
//
// A block whose part past its last whole huge page is at least half a huge
// page is mapped up to the next whole one: a 1 MiB block or the 3.5 MiB one
// takes one fault for that part instead of hundreds, for at most 1 MiB more
// address space per block (resident only once the tail is written).
// Resized down, a block stays here while it is at least half of kOwnBlock,
// its mapping cut to what a new block of its size would have.
constexpr size_t kOwnBlock = size_t(1) << 20;
constexpr size_t kKeepOwnBlock = kOwnBlock / 2;

// The mapped size of each own block, by address. Only a pointer on a huge
// page boundary, while any own block lives, is looked up.
struct OwnBlocks
{
    std::mutex mMutex;
    std::unordered_map<uintptr_t, size_t> mSizes;
};

std::atomic<size_t> gOwnCount{0};

OwnBlocks& Own()
{
    // Never destroyed: a block may be freed while statics are destroyed.
    static OwnBlocks* blocks = new OwnBlocks;
    return *blocks;
}

// The huge page size where blocks are mapped here, else 0.
size_t OwnAlignment()
{
#ifdef OZM_ALLOC_SANITIZED
    return 0;
#else
    return OzmPlatformAdvisedLargePageSize();
#endif
}

// Whether a block of size bytes through this hook is mapped here.
template <class Hook, class Runtime>
bool MapsOwn(Hook hook, Runtime runtime, size_t size, size_t least = kOwnBlock)
{
    return size >= least && !gRuntimeBlocks && (!hook || hook == runtime) && OwnAlignment() != 0;
}

size_t RoundUp(size_t size, size_t unit)
{
    return size > SIZE_MAX - unit ? 0 : (size + unit - 1) / unit * unit;
}

// The bytes mapped for a block of size bytes; 0 when too many.
size_t MappedSize(size_t size)
{
    const size_t huge = OwnAlignment();
    return RoundUp(size, size % huge >= huge / 2 ? huge : OzmPlatformSmallPageSize());
}

// A new own block of size bytes, zeroed; null when none could be mapped.
void* MapOwn(size_t size)
{
    const size_t mapped = MappedSize(size);
    if (mapped == 0) return nullptr;
    void* block = OzmPlatformMapLargePages(mapped);
    if (!block) return nullptr;
    try
    {
        OwnBlocks& own = Own();
        std::lock_guard<std::mutex> lock(own.mMutex);
        own.mSizes.emplace(reinterpret_cast<uintptr_t>(block), mapped);
    }
    catch (...)
    {
        OzmPlatformUnmapLargePages(block, mapped);
        return nullptr;
    }
    gOwnCount.fetch_add(1, std::memory_order_relaxed);
    return block;
}

// The mapped size of an own block, else 0.
size_t OwnSize(const void* block)
{
    const size_t alignment = OwnAlignment();
    const auto at = reinterpret_cast<uintptr_t>(block);
    if (!block || alignment == 0 || (at & (alignment - 1)) != 0 || gOwnCount.load(std::memory_order_relaxed) == 0)
        return 0;
    OwnBlocks& own = Own();
    std::lock_guard<std::mutex> lock(own.mMutex);
    auto found = own.mSizes.find(at);
    return found == own.mSizes.end() ? 0 : found->second;
}

void UnmapOwn(void* block, size_t mapped)
{
    {
        OwnBlocks& own = Own();
        std::lock_guard<std::mutex> lock(own.mMutex);
        own.mSizes.erase(reinterpret_cast<uintptr_t>(block));
    }
    gOwnCount.fetch_sub(1, std::memory_order_relaxed);
    OzmPlatformUnmapLargePages(block, mapped);
}

// Records an own block's new address and mapped size; its entry is moved,
// so nothing is allocated.
void MovedOwn(void* block, void* moved, size_t mapped)
{
    OwnBlocks& own = Own();
    std::lock_guard<std::mutex> lock(own.mMutex);
    auto entry = own.mSizes.extract(reinterpret_cast<uintptr_t>(block));
    entry.key() = reinterpret_cast<uintptr_t>(moved);
    entry.mapped() = mapped;
    own.mSizes.insert(std::move(entry));
}

// An own block resized to size bytes. A small size, or an application's
// hooks, take the bytes to a block of the hooks.
void* ReallocOwn(void* block, size_t mapped, size_t size)
{
    if (!MapsOwn(gHooks.mRealloc, &std::realloc, size, kKeepOwnBlock))
    {
        void* moved = OzmMemAlloc(size);
        std::memcpy(moved, block, size < mapped ? size : mapped);
        UnmapOwn(block, mapped);
        return moved;
    }
    const size_t wanted = MappedSize(size);
    if (wanted == 0) throw std::bad_alloc();
    if (wanted <= mapped)
    {
        if (wanted < mapped && OzmPlatformResizeLargePages(block, mapped, wanted)) MovedOwn(block, block, wanted);
        return block;
    }
    if (OzmPlatformResizeLargePages(block, mapped, wanted))
    {
        MovedOwn(block, block, wanted);
        return block;
    }
    // Elsewhere, the pages moved rather than copied where the system can.
    if (void* moved = OzmPlatformMoveLargePages(block, mapped, wanted))
    {
        MovedOwn(block, moved, wanted);
        return moved;
    }
    void* moved = MapOwn(size);
    if (!moved)
    {
        moved = std::malloc(size);
        if (!moved) throw std::bad_alloc();
    }
    std::memcpy(moved, block, mapped);  // mapped < size: the block grows
    UnmapOwn(block, mapped);
    return moved;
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
    if (MapsOwn(gHooks.mMalloc, &std::malloc, size))
        if (void* block = MapOwn(size)) return block;
    void* block = gHooks.mMalloc ? gHooks.mMalloc(size) : std::malloc(size);
    if (!block) throw std::bad_alloc();
    if (size >= kLargeBlock) AdviseIfRuntime(gHooks.mMalloc, &std::malloc, block, size);
    return block;
}

void* OzmMemCalloc(size_t count, size_t size)
{
    // A new mapping is zero already.
    if (MapsOwn(gHooks.mCalloc, &std::calloc, OzmMemCheckedSize(count, size)))
        if (void* block = MapOwn(count * size)) return block;
    void* block = gHooks.mCalloc ? gHooks.mCalloc(count, size) : std::calloc(count, size);
    if (!block) throw std::bad_alloc();
    // A block was made, so count * size did not overflow.
    if (count * size >= kLargeBlock) AdviseIfRuntime(gHooks.mCalloc, &std::calloc, block, count * size);
    return block;
}

void* OzmMemRealloc(void* block, size_t size)
{
    if (!block)
    {
        if (MapsOwn(gHooks.mRealloc, &std::realloc, size))
            if (void* made = MapOwn(size)) return made;
    }
    else if (const size_t mapped = OwnSize(block))
        return ReallocOwn(block, mapped, size);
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
    if (const size_t mapped = OwnSize(block)) return UnmapOwn(block, mapped);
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
