/*
 * Tests OzmMaterialConverter, which moves textures between two forms: layer elements of a mesh
 * that give each polygon an index, and connections to the properties of the node's materials.
 * Stage builds small scenes in either form and reads the outcome per polygon, so the two forms can
 * be compared. A typical test makes a mesh node, adds materials and textures, runs one conversion
 * or both and then looks at materials, layers and surviving objects. The first tests pin the hash,
 * the reset and the blend mode mapping of the combination record.
 */
#include <cstring>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "fileio/material_converter.h"
#include "geometry/file_texture.h"
#include "geometry/layer.h"
#include "geometry/layer_elements.h"
#include "geometry/layered_texture.h"
#include "geometry/mesh.h"
#include "geometry/surface_material.h"
#include "objects/criteria.h"
#include "objects/manager.h"
#include "scenegraph/node.h"
#include "scenegraph/scene.h"

namespace {
typedef OzmLayerElement E;
typedef OzmMaterialConverter::Combination Combination;

const int kDiffuse = 0;
const int kBump = 10;

// Builds a record from the given first bytes and zeros for the rest, so that padding has a defined
// value too. The list must not be longer than the record.
uint32_t HashOfBytes(std::vector<unsigned char> leading)
{
    unsigned char bytes[sizeof(Combination)] = {};
    // The data pointer of an empty vector may be null, which memcpy does not allow even for zero
    // bytes.
    if (!leading.empty()) std::memcpy(bytes, leading.data(), leading.size());
    Combination record;
    std::memcpy(static_cast<void*>(&record), bytes, sizeof(bytes));
    return OzmMaterialConverter::HashCombination(record);
}

TEST(MaterialConverterHash, GoldenValues)
{
    struct Case
    {
        const char* id;
        std::vector<unsigned char> leading;
        uint32_t hash;
    };
    // Fixed results, so a change of the hash does not go unnoticed. The last case covers a byte
    // above 127, whose share depends on whether bytes are read as signed.
    const Case cases[] = {
        {"all_zero", {}, 0u},
        {"abc", {'a', 'b', 'c'}, 0xDB0BAC24u},
        {"high_byte_counts_negative", {0x80}, 0x13B1ADF7u},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.id);
        EXPECT_EQ(HashOfBytes(c.leading), c.hash);
    }
}

TEST(MaterialConverterHash, FreshRecordIsZeroWithNormalBlendModes)
{
    Combination record;
    // Fills the record with a pattern first, so a field that Reset forgot would not look right by
    // chance.
    std::memset(static_cast<void*>(&record), 0x5A, sizeof(record));
    record.Reset();
    EXPECT_EQ(record.mMaterial, nullptr);
    EXPECT_EQ(record.mMaterialIndex, 0);
    for (int c = 0; c < OzmMaterialConverter::kChannelCount; ++c)
    {
        EXPECT_EQ(record.mTextures[c], nullptr);
        EXPECT_EQ(record.mBlendModes[c], 5);
    }
}

TEST(MaterialConverterHash, BlendModesOutsideTheLayeredRangeBecomeNormal)
{
    // Pairs of input and expected result. Modes from 0 to 30 stay as they are; the values on
    // either side, 31 and -1, fall back to 5.
    const int cases[][2] = {{0, 0}, {4, 4}, {5, 5}, {6, 6}, {30, 30}, {31, 5}, {-1, 5}, {1000, 5}};
    for (const auto& c : cases) EXPECT_EQ(OzmMaterialConverter::ToLayeredBlendMode(c[0]), c[1]) << c[0];
}

void SetUVSet(OzmTexture* texture, const char* name)
{
    OzmString value(name);
    texture->UVSet.Set(&value, eOzmString);
}

// A manager and a scene, destroyed with everything they own.
struct Stage
{
    // The scene is created inside the manager, so mManager has to stay declared before mScene:
    // members are initialised in that order.
    Stage() : mManager(OzmManager::Create()), mScene(OzmScene::Create(mManager, "scene")) {}
    ~Stage() { mManager->Destroy(); }
    Stage(const Stage&) = delete;
    Stage& operator=(const Stage&) = delete;

    // A node with a mesh of `polygons` triangles.
    OzmNode* MeshNode(const char* name, int polygons)
    {
        OzmMesh* mesh = OzmMesh::Create(mScene, (std::string(name) + "Mesh").c_str());
        mesh->InitControlPoints(3);
        std::vector<int> list;
        // The last vertex of a polygon is stored as its complement to mark the end, so ~2 is -3
        // and two triangles give 0, 1, -3, 0, 1, -3. The triangles share the same three points, as
        // only their number matters here.
        for (int p = 0; p < polygons; ++p) list.insert(list.end(), {0, 1, ~2});
        mesh->AppendPolygonList(list.data(), int(list.size()));
        OzmNode* node = OzmNode::Create(mScene, name);
        mScene->GetRootNode()->AddChild(node);
        node->SetNodeAttribute(mesh);
        return node;
    }

    static OzmMesh& MeshOf(OzmNode* node) { return *node->GetMesh(); }

    // Creates the layers up to the index where they are missing, so merely asking may change the
    // mesh. A test that checks the number of layers has to do so before asking for a higher one.
    static OzmLayer& LayerOf(OzmNode* node, int index)
    {
        OzmMesh& mesh = MeshOf(node);
        while (mesh.GetLayerCount() <= index) mesh.CreateLayer();
        return *mesh.GetLayer(index);
    }

    OzmSurfaceMaterial* Material(const char* name) { return OzmSurfacePhong::Create(mScene, name); }
    OzmTexture* Texture(const char* name) { return OzmFileTexture::Create(mScene, name); }

    // Puts a material element on layer 0. The indices refer to the materials of the node, in the
    // order they were added. Pass one index for eAllSame and one per polygon for eByPolygon; -1
    // stands for no material.
    static OzmLayerElementMaterial* MaterialElement(OzmNode* node, E::EMappingMode mapping, std::vector<int> indices)
    {
        OzmLayerElementMaterial* element = OzmLayerElementMaterial::Create(&MeshOf(node), "");
        element->SetMappingMode(mapping);
        element->SetReferenceMode(E::eIndexToDirect);
        for (int i : indices) element->GetIndexArray().Add(i);
        LayerOf(node, 0).SetMaterials(element);
        return element;
    }

    // The indices refer to the textures in direct, with -1 for no texture. The default blend mode
    // is translucent.
    static OzmLayerElementTexture*
    TextureElement(OzmNode* node, int layer, int channel, E::EMappingMode mapping, std::vector<OzmTexture*> direct,
                   std::vector<int> indices,
                   OzmLayerElementTexture::EBlendMode blend = OzmLayerElementTexture::eTranslucent)
    {
        OzmLayerElementTexture* element = OzmLayerElementTexture::Create(&MeshOf(node), "");
        element->SetMappingMode(mapping);
        element->SetReferenceMode(E::eIndexToDirect);
        element->SetBlendMode(blend);
        for (OzmTexture* texture : direct) element->GetDirectArray().Add(texture);
        for (int i : indices) element->GetIndexArray().Add(i);
        // The element type is the channel number added to the first texture type, so channel 0 is
        // the one read back as eTextureDiffuse.
        LayerOf(node, layer).SetTextures(E::EType(E::sTypeTextureStartIndex + channel), element);
        return element;
    }

    // Gives the first texture connected to the channel's property, which may be a layered one.
    // Null can mean no material, no such property or no connection, so a test that expects null
    // checks the material separately.
    static OzmObject* ChannelSource(const OzmSurfaceMaterial* material, int channel)
    {
        if (!material) return nullptr;
        const OzmProperty property = material->FindProperty(E::sTextureChannelNames(channel), false);
        return property.IsValid() ? property.GetSrcObject(OzmCriteria::ObjectType(OzmTexture::ClassId), 0) : nullptr;
    }

    // The material polygon p shows after a conversion to connections.
    static OzmSurfaceMaterial* PolygonMaterial(OzmNode* node, int p)
    {
        const OzmLayerElementMaterial* element = LayerOf(node, 0).GetMaterials();
        if (!element) return nullptr;
        const auto& index = element->GetIndexArray();
        // With eAllSame a single index serves the whole mesh, so entry 0 is read whatever the
        // polygon.
        const int i = index.GetAt(element->GetMappingMode() == E::eAllSame ? 0 : p);
        return node->GetMaterial(i);
    }

    // The texture a layer-form geometry gives polygon p in a channel, on
    // one layer.
    static OzmTexture* LayerTexture(OzmNode* node, int layer, int channel, int p)
    {
        const OzmLayerElementTexture* element =
            LayerOf(node, layer).GetTextures(E::EType(E::sTypeTextureStartIndex + channel));
        if (!element) return nullptr;
        const int i = element->GetIndexArray().GetAt(element->GetMappingMode() == E::eAllSame ? 0 : p);
        // A missing element and a negative index both give null: either way the polygon shows no
        // texture.
        return i < 0 ? nullptr : element->GetDirectArray().GetAt(i);
    }

    // Goes through all objects of the manager and not just the scene, so an object that was merely
    // disconnected still counts. Tests use it to tell whether an original was destroyed. Classes
    // derived from classId count as well.
    int CountNamed(const char* name, const OzmClassId& classId) const
    {
        int found = 0;
        for (int i = 0, count = mManager->GetObjectCount(); i < count; ++i)
        {
            const OzmObject* object = mManager->GetObject(i);
            if (object && object->Is(classId) && std::strcmp(object->GetName(), name) == 0) ++found;
        }
        return found;
    }

    OzmManager* mManager;
    OzmScene* mScene;
};

// Tests that run a table of cases build a Stage of their own in each round, so that objects of one
// case are not counted in the next.
struct MaterialConverterTest : ::testing::Test, Stage
{};

// ---- Layer form into connections ------------------------------------------------------

TEST_F(MaterialConverterTest, OneMaterialAndAnAllSameDiffuseTextureBecomeOneClonedMaterial)
{
    OzmNode* node = MeshNode("box", 2);
    OzmSurfaceMaterial* original = Material("Wood");
    node->AddMaterial(original);
    OzmTexture* grain = Texture("Grain");
    MaterialElement(node, E::eAllSame, {0});
    TextureElement(node, 0, kDiffuse, E::eAllSame, {grain}, {0});

    OzmMaterialConverter converter(mManager, nullptr);
    ASSERT_TRUE(converter.ConvertToMaterialConnections(*mScene));

    ASSERT_EQ(node->GetMaterialCount(), 1);
    OzmSurfaceMaterial* clone = node->GetMaterial(0);
    // The clone keeps the name of its original, so a name alone does not tell the two apart; the
    // count below does.
    EXPECT_STREQ(clone->GetName(), "Wood");
    EXPECT_EQ(ChannelSource(clone, kDiffuse), grain);
    // The texture now hangs on the material, and the element it came from is taken off the layer.
    EXPECT_EQ(LayerOf(node, 0).GetTextures(E::eTextureDiffuse), nullptr);
    // The original had no other user left.
    EXPECT_EQ(CountNamed("Wood", OzmSurfaceMaterial::ClassId), 1);
    EXPECT_EQ(PolygonMaterial(node, 1), clone);
}

TEST_F(MaterialConverterTest, TwoLayersOfOneChannelMergeIntoOneSharedLayeredTexture)
{
    OzmTexture* base = Texture("Base");
    OzmTexture* dirt = Texture("Dirt");
    OzmNode* nodes[2] = {MeshNode("first", 1), MeshNode("second", 1)};
    // Both nodes get the same pair: Base on layer 0 and Dirt added on layer 1. Their combined
    // textures are equal, which is what allows sharing.
    for (OzmNode* node : nodes)
    {
        node->AddMaterial(Material((std::string(node->GetName()) + "Mat").c_str()));
        MaterialElement(node, E::eAllSame, {0});
        TextureElement(node, 0, kDiffuse, E::eAllSame, {base}, {0});
        TextureElement(node, 1, kDiffuse, E::eAllSame, {dirt}, {0}, OzmLayerElementTexture::eAdd);
    }

    OzmMaterialConverter converter(mManager, nullptr);
    ASSERT_TRUE(converter.ConvertToMaterialConnections(*mScene));

    auto* first = static_cast<OzmLayeredTexture*>(ChannelSource(nodes[0]->GetMaterial(0), kDiffuse));
    ASSERT_NE(first, nullptr);
    ASSERT_TRUE(first->Is(OzmLayeredTexture::ClassId));
    EXPECT_STREQ(first->GetName(), "NewLayeredTexture0");
    const OzmCriteria textures = OzmCriteria::ObjectType(OzmTexture::ClassId);
    // The order of the sources follows the layers, with the lower one first.
    ASSERT_EQ(first->GetSrcObjectCount(textures), 2);
    EXPECT_EQ(first->GetSrcObject(textures, 0), base);
    EXPECT_EQ(first->GetSrcObject(textures, 1), dirt);
    OzmLayeredTexture::EBlendMode mode = OzmLayeredTexture::eNormal;
    ASSERT_TRUE(first->GetTextureBlendMode(1, mode));
    // The two classes have separate enums for blending: eAdd of a layer element corresponds to
    // eAdditive of a layered texture.
    EXPECT_EQ(mode, OzmLayeredTexture::eAdditive);

    // For the second node an equal texture is found and reused instead of keeping another one.
    EXPECT_EQ(ChannelSource(nodes[1]->GetMaterial(0), kDiffuse), first);
    // The second node's copy was the converter's own: it is gone.
    EXPECT_EQ(CountNamed("NewLayeredTexture0", OzmLayeredTexture::ClassId), 1);
    EXPECT_EQ(mScene->GetTexture("NewLayeredTexture0"), first);
}

TEST_F(MaterialConverterTest, AnEqualLayeredTextureOfTheSceneIsSharedButLeftAlive)
{
    OzmTexture* base = Texture("Base");
    OzmTexture* dirt = Texture("Dirt");
    OzmLayeredTexture* layered[2];
    OzmNode* nodes[2] = {MeshNode("first", 1), MeshNode("second", 1)};
    for (int n = 0; n < 2; ++n)
    {
        // Two separate objects with equal content, made by the scene and not by the converter.
        layered[n] = OzmLayeredTexture::Create(mScene, "Stack");
        layered[n]->ConnectSrcObject(base);
        layered[n]->ConnectSrcObject(dirt);
        nodes[n]->AddMaterial(Material(n == 0 ? "A" : "B"));
        MaterialElement(nodes[n], E::eAllSame, {0});
        TextureElement(nodes[n], 0, kDiffuse, E::eAllSame, {layered[n]}, {0});
    }
    // A third node that cannot be converted (its material index names no
    // material) still names the second stack: it must outlive the
    // conversion.
    OzmNode* bystander = MeshNode("bystander", 1);
    bystander->AddMaterial(Material("C"));
    MaterialElement(bystander, E::eAllSame, {7});
    TextureElement(bystander, 0, kDiffuse, E::eAllSame, {layered[1]}, {0});

    OzmMaterialConverter converter(mManager, nullptr);
    // The result is not checked, since the bystander node keeps the conversion from being
    // complete.
    converter.ConvertToMaterialConnections(*mScene);

    // The stack met first is used for both nodes. The other one stays, because unlike a texture
    // the converter made itself, it belongs to the scene.
    EXPECT_EQ(ChannelSource(nodes[0]->GetMaterial(0), kDiffuse), layered[0]);
    EXPECT_EQ(ChannelSource(nodes[1]->GetMaterial(0), kDiffuse), layered[0]);
    EXPECT_EQ(CountNamed("Stack", OzmLayeredTexture::ClassId), 2);
    EXPECT_EQ(LayerTexture(bystander, 0, kDiffuse, 0), layered[1]);
}

TEST_F(MaterialConverterTest, TexturesWithoutAnyMaterialGetAPhongNamedAfterTheNode)
{
    OzmNode* node = MeshNode("crate", 2);
    OzmTexture* planks = Texture("Planks");
    // The node has neither a material nor a material element, so the converter has to supply both.
    TextureElement(node, 0, kDiffuse, E::eByPolygon, {planks}, {0, 0});

    OzmMaterialConverter converter(mManager, nullptr);
    ASSERT_TRUE(converter.ConvertToMaterialConnections(*mScene));

    ASSERT_EQ(node->GetMaterialCount(), 1);
    OzmSurfaceMaterial* material = node->GetMaterial(0);
    // The name is the node's name with "Mat" appended.
    EXPECT_STREQ(material->GetName(), "crateMat");
    EXPECT_TRUE(material->Is(OzmSurfacePhong::ClassId));
    EXPECT_EQ(ChannelSource(material, kDiffuse), planks);
}

TEST_F(MaterialConverterTest, IndexMinusOneUsesOneDefaultMaterialPerConverter)
{
    OzmTexture* paint = Texture("Paint");
    OzmNode* nodes[2] = {MeshNode("left", 2), MeshNode("right", 1)};
    nodes[0]->AddMaterial(Material("Metal"));
    // Polygon 0 uses Metal. Polygon 1 has the index -1 and falls to the default material.
    MaterialElement(nodes[0], E::eByPolygon, {0, -1});
    TextureElement(nodes[0], 0, kDiffuse, E::eByPolygon, {paint}, {0, 0});
    nodes[1]->AddMaterial(Material("Stone"));
    MaterialElement(nodes[1], E::eByPolygon, {-1});
    TextureElement(nodes[1], 0, kDiffuse, E::eByPolygon, {paint}, {0});

    OzmMaterialConverter converter(mManager, nullptr);
    ASSERT_TRUE(converter.ConvertToMaterialConnections(*mScene));

    OzmSurfaceMaterial* fallback = converter.GetDefaultMaterial();
    ASSERT_NE(fallback, nullptr);
    EXPECT_STREQ(fallback->GetName(), "DefaultMaterial");
    // Asking again returns the same object and does not make another.
    EXPECT_EQ(converter.GetDefaultMaterial(), fallback);
    // Both nodes' -1 polygons show the one clone made for the same
    // default material and texture.
    OzmSurfaceMaterial* left = PolygonMaterial(nodes[0], 1);
    ASSERT_NE(left, nullptr);
    EXPECT_STREQ(left->GetName(), "DefaultMaterial");
    EXPECT_EQ(ChannelSource(left, kDiffuse), paint);
    EXPECT_STREQ(PolygonMaterial(nodes[0], 0)->GetName(), "Metal");
    // Sharing reaches across nodes: the combination of default material and Paint is the same on
    // both, so one clone serves them.
    EXPECT_EQ(PolygonMaterial(nodes[1], 0), left);
}

TEST_F(MaterialConverterTest, PolygonsSharingAMaterialIndexKeepTheirOwnTextures)
{
    OzmNode* node = MeshNode("wall", 4);
    OzmSurfaceMaterial* brick = Material("Brick");
    node->AddMaterial(brick);
    OzmTexture* red = Texture("Red");
    OzmTexture* grey = Texture("Grey");
    MaterialElement(node, E::eByPolygon, {0, 0, 0, 0});
    // The polygons get red, grey, nothing and grey although they all use material 0.
    TextureElement(node, 0, kDiffuse, E::eByPolygon, {red, grey}, {0, 1, -1, 1});

    OzmMaterialConverter converter(mManager, nullptr);
    ASSERT_TRUE(converter.ConvertToMaterialConnections(*mScene));

    const OzmObject* expected[] = {red, grey, nullptr, grey};
    for (int p = 0; p < 4; ++p)
    {
        SCOPED_TRACE(p);
        OzmSurfaceMaterial* material = PolygonMaterial(node, p);
        ASSERT_NE(material, nullptr);
        EXPECT_STREQ(material->GetName(), "Brick");
        // The polygon without a texture still has its material; only the channel is empty.
        EXPECT_EQ(ChannelSource(material, kDiffuse), expected[p]);
    }
    // Four polygons give three combinations: Brick with red, Brick with grey and Brick alone.
    // Polygons 1 and 3 share one clone.
    EXPECT_EQ(node->GetMaterialCount(), 3);
    EXPECT_EQ(PolygonMaterial(node, 1), PolygonMaterial(node, 3));
}

TEST_F(MaterialConverterTest, AGatheredMaterialIsDestroyedOnlyWhenNothingUsesIt)
{
    struct Case
    {
        const char* id;
        // Adds one more user of the material before the conversion. The lambdas capture nothing,
        // so they convert to a plain function pointer.
        void (*otherUse)(Stage&, OzmSurfaceMaterial*);
        bool survives;
    };
    const Case cases[] = {
        {"only_the_converted_node", [](Stage&, OzmSurfaceMaterial*) {}, false},
        {"node_without_geometry",
         [](Stage& t, OzmSurfaceMaterial* m) {
             OzmNode* plain = OzmNode::Create(t.mScene, "plain");
             t.mScene->GetRootNode()->AddChild(plain);
             plain->AddMaterial(m);
         },
         true},
        {"property_of_another_object",
         [](Stage& t, OzmSurfaceMaterial* m) {
             // Here the user is a property of another material, not a node or an object as such.
             OzmSurfaceMaterial* layered = t.Material("Outer");
             layered->FindProperty("DiffuseColor").ConnectSrcObject(m);
         },
         true},
        {"plain_object",
         [](Stage& t, OzmSurfaceMaterial* m) { OzmObject::Create(t.mScene, "holder")->ConnectSrcObject(m); }, true},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.id);
        Stage t;
        OzmNode* node = t.MeshNode("shelf", 1);
        OzmSurfaceMaterial* original = t.Material("Oak");
        node->AddMaterial(original);
        MaterialElement(node, E::eAllSame, {0});
        TextureElement(node, 0, kDiffuse, E::eAllSame, {t.Texture("Rings")}, {0});
        c.otherUse(t, original);

        OzmMaterialConverter converter(t.mManager, nullptr);
        ASSERT_TRUE(converter.ConvertToMaterialConnections(*t.mScene));

        // The node gets a clone in each case, whether or not the original survives.
        EXPECT_NE(node->GetMaterial(0), original);
        // The clone is also called "Oak", so 2 means that the original is still there and 1 that
        // only the clone is left.
        EXPECT_EQ(t.CountNamed("Oak", OzmSurfaceMaterial::ClassId), c.survives ? 2 : 1);
    }
}

TEST_F(MaterialConverterTest, LayersTheCheckRefusesLeaveTheNodeUnconverted)
{
    struct Case
    {
        const char* id;
        // Changes one thing in a node that could otherwise be converted, so the refusal can be put
        // down to that change.
        void (*spoil)(OzmNode*, OzmTexture*);
    };
    const Case cases[] = {
        {"material_index_past_the_materials",
         [](OzmNode* node, OzmTexture*) { LayerOf(node, 0).GetMaterials()->GetIndexArray().SetAt(1, 4); }},
        {"material_element_direct",
         [](OzmNode* node, OzmTexture*) { LayerOf(node, 0).GetMaterials()->SetReferenceMode(E::eDirect); }},
        {"material_element_by_vertex",
         [](OzmNode* node, OzmTexture*) { LayerOf(node, 0).GetMaterials()->SetMappingMode(E::eByControlPoint); }},
        {"too_few_material_indices",
         [](OzmNode* node, OzmTexture*) { LayerOf(node, 0).GetMaterials()->GetIndexArray().RemoveAt(1); }},
        {"texture_index_past_the_textures",
         [](OzmNode* node, OzmTexture*) {
             // The element holds a single texture, so only index 0 would be valid.
             LayerOf(node, 0).GetTextures(E::eTextureDiffuse)->GetIndexArray().SetAt(0, 3);
         }},
        {"material_element_on_a_second_layer",
         [](OzmNode* node, OzmTexture*) {
             // The element is valid in itself; what is refused is a second one beside that on
             // layer 0.
             OzmLayerElementMaterial* more = OzmLayerElementMaterial::Create(&MeshOf(node), "");
             more->SetMappingMode(E::eAllSame);
             more->SetReferenceMode(E::eIndexToDirect);
             more->GetIndexArray().Add(0);
             LayerOf(node, 1).SetMaterials(more);
         }},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.id);
        Stage t;
        OzmNode* node = t.MeshNode("bad", 2);
        OzmSurfaceMaterial* material = t.Material("M");
        node->AddMaterial(material);
        OzmTexture* texture = t.Texture("T");
        MaterialElement(node, E::eByPolygon, {0, 0});
        TextureElement(node, 0, kDiffuse, E::eByPolygon, {texture}, {0, 0});
        c.spoil(node, texture);

        OzmMaterialConverter converter(t.mManager, nullptr);
        // The check has to come before the first change to a node. A refused node keeps its
        // material and its texture element, so no half-converted state is left.
        EXPECT_FALSE(converter.ConvertToMaterialConnections(*t.mScene));
        EXPECT_EQ(node->GetMaterial(0), material);
        EXPECT_NE(LayerOf(node, 0).GetTextures(E::eTextureDiffuse), nullptr);
    }
}

TEST_F(MaterialConverterTest, AShortByPolygonTextureListIsPaddedAndTheRestGetsNoTexture)
{
    OzmNode* node = MeshNode("strip", 3);
    node->AddMaterial(Material("M"));
    OzmTexture* stripe = Texture("Stripe");
    MaterialElement(node, E::eByPolygon, {0, 0, 0});
    // One index for three polygons. A short list is accepted for textures, while a short list of
    // material indices makes the converter refuse the node. The polygons past the end count as
    // having no texture.
    TextureElement(node, 0, kDiffuse, E::eByPolygon, {stripe}, {0});

    OzmMaterialConverter converter(mManager, nullptr);
    ASSERT_TRUE(converter.ConvertToMaterialConnections(*mScene));
    EXPECT_EQ(ChannelSource(PolygonMaterial(node, 0), kDiffuse), stripe);
    EXPECT_EQ(ChannelSource(PolygonMaterial(node, 2), kDiffuse), nullptr);
}

TEST_F(MaterialConverterTest, UVSetsOfOtherChannelsMoveToTheDiffuseSlot)
{
    OzmNode* node = MeshNode("panel", 1);
    node->AddMaterial(Material("M"));
    MaterialElement(node, E::eAllSame, {0});
    OzmTexture* bumpy = Texture("Bumpy");
    TextureElement(node, 0, kBump, E::eAllSame, {bumpy}, {0});
    OzmMesh& mesh = MeshOf(node);
    OzmLayerElementUV* diffuseUV = OzmLayerElementUV::Create(&mesh, "");
    OzmLayerElementUV* bumpUV = OzmLayerElementUV::Create(&mesh, "bumpUV");
    // Both sets sit on layer 0, one in the diffuse slot and one in the bump slot. The diffuse one
    // has no name yet.
    LayerOf(node, 0).SetUVs(diffuseUV);
    LayerOf(node, 0).SetUVs(bumpUV, E::eTextureBump);

    OzmMaterialConverter converter(mManager, nullptr);
    ASSERT_TRUE(converter.ConvertToMaterialConnections(*mScene));

    // In connection form a texture finds its UV set by name, so a set without a name is given one.
    EXPECT_STREQ(diffuseUV->GetName(), "UVSet0");
    // The link between texture and set, until now the shared channel of the layer, is kept as a
    // name in the texture.
    EXPECT_EQ(bumpy->UVSet.Get(), OzmString("bumpUV"));
    EXPECT_EQ(LayerOf(node, 0).GetUVs(E::eTextureBump), nullptr);
    EXPECT_EQ(LayerOf(node, 0).GetUVs(), diffuseUV);
    // The diffuse slot of layer 0 is already taken, so the bump set moves to the diffuse slot of a
    // new layer.
    ASSERT_EQ(mesh.GetLayerCount(), 2);
    EXPECT_EQ(mesh.GetLayer(1)->GetUVs(), bumpUV);
}

// ---- Connections into layer form --------------------------------------------------------

TEST_F(MaterialConverterTest, ALayeredTextureOfTwoBlendModesGivesOneLayerPerMode)
{
    OzmNode* node = MeshNode("tile", 2);
    OzmSurfaceMaterial* material = Material("Tile");
    node->AddMaterial(material);
    MaterialElement(node, E::eByPolygon, {0, 0});
    OzmTexture* glaze = Texture("Glaze");
    OzmTexture* crackle = Texture("Crackle");
    OzmLayeredTexture* layered = OzmLayeredTexture::Create(mScene, "Finish");
    layered->ConnectSrcObject(glaze);
    layered->ConnectSrcObject(crackle);
    // A texture element has one blend mode for the whole layer, so two textures with different
    // modes cannot share one. Each gets a layer of its own, in the order of the sources.
    layered->SetTextureBlendMode(0, OzmLayeredTexture::eAdditive);
    layered->SetTextureBlendMode(1, OzmLayeredTexture::eModulate);
    material->FindProperty("DiffuseColor").ConnectSrcObject(layered);

    OzmMaterialConverter converter(mManager, nullptr);
    ASSERT_TRUE(converter.ConvertToLayerElements(*mScene));

    OzmLayerElementTexture* bottom = LayerOf(node, 0).GetTextures(E::eTextureDiffuse);
    OzmLayerElementTexture* top = LayerOf(node, 1).GetTextures(E::eTextureDiffuse);
    ASSERT_NE(bottom, nullptr);
    ASSERT_NE(top, nullptr);
    EXPECT_EQ(bottom->GetBlendMode(), OzmLayerElementTexture::eAdd);
    EXPECT_EQ(top->GetBlendMode(), OzmLayerElementTexture::eModulate);
    for (int p = 0; p < 2; ++p)
    {
        EXPECT_EQ(LayerTexture(node, 0, kDiffuse, p), glaze);
        EXPECT_EQ(LayerTexture(node, 1, kDiffuse, p), crackle);
    }
    // The texture is disconnected from the material, or it would be present in both forms.
    EXPECT_EQ(ChannelSource(material, kDiffuse), nullptr);
}

TEST_F(MaterialConverterTest, ATextureNamingAMissingUVSetLandsOnLayerZeroWithoutOne)
{
    OzmNode* node = MeshNode("floor", 1);
    OzmSurfaceMaterial* material = Material("Floor");
    node->AddMaterial(material);
    MaterialElement(node, E::eAllSame, {0});
    OzmLayerElementUV* uv = OzmLayerElementUV::Create(&MeshOf(node), "main");
    LayerOf(node, 0).SetUVs(uv);
    OzmTexture* boards = Texture("Boards");
    // No UV set of the mesh has this name. The texture has to be kept all the same, so it goes to
    // layer 0.
    SetUVSet(boards, "nowhere");
    material->FindProperty("DiffuseColor").ConnectSrcObject(boards);

    OzmMaterialConverter converter(mManager, nullptr);
    ASSERT_TRUE(converter.ConvertToLayerElements(*mScene));

    // Checked first, since LayerOf could create layers itself.
    EXPECT_EQ(MeshOf(node).GetLayerCount(), 1);
    EXPECT_EQ(LayerTexture(node, 0, kDiffuse, 0), boards);
    // The set nobody took is back where it was, and nothing was added.
    EXPECT_EQ(LayerOf(node, 0).GetUVs(), uv);
    EXPECT_EQ(LayerOf(node, 0).GetUVSetCount(), 1);
}

TEST_F(MaterialConverterTest, TexturesOnTheirUVSetsTakeTheSetsAlong)
{
    OzmNode* node = MeshNode("sign", 1);
    OzmSurfaceMaterial* material = Material("Sign");
    node->AddMaterial(material);
    MaterialElement(node, E::eAllSame, {0});
    OzmLayerElementUV* uvA = OzmLayerElementUV::Create(&MeshOf(node), "a");
    OzmLayerElementUV* uvB = OzmLayerElementUV::Create(&MeshOf(node), "b");
    LayerOf(node, 0).SetUVs(uvA);
    LayerOf(node, 1).SetUVs(uvB);
    OzmTexture* paint = Texture("Paint");
    // Both textures ask for set "b", which lies on layer 1 at the start, while "a" sits on layer
    // 0.
    SetUVSet(paint, "b");
    OzmTexture* relief = Texture("Relief");
    SetUVSet(relief, "b");
    material->FindProperty("DiffuseColor").ConnectSrcObject(paint);
    material->FindProperty("Bump").ConnectSrcObject(relief);

    OzmMaterialConverter converter(mManager, nullptr);
    ASSERT_TRUE(converter.ConvertToLayerElements(*mScene));

    // Both land on layer 0, the diffuse one with set "b", the bump one
    // with a copy of it; "a" goes back to the first free diffuse slot.
    EXPECT_EQ(LayerTexture(node, 0, kDiffuse, 0), paint);
    EXPECT_EQ(LayerTexture(node, 0, kBump, 0), relief);
    // The set itself moves from layer 1 to layer 0 along with the diffuse texture.
    EXPECT_EQ(LayerOf(node, 0).GetUVs(), uvB);
    const OzmLayerElementUV* copy = LayerOf(node, 0).GetUVs(E::eTextureBump);
    ASSERT_NE(copy, nullptr);
    // The diffuse channel already holds the original, so the bump channel gets an object of its
    // own. It has the same name, so that a lookup by name still works.
    EXPECT_NE(copy, uvB);
    EXPECT_STREQ(copy->GetName(), "b");
    // Layer 1 became free when "b" moved down, so "a" ends up there and no set is lost.
    EXPECT_EQ(LayerOf(node, 1).GetUVs(), uvA);
}

// ---- Both ways -----------------------------------------------------------------------

TEST_F(MaterialConverterTest, ToLayerElementsAndBackKeepsEveryPolygonsTextures)
{
    const int polygons = 6;
    OzmNode* node = MeshNode("house", polygons);
    OzmSurfaceMaterial* roof = Material("Roof");
    OzmSurfaceMaterial* walls = Material("Walls");
    node->AddMaterial(roof);
    node->AddMaterial(walls);
    // Polygons 0 and 3 use Roof, polygons 1, 2 and 5 use Walls, and polygon 4 has no material.
    MaterialElement(node, E::eByPolygon, {0, 1, 1, 0, -1, 1});
    OzmTexture* tiles = Texture("Tiles");
    OzmTexture* tileBump = Texture("TileBump");
    OzmTexture* plaster = Texture("Plaster");
    roof->FindProperty("DiffuseColor").ConnectSrcObject(tiles);
    roof->FindProperty("Bump").ConnectSrcObject(tileBump);
    walls->FindProperty("DiffuseColor").ConnectSrcObject(plaster);

    OzmMaterialConverter converter(mManager, nullptr);
    ASSERT_TRUE(converter.ConvertToLayerElements(*mScene));
    // What the indices above should give. Roof brings a diffuse and a bump texture, Walls only a
    // diffuse one, and polygon 4 nothing in either channel.
    const OzmTexture* diffuse[] = {tiles, plaster, plaster, tiles, nullptr, plaster};
    const OzmTexture* bump[] = {tileBump, nullptr, nullptr, tileBump, nullptr, nullptr};
    for (int p = 0; p < polygons; ++p)
    {
        SCOPED_TRACE(p);
        EXPECT_EQ(LayerTexture(node, 0, kDiffuse, p), diffuse[p]);
        EXPECT_EQ(LayerTexture(node, 0, kBump, p), bump[p]);
    }

    // The same converter goes back the other way, so whatever it keeps from the first conversion
    // must not disturb the second.
    ASSERT_TRUE(converter.ConvertToMaterialConnections(*mScene));
    for (int p = 0; p < polygons; ++p)
    {
        SCOPED_TRACE(p);
        const OzmSurfaceMaterial* material = PolygonMaterial(node, p);
        // This polygon had the index -1. The way back gives it the default material, so its
        // material differs from the start although it still has no texture.
        if (p == 4)
        {
            ASSERT_NE(material, nullptr);
            EXPECT_STREQ(material->GetName(), "DefaultMaterial");
            continue;
        }
        ASSERT_NE(material, nullptr);
        EXPECT_STREQ(material->GetName(), diffuse[p] == tiles ? "Roof" : "Walls");
        EXPECT_EQ(ChannelSource(material, kDiffuse), diffuse[p]);
        EXPECT_EQ(ChannelSource(material, kBump), bump[p]);
    }
    // After the way back no texture element may remain, or the textures would exist in both forms.
    EXPECT_EQ(LayerOf(node, 0).GetTextures(E::eTextureDiffuse), nullptr);
    EXPECT_EQ(LayerOf(node, 0).GetTextures(E::eTextureBump), nullptr);
}

TEST_F(MaterialConverterTest, ToConnectionsAndBackGivesTheSameTexturePerPolygonAndChannel)
{
    const int polygons = 5;
    OzmNode* node = MeshNode("fence", polygons);
    node->AddMaterial(Material("Paint"));
    node->AddMaterial(Material("Rust"));
    MaterialElement(node, E::eByPolygon, {0, 0, 1, 1, 0});
    OzmTexture* white = Texture("White");
    OzmTexture* green = Texture("Green");
    OzmTexture* flakes = Texture("Flakes");
    // With the bump list below, the five polygons have five different combinations: Paint with
    // white, Paint with green and flakes, Rust with white and flakes, Rust with flakes, and Paint
    // with green. Each one needs its own clone, so a mix-up of polygons would show.
    TextureElement(node, 0, kDiffuse, E::eByPolygon, {white, green}, {0, 1, 0, -1, 1});
    TextureElement(node, 0, kBump, E::eByPolygon, {flakes}, {-1, 0, 0, 0, -1});
    // Recorded before the conversion, which takes the elements off the layers.
    OzmTexture* before[2][polygons];
    for (int p = 0; p < polygons; ++p)
    {
        before[0][p] = LayerTexture(node, 0, kDiffuse, p);
        before[1][p] = LayerTexture(node, 0, kBump, p);
    }

    OzmMaterialConverter converter(mManager, nullptr);
    ASSERT_TRUE(converter.ConvertToMaterialConnections(*mScene));
    ASSERT_TRUE(converter.ConvertToLayerElements(*mScene));

    for (int p = 0; p < polygons; ++p)
    {
        SCOPED_TRACE(p);
        // Compares the texture per polygon, not the index arrays, since the way back may order the
        // textures differently.
        EXPECT_EQ(LayerTexture(node, 0, kDiffuse, p), before[0][p]);
        EXPECT_EQ(LayerTexture(node, 0, kBump, p), before[1][p]);
        // Polygons 2 and 3 had material index 1, which is Rust. The nodes hold clones by now, so
        // the names are compared and not the pointers.
        EXPECT_STREQ(PolygonMaterial(node, p)->GetName(), p == 2 || p == 3 ? "Rust" : "Paint");
    }
}

}  // namespace
