#pragma once
// Single file-system operations that report the system's error number, for
// callers that map each failure to their own codes. Paths are native UTF-8.
// Every call answers 0 on success, else the errno value it failed with.

#include <cstddef>
#include <cstdint>

struct OzmPlatformEntryStatus
{
    bool isFolder = false;
    bool isRegularFile = false;
    bool isLink = false;  // only from OzmPlatformEntryStatusNoFollow
    int64_t size = 0;
    int64_t creationTime = 0;  // birth time where the file system keeps one, else the modification time
    int64_t modificationTime = 0;
    uint32_t owner = 0;
    uint32_t group = 0;
};

// What path names, following links.
int OzmPlatformEntryStatusOf(const char* path, OzmPlatformEntryStatus& status);
// The same without following a final link.
int OzmPlatformEntryStatusNoFollow(const char* path, OzmPlatformEntryStatus& status);

// access(2) for reading and for writing.
bool OzmPlatformCanRead(const char* path);
bool OzmPlatformCanWrite(const char* path);

int OzmPlatformRename(const char* from, const char* to);
int OzmPlatformMakeFolder(const char* path);
int OzmPlatformRemoveFolder(const char* path);
int OzmPlatformRemoveEntry(const char* path);  // a file or a link, never a folder

// A symbolic link's target, terminated in buffer; ERANGE when it does not fit.
int OzmPlatformReadLink(const char* path, char* buffer, size_t capacity);
int OzmPlatformMakeLink(const char* target, const char* path);

// The account and group names of numeric ids; false when unknown. The
// lookup's buffers are freed before returning.
bool OzmPlatformUserName(uint32_t user, char* buffer, size_t capacity);
bool OzmPlatformGroupName(uint32_t group, char* buffer, size_t capacity);

// The system's text for an errno value, terminated in buffer.
void OzmPlatformErrorText(int error, char* buffer, size_t capacity);

// The longest path the system takes, in bytes with the terminator.
size_t OzmPlatformMaxPath();
