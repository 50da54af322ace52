/*
 * Exercises the notification object that collects details under numbered entries and can write a
 * log file. An entry keeps each text once, while the notification keeps one record per reported
 * detail, in order, pointing to the entry and to the text's index. Entries exist only after
 * InitAccumulator, so details are refused before it; Create returns an instance that already has
 * them. The log tests redirect the system temporary folder, so that the files made can be
 * inspected and vanish with the test.
 */
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "base/message_emitter.h"
#include "base/path_utils.h"
#include "objects/manager.h"
#include "objects/object.h"
#include "objects/user_notification.h"
#include "support/temp_folder.h"

namespace {
// Lets unique_ptr end a manager through Destroy() instead of delete.
struct ManagerDeleter
{
    void operator()(OzmManager* manager) const { manager->Destroy(); }
};
using ManagerPtr = std::unique_ptr<OzmManager, ManagerDeleter>;

// Keeps the log folder (the system temporary folder) inside the test's own.
class LogFolder
{
public:
    // mFolder is built before this body runs and removed after the destructor's body, so the
    // redirected path names an existing folder for as long as it is set.
    LogFolder() { OzmSetSystemTempPath(mFolder.Path().c_str()); }
    ~LogFolder() { OzmSetSystemTempPath(nullptr); }
    const TempFolder& Folder() const { return mFolder; }

private:
    TempFolder mFolder;
};
}  // namespace

TEST(OzmUserNotification, CreateMakesTheStandardEntriesOncePerManager)
{
    ManagerPtr manager(OzmManager::Create());
    OzmUserNotification* notification = OzmUserNotification::Create(manager.get(), "", "first");
    ASSERT_NE(notification, nullptr);
    EXPECT_EQ(manager->GetUserNotification(), notification);
    // The manager holds one notification, so a second Create hands back the first and makes
    // nothing new.
    EXPECT_EQ(OzmUserNotification::Create(manager.get(), "", "second"), notification);
    EXPECT_EQ(OzmUserNotification::Create(nullptr, "", ""), nullptr);

    ASSERT_EQ(notification->GetNbEntries(), 8);
    // Position and id are not the same thing: id 7 sits at position 6 and id 6 at position 7. Use
    // GetEntryAt for positions and GetEntry for ids.
    const int ids[] = {0, 1, 2, 3, 4, 5, 7, 6};
    const char* names[] = {"BindPose - Invalid BindPose",
                           "BindPose - Invalid Argument",
                           "BindPose - Incomplete BindPose [nodes parents]",
                           "BindPose - Incomplete BindPose [link nodes]",
                           "BindPose - Incomplete BindPose [link nodes parents]",
                           "BindPose - Mismatched Matrices",
                           "Reading or writing file.",
                           "Embed Media:"};
    const int levels[] = {1, 1, 2, 2, 2, 2, 2, 2};
    for (int i = 0; i < 8; ++i)
    {
        const OzmAccumulatorEntry* entry = notification->GetEntryAt(i);
        EXPECT_EQ(entry->GetId(), ids[i]);
        EXPECT_STREQ(entry->GetName().Buffer(), names[i]);
        EXPECT_EQ(entry->GetDetailLevel(), levels[i]);
        EXPECT_TRUE(entry->IsClean());
    }
    EXPECT_STREQ(notification->GetEntry(OzmUserNotification::eEmbedMediaNotify)->GetDescription().Buffer(),
                 "The following texture(s) will not be embedded in your scene, as the plug-in cannot locate them:");

    // Destroy also clears the manager's pointer, which is what lets the next Create make a new
    // object. The local pointer must not be used after this.
    OzmUserNotification::Destroy(manager.get());
    EXPECT_EQ(manager->GetUserNotification(), nullptr);
    EXPECT_NE(OzmUserNotification::Create(manager.get(), "", ""), nullptr);
}

TEST(OzmUserNotification, DetailsAreListedInOrderAndTextsKeptOncePerEntry)
{
    OzmUserNotification notification;
    // -1 stands for "not started", which differs from a started notification without entries.
    EXPECT_EQ(notification.GetNbEntries(), -1);
    EXPECT_EQ(notification.AddDetail(0), -1);  // no entry before the start
    notification.InitAccumulator();

    EXPECT_EQ(notification.AddDetail(42, "unknown entry"), -1);
    EXPECT_EQ(notification.AddDetail(-1, "negative"), -1);
    // The result is the position in the notification's list of details, not the index of the text
    // in its entry, so the repeated text gives 1 and the call without a text gives 2. Refused
    // calls give -1 and take no position.
    EXPECT_EQ(notification.AddDetail(7, "missing.png"), 0);
    EXPECT_EQ(notification.AddDetail(7, "missing.png"), 1);
    EXPECT_EQ(notification.AddDetail(7), 2);
    EXPECT_EQ(notification.AddDetail(7, "other.png"), 3);
    // The cast selects the overload that takes an object.
    EXPECT_EQ(notification.AddDetail(7, static_cast<const OzmObject*>(nullptr)), -1);

    const OzmAccumulatorEntry* entry = notification.GetEntry(7);
    EXPECT_FALSE(entry->IsClean());
    ASSERT_EQ(entry->GetDetailCount(), 2);
    EXPECT_STREQ(entry->GetDetail(0).Buffer(), "missing.png");
    EXPECT_STREQ(entry->GetDetail(1).Buffer(), "other.png");
    ASSERT_EQ(notification.GetNbDetails(), 4);
    // The first "missing.png" is text 0 and "other.png" is text 1. The repeat and the detail
    // without a text both store -1, so -1 alone doesn't tell which of the two it was.
    const int stored[] = {0, -1, -1, 1};
    for (int i = 0; i < 4; ++i)
    {
        EXPECT_EQ(notification.GetDetail(i).mEntry, entry);
        EXPECT_EQ(notification.GetDetail(i).mDetailIndex, stored[i]);
    }

    // An existing entry keeps its texts; a new id makes a new entry.
    EXPECT_EQ(notification.AddEntry(7, "Missing OZM Plug-in Extension", "replaced?", 1), 7);
    EXPECT_STREQ(notification.GetEntry(7)->GetName().Buffer(), "Reading or writing file.");
    EXPECT_EQ(notification.AddEntry(OzmUserNotification::eEntryStartID, "Mine", "My entry", 1), 10);
    EXPECT_EQ(notification.GetNbEntries(), 9);

    notification.ClearAccumulator();
    // Clearing returns to the state before InitAccumulator, hence -1 and not 0.
    EXPECT_EQ(notification.GetNbEntries(), -1);
    EXPECT_EQ(notification.GetNbDetails(), 0);
    EXPECT_TRUE(notification.GetClearResult());
}

TEST(OzmUserNotification, ManyDuplicateDetailsStayLinear)
{
    // Thousands of textures reported twice each: the duplicate test must not
    // scan every text already held.
    OzmUserNotification notification;
    notification.InitAccumulator();
    // The second pass repeats each text, which adds 20000 records but no texts. Scanning the held
    // texts would cost about 200 million comparisons per pass: 20000 calls times 10000 texts on
    // average.
    for (int pass = 0; pass < 2; ++pass)
        for (int i = 0; i < 20000; ++i) notification.AddDetail(6, ("texture" + std::to_string(i)).c_str());
    EXPECT_EQ(notification.GetEntry(6)->GetDetailCount(), 20000);
    EXPECT_EQ(notification.GetNbDetails(), 40000);
}

TEST(OzmUserNotification, OutputVisitsEveryDetailAndEntry)
{
    // Replaces the output step with a record of the calls, written as "id:text index". Answering
    // false for entry 1 shows how one failure affects the whole run.
    class Recording : public OzmUserNotification
    {
    public:
        bool OutputEntry(bool, OzmAccumulatorEntry& entry, int detailIndex) override
        {
            seen += std::to_string(entry.GetId()) + ":" + std::to_string(detailIndex) + " ";
            return entry.GetId() != 1;
        }
        std::string seen;
    };
    Recording notification;
    notification.InitAccumulator();
    notification.AddDetail(7, "a");
    notification.AddDetail(6, "b");
    notification.AddDetail(7, "a");
    // With false as the first argument the call succeeds without reaching OutputEntry at all.
    EXPECT_TRUE(notification.OutputDetails(false, notification.GetDetails()));
    EXPECT_EQ(notification.seen, "");
    EXPECT_TRUE(notification.OutputDetails(true, notification.GetDetails()));
    // The third detail repeats "a", so it is still visited but carries -1 in place of a text
    // index.
    EXPECT_EQ(notification.seen, "7:0 6:0 7:-1 ");
    notification.seen.clear();
    EXPECT_FALSE(notification.OutputEntries(true, notification.GetEntries()));  // entry 1 answers false
    // The false from entry 1 reaches the final result but doesn't stop the walk. Entries are
    // passed with -1, as no single detail is meant.
    EXPECT_EQ(notification.seen, "0:-1 1:-1 2:-1 3:-1 4:-1 5:-1 7:-1 6:-1 ");
}

TEST(OzmUserNotification, NamedLogIsMadeFreshInTheLogFolderWithTheHeading)
{
    // Declared before the manager so that it is destroyed after it, when the manager no longer
    // needs the folder.
    LogFolder logs;
    ManagerPtr manager(OzmManager::Create());
    const int listeners = manager->GetMessageEmitter()->GetListenerCount();
    // A file already holding the plain name is neither followed nor reused.
    WriteBytes(logs.Folder() / "notify.log", "someone else's");
    OzmUserNotification* notification = OzmUserNotification::Create(manager.get(), "notify.log", "Import started");
    // Copied into a std::string because ClearAccumulator empties the notification's own path
    // below.
    const std::string path = notification->GetLogFileFullPath().Buffer();
    ASSERT_FALSE(path.empty());
    // rfind with position 0 is a prefix test: the real path starts with the requested name and has
    // something added to it.
    EXPECT_EQ(path.rfind(logs.Folder() / "notify.log", 0), 0u) << path;
    EXPECT_NE(path, logs.Folder() / "notify.log");
    EXPECT_EQ(manager->GetMessageEmitter()->GetListenerCount(), listeners + 1);
    EXPECT_NE(ReadBytes(path).find("Import started"), std::string::npos);
    EXPECT_EQ(ReadBytes(logs.Folder() / "notify.log"), "someone else's");

    // Clearing also closes the log, so the listener it had added to the emitter must be gone.
    notification->ClearAccumulator();
    EXPECT_EQ(manager->GetMessageEmitter()->GetListenerCount(), listeners);
    EXPECT_TRUE(notification->GetLogFileFullPath().IsEmpty());

    // A name with a folder gets the folder made below the log folder.
    OzmUserNotification::Destroy(manager.get());
    // Needs the Destroy before it; otherwise Create would return the existing notification and
    // ignore the new log name.
    notification = OzmUserNotification::Create(manager.get(), "runs/today.log", "Export started");
    const std::string nested = notification->GetLogFileFullPath().Buffer();
    EXPECT_EQ(nested.rfind(logs.Folder() / "runs/today.log", 0), 0u) << nested;
    EXPECT_NE(ReadBytes(nested).find("Export started"), std::string::npos);
}

TEST(OzmUserNotification, WithoutLogNameOrManagerNoLogIsOpened)
{
    LogFolder logs;
    ManagerPtr manager(OzmManager::Create());
    OzmUserNotification* notification = OzmUserNotification::Create(manager.get(), "", "heading");
    EXPECT_TRUE(notification->GetLogFileFullPath().IsEmpty());
    EXPECT_EQ(manager->GetMessageEmitter()->GetListenerCount(), 0);
    // Has a log name but no manager, and still gets its eight entries; only the log is left out.
    OzmUserNotification detached(nullptr, "detached.log", "heading");
    detached.InitAccumulator();
    EXPECT_TRUE(detached.GetLogFileFullPath().IsEmpty());
    EXPECT_EQ(detached.GetNbEntries(), 8);
    // Looks at the disk as well, in case a file was made although no path is reported.
    EXPECT_TRUE(OzmPathUtils::IsEmpty(logs.Folder().Path().c_str()));
}
