/*
 * Turns the codec's text form back into data in two stages. OzmIOLoadBlockText copies one block's
 * characters out of the file, leaving position markers where nested blocks stood, and
 * OzmIOTokenizer then cuts that copy into names, values and markers by writing NULs into it. The
 * token conversions read numbers out of the pieces and clamp or give 0 instead of reporting an
 * error. Tokens point into the gathered buffer, so it must stay alive and unchanged while they are
 * used, and it has to be loaded again before it can be cut a second time. The header line has a
 * parser of its own that needs neither stage.
 */
#include "fileio/native/codec/ozm_io_ascii.h"

#include <array>
#include <climits>
#include <cstdint>
#include <cstring>

#include "base/alloc.h"
#include "fileio/native/codec/ozm_io_impl.h"

// --- OzmIOTextBuffer ---------------------------------------------------------

OzmIOTextBuffer::~OzmIOTextBuffer()
{
    Release();
}

void OzmIOTextBuffer::Reserve(size_t capacity)
{
    // Never shrinks and writes no terminator. Growth doubles from 10240, so a request for 30000 on
    // an empty buffer goes 10240, 20480, 40960. Where doubling would overflow size_t, the exact
    // request is taken.
    if (capacity <= mCapacity) return;
    size_t grown = mCapacity < 10240 ? 10240 : mCapacity;
    while (grown < capacity) grown = grown > SIZE_MAX / 2 ? capacity : grown * 2;
    mData = static_cast<char*>(OzmMemRealloc(mData, grown));
    mCapacity = grown;
}

void OzmIOTextBuffer::Append(const char* text, size_t length)
{
    // An empty append leaves an unused buffer without storage, so Data() can still be null
    // afterwards.
    if (length == 0) return;
    // The extra byte is for the NUL. Growing may move the storage, so text must not point into
    // this same buffer.
    if (mSize + length + 1 > mCapacity) Reserve(mSize + length + 1);
    std::memcpy(mData + mSize, text, length);
    mSize += length;
    mData[mSize] = 0;
}

void OzmIOTextBuffer::Release()
{
    // Leaves the buffer as if newly constructed, so it can be filled again.
    OzmMemFreeIfSet(mData);
    mData = nullptr;
    mSize = mCapacity = 0;
}

void OzmIOTextBuffer::Swap(OzmIOTextBuffer& other)
{
    char* data = mData;
    size_t size = mSize, capacity = mCapacity;
    mData = other.mData;
    mSize = other.mSize;
    mCapacity = other.mCapacity;
    other.mData = data;
    other.mSize = size;
    other.mCapacity = capacity;
}

// --- Numbers ------------------------------------------------------------------

namespace {
bool IsBlank(char c)
{
    // NUL is not a blank, which is what stops LineScan::SkipBlanks at the end of the line.
    return c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '\v' || c == '\f';
}
}  // namespace

OzmInt64 OzmIOTokenToSigned(const char* text, OzmInt64 low, OzmInt64 high)
{
    OzmDecimal number;
    OzmInt64 value = 0;
    // Unreadable text gives 0 even when 0 lies outside the range. A value below low gives high as
    // well: "-200" read for -128 to 127 becomes 127.
    if (!OzmNumberReadDecimal(text, nullptr, number)) return 0;
    return OzmNumberFits(number, low, high, value) ? value : high;
}

OzmUInt64 OzmIOTokenToUnsigned(const char* text, OzmUInt64 high)
{
    OzmDecimal number;
    if (!OzmNumberReadDecimal(text, nullptr, number)) return 0;
    if (number.mOverflow) return high;
    if (number.mNegative)
    {
        // The signed value of the same width keeps its bits.
        const OzmUInt64 limit = high / 2 + 1;
        // high must be all one bits for the mask to work. With high 255 the limit is 128: "-1"
        // gives 255, "-128" gives 128, and "-129" is past the limit and gives 255.
        if (number.mMagnitude > limit) return high;
        return (OzmUInt64(0) - number.mMagnitude) & high;
    }
    return number.mMagnitude > high ? high : number.mMagnitude;
}

// --- Escapes ------------------------------------------------------------------

namespace {
struct Escape
{
    const char* text;
    size_t length;
    char value;
};
// Each length leaves out the NUL and must match its text. No entry is the start of another, so the
// order does not matter. Reading and the check for writing share this table, which keeps them in
// agreement.
const Escape kEscapes[] = {{"&quot;", 6, '"'}, {"&lf;", 4, '\n'}, {"&cr;", 4, '\r'}, {"&amp;", 5, '&'}};

// at must not exceed length, or the unsigned subtraction wraps. Testing the length first keeps the
// comparison inside the text.
const Escape* EscapeAt(const char* text, size_t length, size_t at)
{
    for (const Escape& escape : kEscapes)
        if (length - at >= escape.length && std::memcmp(text + at, escape.text, escape.length) == 0) return &escape;
    return nullptr;
}
}  // namespace

size_t OzmIOUnescape(char* text, size_t length)
{
    char* amp = static_cast<char*>(std::memchr(text, '&', length));
    if (!amp) return length;
    // Every escape is longer than its character, so out never overtakes in and one buffer is
    // enough. Replaced text is not looked at again: "&amp;lf;" becomes the four characters "&lf;",
    // not a line feed.
    size_t in = size_t(amp - text), out = in;
    while (in < length)
    {
        const Escape* escape = text[in] == '&' ? EscapeAt(text, length, in) : nullptr;
        if (escape)
        {
            text[out++] = escape->value;
            in += escape->length;
        }
        else
        {
            text[out++] = text[in++];
        }
    }
    // Terminates only when the text got shorter, so nothing is written at or past the old length.
    if (out < length) text[out] = 0;
    return out;
}

bool OzmIOAmpersandNeedsEscape(const char* text, size_t length, size_t at)
{
    // A plain '&', as in "a & b", stays as it is. Only one that starts a known escape has to be
    // changed, so that reading restores it.
    return text[at] == '&' && EscapeAt(text, length, at) != nullptr;
}

// --- Header line ----------------------------------------------------------------

namespace {
// A small reader with the conversions of "%c %s %d%c%d%c%d %s %s".
struct LineScan
{
    const char* p;
    void SkipBlanks()
    {
        while (IsBlank(*p)) ++p;
    }
    bool Char(char& c)
    {
        // Takes the next character whatever it is, blanks included, so the dots of a version must
        // follow their numbers directly.
        if (!*p) return false;
        c = *p++;
        return true;
    }
    bool Word(const char*& word, size_t& length)
    {
        SkipBlanks();
        // The word points into the line and is not terminated, so it is only valid together with
        // its length.
        word = p;
        while (*p && !IsBlank(*p)) ++p;
        length = size_t(p - word);
        return length > 0;
    }
    bool Number(int& value)
    {
        OzmDecimal number;
        const char* after = OzmNumberReadDecimal(p, nullptr, number);
        if (!after) return false;
        p = after;
        OzmInt64 parsed = 0;
        // A number too large for int becomes INT_MAX, which the range checks of the header parser
        // then refuse.
        value = OzmNumberFits(number, INT_MIN, INT_MAX, parsed) ? int(parsed) : INT_MAX;
        return true;
    }
};

bool SameWord(const char* word, size_t length, const char* wanted)
{
    // wanted must be in lower case, since only the letters of word are folded.
    if (std::strlen(wanted) != length) return false;
    for (size_t i = 0; i < length; ++i)
    {
        char a = word[i], b = wanted[i];
        if (a >= 'A' && a <= 'Z') a = char(a - 'A' + 'a');
        if (a != b) return false;
    }
    return true;
}
}  // namespace

bool OzmIOParseAsciiHeaderLine(const char* line, int& version)
{
    // version is written only on success. In "; OZM 7.7.0 project file" the fields give 7 * 1000 +
    // 7 * 100 + 0 = 7700. Anything after the second word is ignored.
    if (!line) return false;
    // Nine fields: ; word major.minor.revision project file
    char lead = 0, first = 0, second = 0;
    const char *word = nullptr, *w1 = nullptr, *w2 = nullptr;
    size_t wordLength = 0, l1 = 0, l2 = 0;
    int major = 0, minor = 0, revision = 0;
    LineScan scan{line};
    bool nine = scan.Char(lead) && scan.Word(word, wordLength) && scan.Number(major) && scan.Char(first) &&
                scan.Number(minor) && scan.Char(second) && scan.Number(revision) && scan.Word(w1, l1) &&
                scan.Word(w2, l2);
    if (!nine)
    {
        // Seven fields: no revision.
        scan = LineScan{line};
        if (!(scan.Char(lead) && scan.Word(word, wordLength) && scan.Number(major) && scan.Char(first) &&
              scan.Number(minor) && scan.Word(w1, l1) && scan.Word(w2, l2)))
            return false;
        revision = 0;
        // This form has no second dot; setting it lets both forms share the check below.
        second = '.';
    }
    if (lead != ';' || first != '.' || second != '.' || !SameWord(w1, l1, "project") || !SameWord(w2, l2, "file"))
        return false;
    // These limits keep minor and revision together at 999 or less, so they cannot carry into the
    // thousands of the version.
    if (major < 0 || minor < 0 || minor > 9 || (nine && (revision < 0 || revision > 99))) return false;
    // These older pairs have fixed numbers that the formula would not always give: 2.7 is 2001
    // here, not 2700. The word must match in case, and pairs not listed go on to the formula.
    if (!nine && wordLength == 7 && std::memcmp(word, "Spanlet", 7) == 0)
    {
        static const int kOld[][3] = {{1, 5, 1000}, {2, 7, 2001}, {3, 0, 3000},
                                      {4, 0, 4000}, {4, 1, 4001}, {4, 5, 4050}};
        for (const auto& old : kOld)
            if (old[0] == major && old[1] == minor)
            {
                version = old[2];
                return true;
            }
    }
    // Leaves room for the 999 that minor and revision can add, so the sum below cannot overflow.
    if (major > (INT_MAX - 999) / 1000) return false;
    version = major * 1000 + minor * 100 + revision;
    return true;
}

// --- Gathering a block's text -----------------------------------------------------

namespace {
// The characters the text loader looks at in the middle of a line.
constexpr std::array<bool, 256> MakeSpecialTable()
{
    std::array<bool, 256> table{};
    // A ';' is absent because it matters only as the first character of a line, which the sweep
    // never handles.
    for (unsigned char c : {'\n', '"', '{', '}', '\0'}) table[c] = true;
    return table;
}
constexpr std::array<bool, 256> kSpecial = MakeSpecialTable();

// The characters that end a token that is not quoted.
constexpr std::array<bool, 256> MakeTokenEndTable()
{
    std::array<bool, 256> table{};
    for (unsigned char c : {' ', '\t', '\r', '\n', '\v', '\f', ',', ':', '@', '\0'}) table[c] = true;
    return table;
}
// A quote is not in this table, so one in the middle of an unquoted token is an ordinary
// character.
constexpr std::array<bool, 256> kTokenEnd = MakeTokenEndTable();
}  // namespace

void OzmIOLoadBlockText(OzmIOImpl& impl, OzmInt64 start, bool firstMarkerOnly, OzmIOTextBuffer& out,
                        OzmArray<OzmInt64>* markers)
{
    out.Clear();
    // Emptied, not freed: a block loaded again keeps the storage.
    if (markers)
        while (markers->GetCount() > 0) markers->RemoveLast();
    // A failed seek leaves both out and markers empty.
    if (!impl.Seek(start)) return;
    // Reads grow from small to keep short nested blocks cheap.
    char chunk[16384];
    size_t want = 512;
    OzmInt64 offset = start;
    OzmInt64 depth = 0;
    // This state lives outside the read loop because lines, comments and quoted text may run
    // across two reads.
    bool lineStart = true, indented = false, comment = false, quoted = false;
    for (;;)
    {
        size_t got = impl.Read(chunk, want);
        if (got == 0)
        {
            // A block still open at the end: it ends there, as files cut
            // short in the wild are read, and the file is marked cut.
            if (depth > 0) impl.mTextCut = true;
            return;
        }
        // Text kept at depth 0 is copied in runs, not byte by byte.
        size_t runStart = 0;
        bool keeping = false;
        // Appends the pending run and ends it. It must come before anything else is appended, or
        // the output would be out of order.
        auto flush = [&](size_t end) {
            if (keeping && end > runStart) out.Append(chunk + runStart, end - runStart);
            keeping = false;
        };
        for (size_t i = 0; i < got; ++i)
        {
            // Ordinary characters in the middle of a line (most of the text)
            // and the rest of a comment line are passed over in one sweep.
            if (comment)
            {
                const char* end = static_cast<const char*>(std::memchr(chunk + i, '\n', got - i));
                if (!end)
                {
                    // The comment goes on into the next read, so the flag stays set and the rest
                    // of this chunk is dropped.
                    i = got - 1;
                    continue;
                }
                i = size_t(end - chunk);
            }
            else if (!lineStart)
            {
                size_t j = i;
                while (j < got && !kSpecial[(unsigned char)chunk[j]]) ++j;
                if (j > i)
                {
                    if (depth == 0 && !keeping)
                    {
                        keeping = true;
                        runStart = i;
                    }
                    if (depth != 0) flush(i);
                    // The loop's own increment then lands on the special character, or on the end
                    // of the chunk.
                    i = j - 1;
                    continue;
                }
            }
            char c = chunk[i];
            bool keep = false;
            if (comment)
            {
                if (c == '\n')
                {
                    comment = false;
                    lineStart = true;
                    indented = false;
                }
            }
            else if (lineStart && (IsBlank(c) || c == 0))
            {
                // Leading blanks and empty lines are dropped here; only the fact that the line was
                // indented is remembered.
                indented = c != '\n';
            }
            else
            {
                if (lineStart)
                {
                    lineStart = false;
                    if (c == ';')
                        comment = true;
                    else if (depth == 0 && indented)
                    {
                        // The whole indent is replaced by one blank, so "\t\tX" is gathered as "
                        // X".
                        flush(i);
                        out.Append(' ');
                    }
                }
                if (comment)
                {}
                else if (c == '\n')
                {
                    // A line feed closes an open quote, so a missing quote mark cannot hide braces
                    // beyond its own line. The tokenizer ends quoted text at the same place.
                    quoted = false;
                    lineStart = true;
                    indented = false;
                    keep = depth == 0;
                }
                else if (c == '"')
                {
                    // Tracked at every depth, because a brace inside quoted text of a nested block
                    // must not be counted either.
                    quoted = !quoted;
                    keep = depth == 0;
                }
                else if (c == 0)
                {
                    // NUL bytes are blanks to the reader.
                    flush(i);
                    if (depth == 0) out.Append(' ');
                }
                else if (!quoted && c == '{')
                {
                    flush(i);
                    if (depth == 0)
                    {
                        char marker[kOzmNumberRoom + 2];
                        // The leading blank keeps the digits apart from the text before them. With
                        // start at 100, "Node: { X: 1 }" has its brace at index 6, so the nested
                        // block begins at 107 and "Node:  107@" is gathered.
                        marker[0] = ' ';
                        OzmInt64 nested = offset + OzmInt64(i) + 1;
                        int length = OzmNumberFormatSigned(marker + 1, nested);
                        marker[1 + length] = '@';
                        out.Append(marker, size_t(length) + 2);
                        if (markers) markers->Add(nested);
                        if (firstMarkerOnly) return;
                    }
                    ++depth;
                }
                else if (!quoted && c == '}')
                {
                    flush(i);
                    // Below zero means the brace that closes this block, which is not copied.
                    // Reading has usually gone past it, so the file position says nothing about
                    // where the block ended.
                    if (--depth < 0) return;
                }
                else
                {
                    keep = depth == 0;
                }
            }
            if (!keep)
                flush(i);
            else if (!keeping)
            {
                keeping = true;
                runStart = i;
            }
        }
        // The next read overwrites the chunk, so no run may stay pending across it.
        flush(got);
        // offset is the file position of chunk[0], from which marker positions are worked out, so
        // it advances by what was read, not by what was asked for.
        offset += OzmInt64(got);
        if (want < sizeof(chunk)) want *= 2;
    }
}

// --- Tokens ---------------------------------------------------------------------------

void OzmIOTokenizer::Next(OzmIOTextToken& token)
{
    // Each turn of the loop either fills the token or passes over an empty piece. At the end of
    // the text mText stays null.
    token.mText = nullptr;
    token.mQuoted = false;
    token.mMarker = 0;
    for (;;)
    {
        while (mPosition < mLength && IsBlank(mText[mPosition])) ++mPosition;
        if (mPosition >= mLength)
        {
            token.mKind = OzmIOTextToken::eEnd;
            return;
        }
        size_t start = mPosition;
        if (mText[start] == '"')
        {
            size_t end = start + 1;
            while (end < mLength && mText[end] != '"' && mText[end] != '\n') ++end;
            size_t length = end - start - 1;
            mPosition = end < mLength ? end + 1 : end;
            // Text that runs to the very end relies on the NUL already standing at mText[mLength].
            if (end < mLength) mText[end] = 0;
            token.mText = mText + start + 1;
            token.mQuoted = true;
            // The closing quote was found before the escapes are replaced, so a "&quot;" inside
            // cannot end the text early.
            OzmIOUnescape(token.mText, length);
            // Looks past blanks, but not past the line's end, for a ':' that makes this a name.
            // Without one mPosition stays where it was.
            size_t after = mPosition;
            while (after < mLength && (mText[after] == ' ' || mText[after] == '\t' || mText[after] == '\r')) ++after;
            if (after < mLength && mText[after] == ':')
            {
                mPosition = after + 1;
                token.mKind = OzmIOTextToken::eName;
            }
            else
            {
                token.mKind = OzmIOTextToken::eValue;
            }
            return;
        }
        size_t end = start;
        while (end < mLength && !kTokenEnd[(unsigned char)mText[end]]) ++end;
        char terminator = end < mLength ? mText[end] : 0;
        token.mText = mText + start;
        if (terminator == ':')
        {
            // Unquoted names keep their escapes as spelled. A ':' with nothing before it gives an
            // empty name, not a skipped piece.
            mText[end] = 0;
            mPosition = end + 1;
            token.mKind = OzmIOTextToken::eName;
            return;
        }
        if (terminator == '@')
        {
            mText[end] = 0;
            mPosition = end + 1;
            // A lone '@' is passed over, while text such as "abc@" still gives a marker, with
            // offset 0.
            if (end == start) continue;
            OzmDecimal number;
            OzmInt64 marker = 0;
            if (OzmNumberReadDecimal(token.mText, nullptr, number) && OzmNumberFits(number, 0, INT64_MAX, marker))
                token.mMarker = marker;
            token.mKind = OzmIOTextToken::eMarker;
            return;
        }
        if (terminator == ' ' || terminator == '\t' || terminator == '\r' || terminator == '\v' || terminator == '\f')
        {
            // A blank: a name holding blanks when a ':' follows before the
            // end of the line or another value.
            size_t scan = end;
            // In "Light Color: 1" the first blank is at 5 and the scan reaches the ':' at 11, so
            // the name is "Light Color". The scan stops at '@' so that a value before a nested
            // block is not joined to its marker.
            if (scan >= mNoColonBefore)
            {
                while (scan < mLength)
                {
                    char c = mText[scan];
                    if (c == ':' || c == 0 || c == '\n' || c == '"' || c == ',' || c == '@') break;
                    ++scan;
                }
                if (scan < mLength && mText[scan] == ':')
                {
                    mText[scan] = 0;
                    mPosition = scan + 1;
                    token.mKind = OzmIOTextToken::eName;
                    return;
                }
                // In "10 20 30" followed by a line feed, the scan after 10 stops at 8, and the
                // blank at 5 needs no scan of its own. Long lists on one line would otherwise be
                // scanned again for every value.
                mNoColonBefore = scan;
            }
        }
        mPosition = end < mLength ? end + 1 : end;
        if (end < mLength) mText[end] = 0;
        // "1,,2" therefore gives just the values 1 and 2; the gap is not reported.
        if (end == start) continue;  // an empty value between separators
        OzmIOUnescape(token.mText, end - start);
        token.mKind = OzmIOTextToken::eValue;
        return;
    }
}
