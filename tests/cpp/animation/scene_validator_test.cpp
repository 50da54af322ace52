// The scene validator: reporting, the order of its checks, the cycle check,
// the geometry, deformer, shape and selection checks, and the animation
// and time-setting checks, with their exact texts and repairs.

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "animation/anim_curve.h"
#include "animation/anim_curve_node.h"
#include "animation/anim_layer.h"
#include "animation/anim_stack.h"
#include "animation/scene_validator.h"
#include "geometry/blend_shape.h"
#include "geometry/cluster.h"
#include "geometry/geometry_data_checks.h"
#include "geometry/layer.h"
#include "geometry/layer_elements.h"
#include "geometry/line.h"
#include "geometry/mesh.h"
#include "geometry/nurbs.h"
#include "geometry/nurbs_curve.h"
#include "geometry/nurbs_surface.h"
#include "geometry/shape.h"
#include "geometry/skin.h"
#include "geometry/surface_material.h"
#include "objects/criteria.h"
#include "objects/manager.h"
#include "objects/status.h"
#include "scenegraph/camera.h"
#include "scenegraph/global_settings.h"
#include "scenegraph/node.h"
#include "scenegraph/scene.h"
#include "scenegraph/selection.h"

namespace {

// Gives each test its own manager and scene. Run feeds the same status and details each time, and
// Run itself clears neither, so a test that compares the whole list after an earlier failing run
// calls ClearDetails in between.
struct Validation : ::testing::Test
{
    Validation() : manager(OzmManager::Create()), scene(OzmScene::Create(manager, "Scene")) {}
    // The fixture releases the message strings itself before it destroys the manager. The scene
    // gets no separate call, as it was created through the manager.
    ~Validation() override
    {
        ClearDetails();
        manager->Destroy();
    }
    // A copy would hold the same manager and string pointers, and both destructors would then
    // release them.
    Validation(const Validation&) = delete;
    Validation& operator=(const Validation&) = delete;

    // A node named name holding a cube-like mesh of points control points
    // and six quads.
    OzmMesh* AddBox(const char* name, int points = 8, const char* meshName = "")
    {
        // The quads use points 0 to 7, so 8 is the smallest count that leaves the mesh valid, and
        // tests break it by lowering the count afterwards. Six quads of four corners give 24
        // polygon vertices, a number the UV and expected-count tests rely on.
        OzmMesh* mesh = OzmMesh::Create(scene, meshName);
        mesh->InitControlPoints(points);
        const int quads[6][4] = {{0, 1, 2, 3}, {4, 5, 6, 7}, {0, 1, 5, 4}, {2, 3, 7, 6}, {1, 2, 6, 5}, {0, 3, 7, 4}};
        for (const auto& quad : quads)
        {
            mesh->BeginPolygon();
            for (int c : quad) mesh->AddPolygon(c);
            mesh->EndPolygon();
        }
        // With the default empty mesh name, messages fall back to this node's name, which is why
        // tests that call AddBox("Box") expect "Mesh(Box)".
        OzmNode* node = OzmNode::Create(scene, name);
        node->SetNodeAttribute(mesh);
        scene->GetRootNode()->AddChild(node);
        return mesh;
    }

    bool Run(OzmUInt32 bits, bool repair = false)
    {
        // A new validator per call keeps the repair flag of one run from carrying into the next;
        // what one run passes to another is the scene, the status and the details.
        OzmSceneValidator validator(scene, &status, &details);
        return validator.Validate(bits, repair);
    }

    std::vector<std::string> Details() const
    {
        // Copying into std::string lets the tests compare whole lists by content, where comparing
        // the stored pointers would compare addresses.
        std::vector<std::string> texts;
        for (int i = 0; i < details.GetCount(); ++i) texts.emplace_back(details.GetAt(i)->Buffer());
        return texts;
    }
    void ClearDetails()
    {
        // The strings are deleted before the array is cleared, because afterwards their pointers
        // could no longer be reached through it.
        for (int i = 0; i < details.GetCount(); ++i) OzmHookDelete(details.GetAt(i));
        details.Clear();
        status.Clear();
    }
    template <class T>
    int Count() const
    {
        return scene->GetSrcObjectCount(OzmCriteria::ObjectType(T::ClassId));
    }

    // The manager must stay declared before the scene: members are initialised in declaration
    // order, and the scene is created from the manager.
    OzmManager* manager;
    OzmScene* scene;
    OzmStatus status;
    OzmArray<OzmString*> details;
};

// Repair appends this to the original message, so the leading space separates the two sentences
// and belongs to the expected text.
const char* const kEmptied = " LayerElement has been emptied because of unexpected bad data.";

// ---- Reporting and order ----------------------------------------------------------

TEST_F(Validation, BitsThatCheckNothingPassAndNullTargetPasses)
{
    OzmMesh* mesh = AddBox("Box");
    mesh->SetControlPointCount(2);  // polygon vertices now out of range
    EXPECT_TRUE(Run(0));
    EXPECT_TRUE(Run(OzmSceneValidator::kSelectionNodes));
    EXPECT_TRUE(Details().empty());
    // A null scene passes with all bits set, while a null object handed to ValidateObjectArrays
    // fails. The two null cases must not be merged.
    OzmSceneValidator nothing(nullptr, &status, &details);
    EXPECT_TRUE(nothing.Validate(0xFFFFFFFF, true));
    EXPECT_FALSE(nothing.ValidateObjectArrays(nullptr, 0xF0000));
    // The mesh has no layer elements, so its polygon vertices are its one defect. Mask 0x7 misses
    // it and 0x8 finds it, which ties that check to bit 0x8.
    EXPECT_TRUE(nothing.ValidateObjectArrays(mesh, 0x7));
    EXPECT_FALSE(nothing.ValidateObjectArrays(mesh, 0x8));
    EXPECT_TRUE(nothing.GetRepair()) << "the repair flag is the last Validate's";
}

TEST_F(Validation, StatusKeepsTheLastMessageAndDetailsEveryOne)
{
    OzmMesh* mesh = AddBox("Box");
    // Six points leave corners 6 and 7 of the quads out of range, and also lower the number of
    // normals expected by control point to 6. One change thus prepares two failures.
    mesh->SetControlPointCount(6);
    OzmLayerElementNormal* normals = mesh->CreateElementNormal();
    normals->SetMappingMode(OzmLayerElement::eByControlPoint);
    normals->SetReferenceMode(OzmLayerElement::eDirect);
    // One entry is needed to get a message, because an empty direct array passes, as the
    // EmptyDirectNormals case shows.
    normals->GetDirectArray().Add(OzmVector4());
    EXPECT_FALSE(Run(OzmSceneValidator::kPolygonVertices | 0x10));
    const std::vector<std::string> expected = {
        "Mesh(Box) [LayerElementNormal(0)]: Reference mode is eDirect but normals number of elements in the "
        "DirectArray (1) is less than expected (6).",
        "Mesh(Box) [PolygonVertices]: Bad value in index array"};
    // The layer element is reported before the polygon vertices, and the first failure does not
    // stop the second check. Status ends with the later of the two texts.
    EXPECT_EQ(Details(), expected);
    EXPECT_EQ(int(status.GetCode()), 8);
    EXPECT_STREQ(status.GetErrorString(), expected[1].c_str());
}

TEST_F(Validation, NamesAreTextNeverFormats)
{
    // If the name became part of a printf-style format, %s would read an argument that was never
    // passed and %n would write through one.
    OzmMesh* mesh = AddBox("%s%n%d");
    mesh->SetControlPointCount(2);
    EXPECT_FALSE(Run(OzmSceneValidator::kPolygonVertices));
    EXPECT_STREQ(status.GetErrorString(), "Mesh(%s%n%d) [PolygonVertices]: Bad value in index array");
}

TEST_F(Validation, PrefixIsTheMeshNameElseItsFirstNodeWithReferences)
{
    // The mesh stays unnamed and ends up on three nodes, the one from AddBox and the two added
    // below. The prefix therefore takes the first node's name and the count 3.
    OzmMesh* mesh = AddBox("Cube");
    for (const char* name : {"Second", "Third"})
    {
        OzmNode* node = OzmNode::Create(scene, name);
        node->SetNodeAttribute(mesh);
        scene->GetRootNode()->AddChild(node);
    }
    mesh->SetControlPointCount(2);
    Run(OzmSceneValidator::kPolygonVertices);
    EXPECT_STREQ(status.GetErrorString(), "Mesh(Cube (3) references) [PolygonVertices]: Bad value in index array");
    // Once the mesh has its own name, both the node name and the reference count disappear from
    // the prefix, although three nodes still share the mesh.
    mesh->SetName("Body");
    Run(OzmSceneValidator::kPolygonVertices);
    EXPECT_STREQ(status.GetErrorString(), "Mesh(Body) [PolygonVertices]: Bad value in index array");
}

// ---- Cycles ------------------------------------------------------------------------------

TEST_F(Validation, CycleFailsWithStatusOnlyAndObjectChecksStillRun)
{
    OzmNode* a = OzmNode::Create(scene, "A");
    OzmNode* b = OzmNode::Create(scene, "B");
    scene->GetRootNode()->AddChild(a);
    a->AddChild(b);
    // B also holds A: the walk from the root meets A again on its path.
    b->ConnectSrcObject(a);
    // This is an ASSERT because without the link back there is no cycle, and the expectations
    // below would say nothing about the cycle check.
    ASSERT_EQ(b->GetChildCount(), 1) << "the fixture needs a child link back to A";
    EXPECT_FALSE(Run(OzmSceneValidator::kCycles));
    EXPECT_STREQ(status.GetErrorString(), "Cycle(s) detected in the scene graph");
    // Unlike the mesh messages, the cycle text goes to the status alone, so a caller who reads
    // just the details does not see it.
    EXPECT_TRUE(Details().empty());

    ClearDetails();
    // The cycle is still in place, and now a broken mesh joins it. The status ends with the mesh
    // text, so the object checks ran after the cycle was found and replaced its message.
    AddBox("Box")->SetControlPointCount(2);
    EXPECT_FALSE(Run(OzmSceneValidator::kCycles | OzmSceneValidator::kPolygonVertices));
    EXPECT_STREQ(status.GetErrorString(), "Mesh(Box) [PolygonVertices]: Bad value in index array");
}

TEST_F(Validation, SharedSubtreeIsNoCycle)
{
    OzmNode* a = OzmNode::Create(scene, "A");
    OzmNode* b = OzmNode::Create(scene, "B");
    OzmNode* shared = OzmNode::Create(scene, "Shared");
    scene->GetRootNode()->AddChild(a);
    scene->GetRootNode()->AddChild(b);
    a->AddChild(shared);
    // Shared is now reached as root, A, Shared and as root, B, Shared. Neither path meets a node
    // twice, so a check that merely marked visited nodes would wrongly report the second arrival.
    b->ConnectSrcObject(shared);
    shared->AddChild(OzmNode::Create(scene, "Leaf"));
    EXPECT_TRUE(Run(OzmSceneValidator::kCycles));
    EXPECT_FALSE(status.Error());
}

// ---- Layer elements ---------------------------------------------------------------------

struct ElementCase
{
    // Becomes part of the test name, so it must be unique in the table and hold only characters
    // googletest accepts there, such as letters and digits.
    const char* id;
    std::function<void(OzmMesh*, OzmScene*)> setup;
    // Passed on to Run. It is false in each row here; repair of a layer element has its own test
    // below.
    bool repair;
    const char* message;  // the last message, empty when the check passes
};

class ElementChecks : public Validation, public ::testing::WithParamInterface<ElementCase>
{};

template <class E>
E* Element(E* element, OzmLayerElement::EMappingMode mapping, OzmLayerElement::EReferenceMode reference)
{
    element->SetMappingMode(mapping);
    // The cast starts the name lookup in the base class, so a SetReferenceMode declared in E
    // cannot hide the base version.
    static_cast<OzmLayerElement*>(element)->SetReferenceMode(reference);
    return element;
}

// The box has 8 control points and the mapping is by control point, so 3 normals are too few and
// 10 are enough, while 0 passes as an empty array.
void Normals(OzmMesh* mesh, int count)
{
    auto* normals = Element(mesh->CreateElementNormal(), OzmLayerElement::eByControlPoint, OzmLayerElement::eDirect);
    for (int i = 0; i < count; ++i) normals->GetDirectArray().Add(OzmVector4(0, 1, 0, 0));
}

void UVIndices(OzmMesh* mesh, int index)
{
    auto* uvs =
        Element(mesh->CreateElementUV("map"), OzmLayerElement::eByPolygonVertex, OzmLayerElement::eIndexToDirect);
    // Four direct entries make 0 to 3 the valid indices. The 24 indices match the 24 polygon
    // vertices, and just the sixth takes the tested value, so a failure can come from nothing else
    // in the array.
    for (int i = 0; i < 4; ++i) uvs->GetDirectArray().Add(OzmVector2(i, i));
    for (int i = 0; i < 24; ++i) uvs->GetIndexArray().Add(i == 5 ? index : i % 4);
}

void MaterialIndex(OzmMesh* mesh, OzmScene* scene, int materials, int index)
{
    // The materials go on the mesh's node, so the mesh must already be attached to one, as AddBox
    // leaves it.
    for (int m = 0; m < materials; ++m)
        mesh->GetNode()->AddMaterial(OzmSurfaceMaterial::Create(scene, ("m" + std::to_string(m)).c_str()));
    // The indices are bounded by the number of materials on the node: with two materials, 1 passes
    // and 2 fails. With none there is no bound to test against, and even 500 passes. One index per
    // polygon gives the six entries.
    auto* element = Element(mesh->CreateElementMaterial(), OzmLayerElement::eByPolygon, OzmLayerElement::eIndex);
    for (int p = 0; p < 6; ++p) element->GetIndexArray().Add(p == 3 ? index : 0);
}

// The order of these definitions matters. Strings in one source file are initialised from top to
// bottom, kShortNormals is built from kNormal, and the table below stores a c_str() pointer into
// kShortNormals.
const std::string kNormal = "Mesh(Box) [LayerElementNormal(0)]: ";
const std::string kShortNormals =
    kNormal + "Reference mode is eDirect but normals number of elements in the DirectArray (3) is less than "
              "expected (8).";

const std::string kMaterial = "Mesh(Box) [LayerElementMaterial(0)]: ";
const std::string kUV = "Mesh(Box) [LayerElementUV(0)]: ";

// The rows sit on both sides of each limit. For the UV indices, -1 and 3 pass and 4 fails with
// four direct entries, so -1 is accepted in a layer element although a cluster index of -1 is not.
const ElementCase kElementCases[] = {
    {"ShortDirectNormals", [](OzmMesh* m, OzmScene*) { Normals(m, 3); }, false, kShortNormals.c_str()},
    {"LongerDirectNormals", [](OzmMesh* m, OzmScene*) { Normals(m, 10); }, false, ""},
    {"EmptyDirectNormals", [](OzmMesh* m, OzmScene*) { Normals(m, 0); }, false, ""},
    {"SmoothingIndexed",
     [](OzmMesh* m, OzmScene*) {
         // The arrays stay empty, so the message can come from the reference mode alone.
         Element(m->CreateElementSmoothing(), OzmLayerElement::eByPolygon, OzmLayerElement::eIndexToDirect);
     },
     false, "Mesh(Box) [LayerElementSmoothing(0)]: Reference mode is not eDirect."},
    {"MaterialDirect",
     [](OzmMesh* m, OzmScene*) {
         Element(m->CreateElementMaterial(), OzmLayerElement::eAllSame, OzmLayerElement::eDirect);
     },
     false, "Mesh(Box) [LayerElementMaterial(0)]: Reference mode is not eIndexToDirect."},
    {"UVIndexMinusOne", [](OzmMesh* m, OzmScene*) { UVIndices(m, -1); }, false, ""},
    {"UVIndexLast", [](OzmMesh* m, OzmScene*) { UVIndices(m, 3); }, false, ""},
    {"UVIndexPastEnd", [](OzmMesh* m, OzmScene*) { UVIndices(m, 4); }, false,
     "Mesh(Box) [LayerElementUV(0)]: Bad value in index array"},
    {"MaterialIndexPastMaterials", [](OzmMesh* m, OzmScene* s) { MaterialIndex(m, s, 2, 2); }, false,
     "Mesh(Box) [LayerElementMaterial(0)]: Bad value in index array"},
    {"MaterialIndexWithinMaterials", [](OzmMesh* m, OzmScene* s) { MaterialIndex(m, s, 2, 1); }, false, ""},
    {"MaterialIndexWithoutMaterials", [](OzmMesh* m, OzmScene* s) { MaterialIndex(m, s, 0, 500); }, false, ""},
    {"MappingModeNine",
     [](OzmMesh* m, OzmScene*) {
         auto* normals = m->CreateElementNormal();
         normals->SetMappingMode(OzmLayerElement::EMappingMode(9));
     },
     false, "Mesh(Box) [LayerElementNormal(0)]: Invalid mapping mode(9)"},
    {"ReferenceModeSeven",
     [](OzmMesh* m, OzmScene*) {
         // The mapping mode is a valid one here, which leaves the reference mode as the value to
         // be reported.
         Element(m->CreateElementNormal(), OzmLayerElement::eByControlPoint, OzmLayerElement::EReferenceMode(7));
     },
     false, "Mesh(Box) [LayerElementNormal(0)]: Invalid reference mode(7)"},
};

TEST_P(ElementChecks, ReportsWithExactText)
{
    const ElementCase& c = GetParam();
    OzmMesh* mesh = AddBox("Box");
    c.setup(mesh, scene);
    const bool good = Run(0x10, c.repair);
    // An unknown mapping or reference mode is reported, yet the run still passes. For "Invalid
    // mapping mode(9)" the expected result is true despite the message; for the short normals it
    // is false.
    const bool invalidOnly = std::string(c.message).find("Invalid ") != std::string::npos;
    EXPECT_EQ(good, !*c.message || invalidOnly);
    // The front() below is evaluated only if the assertion fails, that is when the list has an
    // entry, so a passing case never reads from an empty list.
    if (*c.message)
        EXPECT_STREQ(status.GetErrorString(), c.message);
    else
        EXPECT_TRUE(Details().empty()) << Details().front();
}

// The generator names each case after its id, as in
// Validation/ElementChecks.ReportsWithExactText/ShortDirectNormals, so a filter can pick out one
// row.
INSTANTIATE_TEST_SUITE_P(Validation, ElementChecks, ::testing::ValuesIn(kElementCases),
                         [](const ::testing::TestParamInfo<ElementCase>& p) { return p.param.id; });

TEST_F(Validation, RepairEmptiesTheBadElementAndPasses)
{
    OzmMesh* mesh = AddBox("Box");
    Normals(mesh, 3);
    // A repaired layer element counts as good, but the message is still written, so a true result
    // in repair mode does not mean that nothing was changed.
    EXPECT_TRUE(Run(0x10, true));
    EXPECT_STREQ(status.GetErrorString(), (kShortNormals + kEmptied).c_str());
    EXPECT_EQ(mesh->GetElementNormal()->GetDirectArray().GetCount(), 0);
}

TEST_F(Validation, ExpectedCountFollowsTheMapping)
{
    OzmMesh* mesh = AddBox("Box");
    OzmNurbs* nurbs = OzmNurbs::Create(scene, "n");
    // The mesh values come from the box: 6 quads, 6 * 4 = 24 polygon vertices and 8 control
    // points. The NURBS counts as a single polygon.
    EXPECT_EQ(OzmLayerElementExpectedCount(mesh, OzmLayerElement::eByPolygon), 6);
    EXPECT_EQ(OzmLayerElementExpectedCount(mesh, OzmLayerElement::eByPolygonVertex), 24);
    EXPECT_EQ(OzmLayerElementExpectedCount(mesh, OzmLayerElement::eByControlPoint), 8);
    EXPECT_EQ(OzmLayerElementExpectedCount(mesh, OzmLayerElement::eAllSame), 1);
    EXPECT_EQ(OzmLayerElementExpectedCount(nurbs, OzmLayerElement::eByPolygon), 1);
    EXPECT_EQ(OzmLayerElementExpectedCount(nurbs, OzmLayerElement::eAllSame), 1);
    // An unknown mapping mode and a null geometry both give 0, and null does so even for eAllSame,
    // which otherwise gives 1.
    EXPECT_EQ(OzmLayerElementExpectedCount(mesh, 7), 0);
    EXPECT_EQ(OzmLayerElementExpectedCount(nullptr, OzmLayerElement::eAllSame), 0);
}

TEST_F(Validation, IndicesInRange)
{
    const int values[] = {0, 3, -1, 9};
    // A null array or a zero count passes whatever the limits, while a negative count fails.
    EXPECT_TRUE(OzmIndicesInRange(nullptr, 5, 0, 0));
    EXPECT_TRUE(OzmIndicesInRange(values, 0, 5, 5));
    EXPECT_FALSE(OzmIndicesInRange(values, -1, 0, 10));
    // The last two arguments are the lowest and highest allowed values, both inclusive: 0 and 3
    // fit 0 to 3. With a count of 3 the -1 is read too and fails, and 9 fits a maximum of 9 but
    // not 8.
    EXPECT_TRUE(OzmIndicesInRange(values, 2, 0, 3));
    EXPECT_FALSE(OzmIndicesInRange(values, 3, 0, 3));
    EXPECT_TRUE(OzmIndicesInRange(values, 4, -1, 9));
    EXPECT_FALSE(OzmIndicesInRange(values, 4, -1, 8));
}

TEST_F(Validation, PolygonVerticesOnlyWithTheirBit)
{
    AddBox("Box")->SetControlPointCount(8);
    OzmMesh* bad = AddBox("Bad");
    bad->SetControlPointCount(7);  // vertex 7 is now past the end
    // Neither mesh has layer elements, so 0x10 finds nothing to report, although one mesh has a
    // corner out of range.
    EXPECT_TRUE(Run(0x10));
    EXPECT_FALSE(Run(OzmSceneValidator::kPolygonVertices));
    EXPECT_EQ(Details(), std::vector<std::string>{"Mesh(Bad) [PolygonVertices]: Bad value in index array"});
}

// ---- Skins and clusters ------------------------------------------------------------------

struct ClusterCase
{
    const char* id;
    OzmCluster::ELinkMode mode;
    bool associate;
    int index;
    const char* text;  // empty when the cluster passes
};

class ClusterChecks : public Validation, public ::testing::WithParamInterface<ClusterCase>
{};

// The box has 8 points, so 7 is the last valid index, and 8 and -1 lie just outside. An associate
// model is accepted with eAdditive and refused with eNormalize.
const ClusterCase kClusterCases[] = {
    {"AdditiveWithAssociate", OzmCluster::eAdditive, true, 1, ""},
    {"NormalizeWithAssociate", OzmCluster::eNormalize, true, 1,
     "AssociatedModel not expected for the current LinkMode (0)"},
    {"InvalidLinkMode", OzmCluster::ELinkMode(5), false, 1, "Invalid LinkMode (5)"},
    {"IndexPastControlPoints", OzmCluster::eNormalize, false, 500, "Bad value in index array"},
    {"IndexAtControlPointCount", OzmCluster::eNormalize, false, 8, "Bad value in index array"},
    {"NegativeIndex", OzmCluster::eNormalize, false, -1, "Bad value in index array"},
    {"LastControlPoint", OzmCluster::eTotalOne, false, 7, ""},
};

TEST_P(ClusterChecks, ReportsUnderItsSkin)
{
    const ClusterCase& c = GetParam();
    OzmMesh* mesh = AddBox("Box");
    OzmSkin* skin = OzmSkin::Create(scene, "skin");
    mesh->AddDeformer(skin);
    OzmCluster* cluster = OzmCluster::Create(scene, "cluster");
    skin->AddCluster(cluster);
    cluster->SetLinkMode(c.mode);
    if (c.associate) cluster->SetAssociateModel(OzmNode::Create(scene, "associate"));
    // One entry is added with a valid index and then overwritten in place, so the index array and
    // the weight array keep the same length and the index value alone is wrong.
    cluster->AddControlPointIndex(0, 1.0);
    // Files may carry any value; the API refuses negative ones.
    const_cast<OzmArray<int>&>(cluster->GetControlPointIndices()).SetAt(0, c.index);
    EXPECT_TRUE(Run(OzmSceneValidator::kSkins)) << "clusters need their own bit";
    const bool good = Run(OzmSceneValidator::kSkins | OzmSceneValidator::kClusters);
    EXPECT_EQ(good, !*c.text);
    if (*c.text)
    {
        // The numbers in the prefix are positions: the first skin of the mesh and the first
        // cluster of that skin.
        EXPECT_EQ(status.GetErrorString(), std::string("Mesh(Box) [Skin(0) Cluster(0)]: ") + c.text);
    }
}

INSTANTIATE_TEST_SUITE_P(Validation, ClusterChecks, ::testing::ValuesIn(kClusterCases),
                         [](const ::testing::TestParamInfo<ClusterCase>& p) { return p.param.id; });

TEST_F(Validation, SkinRepairDestroysOnlyTheFaultySkins)
{
    OzmMesh* mesh = AddBox("Box");
    OzmSkin* skins[3];
    for (int i = 0; i < 3; ++i)
    {
        skins[i] = OzmSkin::Create(scene, ("skin" + std::to_string(i)).c_str());
        mesh->AddDeformer(skins[i]);
    }
    // The middle skin is the faulty one, so the test also shows that the skin after it survives
    // the removal and moves from position 1 + 1 to position 1.
    skins[1]->SetSkinningType(OzmSkin::EType(7));
    EXPECT_FALSE(Run(OzmSceneValidator::kSkins, false));
    EXPECT_STREQ(status.GetErrorString(), "Mesh(Box) [Skin(1) Unknown Type (7)]: ");
    EXPECT_EQ(mesh->GetDeformerCount(OzmDeformer::eSkin), 3) << "nothing is destroyed outside repair";
    // The run fails even though the repair removed the fault, unlike the layer element repair,
    // which passes. From here skins[1] points to a destroyed object, so the checks below go
    // through the mesh.
    EXPECT_FALSE(Run(OzmSceneValidator::kSkins, true));
    ASSERT_EQ(mesh->GetDeformerCount(OzmDeformer::eSkin), 2);
    EXPECT_STREQ(mesh->GetDeformer(0, OzmDeformer::eSkin)->GetName(), "skin0");
    EXPECT_STREQ(mesh->GetDeformer(1, OzmDeformer::eSkin)->GetName(), "skin2");
}

// ---- Shapes and selections ----------------------------------------------------------------

TEST_F(Validation, ShapeWithBadIndicesIsEmptiedOnlyInRepair)
{
    OzmMesh* mesh = AddBox("Box", 10);
    OzmBlendShape* blend = OzmBlendShape::Create(scene, "blend");
    mesh->AddDeformer(blend);
    OzmBlendShapeChannel* channel = OzmBlendShapeChannel::Create(scene, "channel");
    blend->AddBlendShapeChannel(channel);
    OzmShape* shape = OzmShape::Create(scene, "S");
    channel->AddTargetShape(shape);
    shape->SetControlPointCount(3);
    // Index 2 lies within both the mesh's 10 points and the shape's 3, while 12 lies past both.
    shape->AddControlPointIndex(2);
    shape->AddControlPointIndex(12);
    const char* text = "Shape(S) [EndPointIndex]: Bad value in index array";
    EXPECT_FALSE(Run(OzmSceneValidator::kShapes));
    EXPECT_STREQ(status.GetErrorString(), text);
    EXPECT_EQ(shape->GetControlPointIndices().GetCount(), 2);
    EXPECT_EQ(shape->GetControlPointsCount(), 3);
    // Repair empties the indices and the points together, so they cannot disagree afterwards, but
    // this run still returns false. The next run passes because the shape is now empty.
    EXPECT_FALSE(Run(OzmSceneValidator::kShapes, true));
    EXPECT_STREQ(status.GetErrorString(), text);
    EXPECT_EQ(shape->GetControlPointIndices().GetCount(), 0);
    EXPECT_EQ(shape->GetControlPointsCount(), 0);
    EXPECT_TRUE(Run(OzmSceneValidator::kShapes));
}

TEST_F(Validation, SelectionNodesOfMeshesAreChecked)
{
    OzmMesh* mesh = AddBox("Box");
    OzmSelectionNode* byMesh = OzmSelectionNode::Create(scene, "sel");
    byMesh->SetSelectionObject(mesh);
    // With six polygons the valid indices are 0 to 5, so 6 is one too many. Vertex 7 is the last
    // of eight and passes, leaving a single message.
    byMesh->mPolygonIndexArray.Add(6);
    byMesh->mVertexIndexArray.Add(7);
    OzmNode* cameraNode = OzmNode::Create(scene, "cam");
    cameraNode->SetNodeAttribute(OzmCamera::Create(scene, "camera"));
    OzmSelectionNode* byCamera = OzmSelectionNode::Create(scene, "camsel");
    byCamera->SetSelectionObject(cameraNode);
    // This index would be far out of range on the box, but the selected object is a camera node,
    // so nothing is reported for it.
    byCamera->mVertexIndexArray.Add(99);
    EXPECT_TRUE(Run(OzmSceneValidator::kSelectionNodes)) << "bit 19 acts inside the geometry pass only";
    // kShapes is added to switch the geometry pass on. The scene holds no shape, so the failure
    // must come from the selection node.
    EXPECT_FALSE(Run(OzmSceneValidator::kSelectionNodes | OzmSceneValidator::kShapes));
    EXPECT_EQ(Details(), std::vector<std::string>{"SelectionNode(sel) [PolygoIndex]: Bad value in index array"});
}

// ---- NURBS, curves and lines ----------------------------------------------------------------

TEST_F(Validation, NurbsCurveTypeAndOrderTexts)
{
    OzmNurbsCurve* curve = OzmNurbsCurve::Create(scene, "c");
    curve->SetOrder(4);
    curve->InitControlPoints(4, OzmNurbsCurve::eOpen);
    OzmSceneValidator validator(scene, &status, &details);
    // The object is passed in directly, which tests its array checks without the walk over the
    // scene. This first call proves the curve good before the type is changed.
    EXPECT_TRUE(validator.ValidateObjectArrays(curve, 0xF0000));
    curve->InitControlPoints(4, OzmNurbsCurve::EType(5));
    EXPECT_FALSE(validator.ValidateObjectArrays(curve, 0xF0000));
    // A bad type gives two messages, first the type and then the general one. An order out of
    // range gives just the general one, as the next test shows.
    EXPECT_EQ(Details(), (std::vector<std::string>{"NurbsCurve(c) Invalid NURBS  type (5)",
                                                   "NurbsCurve(c)  contains unexpected data values"}));
}

TEST_F(Validation, NurbsOrderOutOfRangeSaysOnlyUnexpectedValues)
{
    OzmNurbs* nurbs = OzmNurbs::Create(scene, "n");
    nurbs->SetOrder(4, 4);
    nurbs->InitControlPoints(4, OzmNurbs::eOpen, 4, OzmNurbs::eOpen);
    OzmSceneValidator validator(scene, &status, &details);
    EXPECT_TRUE(validator.ValidateObjectArrays(nurbs, 0xF0000));
    nurbs->SetOrder(25, 4);
    EXPECT_FALSE(validator.ValidateObjectArrays(nurbs, 0xF0000));
    EXPECT_EQ(Details(), std::vector<std::string>{"Nurbs(n)  contains unexpected data values"});
}

TEST_F(Validation, NurbsDataTestBoundsEachDirectionByItsOwnOrder)
{
    // One column of four points: the V knots (4 + 4) fit four points plus
    // the V order, not four points plus the U order.
    OzmNurbs* nurbs = OzmNurbs::Create(scene, "n");
    // With orders 1 and 4 a mix-up of the directions shows: V has 4 + 4 = 8 knots, while four
    // points plus the U order would allow 5.
    nurbs->SetOrder(1, 4);
    nurbs->InitControlPoints(1, OzmNurbs::eOpen, 4, OzmNurbs::eOpen);
    EXPECT_TRUE(OzmNurbsDataConsistent(nurbs));
    OzmNurbsSurface* surface = OzmNurbsSurface::Create(scene, "s");
    surface->SetOrder(1, 4);
    surface->InitControlPoints(1, OzmNurbsSurface::eOpen, 4, OzmNurbsSurface::eOpen);
    double* knots = surface->GetVKnotVector();
    // Gives V the knots 0, 0, 0, 0, 1, 1, 1, 1. Repeated values are allowed as long as none
    // decreases, and U gets its 1 + 1 = 2 knots below.
    for (int i = 0; i < surface->GetVKnotVectorSize(); ++i) knots[i] = i < 4 ? 0.0 : 1.0;
    double* uKnots = surface->GetUKnotVector();
    uKnots[0] = 0.0;
    uKnots[1] = 1.0;
    EXPECT_TRUE(OzmNurbsSurfaceDataConsistent(surface));
    // The knot after this one is still 0, so the sequence falls from 5 to 0.
    knots[2] = 5.0;  // decreasing knots
    EXPECT_FALSE(OzmNurbsSurfaceDataConsistent(surface));
}

TEST_F(Validation, LineIndicesAreAlwaysChecked)
{
    OzmLine* line = OzmLine::Create(scene, "L");
    line->InitControlPoints(3);
    // Three points allow the indices 0 to 2, so the 3 added next is out of range.
    line->GetIndexArray().Add(0);
    line->GetIndexArray().Add(3);
    // The value 2 would be a valid point, but it fails here because an end point is a position in
    // the index array, which has just the positions 0 and 1.
    line->GetEndPointArray().Add(2);
    OzmSceneValidator validator(scene, &status, &details);
    EXPECT_FALSE(validator.ValidateObjectArrays(line, 0xF0000));
    EXPECT_EQ(Details(), (std::vector<std::string>{"Line(L) [PointIndex]: Bad value in index array",
                                                   "Line(L) [EndPointIndex]: Bad value in index array"}));
}

// ---- Animation and time settings ------------------------------------------------------------

TEST_F(Validation, EmptyLayersOfStacksWithSeveralLayersGoToDetailsOnly)
{
    OzmAnimStack* take = OzmAnimStack::Create(scene, "Take 001");
    OzmAnimLayer* used = OzmAnimLayer::Create(scene, "base");
    OzmAnimLayer* empty = OzmAnimLayer::Create(scene, "empty");
    take->AddMember(used);
    take->AddMember(empty);
    OzmNode* node = OzmNode::Create(scene, "n");
    // A curve node is what makes this layer count as used; the other layer of the take gets none.
    used->CreateCurveNode(node->LclTranslation);
    // This stack's one layer is empty too, but a stack with a single layer is not reported. The
    // long name serves the second half, which checks that it is not cut short in the message.
    OzmAnimStack* single = OzmAnimStack::Create(scene, std::string(2000, 'x').c_str());
    single->AddMember(OzmAnimLayer::Create(scene, "alone"));
    EXPECT_FALSE(Run(OzmSceneValidator::kAnimLayers));
    EXPECT_EQ(Details(), std::vector<std::string>{"Empty AnimLayer 1 on AnimStack(0) [Take 001]"});
    EXPECT_FALSE(status.Error());

    ClearDetails();
    OzmAnimLayer* extra = OzmAnimLayer::Create(scene, "extra");
    // With a second layer the stack is now examined, and its first layer, empty all along, is
    // reported as layer 0 of stack 1.
    single->AddMember(extra);
    extra->CreateCurveNode(node->LclRotation);
    EXPECT_FALSE(Run(OzmSceneValidator::kAnimLayers));
    // The take's empty layer is reported again before this one, so the test looks at the last
    // entry.
    EXPECT_EQ(Details().back(), "Empty AnimLayer 0 on AnimStack(1) [" + std::string(2000, 'x') + "]");
}

struct CurveKey
{
    OzmLongLong time;
    OzmAnimCurveDef::EInterpolationType interpolation;
    OzmAnimCurveDef::ETangentMode tangent;
};

struct CurveCase
{
    const char* id;
    std::vector<CurveKey> keys;
    const char* problem;  // empty when the curve passes
};

class CurveChecks : public Validation, public ::testing::WithParamInterface<CurveCase>
{};

// Builds a curve whose keys keep the order of the list, even when their times do not rise, and
// leaves it in the scene without a layer or curve node.
OzmAnimCurve* MakeCurve(OzmScene* scene, const std::vector<CurveKey>& keys)
{
    OzmAnimCurve* curve = OzmAnimCurve::Create(scene, "curve");
    curve->KeyModifyBegin();
    // The first times, 100000, 101000 and so on, are distinct and rising, so key i belongs to
    // keys[i]. Adding 0, 20, 10 directly could let the curve sort the keys, or merge equal times,
    // and hide the fault under test.
    for (size_t i = 0; i < keys.size(); ++i) curve->KeyAdd(OzmTime(OzmLongLong(i) * 1000 + 100000));
    // Times set afterwards keep the order given, as a file may hold it.
    for (size_t i = 0; i < keys.size(); ++i)
    {
        curve->KeySetTime(int(i), OzmTime(keys[i].time));
        curve->KeySetInterpolation(int(i), keys[i].interpolation);
        curve->KeySetTangentMode(int(i), keys[i].tangent);
    }
    curve->KeyModifyEnd();
    return curve;
}

constexpr auto kLinear = OzmAnimCurveDef::eInterpolationLinear;
constexpr auto kCubic = OzmAnimCurveDef::eInterpolationCubic;
constexpr auto kAuto = OzmAnimCurveDef::eTangentAuto;
constexpr auto kNoTangent = OzmAnimCurveDef::ETangentMode(0);

// Equal times are fine inside a curve: 0, 10, 10, 20 passes. With 5, 5 the first and last times
// match, so the duration is zero and the curve fails, though a single key or none passes. A
// missing tangent mode matters for a cubic key but not for a linear one.
const CurveCase kCurveCases[] = {
    {"EqualTimesInside", {{0, kLinear, kAuto}, {10, kLinear, kAuto}, {10, kLinear, kAuto}, {20, kLinear, kAuto}}, ""},
    {"TimeGoesBack",
     {{0, kLinear, kAuto}, {20, kLinear, kAuto}, {10, kLinear, kAuto}},
     "Time value of key is not incremental"},
    {"NoInterpolation",
     {{0, OzmAnimCurveDef::EInterpolationType(0), kAuto}, {10, kLinear, kAuto}},
     "Unknown Interpolation flag"},
    {"CubicWithoutTangent", {{0, kCubic, kNoTangent}, {10, kLinear, kAuto}}, "Unknown TangentMode flag"},
    {"LinearWithoutTangent", {{0, kLinear, kNoTangent}, {10, kLinear, kNoTangent}}, ""},
    {"TwoKeysSameTime", {{5, kLinear, kAuto}, {5, kLinear, kAuto}}, "Duration is zero"},
    {"OneKey", {{5, kLinear, kAuto}}, ""},
    {"NoKey", {}, ""},
};

TEST_P(CurveChecks, ReportsTheFirstProblem)
{
    const CurveCase& c = GetParam();
    MakeCurve(scene, c.keys);
    const bool good = Run(OzmSceneValidator::kAnimCurves);
    EXPECT_EQ(good, !*c.problem);
    if (*c.problem)
        EXPECT_EQ(Details(), std::vector<std::string>{std::string("[Animation Curve (0)]: ") + c.problem});
    else
        EXPECT_TRUE(Details().empty());
}

INSTANTIATE_TEST_SUITE_P(Validation, CurveChecks, ::testing::ValuesIn(kCurveCases),
                         [](const ::testing::TestParamInfo<CurveCase>& p) { return p.param.id; });

TEST_F(Validation, ZeroDurationIsNotAskedOnceACurveFailed)
{
    MakeCurve(scene, {{0, kLinear, kAuto}, {20, kLinear, kAuto}, {10, kLinear, kAuto}});
    // Alone this curve would fail with "Duration is zero", like the TwoKeysSameTime case. After
    // the failure of the first curve that question is skipped, so one message remains.
    MakeCurve(scene, {{5, kLinear, kAuto}, {5, kLinear, kAuto}});
    EXPECT_FALSE(Run(OzmSceneValidator::kAnimCurves));
    EXPECT_EQ(Details(), std::vector<std::string>{"[Animation Curve (0)]: Time value of key is not incremental"});
}

TEST_F(Validation, GlobalTimeSettings)
{
    OzmGlobalSettings* settings = scene->GetGlobalSettings();
    // 3 is accepted and 4, set below, is refused, which marks the upper limit of the snap mode.
    settings->SetSnapOnFrameMode(3);
    EXPECT_TRUE(Run(OzmSceneValidator::kAnimLayers));
    settings->SetTimeMode(OzmTime::EMode(19));
    settings->SetSnapOnFrameMode(4);
    // Either animation bit brings in these checks: kAnimLayers did above and kAnimCurves does
    // here. The bad time mode does not stop the snap mode from being reported as well.
    EXPECT_FALSE(Run(OzmSceneValidator::kAnimCurves));
    EXPECT_EQ(Details(), (std::vector<std::string>{"[GlobalSettings]: Invalid TimeMode value(19)",
                                                   "[GlobalSettings]: Invalid SnapOnFrameMode value(4)"}));
    EXPECT_TRUE(Run(OzmSceneValidator::kPolygonVertices)) << "only the animation bits ask for them";
}

}  // namespace
