#include <gtest/gtest.h>

#include "base/ozm_string.h"
#include "base/symbol_pool.h"
#include "objects/date_time.h"
#include "objects/property_table.h"

namespace {
using F = OzmPropertyFlags;

// A class root with three declared properties, an object made from it and a
// reference clone of that object: the three-deep chain every lookup walks.
struct PropertyChain : ::testing::Test
{
    void SetUp() override
    {
        OzmSymbolPool::Create();
        root = new OzmPropertyTable();
        size = root->AddProperty(0, "Size", eOzmDouble);
        name = root->AddProperty(0, "Name", eOzmString);
        when = root->AddProperty(0, "When", eOzmDateTime);
        double classSize = 10;
        root->SetValue(size, &classSize, eOzmDouble, false);
        root->ModifyFlag(size, F::eAnimatable | F::eHidden, true);
        object = new OzmPropertyTable(root);
        clone = new OzmPropertyTable(object);
    }
    void TearDown() override
    {
        delete clone;
        delete object;
        delete root;
        OzmSymbolPool::Destroy();
    }

    static double Read(const OzmPropertyTable* table, int id)
    {
        double value = -1;
        OzmPropertyValue* stored = table->GetValue(id);
        if (stored) stored->Get(&value, eOzmDouble);
        return value;
    }
    bool Write(OzmPropertyTable* table, double value) { return table->SetValue(size, &value, eOzmDouble, true); }

    OzmPropertyTable* root = nullptr;
    OzmPropertyTable* object = nullptr;
    OzmPropertyTable* clone = nullptr;
    int size = -1;
    int name = -1;
    int when = -1;
};
}  // namespace

TEST_F(PropertyChain, ValuesOverrideInheritBackAndDelete)
{
    // Writing the inherited value keeps the property inherited.
    EXPECT_FALSE(Write(clone, 10));
    EXPECT_EQ(clone->GetEntryCount(), 0);
    EXPECT_EQ(clone->GetValueInheritType(size, false), F::eInherit);

    // Another value overrides at the table written.
    EXPECT_TRUE(Write(object, 20));
    EXPECT_EQ(object->GetValueInheritType(size, false), F::eOverride);
    EXPECT_EQ(Read(clone, size), 20);
    EXPECT_EQ(clone->GetValueInheritType(size, false), F::eInherit);
    // The chain test sees that the table the clone reads from overrides the class.
    EXPECT_EQ(clone->GetValueInheritType(size, true), F::eOverride);
    EXPECT_EQ(Read(root, size), 10);

    EXPECT_TRUE(Write(clone, 30));
    EXPECT_EQ(clone->GetValueInheritType(size, true), F::eOverride);
    EXPECT_EQ(Read(object, size), 20);

    // Writing what the table above holds drops the override again.
    EXPECT_TRUE(Write(clone, 20));
    EXPECT_EQ(clone->GetEntryCount(), 0);
    EXPECT_EQ(Read(clone, size), 20);

    // Inherit back explicitly: the object returns to the class value.
    EXPECT_EQ(object->SetValueInheritance(size, F::eInherit), nullptr);
    EXPECT_EQ(object->GetEntryCount(), 0);
    EXPECT_EQ(Read(clone, size), 10);
    EXPECT_EQ(clone->GetValueInheritType(size, true), F::eInherit);

    // A root has nothing to inherit from: its value stays.
    EXPECT_EQ(root->SetValueInheritance(size, F::eInherit), nullptr);
    EXPECT_EQ(Read(root, size), 10);

    // Deleting changes nothing where the table does not hold the value...
    EXPECT_EQ(clone->SetValueInheritance(size, F::eDeleted), nullptr);
    EXPECT_EQ(Read(clone, size), 10);
    // ...and an explicit override copies the inherited value first.
    OzmPropertyValue* local = clone->SetValueInheritance(size, F::eOverride);
    ASSERT_NE(local, nullptr);
    EXPECT_NE(local, root->GetValue(size));
    EXPECT_EQ(Read(clone, size), 10);
    EXPECT_EQ(clone->SetValueInheritance(size, F::eOverride), local);
    clone->SetValueInheritance(size, F::eDeleted);
    EXPECT_EQ(clone->GetEntryCount(), 0);

    // Deleting at the root leaves the property without any value.
    root->SetValueInheritance(size, F::eDeleted);
    EXPECT_EQ(clone->GetValue(size), nullptr);
    EXPECT_FALSE(Write(clone, 5));
    EXPECT_EQ(clone->GetValueInheritType(size, true), F::eInherit);
}

TEST_F(PropertyChain, AWriteThatDoesNotConvertLeavesThePropertyAsItWas)
{
    OzmString notADate("no date here");
    EXPECT_FALSE(clone->SetValue(when, &notADate, eOzmString, true));
    EXPECT_EQ(clone->GetEntryCount(), 0);  // no override left behind
    EXPECT_EQ(clone->GetValueInheritType(when, false), F::eInherit);

    OzmString date("01/02/2000 03:04:05.006");
    EXPECT_TRUE(object->SetValue(when, &date, eOzmString, true));
    EXPECT_FALSE(object->SetValue(when, &notADate, eOzmString, true));
    OzmString read;
    object->GetValue(when)->Get(&read, eOzmString);
    EXPECT_STREQ(read.Buffer(), "01/02/2000 03:04:05.006");

    // A pair that never converts (a date into a double) behaves the same.
    OzmDateTime stamp(1, 1, 2001, 0, 0, 0);
    EXPECT_FALSE(clone->SetValue(size, &stamp, eOzmDateTime, true));
    EXPECT_EQ(clone->GetEntryCount(), 0);
    // A flag override of the same entry survives the failed write.
    clone->ModifyFlag(size, F::eHidden, false);
    EXPECT_FALSE(clone->SetValue(size, &stamp, eOzmDateTime, false));
    ASSERT_EQ(clone->GetEntryCount(), 1);
    EXPECT_EQ(clone->FindEntry(size)->GetValue(), nullptr);
    EXPECT_EQ(clone->GetMergedFlags(size), unsigned(F::eAnimatable));
    EXPECT_EQ(Read(clone, size), 10);
}

TEST_F(PropertyChain, FlagsOverrideMergeAndReturnToInherited)
{
    // Declaring entries hold every bit: the root overrides everything.
    EXPECT_EQ(root->GetFlagInheritType(size, F::eAllFlags, false), F::eOverride);
    EXPECT_EQ(object->GetFlagInheritType(size, F::eHidden, false), F::eInherit);
    EXPECT_EQ(clone->GetMergedFlags(size), unsigned(F::eAnimatable | F::eHidden));

    // Setting what the chain already shows makes no override.
    EXPECT_TRUE(clone->ModifyFlag(size, F::eHidden, true));
    EXPECT_EQ(clone->GetEntryCount(), 0);

    // Clearing it does, and setting it again drops the override.
    EXPECT_TRUE(object->ModifyFlag(size, F::eHidden, false));
    EXPECT_EQ(object->GetFlagInheritType(size, F::eHidden, false), F::eOverride);
    EXPECT_EQ(clone->GetMergedFlags(size), unsigned(F::eAnimatable));
    EXPECT_EQ(clone->GetFlagInheritType(size, F::eHidden, true), F::eOverride);  // a level below the root
    EXPECT_EQ(clone->GetFlagInheritType(size, F::eAnimatable, true), F::eInherit);

    // The clone sees the object's cleared bit, not the root's word: setting
    // it overrides at the clone; clearing it again returns to inherited.
    EXPECT_TRUE(clone->ModifyFlag(size, F::eHidden, true));
    EXPECT_EQ(clone->GetMergedFlags(size), unsigned(F::eAnimatable | F::eHidden));
    EXPECT_EQ(clone->GetFlagInheritType(size, F::eHidden, false), F::eOverride);
    EXPECT_TRUE(clone->ModifyFlag(size, F::eHidden, false));
    EXPECT_EQ(clone->GetEntryCount(), 0);

    EXPECT_TRUE(object->ModifyFlag(size, F::eHidden, true));
    EXPECT_EQ(object->GetEntryCount(), 0);
    EXPECT_EQ(clone->GetFlagInheritType(size, F::eHidden, true), F::eInherit);

    // Unknown ids have no flags to change.
    EXPECT_FALSE(clone->ModifyFlag(999, F::eHidden, true));
    EXPECT_EQ(clone->GetMergedFlags(999), 0u);
}

TEST_F(PropertyChain, AMiddleEntryDoesNotForceOverridesBelowIt)
{
    // The object holds an entry for its own value; its flags are inherited.
    ASSERT_TRUE(Write(object, 20));
    ASSERT_EQ(object->FindEntry(size)->GetFlags().GetMask(), 0u);
    EXPECT_TRUE(clone->ModifyFlag(size, F::eHidden, true));  // the class sets it already
    EXPECT_EQ(clone->GetEntryCount(), 0);
}

TEST_F(PropertyChain, OnlyLocalBitsCountAsFlagOverrides)
{
    // The clone holds a value but no flag bit, and the object nothing: the
    // declaring root's bits are met once, so no flag is modified.
    ASSERT_TRUE(Write(clone, 30));
    EXPECT_EQ(clone->GetFlagInheritType(size, F::eHidden, true), F::eInherit);
    EXPECT_EQ(clone->GetFlagInheritType(size, F::eHidden, false), F::eInherit);
    ASSERT_TRUE(object->ModifyFlag(size, F::eHidden, false));
    EXPECT_EQ(clone->GetFlagInheritType(size, F::eHidden, true), F::eOverride);
}

TEST_F(PropertyChain, InheritedBitsFollowTheAncestorsLater)
{
    // The object keeps eAnimatable local while eHidden returns to inherited.
    object->ModifyFlag(size, F::eAnimatable, false);
    object->ModifyFlag(size, F::eHidden, false);
    object->ModifyFlag(size, F::eHidden, true);
    EXPECT_EQ(object->GetFlagInheritType(size, F::eHidden, false), F::eInherit);
    EXPECT_EQ(object->GetFlagInheritType(size, F::eAnimatable, false), F::eOverride);

    // When the class clears eHidden, the object and its clone follow.
    root->ModifyFlag(size, F::eHidden, false);
    EXPECT_EQ(object->GetMergedFlags(size), 0u);
    EXPECT_EQ(clone->GetMergedFlags(size), 0u);

    object->SetFlagInheritType(size, F::eHidden, F::eOverride);
    root->ModifyFlag(size, F::eHidden, true);
    EXPECT_EQ(object->GetMergedFlags(size), 0u);  // now held locally as clear
    EXPECT_TRUE(object->SetFlagInheritType(size, F::eHidden, F::eInherit));
    EXPECT_EQ(object->GetMergedFlags(size), unsigned(F::eHidden));
}

TEST_F(PropertyChain, FlagInheritTypeCopiesOnlyTheGivenBits)
{
    clone->ModifyFlag(size, F::eHidden, false);
    root->ModifyFlag(size, F::eAnimatable, false);
    EXPECT_TRUE(clone->SetFlagInheritType(size, F::eAnimatable, F::eOverride));
    OzmPropertyFlags& flags = clone->FindEntry(size)->GetFlags();
    EXPECT_EQ(flags.GetMask(), unsigned(F::eAnimatable | F::eHidden));
    EXPECT_EQ(flags.GetFlags(), 0u);  // eAnimatable copied clear, eHidden kept clear
    root->ModifyFlag(size, F::eAnimatable, true);
    EXPECT_EQ(clone->GetMergedFlags(size), 0u);

    EXPECT_TRUE(clone->SetFlagInheritType(size, F::eAnimatable | F::eHidden, F::eInherit));
    EXPECT_EQ(clone->GetEntryCount(), 0);
    EXPECT_EQ(clone->GetMergedFlags(size), unsigned(F::eAnimatable | F::eHidden));
    EXPECT_TRUE(clone->SetFlagInheritType(size, F::eHidden, F::eInherit));  // inherited already

    EXPECT_FALSE(clone->SetFlagInheritType(size, F::eHidden, F::eDeleted));
    EXPECT_FALSE(root->SetFlagInheritType(size, F::eHidden, F::eOverride));  // no parent
    EXPECT_FALSE(clone->SetFlagInheritType(999, F::eHidden, F::eInherit));

    // Flags inheritance at table level.
    EXPECT_EQ(clone->SetFlagsInheritance(size, F::eInherit), nullptr);
    OzmPropertyFlags* own = clone->SetFlagsInheritance(size, F::eOverride);
    ASSERT_NE(own, nullptr);
    EXPECT_EQ(own->GetMask(), 0u);
    EXPECT_EQ(clone->GetMergedFlags(size), unsigned(F::eAnimatable | F::eHidden));
    clone->SetFlagsInheritance(size, F::eDeleted);
    EXPECT_EQ(clone->GetEntryCount(), 0);
}

TEST_F(PropertyChain, FirstObjectHandsItsDeclarationsToTheClassRoot)
{
    // A fresh class: the first object declares, then transfers.
    OzmPropertyTable* classRoot = new OzmPropertyTable();
    OzmPropertyTable* first = new OzmPropertyTable(classRoot);
    int visibility = first->AddProperty(0, "Visibility", eOzmBool);
    int color = first->AddProperty(0, "Color", eOzmDouble3);
    double gray[3] = {0.8, 0.8, 0.8};
    first->GetValue(color)->Set(gray, eOzmDouble3);
    first->ModifyFlag(color, F::eAnimatable, true);
    first->GetOrCreateLocalEntry(visibility)
        ->SetConnectionRecord(OzmPropertyConnectionPoint::Create(first, visibility));
    // The object's root carries only its connections.
    first->GetOrCreateLocalEntry(0)->SetConnectionRecord(OzmPropertyConnectionPoint::Create(first, 0));
    OzmPropertyValue* colorValue = first->GetValue(color);
    OzmPropertyInfo* rootInfo = classRoot->GetInfo(0);

    first->TransferToParent();
    EXPECT_EQ(first->GetEntryCount(), 2);  // only the connected properties stay
    // What the root entry does not hold leaves the class root's as it was.
    EXPECT_EQ(classRoot->GetInfo(0), rootInfo);
    EXPECT_NE(classRoot->GetValue(0), nullptr);
    EXPECT_EQ(classRoot->FindEntry(0)->GetFlags().GetMask(), unsigned(F::eAllFlags));
    OzmPropertyTableEntry* kept = first->FindEntry(visibility);
    EXPECT_NE(kept->GetConnectionRecord(), nullptr);
    EXPECT_EQ(kept->GetInfo(), nullptr);
    EXPECT_EQ(kept->GetValue(), nullptr);
    EXPECT_EQ(classRoot->GetEntryCount(), 3);
    EXPECT_EQ(classRoot->GetValue(color), colorValue);  // the same value object
    EXPECT_EQ(colorValue->GetRef(), 1);
    EXPECT_EQ(classRoot->GetMergedFlags(color), unsigned(F::eAnimatable));
    EXPECT_EQ(classRoot->GetFlagInheritType(color, F::eAllFlags, false), F::eOverride);
    EXPECT_STREQ(first->GetInfo(color)->GetName(), "Color");

    // A later object finds everything through the class root.
    OzmPropertyTable* second = new OzmPropertyTable(classRoot);
    second->BeginCreateOrFind();
    EXPECT_EQ(second->FindChild(0, "Color", nullptr, true), color);
    second->EndCreateOrFind();
    EXPECT_EQ(second->GetMergedFlags(color), unsigned(F::eAnimatable));
    delete second;
    delete first;
    delete classRoot;
}

TEST_F(PropertyChain, ModifiedFlagsAgreeWithTheInheritTypeOfEachBit)
{
    // Local bits at one, two and three levels of the chain, and none.
    object->ModifyFlag(size, F::eLockedMember0 | F::eUIHidden, true);
    clone->ModifyFlag(size, F::eUIHidden | F::eMutedMember2, true);
    clone->ModifyFlag(name, F::eStatic, true);
    object->SetFlagInheritType(when, F::eUserDefined, F::eOverride);
    for (int id : {0, size, name, when, 99})
        for (const OzmPropertyTable* table : {root, object, clone})
        {
            uint32_t expected = 0;
            for (int bit = 0; bit < F::eFlagCount; ++bit)
                if (table->GetFlagInheritType(id, 1u << bit, true) == F::eOverride) expected |= 1u << bit;
            EXPECT_EQ(table->GetModifiedFlags(id), expected) << "id " << id;
        }
    // The class root holds every bit itself; an object that set none has none.
    EXPECT_EQ(root->GetModifiedFlags(size), uint32_t(F::eAllFlags));
    EXPECT_EQ(object->GetModifiedFlags(name), 0u);
    EXPECT_EQ(clone->GetModifiedFlags(size) & (F::eUIHidden | F::eLockedMember0),
              uint32_t(F::eUIHidden | F::eLockedMember0));
}
