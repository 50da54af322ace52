/*
 * Gives callers an object that owns at most one stream and hands nearly every read, write and
 * nesting operation straight to it. A stream is created in Open and given up in Close, Abandon or
 * the destructor; without one, most operations record eNublBadArgument and return that code, zero
 * or null, while the plain queries answer quietly. On top of the forwarding sit chunks that carry
 * a leading 4-byte count, and Parse, which walks nested groups recursively and reports them to a
 * handler object or to callbacks.
 */
#include "components/iff/vu_iff_file.h"

#include <cstring>
#include <new>

#include "components/iff/nubl_stream.h"
#include "fileio/read/byte_cursor.h"

namespace {
// Records the error and also returns it, so methods with an int code can return the call itself,
// while the others use the comma operator to record it and still yield 0 or null.
int NoStream()
{
    NublSetError(eNublBadArgument);
    return eNublBadArgument;
}
}  // namespace

vuIffFileNubl::~vuIffFileNubl()
{
    // Passing false finishes pending writes as Close does, but the result is lost here; call Close
    // first when a failed write must be noticed.
    if (mStream) NublStream::Close(mStream, false);
}

bool vuIffFileNubl::Open(const char* name, const char* mode, int, int)
{
    // A stream still held is finished and closed, never leaked.
    if (mStream) Close();
    mStream = NublStream::Open(name, mode, mWide);
    return mStream != nullptr;
}

bool vuIffFileNubl::Reopen(const char* name, const char* mode)
{
    // A bad mode closes the held stream before failing, whereas a null name further down fails and
    // leaves that stream open.
    if (!mode || (mode[0] != 'r' && mode[0] != 'w'))
    {
        if (mStream) Close();
        NublSetError(eNublBadArgument);
        return false;
    }
    if (!mStream) return Open(name, mode);
    if (!name)
    {
        NublSetError(eNublBadArgument);
        return false;
    }
    // The name is copied before Close because the caller's pointer may lie in memory the stream
    // owns, such as its scratch block. The result of that Close is not looked at, so a failed
    // finish does not stop the new open.
    const NublText copy(name);
    Close();
    return Open(copy.c_str(), mode);
}

bool vuIffFileNubl::HasError() const
{
    return mStream && mStream->HasError();
}

int vuIffFileNubl::Close()
{
    if (!mStream) return -1;
    NublStream* stream = mStream;
    // Cleared before the stream is closed, so the object counts as closed whatever the result, and
    // the destructor cannot close it a second time.
    mStream = nullptr;
    return NublStream::Close(stream, false);
}

int vuIffFileNubl::Abandon()
{
    if (!mStream) return -1;
    NublStream* stream = mStream;
    mStream = nullptr;
    return NublStream::Close(stream, true);
}

int vuIffFileNubl::Flush()
{
    return mStream ? mStream->Flush() : NoStream();
}

int vuIffFileNubl::Seek(int64_t offset, int origin)
{
    return mStream ? mStream->Seek(offset, origin) : NoStream();
}

int vuIffFileNubl::GetContextFlags() const
{
    return mStream ? mStream->GetContextFlags() : 0;
}

int64_t vuIffFileNubl::GetLength() const
{
    return mStream ? mStream->GetLength() : 0;
}

int64_t vuIffFileNubl::Tell() const
{
    return mStream ? mStream->Tell() : -1;
}

void vuIffFileNubl::SetRemoveOnClose(bool remove)
{
    if (mStream) mStream->SetRemoveOnClose(remove);
}

int64_t vuIffFileNubl::ReadRaw(void* buffer, int64_t n)
{
    return mStream ? mStream->ReadRaw(buffer, n) : (NoStream(), 0);
}

int64_t vuIffFileNubl::Read(void* buffer, int64_t n)
{
    return mStream ? mStream->Read(buffer, n) : (NoStream(), 0);
}

const void* vuIffFileNubl::ReadInPlace(int64_t n)
{
    return mStream ? mStream->ReadInPlace(n) : (NoStream(), nullptr);
}

int64_t vuIffFileNubl::PutBackRaw(const void* bytes, int64_t n)
{
    return mStream ? mStream->PutBackRaw(bytes, n) : (NoStream(), 0);
}

int64_t vuIffFileNubl::PutBack(const void* bytes, int64_t n)
{
    return mStream ? mStream->PutBack(bytes, n) : (NoStream(), 0);
}

int64_t vuIffFileNubl::WriteRaw(const void* bytes, int64_t n)
{
    return mStream ? mStream->WriteRaw(bytes, n) : (NoStream(), 0);
}

int64_t vuIffFileNubl::Write(const void* bytes, int64_t n)
{
    return mStream ? mStream->Write(bytes, n) : (NoStream(), 0);
}

void* vuIffFileNubl::Reserve(int64_t n)
{
    return mStream ? mStream->Reserve(n) : (NoStream(), nullptr);
}

int vuIffFileNubl::Commit(int64_t n)
{
    return mStream ? mStream->Commit(n) : NoStream();
}

void* vuIffFileNubl::Shift(int64_t)
{
    // Gaps are opened only in memory streams, which are not offered in a
    // form that moves data in place.
    NublSetError(eNublBadArgument);
    return nullptr;
}

int vuIffFileNubl::ReadChunkHeader(vuIffTag& tag, int64_t& size)
{
    return mStream ? mStream->ReadChunkHeader(tag, size) : NoStream();
}

int vuIffFileNubl::EndReadChunk()
{
    return mStream ? mStream->EndReadChunk() : NoStream();
}

const void* vuIffFileNubl::ReadChunkData(int64_t n)
{
    return mStream ? mStream->ReadChunkData(n) : (NoStream(), nullptr);
}

int vuIffFileNubl::BeginChunkUnsized(vuIffTag tag)
{
    return mStream ? mStream->BeginChunk(tag, 0, true) : NoStream();
}

bool vuIffFileNubl::SizeIsUnsized(int64_t size) const
{
    // In the narrow variant 0x7FFFFFFF is still a real size, while 0x80000000 through 0xFFFFFFFF
    // mean unsized. A negative int64_t such as -1 lies below the range and is not taken as
    // unsized.
    return !mWide && size >= int64_t(0x80000000u) && size <= int64_t(0xFFFFFFFFu);
}

int vuIffFileNubl::BeginChunk(vuIffTag tag, int64_t size)
{
    if (!mStream) return NoStream();
    return mStream->BeginChunk(tag, size, SizeIsUnsized(size));
}

int vuIffFileNubl::EndChunk()
{
    return mStream ? mStream->EndChunk() : NoStream();
}

const void* vuIffFileNubl::ReadChunk(vuIffTag& tag, int64_t& size)
{
    return mStream ? mStream->ReadChunk(tag, size, false) : (NoStream(), nullptr);
}

void* vuIffFileNubl::ReadChunkAlloc(vuIffTag& tag, int64_t& size)
{
    return mStream ? mStream->ReadChunk(tag, size, true) : (NoStream(), nullptr);
}

int vuIffFileNubl::WriteChunk(vuIffTag tag, int64_t size, const void* bytes)
{
    if (!mStream) return NoStream();
    if (size < 0)
    {
        NublSetError(eNublBadSize);
        return eNublBadSize;
    }
    // The unsized flag is false whatever the size, unlike in BeginChunk, since the data and its
    // length are both at hand.
    return mStream->WriteChunk(tag, size, bytes, false);
}

const void* vuIffFileNubl::ReadCountedChunk(vuIffTag& tag, int64_t& size, int32_t& count)
{
    const unsigned char* data = static_cast<const unsigned char*>(ReadChunk(tag, size));
    if (!data) return nullptr;
    // The count takes the first 4 data bytes, so a 12-byte chunk yields the count and a size of 8.
    // A shorter chunk fails, with tag and size already overwritten.
    if (size < 4)
    {
        NublSetError(eNublBadSize);
        return nullptr;
    }
    count = OzmLoad<int32_t>(data, false);
    size -= 4;
    return data + 4;
}

void* vuIffFileNubl::ReadCountedChunkAlloc(vuIffTag& tag, int64_t& size, int32_t& count)
{
    unsigned char* data = static_cast<unsigned char*>(ReadChunkAlloc(tag, size));
    if (!data) return nullptr;
    if (size < 4)
    {
        // The caller gets null and so could not free the block itself.
        OzmMemFree(data);
        NublSetError(eNublBadSize);
        return nullptr;
    }
    count = OzmLoad<int32_t>(data, false);
    size -= 4;
    return data + 4;
}

int vuIffFileNubl::WriteCountedChunk(vuIffTag tag, int64_t size, const void* bytes, int32_t count)
{
    if (!mStream) return NoStream();
    if (size < 0)
    {
        NublSetError(eNublBadSize);
        return eNublBadSize;
    }
    // The header size covers the count too: 10 data bytes give a chunk of 14. If the chunk cannot
    // be begun there is nothing to end, hence the early return.
    if (const int rc = mStream->BeginChunk(tag, size + 4, false)) return rc;
    int rc = 0;
    // With size 0 the second write is skipped, so bytes may then be null.
    if (mStream->Write(&count, 4) != 4 || (size > 0 && mStream->Write(bytes, size) != size))
        rc = NublGetError() ? NublGetError() : int(eNublIo);
    // The chunk is ended even after a failed write, so its begin stays matched; the write's error
    // takes precedence over the one from ending.
    const int end = mStream->EndChunk();
    return rc ? rc : end;
}

void* vuIffFileNubl::BeginChunkInPlace(vuIffTag tag, int64_t size)
{
    return mStream ? mStream->BeginChunkInPlace(tag, size) : (NoStream(), nullptr);
}

int vuIffFileNubl::EndChunkInPlace(int64_t size)
{
    return mStream ? mStream->EndChunkInPlace(size) : NoStream();
}

int vuIffFileNubl::ReadGroupHeader(vuIffTag& tag, vuIffTag& type)
{
    return mStream ? mStream->ReadGroupHeader(tag, type) : NoStream();
}

int vuIffFileNubl::EndReadGroup()
{
    return mStream ? mStream->EndReadGroup() : NoStream();
}

int vuIffFileNubl::BeginGroup(vuIffTag tag, vuIffTag type)
{
    return mStream ? mStream->BeginGroup(tag, type) : NoStream();
}

int vuIffFileNubl::EndGroup()
{
    return mStream ? mStream->EndGroup() : NoStream();
}

int vuIffFileNubl::SkipGroup()
{
    vuIffTag tag, type;
    // If the header fails no group was entered, so EndReadGroup must not run.
    if (const int rc = ReadGroupHeader(tag, type)) return rc;
    return EndReadGroup();
}

char* vuIffFileNubl::ReadLine(char* buffer, int n)
{
    return mStream ? mStream->ReadLine(buffer, n) : (NoStream(), nullptr);
}

int vuIffFileNubl::WriteStringSized(const char* text, int)
{
    // The length argument is ignored; the text goes on as a plain C string.
    return WriteString(text);
}

int vuIffFileNubl::WriteString(const char* text)
{
    return mStream ? mStream->WriteString(text) : NoStream();
}

void vuIffFileNubl::GetMemoryUsage(int64_t& bytes, int64_t& bookkeeping) const
{
    // Without a stream the figures cover all open streams, not zero.
    if (mStream)
        mStream->MemoryUsage(bytes, bookkeeping);
    else
        NublStream::TotalMemoryUsage(bytes, bookkeeping);
}

vuIffTag vuIffFileNubl::GetGroupTag(int kind) const
{
    if (kind == 1) return mWide ? kIffTagCAT8 : kIffTagCAT4;
    if (kind == 2) return mWide ? kIffTagLIS8 : kIffTagLIS4;
    return mWide ? kIffTagFOR8 : kIffTagFOR4;
}

int vuIffFileNubl::Parse()
{
    if (!mStream) return NoStream();
    const int result = ParseLevel(0);
    // A completed walk returns eNublEnd, not 0. A code with which a chunk handler stopped the walk
    // is recorded as an error too, unless it equals one of these two values.
    if (result != eNublEnd && result != 47) NublSetError(result);
    return result;
}

// Reads one nesting level until it ends. For a file with one group holding one chunk, depth 0
// meets the group and recurses, depth 1 reports the chunk and then the end marker, and depth 0
// leaves the group and finishes at end of file.
int vuIffFileNubl::ParseLevel(int depth)
{
    for (;;)
    {
        vuIffTag tag;
        int64_t size = 0;
        const int code = mStream->ReadChunkHeader(tag, size);
        if (code == 0)
        {
            // With neither handler nor callback the answer is 0 and the chunk is passed over.
            // EndReadChunk follows a 0 answer, so the receiver need not read all the data; after
            // another answer the chunk stays open.
            const int answer = mHandler ? mHandler->Chunk(tag, size) : mChunk ? mChunk(tag, size) : 0;
            if (answer != 0) return answer;
            if (const int rc = mStream->EndReadChunk()) return rc;
            continue;
        }
        if (code == eNublEnd)
        {
            // The end of a group is reported as a chunk with the GEND tag and size 0, and the
            // answer is ignored.
            if (mHandler)
                mHandler->Chunk(kIffTagGEND, 0);
            else if (mChunk)
                mChunk(kIffTagGEND, 0);
            return eNublEnd;
        }
        // Running out of data between top-level chunks is the normal finish, so the recorded error
        // is cleared. Inside a group the same code is returned as a failure.
        if (code == eNublEndOfFile && depth == 0)
        {
            NublClearError();
            return eNublEnd;
        }
        // eNublGroup is no failure: it says that the next header belongs to a group and has to be
        // read with ReadGroupHeader.
        if (code != eNublGroup) return code;
        vuIffTag type;
        if (const int rc = mStream->ReadGroupHeader(tag, type)) return rc;
        // Masking lets the narrow and wide tags of one kind compare equal to a single constant.
        const uint32_t family = tag.Value() & kIffTagFAMILY_MASK.Value();
        const bool listKind = family == kIffTagCAT0.Value() || family == kIffTagLIS0.Value();
        if (mHandler)
            listKind ? mHandler->ListGroup(tag, type) : mHandler->FormGroup(tag, type);
        else if (vuIffGroupCallback callback = listKind ? mListGroup : mFormGroup)
        {
            // Unlike the handler's result, a nonzero callback answer ends the walk, with the group
            // still entered.
            if (const int answer = callback(tag, type)) return answer;
        }
        // Nesting is bounded by the stream's level limit, so this recursion is too.
        const int inner = ParseLevel(depth + 1);
        // Only eNublEnd means the members were read through; then the group is left and the loop
        // goes on with its next sibling.
        if (inner != eNublEnd) return inner;
        if (const int rc = mStream->EndReadGroup()) return rc;
    }
}
