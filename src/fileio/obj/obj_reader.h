#pragma once
// OzmReaderObj: imports a Wavefront OBJ file. Each face group becomes one
// node with one mesh (positions, texture coordinates, normals, smoothing
// groups and per-polygon materials from the MTL libraries the file names);
// each rational B-spline surface becomes a node with a NURBS surface.
// Anything else is told to the manager's user notification and skipped.
//
// Every Read starts from the file's start with nothing kept from an
// earlier one.

#include "base/disk_file.h"
#include "base/ozm_string.h"
#include "fileio/reader.h"

class OzmImporter;

class OzmReaderObj : public OzmReader
{
public:
    OzmReaderObj(OzmManager& manager, int pluginId, OzmStatus& status);
    ~OzmReaderObj() override;

    using OzmReader::FileOpen;
    bool FileOpen(const char* fileName) override;
    bool FileClose() override;
    bool IsFileOpen() override;
    bool GetReadOptions(bool /*parseFileAsNeeded*/ = true) override { return true; }
    bool Read(OzmDocument* document) override;

private:
    OzmDiskFile mFile;
    OzmString mFileName;
};

OzmReader* OzmCreateObjReader(OzmManager& manager, OzmImporter* importer, int subFormat, int formatId);
void* OzmObjReaderInfo(OzmReader::EInfoRequest request, int index);
