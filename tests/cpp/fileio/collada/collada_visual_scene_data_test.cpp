// The visual scene grammar without a manager: its children in document
// order with what each technique says and the unit of each asset.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "base/xml_reader.h"
#include "fileio/collada/collada_visual_scene_data.h"

// Flattens the parsed items into one line of text apiece and compares the whole list at once, so a
// wrong order, kind or setting shows in a single failure message. The input mixes handled,
// unhandled and empty elements on purpose.
TEST(ColladaVisualScene, ChildrenInOrderWithTheirSettings)
{
    const std::string xml = R"(<visual_scene id="vs" name="Main">
        <node id="a"><node id="a1"/></node>
        <asset><unit meter="0.5"/></asset>
        <extra><technique profile="FCOLLADA"><start_time>1.5</start_time><end_time/><bogus/></technique>
          <technique profile="DEXMO3D"><frame_rate>24</frame_rate><start_time>2</start_time></technique>
          <technique profile="VASKO"><layer name="front">a <![CDATA[b]]></layer><other/></technique>
          <technique profile="ELSE"><layer name="x">a</layer></technique></extra>
        <asset/>
        <frobnicate/>
      </visual_scene>)";
    OzmXmlReader reader;
    ASSERT_TRUE(reader.ParseMemory(xml.data(), xml.size())) << reader.ErrorText();
    OzmColladaVisualSceneData data;
    // The last argument is the node depth to keep. With 1, node "a" is read and its child "a1" is
    // still listed but marked as cut, which the end of the test checks.
    OzmColladaParseVisualScene(reader.Root(), data, 1);
    EXPECT_STREQ(data.mId.Buffer(), "vs");
    EXPECT_STREQ(data.mName.Buffer(), "Main");

    // Each item as a line of text.
    using Item = OzmColladaVisualSceneData::Item;
    using Setting = OzmColladaSceneSetting;
    std::vector<std::string> items;
    for (const Item& item : data.mItems)
    {
        std::string text;
        switch (item.mKind)
        {
        case Item::eNode:
            // The kind has to be looked at before mIndex: for a node it counts into mNodes, for a
            // technique into mTechniques.
            text = std::string("node ") + data.mNodes[size_t(item.mIndex)].mId.Buffer();
            break;
        case Item::eAsset:
            // A meter value of 0.5 comes out as a scale factor of 50, which is 0.5 times 100. The
            // second asset has no unit, so mHasUnit is false and mUnit is not looked at.
            text = item.mHasUnit ? "unit " + testing::PrintToString(item.mUnit.GetScaleFactor()) : "asset";
            break;
        case Item::eUnknown:
            text = std::string("unknown ") + item.mName.Buffer();
            break;
        case Item::eTechnique:
        {
            const OzmColladaSceneTechnique& technique = data.mTechniques[size_t(item.mIndex)];
            text = std::string(technique.mProfile.Buffer()) + (technique.mKnown ? ":" : " unknown:");
            for (const Setting& setting : technique.mSettings)
            {
                // Indexed by mKind, so the order of these words must match the order of the
                // Setting enum. The two range tests below lean on the same order: number kinds up
                // to eFrameRate, named kinds from eLayer on.
                const char* kinds[] = {"start", "end", "rate", "layer", "unsupported"};
                text += std::string(" ") + kinds[setting.mKind];
                if (setting.mKind <= Setting::eFrameRate) text += " " + testing::PrintToString(setting.mValue);
                if (setting.mKind >= Setting::eLayer) text += std::string(" ") + setting.mName.Buffer();
                if (setting.mKind == Setting::eLayer) text += std::string(" [") + setting.mText.Buffer() + "]";
            }
            break;
        }
        }
        items.push_back(text);
    }
    // The empty end_time reads as 0. A start_time is a setting under FCOLLADA but unsupported
    // under DEXMO3D, so support depends on the profile. The layer text joins "a " and the CDATA
    // "b" into "a b", and the unknown profile keeps no settings although it holds a layer.
    EXPECT_EQ(items, (std::vector<std::string>{"node a", "unit 50", "FCOLLADA: start 1.5 end 0 unsupported bogus",
                                               "DEXMO3D: rate 24 unsupported start_time",
                                               "VASKO: layer front [a b] unsupported other", "ELSE unknown:", "asset",
                                               "unknown frobnicate"}));
    // Nodes keep their subtree to the depth asked.
    ASSERT_EQ(data.mNodes[0].mChildren.size(), 1u);
    EXPECT_TRUE(data.mNodes[0].mChildren[0].mCut);
}

// The scene a document instances: the first visual scene of its id over
// every library of them, or the element missing on the way.
TEST(ColladaVisualScene, TheSceneADocumentInstances)
{
    // The id "b" occurs twice in the second library, so expecting "B1" proves two things: the
    // search goes past the first library, and the earlier of two equal ids wins.
    const char* const kLibraries = R"(<library_visual_scenes><visual_scene id="a" name="A1"/></library_visual_scenes>
        <library_visual_scenes><visual_scene id="b" name="B1"/><visual_scene id="b" name="B2"/>
        </library_visual_scenes>)";
    struct Case
    {
        const char* mName;
        std::string mBody;
        EOzmColladaSceneFound mFound;
        // The id the instance asks for. It is filled even when the lookup then fails, as in the
        // "no_such_id" row with "c", and stays empty when no instance was reached.
        const char* mId;
        const char* mSceneName;
    };
    const Case cases[] = {
        {"in_a_later_library", std::string(kLibraries) + R"(<scene><instance_visual_scene url="#b"/></scene>)",
         eOzmColladaSceneRead, "b", "B1"},
        {"no_scene", kLibraries, eOzmColladaNoScene, "", ""},
        {"no_instance", std::string(kLibraries) + "<scene/>", eOzmColladaNoInstance, "", ""},
        {"no_library", R"(<scene><instance_visual_scene url="#a"/></scene>)", eOzmColladaNoLibrary, "a", ""},
        {"no_such_id", std::string(kLibraries) + R"(<scene><instance_visual_scene url="#c"/></scene>)",
         eOzmColladaNoVisualScene, "c", ""},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.mName);
        const std::string xml = "<COLLADA>" + c.mBody + "</COLLADA>";
        // Reader, id and data are made anew for each row, so a name left by one row cannot satisfy
        // the next.
        OzmXmlReader reader;
        ASSERT_TRUE(reader.ParseMemory(xml.data(), xml.size())) << reader.ErrorText();
        OzmString id;
        OzmColladaVisualSceneData data;
        EXPECT_EQ(OzmColladaReadScene(reader.Root(), id, data, 8), c.mFound);
        EXPECT_STREQ(id.Buffer(), c.mId);
        EXPECT_STREQ(data.mName.Buffer(), c.mSceneName);
    }
}
