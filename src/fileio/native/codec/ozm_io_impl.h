#pragma once
// OzmIOImpl: the private state of one OzmIO codec and the helpers its
// operations share. Internal to the codec's sources.

#include <cstdint>
#include <cstring>

#include "base/local_time.h"
#include "base/name_set.h"
#include "base/ozm_array.h"
#include "base/ozm_string.h"
#include "fileio/native/codec/io_stream.h"
#include "fileio/native/codec/ozm_io.h"
#include "fileio/native/codec/ozm_io_ascii.h"
#include "fileio/read/byte_cursor.h"
#include "platform/mapped_file.h"

class OzmIOArrayCodec;
class OzmIOFieldBlock;
struct OzmIORecordFilter;

// Open-record table entry of the binary writer.
struct OzmIORecordSlot
{
    OzmUInt64 mStart;
    OzmUInt64 mCount;
    OzmUInt64 mLength;
};

class OzmIOImpl : public OzmHookAllocated
{
public:
    static constexpr int kMaxDepth = 200;
    static constexpr int kHeaderSize = 27;
    static constexpr int kFooterBlockSize = 128;
    static constexpr int kCodeSize = 16;

    OzmIOImpl(OzmIO& io, OzmIO::BinaryType type, OzmStatus& status);
    ~OzmIOImpl();

    // Width of one record-header field and of a whole null record.
    int FieldWidth() const { return mType == OzmIO::BinaryLarge ? 8 : 4; }
    int NullRecordSize() const { return 3 * FieldWidth() + 1; }
    // A buffer that holds bytes was started on an open stream.
    bool CanWrite() const { return !mStatus->Error() && (mBuffered > 0 || (mTop && mTop->IsOpen())); }

    // Stream access; every position is absolute in the top stream. What
    // the write buffer holds counts as written: Tell includes it, and
    // reading, seeking or measuring the stream writes it out first.
    size_t Read(void* buffer, size_t size);
    bool ReadExact(void* buffer, size_t size) { return Read(buffer, size) == size; }
    bool Seek(OzmInt64 position);
    OzmInt64 Tell() { return mBuffered > 0 ? mBufferStart + OzmInt64(mBuffered) : TellStream(); }
    OzmInt64 StreamSize();
    // Writes and, on a short write, records why in the status (once).
    // Small pieces gather in the write buffer, so a failing stream may be
    // found only when the buffer goes out.
    bool Write(const void* data, size_t size)
    {
        if (mBuffered > 0 && size <= kWriteBufferSize - mBuffered)
        {
            std::memcpy(mWriteBuffer + mBuffered, data, size);
            mBuffered += size;
            return true;
        }
        return WriteUnbuffered(data, size);
    }
    // Room for size bytes at the end of the write buffer, counted as
    // written; null when the buffer lacks it (Write then takes the bytes).
    unsigned char* Reserve(size_t size)
    {
        if (mBuffered == 0 || size > kWriteBufferSize - mBuffered) return nullptr;
        unsigned char* at = mWriteBuffer + mBuffered;
        mBuffered += size;
        return at;
    }
    // Writes out what the write buffer holds; false, with the status set,
    // when the stream takes less.
    bool FlushWrites();
    // The same, but the bytes from the oldest record whose header is still
    // to be filled stay in the buffer, moved to its front, when that writes
    // out a good part of it (binary writer, ozm_io_write.cpp).
    bool FlushWritesKeepingOpenRecords();
    // Puts bytes over ones written earlier at position: in the write buffer
    // when it still holds them, else through the stream (and back).
    bool PatchBytes(OzmInt64 position, const void* data, size_t size);
    OzmInt64 TellStream();
    // Write's way when the piece does not fit the buffer: flushes, then
    // starts the buffer anew or writes a large piece directly.
    bool WriteUnbuffered(const void* data, size_t size);
    bool WriteZeros(size_t size);
    // A 1, 2, 4 or 8-byte value in file byte order.
    bool WriteScalar(const void* value, int width);
    void ReportWriteError(const char* what, OzmUInt64 wanted, OzmUInt64 done);

    // Binary writer.
    bool BeginRecord(const char* name, size_t length);
    bool PatchRecord(int depth);
    bool WriteNullRecord();
    void CountValue(OzmUInt64 bytes)
    {
        mRecords[mDepth].mCount += 1;
        mRecords[mDepth].mLength += bytes;
    }
    bool CheckFieldOpen();
    bool WriteTypedValue(char code, const void* payload, int width);
    // textKind: the element spelling in text files when it differs from
    // code ('u' for unsigned ints).
    bool WriteArray(char code, int rows, const void* data, int valuesPerRow, int stride, int elementSize,
                    char textKind = 0);
    bool WriteArrayRaw(const unsigned char* data, OzmInt64 rows, int rowBytes, int stride, int elementSize,
                       OzmUInt64& written);
    bool WriteArrayCompressed(const unsigned char* data, OzmInt64 rows, int rowBytes, int stride, int elementSize,
                              OzmUInt64& written);
    void ReportCompressedWriteError(OzmUInt64 written);
    // The zlib streams and worker state of compressed arrays, made on first
    // use and kept until the codec ends.
    OzmIOArrayCodec& ArrayCodec();

    // Text writer. Every value goes through WriteTextValue: separator,
    // text, wrapping.
    enum TextSeparator
    {
        eNumberSeparator,  // ","
        eStringSeparator,  // ", "
        eRawSeparator      // ",", a line end and a blank
    };
    void BeginTextField(const char* name);
    bool WriteIndent(int depth);
    bool WriteBlanks(size_t count);
    bool WriteEscaped(const char* text, size_t length);
    bool WriteTextValue(const char* text, size_t length, TextSeparator separator, size_t counted);
    bool WriteTextNumber(const char* text, int length);
    void WriteTextChar(char value);
    void WriteTextString(const char* text);
    bool WriteTextArray(char kind, OzmInt64 rows, const unsigned char* data, int valuesPerRow, int stride);
    bool WriteRawText(const unsigned char* data, size_t size, bool last);
    void CloseTextSection();

    // Sections and footers.
    bool WriteFooter(int section, int version);
    // The footer that ends at end: its section's start and version.
    bool ReadFooter(OzmInt64 end, OzmInt64& start, int& version);
    void BuildSectionTable();
    void ReleaseBlocks();
    bool LoadSection(int index);

    // Open and create.
    void Prepare();
    bool OpenRead(bool reportUnknownHeader, bool checkCrc, bool selectMainSection, OzmIOFileHeaderInfo* info);
    bool ReadBinaryHeader();
    bool WriteFileStart(OzmIOFileHeaderInfo* info);
    // Encrypted files: the null record closing the plain top level, the key
    // block, then a cipher layer above the bottom stream.
    bool StartEncryptedBody();
    bool StartDecipheredBody();
    // The password field of the selected section, when it has one.
    void ReadPasswordField();
    void SetNames(const char* fullPath, const char* fileNamePart);
    void ReportCorrupted();
    // The bottom file while a file created by name is written (beside its
    // target, which it replaces at a successful close); null otherwise.
    OzmDiskFile* ReplacingFile() const;
    // ": " and the system's reason for the last failure of that file;
    // empty when none is known.
    OzmString FailureReason() const;

    OzmIOFieldBlock* CurrentBlock() const { return mCurrentBlock; }
    static OzmIOImpl& Of(OzmIO& io) { return *io.mImpl; }

    OzmIO& mIO;
    OzmStatus* mStatus;
    OzmIO::BinaryType mType;

    // Settings.
    bool mVersion7Mode;
    int mWrapWidth;
    int mCacheSize;
    bool mCompressArrays;
    OzmInt64 mCompressionMinSize;
    int mCompressionLevel;
    int mTimeCodeDefinition;
    bool mDeferStart = false;
    // For the next OpenProject: the caller's open file (OzmIO::LendFile).
    OzmDiskFile* mLentFile = nullptr;

    // The open file.
    OzmIOStream* mBottom;
    OzmIOStream* mTop;
    int mOpenMode;  // 0 read, 1 write, 2 read and write
    bool mBinary;
    bool mEncrypted;
    bool mBigEndian;
    bool mVersion2000;
    bool mPasswordProtected;
    bool mLegacyLayout;
    int mFileVersion;
    OzmInt64 mFileSize;  // read side: the size found at open
    OzmString mFileName;
    OzmString mFolder;
    OzmString mFileNamePart;
    OzmString mFullPath;
    OzmString mScratchPath;
    OzmArray<char> mPasswordText;  // scrambled, as stored; may hold zero bytes
    OzmReader* mReader;
    OzmWriter* mWriter;
    OzmLocalTime mCreationTime;

    OzmArray<OzmInt64> mSectionStarts;
    OzmArray<int> mSectionVersions;
    // Section 0's footer was found when the section table was built.
    bool mMainFooterFound = false;
    // A text file's block ran to the end of the file without its closing
    // brace (a file cut short): read as ending there, and told.
    bool mTextCut = false;
    int mCurrentSection;
    bool mSectionWriting;

    // Media: the folder ("/" at the end once set), the paths embedded or
    // extracted so far (data 1: on disk, 2: by the callback), and for each
    // extracted source the target it went to (data: an OzmMemAlloc'd copy).
    OzmString mMediaFolder;
    OzmNameSet mHandledMedia;
    OzmNameSet mExtractedTargets;
    OzmXRefManager* mXRefManager;
    OzmEmbeddedFileCallback* mEmbeddedFileCallback;
    bool mExtracting;
    void ClearMedia();

    // Writer state.
    int mValueCount;  // values of the open field plus one; 0 when none is open
    int mDepth;
    OzmIORecordSlot mRecords[kMaxDepth];
    OzmUInt64 mRawPending;  // bytes still owed to a raw value in pieces
    // Text writer.
    OzmInt64 mLineLength;          // the current line as the wrap test counts it
    OzmInt64 mContinuationIndent;  // blanks that start a wrapped line
    unsigned char mRawCarry[2];    // bytes of a raw value in pieces not yet encoded
    int mRawCarryCount;
    // Text reader: the gathered text of the array being read.
    OzmIOTextBuffer mArrayText;

    OzmIOArrayCodec* mArrayCodec = nullptr;

    // Write buffer: the many small pieces of records (headers, names,
    // values) reach the stream chain in large writes. mBufferStart is the
    // stream position of its first byte while it holds any.
    static constexpr size_t kWriteBufferSize = 64 * 1024;
    // Pieces this large go to the stream as they are, after the buffer.
    static constexpr size_t kDirectWriteSize = 4096;
    unsigned char* mWriteBuffer = nullptr;
    size_t mBuffered = 0;
    OzmInt64 mBufferStart = 0;

    // Reader state.
    // A plain binary file opened for reading is also mapped: blocks take
    // their bytes where they lie instead of reading them into memory of
    // their own, once for the walk of a large block's records and again for
    // each record's block.
    OzmPlatformMappedFile mMapped;
    void MapFile();
    // The mapped bytes of [start, start + size), or null.
    const unsigned char* MappedRange(OzmUInt64 start, OzmUInt64 size) const
    {
        const OzmUInt64 mapped = mMapped.Size();
        return start <= mapped && size <= mapped - start ? mMapped.Data() + start : nullptr;
    }
    // Blocks walk the mapped file mostly from start to end, a few times
    // over: the pages well behind a walk are given back as it goes, so that
    // a large file keeps no more of itself resident than a few windows.
    static constexpr OzmUInt64 kMappedSlack = 16 << 20;
    OzmUInt64 mSweepFrom = 0;  // the walk's first place not given back
    void NoteMappedRead(OzmUInt64 position)
    {
        if (position - mSweepFrom >= 2 * kMappedSlack) ReleaseMappedBehind(position);
    }
    void ReleaseMappedBehind(OzmUInt64 position);
    OzmIOFieldBlock* mMainBlock;     // section 0's top level, kept loaded
    OzmIOFieldBlock* mSectionBlock;  // the selected section's top level
    OzmIOFieldBlock* mCurrentBlock;
    // Asked by the next block load only (OzmBeginFilteredBlockRead).
    const OzmIORecordFilter* mRecordFilter = nullptr;
};

// Header-extension and identity constants shared by the writer and reader.
extern const unsigned char kOzmIOIdentitySeed[16];
extern const char kOzmIOIdentityKey[];
extern const unsigned char kOzmIOScrambleConstant;
extern const unsigned char kOzmIOFooterMarker[16];
// Password scramble: a five-character key text and a one-byte mask.
extern const char kOzmIOPasswordKey[6];
extern const unsigned char kOzmIOPasswordMask;
