// The database of a file: its indexes, mesh settings and background, and
// the parent names the keyframer hierarchy gives node headers.

#include <cstdlib>
#include <fstream>
#include <map>

#include "cpp/fileio/3ds/ftk3ds_fixture.h"

using Ftk3dsDatabaseTest = Ftk3dsTest;

namespace {
// Each node's name (with its instance) and the parent name its header got.
std::map<std::string, std::string> ParentNames(Ftk3dsDatabase* db)
{
    // Keyed by the node's name, so two nodes of equal name would share one entry. The cases
    // therefore give every node in a scene its own name.
    std::map<std::string, std::string> parents;
    // The loop reads names and chunks from db->nodes, so the index is brought up to date first. If
    // there is no list afterwards, the result is an empty map.
    Ftk3dsUpdateNodeList(db);
    for (uint32_t i = 0; db->nodes && i < db->nodes->count; ++i)
    {
        Ftk3dsChunk* node = db->nodes->list[i].chunk;
        if (!node) continue;
        Ftk3dsChunk* header = nullptr;
        Ftk3dsFindNextChunk(node->children, 0xB010, &header);
        char parent[64];
        Ftk3dsGetParentName(header, parent, sizeof(parent));
        // A node without a parent still gets an entry, with an empty string. The expected maps
        // must therefore list roots too.
        parents[db->nodes->list[i].name] = parent;
    }
    return parents;
}

// Wraps the callers' chunks in a 0x4D4D file: a 0x0002 chunk with the value 3, a 0x3D3D section
// filled by mdata, and a 0xB000 section only when kfdata is given. mdata is called without a
// check, so a scene of nodes alone passes an empty lambda. A callback must end each chunk it
// begins, or the End calls here would close the wrong one.
std::string Scene(const std::function<void(ChunkBuilder3ds&)>& mdata,
                  const std::function<void(ChunkBuilder3ds&)>& kfdata = nullptr)
{
    ChunkBuilder3ds b;
    b.Begin(0x4D4D).Begin(0x0002).U32(3).End();
    b.Begin(0x3D3D);
    mdata(b);
    b.End();
    if (kfdata)
    {
        b.Begin(0xB000);
        kfdata(b);
        b.End();
    }
    return b.End().Take();
}
}  // namespace

TEST_F(Ftk3dsDatabaseTest, AMaterialLibraryHasMaterialsAndNoObjects)
{
    ChunkBuilder3ds b;
    b.Begin(0x3DAA);
    b.Begin(0xAFFF).NameChunk(0xA000, "wood").End();
    // The name follows the colour here, so it has to be found by its tag and not as the first
    // child.
    b.Begin(0xAFFF).Begin(0xA010).Begin(0x0011).U8(1).U8(2).U8(3).End().End().NameChunk(0xA000, "stone").End();
    b.End();
    Ftk3dsDatabase* db = Read(b.Take());
    ASSERT_TRUE(Errors().empty());
    EXPECT_EQ(Ftk3dsMaterialCount(db), 2u);
    EXPECT_STREQ(db->materials->list[1].name, "stone");
    // The materials are siblings directly under the 0x3DAA chunk, so index 1 is the first child's
    // next.
    EXPECT_EQ(Ftk3dsGetMaterialChunk(db, 1), db->top->children->next);
    // With two materials, index 2 is the first one past the end. It gives null and, as the last
    // line checks, records no error.
    EXPECT_EQ(Ftk3dsGetMaterialChunk(db, 2), nullptr);
    Ftk3dsUpdateObjectList(db);
    // A file without objects gets a list with a count of 0, not a null list.
    ASSERT_NE(db->objects, nullptr);
    EXPECT_EQ(db->objects->count, 0u);
    EXPECT_TRUE(Errors().empty());
}

// Three states give three codes: a null database records 2, one that was initialised but never
// read records 5, and one read from a file with an unknown top chunk records 6. The errors are
// cleared in between so that each list shows one lookup's code alone.
TEST_F(Ftk3dsDatabaseTest, MaterialLookupsRefuseDatabasesThatAreNotThere)
{
    EXPECT_EQ(Ftk3dsGetMaterialChunk(nullptr, 0), nullptr);
    EXPECT_EQ(Errors(), (std::vector<int>{2}));
    Ftk3dsClearErrors();
    Ftk3dsInitDatabase(&mDatabase);
    EXPECT_EQ(Ftk3dsGetMaterialChunk(mDatabase, 0), nullptr);
    EXPECT_EQ(Errors(), (std::vector<int>{5}));
    Ftk3dsClearErrors();
    // Read initialises mDatabase again, so the empty database is released before that.
    Ftk3dsReleaseDatabase(&mDatabase);
    ChunkBuilder3ds b;
    b.Begin(0x1234).U32(0).End();
    Ftk3dsDatabase* db = Read(b.Take());
    EXPECT_TRUE(Errors().empty()) << "an unknown first chunk is no error";
    EXPECT_EQ(db->top->children, nullptr);
    EXPECT_EQ(Ftk3dsGetMaterialChunk(db, 0), nullptr);
    EXPECT_EQ(Errors(), (std::vector<int>{6}));
}

TEST_F(Ftk3dsDatabaseTest, NamedObjectsInFileOrder)
{
    Ftk3dsDatabase* db = Read(Scene([](ChunkBuilder3ds& b) {
        b.Begin(0x4000).Str("box").Begin(0x4100).End().End();
        // This chunk stands between the two objects to show that other tags take no place in the
        // object list: lamp still gets index 1.
        b.FloatChunk(0x0100, 2.0f);
        b.Begin(0x4000).Str("lamp").Begin(0x4600).Point(0, 0, 0).End().End();
    }));
    Ftk3dsUpdateObjectList(db);
    ASSERT_TRUE(Errors().empty());
    ASSERT_EQ(db->objects->count, 2u);
    EXPECT_STREQ(db->objects->list[0].name, "box");
    EXPECT_STREQ(db->objects->list[1].name, "lamp");
    // The entry points at the named 0x4000 chunk itself, not at the 0x4600 chunk inside it.
    EXPECT_EQ(db->objects->list[1].chunk->tag, 0x4000);
}

TEST_F(Ftk3dsDatabaseTest, MeshSettings)
{
    Ftk3dsDatabase* db = Read(Scene([](ChunkBuilder3ds& b) {
        b.FloatChunk(0x0100, 2.5f).WordChunk(0x1420, 1024);
        b.Begin(0x2100).Begin(0x0011).U8(255).U8(255).U8(255).End().End();
        b.Begin(0x1500).Point(1, 2, 3).End();
    }));
    Ftk3dsMeshSet* settings = nullptr;
    Ftk3dsInitMeshSet(&settings);
    Ftk3dsGetMeshSet(db, &settings);
    EXPECT_TRUE(Errors().empty());
    EXPECT_EQ(settings->masterScale, 2.5f);
    EXPECT_EQ(settings->shadowMapSize, 1024);
    // The scene has no chunk for the shadow filter or the ray bias, so 3.0 and 1.0 are the values
    // a setting has when the file is silent.
    EXPECT_EQ(settings->shadowFilter, 3.0f);
    EXPECT_EQ(settings->rayBias, 1.0f);
    // Byte colours are divided by 256, not 255: 255 / 256 = 0.99609375, so a full byte stays just
    // below 1.
    EXPECT_EQ(settings->ambientLight.r, 0.99609375f);
    EXPECT_EQ(settings->ambientLight.b, 0.99609375f);
    EXPECT_EQ(settings->oConsts.z, 3.0f);
    Ftk3dsReleaseMeshSet(&settings);
    EXPECT_EQ(settings, nullptr);
}

// One scene for the background type: uses holds the tags of the empty chunks to write, in file
// order, and type is the expected result. The id becomes part of the test's name, so it must be
// unique and made of letters, digits and underscores.
struct BackgroundCase
{
    const char* id;
    std::vector<uint16_t> uses;
    int type;
};

class Ftk3dsBackgroundTypeTest : public Ftk3dsTest, public ::testing::WithParamInterface<BackgroundCase>
{};

// The type is 3 if 0x1101 is present, else 1 for 0x1201, else 2 for 0x1301, else 0. The cases
// write 0x1301 first, so taking the first use found in the file would give 2 and fail.
TEST_P(Ftk3dsBackgroundTypeTest, BitmapBeforeSolidBeforeGradient)
{
    Ftk3dsDatabase* db = Read(Scene([](ChunkBuilder3ds& b) {
        for (uint16_t use : GetParam().uses) b.Begin(use).End();
    }));
    Ftk3dsBackground* background = nullptr;
    Ftk3dsGetBackground(db, &background);
    ASSERT_NE(background, nullptr);
    EXPECT_EQ(background->type, GetParam().type);
    Ftk3dsReleaseBackground(&background);
}

INSTANTIATE_TEST_SUITE_P(Uses, Ftk3dsBackgroundTypeTest,
                         ::testing::Values(BackgroundCase{"none", {}, 0}, BackgroundCase{"gradient", {0x1301}, 2},
                                           BackgroundCase{"solid_and_gradient", {0x1301, 0x1201}, 1},
                                           BackgroundCase{"all_three", {0x1301, 0x1201, 0x1101}, 3}),
                         [](const auto& param) { return std::string(param.param.id); });

// The values are read although the scene has none of the use chunks 0x1101, 0x1201 and 0x1301, so
// what a background contains does not depend on which type is chosen.
TEST_F(Ftk3dsDatabaseTest, BackgroundValues)
{
    Ftk3dsDatabase* db = Read(Scene([](ChunkBuilder3ds& b) {
        b.NameChunk(0x1100, "sky.tga");
        b.Begin(0x1200).Begin(0x0010).F32(0.5f).F32(0.5f).F32(0.5f).End().End();
        b.Begin(0x1300).F32(0.25f);
        // Only two of the gradient's three colours are written. They fill top and mid in that
        // order, and bottom stays at zero.
        b.Begin(0x0010).F32(1).F32(0).F32(0).End().Begin(0x0010).F32(0).F32(1).F32(0).End();
        b.End();
    }));
    Ftk3dsBackground* background = nullptr;
    Ftk3dsGetBackground(db, &background);
    EXPECT_TRUE(Errors().empty());
    EXPECT_STREQ(background->bitmap, "sky.tga");
    EXPECT_EQ(background->solid.g, 0.5f);
    EXPECT_EQ(background->gradPercent, 0.25f);
    EXPECT_EQ(background->gradTop.r, 1.0f);
    EXPECT_EQ(background->gradMid.g, 1.0f);
    EXPECT_EQ(background->gradBottom.r + background->gradBottom.g + background->gradBottom.b, 0.0f);
    Ftk3dsReleaseBackground(&background);
}

TEST_F(Ftk3dsDatabaseTest, NodeIndexAndLookups)
{
    Ftk3dsDatabase* db = Read(Scene([](ChunkBuilder3ds&) {},
                                    [](ChunkBuilder3ds& b) {
                                        // The arguments after the name are the parent's index, the
                                        // node's own id and an optional instance, which is joined
                                        // to the name with a dot: "box.2".
                                        b.Node(0xB002, "box", -1, 0, "2");
                                        b.Node(0xB003, "cam", -1, 1);
                                        b.Node(0xB002, "ball", -1, 2);
                                        // This header is built by hand: the name, four bytes of
                                        // flags, then the parent index, where 0xFFFF is -1 as a
                                        // signed 16-bit number.
                                        b.Begin(0xB001).Begin(0xB010).Str("$AMBIENT$").U32(0).U16(0xFFFF).End().End();
                                    }));
    ASSERT_TRUE(Errors().empty()) << Ftk3dsLastErrorText();
    EXPECT_EQ(Ftk3dsNodeCountByTag(db, 0xB002), 2u);
    EXPECT_EQ(Ftk3dsNodeCountByTag(db, 0xB001), 1u);
    Ftk3dsStringList* names = nullptr;
    Ftk3dsNodeNamesByTag(db, 0xB002, &names);
    ASSERT_EQ(names->count, 2u);
    EXPECT_STREQ(names->list[0], "box.2");
    EXPECT_STREQ(names->list[1], "ball");
    Ftk3dsFreeStringList(&names);
    // The index counts only nodes of the given tag. Among the 0xB002 nodes box is 0 and ball is 1,
    // while in the whole list cam stands between them and ball is at 2.
    EXPECT_EQ(Ftk3dsGetNodeChunkByIndex(db, 1, 0xB002), db->nodes->list[2].chunk);
    Ftk3dsChunk* found = nullptr;
    Ftk3dsFindNodeByName(db, "ball", 0xB002, &found);
    EXPECT_EQ(found, db->nodes->list[2].chunk);
    // found still holds ball from the lookup before, so the null below shows that a miss
    // overwrites the result. It records no error.
    Ftk3dsFindNodeByName(db, "Ball", 0xB002, &found);
    EXPECT_EQ(found, nullptr) << "names match case-sensitively";
    EXPECT_TRUE(Errors().empty());
}

// A keyframer section and the complete map ParentNames must return for it. The maps are compared
// whole, so a surplus or missing node fails as well as a wrong parent.
struct HierarchyCase
{
    const char* id;
    std::function<void(ChunkBuilder3ds&)> nodes;
    std::map<std::string, std::string> parents;
};

class Ftk3dsHierarchyTest : public Ftk3dsTest, public ::testing::WithParamInterface<HierarchyCase>
{};

TEST_P(Ftk3dsHierarchyTest, ParentNames)
{
    Ftk3dsDatabase* db = Read(Scene([](ChunkBuilder3ds&) {}, GetParam().nodes));
    ASSERT_TRUE(Errors().empty()) << Ftk3dsLastErrorText();
    EXPECT_EQ(ParentNames(db), GetParam().parents);
}

// Ids decide when they are present: Ball's parent 5 is Box's id, not its place 0, and the parent
// name includes the instance. A parent may come later in the file, and two nodes naming each other
// must not loop. An index no node has, such as 9, gives an empty name. In some_ids_missing, arm
// has no id and its parent 0 finds root by place, although root's own id is 7.
INSTANTIATE_TEST_SUITE_P(
    Files, Ftk3dsHierarchyTest,
    ::testing::Values(HierarchyCase{"instanced_parent",
                                    [](auto& b) { b.Node(0xB002, "Box", -1, 5, "Box01").Node(0xB002, "Ball", 5, 6); },
                                    {{"Box.Box01", ""}, {"Ball", "Box.Box01"}}},
                      HierarchyCase{"two_nodes_naming_each_other",
                                    [](auto& b) { b.Node(0xB002, "a", 2, 1).Node(0xB002, "b", 1, 2); },
                                    {{"a", "b"}, {"b", "a"}}},
                      HierarchyCase{"unknown_parent_index", [](auto& b) { b.Node(0xB002, "a", 9, 1); }, {{"a", ""}}},
                      // Without ids, a node's place among the nodes is its id.
                      HierarchyCase{
                          "all_ids_missing",
                          [](auto& b) {
                              // The places are root 0, arm 1 and cam 2, so cam's parent 1 is arm.
                              // Nodes with the tags 0xB002 and 0xB003 share one count.
                              b.Node(0xB002, "root", -1, -1).Node(0xB002, "arm", 0, -1).Node(0xB003, "cam", 1, -1);
                          },
                          {{"root", ""}, {"arm", "root"}, {"cam", "arm"}}},
                      HierarchyCase{"some_ids_missing",
                                    [](auto& b) { b.Node(0xB002, "root", -1, 7).Node(0xB002, "arm", 0, -1); },
                                    {{"root", ""}, {"arm", "root"}}},
                      HierarchyCase{"ambient_nodes_take_no_place",
                                    [](auto& b) {
                                        // The ambient node comes first on purpose: if it took
                                        // place 0, arm's parent would be "$AMBIENT$" instead of
                                        // root.
                                        b.Begin(0xB001).Begin(0xB010).Str("$AMBIENT$").U32(0).U16(0xFFFF).End().End();
                                        b.Node(0xB002, "root", -1, -1).Node(0xB002, "arm", 0, -1);
                                    },
                                    {{"$AMBIENT$", ""}, {"root", ""}, {"arm", "root"}}}),
    [](const auto& param) { return std::string(param.param.id); });

TEST_F(Ftk3dsDatabaseTest, AParentNameFromTheFileStaysWithoutText)
{
    Ftk3dsDatabase* db = Read(Scene([](ChunkBuilder3ds&) {},
                                    [](ChunkBuilder3ds& b) {
                                        b.Node(0xB002, "root", -1, 0);
                                        b.Begin(0xB002).WordChunk(0xB030, 1);
                                        // The parent index 0 is root's id, but the header already
                                        // has a 0x80F0 chunk of its own. The expected name for arm
                                        // is empty, neither "root" nor the file's "x".
                                        b.Begin(0xB010).Str("arm").U16(0).U16(0).I16(0).NameChunk(0x80F0, "x").End();
                                        b.End();
                                    }));
    ASSERT_TRUE(Errors().empty());
    EXPECT_EQ(ParentNames(db), (std::map<std::string, std::string>{{"root", ""}, {"arm", ""}}));
}

TEST_F(Ftk3dsDatabaseTest, ANodeWithoutHeaderFailsTheRead)
{
    // The node has its 0xB030 id but no 0xB010 header. Both codes are compared in the order they
    // were recorded.
    Read(Scene([](ChunkBuilder3ds&) {}, [](ChunkBuilder3ds& b) { b.Begin(0xB002).WordChunk(0xB030, 0).End(); }));
    EXPECT_EQ(Errors(), (std::vector<int>{2, 14}));
}

TEST_F(Ftk3dsDatabaseTest, AParentNameLongerThanTheBufferIsCut)
{
    Ftk3dsDatabase* db =
        Read(Scene([](ChunkBuilder3ds&) {},
                   [](ChunkBuilder3ds& b) { b.Node(0xB002, "a-long-parent", -1, 0).Node(0xB002, "child", 0, 1); }));
    Ftk3dsChunk* header = nullptr;
    Ftk3dsFindChunk(Ftk3dsGetNodeChunkByIndex(db, 1, 0xB002), 0xB010, &header);
    // Seven bytes hold six characters and the terminator, so "a-long-parent" becomes "a-long". The
    // cut name is still delivered, and error 3 records that it is not whole.
    char buffer[7];
    Ftk3dsGetParentName(header, buffer, sizeof(buffer));
    EXPECT_STREQ(buffer, "a-long");
    EXPECT_EQ(Errors(), (std::vector<int>{3}));
}

TEST_F(Ftk3dsDatabaseTest, AFileAssimpExportsKeepsItsHierarchy)
{
    // Assimp writes node headers without NODE_ID.
    if (std::system("command -v assimp >/dev/null 2>&1") != 0) GTEST_SKIP() << "assimp is not installed";
    const std::string obj = mFolder / "in.obj", out = mFolder / "out.3ds";
    // The stream is a temporary, so it is flushed and closed at the end of this statement, before
    // the command below reads the file.
    std::ofstream(obj) << "o first\nv 0 0 0\nv 1 0 0\nv 0 1 0\nf 1 2 3\n"
                          "o second\nv 0 0 1\nv 1 0 1\nv 0 1 1\nf 4 5 6\n";
    const std::string command = "assimp export '" + obj + "' '" + out + "' >/dev/null 2>&1";
    ASSERT_EQ(std::system(command.c_str()), 0);
    // The file already exists, so the steps of Read are done here by hand. The database still goes
    // into mDatabase, which TearDown releases.
    Ftk3dsFile* file = Ftk3dsOpenFile(out.c_str(), "rb");
    ASSERT_NE(file, nullptr);
    Ftk3dsInitDatabase(&mDatabase);
    Ftk3dsCreateDatabase(file, mDatabase);
    ASSERT_TRUE(Errors().empty()) << Ftk3dsLastErrorText();
    const std::map<std::string, std::string> parents = ParentNames(mDatabase);
    // Two objects and the root above them make at least three nodes.
    ASSERT_GE(parents.size(), 3u);
    int withParent = 0;
    for (const auto& [name, parent] : parents)
        if (!parent.empty())
        {
            ++withParent;
            // A parent name has to match another node's key exactly, so a name that was cut or
            // lost its instance would be caught here.
            EXPECT_TRUE(parents.count(parent)) << name << " names " << parent;
        }
    EXPECT_EQ(withParent, int(parents.size()) - 1) << "every node but the root has its parent";
    // The two objects are siblings. at() throws if either name did not survive the export.
    EXPECT_EQ(parents.at("first"), parents.at("second"));
}
