/*
 * Tests the growable array through its public calls, checking element values together with
 * capacity, so that both results and storage growth are pinned down. The fixture-based tests swap
 * in memory hooks that fill new bytes with a pattern and count calls, which makes an unwritten
 * slot or an extra allocation visible. Those hooks must be in place before an array is made and
 * stay until it is destroyed. The plain tests compare the content, copied out into a vector, with
 * literal lists.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <initializer_list>
#include <vector>

#include "base/alloc.h"
#include "base/ozm_array.h"

namespace {
// Stops at GetCount, so spare slots behind the count stay out of every comparison.
template <class T>
std::vector<T> Items(const OzmArray<T>& array)
{
    std::vector<T> items;
    for (int i = 0; i < array.GetCount(); ++i) items.push_back(array.GetAt(i));
    return items;
}

// Adds the values one at a time, so the storage doubles on the way: five values pass through
// capacities 1, 2, 4 and 8.
OzmArray<int> Make(std::initializer_list<int> values)
{
    OzmArray<int> array;
    for (int v : values) array.Add(v);
    return array;
}

// Hooks that hand out every new or grown byte filled with 0xAB, so storage
// that was never written shows up in a test. Each block carries its size in
// a 16-byte prefix (which keeps the caller's alignment).
constexpr size_t kPrefix = 16;
// Counts first allocations as well as growths, because PoisonMalloc and PoisonCalloc also go
// through PoisonRealloc.
int gReallocs = 0;
int gFrees = 0;

// Takes the old size from the prefix, so only bytes beyond it are poisoned: growing 4 bytes to 8
// keeps the first 4 and fills the other 4. A null block has old size 0 and is filled completely.
void* PoisonRealloc(void* block, size_t size)
{
    ++gReallocs;
    size_t old = 0;
    char* base = nullptr;
    if (block)
    {
        base = static_cast<char*>(block) - kPrefix;
        std::memcpy(&old, base, sizeof old);
    }
    char* grown = static_cast<char*>(std::realloc(base, size + kPrefix));
    // A failed realloc leaves the old block alive with its prefix unchanged, so the caller still
    // owns it.
    if (!grown) return nullptr;
    std::memcpy(grown, &size, sizeof size);
    // The test also keeps the unsigned difference from wrapping when a block shrinks.
    if (size > old) std::memset(grown + kPrefix + old, 0xAB, size - old);
    return grown + kPrefix;
}
void* PoisonMalloc(size_t size)
{
    return PoisonRealloc(nullptr, size);
}
void* PoisonCalloc(size_t n, size_t size)
{
    void* block = PoisonRealloc(nullptr, n * size);
    // Clears the poison again, since callers of a calloc hook may count on zeros.
    if (block) std::memset(block, 0, n * size);
    return block;
}
void PoisonFree(void* block)
{
    // Returns before counting, so gFrees holds the number of real blocks released.
    if (!block) return;
    ++gFrees;
    std::free(static_cast<char*>(block) - kPrefix);
}

struct PoisonedHooks : ::testing::Test
{
    void SetUp() override
    {
        gReallocs = gFrees = 0;
        // Must be read before the next line replaces the hooks, or TearDown would put the
        // poisoning ones back.
        saved = OzmGetMemoryHooks();
        OzmSetMemoryHooks({&PoisonFree, &PoisonMalloc, &PoisonCalloc, &PoisonRealloc});
    }
    // Arrays local to a test body are destroyed before this runs, so their blocks still go to
    // PoisonFree, which knows about the prefix.
    void TearDown() override { OzmSetMemoryHooks(saved); }
    OzmMemoryHooks saved;
};

// Four doubles fill the 32 bytes without padding, so comparing bytes is well defined; unlike ==,
// it tells 0.0 from -0.0.
struct alignas(16) Vector4Like
{
    double v[4];
    bool operator==(const Vector4Like& o) const { return std::memcmp(v, o.v, sizeof v) == 0; }
};
}  // namespace

TEST_F(PoisonedHooks, GrowthDoublesFromOneAndAllocatesOncePerDoubling)
{
    OzmArray<int> array;
    EXPECT_EQ(array.GetCapacity(), 0);
    std::vector<int> capacities;
    for (int i = 0; i < 1000; ++i)
    {
        ASSERT_EQ(array.Add(i), i);
        // Notes a capacity only when it changes, which leaves the eleven steps from 1 to 1024.
        if (capacities.empty() || capacities.back() != array.GetCapacity()) capacities.push_back(array.GetCapacity());
    }
    EXPECT_EQ(capacities, (std::vector<int>{1, 2, 4, 8, 16, 32, 64, 128, 256, 512, 1024}));
    EXPECT_EQ(gReallocs, 11);  // one reallocation per doubling, none per element
    array.Clear();
    EXPECT_EQ(gFrees, 1);
    EXPECT_EQ(array.GetCount(), 0);
}

TEST_F(PoisonedHooks, SetAtPastTheCountNeverExposesUnwrittenStorage)
{
    OzmArray<int> array;
    for (int i = 0; i < 5; ++i) array.Add(100 + i);  // capacity 8, slots 5..7 never written
    // Slots 5 and 6 are skipped by this write and hold poison until then, so they have to be
    // zeroed as the count moves to 8.
    array.SetAt(7, 9);
    EXPECT_EQ(Items(array), (std::vector<int>{100, 101, 102, 103, 104, 0, 0, 9}));

    array.RemoveAt(0);
    array.RemoveAt(0);
    array.RemoveAt(0);
    array.RemoveAt(0);
    array.RemoveAt(0);
    array.RemoveAt(0);  // count 2, capacity 8, moved-down copies behind the count
    EXPECT_EQ(Items(array), (std::vector<int>{0, 9}));
    // Slots 2 to 4 were written earlier, so they come back with the 9s left by the shifting and
    // are not zeroed.
    array.SetAt(5, 42);
    EXPECT_EQ(Items(array), (std::vector<int>{0, 9, 9, 9, 9, 42}));
    EXPECT_EQ(array.GetCapacity(), 8);
}

TEST_F(PoisonedHooks, ResizeNeverExposesUnwrittenStorage)
{
    OzmArray<int> array;
    for (int i = 1; i <= 5; ++i) array.Add(i);  // capacity 8
    ASSERT_TRUE(array.Resize(7, true));         // no reallocation: the storage is big enough
    EXPECT_EQ(array.GetCapacity(), 8);
    EXPECT_EQ(Items(array), (std::vector<int>{1, 2, 3, 4, 5, 0, 0}));
    // This 99, and the 4 and 5 in slots 3 and 4, end up behind the count after the shrink to 3;
    // the growth to 20 has to clear them.
    array.SetAt(6, 99);
    array.Resize(3, true);
    ASSERT_TRUE(array.Resize(20));  // a growth zeroes everything past the old count
    EXPECT_EQ(array.GetCapacity(), 20);
    for (int i = 3; i < 20; ++i) EXPECT_EQ(array.GetAt(i), 0) << i;
    array.Resize(3, true);
    array.Resize(5, true);  // no growth: the slots keep what they held
    EXPECT_EQ(Items(array), (std::vector<int>{1, 2, 3, 0, 0}));
}

// Extend hands out slots for the caller to write: they count as written
// (a shrink and regrowth keeps them) while the storage past them stays
// unexposed.
TEST_F(PoisonedHooks, ExtendHandsOutSlotsTheCallerWrites)
{
    OzmArray<int> array;
    for (int i = 0; i < 3; ++i) array.Add(i);  // capacity 4
    const int reallocs = gReallocs;
    // The count taken above also covers this call, so an empty request may not allocate.
    EXPECT_EQ(array.Extend(0), nullptr);
    int* slots = array.Extend(4);
    ASSERT_NE(slots, nullptr);
    EXPECT_EQ(gReallocs, reallocs + 1);
    EXPECT_EQ(array.GetCapacity(), 8);
    EXPECT_EQ(slots, array.GetArray() + 3);
    for (int i = 0; i < 4; ++i) slots[i] = 10 + i;
    EXPECT_EQ(Items(array), (std::vector<int>{0, 1, 2, 10, 11, 12, 13}));
    // Slots 5 and 6 keep 12 and 13 through the shrink, while slot 7 was never handed out and reads
    // 0.
    array.Resize(5, true);
    array.Resize(8, true);
    EXPECT_EQ(Items(array), (std::vector<int>{0, 1, 2, 10, 11, 12, 13, 0}));
}

TEST(OzmArray, SetAtOutsideTheStorageDoesNothing)
{
    OzmArray<int> empty;
    empty.SetAt(0, 5);
    EXPECT_EQ(empty.GetCount(), 0);

    OzmArray<int> array;
    array.Resize(8);
    array.Resize(2, true);
    ASSERT_EQ(array.GetCapacity(), 8);
    // The limit is the capacity, not the count: 8 is the first index outside, and a refused write
    // leaves the count at 2.
    array.SetAt(8, 1);
    array.SetAt(-1, 1);
    EXPECT_EQ(array.GetCount(), 2);
    array.SetLast(3);
    EXPECT_EQ(Items(array), (std::vector<int>{0, 3}));
}

TEST(OzmArray, InsertAt)
{
    OzmArray<int> array = Make({1, 2, 3});
    // An index past the end is clamped to the count, so 10 becomes 3; a negative one is refused
    // with -1.
    EXPECT_EQ(array.InsertAt(10, 4), 3);
    EXPECT_EQ(array.InsertAt(-1, 9), -1);
    EXPECT_EQ(array.InsertAt(0, 0), 0);
    EXPECT_EQ(array.InsertAt(2, 7), 2);
    EXPECT_EQ(Items(array), (std::vector<int>{0, 1, 7, 2, 3, 4}));

    // An element read from the array itself, inserted before its own place.
    OzmArray<Vector4Like> vectors;
    for (int i = 0; i < 4; ++i) vectors.Add(Vector4Like{{double(i), 0, 0, 0}});
    // With the storage full, the insertion must move to a larger block as well as shift. The
    // result is 2, 0, 1, 2, 3, hence the 2 in slot 3 too.
    ASSERT_EQ(vectors.GetCapacity(), 4);
    EXPECT_EQ(vectors.InsertAt(0, vectors.GetAt(2)), 0);
    EXPECT_EQ(vectors.GetAt(0).v[0], 2.0);
    EXPECT_EQ(vectors.GetAt(3).v[0], 2.0);
    EXPECT_EQ(vectors.GetCount(), 5);
}

TEST(OzmArray, CompactInsertionGrowsByOneSlot)
{
    OzmArray<int> array = Make({1, 2, 3, 4});
    ASSERT_EQ(array.GetCapacity(), 4);
    array.InsertAt(1, 9, true);
    EXPECT_EQ(array.GetCapacity(), 5);
    // Without the compact flag a full array doubles, here from 5 to 10.
    array.InsertAt(1, 8);
    EXPECT_EQ(array.GetCapacity(), 10);
    EXPECT_EQ(Items(array), (std::vector<int>{1, 8, 9, 2, 3, 4}));
}

TEST(OzmArray, ThirtyTwoByteElements)
{
    OzmArray<Vector4Like> vectors;
    for (int i = 0; i < 9; ++i)
    {
        vectors.Add(Vector4Like{{double(i), 1, 2, 3}});
        // Read after each Add, so every move to a larger block is checked for keeping the first
        // element.
        const Vector4Like first = vectors.GetFirst();
        EXPECT_EQ(first.v[0], 0.0);
    }
    EXPECT_EQ(vectors.GetLast().v[0], 8.0);
    EXPECT_EQ(vectors.Find(Vector4Like{{4, 1, 2, 3}}), 4);
}

TEST(OzmArray, ResizeAndAssignment)
{
    OzmArray<int> array = Make({1, 2, 3});
    EXPECT_FALSE(array.Resize(-1));
    EXPECT_EQ(array.GetCount(), 3);
    EXPECT_TRUE(array.Resize(16));
    EXPECT_TRUE(array.Resize(10, true));
    EXPECT_EQ(array.GetCapacity(), 16);
    EXPECT_EQ(array.GetCount(), 10);
    EXPECT_TRUE(array.Resize(10));  // exact: shrinks the storage
    EXPECT_EQ(array.GetCapacity(), 10);
    EXPECT_TRUE(array.Resize(0));
    EXPECT_EQ(array.GetCapacity(), 0);

    OzmArray<int> source = Make({5, 6, 7});
    OzmArray<int> copy(source);
    // A copy takes just the 3 slots it needs, not the capacity of its source.
    EXPECT_EQ(copy.GetCapacity(), 3);
    EXPECT_EQ(Items(copy), Items(source));

    OzmArray<int> target = Make({1, 2, 3, 4, 5});
    target = source;
    EXPECT_EQ(Items(target), (std::vector<int>{5, 6, 7}));
    EXPECT_EQ(target.GetCapacity(), 3);
    target = target;
    EXPECT_EQ(Items(target), (std::vector<int>{5, 6, 7}));
    target = OzmArray<int>();
    EXPECT_EQ(target.GetCount(), 0);
    EXPECT_EQ(target.GetCapacity(), 0);  // the block is gone
}

TEST(OzmArray, SearchAndRemoval)
{
    OzmArray<int> array = Make({4, 5, 4, 6});
    EXPECT_EQ(array.Find(4), 0);
    EXPECT_EQ(array.Find(4, 1), 2);
    EXPECT_EQ(array.Find(4, 4), -1);
    EXPECT_EQ(array.Find(4, -1), -1);
    EXPECT_EQ(array.AddUnique(5), 1);
    EXPECT_EQ(array.GetCount(), 4);
    EXPECT_EQ(array.AddUnique(7), 4);
    EXPECT_FALSE(array.RemoveIt(9));
    // Removes the first match only, leaving 5, 4, 6, 7; the next call therefore returns the second
    // 4.
    EXPECT_TRUE(array.RemoveIt(4));
    EXPECT_EQ(array.RemoveAt(1), 4);
    EXPECT_EQ(array.RemoveLast(), 7);
    EXPECT_EQ(Items(array), (std::vector<int>{5, 6}));
    EXPECT_EQ(array.GetCapacity(), 8);  // removal keeps the storage

    OzmArray<int> twos = Make({2, 2, 2});
    // Each element of the argument takes away one occurrence, so two of the three 2s go.
    twos.RemoveArray(Make({2, 2}));
    EXPECT_EQ(Items(twos), (std::vector<int>{2}));

    OzmArray<int> unique;
    unique.AddArrayNoDuplicate(Make({1, 1, 2}));
    EXPECT_EQ(Items(unique), (std::vector<int>{1, 2}));
}

TEST(OzmArray, AddArrayLeavesExactStorageAndAcceptsItself)
{
    OzmArray<int> array = Make({1, 2, 3});
    array.AddArray(Make({4}));
    EXPECT_EQ(Items(array), (std::vector<int>{1, 2, 3, 4}));
    EXPECT_EQ(array.GetCapacity(), 4);
    // The source grows while it is being read, so only the four elements present at the start may
    // be copied.
    array.AddArray(array);
    EXPECT_EQ(Items(array), (std::vector<int>{1, 2, 3, 4, 1, 2, 3, 4}));
    array.AddArrayNoDuplicate(array);
    EXPECT_EQ(array.GetCount(), 8);
    // Here the source shrinks during the loop, yet no element may be skipped.
    array.RemoveArray(array);
    EXPECT_EQ(array.GetCount(), 0);
}

TEST(OzmArray, DoubleEqualityIsFloatingPointEquality)
{
    OzmArray<double> array;
    array.Add(std::nan(""));
    array.Add(-0.0);
    // NaN equals nothing, itself included, while 0.0 equals -0.0, so a byte comparison would fail
    // both lookups.
    EXPECT_EQ(array.Find(std::nan("")), -1);
    EXPECT_EQ(array.Find(0.0), 1);
    EXPECT_FALSE(array.RemoveIt(std::nan("")));
}
