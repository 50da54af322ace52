#pragma once
// Plain data tests on geometry that the converter runs before it evaluates
// NURBS data and the scene validator runs on loaded objects.

class OzmNurbs;
class OzmNurbsSurface;
class OzmNurbsCurve;

// Whether some of count values v has v - low, taken unsigned, at or above
// span (that is, lies outside [low, low + span)); false for none.
bool OzmAnyOutside(const int* values, int count, int low, unsigned span);
// True for a null array or a count of 0; false for a negative count;
// otherwise whether each of the first count values lies in [min, max].
bool OzmIndicesInRange(const int* values, int count, int min, int max);

// Orders in 1..24, knot counts that fit the control points, and knot
// vectors present. The surface test also wants the grid inside the control
// points and knots that never decrease nor repeat more than the order.
bool OzmNurbsDataConsistent(const OzmNurbs* nurbs);
bool OzmNurbsSurfaceDataConsistent(const OzmNurbsSurface* surface);
bool OzmNurbsCurveDataConsistent(const OzmNurbsCurve* curve);
