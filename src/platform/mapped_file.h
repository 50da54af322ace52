#pragma once
// A whole file mapped read-only into memory. Pages come from the system's
// file cache as they are touched: nothing is copied or zero-filled, and
// the parts never read are never loaded. The file must not be cut short
// while mapped.

#include <cstddef>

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
    void Close();
    const unsigned char* Data() const { return mData; }
    size_t Size() const { return mSize; }

private:
    const unsigned char* mData = nullptr;
    size_t mSize = 0;
};
