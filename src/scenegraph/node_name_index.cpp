/*
 * The first lookup flattens the tree into a depth-first list, then feeds it backwards into the
 * name set, which answers that lookup and later ones.
 */
#include "scenegraph/node_name_index.h"

#include "base/ozm_array.h"
#include "scenegraph/node.h"

OzmNode* OzmNodeNameIndex::Find(const char* name)
{
    if (!name) return nullptr;
    if (!mBuilt)
    {
        mBuilt = true;
        OzmArray<OzmNode*> order;
        OzmArray<OzmNode*> stack;
        // Pushed last to first, so children A and B pop as A, A's subtree, then B.
        for (int c = mRoot.GetChildCount() - 1; c >= 0; --c) stack.Add(mRoot.GetChild(c));
        while (stack.GetCount() > 0)
        {
            OzmNode* node = stack.RemoveLast();
            order.Add(node);
            for (int c = node->GetChildCount() - 1; c >= 0; --c) stack.Add(node->GetChild(c));
        }
        // The newest of equal names is found first.
        for (int i = order.GetCount() - 1; i >= 0; --i) mNodes.Add(order.GetAt(i)->GetName(), order.GetAt(i));
    }
    return static_cast<OzmNode*>(mNodes.Find(name));
}
