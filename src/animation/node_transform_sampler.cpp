/*
 * Computes the transforms of a node list at successive times. The constructor tests whether the
 * direct path applies and, if so, caches channels, compose inputs and outer parents. Sample then
 * reads the outer parents and runs Compose on the nodes in list order, each one using what its
 * parent left in the same pass. When a test fails, the constructor returns early, mDirect stays
 * false and Sample asks each node's evaluator instead. Hints and cursors are kept in the nodes
 * between samples.
 */
#include "animation/node_transform_sampler.h"

#include <typeinfo>

#include "animation/anim_curve_node.h"
#include "scenegraph/node.h"

OzmNodeTransformSampler::OzmNodeTransformSampler(OzmNode* const* nodes, const int* parents, const bool* global,
                                                 int count)
    : mNodes(size_t(count > 0 ? count : 0)), mChannels(16)
{
    for (int i = 0; i < count; ++i)
    {
        Node& node = mNodes[size_t(i)];
        node.mNode = nodes[i];
        // A parent index that does not lie before the node becomes -1: for node 2, a parent of 1
        // is kept but 3 is dropped. Compose relies on this, as it reads the parent's results from
        // the current pass.
        node.mParent = parents[i] >= 0 && parents[i] < i ? parents[i] : -1;
        node.mGlobal = global[i];
        if (node.mParent >= 0) mNodes[size_t(node.mParent)].mHasChildren = true;
    }
    if (mNodes.empty()) return;
    mEvaluator = mNodes[0].mNode->GetAnimationEvaluator();
    OzmAnimEvalClassic* classic = mEvaluator && mEvaluator->GetClassId().Is(OzmAnimEvalClassic::ClassId)
                                      ? static_cast<OzmAnimEvalClassic*>(mEvaluator)
                                      : nullptr;
    if (!classic) return;
    for (Node& node : mNodes)
    {
        // One evaluator serves the whole list, so a single node with another evaluator rules out
        // the direct path.
        if (node.mNode->GetAnimationEvaluator() != mEvaluator) return;
        OzmNode* parent = node.mNode->GetEvaluationParent();
        // The listed parent must also be the one the evaluator would use, or composing under it
        // would give a different transform.
        if (node.mParent >= 0 && parent != mNodes[size_t(node.mParent)].mNode) return;
        if (node.mParent < 0 && parent)
        {
            node.mOuterParent = parent;
            // Each such node gets its own entry, even when several share the same outer parent.
            node.mOuterIndex = mOuterCount++;
        }
        // Without an unblended set of curves for a node, the three vectors that Compose starts
        // from are not available, so the evaluator must do the work.
        if (!classic->GetUnblendedNode(node.mNode, node.mValues)) return;
        for (int p = 0; p < 3; ++p)
            if (node.mValues.mCurves[p] &&
                !FindChannels(node.mValues.mCurves[p], node.mChannels[p], node.mChannelCount[p]))
                node.mChannelCount[p] = -1;
        OzmAnimEvaluator::ReadComposeInputs(node.mNode, node.mInputs);
        const OzmNode* constNode = node.mNode;
        OzmAnimEvaluator::SetComposeTransform(node.mInputs, constNode->GetTransform());
    }
    // Reached only when every node has passed all the tests above.
    mDirect = true;
    mOuter.resize(size_t(mOuterCount));
    // Read-only when every channel is an engine curve or a static value.
    mReadOnly = true;
    for (const Node& node : mNodes)
        for (int p = 0; p < 3; ++p)
        {
            if (!node.mValues.mCurves[p]) continue;
            if (node.mChannelCount[p] < 0) mReadOnly = false;
            for (int i = 0; i < node.mChannelCount[p]; ++i)
                if (node.mChannels[p][i].mCurve && !node.mChannels[p][i].mEngine) mReadOnly = false;
        }
}

void OzmNodeTransformSampler::ReadOuterParents(OzmTime time, OuterParent* outer)
{
    for (const Node& node : mNodes)
        if (node.mOuterIndex >= 0)
        {
            // Copied at once: the next query may evaluate again.
            OuterParent& entry = outer[node.mOuterIndex];
            entry.mGlobalTransform = mEvaluator->GetNodeGlobalTransform(node.mOuterParent, time);
            entry.mLocalScaling = mEvaluator->GetNodeLocalScaling(node.mOuterParent, time);
        }
}

bool OzmNodeTransformSampler::FindChannels(OzmAnimCurveNode* curves, Channel* channels, int& count)
{
    // What EvaluateChannels reads of each channel, read once: the scene
    // stays as it is while sampling.
    if (curves->GetQuaternionInterpolate() != 0 || !curves->Channels.GetTable()) return false;
    const int all = curves->GetChannelsCount();
    // Channels past the third are ignored; with two channels the third value stays 0.
    count = all < 3 ? all : 3;
    for (int i = 0; i < count; ++i)
    {
        Channel& channel = channels[i];
        channel.mCurve = curves->GetCurve(i);
        // Only the plain engine curve is known to evaluate as its engine
        // does; a derived class may evaluate otherwise.
        if (channel.mCurve && typeid(*channel.mCurve) == typeid(OzmAnimCurveVFCurve))
            channel.mEngine = static_cast<OzmAnimCurveVFCurve*>(channel.mCurve)->PeekVFCurve();
        if (!channel.mCurve) channel.mStatic = curves->GetChannelValue(i, 0.0);
    }
    return true;
}

void OzmNodeTransformSampler::ReadChannels(Channel* channels, int count, OzmTime time, OzmVector4& value)
{
    double values[3] = {0.0, 0.0, 0.0};
    for (int i = 0; i < count; ++i)
    {
        Channel& channel = channels[i];
        // Hint and cursor live in the channel, so each evaluation starts from where the previous
        // sample left them.
        if (channel.mEngine)
            values[i] = double(channel.mEngine->EvaluateSequential(time, &channel.mHint, channel.mCursor));
        else if (channel.mCurve)
            values[i] = double(channel.mCurve->Evaluate(time, &channel.mHint));
        else
            values[i] = channel.mStatic;
    }
    value = OzmVector4(values[0], values[1], values[2], 1.0);
}

void OzmNodeTransformSampler::ReadValues(OzmAnimCurveNode* curves, OzmAnimCurveNode::ChannelCursor* cursors,
                                         OzmTime time, OzmVector4& value)
{
    int m = curves->EvaluateChannels(mChannels.data(), int(mChannels.size()), time, cursors, kCursorChannels);
    // A result larger than the buffer means that not all channels fitted. With 16 slots and 20
    // channels the buffer grows to 20 and the evaluation is repeated; later samples keep the
    // larger buffer.
    if (m > int(mChannels.size()))
    {
        mChannels.resize(size_t(m));
        m = curves->EvaluateChannels(mChannels.data(), int(mChannels.size()), time, cursors, kCursorChannels);
    }
    double values[3] = {0.0, 0.0, 0.0};
    for (int i = 0; i < m && i < 3; ++i) values[i] = mChannels[size_t(i)];
    value = OzmVector4(values[0], values[1], values[2], 1.0);
}

void OzmNodeTransformSampler::Compose(Node& node, OzmTime time, const OuterParent* outer)
{
    OzmVector4 trs[3];
    for (int p = 0; p < 3; ++p)
    {
        // A count of -1 stands both for a curve node that must be asked directly and for no curve
        // node at all; the second test separates the two.
        if (node.mChannelCount[p] >= 0)
            ReadChannels(node.mChannels[p], node.mChannelCount[p], time, trs[p]);
        else if (node.mValues.mCurves[p])
            ReadValues(node.mValues.mCurves[p], node.mCursors[p], time, trs[p]);
        else
            trs[p] = node.mValues.mStatic[p];
    }
    OzmAMatrix lrm;
    OzmAMatrix lsm;
    OzmVector4 lt;
    OzmAnimEvaluator::ComposeLocal(node.mInputs, trs[0], trs[1], trs[2], lrm, lsm, lt);
    const OzmTransform& xf = *node.mInputs.mTransform;
    OzmAMatrix grm;
    OzmAMatrix gsm;
    OzmVector4 gt;
    OzmAMatrix& gx = node.mGlobalTransform;
    if (node.mParent >= 0 && xf.GetInheritType() == OzmTransform::eInheritRrSs)
    {
        // ComposeUnderParent and GTRSM2GX in place, the same sums: the
        // parent's scaling part is kept without its translation.
        const Node& parent = mNodes[size_t(node.mParent)];
        OzmAMatrix::Multiply(parent.mRotation, lrm, gx);
        OzmAMatrix localScaling(lsm);
        localScaling.SetTOnly(OzmVector4());
        OzmAMatrix::Multiply(parent.mScaling, localScaling, gsm);
        // The translation is set after the rotation product, which overwrites gx, and before the
        // scaling is multiplied in. It goes through the parent's full global transform, so the
        // parent's scaling acts on the child's position.
        gx.SetTOnly(parent.mGlobalTransform.MultT(lt));
        OzmAMatrix::Multiply(gx, gsm, gx);
        // The local result is the global one seen from the parent. It needs the parent's inverse,
        // which the last block of this method stores for nodes with children.
        if (!node.mGlobal) OzmAMatrix::Multiply(parent.mInverse, gx, node.mResult);
    }
    else if (node.mParent >= 0)
    {
        const Node& parent = mNodes[size_t(node.mParent)];
        OzmAnimEvaluator::ComposeUnderParent(xf, parent.mGlobalTransform, parent.mRotation, parent.mScaling,
                                             parent.mLocalScaling, lrm, lsm, lt, grm, gsm, gt);
        xf.GTRSM2GX(gx, gt, grm, gsm);
        if (!node.mGlobal) node.mResult = parent.mInverse * gx;
    }
    else if (node.mOuterParent)
    {
        const OzmAMatrix& pgx = outer[node.mOuterIndex].mGlobalTransform;
        const OzmVector4& pls = outer[node.mOuterIndex].mLocalScaling;
        OzmAMatrix prm;
        OzmAMatrix pgsm;
        // An outer parent has no cached parts, so its rotation and scaling are split out anew at
        // each sample, and its inverse is taken only for a local result.
        OzmAnimEvaluator::ParentParts(pgx, prm, pgsm);
        OzmAnimEvaluator::ComposeUnderParent(xf, pgx, prm, pgsm, pls, lrm, lsm, lt, grm, gsm, gt);
        xf.GTRSM2GX(gx, gt, grm, gsm);
        if (!node.mGlobal) node.mResult = pgx.Inverse() * gx;
    }
    else
    {
        // With no parent at all the local and the global transform are the same matrix.
        xf.GTRSM2GX(gx, lt, lrm, lsm);
        if (!node.mGlobal) node.mResult = gx;
    }
    if (node.mGlobal) node.mResult = gx;
    node.mLocalScaling = trs[2];
    // Nodes without children in the list skip the split and the inverse, which nobody would read.
    if (node.mHasChildren)
    {
        OzmAnimEvaluator::ParentParts(gx, node.mRotation, node.mScaling);
        node.mScaling.SetTOnly(OzmVector4());
        node.mInverse = gx.Inverse();
    }
}

void OzmNodeTransformSampler::Sample(OzmTime time)
{
    // An infinite time goes to the evaluator even when the direct path is available.
    if (!mDirect || time.Get() == OzmTime::kInfinite)
    {
        for (Node& node : mNodes)
            node.mResult =
                node.mGlobal ? node.mNode->EvaluateGlobalTransform(time) : node.mNode->EvaluateLocalTransform(time);
        return;
    }
    ReadOuterParents(time, mOuter.data());
    for (Node& node : mNodes) Compose(node, time, mOuter.data());
}

void OzmNodeTransformSampler::Sample(OzmTime time, const OuterParent* outer)
{
    // Neither mDirect nor the time is checked here. Compose depends on inputs that only a
    // completed set-up provides, and it writes into the nodes, so two threads must not share one
    // sampler.
    for (Node& node : mNodes) Compose(node, time, outer);
}
