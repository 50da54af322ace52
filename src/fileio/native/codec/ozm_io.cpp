// OzmIO: construction, settings and the stream helpers its operations share.

#include "fileio/native/codec/ozm_io.h"

#include <bit>
#include <cinttypes>

#include "base/alloc.h"
#include "fileio/native/codec/ozm_io_compressor.h"
#include "fileio/native/codec/ozm_io_field_block.h"
#include "fileio/native/codec/ozm_io_impl.h"

// WriteScalar hands values to Write just as they lie in memory unless the file is big-endian,
// which gives the right bytes only on a little-endian machine.
static_assert(std::endian::native == std::endian::little, "the codec keeps values in little-endian order in memory");

// A type other than BinaryLarge falls back to BinaryNormal. The wrap width of 120 belongs to
// mVersion7Mode being false; SetVersion7Mode changes the two together.
OzmIOImpl::OzmIOImpl(OzmIO& io, OzmIO::BinaryType type, OzmStatus& status)
    : mIO(io), mStatus(&status), mType(type == OzmIO::BinaryLarge ? OzmIO::BinaryLarge : OzmIO::BinaryNormal),
      mVersion7Mode(false), mWrapWidth(120), mCacheSize(8), mCompressArrays(false), mCompressionMinSize(1024),
      mCompressionLevel(3), mTimeCodeDefinition(OzmGetTimeCodeDefinition()), mBottom(nullptr), mTop(nullptr),
      mOpenMode(0), mBinary(false), mEncrypted(false), mBigEndian(false), mVersion2000(false),
      mPasswordProtected(false), mLegacyLayout(false), mFileVersion(7700), mFileSize(0), mReader(nullptr),
      mWriter(nullptr), mCurrentSection(-1), mSectionWriting(false), mHandledMedia(64, true),
      mExtractedTargets(64, true), mXRefManager(nullptr), mEmbeddedFileCallback(nullptr), mExtracting(false),
      mValueCount(0), mDepth(0), mRawPending(0), mLineLength(0), mContinuationIndent(0), mRawCarry{0, 0},
      mRawCarryCount(0), mMainBlock(nullptr), mSectionBlock(nullptr), mCurrentBlock(nullptr)
{
    std::memset(mRecords, 0, sizeof(mRecords));
}

// Bytes still in the write buffer are freed here, not written, so the project has to be closed
// first, as the OzmIO destructor does.
OzmIOImpl::~OzmIOImpl()
{
    ClearMedia();
    ReleaseBlocks();
    delete mArrayCodec;
    OzmMemFreeIfSet(mWriteBuffer);
    OzmHookDelete(mMainBlock);
    mMainBlock = nullptr;
    // Just one stream is deleted here: mTop when there is one, mBottom only when there is no mTop.
    if (mTop)
        OzmHookDelete(mTop);
    else if (mBottom)
        OzmHookDelete(mBottom);
}

OzmIOArrayCodec& OzmIOImpl::ArrayCodec()
{
    if (!mArrayCodec) mArrayCodec = new OzmIOArrayCodec;
    return *mArrayCodec;
}

// Buffered writes go out first, so the read starts from the position the caller has reached. The
// answer 0 can mean no stream, a size of 0, a failed flush or no data.
size_t OzmIOImpl::Read(void* buffer, size_t size)
{
    if (!mTop || size == 0 || !FlushWrites()) return 0;
    return mTop->Read(buffer, size);
}

// The flush must come before the move, because the buffered bytes belong at the stream's current
// position and would otherwise land at the new one.
bool OzmIOImpl::Seek(OzmInt64 position)
{
    return mTop && position >= 0 && FlushWrites() && mTop->Seek(position, SEEK_SET) == 0;
}

// The stream's own position, leaving out bytes that still wait in the buffer: with the stream at
// 1000 and 24 bytes buffered it answers 1000. It is -1 without a stream.
OzmInt64 OzmIOImpl::TellStream()
{
    return mTop ? mTop->Tell() : -1;
}

// Flushes so that buffered bytes count, measures by seeking to the end, then returns to the old
// position. Failures answer 0, the same as an empty stream.
OzmInt64 OzmIOImpl::StreamSize()
{
    if (!mTop || !FlushWrites()) return 0;
    OzmInt64 here = mTop->Tell();
    if (here < 0 || mTop->Seek(0, SEEK_END) != 0) return 0;
    OzmInt64 size = mTop->Tell();
    mTop->Seek(here, SEEK_SET);
    return size < 0 ? 0 : size;
}

void OzmIOImpl::ReportWriteError(const char* what, OzmUInt64 wanted, OzmUInt64 done)
{
    // The first error is kept, since later failures often just follow from it.
    if (mStatus->Error()) return;
    OzmInt64 at = mTop ? mTop->Tell() : -1;
    mStatus->SetCode(OzmStatus::eFailure, "Write error: %s: %llu of %llu bytes written at offset %lld of '%s'%s", what,
                     (unsigned long long)done, (unsigned long long)wanted, (long long)at, mFullPath.Buffer(),
                     FailureReason().Buffer());
}

bool OzmIOImpl::FlushWrites()
{
    if (mBuffered == 0) return true;
    const size_t size = mBuffered;
    // Emptied before the write, so a failed flush drops its bytes and a later flush does not send
    // them again.
    mBuffered = 0;
    const size_t done = mTop ? mTop->Write(mWriteBuffer, size) : 0;
    if (done == size) return true;
    ReportWriteError("the stream took fewer bytes than given", size, done);
    return false;
}

// Despite the name, pieces smaller than kDirectWriteSize normally end in the buffer. They are
// appended if they fit; otherwise the buffer is flushed and started anew with them. Larger pieces
// go straight to the stream, after a flush that keeps the bytes in order.
bool OzmIOImpl::WriteUnbuffered(const void* data, size_t size)
{
    if (size == 0) return true;
    if (size < kDirectWriteSize)
    {
        if (!FlushWritesKeepingOpenRecords()) return false;
        // An empty buffer is not appended to here, even with room, because mBufferStart must first
        // be set to the new stream position.
        if (mBuffered > 0 && size <= kWriteBufferSize - mBuffered)
        {
            std::memcpy(mWriteBuffer + mBuffered, data, size);
            mBuffered += size;
            return true;
        }
    }
    if (!FlushWrites()) return false;
    if (size < kDirectWriteSize && mTop)
    {
        if (!mWriteBuffer) mWriteBuffer = static_cast<unsigned char*>(OzmMemAlloc(kWriteBufferSize));
        // A stream that cannot tell its position is written piece by piece.
        const OzmInt64 at = mWriteBuffer ? mTop->Tell() : -1;
        if (at >= 0)
        {
            mBufferStart = at;
            // There is no check for room here: this relies on kDirectWriteSize being no larger
            // than kWriteBufferSize.
            std::memcpy(mWriteBuffer, data, size);
            mBuffered = size;
            return true;
        }
    }
    size_t done = mTop ? mTop->Write(data, size) : 0;
    if (done == size) return true;
    ReportWriteError("the stream took fewer bytes than given", size, done);
    return false;
}

// Overwrites bytes already written and leaves the write position where it was. With 200 bytes
// buffered from offset 1000, a 4-byte patch at 1100 changes buffer offset 100 in memory. The same
// patch at 1198 would end at 1202, past the buffered 1200, and goes through the stream.
bool OzmIOImpl::PatchBytes(OzmInt64 position, const void* data, size_t size)
{
    if (mBuffered > 0 && position >= mBufferStart && position + OzmInt64(size) <= mBufferStart + OzmInt64(mBuffered))
    {
        std::memcpy(mWriteBuffer + (position - mBufferStart), data, size);
        return true;
    }
    const OzmInt64 here = Tell();
    // The first Seek flushes, so a range partly in the buffer reaches the stream before it is
    // patched. The last Seek flushes whatever of the patch was buffered before moving back.
    return here >= 0 && Seek(position) && Write(data, size) && Seek(here);
}

bool OzmIOImpl::WriteZeros(size_t size)
{
    static const unsigned char zeros[64] = {};
    while (size > 0)
    {
        // A size of 150 goes out as pieces of 64, 64 and 22.
        size_t piece = size < sizeof(zeros) ? size : sizeof(zeros);
        if (!Write(zeros, piece)) return false;
        size -= piece;
    }
    return true;
}

// width may be at most 8, the size of the swap buffer. The swap works on a copy, so the caller's
// value is unchanged: a 4-byte 1 goes into a big-endian file as 00 00 00 01.
bool OzmIOImpl::WriteScalar(const void* value, int width)
{
    if (!mBigEndian || width == 1) return Write(value, size_t(width));
    unsigned char swapped[8];
    std::memcpy(swapped, value, size_t(width));
    OzmSwapBytes(swapped, width);
    return Write(swapped, size_t(width));
}

// --- OzmIO -------------------------------------------------------------------

OzmIO::OzmIO(BinaryType type, OzmStatus& status) : mImpl(nullptr)
{
    // An error left in the status from earlier work would silence the new codec's writes and
    // reports.
    status.Clear();
    mImpl = OzmHookNew<OzmIOImpl>(*this, type, status);
}

OzmIO::~OzmIO()
{
    // Closing needs mImpl and its streams, so it has to come before the delete.
    CloseProject();
    OzmHookDelete(mImpl);
}

OzmIO* OzmIO::Create(BinaryType type, OzmStatus& status)
{
    return new OzmIO(type, status);
}

OzmIO::BinaryType OzmIO::GetBinaryType() const
{
    return mImpl->mType;
}

void OzmIO::SetVersion7Mode(bool on)
{
    mImpl->mVersion7Mode = on;
    // The width follows the mode, as does the text limit in GetMaxRawDataSize, so set the mode
    // before writing text.
    mImpl->mWrapWidth = on ? 256 : 120;
}

bool OzmIO::IsVersion7Mode() const
{
    return mImpl->mVersion7Mode;
}

void OzmIO::SetCacheSize(int kib)
{
    mImpl->mCacheSize = kib < 0 ? 0 : kib;
}

int OzmIO::GetCacheSize() const
{
    return mImpl->mCacheSize;
}

void OzmIO::SetCompressArrays(bool on)
{
    mImpl->mCompressArrays = on;
}

void OzmIO::SetCompressionMinSize(OzmInt64 bytes)
{
    // Stored as given, with no range check, unlike the compression level.
    mImpl->mCompressionMinSize = bytes;
}

void OzmIO::SetCompressionLevel(int level)
{
    if (level >= 0 && level <= 9) mImpl->mCompressionLevel = level;
}

bool OzmIO::GetCompressArrays() const
{
    return mImpl->mCompressArrays;
}

OzmInt64 OzmIO::GetCompressionMinSize() const
{
    return mImpl->mCompressionMinSize;
}

int OzmIO::GetCompressionLevel() const
{
    return mImpl->mCompressionLevel;
}

OzmInt64 OzmIO::GetMaxRawDataSize() const
{
    // The binary limit is the largest signed 32-bit value; the much smaller text limits depend on
    // the version 7 mode.
    if (mImpl->mBinary) return 2147483647;
    return mImpl->mVersion7Mode ? 2688 : 762;
}

bool OzmIO::IsOpen() const
{
    // A stream object may exist without being open, so both are asked.
    return mImpl->mTop && mImpl->mTop->IsOpen();
}

bool OzmIO::IsBinary() const
{
    return mImpl->mBinary;
}

bool OzmIO::IsEncrypted() const
{
    return mImpl->mEncrypted;
}

bool OzmIO::IsBigEndian() const
{
    return mImpl->mBigEndian;
}

bool OzmIO::IsPasswordProtected() const
{
    return mImpl->mPasswordProtected;
}

bool OzmIO::IsVersion2000OrLater() const
{
    return mImpl->mVersion2000;
}

void OzmIO::SetLegacyLayout(bool on)
{
    mImpl->mLegacyLayout = on;
}

bool OzmIO::IsLegacyLayout() const
{
    return mImpl->mLegacyLayout;
}

int OzmIO::GetFileVersion() const
{
    return mImpl->mFileVersion;
}

OzmInt64 OzmIO::GetFileSize() const
{
    return mImpl->mFileSize;
}

int OzmIO::GetTimeCodeDefinition() const
{
    return mImpl->mTimeCodeDefinition;
}

bool OzmIO::NeedsTimeConversion() const
{
    // Both conditions must hold: with definition 127, version 7700 needs conversion and 7600 does
    // not; with another definition no version does. The definition is the one read when the codec
    // was constructed.
    return mImpl->mFileVersion != 7600 && mImpl->mTimeCodeDefinition == 127;
}

const char* OzmIO::GetFileName() const
{
    // Points into the codec's own string, so copy it if it must outlive the codec or a change of
    // file.
    return mImpl->mFileNamePart.Buffer();
}

const char* OzmIO::GetFullPath() const
{
    return mImpl->mFullPath.Buffer();
}

OzmReader* OzmIO::GetReader() const
{
    return mImpl->mReader;
}

OzmWriter* OzmIO::GetWriter() const
{
    return mImpl->mWriter;
}

const OzmLocalTime& OzmIO::GetCreationTime() const
{
    return mImpl->mCreationTime;
}
