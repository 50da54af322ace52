#include "fileio/io_worker.h"

#include "base/hook_new.h"
#include "base/ozm_thread.h"

void OzmIOWorker::Run(void* worker)
{
    OzmIOWorker* self = static_cast<OzmIOWorker*>(worker);
    self->mResult = self->mJob(self->mOwner, self->mDocument);
    self->mBusy.store(false);
}

bool OzmIOWorker::Start(Job job, void* owner, OzmDocument* document)
{
    if (!job || mBusy.load()) return false;
    Reset();
    mJob = job;
    mOwner = owner;
    mDocument = document;
    mResult = false;
    mBusy.store(true);
    mThread = OzmHookNew<OzmThread>(&OzmIOWorker::Run, static_cast<void*>(this));
    if (mThread->HasThread()) return true;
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
    if (!mThread) return;
    mThread->Wait();
    OzmHookDelete(mThread);
    mThread = nullptr;
}
