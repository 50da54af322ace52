/*
 * Reads and writes memory through the disk file interface, with one position that stays within
 * 0..size. Start puts an object over a block of bytes and Forget takes it off again; neither
 * allocates or frees. Seeking and reading are shared and work on the same data pointer, size and
 * position, while the writer adds a growable buffer that it owns. The writer points the shared
 * fields at that buffer after each growth, so written data can be sought and read back.
 */
#include "base/memory_file.h"

#include <algorithm>
#include <cctype>
#include <cstdint>
#include <cstring>

#include "base/alloc.h"

// ---------------------------------------------------------------- shared

OzmMemoryFile::OzmMemoryFile() : mData(nullptr), mSize(0), mPosition(0) {}

OzmMemoryFile::~OzmMemoryFile()
{
    // The base destructor would take an open file for a C-runtime one.
    Forget();
}

void OzmMemoryFile::Start(const char* data, size_t size, int mode)
{
    mData = data;
    mSize = size;
    mPosition = 0;
    mOpened = true;
    mStreamMode = false;
    mMode = mode;
}

void OzmMemoryFile::Forget()
{
    mData = nullptr;
    mSize = mPosition = 0;
    mOpened = false;
    mMode = 0;
}

bool OzmMemoryFile::Open(const char*, int, bool)
{
    return false;
}

bool OzmMemoryFile::OpenOnStream(OzmUserStream*, void*)
{
    return false;
}

bool OzmMemoryFile::Close()
{
    Forget();
    return true;
}

// A negative offset is handled as -(offset + 1), which cannot overflow even for the lowest 64-bit
// value. From position 10, an offset of -3 gives 2, and 10 - 2 - 1 lands on 7; an offset of -11
// gives 10, which reaches the start, so the position becomes 0.
int OzmMemoryFile::Seek(OzmInt64 offset, int origin)
{
    if (!mOpened) return -1;
    size_t from;
    switch (origin)
    {
    case SEEK_SET:
        from = 0;
        break;
    case SEEK_CUR:
        from = mPosition;
        break;
    case SEEK_END:
        from = mSize;
        break;
    default:
        return -1;
    }
    // Clamped without overflow, whatever the offset.
    if (offset < 0)
        mPosition = OzmUInt64(-(offset + 1)) >= from ? 0 : from - size_t(-(offset + 1)) - 1;
    else
        mPosition = OzmUInt64(offset) >= mSize - from ? mSize : from + size_t(offset);
    return 0;
}

OzmInt64 OzmMemoryFile::Tell()
{
    return mOpened ? OzmInt64(mPosition) : 0;
}

size_t OzmMemoryFile::Read(void* buffer, size_t count)
{
    if (!mOpened || !buffer) return 0;
    // The position never exceeds the size, so this subtraction cannot wrap; at the end it gives 0.
    size_t piece = std::min(count, mSize - mPosition);
    // An empty writer has null data, which memcpy must not be given even for 0 bytes.
    if (piece) std::memcpy(buffer, mData + mPosition, piece);
    mPosition += piece;
    return piece;
}

char* OzmMemoryFile::ReadString(char* buffer, int size, bool stopAtFirstWhiteSpace)
{
    if (!mOpened || !buffer || size <= 0) return nullptr;
    buffer[0] = 0;
    int stored = 0;
    if (stopAtFirstWhiteSpace)
    {
        // A word needs room for one character and the NUL.
        if (size < 2) return nullptr;
        while (mPosition < mSize && std::isspace(static_cast<unsigned char>(mData[mPosition]))) ++mPosition;
        if (mPosition == mSize) return nullptr;
        while (stored < size - 1 && mPosition < mSize && !std::isspace(static_cast<unsigned char>(mData[mPosition])))
            buffer[stored++] = mData[mPosition++];
        buffer[stored] = 0;
        return buffer;
    }
    // A buffer of size 1 has no room for text, so it gets an empty string even at the end of the
    // data.
    if (size > 1 && mPosition == mSize) return nullptr;
    while (stored < size - 1 && mPosition < mSize)
    {
        char c = mData[mPosition++];
        buffer[stored++] = c;
        if (c == '\n') break;
        if (c == '\r')
        {
            if (stored < size - 1 && mPosition < mSize && mData[mPosition] == '\n')
            {
                buffer[stored++] = '\n';
                ++mPosition;
            }
            break;
        }
    }
    buffer[stored] = 0;
    return buffer;
}

size_t OzmMemoryFile::Write(const void*, size_t)
{
    return 0;
}

bool OzmMemoryFile::Print(const char*, ...)
{
    return false;
}

bool OzmMemoryFile::Truncate(OzmUInt64)
{
    return false;
}

bool OzmMemoryFile::EndOfFile()
{
    return mOpened && mPosition >= mSize;
}

OzmInt64 OzmMemoryFile::GetSize()
{
    return mOpened ? OzmInt64(mSize) : 0;
}

// ---------------------------------------------------------------- reader

OzmMemoryFileReader::OzmMemoryFileReader() = default;

bool OzmMemoryFileReader::Open(const void* buffer, size_t size)
{
    if (!buffer) return false;
    Start(static_cast<const char*>(buffer), size, 1);
    return true;
}

// ---------------------------------------------------------------- writer

OzmMemoryFileWriter::OzmMemoryFileWriter() : mBuffer(nullptr), mCapacity(0)
{
    Start(nullptr, 0, 4);
}

OzmMemoryFileWriter::~OzmMemoryFileWriter()
{
    // The buffer must be freed here, because the base destructor only drops pointers.
    OzmMemoryFileWriter::Close();
}

bool OzmMemoryFileWriter::Close()
{
    OzmMemFreeIfSet(mBuffer);
    mBuffer = nullptr;
    mCapacity = 0;
    Forget();
    return true;
}

size_t OzmMemoryFileWriter::Write(const void* data, size_t count)
{
    if (!mOpened || !data || count == 0) return 0;
    // Keeps the sum below from wrapping to a small end that would pass the capacity test.
    if (count > SIZE_MAX - mPosition) return 0;
    size_t end = mPosition + count;
    // With 64 bytes held and the position at 60, writing 10 gives an end of 70 and a new capacity
    // of 128.
    if (end > mCapacity)
    {
        // Room grows geometrically, so that many small writes copy the data
        // a bounded number of times; the size is always what was written.
        size_t capacity = std::max(end, mCapacity < SIZE_MAX / 2 ? mCapacity * 2 : SIZE_MAX);
        capacity = std::max<size_t>(capacity, 64);
        mBuffer = static_cast<char*>(OzmMemRealloc(mBuffer, capacity));
        mCapacity = capacity;
        // Reallocation may move the block, so the pointer that reading uses must follow it.
        mData = mBuffer;
    }
    std::memcpy(mBuffer + mPosition, data, count);
    mPosition = end;
    // After a seek back, an overwrite that ends inside the data leaves the size as it was.
    mSize = std::max(mSize, end);
    return count;
}

bool OzmMemoryFileWriter::Print(const char* format, ...)
{
    if (!mOpened) return false;
    va_list args;
    va_start(args, format);
    OzmFormattedText text(format, args);
    va_end(args);
    if (!text.IsValid()) return false;
    return text.Length() == 0 || Write(text.Text(), text.Length()) == text.Length();
}

bool OzmMemoryFileWriter::GetMemory(void** buffer, size_t* size)
{
    if (buffer) *buffer = nullptr;
    if (size) *size = 0;
    if (!mOpened || !buffer || !size) return false;
    *buffer = mBuffer;
    *size = mSize;
    // Let go before starting afresh, or a later Close would free the block the caller now owns.
    mBuffer = nullptr;
    mCapacity = 0;
    Start(nullptr, 0, 4);
    return true;
}
