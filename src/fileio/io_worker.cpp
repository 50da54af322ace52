#include "fileio/io_worker.h"

#include <mutex>

#include "base/hook_new.h"
#include "base/ozm_thread.h"

namespace {
OzmIOWaitHook sWaitHook = nullptr;

// The workers that hold a thread. Workers of different managers may be
// started and ended on different threads.
std::mutex sListLock;
OzmIOWorker* sFirstListed = nullptr;
std::atomic<int> sListedCount{0};

// The worker whose job runs on this thread, if any.
thread_local OzmIOWorker* tRunning = nullptr;
}  // namespace

void OzmSetIOWaitHook(OzmIOWaitHook hook)
{
    sWaitHook = hook;
}

void OzmIOWorker::Run(void* worker)
{
    OzmIOWorker* self = static_cast<OzmIOWorker*>(worker);
    tRunning = self;
    self->mResult = self->mJob(self->mOwner, self->mDocument);
    tRunning = nullptr;
    self->mBusy.store(false);
}

void OzmIOWorker::WaitForThread(OzmThread* thread)
{
    thread->Wait();
}

bool OzmIOWorker::Start(Job job, void* owner, OzmDocument* document, OzmManager* manager)
{
    if (!job || mBusy.load()) return false;
    Reset();
    mJob = job;
    mOwner = owner;
    mDocument = document;
    mManager = manager;
    mResult = false;
    mBusy.store(true);
    mThread = OzmHookNew<OzmThread>(&OzmIOWorker::Run, static_cast<void*>(this));
    if (mThread->HasThread())
    {
        List();
        return true;
    }
    // No thread could be had: nothing runs, nothing is left to collect.
    OzmHookDelete(mThread);
    mThread = nullptr;
    mBusy.store(false);
    return false;
}

bool OzmIOWorker::IsRunning() const
{
    return mBusy.load();
}

bool OzmIOWorker::IsBusy(bool& result)
{
    if (mBusy.load()) return true;
    if (mThread)
    {
        Reset();
        result = mResult;
    }
    return false;
}

void OzmIOWorker::Reset()
{
    // The job itself (an import that opens its file on the worker) cannot
    // wait for its own end: the owner collects it later.
    if (!mThread || tRunning == this) return;
    if (sWaitHook)
        sWaitHook(&OzmIOWorker::WaitForThread, mThread);
    else
        mThread->Wait();
    OzmHookDelete(mThread);
    mThread = nullptr;
    Unlist();
}

void OzmIOWorker::List()
{
    std::lock_guard<std::mutex> lock(sListLock);
    mPrevListed = nullptr;
    mNextListed = sFirstListed;
    if (sFirstListed) sFirstListed->mPrevListed = this;
    sFirstListed = this;
    mListed = true;
    ++sListedCount;
}

void OzmIOWorker::Unlist()
{
    std::lock_guard<std::mutex> lock(sListLock);
    if (!mListed) return;
    (mPrevListed ? mPrevListed->mNextListed : sFirstListed) = mNextListed;
    if (mNextListed) mNextListed->mPrevListed = mPrevListed;
    mPrevListed = mNextListed = nullptr;
    mListed = false;
    --sListedCount;
}

OzmIOWorker* OzmIOWorker::FindListed(const void* object, const OzmManager* manager)
{
    std::lock_guard<std::mutex> lock(sListLock);
    for (OzmIOWorker* worker = sFirstListed; worker; worker = worker->mNextListed)
    {
        // A job that ends its own objects goes on.
        if (worker == tRunning) continue;
        if (object && (worker->mOwner == object || static_cast<const void*>(worker->mDocument) == object))
            return worker;
        if (manager && worker->mManager == manager) return worker;
    }
    return nullptr;
}

void OzmIOWorker::FinishJobsOf(const void* object)
{
    if (!object || sListedCount.load(std::memory_order_relaxed) == 0) return;
    // Each Reset unlists its worker, so the search ends.
    while (OzmIOWorker* worker = FindListed(object, nullptr)) worker->Reset();
}

void OzmIOWorker::FinishJobsFor(const OzmManager* manager)
{
    if (!manager || sListedCount.load(std::memory_order_relaxed) == 0) return;
    while (OzmIOWorker* worker = FindListed(nullptr, manager)) worker->Reset();
}
