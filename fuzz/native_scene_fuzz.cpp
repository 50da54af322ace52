// Whole native scene files (binary, text, enciphered) through the version-5,
// version-6 and version-7 readers, two ways: read from a stream, its embedded media going to a
// folder of this target's own; and imported from a file by the importer, as
// an application does, with its media folder, its take files and the
// temporary folder beside it. Any bytes open, or fail to open, and read, or
// fail to read, without crashing, reading outside the file or reporting a
// failed read as a success.
//
// Before each import, the media folder and the temporary folder each get a
// file of the seeds' media name ("tex.png"), which sends extraction to the
// first numbered folder, and there ("1") a link to a folder outside; the
// media folder also gets a dangling link into that folder at the name
// "dangling.png", and a link at the take file "walk.tak" to a take file
// outside. The folder outside must stay empty, the planted files as they
// were, and the take file outside unread: nothing is written or read
// through a link out of the folders the import owns.

#include <cstdlib>
#include <filesystem>
#include <set>
#include <string>

#include "base/path_utils.h"
#include "base/user_stream.h"
#include "bytes_stream.h"
#include "fileio/importer.h"
#include "fileio/io_settings.h"
#include "fileio/native/v5/reader_ozm5.h"
#include "fileio/native/v6/reader_ozm6.h"
#include "fileio/native/v7/reader_ozm7.h"
#include "fuzz_scratch.h"
#include "objects/manager.h"
#include "objects/status.h"
#include "objects/take_info.h"
#include "scenegraph/scene.h"

namespace {
namespace fs = std::filesystem;

// The password of the password seed.
constexpr const char* kPassword = "seed";
// The description of the take file planted outside.
constexpr const char* kPlantedTake = "planted take file";
// The bytes of the files planted under the seeds' media name.
constexpr const char* kPlantedFile = "planted file";

template <class Reader>
void ReadFromStream(const uint8_t* data, size_t size, const std::string& media)
{
    std::error_code ignored;
    fs::remove_all(media, ignored);
    OzmManager* manager = OzmManager::Create();
    OzmScene* scene = OzmScene::Create(manager, "");
    OzmStatus status;
    {
        OzmFuzzBytesStream stream(data, size);
        Reader reader(*manager, nullptr, 0, status);
        if (reader.FileOpen(&stream, nullptr))
        {
            reader.SetEmbeddingExtractionFolder(media.c_str());
            bool read = reader.Read(scene);
            // A read that says it succeeded leaves no error behind.
            OZM_FUZZ_CHECK(!read || !status.Error(), status.GetErrorString());
            reader.FileClose();
        }
    }
    manager->Destroy();
}

// The target's folder: the scene file and the folders beside it.
class Scratch
{
public:
    Scratch()
        : mScene(mScratch.Path() + "/scene.ozm"), mMedia(mScratch.Path() + "/scene.ozd"),
          mTemp(mScratch.Path() + "/temp"), mOutside(mScratch.Path() + "/outside"),
          mStreamMedia(mScratch.Path() + "/media")
    {
        fs::create_directories(mOutside);
        OzmFuzzWriteFile(mScratch.Path() + "/planted.tak",
                         std::string("; OZM 7.4.0 project file\nComments: \"") + kPlantedTake + "\"\n");
        // Extractions that fall back to the temporary folder stay in ours.
        OzmSetSystemTempPath(mTemp.c_str());
    }

    const std::string& ScenePath() const { return mScene; }
    // Where the stream read extracts.
    const std::string& StreamMedia() const { return mStreamMedia; }

    // The media folder and the temporary folder, each holding only the links.
    void Plant()
    {
        std::error_code ignored;
        for (const std::string& folder : {mMedia, mTemp})
        {
            fs::remove_all(folder, ignored);
            fs::create_directories(folder);
            // A file of the media's name sends extraction to "1".
            OzmFuzzWriteFile(folder + "/tex.png", kPlantedFile);
            fs::create_directory_symlink(mOutside, folder + "/1");
        }
        fs::create_symlink(mOutside + "/dangling.png", mMedia + "/dangling.png");
        fs::create_symlink(mScratch.Path() + "/planted.tak", mMedia + "/walk.tak");
    }

    // Nothing reached the folder outside, and nothing was written beside
    // the folders the import owns.
    void CheckConfined() const
    {
        OZM_FUZZ_CHECK(fs::is_empty(mOutside), "a file was written through a link");
        for (const std::string& folder : {mMedia, mTemp})
            OZM_FUZZ_CHECK(OzmFuzzReadFile(folder + "/tex.png") == kPlantedFile, "a file was written over");
        static const std::set<std::string> kOwn = {"scene.ozm", "scene.ozd", "temp", "outside", "planted.tak", "media"};
        for (const fs::directory_entry& entry : fs::directory_iterator(mScratch.Path()))
            OZM_FUZZ_CHECK(kOwn.count(entry.path().filename().string()) == 1, entry.path().c_str());
    }

private:
    OzmFuzzScratch mScratch;
    std::string mScene;
    std::string mMedia;
    std::string mTemp;
    std::string mOutside;
    std::string mStreamMedia;
};

void Import(Scratch& scratch, const uint8_t* data, size_t size)
{
    OzmFuzzWriteFile(scratch.ScenePath(), std::string(reinterpret_cast<const char*>(data), size));
    scratch.Plant();
    OzmManager* manager = OzmManager::Create();
    OzmScene* scene = OzmScene::Create(manager, "");
    OzmIOSettings* settings = OzmIOSettings::Create(manager, "in");
    settings->SetStringProp("Import|AdvOptGrp|FileFormat|Ozm|Password", OzmString(kPassword));
    OzmImporter* importer = OzmImporter::Create(manager, "");
    if (importer->Initialize(scratch.ScenePath().c_str(), -1, settings))
    {
        for (int i = 0; i < importer->GetAnimStackCount(); ++i)
            OZM_FUZZ_CHECK(!(importer->GetTakeInfo(i)->mDescription == kPlantedTake),
                           "a take file was read through a link");
        bool imported = importer->Import(scene);
        OZM_FUZZ_CHECK(!imported || !importer->GetStatus().Error(), importer->GetStatus().GetErrorString());
    }
    manager->Destroy();
    scratch.CheckConfined();
}
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static Scratch scratch;
    ReadFromStream<OzmReaderOzm5>(data, size, scratch.StreamMedia());
    ReadFromStream<OzmReaderOzm6>(data, size, scratch.StreamMedia());
    ReadFromStream<OzmReaderOzm7>(data, size, scratch.StreamMedia());
    Import(scratch, data, size);
    return 0;
}
