// Version-6 reads: each fix-up on a scene laid out as a version-6 file
// leaves it, and what the scene is afterwards.

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "animation/anim_curve.h"
#include "animation/anim_curve_node.h"
#include "animation/anim_layer.h"
#include "animation/anim_stack.h"
#include "animation/character/constraint_aim.h"
#include "fileio/native/codec/ozm_io.h"
#include "fileio/native/records/attribute_fields.h"
#include "fileio/native/v6/reader_ozm6_impl.h"
#include "geometry/blend_shape.h"
#include "geometry/boundary.h"
#include "geometry/geometry.h"
#include "geometry/layer.h"
#include "geometry/layer_elements.h"
#include "geometry/mesh.h"
#include "geometry/shape.h"
#include "geometry/subdiv.h"
#include "geometry/surface_material.h"
#include "geometry/trim_nurbs_surface.h"
#include "objects/criteria.h"
#include "objects/document.h"
#include "objects/manager.h"
#include "objects/status.h"
#include "scenegraph/camera.h"
#include "scenegraph/camera_switcher.h"
#include "scenegraph/global_camera_settings.h"
#include "scenegraph/light.h"
#include "scenegraph/node.h"
#include "scenegraph/scene.h"
#include "scenegraph/skeleton.h"
#include "support/derived_class.h"

namespace {
// Lays out scenes the way a version-6 file leaves them, runs the reader's fix-ups on them without
// a file, and checks what the scene has become. Most cases are rows of a table: a builder fills a
// World and returns a check that has captured the objects it made, PostImport runs, then the check
// does. Those captured pointers and references belong to the World, so the check has to run while
// it is alive. Name prefixes, subdivision levels and skeleton inheritance have tests of their own;
// the first and last of these call their fix-up function directly.
struct World
{
    World() : manager(OzmManager::Create()), scene(OzmScene::Create(manager, "Scene"))
    {
        stack = OzmAnimStack::Create(scene, "take");
        // The builders that need animation ask for their curves on this layer, so it is part of
        // every World.
        layer = OzmAnimLayer::Create(scene, "base");
        stack->AddMember(layer);
    }
    ~World() { manager->Destroy(); }
    World(const World&) = delete;
    World& operator=(const World&) = delete;

    OzmNode* AddNode(const char* name, OzmNodeAttribute* attribute = nullptr)
    {
        OzmNode* node = OzmNode::Create(scene, name);
        scene->GetRootNode()->AddChild(node);
        if (attribute) node->SetNodeAttribute(attribute);
        return node;
    }
    // Returns the first object of the class with exactly this name, or null. The class filter is
    // needed because a node and its attribute often share a name, as the camera and its model
    // "Producer Perspective" do.
    OzmObject* Named(const OzmClassId& classId, const char* name) const
    {
        for (int i = 0; i < scene->GetSrcObjectCount(OzmCriteria::ObjectType(classId)); ++i)
        {
            OzmObject* object = scene->GetSrcObject(OzmCriteria::ObjectType(classId), i);
            if (std::string(object->GetName()) == name) return object;
        }
        return nullptr;
    }
    // No file is opened on the OzmIO: the fix-ups work on the scene alone. The status is declared
    // first because the other two take it, and locals go in reverse order, so it outlives both.
    void PostImport()
    {
        OzmStatus status;
        OzmIO io(OzmIO::BinaryNormal, status);
        OzmReaderOzm6Impl reader(io, *manager, status);
        reader.PostImport(*scene);
    }

    OzmManager* manager;
    OzmScene* scene;
    OzmAnimStack* stack;
    OzmAnimLayer* layer;
};

// An aim constraint whose constrained-object reference refuses every change.
class RefusingAim : public OzmConstraintAim
{
public:
    // Goes through FinishAllocate because the base class's Create would make a plain aim
    // constraint. The object is made with the manager only, so it is connected to the scene by
    // hand.
    static RefusingAim* Make(OzmScene* scene)
    {
        auto* aim = static_cast<RefusingAim*>(FinishAllocate(new RefusingAim(scene->GetManager()), nullptr));
        scene->ConnectSrcObject(aim);
        return aim;
    }
    bool OnPropertyEvent(EPropertyEvent kind, OzmProperty& property) override
    {
        // Returning false from the event before a change refuses it. Only the constrained-object
        // reference is treated so; other events take the base class's course.
        if (kind == eBeforeSetValue && property == ConstrainedObject) return false;
        return OzmConstraintAim::OnPropertyEvent(kind, property);
    }

private:
    explicit RefusingAim(OzmManager* manager) : OzmConstraintAim(manager, "refusing") {}
};

// Places one key per whole second, starting at zero: {10, 90} gives 10 at second 0 and 90 at
// second 1.
void Key(OzmAnimCurve* curve, std::initializer_list<float> values)
{
    int second = 0;
    for (float v : values) curve->KeySetValue(curve->KeyAdd(OzmTime(second++ * OzmTime::kTicksPerSecond)), v);
}

// A null curve gives an empty list, so a lost curve shows up as a failed comparison.
std::vector<float> Keys(const OzmAnimCurve* curve)
{
    std::vector<float> values;
    for (int i = 0; curve && i < curve->KeyGetCount(); ++i) values.push_back(curve->KeyGetValue(i));
    return values;
}

struct FixUp
{
    // Becomes the last part of the test's name, so it has to be unique in the table and made of
    // letters and digits.
    const char* mName;
    // Lays out the scene as the file leaves it; returns the check to run
    // after the fix-ups.
    std::function<std::function<void()>(World&)> mBuild;
};

const FixUp kFixUps[] = {
    {"ProducerCameraModel",
     [](World& world) -> std::function<void()> {
         OzmCamera* camera = OzmCamera::Create(world.scene, "Producer Perspective");
         const OzmDouble3 position(1, 2, 3);
         camera->Position.Set(&position, eOzmDouble3);
         world.AddNode("Producer Perspective", camera);
         return [&world] {
             EXPECT_EQ(world.Named(OzmNode::ClassId, "Producer Perspective"), nullptr);
             OzmCamera* producer = world.scene->GlobalCameraSettings().GetCameraProducerPerspective();
             ASSERT_NE(producer, nullptr);
             EXPECT_EQ(producer->Position.Get(), OzmDouble3(1, 2, 3));
             // The producer camera has a node of its own although the model read from the file is
             // gone, and that node's translation was filled from the camera's Position.
             OzmNode* node = producer->GetNode();
             ASSERT_NE(node, nullptr);
             EXPECT_EQ(node->LclTranslation.Get(), OzmDouble3(1, 2, 3));
             // The node's translation is its own: the camera may go first.
             const OzmDouble3 moved(7, 7, 7);
             producer->Position.Set(&moved, eOzmDouble3);
             EXPECT_EQ(node->LclTranslation.Get(), OzmDouble3(1, 2, 3));
             producer->Destroy();
             EXPECT_EQ(node->LclTranslation.Get(), OzmDouble3(1, 2, 3));
             node->Destroy();
         };
     }},
    {"SwitcherRemap",
     [](World& world) -> std::function<void()> {
         world.AddNode("camA", OzmCamera::Create(world.scene, "camA"));
         world.AddNode("camB", OzmCamera::Create(world.scene, "camB"));
         // Two switcher models: the last by name is the scene's.
         OzmCameraSwitcher* other = OzmCameraSwitcher::Create(world.scene, "switchA");
         world.AddNode("switchA", other);
         OzmCameraSwitcher* switcher = OzmCameraSwitcher::Create(world.scene, "switchB");
         world.AddNode("switchB", switcher);
         switcher->AppendCameraName("camB");
         switcher->AppendCameraName("camA");
         OzmAnimCurve* curve = switcher->CameraIndex.GetCurve(world.layer, true);
         Key(curve, {1.0f, 2.0f, 3.0f});
         return [&world, switcher, curve] {
             EXPECT_EQ(world.scene->GlobalCameraSettings().GetCameraSwitcher(), switcher);
             OzmNode* kept = static_cast<OzmNode*>(world.Named(OzmNode::ClassId, "switchA"));
             ASSERT_NE(kept, nullptr);
             EXPECT_NE(kept->GetNodeAttribute(), nullptr);
             // A key holds a position, counted from 1, in the switcher's own name list, camB then
             // camA, and comes out as the camera's place in the scene, where camA was added first.
             // So 1 means camB and becomes 2, 2 means camA and becomes 1, and 3 lies beyond the
             // two names and stays 3.
             EXPECT_EQ(Keys(curve), (std::vector<float>{2.0f, 1.0f, 3.0f}));
         };
     }},
    {"LegacyShapeWeightWithItsCurves",
     [](World& world) -> std::function<void()> {
         OzmGeometry* geometry = OzmGeometry::Create(world.scene, "geometry");
         OzmBlendShape* blend = OzmBlendShape::Create(world.scene, "blend");
         geometry->AddDeformer(blend);
         OzmBlendShapeChannel* channel = OzmBlendShapeChannel::Create(world.scene, "channel");
         blend->AddBlendShapeChannel(channel);
         channel->AddTargetShape(OzmShape::Create(world.scene, "smile"));
         // The older weight sits on the geometry as a property named after the target shape. The
         // channel has a different name, so only the shape "smile" can lead from the property to
         // it.
         geometry->EnsureAnimatableDoubleProperty("smile");
         OzmProperty legacy = geometry->RootProperty.Find("smile");
         legacy.ModifyFlag(OzmPropertyFlags::eAnimatable, true);
         const double value = 40.0;
         legacy.Set(&value, eOzmDouble);
         OzmAnimCurve* curve = legacy.GetCurve(world.layer, true);
         Key(curve, {10.0f, 90.0f});
         return [&world, geometry, channel, curve] {
             EXPECT_FALSE(geometry->RootProperty.Find("smile").IsValid());
             EXPECT_EQ(channel->DeformPercent.Get(), 40.0);
             // The same curve object, not a copy: the curve moves from the old property to the
             // channel with its keys untouched.
             EXPECT_EQ(channel->DeformPercent.GetCurve(world.layer), curve);
             EXPECT_EQ(Keys(curve), (std::vector<float>{10.0f, 90.0f}));
         };
     }},
    {"LightAngles",
     [](World& world) -> std::function<void()> {
         OzmLight* light = OzmLight::Create(world.scene, "spot");
         world.AddNode("spot", light);
         const struct
         {
             const char* mName;
             double mValue;
         } older[] = {{"HotSpot", 20.0}, {"Cone angle", 45.0}};
         for (const auto& entry : older)
         {
             OzmProperty property = OzmProperty::Create(light->RootProperty, OzmDoubleDT, entry.mName, "");
             property.Set(&entry.mValue, eOzmDouble);
         }
         return [light] {
             EXPECT_EQ(light->InnerAngle.Get(), 20.0);
             EXPECT_EQ(light->OuterAngle.Get(), 45.0);
             // The values are copied over and the older property stays, unlike the shape weight
             // above, whose property is removed.
             EXPECT_TRUE(light->RootProperty.Find("HotSpot").IsValid());
         };
     }},
    {"MaterialIndicesIntoTheNodesList",
     [](World& world) -> std::function<void()> {
         // Polygon materials as positions in the node's material list.
         OzmMesh* mesh = OzmMesh::Create(world.scene, "mesh");
         OzmNode* node = world.AddNode("mesh", mesh);
         for (const char* name : {"m0", "m1"}) node->AddMaterial(OzmSurfaceMaterial::Create(world.scene, name));
         // The three polygons all use the same three points; only their number matters, one for
         // each material index below.
         mesh->InitControlPoints(3);
         for (int p = 0; p < 3; ++p)
         {
             mesh->BeginPolygon();
             for (int v = 0; v < 3; ++v) mesh->AddPolygon(v);
             mesh->EndPolygon();
         }
         mesh->CreateLayer();
         OzmLayerElementMaterial* element = OzmLayerElementMaterial::Create(mesh, "");
         element->SetMappingMode(OzmLayerElement::eByPolygon);
         element->SetReferenceMode(OzmLayerElement::eIndex);
         // Positions in the node's list of m0 and m1: polygon 0 takes m1, polygon 1 takes m0, and
         // 5 points past the end and has to come out as -1.
         for (int v : {1, 0, 5}) element->GetIndexArray().Add(v);
         mesh->GetLayer(0)->SetMaterials(element);
         return [mesh] {
             OzmLayerElementMaterial* read = mesh->GetLayer(0) ? mesh->GetLayer(0)->GetMaterials() : nullptr;
             ASSERT_NE(read, nullptr);
             EXPECT_EQ(read->GetReferenceMode(), OzmLayerElement::eIndexToDirect);
             ASSERT_EQ(read->GetIndexArray().GetCount(), 3);
             EXPECT_EQ(read->GetIndexArray().GetAt(2), -1);
             // Names are looked up through the index and direct arrays together, so the order in
             // which the materials were put into the direct array does not matter. The loop stops
             // before the third polygon, whose -1 is no position.
             std::vector<std::string> named;
             for (int p = 0; p < 2; ++p)
                 named.push_back(read->GetDirectArray().GetAt(read->GetIndexArray().GetAt(p))->GetName());
             EXPECT_EQ(named, (std::vector<std::string>{"m1", "m0"}));
         };
     }},
    {"TrimmedSurfaceRegions",
     [](World& world) -> std::function<void()> {
         // The file connects the boundaries; only their outer flags tell
         // the regions apart.
         OzmTrimNurbsSurface* trimmed = OzmTrimNurbsSurface::Create(world.scene, "trimmed");
         world.AddNode("trimmed", trimmed);
         for (auto [name, outer] : {std::pair{"outer", true}, {"hole", false}, {"island", true}})
         {
             OzmBoundary* boundary = OzmBoundary::Create(world.scene, name);
             OzmSetOuterFlag(*boundary, outer);
             trimmed->ConnectSrcObject(boundary);
         }
         // An outer boundary starts a region and the inner ones after it join that region: outer
         // and hole form region 0, island alone region 1. GetBoundary takes the boundary's index
         // first, then the region's.
         return [trimmed] {
             ASSERT_EQ(trimmed->GetTrimRegionCount(), 2);
             EXPECT_EQ(trimmed->GetBoundaryCount(0), 2);
             EXPECT_STREQ(trimmed->GetBoundary(1, 0)->GetName(), "hole");
             EXPECT_STREQ(trimmed->GetBoundary(0, 1)->GetName(), "island");
         };
     }},
    {"ReversedAimConstraint",
     [](World& world) -> std::function<void()> {
         OzmConstraintAim* aim = OzmConstraintAim::Create(world.scene, "aim");
         OzmNode* node = world.AddNode("target");
         // Connects the node on the destination side of the reference; GetConstrainedObject is
         // expected to find it only after the fix-up has turned the link round.
         aim->ConstrainedObject.ConnectDstObject(node);
         return [aim, node] {
             EXPECT_EQ(aim->GetConstrainedObject(), node);
             // The old link must be gone as well, or the node would be tied to the constraint in
             // both directions.
             EXPECT_EQ(aim->ConstrainedObject.GetDstObjectCount(), 0);
         };
     }},
    {"RefusedReversalKeepsItsConnection",
     [](World& world) -> std::function<void()> {
         RefusingAim* aim = RefusingAim::Make(world.scene);
         OzmNode* node = world.AddNode("target");
         aim->ConstrainedObject.ConnectDstObject(node);
         return [aim, node] {
             // The new link was refused, so the old one must still stand: dropping it without
             // regard to the refusal would leave the constraint with no object at all.
             EXPECT_EQ(aim->ConstrainedObject.GetSrcObjectCount(), 0);
             EXPECT_TRUE(aim->ConstrainedObject.IsConnectedDstObject(node));
         };
     }},
};

class V6PostImport : public ::testing::TestWithParam<FixUp>
{};

TEST_P(V6PostImport, SceneTakesTodaysForm)
{
    World world;
    const std::function<void()> check = GetParam().mBuild(world);
    world.PostImport();
    check();
}

// Names the cases by table row instead of by index, so a failure reads as
// "FixUps/V6PostImport.SceneTakesTodaysForm/LightAngles".
INSTANTIATE_TEST_SUITE_P(FixUps, V6PostImport, ::testing::ValuesIn(kFixUps),
                         [](const ::testing::TestParamInfo<FixUp>& param) { return std::string(param.param.mName); });

TEST(V6PostImportPrefixes, NestedDocumentMembersLoseTheirDocumentsPrefixOnly)
{
    World world;
    OzmDocument* library = OzmDocument::Create(world.scene, "library");
    OzmNode* own = OzmNode::Create(library, "");
    own->SetName("library::part");
    OzmNode* foreign = OzmNode::Create(library, "");
    // Looks like a prefixed name, but "other" is not the name of the document that holds the node,
    // so it has to stay whole.
    foreign->SetName("other::part");
    OzmNode* top = OzmNode::Create(world.scene, "");
    top->SetName("library::top");
    OzmReaderOzm6Impl::StripDocumentPrefixes(*world.scene);
    EXPECT_STREQ(own->GetName(), "part");
    EXPECT_STREQ(foreign->GetName(), "other::part");
    // The scene itself belongs to no document: its members keep their names.
    EXPECT_STREQ(top->GetName(), "library::top");
}
// A subdivision's levels are the meshes of its first node: the second
// attribute is the base level, the last (with more than two) the finest.
TEST(V6PostImportSubDiv, LevelsTakeTheNodesMeshes)
{
    struct Case
    {
        const char* name;
        int meshes;  // attached after the subdivision
        const char* base;
        const char* finest;
    };
    // With three meshes the node's attributes are the subdivision, m0, m1 and m2: the second is
    // the base and the last the finest. With one mesh there are only two attributes, so m0 is the
    // base and no finest level is set.
    const Case cases[] = {
        {"three meshes", 3, "m0", "m2"},
        {"one mesh", 1, "m0", nullptr},
        {"none", 0, nullptr, nullptr},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        World world;
        OzmSubDiv* subdiv = OzmSubDiv::Create(world.scene, "smooth");
        OzmNode* node = world.AddNode("smooth", subdiv);
        for (int i = 0; i < c.meshes; ++i)
            node->AddNodeAttribute(OzmMesh::Create(world.scene, ("m" + std::to_string(i)).c_str()));
        subdiv->InitLevels(4, 0, 3);
        OzmSubDiv* loose = OzmSubDiv::Create(world.scene, "loose");
        loose->InitLevels(2, 0, 3);
        world.PostImport();
        // EXPECT_STREQ takes two null pointers as equal, so a null name in the table expects that
        // no mesh was set.
        EXPECT_STREQ(subdiv->GetBaseMesh() ? subdiv->GetBaseMesh()->GetName() : nullptr, c.base);
        EXPECT_STREQ(subdiv->GetFinestMesh() ? subdiv->GetFinestMesh()->GetName() : nullptr, c.finest);
        // The levels between stay empty even in the first case, where m1 is attached to the node.
        EXPECT_EQ(subdiv->GetLevelMesh(1), nullptr);
        EXPECT_EQ(subdiv->GetLevelMesh(2), nullptr);
        // No node: nothing to take.
        EXPECT_EQ(loose->GetBaseMesh(), nullptr);
        EXPECT_EQ(loose->GetFinestMesh(), nullptr);
    }
}

// A skeleton class an application derives from the built-in one.
using DerivedSkeleton = OzmTestDerivedClass<OzmSkeleton>;

// Bones read from older files whose parent is no bone inherit as the older
// products did; bones under bones, nodes made here and other nodes keep
// their type. Bones of a derived class count too, alone in the scene.
TEST(V6PostImportSkeletons, BonesUnderOtherNodesTakeTheOlderInheritance)
{
    // The second pass makes its bones from a registered subclass only, so a search for exactly the
    // built-in class would find none of them.
    for (const bool derived : {false, true})
    {
        World world;
        // The class id is static but is registered with this pass's manager, so it has to be set
        // before the first bone is made.
        if (derived)
            DerivedSkeleton::ClassId =
                world.manager->RegisterClass("DerivedSkeleton", OzmSkeleton::ClassId, &DerivedSkeleton::Allocate);
        auto bone = [&](const char* name) -> OzmNodeAttribute* {
            return derived
                       ? static_cast<DerivedSkeleton*>(DerivedSkeleton::ClassId.Create(world.manager, name, nullptr))
                       : OzmSkeleton::Create(world.manager, name);
        };
        OzmNode* hip = world.AddNode("hip");
        OzmNode* thigh = world.AddNode("thigh", bone("thigh"));
        OzmNode* knee = world.AddNode("knee", bone("knee"));
        OzmNode* made = world.AddNode("made", bone("made"));
        OzmNode* plain = world.AddNode("plain");
        // World.AddNode put these under the root; here they get the parents that matter, thigh
        // under a node that is no bone and knee under a bone.
        hip->AddChild(thigh);
        thigh->AddChild(knee);
        for (OzmNode* node : {hip, thigh, knee, made, plain})
        {
            // All five start with the same inheritance, so any change is the fix-up's doing. Only
            // "made" is marked as not coming from a file.
            node->SetTransformationInheritType(OzmTransform::eInheritRrs);
            node->SetLoadedFromFile(node != made);
        }
        OzmFixOlderSkeletonInheritType(world.scene);
        // The one node that meets every condition: a bone, read from a file, under a parent that
        // is no bone. Of the others, knee has a bone for a parent, made was not read, and hip and
        // plain are not bones.
        EXPECT_EQ(thigh->GetTransformationInheritType(), OzmTransform::eInheritRSrs) << derived;
        for (OzmNode* node : {hip, knee, made, plain})
            EXPECT_EQ(node->GetTransformationInheritType(), OzmTransform::eInheritRrs) << node->GetName() << derived;
    }
    // The static id outlives the loop, while the manager it was registered with has been
    // destroyed, so it is cleared.
    DerivedSkeleton::ClassId = OzmClassId();
}
}  // namespace
