// OBJ files with their material library through the OBJ reader, and the
// scene it builds back out through the OBJ writer. Any bytes read, or fail
// to read, without crashing or reading outside the file; a read that says
// it succeeded leaves no error, and what it built writes out.
//
// Input: the .obj text, then a NUL, then the text of "lib.mtl" beside it
// (the seeds name it with "mtllib lib.mtl").

#include <string>

#include "fileio/obj/obj_reader.h"
#include "fileio/obj/obj_writer.h"
#include "fuzz_input.h"
#include "fuzz_scratch.h"
#include "objects/manager.h"
#include "objects/status.h"
#include "objects/user_notification.h"
#include "scenegraph/scene.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static OzmFuzzScratch scratch;
    OzmFuzzInput input(data, size);
    const std::string obj = input.TakeText();
    const std::string library = input.TakeText();
    const std::string objPath = scratch.Path() + "/in.obj";
    OzmFuzzWriteFile(objPath, obj);
    OzmFuzzWriteFile(scratch.Path() + "/lib.mtl", library);

    OzmManager* manager = OzmManager::Create();
    OzmUserNotification::Create(manager, nullptr, "");
    OzmScene* scene = OzmScene::Create(manager, "");
    OzmStatus status;
    bool read = false;
    {
        OzmReaderObj reader(*manager, 0, status);
        OZM_FUZZ_CHECK(reader.FileOpen(objPath.c_str()), "the file did not open");
        read = reader.Read(scene);
        OZM_FUZZ_CHECK(!read || !status.Error(), status.GetErrorString());
        reader.FileClose();
    }
    if (read)
    {
        OzmStatus written;
        OzmWriterObj writer(*manager, 0, written);
        OZM_FUZZ_CHECK(writer.FileCreate((scratch.Path() + "/out.obj").c_str()), "the output did not open");
        OZM_FUZZ_CHECK(writer.Write(scene), written.GetErrorString());
        writer.FileClose();
    }
    manager->Destroy();
    return 0;
}
