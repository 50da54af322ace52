#pragma once
// OzmUserNotification: collects the messages an import, an export or a
// scene check has for the user. A fixed set of accumulator entries (each a
// kind of problem with a name, a description and a detail level) gathers
// details (node names, file names, texts), and an ordered list records
// every detail added. Subclasses present the messages through the output
// operations.
//
// A manager holds at most one: Create makes it and hands it to the manager,
// which owns it from then on (see OzmManager::SetUserNotification) and
// clears the accumulator before destroying it.
//
// With a log file name, InitAccumulator also opens a log file in the log
// folder (GetLogFilePath) and attaches it to the manager's log output. The
// file is made exclusively under an unpredictable name that begins with
// the log file name (GetLogFileFullPath gives it).

#include "base/hook_new.h"
#include "base/ozm_array.h"
#include "base/ozm_string.h"

class OzmLogFile;
class OzmManager;
class OzmMessageEmitter;
class OzmNameSet;
class OzmObject;

class OzmAccumulatorEntry : public OzmHookAllocated
{
public:
    OzmAccumulatorEntry(const char* name, const char* description, int detailLevel);
    ~OzmAccumulatorEntry();

    int GetId() const { return mId; }
    bool IsClean() const { return mClean; }
    int GetDetailLevel() const { return mDetailLevel; }
    const OzmString& GetName() const { return mName; }
    const OzmString& GetDescription() const { return mDescription; }
    int GetDetailCount() const { return mDetails.GetCount(); }
    // The caller keeps index within [0, count).
    const OzmString& GetDetail(int index) const { return *mDetails.GetAt(index); }

private:
    OzmAccumulatorEntry(const OzmAccumulatorEntry&) = delete;
    OzmAccumulatorEntry& operator=(const OzmAccumulatorEntry&) = delete;
    friend class OzmUserNotification;

    // The index of text among the details, appending it when it is new;
    // -1 when it was there already.
    int AddDetailText(const char* text);

    int mId = 0;
    bool mClean = true;
    int mDetailLevel;
    OzmString mName;
    OzmString mDescription;
    OzmArray<OzmString*> mDetails;
    OzmNameSet* mDetailSet;  // the same texts, sorted, for the duplicate test
};

// One AddDetail call: its entry and the index of the text it stored there
// (-1 when it stored none).
struct OzmAccumulatorDetail
{
    OzmAccumulatorEntry* mEntry;
    int mDetailIndex;
};

class OzmUserNotification;

// Told when a notification is destroyed (the Python binding detaches its
// wrappers); one process-wide hook, null for none.
typedef void (*OzmUserNotificationDestroyedHook)(OzmUserNotification* notification);
void OzmSetUserNotificationDestroyedHook(OzmUserNotificationDestroyedHook hook);

class OzmUserNotification : public OzmHookAllocated
{
public:
    enum EEntryID
    {
        eBindPoseInvalidObject = 0,
        eBindPoseInvalidRoot = 1,
        eBindPoseNotAllAncestorsNodes = 2,
        eBindPoseNotAllDeformingNodes = 3,
        eBindPoseNotAllAncestorsDefinitionNodes = 4,
        eBindPoseRelativeMatrix = 5,
        eEmbedMediaNotify = 6,
        eFileIONotify = 7,
        eFileIONotifyMaterial = 8,
        eFileIONotifyDXFNotSupportNurbs = 9,
        eEntryStartID = 10  // the first id free for applications
    };

    // Not initialised; null texts are empty.
    explicit OzmUserNotification(OzmManager* manager = nullptr, const char* logFileName = nullptr,
                                 const char* heading = nullptr);
    virtual ~OzmUserNotification();

    // The manager's notification: when it has none, a new one with these
    // texts, initialised and handed to the manager. Null without a manager.
    static OzmUserNotification* Create(OzmManager* manager, const char* logFileName, const char* heading);
    // Clears, deletes and detaches the manager's notification, if any.
    static void Destroy(OzmManager* manager);

    // Opens the log (when named), drops every entry and detail and makes the
    // standard entries.
    void InitAccumulator();
    // Nothing unless initialised; else drops every entry and detail and
    // closes the log.
    virtual void ClearAccumulator();

    // Makes the entry when no entry has that id; answers id.
    int AddEntry(int id, const char* name, const char* description, int detailLevel);
    // Records a detail for entry id and answers its position in the ordered
    // list; -1 (nothing recorded) when there is no such entry. An empty text
    // or one the entry holds already is recorded without a text.
    int AddDetail(int id, const char* text);
    int AddDetail(int id) { return AddDetail(id, ""); }
    // The object's name (a node's, usually); -1 for null.
    int AddDetail(int id, const OzmObject* node);

    // The number of entries; -1 while not initialised.
    int GetNbEntries() const;
    // Null when there is no entry of that id.
    OzmAccumulatorEntry* GetEntry(int id) const;
    // The caller keeps index within [0, GetNbEntries()).
    OzmAccumulatorEntry* GetEntryAt(int index) const { return mEntries.GetAt(index); }
    int GetNbDetails() const { return mDetails.GetCount(); }
    // The caller keeps index within [0, GetNbDetails()).
    OzmAccumulatorDetail GetDetail(int index) const { return mDetails.GetAt(index); }

    bool IsInitialized() const { return mInitialized; }
    // The answer OnClearDone gave at the last clear.
    bool GetClearResult() const { return mClearResult; }
    OzmManager* GetManager() const { return mManager; }
    // Where the log file went; empty when none is open.
    const OzmString& GetLogFileFullPath() const;

    // The folder of the log file: the system's temporary folder.
    virtual void GetLogFilePath(OzmString& path);
    // Its answer becomes the clear result; true here.
    virtual bool OnClearDone() { return true; }
    virtual void OnEntriesRegistered() {}
    virtual void OnClearDetails() {}
    virtual void OnInitDone() {}
    // Presents an entry (detailIndex -1) or one of its details; true here.
    virtual bool OutputEntry(bool output, OzmAccumulatorEntry& entry, int detailIndex);
    // True at once without output; else OutputEntry for every detail, true
    // when all answered true.
    virtual bool OutputDetails(bool output, const OzmArray<OzmAccumulatorDetail>& details);
    // The same over whole entries.
    virtual bool OutputEntries(bool output, const OzmArray<OzmAccumulatorEntry*>& entries);
    virtual void OnClearStart() {}

    const OzmArray<OzmAccumulatorEntry*>& GetEntries() const { return mEntries; }
    const OzmArray<OzmAccumulatorDetail>& GetDetails() const { return mDetails; }

private:
    OzmUserNotification(const OzmUserNotification&) = delete;
    OzmUserNotification& operator=(const OzmUserNotification&) = delete;

    void OpenLog();
    void CloseLog();
    void DropEntries();

    OzmString mLogFileName;
    OzmString* mLogText = nullptr;
    OzmLogFile* mLogFile = nullptr;
    OzmMessageEmitter* mLogOutput = nullptr;
    bool mInitialized = false;
    OzmString mHeading;
    bool mClearResult = false;
    OzmArray<OzmAccumulatorEntry*> mEntries;
    OzmArray<OzmAccumulatorDetail> mDetails;
    OzmManager* mManager;
};
