/*
 * Checks the flag words and the reference-counted value records. The flag test pairs each word
 * with a mask that tells which bits are held locally and which fall through to an inherited word.
 * The value tests create records by type, move data through Get and Set with conversion, and end a
 * record with Destroy or with the last DecRef. Where storage matters, counting hooks are set up
 * before the records, and the balance of blocks taken and returned shows leaks and how many blocks
 * a record uses.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <type_traits>

#include "base/ozm_string.h"
#include "objects/blob.h"
#include "objects/date_time.h"
#include "objects/property_flags.h"
#include "objects/property_value.h"
#include "support/counting_hooks.h"

namespace {
using F = OzmPropertyFlags;

// Blocks taken through the hooks and not yet returned.
int Live(const OzmCountingHooks& hooks)
{
    return hooks.Blocks() - hooks.Frees();
}
}  // namespace

TEST(OzmPropertyFlags, ConstructionLocalBitsAndMerging)
{
    F hidden(F::eHidden);
    EXPECT_EQ(hidden.GetFlags(), 32u);
    EXPECT_EQ(hidden.GetMask(), 32u);
    // Writing false is still a local decision: the flag bit drops to 0 but the mask keeps 32, so
    // the flag does not fall back to inheritance.
    hidden.SetFlags(F::eHidden, false);
    EXPECT_EQ(hidden.GetFlags(), 0u);
    EXPECT_EQ(hidden.GetMask(), 32u);
    // Held locally as clear, eStatic comes from the inherited word.
    EXPECT_EQ(hidden.GetMergedFlags(33), 1u);
    // 33 is 32 + 1. Once the mask bit is gone, bit 32 comes from the inherited word again and the
    // merge goes from 1 to 33.
    hidden.UnsetMask(F::eHidden);
    EXPECT_EQ(hidden.GetMask(), 0u);
    EXPECT_TRUE(hidden.IsInherited(F::eHidden));
    EXPECT_EQ(hidden.GetMergedFlags(33), 33u);

    F word = F::MakeInherited();
    EXPECT_EQ(word.GetFlags(), 0u);
    EXPECT_EQ(word.GetMask(), 0u);
    // The first argument lands in the mask, the second in the flags, so eLockedMember0 becomes
    // local and clear.
    word.SetFlagsWord(F::eLockedAll, F::eLockedMember1 | F::eLockedMember3);
    EXPECT_EQ(word.GetFlags(), unsigned(F::eLockedMember1 | F::eLockedMember3));
    EXPECT_EQ(word.GetMask(), unsigned(F::eLockedAll));
    // eLockedMember0 is in the mask and eHidden is not: one local bit is enough to make the answer
    // false for the combination.
    EXPECT_FALSE(word.IsInherited(F::eLockedMember0 | F::eHidden));
    // Equal looks just at the bits of its second argument, so the extra eHidden on the other side
    // does not matter here.
    EXPECT_TRUE(word.Equal(F(F::eLockedMember1 | F::eHidden), F::eLockedMember1));
    EXPECT_FALSE(word.Equal(F(F::eLockedMember1), F::eLockedMember3));

    // The control flags fill the low 15 bits and the UI flags the next 8, which together give the
    // 23 of eFlagCount; eUIHidden is the topmost, 1 << 22.
    EXPECT_EQ(F::eCtrlFlags, 0x7FFF);
    EXPECT_EQ(F::eUIFlags, 0x7F8000);
    EXPECT_EQ(F::eAllFlags, 0x7FFFFF);
    EXPECT_EQ(F::eLockedAll, 1920);
    EXPECT_EQ(F::eMutedAll, 30720);
    EXPECT_EQ(F::eUIHidden, 4194304);
    EXPECT_EQ(F::eFlagCount, 23);

    // Python hands over any int as a flag or inherit type (a pseudo-member),
    // which only an enumeration with a fixed type holds without undefined
    // behaviour.
    EXPECT_TRUE((std::is_same_v<std::underlying_type_t<F::EFlags>, int>));
    EXPECT_TRUE((std::is_same_v<std::underlying_type_t<F::EInheritType>, int>));
}

TEST(OzmPropertyValue, SizesComponentsAndDefaults)
{
    struct Case
    {
        EOzmType type;
        size_t size;
        size_t components;
    };
    // Columns are type, bytes and components. A type with 0 components can still have a size, as
    // the string and the blob do; for the tuples the size is 8 bytes per component, 16 * 8 = 128
    // for the matrix.
    const Case cases[] = {{eOzmString, 8, 0},   {eOzmDateTime, 10, 0},    {eOzmEnum, 4, 1}, {eOzmEnumList, 4, 1},
                          {eOzmDouble3, 24, 3}, {eOzmDouble4x4, 128, 16}, {eOzmBool, 1, 1}, {eOzmTime, 8, 0},
                          {eOzmBlob, 24, 0},    {eOzmUndefined, 0, 0}};
    for (const Case& c : cases)
    {
        OzmPropertyValue* value = OzmPropertyValue::Create(nullptr, c.type);
        EXPECT_EQ(value->GetType(), c.type);
        EXPECT_EQ(value->GetSizeOf(), c.size) << c.type;
        EXPECT_EQ(value->GetComponentCount(), c.components) << c.type;
        // A new record has no holder yet, which is why it is ended with Destroy and not DecRef.
        EXPECT_EQ(value->GetRef(), 0);
        value->Destroy();
    }

    OzmPropertyValue* tuple = OzmPropertyValue::Create(nullptr, eOzmDouble3);
    // Filled with 7 so that a Get that reports success without writing would give 21 instead of 0.
    double read[3] = {7, 7, 7};
    EXPECT_TRUE(tuple->Get(read, eOzmDouble3));
    EXPECT_EQ(read[0] + read[1] + read[2], 0.0);
    tuple->Destroy();

    // An undefined value converts nothing.
    OzmPropertyValue* undefined = OzmPropertyValue::Create(nullptr, eOzmUndefined);
    int untouched = 3;
    EXPECT_FALSE(undefined->Get(&untouched, eOzmInt));
    EXPECT_FALSE(undefined->Set(&untouched, eOzmInt));
    EXPECT_EQ(untouched, 3);
    undefined->Destroy();
}

TEST(OzmPropertyValue, ReadsAndWritesConvertAndFailuresChangeNothing)
{
    double initial[3] = {1, 2, 3};
    OzmPropertyValue* value = OzmPropertyValue::Create(initial, eOzmDouble3);
    OzmString text;
    EXPECT_TRUE(value->Get(&text, eOzmString));
    EXPECT_STREQ(text.Buffer(), "1.000000,2.000000,3.000000");

    // One number is spread over the whole triple; checking the last component shows that the write
    // went past the first.
    double scalar = 5;
    EXPECT_TRUE(value->Set(&scalar, eOzmDouble));
    double read[3] = {};
    EXPECT_TRUE(value->Get(read, eOzmDouble3));
    EXPECT_EQ(read[2], 5.0);

    OzmString words("1,2,3");
    EXPECT_FALSE(value->Set(&words, eOzmString));  // text does not go to tuples
    EXPECT_TRUE(value->Get(read, eOzmDouble3));
    EXPECT_EQ(read[0], 5.0);
    value->Destroy();

    // A reference value never takes its initial value from a source.
    void* address = &scalar;
    // The address passed in is not null, so a null read back can only mean that the source was
    // ignored.
    OzmPropertyValue* reference = OzmPropertyValue::Create(&address, eOzmReference);
    EXPECT_EQ(*static_cast<void* const*>(reference->GetData()), nullptr);
    reference->Destroy();

    // A string lives in the record; a clone holds its own copy.
    OzmString name("Lcl Rotation");
    OzmPropertyValue* stringValue = OzmPropertyValue::Create(&name, eOzmString);
    OzmPropertyValue* copy = stringValue->Clone();
    OzmString other("Visibility");
    // The original changes after cloning, because shared text would then show up as "Visibility"
    // in the copy.
    EXPECT_TRUE(stringValue->Set(&other, eOzmString));
    OzmString fromCopy;
    EXPECT_TRUE(copy->Get(&fromCopy, eOzmString));
    EXPECT_STREQ(fromCopy.Buffer(), "Lcl Rotation");
    EXPECT_EQ(copy->GetRef(), 0);
    copy->Destroy();
    stringValue->Destroy();
}

TEST(OzmPropertyValue, CountedRecordsAndTheirStorageAreFreed)
{
    OzmCountingHooks hooks;
    {
        // The inner scope ends blob and read before the count below, so storage of their own
        // cannot be mistaken for a leak of the record.
        OzmBlob blob;
        blob.Assign("abc", 3);
        OzmPropertyValue* value = OzmPropertyValue::Create(&blob, eOzmBlob);
        value->IncRef();
        value->IncRef();  // two entries hold it
        value->DecRef();
        EXPECT_EQ(value->GetRef(), 1);
        OzmBlob read;
        EXPECT_TRUE(value->Get(&read, eOzmBlob));
        EXPECT_EQ(read, blob);
        value->DecRef();  // the last holder frees it
    }
    EXPECT_EQ(Live(hooks), 0);

    OzmDateTime date(1, 2, 2000, 3, 4, 5);
    OzmPropertyValue* record = OzmPropertyValue::Create(&date, eOzmDateTime);
    record->IncRef();
    // The copy constructor gives a count of 1 here, where Clone gave 0, so a single DecRef ends
    // this copy.
    OzmPropertyValue* copy = new OzmPropertyValue(*record);  // its own storage, never the other's
    EXPECT_EQ(copy->GetRef(), 1);
    // The source goes first: a copy pointing into its storage would fail the read that follows.
    record->Destroy();
    OzmString text;
    EXPECT_TRUE(copy->Get(&text, eOzmString));
    EXPECT_STREQ(text.Buffer(), "01/02/2000 03:04:05.000");
    // The text outlives the check below, so its buffer has to be given back by hand.
    text.Clear();
    copy->DecRef();
    EXPECT_EQ(Live(hooks), 0);

    OzmPropertyValue* zero = new OzmPropertyValue();
    EXPECT_EQ(zero->GetType(), eOzmUndefined);
    EXPECT_EQ(zero->GetSizeOf(), 0u);
    zero->Destroy();
    EXPECT_EQ(Live(hooks), 0);
}

TEST(OzmPropertyValue, ValuesUpToFourDoublesLiveInTheRecord)
{
    // One block per record, the matrix alone taking a second one; the
    // tuples read back as written.
    struct Case
    {
        EOzmType mType;
        int mBlocks;
    };
    const Case cases[] = {{eOzmDouble, 1},   {eOzmDouble2, 1},  {eOzmDouble3, 1},  {eOzmDouble4, 1},
                          {eOzmDistance, 1}, {eOzmDateTime, 1}, {eOzmDouble4x4, 2}};
    const double source[16] = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16};
    for (const Case& c : cases)
    {
        // New hooks for each row, so the count starts from 0 every time.
        OzmCountingHooks hooks;
        // Relies on the enumeration order: the tuple types must lie between these two, with
        // eOzmDistance and eOzmDateTime outside, since those two must not be fed the array of
        // doubles.
        const bool tuple = c.mType >= eOzmDouble && c.mType <= eOzmDouble4x4;
        OzmPropertyValue* value = OzmPropertyValue::Create(tuple ? source : nullptr, c.mType);
        EXPECT_EQ(Live(hooks), c.mBlocks) << c.mType;
        if (tuple)
        {
            double read[16] = {};
            EXPECT_TRUE(value->Get(read, c.mType));
            EXPECT_EQ(std::memcmp(read, source, value->GetSizeOf()), 0) << c.mType;
            // A write of another type still converts: a number spreads over
            // the components of a pair or a triple; a quadruple and the
            // matrix refuse it and keep their value.
            const bool spreads = c.mType == eOzmDouble2 || c.mType == eOzmDouble3;
            const double scalar = -1;
            EXPECT_EQ(value->Set(&scalar, eOzmDouble), c.mType == eOzmDouble || spreads) << c.mType;
            EXPECT_TRUE(value->Get(read, c.mType));
            // For the triple this is index 2, which turns from 3 to -1; for the matrix it is index
            // 15, which keeps its 16.
            const size_t last = value->GetComponentCount() - 1;
            EXPECT_EQ(read[last], c.mType == eOzmDouble || spreads ? -1.0 : source[last]) << c.mType;
        }
        value->Destroy();
        EXPECT_EQ(Live(hooks), 0) << c.mType;
    }
}
