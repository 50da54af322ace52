#pragma once
// 64-bit positions and sizes on C-runtime streams.

#include <cstdint>
#include <cstdio>

// origin is SEEK_SET, SEEK_CUR or SEEK_END; 0 on success, as fseek.
int OzmPlatformSeekFile(FILE* file, int64_t offset, int origin);
// -1 on failure.
int64_t OzmPlatformTellFile(FILE* file);
// Cuts or extends the file to size bytes; flush the stream first.
bool OzmPlatformTruncateFile(FILE* file, uint64_t size);
// Copies what follows from's position to the end of from into to, at its
// position, through the system's in-kernel copy where it has one and by
// reading and writing otherwise. Both streams must hold nothing buffered (just
// opened, or flushed and nothing read ahead). False when a read or write
// failed; to may then hold part of the data.
bool OzmPlatformCopyFileData(FILE* from, FILE* to);
