// The importer and exporter over the built-in native formats: every writer
// entry saves a scene that the importer loads back, blocking or on a
// worker; the failures they report.

#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "cpp/fileio/v7_record_fixture.h"
#include "fileio/exporter.h"
#include "fileio/importer.h"
#include "fileio/io_plugin_registry.h"
#include "fileio/io_settings.h"
#include "objects/document_info.h"
#include "objects/manager.h"
#include "scenegraph/node.h"
#include "scenegraph/scene.h"
#include "support/temp_folder.h"

namespace {
using v7_record_test::World;

void BuildSample(World& world)
{
    OzmNode* parent = OzmNode::Create(world.scene, "parent");
    world.scene->GetRootNode()->AddChild(parent);
    OzmNode* child = OzmNode::Create(world.scene, "child");
    parent->AddChild(child);
    int value = 42;
    OzmProperty::Create(child, OzmIntDT, "Answer").ModifyFlag(OzmPropertyFlags::eUserDefined, true);
    child->FindProperty("Answer").Set(&value, eOzmInt);
}

void ExpectSample(World& world)
{
    OzmNode* parent = world.scene->GetRootNode()->FindChild("parent", false);
    ASSERT_NE(parent, nullptr);
    OzmNode* child = parent->FindChild("child", false);
    ASSERT_NE(child, nullptr);
    EXPECT_EQ(OzmPropertyInteger1(child->FindProperty("Answer")).Get(), 42);
}

TEST(OzmImporterExporter, BuiltInNativeFormatsAreRegistered)
{
    World world;
    OzmIOPluginRegistry* registry = OzmIOPluginRegistry::Of(world.manager);
    ASSERT_NE(registry, nullptr);
    EXPECT_EQ(registry->GetNativeReaderFormat(), 0);
    EXPECT_EQ(registry->GetNativeWriterFormat(), 0);
    EXPECT_STREQ(registry->GetReaderFormatDescription(0), "OZM (*.ozm)");
    EXPECT_STREQ(registry->GetWriterFormatDescription(1), "OZM ascii (*.ozm)");
    EXPECT_STREQ(registry->GetWriterFormatDescription(2), "OZM encrypted (*.ozm)");
    EXPECT_TRUE(registry->ReaderIsGenuine(0));
    EXPECT_TRUE(registry->WriterIsOZM(2));
    const char* const* versions = registry->GetWritableVersions(0);
    ASSERT_NE(versions, nullptr);
    ASSERT_NE(versions[0], nullptr);
}

std::string WriterName(const ::testing::TestParamInfo<int>& info)
{
    const char* names[] = {"Binary", "Ascii", "Encrypted"};
    return names[info.param];
}

class OzmExportThenImport : public ::testing::TestWithParam<int>
{};

TEST_P(OzmExportThenImport, SceneLoadsBackEqual)
{
    TempFolder folder;
    std::string path = folder / "scene.ozm";
    World source;
    BuildSample(source);
    OzmExporter* exporter = OzmExporter::Create(source.manager, "");
    ASSERT_TRUE(exporter->Initialize(path.c_str(), GetParam()));
    bool exported = exporter->Export(source.scene);
    if (!exported && std::strstr(exporter->GetStatus().GetErrorString(), "Text files are not supported yet"))
        GTEST_SKIP() << "the codec has no text form here";
    ASSERT_TRUE(exported) << exporter->GetStatus().GetErrorString();

    World target;
    OzmImporter* importer = OzmImporter::Create(target.manager, "");
    ASSERT_TRUE(importer->Initialize(path.c_str())) << importer->GetStatus().GetErrorString();
    EXPECT_TRUE(importer->IsOZM());
    int major = 0, minor = 0, revision = 0;
    importer->GetFileVersion(major, minor, revision);
    EXPECT_EQ(major, 7);
    ASSERT_TRUE(importer->Import(target.scene)) << importer->GetStatus().GetErrorString();
    ExpectSample(target);
    ASSERT_NE(target.scene->GetDocumentInfo(), nullptr);
}

INSTANTIATE_TEST_SUITE_P(Writers, OzmExportThenImport, ::testing::Values(0, 1, 2), WriterName);

TEST(OzmImporterExporter, NonBlockingExportAndImportArePolled)
{
    TempFolder folder;
    std::string path = folder / "scene";  // no extension: the native format
    World source;
    BuildSample(source);
    OzmExporter* exporter = OzmExporter::Create(source.manager, "");
    ASSERT_TRUE(exporter->Initialize(path.c_str()));
    ASSERT_TRUE(exporter->Export(source.scene, true));
    bool result = false;
    while (exporter->IsExporting(result))
    {}
    ASSERT_TRUE(result) << exporter->GetStatus().GetErrorString();
    result = false;
    EXPECT_FALSE(exporter->IsExporting(result));
    EXPECT_FALSE(result);  // left as it was once collected

    World target;
    OzmImporter* importer = OzmImporter::Create(target.manager, "");
    ASSERT_TRUE(importer->Initialize((path + ".ozm").c_str())) << importer->GetStatus().GetErrorString();
    ASSERT_TRUE(importer->Import(target.scene, true));
    result = false;
    while (importer->IsImporting(result))
    {}
    ASSERT_TRUE(result) << importer->GetStatus().GetErrorString();
    ExpectSample(target);
}

TEST(OzmImporterExporter, Failures)
{
    TempFolder folder;
    World world;
    OzmImporter* importer = OzmImporter::Create(world.manager, "");
    EXPECT_FALSE(importer->Import(world.scene));
    EXPECT_STREQ(importer->GetStatus().GetErrorString(), "Uninitialized filename");

    WriteBytes(folder / "junk.ozm", "not a scene at all");
    EXPECT_FALSE(importer->Initialize((folder / "junk.ozm").c_str()));
    EXPECT_TRUE(importer->GetStatus().Error());

    EXPECT_FALSE(importer->Initialize((folder / "scene.unknownext").c_str(), 99));
    // The text callers compare comes first, then the file and why.
    EXPECT_EQ(std::string(importer->GetStatus().GetErrorString()),
              "None of the registered readers can process the file: " + folder / "scene.unknownext" +
                  ": No such file or directory");

    // A native file of a later major version: the importer names it.
    {
        World source;
        BuildSample(source);
        OzmExporter* writer = OzmExporter::Create(source.manager, "");
        std::string path = folder / "later.ozm";
        ASSERT_TRUE(writer->Initialize(path.c_str(), 0));
        ASSERT_TRUE(writer->Export(source.scene));
        std::string bytes = ReadBytes(path);
        const std::string v7700("\x14\x1e\x00\x00", 4), v8000("\x40\x1f\x00\x00", 4);
        size_t patched = 0;
        for (size_t at = bytes.find(v7700); at != std::string::npos; at = bytes.find(v7700, at + 4), ++patched)
            bytes.replace(at, 4, v8000);
        ASSERT_GE(patched, 2u);  // the header and its extension
        WriteBytes(path, bytes);
        EXPECT_FALSE(importer->Initialize(path.c_str()));
        EXPECT_EQ(importer->GetStatus().GetCode(), OzmStatus::eInvalidFileVersion);
        EXPECT_EQ(std::string(importer->GetStatus().GetErrorString()),
                  "OZM File version 8 is not supported in this product: " + path);
    }

    OzmExporter* exporter = OzmExporter::Create(world.manager, "");
    ASSERT_TRUE(exporter->Initialize((folder / "missing/folder/scene.ozm").c_str()));
    EXPECT_FALSE(exporter->Export(world.scene));
    EXPECT_TRUE(exporter->GetStatus().Error());
    ASSERT_TRUE(exporter->Initialize(""));
    EXPECT_FALSE(exporter->Export(world.scene));
    EXPECT_STREQ(exporter->GetStatus().GetErrorString(), "File not created");
}
}  // namespace
