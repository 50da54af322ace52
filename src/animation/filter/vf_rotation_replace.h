#pragma once

// Shared steps of the rotation filters: range replacement of rotation
// channels through temporary curve-node trees, so that Euler channels carry
// whole turns (and the flipped triple) across the span's ends and
// quaternion channels keep their lengths, and the path measure.

#include "base/ozm_time.h"

class VFCurve;
class VFCurveNode;

// Node kinds the rotation filters tell apart.
enum VFRotationKind : int
{
    eRotationKindCurves = 0,
    eRotationKindEuler = 2,
    eRotationKindQuaternion = 4
};

// The keys of sources over [start, stop] replace those of targets: for the
// Euler kind (3 curves, rotation order order) with the end offsets, for the
// quaternion kind (4 curves) scaled to the targets' lengths at the ends,
// otherwise plainly per curve. Exact range off, boundary keys on.
void VFRotationReplaceKeys(VFCurve** targets, VFCurve** sources, int count, int kind, int order, OzmTime start,
                           OzmTime stop);

// The angle between the rotations of r and v (XYZ Euler, degrees) squared,
// over their squared distance; 100 for triples that are (nearly) equal.
double VFRotationPathMeasure(const double* r, const double* v);

// The curves of a rotation node's children "X", "Y" and "Z", found by name
// whatever their order; false when a child or its curve is missing.
bool VFRotationChildCurves(VFCurveNode* node, VFCurve* curves[3]);
