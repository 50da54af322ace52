/*
 * Checks the base-class behaviour of OzmWriter through a stub subclass that never opens or writes
 * anything. A fixture builds a fresh manager, status, writer and scene for each test, and the
 * tests grow small node trees under the scene root. They cover the writer's starting state, the
 * search for a selected root, the listing of names with white space, and the notices sent to a
 * loaded plug-in around a write.
 */
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "fileio/writer.h"
#include "objects/manager.h"
#include "objects/status.h"
#include "scenegraph/node.h"
#include "scenegraph/scene.h"

extern int gOzmTestPluginNotices;

namespace {
struct ManagerDeleter
{
    // Managers are released through Destroy() rather than delete; unique_ptr skips this call when
    // it holds null.
    void operator()(OzmManager* manager) const { manager->Destroy(); }
};
using ManagerPtr = std::unique_ptr<OzmManager, ManagerDeleter>;

class PlainWriter : public OzmWriter
{
public:
    // An id past the built-in writers: the writer of a plug-in.
    PlainWriter(OzmManager& manager, OzmStatus& status) : OzmWriter(manager, 64, status) {}
    using OzmWriter::FileCreate;
    bool FileCreate(const char*) override { return false; }
    bool FileClose() override { return true; }
    bool IsFileOpen() override { return false; }
    void GetWriteOptions() override {}
    bool Write(OzmDocument*) override { return false; }
    bool PreprocessScene(OzmScene&) override { return true; }
    bool PostprocessScene(OzmScene&) override { return true; }
};

class OzmWriterTest : public ::testing::Test
{
protected:
    OzmNode* Add(OzmNode* parent, const char* name)
    {
        OzmNode* node = OzmNode::Create(mScene, name);
        parent->AddChild(node);
        return node;
    }

    // Declaration order matters: the writer is built from the manager and the status, and as
    // members die in reverse order, both outlive it.
    ManagerPtr mManager{OzmManager::Create()};
    OzmStatus mStatus;
    PlainWriter mWriter{*mManager, mStatus};
    OzmScene* mScene = OzmScene::Create(mManager.get(), "scene");
};
}  // namespace

TEST_F(OzmWriterTest, StartsWithoutVersionRenamingOrSettings)
{
    EXPECT_TRUE(mWriter.GetFileExportVersion().IsEmpty());
    EXPECT_EQ(mWriter.mResamplingRate, 0.0);
    EXPECT_EQ(mWriter.mRenamingMode, 0);
    EXPECT_EQ(mWriter.GetIOSettings(), nullptr);
    EXPECT_EQ(mWriter.GetPluginId(), 64);
    EXPECT_FALSE(mWriter.IsGenuine());
    EXPECT_TRUE(mWriter.SetFileExportVersion(OzmString("OZM201900")));
    EXPECT_STREQ(mWriter.GetFileExportVersion().Buffer(), "OZM201900");
    EXPECT_TRUE(mWriter.SetFileExportVersion(OzmString()));
    EXPECT_TRUE(mWriter.GetFileExportVersion().IsEmpty());
    EXPECT_FALSE(mWriter.FileCreate(static_cast<OzmUserStream*>(nullptr), nullptr));
}

TEST_F(OzmWriterTest, SelectedRootIsTheFirstSelectedNodeOfTheOnlyChildChain)
{
    OzmNode* root = mScene->GetRootNode();
    EXPECT_EQ(mWriter.FindSelectedRoot(mScene), nullptr);  // no child
    EXPECT_EQ(mWriter.FindSelectedRoot(nullptr), nullptr);
    OzmNode* a = Add(root, "A");
    OzmNode* b = Add(a, "B");
    Add(b, "C1");
    OzmNode* c2 = Add(b, "C2");
    EXPECT_EQ(mWriter.FindSelectedRoot(mScene), nullptr);  // nothing selected
    b->SetSelected(true);
    EXPECT_EQ(mWriter.FindSelectedRoot(mScene), b);
    a->SetSelected(true);
    // With A and B both selected, the one nearer the root wins.
    EXPECT_EQ(mWriter.FindSelectedRoot(mScene), a);
    a->SetSelected(false);
    b->SetSelected(false);
    c2->SetSelected(true);  // below the fork: not on the chain
    EXPECT_EQ(mWriter.FindSelectedRoot(mScene), nullptr);

    OzmNode* second = Add(root, "Second");
    second->SetSelected(true);
    b->SetSelected(true);
    EXPECT_EQ(mWriter.FindSelectedRoot(mScene), nullptr);  // the root has two children
}

TEST_F(OzmWriterTest, NamesWithWhiteSpaceAreListedParentsFirst)
{
    OzmNode* root = mScene->GetRootNode();
    OzmNode* arm = Add(root, "Left Arm");
    Add(arm, "Hand\tL");
    Add(root, "Clean");
    Add(root, "Line\nBreak");
    OzmString text;
    EXPECT_FALSE(mWriter.CheckNodeNamesForSpaces(root, text));
    // Each offending name follows a line break and four spaces, depth first, so Hand comes before
    // the later sibling of its parent. The last break belongs to the name itself.
    EXPECT_STREQ(text.Buffer(), "\n    Left Arm\n    Hand\tL\n    Line\nBreak");

    OzmNode* tidy = Add(root, "Tidy");
    Add(tidy, "Tidy_Child");
    // Filled beforehand to show that a successful check leaves the caller's text alone.
    OzmString untouched("kept");
    EXPECT_TRUE(mWriter.CheckNodeNamesForSpaces(tidy, untouched));
    EXPECT_STREQ(untouched.Buffer(), "kept");
}

TEST_F(OzmWriterTest, LoadedPluginsHearOfTheSceneBeingWritten)
{
    ASSERT_TRUE(mManager->LoadPlugin(OZM_TEST_PLUGIN));
    // The counter is a global, so it is zeroed after loading; the 1100 below then comes from the
    // begin and end calls together.
    gOzmTestPluginNotices = 0;
    mWriter.NotifyPluginsWriteBegin(mScene);
    mWriter.NotifyPluginsWriteEnd(mScene);
    EXPECT_EQ(gOzmTestPluginNotices, 1100);
}
