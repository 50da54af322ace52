/*
 * Maps a regular file read-only and gives its pages back on request. Both ways of opening drop the
 * old mapping first and then share one mapping step, which sets the pointer and size only on
 * success, so a failed open leaves the object empty.
 */
#include "platform/mapped_file.h"

#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

bool OzmPlatformMappedFile::Map(int fd)
{
    struct stat info;
    void* data = MAP_FAILED;
    if (::fstat(fd, &info) == 0 && S_ISREG(info.st_mode) && info.st_size > 0)
        data = ::mmap(nullptr, size_t(info.st_size), PROT_READ, MAP_PRIVATE, fd, 0);
    if (data == MAP_FAILED) return false;
    mData = static_cast<const unsigned char*>(data);
    mSize = size_t(info.st_size);
    return true;
}

bool OzmPlatformMappedFile::Open(const char* path)
{
    Close();
    if (!path) return false;
    const int fd = ::open(path, O_RDONLY | O_CLOEXEC);
    if (fd < 0) return false;
    const bool mapped = Map(fd);
    ::close(fd);  // the mapping keeps the file
    return mapped;
}

bool OzmPlatformMappedFile::Open(std::FILE* file)
{
    Close();
    return file && Map(::fileno(file));
}

void OzmPlatformMappedFile::Release(size_t from, size_t to)
{
    // With nothing mapped the size is 0, so the range becomes empty and no advice is given.
    if (!mData || to > mSize) to = mSize;
    const size_t page = size_t(::sysconf(_SC_PAGESIZE));
    // The mapping starts on a page; whole pages only.
    from = (from + page - 1) / page * page;
    // With 4096-byte pages, [100, 9000) shrinks to [4096, 8192), a single page.
    to = to / page * page;
    if (from < to) ::madvise(const_cast<unsigned char*>(mData) + from, to - from, MADV_DONTNEED);
}

void OzmPlatformMappedFile::Close()
{
    if (mData) ::munmap(const_cast<unsigned char*>(mData), mSize);
    mData = nullptr;
    mSize = 0;
}
