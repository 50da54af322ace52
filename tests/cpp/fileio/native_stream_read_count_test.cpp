// Importing a native file from an application's stream reads the stream's
// header once: the bytes read to pick the version's reader are the ones
// that reader goes on with, in every version, form and record width.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>

#include "base/user_stream.h"
#include "fileio/importer.h"
#include "fileio/io_plugin_registry.h"
#include "native_file_fixture.h"
#include "native_version_save.h"
#include "support/temp_folder.h"

namespace {
using native_test::World;

// The binary header (magic and version), and as many bytes of a text one.
constexpr size_t kHeaderBytes = 27;

// A stream over a file's bytes in memory that counts the reads touching its
// header and the seeks to its end (each a measure of its size).
class CountingStream : public OzmUserStream
{
public:
    explicit CountingStream(std::string bytes) : mBytes(std::move(bytes)) {}

    EState GetState() override { return mOpen ? eOpen : eClosed; }
    bool Open(void*) override
    {
        mOpen = true;
        return true;
    }
    bool Close() override
    {
        mOpen = false;
        return true;
    }
    bool Discard() override { return true; }
    size_t Write(const void*, size_t) override { return 0; }
    size_t Read(void* buffer, size_t size) override
    {
        const size_t at = std::min(mPosition, mBytes.size());
        const size_t taken = std::min(size, mBytes.size() - at);
        if (size > 0 && at < kHeaderBytes) ++headerReads;
        if (taken) std::memcpy(buffer, mBytes.data() + at, taken);
        mPosition = at + taken;
        return taken;
    }
    int GetReaderID() const override { return readerId; }
    int GetWriterID() const override { return -1; }
    int Seek(const OzmInt64& offset, const int& origin) override
    {
        const OzmInt64 base = origin == SEEK_SET   ? 0
                              : origin == SEEK_CUR ? OzmInt64(mPosition)
                                                   : OzmInt64(mBytes.size());
        if (base + offset < 0) return -1;
        if (origin == SEEK_END) ++endSeeks;
        mPosition = size_t(base + offset);
        return 0;
    }
    OzmInt64 GetPosition() const override { return OzmInt64(mPosition); }
    void SetPosition(OzmInt64 position) override { mPosition = size_t(position); }
    int GetError() const override { return 0; }
    void ClearError() override {}

    int readerId = -1;
    int headerReads = 0;
    int endSeeks = 0;

private:
    std::string mBytes;
    size_t mPosition = 0;
    bool mOpen = false;
};

struct Case
{
    const char* name;
    int version;  // the writer's: 5, 6 or 7
    int mode;     // the writer's binary, ASCII or encrypted
    const char* exportVersion;
};

class NativeStreamReadCount : public ::testing::TestWithParam<Case>
{};

TEST_P(NativeStreamReadCount, ImportReadsTheHeaderOnceAndTheVersionsReaderReadsIt)
{
    const Case& c = GetParam();
    TempFolder folder;
    const std::string path = folder / "scene.ozm";
    {
        World source;
        source.AddNode("marker");
        OzmStatus status;
        ASSERT_TRUE(native_test::SaveInVersion(source, path, c.version, c.mode, c.exportVersion, status))
            << status.GetErrorString();
    }
    std::ifstream file(path, std::ios::binary);
    CountingStream stream{std::string(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>())};

    World target;
    stream.readerId = OzmIOPluginRegistry::Of(target.manager)->FindReaderIDByExtension("ozm");
    ASSERT_GE(stream.readerId, 0);
    OzmImporter* importer = OzmImporter::Create(target.manager, "");
    const bool imported = importer->Initialize(&stream, nullptr, -1) && importer->Import(target.scene);
    int major = 0, minor = 0, revision = 0;
    importer->GetFileVersion(major, minor, revision);
    const std::string error = importer->GetStatus().GetErrorString();
    importer->Destroy();

    ASSERT_TRUE(imported) << error;
    EXPECT_EQ(stream.headerReads, 1);
    EXPECT_EQ(stream.endSeeks, 1);
    EXPECT_NE(target.Node("marker"), nullptr);
    // The reader of the stream's own version read it.
    EXPECT_EQ(major, c.version);
}

const Case kCases[] = {
    {"V5", 5, 0, ""},
    {"V6Binary", 6, OzmWriterOzm6::eBinary, ""},
    {"V6Ascii", 6, OzmWriterOzm6::eASCII, ""},
    {"V6Encrypted", 6, OzmWriterOzm6::eEncrypted, ""},
    // 7700: 64-bit record headers, found at the first try.
    {"V7Binary", 7, OzmWriterOzm7::eBinary, ""},
    {"V7Ascii", 7, OzmWriterOzm7::eASCII, ""},
    {"V7Encrypted", 7, OzmWriterOzm7::eEncrypted, ""},
    // 7400: 32-bit record headers, found at the second.
    {"V7Binary7400", 7, OzmWriterOzm7::eBinary, "OZM201400"},
};

std::string CaseName(const ::testing::TestParamInfo<Case>& param)
{
    return param.param.name;
}

INSTANTIATE_TEST_SUITE_P(Streams, NativeStreamReadCount, ::testing::ValuesIn(kCases), CaseName);
}  // namespace
