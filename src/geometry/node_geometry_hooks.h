#pragma once
// What the scene graph asks of the geometry layer about a node's geometry:
// the reset of its pivot matrix when a node's pivot set is reset, and the
// skin clusters a bind pose must hold. Installed once at start-up.

class OzmGeometry;
class OzmNode;

// The node's default attribute when it is a geometry kind (mesh, NURBS,
// patch, curve, trimmed surface, boundary, NURBS surface, subdivision or
// line) of a geometry class; null otherwise.
OzmGeometry* OzmNodeGeometry(const OzmNode& node);

void OzmInstallNodeGeometryHooks();
void OzmRemoveNodeGeometryHooks();
