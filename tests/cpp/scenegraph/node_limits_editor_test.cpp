/*
 * Exercises OzmNodeLimitsEditor, which reads and writes a node's limits by kind number, together
 * with its pre-rotation, post-rotation and rotation order. The first tests call its accessors
 * directly, once with no node at all. The parameterised suite then runs each write on each kind
 * and compares LimitsState snapshots from before and after, so a write that strays into another
 * part shows up. The bone chain tests build skeletons in a scene and compare SetDefaultsFromNode
 * with frames worked out from the node's pose. They read that pose before the call, because the
 * call changes the rotations that the pose depends on.
 */
#include "scenegraph/node_limits_editor.h"

#include <gtest/gtest.h>

#include <string>

#include "base/amatrix.h"
#include "base/ozm_limits.h"
#include "cpp/scenegraph/scene_fixture.h"
#include "geometry/mesh.h"
#include "scenegraph/node.h"
#include "scenegraph/scene.h"
#include "scenegraph/skeleton.h"

namespace {
struct NodeLimitsEditorTest : SceneFixture
{
    NodeLimitsEditorTest() : mNode(OzmNode::Create(mManager, "n")), mEditor(mNode) {}

    // Must stay declared before mEditor: members are built in this order, and the editor is
    // constructed from this pointer.
    OzmNode* mNode;
    OzmNodeLimitsEditor mEditor;
};

TEST_F(NodeLimitsEditorTest, MinimaAndMaximaOfEachKindAreTheNodesLimits)
{
    EXPECT_EQ(mEditor.mAxisLength, 1.0);
    const struct
    {
        int mKind;
        // A reference, so that the checks read the limits the node holds and see what the editor
        // wrote to them.
        OzmLimits& mLimits;
    } kinds[] = {{OzmNodeLimitsEditor::eTranslation, mNode->GetTranslationLimits()},
                 {OzmNodeLimitsEditor::eRotation, mNode->GetRotationLimits()},
                 {OzmNodeLimitsEditor::eScaling, mNode->GetScalingLimits()}};
    for (const auto& kind : kinds)
    {
        SCOPED_TRACE(kind.mKind);
        // The kind number is part of the values, so a write that landed on the wrong kind would be
        // noticed. For kind 1 the minimum is (1, 2, 3) and the maximum (4, 5, 7); for kind 2 they
        // are (2, 2, 3) and (4, 5, 8).
        mEditor.SetMin(kind.mKind, OzmVector4(kind.mKind, 2, 3, 1));
        mEditor.SetMax(kind.mKind, OzmVector4(4, 5, kind.mKind + 6, 1));
        EXPECT_EQ(kind.mLimits.GetMin(), OzmDouble3(kind.mKind, 2, 3));
        EXPECT_EQ(kind.mLimits.GetMax(), OzmDouble3(4, 5, kind.mKind + 6));
        const OzmVector4 min = mEditor.GetMin(kind.mKind);
        EXPECT_EQ(min[0], kind.mKind);
        // The fourth component was written as 1 but reads back as 0, since the limits hold three
        // values.
        EXPECT_EQ(min[3], 0.0);
        EXPECT_EQ(mEditor.GetMax(kind.mKind)[2], kind.mKind + 6);
    }
    // Another kind selects nothing.
    mEditor.SetMin(3, OzmVector4(9, 9, 9));
    mEditor.SetMax(-1, OzmVector4(9, 9, 9));
    // Kinds outside 0 to 2 read as zero limits that are automatic and not enabled, whatever was
    // written to them.
    EXPECT_EQ(mEditor.GetMin(3)[0], 0.0);
    EXPECT_EQ(mEditor.GetMax(-1)[0], 0.0);
    EXPECT_TRUE(mEditor.GetAuto(3));
    EXPECT_FALSE(mEditor.GetEnable(3));
}

TEST_F(NodeLimitsEditorTest, EnableSetsOrClearsAllSixFlagsOnlyWhenItChanges)
{
    OzmLimits& limits = mNode->GetTranslationLimits();
    // One active flag out of the six is enough for GetEnable to report the kind as enabled.
    limits.SetMinYActive(true);
    EXPECT_TRUE(mEditor.GetEnable(OzmNodeLimitsEditor::eTranslation));
    mEditor.SetEnable(OzmNodeLimitsEditor::eTranslation, true);  // already enabled: unchanged
    // Enabling a kind that already counts as enabled does not fill in the missing flags, so X
    // stays off. Only the step through disabled below gets all six turned on.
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
    // Taking rotation off automatic also sets this flag on the node, which the other two kinds do
    // not do.
    EXPECT_TRUE(mNode->GetUseRotationSpaceForLimitOnly(OzmNode::eSourcePivot));
    mEditor.SetAuto(OzmNodeLimitsEditor::eRotation, true);
    EXPECT_FALSE(mNode->GetRotationLimits().GetActive());
    // The flag is one-way: going back to automatic clears the active switch but leaves the
    // rotation space on.
    EXPECT_TRUE(mNode->GetUseRotationSpaceForLimitOnly(OzmNode::eSourcePivot));

    mEditor.SetAuto(OzmNodeLimitsEditor::eScaling, false);
    EXPECT_TRUE(mNode->GetScalingLimits().GetActive());
}

TEST_F(NodeLimitsEditorTest, DefaultsAreTheMinimumOrThePreRotation)
{
    // For translation a default is stored as both the minimum and the maximum, which pins the node
    // to that value. GetDefault then reads the minimum back.
    mEditor.SetDefault(OzmNodeLimitsEditor::eTranslation, OzmVector4(1, 2, 3));
    EXPECT_EQ(mNode->GetTranslationLimits().GetMin(), OzmDouble3(1, 2, 3));
    EXPECT_EQ(mNode->GetTranslationLimits().GetMax(), OzmDouble3(1, 2, 3));
    EXPECT_EQ(mEditor.GetDefault(OzmNodeLimitsEditor::eTranslation)[1], 2.0);
    mEditor.SetDefault(OzmNodeLimitsEditor::eRotation, OzmVector4(10, 20, 30));
    EXPECT_EQ(mNode->GetPreRotation(OzmNode::eSourcePivot), OzmVector4(10, 20, 30));
    EXPECT_EQ(mEditor.GetDefault(OzmNodeLimitsEditor::eRotation), OzmVector4(10, 20, 30));
    // The rotation default went into the pre-rotation, so the rotation limits themselves still
    // hold zeros.
    EXPECT_EQ(mNode->GetRotationLimits().GetMin(), OzmDouble3(0, 0, 0));
    mEditor.SetPostRotation(OzmVector4(1, 0, 0));
    EXPECT_EQ(mNode->GetPostRotation(OzmNode::eSourcePivot), OzmVector4(1, 0, 0));
    EXPECT_EQ(mEditor.GetPostRotation(), OzmVector4(1, 0, 0));
}

TEST_F(NodeLimitsEditorTest, EulerOrSphericChoosesTheRotationOrder)
{
    EXPECT_TRUE(mEditor.IsEuler());
    mEditor.SetEulerOrSpheric(false);
    // The choice is kept as the node's own rotation order, so it can be seen through the node as
    // well as through the editor.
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
    // Every accessor has to check for the null node before using it. The writes below leave no
    // trace: kind 0 still reads as not enabled after SetEnable, and the editor still reports Euler
    // after being told to use spheric.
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

// ---- Every operation on every kind -------------------------------------------------

namespace {
// What the editor may touch on a node, to see which parts an operation changed.
struct LimitsState
{
    // Copies the node's state by value, so a snapshot keeps the old numbers while the editor goes
    // on changing the node.
    explicit LimitsState(OzmNode* node)
        : mT(node->GetTranslationLimits()), mR(node->GetRotationLimits()), mS(node->GetScalingLimits()),
          mPre(node->GetPreRotation(OzmNode::eSourcePivot)), mPost(node->GetPostRotation(OzmNode::eSourcePivot)),
          mOrder(node->GetRotationOrder(OzmNode::eSourcePivot)),
          mSpace(node->GetUseRotationSpaceForLimitOnly(OzmNode::eSourcePivot))
    {}

    // Two limits are the same when their six axis flags, their active switch and both of their
    // bounds agree.
    static bool Same(const OzmLimits& a, const OzmLimits& b)
    {
        bool ax, ay, az, bx, by, bz;
        a.GetMinActive(ax, ay, az);
        b.GetMinActive(bx, by, bz);
        // The result for the minima is kept here because the six locals are reused for the maxima.
        bool same = ax == bx && ay == by && az == bz;
        a.GetMaxActive(ax, ay, az);
        b.GetMaxActive(bx, by, bz);
        return same && ax == bx && ay == by && az == bz && a.GetActive() == b.GetActive() && a.GetMin() == b.GetMin() &&
               a.GetMax() == b.GetMax();
    }
    // One letter per part that differs: T, R, S limits, P(re), p(ost),
    // O(rder), U(se rotation space).
    std::string Diff(const LimitsState& before) const
    {
        // Letters are added in a fixed order, so a result can be compared as a plain string:
        // taking rotation off automatic gives RU, never UR, and an empty string means that nothing
        // changed.
        std::string parts;
        if (!Same(mT, before.mT)) parts += 'T';
        if (!Same(mR, before.mR)) parts += 'R';
        if (!Same(mS, before.mS)) parts += 'S';
        if (mPre != before.mPre) parts += 'P';
        if (mPost != before.mPost) parts += 'p';
        if (mOrder != before.mOrder) parts += 'O';
        if (mSpace != before.mSpace) parts += 'U';
        return parts;
    }

    OzmLimits mT, mR, mS;
    OzmVector4 mPre, mPost;
    EOzmRotationOrder mOrder;
    bool mSpace;
};

// The strings are the results expected from LimitsState::Diff and must list their letters in the
// order Diff adds them.
struct KindCase
{
    int mKind;
    // What SetAuto(false), SetEnable(true), SetDefault, SetMin and SetMax touch.
    const char* mAuto;
    const char* mEnable;
    const char* mDefault;
    const char* mMinMax;
};

// Joins the node and editor of the fixture with a KindCase parameter, so each kind starts from a
// new node.
class NodeLimitsEditorKinds : public NodeLimitsEditorTest, public ::testing::WithParamInterface<KindCase>
{};

TEST_P(NodeLimitsEditorKinds, EachOperationTouchesOnlyItsKind)
{
    const KindCase& c = GetParam();
    const int kind = c.mKind;
    const OzmVector4 v(4, 5, 6);

    // The snapshot is taken again before each operation, so each difference belongs to that
    // operation alone and not to the ones before it.
    LimitsState before(mNode);
    EXPECT_TRUE(mEditor.GetAuto(kind));
    mEditor.SetAuto(kind, false);
    EXPECT_EQ(LimitsState(mNode).Diff(before), c.mAuto);
    // Kind 7 stays automatic even after SetAuto(false), because there are no limits behind it to
    // switch.
    EXPECT_EQ(mEditor.GetAuto(kind), kind > 2);

    before = LimitsState(mNode);
    EXPECT_FALSE(mEditor.GetEnable(kind));
    mEditor.SetEnable(kind, true);
    EXPECT_EQ(LimitsState(mNode).Diff(before), c.mEnable);
    EXPECT_EQ(mEditor.GetEnable(kind), kind <= 2);

    before = LimitsState(mNode);
    mEditor.SetDefault(kind, v);
    EXPECT_EQ(LimitsState(mNode).Diff(before), c.mDefault);
    // Reads back v for rotation too, although there it comes from the pre-rotation rather than
    // from the limits.
    EXPECT_EQ(mEditor.GetDefault(kind), kind <= 2 ? v : OzmVector4());

    before = LimitsState(mNode);
    // These bounds must differ from what SetDefault left behind, or the difference would be empty.
    // For translation and scaling both bounds are (4, 5, 6) at this point, and they become (-1,
    // -2, -3) and (7, 8, 9).
    mEditor.SetMin(kind, OzmVector4(-1, -2, -3));
    mEditor.SetMax(kind, OzmVector4(7, 8, 9));
    EXPECT_EQ(LimitsState(mNode).Diff(before), c.mMinMax);
    EXPECT_EQ(mEditor.GetMin(kind), kind <= 2 ? OzmVector4(-1, -2, -3) : OzmVector4());
    EXPECT_EQ(mEditor.GetMax(kind), kind <= 2 ? OzmVector4(7, 8, 9) : OzmVector4());
}

// Rotation's default is the pre-rotation: its limits keep the minimum and
// maximum that SetDefault leaves alone.
INSTANTIATE_TEST_SUITE_P(Kinds, NodeLimitsEditorKinds,
                         ::testing::Values(KindCase{0, "T", "T", "T", "T"}, KindCase{1, "RU", "R", "P", "R"},
                                           KindCase{2, "S", "S", "S", "S"}, KindCase{7, "", "", "", ""}),
                         [](const ::testing::TestParamInfo<KindCase>& test) {
                             // GoogleTest needs unique names made of letters, digits and
                             // underscores, so kinds listed here must be distinct and not
                             // negative: a minus sign would not be accepted. Kind 7 becomes Kind7.
                             return "Kind" + std::to_string(test.param.mKind);
                         });

// ---- Defaults from the node's pose -------------------------------------------------

OzmAMatrix Rotation(const OzmVector4& euler)
{
    OzmAMatrix m;
    m.SetR(euler);
    return m;
}

// The fourth component is zero, so dot products between rows involve directions only.
OzmVector4 Row(const OzmAMatrix& m, int row)
{
    return OzmVector4(m[row][0], m[row][1], m[row][2], 0.0);
}

// Scales a copy of v to length one. The fourth component is cleared first so that it cannot count
// towards the length, and again afterwards so that the result is a pure direction. The spine case
// below relies on a vector without length coming back as zero.
OzmVector4 Unit(OzmVector4 v)
{
    v[3] = 0.0;
    v.Normalize();
    v[3] = 0.0;
    return v;
}

// Compares x, y and z only, so callers may mix points and directions whose fourth components
// differ.
void ExpectNear(const OzmVector4& actual, const OzmVector4& expected, const char* what)
{
    for (int i = 0; i < 3; ++i) EXPECT_NEAR(actual[i], expected[i], 1e-9) << what << " component " << i;
}

struct BoneChainTest : SceneFixture
{
    BoneChainTest() : mScene(OzmScene::Create(mManager, "scene")) {}

    // Builds a node at offset t from its parent, with a skeleton of the given type and the same
    // name, and returns the node. The type matters to the tests because GetBoneAxis chooses among
    // children by it.
    OzmNode* Add(OzmNode* parent, const char* name, const OzmVector4& t, OzmSkeleton::EType type)
    {
        OzmNode* node = OzmNode::Create(mScene, name);
        // The property is written as three doubles, so the fourth component of t is dropped.
        const OzmDouble3 value(t[0], t[1], t[2]);
        node->LclTranslation.Set(&value, eOzmDouble3);
        OzmSkeleton* bone = OzmSkeleton::Create(mScene, name);
        bone->SetSkeletonType(type);
        node->SetNodeAttribute(bone);
        parent->AddChild(node);
        return node;
    }

    OzmScene* mScene;
};

TEST_F(BoneChainTest, RootAndFullyLimitedNodesAreLeftAlone)
{
    OzmNode* root = mScene->GetRootNode();
    OzmNode* hips = Add(root, "hips", OzmVector4(0, 1, 0), OzmSkeleton::eRoot);
    Add(hips, "knee", OzmVector4(0, -1, 0), OzmSkeleton::eLimbNode);
    // With all three limits active there is nothing left to fill in, so hips must stay as it is.
    // The scene root is skipped without any such setup.
    hips->GetTranslationLimits().SetActive(true);
    hips->GetRotationLimits().SetActive(true);
    hips->GetScalingLimits().SetActive(true);
    for (OzmNode* node : {root, hips})
    {
        SCOPED_TRACE(node->GetName());
        OzmNodeLimitsEditor editor(node);
        // A marker value: the bone from hips to knee has length 1, so an axis length that is still
        // 3 shows that the call stopped before measuring the bone.
        editor.SetAxisLength(3.0);
        const LimitsState before(node);
        editor.SetDefaultsFromNode(node);
        EXPECT_EQ(LimitsState(node).Diff(before), "");
        EXPECT_EQ(editor.GetAxisLength(), 3.0);
    }
    // Passes if it merely returns, with neither an editor node nor a source node to read.
    OzmNodeLimitsEditor(nullptr).SetDefaultsFromNode(nullptr);
}

// Each bone of a bent chain, from the top: the frame the pre-rotation and
// the post-rotation both stand for has the world bone direction as its
// first row, the normal of the plane of the bone and the parent-to-node
// offset as its third, and is orthonormal.
TEST_F(BoneChainTest, BentChainGetsOrthonormalFramesAlongItsBones)
{
    OzmNode* root = mScene->GetRootNode();
    OzmNode* hips = Add(root, "hips", OzmVector4(0, 2, 0), OzmSkeleton::eRoot);
    OzmNode* thigh = Add(hips, "thigh", OzmVector4(1, 0, 0), OzmSkeleton::eLimbNode);
    OzmNode* knee = Add(thigh, "knee", OzmVector4(0.5, -2, 0.25), OzmSkeleton::eLimbNode);
    OzmNode* ankle = Add(knee, "ankle", OzmVector4(0, -1, 0.5), OzmSkeleton::eLimbNode);
    const OzmVector4 kneeRotation(10, 20, 30);
    const OzmDouble3 rotation(kneeRotation[0], kneeRotation[1], kneeRotation[2]);
    // Turns the knee so that its own axes differ from those of its parent, and a mix-up between
    // local and world directions would show.
    knee->LclRotation.Set(&rotation, eOzmDouble3);
    Add(ankle, "toe", OzmVector4(0.5, -0.1, 1), OzmSkeleton::eLimbNode);

    // Goes from the top down because the defaults given to one node can turn the nodes below it.
    // Each pose is therefore evaluated only when the loop reaches that node.
    for (OzmNode* node : {hips, thigh, knee, ankle})
    {
        SCOPED_TRACE(node->GetName());
        const OzmAMatrix global = node->EvaluateGlobalTransform();
        const OzmAMatrix parent = node->GetParent()->EvaluateGlobalTransform();
        OzmAMatrix r, s;
        // r and s keep just the rotation of the node and of its parent, so that translation and
        // scaling do not enter the frames.
        r.SetR(global.GetR());
        s.SetR(parent.GetR());
        const OzmVector4 bone = OzmNodeLimitsEditor::GetBoneAxis(node);
        // GetBoneAxis answers in the node's own space, and r turns that into a world direction.
        const OzmVector4 along = Unit(r.MultT(bone));
        const OzmVector4 offset = global.GetT() - parent.GetT();
        // This normal exists only while the bone and the offset are not parallel, which is why the
        // chain is bent. For hips the bone (1, 0, 0) and the offset (0, 2, 0) give (0, 0, 2),
        // scaled to (0, 0, 1).
        const OzmVector4 across = Unit(along.CrossProduct(offset));

        OzmNodeLimitsEditor editor(node);
        editor.SetDefaultsFromNode(node);
        // The pre-rotation starts from the parent's frame and the post-rotation from the node's
        // own, yet both must arrive at the same world frame. For that reason r and s are the ones
        // from before the call.
        const OzmAMatrix fromPre = s * Rotation(node->GetPreRotation(OzmNode::eSourcePivot));
        const OzmAMatrix fromPost = r * Rotation(node->GetPostRotation(OzmNode::eSourcePivot));
        EXPECT_EQ(fromPre.Compare(fromPost, 1e-9), 0);
        ExpectNear(Row(fromPre, 0), along, "first row");
        ExpectNear(Row(fromPre, 2), across, "third row");
        // Third row crossed with first, in that order, keeps the frame right-handed. For hips, (0,
        // 0, 1) with (1, 0, 0) gives (0, 1, 0).
        ExpectNear(Row(fromPre, 1), Unit(across.CrossProduct(along)), "second row");
        EXPECT_NEAR(editor.GetAxisLength(), bone.Length(), 1e-12);
        EXPECT_EQ(node->GetRotationOrder(OzmNode::eSourcePivot), eEulerXYZ);
        // The free limits hold the pose.
        EXPECT_EQ(node->GetTranslationLimits().GetMin(), node->GetTranslationLimits().GetMax());
        ExpectNear(OzmVector4(node->GetTranslationLimits().GetMin()), node->EvaluateLocalTranslation(), "translation");
        // No node in the chain is given a scaling, so the scaling held is one on each axis.
        ExpectNear(OzmVector4(node->GetScalingLimits().GetMax()), OzmVector4(1, 1, 1), "scaling");
    }
}

// A bone along the offset from its parent spans no plane: the frame turns
// the node's X axis onto the bone, still a rotation. A node on its parent's
// origin gets the spherical order; a leaf without geometry keeps its own
// frame and the unit axis.
TEST_F(BoneChainTest, BoneAlongItsOffsetAndLeafStillGetRotations)
{
    OzmNode* root = mScene->GetRootNode();
    OzmNode* hips = Add(root, "hips", OzmVector4(0, 0, 0), OzmSkeleton::eRoot);
    OzmNode* spine = Add(hips, "spine", OzmVector4(0, 2, 0), OzmSkeleton::eLimbNode);
    Add(spine, "chest", OzmVector4(0, 3, 0), OzmSkeleton::eLimbNode);
    OzmNode* back = Add(spine, "back", OzmVector4(-2, 0, 0), OzmSkeleton::eLimbNode);

    // The lengths come from the children: hips has only the spine, 2 away, and the spine takes the
    // chest at 3 over the back at 2. Hips must come first, since the pose of the others depends on
    // its new frame.
    const struct
    {
        OzmNode* mNode;
        double mAxisLength;
        EOzmRotationOrder mOrder;
    } cases[] = {
        {hips, 2.0, eSphericXYZ},  // on its parent's origin
        {spine, 3.0, eEulerXYZ},   // its bone turned along its offset by the hips' new frame
        {back, 1.0, eEulerXYZ},    // a leaf
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.mNode->GetName());
        const OzmAMatrix global = c.mNode->EvaluateGlobalTransform();
        const OzmAMatrix parent = c.mNode->GetParent()->EvaluateGlobalTransform();
        OzmAMatrix r, s;
        r.SetR(global.GetR());
        s.SetR(parent.GetR());
        const OzmVector4 bone = OzmNodeLimitsEditor::GetBoneAxis(c.mNode);
        // A leaf has no bone direction, so the first row is expected to stay the node's own X
        // axis.
        const OzmVector4 along = bone.Length() > 0 ? Unit(r.MultT(bone)) : Row(r, 0);
        // Confirms the premise of this case before the editor runs. The spine lies at (0, 2, 0)
        // from the hips and the chest at (0, 3, 0) from the spine, so the two directions are
        // parallel and their cross product vanishes.
        if (c.mNode == spine)
            ExpectNear(Unit(along.CrossProduct(global.GetT() - parent.GetT())), OzmVector4(), "plane");

        OzmNodeLimitsEditor editor(c.mNode);
        editor.SetDefaultsFromNode(c.mNode);
        const OzmAMatrix frame = s * Rotation(c.mNode->GetPreRotation(OzmNode::eSourcePivot));
        ExpectNear(Row(frame, 0), along, "first row");
        // Each row must have length one and be perpendicular to the other two, so the products are
        // 1 on the diagonal and 0 elsewhere.
        for (int i = 0; i < 3; ++i)
            for (int j = 0; j < 3; ++j)
                EXPECT_NEAR(Row(frame, i).DotProduct(Row(frame, j)), i == j ? 1.0 : 0.0, 1e-9) << i << j;
        EXPECT_DOUBLE_EQ(editor.GetAxisLength(), c.mAxisLength);
        EXPECT_EQ(c.mNode->GetRotationOrder(OzmNode::eSourcePivot), c.mOrder);
    }
}

TEST_F(BoneChainTest, BoneAxisIsTheLongestChildOfTheKindThatFitsTheNode)
{
    OzmNode* root = mScene->GetRootNode();
    // A limb with a longer plain child and two equal limb children.
    OzmNode* limb = Add(root, "limb", OzmVector4(0, 0, 0), OzmSkeleton::eLimbNode);
    OzmNode* plain = OzmNode::Create(mScene, "plain");
    // At 9 this is the longest offset under limb, yet it loses to the limb children at 2, because
    // the kind of child is weighed before its length.
    const OzmDouble3 far(0, 0, 9);
    plain->LclTranslation.Set(&far, eOzmDouble3);
    limb->AddChild(plain);
    Add(limb, "first", OzmVector4(2, 0, 0), OzmSkeleton::eLimbNode);
    // Ties with the child before it at length 2. The expected axis is (2, 0, 0), so the earlier
    // child wins a tie.
    Add(limb, "same", OzmVector4(0, 2, 0), OzmSkeleton::eLimbNode);
    // Longer than both limb children at 5, but passed over because its skeleton is of the root
    // type.
    Add(limb, "rootKind", OzmVector4(0, 5, 0), OzmSkeleton::eRoot);
    // A root-type skeleton prefers its root-type children.
    OzmNode* top = Add(root, "top", OzmVector4(0, 0, 0), OzmSkeleton::eRoot);
    Add(top, "limbChild", OzmVector4(4, 0, 0), OzmSkeleton::eLimbNode);
    // Chosen at length 1 although the limb child beside it is 4 away, since top is itself of the
    // root type.
    Add(top, "rootChild", OzmVector4(0, 0, 1), OzmSkeleton::eRoot);
    // A plain node prefers plain children; none: the longest of all.
    OzmNode* group = OzmNode::Create(mScene, "group");
    root->AddChild(group);
    Add(group, "boneChild", OzmVector4(0, 7, 0), OzmSkeleton::eLimbNode);
    // A mesh without children: its longest control point.
    OzmNode* shape = OzmNode::Create(mScene, "shape");
    OzmMesh* mesh = OzmMesh::Create(mScene, "mesh");
    mesh->InitControlPoints(3);
    mesh->SetControlPointAt(OzmVector4(1, 0, 0, 1), 0);
    mesh->SetControlPointAt(OzmVector4(0, -3, 0, 1), 1);
    // As far out as the point before it, at 3, and again the earlier one is kept: the expected
    // axis is (0, -3, 0).
    mesh->SetControlPointAt(OzmVector4(0, 3, 0, 1), 2);
    shape->SetNodeAttribute(mesh);
    root->AddChild(shape);
    OzmNode* leaf = OzmNode::Create(mScene, "leaf");
    root->AddChild(leaf);

    const struct
    {
        OzmNode* mNode;
        OzmVector4 mAxis;
    } cases[] = {
        {limb, OzmVector4(2, 0, 0, 1)},   {top, OzmVector4(0, 0, 1, 1)},  {group, OzmVector4(0, 7, 0, 1)},
        {shape, OzmVector4(0, -3, 0, 1)}, {leaf, OzmVector4(0, 0, 0, 1)},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.mNode->GetName());
        const OzmVector4 axis = OzmNodeLimitsEditor::GetBoneAxis(c.mNode);
        // All four components are compared here: the axis comes back as a point with 1 in the last
        // place, even for the leaf, which has neither children nor geometry.
        for (int i = 0; i < 4; ++i) EXPECT_DOUBLE_EQ(axis[i], c.mAxis[i]) << i;
    }
}
}  // namespace
