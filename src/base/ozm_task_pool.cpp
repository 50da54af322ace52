#include "base/ozm_task_pool.h"

#include <condition_variable>
#include <mutex>
#include <new>
#include <thread>

#if !defined(_WIN32)
#include <pthread.h>
#endif

#include "base/alloc.h"
#include "base/hook_new.h"

struct OzmTaskPool::Pool
{
    std::mutex mLock;
    std::condition_variable mWork;  // a task was queued, or the pool stops
    std::condition_variable mDone;  // a task finished
    OzmTask* mHead = nullptr;
    OzmTask* mTail = nullptr;
    bool mStop = false;
    std::thread* mThreads = nullptr;
    int mThreadCount = 0;

    explicit Pool(int workers)
    {
        if (workers <= 0) return;
        mThreads = static_cast<std::thread*>(OzmMemAlloc(OzmMemCheckedSize(size_t(workers), sizeof(std::thread))));
        for (int i = 0; i < workers; ++i)
        {
            try
            {
                ::new (mThreads + mThreadCount) std::thread(&Pool::Work, this);
            }
            catch (...)
            {
                break;  // fewer workers; waiting threads run what is left
            }
            ++mThreadCount;
        }
    }

    ~Pool()
    {
        {
            std::lock_guard<std::mutex> lock(mLock);
            mStop = true;
        }
        mWork.notify_all();
        for (int i = 0; i < mThreadCount; ++i)
        {
            mThreads[i].join();
            mThreads[i].~thread();
        }
        OzmMemFreeIfSet(mThreads);
    }

    // With the lock held.
    OzmTask* Pop()
    {
        OzmTask* task = mHead;
        if (!task) return nullptr;
        mHead = task->mNext;
        if (!mHead) mTail = nullptr;
        task->mNext = nullptr;
        task->mState.store(OzmTask::eRunning, std::memory_order_relaxed);
        return task;
    }

    // Runs task with the lock released; returns with it held again. The
    // task's owner may end it as soon as it reads done, so it is not touched
    // after that.
    void RunUnlocked(OzmTask* task, std::unique_lock<std::mutex>& lock)
    {
        lock.unlock();
        task->Run();
        lock.lock();
        task->mState.store(OzmTask::eDone, std::memory_order_release);
        mDone.notify_all();
    }

    void Work()
    {
        std::unique_lock<std::mutex> lock(mLock);
        for (;;)
        {
            mWork.wait(lock, [this] { return mHead || mStop; });
            if (mStop) return;
            RunUnlocked(Pop(), lock);
        }
    }
};

namespace {
std::atomic<OzmTaskPool::Pool*> gPool{nullptr};

#if !defined(_WIN32)
// A forked child has none of the parent's workers: it leaves the parent's
// pool untouched (its lock may be held by a thread that no longer exists)
// and makes its own on first use.
void ForgetPoolInChild()
{
    gPool.store(nullptr, std::memory_order_relaxed);
}
#endif
}  // namespace

int OzmTaskPool::MachineThreads()
{
    static const int threads = [] {
        unsigned count = std::thread::hardware_concurrency();
        return count == 0 ? 1 : count > 256 ? 256 : int(count);
    }();
    return threads;
}

int OzmTaskPool::WorkerCount()
{
    return MachineThreads() - 1;
}

OzmTaskPool::Pool* OzmTaskPool::Get()
{
    Pool* pool = gPool.load(std::memory_order_acquire);
    if (pool) return pool;
#if !defined(_WIN32)
    static std::once_flag registered;
    std::call_once(registered, [] { pthread_atfork(nullptr, nullptr, &ForgetPoolInChild); });
#endif
    Pool* made = OzmHookNew<Pool>(WorkerCount());
    if (gPool.compare_exchange_strong(pool, made, std::memory_order_acq_rel)) return made;
    OzmHookDelete(made);  // another thread was first
    return pool;
}

void OzmTaskPool::Submit(OzmTask& task)
{
    Pool* pool = WorkerCount() > 0 ? Get() : nullptr;
    if (!pool || pool->mThreadCount == 0)
    {
        task.mState.store(OzmTask::eRunning, std::memory_order_relaxed);
        task.Run();
        task.mState.store(OzmTask::eDone, std::memory_order_release);
        return;
    }
    {
        std::lock_guard<std::mutex> lock(pool->mLock);
        task.mNext = nullptr;
        task.mState.store(OzmTask::eQueued, std::memory_order_relaxed);
        if (pool->mTail)
            pool->mTail->mNext = &task;
        else
            pool->mHead = &task;
        pool->mTail = &task;
    }
    pool->mWork.notify_one();
}

void OzmTaskPool::Wait(OzmTask& task)
{
    if (task.IsDone()) return;
    Pool* pool = Get();
    std::unique_lock<std::mutex> lock(pool->mLock);
    while (task.mState.load(std::memory_order_acquire) != OzmTask::eDone)
    {
        if (OzmTask* queued = pool->Pop())
            pool->RunUnlocked(queued, lock);
        else
            pool->mDone.wait(lock);
    }
}
