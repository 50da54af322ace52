#pragma once
// OzmReaderObj: imports a Wavefront OBJ file. Each face group becomes one
// node with one mesh (positions, texture coordinates, normals, smoothing
// groups and per-polygon materials from the MTL libraries the file names);
// each rational B-spline surface becomes a node with a NURBS surface.
// Anything else is told to the manager's user notification and skipped.
//
// Every Read starts from the file's start with nothing kept from an
// earlier one.

#include "fileio/disk_file_reader.h"

class OzmReaderObj : public OzmDiskFileReader
{
public:
    using OzmDiskFileReader::OzmDiskFileReader;

    bool GetReadOptions(bool /*parseFileAsNeeded*/ = true) override { return true; }

protected:
    bool ReadInto(OzmScene& scene) override;
};
