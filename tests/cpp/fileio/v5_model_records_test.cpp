// Version-5 files: a scene written by the version-5 writer and read back by
// the version-5 reader keeps what the records hold (tree, transforms,
// display, limits, targets, attributes, user properties); hand-written
// files of versions 5.0 and 5.8 read through the importer; broken trees,
// truncated files and wrong passwords are refused with clear errors.

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>
#include <utility>
#include <vector>

#include "animation/anim_curve.h"
#include "animation/anim_curve_node.h"
#include "animation/anim_layer.h"
#include "animation/anim_stack.h"
#include "animation/character/character.h"
#include "animation/character/constraint_axis.h"
#include "cpp/fileio/native_file_fixture.h"
#include "fileio/exporter.h"
#include "fileio/importer.h"
#include "fileio/io_settings.h"
#include "fileio/native/codec/ozm_io.h"
#include "fileio/native/records/character_fields.h"
#include "fileio/native/v5/reader_ozm5.h"
#include "fileio/native/v5/writer_ozm5.h"
#include "fileio/native/v7/writer_ozm7.h"
#include "fileio/ozm_io_header_info.h"
#include "geometry/blend_shape.h"
#include "geometry/cluster.h"
#include "geometry/layer.h"
#include "geometry/layer_elements.h"
#include "geometry/mesh.h"
#include "geometry/nurbs.h"
#include "geometry/nurbs_surface.h"
#include "geometry/patch.h"
#include "geometry/shape.h"
#include "geometry/skin.h"
#include "geometry/surface_material.h"
#include "geometry/texture.h"
#include "geometry/thumbnail.h"
#include "objects/criteria.h"
#include "objects/data_type.h"
#include "objects/document_info.h"
#include "objects/manager.h"
#include "objects/status.h"
#include "scenegraph/camera.h"
#include "scenegraph/camera_switcher.h"
#include "scenegraph/global_camera_settings.h"
#include "scenegraph/global_light_settings.h"
#include "scenegraph/global_settings.h"
#include "scenegraph/light.h"
#include "scenegraph/lod_group.h"
#include "scenegraph/marker.h"
#include "scenegraph/node.h"
#include "scenegraph/node_attribute.h"
#include "scenegraph/optical_reference.h"
#include "scenegraph/scene.h"
#include "scenegraph/skeleton.h"
#include "scenegraph/stereo_camera.h"
#include "support/comma_locale.h"
#include "support/memory_user_stream.h"
#include "support/temp_folder.h"

namespace {
using native_test::FileKind;
using native_test::Import;
using native_test::World;

// Fixes the file kind to version 5, so the tests that write through this helper differ only in
// scene and settings. The settings may be left out; the pointer is then null. A caller learns the
// reason for a false result from status, which is why the tests stream its text after a failed
// assertion.
bool Save(World& world, const std::string& path, OzmStatus& status, OzmIOSettings* settings = nullptr)
{
    return native_test::Save(world, path, FileKind::eV5, status, settings);
}

// OZM_TEST_DATA_DIR has to be defined by the build as a string. The value ends in a slash because
// callers append the bare file name, as in kDataDir + "cycle.ozm".
const std::string kDataDir = std::string(OZM_TEST_DATA_DIR) + "/native/v5/";

// The new node is appended as the last child, so the order of calls becomes the child order. The
// round trip test compares the children of the root by index, which means that moving a call in
// BuildScene also moves a name in its expected list. The parent must not be null.
OzmNode* AddNode(OzmScene* scene, OzmNode* parent, const char* name)
{
    OzmNode* node = OzmNode::Create(scene, name);
    parent->AddChild(node);
    return node;
}

// Property values are handed over by address together with a type tag, and the two have to agree:
// eOzmDouble3 goes with an OzmDouble3. This helper keeps the pair together; the scalar Set calls
// in this file do the same by hand with a named local, since a literal has no address.
void SetDouble3(OzmProperty& property, double x, double y, double z)
{
    const OzmDouble3 value(x, y, z);
    property.Set(&value, eOzmDouble3);
}

// Every kind of node the version-5 records hold.
void BuildScene(World& world)
{
    // Numbers and names set here are repeated as literals in the round trip test, so a change has
    // to be made in both places. Other tests lean on parts of it as well: the embedded road and
    // the version-7 comparison look for "hips", and the password test takes "limited" as proof
    // that a read went through.
    OzmScene* scene = world.scene;
    OzmNode* root = scene->GetRootNode();
    OzmNode* hips = AddNode(scene, root, "hips");
    SetDouble3(hips->LclTranslation, 1.5, -2.25, 3.0);
    SetDouble3(hips->LclRotation, 10.0, 20.0, 30.0);
    SetDouble3(hips->LclScaling, 2.0, 0.5, 1.0);
    OzmSkeleton* skeletonRoot = OzmSkeleton::Create(scene, "");
    skeletonRoot->SetSkeletonType(OzmSkeleton::eRoot);
    const double size = 4.0;
    skeletonRoot->Size.Set(&size, eOzmDouble);
    hips->SetNodeAttribute(skeletonRoot);

    static const OzmSkeleton::EType kBones[] = {OzmSkeleton::eLimb, OzmSkeleton::eLimbNode, OzmSkeleton::eEffector};
    static const char* const kBoneNames[] = {"limb", "limbNode", "effector"};
    // The parent moves on with each turn of the loop, so the three bones form a chain rather than
    // siblings: hips, then limb, then limbNode, then effector. The sizes become 2, 3 and 4, which
    // lets the round trip test notice a size that landed on the wrong bone.
    OzmNode* parent = hips;
    for (int i = 0; i < 3; ++i)
    {
        OzmNode* bone = AddNode(scene, parent, kBoneNames[i]);
        OzmSkeleton* skeleton = OzmSkeleton::Create(scene, "");
        skeleton->SetSkeletonType(kBones[i]);
        const double boneSize = 2.0 + i;
        skeleton->Size.Set(&boneSize, eOzmDouble);
        // The limb length is given to the eLimb kind alone, and the effector gets no colour in the
        // next condition. The scene thus holds a limb with both fields, a limb node with a colour
        // only, and an effector with just its size.
        if (kBones[i] == OzmSkeleton::eLimb)
        {
            const double length = 7.5;
            skeleton->LimbLength.Set(&length, eOzmDouble);
        }
        if (kBones[i] != OzmSkeleton::eEffector) skeleton->SetLimbNodeColor(OzmColor(0.25, 0.5, 0.75));
        bone->SetNodeAttribute(skeleton);
        parent = bone;
    }

    static const OzmMarker::EType kMarkers[] = {OzmMarker::eStandard, OzmMarker::eOptical, OzmMarker::eEffectorIK,
                                                OzmMarker::eEffectorFK};
    static const char* const kMarkerNames[] = {"marker", "optical", "ik", "fk"};
    for (int i = 0; i < 4; ++i)
    {
        OzmNode* node = AddNode(scene, root, kMarkerNames[i]);
        OzmMarker* marker = OzmMarker::Create(scene, "");
        marker->SetType(kMarkers[i]);
        const int look = OzmMarker::eSphere;
        marker->Look.Set(&look, eOzmInt);
        const double markerSize = 12.0;
        marker->Size.Set(&markerSize, eOzmDouble);
        SetDouble3(marker->Color, 2.0, 0.5, -1.0);  // clamped to (1, 0.5, 0)
        // The reach values 25 and 75 belong to the IK effector only; the other three markers keep
        // what a new marker has. The two numbers differ so that translation and rotation cannot be
        // swapped without notice.
        if (kMarkers[i] == OzmMarker::eEffectorIK)
        {
            marker->SetDefaultIKReachTranslation(25.0);
            marker->SetDefaultIKReachRotation(75.0);
        }
        node->SetNodeAttribute(marker);
    }

    // In spite of its name this node carries a null, not a camera. The colon puts a name space
    // into the name, and the round trip test expects the whole text "ns:camera" back.
    OzmNode* camera = AddNode(scene, root, "ns:camera");
    OzmNull* null = OzmNull::Create(scene, "");
    const double nullSize = 33.0;
    null->Size.Set(&nullSize, eOzmDouble);
    camera->SetNodeAttribute(null);
    camera->SetVisibility(false);
    camera->SetShadingMode(OzmNode::eWireFrame);
    camera->SetCullingType(OzmNode::eCullingOnCW);
    // Targets are looked up by name at this moment, so the marker loop above has to run first. A
    // node that does not exist yet could not be found, and the target would not be set to the
    // marker the test expects.
    camera->SetTarget(world.Node("marker"));
    camera->SetPostTargetRotation(OzmVector4(0, 90, 0));
    camera->SetTargetUp(world.Node("fk"));

    OzmNode* limited = AddNode(scene, camera, "limited");
    limited->GetTranslationLimits().SetActive(true);
    // Only the minimum on X is switched on, while minimum and maximum are both set to -1. The
    // version-5 record has one default per kind that fills both ends, so equal ends are what such
    // a record can give back, and the single active axis is read back through GetAnyMinMaxActive.
    limited->GetTranslationLimits().SetMinActive(true, false, false);
    limited->GetTranslationLimits().SetMin(OzmDouble3(-1, 0, 0));
    limited->GetTranslationLimits().SetMax(OzmDouble3(-1, 0, 0));
    // The rotation limits are switched on without a minimum or a maximum, and the scaling limits
    // are left alone. The round trip test uses this to see that the three kinds keep separate
    // switches: translation and rotation come back active, scaling does not.
    limited->GetRotationLimits().SetActive(true);
    // Pre-rotation, post-rotation and rotation order all go into the source pivot set, and the
    // tests read them from the same set. The -5 sits on Z and the 15 on Y, so a value that moved
    // to another axis or to the other rotation would be seen.
    limited->SetPreRotation(OzmNode::eSourcePivot, OzmVector4(5, 0, -5));
    limited->SetPostRotation(OzmNode::eSourcePivot, OzmVector4(0, 15, 0));
    limited->SetRotationOrder(OzmNode::eSourcePivot, eSphericXYZ);

    // The suffix in brackets is part of the property's name, and the lookup after the read uses
    // the full text "Speed (Number)". The label "How fast" is kept apart from the name and checked
    // on its own.
    OzmProperty speed = OzmProperty::Create(limited, OzmDoubleDT, "Speed (Number)", "How fast");
    speed.ModifyFlag(OzmPropertyFlags::eUserDefined, true);
    const double speedValue = 0.75;
    speed.Set(&speedValue, eOzmDouble);
    speed.SetMinLimit(-2.0);
    speed.SetMaxLimit(8.0);
    OzmProperty dir = OzmProperty::Create(limited, OzmDouble3DT, "Dir", "");
    dir.ModifyFlag(OzmPropertyFlags::eUserDefined, true);
    SetDouble3(dir, 0.0, 1.0, -0.5);
    // This node gets no attribute on purpose. After the read it has to carry a null of size 100,
    // which can be told from the 33 given to "ns:camera".
    AddNode(scene, limited, "plain");
}

// The three low bits of the index choose the corner: bit 0 gives the sign of x, bit 1 of y, bit 2
// of z. Index 5 is binary 101 and becomes (1, -1, 1.5). The mesh is returned so that callers can
// hang layers and deformers on it; it has 8 points, 6 polygons and 24 polygon corners.
OzmMesh* AddCube(OzmScene* scene, OzmNode* node)
{
    OzmMesh* mesh = OzmMesh::Create(scene, "");
    mesh->InitControlPoints(8);
    for (int i = 0; i < 8; ++i)
        mesh->GetControlPoints()[i] = OzmVector4(i & 1 ? 1.0 : -1.0, i & 2 ? 1.0 : -1.0, i & 4 ? 1.5 : -1.5);
    // The four corners of a face share one bit: {0, 1, 3, 2} have bit 2 clear, so this is the face
    // at z = -1.5. Neighbours in a row differ in one bit, which walks around the edge of the face;
    // another order could make the quad cross itself.
    static const int kQuads[6][4] = {{0, 1, 3, 2}, {4, 6, 7, 5}, {0, 4, 5, 1},
                                     {2, 3, 7, 6}, {0, 2, 6, 4}, {1, 5, 7, 3}};
    for (int p = 0; p < 6; ++p)
    {
        mesh->BeginPolygon();
        for (int k = 0; k < 4; ++k) mesh->AddPolygon(kQuads[p][k]);
        mesh->EndPolygon();
    }
    node->SetNodeAttribute(mesh);
    return mesh;
}

// Meshes (colours, normals, groups; a skin; sparse and unchanged targets),
// two cameras and a switcher, three lights sharing gobos.
void BuildGeometryScene(World& world)
{
    OzmScene* scene = world.scene;
    OzmNode* root = scene->GetRootNode();
    OzmNode* cubeNode = AddNode(scene, root, "cube");
    OzmMesh* cube = AddCube(scene, cubeNode);
    // One normal is made for each of the 8 control points, and the loop below fills them through
    // the array pointer. GetLayer(0) is used without a null check from here on, so the mesh must
    // have its first layer by then.
    cube->InitNormals(8);
    OzmLayerElementArrayTemplate<OzmVector4>* normals = nullptr;
    cube->GetNormals(&normals);
    // The components 0.5, multiples of 0.125 and -0.25 have exact binary forms even in single
    // precision. Comparing the arrays for equality after a round trip is therefore sound and needs
    // no tolerance.
    for (int i = 0; i < 8; ++i) normals->SetAt(i, OzmVector4(0.5, i * 0.125, -0.25));
    OzmLayerElementVertexColor* colors = OzmLayerElementVertexColor::Create(cube, "");
    cube->GetLayer(0)->SetVertexColors(colors);
    // Colours are mapped by polygon corner and reached through an index, so the index array needs
    // 24 entries for the 6 quads. Each third entry, starting with the first, points at colour 1
    // and the others at colour 0; both values are in range for the two colours added here.
    colors->SetMappingMode(OzmLayerElement::eByPolygonVertex);
    colors->SetReferenceMode(OzmLayerElement::eIndexToDirect);
    colors->GetDirectArray().Add(OzmColor(1, 0, 0, 1));
    colors->GetDirectArray().Add(OzmColor(0, 0.5, 1, 0.25));
    for (int i = 0; i < 24; ++i) colors->GetIndexArray().Add(i % 3 == 0 ? 1 : 0);
    OzmLayerElementPolygonGroup* groups = OzmLayerElementPolygonGroup::Create(cube, "");
    cube->GetLayer(0)->SetPolygonGroups(groups);
    groups->SetMappingMode(OzmLayerElement::eByPolygon);
    groups->SetReferenceMode(OzmLayerElement::eIndex);
    // Faces are grouped in pairs, since p / 2 gives 0, 0, 1, 1, 2, 2. The number is stored twice,
    // in the layer element's index array and on the mesh itself, because both hold a polygon's
    // group and should say the same.
    for (int p = 0; p < 6; ++p)
    {
        groups->GetIndexArray().Add(p / 2);
        cube->SetPolygonGroup(p, p / 2);
    }

    // The bones have to exist before the clusters that link to them. They are kept in an array so
    // that the cluster loop can pick the bone by its own number.
    OzmNode* bones[2] = {AddNode(scene, root, "bone0"), AddNode(scene, root, "bone1")};
    OzmNode* skinnedNode = AddNode(scene, root, "skinned");
    OzmMesh* skinned = AddCube(scene, skinnedNode);
    OzmSkin* skin = OzmSkin::Create(scene, "");
    skinned->AddDeformer(skin);
    for (int c = 0; c < 2; ++c)
    {
        OzmCluster* cluster = OzmCluster::Create(scene, "");
        cluster->SetLink(bones[c]);
        cluster->SetAssociateModel(cubeNode);
        // Starting at c and stepping by two splits the points by parity: cluster 0 gets 0, 2, 4, 6
        // with weight 0.25, cluster 1 gets 1, 3, 5, 7 with weight 0.75. No point is in both, so a
        // mix-up of the clusters shows in the indices and in the weights.
        for (int i = c; i < 8; i += 2) cluster->AddControlPointIndex(i, 0.25 + 0.5 * c);
        // The three matrices are made unlike each other: a pure translation, a rotation with
        // translation that depends on c, and a pure scaling. If a reader or writer stored one in
        // the place of another, the comparison of all 16 elements in ExpectSameMeshContent would
        // fail.
        OzmAMatrix transform, link, associate;
        transform.SetT(OzmVector4(1, 2, 3));
        link.SetR(OzmVector4(0, 30.0 * (c + 1), 0));
        link.SetT(OzmVector4(c, 0, -1));
        associate.SetS(OzmVector4(2, 2, 2));
        cluster->SetTransformMatrix(transform);
        cluster->SetTransformLinkMatrix(link);
        cluster->SetTransformAssociateModelMatrix(associate);
        skin->AddCluster(cluster);
    }

    OzmNode* shapedNode = AddNode(scene, root, "shaped");
    OzmMesh* shaped = AddCube(scene, shapedNode);
    OzmBlendShape* blend = OzmBlendShape::Create(scene, "");
    shaped->AddDeformer(blend);
    static const char* const kTargets[] = {"raised", "same"};
    for (int t = 0; t < 2; ++t)
    {
        OzmBlendShapeChannel* channel = OzmBlendShapeChannel::Create(scene, kTargets[t]);
        OzmShape* shape = OzmShape::Create(scene, kTargets[t]);
        shape->InitControlPoints(8);
        // Both targets start as copies of the base points. Only the first one then moves point 5
        // from (1, -1, 1.5) to (3, 3, 3), which gives a target with a single changed point and one
        // with none at all. The second must still come back as a channel with its full set of
        // points.
        for (int i = 0; i < 8; ++i) shape->GetControlPoints()[i] = shaped->GetControlPoints()[i];
        if (t == 0) shape->GetControlPoints()[5] = OzmVector4(3, 3, 3);
        channel->AddTargetShape(shape);
        blend->AddBlendShapeChannel(channel);
    }

    static const OzmNurbs::EType kForms[] = {OzmNurbs::ePeriodic, OzmNurbs::eClosed, OzmNurbs::eOpen};
    static const char* const kSurfaces[] = {"periodic", "closed", "open"};
    for (int f = 0; f < 3; ++f)
    {
        // One surface is made for each form in U, with V left open. The grid is 4 by 3 and the
        // order 3 by 2; different numbers for the two directions make a swap of U and V visible.
        OzmNurbs* nurbs = OzmNurbs::Create(scene, "");
        nurbs->SetOrder(3, 2);
        nurbs->InitControlPoints(4, kForms[f], 3, OzmNurbs::eOpen);
        // U runs fastest, so i % 4 and i / 4 are the column and the row. The fourth component is
        // the weight and alternates between 1 and 1.25. It has to stay away from zero, because the
        // reader leaves out a surface with a zero weight, as the "zero_weight" case below shows.
        for (int i = 0; i < nurbs->GetControlPointsCount(); ++i)
            nurbs->GetControlPoints()[i] = OzmVector4(i % 4, i / 4, 0.5 * i, 1.0 + 0.25 * (i % 2));
        for (int i = 0; i < nurbs->GetUKnotCount(); ++i) nurbs->GetUKnotVector()[i] = i;
        for (int i = 0; i < nurbs->GetVKnotCount(); ++i) nurbs->GetVKnotVector()[i] = 0.5 * i;
        // A single multiplicity is set away from its neighbours, so that a vector that is not
        // carried over differs from the one that is. The steps 5 and 7 serve the same end for the
        // two directions.
        nurbs->GetUMultiplicityVector()[1] = 2;
        nurbs->SetStep(5, 7);
        AddNode(scene, root, kSurfaces[f])->SetNodeAttribute(nurbs);
    }
    OzmPatch* patch = OzmPatch::Create(scene, "");
    // The two directions get different types, and later different closing, caps and steps, so that
    // the comparison can tell U from V. The z values are multiples of 0.1, which binary cannot
    // hold exactly, so a loss of precision on one of the two compared roads would show.
    patch->InitControlPoints(4, OzmPatch::eBSpline, 4, OzmPatch::eCardinal);
    for (int i = 0; i < 16; ++i) patch->GetControlPoints()[i] = OzmVector4(i % 4, i / 4, i * 0.1, 1.0);
    patch->SetClosed(true, false);
    patch->SetUCapped(false, true);
    patch->SetStep(3, 9);
    AddNode(scene, root, "patch")->SetNodeAttribute(patch);

    OzmNode* perspNode = AddNode(scene, root, "persp");
    OzmCamera* persp = OzmCamera::Create(scene, "");
    persp->SetFormat(OzmCamera::e128x128);
    persp->SetApertureFormat(OzmCamera::e35mmAcademy);
    SetDouble3(persp->Position, 10, 20, 30);
    SetDouble3(persp->InterestPosition, 0, 1, 0);
    // This value is shared: the camera switches use it here, and the light loop at the end of the
    // function takes its address again for the ground projection. It has to stay in scope until
    // then.
    const OzmBool on = true;
    persp->UseRealTimeDOFAndAA.Set(&on, eOzmBool);
    persp->UseAntialiasing.Set(&on, eOzmBool);
    persp->BackPlateCrop.Set(&on, eOzmBool);
    const double near = 0.5;
    persp->NearPlane.Set(&near, eOzmDouble);
    perspNode->SetNodeAttribute(persp);
    OzmNode* orthoNode = AddNode(scene, root, "ortho");
    OzmCamera* ortho = OzmCamera::Create(scene, "");
    // Enum values are first copied into an int, because Set reads through a pointer according to
    // the tag. Passing the address of something of another size would not match eOzmInt.
    const int orthogonal = OzmCamera::eOrthogonal;
    ortho->ProjectionType.Set(&orthogonal, eOzmInt);
    const double zoom = 2.5;
    ortho->OrthoZoom.Set(&zoom, eOzmDouble);
    orthoNode->SetNodeAttribute(ortho);
    OzmNode* switcherNode = AddNode(scene, root, "switcher");
    OzmCameraSwitcher* switcher = OzmCameraSwitcher::Create(scene, "");
    switcher->SetDefaultCameraIndex(2);
    switcherNode->SetNodeAttribute(switcher);

    static const char* const kLights[] = {"point", "spot", "sun"};
    static const OzmLight::EType kKinds[] = {OzmLight::ePoint, OzmLight::eSpot, OzmLight::eDirectional};
    // The first two lights name the same picture and the third another one, so the file has to
    // share a gobo between "point" and "spot". Intensities come out as 40, 80 and 120 and angles
    // as 20, 21 and 22, so that no two lights look alike.
    static const char* const kGobos[] = {"a.png", "a.png", "b.png"};
    for (int i = 0; i < 3; ++i)
    {
        OzmNode* node = AddNode(scene, root, kLights[i]);
        OzmLight* light = OzmLight::Create(scene, "");
        const int kind = kKinds[i];
        light->LightType.Set(&kind, eOzmEnum);
        SetDouble3(light->Color, 0.25 * i, 0.5, 1.0);
        const double intensity = 40.0 * (i + 1), angle = 20.0 + i;
        light->Intensity.Set(&intensity, eOzmDouble);
        light->OuterAngle.Set(&angle, eOzmDouble);
        const OzmString gobo(kGobos[i]);
        light->FileName.Set(&gobo, eOzmString);
        light->DrawGroundProjection.Set(&on, eOzmBool);
        node->SetNodeAttribute(light);
    }
}

OzmDouble3 Double3(const OzmProperty& property)
{
    OzmDouble3 value;
    property.Get(&value, eOzmDouble3);
    return value;
}

// The tolerance leaves room for values that a record keeps in single precision: 0.3 as a float is
// off by about 1e-8, well inside 1e-5. Tests that need exact values compare the doubles directly
// instead of coming through here.
void ExpectDouble3(const OzmProperty& property, double x, double y, double z)
{
    const OzmDouble3 value = Double3(property);
    EXPECT_NEAR(value[0], x, 1e-5);
    EXPECT_NEAR(value[1], y, 1e-5);
    EXPECT_NEAR(value[2], z, 1e-5);
}
}  // namespace

// The scene is read into a second World, so anything found there can only have come from the file.
// Assertions stand before each pointer or index that later lines use; plain expectations let the
// test go on and report more than one lost field.
TEST(V5RoundTrip, NodesAttributesLimitsTargetsAndUserPropertiesComeBack)
{
    TempFolder folder;
    World world;
    BuildScene(world);
    OzmStatus status;
    const std::string path = folder / "scene.ozm";
    ASSERT_TRUE(Save(world, path, status)) << status.GetErrorString();

    World other;
    OzmStatus readStatus;
    ASSERT_TRUE(Import(other, path, readStatus)) << readStatus.GetErrorString();

    // Tree: the same names under the same parents, in the same order.
    OzmNode* root = other.scene->GetRootNode();
    // Only direct children count: hips, the four markers and "ns:camera" make 6. The bones,
    // "limited" and "plain" hang deeper. A wrong count ends the test here, since the loop below
    // asks for each child by index.
    ASSERT_EQ(root->GetChildCount(), 6);
    static const char* const kTop[] = {"hips", "marker", "optical", "ik", "fk", "ns:camera"};
    for (int i = 0; i < 6; ++i) EXPECT_STREQ(root->GetChild(i)->GetName(), kTop[i]);
    OzmNode* hips = other.Node("hips");
    ExpectDouble3(hips->LclTranslation, 1.5, -2.25, 3.0);
    ExpectDouble3(hips->LclRotation, 10.0, 20.0, 30.0);
    ExpectDouble3(hips->LclScaling, 2.0, 0.5, 1.0);

    // Skeletons, each kind with its fields.
    ASSERT_NE(hips->GetSkeleton(), nullptr);
    EXPECT_EQ(hips->GetSkeleton()->GetSkeletonType(), OzmSkeleton::eRoot);
    EXPECT_DOUBLE_EQ(hips->GetSkeleton()->Size.Get(), 4.0);
    OzmNode* limb = other.Node("limb");
    ASSERT_NE(limb->GetSkeleton(), nullptr);
    EXPECT_EQ(limb->GetSkeleton()->GetSkeletonType(), OzmSkeleton::eLimb);
    EXPECT_DOUBLE_EQ(limb->GetSkeleton()->LimbLength.Get(), 7.5);
    EXPECT_DOUBLE_EQ(limb->GetSkeleton()->Size.Get(), 2.0);
    EXPECT_NEAR(limb->GetSkeleton()->GetLimbNodeColor().mBlue, 0.75, 1e-9);
    OzmNode* limbNode = other.Node("limbNode");
    ASSERT_EQ(limbNode->GetParent(), limb);
    EXPECT_EQ(limbNode->GetSkeleton()->GetSkeletonType(), OzmSkeleton::eLimbNode);
    // The expected sizes follow from 2.0 + i in BuildScene: limb 2, limbNode 3, effector 4. The
    // parent check just above proves that the chain was kept, not only the names.
    EXPECT_DOUBLE_EQ(limbNode->GetSkeleton()->Size.Get(), 3.0);
    OzmNode* effector = other.Node("effector");
    ASSERT_NE(effector->GetSkeleton(), nullptr);
    EXPECT_EQ(effector->GetSkeleton()->GetSkeletonType(), OzmSkeleton::eEffector);
    EXPECT_DOUBLE_EQ(effector->GetSkeleton()->Size.Get(), 4.0);

    // Markers: four kinds, the colour clamped, IK reach on the IK effector only.
    static const char* const kMarkers[] = {"marker", "optical", "ik", "fk"};
    static const OzmMarker::EType kTypes[] = {OzmMarker::eStandard, OzmMarker::eOptical, OzmMarker::eEffectorIK,
                                              OzmMarker::eEffectorFK};
    for (int i = 0; i < 4; ++i)
    {
        SCOPED_TRACE(kMarkers[i]);
        OzmMarker* marker = other.Node(kMarkers[i])->GetMarker();
        ASSERT_NE(marker, nullptr);
        EXPECT_EQ(marker->GetType(), kTypes[i]);
        EXPECT_EQ(marker->Look.Get(), OzmMarker::eSphere);
        EXPECT_DOUBLE_EQ(marker->Size.Get(), 12.0);
        // BuildScene asked for (2, 0.5, -1). The components above 1 and below 0 were cut to the
        // ends of the range and the middle one was left as it was, for all four kinds of marker.
        ExpectDouble3(marker->Color, 1.0, 0.5, 0.0);
    }
    OzmMarker* ik = other.Node("ik")->GetMarker();
    EXPECT_DOUBLE_EQ(ik->GetDefaultIKReachTranslation(), 25.0);
    EXPECT_DOUBLE_EQ(ik->GetDefaultIKReachRotation(), 75.0);
    // The reach must also be present as a property that can be found by its name, not only through
    // the two getters above.
    EXPECT_TRUE(ik->RootProperty.Find("IK Reach Translation").IsValid());

    // Display, culling, null size and targets.
    OzmNode* camera = other.Node("ns:camera");
    ASSERT_NE(camera, nullptr);
    EXPECT_FALSE(camera->GetVisibility());
    EXPECT_EQ(camera->GetShadingMode(), OzmNode::eWireFrame);
    EXPECT_EQ(camera->GetCullingType(), OzmNode::eCullingOnCW);
    ASSERT_NE(camera->GetNull(), nullptr);
    EXPECT_DOUBLE_EQ(camera->GetNull()->Size.Get(), 33.0);
    // Targets are compared as pointers within the scene that was read. This shows that the name in
    // the record was resolved to the node of the new scene, and the marker and "fk" differ so that
    // target and up target cannot be exchanged.
    EXPECT_EQ(camera->GetTarget(), other.Node("marker"));
    EXPECT_EQ(camera->GetTargetUp(), other.Node("fk"));
    EXPECT_DOUBLE_EQ(camera->GetPostTargetRotation()[1], 90.0);

    // Limits with pre- and post-rotation and the spheric order.
    OzmNode* limited = other.Node("limited");
    ASSERT_EQ(limited->GetParent(), camera);
    EXPECT_TRUE(limited->GetTransform().GetTranslationLimits().GetActive());
    EXPECT_TRUE(limited->GetTransform().GetTranslationLimits().GetAnyMinMaxActive());
    EXPECT_DOUBLE_EQ(limited->GetTransform().GetTranslationLimits().GetMin()[0], -1.0);
    EXPECT_TRUE(limited->GetTransform().GetRotationLimits().GetActive());
    // Scaling limits were never switched on in BuildScene. Finding them off while the other two
    // are on shows that one kind's switch does not leak into another.
    EXPECT_FALSE(limited->GetTransform().GetScalingLimits().GetActive());
    EXPECT_DOUBLE_EQ(limited->GetPreRotation(OzmNode::eSourcePivot)[2], -5.0);
    EXPECT_DOUBLE_EQ(limited->GetPostRotation(OzmNode::eSourcePivot)[1], 15.0);
    EXPECT_EQ(limited->GetRotationOrder(OzmNode::eSourcePivot), eSphericXYZ);

    // User properties: name, label, limits and value.
    OzmProperty speed = limited->RootProperty.Find("Speed (Number)");
    ASSERT_TRUE(speed.IsValid());
    EXPECT_TRUE(speed.GetFlag(OzmPropertyFlags::eUserDefined));
    EXPECT_STREQ(speed.GetLabel(false).Buffer(), "How fast");
    EXPECT_DOUBLE_EQ(speed.GetMinLimit(), -2.0);
    EXPECT_DOUBLE_EQ(speed.GetMaxLimit(), 8.0);
    double speedValue = 0;
    speed.Get(&speedValue, eOzmDouble);
    EXPECT_DOUBLE_EQ(speedValue, 0.75);
    OzmProperty dir = limited->RootProperty.Find("Dir");
    ASSERT_TRUE(dir.IsValid());
    ExpectDouble3(dir, 0.0, 1.0, -0.5);

    // A node without attribute comes back with a plain null.
    OzmNode* plain = other.Node("plain");
    ASSERT_NE(plain->GetNull(), nullptr);
    EXPECT_DOUBLE_EQ(plain->GetNull()->Size.Get(), 100.0);
}

TEST(V5Writer, WriteFailuresAndEarlierWarnings)
{
    World world;
    OzmStatus status;
    // One writer and one status go through the whole test, so each expected text replaces the one
    // before. The order matters: a null document is reported first although no file is open
    // either, then a valid scene without a file, then a close without a file.
    OzmWriterOzm5 writer(*world.manager, nullptr, 0, status);
    EXPECT_FALSE(writer.Write(nullptr));
    EXPECT_STREQ(status.GetErrorString(), "Invalid document handle");
    EXPECT_FALSE(writer.Write(world.scene));
    EXPECT_STREQ(status.GetErrorString(), "File not created");
    EXPECT_FALSE(writer.FileClose());
    EXPECT_STREQ(status.GetErrorString(), "File not opened");

    // A warning left before the write is not turned into a write failure.
    // The status still holds it at the close, where the codec commits no
    // file with an error pending: the close says so, as every native
    // writer's does.
    TempFolder folder;
    BuildScene(world);
    const std::string warned = folder / "warned.ozm";
    ASSERT_TRUE(writer.FileCreate(warned.c_str()));
    // The warning is set after FileCreate and before Write, so creating the file cannot have
    // removed it. Write then returns true and leaves the text untouched, while FileClose returns
    // false and no file stays on disk under that name.
    status.SetCode(OzmStatus::eFailure, "an earlier warning");
    EXPECT_TRUE(writer.Write(world.scene));
    EXPECT_STREQ(status.GetErrorString(), "an earlier warning");
    EXPECT_FALSE(writer.FileClose());
    EXPECT_FALSE(std::filesystem::exists(warned));
}

// The export version "OZM53_PW55" prepares the scene for the write: every
// node gets transform curve nodes in the current take, a NURBS surface is
// written as NURBS. The write gives all of
// it back; other version names prepare nothing.
struct PreparedScene
{
    // Each of the three nodes stands for one thing the preparation has to treat: "still" has no
    // curve nodes, "moving" already owns one on its translation, and "sheet" carries a NURBS
    // surface of the newer class. The stack and layer come first, because curve nodes are asked
    // for by layer.
    explicit PreparedScene(World& world)
    {
        OzmScene* scene = world.scene;
        OzmAnimStack* stack = OzmAnimStack::Create(scene, "Take 001");
        layer = OzmAnimLayer::Create(scene, "Base");
        stack->AddMember(layer);
        OzmNode* root = scene->GetRootNode();
        still = AddNode(scene, root, "still");
        moving = AddNode(scene, root, "moving");
        // With true as the second argument GetCurveNode makes the node if there is none. The
        // pointer is kept so that later checks can tell the original curve node from a replacement
        // that merely looks the same.
        movingCurves = moving->LclTranslation.GetCurveNode(layer, true);
        sheet = AddNode(scene, root, "sheet");
        surface = OzmNurbsSurface::Create(scene, "");
        surface->SetOrder(2, 2);
        surface->InitControlPoints(2, OzmNurbsSurface::eOpen, 2, OzmNurbsSurface::eOpen);
        // Two points and order 2 in each direction need four knots, here 0, 0, 1, 1. The same loop
        // sets the four corners of the unit square with weight 1: i = 2 gives (0, 1, 0).
        for (int i = 0; i < 4; ++i)
        {
            surface->GetUKnotVector()[i] = i < 2 ? 0.0 : 1.0;
            surface->GetVKnotVector()[i] = i < 2 ? 0.0 : 1.0;
            surface->SetControlPointAt(OzmVector4(i % 2, i / 2, 0, 1), i);
        }
        sheet->SetNodeAttribute(surface);
    }
    // The scene as it was before the preparation.
    void ExpectAsBuilt(World& world) const
    {
        for (OzmProperty* property : {&still->LclTranslation, &still->LclRotation, &still->LclScaling})
        {
            EXPECT_EQ(property->GetCurveNode(layer, false), nullptr);
            EXPECT_FALSE(property->GetFlag(OzmPropertyFlags::eAnimated));
        }
        EXPECT_EQ(moving->LclTranslation.GetCurveNode(layer, false), movingCurves);
        EXPECT_EQ(moving->LclRotation.GetCurveNode(layer, false), nullptr);
        EXPECT_EQ(sheet->GetNodeAttribute(), surface);
        EXPECT_EQ(sheet->GetNodeAttributeCount(), 1);
        EXPECT_EQ(world.scene->GetSrcObjectCount(OzmCriteria::ObjectType(OzmNurbs::ClassId)), 0);
    }

    // The pointers lead to objects created in the scene of the World given to the constructor. A
    // PreparedScene must not be used after that World is gone, which is why the tests declare the
    // World first.
    OzmAnimLayer* layer;
    OzmNode* still;
    OzmNode* moving;
    OzmAnimCurveNode* movingCurves;
    OzmNode* sheet;
    OzmNurbsSurface* surface;
};

TEST(V5Writer, PreparedExportVersionIsGivenBack)
{
    World world;
    PreparedScene built(world);
    OzmStatus status;
    OzmWriterOzm5 writer(*world.manager, nullptr, 0, status);
    ASSERT_STREQ(OzmWriterOzm5::kPreparedVersion, "OZM53_PW55");
    writer.SetFileExportVersion("OZM53_PW55");
    // False is the expected result here even though the preparation takes place, as the curve
    // nodes checked next prove. The result of this call therefore does not tell whether anything
    // was done; PostprocessScene does, with true after a preparation and false when there was
    // none.
    EXPECT_FALSE(writer.PreprocessScene(*world.scene));
    for (OzmProperty* property : {&built.still->LclTranslation, &built.still->LclRotation, &built.still->LclScaling})
        EXPECT_NE(property->GetCurveNode(built.layer, false), nullptr);
    // A property that already had a curve node keeps it. Replacing it would lose the pointer that
    // ExpectAsBuilt compares afterwards.
    EXPECT_EQ(built.moving->LclTranslation.GetCurveNode(built.layer, false), built.movingCurves);
    ASSERT_NE(built.sheet->GetNurbs(), nullptr);
    EXPECT_TRUE(writer.PostprocessScene(*world.scene));
    built.ExpectAsBuilt(world);

    // Through the write: the file holds the surface as NURBS, the scene is
    // as it was.
    TempFolder folder;
    const std::string path = folder / "prepared.ozm";
    // The same writer is used again with its export version still set. This time Write has to do
    // both steps itself, the preparation and the giving back, with no explicit calls around it.
    ASSERT_TRUE(writer.FileCreate(path.c_str()));
    ASSERT_TRUE(writer.Write(world.scene)) << status.GetErrorString();
    ASSERT_TRUE(writer.FileClose());
    built.ExpectAsBuilt(world);
    World other;
    ASSERT_TRUE(Import(other, path, status)) << status.GetErrorString();
    ASSERT_NE(other.Node("sheet"), nullptr);
    ASSERT_NE(other.Node("sheet")->GetNurbs(), nullptr);
    // The four corners of the sheet are the whole 2 by 2 grid. The reader gives the older NURBS
    // class for them, while the scene that was written still holds its own surface.
    EXPECT_EQ(other.Node("sheet")->GetNurbs()->GetControlPointsCount(), 4);

    // The version name has to match exactly; the lower-case spelling of the right name prepares
    // nothing either. The same writer is used throughout, so a leftover from the earlier
    // preparation would show in ExpectAsBuilt.
    for (const char* name : {"", "OZM201200", "ozm53_pw55"})
    {
        SCOPED_TRACE(name);
        writer.SetFileExportVersion(name);
        EXPECT_FALSE(writer.PreprocessScene(*world.scene));
        built.ExpectAsBuilt(world);
        EXPECT_FALSE(writer.PostprocessScene(*world.scene));
    }
}

// A write that fails on the way keeps the codec's own text (not "Out of
// disk space"), and the scene comes back as it was: names marked apart for
// the file, and what the prepared export version made for it.
TEST(V5Writer, AFailedWriteKeepsItsTextAndGivesTheSceneBack)
{
    World world;
    PreparedScene built(world);
    OzmNode* root = world.scene->GetRootNode();
    // Two siblings with one name force the writer to mark them apart in the file. The names at the
    // end of the test show that the marks were taken off again although the write broke down
    // halfway.
    OzmNode* twins[] = {AddNode(world.scene, root, "twin"), AddNode(world.scene, root, "twin")};
    OzmStatus status;
    // A complete write into memory comes first, only to learn how long the file is. It sits in its
    // own block, so that writer is destroyed before the second one starts on the same scene.
    OzmTestMemoryStream whole;
    {
        OzmWriterOzm5 writer(*world.manager, nullptr, 0, status);
        ASSERT_TRUE(writer.FileCreate(&whole, nullptr));
        ASSERT_TRUE(writer.Write(world.scene)) << status.GetErrorString();
        ASSERT_TRUE(writer.FileClose());
    }
    // Room for the header, not for the records.
    OzmTestMemoryStream cut("", whole.data.size() / 2);
    OzmWriterOzm5 writer(*world.manager, nullptr, 0, status);
    writer.SetFileExportVersion(OzmWriterOzm5::kPreparedVersion);
    ASSERT_TRUE(writer.FileCreate(&cut, nullptr)) << status.GetErrorString();
    EXPECT_FALSE(writer.Write(world.scene));
    EXPECT_TRUE(status.Error());
    // rfind with position 0 can match only at the start, so this asks whether the text begins with
    // "Write error". The rest of the message may vary. The same idiom is used for the other status
    // texts that are compared by their start.
    EXPECT_EQ(std::string(status.GetErrorString()).rfind("Write error", 0), 0u) << status.GetErrorString();
    // The result of the close is not checked, because the write has already failed. What counts is
    // the state of the scene after it.
    writer.FileClose();
    EXPECT_STREQ(twins[0]->GetName(), "twin");
    EXPECT_STREQ(twins[1]->GetName(), "twin");
    built.ExpectAsBuilt(world);
}

// The embedded road (a pose's scene in a file below 7300) switches the
// model options off for the scene it carries and gives every one back, and
// the codec's layout flag, on each way out: after a write, a read, and a
// read that fails on a cycle.
TEST(V5Embedded, OptionsAndLayoutComeBackOnEveryExit)
{
    static const char* const kImport[] = {
        "Import|AdvOptGrp|FileFormat|Ozm|Model",     "Import|AdvOptGrp|FileFormat|Ozm|Material",
        "Import|AdvOptGrp|FileFormat|Ozm|Texture",   "Import|AdvOptGrp|FileFormat|Ozm|Shape",
        "Import|AdvOptGrp|FileFormat|Ozm|Gobo",      "Import|AdvOptGrp|FileFormat|Ozm|Pivot",
        "Import|AdvOptGrp|FileFormat|Ozm|Animation", "Import|AdvOptGrp|FileFormat|Ozm|Global_Settings"};
    static const char* const kExport[] = {"Export|AdvOptGrp|Ozm|Model",     "Export|AdvOptGrp|Ozm|Material",
                                          "Export|AdvOptGrp|Ozm|Texture",   "Export|AdvOptGrp|Ozm|Shape",
                                          "Export|AdvOptGrp|Ozm|Gobo",      "Export|AdvOptGrp|Ozm|Pivot",
                                          "Export|AdvOptGrp|Ozm|Animation", "Export|AdvOptGrp|Ozm|Global_Settings",
                                          "Export|AdvOptGrp|Ozm|EMBEDDED"};
    World world;
    BuildScene(world);
    OzmIOSettings* settings = OzmIOSettings::Create(world.manager, "settings");
    // Alternating values: each must come back as it was, not as a default.
    auto set = [&](const char* const* paths, int count) {
        for (int i = 0; i < count; ++i) settings->SetBoolProp(paths[i], i % 2 == 0);
    };
    // The default handed to GetBoolProp is the opposite of the expected value. For i = 0 true is
    // expected and false is the default, so an option that had disappeared from the settings would
    // fail instead of passing by chance.
    auto expectKept = [&](const char* const* paths, int count) {
        for (int i = 0; i < count; ++i) EXPECT_EQ(settings->GetBoolProp(paths[i], i % 2 != 0), i % 2 == 0) << paths[i];
    };
    set(kImport, 8);
    set(kExport, 9);

    // The pose scene's block, written by the road, then a block with a cycle.
    OzmStatus status;
    OzmTestMemoryStream file;
    {
        OzmIO io(OzmIO::BinaryNormal, status);
        // The codec is put into version-7 mode before the project is created. The embedded write
        // needs the older layout for its own block and has to switch it back, which IsLegacyLayout
        // checks right after the block is closed.
        io.SetVersion7Mode(true);
        OzmIOFileHeaderInfo info;
        info.mFileVersion = 7100;
        ASSERT_TRUE(io.CreateProjectOnStream(&file, nullptr, nullptr, true, false, &info));
        io.BeginFieldWrite("PoseScene");
        io.BeginBlockWrite();
        EXPECT_TRUE(OzmWriteEmbeddedPoseScene(io, *world.manager, settings, *world.scene, status))
            << status.GetErrorString();
        io.EndBlockWrite();
        io.EndFieldWrite();
        EXPECT_FALSE(io.IsLegacyLayout());
        io.BeginFieldWrite("PoseScene");
        io.BeginBlockWrite();
        // The two letters are the model and its child: "ab" writes Model::a with the child
        // Model::b, "ba" writes Model::b with the child Model::a. Together they close a circle,
        // and the records are otherwise ordinary nulls.
        for (const char* pair : {"ab", "ba"})
        {
            io.BeginFieldWrite("Model");
            io.WriteValueString(pair[0] == 'a' ? "Model::a" : "Model::b");
            io.BeginBlockWrite();
            io.WriteFieldString("Type", "Null");
            io.WriteFieldString("Children", pair[1] == 'a' ? "Model::a" : "Model::b");
            io.EndBlockWrite();
            io.EndFieldWrite();
        }
        io.EndBlockWrite();
        io.EndFieldWrite();
        ASSERT_TRUE(io.CloseProject()) << status.GetErrorString();
    }
    expectKept(kExport, 9);

    // Reading starts from the bytes of the finished stream. The writing codec was destroyed at the
    // end of the block above, so both PoseScene fields are complete by now.
    OzmTestMemoryStream in(file.data);
    OzmIO io(OzmIO::BinaryNormal, status);
    io.SetVersion7Mode(true);
    ASSERT_TRUE(io.OpenProjectOnStream(&in, nullptr, nullptr, false, false)) << status.GetErrorString();
    ASSERT_TRUE(io.SelectMainSection());
    // The order of the values follows the order in which the two PoseScene fields were written:
    // first the real scene, then the circle. Fields of one name are read one after the other, so
    // turning the list around would expect the wrong result from each.
    for (const bool good : {true, false})
    {
        SCOPED_TRACE(good ? "scene" : "cycle");
        ASSERT_TRUE(io.BeginFieldRead("PoseScene"));
        ASSERT_TRUE(io.BeginBlockRead());
        World other;
        EXPECT_EQ(OzmReadEmbeddedPoseScene(io, *world.manager, settings, other.scene, status), good);
        if (good)
        {
            ASSERT_NE(other.Node("hips"), nullptr);
            ExpectDouble3(other.Node("hips")->LclTranslation, 1.5, -2.25, 3.0);
        }
        // Block and field are closed by the caller in both cases, also after the failed read. The
        // layout flag and the options are checked for both, since the failing road leaves the
        // function by another exit.
        io.EndBlockRead();
        io.EndFieldRead();
        EXPECT_FALSE(io.IsLegacyLayout());
        expectKept(kImport, 8);
    }
}

// Hand-written files: a file of each layout the reader takes, and the trees
// it refuses.
struct FixtureCase
{
    // The name becomes the last part of the test's name, so it has to be unique in the list and
    // made of letters, digits and underscores only.
    const char* name;
    const char* file;
    // Goes straight into the RelaxedOzmCheck option. A file that appears twice in the list, once
    // with each value, shows that the relaxed check makes no difference to its refusal.
    bool relaxed;
    bool reads;
    const char* error;  // the status text of a refused file
};

class V5Fixtures : public testing::TestWithParam<FixtureCase>
{};

// A refused file must give a status text that begins with the expected one. An accepted file only
// has to bring at least one node under the root; what the nodes hold is left to the separate tests
// for those files.
TEST_P(V5Fixtures, ReadOrRefused)
{
    const FixtureCase& c = GetParam();
    World world;
    OzmIOSettings* settings = OzmIOSettings::Create(world.manager, "settings");
    settings->SetBoolProp("Import|AdvOptGrp|FileFormat|Ozm|RelaxedOzmCheck", c.relaxed);
    OzmStatus status;
    const bool read = Import(world, kDataDir + c.file, status, settings);
    EXPECT_EQ(read, c.reads) << status.GetErrorString();
    if (!c.reads)
        EXPECT_EQ(std::string(status.GetErrorString()).rfind(c.error, 0), 0u) << status.GetErrorString();
    else
        EXPECT_GT(world.scene->GetRootNode()->GetChildCount(), 0);
}

// Circles are refused in both layouts, strict and relaxed, and so is a file without models. The
// accepted ones cover the legacy layout for both versions and the objects layout of 5.8.
INSTANTIATE_TEST_SUITE_P(
    Files, V5Fixtures,
    testing::Values(FixtureCase{"legacy_50", "legacy_5000.ozm", false, true, ""},
                    FixtureCase{"legacy_58", "legacy_5800.ozm", false, true, ""},
                    FixtureCase{"self_child", "self_child.ozm", false, false, "Malformed scene graph"},
                    FixtureCase{"self_child_relaxed", "self_child.ozm", true, false, "Malformed scene graph"},
                    FixtureCase{"two_node_cycle", "cycle.ozm", false, false, "Malformed scene graph"},
                    FixtureCase{"two_node_cycle_relaxed", "cycle.ozm", true, false, "Malformed scene graph"},
                    FixtureCase{"no_models", "no_models.ozm", false, false, "Malformed scene graph"},
                    FixtureCase{"objects_58", "objects_5800.ozm", false, true, ""},
                    FixtureCase{"objects_58_cycle", "cycle_5800.ozm", false, false, "Malformed scene graph"},
                    FixtureCase{"objects_58_cycle_relaxed", "cycle_5800.ozm", true, false, "Malformed scene graph"}),
    [](const testing::TestParamInfo<FixtureCase>& param) { return std::string(param.param.name); });

TEST(V5Fixtures, LegacyFileFieldsMapOntoTheNodes)
{
    World world;
    OzmStatus status;
    ASSERT_TRUE(Import(world, kDataDir + "legacy_5000.ozm", status)) << status.GetErrorString();
    OzmNode* arm = world.Node("arm");
    OzmNode* hand = world.Node("hand");
    ASSERT_TRUE(arm && hand);
    EXPECT_EQ(hand->GetParent(), arm);
    // Nodes of this layout are marked as loaded from a file. The test for the objects layout
    // expects the opposite for its nodes, so the mark depends on the road the reader took and not
    // only on the fact of reading.
    EXPECT_TRUE(arm->GetLoadedFromFile());
    // "true" in any case hides; culling and shading by their words.
    EXPECT_FALSE(arm->GetVisibility());
    EXPECT_EQ(arm->GetShadingMode(), OzmNode::eFlatShading);
    EXPECT_EQ(arm->GetCullingType(), OzmNode::eCullingOnCCW);
    ExpectDouble3(arm->LclTranslation, 1, 2, 3);
    // "TXDefault" sets the translation minimum and maximum; "TXMin" is not read.
    EXPECT_DOUBLE_EQ(hand->GetTransform().GetTranslationLimits().GetMin()[0], 5.0);
    EXPECT_DOUBLE_EQ(hand->GetTransform().GetTranslationLimits().GetMax()[0], 5.0);
    // An old bone record keeps its size at the top, in hundredths.
    ASSERT_NE(hand->GetSkeleton(), nullptr);
    EXPECT_DOUBLE_EQ(hand->GetSkeleton()->Size.Get(), 50.0);
    // User properties: a "Number" gets its suffix back, a "Vector" keeps its
    // name, a colour is clamped, an unknown type makes nothing.
    EXPECT_TRUE(arm->RootProperty.Find("Speed (Number)").IsValid());
    EXPECT_TRUE(arm->RootProperty.Find("Dir").IsValid());
    OzmProperty tint = arm->RootProperty.Find("Tint (Color)");
    ASSERT_TRUE(tint.IsValid());
    ExpectDouble3(tint, 1.0, 0.5, 0.0);
    EXPECT_FALSE(arm->RootProperty.Find("Odd (Nonsense)").IsValid());
    // A record without "Type" holds a mesh, here an empty one.
    OzmNode* body = world.Node("body");
    ASSERT_NE(body, nullptr);
    ASSERT_NE(body->GetMesh(), nullptr);
    // The mesh exists but has no points. Code that walks over such a mesh has to cope with a count
    // of 0.
    EXPECT_EQ(body->GetMesh()->GetControlPointsCount(), 0);
}

// A protected file needs its password: without it the read is refused and
// the document is emptied; asking for the options leaves the file's bytes
// as they were.
TEST(V5Reader, PasswordAndReadOptions)
{
    TempFolder folder;
    World world;
    BuildScene(world);
    OzmIOSettings* out = OzmIOSettings::Create(world.manager, "out");
    // Protection takes two settings, the switch and the password itself, and both are set before
    // the save. On the reading side only the password is given.
    out->SetBoolProp("Export|AdvOptGrp|Ozm|Password_Enable", true);
    out->SetStringProp("Export|AdvOptGrp|Ozm|Password", OzmString("secret"));
    OzmStatus status;
    const std::string path = folder / "locked.ozm";
    ASSERT_TRUE(Save(world, path, status, out)) << status.GetErrorString();
    const std::string bytes = ReadBytes(path);

    for (const char* password : {"", "wrong", "secret"})
    {
        SCOPED_TRACE(password);
        World other;
        // This node is in the scene before the read. After each attempt it must be gone, also
        // after a refused one, which proves that the document is emptied before the password
        // decides.
        AddNode(other.scene, other.scene->GetRootNode(), "before");
        OzmIOSettings* in = OzmIOSettings::Create(other.manager, "in");
        in->SetStringProp("Import|AdvOptGrp|FileFormat|Ozm|Password", OzmString(password));
        OzmStatus readStatus;
        // The reader is driven directly instead of through Import, because the options have to be
        // asked for between opening the file and reading it. The settings are attached before the
        // file is opened.
        OzmReaderOzm5 reader(*other.manager, nullptr, 0, readStatus);
        reader.SetIOSettings(in);
        ASSERT_TRUE(reader.FileOpen(path.c_str()));
        // Asking for the options succeeds whatever password was given. Only Read tells the right
        // one from the others, as the comparison below expects.
        EXPECT_TRUE(reader.GetReadOptions(true));
        const bool read = reader.Read(other.scene);
        reader.FileClose();
        EXPECT_EQ(read, std::strcmp(password, "secret") == 0);
        EXPECT_EQ(other.Node("before"), nullptr);
        if (read)
        {
            EXPECT_NE(other.Node("limited"), nullptr);
        }
        else
        {
            EXPECT_STREQ(readStatus.GetErrorString(), "Wrong password");
        }
    }
    // The bytes were taken before the first attempt and are compared after the last, so none of
    // the three openings may have written to the file.
    EXPECT_EQ(ReadBytes(path), bytes);
}

// A file cut anywhere opens or fails with a message, never crashes.
TEST(V5Reader, TruncatedFilesFailCleanly)
{
    TempFolder folder;
    World world;
    BuildScene(world);
    OzmStatus status;
    const std::string path = folder / "whole.ozm";
    ASSERT_TRUE(Save(world, path, status)) << status.GetErrorString();
    const std::string bytes = ReadBytes(path);
    const std::string cut = folder / "cut.ozm";
    // The step grows with the length: 0 to 7 one by one, then 9, 11, 13, 15, 18 and so on by about
    // a seventh. The header is cut at nearly each byte while the number of reads stays small for a
    // long file.
    for (size_t length = 0; length < bytes.size(); length += 1 + length / 7)
    {
        WriteBytes(cut, bytes.substr(0, length));
        World other;
        OzmStatus readStatus;
        // A cut file may still read, for example when only its end is lost, so success is not held
        // against it. The rule is the other way round: a read that returns false must leave an
        // error in the status.
        const bool read = Import(other, cut, readStatus);
        if (!read)
        {
            EXPECT_TRUE(readStatus.Error()) << length;
        }
    }
}

// The 5.8 layout: objects of the types "Definitions" lists, linked by
// their connections; "Model::Scene" is the root.
TEST(V5Fixtures, ObjectsLayoutConnectsItsModels)
{
    World world;
    OzmStatus status;
    ASSERT_TRUE(Import(world, kDataDir + "objects_5800.ozm", status)) << status.GetErrorString();
    OzmNode* root = world.scene->GetRootNode();
    // The count is asserted first because the children are then taken by index. "Knee" hangs under
    // "Hips" and so does not count among the two.
    ASSERT_EQ(root->GetChildCount(), 2);
    OzmNode* hips = root->GetChild(0);
    EXPECT_STREQ(hips->GetName(), "Hips");
    EXPECT_STREQ(root->GetChild(1)->GetName(), "Loose");
    ASSERT_EQ(hips->GetChildCount(), 1);
    EXPECT_STREQ(hips->GetChild(0)->GetName(), "Knee");
    ExpectDouble3(hips->LclTranslation, 4, 5, 6);
    ASSERT_NE(hips->GetSkeleton(), nullptr);
    EXPECT_DOUBLE_EQ(hips->GetSkeleton()->Size.Get(), 99.0);
    // In the objects layout nodes do not carry the mark of being loaded from a file, unlike the
    // nodes of the legacy layout.
    EXPECT_FALSE(hips->GetLoadedFromFile());
}

// Numbers of a text file read alike under a decimal-comma locale, which
// the read leaves as it was.
TEST(V5Fixtures, NumbersIgnoreTheProcessLocaleWhichStaysAsItWas)
{
    // The scope object switches the process to a locale with a decimal comma for the rest of the
    // test. Where no such locale is installed the test is skipped, because it would pass without
    // having shown anything.
    OzmCommaLocaleScope comma;
    if (!comma.Available()) GTEST_SKIP() << "no locale with a decimal comma installed";
    World world;
    OzmStatus status;
    ASSERT_TRUE(Import(world, kDataDir + "legacy_5000.ozm", status)) << status.GetErrorString();
    // After the import the process must still be in the comma locale, so the reader may not leave
    // a locale of its own behind. A number parser that follows the locale would stop at a decimal
    // point, which the size checked next would reveal.
    EXPECT_EQ(std::string(std::setlocale(LC_NUMERIC, nullptr)), comma.Name());
    EXPECT_DOUBLE_EQ(world.Node("hand")->GetSkeleton()->Size.Get(), 50.0);
}

// Two records of one name make two nodes; names resolve to the first.
// Unknown words fall back to their defaults, unknown kinds make no
// attribute, unresolved names stay unresolved.
TEST(V5Fixtures, RepeatedNamesAndUnknownWords)
{
    World world;
    OzmStatus status;
    ASSERT_TRUE(Import(world, kDataDir + "duplicates_5000.ozm", status)) << status.GetErrorString();
    OzmNode* root = world.scene->GetRootNode();
    ASSERT_EQ(root->GetChildCount(), 3);
    OzmNode* first = root->GetChild(0);
    OzmNode* second = root->GetChild(1);
    OzmNode* other = root->GetChild(2);
    EXPECT_STREQ(first->GetName(), "twin");
    EXPECT_STREQ(second->GetName(), "twin");
    EXPECT_STREQ(other->GetName(), "other");
    ASSERT_NE(first->GetNull(), nullptr);
    ASSERT_NE(second->GetMarker(), nullptr);
    ASSERT_EQ(first->GetChildCount(), 1);
    OzmNode* kid = first->GetChild(0);
    // The child belongs to the first record of the repeated name, and the second twin stays empty.
    // The two are told apart by their attributes: the first carries a null, the second a marker.
    EXPECT_EQ(second->GetChildCount(), 0);
    ASSERT_NE(kid->GetOpticalReference(), nullptr);
    EXPECT_EQ(kid->GetNodeAttribute()->GetAttributeType(), OzmNodeAttribute::eOpticalReference);
    EXPECT_EQ(kid->GetTarget(), other);
    // The up target names nothing in the file and stays null, while the ordinary target next to it
    // resolves. One bad name does not take the other with it.
    EXPECT_EQ(kid->GetTargetUp(), nullptr);
    EXPECT_FALSE(other->GetVisibility());
    EXPECT_EQ(other->GetShadingMode(), OzmNode::eHardShading);
    EXPECT_EQ(other->GetCullingType(), OzmNode::eCullingOff);
    ASSERT_NE(other->GetSkeleton(), nullptr);
    EXPECT_EQ(other->GetSkeleton()->GetSkeletonType(), OzmSkeleton::eEffector);
}

// Version-5 files keep spot angles only in "HotSpot"/"Cone angle", have no
// character versions and link constrained objects the older way round: the
// repairs after a read take all three over, whatever the scene already holds.
TEST(V5Repairs, OlderSceneRepairsUseTheVersion5Rules)
{
    World world;
    OzmLight* light = OzmLight::Create(world.scene, "spot");
    const double own = 5.0;
    // The light gets an inner angle of its own first, so that the test can show which value wins.
    // After the repair it is 30 from "HotSpot" and not 5.
    light->InnerAngle.Set(&own, eOzmDouble);
    OzmProperty hotSpot = OzmProperty::Create(light->RootProperty, OzmDoubleDT, "HotSpot", "");
    const double thirty = 30.0;
    hotSpot.Set(&thirty, eOzmDouble);

    OzmCharacter* character = OzmCharacter::Create(world.scene, "Hero");
    OzmProperty roll = character->RootProperty.Find("LeftLegRoll");
    ASSERT_TRUE(roll.IsValid());
    // The roll is set to 30 and has to read 70 after the repair. The value is converted, not
    // merely kept, so running the same rule where it does not belong would change a correct scene.
    roll.Set(&thirty, eOzmDouble);

    OzmNode* target = AddNode(world.scene, world.scene->GetRootNode(), "target");
    auto* position = OzmConstraintPosition::Create(world.scene, "Position");
    OzmProperty constrained = position->RootProperty.Find("Constrained Object");
    ASSERT_TRUE(constrained.IsValid());
    // The link is made the older way round, with the target as the destination of the property.
    // After the repair GetConstrainedObject finds the target and the destination count is 0, so
    // the link was turned and not doubled.
    ASSERT_TRUE(constrained.ConnectDstObject(target));

    // FinishScene is called on a scene built in memory, with no file involved. The objects it
    // mends therefore have to be complete before this line: property values set and connections
    // made.
    OzmReaderOzm5::FinishScene(*world.scene, true);
    EXPECT_EQ(light->InnerAngle.Get(), 30.0);
    double rollValue = 0.0;
    ASSERT_TRUE(roll.Get(&rollValue, eOzmDouble));
    EXPECT_EQ(rollValue, 70.0);
    EXPECT_EQ(character->GetVersion(), OzmCharacter::kInitialVersion);
    EXPECT_EQ(position->GetConstrainedObject(), target);
    EXPECT_EQ(constrained.GetDstObjectCount(), 0);
}

// A file of the writer's own ends with a summary section: the options are
// known without loading the scene, and the scene information (with its
// thumbnail) comes back from the summary and from the scene itself. Only an
// exact template mark after the name space makes a template.
TEST(V5Summary, OptionsAndSceneInfoComeFromTheSummary)
{
    struct Case
    {
        const char* mark;
        bool isTemplate;
    };
    // The three marks cover the bare text, the text after a name space, and the text with one
    // letter too many. Only the first two make a template, so the comparison is for the whole name
    // after the colon and not for its start.
    for (const Case c : {Case{"ns:~ozmexport~", true}, Case{"~ozmexport~", true}, Case{"~ozmexport~x", false}})
    {
        SCOPED_TRACE(c.mark);
        TempFolder folder;
        World world;
        BuildScene(world);
        AddNode(world.scene, world.scene->GetRootNode(), c.mark);
        OzmDocumentInfo* info = OzmDocumentInfo::Create(world.manager, "");
        info->mTitle = "Title";
        info->mAuthor = "Author";
        OzmThumbnail* thumbnail = OzmThumbnail::Create(world.manager, "");
        thumbnail->SetSize(OzmThumbnail::e64x64);
        ASSERT_NE(thumbnail->GetImageData(), nullptr);
        // The cast wraps at 256: byte 36 is 252 and byte 37 is 259 - 256 = 3. The pattern varies
        // from byte to byte, so shifted or missing pixels would be found by the comparison of the
        // whole image.
        for (int i = 0; i < thumbnail->GetSizeInBytes(); ++i) thumbnail->GetImageData()[i] = (unsigned char)(i * 7);
        info->SetSceneThumbnail(thumbnail);
        world.scene->SetDocumentInfo(info);
        // Counted after the mark node was added and before the save, so it is the number that the
        // summary in the file has to give back as Model_Count.
        const int models = world.scene->GetRootNode()->GetChildCount(true);
        OzmStatus status;
        const std::string path = folder / "summary.ozm";
        ASSERT_TRUE(Save(world, path, status)) << status.GetErrorString();
        const std::string bytes = ReadBytes(path);

        World other;
        OzmIOSettings* in = OzmIOSettings::Create(other.manager, "in");
        OzmStatus readStatus;
        OzmReaderOzm5 reader(*other.manager, nullptr, 0, readStatus);
        reader.SetIOSettings(in);
        ASSERT_TRUE(reader.FileOpen(path.c_str()));
        // Found without parsing the scene.
        ASSERT_TRUE(reader.GetReadOptions(false));
        // The default is the opposite of the expected value, as it is for the password switch on
        // the next line. An option that the summary did not set would therefore fail the test.
        EXPECT_EQ(in->GetBoolProp("Import|AdvOptGrp|FileFormat|Ozm|Template", !c.isTemplate), c.isTemplate);
        EXPECT_FALSE(in->GetBoolProp("Import|AdvOptGrp|FileFormat|Ozm|Password_Enable", true));
        EXPECT_EQ(in->GetIntProp("Import|AdvOptGrp|FileFormat|Ozm|Model_Count", 0), models);
        // The scene information is already there before Read is called, so at this point it can
        // only come from the summary. The checks after Read then look at the copy in the scene.
        ASSERT_NE(reader.GetSceneInfo(), nullptr);
        EXPECT_STREQ(reader.GetSceneInfo()->mTitle.Buffer(), "Title");
        ASSERT_TRUE(reader.Read(other.scene)) << readStatus.GetErrorString();
        reader.FileClose();
        const OzmDocumentInfo* back = other.scene->GetDocumentInfo();
        ASSERT_NE(back, nullptr);
        EXPECT_STREQ(back->mAuthor.Buffer(), "Author");
        const OzmThumbnail* pixels = back->GetSceneThumbnail();
        ASSERT_NE(pixels, nullptr);
        ASSERT_EQ(pixels->GetSizeInBytes(), thumbnail->GetSizeInBytes());
        EXPECT_EQ(std::memcmp(pixels->GetImageData(), thumbnail->GetImageData(), size_t(pixels->GetSizeInBytes())), 0);
        // Looking up the options and reading the scene must leave the file as it was saved, byte
        // for byte.
        EXPECT_EQ(ReadBytes(path), bytes);
    }
}

// Files of other writers have no summary: the options come from the main
// section when asked to parse, and not at all otherwise (the model count
// is of the top-level models, which the 5.8 layout keeps in its objects).
TEST(V5Summary, FilesWithoutSummaryAreScanned)
{
    for (const char* file : {"legacy_5000.ozm", "legacy_5800.ozm"})
    {
        SCOPED_TRACE(file);
        World world;
        OzmIOSettings* in = OzmIOSettings::Create(world.manager, "in");
        OzmStatus status;
        OzmReaderOzm5 reader(*world.manager, nullptr, 0, status);
        reader.SetIOSettings(in);
        ASSERT_TRUE(reader.FileOpen((kDataDir + file).c_str()));
        // Without parsing there is nothing to find in these files and the answer is false. The
        // same reader is then asked again with parsing allowed, so the first refusal may not spoil
        // the second request.
        EXPECT_FALSE(reader.GetReadOptions(false));
        EXPECT_TRUE(reader.GetReadOptions(true));
        EXPECT_GT(in->GetIntProp("Import|AdvOptGrp|FileFormat|Ozm|Model_Count", 0), 0);
        EXPECT_EQ(reader.GetSceneInfo(), nullptr);
        // The scan for the options has already gone through the main section. Read must still work
        // on the same open file, which means that the scan has to leave the codec where a read can
        // start.
        EXPECT_TRUE(reader.Read(world.scene)) << status.GetErrorString();
        reader.FileClose();
    }
}

// The scene-wide settings travel with the scene: ambient light, fog (whose
// alpha these files keep at 1), time mode, time markers with the current one.
TEST(V5GlobalSettings, EnvironmentAndTimeSettingsComeBack)
{
    TempFolder folder;
    World world;
    BuildScene(world);
    OzmGlobalSettings& global = *world.scene->GetGlobalSettings();
    global.SetAmbientColor(OzmColor(0.1, 0.2, 0.3, 0.5));
    global.SetTimeMode(OzmTime::eFrames24);
    // The names double as numbers: 'a' gives 0.5 seconds, 'b' 1.5 and 'c' 2.5. Only "b" loops, so
    // a loop flag that moved to another marker would be noticed.
    for (const char* name : {"a", "b", "c"})
    {
        OzmGlobalSettings::TimeMarker marker;
        marker.mName = name;
        marker.mTime.SetSecondDouble(double(name[0] - 'a') + 0.5);
        marker.mLoop = name[0] == 'b';
        global.AddTimeMarker(marker);
    }
    // The current marker is chosen by index, so this has to come after all three were added; index
    // 2 would name nothing before that.
    ASSERT_TRUE(global.SetCurrentTimeMarker(2));
    OzmGlobalLightSettings& light = world.scene->GlobalLightSettings();
    light.SetFogEnable(true);
    // The fog colour goes in with an alpha of 0 and is expected back with 1. The three colour
    // components differ from each other and are kept.
    light.SetFogColor(OzmColor(0.25, 0.5, 0.75, 0.0));
    OzmStatus status;
    const std::string path = folder / "settings.ozm";
    ASSERT_TRUE(Save(world, path, status)) << status.GetErrorString();

    World other;
    OzmStatus readStatus;
    ASSERT_TRUE(Import(other, path, readStatus)) << readStatus.GetErrorString();
    OzmGlobalSettings& back = *other.scene->GetGlobalSettings();
    EXPECT_EQ(back.GetTimeMode(), OzmTime::eFrames24);
    const OzmColor ambient = back.GetAmbientColor();
    EXPECT_DOUBLE_EQ(ambient.mGreen, 0.2);
    ASSERT_EQ(back.GetTimeMarkerCount(), 3);
    EXPECT_EQ(back.GetCurrentTimeMarker(), 2);
    EXPECT_STREQ(back.GetTimeMarker(1).mName.Buffer(), "b");
    EXPECT_TRUE(back.GetTimeMarker(1).mLoop);
    // Times are compared as OzmTime values with the scene that was saved, so no rounding through
    // seconds can hide a difference.
    EXPECT_EQ(back.GetTimeMarker(2).mTime, global.GetTimeMarker(2).mTime);
    const OzmGlobalLightSettings& fog = other.scene->GlobalLightSettings();
    EXPECT_TRUE(fog.GetFogEnable());
    EXPECT_DOUBLE_EQ(fog.GetFogColor().mBlue, 0.75);
    EXPECT_DOUBLE_EQ(fog.GetFogColor().mAlpha, 1.0);
}

// Producer cameras travel in "Settings" with their camera records; the
// file says hidden and wireframe, the writer leaves the caller's nodes as
// they were.
TEST(V5GlobalSettings, ProducerCamerasComeBackAndTheirNodesStay)
{
    TempFolder folder;
    World world;
    BuildScene(world);
    OzmGlobalCameraSettings& cameras = world.scene->GlobalCameraSettings();
    OzmCamera* top = cameras.GetCameraProducerTop();
    ASSERT_NE(top, nullptr);
    const double zoom = 7.5;
    top->OrthoZoom.Set(&zoom, eOzmDouble);
    SetDouble3(top->Position, 0, 500, 1);
    // The producer camera may have no node yet, in which case there is nothing to protect. The
    // checks after the save use the same condition.
    OzmNode* node = top->GetNode(0);
    if (node)
    {
        // Visible and flat shaded is the opposite of what the file states for producer cameras. If
        // the writer changed the node for the write and did not restore it, both checks after the
        // save would fail.
        node->SetVisibility(true);
        node->SetShadingMode(OzmNode::eFlatShading);
    }
    OzmStatus status;
    const std::string path = folder / "producers.ozm";
    ASSERT_TRUE(Save(world, path, status)) << status.GetErrorString();
    if (node)
    {
        EXPECT_TRUE(node->GetVisibility());
        EXPECT_EQ(node->GetShadingMode(), OzmNode::eFlatShading);
    }

    World other;
    ASSERT_TRUE(Import(other, path, status)) << status.GetErrorString();
    OzmCamera* back = other.scene->GlobalCameraSettings().GetCameraProducerTop();
    ASSERT_NE(back, nullptr);
    EXPECT_DOUBLE_EQ(back->OrthoZoom.Get(), 7.5);
    ExpectDouble3(back->Position, 0, 500, 1);
}

// A producer camera's "AnimatedProperty" and "Animated" lists name its own
// node's properties, not the user properties of the last model written.
TEST(V5GlobalSettings, ProducerCameraListsNameTheirOwnNode)
{
    TempFolder folder;
    World world;
    BuildScene(world);
    // The node is added last under the root, so its user property is the one that could slip into
    // lists written afterwards. A private name such as "OnlyOnLast" cannot be mistaken for one of
    // a camera's own properties.
    OzmNode* last = AddNode(world.scene, world.scene->GetRootNode(), "last");
    OzmProperty only = OzmProperty::Create(last, OzmDoubleDT, "OnlyOnLast", "");
    only.ModifyFlag(OzmPropertyFlags::eUserDefined, true);
    OzmStatus status;
    const std::string path = folder / "lists.ozm";
    ASSERT_TRUE(Save(world, path, status)) << status.GetErrorString();

    // The file is opened with the codec rather than the importer, because the lists are to be seen
    // as they stand in the file and not as a reader understands them.
    OzmIO io(OzmIO::BinaryNormal, status);
    ASSERT_TRUE(io.OpenProject(path.c_str(), nullptr)) << status.GetErrorString();
    ASSERT_TRUE(io.BeginFieldRead("Settings") && io.BeginBlockRead());
    int cameras = 0;
    // Field and block are closed in different places: the block at the end of the body, the field
    // in the step of the loop, where the camera is also counted. The loop ends when no further
    // "Camera" field is found.
    for (; io.BeginFieldRead("Camera"); io.EndFieldRead(), ++cameras)
    {
        ASSERT_TRUE(io.BeginBlockRead());
        for (const char* list : {"AnimatedProperty", "Animated"})
        {
            ASSERT_TRUE(io.BeginFieldRead(list)) << list;
            // The values of a list are read until none remain, as their number is not known in
            // advance. Three names are expected in each list, and none may contain the user
            // property of the last model.
            std::vector<std::string> names;
            while (io.GetRemainingValueCount() > 0) names.emplace_back(io.ReadValueString());
            io.EndFieldRead();
            EXPECT_EQ(names.size(), 3u) << list;
            for (const std::string& name : names) EXPECT_EQ(name.find("OnlyOnLast"), std::string::npos) << list;
        }
        io.EndBlockRead();
    }
    // Without this line a file with no camera records at all would pass, since the loop body would
    // not run once.
    EXPECT_GT(cameras, 0);
}

// A 5.8-layout model named as a producer camera hands its camera to the
// scene's settings and goes before the connections are made (one naming it
// links nothing); its producer's node stands at the camera's position. A
// switcher model becomes the scene's switcher with its names.
TEST(V5Fixtures, ObjectsLayoutProducerCameraAndSwitcherModelsAreTakenOver)
{
    World world;
    OzmStatus status;
    ASSERT_TRUE(Import(world, kDataDir + "producers_5800.ozm", status)) << status.GetErrorString();
    OzmNode* root = world.scene->GetRootNode();
    EXPECT_EQ(root->FindChild("Producer Top", true), nullptr);
    ASSERT_NE(world.Node("camA"), nullptr);
    EXPECT_EQ(world.Node("camA")->GetParent(), root);
    ASSERT_NE(world.Node("camB"), nullptr);
    // Searching the tree alone would miss a node that hangs nowhere. This loop goes through the
    // nodes connected to the scene, so the model of the producer camera must be gone altogether
    // and not just taken out of the tree.
    const OzmCriteria nodes = OzmCriteria::ObjectType(OzmNode::ClassId);
    for (int i = 0; i < world.scene->GetSrcObjectCount(nodes); ++i)
        EXPECT_STRNE(world.scene->GetSrcObject(nodes, i)->GetName(), "Producer Top");

    OzmCamera* top = world.scene->GlobalCameraSettings().GetCameraProducerTop();
    ASSERT_NE(top, nullptr);
    ExpectDouble3(top->Position, 0, 900, 0);
    ASSERT_NE(top->GetNode(), nullptr);
    // The camera's position has to reach the translation of its node as well. The two are separate
    // properties, and only if both hold (0, 900, 0) does the node stand where the camera is.
    ExpectDouble3(top->GetNode()->LclTranslation, 0, 900, 0);
    // A producer left alone keeps its defaults.
    ExpectDouble3(world.scene->GlobalCameraSettings().GetCameraProducerPerspective()->Position, 0, 75, 300);

    OzmCameraSwitcher* switcher = world.scene->GlobalCameraSettings().GetCameraSwitcher();
    ASSERT_NE(switcher, nullptr);
    ASSERT_NE(switcher->GetNode(), nullptr);
    EXPECT_STREQ(switcher->GetNode()->GetName(), "Camera Switcher");
    EXPECT_EQ(switcher->GetDefaultCameraIndex(), 2);
    ASSERT_EQ(switcher->GetCameraNameListCount(), 2);
    // The names keep the order of the switcher's own list, camB before camA. The switcher's
    // indices refer to places in this list, so sorting it would change their meaning.
    EXPECT_STREQ(switcher->GetCameraNameAt(0), "camB");
    EXPECT_STREQ(switcher->GetCameraNameAt(1), "camA");
}

// The files number a switcher's cameras by their places in its name list;
// after the read "Camera Index" counts the scene's cameras. Values outside
// the list, or naming no camera of the scene, stay.
TEST(V5Repairs, SwitcherIndicesCountTheScenesCameras)
{
    World world;
    OzmNode* root = world.scene->GetRootNode();
    AddNode(world.scene, root, "camA")->SetNodeAttribute(OzmCamera::Create(world.scene, ""));
    AddNode(world.scene, root, "camB")->SetNodeAttribute(OzmCamera::Create(world.scene, ""));
    OzmCameraSwitcher* switcher = OzmCameraSwitcher::Create(world.scene, "");
    AddNode(world.scene, root, "Camera Switcher")->SetNodeAttribute(switcher);
    world.scene->GlobalCameraSettings().SetCameraSwitcher(switcher);
    // The list deliberately differs from the scene: place 1 is camB, the scene's second camera,
    // place 2 is camA, its first, and place 3 names no camera at all.
    for (const char* name : {"camB", "camA", "ghost"}) switcher->AppendCameraName(name);

    OzmAnimStack* stack = OzmAnimStack::Create(world.scene, "Take 001");
    OzmAnimLayer* layer = OzmAnimLayer::Create(world.scene, "Base");
    stack->AddMember(layer);
    OzmAnimCurveNode* curves = switcher->CameraIndex.GetCurveNode(layer, true);
    ASSERT_NE(curves, nullptr);
    curves->SetChannelValue(0, 1.0);
    OzmAnimCurve* curve = curves->GetCurve(0);
    // A curve node can exist without a curve on its channel, so one is created when the lookup
    // gives null. The plain channel value set just before is a separate thing and is converted
    // too.
    if (!curve) curve = curves->CreateCurve(curves->GetName(), 0);
    ASSERT_NE(curve, nullptr);
    // The five keys cover the cases in turn. 1 is camB and becomes 2, 2 is camA and becomes 1, 3
    // is the name without a camera and stays, 0 and 4 lie outside the list and stay. The keys are
    // one second apart, so each one is a key of its own.
    const std::vector<float> values{1.0f, 2.0f, 3.0f, 0.0f, 4.0f};
    for (size_t i = 0; i < values.size(); ++i)
        curve->KeySetValue(curve->KeyAdd(OzmTime(OzmLongLong(i) * OzmTime::kTicksPerSecond)), values[i]);

    OzmReaderOzm5::FinishScene(*world.scene, false);
    std::vector<float> keys;
    for (int i = 0; i < curve->KeyGetCount(); ++i) keys.push_back(curve->KeyGetValue(i));
    EXPECT_EQ(keys, (std::vector<float>{2.0f, 1.0f, 3.0f, 0.0f, 4.0f}));
    // The channel's own value went in as 1 and comes out as 2, by the same rule as the first key.
    EXPECT_EQ(curves->GetChannelValue(0, 0.0), 2.0);
}

// "Pivots" of a legacy model: each set's enabled flag and offsets land in
// the node's pivot set of that index; the "Pivot" import option skips them.
TEST(V5Fixtures, LegacyPivotsFillBothPivotSets)
{
    TempFolder folder;
    const std::string path = folder / "pivots.ozm";
    {
        OzmStatus status;
        // The codec object is made on the heap here and deleted at the end of the block, after
        // CloseProject. The file has to be complete before the importer opens it below.
        OzmIO* io = OzmIO::Create(OzmIO::BinaryNormal, status);
        OzmIOFileHeaderInfo header;
        header.mCreationTimeStampPresent = false;
        // The header says 5800, yet the model is written at the top level and no "Definitions" are
        // made. It is this shape that makes it a legacy model for the reader.
        header.mFileVersion = 5800;
        ASSERT_TRUE(io->CreateProjectFile(path.c_str(), nullptr, true, false, &header));
        io->BeginFieldWrite("Model");
        io->WriteValueString("Model::pivoted");
        io->BeginBlockWrite();
        io->WriteFieldInt("Version", 196);
        io->BeginFieldWrite("Pivots");
        io->BeginBlockWrite();
        const double destination[3] = {1.0, 2.0, 3.0};
        const double pre[3] = {10.0, 0.0, -10.0};
        // The first letter picks the data of a set. "Package" is switched off and gets (10, 0,
        // -10) as its rotation pivot, "File" is switched on and gets (1, 2, 3); both get the same
        // pre-rotation.
        for (const char* set : {"Package", "File"})
        {
            io->BeginFieldWrite(set);
            io->BeginBlockWrite();
            io->WriteFieldInt("PivotEnabled", set[0] == 'F' ? 1 : 0);
            io->WriteFieldDoubles("RotationPivot", set[0] == 'F' ? destination : pre, 3);
            io->WriteFieldDoubles("PreRotation", pre, 3);
            io->EndBlockWrite();
            io->EndFieldWrite();
        }
        io->EndBlockWrite();
        io->EndFieldWrite();
        io->EndBlockWrite();
        io->EndFieldWrite();
        ASSERT_TRUE(io->CloseProject());
        delete io;
    }
    for (const bool pivots : {true, false})
    {
        SCOPED_TRACE(pivots);
        World world;
        OzmIOSettings* settings = OzmIOSettings::Create(world.manager, "settings");
        settings->SetBoolProp("Import|AdvOptGrp|FileFormat|Ozm|Pivot", pivots);
        OzmStatus status;
        ASSERT_TRUE(Import(world, path, status, settings)) << status.GetErrorString();
        OzmNode* node = world.Node("pivoted");
        ASSERT_NE(node, nullptr);
        // "File" lands in the destination set and "Package" in the source set. The pre-rotation of
        // "Package" arrives as -10 on Z although its flag is 0, so the flag decides the state of
        // the set and not whether its offsets are read. With the import option off both values
        // stay 0.
        const OzmVector4 file = node->GetRotationPivot(OzmNode::eDestinationPivot);
        const OzmVector4 package = node->GetPreRotation(OzmNode::eSourcePivot);
        EXPECT_DOUBLE_EQ(file[1], pivots ? 2.0 : 0.0);
        EXPECT_DOUBLE_EQ(package[2], pivots ? -10.0 : 0.0);
        EXPECT_EQ(node->GetPivotState(OzmNode::eDestinationPivot) == OzmNode::ePivotActive, pivots);
    }
}

// Serves the failure messages of the version-7 comparison only; the comparison itself uses
// CompareValue. The value is asked for as a string, whatever type the property has.
std::string OzmPropertyText(const OzmProperty& property)
{
    OzmString text;
    property.Get(&text, eOzmString);
    return text.Buffer();
}

// The scene written in version 5 reads back as the same scene written in
// version 7: every property of every node and of its attribute has the same
// type and value (references: the same target), but for what the version-5
// records cannot hold:
// - one limit "Default" per kind sets both minimum and maximum (scaling
//   defaults to 1) and one "Enable" switches every axis;
// - the limits record always gives the rotation space for limits only;
// - "Hidden" is the node's one display flag (Show follows visibility);
// - marker colours are clamped to [0, 1];
// - a node without attribute has no attribute index to keep.
const char* const kVersion5Limits[] = {
    "ScalingMin",      "ScalingMax",           "TranslationMinX", "TranslationMinY",           "TranslationMinZ",
    "TranslationMaxX", "TranslationMaxY",      "TranslationMaxZ", "RotationSpaceForLimitOnly", "Show",
    "Color",           "DefaultAttributeIndex"};

// The name alone decides, and it must match in full and in case. The list is used for the
// properties of nodes and of attributes alike, so "Color" is passed over on lights as well as on
// markers. A name added to the list is no longer compared anywhere.
bool IsVersion5Limit(const char* name)
{
    for (const char* limit : kVersion5Limits)
        if (std::strcmp(limit, name) == 0) return true;
    return false;
}

// The content of two meshes that their properties do not show: points,
// polygons, groups, normals, colours, skin clusters and shape targets.
void ExpectSameMeshContent(const OzmMesh& want, const OzmMesh& got)
{
    // A failed assertion leaves this helper but not the test that called it, so one bad mesh does
    // not stop the comparison of the other nodes. The counts are asserted because the loops below
    // index both meshes with the count of the expected one.
    ASSERT_EQ(got.GetControlPointsCount(), want.GetControlPointsCount());
    for (int i = 0; i < want.GetControlPointsCount(); ++i)
        for (int k = 0; k < 3; ++k) EXPECT_EQ(got.GetControlPoints()[i][k], want.GetControlPoints()[i][k]);
    ASSERT_EQ(got.GetPolygonCount(), want.GetPolygonCount());
    ASSERT_EQ(got.GetPolygonVertexCount(), want.GetPolygonVertexCount());
    for (int i = 0; i < want.GetPolygonVertexCount(); ++i)
        EXPECT_EQ(got.GetPolygonVertices()[i], want.GetPolygonVertices()[i]);
    // A mesh may have no first layer, so the layer is checked before its elements are asked for.
    // Both sides must then agree on whether there are groups at all before the contents are
    // compared.
    const OzmLayerElementPolygonGroup* wantGroups = want.GetLayer(0) ? want.GetLayer(0)->GetPolygonGroups() : nullptr;
    const OzmLayerElementPolygonGroup* gotGroups = got.GetLayer(0) ? got.GetLayer(0)->GetPolygonGroups() : nullptr;
    ASSERT_EQ(gotGroups != nullptr, wantGroups != nullptr);
    if (wantGroups)
    {
        EXPECT_EQ(gotGroups->GetMappingMode(), wantGroups->GetMappingMode());
        EXPECT_TRUE(gotGroups->GetIndexArray().IsEqual(wantGroups->GetIndexArray()));
    }
    OzmLayerElementArrayTemplate<OzmVector4>* a = nullptr;
    OzmLayerElementArrayTemplate<OzmVector4>* b = nullptr;
    // The two results are compared as booleans, which covers meshes without normals: both return
    // false, a stays null and the array check is skipped. If just one side has normals the
    // assertion fails first.
    ASSERT_EQ(got.GetNormals(&b), want.GetNormals(&a));
    if (a)
    {
        EXPECT_TRUE(b->IsEqual(*a));
    }
    const OzmLayerElementVertexColor* wantColors = want.GetLayer(0) ? want.GetLayer(0)->GetVertexColors() : nullptr;
    const OzmLayerElementVertexColor* gotColors = got.GetLayer(0) ? got.GetLayer(0)->GetVertexColors() : nullptr;
    ASSERT_EQ(gotColors != nullptr, wantColors != nullptr);
    if (wantColors)
    {
        EXPECT_EQ(gotColors->GetMappingMode(), wantColors->GetMappingMode());
        EXPECT_EQ(gotColors->GetReferenceMode(), wantColors->GetReferenceMode());
        EXPECT_TRUE(gotColors->GetDirectArray().IsEqual(wantColors->GetDirectArray()));
        EXPECT_TRUE(gotColors->GetIndexArray().IsEqual(wantColors->GetIndexArray()));
    }
    const int skins = want.GetDeformerCount(OzmDeformer::eSkin);
    ASSERT_EQ(got.GetDeformerCount(OzmDeformer::eSkin), skins);
    for (int s = 0; s < skins; ++s)
    {
        auto* wantSkin = static_cast<OzmSkin*>(want.GetDeformer(s, OzmDeformer::eSkin));
        auto* gotSkin = static_cast<OzmSkin*>(got.GetDeformer(s, OzmDeformer::eSkin));
        ASSERT_EQ(gotSkin->GetClusterCount(), wantSkin->GetClusterCount());
        for (int c = 0; c < wantSkin->GetClusterCount(); ++c)
        {
            const OzmCluster* w = wantSkin->GetCluster(c);
            const OzmCluster* g = gotSkin->GetCluster(c);
            // Links and associated models are compared by name, since the two meshes belong to
            // different scenes and their pointers can never be equal. The link is asserted not to
            // be null before its name is read.
            ASSERT_NE(g->GetLink(), nullptr);
            EXPECT_STREQ(g->GetLink()->GetName(), w->GetLink()->GetName());
            ASSERT_NE(g->GetAssociateModel(), nullptr);
            EXPECT_STREQ(g->GetAssociateModel()->GetName(), w->GetAssociateModel()->GetName());
            ASSERT_EQ(g->GetControlPointIndicesCount(), w->GetControlPointIndicesCount());
            for (int i = 0; i < w->GetControlPointIndicesCount(); ++i)
            {
                EXPECT_EQ(g->GetControlPointIndices().GetAt(i), w->GetControlPointIndices().GetAt(i));
                EXPECT_EQ(g->GetControlPointWeights().GetAt(i), w->GetControlPointWeights().GetAt(i));
            }
            using Getter = OzmAMatrix& (OzmCluster::*)(OzmAMatrix&) const;
            // Each cast picks the overload with this exact signature and gives the three getters
            // one common type, so that they can stand in a list. The loop then calls them through
            // the pointer on both clusters.
            for (Getter get : {Getter(&OzmCluster::GetTransformMatrix), Getter(&OzmCluster::GetTransformLinkMatrix),
                               Getter(&OzmCluster::GetTransformAssociateModelMatrix)})
            {
                OzmAMatrix wm, gm;
                (w->*get)(wm);
                (g->*get)(gm);
                // The 16 elements are compared with a small tolerance instead of exactly, since
                // rounding may change the last digits of a matrix. Points, weights and indices
                // above have to be equal to the last bit.
                for (int k = 0; k < 16; ++k) EXPECT_NEAR(gm.Buffer()[k], wm.Buffer()[k], 1e-9);
            }
        }
    }
    const int blends = want.GetDeformerCount(OzmDeformer::eBlendShape);
    ASSERT_EQ(got.GetDeformerCount(OzmDeformer::eBlendShape), blends);
    for (int s = 0; s < blends; ++s)
    {
        auto* wantBlend = static_cast<OzmBlendShape*>(want.GetDeformer(s, OzmDeformer::eBlendShape));
        auto* gotBlend = static_cast<OzmBlendShape*>(got.GetDeformer(s, OzmDeformer::eBlendShape));
        ASSERT_EQ(gotBlend->GetBlendShapeChannelCount(), wantBlend->GetBlendShapeChannelCount());
        for (int c = 0; c < wantBlend->GetBlendShapeChannelCount(); ++c)
        {
            // Only the first target shape of each channel is compared, which is all that
            // BuildGeometryScene adds. Channels are paired by their order, so the order of the
            // targets is checked together with their names.
            const OzmShape* w = wantBlend->GetBlendShapeChannel(c)->GetTargetShape(0);
            const OzmShape* g = gotBlend->GetBlendShapeChannel(c)->GetTargetShape(0);
            ASSERT_NE(g, nullptr);
            EXPECT_STREQ(g->GetName(), w->GetName());
            ASSERT_EQ(g->GetControlPointsCount(), w->GetControlPointsCount());
            for (int i = 0; i < w->GetControlPointsCount(); ++i)
                for (int k = 0; k < 3; ++k) EXPECT_EQ(g->GetControlPoints()[i][k], w->GetControlPoints()[i][k]);
        }
    }
}

// Two surfaces' grids: counts, forms or types, orders, steps, points,
// knots and multiplicities (NURBS), closing and caps (patches).
void ExpectSameSurface(const OzmNodeAttribute& want, const OzmNodeAttribute& got)
{
    // The casts are not checked, so both arguments have to be geometry. The caller makes sure of
    // this by coming here only for NURBS surfaces and patches; the branch at the end likewise
    // takes whatever is not a NURBS surface for a patch.
    const auto& a = static_cast<const OzmGeometry&>(want);
    const auto& b = static_cast<const OzmGeometry&>(got);
    ASSERT_EQ(b.GetControlPointsCount(), a.GetControlPointsCount());
    // Four components are compared and not three, because the fourth is the weight of a surface
    // point. Meshes have no use for it, and their comparison stops at three.
    for (int i = 0; i < a.GetControlPointsCount(); ++i)
        for (int k = 0; k < 4; ++k) EXPECT_EQ(b.GetControlPoints()[i][k], a.GetControlPoints()[i][k]) << i;
    if (const OzmNurbs* n = OzmCast<OzmNurbs>(&want))
    {
        const OzmNurbs* m = OzmCast<OzmNurbs>(&got);
        ASSERT_NE(m, nullptr);
        EXPECT_EQ(m->GetNurbsUType(), n->GetNurbsUType());
        EXPECT_EQ(m->GetNurbsVType(), n->GetNurbsVType());
        EXPECT_EQ(m->GetUOrder(), n->GetUOrder());
        EXPECT_EQ(m->GetVOrder(), n->GetVOrder());
        EXPECT_EQ(m->GetUStep(), n->GetUStep());
        ASSERT_EQ(m->GetUKnotCount(), n->GetUKnotCount());
        for (int i = 0; i < n->GetUKnotCount(); ++i) EXPECT_EQ(m->GetUKnotVector()[i], n->GetUKnotVector()[i]);
        for (int i = 0; i < n->GetVKnotCount(); ++i) EXPECT_EQ(m->GetVKnotVector()[i], n->GetVKnotVector()[i]);
        for (int i = 0; i < n->GetUCount(); ++i)
            EXPECT_EQ(m->GetUMultiplicityVector()[i], n->GetUMultiplicityVector()[i]);
    }
    else
    {
        const OzmPatch* p = OzmCast<OzmPatch>(&want);
        const OzmPatch* q = OzmCast<OzmPatch>(&got);
        ASSERT_NE(q, nullptr);
        EXPECT_EQ(q->GetPatchUType(), p->GetPatchUType());
        EXPECT_EQ(q->GetPatchVType(), p->GetPatchVType());
        EXPECT_EQ(q->GetUClosed(), p->GetUClosed());
        EXPECT_EQ(q->GetUCappedTop(), p->GetUCappedTop());
        EXPECT_EQ(q->GetVStep(), p->GetVStep());
    }
}

TEST(V5RoundTrip, SameSceneAsThroughVersion7)
{
    TempFolder folder;
    World world;
    BuildScene(world);
    BuildGeometryScene(world);
    // Values of no channel and no attribute field: the node's property block.
    OzmNode* hips = world.Node("hips");
    // The stiffness, the two switches and the marker's pivot differ from the values of a new
    // object. A property left at its default would compare equal even if the file had lost it.
    const double stiffness = 0.25;
    hips->RotationStiffnessX.Set(&stiffness, eOzmDouble);
    const bool on = true, off = false;
    hips->Freeze.Set(&on, eOzmBool);
    hips->NegativePercentShapeSupport.Set(&off, eOzmBool);
    OzmMarker* marker = OzmCast<OzmMarker>(world.Node("marker")->GetNodeAttribute());
    marker->DrawLink.Set(&off, eOzmBool);
    SetDouble3(marker->IKPivot, 0.5, 0.25, -1.0);
    // User properties whose values the channel record keeps only to single
    // precision: the non-animatable ones come exact from the block; one of
    // them shares its name with the null's own "Size".
    OzmNode* holder = world.Node("ns:camera");
    OzmProperty ratio = OzmProperty::Create(holder, OzmDoubleDT, "Ratio (Number)", "");
    const double ratioValue = 0.1;
    ratio.Set(&ratioValue, eOzmDouble);
    OzmProperty large = OzmProperty::Create(holder, OzmIntDT, "Count (Integer)", "");
    // A float cannot hold this number: near it floats lie 8 apart, and the closest is 123456792.
    // The value comes back exact only if it is taken from the property block and not from the
    // channel record.
    const int largeValue = 123456789;
    large.Set(&largeValue, eOzmInt);
    OzmProperty tint = OzmProperty::Create(holder, OzmColor3DT, "Tint (Color)", "");
    SetDouble3(tint, 0.1, 0.2, 0.3);
    OzmProperty size = OzmProperty::Create(holder, OzmDouble3DT, "Size", "");
    SetDouble3(size, 0.1, 5.0, 6.0);
    OzmProperty gain = OzmProperty::Create(holder, OzmDoubleDT, "Gain (Number)", "");
    // The one animatable user property gets 3.5, which single precision holds exactly. It can pass
    // through the channel record without loss and still be compared exactly.
    const double gainValue = 3.5;
    gain.Set(&gainValue, eOzmDouble);
    gain.ModifyFlag(OzmPropertyFlags::eAnimatable, true);
    for (OzmProperty* user : {&ratio, &large, &tint, &size, &gain})
        user->ModifyFlag(OzmPropertyFlags::eUserDefined, true);
    // What the records hold as a plain null: no attribute, attributes of
    // kinds they cannot hold; each node has a user property of the null's
    // field names, which must stay the node's.
    OzmNode* bare = world.AddNode("bare");
    world.AddNode("lod")->SetNodeAttribute(OzmLODGroup::Create(world.scene, ""));
    world.AddNode("stereo")->SetNodeAttribute(OzmCameraStereo::Create(world.scene, ""));
    // Each of these nodes gets user properties called "Size" and "Look", the names of fields that
    // a null has too. The odd values, such as (0.1, 5, 6), would be recognised if they turned up
    // on the null, or if the null's own size replaced them on the node.
    for (OzmNode* plain : {bare, world.Node("lod"), world.Node("stereo")})
    {
        OzmProperty nullSize = OzmProperty::Create(plain, OzmDouble3DT, "Size", "");
        SetDouble3(nullSize, 0.1, 5.0, 6.0);
        OzmProperty look = OzmProperty::Create(plain, OzmDouble3DT, "Look", "");
        SetDouble3(look, 2.0, 0.3, 0.7);
        for (OzmProperty* user : {&nullSize, &look}) user->ModifyFlag(OzmPropertyFlags::eUserDefined, true);
    }
    // Optical references have a record of their own.
    world.AddNode("reference")->SetNodeAttribute(OzmOpticalReference::Create(world.scene, ""));
    OzmStatus status;
    const std::string v5 = folder / "scene5.ozm";
    const std::string v7 = folder / "scene7.ozm";
    ASSERT_TRUE(Save(world, v5, status)) << status.GetErrorString();
    {
        // The version-7 writer has its own block, so it is finished and destroyed before the file
        // is read. Both files come from the same scene in memory, which must therefore be
        // unchanged by the version-5 save just before.
        OzmWriterOzm7 writer(*world.manager, nullptr, OzmWriterOzm7::eBinary, 0, status);
        ASSERT_TRUE(writer.FileCreate(v7.c_str()));
        ASSERT_TRUE(writer.Write(world.scene)) << status.GetErrorString();
        ASSERT_TRUE(writer.FileClose());
    }
    World five, seven;
    OzmStatus readStatus;
    ASSERT_TRUE(Import(five, v5, readStatus)) << readStatus.GetErrorString();
    ASSERT_TRUE(Import(seven, v7, readStatus)) << readStatus.GetErrorString();

    const int count = seven.scene->GetNodeCount();
    ASSERT_EQ(five.scene->GetNodeCount(), count);
    // Where the version-7 file keeps no attribute or one the records cannot
    // hold, the version-5 file gives a null as a new one is.
    World defaults;
    // A fresh null from a scene of its own serves as the expectation wherever the records can hold
    // nothing but a plain null. The World has to live as long as the loop, since the loop compares
    // against this object.
    OzmNull* plainNull = OzmNull::Create(defaults.scene, "");
    int compared = 0;
    for (int i = 0; i < count; ++i)
    {
        OzmNode* expected = seven.scene->GetNode(i);
        // The root is paired by its place and all other nodes by name. The names in the test scene
        // must therefore be unique, or a node would be compared with the wrong partner.
        OzmNode* node = i == 0 ? five.scene->GetRootNode() : five.Node(expected->GetName());
        ASSERT_NE(node, nullptr) << expected->GetName();
        const OzmNode* parent = node->GetParent();
        EXPECT_STREQ(parent ? parent->GetName() : "", expected->GetParent() ? expected->GetParent()->GetName() : "");
        // The pairs hold first the expected object and then the one that was read. The node itself
        // is the first pair, and the attribute, or the plain null in its place, is added below, so
        // that one loop handles the properties of both.
        std::vector<std::pair<OzmObject*, OzmObject*>> pairs{{expected, node}};
        const OzmNodeAttribute* kept = expected->GetNodeAttribute();
        const OzmNodeAttribute::EType keptType = kept ? kept->GetAttributeType() : OzmNodeAttribute::eUnknown;
        // Three cases lead to a plain null: no attribute, a level-of-detail group and a stereo
        // camera. The root, at i = 0, is left out because it is allowed to have no attribute.
        if (i > 0 && (keptType == OzmNodeAttribute::eUnknown || keptType == OzmNodeAttribute::eLODGroup ||
                      keptType == OzmNodeAttribute::eCameraStereo))
        {
            ASSERT_NE(OzmCast<OzmNull>(node->GetNodeAttribute()), nullptr) << expected->GetName();
            pairs.emplace_back(plainNull, node->GetNodeAttribute());
        }
        else if (kept)
        {
            ASSERT_NE(node->GetNodeAttribute(), nullptr) << expected->GetName();
            EXPECT_EQ(node->GetNodeAttribute()->GetAttributeType(), keptType) << expected->GetName();
            pairs.emplace_back(expected->GetNodeAttribute(), node->GetNodeAttribute());
        }
        const OzmNodeAttribute* surface = expected->GetNodeAttribute();
        // Properties do not show points, knots or polygons, so surfaces and meshes are also
        // compared by their content. The trace keeps the node's name in the message of a failed
        // check inside the helpers.
        if (surface && (OzmCast<OzmNurbs>(surface) || OzmCast<OzmPatch>(surface)))
        {
            SCOPED_TRACE(expected->GetName());
            ASSERT_NE(node->GetNodeAttribute(), nullptr);
            ExpectSameSurface(*surface, *node->GetNodeAttribute());
        }
        if (const OzmMesh* mesh = expected->GetMesh())
        {
            SCOPED_TRACE(expected->GetName());
            ASSERT_NE(node->GetMesh(), nullptr);
            ExpectSameMeshContent(*mesh, *node->GetMesh());
        }
        for (auto [want, got] : pairs)
            for (OzmProperty property = want->GetFirstProperty(); property.IsValid();
                 property = want->GetNextProperty(property))
            {
                // The loop walks over the properties of the expected side and looks each one up on
                // the other. The name is copied into a string of its own because it is used for
                // the list of exceptions, the lookup and the trace.
                const OzmString name = property.GetName();
                if (IsVersion5Limit(name.Buffer())) continue;
                const OzmProperty back = got->RootProperty.Find(name.Buffer());
                SCOPED_TRACE(std::string(expected->GetName()) + " " + name.Buffer());
                ASSERT_TRUE(back.IsValid());
                const EOzmType type = property.GetPropertyDataType().GetType();
                EXPECT_EQ(back.GetPropertyDataType().GetType(), type);
                if (property.GetFlag(OzmPropertyFlags::eUserDefined))
                {
                    // Whether a user property can be animated decides which record holds its
                    // value, so the flag itself must survive and not only the value.
                    EXPECT_EQ(back.GetFlag(OzmPropertyFlags::eAnimatable),
                              property.GetFlag(OzmPropertyFlags::eAnimatable));
                }
                if (type == eOzmReference)
                {
                    // A reference has no value to compare; what counts is the first object
                    // connected to it. Its name stands for it, as the two scenes have no objects
                    // in common, and an empty reference counts as an empty name on both sides.
                    const OzmObject* target = property.GetSrcObject(0);
                    const OzmObject* backTarget = back.GetSrcObject(0);
                    EXPECT_STREQ(backTarget ? backTarget->GetName() : "", target ? target->GetName() : "");
                }
                else
                    EXPECT_TRUE(back.CompareValue(property))
                        << OzmPropertyText(back) << " vs " << OzmPropertyText(property);
                ++compared;
            }
    }
    // Guards against a comparison that ran over nothing, for instance if all properties were
    // passed over by name.
    EXPECT_GT(compared, 100);
}

namespace {
// The values of field inside the block of the "Model" record named model
// (or, with model null, at the top level) of a file the writer made.
struct FileFields
{
    // The status is handed to the codec while the members are still being set up. This is sound
    // because it is declared before io and members are built in the order of their declaration;
    // swapping the two declarations would break it.
    explicit FileFields(const std::string& path) : io(OzmIO::Create(OzmIO::BinaryNormal, status))
    {
        opened = io->OpenProject(path.c_str(), nullptr);
    }
    ~FileFields()
    {
        io->CloseProject();
        delete io;
    }
    // The destructor deletes io, so a copy of this object would lead to a second delete of the
    // same codec. Copying is therefore ruled out.
    FileFields(const FileFields&) = delete;
    FileFields& operator=(const FileFields&) = delete;

    // The search starts again from the top of the file each time, so models can be entered in any
    // order. On success the field and its block are left open, and the caller has to close them
    // with LeaveModel; on failure nothing stays open.
    bool EnterModel(const char* name)
    {
        io->ClearCurrentBlock();
        while (io->BeginFieldRead("Model"))
        {
            if (std::strcmp(io->ReadValueString(), name) == 0 && io->BeginBlockRead()) return true;
            io->EndFieldRead();
        }
        return false;
    }
    // Closes one block and the field around it, in this order. It serves any nested field opened
    // the same way, and the test below also uses it for "CameraAndLens" and "Gobo".
    void LeaveModel()
    {
        io->EndBlockRead();
        io->EndFieldRead();
    }
    // Every value of the next instance of field, as text.
    std::vector<std::string> Values(const char* field)
    {
        // Calls with the same name give one instance after the other within the open block. An
        // empty list means that there is no further instance, which callers use as the end of a
        // loop.
        std::vector<std::string> values;
        if (!io->BeginFieldRead(field)) return values;
        while (io->GetRemainingValueCount() > 0)
        {
            // The type letter of the next value picks the reading call: D and F are read as
            // doubles, S as a string and the rest as integers. Doubles are printed with %g, so 4.0
            // becomes "4" and the expected texts must be written that way.
            const char type = io->GetNextValueType();
            char number[32];
            if (type == 'D' || type == 'F')
                std::snprintf(number, sizeof(number), "%g", io->ReadValueDouble());
            else if (type != 'S')
                std::snprintf(number, sizeof(number), "%d", io->ReadValueInt());
            values.push_back(type == 'S' ? io->ReadValueString() : number);
        }
        io->EndFieldRead();
        return values;
    }

    // Has to stay in front of io, because the constructor passes it on while io is being made.
    OzmStatus status;
    OzmIO* io;
    bool opened = false;
};
}  // namespace

// What the records hold, read back from the file itself: the polygon list
// with its complemented ends, the switcher's type word, the camera's format
// and zoom and real-time switch in the readers' sense, the gobos numbered in
// light order (a shared gobo keeps its number used) and written last first.
TEST(V5Records, EncodingsInTheFile)
{
    TempFolder folder;
    World world;
    OzmScene* scene = world.scene;
    OzmNode* root = scene->GetRootNode();
    OzmMesh* tri = OzmMesh::Create(scene, "");
    tri->InitControlPoints(4);
    // Two triangles share an edge. In the file the last corner of a polygon is stored as its
    // complement: 2 becomes -3 and 3 becomes -4, which gives the list 0, 1, -3, 2, 1, -4 expected
    // below. A negative entry thus marks the end of a polygon without a count.
    static const int kCorners[2][3] = {{0, 1, 2}, {2, 1, 3}};
    for (const auto& corners : kCorners)
    {
        tri->BeginPolygon();
        for (int corner : corners) tri->AddPolygon(corner);
        tri->EndPolygon();
    }
    AddNode(scene, root, "tri")->SetNodeAttribute(tri);
    AddNode(scene, root, "empty")->SetNodeAttribute(OzmMesh::Create(scene, ""));
    OzmCamera* camera = OzmCamera::Create(scene, "");
    camera->SetFormat(OzmCamera::e128x128);
    const OzmBool on = true;
    camera->UseRealTimeDOFAndAA.Set(&on, eOzmBool);
    const double zoom = 4.0;
    camera->OrthoZoom.Set(&zoom, eOzmDouble);
    AddNode(scene, root, "cam")->SetNodeAttribute(camera);
    OzmCameraSwitcher* switcher = OzmCameraSwitcher::Create(scene, "");
    switcher->SetDefaultCameraIndex(3);
    AddNode(scene, root, "switch")->SetNodeAttribute(switcher);
    // The second light has no gobo and takes no number. The first gets number 0, the third shares
    // its picture but still uses up number 1, and the fourth gets 2. That is why the file holds
    // gobo-0 and gobo-2 and no gobo-1.
    static const char* const kGobos[] = {"a.png", "", "a.png", "b.png"};
    for (int i = 0; i < 4; ++i)
    {
        OzmLight* light = OzmLight::Create(scene, "");
        const OzmString gobo(kGobos[i]);
        light->FileName.Set(&gobo, eOzmString);
        AddNode(scene, root, ("light" + std::to_string(i)).c_str())->SetNodeAttribute(light);
    }
    OzmStatus status;
    const std::string path = folder / "encodings.ozm";
    ASSERT_TRUE(Save(world, path, status)) << status.GetErrorString();

    FileFields file(path);
    ASSERT_TRUE(file.opened);
    ASSERT_TRUE(file.EnterModel("Model::tri"));
    EXPECT_EQ(file.Values("PolygonVertexIndex"), (std::vector<std::string>{"0", "1", "-3", "2", "1", "-4"}));
    EXPECT_EQ(file.Values("GeometryVersion"), (std::vector<std::string>{"123"}));
    // Without any group set on the triangles the field is left out altogether, instead of being
    // written with zeros.
    EXPECT_TRUE(file.Values("PolygonGroup").empty());
    file.LeaveModel();
    // A mesh without points writes no mesh fields at all.
    ASSERT_TRUE(file.EnterModel("Model::empty"));
    EXPECT_TRUE(file.Values("GeometryVersion").empty());
    file.LeaveModel();
    ASSERT_TRUE(file.EnterModel("Model::cam"));
    EXPECT_EQ(file.Values("FormatName"), (std::vector<std::string>{"128x128"}));
    EXPECT_EQ(file.Values("CameraOrthoZoom"), (std::vector<std::string>{"4"}));
    ASSERT_TRUE(file.io->BeginFieldRead("CameraAndLens") && file.io->BeginBlockRead());
    // The field has the opposite sense of the camera's switch: UseRealTimeDOFAndAA is on and the
    // file says 0. The read at the end of the test must turn it round again and give true. Two
    // blocks are open here, so LeaveModel follows twice, first for the lens block and then for the
    // model.
    EXPECT_EQ(file.Values("UseOverSamplingTime"), (std::vector<std::string>{"0"}));
    file.LeaveModel();
    file.LeaveModel();
    ASSERT_TRUE(file.EnterModel("Model::switch"));
    EXPECT_EQ(file.Values("Type"), (std::vector<std::string>{"CameraSwitcher"}));
    EXPECT_EQ(file.Values("CameraId"), (std::vector<std::string>{"3"}));
    file.LeaveModel();
    // Goes back to the top level of the file, since "GoboManager" stands there and not inside a
    // model.
    file.io->ClearCurrentBlock();
    ASSERT_TRUE(file.io->BeginFieldRead("GoboManager") && file.io->BeginBlockRead());
    std::vector<std::string> gobos;
    while (file.io->BeginFieldRead("Gobo") && file.io->BeginBlockRead())
    {
        gobos.push_back(file.Values("GoboName").at(0) + "=" + file.Values("GoboPath").at(0));
        file.LeaveModel();
    }
    EXPECT_EQ(gobos, (std::vector<std::string>{"gobo-2=b.png", "gobo-0=a.png"}));
    std::vector<std::string> pairs;
    // The loop takes one "LightGobo" after another until an empty list says that none is left.
    // Each pair names a light and its gobo; both light0 and light2 point to gobo-0.
    for (std::vector<std::string> pair; !(pair = file.Values("LightGobo")).empty();)
        pairs.push_back(pair.at(0) + ">" + pair.at(1));
    EXPECT_EQ(pairs,
              (std::vector<std::string>{"Model::light0>gobo-0", "Model::light2>gobo-0", "Model::light3>gobo-2"}));
    file.LeaveModel();

    // Read back: the format, the zoom, the switch and the switcher as written.
    World back;
    ASSERT_TRUE(Import(back, path, status)) << status.GetErrorString();
    OzmCamera* read = back.Node("cam")->GetCamera();
    ASSERT_NE(read, nullptr);
    EXPECT_EQ(read->GetFormat(), OzmCamera::e128x128);
    EXPECT_DOUBLE_EQ(read->OrthoZoom.Get(), 4.0);
    EXPECT_TRUE(read->UseRealTimeDOFAndAA.Get());
    ASSERT_NE(back.Node("switch")->GetCameraSwitcher(), nullptr);
    EXPECT_EQ(back.Node("switch")->GetCameraSwitcher()->GetDefaultCameraIndex(), 3);
    EXPECT_STREQ(back.Node("light2")->GetLight()->FileName.Get().Buffer(), "a.png");
    EXPECT_STREQ(back.Node("light1")->GetLight()->FileName.Get().Buffer(), "");
}

namespace {
// A version-5 text file with a null "good" and, after it, a record "mesh"
// holding four control points and the given fields.
std::string MeshFile(const std::string& fields)
{
    // The given fields go to the end of the mesh record, after its four points, so valid point
    // indices are 0 to 3. Each field has to bring its own tabs and line end, because only the
    // closing brace is added after it.
    return "; OZM 5.0.0 project file\n"
           "Model: \"Model::good\" {\n\tVersion: 194\n\tType: \"Null\"\n}\n"
           "Model: \"Model::mesh\" {\n\tVersion: 194\n\tGeometryVersion: 123\n"
           "\tVertices: 0,0,0,1,0,0,0,1,0,1,1,0\n" +
           fields + "}\n";
}

struct BadIndexCase
{
    const char* name;
    const char* fields;
    // The test looks for this text in brackets inside the status message, so it must be the name
    // of the field that holds the bad index.
    const char* array;  // named in the status text
};
}  // namespace

class V5BadIndices : public testing::TestWithParam<BadIndexCase>
{};

// An index naming no item of its array fails that mesh only: the node has
// no attribute, the status names the array, the other records still read.
// The import then fails and the scene holds what it held; relaxed, it
// succeeds and the text is a warning (no success carries an error). What
// the mesh's records made goes with it.
TEST_P(V5BadIndices, FailTheMeshOnly)
{
    const BadIndexCase& c = GetParam();
    TempFolder folder;
    const std::string path = folder / "bad.ozm";
    ASSERT_TRUE(WriteBytes(path, MeshFile(c.fields)));
    for (const bool relaxed : {false, true})
    {
        SCOPED_TRACE(relaxed ? "relaxed" : "strict");
        World world;
        OzmIOSettings* settings = OzmIOSettings::Create(world.manager, "settings");
        settings->SetBoolProp("Import|AdvOptGrp|FileFormat|Ozm|RelaxedOzmCheck", relaxed);
        OzmStatus status;
        // The return value equals the relaxed flag: the strict import fails and the relaxed one
        // succeeds. The same message has to be present in both, once as an error with its code and
        // once as a mere text beside a success.
        EXPECT_EQ(Import(world, path, status, settings), relaxed);
        EXPECT_EQ(status.GetCode(), relaxed ? OzmStatus::eSuccess : OzmStatus::eIndexOutOfRange)
            << status.GetErrorString();
        EXPECT_NE(std::string(status.GetErrorString()).find(std::string("(") + c.array + ")"), std::string::npos)
            << status.GetErrorString();
        // After a strict failure not even the sound node "good" may be left in the scene, and no
        // geometry may linger outside the tree. The remaining checks apply to the relaxed read
        // alone.
        if (!relaxed)
        {
            EXPECT_EQ(world.scene->GetRootNode()->GetChildCount(), 0);
            EXPECT_EQ(world.scene->GetGeometryCount(), 0);
            continue;
        }
        ASSERT_NE(world.Node("good"), nullptr);
        EXPECT_NE(world.Node("good")->GetNull(), nullptr);
        ASSERT_NE(world.Node("mesh"), nullptr);
        EXPECT_EQ(world.Node("mesh")->GetNodeAttribute(), nullptr);
        // These are the kinds of object that the records of a mesh can create on the way. They are
        // counted in the whole scene, because what belonged to the failed mesh would otherwise
        // hang about without an owner in sight.
        for (const OzmClassId& kind : {OzmCluster::ClassId, OzmSkin::ClassId, OzmBlendShape::ClassId, OzmShape::ClassId,
                                       OzmSurfaceMaterial::ClassId, OzmTexture::ClassId})
            EXPECT_EQ(world.scene->GetSrcObjectCount(OzmCriteria::ObjectType(kind)), 0) << kind.GetName();
    }
}

// The numbers are one step outside or at an extreme. The corner -5 is the complement of 4 with
// four points; the smallest integer is the complement of 2147483647; the colour index 1 meets a
// single colour; the UV index 2 meets two UV pairs. Indices below zero are tried where no
// complement is meant.
INSTANTIATE_TEST_SUITE_P(
    Arrays, V5BadIndices,
    testing::Values(BadIndexCase{"corner_past_points", "\tPolygonVertexIndex: 0,1,-5\n", "PolygonVertexIndex"},
                    BadIndexCase{"corner_complement_extreme", "\tPolygonVertexIndex: 0,1,-2147483648\n",
                                 "PolygonVertexIndex"},
                    BadIndexCase{"colour_index_past_colours",
                                 "\tPolygonVertexIndex: 0,1,-3\n\tVertexColorInfo:  {\n\t\tMappingInformationType: "
                                 "\"ByPolygonVertex\"\n\t\tColors: 1,0,0,1\n\t\tColorIndex: 0,1,0\n\t}\n",
                                 "ColorIndex"},
                    BadIndexCase{"colour_index_negative",
                                 "\tVertexColorInfo:  {\n\t\tMappingInformationType: \"ByVertice\"\n\t\tColors: "
                                 "1,0,0,1\n\t\tColorIndex: 0,0,-1,0\n\t}\n",
                                 "ColorIndex"},
                    BadIndexCase{"material_past_materials",
                                 "\tMaterial: \"Material::m\" {\n\t}\n\tPolygonVertexIndex: 0,1,-3\n"
                                 "\tMaterialAssignation: \"ByPolygon\"\n\tMaterials: 1\n",
                                 "Materials"},
                    BadIndexCase{"texture_id_past_textures",
                                 "\tTexture: \"Texture::t\" {\n\t}\n\tPolygonVertexIndex: 0,1,-3\n"
                                 "\tTextureMode: \"ByPolygon\"\n\tTextureId: 1\n",
                                 "TextureId"},
                    BadIndexCase{"texture_id_negative",
                                 "\tTexture: \"Texture::t\" {\n\t}\n\tPolygonVertexIndex: 0,1,-3\n"
                                 "\tTextureMode: \"ByPolygon\"\n\tTextureId: -1\n",
                                 "TextureId"},
                    BadIndexCase{"uv_index_past_uvs",
                                 "\tTexture: \"Texture::t\" {\n\t}\n\tPolygonVertexIndex: 0,1,-3\n"
                                 "\tGeometryUVInfo:  {\n\t\tMappingInformationType: \"ByPolygon\"\n"
                                 "\t\tTextureUV: 0,0,1,1\n\t\tTextureUVVerticeIndex: 0,1,2\n\t}\n",
                                 "TextureUVVerticeIndex"},
                    BadIndexCase{"layer_texture_id_past_textures",
                                 "\tTexture: \"Texture::t\" {\n\t}\n\tPolygonVertexIndex: 0,1,-3\n"
                                 "\tGeometryLayer:  {\n\t\tLayerTextureInfo:  {\n\t\t\tTextureMode: 6\n"
                                 "\t\t\tTextureId: 5\n\t\t}\n\t}\n",
                                 "TextureId"}),
    [](const testing::TestParamInfo<BadIndexCase>& param) { return std::string(param.param.name); });

// Indices of a "Link" or "Shape" record that name no point leave the mesh
// read: a link keeps what it says, a shape reads 0 instead; either is told
// as a warning. Unless relaxed, the scene check then removes such a skin,
// and says so too.
TEST(V5MendedIndices, KeepTheMeshAndWarn)
{
    const struct
    {
        const char* name;
        const char* fields;
        const char* warning;  // the start of the status text
        // Tells which half of the checks applies: true for the link case, which makes a skin, and
        // false for the shape case.
        bool skin;
    } cases[] = {
        {"link", "\tLink: \"Model::good\" {\n\t\tIndexes: 0,4\n\t\tWeights: 1,0.5\n\t}\n",
         "[Cluster] Bad value in array (Indexes) would cause an out of bounds access: link \"good\" names point 4 of 4",
         true},
        {"shape", "\tShape: \"lift\" {\n\t\tIndexes: 9\n\t\tVertices: 1,1,1\n\t}\n",
         "Invalid parameter while reading shape indices", false},
    };
    TempFolder folder;
    for (const auto& c : cases)
        for (const bool relaxed : {false, true})
        {
            SCOPED_TRACE(std::string(c.name) + (relaxed ? " relaxed" : " strict"));
            const std::string path = folder / "mended.ozm";
            ASSERT_TRUE(WriteBytes(path, MeshFile(c.fields)));
            World world;
            OzmIOSettings* settings = OzmIOSettings::Create(world.manager, "settings");
            settings->SetBoolProp("Import|AdvOptGrp|FileFormat|Ozm|RelaxedOzmCheck", relaxed);
            OzmStatus status;
            EXPECT_TRUE(Import(world, path, status, settings)) << status.GetErrorString();
            EXPECT_EQ(status.GetCode(), OzmStatus::eSuccess);
            // The status text must begin with the reader's own warning in both modes. What the
            // scene check has to say in the strict mode can therefore only follow after it.
            EXPECT_EQ(std::string(status.GetErrorString()).rfind(c.warning, 0), 0u) << status.GetErrorString();
            ASSERT_NE(world.Node("mesh"), nullptr);
            const OzmMesh* mesh = world.Node("mesh")->GetMesh();
            ASSERT_NE(mesh, nullptr);
            if (!c.skin)
            {
                const auto* blend = static_cast<OzmBlendShape*>(mesh->GetDeformer(0, OzmDeformer::eBlendShape));
                ASSERT_NE(blend, nullptr);
                const OzmShape* shape = blend->GetBlendShapeChannel(0)->GetTargetShape(0);
                // Index 9 names no point and is read as 0. The offset (1, 1, 1) is then added to
                // point 0, which lies at the origin, and gives (1, 1, 1).
                EXPECT_EQ(shape->GetControlPointAt(0), OzmVector4(1, 1, 1, 0));
                continue;
            }
            // The strict import still succeeds, but the scene check has taken the skin away and
            // names the mesh, the skin and the cluster in the text. Only the relaxed import goes
            // on to the checks of the cluster.
            if (!relaxed)
            {
                EXPECT_EQ(mesh->GetDeformerCount(OzmDeformer::eSkin), 0);
                EXPECT_NE(std::string(status.GetErrorString()).find("Mesh(mesh) [Skin(0) Cluster(0)]"),
                          std::string::npos)
                    << status.GetErrorString();
                continue;
            }
            const auto* skin = static_cast<OzmSkin*>(mesh->GetDeformer(0, OzmDeformer::eSkin));
            ASSERT_NE(skin, nullptr);
            const OzmCluster* cluster = skin->GetCluster(0);
            // Turns either array into a list of doubles, so that the integer indices and the
            // floating-point weights can be compared in the same way. The relaxed read keeps index
            // 4 as written, although the mesh has only points 0 to 3.
            auto values = [](const auto& array) {
                std::vector<double> out;
                for (int i = 0; i < array.GetCount(); ++i) out.push_back(array.GetAt(i));
                return out;
            };
            EXPECT_EQ(values(cluster->GetControlPointIndices()), (std::vector<double>{0, 4}));
            EXPECT_EQ(values(cluster->GetControlPointWeights()), (std::vector<double>{1, 0.5}));
            ASSERT_NE(cluster->GetLink(), nullptr);
            EXPECT_STREQ(cluster->GetLink()->GetName(), "good");
        }
}

namespace {
struct RecordCase
{
    const char* name;
    const char* record;  // the model's fields after "Version"
    // Looked up by name on the attribute that was read, not on the node. The expected number
    // beside it is fetched as a double, whatever the type of the property.
    const char* property;
    double expected;
};
}  // namespace

class V5OlderRecords : public testing::TestWithParam<RecordCase>
{};

// Records of older versions that this writer never makes: the camera's
// aspect as integers below 117 and its field of view below 210; a light's
// colour, intensity and angle only from light type version 202.
TEST_P(V5OlderRecords, ReadByTheirVersion)
{
    const RecordCase& c = GetParam();
    TempFolder folder;
    const std::string path = folder / "older.ozm";
    // The model opens with its own "Version: 194". A camera case then brings a second "Version"
    // among its fields, and it is this one that selects the rule under test.
    ASSERT_TRUE(WriteBytes(path, std::string("; OZM 5.0.0 project file\nModel: \"Model::it\" {\n\tVersion: 194\n") +
                                     c.record + "}\n"));
    World world;
    OzmStatus status;
    ASSERT_TRUE(Import(world, path, status)) << status.GetErrorString();
    OzmNodeAttribute* attribute = world.Node("it")->GetNodeAttribute();
    ASSERT_NE(attribute, nullptr);
    const OzmProperty property = attribute->RootProperty.Find(c.property);
    ASSERT_TRUE(property.IsValid());
    double value = 0.0;
    property.Get(&value, eOzmDouble);
    EXPECT_DOUBLE_EQ(value, c.expected);
}

// The cases sit on both sides of a version step. At 116 the aspect is read as an integer, at 117
// as 640.5; at 209 an aperture of 50 becomes the field of view, at 210 the focal length 80 is
// taken. A light at 201 ignores the 7 and keeps 100; at 202 it takes the 7, or 0 if the field is
// missing.
INSTANTIATE_TEST_SUITE_P(
    Versions, V5OlderRecords,
    testing::Values(
        RecordCase{"camera116_int_aspect", "\tType: \"Camera\"\n\tVersion: 116\n\tAspectType: 2\n\tAspectW: 640\n",
                   "AspectWidth", 640.0},
        RecordCase{"camera117_double_aspect", "\tType: \"Camera\"\n\tVersion: 117\n\tAspectType: 2\n\tAspectW: 640.5\n",
                   "AspectWidth", 640.5},
        RecordCase{"camera209_aperture", "\tType: \"Camera\"\n\tVersion: 209\n\tAperture: 50\n\tFocalLength: 80\n",
                   "FieldOfView", 50.0},
        RecordCase{"camera210_focal", "\tType: \"Camera\"\n\tVersion: 210\n\tAperture: 50\n\tFocalLength: 80\n",
                   "FocalLength", 80.0},
        RecordCase{"camera210_focal_default", "\tType: \"Camera\"\n\tVersion: 210\n", "FocalLength", 35.0},
        RecordCase{"camera_zoom_default", "\tType: \"Camera\"\n\tVersion: 220\n", "OrthoZoom", 1.0},
        RecordCase{"light201_keeps_intensity", "\tType: \"Light\"\n\tLightTypeVersion: 201\n\tIntensity: 7\n",
                   "Intensity", 100.0},
        RecordCase{"light202_intensity", "\tType: \"Light\"\n\tLightTypeVersion: 202\n\tIntensity: 7\n", "Intensity",
                   7.0},
        RecordCase{"light202_no_intensity", "\tType: \"Light\"\n\tLightTypeVersion: 202\n", "Intensity", 0.0}),
    [](const testing::TestParamInfo<RecordCase>& param) { return std::string(param.param.name); });

namespace {
struct SurfaceCase
{
    const char* name;
    const char* fields;  // after "Type" "Nurb"
    // Says whether the node ends up with the surface. The form below it is compared only when this
    // is true, so in the other cases its value has no effect.
    bool attached;
    OzmNurbs::EType uForm;
};
}  // namespace

class V5NurbsRecords : public testing::TestWithParam<SurfaceCase>
{};

// Forms by record version ("Closed" meant periodic before 101), in any
// letter case; data that do not fit the surface leave the node without it
// (seen in a relaxed read: a strict one fails and keeps nothing of it).
TEST_P(V5NurbsRecords, FormsAndBadData)
{
    const SurfaceCase& c = GetParam();
    TempFolder folder;
    const std::string path = folder / "nurbs.ozm";
    ASSERT_TRUE(WriteBytes(path, std::string("; OZM 5.0.0 project file\nModel: \"Model::it\" {\n\tVersion: 194\n"
                                             "\tType: \"Nurb\"\n\tNurbOrder: 2,2\n") +
                                     c.fields + "}\n"));
    World world;
    OzmStatus status;
    OzmIOSettings* settings = OzmIOSettings::Create(world.manager, "settings");
    settings->SetBoolProp("Import|AdvOptGrp|FileFormat|Ozm|RelaxedOzmCheck", true);
    // The result is not checked, because the cases include data the reader complains about. What
    // matters is that the node itself was made, which the next line asserts, and whether a surface
    // hangs on it.
    Import(world, path, status, settings);
    ASSERT_NE(world.Node("it"), nullptr) << status.GetErrorString();
    OzmNurbs* nurbs = OzmCast<OzmNurbs>(world.Node("it")->GetNodeAttribute());
    ASSERT_EQ(nurbs != nullptr, c.attached) << status.GetErrorString();
    if (nurbs)
    {
        EXPECT_EQ(nurbs->GetNurbsUType(), c.uForm);
        // A legacy surface leaves one more, empty layer.
        EXPECT_EQ(nurbs->GetLayerCount(), 1);
    }
}

// With 2 by 2 points and four components each, "Points" needs 16 numbers; four are too few, and in
// the zero-weight case the third point ends in 0. The dimensions 16000 by 16000 still multiply to
// 256 million, which fits an int, but as points of four doubles they would take about 8 gigabytes.
// Two thousand million squared does not even fit the count.
INSTANTIATE_TEST_SUITE_P(
    Fields, V5NurbsRecords,
    testing::Values(
        SurfaceCase{"closed_100_is_periodic", "\tDimensions: 2,2\n\tNurbVersion: 100\n\tForm: \"Closed\",\"Open\"\n",
                    true, OzmNurbs::ePeriodic},
        SurfaceCase{"closed_101_is_closed", "\tDimensions: 2,2\n\tNurbVersion: 101\n\tForm: \"Closed\",\"Open\"\n",
                    true, OzmNurbs::eClosed},
        SurfaceCase{"open_any_case", "\tDimensions: 2,2\n\tNurbVersion: 100\n\tForm: \"oPEN\",\"Open\"\n", true,
                    OzmNurbs::eOpen},
        SurfaceCase{"unknown_form", "\tDimensions: 2,2\n\tForm: \"Twisted\",\"Open\"\n", false, OzmNurbs::ePeriodic},
        SurfaceCase{"zero_weight",
                    "\tDimensions: 2,2\n\tForm: \"Open\",\"Open\"\n\tPoints: 0,0,0,1,1,0,0,1,0,1,0,0,1,1,0,1\n", false,
                    OzmNurbs::eOpen},
        SurfaceCase{"points_short", "\tDimensions: 2,2\n\tForm: \"Open\",\"Open\"\n\tPoints: 0,0,0,1\n", false,
                    OzmNurbs::eOpen},
        SurfaceCase{"knots_short", "\tDimensions: 2,2\n\tForm: \"Open\",\"Open\"\n\tKnotVectorU: 0,1\n", false,
                    OzmNurbs::eOpen},
        SurfaceCase{"hostile_dimensions", "\tForm: \"Open\",\"Open\"\n\tDimensions: 2000000000,2000000000\n", false,
                    OzmNurbs::eOpen},
        // Fewer points than the grid's bytes would take: refused before
        // they are allocated.
        SurfaceCase{"dimensions_beyond_the_file", "\tForm: \"Open\",\"Open\"\n\tDimensions: 16000,16000\n", false,
                    OzmNurbs::eOpen}),
    [](const testing::TestParamInfo<SurfaceCase>& param) { return std::string(param.param.name); });

// A 5.8 file keeps a mesh's normals as a layer element that a "Layer"
// places by its typed index; a mesh without "Type" in "Objects" reads so.
TEST(V5Fixtures, ObjectsLayoutMeshWithLayerElements)
{
    TempFolder folder;
    const std::string path = folder / "mesh_5800.ozm";
    // The text is a whole small file: the definitions name the type of object, the objects hold
    // one triangle, and the connection puts it under the root. The layer refers to its normals by
    // type and typed index 0, which has to equal the number after "LayerElementNormal".
    ASSERT_TRUE(WriteBytes(path, "; OZM 5.8.0 project file\n"
                                 "Definitions:  {\n\tVersion: 100\n\tObjectType: \"Model\" {\n\t\tCount: 1\n\t}\n}\n"
                                 "Objects:  {\n\tModel: \"Model::tri\", \"Mesh\" {\n\t\tVersion: 232\n"
                                 "\t\tVertices: 0,0,0,1,0,0,0,1,0\n\t\tPolygonVertexIndex: 0,1,-3\n"
                                 "\t\tLayerElementNormal: 0 {\n\t\t\tVersion: 101\n\t\t\tName: \"\"\n"
                                 "\t\t\tMappingInformationType: \"ByVertice\"\n"
                                 "\t\t\tReferenceInformationType: \"Direct\"\n\t\t\tNormals: 0,0,1,0,0,1,0,0,1\n\t\t}\n"
                                 "\t\tLayer: 0 {\n\t\t\tVersion: 100\n\t\t\tLayerElement:  {\n"
                                 "\t\t\t\tType: \"LayerElementNormal\"\n\t\t\t\tTypedIndex: 0\n\t\t\t}\n\t\t}\n\t}\n}\n"
                                 "Connections:  {\n\tConnect: \"OO\", \"Model::tri\", \"Model::Scene\"\n}\n"));
    World world;
    OzmStatus status;
    ASSERT_TRUE(Import(world, path, status)) << status.GetErrorString();
    ASSERT_NE(world.Node("tri"), nullptr);
    OzmMesh* mesh = world.Node("tri")->GetMesh();
    ASSERT_NE(mesh, nullptr);
    EXPECT_EQ(mesh->GetControlPointsCount(), 3);
    EXPECT_EQ(mesh->GetPolygonCount(), 1);
    ASSERT_NE(mesh->GetLayer(0), nullptr);
    const OzmLayerElementNormal* normals = mesh->GetLayer(0)->GetNormals();
    ASSERT_NE(normals, nullptr);
    // The file's word "ByVertice" means one normal per control point, so three points need three
    // normals. The list holds nine numbers, and the last of them is the z of the third normal.
    EXPECT_EQ(normals->GetMappingMode(), OzmLayerElement::eByControlPoint);
    ASSERT_EQ(normals->GetDirectArray().GetCount(), 3);
    EXPECT_EQ(normals->GetDirectArray().GetAt(2)[2], 1.0);
}

// A legacy file of another producer: a mesh with a link cluster, a shape,
// normals, UVs without textures, indexed colours and one group; a camera
// with its lens block; a spot light with a gobo; a switcher; a closed NURBS
// surface under version 101; a patch. Read relaxed: the scene check would
// remove the skin, whose cluster names an associate model under "Total1".
TEST(V5Fixtures, GeometryCameraAndLightRecordsOfALegacyFile)
{
    World world;
    OzmStatus status;
    // The settings belong to the manager of the first World and are used for this read only. The
    // second read at the end goes without them and so runs the strict check on the same file.
    OzmIOSettings* relaxed = OzmIOSettings::Create(world.manager, "in");
    relaxed->SetBoolProp("Import|AdvOptGrp|FileFormat|Ozm|RelaxedOzmCheck", true);
    ASSERT_TRUE(Import(world, kDataDir + "geometry_5000.ozm", status, relaxed)) << status.GetErrorString();
    EXPECT_FALSE(status.Error()) << status.GetErrorString();
    OzmMesh* quad = world.Node("quad")->GetMesh();
    ASSERT_NE(quad, nullptr);
    EXPECT_EQ(quad->GetPolygonCount(), 1);
    EXPECT_EQ(quad->GetPolygonGroup(0), 3);
    ASSERT_NE(quad->GetLayer(0)->GetNormals(), nullptr);
    // The layer is used without a check of its own, as the line before has already asserted that
    // it holds normals.
    EXPECT_EQ(quad->GetLayer(0)->GetNormals()->GetMappingMode(), OzmLayerElement::eByControlPoint);
    EXPECT_EQ(quad->GetLayer(0)->GetUVs(), nullptr);  // no texture record: the UVs are not read
    const OzmLayerElementVertexColor* colors = quad->GetLayer(0)->GetVertexColors();
    ASSERT_NE(colors, nullptr);
    EXPECT_EQ(colors->GetReferenceMode(), OzmLayerElement::eIndexToDirect);
    EXPECT_EQ(colors->GetIndexArray().GetAt(3), 1);
    ASSERT_EQ(quad->GetDeformerCount(OzmDeformer::eSkin), 1);
    const OzmCluster* cluster = static_cast<OzmSkin*>(quad->GetDeformer(0, OzmDeformer::eSkin))->GetCluster(0);
    // The cluster's link and its associated model are the same node here. The names in the record
    // must have been resolved to the node of this scene, which the comparison of pointers shows.
    EXPECT_EQ(cluster->GetLink(), world.Node("bone"));
    EXPECT_EQ(cluster->GetAssociateModel(), world.Node("bone"));
    EXPECT_EQ(cluster->GetLinkMode(), OzmCluster::eTotalOne);
    EXPECT_EQ(cluster->GetControlPointIndicesCount(), 2);
    ASSERT_EQ(quad->GetDeformerCount(OzmDeformer::eBlendShape), 1);
    const OzmShape* lift = static_cast<OzmBlendShape*>(quad->GetDeformer(0, OzmDeformer::eBlendShape))
                               ->GetBlendShapeChannel(0)
                               ->GetTargetShape(0);
    ASSERT_EQ(lift->GetControlPointsCount(), 4);
    EXPECT_EQ(lift->GetControlPoints()[2][2], 1.0);  // the offset added to the base point
    EXPECT_EQ(lift->GetControlPoints()[3][1], 1.0);  // unchanged points copied

    OzmCamera* camera = world.Node("cam")->GetCamera();
    ASSERT_NE(camera, nullptr);
    EXPECT_EQ(camera->ProjectionType.Get(), OzmCamera::eOrthogonal);
    EXPECT_EQ(camera->GetFormat(), OzmCamera::e128x128);
    EXPECT_EQ(camera->GetApertureFormat(), OzmCamera::eIMAX);
    EXPECT_DOUBLE_EQ(camera->FocalLength.Get(), 50.0);
    EXPECT_TRUE(camera->BackPlateFitImage.Get());
    EXPECT_TRUE(camera->BackPlateCrop.Get());
    EXPECT_FALSE(camera->BackPlateCenter.Get());
    EXPECT_DOUBLE_EQ(camera->OrthoZoom.Get(), 3.0);
    EXPECT_TRUE(camera->UseDepthOfField.Get());
    EXPECT_DOUBLE_EQ(camera->FocusAngle.Get(), 3.5);
    EXPECT_EQ(camera->FrameSamplingCount.Get(), 7);
    EXPECT_TRUE(camera->UseRealTimeDOFAndAA.Get());

    OzmLight* spot = world.Node("spot")->GetLight();
    ASSERT_NE(spot, nullptr);
    EXPECT_EQ(spot->LightType.Get(), OzmLight::eSpot);
    EXPECT_DOUBLE_EQ(spot->Intensity.Get(), 80.0);
    EXPECT_STREQ(spot->FileName.Get().Buffer(), "a.png");
    EXPECT_TRUE(spot->DrawFrontFacingVolumetricLight.Get());
    EXPECT_FALSE(spot->DrawVolumetricLight.Get());
    ASSERT_NE(world.Node("switch")->GetCameraSwitcher(), nullptr);
    EXPECT_EQ(world.Node("switch")->GetCameraSwitcher()->GetDefaultCameraIndex(), 1);
    OzmNurbs* surface = OzmCast<OzmNurbs>(world.Node("surface")->GetNodeAttribute());
    ASSERT_NE(surface, nullptr);
    EXPECT_EQ(surface->GetNurbsUType(), OzmNurbs::eClosed);
    OzmPatch* patch = OzmCast<OzmPatch>(world.Node("patch")->GetNodeAttribute());
    ASSERT_NE(patch, nullptr);
    EXPECT_EQ(patch->GetPatchUType(), OzmPatch::eBezier);
    EXPECT_EQ(patch->GetPatchVType(), OzmPatch::eLinear);
    EXPECT_TRUE(patch->GetUClosed());
    EXPECT_EQ(patch->GetControlPoints()[3][3], 1.0);

    // Strict, the read stands without the skin and tells why.
    World strict;
    // The same status is used again, and the strict import succeeds although it drops the skin.
    // Success and a text in the status are therefore no contradiction: the code says success, the
    // text explains what was removed.
    ASSERT_TRUE(Import(strict, kDataDir + "geometry_5000.ozm", status)) << status.GetErrorString();
    EXPECT_EQ(status.GetCode(), OzmStatus::eSuccess);
    EXPECT_STREQ(status.GetErrorString(),
                 "Mesh(quad) [Skin(0) Cluster(0)]: AssociatedModel not expected for the current LinkMode (2)");
    ASSERT_NE(strict.Node("quad")->GetMesh(), nullptr);
    EXPECT_EQ(strict.Node("quad")->GetMesh()->GetDeformerCount(OzmDeformer::eSkin), 0);
}

namespace {
struct PropertyBlockCase
{
    const char* name;
    bool objectsLayout;  // 5.8 with "Definitions"
    const char* block;   // the node's own block, after the null's
    // One flag stands for three values that must be applied together or not at all. A block that
    // was only partly applied would fail in either direction.
    bool applied;        // RotationStiffnessX 7, QuaternionInterpolate 3, Freeze on
};

// A null "n" whose record holds the null's own "Properties" (size 10) and
// then block; the node's own properties are asked for values that the
// defaults are not, and its animatable "Visibility" for 0.
std::string PropertyBlockFile(const PropertyBlockCase& c)
{
    // The null's own block comes first and the block under test second. Which object a
    // "Properties" block belongs to follows from this order, so the size of 10 must reach the null
    // in each case, also when the second block is missing.
    const std::string model = std::string("\tType: \"Null\"\n\tTypeFlags: \"Null\"\n"
                                          "\tProperties:  {\n\t\tVersion: 100\n\t\tSize: 10\n\t}\n") +
                              c.block;
    // The legacy layout puts the model at the top level. The other text wraps the same model into
    // "Objects" and adds the definitions and the connection that this layout needs, so that the
    // two differ in nothing but the layout around the fields.
    if (!c.objectsLayout) return "; OZM 5.0.0 project file\nModel: \"Model::n\" {\n\tVersion: 194\n" + model + "}\n";
    return "; OZM 5.8.0 project file\n"
           "Definitions:  {\n\tVersion: 100\n\tCount: 1\n\tObjectType: \"Model\" {\n\t\tCount: 1\n\t}\n}\n"
           "Objects:  {\n\tModel: \"Model::n\", \"Null\" {\n\tVersion: 232\n" +
           model +
           "\t}\n}\n"
           "Connections:  {\n\tConnect: \"OO\", \"Model::n\", \"Model::Scene\"\n}\n";
}

// The macro ends with the line that closes the block, so each use has to open the block and give
// its version, or leave the version out, right before it. Adjacent string literals are joined at
// compile time. It is undefined again after the table.
#define OZM_V5_NODE_FIELDS                                                                                             \
    "\t\tRotationStiffnessX: 7\n\t\tQuaternionInterpolate: 3\n\t\tFreeze: 1\n\t\tVisibility: 0\n\t\tNoSuch: 5\n"       \
    "\t\tRotationStiffnessY: 0\n\t}\n"

// The first entry is the only one with these fields in which all conditions hold. The next three
// each change one thing: a version below 100, no version, and the other layout. The last shows
// that neither the order of the fields nor the case of their names matters.
const PropertyBlockCase kPropertyBlockCases[] = {
    {"applied", false, "\tProperties:  {\n\t\tVersion: 100\n" OZM_V5_NODE_FIELDS, true},
    {"version_99_changes_nothing", false, "\tProperties:  {\n\t\tVersion: 99\n" OZM_V5_NODE_FIELDS, false},
    {"no_version_changes_nothing", false, "\tProperties:  {\n" OZM_V5_NODE_FIELDS, false},
    {"objects_layout_changes_nothing", true, "\tProperties:  {\n\t\tVersion: 100\n" OZM_V5_NODE_FIELDS, false},
    {"attribute_block_only", false, "", false},
    // Out of the properties' order, names in another case.
    {"any_order_and_case", false,
     "\tProperties:  {\n\t\tVersion: 100\n\t\tNoSuch: 5\n\t\tfreeze: 1\n\t\tROTATIONSTIFFNESSX: 7\n"
     "\t\tRotationStiffnessY: 0\n\t\tQuaternionInterpolate: 3\n\t}\n",
     true},
};
#undef OZM_V5_NODE_FIELDS
}  // namespace

class V5PropertyBlocks : public testing::TestWithParam<PropertyBlockCase>
{};

// The node's "Properties" block sets its non-animatable properties in the
// legacy layout from "Version" 100 on; animatable ones and names without a
// property are passed over; the null keeps its own block's size.
TEST_P(V5PropertyBlocks, AppliedOnlyWhereTheyBelong)
{
    const PropertyBlockCase& c = GetParam();
    TempFolder folder;
    const std::string path = folder / "blocks.ozm";
    ASSERT_TRUE(WriteBytes(path, PropertyBlockFile(c)));
    World world;
    OzmStatus status;
    ASSERT_TRUE(Import(world, path, status)) << status.GetErrorString();
    OzmNode* node = world.Node("n");
    ASSERT_NE(node, nullptr);
    ASSERT_NE(node->GetNodeAttribute(), nullptr);
    const OzmNull* null = OzmCast<OzmNull>(node->GetNodeAttribute());
    ASSERT_NE(null, nullptr);
    // Holds for each case, also for those where the node's block is ignored: the null's size comes
    // from its own block and from nowhere else.
    EXPECT_DOUBLE_EQ(null->Size.Get(), 10.0);
    EXPECT_DOUBLE_EQ(node->RotationStiffnessX.Get(), c.applied ? 7.0 : 0.0);
    EXPECT_EQ(int(node->QuaternionInterpolate.Get()), c.applied ? 3 : 0);
    EXPECT_EQ(bool(node->Freeze.Get()), c.applied);
    // Most of the blocks ask for a visibility of 0, yet the property stays at 1, because it can be
    // animated and this block sets only properties that cannot.
    EXPECT_DOUBLE_EQ(node->Visibility.Get(), 1.0);
    // A value the class gives already leaves the property inheriting it.
    EXPECT_EQ(node->RotationStiffnessX.Modified(), c.applied);
    // The blocks give RotationStiffnessY the value 0, which is its default. The property must not
    // count as modified afterwards, so the reader has to compare before it sets.
    EXPECT_FALSE(node->RotationStiffnessY.Modified());
}

INSTANTIATE_TEST_SUITE_P(Cases, V5PropertyBlocks, testing::ValuesIn(kPropertyBlockCases),
                         [](const testing::TestParamInfo<PropertyBlockCase>& param) {
                             // The names from the table are used as the names of the tests, which
                             // requires them to be unique and free of spaces and punctuation.
                             return std::string(param.param.name);
                         });
