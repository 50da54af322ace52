/*
 * Turns the text and elements of a Collada document into plain data: numbers, references, name
 * lists, sources, meshes, nodes, cameras and lights. The small readers at the top share one notion
 * of blanks and of what starts a number, and the element parsers further down build on them. A
 * mesh is read in a fixed order, vertices before lines before primitives, because indices are
 * checked against the points already read; its faults go to OzmColladaMessages. Nodes, cameras and
 * lights are copied in document order, with flags for what was absent and no messages.
 */
#include "fileio/collada/collada_parser.h"

#include <algorithm>
#include <bit>
#include <climits>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <string>

#include "base/digit_words.h"
#include "base/name_set.h"
#include "base/number_text.h"

namespace {
bool IsBlank(unsigned char c)
{
    // One bit each for tab, LF, VT, FF, CR (9 to 13) and space: one test
    // per byte of the long runs of names and numbers.
    constexpr OzmUInt64 kBlanks = (OzmUInt64(1) << ' ') | (OzmUInt64(0x1F) << '\t');
    // The comparison comes first because a shift by 64 or more is undefined; it also turns away
    // most bytes of a name or number. 0x1F shifted by 9 sets the bits 9 to 13.
    return c <= ' ' && ((kBlanks >> c) & 1) != 0;
}

bool IsDigit(unsigned char c)
{
    return c >= '0' && c <= '9';
}

const char* SkipBlanks(const char* p, const char* end)
{
    while (p != end && IsBlank(static_cast<unsigned char>(*p))) ++p;
    return p;
}

// Returns the first blank at or after p, or end. If p itself stands on a blank it is returned at
// once, so callers skip blanks before they ask for a token.
const char* TokenEnd(const char* p, const char* end)
{
    // Eight bytes at a time up to the first at or below ' ': only that one
    // may be a blank.
    if (kOzmDigitWords)
        while (end - p >= 8)
        {
            const OzmUInt64 low = OzmDigitWordLowBytes(OzmDigitWordAt(p));
            if (!low)
            {
                p += 8;
                continue;
            }
            // The lowest marked bit divided by eight is the byte's index: bit 23 lies in byte 2.
            // That byte may be a control character that is no blank; the scan then steps over it
            // and loads the next word from there.
            p += std::countr_zero(low) >> 3;
            if (IsBlank(static_cast<unsigned char>(*p))) return p;
            ++p;
        }
    while (p != end && !IsBlank(static_cast<unsigned char>(*p))) ++p;
    return p;
}

// "not a number: <token>" (the token cut at 32 bytes).
void NotANumber(const char* p, const char* end, const char* kind, OzmString& why)
{
    const char* stop = TokenEnd(p, end);
    if (stop - p > 32) stop = p + 32;
    why = kind;
    why += ": ";
    why += OzmString(p, size_t(stop - p));
}

}  // namespace

// ---- Numbers ------------------------------------------------------------------

const char* OzmColladaReadReal(const char* text, const char* end, double& value)
{
    // Set before the first return, so a failed read leaves 0. A null end means that the text runs
    // to its NUL. The result is null when no number starts here, else the place from which
    // OzmColladaReadNumbers goes on.
    value = 0.0;
    if (!text) return nullptr;
    if (!end) end = text + std::strlen(text);
    const char* p = SkipBlanks(text, end);
    // q only looks ahead past the sign to test the form; the number is read from p, with its sign.
    // "-.5" passes, while "." and "-inf" are refused.
    const char* q = p;
    if (q != end && (*q == '+' || *q == '-')) ++q;
    // Digits, or a point and a digit: never "inf" nor "nan".
    const bool digits = q != end && (IsDigit(static_cast<unsigned char>(*q)) ||
                                     (*q == '.' && q + 1 != end && IsDigit(static_cast<unsigned char>(q[1]))));
    if (!digits) return nullptr;
    return OzmNumberReadReal(p, end, value);
}

// Tells two failures apart: null means that no integer stands here, while an integer outside 32
// bits gives its end with overflow set. Callers must test both, since value is 0 in either case.
const char* OzmColladaReadInt(const char* text, const char* end, int& value, bool& overflow)
{
    value = 0;
    overflow = false;
    if (!text) return nullptr;
    if (!end) end = text + std::strlen(text);
    OzmDecimal number;
    const char* next = OzmNumberReadDecimal(SkipBlanks(text, end), end, number);
    if (!next) return nullptr;
    OzmInt64 wide = 0;
    // The digits are read in full before the range is tested: 3000000000 is an integer, but above
    // 2147483647, so it counts as an overflow and not as broken text.
    if (!OzmNumberFits(number, INT32_MIN, INT32_MAX, wide))
    {
        overflow = true;
        return next;
    }
    value = int(wide);
    return next;
}

// The result is a view into the same text, not a copy, so it lasts only as long as that text. A
// text of blanks gives an empty view.
std::string_view OzmColladaTrim(std::string_view text)
{
    size_t begin = 0;
    size_t end = text.size();
    while (begin < end && IsBlank(static_cast<unsigned char>(text[begin]))) ++begin;
    while (end > begin && IsBlank(static_cast<unsigned char>(text[end - 1]))) --end;
    return text.substr(begin, end - begin);
}

// Gives a view into text, of length zero when text holds nothing but blanks. What follows the
// first token is ignored.
std::string_view OzmColladaFirstToken(std::string_view text)
{
    const char* begin = text.data();
    const char* end = begin + text.size();
    const char* p = SkipBlanks(begin, end);
    return std::string_view(p, size_t(TokenEnd(p, end) - p));
}

namespace {
// Numbers part at blanks; a real starts with a digit, or a point and a
// digit: never "inf" nor "nan".
OzmNumberListRules ListRules(bool reals)
{
    OzmNumberListRules rules;
    rules.mDigitsFirst = reals;
    return rules;
}

// Reads the numbers of text into values after what they hold, at most
// maxCount (-1: any number): the list's stop, with the rest of the text
// from where it stopped in text.
template <class T, class Read>
OzmNumberList ReadInto(std::string_view& text, OzmArray<T>& values, int maxCount, Read readList)
{
    const char* p = text.data();
    const char* end = p + text.size();
    // Each number takes a byte and a blank at least: no more room than that.
    const OzmUInt64 bound = OzmUInt64(text.size()) / 2 + 1;
    // The count in the file cannot ask for more memory than the text can fill: "1 2 3" has five
    // bytes and a bound of 5 / 2 + 1 = 3, so even a maxCount of a million makes room for only 3.
    const OzmUInt64 limit = maxCount >= 0 && OzmUInt64(maxCount) < bound ? OzmUInt64(maxCount) : bound;
    OzmNumberList list;
    int taken = 0;
    for (;;)
    {
        const int held = values.GetCount();
        const OzmUInt64 left = maxCount >= 0 ? limit - OzmUInt64(taken) : limit;
        // What the array already holds counts too, so that its total stays within an int. With a
        // room of 0 the list is still read, because the callers go by its stop.
        const int room = int(left < OzmUInt64(INT32_MAX - held) ? left : OzmUInt64(INT32_MAX - held));
        if (room > 0)
        {
            values.Reserve(held + room);
            values.Extend(room);
        }
        list = readList(p, end, values.GetArray() + held, room);
        // Extend added room slots before it was known how many numbers follow; those that were not
        // filled are taken off again.
        values.Resize(held + list.mCount, true);
        taken += list.mCount;
        p = list.mAt;
        // Full before the end: past maxCount, or past what one array holds.
        if (list.mStop != OzmNumberList::eFull || room == 0 || (maxCount >= 0 && taken >= maxCount)) break;
    }
    // The caller's view now starts where the reading stopped, so that a message can name the token
    // found there.
    text = std::string_view(p, size_t(end - p));
    return list;
}
}  // namespace

// Appends to values and succeeds only when the text ends after at most maxCount numbers. On
// failure the numbers read so far stay in values and why holds the reason.
bool OzmColladaReadReals(std::string_view text, OzmArray<double>& values, int maxCount, OzmString& why)
{
    const OzmNumberListRules rules = ListRules(true);
    auto read = [&rules](const char* p, const char* end, double* out, int room) {
        return OzmNumberReadReals(p, end, out, room, rules);
    };
    const OzmNumberList list = ReadInto(text, values, maxCount, read);
    const char* p = text.data();
    const char* end = p + text.size();
    switch (list.mStop)
    {
    case OzmNumberList::eEnd:
        return true;
    case OzmNumberList::eFull:
    {
        // One more number: its count is exceeded only when it is one.
        double more = 0.0;
        // With a count of 2, the text "1 2 3" is reported as having more numbers than its count,
        // but "1 2 x" as "not a number: x"; the break leads to that second message.
        if (read(p, end, &more, 1).mStop == OzmNumberList::eNotANumber) break;
        why = "more numbers than its count";
        return false;
    }
    default:
        break;
    }
    NotANumber(p, end, "not a number", why);
    return false;
}

// Appends all integers of the text, with no maximum. A token that is no integer and one beyond 32
// bits get different messages; in both cases the integers before it stay in values.
bool OzmColladaReadInts(std::string_view text, OzmArray<int>& values, OzmString& why)
{
    const OzmNumberListRules rules = ListRules(false);
    const OzmNumberList list = ReadInto(text, values, -1, [&rules](const char* p, const char* end, int* out, int room) {
        return OzmNumberReadInts(p, end, out, room, rules);
    });
    const char* p = text.data();
    const char* end = p + text.size();
    switch (list.mStop)
    {
    case OzmNumberList::eEnd:
        return true;
    case OzmNumberList::eOutOfRange:
        NotANumber(p, end, "an integer outside 32 bits", why);
        return false;
    default:
        NotANumber(p, end, "not an integer", why);
        return false;
    }
}

namespace {
// An absent attribute returns false and leaves bad alone; one that cannot be read returns false
// and sets it. value keeps the caller's default either way. bad is only set here, not cleared, so
// one flag can collect the result of several attributes.
bool ReadIntAttribute(const char* text, int& value, bool* bad)
{
    if (!text) return false;
    const char* end = text + std::strlen(text);
    int read = 0;
    bool overflow = false;
    const char* next = OzmColladaReadInt(text, end, read, overflow);
    // The number must be the whole attribute: "12 " is accepted, "12 3" is not.
    if (!next || overflow || SkipBlanks(next, end) != end)
    {
        if (bad) *bad = true;
        return false;
    }
    value = read;
    return true;
}
}  // namespace

// A false result alone does not tell an absent attribute from an unreadable one; a caller that
// must know passes bad.
bool OzmColladaAttributeInt(OzmXmlElement element, const char* name, int& value, bool* bad)
{
    return ReadIntAttribute(element.Attribute(name), value, bad);
}

bool OzmColladaAttributeInt(OzmXmlElement element, const OzmXmlName& name, int& value, bool* bad)
{
    return ReadIntAttribute(element.Attribute(name), value, bad);
}

// Stops at the first token that is no finite number and returns how many were stored. The slots
// after that are not touched, so callers put their defaults into out beforehand: "1 2 x" with a
// count of 3 gives 2 and leaves out[2] as it was.
int OzmColladaReadNumbers(OzmXmlElement element, double* out, int count)
{
    const std::string_view text = element.Text();
    const char* p = text.data();
    const char* end = p + text.size();
    int read = 0;
    while (read < count)
    {
        double value = 0.0;
        const char* next = OzmColladaReadReal(p, end, value);
        if (!next || !std::isfinite(value)) break;
        out[read++] = value;
        p = next;
    }
    return read;
}

// ---- References -----------------------------------------------------------------

OzmString OzmColladaUrlId(const char* url, OzmString* document)
{
    // "a.dae#geo" gives the document "a.dae" and the id "geo"; "#geo" gives an empty document.
    // Without a '#' both are empty, so a bare name is not taken for an id.
    if (document) document->Clear();
    const char* hash = url ? std::strchr(url, '#') : nullptr;
    if (!hash) return OzmString();
    if (document) *document = OzmString(url, size_t(hash - url));
    return OzmString(hash + 1);
}

bool OzmColladaDecodeUri(std::string_view text, OzmString& out)
{
    // out is emptied first and filled only after the last escape, so a failed decode leaves no
    // half of a path behind.
    out.Clear();
    std::string decoded;
    decoded.reserve(text.size());
    auto hex = [](char c) -> int {
        if (c >= '0' && c <= '9') return c - '0';
        if (c >= 'a' && c <= 'f') return c - 'a' + 10;
        if (c >= 'A' && c <= 'F') return c - 'A' + 10;
        return -1;
    };
    for (size_t i = 0; i < text.size(); ++i)
    {
        if (text[i] != '%')
        {
            decoded += text[i];
            continue;
        }
        // The index is tested before the character is read, so an escape cut off by the end of the
        // text counts as a broken one.
        const int a = i + 1 < text.size() ? hex(text[i + 1]) : -1;
        const int b = i + 2 < text.size() ? hex(text[i + 2]) : -1;
        // A broken escape, or one that would end the name early.
        if (a < 0 || b < 0 || (a == 0 && b == 0)) return false;
        // "%41" gives 4 * 16 + 1 = 65, the letter A. The two digits are skipped here and the '%'
        // by the loop.
        decoded += char(a * 16 + b);
        i += 2;
    }
    out = OzmString(decoded.data(), decoded.size());
    return true;
}

// ---- Names ------------------------------------------------------------------------

bool OzmColladaNames::Read(std::string_view text, OzmInt64 maxCount)
{
    // The text is copied first and the names are views into that copy, so the caller's text may go
    // away afterwards, but the names last only until the next Read or Clear.
    Clear();
    mText = OzmString(text.data(), text.size());
    const char* end = mText.Buffer() + mText.GetLen();
    for (const char* p = SkipBlanks(mText.Buffer(), end); p != end; p = SkipBlanks(p, end))
    {
        // A further name is there but the count is used up: false, with the first maxCount names
        // kept.
        if (mNames.GetCount() >= maxCount) return false;
        const char* stop = TokenEnd(p, end);
        const std::string_view name(p, size_t(stop - p));
        mNames.Add(name);
        // Interpolations repeat one name: where the text goes on as copies
        // of this name and the blanks after it, each copy is that name again.
        const char* next = SkipBlanks(stop, end);
        if (next != stop)
        {
            // In "LINEAR LINEAR LINEAR" the period is 7. Each byte from the second name on is
            // compared with the one 7 before it, and all 13 match. 13 / 7 = 1 whole copy is added
            // at once; the last name has no blank after it and goes through the outer loop.
            const size_t period = size_t(next - p);
            const char* same = next;
            for (OzmUInt64 a, b; end - same >= 8; same += 8)
            {
                // Loaded through memcpy because neither place need be aligned. At the first
                // differing word the byte loop below finds where exactly the match ends.
                std::memcpy(&a, same, 8);
                std::memcpy(&b, same - period, 8);
                if (a != b) break;
            }
            while (same != end && *same == *(same - period)) ++same;
            const OzmInt64 copies = OzmInt64(same - next) / OzmInt64(period);
            const OzmInt64 room = maxCount - mNames.GetCount();
            // Copies beyond maxCount are not stored; the test after the loop then reports that the
            // count was exceeded.
            const OzmInt64 taken = std::min(copies, room);
            if (std::string_view* out = mNames.Extend(int(taken)))
                for (OzmInt64 c = 0; c < taken; ++c)
                    out[c] = std::string_view(next + c * OzmInt64(period), name.size());
            if (copies > room) return false;
            next += copies * OzmInt64(period);
        }
        p = next;
    }
    return true;
}

// The names point into mText, so the two are emptied together.
void OzmColladaNames::Clear()
{
    mNames.Clear();
    mText.Clear();
}

// ---- Sources ---------------------------------------------------------------------

void OzmColladaSource::Read(int item, int components, int width, double fill, double* out) const
{
    // With an offset of 1 and a stride of 4, item 2 starts at number 9. The product is formed in
    // 64 bits because both factors come from the file. Whether the item lies inside the numbers is
    // not checked here; SourceFits answers that beforehand.
    const OzmInt64 first = OzmInt64(mOffset) + OzmInt64(item) * mStride;
    int c = 0;
    // Components beyond width are dropped, and places beyond components take fill: three
    // components into a width of 4 leave one filled place.
    for (; c < components && c < width; ++c) out[c] = mValues.GetAt(int(first + c));
    for (; c < width; ++c) out[c] = fill;
}

namespace {
// Whether no value is infinite or NaN, in one pass without a branch per
// value: an exponent of all ones, one added to it, carries into the top bit.
bool AllFinite(const double* values, int count)
{
    const auto carry = [](double value) {
        // The mask removes the sign, which would otherwise set the top bit of each negative
        // number. 1.0 is 0x3FF0000000000000 and becomes 0x4000000000000000; infinity is
        // 0x7FF0000000000000 and becomes 0x8000000000000000, with the top bit set.
        return (std::bit_cast<OzmUInt64>(value) & 0x7FFFFFFFFFFFFFFF) + 0x0010000000000000;
    };
    // Eight at a time, in four lanes the compiler pairs: less loop per value.
    OzmUInt64 lanes[4] = {};
    int i = 0;
    for (; i + 8 <= count; i += 8)
        for (int k = 0; k < 8; ++k) lanes[k & 3] |= carry(values[i + k]);
    OzmUInt64 carries = lanes[0] | lanes[1] | lanes[2] | lanes[3];
    // The up to seven values left over by the loop of eights; an empty array leaves carries at 0
    // and counts as finite.
    for (; i < count; ++i) carries |= carry(values[i]);
    return carries >> 63 == 0;
}
}  // namespace

// Returns false with a reason in why at the first fault; out may then be partly filled and must
// not be used. An accessor that does not match its array in size is not refused, but noted in
// mMismatch for the caller to judge.
bool OzmColladaReadSource(OzmXmlElement source, OzmColladaSource& out, OzmString& why)
{
    using Names = OzmColladaXmlNames;
    out.mId = OzmColladaAttr(source, Names::kId);
    out.mCount = 0;
    out.mStride = 1;
    out.mOffset = 0;
    out.mMismatch = false;
    // Storage the caller handed over is filled again.
    out.mValues.RemoveAll();
    bool bad = false;
    OzmXmlElement technique = source.FirstChild(Names::kTechniqueCommon);
    OzmXmlElement accessor = technique.FirstChild(Names::kAccessor);
    if (accessor)
    {
        OzmColladaAttributeInt(accessor, Names::kCount, out.mCount, &bad);
        OzmColladaAttributeInt(accessor, Names::kStride, out.mStride, &bad);
        OzmColladaAttributeInt(accessor, Names::kOffset, out.mOffset, &bad);
    }
    OzmXmlElement array = source.FirstChild(Names::kFloatArray);
    int arrayCount = -1;
    // Only an absent count means "any number", written as -1. An unreadable one ends up as -1 too,
    // but has set bad and is refused just below.
    if (array && !OzmColladaAttributeInt(array, Names::kCount, arrayCount, &bad)) arrayCount = -1;
    if (bad || out.mCount < 0 || out.mStride < 1 || out.mOffset < 0 || arrayCount < -1)
    {
        why = "a count, stride or offset that is not a number of items";
        return false;
    }
    // arrayCount is the upper limit here and the lower one in the check that follows, so an array
    // that states a count must hold exactly that many numbers.
    if (array && !OzmColladaReadReals(array.Text(), out.mValues, arrayCount, why)) return false;
    const int numbers = out.mValues.GetCount();
    if (arrayCount > numbers)
    {
        why = "an array count above the numbers it holds";
        return false;
    }
    // Without a <technique_common> each number is an item of its own, with the stride of 1 set
    // above.
    if (!technique) out.mCount = numbers;
    // Twelve numbers with a count of 4 and a stride of 3 agree, since 12 / 4 = 3. With a count of
    // 3 the quotient is 4, and the source is marked. ReadVertices refuses such a source; the
    // inputs of primitives do not look at the mark.
    if (out.mCount > 0 && numbers > out.mOffset && (numbers - out.mOffset) / out.mCount != out.mStride)
        out.mMismatch = true;
    // The last item starts inside the numbers; how many components it
    // needs is checked by whoever reads it.
    if (out.mCount > 0 && OzmInt64(out.mOffset) + OzmInt64(out.mCount - 1) * out.mStride >= numbers)
    {
        why = "an accessor reaching past the numbers of its array";
        return false;
    }
    // All numbers of the array are tested, including those the accessor steps over, so users of a
    // source need no test of their own.
    if (!AllFinite(out.mValues.GetArray(), numbers))
    {
        why = "a number that is not finite";
        return false;
    }
    return true;
}

namespace {
// Whether every item has components values: the stride holds them and the
// last item's run ends inside the array.
bool SourceFits(const OzmColladaSource& source, int components)
{
    // A source without items fits any number of components, whatever its stride and offset.
    if (source.mCount == 0) return true;
    if (source.mStride < components) return false;
    // The last item needs only its components, not its full stride: two items of stride 4 with 3
    // components read fit into 4 + 3 = 7 numbers.
    return OzmInt64(source.mOffset) + OzmInt64(source.mCount - 1) * source.mStride + components <=
           source.mValues.GetCount();
}

// Every item of a source that fits, width values each, into out.
void ReadItems(const OzmColladaSource& source, int components, int width, double fill, double* out)
{
    // SourceFits must have accepted the source with these components, since neither way checks
    // bounds here. The single copy also needs components >= width, because otherwise some places
    // would have to take fill.
    if (source.mStride == width && components >= width)
    {
        // Items packed as wide as out: one copy.
        if (source.mCount > 0)
            std::memcpy(out, source.mValues.GetArray() + source.mOffset,
                        size_t(source.mCount) * size_t(width) * sizeof(double));
        return;
    }
    for (int item = 0; item < source.mCount; ++item)
        source.Read(item, components, width, fill, out + OzmInt64(item) * width);
}
}  // namespace

// ---- Mesh geometry -------------------------------------------------------------

EOzmColladaLayerKind OzmColladaSemanticKind(const char* semantic, int& components)
{
    // UV and TEXCOORD are two names of one kind. A COLOR asks for three components only;
    // AppendSource fills the fourth place of its layer with 1.0.
    struct Row
    {
        const char* mName;
        EOzmColladaLayerKind mKind;
        int mComponents;
    };
    static const Row kRows[] = {{"NORMAL", eOzmColladaNormal, 3},
                                {"COLOR", eOzmColladaColor, 3},
                                {"UV", eOzmColladaUV, 2},
                                {"TEXCOORD", eOzmColladaUV, 2},
                                {"TEXTANGENT", eOzmColladaTangent, 3},
                                {"TEXBINORMAL", eOzmColladaBinormal, 3}};
    for (const Row& row : kRows)
        if (semantic && std::strcmp(semantic, row.mName) == 0)
        {
            components = row.mComponents;
            return row.mKind;
        }
    // An unknown or null semantic is no error here: ReadPrimitive keeps such an input as one that
    // fills nothing.
    components = 0;
    return eOzmColladaUnknown;
}

// The mesh owns the layers that LayerData made.
OzmColladaMeshData::~OzmColladaMeshData()
{
    for (int i = 0; i < mLayers.GetCount(); ++i) delete mLayers.GetAt(i);
}

// Only the starts are stored, so a size is the distance to the next start, or to the end of the
// corners for the last polygon. Starts of 0, 3 and 7 with 11 corners give the sizes 3, 4 and 4. A
// polygon out of range gives -1.
int OzmColladaMeshData::PolygonSize(int polygon) const
{
    if (polygon < 0 || polygon >= PolygonCount()) return -1;
    const int end = polygon + 1 < PolygonCount() ? mPolygonStarts.GetAt(polygon + 1) : mCorners.GetCount();
    return end - mPolygonStarts.GetAt(polygon);
}

// Finds the layer or makes it. byPoint counts only when the layer is made: one that exists is
// returned as it is, so the caller must look at its mByPoint. The result belongs to the mesh.
OzmColladaLayerData* OzmColladaMeshData::LayerData(EOzmColladaLayerKind kind, int layer, bool byPoint)
{
    for (int i = 0; i < mLayers.GetCount(); ++i)
    {
        OzmColladaLayerData* data = mLayers.GetAt(i);
        if (data->mKind == kind && data->mLayer == layer) return data;
    }
    OzmColladaLayerData* data = new OzmColladaLayerData;
    data->mKind = kind;
    data->mLayer = layer;
    data->mByPoint = byPoint;
    data->mWidth = kind == eOzmColladaUV ? 2 : 4;
    mLayers.Add(data);
    // The count is the highest layer number plus one, not how many layers there are: a lone layer
    // 3 gives 4.
    if (layer + 1 > mLayerCount) mLayerCount = layer + 1;
    return data;
}

namespace {
// Layer numbers beyond this are refused: each one is a layer of the mesh.
constexpr int kMaxLayerSet = 63;
// Input offsets beyond this are refused: a tuple would outgrow any <p>.
constexpr int kMaxInputOffset = 1 << 16;

// Fills the mesh data from one <mesh> element. The first fault ends the parse with false and
// leaves the mesh data partly filled. The parsed sources belong to the parser, while the layers'
// mSources only point at them to recognise one that was appended before, so those pointers are
// good only as long as the parser lives. The geometry id and the symbols are not copied either and
// must outlive it.
class MeshParser
{
public:
    MeshParser(OzmXmlElement mesh, const char* geometryId, const OzmArray<const char*>& symbols,
               OzmColladaMeshData& out, OzmColladaMessages& messages)
        : mMesh(mesh), mGeometryId(geometryId ? geometryId : ""), mSymbols(symbols), mOut(out), mMessages(messages),
          mSourceIds(64, true)
    {}
    ~MeshParser()
    {
        for (int i = 0; i < mSources.GetCount(); ++i) delete mSources.GetAt(i);
    }

    bool Parse();

private:
    // One column of the index tuples of a <p>. An index i in it must lie below mCount and is
    // stored in the layer as mBase + i.
    struct Input
    {
        int mOffset;
        OzmColladaLayerData* mLayer;  // null: the input fills nothing
        int mBase;                    // where its source's items start
        int mCount;                   // its source's items
    };

    // Puts the geometry's id before the message and returns false, so that a caller can report and
    // leave in one statement.
    bool Corrupt(const OzmString& what)
    {
        OzmString text("Geometry ");
        text += OzmColladaQuoted(mGeometryId);
        text += ": ";
        text += what;
        mMessages.Corrupt(text.Buffer());
        return false;
    }
    // The <source> child of <mesh> with that id, read once; null when none.
    const OzmColladaSource* Source(const OzmString& id, bool& broken);
    bool ReadVertices();
    bool ReadLines(const char* name, bool strips, OzmColladaLineData& lines);
    bool ReadPrimitives();
    bool ReadPrimitive(OzmXmlElement primitive, int primitiveCount);
    // Appends every item of source to layer once; the base of its items.
    bool AppendSource(OzmColladaLayerData& layer, const OzmColladaSource& source, int components, int& base);
    // Grows every by-polygon-vertex layer's indices to corners entries.
    void PadIndices(int corners);
    // The inputs' offsets: the vertex offset and the tuple width.
    bool ReadOffsets(OzmXmlElement primitive, int& vertexOffset, int& period, bool& hasVertex);
    bool ReadIntList(OzmXmlElement list, const char* where, OzmArray<int>& values);
    bool CheckPoint(int index, const char* where);
    bool StreamTriangles(OzmXmlElement list, int period, int vertexOffset, int material, int& triangles);

    OzmXmlElement mMesh;
    const char* mGeometryId;
    const OzmArray<const char*>& mSymbols;
    OzmColladaMeshData& mOut;
    OzmColladaMessages& mMessages;
    OzmNameSet mSourceIds;  // id -> index in mSources + 1
    OzmArray<OzmColladaSource*> mSources;
    // Runs parallel to mSources: the element from which entry i is read when it is first asked
    // for.
    OzmArray<OzmXmlElement> mSourceElements;
    // Holds the integers of one <p> at a time and is shared by ReadLines and ReadPrimitive to
    // reuse its storage.
    OzmArray<int> mScratch;
    OzmArray<Input> mInputs;
};

// The first call lists all <source> children by id; each is parsed only when it is first asked
// for, and a null entry in mSources marks one not yet read. A null result with broken false means
// that there is no such source, for the caller to report; with broken true the fault has been
// reported already.
const OzmColladaSource* MeshParser::Source(const OzmString& id, bool& broken)
{
    broken = false;
    if (mSources.GetCount() == 0)
        for (OzmXmlElement child = mMesh.FirstChild("source"); child; child = child.Next("source"))
        {
            mSources.Add(nullptr);
            mSourceElements.Add(child);
            // The count is taken after the Add, so it is the index plus one. Index 0 thus does not
            // become a null pointer, which would look like a name that was not found.
            mSourceIds.Add(OzmColladaAttr(child, "id"), reinterpret_cast<void*>(intptr_t(mSources.GetCount())));
        }
    // The newest of equal ids comes first: the first in the document wins.
    int found = -1;
    void* data = mSourceIds.Find(id.Buffer(), &found);
    if (!data) return nullptr;
    // Walks to the end of the neighbours with the same id. If they stand at 4, 5 and 6, the one at
    // 6 was added first and is taken.
    int first = found;
    while (first + 1 < mSourceIds.GetCount())
    {
        const char* name = nullptr;
        mSourceIds.GetFromIndex(first + 1, &name);
        if (!name || std::strcmp(name, id.Buffer()) != 0) break;
        ++first;
    }
    const int index = int(intptr_t(mSourceIds.GetFromIndex(first))) - 1;
    if (OzmColladaSource* source = mSources.GetAt(index)) return source;
    OzmXmlElement element = mSourceElements.GetAt(index);
    OzmColladaSource* source = new OzmColladaSource;
    OzmString why;
    if (!OzmColladaReadSource(element, *source, why))
    {
        delete source;
        broken = true;
        OzmString what("source ");
        what += OzmColladaQuoted(id.Buffer());
        what += ": ";
        what += why;
        Corrupt(what);
        return nullptr;
    }
    mSources.SetAt(index, source);
    return source;
}

// Several primitives often share a source, so a source already in the layer only gives its base
// again. A new one goes behind the items held: after 24 items its base is 24, and its item 5
// becomes item 29 of the layer.
bool MeshParser::AppendSource(OzmColladaLayerData& layer, const OzmColladaSource& source, int components, int& base)
{
    for (int i = 0; i < layer.mSources.GetCount(); ++i)
        if (layer.mSources.GetAt(i) == &source)
        {
            base = layer.mSourceBases.GetAt(i);
            return true;
        }
    if (!SourceFits(source, components))
    {
        OzmString what("source ");
        what += OzmColladaQuoted(source.mId.Buffer());
        what += ": a stride below the ";
        what += components;
        what += " components read, or items past its numbers";
        return Corrupt(what);
    }
    base = layer.ItemCount();
    // A layer has at most 4 values per item, so this limit keeps the number of values, and the
    // product below, within an int.
    if (OzmInt64(base) + source.mCount > INT32_MAX / 4) return Corrupt("more layer values than a mesh holds");
    const int width = layer.mWidth;
    // Every slot is written below: no zeroing pass first.
    double* out = layer.mValues.Extend(source.mCount * width);
    // The fill of 1.0 gives colours without an alpha an opaque one; the other layers of width 4
    // get the same fourth value.
    ReadItems(source, components, width, 1.0, out);
    layer.mSources.Add(&source);
    layer.mSourceBases.Add(base);
    return true;
}

namespace {
// Room for extra more values at once: a large list is not grown (copied and
// faulted in again) step by step, and many small lists still double.
template <class T>
void ReserveMore(OzmArray<T>& values, int extra)
{
    // With 90 held and room for 100, 20 more need 110 and the room doubles to 200; 1000 more need
    // 1090 and get just that. The sums are 64 bits wide and cut to an int at the end.
    const OzmInt64 need = OzmInt64(values.GetCount()) + extra;
    if (extra <= 0 || need <= values.GetCapacity()) return;
    const OzmInt64 grown = std::max(need, OzmInt64(values.GetCapacity()) * 2);
    values.Reserve(int(std::min<OzmInt64>(grown, INT_MAX)));
}
}  // namespace

// Keeps one index per corner in each layer that is not by point, also where a primitive has no
// input for it. ReadPrimitive calls this before it adds corners, so that the indices it appends
// line up with them, and ReadPrimitives once more at the end.
void MeshParser::PadIndices(int corners)
{
    for (int i = 0; i < mOut.mLayers.GetCount(); ++i)
    {
        OzmColladaLayerData* layer = mOut.mLayers.GetAt(i);
        if (layer->mByPoint || layer->mIndices.GetCount() >= corners) continue;
        // Corners without a value of their own take the first one.
        if (layer->ItemCount() == 0)
        {
            // An empty layer first needs an item for index 0 to name: 0 0 for a UV layer, 0 0 0 1
            // for the others.
            for (int c = 0; c < layer->mWidth; ++c) layer->mValues.Add(c == 3 ? 1.0 : 0.0);
        }
        const int held = layer->mIndices.GetCount();
        layer->mIndices.Resize(corners, true);
        std::memset(static_cast<void*>(layer->mIndices.GetArray() + held), 0, size_t(corners - held) * sizeof(int));
    }
}

bool MeshParser::ReadVertices()
{
    OzmXmlElement vertices = mMesh.FirstChild("vertices");
    bool broken = false;
    // Positions first: the other inputs are sized by the control points.
    for (int pass = 0; pass < 2; ++pass)
        for (OzmXmlElement input = vertices.FirstChild("input"); input; input = input.Next("input"))
        {
            const OzmString semanticText(OzmColladaAttr(input, "semantic"));
            const char* semantic = semanticText.Buffer();
            const bool position = std::strcmp(semantic, "POSITION") == 0;
            // The first pass takes only POSITION and the second only the rest, in whatever order
            // the file lists them.
            if (position != (pass == 0)) continue;
            EOzmColladaLayerKind kind = eOzmColladaUnknown;
            int components = 3;
            if (!position)
            {
                if (std::strcmp(semantic, "NORMAL") == 0)
                    kind = eOzmColladaNormal;
                else if (std::strcmp(semantic, "COLOR") == 0)
                    kind = eOzmColladaColor;
                else if (std::strcmp(semantic, "TEXCOORD") == 0)
                    kind = eOzmColladaUV, components = 2;
                else
                {
                    OzmString text(semantic);
                    text += " not supported in vertices element";
                    // A semantic that is not known here is reported and skipped; it does not end
                    // the parse as the faults below do.
                    mMessages.Error(text.Buffer());
                    continue;
                }
            }
            const OzmString id = OzmColladaUrlId(OzmColladaAttr(input, "source"));
            const OzmColladaSource* source = Source(id, broken);
            if (broken) return false;
            if (!source)
            {
                OzmString what("the <vertices> input ");
                what += semantic;
                what += " names no source ";
                what += OzmColladaQuoted(id.Buffer());
                return Corrupt(what);
            }
            // Stricter than the inputs of primitives: a mismatch between count and stride is
            // refused as well. A colour must have a stride of 3 or 4 because the stride is used as
            // its number of components below.
            if (source->mMismatch || !SourceFits(*source, components) ||
                (kind == eOzmColladaColor && source->mStride != 3 && source->mStride != 4))
            {
                OzmString what("the <vertices> source ");
                what += OzmColladaQuoted(id.Buffer());
                what += " does not hold its count of items of its stride";
                return Corrupt(what);
            }
            if (position)
            {
                // Emptied first, so that a second POSITION input replaces the points and does not
                // add to them.
                mOut.mPoints.Clear();
                double* points = mOut.mPoints.Extend(source->mCount * 3);
                ReadItems(*source, 3, 3, 0.0, points);
                continue;
            }
            // Item i belongs to point i. Fewer items are padded below, but items without a point
            // would have no place.
            if (source->mCount > mOut.PointCount())
                return Corrupt("a <vertices> input with more items than control points");
            // A colour of stride 4 keeps its own alpha; one of stride 3 gets 1.0.
            if (kind == eOzmColladaColor) components = source->mStride;
            OzmColladaLayerData* layer = mOut.LayerData(kind, 0, true);
            // A second input of the same semantic replaces the first. The list of sources has to
            // go with the values, or AppendSource would take a repeated source for one whose items
            // are still there.
            layer->mValues.Clear();
            layer->mSources.Clear();
            layer->mSourceBases.Clear();
            int base = 0;
            if (!AppendSource(*layer, *source, components, base)) return false;
            // Points without an item of their own keep the defaults.
            for (int item = source->mCount; item < mOut.PointCount(); ++item)
                for (int c = 0; c < layer->mWidth; ++c)
                    layer->mValues.Add(kind == eOzmColladaColor && c == 3 ? 1.0 : 0.0);
        }
    return true;
}

bool MeshParser::CheckPoint(int index, const char* where)
{
    if (index >= 0 && index < mOut.PointCount()) return true;
    OzmString what("index ");
    what += index;
    what += " in ";
    what += where;
    what += " is outside the ";
    what += mOut.PointCount();
    what += " control points";
    return Corrupt(what);
}

// Replaces what values held with the integers of the element. where is the text that a message
// starts with, such as "<p> of <polylist>".
bool MeshParser::ReadIntList(OzmXmlElement list, const char* where, OzmArray<int>& values)
{
    // Emptied with its storage kept: <polygons> gives a list per polygon.
    if (values.GetCount() > 0)
    {
        values.Resize(1, true);
        values.RemoveLast();
    }
    OzmString why;
    if (OzmColladaReadInts(list.Text(), values, why)) return true;
    OzmString what(where);
    what += ": ";
    what += why;
    return Corrupt(what);
}

namespace {
// Where a layer's indices go while a <p> of triangles is read in pieces.
struct IndexColumn
{
    OzmColladaLayerData* mLayer;
    int mOffset;      // in the tuple
    unsigned mCount;  // the items of its source
    int mBase;        // where they start in the layer
    int mHeld;        // indices the layer held before the <p>
};

// tuples tuples of values (whole triangles) appended to the mesh: false
// when an index lies outside its points or items (what was appended is
// then taken back by the caller).
bool FillTriangles(const int* values, int tuples, int period, int vertexOffset, int material, IndexColumn* columns,
                   int layers, OzmColladaMeshData& out)
{
    // Compared as unsigned, a negative index is a huge number: -1 becomes 4294967295. One test
    // thus covers both ends of the range.
    const unsigned pointCount = unsigned(out.PointCount());
    const int first = out.mCorners.GetCount();
    int* corners = out.mCorners.Extend(tuples);
    bool outside = false;
    // Wrong indices are stored too and only noted in the flag, which keeps the loop free of exits.
    // The caller must drop everything appended when the result is false.
    for (int t = 0; t < tuples; ++t) outside |= unsigned(corners[t] = values[t * period + vertexOffset]) >= pointCount;
    for (int j = 0; j < layers; ++j)
    {
        const IndexColumn& column = columns[j];
        int* indices = column.mLayer->mIndices.Extend(tuples);
        for (int t = 0; t < tuples; ++t)
        {
            const int index = values[t * period + column.mOffset];
            outside |= unsigned(index) >= column.mCount;
            // index may still be any integer from the file, and a signed sum could overflow, which
            // is undefined; the unsigned one just wraps, and outside is already set then.
            indices[t] = int(unsigned(column.mBase) + unsigned(index));
        }
    }
    const int triangles = tuples / 3;
    int* starts = out.mPolygonStarts.Extend(triangles);
    int* materials = out.mPolygonMaterials.Extend(triangles);
    for (int i = 0; i < triangles; ++i)
    {
        // Three corners each: if the mesh held 12 corners before, triangle 1 starts at 15.
        starts[i] = first + 3 * i;
        materials[i] = material;
    }
    return !outside;
}
}  // namespace

// The <p> of a <triangles> read in pieces straight into the mesh, with no
// list of all its integers: false, with the mesh as it was, when anything
// in it is wrong (the whole list is then read again, the fault named as
// ever) or when two inputs fill one layer (their indices interleave).
bool MeshParser::StreamTriangles(OzmXmlElement list, int period, int vertexOffset, int material, int& triangles)
{
    triangles = 0;
    // Pieces of whole triangles, on the stack.
    constexpr int kRoom = 3072;
    constexpr int kMaxLayers = 8;
    // Integers per triangle. The buffer must hold at least one whole triangle, so a period above
    // 3072 / 3 = 1024 is left to the list way.
    const int width = 3 * period;
    if (width > kRoom) return false;
    IndexColumn columns[kMaxLayers];
    int layers = 0;
    for (int i = 0; i < mInputs.GetCount(); ++i)
    {
        const Input& input = mInputs.GetArray()[i];
        if (!input.mLayer) continue;
        if (layers == kMaxLayers) return false;
        for (int j = 0; j < layers; ++j)
            if (columns[j].mLayer == input.mLayer) return false;
        columns[layers++] = {input.mLayer, input.mOffset, unsigned(input.mCount), input.mBase,
                             input.mLayer->mIndices.GetCount()};
    }
    const std::string_view text = list.Text();
    const char* p = text.data();
    const char* end = p + text.size();
    const int cornersHeld = mOut.mCorners.GetCount();
    const int polygonsHeld = mOut.mPolygonStarts.GetCount();
    // Takes back what the pieces appended, by the lengths noted before the first one. The starts
    // and the materials grow together, so one length serves both. No message is given: the caller
    // reads the same <p> again as a list and reports from there.
    auto undo = [&]() {
        mOut.mCorners.Resize(cornersHeld, true);
        mOut.mPolygonStarts.Resize(polygonsHeld, true);
        mOut.mPolygonMaterials.Resize(polygonsHeld, true);
        for (int j = 0; j < layers; ++j) columns[j].mLayer->mIndices.Resize(columns[j].mHeld, true);
        triangles = 0;
        return false;
    };
    // Room once for as many corners as the text can hold (an integer and a
    // blank each at least): reserved, not touched.
    const int most = int(std::min<OzmInt64>((OzmInt64(text.size()) / 2 + 1) / period, INT_MAX / 2));
    // A text of 24 bytes with a period of 2 holds at most 13 integers, so room is made for 6
    // corners and 2 triangles.
    ReserveMore(mOut.mCorners, most);
    for (int j = 0; j < layers; ++j) ReserveMore(columns[j].mLayer->mIndices, most);
    ReserveMore(mOut.mPolygonStarts, most / 3);
    ReserveMore(mOut.mPolygonMaterials, most / 3);
    const OzmNumberListRules rules = ListRules(false);
    int values[kRoom];
    int held = 0;
    for (;;)
    {
        // Fewer integers than one triangle needs are left over from the round before, and a
        // triangle fits the buffer, so there is room for at least one more here.
        const OzmNumberList read = OzmNumberReadInts(p, end, values + held, kRoom - held, rules);
        if (read.mStop != OzmNumberList::eEnd && read.mStop != OzmNumberList::eFull) return undo();
        held += read.mCount;
        p = read.mAt;
        const int whole = held / width;
        if (whole > 0 && !FillTriangles(values, 3 * whole, period, vertexOffset, material, columns, layers, mOut))
            return undo();
        triangles += whole;
        // With a period of 5 a triangle takes 15 integers. A full buffer of 3072 makes 204
        // triangles from 3060 of them; the other 12 move to the front and the next piece is read
        // behind them. memmove is used because the two ranges may overlap.
        const int used = whole * width;
        std::memmove(values, values + used, size_t(held - used) * sizeof(int));
        held -= used;
        if (read.mStop == OzmNumberList::eEnd) break;
    }
    // Integers short of a whole triangle: the list way says which fault.
    return held == 0 ? true : undo();
}

// The tuple is as wide as the highest offset plus one, since inputs may share an offset: 0, 1 and
// 1 make a period of 2. An input without an offset counts as 0, and with several VERTEX inputs the
// last one gives vertexOffset.
bool MeshParser::ReadOffsets(OzmXmlElement primitive, int& vertexOffset, int& period, bool& hasVertex)
{
    vertexOffset = 0;
    period = 1;
    hasVertex = false;
    for (OzmXmlElement input = primitive.FirstChild("input"); input; input = input.Next("input"))
    {
        int offset = 0;
        bool bad = false;
        OzmColladaAttributeInt(input, "offset", offset, &bad);
        if (bad || offset < 0 || offset > kMaxInputOffset)
        {
            OzmString what("an <input> of <");
            what += primitive.Name();
            what += "> with a bad offset";
            return Corrupt(what);
        }
        if (offset + 1 > period) period = offset + 1;
        if (std::strcmp(OzmColladaAttr(input, "semantic"), "VERTEX") == 0)
        {
            vertexOffset = offset;
            hasVertex = true;
        }
    }
    return true;
}

// Joins points into polylines: mIndices holds their points one after the other, and mEndPoints the
// position in mIndices of each polyline's last point. The segments 0 1, 1 2 and 5 6 give the
// indices 0 1 2 5 6 and the end points 2 and 4.
bool MeshParser::ReadLines(const char* name, bool strips, OzmColladaLineData& lines)
{
    OzmString where("<p> of <");
    where += name;
    where += ">";
    for (OzmXmlElement element = mMesh.FirstChild(name); element; element = element.Next(name))
    {
        // Set as soon as the element exists, even when it holds no <p>.
        lines.mPresent = true;
        int vertexOffset = 0, period = 1;
        bool hasVertex = false;
        if (!ReadOffsets(element, vertexOffset, period, hasVertex)) return false;
        for (OzmXmlElement p = element.FirstChild("p"); p; p = p.Next("p"))
        {
            if (!ReadIntList(p, where.Buffer(), mScratch)) return false;
            const int count = mScratch.GetCount();
            if (count % period != 0)
            {
                OzmString what(where);
                what += ": its integers do not fill whole tuples of its inputs";
                return Corrupt(what);
            }
            const int points = count / period;
            if (!strips && points % 2 != 0)
            {
                OzmString what(where);
                what += ": a segment without its end";
                return Corrupt(what);
            }
            // Both start anew with each <p>, so segments are not joined across two of them, even
            // where the points meet.
            int previousEnd = -1;
            bool started = false;
            for (int i = 0; i < points; ++i)
            {
                const int index = mScratch.GetAt(i * period + vertexOffset);
                if (!CheckPoint(index, where.Buffer())) return false;
                // Even places hold the start of a segment, odd ones its end. A start that does not
                // continue the line first closes the one before it.
                if (!strips && i % 2 == 0)
                {
                    // A segment that starts where the last ended continues it.
                    if (started && index == previousEnd) continue;
                    if (lines.mIndices.GetCount() > 0 && (lines.mEndPoints.GetCount() == 0 ||
                                                          lines.mEndPoints.GetLast() != lines.mIndices.GetCount() - 1))
                        lines.mEndPoints.Add(lines.mIndices.GetCount() - 1);
                    lines.mIndices.Add(index);
                    continue;
                }
                lines.mIndices.Add(index);
                previousEnd = index;
                started = true;
            }
            // Each <p> of strips is a line of its own. The comparison with the last end point
            // keeps a <p> without points from closing the same line twice.
            if (strips && lines.mIndices.GetCount() > 0 &&
                (lines.mEndPoints.GetCount() == 0 || lines.mEndPoints.GetLast() != lines.mIndices.GetCount() - 1))
                lines.mEndPoints.Add(lines.mIndices.GetCount() - 1);
        }
    }
    // Closes the last line of the segments, which no further start has closed. For strips this was
    // done per <p>, and the test lets nothing be added again.
    if (lines.mIndices.GetCount() > 0 &&
        (lines.mEndPoints.GetCount() == 0 || lines.mEndPoints.GetLast() != lines.mIndices.GetCount() - 1))
        lines.mEndPoints.Add(lines.mIndices.GetCount() - 1);
    return true;
}

// Reads one <polygons>, <polylist> or <triangles> and appends it to the mesh. The inputs are
// resolved to layers first, then the older layers are padded, and only then corners and indices
// are added, so that corner n of the mesh matches entry n of each layer it fills. primitiveCount
// is the number of such elements in the whole mesh.
bool MeshParser::ReadPrimitive(OzmXmlElement primitive, int primitiveCount)
{
    const char* kind = primitive.Name();
    int count = 0;
    bool bad = false;
    OzmColladaAttributeInt(primitive, "count", count, &bad);
    if (bad || count < 0)
    {
        OzmString what("<");
        what += kind;
        what += "> with a count that is not a number of polygons";
        return Corrupt(what);
    }
    int material = -1;
    // The symbol is looked up only when there is a choice between several; otherwise material
    // stays -1. The first equal symbol wins, and an unknown one leaves -1 as well.
    if (mSymbols.GetCount() >= 2)
    {
        const char* symbol = OzmColladaAttr(primitive, "material");
        for (int i = 0; i < mSymbols.GetCount() && material < 0; ++i)
            if (std::strcmp(mSymbols.GetAt(i), symbol) == 0) material = i;
    }
    // Decided by the first primitive and kept for the rest, because the mapping is no longer
    // eNoMaterials after that. Two symbols with a single primitive still give eAllSame; with
    // several primitives they give eByPolygon.
    if (mOut.mMaterialMapping == OzmColladaMeshData::eNoMaterials && mSymbols.GetCount() > 0)
        mOut.mMaterialMapping = primitiveCount == 1 || mSymbols.GetCount() == 1 ? OzmColladaMeshData::eAllSame
                                                                                : OzmColladaMeshData::eByPolygon;
    if (mOut.mMaterialMapping == OzmColladaMeshData::eAllSame && material != -1) mOut.mAllSameMaterial = material;

    int vertexOffset = 0, period = 1;
    bool hasVertex = false;
    if (!ReadOffsets(primitive, vertexOffset, period, hasVertex)) return false;
    if (!hasVertex)
    {
        OzmString text("No vertices defined in mesh ");
        text += mGeometryId;
        mMessages.Error(text.Buffer());
        return false;
    }
    // The columns of the primitive before are dropped; its layers and their values stay in the
    // mesh.
    mInputs.Resize(0, true);
    for (OzmXmlElement input = primitive.FirstChild("input"); input; input = input.Next("input"))
    {
        // Copied: the next attribute read may reuse the reader's room.
        const OzmString semanticText(OzmColladaAttr(input, "semantic"));
        const char* semantic = semanticText.Buffer();
        if (std::strcmp(semantic, "VERTEX") == 0) continue;
        int offset = 0;
        // Needs no flag: ReadOffsets has already refused an offset that is unreadable or out of
        // range.
        OzmColladaAttributeInt(input, "offset", offset);
        int set = 0;
        bool badSet = false;
        OzmColladaAttributeInt(input, "set", set, &badSet);
        const OzmString urlText(OzmColladaAttr(input, "source"));
        const char* url = urlText.Buffer();
        if (badSet || set < 0 || set > kMaxLayerSet)
        {
            OzmString what("source ");
            what += OzmColladaQuoted(url);
            what += " contains bad index value.";
            return Corrupt(what);
        }
        int components = 0;
        const EOzmColladaLayerKind layerKind = OzmColladaSemanticKind(semantic, components);
        // An input of unknown semantic keeps a null layer. Its integers are passed over, but they
        // still take up room in the tuple, because ReadOffsets counted its offset.
        Input entry{offset, nullptr, 0, 0};
        if (layerKind != eOzmColladaUnknown)
        {
            bool broken = false;
            const OzmColladaSource* source = Source(OzmColladaUrlId(url), broken);
            if (broken) return false;
            if (!source)
            {
                OzmString text("source ");
                text += OzmColladaQuoted(url);
                text += " not found as <source> for <input>";
                mMessages.Error(text.Buffer());
                return false;
            }
            entry.mLayer = mOut.LayerData(layerKind, set, false);
            if (entry.mLayer->mByPoint)
            {
                // A <vertices> input of the same kind came first: this one
                // takes a layer element of its own further up.
                int free = set + 1;
                // Layers by point are made only by ReadVertices and only with the number 0. With
                // normals there, a NORMAL input of set 0 goes to layer 1.
                while (free <= kMaxLayerSet)
                {
                    bool taken = false;
                    for (int i = 0; i < mOut.mLayers.GetCount(); ++i)
                        if (mOut.mLayers.GetAt(i)->mKind == layerKind && mOut.mLayers.GetAt(i)->mLayer == free)
                            taken = mOut.mLayers.GetAt(i)->mByPoint;
                    if (!taken) break;
                    ++free;
                }
                entry.mLayer = mOut.LayerData(layerKind, free, false);
            }
            if (!AppendSource(*entry.mLayer, *source, components, entry.mBase)) return false;
            // Indices are checked against the items of this source and not against the whole
            // layer; otherwise a wrong one could reach the items of another source.
            entry.mCount = source->mCount;
        }
        mInputs.Add(entry);
    }

    // Layers this primitive does not fill take their first value.
    PadIndices(mOut.mCorners.GetCount());
    OzmString where("<p> of <");
    where += kind;
    where += ">";
    const bool triangles = std::strcmp(kind, "triangles") == 0;
    const bool polylist = std::strcmp(kind, "polylist") == 0;
    OzmArray<int> vcounts;
    if (polylist && !ReadIntList(primitive.FirstChild("vcount"), "<vcount>", vcounts)) return false;
    int polygons = 0;
    bool holes = false;
    // Runs on over all <p> of the element: each takes the next sizes from the one <vcount> list.
    int vcountAt = 0;
    for (OzmXmlElement p = primitive.FirstChild(); p; p = p.Next())
    {
        if (p.Is("ph"))
        {
            holes = true;
            continue;
        }
        if (!p.Is("p")) continue;
        // The quick way is tried first. When it refuses, it has left the mesh's contents as they
        // were, and the same <p> goes through the list below, which also words the fault.
        if (triangles)
            if (int read = 0; StreamTriangles(p, period, vertexOffset, material, read))
            {
                polygons += read;
                continue;
            }
        if (!ReadIntList(p, where.Buffer(), mScratch)) return false;
        const int integers = mScratch.GetCount();
        if (integers % period != 0)
        {
            OzmString what(where);
            what += ": its integers do not fill whole tuples of its inputs";
            return Corrupt(what);
        }
        const int tuples = integers / period;
        if (triangles && tuples % 3 != 0)
        {
            OzmString what(where);
            what += ": corners that do not make whole triangles";
            return Corrupt(what);
        }
        // Every tuple becomes a corner: room for them once.
        ReserveMore(mOut.mCorners, tuples);
        for (int i = 0; i < mInputs.GetCount(); ++i)
            if (OzmColladaLayerData* layer = mInputs.GetArray()[i].mLayer) ReserveMore(layer->mIndices, tuples);
        // Only an estimate for reserving room. In a polylist each polygon that is stored uses one
        // size and at least one corner, so the smaller of the two numbers is enough.
        const int polygonsHere = triangles  ? tuples / 3
                                 : polylist ? std::min(vcounts.GetCount() - vcountAt, tuples)
                                            : 1;
        ReserveMore(mOut.mPolygonStarts, polygonsHere);
        ReserveMore(mOut.mPolygonMaterials, polygonsHere);
        const int pointCount = mOut.PointCount();
        // The polygon sizes: three, the vcount list, or the whole <p>.
        int tuple = 0;
        while (tuple < tuples)
        {
            // What is left of the <p>: for <polygons> that is all of it, so the loop runs once.
            int size = tuples - tuple;
            if (triangles)
                size = 3;
            else if (polylist)
            {
                if (vcountAt >= vcounts.GetCount())
                {
                    OzmString what(where);
                    what += ": corners beyond those its <vcount> gives";
                    return Corrupt(what);
                }
                // Sizes of 4 and 3 over seven tuples give two polygons. A size above the tuples
                // that are left is refused, so a polygon cannot run on into the next <p>.
                size = vcounts.GetAt(vcountAt++);
                if (size < 0 || size > tuples - tuple)
                {
                    OzmString what("<vcount>: polygon size ");
                    what += size;
                    what += " is negative or beyond the corners of its <p>";
                    return Corrupt(what);
                }
            }
            // A polygon of size 0 is counted, so that the comparison with the claimed count holds,
            // but it gets no start and no material.
            ++polygons;
            if (size == 0) continue;
            mOut.mPolygonStarts.Add(mOut.mCorners.GetCount());
            mOut.mPolygonMaterials.Add(material);
            for (int corner = 0; corner < size; ++corner, ++tuple)
            {
                const int* values = mScratch.GetArray() + OzmInt64(tuple) * period;
                // The range is tested in place for speed; CheckPoint is called only for an index
                // that fails, to word the message.
                if ((values[vertexOffset] < 0 || values[vertexOffset] >= pointCount) &&
                    !CheckPoint(values[vertexOffset], where.Buffer()))
                    return false;
                mOut.mCorners.Add(values[vertexOffset]);
                for (int i = 0; i < mInputs.GetCount(); ++i)
                {
                    const Input& input = mInputs.GetArray()[i];
                    if (!input.mLayer) continue;
                    const int index = values[input.mOffset];
                    if (index < 0 || index >= input.mCount)
                    {
                        OzmString what("index ");
                        what += index;
                        what += " in ";
                        what += where;
                        what += " is outside the ";
                        what += input.mCount;
                        what += " items of its source";
                        return Corrupt(what);
                    }
                    // The index is shifted to where the items of its source start in the layer:
                    // with a base of 24, index 5 is stored as 29.
                    input.mLayer->mIndices.Add(input.mBase + index);
                }
            }
        }
    }
    if (polylist)
    {
        // Polygons of no corners need no <p>.
        while (vcountAt < vcounts.GetCount())
        {
            // After the last <p> only sizes of 0 may be left over; another size asks for corners
            // that no <p> gave.
            if (vcounts.GetAt(vcountAt) != 0)
            {
                OzmString what("<vcount>: polygon sizes beyond the corners of <");
                what += kind;
                what += ">";
                return Corrupt(what);
            }
            ++vcountAt;
            ++polygons;
        }
    }
    if (holes)
    {
        OzmString text("<ph> of <polygons> in geometry ");
        text += OzmColladaQuoted(mGeometryId);
        text += " is not supported: its holes were skipped";
        mMessages.Warning(text.Buffer());
    }
    // Only a claim above what was read is a fault; an element that holds more polygons than it
    // claims is accepted.
    if (count > polygons)
    {
        OzmString what("<");
        what += kind;
        what += "> claims ";
        what += count;
        what += " polygons and holds ";
        what += polygons;
        return Corrupt(what);
    }
    return true;
}

// Goes over the children twice: first to count the primitives, since the material mapping depends
// on their number, then to read them in document order. Strips and fans are reported once per kind
// and passed over.
bool MeshParser::ReadPrimitives()
{
    static const char* const kSkipped[] = {"tristrips", "trifans"};
    for (const char* name : kSkipped)
        if (mMesh.FirstChild(name))
        {
            OzmString text("<");
            text += name;
            text += "> in geometry ";
            text += OzmColladaQuoted(mGeometryId);
            text += " is not supported and was skipped";
            mMessages.Skipped(text.Buffer());
        }
    int primitives = 0;
    OzmInt64 countSum = 0;
    for (OzmXmlElement child = mMesh.FirstChild(); child; child = child.Next())
        if (child.Is("polygons") || child.Is("polylist") || child.Is("triangles"))
        {
            ++primitives;
            int count = 0;
            OzmColladaAttributeInt(child, "count", count);
            if (count > 0) countSum += count;
        }
    // A mesh without primitives is no error; it may consist of points or lines alone.
    if (primitives == 0) return true;
    mOut.mHasPrimitives = true;
    // An unreadable or negative count adds nothing to the sum. Primitives that claim no polygon at
    // all make the mesh fail, without a look at their <p>.
    if (countSum == 0)
    {
        OzmString text("Geometry ");
        text += OzmColladaQuoted(mGeometryId);
        text += " has primitives without polygons";
        mMessages.Error(text.Buffer());
        return false;
    }
    for (OzmXmlElement child = mMesh.FirstChild(); child; child = child.Next())
        if (child.Is("polygons") || child.Is("polylist") || child.Is("triangles"))
            if (!ReadPrimitive(child, primitives)) return false;
    // The last primitive may have added corners that some layers have no index for.
    PadIndices(mOut.mCorners.GetCount());
    return true;
}

bool MeshParser::Parse()
{
    // The points must be there before anything else, because the lines and the primitives check
    // their indices against them.
    if (!ReadVertices()) return false;
    if (!ReadLines("lines", false, mOut.mLines)) return false;
    if (!ReadLines("linestrips", true, mOut.mLineStrips)) return false;
    return ReadPrimitives();
}
}  // namespace

bool OzmColladaParseMesh(OzmXmlElement mesh, const char* geometryId, const OzmArray<const char*>& symbols,
                         OzmColladaMeshData& out, OzmColladaMessages& messages)
{
    // A null geometryId is taken as an empty text. A false result has already been reported
    // through messages, and out may then be partly filled.
    MeshParser parser(mesh, geometryId, symbols, out, messages);
    return parser.Parse();
}

// ---- Nodes ------------------------------------------------------------------------

namespace {
// Ties the name of a child of <node> to the kind of item it becomes; ParseNode goes through the
// table in order and takes the first match.
struct NodeChild
{
    OzmXmlName mName;
    OzmColladaNodeItem::EKind mKind;
};
const NodeChild kNodeChildren[] = {
    {OzmXmlName("translate"), OzmColladaNodeItem::eTranslate},
    {OzmXmlName("rotate"), OzmColladaNodeItem::eRotate},
    {OzmXmlName("scale"), OzmColladaNodeItem::eScale},
    {OzmXmlName("matrix"), OzmColladaNodeItem::eMatrix},
    {OzmXmlName("lookat"), OzmColladaNodeItem::eLookAt},
    {OzmXmlName("skew"), OzmColladaNodeItem::eSkew},
    {OzmXmlName("perspective"), OzmColladaNodeItem::ePerspective},
    {OzmXmlName("instance_geometry"), OzmColladaNodeItem::eInstanceGeometry},
    {OzmXmlName("instance_controller"), OzmColladaNodeItem::eInstanceController},
    {OzmXmlName("instance_light"), OzmColladaNodeItem::eInstanceLight},
    {OzmXmlName("instance_camera"), OzmColladaNodeItem::eInstanceCamera},
    {OzmXmlName("instance_node"), OzmColladaNodeItem::eInstanceNode},
    {OzmXmlName("node"), OzmColladaNodeItem::eNode},
    {OzmXmlName("extra"), OzmColladaNodeItem::eExtra},
    {OzmXmlName("asset"), OzmColladaNodeItem::eAsset},
    {OzmXmlName("boundingbox"), OzmColladaNodeItem::eBoundingBox},
};

const OzmXmlName kLayer("layer");
const OzmXmlName kType("type");

void ReadBindings(OzmXmlElement instance, OzmColladaNodeItem& item)
{
    const OzmXmlElement bind = instance.FirstChild("bind_material");
    OzmXmlElement technique = bind ? bind.FirstChild("technique_common") : OzmXmlElement();
    // <technique_common> is preferred; a plain <technique> is used only where the common one is
    // missing.
    if (bind && !technique) technique = bind.FirstChild("technique");
    // True even when the technique lists no material, which tells an empty binding from none at
    // all.
    item.mBindsMaterials = bool(technique);
    if (!technique) return;
    for (OzmXmlElement binding = technique.FirstChild("instance_material"); binding;
         binding = binding.Next("instance_material"))
    {
        OzmColladaBinding& out = item.mBindings.emplace_back();
        const char* target = OzmColladaAttr(binding, "target");
        const char* hash = std::strchr(target, '#');
        // "#mat1" gives "mat1". Unlike in OzmColladaUrlId, a target without '#' is taken whole.
        out.mTarget = hash ? hash + 1 : target;
        out.mSymbol = OzmColladaAttr(binding, "symbol");
    }
}

// Elements that are not understood are kept by name as items of their own, in their place among
// the others, so that the caller can see them.
void Unsupported(OzmColladaTechnique& technique, OzmXmlElement element)
{
    OzmColladaExtraItem& item = technique.mItems.emplace_back();
    item.mKind = OzmColladaExtraItem::eUnsupported;
    item.mText = element.Name();
}

// Each of the three profiles has its own form and yields visibility or target items. Another
// profile gets no items and mKnown false, though its name is stored.
void ReadTechnique(OzmXmlElement element, OzmColladaTechnique& technique)
{
    technique.mProfile = OzmColladaAttr(element, "profile");
    const char* profile = technique.mProfile.Buffer();
    technique.mKnown = true;
    if (std::strcmp(profile, "FCOLLADA") == 0)
    {
        for (OzmXmlElement child = element.FirstChild(); child; child = child.Next())
        {
            if (!child.Is("visibility"))
            {
                Unsupported(technique, child);
                continue;
            }
            OzmColladaExtraItem& item = technique.mItems.emplace_back();
            item.mKind = OzmColladaExtraItem::eVisibility;
            // The item is added even when the text holds no number; its value then keeps its
            // default.
            OzmColladaReadNumbers(child, &item.mValue, 1);
        }
    }
    else if (std::strcmp(profile, "KRT") == 0)
    {
        for (OzmXmlElement child = element.FirstChild(); child; child = child.Next())
        {
            if (!child.Is("KR_Visibility"))
            {
                Unsupported(technique, child);
                continue;
            }
            // The first value with the sid "visibility" counts, when it is
            // TRUE or FALSE.
            for (OzmXmlElement value = child.FirstChild(); value; value = value.Next())
            {
                if (std::strcmp(OzmColladaAttr(value, "sid"), "visibility") != 0) continue;
                const std::string_view token = OzmColladaFirstToken(value.Text());
                if (token == "TRUE" || token == "FALSE")
                {
                    OzmColladaExtraItem& item = technique.mItems.emplace_back();
                    item.mKind = OzmColladaExtraItem::eVisibility;
                    item.mValue = token == "TRUE" ? 1.0 : 0.0;
                }
                // The search ends at the first value with this sid, even when its token was
                // neither TRUE nor FALSE and no item was made.
                break;
            }
        }
    }
    else if (std::strcmp(profile, "OZM") == 0)
    {
        for (OzmXmlElement child = element.FirstChild(); child; child = child.Next())
        {
            if (!child.Is("target"))
            {
                Unsupported(technique, child);
                continue;
            }
            // "#id": the id after its first character.
            const std::string_view token = OzmColladaFirstToken(child.Text());
            // At least one character must follow the first, so a lone "#" adds no item. Which
            // character comes first is not checked.
            if (token.size() < 2) continue;
            OzmColladaExtraItem& item = technique.mItems.emplace_back();
            item.mKind = OzmColladaExtraItem::eTarget;
            item.mText = OzmString(token.data() + 1, token.size() - 1);
        }
    }
    else
        technique.mKnown = false;
}

// Each child element becomes one item, in document order, because the order of transforms matters
// in Collada. Nested nodes are parsed by recursion into mChildren, and their item only refers to
// them.
void ParseNode(OzmXmlElement node, OzmColladaNodeData& out, int depth, int maxDepth)
{
    using Names = OzmColladaXmlNames;
    out.mName = OzmColladaAttr(node, Names::kName);
    out.mId = OzmColladaAttr(node, Names::kId);
    out.mSid = OzmColladaAttr(node, Names::kSid);
    out.mLayer = OzmColladaAttr(node, kLayer);
    out.mLine = node.Line();
    out.mJoint = std::strcmp(OzmColladaAttr(node, kType), "JOINT") == 0;
    // Bounds the recursion against deeply nested files. The root has depth 1, so with a maxDepth
    // of 3 a node at depth 4 keeps its names and line but gets no items or children, and mCut
    // marks it.
    out.mCut = depth > maxDepth;
    if (out.mCut) return;
    for (OzmXmlElement child = node.FirstChild(); child; child = child.Next())
    {
        OzmColladaNodeItem& item = out.mItems.emplace_back();
        // A child that is not in the table keeps the kind that a new item starts with.
        for (const NodeChild& known : kNodeChildren)
            if (child.Is(known.mName))
            {
                item.mKind = known.mKind;
                break;
            }
        switch (item.mKind)
        {
        case OzmColladaNodeItem::eTranslate:
            item.mSid = OzmColladaAttr(child, Names::kSid);
            // mValueCount lets the caller tell a full transform from one whose text ran short; the
            // values that were not read keep their defaults.
            item.mValueCount = OzmColladaReadNumbers(child, item.mValues, 3);
            break;
        case OzmColladaNodeItem::eRotate:
            item.mSid = OzmColladaAttr(child, Names::kSid);
            item.mValueCount = OzmColladaReadNumbers(child, item.mValues, 4);
            break;
        case OzmColladaNodeItem::eScale:
            item.mSid = OzmColladaAttr(child, Names::kSid);
            // A missing factor must be 1, since 0 would flatten the node: "2" gives 2 1 1.
            item.mValues[0] = item.mValues[1] = item.mValues[2] = 1.0;
            item.mValueCount = OzmColladaReadNumbers(child, item.mValues, 3);
            break;
        case OzmColladaNodeItem::eMatrix:
            item.mSid = OzmColladaAttr(child, Names::kSid);
            // Steps through the diagonal 0, 5, 10 and 15, so that a short text leaves the rest of
            // a unit matrix.
            for (int k = 0; k < 16; k += 5) item.mValues[k] = 1.0;
            item.mValueCount = OzmColladaReadNumbers(child, item.mValues, 16);
            break;
        case OzmColladaNodeItem::eLookAt:
            item.mValueCount = OzmColladaReadNumbers(child, item.mValues, 9);
            break;
        case OzmColladaNodeItem::eSkew:
        case OzmColladaNodeItem::ePerspective:
            item.mName = child.Name();
            item.mSid = OzmColladaAttr(child, Names::kSid);
            break;
        case OzmColladaNodeItem::eInstanceGeometry:
        case OzmColladaNodeItem::eInstanceController:
            item.mUrl = OzmColladaAttr(child, Names::kUrl);
            ReadBindings(child, item);
            break;
        case OzmColladaNodeItem::eInstanceLight:
        case OzmColladaNodeItem::eInstanceCamera:
        case OzmColladaNodeItem::eInstanceNode:
            item.mUrl = OzmColladaAttr(child, Names::kUrl);
            break;
        case OzmColladaNodeItem::eNode:
            // An index and not a pointer, because mChildren may move its elements when a later
            // child is added. It is taken before emplace_back and so names the new element.
            item.mChild = int(out.mChildren.size());
            ParseNode(child, out.mChildren.emplace_back(), depth + 1, maxDepth);
            break;
        case OzmColladaNodeItem::eExtra:
            for (OzmXmlElement technique = child.FirstChild("technique"); technique;
                 technique = technique.Next("technique"))
                ReadTechnique(technique, item.mTechniques.emplace_back());
            break;
        case OzmColladaNodeItem::eAsset:
            break;
        case OzmColladaNodeItem::eBoundingBox:
        case OzmColladaNodeItem::eUnknown:
            item.mName = child.Name();
            break;
        }
    }
}
}  // namespace

// Gives the first <lookat> or null. The pointer leads into mItems and lasts only as long as that
// list is unchanged.
const OzmColladaNodeItem* OzmColladaNodeData::LookAt() const
{
    for (const OzmColladaNodeItem& item : mItems)
        if (item.mKind == OzmColladaNodeItem::eLookAt) return &item;
    return nullptr;
}

void OzmColladaParseNode(OzmXmlElement node, OzmColladaNodeData& out, int maxDepth)
{
    // A struct that is used again must not keep items or children of the node before, since
    // ParseNode only appends.
    out = OzmColladaNodeData();
    ParseNode(node, out, 1, maxDepth);
}

// ---- Cameras and lights ---------------------------------------------------------------

namespace {
// Each child element becomes a parameter, whatever its name. Up to three numbers are read; those
// that are missing keep their defaults.
void ReadParams(OzmXmlElement parent, std::vector<OzmColladaParam>& out)
{
    for (OzmXmlElement child = parent.FirstChild(); child; child = child.Next())
    {
        OzmColladaParam& param = out.emplace_back();
        param.mName = child.Name();
        param.mSid = OzmColladaAttr(child, "sid");
        OzmColladaReadNumbers(child, param.mValues, 3);
    }
}

// Reads two levels: a <perspective> that holds <xfov>40</xfov> becomes the group "perspective"
// with the parameter "xfov" and 40 as its first value.
void ReadGroups(OzmXmlElement parent, std::vector<OzmColladaParamGroup>& out)
{
    for (OzmXmlElement child = parent.FirstChild(); child; child = child.Next())
    {
        OzmColladaParamGroup& group = out.emplace_back();
        group.mName = child.Name();
        ReadParams(child, group.mParams);
    }
}
}  // namespace

void OzmColladaParseCamera(OzmXmlElement camera, OzmColladaCameraData& out)
{
    out = OzmColladaCameraData();
    out.mId = OzmColladaAttr(camera, "id");
    out.mName = OzmColladaAttr(camera, "name");
    const OzmXmlElement optics = camera.FirstChild("optics");
    const OzmXmlElement common = optics ? optics.FirstChild("technique_common") : OzmXmlElement();
    out.mHasOptics = bool(optics);
    out.mHasCommon = bool(common);
    // Without a common technique the other techniques are not read either; the two flags tell
    // which element was missing.
    if (!common) return;
    ReadGroups(common, out.mProjections);
    // The parameters of all techniques go into one list, whatever their profile, in document
    // order.
    for (OzmXmlElement technique = optics.FirstChild("technique"); technique; technique = technique.Next("technique"))
        ReadParams(technique, out.mTechniqueParams);
}

void OzmColladaParseLight(OzmXmlElement light, OzmColladaLightData& out)
{
    out = OzmColladaLightData();
    out.mId = OzmColladaAttr(light, "id");
    out.mName = OzmColladaAttr(light, "name");
    const OzmXmlElement common = light.FirstChild("technique_common");
    out.mHasCommon = bool(common);
    if (!common) return;
    ReadGroups(common, out.mKinds);
    // Unlike for a camera, only one profile counts, and only the first technique that has it;
    // parameters of other profiles are not kept.
    for (OzmXmlElement technique = light.FirstChild("technique"); technique; technique = technique.Next("technique"))
        if (std::strcmp(OzmColladaAttr(technique, "profile"), "VASKO") == 0)
        {
            ReadParams(technique, out.mVaskoParams);
            break;
        }
}
