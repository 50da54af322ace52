// The node's pivot sets, their synchronisation with the node's properties
// and the node's evaluation operations.

#include "scenegraph/node_transform.h"

#include <limits>

#include "base/axis_system.h"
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
bool LimitsFromProperties(OzmLimits& limits, const LimitProperties& p)
{
    OzmLimits wanted;
    wanted.SetActive(p.mActive->Get());
    wanted.SetMinActive(p.mMin[0]->Get(), p.mMin[1]->Get(), p.mMin[2]->Get());
    wanted.SetMaxActive(p.mMax[0]->Get(), p.mMax[1]->Get(), p.mMax[2]->Get());
    wanted.SetMin(p.mMinimum->Get());
    wanted.SetMax(p.mMaximum->Get());
    if (SameLimits(wanted, limits)) return false;
    limits = wanted;
    return true;
}

void PropertiesFromLimits(const OzmLimits& limits, const LimitProperties& p)
{
    OzmSetIfChanged(*p.mActive, OzmBool(limits.GetActive()), eOzmBool);
    const bool minimum[3] = {limits.GetMinXActive(), limits.GetMinYActive(), limits.GetMinZActive()};
    const bool maximum[3] = {limits.GetMaxXActive(), limits.GetMaxYActive(), limits.GetMaxZActive()};
    for (int axis = 0; axis < 3; ++axis) OzmSetIfChanged(*p.mMin[axis], OzmBool(minimum[axis]), eOzmBool);
    OzmSetIfChanged(*p.mMinimum, limits.GetMin(), eOzmDouble3);
    for (int axis = 0; axis < 3; ++axis) OzmSetIfChanged(*p.mMax[axis], OzmBool(maximum[axis]), eOzmBool);
    OzmSetIfChanged(*p.mMaximum, limits.GetMax(), eOzmDouble3);
}
}  // namespace

void OzmNode::SyncPivotDataFromProperties()
{
    const OzmVector4 zero(0.0, 0.0, 0.0, 1.0);
    const OzmVector4 rotationOffset = Point(RotationOffset.Get());
    const OzmVector4 rotationPivot = Point(RotationPivot.Get());
    const OzmVector4 scalingOffset = Point(ScalingOffset.Get());
    const OzmVector4 scalingPivot = Point(ScalingPivot.Get());
    const OzmVector4 preRotation = Point(PreRotation.Get());
    const OzmVector4 postRotation = Point(PostRotation.Get());
    const OzmVector4 geometricTranslation = Point(GeometricTranslation.Get());
    const OzmVector4 geometricRotation = Point(GeometricRotation.Get());
    const OzmVector4 geometricScaling = Point(GeometricScaling.Get());
    const EOzmRotationOrder order = RotationOrder.Get();
    const EOzmQuatInterpMode interpolation = QuaternionInterpolate.Get();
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
        SetUseRotationSpaceForLimitOnly(eSourcePivot, RotationSpaceForLimitOnly.Get());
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
    bool changed = LimitsFromProperties(mTransform.GetTranslationLimits(), translation);
    changed = LimitsFromProperties(mTransform.GetRotationLimits(), rotation) || changed;
    changed = LimitsFromProperties(mTransform.GetScalingLimits(), scaling) || changed;
    if (changed) mPivotData.Touch();
    // The curve nodes on "Lcl Rotation" interpolate as the property says.
    if (interpolation != 0 && sAnimationHooks && SceneOf(*this))
        sAnimationHooks->mSetRotationInterpolation(*this, int(interpolation));
}

void OzmNode::SyncPropertiesFromPivotData()
{
    const OzmNodePivot& source = mPivotData.Read(eSourcePivot);
    OzmSetIfChanged(RotationOffset, Triple(source.Get(P::eRotationOffset)), eOzmDouble3);
    OzmSetIfChanged(RotationPivot, Triple(source.Get(P::eRotationPivot)), eOzmDouble3);
    OzmSetIfChanged(PreRotation, Triple(source.Get(P::ePreRotation)), eOzmDouble3);
    OzmSetIfChanged(PostRotation, Triple(source.Get(P::ePostRotation)), eOzmDouble3);
    OzmSetIfChanged(ScalingOffset, Triple(source.Get(P::eScalingOffset)), eOzmDouble3);
    OzmSetIfChanged(ScalingPivot, Triple(source.Get(P::eScalingPivot)), eOzmDouble3);
    OzmSetIfChanged(GeometricTranslation, Triple(source.Get(P::eGeometricTranslation)), eOzmDouble3);
    OzmSetIfChanged(GeometricRotation, Triple(source.Get(P::eGeometricRotation)), eOzmDouble3);
    OzmSetIfChanged(GeometricScaling, Triple(source.Get(P::eGeometricScaling)), eOzmDouble3);
    OzmSetIfChanged(RotationOrder, EOzmRotationOrder(source.mRotationOrder), eOzmEnum);
    OzmSetIfChanged(RotationSpaceForLimitOnly, OzmBool(source.mRotationSpaceForLimitOnly), eOzmBool);
    OzmSetIfChanged(QuaternionInterpolate, EOzmQuatInterpMode(source.mQuaternionInterpolation), eOzmEnum);
    PropertiesFromLimits(mTransform.GetTranslationLimits(), {&TranslationActive,
                                                             {&TranslationMinX, &TranslationMinY, &TranslationMinZ},
                                                             {&TranslationMaxX, &TranslationMaxY, &TranslationMaxZ},
                                                             &TranslationMin,
                                                             &TranslationMax});
    PropertiesFromLimits(mTransform.GetRotationLimits(), {&RotationActive,
                                                          {&RotationMinX, &RotationMinY, &RotationMinZ},
                                                          {&RotationMaxX, &RotationMaxY, &RotationMaxZ},
                                                          &RotationMin,
                                                          &RotationMax});
    PropertiesFromLimits(mTransform.GetScalingLimits(), {&ScalingActive,
                                                         {&ScalingMinX, &ScalingMinY, &ScalingMinZ},
                                                         {&ScalingMaxX, &ScalingMaxY, &ScalingMaxZ},
                                                         &ScalingMin,
                                                         &ScalingMax});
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
    OzmAnimEvaluator* evaluator = GetAnimationEvaluator();
    return evaluator ? evaluator->GetNodeGlobalTransform(this, time, set, applyTarget, force) : OzmAMatrix::sIdentity;
}

const OzmAMatrix& OzmNode::EvaluateLocalTransform(OzmTime time, EPivotSet set, bool applyTarget, bool force)
{
    OzmAnimEvaluator* evaluator = GetAnimationEvaluator();
    return evaluator ? evaluator->GetNodeLocalTransform(this, time, set, applyTarget, force) : OzmAMatrix::sIdentity;
}

const OzmVector4& OzmNode::EvaluateLocalTranslation(OzmTime time, EPivotSet set, bool applyTarget, bool force)
{
    OzmAnimEvaluator* evaluator = GetAnimationEvaluator();
    return evaluator ? evaluator->GetNodeLocalTranslation(this, time, set, applyTarget, force) : kNoVector;
}

const OzmVector4& OzmNode::EvaluateLocalRotation(OzmTime time, EPivotSet set, bool applyTarget, bool force)
{
    OzmAnimEvaluator* evaluator = GetAnimationEvaluator();
    return evaluator ? evaluator->GetNodeLocalRotation(this, time, set, applyTarget, force) : kNoVector;
}

const OzmVector4& OzmNode::EvaluateLocalScaling(OzmTime time, EPivotSet set, bool applyTarget, bool force)
{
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
    if (event.GetType() == OzmConnectionEvent::eAfterConnect || event.GetType() == OzmConnectionEvent::eAfterDisconnect)
    {
        mPivotData.mLinksKnown = false;
        mPivotData.Touch();
    }
    return OzmObject::OnConnectionEvent(event);
}
