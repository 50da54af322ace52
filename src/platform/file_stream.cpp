#include "platform/file_stream.h"

#include <sys/types.h>
#include <unistd.h>

int OzmPlatformSeekFile(FILE* file, int64_t offset, int origin)
{
    return file ? fseeko(file, off_t(offset), origin) : -1;
}

int64_t OzmPlatformTellFile(FILE* file)
{
    return file ? int64_t(ftello(file)) : -1;
}

bool OzmPlatformTruncateFile(FILE* file, uint64_t size)
{
    if (!file || size > uint64_t(INT64_MAX)) return false;
    return ftruncate(fileno(file), off_t(size)) == 0;
}
