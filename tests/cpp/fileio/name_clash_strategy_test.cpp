/*
 * Checks how name-clash strategies mark equal names on encoding and undo the marks on decoding,
 * both for a whole scene and for single names held in an OzmNameHandler. The scene tests create
 * objects, run EncodeScene or DecodeScene, and compare the names read back in creation order.
 * Where names are encoded first, a fresh strategy object decodes them, so decoding can rest only
 * on the text of the names. The three strategies differ in which objects they touch, in what
 * counts as a clash and in what their bool answer means.
 */
#include "fileio/name_clash_strategy.h"

#include <gtest/gtest.h>

#include <set>
#include <string>
#include <thread>
#include <vector>

#include "animation/anim_curve.h"
#include "cpp/scenegraph/scene_fixture.h"
#include "geometry/mesh.h"
#include "geometry/shape.h"
#include "geometry/surface_material.h"
#include "scenegraph/node.h"
#include "scenegraph/node_attribute.h"
#include "scenegraph/scene.h"

namespace {
using Names = std::vector<std::string>;

struct NameClashStrategyTest : SceneFixture
{
    // A template because a vector of OzmNode* does not convert to a vector of OzmObject*. The
    // names are copied into strings, so a result does not change when a later walk renames the
    // objects.
    template <class T>
    Names NamesOf(const std::vector<T*>& objects)
    {
        Names names;
        for (T* object : objects) names.push_back(object->GetName());
        return names;
    }

    // Nodes go under the root in the order of the names and are returned in that order, so
    // nodes[i] belongs to names[i].
    std::vector<OzmNode*> AddNodes(const Names& names)
    {
        std::vector<OzmNode*> nodes;
        for (const std::string& name : names)
        {
            nodes.push_back(OzmNode::Create(mScene, name.c_str()));
            mScene->GetRootNode()->AddChild(nodes.back());
        }
        return nodes;
    }

    // The base part of the fixture is built before this member, which is why the initializer can
    // use mManager.
    OzmScene* mScene = OzmScene::Create(mManager, "scene");
};

// A clash here is a match including case: the lone "a" stays plain, while the second and fourth
// names become A_ncl1_1 and A_ncl1_2. Numbers run per name, so the second ns:B starts again at 1.
TEST_F(NameClashStrategyTest, Ozm5MarksDuplicatesAndDecodesThemBack)
{
    const auto nodes = AddNodes({"A", "A", "a", "A", "ns:B", "ns:B"});
    OzmNameClashStrategyOzm5 encode;
    EXPECT_TRUE(encode.EncodeScene(mScene));
    EXPECT_EQ(NamesOf(nodes), (Names{"A", "A_ncl1_1", "a", "A_ncl1_2", "ns:B", "ns:B_ncl1_1"}));
    EXPECT_STREQ(nodes[5]->GetNameSpaceOnly(), "ns");

    OzmNameClashStrategyOzm5 decode;
    EXPECT_TRUE(decode.DecodeScene(mScene));
    EXPECT_EQ(NamesOf(nodes), (Names{"A", "A", "a", "A", "ns:B", "ns:B"}));
    // No mark is left after the first walk, and the answer reports that with false.
    EXPECT_FALSE(decode.DecodeScene(mScene));
}

TEST_F(NameClashStrategyTest, Version6DecodeTouchesOnlyTheRenamedClassesInOneWalk)
{
    // Members of several classes, interleaved; the curve is of no renamed
    // class and keeps its mark; a plain name loses its name space.
    OzmNode* marked = OzmNode::Create(mScene, "A_ncl1_3");
    OzmNull* null = OzmNull::Create(mScene, "N(4)");
    // Two marks in one name: the clash mark is dropped, and mask 1 after "lu" raises the first
    // character, so m becomes M.
    OzmSurfaceMaterial* material = OzmSurfaceMaterial::Create(mScene, "m_ncl1_1_ncl2_lu1");
    OzmAnimCurve* curve = OzmAnimCurve::Create(mScene, "C_ncl1_1");
    OzmNode* plain = OzmNode::Create(mScene, "plain");
    plain->SetNameSpace("ns");
    OzmNode* untouched = OzmNode::Create(mScene, "keep(x)");

    OzmNameClashStrategyOzm strategy;
    EXPECT_TRUE(strategy.DecodeScene(mScene));
    const std::vector<OzmObject*> objects{marked, null, material, curve, plain, untouched};
    EXPECT_EQ(NamesOf(objects), (Names{"A", "N", "M", "C_ncl1_1", "plain", "keep(x)"}));
    EXPECT_STREQ(plain->GetNameSpaceOnly(), "");
    // The mark still on the curve does not count as work left to do, so the second walk answers
    // false.
    EXPECT_FALSE(strategy.DecodeScene(mScene));
    EXPECT_FALSE(strategy.DecodeScene(nullptr));
}

TEST_F(NameClashStrategyTest, DecodeRemovesBothMarks)
{
    OzmNameClashStrategyOzm strategy;
    // Mask 14 is binary 1110, with the lowest bit standing for the first character: u, b and e are
    // raised and C stays as it is.
    OzmNameHandler handler("Cube_ncl1_2_ncl2_lu14");
    EXPECT_TRUE(strategy.DecodeName(handler));
    EXPECT_STREQ(handler.GetCurrentName(), "CUBE");
    // 99 needs seven bits but "Cube" has four characters, so the mask cannot apply.
    OzmNameHandler malformed("Cube_ncl2_lu99");
    EXPECT_TRUE(strategy.DecodeName(malformed));  // the mark goes, the case stays
    EXPECT_STREQ(malformed.GetCurrentName(), "Cube");
    OzmNameHandler plain("Cube");
    EXPECT_FALSE(strategy.DecodeName(plain));
}

// Shapes may share a name in this encoding, while meshes with equal names are still told apart.
TEST_F(NameClashStrategyTest, ShapesKeepTheirNamesInVersion6Encoding)
{
    std::vector<OzmObject*> shapes{OzmShape::Create(mScene, "Target"), OzmShape::Create(mScene, "Target")};
    std::vector<OzmObject*> meshes{OzmMesh::Create(mScene, "Mesh"), OzmMesh::Create(mScene, "Mesh")};
    OzmNameClashStrategyOzm strategy;
    EXPECT_TRUE(strategy.EncodeScene(mScene));
    EXPECT_EQ(NamesOf(shapes), (Names{"Target", "Target"}));
    EXPECT_EQ(NamesOf(meshes), (Names{"Mesh", "Mesh_ncl1_1"}));
}

// Classes are walked in their fixed order, each in member order: which
// object keeps the plain name does not follow the order of creation.
TEST_F(NameClashStrategyTest, EncodingWalksClassAfterClassWhateverTheMemberOrder)
{
    for (bool version6 : {false, true})
    {
        OzmScene* scene = OzmScene::Create(mManager, "order");
        // The expected numbers show the walk: the nodes take the plain X and 1, the meshes 2 and
        // 3, and the material 4 although it was created first. One count runs across the classes,
        // and both strategies must agree on it.
        std::vector<OzmObject*> objects{OzmSurfaceMaterial::Create(scene, "X"), OzmMesh::Create(scene, "X"),
                                        OzmNode::Create(scene, "X"), OzmMesh::Create(scene, "X"),
                                        OzmNode::Create(scene, "X")};
        OzmNameClashStrategyOzm5 five;
        OzmNameClashStrategyOzm six;
        EXPECT_TRUE(version6 ? six.EncodeScene(scene) : five.EncodeScene(scene));
        EXPECT_EQ(NamesOf(objects), (Names{"X_ncl1_4", "X_ncl1_2", "X", "X_ncl1_3", "X_ncl1_1"})) << version6;
        scene->Destroy();
    }
}

// Reads the number after the last "_ncl1_", whose six characters are skipped: "Scene_ncl1_12"
// gives 12. A name without the mark gives -1, which cannot be taken for a number, as those start
// at 1.
int SceneSuffix(const char* name)
{
    const std::string text(name);
    const size_t mark = text.rfind("_ncl1_");
    return mark == std::string::npos ? -1 : std::stoi(text.substr(mark + 6));
}

// Names equal to "Scene" in any case draw on a counter that outlives a single strategy object, and
// even the first such name gets a number. The test therefore reads its starting number n and
// checks later ones against it instead of expecting 1.
TEST(OzmNameClashStrategyOzm, SceneNamesCountAcrossStrategiesAndThreads)
{
    OzmNameClashStrategyOzm first;
    OzmNameHandler a("Scene");
    OzmNameHandler b("SCENE");
    EXPECT_TRUE(first.EncodeName(a, false));
    EXPECT_TRUE(first.EncodeName(b, false));
    const int n = SceneSuffix(a.GetCurrentName());
    EXPECT_GE(n, 1);
    EXPECT_EQ(SceneSuffix(b.GetCurrentName()), n + 1);
    EXPECT_EQ(std::string(b.GetCurrentName()), "SCENE_ncl1_" + std::to_string(n + 1));

    OzmNameClashStrategyOzm later;
    OzmNameHandler c("scene");
    later.EncodeName(c, false);
    EXPECT_EQ(SceneSuffix(c.GetCurrentName()), n + 2);
    OzmNameHandler keyed("Scene");
    EXPECT_FALSE(later.EncodeName(keyed, true));  // keyed by name only: no number
    EXPECT_STREQ(keyed.GetCurrentName(), "Scene");

    // Writes on several threads never share a number.
    constexpr int kThreads = 8;
    constexpr int kPerThread = 500;
    // Sized before the threads start; each thread then appends only to its own inner vector, so
    // the lists need no lock. They are read after the joins.
    std::vector<std::vector<int>> suffixes(kThreads);
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t)
        threads.emplace_back([&suffixes, t] {
            // Each thread has its own strategy, so distinct numbers can come only from the counter
            // behind them all.
            OzmNameClashStrategyOzm own;
            for (int i = 0; i < kPerThread; ++i)
            {
                OzmNameHandler handler("Scene");
                own.EncodeName(handler, false);
                suffixes[size_t(t)].push_back(SceneSuffix(handler.GetCurrentName()));
            }
        });
    for (std::thread& thread : threads) thread.join();
    // A repeated number would collapse in the set and leave fewer than 8 * 500 = 4000 entries.
    std::set<int> all;
    for (const auto& list : suffixes) all.insert(list.begin(), list.end());
    EXPECT_EQ(all.size(), size_t(kThreads * kPerThread));
}

// The answer of EncodeName is true only when a clash mark was added: the first call gives false
// although both the digit and the blank were replaced. The same name under parent Q is no clash;
// under P again it is.
TEST(OzmNameClashStrategyCollada, EncodesCharactersAndKeysByParent)
{
    OzmNameClashStrategyCollada strategy;
    OzmNameHandler first("1 a");
    first.SetParentName("P");
    EXPECT_FALSE(strategy.EncodeName(first, false));
    EXPECT_STREQ(first.GetCurrentName(), "OZMASC049OZMASC032a");

    OzmNameHandler otherParent("1 a");
    otherParent.SetParentName("Q");
    EXPECT_FALSE(strategy.EncodeName(otherParent, false));

    OzmNameHandler sameParent("1 a");
    sameParent.SetParentName("P");
    EXPECT_TRUE(strategy.EncodeName(sameParent, false));
    EXPECT_STREQ(sameParent.GetCurrentName(), "OZMASC049OZMASC032a_ncl1_1");

    OzmNameClashStrategyCollada decode;
    EXPECT_TRUE(decode.DecodeName(sameParent));
    EXPECT_STREQ(sameParent.GetCurrentName(), "1 a");
    OzmNameHandler onlyEncoded("OZMASC049x");
    EXPECT_FALSE(decode.DecodeName(onlyEncoded));  // the answer reports clash marks only
    EXPECT_STREQ(onlyEncoded.GetCurrentName(), "1x");

    // Unnamed objects are not marked apart.
    for (int i = 0; i < 2; ++i)
    {
        // If empty names were counted, the second turn would be a clash and get a mark.
        OzmNameHandler unnamed("");
        EXPECT_FALSE(strategy.EncodeName(unnamed, false));
        EXPECT_STREQ(unnamed.GetCurrentName(), "");
    }
}

TEST_F(NameClashStrategyTest, ColladaSceneDecodeReachesEveryMarkAndNameSpace)
{
    // The walk passes over members a decode would leave as they are: each
    // kind of mark, and a plain name in a name space, must still be decoded.
    const auto nodes =
        AddNodes({"aOZMASC032b", "xOZMCHR000e9", "N(4)", "m_ncl1_1_ncl2_lu1", "", "C_ncl1_1", "plain", "keep(x)"});
    nodes[6]->SetNameSpace("ns");
    OzmNameClashStrategyCollada strategy;
    EXPECT_TRUE(strategy.DecodeScene(mScene));
    // 000e9 is U+00E9, two bytes in UTF-8. "keep(x)" stays because its parentheses hold no number.
    EXPECT_EQ(NamesOf(nodes), (Names{"a b", "x\xc3\xa9", "N", "M", "", "C", "plain", "keep(x)"}));
    EXPECT_STREQ(nodes[6]->GetNameSpaceOnly(), "");
}

TEST_F(NameClashStrategyTest, ColladaSceneWalksAlwaysAnswerTrue)
{
    const auto nodes = AddNodes({"a b", "a b"});
    OzmNameClashStrategyCollada strategy;
    EXPECT_TRUE(strategy.EncodeScene(mScene));
    // The clash mark follows the encoded text, and its own characters are not encoded.
    EXPECT_EQ(NamesOf(nodes), (Names{"aOZMASC032b", "aOZMASC032b_ncl1_1"}));
    OzmNameClashStrategyCollada back;
    EXPECT_TRUE(back.DecodeScene(mScene));
    EXPECT_EQ(NamesOf(nodes), (Names{"a b", "a b"}));
    // Unlike OzmNameClashStrategyOzm, which answers false for a null scene, this strategy answers
    // true.
    EXPECT_TRUE(back.DecodeScene(nullptr));
}
}  // namespace
