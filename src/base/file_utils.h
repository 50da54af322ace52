#pragma once
// Functions on files named by UTF-8 paths. '\' is taken as a separator;
// foreign paths (drive letters, network prefixes) name no local file, so
// every function answers them with its failure result.

#include <cstdio>

#include "base/ozm_types.h"
#include "platform/file_system.h"

// True when the path exists, file or folder alike.
bool OzmFileExists(const char* path);
bool OzmFileOrFolderExists(const char* path);
// What the path names (links followed): type, size, time and identity.
bool OzmFileStat(OzmPlatformFileInfo& record, const char* path);
// 0 when the file is missing.
OzmInt64 OzmFileGetSize(const char* path);
// Modification time in seconds since 1970; 0 when the file is missing.
long OzmFileGetTime(const char* path);
bool OzmFileSetTimes(const char* path, OzmInt64 accessTime, OzmInt64 modificationTime);
// Sets both times of the file (the path resolved against the current folder).
bool OzmFileSetTime(const char* path, long time);
// Removes a file (never a folder).
bool OzmFileDelete(const char* path);
// Copies source over destination. False when the source is missing, a file
// cannot be opened, both name the same file, or any byte failed to be read
// or written out.
bool OzmFileCopy(const char* destination, const char* source);
// fopen on the native form of path; null on failure.
FILE* OzmFileOpen(const char* path, const char* mode);
// The regular file at path open for binary reading, with what it is; null
// for a folder, a pipe, a device or a socket (none is ever waited on).
FILE* OzmFileOpenRegular(const char* path, OzmPlatformFileInfo& info);

// A byte count that goes on as a 32-bit value: the value when it fits, else 0.
int OzmNarrowToInt(OzmInt64 value);
