#pragma once
// OzmFolder: lists the entries of a folder one at a time, with UTF-8 names.

#include "base/ozm_string.h"

class OzmFolder
{
public:
    enum EEntryType : int
    {
        eRegularEntry,
        eFolderEntry
    };

    OzmFolder();
    ~OzmFolder();

    // Lists the folder at path, or the entries matching the pattern that
    // ends path ("dir/*.xlf"); "*" and "*.*" match every entry, "." and ".."
    // included. The first entry is current when this returns true; a
    // listing that matches nothing fails. An earlier listing is closed first.
    bool Open(const char* path);
    // Makes the next matching entry current; false when there is none.
    bool Next();
    // "" without a current entry.
    OzmString GetEntryName() const;
    // The text after the last '.' of the current entry's name, or "". Valid
    // until the next call on the folder.
    const char* GetEntryExtension();
    // A symbolic link counts as what it points to.
    EEntryType GetEntryType() const;
    void Close();
    bool IsOpen() const;

private:
    OzmFolder(const OzmFolder&) = delete;
    OzmFolder& operator=(const OzmFolder&) = delete;

    struct State;
    State* mState;
};
