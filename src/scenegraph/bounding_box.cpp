// Bounding boxes of nodes and scenes; the boxes of the meshes come from the
// geometry layer through OzmBoundingBoxHooks.
#include <algorithm>
#include <limits>

#include "scenegraph/bounding_box_hooks.h"
#include "scenegraph/node.h"
#include "scenegraph/scene.h"

namespace {
OzmBoundingBoxHooks gHooks = {};
// Kept apart from the copy, so that OzmGetBoundingBoxHooks can give null after a removal although
// gHooks itself stays an object.
bool gHooksSet = false;

// Widens min and max, per axis, by both corners of a box whatever their
// order.
void Widen(OzmVector4& min, OzmVector4& max, const OzmVector4& a, const OzmVector4& b)
{
    for (int axis = 0; axis < 3; ++axis)
    {
        min[axis] = std::min({min[axis], a[axis], b[axis]});
        max[axis] = std::max({max[axis], a[axis], b[axis]});
    }
}
}  // namespace

// Copies the table, so the caller's struct may go away afterwards. The getter hands out the
// address of that copy, so a pointer kept from it sees later installs too.
void OzmSetBoundingBoxHooks(const OzmBoundingBoxHooks* hooks)
{
    gHooks = hooks ? *hooks : OzmBoundingBoxHooks{};
    gHooksSet = hooks != nullptr;
}

const OzmBoundingBoxHooks* OzmGetBoundingBoxHooks()
{
    return gHooksSet ? &gHooks : nullptr;
}

// On false, min and max hold their inverted start values (min at +max double, max at -max double)
// and are not a box, so the result must be tested before they are used.
bool OzmNode::EvaluateGlobalBoundingBoxMinMaxCenter(OzmVector4& min, OzmVector4& max, OzmVector4& center, OzmTime time)
{
    const double m = std::numeric_limits<double>::max();
    center = OzmVector4(0.0, 0.0, 0.0, 0.0);
    min = OzmVector4(m, m, m, 0.0);
    max = OzmVector4(-m, -m, -m, 0.0);
    const OzmBoundingBoxHooks* hooks = OzmGetBoundingBoxHooks();
    if (!hooks || !hooks->mMeshBox) return false;

    bool any = false;
    bool haveMatrix = false;
    OzmAMatrix nodeMatrix;
    for (int i = 0, count = GetNodeAttributeCount(); i < count; ++i)
    {
        OzmNodeAttribute* attribute = GetNodeAttributeByIndex(i);
        if (!attribute || attribute->GetAttributeType() != OzmNodeAttribute::eMesh) continue;
        OzmVector4 low;
        OzmVector4 high;
        bool global = false;
        if (!hooks->mMeshBox(*this, *attribute, time, low, high, global)) continue;
        if (!global && !haveMatrix)
        {
            // Once for all meshes: the global transform, the geometric
            // transform applied first.
            const OzmAMatrix geometric(GetGeometricTranslation(eSourcePivot), GetGeometricRotation(eSourcePivot),
                                       GetGeometricScaling(eSourcePivot));
            nodeMatrix = EvaluateGlobalTransform(time) * geometric;
            haveMatrix = true;
        }
        // A rotation can make any of the eight corners the outermost. A unit square turned 45
        // degrees about z moves (0,0) and (1,1) to x 0, while (1,0) and (0,1) land near 0.71 and
        // -0.71.
        for (int corner = 0; corner < 8; ++corner)
        {
            // Bits 0, 1 and 2 pick high or low for x, y and z: corner 5 takes high x, low y, high
            // z.
            OzmVector4 point((corner & 1) ? high[0] : low[0], (corner & 2) ? high[1] : low[1],
                             (corner & 4) ? high[2] : low[2], 1.0);
            if (!global) point = nodeMatrix.MultT(point);
            Widen(min, max, point, point);
        }
        any = true;
    }
    if (!any) return false;
    for (int axis = 0; axis < 4; ++axis) center[axis] = (min[axis] + max[axis]) / 2.0;
    return true;
}

// Without a node that passes the filter, the three outputs keep what the caller had in them; with
// one that has no box, they hold the inverted start values. Both cases return false.
bool OzmScene::ComputeBoundingBoxMinMaxCenter(OzmVector4& min, OzmVector4& max, OzmVector4& center, bool selected,
                                              const OzmTime& time)
{
    // Every member node, not a walk from the root.
    const int count = GetNodeCount();
    bool candidate = false;
    bool any = false;
    for (int i = 0; i < count; ++i)
    {
        OzmNode* node = GetNode(i);
        if (!node || (selected && !node->GetSelected()) || !node->Show.Get()) continue;
        if (!candidate)
        {
            const double m = std::numeric_limits<double>::max();
            center = OzmVector4(0.0, 0.0, 0.0, 0.0);
            min = OzmVector4(m, m, m, 0.0);
            max = OzmVector4(-m, -m, -m, 0.0);
            candidate = true;
        }
        OzmVector4 nodeMin;
        OzmVector4 nodeMax;
        OzmVector4 nodeCenter;
        // A node without a box must be left out here: Widen takes corners in either order, so its
        // inverted start values would stretch the scene's box to the full double range.
        if (!node->EvaluateGlobalBoundingBoxMinMaxCenter(nodeMin, nodeMax, nodeCenter, time)) continue;
        Widen(min, max, nodeMin, nodeMax);
        any = true;
    }
    if (!any) return false;
    for (int axis = 0; axis < 4; ++axis) center[axis] = (min[axis] + max[axis]) / 2.0;
    return true;
}
