/*
 * Tests binding tables, their entries and the accessors that work on one side of an entry. Table
 * behaviour is listed as rows of a name and a lambda; the parameterised fixture makes a table in
 * its manager and passes it to the row's lambda. A separate test covers creation inside a
 * container. The accessor tests need no table: they put accessors on a local entry and read the
 * result back through the entry itself, where the flag true means the source side and false the
 * destination side.
 */
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "cpp/geometry/shading/shading_fixture.h"

namespace {
// One behaviour of entries and tables; table is a new OzmBindingTable.
struct TableCase
{
    const char* mName;
    // Runs inside the test body, so EXPECT and ASSERT report to the running test. An ASSERT that
    // fails leaves only the lambda.
    std::function<void(OzmBindingTable* table)> mCheck;
};

// GoogleTest finds this by argument-dependent lookup, so it must stay in the namespace of
// TableCase. Without it a failing case would be shown as raw bytes.
void PrintTo(const TableCase& c, std::ostream* os)
{
    *os << c.mName;
}

const TableCase kTableCases[] = {
    {"new entry has empty names and unknown kinds",
     [](OzmBindingTable* table) {
         const OzmBindingTableEntry& entry = table->AddNewEntry();
         // EXPECT_STREQ treats null and "" as different, so an unset name must come back as a real
         // empty string.
         EXPECT_STREQ(entry.GetSource(), "");
         EXPECT_STREQ(entry.GetDestination(), "");
         EXPECT_STREQ(entry.GetEntryType(true), "OzmUnknownEntry");
         EXPECT_STREQ(entry.GetEntryType(false), "OzmUnknownEntry");
         EXPECT_EQ(entry.GetUserDataPtr(), nullptr);
         EXPECT_EQ(table->GetEntryCount(), 1u);
     }},
    {"capacity grows as a contiguous list would and entries keep their place",
     [](OzmBindingTable* table) {
         std::vector<size_t> capacities;
         std::vector<OzmBindingTableEntry*> added;
         for (int i = 0; i < 7; ++i)
         {
             OzmBindingTableEntry& entry = table->AddNewEntry();
             // The temporary string dies at the end of this statement, so the text check in the
             // second loop passes only if the entry holds its own copy.
             entry.SetSource(std::to_string(i).c_str());
             added.push_back(&entry);
             capacities.push_back(table->GetEntryCapacity());
         }
         // Growth is by half, rounded down, but at least to the size needed: 1 + 0 is too small
         // for two entries, so 2; then 2 + 1 = 3, 3 + 1 = 4, 4 + 2 = 6, the sixth entry still
         // fits, and 6 + 3 = 9.
         EXPECT_EQ(capacities, (std::vector<size_t>{1, 2, 3, 4, 6, 6, 9}));
         for (int i = 0; i < 7; ++i)
         {
             // Compares addresses, not contents. Callers may hold the reference from AddNewEntry
             // while the table grows, so growth must not move existing entries.
             EXPECT_EQ(&table->GetEntry(size_t(i)), added[size_t(i)]);
             EXPECT_EQ(added[size_t(i)]->GetSource(), std::to_string(i));
         }
     }},
    {"first match by source and by destination",
     [](OzmBindingTable* table) {
         OzmBindingTableEntry& first = table->AddNewEntry();
         OzmBindingTableEntry& second = table->AddNewEntry();
         OzmBindingTableEntry& third = table->AddNewEntry();
         first.SetSource("a");
         first.SetDestination("same");
         second.SetSource("b");
         second.SetDestination("same");
         third.SetSource("a");
         third.SetDestination("other");
         // Two entries carry this destination; the one added earlier wins.
         EXPECT_EQ(table->GetEntryForDestination("same"), &first);
         EXPECT_EQ(table->GetEntryForDestination("other"), &third);
         EXPECT_EQ(table->GetEntryForSource("a"), &first);
         EXPECT_EQ(table->GetEntryForSource("b"), &second);
     }},
    {"names compare case-sensitively and whole, a null name finds nothing",
     [](OzmBindingTable* table) {
         OzmBindingTableEntry& entry = table->AddNewEntry();
         entry.SetSource("Diffuse");
         entry.SetDestination("");
         EXPECT_EQ(table->GetEntryForSource("diffuse"), nullptr);
         EXPECT_EQ(table->GetEntryForSource("Diffuse "), nullptr);
         EXPECT_EQ(table->GetEntryForSource("Diff"), nullptr);
         EXPECT_EQ(table->GetEntryForSource(nullptr), nullptr);
         // The entry's destination is empty at this point, so this also shows that a null name is
         // not treated as an empty one, which the next lookup does find.
         EXPECT_EQ(table->GetEntryForDestination(nullptr), nullptr);
         EXPECT_EQ(table->GetEntryForDestination(""), &entry);
     }},
    {"a null text is stored empty",
     [](OzmBindingTable* table) {
         OzmBindingTableEntry& entry = table->AddNewEntry();
         entry.SetSource("s");
         entry.SetDestination("d");
         entry.SetSource(nullptr);
         entry.SetDestination(nullptr);
         entry.SetEntryType(nullptr, true);
         EXPECT_STREQ(entry.GetSource(), "");
         EXPECT_STREQ(entry.GetDestination(), "");
         // A null kind is stored as empty text; it does not return the side to "OzmUnknownEntry".
         // The destination kind was not written and keeps that initial value.
         EXPECT_STREQ(entry.GetEntryType(true), "");
         EXPECT_STREQ(entry.GetEntryType(false), "OzmUnknownEntry");
     }},
    {"copy keeps names and kinds and drops user data",
     [](OzmBindingTable* table) {
         int marker = 0;
         for (const char* name : {"a", "b", "c"})
         {
             // As the checks on the copy show, the name ends up as the destination and "Diffuse"
             // as the source, with the template argument giving the source kind.
             OzmBindingTableEntry& entry = AddInput<OzmPropertyEntry>(table, name, "Diffuse");
             entry.SetUserDataPtr(&marker);
         }
         auto* copy = OzmBindingTable::Create(table->GetManager(), "copy");
         // Gives the target an entry of its own, so that a copy that appended would end with four
         // entries, not three.
         copy->AddNewEntry().SetSource("replaced");
         copy->CopyFrom(*table);
         ASSERT_EQ(copy->GetEntryCount(), 3u);
         // Only enough room is required; the copy may keep more capacity than the table it was
         // filled from.
         EXPECT_GE(copy->GetEntryCapacity(), table->GetEntryCapacity());
         EXPECT_STREQ(copy->GetEntry(1).GetDestination(), "b");
         EXPECT_STREQ(copy->GetEntry(1).GetSource(), "Diffuse");
         EXPECT_STREQ(copy->GetEntry(1).GetEntryType(true), "OzmPropertyEntry");
         EXPECT_STREQ(copy->GetEntry(1).GetEntryType(false), "OzmSemanticEntry");
         for (size_t i = 0; i < 3; ++i) EXPECT_EQ(copy->GetEntry(i).GetUserDataPtr(), nullptr);
         EXPECT_EQ(table->GetEntry(0).GetUserDataPtr(), &marker);
     }},
    {"a copy that shrinks the list leaves earlier entries readable",
     [](OzmBindingTable* table) {
         auto* small = OzmBindingTable::Create(table->GetManager(), "small");
         small->AddNewEntry().SetSource("kept");
         for (int i = 0; i < 4; ++i) table->AddNewEntry().SetSource("old");
         // Taken before the copy on purpose: index 3 lies past the end once the count drops to 1,
         // yet the reference is still read below. Dropped entries must therefore be cleared in
         // place and not freed.
         OzmBindingTableEntry& last = table->GetEntry(3);
         table->CopyFrom(*small);
         EXPECT_EQ(table->GetEntryCount(), 1u);
         EXPECT_STREQ(table->GetEntry(0).GetSource(), "kept");
         EXPECT_STREQ(last.GetSource(), "");
         // The slot is used again in place.
         EXPECT_EQ(&table->AddNewEntry(), &table->GetEntry(1));
         EXPECT_EQ(table->GetEntryCount(), 2u);
     }},
    {"copy from another class or itself changes nothing",
     [](OzmBindingTable* table) {
         table->AddNewEntry().SetSource("mine");
         auto* op = OzmBindingOperator::Create(table->GetManager(), "op");
         // Two entries against the table's one, so that a copy which wrongly went through would
         // change the count.
         op->AddNewEntry();
         op->AddNewEntry();
         table->CopyFrom(*op);
         // Clearing the target before reading the source would lose "mine" here, because both are
         // the same table.
         table->CopyFrom(*table);
         ASSERT_EQ(table->GetEntryCount(), 1u);
         EXPECT_STREQ(table->GetEntry(0).GetSource(), "mine");
     }},
    {"tags default to shader and the other texts to empty",
     [](OzmBindingTable* table) {
         EXPECT_EQ(Text(table->CodeTAG), "shader");
         EXPECT_EQ(Text(table->DescTAG), "shader");
         // Pointers, so the loop examines the table's own properties and not copies of them.
         for (const OzmPropertyString* p : {&table->TargetName, &table->TargetType, &table->CodeAbsoluteURL,
                                            &table->CodeRelativeURL, &table->DescAbsoluteURL, &table->DescRelativeURL})
         {
             EXPECT_TRUE(p->IsValid());
             EXPECT_EQ(Text(*p), "");
             EXPECT_TRUE(p->GetFlag(OzmPropertyFlags::eStatic));
         }
         EXPECT_EQ(table->DescAbsoluteURL.GetPropertyDataType(), OzmXRefUrlDT);
         EXPECT_EQ(table->TargetName.GetPropertyDataType(), OzmStringDT);
     }},
};

class TableCases : public ShadingTest, public ::testing::WithParamInterface<TableCase>
{};

TEST_P(TableCases, Behave)
{
    OzmBindingTable* table = OzmBindingTable::Create(mManager, "table");
    // Stops here on failure, since the lambdas use the table without checking for null.
    ASSERT_NE(table, nullptr);
    GetParam().mCheck(table);
}

// GoogleTest needs a distinct name for each instance, so rows should not share a name.
INSTANTIATE_TEST_SUITE_P(EntriesAndTables, TableCases, ::testing::ValuesIn(kTableCases), OzmPrintedParamName());

TEST_F(ShadingTest, TableBaseIsAbstractAndTablesAreMadeInTheirContainer)
{
    EXPECT_EQ(OzmBindingTableBase::Create(mManager, "base"), nullptr);
    // The cast marks the null as a container, as opposed to the manager form of Create used above.
    EXPECT_EQ(OzmBindingTable::Create(static_cast<OzmObject*>(nullptr), "t"), nullptr);
    OzmObject* container = OzmObject::Create(mManager, "container");
    OzmBindingTable* table = OzmBindingTable::Create(container, "t");
    ASSERT_NE(table, nullptr);
    EXPECT_TRUE(container->IsConnectedSrcObject(table));
    EXPECT_TRUE(table->Is(OzmBindingTableBase::ClassId));
    EXPECT_STREQ(OzmBindingTable::ClassId.GetOzmFileTypeName(), "BindingTable");
    EXPECT_STREQ(OzmBindingTable::ClassId.GetObjectTypePrefix(), "BindingTable::");
}

// ---- Accessors ----------------------------------------------------------------------

TEST(EntryAccessor, CreateFalseLeavesTheSideAloneAndSetTextDoesNothing)
{
    OzmBindingTableEntry entry;
    // The arguments are the entry, the side (true for source) and whether to stamp the accessor's
    // kind on that side. Unstamped, the side's kind does not match and the accessor is invalid.
    OzmPropertyEntry property(&entry, true, false);
    EXPECT_FALSE(property.IsValid());
    property.SetText("Diffuse");
    EXPECT_STREQ(entry.GetSource(), "");
    EXPECT_STREQ(entry.GetEntryType(true), "OzmUnknownEntry");
}

TEST(EntryAccessor, CreateTrueStampsOnlyItsOwnSide)
{
    OzmBindingTableEntry entry;
    OzmPropertyEntry source(&entry, true, true);
    EXPECT_TRUE(source.IsValid());
    source.SetText("Diffuse");
    EXPECT_STREQ(entry.GetSource(), "Diffuse");
    EXPECT_STREQ(entry.GetEntryType(true), "OzmPropertyEntry");
    EXPECT_STREQ(entry.GetDestination(), "");
    EXPECT_STREQ(entry.GetEntryType(false), "OzmUnknownEntry");

    // Works on the entry that already has a stamped source, so the last two checks can show that
    // writing one side keeps the other.
    OzmConstantEntry destination(&entry, false, true);
    destination.SetText("color");
    EXPECT_STREQ(entry.GetDestination(), "color");
    EXPECT_STREQ(entry.GetEntryType(false), "OzmConstantEntry");
    EXPECT_STREQ(entry.GetSource(), "Diffuse");
    EXPECT_STREQ(entry.GetEntryType(true), "OzmPropertyEntry");
}

TEST(EntryAccessor, EachKindHasItsOwnText)
{
    OzmBindingTableEntry entry;
    struct Row
    {
        // A factory rather than a ready accessor, because construction stamps the kind. All rows
        // share one entry, so each accessor must be made just before its checks, or the last one
        // made would decide the kind.
        std::function<OzmEntryAccessor*()> mMake;
        const char* mKind;
    };
    const Row rows[] = {
        {[&] { return new OzmEntryAccessor(&entry, true, true); }, "OzmUnknownEntry"},
        {[&] { return new OzmSemanticEntry(&entry, true, true); }, "OzmSemanticEntry"},
        {[&] { return new OzmPropertyEntry(&entry, true, true); }, "OzmPropertyEntry"},
        {[&] { return new OzmConstantEntry(&entry, true, true); }, "OzmConstantEntry"},
        {[&] { return new OzmOperatorEntry(&entry, true, true); }, "OzmOperatorEntry"},
        {[&] { return new OzmBindingsEntry(&entry, true, true); }, "OzmBindingsEntry"},
    };
    for (const Row& row : rows)
    {
        std::unique_ptr<OzmEntryAccessor> accessor(row.mMake());
        // Called through the base pointer, so each class has to supply its own name by virtual
        // dispatch.
        EXPECT_STREQ(accessor->GetEntryTypeName(), row.mKind);
        EXPECT_STREQ(entry.GetEntryType(true), row.mKind);
        EXPECT_TRUE(accessor->IsValid());
    }
}

TEST(EntryAccessor, SetSemanticWritesWhateverTheKind)
{
    OzmBindingTableEntry entry;
    // This temporary is destroyed at once, but the kind it stamped stays, since it is stored in
    // the entry.
    OzmPropertyEntry(&entry, false, true);
    OzmSemanticEntry semantic(&entry, false, false);
    EXPECT_FALSE(semantic.IsValid());
    // SetSemantic writes the text even though the accessor is invalid, whereas SetText on an
    // invalid accessor does nothing. The stamped kind is left as it was.
    semantic.SetSemantic("gDiffuse");
    EXPECT_STREQ(entry.GetDestination(), "gDiffuse");
    EXPECT_STREQ(entry.GetEntryType(false), "OzmPropertyEntry");
}

TEST(EntryAccessor, WithoutAnEntryNothingHappens)
{
    OzmSemanticEntry semantic(nullptr, true, true);
    EXPECT_FALSE(semantic.IsValid());
    EXPECT_FALSE(semantic.MarkEntry());
    // Neither call has a result to compare; the test passes if both return without touching the
    // missing entry.
    semantic.SetText("x");
    semantic.SetSemantic("x");
}
}  // namespace
