#include "fileio/native/v5/legacy_links.h"

#include <cstring>
#include <numeric>

#include "scenegraph/node.h"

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
