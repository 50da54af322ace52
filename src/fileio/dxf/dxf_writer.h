#pragma once
// OzmWriterDxf: exports the meshes of a scene as a DXF text file: one layer
// per mesh node (its colour from the node's last material, negative for a
// hidden node) and one polyface POLYLINE per mesh in world positions, with
// per-polygon or per-point colours where the mesh has them. Surfaces are
// written as their triangles. The scene is left as it was: triangulation
// works on temporary meshes and deformation on copies of the points, so
// exporting twice writes the same file.

#include "fileio/disk_file_writer.h"

class OzmWriterDxf : public OzmDiskFileWriter
{
public:
    using OzmDiskFileWriter::OzmDiskFileWriter;

    void GetWriteOptions() override {}
    bool PreprocessScene(OzmScene& scene) override;
    bool PostprocessScene(OzmScene& scene) override;

protected:
    bool WriteFrom(OzmScene& scene) override;
};
