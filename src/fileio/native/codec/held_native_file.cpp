/*
 * Opens a native file once, keeps it open and lends it to a codec that asks for the same path.
 * Ownership stays here, so the destructor closes and deletes the file.
 */
#include "fileio/native/codec/held_native_file.h"

#include "base/disk_file.h"
#include "base/hook_new.h"
#include "base/path_utils.h"
#include "fileio/native/codec/io_stream.h"
#include "fileio/native/codec/ozm_io.h"

OzmHeldNativeFile::~OzmHeldNativeFile()
{
    if (mFile) mFile->Close();
    OzmHookDelete(mFile);
}

bool OzmHeldNativeFile::Open(const char* name, int cacheKiB)
{
    if (mFile || !name || !*name) return false;
    if (OzmPathUtils::Exist(OzmIO::GetDataFolder(name).Buffer())) return false;
    // The file object the codec would make for itself.
    OzmDiskFile* file = OzmIOStream::NewFileObject(cacheKiB);
    if (!file->Open(name, 1, true))
    {
        OzmHookDelete(file);
        return false;
    }
    // Set only on success, so a failed Open may be tried again, while a second Open on a held file
    // is refused.
    mFile = file;
    mName = name;
    OzmString workPath;
    OzmGetCurrentWorkPath(workPath);
    const OzmString bound = OzmPathUtils::Bind(workPath.Buffer(), name, true);
    if (bound == OzmPathUtils::Bind(workPath.Buffer(), name, false)) mBound = bound;
    return true;
}

void OzmHeldNativeFile::LendTo(OzmIO& io, const char* path) const
{
    if (!mFile || !path) return;
    // Paths are compared as text; without a match nothing is lent.
    if (mName == path || (!mBound.IsEmpty() && mBound == path)) io.LendFile(mFile);
}
