// Keyed curves stored in and read from native files: both key layouts, both
// physical forms, and the corrupt inputs that must not harm the reader.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "../animation/vf_curve_fixture.h"
#include "animation/curve/vf_curve.h"
#include "animation/curve/vf_curve_pools.h"
#include "fileio/native/codec/io_anim_fields.h"
#include "fileio/native/records/curve_storage.h"
#include "fileio/read/byte_cursor.h"
#include "ozm_io_test_util.h"

using namespace ozmio_test;

namespace {

using Def = OzmAnimCurveDef;

// Stores curves and curve-node trees through OzmIOAnimFields into a file in memory and reads them
// back, and also feeds in hand-written text and hand-built binary lists, sound and damaged.
// WriteFile produces the bytes of a file, TextFile puts a header before literal text, and Opened
// opens either for Retrieve. The CurveIO fixture prepares the attribute pools and the storage
// before a test touches a curve. Damage shows in two places that the tests check together: the
// status text, and the keys that remain with the reference counts of their shared attribute
// records.
std::string WriteFile(bool binary, const std::function<void(OzmAnimFieldIO&)>& body)
{
    OzmStatus status;
    MemoryStream stream;
    {
        // Status and stream are declared outside this block, so they outlive the codec that refers
        // to them and can be read after it is gone.
        OzmIO io(OzmIO::BinaryLarge, status);
        // The codec is put in version-7 mode before the project is created; Opened keeps the same
        // order before it opens one.
        io.SetVersion7Mode(true);
        OzmIOFileHeaderInfo info;
        info.mFileVersion = 7700;
        EXPECT_TRUE(io.CreateProjectOnStream(&stream, nullptr, nullptr, binary, false, &info));
        OzmIOAnimFields fields(io, status);
        // The body sees the OzmAnimFieldIO interface, which is what a curve's Store takes. A body
        // that needs the codec itself gets it back through OzmIOAnimFields::Of.
        body(fields);
        io.CloseProject();
    }
    EXPECT_FALSE(status.Error()) << status.GetErrorString();
    return stream.data;
}

// Member order matters: members are built in the order they are declared, io takes status, and
// fields takes both io and status. A failure to open is kept in ok, because a GoogleTest ASSERT
// cannot be used in a constructor; the test has to look at it.
struct Opened
{
    explicit Opened(const std::string& data) : stream(data), io(OzmIO::BinaryLarge, status), fields(io, status)
    {
        io.SetVersion7Mode(true);
        ok = io.OpenProjectOnStream(&stream, nullptr, nullptr);
    }
    OzmStatus status;
    MemoryStream stream;
    OzmIO io;
    OzmIOAnimFields fields;
    bool ok = false;
};

std::string TextFile(const std::string& body)
{
    // The comment line carries version 7.7.0, in step with the 7700 that WriteFile stores. The
    // fields of the body stand at the top level, where Retrieve looks for them.
    return "; OZM 7.7.0 project file\n\n" + body;
}

// Writes a binary key list of count keys from values, then retrieves it
// twice: curves[0] parsed in place, curves[1] through the codec (a trailing
// value keeps the list from being parsed in place); each report beside it.
void RetrieveKeyListBothWays(int version, int count, const std::vector<std::function<void(OzmIO&)>>& values,
                             const std::string& name, VFCurve (&curves)[2], std::string (&reports)[2])
{
    // Pass 0 writes the bare list and pass 1 adds the string behind it. A failed ASSERT leaves
    // this function alone, so callers wrap the call in ASSERT_NO_FATAL_FAILURE to stop as well.
    for (int viaCodec = 0; viaCodec < 2; ++viaCodec)
    {
        std::string file = WriteFile(true, [&](OzmAnimFieldIO& fields) {
            OzmIO& f = OzmIOAnimFields::Of(fields).IO();
            // A curve without a Default field is not retrieved at all, so the field is written
            // even though its value plays no part here.
            f.WriteFieldDouble("Default", 0.0);
            f.WriteFieldInt("KeyVer", version);
            // The count comes from the caller and may disagree with the values, which lets a case
            // store a list that is too short or too long for it.
            f.WriteFieldInt("KeyCount", count);
            f.BeginFieldWrite("Key");
            for (const auto& value : values) value(f);
            if (viaCodec) f.WriteValueString("end");
            f.EndFieldWrite();
        });
        Opened in(file);
        ASSERT_TRUE(in.ok) << name;
        ASSERT_TRUE(curves[viaCodec].Retrieve(in.fields, false, false)) << name;
        reports[viaCodec] = in.status.GetErrorString();
    }
}

// The text after the header lines and the header extension.
std::string Body(const std::string& file)
{
    // The first closing brace alone on a line ends the header extension; the three characters
    // skipped are newline, brace and newline. If there is none, the whole text is returned.
    size_t at = file.find("\n}\n");
    return at == std::string::npos ? file : file.substr(at + 3);
}

class CurveIO : public ::testing::Test
{
protected:
    // As the first manager's start-up does.
    void SetUp() override
    {
        // These tests make no manager, so the pools and the storage have to be set up here before
        // a curve is stored or read.
        VFCurvePoolsInit();
        OzmInstallNativeCurveStorage();
    }
};

// A curve with one key of every interpolation and tangent kind, the eight
// keys repeated every 8 s as often as asked.
void FillMixedCurve(VFCurve& curve, int repeats = 1)
{
    for (int r = 0; r < repeats; ++r)
    {
        // Repeat r has its keys at 8r to 8r + 7, so times keep increasing from one repeat to the
        // next; r = 2 gives 16 to 23.
        const double t = 8.0 * r;
        curve.KeyAdd(Sec(t), MakeKey(t, 1.0f, OzmUInt32(Def::eInterpolationConstant) | Def::eConstantNext));
        curve.KeyAdd(Sec(t + 1), MakeKey(t + 1, 2.0f, Def::eInterpolationLinear));
        VFCurveKey user = MakeKey(t + 2, 0.5f, kCubicUser | Def::eWeightedRight | Def::eWeightedNextLeft, 1.5f, -2.0f);
        // Two different weights, so that exchanging them on reading would be noticed.
        user.SetDataShort(0, 5000);
        user.SetDataShort(1, 2000);
        curve.KeyAdd(Sec(t + 2), user);
        curve.KeyAdd(Sec(t + 3), MakeKey(t + 3, 3.0f, kCubicBreak, 0.25f, 4.0f));
        VFCurveKey tcb = MakeKey(t + 4, -1.0f, kCubic | Def::eTangentTCB, 0.5f, 0.25f);
        // A TCB key has a third float. The word after it is set to zero by hand, so its content is
        // known.
        tcb.SetDataFloat(2, -0.5f);
        tcb.mData[3] = 0;
        curve.KeyAdd(Sec(t + 4), tcb);
        curve.KeyAdd(Sec(t + 5), MakeKey(t + 5, 2.0f, kCubicAuto | Def::eTangentGenericClamp, 0.0f, 0.0f));
        curve.KeyAdd(Sec(t + 6), MakeKey(t + 6, 4.0f, kCubic | Def::eTangentAutoBreak, 0.5f, -0.5f));
        // Same flags as the key at t + 5 but slopes that are not zero, so clamped auto keys are
        // covered with both.
        curve.KeyAdd(Sec(t + 7), MakeKey(t + 7, 1.0f, kCubicAuto | Def::eTangentGenericClamp, 0.5f, -0.5f));
    }
    curve.SetDefaultValue(7.5f);
    // The two sides get different modes and counts, so a reader that exchanged before and after
    // would be caught.
    curve.SetPreExtrapolation(VFCurve::eRepetition);
    curve.SetPreExtrapolationCount(2);
    curve.SetPostExtrapolation(VFCurve::eKeepSlope);
    curve.SetPostExtrapolationCount(1);
    curve.SetColor(0.25f, 0.5f, 0.75f);
}

struct RoundTripCase
{
    const char* name;
    bool binary;
    int version;
    // With 500 repeats the curve has 4,000 keys.
    int repeats = 1;  // of the eight mixed keys
};

class CurveRoundTrip : public CurveIO, public ::testing::WithParamInterface<RoundTripCase>
{};

TEST_P(CurveRoundTrip, KeysExtrapolationAndColourSurvive)
{
    const RoundTripCase& c = GetParam();
    VFCurve curve;
    FillMixedCurve(curve, c.repeats);
    std::string file = WriteFile(c.binary, [&](OzmAnimFieldIO& f) { curve.Store(f, false, true, c.version); });

    Opened in(file);
    ASSERT_TRUE(in.ok) << in.status.GetErrorString();
    VFCurve back;
    ASSERT_TRUE(back.Retrieve(in.fields, false, true));
    EXPECT_FALSE(in.status.Error()) << in.status.GetErrorString();
    // Asserted before the loop, which uses the same index for both curves.
    ASSERT_EQ(back.KeyGetCount(), curve.KeyGetCount());
    for (int i = 0; i < curve.KeyGetCount(); ++i)
    {
        VFCurveKey a = curve.KeyGet(i), b = back.KeyGet(i);
        EXPECT_EQ(a.mTime, b.mTime) << i;
        EXPECT_EQ(a.mValue, b.mValue) << i;
        EXPECT_EQ(a.mFlags, b.mFlags) << i;
        // Floats may differ by a few units in the last place, while time, value and flags have to
        // match exactly.
        for (int w = 0; w < 2; ++w) EXPECT_FLOAT_EQ(a.GetDataFloat(w), b.GetDataFloat(w)) << i << " word " << w;
        // Masking with 0x0F00 isolates the tangent mode. TCB is tested first because its third
        // number is a float; the other branch compares a weight held as a short integer, which may
        // come back off by one.
        if ((a.mFlags & 0x0F00) == Def::eTangentTCB)
        {
            EXPECT_FLOAT_EQ(a.GetDataFloat(2), b.GetDataFloat(2)) << i;
        }
        else if (a.mFlags & Def::eWeightedAll)
        {
            EXPECT_NEAR(a.GetDataShort(0), b.GetDataShort(0), 1) << i;
        }
    }
    // For the cases with eight keys at 0 to 7 s, samples from -1 to just under 9 reach into the
    // extrapolated ranges on both sides. With 500 repeats the upper samples fall between keys
    // instead.
    for (double t = -1.0; t < 9.0; t += 0.37) EXPECT_NEAR(curve.Evaluate(Sec(t)), back.Evaluate(Sec(t)), 1e-3) << t;
    // GetValue answers with the default value even though the curve has keys.
    EXPECT_EQ(back.GetValue(), 7.5f);
    EXPECT_EQ(back.GetPreExtrapolation(), VFCurve::eRepetition);
    EXPECT_EQ(back.GetPreExtrapolationCount(), 2);
    EXPECT_EQ(back.GetPostExtrapolation(), VFCurve::eKeepSlope);
    EXPECT_EQ(back.GetColor()[2], 0.75f);
}

// The 4006 list appears here in text alone; its binary form is covered by the tests on neighbours,
// sharing and raw bytes further down.
INSTANTIATE_TEST_SUITE_P(
    Forms, CurveRoundTrip,
    // A long binary key list goes out in several pieces.
    ::testing::Values(RoundTripCase{"BinaryList4005", true, 4005}, RoundTripCase{"AsciiList4005", false, 4005},
                      RoundTripCase{"BinaryList4005Long", true, 4005, 500}, RoundTripCase{"AsciiList4006", false, 4006},
                      RoundTripCase{"BinaryArrays4007", true, 4007}, RoundTripCase{"AsciiArrays4007", false, 4007},
                      RoundTripCase{"BinaryArrays4009", true, 4009}, RoundTripCase{"AsciiArrays4009", false, 4009}),
    [](const ::testing::TestParamInfo<RoundTripCase>& p) { return p.param.name; });

// Neighbouring keys of one kind whose tangents, weights or clamp differ:
// a binary key list must not give a key its neighbour's tangent values.
TEST_F(CurveIO, BinaryListNeighboursOfOneKindKeepTheirOwnTangents)
{
    VFCurve curve;
    // heavy and light agree in flags and slopes; the right weight, 5000 against 2000, is what
    // tells their attributes apart.
    VFCurveKey heavy = MakeKey(0, 0.0f, kCubicUser | Def::eWeightedRight, 1.5f, -2.0f);
    heavy.SetDataShort(0, 5000);
    VFCurveKey light = MakeKey(1, 1.0f, kCubicUser | Def::eWeightedRight, 1.5f, -2.0f);
    light.SetDataShort(0, 2000);
    curve.KeyAdd(Sec(0), heavy);
    curve.KeyAdd(Sec(1), light);
    // This key and the next have the same flags and no weights, so the slopes alone separate them.
    curve.KeyAdd(Sec(2), MakeKey(2, 2.0f, kCubicUser, 0.25f, 3.0f));
    curve.KeyAdd(Sec(3), MakeKey(3, 3.0f, kCubicUser, -1.0f, 0.5f));
    // Three clamped keys follow whose slopes go from zero to other values and back, then one with
    // zero slopes and no clamp flag.
    const OzmUInt32 clamped = kCubicAuto | Def::eTangentGenericClamp;
    curve.KeyAdd(Sec(4), MakeKey(4, 4.0f, clamped, 0.0f, 0.0f));
    curve.KeyAdd(Sec(5), MakeKey(5, 5.0f, clamped, 0.5f, -0.5f));
    curve.KeyAdd(Sec(6), MakeKey(6, 6.0f, clamped, 0.0f, 0.0f));
    curve.KeyAdd(Sec(7), MakeKey(7, 7.0f, kCubicAuto, 0.0f, 0.0f));
    for (int version : {4005, 4006})
    {
        std::string file = WriteFile(true, [&](OzmAnimFieldIO& f) { curve.Store(f, false, true, version); });
        Opened in(file);
        ASSERT_TRUE(in.ok) << in.status.GetErrorString();
        VFCurve back;
        ASSERT_TRUE(back.Retrieve(in.fields, false, true));
        ASSERT_EQ(back.KeyGetCount(), curve.KeyGetCount()) << version;
        for (int i = 0; i < curve.KeyGetCount(); ++i)
        {
            VFCurveKey a = curve.KeyGet(i), b = back.KeyGet(i);
            EXPECT_EQ(a.GetDataFloat(0), b.GetDataFloat(0)) << version << " key " << i;
            EXPECT_EQ(a.GetDataFloat(1), b.GetDataFloat(1)) << version << " key " << i;
            if (a.mFlags & Def::eWeightedRight)
            {
                // The tolerance of 1 allows for rounding and still separates 5000 from 2000.
                EXPECT_NEAR(a.GetDataShort(0), b.GetDataShort(0), 1) << version << " key " << i;
            }
        }
    }
}

TEST_F(CurveIO, KeylessCurveWritesItsDefaultOnlyAndReadsBack)
{
    VFCurve curve;
    curve.SetDefaultValue(2.5f);
    // Set so the test can show that extrapolation is left out of the file when there are no keys.
    curve.SetPostExtrapolation(VFCurve::eRepetition);
    std::string file = WriteFile(false, [&](OzmAnimFieldIO& f) { curve.Store(f, false, false, 4009); });
    std::string body = Body(file);
    EXPECT_NE(body.find("Default: 2.5"), std::string::npos) << body;
    EXPECT_EQ(body.find("KeyVer"), std::string::npos) << body;
    EXPECT_EQ(body.find("Extrapolation"), std::string::npos) << body;

    Opened in(file);
    VFCurve back;
    // The receiving curve starts with a key, which reading a keyless curve has to remove.
    FillCurve(back, {{0, 1.0f}}, kCubicAuto);
    ASSERT_TRUE(back.Retrieve(in.fields, false, false));
    EXPECT_EQ(back.KeyGetCount(), 0);
    EXPECT_EQ(back.GetValue(), 2.5f);

    // No "Default": nothing is stored there and the curve is untouched.
    Opened empty(TextFile("Other: 1\n"));
    EXPECT_FALSE(back.Retrieve(empty.fields, false, false));
    // Handing in an existing curve does not change the answer: with nothing to read the result is
    // null and not that curve.
    EXPECT_EQ(VFCurve::RetrieveOrCreate(empty.fields, &back, false, false), nullptr);
    EXPECT_EQ(back.GetValue(), 2.5f);
}

TEST_F(CurveIO, ExtrapolationCharacters)
{
    struct Case
    {
        int mode, count, version;
        const char* text;  // null: not written
    };
    // A constant mode with count 0 is left out of the file, while a count of 3 is enough to have
    // it written. Cumulative repetition shares the letter C with the constant mode at version 4007
    // and has its own letter A at 4009.
    const Case cases[] = {
        {VFCurve::eConstant, 0, 4009, nullptr},
        {VFCurve::eConstant, 3, 4009, "Type: C"},
        {VFCurve::eCumulativeRepetition, 0, 4007, "Type: C"},
        {VFCurve::eCumulativeRepetition, 0, 4009, "Type: A"},
        {VFCurve::eMirrorRepetition, 1, 4005, "Type: M"},
    };
    for (const Case& c : cases)
    {
        VFCurve curve;
        FillCurve(curve, {{0, 1.0f}, {1, 2.0f}}, kCubicAuto);
        curve.SetPostExtrapolation(c.mode);
        curve.SetPostExtrapolationCount(c.count);
        std::string body = Body(WriteFile(false, [&](OzmAnimFieldIO& f) { curve.Store(f, false, false, c.version); }));
        if (!c.text)
        {
            EXPECT_EQ(body.find("Post-Extrapolation"), std::string::npos) << body;
        }
        else
        {
            EXPECT_NE(body.find(c.text), std::string::npos) << c.mode << " at " << c.version << "\n" << body;
        }
    }

    // One sound key, so the extrapolation blocks are the only odd part. X is no known type and
    // gives mode 0, yet its repetition count 4 is kept; the block without a Repetition reads as
    // count 0. Neither is reported as an error.
    Opened in(TextFile("Default: 0\nKeyVer: 4009\nKeyTime: *1 {\n\ta: 0\n}\nKeyValueFloat: *1 {\n\ta: 1\n}\n"
                       "KeyAttrFlags: *1 {\n\ta: 264\n}\nKeyAttrDataFloat: *4 {\n\ta: 0,0,0,0\n}\n"
                       "KeyAttrRefCount: *1 {\n\ta: 1\n}\n"
                       "Pre-Extrapolation:  {\n\tType: \"X\"\n\tRepetition: 4\n}\n"
                       "Post-Extrapolation:  {\n\tType: \"A\"\n}\n"));
    VFCurve back;
    // Preset to repetition, so finding mode 0 afterwards proves that Retrieve wrote it.
    back.SetPreExtrapolation(VFCurve::eRepetition);
    ASSERT_TRUE(back.Retrieve(in.fields, false, false));
    EXPECT_EQ(back.GetPreExtrapolation(), 0);
    EXPECT_EQ(back.GetPreExtrapolationCount(), 4);
    EXPECT_EQ(back.GetPostExtrapolation(), VFCurve::eCumulativeRepetition);
    EXPECT_EQ(back.GetPostExtrapolationCount(), 0);
    EXPECT_FALSE(in.status.Error());
}

TEST_F(CurveIO, SharedAttributesStoreOneRunAndShareAgain)
{
    VFCurve curve;
    FillCurve(curve, {{0, 1.0f}, {1, 2.0f}, {2, 0.0f}}, kCubicUser);
    // The bounds are key indices and both are included, so 0 and 2 cover the three keys.
    curve.ShareEqualKeyAttrs(0, 2);
    ASSERT_EQ(curve.KeyGetRecord(0)->mAttr, curve.KeyGetRecord(1)->mAttr);
    std::string file = WriteFile(false, [&](OzmAnimFieldIO& f) { curve.Store(f, false, false, 4009); });
    std::string body = Body(file);
    // Three keys on one record make one run, so the array has a single entry, 3.
    EXPECT_NE(body.find("KeyAttrRefCount: *1 {\n\ta: 3\n"), std::string::npos) << body;

    Opened in(file);
    VFCurve back;
    ASSERT_TRUE(back.Retrieve(in.fields, false, false));
    ASSERT_EQ(back.KeyGetCount(), 3);
    EXPECT_EQ(back.KeyGetRecord(0)->mAttr, back.KeyGetRecord(2)->mAttr);
    // A count of exactly 3 rules out references left behind by reading as well as keys with copies
    // of their own.
    EXPECT_EQ(VFCurveKeyAttrPool::GetRefCount(back.KeyGetRecord(0)->mAttr), 3);
}

// Keys read from a key list share their attributes as sharing equal
// neighbours afterwards would leave them: neighbours of one kind hold one
// attribute.
TEST_F(CurveIO, KeyListNeighboursShareAsSharingWouldLeaveThem)
{
    VFCurve curve;
    for (int k = 0; k < 150; ++k)
    {
        // Runs of three user keys, auto keys (the default) and clamped auto keys.
        const OzmUInt32 kinds[] = {kCubicUser, kCubicAuto, kCubicAuto | Def::eTangentGenericClamp};
        // k / 3 numbers the runs and the remainder picks the kind: key 4 is in run 1 and plain
        // auto, key 9 is in run 3 and a user key again.
        const OzmUInt32 flags = kinds[(k / 3) % 3];
        curve.KeyAdd(Sec(k), MakeKey(k, float(k % 7), flags, flags == kCubicUser ? 0.5f : 0.0f));
    }
    for (const bool binary : {true, false})
        for (const int version : {4005, 4006})
        {
            SCOPED_TRACE(std::string(binary ? "binary " : "text ") + std::to_string(version));
            std::string file = WriteFile(binary, [&](OzmAnimFieldIO& f) { curve.Store(f, false, false, version); });
            Opened in(file);
            VFCurve back;
            ASSERT_TRUE(back.Retrieve(in.fields, false, false));
            ASSERT_EQ(back.KeyGetCount(), 150);
            std::vector<const VFCurveKeyAttr*> read;
            for (int k = 0; k < 150; ++k) read.push_back(back.KeyGetRecord(k)->mAttr);
            // Keys 0 to 2 are the first run and keys 3 to 5 the second, so sharing has to be in
            // place before it is asked for below.
            EXPECT_EQ(read[0], read[2]);
            EXPECT_EQ(read[3], read[5]);
            // Sharing again must change nothing, so the addresses recorded above have to be the
            // ones still in use. The recorded pointers are compared and not followed.
            back.ShareEqualKeyAttrs(0, 149);
            for (int k = 0; k < 150; ++k) EXPECT_EQ(back.KeyGetRecord(k)->mAttr, read[size_t(k)]) << "key " << k;
        }
}

TEST_F(CurveIO, AsciiWordsAndComments)
{
    VFCurve curve;
    curve.KeyAdd(Sec(0), MakeKey(0, 1.0f, kCubicUser | Def::eWeightedRight, 0.5f, 0.5f));
    curve.KeyAdd(Sec(1), MakeKey(1, 2.0f, kCubicAuto));
    // Differs from the key before it by one flag, so it needs an attribute of its own and a third
    // entry in the comment.
    curve.KeyAdd(Sec(2), MakeKey(2, 2.0f, kCubicAuto | Def::eTangentGenericTimeIndependent));
    std::string at9 = Body(WriteFile(false, [&](OzmAnimFieldIO& f) { curve.Store(f, false, false, 4009); }));
    // At 4009 the data words appear as whole numbers, and a comment line spells out the slopes and
    // weights for a human reader.
    EXPECT_NE(at9.find(",218434821,"), std::string::npos) << at9;
    // One entry for each of the three attributes, in key order, with the flag names joined by
    // bars. The spelling of the words is part of what is compared.
    EXPECT_NE(at9.find(";KeyAttrFlags: Cubic|TangeantUser|WeightedRight, Cubic|TangeantAuto, "
                       "Cubic|TangeantAuto|GenericTimeIndependent\n"),
              std::string::npos)
        << at9;
    EXPECT_NE(at9.find(";KeyAttrDataFloat: RightSlope:0.5, NextLeftSlope:0.5, RightWeight:0.333333"), std::string::npos)
        << at9;

    std::string at7 = Body(WriteFile(false, [&](OzmAnimFieldIO& f) { curve.Store(f, false, false, 4007); }));
    // At 4007 neither that whole number nor the comment on the data appears.
    EXPECT_EQ(at7.find("218434821"), std::string::npos) << at7;
    EXPECT_EQ(at7.find(";KeyAttrDataFloat"), std::string::npos) << at7;
}

TEST_F(CurveIO, LongCommentsAreCutIntoLines)
{
    VFCurve curve;
    // Neighbours alternate between two kinds, so sharing cannot shorten the list and the comments
    // have 400 attributes to describe.
    for (int i = 0; i < 400; ++i)
        curve.KeyAdd(Sec(i), MakeKey(i, float(i % 2), i % 2 ? kCubicUser : kCubicAuto, 0.5f, 0.5f));
    std::string body = Body(WriteFile(false, [&](OzmAnimFieldIO& f) { curve.Store(f, false, false, 4009); }));
    size_t longest = 0, start = 0;
    // Goes through the text line by line, with start at a line's first character and at on its
    // newline. Lines that begin with a semicolon are measured; text after the last newline is not.
    for (size_t at = body.find('\n'); at != std::string::npos; start = at + 1, at = body.find('\n', start))
        if (body[start] == ';') longest = std::max(longest, at - start);
    // The lower bound proves that long comment lines occur at all, so the upper bound is not met
    // trivially.
    EXPECT_GT(longest, 1000u);
    EXPECT_LT(longest, 2200u);
}

// Key lists written by hand at the old store versions.
struct ListCase
{
    const char* name;
    std::string fields;
    // Gets the status as well as the curve, since a case may expect a corruption report and
    // surviving keys together.
    std::function<void(const VFCurve&, const OzmStatus&)> check;
};

class KeyListFixtures : public CurveIO, public ::testing::WithParamInterface<ListCase>
{};

TEST_P(KeyListFixtures, ReadAsStored)
{
    Opened in(TextFile(GetParam().fields));
    ASSERT_TRUE(in.ok) << in.status.GetErrorString();
    // The lists give their times in legacy ticks, so the reader has to be converting for the
    // checks to make sense.
    ASSERT_TRUE(in.io.NeedsTimeConversion());
    VFCurve curve;
    ASSERT_TRUE(curve.Retrieve(in.fields, false, false));
    GetParam().check(curve, in.status);
}

// Hand-written files without a header extension keep the legacy tick unit.
std::string Ticks(double seconds)
{
    return std::to_string(OzmTime::ToLegacyTicks(Sec(seconds).Get()));
}

// A list of times in seconds as legacy ticks.
std::string TickList(std::initializer_list<double> seconds)
{
    std::string out;
    // The comma goes before an entry unless it is the first: {1, 2} gives Ticks(1), a comma and
    // Ticks(2).
    for (double s : seconds) out += (out.empty() ? "" : ",") + Ticks(s);
    return out;
}

std::vector<ListCase> ListCases()
{
    return {
        {"AutoKeysTurnBreakPastTheThreshold",
         "Default: 0\nKeyVer: 4005\nKeyCount: 3\nKey: 0,0,U,p,0,0.5,n,n," + Ticks(1) + ",1,U,p,-0.5005,0,n,n," +
             Ticks(2) + ",2,U,p,0.2,0,n,c\n",
         [](const VFCurve& c, const OzmStatus& s) {
             // After U and p come the key's right slope and the next key's left value. Key 1 has
             // 0.5 on its left and -0.5005 on its right, near enough to opposite to stay auto; key
             // 2 has 0 and 0.2 and becomes an auto break. Its letter c sets the clamp flag.
             ASSERT_EQ(c.KeyGetCount(), 3);
             EXPECT_FALSE(s.Error());
             EXPECT_EQ(c.KeyGetTangentMode(0), Def::eTangentAuto);
             EXPECT_EQ(c.KeyGetTangentMode(1), Def::eTangentAuto);
             EXPECT_EQ(c.KeyGetTangentMode(2), Def::eTangentAutoBreak);
             EXPECT_TRUE(c.KeyGetFlags(2) & Def::eTangentGenericClamp);
         }},
        {"WeightsAreClampedAndTruncated",
         "Default: 0\nKeyVer: 4005\nKeyCount: 2\nKey: 0,0,U,s,1,2,a,1.5,0," + Ticks(1) + ",1,L\n",
         [](const VFCurve& c, const OzmStatus& s) {
             // Weight 1.5 is limited and arrives as 9899, weight 0 is raised to 1, and the slopes
             // 1 and 2 pass unchanged. The letter a before the weights marks both sides as
             // weighted.
             ASSERT_EQ(c.KeyGetCount(), 2);
             EXPECT_FALSE(s.Error());
             VFCurveKey k = c.KeyGet(0);
             EXPECT_EQ(k.mFlags, kCubicUser | Def::eWeightedAll);
             EXPECT_EQ(k.GetDataShort(0), 9899);
             EXPECT_EQ(k.GetDataShort(1), 1);
             EXPECT_EQ(k.GetDataFloat(0), 1.0f);
             EXPECT_EQ(k.GetDataFloat(1), 2.0f);
         }},
        {"ConstantAndTcbAt4004",
         "Default: 0\nKeyVer: 4004\nKeyCount: 3\nKey: 0,5,C,n," + Ticks(1) + ",6,U,t,0.5,0.25,-0.5," + Ticks(2) +
             ",7,C,s\n",
         [](const VFCurve& c, const OzmStatus& s) {
             // A constant key has a second letter at this version: n gives eConstantNext and s the
             // plain constant. The three numbers of the TCB key fill floats 0 to 2, so the last
             // one, -0.5, is float 2.
             ASSERT_EQ(c.KeyGetCount(), 3);
             EXPECT_FALSE(s.Error());
             EXPECT_EQ(c.KeyGetFlags(0), OzmUInt32(Def::eInterpolationConstant) | Def::eConstantNext);
             EXPECT_EQ(c.KeyGetFlags(1), kCubic | Def::eTangentTCB);
             EXPECT_EQ(c.KeyGet(1).GetDataFloat(2), -0.5f);
             EXPECT_EQ(c.KeyGetFlags(2), Def::eInterpolationConstant);
         }},
        {"Version4002AutoResetsThePreviousWeight",
         "Default: 0\nKeyVer: 4002\nKeyCount: 2\nKey: 0,0,U,s,0,0,l,0.5," + Ticks(1) + ",1,U,a\n",
         [](const VFCurve& c, const OzmStatus& s) {
             // Key 0 asks for a weight of 0.5 on the next key's left side. Key 1 is auto, so at
             // this version the request is undone: the weighted flags go and the short returns to
             // 3333.
             ASSERT_EQ(c.KeyGetCount(), 2);
             EXPECT_FALSE(s.Error());
             EXPECT_EQ(c.KeyGetFlags(0) & Def::eWeightedAll, 0u);
             EXPECT_EQ(c.KeyGet(0).GetDataShort(1), 3333);
             EXPECT_EQ(c.KeyGetTangentMode(1), Def::eTangentAuto);
         }},
        {"OldestFormConvertsControlPoints",
         // Version 3000: 'B' keys with control points; the last key becomes auto.
         "Default: 0\nKeyVer: 3000\nKeyCount: 3\nKey: 0,0,B,b,0,1," + Ticks(1) + ",3,B,b,2,4," + Ticks(2) + ",3,L\n",
         [](const VFCurve& c, const OzmStatus& s) {
             ASSERT_EQ(c.KeyGetCount(), 3);
             EXPECT_FALSE(s.Error());
             // Key 0's right control point 1 over 1 s from value 0: slope 3.
             EXPECT_FLOAT_EQ(c.KeyGetRightDerivative(0), 3.0f);
             // The last key turned auto and then took the previous key's slope.
             EXPECT_EQ(c.KeyGetTangentMode(2), Def::eTangentUser);
             EXPECT_FLOAT_EQ(c.KeyGet(2).GetDataFloat(0), c.KeyGet(1).GetDataFloat(1));
         }},
        {"EqualTimesDropTheLaterKey",
         "Default: 0\nKeyVer: 4005\nKeyCount: 3\nKey: 0,1,L," + Ticks(1) + ",2,L," + Ticks(1) + ",3,L\n",
         [](const VFCurve& c, const OzmStatus& s) {
             // The times are 0, 1 and 1 s. The key with value 3 goes, and the one with value 2,
             // which came first at that time, stays.
             ASSERT_EQ(c.KeyGetCount(), 2);
             EXPECT_STREQ(s.GetErrorString(), "Corrupted animation data.");
             EXPECT_EQ(c.KeyGetValue(0), 1.0f);
             EXPECT_EQ(c.KeyGetValue(1), 2.0f);
         }},
        {"UnknownCharactersMakeBadKeys",
         "Default: 0\nKeyVer: 4005\nKeyCount: 3\nKey: 0,1,L," + Ticks(1) + ",2,U,x," + Ticks(2) + ",3,L\n",
         [](const VFCurve& c, const OzmStatus& s) {
             EXPECT_STREQ(s.GetErrorString(), "Corrupted animation data.");
             // Just the key before the damage is pinned down; how much is recovered behind the
             // unknown letter is left open here.
             ASSERT_GE(c.KeyGetCount(), 1);
             EXPECT_EQ(c.KeyGetValue(0), 1.0f);
         }},
        {"HugeKeyCountReservesNothing",
         "Default: 0\nKeyVer: 4005\nKeyCount: 2000000000\nKey: 0,1,L," + Ticks(1) + ",2,L\n",
         [](const VFCurve& c, const OzmStatus& s) {
             EXPECT_STREQ(s.GetErrorString(), "Corrupted animation data.");
             EXPECT_EQ(c.KeyGetCount(), 2);
             // The count claims 2,000,000,000 keys while the list holds two. This bound fails if
             // room is made on the strength of the count.
             EXPECT_LT(c.GetKeyCapacity(), 10000);
         }},
        {"NegativeKeyCount", "Default: 0\nKeyVer: 4005\nKeyCount: -1\nKey: 0,1,L\n",
         [](const VFCurve& c, const OzmStatus& s) {
             EXPECT_STREQ(s.GetErrorString(), "Corrupted animation data.");
             // The list does hold one key, but with a negative count it is not taken.
             EXPECT_EQ(c.KeyGetCount(), 0);
         }},
    };
}

INSTANTIATE_TEST_SUITE_P(Versions, KeyListFixtures, ::testing::ValuesIn(ListCases()),
                         [](const ::testing::TestParamInfo<ListCase>& p) { return p.param.name; });

// Key arrays with inconsistencies: each reports corruption and keeps the good keys.
struct ArrayCase
{
    const char* name;
    // Texts of comma-separated numbers that go into the file as they are. refs says how many
    // successive keys use each attribute.
    std::string times, values, flags, refs;
    int keys;  // keys left
    // False where a key dropped from the middle, or a missing value, breaks the pattern of value i
    // + 1 for key i.
    bool valuesKept;
};

class KeyArrayCorruption : public CurveIO, public ::testing::WithParamInterface<ArrayCase>
{};

std::string Array(const std::string& name, const std::string& values)
{
    // One more than the number of commas, with the empty text handled apart: "1,2,3" is written as
    // *3.
    int n = values.empty() ? 0 : int(std::count(values.begin(), values.end(), ',')) + 1;
    return name + ": *" + std::to_string(n) + " {\n\ta: " + values + "\n}\n";
}

TEST_P(KeyArrayCorruption, ReportsAndKeepsTheGoodKeys)
{
    const ArrayCase& c = GetParam();
    int attrs = int(std::count(c.flags.begin(), c.flags.end(), ',')) + 1;
    std::string words;
    // Four words for each attribute, so the flags "264,1032" lead to eight words. The data array
    // always fits the flags, and the damage lies in the other arrays.
    for (int j = 0; j < attrs; ++j) words += j ? ",0,0,218434821,0" : "0,0,218434821,0";
    Opened in(TextFile("Default: 0\nKeyVer: 4009\n" + Array("KeyTime", c.times) + Array("KeyValueFloat", c.values) +
                       Array("KeyAttrFlags", c.flags) + Array("KeyAttrDataFloat", words) +
                       Array("KeyAttrRefCount", c.refs)));
    ASSERT_TRUE(in.ok);
    int freeBefore = VFCurveKeyAttrPool::GetFreeCount();
    VFCurve curve;
    ASSERT_TRUE(curve.Retrieve(in.fields, false, false));
    EXPECT_STREQ(in.status.GetErrorString(), "Corrupted animation data.");
    ASSERT_EQ(curve.KeyGetCount(), c.keys);
    for (int i = 0; i < c.keys; ++i)
    {
        EXPECT_NE(curve.KeyGetRecord(i)->mAttr, nullptr);
        if (c.valuesKept)
        {
            EXPECT_EQ(curve.KeyGetValue(i), float(i + 1)) << i;
        }
    }
    // Every attribute counts exactly the keys that use it.
    int users = 0;
    // Stops at the first key of each run and then counts that record's users over the whole curve,
    // so a record used by two separate runs is still counted in full.
    for (int i = 0; i < curve.KeyGetCount(); ++i)
        if (i == 0 || curve.KeyGetRecord(i)->mAttr != curve.KeyGetRecord(i - 1)->mAttr)
        {
            const VFCurveKeyAttr* a = curve.KeyGetRecord(i)->mAttr;
            // The default attribute is shared beyond this curve, so its count cannot be compared
            // with the keys seen here.
            if (a == VFCurveKeyAttrPool::GetDefault()) continue;
            int run = 0;
            for (int k = 0; k < curve.KeyGetCount(); ++k) run += curve.KeyGetRecord(k)->mAttr == a;
            EXPECT_EQ(VFCurveKeyAttrPool::GetRefCount(a), run);
            users += run;
        }
    (void)users;
    (void)freeBefore;
}

// EqualTimes and DecreasingTime lose their third key. ShortValueArray keeps three keys although
// two have values. Runs of 2 and 2 reach four of five keys, so the fifth is dropped; runs of 2 and
// 5 reach past three keys, which are all kept. With a count of 0 for the first attribute, the runs
// of 2 and 1 still cover the three keys.
INSTANTIATE_TEST_SUITE_P(
    Inputs, KeyArrayCorruption,
    ::testing::Values(ArrayCase{"EqualTimes", TickList({0, 1, 1, 2}), "1,2,3,4", "264", "4", 3, false},
                      ArrayCase{"DecreasingTime", TickList({0, 1, 0.5, 2}), "1,2,3,4", "264,264", "2,2", 3, false},
                      ArrayCase{"ShortValueArray", TickList({0, 1, 2}), "1,2", "264", "3", 3, false},
                      ArrayCase{"RunsMissTheLastKey", TickList({0, 1, 2, 3, 4}), "1,2,3,4,5", "264,1032", "2,2", 4,
                                true},
                      ArrayCase{"RunsPastTheLastKey", TickList({0, 1, 2}), "1,2,3", "264,1032", "2,5", 3, true},
                      ArrayCase{"ZeroRefCount", TickList({0, 1, 2}), "1,2,3", "264,1032,264", "0,2,1", 3, true}),
    [](const ::testing::TestParamInfo<ArrayCase>& p) { return p.param.name; });

// Runs written apart whose attributes are equal, or equal to the default
// one, share on reading as editing would have left them.
TEST_F(CurveIO, EqualNeighbouringRunsAndDefaultRunsShareOnReading)
{
    // The data array carries the bits of floats as whole numbers: 1056964608 is read back below as
    // a slope of 0.5.
    const std::string user = "1056964608,0,218434821,0";
    Opened in(TextFile("Default: 0\nKeyVer: 4009\n" + Array("KeyTime", TickList({0, 1, 2, 3, 4})) +
                       Array("KeyValueFloat", "1,2,3,4,5") + Array("KeyAttrFlags", "1032,1032,8456,1032") +
                       Array("KeyAttrDataFloat", user + "," + user + ",0,0,218434821,0," + user) +
                       Array("KeyAttrRefCount", "2,1,1,1")));
    VFCurve curve;
    ASSERT_TRUE(curve.Retrieve(in.fields, false, false));
    EXPECT_FALSE(in.status.Error()) << in.status.GetErrorString();
    ASSERT_EQ(curve.KeyGetCount(), 5);
    // The counts 2,1,1,1 make runs of keys 0 to 1, 2, 3 and 4. The first two runs have equal
    // contents and end up as one record with three users.
    const VFCurveKeyAttr* first = curve.KeyGetRecord(0)->mAttr;
    EXPECT_EQ(curve.KeyGetRecord(1)->mAttr, first);
    EXPECT_EQ(curve.KeyGetRecord(2)->mAttr, first);
    EXPECT_EQ(VFCurveKeyAttrPool::GetRefCount(first), 3);
    // Flags 8456 with zero slopes match the pool's default, so key 3 gets that very record and not
    // a copy of it.
    EXPECT_EQ(curve.KeyGetRecord(3)->mAttr, VFCurveKeyAttrPool::GetDefault());
    const VFCurveKeyAttr* last = curve.KeyGetRecord(4)->mAttr;
    // Equal in content to the first record, but key 3 stands between them and sharing joins
    // neighbours.
    EXPECT_NE(last, first);
    EXPECT_EQ(last->mFlags, 1032u);
    EXPECT_EQ(VFCurveKeyAttrPool::GetRefCount(last), 1);
    EXPECT_FLOAT_EQ(curve.KeyGet(4).GetDataFloat(0), 0.5f);
}

TEST_F(CurveIO, RefCountsOfTwoAndTwoForFiveKeysDropTheFifth)
{
    Opened in(TextFile("Default: 0\nKeyVer: 4009\n" + Array("KeyTime", TickList({0, 1, 2, 3, 4})) +
                       Array("KeyValueFloat", "1,2,3,4,5") + Array("KeyAttrFlags", "264,1032") +
                       Array("KeyAttrDataFloat", "0,0,218434821,0,0,0,218434821,0") + Array("KeyAttrRefCount", "2,2")));
    VFCurve curve;
    ASSERT_TRUE(curve.Retrieve(in.fields, false, false));
    EXPECT_STREQ(in.status.GetErrorString(), "Corrupted animation data.");
    ASSERT_EQ(curve.KeyGetCount(), 4);
    // Keys 0 and 1 take the first attribute, keys 2 and 3 the second. Key 4 has no run and goes,
    // which leaves the second record with its two users.
    EXPECT_EQ(curve.KeyGetFlags(1), 264u);
    EXPECT_EQ(curve.KeyGetFlags(2), 1032u);
    EXPECT_EQ(VFCurveKeyAttrPool::GetRefCount(curve.KeyGetRecord(3)->mAttr), 2);
}

TEST_F(CurveIO, BinaryKeyListWithWrongValueTypes)
{
    // Key 0's value is a string; junk stands before key 1's time.
    std::string file = WriteFile(true, [](OzmAnimFieldIO& fields) {
        OzmIO& f = OzmIOAnimFields::Of(fields).IO();
        f.WriteFieldDouble("Default", 0.0);
        f.WriteFieldInt("KeyVer", 4005);
        f.WriteFieldInt("KeyCount", 3);
        f.BeginFieldWrite("Key");
        f.WriteValueTime(Sec(0));
        // A string where a number belongs costs key 0 its place, but not the keys behind it.
        f.WriteValueString("x");
        f.WriteValueChar('L');
        // Not a time, so reading has to pass over it to find where key 1 begins.
        f.WriteValueChar('Z');
        f.WriteValueTime(Sec(1));
        f.WriteValueDouble(2.0);
        f.WriteValueChar('L');
        f.WriteValueTime(Sec(2));
        f.WriteValueDouble(3.0);
        f.WriteValueChar('L');
        f.EndFieldWrite();
    });
    Opened in(file);
    VFCurve curve;
    ASSERT_TRUE(curve.Retrieve(in.fields, false, false));
    EXPECT_STREQ(in.status.GetErrorString(), "Corrupted animation data.");
    ASSERT_EQ(curve.KeyGetCount(), 2);
    // What was written as key 1 is now the first key.
    EXPECT_EQ(curve.KeyGetTime(0).Get(), Sec(1).Get());
    EXPECT_EQ(curve.KeyGetValue(1), 3.0f);
}

// A binary key list whose values all have a fixed size is parsed in place;
// a value of varying size after the keys sends the same list through the
// codec's reads. Both must give the same keys and the same report.
TEST_F(CurveIO, BinaryKeyListsParsedInPlaceReadAsTheCodecReadsThem)
{
    using Writer = std::function<void(OzmIO&)>;
    // Captures by value, because the writer runs later, once for each of the two files that the
    // helper makes.
    auto time = [](double s) { return [s](OzmIO& f) { f.WriteValueTime(Sec(s)); }; };
    auto real = [](double x) { return [x](OzmIO& f) { f.WriteValueDouble(x); }; };
    // Keeps the pointer and not the text, so it needs a text that outlives the writer, as the
    // literals below do. One value is written for each character.
    auto chars = [](const char* text) {
        return [text](OzmIO& f) {
            for (const char* c = text; *c; ++c) f.WriteValueChar(*c);
        };
    };
    struct Case
    {
        const char* name;
        int version, count;
        std::vector<Writer> values;
    };
    // Beside sound lists there are lists that end early, numbers of another type, seconds in place
    // of a time and letters without meaning, so the two ways of reading have to treat damage alike
    // and not just agree on good input.
    const std::vector<Case> cases = {
        {"AutoUserBreakAndClamp",
         4006,
         4,
         {time(0), real(1), chars("Uab"), time(1), real(2), chars("Us"), real(0.5), real(-1), chars("rLn"), time(2),
          real(3), chars("Uq"), real(0.25), real(4), chars("ni"), time(3), real(1), chars("L")}},
        {"ConstantTcbAndLinear",
         4005,
         3,
         {time(0), real(5), chars("Cn"), time(1), real(6), chars("Ut"), real(0.5), real(0.25), real(-0.5), time(2),
          real(7), chars("L")}},
        {"FloatIntAndCharValues",
         4005,
         3,
         {time(0), [](OzmIO& f) { f.WriteValueFloat(1.5f); }, chars("L"), time(1), [](OzmIO& f) { f.WriteValueInt(3); },
          chars("L"), time(2), chars("xL")}},
        {"SecondsForATimeAndASubnormalValue",
         4005,
         2,
         {real(0.5), real(4.9e-320), chars("L"), time(1), real(2), chars("Ua"), [](OzmIO& f) { f.WriteValueInt(7); }}},
        {"JunkBeforeATimeAndKeysOutOfOrder",
         4005,
         3,
         {time(1), real(1), chars("L"), [](OzmIO& f) { f.WriteValueInt(9); }, chars("Z"), time(0), real(2), chars("L"),
          time(2), real(3), chars("L")}},
        {"FewerValuesThanTheCount", 4006, 5, {time(0), real(1), chars("Uac"), time(1), real(2), chars("Us"), real(1)}},
        {"AutoKeysAfterAWeightedKeyAndWithBadClamps", 4005, 5, {time(0),      real(1),      chars("Us"),  real(0.5),
                                                                real(-1),     chars("a"),   real(0.3),    real(0.4),
                                                                time(1),      real(2),      chars("Uan"), time(2),
                                                                real(3),      chars("Uai"), time(3),      real(4),
                                                                chars("Uax"), time(4),      real(5),      chars("L")}},
        {"AnIntegerForAClampCharacter",
         4006,
         2,
         {time(0), real(1), chars("Ua"), [](OzmIO& f) { f.WriteValueInt('c'); }, time(1), real(2), chars("L")}},
        {"UnknownCharactersAndMissingClamp",
         4006,
         3,
         {time(0), real(1), chars("L"), time(1), real(1), chars("Uz"), time(2), real(2), chars("Ua")}},
    };
    for (const Case& c : cases)
    {
        VFCurve curves[2];
        std::string reports[2];
        // Ends the test if the helper gave up part-way, since the curves would then say nothing
        // about each other.
        ASSERT_NO_FATAL_FAILURE(RetrieveKeyListBothWays(c.version, c.count, c.values, c.name, curves, reports));
        // The report is compared between the two ways and not prescribed, as some of the lists are
        // sound and others damaged.
        EXPECT_EQ(reports[0], reports[1]) << c.name;
        const VFCurve& inPlace = curves[0];
        const VFCurve& codec = curves[1];
        ASSERT_EQ(inPlace.KeyGetCount(), codec.KeyGetCount()) << c.name;
        // Two empty curves would agree as well, so at least one key is required.
        EXPECT_GT(codec.KeyGetCount(), 0) << c.name;
        for (int i = 0; i < codec.KeyGetCount(); ++i)
        {
            const VFCurveKey a = inPlace.KeyGet(i), b = codec.KeyGet(i);
            EXPECT_EQ(a.mTime, b.mTime) << c.name << " key " << i;
            EXPECT_EQ(a.mValue, b.mValue) << c.name << " key " << i;
            EXPECT_EQ(a.mFlags, b.mFlags) << c.name << " key " << i;
            // Comparing bytes takes in the words that a key's kind does not use, and tells 0 from
            // negative zero, which a float comparison would not.
            EXPECT_EQ(std::memcmp(a.mData, b.mData, sizeof a.mData), 0) << c.name << " key " << i;
        }
    }
}

// Runs of like linear or auto keys go from the bytes straight into the
// curve. Read through the codec instead (a value of varying size after the
// keys), the same lists must give the same keys, the same report and the
// same sharing of attribute records: runs across blocks and chunks, runs
// broken by other keys, changing clamps, keys out of order and bad clamps
// inside runs, a count ending inside a run, and times that are negative or
// past the few hours of the quick time conversion.
TEST_F(CurveIO, BinaryKeyListRunsReadAsTheCodecReadsThem)
{
    using Writer = std::function<void(OzmIO&)>;
    // Builds a list out of consecutive runs. next and count carry over from one Add to the
    // following one, so times and values continue across runs, and returning the object itself
    // allows the calls to be chained.
    struct Keys
    {
        std::vector<Writer> values;
        int count = 0;
        double next = 0.0;
        // n keys a step apart, each ending in these characters, values and
        // characters.
        Keys& Add(int n, const char* chars, std::vector<double> reals = {}, const char* after = "", double step = 0.5)
        {
            for (int k = 0; k < n; ++k, next += step, ++count)
            {
                // Values climb in steps of 0.25 and start over after 13 keys, so key 14 has 0.25
                // again. Both numbers are copied here because next and count have moved on by the
                // time the writer runs.
                const double time = next, value = 0.25 * (count % 13);
                values.push_back([time, value](OzmIO& f) {
                    f.WriteValueTime(Sec(time));
                    f.WriteValueDouble(value);
                });
                values.push_back([chars, reals, after](OzmIO& f) {
                    for (const char* c = chars; *c; ++c) f.WriteValueChar(*c);
                    for (double x : reals) f.WriteValueDouble(x);
                    for (const char* c = after; *c; ++c) f.WriteValueChar(*c);
                });
            }
            return *this;
        }
        // Thirty keys half a second apart end at 14.5 with next at 15. Back(3.0) moves next to 12,
        // so the following run starts before keys already in the list.
        Keys& Back(double seconds)
        {
            next -= seconds;
            return *this;
        }
    };
    struct Case
    {
        const char* name;
        int version;
        Keys keys;
        // A case that sets this stores a count of its own choosing; a negative one means that
        // keys.count is used.
        int count = -1;  // the stored count, when not the keys'
    };
    std::vector<Case> cases;
    cases.push_back({"LongAutoRun", 4005, Keys().Add(300, "Uan")});
    // Add(1) followed by Add(70) with the same letters writes the same values as Add(71) would; it
    // is the change of letters that breaks a run.
    cases.push_back({"ChangingClampsAndLinearRuns", 4006,
                     Keys().Add(50, "Uan").Add(1, "Uac").Add(70, "Uac").Add(3, "L").Add(100, "Uai").Add(2, "Uab")});
    cases.push_back({"RunsBrokenByOtherKeys", 4006,
                     Keys()
                         .Add(40, "Uan")
                         .Add(1, "Us", {0.5, -1.0}, "n")
                         .Add(45, "L")
                         .Add(1, "Ut", {0.5, 0.25, -0.5})
                         .Add(60, "Uan")
                         .Add(1, "Cn")
                         .Add(50, "L")
                         .Add(1, "Ud", {0.75}, "nn")
                         .Add(20, "Uac")});
    cases.push_back(
        {"OutOfOrderKeysAndBadClampsInRuns", 4005,
         Keys().Add(30, "Uan").Back(3.0).Add(30, "Uan").Add(5, "Uax").Add(20, "Uai").Back(100.0).Add(40, "L")});
    // The count stops at 70 of 100 like keys, so the values of 30 keys are left over in the middle
    // of a run.
    cases.push_back({"CountEndsInsideARun", 4005, Keys().Add(100, "Uan"), 70});
    cases.push_back({"NegativeAndFarTimes", 4005, [] {
                         Keys keys;
                         // From -3 s, 100 steps of 200 s lead to 19997, where the linear keys take
                         // over and go on to 34847 s, more than nine hours.
                         keys.next = -3.0;
                         keys.Add(100, "Uan", {}, "", 200.0).Add(100, "L", {}, "", 150.0);
                         return keys;
                     }()});
    for (Case& c : cases)
    {
        VFCurve curves[2];
        std::string reports[2];
        ASSERT_NO_FATAL_FAILURE(RetrieveKeyListBothWays(c.version, c.count >= 0 ? c.count : c.keys.count, c.keys.values,
                                                        c.name, curves, reports));
        EXPECT_EQ(reports[0], reports[1]) << c.name;
        const VFCurve& inPlace = curves[0];
        const VFCurve& codec = curves[1];
        ASSERT_EQ(inPlace.KeyGetCount(), codec.KeyGetCount()) << c.name;
        EXPECT_GT(codec.KeyGetCount(), 10) << c.name;
        // The same number of runs on both sides; the checks on neighbours below then make sure
        // that they also begin at the same keys.
        EXPECT_EQ(inPlace.KeyAttrRunCount(), codec.KeyAttrRunCount()) << c.name;
        const VFCurveKeyAttr* def = VFCurveKeyAttrPool::GetDefault();
        for (int i = 0; i < codec.KeyGetCount(); ++i)
        {
            const VFCurveKey a = inPlace.KeyGet(i), b = codec.KeyGet(i);
            EXPECT_EQ(a.mTime, b.mTime) << c.name << " key " << i;
            EXPECT_EQ(a.mValue, b.mValue) << c.name << " key " << i;
            EXPECT_EQ(a.mFlags, b.mFlags) << c.name << " key " << i;
            EXPECT_EQ(std::memcmp(a.mData, b.mData, sizeof a.mData), 0) << c.name << " key " << i;
            const VFCurveKeyAttr* x = inPlace.KeyGetRecord(i)->mAttr;
            const VFCurveKeyAttr* y = codec.KeyGetRecord(i)->mAttr;
            // Records may have different addresses in the two curves, so they are not compared
            // with each other. What has to agree is where the default one is used.
            EXPECT_EQ(x == def, y == def) << c.name << " key " << i;
            if (x != def)
            {
                // The default record is left out, since holders outside these two curves can add
                // to its count.
                EXPECT_EQ(VFCurveKeyAttrPool::GetRefCount(x), VFCurveKeyAttrPool::GetRefCount(y))
                    << c.name << " key " << i;
            }
            if (i > 0)
            {
                // Compares the pattern of sharing: a key uses its predecessor's record in one
                // curve exactly when it does in the other.
                EXPECT_EQ(x == inPlace.KeyGetRecord(i - 1)->mAttr, y == codec.KeyGetRecord(i - 1)->mAttr)
                    << c.name << " key " << i;
            }
        }
    }
}

// Keys sharing attributes are written a run at a time, keys with many
// attributes one by one: the bytes of a key do not depend on the way.
TEST_F(CurveIO, BinaryKeyListBytesAreTheSameWrittenByRunsOrKeyByKey)
{
    VFCurve few, many;
    FillMixedCurve(few);
    FillMixedCurve(many, 4);
    // The test takes 16 runs as the limit between the two ways of writing. If these checks fail,
    // both curves would go the same way and the comparison would prove nothing.
    ASSERT_LE(few.KeyAttrRunCount(), 16);
    ASSERT_GT(many.KeyAttrRunCount(), 16);
    for (int version : {4005, 4006})
    {
        std::string bytes[2];
        int counts[2] = {};
        const VFCurve* curves[2] = {&few, &many};
        for (int k = 0; k < 2; ++k)
        {
            std::string file = WriteFile(true, [&](OzmAnimFieldIO& f) { curves[k]->Store(f, false, false, version); });
            Opened in(file);
            ASSERT_TRUE(in.ok);
            ASSERT_TRUE(in.io.BeginFieldRead("Key"));
            size_t size = 0;
            // Gives the encoded bytes of the list and fills in their size and the number of
            // values, so the test compares what was written and not what reading makes of it.
            const unsigned char* at = in.io.PeekEncodedValues(size, counts[k]);
            ASSERT_NE(at, nullptr);
            // Copied out before in ends with this turn of the loop.
            bytes[k].assign(reinterpret_cast<const char*>(at), size);
        }
        // The first eight keys of both curves are the same.
        EXPECT_GT(counts[1], counts[0]);
        // Compares as many bytes of the longer list as the shorter one has.
        EXPECT_EQ(bytes[1].compare(0, bytes[0].size(), bytes[0]), 0) << version;
    }
}

// A key list holds its times as legacy ticks: converted as the codec
// converts them, also for times before 0 and hours away.
TEST_F(CurveIO, BinaryKeyListTimesAreTheLegacyTicksOfTheKeys)
{
    VFCurve curve;
    // Times before 0, at 0, at a thirtieth of a second, several around 16,900 s and one beyond a
    // full day.
    const double seconds[] = {-7.3, 0.0, 1.0 / 30.0, 16000.0, 16900.0, 16933.37, 17000.0, 90000.5};
    for (double t : seconds) curve.KeyAdd(Sec(t), MakeKey(t, 1.0f, Def::eInterpolationLinear));
    std::string file = WriteFile(true, [&](OzmAnimFieldIO& f) { curve.Store(f, false, false, 4005); });
    Opened in(file);
    ASSERT_TRUE(in.ok);
    ASSERT_TRUE(in.io.NeedsTimeConversion());
    ASSERT_TRUE(in.io.BeginFieldRead("Key"));
    size_t size = 0;
    int values = 0;
    const unsigned char* at = in.io.PeekEncodedValues(size, values);
    ASSERT_NE(at, nullptr);
    // Each linear key: a time, a value and its character.
    ASSERT_EQ(values, 3 * curve.KeyGetCount());
    // A linear key takes 20 bytes: a type letter and 8 bytes for the time, the same again for the
    // value, then a type letter and one character.
    for (int k = 0; k < curve.KeyGetCount(); ++k, at += 20)
    {
        // This L is the type letter of the 64-bit integer that holds the time, not the letter for
        // linear interpolation, which comes at the end of the key.
        ASSERT_EQ(at[0], 'L');
        EXPECT_EQ(OzmLoad<OzmInt64>(at + 1, in.io.IsBigEndian()), OzmTime::ToLegacyTicks(curve.KeyGetTime(k).Get()))
            << seconds[k];
    }
}

TEST_F(CurveIO, ManyBadKeysAreDroppedInOnePass)
{
    // 200,000 keys at one time: all but the first are bad.
    const int n = 200000;
    std::string times, values;
    times.reserve(size_t(n) * 2);
    for (int i = 0; i < n; ++i)
    {
        times += i ? ",5" : "5";
        values += i ? ",1" : "1";
    }
    // A single attribute run covers the 200,000 keys, so dropping keys has to bring its reference
    // count down with them, to the 1 checked at the end.
    Opened in(TextFile("Default: 0\nKeyVer: 4009\n" + Array("KeyTime", times) + Array("KeyValueFloat", values) +
                       Array("KeyAttrFlags", "264") + Array("KeyAttrDataFloat", "0,0,218434821,0") +
                       Array("KeyAttrRefCount", std::to_string(n))));
    VFCurve curve;
    ASSERT_TRUE(curve.Retrieve(in.fields, false, false));
    EXPECT_STREQ(in.status.GetErrorString(), "Corrupted animation data.");
    ASSERT_EQ(curve.KeyGetCount(), 1);
    EXPECT_EQ(VFCurveKeyAttrPool::GetRefCount(curve.KeyGetRecord(0)->mAttr), 1);
}

}  // namespace

// ---------------------------------------------------------------------------
// Curve-node trees

#include <thread>

#include "animation/legacy/vf_curve_node.h"
#include "base/ptr_pair_set.h"

namespace {

VFCurveNode* Leaf(const char* name, float value)
{
    VFCurveNode* leaf = new VFCurveNode(name, name, nullptr, 0, 0);
    VFCurve* curve = VFCurveCreate();
    curve->KeyAdd(Sec(0), MakeKey(0, value, kCubicAuto));
    // One more than the first key, so a test can tell the two keys of a leaf apart by value.
    curve->KeyAdd(Sec(1), MakeKey(1, value + 1.0f, kCubicAuto));
    leaf->SetCurve(curve, true);
    return leaf;
}

VFCurveNode* Group(const char* name, VFCurveDataType* type, int layerType)
{
    VFCurveNode* node = new VFCurveNode(name, name, type, layerType, 0);
    const char* axes[3] = {"X", "Y", "Z"};
    // X, Y and Z begin at 0, 1 and 2, so the second key of Z is 3, which the round trip looks for.
    for (int k = 0; k < 3; ++k) node->Add(Leaf(axes[k], float(k)));
    return node;
}

// The first "Channel" of a text body, read into parent (or a new node).
VFCurveNode* ReadChannel(Opened& in, VFCurveNode* parent, bool createMissing)
{
    // With a null parent the node read belongs to no tree and the caller deletes it. With
    // createMissing false, a channel that matches no child of parent is passed over.
    return VFCurveNode::RetrieveChannel(in.fields, parent, false, createMissing, true);
}

TEST_F(CurveIO, NodeTreesRoundTripInBothForms)
{
    for (bool binary : {true, false})
    {
        VFCurveNode* root = new VFCurveNode("Model", "Model", nullptr, 0, 0);
        root->Add(Group("Lcl Translation", VFCurveDataTypeLclTranslation, 1));
        root->Add(Group("Lcl Rotation", VFCurveDataTypeLclRotation, VFCurveNode::eLayerRotation));
        VFCurveNode* layer = new VFCurveNode(*root->Get(0));
        layer->SetLayerId(2);
        layer->Add(Leaf("X", 10.0f));
        // The layer hangs on the translation group as its next layer and is not a child of the
        // root, so the root still reads back with two children.
        root->Get(0)->SetNextLayer(layer, true);
        std::string file =
            WriteFile(binary, [&](OzmAnimFieldIO& f) { root->Store(f, false, true, true, "Channel", true, 4005); });

        Opened in(file);
        ASSERT_TRUE(in.ok);
        VFCurveNode* back = ReadChannel(in, nullptr, true);
        ASSERT_NE(back, nullptr);
        EXPECT_FALSE(in.status.Error()) << in.status.GetErrorString();
        EXPECT_STREQ(back->GetName(), "Model");
        ASSERT_EQ(back->GetCount(), 2);
        // The groups were named Lcl Translation and Lcl Rotation; they come back under the short
        // names T and R.
        EXPECT_STREQ(back->Get(0)->GetName(), "T");
        EXPECT_STREQ(back->Get(1)->GetName(), "R");
        EXPECT_EQ(back->Get(0)->GetLayerType(), 1);
        EXPECT_EQ(back->Get(1)->GetLayerType(), int(VFCurveNode::eLayerRotation));
        ASSERT_EQ(back->Get(1)->GetCount(), 3);
        VFCurve* z = back->Get(1)->Get(2)->GetCurve();
        ASSERT_NE(z, nullptr);
        EXPECT_EQ(z->KeyGetCount(), 2);
        EXPECT_EQ(z->KeyGetValue(1), 3.0f);
        VFCurveNode* backLayer = back->Get(0)->GetNextLayer();
        ASSERT_NE(backLayer, nullptr);
        EXPECT_EQ(backLayer->GetLayerId(), 2);
        ASSERT_GE(backLayer->GetCount(), 1);
        delete back;
        delete root;
    }
}

TEST_F(CurveIO, ChannelsMatchExistingChildren)
{
    VFCurveNode* parent = new VFCurveNode("Model", "Model", nullptr, 0, 0);
    VFCurveNode* rotation = new VFCurveNode("Rotation", "Rotation", VFCurveDataTypeLclRotation, 0, 0);
    VFCurveNode* visibility = new VFCurveNode("Visibility", "Visibility", nullptr, 0, 0);
    parent->Add(rotation);
    parent->Add(visibility);
    Opened in(TextFile("Channel: \"R\" {\n\tDefault: 1\n}\n"
                       "Channel: \"Unknown\" {\n\tDefault: 2\n}\n"
                       "Channel: \"visibility  (old)\" {\n\tDefault: 3\n}\n"));
    // The short name R finds the child called Rotation, which has the local rotation type.
    EXPECT_EQ(ReadChannel(in, parent, false), rotation);
    EXPECT_EQ(rotation->GetCurve()->GetValue(), 1.0f);
    // "Unknown" is skipped and the next known channel read.
    EXPECT_EQ(ReadChannel(in, parent, false), visibility);
    // The text spells the name in lower case with "(old)" behind it, and the value still lands in
    // the Visibility child.
    EXPECT_EQ(visibility->GetCurve()->GetValue(), 3.0f);
    // No channel is left, which gives null and, as checked below, no error.
    EXPECT_EQ(ReadChannel(in, parent, false), nullptr);
    EXPECT_EQ(parent->GetCount(), 2);
    EXPECT_FALSE(in.status.Error());
    delete parent;
}

TEST_F(CurveIO, DeepNestingIsCorruptNotAStackOverflow)
{
    // Children and layers nest through different fields, so the depth limit has to hold on both
    // ways down.
    for (const char* field : {"Channel", "LayerChannel"})
    {
        std::string text = "Channel: \"Root\" {\n";
        for (int i = 0; i < 5000; ++i) text += std::string(field) + ": \"N\" {\n";
        text += "Default: 1\n";
        for (int i = 0; i < 5000; ++i) text += "}\n";
        text += "}\n";
        Opened in(TextFile(text));
        ASSERT_TRUE(in.ok) << in.status.GetErrorString();
        VFCurveNode* root = ReadChannel(in, nullptr, true);
        // The part of the tree read before the limit is returned along with the report, and has to
        // be deleted like a whole one.
        ASSERT_NE(root, nullptr);
        EXPECT_STREQ(in.status.GetErrorString(), "Corrupted animation data.") << field;
        int depth = 0;
        // Steps down through the first child if there is one and the next layer otherwise, so the
        // same loop measures both kinds of nesting.
        for (VFCurveNode* n = root; n; n = n->GetCount() ? n->Get(0) : n->GetNextLayer()) ++depth;
        EXPECT_LE(depth, VFCurveNode::kMaxStoredDepth + 2);
        delete root;
    }
}

TEST_F(CurveIO, TimeWarpsResolveThroughTheThreadsSet)
{
    VFCurveNode* warp = VFCurveNode::Create("Warp", VFCurveDataTypeTimeWarp, 0, 0);
    warp->SetCurve(VFCurveCreate(), true);
    OzmPtrPairSet set;
    // The id 7 itself serves as the key, cast to a pointer; it is a number to look up and not an
    // address to follow.
    set.Add(reinterpret_cast<void*>(intptr_t(7)), warp);
    OzmIOAnimFields::SetTimeWarpSet(&set);
    // A new thread sees no set, which shows that the registration holds just for the thread that
    // made it.
    std::thread([] { EXPECT_EQ(OzmIOAnimFields::GetTimeWarpSet(), nullptr); }).join();

    Opened in(TextFile("Channel: \"X\" {\n\tTimeWarpID: 7\n\tDefault: 0\n}\n"
                       "Channel: \"Y\" {\n\tTimeWarpID: 7\n\tLayerID: 1\n\tDefault: 0\n}\n"
                       "Channel: \"Z\" {\n\tTimeWarpID: 9\n\tDefault: 0\n}\n"));
    VFCurveNode* parent = new VFCurveNode("T", "T", nullptr, 0, 0);
    VFCurveNode* x = ReadChannel(in, parent, true);
    VFCurveNode* y = ReadChannel(in, parent, true);
    VFCurveNode* z = ReadChannel(in, parent, true);
    ASSERT_TRUE(x && y && z);
    // X names id 7 without a layer id, and the warp goes to the parent. Y has layer id 1 and holds
    // the warp itself. Id 9 is not in the set, so Z gets none.
    EXPECT_EQ(parent->GetTimeWarp(), warp);
    EXPECT_EQ(x->GetTimeWarp(), nullptr);
    EXPECT_EQ(y->GetTimeWarp(), warp);
    EXPECT_EQ(z->GetTimeWarp(), nullptr);

    // Stored again, the registered warp is written by its id.
    std::string body =
        Body(WriteFile(false, [&](OzmAnimFieldIO& f) { parent->Store(f, false, true, true, "Channel", false, 4005); }));
    EXPECT_NE(body.find("TimeWarpID: 7"), std::string::npos) << body;
    // The set is a local of this test, so it is unregistered before it ends; otherwise this thread
    // would keep a pointer to it.
    OzmIOAnimFields::SetTimeWarpSet(nullptr);
    delete parent;  // the last holder of the warp takes it along
}

}  // namespace
