/*
 * Tests the untyped layer element array and its typed template: locking, direct access to the
 * items with type conversion, item operations, storage growth and assignment. A table first runs
 * single operations against an array in a known lock state and compares result, status and
 * remaining locks. The later tests follow pointers from GetLocked to Release, where a converted
 * buffer is either copied back, discarded or refused. Failures are reported through the status of
 * the array, so a test reads the status right after the call it concerns. Allocation failure is
 * the exception: it throws, and is provoked by replacing the memory hooks.
 */
#include <gtest/gtest.h>

#include <climits>
#include <cstdlib>
#include <cstring>
#include <new>
#include <string>

#include "base/alloc.h"
#include "base/vector4.h"
#include "geometry/layer_element_array.h"
#include "objects/type_conversion.h"
#include "support/param_names.h"

using ELockAccessStatus = LockAccessStatus::ELockAccessStatus;
using enum LockAccessStatus::ELockAccessStatus;

namespace {
using Array = OzmLayerElementArray;

// ---- The locking rules: operation x held lock -> result, status ----------

enum class Held
{
    eNothing,
    eRead,                // ReadLock
    eWrite,               // ReadWriteLock
    // An outstanding pointer from a read GetLocked also counts as one read lock, which is why
    // ReadLock then returns 2.
    eDirectRead,          // GetLocked(eReadLock) outstanding
    // The pointer is still out although the read lock count is back to 0. A write lock must be
    // refused all the same, and the status eDirectLockExist tells this apart from an ordinary
    // refusal.
    eDirectRead_Dropped,  // ... and its read lock dropped by ReadUnlock
    // The write lock belongs to the pointer, so ReadWriteUnlock cannot drop it; only releasing the
    // pointer does.
    eDirectWrite,         // GetLocked(eReadWriteLock) outstanding
};

enum class Op
{
    eReadLock,
    eReadUnlock,
    eReadWriteLock,
    eReadWriteUnlock,
    eWriteLock,
    eGetLockedRead,
    eGetLockedWrite,
    eGetLockedReadWrite,
    eGetCount,
    eAdd,
    // Releases a pointer that the array never handed out.
    eReleaseForeign,
    // Releases the pointer obtained while setting up the held state, so it makes sense only for
    // the direct states.
    eReleaseHeld,
};

struct LockCase
{
    const char* mName;
    Held mHeld;
    Op mOp;
    long long mResult;  // bool and pointer results as 0 (false, null) or 1
    // Not every refusal sets a status. With a read lock held, ReadWriteLock returns false and
    // leaves eSuccess, while Add returns -1 and sets eNoWriteLock. Callers of the plain lock
    // methods therefore have to look at the result.
    ELockAccessStatus mStatus;
    bool mWriteLockedAfter;
    // A write lock is not counted here: a write-locked array has 0 read locks.
    int mReadLocksAfter;
};

// Lets googletest print the case by its name instead of its raw bytes. It is found by
// argument-dependent lookup, so it has to stay in the namespace of LockCase.
void PrintTo(const LockCase& c, std::ostream* os)
{
    *os << c.mName;
}

// clang-format off
const LockCase kLockCases[] = {
    {"free ReadLock",                 Held::eNothing, Op::eReadLock, 1, eSuccess, false, 1},
    {"free ReadUnlock",               Held::eNothing, Op::eReadUnlock, -1, eSuccess, false, 0},
    {"free ReadWriteLock",            Held::eNothing, Op::eReadWriteLock, 1, eSuccess, true, 0},
    {"free WriteLock",                Held::eNothing, Op::eWriteLock, 1, eSuccess, true, 0},
    {"free GetLocked read",           Held::eNothing, Op::eGetLockedRead, 1, eSuccess, false, 1},
    {"free GetLocked write",          Held::eNothing, Op::eGetLockedWrite, 1, eSuccess, true, 0},
    {"free GetCount",                 Held::eNothing, Op::eGetCount, 2, eSuccess, false, 0},
    {"free Add",                      Held::eNothing, Op::eAdd, 2, eSuccess, false, 0},
    {"read ReadLock counts",          Held::eRead, Op::eReadLock, 2, eSuccess, false, 2},
    {"read ReadUnlock",               Held::eRead, Op::eReadUnlock, 0, eSuccess, false, 0},
    {"read ReadWriteLock refused",    Held::eRead, Op::eReadWriteLock, 0, eSuccess, false, 1},
    {"read WriteLock refused",        Held::eRead, Op::eWriteLock, 0, eSuccess, false, 1},
    {"read GetLocked write mismatch", Held::eRead, Op::eGetLockedWrite, 0, eLockMismatch, false, 1},
    {"read GetLocked rw refused",     Held::eRead, Op::eGetLockedReadWrite, 0, eSuccess, false, 1},
    {"read GetCount",                 Held::eRead, Op::eGetCount, 2, eSuccess, false, 1},
    {"read Add refused",              Held::eRead, Op::eAdd, -1, eNoWriteLock, false, 1},
    {"write ReadLock refused",        Held::eWrite, Op::eReadLock, 0, eSuccess, true, 0},
    {"write ReadUnlock refused",      Held::eWrite, Op::eReadUnlock, -1, eSuccess, true, 0},
    {"write ReadWriteLock again",     Held::eWrite, Op::eReadWriteLock, 1, eSuccess, true, 0},
    {"write ReadWriteUnlock",         Held::eWrite, Op::eReadWriteUnlock, 0, eSuccess, false, 0},
    {"write GetLocked read mismatch", Held::eWrite, Op::eGetLockedRead, 0, eLockMismatch, true, 0},
    {"write GetCount refused",        Held::eWrite, Op::eGetCount, -1, eNoReadLock, true, 0},
    {"direct read ReadLock",          Held::eDirectRead, Op::eReadLock, 2, eSuccess, false, 2},
    {"direct read ReadWriteLock",     Held::eDirectRead, Op::eReadWriteLock, 0, eSuccess, false, 1},
    {"direct read GetCount",          Held::eDirectRead, Op::eGetCount, 2, eSuccess, false, 1},
    {"direct read Release",           Held::eDirectRead, Op::eReleaseHeld, 0, eSuccess, false, 0},
    {"dropped read ReadWriteLock",    Held::eDirectRead_Dropped, Op::eReadWriteLock, 0, eDirectLockExist, false, 0},
    {"dropped read Release",          Held::eDirectRead_Dropped, Op::eReleaseHeld, 0, eSuccess, false, 0},
    {"direct write ReadLock refused", Held::eDirectWrite, Op::eReadLock, 0, eSuccess, true, 0},
    {"direct write ReadUnlock",       Held::eDirectWrite, Op::eReadUnlock, -1, eSuccess, true, 0},
    {"direct write RW unlock kept",   Held::eDirectWrite, Op::eReadWriteUnlock, 0, eDirectLockExist, true, 0},
    {"direct write GetLocked read",   Held::eDirectWrite, Op::eGetLockedRead, 0, eLockMismatch, true, 0},
    {"direct write GetCount",         Held::eDirectWrite, Op::eGetCount, -1, eNoReadLock, true, 0},
    {"direct write Add refused",      Held::eDirectWrite, Op::eAdd, -1, eNoWriteLock, true, 0},
    {"direct write foreign Release",  Held::eDirectWrite, Op::eReleaseForeign, 0, eNotOwner, true, 0},
    {"direct write Release",          Held::eDirectWrite, Op::eReleaseHeld, 0, eSuccess, false, 0},
};
// clang-format on

class LockTable : public ::testing::TestWithParam<LockCase>
{};

// Runs one table row in three steps: bring a fresh array into the held state, perform the single
// operation, and compare the outcome. Rows do not influence each other, because the array is local
// to the test.
TEST_P(LockTable, OperationUnderHeldLock)
{
    const LockCase& c = GetParam();
    Array array(eOzmInt);
    const int items[] = {7, 9};
    // Add returns the index of the new item, 0 and then 1. The two items explain the table's
    // result of 2 both for GetCount and for a successful third Add.
    for (int item : items) ASSERT_EQ(array.Add(&item, eOzmInt), item == 7 ? 0 : 1);

    void* held = nullptr;
    switch (c.mHeld)
    {
    case Held::eNothing:
        break;
    case Held::eRead:
        ASSERT_EQ(array.ReadLock(), 1);
        break;
    case Held::eWrite:
        ASSERT_TRUE(array.ReadWriteLock());
        break;
    case Held::eDirectRead:
    case Held::eDirectRead_Dropped:
        held = array.GetLocked(Array::eReadLock);
        ASSERT_NE(held, nullptr);
        if (c.mHeld == Held::eDirectRead_Dropped)
        {
            // The return value is the number of read locks left. The pointer in held stays
            // outstanding, which is the state this case is about.
            ASSERT_EQ(array.ReadUnlock(), 0);
        }
        break;
    case Held::eDirectWrite:
        held = array.GetLocked(Array::eReadWriteLock);
        ASSERT_NE(held, nullptr);
        break;
    }
    // Clears what the setup may have recorded, so that the status compared at the end stems from
    // the operation under test.
    array.ClearStatus();

    long long result = 0;
    int item = 11;
    int foreign = 0;
    void* pointer = nullptr;
    switch (c.mOp)
    {
    case Op::eReadLock:
        result = array.ReadLock();
        break;
    case Op::eReadUnlock:
        result = array.ReadUnlock();
        break;
    case Op::eReadWriteLock:
        result = array.ReadWriteLock();
        break;
    case Op::eReadWriteUnlock:
        array.ReadWriteUnlock();
        break;
    case Op::eWriteLock:
        result = array.WriteLock();
        break;
    case Op::eGetLockedRead:
        // A pointer has no fixed value to put in the table, so it is reduced to 1 for handed out
        // and 0 for refused.
        result = (pointer = array.GetLocked(Array::eReadLock)) != nullptr;
        break;
    case Op::eGetLockedWrite:
        result = (pointer = array.GetLocked(Array::eWriteLock)) != nullptr;
        break;
    case Op::eGetLockedReadWrite:
        result = (pointer = array.GetLocked(Array::eReadWriteLock)) != nullptr;
        break;
    case Op::eGetCount:
        result = array.GetCount();
        break;
    case Op::eAdd:
        result = array.Add(&item, eOzmInt);
        break;
    case Op::eReleaseForeign:
        // Any address that the array did not hand out will do. The local variable outlives the
        // call, so the pointer itself remains valid.
        pointer = &foreign;
        array.Release(&pointer);
        EXPECT_EQ(pointer, &foreign) << "a refused pointer is left to its caller";
        pointer = nullptr;
        break;
    case Op::eReleaseHeld:
        array.Release(&held);
        // A successful release also nulls the caller's pointer, so that it cannot be used or
        // released a second time.
        EXPECT_EQ(held, nullptr);
        break;
    }
    EXPECT_EQ(result, c.mResult);
    EXPECT_EQ(array.GetStatus(), c.mStatus);
    EXPECT_EQ(array.IsWriteLocked(), c.mWriteLockedAfter);
    // Checked together with the write lock above, this shows that a refused operation leaves the
    // locks that were held before it untouched.
    EXPECT_EQ(array.GetReadLockCount(), c.mReadLocksAfter);
}

INSTANTIATE_TEST_SUITE_P(Locks, LockTable, ::testing::ValuesIn(kLockCases), OzmPrintedParamName());

// ---- Direct access ---------------------------------------------------------

TEST(LayerElementArray, NewArrayHasItsItemSizeAsStrideAndNoStorage)
{
    // The strides are the item sizes in bytes, for example four doubles of 8 bytes make 32. The
    // undefined type has no size, so its stride is 0.
    const struct
    {
        EOzmType mType;
        size_t mStride;
    } cases[] = {{eOzmInt, 4}, {eOzmDouble4, 32}, {eOzmReference, 8}, {eOzmBool, 1}, {eOzmUndefined, 0}};
    for (const auto& c : cases)
    {
        Array array(c.mType);
        EXPECT_EQ(array.GetStride(), c.mStride) << c.mType;
        EXPECT_EQ(array.GetCount(), 0);
        // Nothing to hand out: no lock is left behind.
        EXPECT_EQ(array.GetLocked(), nullptr);
        // A failed GetLocked must undo the lock it tried to take; otherwise the caller, who has no
        // pointer to release, could never free the array.
        EXPECT_FALSE(array.IsInUse());
    }
}

TEST(LayerElementArray, WriteOnlyLockDiscardsTheItems)
{
    OzmLayerElementArrayTemplate<int> array(eOzmInt);
    array.Add(5);
    array.Add(6);
    void* read = array.GetLocked(Array::eReadLock);
    ASSERT_NE(read, nullptr);
    // Write access is refused while the read pointer is out. The refused call does not disturb the
    // first pointer, which can still be released normally.
    EXPECT_EQ(array.GetLocked(Array::eWriteLock), nullptr);
    EXPECT_EQ(array.GetStatus(), eLockMismatch);
    array.Release(&read);
    EXPECT_FALSE(array.IsInUse());

    // A write-only lock gives no access to the old values: 5 and 6 read as 0. The count stays 2,
    // so a caller who fills only part of the buffer leaves zeros in the rest.
    int* items = static_cast<int*>(array.GetLocked(Array::eWriteLock));
    ASSERT_NE(items, nullptr);
    EXPECT_EQ(items[0], 0);
    EXPECT_EQ(items[1], 0);
    items[1] = 42;
    void* data = items;
    array.Release(&data);
    EXPECT_EQ(array.GetCount(), 2);
    EXPECT_EQ(array.GetAt(1), 42);
}

TEST(LayerElementArray, ConvertedLockCopiesBackOnRelease)
{
    OzmLayerElementArrayTemplate<OzmVector4> array(eOzmDouble4);
    array.Add(OzmVector4(1, 2, 3, 4));
    array.Add(OzmVector4(5, 6, 7, 8));

    // The requested type differs from the item type, so the lock hands out a converted buffer and
    // not the storage itself.
    double* triples = static_cast<double*>(array.GetLocked(Array::eReadWriteLock, eOzmDouble3));
    ASSERT_NE(triples, nullptr);
    // While the converted buffer is out, the stride describes that buffer: three doubles, 24
    // bytes. It returns to 32 after the release.
    EXPECT_EQ(array.GetStride(), 24u);
    // With three doubles per item, element 3 is the first component of the second item, and
    // element 4, written below, is its second component.
    EXPECT_EQ(triples[3], 5.0);
    triples[4] = -6.0;
    void* data = triples;
    // The release has to name the same type as the lock, since the buffer is converted from that
    // type back into the items.
    array.Release(&data, eOzmDouble3);
    EXPECT_EQ(data, nullptr);
    EXPECT_EQ(array.GetStatus(), eSuccess);
    EXPECT_EQ(array.GetStride(), 32u);
    EXPECT_FALSE(array.IsInUse());
    const OzmVector4 second = array.GetAt(1);
    EXPECT_EQ(second[1], -6.0);
    EXPECT_EQ(second[2], 7.0);

    // Released again through the same holder: nothing happens.
    array.Release(&data, eOzmDouble3);
    EXPECT_EQ(array.GetStatus(), eSuccess);
}

TEST(LayerElementArray, ReadOnlyConversionIsNotCopiedBack)
{
    OzmLayerElementArrayTemplate<double> array(eOzmDouble);
    array.Add(2.5);
    // The double 2.5 is cut to the int 2 in the buffer. Copying that back would lose the fraction,
    // even without the write below.
    int* ints = static_cast<int*>(array.GetLocked(Array::eReadLock, eOzmInt));
    ASSERT_NE(ints, nullptr);
    EXPECT_EQ(ints[0], 2);
    ints[0] = 9;
    void* data = ints;
    array.Release(&data, eOzmInt);
    EXPECT_EQ(array.GetAt(0), 2.5);
}

TEST(LayerElementArray, FailedCopyBackKeepsTheItems)
{
    // A double does not convert into four doubles, so the copy-back of the
    // first item fails; the items stay as they were.
    OzmLayerElementArrayTemplate<OzmVector4> array(eOzmDouble4);
    array.Add(OzmVector4(1, 2, 3, 4));
    array.Add(OzmVector4(5, 6, 7, 8));
    // Reading works in this direction: each item of four doubles is reduced to its first
    // component, so values[1] is the 5 of the second item.
    double* values = static_cast<double*>(array.GetLocked(Array::eReadWriteLock, eOzmDouble));
    ASSERT_NE(values, nullptr);
    EXPECT_EQ(values[1], 5.0);
    EXPECT_EQ(array.GetStride(), 8u);
    // This value would show up in the second item if a failed copy-back stored anything.
    values[1] = 99.0;
    void* data = values;
    array.Release(&data, eOzmDouble);
    EXPECT_EQ(array.GetStatus(), eCorruptedCopyback);
    // The lock ends even though the copy-back failed. The edit is lost, and the status is the only
    // sign of it.
    EXPECT_FALSE(array.IsInUse());
    EXPECT_EQ(array.GetAt(0)[3], 4.0);
    EXPECT_EQ(array.GetAt(1)[0], 5.0);
    EXPECT_EQ(array.GetAt(1)[3], 8.0);
}

// Converted buffers of double tuples are made in bulk; they must hold what
// the value conversion gives item by item, both ways.
TEST(LayerElementArray, TupleConversionsMatchTheValueConversion)
{
    const EOzmType tuples[] = {eOzmDouble, eOzmDouble2, eOzmDouble3, eOzmDouble4};
    const double source[3][4] = {{1.5, -2, 3, 4}, {5, 6, 7, 8}, {-9, 10, 11.25, 12}};
    for (EOzmType from : tuples)
    {
        for (EOzmType to : tuples)
        {
            // Equal types need no conversion, so the pair is skipped, leaving 12 of the 16
            // combinations.
            if (from == to) continue;
            const size_t fromSize = Array::ItemSizeOf(from), toSize = Array::ItemSizeOf(to);
            Array array(from);
            for (const auto& item : source) array.Add(item, from);
            SCOPED_TRACE(::testing::Message() << "from " << from << " to " << to);

            double expected[3][4] = {};
            bool converts = true;
            // OzmTypeCopy converts one item at a time and serves as the reference. The target
            // starts zeroed, and the loop stops converting after the first failure.
            for (int i = 0; i < 3; ++i) converts = converts && OzmTypeCopy(expected[i], to, source[i], from);
            auto* buffer = static_cast<double*>(array.GetLocked(Array::eReadWriteLock, to));
            // The lock must succeed exactly where the reference does. A double does not convert
            // into four doubles, for instance, so that pair hands out no buffer and there is
            // nothing further to compare.
            ASSERT_EQ(buffer != nullptr, converts);
            if (!buffer) continue;
            for (int i = 0; i < 3; ++i)
                EXPECT_EQ(std::memcmp(reinterpret_cast<char*>(buffer) + i * toSize, expected[i], toSize), 0) << i;

            // Back: into zeroed items, as the copy-back converts.
            double back[3][4] = {};
            bool returns = true;
            // Predicts the copy-back from the unmodified buffer. This has to happen before the
            // release, after which the buffer may no longer be read.
            for (int i = 0; i < 3; ++i)
                returns = returns && OzmTypeCopy(back[i], from, reinterpret_cast<char*>(buffer) + i * toSize, to);
            void* data = buffer;
            array.Release(&data, to);
            // The way back can fail although the way out worked: four doubles reduce to one, but
            // one does not convert into four.
            EXPECT_EQ(array.GetStatus(), returns ? eSuccess : eCorruptedCopyback);
            double now[4] = {};
            for (int i = 0; i < 3; ++i)
            {
                array.GetAt(i, now, from);
                // After a successful copy-back the items hold the converted-back values; after a
                // failed one they still hold the source.
                EXPECT_EQ(std::memcmp(now, returns ? back[i] : source[i], fromSize), 0) << i;
            }
        }
    }
}

TEST(LayerElementArray, UnconvertibleLockHandsOutNothing)
{
    OzmLayerElementArrayTemplate<int> array(eOzmInt);
    array.Add(1);
    // Strings own memory that raw items cannot hold.
    EXPECT_EQ(array.GetLocked(Array::eReadWriteLock, eOzmString), nullptr);
    EXPECT_EQ(array.GetStatus(), eUnsupportedDTConversion);
    EXPECT_FALSE(array.IsInUse());
}

TEST(LayerElementArray, ForeignReleaseKeepsTheLockAndTheConvertedBuffer)
{
    OzmLayerElementArrayTemplate<int> array(eOzmInt);
    array.Add(3);
    void* data = array.GetLocked(Array::eReadWriteLock, eOzmDouble);
    ASSERT_NE(data, nullptr);
    double elsewhere = 0.0;
    void* foreign = &elsewhere;
    // The type matches the outstanding buffer but the address does not, so the address is what
    // decides ownership.
    array.Release(&foreign, eOzmDouble);
    EXPECT_EQ(array.GetStatus(), eNotOwner);
    EXPECT_TRUE(array.IsWriteLocked());
    EXPECT_EQ(array.GetStride(), 8u);
    // The buffer is still valid after the refused release. The real release then converts the 4.0
    // back to the int 4.
    static_cast<double*>(data)[0] = 4.0;
    array.Release(&data, eOzmDouble);
    EXPECT_FALSE(array.IsInUse());
    EXPECT_EQ(array.GetAt(0), 4);
}

TEST(LayerElementArray, OutstandingConvertedBufferIsFreedWithTheArray)
{
    // Under the sanitizers a leak here fails the run.
    auto* array = new OzmLayerElementArrayTemplate<int>(eOzmInt);
    array->Add(3);
    EXPECT_NE(array->GetLocked(Array::eReadLock, eOzmDouble), nullptr);
    delete array;
}

// ---- Items -------------------------------------------------------------------

TEST(LayerElementArray, ItemAccessAndSearches)
{
    OzmLayerElementArrayTemplate<int> array(eOzmInt);
    // Insertion accepts indices from 0 up to and including the count. In an empty array only 0
    // qualifies, so 1 is refused.
    EXPECT_EQ(array.InsertAt(1, 5), -1);
    EXPECT_EQ(array.GetStatus(), eBadValue);
    EXPECT_EQ(array.Add(5), 0);
    EXPECT_EQ(array.InsertAt(0, 3), 0);
    EXPECT_EQ(array.InsertAt(2, 8), 2);  // at the count: appends
    EXPECT_EQ(array.InsertAt(4, 1), -1);
    EXPECT_EQ(array.InsertAt(-1, 1), -1);
    EXPECT_EQ(array.Add(5), 3);  // 3 5 8 5

    EXPECT_EQ(array.Find(5), 1);
    // The search starts behind the given index: starting from the match at 1, it finds the next 5
    // at 3. FindBefore likewise leaves out its own start index.
    EXPECT_EQ(array.FindAfter(1, 5), 3);
    EXPECT_EQ(array.FindAfter(3, 5), -1);
    // A start below -1 is not treated as the beginning of the array but finds nothing.
    EXPECT_EQ(array.FindAfter(-2, 5), -1);
    EXPECT_EQ(array.FindBefore(3, 5), 1);
    EXPECT_EQ(array.FindBefore(1, 5), -1);
    // Index 4 equals the count and is no valid start, so nothing is found although a 5 stands at
    // index 3. The start is not pulled back to the last item.
    EXPECT_EQ(array.FindBefore(4, 5), -1);
    EXPECT_EQ(array.Find(6), -1);

    int out = 77;
    // With eOzmUndefined the caller claims no type, and the item type of the array is used.
    EXPECT_FALSE(array.GetAt(4, &out, eOzmUndefined));
    EXPECT_EQ(out, 0) << "an index past the end zero-fills the item";
    EXPECT_EQ(array.GetStatus(), eBadValue);
    EXPECT_FALSE(array.GetAt(0, nullptr, eOzmUndefined));
    EXPECT_EQ(array.GetStatus(), eBadValue);
    EXPECT_EQ(array.GetLast(), 5);

    array.SetAt(4, 1);
    EXPECT_EQ(array.GetStatus(), eBadValue);
    array.SetLast(6);
    EXPECT_EQ(array.GetAt(3), 6);
    // Returns the removed item, here the 3 that was inserted at the front, and moves the later
    // items down.
    EXPECT_EQ(array.RemoveAt(0), 3);  // 5 8 6
    EXPECT_TRUE(array.RemoveIt(8));   // 5 6
    EXPECT_FALSE(array.RemoveIt(8));
    EXPECT_EQ(array.RemoveLast(), 6);
    EXPECT_EQ(array.GetCount(), 1);
    // An index out of range removes nothing. The typed method still has to return an int, so it
    // returns 0, and the status tells this from a stored 0.
    EXPECT_EQ(array.RemoveAt(3), 0);
    EXPECT_EQ(array.GetStatus(), eBadValue);

    // The pointer comes without a lock, so nothing has to be released, but nothing keeps the
    // storage in place for it either.
    int* pointer = static_cast<int*>(array.GetItemPointer(0, eOzmUndefined));
    ASSERT_NE(pointer, nullptr);
    EXPECT_EQ(*pointer, 5);
    EXPECT_FALSE(array.IsInUse());
}

TEST(LayerElementArray, AddingAnItemOfTheArrayItselfSurvivesGrowth)
{
    OzmLayerElementArrayTemplate<OzmVector4> array(eOzmDouble4);
    // Storage grows in blocks of four items, so four vectors fill the first block exactly and the
    // next Add has to reallocate.
    for (int i = 0; i < 4; ++i) array.Add(OzmVector4(i, i, i, i));
    // Full: adding its own first item moves the storage first.
    const OzmVector4* first = static_cast<const OzmVector4*>(array.GetItemPointer(0, eOzmUndefined));
    // The qualified call reaches the base method that takes an address. The address points into
    // the block being replaced, so the item must not be read from the old block after it has been
    // freed.
    EXPECT_EQ(array.OzmLayerElementArray::Add(first, eOzmUndefined), 4);
    EXPECT_EQ(array.GetAt(4)[0], 0.0);
}

struct TypeCheckCase
{
    // Names the case in test output through PrintTo.
    const char* mName;
    EOzmType mType;
    bool mWrites;  // writing operations accept it
    bool mReads;   // reading operations and searches accept it
};

void PrintTo(const TypeCheckCase& c, std::ostream* os)
{
    *os << c.mName;
}

class ItemTypeCheck : public ::testing::TestWithParam<TypeCheckCase>
{};

// An int array (4-byte items) given another value type.
TEST_P(ItemTypeCheck, WritesNeedTheOwnTypeReadsTheOwnSize)
{
    // Writing is stricter than reading. A float has the size of an int and may be read as raw
    // bytes, but adding or setting one is refused; a type of another size is refused for both.
    const TypeCheckCase& c = GetParam();
    Array array(eOzmInt);
    const int seven = 7;
    array.Add(&seven, eOzmInt);

    const int eight = 8;
    const ELockAccessStatus expected = c.mWrites ? eSuccess : eUnsupportedDTConversion;
    // Add returns an index on success and -1 on refusal, so the sign is enough here.
    EXPECT_EQ(array.Add(&eight, c.mType) >= 0, c.mWrites);
    EXPECT_EQ(array.GetStatus(), expected);
    // Starts from the status the Add above may have left, and must give the same verdict for the
    // same type.
    array.SetAt(0, &eight, c.mType);
    EXPECT_EQ(array.GetStatus(), expected);

    // The out item is larger than an int so that a copy of another size
    // would show; nothing is copied when the type is refused.
    double out[4] = {-1.0, -1.0, -1.0, -1.0};
    const bool read = array.GetAt(0, out, c.mType);
    EXPECT_EQ(read, c.mReads);
    if (!c.mReads)
    {
        // Checked directly after GetAt, before the other reading methods can set the status again.
        EXPECT_EQ(array.GetStatus(), eUnsupportedDTConversion);
        EXPECT_EQ(out[0], -1.0);
        EXPECT_FALSE(array.GetFirst(out, c.mType));
        EXPECT_FALSE(array.GetLast(out, c.mType));
        EXPECT_EQ(out[0], -1.0);
        EXPECT_EQ(array.Find(out, c.mType), -1);
        EXPECT_EQ(array.GetStatus(), eUnsupportedDTConversion);
        EXPECT_EQ(array.FindBefore(0, out, c.mType), -1);
        EXPECT_EQ(array.FindAfter(-1, out, c.mType), -1);
    }
    // Holds for accepted reads as well: an item of 4 bytes may change part of out[0] but must not
    // reach out[1].
    EXPECT_EQ(out[1], -1.0);
}

// clang-format off
const TypeCheckCase kTypeChecks[] = {
    {"own type", eOzmInt, true, true},
    {"zero stands for the own type", eOzmUndefined, true, true},
    {"same size other type", eOzmFloat, false, true},
    {"other size", eOzmDouble4, false, false},
    {"smaller size", eOzmBool, false, false},
};
// clang-format on
INSTANTIATE_TEST_SUITE_P(Types, ItemTypeCheck, ::testing::ValuesIn(kTypeChecks), OzmPrintedParamName());

TEST(LayerElementArray, TypedViewRefusesArraysOfAnotherItemSize)
{
    // The view handles 4-byte ints while the array holds items of 32 bytes. Construction succeeds,
    // and it is the later accesses that are refused.
    OzmLayerElementArrayTemplate<int> array(eOzmDouble4);
    EXPECT_EQ(array.Add(3), -1);
    EXPECT_EQ(array.GetStatus(), eUnsupportedDTConversion);
    // Provides one real item, so that the GetAt below is refused for its type and not for an index
    // past the end.
    array.OzmLayerElementArray::SetCount(1);
    EXPECT_EQ(array.GetAt(0), 0);
    EXPECT_EQ(array.GetStatus(), eUnsupportedDTConversion);
    EXPECT_EQ(array.Find(0), -1);
}

TEST(LayerElementArray, CountsAndCapacityGrowInBlocksOfFour)
{
    Array array(eOzmDouble);
    EXPECT_EQ(array.GetAllocatedBytes(), 0u);
    // A negative count is taken as 0 and still reported as success.
    EXPECT_TRUE(array.SetCount(-3));
    EXPECT_EQ(array.GetCount(), 0);

    EXPECT_TRUE(array.SetCount(9));
    const size_t header = OzmLayerElementArrayStorage::kHeaderSize;
    // Nine items are rounded up to the next multiple of four, so the block holds the header and 12
    // doubles of 8 bytes.
    EXPECT_EQ(array.GetAllocatedBytes(), header + 12 * 8);
    double value = 0.0;
    array.GetAt(8, &value, eOzmUndefined);
    EXPECT_EQ(value, 0.0);

    EXPECT_TRUE(array.SetCount(2));  // lowers the count only
    EXPECT_EQ(array.GetCount(), 2);
    EXPECT_EQ(array.GetAllocatedBytes(), header + 12 * 8);

    // Unlike SetCount, Resize gives memory back: two items need one block of four.
    EXPECT_TRUE(array.Resize(2));  // the allocation fits
    EXPECT_EQ(array.GetAllocatedBytes(), header + 4 * 8);

    for (int i = 0; i < 3; ++i) array.Add(&value, eOzmDouble);  // 5 items: doubled to 8
    EXPECT_EQ(array.GetAllocatedBytes(), header + 8 * 8);

    EXPECT_FALSE(array.AddMultiple(0));
    EXPECT_TRUE(array.AddMultiple(4));
    // Five items and four more make nine, which takes 12 places. Growth by a known amount rounds
    // up to the need, where doubling the 8 places would have given 16.
    EXPECT_EQ(array.GetCount(), 9);
    EXPECT_EQ(array.GetAllocatedBytes(), header + 12 * 8);

    array.Clear();
    EXPECT_EQ(array.GetCount(), 0);
    EXPECT_EQ(array.GetAllocatedBytes(), 0u);
}

TEST(LayerElementArray, ResizeZeroesWhatItDropsAndAdds)
{
    OzmLayerElementArrayTemplate<int> array(eOzmInt);
    for (int i = 1; i <= 6; ++i) array.Add(i);
    // Drops the items 3 to 6. Raising the count again must show zeros at the positions 2 and 3,
    // not the old values 3 and 4.
    array.Resize(2);
    array.SetCount(4);
    EXPECT_EQ(array.GetAt(1), 2);
    EXPECT_EQ(array.GetAt(2), 0);
    EXPECT_EQ(array.GetAt(3), 0);
}

// Hooks that refuse any block above a limit, as a full machine would.
class LimitedHooks
{
public:
    // Saves the current hooks before installing its own; the initializer list runs first, so
    // mSaved never holds the limited ones.
    LimitedHooks() : mSaved(OzmGetMemoryHooks()) { OzmSetMemoryHooks({&std::free, &Malloc, &Calloc, &Realloc}); }
    ~LimitedHooks() { OzmSetMemoryHooks(mSaved); }

private:
    // One gibibyte is far above what the small arrays here need and far below the roughly 64 GiB
    // that INT_MAX items of 32 bytes would take.
    static constexpr size_t kLimit = size_t(1) << 30;
    static void* Malloc(size_t size) { return size > kLimit ? nullptr : std::malloc(size); }
    static void* Calloc(size_t n, size_t size) { return n * size > kLimit ? nullptr : std::calloc(n, size); }
    static void* Realloc(void* block, size_t size) { return size > kLimit ? nullptr : std::realloc(block, size); }
    OzmMemoryHooks mSaved;
};

TEST(LayerElementArray, CountsBeyondAnIntOrMemoryRaiseOutOfMemory)
{
    // Declared before the array and so destroyed after it. The array's block is thereby allocated
    // and freed under the same set of hooks.
    LimitedHooks hooks;
    OzmLayerElementArrayTemplate<OzmVector4> array(eOzmDouble4);
    array.Add(OzmVector4(1, 2, 3, 4));
    // With one item present, adding INT_MAX more exceeds what an int can count. SetCount and
    // Resize below stay within an int and run into the memory limit instead.
    EXPECT_THROW(array.AddMultiple(INT_MAX), std::bad_alloc);
    EXPECT_THROW(array.SetCount(INT_MAX), std::bad_alloc);
    EXPECT_THROW(array.Resize(INT_MAX), std::bad_alloc);
    // Nothing was lost or left locked.
    EXPECT_FALSE(array.IsInUse());
    EXPECT_EQ(array.GetCount(), 1);
    EXPECT_EQ(array.GetAt(0)[3], 4.0);
}

TEST(LayerElementArray, IsEqualComparesCountAndBytes)
{
    Array ints(eOzmInt), floats(eOzmFloat), empty(eOzmInt), cleared(eOzmInt);
    EXPECT_TRUE(empty.IsEqual(Array(eOzmInt)));
    // The same four bytes are stored once as an int and once as a float. The comparison looks at
    // bytes and not at the type, so the arrays are equal.
    const int bits = 0x3f800000;
    ints.Add(&bits, eOzmInt);
    floats.Add(&bits, eOzmFloat);
    EXPECT_TRUE(ints.IsEqual(floats));
    EXPECT_FALSE(ints.IsEqual(empty));
    cleared.Resize(0);  // a block without items
    EXPECT_FALSE(empty.IsEqual(cleared));
    Array doubles(eOzmDouble);
    const double one = 1.0;
    doubles.Add(&one, eOzmDouble);
    // Both arrays hold one item, so it is the contents and not the count that tells them apart.
    EXPECT_FALSE(ints.IsEqual(doubles));
}

TEST(LayerElementArray, CopyHasStorageOfItsOwn)
{
    auto* source = new OzmLayerElementArrayTemplate<int>(eOzmInt);
    source->Add(4);
    // The source is copied while write-locked through a pointer. The copy takes over the items but
    // neither the lock nor the outstanding pointer.
    void* held = source->GetLocked(Array::eReadWriteLock);
    ASSERT_NE(held, nullptr);
    OzmLayerElementArrayTemplate<int> copy(*source);
    EXPECT_FALSE(copy.IsInUse());
    source->Release(&held);
    // The copy is read after its source is gone, which would fail if the two shared storage.
    delete source;
    EXPECT_EQ(copy.GetCount(), 1);
    EXPECT_EQ(copy.GetAt(0), 4);
}

TEST(LayerElementArray, AssignmentCopiesTheItemsUnderLocks)
{
    OzmLayerElementArrayTemplate<int> a(eOzmInt), b(eOzmInt);
    a.Add(1);
    b.Add(2);
    b.Add(3);
    // Self-assignment must neither lose the item nor block on the array's own lock.
    a = a;
    EXPECT_EQ(a.GetCount(), 1);
    a = b;
    EXPECT_EQ(a.GetStatus(), eSuccess);
    EXPECT_EQ(a.GetCount(), 2);
    EXPECT_EQ(a.GetAt(1), 3);
    EXPECT_FALSE(a.IsInUse());
    EXPECT_FALSE(b.IsInUse());

    OzmLayerElementArrayTemplate<int> empty(eOzmInt);
    // An empty array hands out no pointer when locked, yet assigning it is valid and empties the
    // target.
    a = empty;
    EXPECT_EQ(a.GetCount(), 0);
}

TEST(LayerElementArray, AssignmentFromALockedSourceChangesNothing)
{
    OzmLayerElementArrayTemplate<int> a(eOzmInt), b(eOzmInt);
    a.Add(1);
    b.Add(2);
    b.Add(3);
    // The write lock on the source keeps the assignment from reading it. The target must then keep
    // its item and end up without a lock of its own.
    void* held = b.GetLocked(Array::eReadWriteLock);
    ASSERT_NE(held, nullptr);
    a = b;
    EXPECT_NE(a.GetStatus(), eSuccess);
    EXPECT_FALSE(a.IsInUse());
    EXPECT_EQ(a.GetCount(), 1);
    EXPECT_EQ(a.GetAt(0), 1);
    // Frees the source, so that the next refusal can only come from the read lock on the target.
    b.Release(&held);

    // A locked destination refuses.
    ASSERT_EQ(a.ReadLock(), 1);
    a = b;
    EXPECT_EQ(a.GetStatus(), eNoWriteLock);
    a.ReadUnlock();
    EXPECT_EQ(a.GetCount(), 1);
}

// A subclass that hands out nothing: assignment must not copy from null.
class NothingToHand : public OzmLayerElementArrayTemplate<int>
{
public:
    NothingToHand() : OzmLayerElementArrayTemplate<int>(eOzmInt) {}
    // Returns null regardless of mode and type, while the inherited count still reports the items
    // that were added.
    void* GetLocked(ELockMode, EOzmType) override { return nullptr; }
};

TEST(LayerElementArray, AssignmentFromASourceThatHandsOutNothing)
{
    NothingToHand source;
    source.Add(5);
    OzmLayerElementArrayTemplate<int> target(eOzmInt);
    target.Add(1);
    // The source claims one item but hands out no pointer. The assignment has to notice this
    // before it changes the target, which keeps its own item and is left unlocked.
    target = source;
    EXPECT_EQ(target.GetCount(), 1);
    EXPECT_EQ(target.GetAt(0), 1);
    EXPECT_FALSE(target.IsInUse());
}
}  // namespace
