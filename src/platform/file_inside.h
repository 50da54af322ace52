#pragma once
// Opening a file only when it lies inside a given folder: a name taken from
// a file read (a texture a scene names) must not reach anything else the
// process can read.

#include <cstdio>

#include "platform/file_system.h"

enum EOzmPlatformInside
{
    eOzmPlatformInsideOpened,
    eOzmPlatformInsideMissing,     // the path names nothing that can be read
    eOzmPlatformInsideOutside,     // links and ".." resolved, it lies elsewhere
    eOzmPlatformInsideNotRegular,  // a folder, device, pipe or socket
};

// The regular file at path, open for binary reading, when path with its
// links resolved lies below folder with its links resolved; null
// otherwise, with why in result. The file is reached from the folder one
// component at a time without following a link, so a link planted after
// the check (in place of a folder or of the file) is refused, and a pipe
// is never waited on.
FILE* OzmPlatformOpenRegularFileInside(const char* folder, const char* path, OzmPlatformFileInfo& info,
                                       EOzmPlatformInside& result);
