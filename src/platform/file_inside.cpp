/*
 * Resolves both paths to link-free form, compares them as text, then walks down again from the
 * folder by descriptor to reach the file. The comparison decides whether the file lies inside; the
 * walk refuses a link that has appeared since. Each step closes the folder before it, so the walk
 * does not pile up descriptors. The result starts as missing, and early returns that set nothing
 * else report that.
 */
#include "platform/file_inside.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <string>

namespace {
constexpr int kFolderFlags = O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC;

bool RealPath(const char* path, std::string& real)
{
    char* resolved = realpath(path, nullptr);
    if (!resolved) return false;
    real = resolved;
    std::free(resolved);
    return true;
}
}  // namespace

FILE* OzmPlatformOpenRegularFileInside(const char* folder, const char* path, OzmPlatformFileInfo& info,
                                       EOzmPlatformInside& result)
{
    result = eOzmPlatformInsideMissing;
    if (!folder || !*folder || !path || !*path) return nullptr;
    std::string root, real;
    if (!RealPath(path, real)) return nullptr;
    if (!RealPath(folder, root))
    {
        result = eOzmPlatformInsideOutside;
        return nullptr;
    }
    // Below the folder: its path and a separator start the file's, or the
    // folder is the root of the file system.
    const size_t skip = root == "/" ? 1 : root.size() + 1;
    // With root /data, skip is 6: /data/a.txt passes, /data2/a.txt fails because position 5 holds
    // a 2 instead of a slash, and /data itself is too short.
    if (real.size() <= skip || real.compare(0, root.size(), root) != 0 || real[skip - 1] != '/')
    {
        result = eOzmPlatformInsideOutside;
        return nullptr;
    }
    int at = open(root.c_str(), kFolderFlags);
    if (at < 0) return nullptr;
    // real holds no link and no "." or "..": each component is a plain name.
    size_t start = skip;
    for (size_t slash; (slash = real.find('/', start)) != std::string::npos; start = slash + 1)
    {
        const std::string component = real.substr(start, slash - start);
        const int next = openat(at, component.c_str(), kFolderFlags);
        // Saved before close, which may overwrite errno.
        const int error = errno;
        close(at);
        if (next < 0)
        {
            // ELOOP or ENOTDIR here means that a component realpath passed through as a folder has
            // since become a link or something else.
            result = error == ELOOP || error == ENOTDIR ? eOzmPlatformInsideOutside : eOzmPlatformInsideMissing;
            return nullptr;
        }
        at = next;
    }
    // A device is not even opened (opening some has effects of its own).
    const char* name = real.c_str() + start;
    struct stat record;
    // A failed lookup falls through, leaving openat below to supply the error.
    if (fstatat(at, name, &record, AT_SYMLINK_NOFOLLOW) == 0 && !S_ISREG(record.st_mode))
    {
        close(at);
        result = S_ISLNK(record.st_mode) ? eOzmPlatformInsideOutside : eOzmPlatformInsideNotRegular;
        return nullptr;
    }
    const int fd = openat(at, name, O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    const int error = errno;
    close(at);
    if (fd < 0)
    {
        result = error == ELOOP ? eOzmPlatformInsideOutside : eOzmPlatformInsideMissing;
        return nullptr;
    }
    FILE* file = OzmPlatformRegularFileFromDescriptor(fd, info);
    result = file ? eOzmPlatformInsideOpened : eOzmPlatformInsideNotRegular;
    return file;
}
