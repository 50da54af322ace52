/*
 * Runs OzmNameClashVisitor over small scenes and checks which nodes it accepts and which items it
 * lists as clashing. The visitor walks the tree depth first, compares each node, and if asked its
 * materials, textures and videos, with those seen so far, and collects the results in public
 * arrays that last until Reset. Identity counts before name: an item met again does not clash with
 * itself, while a different one of the same name does. A reference scene can supply names that are
 * taken from the start.
 */
#include "scenegraph/name_clash_visitor.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "cpp/scenegraph/scene_fixture.h"
#include "geometry/layer.h"
#include "geometry/layer_elements.h"
#include "geometry/mesh.h"
#include "geometry/surface_material.h"
#include "geometry/texture.h"
#include "scenegraph/node.h"
#include "scenegraph/scene.h"

namespace {
// Turns an array of object pointers into their names, in order, so a whole result can be compared
// at once and a failure prints readable names.
template <class T>
std::vector<std::string> Names(const OzmArray<T*>& items)
{
    std::vector<std::string> names;
    for (int i = 0; i < items.GetCount(); ++i) names.push_back(items.GetAt(i)->GetName());
    return names;
}

using Names_ = std::vector<std::string>;

struct NameClashTest : SceneFixture
{
    // mRoot is set from mScene, which works because mScene is declared first; members are
    // initialised in order of declaration.
    NameClashTest() : mScene(OzmScene::Create(mManager, "scene")), mRoot(mScene->GetRootNode()) {}

    OzmNode* Add(OzmNode* parent, const char* name)
    {
        OzmNode* node = OzmNode::Create(mScene, name);
        parent->AddChild(node);
        return node;
    }
    // A node below the root with a mesh of the given number of layers.
    OzmNode* AddMeshNode(const char* name, int layers)
    {
        OzmNode* node = Add(mRoot, name);
        // Gives the mesh the node's name too. The cases below expect no clash from this, as node
        // checking compares nodes and not their attributes.
        OzmMesh* mesh = OzmMesh::Create(mScene, name);
        for (int i = 0; i < layers; ++i) mesh->CreateLayer();
        node->SetNodeAttribute(mesh);
        return node;
    }
    // Needs a node made by AddMeshNode and an index below its layer count.
    static OzmLayer* Layer(OzmNode* node, int index) { return node->GetMesh()->GetLayer(index); }
    static void AddMaterialElement(OzmNode* node, int layer, OzmLayerElement::EReferenceMode mode)
    {
        Layer(node, layer)->CreateLayerElementOfType(OzmLayerElement::eMaterial)->SetReferenceMode(mode);
    }
    OzmTexture* AddTexture(OzmNode* node, int layer, OzmLayerElement::EType channel, OzmTexture* texture)
    {
        auto* element = static_cast<OzmLayerElementTexture*>(Layer(node, layer)->GetTextures(channel));
        // Reuses the channel's element if the layer has one and creates it otherwise, so several
        // textures can be added to the same channel.
        if (!element)
            element = static_cast<OzmLayerElementTexture*>(Layer(node, layer)->CreateLayerElementOfType(channel));
        element->GetDirectArray().Add(texture);
        return texture;
    }

    OzmScene* mScene;
    OzmNode* mRoot;
};

TEST_F(NameClashTest, SecondOfTwoEqualNamesClashesInDepthFirstOrder)
{
    // Two levels down but visited before the later "x" at the first level, because the walk
    // finishes the "upper" branch first. That makes this one the first met and the other the
    // clash.
    OzmNode* deep = Add(Add(mRoot, "upper"), "x");
    OzmNode* later = Add(mRoot, "x");
    Add(later, "below");
    OzmNameClashVisitor visitor;
    EXPECT_EQ(Names(visitor.Run(mRoot)), Names_{"x"});
    EXPECT_EQ(visitor.mAccepted.GetAt(0), later);
    EXPECT_EQ(visitor.mClashingNodes.GetAt(0), later);
    EXPECT_EQ(Names(visitor.mSeenNodes), (Names_{"RootNode", "upper", "x", "x", "below"}));

    // A second run without Reset meets every node again: no node clashes
    // with itself, while each "x" now clashes with the other; each is
    // listed once.
    EXPECT_EQ(visitor.Run(mRoot).GetCount(), 3);
    // The accepted list grows to later, deep, later: one entry from the first run and two from the
    // second. The clashing and seen lists hold each node once, hence 2 and 5.
    EXPECT_EQ(visitor.mAccepted.GetAt(1), deep);
    EXPECT_EQ(visitor.mAccepted.GetAt(2), later);
    EXPECT_EQ(visitor.mClashingNodes.GetCount(), 2);
    EXPECT_EQ(visitor.mSeenNodes.GetCount(), 5);

    visitor.Reset();
    // Counts cannot be negative, so a sum of 0 means that all three arrays are empty.
    EXPECT_EQ(visitor.mAccepted.GetCount() + visitor.mSeenNodes.GetCount() + visitor.mClashingNodes.GetCount(), 0);
    // With node checking off nothing clashes.
    visitor.SetCheck(OzmNameClashVisitor::eNodes, false);
    EXPECT_EQ(visitor.Run(mRoot).GetCount(), 0);
}

TEST_F(NameClashTest, ReferenceSceneMakesTheFirstClash)
{
    // Its "x" lies below a holder node, so the names must be gathered from the whole reference
    // tree and not just from the children of its root.
    OzmScene* reference = OzmScene::Create(mManager, "reference");
    OzmNode* holder = OzmNode::Create(reference, "holder");
    reference->GetRootNode()->AddChild(holder);
    OzmNode* taken = OzmNode::Create(reference, "x");
    holder->AddChild(taken);

    OzmNode* first = Add(Add(mRoot, "upper"), "x");
    OzmNode* second = Add(mRoot, "x");
    Add(mRoot, "free");
    OzmNameClashVisitor visitor(reference);
    OzmArray<OzmNode*>& accepted = visitor.Run(mRoot);
    // Without the reference only the second "x" would be accepted. Exactly two also means that the
    // root, "upper" and "free" are left out.
    ASSERT_EQ(accepted.GetCount(), 2);
    EXPECT_EQ(accepted.GetAt(0), first);
    EXPECT_EQ(accepted.GetAt(1), second);
}

// Materials and textures met more than once are judged when first met.
struct ItemCase
{
    const char* mName;
    // A plain function pointer, which the lambdas in the table convert to because they capture
    // nothing. They reach the scene through the fixture passed in.
    void (*mBuild)(NameClashTest& t);
    // Expected names of the accepted nodes, followed by those of the clashing materials and
    // textures.
    std::vector<std::string> mAccepted;
    std::vector<std::string> mClashingMaterials;
    std::vector<std::string> mClashingTextures;
};

class NameClashItems : public NameClashTest, public ::testing::WithParamInterface<ItemCase>
{};

const ItemCase kItemCases[] = {
    {"OneMaterialInTwoLayers",
     [](NameClashTest& t) {
         OzmNode* node = t.AddMeshNode("n", 2);
         // Both layers refer to the node's one material, in two different modes, so the visitor
         // comes across it twice.
         t.AddMaterialElement(node, 0, OzmLayerElement::eIndexToDirect);
         t.AddMaterialElement(node, 1, OzmLayerElement::eDirect);
         node->AddMaterial(OzmSurfaceMaterial::Create(t.mScene, "wood"));
     },
     {},
     {},
     {}},
    {"OneMaterialOnTwoNodes",
     [](NameClashTest& t) {
         // Created outside the loop so that both nodes share one object; the case with two
         // materials of one name creates it inside.
         OzmSurfaceMaterial* wood = OzmSurfaceMaterial::Create(t.mScene, "wood");
         for (const char* name : {"a", "b"})
         {
             OzmNode* node = t.AddMeshNode(name, 1);
             t.AddMaterialElement(node, 0, OzmLayerElement::eIndexToDirect);
             node->AddMaterial(wood);
         }
     },
     {},
     {},
     {}},
    {"OneTextureInTwoChannels",
     [](NameClashTest& t) {
         OzmNode* node = t.AddMeshNode("n", 1);
         OzmTexture* grain = OzmTexture::Create(t.mScene, "grain");
         t.AddTexture(node, 0, OzmLayerElement::eTextureDiffuse, grain);
         t.AddTexture(node, 0, OzmLayerElement::eTextureBump, grain);
     },
     {},
     {},
     {}},
    {"TwoMaterialsOfOneName",
     [](NameClashTest& t) {
         for (const char* name : {"a", "b"})
         {
             OzmNode* node = t.AddMeshNode(name, 1);
             t.AddMaterialElement(node, 0, OzmLayerElement::eIndexToDirect);
             node->AddMaterial(OzmSurfaceMaterial::Create(t.mScene, "wood"));
         }
     },
     {"b"},
     {"wood"},
     {}},
    {"TwoTexturesOfOneName",
     [](NameClashTest& t) {
         // One node is enough for a clash: the second "grain" sits in its other layer, so the node
         // clashes through its own textures.
         OzmNode* node = t.AddMeshNode("n", 2);
         t.AddTexture(node, 0, OzmLayerElement::eTextureDiffuse, OzmTexture::Create(t.mScene, "grain"));
         t.AddTexture(node, 1, OzmLayerElement::eTextureDiffuse, OzmTexture::Create(t.mScene, "grain"));
     },
     {"n"},
     {},
     {"grain"}},
    {"MaterialsReferencedByIndexAlone",
     [](NameClashTest& t) {
         for (const char* name : {"a", "b"})
         {
             OzmNode* node = t.AddMeshNode(name, 1);
             // Same scene as the two materials above except for this mode. With eIndex the
             // materials are not looked at, so their equal names go unreported.
             t.AddMaterialElement(node, 0, OzmLayerElement::eIndex);
             node->AddMaterial(OzmSurfaceMaterial::Create(t.mScene, "wood"));
         }
     },
     {},
     {},
     {}},
};

TEST_P(NameClashItems, ItemsMetAgainAreNoClashWithThemselves)
{
    const ItemCase& c = GetParam();
    // The scene must be complete before Run, which reads it as it stands.
    c.mBuild(*this);
    OzmNameClashVisitor visitor;
    // Materials and textures have to be switched on, whereas node checking is on from the start;
    // the cases use distinct node names to keep it out of the results.
    visitor.SetCheck(OzmNameClashVisitor::eMaterials, true);
    visitor.SetCheck(OzmNameClashVisitor::eTextures, true);
    EXPECT_EQ(Names(visitor.Run(mRoot)), c.mAccepted);
    EXPECT_EQ(Names(visitor.mClashingMaterials), c.mClashingMaterials);
    EXPECT_EQ(Names(visitor.mClashingTextures), c.mClashingTextures);
}

INSTANTIATE_TEST_SUITE_P(Items, NameClashItems, ::testing::ValuesIn(kItemCases),
                         [](const ::testing::TestParamInfo<ItemCase>& test) { return test.param.mName; });

// Videos come through the geometry layer's hooks; a stand-in makes a
// texture's first source object its video.
struct StandInVideos
{
    // Saves the current hooks first so that the destructor can put them back, even when an ASSERT
    // leaves the test early.
    StandInVideos() : mSaved(OzmGetNameClashHooks())
    {
        // Copies all the hooks and then replaces one, so the rest keep working. This dereferences
        // the saved pointer, which is why the test asserts beforehand that hooks are installed.
        mHooks = *mSaved;
        mHooks.mVideo = [](const OzmObject& texture) { return texture.GetSrcObject(0); };
        OzmSetNameClashHooks(&mHooks);
    }
    ~StandInVideos() { OzmSetNameClashHooks(mSaved); }

    const OzmNameClashHooks* mSaved;
    // Held as a member so that the installed table lives as long as the override does.
    OzmNameClashHooks mHooks;
};

TEST_F(NameClashTest, VideoClashAcceptsTheNode)
{
    ASSERT_NE(OzmGetNameClashHooks(), nullptr);
    StandInVideos videos;
    for (const char* name : {"a", "b"})
    {
        OzmNode* node = AddMeshNode(name, 1);
        // The texture names differ, "grain-a" and "grain-b", so no texture clash can hide or
        // imitate the video clash.
        OzmTexture* texture = AddTexture(node, 0, OzmLayerElement::eTextureDiffuse,
                                         OzmTexture::Create(mScene, (std::string("grain-") + name).c_str()));
        texture->ConnectSrcObject(OzmObject::Create(mManager, "clip"));
    }
    OzmNameClashVisitor visitor;
    visitor.SetCheck(OzmNameClashVisitor::eTextures, true);
    // With videos unchecked nothing is accepted, yet both clips are recorded as seen.
    EXPECT_EQ(visitor.Run(mRoot).GetCount(), 0);
    EXPECT_EQ(visitor.mSeenVideos.GetCount(), 2);

    // Starts from empty lists, so the result below comes from this run alone.
    visitor.Reset();
    visitor.SetCheck(OzmNameClashVisitor::eVideos, true);
    EXPECT_EQ(Names(visitor.Run(mRoot)), Names_{"b"});
    EXPECT_EQ(Names(visitor.mClashingVideos), Names_{"clip"});
    // The node was accepted for its video only.
    EXPECT_EQ(visitor.mClashingTextures.GetCount() + visitor.mClashingNodes.GetCount(), 0);
}
}  // namespace
