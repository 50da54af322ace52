#pragma once
// Helpers of the node transform model that evaluators share with the node
// (the node's own pivot-set and evaluation operations are OzmNode methods,
// defined in node_transform.cpp).

#include "base/amatrix.h"
#include "base/transform.h"

class OzmAnimEvaluator;
class OzmNode;

// A copy of the node's transform record with the pivot set's rotation
// order, rotation-space flag, offsets, pivots and pre- and post-rotation in
// place of the record's (the record itself is what the source set holds).
void OzmNodeTransformForPivotSet(const OzmNode& node, int set, OzmTransform& out);
// The basis matrix of the axis system of the node's scene; false when the
// node is in no scene or the scene has no global settings.
bool OzmNodeSceneBasis(const OzmNode& node, OzmAMatrix& basis);

// Makes the scenes' evaluators classic evaluators and lets them reset and
// flush through the scene; installed once the evaluator classes are
// registered, removed with them.
void OzmInstallSceneEvaluatorHooks();
void OzmRemoveSceneEvaluatorHooks();

// What the node's pivot operations ask of the geometry layer, which sits
// above the scene graph; installed at start-up. Without them a node's
// geometry keeps its pivot matrix.
struct OzmNodeGeometryHooks
{
    // Sets the pivot matrix of the node's geometry, when it has one, to the
    // identity.
    void (*mResetGeometryPivot)(OzmNode& node);
};
// Null removes them. Process-wide.
void OzmSetNodeGeometryHooks(const OzmNodeGeometryHooks* hooks);

// What the node's property synchronisation asks of the animation layer;
// installed at start-up. Without them no curve node follows
// "QuaternionInterpolate".
struct OzmNodeAnimationHooks
{
    // Gives kind as rotation interpolation to the curve node on the node's
    // "Lcl Rotation" in each animation stack of its scene that has one
    // (none is created).
    void (*mSetRotationInterpolation)(OzmNode& node, int kind);
};
// Null removes them. Process-wide.
void OzmSetNodeAnimationHooks(const OzmNodeAnimationHooks* hooks);
