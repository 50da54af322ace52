#pragma once
// OzmNodeLimitsEditor: a node's limits in the older per-kind vocabulary
// (auto, enable, default, minimum, maximum, post-rotation, axis length,
// Euler or spherical rotation) mapped onto its translation, rotation and
// scaling OzmLimits, its pre- and post-rotation and its rotation order, all
// on the source pivot set. Older file versions, motion-capture readers and
// the scene conversions read and write limits through it. It also derives
// defaults from a node's current pose, for bone-like nodes.

#include "base/vector4.h"

class OzmLimits;
class OzmNode;

// What the editor asks of the geometry layer, which sits above the scene
// graph; installed at start-up. Without it no node has control points.
struct OzmNodeLimitsGeometryHooks
{
    // The longest control point of the node's geometry (the first of equal
    // ones); false when the node has no geometry or it has no points.
    bool (*mLongestControlPoint)(const OzmNode& node, OzmVector4& point);
};
// Null removes them. Process-wide.
void OzmSetNodeLimitsGeometryHooks(const OzmNodeLimitsGeometryHooks* hooks);

class OzmNodeLimitsEditor
{
public:
    // Limit kinds; any other value selects nothing.
    enum EKind : int
    {
        eTranslation = 0,
        eRotation = 1,
        eScaling = 2
    };

    // The node is not owned; a null node reads as no limits at all.
    explicit OzmNodeLimitsEditor(OzmNode* node) : mNode(node) {}

    // Not the limits' active flag; true for another kind.
    bool GetAuto(int kind) const;
    // Rotation limits made active also turn on the node's
    // rotation-space-for-limit-only.
    void SetAuto(int kind, bool autoFlag);
    // Any minimum or maximum flag; false for another kind.
    bool GetEnable(int kind) const;
    // All six minimum and maximum flags, when enable differs from GetEnable.
    void SetEnable(int kind, bool enable);
    // Translation and scaling: the minimum; rotation: the pre-rotation.
    OzmVector4 GetDefault(int kind) const;
    // Translation and scaling: minimum and maximum; rotation: the pre-rotation.
    void SetDefault(int kind, const OzmVector4& value);
    // w 0; zero for another kind.
    OzmVector4 GetMin(int kind) const;
    OzmVector4 GetMax(int kind) const;
    // Nothing for another kind.
    void SetMin(int kind, const OzmVector4& value);
    void SetMax(int kind, const OzmVector4& value);

    OzmVector4 GetPostRotation() const;
    void SetPostRotation(const OzmVector4& value);
    void SetAxisLength(double length) { mAxisLength = length; }
    double GetAxisLength() const { return mAxisLength; }
    // eEulerXYZ when euler, else eSphericXYZ.
    void SetEulerOrSpheric(bool euler);
    bool IsSpheric() const;
    bool IsEuler() const { return !IsSpheric(); }

    // For node (null, a root without parent and a node whose three limits
    // are all active are left alone), from its pose at the infinite time:
    // inactive translation and scaling limits get the local values as
    // minimum and maximum; with inactive rotation limits the pre- and
    // post-rotation turn the node's X axis onto its bone (GetBoneAxis), in
    // the plane of the bone and the parent-to-node offset, the axis length
    // becomes the bone's length (1 for a node without a bone direction) and
    // the rotation order Euler XYZ, or spherical XYZ when the node sits on
    // its parent's origin.
    void SetDefaultsFromNode(OzmNode* node);
    // The direction node's bone points in: the longest child translation of
    // the kind that fits the node (non-root skeleton children for a bone,
    // root-type ones for a root, markers for a marker, attribute-less
    // children for an attribute-less node), else the longest child, else
    // the longest control point of its geometry, else (0, 0, 0, 1).
    static OzmVector4 GetBoneAxis(OzmNode* node);

    OzmNode* mNode;
    // Read directly by the older file versions.
    double mAxisLength = 1.0;

private:
    // The kind's limits for writing (counts as a change of the node), or null.
    OzmLimits* Limits(int kind) const;
    const OzmLimits* ReadLimits(int kind) const;
};
