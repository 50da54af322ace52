#include "base/ozm_task_pool.h"

#include "platform/usable_cpus.h"

#include <condition_variable>
#include <mutex>
#include <new>
#include <thread>

#if !defined(_WIN32)
#include <pthread.h>
#endif

// The pool lives for the whole process in static storage: it takes no
// memory through the allocation hooks, so an application that counts its
// blocks sees none left behind by the first compressed file.
struct OzmTaskPool::Pool
{
    static constexpr int kMaxWorkers = 255;

    std::mutex mLock;
    std::condition_variable mWork;  // a task was queued, or the pool stops
    std::condition_variable mDone;  // a task finished
    OzmTask* mHead = nullptr;
    OzmTask* mTail = nullptr;
    std::thread mThreads[kMaxWorkers];
    int mThreadCount = 0;

    // The workers are never stopped: they wait for work until the process
    // ends.
    explicit Pool(int workers)
    {
        for (int i = 0; i < workers && i < kMaxWorkers; ++i)
        {
            try
            {
                mThreads[i] = std::thread(&Pool::Work, this);
            }
            catch (...)
            {
                break;  // fewer workers; waiting threads run what is left
            }
            ++mThreadCount;
        }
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
            mWork.wait(lock, [this] { return mHead != nullptr; });
            RunUnlocked(Pop(), lock);
        }
    }
};

namespace {
alignas(OzmTaskPool::Pool) unsigned char gStorage[sizeof(OzmTaskPool::Pool)];
std::atomic<OzmTaskPool::Pool*> gPool{nullptr};
// 0: no pool, 1: being made, 2: made.
std::atomic<int> gState{0};

#if !defined(_WIN32)
// A forked child has none of the parent's workers. It makes a pool of its
// own on first use, over the parent's, which it never touches again (its
// lock may be held by a thread that does not exist in the child).
void ForgetPoolInChild()
{
    gPool.store(nullptr, std::memory_order_relaxed);
    gState.store(0, std::memory_order_relaxed);
}
#endif
}  // namespace

int OzmTaskPool::MachineThreads()
{
    static const int threads = [] {
        int count = OzmPlatformUsableCpus();
        return count > 256 ? 256 : count;
    }();
    return threads;
}

int OzmTaskPool::WorkerCount()
{
    return MachineThreads() - 1;
}

OzmTaskPool::Pool* OzmTaskPool::Get()
{
    if (Pool* pool = gPool.load(std::memory_order_acquire)) return pool;
    int expected = 0;
    if (gState.compare_exchange_strong(expected, 1, std::memory_order_acq_rel))
    {
#if !defined(_WIN32)
        static std::once_flag registered;
        std::call_once(registered, [] { pthread_atfork(nullptr, nullptr, &ForgetPoolInChild); });
#endif
        Pool* pool = ::new (gStorage) Pool(WorkerCount());
        gPool.store(pool, std::memory_order_release);
        gState.store(2, std::memory_order_release);
        return pool;
    }
    // Another thread is making it.
    while (!gPool.load(std::memory_order_acquire)) std::this_thread::yield();
    return gPool.load(std::memory_order_acquire);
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
