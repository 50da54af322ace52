// .3ds scenes imported through the importer: meshes, materials and
// textures, hierarchy, lights and cameras, keyframe curves, and hostile
// files.

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cmath>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "animation/anim_curve.h"
#include "animation/anim_layer.h"
#include "animation/anim_stack.h"
#include "cpp/fileio/3ds/scene_3ds.h"
#include "fileio/3ds/3dsftk/ftk3ds.h"
#include "fileio/3ds/reader_3ds.h"
#include "fileio/importer.h"
#include "fileio/io_settings.h"
#include "geometry/file_texture.h"
#include "geometry/layer.h"
#include "geometry/layer_elements.h"
#include "geometry/mesh.h"
#include "geometry/surface_material.h"
#include "objects/manager.h"
#include "objects/status.h"
#include "objects/take_info.h"
#include "scenegraph/camera.h"
#include "scenegraph/light.h"
#include "scenegraph/node.h"
#include "scenegraph/scene.h"
#include "support/temp_folder.h"

using namespace scene3ds;

namespace {
// Imports .3ds files through the importer and checks the scene that results. A Session owns the
// manager, scene, settings and a temporary folder; a test sets options, hands over the bytes of a
// file, and then looks up nodes, meshes and curves by name. Options must be set before Import,
// because the settings are passed to the importer there. The tests go from geometry and materials
// through hierarchy and animation to damaged files, and end with two threads importing side by
// side and with hooks that probe the toolkit's lock.
constexpr const char* kOptions = "Import|AdvOptGrp|FileFormat|Dexmo_3ds|";

// Everything one import needs. Copying is deleted because the destructor destroys the manager, and
// two copies would destroy the same one twice.
struct Session
{
    Session() : manager(OzmManager::Create()), scene(OzmScene::Create(manager, "Scene"))
    {
        settings = OzmIOSettings::Create(manager, "settings");
        // Keys are checked as written: no reduction unless a test asks.
        Option("Filter", false);
    }
    ~Session() { manager->Destroy(); }
    Session(const Session&) = delete;
    Session& operator=(const Session&) = delete;

    // Puts the common option path in front of the short name, so "Light" becomes
    // "Import|AdvOptGrp|FileFormat|Dexmo_3ds|Light".
    void Option(const char* name, bool value) { settings->SetBoolProp((std::string(kOptions) + name).c_str(), value); }

    bool Import(const std::string& bytes, const std::string& name = "in.3ds")
    {
        const std::string path = folder / name;
        WriteBytes(path, bytes);
        return ImportPath(path);
    }
    // Uses a new importer for each call. Import runs only if Initialize succeeded, so a false
    // result can come from either step, and status and code tell what the failing one reported.
    bool ImportPath(const std::string& path)
    {
        OzmImporter* importer = OzmImporter::Create(manager, "");
        bool ok = importer->Initialize(path.c_str(), -1, settings);
        if (ok) ok = importer->Import(scene);
        // Both are copied out before Destroy, since the status belongs to the importer.
        status = importer->GetStatus().GetErrorString();
        code = importer->GetStatus().GetCode();
        importer->Destroy();
        return ok;
    }

    OzmNode* Node(const std::string& name) const
    {
        return OzmCast<OzmNode>(scene->FindSrcObject(OzmCriteria::ObjectType(OzmNode::ClassId), name.c_str(), 0));
    }
    // Gives null when the node is missing and also when its attribute is not a mesh, so tests that
    // may meet either check the result first.
    OzmMesh* MeshOf(const std::string& name) const
    {
        OzmNode* node = Node(name);
        return node ? OzmCast<OzmMesh>(node->GetNodeAttribute()) : nullptr;
    }
    // The layer that holds the imported curves, needed to ask a property for its curve.
    OzmAnimLayer* Layer() const
    {
        OzmAnimStack* stack =
            OzmCast<OzmAnimStack>(scene->FindSrcObject(OzmCriteria::ObjectType(OzmAnimStack::ClassId), "Take 001", 0));
        return stack ? stack->GetLayer(0) : nullptr;
    }
    template <class T>
    int Count() const
    {
        return scene->GetSrcObjectCount(OzmCriteria::ObjectType(T::ClassId));
    }

    TempFolder folder;
    // Declared before scene because members are initialised in this order and the scene is created
    // from the manager.
    OzmManager* manager;
    OzmScene* scene;
    OzmIOSettings* settings;
    std::string status;
    OzmStatus::EStatusCode code = OzmStatus::eSuccess;
};

OzmDouble3 Get3(OzmPropertyDouble3& property)
{
    return property.Get();
}

void ExpectNear3(const OzmDouble3& value, double x, double y, double z, double tolerance = 1e-4)
{
    EXPECT_NEAR(value[0], x, tolerance);
    EXPECT_NEAR(value[1], y, tolerance);
    EXPECT_NEAR(value[2], z, tolerance);
}

// A file without any keyframer section, so placement comes from the mesh data section alone.
std::string NoKeyframer(const std::function<void(ChunkBuilder3ds&)>& mdata)
{
    return File(
        mdata, [](ChunkBuilder3ds&) {}, false);
}

// The frames of a curve's keys.
std::vector<long long> Frames(const OzmAnimCurve* curve)
{
    std::vector<long long> frames;
    // The test for a null curve sits in the loop condition, so a missing curve yields an empty
    // list instead of a crash. Times are counted at 30 frames a second.
    for (int k = 0; curve && k < curve->KeyGetCount(); ++k)
        frames.push_back(curve->KeyGetTime(k).GetFrameCount(OzmTime::eFrames30));
    return frames;
}
}  // namespace

// --- Meshes -------------------------------------------------------------------------

struct SmoothingRow
{
    std::string id;
    // One mask a face, in face order; the list may be shorter than the number of faces.
    std::vector<uint32_t> masks;
    // Control points expected after the import.
    int points;
};

class Reader3dsSmoothingTest : public ::testing::TestWithParam<SmoothingRow>
{};

TEST_P(Reader3dsSmoothingTest, SharedVerticesSplitWhereGroupsDoNotMeet)
{
    const SmoothingRow& row = GetParam();
    Session s;
    MeshSpec quad = Quad("Quad");
    quad.smoothing = row.masks;
    ASSERT_TRUE(s.Import(NoKeyframer([&](ChunkBuilder3ds& b) { Mesh(b, quad); }))) << s.status;
    OzmMesh* mesh = s.MeshOf("Quad");
    ASSERT_NE(mesh, nullptr);
    EXPECT_EQ(mesh->GetControlPointsCount(), row.points);
    EXPECT_EQ(mesh->GetPolygonCount(), 2);
    // Every control point is a corner of some face: none left at the origin
    // unused.
    std::vector<bool> used(size_t(mesh->GetControlPointsCount()), false);
    for (int p = 0; p < mesh->GetPolygonCount(); ++p)
        for (int c = 0; c < mesh->GetPolygonSize(p); ++c) used[size_t(mesh->GetPolygonVertex(p, c))] = true;
    for (size_t i = 0; i < used.size(); ++i) EXPECT_TRUE(used[i]) << "control point " << i;
    // Normals by control point; UVs one per file vertex, each corner naming
    // its vertex's, also where the corners and the points coincide.
    const OzmLayerElementNormal* normals = mesh->GetElementNormal();
    ASSERT_NE(normals, nullptr);
    EXPECT_EQ(normals->GetMappingMode(), OzmLayerElement::eByControlPoint);
    EXPECT_EQ(normals->GetReferenceMode(), OzmLayerElement::eDirect);
    EXPECT_EQ(normals->GetDirectArray().GetCount(), row.points);
    const OzmLayerElementUV* uvs = mesh->GetElementUV();
    ASSERT_NE(uvs, nullptr);
    EXPECT_EQ(uvs->GetMappingMode(), OzmLayerElement::eByPolygonVertex);
    EXPECT_EQ(uvs->GetReferenceMode(), OzmLayerElement::eIndexToDirect);
    EXPECT_EQ(uvs->GetDirectArray().GetCount(), 4);
    // The quad is two triangles, 0 1 2 and 0 2 3, which share vertices 0 and 2. The UV indices
    // must name these file vertices even in the rows where splitting raised the control points to
    // six.
    const int vertices[6] = {0, 1, 2, 0, 2, 3};
    ASSERT_EQ(uvs->GetIndexArray().GetCount(), 6);
    for (int c = 0; c < 6; ++c) EXPECT_EQ(uvs->GetIndexArray().GetAt(c), vertices[c]) << "corner " << c;
}

// Two faces share their vertices when their masks have a bit in common. For 1 and 2 the common
// bits are 0, so vertices 0 and 2 are doubled: 4 + 2 = 6 points. For 1 and 3 bit 1 is common and 4
// remain. Two masks of 0 share as well although they have no bit in common, but a 0 beside a 1, as
// in the padded list, splits.
INSTANTIATE_TEST_SUITE_P(Smoothing, Reader3dsSmoothingTest,
                         ::testing::Values(SmoothingRow{"no_groups", {}, 4},
                                           SmoothingRow{"masks_1_and_2_split", {1, 2}, 6},
                                           SmoothingRow{"masks_1_and_3_share", {1, 3}, 4},
                                           SmoothingRow{"mask_0_faces_share", {0, 0}, 4},
                                           SmoothingRow{"short_list_pads_with_0", {1}, 6}),
                         [](const ::testing::TestParamInfo<SmoothingRow>& row) { return row.param.id; });

TEST(Reader3dsTest, SmoothgroupOffSharesEveryVertex)
{
    Session s;
    s.Option("Smoothgroup", false);
    MeshSpec quad = Quad("Quad");
    // The same masks give six points with the option on.
    quad.smoothing = {1, 2};
    ASSERT_TRUE(s.Import(NoKeyframer([&](ChunkBuilder3ds& b) { Mesh(b, quad); })));
    EXPECT_EQ(s.MeshOf("Quad")->GetControlPointsCount(), 4);
}

struct ScaleRow
{
    std::string id;
    bool referenceNode;
    double rootScale;  // of "Ozm_Root"; 0 when there is none
    double positions;  // factor on the file's positions
};

class Reader3dsScaleTest : public ::testing::TestWithParam<ScaleRow>
{};

// The file's master scale of 0.5 comes out as 1.27, which is 0.5 times 2.54. It must be applied
// exactly once: either as the scaling of the root node or as a factor on the positions, depending
// on ReferenceNode.
TEST_P(Reader3dsScaleTest, MasterScaleGoesToTheRootOrThePositions)
{
    const ScaleRow& row = GetParam();
    Session s;
    s.Option("ReferenceNode", row.referenceNode);
    MeshSpec mesh{"Tri", {{1, 2, 3}, {2, 2, 3}, {1, 3, 3}}, {{0, 1, 2}}};
    ASSERT_TRUE(s.Import(NoKeyframer([&](ChunkBuilder3ds& b) {
        b.FloatChunk(0x0100, 0.5f);
        Mesh(b, mesh);
    })));
    OzmNode* root = s.Node("Ozm_Root");
    if (row.rootScale > 0)
    {
        ASSERT_NE(root, nullptr);
        ExpectNear3(Get3(root->LclScaling), row.rootScale, row.rootScale, row.rootScale);
        EXPECT_EQ(s.Node("Tri")->GetParent(), root);
    }
    else
        EXPECT_EQ(root, nullptr);
    // A mesh without keyframer node stays where the file puts it.
    const OzmVector4 p = s.MeshOf("Tri")->GetControlPointAt(0);
    const double k = row.positions;
    EXPECT_NEAR(p[0], 1 * k, 1e-5);
    EXPECT_NEAR(p[1], 3 * k, 1e-5);
    EXPECT_NEAR(p[2], -2 * k, 1e-5);
    // The factor must not turn up in the node's translation as well.
    ExpectNear3(Get3(s.Node("Tri")->LclTranslation), 0, 0, 0);
}

INSTANTIATE_TEST_SUITE_P(Scale, Reader3dsScaleTest,
                         ::testing::Values(ScaleRow{"reference_node_on", true, 1.27, 1.0},
                                           ScaleRow{"reference_node_off", false, 0.0, 1.27}),
                         [](const ::testing::TestParamInfo<ScaleRow>& row) { return row.param.id; });

TEST(Reader3dsTest, MaterialsTexturesAndLongNamesStayApart)
{
    Session s;
    // Two materials whose names share their first 16 characters, the
    // second using the first's texture file.
    const std::string m1 = "material_prefix_16_first", m2 = "material_prefix_16_second";
    const std::string file = "a_long_texture_file.png";
    MeshSpec quad = Quad("object_name_longer_than_ten");
    quad.uvs = {{0, 0}, {1, 0}, {1, 1}, {0, 1}};
    // One face for each material, listed in this order; the node's material slots follow it.
    quad.groups = {{m1, {0}}, {m2, {1}}};
    ASSERT_TRUE(s.Import(NoKeyframer([&](ChunkBuilder3ds& b) {
        Material(b, m1, 255, 0, 0, file);
        Material(b, m2, 0, 255, 0, file);
        Mesh(b, quad);
    }))) << s.status;
    OzmNode* node = s.Node("object_name_longer_than_ten");
    ASSERT_NE(node, nullptr);
    ASSERT_EQ(node->GetMaterialCount(), 2);
    EXPECT_STREQ(node->GetMaterial(0)->GetName(), m1.c_str());
    EXPECT_STREQ(node->GetMaterial(1)->GetName(), m2.c_str());
    auto* red = OzmCast<OzmSurfacePhong>(node->GetMaterial(0));
    ASSERT_NE(red, nullptr);
    ExpectNear3(red->Diffuse.Get(), 1, 0, 0);
    // The second texture of the same file is told apart by "-1"; both keep
    // the whole file name.
    ASSERT_EQ(s.Count<OzmFileTexture>(), 2);
    // Looking the texture up under its changed name shows that the suffix goes on the object's
    // name, while the check after it finds the file name unchanged.
    auto* second = OzmCast<OzmFileTexture>(
        s.scene->FindSrcObject(OzmCriteria::ObjectType(OzmFileTexture::ClassId), (file + "-1").c_str(), 0));
    ASSERT_NE(second, nullptr);
    EXPECT_NE(std::string(second->GetFileName()).find(file), std::string::npos);
    // The texture joins its material's diffuse colour.
    EXPECT_GE(red->Diffuse.GetSrcObjectCount(), 1);
}

TEST(Reader3dsTest, SecondTextureGetsLayerOneWithOneCopyOfTheUVs)
{
    Session s;
    MeshSpec quad = Quad("Quad");
    quad.uvs = {{0, 0}, {1, 0}, {1, 1}, {0, 1}};
    // A single material covers both faces, so the second layer comes from its second texture and
    // not from a second material.
    quad.groups = {{"Both", {0, 1}}};
    ASSERT_TRUE(s.Import(NoKeyframer([&](ChunkBuilder3ds& b) {
        Material(b, "Both", 255, 255, 255, "one.png", "two.png");
        Mesh(b, quad);
    }))) << s.status;
    OzmMesh* mesh = s.MeshOf("Quad");
    ASSERT_NE(mesh, nullptr);
    EXPECT_EQ(s.Count<OzmFileTexture>(), 2);
    OzmLayer* layer0 = mesh->GetLayer(0);
    OzmLayer* layer1 = mesh->GetLayer(1);
    ASSERT_TRUE(layer0 && layer1);
    ASSERT_TRUE(layer0->GetUVs() && layer1->GetUVs());
    EXPECT_EQ(layer1->GetUVs()->GetDirectArray().GetCount(), layer0->GetUVs()->GetDirectArray().GetCount());
    // Four coordinates, one for each vertex. Filling the layer once more for another face or
    // texture would give eight.
    EXPECT_EQ(layer1->GetUVs()->GetDirectArray().GetCount(), 4);
}

TEST(Reader3dsTest, KeyframedMeshMovesIntoItsOwnFrame)
{
    Session s;
    MeshSpec mesh{"Box", {{6, 0, 0}, {7, 0, 0}, {6, 1, 0}}, {{0, 1, 2}}};
    // Vertices are stored in world coordinates together with the mesh's own frame, here with its
    // origin at x = 5.
    mesh.matrix = true;
    mesh.origin = {5, 0, 0};
    ASSERT_TRUE(s.Import(File([&](ChunkBuilder3ds& b) { Mesh(b, mesh); },
                              [](ChunkBuilder3ds& b) {
                                  NodeSpec n{0xB002, "Box", 0, -1};
                                  n.tracks.push_back({0xB020, {PointKey(0, 5, 0, 0)}});
                                  Node(b, n);
                              })))
        << s.status;
    // The node puts it back where the file has it.
    EXPECT_NEAR(s.MeshOf("Box")->GetControlPointAt(0)[0], 1.0, 1e-6);
    ExpectNear3(Get3(s.Node("Box")->LclTranslation), 5, 0, 0);
}

TEST(Reader3dsTest, InstancesWithOtherPivotsGetTheirOwnMesh)
{
    // Three keyframer nodes refer to one mesh under the instance names A, B and C, and differ only
    // in their pivots.
    Session s;
    MeshSpec mesh{"Box", {{1, 0, 0}, {2, 0, 0}, {1, 1, 0}}, {{0, 1, 2}}};
    mesh.matrix = true;
    ASSERT_TRUE(s.Import(File([&](ChunkBuilder3ds& b) { Mesh(b, mesh); },
                              [](ChunkBuilder3ds& b) {
                                  Node(b, NodeSpec{0xB002, "Box", 0, -1, "A", true, {1, 0, 0}, {}});
                                  Node(b, NodeSpec{0xB002, "Box", 1, -1, "B", true, {1, 0, 0}, {}});
                                  Node(b, NodeSpec{0xB002, "Box", 2, -1, "C", true, {0, 0, 0}, {}});
                              })))
        << s.status;
    OzmMesh* a = s.MeshOf("Box.A");
    OzmMesh* b = s.MeshOf("Box.B");
    OzmMesh* c = s.MeshOf("Box.C");
    ASSERT_TRUE(a && b && c);
    EXPECT_EQ(a, b);  // same pivot: shared, shifted once
    EXPECT_NE(a, c);
    // The pivot is subtracted once: 1 - 1 = 0. Shifting the shared mesh again for the second
    // instance would give -1, and shifting it for C's sake too would spoil A and B, which is why C
    // has a copy.
    EXPECT_NEAR(a->GetControlPointAt(0)[0], 0.0, 1e-6);
    EXPECT_NEAR(c->GetControlPointAt(0)[0], 1.0, 1e-6);
}

// --- Hierarchy, lights and cameras --------------------------------------------------

TEST(Reader3dsTest, ParentsByNameAndCyclesGoUnderTop)
{
    Session s;
    // Long enough that a lookup through a shortened name would fail to find the parent.
    const std::string parent = "a_parent_with_a_name_of_forty_characters";
    ASSERT_TRUE(s.Import(File(
        [&](ChunkBuilder3ds& b) {
            Mesh(b, Quad(parent));
            Mesh(b, Quad("Child"));
            Mesh(b, Quad("LoopA"));
            Mesh(b, Quad("LoopB"));
        },
        [&](ChunkBuilder3ds& b) {
            // The two numbers are the node's own id and its parent's id, with -1 for no parent.
            // "Child" names parent 0, which is this node.
            Node(b, NodeSpec{0xB002, parent, 0, -1});
            Node(b, NodeSpec{0xB002, "Child", 1, 0});
            // LoopA (id 2) names 3 as parent and LoopB (id 3) names 2, so following both links
            // would never reach the root.
            Node(b, NodeSpec{0xB002, "LoopA", 2, 3});
            Node(b, NodeSpec{0xB002, "LoopB", 3, 2});
        })))
        << s.status;
    OzmNode* root = s.Node("Ozm_Root");
    EXPECT_EQ(s.Node("Child")->GetParent(), s.Node(parent));
    OzmNode* a = s.Node("LoopA");
    OzmNode* b = s.Node("LoopB");
    // LoopA goes under LoopB first; LoopB under LoopA would close a loop.
    EXPECT_EQ(a->GetParent(), b);
    EXPECT_EQ(b->GetParent(), root);
}

TEST(Reader3dsTest, CamerasAndLightsWithoutNodesKeepTheirPlaces)
{
    Session s;
    // With rescaling off the positions can be compared directly with the numbers in the file.
    s.Option("Rescaling", false);
    ASSERT_TRUE(s.Import(NoKeyframer([](ChunkBuilder3ds& b) {
        // The last float is a focal length of 0, for which no field of view can be computed; the
        // camera must come out with 45 degrees and a finite focal length all the same.
        b.Begin(0x4000).Str("Cam").Begin(0x4700).Point(1, 2, 3).Point(4, 5, 6).F32(0).F32(0).End().End();
        b.Begin(0x4000).Str("Lamp").Begin(0x4600).Point(7, 8, 9).FloatChunk(0x465B, 2.0f).End().End();
    }))) << s.status;
    OzmNode* camera = s.Node("Cam");
    ASSERT_NE(camera, nullptr);
    ExpectNear3(Get3(camera->LclTranslation), 1, 3, -2);
    // The target becomes a node named after the camera with ".Target" added. Its position gets the
    // same axis change: (4, 5, 6) to (4, 6, -5).
    ExpectNear3(Get3(s.Node("Cam.Target")->LclTranslation), 4, 6, -5);
    EXPECT_EQ(camera->GetTarget(), s.Node("Cam.Target"));
    auto* attribute = OzmCast<OzmCamera>(camera->GetNodeAttribute());
    ASSERT_NE(attribute, nullptr);
    EXPECT_DOUBLE_EQ(attribute->FieldOfView.Get(), 45.0);
    EXPECT_TRUE(std::isfinite(attribute->FocalLength.Get()));
    auto* light = OzmCast<OzmLight>(s.Node("Lamp")->GetNodeAttribute());
    ASSERT_NE(light, nullptr);
    // The multiplier of 2.0 in the file becomes a percentage: 2.0 * 100 = 200.
    EXPECT_DOUBLE_EQ(light->Intensity.Get(), 200.0);
    ExpectNear3(Get3(s.Node("Lamp")->LclTranslation), 7, 9, -8);
}

TEST(Reader3dsTest, LightOffReadsNoLights)
{
    Session s;
    s.Option("Light", false);
    ASSERT_TRUE(
        s.Import(File([](ChunkBuilder3ds& b) { b.Begin(0x4000).Str("Lamp").Begin(0x4600).Point(7, 8, 9).End().End(); },
                      [](ChunkBuilder3ds& b) {
                          // The light also has a keyframer node, so leaving out the light object
                          // is not enough: its motion must not leave an empty node behind either.
                          Node(b, NodeSpec{0xB005, "Lamp", 0, -1});
                      })));
    EXPECT_EQ(s.Count<OzmLight>(), 0);
    EXPECT_EQ(s.Node("Lamp"), nullptr);
}

// --- Keyframes ----------------------------------------------------------------------

TEST(Reader3dsTest, KeysAtFramesThatDoNotIncreaseAreLeftOut)
{
    Session s;
    ASSERT_TRUE(s.Import(File([](ChunkBuilder3ds& b) { Mesh(b, Quad("Box")); },
                              [](ChunkBuilder3ds& b) {
                                  NodeSpec n{0xB002, "Box", 0, -1};
                                  // The frames run 0, 10, 10, 5, 20. The second 10 does not exceed
                                  // the last key kept, and neither does 5, so both are dropped; 20
                                  // does and stays. The first of two keys at one frame wins, hence
                                  // the value 1 and not 2 at frame 10.
                                  n.tracks.push_back(
                                      {0xB020,
                                       {PointKey(0, 0, 0, 0), PointKey(10, 1, 0, 0), PointKey(10, 2, 0, 0),
                                        PointKey(5, 3, 0, 0), PointKey(20, 4, 0, 0)}});
                                  Node(b, n);
                              })))
        << s.status;
    OzmAnimCurve* x = s.Node("Box")->LclTranslation.GetCurve(s.Layer(), "X", false);
    ASSERT_NE(x, nullptr);
    EXPECT_EQ(Frames(x), (std::vector<long long>{0, 10, 20}));
    EXPECT_FLOAT_EQ(x->KeyGetValue(1), 1.0f);
    EXPECT_FLOAT_EQ(x->KeyGetValue(2), 4.0f);
}

TEST(Reader3dsTest, RotationKeysAccumulateAndScaleSwapsAxes)
{
    Session s;
    // 30 degrees, in the radians that the file's rotation keys use.
    const float angle = float(M_PI / 6);
    ASSERT_TRUE(s.Import(
        File([](ChunkBuilder3ds& b) { Mesh(b, Quad("Box")); },
             [&](ChunkBuilder3ds& b) {
                 NodeSpec n{0xB002, "Box", 0, -1};
                 // A key holds the angle followed by its axis, here x, and each key turns on from
                 // the one before. Two equal keys therefore give 30 and then 60 degrees; taken as
                 // absolute values they would give no motion at all.
                 n.tracks.push_back({0xB021, {Key{0, 0, {}, {angle, 1, 0, 0}}, Key{10, 0, {}, {angle, 1, 0, 0}}}});
                 n.tracks.push_back({0xB022, {PointKey(0, 2, 3, 4)}});
                 Node(b, n);
             })))
        << s.status;
    OzmNode* node = s.Node("Box");
    OzmAnimCurve* x = node->LclRotation.GetCurve(s.Layer(), "X", false);
    ASSERT_NE(x, nullptr);
    ASSERT_EQ(x->KeyGetCount(), 2);
    // The angle changes sign in the import, so the curve goes down to -30 and -60.
    EXPECT_NEAR(x->KeyGetValue(0), -30.0, 1e-3);
    EXPECT_NEAR(x->KeyGetValue(1), -60.0, 1e-3);
    // Scale (2, 3, 4) becomes (2, 4, 3): y and z change places as for positions, but with no minus
    // sign, because a negative factor would mirror the mesh.
    ExpectNear3(Get3(node->LclScaling), 2, 4, 3);
}

TEST(Reader3dsTest, CameraMotionConvertsAxesAndTheTakeSpansTheKeys)
{
    Session s;
    s.Option("Rescaling", false);
    ASSERT_TRUE(s.Import(File(
        [](ChunkBuilder3ds& b) {
            b.Begin(0x4000).Str("Cam").Begin(0x4700).Point(0, 0, 0).Point(1, 1, 1).F32(0).F32(50).End().End();
        },
        [](ChunkBuilder3ds& b) {
            // The keys at frames 0 and 40 differ in position, and the later one sets the end of
            // the take.
            Node(b,
                 NodeSpec{
                     0xB003, "Cam", 0, -1, "", false, {}, {{0xB020, {PointKey(0, 1, 2, 3), PointKey(40, 1, 2, 4)}}}});
            // The target has a node but no tracks, so it adds nothing to the time span.
            Node(b, NodeSpec{0xB004, "Cam", 1, -1});
        })))
        << s.status;
    ExpectNear3(Get3(s.Node("Cam")->LclTranslation), 1, 3, -2);
    const OzmTakeInfo* take = s.scene->GetTakeInfo("Take 001");
    ASSERT_NE(take, nullptr);
    EXPECT_EQ(take->mLocalTimeSpan.GetStop().GetFrameCount(OzmTime::eFrames30), 40);
}

TEST(Reader3dsTest, StillSceneTakesFrames0To150)
{
    Session s;
    ASSERT_TRUE(s.Import(NoKeyframer([](ChunkBuilder3ds& b) { Mesh(b, Quad("Box")); })));
    const OzmTakeInfo* take = s.scene->GetTakeInfo("Take 001");
    ASSERT_NE(take, nullptr);
    EXPECT_EQ(take->mLocalTimeSpan.GetStart().GetFrameCount(OzmTime::eFrames30), 0);
    // Without keys there is no span to derive, so the take gets a default of 150 frames, 5 seconds
    // at 30 frames a second.
    EXPECT_EQ(take->mLocalTimeSpan.GetStop().GetFrameCount(OzmTime::eFrames30), 150);
}

// --- Bad input ----------------------------------------------------------------------

TEST(Reader3dsTest, FileThatCannotBeOpenedIsNotOpened)
{
    Session s;
    OzmStatus status;
    // The reader is used directly here, without the importer around it, to see its own state and
    // message after a failed open.
    OzmReader3ds reader(*s.manager, 0, status);
    EXPECT_FALSE(reader.FileOpen((s.folder / "missing.3ds").c_str()));
    EXPECT_FALSE(reader.IsFileOpen());
    EXPECT_STREQ(status.GetErrorString(), "File not opened");
    // Reading after a failed open has to return false instead of working on a file that is not
    // there.
    EXPECT_FALSE(reader.Read(s.scene));
    OzmImporter* importer = OzmImporter::Create(s.manager, "");
    EXPECT_FALSE(importer->Initialize((s.folder / "missing.3ds").c_str(), -1, s.settings));
    importer->Destroy();
}

TEST(Reader3dsTest, FaceIndexOfTheVertexCountFails)
{
    Session s;
    // Three vertices allow the indices 0 to 2, so 3 is the smallest one out of range, the case
    // that a comparison with "greater than" would let through.
    MeshSpec mesh{"Bad", {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}}, {{0, 1, 3}}};
    EXPECT_FALSE(s.Import(NoKeyframer([&](ChunkBuilder3ds& b) { Mesh(b, mesh); })));
    EXPECT_EQ(s.code, OzmStatus::eIndexOutOfRange);
    EXPECT_NE(s.status.find("3DS-ERR_INVALID_DATA"), std::string::npos);
    // The failed scene set-up left the toolkit clean: no error, no file.
    Ftk3dsLock lock;
    EXPECT_FALSE(Ftk3dsErrorPending());
    EXPECT_EQ(Ftk3dsFindOpenFile((s.folder / "in.3ds").c_str()), nullptr);
}

TEST(Reader3dsTest, HugeKeyCountFailsWithTheToolkitText)
{
    Session s;
    // Written by hand because the shared helpers write a key count that matches the keys given.
    ChunkBuilder3ds b;
    b.Begin(0x4D4D).Begin(0x3D3D);
    Mesh(b, Quad("Box"));
    b.End().Begin(0xB000).Begin(0xB002).WordChunk(0xB030, 0);
    b.Begin(0xB010).Str("Box").U16(0).U16(0).I16(-1).End();
    // The track announces 0x80000000 keys and holds one. A size of count times 12 bytes for a
    // point wraps to 0 in 32 bits, so an allocation sized that way would be far too small for the
    // keys to come.
    b.Begin(0xB020).U16(0).U32(0).U32(0).U32(0x80000000u).U32(0).U16(0).Point(1, 1, 1).End();
    b.End().End().End();
    EXPECT_FALSE(s.Import(b.Take()));
    EXPECT_NE(s.status.find("3DS-ERR"), std::string::npos) << s.status;
}

TEST(Reader3dsTest, FilesCutAtEveryChunkBoundaryFailCleanly)
{
    const std::string whole = File(
        [](ChunkBuilder3ds& b) {
            Material(b, "M", 1, 2, 3, "t.png");
            MeshSpec quad = Quad("Box");
            quad.smoothing = {1, 2};
            quad.groups = {{"M", {0, 1}}};
            Mesh(b, quad);
        },
        [](ChunkBuilder3ds& b) {
            NodeSpec n{0xB002, "Box", 0, -1};
            n.tracks.push_back({0xB020, {PointKey(0, 1, 2, 3)}});
            Node(b, n);
        });
    // Every offset at which a chunk starts: its header's tag could be read
    // there and its end lies past a cut there.
    std::vector<size_t> cuts;
    // Walks the siblings from at up to end and notes where each begins, going down into the
    // containers listed below.
    std::function<void(size_t, size_t)> walk = [&](size_t at, size_t end) {
        while (at + 6 <= end)
        {
            cuts.push_back(at);
            uint32_t size;
            std::memcpy(&size, whole.data() + at + 2, 4);
            // A size below the 6-byte header could keep the walk on the spot for ever, and one
            // past the end would leave the parent, so both end this level.
            if (size < 6 || at + size > end) break;
            uint16_t tag;
            std::memcpy(&tag, whole.data() + at, 2);
            // Containers whose children start right after the header.
            if (tag == 0x4D4D || tag == 0x3D3D || tag == 0xB000 || tag == 0xAFFF || tag == 0x4100 || tag == 0xB002)
                walk(at + 6, at + size);
            at += size;
        }
    };
    walk(0, whole.size());
    // Guards the loop below: if the walk failed to go down into the containers there would be next
    // to no cuts, and the test would pass without trying anything.
    ASSERT_GT(cuts.size(), 10u);
    for (size_t cut : cuts)
    {
        // Offset 0 is the start of the top chunk; a cut there leaves an empty file, which is not
        // among the cases tested here.
        if (cut == 0) continue;
        // A new session for each cut keeps a failed import from affecting the next one.
        Session s;
        EXPECT_FALSE(s.Import(whole.substr(0, cut))) << "cut at " << cut;
    }
}

TEST(Reader3dsTest, ImportsInTwoThreadsGiveTheSameScenes)
{
    const std::string bytes = File(
        [](ChunkBuilder3ds& b) {
            MeshSpec quad = Quad("Box");
            quad.smoothing = {1, 2};
            Mesh(b, quad);
        },
        [](ChunkBuilder3ds& b) {
            NodeSpec n{0xB002, "Box", 0, -1};
            n.tracks.push_back({0xB020, {PointKey(0, 1, 2, 3), PointKey(10, 4, 5, 6)}});
            Node(b, n);
        });
    // Sessions, importers and checks stay on this thread: only the two
    // Import calls of each round run side by side.
    Session sessions[2];
    std::string paths[2];
    for (int i = 0; i < 2; ++i)
    {
        // Each session has its own folder and its own file name, so the two threads never read the
        // same file.
        paths[i] = sessions[i].folder / ("in" + std::to_string(i) + ".3ds");
        WriteBytes(paths[i], bytes);
    }
    int points[2] = {0, 0};
    bool ok[2] = {true, true};
    for (int round = 0; round < 20 && ok[0] && ok[1]; ++round)
    {
        OzmImporter* importers[2];
        for (int i = 0; i < 2; ++i)
        {
            // The scene is reused in each round, so what the last round imported has to go before
            // MeshOf can say anything about this one.
            sessions[i].scene->Clear();
            importers[i] = OzmImporter::Create(sessions[i].manager, "");
            ok[i] = importers[i]->Initialize(paths[i].c_str(), -1, sessions[i].settings);
        }
        // A failed Initialize skips the Import. Each thread writes its own element of ok, and
        // elements of a plain bool array can be written side by side without a race.
        auto run = [&](int i) { ok[i] = ok[i] && importers[i]->Import(sessions[i].scene); };
        std::thread a(run, 0), b(run, 1);
        // Both threads must be done before the importers are destroyed and the scenes looked at.
        a.join();
        b.join();
        for (int i = 0; i < 2; ++i)
        {
            importers[i]->Destroy();
            OzmMesh* mesh = sessions[i].MeshOf("Box");
            points[i] = mesh ? mesh->GetControlPointsCount() : 0;
        }
    }
    EXPECT_TRUE(ok[0] && ok[1]);
    // Masks 1 and 2 split the two shared vertices of the quad, so 4 + 2 = 6 points. The values
    // come from the last round that ran.
    EXPECT_EQ(points[0], 6);
    EXPECT_EQ(points[1], 6);
}

// A host's object hooks may wait for a lock of the host (a script's
// interpreter lock) that another thread holds while it waits for the
// toolkit: the scene is built, and its hooks run, with the toolkit free.
namespace {
std::atomic<int> sHookCalls{0};
std::atomic<int> sToolkitBusy{0};
// Kept until the import is over, since a probe may still be waiting for the lock when its hook
// returns.
std::vector<std::thread> sProbes;

// Finds out whether the toolkit's lock is free while a hook runs. The attempt is made on another
// thread, as a host's would be, and the hook waits for it for at most 500 * 2 ms = 1 second before
// it counts the toolkit as busy.
bool ProbeToolkit(OzmLayerElement*, bool)
{
    ++sHookCalls;
    // Shared ownership, because after a timeout the probe thread sets the flag when this call has
    // long returned.
    auto taken = std::make_shared<std::atomic<bool>>(false);
    sProbes.emplace_back([taken] {
        Ftk3dsLock lock;
        taken->store(true);
    });
    // Polls with a limit instead of joining: if the importing thread held the lock, the probe
    // could not finish before this hook returns, and a join would hang for ever.
    for (int i = 0; i < 500 && !taken->load(); ++i) std::this_thread::sleep_for(std::chrono::milliseconds(2));
    if (!taken->load()) ++sToolkitBusy;
    return false;
}
}  // namespace

TEST(Reader3dsTest, SceneHooksRunWithoutTheToolkitLock)
{
    Session s;
    OzmLayerElement::SetBindingHooks(&ProbeToolkit, nullptr);
    const bool imported = s.Import(NoKeyframer([](ChunkBuilder3ds& b) {
        MeshSpec quad = Quad("Box");
        quad.smoothing = {1, 2};
        Mesh(b, quad);
    }));
    // The hooks belong to the class and not to the session, so they are removed right after the
    // import, before an expectation or another test can set them off again.
    OzmLayerElement::SetBindingHooks(nullptr, nullptr);
    // By now the import has returned and the waiting probes can get the lock. The join is also
    // required: destroying a std::thread that is still joinable ends the program.
    for (std::thread& probe : sProbes) probe.join();
    sProbes.clear();
    EXPECT_TRUE(imported) << s.status;
    // Without at least one call, the zero below would prove nothing.
    EXPECT_GT(sHookCalls.load(), 0);
    EXPECT_EQ(sToolkitBusy.load(), 0);
}
