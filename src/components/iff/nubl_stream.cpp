#include "components/iff/nubl_stream.h"

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <mutex>
#include <new>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>

#include "fileio/read/byte_cursor.h"
#include "platform/child_process.h"

namespace {
constexpr int64_t kWriteBufferBytes = 5242880;
constexpr int64_t kBlockBookkeeping = 32;
constexpr int64_t kLookAhead = 4096;
// Pipes grow a whole-chunk block by this much at a time, so a size the
// data does not back is never allocated at once.
constexpr int64_t kPipeReadStep = int64_t(1) << 20;
constexpr int64_t kDirectWrite = int64_t(256) << 10;

// The level pool and the list of open streams are shared by every thread.
std::mutex gPoolMutex;
NublLevel* gFreeLevels = nullptr;
std::mutex gOpenMutex;
NublStream* gOpenStreams = nullptr;

// Keeps the caller's C error number across the library's own calls.
struct ErrnoKeeper
{
    int mSaved = errno;
    ErrnoKeeper() { errno = 0; }
    ~ErrnoKeeper() { errno = mSaved; }
};

int Fail(int code)
{
    NublSetError(code);
    return code;
}

// Every field of the stream is big-endian.
uint32_t Get32(const unsigned char* p)
{
    return OzmLoad<uint32_t>(p, true);
}

uint64_t Get64(const unsigned char* p)
{
    return OzmLoad<uint64_t>(p, true);
}

void Put32(unsigned char* p, uint32_t v)
{
    p[0] = uint8_t(v >> 24);
    p[1] = uint8_t(v >> 16);
    p[2] = uint8_t(v >> 8);
    p[3] = uint8_t(v);
}

void Put64(unsigned char* p, uint64_t v)
{
    Put32(p, uint32_t(v >> 32));
    Put32(p + 4, uint32_t(v));
}

int64_t PadFor(int64_t size, int64_t mask)
{
    return (mask + 1 - (size & mask)) & mask;
}

bool IsFamily(uint32_t tag, vuIffTag family)
{
    return (tag & kIffTagFAMILY_MASK.Value()) == family.Value();
}

bool Unknown(const NublLevel* level)
{
    return level->mUnknown;
}

const char* TempFolder()
{
    static NublText folder;
    static std::once_flag once;
    std::call_once(once, [] {
        const char* value = getenv("NUTMPDIR");
        if (!value || !*value) value = getenv("TMPDIR");
        folder = value && *value ? value : "/tmp";
    });
    return folder.c_str();
}

// The folders driver programs are looked for in.
void DriverFolders(NublSearchList& list)
{
    auto env = [](const char* name) {
        const char* value = getenv(name);
        return NublText(value ? value : "");
    };
    const char* graph = getenv("GRAPH");
    const NublText home = env("HOME"), graphDir = graph ? graph : ".";
    const NublText entries[] = {".",
                                home + "/.nubl/drivers",
                                home + "/.venta/drivers",
                                graphDir + "/nubl/drivers",
                                graphDir + "/venta/drivers",
                                env("NUBL") + "/drivers",
                                env("VENTA") + "/drivers",
                                "/usr/lib/nubl/drivers",
                                "/usr/lib/venta/drivers",
                                "/usr/local/venta/lib/drivers",
                                "/usr/local/spi/lib/drivers"};
    for (const NublText& entry : entries) NublSplitPathList(list, entry.c_str());
}
}  // namespace

static void SetUnknown(NublLevel* level, bool unknown)
{
    level->mUnknown = unknown;
}

NublStream::~NublStream() = default;

NublStream* NublStream::Open(const char* name, const char* mode, bool wide)
{
    if (!name || !mode || (mode[0] != 'r' && mode[0] != 'w'))
    {
        NublSetError(eNublBadArgument);
        return nullptr;
    }
    if (!*name)
    {
        NublSetError(eNublEmptyName);
        return nullptr;
    }
    ErrnoKeeper keep;
    NublStream* stream = new NublStream;
    stream->mHeaderBytes = wide ? 16 : 8;
    stream->mName = name;
    stream->mTop.mFlags = mode[0] == 'r' ? kNublRead : kNublWrite;
    {
        std::lock_guard<std::mutex> lock(gOpenMutex);
        stream->mNextOpen = gOpenStreams;
        if (gOpenStreams) gOpenStreams->mPrevOpen = stream;
        gOpenStreams = stream;
    }
    if (!stream->OpenName(name, mode))
    {
        const int code = NublGetError() ? NublGetError() : int(eNublIo);
        stream->CloseFile();
        Close(stream, true);
        NublSetError(code);
        return nullptr;
    }
    return stream;
}

bool NublStream::OpenName(const char* given, const char* mode)
{
    const bool pipes = NublCommandPipesEnabled();
    const bool special = NublSpecialStreamsEnabled();
    NublText name = given;
    if (pipes && name[0] == '|') name = "pipe:" + name.substr(1);
    bool opened = false;
    bool command = false;
    const size_t colon = name.find(':');
    if (name.size() >= 2 && name[1] == ':')
        opened = OpenPlainFile(name.c_str(), mode);
    else if (colon != NublText::npos && (pipes || special))
    {
        const NublText prefix = name.substr(0, colon), rest = name.substr(colon + 1);
        if (prefix == "pipe" && pipes)
        {
            opened = OpenCommand(rest.c_str(), mode);
            command = true;
        }
        else if (prefix == "fd" && special)
        {
            char* end = nullptr;
            const long fd = rest.empty() ? -1 : strtol(rest.c_str(), &end, 10);
            if (fd < 0 || fd > 65535 || *end)
            {
                NublSetError(eNublBadArgument);
                return false;
            }
            opened = OpenDescriptor(int(fd), mode, true);
        }
        else if (prefix == "mmap" && special)
            opened = OpenPlainFile(rest.c_str(), mode);
        else if (prefix == "mem" && special)
        {
            char* end = nullptr;
            const unsigned long long address = strtoull(rest.c_str(), &end, 10);
            const unsigned long long length = *end == ',' ? strtoull(end + 1, &end, 10) : 0;
            if (!address || !length || *end)
            {
                NublSetError(eNublBadArgument);
                return false;
            }
            mFile = fmemopen(reinterpret_cast<void*>(uintptr_t(address)), size_t(length), "r+");
            if (!mFile) return Fail(eNublIo), false;
            mTop.mFlags |= kNublMemory;
            mLength = mode[0] == 'r' ? int64_t(length) : 0;
            opened = true;
        }
        else if (pipes && prefix != "pipe" && prefix != "fd" && prefix != "mmap" && prefix != "mem")
        {
            // A driver program: "prefix:rest", the driver named after any '@'.
            const size_t at = prefix.rfind('@');
            const NublText driver = at == NublText::npos ? prefix : prefix.substr(at + 1);
            NublText folder;
            bool found = false;
            if (!driver.empty() && driver.size() < 518 && driver.find('/') == NublText::npos)
            {
                NublSearchList folders;
                DriverFolders(folders);
                const NublSearchList* previous = NublGetSearchList();
                NublSetSearchList(&folders);
                found =
                    NublFindInSearchList(driver.c_str(), "r", folder) && access((folder + driver).c_str(), X_OK) == 0;
                NublSetSearchList(previous);
                NublClearError();
            }
            if (found)
            {
                const NublText line = folder + driver + (mode[0] == 'r' ? " read " : " write ") + rest;
                opened = OpenCommand(line.c_str(), mode);
                mTop.mFlags |= kNublDriver;
                command = true;
            }
            else
                opened = OpenPlainFile(rest.c_str(), mode);
        }
        else
            opened = OpenPlainFile(name.c_str(), mode);
    }
    else if (special && (name == "stdin" || name == "stdout" || name == "stderr"))
    {
        mFile = name == "stdin" ? stdin : name == "stdout" ? stdout : stderr;
        mTop.mFlags |= kNublStandard | kNublNoSeek;
        mLength = -16;
        opened = true;
    }
    else
        opened = OpenPlainFile(name.c_str(), mode);
    if (!opened) return false;

    const bool seekable = !(mTop.mFlags & kNublNoSeek);
    if (mode[0] == 'r' && mode[1] == '+' && !seekable && !CopyToLockFile()) return false;
    if (mode[0] == 'w' && seekable && !command && !(mTop.mFlags & kNublMemory))
    {
        const size_t z = name.find(".Z");
        bool compressed = false;
        for (size_t at = z; at != NublText::npos; at = name.find(".Z", at + 1))
        {
            const char after = at + 2 < name.size() ? name[at + 2] : '\0';
            if (after == '\0' || after == ',' || after == '.') compressed = true;
        }
        if (compressed && pipes && !StartFilter("compress")) return false;
    }
    if (mode[0] == 'r')
    {
        unsigned char magic[2];
        const int64_t got = ReadRaw(magic, 2);
        if (got <= 0) return Fail(eNublIo), false;
        PutBackRaw(magic, got);
        if (got == 2 && magic[0] == 0x1F && magic[1] == 0x9D)
        {
            // Compressed input runs through zcat; without command pipes it is refused.
            if (!pipes || !StartFilter("zcat")) return Fail(eNublIo), false;
        }
    }
    if (mode[0] == 'w' && mode[1] == '+' && (mTop.mFlags & kNublNoSeek) && !UseLockFile()) return false;
    if (mode[0] == 'w' && !(mTop.mFlags & kNublMemory))
    {
        mWriteBuffer = static_cast<char*>(OzmMemAlloc(size_t(kWriteBufferBytes + 256)));
        setvbuf(mFile, mWriteBuffer, _IOFBF, size_t(kWriteBufferBytes));
    }
    mTop.mFlags |= 0x4000000u | 0x8000000u;  // both last-access bits, as the stream starts
    return true;
}

bool NublStream::OpenPlainFile(const char* path, const char* mode)
{
    const bool special = NublSpecialStreamsEnabled();
    const bool update = mode[1] == '+';
    int fd = -1;
    if (mode[0] == 'r')
    {
        // The name is checked as it stands, whatever search list is set.
        NublText prefix;
        const NublSearchList* previous = NublGetSearchList();
        NublSetSearchList(nullptr);
        const bool usable = NublFindInSearchList(path, update ? "r+" : "r", prefix);
        NublSetSearchList(previous);
        if (!usable) return Fail(NublGetError() ? NublGetError() : int(eNublIo)), false;
        // Without special streams the open must not block on a FIFO.
        fd = ::open(path, (update ? O_RDWR : O_RDONLY) | O_CLOEXEC | (special ? 0 : O_NONBLOCK));
    }
    else
    {
        fd = ::open(path, (update ? O_RDWR : O_WRONLY) | O_CREAT | O_CLOEXEC | (special ? 0 : O_NONBLOCK), 0666);
        if (fd < 0 && errno == ENXIO) return Fail(eNublNotAFile), false;  // a FIFO nobody reads
    }
    if (fd < 0) return Fail(eNublIo), false;
    if (!AttachFile(fd, mode, !special)) return false;
    if (mode[0] == 'w' && !(mTop.mFlags & kNublNoSeek) && ftruncate(fd, 0) != 0) return Fail(eNublIo), false;
    if (mode[0] == 'w' && !(mTop.mFlags & kNublNoSeek)) mLength = 0;
    return true;
}

bool NublStream::OpenDescriptor(int fd, const char* mode, bool)
{
    if (!AttachFile(fd, mode, false)) return false;
    // A descriptor written to that already holds data is appended to.
    if (mode[0] == 'w' && mLength > 0)
    {
        fseeko(mFile, 0, SEEK_END);
        mPos = mLength;
        mTop.mFlags |= kNublNoSeek;
        mLength = -16;
    }
    return true;
}

bool NublStream::AttachFile(int fd, const char* mode, bool regularOnly)
{
    struct stat info;
    if (fstat(fd, &info) != 0)
    {
        Fail(eNublIo);
        close(fd);
        return false;
    }
    const bool regular = S_ISREG(info.st_mode);
    const bool stream = S_ISFIFO(info.st_mode) || S_ISCHR(info.st_mode);
    if (!regular && (!stream || regularOnly))
    {
        close(fd);
        return Fail(eNublNotAFile), false;
    }
    const int flags = fcntl(fd, F_GETFL);
    if (flags >= 0 && (flags & O_NONBLOCK)) fcntl(fd, F_SETFL, flags & ~O_NONBLOCK);
    const char* fdMode = mode[0] == 'r' ? (mode[1] == '+' ? "r+" : "r") : (mode[1] == '+' ? "w+" : "w");
    mFile = fdopen(fd, fdMode);
    if (!mFile)
    {
        Fail(eNublIo);
        close(fd);
        return false;
    }
    if (regular)
        mLength = int64_t(info.st_size);
    else
    {
        mTop.mFlags |= kNublNoSeek;
        mLength = -16;
    }
    return true;
}

bool NublStream::OpenCommand(const char* command, const char* mode)
{
    // Commands that need an interpreter go through it; others run directly.
    const char* argv[64];
    NublText words(command);
    const bool shell = words.find_first_of("<>|") != NublText::npos || strncasecmp(command, "more", 4) == 0 ||
                       strncasecmp(command, "dir", 3) == 0;
    size_t count = 0;
    const char* interpreter = nullptr;
    if (shell)
    {
        interpreter = getenv("COMSPEC");
        argv[count++] = interpreter && *interpreter ? interpreter : "/bin/sh";
        argv[count++] = "-c";
        argv[count++] = command;
    }
    else
    {
        char* p = words.data();
        while (*p && count < 63)
        {
            while (*p == ' ' || *p == '\t') *p++ = '\0';
            if (!*p) break;
            argv[count++] = p;
            while (*p && *p != ' ' && *p != '\t') ++p;
        }
    }
    argv[count] = nullptr;
    int fds[2];
    if (count == 0 || !OzmPlatformMakePipe(fds)) return Fail(eNublIo), false;
    const bool reading = mode[0] == 'r';
    mChild = reading ? OzmPlatformStartProcess(argv, 0, fds[1]) : OzmPlatformStartProcess(argv, fds[0], 1);
    close(reading ? fds[1] : fds[0]);
    const int kept = reading ? fds[0] : fds[1];
    if (mChild < 0)
    {
        close(kept);
        return Fail(eNublIo), false;
    }
    mFile = fdopen(kept, reading ? "r" : "w");
    if (!mFile)
    {
        close(kept);
        return Fail(eNublIo), false;
    }
    mTop.mFlags |= kNublNoSeek;
    mLength = -16;
    return true;
}

bool NublStream::StartFilter(const char* program)
{
    const bool reading = mTop.mFlags & kNublRead;
    if (mTop.mFlags & (kNublNoSeek | kNublMemory))
    {
        // Only input is ever filtered from such a stream.
        if (!reading) return Fail(eNublIo), false;
        return StartCopyFilter(program);
    }
    // The filtered file is handed to the program as it is.
    fflush(mFile);
    const int fd = fileno(mFile);
    if (reading && lseek(fd, 0, SEEK_SET) != 0) return Fail(eNublIo), false;
    int fds[2];
    if (!OzmPlatformMakePipe(fds)) return Fail(eNublIo), false;
    const char* argv[] = {program, nullptr};
    mChild = reading ? OzmPlatformStartProcess(argv, fd, fds[1]) : OzmPlatformStartProcess(argv, fds[0], fd);
    close(reading ? fds[1] : fds[0]);
    const int kept = reading ? fds[0] : fds[1];
    fclose(mFile);
    mFile = nullptr;
    if (mChild < 0)
    {
        close(kept);
        return Fail(eNublIo), false;
    }
    mFile = fdopen(kept, reading ? "r" : "w");
    if (!mFile)
    {
        close(kept);
        return Fail(eNublIo), false;
    }
    mTop.mFlags |= kNublNoSeek;
    mLength = -16;
    mPos = 0;
    mPutBackCount = 0;
    return true;
}

bool NublStream::StartCopyFilter(const char* program)
{
    // The program reads a pipe that a copy thread feeds from this stream's
    // file; the thread owns that file from now on and closes it when done,
    // so the stream gets a record of its own for the program's output.
    int feed[2], output[2];
    if (!OzmPlatformMakePipe(feed)) return Fail(eNublIo), false;
    if (!OzmPlatformMakePipe(output))
    {
        close(feed[0]);
        close(feed[1]);
        return Fail(eNublIo), false;
    }
    const char* argv[] = {program, nullptr};
    mChild = OzmPlatformStartProcess(argv, feed[0], output[1]);
    close(feed[0]);
    close(output[1]);
    if (mChild < 0)
    {
        close(feed[1]);
        close(output[0]);
        return Fail(eNublIo), false;
    }
    struct Copy
    {
        FILE* source;
        bool closeSource;
        int sink;
        unsigned char head[16];
        int64_t headCount;
    } copy{mFile, !(mTop.mFlags & kNublStandard), feed[1], {}, 0};
    // The bytes already peeked go first (at most the two of the signature).
    copy.headCount = ReadRaw(copy.head, std::min<int64_t>(mPutBackCount, int64_t(sizeof copy.head)));
    mFile = nullptr;
    std::thread([copy] {
        OzmPlatformPipeSignalGuard quiet(true);
        auto send = [&copy](const unsigned char* bytes, size_t n) {
            while (n > 0)
            {
                const ssize_t wrote = ::write(copy.sink, bytes, n);
                if (wrote < 0 && errno == EINTR) continue;
                if (wrote <= 0) return false;
                bytes += wrote;
                n -= size_t(wrote);
            }
            return true;
        };
        bool going = send(copy.head, size_t(copy.headCount));
        unsigned char piece[512];
        while (going)
        {
            const size_t got = fread(piece, 1, sizeof piece, copy.source);
            if (got == 0) break;
            going = send(piece, got);
        }
        close(copy.sink);
        if (copy.closeSource) fclose(copy.source);
    }).detach();
    mFile = fdopen(output[0], "r");
    if (!mFile)
    {
        close(output[0]);
        return Fail(eNublIo), false;
    }
    mTop.mFlags = (mTop.mFlags & ~(kNublMemory | kNublStandard)) | kNublNoSeek;
    mLength = -16;
    mPos = 0;
    mPutBackCount = 0;
    return true;
}

bool NublStream::UseLockFile()
{
    NublText name = NublText(TempFolder()) + "/flocXXXXXX";
    const int fd = OzmPlatformMakeTempFile(name.data());
    if (fd < 0) return Fail(eNublIo), false;
    unlink(name.c_str());
    FILE* lock = fdopen(fd, "w+");
    if (!lock)
    {
        close(fd);
        return Fail(eNublIo), false;
    }
    mKept = mFile;
    mFile = lock;
    mTop.mFlags &= ~kNublNoSeek;
    mLength = 0;
    mPos = 0;
    return true;
}

bool NublStream::CopyToLockFile()
{
    FILE* source = mFile;
    const uint32_t standard = mTop.mFlags & kNublStandard;
    if (!UseLockFile()) return false;
    mKept = nullptr;
    char piece[16384];
    int64_t total = 0;
    for (;;)
    {
        const size_t got = fread(piece, 1, sizeof piece, source);
        if (got && fwrite(piece, 1, got, mFile) != got) return Fail(eNublIo), false;
        total += int64_t(got);
        if (got < sizeof piece) break;
    }
    if (!standard) fclose(source);
    mTop.mFlags &= ~kNublStandard;
    if (total == 0) return Fail(eNublShortPipeRead), false;
    fflush(mFile);
    rewind(mFile);
    mLength = total;
    return true;
}

int NublStream::CloseFile()
{
    int rc = 0;
    if (!mFile) return 0;
    if (mKept)
    {
        // Writes went through a lock file: its content goes to the kept file.
        fflush(mFile);
        rewind(mFile);
        const int out = fileno(mKept);
        char piece[512];
        size_t got;
        while ((got = fread(piece, 1, sizeof piece, mFile)) > 0)
        {
            size_t done = 0;
            while (done < got)
            {
                const ssize_t wrote = ::write(out, piece + done, got - done);
                if (wrote < 0 && errno == EINTR) continue;
                if (wrote <= 0)
                {
                    rc = Fail(eNublIo);
                    break;
                }
                done += size_t(wrote);
            }
            if (rc) break;
        }
        if (out > 2)
            fclose(mKept);
        else
            fflush(mKept);
        mKept = nullptr;
    }
    if (mTop.mFlags & kNublStandard)
        fflush(mFile);
    else if (fclose(mFile) != 0)
        rc = Fail(eNublIo);
    mFile = nullptr;
    if (mChild > 0) OzmPlatformWaitProcess(mChild);
    mChild = -1;
    OzmMemFreeAndNull(reinterpret_cast<void**>(&mWriteBuffer));
    return rc ? -1 : 0;
}

int NublStream::Close(NublStream* stream, bool abandon)
{
    if (!stream) return -1;
    ErrnoKeeper keep;
    // Finishing and closing write what is buffered, maybe into a pipe.
    OzmPlatformPipeSignalGuard quiet(true);
    const int saved = NublGetError();
    NublClearError();
    const bool seekable = !(stream->mTop.mFlags & (kNublNoSeek | kNublMemory));
    if ((stream->mTop.mFlags & kNublRemoveOnClose) && seekable) unlink(stream->mName.c_str());
    if (!abandon && (stream->mTop.mFlags & kNublWrite) && stream->mFile) stream->FinishWriting();
    if (stream->mFile && fflush(stream->mFile) != 0) NublSetError(eNublIo);
    while (stream->mLevel != &stream->mTop) stream->PopLevel();
    stream->PopLevel();
    int rc = stream->CloseFile();
    OzmMemFreeIfSet(stream->mScratch);
    OzmMemFreeIfSet(stream->mPutBack);
    {
        std::lock_guard<std::mutex> lock(gOpenMutex);
        if (stream->mPrevOpen)
            stream->mPrevOpen->mNextOpen = stream->mNextOpen;
        else
            gOpenStreams = stream->mNextOpen;
        if (stream->mNextOpen) stream->mNextOpen->mPrevOpen = stream->mPrevOpen;
    }
    delete stream;
    if (NublGetError() != 0) return -1;
    NublSetError(saved);
    return rc;
}

int NublStream::FinishWriting()
{
    for (;;)
    {
        NublLevel* level = mLevel;
        int rc = 0;
        if (level->mFlags & kNublHeaderWritten)
            rc = EndChunkAt(level);
        else if (level != &mTop && (level->mParent->mFlags & kNublHeaderWritten))
            rc = EndGroup();
        else
            return 0;
        if (rc) return rc;
    }
}

void NublStream::TotalMemoryUsage(int64_t& bytes, int64_t& bookkeeping)
{
    bytes = bookkeeping = 0;
    std::lock_guard<std::mutex> lock(gOpenMutex);
    for (NublStream* stream = gOpenStreams; stream; stream = stream->mNextOpen)
    {
        int64_t b = 0, k = 0;
        stream->MemoryUsage(b, k);
        bytes += b;
        bookkeeping += k;
    }
}

void NublStream::MemoryUsage(int64_t& bytes, int64_t& bookkeeping) const
{
    bytes = mScratchCapacity + mPutBackCapacity;
    bookkeeping = int64_t(sizeof(NublStream)) + (mScratchCapacity ? kBlockBookkeeping : 0) +
                  (mPutBackCapacity ? kBlockBookkeeping : 0);
}

void NublStream::SetRemoveOnClose(bool on)
{
    if (mTop.mFlags & (kNublNoSeek | kNublMemory)) return;
    if (on)
        mTop.mFlags |= kNublRemoveOnClose;
    else
        mTop.mFlags &= ~kNublRemoveOnClose;
}

int NublStream::Flush()
{
    ErrnoKeeper keep;
    OzmPlatformPipeSignalGuard quiet(mTop.mFlags & kNublNoSeek);
    if (mFile && fflush(mFile) != 0)
    {
        const int error = errno;
        Fail(eNublIo);
        return error;
    }
    return 0;
}

// ---- levels

bool NublStream::PushLevel()
{
    NublLevel* parent = mLevel;
    if (parent->mDepth + 1 > kNublMaxDepth) return Fail(eNublBadSize), false;
    NublLevel* level = nullptr;
    {
        std::lock_guard<std::mutex> lock(gPoolMutex);
        if (gFreeLevels)
        {
            level = gFreeLevels;
            gFreeLevels = level->mNextFree;
        }
    }
    if (!level) level = OzmHookNew<NublLevel>();
    *level = NublLevel();
    level->mParent = parent;
    level->mDepth = parent->mDepth + 1;
    int64_t align = 0;
    uint32_t bits = 0;
    Classify(parent->mTag, bits, align);
    level->mAlignMask = std::max(parent->mAlignMask, align - 1);
    level->mStart = mPos;
    level->mEnd = Unknown(parent) ? -1 : parent->mDataStart + parent->mSize;
    level->mFlags = parent->mFlags & kNublStreamBits;
    mLevel = level;
    return true;
}

void NublStream::PopLevel()
{
    NublLevel* level = mLevel;
    if (level == &mTop)
    {
        mTop.mTag = 0;
        mTop.mSize = 0;
        mTop.mType = 0;
        return;
    }
    NublLevel* parent = level->mParent;
    parent->mDone += mPos - level->mStart;
    mLevel = parent;
    std::lock_guard<std::mutex> lock(gPoolMutex);
    level->mNextFree = gFreeLevels;
    gFreeLevels = level;
}

int NublStream::Classify(uint32_t tag, uint32_t& bits, int64_t& align) const
{
    bits = kNublOrdinaryTag;
    align = 0;
    uint32_t kind = 0;
    if (IsFamily(tag, kIffTagFOR0))
        kind = 0x1160000;
    else if (IsFamily(tag, kIffTagCAT0))
        kind = 0x1260000;
    else if (IsFamily(tag, kIffTagLIS0))
        kind = 0x14E0000;
    else if (IsFamily(tag, kIffTagPRO0))
        kind = 0x1820000;
    if (kind)
    {
        const char last = char(tag & 0xFF);
        if (last == '4')
            align = 4;
        else if (last == '8')
            align = 8;
        else if (tag == kIffTagFORM.Value() || tag == kIffTagCAT.Value() || tag == kIffTagLIST.Value() ||
                 tag == kIffTagPROP.Value())
            align = 2;
        else if (last >= '0' && last <= '9')
            return eNublBadAlignment;
        else
            return 0;
        bits = kind;
        return 0;
    }
    if (tag == kIffTagGEND.Value() || tag == kIffTagPATH.Value())
        bits = kNublGroupOrMarker;
    else if (tag == kIffTagINCL.Value())
    {
        bits = 0;
        align = 4;
    }
    return 0;
}

int NublStream::CheckPlacement(uint32_t tag, uint32_t bits) const
{
    if (mLevel == &mTop) return (bits & kNublTopLevelTag) ? 0 : int(eNublOutsideGroup);
    (void)tag;
    if ((bits & kNublPropKind) && !(mLevel->mParent->mFlags & kNublHoldsProps)) return eNublPropOutsideList;
    return 0;
}

int64_t NublStream::Placeholder() const
{
    const uint64_t kind = (mTop.mFlags & kNublNoSeek) ? 2 : 1;
    return mHeaderBytes == 8 ? int64_t(0x80000000u | kind) : int64_t((uint64_t(1) << 63) | kind);
}

// ---- bytes

int64_t NublStream::ReadRaw(void* buffer, int64_t n)
{
    if (n <= 0 || !mFile) return 0;
    ErrnoKeeper keep;
    unsigned char* out = static_cast<unsigned char*>(buffer);
    int64_t got = 0;
    if (mPutBackCount)
    {
        const int64_t take = std::min(n, mPutBackCount);
        std::memcpy(out, mPutBack, size_t(take));
        std::memmove(mPutBack, mPutBack + take, size_t(mPutBackCount - take));
        mPutBackCount -= take;
        got = take;
    }
    if (got < n && mLastWrite && !(mTop.mFlags & kNublNoSeek) && fseeko(mFile, mPos + got, SEEK_SET) != 0)
    {
        Fail(eNublIo);
        return got;
    }
    mLastWrite = false;
    mLastRead = true;
    while (got < n)
    {
        const size_t part = fread(out + got, 1, size_t(n - got), mFile);
        got += int64_t(part);
        if (got == n) break;
        if (ferror(mFile))
        {
            if (errno == EINTR)
            {
                clearerr(mFile);
                errno = 0;
                continue;
            }
            Fail(eNublIo);
        }
        clearerr(mFile);
        break;
    }
    mPos += got;
    return got;
}

bool NublStream::ReadExact(void* buffer, int64_t n, int)
{
    const int before = NublGetError();
    const int64_t got = ReadRaw(buffer, n);
    if (got == n) return true;
    if (NublGetError() == before || NublGetError() == 0)
        NublSetError(got == 0 ? eNublEndOfFile : (mTop.mFlags & kNublNoSeek) ? eNublShortPipeRead : eNublShortRead);
    return false;
}

int64_t NublStream::PutBackRaw(const void* bytes, int64_t n)
{
    if (n <= 0) return 0;
    if (mTop.mFlags & kNublNoSeek)
    {
        if (mPutBackCount + n > mPutBackCapacity)
        {
            const int64_t capacity = std::max<int64_t>(64, (mPutBackCount + n) * 2);
            mPutBack = static_cast<unsigned char*>(OzmMemRealloc(mPutBack, size_t(capacity)));
            mPutBackCapacity = capacity;
        }
        std::memmove(mPutBack + n, mPutBack, size_t(mPutBackCount));
        std::memcpy(mPutBack, bytes, size_t(n));
        mPutBackCount += n;
        mPos -= n;
        return n;
    }
    if (n > mPos) return Fail(eNublBeyondChunk), 0;
    return SeekTo(mPos - n) == 0 ? n : 0;
}

int64_t NublStream::WriteRaw(const void* bytes, int64_t n)
{
    if (n < 0) return Fail(eNublBadSize), 0;
    if (n == 0 || !mFile) return 0;
    ErrnoKeeper keep;
    OzmPlatformPipeSignalGuard quiet(mTop.mFlags & kNublNoSeek);
    if (mLastRead && !(mTop.mFlags & kNublNoSeek) && fseeko(mFile, mPos, SEEK_SET) != 0) return Fail(eNublIo), 0;
    mLastRead = false;
    mLastWrite = true;
    mPutBackCount = 0;
    const unsigned char* in = static_cast<const unsigned char*>(bytes);
    int64_t done = 0;
    if (n >= kDirectWrite && !(mTop.mFlags & kNublMemory))
    {
        // Large pieces go straight to the file behind what is buffered:
        // copying them through the write buffer only costs time.
        if (fflush(mFile) != 0) return Fail(eNublIo), 0;
        const int fd = fileno(mFile);
        while (done < n)
        {
            const ssize_t wrote = ::write(fd, in + done, size_t(n - done));
            if (wrote < 0 && errno == EINTR) continue;
            if (wrote <= 0) return Fail(eNublIo), 0;
            done += wrote;
        }
    }
    while (done < n)
    {
        const size_t part = fwrite(in + done, 1, size_t(n - done), mFile);
        done += int64_t(part);
        if (done == n) break;
        if (errno == EINTR)
        {
            clearerr(mFile);
            errno = 0;
            continue;
        }
        return Fail(eNublIo), 0;
    }
    mPos += n;
    if (mLength >= 0 && mPos > mLength) mLength = mPos;
    return n;
}

int NublStream::SeekTo(int64_t target)
{
    ErrnoKeeper keep;
    if (target < 0) return Fail(eNublBadSize);
    if (fseeko(mFile, target, SEEK_SET) != 0) return Fail(eNublIo);
    mPos = target;
    mLastRead = mLastWrite = false;
    mPutBackCount = 0;
    return 0;
}

int NublStream::SkipForward(int64_t n)
{
    if (n <= 0) return 0;
    if (!(mTop.mFlags & kNublNoSeek)) return SeekTo(mPos + n);
    unsigned char piece[512];
    while (n > 0)
    {
        const int64_t want = std::min<int64_t>(n, sizeof piece);
        if (ReadRaw(piece, want) != want) return Fail(eNublBeyondChunk);
        n -= want;
    }
    return 0;
}

int NublStream::Seek(int64_t offset, int origin)
{
    int64_t target = offset;
    if (origin == 1)
        target = mPos + offset;
    else if (origin == 2)
    {
        if (mLength < 0) return Fail(eNublUnknownLength);
        target = mLength - offset;
    }
    if (target == mPos) return 0;
    const int64_t from = mPos;
    int rc = 0;
    if (mTop.mFlags & kNublNoSeek)
    {
        if (target < mPos) return Fail(eNublBackwardSeek);
        rc = SkipForward(target - mPos);
    }
    else
        rc = SeekTo(target);
    if (mLevel->mFlags & (kNublHeaderRead | kNublHeaderWritten)) mLevel->mDone += mPos - from;
    return rc;
}

unsigned char* NublStream::Scratch(int64_t n)
{
    if (n > mScratchCapacity)
    {
        OzmMemFreeIfSet(mScratch);
        mScratch = nullptr;
        mScratchCapacity = 0;
        mScratch = static_cast<unsigned char*>(OzmMemAlloc(size_t(n)));
        mScratchCapacity = n;
    }
    return mScratch;
}

// ---- chunks being read

int NublStream::LookAheadSize(int64_t limit, int64_t& size)
{
    unsigned char* ahead = static_cast<unsigned char*>(OzmMemAlloc(size_t(std::max<int64_t>(limit, 1))));
    const int64_t got = ReadRaw(ahead, limit);
    PutBackRaw(ahead, got);
    size = got;
    for (int64_t at = 0; at + 4 <= got; at += 2)
    {
        if (!std::memcmp(ahead + at, "MARF", 4) || !std::memcmp(ahead + at, "PURG", 4) ||
            !std::memcmp(ahead + at, "PAHS", 4))
        {
            size = at;
            break;
        }
    }
    OzmMemFree(ahead);
    return 0;
}

int NublStream::ReadChunkHeader(vuIffTag& tagOut, int64_t& sizeOut)
{
    NublLevel* level = mLevel;
    if ((level->mFlags & kNublHeaderRead) && level->mTag)
    {
        tagOut = vuIffTag(level->mTag);
        sizeOut = level->mSize;
        if (level->mTag == kIffTagGEND.Value()) return eNublEnd;
        return (level->mFlags & kNublGroupTag) ? int(eNublGroup) : 0;
    }
    const int64_t header = mHeaderBytes;
    if (level->mEnd >= 0)
    {
        const int64_t left = level->mEnd - mPos;
        if (left == 0) return eNublEnd;
        if (left < header) return Fail(eNublTruncatedGroup);
    }
    unsigned char bytes[16];
    if (!ReadExact(bytes, header, 0)) return NublGetError();
    const uint32_t tag = Get32(bytes);
    const uint64_t raw = header == 8 ? Get32(bytes + 4) : Get64(bytes + 8);
    const uint64_t topBit = header == 8 ? 0x80000000u : uint64_t(1) << 63;
    bool unknown = raw & topBit;
    if (unknown && (raw & ~topBit) > 3) return Fail(level == &mTop ? eNublOutsideGroup : eNublBadSize);
    int64_t size = int64_t(raw);
    uint32_t bits = 0;
    int64_t align = 0;
    if (const int rc = Classify(tag, bits, align)) return Fail(rc);
    if (const int rc = CheckPlacement(tag, bits)) return Fail(rc);
    if ((mTop.mFlags & kNublRead) &&
        (tag == kIffTagFRAM.Value() || tag == kIffTagGRUP.Value() || tag == kIffTagSHAP.Value()))
    {
        // These tags are sized by where the reversed tag next stands.
        const int64_t limit = level->mEnd >= 0 ? std::min(kLookAhead, level->mEnd - mPos) : kLookAhead;
        LookAheadSize(limit, size);
        unknown = false;
    }
    if (!unknown && level->mEnd >= 0 && size > level->mEnd - mPos) return Fail(eNublBeyondChunk);
    const bool group = bits & kNublGroupTag;
    if (group && raw == 0) unknown = true;
    uint32_t type = 0;
    if (group)
    {
        if (!unknown && size < 4) return Fail(eNublBadSize);
        unsigned char word[4];
        if (!ReadExact(word, 4, 0)) return NublGetError();
        type = Get32(word);
    }
    level->mFlags = (level->mFlags & ~(kNublClassBits | kNublHeaderWritten)) | bits;
    if (tag == kIffTagGEND.Value())
    {
        // GEND closes the group it stands in; an unknown size becomes the distance.
        NublLevel* owner = level->mParent;
        const int64_t distance = mPos - owner->mDataStart;
        if (Unknown(owner))
        {
            owner->mSize = distance;
            SetUnknown(owner, false);
        }
        else if (owner->mSize != distance)
            return Fail(eNublGendMismatch);
        level->mEnd = mPos;
        level->mTag = tag;
        level->mSize = 0;
        level->mFlags |= kNublHeaderRead;
        tagOut = vuIffTag(tag);
        sizeOut = 0;
        return eNublEnd;
    }
    if (tag == kIffTagPATH.Value()) return Fail(eNublPathChunk);
    level->mTag = tag;
    level->mSize = size;
    level->mType = type;
    level->mDone = group ? 4 : 0;
    level->mDataStart = group ? mPos - 4 : mPos;
    level->mPad = group ? 0 : std::max(level->mAlignMask, align - 1);  // the alignment mask of the data
    level->mFlags |= kNublHeaderRead;
    SetUnknown(level, unknown);
    tagOut = vuIffTag(tag);
    sizeOut = size;
    return group ? int(eNublGroup) : 0;
}

int NublStream::ScanForEndMarker()
{
    const int64_t rest = mHeaderBytes - 4;
    unsigned char word[4], tail[12];
    unsigned char expected[12] = {0};
    expected[mHeaderBytes == 8 ? 0 : 4] = 0x80;
    for (;;)
    {
        if (ReadRaw(word, 4) != 4) return Fail(eNublNoEndMarker);
        if (Get32(word) != kIffTagEOVC.Value()) continue;
        const int64_t got = ReadRaw(tail, rest);
        if (got == rest && std::memcmp(tail, expected, size_t(rest)) == 0) return 0;
        if (got <= 0) return Fail(eNublNoEndMarker);
        PutBackRaw(tail, got);
    }
}

int NublStream::EndReadChunk()
{
    NublLevel* level = mLevel;
    if (!(level->mFlags & kNublHeaderRead) || !level->mTag) return 0;
    if (level->mTag == kIffTagGEND.Value()) return 0;
    int rc = 0;
    const bool group = level->mFlags & kNublGroupTag;
    if (Unknown(level))
    {
        const uint64_t kind = uint64_t(level->mSize) & 3;
        if (group || kind != 2)
            rc = Fail(eNublUnskippable);
        else if (!(rc = SkipForward(PadFor(level->mDone, level->mPad))))
            rc = ScanForEndMarker();
    }
    else
    {
        const int64_t left = level->mSize - level->mDone + (group ? 0 : PadFor(level->mSize, level->mPad));
        rc = SkipForward(left);
    }
    level->mTag = 0;
    level->mDone = 0;
    level->mFlags &= ~(kNublHeaderRead | kNublClassBits);
    SetUnknown(level, false);
    return rc;
}

int64_t NublStream::Read(void* buffer, int64_t n)
{
    NublLevel* level = mLevel;
    if (n <= 0) return 0;
    const bool chunk = (level->mFlags & kNublHeaderRead) && level->mTag;
    if (chunk && !Unknown(level) && n > level->mSize - level->mDone)
    {
        n = level->mSize - level->mDone;
        NublSetError(eNublBeyondChunk);
        if (n <= 0) return 0;
    }
    const int before = NublGetError();
    const int64_t got = ReadRaw(buffer, n);
    if (chunk) level->mDone += got;
    if (got < n && NublGetError() == before && before != eNublIo)
        NublSetError(got == 0 ? eNublEndOfFile : (mTop.mFlags & kNublNoSeek) ? eNublShortPipeRead : eNublShortRead);
    return got;
}

const void* NublStream::ReadInPlace(int64_t n)
{
    if (n < 0 || (mLength >= 0 && !(mTop.mFlags & kNublNoSeek) && n > mLength - mPos))
        return Fail(eNublBadSize), nullptr;
    unsigned char* block = Scratch(std::max<int64_t>(n, 1));
    if (ReadRaw(block, n) != n) return Fail(eNublBadSize), nullptr;
    NublLevel* level = mLevel;
    if ((level->mFlags & kNublHeaderRead) && level->mTag) level->mDone += n;
    return block;
}

const void* NublStream::ReadChunkData(int64_t n)
{
    NublLevel* level = mLevel;
    if (n < 0 ||
        ((level->mFlags & kNublHeaderRead) && level->mTag && !Unknown(level) && n > level->mSize - level->mDone))
        return Fail(eNublBadSize), nullptr;
    return ReadInPlace(n);
}

int64_t NublStream::PutBack(const void* bytes, int64_t n)
{
    NublLevel* level = mLevel;
    if (n > level->mDone) return Fail(eNublBeyondChunk), 0;
    const int64_t back = PutBackRaw(bytes, n);
    level->mDone -= back;
    return back;
}

void* NublStream::ReadChunk(vuIffTag& tagOut, int64_t& sizeOut, bool alloc)
{
    if (mLevel == &mTop) return Fail(eNublTopLevelRead), nullptr;
    vuIffTag tag;
    int64_t size = 0;
    const int code = ReadChunkHeader(tag, size);
    tagOut = tag;
    sizeOut = size;
    if (code != 0) return nullptr;
    NublLevel* level = mLevel;
    if (Unknown(level)) return Fail(eNublBadSize), nullptr;
    const int64_t n = level->mSize - level->mDone;
    // The size is checked against what the file still holds before any
    // block is taken; a stream of unknown length grows its block as data come.
    const bool knownLength = mLength >= 0 && !(mTop.mFlags & kNublNoSeek);
    if (n < 0 || (knownLength && n > mLength - mPos)) return Fail(eNublBadSize), nullptr;
    unsigned char* block = nullptr;
    int64_t capacity = knownLength ? n : std::min(n, kPipeReadStep);
    try
    {
        block = alloc ? static_cast<unsigned char*>(OzmMemAlloc(size_t(std::max<int64_t>(capacity, 1))))
                      : Scratch(std::max<int64_t>(capacity, 1));
    }
    catch (const std::bad_alloc&)
    {
        return Fail(eNublNoMemory), nullptr;
    }
    int64_t got = 0;
    while (got < n)
    {
        if (got == capacity)
        {
            const int64_t grown = std::min(n, capacity * 2);
            try
            {
                block = static_cast<unsigned char*>(OzmMemRealloc(block, size_t(grown)));
            }
            catch (const std::bad_alloc&)
            {
                if (alloc) OzmMemFree(block);
                return Fail(eNublNoMemory), nullptr;
            }
            if (!alloc)
            {
                mScratch = block;
                mScratchCapacity = grown;
            }
            capacity = grown;
        }
        const int64_t part = std::min(capacity, n) - got;
        const int64_t read = Read(block + got, part);
        got += read;
        if (read < part) break;
    }
    if (got < n || EndReadChunk() != 0)
    {
        if (alloc) OzmMemFree(block);
        return nullptr;
    }
    return block;
}

int NublStream::ReadGroupHeader(vuIffTag& tagOut, vuIffTag& typeOut)
{
    vuIffTag tag;
    int64_t size = 0;
    const int code = ReadChunkHeader(tag, size);
    tagOut = tag;
    if (code == 0) return Fail(eNublNotGroup);
    if (code == eNublEnd) return code;
    if (code == eNublEndOfFile && mLevel == &mTop)
    {
        NublClearError();
        return eNublEnd;
    }
    if (code != eNublGroup) return code;
    typeOut = vuIffTag(mLevel->mType);
    if (!PushLevel()) return eNublBadSize;
    return 0;
}

int NublStream::EndReadGroup()
{
    NublLevel* level = mLevel;
    if (level == &mTop)
    {
        level->mTag = 0;
        level->mFlags &= ~(kNublHeaderRead | kNublClassBits);
        return 0;
    }
    NublLevel* owner = level->mParent;
    int rc = 0;
    if (!Unknown(owner))
    {
        const int64_t end = owner->mDataStart + owner->mSize;
        if (end > mPos)
            rc = SkipForward(end - mPos);
        else if (end < mPos && !(mTop.mFlags & kNublNoSeek))
            rc = SeekTo(end);
    }
    else
    {
        // Walk the members until the group's GEND or the end of the file.
        for (;;)
        {
            vuIffTag tag, type;
            int64_t size = 0;
            const int code = ReadChunkHeader(tag, size);
            if (code == eNublEnd) break;
            if (code == eNublEndOfFile)
            {
                NublClearError();
                break;
            }
            if (code == 0)
                rc = EndReadChunk();
            else if (code == eNublGroup)
                rc = ReadGroupHeader(tag, type) ? NublGetError() : EndReadGroup();
            else
                rc = code;
            if (rc) break;
        }
        if (!rc)
        {
            unsigned char next[16];
            const int before = NublGetError();
            const int64_t got = ReadRaw(next, mHeaderBytes);
            if (got > 0 && !(got == mHeaderBytes && Get32(next) == kIffTagEOVC.Value())) PutBackRaw(next, got);
            NublSetError(before);
        }
    }
    PopLevel();
    owner->mTag = 0;
    owner->mDone = 0;
    owner->mFlags &= ~(kNublHeaderRead | kNublHeaderWritten | kNublClassBits);
    SetUnknown(owner, false);
    return rc;
}

// ---- chunks being written

bool NublStream::WriteHeader(uint32_t tag, uint64_t size)
{
    unsigned char bytes[16] = {0};
    Put32(bytes, tag);
    if (mHeaderBytes == 8)
        Put32(bytes + 4, uint32_t(size));
    else
        Put64(bytes + 8, size);
    return WriteRaw(bytes, mHeaderBytes) == mHeaderBytes;
}

int NublStream::BeginChunk(vuIffTag tagValue, int64_t size, bool unsized)
{
    NublLevel* level = mLevel;
    const uint32_t tag = tagValue.Value();
    if (level->mFlags & kNublHeaderWritten) return Fail(eNublChunkOpen);
    uint32_t bits = 0;
    int64_t align = 0;
    if (const int rc = Classify(tag, bits, align)) return Fail(rc);
    if ((bits & kNublGroupOrMarker) || tag == kIffTagEOVC.Value()) return Fail(eNublBadArgument);
    if (const int rc = CheckPlacement(tag, bits)) return Fail(rc);
    if (!unsized && size < 0) return Fail(eNublBadSize);
    if (!unsized && mHeaderBytes == 8 && size > 0x7FFFFFFF) return Fail(eNublBadSize);
    if (!unsized && level != &mTop && !Unknown(level->mParent))
    {
        const NublLevel* owner = level->mParent;
        const int64_t used = 4 + (mPos - level->mStart);
        if (size + mHeaderBytes > owner->mSize - used) return Fail(eNublBeyondChunk);
    }
    const int64_t value = unsized ? Placeholder() : size;
    if (!WriteHeader(tag, uint64_t(value))) return NublGetError();
    level->mTag = tag;
    level->mSize = value;
    level->mDone = 0;
    level->mDataStart = mPos;
    level->mPad = std::max(level->mAlignMask, align - 1);
    level->mFlags = (level->mFlags & ~(kNublClassBits | kNublHeaderRead)) | bits | kNublHeaderWritten;
    SetUnknown(level, unsized);
    return 0;
}

int64_t NublStream::Write(const void* bytes, int64_t n)
{
    NublLevel* level = mLevel;
    const bool chunk = level->mFlags & kNublHeaderWritten;
    if (chunk && !Unknown(level) && n > level->mSize - level->mDone) return Fail(eNublBeyondChunk), 0;
    const int64_t wrote = WriteRaw(bytes, n);
    if (chunk) level->mDone += wrote;
    return wrote;
}

int NublStream::EndChunkAt(NublLevel* level)
{
    static const unsigned char zeros[8] = {0};
    int rc = 0;
    const bool group = level->mFlags & kNublGroupTag;
    if (!Unknown(level))
    {
        if (level->mDone != level->mSize)
            rc = Fail(eNublBadSize);
        else if (!group && WriteRaw(zeros, PadFor(level->mDone, level->mPad)) < 0)
            rc = NublGetError();
    }
    else
    {
        if (!group) WriteRaw(zeros, PadFor(level->mDone, level->mPad));
        if (!(mTop.mFlags & kNublNoSeek))
        {
            // Patch the size field, then come back past the padding.
            const int64_t back = mPos;
            const int width = mHeaderBytes == 8 ? 4 : 8;
            unsigned char field[8];
            if (width == 4 && level->mDone > 0x7FFFFFFF)
                rc = Fail(eNublBadSize);
            else
            {
                if (width == 4)
                    Put32(field, uint32_t(level->mDone));
                else
                    Put64(field, uint64_t(level->mDone));
                if (!(rc = SeekTo(level->mDataStart - width)))
                {
                    if (WriteRaw(field, width) != width) rc = NublGetError();
                    const int back_rc = SeekTo(back);
                    if (!rc) rc = back_rc;
                }
            }
        }
        else if (!group)
        {
            unsigned char marker[16] = {0};
            Put32(marker, kIffTagEOVC.Value());
            marker[mHeaderBytes == 8 ? 4 : 8] = 0x80;
            if (WriteRaw(marker, mHeaderBytes) != mHeaderBytes) rc = NublGetError();
        }
    }
    level->mTag = 0;
    level->mDone = 0;
    level->mFlags &= ~(kNublHeaderWritten | kNublClassBits);
    SetUnknown(level, false);
    return rc;
}

int NublStream::EndChunk()
{
    if (!(mLevel->mFlags & kNublHeaderWritten)) return 0;
    return EndChunkAt(mLevel);
}

int NublStream::WriteChunk(vuIffTag tag, int64_t size, const void* bytes, bool unsized)
{
    if (const int rc = BeginChunk(tag, size, unsized)) return rc;
    int rc = 0;
    if (size > 0 && Write(bytes, size) != size) rc = NublGetError() ? NublGetError() : int(eNublIo);
    const int end = EndChunk();
    return rc ? rc : end;
}

void* NublStream::Reserve(int64_t n)
{
    if (n < 0) return Fail(eNublBadSize), nullptr;
    mReserved = n;
    return Scratch(n + 8);
}

int NublStream::Commit(int64_t n)
{
    if (n == 0) n = mReserved;
    if (n < 0 || n > mReserved + 8 || !mScratch) return Fail(eNublBadSize);
    return Write(mScratch, n) == n ? 0 : (NublGetError() ? NublGetError() : int(eNublIo));
}

void* NublStream::BeginChunkInPlace(vuIffTag tag, int64_t n)
{
    if ((mLevel->mFlags & kNublHeaderWritten) || mInPlaceSize >= 0) return Fail(eNublChunkOpen), nullptr;
    uint32_t bits = 0;
    int64_t align = 0;
    if (const int rc = Classify(tag.Value(), bits, align)) return Fail(rc), nullptr;
    if (const int rc = CheckPlacement(tag.Value(), bits)) return Fail(rc), nullptr;
    if (n < 0) return Fail(eNublBadSize), nullptr;
    mInPlaceTag = tag.Value();
    mInPlaceSize = n;
    return Scratch(n + 8);
}

int NublStream::EndChunkInPlace(int64_t n)
{
    if (mInPlaceSize < 0) return Fail(eNublBadArgument);
    if (n == 0) n = mInPlaceSize;
    const int64_t reserved = mInPlaceSize;
    mInPlaceSize = -1;
    if (n > reserved) return Fail(eNublBadSize);
    return WriteChunk(vuIffTag(mInPlaceTag), n, mScratch, false);
}

int NublStream::BeginGroup(vuIffTag tagValue, vuIffTag type)
{
    if (int32_t(type.Value()) < 0) return Fail(eNublNegativeType);
    NublLevel* level = mLevel;
    const uint32_t tag = tagValue.Value();
    if (level->mFlags & kNublHeaderWritten) return Fail(eNublChunkOpen);
    uint32_t bits = 0;
    int64_t align = 0;
    if (const int rc = Classify(tag, bits, align)) return Fail(rc);
    if (!(bits & kNublGroupTag)) return Fail(eNublBadArgument);
    if (const int rc = CheckPlacement(tag, bits)) return Fail(rc);
    if (!WriteHeader(tag, uint64_t(Placeholder()))) return NublGetError();
    unsigned char word[4];
    Put32(word, type.Value());
    if (WriteRaw(word, 4) != 4) return NublGetError();
    level->mTag = tag;
    level->mSize = Placeholder();
    level->mType = type.Value();
    level->mDone = 4;
    level->mDataStart = mPos - 4;
    level->mFlags = (level->mFlags & ~(kNublClassBits | kNublHeaderRead)) | bits | kNublHeaderWritten;
    SetUnknown(level, true);
    if (!PushLevel()) return eNublBadSize;
    return 0;
}

int NublStream::EndGroup()
{
    NublLevel* level = mLevel;
    if (level == &mTop || !(level->mParent->mFlags & kNublHeaderWritten)) return EndReadGroup();
    NublLevel* owner = level->mParent;
    int rc = 0;
    if (level->mFlags & kNublHeaderWritten) rc = EndChunkAt(level);
    if (!rc && (mTop.mFlags & kNublNoSeek) && Unknown(owner) && !WriteHeader(kIffTagGEND.Value(), 0))
        rc = NublGetError();
    PopLevel();
    const int end = EndChunkAt(owner);
    return rc ? rc : end;
}

char* NublStream::ReadLine(char* buffer, int n)
{
    if (!buffer || n < 2) return nullptr;
    NublLevel* level = mLevel;
    const bool chunk = (level->mFlags & kNublHeaderRead) && level->mTag;
    int count = 0;
    while (count < n - 1)
    {
        if (chunk && !Unknown(level) && level->mDone >= level->mSize) break;
        char c = 0;
        if ((chunk ? Read(&c, 1) : ReadRaw(&c, 1)) != 1) break;
        if (c == '\0') break;
        buffer[count++] = c;
        if (c == '\r' || c == '\n') break;
    }
    if (count == 0) return nullptr;
    buffer[count] = '\0';
    return buffer;
}

int NublStream::WriteString(const char* text)
{
    if (!text) return Fail(eNublBadArgument);
    const int64_t length = int64_t(strlen(text));
    if (mLevel->mFlags & kNublHeaderWritten) return Write(text, length + 1) == length + 1 ? 0 : NublGetError();
    return WriteRaw(text, length) == length ? 0 : NublGetError();
}
