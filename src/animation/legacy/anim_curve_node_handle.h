#pragma once

// OzmAnimCurveNodeHandle: a handle to a legacy curve node for the older
// native readers and writers. Copies share the node; only Release deletes
// it. A handle taken from an animation curve node refers to that node's
// mirror: it reads as empty once the mirror is gone, and Release hands the
// mirror back to the curve node rather than deleting it. Every operation
// on an empty handle does nothing and answers null, 0 or false.

#include "animation/anim_curve_node.h"
#include "objects/watched_pointer.h"

class OzmAnimFieldIO;
class OzmObject;
class VFCurve;
class VFCurveNode;

class OzmAnimCurveNodeHandle
{
public:
    OzmAnimCurveNodeHandle() = default;
    explicit OzmAnimCurveNodeHandle(VFCurveNode* node) : mNode(node) {}
    OzmAnimCurveNodeHandle(const OzmAnimCurveNodeHandle& other);
    OzmAnimCurveNodeHandle& operator=(const OzmAnimCurveNodeHandle& other);

    VFCurveNode* GetNode() const;
    bool IsEmpty() const { return GetNode() == nullptr; }

    // A new node read from the next "Channel" field of the current block.
    static OzmAnimCurveNodeHandle Retrieve(OzmAnimFieldIO& file);
    // The same under parent's node: an existing child is read into, a
    // missing one created.
    static OzmAnimCurveNodeHandle RetrieveChannel(OzmAnimFieldIO& file, const OzmAnimCurveNodeHandle& parent,
                                                  bool defaultsOnly);
    bool RetrieveContent(OzmAnimFieldIO& file);
    bool Store(OzmAnimFieldIO& file);

    // A new node of that name, without data type.
    static OzmAnimCurveNodeHandle Create(const char* name);
    // For an animation curve: a "TimeWarp" node with an empty name, the
    // curve's name (else fallbackName) as user name and the curve's engine
    // as its curve, held once more so that nodes taking it as their time
    // warp never delete it. Empty for anything else.
    static OzmAnimCurveNodeHandle CreateTimeWarp(OzmObject* object, const char* fallbackName);
    // The mirror of an animation curve node.
    static OzmAnimCurveNodeHandle FromCurveNode(OzmObject* curveNode);
    // A mirror goes back to its curve node. Any other node is deleted; a
    // node without children first gives up its curve, which belongs to an
    // animation curve. The handle is empty afterwards.
    void Release();

    OzmAnimCurveNodeHandle FindNode(const char* name) const;
    int GetChildCount() const;
    OzmAnimCurveNodeHandle GetChild(int index) const;
    // The node's own curve for -1, else child index's; out of range: null,
    // or ignored when setting. Setting never deletes the previous curve.
    VFCurve* GetCurve(int index) const;
    void SetCurve(VFCurve* curve, int index);
    OzmAnimCurveNodeHandle GetLayer(int layerId) const;
    OzmAnimCurveNodeHandle GetTimeWarp() const;
    const char* GetUserName() const;

private:
    VFCurveNode* mNode = nullptr;
    // Set for a curve node's mirror.
    OzmWatchedPointer<OzmAnimCurveNode> mOwner;
    bool mMirror = false;
};
