/*
 * Finds the process's folders and makes temporary entries. The lookups that fill a buffer tell one
 * that is too small, where a larger one may help, from a failure of the system call, where it
 * would not.
 */
#include "platform/system_folders.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <unistd.h>

EOzmPlatformFill OzmPlatformGetCurrentFolder(char* buffer, size_t capacity)
{
    if (!buffer || capacity == 0) return eOzmPlatformBufferTooSmall;
    if (getcwd(buffer, capacity)) return eOzmPlatformFilled;
    return errno == ERANGE ? eOzmPlatformBufferTooSmall : eOzmPlatformFailed;
}

bool OzmPlatformSetCurrentFolder(const char* folder)
{
    return folder && chdir(folder) == 0;
}

const char* OzmPlatformGetTempFolder()
{
    const char* tmp = std::getenv("TMPDIR");
    return (tmp && tmp[0]) ? tmp : "/tmp";
}

EOzmPlatformFill OzmPlatformGetExecutableFolder(char* buffer, size_t capacity)
{
    // The shortest answer, "/" with its terminator, takes two bytes.
    if (!buffer || capacity < 2) return eOzmPlatformBufferTooSmall;
    ssize_t length = readlink("/proc/self/exe", buffer, capacity);
    if (length < 0) return eOzmPlatformFailed;
    // A link that fills the buffer may have been cut.
    if (size_t(length) >= capacity) return eOzmPlatformBufferTooSmall;
    // readlink writes no terminator; the check above left room for one.
    buffer[length] = 0;
    char* slash = std::strrchr(buffer, '/');
    if (!slash) return eOzmPlatformFailed;
    // Cuts just after the last slash: "/opt/app/tool" becomes "/opt/app/".
    slash[1] = 0;
    return eOzmPlatformFilled;
}

bool OzmPlatformCreateTempFile(char* pathTemplate)
{
    if (!pathTemplate) return false;
    int fd = mkstemp(pathTemplate);
    if (fd < 0) return false;
    // Only the name is wanted; the empty file stays and keeps it taken.
    close(fd);
    return true;
}

bool OzmPlatformCreateTempFolder(char* pathTemplate)
{
    return pathTemplate && mkdtemp(pathTemplate) != nullptr;
}
