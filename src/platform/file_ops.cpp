/*
 * Runs single system calls and hands their errno values back as results. Both status queries share
 * one statx reader and differ only in the flag for a final link; the rename, folder, link and
 * unlink calls share one converter. User and group names go through one template that grows its
 * scratch buffer, so the two wrappers supply only the lookup and the field to read.
 */
#include "platform/file_ops.h"

#include <fcntl.h>
#include <grp.h>
#include <limits.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {

// The status is reset before the call, so on failure the caller sees defaults and not values from
// an earlier query.
int StatusOf(const char* path, int flags, OzmPlatformEntryStatus& status)
{
    status = OzmPlatformEntryStatus();
    if (!path) return EINVAL;
    struct statx sx;
    if (statx(AT_FDCWD, path, flags, STATX_BASIC_STATS | STATX_BTIME, &sx) != 0) return errno;
    status.isFolder = S_ISDIR(sx.stx_mode);
    status.isRegularFile = S_ISREG(sx.stx_mode);
    status.isLink = S_ISLNK(sx.stx_mode);
    status.size = static_cast<int64_t>(sx.stx_size);
    status.modificationTime = sx.stx_mtime.tv_sec;
    // The STATX_BTIME bit is set in the returned mask only when the file system supplied a birth
    // time; without it stx_btime cannot be relied on.
    status.creationTime = (sx.stx_mask & STATX_BTIME) ? sx.stx_btime.tv_sec : sx.stx_mtime.tv_sec;
    status.owner = sx.stx_uid;
    status.group = sx.stx_gid;
    return 0;
}

int Result(int rc)
{
    return rc == 0 ? 0 : errno;
}

// Lookups of getpwuid_r/getgrgid_r want a buffer of a size the system only
// hints at; grow it on ERANGE.
template <class Record, class Lookup, class NameOf>
bool LookUpName(uint32_t id, Lookup lookup, NameOf nameOf, char* buffer, size_t capacity)
{
    if (!buffer || capacity == 0) return false;
    buffer[0] = '\0';
    size_t size = 1024;
    // Up to eight tries, each four times larger than the last: 1024 bytes, 4096, and so on up to
    // 16777216.
    for (int attempt = 0; attempt < 8; ++attempt, size *= 4)
    {
        char* scratch = static_cast<char*>(std::malloc(size));
        if (!scratch) return false;
        Record record;
        Record* found = nullptr;
        int rc = lookup(id, &record, scratch, size, &found);
        bool done = rc != ERANGE;
        // A zero rc with a null found means no such id. The strict comparison leaves room for the
        // terminator: capacity 8 takes a name of at most 7 bytes.
        bool ok = rc == 0 && found && std::strlen(nameOf(record)) < capacity;
        // The name points into scratch, so it must be copied before the free.
        if (ok) std::strcpy(buffer, nameOf(record));
        std::free(scratch);
        if (done) return ok;
    }
    return false;
}

}  // namespace

int OzmPlatformEntryStatusOf(const char* path, OzmPlatformEntryStatus& status)
{
    return StatusOf(path, 0, status);
}

int OzmPlatformEntryStatusNoFollow(const char* path, OzmPlatformEntryStatus& status)
{
    return StatusOf(path, AT_SYMLINK_NOFOLLOW, status);
}

bool OzmPlatformCanRead(const char* path)
{
    return path && access(path, R_OK) == 0;
}

bool OzmPlatformCanWrite(const char* path)
{
    return path && access(path, W_OK) == 0;
}

int OzmPlatformRename(const char* from, const char* to)
{
    return Result(rename(from, to));
}

int OzmPlatformMakeFolder(const char* path)
{
    return Result(mkdir(path, 0777));
}

int OzmPlatformRemoveFolder(const char* path)
{
    return Result(rmdir(path));
}

int OzmPlatformRemoveEntry(const char* path)
{
    return Result(unlink(path));
}

int OzmPlatformReadLink(const char* path, char* buffer, size_t capacity)
{
    if (!buffer || capacity == 0) return EINVAL;
    ssize_t n = readlink(path, buffer, capacity);
    if (n < 0) return errno;
    // readlink cuts silently and writes no terminator, so a completely filled buffer counts as too
    // small: with capacity 8, a 7-byte target fits and an 8-byte one gives ERANGE.
    if (static_cast<size_t>(n) >= capacity) return ERANGE;
    buffer[n] = '\0';
    return 0;
}

int OzmPlatformMakeLink(const char* target, const char* path)
{
    return Result(symlink(target, path));
}

bool OzmPlatformUserName(uint32_t user, char* buffer, size_t capacity)
{
    return LookUpName<passwd>(
        user, [](uid_t id, passwd* r, char* b, size_t n, passwd** out) { return getpwuid_r(id, r, b, n, out); },
        [](const passwd& r) { return r.pw_name; }, buffer, capacity);
}

bool OzmPlatformGroupName(uint32_t group, char* buffer, size_t capacity)
{
    return LookUpName<struct group>(
        group,
        [](gid_t id, struct group* r, char* b, size_t n, struct group** out) { return getgrgid_r(id, r, b, n, out); },
        [](const struct group& r) { return r.gr_name; }, buffer, capacity);
}

void OzmPlatformErrorText(int error, char* buffer, size_t capacity)
{
    if (!buffer || capacity == 0) return;
    // The GNU form may answer a static text instead of filling buffer.
    const char* text = strerror_r(error, buffer, capacity);
    if (text != buffer) std::snprintf(buffer, capacity, "%s", text ? text : "");
}

size_t OzmPlatformMaxPath()
{
    return PATH_MAX;
}
