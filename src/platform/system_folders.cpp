#include "platform/system_folders.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <unistd.h>

#include "base/alloc.h"
#include "base/ozm_string.h"

namespace {
// A block from the allocation hooks that frees itself.
struct ScratchBuffer
{
    explicit ScratchBuffer(size_t bytes) : data(static_cast<char*>(OzmMemAlloc(bytes))), size(bytes) {}
    ~ScratchBuffer() { OzmMemFree(data); }
    ScratchBuffer(const ScratchBuffer&) = delete;
    ScratchBuffer& operator=(const ScratchBuffer&) = delete;
    void Grow()
    {
        size = OzmMemCheckedSize(size, 2);
        data = static_cast<char*>(OzmMemRealloc(data, size));
    }
    char* data;
    size_t size;
};
}  // namespace

bool OzmPlatformGetCurrentFolder(OzmString& folder)
{
    folder.Clear();
    ScratchBuffer buffer(256);
    while (!getcwd(buffer.data, buffer.size)) {
        if (errno != ERANGE) return false;
        buffer.Grow();
    }
    folder = buffer.data;
    return true;
}

bool OzmPlatformSetCurrentFolder(const char* folder)
{
    return folder && chdir(folder) == 0;
}

void OzmPlatformGetTempFolder(OzmString& folder)
{
    const char* tmp = std::getenv("TMPDIR");
    folder = (tmp && tmp[0]) ? tmp : "/tmp";
    if (folder[int(folder.GetLen()) - 1] != '/') folder += '/';
}

bool OzmPlatformGetExecutableFolder(OzmString& folder)
{
    folder.Clear();
    ScratchBuffer buffer(256);
    for (;;) {
        ssize_t length = readlink("/proc/self/exe", buffer.data, buffer.size);
        if (length < 0) return false;
        if (size_t(length) < buffer.size) {
            buffer.data[length] = 0;
            break;
        }
        buffer.Grow();  // the link may have been cut: read it again with more room
    }
    char* slash = std::strrchr(buffer.data, '/');
    if (!slash) return false;
    slash[1] = 0;
    folder = buffer.data;
    return true;
}

bool OzmPlatformCreateTempFile(const char* prefix, OzmString& path)
{
    path.Clear();
    OzmString name(prefix ? prefix : "");
    name += "XXXXXX";
    int fd = mkstemp(name.Buffer());
    if (fd < 0) return false;
    close(fd);
    path.Swap(name);
    return true;
}
