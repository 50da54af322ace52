/*
 * Checks that a mapped file reads as the file's bytes, whether it was opened by path or from an
 * open handle, and after ranges of it were given back. Contents come from Pattern, and Mapped
 * copies the whole mapping into a string for comparison. A failed Open must leave the object
 * empty, with no trace of the mapping it held.
 */
#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <unistd.h>

#include "platform/mapped_file.h"
#include "support/temp_folder.h"

namespace {
// Byte i is (i * 131 + i / 4096) mod 256. The first term alone repeats every 256 bytes, so blocks
// of 4096 would look alike; the second shifts each block by one (byte 0 is 0, byte 4096 is 1), so
// a misplaced page shows.
std::string Pattern(size_t size)
{
    std::string bytes(size, 0);
    for (size_t i = 0; i < size; ++i) bytes[i] = char((i * 131 + i / 4096) & 0xFF);
    return bytes;
}

std::string Mapped(const OzmPlatformMappedFile& file)
{
    return std::string(reinterpret_cast<const char*>(file.Data()), file.Size());
}
}  // namespace

TEST(PlatformMappedFile, MapsAFileByNameOrOpenWhateverItsPosition)
{
    TempFolder folder;
    const std::string path = folder / "file.bin", empty = folder / "empty.bin";
    const std::string bytes = Pattern(3 * 4096 + 17);
    ASSERT_TRUE(WriteBytes(path, bytes));
    ASSERT_TRUE(WriteBytes(empty, ""));

    OzmPlatformMappedFile byName;
    ASSERT_TRUE(byName.Open(path.c_str()));
    EXPECT_EQ(Mapped(byName), bytes);

    std::FILE* open = std::fopen(path.c_str(), "rb");
    ASSERT_NE(open, nullptr);
    ASSERT_EQ(std::fseek(open, 5000, SEEK_SET), 0);
    OzmPlatformMappedFile byFile;
    const bool mapped = byFile.Open(open);
    std::fclose(open);  // the mapping outlives the handle
    // Asserted only after fclose, so a failed mapping does not leak the handle.
    ASSERT_TRUE(mapped);
    EXPECT_EQ(Mapped(byFile), bytes);

    // Nothing to map: the mapping held before goes too.
    EXPECT_FALSE(byName.Open(empty.c_str()));
    EXPECT_EQ(byName.Data(), nullptr);
    EXPECT_EQ(byName.Size(), 0u);
    // The cast picks the overload that takes a FILE*; a bare nullptr would fit the path overload
    // as well.
    EXPECT_FALSE(byFile.Open(static_cast<std::FILE*>(nullptr)));
    EXPECT_EQ(byFile.Data(), nullptr);
    EXPECT_FALSE(byFile.Open((folder / "missing.bin").c_str()));
    EXPECT_FALSE(byFile.Open(folder.Path().c_str()));
}

// Pages given back are the file's again when read: whatever the range,
// aligned or not, inside the file or past its end.
TEST(PlatformMappedFile, PagesGivenBackReadAsTheFile)
{
    TempFolder folder;
    const std::string path = folder / "file.bin";
    const size_t page = size_t(::sysconf(_SC_PAGESIZE));
    const std::string bytes = Pattern(8 * page + 100);
    ASSERT_TRUE(WriteBytes(path, bytes));
    OzmPlatformMappedFile file;
    ASSERT_TRUE(file.Open(path.c_str()));
    ASSERT_EQ(Mapped(file), bytes);
    const size_t ranges[][2] = {{0, page},         {1, 3 * page - 1}, {2 * page, 2 * page}, {5 * page, 1000 * page},
                                {3 * page + 7, 2}, {0, bytes.size()}};
    for (const auto& range : ranges)
    {
        // One mapping serves the whole loop, so later ranges overlap pages already given back and
        // read again.
        file.Release(range[0], range[1]);
        EXPECT_EQ(Mapped(file), bytes) << range[0] << ".." << range[1];
    }
    OzmPlatformMappedFile closed;
    closed.Release(0, page);  // nothing mapped: nothing to do
    EXPECT_EQ(closed.Data(), nullptr);
}
