/*
 * Checks what nulls, plain node attributes and skeletons report when new, after Reset and after
 * CopyFrom. The skeleton tests turn on one piece of state, the skeleton type: it decides the type
 * name, the type flags, whether Color is saved and whether a limb colour is accepted, so a test
 * sets the type before the colour. The last test hangs bones on nodes and shows that being a
 * skeleton root follows from the node hierarchy, not from the stored type.
 */
#include <gtest/gtest.h>

#include <string>

#include "scene_fixture.h"
#include "scenegraph/node.h"
#include "scenegraph/skeleton.h"

namespace {
using NodeAttributeTest = SceneFixture;

// Returns an owned copy, because text and the buffer it hands out end with this call.
std::string Flags(const OzmObject& object)
{
    OzmString text;
    object.GetTypeFlags().GetText(text);
    return text.Buffer();
}

bool NotSavable(const OzmNodeAttribute& attribute)
{
    return attribute.Color.GetFlag(OzmPropertyFlags::eNotSavable);
}
}  // namespace

TEST_F(NodeAttributeTest, NewNullIsACrossOfSizeHundred)
{
    OzmNull* null = OzmNull::Create(mManager, "null");
    ASSERT_NE(null, nullptr);
    EXPECT_EQ(null->Size.Get(), 100.0);
    EXPECT_EQ(null->Look.Get(), OzmNull::eCross);
    EXPECT_STREQ(null->Look.GetEnumValue(0), "None");
    EXPECT_EQ(null->Color.Get(), OzmDouble3(0.8, 0.8, 0.8));
    EXPECT_EQ(null->GetAttributeType(), OzmNodeAttribute::eNull);
    // A null adds no type flag of its own: it has the single flag that a bare node has.
    EXPECT_EQ(Flags(*null), Flags(*OzmNode::Create(mManager, "node")));
    EXPECT_EQ(null->GetTypeFlags().GetCount(), 1);
    EXPECT_STREQ(null->GetTypeName(), "Null");

    OzmNull* copy = OzmNull::Create(mManager, "copy");
    // Set reads the number through a pointer as the type it is told, so the variable must be a
    // double to match eOzmDouble.
    const double size = 7.0;
    null->Size.Set(&size, eOzmDouble);
    copy->CopyFrom(*null);
    EXPECT_EQ(copy->Size.Get(), 7.0);
    copy->Reset();
    EXPECT_EQ(copy->Size.Get(), 100.0);

    // Nulls made after the size's name changes declare it under the new name.
    const char* const sizeName = OzmNull::sSize;
    OzmNull::sSize = "Extent";
    OzmNull* renamed = OzmNull::Create(mManager, "renamed");
    // Put back before the checks: sSize is static, so nulls created later in the same process
    // would otherwise declare their size as Extent too.
    OzmNull::sSize = sizeName;
    EXPECT_STREQ(renamed->Size.GetName().Buffer(), "Extent");
    EXPECT_EQ(renamed->Size.Get(), 100.0);

    OzmNodeAttribute* plain = OzmNodeAttribute::Create(mManager, "plain");
    EXPECT_EQ(plain->GetAttributeType(), OzmNodeAttribute::eUnknown);
    EXPECT_STREQ(plain->GetTypeName(), "NodeAttribute");
}

TEST_F(NodeAttributeTest, NewSkeletonIsARoot)
{
    OzmSkeleton* bone = OzmSkeleton::Create(mManager, "bone");
    ASSERT_NE(bone, nullptr);
    EXPECT_EQ(bone->GetSkeletonType(), OzmSkeleton::eRoot);
    // The root type here is only the fallback for a type that was never set, and this query tells
    // the two apart.
    EXPECT_FALSE(bone->GetSkeletonTypeIsSet());
    EXPECT_EQ(bone->Size.Get(), 100.0);
    EXPECT_EQ(bone->LimbLength.Get(), 1.0);
    EXPECT_TRUE(bone->LimbLength.GetFlag(OzmPropertyFlags::eHidden));
    EXPECT_TRUE(NotSavable(*bone));
    EXPECT_EQ(bone->GetAttributeType(), OzmNodeAttribute::eSkeleton);
    EXPECT_EQ(bone->GetLimbNodeColor(), bone->GetLimbNodeColorDefaultValue());
}

TEST_F(NodeAttributeTest, SkeletonTypesNameAndFlagThemselves)
{
    // One row per type: the name and flags the bone must report, and whether its Color is written
    // out, which is the inverse of NotSavable.
    struct Case
    {
        OzmSkeleton::EType mType;
        const char* mName;
        const char* mFlags;
        bool mSavesColor;
    };
    // clang-format off
    const Case cases[] = {
        {OzmSkeleton::eRoot, "Root", "Null~Skeleton~Root", false},
        {OzmSkeleton::eLimb, "Limb", "Skeleton", true},
        {OzmSkeleton::eLimbNode, "LimbNode", "Skeleton", true},
        {OzmSkeleton::eEffector, "Root", "Null~Skeleton~Root", false},
        {OzmSkeleton::EType(9), "", "", false},
    };
    // clang-format on
    OzmSkeleton* bone = OzmSkeleton::Create(mManager, "bone");
    // One bone runs through the rows in order, so each row also shows that the name, flags and
    // colour setting of the type before are replaced. An effector reports itself exactly as a root
    // does, and 9, which is none of the types above, gives an empty name and no flags.
    for (const Case& c : cases)
    {
        bone->SetSkeletonType(c.mType);
        EXPECT_STREQ(bone->GetTypeName(), c.mName) << c.mType;
        EXPECT_EQ(Flags(*bone), c.mFlags) << c.mType;
        EXPECT_EQ(NotSavable(*bone), !c.mSavesColor) << c.mType;
        EXPECT_TRUE(bone->GetSkeletonTypeIsSet());
    }
}

TEST_F(NodeAttributeTest, OnlyLimbsTakeAColour)
{
    OzmSkeleton* bone = OzmSkeleton::Create(mManager, "bone");
    const OzmColor red(1.0, 0.0, 0.0);
    // A new bone is a root, so the colour is refused: the call returns false and the default stays
    // in force.
    EXPECT_FALSE(bone->SetLimbNodeColor(red));
    EXPECT_FALSE(bone->GetLimbNodeColorIsSet());
    EXPECT_EQ(bone->GetLimbNodeColor(), bone->GetLimbNodeColorDefaultValue());
    bone->SetSkeletonType(OzmSkeleton::eLimbNode);
    EXPECT_TRUE(bone->SetLimbNodeColor(red));
    EXPECT_TRUE(bone->GetLimbNodeColorIsSet());
    EXPECT_EQ(bone->GetLimbNodeColor(), red);

    // Reset drops the type as well as the colour, so Color goes back to not being saved.
    bone->Reset();
    EXPECT_EQ(bone->GetSkeletonType(), OzmSkeleton::eRoot);
    EXPECT_FALSE(bone->GetLimbNodeColorIsSet());
    EXPECT_FALSE(bone->GetSkeletonTypeIsSet());
    EXPECT_EQ(bone->GetLimbNodeColor(), bone->GetLimbNodeColorDefaultValue());
    EXPECT_TRUE(NotSavable(*bone));
}

TEST_F(NodeAttributeTest, CopyingALimbTakesItsLengthAndColour)
{
    OzmSkeleton* limb = OzmSkeleton::Create(mManager, "limb");
    // The type has to come first, since a bone that is still a root would refuse the colour set
    // below.
    limb->SetSkeletonType(OzmSkeleton::eLimb);
    const double length = 4.5;
    limb->LimbLength.Set(&length, eOzmDouble);
    limb->SetLimbNodeColor(OzmColor(0.0, 1.0, 0.0));
    OzmSkeleton* copy = OzmSkeleton::Create(mManager, "copy");
    copy->CopyFrom(*limb);
    EXPECT_EQ(copy->GetSkeletonType(), OzmSkeleton::eLimb);
    EXPECT_EQ(copy->LimbLength.Get(), 4.5);
    EXPECT_EQ(copy->GetLimbNodeColor(), OzmColor(0.0, 1.0, 0.0));
    EXPECT_TRUE(copy->GetLimbNodeColorIsSet());
    EXPECT_FALSE(NotSavable(*copy));

    // A root copied over the limb brings it back to the defaults.
    OzmSkeleton* root = OzmSkeleton::Create(mManager, "root");
    copy->CopyFrom(*root);
    EXPECT_EQ(copy->GetSkeletonType(), OzmSkeleton::eRoot);
    EXPECT_EQ(copy->LimbLength.Get(), 1.0);
    EXPECT_FALSE(copy->GetLimbNodeColorIsSet());
    EXPECT_TRUE(NotSavable(*copy));
}

TEST_F(NodeAttributeTest, SkeletonRootIsTheTopBoneOfItsChain)
{
    OzmNode* top = OzmNode::Create(mManager, "top");
    OzmNode* hip = OzmNode::Create(mManager, "hip");
    OzmNode* knee = OzmNode::Create(mManager, "knee");
    top->AddChild(hip);
    hip->AddChild(knee);
    OzmSkeleton* hipBone = OzmSkeleton::Create(mManager, "hipBone");
    OzmSkeleton* kneeBone = OzmSkeleton::Create(mManager, "kneeBone");
    OzmSkeleton* loose = OzmSkeleton::Create(mManager, "loose");
    hip->SetNodeAttribute(hipBone);
    knee->SetNodeAttribute(kneeBone);
    // The parent node, top, carries no skeleton, so the chain begins at hip. Neither bone was
    // given a type, so the different answers can come only from where their nodes sit.
    EXPECT_TRUE(hipBone->IsSkeletonRoot());
    EXPECT_FALSE(kneeBone->IsSkeletonRoot());
    // A bone on no node is not a root, although its type reads as eRoot.
    EXPECT_FALSE(loose->IsSkeletonRoot());
    // Once detached, knee has no bone above it, and the answer changes without a call on kneeBone
    // itself.
    hip->RemoveChild(knee);
    EXPECT_TRUE(kneeBone->IsSkeletonRoot());
}
