#pragma once
// OzmMediaTarget: the new file one extracted media file is written to,
// inside a target folder: folder/name, or else folder/1/name,
// folder/2/name, ... for the first number whose entry of that name is free.
// No step follows a symbolic link: a numbered folder is made with mkdir and
// one already there is used only when it is a real folder of this user,
// and the file is created new, never opened over an entry that exists. So
// the bytes land inside the folder, and never in a file this read did not
// create (a reused file, below, is only read).

#include "base/disk_file.h"
#include "base/ozm_string.h"
#include "platform/confined_folder.h"

class OzmNameSet;

class OzmMediaTarget
{
public:
    enum EPlaced
    {
        eCreated,  // GetFile is open for writing on a new file
        eReused,   // an existing file was taken as it is (see Reuse)
        eRefused   // no file: a bad name, a folder that cannot be had or that takes no file
    };

    OzmMediaTarget() = default;
    virtual ~OzmMediaTarget() { mFile.Close(); }
    OzmMediaTarget(const OzmMediaTarget&) = delete;
    OzmMediaTarget& operator=(const OzmMediaTarget&) = delete;

    // name must be a plain name (see OzmPlatformIsPlainName); the folder is
    // made, with its parents, when missing. At most tries numbered folders
    // are tried. A candidate path found in taken (media an earlier call of
    // this read placed there) is passed by.
    EPlaced Place(const char* folder, const char* name, int tries, const OzmNameSet* taken = nullptr);

    OzmDiskFile& GetFile() { return mFile; }
    // The file's path: folder + ["N/"] + name, folder ending with '/'.
    const OzmString& GetPath() const { return mPath; }
    // Closes the file written; false when its bytes could not be written out.
    bool Finish() { return mFile.Close(); }
    // Closes and removes the file Place created; nothing for a reused one.
    void Discard();

protected:
    // Asked for an existing regular file of this user at a candidate (open
    // for reading at its start): true takes it instead of writing a new
    // file. By default none is taken.
    virtual bool Reuse(OzmDiskFile& existing);

private:
    OzmPlatformConfinedFolder mRoot;
    OzmPlatformConfinedFolder mNumbered;
    // The folder the created file lies in: mRoot or mNumbered.
    const OzmPlatformConfinedFolder* mHolder = nullptr;
    bool mCreated = false;
    OzmString mName;
    OzmString mPath;
    OzmDiskFile mFile;
};
