// Whole native scene files through the version-7 reader: any bytes open, or
// fail to open, and read, or fail to read, into a scene without crashing,
// reading outside the file or reporting a failed read as a success.

#include <cstdlib>
#include <cstring>

#include "base/user_stream.h"
#include "bytes_stream.h"
#include "fuzz_scratch.h"
#include "fileio/native/v7/reader_ozm7.h"
#include "objects/manager.h"
#include "objects/status.h"
#include "scenegraph/scene.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    // Embedded media go to a folder of this target's own, emptied each time.
    static OzmFuzzScratch scratch;
    const std::string media = scratch.Path() + "/media";
    std::error_code ignored;
    std::filesystem::remove_all(media, ignored);
    OzmManager* manager = OzmManager::Create();
    OzmScene* scene = OzmScene::Create(manager, "");
    OzmStatus status;
    {
        OzmFuzzBytesStream stream(data, size);
        OzmReaderOzm7 reader(*manager, nullptr, 0, status);
        if (reader.FileOpen(&stream, nullptr))
        {
            reader.SetEmbeddingExtractionFolder(media.c_str());
            bool read = reader.Read(scene);
            // A read that says it succeeded leaves no error behind.
            if (read && status.Error()) std::abort();
            reader.FileClose();
        }
    }
    manager->Destroy();
    return 0;
}
