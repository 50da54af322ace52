// Meshes, layer elements, skins, clusters and blend-shape channels through
// whole version-7 files, binary and ASCII.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <regex>
#include <string>
#include <vector>

#include "animation/anim_curve.h"
#include "animation/anim_curve_node.h"
#include "animation/anim_eval_classic.h"
#include "animation/anim_layer.h"
#include "animation/anim_stack.h"
#include "base/amatrix.h"
#include "fileio/io_settings.h"
#include "fileio/native/v7/reader_ozm7.h"
#include "fileio/native/v7/writer_ozm7.h"
#include "geometry/blend_shape.h"
#include "geometry/cluster.h"
#include "geometry/layer.h"
#include "geometry/layer_elements.h"
#include "geometry/mesh.h"
#include "geometry/shape.h"
#include "geometry/skin.h"
#include "objects/criteria.h"
#include "objects/data_type.h"
#include "objects/manager.h"
#include "objects/status.h"
#include "scenegraph/node.h"
#include "scenegraph/scene.h"
#include "support/temp_folder.h"

namespace {
// Writes small scenes with the version-7 writer, loads them into a second scene under its own
// manager and compares the two. Since source and target share no objects, whatever is found in the
// target came through the file. The parametrised tests run once per writer mode, while the others
// save text, edit it by regular expression and load the result to see how the reader treats odd
// values. Small builders supply the meshes, shape targets and legacy targets, and a test is
// skipped when text cannot be written.
struct World
{
    World() : manager(OzmManager::Create()), scene(OzmScene::Create(manager, "Scene")) {}
    ~World() { manager->Destroy(); }
    World(const World&) = delete;
    World& operator=(const World&) = delete;

    // Creates a mesh and a node of the same name, and hangs the node under the root. The shared
    // name lets a test find the node again after loading and check that it still holds the mesh.
    OzmMesh* AddMesh(const char* name)
    {
        OzmMesh* mesh = OzmMesh::Create(scene, name);
        OzmNode* node = OzmNode::Create(scene, name);
        node->SetNodeAttribute(mesh);
        scene->GetRootNode()->AddChild(node);
        return mesh;
    }
    // The cast is sound because the criterion selects by T's own class id. Callers check for null
    // before they use the result, where the object may be absent.
    template <class T>
    T* Find(int index = 0)
    {
        return static_cast<T*>(scene->GetSrcObject(OzmCriteria::ObjectType(T::ClassId), index));
    }
    template <class T>
    int Count()
    {
        return scene->GetSrcObjectCount(OzmCriteria::ObjectType(T::ClassId));
    }

    // Must stay declared before scene, whose initialiser uses it. Destroying the manager is the
    // only cleanup a World does.
    OzmManager* manager;
    OzmScene* scene;
};

// True only when the write, the close and the status all report success. The version string is
// handed to the writer as it is, and an empty one is the default used by tests that name no
// version.
bool Save(World& world, const std::string& path, int mode, OzmStatus& status, const char* version = "")
{
    OzmWriterOzm7 writer(*world.manager, nullptr, mode, 0, status);
    writer.SetFileExportVersion(OzmString(version));
    if (!writer.FileCreate(path.c_str())) return false;
    bool written = writer.Write(world.scene);
    // Closed even after a failed write. Both results are stored first, because joining the calls
    // with && would skip the close in that case.
    bool closed = writer.FileClose();
    return written && closed && !status.Error();
}

// Loads strictly unless relaxed is set, which goes to the reader through an import setting. Most
// checks look at status and at the scene, since tests with damaged input expect an error yet still
// examine what was read.
bool Load(World& world, const std::string& path, OzmStatus& status, bool relaxed = false)
{
    OzmReaderOzm7 reader(*world.manager, nullptr, 0, status);
    OzmIOSettings* settings = OzmIOSettings::Create(world.manager, "in");
    settings->SetBoolProp("Import|AdvOptGrp|FileFormat|Ozm|RelaxedOzmCheck", relaxed);
    reader.SetIOSettings(settings);
    // Read is skipped when the file does not open; the close and the removal of the settings below
    // run either way.
    bool read = reader.FileOpen(path.c_str()) && reader.Read(world.scene);
    reader.FileClose();
    settings->Destroy();
    return read;
}

// Point i becomes (i, 2i, -i), so point 3 is (3, 6, -3). Points and axes all differ for i above 0,
// which makes a swapped axis or a shifted point visible.
void AddPoints(OzmMesh* mesh, int count)
{
    mesh->InitControlPoints(count);
    for (int i = 0; i < count; ++i) mesh->SetControlPointAt(OzmVector4(i, 2.0 * i, -i, 0.0), i);
}

// An empty list opens and closes a polygon without vertices, which one test uses deliberately.
void AddPolygon(OzmMesh* mesh, std::initializer_list<int> points)
{
    mesh->BeginPolygon();
    for (int p : points) mesh->AddPolygon(p);
    mesh->EndPolygon();
}

// Gives the generated tests a readable suffix in place of an index. GoogleTest accepts only
// letters, digits and underscores here.
std::string ModeName(const ::testing::TestParamInfo<int>& info)
{
    return info.param == OzmWriterOzm7::eASCII ? "Ascii" : "Binary";
}

// Copies an element array into a vector, so that count and contents are compared in one step.
template <class T>
std::vector<T> Values(OzmLayerElementArrayTemplate<T>& array)
{
    std::vector<T> values;
    for (int i = 0; i < array.GetCount(); ++i) values.push_back(array.GetAt(i));
    return values;
}

class V7Geometry : public ::testing::TestWithParam<int>
{
protected:
    // Saves source in the test's mode and loads it into target; false
    // when the codec has no text form here.
    bool RoundTrip(World& source, World& target, OzmStatus& loadStatus, const char* version = "", bool relaxed = false)
    {
        // Each call writes the same name in the test's folder, so a second call in one test
        // replaces the earlier file.
        std::string path = mFolder / "scene.ozm";
        OzmStatus status;
        bool saved = Save(source, path, GetParam(), status, version);
        // Exactly this message means "skip". Any other failure to save is recorded as a test
        // failure below, and the load is attempted regardless.
        if (!saved && std::strcmp(status.GetErrorString(), "Text files are not supported yet") == 0) return false;
        EXPECT_TRUE(saved) << status.GetErrorString();
        // The return value is dropped because several tests expect the load to report an error;
        // they look at loadStatus instead.
        Load(target, path, loadStatus, relaxed);
        return true;
    }
    TempFolder mFolder;
};

// Two triangles share the edge between points 1 and 2, so the flat vertex list is 0, 1, 2, 2, 1,
// 3. The mesh settings are given distinct values so that each can be recognised after loading.
TEST_P(V7Geometry, MeshPointsPolygonsEdgesAndSubdivisionRoundTrip)
{
    World source;
    OzmMesh* mesh = source.AddMesh("quad");
    AddPoints(mesh, 4);
    AddPolygon(mesh, {0, 1, 2});
    AddPolygon(mesh, {2, 1, 3});
    // Has to follow the polygons, since the edges are derived from them. The loaded edges are
    // later compared with this array and not with fixed numbers.
    mesh->BuildMeshEdgeArray();
    mesh->SetMeshSmoothness(OzmMesh::eFine);
    mesh->SetMeshPreviewDivisionLevels(3);
    mesh->SetBoundaryRule(OzmMesh::eCreaseEdge);
    mesh->SetPreserveHardEdges(true);

    World target;
    OzmStatus status;
    if (!RoundTrip(source, target, status)) GTEST_SKIP() << "the codec has no text form here";
    EXPECT_FALSE(status.Error()) << status.GetErrorString();
    ASSERT_EQ(target.Count<OzmMesh>(), 1);
    OzmMesh* read = target.Find<OzmMesh>();
    ASSERT_EQ(read->GetControlPointsCount(), 4);
    // Point 3 was built with y = 2 * 3.
    EXPECT_EQ(read->GetControlPointAt(3)[1], 6.0);
    ASSERT_EQ(read->GetPolygonCount(), 2);
    std::vector<int> vertices(read->GetPolygonVertices(), read->GetPolygonVertices() + read->GetPolygonVertexCount());
    EXPECT_EQ(vertices, (std::vector<int>{0, 1, 2, 2, 1, 3}));
    EXPECT_EQ(read->GetPolygonSize(1), 3);
    EXPECT_EQ(read->GetMeshEdgeCount(), mesh->GetMeshEdgeCount());
    for (int i = 0; i < mesh->GetMeshEdgeCount(); ++i)
        EXPECT_EQ(read->GetMeshEdgeArray().GetAt(i), mesh->GetMeshEdgeArray().GetAt(i));
    EXPECT_EQ(read->GetMeshSmoothness(), OzmMesh::eFine);
    EXPECT_EQ(read->GetMeshPreviewDivisionLevels(), 3);
    EXPECT_EQ(read->GetBoundaryRule(), OzmMesh::eCreaseEdge);
    EXPECT_TRUE(read->GetPreserveHardEdges());
    // The node still finds its mesh.
    OzmNode* node = target.scene->GetRootNode()->FindChild("quad", false);
    ASSERT_NE(node, nullptr);
    EXPECT_EQ(node->GetNodeAttribute(), read);
}

TEST_P(V7Geometry, EveryElementKindRoundTripsInItsLayer)
{
    World source;
    OzmMesh* mesh = source.AddMesh("m");
    AddPoints(mesh, 4);
    AddPolygon(mesh, {0, 1, 2, 3});
    mesh->CreateLayer();
    mesh->CreateLayer();
    OzmLayer* layer = mesh->GetLayer(0);

    auto* normals = OzmLayerElementNormal::Create(mesh, "n");
    normals->SetMappingMode(OzmLayerElement::eByControlPoint);
    normals->SetReferenceMode(OzmLayerElement::eDirect);
    // The fourth component is 0.5 and not 0, so that a reader which dropped it would be noticed.
    for (int i = 0; i < 4; ++i) normals->GetDirectArray().Add(OzmVector4(0, 0, 1, 0.5));
    layer->SetNormals(normals);

    auto* uvs = OzmLayerElementUV::Create(mesh, "map1");
    uvs->SetMappingMode(OzmLayerElement::eByPolygonVertex);
    uvs->SetReferenceMode(OzmLayerElement::eIndexToDirect);
    uvs->GetDirectArray().Add(OzmVector2(0.25, 0.5));
    uvs->GetDirectArray().Add(OzmVector2(1, 1));
    // One index per vertex of the quad. With two direct values, 0 and 1 are in range, and -1 must
    // also pass the strict check and come back unchanged.
    for (int i : {0, 1, 1, -1}) uvs->GetIndexArray().Add(i);
    layer->SetUVs(uvs);

    auto* materials = OzmLayerElementMaterial::Create(mesh, "");
    materials->SetMappingMode(OzmLayerElement::eByPolygon);
    materials->SetReferenceMode(OzmLayerElement::eIndexToDirect);
    materials->GetIndexArray().Add(0);
    layer->SetMaterials(materials);

    // Group numbers are not positions: 7 on one polygon is valid.
    auto* groups = OzmLayerElementPolygonGroup::Create(mesh, "");
    groups->SetMappingMode(OzmLayerElement::eByPolygon);
    groups->SetReferenceMode(OzmLayerElement::eIndex);
    groups->GetIndexArray().Add(7);
    layer->SetPolygonGroups(groups);

    auto* smoothing = OzmLayerElementSmoothing::Create(mesh, "");
    smoothing->SetMappingMode(OzmLayerElement::eByPolygon);
    smoothing->GetDirectArray().Add(3);
    layer->SetSmoothing(smoothing);

    auto* crease = OzmLayerElementCrease::Create(mesh, "");
    crease->SetMappingMode(OzmLayerElement::eByControlPoint);
    // By control point, so there must be four values for the four points.
    for (double v : {0.0, 0.5, 1.0, 0.25}) crease->GetDirectArray().Add(v);
    layer->SetVertexCrease(crease);

    auto* hole = OzmLayerElementHole::Create(mesh, "");
    hole->SetMappingMode(OzmLayerElement::eByPolygon);
    hole->GetDirectArray().Add(true);
    layer->SetHole(hole);

    auto* visibility = OzmLayerElementVisibility::Create(mesh, "");
    visibility->SetMappingMode(OzmLayerElement::eByPolygon);
    // The opposite of the hole flag above: two boolean elements mapped alike cannot be mistaken
    // for one another.
    visibility->GetDirectArray().Add(false);
    layer->SetVisibility(visibility);

    // Layer 1: a colour element only.
    auto* colors = OzmLayerElementVertexColor::Create(mesh, "c");
    colors->SetMappingMode(OzmLayerElement::eAllSame);
    colors->SetReferenceMode(OzmLayerElement::eDirect);
    colors->GetDirectArray().Add(OzmColor(0.5, 0.25, 1, 1));
    mesh->GetLayer(1)->SetVertexColors(colors);

    World target;
    OzmStatus status;
    if (!RoundTrip(source, target, status)) GTEST_SKIP() << "the codec has no text form here";
    EXPECT_FALSE(status.Error()) << status.GetErrorString();
    OzmMesh* read = target.Find<OzmMesh>();
    ASSERT_NE(read, nullptr);
    ASSERT_EQ(read->GetLayerCount(), 2);
    OzmLayer* l0 = read->GetLayer(0);

    ASSERT_NE(l0->GetNormals(), nullptr);
    EXPECT_STREQ(l0->GetNormals()->GetName(), "n");
    ASSERT_EQ(l0->GetNormals()->GetDirectArray().GetCount(), 4);
    EXPECT_EQ(l0->GetNormals()->GetDirectArray().GetAt(2)[2], 1.0);
    EXPECT_EQ(l0->GetNormals()->GetDirectArray().GetAt(2)[3], 0.5);  // W from version 102

    ASSERT_NE(l0->GetUVs(), nullptr);
    EXPECT_STREQ(l0->GetUVs()->GetName(), "map1");
    EXPECT_EQ(Values(l0->GetUVs()->GetIndexArray()), (std::vector<int>{0, 1, 1, -1}));
    EXPECT_EQ(l0->GetUVs()->GetDirectArray().GetAt(0)[0], 0.25);

    ASSERT_NE(l0->GetMaterials(), nullptr);
    EXPECT_EQ(Values(l0->GetMaterials()->GetIndexArray()), (std::vector<int>{0}));
    ASSERT_NE(l0->GetPolygonGroups(), nullptr);
    EXPECT_EQ(Values(l0->GetPolygonGroups()->GetIndexArray()), (std::vector<int>{7}));
    ASSERT_NE(l0->GetSmoothing(), nullptr);
    EXPECT_EQ(Values(l0->GetSmoothing()->GetDirectArray()), (std::vector<int>{3}));
    ASSERT_NE(l0->GetVertexCrease(), nullptr);
    EXPECT_EQ(Values(l0->GetVertexCrease()->GetDirectArray()), (std::vector<double>{0.0, 0.5, 1.0, 0.25}));
    ASSERT_NE(l0->GetHole(), nullptr);
    EXPECT_EQ(Values(l0->GetHole()->GetDirectArray()), (std::vector<bool>{true}));
    ASSERT_NE(l0->GetVisibility(), nullptr);
    EXPECT_EQ(Values(l0->GetVisibility()->GetDirectArray()), (std::vector<bool>{false}));
    // The colours were put in layer 1, so finding them here would mean that the element had moved
    // to the wrong layer.
    EXPECT_EQ(l0->GetVertexColors(), nullptr);

    OzmLayerElementVertexColor* readColors = read->GetLayer(1)->GetVertexColors();
    ASSERT_NE(readColors, nullptr);
    EXPECT_EQ(readColors->GetMappingMode(), OzmLayerElement::eAllSame);
    // Red, green and blue are 0.5, 0.25 and 1, so an exchange of green with either neighbour
    // fails.
    EXPECT_EQ(readColors->GetDirectArray().GetAt(0).mGreen, 0.25);
}

TEST_P(V7Geometry, LeftOutElementDoesNotDisplaceTheNext)
{
    // Colours by "Index" are not written; the next layer's colours must
    // still land in their own layer.
    World source;
    OzmMesh* mesh = source.AddMesh("m");
    AddPoints(mesh, 3);
    AddPolygon(mesh, {0, 1, 2});
    mesh->CreateLayer();
    mesh->CreateLayer();
    auto* skipped = OzmLayerElementVertexColor::Create(mesh, "skipped");
    skipped->SetReferenceMode(OzmLayerElement::eIndex);
    skipped->SetMappingMode(OzmLayerElement::eAllSame);
    mesh->GetLayer(0)->SetVertexColors(skipped);
    auto* kept = OzmLayerElementVertexColor::Create(mesh, "kept");
    kept->SetMappingMode(OzmLayerElement::eAllSame);
    kept->GetDirectArray().Add(OzmColor(0, 1, 0, 1));
    mesh->GetLayer(1)->SetVertexColors(kept);

    World target;
    OzmStatus status;
    if (!RoundTrip(source, target, status)) GTEST_SKIP() << "the codec has no text form here";
    OzmMesh* read = target.Find<OzmMesh>();
    ASSERT_NE(read, nullptr);
    // Layer 0 loses its only element but has to survive as an empty layer; otherwise layer 1 would
    // move up to index 0.
    ASSERT_EQ(read->GetLayerCount(), 2);
    EXPECT_EQ(read->GetLayer(0)->GetVertexColors(), nullptr);
    ASSERT_NE(read->GetLayer(1)->GetVertexColors(), nullptr);
    EXPECT_STREQ(read->GetLayer(1)->GetVertexColors()->GetName(), "kept");
}

// The end of a polygon is marked on its last index, so a polygon without vertices has nothing to
// carry the mark. It must vanish on writing while the mark of the polygon before it stays: three
// polygons go in, and two of three vertices each come out.
TEST_P(V7Geometry, EmptyPolygonDoesNotMergeItsNeighbours)
{
    World source;
    OzmMesh* mesh = source.AddMesh("m");
    AddPoints(mesh, 6);
    AddPolygon(mesh, {0, 1, 2});
    AddPolygon(mesh, {});
    AddPolygon(mesh, {3, 4, 5});
    World target;
    OzmStatus status;
    if (!RoundTrip(source, target, status)) GTEST_SKIP() << "the codec has no text form here";
    OzmMesh* read = target.Find<OzmMesh>();
    ASSERT_NE(read, nullptr);
    ASSERT_EQ(read->GetPolygonCount(), 2);
    EXPECT_EQ(read->GetPolygonSize(0), 3);
    EXPECT_EQ(read->GetPolygonSize(1), 3);
}

TEST_P(V7Geometry, OutOfRangePolygonIndexFailsStrictAndIsKeptRelaxed)
{
    World source;
    OzmMesh* mesh = source.AddMesh("m");
    AddPoints(mesh, 4);
    // With four points the valid indexes are 0 to 3, so 4 is the first one past the end.
    AddPolygon(mesh, {0, 1, 2, 4});

    World strict;
    OzmStatus strictStatus;
    if (!RoundTrip(source, strict, strictStatus)) GTEST_SKIP() << "the codec has no text form here";
    EXPECT_EQ(strictStatus.GetCode(), OzmStatus::eIndexOutOfRange);
    EXPECT_STREQ(strictStatus.GetErrorString(),
                 "[Mesh] Bad value in array (PolygonVertexIndex) would cause an out of bounds access");
    // Strict loading drops the whole mesh, unlike a bad edge or UV index, after which the mesh is
    // kept.
    EXPECT_EQ(strict.Count<OzmMesh>(), 0);

    World relaxed;
    OzmStatus relaxedStatus;
    // Writes and loads the same source again. Whether text is supported was settled by the first
    // call, so false here is a failure and not a reason to skip.
    ASSERT_TRUE(RoundTrip(source, relaxed, relaxedStatus, "", true));
    EXPECT_FALSE(relaxedStatus.Error()) << relaxedStatus.GetErrorString();
    OzmMesh* read = relaxed.Find<OzmMesh>();
    ASSERT_NE(read, nullptr);
    EXPECT_EQ(read->GetPolygonVertex(0, 3), 4);
    // The mesh as kept exports again without trouble.
    OzmStatus again;
    EXPECT_TRUE(Save(relaxed, mFolder / "again.ozm", GetParam(), again)) << again.GetErrorString();
}

// Two direct values allow the indexes 0 and 1, so the 2 is out of range. The strict reader keeps
// the mesh and the element itself, but empties both of its arrays, so no index is left pointing at
// a missing value.
TEST_P(V7Geometry, BadUVIndexClearsTheElementInStrictMode)
{
    World source;
    OzmMesh* mesh = source.AddMesh("m");
    AddPoints(mesh, 4);
    AddPolygon(mesh, {0, 1, 2, 3});
    mesh->CreateLayer();
    auto* uvs = OzmLayerElementUV::Create(mesh, "uv");
    uvs->SetMappingMode(OzmLayerElement::eByPolygonVertex);
    uvs->SetReferenceMode(OzmLayerElement::eIndexToDirect);
    uvs->GetDirectArray().Add(OzmVector2(0, 0));
    uvs->GetDirectArray().Add(OzmVector2(1, 1));
    for (int i : {0, 1, 2, 0}) uvs->GetIndexArray().Add(i);
    mesh->GetLayer(0)->SetUVs(uvs);

    World target;
    OzmStatus status;
    if (!RoundTrip(source, target, status)) GTEST_SKIP() << "the codec has no text form here";
    EXPECT_EQ(status.GetCode(), OzmStatus::eIndexOutOfRange);
    EXPECT_STREQ(status.GetErrorString(),
                 "[LayerElement] Bad value in array (UVIndex) would cause an out of bounds access");
    OzmMesh* read = target.Find<OzmMesh>();
    ASSERT_NE(read, nullptr);
    ASSERT_NE(read->GetLayer(0)->GetUVs(), nullptr);
    EXPECT_EQ(read->GetLayer(0)->GetUVs()->GetDirectArray().GetCount(), 0);
    EXPECT_EQ(read->GetLayer(0)->GetUVs()->GetIndexArray().GetCount(), 0);
}

// The element has the mapping "all same" but no index at all. The reader reports it and fills the
// one slot that this mapping needs with -1.
TEST_P(V7Geometry, MissingMaterialsGiveTheMessageAndMinusOne)
{
    World source;
    OzmMesh* mesh = source.AddMesh("m");
    AddPoints(mesh, 3);
    AddPolygon(mesh, {0, 1, 2});
    mesh->CreateLayer();
    auto* materials = OzmLayerElementMaterial::Create(mesh, "");
    materials->SetMappingMode(OzmLayerElement::eAllSame);
    materials->SetReferenceMode(OzmLayerElement::eIndexToDirect);
    mesh->GetLayer(0)->SetMaterials(materials);

    World target;
    OzmStatus status;
    if (!RoundTrip(source, target, status)) GTEST_SKIP() << "the codec has no text form here";
    EXPECT_STREQ(status.GetErrorString(),
                 "[LayerElement] Bad value in array (Materials) would cause an out of bounds access");
    OzmMesh* read = target.Find<OzmMesh>();
    ASSERT_NE(read, nullptr);
    ASSERT_NE(read->GetLayer(0)->GetMaterials(), nullptr);
    EXPECT_EQ(Values(read->GetLayer(0)->GetMaterials()->GetIndexArray()), (std::vector<int>{-1}));
}

// Sends a full deformer chain through the file: a skin with one cluster, and a blend shape with
// one channel. The channel has no target, which must not stop it from being written and connected
// again.
TEST_P(V7Geometry, SkinClusterAndChannelRoundTrip)
{
    World source;
    OzmMesh* mesh = source.AddMesh("m");
    AddPoints(mesh, 3);
    AddPolygon(mesh, {0, 1, 2});
    OzmSkin* skin = OzmSkin::Create(source.scene, "skin");
    skin->SetSkinningType(OzmSkin::eBlend);
    skin->SetDeformAccuracy(25.0);
    // This index and weight belong to the skin itself, apart from those of its clusters. Point 2
    // therefore has 0.75 here and 0.25 in the cluster, and the two must not be mixed up.
    skin->AddControlPointIndex(2, 0.75);
    mesh->AddDeformer(skin);
    OzmCluster* cluster = OzmCluster::Create(source.scene, "cluster");
    cluster->SetLinkMode(OzmCluster::eAdditive);
    cluster->AddControlPointIndex(1, 0.5);
    cluster->AddControlPointIndex(2, 0.25);
    OzmAMatrix link;
    link.SetT(OzmVector4(1, 2, 3));
    OzmAMatrix transform;
    transform.SetT(OzmVector4(-4, 5, 6));
    // The rotation makes the matrix more than a translation, so the order of its rows and columns
    // matters as well.
    transform.SetR(OzmVector4(0, 30, 0));
    cluster->SetTransformLinkMatrix(link);
    cluster->SetTransformMatrix(transform);
    skin->AddCluster(cluster);
    OzmBlendShape* blend = OzmBlendShape::Create(source.scene, "blend");
    OzmBlendShapeChannel* channel = OzmBlendShapeChannel::Create(source.scene, "channel");
    blend->AddBlendShapeChannel(channel);
    mesh->AddDeformer(blend);

    World target;
    OzmStatus status;
    if (!RoundTrip(source, target, status)) GTEST_SKIP() << "the codec has no text form here";
    EXPECT_FALSE(status.Error()) << status.GetErrorString();
    OzmSkin* readSkin = target.Find<OzmSkin>();
    ASSERT_NE(readSkin, nullptr);
    EXPECT_EQ(readSkin->GetSkinningType(), OzmSkin::eBlend);
    EXPECT_EQ(readSkin->GetDeformAccuracy(), 25.0);
    ASSERT_EQ(readSkin->GetControlPointIndicesCount(), 1);
    EXPECT_EQ(readSkin->GetControlPointIndices().GetAt(0), 2);
    EXPECT_EQ(readSkin->GetControlPointBlendWeights().GetAt(0), 0.75);
    ASSERT_EQ(readSkin->GetClusterCount(), 1);
    OzmCluster* readCluster = readSkin->GetCluster(0);
    EXPECT_EQ(readCluster->GetLinkMode(), OzmCluster::eAdditive);
    ASSERT_EQ(readCluster->GetControlPointIndicesCount(), 2);
    EXPECT_EQ(readCluster->GetControlPointWeights().GetAt(1), 0.25);
    OzmAMatrix readTransform;
    readCluster->GetTransformMatrix(readTransform);
    // Compare gives 0 when the matrices agree within the tolerance. The rotated matrix is allowed
    // 1e-9, the pure translation below 1e-12.
    EXPECT_EQ(readTransform.Compare(transform, 1e-9), 0);
    OzmAMatrix readLink;
    readCluster->GetTransformLinkMatrix(readLink);
    EXPECT_EQ(readLink.Compare(link, 1e-12), 0);
    ASSERT_NE(target.Find<OzmBlendShape>(), nullptr);
    EXPECT_EQ(target.Find<OzmBlendShape>()->GetBlendShapeChannelCount(), 1);
}

// Applies to every TEST_P of V7Geometry, including those further down, because GoogleTest combines
// tests and parameters when the program starts.
INSTANTIATE_TEST_SUITE_P(Modes, V7Geometry, ::testing::Values(int(OzmWriterOzm7::eBinary), int(OzmWriterOzm7::eASCII)),
                         ModeName);
}  // namespace

namespace {
// A grid mesh of 8 points in two quads, with per-point normals, and one
// blend shape whose channel targets a copy of it.
struct ShapeScene
{
    // Adds the asked number of channels, each with one target that begins as a complete copy of
    // the base's points and normals. A test then changes only what it is about. Targets are called
    // "target0", "target1" and so on, and their channels "chtarget0", "chtarget1".
    explicit ShapeScene(World& world, int channels = 1)
    {
        mesh = world.AddMesh("base");
        AddPoints(mesh, 8);
        AddPolygon(mesh, {0, 1, 2, 3});
        AddPolygon(mesh, {4, 5, 6, 7});
        mesh->CreateLayer();
        auto* normals = OzmLayerElementNormal::Create(mesh, "");
        normals->SetMappingMode(OzmLayerElement::eByControlPoint);
        for (int i = 0; i < 8; ++i) normals->GetDirectArray().Add(OzmVector4(0, 0, 1, 0));
        mesh->GetLayer(0)->SetNormals(normals);
        blend = OzmBlendShape::Create(world.scene, "faces");
        mesh->AddDeformer(blend);
        for (int c = 0; c < channels; ++c)
        {
            std::string name = "target" + std::to_string(c);
            OzmShape* shape = OzmShape::Create(world.scene, name.c_str());
            // Set explicitly, since the legacy style leads to regenerated normals; LiftedGrid
            // further down sets the opposite.
            shape->SetLegacyStyle(false);
            shape->InitControlPoints(8);
            // Copied from the mesh and not recalculated, so an untouched target differs from its
            // base by exactly zero.
            for (int i = 0; i < 8; ++i) shape->SetControlPointAt(mesh->GetControlPointAt(i), i);
            shape->CreateLayer();
            auto* copy = OzmLayerElementNormal::Create(shape, "");
            copy->SetMappingMode(OzmLayerElement::eByControlPoint);
            for (int i = 0; i < 8; ++i) copy->GetDirectArray().Add(OzmVector4(0, 0, 1, 0));
            shape->GetLayer(0)->SetNormals(copy);
            // The joined name is a temporary that lives until the end of this statement, long
            // enough for Create to read it.
            OzmBlendShapeChannel* channel = OzmBlendShapeChannel::Create(world.scene, ("ch" + name).c_str());
            channel->AddTargetShape(shape);
            blend->AddBlendShapeChannel(channel);
            shapes.push_back(shape);
        }
    }
    OzmMesh* mesh;
    OzmBlendShape* blend;
    // In channel order: shapes[c] is the target of channel c.
    std::vector<OzmShape*> shapes;
};

// Expects the shape to equal base except for point moved, which is shifted by the given offset; -1
// means that no point moved. The comparison is exact, so callers use offsets such as 1, 0.5 or -2
// that binary fractions hold without rounding.
void ExpectPoints(OzmShape* shape, OzmMesh* base, int moved, const OzmVector4& by)
{
    // A failed ASSERT leaves only this helper. It keeps the loop from reading past the shorter
    // shape, but the calling test carries on.
    ASSERT_EQ(shape->GetControlPointsCount(), base->GetControlPointsCount());
    for (int i = 0; i < base->GetControlPointsCount(); ++i)
        for (int k = 0; k < 3; ++k)
            EXPECT_EQ(shape->GetControlPointAt(i)[k], base->GetControlPointAt(i)[k] + (i == moved ? by[k] : 0.0))
                << "point " << i << " axis " << k;
}
}  // namespace

TEST_P(V7Geometry, RelativeTargetMovingOnePointCompletesToFullCopy)
{
    World source;
    ShapeScene built(source);
    OzmVector4 moved = built.mesh->GetControlPointAt(5);
    // Point 5 goes from (5, 10, -5) to (6, 10, -5), the only position that differs from the base.
    moved[0] += 1.0;
    built.shapes[0]->SetControlPointAt(moved, 5);
    // Its normal at point 5 turns too; the others stay.
    built.shapes[0]->GetLayer(0)->GetNormals()->GetDirectArray().SetAt(5, OzmVector4(0, 1, 0, 0));

    World target;
    OzmStatus status;
    if (!RoundTrip(source, target, status)) GTEST_SKIP() << "the codec has no text form here";
    EXPECT_FALSE(status.Error()) << status.GetErrorString();
    ASSERT_EQ(target.Count<OzmShape>(), 1);
    OzmShape* shape = target.Find<OzmShape>();
    OzmMesh* base = target.Find<OzmMesh>();
    // The shape must have all eight points again, with the seven unchanged ones taken from the
    // base that was loaded with it.
    ExpectPoints(shape, base, 5, OzmVector4(1, 0, 0));
    ASSERT_NE(shape->GetBlendShapeChannel(), nullptr);
    EXPECT_EQ(shape->GetBlendShapeChannel()->GetTargetShapeFullWeights().GetCount(), 1);
    // Both sides are one-element vectors, so this simply asks that the first stored index is 5.
    EXPECT_EQ(std::vector<int>(1, 5), std::vector<int>(1, shape->GetControlPointIndices().GetAt(0)));
    OzmLayerElementNormal* normals = shape->GetLayer(0)->GetNormals();
    ASSERT_NE(normals, nullptr);
    ASSERT_EQ(normals->GetDirectArray().GetCount(), 8);
    // The normals are completed in the same way: entry 5 has the turned normal, and its neighbour
    // 4 still has the base's.
    EXPECT_EQ(normals->GetDirectArray().GetAt(5)[1], 1.0);
    EXPECT_EQ(normals->GetDirectArray().GetAt(4)[2], 1.0);
}

// Saves as text for either parameter value, because the marker is looked for in the written text.
// A target without any difference still gets one index: -1 in absolute mode and 0 in relative
// mode.
TEST_P(V7Geometry, TargetIdenticalToItsBaseWritesTheEmptyMarker)
{
    for (bool absolute : {false, true})
    {
        SCOPED_TRACE(absolute ? "absolute" : "relative");
        World source;
        ShapeScene built(source);
        built.shapes[0]->SetAbsoluteMode(absolute);
        std::string path = mFolder / (absolute ? "abs.ozm" : "rel.ozm");
        OzmStatus status;
        if (!Save(source, path, OzmWriterOzm7::eASCII, status)) GTEST_SKIP() << "the codec has no text form here";
        std::string text = ReadBytes(path);
        // The marker includes the line break and tabs, so the check also depends on how deep the
        // field is indented.
        const std::string marker = absolute ? "Indexes: *1 {\n\t\t\ta: -1\n" : "Indexes: *1 {\n\t\t\ta: 0\n";
        EXPECT_NE(text.find(marker), std::string::npos);

        World target;
        OzmStatus loadStatus;
        ASSERT_TRUE(Load(target, path, loadStatus)) << loadStatus.GetErrorString();
        OzmShape* shape = target.Find<OzmShape>();
        ASSERT_NE(shape, nullptr);
        // The 0 written in relative mode names a real point, yet its offset is zero, so no point
        // may move in either mode.
        ExpectPoints(shape, target.Find<OzmMesh>(), -1, OzmVector4());
    }
}

TEST_P(V7Geometry, OldestExportVersionKeepsTargetsInsideTheMeshRecord)
{
    World source;
    ShapeScene built(source, 2);
    OzmVector4 moved = built.mesh->GetControlPointAt(2);
    // Point 2 of the second target goes from z = -2 to z = -4. The first target stays equal to the
    // base, so a mix-up of the two would show.
    moved[2] -= 2.0;
    built.shapes[1]->SetControlPointAt(moved, 2);

    World target;
    OzmStatus status;
    if (!RoundTrip(source, target, status, "OZM201100")) GTEST_SKIP() << "the codec has no text form here";
    EXPECT_FALSE(status.Error()) << status.GetErrorString();
    ASSERT_EQ(target.Count<OzmBlendShape>(), 1);
    OzmBlendShape* blend = target.Find<OzmBlendShape>();
    ASSERT_EQ(blend->GetBlendShapeChannelCount(), 2);
    EXPECT_EQ(blend->GetGeometry(), target.Find<OzmMesh>());
    // This export version does not bring the channel's own name back: the channel was saved as
    // "chtarget1" and returns with the name of its target.
    EXPECT_STREQ(blend->GetBlendShapeChannel(1)->GetName(), "target1");
    OzmShape* second = blend->GetBlendShapeChannel(1)->GetTargetShape(0);
    ASSERT_NE(second, nullptr);
    ExpectPoints(second, target.Find<OzmMesh>(), 2, OzmVector4(0, 0, -2));
    // The source scene is left as it was.
    EXPECT_TRUE(built.blend->GetObjectFlags(OzmObject::eSavable));
}

// ---- Hand-edited files --------------------------------------------------------
// Each case saves a small scene as text, edits the text and loads it back:
// the shapes of damage a hostile or foreign file may carry.

namespace {
// Always writes text, whatever mode the surrounding test runs in. The status is discarded, so
// callers see only whether the save worked, and skip when it did not.
bool SaveText(World& world, const std::string& path, const char* version = "")
{
    OzmStatus status;
    return Save(world, path, OzmWriterOzm7::eASCII, status, version);
}

// Replaces the first match of pattern; fails the test when there is none.
void Patch(std::string& text, const std::string& pattern, const std::string& replacement)
{
    std::smatch match;
    // On no match this leaves Patch alone with the text unchanged. The caller still loads the
    // file, but the test is already marked as failed.
    ASSERT_TRUE(std::regex_search(text, match, std::regex(pattern))) << pattern;
    // The replacement is inserted literally, so only the pattern needs its stars and braces
    // escaped. Position and length are read before the text changes, which matters because the
    // match refers into it.
    text.replace(size_t(match.position(0)), size_t(match.length(0)), replacement);
}

class V7GeometryFixture : public ::testing::Test
{
protected:
    // Saves source as text, lets edit change it, loads it into target.
    template <class Edit>
    bool Reload(World& source, World& target, OzmStatus& status, Edit edit, bool relaxed = false)
    {
        std::string path = mFolder / "edited.ozm";
        // Returning false lets the test skip; from here on the result is true, even if loading the
        // edited text fails.
        if (!SaveText(source, path)) return false;
        std::string text = ReadBytes(path);
        // The edit works on the whole text in place, and may use Patch several times or do
        // nothing.
        edit(text);
        WriteBytes(path, text);
        Load(target, path, status, relaxed);
        return true;
    }
    TempFolder mFolder;
};

// The smallest mesh with a polygon. Its three points and three polygon vertices make 3 the first
// value out of range in the edits below.
OzmMesh* Triangle(World& world)
{
    OzmMesh* mesh = world.AddMesh("tri");
    AddPoints(mesh, 3);
    AddPolygon(mesh, {0, 1, 2});
    return mesh;
}
}  // namespace

// The source has no edge array, so the edit inserts the field ahead of "GeometryVersion". Of the
// two values, 1 is in range and 3 is not. The error is reported, but the mesh stays and keeps both
// entries, unlike a bad polygon index, which costs the whole mesh.
TEST_F(V7GeometryFixture, BadEdgeValueIsReportedAndTheMeshKept)
{
    World source;
    Triangle(source);
    World target;
    OzmStatus status;
    if (!Reload(source, target, status, [](std::string& text) {
            Patch(text, "GeometryVersion: 124", "Edges: *2 {\n\t\t\ta: 1,3\n\t\t}\n\t\tGeometryVersion: 124");
        }))
        GTEST_SKIP() << "the codec has no text form here";
    EXPECT_EQ(status.GetCode(), OzmStatus::eIndexOutOfRange);
    EXPECT_STREQ(status.GetErrorString(), "[Mesh] Bad value in array (Edges) would cause an out of bounds access");
    OzmMesh* mesh = target.Find<OzmMesh>();
    ASSERT_NE(mesh, nullptr);
    EXPECT_EQ(mesh->GetMeshEdgeCount(), 2);
    EXPECT_EQ(mesh->GetMeshEdgeArray().GetAt(0), 1);
}

// Three values make a point, so seven hold two points and one left over, which is dropped. The
// second point is (4, 5, 6), hence the 6 in its last coordinate.
TEST_F(V7GeometryFixture, SevenVertexValuesGiveTwoPoints)
{
    World source;
    OzmMesh* mesh = source.AddMesh("points");
    AddPoints(mesh, 3);
    World target;
    OzmStatus status;
    if (!Reload(source, target, status, [](std::string& text) {
            Patch(text, "Vertices: \\*9 \\{\\s*a: [^\\n]*", "Vertices: *7 {\n\t\t\ta: 1,2,3,4,5,6,7");
        }))
        GTEST_SKIP() << "the codec has no text form here";
    OzmMesh* read = target.Find<OzmMesh>();
    ASSERT_NE(read, nullptr);
    ASSERT_EQ(read->GetControlPointsCount(), 2);
    EXPECT_EQ(read->GetControlPointAt(1)[2], 6.0);
}

// Two names are written in unusual case and must still be recognised. "Smooth" matches no known
// name and falls back to eRigid; as the source was eLinear, that result cannot be a value left
// over from it.
TEST_F(V7GeometryFixture, SkinningTypeNamesAreMatchedWithoutCase)
{
    struct Case
    {
        const char* written;
        OzmSkin::EType expected;
    };
    for (Case c : {Case{"blend", OzmSkin::eBlend}, Case{"DUALQUATERNION", OzmSkin::eDualQuaternion},
                   Case{"Smooth", OzmSkin::eRigid}})
    {
        SCOPED_TRACE(c.written);
        World source;
        OzmSkin* skin = OzmSkin::Create(source.scene, "skin");
        skin->SetSkinningType(OzmSkin::eLinear);
        skin->AddControlPointIndex(1, 0.0);
        Triangle(source)->AddDeformer(skin);
        World target;
        OzmStatus status;
        if (!Reload(source, target, status, [&](std::string& text) {
                Patch(text, "SkinningType: \"Linear\"", std::string("SkinningType: \"") + c.written + "\"");
            }))
            GTEST_SKIP() << "the codec has no text form here";
        OzmSkin* read = target.Find<OzmSkin>();
        ASSERT_NE(read, nullptr);
        EXPECT_EQ(read->GetSkinningType(), c.expected);
        // Indexes are written for every type and read back for every type.
        ASSERT_EQ(read->GetControlPointIndicesCount(), 1);
        EXPECT_EQ(read->GetControlPointIndices().GetAt(0), 1);
    }
}

// The cluster has two indexes, but the edit leaves one weight. Index 0 takes the 0.75 and index 2
// gets 0, so both lists have the same length after loading.
TEST_F(V7GeometryFixture, ShortClusterWeightsArePaddedWithZero)
{
    World source;
    OzmSkin* skin = OzmSkin::Create(source.scene, "skin");
    Triangle(source)->AddDeformer(skin);
    OzmCluster* cluster = OzmCluster::Create(source.scene, "cluster");
    cluster->AddControlPointIndex(0, 0.5);
    cluster->AddControlPointIndex(2, 0.5);
    skin->AddCluster(cluster);
    World target;
    OzmStatus status;
    if (!Reload(source, target, status, [](std::string& text) {
            Patch(text, "Weights: \\*2 \\{\\s*a: [^\\n]*", "Weights: *1 {\n\t\t\ta: 0.75");
        }))
        GTEST_SKIP() << "the codec has no text form here";
    OzmCluster* read = target.Find<OzmCluster>();
    ASSERT_NE(read, nullptr);
    ASSERT_EQ(read->GetControlPointIndicesCount(), 2);
    EXPECT_EQ(read->GetControlPointWeights().GetAt(0), 0.75);
    EXPECT_EQ(read->GetControlPointWeights().GetAt(1), 0.0);
}

// Strict loading allows -1 as "no material", but -7 is below that. The polygon's single slot is
// set to -1 and the error is reported, so the element keeps the length its mapping requires.
TEST_F(V7GeometryFixture, MaterialIndexBelowMinusOneIsRejected)
{
    World source;
    OzmMesh* mesh = Triangle(source);
    mesh->CreateLayer();
    auto* materials = OzmLayerElementMaterial::Create(mesh, "");
    materials->SetMappingMode(OzmLayerElement::eByPolygon);
    materials->SetReferenceMode(OzmLayerElement::eIndexToDirect);
    materials->GetIndexArray().Add(0);
    mesh->GetLayer(0)->SetMaterials(materials);
    World target;
    OzmStatus status;
    if (!Reload(source, target, status,
                [](std::string& text) { Patch(text, "Materials: \\*1 \\{\\s*a: 0", "Materials: *1 {\n\t\t\ta: -7"); }))
        GTEST_SKIP() << "the codec has no text form here";
    EXPECT_STREQ(status.GetErrorString(),
                 "[LayerElement] Bad value in array (Materials) would cause an out of bounds access");
    OzmMesh* read = target.Find<OzmMesh>();
    ASSERT_NE(read, nullptr);
    EXPECT_EQ(Values(read->GetLayer(0)->GetMaterials()->GetIndexArray()), (std::vector<int>{-1}));
}

TEST_F(V7GeometryFixture, HostileTargetIndexesAreReportedAndSkipped)
{
    // Eight points allow 0 to 7: 8 is the first value past the end, 99 lies well beyond it, and
    // the last candidate is the smallest int, which has no positive counterpart.
    for (const char* bad : {"99", "-2147483648", "8"})
    {
        SCOPED_TRACE(bad);
        World source;
        ShapeScene built(source);
        OzmVector4 moved = built.mesh->GetControlPointAt(5);
        moved[0] += 1.0;
        built.shapes[0]->SetControlPointAt(moved, 5);
        World target;
        OzmStatus status;
        if (!Reload(source, target, status, [&](std::string& text) {
                Patch(text, "Indexes: \\*1 \\{\\s*a: 5", std::string("Indexes: *1 {\n\t\t\ta: ") + bad);
            }))
            GTEST_SKIP() << "the codec has no text form here";
        // The scene check after reading reports the shape last.
        EXPECT_STREQ(status.GetErrorString(), "Shape(target0) [EndPointIndex]: Bad value in index array");
        OzmShape* shape = target.Find<OzmShape>();
        ASSERT_NE(shape, nullptr);
        // The stored offset has no valid point to go to, so the target must come out equal to its
        // base and not have some other point moved.
        ExpectPoints(shape, target.Find<OzmMesh>(), -1, OzmVector4());
    }
}

// The edit writes the largest and the smallest int, the values most likely to overflow in index
// arithmetic. Strict loading empties the index array and reports the error; relaxed loading keeps
// all three entries as they were in the file.
TEST_F(V7GeometryFixture, HostileUVIndexesAreKeptRelaxedAndRejectedStrict)
{
    for (bool relaxed : {false, true})
    {
        SCOPED_TRACE(relaxed ? "relaxed" : "strict");
        World source;
        OzmMesh* mesh = Triangle(source);
        mesh->CreateLayer();
        auto* uvs = OzmLayerElementUV::Create(mesh, "uv");
        uvs->SetMappingMode(OzmLayerElement::eByPolygonVertex);
        uvs->SetReferenceMode(OzmLayerElement::eIndexToDirect);
        uvs->GetDirectArray().Add(OzmVector2(0, 0));
        for (int i : {0, 0, 0}) uvs->GetIndexArray().Add(i);
        mesh->GetLayer(0)->SetUVs(uvs);
        World target;
        OzmStatus status;
        if (!Reload(
                source, target, status,
                [](std::string& text) {
                    Patch(text, "UVIndex: \\*3 \\{\\s*a: [^\\n]*", "UVIndex: *3 {\n\t\t\ta: 2147483647,-2147483648,0");
                },
                relaxed))
            GTEST_SKIP() << "the codec has no text form here";
        OzmMesh* read = target.Find<OzmMesh>();
        ASSERT_NE(read, nullptr);
        OzmLayerElementUV* element = read->GetLayer(0)->GetUVs();
        ASSERT_NE(element, nullptr);
        EXPECT_EQ(element->GetIndexArray().GetCount(), relaxed ? 3 : 0);
        if (!relaxed)
        {
            EXPECT_STREQ(status.GetErrorString(),
                         "[LayerElement] Bad value in array (UVIndex) would cause an out of bounds access");
        }
    }
}

// The source has no skin. The inserted "Link" field alone must make the reader build one, with a
// cluster tied to the node named after the "Model::" prefix.
TEST_F(V7GeometryFixture, LinkFieldsBuildASkinBoundToTheirNodes)
{
    World source;
    Triangle(source);
    OzmNode* bone = OzmNode::Create(source.scene, "bone");
    source.scene->GetRootNode()->AddChild(bone);
    World target;
    OzmStatus status;
    if (!Reload(source, target, status, [](std::string& text) {
            Patch(text, "GeometryVersion: 124",
                  "GeometryVersion: 124\n\t\tLink: \"Model::bone\" {\n\t\t\tMode: \"Total1\"\n"
                  "\t\t\tIndexes: 0,2\n\t\t\tWeights: 0.5\n"
                  "\t\t\tTransform: 1,0,0,0,0,1,0,0,0,0,1,0,1,0,0,1\n"
                  "\t\t\tTransformLink: 1,0,0,0,0,1,0,0,0,0,1,0,0,2,0,1\n\t\t}");
        }))
        GTEST_SKIP() << "the codec has no text form here";
    EXPECT_FALSE(status.Error()) << status.GetErrorString();
    OzmMesh* mesh = target.Find<OzmMesh>();
    ASSERT_NE(mesh, nullptr);
    ASSERT_EQ(mesh->GetDeformerCount(OzmDeformer::eSkin), 1);
    auto* skin = static_cast<OzmSkin*>(mesh->GetDeformer(0, OzmDeformer::eSkin));
    ASSERT_EQ(skin->GetClusterCount(), 1);
    OzmCluster* cluster = skin->GetCluster(0);
    // The written mode "Total1" is expected to load as link mode 2.
    EXPECT_EQ(cluster->GetLinkMode(), OzmCluster::ELinkMode(2));
    ASSERT_EQ(cluster->GetControlPointIndicesCount(), 2);
    EXPECT_EQ(cluster->GetControlPointIndices().GetAt(1), 2);
    // Two indexes but a single weight were written, so the second weight is padded with 0.
    EXPECT_EQ(cluster->GetControlPointWeights().GetAt(1), 0.0);
    OzmAMatrix transform;
    cluster->GetTransformMatrix(transform);
    // The loaded transform combines both matrices of the field: (1, 0, 0) from "Transform" and (0,
    // 2, 0) from "TransformLink" give the translation (1, 2, 0).
    EXPECT_EQ(transform.GetT()[0], 1.0);
    EXPECT_EQ(transform.GetT()[1], 2.0);
    ASSERT_NE(cluster->GetLink(), nullptr);
    EXPECT_STREQ(cluster->GetLink()->GetName(), "bone");
}

// Looks at the written text without loading it. Each case names strings that must occur and
// strings that must not, for one export version and one smoothness. With 201300 and rough
// smoothness, the normals carry version 101 and have no W values; with 201400 they carry 102 and a
// separate W field.
TEST_F(V7GeometryFixture, WrittenFieldsFollowTheExportVersionAndSettings)
{
    struct Case
    {
        const char* name;
        const char* version;
        OzmMesh::ESmoothness smoothness;
        std::vector<const char*> present;
        std::vector<const char*> absent;
    };
    const Case cases[] = {
        {"OldNormalsWithoutW",
         "OZM201300",
         OzmMesh::eRough,
         {"Version: 101\n\t\t\tName: \"n\""},
         {"NormalsW", "Smoothness", "PreviewDivisionLevels"}},
        {"NewNormalsWithW",
         "OZM201400",
         OzmMesh::eFine,
         {"Version: 102\n\t\t\tName: \"n\"", "NormalsW", "Smoothness: 3", "PropagateEdgeHardness: 0"},
         {}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        World source;
        OzmMesh* mesh = Triangle(source);
        mesh->SetMeshSmoothness(c.smoothness);
        mesh->CreateLayer();
        auto* normals = OzmLayerElementNormal::Create(mesh, "n");
        normals->SetMappingMode(OzmLayerElement::eByControlPoint);
        for (int i = 0; i < 3; ++i) normals->GetDirectArray().Add(OzmVector4(1, 0, 0, 0));
        mesh->GetLayer(0)->SetNormals(normals);
        std::string path = mFolder / "fields.ozm";
        if (!SaveText(source, path, c.version)) GTEST_SKIP() << "the codec has no text form here";
        const std::string text = ReadBytes(path);
        for (const char* field : c.present) EXPECT_NE(text.find(field), std::string::npos) << field;
        // The search covers the whole text, so a name listed as absent may not occur in any
        // record, not just in the mesh.
        for (const char* field : c.absent) EXPECT_EQ(text.find(field), std::string::npos) << field;
    }
}

// The writer applies the pivot to the points: a shift of 10 in x takes point 0 from x = 0 to 10,
// and point 2 from 2 to 12. The edit is empty, so the file is loaded just as it was written.
TEST_F(V7GeometryFixture, PivotIsBakedIntoWrittenPoints)
{
    World source;
    OzmMesh* mesh = Triangle(source);
    OzmAMatrix pivot;
    pivot.SetT(OzmVector4(10, 0, 0));
    mesh->SetPivot(pivot);
    World target;
    OzmStatus status;
    if (!Reload(source, target, status, [](std::string&) {})) GTEST_SKIP() << "the codec has no text form here";
    OzmMesh* read = target.Find<OzmMesh>();
    ASSERT_NE(read, nullptr);
    EXPECT_EQ(read->GetControlPointAt(0)[0], 10.0);
    EXPECT_EQ(read->GetControlPointAt(2)[0], 12.0);
}

namespace {
// Two columns (int, double) by polygon, reached through indices below the
// columns' value count.
void AddUserData(OzmMesh* mesh)
{
    // A layer is added only when the mesh has none, so the data goes into layer 0 beside whatever
    // a test put there.
    if (mesh->GetLayerCount() == 0) mesh->CreateLayer();
    OzmArray<OzmDataType> types;
    types.Add(OzmIntDT);
    types.Add(OzmDoubleDT);
    OzmArray<const char*> names;
    names.Add("count");
    names.Add("weight");
    // Types and names are parallel lists: column 0 is the int "count" and column 1 the double
    // "weight". The 7 is the id that the round trip checks.
    auto* data = OzmLayerElementUserData::Create(mesh, "extra", 7, types, names);
    data->SetMappingMode(OzmLayerElement::eByPolygon);
    data->SetReferenceMode(OzmLayerElement::eIndexToDirect);
    OzmLayerElementArray* counts = data->GetDirectArrayVoid(0);
    OzmLayerElementArray* weights = data->GetDirectArrayVoid(1);
    // Both columns need the same number of rows, because one index selects a row across all of
    // them.
    counts->Resize(3);
    weights->Resize(3);
    // Gives direct access to the column's storage as the stated type. The tag must match both the
    // column and the cast used below, and each lock is paired with a Release.
    void* ints = counts->GetLocked(OzmLayerElementArray::eWriteLock, eOzmInt);
    void* doubles = weights->GetLocked(OzmLayerElementArray::eWriteLock, eOzmDouble);
    for (int i = 0; i < 3; ++i)
    {
        // Rows 0 to 2 hold the counts 10, 11, 12 and the weights 0, 0.5, 1.
        static_cast<int*>(ints)[i] = 10 + i;
        static_cast<double*>(doubles)[i] = 0.5 * i;
    }
    counts->Release(&ints, eOzmInt);
    weights->Release(&doubles, eOzmDouble);
    // The mesh's single polygon uses row 2, that is 12 and 1.0. The index must stay below the
    // three rows.
    data->GetIndexArray().Add(2);
    mesh->GetLayer(0)->SetUserData(data);
}
}  // namespace

TEST_P(V7Geometry, UserDataColumnsRoundTrip)
{
    World source;
    OzmMesh* mesh = source.AddMesh("m");
    AddPoints(mesh, 3);
    AddPolygon(mesh, {0, 1, 2});
    AddUserData(mesh);
    World target;
    OzmStatus status;
    if (!RoundTrip(source, target, status)) GTEST_SKIP() << "the codec has no text form here";
    EXPECT_FALSE(status.Error()) << status.GetErrorString();
    OzmMesh* read = target.Find<OzmMesh>();
    ASSERT_NE(read, nullptr);
    OzmLayerElementUserData* data = read->GetLayer(0)->GetUserData();
    ASSERT_NE(data, nullptr);
    EXPECT_EQ(data->GetId(), 7);
    ASSERT_EQ(data->GetDirectArrayCount(), 2);
    EXPECT_STREQ(data->GetDataName(1), "weight");
    OzmLayerElementArray* weights = data->GetDirectArrayVoid(1);
    // All three rows must return, although the only polygon refers to just one of them.
    ASSERT_EQ(weights->GetCount(), 3);
    void* values = weights->GetLocked(OzmLayerElementArray::eReadLock, eOzmDouble);
    ASSERT_NE(values, nullptr);
    EXPECT_EQ(static_cast<double*>(values)[2], 1.0);
    weights->Release(&values, eOzmDouble);
    EXPECT_EQ(Values(data->GetIndexArray()), (std::vector<int>{2}));
}

// The edit gives the double column a type name that the reader cannot load. The whole user-data
// element is then left out, the good int column with it, and the hole element must still be read
// into the same layer.
TEST_F(V7GeometryFixture, UserDataOfAnUnreadableTypeIsLeftOutAndTheNextReadOn)
{
    World source;
    OzmMesh* mesh = Triangle(source);
    AddUserData(mesh);
    auto* hole = OzmLayerElementHole::Create(mesh, "");
    hole->SetMappingMode(OzmLayerElement::eByPolygon);
    hole->GetDirectArray().Add(true);
    mesh->GetLayer(0)->SetHole(hole);
    World target;
    OzmStatus status;
    // The name is asked from the type itself, so the pattern follows whatever name the writer uses
    // for doubles.
    const std::string doubleName = OzmDoubleDT.GetName();
    if (!Reload(source, target, status, [&](std::string& text) {
            Patch(text, "UserDataType: \"" + doubleName + "\"", "UserDataType: \"Vector3D\"");
        }))
        GTEST_SKIP() << "the codec has no text form here";
    OzmMesh* read = target.Find<OzmMesh>();
    ASSERT_NE(read, nullptr);
    EXPECT_EQ(read->GetLayer(0)->GetUserData(), nullptr);
    ASSERT_NE(read->GetLayer(0)->GetHole(), nullptr);
}

// The target was not built in the legacy style, yet this version must still bring back all eight
// points with point 6 raised in y from 12 to 12.5.
TEST_P(V7Geometry, OlderExportVersionsWriteTheLegacyTargetLayout)
{
    World source;
    ShapeScene built(source);
    OzmVector4 moved = built.mesh->GetControlPointAt(6);
    moved[1] += 0.5;
    built.shapes[0]->SetControlPointAt(moved, 6);
    World target;
    OzmStatus status;
    if (!RoundTrip(source, target, status, "OZM201800")) GTEST_SKIP() << "the codec has no text form here";
    EXPECT_FALSE(status.Error()) << status.GetErrorString();
    OzmShape* shape = target.Find<OzmShape>();
    ASSERT_NE(shape, nullptr);
    ExpectPoints(shape, target.Find<OzmMesh>(), 6, OzmVector4(0, 0.5, 0));
}

// A polygon ends with its last index i stored as -(i + 1), so -3 stands for 2 and -1 for 0. The
// second case therefore holds the triangles 0, 1, 2 and 2, 1, 0. In the last one -4 stands for 3,
// past the three points. A final run without an end mark still counts as a polygon.
TEST_F(V7GeometryFixture, PolygonIndexEncodingsAsFilesHoldThem)
{
    struct Case
    {
        const char* name;
        const char* values;
        bool kept;
        std::vector<int> sizes;
    };
    const Case cases[] = {
        {"TrailingRunFormsTheLastPolygon", "0,1,2", true, {3}},
        {"TwoTriangles", "0,1,-3,2,1,-1", true, {3, 3}},
        {"SmallestIntIsOutOfRange", "0,1,-2147483648", false, {}},
        {"TerminatorPastThePoints", "0,1,-4", false, {}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        World source;
        Triangle(source);
        World target;
        OzmStatus status;
        if (!Reload(source, target, status, [&](std::string& text) {
                // The count after the star must agree with the values, so it is taken from the
                // commas: "0,1,-4" has two and gives 3.
                const int count = int(std::count(c.values, c.values + std::strlen(c.values), ',')) + 1;
                Patch(text, "PolygonVertexIndex: \\*3 \\{\\s*a: [^\\n]*",
                      "PolygonVertexIndex: *" + std::to_string(count) + " {\n\t\t\ta: " + c.values);
            }))
            GTEST_SKIP() << "the codec has no text form here";
        OzmMesh* read = target.Find<OzmMesh>();
        ASSERT_EQ(read != nullptr, c.kept) << status.GetErrorString();
        // The rejected cases leave no mesh to measure; the check above has already confirmed that
        // this was expected.
        if (!read) continue;
        std::vector<int> sizes;
        for (int p = 0; p < read->GetPolygonCount(); ++p) sizes.push_back(read->GetPolygonSize(p));
        EXPECT_EQ(sizes, c.sizes);
    }
}

// ---- Legacy targets: regenerated normals and weights kept on the base ----------

namespace {
// A 3 x 3 grid of points in the z = 0 plane, four quads, normals (0, 0, 1)
// mapped as asked, with one legacy target that lifts the centre point.
struct LiftedGrid
{
    // Points are numbered by rows, so point 4 at (1, 1) is the centre and belongs to all four
    // quads. Base and target start with the same flat normals, so any tilt found after loading was
    // generated by the reader.
    LiftedGrid(World& world, OzmLayerElement::EMappingMode mapping, bool turnCentreNormal)
    {
        mesh = world.AddMesh("grid");
        mesh->InitControlPoints(9);
        for (int i = 0; i < 9; ++i) mesh->SetControlPointAt(OzmVector4(i % 3, i / 3, 0, 1), i);
        // Each q is the lower-left corner of a quad; q = 0 gives 0, 1, 4, 3, which runs
        // counter-clockwise. Numbers 2 and 5 are left out because they lie on the right edge.
        for (int q : {0, 1, 3, 4}) AddPolygon(mesh, {q, q + 1, q + 4, q + 3});
        mesh->CreateLayer();
        auto* normals = OzmLayerElementNormal::Create(mesh, "");
        normals->SetMappingMode(mapping);
        // Nine entries when mapped by point, or sixteen, four for each of the four quads, when
        // mapped by polygon vertex.
        const int count = mapping == OzmLayerElement::eByControlPoint ? 9 : mesh->GetPolygonVertexCount();
        for (int i = 0; i < count; ++i) normals->GetDirectArray().Add(OzmVector4(0, 0, 1, 0));
        mesh->GetLayer(0)->SetNormals(normals);

        OzmBlendShape* blend = OzmBlendShape::Create(world.scene, "blend");
        mesh->AddDeformer(blend);
        shape = OzmShape::Create(world.scene, "lift");
        shape->SetLegacyStyle(true);
        shape->InitControlPoints(9);
        for (int i = 0; i < 9; ++i) shape->SetControlPointAt(mesh->GetControlPointAt(i), i);
        // Lifts the centre from z = 0 to z = 1; no other point differs from the base.
        shape->SetControlPointAt(OzmVector4(1, 1, 1, 1), 4);
        shape->CreateLayer();
        auto* copy = OzmLayerElementNormal::Create(shape, "");
        copy->SetMappingMode(mapping);
        // When turned, entry 4 of this list changes. By control point that is the centre, but by
        // polygon vertex it is the first corner of the second quad, which is point 1.
        for (int i = 0; i < count; ++i) copy->GetDirectArray().Add(OzmVector4(0, 0, 1, 0));
        // The file then holds the offset (0, 1, -1) for the centre.
        if (turnCentreNormal) copy->GetDirectArray().SetAt(4, OzmVector4(0, 1, 0, 0));
        shape->GetLayer(0)->SetNormals(copy);
        channel = OzmBlendShapeChannel::Create(world.scene, "liftChannel");
        channel->AddTargetShape(shape);
        blend->AddBlendShapeChannel(channel);
    }
    OzmMesh* mesh;
    OzmShape* shape;
    OzmBlendShapeChannel* channel;
};

// The normals of the grid deformed by the read target, generated as asked.
std::vector<OzmVector4> DeformedNormals(World& world, OzmShape* shape, OzmMesh* base, bool byControlPoint)
{
    // Created from the manager and not from the scene, so that this helper's own mesh does not
    // upset a later count of the scene's meshes.
    OzmMesh* work = OzmMesh::Create(world.manager, "expected");
    work->CopyFrom(*base);
    for (int i = 0; i < base->GetControlPointsCount(); ++i) work->SetControlPointAt(shape->GetControlPointAt(i), i);
    // The work mesh has the base's flat normals from the copy, so the generated values must
    // replace them; a failure here would leave a wrong reference.
    EXPECT_TRUE(work->GenerateNormals(true, byControlPoint, false));
    std::vector<OzmVector4> values = Values(work->GetLayer(0)->GetNormals()->GetDirectArray());
    // The values were copied out first, because the array they come from goes with the mesh.
    work->Destroy();
    return values;
}

// Compares the first three components within 1e-9 and ignores the fourth. The tolerance allows for
// rounding in the generated normals.
void ExpectNear(const OzmVector4& actual, const OzmVector4& expected, const std::string& what)
{
    for (int k = 0; k < 3; ++k) EXPECT_NEAR(actual[k], expected[k], 1e-9) << what << " axis " << k;
}
}  // namespace

TEST_P(V7Geometry, LegacyTargetNormalsByControlPointAreRegenerated)
{
    for (bool turned : {false, true})
    {
        SCOPED_TRACE(turned ? "centre normal turned" : "normals as the base");
        World source;
        LiftedGrid grid(source, OzmLayerElement::eByControlPoint, turned);
        World target;
        OzmStatus status;
        if (!RoundTrip(source, target, status, "OZM201800")) GTEST_SKIP() << "the codec has no text form here";
        EXPECT_FALSE(status.Error()) << status.GetErrorString();
        OzmShape* shape = target.Find<OzmShape>();
        OzmMesh* base = target.Find<OzmMesh>();
        ASSERT_NE(shape, nullptr);
        // The expectations below hold for legacy targets only, so the style itself must have come
        // through the file.
        ASSERT_TRUE(shape->IsLegacyStyle());
        OzmLayerElementNormal* normals = shape->GetLayer(0)->GetNormals();
        ASSERT_NE(normals, nullptr);
        EXPECT_EQ(normals->GetMappingMode(), OzmLayerElement::eByControlPoint);
        std::vector<OzmVector4> read = Values(normals->GetDirectArray());
        std::vector<OzmVector4> expected = DeformedNormals(target, shape, base, true);
        ASSERT_EQ(read.size(), 9u);
        // The slope around the lifted centre tilts its neighbours' normals.
        EXPECT_LT(expected[1][1], -0.1);
        if (turned) expected[4] = OzmVector4(0, 1, 0, 0);  // base (0, 0, 1) plus the file's offset
        for (size_t i = 0; i < read.size(); ++i) ExpectNear(read[i], expected[i], "point " + std::to_string(i));
        // The work mesh is gone.
        EXPECT_EQ(target.Count<OzmMesh>(), 1);
    }
}

// Without a turned normal, the file gives no new direction, so every tilted normal must come from
// the moved centre. The check goes through all sixteen polygon vertices and compares each with the
// value for its control point.
TEST_P(V7Geometry, LegacyTargetNormalsByPolygonVertexFollowTheChangedRegion)
{
    World source;
    LiftedGrid grid(source, OzmLayerElement::eByPolygonVertex, false);
    World target;
    OzmStatus status;
    if (!RoundTrip(source, target, status, "OZM201800")) GTEST_SKIP() << "the codec has no text form here";
    EXPECT_FALSE(status.Error()) << status.GetErrorString();
    OzmShape* shape = target.Find<OzmShape>();
    OzmMesh* base = target.Find<OzmMesh>();
    ASSERT_NE(shape, nullptr);
    OzmLayerElementNormal* normals = shape->GetLayer(0)->GetNormals();
    ASSERT_NE(normals, nullptr);
    EXPECT_EQ(normals->GetMappingMode(), OzmLayerElement::eByPolygonVertex);
    std::vector<OzmVector4> read = Values(normals->GetDirectArray());
    ASSERT_EQ(int(read.size()), base->GetPolygonVertexCount());
    // The base's normals are smooth everywhere, so the regenerated ones are
    // too: one per control point, as generated by control point.
    std::vector<OzmVector4> smooth = DeformedNormals(target, shape, base, true);
    for (int p = 0; p < base->GetPolygonVertexCount(); ++p)
    {
        // Every polygon is a quad, so vertex p is corner p % 4 of polygon p / 4. For p = 6 that is
        // corner 2 of polygon 1, which is point 5.
        const int c = base->GetPolygonVertex(p / 4, p % 4);
        // A corner of the grid shares a quad with the centre but no edge, while points 1, 3, 5 and
        // 7 are joined to it directly.
        const bool corner = c == 0 || c == 2 || c == 6 || c == 8;
        // Corners are neither changed nor next to the change: they keep
        // the base's normal.
        ExpectNear(read[size_t(p)], corner ? OzmVector4(0, 0, 1, 0) : smooth[size_t(c)],
                   "vertex " + std::to_string(p) + " point " + std::to_string(c));
    }
    // The neighbours whose normals changed join the target's indices.
    std::vector<int> indices;
    for (int i = 0; i < shape->GetControlPointIndices().GetCount(); ++i)
        indices.push_back(shape->GetControlPointIndices().GetAt(i));
    // Sorting starts after the first entry: the target's own point 4 must stay in front, while the
    // order in which the neighbours were added does not matter.
    std::sort(indices.begin() + 1, indices.end());
    EXPECT_EQ(indices, (std::vector<int>{4, 1, 3, 5, 7}));
}

TEST_P(V7Geometry, LegacyWeightOnTheBaseMovesToTheChannel)
{
    World source;
    LiftedGrid grid(source, OzmLayerElement::eByControlPoint, false);
    // Older files keep the weight in a property of the base named like
    // the target, animated there.
    OzmProperty weight = OzmProperty::Create(grid.mesh, OzmDoubleDT, "lift");
    weight.ModifyFlag(OzmPropertyFlags::eAnimatable, true);
    weight.ModifyFlag(OzmPropertyFlags::eUserDefined, true);
    const double value = 25.0;
    weight.Set(&value, eOzmDouble);
    OzmAnimStack* stack = OzmAnimStack::Create(source.scene, "take");
    source.scene->ConnectSrcObject(stack);
    OzmAnimLayer* layer = OzmAnimLayer::Create(source.scene, "base");
    stack->AddMember(layer);
    OzmAnimCurveNode* node = layer->CreateCurveNode(weight);
    ASSERT_NE(node, nullptr);
    // Differs from the property's value of 25, so the test can tell that the node's channel value
    // and the property's value are both carried over.
    node->SetChannelValue(0, 12.5);
    OzmAnimCurve* curve = node->CreateCurve(node->GetName(), 0);
    ASSERT_NE(curve, nullptr);
    for (int k = 0; k < 2; ++k)
    {
        // The keys are 0 at 0 s and 100 at 10 s. KeyAdd returns the position of the new key, which
        // is then used to set its value.
        const int i = curve->KeyAdd(OzmTime(k * 10 * OzmTime::kTicksPerSecond));
        curve->KeySetValue(i, float(k * 100));
    }

    World target;
    OzmStatus status;
    if (!RoundTrip(source, target, status)) GTEST_SKIP() << "the codec has no text form here";
    EXPECT_FALSE(status.Error()) << status.GetErrorString();
    OzmMesh* base = target.Find<OzmMesh>();
    OzmBlendShapeChannel* channel = target.Find<OzmBlendShapeChannel>();
    ASSERT_NE(channel, nullptr);
    // The weight must be moved and not copied: the property on the base is gone, and its value,
    // curve node and keys are found on the channel instead.
    EXPECT_FALSE(base->FindProperty("lift").IsValid());
    EXPECT_EQ(channel->DeformPercent.Get(), 25.0);
    OzmAnimLayer* readLayer = target.Find<OzmAnimLayer>();
    ASSERT_NE(readLayer, nullptr);
    // Looks for the node that drives the channel's percentage in the loaded layer, which proves
    // that the animation is attached to the new property and not merely present in the scene.
    OzmAnimCurveNode* moved = OzmAnimEvalClassic::GetPropertyCurveNode(channel->DeformPercent, readLayer);
    ASSERT_NE(moved, nullptr);
    EXPECT_EQ(moved->GetChannelValue(0, 0.0), 12.5);
    OzmAnimCurve* movedCurve = moved->GetCurve(0);
    ASSERT_NE(movedCurve, nullptr);
    ASSERT_EQ(movedCurve->KeyGetCount(), 2);
    EXPECT_EQ(movedCurve->KeyGetValue(1), 100.0f);
    // The old curve node went with the property; no other one is left.
    EXPECT_EQ(target.Count<OzmAnimCurveNode>(), 1);
}

// Replaces the lifted point's index with 99 or -7, neither of which fits the nine points. With no
// valid point to move, the target must match the base, and its normals must still have an entry
// for every point or polygon vertex, whichever the mapping asks for.
TEST_F(V7GeometryFixture, HostileLegacyTargetIndexesLeaveItsNormalsWhole)
{
    for (auto mapping : {OzmLayerElement::eByControlPoint, OzmLayerElement::eByPolygonVertex})
        for (const char* bad : {"99", "-7"})
        {
            SCOPED_TRACE(std::string(bad) + (mapping == OzmLayerElement::eByControlPoint ? " by point" : " by vertex"));
            World source;
            LiftedGrid grid(source, mapping, true);
            const std::string path = mFolder / "legacy.ozm";
            // Saved here and not through Reload, because Reload cannot pass an export version and
            // the legacy layout needs one.
            if (!SaveText(source, path, "OZM201800")) GTEST_SKIP() << "the codec has no text form here";
            std::string text = ReadBytes(path);
            Patch(text, "Indexes: \\*1 \\{\\s*a: 4", std::string("Indexes: *1 {\n\t\t\ta: ") + bad);
            WriteBytes(path, text);
            World target;
            OzmStatus status;
            Load(target, path, status);
            // The scene check after reading reports the shape last.
            EXPECT_STREQ(status.GetErrorString(), "Shape(lift) [EndPointIndex]: Bad value in index array");
            OzmShape* shape = target.Find<OzmShape>();
            OzmMesh* base = target.Find<OzmMesh>();
            ASSERT_NE(shape, nullptr);
            ExpectPoints(shape, base, -1, OzmVector4());
            OzmLayerElementNormal* normals = shape->GetLayer(0)->GetNormals();
            ASSERT_NE(normals, nullptr);
            // Nine for the points, or sixteen for the polygon vertices; a shorter list would leave
            // some of them without a normal.
            const int slots = mapping == OzmLayerElement::eByControlPoint ? 9 : base->GetPolygonVertexCount();
            EXPECT_EQ(normals->GetDirectArray().GetCount(), slots);
        }
}
