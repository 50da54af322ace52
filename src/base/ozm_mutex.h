#pragma once
// OzmMutex: a recursive lock; the thread that holds it may acquire it again
// and must release it as often.

class OzmMutex
{
public:
    // With initiallyLocked the creating thread holds the lock.
    explicit OzmMutex(bool initiallyLocked = false);
    virtual ~OzmMutex();

    void Acquire();
    void Release();

private:
    OzmMutex(const OzmMutex&) = delete;
    OzmMutex& operator=(const OzmMutex&) = delete;

    void* mSection;
};
