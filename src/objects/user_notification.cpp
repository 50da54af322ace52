/*
 * Collects notifications for a manager under numbered entries and can open a log file that listens
 * to the manager's messages. Create fills the object through InitAccumulator before handing it to
 * the manager; Destroy detaches it, runs ClearAccumulator and deletes it. AddEntry registers a
 * kind of notification, AddDetail files a text under it, and mDetails keeps those calls in order,
 * each record pointing at its entry. OutputDetails and OutputEntries walk these lists and pass
 * each item to OutputEntry.
 */
#include "objects/user_notification.h"

#include "base/log_file.h"
#include "base/message.h"
#include "base/message_emitter.h"
#include "base/name_set.h"
#include "base/path_utils.h"
#include "objects/manager.h"
#include "objects/object.h"

namespace {
// Ids must differ from row to row, because AddEntry ignores a row whose id is already registered.
struct StandardEntry
{
    int mId;
    const char* mName;
    const char* mDescription;
    int mLevel;
};

// In the order InitAccumulator makes them.
constexpr StandardEntry kStandardEntries[] = {
    {OzmUserNotification::eBindPoseInvalidObject, "BindPose - Invalid BindPose", "This object is not a BindPose.", 1},
    {OzmUserNotification::eBindPoseInvalidRoot, "BindPose - Invalid Argument", "The pRoot pointer is NULL.", 1},
    {OzmUserNotification::eBindPoseNotAllAncestorsNodes, "BindPose - Incomplete BindPose [nodes parents]",
     "The following parent and/or ancestor node(s) is/are not part of the BindPose definition.", 2},
    {OzmUserNotification::eBindPoseNotAllDeformingNodes, "BindPose - Incomplete BindPose [link nodes]",
     "The following Link node(s) is/are not part of the BindPose definition.", 2},
    {OzmUserNotification::eBindPoseNotAllAncestorsDefinitionNodes,
     "BindPose - Incomplete BindPose [link nodes parents]",
     "The following parent and/or ancestor node of the Link(s) is/are not part of the BindPose definition.", 2},
    {OzmUserNotification::eBindPoseRelativeMatrix, "BindPose - Mismatched Matrices",
     "The relative matrix of the following link(s) do not match the one stored in the BindPose definition.", 2},
    {OzmUserNotification::eFileIONotify, "Reading or writing file.",
     "While reading or writing a file the following notifications have been raised.", 2},
    {OzmUserNotification::eEmbedMediaNotify, "Embed Media:",
     "The following texture(s) will not be embedded in your scene, as the plug-in cannot locate them:", 2},
};

// One hook serves all notifications: setting another replaces it, and null switches it off.
OzmUserNotificationDestroyedHook sDestroyedHook = nullptr;

// Static, so that GetLogFileFullPath can return a reference that stays valid when no log is open.
const OzmString& EmptyString()
{
    static const OzmString sEmpty;
    return sEmpty;
}
}  // namespace

void OzmSetUserNotificationDestroyedHook(OzmUserNotificationDestroyedHook hook)
{
    sDestroyedHook = hook;
}

// ---- OzmAccumulatorEntry -----------------------------------------------------

OzmAccumulatorEntry::OzmAccumulatorEntry(const char* name, const char* description, int detailLevel)
    : mDetailLevel(detailLevel), mName(name ? name : ""), mDescription(description ? description : ""),
      mDetailSet(OzmHookNew<OzmNameSet>(20, true))
{}

OzmAccumulatorEntry::~OzmAccumulatorEntry()
{
    for (int i = 0; i < mDetails.GetCount(); ++i) OzmHookDelete(mDetails.GetAt(i));
    OzmHookDelete(mDetailSet);
}

// Files a text once per entry and returns its index in mDetails, or -1 when the entry has it
// already. AddDetail keeps null and empty texts away from here.
int OzmAccumulatorEntry::AddDetailText(const char* text)
{
    if (mDetailSet->Find(text)) return -1;
    OzmString* copy = OzmHookNew<OzmString>(text);
    int index;
    try
    {
        index = mDetails.Add(copy);
    }
    catch (...)
    {
        // Until Add succeeds the list does not own the copy.
        OzmHookDelete(copy);
        throw;
    }
    // The data is the index plus one, so that it is never null.
    mDetailSet->Add(text, reinterpret_cast<void*>(static_cast<intptr_t>(index) + 1));
    return index;
}

// ---- OzmUserNotification -----------------------------------------------------

OzmUserNotification::OzmUserNotification(OzmManager* manager, const char* logFileName, const char* heading)
    : mLogFileName(logFileName ? logFileName : ""), mHeading(heading ? heading : ""), mManager(manager)
{}

// The hook runs before this destructor frees anything, though after Destroy the entries are
// already gone. No OnClear step runs from here, which is why Destroy calls ClearAccumulator first.
OzmUserNotification::~OzmUserNotification()
{
    if (sDestroyedHook) sDestroyedHook(this);
    DropEntries();
    OzmHookDelete(mLogText);
    CloseLog();
}

OzmUserNotification* OzmUserNotification::Create(OzmManager* manager, const char* logFileName, const char* heading)
{
    if (!manager) return nullptr;
    // A manager has one notification at a time. A second call returns the first one and ignores
    // the log file name and heading it was given.
    if (OzmUserNotification* existing = manager->GetUserNotification()) return existing;
    OzmUserNotification* notification = new OzmUserNotification(manager, logFileName, heading);
    try
    {
        notification->InitAccumulator();
    }
    catch (...)
    {
        delete notification;
        throw;
    }
    // Registered last, so the manager never receives a notification whose set-up threw.
    manager->SetUserNotification(notification);
    return notification;
}

void OzmUserNotification::Destroy(OzmManager* manager)
{
    if (!manager) return;
    OzmUserNotification* notification = manager->GetUserNotification();
    if (!notification) return;
    // Detached first, so the manager holds no pointer to an object that is being cleared and
    // deleted.
    manager->SetUserNotification(nullptr);
    notification->ClearAccumulator();
    delete notification;
}

// May run again: the log text and an open log are kept, while entries and details start afresh.
// mInitialized is set last, so on a first run GetNbEntries still returns -1 during
// OnEntriesRegistered and OnInitDone.
void OzmUserNotification::InitAccumulator()
{
    if (!mLogText) mLogText = OzmHookNew<OzmString>();
    if (!mLogFileName.IsEmpty() && !mLogFile) OpenLog();
    DropEntries();
    for (const StandardEntry& entry : kStandardEntries)
        AddEntry(entry.mId, entry.mName, entry.mDescription, entry.mLevel);
    OnEntriesRegistered();
    OnInitDone();
    mInitialized = true;
}

// The order matters: OnClearStart and OnClearDetails still find the entries, while OnClearDone
// runs once entries, log text and log are gone. A second call does nothing until InitAccumulator
// has run again.
void OzmUserNotification::ClearAccumulator()
{
    if (!mInitialized) return;
    OnClearStart();
    OnClearDetails();
    DropEntries();
    OzmHookDelete(mLogText);
    mLogText = nullptr;
    CloseLog();
    mClearResult = OnClearDone();
    mInitialized = false;
}

int OzmUserNotification::AddEntry(int id, const char* name, const char* description, int detailLevel)
{
    // The first registration of an id wins; a later name, description or level is dropped.
    if (GetEntry(id)) return id;
    OzmAccumulatorEntry* entry = new OzmAccumulatorEntry(name, description, detailLevel);
    entry->mId = id;
    try
    {
        mEntries.Add(entry);
    }
    catch (...)
    {
        delete entry;
        throw;
    }
    return id;
}

// Returns the position in the notification's own list, not the text's index within the entry.
// Filing "a" twice under a fresh entry makes two records, the first with text index 0 and the
// second with -1, which is also what a null or empty text gets.
int OzmUserNotification::AddDetail(int id, const char* text)
{
    OzmAccumulatorEntry* entry = id < 0 ? nullptr : GetEntry(id);
    if (!entry) return -1;
    entry->mClean = false;
    const int index = (text && text[0]) ? entry->AddDetailText(text) : -1;
    return mDetails.Add(OzmAccumulatorDetail{entry, index});
}

int OzmUserNotification::AddDetail(int id, const OzmObject* node)
{
    // A null object records nothing, unlike a null text, which still leaves a record.
    if (!node) return -1;
    return AddDetail(id, node->GetName());
}

int OzmUserNotification::GetNbEntries() const
{
    return mInitialized ? mEntries.GetCount() : -1;
}

OzmAccumulatorEntry* OzmUserNotification::GetEntry(int id) const
{
    // A dozen entries or so: a scan is the cheapest lookup.
    for (int i = 0; i < mEntries.GetCount(); ++i)
        if (mEntries.GetAt(i)->mId == id) return mEntries.GetAt(i);
    return nullptr;
}

const OzmString& OzmUserNotification::GetLogFileFullPath() const
{
    return mLogFile ? mLogFile->GetPath() : EmptyString();
}

void OzmUserNotification::GetLogFilePath(OzmString& path)
{
    OzmGetSystemTempPath(path);
}

// Writes nothing and reports success. An index of -1 means that the item carries no text of its
// own.
bool OzmUserNotification::OutputEntry(bool, OzmAccumulatorEntry&, int)
{
    return true;
}

// A failed item does not end the walk: the rest are still passed on and the result is false. With
// output false, nothing is passed on and the result is true.
bool OzmUserNotification::OutputDetails(bool output, const OzmArray<OzmAccumulatorDetail>& details)
{
    if (!output) return true;
    bool all = true;
    for (int i = 0; i < details.GetCount(); ++i)
    {
        const OzmAccumulatorDetail detail = details.GetAt(i);
        if (!OutputEntry(output, *detail.mEntry, detail.mDetailIndex)) all = false;
    }
    return all;
}

bool OzmUserNotification::OutputEntries(bool output, const OzmArray<OzmAccumulatorEntry*>& entries)
{
    if (!output) return true;
    bool all = true;
    for (int i = 0; i < entries.GetCount(); ++i)
        if (!OutputEntry(output, *entries.GetAt(i), -1)) all = false;
    return all;
}

// Each early return leaves mLogFile null, so the notification goes on without a log and a later
// InitAccumulator tries again.
void OzmUserNotification::OpenLog()
{
    // The log needs the manager's log output.
    if (!mManager) return;
    OzmString folder;
    GetLogFilePath(folder);
    OzmString path = OzmPathUtils::Clean(folder + "/" + mLogFileName);
    // Splits at the last slash: "/tmp/a/b.log" gives the folder "/tmp/a" and the name "b.log". The
    // whole path is searched because mLogFileName may contain folders of its own.
    const char* slash = nullptr;
    for (const char* c = path.Buffer(); *c; ++c)
        if (*c == '/') slash = c;
    OzmString logFolder = slash ? OzmString(path.Buffer(), size_t(slash - path.Buffer())) : OzmString(".");
    const char* baseName = slash ? slash + 1 : path.Buffer();
    if (!baseName[0]) return;
    OzmPathUtils::Create(logFolder);
    // Made exclusively, never a file or link that is already there.
    OzmString created = OzmPathUtils::GenerateFileName(logFolder, baseName);
    if (created.IsEmpty()) return;
    OzmLogFile* file = new OzmLogFile;
    if (!file->Open(created, true))
    {
        delete file;
        return;
    }
    mLogFile = file;
    mLogOutput = mManager->GetMessageEmitter();
    // Listening starts before the heading is sent, so that the heading reaches the file.
    mLogOutput->AddListener(mLogFile);
    mLogOutput->Emit(OzmLogMsg::CreateInfo(mHeading, nullptr));
}

void OzmUserNotification::CloseLog()
{
    if (!mLogFile) return;
    // Taken off before the delete, or the emitter would keep a pointer to a deleted listener. This
    // is the emitter stored by OpenLog, which must therefore still exist.
    if (mLogOutput) mLogOutput->RemoveListener(mLogFile);
    delete mLogFile;
    mLogFile = nullptr;
    mLogOutput = nullptr;
}

void OzmUserNotification::DropEntries()
{
    // Details point at entries, so they are dropped before the entries are deleted.
    mDetails.Clear();
    for (int i = 0; i < mEntries.GetCount(); ++i) delete mEntries.GetAt(i);
    mEntries.Clear();
}
