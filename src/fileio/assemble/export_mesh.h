#pragma once
// Meshes made for export: writers of formats that hold only polygons or
// only triangles write a temporary mesh in place of what the scene holds,
// so that the scene stays as it was. The caller destroys what these
// return.

class OzmManager;
class OzmMesh;
class OzmNodeAttribute;

// source's polygons as triangles in a new mesh: null when there is nothing
// to do (no polygons, or triangles only) and when the triangulation fails,
// which failed (when given) then tells apart.
OzmMesh* OzmTriangulateForExport(OzmManager& manager, OzmMesh& source, bool* failed = nullptr);

// A NURBS, NURBS surface or patch sampled into the triangles of a new
// mesh: null for any other attribute and when sampling fails.
OzmMesh* OzmSurfaceMeshForExport(OzmManager& manager, OzmNodeAttribute& attribute);
