// What the importer and exporter tell while they work and what they carry
// for the file's header: the progress a reader or writer advances, the
// worker of a non-blocking import or export, the rate and mode handed to
// the writer, the render resolution and the time-code definition.

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cmath>
#include <limits>
#include <string>
#include <thread>
#include <vector>

#include "base/axis_system.h"
#include "base/ozm_time.h"
#include "base/system_unit.h"
#include "cpp/fileio/v7_record_fixture.h"
#include "fileio/exporter.h"
#include "fileio/importer.h"
#include "fileio/io_plugin_registry.h"
#include "fileio/progress.h"
#include "fileio/reader.h"
#include "fileio/statistics.h"
#include "fileio/writer.h"
#include "objects/manager.h"
#include "objects/status.h"
#include "scenegraph/node.h"
#include "scenegraph/scene.h"
#include "support/temp_folder.h"

namespace {
using v7_record_test::World;

// What the test formats saw, and a gate that holds a read or write until
// the test opens it.
struct Trace
{
    // Left empty, GetStatistics reports failure instead of an empty list.
    std::vector<int> counts;  // statistics the reader reports
    // Switches both the axis and unit answer and the time mode answer of the reader.
    bool reportAxes = false;
    std::vector<std::string> calls;  // the reader's operations, in call order
    int openFailures = 0;            // opens refused before one succeeds
    // The gate's fields are atomic because the test's thread and a worker use them at the same
    // time.
    std::atomic<bool> hold{false};
    // Stays true once set, so a test that wants to wait for a second run has to clear it first.
    std::atomic<bool> inside{false};
    std::atomic<int> entered{0};  // reads and writes that reached the gate
    std::atomic<int> left{0};     // and passed it
    bool answer = true;
    // -1 lies outside the range of a progress, so a read or write that never ran can be told from
    // one that saw 0.
    float progressAtStart = -1.0f;
    float progressMidway = -1.0f;
    OzmString textMidway;
    double rateSeen = 0.0;
    int modeSeen = -1;
    int writes = 0;
    int writersMade = 0;
};
// The registry's factories make the readers and writers, so these find the running test's record
// through this pointer. It must be set before an importer or exporter makes one.
Trace* sTrace = nullptr;

// Called at the end of a read or write. A null progress leaves the caller's own progress as it is;
// otherwise 50 is added first. With the gate open it passes straight through, which is how
// blocking runs use it.
void WaitWhileHeld(OzmProgress* progress)
{
    if (progress) progress->Update(50.0f, "halfway");
    // Set after the progress was advanced, so a test that has seen the flag also sees the new
    // progress and text.
    sTrace->inside = true;
    ++sTrace->entered;
    while (sTrace->hold) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    // Counted once the gate is open, so it tells a job that went on from one that is still held.
    ++sTrace->left;
}

class TestReader : public OzmReader
{
public:
    TestReader(OzmManager& manager, OzmImporter* importer, int id, OzmStatus& status)
        : OzmReader(manager, id, status), mImporter(importer)
    {
        // Stored in the reader so that a test can show that the importer does not take it over
        // from a format that is not native.
        SetDefaultRenderResolution("cam", "Custom", 320.0, 200.0);
    }
    using OzmReader::FileOpen;
    // Refuses as many opens as openFailures says and counts them down, then succeeds. It never
    // touches the disk, so "scene.tst" need not exist.
    bool FileOpen(const char*) override
    {
        sTrace->calls.push_back("FileOpen");
        if (sTrace->openFailures > 0)
        {
            --sTrace->openFailures;
            return false;
        }
        return mOpen = true;
    }
    bool FileClose() override { return true; }
    bool IsFileOpen() override { return mOpen; }
    bool GetReadOptions(bool) override { return true; }
    void GetVersion(int& major, int& minor, int& revision) override
    {
        sTrace->calls.push_back("GetVersion");
        major = 7;
        minor = 1;
        revision = 2;
    }
    // No counts and counts of zero are different cases: the first returns false, the second
    // returns true with items that add up to 0. All items share one name because the tests care
    // about their sum.
    bool GetStatistics(OzmStatistics* statistics) override
    {
        sTrace->calls.push_back("GetStatistics");
        if (sTrace->counts.empty()) return false;
        statistics->Reset();
        for (size_t i = 0; i < sTrace->counts.size(); ++i) statistics->AddItem("Item", sTrace->counts[i]);
        return true;
    }
    // When it refuses, it leaves both outputs as they were, and the importer has to supply its
    // defaults.
    bool GetAxisInfo(OzmAxisSystem* axes, OzmSystemUnit* unit) override
    {
        sTrace->calls.push_back("GetAxisInfo");
        if (!sTrace->reportAxes) return false;
        *axes = OzmAxisSystem::DirectX;
        *unit = OzmSystemUnit::m;
        return true;
    }
    bool GetTimeMode(int& mode) override
    {
        sTrace->calls.push_back("GetTimeMode");
        mode = sTrace->reportAxes ? 6 : 0;
        return sTrace->reportAxes;
    }
    // The handler is borrowed, not owned. It arrives before Read, which relies on it.
    void SetProgressHandler(OzmProgress* progress) override
    {
        sTrace->calls.push_back("SetProgressHandler");
        mProgress = progress;
    }
    // Advances by 2 steps and asks the importer in between, so the test learns how the importer
    // turns steps into a percentage. With a total of 8 that is 25.
    bool Read(OzmDocument*) override
    {
        sTrace->calls.push_back("Read");
        sTrace->progressAtStart = mImporter->GetProgress();
        if (mProgress) mProgress->Update(2.0f, "two read");
        sTrace->progressMidway = mImporter->GetProgress(&sTrace->textMidway);
        // Null keeps the progress at the 2 steps while the read is held.
        WaitWhileHeld(nullptr);
        return sTrace->answer;
    }

private:
    OzmImporter* mImporter;
    OzmProgress* mProgress = nullptr;
    bool mOpen = false;
};

class TestWriter : public OzmWriter
{
public:
    TestWriter(OzmManager& manager, OzmExporter* exporter, int id, OzmStatus& status)
        : OzmWriter(manager, id, status), mExporter(exporter)
    {
        // Differs from the rates the tests set, so rateSeen shows whether the exporter replaced
        // it.
        mResamplingRate = 12.5;  // the writer's own default
        ++sTrace->writersMade;
    }
    using OzmWriter::FileCreate;
    bool FileCreate(const char*) override { return mOpen = true; }
    bool FileClose() override
    {
        mOpen = false;
        return true;
    }
    bool IsFileOpen() override { return mOpen; }
    void GetWriteOptions() override {}
    void SetProgressHandler(OzmProgress* progress) override { mProgress = progress; }
    // The rate and mode are noted here, when the exporter has handed over what it will, and not in
    // the constructor.
    bool Write(OzmDocument*) override
    {
        ++sTrace->writes;
        sTrace->rateSeen = mResamplingRate;
        sTrace->modeSeen = mRenamingMode;
        sTrace->progressAtStart = mExporter->GetProgress();
        if (mProgress) mProgress->Update(40.0f, "forty");
        sTrace->progressMidway = mExporter->GetProgress(&sTrace->textMidway);
        // Passing the handler on adds 50 to the 40 above, so a held write stands at 90.
        WaitWhileHeld(mProgress);
        return sTrace->answer;
    }
    bool PreprocessScene(OzmScene&) override { return true; }
    bool PostprocessScene(OzmScene&) override { return true; }

private:
    OzmExporter* mExporter;
    OzmProgress* mProgress = nullptr;
    bool mOpen = false;
};

class TestFormat : public OzmIOFormatFactory
{
public:
    OzmReader* CreateReader(OzmManager& manager, OzmImporter* importer, int, int id) override
    {
        // The importer must not be null here. Sharing its status lets an error of the reader show
        // up on the importer.
        return new TestReader(manager, importer, id, importer->GetStatus());
    }
    OzmWriter* CreateWriter(OzmManager& manager, OzmExporter* exporter, int, int id) override
    {
        return new TestWriter(manager, exporter, id, exporter->GetStatus());
    }
};

class OzmIOProgressHeader : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // Comes first, since the formats registered below write to the record as soon as they make
        // something.
        sTrace = &mTrace;
        OzmIOPluginRegistry* registry = OzmIOPluginRegistry::Of(mWorld.manager);
        static const char* const extensions[] = {"tst", nullptr};
        static const char* const descriptions[] = {"Test (*.tst)", nullptr};
        int count = 0;
        // Reader and writer get a factory object each, because a registry deletes the factories it
        // is given.
        ASSERT_TRUE(registry->RegisterReader(new TestFormat, extensions, descriptions, mReaderId, count));
        ASSERT_TRUE(registry->RegisterWriter(new TestFormat, extensions, descriptions, mWriterId, count));
        mImporter = OzmImporter::Create(mWorld.manager, "");
        mExporter = OzmExporter::Create(mWorld.manager, "");
    }
    void TearDown() override
    {
        mTrace.hold = false;
        sTrace = nullptr;
    }

    Trace mTrace;
    World mWorld;
    int mReaderId = -1;
    int mWriterId = -1;
    OzmImporter* mImporter = nullptr;
    OzmExporter* mExporter = nullptr;
};

void WaitUntilInside()
{
    while (!sTrace->inside) std::this_thread::sleep_for(std::chrono::milliseconds(1));
}

TEST_F(OzmIOProgressHeader, ImportProgressCountsTheFileStatistics)
{
    struct Case
    {
        const char* name;
        std::vector<int> counts;
        float midway;  // after the reader's 2 steps
    };
    // The total is the sum of the items: 3 + 5 = 8, and 2 of 8 steps are 25 percent. A total of
    // zero, whether from no statistics or from zero items, reads as 100.
    const Case cases[] = {
        {"sum of the items", {3, 5}, 25.0f},
        {"no statistics: done from the start", {}, 100.0f},
        {"zero items", {0, 0}, 100.0f},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        mTrace.counts = c.counts;
        // Initialized again for each case because the reader is asked for its statistics when the
        // file is opened, not when it is read.
        ASSERT_TRUE(mImporter->Initialize("scene.tst"));
        ASSERT_TRUE(mImporter->Import(mWorld.scene));
        EXPECT_FLOAT_EQ(mTrace.progressMidway, c.midway);
        EXPECT_STREQ(mTrace.textMidway.Buffer(), "two read");
        // A text that is there beforehand proves that the call overwrites it with the empty one.
        OzmString text("stale");
        EXPECT_FLOAT_EQ(mImporter->GetProgress(&text), 100.0f);
        EXPECT_TRUE(text.IsEmpty());  // completed with an empty text
    }
}

TEST_F(OzmIOProgressHeader, ImporterKeepsWhatTheReaderToldAtOpen)
{
    mTrace.reportAxes = true;
    ASSERT_TRUE(mImporter->Initialize("scene.tst"));
    // Asked in this order once the file is open.
    EXPECT_EQ(mTrace.calls,
              (std::vector<std::string>{"FileOpen", "GetAxisInfo", "GetTimeMode", "GetStatistics", "GetVersion"}));
    EXPECT_EQ(mImporter->GetFileAxisSystem(), OzmAxisSystem::DirectX);
    EXPECT_EQ(mImporter->GetFileSystemUnit(), OzmSystemUnit::m);
    EXPECT_EQ(mImporter->GetFileTimeMode(), 6);
    int major = 0, minor = 0, revision = 0;
    mImporter->GetFileVersion(major, minor, revision);
    EXPECT_EQ((std::vector<int>{major, minor, revision}), (std::vector<int>{7, 1, 2}));
    // Cleared so that the next comparison holds just the calls of Import, which neither opens the
    // file again nor repeats the questions.
    mTrace.calls.clear();
    ASSERT_TRUE(mImporter->Import(mWorld.scene));
    EXPECT_EQ(mTrace.calls, (std::vector<std::string>{"SetProgressHandler", "Read"}));

    // Only native files fill the header record: this reader's resolution
    // does not reach it, and the outputs stay as they were.
    OzmString camera("keep"), mode("keep");
    double width = -1.0, height = -1.0;
    EXPECT_FALSE(mImporter->GetDefaultRenderResolution(camera, mode, width, height));
    EXPECT_STREQ(camera.Buffer(), "keep");
    EXPECT_EQ(width, -1.0);

    // A reader that tells nothing leaves the defaults.
    mTrace.reportAxes = false;
    // Opening anew must not carry over the axes, unit or time mode of the previous file.
    ASSERT_TRUE(mImporter->Initialize("scene.tst"));
    EXPECT_EQ(mImporter->GetFileAxisSystem(), OzmAxisSystem());
    EXPECT_EQ(mImporter->GetFileSystemUnit(), OzmSystemUnit::cm);
    EXPECT_EQ(mImporter->GetFileTimeMode(), 0);
}

TEST_F(OzmIOProgressHeader, NonBlockingImportIsPolledUntilCollectedOnce)
{
    // The reader's 2 steps out of 4 give the 50 percent expected while it is held.
    mTrace.counts = {4};
    mTrace.answer = false;  // a result that differs from the poll's default
    ASSERT_TRUE(mImporter->Initialize("scene.tst"));
    bool result = true;
    EXPECT_FALSE(mImporter->IsImporting(result));  // nothing started
    EXPECT_TRUE(result);

    // Closed before the worker starts; otherwise the read could be over before the first poll.
    mTrace.hold = true;
    ASSERT_TRUE(mImporter->Import(mWorld.scene, true));
    WaitUntilInside();
    result = true;
    EXPECT_TRUE(mImporter->IsImporting(result));
    EXPECT_TRUE(result);  // untouched while running
    EXPECT_FLOAT_EQ(mImporter->GetProgress(), 50.0f);
    EXPECT_FALSE(mImporter->Import(mWorld.scene, true));  // one at a time

    mTrace.hold = false;
    while (mImporter->IsImporting(result)) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    // The poll that returned false delivered this value. It started as true, so the worker's own
    // answer must have replaced it.
    EXPECT_FALSE(result);  // the import's answer, collected once
    result = true;
    // The answer was collected already, so this poll behaves as if nothing had been started and
    // leaves the output alone.
    EXPECT_FALSE(mImporter->IsImporting(result));
    EXPECT_TRUE(result);
    EXPECT_FLOAT_EQ(mImporter->GetProgress(), 100.0f);
}

TEST_F(OzmIOProgressHeader, NonBlockingExportReportsProgressWhileItRuns)
{
    ASSERT_TRUE(mExporter->Initialize("scene.tst"));
    EXPECT_FLOAT_EQ(mExporter->GetProgress(), 0.0f);
    mTrace.hold = true;
    ASSERT_TRUE(mExporter->Export(mWorld.scene, true));
    WaitUntilInside();
    bool result = false;
    EXPECT_TRUE(mExporter->IsExporting(result));
    OzmString text;
    EXPECT_FLOAT_EQ(mExporter->GetProgress(&text), 90.0f);  // 40, then 50 more
    EXPECT_STREQ(text.Buffer(), "halfway");
    EXPECT_FALSE(mExporter->Export(mWorld.scene, true));

    mTrace.hold = false;
    while (mExporter->IsExporting(result)) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    EXPECT_TRUE(result);
    // The export refused above never reached a writer.
    EXPECT_EQ(mTrace.writes, 1);
    EXPECT_FLOAT_EQ(mExporter->GetProgress(&text), 100.0f);
    EXPECT_TRUE(text.IsEmpty());

    // A new export starts from 0 again.
    mTrace.inside = false;
    // A blocking export, so no poll could look at it midway. The writer itself noted the progress
    // at its start and after its first step.
    ASSERT_TRUE(mExporter->Export(mWorld.scene));
    EXPECT_FLOAT_EQ(mTrace.progressAtStart, 0.0f);
    EXPECT_FLOAT_EQ(mTrace.progressMidway, 40.0f);
    EXPECT_STREQ(mTrace.textMidway.Buffer(), "forty");
}

TEST_F(OzmIOProgressHeader, WhileAWorkerRunsTheCallsThatWouldShareItAreRefused)
{
    ASSERT_TRUE(mImporter->Initialize("scene.tst"));
    ASSERT_TRUE(mExporter->Initialize("scene.tst"));
    // One gate holds both jobs, so the test waits for two entries before it tries the calls.
    mTrace.hold = true;
    ASSERT_TRUE(mImporter->Import(mWorld.scene, true));
    ASSERT_TRUE(mExporter->Export(mWorld.scene, true));
    while (mTrace.entered < 2) std::this_thread::sleep_for(std::chrono::milliseconds(1));

    struct Case
    {
        const char* name;
        OzmIOBase* io;
        // A plain function pointer; the lambdas below capture nothing and so convert to it. Each
        // casts the base pointer back to the class that the same row names.
        bool (*call)(OzmIOBase* io, OzmDocument* document);
        const char* text;
    };
    const Case cases[] = {
        {"blocking import", mImporter,
         [](OzmIOBase* io, OzmDocument* d) { return static_cast<OzmImporter*>(io)->Import(d); },
         "An import is already running"},
        {"non-blocking import", mImporter,
         [](OzmIOBase* io, OzmDocument* d) { return static_cast<OzmImporter*>(io)->Import(d, true); },
         "An import is already running"},
        {"import options", mImporter,
         [](OzmIOBase* io, OzmDocument*) { return static_cast<OzmImporter*>(io)->GetImportOptions(); },
         "An import is already running"},
        {"blocking export", mExporter,
         [](OzmIOBase* io, OzmDocument* d) { return static_cast<OzmExporter*>(io)->Export(d); },
         "An export is already running"},
        {"non-blocking export", mExporter,
         [](OzmIOBase* io, OzmDocument* d) { return static_cast<OzmExporter*>(io)->Export(d, true); },
         "An export is already running"},
        {"export options", mExporter,
         [](OzmIOBase* io, OzmDocument*) { return static_cast<OzmExporter*>(io)->GetExportOptions(); },
         "An export is already running"},
        {"export version", mExporter,
         [](OzmIOBase* io, OzmDocument*) {
             return static_cast<OzmExporter*>(io)->SetFileExportVersion(OzmString("V1"));
         },
         "An export is already running"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        EXPECT_FALSE(c.call(c.io, mWorld.scene));
        // A copy, so the code and the text come from the same moment.
        const OzmStatus status(c.io->GetStatus());
        EXPECT_EQ(status.GetCode(), OzmStatus::eFailure);
        EXPECT_STREQ(status.GetErrorString(), c.text);
    }

    // The running ones went on alone and end as they would have.
    mTrace.hold = false;
    bool imported = false, exported = false;
    // The exporter is polled only after the import has been collected. From then on the importer
    // is polled again each round, which leaves the collected value in place.
    while (mImporter->IsImporting(imported) || mExporter->IsExporting(exported))
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    EXPECT_TRUE(imported);
    EXPECT_TRUE(exported);
    // Still two, so none of the refused calls got as far as a reader or writer.
    EXPECT_EQ(mTrace.entered, 2);
    EXPECT_EQ(mTrace.writes, 1);
}

// Opens the gate a little later from another thread, so that the caller
// is already waiting when the held job goes on.
class LateRelease
{
public:
    // The delay gives the caller time to get into its Destroy call while the gate is closed. A
    // Destroy that did not wait would return before the job had passed the gate.
    LateRelease()
        : mThread([] {
              std::this_thread::sleep_for(std::chrono::milliseconds(20));
              sTrace->hold = false;
          })
    {}
    // A joinable std::thread must be joined before it is destroyed, or the program ends. Joining
    // also makes sure that the late opening cannot fall into the next case, after that case has
    // closed the gate.
    ~LateRelease() { mThread.join(); }

private:
    std::thread mThread;
};

TEST_F(OzmIOProgressHeader, EndingTheImporterExporterOrDocumentWaitsForTheWorker)
{
    // What is destroyed while the job is held.
    enum Victim
    {
        eIO,
        eDocument
    };
    struct Case
    {
        const char* name;
        bool exports;
        Victim victim;
    };
    const Case cases[] = {
        {"importer", false, eIO},
        {"document being imported into", false, eDocument},
        {"exporter", true, eIO},
        {"document being exported", true, eDocument},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        // Each case waits for entered to reach 1 and then checks left, so both start from zero.
        mTrace.entered = 0;
        mTrace.left = 0;
        // A scene of its own, since two of the cases destroy it and the fixture's scene must stay.
        OzmScene* target = OzmScene::Create(mWorld.manager, "target");
        // The case before may have destroyed its importer or exporter and set the pointer to null.
        if (!mImporter) mImporter = OzmImporter::Create(mWorld.manager, "");
        if (!mExporter) mExporter = OzmExporter::Create(mWorld.manager, "");
        mTrace.hold = true;
        if (c.exports)
        {
            ASSERT_TRUE(mExporter->Initialize("scene.tst"));
            ASSERT_TRUE(mExporter->Export(target, true));
        }
        else
        {
            ASSERT_TRUE(mImporter->Initialize("scene.tst"));
            ASSERT_TRUE(mImporter->Import(target, true));
        }
        while (mTrace.entered < 1) std::this_thread::sleep_for(std::chrono::milliseconds(1));
        // The casts give all branches one common type, as the conditional operator needs.
        OzmObject* victim = c.victim == eDocument ? static_cast<OzmObject*>(target)
                            : c.exports           ? static_cast<OzmObject*>(mExporter)
                                                  : static_cast<OzmObject*>(mImporter);
        {
            // In a block of its own, so the releasing thread is joined before the next steps run.
            LateRelease release;
            victim->Destroy();
            EXPECT_EQ(mTrace.left, 1);  // the job was over before its object went
        }
        // The object is gone and its address is merely compared. The null makes the next case
        // create a new one and keeps the check below from using it.
        if (victim == mImporter) mImporter = nullptr;
        if (victim == mExporter) mExporter = nullptr;
        if (victim != target) target->Destroy();
        // Whatever is left collects nothing more.
        bool result = false;
        EXPECT_FALSE(mImporter && mImporter->IsImporting(result));
        EXPECT_FALSE(mExporter && mExporter->IsExporting(result));
    }
}

TEST_F(OzmIOProgressHeader, EndingTheManagerWaitsForItsWorker)
{
    enum Job
    {
        eImport,
        // Initialize fails to open the file, and Import tries again on its worker.
        eImportOpeningOnTheWorker,
        eExport
    };
    struct Case
    {
        const char* name;
        Job job;
    };
    const Case cases[] = {
        {"import", eImport},
        // Its worker releases the reader side, not itself.
        {"import that opens its file on the worker", eImportOpeningOnTheWorker},
        {"export", eExport},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        mTrace.entered = 0;
        mTrace.left = 0;
        // A manager for each case, because the case ends by destroying it; the fixture's manager
        // stays out of it.
        OzmManager* manager = OzmManager::Create();
        OzmIOPluginRegistry* registry = OzmIOPluginRegistry::Of(manager);
        static const char* const extensions[] = {"tst", nullptr};
        static const char* const descriptions[] = {"Test (*.tst)", nullptr};
        int id = -1, count = 0;
        ASSERT_TRUE(registry->RegisterReader(new TestFormat, extensions, descriptions, id, count));
        ASSERT_TRUE(registry->RegisterWriter(new TestFormat, extensions, descriptions, id, count));
        OzmScene* scene = OzmScene::Create(manager, "");
        mTrace.hold = true;
        if (c.job == eExport)
        {
            OzmExporter* exporter = OzmExporter::Create(manager, "");
            ASSERT_TRUE(exporter->Initialize("scene.tst"));
            ASSERT_TRUE(exporter->Export(scene, true));
        }
        else
        {
            OzmImporter* importer = OzmImporter::Create(manager, "");
            // The one refusal is used up by Initialize, so the open that Import makes on the
            // worker succeeds.
            mTrace.openFailures = c.job == eImportOpeningOnTheWorker ? 1 : 0;
            // Expected to fail in the case that opens on the worker; Import must be accepted all
            // the same.
            EXPECT_EQ(importer->Initialize("scene.tst"), c.job == eImport);
            ASSERT_TRUE(importer->Import(scene, true));
        }
        while (mTrace.entered < 1) std::this_thread::sleep_for(std::chrono::milliseconds(1));
        {
            LateRelease release;
            // Neither the importer nor the exporter is destroyed by hand, so the manager itself
            // has to wait for the job they run.
            manager->Destroy();
            EXPECT_EQ(mTrace.left, 1);
        }
    }
}

TEST_F(OzmIOProgressHeader, WriterReceivesTheResamplingRateOnlyWhenItIsNotZero)
{
    const double epsilon = std::numeric_limits<double>::epsilon();
    struct Case
    {
        const char* name;
        double rate;
        double seen;
    };
    // A rate is passed on when its size, without the sign, is greater than epsilon. Epsilon itself
    // is still held to be zero, twice epsilon is not, and -24 goes through unchanged.
    const Case cases[] = {
        {"zero keeps the writer's own", 0.0, 12.5},
        {"epsilon counts as zero", epsilon, 12.5},
        {"just above epsilon", 2.0 * epsilon, 2.0 * epsilon},
        {"a rate", 30.0, 30.0},
        {"negative", -24.0, -24.0},
    };
    ASSERT_TRUE(mExporter->Initialize("scene.tst"));
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        mExporter->SetResamplingRate(c.rate);
        // The exporter returns the rate as it was set, even where the writer will not receive it.
        EXPECT_EQ(mExporter->GetResamplingRate(), c.rate);
        // Each export makes a new writer, which starts at 12.5 again, so a rate from the case
        // before cannot show through.
        ASSERT_TRUE(mExporter->Export(mWorld.scene));
        EXPECT_EQ(mTrace.rateSeen, c.seen);
    }
}

TEST_F(OzmIOProgressHeader, ExportVersionModeAndRateReachTheWriter)
{
    ASSERT_TRUE(mExporter->Initialize("scene.tst"));
    mExporter->SetResamplingRate(48.0);
    EXPECT_TRUE(mExporter->SetFileExportVersion(OzmString("V1"), OzmSceneRenamer::eVASKO_TO_OZM_PW70));
    EXPECT_STREQ(mExporter->GetFileExportVersion().Buffer(), "V1");
    // Reading the options makes the writer ahead of the export, which the next call and the count
    // below depend on.
    ASSERT_TRUE(mExporter->GetExportOptions());
    // With a writer made already, its answer is the exporter's.
    EXPECT_TRUE(mExporter->SetFileExportVersion(OzmString("V2"), OzmSceneRenamer::eOZM_TO_OZM));
    ASSERT_TRUE(mExporter->Export(mWorld.scene));
    EXPECT_EQ(mTrace.writersMade, 1);  // the writer that read the options writes
    EXPECT_EQ(mTrace.modeSeen, 5);
    EXPECT_EQ(mTrace.rateSeen, 48.0);
    // Each export ends with its writer: the next one makes a new writer.
    ASSERT_TRUE(mExporter->Export(mWorld.scene));
    // The first writer served the options and one export; this export had to make the second.
    EXPECT_EQ(mTrace.writersMade, 2);
    // Initialize keeps the version, the mode and the rate.
    ASSERT_TRUE(mExporter->Initialize("again.tst"));
    EXPECT_STREQ(mExporter->GetFileExportVersion().Buffer(), "V2");
    EXPECT_EQ(mExporter->GetResamplingRate(), 48.0);
}

TEST(OzmExporterHeader, DefaultRenderResolutionNeedsAModeAndPositiveSizes)
{
    World world;
    OzmExporter* exporter = OzmExporter::Create(world.manager, "");
    // A reference into the exporter's own header, so each check below sees the current values
    // without asking again.
    const OzmIODefaultRenderResolution& resolution = exporter->GetFileHeaderInfo()->mDefaultRenderResolution;
    struct Case
    {
        const char* name;
        const char* mode;
        double width, height;
    };
    // NaN compares false with everything, so a test for "zero or less" would let it through; a
    // size has to be shown to be above zero.
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const Case refused[] = {
        {"empty mode", "", 640.0, 480.0},
        {"zero width", "Custom", 0.0, 480.0},
        {"negative height", "Custom", 640.0, -1.0},
        {"NaN width", "Custom", nan, 480.0},
    };
    for (const Case& c : refused)
    {
        SCOPED_TRACE(c.name);
        exporter->SetDefaultRenderResolution(OzmString("cam"), OzmString(c.mode), c.width, c.height);
        EXPECT_FALSE(resolution.mIsOK);
        EXPECT_TRUE(resolution.mCameraName.IsEmpty());
    }
    exporter->SetDefaultRenderResolution(OzmString(), OzmString("Custom"), 640.0, 480.0);
    EXPECT_TRUE(resolution.mIsOK);  // no camera name is fine
    exporter->SetDefaultRenderResolution(OzmString("cam"), OzmString("Fixed"), 1920.0, 1080.0);
    EXPECT_STREQ(resolution.mCameraName.Buffer(), "cam");
    EXPECT_STREQ(resolution.mResolutionMode.Buffer(), "Fixed");
    EXPECT_EQ(resolution.mResolutionW, 1920.0);
    EXPECT_EQ(resolution.mResolutionH, 1080.0);
    // A refused call after a stored one leaves it.
    exporter->SetDefaultRenderResolution(OzmString("other"), OzmString(""), 1.0, 1.0);
    EXPECT_STREQ(resolution.mCameraName.Buffer(), "cam");

    // Initialize forgets the resolution only.
    exporter->GetFileHeaderInfo()->mFileVersion = 6100;
    ASSERT_TRUE(exporter->Initialize("x.ozm"));
    EXPECT_FALSE(resolution.mIsOK);
    EXPECT_TRUE(resolution.mResolutionMode.IsEmpty());
    EXPECT_EQ(exporter->GetFileHeaderInfo()->mFileVersion, 6100);
}

TEST(OzmExporterHeader, TimeCodeDefinitionIsZeroOrFullAndDestroyRestoresIt)
{
    World world;
    OzmExporter* exporter = OzmExporter::Create(world.manager, "");
    // Whatever is not zero becomes 127, negative values included: 1, 30 and -5 all end there. Zero
    // comes last so that the change made by Destroy can be seen.
    for (int given : {1, 30, 127, -5, 0})
    {
        exporter->TCSetDefinition(given);
        EXPECT_EQ(OzmGetTimeCodeDefinition(), given == 0 ? 0 : 127) << given;
    }
    // The definition is held outside the exporter and would outlast it, so Destroy puts 127 back.
    exporter->Destroy();
    EXPECT_EQ(OzmGetTimeCodeDefinition(), 127);
}

TEST(OzmIOBaseObject, InitializeOnlyKeepsTheNameAndClearsTheStatus)
{
    World world;
    // The cast says which overload is meant; with no object to take the manager from, the result
    // is null.
    EXPECT_EQ(OzmIOBase::Create(static_cast<OzmObject*>(nullptr), "x"), nullptr);
    OzmIOBase* base = OzmIOBase::Create(world.scene, "base");
    ASSERT_NE(base, nullptr);
    EXPECT_EQ(base->GetManager(), world.manager);
    EXPECT_FALSE(base->GetObjectFlags(OzmObject::eSavable));
    // An earlier error, which the Initialize below must clear.
    base->GetStatus().SetCode(OzmStatus::eFailure, "earlier");
    // Succeeds without a file at that path, as the base class stores the name and opens nothing.
    EXPECT_TRUE(base->Initialize("some/file.ozm", 4));
    EXPECT_STREQ(base->GetFileName().Buffer(), "some/file.ozm");
    EXPECT_FALSE(base->GetStatus().Error());
}

// A native file whose header names the render resolution; the version-7
// writer never writes one, so the test adds it to an ASCII file.
std::string WriteNativeFileNamingAResolution(const TempFolder& folder)
{
    World source;
    OzmNode* node = OzmNode::Create(source.scene, "node");
    source.scene->GetRootNode()->AddChild(node);
    OzmExporter* exporter = OzmExporter::Create(source.manager, "");
    const std::string path = folder / "resolution.ozm";
    // The text form is needed because the resolution is inserted below as plain text.
    EXPECT_TRUE(exporter->Initialize(path.c_str(), 1));  // ASCII
    EXPECT_TRUE(exporter->Export(source.scene)) << exporter->GetStatus().GetErrorString();
    std::string text = ReadBytes(path);
    // The tab and the line end belong to the search, so the insertion starts on a fresh line right
    // after the version.
    const std::string anchor = "\tOZMVersion: 7700\n";
    const size_t at = text.find(anchor);
    // The fatal checks of the test library need a function that returns nothing, so this one
    // records the failure and then leaves by hand.
    EXPECT_NE(at, std::string::npos);
    if (at == std::string::npos) return path;
    text.insert(at + anchor.size(), "\tCurrentCameraResolution:  {\n"
                                    "\t\tCameraName: \"Producer Perspective\"\n"
                                    "\t\tCameraResolutionMode: \"Fixed Resolution\"\n"
                                    "\t\tCameraResolutionW: 1920\n"
                                    "\t\tCameraResolutionH: 1080\n"
                                    "\t}\n");
    WriteBytes(path, text);
    return path;
}

TEST(OzmImporterHeader, NativeFileHeaderReachesTheImporter)
{
    TempFolder folder;
    const std::string path = WriteNativeFileNamingAResolution(folder);
    World target;
    OzmImporter* importer = OzmImporter::Create(target.manager, "");
    // Fetched once, before the file is opened; the importer fills this same record, so the pointer
    // serves for all the checks below.
    OzmIOFileHeaderInfo* header = importer->GetFileHeaderInfo();
    EXPECT_EQ(header->mFileVersion, 0);
    ASSERT_TRUE(importer->Initialize(path.c_str())) << importer->GetStatus().GetErrorString();
    EXPECT_EQ(header->mFileVersion, 7700);
    EXPECT_STREQ(header->mCreator.Buffer(), "OZM SDK/OZM Plugins version 2020.3.7");
    EXPECT_TRUE(header->mCreationTimeStampPresent);
    // The stamp comes from the export a moment ago, so just a lower bound can be given.
    EXPECT_GE(header->mCreationTimeStamp.mYear, 2020);

    OzmString camera, mode;
    double width = 0.0, height = 0.0;
    ASSERT_TRUE(importer->GetDefaultRenderResolution(camera, mode, width, height));
    EXPECT_STREQ(camera.Buffer(), "Producer Perspective");
    EXPECT_STREQ(mode.Buffer(), "Fixed Resolution");
    EXPECT_EQ(width, 1920.0);
    EXPECT_EQ(height, 1080.0);

    // A failed Initialize leaves the record reset.
    EXPECT_FALSE(importer->Initialize((folder / "missing.ozm").c_str()));
    EXPECT_EQ(header->mFileVersion, 0);
    EXPECT_FALSE(header->mDefaultRenderResolution.mIsOK);
    EXPECT_FALSE(importer->GetDefaultRenderResolution(camera, mode, width, height));
}

TEST(OzmImporterHeader, EmbeddedSceneCallsWithoutCodecReportFileNotCreated)
{
    World world;
    OzmImporter* importer = OzmImporter::Create(world.manager, "");
    // The cast selects the overload that takes a codec; a null one is refused with an error text
    // and not used.
    EXPECT_FALSE(importer->GetImportOptions(static_cast<OzmIO*>(nullptr)));
    EXPECT_STREQ(importer->GetStatus().GetErrorString(), "File not created");
    EXPECT_FALSE(importer->ImportEmbeddedScene(world.scene, nullptr));
    EXPECT_STREQ(importer->GetStatus().GetErrorString(), "File not created");
    OzmExporter* exporter = OzmExporter::Create(world.manager, "");
    EXPECT_FALSE(exporter->ExportEmbeddedScene(world.scene, nullptr));
    EXPECT_STREQ(exporter->GetStatus().GetErrorString(), "File not created");
}

TEST(OzmProgressEdges, QuotientThatIsNoNumberReadsAsDone)
{
    const float inf = std::numeric_limits<float>::infinity();
    const float nan = std::numeric_limits<float>::quiet_NaN();
    for (float total : {inf, nan})
    {
        OzmProgress progress;
        progress.SetTotal(total);
        // Infinity divided by infinity and infinity divided by NaN are both NaN, which an ordinary
        // clamp by comparison can let through. The result must still be a number from 0 to 100.
        progress.Update(inf);
        const float percent = progress.GetProgress();
        EXPECT_FALSE(std::isnan(percent)) << total;
        EXPECT_GE(percent, 0.0f);
        EXPECT_LE(percent, 100.0f);
    }
}
}  // namespace
