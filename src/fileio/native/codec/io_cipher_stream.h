#pragma once
// OzmIOCipherStream: the layer that enciphers and deciphers the body of an
// encrypted native file, in 16-byte Twofish-128 blocks (ECB), above the
// stream that holds the file.
//
// Block n is the 16 bytes at base offset + 16 n of the inner stream. One
// block at a time, the pending block, is held in plain: reads are served
// from it until they leave it, and writes change it and reach the file only
// when they leave it or the stream closes. A write that covers only part of
// a block first loads the block, so the bytes around it stay; a block past
// the last one in the file loads as zeros. Bytes before the base offset are
// not this layer's: reading or writing there gives 0 bytes.

#include <cstddef>

#include "fileio/native/codec/io_stream.h"

struct gcry_cipher_handle;

class OzmIOCipherStream : public OzmIOStream
{
public:
    static constexpr int kBlockSize = 16;
    static constexpr int kKeySize = 16;

    // key: the 16 key bytes (not kept). When mode is not closed and the
    // inner stream is open, the position is the inner stream's and the last
    // block follows from its size.
    OzmIOCipherStream(const OzmUInt8* key, OzmInt64 baseOffset, OzmIOStream* inner, int mode, bool ownsInner);
    // A block still pending in write mode is written out first.
    ~OzmIOCipherStream() override;

    // False when the cipher could not be set up (no key, or the crypto
    // library refuses Twofish); every transfer then moves 0 bytes.
    bool IsCipherReady() const { return mCipher != nullptr; }

    // Opens the inner chain: fileMode 1 reads, any other creates the file
    // ("w+"). The position goes to the base offset.
    bool Open(const char* path, int fileMode, bool binary, int cacheSizeKB) override;
    // In write mode writes out the pending block, then closes the chain;
    // false when either failed.
    bool Close() override;
    // origin 1 counts from the position, 2 from the end of the data; the
    // inner stream goes to the same offset. 0 on success, else the error.
    int Seek(OzmInt64 offset, int origin = SEEK_SET) override;
    // The position; -1 when the inner stream reports -1, 0 when not open.
    OzmInt64 Tell() override;
    size_t Read(void* buffer, size_t size) override;
    // One line, the newline kept, at most size - 1 bytes and a NUL; null
    // when nothing could be read. Word mode is not offered: the flag is
    // ignored.
    char* ReadString(char* buffer, int size, bool stopAtFirstWhiteSpace = false) override;
    // Only in a write mode; fewer bytes than asked when a block could not
    // be loaded or written out.
    size_t Write(const void* data, size_t size) override;
    // Not offered on an enciphered body: false or 0.
    bool Truncate(OzmInt64 offset) override;
    bool EndOfFile() override;
    OzmInt64 GetSize() override;
    bool HandOverMemory(void** buffer, size_t* size) override;

    OzmInt64 GetLastBlock() const { return mLastBlock; }

private:
    enum EBlockState : int
    {
        eNoBlock = 0,
        eBlockRead = 1,
        eBlockWritten = 3
    };

    bool IsWriting() const { return mMode == eWrite || mMode == eWriteOnStream || mMode == eReadWrite; }
    OzmInt64 BlockStart(OzmInt64 block) const { return mBaseOffset + block * kBlockSize; }
    // From the inner stream's size: -1 for an empty body.
    void FindLastBlock();
    void ForgetBlocks();
    // Puts the inner stream at block's start unless it stands there already
    // after a transfer of the given kind.
    bool PlaceInner(OzmInt64 block, int state);
    // Deciphers block into the plain block (zeros past the last block).
    bool LoadBlock(OzmInt64 block);
    // Enciphers the pending block and writes it; true when none is pending.
    bool WriteOutPending();
    // Whole blocks from block on, many per call of the inner stream and the
    // cipher; the bytes moved (a multiple of the block size, 0 on failure).
    size_t ReadWholeBlocks(OzmInt64 block, OzmUInt8* out, size_t size);
    size_t WriteWholeBlocks(OzmInt64 block, const OzmUInt8* in, size_t size);

    // Bytes enciphered per write of the inner stream.
    static constexpr size_t kBatchBytes = 16384;

    gcry_cipher_handle* mCipher;
    OzmInt64 mPosition;
    OzmInt64 mPendingBlock;
    OzmInt64 mCurrentBlock;
    OzmInt64 mLastBlock;
    int mBlockState;
    OzmUInt8 mPlain[kBlockSize];
    OzmUInt8 mCipherBlock[kBlockSize];
};
