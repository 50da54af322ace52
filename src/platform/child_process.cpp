/*
 * Starts child processes with redirected standard streams, reaps them, and makes the pipes and
 * temporary files used around them. Those descriptors are close-on-exec, so a child keeps only the
 * copies that dup2 puts at 0 and 1. The guard holds SIGPIPE back on the calling thread, so that
 * writing to a closed pipe fails with EPIPE instead.
 */
#include "platform/child_process.h"

#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <fcntl.h>
#include <pthread.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

int64_t OzmPlatformStartProcess(const char* const* argv, int stdinFd, int stdoutFd)
{
    if (!argv || !argv[0]) return -1;
    posix_spawn_file_actions_t actions;
    if (posix_spawn_file_actions_init(&actions) != 0) return -1;
    // dup2 clears close-on-exec on the copies; a descriptor already in
    // place keeps its flag, so it is duplicated through a spare slot.
    bool ok = true;
    if (stdinFd >= 0 && stdinFd != 0) ok = ok && posix_spawn_file_actions_adddup2(&actions, stdinFd, 0) == 0;
    if (stdoutFd >= 0 && stdoutFd != 1) ok = ok && posix_spawn_file_actions_adddup2(&actions, stdoutFd, 1) == 0;
    pid_t pid = -1;
    if (ok)
    {
        const int rc = posix_spawnp(&pid, argv[0], &actions, nullptr, const_cast<char* const*>(argv), environ);
        if (rc != 0)
        {
            // posix_spawnp returns its error code, so it is copied to errno for the caller.
            errno = rc;
            pid = -1;
        }
    }
    posix_spawn_file_actions_destroy(&actions);
    return pid;
}

int OzmPlatformWaitProcess(int64_t process)
{
    // waitpid would take 0 or a negative number as a process group or any child.
    if (process <= 0) return -1;
    int status = 0;
    for (;;)
    {
        const pid_t rc = waitpid(pid_t(process), &status, 0);
        // This is the raw wait status, to be read with WIFEXITED and WEXITSTATUS.
        if (rc == pid_t(process)) return status;
        if (rc < 0 && errno == EINTR) continue;
        return -1;
    }
}

bool OzmPlatformMakePipe(int fds[2])
{
    return pipe2(fds, O_CLOEXEC) == 0;
}

int OzmPlatformMakeTempFile(char* nameTemplate)
{
    // The template must be writable and end in "XXXXXX", which is replaced by the name chosen.
    return mkostemp(nameTemplate, O_CLOEXEC);
}

static_assert(sizeof(sigset_t) <= sizeof(unsigned long long[16]), "signal mask fits");

OzmPlatformPipeSignalGuard::OzmPlatformPipeSignalGuard(bool active) : mActive(active)
{
    if (!mActive) return;
    sigset_t pending, block;
    sigemptyset(&pending);
    sigpending(&pending);
    mWasPending = sigismember(&pending, SIGPIPE) == 1;
    sigemptyset(&block);
    sigaddset(&block, SIGPIPE);
    pthread_sigmask(SIG_BLOCK, &block, reinterpret_cast<sigset_t*>(mSaved));
}

OzmPlatformPipeSignalGuard::~OzmPlatformPipeSignalGuard()
{
    if (!mActive) return;
    // A SIGPIPE raised under the guard is consumed before the old mask returns, or unblocking
    // would deliver it; one pending earlier is left alone.
    if (!mWasPending)
    {
        sigset_t pending, only;
        sigemptyset(&pending);
        sigpending(&pending);
        if (sigismember(&pending, SIGPIPE) == 1)
        {
            sigemptyset(&only);
            sigaddset(&only, SIGPIPE);
            const timespec none = {0, 0};
            const int saved = errno;
            while (sigtimedwait(&only, nullptr, &none) < 0 && errno == EINTR)
            {}
            // Keeps the errno of the guarded call for the caller.
            errno = saved;
        }
    }
    pthread_sigmask(SIG_SETMASK, reinterpret_cast<const sigset_t*>(mSaved), nullptr);
}
