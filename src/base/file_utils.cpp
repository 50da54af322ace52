/*
 * Turns UTF-8 paths into native ones and hands them to the platform layer to query, open, copy,
 * time-stamp or delete files. Where a function calls the platform with a path, conversion comes
 * first, and a path that cannot be converted ends the call with false or null. The size, time and
 * plain existence queries share one stat, so they agree on which paths resolve. No state is kept
 * between calls.
 */
#include "base/file_utils.h"

#include <climits>

#include "base/alloc.h"
#include "base/ozm_string.h"
#include "base/path_utils.h"

bool OzmFileStat(OzmPlatformFileInfo& record, const char* path)
{
    OzmString native;
    return OzmToNativePath(path, native) && OzmPlatformGetFileInfo(native, record);
}

bool OzmFileExists(const char* path)
{
    OzmPlatformFileInfo record;
    return OzmFileStat(record, path);
}

bool OzmFileOrFolderExists(const char* path)
{
    return OzmFileExists(path) || OzmPathUtils::Exist(path);
}

OzmInt64 OzmFileGetSize(const char* path)
{
    OzmPlatformFileInfo record;
    // An empty file gives 0 as well; OzmFileExists tells it from a missing one.
    return OzmFileStat(record, path) ? OzmInt64(record.size) : 0;
}

long OzmFileGetTime(const char* path)
{
    OzmPlatformFileInfo record;
    return OzmFileStat(record, path) ? long(record.modificationTime) : 0;
}

bool OzmFileSetTimes(const char* path, OzmInt64 accessTime, OzmInt64 modificationTime)
{
    OzmString native;
    if (!OzmToNativePath(path, native)) return false;
    return OzmPlatformSetFileTimes(native, accessTime, modificationTime);
}

bool OzmFileSetTime(const char* path, long time)
{
    OzmString resolved = OzmPathUtils::Resolve(path);
    return OzmFileSetTimes(resolved, time, time);
}

bool OzmFileDelete(const char* path)
{
    OzmString native;
    return OzmToNativePath(path, native) && OzmPlatformDeleteFile(native);
}

FILE* OzmFileOpen(const char* path, const char* mode)
{
    OzmString native;
    if (!mode || !OzmToNativePath(path, native)) return nullptr;
    return OzmPlatformOpenFile(native, mode);
}

FILE* OzmFileOpenRegular(const char* path, OzmPlatformFileInfo& info)
{
    OzmString native;
    return OzmToNativePath(path, native) ? OzmPlatformOpenRegularFile(native, info) : nullptr;
}

bool OzmFileCopy(const char* destination, const char* source)
{
    if (!OzmFileExists(source)) return false;
    FILE* in = OzmFileOpen(source, "rb");
    if (!in) return false;
    // Opening the destination would empty the source first.
    OzmPlatformFileInfo from, to;
    // File identity is compared, not path text, so another spelling of the source is caught too. A
    // destination that does not exist yet fails the stat and the copy goes on.
    if (OzmPlatformGetOpenFileInfo(in, from) && OzmFileStat(to, destination) && OzmPlatformIsSameFile(from, to))
    {
        std::fclose(in);
        return false;
    }
    FILE* out = OzmFileOpen(destination, "wb");
    if (!out)
    {
        std::fclose(in);
        return false;
    }
    const size_t kBlock = 0x100000;
    char* block = static_cast<char*>(OzmMemAlloc(kBlock));
    bool complete = true;
    for (;;)
    {
        // A file of 2.5 blocks is read as two full blocks and a half one, then a read of 0 ends
        // the loop. A read error can also give 0; the ferror test below tells it from the end of
        // the file.
        size_t got = std::fread(block, 1, kBlock, in);
        if (got == 0) break;
        if (std::fwrite(block, 1, got, out) != got)
        {
            complete = false;
            break;
        }
    }
    OzmMemFree(block);
    if (std::ferror(in)) complete = false;
    std::fclose(in);
    // The last block may still sit in the runtime's buffer: only a clean
    // close says it reached the file.
    if (std::fclose(out) != 0) complete = false;
    return complete;
}

int OzmNarrowToInt(OzmInt64 value)
{
    // Out of range is not clamped: with a 32-bit int, 2147483647 passes and 2147483648 gives 0.
    return (value >= INT_MIN && value <= INT_MAX) ? int(value) : 0;
}
