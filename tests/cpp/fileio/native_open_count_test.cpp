// Importing a native file opens it once: the header that picks the version's
// reader is read from the file that reader then goes on to read, in every
// version, form and record width, by full or relative name.

#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdint>
#include <string>

#include "fileio/importer.h"
#include "fileio/native/v5/writer_ozm5.h"
#include "fileio/native/v6/writer_ozm6.h"
#include "fileio/native/v7/writer_ozm7.h"
#include "native_file_fixture.h"
#include "native_version_save.h"
#include "platform/file_system.h"
#include "support/temp_folder.h"

namespace {
using native_test::World;

struct Case
{
    const char* name;
    int version;  // the writer's: 5, 6 or 7
    int mode;     // the writer's binary, ASCII or encrypted
    const char* exportVersion;
    bool relativeName;
};

// Runs in folder for the relative names, back where it was after.
class WorkFolder
{
public:
    explicit WorkFolder(const std::string& folder)
    {
        mSaved = getcwd(mHere, sizeof mHere) != nullptr;
        mMoved = mSaved && chdir(folder.c_str()) == 0;
    }
    ~WorkFolder()
    {
        if (mMoved)
        {
            EXPECT_EQ(chdir(mHere), 0);
        }
    }
    bool Moved() const { return mMoved; }

private:
    char mHere[4096];
    bool mSaved = false;
    bool mMoved = false;
};

class NativeOpenCount : public ::testing::TestWithParam<Case>
{};

TEST_P(NativeOpenCount, ImportOpensTheFileOnceAndTheVersionsReaderReadsIt)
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

    WorkFolder work(folder.Path());
    if (c.relativeName)
    {
        ASSERT_TRUE(work.Moved());
    }
    const std::string name = c.relativeName ? std::string("scene.ozm") : path;
    World target;
    OzmImporter* importer = OzmImporter::Create(target.manager, "");
    const uint64_t before = OzmPlatformFileOpenCount();
    const bool imported = importer->Initialize(name.c_str(), -1) && importer->Import(target.scene);
    const uint64_t opens = OzmPlatformFileOpenCount() - before;
    int major = 0, minor = 0, revision = 0;
    importer->GetFileVersion(major, minor, revision);
    const std::string error = importer->GetStatus().GetErrorString();
    importer->Destroy();

    ASSERT_TRUE(imported) << error;
    EXPECT_EQ(opens, 1u);
    EXPECT_NE(target.Node("marker"), nullptr);
    // The reader of the file's own version read it.
    EXPECT_EQ(major, c.version);
}

const Case kCases[] = {
    {"V5", 5, 0, "", false},
    {"V5Relative", 5, 0, "", true},
    {"V6Binary", 6, OzmWriterOzm6::eBinary, "", false},
    {"V6Ascii", 6, OzmWriterOzm6::eASCII, "", false},
    {"V6Encrypted", 6, OzmWriterOzm6::eEncrypted, "", false},
    {"V6Relative", 6, OzmWriterOzm6::eBinary, "", true},
    // 7700: 64-bit record headers, found at the first try.
    {"V7Binary", 7, OzmWriterOzm7::eBinary, "", false},
    {"V7Ascii", 7, OzmWriterOzm7::eASCII, "", false},
    {"V7Encrypted", 7, OzmWriterOzm7::eEncrypted, "", false},
    // 7400: 32-bit record headers, found at the second.
    {"V7Binary7400", 7, OzmWriterOzm7::eBinary, "OZM201400", false},
    {"V7Relative", 7, OzmWriterOzm7::eBinary, "", true},
};

std::string CaseName(const ::testing::TestParamInfo<Case>& param)
{
    return param.param.name;
}

INSTANTIATE_TEST_SUITE_P(Files, NativeOpenCount, ::testing::ValuesIn(kCases), CaseName);
}  // namespace
