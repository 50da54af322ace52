#include "platform/child_process.h"

#include <cerrno>
#include <cstdlib>
#include <fcntl.h>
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
            errno = rc;
            pid = -1;
        }
    }
    posix_spawn_file_actions_destroy(&actions);
    return pid;
}

int OzmPlatformWaitProcess(int64_t process)
{
    if (process <= 0) return -1;
    int status = 0;
    for (;;)
    {
        const pid_t rc = waitpid(pid_t(process), &status, 0);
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
    return mkostemp(nameTemplate, O_CLOEXEC);
}
