#pragma once
// OzmNodeTransformSampler: the local or global transforms of a fixed list of
// nodes, parents before children, at one time after another, exactly as
// their evaluator gives them (source pivots, no look-at). When the nodes'
// evaluator is the classic one and their curves do not blend over each
// other, each time is composed here in one pass, with what the nodes read
// besides their curves taken once; otherwise each node is asked of its
// evaluator. The scene must not change between the set-up and the samples.

#include <vector>

#include "animation/anim_curve_node.h"
#include "animation/anim_eval_classic.h"
#include "base/amatrix.h"
#include "base/ozm_time.h"

class OzmNode;

class OzmNodeTransformSampler
{
public:
    // parents[i]: the list index of node i's parent (before i), or -1 when
    // its parent, if any, is not in the list. global[i]: node i's global
    // transform is wanted, else its local one.
    OzmNodeTransformSampler(OzmNode* const* nodes, const int* parents, const bool* global, int count);

    // The transforms at the time, read with GetTransform.
    void Sample(OzmTime time);
    const OzmAMatrix& GetTransform(int i) const { return mNodes[size_t(i)].mResult; }
    // Whether the samples are composed here rather than by the evaluator.
    bool IsDirect() const { return mDirect; }

    // What the nodes whose parent is outside the list read of that parent
    // at a time: its global transform and local scaling, from the
    // evaluator.
    struct OuterParent
    {
        OzmAMatrix mGlobalTransform;
        OzmVector4 mLocalScaling;
    };
    int GetOuterParentCount() const { return mOuterCount; }
    // GetOuterParentCount() entries, in list order.
    void ReadOuterParents(OzmTime time, OuterParent* outer);
    // Whether Sample at a finite time, given the outer parents, only reads
    // the scene and evaluator (each engine curve evaluated once before, by
    // any sampler): copies of the sampler may then sample on other threads.
    bool IsReadOnly() const { return mReadOnly; }
    // Sample at a finite time with the outer parents read before at that
    // time; the sampler must be direct.
    void Sample(OzmTime time, const OuterParent* outer);

private:
    static constexpr int kCursorChannels = 4;
    // One of the first three channels of a curve node, found once: its
    // engine curve when the curve is the plain engine one (evaluated along
    // the cursor), else its curve, else its static value.
    struct Channel
    {
        VFCurve* mEngine = nullptr;
        OzmAnimCurve* mCurve = nullptr;
        double mStatic = 0.0;
        int mHint = 0;
        VFCurveCursor mCursor;
    };
    struct Node
    {
        OzmNode* mNode = nullptr;
        int mParent = -1;
        bool mGlobal = false;
        bool mHasChildren = false;
        // The node's evaluation parent when it is not in the list, and its
        // entry among the outer parents.
        OzmNode* mOuterParent = nullptr;
        int mOuterIndex = -1;
        OzmNodeComposeInputs mInputs;
        OzmAnimEvalClassic::UnblendedNode mValues;
        // Where each of the first channels of the three curve nodes was at
        // the last sample: times come in order.
        OzmAnimCurveNode::ChannelCursor mCursors[3][kCursorChannels];
        // The channels of each curve node when they were found at the
        // set-up (-1: through the curve node at every sample).
        int mChannelCount[3] = {-1, -1, -1};
        Channel mChannels[3][3];
        // Of the last sample: for the children.
        OzmAMatrix mGlobalTransform;
        OzmAMatrix mRotation;
        OzmAMatrix mScaling;
        OzmAMatrix mInverse;
        OzmVector4 mLocalScaling;
        OzmAMatrix mResult;
    };

    void Compose(Node& node, OzmTime time, const OuterParent* outer);
    static bool FindChannels(OzmAnimCurveNode* curves, Channel* channels, int& count);
    static void ReadChannels(Channel* channels, int count, OzmTime time, OzmVector4& value);
    void ReadValues(OzmAnimCurveNode* curves, OzmAnimCurveNode::ChannelCursor* cursors, OzmTime time,
                    OzmVector4& value);

    std::vector<Node> mNodes;
    std::vector<double> mChannels;
    std::vector<OuterParent> mOuter;
    OzmAnimEvaluator* mEvaluator = nullptr;
    int mOuterCount = 0;
    bool mDirect = false;
    bool mReadOnly = false;
};
