#include <gtest/gtest.h>

#include "scene_fixture.h"
#include "scenegraph/node.h"
#include "scenegraph/node_name_index.h"
#include "scenegraph/scene.h"

namespace {
using NodeNameIndexTest = SceneFixture;

// Names repeat at several depths and in sibling branches, so only the
// depth-first order decides which node a name finds.
TEST_F(NodeNameIndexTest, FindsWhatARecursiveFindChildFinds)
{
    OzmScene* scene = OzmScene::Create(mManager, "scene");
    OzmNode* root = scene->GetRootNode();
    // root -> {a -> {x -> {y}, y}, b -> {x, a}, y}
    auto add = [&](OzmNode* parent, const char* name) {
        OzmNode* node = OzmNode::Create(scene, name);
        parent->AddChild(node);
        return node;
    };
    OzmNode* a = add(root, "a");
    OzmNode* ax = add(a, "x");
    add(ax, "y");
    add(a, "y");
    OzmNode* b = add(root, "b");
    add(b, "x");
    add(b, "a");
    add(root, "y");

    OzmNodeNameIndex index(*root);
    for (const char* name : {"a", "b", "x", "y", "missing", ""})
        EXPECT_EQ(index.Find(name), root->FindChild(name, true)) << name;
    EXPECT_EQ(index.Find(nullptr), nullptr);
    // Below another node, its own subtree only.
    OzmNodeNameIndex below(*b);
    for (const char* name : {"a", "x", "y"}) EXPECT_EQ(below.Find(name), b->FindChild(name, true)) << name;
}
}  // namespace
