/*
 * Runs a function on a std::thread through a heap record that the object and the thread body share
 * by count, so whichever lets go last frees it. The body first waits at a gate under the record's
 * mutex. Kill opens a gate that is still shut with the cancel flag set, then joins, or detaches
 * when called on the thread itself.
 */
#include "base/ozm_thread.h"

#include <atomic>
#include <condition_variable>
#include <mutex>
#include <new>
#include <system_error>
#include <thread>

#include "base/alloc.h"
#include "base/hook_new.h"

struct OzmThread::Record
{
    Function function;
    void* argument;
    std::thread thread;
    bool attached = false;
    // Start gate of a suspended thread.
    std::mutex gate;
    std::condition_variable opened;
    bool released;
    bool cancelled = false;
    // The object and the running thread each hold one; the last frees it.
    std::atomic<int> holders{1};

    Record(Function f, void* a, bool suspended) : function(f), argument(a), released(!suspended) {}

    void Drop()
    {
        if (holders.fetch_sub(1, std::memory_order_acq_rel) == 1)
        {
            OzmHookDelete(this);
        }
    }

    static void Run(Record* record)
    {
        bool run;
        {
            std::unique_lock<std::mutex> lock(record->gate);
            record->opened.wait(lock, [record] { return record->released; });
            run = !record->cancelled;
        }
        if (run && record->function) record->function(record->argument);
        record->Drop();
    }
};

OzmThread::OzmThread(Function function, void* argument, bool startSuspended)
{
    mRecord = OzmHookNew<Record>(function, argument, startSuspended);
    // Both shares are counted before the thread starts, since the body may finish and drop its own
    // before the constructor returns.
    mRecord->holders.store(2);
    try
    {
        mRecord->thread = std::thread(Record::Run, mRecord);
        mRecord->attached = true;
    }
    catch (const std::system_error&)
    {
        mRecord->holders.store(1);  // no thread: the object stays inert
    }
    catch (...)
    {
        OzmHookDelete(mRecord);
        throw;
    }
}

OzmThread::~OzmThread()
{
    Kill();
    mRecord->Drop();
}

bool OzmThread::Wait()
{
    Record& r = *mRecord;
    if (!r.attached || r.thread.get_id() == std::this_thread::get_id()) return false;
    {
        std::lock_guard<std::mutex> lock(r.gate);
        if (!r.released) return false;
    }
    r.thread.join();
    // After the join the thread has no id and is not joinable, so Kill only clears attached and
    // returns true.
    return Kill();
}

bool OzmThread::HasThread() const
{
    return mRecord->attached;
}

bool OzmThread::Kill()
{
    Record& r = *mRecord;
    if (!r.attached) return false;
    r.attached = false;
    if (r.thread.get_id() == std::this_thread::get_id())
    {
        r.thread.detach();
        return false;
    }
    {
        std::lock_guard<std::mutex> lock(r.gate);
        if (!r.released)
        {
            // Both flags change under the gate's lock, so the body that wakes sees the
            // cancellation together with the release and skips the function.
            r.cancelled = true;
            r.released = true;
        }
    }
    r.opened.notify_all();
    if (r.thread.joinable()) r.thread.join();
    return true;
}
