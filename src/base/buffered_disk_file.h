#pragma once
// OzmBufferedDiskFile: a disk file read ahead or written back through a
// buffer of its own, for code that moves data in small pieces. A file is
// opened either for reading (modes 1 and 2) or for writing (modes 3 and 4),
// always binary. Writes report the bytes that reached the file or the
// buffer; once data could not be written out, Write, Seek and Close fail.

#include "base/disk_file.h"

class OzmBufferedDiskFile : public OzmDiskFile
{
public:
    static constexpr OzmUInt64 kDefaultBufferSize = 8192;
    static constexpr OzmUInt64 kMaxBufferSize = 0x2000000;  // 32 MiB

    OzmBufferedDiskFile();
    ~OzmBufferedDiskFile() override;

    // Takes effect at the next Open, which turns 0 into the default and
    // caps larger sizes.
    void SetBufferSize(OzmUInt64 size) { mBufferSize = size; }
    OzmUInt64 GetBufferSize() const { return mBufferSize; }

    // binary is ignored: the file is always opened binary.
    bool Open(const char* path, int mode, bool binary = true) override;
    // Writes out what the buffer holds and closes the file; false when any
    // data could not be written out.
    bool Close() override;
    int Seek(OzmInt64 offset, int origin = SEEK_SET) override;
    OzmInt64 Tell() override;
    size_t Read(void* buffer, size_t count) override;
    // Line mode as the base; word mode skips CR and LF before the word,
    // keeps anything else, and stops before the next white space.
    char* ReadString(char* buffer, int size, bool stopAtFirstWhiteSpace = false) override;
    size_t Write(const void* data, size_t count) override;
    bool Print(const char* format, ...) override __attribute__((format(printf, 2, 3)));
    // Not available on a buffered file.
    bool Truncate(OzmUInt64 size) override;
    bool EndOfFile() override;
    // Not available on a buffered file: 0.
    OzmInt64 GetSize() override;

private:
    bool IsWriting() const { return mMode == 3 || mMode == 4; }
    bool FlushBuffer();
    // The next byte to read without taking it: 0..255, kEnd, or kFailed when
    // a refill read nothing before the end of the file.
    int PeekByte();
    void ReleaseBuffer();

    static constexpr int kEnd = -1;
    static constexpr int kFailed = -2;

    OzmUInt64 mBufferSize;
    char* mBuffer;
    bool mBufferActive;
    OzmUInt64 mPosition;  // in the buffer
    OzmUInt64 mFill;      // valid bytes in the buffer
    // Reading: the file offset after the last byte loaded. Writing: the file
    // offset of the buffer's first byte.
    OzmInt64 mFileBase;
    bool mWriteFailed;
};
