// Key attribute sharing as keys are written: a key appended inside a
// bracket shares its neighbour's record as the merge at the bracket's close
// would leave it, without waiting for the close; and the attribute pool
// used from several threads at once.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <map>
#include <string>
#include <thread>
#include <vector>

#include "animation/curve/vf_curve.h"
#include "animation/curve/vf_curve_pools.h"
#include "vf_curve_fixture.h"

namespace {

constexpr OzmUInt32 kDefaultFlags = 0x2108;
constexpr OzmUInt32 kThirds = 3333u | (3333u << 16);

class VFCurveKeySharing : public ::testing::Test
{
protected:
    void SetUp() override { VFCurvePoolsInit(); }
};

// A key's attribute content by letter: 'a' and 'b' two linear contents,
// 'd' the default record's content, 'n' a content holding a NaN (it never
// equals anything).
void ContentOf(char letter, OzmUInt32& flags, OzmUInt32* data)
{
    data[0] = data[1] = data[3] = 0;
    data[2] = kThirds;
    switch (letter)
    {
    case 'a':
        flags = kLinear | OzmAnimCurveDef::eTangentAuto;
        break;
    case 'b':
        flags = kLinear | OzmAnimCurveDef::eTangentAuto;
        data[0] = 0x3F800000u;  // 1.0f
        break;
    case 'd':
        flags = kDefaultFlags;
        break;
    default:
        flags = kCubicUser;
        data[0] = 0x7FC00000u;  // NaN
        break;
    }
}

// Appends one key per letter at the end of the curve, as readers do.
void AppendKeys(VFCurve& curve, const std::string& letters)
{
    for (char letter : letters)
    {
        OzmUInt32 flags, data[4];
        ContentOf(letter, flags, data);
        const int i = curve.KeyGetCount();
        ASSERT_TRUE(curve.KeySetAttr(i, flags, data));
        curve.KeyGetRecord(i)->mTime = OzmInt64(i) * 100;
        curve.KeyGetRecord(i)->mValue = OzmFloat(i);
    }
}

// How the keys hold their records: per key '=' when it shares its left
// neighbour's record, 'D' when it holds the default record, 'o' otherwise;
// and every record's count equal to the keys holding it (checked for
// records outside the default one, which other curves share).
std::string Shape(const VFCurve& curve)
{
    std::string shape;
    const VFCurveKeyAttr* def = VFCurveKeyAttrPool::GetDefault();
    std::map<const VFCurveKeyAttr*, int> holders;
    for (int i = 0; i < curve.KeyGetCount(); ++i)
    {
        const VFCurveKeyAttr* a = curve.KeyGetRecord(i)->mAttr;
        ++holders[a];
        if (i > 0 && a == curve.KeyGetRecord(i - 1)->mAttr)
            shape += '=';
        else
            shape += a == def ? 'D' : 'o';
    }
    for (const auto& [a, count] : holders)
    {
        if (a != def)
        {
            EXPECT_EQ(VFCurveKeyAttrPool::GetRefCount(a), count);
        }
    }
    return shape;
}

struct ShareCase
{
    const char* name;
    std::string before;  // keys of an earlier bracket
    std::string keys;    // keys appended in one bracket
};

class VFCurveKeySharingCases : public VFCurveKeySharing, public ::testing::WithParamInterface<ShareCase>
{};

// Written in a bracket, the keys hold their records exactly as when each
// key got its own record and the close merged them: the merge runs over the
// written keys and the one before them, only on curves longer than 16 keys,
// never replaces the first key's record and never matches a NaN.
TEST_P(VFCurveKeySharingCases, AppendsInABracketShareAsTheCloseWouldLeaveThem)
{
    const ShareCase& c = GetParam();
    VFCurve written, reference;
    for (VFCurve* curve : {&written, &reference})
    {
        curve->KeyModifyBegin();
        AppendKeys(*curve, c.before);
        curve->KeyModifyEnd();
    }

    written.KeyModifyBegin();
    AppendKeys(written, c.keys);
    written.KeyModifyEnd();

    // Outside a bracket every key keeps its own record; the merge is run by
    // hand over the range the close covers.
    AppendKeys(reference, c.keys);
    const int count = reference.KeyGetCount();
    if (count > written.GetMergeThreshold()) reference.ShareEqualKeyAttrs(int(c.before.size()) - 1, count - 1);

    const std::string shape = Shape(written);
    EXPECT_EQ(shape, Shape(reference));
    EXPECT_EQ(written.KeyAttrRunCount(), reference.KeyAttrRunCount());
    for (int i = 0; i < count; ++i)
    {
        const VFCurveKey w = written.KeyGet(i), r = reference.KeyGet(i);
        EXPECT_EQ(w.mFlags, r.mFlags) << i;
        EXPECT_EQ(0, std::memcmp(w.mData, r.mData, sizeof w.mData)) << i;
    }
}

INSTANTIATE_TEST_SUITE_P(
    Runs, VFCurveKeySharingCases,
    ::testing::Values(ShareCase{"LongRunsOfTwoContents", "", "aaaaaaaaaabbbbbbbbbbaaaaa"},
                      ShareCase{"SixteenKeysAreNotMerged", "", "aaaaaaaabbbbbbbb"},
                      ShareCase{"SeventeenKeysAre", "", "aaaaaaaabbbbbbbbb"},
                      ShareCase{"TheFirstKeyKeepsItsOwnDefaultContent", "", "ddddaaaaaaaaaaaaaaaaddd"},
                      ShareCase{"NaNContentsNeverShare", "", "aaaannnnnnaaaaaaaaaann"},
                      ShareCase{"AppendedToAnEarlierBracketsKeys", "aaaaaaaaaaaaaaaaaaaa", "aaaabbbbdddd"},
                      ShareCase{"ShortBracketOnALongCurve", "bbbbbbbbbbbbbbbbbbbb", "b"},
                      ShareCase{"ShortCurveThenGrowingPastTheThreshold", "aaaa", "aaaaaaaaaaaaaaaaa"},
                      ShareCase{"RunsOverSeveralKeyBlocks", "aaa",
                                std::string(50, 'a') + "nnn" + std::string(40, 'b') + "aa"}),
    [](const ::testing::TestParamInfo<ShareCase>& param) { return std::string(param.param.name); });

// Run form: letters grouped into runs of one content; key form: a run a key.
void AppendKeysAtOnce(VFCurve& curve, const std::string& letters, bool byRuns)
{
    const int first = curve.KeyGetCount();
    std::vector<OzmInt64> times;
    std::vector<OzmFloat> values;
    std::vector<OzmUInt32> flags, words;
    std::vector<int> counts;
    for (size_t k = 0; k < letters.size(); ++k)
    {
        times.push_back(OzmInt64(first + int(k)) * 100);
        values.push_back(OzmFloat(first + int(k)));
        if (byRuns && k > 0 && letters[k] == letters[k - 1])
        {
            ++counts.back();
            continue;
        }
        OzmUInt32 f, data[4];
        ContentOf(letters[k], f, data);
        flags.push_back(f);
        words.insert(words.end(), data, data + 4);
        counts.push_back(1);
    }
    ASSERT_TRUE(curve.KeysAppendWritten(int(letters.size()), times.data(), values.data(), int(flags.size()),
                                        flags.data(), words.data(), byRuns ? counts.data() : nullptr));
}

// One write of a whole curve's keys, by runs or a key at a time, leaves
// them as writing the keys one by one does once the bracket closes.
TEST_P(VFCurveKeySharingCases, BulkWriteLeavesKeysAsKeyByKeyWrites)
{
    const ShareCase& c = GetParam();
    for (bool byRuns : {true, false})
    {
        SCOPED_TRACE(byRuns ? "by runs" : "by keys");
        VFCurve one, bulk;
        for (VFCurve* curve : {&one, &bulk})
        {
            curve->KeyModifyBegin();
            AppendKeys(*curve, c.before);
            curve->KeyModifyEnd();
            curve->KeyModifyBegin();
        }
        AppendKeys(one, c.keys);
        AppendKeysAtOnce(bulk, c.keys, byRuns);
        one.KeyModifyEnd();
        bulk.KeyModifyEnd();

        ASSERT_EQ(bulk.KeyGetCount(), one.KeyGetCount());
        EXPECT_EQ(Shape(bulk), Shape(one));
        for (int i = 0; i < one.KeyGetCount(); ++i)
        {
            const VFCurveKey w = bulk.KeyGet(i), r = one.KeyGet(i);
            EXPECT_EQ(w.mTime, r.mTime) << i;
            EXPECT_EQ(w.mValue, r.mValue) << i;
            EXPECT_EQ(w.mFlags, r.mFlags) << i;
            EXPECT_EQ(0, std::memcmp(w.mData, r.mData, sizeof w.mData)) << i;
        }
    }
}

TEST_F(VFCurveKeySharing, BulkWriteRefusesRunsThatDoNotHoldTheKeys)
{
    VFCurve curve;
    const OzmInt64 times[3] = {0, 1, 2};
    const OzmFloat values[3] = {0, 1, 2};
    OzmUInt32 flags, words[4];
    ContentOf('a', flags, words);
    for (int count : {2, 4}) EXPECT_FALSE(curve.KeysAppendWritten(3, times, values, 1, &flags, words, &count)) << count;
    EXPECT_FALSE(curve.KeysAppendWritten(3, times, values, 1, &flags, words));
    EXPECT_FALSE(curve.KeysAppendWritten(-1, times, values, 0, &flags, words));
    EXPECT_EQ(curve.KeyGetCount(), 0);
}

// A bulk write fills whole key blocks and part of the next: the slots past
// its keys stay empty (a key written there later finds no record), and
// clearing the curve gives every record back to the pool.
TEST_F(VFCurveKeySharing, BulkWriteLeavesTheSlotsPastItsKeysEmpty)
{
    std::vector<VFCurveKeyAttr*> spare(500);
    VFCurveKeyAttrPool::AllocateMany(spare.data(), int(spare.size()));
    VFCurveKeyAttrPool::ReleaseMany(spare.data(), int(spare.size()));
    const int freeBefore = VFCurveKeyAttrPool::GetFreeCount();
    for (bool inBracket : {true, false})
    {
        SCOPED_TRACE(inBracket ? "in a bracket" : "outside a bracket");
        VFCurve curve;
        const std::string letters = std::string(50, 'a') + "nnn" + std::string(40, 'b') + "aa";
        if (inBracket) curve.KeyModifyBegin();
        AppendKeysAtOnce(curve, letters, true);
        if (inBracket) curve.KeyModifyEnd();
        const int count = curve.KeyGetCount();
        ASSERT_EQ(count, int(letters.size()));
        const int room = (curve.GetLastBlock() + 1) * VFCurveKeyStore::kKeysPerBlock;
        ASSERT_GT(room, count);
        for (int i = count; i < room; ++i)
        {
            const VFCurveKeyRecord* r = curve.KeyGetRecord(i);
            ASSERT_NE(r, nullptr) << i;
            EXPECT_EQ(r->mAttr, nullptr) << i;
            EXPECT_EQ(r->mTime, 0) << i;
            EXPECT_EQ(r->mValue, 0.0f) << i;
        }
        curve.KeyClear();
        EXPECT_EQ(VFCurveKeyAttrPool::GetFreeCount(), freeBefore);
    }
}

// Clearing a curve gives back every record its keys held, whatever the
// lengths of their runs of one record (a run is counted several keys at a
// time, so every length around that step, and runs across a key block's
// end) and wherever the default record comes in between.
TEST_F(VFCurveKeySharing, ClearingGivesBackTheRecordsOfRunsOfAnyLength)
{
    std::vector<VFCurveKeyAttr*> spare(500);
    VFCurveKeyAttrPool::AllocateMany(spare.data(), int(spare.size()));
    VFCurveKeyAttrPool::ReleaseMany(spare.data(), int(spare.size()));
    const int block = VFCurveKeyStore::kKeysPerBlock;
    struct Run
    {
        char mLetter;
        int mKeys;
    };
    const std::vector<std::vector<Run>> cases = {
        {{'a', 1}, {'b', 2}, {'a', 3}, {'b', 4}, {'a', 5}, {'b', 6}, {'a', 7}, {'b', 8}, {'a', 9}},
        {{'a', block - 1}, {'b', 5}, {'a', block + 3}},
        {{'a', block + 1}, {'d', 4}, {'a', 4}, {'d', 1}, {'b', 2 * block}},
        {{'n', 1}, {'a', 4}, {'n', 1}, {'a', 8}, {'n', 1}, {'a', 3}, {'n', 2}},
        {{'d', 7}, {'a', 6}, {'d', block}},
    };
    for (size_t c = 0; c < cases.size(); ++c)
        for (bool inBracket : {true, false})
        {
            SCOPED_TRACE(testing::Message() << "case " << c << (inBracket ? " in a bracket" : ""));
            std::string letters;
            for (const Run& run : cases[c]) letters += std::string(size_t(run.mKeys), run.mLetter);
            const int freeBefore = VFCurveKeyAttrPool::GetFreeCount();
            const OzmInt defaultBefore = VFCurveKeyAttrPool::GetRefCount(VFCurveKeyAttrPool::GetDefault());
            {
                VFCurve curve;
                if (inBracket) curve.KeyModifyBegin();
                AppendKeys(curve, letters);
                if (inBracket) curve.KeyModifyEnd();
                ASSERT_EQ(curve.KeyGetCount(), int(letters.size()));
                curve.KeyClear();
                EXPECT_EQ(curve.KeyGetCount(), 0);
                EXPECT_EQ(VFCurveKeyAttrPool::GetFreeCount(), freeBefore);
            }
            EXPECT_EQ(VFCurveKeyAttrPool::GetRefCount(VFCurveKeyAttrPool::GetDefault()), defaultBefore);
        }
}

// A curve filled by one bulk write answers its end times and gives its
// records back at the clear without reading its keys, until an edit: each
// edit below must leave the times and the records' counts right.
TEST_F(VFCurveKeySharing, AFilledCurveKeepsItsEndsAndRecordsRightThroughEdits)
{
    struct Edit
    {
        const char* mName;
        void (*mApply)(VFCurve&);
    };
    const Edit edits[] = {
        {"none", [](VFCurve&) {}},
        {"first key removed", [](VFCurve& c) { ASSERT_TRUE(c.KeyRemove(0)); }},
        {"key appended", [](VFCurve& c) { ASSERT_GE(c.KeyAppend(OzmTime(1000000), 1.0f), 0); }},
        {"one key's record made its own", [](VFCurve& c) { c.KeySetDataFloat(5, 0, 2.0f); }},
        {"last time written in place", [](VFCurve& c) { c.KeyGetRecord(c.KeyGetCount() - 1)->mTime = 99999; }},
        {"second bulk write", [](VFCurve& c) { AppendKeysAtOnce(c, "bb", true); }},
    };
    // Records taken in batches leave the free count as it was.
    std::vector<VFCurveKeyAttr*> spare(500);
    VFCurveKeyAttrPool::AllocateMany(spare.data(), int(spare.size()));
    VFCurveKeyAttrPool::ReleaseMany(spare.data(), int(spare.size()));
    for (const Edit& edit : edits)
        for (const char* letters :
             {"aaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaa", "aaaaaaaabbbbbbbbbbbbbbbbbbbbb"})
        {
            SCOPED_TRACE(testing::Message() << edit.mName << ", " << letters);
            const int freeBefore = VFCurveKeyAttrPool::GetFreeCount();
            const OzmInt defaultBefore = VFCurveKeyAttrPool::GetRefCount(VFCurveKeyAttrPool::GetDefault());
            {
                VFCurve curve;
                curve.KeyModifyBegin();
                AppendKeysAtOnce(curve, letters, true);
                curve.KeyModifyEnd();
                edit.mApply(curve);
                OzmInt64 first = -1, last = -1;
                ASSERT_TRUE(curve.KeyGetEndTimes(first, last));
                EXPECT_EQ(first, curve.KeyGetTime(0).Get());
                EXPECT_EQ(last, curve.KeyGetTime(curve.KeyGetCount() - 1).Get());
                curve.KeyClear();
                EXPECT_FALSE(curve.KeyGetEndTimes(first, last));
                EXPECT_EQ(VFCurveKeyAttrPool::GetFreeCount(), freeBefore);
            }
            EXPECT_EQ(VFCurveKeyAttrPool::GetRefCount(VFCurveKeyAttrPool::GetDefault()), defaultBefore);
        }
}

// Bulk writes mixed with other changes in one bracket: whatever the writes
// left unmerged (keys written before the curve grew past the threshold,
// keys given their own record by an edit and then the same content again,
// keys of an earlier bracket) the close still merges, exactly as when every
// key was written one by one. Steps: "W" a bulk write of the letters by
// runs, "K" the letters written key by key, "E" key 5 given 'b' and then
// 'a' again, "C" the keys cleared.
TEST_F(VFCurveKeySharing, TheCloseMergesWhatBulkWritesLeftUnmerged)
{
    struct Step
    {
        char kind;
        std::string letters;
    };
    struct Case
    {
        const char* name;
        std::string before;  // keys of an earlier bracket
        std::vector<Step> steps;
    };
    const std::string a20(20, 'a');
    const Case cases[] = {
        {"OneWrite", "", {{'W', a20}}},
        {"EditedAfterTheWrite", "", {{'W', a20}, {'E', ""}}},
        {"WrittenAgainAfterAnEdit", "", {{'W', a20}, {'E', ""}, {'W', "aaaaa"}}},
        {"FirstWriteBelowTheThreshold", "", {{'W', "aaaaaaaaaa"}, {'W', "aaaaaaaaaa"}}},
        {"KeysWrittenOneByOneFirst", "", {{'K', "aaaaaaaaaaaaaaaaaa"}, {'W', "aaaaa"}}},
        {"WrittenAfterAClear", "", {{'K', "aaaaaaaa"}, {'E', ""}, {'C', ""}, {'W', a20}}},
        {"AfterAClearAndAnEdit", "", {{'C', ""}, {'W', a20}, {'E', ""}}},
        {"OnKeysOfAnEarlierBracket", "aaaaaaaaaaaaaaaaaaaa", {{'W', a20}}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        VFCurve bulk, one;
        for (VFCurve* curve : {&bulk, &one})
        {
            curve->KeyModifyBegin();
            AppendKeys(*curve, c.before);
            curve->KeyModifyEnd();
            curve->KeyModifyBegin();
        }
        for (const Step& step : c.steps)
        {
            if (step.kind == 'W')
            {
                AppendKeysAtOnce(bulk, step.letters, true);
                AppendKeys(one, step.letters);
            }
            else if (step.kind == 'K')
            {
                for (VFCurve* curve : {&bulk, &one}) AppendKeys(*curve, step.letters);
            }
            else if (step.kind == 'E')
            {
                for (VFCurve* curve : {&bulk, &one})
                    for (char letter : {'b', 'a'})
                    {
                        OzmUInt32 flags, data[4];
                        ContentOf(letter, flags, data);
                        ASSERT_TRUE(curve->KeySetAttr(5, flags, data));
                    }
            }
            else
            {
                for (VFCurve* curve : {&bulk, &one}) curve->KeyClear();
            }
        }
        bulk.KeyModifyEnd();
        one.KeyModifyEnd();
        ASSERT_EQ(bulk.KeyGetCount(), one.KeyGetCount());
        EXPECT_EQ(Shape(bulk), Shape(one));
        EXPECT_EQ(bulk.KeyAttrRunCount(), one.KeyAttrRunCount());
    }
}

// A key that took its neighbour's record at once is written by copy on
// write: changing it, or its neighbour, before the bracket closes leaves
// the other key as it was.
TEST_F(VFCurveKeySharing, KeysSharingAtOnceAreWrittenApart)
{
    VFCurve curve;
    curve.KeyModifyBegin();
    AppendKeys(curve, std::string(30, 'a'));
    // Shared before the close from the key that makes the curve longer
    // than 16 on: no record was taken for the later keys.
    ASSERT_EQ(curve.KeyGetRecord(20)->mAttr, curve.KeyGetRecord(19)->mAttr);
    EXPECT_EQ(VFCurveKeyAttrPool::GetRefCount(curve.KeyGetRecord(16)->mAttr), 15);
    EXPECT_NE(curve.KeyGetRecord(14)->mAttr, curve.KeyGetRecord(15)->mAttr);

    curve.KeySetDataFloat(20, 0, 2.5f);
    OzmUInt32 flags, data[4];
    ContentOf('b', flags, data);
    ASSERT_TRUE(curve.KeySetAttr(10, flags, data));
    curve.KeyModifyEnd();

    for (int i = 0; i < 30; ++i)
    {
        SCOPED_TRACE(i);
        EXPECT_EQ(curve.KeyGetDataFloat(i, 0), i == 20 ? 2.5f : (i == 10 ? 1.0f : 0.0f));
        EXPECT_EQ(curve.KeyGetFlags(i), kLinear | OzmAnimCurveDef::eTangentAuto);
    }
    EXPECT_EQ(Shape(curve), "o" + std::string(9, '=') + "oo" + std::string(8, '=') + "oo" + std::string(8, '='));
}

// For each key the first key holding the same record, -1 for the default
// one: which keys share, next to each other or not.
std::vector<int> Holders(const VFCurve& curve)
{
    std::map<const VFCurveKeyAttr*, int> first;
    std::vector<int> holders;
    for (int i = 0; i < curve.KeyGetCount(); ++i)
    {
        const VFCurveKeyAttr* a = curve.KeyGetRecord(i)->mAttr;
        holders.push_back(a == VFCurveKeyAttrPool::GetDefault() ? -1 : first.emplace(a, i).first->second);
    }
    return holders;
}

// Appends one key per letter through KeyAdd, which never shares at once.
void AddKeysAtTheEnd(VFCurve& curve, const std::string& letters)
{
    for (char letter : letters)
    {
        VFCurveKey key;
        ContentOf(letter, key.mFlags, key.mData);
        const int i = curve.KeyGetCount();
        key.mValue = OzmFloat(i);
        ASSERT_EQ(curve.KeyAdd(OzmTime(OzmInt64(i) * 100), key), i);
    }
}

// Keys appended in a bracket, then moved or removed before it closes, hold
// their records as when each had its own until the close merged them.
// Shared at once, they would stay shared where the close merges nothing:
// below the range it covers, once keys before them were removed or
// inserted, or on a curve left too short to merge.
TEST_F(VFCurveKeySharing, KeysMovedBeforeTheCloseShareAsTheCloseLeavesThem)
{
    enum class Change
    {
        eRemoveMarkedBelow,
        eRemoveRangeBelow,
        eInsertBefore
    };
    const std::string as(20, 'a'), bs(10, 'b');
    const struct
    {
        const char* mName;
        std::string mBefore, mKeys;
        Change mChange;
    } cases[] = {
        {"five keys below removed by marks", as, bs, Change::eRemoveMarkedBelow},
        {"ten keys below removed, fourteen left", "", std::string(24, 'a'), Change::eRemoveRangeBelow},
        {"five keys inserted before", as, bs, Change::eInsertBefore},
    };
    for (const auto& c : cases)
        for (bool bulk : {false, true})
        {
            SCOPED_TRACE(std::string(c.mName) + (bulk ? ", written at once" : ", written key by key"));
            VFCurve written, reference;
            for (VFCurve* curve : {&written, &reference})
            {
                curve->KeyModifyBegin();
                AppendKeys(*curve, c.mBefore);
                curve->KeyModifyEnd();
                curve->KeyModifyBegin();
            }
            if (bulk)
                AppendKeysAtOnce(written, c.mKeys, true);
            else
                AppendKeys(written, c.mKeys);
            AddKeysAtTheEnd(reference, c.mKeys);
            for (VFCurve* curve : {&written, &reference})
            {
                switch (c.mChange)
                {
                case Change::eRemoveMarkedBelow:
                {
                    std::vector<unsigned char> marks(size_t(curve->KeyGetCount()), 0);
                    std::fill(marks.begin(), marks.begin() + 5, 1);
                    curve->RemoveMarkedKeys(marks.data());
                    break;
                }
                case Change::eRemoveRangeBelow:
                    ASSERT_TRUE(curve->KeyRemove(0, 9));
                    break;
                case Change::eInsertBefore:
                    for (int k = 1; k <= 5; ++k)
                    {
                        VFCurveKey key;
                        ContentOf('b', key.mFlags, key.mData);
                        ASSERT_EQ(curve->KeyAdd(OzmTime(OzmInt64(k) * 10), key), k);
                    }
                    break;
                }
                curve->KeyModifyEnd();
            }
            ASSERT_EQ(written.KeyGetCount(), reference.KeyGetCount());
            EXPECT_EQ(Shape(written), Shape(reference));
            EXPECT_EQ(Holders(written), Holders(reference));
            for (int i = 0; i < written.KeyGetCount(); ++i)
            {
                const VFCurveKey w = written.KeyGet(i), r = reference.KeyGet(i);
                EXPECT_EQ(w.mTime, r.mTime) << i;
                EXPECT_EQ(w.mFlags, r.mFlags) << i;
                EXPECT_EQ(0, std::memcmp(w.mData, r.mData, sizeof w.mData)) << i;
            }
        }
}

// Nothing shares at once after such a change, up to the close; the next
// bracket shares at once again.
TEST_F(VFCurveKeySharing, AChangeOtherThanAnAppendEndsSharingAtOnce)
{
    VFCurve curve;
    curve.KeyModifyBegin();
    AppendKeys(curve, std::string(20, 'a'));
    ASSERT_EQ(curve.KeyGetRecord(19)->mAttr, curve.KeyGetRecord(18)->mAttr);
    ASSERT_TRUE(curve.KeyRemove(19));
    // Every key has a record of its own again, and keeps it while appended.
    EXPECT_EQ(Shape(curve), std::string(19, 'o'));
    AppendKeys(curve, "aa");
    EXPECT_EQ(Shape(curve), std::string(21, 'o'));
    curve.KeyModifyEnd();
    EXPECT_EQ(Shape(curve), "o" + std::string(20, '='));
    curve.KeyModifyBegin();
    AppendKeys(curve, "aa");
    EXPECT_EQ(Shape(curve), "o" + std::string(22, '='));
    curve.KeyModifyEnd();
}

// Several threads write, edit and drop curves at once, each taking and
// giving back records through its own cache and the shared pool: every
// curve reads what its thread wrote, every record is counted once per key,
// and the records of the threads that ended are back in the pool.
TEST_F(VFCurveKeySharing, ThreadsWritingCurvesAtOnceKeepTheirRecordsApart)
{
    constexpr int kThreads = 4;
    constexpr int kRounds = 30;
    constexpr int kKeys = 300;
    const int freeBefore = VFCurveKeyAttrPool::GetFreeCount();
    std::vector<int> failures(kThreads, 0);
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t)
        threads.emplace_back([t, &failures] {
            for (int round = 0; round < kRounds; ++round)
            {
                VFCurve curves[2];
                for (VFCurve& curve : curves)
                {
                    curve.KeyModifyBegin();
                    for (int i = 0; i < kKeys; ++i)
                    {
                        // Runs of equal keys, some of them distinct per
                        // thread, so that records are both shared and
                        // taken one by one.
                        const OzmUInt32 data[4] = {i % 7 == 0 ? OzmUInt32(t * 1000 + i) : 0u, 0u, kThirds, 0u};
                        curve.KeySetAttr(i, kLinear | OzmAnimCurveDef::eTangentAuto, data);
                        curve.KeyGetRecord(i)->mValue = OzmFloat(t * kKeys + i);
                    }
                    curve.KeyModifyEnd();
                    // Some keys edited after the close, by copy on write.
                    for (int i = 3; i < kKeys; i += 50) curve.KeySetDataFloat(i, 1, OzmFloat(t + 1));
                }
                for (const VFCurve& curve : curves)
                    for (int i = 0; i < kKeys; ++i)
                    {
                        const OzmUInt32 word0 = i % 7 == 0 ? OzmUInt32(t * 1000 + i) : 0u;
                        const OzmFloat word1 = i % 50 == 3 ? OzmFloat(t + 1) : 0.0f;
                        const VFCurveKey key = curve.KeyGet(i);
                        if (key.mValue != OzmFloat(t * kKeys + i) || key.mData[0] != word0 ||
                            key.GetDataFloat(1) != word1 || key.mData[2] != kThirds)
                            ++failures[size_t(t)];
                    }
                if (Shape(curves[0]) != Shape(curves[1])) ++failures[size_t(t)];
                curves[round % 2].KeyClear();
            }
        });
    for (std::thread& thread : threads) thread.join();
    for (int t = 0; t < kThreads; ++t) EXPECT_EQ(failures[size_t(t)], 0) << "thread " << t;
    EXPECT_GE(VFCurveKeyAttrPool::GetFreeCount(), freeBefore);
}

// A thread keeps records of its own: when it ends they go back to the
// pool, none lost.
TEST_F(VFCurveKeySharing, TheRecordsOfAThreadThatEndsGoBackToThePool)
{
    // Enough free records in the pool that the thread takes no fresh one.
    std::vector<VFCurveKeyAttr*> spare(500);
    VFCurveKeyAttrPool::AllocateMany(spare.data(), int(spare.size()));
    VFCurveKeyAttrPool::ReleaseMany(spare.data(), int(spare.size()));
    const int freeBefore = VFCurveKeyAttrPool::GetFreeCount();
    std::thread([] {
        std::vector<VFCurveKeyAttr*> taken;
        for (int i = 0; i < 150; ++i) taken.push_back(VFCurveKeyAttrPool::Allocate());
        for (int i = 0; i < 100; ++i) VFCurveKeyAttrPool::Release(taken[size_t(i)]);
        VFCurveKeyAttrPool::ReleaseMany(taken.data() + 100, 50);
    }).join();
    EXPECT_EQ(VFCurveKeyAttrPool::GetFreeCount(), freeBefore);
}

}  // namespace
