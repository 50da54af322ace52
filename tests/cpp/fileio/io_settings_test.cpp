#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>
#include <string>

#include "fileio/io_settings.h"
#include "io_settings_dump.h"
#include "objects/manager.h"
#include "support/temp_folder.h"

namespace {
struct ManagerDeleter
{
    void operator()(OzmManager* manager) const { manager->Destroy(); }
};
using ManagerPtr = std::unique_ptr<OzmManager, ManagerDeleter>;

class IOSettingsTest : public testing::Test
{
protected:
    ManagerPtr mManager{OzmManager::Create()};
    OzmIOSettings* mSettings = OzmIOSettings::Create(mManager.get(), "IOSRoot");
};
}  // namespace

// The default import and export trees, with every format's options, as a
// golden dump checked by eye against the option lists. Set
// OZM_WRITE_GOLDEN=1 to write the file anew after a deliberate change.
TEST_F(IOSettingsTest, DefaultTreeMatchesTheGoldenDump)
{
    const std::string golden = std::string(OZM_TEST_DATA_DIR) + "/io_settings/default_tree.txt";
    const std::string dump = DumpIOSettings(*mSettings);
    if (const char* write = std::getenv("OZM_WRITE_GOLDEN"); write && std::string(write) == "1")
        WriteBytes(golden, dump);
    EXPECT_EQ(dump, ReadBytes(golden));
}
