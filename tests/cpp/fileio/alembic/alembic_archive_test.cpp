// The archive object on its own: time samplings, opening rules and the
// channel queries before anything is mapped. Archives with content are
// made by tests/support/abc_writer.py in the Python tests.

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <fstream>
#include <limits>
#include <string>
#include <vector>

#include "fileio/alembic/abc_core.h"
#include "fileio/alembic/alembic_archive.h"
#include "objects/status.h"
#include "support/temp_folder.h"

namespace {
// The smallest whole archive: a root group whose top object has no
// properties and no children.
std::vector<unsigned char> EmptyArchive()
{
    // The result is 72 bytes: eight of header, the eight-byte root offset, the child count and six
    // eight-byte entries. Unfrozen and RootPastTheEnd each change a single byte of it by position,
    // so the layout must stay as it is.
    std::vector<unsigned char> bytes = {'O', 'g', 'a', 'w', 'a', 0xff, 0x00, 0x01};
    auto put = [&bytes](uint64_t v) {
        // Lowest byte first, so 16 becomes 0x10 followed by seven zeros.
        for (int i = 0; i < 8; ++i) bytes.push_back((unsigned char)(v >> (8 * i)));
    };
    // The top bit marks an entry as data. Entry 2 goes without it and is therefore a group, and
    // with offset zero an empty one.
    const uint64_t dataBit = uint64_t(1) << 63;
    put(16);  // the root group follows the header
    put(6);
    for (int i = 0; i < 6; ++i) put(i == 2 ? 0 : dataBit);  // empty data and an empty top object
    return bytes;
}

std::string Write(const TempFolder& folder, const char* name, const std::vector<unsigned char>& bytes)
{
    const std::string path = folder / name;
    // The stream is a temporary, so it is flushed and closed at the end of this statement, before
    // a test opens the path.
    std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()), bytes.size());
    return path;
}
}  // namespace

TEST(AlembicTimeSampling, SampleTimesAndNearestIndexPerKind)
{
    // The kind is left at its default, which has to be uniform. Sample 3 lies at 1.0 + 3 * 0.5 =
    // 2.5, and time 2.2 is 2.4 steps from the start, which rounds to 2. Times outside the range
    // clamp to the first or last of the 10 samples, and zero samples give index 0.
    OzmAbcTimeSampling uniform;
    uniform.mTimePerCycle = 0.5;
    uniform.mTimes = {1.0};
    EXPECT_DOUBLE_EQ(uniform.SampleTime(3), 2.5);
    EXPECT_EQ(uniform.NearIndex(2.2, 10), 2u);
    EXPECT_EQ(uniform.NearIndex(-5.0, 10), 0u);
    EXPECT_EQ(uniform.NearIndex(100.0, 10), 9u);
    EXPECT_EQ(uniform.NearIndex(1.0, 0), 0u);

    // Two samples per cycle: sample 3 is the second one of cycle 1, at 1.0 + 0.25 = 1.25. Time 1.2
    // lies between samples 2 and 3, at 1.0 and 1.25, and is closer to 3.
    OzmAbcTimeSampling cyclic;
    cyclic.mKind = OzmAbcTimeSampling::eCyclic;
    cyclic.mTimePerCycle = 1.0;
    cyclic.mTimes = {0.0, 0.25};
    EXPECT_DOUBLE_EQ(cyclic.SampleTime(3), 1.25);
    EXPECT_EQ(cyclic.NearIndex(1.2, 6), 3u);

    // Stored times are used directly, and the huge cycle length must not enter the results. Time
    // 1.4 is 0.6 from 2.0 but 0.9 from 0.5, hence index 2; time 1.0 is closer to 0.5, hence index
    // 1.
    OzmAbcTimeSampling acyclic;
    acyclic.mKind = OzmAbcTimeSampling::eAcyclic;
    acyclic.mTimePerCycle = std::numeric_limits<double>::max() / 32.0;
    acyclic.mTimes = {0.0, 0.5, 2.0};
    EXPECT_DOUBLE_EQ(acyclic.SampleTime(2), 2.0);
    // Beyond the stored times the last one holds.
    EXPECT_DOUBLE_EQ(acyclic.SampleTime(7), 2.0);
    EXPECT_EQ(acyclic.NearIndex(1.4, 3), 2u);
    EXPECT_EQ(acyclic.NearIndex(1.0, 3), 1u);
}

TEST(AlembicArchive, EmptyTopOpensWithNoSlotsAndNoChannels)
{
    TempFolder folder;
    const std::string path = Write(folder, "empty.abc", EmptyArchive());
    OzmAlembicArchive archive;
    ASSERT_TRUE(archive.Open(path.c_str()));
    EXPECT_EQ(archive.GetSlotCount(), 0);
    // Starting from -1 shows that a failed lookup writes 0 to the index.
    int index = -1;
    EXPECT_FALSE(archive.GetChannelIndex("/anything[P]", index));
    EXPECT_EQ(index, 0);
    EXPECT_EQ(archive.GetChannelCount(), 0u);
    OzmString name;
    EXPECT_FALSE(archive.GetChannelName(0, name));
    EXPECT_EQ(archive.GetChannelSampleCount(0), 0u);
}

TEST(AlembicArchive, SecondOpenOfAnotherFileIsRefused)
{
    TempFolder folder;
    const std::string one = Write(folder, "one.abc", EmptyArchive());
    const std::string two = Write(folder, "two.abc", EmptyArchive());
    OzmStatus status;
    OzmAlembicArchive archive(&status);
    ASSERT_TRUE(archive.Open(one.c_str()));
    // Opening the same path again succeeds, while another path fails and leaves the archive open.
    EXPECT_TRUE(archive.Open(one.c_str()));
    EXPECT_FALSE(archive.Open(two.c_str()));
    EXPECT_TRUE(archive.IsOpen());
}

struct OpenFailure
{
    const char* mName;
    std::vector<unsigned char> mBytes;
    const char* mText;
};

class AlembicOpenFailure : public testing::TestWithParam<OpenFailure>
{};

// A failed open must leave the archive closed and report the format in parentheses. That part
// follows from the leading bytes, so a damaged archive that still starts with its magic is
// reported as Ogawa, not Unknown.
TEST_P(AlembicOpenFailure, NamesWhatTheFileLookedLike)
{
    TempFolder folder;
    const std::string path = Write(folder, "bad.abc", GetParam().mBytes);
    OzmStatus status;
    OzmAlembicArchive archive(&status);
    EXPECT_FALSE(archive.Open(path.c_str()));
    EXPECT_FALSE(archive.IsOpen());
    EXPECT_STREQ(status.GetErrorString(), GetParam().mText);
}

// Byte 5 is the 0xff right after the five letters. Clearing it leaves the magic readable but marks
// the archive as not completely written.
std::vector<unsigned char> Unfrozen()
{
    std::vector<unsigned char> bytes = EmptyArchive();
    bytes[5] = 0;
    return bytes;
}

// Byte 8 is the low byte of the root offset, which goes from 16 to 240, beyond the 72 bytes of the
// file.
std::vector<unsigned char> RootPastTheEnd()
{
    std::vector<unsigned char> bytes = EmptyArchive();
    bytes[8] = 0xf0;
    return bytes;
}

// The names passed first become part of the test names, where GoogleTest accepts only letters,
// digits and underscores and needs each to be unique. The empty list produces a file of zero
// bytes.
INSTANTIATE_TEST_SUITE_P(
    Files, AlembicOpenFailure,
    testing::Values(OpenFailure{"hdf5",
                                {0x89, 'H', 'D', 'F', '\r', '\n', 0x1a, '\n', 0, 0, 0, 0},
                                "Invalid or unsupported Alembic archive (HDF5)"},
                    OpenFailure{"text", {'h', 'e', 'l', 'l', 'o'}, "Invalid or unsupported Alembic archive (Unknown)"},
                    OpenFailure{"empty", {}, "Invalid or unsupported Alembic archive (Unknown)"},
                    OpenFailure{"unfrozen", Unfrozen(), "Invalid or unsupported Alembic archive (Ogawa)"},
                    OpenFailure{"root_past_end", RootPastTheEnd(), "Invalid or unsupported Alembic archive (Ogawa)"}),
    [](const testing::TestParamInfo<OpenFailure>& param) { return std::string(param.param.mName); });
