#pragma once
// OzmDiskFile: a C-runtime file with 64-bit positions and UTF-8 path names,
// or, in stream mode, a front for an application's OzmUserStream. Failures
// are results (false, 0, null); a closed file answers every operation with
// its neutral result.

#include <cstdarg>
#include <cstddef>
#include <cstdio>

#include "base/ozm_string.h"
#include "base/ozm_types.h"

class OzmFileReplacement;
class OzmPlatformMappedFile;
class OzmUserStream;

class OzmDiskFile
{
public:
    OzmDiskFile();
    virtual ~OzmDiskFile();

    // Stream mode: every later operation goes to stream, which is not owned.
    // Returns the stream's Open(streamData).
    virtual bool OpenOnStream(OzmUserStream* stream, void* streamData);
    // mode: 1 "r" (the file must exist), 2 "r+", 3 "w", 4 "w+", 5 "a"; any
    // other mode fails, as does a path naming a folder or a foreign path
    // (see platform/native_path.h). A file still open is closed first.
    virtual bool Open(const char* path, int mode, bool binary = true);
    // Opens for writing (mode 3 "w" or 4 "w+") a new file beside path that
    // takes path's place only when committed (Commit, or Close after
    // SetCommitOnClose(true)); a Close without that removes it, and path
    // keeps what it held. A link at path is replaced, never written
    // through; a folder, a device, a pipe or a socket there fails the open.
    // With replaceExisting false the commit fails (EEXIST) when any entry
    // stands at path by then. The folder of path must exist.
    // DescribeFailure tells why it failed.
    bool OpenReplacing(const char* path, int mode = 3, bool binary = true, bool replaceExisting = true);
    // Whether closing a file opened by OpenReplacing commits it; reset by
    // every open and close.
    void SetCommitOnClose(bool commit) { mCommitOnClose = commit; }
    // Writes out and closes a file opened by OpenReplacing and puts it in
    // its target's place; false, with the target as it was, when that or
    // any write before failed. For other files, Close.
    bool Commit();
    bool IsReplacing() const;
    // Why the last OpenReplacing, a write to its file or its commit
    // failed: "<path>: <reason>", with "byte N: " before the reason when
    // the file had reached N bytes; empty when nothing failed. Kept until
    // the next open. GetFailureReason gives the part after the path.
    OzmString DescribeFailure() const;
    OzmString GetFailureReason() const;
    // The errno value of that failure; 0 when none.
    int GetFailureError() const;
    // Takes over file, which the caller opened as mode (1 "r" or 3 "w") on
    // path; the object closes it. False, with file closed, for a null file
    // or another mode. A file still open is closed first.
    bool Adopt(FILE* file, const char* path, int mode);
    // True when not open; false when data could not be written out.
    virtual bool Close();
    // origin: 0 from the beginning, 1 from the current position, 2 from the
    // end. Returns 0 on success.
    virtual int Seek(OzmInt64 offset, int origin = SEEK_SET);
    virtual OzmInt64 Tell();
    virtual size_t Read(void* buffer, size_t count);
    // Line mode keeps the line's CR, LF or CR LF; word mode skips white
    // space and stops before the next. At most size - 1 characters and a NUL
    // are stored; null at end of file when nothing was read.
    virtual char* ReadString(char* buffer, int size, bool stopAtFirstWhiteSpace = false);
    virtual size_t Write(const void* data, size_t count);
    // The format must be a literal of the SDK's own: text from outside (a
    // caller, a file) goes in as an argument ("%s"), never as the format.
    // Not available in stream mode.
    virtual bool Print(const char* format, ...) __attribute__((format(printf, 2, 3)));
    virtual bool Truncate(OzmUInt64 size);
    virtual bool EndOfFile();
    virtual OzmInt64 GetSize();

    bool IsOpen() const { return mOpened; }
    // 1 "r", 2 "r+", 3 "w", 4 "w+", 5 "a" as opened; 0 when closed or in
    // stream mode.
    int GetMode() const { return mOpened && !mStreamMode ? mMode : 0; }
    bool IsStreamMode() const { return mStreamMode; }
    const char* GetFilePath() const { return mOpened ? mPath.Buffer() : ""; }
    int GetError();
    void ClearError();
    // Maps what a file opened for reading ("r") holds; false in stream mode,
    // for other modes and where the file cannot be mapped.
    bool MapContents(OzmPlatformMappedFile& mapping) const;

protected:
    // Shared by both file classes: checks mode, folder and foreign paths,
    // closes a file still open and opens path with the C-runtime mode text.
    bool OpenFile(const char* path, int mode, const char* modeText);
    // A write to a replacing file failed: noted for DescribeFailure.
    void NoteWriteFailure(int error);
    // The object now stands on file, opened as mode on path.
    void TakeFile(FILE* file, const char* path, int mode);

    FILE* mFile;
    OzmUserStream* mStream;
    bool mOpened;
    bool mStreamMode;
    int mMode;
    OzmString mPath;

private:
    bool OpenStaged(const char* path, int mode, const char* modeText);
    void ForgetFailure();

    // Made at the first OpenReplacing, kept for the failure it tells of.
    OzmFileReplacement* mReplacement = nullptr;
    bool mReplacingOpen = false;  // set while OpenReplacing opens
    bool mReplaceExisting = true;
    bool mCommitOnClose = false;

    OzmDiskFile(const OzmDiskFile&) = delete;
    OzmDiskFile& operator=(const OzmDiskFile&) = delete;
};

// Formats printf-style text without a length limit: into a 16 KiB local
// buffer, or a block from the allocation hooks when the text is longer.
class OzmFormattedText
{
public:
    OzmFormattedText(const char* format, va_list args) __attribute__((format(printf, 2, 0)));
    ~OzmFormattedText();
    bool IsValid() const { return mLength >= 0; }
    const char* Text() const { return mHeap ? mHeap : mLocal; }
    size_t Length() const { return size_t(mLength); }

private:
    OzmFormattedText(const OzmFormattedText&) = delete;
    OzmFormattedText& operator=(const OzmFormattedText&) = delete;

    char mLocal[16384];
    char* mHeap;
    long mLength;
};
