#pragma once
// The material grammar of a Collada document without a manager: a
// <material> and the effect it instances, with every parameter reference
// resolved through the scopes of the instance and the effect, and an
// <image> with its file path. collada_material.cpp makes the materials and
// textures from them.

#include <vector>

#include "base/ozm_array.h"
#include "base/ozm_string.h"
#include "base/xml_reader.h"
#include "fileio/collada/collada_parser.h"

// The <newparam> and <setparam> elements of the open scopes of an effect
// (the instance, the effect, its profile and its technique), searched
// innermost first.
class OzmColladaParamStack
{
public:
    // Opens a scope with the element's direct newparam and setparam
    // children; a null element opens an empty scope.
    void Push(OzmXmlElement element);
    void Pop();
    OzmXmlElement FindNewParam(const char* sid) const;
    OzmXmlElement FindSetParam(const char* ref) const;
    // Every open setparam, oldest first.
    int GetSetParamCount() const { return mSetParams.GetCount(); }
    OzmXmlElement GetSetParam(int index) const;

private:
    OzmArray<OzmXmlElement> mNewParams, mSetParams;
    OzmArray<int> mNewCounts, mSetCounts;
};

// A <texture> of an effect: the image it names, through the sampler and
// surface parameters where they resolve, and the settings of its VASKO
// extra technique.
struct OzmColladaTextureData
{
    OzmString mImage;
    bool mHasVasko = false;
    struct Setting
    {
        OzmString mName;
        OzmString mValue;  // the first token, upper-cased
    };
    std::vector<Setting> mSettings;  // in document order
};

// One child of an effect's shading element. Its value as a number and as
// a colour (zeros where the text holds none) comes from the parameter it
// names, else from its own <float> or <color>.
struct OzmColladaShadingChannel
{
    OzmString mName;           // the element's name: "diffuse", ...
    bool mHasParam = false;    // it holds a <param>
    bool mParamFound = false;  // ... naming a newparam in scope
    bool mHasTexture = false;  // it holds a <texture>: mTexture
    OzmColladaTextureData mTexture;
    double mFloat = 0.0;
    double mColor[3] = {};
};

// The <transparency> and <transparent> of a shading element.
struct OzmColladaTransparency
{
    OzmString mMode{"A_ONE"};  // the "opaque" attribute, when given
    double mRgba[4] = {1.0, 1.0, 1.0, 1.0};
    double mAmount = 1.0;  // 0 when the element holds no number
    bool mHasAmount = false, mHasColor = false, mHasTexture = false;
};

// One value of a <setparam>: its element and what its text holds.
struct OzmColladaParamValue
{
    enum EKind
    {
        eInt,
        eFloat,
        eFloat3,
        eFloat4x4,
        eString,
        eSurface,
        eOther
    };
    EKind mKind = eOther;
    int mInt = 0;              // 0 when not a 32-bit integer
    double mNumbers[16] = {};  // a float4x4: the unit matrix where missing
    OzmString mText;           // a string: the whole text
    bool mHasInit = false;     // a surface's <init_from> ...
    OzmString mImage;          // ... and the image it names
};
struct OzmColladaSetParam
{
    OzmString mRef;
    std::vector<OzmColladaParamValue> mValues;
};

// An effect as one material reads it (the material's own setparams
// apply).
struct OzmColladaEffectData
{
    enum EKind
    {
        eNone,    // nothing to make
        eShader,  // a shader imported through an FX Composer extra
        eCommon   // the shading of profile_COMMON
    };
    EKind mKind = eNone;
    // eShader: the url of the import and the material's setparams.
    OzmString mImportUrl;
    std::vector<OzmColladaSetParam> mSetParams;
    // eCommon: the shading element's name, its transparency and every
    // child in document order.
    OzmString mModel;
    OzmColladaTransparency mTransparency;
    std::vector<OzmColladaShadingChannel> mChannels;
};
// instance is the material's <instance_effect>.
void OzmColladaParseEffect(OzmXmlElement instance, OzmXmlElement effect, OzmColladaEffectData& out);

// A <material>: its texts, the effect its <instance_effect> names and,
// when that effect is found, the effect as this material reads it.
struct OzmColladaMaterialData
{
    OzmString mId, mName;
    bool mHasInstance = false;  // it has an <instance_effect>
    OzmString mEffectId;
    bool mHasEffect = false;  // mEffect read from the effect of mEffectId
    OzmColladaEffectData mEffect;
};
// The material's texts and its instance; returns the <instance_effect>,
// null when missing, for OzmColladaParseEffect.
OzmXmlElement OzmColladaParseMaterial(OzmXmlElement material, OzmColladaMaterialData& out);

// An <image> and the file it names.
struct OzmColladaImageData
{
    OzmString mId, mName;
    bool mHasInit = false;
    // The decoded path of <init_from>: a "file://" scheme dropped (and the
    // slash before a drive letter), a drive's '|' made ':'. False on a
    // broken or NUL %-escape.
    bool mPathOk = false;
    OzmString mPath;
};
void OzmColladaParseImage(OzmXmlElement image, OzmColladaImageData& out);
