// Splitting a mesh per material: groups and names, control points in
// first-use order, layer data following corners and polygons, skins and
// blend shapes renumbered, replace, and the inputs refused or left alone.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "animation/anim_curve.h"
#include "animation/anim_curve_node.h"
#include "animation/anim_layer.h"
#include "animation/anim_stack.h"
#include "animation/scene_validator.h"
#include "geometry/blend_shape.h"
#include "geometry/cluster.h"
#include "geometry/converter.h"
#include "geometry/layer.h"
#include "geometry/layer_elements.h"
#include "geometry/mesh.h"
#include "geometry/shape.h"
#include "geometry/skin.h"
#include "geometry/surface_material.h"
#include "objects/criteria.h"
#include "objects/manager.h"
#include "objects/status.h"
#include "scenegraph/node.h"
#include "scenegraph/scene.h"

namespace {

using Element = OzmLayerElement;

// Each test gets its own manager, scene and converter from this fixture, then calls Box to build
// the source mesh before it uses mesh, node or Parts.
struct Split : ::testing::Test
{
    Split() : manager(OzmManager::Create()), scene(OzmScene::Create(manager, "Scene")), converter(manager) {}
    // The tests delete nothing themselves, so destroying the manager is the one cleanup step.
    ~Split() override { manager->Destroy(); }
    // A copy would hold the same manager pointer and destroy it a second time, so copying is ruled
    // out.
    Split(const Split&) = delete;
    Split& operator=(const Split&) = delete;

    // Node Box with a box of eight points (x = point index) and six quads
    // with the material indices given; materials node materials.
    OzmMesh* Box(std::vector<int> faceMaterials, int materials = 2)
    {
        // The mesh itself has an empty name, so a part called Box_Material0 can only have taken
        // its prefix from the node.
        mesh = OzmMesh::Create(scene, "");
        mesh->InitControlPoints(8);
        // Storing the point number in x lets a test read off which source point ended up at which
        // new position.
        for (int i = 0; i < 8; ++i) mesh->SetControlPointAt(OzmVector4(i, 0, 0), i);
        // Face f owns source corners 4f to 4f + 3, so faces 2, 3 and 4 cover corners 8 to 19. The
        // by-corner expectations in the tests are derived from this order.
        const int quads[6][4] = {{0, 1, 2, 3}, {4, 5, 6, 7}, {0, 1, 5, 4}, {2, 3, 7, 6}, {1, 2, 6, 5}, {0, 3, 7, 4}};
        for (const auto& quad : quads)
        {
            mesh->BeginPolygon();
            for (int c : quad) mesh->AddPolygon(c);
        }
        // The converter needs a node that carries the mesh: it names the parts after it and adds
        // them to it as further attributes. The refusal test shows that a mesh without a node is
        // turned down.
        node = OzmNode::Create(scene, "Box");
        node->SetNodeAttribute(mesh);
        scene->GetRootNode()->AddChild(node);
        // The node's material number m is what the face indices refer to. With the default of two
        // materials, 0 and 1 are valid and 5 is out of range.
        for (int m = 0; m < materials; ++m)
            node->AddMaterial(OzmSurfaceMaterial::Create(scene, ("m" + std::to_string(m)).c_str()));
        // One index per polygon, each naming a material of the node. The index array therefore
        // needs as many entries as there are faces, which is why callers pass six numbers.
        auto* element = mesh->CreateElementMaterial();
        element->SetMappingMode(Element::eByPolygon);
        element->SetReferenceMode(Element::eIndexToDirect);
        for (int m : faceMaterials) element->GetIndexArray().Add(m);
        return mesh;
    }

    // Collects the meshes on the node other than the source, in attribute order, which the tests
    // read as group order. It works with and without replace, because the source pointer is only
    // compared here and never followed. Box must have run, since node is null until then.
    std::vector<OzmMesh*> Parts() const
    {
        std::vector<OzmMesh*> parts;
        // The cast gives null for an attribute of another kind, so such attributes are passed over
        // instead of being counted as parts.
        for (int i = 0; i < node->GetNodeAttributeCount(); ++i)
            if (auto* part = OzmCast<OzmMesh>(node->GetNodeAttributeByIndex(i)))
                if (part != mesh) parts.push_back(part);
        return parts;
    }

    // Because Box sets x to the point number, the result is the list of source points in the
    // part's new order: 0, 1, 5, 4 means that new point 2 was source point 5.
    static std::vector<double> PointsX(const OzmMesh* part)
    {
        std::vector<double> xs;
        for (int i = 0; i < part->GetControlPointsCount(); ++i) xs.push_back(part->GetControlPointAt(i)[0]);
        return xs;
    }
    // The corners of the polygons come back as one flat list with no marks between faces; with
    // quads, entries 4 to 7 belong to the second face.
    static std::vector<int> Corners(const OzmMesh* part)
    {
        return std::vector<int>(part->GetPolygonVertices(), part->GetPolygonVertices() + part->GetPolygonVertexCount());
    }
    // Copying a layer array into a vector lets a test compare content and length in a single
    // expectation, so a surplus or missing item fails too.
    template <class T>
    static std::vector<T> Items(OzmLayerElementArrayTemplate<T>& array)
    {
        std::vector<T> items;
        for (int i = 0; i < array.GetCount(); ++i) items.push_back(array.GetAt(i));
        return items;
    }

    // Members are initialised in the order declared, not in the order of the initialiser list. The
    // manager has to stay ahead of the scene and the converter, which are both built from it.
    OzmManager* manager;
    OzmScene* scene;
    OzmGeometryConverter converter;
    // Null until Box runs. After a split with replace the source is gone, so this pointer must
    // then not be followed.
    OzmMesh* mesh = nullptr;
    OzmNode* node = nullptr;
};

TEST_F(Split, GroupsNamedInOrderWithPointsInFirstUseOrder)
{
    // Faces 0, 1 and 5 go to group 0 and faces 2, 3 and 4 to group 1. Several tests reuse this
    // pattern because the faces of group 0 are not contiguous and group 1 meets its points out of
    // numerical order.
    Box({0, 0, 1, 1, 1, 0});
    ASSERT_TRUE(converter.SplitMeshPerMaterial(mesh, false));
    const std::vector<OzmMesh*> parts = Parts();
    ASSERT_EQ(parts.size(), 2u);
    // The name is the node's name, then _Material and the group number.
    EXPECT_STREQ(parts[0]->GetName(), "Box_Material0");
    EXPECT_STREQ(parts[1]->GetName(), "Box_Material1");
    // Faces 0, 1 and 5: points 0 1 2 3, then 4 5 6 7 (face 5 adds none).
    EXPECT_EQ(PointsX(parts[0]), (std::vector<double>{0, 1, 2, 3, 4, 5, 6, 7}));
    EXPECT_EQ(Corners(parts[0]), (std::vector<int>{0, 1, 2, 3, 4, 5, 6, 7, 0, 3, 7, 4}));
    // Faces 2, 3 and 4: 0 1 5 4, then 2 3 7 6.
    EXPECT_EQ(PointsX(parts[1]), (std::vector<double>{0, 1, 5, 4, 2, 3, 7, 6}));
    // Group 1 renumbers source points 0 1 5 4 2 3 7 6 as 0 to 7. Its last face, 1 2 6 5 in the
    // source, therefore becomes 1 4 7 2.
    EXPECT_EQ(Corners(parts[1]), (std::vector<int>{0, 1, 2, 3, 4, 5, 6, 7, 1, 4, 7, 2}));
    for (int g = 0; g < 2; ++g)
    {
        OzmLayerElementMaterial* materials = parts[g]->GetElementMaterial();
        ASSERT_NE(materials, nullptr);
        // A part has a single material, so one index for the whole mesh replaces the index per
        // polygon.
        EXPECT_EQ(materials->GetMappingMode(), Element::eAllSame);
        // The index still counts the node's materials and is not restarted for the part: part 1
        // holds index 1, not 0.
        EXPECT_EQ(Items(materials->GetIndexArray()), std::vector<int>{g});
    }
    // Three attributes are the source plus its two parts, and the source remains the current one.
    EXPECT_EQ(node->GetNodeAttributeCount(), 3) << "without replace the source stays";
    EXPECT_EQ(node->GetNodeAttribute(), mesh);
}

TEST_F(Split, OutOfRangeMaterialsFormAnExtraGroupWithoutMaterial)
{
    // The node has materials 0 and 1, so index 5 on face 1 names none of them and that face is set
    // apart.
    Box({0, 5, 1, 0, 0, 0});
    ASSERT_TRUE(converter.SplitMeshPerMaterial(mesh, true));
    const std::vector<OzmMesh*> parts = Parts();
    ASSERT_EQ(parts.size(), 3u);
    // The extra group takes the number after the node's last material, here 2, and not the invalid
    // index 5 found on the face.
    EXPECT_STREQ(parts[2]->GetName(), "Box_Material2");
    EXPECT_EQ(parts[2]->GetPolygonCount(), 1);
    // There is no node material to point at, so the part gets no material element at all, not one
    // holding a bad index.
    EXPECT_EQ(parts[2]->GetElementMaterial(), nullptr);
    OzmStatus status;
    OzmSceneValidator validator(scene, &status, nullptr);
    // The whole scene is validated after the replace, so a part without a material element must
    // still pass as well-formed. The status text is printed if it does not.
    EXPECT_TRUE(validator.Validate(0xFFFFF, false)) << status.GetErrorString();
}

TEST_F(Split, LayerDataFollowsPointsCornersAndPolygons)
{
    Box({0, 0, 1, 1, 1, 0});
    auto* normals = mesh->CreateElementNormal();
    normals->SetMappingMode(Element::eByControlPoint);
    normals->SetReferenceMode(Element::eDirect);
    // The y value is the point number, so the order of the normals in a part shows directly how
    // they were moved.
    for (int i = 0; i < 8; ++i) normals->GetDirectArray().Add(OzmVector4(0, i, 0, 0));
    auto* uvs = mesh->CreateElementUV("map");
    uvs->SetMappingMode(Element::eByPolygonVertex);
    uvs->SetReferenceMode(Element::eIndexToDirect);
    for (int i = 0; i < 4; ++i) uvs->GetDirectArray().Add(OzmVector2(i, 0));
    // Four stored UVs are shared by 24 corners: corner i uses value i % 4. This makes the stored
    // values and the corners differ in number, which tells copying values apart from expanding
    // them.
    for (int i = 0; i < 24; ++i) uvs->GetIndexArray().Add(i % 4);
    // This element is given a mapping mode but no values, and it must not turn up in the parts.
    auto* displacement = mesh->CreateElementUV("disp", Element::eTextureDisplacementVector);
    displacement->SetMappingMode(Element::eByPolygonVertex);
    auto* smoothing = mesh->CreateElementSmoothing();
    smoothing->SetMappingMode(Element::eByPolygon);
    // Face p stores 10 + p, so the values 12, 13 and 14 identify faces 2, 3 and 4.
    for (int p = 0; p < 6; ++p) smoothing->GetDirectArray().Add(10 + p);
    auto* holes = mesh->CreateElementHole();
    holes->SetMappingMode(Element::eByPolygon);
    // Only face 3 is a hole. It is the second face of group 1, so the flag has to arrive at
    // position 1 there.
    for (int p = 0; p < 6; ++p) holes->GetDirectArray().Add(p == 3);
    auto* creases = mesh->CreateElementVertexCrease();
    creases->SetMappingMode(Element::eByControlPoint);
    for (int i = 0; i < 8; ++i) creases->GetDirectArray().Add(i / 10.0);
    auto* edges = mesh->CreateElementEdgeCrease();
    edges->SetMappingMode(Element::eByEdge);

    ASSERT_TRUE(converter.SplitMeshPerMaterial(mesh, false));
    // Part 1 is examined because its points are renumbered; in part 0 the new numbers equal the
    // old ones and a missing renumbering would go unnoticed.
    OzmMesh* part = Parts()[1];
    // Normals by point follow the new numbering 0 1 5 4 2 3 7 6.
    std::vector<double> ys;
    for (const OzmVector4& n : Items(part->GetElementNormal()->GetDirectArray())) ys.push_back(n[1]);
    EXPECT_EQ(ys, (std::vector<double>{0, 1, 5, 4, 2, 3, 7, 6}));
    // One new UV value and index per corner.
    OzmLayerElementUV* uv = part->GetElementUV("map");
    ASSERT_NE(uv, nullptr);
    // Three quads give twelve corners, and the four shared values are written out once per corner.
    EXPECT_EQ(uv->GetDirectArray().GetCount(), 12);
    EXPECT_EQ(Items(uv->GetIndexArray()), (std::vector<int>{0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11}));
    // Corner 1 of the part is source corner 9, and 9 % 4 is 1, so u is 1.
    EXPECT_EQ(uv->GetDirectArray().GetAt(1)[0], 1.0);
    EXPECT_EQ(part->GetElementUVCount(Element::eTextureDisplacementVector), 0);
    EXPECT_EQ(Items(part->GetElementSmoothing()->GetDirectArray()), (std::vector<int>{12, 13, 14}));
    EXPECT_EQ(Items(part->GetElementHole()->GetDirectArray()), (std::vector<bool>{false, true, false}));
    ASSERT_EQ(part->GetElementVertexCreaseCount(), 1);
    // New point 2 is source point 5, whose crease was stored as 5 / 10.
    EXPECT_EQ(part->GetElementVertexCrease()->GetDirectArray().GetAt(2), 0.5);
    EXPECT_EQ(part->GetElementEdgeCreaseCount(), 0) << "by-edge data is left out";
}

TEST_F(Split, SkinsAndTargetShapesAreRenumbered)
{
    Box({0, 0, 1, 1, 1, 0});
    OzmSkin* skin = OzmSkin::Create(scene, "skin");
    mesh->AddDeformer(skin);
    OzmCluster* cluster = OzmCluster::Create(scene, "cluster");
    skin->AddCluster(cluster);
    // In part 1 source point 5 becomes 2 and source point 3 becomes 5. The weights differ so that
    // a swapped pair would show.
    cluster->AddControlPointIndex(5, 0.5);
    cluster->AddControlPointIndex(3, 0.25);
    OzmBlendShape* blend = OzmBlendShape::Create(scene, "blend");
    mesh->AddDeformer(blend);
    OzmBlendShapeChannel* channel = OzmBlendShapeChannel::Create(scene, "channel");
    blend->AddBlendShapeChannel(channel);
    OzmShape* target = OzmShape::Create(scene, "target");
    channel->AddTargetShape(target);
    // Only six points: 6 and 7 come from the mesh.
    target->InitControlPoints(6);
    // The offset of 100 separates points taken from the target from those filled in from the mesh,
    // whose x stays below 8.
    for (int i = 0; i < 6; ++i) target->SetControlPointAt(OzmVector4(100 + i, 0, 0), i);
    target->AddControlPointIndex(5);
    // The shape's own UVs by point and tangents by corner follow too.
    auto* shapeUVs = target->CreateElementUV("map");
    shapeUVs->SetMappingMode(Element::eByControlPoint);
    // The target's layer data is sized by the mesh, not by the target's own six points: eight
    // values by point here and 24 by corner for the tangents.
    for (int i = 0; i < 8; ++i) shapeUVs->GetDirectArray().Add(OzmVector2(i, 0));
    auto* shapeTangents = target->CreateElementTangent();
    shapeTangents->SetMappingMode(Element::eByPolygonVertex);
    for (int i = 0; i < 24; ++i) shapeTangents->GetDirectArray().Add(OzmVector4(i, 0, 0, 0));

    ASSERT_TRUE(converter.SplitMeshPerMaterial(mesh, false));
    OzmMesh* part = Parts()[1];  // points 0 1 5 4 2 3 7 6
    // The index counts deformers of the requested type, and that type is what makes the static
    // cast valid. The blend shape, though added second, is therefore also number 0 of its kind.
    auto* partSkin = static_cast<OzmSkin*>(part->GetDeformer(0, OzmDeformer::eSkin));
    ASSERT_NE(partSkin, nullptr);
    // The part must own a separate skin, because its cluster indices differ from those of the
    // source, which stays in the scene here.
    ASSERT_NE(partSkin, skin);
    const OzmCluster* partCluster = partSkin->GetCluster(0);
    ASSERT_EQ(partCluster->GetControlPointIndicesCount(), 2);
    EXPECT_EQ(partCluster->GetControlPointIndices().GetAt(0), 2);
    EXPECT_EQ(partCluster->GetControlPointIndices().GetAt(1), 5);
    EXPECT_EQ(partCluster->GetControlPointWeights().GetAt(1), 0.25);

    auto* partBlend = static_cast<OzmBlendShape*>(part->GetDeformer(0, OzmDeformer::eBlendShape));
    ASSERT_NE(partBlend, nullptr);
    const OzmShape* partTarget = partBlend->GetBlendShapeChannel(0)->GetTargetShape(0);
    ASSERT_NE(partTarget, nullptr);
    std::vector<double> xs;
    for (int i = 0; i < partTarget->GetControlPointsCount(); ++i) xs.push_back(partTarget->GetControlPointAt(i)[0]);
    // Following the part's order 0 1 5 4 2 3 7 6, the first six come from the target as 100 plus
    // the point number, and the last two are the mesh's own x values 7 and 6.
    EXPECT_EQ(xs, (std::vector<double>{100, 101, 105, 104, 102, 103, 7, 6}));
    ASSERT_EQ(partTarget->GetControlPointIndices().GetCount(), 1);
    // The target's index list is renumbered like a cluster's: source point 5 is point 2 here.
    EXPECT_EQ(partTarget->GetControlPointIndices().GetAt(0), 2);
    const OzmLayer* shapeLayer = partTarget->GetLayer(0);
    ASSERT_NE(shapeLayer, nullptr);
    ASSERT_NE(shapeLayer->GetUVs(), nullptr);
    std::vector<double> us;
    for (const OzmVector2& uv : Items(shapeLayer->GetUVs()->GetDirectArray())) us.push_back(uv[0]);
    EXPECT_EQ(us, (std::vector<double>{0, 1, 5, 4, 2, 3, 7, 6}));
    ASSERT_NE(shapeLayer->GetTangents(), nullptr);
    std::vector<double> corners;
    for (const OzmVector4& t : Items(shapeLayer->GetTangents()->GetDirectArray())) corners.push_back(t[0]);
    // Faces 2, 3 and 4 are corners 8..19 of the source.
    EXPECT_EQ(corners, (std::vector<double>{8, 9, 10, 11, 12, 13, 14, 15, 16, 17, 18, 19}));

    // Faces 0, 1, 5 use every point: the cluster keeps both, renumbered.
    auto* firstSkin = static_cast<OzmSkin*>(Parts()[0]->GetDeformer(0, OzmDeformer::eSkin));
    EXPECT_EQ(firstSkin->GetCluster(0)->GetControlPointIndicesCount(), 2);
}

TEST_F(Split, UserDataColumnsFollowTheirMapping)
{
    Box({0, 0, 1, 1, 1, 0});
    // Types and names run in parallel, one entry per column: column 0 is an integer id, column 1 a
    // string label, column 2 a double weight.
    OzmArray<OzmDataType> types;
    types.Add(OzmIntDT);
    types.Add(OzmStringDT);
    types.Add(OzmDoubleDT);
    OzmArray<const char*> names;
    names.Add("id");
    names.Add("label");
    names.Add("weight");
    OzmLayerElementUserData* data = OzmLayerElementUserData::Create(mesh, "extra", 3, types, names);
    ASSERT_NE(data, nullptr);
    data->SetMappingMode(Element::eByPolygon);
    data->SetReferenceMode(Element::eIndexToDirect);
    // Two stored rows; faces name them 0 1 0 1 0 1.
    for (int row = 0; row < 2; ++row)
    {
        const int id = 10 + row;
        const double weight = 0.5 * row;
        // Columns 0 and 2 receive two rows each, and column 1 is left without values. The checks
        // below read values from columns 0 and 2.
        data->GetDirectArrayVoid(0)->Add(&id, eOzmInt);
        data->GetDirectArrayVoid(2)->Add(&weight, eOzmDouble);
    }
    for (int p = 0; p < 6; ++p) data->GetIndexArray().Add(p % 2);
    // Creating the element does not show up in the layer by itself here; the test attaches it
    // explicitly, and the parts are then read through their own layer 0.
    mesh->GetLayer(0)->SetUserData(data);

    ASSERT_TRUE(converter.SplitMeshPerMaterial(mesh, false));
    const OzmLayerElementUserData* part = Parts()[1]->GetLayer(0)->GetUserData();  // faces 2, 3, 4
    ASSERT_NE(part, nullptr);
    ASSERT_NE(part, data);
    EXPECT_STREQ(part->GetName(), "extra");
    EXPECT_EQ(part->GetId(), 3);
    EXPECT_STREQ(part->GetDataName(2), "weight");
    EXPECT_EQ(part->GetReferenceMode(), Element::eIndexToDirect);
    std::vector<int> ids;
    std::vector<double> weights;
    for (int i = 0; i < part->GetDirectArrayVoid(0)->GetCount(); ++i)
    {
        // The starting values differ from the first row expected, 10 and 0, so a read that
        // delivers nothing fails the comparison.
        int id = 0;
        double weight = -1;
        part->GetDirectArrayVoid(0)->GetAt(i, &id, eOzmInt);
        part->GetDirectArrayVoid(2)->GetAt(i, &weight, eOzmDouble);
        ids.push_back(id);
        weights.push_back(weight);
    }
    // Faces 2, 3 and 4 name rows 0, 1 and 0, so the part stores three rows, one per face, with row
    // 0 written twice. The indices then simply count 0, 1, 2.
    EXPECT_EQ(ids, (std::vector<int>{10, 11, 10}));
    EXPECT_EQ(weights, (std::vector<double>{0, 0.5, 0}));
    EXPECT_EQ(Items(part->GetIndexArray()), (std::vector<int>{0, 1, 2}));
    EXPECT_EQ(data->GetDirectArrayVoid(0)->GetCount(), 2) << "the source keeps its rows";
}

TEST_F(Split, CopiedChannelsShareTheKeyedCurvesAfterReplace)
{
    Box({0, 0, 1, 1, 1, 0});
    OzmBlendShape* blend = OzmBlendShape::Create(scene, "blend");
    mesh->AddDeformer(blend);
    OzmBlendShapeChannel* channel = OzmBlendShapeChannel::Create(scene, "smile");
    blend->AddBlendShapeChannel(channel);
    OzmShape* target = OzmShape::Create(scene, "target");
    channel->AddTargetShape(target);
    target->InitControlPoints(8);
    OzmAnimStack* stack = OzmAnimStack::Create(scene, "take");
    scene->ConnectSrcObject(stack);
    OzmAnimLayer* keyed = OzmAnimLayer::Create(scene, "keyed");
    // The second layer belongs to the same stack but has no curve node for the channel, so the
    // test can tell a copied connection from one added to each layer.
    OzmAnimLayer* bare = OzmAnimLayer::Create(scene, "bare");
    stack->AddMember(keyed);
    stack->AddMember(bare);
    OzmAnimCurveNode* curveNode = keyed->CreateCurveNode(channel->DeformPercent);
    OzmAnimCurve* curve = curveNode->CreateCurve(curveNode->GetName(), 0);
    // The keys are 20 at time zero and 80 at one second; the second one is read back after the
    // source is gone.
    curve->KeySetValue(curve->KeyAdd(OzmTime(0)), 20.0f);
    curve->KeySetValue(curve->KeyAdd(OzmTime(OzmTime::kTicksPerSecond)), 80.0f);

    ASSERT_TRUE(converter.SplitMeshPerMaterial(mesh, true));
    const std::vector<OzmMesh*> parts = Parts();
    ASSERT_EQ(parts.size(), 2u);
    for (OzmMesh* part : parts)
    {
        OzmBlendShapeChannel* copy = part->GetChannel(0, 0);
        ASSERT_NE(copy, nullptr);
        ASSERT_NE(copy, channel);
        // The source was not animated on this layer, so its copies must not gain a curve node
        // there.
        EXPECT_EQ(copy->DeformPercent.GetCurveNode(bare, false), nullptr) << part->GetName();
        OzmAnimCurveNode* keyedNode = copy->DeformPercent.GetCurveNode(keyed, false);
        ASSERT_NE(keyedNode, nullptr) << part->GetName();
        // This compares pointers: each part's channel leads to the very curve object of the
        // source, not to a duplicate with equal keys.
        EXPECT_EQ(keyedNode->GetCurve(0), curve) << "the copies share the source's curve";
    }
    // The source and its channel are gone; the curve lives on with its keys.
    ASSERT_EQ(curve->KeyGetCount(), 2);
    EXPECT_EQ(curve->KeyGetValue(1), 80.0f);
    // One channel for each of the two parts; a third would mean that the source's channel had
    // outlived the replace.
    EXPECT_EQ(scene->GetSrcObjectCount(OzmCriteria::ObjectType(OzmBlendShapeChannel::ClassId)), 2);
}

TEST_F(Split, ClusterOutsideAGroupIsEmptyThere)
{
    // Group 0 holds face 0 (points 0..3), group 1 faces 1..5.
    Box({0, 1, 1, 1, 1, 1});
    OzmSkin* skin = OzmSkin::Create(scene, "skin");
    mesh->AddDeformer(skin);
    OzmCluster* cluster = OzmCluster::Create(scene, "cluster");
    skin->AddCluster(cluster);
    // Point 4 is used by faces 1, 2 and 5 but not by face 0, so it has no counterpart in group 0.
    cluster->AddControlPointIndex(4, 1.0);
    ASSERT_TRUE(converter.SplitMeshPerMaterial(mesh, false));
    const std::vector<OzmMesh*> parts = Parts();
    auto* skin0 = static_cast<OzmSkin*>(parts[0]->GetDeformer(0, OzmDeformer::eSkin));
    auto* skin1 = static_cast<OzmSkin*>(parts[1]->GetDeformer(0, OzmDeformer::eSkin));
    // The cluster is still present in the part, with no indices, so cluster numbers stay the same
    // from part to part.
    EXPECT_EQ(skin0->GetCluster(0)->GetControlPointIndicesCount(), 0);
    EXPECT_EQ(skin1->GetCluster(0)->GetControlPointIndicesCount(), 1);
}

TEST_F(Split, ReplaceLeavesOnlyTheNewMeshes)
{
    Box({0, 0, 1, 1, 1, 0});
    // The scene form finds the mesh itself; its flag is passed as replace, just as for a single
    // mesh.
    ASSERT_TRUE(converter.SplitMeshesPerMaterial(scene, true));
    EXPECT_EQ(node->GetNodeAttributeCount(), 2);
    // With the source removed, the default index must name a part, so that the node's current
    // attribute is the first new mesh.
    EXPECT_EQ(node->DefaultAttributeIndex.Get(), 0);
    EXPECT_STREQ(node->GetNodeAttribute()->GetName(), "Box_Material0");
    EXPECT_EQ(scene->GetSrcObjectCount(OzmCriteria::ObjectType(OzmMesh::ClassId)), 2);
}

TEST_F(Split, NothingToSplitIsTrueAndUnchanged)
{
    // One group would only reproduce the mesh, so it stays in place even though replace is
    // requested, and the call still counts as a success.
    Box({0, 0, 0, 0, 0, 0}, 1);
    EXPECT_TRUE(converter.SplitMeshPerMaterial(mesh, true));
    EXPECT_EQ(node->GetNodeAttributeCount(), 1);
    // Now the node has two materials, but the mapping gives the whole mesh a single one, so there
    // is still nothing to divide.
    mesh->GetElementMaterial()->SetMappingMode(Element::eAllSame);
    node->AddMaterial(OzmSurfaceMaterial::Create(scene, "more"));
    EXPECT_TRUE(converter.SplitMeshPerMaterial(mesh, true));
    EXPECT_EQ(node->GetNodeAttribute(), mesh);
}

TEST_F(Split, BadInputIsRefusedAndChangesNothing)
{
    EXPECT_FALSE(converter.SplitMeshPerMaterial(nullptr, true));
    EXPECT_FALSE(converter.SplitMeshesPerMaterial(nullptr, true));
    OzmMesh* loose = OzmMesh::Create(scene, "loose");
    EXPECT_FALSE(converter.SplitMeshPerMaterial(loose, true)) << "a mesh without a node";
    Box({0, 0, 1, 1, 1, 0});
    // Box has already put the material element in layer 0, so the layer added here is number 1.
    mesh->CreateLayer();
    auto* second =
        static_cast<OzmLayerElementMaterial*>(mesh->GetLayer(1)->CreateLayerElementOfType(Element::eMaterial));
    second->SetMappingMode(Element::eByPolygon);
    EXPECT_FALSE(converter.SplitMeshPerMaterial(mesh, true)) << "two material layers";
    // Replace was requested, yet the refusal must leave the node with the source and no half-built
    // parts.
    EXPECT_EQ(node->GetNodeAttributeCount(), 1);
    EXPECT_EQ(node->GetNodeAttribute(), mesh);
    // At this point the scene holds two meshes that were each refused above, the loose one and the
    // box.
    EXPECT_FALSE(converter.SplitMeshesPerMaterial(scene, true)) << "the scene form reports the refusal";
}

}  // namespace
