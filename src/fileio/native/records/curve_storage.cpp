// Native storage of keyed curves: the key list of store versions below 4007
// and the parallel key arrays of 4007 to 4009, through the curve engine's
// bulk key access.
#include "fileio/native/records/curve_storage.h"

#include <climits>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <type_traits>

#include "animation/curve/vf_curve.h"
#include "animation/curve/vf_curve_storage.h"
#include "fileio/native/codec/io_anim_fields.h"
#include "fileio/native/codec/ozm_io.h"
#include "fileio/native/codec/ozm_io_value_decode.h"
#include "fileio/native/codec/ozm_io_value_sizes.h"
#include "fileio/read/byte_cursor.h"

namespace {

constexpr const char* kCorrupted = "Corrupted animation data.";
constexpr OzmUInt32 kTangentField = 0x7F00;
constexpr OzmUInt32 kInterpolationMask = 0xE;
constexpr OzmUInt32 kWeightedMask = OzmAnimCurveDef::eWeightedAll;
constexpr OzmUInt32 kVelocityMask = OzmAnimCurveDef::eVelocityAll;
constexpr OzmUInt32 kThirdWeights = 3333u | (3333u << 16);

OzmUInt32 FloatBits(float x)
{
    return __builtin_bit_cast(OzmUInt32, x);
}

float BitsFloat(OzmUInt32 x)
{
    return __builtin_bit_cast(float, x);
}

int Half(OzmUInt32 word, int high)
{
    return OzmInt16(high ? (word >> 16) : (word & 0xFFFF));
}

void SetHalf(OzmUInt32& word, int high, OzmInt16 x)
{
    OzmUInt32 bits = OzmUInt16(x);
    word = high ? ((word & 0xFFFFu) | (bits << 16)) : ((word & 0xFFFF0000u) | bits);
}

// In single precision, as the key weights are kept: 0 gives 1, 1.5 gives 9899.
OzmInt16 WeightToShort(double weight)
{
    float w = float(weight);
    if (!(w >= 0.00010001f)) w = 0.00010001f;  // NaN too
    if (w > 0.99f) w = 0.99f;
    return OzmInt16(w * 9999.0f);
}

char ExtrapolationChar(int mode, int version)
{
    switch (mode)
    {
    case VFCurve::eConstant:
        return 'C';
    case VFCurve::eRepetition:
        return 'R';
    case VFCurve::eMirrorRepetition:
        return 'M';
    case VFCurve::eKeepSlope:
        return 'K';
    case VFCurve::eCumulativeRepetition:
        return version >= 4009 ? 'A' : 'C';
    default:
        return '0';
    }
}

int ExtrapolationMode(char c)
{
    switch (c)
    {
    case 'C':
        return VFCurve::eConstant;
    case 'R':
        return VFCurve::eRepetition;
    case 'M':
        return VFCurve::eMirrorRepetition;
    case 'K':
        return VFCurve::eKeepSlope;
    case 'A':
        return VFCurve::eCumulativeRepetition;
    default:
        return 0;
    }
}

bool IsExtrapolationStored(int mode, int count)
{
    return mode != 0 && !(mode == VFCurve::eConstant && count == 0);
}

template <class T>
using Scratch = VFCurveScratch<T>;

// Comment text of the ASCII form, written out whenever it passes 2048
// characters so that no comment line grows without bound.
class CommentText
{
public:
    explicit CommentText(OzmIO& file) : mFile(file), mLength(0) { mText[0] = 0; }
    void Append(const char* s)
    {
        size_t n = std::strlen(s);
        if (n >= sizeof mText) n = sizeof mText - 1;
        if (mLength + n >= sizeof mText) Flush();
        std::memcpy(mText + mLength, s, n);
        mLength += n;
        mText[mLength] = 0;
        if (mLength > 2048) Flush();
    }
    void AppendNumber(const char* label, double x)
    {
        char buffer[64];
        std::snprintf(buffer, sizeof buffer, "%s%g", label, x);
        Append(buffer);
    }
    void DropLast()
    {
        if (mLength > 0) mText[--mLength] = 0;
    }
    void Flush()
    {
        if (mLength == 0) return;
        mFile.WriteComment(mText);
        mLength = 0;
        mText[0] = 0;
    }

private:
    OzmIO& mFile;
    size_t mLength;
    char mText[4096];
};

void AppendFlagWords(CommentText& text, OzmUInt32 flags)
{
    using D = OzmAnimCurveDef;
    if (flags & D::eInterpolationConstant) text.Append("Constant|");
    if (flags & D::eInterpolationLinear) text.Append("Linear|");
    if (flags & D::eInterpolationCubic) text.Append("Cubic|");
    if (flags & D::eInterpolationConstant)
        text.Append((flags & D::eConstantNext) ? "ConstantNext|" : "ConstantStandard|");
    if (flags & D::eInterpolationCubic)
    {
        if (flags & D::eTangentAuto) text.Append("TangeantAuto|");
        if (flags & D::eTangentTCB) text.Append("TangeantTCB|");
        if (flags & D::eTangentUser) text.Append("TangeantUser|");
        if (flags & D::eTangentGenericBreak) text.Append("GenericBreak|");
        if (flags & D::eTangentGenericClamp) text.Append("GenericClamp|");
        if (flags & D::eTangentGenericTimeIndependent) text.Append("GenericTimeIndependent|");
        if ((flags & D::eTangentGenericClampProgressive) == D::eTangentGenericClampProgressive)
            text.Append("GenericClampProgressive|");
        if (flags & D::eTangentShowLeft) text.Append("TangeantShowLeft|");
        if (flags & D::eTangentShowRight) text.Append("TangeantShowRight|");
    }
    if (flags & D::eWeightedRight) text.Append("WeightedRight|");
    if (flags & D::eWeightedNextLeft) text.Append("WeightedNextLeft|");
    if (flags & D::eVelocityRight) text.Append("VelocityRight|");
    if (flags & D::eVelocityNextLeft) text.Append("VelocityNextLeft|");
    if (flags & 0x00020000u) text.Append("SelectLeft|");
    if (flags & 0x00040000u) text.Append("SelectRight|");
    if (flags & 0x00080000u) text.Append("Marked4Manipulation|");
}

void AppendDataWords(CommentText& text, OzmUInt32 flags, const OzmUInt32* w)
{
    if (flags & OzmAnimCurveDef::eTangentTCB)
    {
        text.AppendNumber("TCBTension:", BitsFloat(w[0]));
        text.AppendNumber(", TCBContinuity:", BitsFloat(w[1]));
        text.AppendNumber(", TCBBias:", BitsFloat(w[2]));
    }
    else if (flags & OzmAnimCurveDef::eTangentAuto)
    {
        text.AppendNumber("RightAuto:", BitsFloat(w[0]));
        text.AppendNumber(", NextLeftAuto:", BitsFloat(w[1]));
    }
    else
    {
        text.AppendNumber("RightSlope:", BitsFloat(w[0]));
        text.AppendNumber(", NextLeftSlope:", BitsFloat(w[1]));
        text.AppendNumber(", RightWeight:", Half(w[2], 0) / 9999.0);
        text.AppendNumber(", NextLeftWeight:", Half(w[2], 1) / 9999.0);
        text.AppendNumber(", RightVelocity:", Half(w[3], 0) / 9999.0);
        text.AppendNumber(", NextLeftVelocity:", Half(w[3], 1) / 9999.0);
    }
}

// The values of a key list in order, one by one through the codec: a text
// file, and times stored as seconds.
class KeyListFieldValues
{
public:
    explicit KeyListFieldValues(OzmIO& file) : mFile(file) {}
    void Time(OzmInt64 ticks) { mFile.WriteValueTime(OzmTime(ticks)); }
    void Double(double x) { mFile.WriteValueDouble(x); }
    void Char(char c) { mFile.WriteValueChar(c); }

private:
    OzmIO& mFile;
};

// OzmTime::ToLegacyTicks, the common times (0 to about 4.7 hours) by one
// division (see FromLegacyTicks below).
OzmInt64 ToLegacyTicks(OzmInt64 ticks)
{
    constexpr OzmUInt64 kExactBelow = 2390000000000ULL;  // ticks * 7697693 stays in 64 bits
    if (OzmUInt64(ticks) < kExactBelow) return OzmInt64(OzmUInt64(ticks) * 7697693u / 23520u);
    return OzmTime::ToLegacyTicks(ticks);
}

// The binary values of one key, stored in place into the room the gathered
// buffer made for the whole key. A local of the key loop, so that its cursor
// and count stay in registers.
struct KeyBytes
{
    unsigned char* mAt;
    int mCount;
    bool mSwap;
    bool mConvert;

    void Time(OzmInt64 ticks)
    {
        if (mConvert) ticks = ToLegacyTicks(ticks);
        Put8('L', &ticks);
    }
    void Double(double x) { Put8('D', &x); }
    void Char(char c)
    {
        mAt[0] = 'C';
        mAt[1] = (unsigned char)c;
        mAt += 2;
        ++mCount;
    }
    void Put8(char code, const void* value)
    {
        mAt[0] = (unsigned char)code;
        std::memcpy(mAt + 1, value, 8);
        if (mSwap) OzmSwapBytes(mAt + 1, 8);
        mAt += 9;
        ++mCount;
    }
};

// The values of a key list gathered in their binary form and written in
// pieces: a codec call per value would cost more than the keys themselves.
class KeyListGatheredValues
{
public:
    explicit KeyListGatheredValues(OzmIO& file)
        : mFile(file), mSwap(file.IsBigEndian()), mConvert(file.NeedsTimeConversion())
    {}
    KeyListGatheredValues(const KeyListGatheredValues&) = delete;
    KeyListGatheredValues& operator=(const KeyListGatheredValues&) = delete;

    // The longest key: six numbers (time, value, two slopes, two weights)
    // and four characters (interpolation, tangent, weights, clamp).
    static constexpr size_t kMaxKeyBytes = 6 * 9 + 4 * 2;
    static constexpr size_t kTimeAndValueBytes = 2 * 9;

    KeyBytes BeginKey()
    {
        if (mUsed + kMaxKeyBytes > sizeof mBuffer) Flush();
        return KeyBytes{mBuffer + mUsed, 0, mSwap, mConvert};
    }
    // Values of the file's form stored at another place.
    KeyBytes Detached(unsigned char* at) const { return KeyBytes{at, 0, mSwap, mConvert}; }
    // Room for keys of up to bytes in all, written at the place returned
    // and then counted by Wrote.
    unsigned char* Room(size_t bytes)
    {
        if (mUsed + bytes > sizeof mBuffer) Flush();
        return mBuffer + mUsed;
    }
    void Wrote(const unsigned char* end, int values)
    {
        mUsed = size_t(end - mBuffer);
        mCount += values;
    }
    void EndKey(const KeyBytes& key)
    {
        mUsed = size_t(key.mAt - mBuffer);
        mCount += key.mCount;
    }
    void Flush()
    {
        if (mUsed > 0) mFile.WriteEncodedValues(mBuffer, mUsed, mCount);
        mUsed = 0;
        mCount = 0;
    }

private:
    OzmIO& mFile;
    bool mSwap;
    bool mConvert;
    size_t mUsed = 0;
    int mCount = 0;
    unsigned char mBuffer[8192];
};

template <class Out>
void WriteWeightGroup(Out& out, OzmUInt32 flags, const OzmUInt32* w)
{
    bool right = flags & OzmAnimCurveDef::eWeightedRight;
    bool left = flags & OzmAnimCurveDef::eWeightedNextLeft;
    out.Char(right && left ? 'a' : right ? 'r' : left ? 'l' : 'n');
    if (right) out.Double(Half(w[2], 0) / 9999.0);
    if (left) out.Double(Half(w[2], 1) / 9999.0);
}

// A key of the key list while it is parsed.
struct ParsedKey
{
    OzmInt64 mTime = 0;
    float mValue = 0.0f;
    OzmUInt32 mFlags = 0;
    OzmUInt32 mData[4] = {0, kThirdWeights, 0, 0};
    char mFirst = 0;
    bool mBad = false;

    void Reset()
    {
        *this = ParsedKey();
        mData[1] = 0;
        mData[2] = kThirdWeights;
    }
    bool IsCubic() const { return mFlags & OzmAnimCurveDef::eInterpolationCubic; }
    void SetInterpolation(OzmUInt32 bits)
    {
        if (bits == OzmAnimCurveDef::eInterpolationCubic && !IsCubic())
        {
            mData[2] = kThirdWeights;
            mData[3] = 0;
            mFlags &= ~(kWeightedMask | kVelocityMask);
        }
        mFlags = (mFlags & ~kInterpolationMask) | bits;
    }
    void SetTangent(OzmUInt32 mode) { mFlags = (mFlags & ~kTangentField) | mode; }
    float Word(int i) const { return BitsFloat(mData[i]); }
    void SetWord(int i, float x) { mData[i] = FloatBits(x); }
};

// Keys the key list goes through the engine with at once.
constexpr int kKeyChunk = 64;

// ---------------------------------------------------------------------------
// Store

// The values of a key after its time and value: interpolation and tangent.
// From store version 4005 they depend on the key's attribute alone; keys
// below it need their neighbours' tangents, asked of the curve.
template <class Out>
void StoreKeyTail(Out& out, const VFCurve& curve, int i, int count, OzmUInt32 flags, const OzmUInt32* w,
                  OzmUInt32 previousWord1, int version)
{
    using D = OzmAnimCurveDef;
    if (flags & D::eInterpolationConstant)
    {
        out.Char('C');
        out.Char((flags & D::eConstantNext) ? 'n' : 's');
        return;
    }
    if (flags & D::eInterpolationLinear)
    {
        out.Char('L');
        return;
    }
    if (!(flags & D::eInterpolationCubic)) return;
    out.Char('U');
    OzmUInt32 mode = flags & 0x0F00;
    if (mode == D::eTangentUser || mode == D::eTangentBreak)
    {
        out.Char(mode == D::eTangentUser ? 's' : 'b');
        out.Double(BitsFloat(w[0]));
        out.Double(BitsFloat(w[1]));
        WriteWeightGroup(out, flags, w);
    }
    else if (mode == D::eTangentTCB)
    {
        out.Char('t');
        for (int k = 0; k < 3; ++k) out.Double(BitsFloat(w[k]));
    }
    else if (mode == D::eTangentAuto || mode == D::eTangentAutoBreak)
    {
        float rightAuto = BitsFloat(w[0]);
        float nextLeftAuto = BitsFloat(w[1]);
        if (version >= 4005)
        {
            if (rightAuto == 0.0f && nextLeftAuto == 0.0f)
            {
                out.Char('a');
            }
            else
            {
                out.Char(mode == D::eTangentAuto ? 'p' : 'q');
                out.Double(rightAuto);
                out.Double(nextLeftAuto);
                WriteWeightGroup(out, flags, w);
            }
            char clamp = 'n';
            bool clampBit = flags & D::eTangentGenericClamp;
            bool timeBit = flags & D::eTangentGenericTimeIndependent;
            if (version >= 4006 && clampBit && timeBit)
                clamp = 'b';
            else if (clampBit)
                clamp = 'c';
            else if (version >= 4006 && timeBit)
                clamp = 'i';
            out.Char(clamp);
        }
        else
        {
            bool previousFlat = i > 0 && BitsFloat(previousWord1) == 0.0f;
            bool flat = (i == 0 && rightAuto == 0.0f) || (i > 0 && previousFlat && rightAuto == 0.0f);
            bool hasNext = i + 1 < count;
            if (flat)
            {
                OzmUInt32 nextFlags = hasNext ? curve.KeyGetFlags(i + 1) : 0;
                if (hasNext && (nextFlags & D::eInterpolationCubic) && (nextFlags & D::eTangentUser))
                {
                    out.Char('d');
                    out.Double(curve.KeyGetLeftDerivative(i + 1));
                    WriteWeightGroup(out, flags, w);
                }
                else
                {
                    out.Char('a');
                }
            }
            else
            {
                out.Char((flags & D::eTangentGenericBreak) ? 'b' : 's');
                out.Double(curve.KeyGetRightDerivative(i));
                out.Double(hasNext ? curve.KeyGetLeftDerivative(i + 1) : 0.0f);
                WriteWeightGroup(out, flags, w);
            }
        }
    }
}

template <class Out>
void StoreListKey(Out& out, const VFCurve& curve, int i, int count, OzmInt64 time, float value, OzmUInt32 flags,
                  const OzmUInt32* w, OzmUInt32 previousWord1, int version)
{
    out.Time(time);
    out.Double(double(value));
    StoreKeyTail(out, curve, i, count, flags, w, previousWord1, version);
}

// Calls each(index, time, value, flags, words, previous key's word 1) for
// every key in order, the keys coming from the curve a chunk at a time.
template <class EachKey>
void ForEachListKey(const VFCurve& curve, EachKey&& each)
{
    const int count = curve.KeyGetCount();
    OzmInt64 times[kKeyChunk];
    float values[kKeyChunk];
    OzmUInt32 flags[kKeyChunk];
    OzmUInt32 words[kKeyChunk * 4];
    OzmUInt32 lastWord1 = 0;
    for (int first = 0; first < count; first += kKeyChunk)
    {
        const int n = count - first < kKeyChunk ? count - first : kKeyChunk;
        curve.KeysGet(first, n, times, values, flags, words);
        for (int j = 0; j < n; ++j)
        {
            const OzmUInt32* w = words + j * 4;
            each(first + j, times[j], values[j], flags[j], w, lastWord1);
            lastWord1 = w[1];
        }
    }
}

// A binary key list from store version 4005, where a key's tail depends on
// its attribute alone: the tail is encoded again only when the attribute's
// content changes, and each key adds its time and value to a copy of it,
// the keys read once from the curve's own records.
void StoreKeyListByAttributes(const VFCurve& curve, KeyListGatheredValues& out, int version)
{
    constexpr size_t kTailBytes = KeyListGatheredValues::kMaxKeyBytes - KeyListGatheredValues::kTimeAndValueBytes;
    static constexpr OzmUInt32 kNoWords[4] = {};
    unsigned char tail[kTailBytes] = {};
    KeyBytes tailEnd{tail, 0, false, false};
    size_t tailSize = 0;
    const VFCurveKeyAttr* tailAttr = nullptr;
    OzmUInt32 tailFlags = 0;
    OzmUInt32 tailWords[4] = {};
    bool haveTail = false;
    const int count = curve.KeyGetCount();
    curve.ForEachKeyRecord(0, count, [&](const VFCurveKeyRecord* records, int n) {
        for (const VFCurveKeyRecord *r = records, *stop = records + n; r != stop;)
        {
            const VFCurveKeyAttr* a = r->mAttr;
            if (!haveTail || a != tailAttr)
            {
                const OzmUInt32 flags = a ? a->mFlags : 0;
                const OzmUInt32* words = a ? a->mData : kNoWords;
                if (!haveTail || flags != tailFlags || std::memcmp(words, tailWords, sizeof tailWords) != 0)
                {
                    tailEnd = out.Detached(tail);
                    StoreKeyTail(tailEnd, curve, 0, count, flags, words, 0, version);
                    tailSize = size_t(tailEnd.mAt - tail);
                    tailFlags = flags;
                    std::memcpy(tailWords, words, sizeof tailWords);
                    haveTail = true;
                }
                tailAttr = a;
            }
            // The keys from here sharing this record, written at once.
            const VFCurveKeyRecord* end = r + 1;
            while (end != stop && end->mAttr == a) ++end;
            const int keys = int(end - r);
            KeyBytes key = out.Detached(out.Room(size_t(keys) * KeyListGatheredValues::kMaxKeyBytes));
            for (; r != end; ++r)
            {
                key.Time(r->mTime);
                key.Double(double(r->mValue));
                // The room made for the key holds the longest tail: a copy
                // of fixed size is a few moves, its unused end overwritten
                // by the next key.
                std::memcpy(key.mAt, tail, sizeof tail);
                key.mAt += tailSize;
            }
            out.Wrote(key.mAt, keys * (2 + tailEnd.mCount));
        }
    });
    out.Flush();
}

void StoreKeyList(const VFCurve& curve, OzmIO& file, int version)
{
    const int count = curve.KeyGetCount();
    file.BeginFieldWrite("Key");
    int section = file.GetCurrentSectionVersion();
    if (section == 0) section = file.GetFileVersion();
    if (file.IsBinary() && section > 2000)
    {
        KeyListGatheredValues out(file);
        if (version >= 4005)
        {
            StoreKeyListByAttributes(curve, out, version);
            file.EndFieldWrite();
            return;
        }
        ForEachListKey(curve, [&](int i, OzmInt64 time, float value, OzmUInt32 flags, const OzmUInt32* w,
                                  OzmUInt32 previousWord1) {
            KeyBytes key = out.BeginKey();
            StoreListKey(key, curve, i, count, time, value, flags, w, previousWord1, version);
            out.EndKey(key);
        });
        out.Flush();
    }
    else
    {
        KeyListFieldValues out(file);
        ForEachListKey(curve, [&](int i, OzmInt64 time, float value, OzmUInt32 flags, const OzmUInt32* w,
                                  OzmUInt32 previousWord1) {
            StoreListKey(out, curve, i, count, time, value, flags, w, previousWord1, version);
        });
    }
    file.EndFieldWrite();
}

void StoreKeyArrays(const VFCurve& curve, OzmIO& file, int version)
{
    const int count = curve.KeyGetCount();
    bool binary = file.IsBinary();
    bool wordsAsInts = !binary && version != 4007;
    bool convert = file.NeedsTimeConversion();

    Scratch<OzmInt64> times;
    Scratch<float> values;
    if (!times.Resize(count, false) || !values.Resize(count, false)) return;
    curve.KeysGet(0, count, times.Data(), values.Data(), nullptr, nullptr);
    if (convert)
    {
        OzmInt64* t = times.Data();
        for (int i = 0; i < count; ++i) t[i] = OzmTime::ToLegacyTicks(t[i]);
    }
    file.BeginFieldWrite("KeyTime");
    file.WriteArrayInt64(count, times.Data());
    file.EndFieldWrite();
    file.BeginFieldWrite("KeyValueFloat");
    file.WriteArrayFloat(count, values.Data());
    file.EndFieldWrite();
    values.Resize(0);
    times.Resize(0);

    const int runs = curve.KeyAttrRunCount();
    Scratch<OzmUInt32> flags, words, counts;
    if (!flags.Resize(runs, false) || !words.Resize(runs * 4, false) || !counts.Resize(runs, false)) return;
    curve.KeysGetAttrRuns(flags.Data(), words.Data(), counts.Data());

    if (!binary)
    {
        CommentText text(file);
        text.Append("KeyAttrFlags");
        text.Append(": ");
        for (int j = 0; j < runs; ++j)
        {
            AppendFlagWords(text, flags.Data()[j]);
            text.DropLast();
            if (j + 1 < runs) text.Append(", ");
        }
        text.Flush();
    }
    file.BeginFieldWrite("KeyAttrFlags");
    file.WriteArrayUInt(runs, flags.Data());
    file.EndFieldWrite();

    if (wordsAsInts)
    {
        CommentText text(file);
        text.Append("KeyAttrDataFloat");
        text.Append(": ");
        for (int j = 0; j < runs; ++j)
        {
            AppendDataWords(text, flags.Data()[j], words.Data() + j * 4);
            if (j + 1 < runs) text.Append("; ");
        }
        text.Flush();
    }
    file.BeginFieldWrite("KeyAttrDataFloat");
    if (wordsAsInts)
        file.WriteArrayInt(runs * 4, reinterpret_cast<const int*>(words.Data()));
    else
        file.WriteArrayFloat(runs * 4, reinterpret_cast<const float*>(words.Data()));
    file.EndFieldWrite();

    file.BeginFieldWrite("KeyAttrRefCount");
    file.WriteArrayUInt(runs, counts.Data());
    file.EndFieldWrite();
}

// ---------------------------------------------------------------------------
// Retrieve

void RetrieveExtrapolation(VFCurve& curve, OzmIOAnimFields& fields)
{
    OzmIO& file = fields.IO();
    const char* names[2] = {"Pre-Extrapolation", "Post-Extrapolation"};
    for (int s = 0; s < 2; ++s)
    {
        if (!file.BeginFieldRead(names[s])) continue;
        if (file.BeginBlockRead())
        {
            int mode = ExtrapolationMode(fields.ReadFieldChar("Type", '0'));
            int count = fields.ReadFieldInt("Repetition", 0);
            if (s == 0)
            {
                curve.SetPreExtrapolation(mode);
                curve.SetPreExtrapolationCount(count);
            }
            else
            {
                curve.SetPostExtrapolation(mode);
                curve.SetPostExtrapolationCount(count);
            }
            file.EndBlockRead();
        }
        file.EndFieldRead();
    }
}

// Conversion of the tangent forms older than store version 4000 once the
// whole curve is known. Every key of a key list has its attribute.
void ConvertOldestTangents(VFCurve& curve)
{
    using D = OzmAnimCurveDef;
    const int last = curve.KeyGetCount() - 1;
    auto flagsAt = [&](int k) { return curve.KeyGetFlags(k); };
    auto mode = [&](int k) { return flagsAt(k) & 0x0F00u; };
    auto isCubic = [&](int k) { return (flagsAt(k) & D::eInterpolationCubic) != 0; };
    auto value = [&](int k) { return curve.KeyGetValue(k); };
    auto setUser = [&](int k, OzmUInt32 tangent, float right, float nextLeft) {
        const VFCurveKey key = curve.KeyGet(k);
        OzmUInt32 data[4] = {FloatBits(right), FloatBits(nextLeft), key.mData[2], key.mData[3]};
        OzmUInt32 flags = key.mFlags;
        if (!(flags & D::eInterpolationCubic))
        {
            flags &= ~(kWeightedMask | kVelocityMask);
            data[2] = kThirdWeights;
            data[3] = 0;
        }
        flags = (flags & ~(kTangentField | kInterpolationMask)) | D::eInterpolationCubic | tangent;
        curve.KeySetAttr(k, flags, data);
    };
    auto seconds = [&](int a, int b) {
        return VFCurveTickSpan(curve.KeyGetTime(a).Get(), curve.KeyGetTime(b).Get()) * VFCurve::kSecondsPerTick;
    };

    // 1. The last key becomes cubic auto.
    {
        const VFCurveKey key = curve.KeyGet(last);
        setUser(last, D::eTangentAuto, BitsFloat(key.mData[0]), BitsFloat(key.mData[1]));
    }
    // 2. Downwards.
    for (int k = last; k >= 1; --k)
    {
        float slope = k < last ? curve.KeyGetRightDerivative(k + 1) : 0.0f;
        if (k + 1 == last)
        {
            double dt = seconds(k, k + 1);
            if (dt > 0.0) slope = float((value(k + 1) - value(k)) / dt);
        }
        int p = k - 1;
        bool prevTcb = isCubic(p) && mode(p) == D::eTangentTCB;
        bool prevUser = isCubic(p) && (mode(p) == D::eTangentUser || mode(p) == D::eTangentBreak);
        bool prevConstant = (flagsAt(p) & D::eInterpolationConstant) != 0;
        if (isCubic(k) && (flagsAt(k) & 0x0F00u) == D::eTangentUser && prevTcb)
        {
            setUser(k, D::eTangentBreak, curve.KeyGetDataFloat(k, 0), curve.KeyGetDataFloat(k, 1));
        }
        else if ((flagsAt(k) & D::eInterpolationLinear) && prevTcb)
        {
            float d = curve.KeyGetRightDerivative(k);
            setUser(k, D::eTangentBreak, d, d);
        }
        else if (isCubic(k) && mode(k) == D::eTangentAuto)
        {
            if (prevUser)
            {
                setUser(k, D::eTangentUser, curve.KeyGetDataFloat(p, 1), slope);
            }
            else if (prevTcb)
            {
                const VFCurveKey previous = curve.KeyGet(p);
                OzmUInt32 data[4] = {previous.mData[0], previous.mData[1], previous.mData[2], 0};
                curve.KeySetAttr(k, (flagsAt(k) & ~kTangentField) | D::eTangentTCB, data);
                if (k < last) setUser(k, D::eTangentUser, curve.KeyGetLeftDerivative(k + 1), slope);
            }
            else if (prevConstant)
            {
                setUser(k, D::eTangentUser, 0.0f, slope);
            }
        }
    }
    // 3. Upwards: an auto key followed by a key that is not auto.
    for (int k = 1; k <= last; ++k)
    {
        bool prevAuto = isCubic(k - 1) && mode(k - 1) == D::eTangentAuto && !(flagsAt(k - 1) & 0x0800u);
        bool thisAuto = isCubic(k) && mode(k) == D::eTangentAuto;
        if (prevAuto && !thisAuto)
            setUser(k - 1, D::eTangentUser, curve.KeyGetRightDerivative(k - 1), curve.KeyGetRightDerivative(k));
    }
    // 4. Downwards: a TCB key after a user key.
    for (int k = last; k >= 1; --k)
    {
        bool tcb = isCubic(k) && mode(k) == D::eTangentTCB;
        bool prevUser = isCubic(k - 1) && (mode(k - 1) == D::eTangentUser || mode(k - 1) == D::eTangentBreak);
        if (!tcb || !prevUser) continue;
        float left = 0.0f;
        if (k + 1 <= last && isCubic(k + 1) && mode(k + 1) == D::eTangentTCB)
        {
            left = curve.KeyGetLeftDerivative(k + 1);
        }
        else if (k + 1 <= last)
        {
            double t = curve.KeyGetDataFloat(k, 0), c = curve.KeyGetDataFloat(k, 1), b = curve.KeyGetDataFloat(k, 2);
            double dt1 = seconds(k, k + 1);
            double a1 = dt1 > 0.0 ? (b + 1) * (1 - c) * (value(k + 1) - value(k)) / dt1 : 0.0;
            if (k + 2 <= last)
            {
                double dt2 = seconds(k + 1, k + 2);
                double a2 = dt2 > 0.0 ? (c + 1) * (1 - b) * (value(k + 2) - value(k + 1)) / dt2 : 0.0;
                left = float((1 - t) * 0.5 * (a1 + a2));
            }
            else
            {
                left = float((1 - t) * a1);
            }
        }
        setUser(k, D::eTangentBreak, curve.KeyGetRightDerivative(k), left);
    }
}

// The values of a key list read one by one through the codec.
class KeyListFieldReader
{
public:
    static constexpr bool kInPlace = false;
    explicit KeyListFieldReader(OzmIO& file) : mFile(file) {}
    int Remaining() { return mFile.GetRemainingValueCount(); }
    char NextType() { return mFile.GetNextValueType(); }
    OzmInt64 Time() { return mFile.ReadValueTime().Get(); }
    double Double() { return mFile.ReadValueDouble(); }
    char Char() { return mFile.ReadValueChar(); }

private:
    OzmIO& mFile;
};

// OzmTime::FromLegacyTicks, the common times (0 to about 4.7 hours) by one
// division: there the whole seconds drop out, a legacy second being exactly
// 1000 * 46186158 legacy ticks and a second 1000 * 141120 ticks.
OzmInt64 FromLegacyTicks(OzmInt64 legacyTicks)
{
    constexpr OzmUInt64 kExactBelow = 780000000000000ULL;  // (x + 164) * 23520 stays in 64 bits
    if (OzmUInt64(legacyTicks) < kExactBelow) return OzmInt64((OzmUInt64(legacyTicks) + 164) * 23520u / 7697693u);
    return OzmTime::FromLegacyTicks(legacyTicks);
}

// The binary values of a key list parsed in place, each read answering as
// the codec's would: a call per value would cost more than the keys. Only
// for a list whose values all have a fixed size and lie whole within it:
// the simple keys check their own bytes as they are taken, and the values
// left are checked (Fits) once before any other read, and at the end. A
// list that fails is parsed again through the codec.
class KeyListEncodedValues
{
public:
    KeyListEncodedValues(const unsigned char* at, size_t size, int count, bool bigEndian, bool convert)
        : mAt(at), mEnd(at + size), mLeft(count), mBig(bigEndian), mConvert(convert)
    {}
    // Whether the values not taken yet are all of a fixed size and lie
    // whole within the list (those taken did): checked once.
    bool RestFits()
    {
        if (mChecked == 0) mChecked = Fits(mAt, size_t(mEnd - mAt), mLeft) ? 1 : 2;
        return mChecked == 1;
    }
    // Whether each of count values at at is of a fixed size and lies whole
    // within the size bytes.
    static bool Fits(const unsigned char* at, size_t size, int count)
    {
        size_t left = size;
        for (int i = 0; i < count;)
        {
            if (left == 0) return false;
            // The five values of an auto key (a time, a value and three
            // characters) at once.
            if (count - i >= 5 && left >= 24 && at[0] == 'L' && at[9] == 'D' && at[18] == 'C' && at[20] == 'C' &&
                at[22] == 'C')
            {
                at += 24;
                left -= 24;
                i += 5;
                continue;
            }
            // A width of 0 wraps to the largest size: one test for both.
            const size_t width = kOzmIOFixedValueSize.mOf[*at];
            if (width - 1 >= left) return false;
            at += width;
            left -= width;
            ++i;
        }
        return true;
    }
    static constexpr bool kInPlace = true;
    int Remaining() const { return mLeft; }
    char NextType() const { return mLeft > 0 && mAt < mEnd ? char(mAt[0]) : 'S'; }
    // A key at the cursor made of a tick count, a double and the characters
    // 'L' (linear) or 'U', 'a' and a clamp character (auto without slopes):
    // its time and value read as Time and Double read them, kind 'L' or 'U'
    // and the clamp character; false, nothing taken, for any other key.
    bool TakeSimpleKey(OzmInt64& time, float& value, char& kind, char& clamp)
    {
        // Every value lies whole within the list: the codes tell how far
        // each reaches.
        const unsigned char* p = mAt;
        const size_t bytes = size_t(mEnd - p);
        if (mLeft < 3 || bytes < 20 || p[0] != 'L' || p[9] != 'D' || p[18] != 'C') return false;
        int values = 3;
        if (p[19] == 'U' && mLeft >= 5 && bytes >= 24 && p[20] == 'C' && p[21] == 'a' && p[22] == 'C')
        {
            clamp = char(p[23]);
            values = 5;
        }
        else if (p[19] != 'L')
        {
            return false;
        }
        kind = char(p[19]);
        const OzmInt64 ticks = OzmLoad<OzmInt64>(p + 1, mBig);
        time = mConvert ? FromLegacyTicks(ticks) : ticks;
        value = float(OzmIOCleanDouble(OzmLoad<double>(p + 10, mBig)));
        mAt += 18 + 2 * (values - 2);
        mLeft -= values;
        return true;
    }
    // Like keys at the cursor, as TakeSimpleKey reads them: up to max keys
    // all linear or all auto with one clamp character, taken at once.
    // Returns how many (0 when the next key is no simple one), with the
    // first one's bytes and the bytes from one to the next.
    int TakeSimpleRun(int max, const unsigned char*& first, int& stride, char& kind, char& clamp)
    {
        const unsigned char* p = mAt;
        const size_t bytes = size_t(mEnd - p);
        if (max < 1 || mLeft < 3 || bytes < 20 || p[0] != 'L' || p[9] != 'D' || p[18] != 'C') return 0;
        int values = 3;
        if (p[19] == 'U' && mLeft >= 5 && bytes >= 24 && p[20] == 'C' && p[21] == 'a' && p[22] == 'C')
        {
            clamp = char(p[23]);
            values = 5;
        }
        else if (p[19] != 'L')
        {
            return 0;
        }
        kind = char(p[19]);
        stride = 18 + 2 * (values - 2);
        // Each further key matches the first in its codes and characters,
        // and lies whole within the list.
        int most = mLeft / values;
        if (size_t(most) > bytes / size_t(stride)) most = int(bytes / size_t(stride));
        if (most > max) most = max;
        int m = 1;
        const OzmUInt16 head = Bytes<OzmUInt16>(p + 18);
        if (values == 5)
        {
            const OzmUInt32 tail = Bytes<OzmUInt32>(p + 20);
            for (const unsigned char* q = p + stride; m < most; q += stride, ++m)
                if (q[0] != 'L' || q[9] != 'D' || Bytes<OzmUInt16>(q + 18) != head || Bytes<OzmUInt32>(q + 20) != tail)
                    break;
        }
        else
        {
            for (const unsigned char* q = p + stride; m < most; q += stride, ++m)
                if (q[0] != 'L' || q[9] != 'D' || Bytes<OzmUInt16>(q + 18) != head) break;
        }
        const int left = mLeft - m * values;
        first = p;
        mAt += size_t(m) * size_t(stride);
        mLeft = left;
        return m;
    }
    // The time and value of a key that TakeSimpleRun took, as TakeSimpleKey
    // reads them.
    void SimpleKeyAt(const unsigned char* p, OzmInt64& time, float& value) const
    {
        SimpleKeyAt(p, mBig, mConvert, time, value);
    }
    static void SimpleKeyAt(const unsigned char* p, bool big, bool convert, OzmInt64& time, float& value)
    {
        const OzmInt64 ticks = OzmLoad<OzmInt64>(p + 1, big);
        time = convert ? FromLegacyTicks(ticks) : ticks;
        value = float(OzmIOCleanDouble(OzmLoad<double>(p + 10, big)));
    }
    bool BigEndian() const { return mBig; }
    bool Converts() const { return mConvert; }
    OzmInt64 Time()
    {
        if (mLeft > 0 && mAt[0] == 'L')
        {
            OzmInt64 ticks = OzmLoad<OzmInt64>(mAt + 1, mBig);
            Skip();
            return mConvert ? FromLegacyTicks(ticks) : ticks;
        }
        OzmTime time;
        time.SetSecondDouble(Double());
        return time.Get();
    }
    double Double()
    {
        if (mLeft == 0) return 0.0;
        const double x = OzmIODecodeDouble(char(mAt[0]), mAt + 1, mBig);
        Skip();
        return x;
    }
    char Char()
    {
        if (mLeft == 0) return 0;
        const char c = mAt[0] == 'C' ? char(mAt[1]) : 0;
        Skip();
        return c;
    }

private:
    template <class T>
    static T Bytes(const unsigned char* at)
    {
        T x;
        std::memcpy(&x, at, sizeof x);
        return x;
    }
    void Skip()
    {
        mAt += kOzmIOFixedValueSize.mOf[mAt[0]];
        --mLeft;
    }

    const unsigned char* mAt;
    const unsigned char* mEnd;
    int mLeft;
    bool mBig;
    bool mConvert;
    // 0 until RestFits looks, then 1 (fits) or 2.
    unsigned char mChecked = 0;
};

// Parses up to count keys of a key list from in (the field's values) into
// curve, marking in bad the keys to drop; true when the list is corrupt.
// Sets n to the keys parsed.
template <class Values>
bool ParseKeyList(Values& in, bool binary, VFCurve& curve, int count, int version, unsigned char* bad, int& n)
{
    using D = OzmAnimCurveDef;
    bool corrupted = false;
    const char timeType = in.NextType();
    ParsedKey pending, key;
    bool havePending = false;
    OzmInt64 lastGoodTime = 0;
    bool haveGood = false;

    // Keys are committed once the next one is read (it may change them) and
    // go to the curve a chunk at a time; each shares the attribute of the
    // key before it, or the default one, when equal.
    OzmInt64 times[kKeyChunk];
    float values[kKeyChunk];
    OzmUInt32 flags[kKeyChunk];
    OzmUInt32 words[kKeyChunk * 4];
    int chunk = 0;
    auto flush = [&]() {
        curve.KeysAppend(chunk, times, values, flags, words);
        chunk = 0;
    };
    auto commit = [&](const ParsedKey& k, int index) {
        times[chunk] = k.mTime;
        values[chunk] = k.mValue;
        flags[chunk] = k.mFlags;
        std::memcpy(words + chunk * 4, k.mData, sizeof k.mData);
        bad[index] = k.mBad;
        if (++chunk == kKeyChunk) flush();
    };
    auto readWeights = [&](ParsedKey& k) {
        if (version < 4002) return true;
        char c = in.Char();
        bool right = c == 'r' || c == 'a';
        bool left = c == 'l' || c == 'a';
        if (!right && !left && c != 'n') return false;
        k.mFlags &= ~kWeightedMask;
        if (right)
        {
            k.mFlags |= D::eWeightedRight;
            SetHalf(k.mData[2], 0, WeightToShort(in.Double()));
        }
        if (left)
        {
            k.mFlags |= D::eWeightedNextLeft;
            SetHalf(k.mData[2], 1, WeightToShort(in.Double()));
        }
        return true;
    };
    auto clampOf = [&](ParsedKey& k, char c) {
        switch (c)
        {
        case 'n':
            return true;
        case 'c':
            k.mFlags |= D::eTangentGenericClamp;
            return true;
        case 'i':
            if (version < 4006) return false;
            k.mFlags |= D::eTangentGenericTimeIndependent;
            return true;
        case 'b':
            if (version < 4006) return false;
            k.mFlags |= D::eTangentGenericClamp | D::eTangentGenericTimeIndependent;
            return true;
        default:
            return false;
        }
    };
    auto readClamp = [&](ParsedKey& k) { return clampOf(k, in.Char()); };
    // A TCB key keeps its bias in the word that holds the weights of others.
    auto resetPreviousWeight = [&]() {
        if (!havePending || version < 4002 || (pending.IsCubic() && (pending.mFlags & 0x0F00) == D::eTangentTCB))
            return;
        pending.mFlags &= ~D::eWeightedNextLeft;
        SetHalf(pending.mData[2], 1, 3333);
    };

    // Key n, read: out of order after the last good key it is bad; the key
    // before it is committed and this one waits for the next.
    auto enqueue = [&](ParsedKey& read) {
        if (!read.mBad && haveGood && read.mTime <= lastGoodTime) read.mBad = true;
        if (!read.mBad)
        {
            lastGoodTime = read.mTime;
            haveGood = true;
        }
        corrupted |= read.mBad;
        if (havePending) commit(pending, n - 1);
        pending = read;
        havePending = true;
    };

    // A run of the commonest keys (see TakeSimpleKey), each set up as the
    // general parse below sets it. Once the pending key is one of them, the
    // next one changes nothing of it (its weights are already the reset
    // ones): it is committed straight into the curve and replaced in place.
    auto takeSimpleRun = [&]() {
        if constexpr (Values::kInPlace)
        {
            OzmInt64 time;
            float value;
            char simple = 0, clamp = 0;
            bool keyBad = false;
            auto simpleFlags = [&]() {
                keyBad = time == LLONG_MIN;
                if (simple == 'L') return OzmUInt32(D::eInterpolationLinear);
                OzmUInt32 cubic = OzmUInt32(D::eInterpolationCubic) | OzmUInt32(D::eTangentAuto);
                if (clamp == 'n') return cubic;
                if (clamp == 'c') return cubic | OzmUInt32(D::eTangentGenericClamp);
                ParsedKey clamped;
                clamped.mFlags = cubic;
                if (!clampOf(clamped, clamp)) keyBad = true;
                return clamped.mFlags;
            };
            if (n >= count || !in.TakeSimpleKey(time, value, simple, clamp)) return;
            ParsedKey first;
            first.Reset();
            first.mFlags = simpleFlags();
            if (simple != 'L') resetPreviousWeight();
            first.mTime = time;
            first.mValue = value;
            first.mFirst = simple;
            first.mBad = keyBad;
            enqueue(first);
            ++n;
            // The pending key is now a simple one, whose data words are the
            // reset ones: the next simple key changes nothing of it. Keys
            // come in runs of like ones, each run's keys but the last
            // going straight into the curve (after the chunk, which holds
            // the keys before them), the last one pending.
            static constexpr OzmUInt32 kSimpleWords[4] = {0, 0, kThirdWeights, 0};
            for (;;)
            {
                const unsigned char* at = nullptr;
                int stride = 0;
                const int m = in.TakeSimpleRun(count - n, at, stride, simple, clamp);
                if (m == 0) return;
                time = LLONG_MAX;
                const OzmUInt32 runFlags = simpleFlags();
                const bool runBad = keyBad;
                // The keys read as TakeSimpleKey reads them; whether each is
                // out of order after the last good one.
                OzmInt64 lastTime = lastGoodTime;
                bool good = haveGood;
                bool anyBad = runBad;
                const bool big = in.BigEndian(), convert = in.Converts();
                auto readKey = [big, convert, &lastTime, &good, runBad](const unsigned char* p, OzmInt64& t, float& v) {
                    Values::SimpleKeyAt(p, big, convert, t, v);
                    const bool isBad = runBad || t == LLONG_MIN || (good && t <= lastTime);
                    if (!isBad)
                    {
                        lastTime = t;
                        good = true;
                    }
                    return isBad;
                };
                commit(pending, n - 1);
                if (m > 1)
                {
                    flush();
                    // Room for count keys was made before the parse and the
                    // words hold no NaN: the append cannot fail. The byte
                    // order and the time conversion are fixed per loop.
                    unsigned char* marks = bad + n;
                    auto append = [&](auto bigOrder, auto converted) {
                        constexpr bool kBig = decltype(bigOrder)::value, kConvert = decltype(converted)::value;
                        curve.KeysAppendUniform(
                            m - 1, runFlags, kSimpleWords, [&](VFCurveKeyRecord* records, int k, int keys) {
                                const unsigned char* p = at + size_t(k) * size_t(stride);
                                OzmInt64 last = lastTime;
                                bool ordered = good;
                                bool runAnyBad = false;
                                for (int j = 0; j < keys; ++j, p += stride)
                                {
                                    OzmInt64 t;
                                    float v;
                                    Values::SimpleKeyAt(p, kBig, kConvert, t, v);
                                    const bool isBad = runBad || t == LLONG_MIN || (ordered && t <= last);
                                    if (!isBad)
                                    {
                                        last = t;
                                        ordered = true;
                                    }
                                    records[j].mTime = t;
                                    records[j].mValue = v;
                                    marks[k + j] = isBad;
                                    runAnyBad |= isBad;
                                }
                                lastTime = last;
                                good = ordered;
                                anyBad |= runAnyBad;
                            });
                    };
                    using Yes = std::true_type;
                    using No = std::false_type;
                    if (big)
                        convert ? append(Yes(), Yes()) : append(Yes(), No());
                    else
                        convert ? append(No(), Yes()) : append(No(), No());
                }
                pending.mBad = readKey(at + size_t(m - 1) * size_t(stride), pending.mTime, pending.mValue);
                anyBad |= pending.mBad;
                pending.mFlags = runFlags;
                pending.mFirst = simple;
                n += m;
                lastGoodTime = lastTime;
                haveGood = good;
                corrupted |= anyBad;
            }
        }
    };

    for (;; ++n)
    {
        if constexpr (Values::kInPlace)
            if (timeType == 'L' && version >= 4005) takeSimpleRun();
        if (n >= count || in.Remaining() <= 0) break;
        key.Reset();
        // The commonest keys, parsed at once as the general parse below
        // would: only a linear key and an auto key without slopes touch no
        // neighbour but through the previous key's weight.
        char simple = 0, clamp = 0;
        if constexpr (Values::kInPlace)
            if (timeType == 'L' && version >= 4005 && in.TakeSimpleKey(key.mTime, key.mValue, simple, clamp))
            {
                if (key.mTime == LLONG_MIN) key.mBad = true;
                key.mFirst = simple;
                if (simple == 'L')
                {
                    key.SetInterpolation(D::eInterpolationLinear);
                }
                else
                {
                    key.SetInterpolation(D::eInterpolationCubic);
                    key.SetTangent(D::eTangentAuto);
                    resetPreviousWeight();
                    if (!clampOf(key, clamp)) key.mBad = true;
                }
            }
        if constexpr (Values::kInPlace)
            if (simple == 0 && !in.RestFits()) return corrupted;
        if (simple == 0)
        {
            if (binary)
            {
                while (in.NextType() != timeType && in.Remaining() > 0) in.Time();
                if (in.Remaining() == 0) break;
            }
            key.mTime = in.Time();
            if (key.mTime == LLONG_MIN) key.mBad = true;
            if (binary)
            {
                char type = in.NextType();
                key.mValue = float(in.Double());
                if (type != 'D' && type != 'F')
                {
                    key.mBad = true;
                    key.mValue = 0.0f;
                }
            }
            else
            {
                key.mValue = float(in.Double());
            }
            if (binary && in.NextType() != 'C') key.mBad = true;
            char first = in.Char();
            key.mFirst = first;
            bool ok = true;
            switch (first)
            {
            case 'C':
            case 'A':
            case 'Z':
                key.SetInterpolation(D::eInterpolationConstant);
                key.SetTangent(0);
                if (version >= 4004)
                {
                    char c = in.Char();
                    if (c == 'n')
                        key.SetTangent(D::eConstantNext);
                    else if (c != 's')
                        ok = false;
                }
                break;
            case 'L':
                key.SetInterpolation(D::eInterpolationLinear);
                break;
            case 'T':
                key.SetInterpolation(D::eInterpolationCubic);
                key.SetTangent(D::eTangentTCB);
                for (int k = 0; k < 3; ++k) key.SetWord(k, float(in.Double()));
                key.mData[3] = 0;
                break;
            case 'B':
            case 'H':
            case 'I':
            case 'O':
            case 'R':
            {
                key.SetInterpolation(D::eInterpolationCubic);
                char c = in.Char();
                if (c == 'A' || c == 'a')
                {
                    key.SetTangent(D::eTangentAuto);
                }
                else if (c == 'B' || c == 'b')
                {
                    key.SetTangent(D::eTangentBreak);
                    float previousLeft = float(in.Double());
                    if (havePending && (pending.mFlags & 0x0F00) != D::eTangentTCB) pending.SetWord(1, previousLeft);
                    key.SetWord(0, float(in.Double()));
                }
                else
                {
                    key.SetTangent(D::eTangentUser);
                    float slope = float(in.Double());
                    if (havePending && (pending.mFlags & 0x0F00) != D::eTangentTCB) pending.SetWord(1, slope);
                    key.SetWord(0, slope);
                }
                break;
            }
            case 'U':
            {
                key.SetInterpolation(D::eInterpolationCubic);
                char c = 'a';
                if (!binary || in.NextType() == 'C') c = in.Char();
                switch (c)
                {
                case 's':
                case 'S':
                case 'b':
                case 'B':
                    key.SetTangent((c == 's' || c == 'S') ? D::eTangentUser : D::eTangentBreak);
                    key.SetWord(0, float(in.Double()));
                    key.SetWord(1, float(in.Double()));
                    ok = readWeights(key);
                    if (version < 4000 && havePending && (pending.mFlags & 0x0F00) == D::eTangentAuto &&
                        pending.IsCubic())
                        pending.mData[1] = key.mData[0];
                    break;
                case 't':
                case 'T':
                    key.SetTangent(D::eTangentTCB);
                    for (int k = 0; k < 3; ++k) key.SetWord(k, float(in.Double()));
                    key.mData[3] = 0;
                    break;
                case 'a':
                case 'A':
                    key.SetTangent(D::eTangentAuto);
                    if (version == 4000) key.SetWord(1, float(in.Double()));
                    resetPreviousWeight();
                    if (version < 4004 && havePending)
                    {
                        if (pending.mFlags & D::eInterpolationLinear)
                            key.SetWord(0, -100.0f);
                        else if (pending.IsCubic() && (pending.mFlags & D::eTangentUser))
                            pending.SetWord(1, 0.0f);
                    }
                    if (version >= 4005) ok = readClamp(key);
                    break;
                case 'd':
                case 'D':
                    key.SetTangent(D::eTangentAuto);
                    key.SetWord(1, float(in.Double()));
                    ok = readWeights(key);
                    resetPreviousWeight();
                    if (ok && version >= 4005) ok = readClamp(key);
                    break;
                case 'p':
                case 'P':
                case 'q':
                case 'Q':
                {
                    bool breakMode = c == 'q' || c == 'Q';
                    key.SetTangent(breakMode ? D::eTangentAutoBreak : D::eTangentAuto);
                    key.SetWord(0, float(in.Double()));
                    key.SetWord(1, float(in.Double()));
                    ok = readWeights(key);
                    if (ok) ok = readClamp(key);
                    // The key's left auto value, as the tangent code derives it.
                    float leftAuto = pending.Word(1);
                    if (pending.mFlags & D::eInterpolationConstant)
                        leftAuto = 0.0f;
                    else if (pending.mFlags & D::eInterpolationLinear)
                        leftAuto = 100.0f;
                    else if (pending.IsCubic() && (pending.mFlags & 0x0F00) == D::eTangentTCB)
                        leftAuto = -key.Word(0);
                    if (!breakMode && havePending && std::fabs(leftAuto + key.Word(0)) > 0.001f)
                        key.mFlags = (key.mFlags & ~0x0F00u) | D::eTangentAutoBreak;
                    break;
                }
                default:
                    ok = false;
                    break;
                }
                break;
            }
            default:
                ok = false;
                break;
            }
            if (!ok) key.mBad = true;
            if (version < 4004 && havePending && !key.IsCubic() && pending.IsCubic() &&
                (pending.mFlags & D::eTangentAuto))
                pending.SetWord(1, 100.0f);
            // Control-point slopes of the oldest form, now that the next key is known.
            if (havePending && pending.mFirst == 'B' && std::strchr("BHIORT", first) && first)
            {
                double dt = VFCurveTickSpan(pending.mTime, key.mTime) * VFCurve::kSecondsPerTick;
                if (dt > 0.0 && std::isfinite(dt))
                {
                    pending.SetWord(0, float(3.0 * (pending.Word(0) - pending.mValue) / dt));
                    pending.SetWord(1, first == 'B' ? float(-3.0 * (pending.Word(1) - key.mValue) / dt) : 0.0f);
                }
            }
        }
        enqueue(key);
    }
    if (havePending) commit(pending, n - 1);
    flush();
    return corrupted;
}

// True when the keys share their attributes as ShareEqualKeyAttrs would
// leave them: none was dropped or changed after the appends that share them.
bool RetrieveKeyList(VFCurve& curve, OzmIOAnimFields& fields, int version)
{
    OzmIO& file = fields.IO();
    int count = fields.ReadFieldInt("KeyCount", 0);
    if (count < 0 || count > VFCurve::kMaxKeyCount)
    {
        fields.ReportFailure(kCorrupted);
        return false;
    }
    if (count == 0) return false;
    if (!file.BeginFieldRead("Key"))
    {
        fields.ReportFailure(kCorrupted);
        RetrieveExtrapolation(curve, fields);
        return false;
    }
    bool corrupted = false;
    // Every key takes at least a time, a value and an interpolation
    // character: a count the field cannot hold is corrupt, and only the
    // keys the field can hold get room.
    int remaining = file.GetRemainingValueCount();
    if (count > remaining / 3)
    {
        corrupted = true;
        count = remaining / 3;
    }
    Scratch<unsigned char> bad;
    if (!curve.ResizeKeyBuffer(count, true) || !bad.Resize(count))
    {
        file.EndFieldRead();
        fields.ReportFailure(kCorrupted);
        return false;
    }
    const bool binary = file.IsBinary();
    int n = 0;
    size_t size = 0;
    int values = 0;
    const unsigned char* encoded = binary ? file.PeekEncodedValues(size, values) : nullptr;
    bool inPlace = false;
    if (encoded)
    {
        KeyListEncodedValues in(encoded, size, values, file.IsBigEndian(), file.NeedsTimeConversion());
        const bool parsed = ParseKeyList(in, true, curve, count, version, bad.Data(), n);
        inPlace = in.RestFits();
        if (inPlace)
            corrupted |= parsed;
        else
        {
            // Parsed again from the start through the codec.
            n = 0;
            std::memset(bad.Data(), 0, size_t(count));
            curve.ResizeKeyBuffer(count, true);
        }
    }
    if (!inPlace)
    {
        KeyListFieldReader in(file);
        corrupted |= ParseKeyList(in, binary, curve, count, version, bad.Data(), n);
    }
    if (n < count) corrupted = true;
    file.EndFieldRead();
    RetrieveExtrapolation(curve, fields);
    if (corrupted)
    {
        fields.ReportFailure(kCorrupted);
        curve.RemoveMarkedKeys(bad.Data());
    }
    curve.RecordChange(VFCurve::eChangeKeysAdded, 0);
    if (version < 4000 && curve.KeyGetCount() > 0) ConvertOldestTangents(curve);
    return !corrupted && version >= 4000;
}

// True when no key was dropped: the keys then share their attributes as
// ShareEqualKeyAttrs would leave them.
bool RetrieveKeyArrays(VFCurve& curve, OzmIOAnimFields& fields, int version)
{
    OzmIO& file = fields.IO();
    bool error = false;
    int n = 0;
    Scratch<unsigned char> bad;
    bool anyBad = false;
    if (file.BeginFieldRead("KeyTime"))
    {
        const OzmInt64* times = file.ReadArrayInt64(n);
        if (n < 0)
        {
            n = 0;
            error = true;
        }
        if (n > 0 && (!curve.ResizeKeyBuffer(n, true) || !bad.Resize(n, false)))
        {
            n = 0;
            error = true;
        }
        // Times must increase: a key whose time does not is dropped below.
        const bool convert = file.NeedsTimeConversion();
        if (n > 0)
            anyBad = curve.KeysAppendTimes(
                         n, [times, convert](int i) { return convert ? OzmTime::FromLegacyTicks(times[i]) : times[i]; },
                         bad.Data()) > 0;
        file.EndFieldRead();
    }
    if (n == 0)
    {
        if (error) fields.ReportFailure(kCorrupted);
        return true;
    }

    bool valuesRead = false;
    if (file.BeginFieldRead("KeyValueFloat"))
    {
        int m = 0;
        const float* values = file.ReadArrayFloat(m);
        if (m == n)
            curve.KeysSetValues(0, n, values);
        else
            error = true;
        valuesRead = true;
        file.EndFieldRead();
    }
    else if (file.BeginFieldRead("KeyValueDouble"))
    {
        int m = 0;
        const double* values = file.ReadArrayDouble(m);
        if (m == n)
            curve.KeysSetValues(0, n, values);
        else
            error = true;
        valuesRead = true;
        file.EndFieldRead();
    }
    if (!valuesRead) error = true;

    // The attribute entries, kept until the run lengths are known.
    Scratch<OzmUInt32> entryFlags, entryWords;
    int attrCount = 0;
    if (file.BeginFieldRead("KeyAttrFlags"))
    {
        const unsigned int* flags = file.ReadArrayUInt(attrCount);
        if (attrCount > 0 && attrCount <= INT_MAX / 4 && entryFlags.Resize(attrCount, false) &&
            entryWords.Resize(attrCount * 4))
            std::memcpy(entryFlags.Data(), flags, size_t(attrCount) * sizeof(OzmUInt32));
        else
            attrCount = 0;
        file.EndFieldRead();
    }
    if (attrCount == 0) error = true;

    if (attrCount > 0 && file.BeginFieldRead("KeyAttrDataFloat"))
    {
        int m = 0;
        const OzmUInt32* words = nullptr;
        if (file.IsBinary() || version == 4007)
            words = reinterpret_cast<const OzmUInt32*>(file.ReadArrayFloat(m));
        else
            words = reinterpret_cast<const OzmUInt32*>(file.ReadArrayInt(m));
        if (m / 4 == attrCount && words)
            std::memcpy(entryWords.Data(), words, size_t(attrCount) * 16);
        else
            error = true;
        file.EndFieldRead();
    }
    else if (attrCount > 0)
    {
        error = true;
    }

    int key = 0;
    if (attrCount > 0)
    {
        int m = 0;
        const unsigned int* refs = nullptr;
        bool refField = file.BeginFieldRead("KeyAttrRefCount");
        if (refField) refs = file.ReadArrayUInt(m);
        bool perRun = refs && m == attrCount;
        bool runError = false;
        // Each entry serves the run of keys its reference count gives; the
        // engine shares equal neighbouring runs as editing would leave them.
        Scratch<int> served;
        if (served.Resize(attrCount, false))
        {
            int assigned = 0;
            for (int j = 0; j < attrCount; ++j)
            {
                long long serves = 1;
                if (perRun && !runError)
                {
                    serves = int(refs[j]);
                    if (serves <= 0)
                    {
                        // A run of no keys is corrupt; the rest serve one key each.
                        runError = true;
                        serves = 1;
                    }
                }
                const int got = int(serves < n - assigned ? serves : n - assigned);
                if (got < serves && !runError) runError = true;
                served.Data()[j] = got;
                assigned += got;
            }
            key = curve.KeysSetAttrRuns(0, attrCount, entryFlags.Data(), entryWords.Data(), served.Data());
        }
        if (key != n) runError = true;
        error |= runError;
        if (refField) file.EndFieldRead();
    }
    RetrieveExtrapolation(curve, fields);
    if (error) fields.ReportFailure(kCorrupted);

    // Keys left without an attribute go with the keys out of order.
    if (key < n)
    {
        std::memset(bad.Data() + key, 1, size_t(n - key));
        anyBad = true;
    }
    if (anyBad)
    {
        if (!error) fields.ReportFailure(kCorrupted);
        curve.RemoveMarkedKeys(bad.Data());
    }
    return !anyBad;
}

void RetrieveFields(VFCurve& curve, OzmIOAnimFields& fields, bool defaultsOnly, bool withColor)
{
    OzmIO& file = fields.IO();
    curve.LoadBegin();
    curve.SetDefaultValue(float(file.ReadValueDouble()));
    bool shared = false;
    file.EndFieldRead();
    if (!defaultsOnly)
    {
        int version = fields.ReadFieldInt("KeyVer", 0);
        if (version >= 4007)
            shared = RetrieveKeyArrays(curve, fields, version);
        else
            shared = RetrieveKeyList(curve, fields, version);
    }
    if (withColor && file.BeginFieldRead("Color"))
    {
        float c[3];
        for (int k = 0; k < 3; ++k) c[k] = float(file.ReadValueDouble());
        file.EndFieldRead();
        curve.SetColor(c[0], c[1], c[2]);
    }
    if (!defaultsOnly && !shared && curve.KeyGetCount() > 0) curve.ShareEqualKeyAttrs(0, curve.KeyGetCount() - 1);
    curve.LoadEnd();
}

}  // namespace

bool OzmNativeStoreCurve(const VFCurve& curve, OzmIOAnimFields& fields, bool defaultsOnly, bool withColor, int version)
{
    OzmIO& file = fields.IO();
    file.WriteFieldDouble("Default", double(curve.GetValue()));
    if (defaultsOnly) return true;
    if (curve.KeyGetCount() > 0)
    {
        file.WriteFieldInt("KeyVer", version);
        if (version < 4007)
        {
            file.WriteFieldInt("KeyCount", curve.KeyGetCount());
            StoreKeyList(curve, file, version);
        }
        else
        {
            StoreKeyArrays(curve, file, version);
        }
        const char* names[2] = {"Pre-Extrapolation", "Post-Extrapolation"};
        int modes[2] = {curve.GetPreExtrapolation(), curve.GetPostExtrapolation()};
        int counts[2] = {curve.GetPreExtrapolationCount(), curve.GetPostExtrapolationCount()};
        for (int s = 0; s < 2; ++s)
        {
            if (!IsExtrapolationStored(modes[s], counts[s])) continue;
            file.BeginFieldWrite(names[s]);
            file.BeginBlockWrite();
            file.BeginFieldWrite("Type");
            file.WriteValueChar(ExtrapolationChar(modes[s], version));
            file.EndFieldWrite();
            file.WriteFieldInt("Repetition", counts[s]);
            file.EndBlockWrite();
            file.EndFieldWrite();
        }
    }
    if (withColor)
    {
        const OzmFloat* color = curve.GetColor();
        const double values[3] = {double(color[0]), double(color[1]), double(color[2])};
        file.BeginFieldWrite("Color");
        file.WriteValueDoubles(values, 3);
        file.EndFieldWrite();
    }
    return true;
}

VFCurve* OzmNativeRetrieveCurve(OzmIOAnimFields& fields, VFCurve* curve, bool defaultsOnly, bool withColor)
{
    if (!fields.IO().BeginFieldRead("Default")) return nullptr;
    if (!curve) curve = VFCurveCreate();
    RetrieveFields(*curve, fields, defaultsOnly, withColor);
    return curve;
}

// ---------------------------------------------------------------------------
// Hooks

namespace {

bool StoreCurveHook(const VFCurve& curve, OzmAnimFieldIO& file, bool defaultsOnly, bool withColor, int version)
{
    return OzmNativeStoreCurve(curve, OzmIOAnimFields::Of(file), defaultsOnly, withColor, version);
}

VFCurve* RetrieveCurveHook(OzmAnimFieldIO& file, VFCurve* curve, bool defaultsOnly, bool withColor)
{
    return OzmNativeRetrieveCurve(OzmIOAnimFields::Of(file), curve, defaultsOnly, withColor);
}

bool StoreNodeHook(VFCurveNode& node, OzmAnimFieldIO& file, bool defaultsOnly, bool shortNames, bool suppressUserName,
                   const char* fieldName, bool withColor, int version)
{
    return OzmNativeStoreCurveNode(node, OzmIOAnimFields::Of(file), defaultsOnly, shortNames, suppressUserName,
                                   fieldName, withColor, version);
}

VFCurveNode* RetrieveChannelHook(OzmAnimFieldIO& file, VFCurveNode* parent, bool defaultsOnly, bool createMissing,
                                 bool withColor)
{
    return OzmNativeRetrieveChannel(OzmIOAnimFields::Of(file), parent, defaultsOnly, createMissing, withColor);
}

bool RetrieveContentHook(VFCurveNode* node, OzmAnimFieldIO& file, bool defaultsOnly, bool createMissing, bool withColor)
{
    return OzmNativeRetrieveChannelContent(node, OzmIOAnimFields::Of(file), defaultsOnly, createMissing, withColor);
}

VFCurveNode* RetrieveLayerChannelHook(OzmAnimFieldIO& file, VFCurveNode* node, bool defaultsOnly)
{
    return OzmNativeRetrieveLayerChannel(OzmIOAnimFields::Of(file), node, defaultsOnly);
}

constexpr VFCurveStorageHooks kHooks = {StoreCurveHook,      RetrieveCurveHook,   StoreNodeHook,
                                        RetrieveChannelHook, RetrieveContentHook, RetrieveLayerChannelHook};

}  // namespace

void OzmInstallNativeCurveStorage()
{
    VFCurveSetStorageHooks(&kHooks);
}

void OzmRemoveNativeCurveStorage()
{
    VFCurveSetStorageHooks(nullptr);
}

bool OzmNativeCurveStorageInstalled()
{
    return VFCurveGetStorageHooks() == &kHooks;
}
