#pragma once
// OzmWriterCollada: writes a scene as a Collada 1.4.1 document (".dae"):
// the node tree with its transforms, meshes with their layers, materials
// with their effects and images, skin and morph controllers. The scene is
// only read: names become ids on the way, triangulation works on temporary
// meshes, and nothing is moved or renamed, so two exports of one scene
// write the same file but for its time stamps.
//
// The document goes to a file beside the target, which replaces the target
// only once it is whole; a failed write leaves the old file.

#include "base/disk_file.h"
#include "fileio/reader.h"
#include "fileio/writer.h"

class OzmExporter;

class OzmWriterCollada : public OzmWriter
{
public:
    OzmWriterCollada(OzmManager& manager, int pluginId, OzmStatus& status);
    ~OzmWriterCollada() override;

    using OzmWriter::FileCreate;
    bool FileCreate(const char* fileName) override;
    bool FileClose() override;
    bool IsFileOpen() override { return mFile.IsOpen(); }
    void GetWriteOptions() override {}
    bool Write(OzmDocument* document) override;
    bool PreprocessScene(OzmScene& scene) override;
    bool PostprocessScene(OzmScene& scene) override;

private:
    OzmDiskFile mFile;
};

OzmWriter* OzmCreateColladaWriter(OzmManager& manager, OzmExporter* exporter, int subFormat, int formatId);
void* OzmColladaWriterInfo(OzmReader::EInfoRequest request, int index);
