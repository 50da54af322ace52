#pragma once
// OzmThread: runs one function on a thread of its own, started by the
// constructor.

class OzmThread
{
public:
    typedef void (*Function)(void* argument);

    // A thread created suspended does not run function until it is resumed;
    // nothing resumes it, so Kill and destruction release it without ever
    // running function. A thread that cannot be created leaves the object
    // without a thread.
    OzmThread(Function function, void* argument, bool startSuspended = false);
    // Waits for a thread that still runs (see Kill).
    virtual ~OzmThread();

    // Waits until the thread has ended, then lets it go (Kill). False without
    // a thread, for a suspended thread (it would never end), and on the
    // thread itself (it would wait for itself).
    bool Wait();
    // Lets the thread go: true when it has ended. There is no safe way to
    // stop a POSIX thread from outside (it may hold locks or half-written
    // data), so a thread that still runs is waited for. Only on the thread
    // itself, where waiting would never end, is it detached and left to
    // finish on its own (false).
    bool Kill();
    // True from a successful creation until the thread is waited for or let
    // go; false when no thread could be created.
    bool HasThread() const;

private:
    OzmThread(const OzmThread&) = delete;
    OzmThread& operator=(const OzmThread&) = delete;

    struct Record;
    Record* mRecord;
};
