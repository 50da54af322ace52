#pragma once
// OzmAnimEvalClassic: the evaluator of managers and scenes. It reads the
// local translation, rotation and scaling of a node, and the value of a
// property, from the static property values, and composes node transforms
// through OzmAnimEvaluator. Evaluators are never written to files.
//
// At a finite time with a current animation stack (the evaluator's scene's),
// the stack's unmuted layers are blended channel by channel by their weight,
// blend mode and accumulation modes; at the infinite time, or without a
// stack, the static values are the answer.

#include "scenegraph/anim_evaluator.h"

class OzmAnimCurveNode;
class OzmAnimLayer;
class OzmAnimStack;

class OzmAnimEvalClassic : public OzmAnimEvaluator
{
public:
    static OzmClassId ClassId;
    OzmClassId GetClassId() const override { return ClassId; }

    static OzmAnimEvalClassic* Create(OzmManager* manager, const char* name);
    // Null for a null container or one without manager.
    static OzmAnimEvalClassic* Create(OzmObject* container, const char* name);
    static OzmObject* Allocate(OzmManager* manager, const char* name, const OzmObject* source);

    // The property's first source curve node that is a member of the
    // layer; null for a null layer or an invalid property.
    static OzmAnimCurveNode* GetPropertyCurveNode(const OzmProperty& property, const OzmAnimLayer* layer);

    // Blends the layer's curve node for the property into values (count of
    // them): kind 0 plain, 1 rotation, 2 scaling. order is the Euler order
    // of rotations.
    void BlendLayer(double* values, int count, const OzmProperty& property, int order, OzmTime time,
                    OzmAnimLayer* layer, int kind);

protected:
    OzmAnimEvalClassic(OzmManager* manager, const char* name) : OzmAnimEvaluator(manager, name) {}

    void InitializeFrom(const OzmObject* source) override;
    void TearDown(bool recursive) override;
    void EvaluateNodeTransform(OzmNodeEvaluationRecord& record, OzmNode* node, OzmTime time, OzmNode::EPivotSet set,
                               bool applyTarget) override;
    void EvaluatePropertyValue(OzmPropertyEvaluationRecord& record, OzmProperty& property, OzmTime time) override;

private:
    OzmAnimStack* CurrentStack() const;
    // Evaluates node's channels into the channel buffer; its channel count.
    int EvaluateInto(OzmAnimCurveNode* node, OzmTime time);
    // The stack's unmuted layers (with members when membersOnly) into
    // mLayers; their count.
    int CollectLayers(OzmAnimStack* stack, bool membersOnly);

    OzmAnimLayer** mLayers = nullptr;
    int mLayerCapacity = 0;
    // Grown, never shrunk.
    double* mValues = nullptr;
    int mValueCapacity = 0;
    double* mChannels = nullptr;
    int mChannelCapacity = 0;
};
