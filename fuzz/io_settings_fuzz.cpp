// IO settings presets read from hostile XML: the file is written into a
// private temporary folder and applied to one settings tree. Reading never
// creates or removes an option, and the tree it leaves always writes a
// preset that reads back.

#include <cstdio>
#include <filesystem>
#include <string>
#include <unistd.h>

#include "fileio/io_settings.h"
#include "fuzz_input.h"
#include "fuzz_scratch.h"
#include "objects/manager.h"

namespace {
int CountOptions(const OzmIOSettings& settings)
{
    int count = 0;
    const OzmProperty root = settings.RootProperty;
    for (OzmProperty option = root.GetFirstDescendent(); option.IsValid(); option = root.GetNextDescendent(option))
        ++count;
    return count;
}

// One manager and tree for the whole run: presets pile up on it.
struct Tree
{
    Tree() : mManager(OzmManager::Create()), mSettings(OzmIOSettings::Create(mManager, "IOSRoot")) {}
    ~Tree() { mManager->Destroy(); }
    OzmManager* mManager;
    OzmIOSettings* mSettings;
};
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size > 65536) return 0;
    static OzmFuzzScratch scratch;
    static Tree tree;
    OzmFuzzInput in(data, size);
    const std::string preset = in.TakeRest();
    const std::string path = scratch.Path() + "/preset.xml";
    OzmFuzzWriteFile(path, preset);

    const int before = CountOptions(*tree.mSettings);
    tree.mSettings->ReadXMLFile(path.c_str());
    OZM_FUZZ_CHECK(CountOptions(*tree.mSettings) == before, "reading changed the option count");

    const std::string written = scratch.Path() + "/written.xml";
    OZM_FUZZ_CHECK(tree.mSettings->WriteXMLFile(written.c_str()), "writing failed");
    OZM_FUZZ_CHECK(tree.mSettings->ReadXMLFile(written.c_str()), "a written preset does not read back");
    OZM_FUZZ_CHECK(CountOptions(*tree.mSettings) == before, "reading back changed the option count");
    return 0;
}
