// Saving a scene with the writer of one native version, form and record
// width, for the tests that read such files back through the importer.
#pragma once

#include <string>

#include "native_file_fixture.h"

namespace native_test {

// version is the writer's (5, 6 or 7), mode its binary, ASCII or encrypted
// form (version 5 has one); exportVersion, when not empty, the version 7
// writer's file version.
inline bool SaveInVersion(World& world, const std::string& path, int version, int mode, const char* exportVersion,
                          OzmStatus& status)
{
    OzmManager& manager = *world.manager;
    if (version == 5)
    {
        OzmWriterOzm5 writer(manager, nullptr, 0, status);
        return WriteWith(writer, world, path, nullptr);
    }
    if (version == 6)
    {
        OzmWriterOzm6 writer(manager, nullptr, mode, 3, status);
        return WriteWith(writer, world, path, nullptr);
    }
    OzmWriterOzm7 writer(manager, nullptr, mode, 0, status);
    writer.SetFileExportVersion(OzmString(exportVersion));
    return WriteWith(writer, world, path, nullptr);
}

}  // namespace native_test
