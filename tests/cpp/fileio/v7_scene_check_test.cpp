// The scene check that follows a version-7 read: a cycle refuses the file,
// faulty skins are removed and their message told as a warning (a read
// that stands never answers with an error), and "RelaxedOzmCheck" skips
// all of it.

#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <regex>
#include <string>

#include "fileio/io_settings.h"
#include "fileio/native/v7/reader_ozm7.h"
#include "fileio/native/v7/writer_ozm7.h"
#include "geometry/cluster.h"
#include "geometry/mesh.h"
#include "geometry/skin.h"
#include "objects/criteria.h"
#include "objects/manager.h"
#include "objects/status.h"
#include "scenegraph/node.h"
#include "scenegraph/scene.h"
#include "support/temp_folder.h"

namespace {

// Owns a manager and the scene in it; destroying the manager releases what a test created there.
// Copying is disabled because two owners would destroy the same manager twice.
struct World
{
    World() : manager(OzmManager::Create()), scene(OzmScene::Create(manager, "Scene")) {}
    ~World() { manager->Destroy(); }
    World(const World&) = delete;
    World& operator=(const World&) = delete;

    // The parent is used unchecked, so nodes at the top are given the scene's root node
    // explicitly.
    OzmNode* AddNode(const char* name, OzmNode* parent)
    {
        OzmNode* node = OzmNode::Create(scene, name);
        parent->AddChild(node);
        return node;
    }

    OzmManager* manager;
    OzmScene* scene;
};

// Saves a valid scene as text, damages the text and reads it back, which yields files holding
// faults that need not be built through the object interface. Googletest makes a new fixture for
// each test, so each also has its own folder.
struct V7SceneCheck : ::testing::Test
{
    // The source saved as text, edited, and read back; false when the codec
    // has no text form here.
    bool Reload(World& source, World& target, OzmStatus& status, bool& read,
                const std::function<void(std::string&)>& edit, bool relaxed = false)
    {
        const std::string path = mFolder / "scene.ozm";
        OzmStatus saveStatus;
        OzmWriterOzm7 writer(*source.manager, nullptr, OzmWriterOzm7::eASCII, 0, saveStatus);
        // On this early return read stays untouched, which is why callers set it to false first
        // and skip the test.
        if (!writer.FileCreate(path.c_str())) return false;
        const bool written = writer.Write(source.scene);
        // Closed before the file is read back, even after a failed write.
        writer.FileClose();
        if (!written) return false;
        std::string text = ReadBytes(path);
        edit(text);
        WriteBytes(path, text);
        OzmReaderOzm7 reader(*target.manager, nullptr, 0, status);
        OzmIOSettings* settings = OzmIOSettings::Create(target.manager, "in");
        settings->SetBoolProp("Import|AdvOptGrp|FileFormat|Ozm|RelaxedOzmCheck", relaxed);
        reader.SetIOSettings(settings);
        // Read runs only if the open succeeded; either failure ends up in read, while Reload
        // itself still answers true.
        read = reader.FileOpen(path.c_str()) && reader.Read(target.scene);
        reader.FileClose();
        // Destroyed only after the reader that was given them has closed its file.
        settings->Destroy();
        return true;
    }

    // The object id the text gives the named model.
    static std::string ModelId(const std::string& text, const char* name)
    {
        std::smatch match;
        // For the line Model: 12, "Model::A" this captures 12; a minus sign is allowed. The
        // closing quote keeps "A" from matching a longer name. The name enters the pattern
        // unescaped, so it must hold no regular expression characters.
        const std::regex model(std::string("Model: (-?\\d+), \"Model::") + name + "\"");
        EXPECT_TRUE(std::regex_search(text, match, model)) << name;
        // Without a match the test is already marked as failed, and the empty id merely avoids
        // reading a group that does not exist.
        return match.size() > 1 ? match[1].str() : std::string();
    }

    // One more parent link: child under parent, beside its other links.
    static void AddParent(std::string& text, const char* child, const char* parent)
    {
        // The child's id comes first, then the parent's: child 12 under parent 15 becomes C:
        // "OO",12,15.
        const std::string link = "\tC: \"OO\"," + ModelId(text, child) + "," + ModelId(text, parent) + "\n";
        const size_t at = text.find("Connections:  {\n");
        ASSERT_NE(at, std::string::npos);
        // Goes in as the first line of the block, so the links already there remain as they were.
        text.insert(at + std::strlen("Connections:  {\n"), link);
    }

    TempFolder mFolder;
};

TEST_F(V7SceneCheck, CycleIsRefusedUnlessRelaxed)
{
    World source;
    // B hangs under A, and the edit puts A under B as well, closing the loop A, B, A. A keeps its
    // link to the root, so the loop is reachable from there.
    OzmNode* a = source.AddNode("A", source.scene->GetRootNode());
    source.AddNode("B", a);
    for (bool relaxed : {false, true})
    {
        World target;
        OzmStatus status;
        bool read = false;
        if (!Reload(
                source, target, status, read, [](std::string& text) { AddParent(text, "A", "B"); }, relaxed))
            GTEST_SKIP() << "the codec has no text form here";
        if (relaxed)
        {
            // The same damaged text must load once the check is relaxed, which shows that the
            // check alone refused it.
            EXPECT_TRUE(read) << status.GetErrorString();
            continue;
        }
        EXPECT_FALSE(read);
        EXPECT_STREQ(status.GetErrorString(), "Cycle(s) detected in the scene graph");
    }
}

TEST_F(V7SceneCheck, SharedSubtreeIsAccepted)
{
    World source;
    OzmNode* a = source.AddNode("A", source.scene->GetRootNode());
    source.AddNode("B", source.scene->GetRootNode());
    // Shared starts under A and gains B as a second parent, so Leaf is reached along two paths. No
    // node is its own ancestor, so a check that took a second visit for a cycle would wrongly
    // refuse this.
    source.AddNode("Leaf", source.AddNode("Shared", a));
    World target;
    OzmStatus status;
    bool read = false;
    if (!Reload(source, target, status, read, [](std::string& text) { AddParent(text, "Shared", "B"); }))
        GTEST_SKIP() << "the codec has no text form here";
    EXPECT_TRUE(read) << status.GetErrorString();
    EXPECT_FALSE(status.Error()) << status.GetErrorString();
}

TEST_F(V7SceneCheck, FaultySkinIsRemovedAndReported)
{
    World source;
    OzmMesh* mesh = OzmMesh::Create(source.scene, "");
    // Four points, so valid indices run from 0 to 3.
    mesh->InitControlPoints(4);
    mesh->BeginPolygon();
    for (int c : {0, 1, 2, 3}) mesh->AddPolygon(c);
    OzmNode* node = source.AddNode("Box", source.scene->GetRootNode());
    node->SetNodeAttribute(mesh);
    OzmSkin* skin = OzmSkin::Create(source.scene, "skin");
    mesh->AddDeformer(skin);
    OzmCluster* cluster = OzmCluster::Create(source.scene, "cluster");
    skin->AddCluster(cluster);
    cluster->SetLink(source.AddNode("Bone", source.scene->GetRootNode()));
    // Index 1 is valid when saved; the edit below makes it faulty. Had the pattern matched
    // nothing, the skin would survive and the count of 0 would fail.
    cluster->AddControlPointIndex(1, 1.0);
    for (bool relaxed : {false, true})
    {
        World target;
        OzmStatus status;
        bool read = false;
        if (!Reload(
                source, target, status, read,
                [](std::string& text) {
                    // The cluster's point 1 becomes 9, past the mesh's four.
                    text = std::regex_replace(text, std::regex("Indexes: \\*1 \\{\\s*a: 1"), "Indexes: *1 {\n a: 9");
                },
                relaxed))
            GTEST_SKIP() << "the codec has no text form here";
        EXPECT_TRUE(read) << status.GetErrorString();
        // The read stands, so the code is success even when the status carries a message about the
        // removed skin.
        EXPECT_EQ(status.GetCode(), OzmStatus::eSuccess) << status.GetErrorString();
        const OzmCriteria skins = OzmCriteria::ObjectType(OzmSkin::ClassId);
        if (relaxed)
        {
            // With the check skipped, the skin stays in the scene despite its bad index.
            EXPECT_EQ(target.scene->GetSrcObjectCount(skins), 1);
            continue;
        }
        EXPECT_EQ(target.scene->GetSrcObjectCount(skins), 0);
        // The mesh was created without a name, so the message uses that of its node, Box; skin and
        // cluster appear by position, counted from 0.
        EXPECT_STREQ(status.GetErrorString(), "Mesh(Box) [Skin(0) Cluster(0)]: Bad value in index array");
    }
}

}  // namespace
