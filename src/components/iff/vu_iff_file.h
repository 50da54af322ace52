#pragma once
// IFF files through one interface: vuIffFile4 reads and writes the 4-byte
// variant (8-byte headers, 32-bit sizes), vuIffFile8 the 8-byte variant
// (16-byte headers, 64-bit sizes). Each operation forwards to the attached
// NublStream; codes are those of ENublCode (0 success), and failures are
// also recorded per thread (NublGetError).

#include <cstdint>

#include "base/hook_new.h"
#include "components/iff/nubl.h"
#include "components/iff/vu_iff_tag.h"

class NublStream;

// Called by vuIffFile::Parse for each group entered and each data chunk.
class vuIffHandler
{
public:
    virtual ~vuIffHandler() = default;
    // "CAT"/"LIS" groups; the result is not looked at.
    virtual int ListGroup(vuIffTag tag, vuIffTag type) = 0;
    // "FOR"/"PRO" groups; the result is not looked at.
    virtual int FormGroup(vuIffTag tag, vuIffTag type) = 0;
    // 0 goes on; anything else stops the walk with that value.
    virtual int Chunk(vuIffTag tag, int64_t size) = 0;
};

typedef int (*vuIffGroupCallback)(vuIffTag tag, vuIffTag type);
typedef int (*vuIffChunkCallback)(vuIffTag tag, int64_t size);

class vuIffFile : public OzmHookAllocated
{
public:
    virtual ~vuIffFile() = default;

    virtual bool Open(const char* name, const char* mode, int unused1 = 0, int unused2 = 0) = 0;
    virtual bool Reopen(const char* name, const char* mode) = 0;
    virtual bool IsOpen() const = 0;
    virtual bool HasError() const = 0;
    virtual int Close() = 0;
    virtual int Abandon() = 0;
    virtual int Flush() = 0;
    virtual int Seek(int64_t offset, int origin) = 0;
    virtual int GetContextFlags() const = 0;
    virtual int64_t GetLength() const = 0;
    // The byte offset the next read or write starts at; -1 with no stream.
    virtual int64_t Tell() const = 0;
    virtual void SetRemoveOnClose(bool remove) = 0;
    virtual bool IsRaw() const = 0;
    virtual int64_t ReadRaw(void* buffer, int64_t n) = 0;
    virtual int64_t Read(void* buffer, int64_t n) = 0;
    virtual const void* ReadInPlace(int64_t n) = 0;
    virtual int64_t PutBackRaw(const void* bytes, int64_t n) = 0;
    virtual int64_t PutBack(const void* bytes, int64_t n) = 0;
    virtual int64_t WriteRaw(const void* bytes, int64_t n) = 0;
    virtual int64_t Write(const void* bytes, int64_t n) = 0;
    virtual void* Reserve(int64_t n) = 0;
    virtual int Commit(int64_t n) = 0;
    virtual void* Shift(int64_t n) = 0;
    virtual int ReadChunkHeader(vuIffTag& tag, int64_t& size) = 0;
    virtual int EndReadChunk() = 0;
    virtual const void* ReadChunkData(int64_t n) = 0;
    virtual int BeginChunkUnsized(vuIffTag tag) = 0;
    virtual int BeginChunk(vuIffTag tag, int64_t size) = 0;
    virtual int EndChunk() = 0;
    // The scratch block holds the data until the next whole-chunk read.
    virtual const void* ReadChunk(vuIffTag& tag, int64_t& size) = 0;
    // A block the caller frees with OzmMemFree.
    virtual void* ReadChunkAlloc(vuIffTag& tag, int64_t& size) = 0;
    virtual int WriteChunk(vuIffTag tag, int64_t size, const void* bytes) = 0;
    virtual const void* ReadCountedChunk(vuIffTag& tag, int64_t& size, int32_t& count) = 0;
    // Points 4 bytes into a block the caller frees with OzmMemFree(pointer - 4).
    virtual void* ReadCountedChunkAlloc(vuIffTag& tag, int64_t& size, int32_t& count) = 0;
    virtual int WriteCountedChunk(vuIffTag tag, int64_t size, const void* bytes, int32_t count) = 0;
    virtual void* BeginChunkInPlace(vuIffTag tag, int64_t size) = 0;
    virtual int EndChunkInPlace(int64_t size) = 0;
    virtual int ReadGroupHeader(vuIffTag& tag, vuIffTag& type) = 0;
    virtual int EndReadGroup() = 0;
    virtual int BeginGroup(vuIffTag tag, vuIffTag type) = 0;
    virtual int EndGroup() = 0;
    virtual int SkipGroup() = 0;
    virtual char* ReadLine(char* buffer, int n) = 0;
    virtual int WriteStringSized(const char* text, int n) = 0;
    virtual int WriteString(const char* text) = 0;
    virtual void GetMemoryUsage(int64_t& bytes, int64_t& bookkeeping) const = 0;
    // kind 1 concatenation, 2 list, anything else form.
    virtual vuIffTag GetGroupTag(int kind) const = 0;
    virtual void SetFlags(int flags) = 0;
    virtual int GetFlags() const = 0;
    virtual int Parse() = 0;

    // Parse's callbacks; a handler object is asked before the callbacks.
    void SetParseHandler(vuIffHandler* handler) { mHandler = handler; }
    void SetParseCallbacks(vuIffGroupCallback formGroup, vuIffGroupCallback listGroup, vuIffChunkCallback chunk)
    {
        mFormGroup = formGroup;
        mListGroup = listGroup;
        mChunk = chunk;
    }

protected:
    vuIffGroupCallback mFormGroup = nullptr;
    vuIffGroupCallback mListGroup = nullptr;
    vuIffChunkCallback mChunk = nullptr;
    vuIffHandler* mHandler = nullptr;
};

// Both variants over one stream class; only the header width differs.
class vuIffFileNubl : public vuIffFile
{
public:
    ~vuIffFileNubl() override;
    bool Open(const char* name, const char* mode, int unused1 = 0, int unused2 = 0) override;
    bool Reopen(const char* name, const char* mode) override;
    bool IsOpen() const override { return mStream != nullptr; }
    bool HasError() const override;
    int Close() override;
    int Abandon() override;
    int Flush() override;
    int Seek(int64_t offset, int origin) override;
    int GetContextFlags() const override;
    int64_t GetLength() const override;
    int64_t Tell() const override;
    void SetRemoveOnClose(bool remove) override;
    bool IsRaw() const override { return false; }
    int64_t ReadRaw(void* buffer, int64_t n) override;
    int64_t Read(void* buffer, int64_t n) override;
    const void* ReadInPlace(int64_t n) override;
    int64_t PutBackRaw(const void* bytes, int64_t n) override;
    int64_t PutBack(const void* bytes, int64_t n) override;
    int64_t WriteRaw(const void* bytes, int64_t n) override;
    int64_t Write(const void* bytes, int64_t n) override;
    void* Reserve(int64_t n) override;
    int Commit(int64_t n) override;
    void* Shift(int64_t n) override;
    int ReadChunkHeader(vuIffTag& tag, int64_t& size) override;
    int EndReadChunk() override;
    const void* ReadChunkData(int64_t n) override;
    int BeginChunkUnsized(vuIffTag tag) override;
    int BeginChunk(vuIffTag tag, int64_t size) override;
    int EndChunk() override;
    const void* ReadChunk(vuIffTag& tag, int64_t& size) override;
    void* ReadChunkAlloc(vuIffTag& tag, int64_t& size) override;
    int WriteChunk(vuIffTag tag, int64_t size, const void* bytes) override;
    const void* ReadCountedChunk(vuIffTag& tag, int64_t& size, int32_t& count) override;
    void* ReadCountedChunkAlloc(vuIffTag& tag, int64_t& size, int32_t& count) override;
    int WriteCountedChunk(vuIffTag tag, int64_t size, const void* bytes, int32_t count) override;
    void* BeginChunkInPlace(vuIffTag tag, int64_t size) override;
    int EndChunkInPlace(int64_t size) override;
    int ReadGroupHeader(vuIffTag& tag, vuIffTag& type) override;
    int EndReadGroup() override;
    int BeginGroup(vuIffTag tag, vuIffTag type) override;
    int EndGroup() override;
    int SkipGroup() override;
    char* ReadLine(char* buffer, int n) override;
    int WriteStringSized(const char* text, int n) override;
    int WriteString(const char* text) override;
    void GetMemoryUsage(int64_t& bytes, int64_t& bookkeeping) const override;
    vuIffTag GetGroupTag(int kind) const override;
    void SetFlags(int flags) override { mFlags = flags; }
    int GetFlags() const override { return mFlags; }
    int Parse() override;

protected:
    explicit vuIffFileNubl(bool wide) : mWide(wide) {}

private:
    int ParseLevel(int depth);
    // Unsized sizes of the 4-byte variant: the top bit of a 32-bit size.
    bool SizeIsUnsized(int64_t size) const;

    NublStream* mStream = nullptr;
    int mFlags = 0;
    bool mWide;
};

class vuIffFile4 : public vuIffFileNubl
{
public:
    vuIffFile4() : vuIffFileNubl(false) {}
};

class vuIffFile8 : public vuIffFileNubl
{
public:
    vuIffFile8() : vuIffFileNubl(true) {}
};
