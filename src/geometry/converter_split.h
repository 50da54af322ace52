#pragma once
// Cutting a mesh whose polygons use several materials into one mesh per
// material (the converter's SplitMeshPerMaterial and its scene form).

class OzmGeometryConverter;
class OzmMesh;
class OzmScene;

bool OzmSplitMeshPerMaterial(OzmGeometryConverter& converter, OzmMesh* mesh, bool replace);
bool OzmSplitMeshesPerMaterial(OzmGeometryConverter& converter, OzmScene* scene, bool replace);
