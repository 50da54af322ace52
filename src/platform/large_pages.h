#pragma once
// Huge pages for large blocks. A block of many megabytes written for the
// first time takes one page fault per small page; backed by huge pages it
// takes one per huge page, and its accesses miss the TLB less.

#include <cstddef>

// The huge page size when the system backs memory with huge pages only where
// asked to (so advice changes something), else 0.
size_t OzmPlatformAdvisedLargePageSize();

// Asks the system to back the block with huge pages where whole ones fit in
// it. Advises the block's whole pages, not only its huge-page-aligned middle:
// a mapping split in three can no longer be grown in place (mremap), so the C
// runtime's realloc would copy it. Does nothing where advice changes nothing
// or the block holds no whole huge page.
void OzmPlatformAdviseLargePages(void* block, size_t size);
