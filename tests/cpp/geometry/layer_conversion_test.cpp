/*
 * Tests how the scene-wide conversions move materials and textures between the layer elements of a
 * mesh and the connections of the nodes that carry it. The fixture builds a scene with one node
 * holding one single-layer mesh, and its helpers attach elements in a chosen reference mode. A
 * test sets up node connections and elements, runs a fill (connections to layers) or a connect
 * (layers to connections) on the scene, then compares the arrays, reference modes and connections.
 * The element pointers are taken before the conversion, so the tests that read them afterwards
 * also rely on the element being changed in place.
 */
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "cpp/scenegraph/scene_fixture.h"
#include "geometry/file_texture.h"
#include "geometry/layer.h"
#include "geometry/layer_elements.h"
#include "geometry/mesh.h"
#include "geometry/surface_material.h"
#include "objects/criteria.h"
#include "objects/data_type.h"
#include "scenegraph/node.h"
#include "scenegraph/scene.h"

namespace {
typedef OzmLayerElement E;

// Copies the array into a vector so that a whole list can be compared in one expectation, which
// checks the count, order and values together.
template <class T>
std::vector<T> Items(const OzmLayerElementArrayTemplate<T>& array)
{
    std::vector<T> items;
    for (int i = 0, count = array.GetCount(); i < count; ++i) items.push_back(array.GetAt(i));
    return items;
}

// The helpers work on mMesh and its layer 0, so the constructor has to create the layer before a
// test calls MaterialElement or TextureElement.
struct LayerConversionTest : SceneFixture
{
    LayerConversionTest() : mScene(OzmScene::Create(mManager, "scene"))
    {
        mMesh = OzmMesh::Create(mScene, "mesh");
        mMesh->CreateLayer();
        mNode = AddNode("node");
        // Makes the mesh the attribute of the node. The conversions reach the materials and
        // textures of a mesh through this link, and one test cuts it on purpose.
        mNode->SetNodeAttribute(mMesh);
    }

    OzmNode* AddNode(const char* name)
    {
        OzmNode* node = OzmNode::Create(mScene, name);
        mScene->GetRootNode()->AddChild(node);
        return node;
    }

    OzmSurfaceMaterial* Material(const char* name) { return OzmSurfacePhong::Create(mScene, name); }
    OzmTexture* Texture(const char* name) { return OzmFileTexture::Create(mScene, name); }

    // Attaches a by-polygon material element with the given indices to layer 0. The direct array
    // is not filled here, because what ends up in it is what the tests examine.
    OzmLayerElementMaterial* MaterialElement(E::EReferenceMode mode, std::initializer_list<int> indices)
    {
        OzmLayerElementMaterial* element = OzmLayerElementMaterial::Create(mMesh, "materials");
        element->SetMappingMode(E::eByPolygon);
        element->SetReferenceMode(mode);
        for (int i : indices) element->GetIndexArray().Add(i);
        mMesh->GetLayer(0)->SetMaterials(element);
        return element;
    }

    // Like MaterialElement, but for a texture channel and with an optional direct list. Calls for
    // different channels add further elements to the same layer.
    OzmLayerElementTexture* TextureElement(E::EType channel, E::EReferenceMode mode, std::initializer_list<int> indices,
                                           std::initializer_list<OzmTexture*> direct = {})
    {
        OzmLayerElementTexture* element = OzmLayerElementTexture::Create(mMesh, "textures");
        element->SetMappingMode(E::eByPolygon);
        element->SetReferenceMode(mode);
        for (int i : indices) element->GetIndexArray().Add(i);
        for (OzmTexture* texture : direct) element->GetDirectArray().Add(texture);
        mMesh->GetLayer(0)->SetTextures(channel, element);
        return element;
    }

    OzmScene* mScene;
    OzmMesh* mMesh;
    OzmNode* mNode;
};

// The node has two materials, so the valid indices are 0 and 1. Of {0, 0, 1, 5, -3}, the 5 and the
// -3 name no material and both become -1, while the other three keep their values.
TEST_F(LayerConversionTest, FillingMaterialsMapsIndicesThroughTheNodesMaterials)
{
    OzmSurfaceMaterial* a = Material("A");
    OzmSurfaceMaterial* b = Material("B");
    mNode->AddMaterial(a);
    mNode->AddMaterial(b);
    OzmLayerElementMaterial* element = MaterialElement(E::eIndex, {0, 0, 1, 5, -3});

    mScene->FillMaterialLayersFromConnections();

    EXPECT_EQ(element->GetReferenceMode(), E::eIndexToDirect);
    EXPECT_EQ(Items(element->GetDirectArray()), (std::vector<OzmSurfaceMaterial*>{a, b}));
    EXPECT_EQ(Items(element->GetIndexArray()), (std::vector<int>{0, 0, 1, -1, -1}));
}

TEST_F(LayerConversionTest, MaterialIndicesToDirectTouchesOnlyIndexElements)
{
    mNode->AddMaterial(Material("A"));
    // Index 3 is out of range for a node with one material, which makes any conversion visible: it
    // stays 3 while the element is already eIndexToDirect.
    OzmLayerElementMaterial* element = MaterialElement(E::eIndexToDirect, {3});
    mScene->ConvertMaterialIndicesToDirect();
    EXPECT_EQ(Items(element->GetIndexArray()), (std::vector<int>{3}));

    // Only the mode changes here. The same index 3 is now checked against the single material and
    // turns into -1.
    element->SetReferenceMode(E::eIndex);
    mScene->ConvertMaterialIndicesToDirect();
    EXPECT_EQ(element->GetReferenceMode(), E::eIndexToDirect);
    EXPECT_EQ(Items(element->GetIndexArray()), (std::vector<int>{-1}));
}

TEST_F(LayerConversionTest, FillingTexturesFillsDirectListsOfTheDiffuseChannelOnly)
{
    OzmTexture* t0 = Texture("T0");
    OzmTexture* t1 = Texture("T1");
    mNode->ConnectSrcObject(t0);
    mNode->ConnectSrcObject(t1);
    OzmLayerElementTexture* diffuse = TextureElement(E::eTextureDiffuse, E::eDirect, {});
    OzmLayerElementTexture* specular = TextureElement(E::eTextureSpecular, E::eDirect, {});
    // In eIndex mode the indices count through the textures of the node, where 1 is t1. The direct
    // list holds t1 at position 0, so {1, 1, 7} becomes {0, 0, -1}: 1 is rewritten to 0, and 7
    // names no texture.
    OzmLayerElementTexture* bump = TextureElement(E::eTextureBump, E::eIndex, {1, 1, 7}, {t1});

    mScene->FillTextureLayersFromConnections();

    EXPECT_EQ(Items(diffuse->GetDirectArray()), (std::vector<OzmTexture*>{t0, t1}));
    // An empty direct list outside the diffuse channel stays empty, although the node has two
    // textures to offer.
    EXPECT_EQ(specular->GetDirectArray().GetCount(), 0);
    EXPECT_EQ(bump->GetReferenceMode(), E::eIndexToDirect);
    EXPECT_EQ(Items(bump->GetDirectArray()), (std::vector<OzmTexture*>{t1}));
    EXPECT_EQ(Items(bump->GetIndexArray()), (std::vector<int>{0, 0, -1}));
}

TEST_F(LayerConversionTest, GeometryWithoutANodeKeepsItsElementsInFillsAndLosesThemInConnects)
{
    // Detaches the mesh, and the assertion below makes sure that no node is left among its
    // destinations, since one would give the conversions a place to look.
    mNode->SetNodeAttribute(nullptr);
    ASSERT_EQ(mMesh->GetDstObjectCount(OzmCriteria::ObjectType(OzmNode::ClassId)), 0);
    MaterialElement(E::eIndex, {0});
    TextureElement(E::eTextureDiffuse, E::eIndexToDirect, {0}, {Texture("T")});
    OzmLayer* layer = mMesh->GetLayer(0);

    mScene->FillMaterialLayersFromConnections();
    mScene->FillTextureLayersFromConnections();
    EXPECT_NE(layer->GetMaterials(), nullptr);
    EXPECT_NE(layer->GetTextures(E::eTextureDiffuse), nullptr);

    mScene->ConnectMaterialsFromLayers();
    mScene->ConnectTexturesFromLayers();
    EXPECT_EQ(layer->GetMaterials(), nullptr);
    EXPECT_EQ(layer->GetTextures(E::eTextureDiffuse), nullptr);
    // The connects remove the elements from the mesh itself and not merely from the layer slots.
    EXPECT_EQ(mMesh->GetElementCount(), 0);
}

TEST_F(LayerConversionTest, ConnectingTexturesConnectsTheListAndCutsIndicesPastIt)
{
    OzmTexture* t0 = Texture("T0");
    OzmTexture* t1 = Texture("T1");
    // The list has two textures, so 2 is one past its end. Only that entry is cut to -1; the valid
    // ones around it keep their places and values.
    OzmLayerElementTexture* element = TextureElement(E::eTextureDiffuse, E::eIndexToDirect, {0, 2, 1}, {t0, t1});
    // A direct element has no indices of its own. Connecting gives it an index array that counts
    // through its list, here {0} for one texture.
    OzmLayerElementTexture* direct = TextureElement(E::eTextureEmissive, E::eDirect, {}, {t1});

    mScene->ConnectTexturesFromLayers();

    EXPECT_EQ(Items(element->GetIndexArray()), (std::vector<int>{0, -1, 1}));
    EXPECT_EQ(direct->GetReferenceMode(), E::eIndexToDirect);
    EXPECT_EQ(Items(direct->GetIndexArray()), (std::vector<int>{0}));
    EXPECT_TRUE(mNode->IsConnectedSrcObject(t0));
    EXPECT_TRUE(mNode->IsConnectedSrcObject(t1));
}

TEST_F(LayerConversionTest, ConnectingMaterialsConnectsADirectListAndIndexesIt)
{
    OzmSurfaceMaterial* a = Material("A");
    OzmSurfaceMaterial* b = Material("B");
    OzmLayerElementMaterial* element = MaterialElement(E::eDirect, {});
    // Written while bound to no node: a list of its own.
    element->SetOwner(nullptr, 0);
    element->GetDirectArray().Add(a);
    element->GetDirectArray().Add(b);
    element->SetOwner(mMesh, 0);

    mScene->ConnectMaterialsFromLayers();

    EXPECT_EQ(element->GetReferenceMode(), E::eIndexToDirect);
    EXPECT_EQ(Items(element->GetIndexArray()), (std::vector<int>{0, 1}));
    ASSERT_EQ(mNode->GetMaterialCount(), 2);
    EXPECT_EQ(mNode->GetMaterial(0), a);
    EXPECT_EQ(mNode->GetMaterial(1), b);
}

TEST_F(LayerConversionTest, ASharedMaterialWithAnAssetReferenceIsReplacedOnce)
{
    OzmSurfaceMaterial* shared = Material("shared");
    // This property on the material is what causes its replacement. The plain material below lacks
    // it and must stay connected as it is.
    OzmProperty reference = OzmProperty::Create(shared->RootProperty, OzmStringDT, "QURNAssetReferenceID", "", true);
    OzmString id("asset-7");
    reference.Set(&id, eOzmString);
    OzmSurfaceMaterial* plain = Material("plain");
    OzmNode* other = AddNode("other");
    other->SetNodeAttribute(mMesh);
    // Both nodes share the mesh and get the materials in the same order, so the indices {0, 1}
    // mean the same on either node.
    for (OzmNode* node : {mNode, other})
    {
        node->AddMaterial(shared);
        node->AddMaterial(plain);
    }
    MaterialElement(E::eIndexToDirect, {0, 1});
    const int objectsBefore = mScene->GetSrcObjectCount();

    mScene->ConnectMaterialsFromLayers();

    // One stand-in for both nodes, holding the reference; the material is gone.
    OzmObject* standIn = mNode->GetSrcObject(OzmCriteria::ObjectTypeStrict(OzmObject::ClassId), 0);
    ASSERT_NE(standIn, nullptr);
    EXPECT_STREQ(standIn->GetName(), "shared");
    EXPECT_TRUE(other->IsConnectedSrcObject(standIn));
    OzmString held;
    ASSERT_TRUE(standIn->RootProperty.Find("QURNAssetReferenceID").Get(&held, eOzmString));
    EXPECT_STREQ(held.Buffer(), "asset-7");
    EXPECT_EQ(mScene->GetSrcObjectCount(), objectsBefore);
    EXPECT_EQ(mNode->GetMaterialCount(), 1);
    // With the shared material gone, plain moves from position 1 to position 0.
    EXPECT_EQ(mNode->GetMaterial(0), plain);
    EXPECT_EQ(other->GetMaterial(0), plain);
}
}  // namespace
