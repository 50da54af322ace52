#pragma once
// A file written under a fresh name beside the entry it is to replace, and
// renamed over that entry in one step once whole, so that no reader ever
// sees it half written and a failure leaves the entry as it was. Paths are
// native UTF-8. Each call that can fail answers 0 or the errno value it
// failed with.

#include <cstdio>

// What stands at target, a final link not followed: 0 when nothing, a
// regular file or a link (which is replaced, never written through);
// EISDIR for a folder; kOzmPlatformNotRegular for a device, a pipe or a
// socket, which are never replaced; else the error of looking.
constexpr int kOzmPlatformNotRegular = -1;
int OzmPlatformCheckStagingTarget(const char* target);

// Creates a file from pathTemplate, which ends in "XXXXXX" (replaced in
// place): exclusively, with an unpredictable name, mode 0600 and
// close-on-exec. *file is then open on it with mode, a "w" mode.
int OzmPlatformCreateStagedFile(char* pathTemplate, const char* mode, FILE** file);

// Gives the staged file (open as file, or closed when file is null) the
// permissions of the regular file at target (a link is not followed), or
// those of a new file (0666 less the umask) when there is none.
int OzmPlatformTakeTargetPermissions(FILE* file, const char* staged, const char* target);

// Renames staged to target. With replace false nothing that stands at
// target is replaced (EEXIST).
int OzmPlatformPutStagedFile(const char* staged, const char* target, bool replace);
