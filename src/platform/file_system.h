#pragma once
// Files and folders named by native paths: what they are, their times, and
// creating and removing single entries.

#include <cstdint>
#include <cstdio>

enum EOzmPlatformFileType
{
    eOzmPlatformRegularFile,
    eOzmPlatformFolder,
    eOzmPlatformOtherFile,  // device, pipe, socket
    eOzmPlatformLink        // only from the calls that do not follow links
};

struct OzmPlatformFileInfo
{
    EOzmPlatformFileType type = eOzmPlatformOtherFile;
    int64_t size = 0;
    int64_t modificationTime = 0;  // seconds since 1970
    uint64_t device = 0;
    uint64_t inode = 0;
};

// What path names, following symbolic links; false when it does not exist.
bool OzmPlatformGetFileInfo(const char* path, OzmPlatformFileInfo& info);
// The same for the file behind an open stream.
bool OzmPlatformGetOpenFileInfo(FILE* file, OzmPlatformFileInfo& info);
// True when both records describe one and the same file.
bool OzmPlatformIsSameFile(const OzmPlatformFileInfo& a, const OzmPlatformFileInfo& b);

// Seconds since 1970, whole seconds.
bool OzmPlatformSetFileTimes(const char* path, int64_t accessTime, int64_t modificationTime);
// The same for the file behind a stream open for writing (flushed first).
bool OzmPlatformSetOpenFileTimes(FILE* file, int64_t accessTime, int64_t modificationTime);
// Removes a file or link, never a folder.
bool OzmPlatformDeleteFile(const char* path);
// Creates one folder (mode 0777 less the umask); true when it was made or
// an entry of that name exists.
bool OzmPlatformCreateFolder(const char* path);

// The regular file at path (links followed), open for binary reading, with
// what it is; null for a folder, a device, a pipe or a socket, which are
// never waited on.
FILE* OzmPlatformOpenRegularFile(const char* path, OzmPlatformFileInfo& info);

// The descriptor fd, opened for reading without blocking, as a stream for
// binary reading (blocking again) when it is a regular file, with what it
// is; otherwise null, fd closed.
FILE* OzmPlatformRegularFileFromDescriptor(int fd, OzmPlatformFileInfo& info);

// fopen on path. A mode that writes from the start ("w", "wb", "w+" and so
// on) empties the file only when it holds bytes: on some file systems
// emptying a file marks it as rewritten in place, and all its new data is
// then sent to disk when it is closed, which a file just made empty (a
// fresh temporary name) does not need.
FILE* OzmPlatformOpenFile(const char* path, const char* mode);

// How many times this thread has asked the system to open a file by path
// through the two calls above; tests count a reader's opens with it.
uint64_t OzmPlatformFileOpenCount();
