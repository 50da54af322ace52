/*
 * Splits text from memory or a file into lines ending in LF, CR or CR LF, then splits lines into
 * tokens, fields and numbers. Next takes physical lines from NextPhysical, cuts comments and joins
 * continued lines in mJoined; NextPhysical calls Refill when a file's buffer holds no complete
 * line. The line handed out is a view into the caller's data, mBuffer or mJoined, so with a file
 * or a joined line it holds only until the next call of Next or Open. A fault ends the reading
 * until Open resets it.
 */
#include "fileio/read/line_reader.h"

#include <cstring>

#include "base/alloc.h"
#include "base/disk_file.h"
#include "base/number_text.h"

namespace {
bool IsBlank(char c)
{
    return c == ' ' || c == '\t';
}

// The blanks a number may be read after: a token holding them is no number.
bool IsNumberBlank(char c)
{
    return c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '\v' || c == '\f';
}

bool BlankOnly(std::string_view text)
{
    for (char c : text)
        if (!IsBlank(c)) return false;
    return true;
}
}  // namespace

OzmLineReader::OzmLineReader(const OzmLineOptions& options) : mOptions(options) {}

OzmLineReader::~OzmLineReader()
{
    // mData is not freed: it points either at mBuffer or at the caller's memory.
    OzmMemFreeIfSet(mBuffer);
    OzmMemFreeIfSet(mJoined);
}

// The two buffers and their capacities are left alone, so a reader opened again reuses them.
void OzmLineReader::Reset()
{
    mFile = nullptr;
    mData = nullptr;
    mSize = mPosition = 0;
    mBase = 0;
    // Memory input keeps this true, as there is nothing more to fetch; only opening a file clears
    // it.
    mEnd = true;
    mStarted = false;
    mNextCR = kNotLooked;
    mJoinedSize = 0;
    mPhysical = mLineNumber = 0;
    mLineOffset = 0;
    mHadBom = false;
    mFault = eNoFault;
}

void OzmLineReader::Open(const void* data, size_t size)
{
    Reset();
    mData = static_cast<const char*>(data);
    mSize = data ? size : 0;
}

void OzmLineReader::Open(OzmDiskFile& file)
{
    Reset();
    mFile = &file;
    mEnd = false;
    const size_t block = mOptions.mBlockSize < 4 ? 4 : mOptions.mBlockSize;
    // A buffer that grew for a long line goes back to the block size here. Its old content is not
    // needed, so it is freed and allocated anew, not resized.
    if (mCapacity != block)
    {
        OzmMemFreeIfSet(mBuffer);
        mBuffer = static_cast<char*>(OzmMemAlloc(block));
        mCapacity = block;
    }
    mData = mBuffer;
}

bool OzmLineReader::Refill()
{
    if (mEnd || !mFile) return false;
    // The stored index is stale once bytes move or more arrive.
    mNextCR = kNotLooked;
    // What is left of the buffer moves to its front.
    if (mPosition > 0)
    {
        std::memmove(mBuffer, mBuffer + mPosition, mSize - mPosition);
        // mBase is the input offset of the buffer's first byte, so mBase plus an index stays right
        // after the move.
        mBase += mPosition;
        mSize -= mPosition;
        mPosition = 0;
    }
    if (mSize == mCapacity)
    {
        // A line and the byte after it (to tell CR LF from CR) fit at most.
        const OzmUInt64 most = OzmReadAddSaturated(mOptions.mMaxLineLength, 2);
        // With a limit of 10 the buffer may grow to 12 bytes: ten of text, a CR and the byte after
        // it. A full buffer of that size with nothing consumed cannot hold a permitted line.
        if (OzmUInt64(mCapacity) >= most)
        {
            mFault = eLineTooLong;
            return false;
        }
        size_t grown = mCapacity * 2;
        if (OzmUInt64(grown) > most) grown = size_t(most);
        mBuffer = static_cast<char*>(OzmMemRealloc(mBuffer, grown));
        mCapacity = grown;
    }
    mData = mBuffer;
    const size_t got = mFile->Read(mBuffer + mSize, mCapacity - mSize);
    if (got == 0)
    {
        mEnd = true;
        // A read of 0 bytes means either the end or an error; only the file's error state tells
        // them apart.
        if (mFile->GetError() != 0) mFault = eReadFailed;
        return false;
    }
    mSize += got;
    return true;
}

bool OzmLineReader::Start()
{
    // A read may give fewer than three bytes, so this repeats until the mark can be compared or
    // the input ends.
    while (!mEnd && mSize - mPosition < 3 && Refill())
    {}
    if (mFault != eNoFault) return false;
    if (mSize - mPosition >= 3 && std::memcmp(mData + mPosition, "\xEF\xBB\xBF", 3) == 0)
    {
        mPosition += 3;
        mHadBom = true;
    }
    mStarted = true;
    return true;
}

// Inlined into Next, its only caller: a line costs no call of its own.
[[gnu::always_inline]] inline bool OzmLineReader::NextPhysical(size_t& start, size_t& end)
{
    // A failed Start leaves its fault set, so Next reports it and not a plain end.
    if (!mStarted && !Start()) return false;
    for (;;)
    {
        if (mFault != eNoFault) return false;
        const char* from = mData + mPosition;
        const size_t available = mSize - mPosition;
        const char* lf = available ? static_cast<const char*>(std::memchr(from, '\n', available)) : nullptr;
        // The next CR is looked for over all that is read, not line by
        // line: a file of LF lines needs one look per read.
        if (mNextCR == kNotLooked || mNextCR < mPosition)
        {
            const void* cr = available ? std::memchr(from, '\r', available) : nullptr;
            mNextCR = cr ? size_t(static_cast<const char*>(cr) - mData) : mSize;
        }
        // Without an LF the line end is mSize, the same value mNextCR has when there is no CR, so
        // the test below fails when neither is found.
        const size_t lineEnd = lf ? size_t(lf - mData) : mSize;
        if (mNextCR < lineEnd)
        {
            const size_t at = mNextCR;
            // A CR at the end of what is read may be the first half of CR LF.
            if (at + 1 == mSize && !mEnd)
            {
                // Refill may move the bytes and make the index at stale, so the search starts
                // over. If it met the end of the file instead, mEnd is now set and the next round
                // takes the lone CR as the line's end.
                if (!Refill() && mFault != eNoFault) return false;
                continue;
            }
            start = mPosition;
            end = at;
            mPosition = at + 1;
            if (mPosition < mSize && mData[mPosition] == '\n') ++mPosition;
            ++mPhysical;
            return true;
        }
        if (lf)
        {
            start = mPosition;
            end = size_t(lf - mData);
            mPosition = end + 1;
            ++mPhysical;
            return true;
        }
        // No line end was found in more bytes than a line may have, so reading on cannot help.
        // This also stops an overlong last line.
        if (OzmUInt64(available) > mOptions.mMaxLineLength)
        {
            mFault = eLineTooLong;
            return false;
        }
        if (!mEnd)
        {
            // The result is not needed: the next round sees the new bytes, the fault or mEnd.
            Refill();
            continue;
        }
        if (available == 0) return false;
        // The last line, without an end of line.
        start = mPosition;
        end = mSize;
        mPosition = mSize;
        ++mPhysical;
        return true;
    }
}

bool OzmLineReader::Append(const char* text, size_t length)
{
    // The limit also holds for the joined line: with a limit of 100, 60 bytes joined and 50 more
    // are refused.
    if (OzmUInt64(mJoinedSize) + length > mOptions.mMaxLineLength)
    {
        mFault = eLineTooLong;
        return false;
    }
    if (mJoinedSize + length > mJoinedCapacity)
    {
        size_t grown = mJoinedCapacity < 256 ? 256 : mJoinedCapacity * 2;
        while (grown < mJoinedSize + length) grown *= 2;
        mJoined = static_cast<char*>(OzmMemRealloc(mJoined, grown));
        mJoinedCapacity = grown;
    }
    if (length) std::memcpy(mJoined + mJoinedSize, text, length);
    mJoinedSize += length;
    return true;
}

bool OzmLineReader::Next(std::string_view& line)
{
    line = std::string_view();
    if (mFault != eNoFault) return false;
    bool joining = false;
    mJoinedSize = 0;
    for (;;)
    {
        size_t start = 0, end = 0;
        if (!NextPhysical(start, end))
        {
            // A line too long to read whole is the next one, not the last
            // one given: name it (a joined line keeps its first line).
            if (mFault == eLineTooLong && !joining)
            {
                // The overlong line was never counted in mPhysical, hence the 1 added.
                mLineNumber = mPhysical + 1;
                mLineOffset = mBase + mPosition;
            }
            // The input ended on a continuation: what was joined is the line.
            if (!joining || mFault != eNoFault) return false;
            line = std::string_view(mJoined, mJoinedSize);
        }
        else
        {
            if (!joining)
            {
                mLineNumber = mPhysical;
                mLineOffset = mBase + start;
            }
            const char* text = mData + start;
            size_t length = end - start;
            // The limit holds for the line as it lies in the input, comment
            // included, as a read in blocks meets it.
            if (OzmUInt64(length) > mOptions.mMaxLineLength)
            {
                mFault = eLineTooLong;
                return false;
            }
            if (mOptions.mComment)
            {
                const void* comment = std::memchr(text, mOptions.mComment, length);
                // The cut comes before the continuation test, so a continuation character inside a
                // comment does not join lines, while one right before the comment does.
                if (comment) length = size_t(static_cast<const char*>(comment) - text);
            }
            const bool goesOn = mOptions.mContinuation && length > 0 && text[length - 1] == mOptions.mContinuation;
            if (goesOn) --length;
            if (goesOn || joining)
            {
                // Copied now: the next read may move the buffer.
                if (!Append(text, length)) return false;
                joining = true;
                if (goesOn) continue;
                line = std::string_view(mJoined, mJoinedSize);
            }
            else
            {
                line = std::string_view(text, length);
            }
        }
        // Tested after cutting and joining, so a line holding only a comment is skipped too. The
        // joining state is cleared so that the next line records its own number and offset.
        if (mOptions.mSkipBlankLines && BlankOnly(line))
        {
            joining = false;
            mJoinedSize = 0;
            line = std::string_view();
            continue;
        }
        return true;
    }
}

const char* OzmLineReader::FaultText(Fault fault)
{
    switch (fault)
    {
    case eNoFault:
        return "no fault";
    case eLineTooLong:
        return "a line is longer than the limit";
    case eReadFailed:
        return "the file could not be read";
    }
    return "unknown fault";
}

// --- Tokens ---------------------------------------------------------------------------

bool OzmLineTokens::IsGap(char c) const
{
    return IsBlank(c) || (!mSeparators.empty() && mSeparators.find(c) != std::string_view::npos);
}

// A run of gaps counts as one, so tokens are never empty; NextField, by contrast, gives an empty
// field between two adjacent separators.
bool OzmLineTokens::Next(std::string_view& token)
{
    while (mPosition < mText.size() && IsGap(mText[mPosition])) ++mPosition;
    if (mPosition >= mText.size())
    {
        token = std::string_view();
        return false;
    }
    const size_t start = mPosition;
    while (mPosition < mText.size() && !IsGap(mText[mPosition])) ++mPosition;
    token = mText.substr(start, mPosition - start);
    return true;
}

bool OzmLineTokens::NextField(char separator, std::string_view& field)
{
    if (mFieldsDone || mPosition > mText.size())
    {
        field = std::string_view();
        return false;
    }
    const size_t found = mText.find(separator, mPosition);
    if (found == std::string_view::npos)
    {
        field = mText.substr(mPosition);
        mPosition = mText.size();
        // The end needs its own flag, because a position at the end of the text can still owe a
        // field: "a," gives "a", then an empty field, then false.
        mFieldsDone = true;
        return true;
    }
    field = mText.substr(mPosition, found - mPosition);
    mPosition = found + 1;
    return true;
}

// Trims blanks at both ends but keeps separators, and does not move the position.
std::string_view OzmLineTokens::Rest() const
{
    size_t start = mPosition < mText.size() ? mPosition : mText.size();
    size_t end = mText.size();
    while (start < end && IsBlank(mText[start])) ++start;
    while (end > start && IsBlank(mText[end - 1])) --end;
    return mText.substr(start, end - start);
}

bool OzmLineTokens::AtEnd() const
{
    for (size_t i = mPosition; i < mText.size(); ++i)
        if (!IsGap(mText[i])) return false;
    return true;
}

bool OzmTokenToReal(std::string_view token, double& value)
{
    if (token.empty() || IsNumberBlank(token[0])) return false;
    double read = 0.0;
    const char* end = OzmNumberReadReal(token.data(), token.data() + token.size(), read);
    // The number must use up the whole token; characters left over fail it, and value is then left
    // unchanged.
    if (end != token.data() + token.size()) return false;
    value = read;
    return true;
}

bool OzmTokenToInteger(std::string_view token, OzmInt64 low, OzmInt64 high, OzmInt64& value)
{
    if (token.empty() || IsNumberBlank(token[0])) return false;
    OzmDecimal number;
    const char* end = OzmNumberReadDecimal(token.data(), token.data() + token.size(), number);
    // The range check runs only when the whole token was read as a number.
    return end == token.data() + token.size() && OzmNumberFits(number, low, high, value);
}
