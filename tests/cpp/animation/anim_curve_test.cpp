/*
 * Checks animation curves and the key handles that carry keys in and out of them. The curve tests
 * edit a curve through its public calls, then read it back both through the public getters and as
 * raw key records of the engine curve underneath, where the flags and packed 16-bit slots show
 * what was really stored. One test hands engine curves over to a curve and follows their lifetime
 * through the reference count of a shared key record. The handle tests need no manager; the last
 * of them swaps the functions of the static key factory and puts the defaults back before it ends.
 */
#include <gtest/gtest.h>

#include <memory>

#include "animation/anim_curve.h"
#include "animation/curve/vf_curve_pools.h"
#include "cpp/scenegraph/scene_fixture.h"
#include "scenegraph/scene.h"

namespace {
using Def = OzmAnimCurveDef;

// The base is built before the members, so mManager is ready when the initializer creates the
// curve. mCurve is a plain pointer that this struct never deletes; the test that ends the curve
// early also clears it.
struct AnimCurveTest : SceneFixture
{
    AnimCurveTest() : mCurve(OzmAnimCurve::Create(mManager, "c")) {}

    // Returns the engine key by value, so the result is a snapshot: edits made to the curve
    // afterwards do not show in it.
    VFCurveKey Engine(int i) { return mCurve->GetVFCurve()->KeyGet(i); }

    OzmAnimCurve* mCurve;
};

// Out-of-range reads answer the documented defaults.
void ExpectDefaultsAt(OzmAnimCurve* curve, int i)
{
    EXPECT_EQ(curve->KeyGetTime(i).Get(), OzmTime::kInfinite);
    EXPECT_EQ(curve->KeyGetValue(i), 0.0f);
    EXPECT_EQ(curve->KeyGetInterpolation(i), Def::eInterpolationCubic);
    EXPECT_EQ(curve->KeyGetTangentMode(i), Def::eTangentAuto);
    EXPECT_EQ(curve->KeyGetConstantMode(i), Def::eConstantStandard);
    EXPECT_FALSE(curve->KeyGetBreak(i));
    const OzmAnimCurveTangentInfo info = curve->KeyGetRightDerivativeInfo(i);
    EXPECT_EQ(info.mWeight, Def::sDEFAULT_WEIGHT);
    EXPECT_EQ(info.mDerivative, 0.0f);
    OzmAnimCurveKey key = curve->KeyGet(i);
    EXPECT_EQ(key.GetTime().Get(), 0);
    // With details asked for, the default key reads 0x2100: the auto bit 0x100 plus the
    // time-independent bit 0x2000. KeyGetTangentMode above gives the plain auto mode.
    EXPECT_EQ(key.GetTangentMode(true), Def::eTangentAuto | Def::eTangentGenericTimeIndependent);
}
}  // namespace

TEST_F(AnimCurveTest, CreatedCurvesAreConcreteAndAnswerTheCurveClassId)
{
    ASSERT_NE(mCurve, nullptr);
    EXPECT_NE(dynamic_cast<OzmAnimCurveVFCurve*>(mCurve), nullptr);
    EXPECT_EQ(mCurve->GetClassId(), OzmAnimCurve::ClassId);
    EXPECT_TRUE(mCurve->Is(OzmAnimCurveBase::ClassId));
    EXPECT_STREQ(OzmAnimCurve::ClassId.GetObjectTypePrefix(), "AnimCurve::");
    EXPECT_EQ(OzmAnimCurveBase::Create(mManager, "x"), nullptr);
    // The casts choose between the manager and the scene overload; a bare nullptr would fit both
    // and not compile.
    EXPECT_EQ(OzmAnimCurve::Create(static_cast<OzmManager*>(nullptr), "x"), nullptr);
    EXPECT_EQ(OzmAnimCurve::Create(static_cast<OzmScene*>(nullptr), "x"), nullptr);

    OzmScene* scene = OzmScene::Create(mManager, "s");
    OzmAnimCurve* inScene = OzmAnimCurve::Create(scene, "in");
    ASSERT_NE(inScene, nullptr);
    // Creating the curve in a scene is enough to connect it there; no ConnectSrcObject call is
    // made.
    EXPECT_TRUE(scene->IsConnectedSrcObject(inScene));
    EXPECT_EQ(mManager->FindOzmFileClass("AnimationCurve", ""), OzmAnimCurve::ClassId);
}

TEST_F(AnimCurveTest, KeyAddWithoutKeyMakesTheDefaultKeyAndReplacesAtTheSameTime)
{
    // Starts at a value that is no valid index here, so the check below proves that KeyAdd wrote
    // the index it used.
    int last = 7;
    EXPECT_EQ(mCurve->KeyAdd(OzmTime(5), &last), 0);
    EXPECT_EQ(last, 0);
    // A second key at time 5 takes over index 0 instead of being inserted beside the first, which
    // is why the count stays 1.
    EXPECT_EQ(mCurve->KeyAdd(OzmTime(5), &last), 0);
    ASSERT_EQ(mCurve->KeyGetCount(), 1);
    const VFCurveKey key = Engine(0);
    // 0x2108 is the default tangent mode 0x2100 together with the cubic interpolation bit 0x8.
    EXPECT_EQ(key.mFlags, 0x2108u);
    // Weights are stored as 16-bit integers scaled by 9999, so the default third is held as 3333
    // and reads back as 3333 / 9999, about 0.33333.
    EXPECT_EQ(key.GetDataShort(0), 3333);
    EXPECT_EQ(key.GetDataShort(1), 3333);
    EXPECT_NEAR(mCurve->KeyGetRightTangentWeight(0), 0.3333f, 1e-4);
    EXPECT_EQ(mCurve->KeyGetValue(0), 0.0f);
    // With one key in the curve, 1 is the first index past the end and -1 the first one before the
    // start.
    ExpectDefaultsAt(mCurve, 1);
    ExpectDefaultsAt(mCurve, -1);
}

TEST_F(AnimCurveTest, KeyFindOnAnEmptyCurveLeavesTheHint)
{
    int last = 3;
    // The result is a double, and -1.0 says that there is no key to find. The hint keeps its 3
    // because no index was found to put there.
    EXPECT_EQ(mCurve->KeyFind(OzmTime(10), &last), -1.0);
    EXPECT_EQ(last, 3);
}

// The long KeySet stores weights clamped to [0.00010001, 0.99] and
// velocities unclamped, both times 9999.
TEST_F(AnimCurveTest, LongKeySetStoresWeightsAndVelocities)
{
    mCurve->KeyAdd(OzmTime(0));
    // Slopes are 0.5 to the right and -0.5 to the next left, the weights 0 and 1 both lie outside
    // the clamp range, and the velocity 2 lies above 1 to show that it is not clamped.
    mCurve->KeySet(0, OzmTime(0), 1.5f, Def::eInterpolationCubic, Def::eTangentUser, 0.5f, -0.5f, Def::eWeightedAll,
                   0.0f, 1.0f, 2.0f, 0.0f);
    const VFCurveKey key = Engine(0);
    EXPECT_EQ(key.mValue, 1.5f);
    // Weight 0 is raised to 0.00010001, which times 9999 is about 1, so a stored weight does not
    // become zero.
    EXPECT_EQ(key.GetDataShort(0), 1);
    // Weight 1 is lowered to 0.99; 0.99 * 9999 = 9899.01, stored as 9899.
    EXPECT_EQ(key.GetDataShort(1), 9899);
    // 2.0 * 9999 = 19998, which still fits a signed 16-bit slot.
    EXPECT_EQ(key.GetDataShort(2), 19998);
    // The mask keeps the tangent bits and drops the interpolation bit and the weighted bits, which
    // are compared on their own in the next check.
    EXPECT_EQ(key.mFlags & 0x7F00u, unsigned(Def::eTangentUser));
    EXPECT_EQ(key.mFlags & Def::eWeightedAll, unsigned(Def::eWeightedAll));
    EXPECT_EQ(key.GetDataFloat(0), 0.5f);
}

// At the count the key set appends one key inside new room; past it nothing
// happens; the defaults of out-of-range reads stay what they were.
TEST_F(AnimCurveTest, KeySetFormsAppendAtTheCountAndRefuseBeyond)
{
    // The curve is empty, so index 0 equals the count and the call appends instead of overwriting.
    mCurve->KeySet(0, OzmTime(10), 1.0f);
    ASSERT_EQ(mCurve->KeyGetCount(), 1);
    EXPECT_EQ(mCurve->KeyGetTime(0).Get(), 10);

    mCurve->KeySetTCB(1, OzmTime(20), 2.0f, 0.25f, 0.5f, 0.75f);
    ASSERT_EQ(mCurve->KeyGetCount(), 2);
    const VFCurveKey tcb = Engine(1);
    EXPECT_EQ(tcb.mTime, 20);
    EXPECT_EQ(tcb.mValue, 2.0f);
    // The TCB mode 0x200 plus the cubic bit 0x8. The time-independent bit 0x2000 of a default key
    // is not there.
    EXPECT_EQ(tcb.mFlags, 0x208u);
    EXPECT_EQ(tcb.GetDataFloat(0), 0.25f);
    EXPECT_EQ(tcb.GetDataFloat(2), 0.75f);

    OzmAnimCurveKey handle(OzmTime(30), 3.0f);
    EXPECT_TRUE(mCurve->KeySet(2, handle));
    EXPECT_EQ(mCurve->KeyGetCount(), 3);

    // The forms without a result drop a bad index silently; only the handle form can tell the
    // caller, by returning false.
    mCurve->KeySet(5, OzmTime(50), 5.0f);
    mCurve->KeySetTCB(-1, OzmTime(50), 5.0f);
    EXPECT_FALSE(mCurve->KeySet(5, handle));
    EXPECT_EQ(mCurve->KeyGetCount(), 3);
    ExpectDefaultsAt(mCurve, 3);

    // Appending many keys one by one crosses block boundaries.
    for (int i = 3; i < 100; ++i) mCurve->KeySet(i, OzmTime(100 + i), float(i));
    // The loop used indices 3 to 99, each equal to the count at that moment, so it appended 97
    // keys to the 3 already there. Their times run from 103 to 199 and stay in rising order after
    // key 2 at 30.
    EXPECT_EQ(mCurve->KeyGetCount(), 100);
    EXPECT_EQ(mCurve->KeyGetValue(99), 99.0f);
    ExpectDefaultsAt(mCurve, 100);
}

TEST_F(AnimCurveTest, KeysWithoutKeyDataAreRefused)
{
    // The base key type holds a time but no key data behind it, so SetTime works while the curve
    // has nothing to copy from.
    OzmAnimCurveKeyBase bare;
    bare.SetTime(OzmTime(4));
    int last = 0;
    EXPECT_EQ(mCurve->KeyAdd(OzmTime(4), bare, &last), -1);
    // Index 0 equals the count, where a key with data would be appended; the refusal therefore
    // comes from the key and not from the index.
    EXPECT_FALSE(mCurve->KeySet(0, bare));
    EXPECT_EQ(mCurve->KeyGetCount(), 0);
}

TEST_F(AnimCurveTest, KeySetWithAHandleWritesTheKeyDataTime)
{
    mCurve->KeyAdd(OzmTime(100));
    mCurve->KeyAdd(OzmTime(300));
    OzmAnimCurveKey key(OzmTime(200), 4.0f);
    // SetTime moves the time of the handle alone. The key data keeps the 200 from the constructor,
    // and the two times now differ.
    key.SetTime(OzmTime(250));
    EXPECT_EQ(key.GetTime().Get(), 250);
    EXPECT_EQ(key.GetImplementation()->GetTime().Get(), 200);
    // Key 0 moves from 100 to the data time 200, which is still before key 1 at 300, so the order
    // of the keys holds.
    EXPECT_TRUE(mCurve->KeySet(0, key));
    EXPECT_EQ(mCurve->KeyGetTime(0).Get(), 200);
    EXPECT_EQ(mCurve->KeyGetValue(0), 4.0f);

    // A handle made from a time alone keeps key data time 0, which is not
    // after key 0: refused.
    OzmAnimCurveKey timeOnly(OzmTime(250));
    EXPECT_FALSE(mCurve->KeySet(1, timeOnly));
    EXPECT_EQ(mCurve->KeyGetTime(1).Get(), 300);

    // KeyAdd takes its own time argument.
    EXPECT_EQ(mCurve->KeyAdd(OzmTime(400), key), 2);
    EXPECT_EQ(mCurve->KeyGetTime(2).Get(), 400);
}

TEST_F(AnimCurveTest, TimeIntervalNeedsTwoKeys)
{
    OzmTimeSpan span(OzmTime(-5), OzmTime(5));
    EXPECT_FALSE(mCurve->GetTimeInterval(span));
    mCurve->KeyAdd(OzmTime(10));
    EXPECT_FALSE(mCurve->GetTimeInterval(span));
    // A refused call leaves the span as the caller set it, so a caller can fill in a fallback
    // first.
    EXPECT_EQ(span.GetStart().Get(), -5);
    mCurve->KeyAdd(OzmTime(20));
    EXPECT_TRUE(mCurve->GetTimeInterval(span));
    EXPECT_EQ(span.GetStart().Get(), 10);
    EXPECT_EQ(span.GetStop().Get(), 20);
    // The base class's own form empties the span.
    EXPECT_FALSE(mCurve->OzmAnimCurveBase::GetTimeInterval(span));
    EXPECT_EQ(span.GetStop().Get(), 0);
}

TEST_F(AnimCurveTest, TangentModeAndInterpolationRules)
{
    mCurve->KeyAdd(OzmTime(0));
    mCurve->KeyAdd(OzmTime(10));
    mCurve->KeySetTangentMode(0, Def::eTangentUser);
    mCurve->KeySetTangentMode(0, Def::eTangentAuto);
    // Going to user and back to auto ends with the time-independent bit set; the flag argument
    // decides whether that detail is reported or masked off.
    EXPECT_EQ(mCurve->KeyGetTangentMode(0, true), 0x2100u);
    EXPECT_EQ(mCurve->KeyGetTangentMode(0, false), 0x100u);

    // A linear key with weights: back to cubic clears weighted and velocity
    // modes and resets the weights.
    mCurve->KeySet(1, OzmTime(10), 0.0f, Def::eInterpolationLinear, Def::eTangentUser, 0, 0, Def::eWeightedAll, 0.5f,
                   0.5f, 1.0f, 1.0f);
    mCurve->KeySetTangentMode(1, Def::eTangentAuto);
    // Unlike cubic key 0 above, this linear key reads plain 0x100 after going from user to auto.
    EXPECT_EQ(mCurve->KeyGetTangentMode(1, true), 0x100u);
    mCurve->KeySetInterpolation(1, Def::eInterpolationCubic);
    const VFCurveKey key = Engine(1);
    EXPECT_EQ(key.mFlags & (OzmUInt32(Def::eWeightedAll) | Def::eVelocityAll), 0u);
    EXPECT_EQ(key.GetDataShort(0), 3333);
    EXPECT_EQ(key.GetDataShort(2), 0);

    // Cubic to cubic changes nothing, not even the change record.
    VFCurve* engine = mCurve->GetVFCurve();
    const int changes = engine->GetChangeCount();
    mCurve->KeySetInterpolation(1, Def::eInterpolationCubic);
    EXPECT_EQ(engine->GetChangeCount(), changes);

    mCurve->KeySetBreak(0, true);
    EXPECT_TRUE(mCurve->KeyGetBreak(0));
    mCurve->KeySetInterpolation(0, Def::eInterpolationConstant);
    mCurve->KeySetConstantMode(0, Def::eConstantNext);
    EXPECT_EQ(mCurve->KeyGetConstantMode(0), Def::eConstantNext);
    EXPECT_EQ(mCurve->KeyGetInterpolation(0), Def::eInterpolationConstant);
}

// Scaling an auto key followed by a user key scales only the next-left
// slope, and never through a record another key shares.
TEST_F(AnimCurveTest, KeyMultTangentKeepsSharedRecordsApart)
{
    for (int t = 0; t < 4; ++t) mCurve->KeyAdd(OzmTime(t * 10));
    VFCurve* engine = mCurve->GetVFCurve();
    // KeyMultTangent on key 1 looks at the key after it, so key 2 is the one made user. Key 1
    // itself stays auto.
    mCurve->KeySetTangentMode(2, Def::eTangentUser);
    mCurve->KeyModifyBegin();
    mCurve->KeyModifyEnd();
    // Keys 0 and 1 carry equal records; give both a next-left slope of 2.
    for (int i = 0; i < 2; ++i) engine->KeySetDataFloat(i, 1, 2.0f);
    // Puts keys 0 and 1 on one shared record again after the separate writes. Without sharing, the
    // later check that key 0 keeps its 2.0 could not catch a write that goes through to both.
    engine->ShareEqualKeyAttrs(0, 1);

    const int changes = engine->GetChangeCount();
    // A factor of 1 returns early: no change is recorded, so whatever depends on the change count
    // is not refreshed for nothing.
    mCurve->KeyMultTangent(1, 1.0f);
    EXPECT_EQ(engine->GetChangeCount(), changes);

    mCurve->KeyMultTangent(1, 3.0f);
    // 2 * 3 = 6 in slot 1, the next-left slope. Slot 0, the right slope of the same key, is left
    // alone.
    EXPECT_EQ(engine->KeyGetDataFloat(1, 1), 6.0f);
    EXPECT_EQ(engine->KeyGetDataFloat(1, 0), 0.0f);
    EXPECT_EQ(engine->KeyGetDataFloat(0, 1), 2.0f);
    // Next key auto: nothing.
    mCurve->KeyMultTangent(0, 3.0f);
    EXPECT_EQ(engine->KeyGetDataFloat(0, 1), 2.0f);
}

TEST_F(AnimCurveTest, ExtrapolationReachesTheEngineCurve)
{
    EXPECT_EQ(mCurve->GetPreExtrapolation(), OzmAnimCurveBase::eConstant);
    EXPECT_EQ(mCurve->GetPostExtrapolationCount(), 0u);
    mCurve->SetPostExtrapolation(OzmAnimCurveBase::eRepetition);
    mCurve->SetPreExtrapolationCount(3);
    mCurve->SetPostExtrapolationCount(2);
    EXPECT_EQ(mCurve->GetVFCurve()->GetPostExtrapolation(), 2);
    EXPECT_EQ(mCurve->GetVFCurve()->GetPreExtrapolationCount(), 3);

    mCurve->KeyAdd(OzmTime(0));
    mCurve->KeySetValue(0, 0.0f);
    mCurve->KeyAdd(OzmTime(OzmTime::kTicksPerSecond));
    mCurve->KeySetValue(1, 1.0f);
    // The interpolation of a segment belongs to the key at its left, so setting key 0 makes the
    // whole second linear from 0 to 1.
    mCurve->KeySetInterpolation(0, Def::eInterpolationLinear);
    // Repeated: 1.5 s reads as 0.5 s.
    EXPECT_NEAR(mCurve->Evaluate(OzmTime(OzmTime::kTicksPerSecond * 3 / 2)), 0.5f, 1e-5);
}

TEST_F(AnimCurveTest, CopyFromWithoutKeysTakesSettingsAndDefaultValue)
{
    mCurve->KeyAdd(OzmTime(0));
    mCurve->SetValue(7.5f);
    mCurve->SetPostExtrapolation(OzmAnimCurveBase::eKeepSlope);
    OzmAnimCurve* other = OzmAnimCurve::Create(mManager, "o");
    other->KeyAdd(OzmTime(3));
    // The key that the target held at time 3 is removed as well: copying without keys leaves an
    // empty curve, not the old keys under new settings.
    other->CopyFrom(*mCurve, false);
    EXPECT_EQ(other->KeyGetCount(), 0);
    EXPECT_EQ(other->GetValue(), 7.5f);
    EXPECT_EQ(other->GetPostExtrapolation(), OzmAnimCurveBase::eKeepSlope);
    // The cast selects the general object form of CopyFrom, which brings the keys along.
    other->CopyFrom(static_cast<const OzmObject&>(*mCurve));
    EXPECT_EQ(other->KeyGetCount(), 1);
}

TEST_F(AnimCurveTest, KeyGetIsAnIndependentCopy)
{
    mCurve->KeyAdd(OzmTime(5));
    mCurve->KeySetValue(0, 2.0f);
    OzmAnimCurveKey key = mCurve->KeyGet(0);
    EXPECT_EQ(key.GetTime().Get(), 5);
    EXPECT_EQ(key.GetValue(), 2.0f);
    key.SetValue(9.0f);
    EXPECT_EQ(mCurve->KeyGetValue(0), 2.0f);
    EXPECT_TRUE(mCurve->KeySet(0, key));
    EXPECT_EQ(mCurve->KeyGetValue(0), 9.0f);
}

// The engine a curve makes itself and the ones it adopts end exactly once:
// on adoption of the next one and with the curve. Each engine shares one
// record with an outside curve, so the record's count shows which ended.
TEST_F(AnimCurveTest, OwnAndAdoptedEnginesEndOnceEach)
{
    std::unique_ptr<VFCurve> keeper(VFCurveCreate());
    VFCurveKey key;
    key.mFlags = Def::eInterpolationLinear;
    ASSERT_EQ(keeper->KeyAdd(OzmTime(0), key), 0);
    // The raw pointer stays valid to the end of the test because keeper holds its own reference to
    // the record.
    VFCurveKeyAttr* record = keeper->KeyGetRecord(0)->mAttr;
    auto* curve = static_cast<OzmAnimCurveVFCurve*>(mCurve);
    // KeyAddFrom shares the record of the source key instead of copying it: one reference from
    // keeper, one from the curve's first engine.
    ASSERT_EQ(curve->GetVFCurve()->KeyAddFrom(OzmTime(0), *keeper, 0), 0);
    EXPECT_EQ(VFCurveKeyAttrPool::GetRefCount(record), 2);

    // Refused: null and the engine it already holds.
    curve->AdoptVFCurve(nullptr);
    // Taking its own engine again would end the very object it goes on using, so the call must do
    // nothing.
    curve->AdoptVFCurve(curve->GetVFCurve());
    EXPECT_EQ(VFCurveKeyAttrPool::GetRefCount(record), 2);
    EXPECT_EQ(curve->KeyGetCount(), 1);

    for (int round = 0; round < 2; ++round)
    {
        VFCurve* engine = VFCurveCreate();
        ASSERT_EQ(engine->KeyAddFrom(OzmTime(0), *keeper, 0), 0);
        engine->SetDefaultValue(float(round + 1));
        // Ownership passes to the curve here, and the test never deletes the engine. The record
        // briefly has three holders: keeper, the old engine and the new one. Adoption ends the old
        // one and brings the count back to 2.
        curve->AdoptVFCurve(engine);
        EXPECT_EQ(curve->GetVFCurve(), engine);
        EXPECT_EQ(curve->GetValue(), float(round + 1));
        EXPECT_EQ(VFCurveKeyAttrPool::GetRefCount(record), 2) << round;
    }
    mCurve->Destroy();
    mCurve = nullptr;
    // Destroying the curve ended the last adopted engine, leaving keeper as the one holder.
    EXPECT_EQ(VFCurveKeyAttrPool::GetRefCount(record), 1);
}

// ---------------------------------------------------------------------------
// Key handles

TEST(AnimCurveKeyTest, KeyDataFollowsItsOwnRules)
{
    OzmAnimCurveKey key;
    EXPECT_EQ(key.GetTime().Get(), 0);
    EXPECT_EQ(key.GetInterpolation(), Def::eInterpolationCubic);
    EXPECT_EQ(key.GetTangentMode(true), 0x2100u);
    EXPECT_FLOAT_EQ(key.GetDataFloat(Def::eRightWeight), 3333 / 9999.0f);

    key.SetTCB(OzmTime(3), 1.0f, 0.1f, 0.2f, 0.0f);
    // The bias was 0.0 from SetTCB; the slot can be written on its own because the key is in TCB
    // mode.
    key.SetDataFloat(Def::eTCBBias, 0.5f);
    EXPECT_EQ(key.GetDataFloat(Def::eTCBBias), 0.5f);
    EXPECT_EQ(key.GetTangentMode(), Def::eTangentTCB);

    // Weight clamps, velocity does not.
    key.Set(OzmTime(3), 1.0f);
    key.SetDataFloat(Def::eNextLeftWeight, 2.0f);
    key.SetDataFloat(Def::eRightVelocity, 2.0f);
    // Both slots were given 2.0: the weight is cut to 0.99 and stored as 9899, the velocity is
    // stored as 19998 and reads back as 2.0.
    EXPECT_FLOAT_EQ(key.GetDataFloat(Def::eNextLeftWeight), 9899 / 9999.0f);
    EXPECT_FLOAT_EQ(key.GetDataFloat(Def::eRightVelocity), 19998 / 9999.0f);

    key.SetTangentWeightMode(Def::eWeightedNextLeft);
    // The second argument is a mask of the bits to write. The next-left bit set one line earlier
    // lies outside it and survives, so both together make eWeightedAll.
    key.SetTangentWeightMode(Def::eWeightedRight, Def::eWeightedRight);
    EXPECT_EQ(key.GetTangentWeightMode(), Def::eWeightedAll);

    // Linear to cubic resets weights and modes.
    key.SetInterpolation(Def::eInterpolationLinear);
    key.SetInterpolation(Def::eInterpolationCubic);
    EXPECT_EQ(key.GetTangentWeightMode(), Def::eWeightedNone);
    EXPECT_FLOAT_EQ(key.GetDataFloat(Def::eNextLeftWeight), 3333 / 9999.0f);
}

namespace {
// The counters live outside the test because the factory takes plain function pointers, which
// cannot capture locals.
int sMade = 0;
int sDeleted = 0;
OzmAnimCurveKeyInterface* CountingCreate()
{
    ++sMade;
    return OzmAnimCurveKeyFactory::CreateDefault();
}
OzmAnimCurveKeyInterface* CountingCopy(const OzmAnimCurveKeyInterface* other)
{
    ++sMade;
    return OzmAnimCurveKeyFactory::CreateCopy(other);
}
// The counting functions pass on to the defaults, so keys made by CreateDefault or CreateCopy are
// given back to the matching DeleteDefault.
void CountingDelete(OzmAnimCurveKeyInterface* key)
{
    ++sDeleted;
    OzmAnimCurveKeyFactory::DeleteDefault(key);
}
}  // namespace

TEST(AnimCurveKeyTest, HandlesGoThroughTheReplaceableFactory)
{
    OzmAnimCurveKeyFactory::SetCreate(&CountingCreate);
    OzmAnimCurveKeyFactory::SetCopy(&CountingCopy);
    OzmAnimCurveKeyFactory::SetDelete(&CountingDelete);
    sMade = sDeleted = 0;
    {
        // The inner scope ends both handles while the counting functions are still installed;
        // later, their deletion would not be counted.
        OzmAnimCurveKey a(OzmTime(1), 2.0f);
        OzmAnimCurveKey b(a);
        EXPECT_EQ(b.GetTime().Get(), 1);
        EXPECT_EQ(b.GetValue(), 2.0f);
    }
    OzmAnimCurveKeyFactory::InstallDefaults();
    // One key data object was created for a and one copied for b, and each was deleted once.
    EXPECT_EQ(sMade, 2);
    EXPECT_EQ(sDeleted, 2);
}
