/*
 * Keeps an ordered list of entries, each a matrix with a node or just a node's name, and checks a
 * bind pose against the hierarchy and its skins. The nodes live in three places that have to
 * agree: the entries, the sources of Nodes in entry order, and mIndex, which maps a node to its
 * first entry. Add and Remove update all three; CopyFrom marks the pose out of date, and Refresh
 * later rebuilds nodes and index from the sources. Code that reads an entry's node must therefore
 * refresh first. Validate does the work behind the public bind-pose checks.
 */
#include "scenegraph/pose.h"

#include <cmath>
#include <cstring>
#include <unordered_set>

#include "objects/connection_point.h"
#include "objects/manager.h"
#include "objects/object_manager_link.h"
#include "objects/status.h"
#include "objects/user_notification.h"
#include "scenegraph/node.h"
#include "scenegraph/node_attribute.h"
#include "scenegraph/scene.h"

OzmClassId OzmPose::ClassId;

namespace {
// GetMatrix answers by reference, so its result for a bad index needs storage that outlives the
// call.
const OzmMatrix kIdentity;

// The text after its first "::", or the whole text.
const char* WithoutPrefix(const char* text)
{
    // Null becomes empty text, so callers can pass the result straight to strcmp. "Char::Hips"
    // gives "Hips", and "A::B::C" gives "B::C" because only the first mark counts.
    if (!text) return "";
    const char* mark = std::strstr(text, "::");
    return mark ? mark + 2 : text;
}

// Works by exclusion: no attribute or one of the listed kinds gives false, and a kind that is not
// listed counts as geometry or skeleton. An attribute kind added later that is neither has to be
// listed here.
bool HasGeometryOrSkeleton(const OzmNode* node)
{
    const OzmNodeAttribute* attribute = node->GetNodeAttribute();
    if (!attribute) return false;
    switch (attribute->GetAttributeType())
    {
    case OzmNodeAttribute::eUnknown:
    case OzmNodeAttribute::eNull:
    case OzmNodeAttribute::eMarker:
    case OzmNodeAttribute::eCamera:
    case OzmNodeAttribute::eCameraStereo:
    case OzmNodeAttribute::eCameraSwitcher:
    case OzmNodeAttribute::eLight:
    case OzmNodeAttribute::eOpticalReference:
    case OzmNodeAttribute::eOpticalMarker:
    case OzmNodeAttribute::eLODGroup:
    case OzmNodeAttribute::eCachedEffect:
        return false;
    default:
        return true;
    }
}

}  // namespace

OzmPose* OzmPose::Create(OzmManager* manager, const char* name)
{
    if (!manager) return nullptr;
    return static_cast<OzmPose*>(OzmManagerCreateObject(manager, ClassId, name, nullptr, nullptr));
}

OzmPose* OzmPose::Create(OzmObject* container, const char* name)
{
    if (!container || !container->GetManager()) return nullptr;
    return static_cast<OzmPose*>(OzmManagerCreateObject(container->GetManager(), ClassId, name, container, nullptr));
}

OzmObject* OzmPose::Allocate(OzmManager* manager, const char* name, const OzmObject* source)
{
    return FinishAllocate(new OzmPose(manager, name), source);
}

OzmPose::~OzmPose()
{
    DeleteEntries();
}

// The pose becomes a rest pose whatever source is, since the kind is not read from it here;
// CopyFrom carries the kind over.
void OzmPose::InitializeFrom(const OzmObject* source)
{
    OzmObject::InitializeFrom(source);
    mKind = 'r';
    mOutOfDate = false;
}

void OzmPose::DefineProperties(bool force)
{
    OzmObject::DefineProperties(force);
    bool found = false;
    Nodes = OzmProperty::Create(RootProperty, OzmReferenceObjectDT, "Nodes", "", true, &found);
    Nodes.ModifyFlag(OzmPropertyFlags::eNotSavable, true);
    Nodes.ModifyFlag(OzmPropertyFlags::eStatic, true);
}

// The pose owns its entries but not the nodes they point at. List and index are both emptied, so
// the destructor can call this after TearDown without deleting anything twice.
void OzmPose::DeleteEntries()
{
    for (int i = 0; i < mEntries.GetCount(); ++i) delete mEntries.GetAt(i);
    mEntries.Clear();
    mIndex.clear();
}

// try_emplace keeps the first value, so for a node with entries 1 and 4 the map holds 1. Entries
// without node are left out. The map stores plain positions, so it has to be rebuilt whenever
// entries shift.
void OzmPose::Reindex() const
{
    mIndex.clear();
    for (int i = 0; i < mEntries.GetCount(); ++i)
        if (const OzmNode* node = mEntries.GetAt(i)->mNode) mIndex.try_emplace(node, i);
}

void OzmPose::TearDown(bool recursive)
{
    // The entries go before the base tears down, so a disconnect that arrives meanwhile finds none
    // to clear.
    DeleteEntries();
    OzmObject::TearDown(recursive);
}

const char* OzmPose::GetTypeName() const
{
    return mKind == 'r' ? "RestPose" : "BindPose";
}

bool OzmPose::OnConnectionEvent(const OzmConnectionEvent& event)
{
    // Two states are passed over. While Remove relinks, nodes are disconnected only to be
    // connected again; while the pose is out of date, Refresh will set the nodes from the
    // remaining sources anyway.
    if (!mRelinking && !mOutOfDate && event.GetType() == OzmConnectionEvent::eBeforeDisconnect && event.GetDst() &&
        Nodes.IsValid() && *event.GetDst() == Nodes && event.GetSrc())
    {
        const OzmObject* gone = event.GetSrc()->GetOzmObject();
        bool changed = false;
        for (int i = 0; i < mEntries.GetCount(); ++i)
            if (mEntries.GetAt(i)->mNode == gone)
            {
                // Only the pointer goes. The entry stays with its matrix, so the indices callers
                // hold for other entries remain right.
                mEntries.GetAt(i)->mNode = nullptr;
                changed = true;
            }
        if (changed) Reindex();
    }
    return OzmObject::OnConnectionEvent(event);
}

OzmObject& OzmPose::CopyFrom(const OzmObject& source)
{
    if (&source == this || source.GetClassId() != GetClassId()) return *this;
    OzmObject::CopyFrom(source);
    const OzmPose& other = static_cast<const OzmPose&>(source);
    // The source may itself be a copy whose nodes have not been read back yet. Without this its
    // entries would reach Add with a null node and be refused.
    other.Refresh();
    mKind = other.mKind;
    for (int i = 0; i < other.mEntries.GetCount(); ++i)
    {
        const OzmPoseEntry* entry = other.mEntries.GetAt(i);
        if (entry->mUnbound)
        {
            AddWithoutNode(entry->mNodeName.Buffer(), entry->mMatrix, entry->mLocal != 0);
            continue;
        }
        // multipleBindPose is true so that a clash with another bind pose cannot refuse the entry.
        // Add still answers -1 for a null node, so an entry whose node has gone is not copied, and
        // a node already stored here keeps its present matrix.
        int index = Add(entry->mNode, entry->mMatrix, entry->mLocal != 0, true);
        // Add has connected the node to Nodes; the pointer is dropped because Refresh will set it
        // from whatever Nodes holds by then. The index is cleared after the loop for the same
        // reason.
        if (index >= 0) mEntries.GetAt(index)->mNode = nullptr;
    }
    mIndex.clear();
    mOutOfDate = true;
    return *this;
}

void OzmPose::Refresh() const
{
    if (!mOutOfDate) return;
    // Entry i takes the i-th node source, in one pass over the sources.
    const int count = Nodes.IsValid() ? Nodes.GetSrcObjectCount() : 0;
    // Entries without node take none.
    auto skipUnbound = [this](int at) {
        while (at < mEntries.GetCount() && mEntries.GetAt(at)->mUnbound) ++at;
        return at;
    };
    // With entries A, U and B, where U is unbound, and sources a and b, A takes a, U is stepped
    // over and B takes b. The pairing goes by position alone, so the sources must stand in the
    // order of the bound entries.
    int entry = skipUnbound(0);
    for (int i = 0; i < count && entry < mEntries.GetCount(); ++i)
    {
        OzmObject* source = Nodes.GetSrcObject(i);
        // A source of another class uses up no entry, so it does not shift the pairing.
        if (!source || !source->Is(OzmNode::ClassId)) continue;
        mEntries.GetAt(entry)->mNode = static_cast<OzmNode*>(source);
        entry = skipUnbound(entry + 1);
    }
    // With fewer node sources than bound entries, the remaining entries end up without node
    // instead of keeping an old pointer.
    for (; entry < mEntries.GetCount(); ++entry) mEntries.GetAt(entry)->mNode = nullptr;
    mOutOfDate = false;
    Reindex();
}

// Sets index even when the matrices differ, which lets Add find an existing entry while ignoring
// the answer. It reads mIndex as it stands, so the caller must have refreshed the pose.
bool OzmPose::CheckNodeMatrix(const OzmNode* node, const OzmMatrix& matrix, int& index) const
{
    index = -1;
    if (!node) return true;
    auto found = mIndex.find(node);
    if (found == mIndex.end()) return true;
    index = found->second;
    return mEntries.GetAt(index)->mMatrix == matrix;
}

// The other bind poses are compared first, and a clash there returns before index is written, so
// Add sets it to -1 beforehand. A rest pose, or a pose without manager, is compared with its own
// entries only.
bool OzmPose::CheckBindPoseConflicts(const OzmNode* node, const OzmMatrix& matrix, int& index) const
{
    OzmManager* manager = GetManager();
    if (IsBindPose() && manager)
    {
        for (int d = 0; d < manager->GetDocumentCount(); ++d)
        {
            OzmScene* scene = OzmCast<OzmScene>(manager->GetDocument(d));
            const int count = scene ? scene->GetSrcObjectCount() : 0;
            for (int p = 0; p < count; ++p)
            {
                OzmObject* member = scene->GetSrcObject(p);
                if (!member || !member->Is(ClassId)) continue;
                const OzmPose* other = static_cast<OzmPose*>(member);
                if (other == this || !other->IsBindPose()) continue;
                other->Refresh();
                int scratch = -1;
                if (!other->CheckNodeMatrix(node, matrix, scratch)) return false;
            }
        }
    }
    return CheckNodeMatrix(node, matrix, index);
}

int OzmPose::Add(OzmNode* node, const OzmMatrix& matrix, bool localMatrix, bool multipleBindPose)
{
    if (!node) return -1;
    Refresh();
    int index = -1;
    // Say node is stored at 2 with matrix M and is added again with N: the first branch ignores
    // the mismatch and the call answers 2 with M kept, while the second answers -1. Adding it with
    // M answers 2 in both, unless another bind pose disagrees.
    if (multipleBindPose)
        CheckNodeMatrix(node, matrix, index);
    else if (!CheckBindPoseConflicts(node, matrix, index))
        return -1;
    if (index != -1) return index;
    OzmPoseEntry* entry = new OzmPoseEntry;
    entry->mMatrix = matrix;
    entry->mLocal = localMatrix ? 1 : 0;
    entry->mNode = node;
    index = mEntries.Add(entry);
    if (index < 0)
    {
        // The list did not take the entry, so nothing else would free it.
        delete entry;
        return -1;
    }
    mIndex.try_emplace(node, index);
    if (Nodes.IsValid()) Nodes.ConnectSrcObject(node);
    mOutOfDate = false;
    return index;
}

int OzmPose::AddWithoutNode(const char* nodeName, const OzmMatrix& matrix, bool localMatrix)
{
    if (!nodeName || !*nodeName) return -1;
    Refresh();
    OzmPoseEntry* entry = new OzmPoseEntry;
    entry->mMatrix = matrix;
    entry->mLocal = localMatrix ? 1 : 0;
    // Makes Refresh step over this entry. Without the flag it would take the source that belongs
    // to the next bound entry, and the ones after it would be off by one.
    entry->mUnbound = true;
    entry->mNodeName = nodeName;
    const int index = mEntries.Add(entry);
    if (index < 0) delete entry;
    return index;
}

void OzmPose::Remove(int index)
{
    Refresh();
    if (index < 0 || index >= mEntries.GetCount()) return;
    delete mEntries.RemoveAt(index);
    // The entries behind the removed one have moved down: after removing 1 of four, the former 2
    // and 3 are 1 and 2, and the map still has the old positions.
    Reindex();
    if (!Nodes.IsValid()) return;
    // Must be set before disconnecting. Otherwise OnConnectionEvent would null the nodes of the
    // entries, and the loop below would find nothing to reconnect. The loop puts the sources back
    // in entry order, which Refresh depends on.
    mRelinking = true;
    Nodes.DisconnectAllSrcObject();
    for (int i = 0; i < mEntries.GetCount(); ++i)
        if (OzmNode* node = mEntries.GetAt(i)->mNode) Nodes.ConnectSrcObject(node);
    mRelinking = false;
}

OzmNode* OzmPose::GetNode(int index) const
{
    Refresh();
    return index >= 0 && index < mEntries.GetCount() ? mEntries.GetAt(index)->mNode : nullptr;
}

const OzmMatrix& OzmPose::GetMatrix(int index) const
{
    Refresh();
    return index >= 0 && index < mEntries.GetCount() ? mEntries.GetAt(index)->mMatrix : kIdentity;
}

bool OzmPose::IsLocalMatrix(int index) const
{
    Refresh();
    return index >= 0 && index < mEntries.GetCount() && mEntries.GetAt(index)->mLocal != 0;
}

OzmNameHandler OzmPose::GetNodeName(int index) const
{
    OzmNameHandler name;
    OzmNode* node = GetNode(index);
    if (!node)
    {
        // GetNode has already refreshed the pose, so the entry can be read directly. A bound entry
        // whose node has gone has no stored name and gives an empty handler.
        if (index >= 0 && index < mEntries.GetCount() && mEntries.GetAt(index)->mUnbound)
        {
            name.SetInitialName(mEntries.GetAt(index)->mNodeName.Buffer());
            name.SetCurrentName(mEntries.GetAt(index)->mNodeName.Buffer());
        }
        return name;
    }
    name.SetInitialName(node->GetInitialName());
    name.SetCurrentName(node->GetName());
    return name;
}

int OzmPose::Find(const OzmNameHandler& name, char components) const
{
    Refresh();
    const char* initial = WithoutPrefix(name.GetInitialName());
    const char* current = WithoutPrefix(name.GetCurrentName());
    // The first entry that matches a requested component wins, so with both components set a hit
    // on either name is enough. Names are not indexed, hence the scan.
    for (int i = 0; i < mEntries.GetCount(); ++i)
    {
        const OzmPoseEntry* entry = mEntries.GetAt(i);
        const OzmNode* node = entry->mNode;
        if (!node)
        {
            // The one name it keeps stands for both.
            const char* kept = entry->mUnbound ? WithoutPrefix(entry->mNodeName.Buffer()) : nullptr;
            if (kept && (((components & eInitialNameComponent) && std::strcmp(kept, initial) == 0) ||
                         ((components & eCurrentNameComponent) && std::strcmp(kept, current) == 0)))
                return i;
            continue;
        }
        if ((components & eInitialNameComponent) && std::strcmp(WithoutPrefix(node->GetInitialName()), initial) == 0)
            return i;
        if ((components & eCurrentNameComponent) && std::strcmp(WithoutPrefix(node->GetName()), current) == 0) return i;
    }
    return -1;
}

int OzmPose::Find(const OzmNode* node) const
{
    Refresh();
    if (!node) return -1;
    auto found = mIndex.find(node);
    return found == mIndex.end() ? -1 : found->second;
}

// ---- Poses holding a node ----------------------------------------------------

bool OzmPose::Containing(OzmScene* scene, OzmNode* node, char kind, OzmArray<OzmPose*>& poses, OzmArray<int>& indexes)
{
    if (!scene || !node) return false;
    bool found = false;
    const int count = scene->GetSrcObjectCount();
    for (int p = 0; p < count; ++p)
    {
        OzmObject* member = scene->GetSrcObject(p);
        if (!member || !member->Is(ClassId)) continue;
        OzmPose* pose = static_cast<OzmPose*>(member);
        // Kind 0 lets bind and rest poses through alike.
        if (kind && pose->mKind != kind) continue;
        // Find refreshes the pose first, so a copied pose is searched with the nodes now connected
        // to it.
        int index = pose->Find(node);
        if (index < 0) continue;
        // Each hit adds one item to both arrays, so they stay parallel if they came in with equal
        // lengths.
        poses.Add(pose);
        indexes.Add(index);
        found = true;
    }
    return found;
}

bool OzmPose::Containing(OzmManager& manager, OzmNode* node, char kind, OzmArray<OzmPose*>& poses,
                         OzmArray<int>& indexes)
{
    bool found = false;
    // The |= does not short-circuit, so scenes after a hit are searched too and their poses
    // appended.
    for (int d = 0; d < manager.GetDocumentCount(); ++d)
        if (OzmScene* scene = OzmCast<OzmScene>(manager.GetDocument(d)))
            found |= Containing(scene, node, kind, poses, indexes);
    return found;
}

bool OzmPose::GetPosesContaining(OzmManager& manager, OzmNode* node, OzmArray<OzmPose*>& poses, OzmArray<int>& indexes)
{
    return Containing(manager, node, 0, poses, indexes);
}

bool OzmPose::GetPosesContaining(OzmScene* scene, OzmNode* node, OzmArray<OzmPose*>& poses, OzmArray<int>& indexes)
{
    return Containing(scene, node, 0, poses, indexes);
}

bool OzmPose::GetBindPoseContaining(OzmManager& manager, OzmNode* node, OzmArray<OzmPose*>& poses,
                                    OzmArray<int>& indexes)
{
    return Containing(manager, node, 'b', poses, indexes);
}

bool OzmPose::GetBindPoseContaining(OzmScene* scene, OzmNode* node, OzmArray<OzmPose*>& poses, OzmArray<int>& indexes)
{
    return Containing(scene, node, 'b', poses, indexes);
}

bool OzmPose::GetRestPoseContaining(OzmManager& manager, OzmNode* node, OzmArray<OzmPose*>& poses,
                                    OzmArray<int>& indexes)
{
    return Containing(manager, node, 'r', poses, indexes);
}

bool OzmPose::GetRestPoseContaining(OzmScene* scene, OzmNode* node, OzmArray<OzmPose*>& poses, OzmArray<int>& indexes)
{
    return Containing(scene, node, 'r', poses, indexes);
}

// ---- Bind-pose validation ----------------------------------------------------

namespace {
// Shared by the whole process. While it is null, Validate ends after the ancestor check.
OzmPoseSkinLinkLister sSkinLinkLister = nullptr;

using NodeSet = std::unordered_set<const OzmNode*, std::hash<const OzmNode*>, std::equal_to<const OzmNode*>,
                                   OzmHookAllocator<const OzmNode*>>;

// The stored relative matrix, the link's matrix inverted as an affine one
// times the entry's in full, against the cluster's.
bool RelativeMatricesAgree(const OzmMatrix& link, const OzmMatrix& entry, const OzmAMatrix& cluster, double tolerance)
{
    OzmAMatrix affine;
    for (int row = 0; row < 4; ++row) affine[row] = link[row];
    // If the link is moved by 2 along X and the entry's node by 5, the stored matrix moves by 3,
    // and the cluster's must too. Elements are compared one by one: with tolerance 0.0001, 3.00005
    // passes and 3.001 fails.
    const OzmMatrix stored = OzmMatrix(affine.Inverse()) * entry;
    for (int row = 0; row < 4; ++row)
        for (int column = 0; column < 4; ++column)
            if (std::fabs(stored.Get(row, column) - cluster.Get(row, column)) > tolerance) return false;
    return true;
}

// Reports one fault: the message into the status, the node into the array
// (once unless duplicates are kept). False when there is no array, which
// ends the check.
bool Report(OzmStatus* status, const char* message, OzmArray<OzmNode*>* nodes, OzmNode* node, bool duplicates = false)
{
    if (status) status->SetCode(OzmStatus::eFailure, message);
    if (!nodes) return false;
    if (duplicates || nodes->Find(node) < 0) nodes->Add(node);
    return true;
}
}  // namespace

void OzmSetPoseSkinLinkLister(OzmPoseSkinLinkLister lister)
{
    sSkinLinkLister = lister;
}

bool OzmPose::Validate(OzmNode* root, double tolerance, const Findings& findings, OzmStatus* status)
{
    if (status) status->Clear();
    if (!IsBindPose())
    {
        if (status) status->SetCode(OzmStatus::eFailure, static_cast<const char*>("Invalid bind pose object"));
        return false;
    }
    if (!root)
    {
        if (status) status->SetCode(OzmStatus::eInvalidParameter);
        return false;
    }
    Refresh();
    // A second end for the climbs below, needed for nodes that do not lie under root. It is the
    // root node of the first scene holding this pose, or root's parent when there is no manager.
    // If no scene holds the pose it stays null and such a climb runs to the top.
    const OzmNode* stop = nullptr;
    if (OzmManager* manager = GetManager())
    {
        for (int d = 0; d < manager->GetDocumentCount() && !stop; ++d)
        {
            OzmScene* scene = OzmCast<OzmScene>(manager->GetDocument(d));
            if (scene && scene->RootProperty.IsConnectedSrcObject(this)) stop = scene->GetRootNode();
        }
    }
    else
        stop = root->GetParent();

    bool result = true;
    NodeSet visited;
    // The ancestors of the stored nodes must be stored too, up to the root
    // (or the scene's root node).
    for (int i = 0; i < mEntries.GetCount(); ++i)
    {
        OzmNode* node = mEntries.GetAt(i)->mNode;
        // A node met earlier as an ancestor is already in the set, and the climb that met it went
        // on through its own ancestors. With a hand stored before its arm, the climb from the hand
        // covers the arm's parents as well.
        if (!node || !visited.insert(node).second) continue;
        for (OzmNode* ancestor = node->GetParent(); ancestor && ancestor != root && ancestor != stop;
             ancestor = ancestor->GetParent())
        {
            if (!visited.insert(ancestor).second) continue;
            if (Find(ancestor) >= 0) continue;
            OzmNode* parent = ancestor->GetParent();
            // A plain group right under the root is tolerated.
            if (parent == root && !HasGeometryOrSkeleton(parent)) continue;
            // IsValidBindPose supplies no arrays, so Report answers false and the first fault ends
            // the check. With an array the loop goes on and gathers the other missing ancestors.
            if (!Report(status, "Not all the parents are stored in this BindPose", findings.mMissingAncestors,
                        ancestor))
                return false;
            result = false;
        }
    }

    // The link nodes of the skins on the stored nodes' geometries, their
    // ancestors, and the relative matrices the clusters were bound with.
    if (!sSkinLinkLister) return result;
    OzmArray<OzmPoseSkinLink> links;
    for (int i = 0; i < mEntries.GetCount(); ++i)
    {
        const OzmPoseEntry& entry = *mEntries.GetAt(i);
        if (!entry.mNode) continue;
        // The lister appends, so without this the links of earlier entries would be compared with
        // this entry's matrix.
        links.Clear();
        sSkinLinkLister(*entry.mNode, links);
        for (int k = 0; k < links.GetCount(); ++k)
        {
            OzmNode* link = links.GetAt(k).mLink;
            const int linkIndex = Find(link);
            // A link that is not stored is reported, yet its ancestors are still climbed; just the
            // matrix comparison is left out, as there is no stored matrix to use. Clusters may
            // share a link, and Report then lists it once.
            if (linkIndex < 0)
            {
                if (!Report(status, "Not all the deformers are stored in this BindPose", findings.mMissingDeformers,
                            link))
                    return false;
                result = false;
            }
            // This is the same set the first pass filled, so an ancestor already examined there is
            // not reported again as a deformer's parent.
            visited.insert(link);
            for (OzmNode* ancestor = link->GetParent(); ancestor && ancestor != root && ancestor != stop;
                 ancestor = ancestor->GetParent())
            {
                if (!visited.insert(ancestor).second) continue;
                if (Find(ancestor) >= 0) continue;
                if (!Report(status, "Not all the deformers parents are stored in this BindPose",
                            findings.mMissingDeformersAncestors, ancestor))
                    return false;
                result = false;
            }
            if (linkIndex < 0) continue;
            if (RelativeMatricesAgree(mEntries.GetAt(linkIndex)->mMatrix, entry.mMatrix, links.GetAt(k).mRelative,
                                      tolerance))
                continue;
            // The last argument keeps repeats: a link that disagrees in two clusters is listed
            // twice.
            if (!Report(status, "The relative matrices do not match", findings.mWrongMatrices, link, true))
                return false;
            result = false;
        }
    }
    return result;
}

bool OzmPose::IsValidBindPose(OzmNode* root, double tolerance, OzmStatus* status)
{
    return Validate(root, tolerance, Findings{}, status);
}

bool OzmPose::IsValidBindPoseVerbose(OzmNode* root, OzmArray<OzmNode*>& missingAncestors,
                                     OzmArray<OzmNode*>& missingDeformers,
                                     OzmArray<OzmNode*>& missingDeformersAncestors, OzmArray<OzmNode*>& wrongMatrices,
                                     double tolerance, OzmStatus* status)
{
    return Validate(root, tolerance,
                    Findings{&missingAncestors, &missingDeformers, &missingDeformersAncestors, &wrongMatrices}, status);
}

bool OzmPose::IsValidBindPoseVerbose(OzmNode* root, OzmUserNotification* notification, double tolerance,
                                     OzmStatus* status)
{
    if (!notification) return IsValidBindPose(root, tolerance, nullptr);
    // An array is supplied for each kind of fault, so none of them ends the check early.
    OzmArray<OzmNode*> ancestors;
    OzmArray<OzmNode*> deformers;
    OzmArray<OzmNode*> deformerAncestors;
    OzmArray<OzmNode*> wrongMatrices;
    const bool result =
        Validate(root, tolerance, Findings{&ancestors, &deformers, &deformerAncestors, &wrongMatrices}, status);
    if (!result && status)
    {
        // Missing nodes and wrong matrices also give eFailure, so the text is what tells a pose of
        // the wrong kind apart. It has to stay identical to the message set in Validate.
        if (status->GetCode() == OzmStatus::eFailure &&
            std::strcmp(status->GetErrorString(), "Invalid bind pose object") == 0)
            notification->AddDetail(OzmUserNotification::eBindPoseInvalidObject, GetName());
        else if (status->GetCode() == OzmStatus::eInvalidParameter)
            notification->AddDetail(OzmUserNotification::eBindPoseInvalidRoot, "");
    }
    // When Validate stops at the pose's kind or at a null root, the arrays are still empty and
    // these loops add nothing.
    for (int i = 0; i < ancestors.GetCount(); ++i)
        notification->AddDetail(OzmUserNotification::eBindPoseNotAllAncestorsNodes, ancestors.GetAt(i)->GetName());
    for (int i = 0; i < deformers.GetCount(); ++i)
        notification->AddDetail(OzmUserNotification::eBindPoseNotAllDeformingNodes, deformers.GetAt(i)->GetName());
    for (int i = 0; i < deformerAncestors.GetCount(); ++i)
        notification->AddDetail(OzmUserNotification::eBindPoseNotAllAncestorsDefinitionNodes,
                                deformerAncestors.GetAt(i)->GetName());
    return result;
}
