/*
 * Loads test plug-in libraries through a manager and checks which plug-ins get registered, how
 * they are found and what happens to them on unload. The libraries report back through two global
 * counters, one for terminated plug-ins and one for unregistered ones. The fixture clears the
 * counters and creates a new manager before each test, and destroying that manager unloads
 * whatever a test left loaded.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>

#include "objects/manager.h"
#include "objects/plugin.h"
#include "support/temp_folder.h"

// Counted by the test plug-in libraries.
__attribute__((visibility("default"))) int gOzmTestPluginTerminations = 0;
// Default visibility keeps the counters exportable even in a build that hides symbols, so a
// library loaded at run time can bind to these variables.
__attribute__((visibility("default"))) int gOzmTestPluginUnregistrations = 0;

namespace {
struct ManagerDeleter
{
    // The manager is released through its own Destroy, in place of the delete that unique_ptr
    // would use by default.
    void operator()(OzmManager* manager) const { manager->Destroy(); }
};
using ManagerPtr = std::unique_ptr<OzmManager, ManagerDeleter>;

class OzmPluginTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // The manager of an earlier test may unload plug-ins after that test's body has ended, so
        // the counters must start from zero here.
        gOzmTestPluginTerminations = 0;
        gOzmTestPluginUnregistrations = 0;
        mManager.reset(OzmManager::Create());
    }

    static void Copy(const char* from, const std::string& to)
    {
        std::filesystem::copy_file(from, to, std::filesystem::copy_options::overwrite_existing);
    }

    ManagerPtr mManager;
};
}  // namespace

TEST_F(OzmPluginTest, MissingLibraryFailsToLoad)
{
    EXPECT_FALSE(mManager->LoadPlugin("/nonexistent/plugin.so"));
    EXPECT_FALSE(mManager->LoadPlugin(nullptr));
    EXPECT_EQ(mManager->CountLoadedPlugins(), 0);
    EXPECT_EQ(mManager->GetPlugins().GetCount(), 0);
    // Unloading with nothing loaded succeeds, and so does doing it again.
    EXPECT_TRUE(mManager->UnloadPlugins());
    EXPECT_TRUE(mManager->UnloadPlugins());
}

TEST_F(OzmPluginTest, LoadedPluginIsFoundByExactNameAndVersion)
{
    ASSERT_TRUE(mManager->LoadPlugin(OZM_TEST_PLUGIN));
    ASSERT_EQ(mManager->CountLoadedPlugins(), 1);
    OzmPlugin* plugin = mManager->GetPlugins().GetAt(0);
    EXPECT_TRUE(plugin->IsInitialized());
    EXPECT_EQ(plugin->GetData().mManager, mManager.get());
    EXPECT_NE(plugin->GetData().mContainer, nullptr);

    EXPECT_EQ(mManager->FindPlugin("TestPlugin", "1.0"), plugin);
    // The name lookup is case-sensitive, and the version must match in full too.
    EXPECT_EQ(mManager->FindPlugin("testplugin", "1.0"), nullptr);
    EXPECT_EQ(mManager->FindPlugin("TestPlugin", "1.1"), nullptr);
    EXPECT_EQ(mManager->FindPlugin(nullptr, nullptr), nullptr);

    // Plug-ins are terminated before their library lets them go.
    EXPECT_TRUE(mManager->UnloadPlugins());
    EXPECT_EQ(gOzmTestPluginTerminations, 1);
    EXPECT_EQ(gOzmTestPluginUnregistrations, 1);
    EXPECT_EQ(mManager->CountLoadedPlugins(), 0);
}

TEST_F(OzmPluginTest, PluginThatFailsToInitialiseIsDropped)
{
    EXPECT_FALSE(mManager->LoadPlugin(OZM_TEST_PLUGIN_FAILING));
    EXPECT_EQ(mManager->CountLoadedPlugins(), 0);
    // Its library is still let go on unload.
    mManager->UnloadPlugins();
    // Initialisation did not succeed, so there is no termination to count, only the one
    // unregistration.
    EXPECT_EQ(gOzmTestPluginTerminations, 0);
    EXPECT_EQ(gOzmTestPluginUnregistrations, 1);
}

TEST_F(OzmPluginTest, ManagerDestructionUnloadsPlugins)
{
    ASSERT_TRUE(mManager->LoadPlugin(OZM_TEST_PLUGIN));
    // The counters are globals, so they can still be read once the manager is gone.
    mManager.reset();
    EXPECT_EQ(gOzmTestPluginTerminations, 1);
    EXPECT_EQ(gOzmTestPluginUnregistrations, 1);
}

TEST_F(OzmPluginTest, FolderLoadsOnlyTheExactExtension)
{
    TempFolder folder;
    Copy(OZM_TEST_PLUGIN, folder / "good.so");
    Copy(OZM_TEST_PLUGIN_FAILING, folder / "failing.SO");
    WriteBytes(folder / "junk.so", "not a library");
    std::filesystem::create_directory(folder / "sub.so");

    // Default extension "so": the upper-case one is left alone.
    EXPECT_TRUE(mManager->LoadPluginsDirectory(folder.Path().c_str(), nullptr));
    // Only good.so adds a plug-in. The failure of junk.so does not fail the folder load, and
    // sub.so, a folder with a matching name, adds nothing.
    ASSERT_EQ(mManager->CountLoadedPlugins(), 1);
    EXPECT_NE(mManager->FindPlugin("TestPlugin", "1.0"), nullptr);
    EXPECT_EQ(mManager->FindPlugin("FailingPlugin", "1.0"), nullptr);

    // Only "SO" this time: its one plug-in fails, so the load fails.
    EXPECT_FALSE(mManager->LoadPluginsDirectory(folder.Path().c_str(), "SO"));
    EXPECT_EQ(mManager->CountLoadedPlugins(), 1);

    mManager->UnloadPlugins();
    // One termination for the good plug-in; two unregistrations, since the library of the failing
    // one is let go as well.
    EXPECT_EQ(gOzmTestPluginTerminations, 1);
    EXPECT_EQ(gOzmTestPluginUnregistrations, 2);
}

TEST_F(OzmPluginTest, LibraryWithoutTheEntryPointLoadsAndRegistersNothing)
{
    // The format library has reader and writer entry points only.
    EXPECT_TRUE(mManager->LoadPlugin(OZM_TEST_FORMAT_PLUGIN));
    // LoadPlugin can return true without a new plug-in, so callers that need one must check the
    // count.
    EXPECT_EQ(mManager->CountLoadedPlugins(), 0);

    // One library of two loads: the folder load succeeds.
    TempFolder folder;
    Copy(OZM_TEST_FORMAT_PLUGIN, folder / "formats.so");
    WriteBytes(folder / "junk.so", "not a library");
    EXPECT_TRUE(mManager->LoadPluginsDirectory(folder.Path().c_str(), nullptr));
    EXPECT_EQ(mManager->CountLoadedPlugins(), 0);

    EXPECT_TRUE(mManager->UnloadPlugins());
    EXPECT_EQ(gOzmTestPluginUnregistrations, 0);
}

TEST_F(OzmPluginTest, MissingFolderLoadsNothing)
{
    // A missing folder counts as success, unlike a folder in which each matching library fails.
    EXPECT_TRUE(mManager->LoadPluginsDirectory("/nonexistent/plugins", nullptr));
    EXPECT_EQ(mManager->CountLoadedPlugins(), 0);
}

TEST_F(OzmPluginTest, FolderWhoseLibrariesAllFailToLoadFails)
{
    TempFolder folder;
    WriteBytes(folder / "junk.so", "not a library");
    // junk.so is the only candidate and does not load, so there is no success to report.
    EXPECT_FALSE(mManager->LoadPluginsDirectory(folder.Path().c_str(), nullptr));
    // Files of other extensions are not libraries of this load.
    EXPECT_TRUE(mManager->LoadPluginsDirectory(folder.Path().c_str(), "dll"));
    EXPECT_EQ(mManager->CountLoadedPlugins(), 0);
}
