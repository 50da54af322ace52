/*
 * Turns values, names and paths into the text of a Collada document. An element is opened, given
 * its attributes, then filled with text, lists or children, and closed; the start tag stays
 * unfinished until content or the close arrives, which decides between "/>" and a separate end
 * tag. Numbers go through one formatter, and the element writer counts the ones that had to be
 * replaced by 0. Ids pass through the name encoder before they are made unique, while image paths
 * have an escaping of their own.
 */
#include "fileio/collada/collada_writer_text.h"

#include <cmath>
#include <cstring>

#include "base/number_text.h"
#include "fileio/name_marks.h"

namespace {
// Six decimals of a magnitude below this fit a 64-bit integer exactly.
constexpr double kFixedLimit = 9.0e12;

int FormatUnsigned(char* out, OzmUInt64 value)
{
    // A 64-bit value has at most 20 digits. They come out lowest first and are reversed below; the
    // do loop makes 0 give one digit.
    char digits[24];
    int count = 0;
    do {
        digits[count++] = char('0' + value % 10);
        value /= 10;
    } while (value);
    for (int i = 0; i < count; ++i) out[i] = digits[count - 1 - i];
    return count;
}

void Escape(std::string& out, std::string_view text, bool attribute)
{
    for (char c : text)
    {
        switch (c)
        {
        case '&':
            out += "&amp;";
            break;
        case '<':
            out += "&lt;";
            break;
        case '>':
            out += "&gt;";
            break;
        case '"':
            if (attribute)
                out += "&quot;";
            else
                out += c;
            break;
        case '\n':
        case '\r':
        case '\t':
            // An XML parser turns a raw line break or tab in an attribute into a blank, so these
            // go out as character references: a line feed becomes "&#10;".
            if (attribute)
            {
                out += "&#";
                out += std::to_string(int(c));
                out += ';';
            }
            else
                out += c;
            break;
        default:
            // Control bytes are not XML characters at all.
            if (static_cast<unsigned char>(c) >= 0x20) out += c;
        }
    }
}
}  // namespace

bool OzmColladaFormatReal(char* out, double value, int& length)
{
    if (!std::isfinite(value))
    {
        // A 0 still takes the value's place, so a list keeps its item count.
        out[0] = '0';
        length = 1;
        return false;
    }
    const double magnitude = std::fabs(value);
    if (magnitude < kFixedLimit)
    {
        // "%f": six decimals from the rounded integer of a millionth.
        const OzmUInt64 scaled = OzmUInt64(std::nearbyint(magnitude * 1e6));
        const double back = double(scaled) / 1e6;
        // The comparison is in single precision: 0.1 scales to 100000 and passes as "0.100000",
        // but 1e-7 scales to 0, fails, and takes the shortest form below.
        if (float(back) == float(magnitude))
        {
            int at = 0;
            if (std::signbit(value)) out[at++] = '-';
            at += FormatUnsigned(out + at, scaled / 1000000);
            out[at++] = '.';
            OzmUInt64 fraction = scaled % 1000000;
            // Filled from the right so that leading zeros stay: 0.05 has fraction 50000 and gives
            // "050000".
            for (int i = 5; i >= 0; --i)
            {
                out[at + i] = char('0' + fraction % 10);
                fraction /= 10;
            }
            length = at + 6;
            return true;
        }
    }
    length = OzmNumberFormatShortest(out, float(value));
    return true;
}

// ---- Element writer --------------------------------------------------------------

void OzmColladaXml::Indent(int depth)
{
    mText += '\n';
    mText.append(size_t(2 * (mBaseDepth + depth)), ' ');
}

void OzmColladaXml::EndStartTag()
{
    if (!mStartOpen) return;
    mText += '>';
    mStartOpen = false;
}

OzmColladaXml& OzmColladaXml::Open(const char* name)
{
    EndStartTag();
    if (!mHasChildren.empty()) mHasChildren.back() = 1;
    // The first element of a document starts without a line break. With a base depth it gets one
    // even in empty text, so that Splice can append the text as it is.
    if (!mText.empty() || mBaseDepth) Indent(int(mStack.size()));
    mText += '<';
    mText += name;
    // Only the pointer is kept, so the name must live until the matching Close; a string literal
    // does.
    mStack.push_back(name);
    mHasChildren.push_back(0);
    mStartOpen = true;
    mInText = false;
    return *this;
}

// Appends straight to the text, so it must come after Open and before any text, list or child of
// that element.
OzmColladaXml& OzmColladaXml::Attr(const char* name, std::string_view value)
{
    mText += ' ';
    mText += name;
    mText += "=\"";
    Escape(mText, value, true);
    mText += '"';
    return *this;
}

OzmColladaXml& OzmColladaXml::Attr(const char* name, OzmInt64 value)
{
    char number[kOzmNumberRoom];
    const int length = OzmNumberFormatSigned(number, value);
    return Attr(name, std::string_view(number, size_t(length)));
}

OzmColladaXml& OzmColladaXml::Text(std::string_view text)
{
    EndStartTag();
    mInText = true;
    Escape(mText, text, false);
    return *this;
}

std::string& OzmColladaXml::RawText()
{
    EndStartTag();
    mInText = true;
    return mText;
}

void OzmColladaXml::Splice(const OzmColladaXml& children)
{
    // Returning before EndStartTag lets an element without spliced children still close as "/>".
    if (children.mText.empty() || mStack.empty()) return;
    EndStartTag();
    mHasChildren.back() = 1;
    mInText = false;
    mText += children.mText;
    mBadNumbers += children.mBadNumbers;
}

OzmColladaXml& OzmColladaXml::Close()
{
    if (mStack.empty()) return *this;
    const char* name = mStack.back();
    const bool children = mHasChildren.back() != 0;
    mStack.pop_back();
    mHasChildren.pop_back();
    if (mStartOpen)
        mText += "/>";
    else
    {
        // The end tag gets its own line only after a child. After text it follows directly, since
        // a break there would become part of the text.
        if (children && !mInText) Indent(int(mStack.size()));
        mText += "</";
        mText += name;
        mText += '>';
    }
    mStartOpen = false;
    // The parent becomes the open element again, and its last content is now a child, not text.
    mInText = false;
    return *this;
}

OzmColladaXml& OzmColladaXml::Leaf(const char* name, std::string_view text)
{
    Open(name);
    if (!text.empty()) Text(text);
    return Close();
}

OzmColladaXml& OzmColladaXml::Leaf(const char* name, double value)
{
    Open(name);
    RawText();
    char number[kOzmColladaRealRoom];
    int length = 0;
    if (!OzmColladaFormatReal(number, value, length)) ++mBadNumbers;
    mText.append(number, size_t(length));
    return Close();
}

// Puts the separator before an item, counting from the last BeginList or BeginInline. Items 0 to
// 15 share a line, and item 16 starts the next unless the list is inline.
void OzmColladaXml::Separate()
{
    // No break before the first item: some readers take a list's first
    // token from the start of its text.
    const int item = mItemsOnLine++;
    if (item == 0) return;
    mText += (!mInline && item % 16 == 0) ? '\n' : ' ';
}

void OzmColladaXml::Real(double value)
{
    Separate();
    char number[kOzmColladaRealRoom];
    int length = 0;
    if (!OzmColladaFormatReal(number, value, length)) ++mBadNumbers;
    mText.append(number, size_t(length));
}

void OzmColladaXml::Integer(OzmInt64 value)
{
    Separate();
    char number[kOzmNumberRoom];
    const int length = OzmNumberFormatSigned(number, value);
    mText.append(number, size_t(length));
}

void OzmColladaXml::Reals(const double* values, size_t count)
{
    // Finishes the start tag first, because neither BeginList nor Real does so.
    RawText();
    BeginList();
    mText.reserve(mText.size() + count * 10);
    if (count) mText += '\n';
    for (size_t i = 0; i < count; ++i) Real(values[i]);
    if (count) mText += '\n';
}

void OzmColladaXml::Names(const std::vector<std::string>& names)
{
    RawText();
    size_t sinceBreak = 0;
    for (const std::string& name : names)
    {
        sinceBreak += name.size();
        if (sinceBreak > 70)
        {
            mText += '\n';
            sinceBreak = 0;
        }
        else
            mText += ' ';
        mText += name;
    }
    if (!names.empty()) mText += '\n';
}

// ---- Names and ids ---------------------------------------------------------------

std::string OzmColladaNcName(std::string_view text, const char* fallback)
{
    // Characters a name cannot hold get the byte encoding the reader
    // decodes, so a name comes back as it was.
    if (text.empty()) return fallback;
    OzmString name(text.data(), text.size());
    EncodeNameBytes(name, true, "-_.");
    std::string out(name.Buffer(), name.GetLen());
    // "-" and "." may follow a name's first character but not be it.
    if (out[0] == '-' || out[0] == '.')
        out.replace(0, 1, std::string(OzmNameMarks::kByteEncoding) + (out[0] == '-' ? "045" : "046"));
    return out;
}

std::string OzmColladaIds::Take(std::string_view wanted, const char* fallback)
{
    const std::string base = OzmColladaNcName(wanted, fallback);
    std::string id = base;
    // Suffixed ids are checked too: with "a" and "a_1" taken, another "a" becomes "a_2".
    for (int suffix = 1; mTaken.count(id); ++suffix) id = base + "_" + std::to_string(suffix);
    mTaken.insert(id);
    return id;
}

// ---- Image paths -----------------------------------------------------------------

std::string OzmColladaImageUri(std::string_view path)
{
    std::string clean(path);
    // Done before the tests below, so a path starting with a backslash also counts as absolute.
    for (char& c : clean)
        if (c == '\\') c = '/';
    std::string out;
    const bool drive = clean.size() >= 2 &&
                       ((clean[0] >= 'a' && clean[0] <= 'z') || (clean[0] >= 'A' && clean[0] <= 'Z')) &&
                       clean[1] == ':';
    if (drive)
        out = "file:///";
    else if (!clean.empty() && clean[0] == '/')
        out = "file://";
    static const char kHex[] = "0123456789ABCDEF";
    for (size_t i = 0; i < clean.size(); ++i)
    {
        const unsigned char c = static_cast<unsigned char>(clean[i]);
        // A colon stays only as the drive's. "%" is not in the list, so the path must come
        // unescaped: "a%20b" would become "a%2520b".
        const bool keep = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
                          std::strchr("-._~/!$&'()*+,;=@", c) || (c == ':' && drive && i == 1);
        // strchr also finds the terminating zero of its string, so a zero byte needs the second
        // test to be written as "%00".
        if (keep && c)
            out += char(c);
        else
        {
            out += '%';
            out += kHex[c >> 4];
            out += kHex[c & 15];
        }
    }
    return out;
}
