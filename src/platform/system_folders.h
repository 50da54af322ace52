#pragma once
// The process's folders and temporary files on this system. Paths in and
// out are native UTF-8 (see native_path.h).

class OzmString;

// The current folder, in full and without a final separator; false (and an
// empty result) when it cannot be read.
bool OzmPlatformGetCurrentFolder(OzmString& folder);
bool OzmPlatformSetCurrentFolder(const char* folder);

// $TMPDIR when set and not empty, else /tmp; always ends with '/'.
void OzmPlatformGetTempFolder(OzmString& folder);

// The folder of the running executable, ending with '/'; false (and an empty
// result) when it cannot be read.
bool OzmPlatformGetExecutableFolder(OzmString& folder);

// Creates a new, empty file named prefix followed by random characters
// (mkstemp: exclusive, mode 0600, unpredictable name) and writes its path.
// The prefix holds the folder and the leading part of the name.
bool OzmPlatformCreateTempFile(const char* prefix, OzmString& path);
