#pragma once
// OzmWriterObj: exports the meshes of a scene as a Wavefront OBJ file, in
// world coordinates, one group per mesh node, with an MTL material library
// beside it when some mesh has a material, and a copy of each material's
// diffuse texture file. The scene is left as it was:
// triangulation works on a temporary mesh and deformation on copies of the
// points and normals, so exporting twice writes the same file.

#include <cstdio>
#include <string>

#include "base/disk_file.h"
#include "base/ozm_string.h"
#include "fileio/disk_file_writer.h"

class OzmUserNotification;

class OzmWriterObj : public OzmDiskFileWriter
{
public:
    using OzmDiskFileWriter::OzmDiskFileWriter;

    // The material library follows its OBJ file.
    bool FileClose() override;
    void GetWriteOptions() override {}
    bool PreprocessScene(OzmScene& scene) override;
    bool PostprocessScene(OzmScene& scene) override;

protected:
    bool WriteFrom(OzmScene& scene) override;

private:
    // Written beside mFile and committed with it.
    OzmDiskFile mMtlFile;
};

// The library's path for an .obj path: the file name lower-cased with its
// extension (any case) replaced by ".mtl", in the .obj file's folder as it
// is written.
OzmString OzmObjLibraryPath(const char* objPath);

// Copies the texture file at source into folder under its own file name
// (characters a library record cannot hold made '_'): only a regular file,
// written beside the target and renamed at the end, never over an entry
// already there (which counts as done). Problems are told to notification
// when there is one; false when nothing was copied.
bool OzmObjCopyTextureFile(const char* folder, const char* source, OzmUserNotification* notification);
// The same with the source already open at in (null when it could not be
// opened), which is closed here.
bool OzmObjCopyOpenTexture(const char* folder, const char* source, FILE* in, OzmUserNotification* notification);
