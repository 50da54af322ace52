/*
 * Hands both comparisons to the C runtime, so neither text may be null.
 */
#include "platform/text_case.h"

#include <strings.h>

int OzmPlatformCompareNoCase(const char* a, const char* b)
{
    return strcasecmp(a, b);
}

int OzmPlatformCompareNoCase(const char* a, const char* b, size_t count)
{
    return strncasecmp(a, b, count);
}
