// Alembic archives: any bytes open, or fail to open, and import, or fail
// to import, through the reader as the importer drives it, without
// crashing; the cache form of the archive answers channel queries for
// every object it found.

#include <cstdint>
#include <string>

#include "fileio/alembic/alembic_archive.h"
#include "fileio/alembic/alembic_reader.h"
#include "fuzz_input.h"
#include "fuzz_scratch.h"
#include "objects/manager.h"
#include "objects/status.h"
#include "scenegraph/scene.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static OzmFuzzScratch scratch;
    const std::string path = scratch.Path() + "/input.abc";
    OzmFuzzWriteFile(path, std::string(reinterpret_cast<const char*>(data), size));

    {
        OzmAlembicArchive archive;
        if (archive.Open(path.c_str()))
        {
            const OzmAbcFile& file = archive.File();
            for (size_t i = 1; i < file.Objects().size(); ++i)
            {
                int index = -1;
                const std::string name = file.Objects()[i].mFullName + "[P]";
                if (!archive.GetChannelIndex(name.c_str(), index)) continue;
                OzmString channel;
                archive.GetChannelName(index, channel);
                archive.GetChannelSampleCount(index);
                OzmTime start, end;
                archive.GetAnimationRange(index, start, end);
            }
        }
    }

    OzmManager* manager = OzmManager::Create();
    OzmScene* scene = OzmScene::Create(manager, "");
    OzmStatus status;
    {
        OzmReaderAlembic reader(*manager, 0, status);
        if (reader.FileOpen(path.c_str()))
        {
            const bool read = reader.Read(scene);
            OZM_FUZZ_CHECK(read, "an open archive imports");
            reader.FileClose();
        }
    }
    manager->Destroy();
    return 0;
}
