#pragma once
// OzmIOWorker: runs one import or export at a time on a thread of its own,
// for callers that poll. The job's result is stored before the busy flag
// clears, so a poll that sees the job ended also sees its result.
//
// Every worker that holds a thread is listed process-wide, so that the end
// of its owner, of its document (OzmObject::Destroy) or of its manager waits
// for it first: the job uses all three.

#include <atomic>

class OzmDocument;
class OzmManager;
class OzmThread;

// Runs wait(thread), which blocks until a worker's thread has ended. A host
// whose callers hold a lock that the job may need (the Python module's
// interpreter lock) installs one that lets the lock go meanwhile.
// Process-wide; null waits directly.
typedef void (*OzmIOWaitHook)(void (*wait)(OzmThread* thread), OzmThread* thread);
void OzmSetIOWaitHook(OzmIOWaitHook hook);

class OzmIOWorker
{
public:
    typedef bool (*Job)(void* owner, OzmDocument* document);

    OzmIOWorker() = default;
    // Waits for a job that still runs.
    ~OzmIOWorker() { Reset(); }

    // Starts job(owner, document) on a new thread for owner, an object of
    // manager; false while a job runs or when no thread can be had.
    bool Start(Job job, void* owner, OzmDocument* document, OzmManager* manager);
    // True while the job runs. Once it has ended, the first call joins the
    // thread and stores the job's answer in result; later calls leave result
    // alone.
    bool IsBusy(bool& result);
    // True while the job runs; collects nothing.
    bool IsRunning() const;
    // Waits for a running job and forgets it; nothing on the job's own thread.
    void Reset();

    // Waits for, and forgets, the job of every worker whose owner or
    // document is object (whose manager is manager). Cheap while no worker
    // holds a thread.
    static void FinishJobsOf(const void* object);
    static void FinishJobsFor(const OzmManager* manager);

private:
    static void Run(void* worker);
    static void WaitForThread(OzmThread* thread);
    // The first listed worker that matches; null for none.
    static OzmIOWorker* FindListed(const void* object, const OzmManager* manager);
    void List();
    void Unlist();

    OzmThread* mThread = nullptr;
    Job mJob = nullptr;
    void* mOwner = nullptr;
    OzmDocument* mDocument = nullptr;
    OzmManager* mManager = nullptr;
    bool mResult = false;
    std::atomic<bool> mBusy{false};
    OzmIOWorker* mPrevListed = nullptr;
    OzmIOWorker* mNextListed = nullptr;
    bool mListed = false;

    OzmIOWorker(const OzmIOWorker&) = delete;
    OzmIOWorker& operator=(const OzmIOWorker&) = delete;
};
