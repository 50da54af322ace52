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

    // What evaluation reads of a node at finite times when no layer of the
    // current stack blends over another for its local translation,
    // rotation and scaling: their static values (w 1), and the curve node
    // whose first channels replace each (null: the static value stays).
    // False when layers blend.
    struct UnblendedNode
    {
        OzmVector4 mStatic[3];
        OzmAnimCurveNode* mCurves[3];
    };
    bool GetUnblendedNode(OzmNode* node, UnblendedNode& out);

protected:
    OzmAnimEvalClassic(OzmManager* manager, const char* name) : OzmAnimEvaluator(manager, name) {}

    void InitializeFrom(const OzmObject* source) override;
    void TearDown(bool recursive) override;
    void EvaluateNodeTransform(OzmNodeEvaluationRecord& record, OzmNode* node, OzmTime time, OzmNode::EPivotSet set,
                               bool applyTarget) override;
    void EvaluatePropertyValue(OzmPropertyEvaluationRecord& record, OzmProperty& property, OzmTime time) override;

private:
    // A layer of the current stack as the caches know it.
    struct LayerEntry
    {
        OzmAnimLayer* mLayer;
        OzmAnimCurveNode* mWeightNode;  // the weight's curve node in the layer
        bool mHasMembers;
    };
    // How one layer blends a node's transform, read once per evaluation.
    struct LayerBlend
    {
        bool mActive;  // unmuted, with members
        bool mRead;
        int mMode;
        int mRotationMode;
        int mScaleMode;
        double mWeight;
        OzmULongLong mBypass;
    };
    // Where a node's curve nodes sit in mNodeCurves.
    struct NodeSlot
    {
        const OzmNode* mNode;
        size_t mOffset;
    };

    OzmAnimStack* CurrentStack() const;
    // Evaluates node's channels into the channel buffer; its channel count.
    int EvaluateInto(OzmAnimCurveNode* node, OzmTime time);
    // The stack's unmuted layers (with members when membersOnly) into
    // mLayers; their count.
    int CollectLayers(OzmAnimStack* stack, bool membersOnly);
    // The stack's layers in mLayerEntries, found again when the stack or
    // the animation structure changed since; node curve nodes found before
    // then are dropped.
    void KnowLayers(OzmAnimStack* stack);
    // The node's curve nodes of "Lcl Translation", "Lcl Rotation" and
    // "Lcl Scaling" in each known layer (3 x layer count, property major).
    OzmAnimCurveNode* const* NodeCurves(const OzmNode* node);
    void ForgetNodeCurves();
    double LayerWeight(const LayerEntry& entry, OzmTime time);
    // values (count of them) blended with the layer's channel values v (m
    // of them).
    static void Blend(double* values, int count, const double* v, int m, const LayerBlend& blend, int order, int kind);

    OzmAnimLayer** mLayers = nullptr;
    int mLayerCapacity = 0;
    // Grown, never shrunk.
    double* mValues = nullptr;
    int mValueCapacity = 0;
    double* mChannels = nullptr;
    int mChannelCapacity = 0;

    // What the caches answer for: the stack, the animation structure's
    // epoch and the evaluation state (a reset drops them).
    OzmAnimStack* mKnownStack = nullptr;
    uint64_t mKnownEpoch = 0;
    uint64_t mKnownStateId = 0;
    LayerEntry* mLayerEntries = nullptr;
    int mLayerEntryCount = 0;
    int mLayerEntryCapacity = 0;
    LayerBlend* mBlends = nullptr;
    // Open addressing by node address, at most half full.
    NodeSlot* mNodeIndex = nullptr;
    size_t mNodeIndexCapacity = 0;
    size_t mNodeSlotCount = 0;
    OzmAnimCurveNode** mNodeCurves = nullptr;
    size_t mNodeCurveCount = 0;
    size_t mNodeCurveCapacity = 0;
};
