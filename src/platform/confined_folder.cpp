/*
 * Makes, opens, renames and removes entries relative to an open folder descriptor, so a full path
 * is resolved only once, in Open. Names pass the plain-name check before a system call sees them,
 * which keeps each call one step inside the folder. A sub-folder gets its own descriptor through
 * its parent's and does not need the parent afterwards. Streams handed out own their descriptors
 * and stay usable after the folder is closed.
 */
#include "platform/confined_folder.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/random.h>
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
    // Close ran first, so passing this object as its own parent is refused here.
    if (!parent.IsOpen() || !OzmPlatformIsPlainName(name)) return false;
    // An entry already there is no failure yet; the open and fstat below decide whether it is
    // acceptable.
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
        // The entry was made by this call and is still empty; left behind, it would make the next
        // O_EXCL attempt at this name fail.
        unlinkat(mFolder, name, 0);
    }
    return file;
}

FILE* OzmPlatformConfinedFolder::OpenFile(const char* name, bool ownOnly) const
{
    if (!IsOpen() || !OzmPlatformIsPlainName(name)) return nullptr;
    // Without O_NONBLOCK, opening a pipe that has no writer would wait before the type check could
    // refuse it.
    int fd = openat(mFolder, name, O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) return nullptr;
    struct stat record;
    bool usable = fstat(fd, &record) == 0 && S_ISREG(record.st_mode) && (!ownOnly || record.st_uid == geteuid());
    // Reads of a regular file go on as usual.
    int flags = usable ? fcntl(fd, F_GETFL) : -1;
    usable = usable && flags != -1 && fcntl(fd, F_SETFL, flags & ~O_NONBLOCK) == 0;
    FILE* file = usable ? fdopen(fd, "rb") : nullptr;
    // Once fdopen succeeds the stream owns fd; until then it must be closed here.
    if (!file) close(fd);
    return file;
}

bool OzmPlatformConfinedFolder::HasEntry(const char* name) const
{
    struct stat record;
    // A lookup that fails for whatever cause, not just a missing entry, answers false.
    return IsOpen() && OzmPlatformIsPlainName(name) && fstatat(mFolder, name, &record, AT_SYMLINK_NOFOLLOW) == 0;
}

bool OzmPlatformConfinedFolder::DeleteFile(const char* name) const
{
    return IsOpen() && OzmPlatformIsPlainName(name) && unlinkat(mFolder, name, 0) == 0;
}

FILE* OzmPlatformConfinedFolder::CreateUniqueFile(const char* prefix, char* name, size_t capacity) const
{
    static const char kLetters[] = "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";
    const size_t length = prefix ? std::strlen(prefix) : 0;
    // Six characters and the terminator follow the prefix: a prefix of 3 bytes needs a capacity of
    // at least 10.
    if (!IsOpen() || !name || capacity < length + 7) return nullptr;
    // As mkstemp: a few names are tried, each made of fresh random bytes.
    for (int attempt = 0; attempt < 100; ++attempt)
    {
        unsigned char bytes[6];
        if (getrandom(bytes, sizeof(bytes), 0) != ssize_t(sizeof(bytes))) return nullptr;
        if (length) std::memcpy(name, prefix, length);
        // sizeof counts the terminator, so the divisor is 62: byte 255 gives index 7, the letter
        // h.
        for (size_t i = 0; i < sizeof(bytes); ++i) name[length + i] = kLetters[bytes[i] % (sizeof(kLetters) - 1)];
        name[length + sizeof(bytes)] = 0;
        if (FILE* file = CreateFile(name)) return file;
        // errno comes from CreateFile; a taken name leads to another try, anything else ends the
        // search.
        if (errno != EEXIST) return nullptr;
    }
    return nullptr;
}

FILE* OzmPlatformConfinedFolder::RewriteFile(const char* name) const
{
    if (!IsOpen() || !OzmPlatformIsPlainName(name)) return nullptr;
    // Emptied only once it proved to be our own regular file.
    int fd = openat(mFolder, name, O_WRONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) return nullptr;
    struct stat record;
    bool usable = fstat(fd, &record) == 0 && S_ISREG(record.st_mode) && record.st_uid == geteuid();
    int flags = usable ? fcntl(fd, F_GETFL) : -1;
    usable = usable && flags != -1 && fcntl(fd, F_SETFL, flags & ~O_NONBLOCK) == 0 && ftruncate(fd, 0) == 0;
    FILE* file = usable ? fdopen(fd, "wb") : nullptr;
    if (!file) close(fd);
    return file;
}

bool OzmPlatformConfinedFolder::ReplaceFile(const char* from, const char* to) const
{
    return IsOpen() && OzmPlatformIsPlainName(from) && OzmPlatformIsPlainName(to) &&
           renameat(mFolder, from, mFolder, to) == 0;
}
