/*
 * Checks the filter that re-expresses nine translation, rotation and scaling curves under another
 * set of matrices or another rotation order. The first tests compose and decompose single
 * transforms through OzmMatrixConverterModel, without curves. The curve tests fill mCurves in the
 * order T, R, S, run mFilter on them in place and compare the outcome with values recorded
 * beforehand. The node tests reach the filter through three curve nodes, where channels without a
 * curve get one for the run. Expected values have to be gathered before Apply, because it
 * overwrites the curves they come from.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "animation/anim_layer.h"
#include "animation/anim_stack.h"
#include "animation/filter/anim_curve_filter_matrix_converter.h"
#include "base/rotation_order.h"
#include "cpp/animation/anim_curve_filter_fixture.h"
#include "objects/status.h"
#include "scenegraph/anim_evaluator.h"
#include "scenegraph/node.h"

namespace {
typedef OzmAnimCurveFilterMatrixConverter Converter;
typedef OzmMatrixConverterSet Set;

OzmAMatrix Translation(double x, double y, double z)
{
    OzmAMatrix m;
    m.SetT(OzmVector4(x, y, z, 1.0));
    return m;
}

OzmAMatrix Rotation(double x, double y, double z)
{
    OzmAMatrix m;
    m.SetR(OzmVector4(x, y, z, 0.0));
    return m;
}

OzmAMatrix Scaling(double x, double y, double z)
{
    OzmAMatrix m;
    m.SetS(OzmVector4(x, y, z, 0.0));
    return m;
}

// Compare returns 0 when the matrices agree within the tolerance, so a tolerance of 0.0 asks for
// an exact match.
bool Near(const OzmAMatrix& a, const OzmAMatrix& b, double tolerance)
{
    return a.Compare(b, tolerance) == 0;
}

// ---------------------------------------------------------------------------
// Composition and decomposition under one set

struct SetCase
{
    const char* mName;
    // Pairs of slot index and matrix. Slots not listed stay at the identity, so an empty list
    // tests the plain T, R, S composition.
    std::vector<std::pair<int, OzmAMatrix>> mMatrices;
};

class MatrixConverterSetTest : public ::testing::TestWithParam<SetCase>
{};

// Whatever the destination set, the decomposed T, R, S compose back to the
// transform they came from.
TEST_P(MatrixConverterSetTest, DecompositionComposesBackToTheTransform)
{
    Set set;
    for (const auto& [index, matrix] : GetParam().mMatrices) set.Set(index, matrix);
    const OzmMatrixConverterModel model(set);
    // The last triple negates all three axes, which mirrors the transform, since the product of
    // its factors is -1. Zero is left out because a flattened axis could not be recovered by
    // decomposition.
    const OzmVector4 scalings[] = {OzmVector4(1, 1, 1), OzmVector4(2, 0.5, 3), OzmVector4(-1, -2, -0.5)};
    // The last triple puts Y at 89 degrees, close to the 90 where the X and Z turns of an Euler
    // triple become indistinguishable.
    const OzmVector4 rotations[] = {OzmVector4(0, 0, 0), OzmVector4(30, -50, 100), OzmVector4(170, 89, -20)};
    for (const OzmVector4& s : scalings)
    {
        for (const OzmVector4& r : rotations)
        {
            OzmAMatrix rotation = Rotation(r[0], r[1], r[2]);
            OzmAMatrix g;
            model.Compose(g, OzmVector4(1, -2, 4), rotation, s);
            OzmVector4 t2, s2;
            OzmAMatrix r2;
            model.Decompose(g, t2, r2, s2);
            // Only the recomposed transform is compared, not t2, r2 and s2 themselves. A mirrored
            // transform can be split into rotation and scaling with different signs, and each such
            // split is a correct answer.
            OzmAMatrix again;
            model.Compose(again, t2, r2, s2);
            EXPECT_TRUE(Near(again, g, 1e-9)) << "rotation " << r[0] << " " << r[1] << " " << r[2];
        }
    }
}

// The cases go from no matrices at all to combinations of translations, rotations and a uniform
// scaling. The closing lambda names each instance after mName, so these names must be unique and
// made of letters, digits or underscores, as GoogleTest demands.
INSTANTIATE_TEST_SUITE_P(
    Sets, MatrixConverterSetTest,
    ::testing::Values(SetCase{"AllIdentity", {}},
                      SetCase{"RotationPivot", {{Set::eRotationPivot, Translation(1, 2, 3)}}},
                      SetCase{"PivotsAndOffsets",
                              {{Set::eRotationPivot, Translation(1, 0, -2)},
                               {Set::eScalingPivot, Translation(0, 3, 1)},
                               {Set::ePostTranslate, Translation(5, 0, 0)},
                               {Set::ePreScale, Translation(0, 0, 2)}}},
                      SetCase{"PreAndPostRotation",
                              {{Set::ePreRotate, Rotation(10, 20, 30)}, {Set::ePostRotate, Rotation(-40, 0, 15)}}},
                      SetCase{"ScaleOffset",
                              {{Set::eScaleOffset, Translation(0, 1, 0)}, {Set::eInactivePre, Rotation(0, 0, 30)}}},
                      SetCase{"GlobalMatrices",
                              {{Set::ePreGlobal, Rotation(0, 90, 0) * Translation(1, 1, 1)},
                               {Set::ePreTranslate, Translation(0, -4, 0)},
                               {Set::ePostGlobal, Scaling(2, 2, 2)},
                               {Set::ePostScale, Rotation(5, 0, 0)}}}),
    [](const auto& param_info) { return std::string(param_info.param.mName); });

// Follows the flags kept beside the matrices: one per slot, and one for the whole set that storing
// an identity does not bring back.
TEST(MatrixConverterSet, IdentityFlagsFollowTheMatricesUntilReset)
{
    Set set;
    EXPECT_TRUE(set.IsAllIdentity());
    set.Set(Set::eRotationPivot, Translation(1, 0, 0));
    // Storing an identity matrix leaves the slot's flag at identity, so the flag depends on the
    // matrix stored and not on the mere call to Set.
    set.Set(Set::eScalingPivot, OzmAMatrix());
    EXPECT_FALSE(set.IsIdentity(Set::eRotationPivot));
    EXPECT_TRUE(set.IsIdentity(Set::eScalingPivot));
    // Once cleared, storing the identity again does not make it all identity.
    set.Set(Set::eRotationPivot, OzmAMatrix());
    EXPECT_FALSE(set.IsAllIdentity());
    set.Set(Set::eRotationPivot, Translation(1, 0, 0));
    // ResetFlags touches the flags alone. The slot then reports identity while Get still returns
    // the translation (1, 0, 0), so after a reset a flag no longer describes its matrix.
    set.ResetFlags();
    EXPECT_TRUE(set.IsAllIdentity());
    EXPECT_TRUE(set.IsIdentity(Set::eRotationPivot));
    EXPECT_TRUE(Near(set.Get(Set::eRotationPivot), Translation(1, 0, 0), 0.0));
    // Past the slots: nothing stored, the identity read.
    set.Set(Set::eMatrixIndexCount, Translation(9, 9, 9));
    set.Set(-1, Translation(9, 9, 9));
    EXPECT_TRUE(set.Get(Set::eMatrixIndexCount).IsIdentity());
}

// ---------------------------------------------------------------------------
// The filter over nine curves

struct MatrixConverterTest : CurveFilterFixture
{
    // Both follow-up passes are off so that tests see the raw samples. With the constant key
    // reducer on, unchanging curves would lose the keys that the tests count. A period of 0.25 s
    // gives five samples over one second.
    MatrixConverterTest()
    {
        mFilter.SetResamplingPeriod(Seconds(0.25));
        mFilter.SetApplyUnroll(false);
        mFilter.SetApplyConstantKeyReducer(false);
    }

    // Nine curves T, R, S (0, 0, 1 each), keyed at 0 and the end; one key
    // when the end is 0.
    void MakeCurves(double end = 1.0)
    {
        for (int c = 0; c < 9; ++c)
        {
            // Curves 6 to 8 are scaling and rest at 1, the others at 0, so the nine together
            // describe the identity transform until a test changes a key.
            const float base = c >= 6 ? 1.0f : 0.0f;
            mCurves[c] = end == 0.0 ? Curve({{0.0, base}}) : Curve({{0.0, base}, {end, base}});
        }
    }

    static double Value(OzmAnimCurve* curve, double seconds) { return curve->Evaluate(Seconds(seconds)); }

    // Reads one whole T, R or S vector at a time; first is 0 for translation, 3 for rotation and 6
    // for scaling.
    OzmVector4 Triple(int first, double seconds) const
    {
        return OzmVector4(Value(mCurves[first], seconds), Value(mCurves[first + 1], seconds),
                          Value(mCurves[first + 2], seconds));
    }

    Converter mFilter;
    // Order matters to the filter: translation X, Y, Z, then rotation, then scaling. The scene or
    // the manager's objects hold the curves; this array just points at them.
    OzmAnimCurve* mCurves[9] = {};
    OzmStatus mStatus;
};

// Pins down the defaults, what Reset restores and what it keeps, and that a copied filter is
// independent of the one it came from.
TEST_F(MatrixConverterTest, FreshFilterAndReset)
{
    Converter fresh;
    EXPECT_STREQ(fresh.GetName(), "FCurve Matrix Converter");
    EXPECT_EQ(fresh.GetResamplingPeriod().Get(), 0);
    EXPECT_TRUE(fresh.GetResamplingOnFrameRateMultiple() && fresh.GetApplyUnroll() &&
                fresh.GetApplyConstantKeyReducer() && fresh.GetGenerateLastKeyExactlyAtEndTime() &&
                fresh.GetResampleTranslation());
    EXPECT_FALSE(fresh.GetForceApply());

    fresh.SetSourceMatrix(Converter::eRotationPivot, Translation(1, 2, 3));
    fresh.SetResamplingPeriod(Seconds(0.5));
    fresh.SetForceApply(true);
    fresh.SetApplyUnroll(false);
    Converter copy(fresh);
    // Changing the copy before the original is reset lets the later checks show that neither one
    // writes into the other's matrices.
    copy.SetSourceMatrix(Converter::eRotationPivot, Translation(7, 0, 0));
    // Reset brings back the switches changed above, force apply to off and unroll to on, but keeps
    // the source matrix and the 0.5 s period. Callers reusing a filter must therefore replace
    // those two themselves.
    fresh.Reset();
    OzmAMatrix m;
    fresh.GetSourceMatrix(Converter::eRotationPivot, m);
    EXPECT_TRUE(Near(m, Translation(1, 2, 3), 0.0));
    fresh.GetDestMatrix(Converter::eRotationPivot, m);
    EXPECT_TRUE(m.IsIdentity());
    EXPECT_EQ(fresh.GetResamplingPeriod().Get(), Seconds(0.5).Get());
    EXPECT_FALSE(fresh.GetForceApply());
    EXPECT_TRUE(fresh.GetApplyUnroll());
    // The copy owns its own matrices.
    copy.GetSourceMatrix(Converter::eRotationPivot, m);
    EXPECT_TRUE(Near(m, Translation(7, 0, 0), 0.0));
    // An index past the slots leaves the out-matrix as it was.
    m = Translation(4, 4, 4);
    fresh.GetSourceMatrix(Converter::eMatrixIndexCount, m);
    EXPECT_TRUE(Near(m, Translation(4, 4, 4), 0.0));

    MakeCurves();
    // The conversion needs all nine curves together, so the forms taking a single curve refuse, as
    // does a null stack. The array form with a count of 9 is accepted.
    EXPECT_FALSE(fresh.Apply(mCurves[0], &mStatus));
    EXPECT_FALSE(fresh.NeedApply(mCurves[0], &mStatus));
    EXPECT_FALSE(fresh.Apply(static_cast<OzmAnimStack*>(nullptr), &mStatus));
    EXPECT_TRUE(fresh.NeedApply(mCurves, 9, &mStatus));
}

// Each refusal names its reason and leaves the curves as they were.
struct RefusalCase
{
    const char* mName;
    int mCount;
    // In seconds. A negative value is only a marker, which makes the test set a period of -5 raw
    // time units.
    double mPeriod;
    // A stop time in seconds, where 0 means that the filter's own stop time is left alone.
    double mStop;
    bool mNullCurve;
    const char* mMessage;
    // Time of the last key in seconds, passed to MakeCurves. It must not be 0 here, since the test
    // writes to the second key of a curve.
    double mEnd = 1.0;
};

class MatrixConverterRefusalTest : public MatrixConverterTest, public ::testing::WithParamInterface<RefusalCase>
{};

// Applies the filter with one bad input per case and checks the status code, the exact message and
// that the curves still hold their old keys.
TEST_P(MatrixConverterRefusalTest, FailsWithItsMessage)
{
    const RefusalCase& c = GetParam();
    MakeCurves(c.mEnd);
    // Marks the second key with 5 so that a run which had resampled or rewritten the curve would
    // show up in the checks below.
    mCurves[0]->KeySetValue(1, 5.0f);
    // Asks for a real change of rotation order, so that the failure comes from the bad input and
    // not from having nothing to convert.
    mFilter.SetDestRotateOrder(OzmEuler::eOrderZYX);
    if (c.mPeriod >= 0.0)
        mFilter.SetResamplingPeriod(Seconds(c.mPeriod));
    else
        mFilter.SetResamplingPeriod(OzmTime(-5));
    if (c.mStop != 0.0) mFilter.SetStopTime(Seconds(c.mStop));
    // Curve 4 is the one removed because the checks after Apply read curves 0 and 3, which have to
    // stay valid. The count passed is still 9, so the filter has to look at the pointers too.
    if (c.mNullCurve) mCurves[4] = nullptr;
    EXPECT_FALSE(mFilter.Apply(mCurves, c.mCount, &mStatus));
    EXPECT_EQ(mStatus.GetCode(), OzmStatus::eFailure);
    EXPECT_STREQ(mStatus.GetErrorString(), c.mMessage);
    EXPECT_EQ(mCurves[0]->KeyGetCount(), 2);
    EXPECT_FLOAT_EQ(mCurves[0]->KeyGetValue(1), 5.0f);
    EXPECT_EQ(mCurves[3]->KeyGetCount(), 2);
}

// In AboveKeyLimit the curves last 100 s, which at one tick per sample comes to 100 * 141120000,
// or about 14 billion keys. In StopBeforeStart the stop of -1 s lies before the first keys at 0.
INSTANTIATE_TEST_SUITE_P(
    Cases, MatrixConverterRefusalTest,
    ::testing::Values(RefusalCase{"EightCurves", 8, 0.25, 0, false, "9 curves required"},
                      RefusalCase{"NullCurve", 9, 0.25, 0, true, "9 curves required"},
                      RefusalCase{"PeriodZero", 9, 0.0, 0, false, "Bad time interval range"},
                      RefusalCase{"PeriodNegative", 9, -1.0, 0, false, "Bad time interval range"},
                      // One tick over a second: more keys than a curve holds.
                      RefusalCase{"AboveKeyLimit", 9, 1.0 / 141120000.0, 0, false, "Bad time interval range", 100.0},
                      RefusalCase{"StopBeforeStart", 9, 0.25, -1.0, false, "Invalid time interval definition."}),
    [](const auto& param_info) { return std::string(param_info.param.mName); });

// With no keys in any curve there is nothing to sample, so the conversion runs once on the values
// array and the curves stay empty.
TEST_F(MatrixConverterTest, KeylessCurvesConvertOnlyTheDefaults)
{
    for (int c = 0; c < 9; ++c) mCurves[c] = OzmAnimCurve::Create(mManager, "loose");
    // A period of 0 is refused for curves with keys, as the PeriodZero case shows. Here it has to
    // be accepted, since no step is ever taken with it.
    mFilter.SetResamplingPeriod(OzmTime(0));
    mFilter.SetDestRotateOrder(OzmEuler::eOrderZYX);
    double values[9] = {1, 2, 3, 30, 40, 50, 2, 2, 2};
    ASSERT_TRUE(mFilter.Apply(mCurves, values, &mStatus));
    EXPECT_EQ(mStatus.GetCode(), OzmStatus::eSuccess);
    for (int c = 0; c < 9; ++c) EXPECT_EQ(mCurves[c]->KeyGetCount(), 0);
    EXPECT_DOUBLE_EQ(values[0], 1.0);
    EXPECT_NEAR(values[6], 2.0, 1e-9);
    OzmAMatrix before, after;
    // The orientations are compared instead of the angles, because 30, 40, 50 read in XYZ order
    // needs other numbers in ZYX order to mean the same turn.
    OzmRotationOrder(OzmEuler::eOrderXYZ).V2M(before, OzmVector4(30, 40, 50));
    OzmRotationOrder(OzmEuler::eOrderZYX).V2M(after, OzmVector4(values[3], values[4], values[5]));
    EXPECT_TRUE(Near(before, after, 1e-9));
    // Guards against a run that changes nothing: the X angle itself must have moved by more than
    // one degree.
    EXPECT_GT(std::fabs(values[3] - 30.0), 1.0);
}

// Changes the rotation order from XYZ to ZYX and checks the orientation at each of the five sample
// times, as well as which curves were resampled.
TEST_F(MatrixConverterTest, NewOrderKeepsTheOrientationAtEverySample)
{
    MakeCurves();
    // Translation X keeps its two keys when translation is not resampled.
    mCurves[0]->KeySetValue(1, 4.0f);
    // The new key takes index 1 and pushes the end key to index 2, hence the index in the next
    // line. Rotation X then runs 0, 60, 120.
    AddKey(mCurves[3], Seconds(0.5), 60.0f);
    mCurves[3]->KeySetValue(2, 120.0f);
    mCurves[4]->KeySetValue(1, 45.0f);
    mCurves[5]->KeySetValue(0, -30.0f);
    // Recorded now, because Apply replaces the keys these orientations are evaluated from.
    std::vector<OzmAMatrix> expected;
    for (int i = 0; i <= 4; ++i)
    {
        OzmAMatrix m;
        OzmRotationOrder().V2M(m, Triple(3, 0.25 * i));
        expected.push_back(m);
    }
    mFilter.SetResampleTranslation(false);
    mFilter.SetDestRotateOrder(OzmEuler::eOrderZYX);
    ASSERT_TRUE(mFilter.Apply(mCurves, 9, &mStatus));
    // One second at 0.25 s per step gives 1 / 0.25 + 1 = 5 keys. Quarters are exact in binary, so
    // the times can be compared for equality.
    EXPECT_EQ(Times(mCurves[3]), (std::vector<double>{0, 0.25, 0.5, 0.75, 1.0}));
    EXPECT_EQ(Times(mCurves[6]), (std::vector<double>{0, 0.25, 0.5, 0.75, 1.0}));
    EXPECT_EQ(Times(mCurves[0]), (std::vector<double>{0, 1.0}));
    for (int i = 0; i <= 4; ++i)
    {
        OzmAMatrix m;
        OzmRotationOrder(OzmEuler::eOrderZYX).V2M(m, Triple(3, 0.25 * i));
        EXPECT_TRUE(Near(m, expected[size_t(i)], 1e-5)) << "sample " << i;
    }
}

// Folds a source rotation pivot into the translation curves, which makes translation depend on
// rotation even though its own keys were constant.
TEST_F(MatrixConverterTest, RotationPivotRewritesTranslation)
{
    MakeCurves();
    mCurves[5]->KeySetValue(1, 90.0f);
    mFilter.SetResampleTranslation(false);
    mFilter.SetSourceMatrix(Converter::eRotationPivot, Translation(1, 0, 0));
    ASSERT_TRUE(mFilter.Apply(mCurves, 9, &mStatus));
    // The test turned translation resampling off, and the filter turned it on again, since two
    // translation keys could not follow the arc that the pivot causes. The setting stays changed
    // after the run.
    EXPECT_TRUE(mFilter.GetResampleTranslation());
    // Turning a quarter about Z around (1, 0, 0) moves the origin to (1, -1, 0).
    EXPECT_NEAR(Value(mCurves[0], 1.0), 1.0, 1e-5);
    // Relative to the pivot the origin is (-1, 0, 0). A quarter turn takes it to (0, -1, 0), and
    // adding the pivot back gives (1, -1, 0).
    EXPECT_NEAR(Value(mCurves[1], 1.0), -1.0, 1e-5);
    EXPECT_NEAR(Value(mCurves[0], 0.0), 0.0, 1e-6);
    EXPECT_EQ(mCurves[0]->KeyGetCount(), 5);
    EXPECT_NEAR(Value(mCurves[5], 1.0), 90.0, 1e-4);
}

struct LastKeyCase
{
    const char* mName;
    bool mExact;
    // Time of the curves' last key in seconds, from which the filter derives its end. It does not
    // call SetStopTime.
    double mStop;
    double mLast;
};

class MatrixConverterLastKeyTest : public MatrixConverterTest, public ::testing::WithParamInterface<LastKeyCase>
{};

// Checks where the last sample falls when the length of the curves is not a whole number of
// periods, with and without an exact last key.
TEST_P(MatrixConverterLastKeyTest, LastKeyTime)
{
    const LastKeyCase& c = GetParam();
    MakeCurves(c.mStop);
    mFilter.SetGenerateLastKeyExactlyAtEndTime(c.mExact);
    // Writes key 0 because it is the only key present in the cases that end at 0, where MakeCurves
    // adds a single key per curve.
    mCurves[3]->KeySetValue(0, 10.0f);
    ASSERT_TRUE(mFilter.Apply(mCurves, 9, &mStatus));
    const std::vector<double> times = Times(mCurves[3]);
    EXPECT_NEAR(times.back(), c.mLast, 1e-9);
    // Strictly rising times rule out a doubled last key when the end coincides with a regular
    // step.
    for (size_t i = 1; i < times.size(); ++i) EXPECT_GT(times[i], times[i - 1]);
}

// With a stop of 1.1 the steps reach 1.0; the exact form then adds a key at 1.1, the other takes a
// full step to 1.25. With 1.004 the remainder is 0.004, below 2.5 % of 0.25, which is 0.00625, so
// the key at 1.0 is the last.
INSTANTIATE_TEST_SUITE_P(Cases, MatrixConverterLastKeyTest,
                         ::testing::Values(LastKeyCase{"ExactAtStop", true, 1.1, 1.1},
                                           LastKeyCase{"PeriodStepPastStop", false, 1.1, 1.25},
                                           // Within 2.5 % of a period of the stop.
                                           LastKeyCase{"StepWithinTolerance", false, 1.004, 1.0},
                                           LastKeyCase{"SingleTimeExact", true, 0.0, 0.0},
                                           LastKeyCase{"SingleTimeOnePeriodOn", false, 0.0, 0.25}),
                         [](const auto& param_info) { return std::string(param_info.param.mName); });

// Checks that new keys inherit interpolation and tangent mode from the source keys, and that user
// slopes are worked out again for each sample.
TEST_F(MatrixConverterTest, SamplesTakeTheSourceKeyKindsAndUserSlopes)
{
    MakeCurves();
    // Translation X: user tangents rising 2 per second; Y: constant keys.
    mCurves[0] = Curve({{0.0, 0.0f}, {1.0, 2.0f}}, OzmAnimCurveDef::eInterpolationCubic, OzmAnimCurveDef::eTangentUser);
    // A slope of 2 on both sides matches the rise from 0 to 2 in one second, so the cubic is a
    // straight line and the sample at 0.25 * k must be 0.5 * k.
    mCurves[0]->KeySetRightDerivative(0, 2.0f);
    mCurves[0]->KeySetLeftDerivative(1, 2.0f);
    mCurves[1] =
        Curve({{0.0, 1.0f}, {1.0, 3.0f}}, OzmAnimCurveDef::eInterpolationConstant, OzmAnimCurveDef::ETangentMode(0));
    // Source and destination sets are equal here, so the run is forced to have the curves
    // resampled regardless.
    mFilter.SetForceApply(true);
    ASSERT_TRUE(mFilter.Apply(mCurves, 9, &mStatus));
    ASSERT_EQ(mCurves[0]->KeyGetCount(), 5);
    for (int k = 0; k < 5; ++k)
    {
        EXPECT_EQ(mCurves[0]->KeyGetTangentMode(k), OzmAnimCurveDef::eTangentUser);
        EXPECT_EQ(mCurves[1]->KeyGetInterpolation(k), OzmAnimCurveDef::eInterpolationConstant);
        EXPECT_NEAR(mCurves[0]->KeyGetValue(k), 0.5 * k, 1e-6);
    }
    // Right slopes are checked on keys 0 to 3 and left slopes on keys 1 to 4, because the outer
    // sides of the end keys border no segment.
    for (int k = 0; k < 4; ++k) EXPECT_NEAR(mCurves[0]->KeyGetRightDerivative(k), 2.0, 1e-5);
    for (int k = 1; k < 5; ++k) EXPECT_NEAR(mCurves[0]->KeyGetLeftDerivative(k), 2.0, 1e-5);
    // The constant curve holds the sample from 0.5 s, which is 1. Linear interpolation between the
    // original keys would give 1 + 2 * 0.6 = 2.2.
    EXPECT_NEAR(Value(mCurves[1], 0.6), 1.0, 1e-6);
}

// Curves outside any scene convert too: nothing the filter needs lives there.
TEST_F(MatrixConverterTest, DefaultsBecomeTheFirstSampleWhenCurvesHaveKeys)
{
    for (int c = 0; c < 9; ++c)
    {
        mCurves[c] = OzmAnimCurve::Create(mManager, "loose");
        AddKey(mCurves[c], Seconds(0), c >= 6 ? 1.0f : 0.0f);
        AddKey(mCurves[c], Seconds(1), c >= 6 ? 1.0f : 0.0f);
    }
    // Translation Z starts at 3 although its entry in values is 0, which tells apart a default
    // taken from the first sample and one converted on its own.
    mCurves[2]->KeySetValue(0, 3.0f);
    mFilter.SetSourceMatrix(Converter::ePreTranslate, Translation(10, 0, 0));
    double values[9] = {0, 0, 0, 0, 0, 0, 1, 1, 1};
    ASSERT_TRUE(mFilter.Apply(mCurves, values, &mStatus));
    // Translation X is 0 at the first sample and the source matrix adds 10. Translation Z passes
    // through as 3, replacing the 0 that was handed in.
    EXPECT_NEAR(values[0], 10.0, 1e-6);
    EXPECT_NEAR(values[2], 3.0, 1e-6);
    EXPECT_NEAR(Value(mCurves[0], 0.5), 10.0, 1e-5);
}

// ---------------------------------------------------------------------------
// Three curve nodes

int sUnrollCalls = 0;
OzmAnimCurveNode* sUnrolled = nullptr;

// Stands in for the unroll pass and records its calls in globals, since the pass is a plain
// function. A test has to set the counter to 0 before it runs the filter.
void CountUnroll(OzmAnimCurveNode* node)
{
    ++sUnrollCalls;
    sUnrolled = node;
}

struct MatrixConverterNodesTest : MatrixConverterTest
{
    // T, R, S nodes; only the rotation node's X channel has a curve, keyed
    // at 0 and 1 s.
    void MakeNodes(double scalingDefault)
    {
        mNodes[0] = Node("T", nullptr, nullptr, nullptr);
        mNodes[1] = Node("R", Curve({{0.0, 0.0f}, {1.0, 90.0f}}), nullptr, nullptr);
        mNodes[2] = Node("S", nullptr, nullptr, nullptr);
        for (int c = 0; c < 3; ++c)
        {
            // Replaces the defaults of 1, 2 and 3 that Node gives its channels, so that
            // translation and rotation start at 0 and scaling at the requested value.
            mNodes[0]->SetChannelValue(c, 0.0);
            mNodes[1]->SetChannelValue(c, 0.0);
            mNodes[2]->SetChannelValue(c, scalingDefault);
        }
    }

    // Counts the curves on all nine channels, so that a test can tell whether curves made for a
    // run were left connected. The three nodes must not be null.
    int CurveCount() const
    {
        int count = 0;
        for (OzmAnimCurveNode* node : mNodes)
            for (int c = 0; c < 3; ++c) count += node->GetCurveCount(c);
        return count;
    }

    OzmAnimCurveNode* mNodes[3] = {};
};

// With equal sets the node form reports failure and undoes its own additions, though NeedApply had
// said yes.
TEST_F(MatrixConverterNodesTest, EqualSetsChangeNothingAndRemoveOnlyTheCurvesMadeForTheRun)
{
    MakeNodes(1.0);
    // The user's own keyless curve on scaling Z stays.
    OzmAnimCurve* user = OzmAnimCurve::Create(mScene, "user");
    mNodes[2]->ConnectToChannel(user, 2);
    EXPECT_TRUE(mFilter.NeedApply(mNodes, &mStatus));
    EXPECT_FALSE(mFilter.Apply(mNodes, &mStatus));
    EXPECT_STREQ(mStatus.GetErrorString(), "No key were changed by filter");
    // The two are the rotation X curve and the user's empty one. Having no keys does not mark a
    // curve as made by the filter, so clean-up must track what it created.
    EXPECT_EQ(CurveCount(), 2);
    EXPECT_EQ(mNodes[2]->GetCurve(2), user);
    EXPECT_EQ(mNodes[1]->GetCurve(0)->KeyGetCount(), 2);
}

TEST_F(MatrixConverterNodesTest, NodesWithoutThreeChannelsAreRefused)
{
    MakeNodes(1.0);
    // A fourth channel makes the scaling node unfit, because the filter expects exactly X, Y and Z
    // on each node.
    mNodes[2]->AddChannel("W", 0.0);
    mFilter.SetDestRotateOrder(OzmEuler::eOrderZYX);
    EXPECT_FALSE(mFilter.Apply(mNodes, &mStatus));
    EXPECT_STREQ(mStatus.GetErrorString(), "Not enough curves provided");
    // Only the rotation X curve is there, so the refusal left no helper curves on the other two
    // nodes.
    EXPECT_EQ(CurveCount(), 1);
    OzmAnimCurveNode* missing[3] = {mNodes[0], nullptr, mNodes[2]};
    EXPECT_FALSE(mFilter.NeedApply(missing, &mStatus));
    EXPECT_FALSE(mFilter.Apply(missing, &mStatus));
}

// Runs the node form with both follow-up passes on and scaling defaults of 0, which would
// otherwise flatten the transform.
TEST_F(MatrixConverterNodesTest, ZeroScalingDefaultConvertsAsOneAndFollowUpPassesRun)
{
    MakeNodes(0.0);
    sUnrollCalls = 0;
    // The unroll pass is shared by all converters, so the installed one is kept and put back for
    // later tests.
    const Converter::UnrollPass installed = Converter::GetUnrollPass();
    Converter::SetUnrollPass(CountUnroll);
    mFilter.SetApplyUnroll(true);
    mFilter.SetApplyConstantKeyReducer(true);
    mFilter.SetDestRotateOrder(OzmEuler::eOrderZYX);
    // The result is stored and the pass restored before ASSERT_TRUE, because a failed assertion
    // leaves the function at once and would leave CountUnroll installed.
    const bool done = mFilter.Apply(mNodes, &mStatus);
    Converter::SetUnrollPass(installed);
    ASSERT_TRUE(done);
    EXPECT_EQ(sUnrollCalls, 1);
    EXPECT_EQ(sUnrolled, mNodes[1]);
    for (int c = 0; c < 3; ++c) EXPECT_NEAR(mNodes[2]->GetChannelValue(c, -1.0), 1.0, 1e-9);
    // The constant reducer left the constant channels without keys, and the
    // curves made for them went again; rotation X still turns.
    EXPECT_EQ(CurveCount(), 1);
    // With Y and Z at 0 the rotation order makes no difference to the angle, so halfway between 0
    // and 90 must still read 45.
    EXPECT_NEAR(mNodes[1]->GetCurve(0)->Evaluate(Seconds(0.5)), 45.0, 1e-3);
}

// The node's global transform stays the same at the sample times when its
// pivots, offsets and pre-rotation are folded into its animation.
TEST_F(MatrixConverterNodesTest, GlobalTransformSurvivesAPivotConversion)
{
    OzmNode* node = OzmNode::Create(mScene, "n");
    // The node hangs below the root and the stack is connected to the scene, so that the evaluator
    // can compute a global transform from this animation.
    mScene->GetRootNode()->AddChild(node);
    OzmAnimStack* stack = OzmAnimStack::Create(mScene, "take");
    mScene->ConnectSrcObject(stack);
    OzmAnimLayer* layer = OzmAnimLayer::Create(mScene, "base");
    stack->AddMember(layer);
    OzmProperty* properties[3] = {&node->LclTranslation, &node->LclRotation, &node->LclScaling};
    // Start and end values in the order T, R, S, indexed by 3 * n + c. Row 5 is thus rotation Z,
    // running from 10 to 100.
    const float ends[9][2] = {{0, 2}, {1, 1}, {0, -1}, {0, 80}, {20, -30}, {10, 100}, {1, 2}, {1, 1}, {1, 0.5f}};
    for (int n = 0; n < 3; ++n)
    {
        mNodes[n] = layer->CreateCurveNode(*properties[n]);
        for (int c = 0; c < 3; ++c)
        {
            OzmAnimCurve* curve = mNodes[n]->CreateCurve(mNodes[n]->GetName(), c);
            AddKey(curve, Seconds(0), ends[3 * n + c][0]);
            AddKey(curve, Seconds(1), ends[3 * n + c][1]);
        }
    }
    node->SetRotationActive(true);
    const OzmVector4 offset(0.5, 0, 1, 1), pivot(1, 2, 0, 1), pre(30, 0, 45, 0), scalingPivot(0, -1, 2, 1);
    node->SetRotationOffset(OzmNode::eSourcePivot, offset);
    node->SetRotationPivot(OzmNode::eSourcePivot, pivot);
    node->SetPreRotation(OzmNode::eSourcePivot, pre);
    node->SetScalingPivot(OzmNode::eSourcePivot, scalingPivot);

    OzmAnimEvaluator* evaluator = mScene->GetAnimationEvaluator();
    // Holds copies of the matrices, as the evaluator is reset and asked for the same times again
    // further down.
    std::vector<OzmAMatrix> before;
    for (int i = 0; i <= 4; ++i) before.push_back(evaluator->GetNodeGlobalTransform(node, Seconds(0.25 * i)));

    // Each source matrix repeats one setting of the node, with the rotation offset going to
    // ePostTranslate. The destination set stays at the identity, so all four settings have to end
    // up in the keys.
    mFilter.SetSourceMatrix(Converter::ePostTranslate, Translation(offset[0], offset[1], offset[2]));
    mFilter.SetSourceMatrix(Converter::eRotationPivot, Translation(pivot[0], pivot[1], pivot[2]));
    mFilter.SetSourceMatrix(Converter::ePreRotate, Rotation(pre[0], pre[1], pre[2]));
    mFilter.SetSourceMatrix(Converter::eScalingPivot, Translation(scalingPivot[0], scalingPivot[1], scalingPivot[2]));
    ASSERT_TRUE(mFilter.Apply(mNodes, &mStatus)) << mStatus.GetErrorString();

    // The settings now live in the animation, so they are cleared on the node. Left in place, they
    // would be applied twice.
    const OzmVector4 zero(0, 0, 0, 1);
    node->SetRotationOffset(OzmNode::eSourcePivot, zero);
    node->SetRotationPivot(OzmNode::eSourcePivot, zero);
    node->SetPreRotation(OzmNode::eSourcePivot, OzmVector4(0, 0, 0, 0));
    node->SetScalingPivot(OzmNode::eSourcePivot, zero);
    evaluator->Reset();
    for (int i = 0; i <= 4; ++i)
    {
        const OzmAMatrix& after = evaluator->GetNodeGlobalTransform(node, Seconds(0.25 * i));
        EXPECT_TRUE(Near(after, before[size_t(i)], 1e-4)) << "sample " << i;
    }
    // Makes sure that the node moves at all: its pose at 1 s must differ from that at 0.25 s,
    // otherwise matching samples would prove nothing.
    EXPECT_FALSE(Near(before[4], evaluator->GetNodeGlobalTransform(node, Seconds(0.25)), 1e-2));
}
// A rotation node that interpolates as quaternions is sampled through its own
// evaluation, not channel by channel.
TEST_F(MatrixConverterNodesTest, QuaternionRotationNodeIsSampledAsItEvaluates)
{
    OzmNode* node = OzmNode::Create(mScene, "n");
    mNodes[0] = Node("T", nullptr, nullptr, nullptr);
    mNodes[1] = OzmAnimCurveNode::CreateTypedCurveNode(node->LclRotation, mScene);
    mNodes[2] = Node("S", nullptr, nullptr, nullptr);
    // X and Y both turn from 0 to 90 while Z has no curve. Two axes moving together are what make
    // quaternion and per-channel interpolation differ.
    mNodes[1]->ConnectToChannel(Curve({{0.0, 0.0f}, {1.0, 90.0f}}), 0);
    mNodes[1]->ConnectToChannel(Curve({{0.0, 0.0f}, {1.0, 90.0f}}), 1);
    ASSERT_TRUE(mNodes[1]->SetQuaternionInterpolate(1));
    std::vector<OzmAMatrix> expected;
    for (int i = 0; i <= 4; ++i)
    {
        double r[3] = {};
        mNodes[1]->EvaluateChannels(r, Seconds(0.25 * i));
        OzmAMatrix m;
        OzmRotationOrder().V2M(m, OzmVector4(r[0], r[1], r[2]));
        expected.push_back(m);
    }
    // Channel by channel the middle would be (45, 45, 0): another orientation.
    OzmAMatrix channelwise;
    OzmRotationOrder().V2M(channelwise, OzmVector4(45, 45, 0));
    // A precondition of the test: if both ways agreed at 0.5 s, the checks below could not tell
    // which one the filter had used.
    ASSERT_FALSE(Near(channelwise, expected[2], 1e-3));

    // The source keys are read in their own order while the result is in
    // the new one.
    mFilter.SetDestRotateOrder(OzmEuler::eOrderZYX);
    ASSERT_TRUE(mFilter.Apply(mNodes, &mStatus)) << mStatus.GetErrorString();
    for (int i = 0; i <= 4; ++i)
    {
        OzmVector4 r;
        // Reads the curves directly at the sample times, where keys lie, and so avoids the node's
        // own quaternion evaluation. Z has a curve by now, made by the filter and kept because it
        // carries keys.
        for (int c = 0; c < 3; ++c) r[c] = mNodes[1]->GetCurve(c)->Evaluate(Seconds(0.25 * i));
        OzmAMatrix m;
        OzmRotationOrder(OzmEuler::eOrderZYX).V2M(m, r);
        EXPECT_TRUE(Near(m, expected[size_t(i)], 1e-5)) << "sample " << i;
    }
}
}  // namespace
