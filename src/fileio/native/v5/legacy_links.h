#pragma once
// The version-5 link pass of the older layout, and what it looks nodes up
// in: the first node of each name, and the trees it has linked so far.

#include <cstdint>
#include <vector>

#include "base/ozm_array.h"

class OzmIO;
class OzmNode;
class OzmStatus;
struct OzmModelRegistry5;

// Children, look-at and up-vector names of the models into links below
// root; false (eInvalidFile "Malformed scene graph") for a cycle among the
// children or a file that yields no node. Names the models first.
bool OzmResolveLegacyLinks5(OzmIO& io, OzmStatus& status, OzmModelRegistry5& registry, OzmNode& root);

// The first of the nodes of each name (names equal byte for byte), as the
// model names' set finds them, by hash: a lookup among many nodes of
// similar names costs a hash and a compare or two.
class OzmFirstNodeByName5
{
public:
    explicit OzmFirstNodeByName5(const OzmArray<OzmNode*>& nodes);
    // The index in nodes of the first node of that name; -1 for none.
    int Find(const char* name) const;

private:
    struct Slot
    {
        const char* mName;
        uint32_t mHash;
        int mIndex;  // -1: free
    };
    static uint32_t Hash(const char* name);
    // The slot holding name, or the free one where it goes.
    size_t Place(const char* name, uint32_t hash) const;
    std::vector<Slot> mSlots;
};

// The trees the link pass has built, each known by its top node, so that
// whether a node lies below another is a lookup rather than a walk up its
// parents (which made a long chain cost the square of its length). Only
// nodes without a parent join another tree; a node moved from one parent to
// another is not tracked, and the pass walks parents from then on.
class OzmLinkForest5
{
public:
    explicit OzmLinkForest5(int count);
    // The top of the tree that holds node index.
    int Top(int index);
    bool IsTop(int index) const { return mUp[size_t(index)] == index; }
    // Puts the tree of child, a top, below parent.
    void Join(int child, int parent) { mUp[size_t(child)] = Top(parent); }

private:
    std::vector<int> mUp;  // towards the top; a top holds its own index
};
