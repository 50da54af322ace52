#pragma once
// What a reader learns of a file's takes before the import, and the take
// files (".tak") a take may name beside the file.

#include "base/disk_file.h"
#include "base/ozm_array.h"
#include "base/ozm_string.h"

class OzmIO;
class OzmIOSettings;
class OzmTakeInfo;

// Where a take file named by a file is looked for.
enum class OzmTakeFileFolder
{
    // The media folder of the file read, under the last component of the
    // stored name.
    eMediaFolder,
    // The folder of the file read, for a plain file name only: a name with
    // a folder part, a drive or ".." opens nothing.
    eFileFolder,
};

// A take file open for reading, opened inside its folder without following
// a link: a link planted at the name does not make another file the take's.
class OzmTakeFile
{
public:
    OzmTakeFile() = default;
    ~OzmTakeFile() { Close(); }
    OzmTakeFile(const OzmTakeFile&) = delete;
    OzmTakeFile& operator=(const OzmTakeFile&) = delete;

    // False when the name leads nowhere allowed or the file does not open
    // as a native file.
    bool Open(OzmIO& main, const char* storedName, OzmTakeFileFolder where);
    void Close();
    OzmIO* IO() const { return mIO; }

private:
    OzmDiskFile mFile;
    OzmIO* mIO = nullptr;
};

// Rebuilds takes from the "Takes" section of the current block and sets
// "Import|AdvOptGrp|FileFormat|Ozm|Current_Take_Name" to the current take
// (the first take when the file names none of them; empty without takes).
void OzmReadTakeInfos(OzmIO& io, OzmIOSettings* settings, OzmArray<OzmTakeInfo*>& takes, OzmTakeFileFolder where);
// The take file a take names ("walk fast" gives "walk_fast.tak"): every
// blank and tab made "_". Writers name it and never write it.
OzmString OzmTakeFileName(const char* take);
// Deletes every take of the array and empties it.
void OzmClearTakeInfos(OzmArray<OzmTakeInfo*>& takes);
