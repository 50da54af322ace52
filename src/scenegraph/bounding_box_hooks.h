#pragma once
// The geometry layer gives the scene graph the boxes of a node's meshes
// through these, installed once at start-up; without them no node has a
// box.

#include "base/ozm_time.h"

class OzmNode;
class OzmNodeAttribute;
class OzmVector4;

struct OzmBoundingBoxHooks
{
    // The box of attribute, one of node's mesh attributes, at time: false
    // when the mesh gives none. global is set when the box is already in
    // global space, so the node's matrix does not apply.
    bool (*mMeshBox)(OzmNode& node, OzmNodeAttribute& attribute, OzmTime time, OzmVector4& min, OzmVector4& max,
                     bool& global);
};
// Null removes them. Process-wide.
void OzmSetBoundingBoxHooks(const OzmBoundingBoxHooks* hooks);
const OzmBoundingBoxHooks* OzmGetBoundingBoxHooks();
