/*
 * Keeps the data of one animation key and the handle through which users hold it.
 * OzmAnimCurveKeyImplementation packs interpolation, tangent, weight, velocity, visibility and
 * break settings into one flag word, and that word also decides how the data slots are read: as
 * three floats for a TCB key, otherwise as two floats and four scaled shorts. OzmAnimCurveKey has
 * its own time and a pointer to key data that it gets, copies and frees through
 * OzmAnimCurveKeyFactory, whose three replaceable functions are shared by all handles. Flags that
 * select a layout therefore have to be in place before the data is written.
 */
#include "animation/anim_curve_key.h"

namespace {
using Def = OzmAnimCurveDef;

constexpr OzmUInt32 kCubic = Def::eInterpolationCubic;
constexpr OzmUInt32 kDefaultFlags =
    OzmUInt32(Def::eInterpolationCubic) | Def::eTangentAuto | Def::eTangentGenericTimeIndependent;
// A third in the 1/9999 steps used for the stored shorts: 3333 / 9999 reads back as about 0.33333.
constexpr OzmInt16 kThirdWeight = 3333;
// Weighted and velocity modes cleared.
constexpr OzmUInt32 kKeepOnCubic = 0xCCFFFFFFu;

// The mask takes in bit 0x800, which SetBreak toggles, so the answer depends on the break as well
// as on the tangent mode.
bool IsTcb(OzmUInt32 flags)
{
    return (flags & 0x0F00u) == Def::eTangentTCB;
}

// value * 9999 truncated to 16 bits, saturating (NaN gives 0).
OzmInt16 ScaledShort(OzmFloat value)
{
    // The range tests come before the cast because converting an out-of-range double to a 16-bit
    // integer is undefined. For example 0.5 gives 4999.5 and is stored as 4999, while 4.0 gives
    // 39996 and is stored as 32767.
    const double x = double(value) * 9999.0;
    if (!(x == x)) return 0;
    if (x >= 32767.0) return 32767;
    if (x <= -32768.0) return -32768;
    return OzmInt16(x);
}

OzmFloat ClampedWeight(OzmFloat weight)
{
    // Written as a negated comparison so that NaN also lands on the lower bound. That bound is
    // just large enough to scale to 1, so a weight clamped here is not stored as 0.
    if (!(weight >= 0.00010001f)) return 0.00010001f;
    return weight > Def::sMAX_WEIGHT ? Def::sMAX_WEIGHT : weight;
}

// Set to plain function addresses, so they are ready before the constructor of a global key in
// another source file can run.
OzmAnimCurveKeyFactory::CreateFunc sCreate = &OzmAnimCurveKeyFactory::CreateDefault;
OzmAnimCurveKeyFactory::CopyFunc sCopy = &OzmAnimCurveKeyFactory::CreateCopy;
OzmAnimCurveKeyFactory::DeleteFunc sDelete = &OzmAnimCurveKeyFactory::DeleteDefault;
}  // namespace

// ---------------------------------------------------------------------------
// Key implementation

OzmAnimCurveKeyImplementation::OzmAnimCurveKeyImplementation()
{
    mKey.mFlags = kDefaultFlags;
    mKey.SetDataShort(0, kThirdWeight);
    mKey.SetDataShort(1, kThirdWeight);
}

// Callers test the old interpolation bits and call this before they write the new ones. It leaves
// the float words alone, and the weights and the other two shorts return to their defaults
// together with the mode bits that would put them to use.
void OzmAnimCurveKeyImplementation::ResetCubicData()
{
    mKey.SetDataShort(0, kThirdWeight);
    mKey.SetDataShort(1, kThirdWeight);
    mKey.SetDataShort(2, 0);
    mKey.SetDataShort(3, 0);
    mKey.mFlags &= kKeepOnCubic;
}

void OzmAnimCurveKeyImplementation::CopyFrom(const OzmAnimCurveKeyInterface& other)
{
    // Needed for the interface path below, which copies no time itself; the same-type path
    // overwrites it with the whole record.
    SetTime(other.GetTime());
    if (auto* same = dynamic_cast<const OzmAnimCurveKeyImplementation*>(&other))
    {
        mKey = same->mKey;
        return;
    }
    // Another kind of key data: what its interface tells.
    mKey.mValue = other.GetValue();
    // The flag word is rebuilt from nothing, so it holds just what the interface reports. It must
    // be complete before the loop below, because SetDataFloat looks at it to choose between float
    // and short storage.
    mKey.mFlags = OzmUInt32(other.GetInterpolation()) | OzmUInt32(other.GetTangentMode(true)) |
                  OzmUInt32(other.GetTangentWeightMode()) | OzmUInt32(other.GetTangentVelocityMode()) |
                  OzmUInt32(other.GetTangentVisibility()) | (other.GetBreak() ? 0x800u : 0u);
    // The constant mode sits in bit 0x100, inside the tangent mode field, so it is merged only for
    // a key with constant interpolation; on other keys it would alter the tangent mode.
    if (other.GetInterpolation() == Def::eInterpolationConstant) mKey.mFlags |= OzmUInt32(other.GetConstantMode());
    const bool tcb = IsTcb(mKey.mFlags);
    for (int d = 0; d < (tcb ? 3 : 6); ++d) SetDataFloat(Def::EDataIndex(d), other.GetDataFloat(Def::EDataIndex(d)));
}

// Whatever the key was before, it ends up cubic with the default tangent flags, both floats 0 and
// both weights a third. Value and time are the only things a caller chooses; other settings must
// be applied after this call.
void OzmAnimCurveKeyImplementation::Set(OzmTime time, OzmFloat value)
{
    mKey.mTime = time.Get();
    mKey.mValue = value;
    if ((mKey.mFlags & 0xE) != kCubic) ResetCubicData();
    mKey.mFlags = (mKey.mFlags & ~OzmUInt32(0xE | 0x7F00 | Def::eWeightedAll | Def::eTangentShowBoth)) | kDefaultFlags;
    mKey.SetDataFloat(0, 0.0f);
    mKey.SetDataFloat(1, 0.0f);
    mKey.SetDataShort(0, kThirdWeight);
    mKey.SetDataShort(1, kThirdWeight);
    mKey.SetDataShort(2, 0);
    mKey.SetDataShort(3, 0);
}

void OzmAnimCurveKeyImplementation::SetTCB(OzmTime time, OzmFloat value, OzmFloat tension, OzmFloat continuity,
                                           OzmFloat bias)
{
    mKey.mTime = time.Get();
    mKey.mValue = value;
    if ((mKey.mFlags & 0xE) != kCubic) ResetCubicData();
    // Leaves 8 as the only interpolation bit and 0x200 as the only bit within 0x0F00, which also
    // drops an earlier break. The three parameters are then written straight into the float words.
    mKey.mFlags = (mKey.mFlags & ~0x7D06u) | 0x208u;
    mKey.mFlags &= ~OzmUInt32(Def::eTangentShowBoth);
    mKey.SetDataFloat(0, tension);
    mKey.SetDataFloat(1, continuity);
    mKey.SetDataFloat(2, bias);
}

Def::EInterpolationType OzmAnimCurveKeyImplementation::GetInterpolation() const
{
    return Def::EInterpolationType(mKey.mFlags & 0xE);
}

void OzmAnimCurveKeyImplementation::SetInterpolation(Def::EInterpolationType type)
{
    // Only a change into cubic resets the weights and modes. Setting cubic on a key that is
    // already cubic keeps them, and leaving cubic does not touch the data.
    if ((mKey.mFlags & 0xE) != kCubic && OzmUInt32(type) == kCubic) ResetCubicData();
    mKey.mFlags = (mKey.mFlags & ~0xEu) | (OzmUInt32(type) & 0xE);
}

Def::ETangentMode OzmAnimCurveKeyImplementation::GetTangentMode(bool includeOverrides) const
{
    // The narrow mask still includes the break bit 0x800; asking for overrides adds bits 0x1000 to
    // 0x4000.
    return Def::ETangentMode(mKey.mFlags & (includeOverrides ? 0x7F00u : 0x0F00u));
}

// The cleared field includes the break bit, so a break set earlier is lost unless mode carries
// that bit. Call SetBreak after this, not before.
void OzmAnimCurveKeyImplementation::SetTangentMode(Def::ETangentMode mode)
{
    mKey.mFlags = (mKey.mFlags & ~0x7F00u) | (OzmUInt32(mode) & 0x7F00u);
}

Def::EWeightedMode OzmAnimCurveKeyImplementation::GetTangentWeightMode() const
{
    return Def::EWeightedMode(mKey.mFlags & Def::eWeightedAll);
}

// Only bits in both mask and eWeightedAll change, so one side can be switched without disturbing
// the other, and stray bits in mode cannot reach the rest of the flag word.
void OzmAnimCurveKeyImplementation::SetTangentWeightMode(Def::EWeightedMode mode, Def::EWeightedMode mask)
{
    const OzmUInt32 m = OzmUInt32(mask) & Def::eWeightedAll;
    mKey.mFlags = (mKey.mFlags & ~m) | (OzmUInt32(mode) & m);
}

void OzmAnimCurveKeyImplementation::SetTangentWeightCompensated(Def::EDataIndex index, OzmFloat weight)
{
    if (index != Def::eRightWeight && index != Def::eNextLeftWeight) return;
    const int half = index - 2;
    OzmFloat w = weight < Def::sMAX_WEIGHT ? weight : Def::sMAX_WEIGHT;
    int q = int(ScaledShort(w));
    if (q < 1) q = 1;
    // Below this limit q is about 100 or less, so truncation can cost one percent or more; larger
    // weights are stored without correction.
    if (w < 0.010001f)
    {
        const int word = half;
        mKey.SetDataFloat(word, OzmFloat(double(mKey.GetDataFloat(word)) * double(w) * 9999.0 / double(q)));
    }
    mKey.SetDataShort(half, OzmInt16(q));
}

Def::EVelocityMode OzmAnimCurveKeyImplementation::GetTangentVelocityMode() const
{
    return Def::EVelocityMode(mKey.mFlags & Def::eVelocityAll);
}

void OzmAnimCurveKeyImplementation::SetTangentVelocityMode(Def::EVelocityMode mode, Def::EVelocityMode mask)
{
    const OzmUInt32 m = OzmUInt32(mask) & Def::eVelocityAll;
    mKey.mFlags = (mKey.mFlags & ~m) | (OzmUInt32(mode) & m);
}

Def::EConstantMode OzmAnimCurveKeyImplementation::GetConstantMode() const
{
    return Def::EConstantMode(mKey.mFlags & 0x100u);
}

// Meaningful for constant interpolation only: bit 0x100 is shared with the tangent mode, so on a
// cubic key this call changes that mode.
void OzmAnimCurveKeyImplementation::SetConstantMode(Def::EConstantMode mode)
{
    mKey.mFlags = (mKey.mFlags & ~0x100u) | (OzmUInt32(mode) & 0x100u);
}

// The same index means different storage by key kind: 2 is a whole float in a TCB key, but a short
// divided by 9999 in others. Indices outside the layout read as 0.
OzmFloat OzmAnimCurveKeyImplementation::GetDataFloat(Def::EDataIndex index) const
{
    if (IsTcb(mKey.mFlags)) return index >= 0 && index <= 2 ? mKey.GetDataFloat(index) : 0.0f;
    if (index == 0 || index == 1) return mKey.GetDataFloat(index);
    if (index >= 2 && index <= 5) return OzmFloat(mKey.GetDataShort(index - 2) / 9999.0);
    return 0.0f;
}

void OzmAnimCurveKeyImplementation::SetDataFloat(Def::EDataIndex index, OzmFloat value)
{
    if (IsTcb(mKey.mFlags))
    {
        if (index >= 0 && index <= 2) mKey.SetDataFloat(index, value);
        return;
    }
    // Indices 2 and 3 are clamped as weights, so writing 0 there stores 1, whereas 4 and 5 only
    // saturate and can hold 0 or negative numbers. Indices outside the layout are ignored.
    if (index == 0 || index == 1)
        mKey.SetDataFloat(index, value);
    else if (index == 2 || index == 3)
        mKey.SetDataShort(index - 2, ScaledShort(ClampedWeight(value)));
    else if (index == 4 || index == 5)
        mKey.SetDataShort(index - 2, ScaledShort(value));
}

void OzmAnimCurveKeyImplementation::SetTangentVisibility(Def::ETangentVisibility visibility)
{
    mKey.mFlags = (mKey.mFlags & ~OzmUInt32(Def::eTangentShowBoth)) | (OzmUInt32(visibility) & Def::eTangentShowBoth);
}

Def::ETangentVisibility OzmAnimCurveKeyImplementation::GetTangentVisibility() const
{
    return Def::ETangentVisibility(mKey.mFlags & Def::eTangentShowBoth);
}

void OzmAnimCurveKeyImplementation::SetBreak(bool on)
{
    mKey.mFlags = on ? (mKey.mFlags | 0x800u) : (mKey.mFlags & ~0x800u);
}

bool OzmAnimCurveKeyImplementation::GetBreak() const
{
    return (mKey.mFlags & 0x800u) != 0;
}

// ---------------------------------------------------------------------------
// Factory

OzmAnimCurveKeyInterface* OzmAnimCurveKeyFactory::Create()
{
    return sCreate();
}

// A null source gives null and never reaches the installed function, so a replacement need not
// handle it.
OzmAnimCurveKeyInterface* OzmAnimCurveKeyFactory::Copy(const OzmAnimCurveKeyInterface* other)
{
    return other ? sCopy(other) : nullptr;
}

void OzmAnimCurveKeyFactory::Delete(OzmAnimCurveKeyInterface* key)
{
    if (key) sDelete(key);
}

void OzmAnimCurveKeyFactory::SetCreate(CreateFunc create)
{
    sCreate = create ? create : &CreateDefault;
}

void OzmAnimCurveKeyFactory::SetCopy(CopyFunc copy)
{
    sCopy = copy ? copy : &CreateCopy;
}

// A key is freed by the function installed when its handle dies, not the one that was current when
// it was made. A replacement must therefore cope with keys that are still alive from before. Null
// brings back the default.
void OzmAnimCurveKeyFactory::SetDelete(DeleteFunc remove)
{
    sDelete = remove ? remove : &DeleteDefault;
}

void OzmAnimCurveKeyFactory::InstallDefaults()
{
    sCreate = &CreateDefault;
    sCopy = &CreateCopy;
    sDelete = &DeleteDefault;
}

OzmAnimCurveKeyInterface* OzmAnimCurveKeyFactory::CreateDefault()
{
    return new OzmAnimCurveKeyImplementation();
}

// The result is an OzmAnimCurveKeyImplementation whatever kind other is; for a foreign kind,
// CopyFrom reads it through the interface. Null gives a default key.
OzmAnimCurveKeyInterface* OzmAnimCurveKeyFactory::CreateCopy(const OzmAnimCurveKeyInterface* other)
{
    auto* copy = new OzmAnimCurveKeyImplementation();
    if (other) copy->CopyFrom(*other);
    return copy;
}

void OzmAnimCurveKeyFactory::DeleteDefault(OzmAnimCurveKeyInterface* key)
{
    delete key;
}

// ---------------------------------------------------------------------------
// Key handle

OzmAnimCurveKey::OzmAnimCurveKey() : mImpl(OzmAnimCurveKeyFactory::Create()) {}

OzmAnimCurveKey::OzmAnimCurveKey(OzmTime time) : mImpl(OzmAnimCurveKeyFactory::Create())
{
    // Only the handle's time is set here; the time inside the key data is not written, unlike in
    // Set.
    mTime = time;
}

OzmAnimCurveKey::OzmAnimCurveKey(OzmTime time, OzmFloat value) : mImpl(OzmAnimCurveKeyFactory::Create())
{
    mTime = time;
    if (mImpl) mImpl->Set(time, value);
}

OzmAnimCurveKey::OzmAnimCurveKey(const OzmAnimCurveKey& other)
    : OzmAnimCurveKeyBase(), mImpl(OzmAnimCurveKeyFactory::Copy(other.mImpl))
{
    mTime = other.GetTime();
}

OzmAnimCurveKey& OzmAnimCurveKey::operator=(const OzmAnimCurveKey& other)
{
    if (this == &other) return *this;
    // Existing key data is overwritten in place, so its concrete kind stays. If only the source
    // lacks key data, this handle keeps its own and takes just the time.
    if (mImpl && other.mImpl)
        mImpl->CopyFrom(*other.mImpl);
    else if (!mImpl)
        mImpl = OzmAnimCurveKeyFactory::Copy(other.mImpl);
    SetTime(other.GetTime());
    return *this;
}

OzmAnimCurveKey::~OzmAnimCurveKey()
{
    OzmAnimCurveKeyFactory::Delete(mImpl);
}

void OzmAnimCurveKey::Set(OzmTime time, OzmFloat value)
{
    mTime = time;
    if (mImpl) mImpl->Set(time, value);
}

void OzmAnimCurveKey::SetTCB(OzmTime time, OzmFloat value, OzmFloat tension, OzmFloat continuity, OzmFloat bias)
{
    mTime = time;
    if (mImpl) mImpl->SetTCB(time, value, tension, continuity, bias);
}

// A handle whose factory gave no key data reads as the default key.
#define OZM_KEY_GET(expr, fallback) return mImpl ? mImpl->expr : (fallback)
// Without key data a setter silently does nothing. It expands to a bare if, so use it as a
// statement of its own: an else placed after it would bind to that if.
#define OZM_KEY_SET(expr)                                                                                              \
    if (mImpl) mImpl->expr

OzmFloat OzmAnimCurveKey::GetValue() const
{
    OZM_KEY_GET(GetValue(), 0.0f);
}

void OzmAnimCurveKey::SetValue(OzmFloat value)
{
    OZM_KEY_SET(SetValue(value));
}

Def::EInterpolationType OzmAnimCurveKey::GetInterpolation() const
{
    OZM_KEY_GET(GetInterpolation(), Def::eInterpolationCubic);
}

void OzmAnimCurveKey::SetInterpolation(Def::EInterpolationType type)
{
    OZM_KEY_SET(SetInterpolation(type));
}

Def::ETangentMode OzmAnimCurveKey::GetTangentMode(bool includeOverrides) const
{
    OZM_KEY_GET(GetTangentMode(includeOverrides), Def::eTangentAuto);
}

void OzmAnimCurveKey::SetTangentMode(Def::ETangentMode mode)
{
    OZM_KEY_SET(SetTangentMode(mode));
}

Def::EWeightedMode OzmAnimCurveKey::GetTangentWeightMode() const
{
    OZM_KEY_GET(GetTangentWeightMode(), Def::eWeightedNone);
}

void OzmAnimCurveKey::SetTangentWeightMode(Def::EWeightedMode mode, Def::EWeightedMode mask)
{
    OZM_KEY_SET(SetTangentWeightMode(mode, mask));
}

Def::EVelocityMode OzmAnimCurveKey::GetTangentVelocityMode() const
{
    OZM_KEY_GET(GetTangentVelocityMode(), Def::eVelocityNone);
}

void OzmAnimCurveKey::SetTangentVelocityMode(Def::EVelocityMode mode, Def::EVelocityMode mask)
{
    OZM_KEY_SET(SetTangentVelocityMode(mode, mask));
}

Def::EConstantMode OzmAnimCurveKey::GetConstantMode() const
{
    OZM_KEY_GET(GetConstantMode(), Def::eConstantStandard);
}

void OzmAnimCurveKey::SetConstantMode(Def::EConstantMode mode)
{
    OZM_KEY_SET(SetConstantMode(mode));
}

// Without key data every index reads 0, weights included, whereas a freshly made default key reads
// about 0.33333 for them.
OzmFloat OzmAnimCurveKey::GetDataFloat(Def::EDataIndex index) const
{
    OZM_KEY_GET(GetDataFloat(index), 0.0f);
}

void OzmAnimCurveKey::SetDataFloat(Def::EDataIndex index, OzmFloat value)
{
    OZM_KEY_SET(SetDataFloat(index, value));
}

void OzmAnimCurveKey::SetTangentVisibility(Def::ETangentVisibility visibility)
{
    OZM_KEY_SET(SetTangentVisibility(visibility));
}

Def::ETangentVisibility OzmAnimCurveKey::GetTangentVisibility() const
{
    OZM_KEY_GET(GetTangentVisibility(), Def::eTangentShowNone);
}

// With the default key data this also alters what GetTangentMode returns, since the break is
// stored inside the mode field.
void OzmAnimCurveKey::SetBreak(bool on)
{
    OZM_KEY_SET(SetBreak(on));
}

bool OzmAnimCurveKey::GetBreak() const
{
    OZM_KEY_GET(GetBreak(), false);
}

#undef OZM_KEY_GET
#undef OZM_KEY_SET
