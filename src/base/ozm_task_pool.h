#pragma once
// OzmTaskPool: one set of worker threads for the whole process, as many as
// the machine has threads less one (the thread that waits works too), for
// short tasks that need only the processor (the native codec's array
// compression).
//
// A task is its owner's object: the pool keeps it in an intrusive queue and
// takes no memory for it, so nothing a worker does on a task's behalf goes
// through the allocation hooks. A task may submit further tasks and wait for
// them.

#include <atomic>

class OzmTask
{
public:
    OzmTask() = default;
    virtual ~OzmTask() = default;

    // Runs once per submission, on a worker or on a thread inside
    // OzmTaskPool::Wait.
    virtual void Run() = 0;
    // True once Run has returned for the last submission; a task that was
    // never submitted counts as done.
    bool IsDone() const { return mState.load(std::memory_order_acquire) == eDone; }

private:
    friend class OzmTaskPool;
    OzmTask(const OzmTask&) = delete;
    OzmTask& operator=(const OzmTask&) = delete;

    enum
    {
        eQueued,
        eRunning,
        eDone
    };
    OzmTask* mNext = nullptr;
    std::atomic<int> mState{eDone};
};

class OzmTaskPool
{
public:
    // The CPUs the process may use (its affinity mask and CPU quota), at
    // least 1, read once.
    static int MachineThreads();
    // The worker threads the pool runs: MachineThreads() - 1.
    static int WorkerCount();

    // Queues task for a worker. A task must be done before it is submitted
    // again, and must stay alive until it is done. Without workers (a
    // one-thread machine) the task runs at once on the caller.
    static void Submit(OzmTask& task);
    // Returns once task is done. While it waits the caller runs queued
    // tasks itself, so waiting never leaves a task without a thread.
    static void Wait(OzmTask& task);

    // The workers and their queue (internal).
    struct Pool;

private:
    static Pool* Get();
};
