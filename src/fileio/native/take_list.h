#pragma once
// The take list of a native file: what a reader learns of the file's takes
// before the import (names, comments, spans, the current take), from a
// "Takes" block, each take's fields possibly kept in a take file beside the
// scene.

#include "base/disk_file.h"
#include "base/ozm_array.h"
#include "objects/status.h"

class OzmIO;
class OzmIOSettings;
class OzmTakeInfo;

// Where a take file named by the file is looked for; in both, under the
// last component of the stored name only, never following a link.
enum class OzmTakeFileFolder
{
    // The media folder of the file being read (its side folder when none is set).
    eMediaFolder,
    // The folder of the file being read.
    eFileFolder
};

// Rebuilds takes from the "Takes" field of the current block and sets
// "Import|AdvOptGrp|FileFormat|Ozm|Current_Take_Name" to the current take
// (the first take when the file names none of them; empty without takes).
void OzmReadTakeInfos(OzmIO& io, OzmIOSettings* settings, OzmArray<OzmTakeInfo*>& takes,
                      OzmTakeFileFolder folder = OzmTakeFileFolder::eMediaFolder);
// Deletes every take of the array and empties it.
void OzmClearTakeInfos(OzmArray<OzmTakeInfo*>& takes);

// The take file a "FileName" names, opened inside the folder as above with
// a codec and status of its own (its troubles never reach the reader's
// status); closed with the object.
class OzmTakeFile
{
public:
    OzmTakeFile(OzmIO& io, const char* storedName, OzmTakeFileFolder folder);
    ~OzmTakeFile();
    OzmTakeFile(const OzmTakeFile&) = delete;
    OzmTakeFile& operator=(const OzmTakeFile&) = delete;

    // Null when there is no such file or it is not a native file.
    OzmIO* IO() const { return mIO; }

private:
    OzmDiskFile mFile;
    OzmStatus mStatus;
    OzmIO* mIO = nullptr;
};
