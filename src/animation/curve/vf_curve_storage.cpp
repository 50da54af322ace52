// Native storage of keyed curves: the key list of store versions below 4007
// and the parallel key arrays of 4007 to 4009.
#include <climits>
#include <cmath>
#include <cstdio>
#include <cstring>

#include "animation/anim_field_io.h"
#include "animation/curve/vf_curve.h"
#include "base/alloc.h"

namespace
{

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
        case VFCurve::eConstant: return 'C';
        case VFCurve::eRepetition: return 'R';
        case VFCurve::eMirrorRepetition: return 'M';
        case VFCurve::eKeepSlope: return 'K';
        case VFCurve::eCumulativeRepetition: return version >= 4009 ? 'A' : 'C';
        default: return '0';
    }
}

int ExtrapolationMode(char c)
{
    switch (c)
    {
        case 'C': return VFCurve::eConstant;
        case 'R': return VFCurve::eRepetition;
        case 'M': return VFCurve::eMirrorRepetition;
        case 'K': return VFCurve::eKeepSlope;
        case 'A': return VFCurve::eCumulativeRepetition;
        default: return 0;
    }
}

bool IsExtrapolationStored(int mode, int count)
{
    return mode != 0 && !(mode == VFCurve::eConstant && count == 0);
}

// A scratch array from the allocation hooks, freed on every path.
template <class T>
class Scratch
{
public:
    Scratch() = default;
    ~Scratch() { OzmMemFreeIfSet(mData); }
    // Zero-filled unless the caller writes every element itself.
    bool Resize(int n, bool zeroed = true)
    {
        OzmMemFreeIfSet(mData);
        mData = nullptr;
        if (n > 0)
            mData = static_cast<T*>(zeroed ? OzmMemCalloc(size_t(n), sizeof(T)) : OzmMemAlloc(size_t(n) * sizeof(T)));
        return n <= 0 || mData;
    }
    T* Data() const { return mData; }

private:
    Scratch(const Scratch&) = delete;
    Scratch& operator=(const Scratch&) = delete;
    T* mData = nullptr;
};

// Comment text of the ASCII form, written out whenever it passes 2048
// characters so that no comment line grows without bound.
class CommentText
{
public:
    explicit CommentText(OzmAnimFieldIO& file) : mFile(file), mLength(0) { mText[0] = 0; }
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
    OzmAnimFieldIO& mFile;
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

void WriteWeightGroup(OzmAnimFieldIO& file, OzmUInt32 flags, const OzmUInt32* w)
{
    bool right = flags & OzmAnimCurveDef::eWeightedRight;
    bool left = flags & OzmAnimCurveDef::eWeightedNextLeft;
    file.WriteValueChar(right && left ? 'a' : right ? 'r' : left ? 'l' : 'n');
    if (right) file.WriteValueDouble(Half(w[2], 0) / 9999.0);
    if (left) file.WriteValueDouble(Half(w[2], 1) / 9999.0);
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

}  // namespace

// ---------------------------------------------------------------------------
// Store

bool VFCurve::Store(OzmAnimFieldIO& file, bool defaultsOnly, bool withColor, int version)
{
    file.WriteFieldDouble("Default", double(mDefaultValue));
    if (defaultsOnly) return true;
    if (mKeyCount > 0)
    {
        file.WriteFieldInt("KeyVer", version);
        if (version < 4007)
        {
            file.WriteFieldInt("KeyCount", mKeyCount);
            StoreKeyList(file, version);
        }
        else
        {
            StoreKeyArrays(file, version);
        }
        const char* names[2] = {"Pre-Extrapolation", "Post-Extrapolation"};
        int modes[2] = {mPreMode, mPostMode};
        int counts[2] = {mPreCount, mPostCount};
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
        file.BeginFieldWrite("Color");
        for (int c = 0; c < 3; ++c) file.WriteValueDouble(double(mColor[c]));
        file.EndFieldWrite();
    }
    return true;
}

void VFCurve::StoreKeyList(OzmAnimFieldIO& file, int version)
{
    using D = OzmAnimCurveDef;
    file.BeginFieldWrite("Key");
    for (int i = 0; i < mKeyCount; ++i)
    {
        const VFCurveKeyRecord& r = Slot(i);
        static const OzmUInt32 kNoData[4] = {0, 0, 0, 0};
        OzmUInt32 flags = r.mAttr ? r.mAttr->mFlags : 0;
        const OzmUInt32* w = r.mAttr ? r.mAttr->mData : kNoData;
        file.WriteValueTime(OzmTime(r.mTime));
        file.WriteValueDouble(double(r.mValue));
        if (flags & D::eInterpolationConstant)
        {
            file.WriteValueChar('C');
            file.WriteValueChar((flags & D::eConstantNext) ? 'n' : 's');
            continue;
        }
        if (flags & D::eInterpolationLinear)
        {
            file.WriteValueChar('L');
            continue;
        }
        if (!(flags & D::eInterpolationCubic)) continue;
        file.WriteValueChar('U');
        OzmUInt32 mode = flags & 0x0F00;
        if (mode == D::eTangentUser || mode == D::eTangentBreak)
        {
            file.WriteValueChar(mode == D::eTangentUser ? 's' : 'b');
            file.WriteValueDouble(BitsFloat(w[0]));
            file.WriteValueDouble(BitsFloat(w[1]));
            WriteWeightGroup(file, flags, w);
        }
        else if (mode == D::eTangentTCB)
        {
            file.WriteValueChar('t');
            for (int k = 0; k < 3; ++k) file.WriteValueDouble(BitsFloat(w[k]));
        }
        else if (mode == D::eTangentAuto || mode == D::eTangentAutoBreak)
        {
            float rightAuto = BitsFloat(w[0]);
            float nextLeftAuto = BitsFloat(w[1]);
            if (version >= 4005)
            {
                if (rightAuto == 0.0f && nextLeftAuto == 0.0f)
                {
                    file.WriteValueChar('a');
                }
                else
                {
                    file.WriteValueChar(mode == D::eTangentAuto ? 'p' : 'q');
                    file.WriteValueDouble(rightAuto);
                    file.WriteValueDouble(nextLeftAuto);
                    WriteWeightGroup(file, flags, w);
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
                file.WriteValueChar(clamp);
            }
            else
            {
                bool previousFlat = i > 0 && Slot(i - 1).mAttr && BitsFloat(Slot(i - 1).mAttr->mData[1]) == 0.0f;
                bool flat = (i == 0 && rightAuto == 0.0f) || (i > 0 && previousFlat && rightAuto == 0.0f);
                bool hasNext = i + 1 < mKeyCount;
                if (flat)
                {
                    OzmUInt32 nextFlags = hasNext ? FlagsAt(i + 1) : 0;
                    if (hasNext && (nextFlags & D::eInterpolationCubic) && (nextFlags & D::eTangentUser))
                    {
                        file.WriteValueChar('d');
                        file.WriteValueDouble(KeyGetLeftDerivative(i + 1));
                        WriteWeightGroup(file, flags, w);
                    }
                    else
                    {
                        file.WriteValueChar('a');
                    }
                }
                else
                {
                    file.WriteValueChar((flags & D::eTangentGenericBreak) ? 'b' : 's');
                    file.WriteValueDouble(KeyGetRightDerivative(i));
                    file.WriteValueDouble(hasNext ? KeyGetLeftDerivative(i + 1) : 0.0f);
                    WriteWeightGroup(file, flags, w);
                }
            }
        }
    }
    file.EndFieldWrite();
}

void VFCurve::StoreKeyArrays(OzmAnimFieldIO& file, int version)
{
    bool binary = file.IsBinary();
    bool wordsAsInts = !binary && version != 4007;
    bool convert = file.NeedsTimeConversion();

    // Times, values and the number of attribute runs in one walk over the
    // key blocks, then the runs in a second.
    Scratch<OzmInt64> times;
    Scratch<float> values;
    if (!times.Resize(mKeyCount, false) || !values.Resize(mKeyCount, false)) return;
    OzmInt64* t = times.Data();
    float* v = values.Data();
    int runs = 0;
    const VFCurveKeyAttr* last = nullptr;
    for (int b = 0, i = 0; i < mKeyCount; ++b)
    {
        const VFCurveKeyRecord* records = mBlocks[b];
        const int end = mKeyCount - i < kKeysPerBlock ? mKeyCount - i : kKeysPerBlock;
        for (int j = 0; j < end; ++j, ++i)
        {
            const VFCurveKeyRecord& r = records[j];
            t[i] = convert ? OzmTime::ToLegacyTicks(r.mTime) : r.mTime;
            v[i] = r.mValue;
            runs += i == 0 || r.mAttr != last;
            last = r.mAttr;
        }
    }
    file.BeginFieldWrite("KeyTime");
    file.WriteArrayInt64(mKeyCount, t);
    file.EndFieldWrite();
    file.BeginFieldWrite("KeyValueFloat");
    file.WriteArrayFloat(mKeyCount, v);
    file.EndFieldWrite();
    values.Resize(0);
    times.Resize(0);

    Scratch<OzmUInt32> flags, words, counts;
    if (!flags.Resize(runs, false) || !words.Resize(runs * 4, false) || !counts.Resize(runs, false)) return;
    int run = -1;
    last = nullptr;
    for (int b = 0, i = 0; i < mKeyCount; ++b)
    {
        const VFCurveKeyRecord* records = mBlocks[b];
        const int end = mKeyCount - i < kKeysPerBlock ? mKeyCount - i : kKeysPerBlock;
        for (int j = 0; j < end; ++j, ++i)
        {
            const VFCurveKeyAttr* a = records[j].mAttr;
            if (i == 0 || a != last)
            {
                ++run;
                flags.Data()[run] = a ? a->mFlags : 0;
                for (int k = 0; k < 4; ++k) words.Data()[run * 4 + k] = a ? a->mData[k] : 0;
                counts.Data()[run] = 0;
                last = a;
            }
            ++counts.Data()[run];
        }
    }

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

bool VFCurve::Retrieve(OzmAnimFieldIO& file, bool defaultsOnly, bool withColor)
{
    if (!file.BeginFieldRead("Default")) return false;
    RetrieveFields(file, defaultsOnly, withColor);
    return true;
}

VFCurve* VFCurve::RetrieveOrCreate(OzmAnimFieldIO& file, VFCurve* curve, bool defaultsOnly, bool withColor)
{
    if (!file.BeginFieldRead("Default")) return nullptr;
    if (!curve) curve = VFCurveCreate();
    curve->RetrieveFields(file, defaultsOnly, withColor);
    return curve;
}

void VFCurve::RetrieveFields(OzmAnimFieldIO& file, bool defaultsOnly, bool withColor)
{
    KeyModifyBegin();
    KeyClear();
    SetDefaultValue(float(file.ReadValueDouble()));
    bool shared = false;
    file.EndFieldRead();
    if (!defaultsOnly)
    {
        int version = file.ReadFieldInt("KeyVer", 0);
        if (version >= 4007)
            shared = RetrieveKeyArrays(file, version);
        else
            RetrieveKeyList(file, version);
    }
    if (withColor && file.BeginFieldRead("Color"))
    {
        float c[3];
        for (int k = 0; k < 3; ++k) c[k] = float(file.ReadValueDouble());
        file.EndFieldRead();
        SetColor(c[0], c[1], c[2]);
    }
    if (!defaultsOnly && !shared && mKeyCount > 0) ShareEqualKeyAttrs(0, mKeyCount - 1);
    // The load itself is not a change to report.
    mChangeFlags = 0;
    mChangeFirst = mChangeLast = -1;
    mChangeCount = 0;
    KeyModifyEnd();
}

void VFCurve::RetrieveExtrapolation(OzmAnimFieldIO& file)
{
    const char* names[2] = {"Pre-Extrapolation", "Post-Extrapolation"};
    for (int s = 0; s < 2; ++s)
    {
        if (!file.BeginFieldRead(names[s])) continue;
        if (file.BeginBlockRead())
        {
            int mode = ExtrapolationMode(file.ReadFieldChar("Type", '0'));
            int count = file.ReadFieldInt("Repetition", 0);
            if (s == 0)
            {
                mPreMode = mode;
                RecordChange(eChangeAttr, -1);
                mPreCount = count;
                RecordChange(eChangeAttr, -1);
            }
            else
            {
                mPostMode = mode;
                RecordChange(eChangeAttr, -1);
                mPostCount = count;
                RecordChange(eChangeAttr, -1);
            }
            file.EndBlockRead();
        }
        file.EndFieldRead();
    }
}

void VFCurve::RemoveMarkedKeys(const unsigned char* marks, unsigned char mask)
{
    const int count = mKeyCount;
    mCandidateTime = OzmTime::kInfinite;
    // The keys before the first marked one stay where they are.
    int i = 0;
    while (i < count && !(marks[i] & mask)) ++i;
    if (i == count) return;
    // Alternating runs: the removed keys give their references back (per
    // run of one shared record), the kept ones move down in one piece.
    int kept = i;
    VFCurveKeyAttr* goneAttr = nullptr;
    int goneRun = 0;
    while (i < count)
    {
        for (; i < count && (marks[i] & mask); ++i)
        {
            VFCurveKeyAttr* attr = Slot(i).mAttr;
            if (attr != goneAttr)
            {
                VFCurveKeyAttrPool::Unref(goneAttr, goneRun);
                goneAttr = attr;
                goneRun = 0;
            }
            ++goneRun;
        }
        int k = i;
        while (k < count && !(marks[k] & mask)) ++k;
        MoveKeys(kept, i, k - i);
        kept += k - i;
        i = k;
    }
    VFCurveKeyAttrPool::Unref(goneAttr, goneRun);
    for (int k = kept; k < count;)
    {
        const int first = k % kKeysPerBlock;
        const int end = count - (k - first) < kKeysPerBlock ? count - (k - first) : kKeysPerBlock;
        std::memset(static_cast<void*>(&mBlocks[k / kKeysPerBlock][first]), 0,
                    sizeof(VFCurveKeyRecord) * size_t(end - first));
        k += end - first;
    }
    RecordChange(eChangeKeysRemoved, kept);
    mKeyCount = kept;
}

void VFCurve::RetrieveKeyList(OzmAnimFieldIO& file, int version)
{
    using D = OzmAnimCurveDef;
    int count = file.ReadFieldInt("KeyCount", 0);
    if (count < 0 || count > kMaxKeyCount)
    {
        file.ReportFailure(kCorrupted);
        return;
    }
    if (count == 0) return;
    if (!file.BeginFieldRead("Key"))
    {
        file.ReportFailure(kCorrupted);
        RetrieveExtrapolation(file);
        return;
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
    if (!ResizeKeyBuffer(count, true) || !bad.Resize(count))
    {
        file.EndFieldRead();
        file.ReportFailure(kCorrupted);
        return;
    }
    bool binary = file.IsBinary();
    char timeType = file.GetNextValueType();
    VFCurveKeyAttr* def = VFCurveKeyAttrPool::GetDefault();
    VFCurveKeyAttr* committedAttr = nullptr;  // the attribute of the key before the pending one
    ParsedKey pending, key;
    bool havePending = false;
    OzmInt64 lastGoodTime = 0;
    bool haveGood = false;
    int n = 0;

    // Gives the pending key its slot: shares the attribute of the key
    // before it or the default one when equal, else takes a new one.
    auto commit = [&](const ParsedKey& k, int index) {
        VFCurveKeyAttr* a = nullptr;
        if (committedAttr && VFCurveKeyAttrPool::SameContent(committedAttr, k.mFlags, k.mData))
            a = committedAttr;
        else if (VFCurveKeyAttrPool::SameContent(def, k.mFlags, k.mData))
            a = def;
        if (a)
        {
            VFCurveKeyAttrPool::AddRef(a);
        }
        else
        {
            a = VFCurveKeyAttrPool::Allocate();
            a->mFlags = k.mFlags;
            std::memcpy(a->mData, k.mData, sizeof a->mData);
            a->mRefCount = 1;
        }
        Slot(index) = VFCurveKeyRecord{k.mTime, a, k.mValue};
        bad.Data()[index] = k.mBad;
        committedAttr = a;
    };
    auto readWeights = [&](ParsedKey& k) {
        if (version < 4002) return true;
        char c = file.ReadValueChar();
        bool right = c == 'r' || c == 'a';
        bool left = c == 'l' || c == 'a';
        if (!right && !left && c != 'n') return false;
        k.mFlags &= ~kWeightedMask;
        if (right)
        {
            k.mFlags |= D::eWeightedRight;
            SetHalf(k.mData[2], 0, WeightToShort(file.ReadValueDouble()));
        }
        if (left)
        {
            k.mFlags |= D::eWeightedNextLeft;
            SetHalf(k.mData[2], 1, WeightToShort(file.ReadValueDouble()));
        }
        return true;
    };
    auto readClamp = [&](ParsedKey& k) {
        char c = file.ReadValueChar();
        switch (c)
        {
            case 'n': return true;
            case 'c': k.mFlags |= D::eTangentGenericClamp; return true;
            case 'i':
                if (version < 4006) return false;
                k.mFlags |= D::eTangentGenericTimeIndependent;
                return true;
            case 'b':
                if (version < 4006) return false;
                k.mFlags |= D::eTangentGenericClamp | D::eTangentGenericTimeIndependent;
                return true;
            default: return false;
        }
    };
    // A TCB key keeps its bias in the word that holds the weights of others.
    auto resetPreviousWeight = [&]() {
        if (!havePending || version < 4002 || (pending.IsCubic() && (pending.mFlags & 0x0F00) == D::eTangentTCB))
            return;
        pending.mFlags &= ~D::eWeightedNextLeft;
        SetHalf(pending.mData[2], 1, 3333);
    };

    for (; n < count && file.GetRemainingValueCount() > 0; ++n)
    {
        key.Reset();
        if (binary)
        {
            while (file.GetNextValueType() != timeType && file.GetRemainingValueCount() > 0) file.ReadValueTime();
            if (file.GetRemainingValueCount() == 0) break;
        }
        key.mTime = file.ReadValueTime().Get();
        if (key.mTime == LLONG_MIN) key.mBad = true;
        if (binary)
        {
            char type = file.GetNextValueType();
            key.mValue = float(file.ReadValueDouble());
            if (type != 'D' && type != 'F')
            {
                key.mBad = true;
                key.mValue = 0.0f;
            }
        }
        else
        {
            key.mValue = float(file.ReadValueDouble());
        }
        if (binary && file.GetNextValueType() != 'C') key.mBad = true;
        char first = file.ReadValueChar();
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
                    char c = file.ReadValueChar();
                    if (c == 'n')
                        key.SetTangent(D::eConstantNext);
                    else if (c != 's')
                        ok = false;
                }
                break;
            case 'L': key.SetInterpolation(D::eInterpolationLinear); break;
            case 'T':
                key.SetInterpolation(D::eInterpolationCubic);
                key.SetTangent(D::eTangentTCB);
                for (int k = 0; k < 3; ++k) key.SetWord(k, float(file.ReadValueDouble()));
                key.mData[3] = 0;
                break;
            case 'B':
            case 'H':
            case 'I':
            case 'O':
            case 'R':
            {
                key.SetInterpolation(D::eInterpolationCubic);
                char c = file.ReadValueChar();
                if (c == 'A' || c == 'a')
                {
                    key.SetTangent(D::eTangentAuto);
                }
                else if (c == 'B' || c == 'b')
                {
                    key.SetTangent(D::eTangentBreak);
                    float previousLeft = float(file.ReadValueDouble());
                    if (havePending && (pending.mFlags & 0x0F00) != D::eTangentTCB) pending.SetWord(1, previousLeft);
                    key.SetWord(0, float(file.ReadValueDouble()));
                }
                else
                {
                    key.SetTangent(D::eTangentUser);
                    float slope = float(file.ReadValueDouble());
                    if (havePending && (pending.mFlags & 0x0F00) != D::eTangentTCB) pending.SetWord(1, slope);
                    key.SetWord(0, slope);
                }
                break;
            }
            case 'U':
            {
                key.SetInterpolation(D::eInterpolationCubic);
                char c = 'a';
                if (!binary || file.GetNextValueType() == 'C')
                    c = file.ReadValueChar();
                switch (c)
                {
                    case 's':
                    case 'S':
                    case 'b':
                    case 'B':
                        key.SetTangent((c == 's' || c == 'S') ? D::eTangentUser : D::eTangentBreak);
                        key.SetWord(0, float(file.ReadValueDouble()));
                        key.SetWord(1, float(file.ReadValueDouble()));
                        ok = readWeights(key);
                        if (version < 4000 && havePending && (pending.mFlags & 0x0F00) == D::eTangentAuto &&
                            pending.IsCubic())
                            pending.mData[1] = key.mData[0];
                        break;
                    case 't':
                    case 'T':
                        key.SetTangent(D::eTangentTCB);
                        for (int k = 0; k < 3; ++k) key.SetWord(k, float(file.ReadValueDouble()));
                        key.mData[3] = 0;
                        break;
                    case 'a':
                    case 'A':
                        key.SetTangent(D::eTangentAuto);
                        if (version == 4000) key.SetWord(1, float(file.ReadValueDouble()));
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
                        key.SetWord(1, float(file.ReadValueDouble()));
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
                        key.SetWord(0, float(file.ReadValueDouble()));
                        key.SetWord(1, float(file.ReadValueDouble()));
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
                    default: ok = false; break;
                }
                break;
            }
            default: ok = false; break;
        }
        if (!ok) key.mBad = true;
        if (version < 4004 && havePending && !key.IsCubic() && pending.IsCubic() &&
            (pending.mFlags & D::eTangentAuto))
            pending.SetWord(1, 100.0f);
        // Control-point slopes of the oldest form, now that the next key is known.
        if (havePending && pending.mFirst == 'B' && std::strchr("BHIORT", first) && first)
        {
            double dt = VFCurveTickSpan(pending.mTime, key.mTime) * kSecondsPerTick;
            if (dt > 0.0 && std::isfinite(dt))
            {
                pending.SetWord(0, float(3.0 * (pending.Word(0) - pending.mValue) / dt));
                pending.SetWord(1, first == 'B' ? float(-3.0 * (pending.Word(1) - key.mValue) / dt) : 0.0f);
            }
        }
        if (!key.mBad && haveGood && key.mTime <= lastGoodTime) key.mBad = true;
        if (!key.mBad)
        {
            lastGoodTime = key.mTime;
            haveGood = true;
        }
        corrupted |= key.mBad;
        if (havePending) commit(pending, n - 1);
        pending = key;
        havePending = true;
        mKeyCount = n;  // the slots committed so far
    }
    if (havePending) commit(pending, n - 1);
    mKeyCount = n;
    if (n < count) corrupted = true;
    file.EndFieldRead();
    RetrieveExtrapolation(file);
    if (corrupted)
    {
        file.ReportFailure(kCorrupted);
        RemoveMarkedKeys(bad.Data());
    }
    RecordChange(eChangeKeysAdded, 0);
    if (version < 4000 && mKeyCount > 0) ConvertOldestTangents();
}

bool VFCurve::RetrieveKeyArrays(OzmAnimFieldIO& file, int version)
{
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
        if (n > 0 && (!ResizeKeyBuffer(n, true) || !bad.Resize(n, false)))
        {
            n = 0;
            error = true;
        }
        const bool convert = file.NeedsTimeConversion();
        unsigned char* marks = bad.Data();
        OzmInt64 lastGood = 0;
        bool haveGood = false;
        // Walked block by block, as every loop below over the keys.
        for (int b = 0, i = 0; i < n; ++b)
        {
            VFCurveKeyRecord* records = mBlocks[b];
            const int end = n - i < kKeysPerBlock ? n - i : kKeysPerBlock;
            for (int j = 0; j < end; ++j, ++i)
            {
                const OzmInt64 t = convert ? OzmTime::FromLegacyTicks(times[i]) : times[i];
                records[j] = VFCurveKeyRecord{t, nullptr, 0.0f};
                // Times must increase: a key that does not is dropped below.
                const bool isBad = haveGood && t <= lastGood;
                marks[i] = isBad;
                anyBad |= isBad;
                if (!isBad)
                {
                    lastGood = t;
                    haveGood = true;
                }
            }
        }
        mKeyCount = n;
        file.EndFieldRead();
    }
    if (n == 0)
    {
        if (error) file.ReportFailure(kCorrupted);
        return true;
    }
    RecordChange(eChangeKeysAdded, 0);

    auto setValues = [&](const auto* values) {
        for (int b = 0, i = 0; i < n; ++b)
        {
            VFCurveKeyRecord* records = mBlocks[b];
            const int end = n - i < kKeysPerBlock ? n - i : kKeysPerBlock;
            for (int j = 0; j < end; ++j, ++i) records[j].mValue = float(values[i]);
        }
    };
    bool valuesRead = false;
    if (file.BeginFieldRead("KeyValueFloat"))
    {
        int m = 0;
        const float* values = file.ReadArrayFloat(m);
        if (m == n)
            setValues(values);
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
            setValues(values);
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
        // Each run gets one attribute; a run equal to the one before it, or
        // to the default attribute, shares that one instead, as editing
        // would leave it (the first run keeps its own). Runs are sized and
        // their sharing decided first, so that the new attributes come from
        // the pool at once.
        enum : unsigned char
        {
            eNone,
            eOwn,
            ePrevious,
            eDefault
        };
        VFCurveKeyAttr* def = VFCurveKeyAttrPool::GetDefault();
        Scratch<int> served;
        Scratch<unsigned char> kinds;
        int freshCount = 0;
        if (served.Resize(attrCount, false) && kinds.Resize(attrCount, false))
        {
            int assigned = 0;
            VFCurveKeyAttr previous{};  // the content of the last run's attribute
            bool havePrevious = false;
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
                kinds.Data()[j] = eNone;
                if (got == 0) continue;
                assigned += got;
                const OzmUInt32 flags = entryFlags.Data()[j];
                const OzmUInt32* data = entryWords.Data() + size_t(j) * 4;
                if (havePrevious && VFCurveKeyAttrPool::SameContent(&previous, flags, data))
                {
                    kinds.Data()[j] = ePrevious;
                    continue;
                }
                if (havePrevious && VFCurveKeyAttrPool::SameContent(def, flags, data))
                {
                    kinds.Data()[j] = eDefault;
                    previous = *def;
                    continue;
                }
                kinds.Data()[j] = eOwn;
                ++freshCount;
                previous.mFlags = flags;
                std::memcpy(previous.mData, data, sizeof previous.mData);
                havePrevious = true;
            }
        }
        else
        {
            attrCount = 0;
        }
        Scratch<VFCurveKeyAttr*> fresh;
        if (freshCount > 0 && !fresh.Resize(freshCount, false)) attrCount = 0;
        if (freshCount > 0 && attrCount > 0) VFCurveKeyAttrPool::AllocateMany(fresh.Data(), freshCount);
        VFCurveKeyAttr* previous = nullptr;
        for (int j = 0, taken = 0; j < attrCount; ++j)
        {
            const int got = served.Data()[j];
            VFCurveKeyAttr* a = nullptr;
            switch (kinds.Data()[j])
            {
            case eOwn:
                a = fresh.Data()[taken++];
                a->mFlags = entryFlags.Data()[j];
                std::memcpy(a->mData, entryWords.Data() + size_t(j) * 4, sizeof a->mData);
                a->mRefCount = got;
                break;
            case ePrevious:
                a = previous;
                VFCurveKeyAttrPool::AddRef(a, got);
                break;
            case eDefault:
                a = def;
                VFCurveKeyAttrPool::AddRef(a, got);
                break;
            default:
                continue;
            }
            for (int b = key / kKeysPerBlock, k = key % kKeysPerBlock, left = got; left > 0; ++b, k = 0)
            {
                VFCurveKeyRecord* records = mBlocks[b];
                const int end = k + left < kKeysPerBlock ? k + left : kKeysPerBlock;
                left -= end - k;
                for (; k < end; ++k) records[k].mAttr = a;
            }
            key += got;
            previous = a;
        }
        if (key != n) runError = true;
        error |= runError;
        if (refField) file.EndFieldRead();
    }
    RetrieveExtrapolation(file);
    if (error) file.ReportFailure(kCorrupted);

    // Keys left without an attribute go with the keys out of order.
    if (key < n)
    {
        std::memset(bad.Data() + key, 1, size_t(n - key));
        anyBad = true;
    }
    if (anyBad)
    {
        if (!error) file.ReportFailure(kCorrupted);
        RemoveMarkedKeys(bad.Data());
    }
    return !anyBad;
}

// Conversion of the tangent forms older than store version 4000 once the
// whole curve is known.
void VFCurve::ConvertOldestTangents()
{
    using D = OzmAnimCurveDef;
    int last = mKeyCount - 1;
    auto mode = [&](int k) { return FlagsAt(k) & 0x0F00u; };
    auto isCubic = [&](int k) { return (FlagsAt(k) & D::eInterpolationCubic) != 0; };
    auto setUser = [&](int k, OzmUInt32 tangent, float right, float nextLeft) {
        VFCurveKeyAttr* a = AttrAt(k);
        OzmUInt32 data[4] = {FloatBits(right), FloatBits(nextLeft), a ? a->mData[2] : kThirdWeights,
                             a ? a->mData[3] : 0};
        OzmUInt32 flags = a ? a->mFlags : 0;
        if (!(flags & D::eInterpolationCubic))
        {
            flags &= ~(kWeightedMask | kVelocityMask);
            data[2] = kThirdWeights;
            data[3] = 0;
        }
        flags = (flags & ~(kTangentField | kInterpolationMask)) | D::eInterpolationCubic | tangent;
        KeySetAttr(k, flags, data);
    };
    auto seconds = [&](int a, int b) { return SegmentSeconds(a, b); };

    // 1. The last key becomes cubic auto.
    {
        VFCurveKeyAttr* a = AttrAt(last);
        setUser(last, D::eTangentAuto, a ? BitsFloat(a->mData[0]) : 0.0f, a ? BitsFloat(a->mData[1]) : 0.0f);
    }
    // 2. Downwards.
    for (int k = last; k >= 1; --k)
    {
        float slope = k < last ? KeyGetRightDerivative(k + 1) : 0.0f;
        if (k + 1 == last)
        {
            double dt = seconds(k, k + 1);
            if (dt > 0.0) slope = float((Slot(k + 1).mValue - Slot(k).mValue) / dt);
        }
        int p = k - 1;
        bool prevTcb = isCubic(p) && mode(p) == D::eTangentTCB;
        bool prevUser = isCubic(p) && (mode(p) == D::eTangentUser || mode(p) == D::eTangentBreak);
        bool prevConstant = (FlagsAt(p) & D::eInterpolationConstant) != 0;
        if (isCubic(k) && (FlagsAt(k) & 0x0F00u) == D::eTangentUser && prevTcb)
        {
            setUser(k, D::eTangentBreak, KeyGetDataFloat(k, 0), KeyGetDataFloat(k, 1));
        }
        else if ((FlagsAt(k) & D::eInterpolationLinear) && prevTcb)
        {
            float d = KeyGetRightDerivative(k);
            setUser(k, D::eTangentBreak, d, d);
        }
        else if (isCubic(k) && mode(k) == D::eTangentAuto)
        {
            if (prevUser)
            {
                setUser(k, D::eTangentUser, KeyGetDataFloat(p, 1), slope);
            }
            else if (prevTcb)
            {
                OzmUInt32 data[4] = {AttrAt(p)->mData[0], AttrAt(p)->mData[1], AttrAt(p)->mData[2], 0};
                KeySetAttr(k, (FlagsAt(k) & ~kTangentField) | D::eTangentTCB, data);
                if (k < last) setUser(k, D::eTangentUser, KeyGetLeftDerivative(k + 1), slope);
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
        bool prevAuto = isCubic(k - 1) && mode(k - 1) == D::eTangentAuto && !(FlagsAt(k - 1) & 0x0800u);
        bool thisAuto = isCubic(k) && mode(k) == D::eTangentAuto;
        if (prevAuto && !thisAuto)
            setUser(k - 1, D::eTangentUser, KeyGetRightDerivative(k - 1), KeyGetRightDerivative(k));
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
            left = KeyGetLeftDerivative(k + 1);
        }
        else if (k + 1 <= last)
        {
            double t = KeyGetDataFloat(k, 0), c = KeyGetDataFloat(k, 1), b = KeyGetDataFloat(k, 2);
            double dt1 = seconds(k, k + 1);
            double a1 = dt1 > 0.0 ? (b + 1) * (1 - c) * (Slot(k + 1).mValue - Slot(k).mValue) / dt1 : 0.0;
            if (k + 2 <= last)
            {
                double dt2 = seconds(k + 1, k + 2);
                double a2 = dt2 > 0.0 ? (c + 1) * (1 - b) * (Slot(k + 2).mValue - Slot(k + 1).mValue) / dt2 : 0.0;
                left = float((1 - t) * 0.5 * (a1 + a2));
            }
            else
            {
                left = float((1 - t) * a1);
            }
        }
        setUser(k, D::eTangentBreak, KeyGetRightDerivative(k), left);
    }
}
