/*
 * Pins down the defaults of a new OzmLight, the limits and flags of its properties, and its ties
 * to textures and nodes. Tests create lights on the fixture's manager, read the typed property
 * members directly and write through Set with a pointer and a type tag. Expected enum labels are
 * compared as one joined string, so a change in their order or number fails as well as a change in
 * wording.
 */
#include <gtest/gtest.h>

#include <string>

#include "scene_fixture.h"
#include "scenegraph/light.h"
#include "scenegraph/node.h"

namespace {
using LightTest = SceneFixture;

// Joins the enum labels in index order with a bar between them, for example "Rectangle|Sphere" for
// the area light shapes. Since enum values are stored as indices, the order matters as much as the
// text.
std::string Labels(const OzmProperty& property)
{
    std::string text;
    // The separator goes before each label but the first, so there is no leading or trailing bar.
    for (int i = 0; i < property.GetEnumCount(); ++i) text += std::string(i ? "|" : "") + property.GetEnumValue(i);
    return text;
}

bool Animatable(const OzmProperty& property)
{
    return property.GetFlag(OzmPropertyFlags::eAnimatable);
}
}  // namespace

TEST_F(LightTest, NewLightHasItsDefaults)
{
    OzmLight* light = OzmLight::Create(mManager, "light");
    ASSERT_NE(light, nullptr);
    EXPECT_EQ(light->GetAttributeType(), OzmNodeAttribute::eLight);
    EXPECT_EQ(light->LightType.Get(), OzmLight::ePoint);
    EXPECT_EQ(Labels(light->LightType), "Point Light|Infinite Light|Spot Light|Area Light|Volume Light");
    EXPECT_TRUE(light->CastLightOnObject.Get());
    EXPECT_TRUE(light->DrawVolumetricLight.Get());
    EXPECT_TRUE(light->DrawGroundProjection.Get());
    EXPECT_FALSE(light->DrawFrontFacingVolumetricLight.Get());
    EXPECT_EQ(light->Intensity.Get(), 100.0);
    EXPECT_EQ(light->Fog.Get(), 50.0);
    EXPECT_EQ(light->FileName.Get(), OzmString(""));
    EXPECT_FALSE(light->EnableNearAttenuation.Get());
    EXPECT_FALSE(light->EnableFarAttenuation.Get());
    EXPECT_FALSE(light->CastShadows.Get());
    EXPECT_EQ(light->ShadowColor.Get(), OzmDouble3(0.0, 0.0, 0.0));
    EXPECT_EQ(light->AreaLightShape.Get(), OzmLight::eRectangle);
    EXPECT_EQ(Labels(light->AreaLightShape), "Rectangle|Sphere");
    EXPECT_FALSE(light->EnableBarnDoor.Get());
    // Being animatable is set per property: the barn door switch and the intensity are, the shadow
    // switch is not.
    EXPECT_TRUE(Animatable(light->EnableBarnDoor));
    EXPECT_TRUE(Animatable(light->Intensity));
    EXPECT_FALSE(Animatable(light->CastShadows));
    EXPECT_TRUE(light->Intensity.GetFlag(OzmPropertyFlags::eStatic));

    OzmString flags;
    light->GetTypeFlags().GetText(flags);
    EXPECT_STREQ(flags.Buffer(), "Light");
    EXPECT_EQ(light->GetTypeFlags().GetCount(), 1);
    EXPECT_STREQ(light->GetTypeName(), "Light");
}

TEST_F(LightTest, ConeAnglesAndDecayStartAtTheirDefaultsAndKeepWrites)
{
    OzmLight* light = OzmLight::Create(mManager, "spot");
    EXPECT_EQ(light->InnerAngle.Get(), 0.0);
    EXPECT_EQ(light->OuterAngle.Get(), 45.0);
    EXPECT_TRUE(Animatable(light->OuterAngle));
    EXPECT_EQ(light->DecayType.Get(), OzmLight::eNone);
    EXPECT_EQ(Labels(light->DecayType), "None|Linear|Quadratic|Cubic");
    EXPECT_EQ(light->DecayStart.Get(), 0.0);

    // Set reads the value through a pointer, so each constant needs a variable of its own, and the
    // type tag has to match what the pointer refers to.
    const int spot = OzmLight::eSpot;
    const int cubic = OzmLight::eCubic;
    const double inner = 10.0;
    const double outer = 30.0;
    ASSERT_TRUE(light->LightType.Set(&spot, eOzmEnum));
    ASSERT_TRUE(light->DecayType.Set(&cubic, eOzmEnum));
    ASSERT_TRUE(light->InnerAngle.Set(&inner, eOzmDouble));
    ASSERT_TRUE(light->OuterAngle.Set(&outer, eOzmDouble));
    EXPECT_EQ(light->LightType.Get(), OzmLight::eSpot);
    EXPECT_EQ(light->DecayType.Get(), OzmLight::eCubic);
    EXPECT_EQ(light->InnerAngle.Get(), 10.0);
    EXPECT_EQ(light->OuterAngle.Get(), 30.0);

    // Another light still has the class defaults.
    OzmLight* other = OzmLight::Create(mManager, "other");
    // The writes above went to the first light alone; 45 degrees and no decay show that the
    // defaults were not touched.
    EXPECT_EQ(other->OuterAngle.Get(), 45.0);
    EXPECT_EQ(other->DecayType.Get(), OzmLight::eNone);
}

TEST_F(LightTest, BarnDoorsAreTwentyWithinPlusMinusNinety)
{
    OzmLight* light = OzmLight::Create(mManager, "light");
    // Collects pointers to the light's own members, so the flags and limits checked are those of
    // the real properties and not of copies.
    for (const OzmPropertyFloat1* door :
         {&light->LeftBarnDoor, &light->RightBarnDoor, &light->TopBarnDoor, &light->BottomBarnDoor})
    {
        // Names the door in a failure message, as the same checks run for all four.
        SCOPED_TRACE(door->GetName().Buffer());
        EXPECT_EQ(door->Get(), 20.0f);
        EXPECT_EQ(door->GetPropertyDataType(), OzmFloatDT);
        EXPECT_TRUE(door->HasMinLimit());
        EXPECT_EQ(door->GetMinLimit(), -90.0);
        EXPECT_EQ(door->GetMaxLimit(), 90.0);
        EXPECT_TRUE(Animatable(*door));
    }
}

TEST_F(LightTest, ColorIsTheAttributesOwnAndWhite)
{
    OzmLight* light = OzmLight::Create(mManager, "light");
    EXPECT_EQ(light->Color.Get(), OzmDouble3(1.0, 1.0, 1.0));
    EXPECT_TRUE(Animatable(light->Color));
    // The member and a lookup by name must reach the same property; otherwise code using one would
    // miss changes made through the other.
    EXPECT_EQ(light->Color, light->FindProperty("Color"));
    int colors = 0;
    // Walks the whole property list and adds one for each name that equals "Color". A result of 2
    // would mean the light had added a second colour beside the one it has as a node attribute.
    for (OzmProperty p = light->GetFirstProperty(); p.IsValid(); p = light->GetNextProperty(p))
        colors += p.GetName() == OzmString("Color");
    EXPECT_EQ(colors, 1);

    // A plain attribute keeps its grey.
    EXPECT_EQ(OzmNodeAttribute::Create(mManager, "plain")->Color.Get(), OzmDouble3(0.8, 0.8, 0.8));
}

TEST_F(LightTest, ShadowTextureIsOnlyATexture)
{
    OzmLight* light = OzmLight::Create(mManager, "light");
    EXPECT_EQ(light->GetShadowTexture(), nullptr);
    // Another source of the light is not its shadow texture.
    OzmNode* node = OzmNode::Create(mManager, "node");
    ASSERT_TRUE(light->ConnectSrcObject(node));
    EXPECT_EQ(light->GetShadowTexture(), nullptr);
    // Clearing a shadow texture that was never set must leave other sources alone, so the node
    // connected above is still the one source.
    light->SetShadowTexture(nullptr);
    EXPECT_EQ(light->GetSrcObjectCount(), 1);
}

TEST_F(LightTest, NodeCarriesTheLight)
{
    OzmNode* node = OzmNode::Create(mManager, "node");
    OzmLight* light = OzmLight::Create(mManager, "light");
    node->SetNodeAttribute(light);
    EXPECT_EQ(node->GetNodeAttribute(), light);
    // Setting the attribute links both ways, so the light can find its node.
    EXPECT_EQ(light->GetNode(), node);
    // A node takes its type name from the attribute it carries.
    EXPECT_STREQ(node->GetTypeName(), "Light");
}
