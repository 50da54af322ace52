// Plug-ins hear imports and exports: the handlers that a loaded plug-in
// attaches to its container get the events of the native reader and writer,
// each with its document, in order with the plug-in's scene notices, and
// only the events of the type they listen to.

#include <gtest/gtest.h>

#include <map>
#include <string>

#include "fileio/exporter.h"
#include "fileio/importer.h"
#include "fileio/io_settings.h"
#include "fileio/native/v7/reader_ozm7.h"
#include "fileio/native/v7/writer_ozm7.h"
#include "objects/document.h"
#include "objects/import_export_events.h"
#include "objects/manager.h"
#include "objects/plugin.h"
#include "objects/status.h"
#include "scenegraph/node.h"
#include "scenegraph/scene.h"
#include "support/temp_folder.h"

// Reported to by the test plug-in's handlers and scene notices.
__attribute__((visibility("default"))) void (*gOzmTestPluginEventSink)(const char* what,
                                                                       const OzmObject* document) = nullptr;
// Default visibility keeps the symbol exported even in a build that hides symbols, so the
// separately loaded plug-in can reach it. The count carries over between tests, because destroying
// a manager with the plug-in loaded adds to it; hence the reset in SetUp.
__attribute__((visibility("default"))) int gOzmTestPluginHandlersDestroyed = 0;

namespace {
// What the plug-in heard, as "what(document)" separated by blanks. A read
// renames its document after the file's, so documents are told apart by
// the labels the test gives them, not by name.
std::string sHeard;
// Keyed by address, so a label is valid only while its document lives. Tests add entries for the
// documents they create themselves, and both SetUp and TearDown empty the map so that a reused
// address can't pick up an old label.
std::map<const OzmObject*, std::string> sLabels;

// Installed as the plug-in's sink. Each call appends one entry, so the order of the calls is the
// order in the string: two calls for the source scene might give "OzmEventPreExport(source)
// OnWriteBegin(source)".
void Hear(const char* what, const OzmObject* document)
{
    if (!sHeard.empty()) sHeard += ' ';
    sHeard += what;
    sHeard += '(';
    auto label = sLabels.find(document);
    // A null document shows as "-" and one without a label as "?", so an event carrying an
    // unexpected document fails the comparison instead of passing unnoticed. The c_str() gives all
    // branches the same type.
    sHeard += !document ? "-" : label == sLabels.end() ? "?" : label->second.c_str();
    sHeard += ')';
}

// An event class that no handler listens to.
class UnheardEvent : public OzmEventBase
{
public:
    // The id comes from the class name, the same lookup that the built-in events' ids are checked
    // against below, so this event has a type of its own without being registered by the plug-in.
    int GetTypeId() const override { return OzmEventBase::TypeIdForName("UnheardEvent"); }
    const char* GetEventName() const override { return "UnheardEvent"; }
};

class PluginEvents : public ::testing::Test
{
protected:
    void SetUp() override
    {
        sHeard.clear();
        sLabels.clear();
        gOzmTestPluginHandlersDestroyed = 0;
        // Set before the plug-in is loaded, so that whatever it reports from then on is recorded.
        // Tests that need only a later stretch clear sHeard themselves.
        gOzmTestPluginEventSink = Hear;
        mManager = OzmManager::Create();
        // A failure here skips the test body, but TearDown still runs, which is why the manager is
        // stored in the member first.
        ASSERT_TRUE(mManager->LoadPlugin(OZM_TEST_PLUGIN));
        mSource = OzmScene::Create(mManager, "source");
        // The round trip looks for this child by name to see that content, and not only events,
        // got through the file.
        mSource->GetRootNode()->AddChild(OzmNode::Create(mSource, "node"));
        mRead = OzmScene::Create(mManager, "read");
        sLabels[mSource] = "source";
        sLabels[mRead] = "read";
    }

    void TearDown() override
    {
        // The manager goes first, while the sink and the labels are still in place, so a notice
        // sent during its destruction still finds a function to call.
        mManager->Destroy();
        gOzmTestPluginEventSink = nullptr;
        sLabels.clear();
    }

    // Saves the source scene through the version-7 writer; what it heard.
    std::string SaveSource(const std::string& path, int mode, OzmIOSettings* settings = nullptr)
    {
        OzmStatus status;
        OzmWriterOzm7 writer(*mManager, nullptr, mode, 0, status);
        writer.SetIOSettings(settings);
        // EXPECT and not ASSERT, since a fatal assertion can't be used in a function that returns
        // a value. After a failure the helper therefore carries on and still returns a string.
        EXPECT_TRUE(writer.FileCreate(path.c_str())) << status.GetErrorString();
        sHeard.clear();
        EXPECT_TRUE(writer.Write(mSource)) << status.GetErrorString();
        // Copied before the file is closed, and cleared again afterwards, so the result covers
        // Write alone and the caller starts with an empty record.
        std::string heard = sHeard;
        EXPECT_TRUE(writer.FileClose());
        sHeard.clear();
        return heard;
    }

    OzmManager* mManager = nullptr;
    OzmScene* mSource = nullptr;
    OzmScene* mRead = nullptr;
};

TEST_F(PluginEvents, AContainerIsItsPluginsQueryEmitter)
{
    ASSERT_EQ(mManager->CountLoadedPlugins(), 1);
    const OzmPluginData& data = mManager->GetPlugins().GetAt(0)->GetData();
    ASSERT_NE(data.mContainer, nullptr);
    // The cast goes to the emitter base first, so the comparison is between pointers to the same
    // base subobject.
    EXPECT_EQ(data.mQueryEmitter, static_cast<OzmEmitter*>(data.mContainer));
    EXPECT_EQ(data.mContainer->GetHandlerCount(), 5);
}

TEST_F(PluginEvents, NotifyPluginsCallsOnlyTheHandlersOfTheEventsType)
{
    OzmDocument* document = OzmDocument::Create(mManager, "doc");
    sLabels[document] = "doc";
    const OzmEventPreImport preImport(document);
    const OzmEventPostImport postImport(document);
    const OzmEventPreExport preExport(document);
    const OzmEventPostExport postExport(document);
    const UnheardEvent unheard;
    struct Case
    {
        // A reference keeps the event's dynamic type, which selects the handlers; a copy into the
        // base would lose it. The events must outlive the table, and as locals declared before it
        // they do.
        const OzmEventBase& event;
        const char* heard;
    };
    for (const Case& c :
         {Case{preImport, "OzmEventPreImport(doc)"}, Case{postImport, "OzmEventPostImport(doc)"},
          Case{preExport, "OzmEventPreExport(doc)"}, Case{postExport, "OzmEventPostExport(doc)"}, Case{unheard, ""}})
    {
        SCOPED_TRACE(c.event.GetEventName());
        sHeard.clear();
        // True is expected for the unheard event as well: having no listener is not a failure.
        EXPECT_TRUE(mManager->NotifyPlugins(c.event));
        EXPECT_EQ(sHeard, c.heard);
    }
    // Four classes, four ids, none shared with another event class.
    const int ids[] = {OzmEventPreImport::StaticTypeId(), OzmEventPostImport::StaticTypeId(),
                       OzmEventPreExport::StaticTypeId(), OzmEventPostExport::StaticTypeId(),
                       OzmObjectPropertyChanged::StaticTypeId()};
    // Compares each pair once, 4 + 3 + 2 + 1 = 10 comparisons, and rules out zero as an id.
    for (int i = 0; i < 5; ++i)
    {
        EXPECT_NE(ids[i], 0);
        for (int j = i + 1; j < 5; ++j) EXPECT_NE(ids[i], ids[j]);
    }
    EXPECT_EQ(OzmEventPreImport::StaticTypeId(), OzmEventBase::TypeIdForName("OzmEventPreImport"));
}

TEST_F(PluginEvents, UnloadingDestroysTheHandlersAndLeavesNoOneToHear)
{
    EXPECT_TRUE(mManager->UnloadPlugins());
    EXPECT_EQ(gOzmTestPluginHandlersDestroyed, 5);
    EXPECT_TRUE(mManager->NotifyPlugins(OzmEventPreImport(mRead)));
    // sHeard has not been cleared since SetUp began, so this also checks that loading the plug-in,
    // building the scenes and unloading made no sound.
    EXPECT_EQ(sHeard, "");

    // A manager that never loaded a plug-in answers all the same.
    OzmManager* bare = OzmManager::Create();
    // The null document is deliberate: had anything listened, the record would hold an entry
    // ending in "(-)".
    EXPECT_TRUE(bare->NotifyPlugins(OzmEventPostExport(nullptr)));
    bare->Destroy();
    EXPECT_EQ(sHeard, "");
}

TEST_F(PluginEvents, ManagerDestructionDestroysTheHandlers)
{
    mManager->Destroy();
    // TearDown destroys whatever mManager points to, so it needs a live manager in place of the
    // destroyed one. This one loads no plug-in and leaves the count alone.
    mManager = OzmManager::Create();
    EXPECT_EQ(gOzmTestPluginHandlersDestroyed, 5);
}

// The parameter is the file format handed to the exporter; the importer gets only the path and has
// to cope with either.
class PluginEventsRoundTrip : public PluginEvents, public ::testing::WithParamInterface<int>
{};

TEST_P(PluginEventsRoundTrip, ExportAndImportAreHeardAroundTheSceneNotices)
{
    TempFolder folder;
    const std::string path = folder / "scene.ozm";

    OzmExporter* exporter = OzmExporter::Create(mManager, "");
    ASSERT_TRUE(exporter->Initialize(path.c_str(), GetParam())) << exporter->GetStatus().GetErrorString();
    sHeard.clear();
    EXPECT_TRUE(exporter->Export(mSource)) << exporter->GetStatus().GetErrorString();
    exporter->Destroy();
    // Compared after the exporter is destroyed, so its destruction must be silent too. On export
    // the events enclose the scene notices.
    EXPECT_EQ(sHeard, "OzmEventPreExport(source) OnWriteBegin(source) OnWriteEnd(source) OzmEventPostExport(source)");

    OzmImporter* importer = OzmImporter::Create(mManager, "");
    ASSERT_TRUE(importer->Initialize(path.c_str())) << importer->GetStatus().GetErrorString();
    sHeard.clear();
    EXPECT_TRUE(importer->Import(mRead)) << importer->GetStatus().GetErrorString();
    importer->Destroy();
    // The nesting is the reverse of the export: here the scene notices enclose the events.
    EXPECT_EQ(sHeard, "OnReadBegin(read) OzmEventPreImport(read) OzmEventPostImport(read) OnReadEnd(read)");
    EXPECT_NE(mRead->GetRootNode()->FindChild("node", false), nullptr);
}

INSTANTIATE_TEST_SUITE_P(Formats, PluginEventsRoundTrip, ::testing::Values(0, 1),
                         [](const ::testing::TestParamInfo<int>& param) {
                             // The name becomes the last part of the test's name, where only
                             // letters, digits and underscores are allowed.
                             return std::string(param.param == 0 ? "Binary" : "Ascii");
                         });

// Documents that are not scenes are heard too, without the scene notices.
TEST_F(PluginEvents, ADocumentThatIsNoSceneIsHeardWithoutSceneNotices)
{
    TempFolder folder;
    const std::string path = folder / "document.ozm";
    OzmDocument* document = OzmDocument::Create(mManager, "doc");
    sLabels[document] = "doc";
    {
        // The inner scope ends the writer and its status before the reader opens the same file, so
        // the reading half begins with a fresh status.
        OzmStatus status;
        OzmWriterOzm7 writer(*mManager, nullptr, OzmWriterOzm7::eBinary, 0, status);
        ASSERT_TRUE(writer.FileCreate(path.c_str())) << status.GetErrorString();
        sHeard.clear();
        EXPECT_TRUE(writer.Write(document)) << status.GetErrorString();
        writer.FileClose();
        EXPECT_EQ(sHeard, "OzmEventPreExport(doc) OzmEventPostExport(doc)");
    }
    OzmStatus status;
    OzmReaderOzm7 reader(*mManager, nullptr, 0, status);
    ASSERT_TRUE(reader.FileOpen(path.c_str())) << status.GetErrorString();
    OzmDocument* read = OzmDocument::Create(mManager, "readdoc");
    sLabels[read] = "readdoc";
    sHeard.clear();
    EXPECT_TRUE(reader.Read(read)) << status.GetErrorString();
    reader.FileClose();
    EXPECT_EQ(sHeard, "OzmEventPreImport(readdoc) OzmEventPostImport(readdoc)");
}

TEST_F(PluginEvents, AFailedImportIsHeardStartingButNotEnding)
{
    TempFolder folder;
    const std::string path = folder / "secret.ozm";
    OzmIOSettings* out = OzmIOSettings::Create(mManager, "out");
    out->SetStringProp("Export|AdvOptGrp|Ozm|Password", OzmString("s3cret"));
    out->SetBoolProp("Export|AdvOptGrp|Ozm|Password_Enable", true);
    SaveSource(path, OzmWriterOzm7::eEncrypted, out);
    OzmIOSettings* in = OzmIOSettings::Create(mManager, "in");
    // Import and export options live under different paths, so the reader's password is set
    // separately from the one the file was written with.
    in->SetStringProp("Import|AdvOptGrp|FileFormat|Ozm|Password", OzmString("wrong"));

    struct Case
    {
        const char* name;
        bool open;  // the file is opened before the read
        bool document;
        const char* heard;
    };
    // Once a read has begun, OnReadEnd comes even if it fails, while OzmEventPostImport is left
    // out. A handler can therefore take the post event as a sign of success, but must not count on
    // it to undo what it did at the pre event. Without a document nothing is sent.
    const Case cases[] = {
        {"wrong password", true, true, "OnReadBegin(read) OzmEventPreImport(read) OnReadEnd(read)"},
        {"no file opened", false, true, "OnReadBegin(read) OzmEventPreImport(read) OnReadEnd(read)"},
        {"no document", true, false, ""},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        OzmStatus status;
        OzmReaderOzm7 reader(*mManager, nullptr, 0, status);
        reader.SetIOSettings(in);
        if (c.open)
        {
            // Opening must succeed even with the wrong password, so that the failure under test
            // happens inside Read.
            ASSERT_TRUE(reader.FileOpen(path.c_str())) << status.GetErrorString();
        }
        sHeard.clear();
        EXPECT_FALSE(reader.Read(c.document ? mRead : nullptr));
        EXPECT_EQ(sHeard, c.heard);
        if (c.open) reader.FileClose();
    }
}

TEST_F(PluginEvents, AFailedExportIsHeardEndingUnlessItNeverStarted)
{
    struct Case
    {
        const char* name;
        bool statusInError;  // the writer's status holds an error before the write
        bool document;
        const char* heard;
    };
    // Unlike an import, an export that fails after starting still sends its post event, so
    // OzmEventPostExport doesn't mean that a file was written. An earlier error or a missing
    // document stops Write before the first event.
    const Case cases[] = {
        {"no file created", false, true,
         "OzmEventPreExport(source) OnWriteBegin(source) OnWriteEnd(source) OzmEventPostExport(source)"},
        {"status already in error", true, true, ""},
        {"no document", false, false, ""},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        // A new status for each case, because an error left by one case would silence the next, as
        // the second case shows.
        OzmStatus status;
        if (c.statusInError) status.SetCode(OzmStatus::eFailure, "earlier");
        OzmWriterOzm7 writer(*mManager, nullptr, OzmWriterOzm7::eBinary, 0, status);
        sHeard.clear();
        EXPECT_FALSE(writer.Write(c.document ? mSource : nullptr));
        EXPECT_EQ(sHeard, c.heard);
    }
}
}  // namespace
