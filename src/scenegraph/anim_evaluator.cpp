#include "scenegraph/anim_evaluator.h"

#include <bit>
#include <cmath>
#include <cstdint>
#include <optional>

#include "base/ozm_array.h"
#include "base/transform.h"
#include "objects/class_roles.h"
#include "objects/manager.h"
#include "objects/property_table.h"
#include "objects/property_value.h"
#include "scenegraph/evaluation_result.h"
#include "scenegraph/node_transform.h"
#include "scenegraph/scene.h"

OzmClassId OzmAnimEvaluator::ClassId;

namespace {
constexpr const char* kDefaultEvaluatorName = "OzmSdkDefaultEvaluator";

// The default evaluator of each live manager. An evaluator leaves the list
// when it is torn down, so an entry never outlives its objects.
struct DefaultEntry
{
    OzmManager* mManager;
    OzmAnimEvaluator* mEvaluator;
};
OzmArray<DefaultEntry>& DefaultEvaluators()
{
    static OzmArray<DefaultEntry> entries;
    return entries;
}

// The node whose packed values the evaluation under way reads before it
// checks them (OzmAnimEvaluator::Evaluate); any other node's are checked
// first.
thread_local const OzmNode* tUncheckedInputs = nullptr;

const OzmNodeEvaluationInputs* InputsOf(OzmNode* node)
{
    return node == tUncheckedInputs ? node->PeekEvaluationInputs() : node->GetEvaluationInputs();
}

// Names the node for the scope, then the one named before.
class UncheckedInputsScope
{
public:
    explicit UncheckedInputsScope(const OzmNode* node) : mOuter(tUncheckedInputs) { tUncheckedInputs = node; }
    ~UncheckedInputsScope() { tUncheckedInputs = mOuter; }
    UncheckedInputsScope(const UncheckedInputsScope&) = delete;
    UncheckedInputsScope& operator=(const UncheckedInputsScope&) = delete;

private:
    const OzmNode* mOuter;
};

// The property's value as OzmPropertyT<T>::Get gives it, without the read
// notification when direct.
template <class T>
T ReadValue(const OzmPropertyT<T>& property, bool direct)
{
    if (!direct) return property.Get();
    T value{};
    if (property.IsValid())
        if (const OzmPropertyValue* stored = property.GetTable()->GetValue(property.GetId()))
            stored->Get(&value, OzmPropertyReadType<T>::value);
    return value;
}

OzmVector4 Clamp(const OzmLimits& limits, const OzmVector4& v)
{
    const OzmDouble3 clamped = limits.Apply(OzmDouble3(v[0], v[1], v[2]));
    return OzmVector4(clamped[0], clamped[1], clamped[2], v[3]);
}

OzmAMatrix ScalingMatrix(const OzmVector4& s)
{
    OzmAMatrix m;
    m[0][0] = s[0];
    m[1][1] = s[1];
    m[2][2] = s[2];
    return m;
}

// The rotation part of a global matrix, as the Euler XYZ rotation of its
// rows with the scaling divided out. Rows that are already orthonormal (no
// shear, no mirror) are that rotation: they are taken as they are, which
// spares the trigonometry. Rows off by rounding only (a chain of products
// leaves them about 1e-12 apart) are made orthonormal again, which is what
// the angles would give to that precision; other matrices go through the
// angles.
OzmAMatrix RotationOf(const OzmAMatrix& m)
{
    OzmAMatrix r;
    for (int row = 0; row < 3; ++row)
    {
        const double length = std::sqrt(m[row][0] * m[row][0] + m[row][1] * m[row][1] + m[row][2] * m[row][2]);
        if (length == 0.0) break;
        for (int c = 0; c < 3; ++c) r[row][c] = m[row][c] / length;
    }
    auto dot = [&r](int a, int b) { return r[a][0] * r[b][0] + r[a][1] * r[b][1] + r[a][2] * r[b][2]; };
    const double d01 = std::fabs(dot(0, 1)), d02 = std::fabs(dot(0, 2)), d12 = std::fabs(dot(1, 2));
    if (r.Determinant3x3() > 0.5)
    {
        if (d01 < 1e-12 && d02 < 1e-12 && d12 < 1e-12) return r;
        if (d01 < 1e-9 && d02 < 1e-9 && d12 < 1e-9)
        {
            // Gram-Schmidt on the second row, the third as the cross product.
            const double k = dot(0, 1);
            double length = 0.0;
            for (int c = 0; c < 3; ++c)
            {
                r[1][c] -= k * r[0][c];
                length += r[1][c] * r[1][c];
            }
            length = std::sqrt(length);
            for (int c = 0; c < 3; ++c) r[1][c] /= length;
            r[2][0] = r[0][1] * r[1][2] - r[0][2] * r[1][1];
            r[2][1] = r[0][2] * r[1][0] - r[0][0] * r[1][2];
            r[2][2] = r[0][0] * r[1][1] - r[0][1] * r[1][0];
            return r;
        }
    }
    OzmAMatrix rotation;
    rotation.SetREulerXYZ(m.GetR());
    return rotation;
}

// The look-at rotation: X towards the target, Y and Z from the up vector.
// False, with m untouched, when the target sits on the node: there is no
// direction to aim along.
bool LookAt(OzmAMatrix& m, const OzmVector4& gt, const OzmVector4& targetT, const OzmVector4* upT,
            const OzmAMatrix* basis)
{
    OzmVector4 x = targetT - gt;
    x[3] = 0.0;
    if (x.Length() < 1e-12) return false;
    x.Normalize();
    OzmVector4 up;
    OzmVector4 fallback;
    if (upT)
    {
        up = *upT - gt;
        up[3] = 0.0;
    }
    // An up node on the aim line (or on the node) gives no plane: the
    // default up vector is used instead.
    if (!upT || x.CrossProduct(up).Length() < 1e-6)
    {
        up = OzmVector4(0.0, 1.0, 0.0);
        fallback = OzmVector4(0.0, 0.0, x[1]);
        if (basis)
        {
            up = basis->MultT(OzmVector4(0.0, 1.0, 0.0));
            fallback = basis->MultT(OzmVector4(0.0, 0.0, up.DotProduct(x)));
        }
    }
    OzmVector4 z = x.CrossProduct(up);
    if (z.Length() < 1e-6) up = fallback;
    if (x.CrossProduct(up).Length() < 1e-12) return false;
    up.Normalize();
    z = x.CrossProduct(up);
    if (z.DotProduct(x) < -1e-6) z = -z;
    OzmVector4 y = z.CrossProduct(x);
    if (y.DotProduct(z) < -1e-6) y = -y;
    y.Normalize();
    z.Normalize();
    m.SetIdentity();
    for (int c = 0; c < 3; ++c)
    {
        m[0][c] = x[c];
        m[1][c] = y[c];
        m[2][c] = z[c];
    }
    return true;
}
}  // namespace

OzmAnimEvaluator* OzmAnimEvaluator::Create(OzmManager*, const char*)
{
    return nullptr;
}

void OzmAnimEvaluator::InitializeFrom(const OzmObject* source)
{
    OzmObject::InitializeFrom(source);
    if (!mState) mState = new OzmEvaluationState;
}

void OzmAnimEvaluator::TearDown(bool recursive)
{
    OzmArray<DefaultEntry>& entries = DefaultEvaluators();
    for (int i = entries.GetCount() - 1; i >= 0; --i)
        if (entries.GetAt(i).mEvaluator == this) entries.RemoveAt(i);
    if (entries.GetCount() == 0) entries.Clear();
    // A scene's evaluator leaves its scene.
    OzmDocument* document = GetDocument();
    if (document && document->Is(OzmScene::ClassId))
    {
        OzmScene* scene = static_cast<OzmScene*>(document);
        if (scene->GetAnimationEvaluator() == this) scene->SetAnimationEvaluator(nullptr);
    }
    delete mState;
    mState = nullptr;
    OzmObject::TearDown(recursive);
}

// ---- Queries -----------------------------------------------------------------------

void OzmAnimEvaluator::SelectTime(OzmTime time)
{
    if (time.Get() != mState->GetTime().Get()) mState->SetTime(time);
}

bool OzmAnimEvaluator::IsCurrent(OzmNodeEvaluationRecord& record, OzmNode* node, OzmTime time, OzmNode::EPivotSet set,
                                 bool applyTarget)
{
    if (!mState->IsUpToDate(record) || record.mPivotSet != set || record.mApplyTarget != applyTarget) return false;
    const uint64_t epoch = OzmNodePivotData::GetEvaluationEpoch();
    if (record.mCheckedEpoch == epoch)
    {
        Confirm(record, node, epoch);
        return true;
    }
    // Something changed somewhere since the last check: confirm what this
    // result was composed from, bringing the parent chain up to date.
    if (record.mNodeStamp != node->GetPivotData().GetChangeStamp()) return false;
    if (record.mReadsCurves && record.mCurveEdits != OzmNodePivotData::GetCurveEditCount()) return false;
    const uint64_t serial = record.mSerial;
    OzmNode* parent = node->GetEvaluationParent();
    const uint64_t parentSerial = parent ? Evaluate(parent, time, set, applyTarget, false).mSerial : 0;
    if (parentSerial != record.mParentSerial) return false;
    if (applyTarget)
    {
        OzmNode* target = node->GetTarget();
        const uint64_t targetSerial = target ? Evaluate(target, time, set, false, false).mSerial : 0;
        if (targetSerial != record.mTargetSerial) return false;
        OzmNode* up = target ? node->GetTargetUp() : nullptr;
        const uint64_t upSerial = up ? Evaluate(up, time, set, false, false).mSerial : 0;
        if (upSerial != record.mUpSerial) return false;
    }
    // Evaluating the others may have re-evaluated this node (a target below
    // it): then the record no longer holds this request's answer.
    if (record.mSerial != serial || record.mPivotSet != set || record.mApplyTarget != applyTarget) return false;
    Confirm(record, node, epoch);
    return true;
}

void OzmAnimEvaluator::Confirm(OzmNodeEvaluationRecord& record, OzmNode* node, uint64_t epoch)
{
    record.mCheckedEpoch = epoch;
    mState->SetHint(node, &record);
    OzmNodePivotData& hint = node->GetPivotData();
    // The key names the current epoch and generation: a record confirmed
    // for another one (never the case from the callers) stays unconfirmed.
    const bool current =
        epoch == OzmNodePivotData::GetEvaluationEpoch() && record.mTimeGeneration == mState->GetTimeGeneration();
    hint.mConfirmedKey = current ? mState->MakeConfirmKey(record.mPivotSet, record.mApplyTarget) : 0;
}

OzmNodeEvaluationRecord& OzmAnimEvaluator::Evaluate(OzmNode* node, OzmTime time, OzmNode::EPivotSet set,
                                                    bool applyTarget, bool force)
{
    // Fetched while the record is found.
    node->PrefetchForEvaluation();
    SelectTime(time);
    OzmNodeEvaluationRecord& record = *mState->GetNodeRecord(node);
    if (!force && IsCurrent(record, node, time, set, applyTarget)) return record;
    // The packed values are read unchecked (ReadStaticTRS,
    // ComposeNodeTransform) and checked once the evaluation is done; when
    // they no longer held, they are read again and the node evaluated
    // again.
    const bool packed = node->PeekEvaluationInputs() || node->GetEvaluationInputs();
    record.mReadsCurves = false;
    {
        const UncheckedInputsScope unchecked(packed ? node : nullptr);
        EvaluateNodeTransform(record, node, time, set, applyTarget);
    }
    if (packed && !node->EvaluationInputsHold())
    {
        record.mReadsCurves = false;
        EvaluateNodeTransform(record, node, time, set, applyTarget);
    }
    // Taken after the evaluation, which may itself have touched this node
    // or its ancestors (the inherit type it copies into their records) or
    // made the engine curves of a curve node.
    record.mCurveEdits = OzmNodePivotData::GetCurveEditCount();
    const uint64_t epoch = OzmNodePivotData::GetEvaluationEpoch();
    record.mTransform = const_cast<OzmTransform*>(&static_cast<const OzmNode*>(node)->GetTransform());
    record.mNodeStamp = node->GetPivotData().GetChangeStamp();
    record.mPivotSet = set;
    record.mApplyTarget = applyTarget;
    mState->MarkUpToDate(record);
    Confirm(record, node, epoch);
    if (record.mResults) OzmEvaluationResult::Publish(record);
    return record;
}

const OzmAMatrix& OzmAnimEvaluator::EvaluateGlobalTransform(OzmNode* node, OzmTime time, OzmNode::EPivotSet set,
                                                            bool applyTarget, bool force)
{
    if (!node) return OzmAMatrix::sIdentity;
    return Evaluate(node, time, set, applyTarget, force).mGlobalTransform;
}

const OzmAMatrix& OzmAnimEvaluator::GetNodeLocalTransform(OzmNode* node, OzmTime time, OzmNode::EPivotSet set,
                                                          bool applyTarget, bool forceEvaluation)
{
    if (!node) return OzmAMatrix::sIdentity;
    if (!forceEvaluation)
        if (const OzmNodeEvaluationRecord* r = Confirmed(node, time, set, applyTarget)) return r->mLocalTransform;
    return Evaluate(node, time, set, applyTarget, forceEvaluation).mLocalTransform;
}

namespace {
const OzmVector4 kZero;
}

const OzmVector4& OzmAnimEvaluator::GetNodeLocalTranslation(OzmNode* node, OzmTime time, OzmNode::EPivotSet set,
                                                            bool applyTarget, bool forceEvaluation)
{
    if (!node) return kZero;
    if (!forceEvaluation)
        if (const OzmNodeEvaluationRecord* r = Confirmed(node, time, set, applyTarget)) return r->mLocalTranslation;
    return Evaluate(node, time, set, applyTarget, forceEvaluation).mLocalTranslation;
}

const OzmVector4& OzmAnimEvaluator::GetNodeLocalRotation(OzmNode* node, OzmTime time, OzmNode::EPivotSet set,
                                                         bool applyTarget, bool forceEvaluation)
{
    if (!node) return kZero;
    if (!forceEvaluation)
        if (const OzmNodeEvaluationRecord* r = Confirmed(node, time, set, applyTarget)) return r->mLocalRotation;
    return Evaluate(node, time, set, applyTarget, forceEvaluation).mLocalRotation;
}

const OzmVector4& OzmAnimEvaluator::GetNodeLocalScaling(OzmNode* node, OzmTime time, OzmNode::EPivotSet set,
                                                        bool applyTarget, bool forceEvaluation)
{
    if (!node) return kZero;
    if (!forceEvaluation)
        if (const OzmNodeEvaluationRecord* r = Confirmed(node, time, set, applyTarget)) return r->mLocalScaling;
    return Evaluate(node, time, set, applyTarget, forceEvaluation).mLocalScaling;
}

void OzmAnimEvaluator::ComputeLocalTRSFromGlobal(OzmVector4& translation, OzmVector4& rotation, OzmVector4& scaling,
                                                 OzmNode* node, const OzmAMatrix& global, OzmTime time,
                                                 OzmNode::EPivotSet set, bool applyTarget, bool forceEvaluation)
{
    if (!node) return;
    // Copied first: the matrix may be a result that the evaluations below
    // update.
    OzmAMatrix m = global;
    Evaluate(node, time, set, applyTarget, forceEvaluation);
    OzmTransform transform;
    OzmNodeTransformForPivotSet(*node, set, transform);
    if (OzmNode* parent = node->GetEvaluationParent())
        m = Evaluate(parent, time, set, applyTarget, false).mGlobalTransform.Inverse() * m;
    OzmAMatrix rotationOnly;
    rotationOnly.SetREulerXYZ(m.GetR());
    transform.LRM2DoF(rotation, rotationOnly, false);
    scaling = m.GetS();
    transform.LT2DoF(translation, m.GetT(), rotationOnly, ScalingMatrix(scaling));
}

OzmPropertyValue& OzmAnimEvaluator::GetPropertyValue(OzmProperty& property, OzmTime time, bool forceEvaluation)
{
    SelectTime(time);
    OzmPropertyEvaluationRecord& record = *mState->GetPropertyRecord(property);
    if ((forceEvaluation || !mState->IsUpToDate(record) || record.mStaticOnly ||
         record.mCurveEdits != OzmNodePivotData::GetCurveEditCount()) &&
        record.mValue)
    {
        EvaluatePropertyValue(record, property, time);
        record.mCurveEdits = OzmNodePivotData::GetCurveEditCount();
        if (record.mResults) OzmEvaluationResult::Publish(record);
    }
    // An invalid property has no value: a shared empty one stands in.
    static OzmPropertyValue* sNone = new OzmPropertyValue;
    return record.mValue ? *record.mValue : *sNone;
}

OzmEvaluationResult* OzmAnimEvaluator::FollowNodeResult(OzmEvaluationResult::EKind kind, OzmNode* node, OzmTime time,
                                                        OzmNode::EPivotSet set, bool applyTarget, bool forceEvaluation)
{
    if (!node || kind == OzmEvaluationResult::ePropertyValue) return nullptr;
    OzmNodeEvaluationRecord& record = Evaluate(node, time, set, applyTarget, forceEvaluation);
    OzmEvaluationResult* result = new OzmEvaluationResult(kind);
    mState->Attach(record, *result);
    return result;
}

OzmEvaluationResult* OzmAnimEvaluator::FollowPropertyValue(OzmProperty& property, OzmTime time, bool forceEvaluation)
{
    GetPropertyValue(property, time, forceEvaluation);
    OzmEvaluationResult* result = new OzmEvaluationResult(OzmEvaluationResult::ePropertyValue);
    // An invalid property has no value to follow: the result stays empty.
    OzmPropertyEvaluationRecord& record = *mState->GetPropertyRecord(property);
    if (record.mValue) mState->Attach(record, *result);
    return result;
}

// ---- Cache -------------------------------------------------------------------------

void OzmAnimEvaluator::Flush(OzmNode* node)
{
    if (!node) return;
    if (OzmNodeEvaluationRecord* record = mState->FindNodeRecord(node)) record->mUpToDate = false;
    // Results composed from this node's are confirmed again on their next
    // query.
    node->GetPivotData().Touch();
}

void OzmAnimEvaluator::Flush(OzmProperty& property)
{
    mState->FlushProperty(property);
}

void OzmAnimEvaluator::Reset()
{
    mState->Reset();
    OzmAnimEvaluator* fallback = OzmFindDefaultEvaluator(GetManager());
    if (fallback && fallback != this) fallback->mState->Reset();
}

OzmTime OzmAnimEvaluator::ValidateTime(OzmTime time)
{
    OzmScene* scene = OzmCast<OzmScene>(GetDocument());
    if (!scene) return OzmTime(0);
    OzmObject* stack = scene->GetCurrentAnimationStackObject();
    if (!stack) return OzmTime(0);
    const OzmProperty startProperty = stack->FindProperty("LocalStart");
    const OzmProperty stopProperty = stack->FindProperty("LocalStop");
    OzmTime start, stop;
    if (startProperty.IsValid()) startProperty.Get(&start, eOzmTime);
    if (stopProperty.IsValid()) stopProperty.Get(&stop, eOzmTime);
    if (time < start) return start;
    if (time > stop) return stop;
    return time;
}

// ---- Evaluation steps --------------------------------------------------------------

void OzmAnimEvaluator::ReadStaticTRS(OzmNode* node, OzmVector4& t, OzmVector4& r, OzmVector4& s)
{
    if (const OzmNodeEvaluationInputs* in = InputsOf(node))
    {
        t = OzmVector4(in->mTranslation[0], in->mTranslation[1], in->mTranslation[2], 1.0);
        r = OzmVector4(in->mRotation[0], in->mRotation[1], in->mRotation[2], 1.0);
        s = OzmVector4(in->mScaling[0], in->mScaling[1], in->mScaling[2], 1.0);
        return;
    }
    const OzmPropertyDouble3* const properties[] = {&node->LclTranslation, &node->LclRotation, &node->LclScaling};
    if (!node->ReadsPropertiesDirectly())
    {
        // The three values are separate blocks: fetched together, not in turn.
        for (const OzmProperty* property : properties)
            if (const OzmPropertyTable* table = property->GetTable()) table->PrefetchValue(property->GetId());
        t = node->LclTranslation.Get();
        r = node->LclRotation.Get();
        s = node->LclScaling.Get();
        return;
    }
    // Each value found, and fetched, before any is read.
    const OzmPropertyValue* stored[3] = {nullptr, nullptr, nullptr};
    for (int i = 0; i < 3; ++i)
        if (properties[i]->IsValid())
            if ((stored[i] = properties[i]->GetTable()->GetValue(properties[i]->GetId())))
                __builtin_prefetch(stored[i]);
    OzmDouble3 values[3] = {};
    for (int i = 0; i < 3; ++i)
        if (stored[i]) stored[i]->Get(&values[i], eOzmDouble3);
    t = values[0];
    r = values[1];
    s = values[2];
}

void OzmAnimEvaluator::ReadComposeInputs(OzmNode* node, OzmNodeComposeInputs& inputs)
{
    // The inherit type comes from its property; a value outside the three
    // known ones composes as eInheritRrSs rather than leaving matrices
    // unwritten.
    const OzmNode* constNode = node;
    const OzmNodeEvaluationInputs* in = InputsOf(node);
    const bool direct = in || node->ReadsPropertiesDirectly();
    int inherit = in ? in->mInheritType : int(ReadValue(node->InheritType, direct));
    if (inherit < OzmTransform::eInheritRrSs || inherit > OzmTransform::eInheritRrs)
        inherit = OzmTransform::eInheritRrSs;
    if (constNode->GetTransform().GetInheritType() != inherit)
        node->GetTransform().SetInheritType(OzmTransform::EInheritType(inherit));
    inputs.mTranslationActive = in ? in->mTranslationActive : ReadValue(node->TranslationActive, direct);
    inputs.mRotationActive = in ? in->mRotationActive : ReadValue(node->RotationActive, direct);
    inputs.mScalingActive = in ? in->mScalingActive : ReadValue(node->ScalingActive, direct);
    inputs.mLimitSpaceOnly = inputs.mRotationActive && node->GetUseRotationSpaceForLimitOnly(OzmNode::eSourcePivot);
}

void OzmAnimEvaluator::SetComposeTransform(OzmNodeComposeInputs& inputs, const OzmTransform& xf)
{
    inputs.mTransform = &xf;
    if (!xf.GetRotationLimits().GetActive()) return;
    if (xf.HasPreRM()) inputs.mPreInverse = xf.GetPreRM().Inverse();
    if (xf.HasPostRM()) inputs.mPostInverse = xf.GetPostRM().Inverse();
}

namespace {

// OzmTransform::DoF2LRM and LRM2DoF with the inverses read once.
bool UsesRotationSpace(const OzmTransform& xf, bool forLimits)
{
    return xf.GetRotationLimits().GetActive() && (!xf.GetRotationSpaceForLimitOnly() || forLimits);
}

void RotationMatrix(const OzmNodeComposeInputs& inputs, OzmAMatrix& lrm, const OzmVector4& r, bool forLimits)
{
    const OzmTransform& xf = *inputs.mTransform;
    if (!UsesRotationSpace(xf, forLimits))
    {
        lrm.SetREulerXYZ(r);
        return;
    }
    xf.GetRotationOrder().V2M(lrm, r);
    if (xf.HasPreRM()) lrm = xf.GetPreRM() * lrm;
    if (xf.HasPostRM()) lrm = lrm * inputs.mPostInverse;
}

// The cosines and sines SetREulerXYZ takes of XYZ angles, kept so that a
// matrix of the same angles is made again without the calls (same bits).
struct EulerSines
{
    double mSine[3];
    double mCosine[3];
};

void TakeSines(const OzmVector4& r, EulerSines& e)
{
    for (int k = 0; k < 3; ++k)
    {
        e.mCosine[k] = std::cos(r[k] * kOzmDegToRad);
        e.mSine[k] = std::sin(r[k] * kOzmDegToRad);
    }
}

void RotationAngles(const OzmNodeComposeInputs& inputs, OzmVector4& r, const OzmAMatrix& lrm, bool forLimits)
{
    const OzmTransform& xf = *inputs.mTransform;
    if (!UsesRotationSpace(xf, forLimits))
    {
        r = lrm.GetREulerXYZ();
        return;
    }
    OzmAMatrix m(lrm);
    if (xf.HasPreRM()) m = inputs.mPreInverse * m;
    if (xf.HasPostRM()) m = m * xf.GetPostRM();
    xf.GetRotationOrder().M2V(r, m);
}

// How far (degrees) angles must lie inside the ranges the XYZ extraction
// gives, and middle angles from +-90, for the way back from the limit space
// to be skipped. Both extractions lose digits as their middle angle nears
// +-90 (about the rounding of the entries over its cosine, once each way):
// at 1 degree off, what the way back changes stays below 1e-10 degrees.
constexpr double kKeptMargin = 1.0;

// The extraction's axes in the limit space (first the one whose row holds
// the middle angle's cosine, then the middle one); false for the spherical
// order, which has no middle angle and keeps the round trip.
bool LimitSpaceAxes(const OzmTransform& xf, int& row, int& middle)
{
    row = 0;
    middle = 1;
    if (!UsesRotationSpace(xf, true)) return true;
    const int order = xf.GetRotationOrder().GetOrder();
    if (order == eSphericXYZ) return false;
    if (order >= OzmEuler::eOrderXZY && order <= OzmEuler::eOrderZYX)
    {
        row = OzmEulerOrderAxes(order).i;
        middle = OzmEulerOrderAxes(order).j;
    }
    return true;
}

// The angles that went in are the ones the way back would extract: |x|,
// |z| below 180 and |y| below 90, with the margin (false for NaN).
bool InExtractedRanges(const OzmVector4& first)
{
    const double outer = 180.0 - kKeptMargin;
    const double inner = 90.0 - kKeptMargin;
    return std::fabs(first[0]) <= outer && std::fabs(first[1]) <= inner && std::fabs(first[2]) <= outer;
}

// Whether the way back from the limit space may be skipped, the angles
// that went in kept: the clamp changed nothing (limited and clamped the
// same bits), the limit-space angles came from an Euler extraction well
// away from gimbal lock (the matrix made again from them is the one they
// came from, to rounding), and the angles that went in are the ones the
// way back would extract. Otherwise the round trip folds or moves them: it
// is taken.
bool KeepsAngles(const OzmTransform& xf, const OzmVector4& first, const OzmVector4& limited, const OzmVector4& clamped)
{
    for (int k = 0; k < 3; ++k)
        if (std::bit_cast<uint64_t>(limited[k]) != std::bit_cast<uint64_t>(clamped[k])) return false;
    int row = 0, middle = 1;
    return LimitSpaceAxes(xf, row, middle) && std::fabs(limited[middle]) <= 90.0 - kKeptMargin &&
           InExtractedRanges(first);
}

// KeepsAngles without going to the limit space, for limits with no bound
// (the clamp changes nothing): the limit-space middle angle is told off
// gimbal lock by its cosine, from the one row of the limit-space matrix
// (pre-rotation inverse, rotation, post-rotation) the extraction reads it
// from. rotation: the matrix of first.
bool KeepsUnbounded(const OzmNodeComposeInputs& inputs, const OzmVector4& first, const OzmAMatrix& rotation)
{
    const OzmTransform& xf = *inputs.mTransform;
    int row = 0, middle = 1;
    if (!InExtractedRanges(first) || !LimitSpaceAxes(xf, row, middle)) return false;
    double v[3] = {0.0, 0.0, 0.0};
    v[row] = 1.0;
    const bool space = UsesRotationSpace(xf, true);
    auto times = [&v](const OzmAMatrix& m) {
        const double w[3] = {v[0], v[1], v[2]};
        for (int c = 0; c < 3; ++c) v[c] = w[0] * m[0][c] + w[1] * m[1][c] + w[2] * m[2][c];
    };
    if (space && xf.HasPreRM()) times(inputs.mPreInverse);
    times(rotation);
    if (space && xf.HasPostRM()) times(xf.GetPostRM());
    // cos(89 degrees): the margin on the middle angle.
    constexpr double kMiddleCosine = 0.017452406437283512;
    return std::sqrt(v[row] * v[row] + v[middle] * v[middle]) > kMiddleCosine;
}
}  // namespace

void OzmAnimEvaluator::ComposeLocal(const OzmNodeComposeInputs& inputs, OzmVector4& t, OzmVector4& r, OzmVector4& s,
                                    OzmAMatrix& lrm, OzmAMatrix& lsm, OzmVector4& lt)
{
    const OzmTransform* xf = inputs.mTransform;
    // The sines of r, when known.
    EulerSines sines;
    bool known = false;
    // The rotation of the limit space round trip; madeOfSines while it
    // holds SetREulerXYZ of sines as they stand.
    OzmAMatrix m;
    bool madeOfSines = false;
    if (inputs.mTranslationActive) t = Clamp(xf->GetTranslationLimits(), t);
    if (inputs.mRotationActive)
    {
        if (inputs.mLimitSpaceOnly)
        {
            const OzmVector4 first = r;
            if (UsesRotationSpace(*xf, false))
                RotationMatrix(inputs, m, r, false);
            else
            {
                TakeSines(first, sines);
                m.SetREulerXYZ(sines.mCosine, sines.mSine);
                known = true;
                madeOfSines = true;
            }
            // Without bounds the clamp changes nothing, and whether the
            // round trip gives the angles back is told without it.
            bool kept = known && !xf->GetRotationLimits().GetAnyMinMaxActive() && KeepsUnbounded(inputs, first, m);
            if (!kept)
            {
                RotationAngles(inputs, r, m, true);
                const OzmVector4 limited = r;
                r = Clamp(xf->GetRotationLimits(), r);
                kept = known && KeepsAngles(*xf, first, limited, r);
            }
            if (kept)
            {
                // The way back gives first again, to rounding; w as the
                // extraction sets it.
                r = OzmVector4(first[0], first[1], first[2], 0.0);
            }
            else
            {
                RotationMatrix(inputs, m, r, true);
                RotationAngles(inputs, r, m, false);
                madeOfSines = false;
            }
            // The round trip often gives angles back bit for bit: their
            // sines are known then.
            for (int k = 0; k < 3 && known; ++k)
                if (std::bit_cast<uint64_t>(r[k]) != std::bit_cast<uint64_t>(first[k]))
                {
                    madeOfSines = false;
                    sines.mCosine[k] = std::cos(r[k] * kOzmDegToRad);
                    sines.mSine[k] = std::sin(r[k] * kOzmDegToRad);
                }
        }
        else
        {
            r = Clamp(xf->GetRotationLimits(), r);
        }
    }
    if (inputs.mScalingActive) s = Clamp(xf->GetScalingLimits(), s);
    if (madeOfSines)
    {
        // The same products again would give m's entries.
        for (int row = 0; row < 3; ++row)
            for (int c = 0; c < 3; ++c) lrm[row][c] = m[row][c];
    }
    else if (known)
        lrm.SetREulerXYZ(sines.mCosine, sines.mSine);
    else
        RotationMatrix(inputs, lrm, r, false);
    lsm = ScalingMatrix(s);
    xf->DoF2LT(lt, t, lrm, lsm);
}

void OzmAnimEvaluator::ParentParts(const OzmAMatrix& pgx, OzmAMatrix& prm, OzmAMatrix& pgsm)
{
    prm = RotationOf(pgx);
    // A rotation's inverse is its transpose.
    OzmAMatrix::MultiplyTransposed(prm, pgx, pgsm);
    pgsm[0][3] = 0.0;
    pgsm[1][3] = 0.0;
    pgsm[2][3] = 0.0;
    pgsm[3][3] = 1.0;
}

void OzmAnimEvaluator::ComposeUnderParent(const OzmTransform& xf, const OzmAMatrix& pgx, const OzmAMatrix& prm,
                                          const OzmAMatrix& pgsm, const OzmVector4& pls, const OzmAMatrix& lrm,
                                          const OzmAMatrix& lsm, const OzmVector4& lt, OzmAMatrix& grm, OzmAMatrix& gsm,
                                          OzmVector4& gt)
{
    grm = prm * lrm;
    if (xf.GetInheritType() == OzmTransform::eInheritRrSs)
    {
        // OzmTransform::LSM2GSM's product, without its copies.
        OzmAMatrix parentScaling(pgsm);
        parentScaling.SetTOnly(OzmVector4());
        OzmAMatrix localScaling(lsm);
        localScaling.SetTOnly(OzmVector4());
        gsm = parentScaling * localScaling;
    }
    else
    {
        gsm = lsm;
        xf.LSM2GSM(gsm, pgsm, lsm, lrm, pls);
    }
    gt = pgx.MultT(lt);
}

void OzmAnimEvaluator::ComposeNodeTransform(OzmNodeEvaluationRecord& record, OzmNode* node, OzmTime time,
                                            OzmNode::EPivotSet set, bool applyTarget, OzmVector4 t, OzmVector4 r,
                                            OzmVector4 s)
{
    OzmNodeComposeInputs inputs;
    ReadComposeInputs(node, inputs);

    // The destination set is read from a copy, never by rewriting the
    // node's own record; the copy is made only for that set.
    const OzmNode* constNode = node;
    std::optional<OzmTransform> destination;
    const OzmTransform* xf = &constNode->GetTransform();
    if (set == OzmNode::eDestinationPivot)
    {
        destination.emplace();
        OzmNodeTransformForPivotSet(*node, set, *destination);
        xf = &*destination;
    }
    SetComposeTransform(inputs, *xf);

    OzmAMatrix lrm;
    OzmAMatrix lsm;
    OzmVector4 lt;
    ComposeLocal(inputs, t, r, s, lrm, lsm, lt);

    // Everything read from other records is copied at once: evaluating the
    // target below may re-evaluate any of them, this node's included.
    OzmAMatrix pgx;
    OzmAMatrix grm;
    OzmAMatrix gsm;
    OzmVector4 gt;
    uint64_t parentSerial = 0;
    OzmNode* parent = node->GetEvaluationParent();
    if (parent)
    {
        const OzmNodeEvaluationRecord& p = Evaluate(parent, time, set, applyTarget, false);
        parentSerial = p.mSerial;
        pgx = p.mGlobalTransform;
        OzmAMatrix prm;
        OzmAMatrix pgsm;
        ParentParts(pgx, prm, pgsm);
        ComposeUnderParent(*xf, pgx, prm, pgsm, p.mLocalScaling, lrm, lsm, lt, grm, gsm, gt);
    }
    else
    {
        grm = lrm;
        gsm = lsm;
        gt = lt;
    }

    uint64_t targetSerial = 0;
    uint64_t upSerial = 0;
    OzmNode* target = applyTarget ? node->GetTarget() : nullptr;
    if (target)
    {
        const OzmNodeEvaluationRecord& targetRecord = Evaluate(target, time, set, false, false);
        targetSerial = targetRecord.mSerial;
        const OzmVector4 targetT = targetRecord.mGlobalTransform.GetT();
        OzmVector4 upT;
        const OzmVector4* upPointer = nullptr;
        if (OzmNode* up = node->GetTargetUp())
        {
            const OzmNodeEvaluationRecord& upRecord = Evaluate(up, time, set, false, false);
            upSerial = upRecord.mSerial;
            upT = upRecord.mGlobalTransform.GetT();
            upPointer = &upT;
        }
        OzmAMatrix basis;
        const bool useBasis = !upPointer && OzmNodeSceneBasis(*node, basis) && !basis.IsIdentity(1e-6);
        OzmAMatrix postTarget;
        postTarget.SetREulerXYZ(node->GetPostTargetRotation());
        OzmAMatrix aim;
        if (LookAt(aim, gt, targetT, upPointer, useBasis ? &basis : nullptr)) grm = aim * postTarget;
    }

    OzmAMatrix gx;
    xf->GTRSM2GX(gx, gt, grm, gsm);
    record.mLocalTranslation = t;
    record.mLocalRotation = r;
    record.mLocalScaling = s;
    record.mGlobalTransform = gx;
    record.mLocalTransform = parent ? pgx.Inverse() * gx : gx;
    record.mParentSerial = parentSerial;
    record.mTargetSerial = targetSerial;
    record.mUpSerial = upSerial;
}

// ---- Evaluators of managers and scenes ------------------------------------------------

OzmAnimEvaluator* OzmFindDefaultEvaluator(OzmManager* manager)
{
    const OzmArray<DefaultEntry>& entries = DefaultEvaluators();
    for (int i = 0; i < entries.GetCount(); ++i)
        if (entries.GetAt(i).mManager == manager) return entries.GetAt(i).mEvaluator;
    return nullptr;
}

OzmAnimEvaluator* OzmGetDefaultEvaluator(OzmManager* manager)
{
    if (!manager) return nullptr;
    if (OzmAnimEvaluator* found = OzmFindDefaultEvaluator(manager)) return found;
    const OzmClassId classId = OzmClassOfRole(EOzmClassRole::eAnimEvalClassic);
    if (!classId.IsValid()) return nullptr;
    OzmObject* object = manager->CreateNewObjectFromClassId(classId, kDefaultEvaluatorName);
    if (!object) return nullptr;
    if (!object->GetClassId().Is(OzmAnimEvaluator::ClassId))
    {
        object->Destroy();
        return nullptr;
    }
    object->SetObjectFlags(OzmObject::eSystem, true);
    OzmAnimEvaluator* evaluator = static_cast<OzmAnimEvaluator*>(object);
    DefaultEvaluators().Add(DefaultEntry{manager, evaluator});
    return evaluator;
}

OzmAnimEvaluator* OzmCreateClassicEvaluator(OzmObject* container, const char* name)
{
    if (!container || !container->GetManager()) return nullptr;
    OzmManager* manager = container->GetManager();
    const OzmClassId classId = OzmClassOfRole(EOzmClassRole::eAnimEvalClassic);
    if (!classId.IsValid()) return nullptr;
    OzmObject* object = manager->CreateNewObjectFromClassId(classId, name, container);
    if (object && !object->GetClassId().Is(OzmAnimEvaluator::ClassId))
    {
        object->Destroy();
        return nullptr;
    }
    return static_cast<OzmAnimEvaluator*>(object);
}
