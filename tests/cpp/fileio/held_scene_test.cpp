// A scene held aside while a reader that empties it reads: after a failed
// read the same objects come back in their order with what the scene said
// of them; after one that succeeded they are gone and the read's stay.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "animation/anim_stack.h"
#include "base/color.h"
#include "fileio/held_scene.h"
#include "geometry/mesh.h"
#include "geometry/surface_material.h"
#include "objects/criteria.h"
#include "objects/document_info.h"
#include "objects/manager.h"
#include "objects/watched_pointer.h"
#include "scenegraph/global_light_settings.h"
#include "scenegraph/global_settings.h"
#include "scenegraph/node.h"
#include "scenegraph/scene.h"

namespace {
// Fills a small scene, holds its contents aside with OzmHeldScene, and checks both ways out:
// Restore after a read that failed, or the holder's end without it after one that worked. Held is
// the fixture: its constructor builds the scene and then records the members and global settings,
// so the tests can compare objects by address instead of by content. Its Read adds what a reader
// would. A holder works on the scene in place and has to end before Held destroys the manager,
// which the tests get by declaring it after Held or in an inner block.
struct Held
{
    Held() : manager(OzmManager::Create()), scene(OzmScene::Create(manager, "Scene"))
    {
        for (const char* name : {"Left", "Right"})
        {
            OzmNode* node = OzmNode::Create(scene, name);
            scene->GetRootNode()->AddChild(node);
            node->SetNodeAttribute(OzmMesh::Create(scene, (std::string(name) + "Mesh").c_str()));
            node->AddMaterial(OzmSurfacePhong::Create(scene, (std::string(name) + "Mat").c_str()));
            nodes.push_back(node);
        }
        // A child below a child stays below it.
        OzmNode* hand = OzmNode::Create(scene, "Hand");
        nodes[0]->AddChild(hand);
        OzmAnimStack::Create(scene, "Walk");
        second = OzmAnimStack::Create(scene, "Run");
        scene->SetCurrentAnimationStack(second);
        OzmString walk("Walk");
        // The active name says Walk while the current stack is Run, so a restore that derived one
        // from the other would fail a check.
        scene->ActiveAnimStackName.Set(&walk, eOzmString);
        OzmDocumentInfo* info = OzmDocumentInfo::Create(manager, "");
        info->mTitle = "Title";
        scene->SetDocumentInfo(info);
        scene->GlobalLightSettings().SetAmbientColor(OzmColor(0.5, 0.25, 0.125, 1.0));
        settings = scene->GetGlobalSettings();
        // Taken after the scene is filled: Restore is checked against this list element by
        // element, order included.
        members = Members();
    }
    ~Held() { manager->Destroy(); }

    std::vector<OzmObject*> Members() const
    {
        std::vector<OzmObject*> out;
        for (int i = 0; i < scene->GetSrcObjectCount(); ++i) out.push_back(scene->GetSrcObject(i));
        return out;
    }
    std::vector<OzmNode*> RootChildren() const
    {
        std::vector<OzmNode*> out;
        for (int i = 0; i < scene->GetRootNode()->GetChildCount(); ++i)
            out.push_back(scene->GetRootNode()->GetChild(i));
        return out;
    }
    // What a read puts in the scene.
    OzmNode* Read(const char* name)
    {
        // A read touches the same kinds of state that were held: nodes, a mesh, the active name
        // and the document info. It makes no material, which lets a later material count of 0
        // prove that the held ones are gone.
        OzmNode* node = OzmNode::Create(scene, name);
        scene->GetRootNode()->AddChild(node);
        node->SetNodeAttribute(OzmMesh::Create(scene, ""));
        OzmString take(name);
        scene->ActiveAnimStackName.Set(&take, eOzmString);
        scene->SetDocumentInfo(OzmDocumentInfo::Create(manager, ""));
        return node;
    }

    OzmManager* manager;
    OzmScene* scene;
    std::vector<OzmNode*> nodes;
    OzmAnimStack* second = nullptr;
    OzmGlobalSettings* settings = nullptr;
    std::vector<OzmObject*> members;
};

TEST(OzmHeldScene, LeavesTheSceneAsEmptyingItWould)
{
    Held held;
    OzmNode* root = held.scene->GetRootNode();
    OzmHeldScene hold(*held.scene);
    EXPECT_EQ(held.scene->GetRootNode(), root);
    // The one node left is the root, which stays the same object.
    EXPECT_EQ(held.scene->GetNodeCount(), 1);
    EXPECT_EQ(root->GetChildCount(), 0);
    EXPECT_EQ(held.scene->GetGeometryCount(), 0);
    EXPECT_EQ(held.scene->GetMaterialCount(), 0);
    EXPECT_EQ(held.scene->GetSrcObjectCount(OzmCriteria::ObjectType(OzmAnimStack::ClassId)), 0);
    EXPECT_EQ(held.scene->GetDocumentInfo(), nullptr);
    EXPECT_STREQ(held.scene->ActiveAnimStackName.Get().Buffer(), "");
    ASSERT_NE(held.scene->GetGlobalSettings(), nullptr);
    // The scene still has global settings, but in a new object; the old one is among what is held.
    EXPECT_NE(held.scene->GetGlobalSettings(), held.settings);
    EXPECT_NE(held.scene->GlobalLightSettings().GetAmbientColor().mRed, 0.5);
    // The held objects live on, outside the scene.
    EXPECT_EQ(held.nodes[0]->GetChild(0)->GetName(), std::string("Hand"));
    EXPECT_NE(held.nodes[0]->GetDocument(), held.scene);
}

TEST(OzmHeldScene, RestoreGivesBackTheSameObjectsInTheirOrder)
{
    Held held;
    const std::vector<OzmNode*> children = held.RootChildren();
    OzmDocumentInfo* info = held.scene->GetDocumentInfo();
    // The watched pointer turns null once its node is destroyed, which a raw pointer could not
    // show.
    OzmWatchedPointer<OzmNode> partial;
    {
        OzmHeldScene hold(*held.scene);
        partial = held.Read("Partial");
        hold.Restore();
    }
    EXPECT_EQ(partial.Get(), nullptr) << "what the failed read made goes";
    EXPECT_EQ(held.Members(), held.members);
    EXPECT_EQ(held.RootChildren(), children);
    EXPECT_EQ(held.nodes[0]->GetChild(0)->GetName(), std::string("Hand"));
    // Two meshes, for Left and Right; a leftover from Partial would make three.
    EXPECT_EQ(held.scene->GetGeometryCount(), 2);
    EXPECT_EQ(held.scene->GetMaterialCount(), 2);
    EXPECT_EQ(held.nodes[1]->GetMaterialCount(), 1);
    EXPECT_EQ(held.scene->GetGlobalSettings(), held.settings);
    EXPECT_EQ(held.scene->GetDocumentInfo(), info);
    EXPECT_EQ(info->mTitle, "Title");
    EXPECT_STREQ(held.scene->ActiveAnimStackName.Get().Buffer(), "Walk");
    EXPECT_EQ(held.scene->GetCurrentAnimationStack(), held.second);
    EXPECT_EQ(held.scene->GlobalLightSettings().GetAmbientColor().mRed, 0.5);
    for (OzmObject* member : held.members) EXPECT_EQ(member->GetDocument(), held.scene) << member->GetName();
}

TEST(OzmHeldScene, DropDestroysWhatWasHeldAndKeepsTheRead)
{
    Held held;
    OzmWatchedPointer<OzmNode> left;
    left = held.nodes[0];
    OzmWatchedPointer<OzmObject> settings;
    settings = held.settings;
    OzmNode* read = nullptr;
    {
        // The holder has a block of its own so that its destructor has run before the checks
        // below.
        OzmHeldScene hold(*held.scene);
        read = held.Read("Read");
        // Ending without Restore drops.
    }
    EXPECT_EQ(left.Get(), nullptr);
    EXPECT_EQ(settings.Get(), nullptr);
    ASSERT_EQ(held.scene->GetRootNode()->GetChildCount(), 1);
    EXPECT_EQ(held.scene->GetRootNode()->GetChild(0), read);
    EXPECT_EQ(held.scene->GetGeometryCount(), 1);
    EXPECT_EQ(held.scene->GetMaterialCount(), 0);
    EXPECT_STREQ(held.scene->ActiveAnimStackName.Get().Buffer(), "Read");
}
}  // namespace
