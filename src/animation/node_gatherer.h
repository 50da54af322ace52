#pragma once
// OzmNodeGatherer: the nodes below a root that a scene conversion (axis
// system or unit) must change, and the curve nodes that drive their local
// translation, rotation and scaling, collected in one walk. A short-lived
// object on the converter's stack; it owns its arrays, not what they hold.

#include "base/ozm_array.h"

class OzmAnimCurveNode;
class OzmNode;

class OzmNodeGatherer
{
public:
    // What a walk gathers.
    enum EMode : int
    {
        eChildren = 0,     // the root's children only
        eDescendants = 1,  // the whole subtree below the root
        eRrsNodes = 2      // eInheritRrs nodes, from the root's grandchildren down
    };

    OzmNodeGatherer() = default;
    OzmNodeGatherer(const OzmNodeGatherer&) = delete;
    OzmNodeGatherer& operator=(const OzmNodeGatherer&) = delete;
    virtual ~OzmNodeGatherer() { Clear(); }

    // Appends (never clears) the nodes of the walk and their curve nodes.
    // A node whose default attribute has one of the excluded types
    // (OzmNodeAttribute::EType values) is skipped with its whole subtree.
    void Gather(OzmNode* root, int mode, OzmArray<int>& excludedTypes);
    // One step of the walk.
    void Visit(OzmNode* node, int mode, OzmArray<int>& excludedTypes);
    // The curve nodes of "Lcl Translation", "Lcl Rotation" and "Lcl Scaling"
    // in the base layer of every animation stack of the node's scene.
    void AddCurveNodes(OzmNode* node);
    // True for a node of a scene whose inherit type is not eInheritRrs.
    static bool IsNonRrsSceneNode(OzmNode* node);

    // Frees the arrays and forgets the root.
    void Clear();

    const OzmArray<OzmAnimCurveNode*>& GetTranslationCurveNodes() const { return mTranslationCurveNodes; }
    const OzmArray<OzmAnimCurveNode*>& GetRotationCurveNodes() const { return mRotationCurveNodes; }
    const OzmArray<OzmAnimCurveNode*>& GetScalingCurveNodes() const { return mScalingCurveNodes; }
    const OzmArray<OzmNode*>& GetNodes() const { return mNodes; }
    OzmNode* GetRoot() const { return mRoot; }

private:
    OzmArray<OzmAnimCurveNode*> mTranslationCurveNodes;
    OzmArray<OzmAnimCurveNode*> mRotationCurveNodes;
    OzmArray<OzmAnimCurveNode*> mScalingCurveNodes;
    OzmArray<OzmNode*> mNodes;
    OzmNode* mRoot = nullptr;
};
