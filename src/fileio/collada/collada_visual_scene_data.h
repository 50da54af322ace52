#pragma once
// The visual scene of a Collada document without a manager: its nodes with
// their subtrees, what the techniques of its <extra> say (timeline, frame
// rate, display layers) and the unit of its own <asset>, in document order,
// so that the scene builds it in one walk.

#include <vector>

#include "base/ozm_string.h"
#include "base/system_unit.h"
#include "base/xml_reader.h"
#include "fileio/collada/collada_parser.h"

// One child of a visual scene's <extra> <technique> that the scene acts on.
struct OzmColladaSceneSetting
{
    enum EKind
    {
        eStartTime,   // FCOLLADA, mValue seconds
        eEndTime,     // FCOLLADA, mValue seconds
        eFrameRate,   // DEXMO3D, mValue frames a second
        eLayer,       // VASKO: a display layer mName, its node ids in mText
        eUnsupported  // an element the profile does not hold, named by mName
    };
    EKind mKind = eUnsupported;
    double mValue = 0.0;
    OzmString mName, mText;
};

// A technique of the visual scene's <extra>; one of another profile holds
// no settings.
struct OzmColladaSceneTechnique
{
    OzmString mProfile;
    bool mKnown = false;
    std::vector<OzmColladaSceneSetting> mSettings;
};

struct OzmColladaVisualSceneData
{
    OzmString mId, mName;

    // The children in order: a node (mNodes[mIndex]), a technique of an
    // <extra> (mTechniques[mIndex]), an <asset> with a <unit> (mUnit) or
    // without, another element (mName).
    struct Item
    {
        enum EKind
        {
            eNode,
            eTechnique,
            eAsset,
            eUnknown
        };
        EKind mKind = eUnknown;
        int mIndex = -1;
        long mLine = 0;
        bool mHasUnit = false;
        OzmSystemUnit mUnit;
        OzmString mName;
    };
    std::vector<Item> mItems;
    std::vector<OzmColladaNodeData> mNodes;
    std::vector<OzmColladaSceneTechnique> mTechniques;
};

// The unit of a <unit>: "meter" (1 when absent) times 100 centimetres.
OzmSystemUnit OzmColladaUnit(OzmXmlElement unit);

// Reads visualScene into out (emptied first), nodes nested deeper than
// maxDepth cut.
void OzmColladaParseVisualScene(OzmXmlElement visualScene, OzmColladaVisualSceneData& out, int maxDepth = 256);

// Where a document's scene is: the visual scene its <scene> instances, read
// into out, or which element is missing on the way.
enum EOzmColladaSceneFound
{
    eOzmColladaSceneRead,
    eOzmColladaNoScene,       // no <scene>
    eOzmColladaNoInstance,    // no <instance_visual_scene> in it
    eOzmColladaNoLibrary,     // no <library_visual_scenes>
    eOzmColladaNoVisualScene  // none of those libraries holds the id
};
// The first <visual_scene> of every library of them, in document order,
// whose id is the instance's fragment (given in id whenever an instance is
// found), read with nodes nested deeper than maxDepth cut.
EOzmColladaSceneFound OzmColladaReadScene(OzmXmlElement root, OzmString& id, OzmColladaVisualSceneData& out,
                                          int maxDepth);
