/*
 * Checks a texture object's defaults, its setters, how its own enumerations translate to the
 * integers held in its properties, equality, copying, and its use by cameras and lights. A fixture
 * makes a manager and one texture named "Wood1" for each test and destroys the manager afterwards.
 * Translation is tested from both ends: a setter is called and the raw property read, or the raw
 * property is written and the getter called. Further objects are created in the same manager, so
 * the tests do not destroy them one by one.
 */
#include <gtest/gtest.h>

#include "geometry/texture.h"
#include "objects/manager.h"
#include "scenegraph/camera.h"
#include "scenegraph/light.h"

namespace {
// The manager is declared before the texture because members are initialised in that order and the
// texture is created from it. Copying is disabled since two fixtures would both destroy the same
// manager.
struct TextureTest : ::testing::Test
{
    TextureTest() : mManager(OzmManager::Create()), mTexture(OzmTexture::Create(mManager, "Wood1")) {}
    ~TextureTest() override { mManager->Destroy(); }
    TextureTest(const TextureTest&) = delete;
    TextureTest& operator=(const TextureTest&) = delete;

    // Reads the property's raw integer, past the texture's own translation. The -1 stays in place
    // if nothing is written, and no test expects it, so a failed read shows up.
    int Stored(const OzmProperty& property) const
    {
        int value = -1;
        property.Get(&value, eOzmInt);
        return value;
    }
    // Writes the property directly as an enum value, as code that bypasses the texture's setters
    // would.
    void Store(OzmProperty& property, int value) { property.Set(&value, eOzmEnum); }

    OzmManager* mManager;
    OzmTexture* mTexture;
};

TEST_F(TextureTest, Defaults)
{
    OzmTexture& t = *mTexture;
    EXPECT_EQ(t.GetMappingType(), OzmTexture::eUV);
    // The property uses a different enumeration from GetMappingType, one in which a planar mapping
    // and its normal are folded into a single value.
    EXPECT_EQ(Stored(t.CurrentMappingType), OzmTexture::eUMT_UV);
    EXPECT_EQ(t.GetPlanarMappingNormal(), OzmTexture::ePlanarNormalX);
    EXPECT_EQ(t.GetTextureUse(), OzmTexture::eStandard);
    EXPECT_EQ(t.GetBlendMode(), OzmTexture::eAdditive);
    EXPECT_EQ(t.GetAlphaSource(), OzmTexture::eNone);
    EXPECT_TRUE(t.PremultiplyAlpha.Get());
    EXPECT_FALSE(t.GetSwapUV());
    EXPECT_STREQ(t.UVSet.Get().Buffer(), "default");
    EXPECT_EQ(t.GetDefaultAlpha(), 1.0);
    EXPECT_TRUE(t.Alpha.GetFlag(OzmPropertyFlags::eAnimatable));
    EXPECT_FALSE(t.RotationPivot.GetFlag(OzmPropertyFlags::eAnimatable));
    // The nines show that the call really fills the vector passed in, and the address check shows
    // that it returns that same vector.
    OzmVector4 v(9, 9, 9, 9);
    EXPECT_EQ(&t.GetDefaultS(v), &v);
    EXPECT_EQ(v[0], 1.0);
    EXPECT_EQ(v[3], 1.0);
    EXPECT_EQ(t.GetUVScaling(), OzmVector2(1, 1));
    EXPECT_EQ(t.GetUVTranslation(), OzmVector2(0, 0));
    EXPECT_EQ(t.GetCroppingLeft() + t.GetCroppingTop() + t.GetCroppingRight() + t.GetCroppingBottom(), 0);
    EXPECT_STREQ(t.GetTextureType().Buffer(), "TextureVideoClip");
    EXPECT_EQ(t.CurrentMappingType.GetEnumCount(), 11);
    EXPECT_STREQ(t.CurrentMappingType.GetEnumValue(0), "None");
    EXPECT_EQ(t.CurrentTextureBlendMode.GetEnumCount(), 4);
}

TEST_F(TextureTest, MappingTypeFollowsThePropertyBothWays)
{
    OzmTexture& t = *mTexture;
    t.SetPlanarMappingNormal(OzmTexture::ePlanarNormalY);
    EXPECT_EQ(Stored(t.CurrentMappingType), OzmTexture::eUMT_UV) << "no planar mapping yet";
    t.SetMappingType(OzmTexture::ePlanar);
    // The normal set earlier, while the mapping was still UV, was remembered and now picks the
    // plane: normal Y means the XZ plane.
    EXPECT_EQ(Stored(t.CurrentMappingType), OzmTexture::eUMT_XZ);
    t.SetPlanarMappingNormal(OzmTexture::ePlanarNormalZ);
    EXPECT_EQ(Stored(t.CurrentMappingType), OzmTexture::eUMT_XY);
    t.SetMappingType(OzmTexture::eNull);
    EXPECT_EQ(Stored(t.CurrentMappingType), OzmTexture::eUMT_NO_MAPPING);
    EXPECT_EQ(t.GetMappingType(), OzmTexture::eNull);
    // A mapping type outside the enumeration is stored as no mapping.
    t.SetMappingType(OzmTexture::EMappingType(42));
    EXPECT_EQ(Stored(t.CurrentMappingType), OzmTexture::eUMT_NO_MAPPING);

    // The rows run in order on one texture, so mNormal depends on the rows before it. Only the
    // plane values change the normal: YZ sets X and spherical keeps it, XZ sets Y and the next
    // four rows keep it, then XY sets Z and UV keeps that. Projection and the unknown value 77
    // both read back as no mapping.
    const struct
    {
        OzmTexture::EUnifiedMappingType mStored;
        OzmTexture::EMappingType mMapping;
        OzmTexture::EPlanarMappingNormal mNormal;
    } cases[] = {
        {OzmTexture::eUMT_YZ, OzmTexture::ePlanar, OzmTexture::ePlanarNormalX},
        {OzmTexture::eUMT_SPHERICAL, OzmTexture::eSpherical, OzmTexture::ePlanarNormalX},
        {OzmTexture::eUMT_XZ, OzmTexture::ePlanar, OzmTexture::ePlanarNormalY},
        {OzmTexture::eUMT_PROJECTION, OzmTexture::eNull, OzmTexture::ePlanarNormalY},
        {OzmTexture::eUMT_BOX, OzmTexture::eBox, OzmTexture::ePlanarNormalY},
        {OzmTexture::eUMT_ENVIRONMENT, OzmTexture::eEnvironment, OzmTexture::ePlanarNormalY},
        {OzmTexture::EUnifiedMappingType(77), OzmTexture::eNull, OzmTexture::ePlanarNormalY},
        {OzmTexture::eUMT_XY, OzmTexture::ePlanar, OzmTexture::ePlanarNormalZ},
        {OzmTexture::eUMT_UV, OzmTexture::eUV, OzmTexture::ePlanarNormalZ},
    };
    for (const auto& c : cases)
    {
        Store(t.CurrentMappingType, c.mStored);
        EXPECT_EQ(t.GetMappingType(), c.mMapping) << c.mStored;
        EXPECT_EQ(t.GetPlanarMappingNormal(), c.mNormal) << c.mStored;
    }

    // A planar normal set while the mapping is not planar changes only the field.
    t.SetMappingType(OzmTexture::eSpherical);
    t.SetPlanarMappingNormal(OzmTexture::ePlanarNormalX);
    EXPECT_EQ(Stored(t.CurrentMappingType), OzmTexture::eUMT_SPHERICAL);
}

TEST_F(TextureTest, TextureUseIsTranslated)
{
    OzmTexture& t = *mTexture;
    // Indexed by texture use: uses 1 and 2 are stored as 3 and 4, and uses 3 and 4 as 1 and 2,
    // while 0 and 5 stay the same. Comparing the raw value as well as the getter catches a missing
    // translation, which a round trip alone would not.
    const int stored[] = {0, 3, 4, 1, 2, 5};
    for (int use = 0; use < 6; ++use)
    {
        t.SetTextureUse(OzmTexture::ETextureUse(use));
        EXPECT_EQ(Stored(t.TextureTypeUse), stored[use]);
        EXPECT_EQ(t.GetTextureUse(), use);
    }
    // Out-of-range values fall back in both directions: an unknown use is stored as 0, and an
    // unknown stored value reads as the standard use.
    t.SetTextureUse(OzmTexture::ETextureUse(9));
    EXPECT_EQ(Stored(t.TextureTypeUse), 0);
    Store(t.TextureTypeUse, 7);
    EXPECT_EQ(t.GetTextureUse(), OzmTexture::eStandard);
}

TEST_F(TextureTest, PlacementSetters)
{
    OzmTexture& t = *mTexture;
    // The two-argument setters still fill the third component, with 1 for scaling and 0 for
    // translation and rotation.
    t.SetScale(2, 3);
    EXPECT_EQ(t.Scaling.Get(), OzmDouble3(2, 3, 1));
    t.SetTranslation(2, 3);
    EXPECT_EQ(t.Translation.Get(), OzmDouble3(2, 3, 0));
    t.SetRotation(10, 20);
    EXPECT_EQ(t.GetRotationW(), 0.0);
    EXPECT_EQ(t.GetRotationV(), 20.0);
    // Only the first three components reach the rotation; the 4 is dropped.
    t.SetDefaultR(OzmVector4(1, 2, 3, 4));
    EXPECT_EQ(t.Rotation.Get(), OzmDouble3(1, 2, 3));
    t.SetCropping(1, 2, 3, 4);
    EXPECT_EQ(t.GetCroppingLeft(), 1);
    EXPECT_EQ(t.GetCroppingTop(), 2);
    EXPECT_EQ(t.GetCroppingRight(), 3);
    EXPECT_EQ(t.GetCroppingBottom(), 4);
    t.SetWrapMode(OzmTexture::eClamp, OzmTexture::eRepeat);
    EXPECT_EQ(t.GetWrapModeU(), OzmTexture::eClamp);
    EXPECT_EQ(t.GetWrapModeV(), OzmTexture::eRepeat);
    // The alpha is kept as given, not limited to 1.
    t.SetDefaultAlpha(3.0);
    EXPECT_EQ(t.GetDefaultAlpha(), 3.0);
    // Reset clears the cropping, while the scaling set at the top of this test remains.
    t.Reset();
    EXPECT_EQ(t.GetCroppingBottom(), 0);
    EXPECT_EQ(t.Scaling.Get(), OzmDouble3(2, 3, 1)) << "Reset leaves the properties";
}

TEST_F(TextureTest, EqualityIgnoresTrailingNumbersAndWrapping)
{
    // Without their trailing digits and blanks both names are "Wood", so they compare as equal.
    OzmTexture* other = OzmTexture::Create(mManager, "Wood 2");
    EXPECT_TRUE(*mTexture == *other);
    // Neither the wrap modes nor the blend mode takes part in the comparison.
    other->SetWrapMode(OzmTexture::eClamp, OzmTexture::eClamp);
    other->SetBlendMode(OzmTexture::eModulate);
    EXPECT_TRUE(*mTexture == *other);

    // Each row makes one change that equality must notice. The lambdas capture nothing, which lets
    // them convert to plain function pointers.
    const struct
    {
        const char* mWhat;
        void (*mChange)(OzmTexture&);
    } differences[] = {
        {"name", [](OzmTexture& t) { t.SetName("Oak1"); }},
        {"rotation w", [](OzmTexture& t) { t.SetRotation(0, 0, 1); }},
        {"alpha", [](OzmTexture& t) { t.SetDefaultAlpha(0.5); }},
        {"cropping", [](OzmTexture& t) { t.SetCropping(0, 0, 0, 1); }},
        {"use", [](OzmTexture& t) { t.SetTextureUse(OzmTexture::eLightMap); }},
        {"swap", [](OzmTexture& t) { t.SetSwapUV(true); }},
        {"uv scaling", [](OzmTexture& t) { t.SetUVScaling(OzmVector2(2, 1)); }},
        {"mapping", [](OzmTexture& t) { t.SetMappingType(OzmTexture::eBox); }},
    };
    for (const auto& d : differences)
    {
        // A new texture for each row keeps the differences from adding up. Its name matches
        // "Wood1" once the digit is ignored, so only the row's change can make the two differ.
        OzmTexture* changed = OzmTexture::Create(mManager, "Wood");
        d.mChange(*changed);
        EXPECT_FALSE(*mTexture == *changed) << d.mWhat;
        EXPECT_TRUE(*mTexture != *changed) << d.mWhat;
    }
    // A name of nothing but digits and blanks compares as empty.
    OzmTexture* digits = OzmTexture::Create(mManager, " 12 ");
    OzmTexture* empty = OzmTexture::Create(mManager, "");
    EXPECT_TRUE(*digits == *empty);
}

TEST_F(TextureTest, CopyLeavesTheCropping)
{
    mTexture->SetCropping(1, 2, 3, 4);
    mTexture->SetAlphaSource(OzmTexture::eBlack);
    mTexture->SetMappingType(OzmTexture::eCylindrical);
    mTexture->SetUVTranslation(OzmVector2(0.5, 0.25));
    OzmTexture* copy = OzmTexture::Create(mManager, "Wood2");
    copy->CopyFrom(*mTexture);
    EXPECT_EQ(copy->GetAlphaSource(), OzmTexture::eBlack);
    EXPECT_EQ(copy->GetMappingType(), OzmTexture::eCylindrical);
    EXPECT_EQ(copy->GetUVTranslation(), OzmVector2(0.5, 0.25));
    EXPECT_EQ(copy->GetCroppingLeft(), 0);
    // The names differ only in their trailing number, so it is the cropping, still 0 in the copy,
    // that makes the two unequal.
    EXPECT_FALSE(*copy == *mTexture);
}

TEST_F(TextureTest, CamerasAndLightsTakeTextures)
{
    OzmCamera* camera = OzmCamera::Create(mManager, "camera");
    OzmTexture* other = OzmTexture::Create(mManager, "other");
    EXPECT_TRUE(camera->SetForegroundTexture(mTexture));
    EXPECT_EQ(camera->GetForegroundTexture(), mTexture);
    // A new foreground texture replaces the old one.
    EXPECT_TRUE(camera->SetForegroundTexture(other));
    EXPECT_EQ(camera->GetForegroundTexture(), other);
    // The count shows that the first texture was disconnected and not merely hidden behind the
    // second.
    EXPECT_EQ(camera->ForegroundTexture.GetSrcObjectCount(), 1);

    // The light's first texture source is its shadow texture, past any
    // source that is not a texture; a second one joins the first.
    OzmLight* light = OzmLight::Create(mManager, "light");
    // A plain object is connected first so that the search for the shadow texture has something to
    // skip.
    ASSERT_TRUE(light->ConnectSrcObject(OzmObject::Create(mManager, "not a texture")));
    light->SetShadowTexture(mTexture);
    EXPECT_EQ(light->GetShadowTexture(), mTexture);
    light->SetShadowTexture(other);
    EXPECT_EQ(light->GetShadowTexture(), mTexture);
    // The second texture is connected although the getter still returns the first.
    EXPECT_TRUE(light->IsConnectedSrcObject(other));
}
}  // namespace
