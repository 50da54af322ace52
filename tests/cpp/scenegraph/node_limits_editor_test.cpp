#include "scenegraph/node_limits_editor.h"

#include <gtest/gtest.h>

#include "base/ozm_limits.h"
#include "cpp/scenegraph/scene_fixture.h"
#include "scenegraph/node.h"

namespace {
struct NodeLimitsEditorTest : SceneFixture
{
    NodeLimitsEditorTest() : mNode(OzmNode::Create(mManager, "n")), mEditor(mNode) {}

    OzmNode* mNode;
    OzmNodeLimitsEditor mEditor;
};

TEST_F(NodeLimitsEditorTest, MinimaAndMaximaOfEachKindAreTheNodesLimits)
{
    EXPECT_EQ(mEditor.mAxisLength, 1.0);
    const struct
    {
        int mKind;
        OzmLimits& mLimits;
    } kinds[] = {{OzmNodeLimitsEditor::eTranslation, mNode->GetTranslationLimits()},
                 {OzmNodeLimitsEditor::eRotation, mNode->GetRotationLimits()},
                 {OzmNodeLimitsEditor::eScaling, mNode->GetScalingLimits()}};
    for (const auto& kind : kinds)
    {
        SCOPED_TRACE(kind.mKind);
        mEditor.SetMin(kind.mKind, OzmVector4(kind.mKind, 2, 3, 1));
        mEditor.SetMax(kind.mKind, OzmVector4(4, 5, kind.mKind + 6, 1));
        EXPECT_EQ(kind.mLimits.GetMin(), OzmDouble3(kind.mKind, 2, 3));
        EXPECT_EQ(kind.mLimits.GetMax(), OzmDouble3(4, 5, kind.mKind + 6));
        const OzmVector4 min = mEditor.GetMin(kind.mKind);
        EXPECT_EQ(min[0], kind.mKind);
        EXPECT_EQ(min[3], 0.0);
        EXPECT_EQ(mEditor.GetMax(kind.mKind)[2], kind.mKind + 6);
    }
    // Another kind selects nothing.
    mEditor.SetMin(3, OzmVector4(9, 9, 9));
    mEditor.SetMax(-1, OzmVector4(9, 9, 9));
    EXPECT_EQ(mEditor.GetMin(3)[0], 0.0);
    EXPECT_EQ(mEditor.GetMax(-1)[0], 0.0);
    EXPECT_TRUE(mEditor.GetAuto(3));
    EXPECT_FALSE(mEditor.GetEnable(3));
}

TEST_F(NodeLimitsEditorTest, EnableSetsOrClearsAllSixFlagsOnlyWhenItChanges)
{
    OzmLimits& limits = mNode->GetTranslationLimits();
    limits.SetMinYActive(true);
    EXPECT_TRUE(mEditor.GetEnable(OzmNodeLimitsEditor::eTranslation));
    mEditor.SetEnable(OzmNodeLimitsEditor::eTranslation, true);  // already enabled: unchanged
    EXPECT_FALSE(limits.GetMinXActive());
    mEditor.SetEnable(OzmNodeLimitsEditor::eTranslation, false);
    EXPECT_FALSE(limits.GetAnyMinMaxActive());
    mEditor.SetEnable(OzmNodeLimitsEditor::eTranslation, true);
    bool x, y, z;
    limits.GetMinActive(x, y, z);
    EXPECT_TRUE(x && y && z);
    limits.GetMaxActive(x, y, z);
    EXPECT_TRUE(x && y && z);
}

TEST_F(NodeLimitsEditorTest, AutoIsTheInverseOfActiveAndTurnsOnTheRotationSpace)
{
    EXPECT_TRUE(mEditor.GetAuto(OzmNodeLimitsEditor::eRotation));
    mEditor.SetAuto(OzmNodeLimitsEditor::eRotation, false);
    EXPECT_TRUE(mNode->GetRotationLimits().GetActive());
    EXPECT_FALSE(mEditor.GetAuto(OzmNodeLimitsEditor::eRotation));
    EXPECT_TRUE(mNode->GetUseRotationSpaceForLimitOnly(OzmNode::eSourcePivot));
    mEditor.SetAuto(OzmNodeLimitsEditor::eRotation, true);
    EXPECT_FALSE(mNode->GetRotationLimits().GetActive());
    EXPECT_TRUE(mNode->GetUseRotationSpaceForLimitOnly(OzmNode::eSourcePivot));

    mEditor.SetAuto(OzmNodeLimitsEditor::eScaling, false);
    EXPECT_TRUE(mNode->GetScalingLimits().GetActive());
}

TEST_F(NodeLimitsEditorTest, DefaultsAreTheMinimumOrThePreRotation)
{
    mEditor.SetDefault(OzmNodeLimitsEditor::eTranslation, OzmVector4(1, 2, 3));
    EXPECT_EQ(mNode->GetTranslationLimits().GetMin(), OzmDouble3(1, 2, 3));
    EXPECT_EQ(mNode->GetTranslationLimits().GetMax(), OzmDouble3(1, 2, 3));
    EXPECT_EQ(mEditor.GetDefault(OzmNodeLimitsEditor::eTranslation)[1], 2.0);
    mEditor.SetDefault(OzmNodeLimitsEditor::eRotation, OzmVector4(10, 20, 30));
    EXPECT_EQ(mNode->GetPreRotation(OzmNode::eSourcePivot), OzmVector4(10, 20, 30));
    EXPECT_EQ(mEditor.GetDefault(OzmNodeLimitsEditor::eRotation), OzmVector4(10, 20, 30));
    EXPECT_EQ(mNode->GetRotationLimits().GetMin(), OzmDouble3(0, 0, 0));
    mEditor.SetPostRotation(OzmVector4(1, 0, 0));
    EXPECT_EQ(mNode->GetPostRotation(OzmNode::eSourcePivot), OzmVector4(1, 0, 0));
    EXPECT_EQ(mEditor.GetPostRotation(), OzmVector4(1, 0, 0));
}

TEST_F(NodeLimitsEditorTest, EulerOrSphericChoosesTheRotationOrder)
{
    EXPECT_TRUE(mEditor.IsEuler());
    mEditor.SetEulerOrSpheric(false);
    EXPECT_EQ(mNode->GetRotationOrder(OzmNode::eSourcePivot), eSphericXYZ);
    EXPECT_TRUE(mEditor.IsSpheric());
    EXPECT_FALSE(mEditor.IsEuler());
    mEditor.SetEulerOrSpheric(true);
    EXPECT_EQ(mNode->GetRotationOrder(OzmNode::eSourcePivot), eEulerXYZ);
    mEditor.SetAxisLength(2.5);
    EXPECT_EQ(mEditor.GetAxisLength(), 2.5);
}

TEST(NodeLimitsEditorWithoutNode, ReadsAsNoLimitsAndWritesNothing)
{
    OzmNodeLimitsEditor editor(nullptr);
    editor.SetMin(0, OzmVector4(1, 1, 1));
    editor.SetAuto(1, false);
    editor.SetEnable(0, true);
    editor.SetDefault(1, OzmVector4(1, 1, 1));
    editor.SetEulerOrSpheric(false);
    EXPECT_TRUE(editor.GetAuto(0));
    EXPECT_FALSE(editor.GetEnable(0));
    EXPECT_EQ(editor.GetMin(0), OzmVector4());
    EXPECT_TRUE(editor.IsEuler());
}
}  // namespace
