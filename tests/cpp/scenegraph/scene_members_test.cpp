// The scene's members by class: counts and indexes over a class and the
// classes derived from it, adding and removing, look-ups by name, the
// character family's create and destroy, the filled arrays, and what the
// scene answers for the members it cannot hold yet.

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "animation/anim_stack.h"
#include "animation/character/character.h"
#include "animation/character/character_pose.h"
#include "animation/character/control_set_plug.h"
#include "base/vector4.h"
#include "geometry/file_texture.h"
#include "geometry/line.h"
#include "geometry/mesh.h"
#include "geometry/surface_material.h"
#include "geometry/texture.h"
#include "geometry/video.h"
#include "scene_fixture.h"
#include "scenegraph/node.h"
#include "scenegraph/pose.h"
#include "scenegraph/scene.h"

namespace {
// gtest builds a new fixture for each test, so no member made by one test can shift the counts or
// indexes another one reads.
struct SceneMembersTest : SceneFixture
{
    void SetUp() override
    {
        // Made in SetUp and not in a constructor, because a failed ASSERT here stops the test body
        // from running with a null scene.
        mScene = OzmScene::Create(mManager, "scene");
        ASSERT_NE(mScene, nullptr);
    }

    OzmScene* mScene = nullptr;
};

// One kind of member as the scene lists it.
struct Kind
{
    const char* name;
    // Counts objects of the class and of the classes derived from it; count and get together let a
    // test walk the list as indexes 0 to count - 1.
    std::function<int(OzmScene*)> count;
    // Answers null for an index outside the list, negative ones included.
    std::function<OzmObject*(OzmScene*, int)> get;
    // The rows cast the object to their own class without a check, so hand add and remove only an
    // object from the same row's make, or null, which a static_cast leaves null.
    std::function<bool(OzmScene*, OzmObject*)> add;
    std::function<bool(OzmScene*, OzmObject*)> remove;
    // Members of the kind made inside the scene, a derived class among them.
    std::function<std::vector<OzmObject*>(OzmScene*)> make;
};

// Used twice: to supply the test parameters, and inside the test to fill the scene with the other
// kinds. The functions capture nothing and get the scene as an argument, so a row works with any
// scene.
std::vector<Kind> Kinds()
{
    return {
        {"Geometry", [](OzmScene* s) { return s->GetGeometryCount(); },
         [](OzmScene* s, int i) -> OzmObject* { return s->GetGeometry(i); },
         [](OzmScene* s, OzmObject* o) { return s->AddGeometry(static_cast<OzmGeometry*>(o)); },
         [](OzmScene* s, OzmObject* o) { return s->RemoveGeometry(static_cast<OzmGeometry*>(o)); },
         [](OzmScene* s) {
             // The elements of a braced list are evaluated from left to right, so the vector holds
             // the objects in the order they were created, which the test takes as the expected
             // order.
             return std::vector<OzmObject*>{OzmMesh::Create(s, "mesh"), OzmGeometry::Create(s, "plain"),
                                            OzmLine::Create(s, "line")};
         }},
        {"Material", [](OzmScene* s) { return s->GetMaterialCount(); },
         [](OzmScene* s, int i) -> OzmObject* { return s->GetMaterial(i); },
         [](OzmScene* s, OzmObject* o) { return s->AddMaterial(static_cast<OzmSurfaceMaterial*>(o)); },
         [](OzmScene* s, OzmObject* o) { return s->RemoveMaterial(static_cast<OzmSurfaceMaterial*>(o)); },
         [](OzmScene* s) {
             // The plain material is made between two derived ones. A list gathered class by class
             // would come out in another order and fail the comparison.
             return std::vector<OzmObject*>{OzmSurfacePhong::Create(s, "phong"), OzmSurfaceMaterial::Create(s, "base"),
                                            OzmSurfaceLambert::Create(s, "lambert")};
         }},
        {"Texture", [](OzmScene* s) { return s->GetTextureCount(); },
         [](OzmScene* s, int i) -> OzmObject* { return s->GetTexture(i); },
         [](OzmScene* s, OzmObject* o) { return s->AddTexture(static_cast<OzmTexture*>(o)); },
         [](OzmScene* s, OzmObject* o) { return s->RemoveTexture(static_cast<OzmTexture*>(o)); },
         [](OzmScene* s) {
             // Each row has to make at least two members, since the test expects made[1] to move
             // to the front once the first is removed.
             return std::vector<OzmObject*>{OzmTexture::Create(s, "wood"), OzmTexture::Create(s, "stone")};
         }},
        {"Pose", [](OzmScene* s) { return s->GetPoseCount(); },
         [](OzmScene* s, int i) -> OzmObject* { return s->GetPose(i); },
         [](OzmScene* s, OzmObject* o) { return s->AddPose(static_cast<OzmPose*>(o)); },
         [](OzmScene* s, OzmObject* o) { return s->RemovePose(static_cast<OzmPose*>(o)); },
         [](OzmScene* s) {
             return std::vector<OzmObject*>{OzmPose::Create(s, "bind"), OzmPose::Create(s, "rest")};
         }},
    };
}

struct SceneKindTest : SceneMembersTest, ::testing::WithParamInterface<Kind>
{};

// gtest builds the test's full name from this text, so the names in the table must be unique and
// consist of letters, digits or underscores.
std::string KindName(const ::testing::TestParamInfo<Kind>& info)
{
    return info.param.name;
}

// Runs once for each row of Kinds(). It compares the whole list with what make returned, then
// takes the first member out, puts it back and takes it out for good.
TEST_P(SceneKindTest, ListsMembersOfTheClassAndDerivedClassesInConnectionOrder)
{
    const Kind& kind = GetParam();
    EXPECT_EQ(kind.count(mScene), 0);
    EXPECT_EQ(kind.get(mScene, 0), nullptr);
    // Members of every other kind around them are not listed.
    OzmNode::Create(mScene, "node");
    // Names are compared as text, not as pointers, because this is a second table built by a new
    // call. The other kinds are made first, so a list that let them in would also have its indexes
    // shifted.
    for (const Kind& other : Kinds())
        if (std::string(other.name) != kind.name) other.make(mScene);
    const std::vector<OzmObject*> made = kind.make(mScene);
    // Most telling for the Pose row: a character pose is a member of the scene but must not be
    // counted as a pose.
    OzmCharacterPose::Create(mScene, "character pose");
    std::vector<OzmObject*> listed;
    for (int i = 0; i < kind.count(mScene); ++i) listed.push_back(kind.get(mScene, i));
    // Compares the pointers in order, so a missing, additional, repeated or misplaced member fails
    // here.
    EXPECT_EQ(listed, made);
    EXPECT_EQ(kind.get(mScene, -1), nullptr);
    // With three members the valid indexes are 0 to 2, and 3 is the first one past the end.
    EXPECT_EQ(kind.get(mScene, kind.count(mScene)), nullptr);

    // An object made outside joins at the end and leaves again.
    OzmObject* first = made.front();
    EXPECT_TRUE(kind.remove(mScene, first));
    // For the geometries the count goes from 3 to 2 and the plain geometry moves from index 1 to
    // 0: removal closes the gap.
    EXPECT_EQ(kind.count(mScene), int(listed.size()) - 1);
    EXPECT_EQ(kind.get(mScene, 0), made[1]);
    // The object is no longer connected, so a second removal has nothing to do and says so.
    EXPECT_FALSE(kind.remove(mScene, first));
    EXPECT_TRUE(kind.add(mScene, first));
    // Adding appends: mesh, plain, line became plain, line, and now reads plain, line, mesh.
    EXPECT_EQ(kind.get(mScene, kind.count(mScene) - 1), first);
    EXPECT_FALSE(kind.add(mScene, nullptr));
    EXPECT_FALSE(kind.remove(mScene, nullptr));
    // Leaving the scene does not destroy it.
    EXPECT_TRUE(kind.remove(mScene, first));
    EXPECT_FALSE(mScene->IsConnectedSrcObject(first));
    first->Destroy();
}

// The rows are collected before any fixture exists, which is why make is a function to be called
// later and not a ready list of objects.
INSTANTIATE_TEST_SUITE_P(Kinds, SceneKindTest, ::testing::ValuesIn(Kinds()), KindName);

// A look-up by name has to filter by class as well as by name, and among several matches the one
// connected first wins.
TEST_F(SceneMembersTest, NamedMaterialsAndTexturesAreTheFirstOfTheirClass)
{
    // A texture and a node share the name; the material is found, the first
    // of two with the name, and the name is compared byte for byte.
    OzmTexture* woodTexture = OzmTexture::Create(mScene, "wood");
    OzmNode::Create(mScene, "wood");
    // The phong material is created before the plain one of the same name, so it is the expected
    // answer although its class is a derived one.
    OzmSurfacePhong* wood = OzmSurfacePhong::Create(mScene, "wood");
    OzmSurfaceMaterial::Create(mScene, "wood");
    OzmTexture* stone = OzmTexture::Create(mScene, "stone");

    EXPECT_EQ(mScene->GetMaterial("wood"), wood);
    EXPECT_EQ(mScene->GetMaterial("Wood"), nullptr);
    // Only a texture has this name, so the material look-up must come back empty.
    EXPECT_EQ(mScene->GetMaterial("stone"), nullptr);
    EXPECT_EQ(mScene->GetMaterial(nullptr), nullptr);
    EXPECT_EQ(mScene->GetTexture("wood"), woodTexture);
    EXPECT_EQ(mScene->GetTexture("stone"), stone);
    // A mere beginning of a name is no match; the whole name must agree.
    EXPECT_EQ(mScene->GetTexture("woo"), nullptr);
    EXPECT_EQ(mScene->GetTexture(nullptr), nullptr);

    // A material that left the scene is no longer found.
    EXPECT_TRUE(mScene->RemoveMaterial(wood));
    // The plain material, whose pointer was not kept, now moves up as the first with this name.
    // The two checks together say that another object is found.
    EXPECT_NE(mScene->GetMaterial("wood"), wood);
    EXPECT_NE(mScene->GetMaterial("wood"), nullptr);
}

// This overload takes an index instead of a pointer. The pose it removes stays alive, so the test
// can still read its name and has to destroy it itself.
TEST_F(SceneMembersTest, RemovePoseByIndexDisconnectsThatPoseOnly)
{
    OzmPose* bind = OzmPose::Create(mScene, "bind");
    OzmPose* rest = OzmPose::Create(mScene, "rest");
    // With two poses the valid indexes are 0 and 1, so 2 tests the boundary and 100 a value far
    // beyond it.
    for (int index : {-1, 2, 100}) EXPECT_FALSE(mScene->RemovePose(index)) << index;
    EXPECT_EQ(mScene->GetPoseCount(), 2);

    EXPECT_TRUE(mScene->RemovePose(1));
    EXPECT_EQ(mScene->GetPoseCount(), 1);
    EXPECT_EQ(mScene->GetPose(0), bind);
    EXPECT_FALSE(mScene->IsConnectedSrcObject(rest));
    EXPECT_STREQ(rest->GetName(), "rest");
    // Index 1 was valid a moment ago, but with one pose left only 0 is.
    EXPECT_FALSE(mScene->RemovePose(1));
    EXPECT_TRUE(mScene->RemovePose(0));
    EXPECT_EQ(mScene->GetPoseCount(), 0);
    EXPECT_FALSE(mScene->RemovePose(0));
    rest->Destroy();
    bind->Destroy();
}

// The character family: create answers the new member's index, destroy
// takes the member at an index.
struct CharacterKind
{
    const char* name;
    // Gives back an index and no pointer, so a test fetches the new object through get.
    std::function<int(OzmScene*, const char*)> create;
    // Reports nothing, so whether a bad index was ignored can only be seen from the count.
    std::function<void(OzmScene*, int)> destroy;
    std::function<int(OzmScene*)> count;
    std::function<OzmObject*(OzmScene*, int)> get;
};

struct SceneCharacterKindTest : SceneMembersTest, ::testing::WithParamInterface<CharacterKind>
{};

std::string CharacterKindName(const ::testing::TestParamInfo<CharacterKind>& info)
{
    return info.param.name;
}

// Creates two members, tries indexes that must do nothing, then destroys the first and checks that
// the second takes its place.
TEST_P(SceneCharacterKindTest, CreateAnswersTheIndexAndDestroyTakesThatMember)
{
    const CharacterKind& kind = GetParam();
    EXPECT_EQ(kind.count(mScene), 0);
    EXPECT_EQ(kind.create(mScene, "first"), 0);
    EXPECT_EQ(kind.create(mScene, "second"), 1);
    // Fatal on purpose: the lines below read names through the two pointers and must not run
    // without them.
    ASSERT_EQ(kind.count(mScene), 2);
    OzmObject* first = kind.get(mScene, 0);
    OzmObject* second = kind.get(mScene, 1);
    ASSERT_NE(first, nullptr);
    ASSERT_NE(second, nullptr);
    EXPECT_STREQ(first->GetName(), "first");
    EXPECT_STREQ(second->GetName(), "second");
    EXPECT_TRUE(mScene->IsConnectedSrcObject(first));
    EXPECT_EQ(kind.get(mScene, 2), nullptr);
    EXPECT_EQ(kind.get(mScene, -1), nullptr);

    // Two members make 2 the first invalid index. The calls have to return quietly and leave both
    // members in place.
    for (int index : {-1, 2, 5}) kind.destroy(mScene, index);
    EXPECT_EQ(kind.count(mScene), 2);
    // From here on the variable first points to a destroyed object and must not be used. The
    // second member moves from index 1 to 0.
    kind.destroy(mScene, 0);
    ASSERT_EQ(kind.count(mScene), 1);
    EXPECT_EQ(kind.get(mScene, 0), second);
}

// Each row wraps the calls of one class in common signatures, so a new class of this family needs
// only another row. The suite prefix may repeat the one above because the suite names differ.
INSTANTIATE_TEST_SUITE_P(
    Kinds, SceneCharacterKindTest,
    ::testing::Values(CharacterKind{"Character", [](OzmScene* s, const char* n) { return s->CreateCharacter(n); },
                                    [](OzmScene* s, int i) { s->DestroyCharacter(i); },
                                    [](OzmScene* s) { return s->GetCharacterCount(); },
                                    [](OzmScene* s, int i) -> OzmObject* { return s->GetCharacter(i); }},
                      CharacterKind{"CharacterPose",
                                    [](OzmScene* s, const char* n) { return s->CreateCharacterPose(n); },
                                    [](OzmScene* s, int i) { s->DestroyCharacterPose(i); },
                                    [](OzmScene* s) { return s->GetCharacterPoseCount(); },
                                    [](OzmScene* s, int i) -> OzmObject* { return s->GetCharacterPose(i); }},
                      CharacterKind{"ControlSetPlug",
                                    [](OzmScene* s, const char* n) { return s->CreateControlSetPlug(n); },
                                    [](OzmScene* s, int i) { s->DestroyControlSetPlug(i); },
                                    [](OzmScene* s) { return s->GetControlSetPlugCount(); },
                                    [](OzmScene* s, int i) -> OzmObject* { return s->GetControlSetPlug(i); }}),
    CharacterKindName);

// Creating an object inside the scene already connects it, so CreateCharacterPose must not lead to
// a second entry for the same pose.
TEST_F(SceneMembersTest, CharacterPoseIsConnectedOnce)
{
    // Made with the scene as its container, the pose is not listed twice.
    EXPECT_EQ(mScene->CreateCharacterPose("stance"), 0);
    EXPECT_EQ(mScene->GetCharacterPoseCount(), 1);
    // Asks the scene's source connections by class as well, so the result does not rest on the
    // character pose count alone.
    EXPECT_EQ(mScene->GetSrcObjectCount(OzmCriteria::ObjectType(OzmCharacterPose::ClassId)), 1);
}

// The fill functions replace the array's content instead of appending to it. Each array is
// therefore given stale entries first.
TEST_F(SceneMembersTest, FilledArraysListTheMembersInOrderAfterEmptying)
{
    // Earlier content goes, storage included, even when nothing is added.
    OzmSurfaceMaterial* outside = OzmSurfaceMaterial::Create(mManager, "outside");
    OzmArray<OzmSurfaceMaterial*> materials;
    for (int i = 0; i < 5; ++i) materials.Add(outside);
    mScene->FillMaterialArray(materials);
    EXPECT_EQ(materials.GetCount(), 0);
    // A count of 0 alone would also hold if the old buffer were kept; the capacity shows that it
    // was released.
    EXPECT_EQ(materials.GetCapacity(), 0);

    OzmTexture* texture = OzmTexture::Create(mScene, "texture");
    OzmSurfaceMaterial* lambert = OzmSurfaceLambert::Create(mScene, "lambert");
    OzmSurfaceMaterial* phong = OzmSurfacePhong::Create(mScene, "phong");
    OzmSurfaceMaterial* base = OzmSurfaceMaterial::Create(mScene, "base");
    // Five stale entries against three materials in the scene: leftovers would show in the count,
    // and the texture made above must not appear either.
    for (int i = 0; i < 5; ++i) materials.Add(outside);
    mScene->FillMaterialArray(materials);
    ASSERT_EQ(materials.GetCount(), 3);
    EXPECT_EQ(materials.GetAt(0), lambert);
    EXPECT_EQ(materials.GetAt(1), phong);
    EXPECT_EQ(materials.GetAt(2), base);
    // Taken out and put back, a member moves to the end.
    mScene->RemoveMaterial(lambert);
    // The order goes from lambert, phong, base to phong, base, lambert.
    mScene->AddMaterial(lambert);
    mScene->FillMaterialArray(materials);
    ASSERT_EQ(materials.GetCount(), 3);
    EXPECT_EQ(materials.GetAt(0), phong);
    EXPECT_EQ(materials.GetAt(2), lambert);

    OzmArray<OzmTexture*> textures;
    // One stale null entry: appending would give a count of 2 with null in front.
    textures.Add(nullptr);
    mScene->FillTextureArray(textures);
    ASSERT_EQ(textures.GetCount(), 1);
    EXPECT_EQ(textures.GetAt(0), texture);
    outside->Destroy();
}

// A video can be connected to the scene and to a texture at once. The scene's count follows only
// its own connection.
TEST_F(SceneMembersTest, VideosAreCountedApartFromTheTexturesTheyFeed)
{
    OzmFileTexture* texture = OzmFileTexture::Create(mScene, "texture");
    // Created in the manager, so it is not a member until AddVideo connects it.
    OzmVideo* outside = OzmVideo::Create(mManager, "clip");
    EXPECT_EQ(mScene->GetVideoCount(), 0);
    EXPECT_FALSE(mScene->AddVideo(nullptr));
    ASSERT_TRUE(mScene->AddVideo(outside));
    // This second connection must neither add to the scene's video count nor turn the video into a
    // texture of the scene.
    texture->ConnectSrcObject(outside);
    EXPECT_EQ(mScene->GetVideoCount(), 1);
    EXPECT_EQ(mScene->GetVideo(0), outside);
    EXPECT_EQ(mScene->GetVideo(1), nullptr);
    EXPECT_EQ(mScene->GetTextureCount(), 1);
    EXPECT_TRUE(mScene->RemoveVideo(outside));
    // The video still feeds the texture, but that does not count as being in the scene, so the
    // second removal answers false.
    EXPECT_FALSE(mScene->RemoveVideo(outside));
    EXPECT_EQ(mScene->GetVideoCount(), 0);
    EXPECT_TRUE(mScene->IsConnectedSrcObject(texture));
}

TEST_F(SceneMembersTest, MembersTheSceneCannotHoldYetAreAnsweredAsNone)
{
    EXPECT_EQ(mScene->GetCurveOnSurfaceCount(), 0);

    // The scene has only its root node here, so there are no shared attributes to bring into line
    // and the call just has to return.
    mScene->SyncShowPropertyForInstance();
}

TEST_F(SceneMembersTest, CurrentStackIsTypedAndOnlyAStackIsTaken)
{
    OzmAnimStack* first = OzmAnimStack::Create(mScene, "first");
    OzmAnimStack* second = OzmAnimStack::Create(mScene, "second");
    // Nothing has been set yet, so the query falls back to the first stack in the scene.
    EXPECT_EQ(mScene->GetCurrentAnimationStack(), first);
    mScene->SetCurrentAnimationStack(second);
    EXPECT_EQ(mScene->GetCurrentAnimationStack(), second);
    // Both getters answer the same stack; one returns it typed, the other as a general object.
    EXPECT_EQ(mScene->GetCurrentAnimationStackObject(), second);

    // Something else is refused and the current stack stays.
    EXPECT_FALSE(mScene->SetCurrentAnimationStackObject(mScene->GetRootNode()));
    EXPECT_EQ(mScene->GetCurrentAnimationStack(), second);
    EXPECT_TRUE(mScene->SetCurrentAnimationStackObject(first));
    EXPECT_EQ(mScene->GetCurrentAnimationStack(), first);
    // Null is accepted, unlike the root node above, and answers true. The query still comes to the
    // first stack, which is also the one set before.
    EXPECT_TRUE(mScene->SetCurrentAnimationStackObject(nullptr));
    EXPECT_EQ(mScene->GetCurrentAnimationStack(), first);
}
}  // namespace
