// The library index of a Collada document without a manager: which element
// an id names when ids repeat across kinds and libraries, how deep nested
// elements are followed, and each kind read as data through its index.

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "fileio/collada/collada_library_data.h"

namespace {
using Kind = OzmColladaLibraries::EKind;

// One lookup to make and what it should give. With mKind at -1 the loop stops after the failed
// Find, so mLine is not compared and stands at 0 in those rows.
struct Expected
{
    const char* mId;
    int mKind;  // -1: not indexed
    long mLine;
};

// A document, the depth it is indexed to, and the lookups to try on the result.
struct IndexCase
{
    const char* mName;
    const char* mXml;
    // Passed straight to Index. The outermost library element is level 1: with 2, n1 and n2 are
    // indexed and n3, at level 3, is not.
    int mMaxDepth;
    std::vector<Expected> mIds;
    // Counts the ids kept, not the elements met. The first case has three elements, but the camera
    // and the effect share "a", so it expects 2.
    int mCount;
};

const IndexCase kIndexCases[] = {
    {"later_library_kind_wins_whatever_the_document_order",
     "<COLLADA>\n<library_cameras><camera id=\"a\"/></library_cameras>\n"
     "<library_effects><effect id=\"a\"/><effect id=\"e\"/></library_effects>\n</COLLADA>",
     8,
     {{"a", OzmColladaLibraries::eCamera, 2}, {"e", OzmColladaLibraries::eEffect, 3}},
     2},
    {"every_library_of_a_kind_later_element_wins",
     "<COLLADA>\n<library_lights><light id=\"l\"/></library_lights>\n"
     "<library_lights>\n<light id=\"l\"/><light id=\"m\"/></library_lights>\n</COLLADA>",
     8,
     {{"l", OzmColladaLibraries::eLight, 4}, {"m", OzmColladaLibraries::eLight, 4}},
     2},
    {"nested_nodes_down_to_the_depth",
     "<COLLADA><library_nodes>\n<node id=\"n1\">\n<node id=\"n2\">\n<node id=\"n3\"/></node></node>"
     "</library_nodes></COLLADA>",
     2,
     {{"n1", OzmColladaLibraries::eNode, 2}, {"n2", OzmColladaLibraries::eNode, 3}, {"n3", -1, 0}},
     2},
    {"only_library_children_of_the_root",
     "<COLLADA><library_visual_scenes><visual_scene id=\"v\"><node id=\"n\"/></visual_scene>"
     "</library_visual_scenes><library_geometries><geometry/><mesh id=\"x\"/></library_geometries>"
     "<extra><library_images><image id=\"i\"/></library_images></extra></COLLADA>",
     8,
     {{"v", -1, 0}, {"n", -1, 0}, {"x", -1, 0}, {"i", -1, 0}, {"", OzmColladaLibraries::eGeometry, 1}},
     1},
    {"every_kind",
     "<COLLADA><library_animations><animation id=\"an\"><animation id=\"an2\"/></animation></library_animations>"
     "<library_controllers><controller id=\"co\"/></library_controllers>"
     "<library_materials><material id=\"ma\"/></library_materials>"
     "<library_images><image id=\"im\"/></library_images></COLLADA>",
     8,
     {{"an", OzmColladaLibraries::eAnimation, 1},
      {"an2", OzmColladaLibraries::eAnimation, 1},
      {"co", OzmColladaLibraries::eController, 1},
      {"ma", OzmColladaLibraries::eMaterial, 1},
      {"im", OzmColladaLibraries::eImage, 1}},
     5},
};

// Each case gets its own reader and index, so no entry carries over from the case before. An
// ASSERT that fails returns from the whole test, and the cases after it are then not run.
TEST(ColladaLibraries, IndexById)
{
    for (const IndexCase& c : kIndexCases)
    {
        SCOPED_TRACE(c.mName);
        OzmXmlReader reader;
        const std::string xml = c.mXml;
        ASSERT_TRUE(reader.ParseMemory(xml.data(), xml.size())) << reader.ErrorText();
        OzmColladaLibraries libraries;
        libraries.Index(reader.Root(), c.mMaxDepth);
        // Checked apart from the lookups, since a surplus entry under an id that no row asks for
        // would show only here.
        EXPECT_EQ(libraries.GetCount(), c.mCount);
        for (const Expected& expected : c.mIds)
        {
            SCOPED_TRACE(expected.mId);
            // Without a kind, Find searches across all of them, so this is where the precedence
            // between kinds shows.
            const int index = libraries.Find(expected.mId);
            // An id that must be absent ends here, because -1 is no index to ask a kind or a line
            // of.
            if (expected.mKind < 0)
            {
                EXPECT_EQ(index, -1);
                continue;
            }
            // Fatal, so that GetKind and GetLine are not called with -1.
            ASSERT_GE(index, 0);
            EXPECT_EQ(int(libraries.GetKind(index)), expected.mKind);
            EXPECT_EQ(libraries.GetLine(index), expected.mLine);
            // Naming the right kind must lead to the same entry as naming none.
            EXPECT_EQ(libraries.Find(expected.mId, Kind(expected.mKind)), index);
            // Any kind but the expected one would do, so effect is taken unless the entry is
            // itself an effect. For "a" in the first case this has force: an effect "a" does stand
            // in the document, yet asking for it gives -1, because the id belongs to the camera
            // alone.
            const Kind other = expected.mKind == OzmColladaLibraries::eEffect ? OzmColladaLibraries::eMaterial
                                                                              : OzmColladaLibraries::eEffect;
            EXPECT_EQ(libraries.Find(expected.mId, other), -1);
        }
    }
}

// The camera has a name but no id, so it is indexed under the empty id, and a null pointer must
// find it just as "" does.
TEST(ColladaLibraries, NullIdIsTheEmptyOne)
{
    OzmXmlReader reader;
    const std::string xml = "<COLLADA><library_cameras><camera name=\"c\"/></library_cameras></COLLADA>";
    ASSERT_TRUE(reader.ParseMemory(xml.data(), xml.size()));
    OzmColladaLibraries libraries;
    libraries.Index(reader.Root(), 8);
    // Two failed lookups would also be equal here. The next check rules that out by asking for
    // index 0, the first and only entry.
    EXPECT_EQ(libraries.Find(nullptr), libraries.Find(""));
    EXPECT_EQ(libraries.Find(nullptr, OzmColladaLibraries::eCamera), 0);
    // The names are the element's own tag, not that of its library, and are had without an index.
    EXPECT_STREQ(OzmColladaLibraries::ElementName(OzmColladaLibraries::eCamera), "camera");
    EXPECT_STREQ(OzmColladaLibraries::ElementName(OzmColladaLibraries::eAnimation), "animation");
}

// Cameras, lights and library nodes come out as data through the index, the
// element an id names last being the one read.
TEST(ColladaLibraries, CamerasLightsAndNodesAsData)
{
    // Both cameras are called "c" and only the second has optics, so reading the first by mistake
    // would show in the name and in the missing projection alike.
    const std::string xml = R"(<COLLADA>
      <library_cameras>
        <camera id="c" name="Old"/>
        <camera id="c" name="New"><optics><technique_common>
          <orthographic><xmag>2</xmag></orthographic></technique_common></optics></camera>
      </library_cameras>
      <library_lights><light id="l" name="Sun"><technique_common>
        <directional><color>1 0.5 0.25</color></directional></technique_common></light></library_lights>
      <library_nodes><node id="n" sid="s"><node id="inner"><node id="deep"/></node></node></library_nodes>
    </COLLADA>)";
    OzmXmlReader reader;
    ASSERT_TRUE(reader.ParseMemory(xml.data(), xml.size())) << reader.ErrorText();
    OzmColladaLibraries libraries;
    libraries.Index(reader.Root(), 8);

    OzmColladaCameraData camera;
    // Find gives the index and ReadCamera fills the struct from the element behind it. The light
    // and the nodes below take the same two steps.
    libraries.ReadCamera(libraries.Find("c", OzmColladaLibraries::eCamera), camera);
    EXPECT_STREQ(camera.mName.Buffer(), "New");
    // This and the size checks are fatal because the lines after them index into the vectors.
    ASSERT_TRUE(camera.mHasCommon);
    ASSERT_EQ(camera.mProjections.size(), 1u);
    EXPECT_TRUE(camera.mProjections[0].Is("orthographic"));
    ASSERT_EQ(camera.mProjections[0].mParams.size(), 1u);
    // The text of xmag, "2", arrives as a number in the first value of the projection's first
    // parameter.
    EXPECT_EQ(camera.mProjections[0].mParams[0].mValues[0], 2.0);

    OzmColladaLightData light;
    libraries.ReadLight(libraries.Find("l", OzmColladaLibraries::eLight), light);
    EXPECT_STREQ(light.mName.Buffer(), "Sun");
    ASSERT_EQ(light.mKinds.size(), 1u);
    EXPECT_TRUE(light.mKinds[0].Is("directional"));
    // The last of the three colour components, which also shows that the whole list "1 0.5 0.25"
    // was read.
    EXPECT_EQ(light.mKinds[0].mParams[0].mValues[2], 0.25);

    // A nested library node is indexed on its own and read with its subtree.
    OzmColladaNodeData node;
    // "inner" is found although it stands inside "n". Read from there with depth 8, its own child
    // "deep" comes along.
    libraries.ReadNode(libraries.Find("inner", OzmColladaLibraries::eNode), node, 8);
    EXPECT_STREQ(node.mId.Buffer(), "inner");
    ASSERT_EQ(node.mChildren.size(), 1u);
    EXPECT_STREQ(node.mChildren[0].mId.Buffer(), "deep");
    // The depth counts from the node read.
    libraries.ReadNode(libraries.Find("n", OzmColladaLibraries::eNode), node, 2);
    // The same struct is filled a second time. The single child expected below shows that "deep",
    // left from the read before, is not kept beside the new one.
    EXPECT_STREQ(node.mSid.Buffer(), "s");
    ASSERT_EQ(node.mChildren.size(), 1u);
    // With depth 2, "n" is level 1 and "inner" level 2, so "inner" is whole. "deep" at level 3
    // still appears as a child, but marked mCut.
    EXPECT_FALSE(node.mChildren[0].mCut);
    ASSERT_EQ(node.mChildren[0].mChildren.size(), 1u);
    EXPECT_TRUE(node.mChildren[0].mChildren[0].mCut);
}
}  // namespace

namespace {
// A material comes with its effect only when its instance names an effect
// (not another kind's id), read with that material's own setparams.
TEST(ColladaLibraries, MaterialsWithTheirEffect)
{
    // The two effects "fx" differ in kind: the first has a common profile, the second a shader
    // import. The kind read therefore tells which of them was taken. "pic" is an id that exists,
    // but as an image, so a material naming it must end without an effect.
    const std::string xml = R"(<COLLADA>
      <library_materials>
        <material id="red" name="Red"><instance_effect url="#fx">
          <setparam ref="gain"><float>0.5</float></setparam></instance_effect></material>
        <material id="blue"><instance_effect url="#fx"/></material>
        <material id="none"/>
        <material id="missing"><instance_effect url="#nothing"/></material>
        <material id="wrong_kind"><instance_effect url="#pic"/></material>
      </library_materials>
      <library_effects>
        <effect id="fx"><profile_COMMON><technique><lambert/></technique></profile_COMMON></effect>
        <effect id="fx"><extra type="import"><technique profile="NVIDIA_FXCOMPOSER">
          <import url="a.cgfx"/></technique></extra></effect>
      </library_effects>
      <library_images><image id="pic"><init_from>a%20b.png</init_from></image></library_images>
    </COLLADA>)";
    OzmXmlReader reader;
    ASSERT_TRUE(reader.ParseMemory(xml.data(), xml.size())) << reader.ErrorText();
    OzmColladaLibraries libraries;
    libraries.Index(reader.Root(), 8);

    struct Case
    {
        const char* mId;
        // mHasInstance says the material has an instance_effect, mHasEffect that its url also led
        // to an effect. "missing" and "wrong_kind" have the first without the second.
        bool mHasInstance, mHasEffect;
        // The url without its "#". It is kept even when no effect answers to it, as with "nothing"
        // and "pic".
        const char* mEffectId;
        // "red" and "blue" share one effect, but only "red" sets a parameter, so the counts are 1
        // and 0.
        size_t mSetParams;
    };
    const Case cases[] = {
        {"red", true, true, "fx", 1},           {"blue", true, true, "fx", 0},         {"none", false, false, "", 0},
        {"missing", true, false, "nothing", 0}, {"wrong_kind", true, false, "pic", 0},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.mId);
        OzmColladaMaterialData material;
        libraries.ReadMaterial(libraries.Find(c.mId, OzmColladaLibraries::eMaterial), material);
        EXPECT_STREQ(material.mId.Buffer(), c.mId);
        EXPECT_EQ(material.mHasInstance, c.mHasInstance);
        EXPECT_EQ(material.mHasEffect, c.mHasEffect);
        EXPECT_STREQ(material.mEffectId.Buffer(), c.mEffectId);
        // The later effect of the id is the one read.
        EXPECT_EQ(material.mEffect.mKind, c.mHasEffect ? OzmColladaEffectData::eShader : OzmColladaEffectData::eNone);
        // Fatal, since the first setparam is read below when one is expected.
        ASSERT_EQ(material.mEffect.mSetParams.size(), c.mSetParams);
        if (c.mSetParams)
        {
            EXPECT_STREQ(material.mEffect.mSetParams[0].mRef.Buffer(), "gain");
        }
    }

    OzmColladaImageData image;
    // The path comes out with its escape resolved: "a%20b.png" becomes "a b.png".
    libraries.ReadImage(libraries.Find("pic", OzmColladaLibraries::eImage), image);
    EXPECT_TRUE(image.mPathOk);
    EXPECT_STREQ(image.mPath.Buffer(), "a b.png");
}
}  // namespace

namespace {
// A controller is its morph wherever the morph stands, else its first skin,
// whose influences are read apart.
TEST(ColladaLibraries, ControllersMorphBeforeSkin)
{
    // In "both" the skin stands before the morph, so taking the first child would give "g1"
    // instead of "g2". In "skins" the first of two wins. "empty" has a child, but neither a skin
    // nor a morph.
    const std::string xml = R"(<COLLADA><library_controllers>
        <controller id="both"><skin source="#g1"/><morph source="#g2"><targets/></morph></controller>
        <controller id="skins"><skin source="#g3"><vertex_weights count="0"/></skin><skin source="#g4"/></controller>
        <controller id="empty"><extra/></controller>
      </library_controllers></COLLADA>)";
    OzmXmlReader reader;
    ASSERT_TRUE(reader.ParseMemory(xml.data(), xml.size())) << reader.ErrorText();
    OzmColladaLibraries libraries;
    libraries.Index(reader.Root(), 8);

    struct Case
    {
        const char* mId;
        OzmColladaControllerData::EKind mKind;
        const char* mSource;  // the morph's base or the skin's source
    };
    const Case cases[] = {
        {"both", OzmColladaControllerData::eMorph, "g2"},
        {"skins", OzmColladaControllerData::eSkin, "g3"},
        {"empty", OzmColladaControllerData::eNone, ""},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.mId);
        OzmColladaControllerData controller;
        libraries.ReadController(libraries.Find(c.mId, OzmColladaLibraries::eController), controller);
        EXPECT_STREQ(controller.mId.Buffer(), c.mId);
        EXPECT_EQ(controller.mKind, c.mKind);
        // Each kind keeps its source in a member of its own. A controller of neither kind is
        // checked through mSkinSource, which must then be empty.
        const OzmString& source =
            c.mKind == OzmColladaControllerData::eMorph ? controller.mMorph.mSource : controller.mSkinSource;
        EXPECT_STREQ(source.Buffer(), c.mSource);
    }

    OzmColladaSkinData skin;
    // ReadSkin must settle on the same skin as ReadController did, the one with source "g3", and
    // names its controller by id.
    libraries.ReadSkin(libraries.Find("skins"), skin);
    EXPECT_STREQ(skin.mControllerId.Buffer(), "skins");
    EXPECT_STREQ(skin.mSource.Buffer(), "g3");
}
}  // namespace

namespace {
// Stores the texts as std::string, so they are copies that outlast the call. Corrupt messages go
// in with the errors.
struct Collected : OzmColladaMessages
{
    std::vector<std::string> mErrors, mWarnings;
    void Error(const char* text) override { mErrors.push_back(text); }
    void Warning(const char* text) override { mWarnings.push_back(text); }
    void Corrupt(const char* text) override { mErrors.push_back(text); }
};

// The meshes are sized so that their number gives the figures: mesh 0 has 1 point and no polygon,
// mesh 1 has 2 points and 1 polygon. Between them stand a spline and an extra, and a second asset
// without a unit, so positions among the children and numbers among the meshes differ.
const char* const kGeometries = R"(<COLLADA><library_geometries>
    <geometry id="g" name="Box">
      <asset><unit meter="0.01"/></asset>
      <mesh><source id="p1"><float_array count="3">1 2 3</float_array>
        <technique_common><accessor source="#p1" count="1" stride="3"/></technique_common></source>
        <vertices id="v1"><input semantic="POSITION" source="#p1"/></vertices></mesh>
      <spline/>
      <extra/>
      <asset/>
      <mesh><source id="p2"><float_array count="6">4 5 6 7 8 9</float_array>
        <technique_common><accessor source="#p2" count="2" stride="3"/></technique_common></source>
        <vertices id="v2"><input semantic="POSITION" source="#p2"/></vertices>
        <polylist material="blue" count="1"><input semantic="VERTEX" source="#v2" offset="0"/>
          <vcount>2</vcount><p>0 1</p></polylist></mesh>
    </geometry>
  </library_geometries></COLLADA>)";

// A geometry's children come in document order with its meshes counted;
// each mesh reads alone, in any order, with the symbols it is given.
TEST(ColladaLibraries, GeometryChildrenAndMeshes)
{
    OzmXmlReader reader;
    ASSERT_TRUE(reader.ParseMemory(kGeometries, std::strlen(kGeometries))) << reader.ErrorText();
    OzmColladaLibraries libraries;
    libraries.Index(reader.Root(), 8);
    // The one index serves ReadGeometry and each ReadMesh below.
    const int index = libraries.Find("g", OzmColladaLibraries::eGeometry);
    ASSERT_GE(index, 0);

    OzmColladaGeometryData geometry;
    libraries.ReadGeometry(index, geometry);
    EXPECT_STREQ(geometry.mId.Buffer(), "g");
    EXPECT_STREQ(geometry.mName.Buffer(), "Box");
    using Item = OzmColladaGeometryData::Item;
    // The spline has no kind of its own here and is listed as eOther, with its tag kept in mName.
    const std::vector<Item::EKind> kinds = {Item::eAsset, Item::eMesh,  Item::eOther,
                                            Item::eExtra, Item::eAsset, Item::eMesh};
    // Fatal, because both lists are then walked with the same i.
    ASSERT_EQ(geometry.mItems.size(), kinds.size());
    for (size_t i = 0; i < kinds.size(); ++i) EXPECT_EQ(geometry.mItems[i].mKind, kinds[i]) << i;
    EXPECT_TRUE(geometry.mItems[0].mHasUnit);
    // A unit of 0.01 metre gives 1.0, so the factor is in centimetres.
    EXPECT_EQ(geometry.mItems[0].mUnit.GetScaleFactor(), 1.0);
    EXPECT_FALSE(geometry.mItems[4].mHasUnit);
    // mMesh counts meshes only: items 1 and 5 are meshes 0 and 1. It is the number ReadMesh takes.
    EXPECT_EQ(geometry.mItems[1].mMesh, 0);
    EXPECT_EQ(geometry.mItems[5].mMesh, 1);
    EXPECT_STREQ(geometry.mItems[2].mName.Buffer(), "spline");

    // A material is told by its position in this list, so "blue" is 1.
    OzmArray<const char*> symbols;
    symbols.Add("red");
    symbols.Add("blue");
    // Last mesh first, then both in order, then one past the last: the
    // meshes read the same whatever was read before.
    const int order[] = {1, 0, 1, 2};
    for (int mesh : order)
    {
        SCOPED_TRACE(mesh);
        Collected messages;
        OzmColladaMeshData data;
        const bool ok = libraries.ReadMesh(index, mesh, symbols, data, messages);
        // Two meshes are numbered 0 and 1, so 2 must be refused by the return value. The data is
        // not looked at then.
        if (mesh == 2)
        {
            EXPECT_FALSE(ok);
            continue;
        }
        ASSERT_TRUE(ok);
        EXPECT_EQ(data.PointCount(), mesh + 1);
        // The first coordinate tells the meshes apart: 1 opens the first list of floats, 4 the
        // second.
        EXPECT_EQ(data.mPoints.GetAt(0), mesh ? 4.0 : 1.0);
        EXPECT_EQ(data.PolygonCount(), mesh);
        if (mesh == 1)
        {
            // The only polygon has the material "blue", so one index, 1, stands for the whole
            // mesh.
            EXPECT_EQ(data.mMaterialMapping, OzmColladaMeshData::eAllSame);
            EXPECT_EQ(data.mAllSameMaterial, 1);
        }
    }
}
}  // namespace
