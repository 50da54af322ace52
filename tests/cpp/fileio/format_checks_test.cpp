// The document checks and plug-in notices every built-in reader and writer
// shares: each format made through the registry refuses a missing document,
// a document that is not a scene and a closed file with the same texts,
// telling the plug-ins nothing, and tells them once around every read or
// write it starts.

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <ostream>
#include <string>

#include "fileio/exporter.h"
#include "fileio/importer.h"
#include "fileio/io_plugin_registry.h"
#include "fileio/reader.h"
#include "fileio/writer.h"
#include "objects/manager.h"
#include "objects/status.h"
#include "scenegraph/library.h"
#include "scenegraph/node.h"
#include "scenegraph/scene.h"
#include "support/temp_folder.h"

extern int gOzmTestPluginNotices;

namespace {
struct ManagerDeleter
{
    void operator()(OzmManager* manager) const { manager->Destroy(); }
};
using ManagerPtr = std::unique_ptr<OzmManager, ManagerDeleter>;

// One notice of each kind, as the test plug-in counts them.
constexpr int kReadNotices = 1 + 10;
constexpr int kWriteNotices = 100 + 1000;

struct Format
{
    const char* mExtension;
    // Content a file of the format opens with; null for a format whose
    // open needs more than a small text (the closed-file cases still run).
    const char* mContent;
    // What a scene given to a closed reader fails with.
    const char* mClosedText = "File not opened";
};

void PrintTo(const Format& format, std::ostream* out)
{
    *out << format.mExtension;
}

std::string FormatName(const testing::TestParamInfo<Format>& info)
{
    return info.param.mExtension;
}

const char* const kBvh = "HIERARCHY\nROOT Hips\n{\nOFFSET 0 0 0\nCHANNELS 3 Xposition Yposition Zposition\n"
                         "End Site\n{\nOFFSET 0 1 0\n}\n}\nMOTION\nFrames: 1\nFrame Time: 0.04\n0 0 0\n";

class FormatChecks : public testing::TestWithParam<Format>
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(mManager->LoadPlugin(OZM_TEST_PLUGIN));
        mImporter = OzmImporter::Create(mManager.get(), "");
        mExporter = OzmExporter::Create(mManager.get(), "");
        gOzmTestPluginNotices = 0;
    }
    void TearDown() override
    {
        mImporter->Destroy();
        mExporter->Destroy();
    }

    OzmIOPluginRegistry& Registry() const { return *OzmIOPluginRegistry::Of(mManager.get()); }
    std::string Path() const { return mFolder / (std::string("file.") + GetParam().mExtension); }

    ManagerPtr mManager{OzmManager::Create()};
    OzmImporter* mImporter = nullptr;
    OzmExporter* mExporter = nullptr;
    OzmScene* mScene = OzmScene::Create(mManager.get(), "scene");
    TempFolder mFolder;
};

// Each refusal leaves its text on the status and the plug-ins unaware.
void ExpectRefusals(OzmStatus& status, const std::function<bool(OzmDocument*)>& run, OzmScene* scene,
                    OzmManager* manager, const char* closedText = "File not opened")
{
    OzmLibrary* library = OzmLibrary::Create(manager, "library");
    const struct
    {
        OzmDocument* mDocument;
        const char* mText;
    } cases[] = {{nullptr, "Invalid document handle"}, {library, "Document not supported"}, {scene, closedText}};
    for (const auto& c : cases)
    {
        status.Clear();
        EXPECT_FALSE(run(c.mDocument)) << c.mText;
        EXPECT_EQ(status.GetCode(), OzmStatus::eFailure) << c.mText;
        EXPECT_STREQ(status.GetErrorString(), c.mText);
    }
    EXPECT_EQ(gOzmTestPluginNotices, 0);
    library->Destroy();
}

using ReaderChecks = FormatChecks;
using WriterChecks = FormatChecks;

TEST_P(ReaderChecks, RefusesWithTheSharedTextsAndNotifiesOnceAroundARead)
{
    const int id = Registry().FindReaderIDByExtension(GetParam().mExtension);
    ASSERT_GE(id, 0);
    std::unique_ptr<OzmReader> reader(Registry().CreateReader(*mManager, mImporter, id));
    ASSERT_TRUE(reader);
    ExpectRefusals(
        reader->GetStatus(), [&](OzmDocument* document) { return reader->Read(document); }, mScene, mManager.get(),
        GetParam().mClosedText);

    if (!GetParam().mContent) return;
    ASSERT_TRUE(WriteBytes(Path(), GetParam().mContent));
    reader->GetStatus().Clear();
    ASSERT_TRUE(reader->FileOpen(Path().c_str())) << reader->GetStatus().GetErrorString();
    reader->Read(mScene);
    EXPECT_EQ(gOzmTestPluginNotices, kReadNotices);
}

TEST_P(WriterChecks, RefusesWithTheSharedTextsAndNotifiesOnceAroundAWrite)
{
    const int id = Registry().FindWriterIDByExtension(GetParam().mExtension);
    ASSERT_GE(id, 0);
    std::unique_ptr<OzmWriter> writer(Registry().CreateWriter(*mManager, mExporter, id));
    ASSERT_TRUE(writer);
    ExpectRefusals(
        writer->GetStatus(), [&](OzmDocument* document) { return writer->Write(document); }, mScene, mManager.get());

    writer->GetStatus().Clear();
    ASSERT_TRUE(writer->FileCreate(Path().c_str())) << writer->GetStatus().GetErrorString();
    // Notified whether or not the format finds something to write here.
    writer->Write(mScene);
    writer->FinishFile(false);
    EXPECT_EQ(gOzmTestPluginNotices, kWriteNotices);
}

// The archive reader hands its document to the reader of what it holds,
// which checks it; it is not in this table.
INSTANTIATE_TEST_SUITE_P(EveryBuiltInReader, ReaderChecks,
                         testing::Values(Format{"dxf", "0\nSECTION\n2\nENTITIES\n0\nENDSEC\n0\nEOF\n"},
                                         Format{"obj", "v 0 0 0\nv 1 0 0\nv 0 1 0\nf 1 2 3\n"},
                                         Format{"3ds", "not read before Read"},
                                         Format{"dae", "<COLLADA version=\"1.4.1\"/>", "Unable to parse xml/dae file"},
                                         Format{"abc", nullptr}, Format{"bvh", kBvh}, Format{"htr", nullptr},
                                         Format{"trc", nullptr}, Format{"asf", ":version 1.10\n:name x\n"},
                                         Format{"amc", nullptr}, Format{"c3d", nullptr}, Format{"aoa", nullptr},
                                         Format{"mcd", nullptr}),
                         FormatName);

INSTANTIATE_TEST_SUITE_P(EveryBuiltInWriter, WriterChecks,
                         testing::Values(Format{"dxf", nullptr}, Format{"obj", nullptr}, Format{"dae", nullptr},
                                         Format{"bvh", nullptr}, Format{"htr", nullptr}, Format{"trc", nullptr},
                                         Format{"asf", nullptr}, Format{"amc", nullptr}, Format{"c3d", nullptr},
                                         Format{"aoa", nullptr}, Format{"mcd", nullptr}),
                         FormatName);
}  // namespace
