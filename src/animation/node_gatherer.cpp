/*
 * Walks a node hierarchy and collects nodes together with the curve nodes of their local
 * transforms. Gather picks the starting nodes by mode, Visit walks on from each of them, and
 * AddCurveNodes looks up the curves of every node that is taken. All results pile up in the member
 * arrays until Clear. Gather must set the root before Visit runs, since Visit compares parents
 * with it.
 */
#include "animation/node_gatherer.h"

#include "animation/anim_curve_node.h"
#include "animation/anim_eval_classic.h"
#include "animation/anim_layer.h"
#include "animation/anim_stack.h"
#include "objects/criteria.h"
#include "scenegraph/node.h"
#include "scenegraph/scene.h"

namespace {
bool IsExcluded(const OzmNode* node, const OzmArray<int>& excludedTypes)
{
    // A node without an attribute has no type to look up and is not excluded.
    const OzmNodeAttribute* attribute = node->GetNodeAttribute();
    return attribute && excludedTypes.Find(int(attribute->GetAttributeType())) >= 0;
}

void AddIfAny(OzmArray<OzmAnimCurveNode*>& curveNodes, const OzmProperty& property, const OzmAnimLayer* layer)
{
    if (OzmAnimCurveNode* curveNode = OzmAnimEvalClassic::GetPropertyCurveNode(property, layer))
        curveNodes.Add(curveNode);
}
}  // namespace

void OzmNodeGatherer::Clear()
{
    mTranslationCurveNodes.Clear();
    mRotationCurveNodes.Clear();
    mScalingCurveNodes.Clear();
    mNodes.Clear();
    mRoot = nullptr;
}

void OzmNodeGatherer::Gather(OzmNode* root, int mode, OzmArray<int>& excludedTypes)
{
    // The root is stored before the null check, so a null root resets it while earlier results
    // stay in the arrays.
    mRoot = root;
    if (!root) return;
    for (int i = 0, count = root->GetChildCount(); i < count; ++i)
    {
        OzmNode* child = root->GetChild(i);
        if (!child) continue;
        if (mode != eRrsNodes)
        {
            Visit(child, mode, excludedTypes);
            continue;
        }
        for (int j = 0, grandchildren = child->GetChildCount(); j < grandchildren; ++j)
            if (OzmNode* grandchild = child->GetChild(j)) Visit(grandchild, mode, excludedTypes);
    }
}

void OzmNodeGatherer::Visit(OzmNode* node, int mode, OzmArray<int>& excludedTypes)
{
    if (!node) return;
    // Depth first, each node before its children, children in order; an
    // explicit stack so that a deep hierarchy cannot exhaust the call stack.
    OzmArray<OzmNode*> pending;
    pending.Add(node);
    while (pending.GetCount() > 0)
    {
        OzmNode* current = pending.GetLast();
        pending.RemoveLast();
        if (IsExcluded(current, excludedTypes)) continue;
        // In eRrsNodes mode a node that is not taken is still descended into, so its children get
        // their own test. A node outside any scene passes the inherit type test.
        const bool taken = mode != eRrsNodes || (!IsNonRrsSceneNode(current) && current->GetParent() != mRoot);
        if (taken)
        {
            mNodes.Add(current);
            AddCurveNodes(current);
        }
        // Only the whole-subtree modes descend.
        if (mode != eDescendants && mode != eRrsNodes) continue;
        // Children are pushed last to first because the stack pops its newest entry: for A, B, C
        // the pushes are C, B, A and A is visited next.
        for (int i = current->GetChildCount() - 1; i >= 0; --i)
            if (OzmNode* child = current->GetChild(i)) pending.Add(child);
    }
}

void OzmNodeGatherer::AddCurveNodes(OzmNode* node)
{
    if (!node) return;
    auto* scene = static_cast<OzmScene*>(node->GetDstObject(OzmCriteria::ObjectType(OzmScene::ClassId)));
    if (!scene) return;
    // Every stack once, by object: two stacks may share a name, and looking
    // them up by name would visit the first of them twice and the other never.
    const OzmCriteria stacks = OzmCriteria::ObjectType(OzmAnimStack::ClassId);
    for (int i = 0, count = scene->GetSrcObjectCount(stacks); i < count; ++i)
    {
        auto* stack = static_cast<OzmAnimStack*>(scene->GetSrcObject(stacks, i));
        const OzmAnimLayer* layer = stack ? stack->GetLayer(0) : nullptr;
        if (!layer) continue;
        // Properties without a curve node add nothing, so the three arrays can differ in length
        // and their indices do not match those of mNodes.
        AddIfAny(mTranslationCurveNodes, node->LclTranslation, layer);
        AddIfAny(mRotationCurveNodes, node->LclRotation, layer);
        AddIfAny(mScalingCurveNodes, node->LclScaling, layer);
    }
}

bool OzmNodeGatherer::IsNonRrsSceneNode(OzmNode* node)
{
    if (!node || node->GetDstObjectCount(OzmCriteria::ObjectType(OzmScene::ClassId)) == 0) return false;
    return node->GetTransformationInheritType() != OzmTransform::eInheritRrs;
}
