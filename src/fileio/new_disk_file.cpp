/*
 * Pairs hook allocation with hook deletion, because a plain delete would not match.
 */
#include "fileio/new_disk_file.h"

#include "base/disk_file.h"
#include "base/hook_new.h"

OzmDiskFile* OzmNewDiskFile()
{
    return OzmHookNew<OzmDiskFile>();
}

void OzmDeleteDiskFile(OzmDiskFile* file)
{
    if (file) OzmHookDelete(file);
}
