/*
 * Reads the visual scene of a parsed Collada document into plain vectors. OzmColladaReadScene
 * follows the scene instance to an id, looks that id up in the visual scene libraries and hands
 * the match to OzmColladaParseVisualScene. That walk records what it meets in mItems and puts the
 * larger data in mNodes or mTechniques, tied together by mIndex. Since mItems keeps document order
 * across both vectors, a caller can replay the scene by walking mItems alone.
 */
#include "fileio/collada/collada_visual_scene_data.h"

#include <cmath>
#include <cstring>
#include <string_view>

// The result is in centimetres per unit: a meter of 0.0254 gives 2.54. Zero, negative, infinite or
// unreadable text leaves the default of 1.0, which gives 100.
OzmSystemUnit OzmColladaUnit(OzmXmlElement unit)
{
    double meter = 1.0;
    if (const char* text = unit.Attribute("meter"))
    {
        double value = 0.0;
        if (OzmColladaReadReal(text, nullptr, value) && std::isfinite(value) && value > 0.0) meter = value;
    }
    return OzmSystemUnit(meter * 100.0, 1.0);
}

namespace {
// The reference points into mSettings and can be ended by the next Add on the same technique, when
// the vector grows, so callers fill the setting at once.
OzmColladaSceneSetting& Add(OzmColladaSceneTechnique& technique, OzmColladaSceneSetting::EKind kind,
                            OzmXmlElement element)
{
    OzmColladaSceneSetting& setting = technique.mSettings.emplace_back();
    setting.mKind = kind;
    if (kind == OzmColladaSceneSetting::eUnsupported) setting.mName = element.Name();
    return setting;
}

void ReadTechnique(OzmXmlElement element, OzmColladaSceneTechnique& technique)
{
    technique.mProfile = OzmColladaAttr(element, "profile");
    const char* profile = technique.mProfile.Buffer();
    const bool timeline = std::strcmp(profile, "FCOLLADA") == 0;
    const bool frameRate = std::strcmp(profile, "DEXMO3D") == 0;
    const bool layers = std::strcmp(profile, "VASKO") == 0;
    technique.mKnown = timeline || frameRate || layers;
    // A technique of an unknown profile keeps its profile name but no settings, with mKnown false
    // for the caller to test.
    if (!technique.mKnown) return;
    for (OzmXmlElement child = element.FirstChild(); child; child = child.Next())
    {
        using Setting = OzmColladaSceneSetting;
        // An element counts only under its own profile: a frame_rate inside FCOLLADA falls through
        // to the last branch and is kept by name as eUnsupported.
        if (timeline && (child.Is("start_time") || child.Is("end_time")))
            OzmColladaReadNumbers(
                child, &Add(technique, child.Is("start_time") ? Setting::eStartTime : Setting::eEndTime, child).mValue,
                1);
        else if (frameRate && child.Is("frame_rate"))
            OzmColladaReadNumbers(child, &Add(technique, Setting::eFrameRate, child).mValue, 1);
        else if (layers && child.Is("layer"))
        {
            Setting& setting = Add(technique, Setting::eLayer, child);
            setting.mName = OzmColladaAttr(child, "name");
            const std::string_view ids = child.Text();
            setting.mText = OzmString(ids.data(), ids.size());
        }
        else
            Add(technique, Setting::eUnsupported, child);
    }
}
}  // namespace

void OzmColladaParseVisualScene(OzmXmlElement visualScene, OzmColladaVisualSceneData& out, int maxDepth)
{
    out = OzmColladaVisualSceneData();
    out.mId = OzmColladaAttr(visualScene, "id");
    out.mName = OzmColladaAttr(visualScene, "name");
    using Item = OzmColladaVisualSceneData::Item;
    for (OzmXmlElement child = visualScene.FirstChild(); child; child = child.Next())
    {
        if (child.Is("extra"))
        {
            // One item a technique.
            for (OzmXmlElement technique = child.FirstChild("technique"); technique;
                 technique = technique.Next("technique"))
            {
                Item& item = out.mItems.emplace_back();
                item.mKind = Item::eTechnique;
                item.mLine = technique.Line();
                // The size before emplace_back is the index of the entry about to be added.
                // Indices survive the growth of the vectors, where pointers would not. A node, an
                // extra with two techniques and a second node give node 0, technique 0, technique
                // 1, node 1.
                item.mIndex = int(out.mTechniques.size());
                ReadTechnique(technique, out.mTechniques.emplace_back());
            }
            continue;
        }
        Item& item = out.mItems.emplace_back();
        item.mLine = child.Line();
        if (child.Is("node"))
        {
            item.mKind = Item::eNode;
            item.mIndex = int(out.mNodes.size());
            OzmColladaParseNode(child, out.mNodes.emplace_back(), maxDepth);
        }
        else if (child.Is("asset"))
        {
            item.mKind = Item::eAsset;
            if (const OzmXmlElement unit = child.FirstChild("unit"))
            {
                item.mHasUnit = true;
                item.mUnit = OzmColladaUnit(unit);
            }
        }
        else
            item.mName = child.Name();
    }
}

EOzmColladaSceneFound OzmColladaReadScene(OzmXmlElement root, OzmString& id, OzmColladaVisualSceneData& out,
                                          int maxDepth)
{
    const OzmXmlElement scene = root.FirstChild("scene");
    if (!scene) return eOzmColladaNoScene;
    const OzmXmlElement instance = scene.FirstChild("instance_visual_scene");
    if (!instance) return eOzmColladaNoInstance;
    // Set before the libraries are searched, so the caller can still name the id when the search
    // fails. The out argument is left as it was unless a match is read.
    id = OzmColladaUrlId(OzmColladaAttr(instance, "url"));
    OzmXmlElement library = root.FirstChild("library_visual_scenes");
    if (!library) return eOzmColladaNoLibrary;
    for (; library; library = library.Next("library_visual_scenes"))
        for (OzmXmlElement visual = library.FirstChild("visual_scene"); visual; visual = visual.Next("visual_scene"))
            if (std::strcmp(OzmColladaAttr(visual, "id"), id.Buffer()) == 0)
            {
                OzmColladaParseVisualScene(visual, out, maxDepth);
                return eOzmColladaSceneRead;
            }
    return eOzmColladaNoVisualScene;
}
