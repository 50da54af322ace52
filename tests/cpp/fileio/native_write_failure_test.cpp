// A save whose stream stops taking bytes fails the write itself, for every
// writer, even when the whole file would have fitted in the codec's write
// buffer: the failure must not wait for the file to be closed, nor be lost.

#include <gtest/gtest.h>

#include <string>

#include "cpp/fileio/native_file_fixture.h"
#include "support/memory_user_stream.h"

using namespace native_test;

namespace {

// Writes the world's scene of that kind into stream: whether Write and
// FileClose each succeeded.
std::pair<bool, bool> WriteToStream(World& world, FileKind kind, OzmTestMemoryStream& stream, OzmStatus& status)
{
    auto run = [&](auto& writer) {
        if (!writer.FileCreate(&stream, nullptr)) return std::make_pair(false, false);
        const bool written = writer.Write(world.scene);
        return std::make_pair(written, writer.FileClose());
    };
    const bool ascii = kind == FileKind::eV6Ascii || kind == FileKind::eV7Ascii;
    if (kind == FileKind::eV6Binary || kind == FileKind::eV6Ascii)
    {
        OzmWriterOzm6 writer(*world.manager, nullptr, ascii ? OzmWriterOzm6::eASCII : OzmWriterOzm6::eBinary,
                             ascii ? 4 : 3, status);
        return run(writer);
    }
    OzmWriterOzm7 writer(*world.manager, nullptr, ascii ? OzmWriterOzm7::eASCII : OzmWriterOzm7::eBinary, 0, status);
    return run(writer);
}

class NativeWriteFailure : public testing::TestWithParam<FileKind>
{};

TEST_P(NativeWriteFailure, AStreamThatStopsTakingBytesFailsTheWrite)
{
    World world;
    for (const char* name : {"a", "b", "c"}) world.AddNode(name);
    OzmStatus status;
    OzmTestMemoryStream whole;
    const auto [written, closed] = WriteToStream(world, GetParam(), whole, status);
    ASSERT_TRUE(written && closed) << status.GetErrorString();
    // Small enough to sit in the write buffer until the end.
    ASSERT_LT(whole.data.size(), size_t(64 * 1024));

    OzmTestMemoryStream cut("", whole.data.size() / 2);
    const auto [cutWritten, cutClosed] = WriteToStream(world, GetParam(), cut, status);
    EXPECT_FALSE(cutWritten);
    EXPECT_FALSE(cutWritten && cutClosed);
    EXPECT_TRUE(status.Error());
    EXPECT_LE(cut.data.size(), whole.data.size() / 2);
}

INSTANTIATE_TEST_SUITE_P(Writers, NativeWriteFailure,
                         testing::Values(FileKind::eV6Binary, FileKind::eV6Ascii, FileKind::eV7Binary,
                                         FileKind::eV7Ascii),
                         [](const testing::TestParamInfo<FileKind>& param) { return FileKindName(param.param); });

}  // namespace
