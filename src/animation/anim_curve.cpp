/*
 * Implements animation curves as scene objects in front of a VFCurve engine that holds the keys
 * and does the evaluation. The base class keeps the extrapolation settings in its own fields, and
 * SyncExtrapolation pushes them into the engine, while TakeEngineExtrapolation goes the other way
 * after the engine was read from a file or replaced. Key methods check the index, answer a default
 * when there is no such key, and otherwise forward to the engine or edit its key records. Key
 * attributes may be shared, so direct edits go through PrivateAttr first and then record the
 * change.
 */
#include "animation/anim_curve.h"

#include <cstring>
#include <new>

#include "animation/curve/vf_curve_pools.h"
#include "objects/class_registry.h"
#include "objects/manager.h"
#include "objects/object_manager_link.h"
#include "scenegraph/scene.h"

namespace {
using Def = OzmAnimCurveDef;

constexpr OzmUInt32 kCubic = Def::eInterpolationCubic;
// Two equal 16-bit weights of 3333 packed in one word, 0x0D050D05.
constexpr OzmUInt32 kWeightsThird = 3333u | (3333u << 16);

OzmUInt32 WordOf(OzmFloat x)
{
    // Copies the bits, not the number, because key data words hold floats in integer storage.
    return __builtin_bit_cast(OzmUInt32, x);
}

OzmFloat FloatOf(OzmUInt32 w)
{
    return __builtin_bit_cast(OzmFloat, w);
}
}  // namespace

OzmClassId OzmAnimCurveBase::ClassId;
OzmClassId OzmAnimCurve::ClassId;
OzmClassId OzmAnimCurveVFCurve::ClassId;
OzmClassId OzmAnimCurveVFCurve::OwnClassId;

// ---------------------------------------------------------------------------
// OzmAnimCurveBase

OzmAnimCurveBase* OzmAnimCurveBase::Create(OzmManager* manager, const char* name)
{
    if (!manager) return nullptr;
    // The cast relies on the manager building an object of the class that the id names.
    return static_cast<OzmAnimCurveBase*>(OzmManagerCreateObject(manager, ClassId, name, nullptr, nullptr));
}

// The extrapolation starts as constant with zero counts even when a source is given; copying
// settings is left to CopyFrom.
void OzmAnimCurveBase::InitializeFrom(const OzmObject* source)
{
    OzmObject::InitializeFrom(source);
    mPreMode = eConstant;
    mPreCount = 0;
    mPostMode = eConstant;
    mPostCount = 0;
}

// Changes the fields only. The engine learns of them at the next SyncExtrapolation, for instance
// from GetVFCurve or Store.
void OzmAnimCurveBase::CopyExtrapolationFrom(const OzmAnimCurveBase& other)
{
    mPreMode = other.mPreMode;
    mPreCount = other.mPreCount;
    mPostMode = other.mPostMode;
    mPostCount = other.mPostCount;
}

void OzmAnimCurveBase::SetPreExtrapolation(EExtrapolationType mode)
{
    mPreMode = int(mode);
    SyncExtrapolation();
}

void OzmAnimCurveBase::SetPreExtrapolationCount(OzmUInt32 count)
{
    mPreCount = int(count);
    SyncExtrapolation();
}

void OzmAnimCurveBase::SetPostExtrapolation(EExtrapolationType mode)
{
    mPostMode = int(mode);
    SyncExtrapolation();
}

void OzmAnimCurveBase::SetPostExtrapolationCount(OzmUInt32 count)
{
    mPostCount = int(count);
    SyncExtrapolation();
}

bool OzmAnimCurveBase::GetTimeInterval(OzmTimeSpan& span)
{
    // A curve without keys of its own answers an empty span at zero along with false; the
    // engine-backed override leaves span untouched on false.
    span.Set(OzmTime(0), OzmTime(0));
    return false;
}

bool OzmAnimCurveBase::Store(OzmAnimFieldIO*, bool)
{
    return false;
}

bool OzmAnimCurveBase::Retrieve(OzmAnimFieldIO*)
{
    return false;
}

// ---------------------------------------------------------------------------
// OzmAnimCurve

OzmAnimCurve* OzmAnimCurve::Create(OzmManager* manager, const char* name)
{
    if (!manager) return nullptr;
    return static_cast<OzmAnimCurve*>(OzmManagerCreateObject(manager, ClassId, name, nullptr, nullptr));
}

OzmAnimCurve* OzmAnimCurve::Create(OzmScene* scene, const char* name)
{
    if (!scene || !scene->GetManager()) return nullptr;
    OzmAnimCurve* curve = Create(scene->GetManager(), name);
    // Connecting the curve to the scene's root property is what makes it part of the scene; the
    // overload taking a manager leaves it unconnected.
    if (curve) scene->RootProperty.ConnectSrcObject(curve);
    return curve;
}

// ---------------------------------------------------------------------------
// OzmAnimCurveVFCurve: life

OzmObject* OzmAnimCurveVFCurve::Allocate(OzmManager* manager, const char* name, const OzmObject* source)
{
    return FinishAllocate(new OzmAnimCurveVFCurve(manager, name), source);
}

// OzmAnimCurve::ClassId must hold its final value before this runs, because the concrete id is
// copied from it.
void OzmAnimCurveVFCurve::RegisterConcreteClass()
{
    // Created through OzmAnimCurve, a curve is of this class; it answers
    // the OzmAnimCurve id, so criteria on OzmAnimCurve find it.
    OzmClassId abstract = OzmAnimCurve::ClassId;
    abstract.SetAllocator(&Allocate);
    ClassId = abstract;
    OzmAnimCurveKeyFactory::InstallDefaults();
}

void OzmAnimCurveVFCurve::UnregisterConcreteClass()
{
    ClassId = OzmClassId();
}

// Base fields are reset first. The engine is then built by placement new, and only when there is
// none, so a repeated call keeps the existing engine and its keys.
void OzmAnimCurveVFCurve::InitializeFrom(const OzmObject* source)
{
    OzmAnimCurveBase::InitializeFrom(source);
    // The engine lives in the object's own block: one allocation less per
    // curve, which readers make by the thousand.
    if (!mCurve) mCurve = ::new (mInlineCurve) VFCurve();
}

// The engine is either built in the object's own storage or a heap object taken over by
// AdoptVFCurve. The first may only be destructed, since its memory belongs to this object; the
// second is deleted. Clearing the pointer makes a second call harmless, as deleting null does
// nothing.
void OzmAnimCurveVFCurve::DeleteCurve()
{
    if (mCurve == reinterpret_cast<VFCurve*>(mInlineCurve))
        mCurve->~VFCurve();
    else
        delete mCurve;
    mCurve = nullptr;
}

void OzmAnimCurveVFCurve::TearDown(bool recursive)
{
    // The engine goes before the base is torn down. From here on mCurve is null, which is why the
    // other methods test for it.
    DeleteCurve();
    OzmAnimCurve::TearDown(recursive);
}

OzmObject& OzmAnimCurveVFCurve::CopyFrom(const OzmObject& source)
{
    // An object of another class is ignored without an error, and the result is still this object.
    if (&source != this && source.GetClassId() == GetClassId())
        CopyFrom(static_cast<const OzmAnimCurve&>(source), true);
    return *this;
}

void OzmAnimCurveVFCurve::CopyFrom(const OzmAnimCurve& source, bool withKeys)
{
    if (&source == this) return;
    // The source is not changed, but its engine curve is brought up to
    // date with its extrapolation first.
    OzmAnimCurve& from = const_cast<OzmAnimCurve&>(source);
    // Object data and extrapolation fields are copied only between curves with the same id; the
    // engine contents below are copied for other curve classes too.
    if (source.GetClassId() == GetClassId())
    {
        OzmObject::CopyFrom(source);
        CopyExtrapolationFrom(source);
    }
    VFCurve* other = from.GetVFCurve();
    if (mCurve && other) mCurve->CopyFrom(*other, withKeys);
}

// ---------------------------------------------------------------------------
// Keys

void OzmAnimCurveVFCurve::KeyClear()
{
    if (mCurve) mCurve->KeyClear();
}

int OzmAnimCurveVFCurve::KeyGetCount() const
{
    return mCurve ? mCurve->KeyGetCount() : 0;
}

int OzmAnimCurveVFCurve::KeyAdd(OzmTime time, OzmAnimCurveKeyBase& key, int* last)
{
    auto* impl = dynamic_cast<OzmAnimCurveKeyImplementation*>(key.GetImplementation());
    // A key whose handle has another implementation gives -1, while a missing engine gives 0.
    if (!impl) return -1;
    if (!mCurve) return 0;
    return mCurve->KeyAdd(time, impl->GetKey(), last);
}

bool OzmAnimCurveVFCurve::KeySet(int index, OzmAnimCurveKeyBase& key)
{
    auto* impl = dynamic_cast<OzmAnimCurveKeyImplementation*>(key.GetImplementation());
    // The count itself is let through as the slot after the last key; with 3 keys, index 3 reaches
    // the engine and 4 does not.
    if (!impl || !mCurve || index < 0 || index > mCurve->KeyGetCount()) return false;
    return mCurve->KeySet(index, impl->GetKey());
}

bool OzmAnimCurveVFCurve::KeyRemove(int index)
{
    return mCurve && mCurve->KeyRemove(index);
}

bool OzmAnimCurveVFCurve::KeyRemove(int startIndex, int endIndex)
{
    return mCurve && mCurve->KeyRemove(startIndex, endIndex);
}

OzmTime OzmAnimCurveVFCurve::KeyGetTime(int index) const
{
    // IsKey comes before uses of mCurve that have no null test of their own, so it must refuse a
    // missing engine as well as a bad index.
    return IsKey(index) ? mCurve->KeyGetTime(index) : OzmTime(OzmTime::kInfinite);
}

void OzmAnimCurveVFCurve::KeySetTime(int index, OzmTime time)
{
    // The engine records the change; the keys are not re-sorted.
    if (IsKey(index)) mCurve->KeySetTime(index, time);
}

OzmFloat OzmAnimCurveVFCurve::Evaluate(OzmTime time, int* last)
{
    return mCurve ? mCurve->Evaluate(time, last) : 0.0f;
}

OzmFloat OzmAnimCurveVFCurve::EvaluateIndex(double index)
{
    return mCurve ? mCurve->EvaluateIndex(index) : 0.0f;
}

bool OzmAnimCurveVFCurve::GetTimeInterval(OzmTimeSpan& span)
{
    OzmInt64 first, last;
    // One key spans no time, so at least two are needed. On failure span keeps what the caller had
    // in it.
    if (!mCurve || mCurve->KeyGetCount() < 2 || !mCurve->KeyGetEndTimes(first, last)) return false;
    span.Set(OzmTime(first), OzmTime(last));
    return true;
}

// Writes all four settings, each followed by a change record with index -1, as no single key is
// concerned. The values are not compared first, so even a call that changes nothing, such as one
// from GetVFCurve, leaves four attribute changes.
void OzmAnimCurveVFCurve::SyncExtrapolation()
{
    if (!mCurve) return;
    mCurve->SetPreExtrapolation(mPreMode);
    mCurve->RecordChange(VFCurve::eChangeAttr, -1);
    mCurve->SetPreExtrapolationCount(mPreCount);
    mCurve->RecordChange(VFCurve::eChangeAttr, -1);
    mCurve->SetPostExtrapolation(mPostMode);
    mCurve->RecordChange(VFCurve::eChangeAttr, -1);
    mCurve->SetPostExtrapolationCount(mPostCount);
    mCurve->RecordChange(VFCurve::eChangeAttr, -1);
}

bool OzmAnimCurveVFCurve::Store(OzmAnimFieldIO* file, bool legacyVersion)
{
    if (!mCurve || !file) return false;
    // The engine writes its own settings to the file, so the fields must reach it first.
    SyncExtrapolation();
    return mCurve->Store(*file, false, false, legacyVersion ? 4007 : 4009);
}

bool OzmAnimCurveVFCurve::Retrieve(OzmAnimFieldIO* file)
{
    if (!mCurve || !file) return false;
    bool read = mCurve->Retrieve(*file, false, false);
    // Done even when the read failed, so that the fields match whatever extrapolation the engine
    // ended up with.
    TakeEngineExtrapolation();
    return read;
}

// The caller must have checked mCurve. SyncExtrapolation writes all four values at once, so
// calling it after reading just one would overwrite the engine's other three with the old fields.
void OzmAnimCurveVFCurve::TakeEngineExtrapolation()
{
    // All four first, then one write back: what the four setters leave.
    mPreMode = mCurve->GetPreExtrapolation();
    mPreCount = mCurve->GetPreExtrapolationCount();
    mPostMode = mCurve->GetPostExtrapolation();
    mPostCount = mCurve->GetPostExtrapolationCount();
    SyncExtrapolation();
}

void OzmAnimCurveVFCurve::ResizeKeyBuffer(int count)
{
    if (mCurve) mCurve->ResizeKeyBuffer(count, false);
}

void OzmAnimCurveVFCurve::KeyModifyBegin()
{
    if (mCurve) mCurve->KeyModifyBegin();
}

void OzmAnimCurveVFCurve::KeyModifyEnd()
{
    if (mCurve) mCurve->KeyModifyEnd();
}

int OzmAnimCurveVFCurve::KeyAdd(OzmTime time, int* last)
{
    if (!mCurve) return 0;
    // The default key, without a handle: nothing to allocate per key.
    VFCurveKey key;
    key.mTime = time.Get();
    key.mFlags = OzmUInt32(Def::eInterpolationCubic) | Def::eTangentAuto | Def::eTangentGenericTimeIndependent;
    // Cubic keys carry both tangent weights in word 2, so a default key needs them set here.
    key.mData[2] = kWeightsThird;
    return mCurve->KeyAdd(time, key, last);
}

void OzmAnimCurveVFCurve::KeySet(int index, OzmTime time, OzmFloat value, Def::EInterpolationType interpolation,
                                 Def::ETangentMode tangentMode, OzmFloat data0, OzmFloat data1,
                                 Def::EWeightedMode weightedMode, OzmFloat weight0, OzmFloat weight1,
                                 OzmFloat velocity0, OzmFloat velocity1)
{
    if (!mCurve || index < 0 || index > mCurve->KeyGetCount()) return;
    // The slot after the last key gets room first, unless it has it; it
    // becomes a key.
    const VFCurve& engine = *mCurve;
    // With 3 keys, index 3 asks for room for 4, and only when the engine has no record in that
    // slot yet. If the room cannot be had, nothing is written.
    if (index == engine.KeyGetCount() && !engine.KeyGetRecord(index) && !mCurve->ResizeKeyBuffer(index + 1, false))
        return;
    mCurve->KeyWrite(index, time, value, interpolation, tangentMode, data0, data1, weightedMode, weight0, weight1,
                     velocity0, velocity1);
}

int OzmAnimCurveVFCurve::KeyInsert(OzmTime time, int* last)
{
    return mCurve ? mCurve->KeyInsert(time, last) : 0;
}

double OzmAnimCurveVFCurve::KeyFind(OzmTime time, int* last)
{
    return mCurve ? mCurve->KeyFind(time, last) : -1.0;
}

bool OzmAnimCurveVFCurve::KeyScaleValue(OzmFloat factor)
{
    return mCurve && mCurve->KeyScaleValue(false, factor);
}

bool OzmAnimCurveVFCurve::KeyScaleValueAndTangent(OzmFloat factor)
{
    return mCurve && mCurve->KeyScaleValueAndTangent(false, factor);
}

void OzmAnimCurveVFCurve::KeySetTCB(int index, OzmTime time, OzmFloat value, OzmFloat tension, OzmFloat continuity,
                                    OzmFloat bias)
{
    // As in the longer KeySet, the count itself is allowed and appends a key, while a larger index
    // is dropped.
    if (!mCurve || index < 0 || index > mCurve->KeyGetCount()) return;
    if (index == mCurve->KeyGetCount() && !mCurve->ResizeKeyBuffer(index + 1, false)) return;
    // The three parameters are stored as the bit patterns of their floats; the last word is unused
    // by this mode and stays zero.
    const OzmUInt32 data[4] = {WordOf(tension), WordOf(continuity), WordOf(bias), 0};
    // The attribute first: at the count it appends the key.
    if (!mCurve->KeySetAttr(index, OzmUInt32(Def::eInterpolationCubic) | Def::eTangentTCB, data)) return;
    // Fetched only after the attribute is set, since an appended key has no place among the keys
    // before that. Time and value then go straight into the record, which is chosen by index and
    // not by time.
    VFCurveKeyRecord* record = mCurve->KeyGetRecord(index);
    if (!record) return;
    record->mTime = time.Get();
    record->mValue = value;
}

Def::EInterpolationType OzmAnimCurveVFCurve::KeyGetInterpolation(int index) const
{
    // Mask 0x0E picks the interpolation out of the flags. Without a key the answer is cubic, the
    // same as for a default key.
    return IsKey(index) ? Def::EInterpolationType(mCurve->KeyGetFlags(index) & 0x0E) : Def::eInterpolationCubic;
}

// Gives an attribute that belongs to this key alone, or null if the key has none. Several keys may
// point at one attribute, so writing to it without this step would change them all. Callers must
// have a valid mCurve and record the change themselves.
VFCurveKeyAttr* OzmAnimCurveVFCurve::PrivateAttr(int index)
{
    VFCurveKeyRecord* record = mCurve->KeyGetRecord(index);
    if (!record || !record->mAttr) return nullptr;
    mCurve->UnshareKeyAttr(index);
    // Read again from the record, because unsharing may have put a different attribute there.
    return record->mAttr;
}

void OzmAnimCurveVFCurve::KeySetInterpolation(int index, Def::EInterpolationType interpolation)
{
    if (!IsKey(index)) return;
    const VFCurveKeyRecord* record = mCurve->KeyGetRecord(index);
    // An unchanged interpolation returns early, which avoids splitting a shared attribute and
    // recording a change for nothing.
    if (!record->mAttr || (record->mAttr->mFlags & 0x0E) == (OzmUInt32(interpolation) & 0x0E)) return;
    VFCurveKeyAttr* attr = PrivateAttr(index);
    // Entering cubic from another interpolation puts the default weights in word 2, empties word 3
    // and clears flag bits 24, 25, 28 and 29. Words 0 and 1 keep their contents, and a key that is
    // already cubic never gets here.
    if ((attr->mFlags & 0x0E) != kCubic && OzmUInt32(interpolation) == kCubic)
    {
        attr->mData[2] = kWeightsThird;
        attr->mData[3] = 0;
        attr->mFlags &= 0xCCFFFFFFu;
    }
    // Only the bits under 0x0E are replaced, so tangent and other flags survive.
    attr->mFlags = (attr->mFlags & ~0x0Eu) | (OzmUInt32(interpolation) & 0x0E);
    mCurve->RecordChange(VFCurve::eChangeAttr, index);
}

Def::EConstantMode OzmAnimCurveVFCurve::KeyGetConstantMode(int index) const
{
    // Bit 0x100 also lies within the 0x0F00 mask of KeyGetTangentMode, so changing the constant
    // mode changes what that method answers.
    return IsKey(index) ? Def::EConstantMode(mCurve->KeyGetFlags(index) & 0x100) : Def::eConstantStandard;
}

Def::ETangentMode OzmAnimCurveVFCurve::KeyGetTangentMode(int index, bool includeOverrides) const
{
    if (!IsKey(index)) return Def::eTangentAuto;
    // The wider mask adds bits 0x1000 to 0x4000. Flags of 0x4400 give 0x4400 with overrides and
    // 0x0400 without.
    return Def::ETangentMode(mCurve->KeyGetFlags(index) & (includeOverrides ? 0x7F00u : 0x0F00u));
}

void OzmAnimCurveVFCurve::KeySetConstantMode(int index, Def::EConstantMode mode)
{
    if (!IsKey(index)) return;
    const VFCurveKeyRecord* record = mCurve->KeyGetRecord(index);
    if (!record->mAttr || (record->mAttr->mFlags & 0x100) == (OzmUInt32(mode) & 0x100)) return;
    VFCurveKeyAttr* attr = PrivateAttr(index);
    attr->mFlags = (attr->mFlags & ~0x100u) | (OzmUInt32(mode) & 0x100);
    mCurve->RecordChange(VFCurve::eChangeAttr, index);
}

void OzmAnimCurveVFCurve::KeySetTangentMode(int index, Def::ETangentMode mode)
{
    // The attribute is tested here, but unsharing and recording are left to the engine, unlike in
    // the setters that use PrivateAttr.
    if (!IsKey(index) || !mCurve->KeyGetRecord(index)->mAttr) return;
    // The engine adds the time-independent flag to auto on cubic keys and
    // leaves a shared record with its old flags.
    mCurve->KeySetTangentModeBits(index, OzmUInt32(mode), false);
}

// An index without a key gives a default key. Otherwise the engine's key is copied by value,
// wrapped in a temporary implementation and copied into the new handle, so the handle does not
// refer to the curve's record.
OzmAnimCurveKey OzmAnimCurveVFCurve::KeyGet(int index) const
{
    OzmAnimCurveKey key;
    if (!IsKey(index)) return key;
    const VFCurveKey value = mCurve->KeyGet(index);
    key.mTime = OzmTime(value.mTime);
    if (OzmAnimCurveKeyInterface* impl = key.GetImplementation())
    {
        OzmAnimCurveKeyImplementation copy(value);
        impl->CopyFrom(copy);
    }
    return key;
}

OzmFloat OzmAnimCurveVFCurve::KeyGetValue(int index) const
{
    return IsKey(index) ? mCurve->KeyGetValue(index) : 0.0f;
}

void OzmAnimCurveVFCurve::KeySetValue(int index, OzmFloat value)
{
    if (IsKey(index)) mCurve->KeySetValue(index, value);
}

void OzmAnimCurveVFCurve::KeyIncValue(int index, OzmFloat value)
{
    // The sum is written through the engine's setter instead of into the record, as KeyMultValue
    // does with its product.
    if (IsKey(index)) mCurve->KeySetValue(index, mCurve->KeyGetValue(index) + value);
}

void OzmAnimCurveVFCurve::KeyMultValue(int index, OzmFloat factor)
{
    if (IsKey(index)) mCurve->KeySetValue(index, mCurve->KeyGetValue(index) * factor);
}

// Scales the slopes stored with a cubic key. Word 0 depends on this key's mode alone, while word 1
// also counts when the next key has user or break tangents. For an auto key before a user key, a
// factor of 2 leaves word 0 alone and turns 0.5 in word 1 into 1.0; for a user key both words
// double.
void OzmAnimCurveVFCurve::KeyMultTangent(int index, OzmFloat factor)
{
    if (!IsKey(index) || factor == 1.0f) return;
    const VFCurveKeyRecord* record = mCurve->KeyGetRecord(index);
    if (!record->mAttr || (record->mAttr->mFlags & 0x0E) != kCubic) return;
    const OzmUInt32 mode = record->mAttr->mFlags & 0x0F00;
    const bool user = mode == Def::eTangentUser || mode == Def::eTangentBreak;
    // Other tangent modes, TCB among them, are left alone; their data words need not hold slopes,
    // as KeySetTCB shows.
    if (!user && mode != Def::eTangentAuto && mode != Def::eTangentAutoBreak) return;
    if (user)
    {
        VFCurveKeyAttr* attr = PrivateAttr(index);
        attr->mData[0] = WordOf(FloatOf(attr->mData[0]) * factor);
    }
    bool nextUser = false;
    // The last key has no successor, so its own mode alone decides.
    if (index < mCurve->KeyGetCount() - 1)
    {
        const OzmUInt32 next = mCurve->KeyGetFlags(index + 1) & 0x0F00;
        nextUser = next == Def::eTangentUser || next == Def::eTangentBreak;
    }
    if (user || nextUser)
    {
        // Asked for again because the first block may have been skipped; if it ran, the attribute
        // is already private.
        VFCurveKeyAttr* attr = PrivateAttr(index);
        attr->mData[1] = WordOf(FloatOf(attr->mData[1]) * factor);
        // One record covers both words, since a user key always passes through this block as well.
        mCurve->RecordChange(VFCurve::eChangeAttr, index);
    }
}

void OzmAnimCurveVFCurve::KeySetBreak(int index, bool on)
{
    if (!IsKey(index)) return;
    const VFCurveKeyRecord* record = mCurve->KeyGetRecord(index);
    // Comparing the bit as a bool makes setting the present state a no-op that keeps a shared
    // attribute shared.
    if (!record->mAttr || ((record->mAttr->mFlags & 0x800) != 0) == on) return;
    VFCurveKeyAttr* attr = PrivateAttr(index);
    // Bit 0x800 is part of the tangent mode mask 0x0F00, so switching the break also changes the
    // mode that KeyGetTangentMode reports.
    attr->mFlags = on ? (attr->mFlags | 0x800u) : (attr->mFlags & ~0x800u);
    mCurve->RecordChange(VFCurve::eChangeAttr, index);
}

bool OzmAnimCurveVFCurve::KeyGetBreak(int index) const
{
    return IsKey(index) && (mCurve->KeyGetFlags(index) & 0x800) != 0;
}

// ---------------------------------------------------------------------------
// Tangents

OzmFloat OzmAnimCurveVFCurve::KeyGetLeftDerivative(int index)
{
    return IsKey(index) ? mCurve->KeyGetLeftDerivative(index) : 0.0f;
}

void OzmAnimCurveVFCurve::KeySetLeftDerivative(int index, OzmFloat value)
{
    // The count itself is the side after the last key.
    if (mCurve && index >= 0 && index <= mCurve->KeyGetCount()) mCurve->KeySetLeftDerivative(index, value);
}

OzmFloat OzmAnimCurveVFCurve::KeyGetLeftAuto(int index, bool option)
{
    return IsKey(index) ? mCurve->KeyGetLeftAuto(index, option) : 0.0f;
}

OzmAnimCurveTangentInfo OzmAnimCurveVFCurve::KeyGetLeftDerivativeInfo(int index)
{
    return IsKey(index) ? mCurve->KeyGetLeftDerivativeInfo(index) : OzmAnimCurveTangentInfo();
}

void OzmAnimCurveVFCurve::KeySetLeftDerivativeInfo(int index, const OzmAnimCurveTangentInfo& info, bool option)
{
    if (mCurve) mCurve->KeySetLeftDerivativeInfo(index, info, option);
}

OzmFloat OzmAnimCurveVFCurve::KeyGetRightDerivative(int index)
{
    return IsKey(index) ? mCurve->KeyGetRightDerivative(index) : 0.0f;
}

void OzmAnimCurveVFCurve::KeySetRightDerivative(int index, OzmFloat value)
{
    // Only an existing key is accepted here; the count itself, which KeySetLeftDerivative allows,
    // is dropped.
    if (IsKey(index)) mCurve->KeySetRightDerivative(index, value);
}

OzmFloat OzmAnimCurveVFCurve::KeyGetRightAuto(int index, bool option)
{
    return IsKey(index) ? mCurve->KeyGetRightAuto(index, option) : 0.0f;
}

OzmAnimCurveTangentInfo OzmAnimCurveVFCurve::KeyGetRightDerivativeInfo(int index)
{
    return IsKey(index) ? mCurve->KeyGetRightDerivativeInfo(index) : OzmAnimCurveTangentInfo();
}

void OzmAnimCurveVFCurve::KeySetRightDerivativeInfo(int index, const OzmAnimCurveTangentInfo& info, bool option)
{
    if (IsKey(index)) mCurve->KeySetRightDerivativeInfo(index, info, option);
}

bool OzmAnimCurveVFCurve::KeyIsLeftTangentWeighted(int index) const
{
    return IsKey(index) && mCurve->KeyIsLeftTangentWeighted(index);
}

bool OzmAnimCurveVFCurve::KeyIsRightTangentWeighted(int index) const
{
    return IsKey(index) && mCurve->KeyIsRightTangentWeighted(index);
}

OzmFloat OzmAnimCurveVFCurve::KeyGetLeftTangentWeight(int index) const
{
    return IsKey(index) ? mCurve->KeyGetLeftTangentWeight(index) : 0.0f;
}

OzmFloat OzmAnimCurveVFCurve::KeyGetRightTangentWeight(int index) const
{
    return IsKey(index) ? mCurve->KeyGetRightTangentWeight(index) : 0.0f;
}

void OzmAnimCurveVFCurve::KeySetLeftTangentWeight(int index, OzmFloat weight, bool option)
{
    if (IsKey(index)) mCurve->KeySetLeftTangentWeight(index, weight, option);
}

void OzmAnimCurveVFCurve::KeySetRightTangentWeight(int index, OzmFloat weight, bool option)
{
    if (IsKey(index)) mCurve->KeySetRightTangentWeight(index, weight, option);
}

OzmFloat OzmAnimCurveVFCurve::KeyGetLeftTangentVelocity(int index) const
{
    return IsKey(index) ? mCurve->KeyGetLeftTangentVelocity(index) : 0.0f;
}

OzmFloat OzmAnimCurveVFCurve::KeyGetRightTangentVelocity(int index) const
{
    return IsKey(index) ? mCurve->KeyGetRightTangentVelocity(index) : 0.0f;
}

OzmFloat OzmAnimCurveVFCurve::EvaluateLeftDerivative(OzmTime time, int* last)
{
    return mCurve ? mCurve->EvaluateLeftDerivative(time, last) : 0.0f;
}

OzmFloat OzmAnimCurveVFCurve::EvaluateRightDerivative(OzmTime time, int* last)
{
    return mCurve ? mCurve->EvaluateRightDerivative(time, last) : 0.0f;
}

// ---------------------------------------------------------------------------
// Value and engine

OzmFloat OzmAnimCurveVFCurve::GetValue(int channelIndex) const
{
    // A property connected to this channel takes precedence over the curve's own value, for
    // reading here and for writing in SetValue.
    OzmProperty destination = RootProperty.GetDstProperty(channelIndex);
    if (destination.IsValid())
    {
        OzmFloat value = 0.0f;
        if (destination.Get(&value, eOzmFloat)) return value;
        // A connected property that cannot give a float yields 0, not the engine's value.
        return 0.0f;
    }
    return mCurve ? mCurve->GetValue() : 0.0f;
}

void OzmAnimCurveVFCurve::SetValue(OzmFloat value, int channelIndex)
{
    OzmProperty destination = RootProperty.GetDstProperty(channelIndex);
    // The value goes to one place only: the connected property if there is one, else the engine's
    // default. With neither, it is dropped.
    if (destination.IsValid())
        destination.Set(&value, eOzmFloat, true);
    else if (mCurve)
        mCurve->SetDefaultValue(value);
}

// Hands out the engine with the current extrapolation in it. The curve keeps ownership, and the
// pointer, which may be null, is valid only until TearDown or AdoptVFCurve destroys that engine.
VFCurve* OzmAnimCurveVFCurve::GetVFCurve()
{
    SyncExtrapolation();
    return mCurve;
}

// Takes ownership of curve, which must come from new because DeleteCurve will delete it. Passing
// the engine already held is ignored, as it would otherwise be destroyed and then kept.
void OzmAnimCurveVFCurve::AdoptVFCurve(VFCurve* curve)
{
    if (!curve || curve == mCurve) return;
    DeleteCurve();
    mCurve = curve;
    // The new engine's extrapolation replaces the fields; otherwise the next SyncExtrapolation
    // would overwrite it with the settings of the old engine.
    TakeEngineExtrapolation();
}
