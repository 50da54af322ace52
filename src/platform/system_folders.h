#pragma once
// The process's folders and temporary files on this system. Paths in and
// out are native UTF-8 (see native_path.h); text comes back in the caller's
// buffer.

#include <cstddef>

enum EOzmPlatformFill
{
    eOzmPlatformFilled,          // the text and its terminator are in the buffer
    eOzmPlatformBufferTooSmall,  // try again with a larger buffer
    eOzmPlatformFailed
};

// The current folder, in full and without a final separator.
EOzmPlatformFill OzmPlatformGetCurrentFolder(char* buffer, size_t capacity);
bool OzmPlatformSetCurrentFolder(const char* folder);

// $TMPDIR when set and not empty, else "/tmp"; the final '/' may be missing.
// The text belongs to the environment: copy it before changing that.
const char* OzmPlatformGetTempFolder();

// The folder of the running executable, ending with '/'.
EOzmPlatformFill OzmPlatformGetExecutableFolder(char* buffer, size_t capacity);

// Creates a new, empty file from pathTemplate, which ends in "XXXXXX"
// (mkstemp: exclusive, mode 0600, unpredictable name); the six characters
// are replaced in place with those of the name made.
bool OzmPlatformCreateTempFile(char* pathTemplate);
// The same for a new folder (mkdtemp: exclusive, mode 0700).
bool OzmPlatformCreateTempFolder(char* pathTemplate);
