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
    static const uintptr_t small = static_cast<uintptr_t>(::sysconf(_SC_PAGESIZE));
    const uintptr_t from = start & ~(small - 1);
    ::madvise(reinterpret_cast<void*>(from), end - from, MADV_HUGEPAGE);  // advice only: failure changes nothing
#else
    (void)block;
    (void)size;
#endif
}
