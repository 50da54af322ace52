#pragma once
// Reading text line by line, and cutting a line into tokens.
//
// OzmLineReader hands out the lines of memory or of a file as views: no
// copy where a line lies whole in the input or the read buffer, and no
// allocation per line (the buffer grows only for a line longer than any
// before). Lines end at LF, CR LF or a lone CR; the end of line is not part
// of the line, and a last line without one still counts. A UTF-8 byte
// order mark at the start is dropped. Optionally:
// - a comment character: from it to the end of its line is dropped;
// - a continuation character: a line whose last byte (after its comment is
//   dropped) is that character goes on with the next line, the character
//   itself dropped;
// - blank lines (nothing but spaces and tabs) are passed over.
// A line longer than the limit (its comment counted), lines joined into
// more than the limit, or a read that fails, stop the reader with a fault.

#include <cstddef>
#include <string_view>

#include "base/ozm_types.h"
#include "fileio/read/read_limits.h"

class OzmDiskFile;

struct OzmLineOptions
{
    char mComment = 0;       // 0: none
    char mContinuation = 0;  // 0: none
    bool mSkipBlankLines = false;
    OzmUInt64 mMaxLineLength = OzmReadLimits().mMaxLineLength;
    // The first read block of a file (it grows for longer lines).
    size_t mBlockSize = 64 * 1024;
};

class OzmLineReader
{
public:
    enum Fault
    {
        eNoFault,
        eLineTooLong,
        eReadFailed
    };

    explicit OzmLineReader(const OzmLineOptions& options = OzmLineOptions());
    ~OzmLineReader();
    OzmLineReader(const OzmLineReader&) = delete;
    OzmLineReader& operator=(const OzmLineReader&) = delete;

    // Reads size bytes at data, in place: they must outlive the reader.
    void Open(const void* data, size_t size);
    // Reads file from its position on, in blocks; the file stays open and
    // the caller's.
    void Open(OzmDiskFile& file);

    // The next line: false at the end of the input or on a fault. The view
    // holds until the next call.
    bool Next(std::string_view& line);

    // The line Next gave: the number of its first physical line (from 1)
    // and the input offset of its first byte.
    OzmInt64 LineNumber() const { return mLineNumber; }
    OzmUInt64 LineOffset() const { return mLineOffset; }
    bool HadByteOrderMark() const { return mHadBom; }

    bool Ok() const { return mFault == eNoFault; }
    Fault GetFault() const { return mFault; }
    static const char* FaultText(Fault fault);

private:
    // The next physical line as [start, end) in mData (end of line not
    // included); false at the end of the input or on a fault.
    bool NextPhysical(size_t& start, size_t& end);
    // Drops a byte order mark at the start; false on a fault.
    bool Start();
    // Reads more of the file into the buffer; false when nothing came.
    bool Refill();
    bool Append(const char* text, size_t length);
    void Reset();

    OzmLineOptions mOptions;
    OzmDiskFile* mFile = nullptr;
    const char* mData = nullptr;  // the input or the read buffer
    size_t mSize = 0;             // valid bytes at mData
    size_t mPosition = 0;         // the next unread byte
    OzmUInt64 mBase = 0;          // the input offset of mData[0]
    bool mEnd = true;             // no more bytes will come
    bool mStarted = false;        // the byte order mark was looked for
    // The first CR at or after the position it was looked for from, or
    // mSize when there was none then; kNotLooked after a read.
    static constexpr size_t kNotLooked = ~size_t(0);
    size_t mNextCR = kNotLooked;

    char* mBuffer = nullptr;  // the file's read buffer, through the hooks
    size_t mCapacity = 0;
    char* mJoined = nullptr;  // the text of lines joined by continuations
    size_t mJoinedSize = 0;
    size_t mJoinedCapacity = 0;

    OzmInt64 mPhysical = 0;  // physical lines passed
    OzmInt64 mLineNumber = 0;
    OzmUInt64 mLineOffset = 0;
    bool mHadBom = false;
    Fault mFault = eNoFault;
};

// Cuts text into tokens without copying: runs of bytes between blanks
// (spaces and tabs) and the extra separators given, or fields between
// single separators where empty fields count.
class OzmLineTokens
{
public:
    explicit OzmLineTokens(std::string_view text, std::string_view separators = std::string_view())
        : mText(text), mSeparators(separators)
    {}

    // The next token: false when only blanks and separators are left.
    bool Next(std::string_view& token);
    // The next field up to separator (empty fields included; blanks kept);
    // false once the text is used up.
    bool NextField(char separator, std::string_view& field);
    // What is left, without leading and trailing blanks.
    std::string_view Rest() const;
    bool AtEnd() const;

private:
    bool IsGap(char c) const;

    std::string_view mText;
    std::string_view mSeparators;
    size_t mPosition = 0;
    bool mFieldsDone = false;
};

// A whole token as a number: false when anything but the number is in it
// or the number does not fit.
bool OzmTokenToReal(std::string_view token, double& value);
bool OzmTokenToInteger(std::string_view token, OzmInt64 low, OzmInt64 high, OzmInt64& value);
