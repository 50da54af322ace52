#include "platform/large_pages.h"

#include <cstdint>
#include <cstdio>
#include <cstring>

#if defined(__linux__)
#include <sys/mman.h>
#include <unistd.h>
#endif

namespace {
#if defined(__linux__) && defined(MADV_HUGEPAGE)
// The kernel's transparent huge page mode: advice matters only in madvise
// mode ("always" backs every mapping already, "never" none).
size_t ReadAdvisedPageSize()
{
    char mode[128] = {};
    if (FILE* file = std::fopen("/sys/kernel/mm/transparent_hugepage/enabled", "r"))
    {
        const size_t read = std::fread(mode, 1, sizeof(mode) - 1, file);
        mode[read] = '\0';
        std::fclose(file);
    }
    if (!std::strstr(mode, "[madvise]")) return 0;
    unsigned long long size = 0;
    if (FILE* file = std::fopen("/sys/kernel/mm/transparent_hugepage/hpage_pmd_size", "r"))
    {
        if (std::fscanf(file, "%llu", &size) != 1) size = 0;
        std::fclose(file);
    }
    // A power of two above the small page, or no advice.
    const long small = ::sysconf(_SC_PAGESIZE);
    if (small <= 0 || size <= static_cast<unsigned long long>(small) || (size & (size - 1)) != 0) return 0;
    return static_cast<size_t>(size);
}
#endif
}  // namespace

size_t OzmPlatformAdvisedLargePageSize()
{
#if defined(__linux__) && defined(MADV_HUGEPAGE)
    static const size_t size = ReadAdvisedPageSize();
    return size;
#else
    return 0;
#endif
}

size_t OzmPlatformSmallPageSize()
{
#if defined(__linux__)
    static const size_t size = [] {
        const long page = ::sysconf(_SC_PAGESIZE);
        return page > 0 ? static_cast<size_t>(page) : size_t(4096);
    }();
    return size;
#else
    return 4096;
#endif
}

void OzmPlatformAdviseLargePages(void* block, size_t size)
{
#if defined(__linux__) && defined(MADV_HUGEPAGE)
    const uintptr_t huge = OzmPlatformAdvisedLargePageSize();
    if (huge == 0 || !block) return;
    const uintptr_t start = reinterpret_cast<uintptr_t>(block);
    if (size > UINTPTR_MAX - start) return;
    const uintptr_t end = start + size;
    const uintptr_t firstHuge = (start + huge - 1) & ~(huge - 1);
    if (firstHuge < start || firstHuge > end || end - firstHuge < huge) return;
    // From the block's first small page; the kernel rounds the length up.
    const uintptr_t small = OzmPlatformSmallPageSize();
    const uintptr_t from = start & ~(small - 1);
    ::madvise(reinterpret_cast<void*>(from), end - from, MADV_HUGEPAGE);  // advice only: failure changes nothing
#else
    (void)block;
    (void)size;
#endif
}

#if defined(__linux__) && defined(MADV_HUGEPAGE) && defined(MREMAP_MAYMOVE) && defined(MREMAP_FIXED)
#define OZM_MAPS_LARGE_PAGES 1
namespace {
// A fresh advised mapping of size bytes on a huge page boundary: size plus
// one huge page is reserved, and the ends outside the aligned run are given
// back.
void* MapAligned(size_t size)
{
    const uintptr_t huge = OzmPlatformAdvisedLargePageSize();
    if (huge == 0 || size == 0 || size > SIZE_MAX - huge) return nullptr;
    void* map = ::mmap(nullptr, size + huge, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (map == MAP_FAILED) return nullptr;
    const uintptr_t start = reinterpret_cast<uintptr_t>(map);
    const uintptr_t aligned = (start + huge - 1) & ~(huge - 1);
    if (aligned > start) ::munmap(map, aligned - start);
    const uintptr_t end = aligned + size;
    if (start + size + huge > end) ::munmap(reinterpret_cast<void*>(end), start + size + huge - end);
    void* block = reinterpret_cast<void*>(aligned);
    ::madvise(block, size, MADV_HUGEPAGE);  // advice only: failure changes nothing
    return block;
}
}  // namespace
#endif

void* OzmPlatformMapLargePages(size_t size)
{
#ifdef OZM_MAPS_LARGE_PAGES
    return MapAligned(size);
#else
    (void)size;
    return nullptr;
#endif
}

void OzmPlatformUnmapLargePages(void* block, size_t size)
{
#ifdef OZM_MAPS_LARGE_PAGES
    if (block) ::munmap(block, size);
#else
    (void)block;
    (void)size;
#endif
}

bool OzmPlatformResizeLargePages(void* block, size_t size, size_t newSize)
{
#ifdef OZM_MAPS_LARGE_PAGES
    if (!block || newSize == 0) return false;
    if (newSize == size) return true;
    if (newSize < size) return ::munmap(static_cast<char*>(block) + newSize, size - newSize) == 0;
    // In place only: a moved block would lose its alignment.
    // The mapping grown in place keeps its advice.
    return ::mremap(block, size, newSize, 0) != MAP_FAILED;
#else
    (void)block;
    (void)size;
    (void)newSize;
    return false;
#endif
}

void* OzmPlatformMoveLargePages(void* block, size_t size, size_t newSize)
{
#ifdef OZM_MAPS_LARGE_PAGES
    if (!block || newSize <= size) return nullptr;
    void* moved = MapAligned(newSize);
    if (!moved) return nullptr;
    // The old pages replace the start of the new mapping; huge ones stay
    // whole, both blocks starting on a huge page boundary.
    if (::mremap(block, size, size, MREMAP_MAYMOVE | MREMAP_FIXED, moved) == MAP_FAILED)
    {
        ::munmap(moved, newSize);
        return nullptr;
    }
    return moved;
#else
    (void)block;
    (void)size;
    (void)newSize;
    return nullptr;
#endif
}
