#pragma once
// Child processes joined to the caller by descriptors, for libraries that
// run an external program and read its output or feed its input.

#include <cstdint>

// Starts argv[0] (looked up on PATH when it holds no '/') with the given
// descriptors as its standard input and output; standard error is the
// caller's. The child gets no other descriptor of ours that is marked
// close-on-exec. The process id, or -1 when it could not be started.
int64_t OzmPlatformStartProcess(const char* const* argv, int stdinFd, int stdoutFd);
// Waits without a time limit for the child to end; its exit status (as
// waitpid reports it), or -1.
int OzmPlatformWaitProcess(int64_t process);
// A pipe whose both ends are close-on-exec: fds[0] reads, fds[1] writes.
bool OzmPlatformMakePipe(int fds[2]);
// Creates and opens an exclusive temporary file from a template ending in
// XXXXXX (replaced in place); the descriptor, or -1.
int OzmPlatformMakeTempFile(char* nameTemplate);

// Holds SIGPIPE back from the calling thread for its scope, so that a write
// to a pipe whose reader has gone fails with EPIPE instead of ending the
// process; a SIGPIPE raised meanwhile is taken off before the mask returns.
class OzmPlatformPipeSignalGuard
{
public:
    explicit OzmPlatformPipeSignalGuard(bool active);
    ~OzmPlatformPipeSignalGuard();
    OzmPlatformPipeSignalGuard(const OzmPlatformPipeSignalGuard&) = delete;
    OzmPlatformPipeSignalGuard& operator=(const OzmPlatformPipeSignalGuard&) = delete;

private:
    bool mActive;
    bool mWasPending = false;
    unsigned long long mSaved[16];  // the previous signal mask
};
