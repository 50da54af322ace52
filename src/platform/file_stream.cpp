/*
 * Positions, truncates and copies open stdio streams with 64-bit offsets. The copy works on the
 * descriptors beneath the streams, from their current positions to the end of the source. For a
 * regular source it tries copy_file_range, then sendfile, then a read and write loop, moving on
 * only while nothing has been copied yet; other sources go straight to the loop.
 */
#include "platform/file_stream.h"

#include <cerrno>
#include <sys/sendfile.h>
#include <sys/stat.h>
#include <sys/types.h>
#include <unistd.h>

int OzmPlatformSeekFile(FILE* file, int64_t offset, int origin)
{
    return file ? fseeko(file, off_t(offset), origin) : -1;
}

int64_t OzmPlatformTellFile(FILE* file)
{
    return file ? int64_t(ftello(file)) : -1;
}

bool OzmPlatformTruncateFile(FILE* file, uint64_t size)
{
    // off_t is signed, so a larger size would turn negative in the cast.
    if (!file || size > uint64_t(INT64_MAX)) return false;
    return ftruncate(fileno(file), off_t(size)) == 0;
}

namespace {
// The plain way, for descriptors the in-kernel copies refuse. The block
// lives on the stack: this layer allocates nothing.
bool CopyByBlocks(int in, int out)
{
    char block[65536];
    const size_t kBlock = sizeof(block);
    bool complete = true;
    for (;;)
    {
        ssize_t got = read(in, block, kBlock);
        if (got < 0 && errno == EINTR) continue;
        if (got <= 0)
        {
            complete = got == 0;
            break;
        }
        // write may take less than asked: after 40000 of 65536 bytes, the next round sends the
        // remaining 25536 from offset 40000.
        for (ssize_t done = 0; done < got;)
        {
            ssize_t put = write(out, block + done, size_t(got - done));
            if (put < 0 && errno == EINTR) continue;
            if (put <= 0)
            {
                complete = false;
                break;
            }
            done += put;
        }
        if (!complete) break;
    }
    return complete;
}
}  // namespace

bool OzmPlatformCopyFileData(FILE* from, FILE* to)
{
    // Bytes still buffered in the target stream must reach its descriptor first, or they would
    // land after the copied data.
    if (!from || !to || std::fflush(to) != 0) return false;
    const int in = fileno(from);
    const int out = fileno(to);
    struct stat record;
    if (fstat(in, &record) != 0) return false;
    // The in-kernel copies only for regular files, where they never block.
    if (S_ISREG(record.st_mode))
    {
        // The most one call is asked to move, 1 GiB; larger files take several rounds of the loops
        // below.
        const size_t kStep = size_t(1) << 30;
        bool started = false;
        for (;;)
        {
            ssize_t moved = copy_file_range(in, nullptr, out, nullptr, kStep, 0);
            if (moved < 0 && errno == EINTR) continue;
            if (moved < 0 && !started && (errno == EXDEV || errno == EINVAL || errno == ENOSYS || errno == EOPNOTSUPP))
                break;  // not between these two: try sendfile
            if (moved < 0) return false;
            if (moved == 0) return true;
            started = true;
        }
        for (;;)
        {
            ssize_t moved = sendfile(out, in, nullptr, kStep);
            if (moved < 0 && errno == EINTR) continue;
            if (moved < 0 && !started && (errno == EINVAL || errno == ENOSYS)) break;
            if (moved < 0) return false;
            if (moved == 0) return true;
            started = true;
        }
    }
    return CopyByBlocks(in, out);
}
