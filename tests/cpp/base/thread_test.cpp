/*
 * Exercises threads, the recursive mutex, the spin-lock stack, the atomic counters and the loading
 * of shared libraries. Thread functions take a void pointer to state on the test's own stack, so a
 * thread must finish with that state before the test leaves its scope. Short sleeps give a wrong
 * outcome time to show itself, and results pass between threads through atomics.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>
#include <vector>

#include "base/dynamic_library.h"
#include "base/ozm_mutex.h"
#include "base/ozm_thread.h"
#include "base/spin_lock_stack.h"

namespace {
using namespace std::chrono_literals;

// Thread entry point; the argument must point to a std::atomic<bool> that outlives the call.
void SetFlag(void* flag)
{
    static_cast<std::atomic<bool>*>(flag)->store(true);
}

// The delay keeps the thread running while the caller reaches Kill or the destructor, so a missing
// wait would leave the flag false.
void SleepThenSetFlag(void* flag)
{
    std::this_thread::sleep_for(100ms);
    SetFlag(flag);
}

TEST(Thread, WaitReturnsOnceThenHasNoThread)
{
    std::atomic<bool> ran{false};
    // The last argument says whether the thread starts suspended; false lets it run at once.
    OzmThread thread(SetFlag, &ran, false);
    EXPECT_TRUE(thread.Wait());
    EXPECT_TRUE(ran);
    // The first Wait used up the thread, so neither a second Wait nor Kill has anything left to
    // act on.
    EXPECT_FALSE(thread.Wait());
    EXPECT_FALSE(thread.Kill());
}

TEST(Thread, KillAndDestructionWaitForARunningThread)
{
    std::atomic<bool> ran{false};
    OzmThread killed(SleepThenSetFlag, &ran, false);
    EXPECT_TRUE(killed.Kill());
    EXPECT_TRUE(ran) << "the thread finished instead of being cut off";

    ran = false;
    {
        OzmThread dropped(SleepThenSetFlag, &ran, false);
    }
    EXPECT_TRUE(ran);
}

TEST(Thread, SuspendedThreadNeverRuns)
{
    std::atomic<bool> ran{false};
    {
        OzmThread thread(SetFlag, &ran, true);
        EXPECT_FALSE(thread.Wait()) << "would wait for ever";
        std::this_thread::sleep_for(20ms);
        EXPECT_FALSE(ran);
    }
    // Destroying a suspended thread must not let it run on the way out.
    EXPECT_FALSE(ran);
}

struct SelfOwned
{
    // The new thread can start before the test has stored this pointer, so DestroyOwnThread spins
    // until it is set.
    std::atomic<OzmThread*> thread{nullptr};
    std::atomic<bool> done{false};
};

void DestroyOwnThread(void* argument)
{
    auto* self = static_cast<SelfOwned*>(argument);
    while (!self->thread.load()) std::this_thread::yield();
    delete self->thread.load();  // would wait for itself: the thread is let go instead
    // Must be the last use of self: once the test sees done, it may return and end the object's
    // life.
    self->done = true;
}

TEST(Thread, DestroyedFromItsOwnThread)
{
    SelfOwned self;
    self.thread = new OzmThread(DestroyOwnThread, &self, false);
    // The thread object is gone and can't be waited for, so this polls for about a second instead
    // of hanging on failure.
    for (int i = 0; i < 500 && !self.done; ++i) std::this_thread::sleep_for(2ms);
    EXPECT_TRUE(self.done);
}

TEST(Mutex, InitiallyLockedIsRecursiveForItsOwner)
{
    // The mutex starts out held by this thread; with the Acquire below it is held twice and needs
    // two releases.
    OzmMutex mutex(true);
    mutex.Acquire();  // the owner enters again
    std::atomic<bool> entered{false};
    std::thread other([&] {
        mutex.Acquire();
        entered = true;
        mutex.Release();
    });
    mutex.Release();
    std::this_thread::sleep_for(50ms);
    EXPECT_FALSE(entered) << "still held once";
    mutex.Release();
    other.join();
    EXPECT_TRUE(entered);
}

TEST(SpinLockStack, EmptyPopDoesNotTakeTheLock)
{
    OzmSpinLockStack stack;
    stack.Lock();
    EXPECT_EQ(stack.Pop(), nullptr);  // would spin for ever if it took the lock
    stack.Unlock();
}

TEST(SpinLockStack, NodesSurviveConcurrentPushAndPop)
{
    struct Node
    {
        // Room at the start of the node for the stack's link; the test leaves it alone and counts
        // in seen.
        void* next;
        std::atomic<int> seen;
    };
    const int kThreads = 4, kPerThread = 5000;
    // Sized once and never grown, because the stack keeps the addresses of these nodes.
    std::vector<Node> nodes(kThreads * kPerThread);
    OzmSpinLockStack stack;
    for (Node& n : nodes) stack.Push(&n);

    std::vector<std::thread> workers;
    for (int t = 0; t < kThreads; ++t)
    {
        workers.emplace_back([&] {
            // Take nodes and put them back a few times, then drain.
            for (int i = 0; i < kPerThread; ++i)
            {
                void* node = stack.Pop();
                // Each worker holds at most one node at a time, so no more than 4 of the 20000 are
                // off the stack at once.
                if (node) stack.Push(node);
            }
        });
    }
    for (auto& w : workers) w.join();
    int count = 0;
    while (void* node = stack.Pop())
    {
        ++static_cast<Node*>(node)->seen;
        ++count;
    }
    EXPECT_EQ(count, kThreads * kPerThread);
    // The total alone would miss one node lost and another returned twice.
    for (Node& n : nodes) EXPECT_EQ(n.seen, 1);
}

TEST(Atomics, CountersAreExactUnderContention)
{
    alignas(8) OzmInt64 counter = 0;
    std::vector<std::thread> workers;
    for (int t = 0; t < 4; ++t)
        workers.emplace_back([&] {
            for (int i = 0; i < 100000; ++i) OzmAtomicIncrement(&counter);
            for (int i = 0; i < 50000; ++i) OzmAtomicDecrement(&counter);
        });
    for (auto& w : workers) w.join();
    // Four threads each add 100000 and take away 50000: 4 * 50000 = 200000.
    EXPECT_EQ(counter, 200000);
    EXPECT_EQ(OzmAtomicIncrement(&counter), 200001);
    EXPECT_EQ(OzmAtomicDecrement(&counter), 200000);

    alignas(8) OzmInt64 word = 0;
    // The exchange stores 1 and returns the value that was there before.
    EXPECT_EQ(OzmAtomicExchange(&word), 0);
    EXPECT_EQ(OzmAtomicExchange(&word), 1);
    EXPECT_EQ(word, 1);
}

TEST(DynamicLibrary, LoadsFindsAndFrees)
{
    EXPECT_EQ(OzmLoadModule(nullptr), nullptr);
    EXPECT_EQ(OzmLoadModule(""), nullptr);
    EXPECT_EQ(OzmLoadModule("/no/such/plugin.so"), nullptr);
    // The path is used whole: if it were cut down to its last part, libm.so.6 would load.
    EXPECT_EQ(OzmLoadModule("C:\\plugins\\libm.so.6"), nullptr);
    EXPECT_FALSE(OzmFreeModule(nullptr));
    EXPECT_EQ(OzmGetModuleSymbol(nullptr, "cos"), nullptr);

    // A bare name is found on the loader's search path.
    OzmModule module = OzmLoadModule("libm.so.6");
    ASSERT_NE(module, nullptr);
    auto cosine = reinterpret_cast<double (*)(double)>(OzmGetModuleSymbol(module, "cos"));
    ASSERT_NE(cosine, nullptr);
    EXPECT_DOUBLE_EQ(cosine(0.0), 1.0);
    EXPECT_EQ(OzmGetModuleSymbol(module, ""), nullptr);
    EXPECT_EQ(OzmGetModuleSymbol(module, nullptr), nullptr);
    EXPECT_EQ(OzmGetModuleSymbol(module, "OZMPluginRegistration"), nullptr);
    EXPECT_TRUE(OzmFreeModule(module));
}
}  // namespace
