/*
 * Looks up, opens, stamps, creates and removes single file system entries through POSIX calls.
 * Lookups by path and by open stream fill their record through the same conversion of the system's
 * stat data, so a record from one can be compared with a record from the other. Opening for
 * reading takes two steps: a non-blocking open by path, then a check on the descriptor that either
 * turns it into a stream or closes it. Both opens by path raise one per-thread counter before they
 * ask the system, so failed attempts count too.
 */
#include "platform/file_system.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {
void FillInfo(const struct stat& record, OzmPlatformFileInfo& info)
{
    if (S_ISREG(record.st_mode))
        info.type = eOzmPlatformRegularFile;
    else if (S_ISDIR(record.st_mode))
        info.type = eOzmPlatformFolder;
    else if (S_ISLNK(record.st_mode))
        info.type = eOzmPlatformLink;
    else
        info.type = eOzmPlatformOtherFile;
    info.size = int64_t(record.st_size);
    info.modificationTime = int64_t(record.st_mtime);
    info.device = uint64_t(record.st_dev);
    info.inode = uint64_t(record.st_ino);
}
}  // namespace

bool OzmPlatformGetFileInfo(const char* path, OzmPlatformFileInfo& info)
{
    struct stat record;
    if (!path || stat(path, &record) != 0) return false;
    FillInfo(record, info);
    return true;
}

bool OzmPlatformGetOpenFileInfo(FILE* file, OzmPlatformFileInfo& info)
{
    struct stat record;
    if (!file || fstat(fileno(file), &record) != 0) return false;
    FillInfo(record, info);
    return true;
}

bool OzmPlatformIsSameFile(const OzmPlatformFileInfo& a, const OzmPlatformFileInfo& b)
{
    // Inode numbers are unique only within one device, so both fields have to match.
    return a.device == b.device && a.inode == b.inode;
}

bool OzmPlatformSetFileTimes(const char* path, int64_t accessTime, int64_t modificationTime)
{
    if (!path) return false;
    struct timespec times[2] = {{time_t(accessTime), 0}, {time_t(modificationTime), 0}};
    return utimensat(AT_FDCWD, path, times, 0) == 0;
}

namespace {
thread_local uint64_t tFileOpens = 0;
}  // namespace

uint64_t OzmPlatformFileOpenCount()
{
    return tFileOpens;
}

FILE* OzmPlatformOpenRegularFile(const char* path, OzmPlatformFileInfo& info)
{
    if (!path) return nullptr;
    ++tFileOpens;
    // Without blocking: a pipe with no writer would wait forever.
    int fd = open(path, O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) return nullptr;
    return OzmPlatformRegularFileFromDescriptor(fd, info);
}

FILE* OzmPlatformRegularFileFromDescriptor(int fd, OzmPlatformFileInfo& info)
{
    struct stat record;
    // The check looks at the descriptor, not the path, so the file tested is the file read even if
    // the path is renamed in between.
    bool usable = fstat(fd, &record) == 0 && S_ISREG(record.st_mode);
    // F_SETFL replaces the whole set of status flags, so the current ones are read first and only
    // O_NONBLOCK is taken out.
    int flags = usable ? fcntl(fd, F_GETFL) : -1;
    usable = usable && flags != -1 && fcntl(fd, F_SETFL, flags & ~O_NONBLOCK) == 0;
    FILE* file = usable ? fdopen(fd, "rb") : nullptr;
    if (!file)
    {
        // No stream took the descriptor over, so it is closed here on every failing route.
        close(fd);
        return nullptr;
    }
    OzmPlatformGetOpenFileInfo(file, info);
    return file;
}

bool OzmPlatformSetOpenFileTimes(FILE* file, int64_t accessTime, int64_t modificationTime)
{
    // Bytes still buffered would be written after the times were set and move the modification
    // time again.
    if (!file || std::fflush(file) != 0) return false;
    struct timespec times[2] = {{time_t(accessTime), 0}, {time_t(modificationTime), 0}};
    return futimens(fileno(file), times) == 0;
}

bool OzmPlatformDeleteFile(const char* path)
{
    return path && unlink(path) == 0;
}

bool OzmPlatformCreateFolder(const char* path)
{
    return path && (mkdir(path, 0777) == 0 || errno == EEXIST);
}

FILE* OzmPlatformOpenFile(const char* path, const char* mode)
{
    if (!path || !mode) return nullptr;
    ++tFileOpens;
    if (mode[0] != 'w') return std::fopen(path, mode);
    const bool update = std::strchr(mode, '+') != nullptr;
    // O_TRUNC is left out here; the emptying is done below, once the size is known.
    int flags = O_CREAT | (update ? O_RDWR : O_WRONLY);
    if (std::strchr(mode, 'x')) flags |= O_EXCL;
    if (std::strchr(mode, 'e')) flags |= O_CLOEXEC;
    int fd = open(path, flags, 0666);
    if (fd < 0) return nullptr;
    struct stat record;
    bool usable = fstat(fd, &record) == 0;
    // A file just created has size 0 and skips this, as does anything that is not a regular file.
    if (usable && S_ISREG(record.st_mode) && record.st_size > 0) usable = ftruncate(fd, 0) == 0;
    FILE* file = usable ? fdopen(fd, mode) : nullptr;
    if (!file)
    {
        // close may change errno, and the caller should see why the open failed.
        const int error = errno;
        close(fd);
        errno = error;
    }
    return file;
}
