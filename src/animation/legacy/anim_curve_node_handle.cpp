/*
 * Wraps a legacy curve node so that callers can read, store, search and edit its tree without
 * holding the raw pointer. A handle is either plain, with just a node pointer, or a mirror, where
 * the node belongs to an animation curve node that is remembered as owner. The other methods reach
 * the node through GetNode, which checks a mirror against its owner, so an empty or outdated
 * mirror handle answers null, zero, false or another empty handle. Nodes are freed by an explicit
 * Release.
 */
#include "animation/legacy/anim_curve_node_handle.h"

#include "animation/anim_curve.h"
#include "animation/legacy/vf_curve_node.h"

// Copies share the node and no count is kept here, so a plain node must be released through one
// copy only, and the others not used afterwards.
OzmAnimCurveNodeHandle::OzmAnimCurveNodeHandle(const OzmAnimCurveNodeHandle& other)
    : mNode(other.mNode), mMirror(other.mMirror)
{
    mOwner = other.mOwner.Get();
}

OzmAnimCurveNodeHandle& OzmAnimCurveNodeHandle::operator=(const OzmAnimCurveNodeHandle& other)
{
    if (this != &other)
    {
        mNode = other.mNode;
        mMirror = other.mMirror;
        mOwner = other.mOwner.Get();
    }
    return *this;
}

VFCurveNode* OzmAnimCurveNodeHandle::GetNode() const
{
    if (!mMirror) return mNode;
    // The mirror lives as long as its curve node holds it.
    OzmAnimCurveNode* owner = mOwner.Get();
    // If the owner is gone or now holds a different mirror, the stored pointer is outdated and is
    // not handed out. A plain node has no such check.
    return owner && owner->PeekVFCurveNode() == mNode ? mNode : nullptr;
}

OzmAnimCurveNodeHandle OzmAnimCurveNodeHandle::Retrieve(OzmAnimFieldIO& file)
{
    return OzmAnimCurveNodeHandle(VFCurveNode::RetrieveChannel(file, nullptr, false, true, false));
}

OzmAnimCurveNodeHandle OzmAnimCurveNodeHandle::RetrieveChannel(OzmAnimFieldIO& file,
                                                               const OzmAnimCurveNodeHandle& parent, bool defaultsOnly)
{
    VFCurveNode* node = parent.GetNode();
    // Without this check an empty parent would pass a null node on, which is how Retrieve reads a
    // channel without a parent.
    if (!node) return OzmAnimCurveNodeHandle();
    return OzmAnimCurveNodeHandle(VFCurveNode::RetrieveChannel(file, node, defaultsOnly, true, false));
}

bool OzmAnimCurveNodeHandle::RetrieveContent(OzmAnimFieldIO& file)
{
    VFCurveNode* node = GetNode();
    return node && VFCurveNode::RetrieveContent(node, file, false, false, false);
}

bool OzmAnimCurveNodeHandle::Store(OzmAnimFieldIO& file)
{
    VFCurveNode* node = GetNode();
    return node && node->Store(file, false, true, true, "Channel", true, 4005);
}

// The new node has no curve and no parent, and it stays until Release is called on the handle.
OzmAnimCurveNodeHandle OzmAnimCurveNodeHandle::Create(const char* name)
{
    return OzmAnimCurveNodeHandle(VFCurveNode::Create(name, static_cast<VFCurveDataType*>(nullptr), 0, 0));
}

OzmAnimCurveNodeHandle OzmAnimCurveNodeHandle::CreateTimeWarp(OzmObject* object, const char* fallbackName)
{
    if (!object || !object->Is(OzmAnimCurve::ClassId)) return OzmAnimCurveNodeHandle();
    auto* curve = static_cast<OzmAnimCurve*>(object);
    const char* name = curve->GetName();
    // The curve's own name wins, then the fallback, then an empty string. An unnamed curve with
    // the fallback "Warp" gives "Warp".
    const char* userName = name && name[0] ? name : (fallbackName ? fallbackName : "");
    VFCurveNode* node = VFCurveNode::Create("", userName, "TimeWarp", 0, 0);
    // The curve is only borrowed and stays with its animation curve object, which has to outlive
    // its use through this node.
    node->SetCurve(curve->GetVFCurve(), false);
    node->AddReference();
    return OzmAnimCurveNodeHandle(node);
}

OzmAnimCurveNodeHandle OzmAnimCurveNodeHandle::FromCurveNode(OzmObject* curveNode)
{
    OzmAnimCurveNodeHandle handle;
    if (!curveNode || !curveNode->Is(OzmAnimCurveNode::ClassId)) return handle;
    auto* owner = static_cast<OzmAnimCurveNode*>(curveNode);
    handle.mNode = owner->GetVFCurveNode();
    // The handle becomes a mirror only once there is a node, so a failed call returns a truly
    // empty one.
    if (!handle.mNode) return handle;
    handle.mOwner = owner;
    handle.mMirror = true;
    return handle;
}

void OzmAnimCurveNodeHandle::Release()
{
    VFCurveNode* node = GetNode();
    if (node)
    {
        if (mMirror)
        {
            // The owner needs no null check, because GetNode returns a mirror's node only while
            // the owner exists. The owner drops its own mirror, so it is not deleted here.
            mOwner.Get()->ReleaseVFCurveNode();
        }
        else
        {
            // A leaf gives up its curve before it is deleted, so the curve survives the node. For
            // a node with children nothing is detached here.
            if (node->GetCount() == 0) node->SetCurve(nullptr, false);
            delete node;
        }
    }
    // The fields are cleared even when GetNode gave null, so a second Release does nothing.
    mNode = nullptr;
    mOwner = nullptr;
    mMirror = false;
}

OzmAnimCurveNodeHandle OzmAnimCurveNodeHandle::FindNode(const char* name) const
{
    VFCurveNode* node = GetNode();
    if (!node || !name) return OzmAnimCurveNodeHandle();
    // The new handle gets the bare node pointer and no link to this handle's owner, so it cannot
    // notice when the tree goes away. The same holds for GetChild, GetLayer and GetTimeWarp.
    return OzmAnimCurveNodeHandle(node->FindNode(name));
}

int OzmAnimCurveNodeHandle::GetChildCount() const
{
    VFCurveNode* node = GetNode();
    return node ? node->GetCount() : 0;
}

OzmAnimCurveNodeHandle OzmAnimCurveNodeHandle::GetChild(int index) const
{
    VFCurveNode* node = GetNode();
    // The range is checked before Get is called, so a bad index gives an empty handle.
    if (!node || index < 0 || index >= node->GetCount()) return OzmAnimCurveNodeHandle();
    return OzmAnimCurveNodeHandle(node->Get(index));
}

VFCurve* OzmAnimCurveNodeHandle::GetCurve(int index) const
{
    VFCurveNode* node = GetNode();
    if (!node) return nullptr;
    // Index -1 means the node's own curve, 0 and up the curves of its direct children. SetCurve
    // counts the same way.
    if (index == -1) return node->GetCurve();
    if (index < 0 || index >= node->GetCount()) return nullptr;
    return node->Get(index)->GetCurve();
}

void OzmAnimCurveNodeHandle::SetCurve(VFCurve* curve, int index)
{
    VFCurveNode* node = GetNode();
    if (!node) return;
    // The curve is attached as borrowed, so the caller still owns it and must keep it alive while
    // the node holds it. An index out of range changes nothing.
    if (index == -1)
        node->SetCurve(curve, false);
    else if (index >= 0 && index < node->GetCount())
        node->Get(index)->SetCurve(curve, false);
}

OzmAnimCurveNodeHandle OzmAnimCurveNodeHandle::GetLayer(int layerId) const
{
    VFCurveNode* node = GetNode();
    // A layer that is not found gives an empty handle, just as an empty handle does, so the caller
    // cannot tell the two apart.
    return OzmAnimCurveNodeHandle(node ? node->FindLayer(layerId) : nullptr);
}

OzmAnimCurveNodeHandle OzmAnimCurveNodeHandle::GetTimeWarp() const
{
    VFCurveNode* node = GetNode();
    return OzmAnimCurveNodeHandle(node ? node->GetTimeWarp() : nullptr);
}

const char* OzmAnimCurveNodeHandle::GetUserName() const
{
    VFCurveNode* node = GetNode();
    // Null stands for an empty handle, so callers must check before using the text.
    return node ? node->GetUserName() : nullptr;
}
