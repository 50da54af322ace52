// Skeleton joints and their transform curves as the skeleton-and-animation readers build them.

#include "fileio/assemble/skeleton_scene_builder.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "animation/anim_curve.h"
#include "animation/anim_layer.h"
#include "animation/anim_stack.h"
#include "objects/manager.h"
#include "scenegraph/node.h"
#include "scenegraph/scene.h"

namespace {
// The expected order counts only where the axes are known; in the other rows it is a filler that
// isn't compared.
struct AxesCase
{
    const char* axes;
    bool known;
    EOzmRotationOrder order;
};

class RotationOrderFromAxes : public ::testing::TestWithParam<AxesCase>
{};

TEST_P(RotationOrderFromAxes, MapsTheLettersInTheirOrder)
{
    const AxesCase& c = GetParam();
    // No row expects eSphericXYZ, so finding it afterwards proves that a refused string leaves the
    // caller's order untouched.
    EOzmRotationOrder order = eSphericXYZ;
    EXPECT_EQ(OzmRotationOrderFromAxes(c.axes, order), c.known);
    EXPECT_EQ(order, c.known ? c.order : eSphericXYZ);
}

// Covers the six orders, one of them in lower case, then a repeated letter, too few, too many,
// unknown letters and null.
INSTANTIATE_TEST_SUITE_P(Cases, RotationOrderFromAxes,
                         ::testing::Values(AxesCase{"XYZ", true, eEulerXYZ}, AxesCase{"XZY", true, eEulerXZY},
                                           AxesCase{"YZX", true, eEulerYZX}, AxesCase{"YXZ", true, eEulerYXZ},
                                           AxesCase{"zxy", true, eEulerZXY}, AxesCase{"ZYX", true, eEulerZYX},
                                           AxesCase{"XXY", false, eEulerXYZ}, AxesCase{"XY", false, eEulerXYZ},
                                           AxesCase{"XYZW", false, eEulerXYZ}, AxesCase{"ABC", false, eEulerXYZ},
                                           AxesCase{nullptr, false, eEulerXYZ}),
                         [](const ::testing::TestParamInfo<AxesCase>& param) {
                             // A null can't be appended to a string, so that row is named by the
                             // word instead.
                             return std::to_string(param.index) + "_" + (param.param.axes ? param.param.axes : "null");
                         });

class SkeletonSceneBuilderTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        mManager = OzmManager::Create();
        mScene = OzmScene::Create(mManager, "scene");
    }
    void TearDown() override { mManager->Destroy(); }

    OzmManager* mManager = nullptr;
    OzmScene* mScene = nullptr;
};

TEST_F(SkeletonSceneBuilderTest, JointsBecomeSkeletonNodesUnderTheirParents)
{
    OzmSkeletonSceneBuilder builder(*mScene);
    // Parent -1 puts the joint directly under the scene's root node. No type is given, and the
    // expected list below shows it becoming eRoot; Spine, which has a parent, becomes eLimbNode.
    const int hips = builder.AddJoint("Hips", -1, eEulerZXY);
    const int spine = builder.AddJoint("Spine", hips);
    const int end = builder.AddJoint("Spine_End", spine, eEulerXYZ, OzmSkeleton::eEffector);
    // There is no joint 7. The call returns -1 and adds nothing, so the count below is still 3.
    EXPECT_EQ(builder.AddJoint("Orphan", 7), -1);
    ASSERT_EQ(builder.GetJointCount(), 3);

    OzmNode* root = builder.GetNode(hips);
    EXPECT_EQ(root->GetParent(), mScene->GetRootNode());
    EXPECT_EQ(root->GetRotationOrder(OzmNode::eSourcePivot), eEulerZXY);
    EXPECT_EQ(builder.GetNode(spine)->GetParent(), root);
    EXPECT_EQ(builder.GetParent(end), spine);
    const OzmSkeleton::EType expected[] = {OzmSkeleton::eRoot, OzmSkeleton::eLimbNode, OzmSkeleton::eEffector};
    for (int joint = 0; joint < 3; ++joint)
    {
        // The cast isn't checked at run time, but a null attribute stays null through it and is
        // caught by the next line.
        auto* skeleton = static_cast<OzmSkeleton*>(builder.GetNode(joint)->GetNodeAttribute());
        ASSERT_NE(skeleton, nullptr);
        EXPECT_EQ(skeleton->GetSkeletonType(), expected[joint]);
    }
}

TEST_F(SkeletonSceneBuilderTest, FramesAppendOneKeyPerOpenChannel)
{
    OzmSkeletonSceneBuilder builder(*mScene);
    OzmNode* node = builder.GetNode(builder.AddJoint("Hips", -1));
    OzmAnimStack* stack = OzmAnimStack::Create(mScene, "Take 001");
    OzmAnimLayer* layer = OzmAnimLayer::Create(mScene, "Base");
    stack->AddMember(layer);

    constexpr int kFrames = 50;
    OzmNodeChannelCurves curves;
    // Opens the translation and rotation channels and leaves scaling closed. The last argument is
    // the number of keys to expect.
    ASSERT_TRUE(
        curves.Begin(*node, *layer, OzmNodeChannelCurves::kTranslation | OzmNodeChannelCurves::kRotation, kFrames));
    // Holds a value for each channel, closed ones included, because AddKeys takes the array
    // indexed by channel.
    float values[OzmNodeChannelCurves::eChannelCount] = {};
    for (int f = 0; f < kFrames; ++f)
    {
        // The frame and the channel can both be read from the value: frame 7 on channel 2 is 72.
        // The scaling slots are filled too, but must not open a curve.
        for (int c = 0; c < OzmNodeChannelCurves::eChannelCount; ++c) values[c] = float(f * 10 + c);
        curves.AddKeys(OzmTime(OzmLongLong(f) * 1000), values);
    }
    curves.End();

    EXPECT_EQ(curves.GetCurve(OzmNodeChannelCurves::eScalingX), nullptr);
    EXPECT_EQ(curves.GetCurveNode(OzmNodeChannelCurves::eScalingX), nullptr);
    // Relies on the translation and rotation channels being numbered below eScalingX.
    for (int c = 0; c < OzmNodeChannelCurves::eScalingX; ++c)
    {
        SCOPED_TRACE(c);
        OzmAnimCurve* curve = curves.GetCurve(OzmNodeChannelCurves::EChannel(c));
        ASSERT_NE(curve, nullptr);
        ASSERT_EQ(curve->KeyGetCount(), kFrames);
        EXPECT_EQ(curve->KeyGetValue(7), float(70 + c));
        EXPECT_EQ(curve->KeyGetTime(kFrames - 1).Get(), OzmLongLong(kFrames - 1) * 1000);
    }
    // The same curves are found through the node's properties.
    EXPECT_EQ(node->LclRotation.GetCurve(layer, "Y"), curves.GetCurve(OzmNodeChannelCurves::eRotationY));
}

// Same keys (time, value, interpolation, tangent mode) and the same
// evaluation between and around them.
void ExpectSameKeys(OzmAnimCurve* curve, OzmAnimCurve* reference)
{
    // An assertion, because the loop below uses one key count for both curves.
    ASSERT_EQ(curve->KeyGetCount(), reference->KeyGetCount());
    for (int k = 0; k < curve->KeyGetCount(); ++k)
    {
        SCOPED_TRACE(k);
        EXPECT_EQ(curve->KeyGetTime(k), reference->KeyGetTime(k));
        EXPECT_EQ(curve->KeyGetValue(k), reference->KeyGetValue(k));
        EXPECT_EQ(curve->KeyGetInterpolation(k), reference->KeyGetInterpolation(k));
        EXPECT_EQ(curve->KeyGetTangentMode(k, true), reference->KeyGetTangentMode(k, true));
    }
    // Samples from 500 ticks before time 0 to 4500, so it covers the stretches outside the keys as
    // well as the ones between them. The results must be equal exactly, not nearly. Curves running
    // past 4500 are compared there by their keys alone.
    for (OzmLongLong t = -500; t <= 4500; t += 125)
        EXPECT_EQ(curve->Evaluate(OzmTime(t)), reference->Evaluate(OzmTime(t))) << t;
}

// Appending takes a shortcut past KeyAdd: the keys must come out as KeyAdd
// makes them, a repeated time replacing the key and an earlier one inserted.
TEST_F(SkeletonSceneBuilderTest, AppendedKeysEqualTheKeysKeyAddMakes)
{
    OzmSkeletonSceneBuilder builder(*mScene);
    OzmNode* node = builder.GetNode(builder.AddJoint("Hips", -1));
    OzmAnimLayer* layer = OzmAnimLayer::Create(mScene, "Base");
    OzmAnimCurve* reference = OzmAnimCurve::Create(mScene, "reference");

    // The repeats at 1000 and 3000 replace a key, and 500 and 2500 go in before keys already
    // there. Nine additions therefore leave seven keys.
    const OzmLongLong times[] = {0, 1000, 1000, 2000, 500, 3000, 3000, 2500, 4000};
    OzmNodeChannelCurves curves;
    // Four keys are announced and nine are added, so the count must work as an estimate and not as
    // a limit.
    ASSERT_TRUE(curves.Begin(*node, *layer, OzmNodeChannelCurves::Bit(OzmNodeChannelCurves::eRotationX), 4));
    reference->KeyModifyBegin();
    float value = 1.0f;
    for (OzmLongLong t : times)
    {
        // Gives a new value each time: -1.25, 2.125, -2.9375 and so on. The two keys at 1000 get
        // 2.125 and then -2.9375, so keeping the wrong one would show.
        value = value * -1.5f + 0.25f;
        curves.AddKey(OzmNodeChannelCurves::eRotationX, OzmTime(t), value);
        // The index of the curve's last key before this addition, -1 while the curve is empty.
        int last = reference->KeyGetCount() - 1;
        const int index = reference->KeyAdd(OzmTime(t), &last);
        ASSERT_GE(index, 0);
        reference->KeySetValue(index, value);
    }
    curves.End();
    reference->KeyModifyEnd();

    OzmAnimCurve* curve = curves.GetCurve(OzmNodeChannelCurves::eRotationX);
    ExpectSameKeys(curve, reference);
}

// A channel handed over in runs (a reader that gathered a whole section)
// must give the keys the same keys one at a time give, also where a run
// cannot go in as one piece: a repeat, a step back, a run that starts at or
// before the curve's last key.
struct RunCase
{
    const char* name;
    std::vector<OzmLongLong> times;
    // Where the second run starts (the whole channel in one run at size).
    size_t split;
};

// count keys every step ticks from 0.
std::vector<OzmLongLong> Steps(int count, OzmLongLong step)
{
    std::vector<OzmLongLong> times;
    for (int k = 0; k < count; ++k) times.push_back(k * step);
    return times;
}

class KeyRuns : public SkeletonSceneBuilderTest, public ::testing::WithParamInterface<RunCase>
{};

// Gives one node its keys in two runs and another the same keys one at a time, on the same channel
// and layer, and expects equal curves.
TEST_P(KeyRuns, EqualTheKeysAddedOneByOne)
{
    const RunCase& c = GetParam();
    OzmSkeletonSceneBuilder builder(*mScene);
    OzmAnimLayer* layer = OzmAnimLayer::Create(mScene, "Base");
    const unsigned channel = OzmNodeChannelCurves::Bit(OzmNodeChannelCurves::eScalingY);
    OzmNodeChannelCurves runs;
    OzmNodeChannelCurves single;
    ASSERT_TRUE(runs.Begin(*builder.GetNode(builder.AddJoint("Runs", -1)), *layer, channel, 2));
    ASSERT_TRUE(single.Begin(*builder.GetNode(builder.AddJoint("Single", -1)), *layer, channel, 2));
    std::vector<float> values;
    // Falls by 1.25 per key from 0.5, so keys at a repeated time carry different values and it
    // matters which one stays.
    for (size_t k = 0; k < c.times.size(); ++k) values.push_back(float(k) * -1.25f + 0.5f);
    // When the split equals the number of times, the second call hands over no keys at all; for
    // EmptyRuns both do, with pointers that may be null. Neither may change the curve.
    runs.AddKeys(OzmNodeChannelCurves::eScalingY, int(c.split), c.times.data(), values.data());
    runs.AddKeys(OzmNodeChannelCurves::eScalingY, int(c.times.size() - c.split), c.times.data() + c.split,
                 values.data() + c.split);
    for (size_t k = 0; k < c.times.size(); ++k)
        single.AddKey(OzmNodeChannelCurves::eScalingY, OzmTime(c.times[k]), values[k]);
    runs.End();
    single.End();

    OzmAnimCurve* curve = runs.GetCurve(OzmNodeChannelCurves::eScalingY);
    OzmAnimCurve* reference = single.GetCurve(OzmNodeChannelCurves::eScalingY);
    ExpectSameKeys(curve, reference);
}

// The awkward step falls inside a run in Repeat and StepBack, and between runs in the two
// SecondRun cases. With {0, 2000} followed by {1000, 3000}, the key at 1000 has to end up between
// the two already there. The last case splits 200 keys, up to time 7960, into runs of 70 and 130.
INSTANTIATE_TEST_SUITE_P(Cases, KeyRuns,
                         ::testing::Values(RunCase{"OneRun", {0, 500, 1000, 2000, 2500, 4000}, 6},
                                           RunCase{"TwoRuns", {0, 500, 1000, 2000, 2500, 4000}, 3},
                                           RunCase{"Repeat", {0, 1000, 1000, 2000}, 4},
                                           RunCase{"StepBack", {0, 1000, 500, 3000}, 4},
                                           RunCase{"SecondRunStartsAtTheLastKey", {0, 1000, 1000, 3000}, 2},
                                           RunCase{"SecondRunStartsBeforeTheLastKey", {0, 2000, 1000, 3000}, 2},
                                           RunCase{"EmptyRuns", {}, 0},
                                           // Runs that fill key blocks whole and end inside one.
                                           RunCase{"RunsOverSeveralBlocks", Steps(200, 40), 70}),
                         [](const ::testing::TestParamInfo<RunCase>& param) { return param.param.name; });
}  // namespace
