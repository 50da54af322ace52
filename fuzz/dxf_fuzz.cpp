// DXF text through the DXF reader in each of its three groupings, and the
// scene it builds back out through the DXF writer. Any bytes read, or fail
// to read, without crashing or reading outside the file; a read that says
// it succeeded leaves no error, and what it built writes out.
//
// Input: the first byte picks the grouping (by layer, entity or block) and
// welding; the rest is the file.

#include <string>

#include "fileio/dxf/dxf_reader.h"
#include "fileio/dxf/dxf_writer.h"
#include "fileio/io_settings.h"
#include "fuzz_input.h"
#include "fuzz_scratch.h"
#include "objects/manager.h"
#include "objects/status.h"
#include "objects/user_notification.h"
#include "scenegraph/scene.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static OzmFuzzScratch scratch;
    const int choice = size > 0 ? data[0] : 0;
    const std::string text = size > 0 ? std::string(reinterpret_cast<const char*>(data) + 1, size - 1) : "";
    const std::string path = scratch.Path() + "/in.dxf";
    OzmFuzzWriteFile(path, text);

    OzmManager* manager = OzmManager::Create();
    OzmUserNotification::Create(manager, nullptr, "");
    OzmIOSettings* settings = OzmIOSettings::Create(manager, "settings");
    settings->SetEnumProp("Import|AdvOptGrp|Dxf|ObjectDerivation", choice % 3);
    settings->SetBoolProp("Import|AdvOptGrp|Dxf|WeldVertices", (choice & 4) == 0);
    OzmScene* scene = OzmScene::Create(manager, "");
    OzmStatus status;
    bool read = false;
    {
        OzmReaderDxf reader(*manager, 0, status);
        reader.SetIOSettings(settings);
        OZM_FUZZ_CHECK(reader.FileOpen(path.c_str()), "the file did not open");
        read = reader.Read(scene);
        OZM_FUZZ_CHECK(!read || !status.Error(), status.GetErrorString());
        reader.FileClose();
    }
    if (read)
    {
        OzmStatus written;
        OzmWriterDxf writer(*manager, 0, written);
        OZM_FUZZ_CHECK(writer.FileCreate((scratch.Path() + "/out.dxf").c_str()), "the output did not open");
        OZM_FUZZ_CHECK(writer.Write(scene), written.GetErrorString());
        writer.FileClose();
    }
    manager->Destroy();
    return 0;
}
