/*
 * Provides the steps for replacing a file through a staged copy: check the target, create the
 * temporary file, set its permissions, rename it into place. The steps share no state; the caller
 * carries the path and the stream from one to the next. Permissions go on before the rename if the
 * entry is to appear with them already set.
 */
#include "platform/staged_file.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {
// The process's umask without changing it (umask() would, for every thread).
mode_t CurrentUmask()
{
    // Stands when the status file cannot be opened or has no such line.
    mode_t mask = 022;
    if (FILE* status = std::fopen("/proc/self/status", "re"))
    {
        char line[128];
        while (std::fgets(line, sizeof(line), status))
        {
            if (std::strncmp(line, "Umask:", 6) == 0)
            {
                mask = mode_t(std::strtol(line + 6, nullptr, 8));
                break;
            }
        }
        std::fclose(status);
    }
    return mask;
}

int ErrorOr(int fallback)
{
    // An errno of 0 would read as success to the caller, so the fallback takes its place.
    return errno ? errno : fallback;
}
}  // namespace

int OzmPlatformCheckStagingTarget(const char* target)
{
    if (!target || !*target) return ENOENT;
    struct stat record;
    if (lstat(target, &record) != 0) return errno == ENOENT ? 0 : ErrorOr(EIO);
    if (S_ISDIR(record.st_mode)) return EISDIR;
    if (S_ISREG(record.st_mode) || S_ISLNK(record.st_mode)) return 0;
    return kOzmPlatformNotRegular;
}

int OzmPlatformCreateStagedFile(char* pathTemplate, const char* mode, FILE** file)
{
    if (!pathTemplate || !mode || mode[0] != 'w' || !file) return EINVAL;
    *file = nullptr;
    // Cleared so that an old value cannot be taken for this call's error.
    errno = 0;
    const int fd = mkostemp(pathTemplate, O_CLOEXEC);
    if (fd < 0) return ErrorOr(EIO);
    *file = fdopen(fd, mode);
    if (*file) return 0;
    // Kept before close and unlink, which may change errno.
    const int error = ErrorOr(EIO);
    close(fd);
    unlink(pathTemplate);
    return error;
}

int OzmPlatformTakeTargetPermissions(FILE* file, const char* staged, const char* target)
{
    if ((!file && !staged) || !target) return EINVAL;
    struct stat record;
    // The mask 07777 carries the set-user-ID, set-group-ID and sticky bits along with the ordinary
    // ones. With no regular file at target and a umask of 022, the mode is 0644.
    const mode_t mode = lstat(target, &record) == 0 && S_ISREG(record.st_mode) ? mode_t(record.st_mode & 07777)
                                                                               : mode_t(0666 & ~CurrentUmask());
    const int result = file ? fchmod(fileno(file), mode) : chmod(staged, mode);
    return result == 0 ? 0 : ErrorOr(EIO);
}

int OzmPlatformPutStagedFile(const char* staged, const char* target, bool replace)
{
    if (!staged || !target) return EINVAL;
    if (replace) return rename(staged, target) == 0 ? 0 : ErrorOr(EIO);
    if (renameat2(AT_FDCWD, staged, AT_FDCWD, target, RENAME_NOREPLACE) == 0) return 0;
    // These two can mean that the no-replace rename is not supported; other errors, such as
    // EEXIST, are final.
    if (errno != EINVAL && errno != ENOSYS) return ErrorOr(EIO);
    // A file system without that rename: a second name, which is never
    // made over an entry, then the first one goes.
    if (link(staged, target) != 0) return ErrorOr(EIO);
    unlink(staged);
    return 0;
}
