#pragma once
// The geometry of version-5 model records: a mesh's, NURBS surface's or
// patch's fields inline in its node's record, with the materials, textures,
// "Link" clusters and "Shape" targets nested in it (bodies in
// mesh_fields.cpp and surface_fields.cpp).

#include "fileio/native/records/record_families.h"

class OzmGeometry;
class OzmMesh;
class OzmNode;
class OzmNurbs;
class OzmPatch;

namespace OzmVersion5Records {
// Nothing for a geometry without control points. A surface that asks for
// flipping is written through a flipped copy, with node's material count.
void WriteMesh(OzmRecordWriter& writer, OzmMesh& mesh);
void WriteNurbs(OzmRecordWriter& writer, OzmNurbs& nurbs, OzmNode& node);
void WritePatch(OzmRecordWriter& writer, OzmPatch& patch);
// The node's materials, the diffuse textures, links, shapes and the
// further textured layers; node may be null (no materials).
void WriteGeometryObjects(OzmRecordWriter& writer, OzmGeometry& geometry, OzmNode* node);

// The reader's GetRecordTextures holds the model's textures these read.
// The mesh fields; false (the mesh is not attached) when an index names no
// item of its array or a block failed.
bool ReadMesh(OzmRecordReader& reader, OzmMesh& mesh);
// False when the surface's data did not fit.
bool ReadNurbs(OzmRecordReader& reader, OzmNurbs& nurbs);
void ReadPatch(OzmRecordReader& reader, OzmPatch& patch);
// The "Link" clusters and embedded "Shape" targets of a geometry, and in
// the legacy layout its nested materials, textures and layers; false when
// an index named no control point.
bool ReadGeometryObjects(OzmRecordReader& reader, OzmGeometry& geometry);
// A geometry that is not kept takes its deformers, targets, materials and
// the model's textures along, so none stays in the scene.
void DiscardGeometryObjects(OzmRecordReader& reader, OzmGeometry& geometry);
}  // namespace OzmVersion5Records
