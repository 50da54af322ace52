#include "platform/confined_folder.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "platform/directory.h"

namespace {
constexpr int kFolderFlags = O_RDONLY | O_DIRECTORY | O_CLOEXEC;
}  // namespace

bool OzmPlatformIsPlainName(const char* name)
{
    if (!name || !name[0] || std::strchr(name, '/') || std::strlen(name) > kOzmPlatformMaxNameLength) return false;
    return std::strcmp(name, ".") != 0 && std::strcmp(name, "..") != 0;
}

bool OzmPlatformConfinedFolder::Open(const char* path)
{
    Close();
    if (!path || !path[0]) return false;
    mFolder = open(path, kFolderFlags);
    return mFolder >= 0;
}

bool OzmPlatformConfinedFolder::OpenChild(const OzmPlatformConfinedFolder& parent, const char* name)
{
    Close();
    if (!parent.IsOpen() || !OzmPlatformIsPlainName(name)) return false;
    if (mkdirat(parent.mFolder, name, 0777) != 0 && errno != EEXIST) return false;
    // O_NOFOLLOW refuses a link at the name; the owner is checked on what
    // was opened, so a folder swapped in after mkdirat is judged itself.
    int fd = openat(parent.mFolder, name, kFolderFlags | O_NOFOLLOW);
    if (fd < 0) return false;
    struct stat record;
    if (fstat(fd, &record) != 0 || !S_ISDIR(record.st_mode) || record.st_uid != geteuid())
    {
        close(fd);
        return false;
    }
    mFolder = fd;
    return true;
}

void OzmPlatformConfinedFolder::Close()
{
    if (mFolder >= 0) close(mFolder);
    mFolder = -1;
}

FILE* OzmPlatformConfinedFolder::CreateFile(const char* name) const
{
    if (!IsOpen() || !OzmPlatformIsPlainName(name)) return nullptr;
    int fd = openat(mFolder, name, O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666);
    if (fd < 0) return nullptr;
    FILE* file = fdopen(fd, "wb");
    if (!file)
    {
        close(fd);
        unlinkat(mFolder, name, 0);
    }
    return file;
}

FILE* OzmPlatformConfinedFolder::OpenFile(const char* name, bool ownOnly) const
{
    if (!IsOpen() || !OzmPlatformIsPlainName(name)) return nullptr;
    int fd = openat(mFolder, name, O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) return nullptr;
    struct stat record;
    bool usable = fstat(fd, &record) == 0 && S_ISREG(record.st_mode) && (!ownOnly || record.st_uid == geteuid());
    // Reads of a regular file go on as usual.
    int flags = usable ? fcntl(fd, F_GETFL) : -1;
    usable = usable && flags != -1 && fcntl(fd, F_SETFL, flags & ~O_NONBLOCK) == 0;
    FILE* file = usable ? fdopen(fd, "rb") : nullptr;
    if (!file) close(fd);
    return file;
}

bool OzmPlatformConfinedFolder::HasEntry(const char* name) const
{
    struct stat record;
    return IsOpen() && OzmPlatformIsPlainName(name) && fstatat(mFolder, name, &record, AT_SYMLINK_NOFOLLOW) == 0;
}

bool OzmPlatformConfinedFolder::DeleteFile(const char* name) const
{
    return IsOpen() && OzmPlatformIsPlainName(name) && unlinkat(mFolder, name, 0) == 0;
}
