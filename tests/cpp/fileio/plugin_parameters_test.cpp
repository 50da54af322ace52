// Plug-in parameter records of version-7 files: every loaded plug-in fills
// its parameter object when a scene is saved and gets it back when the file
// is loaded.

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <string>

#include "fileio/exporter.h"
#include "fileio/importer.h"
#include "objects/manager.h"
#include "objects/user_notification.h"
#include "scenegraph/node.h"
#include "scenegraph/scene.h"
#include "support/temp_folder.h"

// Written by the test plug-in when it reads its parameters.
__attribute__((visibility("default"))) int gOzmTestPluginSetting = 0;

namespace {
// Outcome of one export: whether both exporter calls succeeded, and the raw bytes of the file, so
// a test can search the written text.
struct Saved
{
    bool mExported = false;
    std::string mText;
};

// Initialize comes first and the && keeps Export from running if it fails. The status is read
// before Destroy, because the exporter must still exist to explain a failure. The file is then
// read back whole, in binary mode so that no byte is translated.
Saved Save(OzmManager* manager, OzmScene* scene, const std::string& path, int format)
{
    Saved saved;
    OzmExporter* exporter = OzmExporter::Create(manager, "");
    saved.mExported = exporter->Initialize(path.c_str(), format) && exporter->Export(scene);
    EXPECT_TRUE(saved.mExported) << exporter->GetStatus().GetErrorString();
    exporter->Destroy();
    std::ifstream file(path, std::ios::binary);
    std::stringstream bytes;
    bytes << file.rdbuf();
    saved.mText = bytes.str();
    return saved;
}

// Records a failed expectation with the importer's error text and also returns the result, so the
// caller can stop with ASSERT before it looks at a scene that was not filled.
bool Load(OzmManager* manager, OzmScene* scene, const std::string& path)
{
    OzmImporter* importer = OzmImporter::Create(manager, "");
    const bool loaded = importer->Initialize(path.c_str()) && importer->Import(scene);
    EXPECT_TRUE(loaded) << importer->GetStatus().GetErrorString();
    importer->Destroy();
    return loaded;
}

// The parameter is the format number passed to the exporter: 0 for binary, 1 for ASCII.
class PluginParametersRoundTrip : public ::testing::TestWithParam<int>
{};

TEST_P(PluginParametersRoundTrip, ALoadedPluginGetsBackWhatItWrote)
{
    TempFolder folder;
    const std::string path = folder / "scene.ozm";
    OzmManager* manager = OzmManager::Create();
    ASSERT_TRUE(manager->LoadPlugin(OZM_TEST_PLUGIN));
    OzmScene* scene = OzmScene::Create(manager, "source");
    scene->GetRootNode()->AddChild(OzmNode::Create(scene, "node"));

    const Saved saved = Save(manager, scene, path, GetParam());
    ASSERT_TRUE(saved.mExported);
    // The record is searched as plain text, which makes sense for the ASCII form alone; the binary
    // form is checked through the reload below.
    if (GetParam() == 1)
    {
        EXPECT_NE(saved.mText.find("PluginParameters: "), std::string::npos);
        EXPECT_NE(saved.mText.find("\"TestPlugin\", \"1.0\""), std::string::npos);
        EXPECT_NE(saved.mText.find("\"Setting\""), std::string::npos);
    }

    // Cleared after the save, so that the 7 expected below can come from nothing but the load.
    gOzmTestPluginSetting = 0;
    OzmScene* read = OzmScene::Create(manager, "read");
    ASSERT_TRUE(Load(manager, read, path));
    EXPECT_EQ(gOzmTestPluginSetting, 7);
    EXPECT_NE(read->GetRootNode()->FindChild("node", false), nullptr);
    manager->Destroy();
}

INSTANTIATE_TEST_SUITE_P(Writers, PluginParametersRoundTrip, ::testing::Values(0, 1),
                         [](const ::testing::TestParamInfo<int>& param) {
                             return std::string(param.param == 0 ? "Binary" : "Ascii");
                         });

// A file made with a plug-in loads without it, with a note that it is
// missing.
TEST(PluginParameters, AMissingPluginIsNotedAndTheLoadGoesOn)
{
    TempFolder folder;
    const std::string path = folder / "scene.ozm";
    OzmManager* writer = OzmManager::Create();
    ASSERT_TRUE(writer->LoadPlugin(OZM_TEST_PLUGIN));
    ASSERT_TRUE(Save(writer, OzmScene::Create(writer, "source"), path, 0).mExported);
    // The writing manager is gone before the reading one is made, and the reader never calls
    // LoadPlugin.
    writer->Destroy();

    OzmManager* reader = OzmManager::Create();
    // Made before the load, so it is already there when the import has something to report.
    OzmUserNotification* notification = OzmUserNotification::Create(reader, nullptr, nullptr);
    ASSERT_TRUE(Load(reader, OzmScene::Create(reader, "read"), path));
    const OzmAccumulatorEntry* entry = notification->GetEntry(OzmUserNotification::eFileIONotify);
    ASSERT_NE(entry, nullptr);
    bool noted = false;
    // The wording may stand in any detail of the entry, so all are searched; a Find result of 0 or
    // more is a match position.
    for (int i = 0; i < entry->GetDetailCount(); ++i)
        noted = noted || entry->GetDetail(i).Find("extension TestPlugin version 1.0") >= 0;
    EXPECT_TRUE(noted);
    reader->Destroy();
}
}  // namespace
