// The process-wide task pool: every task runs once per submission, waiting
// in any order works, and tasks that wait for tasks of their own never
// leave the pool stuck.

#include <gtest/gtest.h>

#include <atomic>
#include <vector>

#if !defined(_WIN32)
#include <sys/wait.h>
#include <unistd.h>
#endif

#include "base/ozm_task_pool.h"

namespace {
struct SumTask : OzmTask
{
    long long mFrom = 0;
    long long mSum = 0;
    std::atomic<int> mRuns{0};
    void Run() override
    {
        long long sum = 0;
        for (long long i = mFrom; i < mFrom + 20000; ++i) sum += i % 7;
        mSum = sum;
        ++mRuns;
    }
};

long long Expected(long long from)
{
    long long sum = 0;
    for (long long i = from; i < from + 20000; ++i) sum += i % 7;
    return sum;
}

TEST(OzmTaskPool, EveryTaskRunsOnceWhateverTheOrderOfWaiting)
{
    EXPECT_GE(OzmTaskPool::MachineThreads(), 1);
    EXPECT_EQ(OzmTaskPool::WorkerCount(), OzmTaskPool::MachineThreads() - 1);
    SumTask never;
    EXPECT_TRUE(never.IsDone());
    OzmTaskPool::Wait(never);  // never submitted: nothing to wait for
    EXPECT_EQ(never.mRuns.load(), 0);

    std::vector<SumTask> tasks(500);
    for (int round = 0; round < 2; ++round)
    {
        for (size_t i = 0; i < tasks.size(); ++i)
        {
            tasks[i].mFrom = static_cast<long long>(i) * 3 + round;
            OzmTaskPool::Submit(tasks[i]);
        }
        // The last submitted first: the waiter runs the queue meanwhile.
        for (size_t i = tasks.size(); i-- > 0;) OzmTaskPool::Wait(tasks[i]);
        for (size_t i = 0; i < tasks.size(); ++i)
        {
            ASSERT_TRUE(tasks[i].IsDone());
            EXPECT_EQ(tasks[i].mRuns.load(), round + 1) << i;
            EXPECT_EQ(tasks[i].mSum, Expected(tasks[i].mFrom)) << i;
        }
    }
}

// A task that hands pieces of its work to the pool and waits for them, as
// a prefetched array made in blocks would: more of them than there are
// workers must still finish.
struct SplitTask : OzmTask
{
    SumTask mParts[8];
    long long mSum = 0;
    void Run() override
    {
        for (int i = 0; i < 8; ++i)
        {
            mParts[i].mFrom = i * 1000;
            OzmTaskPool::Submit(mParts[i]);
        }
        long long sum = 0;
        for (int i = 0; i < 8; ++i)
        {
            OzmTaskPool::Wait(mParts[i]);
            sum += mParts[i].mSum;
        }
        mSum = sum;
    }
};

TEST(OzmTaskPool, TasksWaitingForTheirOwnTasksFinish)
{
    long long expected = 0;
    for (int i = 0; i < 8; ++i) expected += Expected(i * 1000);
    std::vector<SplitTask> tasks(size_t(OzmTaskPool::MachineThreads()) * 4);
    for (SplitTask& task : tasks) OzmTaskPool::Submit(task);
    for (SplitTask& task : tasks)
    {
        OzmTaskPool::Wait(task);
        EXPECT_EQ(task.mSum, expected);
    }
}
#if !defined(_WIN32)
// A child forked after the pool started has none of its workers; its own
// tasks still run (a Python pipeline forking workers after a save).
TEST(OzmTaskPool, AForkedChildRunsItsTasks)
{
    std::vector<SumTask> warm(4);
    for (SumTask& task : warm) OzmTaskPool::Submit(task);
    for (SumTask& task : warm) OzmTaskPool::Wait(task);
    pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0)
    {
        alarm(30);  // a child stuck waiting for workers it lacks dies instead
        std::vector<SumTask> tasks(64);
        for (size_t i = 0; i < tasks.size(); ++i)
        {
            tasks[i].mFrom = static_cast<long long>(i);
            OzmTaskPool::Submit(tasks[i]);
        }
        bool ok = true;
        for (size_t i = 0; i < tasks.size(); ++i)
        {
            OzmTaskPool::Wait(tasks[i]);
            ok = ok && tasks[i].mSum == Expected(tasks[i].mFrom);
        }
        _exit(ok ? 0 : 1);
    }
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
}
#endif
}  // namespace
