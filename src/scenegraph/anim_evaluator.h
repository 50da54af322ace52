#pragma once
// OzmAnimEvaluator: answers which local and global transform a node has,
// and which value an animatable property has, at a time, and caches the
// answers in its evaluation state. Scenes and nodes hold evaluators through
// this class; the concrete evaluator (OzmAnimEvalClassic, in the animation
// layer) supplies the local translation, rotation and scaling and the
// property values, and composes the transforms with the steps given here.
//
// Results are references into the cache: valid until the node is asked for
// again with another time, pivot set or look-at flag, a flush or a reset.
// A cached result is reused only while it answers for the request and
// nothing it was composed from has changed: the node's properties and pivot
// data, the animation curves it was read from (any curve edit, or change of
// the layers and curve nodes that bring curves, counts), its parent's result
// (and so every ancestor's), and with the look-at flag its target's and up
// node's.

#include "base/amatrix.h"
#include "base/ozm_time.h"
#include "base/vector4.h"
#include "objects/object.h"
#include "scenegraph/evaluation_result.h"
#include "scenegraph/evaluation_state.h"
#include "scenegraph/node.h"

class OzmPropertyValue;
class OzmTransform;

// What composing a node's transform reads of the node besides its local
// translation, rotation and scaling. Read once, it serves every evaluation
// of the node while the node and its transform record stay as they are.
struct OzmNodeComposeInputs
{
    const OzmTransform* mTransform = nullptr;
    bool mTranslationActive = false;
    bool mRotationActive = false;
    bool mScalingActive = false;
    // Limits in the rotation space only: the rotation goes there and back.
    bool mLimitSpaceOnly = false;
    // The inverses of the transform's pre- and post-rotation, set when its
    // rotation limits are active (only then are they used).
    OzmAMatrix mPreInverse;
    OzmAMatrix mPostInverse;
};

class OzmAnimEvaluator : public OzmObject
{
public:
    static OzmClassId ClassId;
    OzmClassId GetClassId() const override { return ClassId; }

    // The class is abstract: always null.
    static OzmAnimEvaluator* Create(OzmManager* manager, const char* name);

    // ---- Node queries ----------------------------------------------------

    // A confirmed cached answer is returned inline.
    const OzmAMatrix& GetNodeGlobalTransform(OzmNode* node, OzmTime time = OZMSDK_TIME_INFINITE,
                                             OzmNode::EPivotSet set = OzmNode::eSourcePivot, bool applyTarget = false,
                                             bool forceEvaluation = false)
    {
        if (node && !forceEvaluation)
            if (const OzmNodeEvaluationRecord* r = Confirmed(node, time, set, applyTarget)) return r->mGlobalTransform;
        return EvaluateGlobalTransform(node, time, set, applyTarget, forceEvaluation);
    }
    const OzmAMatrix& GetNodeLocalTransform(OzmNode* node, OzmTime time = OZMSDK_TIME_INFINITE,
                                            OzmNode::EPivotSet set = OzmNode::eSourcePivot, bool applyTarget = false,
                                            bool forceEvaluation = false);
    const OzmVector4& GetNodeLocalTranslation(OzmNode* node, OzmTime time = OZMSDK_TIME_INFINITE,
                                              OzmNode::EPivotSet set = OzmNode::eSourcePivot, bool applyTarget = false,
                                              bool forceEvaluation = false);
    const OzmVector4& GetNodeLocalRotation(OzmNode* node, OzmTime time = OZMSDK_TIME_INFINITE,
                                           OzmNode::EPivotSet set = OzmNode::eSourcePivot, bool applyTarget = false,
                                           bool forceEvaluation = false);
    const OzmVector4& GetNodeLocalScaling(OzmNode* node, OzmTime time = OZMSDK_TIME_INFINITE,
                                          OzmNode::EPivotSet set = OzmNode::eSourcePivot, bool applyTarget = false,
                                          bool forceEvaluation = false);

    // The local translation, rotation and scaling that give the node this
    // global transform under its parent's evaluated one.
    void ComputeLocalTRSFromGlobal(OzmVector4& translation, OzmVector4& rotation, OzmVector4& scaling, OzmNode* node,
                                   const OzmAMatrix& global, OzmTime time = OZMSDK_TIME_INFINITE,
                                   OzmNode::EPivotSet set = OzmNode::eSourcePivot, bool applyTarget = false,
                                   bool forceEvaluation = false);

    // ---- Property queries ------------------------------------------------

    // The property's value at the time. A property whose type has no
    // numeric components is never evaluated: its record keeps the value it
    // was made with. A static value is read again on every query, so it
    // follows writes without a flush.
    OzmPropertyValue& GetPropertyValue(OzmProperty& property, OzmTime time = OZMSDK_TIME_INFINITE,
                                       bool forceEvaluation = false);

    // ---- Results that follow the cache -----------------------------------

    // A new result, owned by the caller, holding the node's answer of that
    // kind for the request and following it as the node is evaluated again,
    // until this evaluator resets or goes. Null for a null node or the
    // property value kind.
    OzmEvaluationResult* FollowNodeResult(OzmEvaluationResult::EKind kind, OzmNode* node,
                                          OzmTime time = OZMSDK_TIME_INFINITE,
                                          OzmNode::EPivotSet set = OzmNode::eSourcePivot, bool applyTarget = false,
                                          bool forceEvaluation = false);
    // The same for a property's value; an invalid property gives a result
    // with an empty value that follows nothing.
    OzmEvaluationResult* FollowPropertyValue(OzmProperty& property, OzmTime time = OZMSDK_TIME_INFINITE,
                                             bool forceEvaluation = false);

    // ---- Cache -----------------------------------------------------------

    // The node's cached result becomes out of date (nothing for a node
    // without one); so do the results composed from it.
    void Flush(OzmNode* node);
    void Flush(OzmProperty& property);
    // Empties the cache, then the manager's default evaluator's when that
    // is another object.
    void Reset();
    // The time clamped into the current animation stack's local time span;
    // 0 without a scene or a current stack.
    OzmTime ValidateTime(OzmTime time);

    OzmEvaluationState* GetEvaluationState() const { return mState; }

    // ---- Composition steps ----------------------------------------------
    // The steps ComposeNodeTransform takes, for callers that evaluate the
    // same nodes at many times (parents first) without the cache.

    // The node's flags, with its inherit type brought into its transform
    // record as an evaluation does; then the transform the steps use.
    static void ReadComposeInputs(OzmNode* node, OzmNodeComposeInputs& inputs);
    static void SetComposeTransform(OzmNodeComposeInputs& inputs, const OzmTransform& xf);
    // Limits applied to t, r and s; the local rotation and scaling
    // matrices and the local translation.
    static void ComposeLocal(const OzmNodeComposeInputs& inputs, OzmVector4& t, OzmVector4& r, OzmVector4& s,
                             OzmAMatrix& lrm, OzmAMatrix& lsm, OzmVector4& lt);
    // What a child's composition takes of its parent's global transform:
    // its rotation, and its scaling part.
    static void ParentParts(const OzmAMatrix& pgx, OzmAMatrix& prm, OzmAMatrix& pgsm);
    // The global rotation, scaling and translation under the parent (pls
    // its local scaling).
    static void ComposeUnderParent(const OzmTransform& xf, const OzmAMatrix& pgx, const OzmAMatrix& prm,
                                   const OzmAMatrix& pgsm, const OzmVector4& pls, const OzmAMatrix& lrm,
                                   const OzmAMatrix& lsm, const OzmVector4& lt, OzmAMatrix& grm, OzmAMatrix& gsm,
                                   OzmVector4& gt);

protected:
    OzmAnimEvaluator(OzmManager* manager, const char* name) : OzmObject(manager, name) {}

    void InitializeFrom(const OzmObject* source) override;
    void TearDown(bool recursive) override;

    // Fill the record's local translation, rotation and scaling and its
    // transforms (the concrete evaluator's part; ComposeNodeTransform does
    // the rest). The caller marks the record up to date.
    virtual void EvaluateNodeTransform(OzmNodeEvaluationRecord& record, OzmNode* node, OzmTime time,
                                       OzmNode::EPivotSet set, bool applyTarget) = 0;
    virtual void EvaluatePropertyValue(OzmPropertyEvaluationRecord& record, OzmProperty& property, OzmTime time) = 0;

    // The static "Lcl Translation", "Lcl Rotation" and "Lcl Scaling" (w 1).
    static void ReadStaticTRS(OzmNode* node, OzmVector4& t, OzmVector4& r, OzmVector4& s);
    // From the local translation, rotation and scaling (before limits) to
    // the record's values and matrices: limits, inherit type, local and
    // global composition, look-at. The parent, target and up node are
    // evaluated through the cache.
    void ComposeNodeTransform(OzmNodeEvaluationRecord& record, OzmNode* node, OzmTime time, OzmNode::EPivotSet set,
                              bool applyTarget, OzmVector4 t, OzmVector4 r, OzmVector4 s);

private:
    // The node's record when it was confirmed for this request since the
    // last change anywhere: no look-up, no check of what it was composed
    // from, and nothing read but the node's hint. Null sends the query the
    // long way.
    const OzmNodeEvaluationRecord* Confirmed(const OzmNode* node, OzmTime time, OzmNode::EPivotSet set,
                                             bool applyTarget) const
    {
        const OzmNodePivotData& hint = node->GetPivotData();
        const uint64_t key = mState->GetConfirmKey(int(set), applyTarget);
        if (key == 0 || hint.mConfirmedKey != key || time.Get() != mState->GetTime().Get()) return nullptr;
        return hint.mEvalRecord;
    }
    // The record answers for its request at the current epoch: noted in
    // the record and in the node's hint.
    void Confirm(OzmNodeEvaluationRecord& record, OzmNode* node, uint64_t epoch);
    // The node's record, evaluated for the request unless it already
    // answers for it.
    OzmNodeEvaluationRecord& Evaluate(OzmNode* node, OzmTime time, OzmNode::EPivotSet set, bool applyTarget,
                                      bool force);
    const OzmAMatrix& EvaluateGlobalTransform(OzmNode* node, OzmTime time, OzmNode::EPivotSet set, bool applyTarget,
                                              bool force);
    // Whether the record still answers for the request: same time, pivot
    // set and look-at flag, and nothing it depends on changed.
    bool IsCurrent(OzmNodeEvaluationRecord& record, OzmNode* node, OzmTime time, OzmNode::EPivotSet set,
                   bool applyTarget);
    void SelectTime(OzmTime time);

    OzmEvaluationState* mState = nullptr;
};

// The manager's default evaluator: a classic evaluator named
// "OzmSdkDefaultEvaluator", made on first use and flagged eSystem; it lives
// as long as the manager. Null without a manager, or when no concrete
// evaluator class is registered.
OzmAnimEvaluator* OzmGetDefaultEvaluator(OzmManager* manager);
// The manager's default evaluator when it was made; creates nothing.
OzmAnimEvaluator* OzmFindDefaultEvaluator(OzmManager* manager);
// A new classic evaluator inside container (a scene); null when the class
// is not registered or the container has no manager.
OzmAnimEvaluator* OzmCreateClassicEvaluator(OzmObject* container, const char* name);
