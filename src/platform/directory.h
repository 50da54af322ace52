#pragma once
// Folder listings and removing folder trees, on native paths.

#include <cstddef>

// The longest entry name a folder holds, in bytes.
constexpr size_t kOzmPlatformMaxNameLength = 255;

// An open listing; the system holds its state.
struct OzmPlatformDirectory;

struct OzmPlatformDirectoryEntry
{
    const char* name = nullptr;  // valid until the next read or the close
    bool isFolder = false;       // a symbolic link counts as what it points to
};

// Null when the folder cannot be listed.
OzmPlatformDirectory* OzmPlatformOpenDirectory(const char* path);
// The next entry whose name matches pattern ('*', '?' and "[...]"; null:
// every entry), "." and ".." included; false at the end.
bool OzmPlatformReadDirectory(OzmPlatformDirectory* directory, const char* pattern, OzmPlatformDirectoryEntry& entry);
void OzmPlatformCloseDirectory(OzmPlatformDirectory* directory);

// Deletes the folder path names and everything in it; true when the folder
// itself was removed. No symbolic link is ever followed: each component of
// the path is opened without following links (a link anywhere on the way,
// or as the folder itself, deletes nothing), and links inside the tree are
// removed like files. Refused, before anything is touched: a path that ends
// in "." or "..", and any path that reaches the file system's root.
bool OzmPlatformDeleteFolderTree(const char* path);

// True when path, walked component by component without following a link,
// arrives at the file system's root: "/", "/.", "//..", "/tmp/.." alike.
bool OzmPlatformIsFileSystemRoot(const char* path);
