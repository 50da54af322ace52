#pragma once
// OzmPlatformConfinedFolder: a folder held open by descriptor, in which
// entries are made, opened and removed by plain names without following a
// symbolic link. Whatever is reached through it lies inside it, whatever
// others plant there meanwhile (a link at a name, a link in place of a
// sub-folder, a folder swapped after it was checked).

#include <cstddef>
#include <cstdio>

// True for a name one step inside a folder: not empty, not "." or "..",
// without '/', and short enough for a folder entry.
bool OzmPlatformIsPlainName(const char* name);

class OzmPlatformConfinedFolder
{
public:
    OzmPlatformConfinedFolder() = default;
    ~OzmPlatformConfinedFolder() { Close(); }
    OzmPlatformConfinedFolder(const OzmPlatformConfinedFolder&) = delete;
    OzmPlatformConfinedFolder& operator=(const OzmPlatformConfinedFolder&) = delete;

    // The folder at path, which must exist. The path itself is the caller's
    // choice and may pass through links; nothing below it will.
    bool Open(const char* path);
    // The sub-folder name of parent, made (mode 0777 less the umask) when
    // missing. An entry already there is taken only when it is a real
    // folder (no link) that belongs to this process's user.
    bool OpenChild(const OzmPlatformConfinedFolder& parent, const char* name);
    void Close();
    bool IsOpen() const { return mFolder >= 0; }

    // A new regular file name, open for binary writing; null when an entry
    // of that name exists (a link, dangling or not, included) or the folder
    // refuses it. The caller closes the stream.
    FILE* CreateFile(const char* name) const;
    // The regular file name, open for binary reading; null for a link, a
    // folder, a device or a pipe, and with ownOnly for a file of another
    // user. Opening never blocks on a pipe.
    FILE* OpenFile(const char* name, bool ownOnly) const;
    // A new regular file named prefix and six unpredictable characters,
    // open for binary writing; its name goes to name (capacity bytes with
    // the terminator). Null when no such name could be made.
    FILE* CreateUniqueFile(const char* prefix, char* name, size_t capacity) const;
    // The regular file name of this process's user, open for binary
    // writing and emptied; null for a link or anything else.
    FILE* RewriteFile(const char* name) const;
    // Renames from to to in one step, replacing a file or link named to
    // (never a folder).
    bool ReplaceFile(const char* from, const char* to) const;
    // True when any entry (a link included) has that name.
    bool HasEntry(const char* name) const;
    // Removes the file or link name, never a folder.
    bool DeleteFile(const char* name) const;

private:
    int mFolder = -1;
};
