#pragma once
// OzmReaderDxf: imports the 3D faces of a DXF text file: 3DFACE entities,
// polyface POLYLINEs and INSERTs of blocks holding them, with colour
// materials from the colour indexes and layer colours. The option
// "Import|AdvOptGrp|Dxf|ObjectDerivation" groups the faces into one node
// per layer (0), per entity (1) or per block (2). DXF's z-up positions
// (x, y, z) become (x, z, -y); with the reference node on, a node
// "Ozm_Root" turned 90 degrees about x turns them back.
//
// Each Read starts from the file's start with nothing kept from an earlier
// one. What is skipped (a face pointing outside its vertices, a block that
// inserts itself) is told to the manager's user notification.

#include "fileio/disk_file_reader.h"

class OzmReaderDxf : public OzmDiskFileReader
{
public:
    using OzmDiskFileReader::OzmDiskFileReader;

    bool GetReadOptions(bool /*parseFileAsNeeded*/ = true) override { return true; }

protected:
    bool ReadInto(OzmScene& scene) override;
};
