/*
 * Keeps an intrusive last-in, first-out list: pushing writes the old top into the node's own first
 * word, so nothing is allocated. mTop changes only between Lock and Unlock, whose acquire exchange
 * and release store order the relaxed accesses inside. The lock is not recursive, so pushing a
 * node while holding it spins forever. The counter functions are independent of the stack and work
 * on plain words through atomic_ref.
 */
#include "base/spin_lock_stack.h"

#include <chrono>
#include <thread>

void OzmSpinLockStack::Lock()
{
    while (mLock.exchange(1, std::memory_order_acquire) != 0) std::this_thread::yield();
}

void OzmSpinLockStack::Unlock()
{
    mLock.store(0, std::memory_order_release);
}

void OzmSpinLockStack::Push(void* node)
{
    if (!node) return;
    Lock();
    *static_cast<void**>(node) = mTop.load(std::memory_order_relaxed);
    mTop.store(node, std::memory_order_relaxed);
    Unlock();
}

void* OzmSpinLockStack::Pop()
{
    if (!mTop.load(std::memory_order_relaxed)) return nullptr;
    Lock();
    // Read again under the lock: another thread may have taken the last node since the test above.
    void* node = mTop.load(std::memory_order_relaxed);
    if (node) mTop.store(*static_cast<void**>(node), std::memory_order_relaxed);
    Unlock();
    return node;
}

int OzmSpinLockStack::PopMany(void** nodes, int count)
{
    if (count <= 0 || !mTop.load(std::memory_order_relaxed)) return 0;
    Lock();
    void* node = mTop.load(std::memory_order_relaxed);
    int taken = 0;
    for (; node && taken < count; ++taken)
    {
        nodes[taken] = node;
        node = *static_cast<void**>(node);
    }
    mTop.store(node, std::memory_order_relaxed);
    Unlock();
    return taken;
}

void OzmSpinLockStack::PushMany(void* const* nodes, int count)
{
    if (count <= 0) return;
    // Linked among themselves first; the lock is held for one store.
    for (int i = 1; i < count; ++i) *static_cast<void**>(nodes[i]) = nodes[i - 1];
    // With nodes A, B, C and old top T, B already links to A and C to B; now A links to T and C
    // becomes the top, so PopMany would give C, B, A, T.
    Lock();
    *static_cast<void**>(nodes[0]) = mTop.load(std::memory_order_relaxed);
    mTop.store(nodes[count - 1], std::memory_order_relaxed);
    Unlock();
}

OzmInt64 OzmAtomicIncrement(OzmInt64* counter)
{
    // fetch_add returns the old value; reading the counter again instead could pick up another
    // thread's change.
    return std::atomic_ref<OzmInt64>(*counter).fetch_add(1) + 1;
}

OzmInt64 OzmAtomicDecrement(OzmInt64* counter)
{
    return std::atomic_ref<OzmInt64>(*counter).fetch_sub(1) - 1;
}

OzmInt64 OzmAtomicExchange(OzmInt64* word)
{
    return std::atomic_ref<OzmInt64>(*word).exchange(1);
}

void OzmSleep(unsigned int milliseconds)
{
    if (milliseconds == 0)
        std::this_thread::yield();
    else
        std::this_thread::sleep_for(std::chrono::milliseconds(milliseconds));
}
