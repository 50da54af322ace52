#include "platform/directory.h"

#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <fnmatch.h>
#include <sys/stat.h>
#include <unistd.h>

// The handle is the C library's own listing.
struct OzmPlatformDirectory;

namespace {
DIR* AsDir(OzmPlatformDirectory* directory)
{
    return reinterpret_cast<DIR*>(directory);
}

bool IsDot(const char* name)
{
    return name[0] == '.' && (name[1] == 0 || (name[1] == '.' && name[2] == 0));
}

// Removes everything inside the folder open on fd (which it takes over),
// never following a symbolic link: links are unlinked like files, and every
// folder is entered through its descriptor, opened without following links.
void EmptyFolder(int fd)
{
    DIR* dir = fdopendir(fd);
    if (!dir)
    {
        close(fd);
        return;
    }
    int dirFd = dirfd(dir);
    // Removing entries while listing may hide some on some file systems:
    // list again until a pass removes nothing.
    bool removed;
    do {
        removed = false;
        rewinddir(dir);
        while (dirent* entry = readdir(dir))
        {
            const char* name = entry->d_name;
            if (IsDot(name)) continue;
            bool isFolder = entry->d_type == DT_DIR;
            if (entry->d_type == DT_UNKNOWN)
            {
                struct stat record;
                isFolder = fstatat(dirFd, name, &record, AT_SYMLINK_NOFOLLOW) == 0 && S_ISDIR(record.st_mode);
            }
            if (isFolder)
            {
                int child = openat(dirFd, name, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
                if (child >= 0) EmptyFolder(child);
                if (unlinkat(dirFd, name, AT_REMOVEDIR) == 0) removed = true;
            }
            else if (unlinkat(dirFd, name, 0) == 0)
            {
                removed = true;
            }
        }
    } while (removed);
    closedir(dir);
}

// The end of a walk down a path: the folder reached and, when the path ends
// in a name, the folder holding it and that name.
struct Walk
{
    int folder = -1;
    int parent = -1;
    char name[kOzmPlatformMaxNameLength + 1] = {};

    Walk() = default;
    ~Walk()
    {
        if (folder >= 0) close(folder);
        if (parent >= 0) close(parent);
    }
    Walk(const Walk&) = delete;
    Walk& operator=(const Walk&) = delete;
};

constexpr int kStepFlags = O_PATH | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC;

bool IsFolder(int fd)
{
    struct stat record;
    return fstat(fd, &record) == 0 && S_ISDIR(record.st_mode);
}

// Opens every component in turn, relative to the one before and without
// following links, so no link is ever passed; "." and ".." then mean what
// they mean in the folders actually walked. False when a step fails.
bool WalkPath(const char* path, Walk& walk)
{
    if (!path || !path[0]) return false;
    walk.folder = open(path[0] == '/' ? "/" : ".", kStepFlags);
    if (walk.folder < 0) return false;
    const char* p = path;
    for (;;)
    {
        while (*p == '/') ++p;
        if (!*p) break;
        const char* start = p;
        while (*p && *p != '/') ++p;
        size_t length = size_t(p - start);
        if (length > kOzmPlatformMaxNameLength) return false;
        char component[kOzmPlatformMaxNameLength + 1];
        std::memcpy(component, start, length);
        component[length] = 0;
        int next = openat(walk.folder, component, kStepFlags);
        if (next < 0) return false;
        if (!IsFolder(next))
        {
            close(next);
            return false;
        }
        if (walk.parent >= 0) close(walk.parent);
        if (IsDot(component))
        {
            // The name of the folder reached is no longer known.
            close(walk.folder);
            walk.parent = -1;
            walk.name[0] = 0;
        }
        else
        {
            walk.parent = walk.folder;
            std::memcpy(walk.name, component, length + 1);
        }
        walk.folder = next;
    }
    return true;
}

bool IsRootFolder(int fd)
{
    struct stat folder, root;
    if (fstat(fd, &folder) != 0 || stat("/", &root) != 0) return true;  // in doubt, refuse
    return folder.st_dev == root.st_dev && folder.st_ino == root.st_ino;
}
}  // namespace

OzmPlatformDirectory* OzmPlatformOpenDirectory(const char* path)
{
    if (!path) return nullptr;
    return reinterpret_cast<OzmPlatformDirectory*>(opendir(path));
}

bool OzmPlatformReadDirectory(OzmPlatformDirectory* directory, const char* pattern, OzmPlatformDirectoryEntry& entry)
{
    DIR* dir = AsDir(directory);
    if (!dir) return false;
    while (dirent* found = readdir(dir))
    {
        if (pattern && fnmatch(pattern, found->d_name, FNM_NOESCAPE) != 0) continue;
        entry.name = found->d_name;
        if (found->d_type == DT_DIR)
        {
            entry.isFolder = true;
        }
        else if (found->d_type == DT_LNK || found->d_type == DT_UNKNOWN)
        {
            struct stat record;
            entry.isFolder = fstatat(dirfd(dir), found->d_name, &record, 0) == 0 && S_ISDIR(record.st_mode);
        }
        else
        {
            entry.isFolder = false;
        }
        return true;
    }
    return false;
}

void OzmPlatformCloseDirectory(OzmPlatformDirectory* directory)
{
    if (DIR* dir = AsDir(directory)) closedir(dir);
}

bool OzmPlatformDeleteFolderTree(const char* path)
{
    Walk walk;
    if (!WalkPath(path, walk) || !walk.name[0] || IsRootFolder(walk.folder)) return false;
    int fd = openat(walk.parent, walk.name, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0) return false;
    // Something else put in its place since the walk is left alone.
    struct stat walked, opened;
    if (fstat(walk.folder, &walked) != 0 || fstat(fd, &opened) != 0 || walked.st_dev != opened.st_dev ||
        walked.st_ino != opened.st_ino)
    {
        close(fd);
        return false;
    }
    EmptyFolder(fd);
    return unlinkat(walk.parent, walk.name, AT_REMOVEDIR) == 0;
}

bool OzmPlatformIsFileSystemRoot(const char* path)
{
    Walk walk;
    return WalkPath(path, walk) && IsRootFolder(walk.folder);
}
