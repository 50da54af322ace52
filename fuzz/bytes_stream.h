/*
 * Serves reads from a block of memory that it points to but does not own, so the bytes must
 * outlive the stream. Open rewinds to the start, Read copies from the current position and
 * advances it, and Seek or SetPosition moves it. The open state is only reported through GetState;
 * reads do not consult it.
 */
#pragma once
// OzmFuzzBytesStream: a fuzzer's bytes as a read-only application stream,
// for targets that open whole files through the codec.

#include <cstdint>
#include <cstring>

#include "base/user_stream.h"

class OzmFuzzBytesStream : public OzmUserStream
{
public:
    OzmFuzzBytesStream(const void* data, size_t size) : mData(static_cast<const uint8_t*>(data)), mSize(size) {}
    EState GetState() override { return mState; }
    bool Open(void*) override
    {
        mState = eOpen;
        mPosition = 0;
        return true;
    }
    bool Close() override
    {
        mState = eClosed;
        return true;
    }
    bool Discard() override { return Close(); }
    size_t Write(const void*, size_t) override { return 0; }
    size_t Read(void* buffer, size_t size) override
    {
        if (mPosition >= mSize) return 0;
        // Takes the smaller of the request and what is left: 8 bytes asked at position 7 of 10
        // give 3. The test above keeps the subtraction from wrapping.
        size_t taken = size < mSize - mPosition ? size : mSize - mPosition;
        std::memcpy(buffer, mData + mPosition, taken);
        mPosition += taken;
        return taken;
    }
    int GetReaderID() const override { return -1; }
    int GetWriterID() const override { return -1; }
    int Seek(const OzmInt64& offset, const int& origin) override
    {
        // Origin 0 counts from the start, 1 from the current position, anything else from the end:
        // offset -4 from the end of 10 bytes gives 6. A target past the end is accepted, and Read
        // then returns 0.
        OzmInt64 base = origin == 0 ? 0 : origin == 1 ? OzmInt64(mPosition) : OzmInt64(mSize);
        if (base + offset < 0) return -1;
        mPosition = size_t(base + offset);
        return 0;
    }
    OzmInt64 GetPosition() const override { return OzmInt64(mPosition); }
    void SetPosition(OzmInt64 position) override { mPosition = size_t(position); }
    int GetError() const override { return 0; }
    void ClearError() override {}

private:
    const uint8_t* mData;
    size_t mSize;
    size_t mPosition = 0;
    EState mState = eEmpty;
};
