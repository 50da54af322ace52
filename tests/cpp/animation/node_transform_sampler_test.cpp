/*
 * Checks that OzmNodeTransformSampler gives, for a small tree of joints, the same bytes as
 * evaluating each node on its own. Each JointSetup row becomes one run: AddJoint applies the row
 * to five joints, Animate keys their channels, and the test samples a range of times and compares
 * every matrix with memcmp. The scene is complete before the sampler is built, and the row also
 * decides whether the sampler should report its direct way.
 */
#include <gtest/gtest.h>

#include <cctype>
#include <cstring>
#include <ostream>
#include <string>
#include <vector>

#include "animation/anim_curve.h"
#include "animation/anim_curve_node.h"
#include "animation/anim_layer.h"
#include "animation/anim_stack.h"
#include "animation/node_transform_sampler.h"
#include "cpp/scenegraph/scene_fixture.h"
#include "scenegraph/anim_evaluator.h"
#include "scenegraph/node.h"
#include "scenegraph/scene.h"

namespace {
const OzmTime kSecond(OzmTime::kTicksPerSecond);

// How the joints of a case are set up; each joint varies it a little, so
// that a chain mixes the settings.
struct JointSetup
{
    const char* mName;
    bool mPrePost;
    EOzmRotationOrder mOrder;
    bool mLimits;          // rotation limits active
    // Read only when mLimits is set, as is mClamp: AddJoint applies both inside that branch.
    bool mLimitSpaceOnly;  // in the rotation space only
    bool mClamp;           // with axis bounds the keys cross
    bool mScaling;         // animated, uneven scaling
    OzmTransform::EInheritType mInherit;
    bool mPivots;      // rotation and scaling pivots and offsets
    bool mGlobalRoot;  // the root's global transform wanted
    bool mBlendLayer;  // a second layer blends over the first
};

const JointSetup kSetups[] = {
    {"plain", false, eEulerXYZ, false, false, false, false, OzmTransform::eInheritRrSs, false, false, false},
    {"bvh joints", true, eSphericXYZ, true, true, false, false, OzmTransform::eInheritRrSs, false, false, false},
    {"clamped in rotation space", true, eEulerZXY, true, true, true, false, OzmTransform::eInheritRrSs, false, false,
     false},
    {"clamped, pre/post always", true, eEulerYZX, true, false, true, false, OzmTransform::eInheritRrSs, false, false,
     false},
    {"scaling RSrs", true, eEulerXZY, false, false, false, true, OzmTransform::eInheritRSrs, false, true, false},
    {"scaling Rrs with pivots", true, eEulerZYX, true, true, true, true, OzmTransform::eInheritRrs, true, false, false},
    {"pivots, global root", false, eEulerYXZ, false, false, false, true, OzmTransform::eInheritRrSs, true, true, false},
    {"blended layers", true, eSphericXYZ, true, true, false, true, OzmTransform::eInheritRrSs, false, false, true},
};

// Found by gtest through the argument's type; without it a failure would print the struct as raw
// bytes.
void PrintTo(const JointSetup& setup, std::ostream* out)
{
    *out << setup.mName;
}

struct NodeTransformSamplerTest : SceneFixture, ::testing::WithParamInterface<JointSetup>
{
    NodeTransformSamplerTest() : mScene(OzmScene::Create(mManager, "s"))
    {
        mStack = OzmAnimStack::Create(mScene, "take");
        mScene->ConnectSrcObject(mStack);
        mLayer = OzmAnimLayer::Create(mScene, "base");
        mStack->AddMember(mLayer);
    }

    // Keys on each channel of the property: values that wander, cross 180
    // degrees and pass the gimbal pole, with cubic and linear spans. The
    // bare channel has no curve and holds a value of its own.
    void Animate(OzmAnimLayer* layer, OzmProperty& property, double base, double step, int bare = -1)
    {
        OzmAnimCurveNode* node = layer->CreateCurveNode(property);
        for (int channel = 0; channel < 3; ++channel)
        {
            // The default of -1 matches no channel, so all three get curves.
            if (channel == bare)
            {
                // For the root's translation, with base 1 and step 3.5, this holds channel 2 at 1
                // + 0.37 * 3.5 = 2.295.
                node->SetChannelValue(channel, base + 0.37 * step);
                continue;
            }
            OzmAnimCurve* curve = node->CreateCurve(node->GetName(), channel);
            curve->KeyModifyBegin();
            for (int k = 0; k < 6; ++k)
            {
                // Six keys a second apart, from 0 to 5 seconds.
                const int i = curve->KeyAdd(OzmTime(k * kSecond.Get()));
                // The product is taken before the remainder, so each channel visits the steps in
                // another order. For the root's rotation, base -170 and step 47, channel 1 at k =
                // 2 gives -170 + 47 * 4 - 32.9 = -14.9, while k = 0 gives -202.9, past -180.
                curve->KeySetValue(i, float(base + step * (k * (channel + 1) % 5) - channel * step * 0.7));
                curve->KeySetInterpolation(i, k % 2 ? OzmAnimCurveDef::eInterpolationLinear
                                                    : OzmAnimCurveDef::eInterpolationCubic);
            }
            curve->KeyModifyEnd();
        }
    }

    OzmNode* AddJoint(OzmNode* parent, const char* name, int index)
    {
        const JointSetup& setup = GetParam();
        OzmNode* node = OzmNode::Create(mScene, name);
        parent->AddChild(node);
        const OzmDouble3 offset(index, 2.0 + index, -0.5 * index);
        node->LclTranslation.Set(&offset, eOzmDouble3);
        if (setup.mPrePost)
        {
            node->SetPreRotation(OzmNode::eSourcePivot, OzmVector4(10.0 * index, -35.0, 60.0 + index));
            // Joints 0, 2 and 4 get a post-rotation as well; 1 and 3 have only the pre-rotation.
            if (index % 2 == 0) node->SetPostRotation(OzmNode::eSourcePivot, OzmVector4(-20.0, 5.0 * index, 90.0));
        }
        node->SetRotationOrder(OzmNode::eSourcePivot, setup.mOrder);
        if (setup.mLimits)
        {
            // A reference into the node, so the calls below change the node's own limits.
            OzmLimits& limits = node->GetRotationLimits();
            limits.SetActive(true);
            node->SetUseRotationSpaceForLimitOnly(OzmNode::eSourcePivot, setup.mLimitSpaceOnly);
            if (setup.mClamp)
            {
                limits.SetMin(OzmDouble3(-40.0, -150.0, -10.0));
                limits.SetMax(OzmDouble3(40.0, 150.0, 100.0));
                // The Y minimum is active on even joints only and the Z maximum on odd ones, so a
                // joint mixes bounded and open axes. The root's X rotation starts at -170, well
                // below the minimum of -40, so the bound really takes effect.
                limits.SetMinActive(true, index % 2 == 0, true);
                limits.SetMaxActive(true, true, index % 2 == 1);
            }
        }
        if (setup.mPivots)
        {
            node->SetRotationPivot(OzmNode::eSourcePivot, OzmVector4(0.5, -1.0, 0.25 * index));
            node->SetRotationOffset(OzmNode::eSourcePivot, OzmVector4(0.0, 0.3, 0.0));
            node->SetScalingPivot(OzmNode::eSourcePivot, OzmVector4(-0.2, 0.0, 1.0));
        }
        // Has to follow the pivot setters above, since it carries the pivot set's values over to
        // the node's properties.
        node->SyncPropertiesFromPivotData();
        node->SetTransformationInheritType(setup.mInherit);
        // Joint 3 has no curve on Y and holds -110 + 0.37 * 50 = -91.5 there.
        Animate(mLayer, node->LclRotation, 20.0 * index - 170.0, 47.0 + index, index == 3 ? 1 : -1);
        // Only the root moves by keys; the other joints keep the static offset set above.
        if (index == 0) Animate(mLayer, node->LclTranslation, 1.0, 3.5, 2);
        // Joint 2 keeps its static scaling even in the scaling setups. The range reaches below
        // zero: the root's Z starts at 0.5 - 2 * 0.375 * 0.7 = -0.025.
        if (setup.mScaling && index != 2) Animate(mLayer, node->LclScaling, 0.5 + 0.25 * index, 0.375);
        return node;
    }

    OzmScene* mScene;
    OzmAnimStack* mStack;
    OzmAnimLayer* mLayer;
};

// The sampler gives each node's transform bit for bit as the evaluator
// does, whichever way it takes.
TEST_P(NodeTransformSamplerTest, GivesTheEvaluatorsTransformsBitForBit)
{
    const JointSetup& setup = GetParam();
    // A static, turned and stretched node above the joints, not sampled.
    OzmNode* outer = OzmNode::Create(mScene, "outer");
    // The sampler is never told of this node, yet a global transform wanted for the root has to
    // include its turn and stretch.
    mScene->GetRootNode()->AddChild(outer);
    const OzmDouble3 turn(15.0, -30.0, 45.0), stretch(2.0, 1.0, 0.5);
    outer->LclRotation.Set(&turn, eOzmDouble3);
    outer->LclScaling.Set(&stretch, eOzmDouble3);

    // root -> (a -> b -> c), root -> d: a parent with two children.
    std::vector<OzmNode*> nodes;
    nodes.push_back(AddJoint(outer, "root", 0));
    nodes.push_back(AddJoint(nodes[0], "a", 1));
    nodes.push_back(AddJoint(nodes[1], "b", 2));
    nodes.push_back(AddJoint(nodes[2], "c", 3));
    nodes.push_back(AddJoint(nodes[0], "d", 4));
    // Indices into nodes, with -1 for a joint whose parent is not sampled. Each parent stands
    // before its children.
    const std::vector<int> parents{-1, 0, 1, 2, 0};
    bool global[5] = {setup.mGlobalRoot, false, false, false, false};
    if (setup.mBlendLayer)
    {
        OzmAnimLayer* over = OzmAnimLayer::Create(mScene, "over");
        mStack->AddMember(over);
        // Only b is blended, but that is enough for IsDirect to be false for the whole sampler.
        Animate(over, nodes[2]->LclRotation, 5.0, 11.0);
    }

    // The three arrays are declared before the sampler and so outlive it, whether or not it keeps
    // the pointers.
    OzmNodeTransformSampler sampler(nodes.data(), parents.data(), global, int(nodes.size()));
    EXPECT_EQ(sampler.IsDirect(), !setup.mBlendLayer);
    // In steps of 7 only frame 0 falls on a key, as keys stand every 30 frames. The last key is at
    // frame 150, so 154, 161 and 168 also test times past the end.
    for (int frame = 0; frame <= 170; frame += 7)
    {
        const OzmTime time(frame * kSecond.Get() / 30);
        sampler.Sample(time);
        for (size_t i = 0; i < nodes.size(); ++i)
        {
            const OzmAMatrix expected =
                global[i] ? nodes[i]->EvaluateGlobalTransform(time) : nodes[i]->EvaluateLocalTransform(time);
            // Stricter than comparing values: bytes tell 0.0 from -0.0, and no rounding difference
            // is forgiven. The ASSERT ends the run at the first mismatch.
            ASSERT_EQ(std::memcmp(&expected, &sampler.GetTransform(int(i)), sizeof(OzmAMatrix)), 0)
                << nodes[i]->GetName() << " at frame " << frame;
        }
    }
    // The infinite time is the static pose, from the evaluator.
    sampler.Sample(OZMSDK_TIME_INFINITE);
    const OzmAMatrix rest = nodes[3]->EvaluateLocalTransform();
    EXPECT_EQ(std::memcmp(&rest, &sampler.GetTransform(3), sizeof(OzmAMatrix)), 0);
}

INSTANTIATE_TEST_SUITE_P(Setups, NodeTransformSamplerTest, ::testing::ValuesIn(kSetups),
                         [](const ::testing::TestParamInfo<JointSetup>& param) {
                             // Test names may hold only letters, digits and underscores, so spaces
                             // and punctuation are dropped. Two setups must still differ after
                             // that, because gtest rejects duplicate names.
                             std::string name;
                             for (const char* c = param.param.mName; *c; ++c)
                                 if (std::isalnum(static_cast<unsigned char>(*c))) name += *c;
                             return name;
                         });
}  // namespace
