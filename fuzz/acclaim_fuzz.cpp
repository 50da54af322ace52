// ASF skeletons and AMC motions through their readers: the skeleton
// imported first, then the motion onto the skeleton the settings hold. Any
// bytes read, or fail to read, without crashing or reading outside the
// file; a read that says it succeeded leaves no error.
//
// Input: the .asf text, then a NUL, then the .amc text.

#include <string>

#include "fileio/io_settings.h"
#include "fileio/motion/asf_amc_readers.h"
#include "fuzz_input.h"
#include "fuzz_scratch.h"
#include "objects/manager.h"
#include "objects/status.h"
#include "scenegraph/scene.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static OzmFuzzScratch scratch;
    OzmFuzzInput input(data, size);
    const std::string asfPath = scratch.Path() + "/in.asf";
    const std::string amcPath = scratch.Path() + "/in.amc";
    OzmFuzzWriteFile(asfPath, input.TakeText());
    OzmFuzzWriteFile(amcPath, input.TakeText());

    OzmManager* manager = OzmManager::Create();
    OzmIOSettings* settings = OzmIOSettings::Create(manager, "");
    OzmScene* scene = OzmScene::Create(manager, "");
    OzmStatus status;
    {
        OzmReaderAsf reader(*manager, 0, status);
        reader.SetIOSettings(settings);
        OZM_FUZZ_CHECK(reader.FileOpen(asfPath.c_str()), "the skeleton did not open");
        const bool read = reader.Read(scene);
        OZM_FUZZ_CHECK(!read || !status.Error(), status.GetErrorString());
        reader.FileClose();
    }
    status.Clear();
    {
        OzmReaderAmc reader(*manager, 0, status);
        reader.SetIOSettings(settings);
        OZM_FUZZ_CHECK(reader.FileOpen(amcPath.c_str()), "the motion did not open");
        const bool read = reader.Read(scene);
        OZM_FUZZ_CHECK(!read || !status.Error(), status.GetErrorString());
        reader.FileClose();
    }
    manager->Destroy();
    return 0;
}
