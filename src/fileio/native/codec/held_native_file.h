#pragma once
// OzmHeldNativeFile: a native file the reader entry opened once to find its
// version, held open for the reader it picks, whose opens by the same name
// then read it instead of opening the name again: an import opens its file
// once.

#include "base/hook_new.h"
#include "base/ozm_string.h"

class OzmDiskFile;
class OzmIO;

class OzmHeldNativeFile : public OzmHookAllocated
{
public:
    OzmHeldNativeFile() = default;
    // Closes the file: every codec it was lent to must be closed first.
    ~OzmHeldNativeFile();
    OzmHeldNativeFile(const OzmHeldNativeFile&) = delete;
    OzmHeldNativeFile& operator=(const OzmHeldNativeFile&) = delete;

    // Opens name for reading as the codec would, buffered with cacheKiB
    // KiB (0: unbuffered). False when it cannot be opened, and for a name
    // with a project folder beside it, which the codec reads from the
    // folder.
    bool Open(const char* name, int cacheKiB);
    // Lends the file to io's next OpenProject when path names it: the name
    // opened, or that name bound to the work folder when binding only put
    // the folder before it (no "." or ".." steps to resolve, which links
    // could send elsewhere).
    void LendTo(OzmIO& io, const char* path) const;

private:
    OzmDiskFile* mFile = nullptr;
    OzmString mName;
    // The name bound to the work folder; empty when it may name another file.
    OzmString mBound;
};
