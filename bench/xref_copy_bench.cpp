// The XRef copy processor gathering the files that objects reference: one
// object per file in a source folder, each with an XRef URL property naming
// its file relative to the folder (found through a search folder). A first
// run copies every file (ForceCopy); a second run over the same objects,
// without ForceCopy, finds the copies up to date and copies nothing.
//
// Usage: xref_copy_bench SOURCE_FOLDER OUTPUT_FOLDER COUNT
// The files are SOURCE_FOLDER/f0.bin .. f<COUNT-1>.bin (bench/xref_copy_bench.py
// makes them and times Python's shutil.copyfile on the same files beside it).
// Prints "first <seconds>" and "rerun <seconds>".

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "objects/collection.h"
#include "objects/manager.h"
#include "objects/xref_manager.h"
#include "scenegraph/processor_xref_copy.h"

namespace {
double Seconds(std::chrono::steady_clock::time_point start)
{
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}
}  // namespace

int main(int argc, char** argv)
{
    if (argc != 4)
    {
        std::fprintf(stderr, "usage: %s SOURCE_FOLDER OUTPUT_FOLDER COUNT\n", argv[0]);
        return 2;
    }
    const int count = std::atoi(argv[3]);
    OzmManager* manager = OzmManager::Create();
    manager->GetXRefManager()->AddProject("sources", argv[1]);
    OzmCollection* objects = OzmCollection::Create(manager, "objects");
    for (int i = 0; i < count; ++i)
    {
        OzmObject* object = OzmObject::Create(manager, "object");
        OzmProperty url = OzmProperty::Create(object, OzmXRefUrlDT, "File");
        const OzmString value(("f" + std::to_string(i) + ".bin").c_str());
        url.Set(&value, eOzmString);
        objects->AddMember(object);
    }
    OzmProcessorXRefCopy* processor = OzmProcessorXRefCopy::Create(manager, "copy");
    const OzmString output(argv[2]);
    processor->OutputDirectory.Set(&output, eOzmString);

    auto start = std::chrono::steady_clock::now();
    const bool first = processor->ProcessCollection(objects);
    const double firstSeconds = Seconds(start);

    const bool no = false;
    processor->ForceCopy.Set(&no, eOzmBool);
    start = std::chrono::steady_clock::now();
    const bool rerun = processor->ProcessCollection(objects);
    const double rerunSeconds = Seconds(start);

    std::printf("first %.6f\nrerun %.6f\n", firstSeconds, rerunSeconds);
    manager->Destroy();
    return first && rerun ? 0 : 1;
}
