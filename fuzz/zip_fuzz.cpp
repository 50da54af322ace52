// Zip archives through the zip reader, as the importer drives it: any bytes
// extract, or are refused, and the content found imports, or fails to,
// without crashing. Whatever the layout of the archive (names that climb
// out, links, entries sharing bytes, sizes that lie), every byte lands in
// the private folder the reader makes, as a plain file or folder, never
// more bytes in all than the reader's limits allow an archive of that size,
// and nothing is left behind when the archive is refused.

#include <sys/stat.h>

#include <cstdint>
#include <filesystem>
#include <string>

#include "fileio/io_settings.h"
#include "fileio/zip/zip_reader.h"
#include "fuzz_input.h"
#include "fuzz_scratch.h"
#include "objects/manager.h"
#include "objects/status.h"
#include "scenegraph/scene.h"

namespace {
namespace fs = std::filesystem;

// The bytes under folder, which holds only plain files and folders.
unsigned long long PlainBytesBelow(const std::string& folder)
{
    unsigned long long bytes = 0;
    for (const fs::directory_entry& entry : fs::recursive_directory_iterator(folder))
    {
        const fs::file_status status = entry.symlink_status();
        OZM_FUZZ_CHECK(fs::is_regular_file(status) || fs::is_directory(status), entry.path().c_str());
        if (fs::is_regular_file(status)) bytes += entry.file_size();
    }
    return bytes;
}
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static OzmFuzzScratch scratch;
    const std::string archive = scratch.Path() + "/in.zip";
    const std::string extraction = scratch.Path() + "/x";
    std::error_code ignored;
    fs::remove_all(extraction, ignored);
    fs::create_directory(extraction);
    OzmFuzzWriteFile(archive, std::string(reinterpret_cast<const char*>(data), size));

    OzmManager* manager = OzmManager::Create();
    OzmIOSettings* settings = OzmIOSettings::Create(manager, "");
    OzmScene* scene = OzmScene::Create(manager, "");
    OzmStatus status;
    {
        OzmReaderZip reader(*manager, 0, status, extraction.c_str());
        reader.SetIOSettings(settings);
        const bool opened = reader.FileOpen(archive.c_str());
        const std::string folder = reader.GetFolder().Buffer();
        // The archive's own faults, not its content's.
        const std::string text = status.GetErrorString();
        const bool refused =
            !opened && (text.rfind("Zip ", 0) == 0 || text == "Error while accessing Zip file content");
        if (refused)
        {
            // A refused archive leaves nothing.
            OZM_FUZZ_CHECK(fs::is_empty(extraction), "a refused archive left files");
        }
        else if (!folder.empty())
        {
            // One private folder, directly in the extraction folder.
            OZM_FUZZ_CHECK(fs::path(folder).parent_path() == fs::path(extraction), folder.c_str());
            for (const std::string& file : reader.GetExtractedFiles())
                OZM_FUZZ_CHECK(file.compare(0, folder.size() + 1, folder + "/") == 0, file.c_str());
            unsigned long long allowed = OzmReaderZip::kMaxRatio * size;
            if (allowed < OzmReaderZip::kRatioFloor) allowed = OzmReaderZip::kRatioFloor;
            OZM_FUZZ_CHECK(PlainBytesBelow(folder) <= allowed, "more bytes extracted than the limits allow");
        }
        if (opened)
        {
            status.Clear();
            const bool read = reader.Read(scene);
            OZM_FUZZ_CHECK(!read || !status.Error(), status.GetErrorString());
        }
        reader.FileClose();
    }
    manager->Destroy();
    // Nothing beside the archive and the extraction folder.
    for (const fs::directory_entry& entry : fs::directory_iterator(scratch.Path()))
        OZM_FUZZ_CHECK(entry.path() == archive || entry.path() == extraction, entry.path().c_str());
    return 0;
}
