#pragma once
// OzmUserStream: a byte stream that an application provides, so that files
// can be read from and written to places other than the disk. A file object
// opened on one (OzmDiskFile::OpenOnStream) sends every operation here.

#include <cstddef>

#include "base/ozm_types.h"

class OzmUserStream
{
public:
    enum EState : int
    {
        eEmpty,
        eOpen,
        eClosed
    };

    virtual ~OzmUserStream() = default;

    virtual EState GetState() = 0;
    // streamData is what the application passed along with the stream.
    virtual bool Open(void* streamData) = 0;
    virtual bool Close() = 0;
    // Ends the stream and drops what it holds (a temporary stream deletes
    // its file).
    virtual bool Discard() = 0;
    // Both return the number of bytes moved; fewer than size means failure
    // or, for Read, the end of the data.
    virtual size_t Write(const void* data, size_t size) = 0;
    virtual size_t Read(void* buffer, size_t size) = 0;
    // Reads text into buffer, storing at most size - 1 bytes and a NUL.
    // Line mode stores every byte and ends after a CR or LF; word mode ends
    // at a blank or a character from 9 to 13, which is consumed but not
    // stored. Null when nothing could be read. This default reads one byte
    // at a time through Read.
    virtual char* ReadString(char* buffer, int size, bool stopAtFirstWhiteSpace = false);
    // Format ids for the importer and exporter; -1 when the stream has none.
    virtual int GetReaderID() const = 0;
    virtual int GetWriterID() const = 0;
    // origin: 0 from the beginning, 1 from the current position, 2 from the
    // end. Returns 0 on success.
    virtual int Seek(const OzmInt64& offset, const int& origin) = 0;
    virtual OzmInt64 GetPosition() const = 0;
    virtual void SetPosition(OzmInt64 position) = 0;
    // Non-zero after a failed operation, until ClearError.
    virtual int GetError() const = 0;
    virtual void ClearError() = 0;
};
