#include "fileio/native/codec/io_cipher_stream.h"

#include <gcrypt.h>

#include <algorithm>
#include <cstring>

namespace {
// libgcrypt wants its version checked before first use; an application
// that set the library up itself keeps its settings.
bool TwofishAvailable()
{
    static const bool available = [] {
        if (!gcry_check_version(GCRYPT_VERSION)) return false;
        if (!gcry_control(GCRYCTL_INITIALIZATION_FINISHED_P))
        {
            gcry_control(GCRYCTL_DISABLE_SECMEM, 0);
            gcry_control(GCRYCTL_INITIALIZATION_FINISHED, 0);
        }
        return true;
    }();
    return available;
}
}  // namespace

OzmIOCipherStream::OzmIOCipherStream(const OzmUInt8* key, OzmInt64 baseOffset, OzmIOStream* inner, int mode,
                                     bool ownsInner)
    : OzmIOStream(baseOffset, inner, mode, ownsInner), mCipher(nullptr), mPosition(baseOffset), mPendingBlock(-1),
      mCurrentBlock(-1), mLastBlock(-1), mBlockState(eNoBlock)
{
    std::memset(mPlain, 0, sizeof mPlain);
    std::memset(mCipherBlock, 0, sizeof mCipherBlock);
    if (mode != eClosed && inner && inner->IsOpen())
    {
        mPosition = inner->Tell();
        FindLastBlock();
    }
    if (!key || !TwofishAvailable()) return;
    gcry_cipher_hd_t cipher = nullptr;
    if (gcry_cipher_open(&cipher, GCRY_CIPHER_TWOFISH128, GCRY_CIPHER_MODE_ECB, 0) != 0) return;
    if (gcry_cipher_setkey(cipher, key, kKeySize) != 0)
    {
        gcry_cipher_close(cipher);
        return;
    }
    mCipher = cipher;
}

OzmIOCipherStream::~OzmIOCipherStream()
{
    // The block would be lost with the layer: the file below is still open.
    if (IsWriting() && IsOpen()) WriteOutPending();
    if (mCipher) gcry_cipher_close(mCipher);
}

void OzmIOCipherStream::FindLastBlock()
{
    OzmInt64 size = mInner ? mInner->GetSize() : 0;
    mLastBlock = size <= mBaseOffset ? -1 : (size - 1 - mBaseOffset) / kBlockSize;
}

void OzmIOCipherStream::ForgetBlocks()
{
    mPendingBlock = -1;
    mCurrentBlock = -1;
    mBlockState = eNoBlock;
}

bool OzmIOCipherStream::Open(const char* path, int fileMode, bool binary, int cacheSizeKB)
{
    // What is pending belongs to the file open now.
    if (IsOpen()) Close();
    mPosition = mBaseOffset;
    ForgetBlocks();
    mLastBlock = -1;
    bool reading = fileMode == 1;
    if (!mInner || !mCipher || !mInner->Open(path, reading ? 1 : 4, binary, cacheSizeKB))
    {
        mMode = eClosed;
        return false;
    }
    mMode = reading ? eRead : eWrite;
    FindLastBlock();
    mInner->Seek(mBaseOffset, SEEK_SET);
    return true;
}

bool OzmIOCipherStream::Close()
{
    bool written = true;
    if (IsWriting() && IsOpen()) written = WriteOutPending();
    ForgetBlocks();
    bool closed = mInner ? mInner->Close() : true;
    mMode = eClosed;
    return written && closed;
}

int OzmIOCipherStream::Seek(OzmInt64 offset, int origin)
{
    if (!mInner || !IsOpen()) return -1;
    OzmInt64 from;
    switch (origin)
    {
    case SEEK_SET:
        from = 0;
        break;
    case SEEK_CUR:
        from = mPosition;
        break;
    case SEEK_END:
        from = mInner->GetSize();
        // Written data still held in plain lies before the end as well.
        if (IsWriting() && mPendingBlock >= 0) from = std::max(from, BlockStart(mPendingBlock + 1));
        break;
    default:
        return -1;
    }
    OzmInt64 target;
    if (__builtin_add_overflow(from, offset, &target) || target < 0) return -1;
    ClearError();
    int result = mInner->Seek(target, SEEK_SET);
    // The inner stream no longer stands after a block; the pending block
    // stays pending.
    mCurrentBlock = -1;
    int error = result != 0 ? result : GetError();
    if (error == 0) mPosition = target;
    return error;
}

OzmInt64 OzmIOCipherStream::Tell()
{
    if (!mInner || !IsOpen()) return 0;
    if (mInner->Tell() == -1) return -1;
    return mPosition;
}

bool OzmIOCipherStream::PlaceInner(OzmInt64 block, int state)
{
    if (mCurrentBlock >= 0 && block == mCurrentBlock + 1 && mBlockState == state) return true;
    if (mInner->Seek(BlockStart(block), SEEK_SET) == 0) return true;
    mCurrentBlock = -1;
    mBlockState = eNoBlock;
    return false;
}

bool OzmIOCipherStream::LoadBlock(OzmInt64 block)
{
    if (block > mLastBlock)
    {
        std::memset(mPlain, 0, sizeof mPlain);
        return true;
    }
    if (!PlaceInner(block, eBlockRead)) return false;
    if (mInner->Read(mCipherBlock, kBlockSize) != size_t(kBlockSize) ||
        gcry_cipher_decrypt(mCipher, mPlain, kBlockSize, mCipherBlock, kBlockSize) != 0)
    {
        // A block cut short by the end of the file cannot be deciphered.
        mCurrentBlock = -1;
        mBlockState = eNoBlock;
        return false;
    }
    mCurrentBlock = block;
    mBlockState = eBlockRead;
    return true;
}

bool OzmIOCipherStream::WriteOutPending()
{
    if (mPendingBlock < 0) return true;
    if (!mCipher || gcry_cipher_encrypt(mCipher, mCipherBlock, kBlockSize, mPlain, kBlockSize) != 0) return false;
    if (!PlaceInner(mPendingBlock, eBlockWritten)) return false;
    if (mInner->Write(mCipherBlock, kBlockSize) != size_t(kBlockSize))
    {
        // The error shows in the stream's state; the block stays pending.
        mCurrentBlock = -1;
        mBlockState = eNoBlock;
        return false;
    }
    mCurrentBlock = mPendingBlock;
    mBlockState = eBlockWritten;
    mLastBlock = std::max(mLastBlock, mPendingBlock);
    return true;
}

size_t OzmIOCipherStream::ReadWholeBlocks(OzmInt64 block, OzmUInt8* out, size_t size)
{
    // While writing, the block held in plain may hold changes the file has
    // not seen yet.
    if (IsWriting() && !WriteOutPending()) return 0;
    OzmInt64 count = std::min<OzmInt64>(OzmInt64(size / kBlockSize), mLastBlock - block + 1);
    if (count <= 0 || !PlaceInner(block, eBlockRead)) return 0;
    size_t bytes = size_t(count) * kBlockSize;
    size_t got = mInner->Read(out, bytes) / kBlockSize * kBlockSize;
    if (got == 0 || gcry_cipher_decrypt(mCipher, out, got, nullptr, 0) != 0)
    {
        mCurrentBlock = -1;
        mBlockState = eNoBlock;
        return 0;
    }
    // The last block read stays at hand, as a single-block read leaves it.
    OzmInt64 last = block + OzmInt64(got / kBlockSize) - 1;
    std::memcpy(mPlain, out + got - kBlockSize, kBlockSize);
    mPendingBlock = last;
    mCurrentBlock = got == bytes ? last : -1;
    mBlockState = got == bytes ? eBlockRead : eNoBlock;
    return got;
}

size_t OzmIOCipherStream::WriteWholeBlocks(OzmInt64 block, const OzmUInt8* in, size_t size)
{
    // What was pending reaches the file first; blocks written over it here
    // are newer and land after it.
    if (!WriteOutPending()) return 0;
    mPendingBlock = -1;
    // The last whole block becomes the pending one, as a single-block write
    // leaves it: it reaches the file when it is left or the stream closes.
    const size_t direct = (size / kBlockSize - 1) * kBlockSize;
    OzmUInt8 enciphered[kBatchBytes];
    size_t done = 0;
    while (done < direct)
    {
        size_t bytes = std::min(direct - done, sizeof enciphered);
        OzmInt64 first = block + OzmInt64(done / kBlockSize);
        if (gcry_cipher_encrypt(mCipher, enciphered, bytes, in + done, bytes) != 0) return done;
        if (!PlaceInner(first, eBlockWritten)) return done;
        size_t written = mInner->Write(enciphered, bytes) / kBlockSize * kBlockSize;
        done += written;
        if (written > 0)
        {
            mCurrentBlock = first + OzmInt64(written / kBlockSize) - 1;
            mBlockState = eBlockWritten;
            mLastBlock = std::max(mLastBlock, mCurrentBlock);
        }
        if (written < bytes)
        {
            // The error shows in the stream's state.
            mCurrentBlock = -1;
            mBlockState = eNoBlock;
            return done;
        }
    }
    mPendingBlock = block + OzmInt64(done / kBlockSize);
    std::memcpy(mPlain, in + done, kBlockSize);
    return done + kBlockSize;
}

size_t OzmIOCipherStream::Read(void* buffer, size_t size)
{
    if (!buffer || !mInner || !mCipher || !IsOpen()) return 0;
    OzmUInt8* out = static_cast<OzmUInt8*>(buffer);
    size_t done = 0;
    while (done < size && mPosition >= mBaseOffset)
    {
        OzmInt64 block = (mPosition - mBaseOffset) / kBlockSize;
        size_t offset = size_t(mPosition - BlockStart(block));
        if (block > mLastBlock && !(IsWriting() && block == mPendingBlock)) break;
        if (offset == 0 && size - done >= size_t(kBlockSize) && block != mPendingBlock)
        {
            // Whole blocks go straight into the caller's buffer, many per call.
            size_t whole = ReadWholeBlocks(block, out + done, size - done);
            if (whole > 0)
            {
                done += whole;
                mPosition += OzmInt64(whole);
                continue;
            }
        }
        if (block != mPendingBlock)
        {
            // While writing, the block held in plain may hold changes.
            if (IsWriting() && !WriteOutPending()) break;
            if (!LoadBlock(block)) break;
            mPendingBlock = block;
        }
        size_t piece = std::min(size - done, size_t(kBlockSize) - offset);
        std::memcpy(out + done, mPlain + offset, piece);
        done += piece;
        mPosition += OzmInt64(piece);
    }
    return done;
}

char* OzmIOCipherStream::ReadString(char* buffer, int size, bool)
{
    if (!buffer || size <= 0) return nullptr;
    int stored = 0;
    bool failed = false;
    while (stored < size - 1)
    {
        char c;
        if (Read(&c, 1) != 1)
        {
            failed = true;
            break;
        }
        buffer[stored++] = c;
        if (c == '\n') break;
    }
    buffer[stored] = 0;
    return failed && stored == 0 ? nullptr : buffer;
}

size_t OzmIOCipherStream::Write(const void* data, size_t size)
{
    if (!data || !mInner || !mCipher || !IsWriting() || !IsOpen()) return 0;
    const OzmUInt8* in = static_cast<const OzmUInt8*>(data);
    size_t done = 0;
    while (done < size && mPosition >= mBaseOffset)
    {
        OzmInt64 block = (mPosition - mBaseOffset) / kBlockSize;
        size_t offset = size_t(mPosition - BlockStart(block));
        size_t piece = std::min(size - done, size_t(kBlockSize) - offset);
        if (offset == 0 && size - done >= size_t(2 * kBlockSize))
        {
            // Whole blocks are enciphered and written many per call.
            const size_t asked = (size - done) / kBlockSize * kBlockSize;
            size_t whole = WriteWholeBlocks(block, in + done, size - done);
            done += whole;
            mPosition += OzmInt64(whole);
            if (whole < asked) break;
            continue;
        }
        if (block != mPendingBlock)
        {
            if (!WriteOutPending()) break;
            // The bytes of the block around the piece must stay.
            if (piece < size_t(kBlockSize) && !LoadBlock(block)) break;
            mPendingBlock = block;
        }
        std::memcpy(mPlain + offset, in + done, piece);
        done += piece;
        mPosition += OzmInt64(piece);
    }
    return done;
}

bool OzmIOCipherStream::Truncate(OzmInt64)
{
    return false;
}

bool OzmIOCipherStream::EndOfFile()
{
    return false;
}

OzmInt64 OzmIOCipherStream::GetSize()
{
    return 0;
}

bool OzmIOCipherStream::HandOverMemory(void** buffer, size_t* size)
{
    if (buffer) *buffer = nullptr;
    if (size) *size = 0;
    return false;
}
