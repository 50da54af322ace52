/*
 * Tests how a key curve stores its keys: records sit in 1024-byte blocks of 42 keys, a table of
 * block pointers grows in steps of 32, and attribute records are reference counted and shared
 * between keys. Each test first initialises the pools that curves share, then builds curves and
 * checks counts, capacities and record pointers; the memory tests also count requests through
 * swapped allocation hooks. Pool and hook state outlives a single curve, so tests compare counts
 * taken before and after, and empty or refill the block cache at set points.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <set>
#include <thread>
#include <vector>

#include "animation/curve/vf_curve.h"
#include "animation/curve/vf_curve_pools.h"
#include "support/counting_hooks.h"
#include "vf_curve_fixture.h"

namespace {

using Def = OzmAnimCurveDef;

class VFCurveStorage : public ::testing::Test
{
protected:
    // Runs before each test because one test below releases the pools and others empty the block
    // cache; a test may therefore rely on a spare block being cached when it starts.
    void SetUp() override { VFCurvePoolsInit(); }
};

TEST_F(VFCurveStorage, NewCurveIsEmptyWithItsInitialSettings)
{
    VFCurve curve;
    EXPECT_EQ(curve.KeyGetCount(), 0);
    EXPECT_EQ(curve.GetKeyCapacity(), 0);
    EXPECT_EQ(curve.GetLastBlock(), -1);
    EXPECT_EQ(curve.GetColor()[0], 1.0f);
    EXPECT_EQ(curve.GetColor()[1], 1.0f);
    EXPECT_EQ(curve.GetColor()[2], 1.0f);
    EXPECT_EQ(curve.GetValue(), 0.0f);
    EXPECT_EQ(curve.GetPreExtrapolation(), 1);
    EXPECT_EQ(curve.GetPostExtrapolation(), 1);
    EXPECT_EQ(curve.GetPreExtrapolationCount(), 0);
    EXPECT_EQ(curve.GetPostExtrapolationCount(), 0);
    EXPECT_EQ(curve.GetMergeThreshold(), 16);
    EXPECT_EQ(curve.GetOptions(), 3u);
    EXPECT_FALSE(curve.HasCandidate());
}

TEST_F(VFCurveStorage, RoomGrowsByBlocksAndTableSteps)
{
    // Capacity counts the keys the table could address, while lastBlock counts the blocks really
    // allocated. With 42 keys to a block and 32 pointers to a table step, one step covers 1344
    // keys. Room for 1345 needs key index 1344, which lies in block 1344 / 42 = 32, so the table
    // takes a second step and the capacity becomes 2688.
    const struct
    {
        int room;
        int capacity;
        int lastBlock;
    } rows[] = {{1, 1344, 0}, {43, 1344, 1}, {1345, 2688, 32}, {2689, 4032, 64}, {4033, 5376, 96}, {5377, 6720, 128}};
    VFCurve curve;
    for (const auto& r : rows)
    {
        EXPECT_TRUE(curve.ResizeKeyBuffer(r.room, false));
        EXPECT_EQ(curve.GetKeyCapacity(), r.capacity) << r.room;
        EXPECT_EQ(curve.GetLastBlock(), r.lastBlock) << r.room;
        EXPECT_NE(curve.KeyGetRecord(r.room - 1), nullptr);
        // The first key past the last allocated block has no record, even where the table already
        // has a slot for that block.
        EXPECT_EQ(curve.KeyGetRecord((r.lastBlock + 1) * VFCurve::kKeysPerBlock), nullptr);
        EXPECT_EQ(curve.KeyGetCount(), 0);
    }
}

// Hooks that note the size of every request, as a user's hooks see them.
class RequestSizes
{
public:
    RequestSizes() : mSaved(OzmGetMemoryHooks())
    {
        // The hooks are plain function pointers with no context argument, so the log has to be
        // static; it is cleared here so that sizes from an earlier instance are not counted.
        sCount = 0;
        OzmSetMemoryHooks({&std::free, &Malloc, &Calloc, &Realloc});
    }
    ~RequestSizes() { OzmSetMemoryHooks(mSaved); }
    static int Count(size_t size) { return int(std::count(sSizes, sSizes + sCount, size)); }

private:
    static void Note(size_t size)
    {
        // Requests after the first 256 are still served but no longer logged, so Count is exact
        // only for short stretches of work.
        if (sCount < kMax) sSizes[sCount++] = size;
    }
    static void* Malloc(size_t size) { return Note(size), std::malloc(size); }
    static void* Calloc(size_t count, size_t size) { return Note(count * size), std::calloc(count, size); }
    static void* Realloc(void* block, size_t size) { return Note(size), std::realloc(block, size); }
    static constexpr int kMax = 256;
    static inline size_t sSizes[kMax];
    static inline int sCount;
    OzmMemoryHooks mSaved;
};

TEST_F(VFCurveStorage, TableTakesOnlyTheStepsTheRoomNeeds)
{
    // Room for 2689 keys is three steps of 1344: a 768-byte table, not a
    // doubled 1024-byte one.
    VFCurve* curve = VFCurveCreate();
    // Takes the table to two steps before the hooks go in, so that only the growth to the third
    // step is logged: 3 steps of 32 pointers of 8 bytes make 768.
    curve->ResizeKeyBuffer(1345, false);
    {
        RequestSizes sizes;
        curve->ResizeKeyBuffer(2689, false);
        EXPECT_EQ(RequestSizes::Count(768), 1);
    }
    EXPECT_EQ(curve->GetKeyCapacity(), 4032);
    delete curve;

    // Keys added one at a time grow the table the same way, and the keys
    // already stored survive each growth.
    VFCurve appended;
    for (int i = 0; i < 2689; ++i) ASSERT_EQ(appended.KeyAppend(OzmTime(i), OzmFloat(i)), i);
    EXPECT_EQ(appended.GetKeyCapacity(), 4032);
    VFCurve added;
    VFCurveKey key;
    // Going down in time puts each new key in front of the others, so KeyAdd returns 0 and the
    // stored keys have to shift, across block borders too once there are more than 42.
    for (int i = 2688; i >= 0; --i)
    {
        key.mValue = OzmFloat(i);
        ASSERT_EQ(added.KeyAdd(OzmTime(i), key), 0);
    }
    EXPECT_EQ(added.GetKeyCapacity(), 4032);
    // These indices lie on both sides of a block border (41 and 42) and of the table steps (1343
    // and 1344, 2687 and 2688), where a wrong shift or a lost table entry would show first.
    for (int i : {0, 41, 42, 1343, 1344, 2687, 2688})
    {
        EXPECT_EQ(appended.KeyGetValue(i), OzmFloat(i)) << i;
        EXPECT_EQ(added.KeyGetValue(i), OzmFloat(i)) << i;
        EXPECT_EQ(added.KeyGetTime(i).Get(), i) << i;
    }
}

TEST_F(VFCurveStorage, ResizeRefusesNegativeAndHugeCounts)
{
    VFCurve curve;
    curve.ResizeKeyBuffer(10, false);
    // A refused count must leave the curve as the resize to 10 made it: one table step and block
    // 0.
    for (int n : {-1, -0x7FFFFFFF, VFCurve::kMaxKeyCount + 1, 0x7FFFFFFF})
    {
        EXPECT_FALSE(curve.ResizeKeyBuffer(n, false)) << n;
        EXPECT_EQ(curve.GetKeyCapacity(), 1344) << n;
        EXPECT_EQ(curve.GetLastBlock(), 0) << n;
    }
}

TEST_F(VFCurveStorage, DataValuesFollowTheStorageRule)
{
    // Weights and velocities are kept as 16-bit integers, scaled by 9999 and cut toward zero: 0.5
    // gives 4999.5, stored as 4999, and -0.25 gives -2499. Weights are held between raw 1 and
    // 9899, so 1.5 ends at 9899 and -3 at 1. Velocities stop at the 16-bit limits, as 10 would
    // need 99990. NaN becomes the lowest weight, or a zero velocity.
    const struct
    {
        Def::EDataIndex index;
        OzmFloat stored;
        OzmInt16 raw;
    } rows[] = {
        {Def::eRightWeight, 1.5f, 9899},     {Def::eNextLeftWeight, 0.0f, 1},
        {Def::eRightWeight, -3.0f, 1},       {Def::eRightWeight, NAN, 1},
        {Def::eRightVelocity, 0.5f, 4999},   {Def::eNextLeftVelocity, -0.25f, -2499},
        {Def::eRightVelocity, 10.0f, 32767}, {Def::eNextLeftVelocity, -1e30f, -32768},
        {Def::eRightVelocity, NAN, 0},
    };
    for (const auto& r : rows)
    {
        VFCurve curve;
        curve.KeyAdd(Sec(0), MakeKey(0, 0, kCubicUser));
        curve.KeySetDataValue(0, r.index, r.stored);
        // The 16-bit slots are numbered from zero, two lower than the data index that names the
        // same value.
        EXPECT_EQ(curve.KeyGet(0).GetDataShort(r.index - 2), r.raw) << r.index << " " << r.stored;
        EXPECT_FLOAT_EQ(curve.KeyGetDataValue(0, r.index), r.raw / 9999.0f);
    }
    VFCurve curve;
    curve.KeyAdd(Sec(0), MakeKey(0, 0, kCubicUser));
    curve.KeySetDataValue(0, Def::eNextLeftSlope, 2.5f);
    EXPECT_EQ(curve.KeyGetDataFloat(0, 1), 2.5f);
    curve.KeySetDataFloat(0, 2, -0.75f);
    EXPECT_EQ(curve.KeyGetDataFloat(0, 2), -0.75f);
}

TEST_F(VFCurveStorage, SetAttrRecordsOnlyRealChangesAndAppendsAtTheCount)
{
    VFCurve curve;
    VFCurveKey key = MakeKey(0, 1, kCubicUser, 2.0f);
    curve.KeyAdd(Sec(0), key);

    // Writing back identical flags and data inside the bracket counts as no change, so the flags
    // and first index checked below come from the append alone.
    curve.KeyModifyBegin();
    EXPECT_TRUE(curve.KeySetAttr(0, key.mFlags, key.mData));
    EXPECT_EQ(curve.GetChangeCount(), 0);
    // Index equal to the count: a key is appended, room is made first.
    EXPECT_TRUE(curve.KeySetAttr(1, key.mFlags, key.mData));
    EXPECT_EQ(curve.KeyGetCount(), 2);
    EXPECT_EQ(curve.GetChangeFlags(), 0x0810u);
    EXPECT_EQ(curve.GetChangeFirst(), 1);
    curve.KeyModifyEnd();

    // Beyond the room made: refused, nothing written anywhere.
    EXPECT_FALSE(curve.KeySetAttr(5000, key.mFlags, key.mData));
    EXPECT_FALSE(curve.KeySetAttr(-1, key.mFlags, key.mData));
    EXPECT_EQ(curve.KeyGetCount(), 2);

    // Inside the room but past the count: the keys between take the default.
    EXPECT_TRUE(curve.KeySetAttr(5, key.mFlags, key.mData));
    EXPECT_EQ(curve.KeyGetCount(), 6);
    EXPECT_EQ(curve.KeyGetRecord(3)->mAttr, VFCurveKeyAttrPool::GetDefault());
    EXPECT_EQ(curve.KeyGetFlags(5), kCubicUser);
}

TEST_F(VFCurveStorage, ModeChangeOnASharedRecordLeavesTheOtherKeys)
{
    VFCurve a, b;
    a.KeyAdd(Sec(0), MakeKey(0, 0, kCubicUser));
    // KeyAddFrom makes the new key point at the source key's attribute record instead of a copy,
    // which the assertion below confirms. From here on, a write through either curve has to give
    // its key a record of its own first.
    b.KeyAddFrom(Sec(1), a, 0);
    b.KeyAppend(Sec(2), 3.0f);
    ASSERT_EQ(a.KeyGetRecord(0)->mAttr, b.KeyGetRecord(0)->mAttr);
    // Taken by value: a pointer would see the same memory as the later check and could not reveal
    // a change to the default record.
    const VFCurveKeyAttr defaults = *VFCurveKeyAttrPool::GetDefault();

    b.KeySetTangentModeBits(0, Def::eTangentAuto, false);
    b.KeySetWeightedModeBits(1, Def::eWeightedRight, Def::eWeightedAll);
    EXPECT_EQ(a.KeyGetFlags(0), kCubicUser);
    EXPECT_EQ(b.KeyGetFlags(0), kCubicAuto | Def::eTangentGenericTimeIndependent);
    EXPECT_EQ(b.KeyGetWeightedMode(1), OzmUInt32(Def::eWeightedRight));
    EXPECT_EQ(VFCurveKeyAttrPool::GetDefault()->mFlags, defaults.mFlags);

    // The last argument decides about the time-independent bit: the call with false above left it
    // set beside kCubicAuto, and true removes it.
    b.KeySetTangentModeBits(0, Def::eTangentAuto, true);
    EXPECT_EQ(b.KeyGetFlags(0), kCubicAuto);
}

TEST_F(VFCurveStorage, OutOfRangeIndicesReadZeroAndWriteNothing)
{
    VFCurve curve;
    for (int i = 0; i < 10; ++i) curve.KeyAppend(Sec(i), OzmFloat(i + 1));
    // The cases differ in how far out they are: 10 is the count and still lies in the allocated
    // block, 50 falls in block 1, which the table covers but which was not allocated, and 100000
    // is beyond the table.
    for (int i : {-1, 10, 50, 100000, -100000})
    {
        curve.KeySetValue(i, 7.0f);
        curve.KeySetTime(i, Sec(3));
        curve.KeySetDataValue(i, Def::eRightSlope, 4.0f);
        curve.KeySetLeftDerivative(i, 4.0f);
        curve.KeySetRightTangentWeight(i, 0.5f);
        curve.UnshareKeyAttr(i);
    }
    for (int i : {-1, 10, 50, -100000})
    {
        VFCurveKey key = curve.KeyGet(i);
        EXPECT_EQ(key.mTime, 0) << i;
        EXPECT_EQ(key.mValue, 0.0f) << i;
        EXPECT_EQ(key.mFlags, 0u) << i;
        EXPECT_EQ(curve.KeyGetValue(i), 0.0f);
        EXPECT_EQ(curve.KeyGetLeftDerivative(i), 0.0f);
        // Weight is the exception to reading zero: a missing key reports the default weight.
        EXPECT_EQ(curve.KeyGetRightTangentWeight(i), Def::sDEFAULT_WEIGHT);
    }
    EXPECT_EQ(curve.KeyGetCount(), 10);
    // Values start at 1, so a key that had been wiped to zero could not pass for an untouched one.
    for (int i = 0; i < 10; ++i) EXPECT_EQ(curve.KeyGetValue(i), OzmFloat(i + 1));
}

TEST_F(VFCurveStorage, EqualNeighbourRecordsMergeWhenTheBracketCloses)
{
    VFCurve curve;
    for (int i = 0; i < 20; ++i) curve.KeyAppend(Sec(i), 0.0f);
    curve.KeyModifyBegin();
    // These keys differ only in time and share the same value, flags and slopes, so their
    // attribute records are equal. Inside the bracket each key still has its own; closing it
    // leaves one record with 20 references.
    for (int i = 20; i < 40; ++i) curve.KeyAdd(Sec(i), MakeKey(i, 1.0f, kCubicUser, 0.5f, 0.5f));
    EXPECT_NE(curve.KeyGetRecord(20)->mAttr, curve.KeyGetRecord(21)->mAttr);
    curve.KeyModifyEnd();
    VFCurveKeyAttr* shared = curve.KeyGetRecord(20)->mAttr;
    for (int i = 21; i < 40; ++i) EXPECT_EQ(curve.KeyGetRecord(i)->mAttr, shared) << i;
    EXPECT_EQ(VFCurveKeyAttrPool::GetRefCount(shared), 20);

    // A record equal to the default goes back to sharing the default.
    curve.KeyModifyBegin();
    // Key 0 was appended with default attributes, so this copy carries the default's contents
    // under a new time.
    VFCurveKey plain = curve.KeyGet(0);
    plain.mTime = Sec(50).Get();
    curve.KeyAdd(Sec(50), plain);
    curve.KeyModifyEnd();
    EXPECT_EQ(curve.KeyGetRecord(40)->mAttr, VFCurveKeyAttrPool::GetDefault());
}

// A curve filled at once takes its table and blocks in one allocation. Edits
// that give blocks back or add some, a swap of keys and an in-place resample
// leave the keys right, and clearing gives every allocation back once.
TEST_F(VFCurveStorage, RoomMadeAtOnceSurvivesEditsAndIsFreedOnce)
{
    constexpr int kKeys = 300;
    std::vector<OzmInt64> times(kKeys);
    std::vector<OzmFloat> values(kKeys);
    for (int k = 0; k < kKeys; ++k)
    {
        times[k] = Sec(k).Get();
        values[k] = OzmFloat(k);
    }
    struct Edit
    {
        const char* mName;
        void (*mApply)(VFCurve&);
        int mCount;
        float mLast;
    };
    // The expected counts follow from the ranges. KeyRemove takes both ends, so 10 to 200 drops
    // 191 keys and leaves 109. Growing to 1500 passes the 1344 keys of one table step. The swap
    // hands the 300 keys to a local curve that frees them at the end of the lambda. Sampling 0 to
    // 299 seconds every half second gives 2 * 299 + 1 = 599 keys.
    const Edit edits[] = {
        {"none", [](VFCurve&) {}, kKeys, kKeys - 1.0f},
        {"remove across blocks", [](VFCurve& c) { ASSERT_TRUE(c.KeyRemove(10, 200)); }, kKeys - 191, kKeys - 1.0f},
        {"grow past the table",
         [](VFCurve& c) {
             for (int k = kKeys; k < 1500; ++k) ASSERT_EQ(c.KeyAppend(Sec(k), OzmFloat(k)), k);
         },
         1500, 1499.0f},
        {"swap",
         [](VFCurve& c) {
             VFCurve other;
             for (int k = 0; k < 50; ++k) other.KeyAppend(Sec(k), OzmFloat(2 * k));
             c.SwapKeys(other);
         },
         50, 98.0f},
        {"resample in place",
         [](VFCurve& c) {
             ASSERT_TRUE(c.ResampleTo(c, Sec(0), Sec(kKeys - 1), Sec(0.5), Def::eInterpolationLinear, Def::eTangentAuto,
                                      false));
         },
         2 * kKeys - 1, kKeys - 1.0f},
    };
    // Key records come from the pool, not from the hooks.
    std::vector<VFCurveKeyAttr*> spare(500);
    VFCurveKeyAttrPool::AllocateMany(spare.data(), int(spare.size()));
    VFCurveKeyAttrPool::ReleaseMany(spare.data(), int(spare.size()));
    for (const Edit& edit : edits)
    {
        SCOPED_TRACE(edit.mName);
        // With a spare block still cached, a curve could take it without asking the hooks, and the
        // count of one allocation would not be dependable.
        VFCurveBlockCache::FreeCached();
        {
            OzmCountingHooks hooks;
            // Declared after the hooks so that it is destroyed before them, while its memory is
            // still being counted.
            VFCurve curve;
            ASSERT_TRUE(curve.KeysAppendDefault(kKeys, times.data(), values.data()));
            EXPECT_EQ(OzmCountingHooks::Blocks(), 1);
            edit.mApply(curve);
            ASSERT_EQ(curve.KeyGetCount(), edit.mCount);
            EXPECT_EQ(curve.KeyGetValue(0), 0.0f);
            EXPECT_EQ(curve.KeyGetValue(edit.mCount - 1), edit.mLast);
            curve.KeyClear();
            // Only the block the cache keeps stays taken.
            EXPECT_EQ(OzmCountingHooks::Blocks() - OzmCountingHooks::Frees(), VFCurveBlockCache::Peek() ? 1 : 0);
        }
        // Puts a spare block back once the counting hooks have gone out of scope.
        VFCurvePoolsInit();
    }
    // A longer curve takes the blocks past the slab's one by one.
    const int longer = VFCurve::kSlabBlocks * VFCurve::kKeysPerBlock + 100;
    times.resize(size_t(longer));
    values.resize(size_t(longer));
    for (int k = 0; k < longer; ++k)
    {
        times[k] = Sec(k).Get();
        values[k] = OzmFloat(k);
    }
    VFCurveBlockCache::FreeCached();
    {
        OzmCountingHooks hooks;
        VFCurve curve;
        ASSERT_TRUE(curve.KeysAppendDefault(longer, times.data(), values.data()));
        // One allocation holds the table and the slab's blocks. The 100 keys beyond it need three
        // more blocks, for 42, 42 and 16 keys.
        EXPECT_EQ(OzmCountingHooks::Blocks(), 1 + 3);
        // Leaves the first 10 keys and the last 49, so the tail has to move down over many blocks
        // before those are given back.
        ASSERT_TRUE(curve.KeyRemove(10, longer - 50));
        EXPECT_EQ(curve.KeyGetValue(curve.KeyGetCount() - 1), OzmFloat(longer - 1));
        curve.KeyClear();
        EXPECT_EQ(OzmCountingHooks::Blocks() - OzmCountingHooks::Frees(), VFCurveBlockCache::Peek() ? 1 : 0);
    }
    VFCurvePoolsInit();
}

TEST_F(VFCurveStorage, PoolsRecycleRecordsAndKeepOneSpareBlock)
{
    VFCurveKeyAttr* a = VFCurveKeyAttrPool::Allocate();
    a->mFlags = 77;
    int freeBefore = VFCurveKeyAttrPool::GetFreeCount();
    VFCurveKeyAttrPool::Release(a);
    EXPECT_EQ(VFCurveKeyAttrPool::GetFreeCount(), freeBefore + 1);
    VFCurveKeyAttr* b = VFCurveKeyAttrPool::Allocate();
    // The free list hands out the record given back last, and the flags set to 77 above are zero
    // again when it is reused.
    EXPECT_EQ(b, a);
    EXPECT_EQ(b->mFlags, 0u);
    VFCurveKeyAttrPool::Release(b);

    OzmCountingHooks hooks;
    ASSERT_NE(VFCurveBlockCache::Peek(), nullptr);
    // This request is met by the cached block, so it never reaches the hooks; the second block and
    // the 256-byte table do, which makes the two requests counted below.
    void* spare = VFCurveBlockAllocate(1024);
    void* fresh = VFCurveBlockAllocate(1024);
    void* table = VFCurveBlockAllocate(256);
    EXPECT_EQ(OzmCountingHooks::Blocks(), 2);
    static_cast<char*>(spare)[5] = 1;
    VFCurveBlockRelease(spare, 1024);
    VFCurveBlockRelease(fresh, 1024);  // the cache is full: freed
    VFCurveBlockRelease(table, 256);
    EXPECT_EQ(OzmCountingHooks::Frees(), 2);
    EXPECT_EQ(VFCurveBlockCache::Peek(), spare);
    // The byte written above reads zero again, so a cached block is already cleared while it waits
    // for its next user.
    EXPECT_EQ(static_cast<const char*>(VFCurveBlockCache::Peek())[5], 0);
}

// Records taken and given back by the hundred: free ones first (the last
// given back first), fresh ones after, all zero-filled; clearing a curve
// gives back every record only its keys used.
TEST_F(VFCurveStorage, RecordsComeAndGoInBatches)
{
    VFCurveKeyAttr* singles[3];
    for (VFCurveKeyAttr*& a : singles)
    {
        a = VFCurveKeyAttrPool::Allocate();
        a->mFlags = 9;
    }
    for (VFCurveKeyAttr* a : singles) VFCurveKeyAttrPool::Release(a);
    const int freeBefore = VFCurveKeyAttrPool::GetFreeCount();
    // Every free record and some fresh ones.
    const int count = freeBefore + 150;
    std::vector<VFCurveKeyAttr*> batch(size_t(count), nullptr);
    VFCurveKeyAttrPool::AllocateMany(batch.data(), count);
    EXPECT_EQ(batch[0], singles[2]);
    EXPECT_EQ(batch[1], singles[1]);
    EXPECT_EQ(batch[2], singles[0]);
    EXPECT_EQ(VFCurveKeyAttrPool::GetFreeCount(), 0);
    std::set<VFCurveKeyAttr*> distinct(batch.begin(), batch.end());
    EXPECT_EQ(int(distinct.size()), count);
    for (int i = 0; i < count; ++i) EXPECT_EQ(batch[i]->mFlags, 0u) << i;
    VFCurveKeyAttrPool::ReleaseMany(batch.data(), count);
    EXPECT_EQ(VFCurveKeyAttrPool::GetFreeCount(), count);
    VFCurveKeyAttr* again = VFCurveKeyAttrPool::Allocate();
    EXPECT_EQ(again, batch[count - 1]);
    VFCurveKeyAttrPool::Release(again);

    VFCurve curve;
    // Each key gets a different slope, so no two attribute records are equal and none can be
    // merged: 150 keys hold 150 records.
    for (int i = 0; i < 150; ++i) curve.KeyAdd(Sec(i), MakeKey(i, 1.0f, kCubicUser, float(i) + 0.5f));
    const int freeWithCurve = VFCurveKeyAttrPool::GetFreeCount();
    curve.KeyClear();
    EXPECT_EQ(VFCurveKeyAttrPool::GetFreeCount(), freeWithCurve + 150);
}

TEST_F(VFCurveStorage, CurvesOutliveThePoolsRelease)
{
    VFCurve curve;
    curve.KeyAppend(Sec(0), 1.0f);
    curve.KeyAdd(Sec(1), MakeKey(1, 2, kCubicUser));
    // The curve still holds blocks and attribute records here. The release may drop only what is
    // free or cached, since the next KeyAdd and KeyClear use what the curve kept.
    VFCurvePoolsRelease();
    EXPECT_EQ(VFCurveKeyAttrPool::GetFreeCount(), 0);
    EXPECT_EQ(VFCurveBlockCache::Peek(), nullptr);
    curve.KeyAdd(Sec(2), MakeKey(2, 3, kCubicUser));
    curve.KeyClear();
    VFCurvePoolsInit();
    EXPECT_NE(VFCurveBlockCache::Peek(), nullptr);
}

// Two threads edit curves of their own at once, as two managers on two
// threads do: both draw on the shared pools and the default record.
TEST_F(VFCurveStorage, PoolsAndTheDefaultRecordStaySoundAcrossThreads)
{
    const OzmInt countBefore = VFCurveKeyAttrPool::GetRefCount(VFCurveKeyAttrPool::GetDefault());
    auto work = [](int seed) {
        for (int round = 0; round < 30; ++round)
        {
            VFCurve curve;
            // Appended keys refer to the shared default record, while the keys added at half
            // seconds bring attributes of their own. The removals, edits and copies that follow
            // make both threads raise and lower the same reference count.
            for (int i = 0; i < 500; ++i) curve.KeyAppend(Sec(i), OzmFloat(i + seed));
            for (int i = 0; i < 200; ++i) curve.KeyAdd(Sec(i + 0.5), MakeKey(i + 0.5, 1.0f, kCubicUser, 0.1f * i));
            curve.KeyRemove(100, 400);
            for (int i = 0; i < 50; ++i) curve.KeySetRightAuto(i, 10.0f);
            VFCurve copy;
            copy.CopyFrom(curve, true);
            copy.KeyRemove(3);
        }
    };
    std::thread first(work, 1), second(work, 2);
    first.join();
    second.join();
    // Read only after both joins. The curves of every round have been destroyed by then, so a
    // difference would mean a lost or doubled count.
    EXPECT_EQ(VFCurveKeyAttrPool::GetRefCount(VFCurveKeyAttrPool::GetDefault()), countBefore);
}

}  // namespace
