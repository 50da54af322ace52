/*
 * Runs one file object over three kinds of target: a C-runtime FILE, an application's stream, or a
 * staged file that takes its target's place on commit. Opening sets mOpened, mStreamMode and mFile
 * or mStream, and the operations test these to pick where a call goes. Open builds the mode text
 * and goes on to OpenFile, which turns to OpenStaged while OpenReplacing holds its flag up. Write
 * failures noted in mReplacement make the commit inside Close fail, so the target stays as it was.
 */
#include "base/disk_file.h"

#include <cctype>
#include <cerrno>
#include <cstdint>

#include "base/alloc.h"
#include "base/file_replacement.h"
#include "base/file_utils.h"
#include "base/hook_new.h"
#include "base/path_utils.h"
#include "base/user_stream.h"
#include "platform/file_stream.h"
#include "platform/mapped_file.h"

// The first pass also measures: vsnprintf returns the full length even when it cuts the text.
// 16383 characters fit mLocal with their NUL; 16384 are formatted again into a block of 16385
// bytes. That pass needs its own copy of args, since the first uses args up. mLength stays -1 for
// a null format.
OzmFormattedText::OzmFormattedText(const char* format, va_list args) : mHeap(nullptr), mLength(-1)
{
    mLocal[0] = 0;
    if (!format) return;
    va_list again;
    va_copy(again, args);
    int length = std::vsnprintf(mLocal, sizeof mLocal, format, args);
    if (length >= 0 && size_t(length) >= sizeof mLocal)
    {
        mHeap = static_cast<char*>(OzmMemAlloc(size_t(length) + 1));
        length = std::vsnprintf(mHeap, size_t(length) + 1, format, again);
    }
    va_end(again);
    mLength = length;
}

OzmFormattedText::~OzmFormattedText()
{
    OzmMemFreeIfSet(mHeap);
}

OzmDiskFile::OzmDiskFile() : mFile(nullptr), mStream(nullptr), mOpened(false), mStreamMode(false), mMode(0) {}

OzmDiskFile::~OzmDiskFile()
{
    // A staged file whose commit flag is not set is abandoned here, so destroying the object
    // leaves the target alone.
    OzmDiskFile::Close();
    if (mReplacement) OzmHookDelete(mReplacement);
}

bool OzmDiskFile::OpenOnStream(OzmUserStream* stream, void* streamData)
{
    if (!stream) return false;
    // Close still works on the old mStream and mStreamMode, so it must run before they are
    // overwritten.
    if (mOpened) Close();
    ForgetFailure();
    mStream = stream;
    mStreamMode = true;
    mOpened = stream->Open(streamData);
    return mOpened;
}

bool OzmDiskFile::OpenFile(const char* path, int mode, const char* modeText)
{
    // A refusal up to the Close below leaves a file that is already open untouched; after it, a
    // failed open leaves the object closed.
    if (mode < 1 || mode > 5 || !path) return false;
    if (mReplacingOpen) return OpenStaged(path, mode, modeText);
    if (mode == 1 && !OzmFileExists(path)) return false;
    if (OzmPathUtils::Exist(path)) return false;
    // A file left open would never be written out nor closed.
    if (mOpened) Close();
    ForgetFailure();
    FILE* file = OzmFileOpen(path, modeText);
    if (!file) return false;
    TakeFile(file, path, mode);
    return true;
}

void OzmDiskFile::TakeFile(FILE* file, const char* path, int mode)
{
    // A path opens a file of its own: the object leaves stream mode.
    mStream = nullptr;
    mStreamMode = false;
    mFile = file;
    mOpened = true;
    mMode = mode;
    mPath = path ? path : "";
    // A commit flag set before the open does not carry over to the new file.
    mCommitOnClose = false;
}

bool OzmDiskFile::OpenStaged(const char* path, int mode, const char* modeText)
{
    // A file left open would never be written out nor closed.
    if (mOpened) Close();
    // The object is reused: Begin resets its target and error, so a staged file still open has to
    // be closed through it first. When Begin fails, it keeps the reason for DescribeFailure.
    if (!mReplacement) mReplacement = OzmHookNew<OzmFileReplacement>();
    FILE* file = mReplacement->Begin(path, modeText, mReplaceExisting);
    if (!file) return false;
    TakeFile(file, path, mode);
    return true;
}

bool OzmDiskFile::OpenReplacing(const char* path, int mode, bool binary, bool replaceExisting)
{
    // The staged file starts empty, so only the two modes that empty a file make sense.
    if (mode != 3 && mode != 4) return false;
    // The subclass's Open prepares as for any file and comes back to
    // OpenFile, which then opens the new file beside path.
    mReplacingOpen = true;
    mReplaceExisting = replaceExisting;
    const bool opened = Open(path, mode, binary);
    mReplacingOpen = false;
    return opened;
}

bool OzmDiskFile::IsReplacing() const
{
    // mReplacement outlives its file to keep the failure text, so a non-null pointer alone does
    // not mean a staged file is open.
    return mOpened && !mStreamMode && mReplacement && mReplacement->IsActive();
}

bool OzmDiskFile::Commit()
{
    // For a plain file this is just Close, and for a closed object it returns true, so the result
    // of OpenReplacing must be checked on its own.
    if (IsReplacing()) mCommitOnClose = true;
    return Close();
}

void OzmDiskFile::NoteWriteFailure(int error)
{
    if (IsReplacing()) mReplacement->NoteWriteFailure(mFile, error);
}

void OzmDiskFile::ForgetFailure()
{
    if (mReplacement) OzmHookDelete(mReplacement);
    mReplacement = nullptr;
}

OzmString OzmDiskFile::DescribeFailure() const
{
    return mReplacement ? mReplacement->Describe() : OzmString();
}

OzmString OzmDiskFile::GetFailureReason() const
{
    return mReplacement ? mReplacement->GetReason() : OzmString();
}

int OzmDiskFile::GetFailureError() const
{
    return mReplacement ? mReplacement->GetError() : 0;
}

bool OzmDiskFile::Open(const char* path, int mode, bool binary)
{
    static const char* const kModes[] = {"r", "r+", "w", "w+", "a"};
    if (mode < 1 || mode > 5) return false;
    // Mode 4 in binary picks kModes[3] and becomes "w+b".
    OzmString modeText(kModes[mode - 1]);
    if (binary) modeText += 'b';
    return OpenFile(path, mode, modeText);
}

bool OzmDiskFile::MapContents(OzmPlatformMappedFile& mapping) const
{
    // A file opened for reading has no unwritten bytes in the runtime's buffer that a mapping
    // would miss.
    return mOpened && !mStreamMode && mMode == 1 && mapping.Open(mFile);
}

bool OzmDiskFile::Adopt(FILE* file, const char* path, int mode)
{
    if (!file) return false;
    if (mode != 1 && mode != 3)
    {
        // Ownership passes even on failure, so the caller must not close file again. The file this
        // object had open stays open.
        std::fclose(file);
        return false;
    }
    if (mOpened) Close();
    ForgetFailure();
    TakeFile(file, path, mode);
    return true;
}

bool OzmDiskFile::Close()
{
    if (!mOpened) return true;
    // Cleared before anything can fail: a second Close returns true and never closes mFile twice.
    mOpened = false;
    if (mStreamMode) return mStream ? mStream->Close() : true;
    bool closed;
    // Commit and Abandon close mFile themselves, so only the plain branch below calls fclose.
    if (mReplacement && mReplacement->IsActive())
    {
        if (mCommitOnClose)
            closed = mReplacement->Commit(mFile);
        else
        {
            // Not committed: the target keeps what it held.
            closed = !mReplacement->Failed();
            mReplacement->Abandon(mFile);
        }
    }
    else
        closed = std::fclose(mFile) == 0;
    mCommitOnClose = false;
    mFile = nullptr;
    mMode = 0;
    mPath.Clear();
    return closed;
}

int OzmDiskFile::Seek(OzmInt64 offset, int origin)
{
    if (!mOpened) return 0;
    if (mStreamMode) return mStream->Seek(offset, origin);
    const int result = OzmPlatformSeekFile(mFile, offset, origin);
    // A seek writes out what the runtime holds: a failure there is a
    // failed write.
    if (result != 0) NoteWriteFailure(errno);
    return result;
}

OzmInt64 OzmDiskFile::Tell()
{
    if (!mOpened) return 0;
    if (mStreamMode) return mStream->GetPosition();
    return OzmInt64(OzmPlatformTellFile(mFile));
}

size_t OzmDiskFile::Read(void* buffer, size_t count)
{
    if (!mOpened || !buffer) return 0;
    if (mStreamMode) return mStream->Read(buffer, count);
    return std::fread(buffer, 1, count, mFile);
}

size_t OzmDiskFile::Write(const void* data, size_t count)
{
    if (!mOpened || !data) return 0;
    if (mStreamMode) return mStream->Write(data, count);
    // Items of one byte make the result a byte count, also for a partial write. In modes 2 and 4,
    // C requires a positioning call such as Seek between reading and writing, which is left to the
    // caller.
    const size_t written = std::fwrite(data, 1, count, mFile);
    if (written != count) NoteWriteFailure(errno);
    return written;
}

namespace {
// Reads one line from a locked stream, keeping its CR, LF or CR LF.
char* ReadLine(FILE* file, char* buffer, int size)
{
    int stored = 0;
    bool atEnd = false;
    while (stored < size - 1)
    {
        int c = getc_unlocked(file);
        if (c == EOF)
        {
            atEnd = true;
            break;
        }
        buffer[stored++] = char(c);
        if (c == '\n') break;
        if (c == '\r')
        {
            // A CR ends the line, but an LF after it belongs to the same line end. If the LF no
            // longer fits, it is pushed back: with size 4, "ab\r\n" gives "ab\r", and the next
            // read gives "\n" alone.
            int next = getc_unlocked(file);
            if (next == '\n' && stored < size - 1)
                buffer[stored++] = '\n';
            else if (next != EOF)
                ungetc(next, file);
            break;
        }
    }
    buffer[stored] = 0;
    // A last line without a line end is still returned; only the read after it gives null.
    return (atEnd && stored == 0) ? nullptr : buffer;
}

// Reads one word: white space before it is skipped, the character after it
// stays unread. A word that fills the buffer ends there; the rest of it is
// what the next read returns.
char* ReadWord(FILE* file, char* buffer, int size)
{
    buffer[0] = 0;
    int c;
    do {
        c = getc_unlocked(file);
    } while (c != EOF && std::isspace(c));
    if (c == EOF) return nullptr;
    int stored = 0;
    buffer[stored++] = char(c);
    // With size 4, "abcdef" comes back as "abc" and then "def".
    while (stored < size - 1)
    {
        c = getc_unlocked(file);
        if (c == EOF) break;
        if (std::isspace(c))
        {
            // After the last word of a line, a line read therefore starts with the white space
            // that ended the word.
            ungetc(c, file);
            break;
        }
        buffer[stored++] = char(c);
    }
    buffer[stored] = 0;
    return buffer;
}
}  // namespace

char* OzmDiskFile::ReadString(char* buffer, int size, bool stopAtFirstWhiteSpace)
{
    if (mStreamMode && mOpened) return mStream->ReadString(buffer, size, stopAtFirstWhiteSpace);
    if (!mOpened || !buffer || size <= 0) return nullptr;
    // A word needs room for one character and the NUL.
    if (stopAtFirstWhiteSpace && size < 2)
    {
        buffer[0] = 0;
        return nullptr;
    }
    // Both helpers use getc_unlocked, which takes no lock, so they may run only between these two
    // calls. One lock for the whole string also keeps other threads from taking characters out of
    // its middle.
    flockfile(mFile);
    char* result = stopAtFirstWhiteSpace ? ReadWord(mFile, buffer, size) : ReadLine(mFile, buffer, size);
    funlockfile(mFile);
    return result;
}

bool OzmDiskFile::Print(const char* format, ...)
{
    if (!mOpened || mStreamMode) return false;
    va_list args;
    va_start(args, format);
    OzmFormattedText text(format, args);
    va_end(args);
    if (!text.IsValid()) return false;
    // Writing by length also puts out a NUL that a "%c" produced, where a string call would stop
    // at it.
    if (std::fwrite(text.Text(), 1, text.Length(), mFile) == text.Length()) return true;
    NoteWriteFailure(errno);
    return false;
}

bool OzmDiskFile::Truncate(OzmUInt64 size)
{
    // The size must fit a signed 64-bit file offset.
    if (!mOpened || mStreamMode || size > OzmUInt64(INT64_MAX)) return false;
    // Bytes still in the runtime's buffer would land after the cut.
    if (std::fflush(mFile) != 0) return false;
    return OzmPlatformTruncateFile(mFile, size);
}

bool OzmDiskFile::EndOfFile()
{
    if (!mOpened || mStreamMode) return false;
    // Set only once a read has run into the end: a file merely positioned at its end still gives
    // false.
    return std::feof(mFile) != 0;
}

OzmInt64 OzmDiskFile::GetSize()
{
    if (!mOpened) return 0;
    // The size is the position at the end, and the old position is put back afterwards: at byte 10
    // of a 100-byte file this returns 100 and leaves the position at 10.
    OzmInt64 position = Tell();
    Seek(0, SEEK_END);
    OzmInt64 end = Tell();
    Seek(position, SEEK_SET);
    return end;
}

int OzmDiskFile::GetError()
{
    if (!mOpened) return 0;
    if (mStreamMode) return mStream->GetError();
    // A file object of a subclass may stand on no C-runtime file.
    return mFile ? std::ferror(mFile) : 0;
}

// Clears only the stream's mark. A write failure noted in mReplacement stays, and a later commit
// still fails.
void OzmDiskFile::ClearError()
{
    if (!mOpened) return;
    if (mStreamMode)
        mStream->ClearError();
    else if (mFile)
        std::clearerr(mFile);
}
