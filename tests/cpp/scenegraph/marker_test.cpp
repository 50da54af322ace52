/*
 * Follows an OzmMarker through its types and the properties that come and go with them. SetType
 * adds what the new type needs and removes what belonged to the old one: an occlusion for optical
 * markers, four IK values for IK effectors. The SetDefault and GetDefault calls act only when the
 * current type owns the value; otherwise writes are dropped and reads give 0.0. Reset and CopyFrom
 * treat the type and these added properties differently, which the last tests spell out.
 */
#include <gtest/gtest.h>

#include <string>

#include "scene_fixture.h"
#include "scenegraph/marker.h"
#include "support/param_names.h"

namespace {
using MarkerTest = SceneFixture;

// The properties an IK effector adds, by the exact names used for lookup. Their number must agree
// with the 4 in the type table below.
const char* const kIKNames[] = {"IK Reach Translation", "IK Reach Rotation", "IK Pull", "IK Pull Hips"};

// Reads by name and so bypasses the type check in the marker's own getters, which lets tests see
// what is really stored.
double Value(const OzmMarker& marker, const char* name)
{
    return marker.FindProperty(name).GetDouble();
}

bool Has(const OzmMarker& marker, const char* name)
{
    return marker.FindProperty(name).IsValid();
}
}  // namespace

TEST_F(MarkerTest, NewMarkerIsAStandardRedCube)
{
    OzmMarker* marker = OzmMarker::Create(mManager, "marker");
    ASSERT_NE(marker, nullptr);
    EXPECT_EQ(marker->GetType(), OzmMarker::eStandard);
    EXPECT_EQ(marker->GetAttributeType(), OzmNodeAttribute::eMarker);
    EXPECT_EQ(marker->Color.Get(), OzmDouble3(1.0, 0.0, 0.0));
    EXPECT_EQ(marker->Look.Get(), OzmMarker::eCube);
    // Ten looks, so index 9 is the last.
    EXPECT_EQ(marker->Look.GetEnumCount(), 10);
    EXPECT_STREQ(marker->Look.GetEnumValue(9), "Stick");
    EXPECT_TRUE(marker->DrawLink.Get());
    EXPECT_EQ(marker->Size.Get(), 100.0);
    EXPECT_FALSE(marker->ShowLabel.Get());
    EXPECT_EQ(marker->IKPivot.Get(), OzmDouble3(0.0, 0.0, 0.0));
    EXPECT_FALSE(marker->Size.GetFlag(OzmPropertyFlags::eAnimatable));
    EXPECT_FALSE(marker->GetOcclusion().IsValid());
    EXPECT_STREQ(marker->GetTypeName(), "Marker");

    OzmColor color;
    // GetDefaultColor both fills its argument and returns the colour.
    EXPECT_EQ(marker->GetDefaultColor(color), OzmColor(1.0, 0.0, 0.0, 1.0));
    marker->SetDefaultColor(OzmColor(0.0, 0.5, 1.0, 0.2));
    EXPECT_EQ(marker->Color.Get(), OzmDouble3(0.0, 0.5, 1.0));
    // The colour property holds three components, so the 0.2 alpha passed in is lost and 1.0 comes
    // back.
    EXPECT_EQ(marker->GetDefaultColor(color).mAlpha, 1.0);
}

struct TypeCase
{
    OzmMarker::EType mType;
    const char* mTypeName;
    // How many properties SetType adds to a new standard marker.
    int mDynamicCount;
};

// GoogleTest finds this by argument-dependent lookup and uses it to print a case, so the type name
// appears in place of raw bytes.
void PrintTo(const TypeCase& c, std::ostream* os)
{
    *os << c.mTypeName;
}

class MarkerTypeTest : public SceneFixture, public ::testing::WithParamInterface<TypeCase>
{};

TEST_P(MarkerTypeTest, TypeNamesItselfAndCarriesItsProperties)
{
    const TypeCase& c = GetParam();
    OzmMarker* marker = OzmMarker::Create(mManager, "marker");
    int base = 0;
    // Counts before the type is set, so the check below measures the difference and does not
    // depend on how many properties the class has by itself.
    for (OzmProperty p = marker->GetFirstProperty(); p.IsValid(); p = marker->GetNextProperty(p)) ++base;
    marker->SetType(c.mType);
    EXPECT_EQ(marker->GetType(), c.mType);
    EXPECT_STREQ(marker->GetTypeName(), c.mTypeName);
    OzmString flags;
    marker->GetTypeFlags().GetText(flags);
    // The type flags stay "Marker" for every type, while GetTypeName follows the type.
    EXPECT_STREQ(flags.Buffer(), "Marker");
    int after = 0;
    for (OzmProperty p = marker->GetFirstProperty(); p.IsValid(); p = marker->GetNextProperty(p)) ++after;
    EXPECT_EQ(after - base, c.mDynamicCount);
    EXPECT_EQ(marker->GetOcclusion().IsValid(), c.mType == OzmMarker::eOptical);
    EXPECT_EQ(marker->GetIKReachTranslation().IsValid(), c.mType == OzmMarker::eEffectorIK);
    EXPECT_EQ(marker->GetIKReachRotation().IsValid(), c.mType == OzmMarker::eEffectorIK);
}

INSTANTIATE_TEST_SUITE_P(Types, MarkerTypeTest,
                         ::testing::Values(TypeCase{OzmMarker::eStandard, "Marker", 0},
                                           TypeCase{OzmMarker::eOptical, "OpticalMarker", 1},
                                           TypeCase{OzmMarker::eEffectorFK, "FKEffector", 0},
                                           TypeCase{OzmMarker::eEffectorIK, "IKEffector", 4}),
                         OzmPrintedParamName());

TEST_F(MarkerTest, TypeChangesSwapTheTypesProperties)
{
    OzmMarker* marker = OzmMarker::Create(mManager, "marker");
    marker->SetType(OzmMarker::eOptical);
    ASSERT_TRUE(marker->GetOcclusion().IsValid());
    EXPECT_EQ(marker->GetOcclusion().GetPropertyDataType(), OzmOcclusionDT);
    EXPECT_TRUE(marker->GetOcclusion().GetFlag(OzmPropertyFlags::eAnimatable));
    EXPECT_EQ(marker->GetDefaultOcclusion(), 0.0);
    marker->SetDefaultOcclusion(0.5);
    EXPECT_EQ(marker->GetDefaultOcclusion(), 0.5);
    // IK values are not the optical marker's to write.
    marker->SetDefaultIKPull(3.0);
    EXPECT_FALSE(Has(*marker, "IK Pull"));

    marker->SetType(OzmMarker::eEffectorIK);
    EXPECT_FALSE(marker->GetOcclusion().IsValid());
    for (const char* name : kIKNames)
    {
        SCOPED_TRACE(name);
        ASSERT_TRUE(Has(*marker, name));
        // The properties are made anew with the type and start at zero.
        EXPECT_EQ(Value(*marker, name), 0.0);
    }
    EXPECT_EQ(marker->GetIKReachTranslation().GetPropertyDataType(), OzmIKReachTranslationDT);
    EXPECT_EQ(marker->GetIKReachRotation().GetPropertyDataType(), OzmIKReachRotationDT);
    marker->SetDefaultIKReachTranslation(1.5);
    marker->SetDefaultIKReachRotation(2.5);
    marker->SetDefaultIKPull(3.5);
    marker->SetDefaultIKPullHips(4.5);
    EXPECT_EQ(marker->GetDefaultIKReachTranslation(), 1.5);
    EXPECT_EQ(marker->GetDefaultIKReachRotation(), 2.5);
    EXPECT_EQ(Value(*marker, "IK Pull"), 3.5);
    EXPECT_EQ(Value(*marker, "IK Pull Hips"), 4.5);
    // The 0.5 written while the marker was optical went away with its property.
    EXPECT_EQ(marker->GetDefaultOcclusion(), 0.0);

    // Back to standard drops them all.
    marker->SetType(OzmMarker::eStandard);
    for (const char* name : kIKNames) EXPECT_FALSE(Has(*marker, name)) << name;
}

TEST_F(MarkerTest, ValuesOfAnotherTypeAreNeitherReadNorWritten)
{
    OzmMarker* marker = OzmMarker::Create(mManager, "marker");
    // An "Occlusion" made by hand on a standard marker is not its occlusion.
    OzmProperty occlusion = OzmProperty::Create(marker->RootProperty, OzmOcclusionDT, "Occlusion", "");
    const double value = 0.7;
    occlusion.Set(&value, eOzmDouble);
    // GetOcclusion finds the property by name whatever the type is, so a valid result does not
    // prove that the marker is optical. GetDefaultOcclusion does look at the type and gives 0.0.
    EXPECT_TRUE(marker->GetOcclusion().IsValid());
    EXPECT_EQ(marker->GetDefaultOcclusion(), 0.0);
    marker->SetDefaultOcclusion(0.2);
    // Still 0.7, so the 0.2 was dropped and did not land in the hand-made property.
    EXPECT_EQ(Value(*marker, "Occlusion"), 0.7);

    // Becoming optical keeps the existing value.
    marker->SetType(OzmMarker::eOptical);
    // SetType takes over a property of the right name that is already there, instead of adding a
    // second or resetting it.
    EXPECT_EQ(marker->GetDefaultOcclusion(), 0.7);
}

TEST_F(MarkerTest, ResetKeepsTheTypesPropertiesAndTheirValues)
{
    OzmMarker* marker = OzmMarker::Create(mManager, "marker");
    marker->SetType(OzmMarker::eEffectorIK);
    marker->SetDefaultIKReachTranslation(0.25);
    const double size = 5.0;
    marker->Size.Set(&size, eOzmDouble);
    marker->SetDefaultColor(OzmColor(0.0, 1.0, 0.0));

    marker->Reset();
    EXPECT_EQ(marker->GetType(), OzmMarker::eStandard);
    EXPECT_EQ(marker->Size.Get(), 100.0);
    EXPECT_EQ(marker->Color.Get(), OzmDouble3(1.0, 0.0, 0.0));
    // Reset puts the type back to standard but, unlike SetType(eStandard), leaves the IK
    // properties in place.
    for (const char* name : kIKNames) EXPECT_TRUE(Has(*marker, name)) << name;

    marker->SetType(OzmMarker::eEffectorIK);
    // Because they were kept, going back to IK effector picks up the old 0.25 and not a fresh 0.0.
    EXPECT_EQ(marker->GetDefaultIKReachTranslation(), 0.25);
}

TEST_F(MarkerTest, CopyTakesTheTypeAndItsValues)
{
    OzmMarker* source = OzmMarker::Create(mManager, "source");
    source->SetType(OzmMarker::eOptical);
    source->SetDefaultOcclusion(0.9);
    OzmMarker* copy = OzmMarker::Create(mManager, "copy");
    // The copy starts as a standard marker without an occlusion, so CopyFrom has to bring over the
    // type as well as the property; with the type missing, the getter below would give 0.0.
    copy->CopyFrom(*source);
    EXPECT_EQ(copy->GetType(), OzmMarker::eOptical);
    EXPECT_EQ(copy->GetDefaultOcclusion(), 0.9);
    // The copy's occlusion is its own.
    copy->SetDefaultOcclusion(0.1);
    EXPECT_EQ(source->GetDefaultOcclusion(), 0.9);
}
