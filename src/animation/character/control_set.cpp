/*
 * Stores the nodes that drive a character and keeps the back-references on those nodes in step
 * with its own tables. The setters withdraw the old node's back-reference, store the new entry and
 * then register the new node. Reset withdraws them all, while ForgetNode clears an entry without
 * calling the node. FromPlug rebuilds the set through the same setters, and ToPlug writes it out
 * as property connections. Back-references name mCharacter, so the character must be set before
 * nodes are stored and stay the same until they are removed.
 */
#include "animation/character/control_set.h"

#include <cstring>

#include "animation/character/character.h"
#include "animation/character/control_set_plug.h"
#include "scenegraph/node.h"

namespace {
constexpr int kLinkKind = 1;
constexpr int kEffectorKind = 2;
constexpr int kAuxKind = 3;
// Plug properties carry id + 1000 as user tag: tag 1005 means id 5, and a tag of 0 gives -1000,
// which the plug loops skip.
constexpr int kUserTagBase = 1000;

// Joins the stem and the suffix into one literal, so Hips becomes "HipsEffector". The table
// expands the same list as the enum, which keeps each name at the index of its id.
#define OZM_EFFECTOR_NAME(name) #name "Effector",
constexpr const char* kEffectorNames[] = {OZM_EFFECTOR_IDS(OZM_EFFECTOR_NAME)};
#undef OZM_EFFECTOR_NAME
static_assert(sizeof(kEffectorNames) / sizeof(kEffectorNames[0]) == OzmEffector::eNodeIdCount);

bool ValidLinkId(int id)
{
    // One comparison covers both ends: -1 turns into the largest unsigned value and fails like any
    // id past the end.
    return unsigned(id) < unsigned(OzmControlSet::kLinkCount);
}

bool ValidEffectorId(int id)
{
    return unsigned(id) < unsigned(OzmEffector::eNodeIdCount);
}

bool ValidAuxSet(int setId)
{
    // The default set, 0, is refused because that node lives in mEffectors; 1 to 14 map to slots 0
    // to 13 of mAux.
    return setId >= OzmEffector::eAux1Set && setId < OzmEffector::eSetIdCount;
}

// The index-th source of property that is a node, null past the last.
OzmNode* SourceNode(const OzmProperty& property, int index)
{
    return OzmCast<OzmNode>(property.GetSrcObject(index));
}

// The first source of property that is a node.
OzmNode* FirstSourceNode(const OzmProperty& property)
{
    // Sources that are not nodes are passed over, so the result need not be source 0.
    const int count = property.GetSrcObjectCount();
    for (int i = 0; i < count; ++i)
        if (OzmNode* node = SourceNode(property, i)) return node;
    return nullptr;
}
}  // namespace

// mAux must start as null because SetEffectorAux and Reset read a slot before writing it. Links
// and effectors clear themselves in their own constructors.
OzmControlSet::OzmControlSet()
    : mCharacter(nullptr), mType(eNone), mUseAxis(true), mLockTransform(false), mLock3DPick(false), mAux{}
{
    SetInitialEffectorFlags();
}

OzmControlSet::~OzmControlSet()
{
    Reset();
}

// Only switches flags on, so it expects effectors that are already at their defaults. The hips get
// both active flags but no candidate flags, the ankles get all four, and the wrists get
// translation only.
void OzmControlSet::SetInitialEffectorFlags()
{
    OzmEffector& hips = mEffectors[OzmEffector::eHips];
    hips.mTActive = hips.mRActive = true;
    for (int id : {OzmEffector::eLeftAnkle, OzmEffector::eRightAnkle})
    {
        OzmEffector& ankle = mEffectors[id];
        ankle.mTActive = ankle.mRActive = ankle.mCandidateTActive = ankle.mCandidateRActive = true;
    }
    for (int id : {OzmEffector::eLeftWrist, OzmEffector::eRightWrist})
    {
        OzmEffector& wrist = mEffectors[id];
        wrist.mTActive = wrist.mCandidateTActive = true;
    }
}

void OzmControlSet::AddBackReference(OzmNode* node, int kind, int id, int subId) const
{
    if (node) node->AddCharacterLink(mCharacter, kind, id, subId);
}

void OzmControlSet::RemoveBackReference(OzmNode* node, int kind, int id, int subId) const
{
    if (node) node->RemoveCharacterLink(mCharacter, kind, id, subId);
}

bool OzmControlSet::SetControlSetLink(int nodeId, const OzmControlSetLink& link)
{
    if (!ValidLinkId(nodeId)) return false;
    OzmControlSetLink& stored = mLinks[nodeId];
    // Must come before the entry is overwritten, while the old node is still known. Storing the
    // same node again removes its back-reference and adds it anew, so the two stay paired.
    RemoveBackReference(stored.mNode, kLinkKind, nodeId, 0);
    if (!link.mNode && link.mTemplateName.IsEmpty())
    {
        stored.Reset();
        return true;
    }
    stored = link;
    AddBackReference(stored.mNode, kLinkKind, nodeId, 0);
    return true;
}

// On false the caller's link is left untouched. With a null link the call just tests whether the
// entry is in use.
bool OzmControlSet::GetControlSetLink(int nodeId, OzmControlSetLink* link) const
{
    if (!ValidLinkId(nodeId)) return false;
    const OzmControlSetLink& stored = mLinks[nodeId];
    if (!stored.mNode && stored.mTemplateName.IsEmpty()) return false;
    if (link) *link = stored;
    return true;
}

bool OzmControlSet::SetEffector(int effectorId, const OzmEffector& effector)
{
    if (!ValidEffectorId(effectorId)) return false;
    OzmEffector& stored = mEffectors[effectorId];
    RemoveBackReference(stored.mNode, kEffectorKind, effectorId, 0);
    if (!effector.mNode)
    {
        stored.Reset();
        return true;
    }
    // Copies the whole record, so the activity flags come from the argument and replace the
    // initial ones set by Reset.
    stored = effector;
    AddBackReference(stored.mNode, kEffectorKind, effectorId, 0);
    return true;
}

bool OzmControlSet::GetEffector(int effectorId, OzmEffector* effector) const
{
    if (!ValidEffectorId(effectorId) || !mEffectors[effectorId].mNode) return false;
    if (effector) *effector = mEffectors[effectorId];
    return true;
}

bool OzmControlSet::SetEffectorAux(int effectorId, OzmNode* node, int setId)
{
    if (!ValidEffectorId(effectorId) || !ValidAuxSet(setId)) return false;
    // A reference to the slot itself, so the assignment below changes the table. The
    // back-reference carries the slot index: set 1 is sub id 0.
    OzmNode*& slot = mAux[effectorId][setId - 1];
    RemoveBackReference(slot, kAuxKind, effectorId, setId - 1);
    slot = node;
    AddBackReference(slot, kAuxKind, effectorId, setId - 1);
    return true;
}

bool OzmControlSet::GetEffectorAux(int effectorId, OzmNode** node, int setId) const
{
    if (!ValidEffectorId(effectorId) || !ValidAuxSet(setId)) return false;
    OzmNode* slot = mAux[effectorId][setId - 1];
    if (!slot) return false;
    if (node) *node = slot;
    return true;
}

int OzmControlSet::GetEffectorNodeId(const char* name)
{
    if (!name) return -1;
    // The full name with its suffix is needed: "HipsEffector" gives 0, while "Hips" gives -1.
    for (int id = 0; id < OzmEffector::eNodeIdCount; ++id)
        if (std::strcmp(kEffectorNames[id], name) == 0) return id;
    return -1;
}

const char* OzmControlSet::GetEffectorNodeName(int effectorId)
{
    return ValidEffectorId(effectorId) ? kEffectorNames[effectorId] : nullptr;
}

void OzmControlSet::Reset()
{
    mType = eNone;
    mLockTransform = false;
    mLock3DPick = false;
    for (int id = 0; id < kLinkCount; ++id)
    {
        OzmControlSetLink& link = mLinks[id];
        // Skipping entries without a node is what preserves their template names, since link.Reset
        // would clear them.
        if (!link.mNode) continue;
        RemoveBackReference(link.mNode, kLinkKind, id, 0);
        link.Reset();
    }
    for (int id = 0; id < OzmEffector::eNodeIdCount; ++id)
    {
        OzmEffector& effector = mEffectors[id];
        RemoveBackReference(effector.mNode, kEffectorKind, id, 0);
        effector.Reset();
        for (int slot = 0; slot < kAuxCount; ++slot)
        {
            RemoveBackReference(mAux[id][slot], kAuxKind, id, slot);
            mAux[id][slot] = nullptr;
        }
    }
    // The loop has just turned every flag off, so the starting flags have to be applied after it.
    SetInitialEffectorFlags();
}

// An entry is cleared only if it still holds this node, so a late call cannot drop a replacement.
// A link keeps its template name, while an effector loses its flags along with its node.
void OzmControlSet::ForgetNode(const OzmNode* node, int kind, int id, int subId)
{
    if (kind == kLinkKind && ValidLinkId(id) && mLinks[id].mNode == node)
        mLinks[id].mNode = nullptr;
    else if (kind == kEffectorKind && ValidEffectorId(id) && mEffectors[id].mNode == node)
        mEffectors[id].Reset();
    else if (kind == kAuxKind && ValidEffectorId(id) && subId >= 0 && subId < kAuxCount && mAux[id][subId] == node)
        mAux[id][subId] = nullptr;
}

void OzmControlSet::FromPlug(const OzmControlSetPlug& plug)
{
    // The plug's kind and use-axis setting are applied after the reset,
    // which would otherwise put the kind back to none.
    const EType type = EType(plug.ControlSetType.Get());
    const bool useAxis = plug.UseAxis.Get();
    Reset();
    mType = type;
    mUseAxis = useAxis;

    for (int i = 0; i < plug.GetNodePropertyCount(); ++i)
    {
        const OzmProperty property = plug.GetNodeProperty(i);
        const int id = property.GetUserTag() - kUserTagBase;
        if (id < 0) continue;
        // A property without a node source leaves this link empty, and SetControlSetLink then
        // clears the entry, template name included.
        OzmControlSetLink link;
        link.mNode = FirstSourceNode(property);
        SetControlSetLink(id, link);
    }
    for (int i = 0; i < plug.GetEffectorPropertyCount(); ++i)
    {
        const OzmProperty property = plug.GetEffectorProperty(i);
        const int id = property.GetUserTag() - kUserTagBase;
        if (id < 0) continue;
        const int count = property.GetSrcObjectCount();
        for (int j = 0; j < count; ++j)
        {
            OzmNode* node = SourceNode(property, j);
            // The position among the sources selects the set: source 0 is the effector, source 1
            // goes to auxiliary set 1, and so on up to 14. SetEffectorAux refuses later ones.
            if (j == 0)
            {
                OzmEffector effector;
                effector.mNode = node;
                SetEffector(id, effector);
            }
            else
            {
                SetEffectorAux(id, node, j);
            }
        }
    }
}

void OzmControlSet::ToPlug(OzmControlSetPlug& plug) const
{
    const OzmControlSet::EType type = mType;
    // Compared first so that a value that already matches is not set again; the same goes for the
    // use-axis setting.
    if (plug.ControlSetType.Get() != type)
    {
        const int value = type;
        plug.ControlSetType.Set(&value, eOzmEnum);
    }
    if (plug.UseAxis.Get() != mUseAxis) plug.UseAxis.Set(&mUseAxis, eOzmBool);

    for (int i = 0; i < plug.GetNodePropertyCount(); ++i)
    {
        OzmProperty property = plug.GetNodeProperty(i);
        // Old connections go first, so a link that has since been emptied leaves its property
        // without sources.
        property.DisconnectAllSrcObject();
        const int id = property.GetUserTag() - kUserTagBase;
        OzmControlSetLink link;
        if (id >= 0 && GetControlSetLink(id, &link) && link.mNode) property.ConnectSrcObject(link.mNode);
    }
    for (int i = 0; i < plug.GetEffectorPropertyCount(); ++i)
    {
        OzmProperty property = plug.GetEffectorProperty(i);
        property.DisconnectAllSrcObject();
        const int id = property.GetUserTag() - kUserTagBase;
        if (id < 0) continue;
        OzmEffector effector;
        // GetEffector succeeds only when there is a node, so the pointer connected here is not
        // null. The effector goes in ahead of the auxiliary nodes because FromPlug takes source 0
        // as the effector.
        if (GetEffector(id, &effector)) property.ConnectSrcObject(effector.mNode);
        for (int setId = OzmEffector::eAux1Set; setId < OzmEffector::eSetIdCount; ++setId)
        {
            OzmNode* node = nullptr;
            if (GetEffectorAux(id, &node, setId)) property.ConnectSrcObject(node);
        }
    }
}
