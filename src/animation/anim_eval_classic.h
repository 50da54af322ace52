#pragma once
// OzmAnimEvalClassic: the evaluator of managers and scenes. It reads the
// local translation, rotation and scaling of a node, and the value of a
// property, from the static property values, and composes node transforms
// through OzmAnimEvaluator. Evaluators are never written to files.
//
// Animated values (the current animation stack's layers blended channel by
// channel) come with the animation curve classes; until then every query
// answers the static values, which is also the answer at the infinite time
// and without a current stack.

#include "scenegraph/anim_evaluator.h"

class OzmAnimEvalClassic : public OzmAnimEvaluator
{
public:
    static OzmClassId ClassId;
    OzmClassId GetClassId() const override { return ClassId; }

    static OzmAnimEvalClassic* Create(OzmManager* manager, const char* name);
    // Null for a null container or one without manager.
    static OzmAnimEvalClassic* Create(OzmObject* container, const char* name);
    static OzmObject* Allocate(OzmManager* manager, const char* name, const OzmObject* source);

protected:
    OzmAnimEvalClassic(OzmManager* manager, const char* name) : OzmAnimEvaluator(manager, name) {}

    void InitializeFrom(const OzmObject* source) override;
    void TearDown(bool recursive) override;
    void EvaluateNodeTransform(OzmNodeEvaluationRecord& record, OzmNode* node, OzmTime time, OzmNode::EPivotSet set,
                               bool applyTarget) override;
    void EvaluatePropertyValue(OzmPropertyEvaluationRecord& record, OzmProperty& property, OzmTime time) override;

private:
    // Grown, never shrunk.
    double* mValues = nullptr;
    int mValueCapacity = 0;
    double* mChannels = nullptr;
    int mChannelCapacity = 0;
};
