#pragma once
// OzmPose: one matrix per node for a set of nodes, either a bind pose (the
// transforms at the moment a skin was bound) or a rest pose. The entries'
// nodes are also the sources of the static, never-saved property "Nodes",
// so a copied pose picks up the nodes its "Nodes" was reconnected to.

#include <unordered_map>

#include "base/alloc.h"
#include "base/matrix.h"
#include "base/name_handler.h"
#include "base/ozm_array.h"
#include "objects/object.h"

class OzmNode;
class OzmScene;
class OzmStatus;
class OzmUserNotification;

// One cluster of a skin of a node's geometry as the bind-pose check sees
// it: the cluster's link node and its relative matrix (the inverse of its
// transform-link matrix times its transform matrix).
struct OzmPoseSkinLink
{
    OzmNode* mLink;
    OzmAMatrix mRelative;
};
// Appends the clusters that have a link node, of every skin of the node's
// geometry, skins and clusters in order. The geometry layer installs it at
// start-up; without it the bind-pose check sees no deformer.
typedef void (*OzmPoseSkinLinkLister)(const OzmNode& node, OzmArray<OzmPoseSkinLink>& links);
// Null removes it. Process-wide.
void OzmSetPoseSkinLinkLister(OzmPoseSkinLinkLister lister);

struct OzmPoseEntry : public OzmHookAllocated
{
    OzmMatrix mMatrix;
    int mLocal = 0;
    OzmNode* mNode = nullptr;
    // An entry made without a node (its node was not found) keeps the
    // node's name instead and never takes a node.
    bool mUnbound = false;
    OzmString mNodeName;
};

class OzmPose : public OzmObject
{
public:
    enum ENameComponent : int
    {
        eInitialNameComponent = 1,
        eCurrentNameComponent = 2,
        eAllNameComponents = 3
    };

    static OzmClassId ClassId;
    OzmClassId GetClassId() const override { return ClassId; }

    static OzmPose* Create(OzmManager* manager, const char* name);
    static OzmPose* Create(OzmObject* container, const char* name);
    static OzmObject* Allocate(OzmManager* manager, const char* name, const OzmObject* source);

    // Same class only: the kind and every entry are added; the nodes are
    // re-read from "Nodes" on next access.
    OzmObject& CopyFrom(const OzmObject& source) override;
    void InitializeFrom(const OzmObject* source) override;
    void DefineProperties(bool force) override;
    void TearDown(bool recursive) override;
    // "BindPose" or "RestPose".
    const char* GetTypeName() const override;
    // A node that leaves "Nodes" (destroyed, or disconnected by hand)
    // leaves its entries without node rather than pointing at it.
    bool OnConnectionEvent(const OzmConnectionEvent& event) override;

    void SetIsBindPose(bool bind) { mKind = bind ? 'b' : 'r'; }
    bool IsBindPose() const { return mKind == 'b'; }
    bool IsRestPose() const { return mKind == 'r'; }

    int GetCount() const { return mEntries.GetCount(); }
    // The entry index; the existing index when node has one (its matrix is
    // kept); -1 for a null node or, without multipleBindPose, a node that
    // a bind pose of the manager's scenes holds with another matrix.
    int Add(OzmNode* node, const OzmMatrix& matrix, bool localMatrix = false, bool multipleBindPose = true);
    // An entry for a node that is not there (a file naming a node it does
    // not hold): its matrix under the node's name, without a node. The
    // entry index; -1 for an empty name.
    int AddWithoutNode(const char* nodeName, const OzmMatrix& matrix, bool localMatrix = false);
    // An index outside the entries does nothing.
    void Remove(int index);
    // Null, the shared identity, false and an empty handler for a bad index
    // (an entry without node gives the name it was made with).
    OzmNode* GetNode(int index) const;
    const OzmMatrix& GetMatrix(int index) const;
    bool IsLocalMatrix(int index) const;
    OzmNameHandler GetNodeName(int index) const;
    // Index or -1. Names compare without any prefix up to their first "::".
    int Find(const OzmNameHandler& name, char components = eAllNameComponents) const;
    int Find(const OzmNode* node) const;

    // Append every pose (and the node's entry index) of the kind that holds
    // node; true when anything was appended.
    static bool GetPosesContaining(OzmManager& manager, OzmNode* node, OzmArray<OzmPose*>& poses,
                                   OzmArray<int>& indexes);
    static bool GetPosesContaining(OzmScene* scene, OzmNode* node, OzmArray<OzmPose*>& poses, OzmArray<int>& indexes);
    static bool GetBindPoseContaining(OzmManager& manager, OzmNode* node, OzmArray<OzmPose*>& poses,
                                      OzmArray<int>& indexes);
    static bool GetBindPoseContaining(OzmScene* scene, OzmNode* node, OzmArray<OzmPose*>& poses,
                                      OzmArray<int>& indexes);
    static bool GetRestPoseContaining(OzmManager& manager, OzmNode* node, OzmArray<OzmPose*>& poses,
                                      OzmArray<int>& indexes);
    static bool GetRestPoseContaining(OzmScene* scene, OzmNode* node, OzmArray<OzmPose*>& poses,
                                      OzmArray<int>& indexes);

    // Whether every ancestor of the stored nodes below the root is stored,
    // and every link node of the skins of their geometries with its
    // ancestors and a matrix that agrees with the cluster's.
    bool IsValidBindPose(OzmNode* root, double tolerance = 0.0001, OzmStatus* status = nullptr);
    bool IsValidBindPoseVerbose(OzmNode* root, OzmArray<OzmNode*>& missingAncestors,
                                OzmArray<OzmNode*>& missingDeformers, OzmArray<OzmNode*>& missingDeformersAncestors,
                                OzmArray<OzmNode*>& wrongMatrices, double tolerance = 0.0001,
                                OzmStatus* status = nullptr);
    bool IsValidBindPoseVerbose(OzmNode* root, OzmUserNotification* notification, double tolerance = 0.0001,
                                OzmStatus* status = nullptr);

    OzmProperty Nodes;

protected:
    OzmPose(OzmManager* manager, const char* name) : OzmObject(manager, name) {}
    ~OzmPose() override;

private:
    // True when node has no entry or its entry's matrix equals matrix.
    bool CheckNodeMatrix(const OzmNode* node, const OzmMatrix& matrix, int& index) const;
    bool CheckBindPoseConflicts(const OzmNode* node, const OzmMatrix& matrix, int& index) const;
    void Refresh() const;
    void Reindex() const;
    void DeleteEntries();
    // The arrays the check reports into; a missing one ends the check at
    // the first fault of its kind.
    struct Findings
    {
        OzmArray<OzmNode*>* mMissingAncestors;
        OzmArray<OzmNode*>* mMissingDeformers;
        OzmArray<OzmNode*>* mMissingDeformersAncestors;
        OzmArray<OzmNode*>* mWrongMatrices;
    };
    bool Validate(OzmNode* root, double tolerance, const Findings& findings, OzmStatus* status);
    static bool Containing(OzmScene* scene, OzmNode* node, char kind, OzmArray<OzmPose*>& poses,
                           OzmArray<int>& indexes);
    static bool Containing(OzmManager& manager, OzmNode* node, char kind, OzmArray<OzmPose*>& poses,
                           OzmArray<int>& indexes);

    using NodeIndex = std::unordered_map<const OzmNode*, int, std::hash<const OzmNode*>, std::equal_to<const OzmNode*>,
                                         OzmHookAllocator<std::pair<const OzmNode* const, int>>>;

    char mKind = 'r';
    OzmArray<OzmPoseEntry*> mEntries;
    // The first entry of each node, so that adding and finding need no scan.
    mutable NodeIndex mIndex;
    mutable bool mOutOfDate = false;
    bool mRelinking = false;
};
