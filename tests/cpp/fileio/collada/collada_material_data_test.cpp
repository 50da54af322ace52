// The material grammar without a manager: parameters resolved through the
// scopes of the instance and the effect, textures through their sampler
// and surface, shader parameters, and image paths.

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "fileio/collada/collada_material_data.h"

namespace {
// mEffect keeps its initial state when the material has no instance.
struct Parsed
{
    OzmXmlReader mReader;
    OzmColladaMaterialData mMaterial;
    OzmColladaEffectData mEffect;
};

// A document of one <material> (the first) and one <effect>, read; the
// effect only when the material instances one.
void ParseMaterial(const std::string& material, const std::string& effect, Parsed& parsed)
{
    // An empty effect text leaves a document with the material alone.
    const std::string xml = "<COLLADA>" + material + effect + "</COLLADA>";
    ASSERT_TRUE(parsed.mReader.ParseMemory(xml.data(), xml.size())) << parsed.mReader.ErrorText();
    // Returns the instance_effect element, or one that tests false if there is none. It carries
    // the setparams, so the effect can only be read after the material.
    const OzmXmlElement instance =
        OzmColladaParseMaterial(parsed.mReader.Root().FirstChild("material"), parsed.mMaterial);
    // The effect is taken by its tag, not by the url, so these tests do not cover the search for
    // an id.
    if (instance) OzmColladaParseEffect(instance, parsed.mReader.Root().FirstChild("effect"), parsed.mEffect);
}

// The first channel of that name, or null. The pointer leads into effect.mChannels and is good
// only while that vector stays unchanged.
const OzmColladaShadingChannel* Channel(const OzmColladaEffectData& effect, const char* name)
{
    for (const OzmColladaShadingChannel& channel : effect.mChannels)
        if (channel.mName == name) return &channel;
    return nullptr;
}
}  // namespace

TEST(ColladaEffectData, ParametersResolveInnermostFirstAndTheMaterialsSetparamWins)
{
    // "tint" is given by the material and the effect, "shine" by the effect and the technique, and
    // "samp" and "surf" by the profile, so each lookup has to pass through a different scope.
    Parsed parsed;
    ParseMaterial(R"(<material id="m" name="Red"><instance_effect url="#e">
                       <setparam ref="tint"><float3>0.5 0.25 0</float3></setparam></instance_effect></material>)",
                  R"(<effect id="e">
                       <newparam sid="tint"><float3>1 1 1</float3></newparam>
                       <newparam sid="shine"><float>1</float></newparam>
                       <profile_COMMON>
                         <newparam sid="surf"><surface type="2D"><init_from>wood</init_from></surface></newparam>
                         <newparam sid="samp"><sampler2D><source>surf</source></sampler2D></newparam>
                         <technique sid="t">
                           <newparam sid="shine"><float>7</float></newparam>
                           <extra/>
                           <Blinn>
                             <emission><color>0.1 0.2</color></emission>
                             <ambient><param ref="tint"/></ambient>
                             <diffuse><texture texture="samp" texcoord="uv">
                               <extra><technique profile="OTHER"/><technique profile="VASKO">
                                 <wrapU>false</wrapU><blend_mode>add more</blend_mode></technique></extra>
                             </texture></diffuse>
                             <specular><texture texture="plain"/></specular>
                             <shininess><param ref="shine"/></shininess>
                             <reflectivity><param ref="nowhere"/></reflectivity>
                             <transparent opaque="RGB_ZERO"><color>0.5 0.5</color><texture texture="x"/></transparent>
                             <transparency><float>0.75</float></transparency>
                           </Blinn>
                         </technique>
                       </profile_COMMON>
                     </effect>)",
                  parsed);
    EXPECT_STREQ(parsed.mMaterial.mId.Buffer(), "m");
    EXPECT_STREQ(parsed.mMaterial.mName.Buffer(), "Red");
    // The url "#e" without its "#".
    EXPECT_STREQ(parsed.mMaterial.mEffectId.Buffer(), "e");
    const OzmColladaEffectData& effect = parsed.mEffect;
    ASSERT_EQ(effect.mKind, OzmColladaEffectData::eCommon);
    EXPECT_STREQ(effect.mModel.Buffer(), "Blinn");  // past the technique's newparam and extra
    // Counts transparent and transparency too, although their values are read from mTransparency
    // below.
    ASSERT_EQ(effect.mChannels.size(), 8u);

    const OzmColladaShadingChannel* emission = Channel(effect, "emission");
    ASSERT_TRUE(emission);
    // A colour written in place is no parameter. Its text has two numbers, and the third component
    // is 0.
    EXPECT_FALSE(emission->mHasParam);
    EXPECT_EQ(std::vector<double>(emission->mColor, emission->mColor + 3), (std::vector<double>{0.1, 0.2, 0.0}));

    const OzmColladaShadingChannel* ambient = Channel(effect, "ambient");
    // The material's 0.5 0.25 0 replaces the effect's own 1 1 1.
    ASSERT_TRUE(ambient && ambient->mHasParam && ambient->mParamFound);
    EXPECT_EQ(std::vector<double>(ambient->mColor, ambient->mColor + 3), (std::vector<double>{0.5, 0.25, 0.0}));

    const OzmColladaShadingChannel* shininess = Channel(effect, "shininess");
    ASSERT_TRUE(shininess && shininess->mParamFound);
    EXPECT_EQ(shininess->mFloat, 7.0);  // the technique's, not the effect's

    const OzmColladaShadingChannel* reflectivity = Channel(effect, "reflectivity");
    ASSERT_TRUE(reflectivity);
    // A reference that nothing answers is still recorded as one. mParamFound tells it from a
    // parameter that has a value.
    EXPECT_TRUE(reflectivity->mHasParam);
    EXPECT_FALSE(reflectivity->mParamFound);

    const OzmColladaShadingChannel* diffuse = Channel(effect, "diffuse");
    // The texture names "samp", whose source is "surf", whose init_from is "wood". What is kept is
    // the end of that chain.
    ASSERT_TRUE(diffuse && diffuse->mHasTexture);
    EXPECT_STREQ(diffuse->mTexture.mImage.Buffer(), "wood");  // through sampler and surface
    // Set by the second technique of the extra. The one with profile OTHER comes first and must be
    // passed over without ending the search.
    ASSERT_TRUE(diffuse->mTexture.mHasVasko);
    ASSERT_EQ(diffuse->mTexture.mSettings.size(), 2u);
    EXPECT_STREQ(diffuse->mTexture.mSettings[0].mName.Buffer(), "wrapU");
    // Values come out in upper case and only up to the first space: "false" gives "FALSE" and "add
    // more" gives "ADD".
    EXPECT_STREQ(diffuse->mTexture.mSettings[0].mValue.Buffer(), "FALSE");
    EXPECT_STREQ(diffuse->mTexture.mSettings[1].mValue.Buffer(), "ADD");

    const OzmColladaShadingChannel* specular = Channel(effect, "specular");
    ASSERT_TRUE(specular && specular->mHasTexture);
    // No parameter is called "plain", so the name is kept as it stands.
    EXPECT_STREQ(specular->mTexture.mImage.Buffer(), "plain");  // names the image itself
    EXPECT_FALSE(specular->mTexture.mHasVasko);

    const OzmColladaTransparency& transparency = effect.mTransparency;
    EXPECT_STREQ(transparency.mMode.Buffer(), "RGB_ZERO");
    // The transparent element gives both a colour and a texture, and neither displaces the other.
    // The amount comes from the separate transparency element.
    EXPECT_TRUE(transparency.mHasColor && transparency.mHasAmount && transparency.mHasTexture);
    // A short colour keeps the ones it does not give.
    EXPECT_EQ(std::vector<double>(transparency.mRgba, transparency.mRgba + 4),
              (std::vector<double>{0.5, 0.5, 1.0, 1.0}));
    EXPECT_EQ(transparency.mAmount, 0.75);
}

TEST(ColladaEffectData, WhatMakesNoMaterial)
{
    struct Case
    {
        const char* mId;
        const char* mEffect;
        OzmColladaEffectData::EKind mKind;
    };
    // An effect can end as eNone in two ways: nothing in it describes shading, or a shader extra
    // is there but has no import. In the second way the phong profile beside it is not fallen back
    // on. An extra of type "other" does not count as a shader extra, even with an import inside,
    // so its phong profile is read.
    const Case cases[] = {
        {"no_profile", R"(<effect id="e"/>)", OzmColladaEffectData::eNone},
        {"technique_without_shading",
         R"(<effect id="e"><profile_COMMON><technique><asset/><newparam sid="a"/><image/></technique></profile_COMMON></effect>)",
         OzmColladaEffectData::eNone},
        // The shader extra wins over the common profile, even without an import.
        {"shader_without_import",
         R"(<effect id="e"><extra type="import"><technique profile="NVIDIA_FXCOMPOSER"/></extra>
              <profile_COMMON><technique><phong/></technique></profile_COMMON></effect>)",
         OzmColladaEffectData::eNone},
        {"extra_of_another_type",
         R"(<effect id="e"><extra type="other"><technique profile="NVIDIA_FXCOMPOSER"><import url="a.fx"/></technique></extra>
              <profile_COMMON><technique><phong/></technique></profile_COMMON></effect>)",
         OzmColladaEffectData::eCommon},
    };
    for (const Case& c : cases)
    {
        Parsed parsed;
        // The material must have an instance_effect here, or the effect would not be read at all
        // and the expectation would test nothing.
        ParseMaterial(R"(<material id="m"><instance_effect url="#e"/></material>)", c.mEffect, parsed);
        EXPECT_EQ(parsed.mEffect.mKind, c.mKind) << c.mId;
    }
    // The opposite case: without an instance there is no effect id either.
    Parsed bare;
    ParseMaterial(R"(<material id="m"/>)", "", bare);
    EXPECT_FALSE(bare.mMaterial.mHasInstance);
    EXPECT_EQ(bare.mMaterial.mEffectId.GetLen(), 0u);
}

TEST(ColladaEffectData, ShaderParametersOfTheMaterial)
{
    Parsed parsed;
    // Each setparam holds several values, some short, too large or empty, to show that one odd
    // value does not cost the others their place.
    ParseMaterial(R"(<material id="m"><instance_effect url="#e">
                       <setparam ref="count"><int>12</int><int>99999999999</int></setparam>
                       <setparam ref="gloss"><float>0.5</float><float3>1 2</float3></setparam>
                       <setparam ref="world"><float4x4>2 0 0 5</float4x4><string> a b </string></setparam>
                       <setparam ref="map"><surface><init_from> wood </init_from></surface><surface/><bool>1</bool></setparam>
                     </instance_effect></material>)",
                  R"(<effect id="e"><extra type="import"><technique profile="NVIDIA_FXCOMPOSER">
                       <import url="shaders/a.cgfx"/></technique></extra></effect>)",
                  parsed);
    const OzmColladaEffectData& effect = parsed.mEffect;
    ASSERT_EQ(effect.mKind, OzmColladaEffectData::eShader);
    EXPECT_STREQ(effect.mImportUrl.Buffer(), "shaders/a.cgfx");
    // Fatal, because the setparams are then reached by position, which the list of refs below
    // confirms to be document order.
    ASSERT_EQ(effect.mSetParams.size(), 4u);
    std::vector<std::string> refs;
    for (const OzmColladaSetParam& param : effect.mSetParams) refs.emplace_back(param.mRef.Buffer());
    EXPECT_EQ(refs, (std::vector<std::string>{"count", "gloss", "world", "map"}));

    const auto& count = effect.mSetParams[0].mValues;
    ASSERT_EQ(count.size(), 2u);
    EXPECT_EQ(count[0].mKind, OzmColladaParamValue::eInt);
    EXPECT_EQ(count[0].mInt, 12);
    // 99999999999 is above 2147483647. It becomes 0, not the nearest limit, and still takes its
    // place in the list.
    EXPECT_EQ(count[1].mInt, 0);  // beyond 32 bits

    const auto& gloss = effect.mSetParams[1].mValues;
    ASSERT_EQ(gloss.size(), 2u);
    // A single float uses the first slot of the same array that holds vectors and matrices.
    EXPECT_EQ(gloss[0].mNumbers[0], 0.5);
    EXPECT_EQ(gloss[1].mKind, OzmColladaParamValue::eFloat3);
    // "1 2" fills two components and the third is 0.
    EXPECT_EQ(std::vector<double>(gloss[1].mNumbers, gloss[1].mNumbers + 3), (std::vector<double>{1, 2, 0}));

    // The four numbers given, 2 0 0 5, fill the first row, so the matrix is written row by row.
    // The other three rows are those of the unit matrix.
    const auto& world = effect.mSetParams[2].mValues;
    ASSERT_EQ(world.size(), 2u);
    // The unit matrix where the text stops.
    EXPECT_EQ(std::vector<double>(world[0].mNumbers, world[0].mNumbers + 16),
              (std::vector<double>{2, 0, 0, 5, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1}));
    // A string keeps its outer spaces, unlike the init_from of a surface below, where " wood "
    // becomes "wood".
    EXPECT_STREQ(world[1].mText.Buffer(), " a b ");

    const auto& map = effect.mSetParams[3].mValues;
    ASSERT_EQ(map.size(), 3u);
    EXPECT_TRUE(map[0].mHasInit);
    EXPECT_STREQ(map[0].mImage.Buffer(), "wood");
    // An empty surface is still a value of its kind, and only mHasInit tells that it names no
    // image.
    EXPECT_EQ(map[1].mKind, OzmColladaParamValue::eSurface);
    EXPECT_FALSE(map[1].mHasInit);
    // A type without a kind of its own, bool here, is kept as eOther instead of being left out.
    EXPECT_EQ(map[2].mKind, OzmColladaParamValue::eOther);
}

TEST(ColladaImageData, FilePaths)
{
    struct Case
    {
        const char* mId;
        const char* mImage;
        // mHasInit says that an init_from is there, mOk that it gave a usable path. The broken
        // escapes have the first without the second.
        bool mHasInit, mOk;
        // Compared only when mOk is set.
        const char* mPath;
    };
    const Case cases[] = {
        {"relative_escaped", R"(<image id="i"><init_from> tex/a%20b.png </init_from></image>)", true, true,
         "tex/a b.png"},
        {"file_scheme", R"(<image id="i"><init_from>file:///tex/a.png</init_from></image>)", true, true, "/tex/a.png"},
        {"file_scheme_drive", R"(<image id="i"><init_from>file:///C:/a.png</init_from></image>)", true, true,
         "C:/a.png"},
        {"file_scheme_bar_drive", R"(<image id="i"><init_from>file:///C|/a.png</init_from></image>)", true, true,
         "C:/a.png"},
        {"broken_escape", R"(<image id="i"><init_from>a%2.png</init_from></image>)", true, false, ""},
        {"nul_escape", R"(<image id="i"><init_from>a%00.png</init_from></image>)", true, false, ""},
        {"no_init", R"(<image id="i"/>)", false, false, ""},
    };
    for (const Case& c : cases)
    {
        OzmXmlReader reader;
        // The <image> is the root here, so the parser gets it without a library.
        ASSERT_TRUE(reader.ParseMemory(c.mImage, std::strlen(c.mImage))) << c.mId;
        OzmColladaImageData image;
        OzmColladaParseImage(reader.Root(), image);
        // The id must be read whatever becomes of the path, so it is checked in the failing cases
        // too.
        EXPECT_STREQ(image.mId.Buffer(), "i") << c.mId;
        EXPECT_EQ(image.mHasInit, c.mHasInit) << c.mId;
        EXPECT_EQ(image.mPathOk, c.mOk) << c.mId;
        if (c.mOk)
        {
            EXPECT_STREQ(image.mPath.Buffer(), c.mPath) << c.mId;
        }
    }
}
