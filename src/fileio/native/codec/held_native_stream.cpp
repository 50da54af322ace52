/*
 * Wraps an application's stream and serves bytes already read from memory. Two positions drive it:
 * where the caller stands and where the wrapped stream stands. Reads of kept bytes and short seeks
 * move only the first, and Sync brings the stream along before it is used for reading or writing.
 * Calls that move the stream in ways not followed here end in Forget, after which the position is
 * asked for again.
 */
#include "fileio/native/codec/held_native_stream.h"

#include <cstdio>
#include <cstring>

bool OzmHeldNativeStream::Open(void* streamData)
{
    // An opened stream may stand anywhere: asked when first needed.
    Forget();
    return mStream->Open(streamData);
}

bool OzmHeldNativeStream::Close()
{
    Forget();
    return mStream->Close();
}

bool OzmHeldNativeStream::Discard()
{
    Forget();
    mRuns.clear();
    mKept = 0;
    return mStream->Discard();
}

const OzmHeldNativeStream::Run* OzmHeldNativeStream::RunAt(OzmInt64 offset) const
{
    for (const Run& run : mRuns)
    {
        // Runs are in file order, so a run starting past offset means that no later one can hold
        // it.
        if (offset < run.mStart) return nullptr;
        if (offset < run.End()) return &run;
    }
    return nullptr;
}

void OzmHeldNativeStream::Keep(OzmInt64 start, const char* bytes, size_t size)
{
    // A piece that would pass the limit is left out whole, and reads of it go to the stream again.
    if (!mKeeping || size == 0 || mKept + size > kMaxKept) return;
    // Bytes read from the stream are never kept already: they join the
    // runs they touch.
    Run joined{start, std::vector<char>(bytes, bytes + size)};
    std::vector<Run> runs;
    runs.reserve(mRuns.size() + 1);
    bool placed = false;
    for (Run& run : mRuns)
    {
        // Strictly less, so runs that merely touch are joined: 0 to 100 and 100 to 150 become one
        // run of 150 bytes.
        if (run.End() < joined.mStart)
            runs.push_back(std::move(run));
        else if (joined.End() < run.mStart)
        {
            // After the move joined has no bytes but still has its start, so the later runs, which
            // lie beyond it, keep taking this branch.
            if (!placed) runs.push_back(std::move(joined));
            placed = true;
            runs.push_back(std::move(run));
        }
        else
        {
            // Touching or overlapping: one run over both, the new bytes first.
            const OzmInt64 begin = run.mStart < joined.mStart ? run.mStart : joined.mStart;
            const OzmInt64 end = run.End() > joined.End() ? run.End() : joined.End();
            std::vector<char> merged(size_t(end - begin));
            std::memcpy(merged.data() + (run.mStart - begin), run.mBytes.data(), run.mBytes.size());
            std::memcpy(merged.data() + (joined.mStart - begin), joined.mBytes.data(), joined.mBytes.size());
            joined = Run{begin, std::move(merged)};
        }
    }
    if (!placed) runs.push_back(std::move(joined));
    mRuns = std::move(runs);
    mKept = 0;
    for (const Run& run : mRuns) mKept += run.mBytes.size();
}

bool OzmHeldNativeStream::Sync()
{
    // A stream that reports -1 leaves both positions equal, so the check below passes and the
    // stream is used where it stands.
    if (mPosition == kUnknown) mPosition = mStreamPosition = mStream->GetPosition();
    if (mStreamPosition == mPosition) return true;
    if (mStream->Seek(mPosition, SEEK_SET) != 0)
    {
        Forget();
        return false;
    }
    mStreamPosition = mPosition;
    return true;
}

size_t OzmHeldNativeStream::Read(void* buffer, size_t size)
{
    if (mPosition == kUnknown) mPosition = mStreamPosition = mStream->GetPosition();
    if (mPosition < 0)
    {
        // A stream that cannot tell its position is only read.
        const size_t got = mStream->Read(buffer, size);
        Forget();
        return got;
    }
    char* out = static_cast<char*>(buffer);
    size_t done = 0;
    while (done < size)
    {
        // With bytes 0 to 100 kept, a read of 50 at 80 copies 20 from the run. The stream is then
        // moved to 100 for the other 30, and Keep extends the run to 130.
        const Run* run = RunAt(mPosition);
        if (!run) break;
        const size_t held = size_t(run->End() - mPosition);
        const size_t take = size - done < held ? size - done : held;
        std::memcpy(out + done, run->mBytes.data() + (mPosition - run->mStart), take);
        done += take;
        mPosition += OzmInt64(take);
    }
    if (done == size) return done;
    // The rest comes from the stream, which stops at its end as before.
    if (!Sync()) return done;
    const OzmInt64 start = mPosition;
    const size_t got = mStream->Read(out + done, size - done);
    Keep(start, out + done, got);
    // Moves on by what was really read, so a short read leaves both positions right.
    mPosition = mStreamPosition = start + OzmInt64(got);
    return done + got;
}

char* OzmHeldNativeStream::ReadString(char* buffer, int size, bool stopAtFirstWhiteSpace)
{
    // Text read by line or word is not kept: the stream reads it.
    if (!Sync()) return nullptr;
    char* result = mStream->ReadString(buffer, size, stopAtFirstWhiteSpace);
    Forget();
    return result;
}

size_t OzmHeldNativeStream::Write(const void* data, size_t size)
{
    if (!Sync()) return 0;
    // Writing may change kept bytes and the length of the stream, so both are dropped before the
    // write, whether or not it succeeds.
    mRuns.clear();
    mKept = 0;
    mEnd = kUnknown;
    const size_t written = mStream->Write(data, size);
    Forget();
    return written;
}

int OzmHeldNativeStream::Seek(const OzmInt64& offset, const int& origin)
{
    if (origin == SEEK_CUR && mPosition == kUnknown) mPosition = mStreamPosition = mStream->GetPosition();
    const bool relative = origin == SEEK_CUR && mPosition >= 0;
    OzmInt64 target = kUnknown;
    if (origin == SEEK_SET)
        target = offset;
    else if (relative)
        target = mPosition + offset;
    else if (origin == SEEK_END && mEnd != kUnknown)
        target = mEnd + offset;
    // Within the measured stream the move waits for the next read; any
    // other the stream makes (or refuses) now, from where this one stands.
    if (mEnd != kUnknown && target >= 0 && target <= mEnd)
    {
        // With a measured end of 1000, a move of 50 from 200 only sets 250 here and reports
        // success.
        mPosition = target;
        return 0;
    }
    // A relative move is passed on as an absolute one, because the stream may stand elsewhere
    // after moves made only here.
    const int result = relative ? mStream->Seek(target, SEEK_SET) : mStream->Seek(offset, origin);
    Forget();
    if (result != 0) return result;
    mPosition = mStreamPosition = mStream->GetPosition();
    // Only a seek to the exact end measures it; until one succeeds, every seek goes to the stream.
    if (origin == SEEK_END && offset == 0 && mPosition >= 0) mEnd = mPosition;
    return result;
}

OzmInt64 OzmHeldNativeStream::GetPosition() const
{
    return mPosition != kUnknown ? mPosition : mStream->GetPosition();
}

// The new position is not taken over from the argument; the stream is asked for it when next
// needed.
void OzmHeldNativeStream::SetPosition(OzmInt64 position)
{
    mStream->SetPosition(position);
    Forget();
}
