// Special names of IFF streams: off by default (plain paths, no process,
// no blocking on FIFOs), and working once the program turns them on.

#include <chrono>
#include <cstdlib>
#include <fcntl.h>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>

#include "components/iff/vu_iff_file.h"
#include "cpp/components/iff_test_util.h"

namespace {

const vuIffTag kCach('C', 'A', 'C', 'H');

// Puts stand-in "compress" and "zcat" programs first on PATH: each leaves a
// marker when run, and they keep the compressed format's two-byte
// signature so the reader's detection is exercised.
class IffFilterPrograms
{
public:
    explicit IffFilterPrograms(const IffScratch& scratch) : mScratch(scratch)
    {
        mkdir(scratch.Path("bin").c_str(), 0755);
        Script("compress", "printf '\\037\\235'; cat");
        Script("zcat", "tail -c +3");
        const char* path = getenv("PATH");
        mOldPath = path ? path : "";
        setenv("PATH", (scratch.Path("bin") + ":" + mOldPath).c_str(), 1);
    }
    ~IffFilterPrograms() { setenv("PATH", mOldPath.c_str(), 1); }
    bool Ran(const char* name) const { return IffScratch::Exists(mScratch.Path(std::string(name) + ".ran")); }

private:
    void Script(const char* name, const char* body)
    {
        const std::string path = mScratch.Path("bin/" + std::string(name));
        mScratch.Write("bin/" + std::string(name),
                       "#!/bin/sh\ntouch '" + mScratch.Path(std::string(name) + ".ran") + "'\n" + body + "\n");
        chmod(path.c_str(), 0755);
    }
    const IffScratch& mScratch;
    std::string mOldPath;
};

void WriteSmallCache(vuIffFile& file)
{
    ASSERT_EQ(file.BeginGroup(kIffTagFOR4, kCach), 0);
    ASSERT_EQ(file.WriteChunk(kIffTagDATA, 5, "hello"), 0);
    ASSERT_EQ(file.BeginChunkUnsized(kIffTagNAME), 0);
    ASSERT_EQ(file.WriteString("abc"), 0);
    ASSERT_EQ(file.EndChunk(), 0);
    ASSERT_EQ(file.EndGroup(), 0);
}

TEST(IffSpecialNames, OffByDefault)
{
    EXPECT_FALSE(NublCommandPipesEnabled());
    EXPECT_FALSE(NublSpecialStreamsEnabled());
}

TEST(IffSpecialNames, WhileOffNoNameStartsAProcess)
{
    IffSwitches off(false, false);
    IffScratch scratch;
    IffFilterPrograms programs(scratch);
    const std::string marker = scratch.Path("marker");
    char here[4096];
    ASSERT_NE(getcwd(here, sizeof here), nullptr);
    ASSERT_EQ(chdir(scratch.Path("").c_str()), 0);
    // Names a command would run from: read they are missing files, written
    // they are files of that very name.
    for (const std::string& name :
         {"pipe:touch " + marker, "|touch " + marker, std::string("pipe:echo hi"), std::string("|echo hi")})
    {
        vuIffFile4 reader;
        EXPECT_FALSE(reader.Open(name.c_str(), "r")) << name;
        EXPECT_EQ(NublGetError(), eNublIo);
    }
    vuIffFile4 writer;
    for (const char* named : {"pipe:touch marker", "|touch marker"})
    {
        ASSERT_TRUE(writer.Open(named, "w")) << named;
        WriteSmallCache(writer);
        EXPECT_EQ(writer.Close(), 0);
        EXPECT_TRUE(IffScratch::Exists(scratch.Path(named)));
    }
    // ':' never splits a name: a folder "run:1" is a real folder.
    mkdir(scratch.Path("run:1").c_str(), 0755);
    const std::string colon = scratch.Path("run:1/x.mc");
    ASSERT_TRUE(writer.Open(colon.c_str(), "w"));
    WriteSmallCache(writer);
    EXPECT_EQ(writer.Close(), 0);
    ASSERT_TRUE(writer.Open(colon.c_str(), "r"));
    EXPECT_EQ(IffWalk(writer), "FOR4.CACH{DATA:5,NAME:4}");
    EXPECT_EQ(writer.Close(), 0);
    // a.Z is written as it is; a file starting 1F 9D is refused with 40.
    const std::string z = scratch.Path("a.Z");
    ASSERT_TRUE(writer.Open(z.c_str(), "w"));
    WriteSmallCache(writer);
    EXPECT_EQ(writer.Close(), 0);
    EXPECT_EQ(IffScratch::Read(z).substr(0, 4), "FOR4");
    const std::string packed = scratch.Write("packed", std::string("\x1F\x9D", 2) + Head("FOR4", 4) + "CACH");
    EXPECT_FALSE(writer.Open(packed.c_str(), "r"));
    EXPECT_EQ(NublGetError(), eNublIo);
    EXPECT_FALSE(IffScratch::Exists(marker));
    EXPECT_FALSE(programs.Ran("compress"));
    EXPECT_FALSE(programs.Ran("zcat"));
    // Standard-stream and descriptor names are plain files too.
    EXPECT_FALSE(writer.Open("fd:0", "r"));
    EXPECT_FALSE(writer.Open("stdin", "r"));
    EXPECT_EQ(chdir(here), 0);
}

TEST(IffSpecialNames, WhileOffFifosAndDevicesGiveElevenAtOnce)
{
    IffSwitches off(false, false);
    IffScratch scratch;
    const std::string fifo = scratch.Path("fifo");
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    const auto start = std::chrono::steady_clock::now();
    for (const char* mode : {"r", "w"})
    {
        vuIffFile4 file;
        EXPECT_FALSE(file.Open(fifo.c_str(), mode)) << mode;
        EXPECT_EQ(NublGetError(), eNublNotAFile) << mode;
    }
    vuIffFile4 device;
    EXPECT_FALSE(device.Open("/dev/null", "w"));
    EXPECT_EQ(NublGetError(), eNublNotAFile);
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(5));
}

TEST(IffSpecialNames, CommandPipesCarryACacheThroughAChild)
{
    IffSwitches on(true, false);
    IffScratch scratch;
    const std::string target = scratch.Path("piped.iff");
    vuIffFile4 file;
    // Through a child: cat writes what the stream sends it.
    ASSERT_TRUE(file.Open(("pipe:cat > '" + target + "'").c_str(), "w"));
    WriteSmallCache(file);
    EXPECT_EQ(file.Close(), 0);
    // Sizes could not be patched: placeholders, EOVC and GEND stand in.
    const std::string bytes = IffScratch::Read(target);
    EXPECT_EQ(bytes, Head("FOR4", 0x80000002u) + "CACH" + Head("DATA", 5) + "hello" + std::string(3, '\0') +
                         Head("NAME", 0x80000002u) + std::string("abc\0", 4) + "EOVC" + Be32(0x80000000u) +
                         Head("GEND", 0));
    for (const std::string& name : {"pipe:cat " + target, "|cat " + target, target})
    {
        ASSERT_TRUE(file.Open(name.c_str(), "r")) << name;
        EXPECT_EQ(IffWalk(file), "FOR4.CACH{DATA:5,NAME:2147483650}") << name;
        EXPECT_EQ(file.Close(), 0);
    }
    // Seeking on a pipe: forward only, never from the end.
    ASSERT_TRUE(file.Open(("pipe:cat " + target).c_str(), "r"));
    EXPECT_EQ(file.Seek(4, 0), 0);
    EXPECT_EQ(file.Seek(0, 0), eNublBackwardSeek);
    EXPECT_EQ(file.Seek(0, 2), eNublUnknownLength);
    EXPECT_EQ(file.Close(), 0);
    // "w+" writes through a lock file, so sizes are patched before the
    // bytes go down the pipe.
    ASSERT_TRUE(file.Open(("pipe:cat > '" + target + "'").c_str(), "w+"));
    WriteSmallCache(file);
    EXPECT_EQ(file.Close(), 0);
    EXPECT_EQ(IffScratch::Read(target), Head("FOR4", 4 + 16 + 12) + "CACH" + Head("DATA", 5) + "hello" +
                                            std::string(3, '\0') + Head("NAME", 4) + std::string("abc\0", 4));
    // A driver program found in the current folder reads the file; a
    // prefix naming no driver leaves the rest of the name as the path.
    char here[4096];
    ASSERT_NE(getcwd(here, sizeof here), nullptr);
    ASSERT_EQ(chdir(scratch.Path("").c_str()), 0);
    scratch.Write("drv", "#!/bin/sh\ntouch drv.ran\ncat \"$2\"\n");
    chmod(scratch.Path("drv").c_str(), 0755);
    for (const std::string& name : {"drv:" + target, "nodriver:" + target})
    {
        ASSERT_TRUE(file.Open(name.c_str(), "r")) << name;
        EXPECT_EQ(IffWalk(file), "FOR4.CACH{DATA:5,NAME:4}") << name;
        EXPECT_EQ(file.Close(), 0);
    }
    EXPECT_TRUE(IffScratch::Exists(scratch.Path("drv.ran")));
    EXPECT_EQ(chdir(here), 0);
    // A reader that goes away fails the writes with 40; the process lives on.
    ASSERT_TRUE(file.Open("pipe:true", "w"));
    ASSERT_EQ(file.BeginGroup(kIffTagFOR4, kCach), 0);
    const std::string big(size_t(1) << 20, 'b');
    EXPECT_EQ(file.WriteChunk(kIffTagDATA, int64_t(big.size()), big.data()), eNublIo);
    EXPECT_EQ(file.Close(), -1);
    // A command that cannot start fails with 40.
    EXPECT_FALSE(file.Open("pipe:/nonexistent/program", "r"));
    EXPECT_EQ(NublGetError(), eNublIo);
}

TEST(IffSpecialNames, CompressedFilesRunThroughTheFilters)
{
    IffSwitches on(true, false);
    IffScratch scratch;
    IffFilterPrograms programs(scratch);
    const std::string z = scratch.Path("cache.Z");
    vuIffFile4 file;
    ASSERT_TRUE(file.Open(z.c_str(), "w"));
    WriteSmallCache(file);
    EXPECT_EQ(file.Close(), 0);
    EXPECT_TRUE(programs.Ran("compress"));
    EXPECT_EQ(IffScratch::Read(z).substr(0, 6), std::string("\x1F\x9D", 2) + "FOR4");
    ASSERT_TRUE(file.Open(z.c_str(), "r"));
    EXPECT_EQ(IffWalk(file), "FOR4.CACH{DATA:5,NAME:2147483650}");
    EXPECT_EQ(file.Close(), 0);  // waits for the child
    EXPECT_TRUE(programs.Ran("zcat"));
    // a.Zip is no compressed name.
    const std::string zip = scratch.Path("a.Zip");
    ASSERT_TRUE(file.Open(zip.c_str(), "w"));
    WriteSmallCache(file);
    EXPECT_EQ(file.Close(), 0);
    EXPECT_EQ(IffScratch::Read(zip).substr(0, 4), "FOR4");
}

TEST(IffSpecialNames, SpecialStreamsReadAFifo)
{
    IffSwitches on(false, true);
    IffScratch scratch;
    const std::string fifo = scratch.Path("fifo");
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    const std::string bytes = Head("FOR4", 16) + "CACH" + Head("DATA", 4) + "abcd";
    std::thread writer([&] {
        // Close-on-exec: a filter child started meanwhile must not hold the
        // write end open, or the reader never sees the end of the data.
        const int fd = open(fifo.c_str(), O_WRONLY | O_CLOEXEC);
        if (fd >= 0)
        {
            (void)!write(fd, bytes.data(), bytes.size());
            close(fd);
        }
    });
    vuIffFile4 file;
    const bool opened = file.Open(fifo.c_str(), "r");
    if (opened)
    {
        EXPECT_EQ(IffWalk(file), "FOR4.CACH{DATA:4}");
        EXPECT_EQ(file.Close(), 0);
    }
    writer.join();
    EXPECT_TRUE(opened);
}

}  // namespace

namespace {

TEST(IffSpecialNames, CompressedFifoIsFedToItsFilterByACopyThread)
{
    IffSwitches on(true, true);
    IffScratch scratch;
    IffFilterPrograms programs(scratch);
    const std::string fifo = scratch.Path("fifo.Z");
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    const std::string bytes =
        std::string("\x1F\x9D", 2) + Head("FOR4", 20) + "CACH" + Head("DATA", 5) + "hello" + std::string(3, '\0');
    std::thread writer([&] {
        // Close-on-exec: a filter child started meanwhile must not hold the
        // write end open, or the reader never sees the end of the data.
        const int fd = open(fifo.c_str(), O_WRONLY | O_CLOEXEC);
        if (fd >= 0)
        {
            (void)!write(fd, bytes.data(), bytes.size());
            close(fd);
        }
    });
    vuIffFile4 file;
    const bool opened = file.Open(fifo.c_str(), "r");
    if (opened)
    {
        EXPECT_EQ(IffWalk(file), "FOR4.CACH{DATA:5}");
        EXPECT_EQ(file.Close(), 0);
    }
    writer.join();
    EXPECT_TRUE(opened);
    EXPECT_TRUE(programs.Ran("zcat"));
}

}  // namespace
