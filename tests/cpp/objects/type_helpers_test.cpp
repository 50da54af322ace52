/*
 * Runs the type helpers that size, create, destroy and compare values known only by a type tag. A
 * table gives, for each listed type, the expected numbers and two callbacks, one to recognise a
 * default value and one to change it. The table tests send each row through allocation or in-place
 * construction and then release it, checking that the fixture's count of live blocks is back at
 * zero. The remaining tests take undersized slots, tags without a size and the equality rules one
 * by one.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <functional>
#include <vector>

#include "base/double_tuples.h"
#include "base/ozm_string.h"
#include "base/ozm_time.h"
#include "objects/blob.h"
#include "objects/date_time.h"
#include "objects/distance.h"
#include "objects/half_float.h"
#include "objects/type_helpers.h"
#include "support/counting_hooks.h"

namespace {

// Nothing checks the cast, so the storage must really hold a T. For a value kept on the heap, pass
// the pointer read from the slot, not the slot.
template <class T>
const T& As(const void* value)
{
    return *static_cast<const T*>(value);
}

template <class T>
T& As(void* value)
{
    return *static_cast<T*>(value);
}

// Tests bytes, not values: a float of -0.0f has its sign bit set and would fail here although it
// equals zero.
bool AllZero(const void* value, size_t size)
{
    const unsigned char* bytes = static_cast<const unsigned char*>(value);
    for (size_t i = 0; i < size; ++i)
        if (bytes[i]) return false;
    return true;
}

struct Row
{
    EOzmType type;
    size_t size;
    size_t components;
    // False only for eOzmReference, where even two null references compare as different.
    bool equalToItself;  // default == default
    std::function<bool(const void*)> isDefault;
    // Must leave a value that can still be destroyed, because the tests release it afterwards.
    std::function<void(void*)> makeOther;  // turns a default value into a different one
};

// Row for a type whose default is all zero bytes. Filling it with 0x11 gives a different value of
// any width; a four-byte int becomes 0x11111111.
template <class T>
Row Number(EOzmType type, size_t components = 1)
{
    return {type,
            sizeof(T),
            components,
            true,
            [](const void* v) { return AllZero(v, sizeof(T)); },
            [](void* v) { std::memset(v, 0x11, sizeof(T)); }};
}

// Rows made by Number take their size from sizeof, while the last five state it as a literal, so a
// change in the layout of those types shows up here.
std::vector<Row> Rows()
{
    return {
        Number<OzmChar>(eOzmChar),
        Number<OzmUChar>(eOzmUChar),
        Number<OzmBool>(eOzmBool),
        Number<OzmShort>(eOzmShort),
        Number<OzmUShort>(eOzmUShort),
        Number<OzmHalfFloat>(eOzmHalfFloat),
        Number<OzmUInt>(eOzmUInt),
        Number<OzmInt>(eOzmInt),
        Number<OzmEnum>(eOzmEnum),
        Number<int>(eOzmEnumList),
        Number<float>(eOzmFloat),
        Number<OzmLongLong>(eOzmLongLong),
        Number<OzmULongLong>(eOzmULongLong),
        Number<OzmTime>(eOzmTime, 0),
        Number<double>(eOzmDouble),
        Number<OzmDouble2>(eOzmDouble2, 2),
        Number<OzmDouble3>(eOzmDouble3, 3),
        Number<OzmDouble4>(eOzmDouble4, 4),
        Number<OzmDouble4x4>(eOzmDouble4x4, 16),
        {eOzmString, 8, 0, true, [](const void* v) { return As<OzmString>(v).IsEmpty(); },
         [](void* v) { As<OzmString>(v) = "text"; }},
        {eOzmReference, 8, 0, false, [](const void* v) { return As<void*>(v) == nullptr; },
         [](void* v) { As<void*>(v) = v; }},
        {eOzmBlob, 24, 0, true, [](const void* v) { return As<OzmBlob>(v).Size() == 0; },
         [](void* v) { As<OzmBlob>(v).Assign("ab", 2); }},
        {eOzmDistance, 24, 0, true,
         [](const void* v) {
             // Both parts matter: the changed value is still 0 but in "m", so the comparison has
             // to look at the unit as well as the number.
             return As<OzmDistance>(v).value() == 0.0f && As<OzmDistance>(v).unit() == OzmSystemUnit::cm;
         },
         [](void* v) { As<OzmDistance>(v) = OzmDistance(0.0f, "m"); }},
        {eOzmDateTime, 10, 0, true, [](const void* v) { return As<OzmDateTime>(v) == OzmDateTime(); },
         [](void* v) { As<OzmDateTime>(v) = OzmDateTime(1, 1, 2000, 0, 0, 0); }},
    };
}

class TypeHelpersTest : public ::testing::Test
{
protected:
    // Blocks alive since the test began.
    int Live() const { return mHooks.Blocks() - mHooks.Frees(); }

    // gtest builds a new fixture for each test, so one test's blocks don't enter another's count.
    OzmCountingHooks mHooks;
};

TEST_F(TypeHelpersTest, TableOfSizesDefaultsAndEquality)
{
    for (const Row& row : Rows())
    {
        SCOPED_TRACE(int(row.type));
        EXPECT_EQ(OzmTypeSizeOf(row.type), row.size);
        EXPECT_EQ(OzmTypeComponentCount(row.type), row.components);

        // Two separate allocations, so equality can't come from comparing addresses.
        void* a = OzmTypeAllocate(row.type);
        void* b = OzmTypeAllocate(row.type);
        ASSERT_NE(a, nullptr);
        ASSERT_NE(b, nullptr);
        EXPECT_TRUE(row.isDefault(a));
        EXPECT_EQ(OzmTypeCompare(row.type, a, b), row.equalToItself);
        row.makeOther(b);
        EXPECT_FALSE(row.isDefault(b));
        EXPECT_FALSE(OzmTypeCompare(row.type, a, b));
        EXPECT_TRUE(OzmTypeDeallocate(row.type, a));
        // b may own text or bytes by now, so the release has to destroy the value as well as free
        // its block for Live() to reach 0.
        EXPECT_TRUE(OzmTypeDeallocate(row.type, b));
        EXPECT_EQ(Live(), 0);
    }
}

TEST_F(TypeHelpersTest, ConstructInPlaceOrOnTheHeap)
{
    for (const Row& row : Rows())
    {
        SCOPED_TRACE(int(row.type));
        alignas(16) unsigned char slot[128];
        // A property value slot holds 8 bytes: larger values go to the heap.
        std::memset(slot, 0xcd, sizeof(slot));
        // The 0xcd fill makes sure a default seen below was written by the construction and not
        // left over from zeroed memory.
        ASSERT_TRUE(OzmTypeConstruct(row.type, slot, 8));
        if (row.size > 8)
        {
            void* value;
            // The slot now holds an address instead of the value; an OzmDouble3, for instance,
            // needs 24 bytes.
            std::memcpy(&value, slot, sizeof(value));
            ASSERT_NE(value, nullptr);
            EXPECT_TRUE(row.isDefault(value));
            EXPECT_EQ(Live(), 1);
            row.makeOther(value);
        }
        else
        {
            EXPECT_TRUE(row.isDefault(slot));
            row.makeOther(slot);
        }
        // Takes the same size as the construction, since that size tells whether the slot holds
        // the value or a pointer to it.
        EXPECT_TRUE(OzmTypeDestruct(row.type, slot, 8));
        EXPECT_EQ(Live(), 0);

        // Every type fits a 128-byte buffer.
        std::memset(slot, 0xcd, sizeof(slot));
        ASSERT_TRUE(OzmTypeConstruct(row.type, slot, 128));
        EXPECT_TRUE(row.isDefault(slot));
        row.makeOther(slot);
        EXPECT_TRUE(OzmTypeDestruct(row.type, slot, 128));
        EXPECT_EQ(Live(), 0);
    }
}

TEST_F(TypeHelpersTest, SlotTooSmallForAPointer)
{
    unsigned char slot[4] = {1, 2, 3, 4};
    // A double needs 8 bytes, and a slot of 4 has no room for a 64-bit pointer to one either. The
    // call must fail without writing to the slot.
    EXPECT_FALSE(OzmTypeConstruct(eOzmDouble, slot, 4));
    EXPECT_FALSE(OzmTypeDestruct(eOzmDouble, slot, 4));
    EXPECT_EQ(slot[0], 1);
    EXPECT_EQ(Live(), 0);
    EXPECT_TRUE(OzmTypeConstruct(eOzmInt, slot, 4));
    EXPECT_TRUE(AllZero(slot, 4));
}

TEST_F(TypeHelpersTest, TypesWithoutASize)
{
    for (int value : {0, -1, -16, -18, 24, 31})
    {
        EOzmType type = EOzmType(value);
        SCOPED_TRACE(value);
        alignas(16) unsigned char slot[128] = {};
        EXPECT_EQ(OzmTypeSizeOf(type), 0u);
        EXPECT_EQ(OzmTypeComponentCount(type), 0u);
        EXPECT_EQ(OzmTypeAllocate(type), nullptr);
        // The slot is on the stack, so the helper has to refuse before it tries to free anything.
        EXPECT_FALSE(OzmTypeDeallocate(type, slot));
        EXPECT_FALSE(OzmTypeConstruct(type, slot, 128));
        EXPECT_FALSE(OzmTypeDestruct(type, slot, 128));
        EXPECT_FALSE(OzmTypeCompare(type, slot, slot));
    }
    int enumList = 7;
    // An int fits the stated 8 bytes, so the 7 is a value in place and must not be followed as a
    // pointer.
    EXPECT_TRUE(OzmTypeDestruct(eOzmEnumList, &enumList, 8));
}

TEST_F(TypeHelpersTest, EqualityRules)
{
    float nanF = NAN, zeroF = 0.0f, minusZeroF = -0.0f;
    double nanD = NAN;
    EXPECT_FALSE(OzmTypeCompare(eOzmFloat, &nanF, &nanF));
    EXPECT_FALSE(OzmTypeCompare(eOzmDouble, &nanD, &nanD));
    EXPECT_TRUE(OzmTypeCompare(eOzmFloat, &zeroF, &minusZeroF));  // value equality

    // One NaN component makes the whole tuple differ from itself, as it would not if the bytes
    // were compared.
    OzmDouble3 tuple(1.0, nanD, 3.0);
    EXPECT_FALSE(OzmTypeCompare(eOzmDouble3, &tuple, &tuple));
    OzmDouble3 near(1.0, 2.0, 3.0), nearer(1.0, 2.0 + 1e-12, 3.0);
    EXPECT_FALSE(OzmTypeCompare(eOzmDouble3, &near, &nearer));  // no tolerance

    unsigned char one = 1, two = 2;
    EXPECT_FALSE(OzmTypeCompare(eOzmBool, &one, &two));  // the same byte, not the same truth

    // Half floats go by their bits, the reverse of the float rule above: the two zeros differ in
    // the sign bit, and a NaN equals itself.
    OzmHalfFloat plusZero(0.0f), minusZero(-0.0f), nanH(NAN);
    EXPECT_FALSE(OzmTypeCompare(eOzmHalfFloat, &plusZero, &minusZero));  // the same 16 bits
    EXPECT_TRUE(OzmTypeCompare(eOzmHalfFloat, &nanH, &nanH));

    void* ref = &one;
    EXPECT_FALSE(OzmTypeCompare(eOzmReference, &ref, &ref));

    OzmString s1("abc"), s2("abc"), s3("abd");
    EXPECT_TRUE(OzmTypeCompare(eOzmString, &s1, &s2));
    EXPECT_FALSE(OzmTypeCompare(eOzmString, &s1, &s3));

    // A unit factor off by 0.0000005 still counts as the same unit, but 1 m and 100 cm differ
    // because nothing is converted.
    OzmDistance d1(1.0f, "m"), d2(1.0f, OzmSystemUnit(100.0000005)), d3(100.0f, "cm");
    EXPECT_TRUE(OzmTypeCompare(eOzmDistance, &d1, &d2));
    EXPECT_FALSE(OzmTypeCompare(eOzmDistance, &d1, &d3));

    OzmBlob b1, b2;
    b1.Assign("xy", 2);
    b2.Assign("xy", 2);
    EXPECT_TRUE(OzmTypeCompare(eOzmBlob, &b1, &b2));

    OzmTime t1(5), t2(5);
    EXPECT_TRUE(OzmTypeCompare(eOzmTime, &t1, &t2));
}

}  // namespace
