/*
 * Walks a folder through a platform directory handle and keeps a copy of the current entry. Open
 * splits a wildcard off the path, opens the handle and calls Next once, so a successful Open
 * already has an entry to query. Callers therefore read the entry first and call Next afterwards.
 * When Next runs out, the last entry and the open flag stay as they are until Close or another
 * Open.
 */
#include "base/folder.h"

#include <cstring>
#include <new>

#include "base/alloc.h"
#include "base/path_utils.h"
#include "platform/directory.h"
#include "platform/native_path.h"

struct OzmFolder::State
{
    OzmPlatformDirectory* dir = nullptr;
    OzmString pattern;  // empty: every entry
    bool hasEntry = false;
    char name[kOzmPlatformMaxNameLength + 1] = {};
    bool isFolder = false;
    char extension[1024] = {};
    bool open = false;
};

OzmFolder::OzmFolder()
{
    void* block = OzmMemCalloc(1, sizeof(State));
    // The block is raw memory, so State is constructed in place; the destructor must run ~State
    // itself before freeing the block.
    mState = new (block) State();
}

OzmFolder::~OzmFolder()
{
    Close();
    mState->~State();
    OzmMemFree(mState);
}

namespace {
bool MatchesAll(const char* pattern)
{
    return std::strcmp(pattern, "*") == 0 || std::strcmp(pattern, "*.*") == 0;
}
}  // namespace

bool OzmFolder::Open(const char* path)
{
    Close();
    if (!path || OzmIsForeignPath(path)) return false;

    OzmString folder(path);
    mState->pattern.Clear();
    if (std::strchr(path, '*'))
    {
        // The pattern is the last component; the folder is what precedes it.
        const char* last = path + std::strlen(path);
        while (last > path && !OzmIsPathSeparator(last[-1])) --last;
        if (!MatchesAll(last)) mState->pattern = last;
        folder.Copy(path, size_t(last - path));
    }
    OzmString cleaned = OzmPathUtils::Clean(folder);
    if (cleaned.IsEmpty())
    {
        // An absolute path above its root names nothing; a relative path
        // that cleans to nothing is the current folder.
        if (OzmGetPathKind(folder) != eOzmRelativePath) return false;
        cleaned = ".";
    }
    mState->dir = OzmPlatformOpenDirectory(cleaned);
    if (!mState->dir) return false;
    mState->open = Next();
    if (!mState->open) Close();
    return mState->open;
}

bool OzmFolder::Next()
{
    State& s = *mState;
    if (!s.dir) return false;
    OzmPlatformDirectoryEntry entry;
    if (!OzmPlatformReadDirectory(s.dir, s.pattern.IsEmpty() ? nullptr : s.pattern.Buffer(), entry))
        return false;  // the last entry stays current
    // strncpy adds no terminator when the name fills the buffer, hence the explicit one on the
    // next line.
    std::strncpy(s.name, entry.name, sizeof s.name - 1);
    s.name[sizeof s.name - 1] = 0;
    s.hasEntry = true;
    s.isFolder = entry.isFolder;
    return true;
}

OzmString OzmFolder::GetEntryName() const
{
    return mState->hasEntry ? OzmString(mState->name) : OzmString();
}

const char* OzmFolder::GetEntryExtension()
{
    State& s = *mState;
    // Cleared first, so a name without a dot does not show the previous entry's extension.
    // "a.tar.gz" gives "gz" and ".profile" gives "profile".
    s.extension[0] = 0;
    const char* dot = s.hasEntry ? std::strrchr(s.name, '.') : nullptr;
    if (dot)
    {
        std::strncpy(s.extension, dot + 1, sizeof s.extension - 1);
        s.extension[sizeof s.extension - 1] = 0;
    }
    return s.extension;
}

OzmFolder::EEntryType OzmFolder::GetEntryType() const
{
    return (mState->hasEntry && mState->isFolder) ? eFolderEntry : eRegularEntry;
}

void OzmFolder::Close()
{
    State& s = *mState;
    OzmPlatformCloseDirectory(s.dir);
    s.dir = nullptr;
    // The old name stays in its buffer; this flag is what hides it from the getters.
    s.hasEntry = false;
    s.open = false;
}

bool OzmFolder::IsOpen() const
{
    return mState->open;
}
