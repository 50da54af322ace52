#pragma once
// Memory buffers presented as file objects, so that code written for a file
// (the native codec's streams) can read embedded data from memory or collect
// what it writes in memory.
//
// OzmMemoryFileReader reads a caller's buffer without copying it.
// OzmMemoryFileWriter collects what is written in a buffer of its own and
// hands it over with GetMemory. Both are opened without a path: OpenOnStream
// and the path Open fail. Positions are clamped to the data: a seek never
// goes before 0 or past the end.

#include <cstddef>

#include "base/disk_file.h"

class OzmMemoryFile : public OzmDiskFile
{
public:
    ~OzmMemoryFile() override;

    // A memory file is never put on an application's stream.
    bool OpenOnStream(OzmUserStream* stream, void* streamData) override;
    // Forgets the data: the reader's buffer stays the caller's, the
    // writer's is freed unless it was handed over.
    bool Close() override;
    // origin: 0 from the beginning, 1 from the current position, 2 from the
    // end; the result is clamped to 0..size. 0 on success, -1 for another
    // origin or a closed file.
    int Seek(OzmInt64 offset, int origin = SEEK_SET) override;
    OzmInt64 Tell() override;
    size_t Read(void* buffer, size_t count) override;
    // As OzmDiskFile: line mode keeps the line's CR, LF or CR LF; word mode
    // skips white space and stops before the next.
    char* ReadString(char* buffer, int size, bool stopAtFirstWhiteSpace = false) override;
    size_t Write(const void* data, size_t count) override;
    bool Print(const char* format, ...) override __attribute__((format(printf, 2, 3)));
    bool Truncate(OzmUInt64 size) override;
    // True once the position has reached the size.
    bool EndOfFile() override;
    OzmInt64 GetSize() override;

protected:
    OzmMemoryFile();
    // Marks the file open over data with the given file mode (1 or 4).
    void Start(const char* data, size_t size, int mode);
    // Drops the data without freeing it.
    void Forget();

    const char* mData;
    size_t mSize;
    size_t mPosition;

private:
    // A memory file names no path: false. The reader's Open (buffer, size)
    // hides this on purpose, so that reader.Open(text, n) never takes text
    // for a path (the warning is raised here by GCC, there by Clang).
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Woverloaded-virtual"
    bool Open(const char* path, int mode, bool binary = true) override;
#pragma GCC diagnostic pop
};

#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Woverloaded-virtual"
class OzmMemoryFileReader : public OzmMemoryFile
{
public:
    OzmMemoryFileReader();

    // Reads buffer's first size bytes, in place: the buffer must stay as it
    // is until the reader is closed or destroyed. False for a null buffer.
    bool Open(const void* buffer, size_t size);
};
#pragma GCC diagnostic pop

class OzmMemoryFileWriter : public OzmMemoryFile
{
public:
    // Open, empty, from construction; after Close every write fails.
    OzmMemoryFileWriter();
    ~OzmMemoryFileWriter() override;

    bool Close() override;
    // Writes at the position, overwriting and then extending the data.
    size_t Write(const void* data, size_t count) override;
    bool Print(const char* format, ...) override __attribute__((format(printf, 2, 3)));

    // Hands over the data: *buffer (null when nothing was written) and its
    // size. The caller owns the buffer from then on and frees it with
    // OzmMemFree; the writer starts again empty. False, with null and 0,
    // when the writer is closed or an argument is null.
    bool GetMemory(void** buffer, size_t* size);

private:
    char* mBuffer;  // the writable view of mData, owned
    size_t mCapacity;
};
