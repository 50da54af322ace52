// Evaluation of legacy curve-node trees: layers, cache, time warps,
// quaternion rotation, and nodes of odd widths as files may bring them.

#include <cmath>
#include <vector>

#include "base/amatrix.h"
#include "base/rotation_order.h"
#include "base/vector4.h"
#include "support/param_names.h"
#include "vf_curve_node_fixture.h"

namespace {

using VFCurveNodeEvaluate = VFCurveNodeTest;

// Fills output slots before a call. Since no case here yields this number, a slot that still holds
// it was not written, which is how writes past a node's values show up.
constexpr double kSentinel = -12345.0;

TEST_F(VFCurveNodeEvaluate, LayersCombineByType)
{
    struct Case
    {
        int mType;
        double mExpected;
    };
    // Base 3 and layer 2: types 0 and 1 add them to 5, type 3 multiplies them to 6.
    for (Case c : {Case{0, 5.0}, Case{1, 5.0}, Case{3, 6.0}})
    {
        SCOPED_TRACE(c.mType);
        VFCurveNode* base = MakeConstant("A", 3.0f, c.mType);
        VFCurveNode* layer = base->AddLayer(1, true);
        FillCurve(*layer->GetCurve(), {{0.0, 2.0f}}, kLinear);
        double v[2] = {kSentinel, kSentinel};
        // Evaluate returns the slot after the last value it wrote, so a single leaf must move the
        // pointer by exactly one.
        EXPECT_EQ(base->Evaluate(v, Sec(0.5)), v + 1);
        EXPECT_DOUBLE_EQ(v[0], c.mExpected);
        EXPECT_EQ(v[1], kSentinel);
        delete base;
    }
}

// The node's channels are quaternion components, yet the output is three angles. With no children
// the components read as the identity, which comes out as zero angles, and the fourth slot stays
// untouched.
TEST_F(VFCurveNodeEvaluate, ChildlessQuaternionNodeGivesNoRotation)
{
    VFCurveNode node("Q", "Q", nullptr, VFCurveNode::eLayerQuaternion, 0);
    double v[4] = {kSentinel, kSentinel, kSentinel, kSentinel};
    EXPECT_EQ(node.Evaluate(v, Sec(1.0)), v + 3);
    EXPECT_NEAR(v[0], 0.0, 1e-12);
    EXPECT_NEAR(v[1], 0.0, 1e-12);
    EXPECT_NEAR(v[2], 0.0, 1e-12);
    EXPECT_EQ(v[3], kSentinel);
}

TEST_F(VFCurveNodeEvaluate, CacheServesTheSameTimeUntilInvalidated)
{
    VFCurveNode group("T", "T", nullptr, 0, 0);
    group.Add(MakeLeaf("X", {{0.0, 0.0f}, {1.0, 10.0f}}));
    group.Add(MakeLeaf("Y", {{0.0, 0.0f}, {1.0, 20.0f}}));
    double v[2];
    // The last argument asks for the cache to be used and filled. Half way along 0 to 10 and 0 to
    // 20 gives 5 and 10, and these are the values held for 0.5 s.
    group.Evaluate(v, Sec(0.5), nullptr, true);
    EXPECT_DOUBLE_EQ(v[0], 5.0);
    EXPECT_DOUBLE_EQ(v[1], 10.0);
    EXPECT_TRUE(group.IsCacheValid());

    // A key change without invalidation is not seen at the cached time...
    group.Get(0)->GetCurve()->KeySetValue(1, 100.0f);
    // Reading the edited curve would give 50 here. The expected 5 shows that an edit to a child's
    // key does not by itself drop the group's cached values.
    group.Evaluate(v, Sec(0.5), nullptr, true);
    EXPECT_DOUBLE_EQ(v[0], 5.0);
    // ...but is at another time, and after invalidation.
    group.Evaluate(v, Sec(0.25), nullptr, true);
    // A new time misses the cache, so the edited key is read: a quarter of the way from 0 to 100
    // is 25.
    EXPECT_DOUBLE_EQ(v[0], 25.0);
    group.InvalidateCache(0, true);
    EXPECT_FALSE(group.IsCacheValid());
    group.Evaluate(v, Sec(0.5), nullptr, true);
    EXPECT_DOUBLE_EQ(v[0], 50.0);
    // Uncached evaluation always reads the curves.
    group.Get(1)->GetCurve()->KeySetValue(1, 40.0f);
    // The cache still holds 10 for Y at this same time from the call before the edit. Getting 20,
    // half of the new 40, shows that leaving out the cache argument bypasses it on reading too.
    group.Evaluate(v, Sec(0.5));
    EXPECT_DOUBLE_EQ(v[1], 20.0);
}

TEST_F(VFCurveNodeEvaluate, TimeWarpReplacesTheTime)
{
    VFCurveNode* node = MakeLeaf("A", {{0.0, 0.0f}, {10.0, 100.0f}});
    // The warp curve's value is taken as seconds. At 10 units per second, 2.5 gives 25, while the
    // time passed in, 7 s, would have given 70.
    VFCurveNode* warp = MakeConstant("Warp", 2.5f);
    // The node must accept the warp before the edits below can reach it. The test deletes the node
    // alone and leaves the warp to it.
    ASSERT_TRUE(node->SetTimeWarp(warp));
    double v[1];
    node->Evaluate(v, Sec(7.0));
    EXPECT_NEAR(v[0], 25.0, 1e-4);

    // Warp values beyond the time range saturate.
    warp->GetCurve()->KeySetValue(0, 1e30f);
    // No time can hold 1e30 seconds, so the warped time stops at the end of the range, beyond the
    // last key, and the curve gives its last value, 100. A conversion that wrapped to a negative
    // time would read 0 instead.
    node->Evaluate(v, Sec(0.0));
    EXPECT_NEAR(v[0], 100.0, 1e-4);
    delete node;
}

// Children write one after another into the same array: the rotation node takes slots 0 to 2 and
// the constant must land in slot 3. A rotation node that wrote a fourth component, or returned the
// wrong position, would shift or overwrite the 7.
TEST_F(VFCurveNodeEvaluate, RotationNodeThenLeafWriteFourValues)
{
    VFCurveNode parent("P", "P", nullptr, 0, 0);
    parent.Add(MakeRotation({{0.0, 10.0f, 20.0f, 30.0f}}));
    parent.Add(MakeConstant("V", 7.0f));
    double v[5] = {kSentinel, kSentinel, kSentinel, kSentinel, kSentinel};
    EXPECT_EQ(parent.Evaluate(v, Sec(0.0), nullptr, true), v + 4);
    // The comparison is exact on purpose. On a key the angles must come back as stored, without
    // the rounding that a trip through a quaternion would add.
    EXPECT_EQ((std::vector<double>{v[0], v[1], v[2], v[3]}), (std::vector<double>{10.0, 20.0, 30.0, 7.0}));
    EXPECT_EQ(v[4], kSentinel);
    EXPECT_EQ(parent.ValueCount(), 4);
}

TEST_F(VFCurveNodeEvaluate, EvaluateLayerWritesOneLayerOnly)
{
    VFCurveNode* base = MakeConstant("A", 3.0f);
    FillCurve(*base->AddLayer(2, true)->GetCurve(), {{0.0, 2.0f}}, kLinear);
    double v[2] = {kSentinel, kSentinel};
    // The tree has a layer 2 but no layer 1, so asking for 1 writes nothing and returns the
    // pointer it was given. A caller must look at the returned position before reading the array.
    EXPECT_EQ(base->EvaluateLayer(v, Sec(0.0), 1), v);
    EXPECT_EQ(v[0], kSentinel);
    EXPECT_EQ(base->EvaluateLayer(v, Sec(0.0), 2), v + 1);
    // The layer's own 2 comes back, not the 5 that combining it with the base would give.
    EXPECT_DOUBLE_EQ(v[0], 2.0);
    double n[4];
    // The return value is the number of neutral values written, one for this leaf, though the
    // array has room for four.
    EXPECT_EQ(base->GetNeutralValues(n), 1);
    delete base;
}

// A group of 16 leaves with an additive layer of 16 leaves: wider than the
// cache and than the layer buffer of four values.
TEST_F(VFCurveNodeEvaluate, WideLayeredNodesStayInsideTheirBuffers)
{
    // Leaf i holds i and its counterpart in the layer holds 100, so slot i must read 100 + i. As
    // each slot expects a different number, a value written to the wrong place shows as well as
    // one written too far.
    VFCurveNode* wide = new VFCurveNode("Wide", "Wide", nullptr, 0, 0);
    for (int i = 0; i < 16; ++i) wide->Add(MakeConstant("C", OzmFloat(i)));
    VFCurveNode* layer = wide->AddLayer(1, true);
    for (int i = 0; i < 16; ++i) FillCurve(*layer->Get(i)->GetCurve(), {{0.0, 100.0f}}, kLinear);

    // One slot more than the node has values. The last one is the guard checked after each
    // evaluation.
    std::vector<double> v(17, kSentinel);
    // Two cached calls in a row at one time: the second would be the one answered from the cache
    // if the node had wrongly kept its values there. The third goes without the cache.
    for (bool cache : {true, true, false})
    {
        EXPECT_EQ(wide->Evaluate(v.data(), Sec(0.0), nullptr, cache), v.data() + 16);
        for (int i = 0; i < 16; ++i) EXPECT_DOUBLE_EQ(v[size_t(i)], 100.0 + i);
        EXPECT_EQ(v[16], kSentinel);
    }
    // Sixteen values do not fit in the cache, so the node must not claim to hold them even after
    // calls that asked for caching.
    EXPECT_FALSE(wide->IsCacheValid());

    // MergeLayers starts from what the array holds, so it must be filled with neutral values
    // first, which are zeros for an additive node. Slot 15 then becomes 15 + 100.
    std::vector<double> merged(16, 0.0);
    wide->MergeLayers(merged.data(), Sec(0.0));
    EXPECT_DOUBLE_EQ(merged[15], 115.0);
    EXPECT_TRUE(wide->BakeLayers(Sec(0.0), Sec(0.1), Sec(0.05)));
    // 0, 0.05 and 0.1 s, then the first sample past the end.
    EXPECT_EQ(wide->Get(15)->GetCurve()->KeyGetCount(), 4);
    EXPECT_FLOAT_EQ(wide->Get(15)->GetCurve()->KeyGetValue(3), 115.0f);
    delete wide;
}

// Nodes missing channels, as files can bring them: missing channels read as
// neutral values and nothing is written past the node's values.
TEST_F(VFCurveNodeEvaluate, MissingChannelsReadAsNeutral)
{
    // A rotation node with X alone still stands for three angles. Code that walks three channels
    // has to stop at the one child present and use neutral values for the rest.
    VFCurveNode* rotation = new VFCurveNode("R", "R", nullptr, VFCurveNode::eLayerRotation, 0);
    rotation->Add(MakeConstant("X", 30.0f));
    rotation->SetQuaternionInterpolation(eQuatInterpSlerp);
    VFCurveNode* rotationLayer = rotation->AddLayer(1, true);
    // The layer mirrors the children the base has, so it too has just X. Both turns are about X,
    // so 30 and 15 combine to 45 and Y and Z stay 0.
    FillCurve(*rotationLayer->Get(0)->GetCurve(), {{0.0, 15.0f}}, kLinear);

    VFCurveNode* quaternion = new VFCurveNode("Q", "Q", nullptr, 0, 0);
    quaternion->Add(MakeConstant("X", 0.0f));
    quaternion->Add(MakeConstant("Y", 0.0f));
    // The type is changed after the children are added, which leaves a quaternion node with two of
    // its four components. The layer made next must copy that count, and the assertion guards it.
    quaternion->SetLayerType(VFCurveNode::eLayerQuaternion);
    VFCurveNode* quaternionLayer = quaternion->AddLayer(1, true);
    ASSERT_EQ(quaternionLayer->GetCount(), 2);

    double v[4] = {kSentinel, kSentinel, kSentinel, kSentinel};
    EXPECT_EQ(rotation->Evaluate(v, Sec(0.0), nullptr, true), v + 3);
    EXPECT_NEAR(v[0], 45.0, 1e-9);
    EXPECT_NEAR(v[1], 0.0, 1e-9);
    EXPECT_NEAR(v[2], 0.0, 1e-9);
    EXPECT_EQ(v[3], kSentinel);
    double r[3];
    EXPECT_EQ(rotation->EvaluateRotation(r, Sec(0.0)), r + 3);

    // X and Y are 0 and the absent components read as the identity's 0 and 1, so the result is no
    // rotation. Slot 3 still carries the sentinel from before, as the rotation node did not touch
    // it either.
    EXPECT_EQ(quaternion->Evaluate(v, Sec(0.0), nullptr, true), v + 3);
    EXPECT_NEAR(v[0], 0.0, 1e-9);
    EXPECT_EQ(v[3], kSentinel);

    // Start and stop coincide, so the bake still has to write a key at that time. It holds the
    // merged 45, not the base's 30.
    EXPECT_TRUE(rotation->BakeLayers(Sec(0.0), Sec(0.0), Sec(1.0)));
    EXPECT_FLOAT_EQ(rotation->Get(0)->GetCurve()->KeyGetValue(0), 45.0f);
    delete rotation;
    delete quaternion;
}

// ---------------------------------------------------------------------------
// Rotation nodes

struct ModeCase
{
    // Becomes part of the generated test name, so it has to be unique in the list and made of
    // letters, digits and underscores.
    const char* mName;
    OzmUInt16 mMode;
};

// The body is empty because the class just joins the two bases: the fixture gives the Make
// helpers, the parameter interface gives GetParam.
class VFCurveNodeRotationModes : public VFCurveNodeTest, public ::testing::WithParamInterface<ModeCase>
{};

TEST_P(VFCurveNodeRotationModes, HalfWayAndOnKeys)
{
    // The first segment turns about Z only, and the third key leaves that axis. Modes that look at
    // neighbouring keys are therefore pulled off the axis in the first segment, while the others
    // are not.
    VFCurveNode* node = MakeRotation({{0.0, 0.0f, 0.0f, 0.0f}, {1.0, 0.0f, 0.0f, 90.0f}, {2.0, 10.0f, 20.0f, 30.0f}});
    node->SetQuaternionInterpolation(GetParam().mMode);
    double v[3];
    node->Evaluate(v, Sec(0.5), nullptr, true);
    // The spline modes lean toward the third key; slerp and the classic
    // mode on linear keys stay on the arc about Z.
    if (GetParam().mMode == eQuatInterpSlerp || GetParam().mMode == eQuatInterpClassic)
    {
        EXPECT_NEAR(v[0], 0.0, 1e-6);
        EXPECT_NEAR(v[1], 0.0, 1e-6);
        EXPECT_NEAR(v[2], 45.0, 1e-6);
    }
    // These wide bounds apply to each of the four modes. They catch a result that sticks to either
    // key, 0 or 90, without fixing the exact spline value.
    EXPECT_GT(v[2], 10.0);
    EXPECT_LT(v[2], 80.0);
    // On a key every mode gives the channels' values.
    node->Evaluate(v, Sec(2.0), nullptr, true);
    EXPECT_EQ((std::vector<double>{v[0], v[1], v[2]}), (std::vector<double>{10.0, 20.0, 30.0}));
    // 1 s is an inner key, where two segments meet, while 2 s above is the last key. This call
    // also goes without the cache, which was last filled for 2 s.
    node->Evaluate(v, Sec(1.0));
    EXPECT_EQ((std::vector<double>{v[0], v[1], v[2]}), (std::vector<double>{0.0, 0.0, 90.0}));
    delete node;
}

INSTANTIATE_TEST_SUITE_P(Modes, VFCurveNodeRotationModes,
                         ::testing::Values(ModeCase{"classic", eQuatInterpClassic}, ModeCase{"slerp", eQuatInterpSlerp},
                                           ModeCase{"cubic", eQuatInterpCubic},
                                           ModeCase{"tangent_dependent", eQuatInterpTangentDependent}),
                         [](const ::testing::TestParamInfo<ModeCase>& param) {
                             return OzmParamName(param.index, param.param.mName);
                         });

// The classic mode builds its tangents from X's key kind; on a quarter turn
// about Z each kind stays on that axis and lands near half way.
TEST_F(VFCurveNodeEvaluate, ClassicModeByKeyKind)
{
    // The flags go to every key of the node, so one pass covers one kind. Tangents may bend the
    // speed along the arc, hence the 2 degrees of slack around 45, while the other two angles stay
    // tight.
    for (OzmUInt32 flags : {kLinear, kCubicAuto, kCubicTcb, kCubicUser})
    {
        SCOPED_TRACE(flags);
        VFCurveNode* node = MakeRotation({{0.0, 0.0f, 0.0f, 0.0f}, {1.0, 0.0f, 0.0f, 90.0f}}, flags);
        node->SetQuaternionInterpolation(eQuatInterpClassic);
        double v[3];
        node->Evaluate(v, Sec(0.5));
        EXPECT_NEAR(v[0], 0.0, 1e-6);
        EXPECT_NEAR(v[1], 0.0, 1e-6);
        EXPECT_NEAR(v[2], 45.0, 2.0);
        node->Evaluate(v, Sec(0.25));
        EXPECT_GT(v[2], 0.0);
        // At a quarter of the time the turn must have started but not yet reached half way, so
        // progress along the arc keeps its direction.
        EXPECT_LT(v[2], 45.0);
        delete node;
    }
}

TEST_F(VFCurveNodeEvaluate, SlerpFollowsTheShortArcInTheNodeOrder)
{
    // Two keys a quarter turn apart about X in ZYX order: half way is the
    // eighth turn, the same for the quaternion modes.
    VFCurveNode* node = MakeRotation({{0.0, 0.0f, 0.0f, 0.0f}, {1.0, 90.0f, 0.0f, 0.0f}});
    // The order is set after the keys exist. Turning about X alone gives the same angles in any
    // order, so the result must still be 45 once converted back in ZYX.
    node->SetRotationOrder(OzmEuler::eOrderZYX);
    node->SetQuaternionInterpolation(eQuatInterpSlerp);
    double v[3];
    node->Evaluate(v, Sec(0.5));
    EXPECT_NEAR(v[0], 45.0, 1e-6);
    // The key rotations kept between calls follow edited keys.
    node->Get(0)->GetCurve()->KeySetValue(1, 60.0f);
    node->Evaluate(v, Sec(0.5));
    // Half of the edited 60 is 30. Reusing the key rotations from the previous call would give 45
    // again.
    EXPECT_NEAR(v[0], 30.0, 1e-6);

    // Constant keys hold under the tangent-dependent mode.
    VFCurveNode* held = MakeRotation({{0.0, 0.0f, 0.0f, 0.0f}, {1.0, 0.0f, 0.0f, 90.0f}}, kConstant);
    held->SetQuaternionInterpolation(eQuatInterpTangentDependent);
    held->Evaluate(v, Sec(0.5));
    EXPECT_NEAR(v[2], 0.0, 1e-6);
    // The flag makes the segment hold its second key's value instead of its first, so Z goes from
    // 0 to 90. The edit touches X's key although the angle lies in Z: this mode takes the tangent
    // flags for the whole rotation from the first channel.
    held->Get(0)->GetCurve()->KeySetTangentModeBits(0, OzmAnimCurveDef::eConstantNext, false);
    held->Evaluate(v, Sec(0.5));
    EXPECT_NEAR(v[2], 90.0, 1e-6);
    delete node;
    delete held;
}

// A rotation node keeps its segment's key rotations between calls and
// trusts them while its channels' curves are unedited. Every kind of edit
// must show at once: after each, evaluation equals that of a fresh copy of
// the node. X is keyed every second; Y (cubic, user slopes) only at 0.5 and
// 2.5 s, so its values at X's keys depend on its tangents and
// extrapolation; Z has no keys and reads its default value. Each edit must
// change the result, or its case would prove nothing.
TEST_F(VFCurveNodeEvaluate, RotationNodesSeeEveryCurveEdit)
{
    using Def = OzmAnimCurveDef;
    using Edit = void (*)(VFCurveNode & node, VFCurve & x, VFCurve & y, VFCurve & z);
    struct Case
    {
        const char* mName;
        Edit mEdit;
    };
    // Shared source for the cases that copy from another curve. It has to be static, because the
    // edits are plain function pointers and their lambdas can capture nothing.
    static VFCurve* const other = [] {
        VFCurve* c = VFCurveCreate();
        FillCurve(*c, {{0.0, -30.0f}, {1.0, 5.0f}, {3.0, 70.0f}}, kCubicAuto);
        return c;
    }();
    const Case cases[] = {
        {"KeyAdd", [](VFCurveNode&, VFCurve&, VFCurve& y, VFCurve&) { y.KeyAdd(Sec(1.0), MakeKey(1.0, 80.0f, kLinear)); }},
        {"KeyAddFromOnAKey",
         [](VFCurveNode&, VFCurve&, VFCurve& y, VFCurve&) { y.KeyAddFrom(Sec(0.5), *other, 0); }},
        {"KeyAppend", [](VFCurveNode&, VFCurve&, VFCurve& y, VFCurve&) { y.KeyAppend(Sec(2.75), -40.0f); }},
        {"KeyInsertThenSetValue",
         [](VFCurveNode&, VFCurve&, VFCurve& y, VFCurve&) { y.KeySetValue(y.KeyInsert(Sec(1.0)), 60.0f); }},
        {"KeySet", [](VFCurveNode&, VFCurve&, VFCurve& y, VFCurve&) { y.KeySet(0, MakeKey(0.5, -20.0f, kCubicUser)); }},
        {"KeySetFrom", [](VFCurveNode&, VFCurve&, VFCurve& y, VFCurve&) { y.KeySetFrom(1, *other, 1); }},
        {"KeySetValue", [](VFCurveNode&, VFCurve& x, VFCurve&, VFCurve&) { x.KeySetValue(2, 45.0f); }},
        {"KeySetTime", [](VFCurveNode&, VFCurve&, VFCurve& y, VFCurve&) { y.KeySetTime(1, Sec(2.25)); }},
        {"KeyWrite",
         [](VFCurveNode&, VFCurve&, VFCurve& y, VFCurve&) {
             // Same key and same time as before, with a new value and slope, so a check on key
             // times or key counts alone would miss this edit.
             y.KeyWrite(0, Sec(0.5), 25.0f, kCubic, Def::eTangentUser, 3.0f, 0.0f, 0, 0.0f, 0.0f, 0.0f, 0.0f);
         }},
        {"KeySetAttr",
         [](VFCurveNode&, VFCurve&, VFCurve& y, VFCurve&) {
             const OzmUInt32 data[4] = {0, 0, 3333u | (3333u << 16), 0};
             y.KeySetAttr(0, kLinear, data);
         }},
        {"KeySetDataFloat", [](VFCurveNode&, VFCurve&, VFCurve& y, VFCurve&) { y.KeySetDataFloat(0, 0, 50.0f); }},
        {"KeySetInterpolationBits",
         [](VFCurveNode&, VFCurve&, VFCurve& y, VFCurve&) { y.KeySetInterpolationBits(0, kConstant); }},
        {"KeySetTangentModeBits",
         [](VFCurveNode&, VFCurve&, VFCurve& y, VFCurve&) { y.KeySetTangentModeBits(0, Def::eTangentAuto, false); }},
        {"KeySetRightDerivative", [](VFCurveNode&, VFCurve&, VFCurve& y, VFCurve&) { y.KeySetRightDerivative(0, -60.0f); }},
        {"KeySetLeftDerivative", [](VFCurveNode&, VFCurve&, VFCurve& y, VFCurve&) { y.KeySetLeftDerivative(1, 70.0f); }},
        {"KeySetRightTangentWeight",
         [](VFCurveNode&, VFCurve&, VFCurve& y, VFCurve&) {
             y.KeySetRightTangentWeightedMode(0, true);
             y.KeySetRightTangentWeight(0, 0.9f);
         }},
        {"KeyScaleValue", [](VFCurveNode&, VFCurve&, VFCurve& y, VFCurve&) { y.KeyScaleValue(false, 2.0f); }},
        {"KeyScaleValueAndTangent",
         [](VFCurveNode&, VFCurve&, VFCurve& y, VFCurve&) { y.KeyScaleValueAndTangent(false, -1.0f); }},
        {"KeyRemove", [](VFCurveNode&, VFCurve&, VFCurve& y, VFCurve&) { y.KeyRemove(0); }},
        {"KeyRemoveTimeRange",
         [](VFCurveNode&, VFCurve&, VFCurve& y, VFCurve&) { y.KeyRemoveTimeRange(Sec(2.0), Sec(3.0), true); }},
        {"RemoveMarkedKeys",
         [](VFCurveNode&, VFCurve&, VFCurve& y, VFCurve&) {
             // One byte per key of Y, nonzero meaning remove. The key at 0.5 s goes and the one at
             // 2.5 s stays.
             const unsigned char marks[2] = {1, 0};
             y.RemoveMarkedKeys(marks);
         }},
        {"KeyClear", [](VFCurveNode&, VFCurve&, VFCurve& y, VFCurve&) { y.KeyClear(); }},
        {"ResizeKeyBufferDroppingKeys",
         [](VFCurveNode&, VFCurve&, VFCurve& y, VFCurve&) { y.ResizeKeyBuffer(4, true); }},
        {"WriteThroughKeyRecord",
         [](VFCurveNode&, VFCurve&, VFCurve& y, VFCurve&) { y.KeyGetRecord(1)->mValue = -75.0f; }},
        {"SetDefaultValue", [](VFCurveNode&, VFCurve&, VFCurve&, VFCurve& z) { z.SetDefaultValue(-35.0f); }},
        {"SetPreExtrapolation",
         [](VFCurveNode&, VFCurve&, VFCurve& y, VFCurve&) { y.SetPreExtrapolation(VFCurve::eKeepSlope); }},
        {"SetPostExtrapolationCount",
         [](VFCurveNode&, VFCurve&, VFCurve& y, VFCurve&) { y.SetPostExtrapolationCount(2); }},
        {"CopyFrom", [](VFCurveNode&, VFCurve&, VFCurve& y, VFCurve&) { y.CopyFrom(*other, true); }},
        {"SwapKeys", [](VFCurveNode&, VFCurve&, VFCurve& y, VFCurve& z) { y.SwapKeys(z); }},
        {"ReplaceRange",
         [](VFCurveNode&, VFCurve&, VFCurve& y, VFCurve&) {
             y.ReplaceRange(*other, Sec(0.0), Sec(3.0), true, true, OzmTime(0));
         }},
        {"ResampleInto",
         [](VFCurveNode&, VFCurve&, VFCurve& y, VFCurve&) {
             // Here Y is the destination of a call made on another curve. Writing into it this way
             // must count as an edit of Y just as a call on Y does.
             other->ResampleTo(y, Sec(0.0), Sec(3.0), Sec(0.5), kLinear, 0, true);
         }},
        {"CommitCandidate",
         [](VFCurveNode&, VFCurve&, VFCurve& y, VFCurve&) {
             // The candidate must be set before the commit, which takes its time and value from
             // it. The two calls together make up the edit.
             y.SetCandidate(Sec(2.0), 90.0f);
             y.CommitCandidate(nullptr, kCubic, Def::eTangentAuto, VFCurve::eContinuitySmooth, true,
                               OzmTime(OzmTime::kInfinite), 0.0);
         }},
        {"CurveReplaced",
         [](VFCurveNode& node, VFCurve&, VFCurve&, VFCurve&) { node.Get(1)->SetCurve(other->Clone(), true); }},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.mName);
        // Each case builds its own node, since an edit left over from an earlier case would change
        // the starting values of the next.
        VFCurveNode* node = MakeRotation(
            {{0.0, 0.0f, 0.0f, 0.0f}, {1.0, 20.0f, 0.0f, 0.0f}, {2.0, 50.0f, 0.0f, 0.0f}, {3.0, 60.0f, 0.0f, 0.0f}},
            kCubicAuto);
        // The cubic mode is needed because it also uses the keys on either side of the segment. At
        // 1.5 s the segment runs from 1 to 2 s, yet the extrapolation cases change Y only before
        // 0.5 s or after 2.5 s, which reaches the result solely through X's keys at 0 and 3 s.
        node->SetQuaternionInterpolation(eQuatInterpCubic);
        VFCurve* y = node->Get(1)->GetCurve();
        // Removes the keys that MakeRotation put at X's times, so that Y's values there have to be
        // computed from its own two keys.
        y->KeyClear();
        y->KeyAdd(Sec(0.5), MakeKey(0.5, 10.0f, kCubicUser, 40.0f, 40.0f));
        y->KeyAdd(Sec(2.5), MakeKey(2.5, 30.0f, kCubicUser, -20.0f, 0.0f));
        // Extrapolation that the cases turn on by mode or by count.
        y->SetPreExtrapolationCount(2);
        y->SetPostExtrapolation(VFCurve::eRepetition);
        VFCurve* z = node->Get(2)->GetCurve();
        z->KeyClear();
        z->SetDefaultValue(15.0f);

        double before[3], after[3], fresh[3];
        // This call does more than record the old result: it makes the node store its key
        // rotations. Without it nothing could be stale after the edit and the case would pass for
        // any implementation.
        node->Evaluate(before, Sec(1.5));
        c.mEdit(*node, *node->Get(0)->GetCurve(), *node->Get(1)->GetCurve(), *z);
        node->Evaluate(after, Sec(1.5));
        VFCurveNode* copy = node->Clone(false);
        copy->Evaluate(fresh, Sec(1.5));
        // Exact equality holds because both nodes must do the same arithmetic on the same keys. A
        // tolerance could hide a small leftover from the old rotations.
        EXPECT_EQ((std::vector<double>(after, after + 3)), (std::vector<double>(fresh, fresh + 3)));
        EXPECT_NE((std::vector<double>(before, before + 3)), (std::vector<double>(after, after + 3)));
        delete copy;
        delete node;
    }
}

TEST_F(VFCurveNodeEvaluate, QuaternionHelpers)
{
    // A quaternion holds the half angle, so a is a turn of 0.6 radians about Z and b below one of
    // 1.2. That makes a the exact half way between the identity and b, which most of the checks
    // rely on.
    OzmQuaternion a(0.0, 0.0, std::sin(0.3), std::cos(0.3));
    // Equal ends have no angle between them, where the usual slerp formula divides by the sine of
    // zero. The helper must return the input instead of a NaN.
    OzmQuaternion same = QuatSlerp(a, a, 0.4);
    for (int i = 0; i < 4; ++i) EXPECT_NEAR(same[i], a[i], 1e-15);
    OzmQuaternion identity;
    OzmQuaternion b(0.0, 0.0, std::sin(0.6), std::cos(0.6));
    OzmQuaternion half = QuatSlerp(identity, b, 0.5);
    EXPECT_NEAR(half[2], a[2], 1e-12);
    EXPECT_NEAR(half[3], a[3], 1e-12);
    // The opposite sign of b is the same rotation: slerp takes the short way.
    OzmQuaternion flipped = QuatSlerp(identity, -b, 0.5);
    EXPECT_NEAR(flipped[2], a[2], 1e-12);
    EXPECT_NEAR(flipped[3], a[3], 1e-12);
    OzmQuaternion lerp = QuatLerp(identity, b, 0.25);
    // The lerp mixes each component by itself and does not normalise: w is 0.75 of the identity's
    // 1 plus 0.25 of b's w.
    EXPECT_NEAR(lerp[3], 0.75 + 0.25 * b[3], 1e-15);
    OzmQuaternion d = QuatDouble(identity, a);
    // Doubling carries the first rotation on past the second by the same arc. From the identity
    // over a it ends at b, whose z is sin 0.6, or 2 sin 0.3 cos 0.3.
    EXPECT_NEAR(d[2], 2.0 * a[3] * a[2], 1e-15);
    // With the inner control points equal to the ends the curve is symmetric, so its middle is
    // again a.
    OzmQuaternion bezier = QuatBezierSlerp(identity, identity, b, b, 0.5);
    EXPECT_NEAR(bezier[2], a[2], 1e-12);
}

// ---------------------------------------------------------------------------
// Key operations

TEST_F(VFCurveNodeEvaluate, AppendAndCountKeysOverTheTree)
{
    VFCurveNode* node = MakeRotation({{1.0, 0.0f, 0.0f, 0.0f}});
    const double values[3] = {1.0, 2.0, 3.0};
    // One value goes to each channel and the returned pointer stands after the last one used.
    // Three keys existed, so the count becomes six.
    EXPECT_EQ(node->AppendKeys(Sec(2.0), values), values + 3);
    EXPECT_EQ(node->KeyCount(false), 6);
    EXPECT_FLOAT_EQ(node->Get(2)->GetCurve()->KeyGetValue(1), 3.0f);
    // Earlier than the last key: nothing appended.
    node->AppendKeys(Sec(1.5), values);
    EXPECT_EQ(node->KeyCount(false), 6);

    node->AddLayer(1, true);
    node->GetNextLayer()->AppendKeys(Sec(5.0), values);
    // Passing true counts the layers too: six keys in the base and three in the layer.
    EXPECT_EQ(node->KeyCount(true), 9);

    // The call widens the interval it is given, so the search starts from an inverted one, with
    // start at the upper limit and stop at the lower. Starting from zeros would wrongly include
    // time 0.
    OzmTime start(OzmTime::kInfinite), stop(-OzmTime::kInfinite);
    EXPECT_TRUE(node->GetTimeInterval(start, stop));
    EXPECT_EQ(start, Sec(1.0));
    // 5 s is a key of the layer, the base ends at 2 s, so the interval covers the layers.
    EXPECT_EQ(stop, Sec(5.0));

    EXPECT_EQ(node->GetPreviousKeyTime(Sec(2.0)), Sec(1.0));
    // The search stays in the base, so the layer's key at 5 s is passed over. It also looks
    // strictly before the given time: asking at 2 s above gives 1 s.
    EXPECT_EQ(node->GetPreviousKeyTime(Sec(9.0)), Sec(2.0));
    // With no earlier key the given time itself comes back, so a caller can compare the two to see
    // that nothing was found.
    EXPECT_EQ(node->GetPreviousKeyTime(Sec(0.5)), Sec(0.5));

    VFCurveNode empty("E", "E", nullptr, 0, 0);
    empty.EnsureCurves();
    OzmTime s(7), e(8);
    // A tree without keys returns false and leaves both arguments as they were.
    EXPECT_FALSE(empty.GetTimeInterval(s, e));
    EXPECT_EQ(s.Get(), 7);
    EXPECT_EQ(e.Get(), 8);
    delete node;
}

TEST_F(VFCurveNodeEvaluate, RotationTurnOffsets)
{
    struct Case
    {
        double mAngles[3];
        double mReference[3];
        double mOffsets[3];
    };
    // Each offset is the multiple of 360 that brings the angle nearest to its reference: 700 minus
    // 720 is -20, closer to 0 than 340 is. A difference of exactly half a turn, as in the second
    // case, is left alone. In the last, 10 becomes -350, half a degree from -350.5.
    const Case cases[] = {
        {{10.0, 0.0, 0.0}, {370.0, 0.0, 0.0}, {360.0, 0.0, 0.0}},
        {{0.0, 0.0, 0.0}, {180.0, 0.0, 0.0}, {0.0, 0.0, 0.0}},
        {{0.0, 0.0, 700.0}, {0.0, 0.0, 0.0}, {0.0, 0.0, -720.0}},
        {{0.0, 10.0, 0.0}, {0.0, -350.5, 0.0}, {0.0, -360.0, 0.0}},
    };
    VFCurveNode node("R", "R", nullptr, 2, 0);
    for (const Case& c : cases)
    {
        double offsets[3];
        EXPECT_FALSE(node.RotationTurnOffsets(offsets, c.mAngles, c.mReference));
        for (int k = 0; k < 3; ++k) EXPECT_DOUBLE_EQ(offsets[k], c.mOffsets[k]) << k;
    }
    VFCurveNode* keyed = MakeRotation({{0.0, 350.0f, 0.0f, 0.0f}});
    double unrolled[3];
    const double angles[3] = {-5.0, 0.0, 0.0};
    // The node's own value at that time is the reference. X holds 350 after its key, so -5 becomes
    // 355, which is 5 degrees away instead of 355.
    keyed->UnrollRotation(unrolled, angles, Sec(1.0));
    EXPECT_NEAR(unrolled[0], 355.0, 1e-9);
    delete keyed;
}

TEST_F(VFCurveNodeEvaluate, ReplaceKeysCarriesWholeTurnsAcrossTheJoins)
{
    VFCurveNode* target =
        MakeRotation({{0.0, 350.0f, 0.0f, 0.0f}, {1.0, 355.0f, 0.0f, 0.0f}, {3.0, 365.0f, 0.0f, 0.0f}});
    // The source describes the same orientations one turn lower. Pasted as they are, its -5 and 0
    // would make X spin back almost a full turn between the target's 350 and 365, so 360 is added
    // to both.
    VFCurveNode* source = MakeRotation({{1.0, -5.0f, 0.0f, 0.0f}, {2.0, 0.0f, 0.0f, 0.0f}});
    EXPECT_TRUE(target->ReplaceKeys(*source, Sec(1.0), Sec(2.0), false, true, OzmTime(0)));
    VFCurve* x = target->Get(0)->GetCurve();
    EXPECT_NEAR(x->Evaluate(Sec(0.0)), 350.0f, 1e-3);
    EXPECT_NEAR(x->Evaluate(Sec(1.0)), 355.0f, 1e-3);
    EXPECT_NEAR(x->Evaluate(Sec(2.0)), 360.0f, 1e-3);
    EXPECT_NEAR(x->Evaluate(Sec(3.0)), 365.0f, 1e-3);
    delete source;

    // A source missing a channel leaves that channel alone.
    VFCurveNode* partial = new VFCurveNode("R", "R", nullptr, VFCurveNode::eLayerRotation, 0);
    partial->Add(MakeLeaf("X", {{1.0, 0.0f}, {2.0, 5.0f}}));
    EXPECT_TRUE(target->ReplaceKeys(*partial, Sec(1.0), Sec(2.0), false, true, OzmTime(0)));
    // The partial source's 5 is lifted by a turn to 365 to fit its surroundings.
    EXPECT_NEAR(x->Evaluate(Sec(2.0)), 365.0f, 1e-3);
    // Y has keys at 0, 1, 2 and 3 s from the first replacement. The count would change if the
    // absent channel had been treated as an empty curve.
    EXPECT_EQ(target->Get(1)->GetCurve()->KeyGetCount(), 4);
    delete partial;
    delete target;

    // A quaternion node short of channels reads them as the identity's.
    VFCurveNode* q = new VFCurveNode("Q", "Q", nullptr, VFCurveNode::eLayerQuaternion, 0);
    VFCurveNode* qs = new VFCurveNode("Q", "Q", nullptr, VFCurveNode::eLayerQuaternion, 0);
    for (const char* name : {"X", "Y"})
    {
        q->Add(MakeLeaf(name, {{0.0, 0.0f}, {3.0, 0.0f}}));
        qs->Add(MakeLeaf(name, {{1.0, 0.5f}, {2.0, 0.5f}}));
    }
    EXPECT_TRUE(q->ReplaceKeys(*qs, Sec(1.0), Sec(2.0), false, true, OzmTime(0)));
    // The component arrives as stored. Normalising it together with the identity's w of 1 would
    // give about 0.41 instead of 0.5.
    EXPECT_NEAR(q->Get(1)->GetCurve()->Evaluate(Sec(1.5)), 0.5f, 1e-6);
    delete q;
    delete qs;
}

TEST_F(VFCurveNodeEvaluate, ReplaceKeysOfPlainTreesMatchesWhatBothHave)
{
    VFCurveNode* target = new VFCurveNode("T", "T", nullptr, 0, 0);
    target->Add(MakeLeaf("A", {{0.0, 1.0f}, {3.0, 1.0f}}));
    target->Add(MakeLeaf("B", {{0.0, 2.0f}, {3.0, 2.0f}}));
    VFCurveNode* source = new VFCurveNode("T", "T", nullptr, 0, 0);
    source->Add(MakeLeaf("A", {{1.0, 7.0f}, {2.0, 7.0f}}));
    source->Add(MakeLeaf("B", {{1.0, 8.0f}, {2.0, 8.0f}}));
    EXPECT_TRUE(target->ReplaceKeys(*source, Sec(1.0), Sec(2.0), false, true, OzmTime(0)));
    EXPECT_FLOAT_EQ(target->Get(0)->GetCurve()->Evaluate(Sec(1.5)), 7.0f);
    EXPECT_FLOAT_EQ(target->Get(1)->GetCurve()->Evaluate(Sec(1.5)), 8.0f);

    // Different child counts: only this level's own curves would change.
    source->Delete(1);
    // The source now has one child against the target's two, so the children are not visited and
    // the call reports that nothing was replaced. B keeps the 8 from before.
    EXPECT_FALSE(target->ReplaceKeys(*source, Sec(0.0), Sec(3.0), false, true, OzmTime(0)));
    EXPECT_FLOAT_EQ(target->Get(1)->GetCurve()->Evaluate(Sec(1.5)), 8.0f);
    delete source;
    delete target;
}

// ---------------------------------------------------------------------------
// Merging and baking

TEST_F(VFCurveNodeEvaluate, BakeSamplesTheMergedLayers)
{
    struct Case
    {
        int mType;
        float mExpected;
    };
    // Base 1 and layer 2 give 3 when added and 2 when multiplied, so neither input alone can pass
    // for the additive result.
    for (Case c : {Case{0, 3.0f}, Case{3, 2.0f}})
    {
        SCOPED_TRACE(c.mType);
        VFCurveNode* node = MakeConstant("A", 1.0f, c.mType);
        // Colour, tag and default value belong to the curve, not to its keys, and the bake has to
        // carry them over to the result.
        node->GetCurve()->SetColor(0.1f, 0.2f, 0.3f);
        node->GetCurve()->SetTag(7);
        node->GetCurve()->SetDefaultValue(4.0f);
        FillCurve(*node->AddLayer(1, true)->GetCurve(), {{0.0, 2.0f}}, kLinear);
        EXPECT_TRUE(node->BakeLayers(Sec(0.0), Sec(1.0), VFCurveSettings::GetResamplingPeriod()));
        // Fetched anew after the bake, since the bake may put another curve in the node and a
        // pointer taken earlier could then be out of date.
        VFCurve* baked = node->GetCurve();
        // Keys 0 to 30 cover the second and key 31 is the one sample past its end, so its time is
        // 31 periods from the start.
        ASSERT_EQ(baked->KeyGetCount(), 32);
        EXPECT_EQ(baked->KeyGetTime(0), Sec(0.0));
        EXPECT_EQ(baked->KeyGetTime(31).Get(), 31 * 4704000LL);
        for (int k = 0; k < 32; ++k) EXPECT_EQ(baked->KeyGetValue(k), c.mExpected);
        EXPECT_EQ(baked->GetColor()[2], 0.3f);
        EXPECT_EQ(baked->GetTag(), 7);
        EXPECT_EQ(baked->GetValue(), 4.0f);
        delete node;
    }
}

TEST_F(VFCurveNodeEvaluate, BakeRefusesBadPeriodsAndKeepsDefaultsOfKeylessNodes)
{
    VFCurveNode* node = new VFCurveNode("T", "T", nullptr, 0, 0);
    for (int i = 0; i < 3; ++i) node->Add(new VFCurveNode("C", "C", nullptr, 0, 0));
    node->EnsureCurves();
    node->Get(1)->GetCurve()->SetDefaultValue(2.5f);
    node->AddLayer(1, true);
    VFCurve* before = node->Get(1)->GetCurve();
    // A zero or negative step would never reach the stop time, so the bake refuses it before
    // changing anything. The unchanged curve pointer below shows that.
    EXPECT_FALSE(node->BakeLayers(Sec(0.0), Sec(1.0), OzmTime(0)));
    EXPECT_FALSE(node->BakeLayers(Sec(0.0), Sec(1.0), OzmTime(-5)));
    EXPECT_EQ(node->Get(1)->GetCurve(), before);

    OzmTime start(OzmTime::kInfinite), stop(-OzmTime::kInfinite);
    EXPECT_FALSE(node->GetTimeInterval(start, stop));
    // With no keys found, start and stop are still inverted. The bake accepts that, writes no keys
    // and keeps the default, so channel 1 still evaluates to 2.5.
    EXPECT_TRUE(node->BakeLayers(start, stop, VFCurveSettings::GetResamplingPeriod()));
    EXPECT_EQ(node->Get(1)->GetCurve()->KeyGetCount(), 0);
    double v[3];
    node->Evaluate(v, Sec(3.0));
    EXPECT_DOUBLE_EQ(v[1], 2.5);

    // A bake that reaches the end of the time range stops there.
    EXPECT_TRUE(node->BakeLayers(OzmTime(OzmTime::kInfinite - 10), OzmTime(OzmTime::kInfinite), OzmTime(4)));
    // Samples fall 10, 6 and 2 ticks before the limit. The next would lie past the largest time,
    // so the usual sample beyond the end is left out.
    EXPECT_EQ(node->Get(0)->GetCurve()->KeyGetCount(), 3);
    delete node;
}

TEST_F(VFCurveNodeEvaluate, BakedRotationsStayContinuous)
{
    // The two keys are 2 degrees apart across the half-turn boundary. The bake must continue to
    // 181, which is -179 plus 360, so that the new curve does not swing 358 degrees backwards
    // between samples.
    VFCurveNode* node = MakeRotation({{0.0, 0.0f, 0.0f, 179.0f}, {1.0, 0.0f, 0.0f, -179.0f}}, kConstant);
    node->AddLayer(1, true);
    EXPECT_TRUE(node->BakeLayers(Sec(0.0), Sec(1.0), Sec(1.0)));
    VFCurve* z = node->Get(2)->GetCurve();
    ASSERT_EQ(z->KeyGetCount(), 3);
    EXPECT_NEAR(z->KeyGetValue(0), 179.0f, 1e-3);
    EXPECT_NEAR(z->KeyGetValue(1), 181.0f, 1e-3);
    EXPECT_NEAR(z->KeyGetValue(2), 181.0f, 1e-3);
    delete node;
}

TEST_F(VFCurveNodeEvaluate, BakeKeepsWhatEvaluationGaveInTheNodeOrder)
{
    VFCurveNode* node = MakeRotation({{0.0, 30.0f, 40.0f, 50.0f}});
    node->SetRotationOrder(OzmEuler::eOrderZXY);
    VFCurveNode* layer = node->AddLayer(1, true);
    const double layerAngles[3] = {20.0, -10.0, 60.0};
    // Keys all three of the layer's channels in one call, one angle each in child order.
    layer->AppendKeys(Sec(0.0), layerAngles);
    double evaluated[3];
    node->Evaluate(evaluated, Sec(0.0));

    double merged[4];
    // The merge needs neutral values to start from, as it combines the layers onto what the array
    // already holds.
    node->GetNeutralValues(merged);
    node->MergeLayers(merged, Sec(0.0));
    // The expected angles come from Evaluate, not from written-out numbers, because the point is
    // that merging and baking agree with it when all three axes turn in a ZXY order.
    for (int k = 0; k < 3; ++k) EXPECT_NEAR(merged[k], evaluated[k], 1e-9);

    EXPECT_TRUE(node->BakeLayers(Sec(0.0), Sec(0.0), Sec(1.0)));
    // The tolerance is wider than for the merge because the baked keys hold floats.
    for (int k = 0; k < 3; ++k) EXPECT_NEAR(node->Get(k)->GetCurve()->KeyGetValue(0), evaluated[k], 1e-4);
    delete node;
}

TEST_F(VFCurveNodeEvaluate, HasOnlyInterpolation)
{
    VFCurveNode* node = MakeRotation({{0.0, 1.0f, 2.0f, 3.0f}, {1.0, 1.0f, 2.0f, 3.0f}}, kConstant);
    EXPECT_TRUE(node->HasOnlyInterpolation(kConstant, true));
    EXPECT_FALSE(node->HasOnlyInterpolation(kLinear, false));
    VFCurveNode* layer = node->AddLayer(1, true);
    // A single cubic key in one channel of the layer. It leaves the answer for the base alone as
    // it was and is enough to turn the one that includes layers to false.
    layer->Get(1)->GetCurve()->KeyAdd(Sec(0.0), MakeKey(0.0, 0.0f, kCubicAuto));
    EXPECT_TRUE(node->HasOnlyInterpolation(kConstant, false));
    EXPECT_FALSE(node->HasOnlyInterpolation(kConstant, true));

    VFCurveNode empty("E", "E", nullptr, 0, 0);
    empty.EnsureCurves();
    // Without keys the answer is false, not true for want of a counterexample, so callers cannot
    // read it as "every key is constant".
    EXPECT_FALSE(empty.HasOnlyInterpolation(kConstant, true));
    delete node;
}

}  // namespace
