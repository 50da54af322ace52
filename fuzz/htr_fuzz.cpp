// HTR files through the reader, and a scene read whole back out through the
// writer. Any bytes read, or fail to read, without crashing or reading
// outside the file; a read that says it succeeded leaves no error.

#include <string>

#include "fileio/io_settings.h"
#include "fileio/motion/htr_reader.h"
#include "fileio/motion/htr_writer.h"
#include "fuzz_input.h"
#include "fuzz_scratch.h"
#include "objects/manager.h"
#include "objects/status.h"
#include "scenegraph/node.h"
#include "scenegraph/scene.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static OzmFuzzScratch scratch;
    OzmFuzzInput input(data, size);
    const std::string path = scratch.Path() + "/in.htr";
    const std::string out = scratch.Path() + "/out.htr";
    OzmFuzzWriteFile(path, input.TakeText());

    OzmManager* manager = OzmManager::Create();
    OzmIOSettings* settings = OzmIOSettings::Create(manager, "");
    OzmScene* scene = OzmScene::Create(manager, "");
    OzmStatus status;
    bool read = false;
    {
        OzmReaderHtr reader(*manager, 0, status);
        reader.SetIOSettings(settings);
        OZM_FUZZ_CHECK(reader.FileOpen(path.c_str()), "the file did not open");
        reader.GetReadOptions(true);
        status.Clear();
        read = reader.Read(scene);
        OZM_FUZZ_CHECK(!read || !status.Error(), status.GetErrorString());
        reader.FileClose();
    }
    // A scene read whole is a segment tree the writer takes, a few frames of
    // it, from global positions so the rest pose is looked up too.
    OzmNode* reference = scene->GetRootNode()->GetChildCount() == 1 ? scene->GetRootNode()->GetChild(0) : nullptr;
    if (read && reference && reference->GetChildCount() == 1)
    {
        reference->GetChild(0)->SetSelected(true);
        settings->SetIntProp("Export|AdvOptGrp|FileFormat|Motion_Base|MotionFrameCount", 3);
        settings->SetBoolProp("Export|AdvOptGrp|FileFormat|Motion_Base|MotionFromGlobalPosition", true);
        status.Clear();
        OzmWriterHtr writer(*manager, 0, status);
        writer.SetIOSettings(settings);
        OZM_FUZZ_CHECK(writer.FileCreate(out.c_str()), "the output did not open");
        const bool written = writer.Write(scene);
        OZM_FUZZ_CHECK(!written || !status.Error(), status.GetErrorString());
        writer.FileClose();
    }
    manager->Destroy();
    return 0;
}
