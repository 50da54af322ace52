// Version-6 skins, clusters, poses, selection nodes and selection sets: the
// fields as written, read by the test's own text parser, and the objects
// back through the reader in both forms.

#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <regex>
#include <string>
#include <vector>

#include "base/amatrix.h"
#include "cpp/fileio/native_file_fixture.h"
#include "fileio/native/v6/reader_ozm6.h"
#include "fileio/native/v6/writer_ozm6.h"
#include "geometry/cache.h"
#include "geometry/cluster.h"
#include "geometry/geometry_weighted_map.h"
#include "geometry/mesh.h"
#include "geometry/skin.h"
#include "geometry/vertex_cache_deformer.h"
#include "objects/criteria.h"
#include "objects/manager.h"
#include "objects/status.h"
#include "scenegraph/node.h"
#include "scenegraph/pose.h"
#include "scenegraph/scene.h"
#include "scenegraph/selection.h"
#include "scenegraph/weighted_mapping.h"
#include "support/native_text_parser.h"
#include "support/temp_folder.h"

namespace {
using native_test::FileKind;
using native_test::World;

// Any mode other than eASCII is saved as the binary kind, so a test that passes another mode gets
// a binary file.
bool Save(World& world, const std::string& path, int mode, OzmStatus& status)
{
    const FileKind kind = mode == OzmWriterOzm6::eASCII ? FileKind::eV6Ascii : FileKind::eV6Binary;
    return native_test::Save(world, path, kind, status);
}

// The binary kind is passed for text files too: the map test and the missing-node test load ASCII
// files through here.
bool Load(World& world, const std::string& path, OzmStatus& status)
{
    return native_test::Load(world, path, FileKind::eV6Binary, status);
}

using namespace native_text;

// A skinned mesh with one cluster on a bone, a bind pose and a rest pose of
// both nodes, and a selection set of two selection nodes and the bone.
struct Rig
{
    explicit Rig(World& world)
    {
        OzmNode* body = world.AddNode("body");
        mesh = OzmMesh::Create(world.scene, "body");
        body->SetNodeAttribute(mesh);
        // Three control points give the valid indices 0 to 2, which the cluster and the "points"
        // selection node below draw on.
        mesh->InitControlPoints(3);
        mesh->BeginPolygon();
        for (int i = 0; i < 3; ++i) mesh->AddPolygon(i);
        mesh->EndPolygon();
        bone = world.AddNode("bone");
        OzmSkin* skin = OzmSkin::Create(world.scene, "skin");
        skin->SetDeformAccuracy(25.0);
        mesh->AddDeformer(skin);
        cluster = OzmCluster::Create(world.scene, "cluster");
        cluster->SetLink(bone);
        cluster->SetLinkMode(OzmCluster::eAdditive);
        // Control point 1 is left out and the two weights differ, so a reader or writer that loses
        // the pairing of index and weight shows up.
        cluster->AddControlPointIndex(0, 0.25);
        cluster->AddControlPointIndex(2, 1.0);
        // The link is moved and turned against the transform, so L^-1 T differs from both T and L.
        // Its Y translation, for one, comes out as 2 - 5 = -3, which the turn about Y leaves
        // alone.
        transform = OzmAMatrix(OzmVector4(1, 2, 3), OzmVector4(0, 0, 0), OzmVector4(1, 1, 1));
        link = OzmAMatrix(OzmVector4(0, 5, 0), OzmVector4(0, 90, 0), OzmVector4(1, 1, 1));
        cluster->SetTransformMatrix(transform);
        cluster->SetTransformLinkMatrix(link);
        skin->AddCluster(cluster);

        // The two poses differ in three ways the tests use: the name, element 12 of the matrix (4
        // or 6), and the bone's local flag, which is set in the rest pose alone. The body's entry
        // is local in neither.
        for (bool bind : {true, false})
        {
            OzmPose* pose = OzmPose::Create(world.scene, bind ? "bind" : "rest");
            pose->SetIsBindPose(bind);
            OzmMatrix matrix;
            matrix.Buffer()[12] = bind ? 4.0 : 6.0;
            pose->Add(body, matrix, false);
            pose->Add(bone, matrix, !bind);
        }

        OzmSelectionSet* set = OzmSelectionSet::Create(world.scene, "picked");
        // "faces" holds polygon 0 and "points" holds vertex 2, both on the body. Each leaves its
        // other arrays empty, which the tests check as well. The order of adding is the order
        // expected in the file.
        for (int i = 0; i < 2; ++i)
        {
            OzmSelectionNode* node = OzmSelectionNode::Create(world.scene, i == 0 ? "faces" : "points");
            node->SetSelectionObject(body);
            if (i == 0) node->mPolygonIndexArray.Add(0);
            if (i == 1) node->mVertexIndexArray.Add(2);
            set->AddMember(node);
        }
        // The bone joins the set directly, without a selection node, so reading back has to sort
        // the members into two lists.
        set->AddMember(bone);
    }
    // The pointers are to objects made in the world's scene; Rig deletes none of them and must not
    // be used after the world is gone.
    OzmMesh* mesh;
    OzmNode* bone;
    OzmCluster* cluster;
    // The matrices as given to the cluster, kept to compute the expected file values and to
    // compare with what is read back.
    OzmAMatrix transform;
    OzmAMatrix link;
};

// Converts a field's values to doubles. A null field gives an empty list, so a field missing from
// the file fails the comparison instead of crashing the test; text that is no number makes
// std::stod throw.
std::vector<double> Numbers(const Field* field)
{
    std::vector<double> values;
    if (field)
        for (const std::string& value : field->values) values.push_back(std::stod(value));
    return values;
}

// Saves the rig as text and checks the fields through the parser alone, so an error that the
// writer and reader share cannot cancel itself out.
TEST(V6DeformerPoseLayout, ClusterPoseAndSetFieldsAsWritten)
{
    TempFolder folder;
    World world;
    Rig rig(world);
    OzmStatus status;
    ASSERT_TRUE(Save(world, folder / "rig.ozm", OzmWriterOzm6::eASCII, status)) << status.GetErrorString();
    const Text text = Parse(ReadBytes(folder / "rig.ozm"));
    const Field& objects = *text.top.Find("Objects");

    const Field* skin = nullptr;
    const Field* cluster = nullptr;
    // Skins and clusters are both "Deformer" records, told apart by their second value. Whatever
    // is not "Skin" lands in cluster, which is why the cluster's sub-type is checked again below.
    for (const Field* deformer : objects.All("Deformer")) (deformer->values[1] == "Skin" ? skin : cluster) = deformer;
    ASSERT_TRUE(skin && cluster);
    EXPECT_EQ(skin->Find("Version")->values[0], "100");
    EXPECT_EQ(Numbers(skin->Find("Link_DeformAcuracy")), std::vector<double>{25.0});
    EXPECT_EQ(cluster->values[1], "Cluster");
    EXPECT_EQ(cluster->Find("Mode")->values[0], "Additive");
    // Indexes and Weights are parallel lists: control point 0 goes with 0.25 and control point 2
    // with 1.0.
    EXPECT_EQ(Numbers(cluster->Find("Indexes")), (std::vector<double>{0, 2}));
    EXPECT_EQ(Numbers(cluster->Find("Weights")), (std::vector<double>{0.25, 1.0}));
    // "Transform" holds L^-1 T; "TransformLink" holds L.
    const OzmAMatrix expected = rig.link.Inverse() * rig.transform;
    const std::vector<double> written = Numbers(cluster->Find("Transform"));
    // The size has to be settled first, since the loop indexes all 16 elements. The tolerance
    // allows for rounding in the inverse and the product.
    ASSERT_EQ(written.size(), 16u);
    for (int i = 0; i < 16; ++i) EXPECT_NEAR(written[size_t(i)], expected.Buffer()[i], 1e-9) << i;
    EXPECT_EQ(Numbers(cluster->Find("TransformLink")).size(), 16u);

    for (const Field* pose : objects.All("Pose"))
    {
        // The record's sub-type decides what is expected of the entry fields, so the order of the
        // two poses in the file does not matter.
        const bool bind = pose->values[1] == "BindPose";
        SCOPED_TRACE(pose->values[1]);
        EXPECT_EQ(pose->Find("Type")->values[0], pose->values[1]);
        EXPECT_EQ(pose->Find("NbPoseNodes")->values[0], "2");
        const std::vector<const Field*> entries = pose->All("PoseNode");
        ASSERT_EQ(entries.size(), 2u);
        EXPECT_EQ(entries[0]->Find("Node")->values[0], "Model::body");
        EXPECT_EQ(entries[1]->Find("Node")->values[0], "Model::bone");
        EXPECT_EQ(entries[1]->Find("Matrix")->values.size(), 16u);
        // The "Local" field is there just for a local matrix. In the bind pose the bone's flag is
        // false, so the field must be missing; in the rest pose it must exist.
        EXPECT_EQ(entries[1]->Find("Local") != nullptr, !bind);
    }
    // Without this count the loop above would also pass on a file with no poses at all.
    EXPECT_EQ(objects.All("Pose").size(), 2u);

    const Field* set = objects.Find("Collection");
    ASSERT_NE(set, nullptr);
    EXPECT_EQ(set->values[1], "SelectionSet");
    EXPECT_EQ(set->Find("NbMembers")->values[0], "3");
    std::vector<std::string> members;
    // The members are compared as a list, so their order in the file must be the order in which
    // Rig added them.
    for (const Field* member : set->All("Member")) members.push_back(member->values[0]);
    EXPECT_EQ(members, (std::vector<std::string>{"SelectionNode::faces", "SelectionNode::points", "Model::bone"}));
    // Find gives the first record of the name, expected to be "faces"; the polygon list {0} below
    // would not fit "points".
    const Field* faces = objects.Find("SelectionNode");
    ASSERT_NE(faces, nullptr);
    EXPECT_EQ(faces->Find("Node")->values[0], "Model::body");
    EXPECT_EQ(faces->Find("PolygonIndexArray")->values, std::vector<std::string>{"0"});
    // An empty index array leaves no field behind, rather than a field without values.
    EXPECT_EQ(faces->Find("EdgeIndexArray"), nullptr);
}

// Written with its relations; read back as the map alone.
// A cache whose absolute name is gone is found again next to the scene file
// through its relative name; one whose file is still there, or whose moved
// file does not exist either, keeps its names.
TEST(V6DeformerPoseLayout, CacheMovedWithTheSceneIsFoundByItsRelativeName)
{
    TempFolder folder;
    std::filesystem::create_directories(folder / "cache");
    WriteBytes(folder / "cache/points.mc", "points");
    WriteBytes(folder / "kept.mc", "kept");
    // The names given to the cache before saving, and the absolute name expected after loading.
    // The relative name must come back unchanged in each case.
    struct Case
    {
        const char* relative;
        std::string absolute;
        std::string expected;
    };
    // In the first case the absolute file is gone and the relative one exists, so the name is
    // replaced. In the second both exist and the absolute one wins. In the third neither exists,
    // so the stale name stays.
    const Case cases[] = {
        {"cache/points.mc", "/nowhere/old/cache/points.mc", folder / "cache/points.mc"},
        {"cache/points.mc", folder / "kept.mc", folder / "kept.mc"},
        {"cache/missing.mc", "/nowhere/old/cache/missing.mc", "/nowhere/old/cache/missing.mc"},
    };
    // Each case writes the same scene.ozm in the folder that holds "cache", because the relative
    // name is resolved from where the scene file lies.
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.absolute);
        World world;
        OzmCache* written = OzmCache::Create(world.scene, "points");
        written->SetCacheFileName(c.relative, c.absolute.c_str());
        // A cache nothing but the scene uses stays out of these files.
        OzmVertexCacheDeformer::Create(world.scene, "deformer")->SetCache(written);
        OzmStatus status;
        ASSERT_TRUE(Save(world, folder / "scene.ozm", OzmWriterOzm6::eBinary, status)) << status.GetErrorString();
        World back;
        ASSERT_TRUE(Load(back, folder / "scene.ozm", status)) << status.GetErrorString();
        OzmCache* cache = back.Find<OzmCache>();
        ASSERT_NE(cache, nullptr);
        OzmString relative, absolute;
        cache->GetCacheFileName(relative, absolute);
        EXPECT_STREQ(relative.Buffer(), c.relative);
        EXPECT_EQ(std::string(absolute.Buffer()), c.expected);
    }
}

TEST(V6DeformerPoseLayout, WeightedMapWritesItsRelationsAndReadsAsTheMap)
{
    TempFolder folder;
    World world;
    OzmGeometryWeightedMap* map = OzmGeometryWeightedMap::Create(world.scene, "map");
    // Three sources and two destinations, with source 1 left without a relation to see what the
    // writer does with it.
    OzmWeightedMapping mapping(3, 2);
    mapping.Add(0, 1, 0.5);
    mapping.Add(2, 0, 1.0);
    mapping.Add(2, 1, 0.25);
    map->SetValues(&mapping);
    OzmStatus status;
    ASSERT_TRUE(Save(world, folder / "map.ozm", OzmWriterOzm6::eASCII, status)) << status.GetErrorString();
    const Text text = Parse(ReadBytes(folder / "map.ozm"));
    const Field* record = text.top.Find("Objects")->Find("GeometryWeightedMap");
    ASSERT_NE(record, nullptr);
    EXPECT_EQ(record->Find("SourceCount")->values[0], "3");
    EXPECT_EQ(record->Find("DestinationCount")->values[0], "2");
    EXPECT_EQ(record->Find("Properties60"), nullptr);
    const auto relations = record->All("IndexMapping");
    // Two records for three sources: source 1 has no relations and gets no record.
    ASSERT_EQ(relations.size(), 2u);
    // The second record is for source 2 with its two relations, followed by pairs of destination
    // and weight: 0 with 1.0, then 1 with 0.25.
    EXPECT_EQ(Numbers(relations[1]), (std::vector<double>{2, 2, 0, 1.0, 1, 0.25}));
    World other;
    OzmStatus readStatus;
    ASSERT_TRUE(Load(other, folder / "map.ozm", readStatus)) << readStatus.GetErrorString();
    OzmGeometryWeightedMap* read = other.Find<OzmGeometryWeightedMap>();
    ASSERT_NE(read, nullptr);
    // The object itself must be found, but its relations are not restored from the file.
    EXPECT_EQ(read->GetValues(), nullptr);
}

// A pose entry naming a node the file does not hold is kept without a
// node, under its name and with its matrix; the entries after it keep
// their nodes, also in a copy of the pose, and writing it again names the
// missing node.
TEST(V6DeformerPoseLayout, EntryOfAMissingNodeIsKeptWithoutNode)
{
    TempFolder folder;
    World world;
    Rig rig(world);
    OzmStatus status;
    ASSERT_TRUE(Save(world, folder / "rig.ozm", OzmWriterOzm6::eASCII, status)) << status.GetErrorString();
    const std::string text = ReadBytes(folder / "rig.ozm");
    // The pattern hits every such Node field, so both poses and both selection nodes now name
    // "gone". The body's own model record is not touched; it is the references that lead nowhere.
    const std::string edited = std::regex_replace(text, std::regex(R"(Node: "Model::body")"), R"(Node: "Model::gone")");
    // Fails here if the layout changes so that the pattern no longer matches; otherwise an
    // unedited file would be tested.
    ASSERT_NE(edited, text);
    WriteBytes(folder / "edited.ozm", edited);
    World other;
    ASSERT_TRUE(Load(other, folder / "edited.ozm", status)) << status.GetErrorString();
    // The order of the two poses after reading is not relied on: if the first is not the bind
    // pose, the second is taken.
    OzmPose* bind = other.Find<OzmPose>(0);
    if (!bind->IsBindPose()) bind = other.Find<OzmPose>(1);
    // The copy is made in the same scene, so the save below writes it as a third pose.
    OzmPose* copy = OzmPose::Create(other.scene, "copy");
    copy->CopyFrom(*bind);
    for (OzmPose* pose : {bind, copy})
    {
        SCOPED_TRACE(pose->GetName());
        ASSERT_EQ(pose->GetCount(), 2);
        EXPECT_EQ(pose->GetNode(0), nullptr);
        // The name is kept without the "Model::" prefix that stands in the file.
        EXPECT_STREQ(pose->GetNodeName(0).GetCurrentName(), "gone");
        EXPECT_EQ(pose->GetMatrix(0).Buffer()[12], 4.0);
        ASSERT_NE(pose->GetNode(1), nullptr);
        EXPECT_STREQ(pose->GetNode(1)->GetName(), "bone");
        // Looking up by name must give entry 0 even though that entry has no node to compare with.
        EXPECT_EQ(pose->Find(pose->GetNodeName(0)), 0);
    }
    ASSERT_TRUE(Save(other, folder / "again.ozm", OzmWriterOzm6::eASCII, status)) << status.GetErrorString();
    const Text again = Parse(ReadBytes(folder / "again.ozm"));
    int named = 0;
    // Each comparison adds 0 or 1. Every pose has one entry for the missing node and one for the
    // bone, so each pose adds 1.
    for (const Field* pose : again.top.Find("Objects")->All("Pose"))
        for (const Field* entry : pose->All("PoseNode")) named += entry->Find("Node")->values[0] == "Model::gone";
    // Both poses read and the copy.
    EXPECT_EQ(named, 3);
}

// The parameter is the writer mode as an int; the suite runs once for each form of the file.
class V6DeformerPose : public ::testing::TestWithParam<int>
{};

TEST_P(V6DeformerPose, SkinClusterPosesAndSelectionsComeBack)
{
    TempFolder folder;
    World world;
    Rig rig(world);
    OzmStatus status;
    ASSERT_TRUE(Save(world, folder / "rig.ozm", GetParam(), status)) << status.GetErrorString();
    World other;
    OzmStatus readStatus;
    ASSERT_TRUE(Load(other, folder / "rig.ozm", readStatus)) << readStatus.GetErrorString();

    OzmMesh* mesh = other.Find<OzmMesh>();
    ASSERT_NE(mesh, nullptr);
    ASSERT_EQ(mesh->GetDeformerCount(OzmDeformer::eSkin), 1);
    OzmSkin* skin = static_cast<OzmSkin*>(mesh->GetDeformer(0, OzmDeformer::eSkin));
    EXPECT_DOUBLE_EQ(skin->GetDeformAccuracy(), 25.0);
    ASSERT_EQ(skin->GetClusterCount(), 1);
    OzmCluster* cluster = skin->GetCluster(0);
    ASSERT_NE(cluster->GetLink(), nullptr);
    EXPECT_STREQ(cluster->GetLink()->GetName(), "bone");
    EXPECT_EQ(cluster->GetLinkMode(), OzmCluster::eAdditive);
    ASSERT_EQ(cluster->GetControlPointIndicesCount(), 2);
    EXPECT_EQ(cluster->GetControlPointIndices().GetAt(1), 2);
    EXPECT_DOUBLE_EQ(cluster->GetControlPointWeights().GetAt(0), 0.25);
    OzmAMatrix transform, link;
    // The file holds L^-1 T, so the reader has to multiply by L again to give back T. The
    // comparison is with the rig's own matrices, within a tolerance for that round of arithmetic.
    cluster->GetTransformMatrix(transform);
    cluster->GetTransformLinkMatrix(link);
    for (int i = 0; i < 16; ++i)
    {
        EXPECT_NEAR(transform.Buffer()[i], rig.transform.Buffer()[i], 1e-9) << i;
        EXPECT_NEAR(link.Buffer()[i], rig.link.Buffer()[i], 1e-9) << i;
    }

    ASSERT_EQ(other.scene->GetSrcObjectCount(OzmCriteria::ObjectType(OzmPose::ClassId)), 2);
    for (int p = 0; p < 2; ++p)
    {
        OzmPose* pose = other.Find<OzmPose>(p);
        SCOPED_TRACE(pose->GetName());
        ASSERT_EQ(pose->GetCount(), 2);
        // The poses are recognised by name, so they may come back in either order.
        EXPECT_EQ(pose->IsBindPose(), std::string(pose->GetName()) == "bind");
        ASSERT_NE(pose->GetNode(1), nullptr);
        EXPECT_STREQ(pose->GetNode(1)->GetName(), "bone");
        EXPECT_EQ(pose->IsLocalMatrix(1), pose->IsRestPose());
        EXPECT_EQ(pose->GetMatrix(0).Buffer()[12], pose->IsBindPose() ? 4.0 : 6.0);
    }

    OzmSelectionSet* set = other.Find<OzmSelectionSet>();
    ASSERT_NE(set, nullptr);
    OzmArray<OzmSelectionNode*> nodes;
    OzmArray<OzmObject*> objects;
    set->GetSelectionNodesAndDirectObjects(nodes, objects);
    ASSERT_EQ(nodes.GetCount(), 2);
    ASSERT_EQ(objects.GetCount(), 1);
    EXPECT_STREQ(objects.GetAt(0)->GetName(), "bone");
    // Accepts the two selection nodes in either order.
    OzmSelectionNode* faces = std::string(nodes.GetAt(0)->GetName()) == "faces" ? nodes.GetAt(0) : nodes.GetAt(1);
    // The selection must point at the node read from this file, the one that carries the mesh, and
    // not just at something of the same name.
    EXPECT_EQ(faces->GetSelectionObject(), mesh->GetNode());
    ASSERT_EQ(faces->mPolygonIndexArray.GetCount(), 1);
    EXPECT_EQ(faces->mVertexIndexArray.GetCount(), 0);
}

// The name becomes part of the test's name, where GoogleTest wants letters and digits, and has to
// differ for each parameter.
std::string ModeName(const ::testing::TestParamInfo<int>& param)
{
    return param.param == OzmWriterOzm6::eASCII ? "Ascii" : "Binary";
}

INSTANTIATE_TEST_SUITE_P(Modes, V6DeformerPose,
                         ::testing::Values(int(OzmWriterOzm6::eBinary), int(OzmWriterOzm6::eASCII)), ModeName);
}  // namespace
