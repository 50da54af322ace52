/*
 * Finds out why a path cannot be read by checking its entry first and opening it only when it is a
 * regular file.
 */
#include "base/unreadable_path.h"

#include <cerrno>
#include <cstdio>

#include "base/file_utils.h"
#include "base/path_utils.h"
#include "platform/file_ops.h"

namespace {
OzmString ErrorText(int error)
{
    char text[256] = "";
    OzmPlatformErrorText(error, text, sizeof text);
    return OzmString(text);
}
}  // namespace

OzmString OzmWhyUnreadable(const char* path)
{
    OzmString native;
    if (!path || !*path || !OzmToNativePath(path, native)) return ErrorText(ENOENT);
    OzmPlatformEntryStatus entry;
    if (const int error = OzmPlatformEntryStatusOf(native.Buffer(), entry)) return ErrorText(error);
    if (entry.isFolder) return ErrorText(EISDIR);
    if (!entry.isRegularFile) return OzmString("Not a regular file");
    // Cleared so that an old error is not reported; when a failed open leaves it at zero, EACCES
    // stands in.
    errno = 0;
    FILE* file = OzmFileOpen(path, "rb");
    if (!file) return ErrorText(errno ? errno : EACCES);
    std::fclose(file);
    return OzmString();
}
