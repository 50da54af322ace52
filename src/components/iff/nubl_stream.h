#pragma once
// One open IFF stream: the byte layer (files, pipes, filters, descriptors,
// memory) and the stack of nesting levels on which the container rules are
// applied. The header width is 8 bytes (32-bit sizes) or 16 bytes (64-bit
// sizes); everything else is shared. vuIffFile4 and vuIffFile8 forward to
// it; failures return a code and record it with NublSetError.

#include <cstdint>
#include <cstdio>

#include "base/hook_new.h"
#include "components/iff/nubl.h"
#include "components/iff/vu_iff_tag.h"

// Level flag bits.
enum : uint32_t
{
    kNublRead = 0x1,
    kNublWrite = 0x2,
    kNublNoSeek = 0x10,
    kNublMemory = 0x80,
    kNublStandard = 0x800,
    kNublRemoveOnClose = 0x1000,
    kNublDriver = 0x2000,
    kNublOrdinaryTag = 0x10000,
    kNublGroupOrMarker = 0x20000,
    kNublTopLevelTag = 0x40000,
    kNublHoldsProps = 0x80000,
    kNublFormKind = 0x100000,
    kNublCatKind = 0x200000,
    kNublListKind = 0x400000,
    kNublPropKind = 0x800000,
    kNublGroupTag = 0x1000000,
    kNublClassBits = 0x1FF0000,
    kNublHeaderWritten = 0x20000000,
    kNublHeaderRead = 0x40000000,
    kNublStreamBits = 0xFFFF
};

// Groups nest at most this deep; deeper files fail with 16.
inline constexpr int kNublMaxDepth = 1024;

struct NublLevel
{
    NublLevel* mParent = nullptr;
    NublLevel* mNextFree = nullptr;
    uint32_t mFlags = 0;
    uint32_t mTag = 0;       // chunk whose header was last read or written here
    int64_t mSize = 0;       // its size as in the header (placeholders included)
    uint32_t mType = 0;      // its group type
    int64_t mDone = 0;       // data bytes of it read or written
    int64_t mDataStart = 0;  // where its data begins
    int64_t mStart = 0;      // where this level's members begin (after the type word)
    int64_t mEnd = -1;       // end of the group this level lies in; -1 unknown
    int mDepth = 0;
    int64_t mAlignMask = 1;
    int64_t mPad = 0;       // alignment mask the current data chunk is padded to
    bool mUnknown = false;  // its size was not known
};

class NublStream : public OzmHookAllocated
{
public:
    // Opens name with mode ("r", "r+", "w", "w+"); null (error recorded)
    // when it cannot be opened. wide: 16-byte headers with 64-bit sizes.
    static NublStream* Open(const char* name, const char* mode, bool wide);
    // Finishes what is open for writing (unless abandoning), closes and frees
    // the stream. The close result, or -1 when a step failed.
    static int Close(NublStream* stream, bool abandon);
    // Sums over every open stream.
    static void TotalMemoryUsage(int64_t& bytes, int64_t& bookkeeping);

    bool IsWide() const { return mHeaderBytes == 16; }
    bool HasError() const { return mFile && ferror(mFile); }
    int Flush();
    int Seek(int64_t offset, int origin);
    int GetContextFlags() const { return int(mLevel->mFlags); }
    int64_t GetLength() const { return mLength; }
    int64_t Tell() const { return mPos; }
    void SetRemoveOnClose(bool on);
    void MemoryUsage(int64_t& bytes, int64_t& bookkeeping) const;

    int64_t ReadRaw(void* buffer, int64_t n);
    int64_t Read(void* buffer, int64_t n);
    const void* ReadInPlace(int64_t n);
    int64_t PutBackRaw(const void* bytes, int64_t n);
    int64_t PutBack(const void* bytes, int64_t n);
    int64_t WriteRaw(const void* bytes, int64_t n);
    int64_t Write(const void* bytes, int64_t n);
    void* Reserve(int64_t n);
    int Commit(int64_t n);

    int ReadChunkHeader(vuIffTag& tag, int64_t& size);
    int EndReadChunk();
    const void* ReadChunkData(int64_t n);
    int BeginChunk(vuIffTag tag, int64_t size, bool unsized);
    int EndChunk();
    // Reads the next data chunk whole: into the scratch block, or a new
    // heap block (OzmMemFree) when alloc. extra bytes lie before the data
    // in a new block (none in the scratch block).
    void* ReadChunk(vuIffTag& tag, int64_t& size, bool alloc);
    int WriteChunk(vuIffTag tag, int64_t size, const void* bytes, bool unsized);
    void* BeginChunkInPlace(vuIffTag tag, int64_t n);
    int EndChunkInPlace(int64_t n);
    int ReadGroupHeader(vuIffTag& tag, vuIffTag& type);
    int EndReadGroup();
    int BeginGroup(vuIffTag tag, vuIffTag type);
    int EndGroup();
    char* ReadLine(char* buffer, int n);
    int WriteString(const char* text);

private:
    NublStream() = default;
    ~NublStream();
    struct OpenPlan;
    bool OpenName(const char* name, const char* mode);
    bool OpenPlainFile(const char* path, const char* mode);
    bool OpenDescriptor(int fd, const char* mode, bool own);
    bool OpenCommand(const char* command, const char* mode);
    bool StartFilter(const char* program);
    bool StartCopyFilter(const char* program);
    bool AttachFile(int fd, const char* mode, bool regularOnly);
    bool UseLockFile();
    bool CopyToLockFile();
    int CloseFile();

    bool PushLevel();
    void PopLevel();
    int Classify(uint32_t tag, uint32_t& bits, int64_t& align) const;
    int CheckPlacement(uint32_t tag, uint32_t bits) const;
    int SkipForward(int64_t n);
    int SeekTo(int64_t target);
    int ScanForEndMarker();
    int FinishWriting();
    int EndChunkAt(NublLevel* level);
    bool WriteHeader(uint32_t tag, uint64_t size);
    bool ReadExact(void* buffer, int64_t n, int shortCode);
    unsigned char* Scratch(int64_t n);
    int LookAheadSize(int64_t limit, int64_t& size);
    int64_t Placeholder() const;

    NublStream* mPrevOpen = nullptr;
    NublStream* mNextOpen = nullptr;
    NublText mName;
    int mHeaderBytes = 8;
    FILE* mFile = nullptr;
    char* mWriteBuffer = nullptr;
    FILE* mKept = nullptr;  // the real output while writes go through a lock file
    int64_t mChild = -1;
    int64_t mPos = 0;
    int64_t mLength = -16;
    bool mLastWrite = false;
    bool mLastRead = false;
    NublLevel mTop;
    NublLevel* mLevel = &mTop;
    unsigned char* mScratch = nullptr;
    int64_t mScratchCapacity = 0;
    int64_t mReserved = 0;
    unsigned char* mPutBack = nullptr;  // bytes put back on a stream without seeking, next first
    int64_t mPutBackCount = 0;
    int64_t mPutBackCapacity = 0;
    // A chunk prepared in place: its tag and reserved data bytes.
    uint32_t mInPlaceTag = 0;
    int64_t mInPlaceSize = -1;
};
