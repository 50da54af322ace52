#pragma once
// Meshes written in their deformed shape, for the writers that flatten a
// scene into plain geometry: target shapes first, then the
// geometry's first skin. Both work on an array the caller owns, one point
// per control point of the geometry, never on the geometry itself, so the
// scene stays as it was.

#include "base/amatrix.h"
#include "base/vector4.h"

class OzmGeometry;
class OzmNode;

// The global matrix of a node "now": the writers differ in how they get it.
typedef OzmAMatrix (*OzmGlobalMatrixFunc)(const OzmNode& node);

// The node's global transform at the infinite time.
OzmAMatrix OzmEvaluatedGlobalMatrix(const OzmNode& node);
// The product of the local matrices from the node up to its root (parent
// × child), each from the node's local translation, rotation and scaling
// alone: no pivots, no pre- or post-rotation.
OzmAMatrix OzmLocalChainGlobalMatrix(const OzmNode& node);

// Adds the offsets of the active target shapes of every blend-shape
// channel to points (count entries). A channel's percentage x picks its
// target shapes by their full weights q (ascending): up to q[0] the base
// and target 0 blend by x / q[0]; between q[i] and q[i + 1] the two
// targets blend linearly; past the last weight the last target is whole.
// Offsets are taken from the input points, so channels add up. A target
// shorter than the points moves only the points it has.
void OzmApplyBlendShapes(const OzmGeometry& geometry, OzmVector4* points, int count);

// Moves points by the first skin of the geometry. meshGlobal is the mesh
// node's global matrix; global gives the link nodes' matrices. Control
// points a cluster names outside 0..count-1 are ignored.
void OzmApplySkinDeformation(const OzmGeometry& geometry, const OzmAMatrix& meshGlobal, OzmGlobalMatrixFunc global,
                             OzmVector4* points, int count);

// Element-wise helpers of the skinning sum.
void OzmMatrixAdd(OzmAMatrix& a, const OzmAMatrix& b);
void OzmMatrixAddToDiagonal(OzmAMatrix& m, double x);
void OzmMatrixScale(OzmAMatrix& m, double x);
