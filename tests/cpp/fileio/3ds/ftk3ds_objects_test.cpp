// Flat records read from a database: materials and their maps, meshes,
// lights, cameras and keyframer motions.

#include <cmath>
#include <functional>

#include "cpp/fileio/3ds/ftk3ds_fixture.h"
#include "cpp/fileio/3ds/scene_3ds.h"
#include "fileio/3ds/3dsftk/ftk3ds_objects.h"

using namespace scene3ds;

namespace {
// Reads small .3ds databases built in memory and checks the flat records the toolkit makes of
// them. A test writes chunks through a ChunkBuilder3ds callback, ReadScene wraps them into a whole
// file and reads it, and a getter by index fills one of the record pointers held here. Those
// pointers are members so that TearDown can release the records even when an assertion ends a test
// early. Later checks compare fields with the bytes written and look at the toolkit's error list,
// since a getter can hand out a partly filled record and still have raised an error.
class Ftk3dsObjectsTest : public Ftk3dsTest
{
protected:
    // A test fetches just some kinds of record, so several of these pointers are still null here
    // and the release functions have to accept that. The base class comes last, after the records
    // read from its database are gone.
    void TearDown() override
    {
        Ftk3dsReleaseMaterial(&mMaterial);
        Ftk3dsReleaseMesh(&mMesh);
        Ftk3dsReleaseLight(&mLight);
        Ftk3dsReleaseCamera(&mCamera);
        Ftk3dsReleaseObjectMotion(&mObject);
        Ftk3dsReleaseCameraMotion(&mCameraMotion);
        Ftk3dsTest::TearDown();
    }
    Ftk3dsDatabase* ReadScene(const std::function<void(ChunkBuilder3ds&)>& mdata,
                              const std::function<void(ChunkBuilder3ds&)>& kf = nullptr)
    {
        // The last argument decides whether the file gets a keyframer section. The empty callback
        // merely stands in for a null std::function, which would throw if it were called.
        return Read(File(
            mdata, kf ? kf : [](ChunkBuilder3ds&) {}, kf != nullptr));
    }
    // The material of one MAT_ENTRY whose children body writes.
    Ftk3dsMaterial* ReadMaterial(const std::function<void(ChunkBuilder3ds&)>& body)
    {
        Ftk3dsDatabase* db = ReadScene([&](ChunkBuilder3ds& b) {
            b.Begin(0xAFFF).NameChunk(0xA000, "M");
            body(b);
            b.End();
        });
        // The file holds a single MAT_ENTRY, so index 0 is the one body wrote into. Storing it in
        // the member hands its release to TearDown; a second call in the same test would overwrite
        // the pointer and leak the first record.
        Ftk3dsGetMaterialByIndex(db, 0, &mMaterial);
        return mMaterial;
    }

    Ftk3dsMaterial* mMaterial = nullptr;
    Ftk3dsMesh* mMesh = nullptr;
    Ftk3dsLight* mLight = nullptr;
    Ftk3dsCamera* mCamera = nullptr;
    Ftk3dsObjectMotion* mObject = nullptr;
    Ftk3dsCameraMotion* mCameraMotion = nullptr;
};

struct TilingRow
{
    std::string id;
    // Written as the word of chunk 0xA351 inside the texture map 0xA200.
    uint16_t flags;
    int tiling;
    int tint;
};

class Ftk3dsTilingTest : public Ftk3dsObjectsTest, public ::testing::WithParamInterface<TilingRow>
{};

std::string TilingId(const ::testing::TestParamInfo<TilingRow>& info)
{
    return info.param.id;
}
}  // namespace

TEST_P(Ftk3dsTilingTest, FlagsGiveTilingAndTint)
{
    const TilingRow& row = GetParam();
    Ftk3dsMaterial* m = ReadMaterial([&](ChunkBuilder3ds& b) { b.Begin(0xA200).WordChunk(0xA351, row.flags).End(); });
    ASSERT_NE(m, nullptr);
    EXPECT_EQ(m->maps[kFtk3dsMapTexture].tiling, row.tiling);
    EXPECT_EQ(m->maps[kFtk3dsMapTexture].tint, row.tint);
    EXPECT_FALSE(Ftk3dsErrorPending());
}

// The rows show which bits win. For tiling, 0x0001 alone gives 3 but 0x0011 gives 2, so bit 0x0010
// matters only beside 0x0001 here. For tint, 0x0040 gives 1, 0x0080 gives 2 and both together give
// 3; adding 0x0200 to 0x0040 turns 1 into 4, while adding it to 0x0080 leaves 2.
INSTANTIATE_TEST_SUITE_P(Maps, Ftk3dsTilingTest,
                         ::testing::Values(TilingRow{"none", 0x0000, 1, 0}, TilingRow{"decal_and_tile", 0x0011, 2, 0},
                                           TilingRow{"tile_only", 0x0001, 3, 0}, TilingRow{"rgb_tint", 0x00C0, 1, 3},
                                           TilingRow{"two_colours", 0x0080, 1, 2},
                                           TilingRow{"alpha_tint", 0x0240, 1, 4}, TilingRow{"one_colour", 0x0040, 1, 1},
                                           TilingRow{"two_colours_over_alpha", 0x0280, 1, 2}),
                         TilingId);

TEST_F(Ftk3dsObjectsTest, MaterialColoursPercentagesAndSign)
{
    Ftk3dsMaterial* m = ReadMaterial([](ChunkBuilder3ds& b) {
        b.Begin(0xA020);
        Color24(b, 255, 128, 0);
        b.End();
        b.Begin(0xA040).Begin(0x0030).I16(50).End().Begin(0x0031).F32(0.9f).End().End();
        b.Begin(0xA041).Begin(0x0031).F32(0.25f).End().End();
        // The 40 written here comes back as -0.4 although no negative number is in the file. The
        // empty chunk 0xA08A that follows carries no value, just its presence.
        b.Begin(0xA050).Begin(0x0030).I16(40).End().End();
        b.Begin(0xA08A).End();
        b.Begin(0xA081).End();
        // Two percentages compete inside the bump map: 10 in the general chunk 0x0030 and 75 in
        // 0xA252. The record ends with 0.75, so the map's own chunk decides.
        b.Begin(0xA230).Begin(0x0030).I16(10).End().Begin(0xA252).I16(75).End().End();
    });
    ASSERT_NE(m, nullptr);
    EXPECT_FLOAT_EQ(m->diffuse.r, 1.0f);
    EXPECT_NEAR(m->diffuse.g, 128.0 / 255.0, 1e-6);
    EXPECT_FLOAT_EQ(m->diffuse.b, 0.0f);
    EXPECT_FLOAT_EQ(m->shininess, 0.5f);  // the integer percentage wins
    EXPECT_FLOAT_EQ(m->shinStrength, 0.25f);
    EXPECT_FLOAT_EQ(m->transparency, -0.4f);
    EXPECT_TRUE(m->twoSided);
    EXPECT_FLOAT_EQ(m->maps[kFtk3dsMapBump].percent, 0.75f);
    EXPECT_FALSE(Ftk3dsErrorPending());
}

TEST_F(Ftk3dsObjectsTest, UnexpectedMaterialChunkStopsWithErrorFour)
{
    Ftk3dsMaterial* m = ReadMaterial([](ChunkBuilder3ds& b) {
        b.Begin(0xA081).End();
        b.Begin(0xA082).End();  // MAT_DECAL
        // Placed after the unexpected chunk on purpose: additive staying false is the proof that
        // reading stopped and did not just skip one chunk.
        b.Begin(0xA083).End();
    });
    ASSERT_NE(m, nullptr);
    EXPECT_EQ(Errors(), std::vector<int>{kFtk3dsErrInvalidChunk});
    EXPECT_TRUE(m->twoSided);   // read before
    EXPECT_FALSE(m->additive);  // not after
}

// The diffuse chunk is not empty: it has a child with three bytes, but under tag 0x0012, which is
// not accepted as the colour. The record itself is ignored here and released by TearDown.
TEST_F(Ftk3dsObjectsTest, DiffuseWithoutColourIsErrorSeven)
{
    ReadMaterial([](ChunkBuilder3ds& b) { b.Begin(0xA020).Begin(0x0012).U8(1).U8(2).U8(3).End().End(); });
    EXPECT_EQ(Errors(), std::vector<int>{kFtk3dsErrUnfoundChunk});
}

// Names in this format are traditionally short, 10 characters for an object and 16 for a material.
// These run to more than 25, so a fixed buffer anywhere on the way to the records would show up as
// a cut string.
TEST_F(Ftk3dsObjectsTest, LongNamesStayWhole)
{
    const std::string material = "a_material_name_of_thirty_chars";
    const std::string map = "a_long_texture_file_name.png";
    const std::string object = "an_object_name_well_past_ten";
    Ftk3dsDatabase* db = ReadScene([&](ChunkBuilder3ds& b) {
        Material(b, material, 1, 2, 3, map);
        Mesh(b, Quad(object));
    });
    Ftk3dsGetMaterialByIndex(db, 0, &mMaterial);
    Ftk3dsGetMeshByIndex(db, 0, &mMesh);
    ASSERT_TRUE(mMaterial && mMesh);
    EXPECT_EQ(std::string(mMaterial->name), material);
    EXPECT_EQ(std::string(mMaterial->maps[kFtk3dsMapTexture].name), map);
    EXPECT_EQ(std::string(mMesh->name), object);
}

TEST_F(Ftk3dsObjectsTest, MeshArraysGroupsAndDirectFlags)
{
    Ftk3dsDatabase* db = ReadScene([](ChunkBuilder3ds& b) {
        b.Begin(0x4000).Str("Box");
        b.Begin(0x4100);
        b.Begin(0x4110).U16(3).Point(0, 0, 0).Point(1, 0, 0).Point(0, 1, 0).End();
        // The count of two is followed by four words a face, three vertex indices and a flag word:
        // 0, 1, 2, 0 and then 2, 1, 0, 0. The group and smoothing chunks come after as children of
        // this same chunk, which is why it stays open.
        b.Begin(0x4120).U16(2).U16(0).U16(1).U16(2).U16(0).U16(2).U16(1).U16(0).U16(0);
        b.Begin(0x4130).Str("A").U16(1).U16(1).End();
        b.Begin(0x4130).Str("B").U16(1).U16(0).End();
        b.Begin(0x4150).U32(4).End();  // one mask for two faces
        b.End();
        b.Begin(0x4010).End();  // OBJ_HIDDEN inside the mesh: not the object's
        b.End();
        b.Begin(0x4012).End();  // OBJ_DOESNT_CAST: the object's
        b.End();
    });
    Ftk3dsGetMeshByIndex(db, 0, &mMesh);
    ASSERT_NE(mMesh, nullptr);
    EXPECT_EQ(mMesh->vertices, 3);
    EXPECT_EQ(mMesh->faces, 2);
    // An assertion rather than an expectation, because the next lines index matArray[0] and
    // matArray[1].
    ASSERT_EQ(mMesh->materials, 2);
    EXPECT_STREQ(mMesh->matArray[0].name, "A");
    EXPECT_EQ(mMesh->matArray[0].faceIndex[0], 1);
    EXPECT_STREQ(mMesh->matArray[1].name, "B");
    ASSERT_NE(mMesh->smoothArray, nullptr);
    EXPECT_EQ(mMesh->smoothArray[0], 4u);
    EXPECT_EQ(mMesh->smoothArray[1], 0u);  // past the short list
    EXPECT_FALSE(mMesh->hidden);
    EXPECT_TRUE(mMesh->noCast);
    EXPECT_FALSE(Ftk3dsErrorPending());
}

// A material library has 0x3DAA as its top chunk and holds no meshes, so the file is built
// directly instead of through File. Asking for a mesh must raise an error rather than just leave
// the pointer null.
TEST_F(Ftk3dsObjectsTest, MeshesOfALibraryAreErrorSix)
{
    ChunkBuilder3ds b;
    b.Begin(0x3DAA);
    Material(b, "M", 1, 1, 1);
    b.End();
    Ftk3dsDatabase* db = Read(b.Take());
    Ftk3dsGetMeshByIndex(db, 0, &mMesh);
    EXPECT_EQ(Errors(), std::vector<int>{kFtk3dsErrWrongDatabase});
}

struct LensRow
{
    std::string id;
    float focal;
    float fov;
};

class Ftk3dsLensTest : public Ftk3dsObjectsTest, public ::testing::WithParamInterface<LensRow>
{};

TEST_P(Ftk3dsLensTest, FieldOfViewFromFocalLength)
{
    const LensRow& row = GetParam();
    Ftk3dsDatabase* db = ReadScene([&](ChunkBuilder3ds& b) {
        // After the two points come two floats, and the second one is the focal length under test.
        b.Begin(0x4000).Str("Cam").Begin(0x4700).Point(0, 0, 0).Point(1, 1, 1).F32(0).F32(row.focal).End().End();
    });
    Ftk3dsGetCameraByIndex(db, 0, &mCamera);
    ASSERT_NE(mCamera, nullptr);
    EXPECT_NEAR(mCamera->fov, row.fov, 1e-3);
    EXPECT_TRUE(std::isfinite(mCamera->fov));
    // No range chunk is written, so these are the defaults the record starts with.
    EXPECT_FLOAT_EQ(mCamera->nearRange, 10.0f);
    EXPECT_FLOAT_EQ(mCamera->farRange, 1000.0f);
}

// The field of view is 2400 divided by the focal length: 2400 / 50 = 48 and 2400 / 35 = 68.571. A
// focal length of 0 would make that infinite, so the camera keeps its default of 45.
INSTANTIATE_TEST_SUITE_P(Cameras, Ftk3dsLensTest,
                         ::testing::Values(LensRow{"lens_50", 50.0f, 48.0f}, LensRow{"lens_35", 35.0f, 68.571f},
                                           LensRow{"lens_0_keeps_default", 0.0f, 45.0f}),
                         [](const ::testing::TestParamInfo<LensRow>& row) { return row.param.id; });

TEST_F(Ftk3dsObjectsTest, ExcludeListGrowsAndSpotKeepsItsParts)
{
    Ftk3dsDatabase* db = ReadScene([](ChunkBuilder3ds& b) {
        b.Begin(0x4000).Str("Spot").Begin(0x4600).Point(1, 2, 3);
        Color24(b, 255, 0, 0);
        // Six names end up in a list with room for ten, so count and not capacity tells how many
        // entries are in use.
        for (int i = 0; i < 6; ++i) b.NameChunk(0x4654, "Obj" + std::to_string(i));
        b.Begin(0x4610).Point(4, 5, 6).F32(20).F32(30);
        b.NameChunk(0x4654, "ignored");  // only under the light itself
        b.Begin(0x4630).End();
        b.End();
        b.End().End();
    });
    EXPECT_EQ(Ftk3dsOmniCount(db), 0u);
    // The child 0x4610 makes this light a spot, so it is no omni. Asking for omni 0 leaves the
    // pointer null and, as the last check shows, raises no error.
    Ftk3dsGetOmniByIndex(db, 0, &mLight);
    EXPECT_EQ(mLight, nullptr);
    Ftk3dsGetSpotByIndex(db, 0, &mLight);
    ASSERT_NE(mLight, nullptr);
    ASSERT_NE(mLight->spot, nullptr);
    EXPECT_EQ(mLight->exclude->count, 6u);
    EXPECT_EQ(mLight->exclude->capacity, 10u);
    EXPECT_STREQ(mLight->exclude->list[5], "Obj5");
    EXPECT_FLOAT_EQ(mLight->color.r, 1.0f);
    EXPECT_FLOAT_EQ(mLight->color.g, 0.0f);
    EXPECT_FLOAT_EQ(mLight->spot->hotspot, 20.0f);
    EXPECT_FLOAT_EQ(mLight->spot->target.z, 6.0f);
    EXPECT_TRUE(mLight->spot->castShadows);
    EXPECT_FALSE(Ftk3dsErrorPending());
}

TEST_F(Ftk3dsObjectsTest, MotionKeysKeepOnlyTheSplineValuesTheirFlagsAnnounce)
{
    Ftk3dsDatabase* db = ReadScene([](ChunkBuilder3ds& b) { Mesh(b, Quad("Box")); },
                                   [](ChunkBuilder3ds& b) {
                                       NodeSpec n;
                                       n.name = "Box";
                                       n.hasPivot = true;
                                       n.pivot = {1, 2, 3};
                                       // Flags 0x0005 have bits 0 and 2 set, so two floats follow
                                       // in bit order: 0.5 is the tension and -0.25 the bias.
                                       // Continuity, bit 1, is not announced and stays 0; a reader
                                       // that took the floats by position would put -0.25 there.
                                       n.tracks.push_back({0xB020, {Key{0, 0x0005, {0.5f, -0.25f}, {7, 8, 9}}}});
                                       Node(b, n);
                                   });
    Ftk3dsGetObjectMotionByIndex(db, 0, &mObject);
    ASSERT_NE(mObject, nullptr);
    EXPECT_STREQ(mObject->name, "Box");
    EXPECT_FLOAT_EQ(mObject->pivot.y, 2.0f);
    ASSERT_EQ(mObject->position.keys, 1u);
    const Ftk3dsKeyHeader& key = mObject->position.keyHeaders[0];
    EXPECT_EQ(key.frame, 0u);
    EXPECT_EQ(key.flags, 0x0005);
    EXPECT_FLOAT_EQ(key.tension, 0.5f);
    EXPECT_FLOAT_EQ(key.continuity, 0.0f);
    EXPECT_FLOAT_EQ(key.bias, -0.25f);
    EXPECT_FLOAT_EQ(static_cast<Ftk3dsPoint*>(mObject->position.values)[0].z, 9.0f);
    EXPECT_EQ(mObject->rotation.keys, 0u);
    EXPECT_FALSE(Ftk3dsErrorPending());
}

TEST_F(Ftk3dsObjectsTest, CameraMotionPairsItsTargetByName)
{
    Ftk3dsDatabase* db = ReadScene(
        [](ChunkBuilder3ds& b) {
            b.Begin(0x4000).Str("Cam").Begin(0x4700).Point(0, 0, 0).Point(1, 1, 1).F32(0).F32(50).End().End();
        },
        [](ChunkBuilder3ds& b) {
            Node(b, NodeSpec{0xB003, "Cam", 0, -1, "", false, {}, {{0xB020, {PointKey(0, 1, 2, 3)}}}});
            // The target is a node of its own, 0xB004, with the same name as the camera. It has
            // two keys against the camera's one, so the counts below show that the two tracks were
            // not mixed up.
            Node(b, NodeSpec{
                        0xB004, "Cam", 1, -1, "", false, {}, {{0xB020, {PointKey(0, 4, 5, 6), PointKey(5, 1, 1, 1)}}}});
        });
    EXPECT_EQ(Ftk3dsCameraMotionCount(db), 1u);
    Ftk3dsGetCameraMotionByIndex(db, 0, &mCameraMotion);
    ASSERT_NE(mCameraMotion, nullptr);
    EXPECT_EQ(mCameraMotion->position.keys, 1u);
    // A track missing from the node gives zero keys.
    EXPECT_EQ(mCameraMotion->fov.keys, 0u);
    EXPECT_EQ(mCameraMotion->target.keys, 2u);
    EXPECT_FLOAT_EQ(static_cast<Ftk3dsPoint*>(mCameraMotion->target.values)[0].x, 4.0f);
}

TEST_F(Ftk3dsObjectsTest, LightNodesOfOneNameBothReadTheFirst)
{
    Ftk3dsDatabase* db =
        ReadScene([](ChunkBuilder3ds& b) { b.Begin(0x4000).Str("Lamp").Begin(0x4600).Point(0, 0, 0).End().End(); },
                  [](ChunkBuilder3ds& b) {
                      Node(b, NodeSpec{0xB005, "Lamp", 0, -1, "", false, {}, {{0xB020, {PointKey(0, 1, 0, 0)}}}});
                      Node(b, NodeSpec{0xB005, "Lamp", 1, -1, "", false, {}, {{0xB020, {PointKey(0, 2, 0, 0)}}}});
                  });
    EXPECT_EQ(Ftk3dsOmniMotionCount(db), 2u);
    for (uint32_t index : {0u, 1u})
    {
        // The fixture has no member for omni motions, so each pass releases its own.
        Ftk3dsOmniMotion* motion = nullptr;
        Ftk3dsGetOmniMotionByIndex(db, index, &motion);
        ASSERT_NE(motion, nullptr) << index;
        ASSERT_EQ(motion->position.keys, 1u);
        // The second node's key has x = 2, yet index 1 also gives 1: the index yields a name, and
        // the name is then looked up from the start.
        EXPECT_FLOAT_EQ(static_cast<Ftk3dsPoint*>(motion->position.values)[0].x, 1.0f) << index;
        Ftk3dsReleaseOmniMotion(&motion);
    }
    EXPECT_FALSE(Ftk3dsErrorPending());
}
