#pragma once
// Huge pages for large blocks. A block of many megabytes written for the
// first time takes one page fault per small page; backed by huge pages it
// takes one per huge page, and its accesses miss the TLB less.

#include <cstddef>

// The huge page size when the system backs memory with huge pages only where
// asked to (so advice changes something), else 0.
size_t OzmPlatformAdvisedLargePageSize();

// The system's page size (4096 where it cannot be asked).
size_t OzmPlatformSmallPageSize();

// Asks the system to back the block with huge pages where whole ones fit in
// it. Advises the block's whole pages, not only its huge-page-aligned middle:
// a mapping split in three can no longer be grown in place (mremap), so the C
// runtime's realloc would copy it. Does nothing where advice changes nothing
// or the block holds no whole huge page.
void OzmPlatformAdviseLargePages(void* block, size_t size);

// Blocks mapped for huge pages: each starts on a huge page boundary and is
// advised before anything is written to it, so every whole huge page in it
// can be backed by one. Sizes are whole small pages. Where advice changes
// nothing these fail (null, false) and the caller keeps to its allocator.

// A new zeroed block of size bytes, or null.
void* OzmPlatformMapLargePages(size_t size);
// Gives the block back.
void OzmPlatformUnmapLargePages(void* block, size_t size);
// Grows or shrinks the block where it lies; false, leaving it as it was,
// when it cannot grow there.
bool OzmPlatformResizeLargePages(void* block, size_t size, size_t newSize);
// A block of newSize bytes holding the block's pages at its start, which are
// moved, not copied; the old block is gone. Null, leaving it as it was, on
// failure. For growth only.
void* OzmPlatformMoveLargePages(void* block, size_t size, size_t newSize);
