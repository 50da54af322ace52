/*
 * Checks a table that gives out handles for pointers, each handle being a slot index with a
 * serial. Releasing a slot makes its old handles resolve to null, and the slot's next use gets a
 * different serial. The second test resolves handles on one thread while another acquires and
 * releases enough to make the table grow.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <thread>
#include <vector>

#include "base/handle_table.h"

TEST(HandleTableTest, ReleasedSlotsAnswerNothingAndComeBackUnderANewSerial)
{
    int a = 0;
    int b = 0;
    // Compared as a difference, since other code in the process may already hold handles.
    const int live = OzmHandleTable::GetLiveCount();
    const OzmHandleRef first = OzmHandleTable::Acquire(&a);
    EXPECT_EQ(OzmHandleTable::Resolve(first), &a);
    OzmHandleTable::Release(first);
    OzmHandleTable::Release(first);  // already stale: nothing
    EXPECT_EQ(OzmHandleTable::Resolve(first), nullptr);
    const OzmHandleRef again = OzmHandleTable::Acquire(&b);
    EXPECT_EQ(again.mIndex, first.mIndex);
    EXPECT_NE(again.mSerial, first.mSerial);
    EXPECT_EQ(OzmHandleTable::Resolve(first), nullptr);
    EXPECT_EQ(OzmHandleTable::Resolve(again), &b);
    EXPECT_EQ(OzmHandleTable::Resolve(OzmHandleRef{0, 0}), nullptr);
    EXPECT_EQ(OzmHandleTable::Resolve(OzmHandleRef{0xfffffff0u, 1}), nullptr);  // no block there yet
    OzmHandleTable::Release(again);
    EXPECT_EQ(OzmHandleTable::GetLiveCount(), live);
}

// A worker (a non-blocking import) makes and drops handles by the hundred
// thousand, growing the table, while this thread resolves its own: its
// slots never move under it.
TEST(HandleTableTest, HandlesResolveWhileAnotherThreadGrowsTheTable)
{
    std::vector<int> mine(64);
    std::vector<OzmHandleRef> refs;
    for (int& value : mine) refs.push_back(OzmHandleTable::Acquire(&value));
    std::atomic<bool> done{false};
    std::thread worker([&] {
        std::vector<OzmHandleRef> made;
        int target = 0;
        for (int round = 0; round < 3; ++round)
        {
            // Each round holds 100000 handles at once before releasing them, so growth happens in
            // the first round and later ones can reuse slots.
            for (int i = 0; i < 100000; ++i) made.push_back(OzmHandleTable::Acquire(&target));
            for (const OzmHandleRef& ref : made) OzmHandleTable::Release(ref);
            made.clear();
        }
        done = true;
    });
    // Mismatches are counted and checked once after the join, which keeps the polling loop tight
    // and the worker always joined.
    long wrong = 0;
    while (!done)
    {
        for (size_t i = 0; i < refs.size(); ++i)
            if (OzmHandleTable::Resolve(refs[i]) != &mine[i]) ++wrong;
    }
    worker.join();
    EXPECT_EQ(wrong, 0);
    for (const OzmHandleRef& ref : refs) OzmHandleTable::Release(ref);
}
