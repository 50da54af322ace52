#pragma once
// A whole file mapped read-only into memory. Pages come from the system's
// file cache as they are touched: nothing is copied or zero-filled, and
// the parts never read are never loaded. The file must not be cut short
// while mapped.

#include <cstddef>
#include <cstdio>

class OzmPlatformMappedFile
{
public:
    OzmPlatformMappedFile() = default;
    ~OzmPlatformMappedFile() { Close(); }
    OzmPlatformMappedFile(const OzmPlatformMappedFile&) = delete;
    OzmPlatformMappedFile& operator=(const OzmPlatformMappedFile&) = delete;

    // False when the file cannot be opened or mapped (an empty file is
    // never mapped); the mapping held before is dropped either way.
    bool Open(const char* path);
    // The same for a file the caller holds open (and may close afterwards):
    // what it holds, whatever its position.
    bool Open(std::FILE* file);
    void Close();
    // Lets the system take back the pages of [from, to) the process no
    // longer reads; touched again, they come back from the file cache.
    // Only whole pages inside the range are let go.
    void Release(size_t from, size_t to);
    const unsigned char* Data() const { return mData; }
    size_t Size() const { return mSize; }

private:
    bool Map(int fd);

    const unsigned char* mData = nullptr;
    size_t mSize = 0;
};
