#pragma once
// OzmNativeWriter: the shell the writers of native files of versions 5, 6
// and 7 share: the file being written, created by name or on a stream (by
// the version's Create), and its close, which keeps the file only when the
// whole write succeeded; a file closed before any write still gets its
// header.

#include "fileio/writer.h"

class OzmIO;

class OzmNativeWriter : public OzmWriter
{
public:
    enum EMode : int
    {
        eASCII = 0,
        eBinary = 1,
        eEncrypted = 2
    };

    // Closes a file still open.
    ~OzmNativeWriter() override;
    OzmNativeWriter(const OzmNativeWriter&) = delete;
    OzmNativeWriter& operator=(const OzmNativeWriter&) = delete;

    bool FileCreate(OzmUserStream* stream, void* streamData) override;
    bool FileCreate(const char* fileName) override;
    // False when no file is open ("File not opened") or the file is not
    // complete; a failed or cancelled write drops it, and a file created by
    // name leaves its target as it was.
    bool FileClose() override;
    bool IsFileOpen() override;
    void SetProgressHandler(OzmProgress* progress) override { mProgress = progress; }
    void SetEmbeddedFileCallback(OzmEmbeddedFileCallback* callback) override;
    bool SupportsStreams() const override { return true; }

    int GetMode() const { return mMode; }

protected:
    OzmNativeWriter(OzmManager& manager, int mode, int fileVersion, int pluginId, OzmStatus& status);

    // Creates mIO on the file by name (fileName) or on the stream, with
    // mFileVersion set, mStarted telling whether the header is written yet
    // (else the start is deferred) and mWriteFailed cleared; false, mIO
    // null, when it cannot.
    virtual bool Create(const char* fileName, OzmUserStream* stream, void* streamData) = 0;

    OzmIO* mIO = nullptr;
    int mMode;
    int mFileVersion;
    // The header is written by the first write (or by FileClose without one).
    bool mStarted = false;
    bool mWriteFailed = false;
    OzmProgress* mProgress = nullptr;
};
