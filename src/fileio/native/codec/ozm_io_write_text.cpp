// OzmIO: writing the text (ASCII) form. Every value reads back as it was
// written: strings are quoted with escapes, characters that a bare token
// cannot hold are quoted, numbers that their usual digits would round are
// written in full, and raw values written in pieces form one base64 token.

#include <cstring>

#include "base/base64.h"
#include "fileio/native/codec/ozm_io.h"
#include "fileio/native/codec/ozm_io_impl.h"

namespace {
const char kTabs[] = "\t\t\t\t\t\t\t\t\t\t\t\t\t\t\t\t\t\t\t\t\t\t\t\t\t\t\t\t\t\t\t\t";
const char kBlanks[] = "                                                                ";

// Characters of a field name that make it quoted.
bool NameNeedsQuotes(const char* name, size_t length)
{
    for (size_t i = 0; i < length; ++i)
    {
        unsigned char c = (unsigned char)name[i];
        if (c < 0x21 || c >= 0x7F || std::strchr("@:;,\"{}", c)) return true;
    }
    return false;
}

// A character value a bare token holds as it is. The escapes of '"', line
// feed and carriage return are bare tokens as well. A bare '*' would read
// as an array count and take the field's nested block for its data.
bool CharIsBare(unsigned char c)
{
    return c >= 0x21 && c < 0x7F && !std::strchr("@:;,\"{}*", c);
}

// A buffer for many small pieces of text (array elements), written out in
// large writes.
class TextSink
{
public:
    explicit TextSink(OzmIOImpl& impl) : mImpl(impl) {}
    bool Put(const char* text, size_t length)
    {
        if (mFill + length > sizeof(mBuffer) && !Flush()) return false;
        if (length > sizeof(mBuffer)) return mImpl.WriteUnbuffered(text, length);
        std::memcpy(mBuffer + mFill, text, length);
        mFill += length;
        return true;
    }
    bool Put(char c) { return Put(&c, 1); }
    bool Flush()
    {
        bool ok = mImpl.Write(mBuffer, mFill);
        mFill = 0;
        return ok;
    }

private:
    OzmIOImpl& mImpl;
    char mBuffer[8192];
    size_t mFill = 0;
};
}  // namespace

bool OzmIOImpl::WriteBlanks(size_t count)
{
    while (count > 0)
    {
        size_t piece = count < sizeof(kBlanks) - 1 ? count : sizeof(kBlanks) - 1;
        if (!Write(kBlanks, piece)) return false;
        count -= piece;
    }
    return true;
}

bool OzmIOImpl::WriteIndent(int depth)
{
    size_t count = depth > 0 ? size_t(depth) : 0;
    while (count > 0)
    {
        size_t piece = count < sizeof(kTabs) - 1 ? count : sizeof(kTabs) - 1;
        if (!Write(kTabs, piece)) return false;
        count -= piece;
    }
    return true;
}

bool OzmIOImpl::WriteEscaped(const char* text, size_t length)
{
    size_t run = 0;
    for (size_t i = 0; i < length; ++i)
    {
        const char* escape = nullptr;
        switch (text[i])
        {
        case '"':
            escape = "&quot;";
            break;
        case '\n':
            escape = "&lf;";
            break;
        case '\r':
            escape = "&cr;";
            break;
        case '&':
            if (OzmIOAmpersandNeedsEscape(text, length, i)) escape = "&amp;";
            break;
        default:
            break;
        }
        if (!escape) continue;
        if (!Write(text + run, i - run) || !Write(escape, std::strlen(escape))) return false;
        run = i + 1;
    }
    return Write(text + run, length - run);
}

void OzmIOImpl::BeginTextField(const char* name)
{
    // A name in double quotes, or with one at either end, is written
    // quoted; so is a name with a separator, a brace, a quote, a blank
    // or a byte outside printable ASCII. Quoted names carry the escapes
    // of strings, so every name reads back as given.
    size_t length = std::strlen(name);
    const char* inner = name;
    bool quoted = false;
    if (length > 0 && name[0] == '"')
    {
        ++inner;
        --length;
        if (length > 0 && inner[length - 1] == '"') --length;
        quoted = true;
    }
    else if (length > 0 && name[length - 1] == '"')
    {
        --length;
        quoted = true;
    }
    // A field begun while another is open starts on a line of its own.
    bool ok = (mValueCount == 0 || Write("\n", 1)) && WriteIndent(mDepth);
    if (quoted || NameNeedsQuotes(inner, length))
        ok = ok && Write("\"", 1) && WriteEscaped(inner, length) && Write("\"", 1);
    else
        ok = ok && Write(inner, length);
    if (!ok || !Write(": ", 2)) return;
    mLineLength = mContinuationIndent = OzmInt64(mDepth) * mDepth + 4;
    mValueCount = 1;
}

bool OzmIOImpl::WriteTextValue(const char* text, size_t length, TextSeparator separator, size_t counted)
{
    if (!CanWrite() || !CheckFieldOpen()) return false;
    bool later = mValueCount > 1;
    if (later)
    {
        static const char* const kSeparators[] = {",", ", ", ",\n "};
        const char* mark = kSeparators[separator];
        if (!Write(mark, std::strlen(mark))) return false;
    }
    if (!Write(text, length)) return false;
    ++mValueCount;
    if (separator == eRawSeparator) return true;
    mLineLength += OzmInt64(counted);
    if (mLineLength > mWrapWidth)
    {
        if (!Write("\n", 1) || !WriteBlanks(size_t(mContinuationIndent))) return false;
        mLineLength = mContinuationIndent;
    }
    return true;
}

bool OzmIOImpl::WriteTextNumber(const char* text, int length)
{
    bool later = mValueCount > 1;
    return WriteTextValue(text, size_t(length), eNumberSeparator, size_t(length) + (later ? 1 : 0));
}

void OzmIOImpl::WriteTextChar(char value)
{
    unsigned char c = (unsigned char)value;
    char text[8];
    size_t length;
    if (value == '"')
        length = size_t(std::strlen(std::strcpy(text, "&quot;")));
    else if (value == '\n')
        length = size_t(std::strlen(std::strcpy(text, "&lf;")));
    else if (value == '\r')
        length = size_t(std::strlen(std::strcpy(text, "&cr;")));
    else if (CharIsBare(c))
    {
        text[0] = value;
        length = 1;
    }
    else
    {
        // Blanks, separators, braces and bytes outside printable ASCII are
        // quoted; the NUL character is the empty quoted value.
        text[0] = '"';
        length = 1;
        if (c != 0) text[length++] = value;
        text[length++] = '"';
    }
    WriteTextNumber(text, int(length));
}

void OzmIOImpl::WriteTextString(const char* text)
{
    if (!CanWrite() || !CheckFieldOpen()) return;
    bool later = mValueCount > 1;
    if (later && !Write(", ", 2)) return;
    size_t length = std::strlen(text);
    if (!Write("\"", 1) || !WriteEscaped(text, length) || !Write("\"", 1)) return;
    ++mValueCount;
    mLineLength += OzmInt64((later ? 3 : 1) + length + 1);
    if (mLineLength > mWrapWidth)
    {
        if (!Write("\n", 1) || !WriteBlanks(size_t(mContinuationIndent))) return;
        mLineLength = mContinuationIndent;
    }
}

bool OzmIOImpl::WriteTextArray(char kind, OzmInt64 rows, const unsigned char* data, int valuesPerRow, int stride)
{
    OzmInt64 elements = rows * valuesPerRow;
    TextSink sink(*this);
    char number[kOzmNumberRoom];
    bool ok = true;
    if (mValueCount > 1) ok = sink.Put(',');
    ok =
        ok && sink.Put('*') && sink.Put(number, size_t(OzmNumberFormatSigned(number, elements))) && sink.Put(" {\n", 3);
    for (int i = 0; i <= mDepth && ok; ++i) ok = sink.Put('\t');
    ok = ok && sink.Put("a: ", 3);
    OzmInt64 counter = mLineLength + mDepth + 1 + 3;
    bool first = true;
    auto breakLine = [&]() {
        if (counter > 2048)
        {
            ok = ok && sink.Put('\n');
            counter = 0;
        }
    };
    breakLine();
    int elementSize = kind == 'l' || kind == 'd' ? 8 : kind == 'i' || kind == 'u' || kind == 'f' ? 4 : 1;
    for (OzmInt64 row = 0; row < rows && ok; ++row)
    {
        const unsigned char* at = data + row * stride;
        for (int v = 0; v < valuesPerRow && ok; ++v, at += elementSize)
        {
            int length = 0;
            switch (kind)
            {
            case 'b':
                length = OzmNumberFormatSigned(number, *at != 0 ? 1 : 0);
                break;
            case 'c':
                length = OzmNumberFormatUnsigned(number, *at);
                break;
            case 'i':
            {
                int value;
                std::memcpy(&value, at, 4);
                length = OzmNumberFormatSigned(number, value);
                break;
            }
            case 'u':
            {
                unsigned int value;
                std::memcpy(&value, at, 4);
                length = OzmNumberFormatUnsigned(number, value);
                break;
            }
            case 'l':
            {
                OzmInt64 value;
                std::memcpy(&value, at, 8);
                length = OzmNumberFormatSigned(number, value);
                break;
            }
            case 'f':
            {
                float value;
                std::memcpy(&value, at, 4);
                length = OzmNumberFormatExact(number, value, 7);
                break;
            }
            default:
            {
                double value;
                std::memcpy(&value, at, 8);
                length = OzmNumberFormatExact(number, value, 15);
                break;
            }
            }
            if (!first)
            {
                ok = ok && sink.Put(',');
                ++counter;
            }
            first = false;
            ok = ok && sink.Put(number, size_t(length));
            counter += length;
        }
        breakLine();
    }
    if (counter > 0) ok = ok && sink.Put('\n');
    for (int i = 0; i < mDepth && ok; ++i) ok = sink.Put('\t');
    ok = ok && sink.Put("} ", 2) && sink.Flush();
    if (!ok) return false;
    mLineLength = 2;
    ++mValueCount;
    return true;
}

bool OzmIOImpl::WriteRawText(const unsigned char* data, size_t size, bool last)
{
    // Whole groups of three bytes are encoded as they come; up to two wait
    // in mRawCarry for the next piece, so padding appears only at the end.
    char encoded[4 * 1024 + 8];
    unsigned char group[3];
    while (size > 0 || (last && mRawCarryCount > 0))
    {
        size_t fill = 0;
        // Completes a carried group first.
        if (mRawCarryCount > 0)
        {
            std::memcpy(group, mRawCarry, size_t(mRawCarryCount));
            size_t need = size_t(3 - mRawCarryCount);
            size_t take = size < need ? size : need;
            std::memcpy(group + mRawCarryCount, data, take);
            data += take;
            size -= take;
            int have = mRawCarryCount + int(take);
            if (have < 3 && !last)
            {
                std::memcpy(mRawCarry, group, size_t(have));
                mRawCarryCount = have;
                return true;
            }
            mRawCarryCount = 0;
            fill = size_t(OzmBase64EncodeBuffer(group, have, encoded, int32_t(sizeof(encoded))));
        }
        size_t whole = size - size % 3;
        size_t chunk = whole < 3 * 1024 ? whole : 3 * 1024;
        if (chunk > 0)
        {
            fill +=
                size_t(OzmBase64EncodeBuffer(data, int32_t(chunk), encoded + fill, int32_t(sizeof(encoded) - fill)));
            data += chunk;
            size -= chunk;
        }
        else if (size > 0)
        {
            if (last)
            {
                fill +=
                    size_t(OzmBase64EncodeBuffer(data, int32_t(size), encoded + fill, int32_t(sizeof(encoded) - fill)));
            }
            else
            {
                std::memcpy(mRawCarry, data, size);
                mRawCarryCount = int(size);
            }
            size = 0;
        }
        if (!Write(encoded, fill)) return false;
    }
    return true;
}

void OzmIOImpl::CloseTextSection()
{
    // Blocks a writer left open are closed so that the text stays whole.
    if (mValueCount > 0 && !Write("\n", 1)) return;
    mValueCount = 0;
    while (mDepth > 0)
    {
        --mDepth;
        if (!WriteIndent(mDepth) || !Write("}\n", 2)) return;
    }
}

void OzmIO::WriteAsciiHeader()
{
    OzmIOImpl& impl = *mImpl;
    if (impl.mBinary) return;
    int major, minor, revision;
    SplitVersion(impl.mFileVersion, major, minor, revision);
    char line[96];
    char* at = line;
    auto put = [&](const char* text) {
        size_t length = std::strlen(text);
        std::memcpy(at, text, length);
        at += length;
    };
    put(" OZM ");
    at += OzmNumberFormatSigned(at, major);
    put(".");
    at += OzmNumberFormatSigned(at, minor);
    put(".");
    at += OzmNumberFormatSigned(at, revision);
    put(" project file");
    *at = 0;
    WriteComment(line);
    char dashes[54];
    dashes[0] = ' ';
    std::memset(dashes + 1, '-', 52);
    dashes[53] = 0;
    WriteComment(dashes);
    WriteComment("");
}

bool OzmIO::ReadAsciiHeader()
{
    OzmIOImpl& impl = *mImpl;
    OzmInt64 here = impl.Tell();
    char line[64];
    size_t got = impl.Read(line, 63);
    impl.Seek(here);
    line[got] = 0;
    if (char* end = static_cast<char*>(std::memchr(line, '\n', got))) *end = 0;
    int version = 0;
    if (!OzmIOParseAsciiHeaderLine(line, version)) return false;
    impl.mFileVersion = version;
    return true;
}

void OzmIO::BuildAsciiSectionTable()
{
    OzmIOImpl& impl = *mImpl;
    impl.mSectionStarts.Clear();
    impl.mSectionVersions.Clear();
    impl.mSectionStarts.Add(impl.Tell());
    impl.mSectionVersions.Add(impl.mFileVersion);
    impl.mTextCut = false;
}
