#pragma once
// Comparison of texts ignoring the case of ASCII letters, as the system's
// names are compared (property, class, type and unit names, extensions).

#include <cstddef>

// Negative, 0 or positive as a sorts before, with or after b.
int OzmPlatformCompareNoCase(const char* a, const char* b);
// The same over at most count bytes.
int OzmPlatformCompareNoCase(const char* a, const char* b, size_t count);
