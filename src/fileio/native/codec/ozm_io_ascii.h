#pragma once
// The text form of the native codec: how values are spelled, how a block's
// text is gathered from the file (nested blocks replaced by position
// markers) and how that text is cut into names, values and markers.
// Internal to the codec's sources. Nothing here depends on the locale.

#include <cstddef>

#include "base/number_text.h"
#include "base/ozm_array.h"
#include "base/ozm_types.h"

class OzmIOImpl;

// A growable character buffer through the allocation hooks, always NUL
// terminated once it holds anything.
class OzmIOTextBuffer
{
public:
    OzmIOTextBuffer() = default;
    ~OzmIOTextBuffer();
    OzmIOTextBuffer(const OzmIOTextBuffer&) = delete;
    OzmIOTextBuffer& operator=(const OzmIOTextBuffer&) = delete;

    void Append(const char* text, size_t length);
    void Append(char c)
    {
        if (mSize + 2 > mCapacity) Reserve(mSize + 2);
        mData[mSize++] = c;
        mData[mSize] = 0;
    }
    void Reserve(size_t capacity);
    void Clear()
    {
        mSize = 0;
        if (mData) mData[0] = 0;
    }
    void Release();
    void Swap(OzmIOTextBuffer& other);

    char* Data() { return mData; }
    const char* Data() const { return mData; }
    size_t Size() const { return mSize; }
    size_t Capacity() const { return mCapacity; }

private:
    char* mData = nullptr;
    size_t mSize = 0;
    size_t mCapacity = 0;
};

// --- Reading numbers -----------------------------------------------------
// Numbers are spelt and read by base/number_text.h; these are the reads'
// rules for values out of range.
// A value outside [low, high] gives high.
OzmInt64 OzmIOTokenToSigned(const char* text, OzmInt64 low, OzmInt64 high);
// Unsigned reads: a negative value that fits the signed type of the same
// width keeps its bits (as in binary files); anything else past the range
// gives the maximum.
OzmUInt64 OzmIOTokenToUnsigned(const char* text, OzmUInt64 high);

// Escapes of text values: '"' "&quot;", line feed "&lf;", carriage return
// "&cr;", and "&amp;" for an '&' that would otherwise read as one of these.
// Replaces them in place; answers the new length.
size_t OzmIOUnescape(char* text, size_t length);
// Whether text[at] is an '&' that must be written as "&amp;".
bool OzmIOAmpersandNeedsEscape(const char* text, size_t length, size_t at);

// "; OZM 7.7.0 project file" and its older forms: true and the version for
// a header line.
bool OzmIOParseAsciiHeaderLine(const char* line, int& version);

// --- Reading text -----------------------------------------------------------
// Gathers the text of the block that starts at offset start of the file
// into out: comment lines and leading white space dropped, each nested
// block replaced by " N@" (N the file offset just after its opening
// brace), up to the brace that closes the block or the end of the file.
// With firstMarkerOnly the text stops after the first marker. markers,
// when given, receives the offsets of the markers put in, in order: only
// these are nested blocks. Text of the file that looks like a marker is
// not one, so every nested block starts after its parent's start and
// walking a file always moves forward through it.
void OzmIOLoadBlockText(OzmIOImpl& impl, OzmInt64 start, bool firstMarkerOnly, OzmIOTextBuffer& out,
                        OzmArray<OzmInt64>* markers = nullptr);

struct OzmIOTextToken
{
    enum Kind
    {
        eEnd,
        eName,
        eValue,
        eMarker
    };
    Kind mKind;
    char* mText;  // NUL terminated, un-escaped when quoted
    bool mQuoted;
    OzmInt64 mMarker;  // eMarker: the offset; 0 when unreadable
};

// Cuts gathered text into tokens, in place (terminators become NULs).
class OzmIOTokenizer
{
public:
    OzmIOTokenizer(char* text, size_t length) : mText(text), mLength(length) {}
    void Next(OzmIOTextToken& token);

private:
    char* mText;
    size_t mLength;
    size_t mPosition = 0;
    // No ':' lies between a blank and this position: spares the look-ahead
    // for names holding blanks from scanning one stretch twice.
    size_t mNoColonBefore = 0;
};
