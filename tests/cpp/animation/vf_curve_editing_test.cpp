/*
 * Edits animation curves key by key and checks the key order, the lookup hints, the change
 * tracking and the memory behind the keys. Keys lie in blocks of 42 and point to attribute records
 * that several keys, even of different curves, can share by reference count. Many tests therefore
 * look at counts and block numbers besides times and values, since a wrong removal or copy can
 * leave the values right and the references wrong. Edits between KeyModifyBegin and KeyModifyEnd
 * gather change flags and a count, which have to be read before the outermost end clears them.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <random>
#include <vector>

#include "animation/curve/vf_curve.h"
#include "vf_curve_fixture.h"

namespace {

using Def = OzmAnimCurveDef;

// Initialises the pools before each test body, ahead of the curves the test creates, whose keys
// take their records and blocks from there.
class VFCurveEditing : public ::testing::Test
{
protected:
    void SetUp() override { VFCurvePoolsInit(); }
};

// The find result by walking key by key from the hint.
double WalkFind(const std::vector<OzmInt64>& times, OzmInt64 t, int* hint)
{
    int n = int(times.size());
    if (n == 0) return -1;
    int h = *hint < 0 ? 0 : (*hint > n - 1 ? n - 1 : *hint);
    // The whole part is the key on the left and the fraction the way to the next one: 2.25 s
    // between keys at 2 s and 3 s gives 2.25. Both searches call it only where times[b + 1] is
    // greater than times[b], so equal times never cause a division by zero.
    auto frac = [&](int b) { return b + double(t - times[b]) / double(times[b + 1] - times[b]); };
    if (t < times[h])
    {
        for (int b = h - 1; b >= 0; --b)
            if (t >= times[b])
            {
                *hint = b;
                return frac(b);
            }
        *hint = 0;
        return -0.5;
    }
    if (t == times[h])
    {
        *hint = h;
        return h;
    }
    // Going forward, the hint ends on the key to the right; going backward it ends on the one to
    // the left. With equal times this also changes the answer: a forward search stops at the first
    // of the equal keys, a backward one at the last.
    for (int m = h; m < n - 1; ++m)
        if (times[m + 1] >= t)
        {
            *hint = m + 1;
            return frac(m);
        }
    *hint = n;
    // Past the last key the hint becomes n, which is no valid key index, so the next call has to
    // clamp it as done above.
    return n - 0.5;
}

TEST_F(VFCurveEditing, FindGivesFractionalIndicesAndMovesTheHint)
{
    VFCurve curve;
    int hint = 3;
    EXPECT_EQ(curve.KeyFind(Sec(1), &hint), -1.0);
    for (int i = 0; i < 6; ++i) curve.KeyAppend(Sec(i), 0.0f);
    const struct
    {
        double seconds;
        int hintIn;
        double index;
        int hintOut;
    } rows[] = {{-1, 4, -0.5, 0}, {9, 1, 5.5, 6}, {3, 0, 3.0, 3}, {2.25, 5, 2.25, 2}, {2.25, 0, 2.25, 3}};
    for (const auto& r : rows)
    {
        // The hint is both input and output, so each row sets it again. The two rows for 2.25 s
        // share their answer but not their hint: from 5 the search comes down to key 2, from 0 it
        // goes up to key 3.
        hint = r.hintIn;
        EXPECT_DOUBLE_EQ(curve.KeyFind(Sec(r.seconds), &hint), r.index) << r.seconds;
        EXPECT_EQ(hint, r.hintOut) << r.seconds;
    }
}

// Far jumps gallop instead of walking; the answers and hints must be the
// walk's, equal times (which KeyAppend allows) included.
TEST_F(VFCurveEditing, FindFromAnyHintMatchesTheKeyByKeyWalk)
{
    std::mt19937 random(7);
    VFCurve curve;
    std::vector<OzmInt64> times;
    OzmInt64 t = -5000;
    for (int i = 0; i < 3000; ++i)
    {
        // One key in seven (3, 10, 17 and so on) repeats the time before it, which gives the
        // search pairs of equal times to land on.
        t += (i % 7 == 3) ? 0 : OzmInt64(1 + random() % 1000);
        curve.KeyAppend(OzmTime(t), 0.0f);
        times.push_back(t);
    }
    std::uniform_int_distribution<OzmInt64> when(times.front() - 2000, times.back() + 2000);
    for (int probe = 0; probe < 20000; ++probe)
    {
        OzmInt64 at = probe % 5 == 0 ? times[random() % times.size()] : when(random);
        // Starts run from -50 to 3049 for 3000 keys, so hints below the first key and beyond the
        // last are tried too.
        int start = int(random() % 3100) - 50;
        int hintA = start, hintB = start;
        double expected = WalkFind(times, at, &hintA);
        ASSERT_EQ(curve.KeyFind(OzmTime(at), &hintB), expected) << at << " from " << start;
        ASSERT_EQ(hintB, hintA) << at << " from " << start;
    }
}

// KeySetTime leaves the order to its caller; a curve left out of order must
// still answer with numbers (UBSan traps a NaN turned into an index).
TEST_F(VFCurveEditing, KeysSetOutOfOrderGiveNoNaN)
{
    VFCurve curve;
    for (int i = 0; i < 100; ++i) curve.KeyAppend(Sec(i), OzmFloat(i));
    // Puts each third key at 50 s; the next loop moves some keys to negative times, partly the
    // same ones. The times then jump back and forth, so neighbours may be equal or reversed.
    for (int i = 0; i < 100; i += 3) curve.KeySetTime(i, Sec(50));
    for (int i = 1; i < 100; i += 7) curve.KeySetTime(i, Sec(-i));
    for (double s : {-10.0, 0.0, 17.3, 50.0, 64.5, 120.0})
    {
        for (int start : {0, 13, 50, 99})
        {
            int hint = start;
            double x = curve.KeyFind(Sec(s), &hint);
            ASSERT_TRUE(std::isfinite(x)) << s << " from " << start;
            ASSERT_TRUE(std::isfinite(curve.Evaluate(Sec(s), &hint)));
        }
        // The edits also have to get through the disordered keys. Their results are not checked,
        // but they change the curve that the next time is evaluated on.
        curve.KeyAdd(Sec(s + 0.25), MakeKey(0, 1, kCubicAuto));
        curve.KeyRemoveTimeRange(Sec(s), Sec(s + 1), false);
    }
}

TEST_F(VFCurveEditing, AddKeepsTimeOrderAcrossBlocks)
{
    VFCurve curve;
    // Each key is earlier than those already there, so it goes in at index 0 and pushes the others
    // back. The 43rd no longer fits in block 0, which moves one key into block 1.
    for (int i = 42; i >= 0; --i) curve.KeyAdd(Sec(i), MakeKey(i, OzmFloat(i), kCubicUser));
    ASSERT_EQ(curve.KeyGetCount(), 43);
    EXPECT_EQ(curve.GetLastBlock(), 1);
    for (int i = 0; i < 43; ++i)
    {
        EXPECT_EQ(curve.KeyGetTime(i).Get(), Sec(i).Get());
        EXPECT_EQ(curve.KeyGetValue(i), OzmFloat(i));
    }
    int hint = 0;
    // A key already stands at 7 s, so it is replaced: its index comes back and the count stays 43.
    // The add at 20.5 s below meets no equal time and shifts the old key 21 to 22.
    EXPECT_EQ(curve.KeyAdd(Sec(7), MakeKey(7, 70.0f, kLinear), &hint), 7);
    EXPECT_EQ(hint, 7);
    EXPECT_EQ(curve.KeyGetCount(), 43);
    EXPECT_EQ(curve.KeyGetValue(7), 70.0f);
    EXPECT_EQ(curve.KeyGetInterpolation(7), OzmUInt32(kLinear));
    EXPECT_EQ(curve.KeyAdd(Sec(20.5), MakeKey(0, 5.0f, kCubicUser)), 21);
    EXPECT_EQ(curve.KeyGetTime(21).Get(), Sec(20.5).Get());
    EXPECT_EQ(curve.KeyGetTime(22).Get(), Sec(21).Get());
}

TEST_F(VFCurveEditing, AppendTakesEqualTimesAndRefusesEarlierOnes)
{
    VFCurve curve;
    EXPECT_EQ(curve.KeyAppend(Sec(1), 1.0f), 0);
    curve.KeyModifyBegin();
    EXPECT_EQ(curve.KeyAppend(Sec(1), 2.0f), 1);
    // Even inside an open bracket an append leaves the change count at 0, unlike KeyAdd or
    // KeySetValue. Code that relies on change tracking does not learn of appended keys this way.
    EXPECT_EQ(curve.GetChangeCount(), 0);
    EXPECT_EQ(curve.KeyAppend(Sec(0.5), 3.0f), -1);
    curve.KeyModifyEnd();
    EXPECT_EQ(curve.KeyGetCount(), 2);
    EXPECT_EQ(curve.KeyGetRecord(1)->mAttr, VFCurveKeyAttrPool::GetDefault());
}

TEST_F(VFCurveEditing, SetChecksNeighboursAndMakesRoomAtTheCount)
{
    VFCurve curve;
    // A fresh curve: setting key 0 makes the room itself.
    EXPECT_TRUE(curve.KeySet(0, MakeKey(0, 1, kCubicUser)));
    // An index equal to the key count adds a key at the end; a larger one, such as 4000 further
    // down, is refused.
    EXPECT_TRUE(curve.KeySet(1, MakeKey(2, 2, kCubicUser)));
    EXPECT_TRUE(curve.KeySet(2, MakeKey(4, 3, kCubicUser)));
    EXPECT_EQ(curve.KeyGetCount(), 3);
    EXPECT_FALSE(curve.KeySet(1, MakeKey(0, 9, kCubicUser)));  // equal to key 0's time
    EXPECT_FALSE(curve.KeySet(1, MakeKey(4, 9, kCubicUser)));  // equal to key 2's time
    EXPECT_FALSE(curve.KeySet(-1, MakeKey(-1, 9, kCubicUser)));
    EXPECT_FALSE(curve.KeySet(4000, MakeKey(10, 9, kCubicUser)));
    EXPECT_TRUE(curve.KeySet(1, MakeKey(3, 9, kLinear)));
    EXPECT_EQ(curve.KeyGetValue(1), 9.0f);
    EXPECT_EQ(curve.KeyGetCount(), 3);

    VFCurve other;
    other.KeyAdd(Sec(6), MakeKey(6, 6, kConstant));
    other.KeyAdd(Sec(1), MakeKey(1, 6, kConstant));
    EXPECT_FALSE(curve.KeySetFrom(2, other, 0));  // before key 1
    EXPECT_FALSE(curve.KeySetFrom(3, other, 5));
    EXPECT_TRUE(curve.KeySetFrom(3, other, 1));
    EXPECT_EQ(curve.KeyGetCount(), 4);
    EXPECT_EQ(curve.KeyGetRecord(3)->mAttr, other.KeyGetRecord(1)->mAttr);
    // One reference is the source key's, the other that of the new key 3. The first key of the
    // other curve was made with the same settings but does not count here: equal settings alone do
    // not share a record.
    EXPECT_EQ(VFCurveKeyAttrPool::GetRefCount(other.KeyGetRecord(1)->mAttr), 2);
}

TEST_F(VFCurveEditing, RemovingTheOnlyKeyKeepsItsValueAndClearKeepsTheDefault)
{
    VFCurve curve;
    curve.KeyAdd(Sec(1), MakeKey(1, 4.5f, kCubicUser));
    EXPECT_FALSE(curve.KeyRemove(1));
    EXPECT_TRUE(curve.KeyRemove(0));
    EXPECT_EQ(curve.KeyGetCount(), 0);
    EXPECT_EQ(curve.GetValue(), 4.5f);
    curve.KeyAppend(Sec(0), 8.0f);
    // Clearing leaves the value at 4.5, kept from the single key removed earlier; the 8 of the
    // cleared key is not taken over.
    curve.KeyClear();
    EXPECT_EQ(curve.GetValue(), 4.5f);
    EXPECT_EQ(curve.GetLastBlock(), -1);
    EXPECT_FALSE(curve.KeyRemove(0, 3));
}

TEST_F(VFCurveEditing, RemovingARangeFreesWholeBlocksAndKeepsTheNextLeftTangent)
{
    VFCurve curve;
    // User keys whose slopes equal their index.
    for (int i = 0; i < 200; ++i)
        curve.KeyAdd(Sec(i), MakeKey(i, OzmFloat(i % 5), kCubicUser, OzmFloat(i), OzmFloat(i + 1)));
    const void* block1 = curve.KeyGetRecord(42);
    ASSERT_EQ(curve.KeyGetLeftDerivative(100), 100.0f);
    void* spare = VFCurveBlockAllocate(1024);  // empties the cache

    // A key's left slope is stored in the key before it, so that of key 100 lies in key 99 and
    // would go with it. The removal has to carry the 100 over into key 9, the new neighbour, and
    // leave key 9's own right slope at 9.
    EXPECT_TRUE(curve.KeyRemove(10, 99));
    EXPECT_EQ(curve.KeyGetCount(), 110);
    EXPECT_EQ(VFCurveBlockCache::Peek(), block1);
    // Keys 10 to 99 contain the whole of block 1 (42 to 83), which goes back to the cache. Five
    // blocks become four, so the last index is 3, although 110 keys would fit in three.
    EXPECT_EQ(curve.GetLastBlock(), 3);
    EXPECT_EQ(curve.KeyGetTime(10).Get(), Sec(100).Get());
    EXPECT_EQ(curve.KeyGetTime(109).Get(), Sec(199).Get());
    EXPECT_EQ(curve.KeyGetTime(9).Get(), Sec(9).Get());
    EXPECT_EQ(curve.KeyGetLeftDerivative(10), 100.0f);
    EXPECT_EQ(curve.KeyGetDataFloat(9, 1), 100.0f);
    EXPECT_EQ(curve.KeyGetRightDerivative(9), 9.0f);
    EXPECT_EQ(curve.KeyGet(110).mTime, 0);
    EXPECT_EQ(curve.KeyGetRecord(4 * 42), nullptr);
    VFCurveBlockRelease(spare, 1024);
}

TEST_F(VFCurveEditing, RemoveClampsTheRangeToTheKeys)
{
    const struct
    {
        // The range includes both ends and is cut to the existing keys: -3 to 2 removes keys 0 to
        // 2 and leaves 7. A reversed range, or one wholly outside, removes nothing and still
        // returns true.
        int start, end;
        int left;
    } rows[] = {{-5, 500, 0}, {5, 500, 5}, {-3, 2, 7}, {8, 3, 10}, {10, 20, 10}, {-9, -1, 10}};
    for (const auto& r : rows)
    {
        VFCurve source;
        source.KeyAdd(Sec(0), MakeKey(0, 3.0f, kCubicUser, 1.0f));
        VFCurve curve;
        for (int i = 0; i < 10; ++i) curve.KeyAddFrom(Sec(i), source, 0);
        VFCurveKeyAttr* shared = source.KeyGetRecord(0)->mAttr;
        ASSERT_EQ(VFCurveKeyAttrPool::GetRefCount(shared), 11);
        EXPECT_TRUE(curve.KeyRemove(r.start, r.end)) << r.start << ".." << r.end;
        EXPECT_EQ(curve.KeyGetCount(), r.left) << r.start << ".." << r.end;
        // Every removed key gave back exactly one reference.
        int stillShared = 0;
        // Counted from the keys instead of taken from r.left, so the check also holds if a removal
        // gives a kept key a record of its own.
        for (int i = 0; i < curve.KeyGetCount(); ++i) stillShared += curve.KeyGetRecord(i)->mAttr == shared;
        EXPECT_EQ(VFCurveKeyAttrPool::GetRefCount(shared), 1 + stillShared) << r.start << ".." << r.end;
        if (r.left == 0)
        {
            EXPECT_EQ(curve.GetValue(), 3.0f);
        }
    }
}

TEST_F(VFCurveEditing, RemoveMarkedKeysAcrossBlocksKeepsOrderAndReferences)
{
    // 130 keys over four blocks, two shared records alternating every 10
    // keys; removed runs cross block ends, and only marks under the mask
    // count.
    VFCurve source;
    source.KeyAdd(Sec(0), MakeKey(0, 1.0f, kCubicUser, 1.0f));
    source.KeyAdd(Sec(1), MakeKey(1, 1.0f, kCubicUser, 2.0f));
    VFCurveKeyAttr* shared[2] = {source.KeyGetRecord(0)->mAttr, source.KeyGetRecord(1)->mAttr};
    VFCurve curve;
    const int count = 130;
    for (int i = 0; i < count; ++i) curve.KeyAddFrom(Sec(i), source, (i / 10) % 2);
    std::vector<unsigned char> marks(size_t(count), 0);
    auto markRange = [&](int first, int last, unsigned char bits) {
        for (int i = first; i <= last; ++i) marks[size_t(i)] = bits;
    };
    markRange(0, 2, 4);
    // Crosses the block end between keys 41 and 42. The marks are 5 and the mask is 4, so a mark
    // counts when it shares a bit with the mask, not when it equals it.
    markRange(38, 47, 4 | 1);
    markRange(50, 51, 1);  // outside the mask: kept
    markRange(80, 127, 4);
    std::vector<double> expected;
    for (int i = 0; i < count; ++i)
        if (!(marks[size_t(i)] & 4)) expected.push_back(double(i));
    curve.RemoveMarkedKeys(marks.data(), 4);
    ASSERT_EQ(curve.KeyGetCount(), int(expected.size()));
    int stillShared[2] = {0, 0};
    for (int i = 0; i < curve.KeyGetCount(); ++i)
    {
        EXPECT_EQ(curve.KeyGetTime(i), Sec(expected[size_t(i)])) << i;
        // The time in seconds is still the key's old index, which tells which of the two records
        // it must have kept after moving.
        const int kind = (int(expected[size_t(i)]) / 10) % 2;
        EXPECT_EQ(curve.KeyGetRecord(i)->mAttr, shared[kind]) << i;
        ++stillShared[kind];
    }
    for (int k = 0; k < 2; ++k) EXPECT_EQ(VFCurveKeyAttrPool::GetRefCount(shared[k]), 1 + stillShared[k]) << k;
    // The slots given up are cleared.
    for (int i = curve.KeyGetCount(); i < count; ++i) EXPECT_EQ(curve.KeyGetRecord(i)->mAttr, nullptr) << i;
    // Nothing under the mask: nothing changes.
    std::vector<unsigned char> none(size_t(curve.KeyGetCount()), 1);
    curve.RemoveMarkedKeys(none.data(), 4);
    EXPECT_EQ(curve.KeyGetCount(), int(expected.size()));
}

TEST_F(VFCurveEditing, RemoveTimeRangeWithExclusiveBounds)
{
    VFCurve curve;
    for (int i = 0; i < 8; ++i) curve.KeyAppend(Sec(i), OzmFloat(i));
    // With false, keys exactly on the bounds stay, so only 3 and 4 go. The later call with true
    // takes its bounds along and removes the keys at 1, 2 and 5.
    EXPECT_TRUE(curve.KeyRemoveTimeRange(Sec(2), Sec(5), false));
    ASSERT_EQ(curve.KeyGetCount(), 6);
    EXPECT_EQ(curve.KeyGetValue(2), 2.0f);
    EXPECT_EQ(curve.KeyGetValue(3), 5.0f);
    EXPECT_TRUE(curve.KeyRemoveTimeRange(Sec(1), Sec(5), true));
    EXPECT_EQ(curve.KeyGetCount(), 3);
    EXPECT_TRUE(curve.KeyRemoveTimeRange(Sec(100), Sec(200), true));
    EXPECT_EQ(curve.KeyGetCount(), 3);
}

TEST_F(VFCurveEditing, ScalingWithTangentsDoublesUserSlopesOnly)
{
    VFCurve curve;
    curve.KeyAdd(Sec(0), MakeKey(0, 1, kCubicUser, 3.0f, 4.0f));
    curve.KeyAdd(Sec(1), MakeKey(1, 2, kCubicAuto, 0.0f, 7.0f));
    curve.KeyAdd(Sec(2), MakeKey(2, 3, kCubicUser, 5.0f, 6.0f));
    curve.SetDefaultValue(1.5f);
    // False scales all keys and the default value, here from 1.5 to 3. With true, as further down,
    // only the key carrying flag 0x10000 changes, from 4 to 40, and the default value stays.
    EXPECT_TRUE(curve.KeyScaleValueAndTangent(false, 2.0f));
    EXPECT_EQ(curve.GetValue(), 3.0f);
    EXPECT_EQ(curve.KeyGetValue(2), 6.0f);
    EXPECT_EQ(curve.KeyGetDataFloat(0, 0), 6.0f);
    EXPECT_EQ(curve.KeyGetDataFloat(0, 1), 8.0f);
    EXPECT_EQ(curve.KeyGetDataFloat(1, 0), 0.0f);   // auto value stays
    EXPECT_EQ(curve.KeyGetDataFloat(1, 1), 14.0f);  // next key is user: its left slope scales
    EXPECT_EQ(curve.KeyGetDataFloat(2, 0), 10.0f);

    curve.KeyModifyBegin();
    // A factor of 1 leaves the values as they are but still reports a change.
    curve.KeyScaleValueAndTangent(false, 1.0f);
    EXPECT_EQ(curve.GetChangeFlags(), 0x2011u);
    curve.KeyModifyEnd();

    curve.KeySetTangentModeBits(0, Def::eTangentUser, true);
    VFCurveKey selected = curve.KeyGet(1);
    selected.mFlags |= 0x10000;
    curve.KeySet(1, selected);
    curve.KeyScaleValue(true, 10.0f);
    EXPECT_EQ(curve.KeyGetValue(0), 2.0f);
    EXPECT_EQ(curve.KeyGetValue(1), 40.0f);
    EXPECT_EQ(curve.GetValue(), 3.0f);
}

TEST_F(VFCurveEditing, BracketsNestAndAnUnmatchedEndIsIgnored)
{
    VFCurve curve;
    curve.KeyModifyEnd();
    EXPECT_EQ(curve.GetModifyDepth(), 0);
    EXPECT_EQ(curve.GetOptions() & 1u, 1u);

    curve.KeyModifyBegin();
    curve.KeyModifyBegin();
    curve.KeyAdd(Sec(1), MakeKey(1, 1, kCubicUser));
    curve.KeySetValue(0, 2.0f);
    curve.KeyModifyEnd();
    // The inner end has closed only its own level, so flags and count are still there. Flags are
    // combined with OR; 0x2010 adds no bit that 0xE810 lacks.
    EXPECT_EQ(curve.GetChangeFlags(), 0xE810u | 0x2010u);
    EXPECT_EQ(curve.GetChangeCount(), 3);
    curve.KeyModifyEnd();
    EXPECT_EQ(curve.GetChangeCount(), 0);
    EXPECT_EQ(curve.GetChangeFirst(), -1);
    curve.KeyModifyEnd();
    curve.KeyModifyBegin();
    // Had the extra end above taken the depth to -1, this begin would only bring it back to 0.
    EXPECT_EQ(curve.GetModifyDepth(), 1);
    curve.KeySetValue(0, 3.0f);
    EXPECT_EQ(curve.GetChangeCount(), 1);
    curve.KeyModifyEnd();
}

TEST_F(VFCurveEditing, CopyingSharesRecordsAndCopyingOntoItselfDoesNothing)
{
    VFCurve curve;
    for (int i = 0; i < 50; ++i) curve.KeyAdd(Sec(i), MakeKey(i, OzmFloat(i), i % 2 ? kCubicUser : kLinear, 1.0f));
    curve.SetColor(0.5f, 0.25f, 0.125f);
    curve.SetTag(9);
    curve.SetPostExtrapolation(VFCurve::eMirrorRepetition);
    curve.SetPreExtrapolationCount(4);
    curve.SetDefaultValue(-2.0f);

    // A copy that cleared its target first would lose the 50 keys here.
    curve.CopyFrom(curve, true);
    ASSERT_EQ(curve.KeyGetCount(), 50);
    EXPECT_EQ(curve.KeyGetValue(49), 49.0f);

    VFCurve* copy = curve.Clone();
    ASSERT_EQ(copy->KeyGetCount(), 50);
    for (int i = 0; i < 50; ++i) ASSERT_EQ(copy->KeyGetRecord(i)->mAttr, curve.KeyGetRecord(i)->mAttr);
    EXPECT_EQ(VFCurveKeyAttrPool::GetRefCount(curve.KeyGetRecord(7)->mAttr), 2);
    EXPECT_EQ(copy->GetColor()[2], 0.125f);
    EXPECT_EQ(copy->GetTag(), 9);
    EXPECT_EQ(copy->GetPostExtrapolation(), 3);
    EXPECT_EQ(copy->GetPreExtrapolationCount(), 4);
    EXPECT_EQ(copy->GetValue(), -2.0f);
    delete copy;
    EXPECT_EQ(VFCurveKeyAttrPool::GetRefCount(curve.KeyGetRecord(7)->mAttr), 1);

    VFCurve settingsOnly;
    settingsOnly.KeyAppend(Sec(0), 1.0f);
    // False takes over the settings but not the keys, and the target's own key is dropped as well.
    settingsOnly.CopyFrom(curve, false);
    EXPECT_EQ(settingsOnly.KeyGetCount(), 0);
    EXPECT_EQ(settingsOnly.GetValue(), -2.0f);
    EXPECT_EQ(settingsOnly.GetTag(), 9);
}

TEST_F(VFCurveEditing, InsertAddsAfterTheLastKeyAndBetweenKeysAtTheCurveValue)
{
    VFCurve curve;
    EXPECT_EQ(curve.KeyInsert(Sec(1)), 0);
    curve.KeySetValue(0, 5.0f);
    EXPECT_EQ(curve.KeyInsert(Sec(3)), 1);
    EXPECT_EQ(curve.KeyGetValue(1), 5.0f);
    EXPECT_EQ(curve.KeyGetFlags(1), 0x2108u);
    // A key already at that time is returned as it is, so four inserts leave three keys.
    EXPECT_EQ(curve.KeyInsert(Sec(1)), 0);
    EXPECT_EQ(curve.KeyInsert(Sec(2)), 1);
    EXPECT_EQ(curve.KeyGetCount(), 3);
    EXPECT_EQ(curve.KeyGetValue(1), 5.0f);
}

TEST_F(VFCurveEditing, CandidateIsAOneEntryCacheUntilKeysChange)
{
    VFCurve curve;
    curve.KeyAdd(Sec(0), MakeKey(0, 0, kLinear));
    curve.KeyAdd(Sec(1), MakeKey(1, 10, kLinear));
    EXPECT_FLOAT_EQ(curve.EvaluateCandidate(Sec(0.5)), 5.0f);
    curve.KeySetValue(1, 20.0f);  // no candidate reset: still cached
    EXPECT_FLOAT_EQ(curve.EvaluateCandidate(Sec(0.5)), 5.0f);
    curve.KeyAdd(Sec(2), MakeKey(2, 0, kLinear));
    EXPECT_FALSE(curve.HasCandidate());
    EXPECT_FLOAT_EQ(curve.EvaluateCandidate(Sec(0.5)), 10.0f);
}

// Caches built from a curve's values trust its edit stamp: reading leaves it
// alone (or the caches would never hold), and no two curves share one.
TEST_F(VFCurveEditing, EditStampChangesWithEditsOnly)
{
    VFCurve curve;
    FillCurve(curve, {{0.0, 0.0f}, {1.0, 10.0f}, {2.0, 5.0f}}, kCubicAuto);
    const VFCurveStamp stamp = curve.GetEditStamp();
    curve.Evaluate(Sec(0.5));
    curve.EvaluateCandidate(Sec(1.5));
    curve.KeyFindExtrapolated(Sec(7.0));
    // The cast reads the record through a const curve, which must not count as an edit.
    static_cast<const VFCurve&>(curve).KeyGetRecord(1);
    curve.KeyGetLeftDerivative(1);
    EXPECT_EQ(curve.GetEditStamp(), stamp);
    curve.KeySetValue(1, 11.0f);
    EXPECT_NE(curve.GetEditStamp(), stamp);

    VFCurve* copy = curve.Clone();
    VFCurve empty;
    // Even a clone with equal contents needs its own serial, or a cache built for one curve could
    // be taken for the other's.
    EXPECT_NE(copy->GetEditStamp().mSerial, curve.GetEditStamp().mSerial);
    EXPECT_NE(empty.GetEditStamp().mSerial, curve.GetEditStamp().mSerial);
    delete copy;
}

}  // namespace
