// Message catalogues read from hostile XLIFF files: the file is written into
// a private temporary folder and read both as a table and through a
// catalogue, which must agree; every key the table holds translates.

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <unistd.h>

#include "base/hook_new.h"
#include "base/xliff_catalog.h"
#include "base/xliff_table.h"
#include "fuzz_input.h"
#include "fuzz_scratch.h"

namespace {
struct Owned
{
    explicit Owned(OzmXliffTable* table) : mTable(table) {}
    ~Owned() { OzmHookDelete(mTable); }
    OzmXliffTable* mTable;
};
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size > 65536) return 0;
    static OzmFuzzScratch scratch;
    OzmFuzzInput in(data, size);
    static const char* const kLanguages[] = {"en", "fr", "EN", "de-DE", ""};
    const char* language = kLanguages[in.TakeByte() % 5];
    const std::string probe = in.TakeText();
    const std::string file = in.TakeRest();

    const std::string path = scratch.Path() + "/msg-en.xlf";
    OzmFuzzWriteFile(path, file);

    Owned table(OzmXliffTable::LoadFile(language, path.c_str()));
    if (table.mTable)
    {
        table.mTable->Find(probe.c_str());
        table.mTable->Contains(probe.c_str());
        const char* translated = table.mTable->Translate(probe.c_str(), "default");
        OZM_FUZZ_CHECK(translated != nullptr, probe.c_str());
    }

    // A second file named after the probe text: the folder scan reads its
    // language from the name.
    const bool named = !probe.empty() && probe.size() < 200 && probe.find('/') == std::string::npos;
    const std::string namedPath = scratch.Path() + "/msg-" + probe + ".xlf";
    if (named) OzmFuzzWriteFile(namedPath, file);

    // The catalogue finds the same file as its "en" table.
    OzmXliffCatalog catalog;
    catalog.SetFolder(scratch.Path().c_str());
    catalog.SetPrefix("MSG");
    OzmXliffTable* current = catalog.GetCurrentTable();
    Owned english(OzmXliffTable::LoadFile("en", path.c_str()));
    OZM_FUZZ_CHECK((current != nullptr) == (english.mTable != nullptr), "catalogue and table disagree");
    if (current) OZM_FUZZ_CHECK(current->GetCount() == english.mTable->GetCount(), "entry counts differ");
    catalog.GetTable(language);
    // A language naming a path would read files outside the scratch folder.
    if (probe.find_first_of("/\\") == std::string::npos) catalog.GetTable(probe.c_str());
    catalog.Unload();
    if (named) std::remove(namedPath.c_str());
    return 0;
}
