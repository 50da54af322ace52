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
