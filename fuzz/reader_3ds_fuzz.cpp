// .3ds files through the 3ds reader into a scene. Any bytes read, or fail
// to read, without crashing or reading outside the file; a read that says
// it succeeded leaves no error, and every read, good or bad, leaves the
// toolkit with no error pending and the file closed.
//
// Input: the file's bytes.

#include <string>

#include "fileio/3ds/3dsftk/ftk3ds.h"
#include "fileio/3ds/reader_3ds.h"
#include "fuzz_input.h"
#include "fuzz_scratch.h"
#include "objects/manager.h"
#include "objects/status.h"
#include "scenegraph/scene.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static OzmFuzzScratch scratch;
    const std::string path = scratch.Path() + "/in.3ds";
    OzmFuzzWriteFile(path, std::string(reinterpret_cast<const char*>(data), size));

    OzmManager* manager = OzmManager::Create();
    OzmScene* scene = OzmScene::Create(manager, "");
    OzmStatus status;
    {
        OzmReader3ds reader(*manager, 0, status);
        OZM_FUZZ_CHECK(reader.FileOpen(path.c_str()), "the file did not open");
        const bool read = reader.Read(scene);
        OZM_FUZZ_CHECK(!read || !status.Error(), status.GetErrorString());
        reader.FileClose();
    }
    {
        Ftk3dsLock lock;
        OZM_FUZZ_CHECK(!Ftk3dsErrorPending(), "a toolkit error left pending");
        OZM_FUZZ_CHECK(Ftk3dsFindOpenFile(path.c_str()) == nullptr, "the file left open");
    }
    manager->Destroy();
    return 0;
}
