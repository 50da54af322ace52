// The files the writer makes for a scene of every object kind, compared byte
// for byte with the files kept in tests/data/native/golden: a change to the
// writer's layout, or to what a load keeps, shows up here first. The scene
// is loaded from a kept ASCII file, the clock is pinned and the work folder
// has a fixed-length name whose random part is masked, so the bytes do not
// depend on the machine. When a change to the files is meant, run with
// OZM_GOLDEN_OUT=<folder> to get the new files there.

#include <gtest/gtest.h>
#include <stdlib.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include "fileio/exporter.h"
#include "fileio/importer.h"
#include "fileio/io_option_paths.h"
#include "fileio/io_settings.h"
#include "objects/manager.h"
#include "platform/clock.h"
#include "scenegraph/scene.h"

namespace {
const std::string kGoldenDir = std::string(OZM_TEST_DATA_DIR) + "/native/golden/";
constexpr const char* kFolderPattern = "/tmp/ozm-golden-XXXXXX";

std::string ReadAll(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

void WriteAll(const std::string& path, const std::string& bytes)
{
    std::ofstream(path, std::ios::binary) << bytes;
}

// The offset of the first byte where a and b differ, with a little context.
std::string FirstDifference(const std::string& a, const std::string& b)
{
    size_t at = 0;
    while (at < a.size() && at < b.size() && a[at] == b[at]) ++at;
    const size_t from = at < 40 ? 0 : at - 40;
    return "first difference at byte " + std::to_string(at) + " of " + std::to_string(a.size()) + "/" +
           std::to_string(b.size()) + ", written: ..." + a.substr(from, 80) + "..., kept: ..." + b.substr(from, 80) +
           "...";
}

class GoldenFiles : public ::testing::Test
{
protected:
    void SetUp() override
    {
        char pattern[32];
        std::snprintf(pattern, sizeof pattern, "%s", kFolderPattern);
        ASSERT_NE(mkdtemp(pattern), nullptr);
        mFolder = pattern;
        std::filesystem::copy_file(kGoldenDir + "every_kind_input.ozm", mFolder + "/every_kind_input.ozm");
        std::filesystem::copy_file(kGoldenDir + "beat.wav", mFolder + "/beat.wav");
        OzmPlatformCalendarTime pinned;
        pinned.year = 2024;
        pinned.month = 5;
        pinned.day = 6;
        pinned.hour = 7;
        pinned.minute = 8;
        pinned.second = 9;
        pinned.millisecond = 10;
        OzmPlatformPinClock(&pinned);
        mManager = OzmManager::Create();
        mScene = OzmScene::Create(mManager, "");
    }
    void TearDown() override
    {
        if (mManager) mManager->Destroy();
        OzmPlatformPinClock(nullptr);
        std::error_code ignored;
        std::filesystem::remove_all(mFolder, ignored);
    }

    bool Load()
    {
        OzmImporter* importer = OzmImporter::Create(mManager, "");
        const bool ok = importer->Initialize((mFolder + "/every_kind_input.ozm").c_str(), -1,
                                             OzmIOSettings::Create(mManager, "in")) &&
                        importer->Import(mScene);
        importer->Destroy();
        return ok;
    }

    // The file written in form (0 binary, 1 ASCII), the folder's random part
    // masked.
    std::string Save(int form, const std::string& name)
    {
        OzmIOSettings* settings = OzmIOSettings::Create(mManager, "out");
        settings->SetBoolProp(EXP_OZM_COMPRESS_ARRAYS, false);
        OzmExporter* exporter = OzmExporter::Create(mManager, "");
        const std::string path = mFolder + "/" + name;
        const bool ok = exporter->Initialize(path.c_str(), form, settings) && exporter->Export(mScene);
        exporter->Destroy();
        if (!ok) return std::string();
        std::string bytes = ReadAll(path);
        for (size_t at = bytes.find(mFolder); at != std::string::npos; at = bytes.find(mFolder, at + 1))
            bytes.replace(at + mFolder.size() - 6, 6, "XXXXXX");
        return bytes;
    }

    void Compare(int form, const std::string& name)
    {
        ASSERT_TRUE(Load());
        const std::string written = Save(form, name);
        ASSERT_FALSE(written.empty());
        if (const char* out = std::getenv("OZM_GOLDEN_OUT")) WriteAll(std::string(out) + "/" + name, written);
        const std::string kept = ReadAll(kGoldenDir + name);
        ASSERT_FALSE(kept.empty()) << "no kept file " << name;
        EXPECT_TRUE(written == kept) << name << ": " << FirstDifference(written, kept);
    }

    std::string mFolder;
    OzmManager* mManager = nullptr;
    OzmScene* mScene = nullptr;
};

TEST_F(GoldenFiles, BinaryFileIsUnchanged)
{
    Compare(0, "every_kind.bin.ozm");
}

TEST_F(GoldenFiles, AsciiFileIsUnchanged)
{
    Compare(1, "every_kind.ascii.ozm");
}
}  // namespace
