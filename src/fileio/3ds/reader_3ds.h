#pragma once
// OzmReader3ds: imports a .3ds scene through the 3DS file toolkit: Phong
// materials with their texture maps, meshes split by smoothing groups,
// omni and spot lights, cameras with their targets, and the keyframer's
// hierarchy with its tracks as TCB curves in "Take 001". The file's z-up
// positions (x, y, z) become (x, z, -y).
//
// The toolkit's state is process-wide: Read holds its lock from the first
// toolkit call to the last, and every exit releases what it made. The
// scene is built from the records after the lock is let go.

#include <memory>

#include "base/ozm_string.h"
#include "fileio/reader.h"

class OzmReader3ds : public OzmReader
{
public:
    OzmReader3ds(OzmManager& manager, int pluginId, OzmStatus& status);
    ~OzmReader3ds() override;

    using OzmReader::FileOpen;
    bool FileOpen(const char* fileName) override;
    bool FileClose() override;
    bool IsFileOpen() override;
    bool GetReadOptions(bool /*parseFileAsNeeded*/ = true) override { return true; }

    // What one read gathered from the file, kept until the next read or
    // the reader's end.
    struct Records;

protected:
    bool ReadInto(OzmScene& scene) override;

private:
    OzmString mFileName;
    bool mOpen = false;
    std::unique_ptr<Records> mRecords;
};
