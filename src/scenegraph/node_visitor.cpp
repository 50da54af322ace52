/*
 * Walks a node tree depth first on an explicit stack, parents before children, gathering the nodes
 * that Accept takes.
 */
#include "scenegraph/node_visitor.h"

#include "scenegraph/node.h"

// Results add to those of earlier runs until Reset clears them.
OzmArray<OzmNode*>& OzmNodeVisitor::Run(OzmNode* start)
{
    mStart = start;
    Visit(start);
    return mAccepted;
}

void OzmNodeVisitor::Reset()
{
    mAccepted.Clear();
}

void OzmNodeVisitor::Visit(OzmNode* node)
{
    if (!node) return;
    struct Step
    {
        OzmNode* mNode;
        int mNextChild;
        int mChildCount;
    };
    OzmArray<Step> stack;
    if (Accept(node)) mAccepted.Add(node);
    stack.Add(Step{node, 0, node->GetChildCount()});
    while (stack.GetCount() > 0)
    {
        Step& top = stack.GetArray()[stack.GetCount() - 1];
        if (top.mNextChild >= top.mChildCount)
        {
            stack.RemoveLast();
            continue;
        }
        // The index advances before the push below, which may move the storage top refers to.
        OzmNode* child = top.mNode->GetChild(top.mNextChild++);
        if (!child) continue;
        // A rejected child is still pushed, so its descendants get their turn.
        if (Accept(child)) mAccepted.Add(child);
        stack.Add(Step{child, 0, child->GetChildCount()});
    }
}
