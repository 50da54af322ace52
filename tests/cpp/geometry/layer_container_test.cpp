/*
 * Exercises how a layer container keeps materials and textures, either in the elements of its
 * numbered layers or as connections of the node it is attached to. The tests add items, then look
 * them up by layer, by kind or by name, and check what a failed lookup returns: -1 for an index,
 * null for a pointer. Others follow the state around the layers: who owns an element before and
 * after a node is attached, what a scene receives, and what conversion, copying and clearing leave
 * behind. Each test starts with a fresh manager and a container without layers or node.
 */
#include <gtest/gtest.h>

#include "geometry/layer.h"
#include "geometry/layer_container.h"
#include "geometry/layer_elements.h"
#include "geometry/surface_material.h"
#include "geometry/texture.h"
#include "objects/criteria.h"
#include "objects/manager.h"
#include "scenegraph/node.h"
#include "scenegraph/scene.h"

namespace {
struct LayerContainerTest : ::testing::Test
{
    LayerContainerTest() : mManager(OzmManager::Create()), mContainer(OzmLayerContainer::Create(mManager, "mesh")) {}
    // The container and whatever a test creates in the manager are not destroyed one by one; this
    // call is the fixture's whole teardown.
    ~LayerContainerTest() override { mManager->Destroy(); }
    LayerContainerTest(const LayerContainerTest&) = delete;
    LayerContainerTest& operator=(const LayerContainerTest&) = delete;

    // CreateLayer returns the new layer's index, not the layer, hence the second lookup.
    OzmLayer* NewLayer() { return mContainer->GetLayer(mContainer->CreateLayer()); }

    // Declared before mContainer because members are initialised in declaration order, and
    // creating the container already uses the manager.
    OzmManager* mManager;
    OzmLayerContainer* mContainer;
};

TEST_F(LayerContainerTest, FindsTheNthLayerHoldingAKind)
{
    EXPECT_EQ(mContainer->CreateLayer(), 0);
    EXPECT_EQ(mContainer->CreateLayer(), 1);
    EXPECT_EQ(mContainer->CreateLayer(), 2);
    // Normals go into layers 0 and 2 with a gap at 1, so that the position among layers holding
    // normals differs from the layer's own index.
    mContainer->GetLayer(0)->CreateLayerElementOfType(OzmLayerElement::eNormal);
    mContainer->GetLayer(2)->CreateLayerElementOfType(OzmLayerElement::eNormal);
    // The flag asks for the UV set of the bump channel instead of its texture, so the two are
    // counted separately below: 1 with the flag, 0 without.
    mContainer->GetLayer(1)->CreateLayerElementOfType(OzmLayerElement::eTextureBump, true);

    EXPECT_EQ(mContainer->GetLayer(-1), nullptr);
    EXPECT_EQ(mContainer->GetLayer(3), nullptr);
    EXPECT_EQ(mContainer->GetLayerCount(OzmLayerElement::eNormal), 2);
    // Counting does respect the flag for normals and finds none, unlike the index lookup further
    // down.
    EXPECT_EQ(mContainer->GetLayerCount(OzmLayerElement::eNormal, true), 0);
    EXPECT_EQ(mContainer->GetLayerCount(OzmLayerElement::eTextureBump, true), 1);
    EXPECT_EQ(mContainer->GetLayerCount(OzmLayerElement::eTextureBump), 0);

    EXPECT_EQ(mContainer->GetLayerIndex(0, OzmLayerElement::eNormal), 0);
    // The second layer with normals is layer 2, since layer 1 is skipped; asking for a third one
    // gives -1.
    EXPECT_EQ(mContainer->GetLayerIndex(1, OzmLayerElement::eNormal), 2);
    EXPECT_EQ(mContainer->GetLayerIndex(2, OzmLayerElement::eNormal), -1);
    EXPECT_EQ(mContainer->GetLayerIndex(-1, OzmLayerElement::eNormal), -1);
    // The flag is ignored for the non-texture kinds.
    EXPECT_EQ(mContainer->GetLayerIndex(0, OzmLayerElement::eNormal, true), 0);
    EXPECT_EQ(mContainer->GetLayer(1, OzmLayerElement::eNormal), mContainer->GetLayer(2));
    EXPECT_EQ(mContainer->GetLayer(2, OzmLayerElement::eNormal), nullptr);

    // The reverse lookup: layer 2 is number 1 among the layers with normals. Layer 1 has none and
    // layer 3 does not exist, and both give -1.
    EXPECT_EQ(mContainer->GetLayerTypedIndex(2, OzmLayerElement::eNormal), 1);
    EXPECT_EQ(mContainer->GetLayerTypedIndex(0, OzmLayerElement::eNormal), 0);
    EXPECT_EQ(mContainer->GetLayerTypedIndex(1, OzmLayerElement::eNormal), -1);
    EXPECT_EQ(mContainer->GetLayerTypedIndex(3, OzmLayerElement::eNormal), -1);
}

TEST_F(LayerContainerTest, AddMaterialByLayer)
{
    OzmSurfaceMaterial* red = OzmSurfaceLambert::Create(mManager, "red");
    OzmSurfaceMaterial* blue = OzmSurfaceLambert::Create(mManager, "blue");
    // Naming layer 2 on an empty container creates layers 0 to 2, but only the named one gets a
    // material element. The result is the material's position in that element.
    EXPECT_EQ(mContainer->AddMaterial(red, 2, nullptr, true), 0);
    EXPECT_EQ(mContainer->GetLayerCount(), 3);
    EXPECT_EQ(mContainer->GetLayer(0)->GetMaterials(), nullptr);
    OzmLayerElementMaterial* element = mContainer->GetLayer(2)->GetMaterials();
    ASSERT_NE(element, nullptr);
    // No node is attached yet, so the element has no owner; attaching one later sets it.
    EXPECT_EQ(element->GetOwner(), nullptr);

    // A material already in the layer is refused with -1, whereas adding a texture or a node
    // material twice returns its existing position.
    EXPECT_EQ(mContainer->AddMaterial(red, 2, nullptr, true), -1);
    // Changed on purpose: the next successful add has to put the mode back to by-polygon, since
    // one material for the whole surface no longer fits two entries.
    element->SetMappingMode(OzmLayerElement::eAllSame);
    EXPECT_EQ(mContainer->AddMaterial(blue, 2, nullptr, true), 1);
    EXPECT_EQ(element->GetMappingMode(), OzmLayerElement::eByPolygon);
    EXPECT_EQ(element->GetDirectArray().GetCount(), 2);
    // Released with the layers (a leak shows under the sanitizers).
    mContainer->ClearLayers();
    EXPECT_EQ(mContainer->GetLayerCount(), 0);
}

// An element without an owner can be destroyed directly. The layer must then drop its pointer, or
// clearing the layers would release the element a second time.
TEST_F(LayerContainerTest, OwnerlessMaterialElementDestroyedBeforeTheLayers)
{
    mContainer->AddMaterial(OzmSurfaceLambert::Create(mManager, "red"), 0, nullptr, true);
    OzmLayerElementMaterial* element = mContainer->GetLayer(0)->GetMaterials();
    element->Destroy();
    EXPECT_EQ(mContainer->GetLayer(0)->GetMaterials(), nullptr);
    mContainer->ClearLayers();  // nothing freed twice
}

TEST_F(LayerContainerTest, AddMaterialByNodeAndTheNodeQueries)
{
    OzmSurfaceMaterial* red = OzmSurfaceLambert::Create(mManager, "red");
    OzmSurfaceMaterial* blue = OzmSurfaceLambert::Create(mManager, "blue");
    // Without the by-layer flag the material goes to a node, and with no node attached or passed
    // there is nowhere to put it.
    EXPECT_EQ(mContainer->AddMaterial(red), -1);
    EXPECT_EQ(mContainer->GetNodeMaterialCount(), 0);
    EXPECT_EQ(mContainer->GetNodeMaterial(0), nullptr);

    OzmNode* node = OzmNode::Create(mManager, "node");
    node->SetNodeAttribute(mContainer);
    EXPECT_EQ(mContainer->AddMaterial(red), 0);
    EXPECT_EQ(mContainer->AddMaterial(blue), 1);
    // Adding red again returns its old position 0 and leaves the count at 2.
    EXPECT_EQ(mContainer->AddMaterial(red), 0);
    EXPECT_EQ(mContainer->GetNodeMaterialCount(), 2);
    EXPECT_EQ(mContainer->GetNodeMaterial(1), blue);
    EXPECT_EQ(mContainer->GetNodeMaterial(2), nullptr);
    EXPECT_EQ(mContainer->GetNodeMaterialIndex("blue"), 1);
    EXPECT_EQ(mContainer->GetNodeMaterialIndex("green"), -1);

    OzmNode* other = OzmNode::Create(mManager, "other");
    // Positions are counted per node: blue is 1 on the attached node but 0 on this one, which is
    // passed explicitly and need not hold the container.
    EXPECT_EQ(mContainer->AddMaterial(blue, 0, other), 0);
    EXPECT_EQ(mContainer->GetNodeMaterialCount(other), 1);
    // The node form never touches the layers, so none were created.
    EXPECT_EQ(mContainer->GetLayerCount(), 0);
}

TEST_F(LayerContainerTest, AddTextureKeepsOnePositionPerTexture)
{
    OzmTexture* wood = OzmTexture::Create(mManager, "wood");
    OzmTexture* stone = OzmTexture::Create(mManager, "stone");
    EXPECT_EQ(mContainer->AddTexture(wood, 1, OzmLayerElement::eTextureBump), 0);
    EXPECT_EQ(mContainer->AddTexture(stone, 1, OzmLayerElement::eTextureBump), 1);
    EXPECT_EQ(mContainer->AddTexture(wood, 1, OzmLayerElement::eTextureBump), 0);
    // Normals are not a texture channel, so the call fails even though layer 1 exists.
    EXPECT_EQ(mContainer->AddTexture(wood, 1, OzmLayerElement::eNormal), -1);
    EXPECT_EQ(mContainer->GetLayerCount(), 2);

    OzmLayerElementTexture* element = mContainer->GetLayer(1)->GetTextures(OzmLayerElement::eTextureBump);
    ASSERT_NE(element, nullptr);
    EXPECT_EQ(element->GetUseCount(), 1);
    // Unlike a material element added by layer, a texture element belongs to the container from
    // the start, without a node.
    EXPECT_EQ(element->GetOwner(), mContainer);
    EXPECT_TRUE(element->GetDataType().Is(OzmMaterialBumpDT));

    EXPECT_EQ(mContainer->GetTextureCount(1, OzmLayerElement::eTextureBump), 2);
    EXPECT_EQ(mContainer->GetTexture(1, 1, OzmLayerElement::eTextureBump), stone);
    EXPECT_EQ(mContainer->GetTexture(2, 1, OzmLayerElement::eTextureBump), nullptr);
    // Layer 0 exists only because layer 1 was asked for, and it holds no textures.
    EXPECT_EQ(mContainer->GetTexture(0, 0, OzmLayerElement::eTextureBump), nullptr);
    EXPECT_EQ(mContainer->GetTextureIndex("stone", 1, OzmLayerElement::eTextureBump), 1);
    // Names are compared with case; a layer that does not exist also gives -1 rather than failing.
    EXPECT_EQ(mContainer->GetTextureIndex("Stone", 1, OzmLayerElement::eTextureBump), -1);
    EXPECT_EQ(mContainer->GetTextureIndex("stone", 5, OzmLayerElement::eTextureBump), -1);
}

// In index mode the count is the smaller of two numbers: the distinct indices in the element and
// the textures connected to the node.
TEST_F(LayerContainerTest, IndexTextureCountIsDistinctIndicesCappedByTheNode)
{
    OzmNode* node = OzmNode::Create(mManager, "node");
    node->SetNodeAttribute(mContainer);
    auto* element =
        static_cast<OzmLayerElementTexture*>(NewLayer()->CreateLayerElementOfType(OzmLayerElement::eTextureDiffuse));
    element->SetReferenceMode(OzmLayerElement::eIndex);
    // Four entries but two distinct indices. The count is still 0 below, because the node has no
    // textures yet; with five connected it becomes 2.
    for (int index : {0, 1, 1, 0}) element->GetIndexArray().Add(index);
    EXPECT_EQ(mContainer->GetTextureCount(0, OzmLayerElement::eTextureDiffuse), 0);
    OzmTexture* first = nullptr;
    for (const char* name : {"a", "b", "c", "d", "e"})
    {
        OzmTexture* texture = OzmTexture::Create(mManager, name);
        node->ConnectSrcObject(texture);
        if (!first) first = texture;
    }
    EXPECT_EQ(mContainer->GetTextureCount(0, OzmLayerElement::eTextureDiffuse), 2);
    EXPECT_EQ(mContainer->GetTexture(0, 0, OzmLayerElement::eTextureDiffuse), first);
    // Now there are seven distinct indices, 0 to 6, but only five textures, so the count stops at
    // 5.
    for (int index : {2, 3, 4, 5, 6}) element->GetIndexArray().Add(index);
    EXPECT_EQ(mContainer->GetTextureCount(0, OzmLayerElement::eTextureDiffuse), 5);
}

TEST_F(LayerContainerTest, ConvertDirectToIndexToDirectOnce)
{
    // Conversion reports false when there is no layer, and again when the layer has no material
    // element.
    EXPECT_FALSE(mContainer->ConvertDirectToIndexToDirect(0));
    NewLayer();
    EXPECT_FALSE(mContainer->ConvertDirectToIndexToDirect(0));
    for (const char* name : {"a", "b", "c"})
        mContainer->AddMaterial(OzmSurfaceLambert::Create(mManager, name), 0, nullptr, true);
    EXPECT_TRUE(mContainer->ConvertDirectToIndexToDirect(0));
    OzmLayerElementMaterial* element = mContainer->GetLayer(0)->GetMaterials();
    EXPECT_EQ(element->GetReferenceMode(), OzmLayerElement::eIndexToDirect);
    auto& indices = element->GetIndexArray();
    ASSERT_EQ(indices.GetCount(), 3);
    // Each index points at its own position, so the converted element still refers to the same
    // materials in the same order.
    for (int i = 0; i < 3; ++i) EXPECT_EQ(indices.GetAt(i), i);
    // A second call finds the element already converted; adding the indices again would leave six
    // instead of three.
    EXPECT_FALSE(mContainer->ConvertDirectToIndexToDirect(0));
    EXPECT_EQ(indices.GetCount(), 3);
}

TEST_F(LayerContainerTest, ConnectingToANodeRebindsTheMaterialElements)
{
    OzmSurfaceMaterial* red = OzmSurfaceLambert::Create(mManager, "red");
    mContainer->AddMaterial(red, 1, nullptr, true);
    OzmLayerElementMaterial* element = mContainer->GetLayer(1)->GetMaterials();
    ASSERT_EQ(element->GetOwner(), nullptr);

    OzmNode* node = OzmNode::Create(mManager, "node");
    node->SetNodeAttribute(mContainer);
    // Attaching the node is what gives the ownerless element its owner, and from then on the
    // container counts it among its elements.
    EXPECT_EQ(element->GetOwner(), mContainer);
    EXPECT_EQ(element->GetNodeIndex(), 0);
    EXPECT_EQ(mContainer->GetElementCount(), 1);
    // The list keeps what it held.
    ASSERT_EQ(element->GetDirectArray().GetCount(), 1);
    EXPECT_EQ(element->GetDirectArray().GetAt(0), red);

    // Connected from the container's side too.
    OzmLayerContainer* other = OzmLayerContainer::Create(mManager, "other");
    other->AddMaterial(red, 0, nullptr, true);
    other->ConnectDstObject(OzmNode::Create(mManager, "second"));
    EXPECT_EQ(other->GetLayer(0)->GetMaterials()->GetOwner(), other);
}

TEST_F(LayerContainerTest, SceneGetsTheAddedMaterialsAndTextures)
{
    OzmScene* scene = OzmScene::Create(mManager, "scene");
    OzmLayerContainer* container = OzmLayerContainer::Create(scene, "mesh");
    // A container created in a scene has that scene as its document. The material and texture
    // below are created in the manager instead, so only the add calls can connect them to the
    // scene.
    ASSERT_EQ(container->GetDocument(), scene);
    OzmSurfaceMaterial* red = OzmSurfaceLambert::Create(mManager, "red");
    OzmTexture* wood = OzmTexture::Create(mManager, "wood");
    container->AddMaterial(red, 0, nullptr, true);
    container->AddTexture(wood, 0, OzmLayerElement::eTextureDiffuse);
    EXPECT_TRUE(scene->IsConnectedSrcObject(red));
    EXPECT_TRUE(scene->IsConnectedSrcObject(wood));
}

TEST_F(LayerContainerTest, FirstDocumentTakesTheTexturesAlong)
{
    OzmTexture* wood = OzmTexture::Create(mManager, "wood");
    mContainer->AddTexture(wood, 0, OzmLayerElement::eTextureBump);
    // Even in index mode, the texture held in the direct array must follow the container into the
    // scene.
    mContainer->GetLayer(0)->GetTextures(OzmLayerElement::eTextureBump)->SetReferenceMode(OzmLayerElement::eIndex);
    OzmScene* scene = OzmScene::Create(mManager, "scene");
    mContainer->SetDocument(scene);
    EXPECT_EQ(mContainer->GetDocument(), scene);
    EXPECT_EQ(wood->GetDocument(), scene);

    // A second document is refused; null goes to the base.
    OzmScene* other = OzmScene::Create(mManager, "other");
    mContainer->SetDocument(other);
    EXPECT_EQ(mContainer->GetDocument(), scene);
    mContainer->SetDocument(nullptr);
    EXPECT_EQ(mContainer->GetDocument(), nullptr);
}

TEST_F(LayerContainerTest, CopyFromCopiesTheLayersIntoNewElements)
{
    NewLayer()->CreateLayerElementOfType(OzmLayerElement::eNormal)->SetName("n");
    NewLayer()->CreateLayerElementOfType(OzmLayerElement::eUV);
    OzmLayerContainer* copy = OzmLayerContainer::Create(mManager, "copy");
    // The copy starts with a tangent layer of its own, so the test can tell replacing from
    // appending: afterwards there are two layers and no tangents.
    copy->CreateLayer();
    copy->GetLayer(0)->CreateLayerElementOfType(OzmLayerElement::eTangent);
    copy->CopyFrom(*mContainer);
    ASSERT_EQ(copy->GetLayerCount(), 2);
    ASSERT_NE(copy->GetLayer(0)->GetNormals(), nullptr);
    EXPECT_STREQ(copy->GetLayer(0)->GetNormals()->GetName(), "n");
    EXPECT_NE(copy->GetLayer(0)->GetNormals(), mContainer->GetLayer(0)->GetNormals());
    EXPECT_EQ(copy->GetLayer(0)->GetNormals()->GetOwner(), copy);
    EXPECT_EQ(copy->GetLayer(0)->GetTangents(), nullptr);
    EXPECT_NE(copy->GetLayer(1)->GetUVs(), nullptr);
    // Two elements, not three: the old tangent element no longer belongs to the copy.
    EXPECT_EQ(copy->GetElementCount(), 2);
}
}  // namespace
