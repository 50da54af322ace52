#include "animation/deformed_bounding_box.h"

#include "animation/control_point_evaluator.h"
#include "geometry/geometry.h"
#include "scenegraph/bounding_box_hooks.h"
#include "scenegraph/node.h"

namespace {
// What the geometry layer installed: the stored box of a mesh.
OzmBoundingBoxHooks sStored = {};

// At a finite time a mesh with blend-shape targets or skins gives the box
// of its deformed points; a skin leaves them in global coordinates.
bool DeformedMeshBox(OzmNode& node, OzmNodeAttribute& attribute, OzmTime time, OzmVector4& min, OzmVector4& max,
                     bool& global)
{
    if (!sStored.mMeshBox || !sStored.mMeshBox(node, attribute, time, min, max, global)) return false;
    if (time == OZMSDK_TIME_INFINITE) return true;
    OzmVector4 low, high;
    bool skinned = false;
    if (OzmDeformedControlPointBox(&node, OzmCast<OzmGeometry>(&attribute), time, low, high, skinned))
    {
        min = low;
        max = high;
        global = skinned;
    }
    return true;
}

const OzmBoundingBoxHooks kHooks = {&DeformedMeshBox};
}  // namespace

void OzmInstallDeformedBoxHooks()
{
    const OzmBoundingBoxHooks* stored = OzmGetBoundingBoxHooks();
    sStored = stored ? *stored : OzmBoundingBoxHooks{};
    OzmSetBoundingBoxHooks(&kHooks);
}

void OzmRemoveDeformedBoxHooks()
{
    OzmSetBoundingBoxHooks(sStored.mMeshBox ? &sStored : nullptr);
    sStored = {};
}
