#pragma once
// OzmWriterDxf: exports the meshes of a scene as a DXF text file: one layer
// per mesh node (its colour from the node's last material, negative for a
// hidden node) and one polyface POLYLINE per mesh in world positions, with
// per-polygon or per-point colours where the mesh has them. Surfaces are
// written as their triangles. The scene is left as it was: triangulation
// works on temporary meshes and deformation on copies of the points, so
// exporting twice writes the same file.

#include "base/disk_file.h"
#include "base/ozm_string.h"
#include "fileio/reader.h"
#include "fileio/writer.h"

class OzmExporter;

class OzmWriterDxf : public OzmWriter
{
public:
    OzmWriterDxf(OzmManager& manager, int pluginId, OzmStatus& status);
    ~OzmWriterDxf() override;

    using OzmWriter::FileCreate;
    bool FileCreate(const char* fileName) override;
    bool FileClose() override;
    bool IsFileOpen() override;
    void GetWriteOptions() override {}
    bool Write(OzmDocument* document) override;
    bool PreprocessScene(OzmScene& scene) override;
    bool PostprocessScene(OzmScene& scene) override;

private:
    OzmDiskFile mFile;
    OzmString mFileName;
};

OzmWriter* OzmCreateDxfWriter(OzmManager& manager, OzmExporter* exporter, int subFormat, int formatId);
void* OzmDxfWriterInfo(OzmReader::EInfoRequest request, int index);
