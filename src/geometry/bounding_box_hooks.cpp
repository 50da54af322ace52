#include "geometry/bounding_box_hooks.h"

#include "geometry/mesh.h"
#include "scenegraph/bounding_box_hooks.h"
#include "scenegraph/node.h"

namespace {
// The mesh's stored box, brought up to date while its content is loaded.
bool MeshBox(OzmNode&, OzmNodeAttribute& attribute, OzmTime, OzmVector4& min, OzmVector4& max, bool& global)
{
    if (!attribute.Is(OzmMesh::ClassId)) return false;
    auto& mesh = static_cast<OzmMesh&>(attribute);
    if (mesh.ContentIsLoaded() && mesh.GetControlPointsCount() <= 0) return false;
    // The stored box; at a finite time the animation layer puts a deformed
    // mesh's deformed box in its place (animation/deformed_bounding_box.h).
    mesh.ComputeBBox();
    const OzmDouble3 low = mesh.BBoxMin.Get();
    const OzmDouble3 high = mesh.BBoxMax.Get();
    min = OzmVector4(low[0], low[1], low[2], 0.0);
    max = OzmVector4(high[0], high[1], high[2], 0.0);
    global = false;
    return true;
}

const OzmBoundingBoxHooks kHooks = {&MeshBox};
}  // namespace

void OzmInstallBoundingBoxHooks()
{
    OzmSetBoundingBoxHooks(&kHooks);
}

void OzmRemoveBoundingBoxHooks()
{
    OzmSetBoundingBoxHooks(nullptr);
}
