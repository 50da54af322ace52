// The node's pivot sets, their synchronisation with the node's properties
// and the node's evaluation operations.

#include "scenegraph/node_transform.h"

#include <algorithm>
#include <cstdint>
#include <iterator>
#include <limits>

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
    OzmDocument* document = node.GetDocument();
    return document && document->Is(OzmScene::ClassId) ? static_cast<OzmScene*>(document) : nullptr;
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
// The value OzmPropertyT<T>::Get gives; read straight from the table when
// the owner is not told of reads (OzmNode::ReadsPropertiesDirectly).
template <class T>
bool ReadValue(const OzmProperty& property, T& value, EOzmType type, bool direct)
{
    if (!direct) return property.Get(&value, type);
    if (!property.IsValid()) return false;
    const OzmPropertyValue* stored = property.GetTable()->GetValue(property.GetId());
    return stored && stored->Get(&value, type);
}

template <class T>
T Value(const OzmPropertyT<T>& property, bool direct)
{
    T value{};
    ReadValue(property, value, OzmPropertyReadType<T>::value, direct);
    return value;
}

struct LimitProperties
{
    OzmPropertyBool1* mActive;
    OzmPropertyBool1* mMin[3];
    OzmPropertyBool1* mMax[3];
    OzmPropertyDouble3* mMinimum;
    OzmPropertyDouble3* mMaximum;
};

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

// Sets the limits from the properties; false when they already agreed.
bool LimitsFromProperties(OzmLimits& limits, const LimitProperties& p, bool direct)
{
    OzmLimits wanted;
    wanted.SetActive(Value(*p.mActive, direct));
    wanted.SetMinActive(Value(*p.mMin[0], direct), Value(*p.mMin[1], direct), Value(*p.mMin[2], direct));
    wanted.SetMaxActive(Value(*p.mMax[0], direct), Value(*p.mMax[1], direct), Value(*p.mMax[2], direct));
    wanted.SetMin(Value(*p.mMinimum, direct));
    wanted.SetMax(Value(*p.mMaximum, direct));
    if (SameLimits(wanted, limits)) return false;
    limits = wanted;
    return true;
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
    if (!stored) return false;
    if (type == eOzmDouble3) return stored->Get(&out.mVector, eOzmDouble3);
    if (type == eOzmBool)
    {
        OzmBool flag = false;
        if (!stored->Get(&flag, eOzmBool)) return false;
        out.mNumber = flag;
        return true;
    }
    return stored->Get(&out.mNumber, eOzmEnum);
}

// The values the class root of a node's properties holds for the mirrored
// properties, for as long as that table does not change: a node that holds
// none of them itself reads these. Kept per thread (exports of separate
// managers may run side by side); the few classes in use each keep a slot.
struct ClassMirror
{
    const OzmPropertyTable* mTable = nullptr;
    uint64_t mChanges = 0;
    int mIds[kMirrored] = {};
    uint64_t mReadable = 0;  // bit per index: the class value could be read
    MirroredValue mValues[kMirrored];
};

const ClassMirror* FindClassMirror(const OzmPropertyTable* classTable, const int (&ids)[kMirrored])
{
    constexpr int kSlots = 4;
    thread_local ClassMirror slots[kSlots];
    thread_local int next = 0;
    const uint64_t changes = classTable->GetChangeCount();
    for (const ClassMirror& slot : slots)
        if (slot.mTable == classTable && slot.mChanges == changes &&
            std::equal(std::begin(ids), std::end(ids), std::begin(slot.mIds)))
            return &slot;
    ClassMirror& slot = slots[next];
    next = (next + 1) % kSlots;
    slot.mTable = classTable;
    slot.mChanges = changes;
    slot.mReadable = 0;
    for (int i = 0; i < kMirrored; ++i)
    {
        slot.mIds[i] = ids[i];
        slot.mValues[i] = MirroredValue();
        if (ReadMirrored(classTable->GetValue(ids[i]), MirroredType(i), slot.mValues[i])) slot.mReadable |= 1ull << i;
    }
    return &slot;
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
    const bool direct = ReadsPropertiesDirectly();
    const OzmVector4 zero(0.0, 0.0, 0.0, 1.0);
    const OzmVector4 rotationOffset = Point(Value(RotationOffset, direct));
    const OzmVector4 rotationPivot = Point(Value(RotationPivot, direct));
    const OzmVector4 scalingOffset = Point(Value(ScalingOffset, direct));
    const OzmVector4 scalingPivot = Point(Value(ScalingPivot, direct));
    const OzmVector4 preRotation = Point(Value(PreRotation, direct));
    const OzmVector4 postRotation = Point(Value(PostRotation, direct));
    const OzmVector4 geometricTranslation = Point(Value(GeometricTranslation, direct));
    const OzmVector4 geometricRotation = Point(Value(GeometricRotation, direct));
    const OzmVector4 geometricScaling = Point(Value(GeometricScaling, direct));
    const EOzmRotationOrder order = Value(RotationOrder, direct);
    const EOzmQuatInterpMode interpolation = Value(QuaternionInterpolate, direct);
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
        SetUseRotationSpaceForLimitOnly(eSourcePivot, Value(RotationSpaceForLimitOnly, direct));
        SetQuaternionInterpolation(eSourcePivot, interpolation);
        mPivotData.ResetSet(eDestinationPivot);
    }

    const LimitProperties translation = {&TranslationActive,
                                         {&TranslationMinX, &TranslationMinY, &TranslationMinZ},
                                         {&TranslationMaxX, &TranslationMaxY, &TranslationMaxZ},
                                         &TranslationMin,
                                         &TranslationMax};
    const LimitProperties rotation = {&RotationActive,
                                      {&RotationMinX, &RotationMinY, &RotationMinZ},
                                      {&RotationMaxX, &RotationMaxY, &RotationMaxZ},
                                      &RotationMin,
                                      &RotationMax};
    const LimitProperties scaling = {&ScalingActive,
                                     {&ScalingMinX, &ScalingMinY, &ScalingMinZ},
                                     {&ScalingMaxX, &ScalingMaxY, &ScalingMaxZ},
                                     &ScalingMin,
                                     &ScalingMax};
    bool changed = LimitsFromProperties(mTransform.GetTranslationLimits(), translation, direct);
    changed = LimitsFromProperties(mTransform.GetRotationLimits(), rotation, direct) || changed;
    changed = LimitsFromProperties(mTransform.GetScalingLimits(), scaling, direct) || changed;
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
    OzmProperty* const mirrored[kMirrored] = {
        &RotationOffset,   &RotationPivot,   &PreRotation,     &PostRotation,        &ScalingOffset,
        &ScalingPivot,     &GeometricTranslation,              &GeometricRotation,   &GeometricScaling,
        &RotationOrder,    &RotationSpaceForLimitOnly,         &QuaternionInterpolate,
        &TranslationActive, &TranslationMinX, &TranslationMinY, &TranslationMinZ,    &TranslationMin,
        &TranslationMaxX,  &TranslationMaxY, &TranslationMaxZ, &TranslationMax,      &RotationActive,
        &RotationMinX,     &RotationMinY,    &RotationMinZ,    &RotationMin,         &RotationMaxX,
        &RotationMaxY,     &RotationMaxZ,    &RotationMax,     &ScalingActive,       &ScalingMinX,
        &ScalingMinY,      &ScalingMinZ,     &ScalingMin,      &ScalingMaxX,         &ScalingMaxY,
        &ScalingMaxZ,      &ScalingMax};
    const bool direct = ReadsPropertiesDirectly();
    const OzmNodePivot& source = mPivotData.Read(eSourcePivot);

    // The properties already holding what the sync would write them, found
    // without reading each: a node that holds none of them itself reads its
    // class root's values, known per class. Valid until the first write,
    // and after it too while nothing can answer a write: a plain node with
    // no event handlers.
    uint64_t known = 0;
    const OzmPropertyTable* table = RootProperty.GetTable();
    const OzmPropertyTable* classTable = table ? table->GetParent() : nullptr;
    if (direct && classTable && !classTable->GetParent())
    {
        int ids[kMirrored];
        int lowest = INT32_MAX, highest = -1;
        bool valid = true;
        for (int i = 0; i < kMirrored; ++i)
        {
            ids[i] = mirrored[i]->GetTable() == table ? mirrored[i]->GetId() : -1;
            valid = valid && ids[i] >= 0;
            lowest = ids[i] < lowest ? ids[i] : lowest;
            highest = ids[i] > highest ? ids[i] : highest;
        }
        const int own = valid ? table->GetNextOwnId(lowest - 1) : -1;
        if (valid && (own == -1 || own > highest))
        {
            const ClassMirror& mirror = *FindClassMirror(classTable, ids);
            for (int i = 0; i < kMirrored; ++i)
            {
                if (!(mirror.mReadable >> i & 1)) continue;
                const MirroredValue wanted = WantedValue(i, source, mTransform);
                const MirroredValue& held = mirror.mValues[i];
                const bool same = MirroredType(i) == eOzmDouble3 ? held.mVector == wanted.mVector
                                                                 : held.mNumber == wanted.mNumber;
                if (same) known |= 1ull << i;
            }
        }
    }
    const bool quiet = direct && GetHandlerCount() == 0;
    const SyncStep step = {direct, beforeWrite, context};
    int index = 0;
    auto sync = [&](OzmProperty& property, const auto& value, EOzmType type) {
        const bool skip = known >> index++ & 1;
        if (!skip && step(property, value, type) && !quiet) known = 0;
    };

    for (int i = 0; i < kVectors; ++i)
        sync(*mirrored[i], Triple(source.Get(kVectorOrder[i])), eOzmDouble3);
    sync(RotationOrder, EOzmRotationOrder(source.mRotationOrder), eOzmEnum);
    sync(RotationSpaceForLimitOnly, OzmBool(source.mRotationSpaceForLimitOnly), eOzmBool);
    sync(QuaternionInterpolate, EOzmQuatInterpMode(source.mQuaternionInterpolation), eOzmEnum);
    for (int limit = 0; limit < 3; ++limit)
    {
        const OzmLimits& limits = limit == 0   ? mTransform.GetTranslationLimits()
                                  : limit == 1 ? mTransform.GetRotationLimits()
                                               : mTransform.GetScalingLimits();
        OzmProperty* const* p = mirrored + kLimitBase + 9 * limit;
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

bool InputsHold(const OzmNodeEvaluationInputs& in)
{
    // The node's own count first: when its class table goes, the node's
    // table changes before it.
    return in.mTable && in.mTable->GetChangeCount() == in.mTableChanges &&
           in.mClassTable->GetChangeCount() == in.mClassChanges;
}
}  // namespace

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
    for (int i = 0; i < 7; ++i)
    {
        if (inputs[i]->GetTable() != table) return false;
        in.mIds[i] = inputs[i]->GetId();
        ReadInput(in, i, *inputs[i]);
    }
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
    // before it.
    if (!held || property.GetTable() != in.mTable)
    {
        ReadEvaluationInputs();
        return;
    }
    for (int i = 0; i < 7; ++i)
        if (in.mIds[i] == property.GetId()) ReadInput(in, i, property);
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

bool OzmNode::EvaluateGlobalBoundingBoxMinMaxCenter(OzmVector4& min, OzmVector4& max, OzmVector4& center, OzmTime)
{
    const double m = std::numeric_limits<double>::max();
    center = OzmVector4(0.0, 0.0, 0.0, 0.0);
    min = OzmVector4(m, m, m, 0.0);
    max = OzmVector4(-m, -m, -m, 0.0);
    // Only meshes contribute, with their blend shapes and skins applied at
    // the time; that evaluation of control points is not built, so no mesh
    // contributes.
    // Seam(OzmControlPointEvaluator): the mesh bounding boxes of a node
    return false;
}

bool OzmNode::OnConnectionEvent(const OzmConnectionEvent& event)
{
    // A new or lost parent, child or target changes what evaluation reads.
    // The parent and the scene are destinations of the root property: only
    // a connection from it can change them.
    const bool after =
        event.GetType() == OzmConnectionEvent::eAfterConnect || event.GetType() == OzmConnectionEvent::eAfterDisconnect;
    const bool fromRoot = event.GetSrc() && *event.GetSrc() == RootProperty;
    if (after)
    {
        if (fromRoot) mPivotData.mLinksKnown = false;
        mPivotData.Touch();
    }
    const bool answer = OzmObject::OnConnectionEvent(event);
    // A new destination is looked up while the connections are at hand
    // rather than by the next evaluation (the object's own answer above may
    // have connected it to a document as well).
    if (event.GetType() == OzmConnectionEvent::eAfterConnect && fromRoot) RefreshLinks();
    return answer;
}
