#pragma once
// OzmIOStream: one layer of the chain the native codec reads and writes
// through. The bottom layer holds a file object (a disk file, a buffered
// disk file, a file on an application's stream, or a file the caller
// opened); a layer above it (the cipher layer of encrypted files) forwards
// to the layer below and transforms what passes. Every layer offers the
// same operations, so the field reader and writer work the same on plain
// and enciphered files.

#include <cstddef>
#include <cstdio>

#include "base/hook_new.h"
#include "base/ozm_types.h"

class OzmDiskFile;
class OzmUserStream;

class OzmIOStream : public OzmHookAllocated
{
public:
    enum EMode : int
    {
        eClosed = 0,
        eRead = 1,
        eWriteOnStream = 2,
        eWrite = 3,
        // A file the caller opened "w+": read back and written in place.
        eReadWrite = 4
    };

    // inner: the layer below (null for the bottom layer); ownsInner makes
    // this layer delete it when destroyed.
    OzmIOStream(OzmInt64 baseOffset, OzmIOStream* inner, int mode, bool ownsInner);
    // Deletes the inner layer and the file object when owned; neither is
    // closed first.
    virtual ~OzmIOStream();

    // Bottom layer only: a new owned file object on the application's
    // stream, rewound to 0. Read mode when modeText holds 'r', else write
    // on stream.
    virtual bool OpenOnStream(OzmUserStream* stream, void* streamData, const char* modeText);
    // The inner layer's Open, or a new owned file object: buffered with
    // cacheSizeKB KiB when that is not 0, else plain. fileMode as
    // OzmDiskFile::Open (1 "r" gives read mode, any other write mode).
    virtual bool Open(const char* path, int fileMode, bool binary, int cacheSizeKB);
    // Open for writing (fileMode 3 or 4) through OzmDiskFile::OpenReplacing:
    // the file takes path's place when its file object is committed.
    bool OpenReplacing(const char* path, int fileMode, bool binary, int cacheSizeKB);
    virtual bool Close();
    // origin: 0 start, 1 current, 2 end; 0 on success.
    virtual int Seek(OzmInt64 offset, int origin = SEEK_SET);
    virtual OzmInt64 Tell();
    virtual size_t Read(void* buffer, size_t size);
    virtual char* ReadString(char* buffer, int size, bool stopAtFirstWhiteSpace = false);
    virtual size_t Write(const void* data, size_t size);
    // The format must be the SDK's own literal; true when all of the text
    // was written.
    virtual bool Print(const char* format, ...) __attribute__((format(printf, 2, 3)));
    virtual bool Truncate(OzmInt64 offset);
    virtual bool EndOfFile();
    // The file object's size; for a file that cannot tell it (a buffered
    // one), the offset of its end. 0 when no file is open.
    virtual OzmInt64 GetSize();
    // Over an OzmMemoryFileWriter: hands over what it collected, as its
    // GetMemory does: *buffer and *size, the buffer then belonging to the
    // caller, who frees it with OzmMemFree (the writer starts again empty).
    // False, with null and 0, over every other file object.
    virtual bool HandOverMemory(void** buffer, size_t* size);

    // Bottom layer: uses a file object the caller opened, without owning it
    // (an owned one is deleted first). Mode read for "r", write for "w"
    // and "a", read-write for "w+", closed for any other.
    void AttachFile(OzmDiskFile* file);
    // Bottom layer: reads a file the caller opened for reading (mode 1)
    // and keeps open: Close lets go of it without closing it, so that the
    // caller can lend it again. Closed mode for a file not so opened.
    void LendFile(OzmDiskFile* file);

    // These look at the bottom layer's file object.
    bool IsOpen() const;
    int GetError() const;
    void ClearError();

    int GetMode() const { return mMode; }
    OzmInt64 GetBaseOffset() const { return mBaseOffset; }
    OzmIOStream* GetInner() const { return mInner; }
    OzmDiskFile* GetFile() const { return mFile; }
    // The file object at the bottom of the chain; null when none.
    OzmDiskFile* GetBottomFile() const;

    // A new file object, not open: buffered with cacheSizeKB KiB when that
    // is not 0, else plain. The caller deletes it with OzmHookDelete.
    static OzmDiskFile* NewFileObject(int cacheSizeKB);

protected:
    // Replaces the bottom layer's file object; owned ones are deleted.
    void SetFile(OzmDiskFile* file, bool owned);
    // A new file object of ours: buffered with cacheSizeKB KiB when that is
    // not 0, else plain.
    OzmDiskFile* NewOwnedFile(int cacheSizeKB);

    OzmInt64 mBaseOffset;
    OzmIOStream* mInner;
    int mMode;
    OzmDiskFile* mFile;
    bool mOwnsInner;
    bool mOwnsFile;
    // The file is lent (LendFile): never closed here.
    bool mFileLent = false;

private:
    OzmIOStream(const OzmIOStream&) = delete;
    OzmIOStream& operator=(const OzmIOStream&) = delete;
};
