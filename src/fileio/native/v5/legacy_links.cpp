#include "fileio/native/v5/legacy_links.h"

#include <cstring>
#include <numeric>

#include "fileio/native/codec/ozm_io.h"
#include "fileio/native/v5/model_registry.h"
#include "objects/status.h"
#include "scenegraph/node.h"
#include "scenegraph/node_name_index.h"

OzmFirstNodeByName5::OzmFirstNodeByName5(const OzmArray<OzmNode*>& nodes)
{
    size_t size = 16;
    while (size < 2 * size_t(nodes.GetCount())) size *= 2;
    mSlots.assign(size, Slot{nullptr, 0, -1});
    for (int i = 0; i < nodes.GetCount(); ++i)
    {
        const char* name = nodes.GetAt(i)->GetName();
        const uint32_t hash = Hash(name);
        Slot& slot = mSlots[Place(name, hash)];
        if (slot.mIndex < 0) slot = Slot{name, hash, i};
    }
}

int OzmFirstNodeByName5::Find(const char* name) const
{
    if (!name) name = "";
    return mSlots[Place(name, Hash(name))].mIndex;
}

uint32_t OzmFirstNodeByName5::Hash(const char* name)
{
    uint32_t hash = 2166136261u;
    for (; *name; ++name) hash = (hash ^ (unsigned char)*name) * 16777619u;
    return hash;
}

size_t OzmFirstNodeByName5::Place(const char* name, uint32_t hash) const
{
    const size_t mask = mSlots.size() - 1;
    for (size_t at = hash & mask;; at = (at + 1) & mask)
    {
        const Slot& slot = mSlots[at];
        if (slot.mIndex < 0 || (slot.mHash == hash && std::strcmp(slot.mName, name) == 0)) return at;
    }
}

OzmLinkForest5::OzmLinkForest5(int count) : mUp(size_t(count > 0 ? count : 0))
{
    std::iota(mUp.begin(), mUp.end(), 0);
}

int OzmLinkForest5::Top(int index)
{
    int top = index;
    while (mUp[size_t(top)] != top) top = mUp[size_t(top)];
    // Every node on the way points at the top from now on.
    while (mUp[size_t(index)] != top)
    {
        const int next = mUp[size_t(index)];
        mUp[size_t(index)] = top;
        index = next;
    }
    return top;
}

bool OzmResolveLegacyLinks5(OzmIO& io, OzmStatus& status, OzmModelRegistry5& registry, OzmNode& root)
{
    if (!io.IsLegacyLayout()) return true;
    OzmNameModels5(registry);
    const OzmFirstNodeByName5 models(registry.mModels);
    OzmLinkForest5 trees(registry.mModels.GetCount());
    // Set once a node moved between parents: the trees no longer say who is
    // above whom, the parents do.
    bool walkParents = false;
    // Tops found without a parent: they keep none while they are tops.
    std::vector<bool> parentlessTop(size_t(registry.mModels.GetCount()), false);
    for (int i = 0; i < registry.mModels.GetCount(); ++i)
    {
        OzmNode* node = registry.mModels.GetAt(i);
        // A node of a repeated name took no entry: its children stay unlinked.
        if (models.Find(node->GetName()) != i) continue;
        for (int c = 0; c < node->GetChildNameCount(); ++c)
        {
            const int childIndex = models.Find(node->GetChildName(c));
            if (childIndex < 0) continue;
            OzmNode* child = registry.mModels.GetAt(childIndex);
            const bool hasParent = child->GetParent() != nullptr;
            // A child that is the node or one of its ancestors closes a cycle.
            // A child without a parent tops its tree: it is above the node
            // only as the top of the node's tree, or above that top.
            bool cycle = false;
            OzmNode* up = node;
            if (!walkParents && !hasParent)
            {
                const int top = trees.Top(i);
                cycle = top == childIndex;
                up = parentlessTop[size_t(top)] ? nullptr : registry.mModels.GetAt(top)->GetParent();
                parentlessTop[size_t(top)] = !up;
            }
            for (; up && !cycle; up = up->GetParent()) cycle = up == child;
            if (cycle)
            {
                status.SetCode(OzmStatus::eInvalidFile, "Malformed scene graph");
                return false;
            }
            // A child without a parent needs none of AddChild's checks: the
            // walk above ruled out a cycle.
            if (hasParent)
            {
                node->AddChild(child);
                walkParents = true;
            }
            else if (node->ConnectSrcObject(child) && !walkParents)
                trees.Join(childIndex, i);
        }
    }
    // The root has no ancestors: a node without a parent joins it as it is.
    // One that joined a tree has its parent; a top may have had one before.
    for (int i = 0; i < registry.mModels.GetCount(); ++i)
    {
        OzmNode* node = registry.mModels.GetAt(i);
        const bool parentless =
            walkParents ? !node->GetParent() : trees.IsTop(i) && (parentlessTop[size_t(i)] || !node->GetParent());
        if (parentless) root.ConnectSrcObject(node);
    }
    if (root.GetChildCount() == 0)
    {
        status.SetCode(OzmStatus::eInvalidFile, "Malformed scene graph");
        return false;
    }
    if (registry.mLookAtNames.GetCount() == 0 && registry.mUpVectorNames.GetCount() == 0) return true;
    OzmNodeNameIndex nodes(root);
    for (int i = 0; i < registry.mLookAtNames.GetCount(); ++i)
    {
        const char* name = nullptr;
        OzmNode* node = static_cast<OzmNode*>(registry.mLookAtNames.GetFromIndex(i, &name));
        node->SetTarget(nodes.Find(name));
    }
    for (int i = 0; i < registry.mUpVectorNames.GetCount(); ++i)
    {
        const char* name = nullptr;
        OzmNode* node = static_cast<OzmNode*>(registry.mUpVectorNames.GetFromIndex(i, &name));
        node->SetTargetUp(nodes.Find(name));
    }
    return true;
}
