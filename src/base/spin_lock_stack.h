#pragma once
// OzmSpinLockStack: a stack of caller-owned nodes guarded by a spin lock, and
// the interlocked counters that go with it. A node's first pointer-sized word
// links it to the node below; the owner drains the stack before dropping it.

#include <atomic>

#include "base/ozm_types.h"

class OzmSpinLockStack
{
public:
    OzmSpinLockStack() : mLock(0), mTop(nullptr) {}

    // Spins on an atomic exchange, giving up the time slice between tries.
    void Lock();
    void Unlock();

    void Push(void* node);
    // Null when the stack is empty. An empty stack is seen without taking the
    // lock; that test can only miss a node pushed at the same moment.
    void* Pop();
    // Up to count nodes under one lock, into nodes; answers how many.
    int PopMany(void** nodes, int count);
    // count nodes under one lock, the last one on top.
    void PushMany(void* const* nodes, int count);

private:
    OzmSpinLockStack(const OzmSpinLockStack&) = delete;
    OzmSpinLockStack& operator=(const OzmSpinLockStack&) = delete;

    std::atomic<OzmInt64> mLock;  // 0 free, 1 taken
    std::atomic<void*> mTop;
};

// Interlocked operations with full barriers on 8-byte aligned words. The
// first two return the new value; the exchange stores 1 and returns the old.
OzmInt64 OzmAtomicIncrement(OzmInt64* counter);
OzmInt64 OzmAtomicDecrement(OzmInt64* counter);
OzmInt64 OzmAtomicExchange(OzmInt64* word);

// Sleeps for milliseconds; 0 gives up the rest of the time slice.
void OzmSleep(unsigned int milliseconds);
