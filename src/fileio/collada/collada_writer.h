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

#include "fileio/disk_file_writer.h"

class OzmWriterCollada : public OzmDiskFileWriter
{
public:
    using OzmDiskFileWriter::OzmDiskFileWriter;

    using OzmDiskFileWriter::FileCreate;
    // Ends a file still open first; an empty name fails with "File not
    // opened".
    bool FileCreate(const char* fileName) override;
    void GetWriteOptions() override {}
    bool PreprocessScene(OzmScene& scene) override;
    bool PostprocessScene(OzmScene& scene) override;

protected:
    bool WriteFrom(OzmScene& scene) override;
};
