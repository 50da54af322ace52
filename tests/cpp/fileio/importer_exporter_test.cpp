// The importer and exporter over the built-in native formats: every writer
// entry saves a scene that the importer loads back, blocking or on a
// worker; the failures they report.

#include <gtest/gtest.h>

#include <cerrno>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <functional>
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
#include "support/memory_user_stream.h"
#include "support/temp_folder.h"

namespace {
using v7_record_test::World;

// Saves a small sample scene with the exporter and loads it back with the importer, blocking and
// polled, by file name and from a stream. BuildSample and ExpectSample are the two ends of such a
// trip, and separate source and target Worlds make sure that what is found on loading came through
// the file. WriteSampleOfVersion patches a saved file to claim another version for the refusal
// tests. The failure tests compare the status code or the exact text, because callers depend on
// how that text begins. An Initialize has to succeed before Export or Import can work.
const char* const kNoReader = "None of the registered readers can process the file";

void BuildSample(World& world)
{
    // The integer sits on a child of a child of the root, so finding it after loading needs the
    // node tree, the property's type and its value to survive together.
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
    // A failed ASSERT returns from this helper alone; the calling test goes on, already marked as
    // failed.
    OzmNode* parent = world.scene->GetRootNode()->FindChild("parent", false);
    ASSERT_NE(parent, nullptr);
    OzmNode* child = parent->FindChild("child", false);
    ASSERT_NE(child, nullptr);
    EXPECT_EQ(OzmPropertyInteger1(child->FindProperty("Answer")).Get(), 42);
}

// The sample as a binary version-7 file whose header and header extension
// then claim version (7700 written).
bool WriteSampleOfVersion(const std::string& path, uint32_t version)
{
    World source;
    BuildSample(source);
    OzmExporter* writer = OzmExporter::Create(source.manager, "");
    if (!writer->Initialize(path.c_str(), 0) || !writer->Export(source.scene)) return false;
    std::string bytes = ReadBytes(path);
    // 7700 is 0x1E14, stored low byte first. The length is passed because the text holds zero
    // bytes and would otherwise end after two characters.
    const std::string written("\x14\x1e\x00\x00", 4);
    std::string claimed(4, '\0');
    // Low byte first as well: 8000 is 0x1F40 and gives the bytes 40 1F 00 00.
    for (int i = 0; i < 4; ++i) claimed[size_t(i)] = char((version >> (8 * i)) & 0xFF);
    size_t patched = 0;
    // The search resumes four bytes past a replacement, so the bytes just written are not matched
    // again. It covers the whole file, so the count may exceed two.
    for (size_t at = bytes.find(written); at != std::string::npos; at = bytes.find(written, at + 4), ++patched)
        bytes.replace(at, 4, claimed);
    return patched >= 2 && WriteBytes(path, bytes);  // the header and its extension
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
    // Indexed by the writer number, so the order here must follow the values 0, 1 and 2 given to
    // the suite.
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
    // One particular refusal skips the test; another export failure falls through to the assertion
    // below, which prints its text.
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
    // The empty loop spins until the call returns false; that same call puts the outcome in
    // result.
    while (exporter->IsExporting(result))
    {}
    ASSERT_TRUE(result) << exporter->GetStatus().GetErrorString();
    // Set to false first, so the next call would be caught if it wrote the earlier true again.
    result = false;
    EXPECT_FALSE(exporter->IsExporting(result));
    EXPECT_FALSE(result);  // left as it was once collected

    World target;
    OzmImporter* importer = OzmImporter::Create(target.manager, "");
    // The export was given a name without an extension, so the file on disk carries the added
    // .ozm.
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
    // Import before a first Initialize fails with a text of its own, before a file comes into
    // play.
    EXPECT_FALSE(importer->Import(world.scene));
    EXPECT_STREQ(importer->GetStatus().GetErrorString(), "Uninitialized filename");

    WriteBytes(folder / "junk.ozm", "not a scene at all");
    EXPECT_FALSE(importer->Initialize((folder / "junk.ozm").c_str()));
    EXPECT_TRUE(importer->GetStatus().Error());

    // Neither format 99 nor the extension leads to a reader here, and the file does not exist
    // either, which supplies the system's reason at the end of the text.
    EXPECT_FALSE(importer->Initialize((folder / "scene.unknownext").c_str(), 99));
    // The text callers compare comes first, then the file and why.
    EXPECT_EQ(std::string(importer->GetStatus().GetErrorString()),
              std::string(kNoReader) + ": " + folder / "scene.unknownext" + ": No such file or directory");

    // A native file of the next major version: its reader refuses it and
    // the importer names the version.
    {
        std::string path = folder / "later.ozm";
        ASSERT_TRUE(WriteSampleOfVersion(path, 8000));
        EXPECT_FALSE(importer->Initialize(path.c_str()));
        // Major version 8 has a status code of its own, unlike the version 9 file in the cases
        // below, which ends as a plain failure with no reader.
        EXPECT_EQ(importer->GetStatus().GetCode(), OzmStatus::eInvalidFileVersion);
        EXPECT_EQ(std::string(importer->GetStatus().GetErrorString()),
                  "OZM File version 8 is not supported in this product: " + path);
    }

    OzmExporter* exporter = OzmExporter::Create(world.manager, "");
    // Initialize accepts a path whose folder does not exist; the failure appears at Export. The
    // empty name further down behaves the same way.
    ASSERT_TRUE(exporter->Initialize((folder / "missing/folder/scene.ozm").c_str()));
    EXPECT_FALSE(exporter->Export(world.scene));
    EXPECT_TRUE(exporter->GetStatus().Error());
    ASSERT_TRUE(exporter->Initialize(""));
    EXPECT_FALSE(exporter->Export(world.scene));
    EXPECT_STREQ(exporter->GetStatus().GetErrorString(), "File not created");
}

// A native file that none of the version 5, 6 and 7 readers opens gets no
// reader: the importer's own text comes first, then the file and, when
// there is one, the reason (the system's, or that the file is empty).
struct NoReaderCase
{
    // Also becomes part of the test's name, so it keeps to letters, digits and underscores, as
    // GoogleTest requires, and has to be unique in the table.
    const char* name;
    // Makes the input at path; false when it could not.
    std::function<bool(const std::string& path)> make;
    int error;         // the system's reason, 0 for none
    const char* note;  // else the importer's, or null
};

// GoogleTest uses this operator when it prints a parameter; without it the struct would be shown
// as raw bytes.
std::ostream& operator<<(std::ostream& out, const NoReaderCase& c)
{
    return out << c.name;
}

// The missing case creates nothing and still reports success, since the absence is the input. The
// folder case puts a directory where the file should be, which leads to EISDIR. No entry sets both
// an error and a note, so the expected text gets at most one reason.
const NoReaderCase kNoReaderCases[] = {
    {"missing", [](const std::string&) { return true; }, ENOENT, nullptr},
    {"folder", [](const std::string& path) { return std::filesystem::create_directory(path); }, EISDIR, nullptr},
    {"empty", [](const std::string& path) { return WriteBytes(path, ""); }, 0, "the file is empty"},
    {"other_content", [](const std::string& path) { return WriteBytes(path, "not a scene at all"); }, 0, nullptr},
    {"major_version_9", [](const std::string& path) { return WriteSampleOfVersion(path, 9000); }, 0, nullptr},
};

class OzmNativeFileWithoutReader : public ::testing::TestWithParam<NoReaderCase>
{};

TEST_P(OzmNativeFileWithoutReader, ImporterReportsNoReader)
{
    TempFolder folder;
    const std::string path = folder / "input.ozm";
    ASSERT_TRUE(GetParam().make(path));
    World world;
    OzmImporter* importer = OzmImporter::Create(world.manager, "");
    EXPECT_FALSE(importer->Initialize(path.c_str()));
    EXPECT_EQ(importer->GetStatus().GetCode(), OzmStatus::eFailure);
    std::string expected = std::string(kNoReader) + ": " + path;
    // For the missing case this gives the importer's sentence, the path and the system's words,
    // joined by colons; other_content has no reason and ends at the path.
    if (GetParam().error) expected += std::string(": ") + std::strerror(GetParam().error);
    if (GetParam().note) expected += std::string(": ") + GetParam().note;
    EXPECT_EQ(importer->GetStatus().GetErrorString(), expected);
    // After a refused Initialize, Import has to refuse too and leave the scene empty.
    EXPECT_FALSE(importer->Import(world.scene));
    EXPECT_EQ(world.scene->GetRootNode()->GetChildCount(), 0);
}

INSTANTIATE_TEST_SUITE_P(Inputs, OzmNativeFileWithoutReader, ::testing::ValuesIn(kNoReaderCases),
                         [](const ::testing::TestParamInfo<NoReaderCase>& param) {
                             return std::string(param.param.name);
                         });

// On a stream there is no file to name: the text is the importer's own.
TEST(OzmImporterExporter, StreamWithoutReaderGetsTheImportersText)
{
    OzmTestMemoryStream stream("not a scene at all");
    World world;
    OzmImporter* importer = OzmImporter::Create(world.manager, "");
    EXPECT_FALSE(importer->Initialize(&stream, nullptr, 0));
    EXPECT_STREQ(importer->GetStatus().GetErrorString(), kNoReader);
}

// The probe still hands each version its own reader, by name and on a
// stream alike.
TEST(OzmImporterExporter, NativeFilesOfEachVersionFindTheirReader)
{
    TempFolder folder;
    World source;
    BuildSample(source);
    for (int writerId : {0, 3})  // version 7, version 6
    {
        // The files are v0.ozm and v3.ozm, numbered by writer and not by version.
        const std::string path = folder / ("v" + std::to_string(writerId) + ".ozm");
        OzmExporter* exporter = OzmExporter::Create(source.manager, "");
        ASSERT_TRUE(exporter->Initialize(path.c_str(), writerId));
        ASSERT_TRUE(exporter->Export(source.scene)) << exporter->GetStatus().GetErrorString();
        const int major = writerId == 0 ? 7 : 6;
        for (bool onStream : {false, true})
        {
            // The stream outlives the manager, whose importer closes it.
            OzmTestMemoryStream stream(ReadBytes(path));
            World target;
            OzmImporter* importer = OzmImporter::Create(target.manager, "");
            const bool initialized =
                onStream ? importer->Initialize(&stream, nullptr, 0) : importer->Initialize(path.c_str());
            ASSERT_TRUE(initialized) << path << " " << importer->GetStatus().GetErrorString();
            // The major number tells which reader was chosen: a version 6 file must not be
            // reported as 7, whether it came by name or on a stream.
            int fileMajor = 0, minor = 0, revision = 0;
            importer->GetFileVersion(fileMajor, minor, revision);
            EXPECT_EQ(fileMajor, major) << path;
            ASSERT_TRUE(importer->Import(target.scene)) << importer->GetStatus().GetErrorString();
            ExpectSample(target);
        }
    }
}
}  // namespace
