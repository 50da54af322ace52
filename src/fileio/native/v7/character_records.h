#pragma once
// Version-7 records of characters, character poses and control-set plugs,
// and the character side of reading older files and of writing for older
// export versions.

#include "fileio/native/older_file_repairs.h"
#include "fileio/native/records/scene_preparation.h"
