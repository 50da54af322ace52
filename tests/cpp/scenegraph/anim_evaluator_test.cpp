/*
 * Checks that cached node transforms and property values equal what a fresh evaluation gives, and
 * that they are not computed again without need. The tests build a chain of three nodes, ask for a
 * result, change something, ask again and compare with a forced evaluation. An evaluator keeps its
 * results in an evaluation state with a record per node or property, and the tests read that state
 * to tell a reused result from a new one. Forced evaluations write the same records, so the cached
 * answer is taken, and copied, first.
 */
#include <gtest/gtest.h>

#include "animation/anim_eval_classic.h"
#include "objects/manager.h"
#include "objects/property_value.h"
#include "scene_fixture.h"
#include "scenegraph/anim_evaluator.h"
#include "scenegraph/node.h"
#include "scenegraph/scene.h"

namespace {
// Infinite time asks for the static property values instead of those at a moment of an animation.
const OzmTime kStatic = OZMSDK_TIME_INFINITE;

// Writes the property and flushes nothing, so the evaluators have to notice the change by
// themselves.
void SetT(OzmNode* node, double x, double y, double z)
{
    const OzmDouble3 v(x, y, z);
    node->LclTranslation.Set(&v, eOzmDouble3);
}

void SetR(OzmNode* node, double x, double y, double z)
{
    const OzmDouble3 v(x, y, z);
    node->LclRotation.Set(&v, eOzmDouble3);
}

// Compare gives 0 when the matrices agree within the tolerance, so rounding in the last digits is
// not taken for a difference.
bool Same(const OzmAMatrix& a, const OzmAMatrix& b)
{
    return a.Compare(b, 1e-12) == 0;
}

// Holds the chain and two ways to look at the cache: Truth gives the right value, Serial tells
// whether a record was computed again. The members are public because the lambdas in kChanges
// reach the nodes from outside the fixture.
struct AnimEvaluatorTest : SceneFixture
{
    // A chain root -> middle -> leaf, each turned and moved, the root
    // stretched, in a scene or standing alone.
    void MakeChain(bool inScene)
    {
        // In a scene the nodes use the scene's evaluator, alone they use the manager's default
        // one, so the flag also chooses whose cache is tested.
        mScene = inScene ? OzmScene::Create(mManager, "scene") : nullptr;
        mRoot = OzmNode::Create(mManager, "root");
        mMiddle = OzmNode::Create(mManager, "middle");
        mLeaf = OzmNode::Create(mManager, "leaf");
        ASSERT_TRUE(mRoot && mMiddle && mLeaf);
        if (mScene)
        {
            for (OzmNode* node : {mRoot, mMiddle, mLeaf}) ASSERT_TRUE(mScene->AddNode(node));
            ASSERT_TRUE(mScene->GetRootNode()->AddChild(mRoot));
        }
        ASSERT_TRUE(mRoot->AddChild(mMiddle));
        ASSERT_TRUE(mMiddle->AddChild(mLeaf));
        SetT(mRoot, 1, 0, 0);
        SetR(mRoot, 0, 0, 30);
        // The stretch differs per axis so that the way scaling is inherited matters: the middle
        // node's turn about X mixes Y and Z, stretched by 2 and 3, and a change of its inherit
        // type then shows in the leaf.
        const OzmDouble3 stretch(1, 2, 3);
        mRoot->LclScaling.Set(&stretch, eOzmDouble3);
        SetT(mMiddle, 0, 2, 0);
        SetR(mMiddle, 45, 0, 0);
        SetT(mLeaf, 0, 0, 3);
    }

    // What a fresh evaluation gives, whatever the cache holds.
    static OzmAMatrix Truth(OzmNode* node, OzmNode::EPivotSet set = OzmNode::eSourcePivot, bool target = false)
    {
        // Forcing covers just the node asked for, so the parents go first: for the leaf the order
        // is root, middle, leaf. Otherwise a stale parent record could enter the result that is
        // meant to be the reference.
        if (OzmNode* parent = node->GetParent()) Truth(parent, set, target);
        return node->EvaluateGlobalTransform(kStatic, set, target, true);
    }

    // A record gets another serial when it is evaluated again, so two equal readings mean that the
    // cached result was reused. Zero is given when the evaluator holds no record of the node.
    uint64_t Serial(OzmNode* node) const
    {
        const OzmNodeEvaluationRecord* record =
            node->GetAnimationEvaluator()->GetEvaluationState()->FindNodeRecord(node);
        return record ? record->mSerial : 0;
    }

    // Stays null for a chain that stands alone.
    OzmScene* mScene = nullptr;
    OzmNode* mRoot = nullptr;
    OzmNode* mMiddle = nullptr;
    OzmNode* mLeaf = nullptr;
};

TEST_F(AnimEvaluatorTest, NodesUseTheirScenesEvaluatorElseTheManagersDefault)
{
    OzmAnimEvaluator* fallback = OzmGetDefaultEvaluator(mManager);
    ASSERT_NE(fallback, nullptr);
    // Asking again must give the same object: with an evaluator made per call, nodes outside
    // scenes would not share a cache.
    EXPECT_EQ(OzmGetDefaultEvaluator(mManager), fallback);
    EXPECT_TRUE(fallback->GetClassId().Is(OzmAnimEvalClassic::ClassId));
    EXPECT_STREQ(fallback->GetName(), "OzmSdkDefaultEvaluator");
    EXPECT_TRUE(fallback->GetObjectFlags(OzmObject::eSystem));
    EXPECT_FALSE(fallback->GetObjectFlags(OzmObject::eSavable));
    // The base class cannot be instantiated; a concrete class such as OzmAnimEvalClassic has to be
    // created.
    EXPECT_EQ(OzmAnimEvaluator::Create(mManager, "abstract"), nullptr);

    MakeChain(true);
    // Made while a scene exists but never added to it, so it must still get the manager's default
    // evaluator.
    OzmNode* alone = OzmNode::Create(mManager, "alone");
    EXPECT_EQ(alone->GetAnimationEvaluator(), fallback);
    OzmAnimEvaluator* own = mScene->GetAnimationEvaluator();
    ASSERT_NE(own, nullptr);
    EXPECT_NE(own, fallback);
    EXPECT_TRUE(own->GetClassId().Is(OzmAnimEvalClassic::ClassId));
    EXPECT_EQ(mLeaf->GetAnimationEvaluator(), own);
    // A scene's evaluator that goes leaves its scene without one.
    own->Destroy();
    EXPECT_EQ(mScene->GetAnimationEvaluator(), nullptr);
    EXPECT_EQ(mLeaf->GetAnimationEvaluator(), fallback);
}

TEST_F(AnimEvaluatorTest, CachedResultAnswersForThePivotSetAsked)
{
    MakeChain(false);
    // The two sets get different pivots on a turned node above the leaf, so an answer for the
    // wrong set cannot pass unnoticed.
    mMiddle->SetRotationPivot(OzmNode::eSourcePivot, OzmVector4(1, 0, 0, 1));
    mMiddle->SetRotationPivot(OzmNode::eDestinationPivot, OzmVector4(0, 0, 5, 1));
    // Copied, not bound to a reference: the next call writes the same record, and a reference
    // would then show the destination result in both variables.
    const OzmAMatrix source = mLeaf->EvaluateGlobalTransform(kStatic, OzmNode::eSourcePivot);
    const OzmAMatrix destination = mLeaf->EvaluateGlobalTransform(kStatic, OzmNode::eDestinationPivot);
    EXPECT_FALSE(Same(source, destination));
    EXPECT_TRUE(Same(destination, Truth(mLeaf, OzmNode::eDestinationPivot)));
    // The record now holds the destination result, and asking for the source set again must not be
    // answered from it.
    EXPECT_TRUE(Same(mLeaf->EvaluateGlobalTransform(kStatic, OzmNode::eSourcePivot), source));
    EXPECT_TRUE(Same(source, Truth(mLeaf, OzmNode::eSourcePivot)));
    // Evaluating one set leaves the node's own transform record as it was.
    EXPECT_EQ(mMiddle->GetTransform().HasRPivot(), true);
    EXPECT_TRUE(Same(mLeaf->EvaluateGlobalTransform(kStatic, OzmNode::eSourcePivot), source));
}

TEST_F(AnimEvaluatorTest, CachedResultAnswersForTheLookAtFlagAsked)
{
    MakeChain(false);
    OzmNode* target = OzmNode::Create(mManager, "target");
    SetT(target, 10, 10, 0);
    // The target is not among the leaf's parents, so the cached result has to depend on it besides
    // depending on the chain.
    mLeaf->SetTarget(target);
    const OzmAMatrix plain = mLeaf->EvaluateGlobalTransform(kStatic, OzmNode::eSourcePivot, false);
    const OzmAMatrix aimed = mLeaf->EvaluateGlobalTransform(kStatic, OzmNode::eSourcePivot, true);
    EXPECT_FALSE(Same(plain, aimed));
    EXPECT_TRUE(Same(aimed, Truth(mLeaf, OzmNode::eSourcePivot, true)));
    // The X axis of the aimed node points at the target.
    OzmVector4 toTarget = OzmVector4(10, 10, 0) - aimed.GetT();
    toTarget.Normalize();
    OzmVector4 x = aimed.GetRow(0);
    x.Normalize();
    EXPECT_LT((x - toTarget).Length(), 1e-9);
    // The other direction of the switch: an aimed result in the record must not answer a request
    // without the flag.
    EXPECT_TRUE(Same(mLeaf->EvaluateGlobalTransform(kStatic, OzmNode::eSourcePivot, false), plain));

    // Moving the target moves the aim of a cached aimed result.
    mLeaf->EvaluateGlobalTransform(kStatic, OzmNode::eSourcePivot, true);
    // The call just before put the aimed result back into the record; the check ahead of it had
    // left the plain one there, and moving the target would then have tested nothing.
    SetT(target, -10, 0, 5);
    const OzmAMatrix moved = mLeaf->EvaluateGlobalTransform(kStatic, OzmNode::eSourcePivot, true);
    EXPECT_FALSE(Same(moved, aimed));
    EXPECT_TRUE(Same(moved, Truth(mLeaf, OzmNode::eSourcePivot, true)));
}

TEST_F(AnimEvaluatorTest, LookAtFallsBackWhenTheUpVectorIsParallel)
{
    struct Case
    {
        const char* name;
        OzmVector4 target;
        // Position of an up node to create, or null to aim without one.
        const OzmVector4* up;
        OzmVector4 x, y, z;
    };
    const OzmVector4 upNode(0, 0, 5);
    // The aimed node stays at the origin, so the target's position is the view direction. Straight
    // up, that direction is parallel to the Y axis used as up when there is no up node, and Y
    // falls back to (0, 0, 1), with Z = X x Y = (1, 0, 0). In the second row the up node gives Y =
    // (0, 0, 1), and Z = (1, 0, 0) x (0, 0, 1) = (0, -1, 0).
    const Case cases[] = {
        {"target straight above", OzmVector4(0, 10, 0), nullptr, OzmVector4(0, 1, 0), OzmVector4(0, 0, 1),
         OzmVector4(1, 0, 0)},
        {"up node", OzmVector4(10, 0, 0), &upNode, OzmVector4(1, 0, 0), OzmVector4(0, 0, 1), OzmVector4(0, -1, 0)},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        // New nodes for each case, so neither a cached result nor an up node is carried over from
        // the case before.
        OzmNode* node = OzmNode::Create(mManager, "aimed");
        OzmNode* target = OzmNode::Create(mManager, "target");
        SetT(target, c.target[0], c.target[1], c.target[2]);
        node->SetTarget(target);
        if (c.up)
        {
            OzmNode* up = OzmNode::Create(mManager, "up");
            SetT(up, (*c.up)[0], (*c.up)[1], (*c.up)[2]);
            node->SetTargetUp(up);
        }
        const OzmAMatrix& aimed = node->EvaluateGlobalTransform(kStatic, OzmNode::eSourcePivot, true);
        EXPECT_LT((aimed.GetRow(0) - c.x).Length(), 1e-12);
        EXPECT_LT((aimed.GetRow(1) - c.y).Length(), 1e-12);
        EXPECT_LT((aimed.GetRow(2) - c.z).Length(), 1e-12);
    }
}

// Each change made after the leaf's result was cached; the leaf's next
// result must be that of a fresh evaluation.
struct Change
{
    const char* name;
    // A plain function pointer, so the lambdas cannot capture and work through the fixture passed
    // to them.
    void (*apply)(AnimEvaluatorTest& t);
};

// clang-format off
const Change kChanges[] = {
    {"root property", [](AnimEvaluatorTest& t) { SetT(t.mRoot, 7, 8, 9); }},
    {"middle property", [](AnimEvaluatorTest& t) { SetR(t.mMiddle, 0, 90, 0); }},
    {"middle inherit type",
     [](AnimEvaluatorTest& t) { t.mMiddle->SetTransformationInheritType(OzmTransform::eInheritRrs); }},
    {"root pivot",
     [](AnimEvaluatorTest& t) { t.mRoot->SetRotationPivot(OzmNode::eSourcePivot, OzmVector4(3, 0, 0, 1)); }},
    {"root limits", [](AnimEvaluatorTest& t) {
         bool on = true;
         t.mRoot->TranslationActive.Set(&on, eOzmBool);
         // No maximum is given, only made active, so the default one alone has to change where the
         // root at (1, 0, 0) ends up.
         t.mRoot->GetTranslationLimits().SetMaxActive(true, true, true);
     }},
    {"leaf moved to the root", [](AnimEvaluatorTest& t) { t.mRoot->AddChild(t.mLeaf); }},
    {"middle loses its parent", [](AnimEvaluatorTest& t) { t.mRoot->RemoveChild(t.mMiddle); }},
};
// clang-format on

TEST_F(AnimEvaluatorTest, ChangesMakeDependentResultsStale)
{
    for (bool inScene : {false, true})
        for (const Change& change : kChanges)
        {
            SCOPED_TRACE(std::string(change.name) + (inScene ? " in a scene" : " standing alone"));
            MakeChain(inScene);
            SetR(mRoot, 0, 0, 30);
            const OzmAMatrix before = mLeaf->EvaluateGlobalTransform();
            change.apply(*this);
            // Taken before Truth runs: Truth forces the whole chain and would repair a stale
            // record before it could be seen.
            const OzmAMatrix after = mLeaf->EvaluateGlobalTransform();
            EXPECT_FALSE(Same(after, before));
            EXPECT_TRUE(Same(after, Truth(mLeaf)));
            const OzmAMatrix local = mLeaf->EvaluateLocalTransform();
            // The last argument forces the evaluation, so the cached local transform is compared
            // with a fresh one.
            EXPECT_TRUE(Same(local, mLeaf->EvaluateLocalTransform(kStatic, OzmNode::eSourcePivot, false, true)));
            // The chain is built anew for each change, so no change is tested on top of another.
            // The nodes go first and then the scene, if there is one.
            for (OzmNode* node : {mRoot, mMiddle, mLeaf}) node->Destroy();
            if (mScene) mScene->Destroy();
        }
}

TEST_F(AnimEvaluatorTest, CachedResultsAreReusedUntilSomethingTheyReadChanges)
{
    MakeChain(false);
    OzmNode* other = OzmNode::Create(mManager, "other");
    const OzmAMatrix& first = mLeaf->EvaluateGlobalTransform();
    const uint64_t leaf = Serial(mLeaf), root = Serial(mRoot);
    // The same address means the same record answered. Equal values alone would not show that,
    // which is why first is a reference here and not a copy.
    EXPECT_EQ(&mLeaf->EvaluateGlobalTransform(), &first);
    // A change elsewhere costs the leaf a check, not an evaluation.
    SetT(other, 1, 1, 1);
    mLeaf->EvaluateGlobalTransform();
    EXPECT_EQ(Serial(mLeaf), leaf);
    EXPECT_EQ(Serial(mRoot), root);
    // The middle node's change re-evaluates it and the leaf, not the root.
    SetT(mMiddle, 0, 3, 0);
    mLeaf->EvaluateGlobalTransform();
    EXPECT_NE(Serial(mLeaf), leaf);
    EXPECT_EQ(Serial(mRoot), root);
    // Forcing re-evaluates the node asked for only.
    const uint64_t leafNow = Serial(mLeaf), middleNow = Serial(mMiddle);
    // The serials were read again just above because the middle node's change had already moved
    // both. The last argument is the one that forces.
    mLeaf->EvaluateGlobalTransform(kStatic, OzmNode::eSourcePivot, false, true);
    EXPECT_NE(Serial(mLeaf), leafNow);
    EXPECT_EQ(Serial(mMiddle), middleNow);
    // Flush makes the node and what depends on it evaluate again.
    OzmAnimEvaluator* evaluator = mLeaf->GetAnimationEvaluator();
    const uint64_t leafBeforeFlush = Serial(mLeaf);
    // No property changes here, so a new serial for the leaf can come only from the flush of its
    // parent.
    evaluator->Flush(mMiddle);
    mLeaf->EvaluateGlobalTransform();
    EXPECT_NE(Serial(mLeaf), leafBeforeFlush);
}

TEST_F(AnimEvaluatorTest, EvaluatorsTakingTurnsOnANodeEachAnswerForTheirOwnRequest)
{
    // Two evaluators, pivot sets and times in turn on the same nodes, with
    // changes between: every cached answer is what a forced one gives.
    MakeChain(false);
    OzmAnimEvaluator* first = mLeaf->GetAnimationEvaluator();
    // Nothing makes this one the nodes' own evaluator, so the test calls both evaluators directly.
    OzmAnimEvaluator* second = OzmCreateClassicEvaluator(mRoot, "second");
    ASSERT_TRUE(first && second);
    // Only the destination set gets a pivot, so the two sets can give different answers for the
    // leaf.
    mMiddle->SetRotationPivot(OzmNode::eDestinationPivot, OzmVector4(0, 1, 0, 1));
    mMiddle->SetPivotState(OzmNode::eDestinationPivot, OzmNode::ePivotActive);
    const OzmTime later(OzmTime::kTicksPerSecond);
    auto check = [&](OzmAnimEvaluator* evaluator, OzmTime time, OzmNode::EPivotSet set) {
        const OzmAMatrix& answer = evaluator->GetNodeGlobalTransform(mLeaf, time, set);
        // The answer lives in this evaluator's own record.
        const OzmNodeEvaluationRecord* record = evaluator->GetEvaluationState()->FindNodeRecord(mLeaf);
        ASSERT_NE(record, nullptr);
        EXPECT_EQ(&answer, &record->mGlobalTransform);
        // Copied because answer refers to the record that the forced evaluations below overwrite.
        const OzmAMatrix cached = answer;
        // Parents before the leaf, as in Truth, but through the evaluator under test; Truth would
        // go through the nodes' own evaluator and leave the second one's records alone.
        evaluator->GetNodeGlobalTransform(mRoot, time, set, false, true);
        evaluator->GetNodeGlobalTransform(mMiddle, time, set, false, true);
        EXPECT_TRUE(Same(cached, evaluator->GetNodeGlobalTransform(mLeaf, time, set, false, true)));
    };
    for (int round = 0; round < 3; ++round)
    {
        SCOPED_TRACE(round);
        // Static time comes back after a finite one, and the first evaluator after the second, so
        // each has to answer again once something else was asked in between. That makes 3 times, 2
        // sets and 3 turns, or 18 checks a round.
        for (OzmTime time : {kStatic, later, kStatic})
            for (OzmNode::EPivotSet set : {OzmNode::eSourcePivot, OzmNode::eDestinationPivot})
                for (OzmAnimEvaluator* evaluator : {first, second, first}) check(evaluator, time, set);
        // Each change between rounds reaches both evaluators' caches.
        SetR(mRoot, 0, 0, 30 + 10 * round);
        // Only the second evaluates between the two changes. The first meets both at once in the
        // next round, so the second's catching up must not mark the root's change as seen for the
        // first.
        second->GetNodeGlobalTransform(mLeaf);
        // In round 0 both writes repeat the present values, 30 and 2; real changes start with
        // round 1, which writes 40 and 3.
        SetT(mMiddle, 0, 2 + round, 0);
    }
    // Rules out that the comparisons passed because everything was an identity matrix.
    EXPECT_FALSE(Same(first->GetNodeGlobalTransform(mLeaf), OzmAMatrix()));
    // Each kept one record per node, found again after the other's turns.
    EXPECT_EQ(first->GetEvaluationState()->GetNodeRecordCount(), 3);
    EXPECT_EQ(second->GetEvaluationState()->GetNodeRecordCount(), 3);
    // The hints name the second's records when it goes: the first finds
    // its own again, and the gone ones are never read.
    second->GetNodeGlobalTransform(mLeaf);
    // The second evaluated last, so whatever the nodes remember about where to find a record
    // refers to an evaluator that is now gone.
    second->Destroy();
    const OzmAMatrix cached = first->GetNodeGlobalTransform(mLeaf);
    EXPECT_TRUE(Same(cached, first->GetNodeGlobalTransform(mLeaf, kStatic, OzmNode::eSourcePivot, false, true)));
    EXPECT_EQ(first->GetEvaluationState()->GetNodeRecordCount(), 3);
}

TEST_F(AnimEvaluatorTest, NewTimeMarksRecordsOutOfDateAndResetDeletesThem)
{
    MakeChain(false);
    OzmAnimEvaluator* evaluator = mLeaf->GetAnimationEvaluator();
    OzmEvaluationState* state = evaluator->GetEvaluationState();
    const OzmAMatrix statics = mLeaf->EvaluateGlobalTransform();
    EXPECT_EQ(state->GetNodeRecordCount(), 3);
    OzmNodeEvaluationRecord* record = state->FindNodeRecord(mLeaf);
    ASSERT_NE(record, nullptr);
    EXPECT_TRUE(state->IsUpToDate(*record));
    // A new time makes the records stale but does not delete them, so record stays a good pointer
    // and the count stays at 3.
    state->SetTime(OzmTime(OzmTime::kTicksPerSecond));
    EXPECT_FALSE(state->IsUpToDate(*record));
    EXPECT_EQ(state->GetNodeRecordCount(), 3);
    // Without an animation stack a finite time gives the static values.
    EXPECT_TRUE(Same(mLeaf->EvaluateGlobalTransform(OzmTime(OzmTime::kTicksPerSecond)), statics));
    // The same record was filled again for the new time instead of a second one being added.
    EXPECT_EQ(state->FindNodeRecord(mLeaf), record);
    // With no animation stack there is no time span to choose from, and one second becomes 0.
    EXPECT_EQ(evaluator->ValidateTime(OzmTime(OzmTime::kTicksPerSecond)).Get(), 0);

    // Deletes the records, so the pointer taken above must not be followed from here on.
    evaluator->Reset();
    EXPECT_EQ(state->GetNodeRecordCount(), 0);
    EXPECT_EQ(state->FindNodeRecord(mLeaf), nullptr);
    EXPECT_EQ(state->GetTime().Get(), OzmTime::kInfinite);
    EXPECT_TRUE(Same(mLeaf->EvaluateGlobalTransform(), statics));
    // The next evaluation made the records anew, for the parents too and not just for the leaf.
    EXPECT_EQ(state->GetNodeRecordCount(), 3);
}

TEST_F(AnimEvaluatorTest, LocalValuesComeBackFromTheGlobalTransform)
{
    MakeChain(false);
    // Exact inverse under a parent frame without non-uniform scaling.
    const OzmDouble3 uniform(3, 3, 3);
    // Replaces the (1, 2, 3) of MakeChain, which together with the middle node's turn would shear
    // the leaf's frame and leave no exact translation, rotation and scaling to find.
    mRoot->LclScaling.Set(&uniform, eOzmDouble3);
    // The pivot and the scaling offset both shift the global position, so getting (0, 0, 3) back
    // shows that their share was taken out again.
    mLeaf->SetRotationPivot(OzmNode::eSourcePivot, OzmVector4(1, -2, 0.5, 1));
    mLeaf->SetScalingOffset(OzmNode::eSourcePivot, OzmVector4(0.25, 0, 1, 1));
    SetR(mLeaf, 20, -30, 40);
    const OzmDouble3 scaling(2, 2, 2);
    mLeaf->LclScaling.Set(&scaling, eOzmDouble3);
    OzmAnimEvaluator* evaluator = mLeaf->GetAnimationEvaluator();
    const OzmAMatrix global = mLeaf->EvaluateGlobalTransform();
    OzmVector4 t, r, s;
    evaluator->ComputeLocalTRSFromGlobal(t, r, s, mLeaf, global);
    EXPECT_EQ(t, OzmVector4(0, 0, 3));
    EXPECT_EQ(r, OzmVector4(20, -30, 40));
    EXPECT_EQ(s, OzmVector4(2, 2, 2));
}

TEST_F(AnimEvaluatorTest, PropertyValuesAreTheStaticValues)
{
    MakeChain(false);
    OzmAnimEvaluator* evaluator = OzmGetDefaultEvaluator(mManager);
    // Kept as a reference, because the checks below need the same record to show the later writes.
    OzmPropertyValue& value = evaluator->GetPropertyValue(mMiddle->LclTranslation);
    OzmDouble3 read;
    ASSERT_TRUE(value.Get(&read, eOzmDouble3));
    EXPECT_EQ(read, OzmDouble3(0, 2, 0));
    // A static value follows writes, flushed or not, in the same record.
    SetT(mMiddle, 4, 5, 6);
    // This call also brings the record up to date, so the read through value has to come after it.
    EXPECT_EQ(&evaluator->GetPropertyValue(mMiddle->LclTranslation), &value);
    ASSERT_TRUE(value.Get(&read, eOzmDouble3));
    EXPECT_EQ(read, OzmDouble3(4, 5, 6));
    SetT(mMiddle, 7, 8, 9);
    evaluator->Flush(mMiddle->LclTranslation);
    // A finite time gives the static value too, as nothing animates the property.
    ASSERT_TRUE(evaluator->GetPropertyValue(mMiddle->LclTranslation, OzmTime(5)).Get(&read, eOzmDouble3));
    EXPECT_EQ(read, OzmDouble3(7, 8, 9));
    // A property without numeric components is never evaluated.
    OzmProperty name = OzmProperty::Create(mMiddle, OzmStringDT, "Label");
    ASSERT_TRUE(name.IsValid());
    // The call is allowed for a string property as well; its record is simply never marked up to
    // date.
    evaluator->GetPropertyValue(name);
    OzmPropertyEvaluationRecord* record = evaluator->GetEvaluationState()->GetPropertyRecord(name);
    EXPECT_FALSE(evaluator->GetEvaluationState()->IsUpToDate(*record));
}
}  // namespace
