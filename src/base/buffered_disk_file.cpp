/*
 * Puts a buffer between the caller and the base file, as read-ahead in modes 1 and 2 and as
 * write-back in modes 3 and 4. mPosition and mFill are offsets in the buffer, and mFileBase ties
 * them to the file; refills, flushes and seeks must keep the three in step with the base's own
 * position. A failed write is remembered until the file is closed, so that Close can report it.
 */
#include "base/buffered_disk_file.h"

#include <algorithm>
#include <cctype>
#include <cstring>

#include "base/alloc.h"

OzmBufferedDiskFile::OzmBufferedDiskFile()
    : mBufferSize(kDefaultBufferSize), mBuffer(nullptr), mBufferActive(false), mPosition(0), mFill(0), mFileBase(0),
      mWriteFailed(false)
{}

OzmBufferedDiskFile::~OzmBufferedDiskFile()
{
    // Held data is still written out here, but a failure goes unreported; call Close first to
    // learn of it.
    OzmBufferedDiskFile::Close();
}

void OzmBufferedDiskFile::ReleaseBuffer()
{
    OzmMemFreeIfSet(mBuffer);
    mBuffer = nullptr;
    mBufferActive = false;
    mPosition = mFill = 0;
    mFileBase = 0;
}

bool OzmBufferedDiskFile::Open(const char* path, int mode, bool)
{
    static const char* const kModes[] = {"rb", "rb", "wb", "w+b"};
    if (mode < 1 || mode > 4) return false;
    if (mOpened) Close();
    if (!OpenFile(path, mode, kModes[mode - 1])) return false;
    // The runtime's own buffering would hide write errors until the file is
    // closed and copy every byte twice.
    setvbuf(mFile, nullptr, _IONBF, 0);
    if (mBufferSize == 0) mBufferSize = kDefaultBufferSize;
    if (mBufferSize > kMaxBufferSize) mBufferSize = kMaxBufferSize;
    mBuffer = static_cast<char*>(OzmMemCalloc(size_t(mBufferSize), 1));
    mPosition = mFill = 0;
    mFileBase = 0;
    mBufferActive = IsWriting();
    mWriteFailed = false;
    return true;
}

bool OzmBufferedDiskFile::FlushBuffer()
{
    if (mFill == 0)
    {
        mPosition = 0;
        return true;
    }
    // mFill, not mPosition, is the amount to write: after a seek back inside the buffer, held
    // bytes lie beyond the position. With 100 bytes held and the position at 40, all 100 go out.
    size_t written = OzmDiskFile::Write(mBuffer, size_t(mFill));
    mFileBase += OzmInt64(written);
    bool complete = written == mFill;
    mPosition = mFill = 0;
    if (!complete) mWriteFailed = true;
    return complete;
}

bool OzmBufferedDiskFile::Close()
{
    if (mStreamMode) return OzmDiskFile::Close();
    if (!mOpened) return true;
    bool complete = true;
    // An empty buffer flushes successfully even after an earlier failure, so the flag is needed as
    // well.
    if (IsWriting()) complete = FlushBuffer() && !mWriteFailed;
    ReleaseBuffer();
    mWriteFailed = false;
    // The base's Close stands first, so a failed flush cannot keep the file from being closed.
    return OzmDiskFile::Close() && complete;
}

OzmInt64 OzmBufferedDiskFile::Tell()
{
    if (mStreamMode) return OzmDiskFile::Tell();
    if (!mOpened) return 0;
    if (IsWriting()) return mFileBase + OzmInt64(mPosition);
    // The file is ahead of the caller by the unread bytes. With 8192 bytes loaded from offset 0
    // and 100 taken, this gives 8192 - 8192 + 100 = 100.
    if (mBufferActive) return mFileBase - OzmInt64(mFill) + OzmInt64(mPosition);
    return mFileBase;
}

int OzmBufferedDiskFile::Seek(OzmInt64 offset, int origin)
{
    if (mStreamMode) return OzmDiskFile::Seek(offset, origin);
    if (!mOpened) return 0;
    if (origin == SEEK_CUR)
    {
        // Uses the caller's position, since the base file's position differs from it by what the
        // buffer holds.
        offset += Tell();
        origin = SEEK_SET;
    }
    if (origin == SEEK_END)
    {
        bool flushed = true;
        // Held bytes may lengthen the file, so they go out before its end is used as the origin.
        if (IsWriting())
            flushed = FlushBuffer();
        else
            mBufferActive = false;
        mPosition = mFill = 0;
        int result = OzmDiskFile::Seek(offset, SEEK_END);
        mFileBase = OzmDiskFile::Tell();
        return flushed ? result : -1;
    }
    if (origin != SEEK_SET) return -1;

    if (IsWriting())
    {
        // The upper bound is included, as writing may go on right after the held bytes: a base of
        // 1000 with 50 held accepts 1000 to 1050 without a flush.
        if (offset >= mFileBase && offset <= mFileBase + OzmInt64(mFill))
        {
            mPosition = OzmUInt64(offset - mFileBase);
            return 0;
        }
        if (!FlushBuffer()) return -1;
    }
    else
    {
        // Here the upper bound is excluded, because no loaded byte lies at mFileBase. With the
        // first 8192 bytes loaded, offsets 0 to 8191 stay in the buffer and 8192 needs a real
        // seek.
        if (mBufferActive && offset >= mFileBase - OzmInt64(mFill) && offset < mFileBase)
        {
            mPosition = OzmUInt64(offset - (mFileBase - OzmInt64(mFill)));
            return 0;
        }
        mBufferActive = false;
        mPosition = mFill = 0;
    }
    int result = OzmDiskFile::Seek(offset, SEEK_SET);
    // After a failed seek the base is asked where it stands, so that Tell still matches the file.
    mFileBase = result == 0 ? offset : OzmDiskFile::Tell();
    return result;
}

size_t OzmBufferedDiskFile::Read(void* buffer, size_t count)
{
    if (mStreamMode) return OzmDiskFile::Read(buffer, count);
    if (!mOpened || !buffer || IsWriting()) return 0;
    char* out = static_cast<char*>(buffer);
    size_t copied = 0;
    while (copied < count)
    {
        size_t rest = count - copied;
        if (mBufferActive && mPosition < mFill)
        {
            size_t held = size_t(mFill - mPosition);
            if (held >= rest)
            {
                std::memcpy(out + copied, mBuffer + mPosition, rest);
                mPosition += rest;
                return count;
            }
            std::memcpy(out + copied, mBuffer + mPosition, held);
            copied += held;
            mPosition = mFill;
            // Tell now answers mFileBase, the same offset as before, since the whole buffer was
            // taken.
            mBufferActive = false;
            rest = count - copied;
        }
        if (OzmDiskFile::EndOfFile()) return copied;
        // A large remainder goes straight to the caller without a second copy. With 100 bytes
        // held, a buffer of 8192 and a request for 10000, 100 are copied and 9900 read directly.
        if (rest >= mBufferSize)
        {
            size_t got = OzmDiskFile::Read(out + copied, rest);
            mFileBase += OzmInt64(got);
            return copied + got;
        }
        size_t got = OzmDiskFile::Read(mBuffer, size_t(mBufferSize));
        // Nothing read before the end is a failure; going on would repeat the same read without
        // progress.
        if (got == 0 && !OzmDiskFile::EndOfFile()) return copied;
        mFileBase += OzmInt64(got);
        mPosition = 0;
        mFill = got;
        mBufferActive = got > 0;
    }
    return copied;
}

int OzmBufferedDiskFile::PeekByte()
{
    // The cast keeps byte 0xFF at 255, apart from kEnd, which is -1. The caller takes the byte by
    // advancing mPosition.
    if (mBufferActive && mPosition < mFill) return static_cast<unsigned char>(mBuffer[mPosition]);
    if (OzmDiskFile::EndOfFile()) return kEnd;
    size_t got = OzmDiskFile::Read(mBuffer, size_t(mBufferSize));
    if (got == 0) return OzmDiskFile::EndOfFile() ? kEnd : kFailed;
    mFileBase += OzmInt64(got);
    mPosition = 0;
    mFill = got;
    mBufferActive = true;
    return static_cast<unsigned char>(mBuffer[0]);
}

char* OzmBufferedDiskFile::ReadString(char* buffer, int size, bool stopAtFirstWhiteSpace)
{
    if (mStreamMode) return OzmDiskFile::ReadString(buffer, size, stopAtFirstWhiteSpace);
    if (!buffer || size <= 0) return nullptr;
    buffer[0] = 0;
    if (size == 1) return buffer;
    if (!mOpened || IsWriting()) return nullptr;
    int stored = 0;
    while (stored < size - 1)
    {
        int c = PeekByte();
        if (c == kFailed) return nullptr;
        if (c == kEnd)
        {
            // Null means that nothing was left; a last line without a line end is still returned.
            if (stored == 0) return nullptr;
            break;
        }
        if (stopAtFirstWhiteSpace)
        {
            if (stored == 0 && (c == '\r' || c == '\n'))
            {
                ++mPosition;
                continue;
            }
            // The white space stays unread. In word mode "one two" yields "one" and then " two",
            // since only CR and LF are skipped.
            if (stored > 0 && std::isspace(c)) break;
            buffer[stored++] = char(c);
            ++mPosition;
            continue;
        }
        buffer[stored++] = char(c);
        ++mPosition;
        if (c == '\n') break;
        if (c == '\r')
        {
            // CR LF counts as one line end. When only the CR fits, the LF stays unread and is the
            // first byte of the next call.
            if (stored < size - 1)
            {
                int next = PeekByte();
                if (next == '\n')
                {
                    buffer[stored++] = '\n';
                    ++mPosition;
                }
            }
            break;
        }
    }
    buffer[stored] = 0;
    return buffer;
}

size_t OzmBufferedDiskFile::Write(const void* data, size_t count)
{
    if (mStreamMode) return OzmDiskFile::Write(data, count);
    if (!mOpened || !data || !IsWriting() || mWriteFailed || count == 0) return 0;
    const char* in = static_cast<const char*>(data);
    size_t done = 0;
    // Data that follows held bytes must pass through the buffer, or it would reach the file before
    // them.
    if (count < mBufferSize || mFill > 0)
    {
        size_t piece = std::min(count, size_t(mBufferSize - mPosition));
        std::memcpy(mBuffer + mPosition, in, piece);
        mPosition += piece;
        mFill = std::max(mFill, mPosition);
        done = piece;
        // A buffer filled exactly is left as it is; the next Write, Seek or Close flushes it.
        if (done == count) return count;
    }
    // Bytes of this call that sat in a buffer that could not be written out
    // are lost: report none of them.
    if (mPosition == mBufferSize && !FlushBuffer()) return 0;
    // The buffer is empty here. With a size of 8192, 8000 bytes held and 500 to write, 192 fill
    // it, the flush empties it and 308 start it again.
    size_t rest = count - done;
    if (rest < mBufferSize)
    {
        std::memcpy(mBuffer, in + done, rest);
        mPosition = mFill = rest;
        return count;
    }
    size_t written = OzmDiskFile::Write(in + done, rest);
    mFileBase += OzmInt64(written);
    if (written < rest) mWriteFailed = true;
    return done + written;
}

bool OzmBufferedDiskFile::Print(const char* format, ...)
{
    if (!mOpened) return false;
    va_list args;
    va_start(args, format);
    OzmFormattedText text(format, args);
    va_end(args);
    // The text is formatted in full beforehand, so a formatting failure writes nothing.
    if (!text.IsValid()) return false;
    return Write(text.Text(), text.Length()) == text.Length();
}

bool OzmBufferedDiskFile::Truncate(OzmUInt64)
{
    return false;
}

bool OzmBufferedDiskFile::EndOfFile()
{
    if (mStreamMode || !mBufferActive) return OzmDiskFile::EndOfFile();
    // The base can reach its end while read-ahead bytes are still waiting, so the buffer must be
    // used up too.
    return mPosition >= mFill && OzmDiskFile::EndOfFile();
}

OzmInt64 OzmBufferedDiskFile::GetSize()
{
    return 0;
}
