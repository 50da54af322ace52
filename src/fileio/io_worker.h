#pragma once
// OzmIOWorker: runs one import or export at a time on a thread of its own,
// for callers that poll. The job's result is stored before the busy flag
// clears, so a poll that sees the job ended also sees its result.

#include <atomic>

class OzmDocument;
class OzmThread;

class OzmIOWorker
{
public:
    typedef bool (*Job)(void* owner, OzmDocument* document);

    OzmIOWorker() = default;
    // Waits for a job that still runs.
    ~OzmIOWorker() { Reset(); }

    // Starts job(owner, document) on a new thread; false while a job runs or
    // when no thread can be had.
    bool Start(Job job, void* owner, OzmDocument* document);
    // True while the job runs. Once it has ended, the first call joins the
    // thread and stores the job's answer in result; later calls leave result
    // alone.
    bool IsBusy(bool& result);
    // True while the job runs; collects nothing.
    bool IsRunning() const;
    // Waits for a running job and forgets it.
    void Reset();

private:
    static void Run(void* worker);

    OzmThread* mThread = nullptr;
    Job mJob = nullptr;
    void* mOwner = nullptr;
    OzmDocument* mDocument = nullptr;
    bool mResult = false;
    std::atomic<bool> mBusy{false};

    OzmIOWorker(const OzmIOWorker&) = delete;
    OzmIOWorker& operator=(const OzmIOWorker&) = delete;
};
