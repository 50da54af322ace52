/*
 * Keeps the content in a string, with one position shared by reading, writing and seeking. Data
 * moves only between Open and Close; outside that, Read and Write return 0. The content outlives
 * Close, so a test can inspect it or open the stream again. A short write or a bad seek sets the
 * error, which stays until ClearError, even across a new Open.
 */
#pragma once
// A stream over memory for tests, the way an application would put a file
// somewhere other than the disk: it takes at most `capacity` bytes, and can
// be told to refuse opening or to fail closing.

#include <algorithm>
#include <cstring>
#include <string>

#include "base/user_stream.h"

class OzmTestMemoryStream : public OzmUserStream
{
public:
    explicit OzmTestMemoryStream(std::string content = "", size_t limit = size_t(-1))
        : data(std::move(content)), capacity(limit)
    {}

    EState GetState() override { return state; }
    bool Open(void* streamData) override
    {
        // Recorded before the refusal, so a test can see the argument of a refused open too.
        openedWith = streamData;
        if (refuseOpen) return false;
        state = eOpen;
        position = 0;
        return true;
    }
    bool Close() override
    {
        // The stream counts as closed even when failClose makes the call report failure. Discard
        // passes through here and adds to closes as well.
        state = eClosed;
        ++closes;
        return !failClose;
    }
    bool Discard() override
    {
        data.clear();
        return Close();
    }
    size_t Write(const void* bytes, size_t size) override
    {
        if (state != eOpen) return 0;
        // Seek may leave the position beyond capacity, where the unsigned subtraction would wrap
        // to a huge room. With capacity 10 and position 8, a write of 5 bytes takes 2, sets the
        // error and returns 2.
        size_t room = position < capacity ? capacity - position : 0;
        size_t taken = std::min(size, room);
        // Fills any gap left by seeking past the end with zero bytes; replace throws if position
        // lies beyond the string.
        if (data.size() < position + taken) data.resize(position + taken);
        data.replace(position, taken, static_cast<const char*>(bytes), taken);
        position += taken;
        if (taken < size) error = 1;
        return taken;
    }
    size_t Read(void* buffer, size_t size) override
    {
        if (state != eOpen || position >= data.size()) return 0;
        size_t taken = std::min(size, data.size() - position);
        std::memcpy(buffer, data.data() + position, taken);
        position += taken;
        return taken;
    }
    int GetReaderID() const override { return -1; }
    int GetWriterID() const override { return -1; }
    int Seek(const OzmInt64& offset, const int& origin) override
    {
        // Origin 0 counts from the start, 1 from the current position and 2 from the end. Other
        // origins are rejected below, leaving the position unchanged.
        OzmInt64 base = origin == 0 ? 0 : origin == 1 ? OzmInt64(position) : OzmInt64(data.size());
        if (origin < 0 || origin > 2 || base + offset < 0)
        {
            error = 1;
            return -1;
        }
        position = size_t(base + offset);
        return 0;
    }
    OzmInt64 GetPosition() const override { return OzmInt64(position); }
    void SetPosition(OzmInt64 offset) override { position = size_t(offset); }
    int GetError() const override { return error; }
    void ClearError() override { error = 0; }

    std::string data;
    size_t capacity;
    size_t position = 0;
    EState state = eEmpty;
    int error = 0;
    int closes = 0;
    bool refuseOpen = false;
    bool failClose = false;
    void* openedWith = nullptr;
};
