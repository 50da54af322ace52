// Version-5 meshes with materials and textures: the node's materials and
// the diffuse textures travel as records nested in the mesh's model, the
// further textured layers as "GeometryLayer" records; what each polygon
// shows comes back. Hand-written files cover what the writer never makes
// (older UV fields, the version-123 layer fix-up) and hostile indices.

#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "base/vector2.h"
#include "cpp/fileio/native_file_fixture.h"
#include "fileio/importer.h"
#include "fileio/io_settings.h"
#include "fileio/native/codec/ozm_io.h"
#include "fileio/native/v5/writer_ozm5.h"
#include "geometry/blend_shape.h"
#include "geometry/cluster.h"
#include "geometry/file_texture.h"
#include "geometry/layer.h"
#include "geometry/layer_elements.h"
#include "geometry/layered_texture.h"
#include "geometry/mesh.h"
#include "geometry/skin.h"
#include "geometry/surface_material.h"
#include "geometry/video.h"
#include "objects/criteria.h"
#include "objects/manager.h"
#include "objects/status.h"
#include "scenegraph/camera.h"
#include "scenegraph/node.h"
#include "scenegraph/scene.h"
#include "support/temp_folder.h"

namespace {
using native_test::FileKind;
using native_test::Import;
using native_test::World;

bool Save(World& world, const std::string& path, OzmStatus& status)
{
    return native_test::Save(world, path, FileKind::eV5, status);
}

using Element = OzmLayerElement;

OzmFileTexture* Texture(OzmScene* scene, const char* name, const char* file)
{
    OzmFileTexture* texture = OzmFileTexture::Create(scene, name);
    texture->SetFileName(file);
    return texture;
}

template <class E>
int IndexAt(const E& element, int polygon)
{
    const int slot = element.GetMappingMode() == Element::eByPolygon ? polygon : 0;
    return element.GetReferenceMode() == Element::eDirect ? slot : element.GetIndexArray().GetAt(slot);
}

// The diffuse colour of a material.
std::string DiffuseText(const OzmSurfaceMaterial* material)
{
    if (!material) return "none";
    OzmDouble3 color;
    material->FindProperty(OzmSurfaceMaterial::sDiffuse).Get(&color, eOzmDouble3);
    char text[64];
    std::snprintf(text, sizeof text, "%g %g %g", color[0], color[1], color[2]);
    return text;
}

std::string FileOf(const OzmObject* object)
{
    const auto* file = OzmCast<OzmFileTexture>(object);
    if (!file) return " ?";
    // A texture without file (no media section resolved it) by its media name.
    return std::string(" ") + (*file->GetFileName() ? file->GetFileName() : file->GetMediaString().Buffer());
}

const OzmSurfaceMaterial* MaterialOf(const OzmNode& node, int p)
{
    const OzmLayerElementMaterial* materials = node.GetMesh()->GetLayer(0)->GetMaterials();
    return materials ? node.GetMaterial(IndexAt(*materials, p)) : nullptr;
}

// The files of the diffuse textures polygon p of the node's mesh shows, in
// layer order. The scene may hold them in layer elements or connected to
// the polygon's material.
std::string TexturesOf(const OzmNode& node, int p)
{
    const OzmMesh* mesh = node.GetMesh();
    std::string files;
    for (int l = 0; l < mesh->GetLayerCount(); ++l)
        if (const OzmLayerElementTexture* textures = mesh->GetLayer(l)->GetTextures(Element::eTextureDiffuse))
        {
            const int index = IndexAt(*textures, p);
            if (index >= 0 && index < textures->GetDirectArray().GetCount())
                files += FileOf(textures->GetDirectArray().GetAt(index));
        }
    const OzmSurfaceMaterial* material = MaterialOf(node, p);
    if (!material) return files;
    const OzmProperty diffuse = material->FindProperty(OzmSurfaceMaterial::sDiffuse);
    for (int s = 0; s < diffuse.GetSrcObjectCount(); ++s)
    {
        OzmObject* source = diffuse.GetSrcObject(s);
        if (const auto* layered = OzmCast<OzmLayeredTexture>(source))
            for (int t = 0; t < layered->GetSrcObjectCount(); ++t) files += FileOf(layered->GetSrcObject(t));
        else
            files += FileOf(source);
    }
    return files;
}

// What polygon p shows: its material's diffuse colour and its textures.
std::string Look(const OzmNode& node, int p)
{
    return DiffuseText(MaterialOf(node, p)) + TexturesOf(node, p);
}

OzmSurfaceMaterial* Material(OzmScene* scene, const char* name, double red, double green, double blue)
{
    OzmSurfacePhong* material = OzmSurfacePhong::Create(scene, name);
    const OzmDouble3 color(red, green, blue);
    material->FindProperty(OzmSurfaceMaterial::sDiffuse).Set(&color, eOzmDouble3);
    return material;
}

// A cube of six quads whose node has two materials by polygon and whose
// layer 0 holds wood and stone by polygon with indexed UVs per corner;
// with detail, layer 1 adds one texture for the whole mesh with UVs per
// control point.
OzmNode* BuildTexturedCube(World& world, bool detail)
{
    OzmScene* scene = world.scene;
    OzmNode* node = OzmNode::Create(scene, "cube");
    scene->GetRootNode()->AddChild(node);
    OzmMesh* mesh = OzmMesh::Create(scene, "");
    mesh->InitControlPoints(8);
    for (int i = 0; i < 8; ++i)
        mesh->GetControlPoints()[i] = OzmVector4(i & 1 ? 1.0 : -1.0, i & 2 ? 1.0 : -1.0, i & 4 ? 1.0 : -1.0);
    static const int kQuads[6][4] = {{0, 1, 3, 2}, {4, 6, 7, 5}, {0, 4, 5, 1},
                                     {2, 3, 7, 6}, {0, 2, 6, 4}, {1, 5, 7, 3}};
    for (const auto& quad : kQuads)
    {
        mesh->BeginPolygon();
        for (int corner : quad) mesh->AddPolygon(corner);
        mesh->EndPolygon();
    }
    node->SetNodeAttribute(mesh);
    node->AddMaterial(Material(scene, "red", 1, 0, 0));
    node->AddMaterial(Material(scene, "blue", 0, 0, 1));
    mesh->InitMaterialIndices(Element::eByPolygon);
    static const int kMaterials[6] = {0, 1, 1, 0, 1, 0};
    for (int p = 0; p < 6; ++p) mesh->GetLayer(0)->GetMaterials()->GetIndexArray().SetAt(p, kMaterials[p]);

    mesh->InitTextureIndices(Element::eByPolygon, Element::eTextureDiffuse);
    OzmLayerElementTexture* textures = mesh->GetLayer(0)->GetTextures(Element::eTextureDiffuse);
    textures->GetDirectArray().Add(Texture(scene, "wood", "C:/maps/wood.png"));
    textures->GetDirectArray().Add(Texture(scene, "stone", "C:/maps/stone.png"));
    static const int kTextures[6] = {1, 0, 0, 1, 1, 0};
    for (int p = 0; p < 6; ++p) textures->GetIndexArray().SetAt(p, kTextures[p]);
    mesh->InitTextureUVIndices(Element::eByPolygonVertex, Element::eTextureDiffuse);
    OzmLayerElementUV* uvs = mesh->GetLayer(0)->GetUVs(Element::eTextureDiffuse);
    for (int i = 0; i < 4; ++i) uvs->GetDirectArray().Add(OzmVector2(i & 1 ? 0.75 : 0.25, i & 2 ? 0.5 : 0.125));
    for (int i = 0; i < 24; ++i) uvs->GetIndexArray().Add((i * 3) % 4);
    if (detail)
    {
        OzmLayer* layer = mesh->GetLayer(mesh->CreateLayer());
        OzmLayerElementTexture* more = OzmLayerElementTexture::Create(mesh, "");
        more->SetMappingMode(Element::eAllSame);
        more->SetReferenceMode(Element::eIndexToDirect);
        more->GetDirectArray().Add(Texture(scene, "grain", "C:/maps/grain.png"));
        more->GetIndexArray().Add(0);
        layer->SetTextures(Element::eTextureDiffuse, more);
        OzmLayerElementUV* moreUVs = OzmLayerElementUV::Create(mesh, "");
        moreUVs->SetMappingMode(Element::eByControlPoint);
        moreUVs->SetReferenceMode(Element::eDirect);
        for (int i = 0; i < 8; ++i) moreUVs->GetDirectArray().Add(OzmVector2(0.125 * i, 1.0 - 0.125 * i));
        layer->SetUVs(moreUVs, Element::eTextureDiffuse);
    }
    return node;
}

// The UV of each polygon corner of a layer's diffuse UVs, by corner.
std::vector<OzmVector2> CornerUVs(const OzmMesh& mesh, int layer)
{
    std::vector<OzmVector2> corners;
    const OzmLayerElementUV* uvs = mesh.GetLayer(layer)->GetUVs(Element::eTextureDiffuse);
    if (!uvs) return corners;
    for (int c = 0; c < mesh.GetPolygonVertexCount(); ++c)
    {
        const int slot = uvs->GetMappingMode() == Element::eByControlPoint ? mesh.GetPolygonVertices()[c] : c;
        const int index = uvs->GetReferenceMode() == Element::eDirect ? slot : uvs->GetIndexArray().GetAt(slot);
        corners.push_back(uvs->GetDirectArray().GetAt(index));
    }
    return corners;
}
}  // namespace

// Per polygon the same material and diffuse textures, and per corner the
// same UVs in every textured layer; the caller's scene keeps its layer form.
TEST(V5MeshShading, PolygonsShowTheSameMaterialsTexturesAndUVs)
{
    for (bool detail : {false, true})
    {
        SCOPED_TRACE(detail ? "two textured layers" : "one textured layer");
        TempFolder folder;
        World world;
        OzmNode* source = BuildTexturedCube(world, detail);
        const std::string path = folder / "cube.ozm";
        OzmStatus status;
        ASSERT_TRUE(Save(world, path, status)) << status.GetErrorString();
        ASSERT_NE(source->GetMesh()->GetLayer(0)->GetTextures(Element::eTextureDiffuse), nullptr);
        World back;
        ASSERT_TRUE(Import(back, path, status)) << status.GetErrorString();
        OzmNode* node = back.Node("cube");
        ASSERT_NE(node, nullptr);
        ASSERT_NE(node->GetMesh(), nullptr);
        for (int p = 0; p < 6; ++p) EXPECT_EQ(Look(*node, p), Look(*source, p)) << "polygon " << p;
        const int layers = detail ? 2 : 1;
        ASSERT_GE(node->GetMesh()->GetLayerCount(), layers);
        for (int l = 0; l < layers; ++l)
        {
            const std::vector<OzmVector2> want = CornerUVs(*source->GetMesh(), l);
            const std::vector<OzmVector2> got = CornerUVs(*node->GetMesh(), l);
            ASSERT_EQ(got.size(), want.size()) << "layer " << l;
            for (size_t c = 0; c < want.size(); ++c) EXPECT_EQ(got[c], want[c]) << "layer " << l << " corner " << c;
        }
        // One file texture per record.
        EXPECT_EQ(back.scene->GetSrcObjectCount(OzmCriteria::ObjectType(OzmFileTexture::ClassId)), detail ? 3 : 2);
    }
}

namespace {
// A version-5 text file with one model "mesh" holding four control points
// and the given fields.
std::string MeshFile(const std::string& fields)
{
    return "; OZM 5.0.0 project file\n"
           "Model: \"Model::mesh\" {\n\tVersion: 194\n"
           "\tVertices: 0,0,0,1,0,0,0,1,0,1,1,0\n" +
           fields + "}\n";
}

const char kTextures[] = "\tTexture: \"Texture::a\" {\n\t\tMedia: \"a\"\n\t}\n"
                         "\tTexture: \"Texture::b\" {\n\t\tMedia: \"b\"\n\t}\n"
                         "\tTexture: \"Texture::c\" {\n\t\tMedia: \"c\"\n\t}\n";

struct UVCase
{
    const char* name;
    const char* fields;  // after the texture records and the two triangles
    Element::EMappingMode mapping;
    std::vector<double> us;  // the u of each UV
    std::vector<int> indices;
};
}  // namespace

class V5OlderUVFields : public testing::TestWithParam<UVCase>
{};

// UVs of files older than "GeometryUVInfo": "TexturePUV", the int
// "UVType" and the "TextureType" word; corners without indices take the
// UV of their own position. UVs by face have no mapping a UV element can
// hold: they keep one UV per control point under none.
TEST_P(V5OlderUVFields, GiveTheirMapping)
{
    const UVCase& c = GetParam();
    TempFolder folder;
    const std::string path = folder / "uv.ozm";
    ASSERT_TRUE(WriteBytes(path, MeshFile(std::string(kTextures) +
                                          "\tGeometryVersion: 123\n"
                                          "\tPolygonVertexIndex: 0,1,-3,1,3,-3\n" +
                                          c.fields)));
    World world;
    OzmStatus status;
    ASSERT_TRUE(Import(world, path, status)) << status.GetErrorString();
    const OzmMesh* mesh = world.Node("mesh")->GetMesh();
    ASSERT_NE(mesh, nullptr);
    const OzmLayerElementUV* uvs = mesh->GetLayer(0)->GetUVs(Element::eTextureDiffuse);
    ASSERT_NE(uvs, nullptr);
    EXPECT_EQ(uvs->GetMappingMode(), c.mapping);
    ASSERT_EQ(uvs->GetDirectArray().GetCount(), int(c.us.size()));
    for (size_t i = 0; i < c.us.size(); ++i) EXPECT_EQ(uvs->GetDirectArray().GetAt(int(i))[0], c.us[i]) << i;
    std::vector<int> indices;
    for (int i = 0; i < uvs->GetIndexArray().GetCount(); ++i) indices.push_back(uvs->GetIndexArray().GetAt(i));
    EXPECT_EQ(indices, c.indices);
}

INSTANTIATE_TEST_SUITE_P(
    Fields, V5OlderUVFields,
    testing::Values(
        UVCase{"puv_by_corner",
               "\tUVType: 1\n\tTexturePUV: 0.5,0,0.25,0,1,0,0.25,0,0,0,1,0\n",
               Element::eByPolygonVertex,
               {0.5, 0.25, 1, 0.25, 0, 1},
               {0, 1, 2, 3, 4, 5}},
        UVCase{"uv_type_by_polygon", "\tUVType: 2\n\tTextureUV: 0.5,0,0.25,0\n", Element::eNone, {0.5, 0.25, 0, 0}, {}},
        UVCase{"texture_type_by_face",
               "\tTextureType: \"ByFace\"\n\tTextureUV: 0.5,0\n",
               Element::eNone,
               {0.5, 0, 0, 0},
               {}},
        UVCase{"texture_type_other",
               "\tTextureType: \"ByVertex\"\n\tTextureUV: 0.5,0,0.25,0\n",
               Element::eByPolygonVertex,
               {0.5, 0.25},
               {0, 1}},
        UVCase{"vertex_index_first",
               "\tGeometryUVInfo:  {\n\t\tMappingInformationType: \"ByPolygon\"\n\t\tTextureUV: 0.5,0,0.25,0\n"
               "\t\tTextureVertexIndex: 1,1,0,0,1,0\n\t\tTextureUVVerticeIndex: 0,0,0,0,0,0\n\t}\n",
               Element::eByPolygonVertex,
               {0.5, 0.25},
               {1, 1, 0, 0, 1, 0}}),
    [](const testing::TestParamInfo<UVCase>& param) { return std::string(param.param.name); });

// Files up to "GeometryVersion" 123 with two textured layers index layer
// 0's textures by the model's texture records; a further layer's ids name
// records too, each texture once.
TEST(V5MeshShading, Version123LayersTakeTheirTexturesFromTheRecords)
{
    TempFolder folder;
    const std::string path = folder / "layers.ozm";
    ASSERT_TRUE(WriteBytes(path, MeshFile(std::string(kTextures) +
                                          "\tGeometryLayer:  {\n\t\tLayerIndex: 0\n\t\tLayerTextureInfo:  {\n"
                                          "\t\t\tTextureMode: 6\n\t\t\tTextureIdCount: 2\n\t\t\tTextureId: 2,0\n"
                                          "\t\t\tUVMode: 3\n\t\t\tUVCount: 4\n\t\t\tUV: 0,0,1,0,0,1,1,1\n\t\t}\n\t}\n"
                                          "\tGeometryVersion: 123\n\tPolygonVertexIndex: 0,1,-3,1,3,-3\n"
                                          "\tTextureMode: \"ByPolygon\"\n\tTextureId: 1,0\n")));
    World world;
    OzmStatus status;
    ASSERT_TRUE(Import(world, path, status)) << status.GetErrorString();
    const OzmNode* node = world.Node("mesh");
    ASSERT_NE(node->GetMesh(), nullptr);
    std::vector<std::string> looks;
    for (int p = 0; p < 2; ++p) looks.push_back(TexturesOf(*node, p));
    EXPECT_EQ(looks[0] + " |" + looks[1], " b c | a a");
}

// A 5.8 file keeps materials, textures, videos, skins and clusters as
// objects joined by connections: the mesh gets its material, the texture
// its polygons name, the skin with the cluster linked to its bone; a
// cluster naming a point the mesh lacks is dropped with the array named:
// the read fails but what it read stays.
TEST(V5MeshShading, ObjectsLayoutMaterialsTexturesAndDeformers)
{
    TempFolder folder;
    const std::string path = folder / "objects_5800.ozm";
    const std::string matrix = "1,0,0,0,0,1,0,0,0,0,1,0,0,0,0,1";
    ASSERT_TRUE(WriteBytes(
        path, "; OZM 5.8.0 project file\n"
              "Definitions:  {\n\tVersion: 100\n\tObjectType: \"Model\" {\n\t}\n\tObjectType: \"Material\" {\n\t}\n"
              "\tObjectType: \"Texture\" {\n\t}\n\tObjectType: \"Video\" {\n\t}\n\tObjectType: \"Deformer\" {\n\t}\n}\n"
              "Objects:  {\n"
              "\tModel: \"Model::tri\", \"Mesh\" {\n\t\tVersion: 232\n"
              "\t\tVertices: 0,0,0,1,0,0,0,1,0\n\t\tPolygonVertexIndex: 0,1,-3\n"
              "\t\tLayerElementMaterial: 0 {\n\t\t\tVersion: 101\n\t\t\tMappingInformationType: \"AllSame\"\n"
              "\t\t\tReferenceInformationType: \"IndexToDirect\"\n\t\t\tMaterials: 0\n\t\t}\n"
              "\t\tLayerElementTexture: 0 {\n\t\t\tVersion: 101\n\t\t\tMappingInformationType: \"ByPolygon\"\n"
              "\t\t\tReferenceInformationType: \"IndexToDirect\"\n\t\t\tBlendMode: \"Translucent\"\n"
              "\t\t\tTextureId: 0\n\t\t}\n"
              "\t\tLayer: 0 {\n\t\t\tVersion: 100\n"
              "\t\t\tLayerElement:  {\n\t\t\t\tType: \"LayerElementMaterial\"\n\t\t\t\tTypedIndex: 0\n\t\t\t}\n"
              "\t\t\tLayerElement:  {\n\t\t\t\tType: \"LayerElementTexture\"\n\t\t\t\tTypedIndex: 0\n\t\t\t}\n"
              "\t\t}\n\t}\n"
              "\tModel: \"Model::bone\", \"Null\" {\n\t\tVersion: 232\n\t}\n"
              "\tMaterial: \"Material::red\", \"\" {\n\t\tVersion: 100\n\t\tShadingModel: \"Lambert\"\n"
              "\t\tMultiLayer: 1\n\t}\n"
              "\tTexture: \"Texture::wood\", \"TextureVideoClip\" {\n\t\tTextureName: \"Texture::wood\"\n"
              "\t\tFileName: \"C:/maps/wood.png\"\n\t\tMedia: \"Video::wood\"\n\t\tModelUVScaling: 2,3\n"
              "\t\tCropping: 1,2,3,4\n\t}\n"
              "\tVideo: \"Video::wood\", \"Clip\" {\n\t\tUseMipMap: 1\n\t\tRelativeFilename: \"maps/wood.png\"\n\t}\n"
              "\tDeformer: \"Deformer::skin\", \"Skin\" {\n\t\tVersion: 100\n\t\tLink_DeformAcuracy: 25\n\t}\n"
              "\tDeformer: \"SubDeformer::good\", \"Cluster\" {\n\t\tVersion: 100\n\t\tIndexes: 0,2\n"
              "\t\tWeights: 1,0.5\n\t\tTransform: " +
                  matrix + "\n\t\tTransformLink: " + matrix +
                  "\n\t}\n"
                  "\tDeformer: \"SubDeformer::bad\", \"Cluster\" {\n\t\tVersion: 100\n\t\tIndexes: 0,3\n"
                  "\t\tWeights: 1,1\n\t}\n"
                  "\tDeformer: \"Deformer::other\", \"BlendShape\" {\n\t}\n"
                  "}\n"
                  "Connections:  {\n"
                  "\tConnect: \"OO\", \"Model::tri\", \"Model::Scene\"\n"
                  "\tConnect: \"OO\", \"Model::bone\", \"Model::Scene\"\n"
                  "\tConnect: \"OO\", \"Material::red\", \"Model::tri\"\n"
                  "\tConnect: \"OO\", \"Texture::wood\", \"Model::tri\"\n"
                  "\tConnect: \"OO\", \"Deformer::skin\", \"Model::tri\"\n"
                  "\tConnect: \"OO\", \"SubDeformer::good\", \"Deformer::skin\"\n"
                  "\tConnect: \"OO\", \"SubDeformer::bad\", \"Deformer::skin\"\n"
                  "\tConnect: \"OO\", \"Model::bone\", \"SubDeformer::good\"\n"
                  "}\n"));
    {
        // A strict read fails on the bad cluster and keeps the scene as it was.
        World strict;
        OzmStatus status;
        EXPECT_FALSE(Import(strict, path, status));
        EXPECT_EQ(status.GetCode(), OzmStatus::eIndexOutOfRange);
        EXPECT_NE(std::string(status.GetErrorString()).find("(Indexes)"), std::string::npos) << status.GetErrorString();
        EXPECT_EQ(strict.scene->GetRootNode()->GetChildCount(), 0);
    }
    // A relaxed read stands and keeps the problem as a warning only.
    World world;
    OzmStatus status;
    OzmIOSettings* settings = OzmIOSettings::Create(world.manager, "settings");
    settings->SetBoolProp("Import|AdvOptGrp|FileFormat|Ozm|RelaxedOzmCheck", true);
    EXPECT_TRUE(Import(world, path, status, settings)) << status.GetErrorString();
    EXPECT_FALSE(status.Error());
    const OzmNode* tri = world.Node("tri");
    ASSERT_NE(tri, nullptr);
    const OzmMesh* mesh = tri->GetMesh();
    ASSERT_NE(mesh, nullptr);
    const OzmSurfaceMaterial* material = MaterialOf(*tri, 0);
    ASSERT_NE(material, nullptr);
    EXPECT_STREQ(material->ShadingModel.Get().Buffer(), "lambert");
    EXPECT_TRUE(material->MultiLayer.Get());
    EXPECT_EQ(TexturesOf(*tri, 0), " C:/maps/wood.png");
    auto* texture =
        static_cast<OzmFileTexture*>(world.scene->GetSrcObject(OzmCriteria::ObjectType(OzmFileTexture::ClassId), 0));
    ASSERT_NE(texture, nullptr);
    EXPECT_STREQ(texture->GetName(), "wood");
    EXPECT_EQ(texture->GetUVScaling()[1], 3.0);
    EXPECT_EQ(texture->GetCroppingRight(), 2);
    EXPECT_EQ(world.scene->GetSrcObjectCount(OzmCriteria::ObjectType(OzmVideo::ClassId)), 1);
    ASSERT_EQ(mesh->GetDeformerCount(OzmDeformer::eSkin), 1);
    const auto* skin = static_cast<OzmSkin*>(mesh->GetDeformer(0, OzmDeformer::eSkin));
    EXPECT_EQ(skin->GetDeformAccuracy(), 25.0);
    ASSERT_EQ(skin->GetClusterCount(), 1);
    const OzmCluster* cluster = skin->GetCluster(0);
    EXPECT_STREQ(cluster->GetName(), "good");
    EXPECT_EQ(cluster->GetLink(), world.Node("bone"));
    ASSERT_EQ(cluster->GetControlPointIndicesCount(), 2);
    EXPECT_EQ(cluster->GetControlPointWeights().GetAt(1), 0.5);
    EXPECT_EQ(world.scene->GetSrcObjectCount(OzmCriteria::ObjectType(OzmCluster::ClassId)), 1);
}

// A camera record older than 200 names its background by file; the texture
// of that name among the meshes' records becomes its background texture.
TEST(V5MeshShading, OlderCameraBackgroundNamesItsTexture)
{
    TempFolder folder;
    const std::string path = folder / "background.ozm";
    ASSERT_TRUE(WriteBytes(path, MeshFile("\tTexture: \"Texture::sky.png\" {\n\t\tMedia: \"sky\"\n\t}\n"
                                          "\tTexture: \"Texture::ground.png\" {\n\t}\n"
                                          "\tPolygonVertexIndex: 0,1,-3\n") +
                                     "Model: \"Model::cam\" {\n\tVersion: 194\n\tType: \"Camera\"\n\tVersion: 199\n"
                                     "\tBackgroundTexture: \"sky.png\"\n}\n"
                                     "Model: \"Model::other\" {\n\tVersion: 194\n\tType: \"Camera\"\n\tVersion: 199\n"
                                     "\tBackgroundTexture: \"nowhere.png\"\n}\n"));
    World world;
    OzmStatus status;
    ASSERT_TRUE(Import(world, path, status)) << status.GetErrorString();
    const OzmCamera* camera = world.Node("cam")->GetCamera();
    ASSERT_NE(camera, nullptr);
    const auto* texture = OzmCast<OzmFileTexture>(camera->BackgroundTexture.GetSrcObject(0));
    ASSERT_NE(texture, nullptr);
    EXPECT_STREQ(texture->GetName(), "sky.png");
    EXPECT_EQ(camera->BackgroundTexture.GetSrcObjectCount(), 1);
    EXPECT_EQ(world.Node("other")->GetCamera()->BackgroundTexture.GetSrcObject(0), nullptr);
}

// Materials and textures shared by two meshes are repeated in each model's
// records; they come back shared, as the scene had them: one object each,
// the same on both nodes. A material of another name with equal values
// stays an object of its own.
TEST(V5MeshShading, SharedMaterialsAndTexturesComeBackShared)
{
    TempFolder folder;
    World world;
    OzmScene* scene = world.scene;
    OzmSurfaceMaterial* red = Material(scene, "red", 1, 0, 0);
    OzmFileTexture* wood = Texture(scene, "wood", "C:/maps/wood.png");
    OzmNode* sides[2] = {};
    for (int n = 0; n < 2; ++n)
    {
        OzmNode* node = OzmNode::Create(scene, n == 0 ? "left" : "right");
        scene->GetRootNode()->AddChild(node);
        OzmMesh* mesh = OzmMesh::Create(scene, "");
        mesh->InitControlPoints(4);
        for (int i = 0; i < 4; ++i) mesh->GetControlPoints()[i] = OzmVector4(i & 1, i >> 1, n);
        for (int p = 0; p < 2; ++p)
        {
            mesh->BeginPolygon();
            for (int corner : {0, 1 + p, 2 + p}) mesh->AddPolygon(corner);
            mesh->EndPolygon();
        }
        node->SetNodeAttribute(mesh);
        node->AddMaterial(red);
        mesh->InitMaterialIndices(Element::eByPolygon);
        if (n == 1)
        {
            node->AddMaterial(Material(scene, "crimson", 1, 0, 0));
            mesh->GetLayer(0)->GetMaterials()->GetIndexArray().SetAt(1, 1);
        }
        mesh->InitTextureIndices(Element::eAllSame, Element::eTextureDiffuse);
        mesh->GetLayer(0)->GetTextures(Element::eTextureDiffuse)->GetDirectArray().Add(wood);
        sides[n] = node;
    }

    const std::string path = folder / "shared.ozm";
    OzmStatus status;
    ASSERT_TRUE(Save(world, path, status)) << status.GetErrorString();
    World back;
    ASSERT_TRUE(Import(back, path, status)) << status.GetErrorString();
    OzmNode* left = back.Node("left");
    OzmNode* right = back.Node("right");
    ASSERT_NE(left, nullptr);
    ASSERT_NE(right, nullptr);
    for (int p = 0; p < 2; ++p)
    {
        EXPECT_EQ(Look(*left, p), Look(*sides[0], p)) << "left polygon " << p;
        EXPECT_EQ(Look(*right, p), Look(*sides[1], p)) << "right polygon " << p;
    }
    EXPECT_EQ(back.scene->GetMaterialCount(), 2);
    EXPECT_EQ(back.scene->GetSrcObjectCount(OzmCriteria::ObjectType(OzmFileTexture::ClassId)), 1);
    EXPECT_EQ(MaterialOf(*right, 0), MaterialOf(*left, 0));
    ASSERT_NE(MaterialOf(*right, 1), nullptr);
    EXPECT_STREQ(MaterialOf(*right, 1)->GetName(), "crimson");
}
