#pragma once
// OzmHeldNativeStream: an application's stream as the reader entry hands it
// on, after reading its header to find the version: the bytes the entry
// read are kept, and the reader it picks reads them from here rather than
// from the stream again, as an import from a file opens the file once.
//
// Every call goes to the stream except reads of kept bytes and seeks that
// stay within the stream's measured end, which only move the position
// here; the stream is moved there before its next read.

#include <vector>

#include "base/hook_new.h"
#include "base/user_stream.h"

class OzmHeldNativeStream : public OzmUserStream, public OzmHookAllocated
{
public:
    explicit OzmHeldNativeStream(OzmUserStream* stream) : mStream(stream) {}
    OzmHeldNativeStream(const OzmHeldNativeStream&) = delete;
    OzmHeldNativeStream& operator=(const OzmHeldNativeStream&) = delete;

    bool Wraps(const OzmUserStream* stream) const { return stream && stream == mStream; }
    // Keeps no more of what is read from now on; what is kept stays.
    void StopKeeping() { mKeeping = false; }

    EState GetState() override { return mStream->GetState(); }
    bool Open(void* streamData) override;
    bool Close() override;
    bool Discard() override;
    size_t Write(const void* data, size_t size) override;
    size_t Read(void* buffer, size_t size) override;
    char* ReadString(char* buffer, int size, bool stopAtFirstWhiteSpace = false) override;
    int GetReaderID() const override { return mStream->GetReaderID(); }
    int GetWriterID() const override { return mStream->GetWriterID(); }
    int Seek(const OzmInt64& offset, const int& origin) override;
    OzmInt64 GetPosition() const override;
    void SetPosition(OzmInt64 position) override;
    int GetError() const override { return mStream->GetError(); }
    void ClearError() override { mStream->ClearError(); }

private:
    struct Run
    {
        OzmInt64 mStart;
        std::vector<char> mBytes;
        OzmInt64 End() const { return mStart + OzmInt64(mBytes.size()); }
    };

    // The kept run holding the byte at offset; null when none does.
    const Run* RunAt(OzmInt64 offset) const;
    void Keep(OzmInt64 start, const char* bytes, size_t size);
    // Moves the stream to the position read or written next; false when
    // it cannot get there.
    bool Sync();
    // The stream's position is no longer known here (it moved on its own).
    void Forget() { mPosition = mStreamPosition = kUnknown; }

    static constexpr OzmInt64 kUnknown = -1;
    // A header takes a few kilobytes; a file whose header is read further
    // is read from the stream past this.
    static constexpr size_t kMaxKept = 256 * 1024;

    OzmUserStream* mStream;
    // Disjoint runs in file order, never adjoining.
    std::vector<Run> mRuns;
    size_t mKept = 0;
    bool mKeeping = true;
    // Where the next read starts, where the stream stands and its end.
    OzmInt64 mPosition = kUnknown;
    OzmInt64 mStreamPosition = kUnknown;
    OzmInt64 mEnd = kUnknown;
};
