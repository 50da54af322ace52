#pragma once
// Version-7 take records: what a reader learns of a file's takes before the
// import.

#include "base/ozm_array.h"

class OzmIO;
class OzmIOSettings;
class OzmTakeInfo;

// Rebuilds takes from the "Takes" section of the current block and sets
// "Import|AdvOptGrp|FileFormat|Ozm|Current_Take_Name" to the current take
// (the first take when the file names none of them; empty without takes).
void OzmReadTakeInfos(OzmIO& io, OzmIOSettings* settings, OzmArray<OzmTakeInfo*>& takes);
// Deletes every take of the array and empties it.
void OzmClearTakeInfos(OzmArray<OzmTakeInfo*>& takes);
