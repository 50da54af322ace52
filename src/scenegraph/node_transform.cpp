// The node's pivot sets, their synchronisation with the node's properties
// and the node's evaluation operations.

#include "scenegraph/node_transform.h"

#include <algorithm>
#include <atomic>
#include <cstdint>
#include <iterator>
#include <limits>
#include <type_traits>

#include "base/axis_system.h"
#include "objects/property_table.h"
#include "objects/property_value.h"
#include "scenegraph/anim_evaluator.h"
#include "scenegraph/global_settings.h"
#include "scenegraph/node.h"
#include "scenegraph/property_define.h"
#include "scenegraph/scene.h"

namespace {
typedef OzmNodePivot P;

bool SameXYZ(const OzmVector4& a, const OzmVector4& b)
{
    return a[0] == b[0] && a[1] == b[1] && a[2] == b[2];
}

OzmVector4 Point(const OzmDouble3& v)
{
    return OzmVector4(v[0], v[1], v[2], 1.0);
}

OzmDouble3 Triple(const OzmVector4& v)
{
    return OzmDouble3(v[0], v[1], v[2]);
}

OzmScene* SceneOf(const OzmNode& node)
{
    return OzmCast<OzmScene>(node.GetDocument());
}

// The pivot-set fields of the transform record, from a set's record.
void LoadPivotSet(OzmTransform& transform, const OzmNodePivot& pivot)
{
    transform.GetRotationOrder().SetOrder(pivot.mRotationOrder);
    transform.SetRotationSpaceForLimitOnly(pivot.mRotationSpaceForLimitOnly);
    transform.SetROffset(pivot.Get(P::eRotationOffset));
    transform.SetRPivot(pivot.Get(P::eRotationPivot));
    transform.SetPreRM(pivot.Get(P::ePreRotation));
    transform.SetPostRM(pivot.Get(P::ePostRotation));
    transform.SetSOffset(pivot.Get(P::eScalingOffset));
    transform.SetSPivot(pivot.Get(P::eScalingPivot));
}

// Scene evaluator hooks: the scene-graph side of the classic evaluator.
OzmAnimEvaluator* HookCreate(OzmScene* scene, const char* name)
{
    return OzmCreateClassicEvaluator(scene, name);
}
OzmObject* HookAsObject(OzmAnimEvaluator* evaluator)
{
    return evaluator;
}
void HookReset(OzmAnimEvaluator* evaluator)
{
    if (evaluator) evaluator->Reset();
}
void HookFlushNode(OzmAnimEvaluator* evaluator, OzmNode* node)
{
    if (evaluator) evaluator->Flush(node);
}
void HookResetManagerDefault(OzmManager* manager)
{
    if (OzmAnimEvaluator* fallback = OzmFindDefaultEvaluator(manager)) fallback->GetEvaluationState()->Reset();
}
const OzmSceneEvaluatorHooks kHooks = {HookCreate, HookAsObject, HookReset, HookFlushNode, HookResetManagerDefault};

const OzmNodeGeometryHooks* sGeometryHooks = nullptr;
const OzmNodeAnimationHooks* sAnimationHooks = nullptr;
}  // namespace

void OzmSetNodeGeometryHooks(const OzmNodeGeometryHooks* hooks)
{
    sGeometryHooks = hooks;
}

void OzmSetNodeAnimationHooks(const OzmNodeAnimationHooks* hooks)
{
    sAnimationHooks = hooks;
}

void OzmInstallSceneEvaluatorHooks()
{
    OzmSetSceneEvaluatorHooks(&kHooks);
}

void OzmRemoveSceneEvaluatorHooks()
{
    OzmSetSceneEvaluatorHooks(nullptr);
}

void OzmNodeTransformForPivotSet(const OzmNode& node, int set, OzmTransform& out)
{
    out = node.GetTransform();
    if (set != OzmNode::eSourcePivot) LoadPivotSet(out, node.GetPivotData().Read(set));
}

bool OzmNodeSceneBasis(const OzmNode& node, OzmAMatrix& basis)
{
    OzmScene* scene = SceneOf(node);
    OzmGlobalSettings* settings = scene ? scene->GetGlobalSettings() : nullptr;
    if (!settings) return false;
    settings->GetAxisSystem().GetMatrix(basis);
    return true;
}

// ---- Pivot sets -------------------------------------------------------------------------

OzmNodePivot* OzmNode::GetPivotSet(EPivotSet set)
{
    return mPivotData.Fetch(set);
}

const OzmVector4& OzmNode::GetRotationOffset(EPivotSet set) const
{
    return mPivotData.Read(set).Get(P::eRotationOffset);
}
const OzmVector4& OzmNode::GetRotationPivot(EPivotSet set) const
{
    return mPivotData.Read(set).Get(P::eRotationPivot);
}
const OzmVector4& OzmNode::GetPreRotation(EPivotSet set) const
{
    return mPivotData.Read(set).Get(P::ePreRotation);
}
const OzmVector4& OzmNode::GetPostRotation(EPivotSet set) const
{
    return mPivotData.Read(set).Get(P::ePostRotation);
}
const OzmVector4& OzmNode::GetScalingOffset(EPivotSet set) const
{
    return mPivotData.Read(set).Get(P::eScalingOffset);
}
const OzmVector4& OzmNode::GetScalingPivot(EPivotSet set) const
{
    return mPivotData.Read(set).Get(P::eScalingPivot);
}
OzmVector4 OzmNode::GetGeometricTranslation(EPivotSet set) const
{
    return mPivotData.Read(set).Get(P::eGeometricTranslation);
}
OzmVector4 OzmNode::GetGeometricRotation(EPivotSet set) const
{
    return mPivotData.Read(set).Get(P::eGeometricRotation);
}
OzmVector4 OzmNode::GetGeometricScaling(EPivotSet set) const
{
    return mPivotData.Read(set).Get(P::eGeometricScaling);
}

EOzmRotationOrder OzmNode::GetRotationOrder(EPivotSet set) const
{
    return EOzmRotationOrder(mPivotData.Read(set).mRotationOrder);
}
void OzmNode::GetRotationOrder(EPivotSet set, EOzmRotationOrder& order) const
{
    order = GetRotationOrder(set);
}
bool OzmNode::GetUseRotationSpaceForLimitOnly(EPivotSet set) const
{
    return mPivotData.Read(set).mRotationSpaceForLimitOnly;
}
EOzmQuatInterpMode OzmNode::GetQuaternionInterpolation(EPivotSet set) const
{
    return EOzmQuatInterpMode(mPivotData.Read(set).mQuaternionInterpolation);
}
OzmNode::EPivotState OzmNode::GetPivotState(EPivotSet set) const
{
    return EPivotState(mPivotData.GetState(set));
}

void OzmNode::SetPivotVector(EPivotSet set, int which, const OzmVector4& v)
{
    const P::EVector index = P::EVector(which);
    if (!mPivotData.IsUntouched(set) || !SameXYZ(v, P::Default(index))) mPivotData.Write(set).Store(index, v);
    mPivotData.Touch();
    if (set != eSourcePivot) return;
    switch (index)
    {
    case P::eRotationOffset:
        mTransform.SetROffset(v);
        break;
    case P::eRotationPivot:
        mTransform.SetRPivot(v);
        break;
    case P::ePreRotation:
        mTransform.SetPreRM(v);
        break;
    case P::ePostRotation:
        mTransform.SetPostRM(v);
        break;
    case P::eScalingOffset:
        mTransform.SetSOffset(v);
        break;
    case P::eScalingPivot:
        mTransform.SetSPivot(v);
        break;
    default:
        break;
    }
}

void OzmNode::SetRotationOffset(EPivotSet set, const OzmVector4& v)
{
    SetPivotVector(set, P::eRotationOffset, v);
}
void OzmNode::SetRotationPivot(EPivotSet set, const OzmVector4& v)
{
    SetPivotVector(set, P::eRotationPivot, v);
}
void OzmNode::SetPreRotation(EPivotSet set, const OzmVector4& v)
{
    SetPivotVector(set, P::ePreRotation, v);
}
void OzmNode::SetPostRotation(EPivotSet set, const OzmVector4& v)
{
    SetPivotVector(set, P::ePostRotation, v);
}
void OzmNode::SetScalingOffset(EPivotSet set, const OzmVector4& v)
{
    SetPivotVector(set, P::eScalingOffset, v);
}
void OzmNode::SetScalingPivot(EPivotSet set, const OzmVector4& v)
{
    SetPivotVector(set, P::eScalingPivot, v);
}
void OzmNode::SetGeometricTranslation(EPivotSet set, const OzmVector4& v)
{
    SetPivotVector(set, P::eGeometricTranslation, v);
}
void OzmNode::SetGeometricRotation(EPivotSet set, const OzmVector4& v)
{
    SetPivotVector(set, P::eGeometricRotation, v);
}
void OzmNode::SetGeometricScaling(EPivotSet set, const OzmVector4& v)
{
    SetPivotVector(set, P::eGeometricScaling, v);
}

void OzmNode::SetRotationOrder(EPivotSet set, EOzmRotationOrder order)
{
    if (!mPivotData.IsUntouched(set) || order != 0) mPivotData.Write(set).mRotationOrder = order;
    if (set == eSourcePivot) mTransform.GetRotationOrder().SetOrder(order);
    mPivotData.Touch();
}

void OzmNode::SetUseRotationSpaceForLimitOnly(EPivotSet set, bool flag)
{
    mPivotData.Write(set).mRotationSpaceForLimitOnly = flag;
    if (set == eSourcePivot) mTransform.SetRotationSpaceForLimitOnly(flag);
    mPivotData.Touch();
}

void OzmNode::SetQuaternionInterpolation(EPivotSet set, EOzmQuatInterpMode mode)
{
    if (set == eSourcePivot) OzmSetIfChanged(QuaternionInterpolate, mode, eOzmEnum);
    if (!mPivotData.IsUntouched(set) || mode != 0) mPivotData.Write(set).mQuaternionInterpolation = mode;
}

void OzmNode::CopyPivotSetsFrom(const OzmNode& other)
{
    for (EPivotSet set : {eSourcePivot, eDestinationPivot})
    {
        SetRotationOffset(set, other.GetRotationOffset(set));
        SetRotationPivot(set, other.GetRotationPivot(set));
        SetPreRotation(set, other.GetPreRotation(set));
        SetPostRotation(set, other.GetPostRotation(set));
        SetScalingOffset(set, other.GetScalingOffset(set));
        SetScalingPivot(set, other.GetScalingPivot(set));
        SetGeometricTranslation(set, other.GetGeometricTranslation(set));
        SetGeometricRotation(set, other.GetGeometricRotation(set));
        SetGeometricScaling(set, other.GetGeometricScaling(set));
        SetQuaternionInterpolation(set, other.GetQuaternionInterpolation(set));
    }
}

void OzmNode::SetPivotState(EPivotSet set, EPivotState state)
{
    if (state == ePivotReference) return;
    mPivotData.SetState(set, state);
}

void OzmNode::SetPivotStateRecursive(EPivotSet set, EPivotState state)
{
    SetPivotState(set, state);
    for (int i = 0, count = GetChildCount(); i < count; ++i)
        if (OzmNode* child = GetChild(i)) child->SetPivotStateRecursive(set, state);
}

void OzmNode::UpdateTransformFromPivotSet(EPivotSet set)
{
    LoadPivotSet(mTransform, mPivotData.Read(set));
    mPivotData.Touch();
}

void OzmNode::ResetPivotSet(EPivotSet set)
{
    const OzmVector4 zero(0.0, 0.0, 0.0, 0.0);
    SetRotationOrder(set, eEulerXYZ);
    SetRotationPivot(set, zero);
    SetScalingPivot(set, zero);
    SetRotationOffset(set, zero);
    SetScalingOffset(set, zero);
    SetGeometricTranslation(set, zero);
    SetGeometricRotation(set, zero);
    SetGeometricScaling(set, OzmVector4(1.0, 1.0, 1.0, 1.0));
    SetQuaternionInterpolation(set, eQuatInterpOff);
    if (!GetUseRotationSpaceForLimitOnly(set))
    {
        SetPreRotation(set, zero);
        SetPostRotation(set, zero);
    }
    if (sGeometryHooks) sGeometryHooks->mResetGeometryPivot(*this);
    for (int i = 0, count = GetChildCount(); i < count; ++i)
        if (OzmNode* child = GetChild(i)) child->ResetPivotSet(set);
}

// ---- Synchronisation with the properties --------------------------------------------------

namespace {
// A stored value read as type. A vector, switch or enumeration stored as
// the type asked for is copied as it is, which is all the conversion would
// do with it.
template <class T>
bool ReadStored(const OzmPropertyValue* stored, T& value, EOzmType type)
{
    if (!stored) return false;
    if (stored->GetType() == type)
    {
        if constexpr (std::is_same_v<T, OzmDouble3>)
        {
            if (type == eOzmDouble3)
            {
                value = *static_cast<const OzmDouble3*>(stored->GetData());
                return true;
            }
        }
        else if constexpr (std::is_same_v<T, bool>)
        {
            if (type == eOzmBool)
            {
                value = *static_cast<const bool*>(stored->GetData());
                return true;
            }
        }
        else if constexpr ((std::is_enum_v<T> || std::is_same_v<T, int>)&&sizeof(T) == sizeof(int))
        {
            if (type == eOzmEnum)
            {
                value = T(*static_cast<const int*>(stored->GetData()));
                return true;
            }
        }
    }
    return stored->Get(&value, type);
}

// The value OzmPropertyT<T>::Get gives; read straight from the table when
// the owner is not told of reads (OzmNode::ReadsPropertiesDirectly).
template <class T>
bool ReadValue(const OzmProperty& property, T& value, EOzmType type, bool direct)
{
    if (!direct) return property.Get(&value, type);
    if (!property.IsValid()) return false;
    return ReadStored(property.GetTable()->GetValue(property.GetId()), value, type);
}

template <class T>
T Value(const OzmPropertyT<T>& property, bool direct)
{
    T value{};
    ReadValue(property, value, OzmPropertyReadType<T>::value, direct);
    return value;
}

bool SameLimits(const OzmLimits& a, const OzmLimits& b)
{
    const OzmDouble3 aMin = a.GetMin(), bMin = b.GetMin(), aMax = a.GetMax(), bMax = b.GetMax();
    for (int i = 0; i < 3; ++i)
        if (aMin[i] != bMin[i] || aMax[i] != bMax[i]) return false;
    return a.GetActive() == b.GetActive() && a.GetMinXActive() == b.GetMinXActive() &&
           a.GetMinYActive() == b.GetMinYActive() && a.GetMinZActive() == b.GetMinZActive() &&
           a.GetMaxXActive() == b.GetMaxXActive() && a.GetMaxYActive() == b.GetMaxYActive() &&
           a.GetMaxZActive() == b.GetMaxZActive();
}

// The properties the pivot data and limits are copied into, in the order
// SyncPropertiesFromPivotData writes them: the nine vectors of the source
// set, its rotation order, rotation-space flag and interpolation, then per
// limit (translation, rotation, scaling) the active flag, the three minimum
// switches, the minimum, the three maximum switches and the maximum.
constexpr int kMirrored = 39;
constexpr int kVectors = 9;
constexpr int kLimitBase = 12;
const P::EVector kVectorOrder[kVectors] = {P::eRotationOffset,       P::eRotationPivot,     P::ePreRotation,
                                           P::ePostRotation,         P::eScalingOffset,     P::eScalingPivot,
                                           P::eGeometricTranslation, P::eGeometricRotation, P::eGeometricScaling};

// A mirrored property's value: the vector, or the number an enumeration or
// a switch (0 or 1) holds.
struct MirroredValue
{
    OzmDouble3 mVector;
    int mNumber = 0;
};

EOzmType MirroredType(int index)
{
    if (index < kVectors) return eOzmDouble3;
    if (index < kLimitBase) return index == 10 ? eOzmBool : eOzmEnum;
    const int slot = (index - kLimitBase) % 9;
    return slot == 4 || slot == 8 ? eOzmDouble3 : eOzmBool;
}

// What the sync writes into the mirrored property at index.
MirroredValue WantedValue(int index, const OzmNodePivot& source, const OzmTransform& transform)
{
    MirroredValue value;
    if (index < kVectors)
    {
        value.mVector = Triple(source.Get(kVectorOrder[index]));
        return value;
    }
    if (index < kLimitBase)
    {
        value.mNumber = index == 9    ? source.mRotationOrder
                        : index == 10 ? int(source.mRotationSpaceForLimitOnly)
                                      : source.mQuaternionInterpolation;
        return value;
    }
    const int limit = (index - kLimitBase) / 9;
    const OzmLimits& limits = limit == 0   ? transform.GetTranslationLimits()
                              : limit == 1 ? transform.GetRotationLimits()
                                           : transform.GetScalingLimits();
    switch ((index - kLimitBase) % 9)
    {
    case 0:
        value.mNumber = limits.GetActive();
        break;
    case 1:
        value.mNumber = limits.GetMinXActive();
        break;
    case 2:
        value.mNumber = limits.GetMinYActive();
        break;
    case 3:
        value.mNumber = limits.GetMinZActive();
        break;
    case 4:
        value.mVector = limits.GetMin();
        break;
    case 5:
        value.mNumber = limits.GetMaxXActive();
        break;
    case 6:
        value.mNumber = limits.GetMaxYActive();
        break;
    case 7:
        value.mNumber = limits.GetMaxZActive();
        break;
    default:
        value.mVector = limits.GetMax();
        break;
    }
    return value;
}

// A stored value read as the sync compares it; false when it cannot be read.
bool ReadMirrored(const OzmPropertyValue* stored, EOzmType type, MirroredValue& out)
{
    if (type == eOzmDouble3) return ReadStored(stored, out.mVector, eOzmDouble3);
    if (type == eOzmBool)
    {
        OzmBool flag = false;
        if (!ReadStored(stored, flag, eOzmBool)) return false;
        out.mNumber = flag;
        return true;
    }
    return ReadStored(stored, out.mNumber, eOzmEnum);
}

bool SameMirrored(int index, const MirroredValue& a, const MirroredValue& b)
{
    return MirroredType(index) == eOzmDouble3 ? a.mVector == b.mVector : a.mNumber == b.mNumber;
}

// Grows whenever a node goes, which is when a class root table may go: a
// later table at the same address, with the same change count, is not
// taken for the one known before.
std::atomic<uint64_t> sNodesGone{0};

// The values the class root of a node's properties holds for the mirrored
// properties, for as long as that table does not change: a node reads
// these for the properties it holds no value of itself. Kept per thread
// (exports of separate managers may run side by side); the few classes in
// use each keep a slot.
constexpr int kIdSpan = 64;
struct ClassMirror
{
    const OzmPropertyTable* mTable = nullptr;
    uint64_t mChanges = 0;
    uint64_t mNodesGone = 0;
    int mIds[kMirrored] = {};
    int mLowest = 0;
    int8_t mIndexById[kIdSpan] = {};  // id - mLowest -> index, or -1
    uint64_t mReadable = 0;           // bit per index: the class value could be read
    MirroredValue mValues[kMirrored];
};

const ClassMirror& FindClassMirror(const OzmPropertyTable* classTable, const int (&ids)[kMirrored], int lowest)
{
    constexpr int kSlots = 4;
    thread_local ClassMirror slots[kSlots];
    thread_local int next = 0;
    const uint64_t changes = classTable->GetChangeCount();
    const uint64_t gone = sNodesGone.load(std::memory_order_relaxed);
    for (const ClassMirror& slot : slots)
        if (slot.mTable == classTable && slot.mChanges == changes && slot.mNodesGone == gone &&
            std::equal(std::begin(ids), std::end(ids), std::begin(slot.mIds)))
            return slot;
    ClassMirror& slot = slots[next];
    next = (next + 1) % kSlots;
    slot.mTable = classTable;
    slot.mChanges = changes;
    slot.mNodesGone = gone;
    slot.mLowest = lowest;
    slot.mReadable = 0;
    std::fill(std::begin(slot.mIndexById), std::end(slot.mIndexById), int8_t(-1));
    for (int i = 0; i < kMirrored; ++i)
    {
        slot.mIds[i] = ids[i];
        slot.mIndexById[ids[i] - lowest] = int8_t(i);
        slot.mValues[i] = MirroredValue();
        if (ReadMirrored(classTable->GetValue(ids[i]), MirroredType(i), slot.mValues[i])) slot.mReadable |= 1ull << i;
    }
    return slot;
}

// The properties the pivot data and limits are copied into, in the sync's
// order.
struct MirroredProperties
{
    explicit MirroredProperties(OzmNode& n)
        : mAt{&n.RotationOffset,
              &n.RotationPivot,
              &n.PreRotation,
              &n.PostRotation,
              &n.ScalingOffset,
              &n.ScalingPivot,
              &n.GeometricTranslation,
              &n.GeometricRotation,
              &n.GeometricScaling,
              &n.RotationOrder,
              &n.RotationSpaceForLimitOnly,
              &n.QuaternionInterpolate,
              &n.TranslationActive,
              &n.TranslationMinX,
              &n.TranslationMinY,
              &n.TranslationMinZ,
              &n.TranslationMin,
              &n.TranslationMaxX,
              &n.TranslationMaxY,
              &n.TranslationMaxZ,
              &n.TranslationMax,
              &n.RotationActive,
              &n.RotationMinX,
              &n.RotationMinY,
              &n.RotationMinZ,
              &n.RotationMin,
              &n.RotationMaxX,
              &n.RotationMaxY,
              &n.RotationMaxZ,
              &n.RotationMax,
              &n.ScalingActive,
              &n.ScalingMinX,
              &n.ScalingMinY,
              &n.ScalingMinZ,
              &n.ScalingMin,
              &n.ScalingMaxX,
              &n.ScalingMaxY,
              &n.ScalingMaxZ,
              &n.ScalingMax}
    {}
    OzmProperty* mAt[kMirrored];
};

// The values the mirrored properties of a node that is read straight from
// its tables hold: its class root's, known per class, and its own where it
// holds a value itself. False when its table is not an instance of its
// class root or the properties are not where that expects them. readable:
// bit per index for a value that could be read.
bool GatherMirrored(const MirroredProperties& mirrored, MirroredValue (&values)[kMirrored], uint64_t& readable)
{
    const OzmPropertyTable* table = mirrored.mAt[0]->GetTable();
    const OzmPropertyTable* classTable = table ? table->GetParent() : nullptr;
    if (!classTable || classTable->GetParent()) return false;
    int ids[kMirrored];
    int lowest = INT32_MAX, highest = -1;
    for (int i = 0; i < kMirrored; ++i)
    {
        // One handle lookup gives both the table and the id.
        const OzmPropertyReference reference = mirrored.mAt[i]->GetReference();
        if (reference.mTable != table || reference.mId < 0) return false;
        ids[i] = reference.mId;
        lowest = std::min(lowest, ids[i]);
        highest = std::max(highest, ids[i]);
    }
    if (highest - lowest >= kIdSpan) return false;
    const ClassMirror& mirror = FindClassMirror(classTable, ids, lowest);
    std::copy(std::begin(mirror.mValues), std::end(mirror.mValues), std::begin(values));
    readable = mirror.mReadable;
    for (int id = table->GetNextOwnId(lowest - 1); id != -1 && id <= highest; id = table->GetNextOwnId(id))
    {
        const int i = mirror.mIndexById[id - lowest];
        if (i < 0) continue;
        values[i] = MirroredValue();
        if (ReadMirrored(table->GetValue(id), MirroredType(i), values[i]))
            readable |= 1ull << i;
        else
            readable &= ~(1ull << i);
    }
    return true;
}

// Where gathered values come from, to tell whether they still hold.
struct GatherStamp
{
    const OzmPropertyTable* mTable = nullptr;
    const OzmPropertyTable* mClassTable = nullptr;
    uint64_t mChanges = 0;
    uint64_t mClassChanges = 0;
    uint64_t mNodesGone = 0;
};

GatherStamp StampOf(const MirroredProperties& mirrored)
{
    GatherStamp stamp;
    stamp.mTable = mirrored.mAt[0]->GetTable();
    stamp.mClassTable = stamp.mTable ? stamp.mTable->GetParent() : nullptr;
    if (!stamp.mClassTable) return stamp;
    stamp.mChanges = stamp.mTable->GetChangeCount();
    stamp.mClassChanges = stamp.mClassTable->GetChangeCount();
    stamp.mNodesGone = sNodesGone.load(std::memory_order_relaxed);
    return stamp;
}

void KeepGathered(OzmPivotSyncMemo& memo, const GatherStamp& stamp, const MirroredValue (&values)[kMirrored],
                  uint64_t readable)
{
    static_assert(OzmPivotSyncMemo::kCount == kMirrored);
    memo.mValid = stamp.mClassTable != nullptr;
    memo.mTable = stamp.mTable;
    memo.mClassTable = stamp.mClassTable;
    memo.mChanges = stamp.mChanges;
    memo.mClassChanges = stamp.mClassChanges;
    memo.mNodesGone = stamp.mNodesGone;
    memo.mReadable = readable;
    for (int i = 0; i < kMirrored; ++i)
    {
        for (int c = 0; c < 3; ++c) memo.mVectors[i][c] = values[i].mVector[c];
        memo.mNumbers[i] = values[i].mNumber;
    }
}

// The values memo kept, when both tables are as they were then.
bool TakeGathered(const OzmPivotSyncMemo* memo, const MirroredProperties& mirrored, MirroredValue (&values)[kMirrored],
                  uint64_t& readable)
{
    if (!memo || !memo->mValid) return false;
    const GatherStamp now = StampOf(mirrored);
    if (!now.mClassTable || now.mTable != memo->mTable || now.mClassTable != memo->mClassTable ||
        now.mChanges != memo->mChanges || now.mClassChanges != memo->mClassChanges ||
        now.mNodesGone != memo->mNodesGone)
        return false;
    for (int i = 0; i < kMirrored; ++i)
    {
        values[i].mVector = OzmDouble3(memo->mVectors[i][0], memo->mVectors[i][1], memo->mVectors[i][2]);
        values[i].mNumber = memo->mNumbers[i];
    }
    readable = memo->mReadable;
    return true;
}

// What a sync step does: reads the property (straight from the table when
// direct) and writes the value unless it already holds an equal one,
// telling the hook first. True when it wrote.
struct SyncStep
{
    bool mDirect;
    OzmNode::PivotPropertyWriteHook mHook;
    void* mContext;

    template <class T>
    bool operator()(OzmProperty& property, const T& value, EOzmType type) const
    {
        T current{};
        if (ReadValue(property, current, type, mDirect) && current == value) return false;
        if (mHook) mHook(mContext, property, type);
        property.Set(&value, type);
        return true;
    }
};
}  // namespace

void OzmNode::SyncPivotDataFromProperties()
{
    SyncPivotDataFromProperties(nullptr);
}

void OzmNode::SyncPivotDataFromProperties(OzmPivotSyncMemo* memo)
{
    const bool direct = ReadsPropertiesDirectly();
    // A plain node's values all at once; any other node is asked for each
    // in turn, as a read through its property asks it. A value that cannot
    // be read counts as its type's default, as such a read gives it.
    const MirroredProperties mirrored(*this);
    MirroredValue held[kMirrored];
    uint64_t readable = 0;
    const bool gathered = direct && GatherMirrored(mirrored, held, readable);
    if (memo)
    {
        // Stamped before anything below could change a table.
        memo->mValid = false;
        if (gathered) KeepGathered(*memo, StampOf(mirrored), held, readable);
    }
    for (int i = 0; gathered && i < kMirrored; ++i)
        if (!(readable >> i & 1)) held[i] = MirroredValue();
    auto vector = [&](int i) {
        return gathered ? held[i].mVector : Value(OzmPropertyDouble3(*mirrored.mAt[i]), direct);
    };
    const OzmVector4 zero(0.0, 0.0, 0.0, 1.0);
    const OzmVector4 rotationOffset = Point(vector(0));
    const OzmVector4 rotationPivot = Point(vector(1));
    const OzmVector4 scalingOffset = Point(vector(4));
    const OzmVector4 scalingPivot = Point(vector(5));
    const OzmVector4 preRotation = Point(vector(2));
    const OzmVector4 postRotation = Point(vector(3));
    const OzmVector4 geometricTranslation = Point(vector(6));
    const OzmVector4 geometricRotation = Point(vector(7));
    const OzmVector4 geometricScaling = Point(vector(8));
    const EOzmRotationOrder order = gathered ? EOzmRotationOrder(held[9].mNumber) : Value(RotationOrder, direct);
    const EOzmQuatInterpMode interpolation =
        gathered ? EOzmQuatInterpMode(held[11].mNumber) : Value(QuaternionInterpolate, direct);
    const bool allDefault = SameXYZ(rotationOffset, zero) && SameXYZ(rotationPivot, zero) &&
                            SameXYZ(scalingOffset, zero) && SameXYZ(scalingPivot, zero) && SameXYZ(preRotation, zero) &&
                            SameXYZ(postRotation, zero) && SameXYZ(geometricTranslation, zero) &&
                            SameXYZ(geometricRotation, zero) && SameXYZ(geometricScaling, OzmVector4(1.0, 1.0, 1.0)) &&
                            order == 0 && interpolation == 0;
    if (!allDefault)
    {
        SetPivotState(eSourcePivot, ePivotActive);
        SetRotationOrder(eSourcePivot, order);
        SetRotationOffset(eSourcePivot, rotationOffset);
        SetRotationPivot(eSourcePivot, rotationPivot);
        SetPreRotation(eSourcePivot, preRotation);
        SetPostRotation(eSourcePivot, postRotation);
        SetScalingOffset(eSourcePivot, scalingOffset);
        SetScalingPivot(eSourcePivot, scalingPivot);
        SetGeometricTranslation(eSourcePivot, geometricTranslation);
        SetGeometricRotation(eSourcePivot, geometricRotation);
        SetGeometricScaling(eSourcePivot, geometricScaling);
        SetUseRotationSpaceForLimitOnly(eSourcePivot,
                                        gathered ? held[10].mNumber != 0 : Value(RotationSpaceForLimitOnly, direct));
        SetQuaternionInterpolation(eSourcePivot, interpolation);
        mPivotData.ResetSet(eDestinationPivot);
    }

    bool changed = false;
    for (int limit = 0; limit < 3; ++limit)
    {
        OzmLimits& limits = limit == 0   ? mTransform.GetTranslationLimits()
                            : limit == 1 ? mTransform.GetRotationLimits()
                                         : mTransform.GetScalingLimits();
        OzmProperty* const* p = mirrored.mAt + kLimitBase + 9 * limit;
        auto on = [&](int slot) {
            return gathered ? held[kLimitBase + 9 * limit + slot].mNumber != 0
                            : Value(OzmPropertyBool1(*p[slot]), direct);
        };
        auto range = [&](int slot) {
            return gathered ? held[kLimitBase + 9 * limit + slot].mVector : Value(OzmPropertyDouble3(*p[slot]), direct);
        };
        OzmLimits wanted;
        wanted.SetActive(on(0));
        const bool minX = on(1), minY = on(2), minZ = on(3);
        wanted.SetMinActive(minX, minY, minZ);
        const bool maxX = on(5), maxY = on(6), maxZ = on(7);
        wanted.SetMaxActive(maxX, maxY, maxZ);
        wanted.SetMin(range(4));
        wanted.SetMax(range(8));
        if (SameLimits(wanted, limits)) continue;
        limits = wanted;
        changed = true;
    }
    if (changed) mPivotData.Touch();
    // The curve nodes on "Lcl Rotation" interpolate as the property says.
    if (interpolation != 0 && sAnimationHooks && SceneOf(*this))
        sAnimationHooks->mSetRotationInterpolation(*this, int(interpolation));
}

void OzmNode::SyncPropertiesFromPivotData()
{
    SyncPropertiesFromPivotData(nullptr, nullptr);
}

void OzmNode::SyncPropertiesFromPivotData(PivotPropertyWriteHook beforeWrite, void* context)
{
    SyncPropertiesFromPivotData(beforeWrite, context, nullptr);
}

void OzmNode::SyncPropertiesFromPivotData(PivotPropertyWriteHook beforeWrite, void* context,
                                          const OzmPivotSyncMemo* memo)
{
    const MirroredProperties mirrored(*this);
    const bool direct = ReadsPropertiesDirectly();
    const OzmNodePivot& source = mPivotData.Read(eSourcePivot);

    // The properties already holding what the sync would write them, found
    // from the values a plain node's tables give for all of them at once.
    // Valid until the first write, and after it too while nothing can
    // answer a write: a plain node with no event handlers.
    uint64_t known = 0;
    MirroredValue held[kMirrored];
    uint64_t readable = 0;
    if (direct && (TakeGathered(memo, mirrored, held, readable) || GatherMirrored(mirrored, held, readable)))
        for (int i = 0; i < kMirrored; ++i)
            if (readable >> i & 1 && SameMirrored(i, held[i], WantedValue(i, source, mTransform))) known |= 1ull << i;
    const bool quiet = direct && GetHandlerCount() == 0;
    const SyncStep step = {direct, beforeWrite, context};
    int index = 0;
    auto sync = [&](OzmProperty& property, const auto& value, EOzmType type) {
        const bool skip = known >> index++ & 1;
        if (!skip && step(property, value, type) && !quiet) known = 0;
    };

    for (int i = 0; i < kVectors; ++i) sync(*mirrored.mAt[i], Triple(source.Get(kVectorOrder[i])), eOzmDouble3);
    sync(RotationOrder, EOzmRotationOrder(source.mRotationOrder), eOzmEnum);
    sync(RotationSpaceForLimitOnly, OzmBool(source.mRotationSpaceForLimitOnly), eOzmBool);
    sync(QuaternionInterpolate, EOzmQuatInterpMode(source.mQuaternionInterpolation), eOzmEnum);
    for (int limit = 0; limit < 3; ++limit)
    {
        const OzmLimits& limits = limit == 0   ? mTransform.GetTranslationLimits()
                                  : limit == 1 ? mTransform.GetRotationLimits()
                                               : mTransform.GetScalingLimits();
        OzmProperty* const* p = mirrored.mAt + kLimitBase + 9 * limit;
        const bool minimum[3] = {limits.GetMinXActive(), limits.GetMinYActive(), limits.GetMinZActive()};
        const bool maximum[3] = {limits.GetMaxXActive(), limits.GetMaxYActive(), limits.GetMaxZActive()};
        sync(*p[0], OzmBool(limits.GetActive()), eOzmBool);
        for (int axis = 0; axis < 3; ++axis) sync(*p[1 + axis], OzmBool(minimum[axis]), eOzmBool);
        sync(*p[4], limits.GetMin(), eOzmDouble3);
        for (int axis = 0; axis < 3; ++axis) sync(*p[5 + axis], OzmBool(maximum[axis]), eOzmBool);
        sync(*p[8], limits.GetMax(), eOzmDouble3);
    }
}

// ---- Packed evaluation inputs ---------------------------------------------------------------

namespace {
// Reads input i of the packed inputs (in the order of OzmNodeEvaluationInputs)
// from the property straight from its table.
void ReadInput(OzmNodeEvaluationInputs& in, int i, const OzmProperty& property)
{
    switch (i)
    {
    case 0:
    case 1:
    case 2:
    {
        OzmDouble3 value;
        ReadValue(property, value, eOzmDouble3, true);
        double* slot = i == 0 ? in.mTranslation : i == 1 ? in.mRotation : in.mScaling;
        for (int c = 0; c < 3; ++c) slot[c] = value[c];
        break;
    }
    case 3:
    {
        OzmTransform::EInheritType value{};
        ReadValue(property, value, eOzmEnum, true);
        in.mInheritType = int(value);
        break;
    }
    default:
    {
        OzmBool value = false;
        ReadValue(property, value, eOzmBool, true);
        (i == 4 ? in.mTranslationActive : i == 5 ? in.mRotationActive : in.mScalingActive) = value;
        break;
    }
    }
}

// The class root's values of the packed inputs, for as long as that table
// does not change: a node reads these for the inputs it holds no value of
// itself. Kept per thread, a slot for each of the few classes in use.
struct ClassInputs
{
    const OzmPropertyTable* mTable = nullptr;
    uint64_t mChanges = 0;
    uint64_t mNodesGone = 0;
    int mIds[7] = {};
    OzmNodeEvaluationInputs mValues;
};

const OzmNodeEvaluationInputs& FindClassInputs(const OzmPropertyTable* classTable,
                                               const OzmProperty* const (&inputs)[7])
{
    constexpr int kSlots = 2;
    thread_local ClassInputs slots[kSlots];
    thread_local int next = 0;
    const uint64_t changes = classTable->GetChangeCount();
    const uint64_t gone = sNodesGone.load(std::memory_order_relaxed);
    for (const ClassInputs& slot : slots)
    {
        bool same = slot.mTable == classTable && slot.mChanges == changes && slot.mNodesGone == gone;
        for (int i = 0; same && i < 7; ++i) same = slot.mIds[i] == inputs[i]->GetId();
        if (same) return slot.mValues;
    }
    ClassInputs& slot = slots[next];
    next = (next + 1) % kSlots;
    slot.mTable = classTable;
    slot.mChanges = changes;
    slot.mNodesGone = gone;
    for (int i = 0; i < 7; ++i)
    {
        slot.mIds[i] = inputs[i]->GetId();
        ReadInput(slot.mValues, i, OzmProperty(const_cast<OzmPropertyTable*>(classTable), slot.mIds[i]));
    }
    return slot.mValues;
}

bool InputsHold(const OzmNodeEvaluationInputs& in)
{
    // The node's own count first: when its class table goes, the node's
    // table changes before it.
    return in.mTable && in.mTable->GetChangeCount() == in.mTableChanges &&
           in.mClassTable->GetChangeCount() == in.mClassChanges;
}
}  // namespace

void OzmNode::NoteNodeGone()
{
    sNodesGone.fetch_add(1, std::memory_order_relaxed);
}

void OzmNode::PrefetchForEvaluation() const
{
    const char* pivot = reinterpret_cast<const char*>(&mPivotData);
    for (size_t at = 0; at < sizeof(OzmNodePivotData); at += 64) __builtin_prefetch(pivot + at);
    const char* transform = reinterpret_cast<const char*>(&mTransform);
    for (size_t at = 0; at < 256; at += 64) __builtin_prefetch(transform + at);
    // The change count is the table's last member.
    if (const OzmPropertyTable* kept = mPivotData.mInputs.mTable)
        __builtin_prefetch(reinterpret_cast<const char*>(kept) + sizeof(OzmPropertyTable) - sizeof(uint64_t));
    else if (const OzmPropertyTable* table = RootProperty.GetTable())
        table->Prefetch();
}

bool OzmNode::EvaluationInputsHold() const
{
    return InputsHold(mPivotData.mInputs);
}

const OzmNodeEvaluationInputs* OzmNode::GetEvaluationInputs()
{
    const OzmNodeEvaluationInputs& in = mPivotData.mInputs;
    if (InputsHold(in)) return &in;
    return ReadEvaluationInputs() ? &in : nullptr;
}

bool OzmNode::ReadEvaluationInputs()
{
    OzmNodeEvaluationInputs& in = mPivotData.mInputs;
    in.mTable = nullptr;
    if (!ReadsPropertiesDirectly()) return false;
    const OzmPropertyTable* table = RootProperty.GetTable();
    const OzmPropertyTable* classTable = table ? table->GetParent() : nullptr;
    if (!classTable || classTable->GetParent()) return false;
    const OzmProperty* const inputs[7] = {&LclTranslation,    &LclRotation,    &LclScaling,   &InheritType,
                                          &TranslationActive, &RotationActive, &ScalingActive};
    int lowest = INT32_MAX, highest = -1;
    for (int i = 0; i < 7; ++i)
    {
        if (inputs[i]->GetTable() != table || inputs[i]->GetId() < 0) return false;
        lowest = std::min(lowest, inputs[i]->GetId());
        highest = std::max(highest, inputs[i]->GetId());
    }
    // The class's values, then the node's own where it holds any.
    const OzmNodeEvaluationInputs& fromClass = FindClassInputs(classTable, inputs);
    std::copy(std::begin(fromClass.mTranslation), std::end(fromClass.mTranslation), std::begin(in.mTranslation));
    std::copy(std::begin(fromClass.mRotation), std::end(fromClass.mRotation), std::begin(in.mRotation));
    std::copy(std::begin(fromClass.mScaling), std::end(fromClass.mScaling), std::begin(in.mScaling));
    in.mInheritType = fromClass.mInheritType;
    in.mTranslationActive = fromClass.mTranslationActive;
    in.mRotationActive = fromClass.mRotationActive;
    in.mScalingActive = fromClass.mScalingActive;
    for (int id = table->GetNextOwnId(lowest - 1); id != -1 && id <= highest; id = table->GetNextOwnId(id))
        for (int i = 0; i < 7; ++i)
            if (inputs[i]->GetId() == id) ReadInput(in, i, *inputs[i]);
    in.mTable = table;
    in.mClassTable = classTable;
    in.mTableChanges = table->GetChangeCount();
    in.mClassChanges = classTable->GetChangeCount();
    return true;
}

void OzmNode::NoteInputWriteBegins()
{
    OzmNodeEvaluationInputs& in = mPivotData.mInputs;
    in.mHeldBeforeWrite = InputsHold(in);
}

void OzmNode::NoteInputWrite(const OzmProperty& property)
{
    OzmNodeEvaluationInputs& in = mPivotData.mInputs;
    const bool held = in.mHeldBeforeWrite;
    in.mHeldBeforeWrite = false;
    // The write changed that one value: the others still hold when all did
    // before it. Otherwise they are read when next asked for: a load writes
    // many values between flag and table changes, which an eager read
    // would follow one by one.
    if (!held || property.GetTable() != in.mTable)
    {
        in.mTable = nullptr;
        return;
    }
    const OzmProperty* const inputs[7] = {&LclTranslation,    &LclRotation,    &LclScaling,   &InheritType,
                                          &TranslationActive, &RotationActive, &ScalingActive};
    for (int i = 0; i < 7; ++i)
        if (inputs[i]->GetId() == property.GetId()) ReadInput(in, i, property);
    in.mTableChanges = in.mTable->GetChangeCount();
    in.mClassChanges = in.mClassTable->GetChangeCount();
}

void OzmNode::ResetLimitsRecursive()
{
    OzmPropertyBool1* switches[] = {
        &TranslationActive, &RotationActive,  &ScalingActive,   &TranslationMinX, &TranslationMinY, &TranslationMinZ,
        &TranslationMaxX,   &TranslationMaxY, &TranslationMaxZ, &RotationMinX,    &RotationMinY,    &RotationMinZ,
        &RotationMaxX,      &RotationMaxY,    &RotationMaxZ,    &ScalingMinX,     &ScalingMinY,     &ScalingMinZ,
        &ScalingMaxX,       &ScalingMaxY,     &ScalingMaxZ};
    for (OzmPropertyBool1* property : switches) OzmSetIfChanged(*property, OzmBool(false), eOzmBool);
    const OzmDouble3 zero(0.0, 0.0, 0.0);
    const OzmDouble3 one(1.0, 1.0, 1.0);
    OzmSetIfChanged(TranslationMin, zero, eOzmDouble3);
    OzmSetIfChanged(TranslationMax, zero, eOzmDouble3);
    OzmSetIfChanged(RotationMin, zero, eOzmDouble3);
    OzmSetIfChanged(RotationMax, zero, eOzmDouble3);
    OzmSetIfChanged(ScalingMin, one, eOzmDouble3);
    OzmSetIfChanged(ScalingMax, one, eOzmDouble3);
    SyncPivotDataFromProperties();
    for (int i = 0, count = GetChildCount(); i < count; ++i)
        if (OzmNode* child = GetChild(i)) child->ResetLimitsRecursive();
}

// ---- Evaluation -----------------------------------------------------------------------------

void OzmNode::RefreshLinks()
{
    if (mPivotData.mLinksKnown) return;
    mPivotData.mParent = GetParent();
    mPivotData.mScene = SceneOf(*this);
    mPivotData.mLinksKnown = true;
}

OzmAnimEvaluator* OzmNode::GetAnimationEvaluator() const
{
    if (OzmScene* scene = const_cast<OzmNode*>(this)->GetEvaluationScene())
        if (OzmAnimEvaluator* evaluator = scene->GetAnimationEvaluator()) return evaluator;
    return OzmGetDefaultEvaluator(GetManager());
}

namespace {
const OzmVector4 kNoVector;
}

const OzmAMatrix& OzmNode::EvaluateGlobalTransform(OzmTime time, EPivotSet set, bool applyTarget, bool force)
{
    PrefetchForEvaluation();
    OzmAnimEvaluator* evaluator = GetAnimationEvaluator();
    return evaluator ? evaluator->GetNodeGlobalTransform(this, time, set, applyTarget, force) : OzmAMatrix::sIdentity;
}

const OzmAMatrix& OzmNode::EvaluateLocalTransform(OzmTime time, EPivotSet set, bool applyTarget, bool force)
{
    PrefetchForEvaluation();
    OzmAnimEvaluator* evaluator = GetAnimationEvaluator();
    return evaluator ? evaluator->GetNodeLocalTransform(this, time, set, applyTarget, force) : OzmAMatrix::sIdentity;
}

const OzmVector4& OzmNode::EvaluateLocalTranslation(OzmTime time, EPivotSet set, bool applyTarget, bool force)
{
    PrefetchForEvaluation();
    OzmAnimEvaluator* evaluator = GetAnimationEvaluator();
    return evaluator ? evaluator->GetNodeLocalTranslation(this, time, set, applyTarget, force) : kNoVector;
}

const OzmVector4& OzmNode::EvaluateLocalRotation(OzmTime time, EPivotSet set, bool applyTarget, bool force)
{
    PrefetchForEvaluation();
    OzmAnimEvaluator* evaluator = GetAnimationEvaluator();
    return evaluator ? evaluator->GetNodeLocalRotation(this, time, set, applyTarget, force) : kNoVector;
}

const OzmVector4& OzmNode::EvaluateLocalScaling(OzmTime time, EPivotSet set, bool applyTarget, bool force)
{
    PrefetchForEvaluation();
    OzmAnimEvaluator* evaluator = GetAnimationEvaluator();
    return evaluator ? evaluator->GetNodeLocalScaling(this, time, set, applyTarget, force) : kNoVector;
}

bool OzmNode::OnConnectionEvent(const OzmConnectionEvent& event)
{
    // A new or lost parent, child or target changes what evaluation reads.
    // The parent and the scene are destinations of the root property: only
    // a connection from it can change them.
    const OzmConnectionEvent::EType type = event.GetType();
    const bool fromRoot = event.GetSrc() && *event.GetSrc() == RootProperty;
    if (type == OzmConnectionEvent::eAfterConnect || type == OzmConnectionEvent::eAfterDisconnect)
    {
        if (fromRoot && type == OzmConnectionEvent::eAfterDisconnect) mPivotData.mLinksKnown = false;
        mPivotData.Touch();
    }
    const bool answer = OzmObject::OnConnectionEvent(event);
    if (type == OzmConnectionEvent::eAfterConnect && fromRoot) NoteNewDestination(event.GetDst());
    return answer;
}

void OzmNode::NoteNewDestination(const OzmProperty* destination)
{
    // Looked up while the connections are at hand rather than by the next
    // evaluation. A destination joins the end of the list: it becomes the
    // parent only when there was no node before it, the scene only when
    // there was no scene before it (the first document may be another
    // kind; that is looked up again).
    if (!mPivotData.mLinksKnown)
    {
        RefreshLinks();
        return;
    }
    OzmObject* owner = destination && destination->IsRoot() ? destination->GetOzmObject() : nullptr;
    if (!owner) return;
    if (!mPivotData.mParent && owner->InstanceIs(OzmNode::ClassId)) mPivotData.mParent = GetParent();
    if (!mPivotData.mScene && OzmDocument::ClassId.IsValid() && owner->InstanceIs(OzmDocument::ClassId))
        mPivotData.mScene = SceneOf(*this);
}
