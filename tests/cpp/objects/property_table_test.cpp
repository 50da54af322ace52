/*
 * Checks how property tables hand out ids, inherit from a parent table, find and walk their
 * properties and give back memory, and how the block allocator grows. A table built on another is
 * its instance: it reads the parent's entries until it holds its own, and the family draws ids
 * from one counter, so the expected ids follow from the order of the AddProperty calls. The
 * property table tests run inside the lifetime of a symbol pool made afresh by the fixture. Where
 * blocks are counted, the scope of an OzmCountingHooks object decides which ones are seen.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "base/block_allocator.h"
#include "base/symbol_pool.h"
#include "objects/property_table.h"
#include "objects/type_conversion.h"
#include "support/counting_hooks.h"

namespace {
using F = OzmPropertyFlags;

// Gives a test its own symbol pool and a few static helpers. Because TearDown destroys the pool, a
// test must delete its tables before it returns, and a test that destroys the pool itself has to
// create it again.
struct PropertyTableTest : ::testing::Test
{
    void SetUp() override { OzmSymbolPool::Create(); }
    void TearDown() override { OzmSymbolPool::Destroy(); }

    static std::string Name(const OzmPropertyTable* table, int id)
    {
        OzmPropertyInfo* info = table->GetInfo(id);
        return info ? info->GetName() : "<none>";
    }

    static int ReadInt(const OzmPropertyTable* table, int id)
    {
        // The marker -999 comes back when the table has no value for the id, and no test stores
        // that number. Get converts to int, so a double property holding 2.0 reads as 2.
        int value = -999;
        OzmPropertyValue* stored = table->GetValue(id);
        if (stored) stored->Get(&value, eOzmInt);
        return value;
    }

    static void WriteInt(OzmPropertyTable* table, int id, int value)
    {
        // This writes into whichever value GetValue finds. Called through an instance that
        // inherits the property, it changes the value the parent shares; SetValue is the call that
        // gives an instance its own. The id must have a value, as the pointer is not checked, and
        // a failed assertion leaves this helper but not the test that called it.
        ASSERT_TRUE(table->GetValue(id)->Set(&value, eOzmInt));
    }

    // Walks the navigation from the root: "name(parent)" for every id.
    static std::string Walk(const OzmPropertyTable* table)
    {
        std::string text;
        // The walk starts from -1 and ends at -1, and it does not report the root, id 0. Each item
        // carries its parent id, so two equal strings mean the same names, in the same order,
        // under the same parents.
        for (int id = table->GetNextId(-1); id != -1; id = table->GetNextId(id))
            text += Name(table, id) + "(" + std::to_string(table->FindEntry(id)->GetParentId()) + ") ";
        return text;
    }
};

}  // namespace

TEST(OzmBlockAllocator, ChunksGrowByAnEighthAndFreedElementsAreReused)
{
    OzmBlockAllocator allocator(40);
    EXPECT_EQ(allocator.GetElementSize(), 40u);
    void* first = allocator.Allocate();
    EXPECT_EQ(allocator.GetTotal(), 4u);  // small first: one table per object
    // Four more elements make five in use, one more than the first chunk of 4 holds. The second
    // chunk adds as many as there already are, giving 8, and the same step later gives 16 and 32.
    for (int i = 1; i < 5; ++i) allocator.Allocate();
    EXPECT_EQ(allocator.GetTotal(), 8u);  // doubling up to 32
    for (int i = 5; i < 32; ++i) allocator.Allocate();
    EXPECT_EQ(allocator.GetTotal(), 32u);
    allocator.Allocate();
    EXPECT_EQ(allocator.GetTotal(), 36u);  // 32 + 32 / 8
    // 33 of the 36 elements are in use, so a run of ten does not fit in the three left. The new
    // chunk is made just large enough for the run, hence 36 + 10 = 46.
    allocator.Allocate(10);                // a run larger than the next chunk
    EXPECT_EQ(allocator.GetTotal(), 46u);

    // A freed element is the next one handed out, so the same address must come back. FreeAll then
    // gives up the chunks themselves, which makes first and the other pointers invalid.
    allocator.Free(first);
    EXPECT_EQ(allocator.Allocate(), first);
    allocator.FreeAll();
    EXPECT_EQ(allocator.GetTotal(), 0u);

    // A free element stores the link to the next one inside itself, so a requested size below that
    // of a pointer is raised to it.
    OzmBlockAllocator tiny(1);
    EXPECT_EQ(tiny.GetElementSize(), sizeof(void*));  // room for the free list
}

TEST_F(PropertyTableTest, NewRootTableHoldsOnlyItsRoot)
{
    OzmPropertyTable* table = new OzmPropertyTable();
    EXPECT_EQ(table->GetEntryCount(), 1);
    OzmPropertyTableEntry* root = table->FindEntry(0);
    ASSERT_NE(root, nullptr);
    EXPECT_EQ(root->GetParentId(), -1);
    EXPECT_EQ(Name(table, 0), "");
    EXPECT_EQ(table->GetType(0), eOzmUndefined);
    EXPECT_EQ(table->GetValue(0)->GetType(), eOzmUndefined);
    EXPECT_EQ(table->GetNextFreeId(), 1);
    EXPECT_EQ(root->GetFlags().GetMask(), unsigned(F::eAllFlags));  // a new property holds every flag
    EXPECT_EQ(root->GetFlags().GetFlags(), 0u);
    EXPECT_EQ(table->GetParent(), nullptr);
    EXPECT_EQ(table->GetIdEnd(), 1);
    // The walk leaves out id 0, so a table with nothing but its root has no next id even though
    // its entry count is 1.
    EXPECT_EQ(table->GetNextId(-1), -1);

    // Removing id 0 destroys the whole table, so the raw pointer must not be used after this and
    // no delete follows. The reference is reset to no table and id -1, which is why a second
    // removal through it returns false.
    OzmPropertyReference reference(table, 0);
    EXPECT_TRUE(OzmPropertyTable::RemoveProperty(reference));
    EXPECT_FALSE(reference.IsValid());
    EXPECT_EQ(reference.mId, -1);
    EXPECT_FALSE(OzmPropertyTable::RemoveProperty(reference));
}

TEST_F(PropertyTableTest, InstancesSeeTheirParentAndShareItsIds)
{
    OzmPropertyTable* root = new OzmPropertyTable();
    int visibility = root->AddProperty(0, "Visibility", eOzmDouble);
    EXPECT_EQ(visibility, 1);

    // An instance made from the root property begins with no entries at all. Its lookups, even of
    // id 0, are answered by the parent, and GetValue returns the parent's own value object, so the
    // pointers compare equal.
    OzmPropertyReference instanceRef = OzmPropertyTable::CreateInstance(OzmPropertyReference(root, 0));
    OzmPropertyTable* instance = instanceRef.mTable;
    EXPECT_EQ(instanceRef.mId, 0);
    EXPECT_EQ(instance->GetParent(), root);
    EXPECT_EQ(instance->GetEntryCount(), 0);
    EXPECT_EQ(root->GetInstanceCount(), 1);
    EXPECT_NE(instance->FindEntry(0), nullptr);
    EXPECT_EQ(Name(instance, visibility), "Visibility");
    EXPECT_EQ(instance->GetValue(visibility), root->GetValue(visibility));  // shared, not copied

    // The shared counter gives the instance's own property an id no other
    // table of the family uses.
    int own = instance->AddProperty(0, "Custom", eOzmInt);
    EXPECT_EQ(own, 2);
    EXPECT_EQ(root->GetNextFreeId(), 3);
    EXPECT_EQ(root->FindEntry(own), nullptr);
    // Ids come from one counter for the whole family: Visibility took 1, Custom took 2 in the
    // instance, so Later gets 3 in the root. The instance sees all three, while the root skips 2,
    // and GetIdEnd is one past the highest id, 4.
    EXPECT_EQ(root->AddProperty(0, "Later", eOzmBool), 3);
    EXPECT_EQ(Walk(instance), "Visibility(0) Custom(0) Later(0) ");
    EXPECT_EQ(instance->GetIdEnd(), 4);

    OzmArray<OzmObject*> owners;
    // The null already in the array shows that the call appends to the list and does not clear it.
    // The root has no owner, so the one entry added is the instance's. The owner address is made
    // up: it may be stored and compared but must not be dereferenced.
    owners.Add(nullptr);
    instance->SetOwner(reinterpret_cast<OzmObject*>(0x1000));
    root->GetReferencingObjects(owners);
    ASSERT_EQ(owners.GetCount(), 2);
    EXPECT_EQ(owners.GetAt(1), reinterpret_cast<OzmObject*>(0x1000));

    EXPECT_FALSE(OzmPropertyTable::CreateInstance(OzmPropertyReference()).IsValid());
    // Deleting the instance first takes it off the root's list, so the count falls back to 0
    // before the root goes.
    delete instance;
    EXPECT_EQ(root->GetInstanceCount(), 0);
    delete root;
}

TEST_F(PropertyTableTest, NavigationInterleavesInstanceAndAncestorIds)
{
    // Root: 1 A, 2 A|B, 3 C; instance: 4 A|D, 5 A|B|E; root again: 6 F.
    OzmPropertyTable* root = new OzmPropertyTable();
    int a = root->AddProperty(0, "A", eOzmInt);
    int b = root->AddProperty(a, "B", eOzmInt);
    int c = root->AddProperty(0, "C", eOzmInt);
    OzmPropertyTable* instance = new OzmPropertyTable(root);
    int d = instance->AddProperty(a, "D", eOzmInt);
    int e = instance->AddProperty(b, "E", eOzmInt);
    int f = root->AddProperty(0, "F", eOzmInt);

    EXPECT_EQ(instance->GetNextId(-1), a);
    EXPECT_EQ(instance->GetNextId(0), a);
    EXPECT_EQ(instance->GetChild(0), a);
    EXPECT_EQ(instance->GetChild(a), b);
    // B is 2 and D is 4, both under A, but C, which lies between them as 3, is under the root. The
    // sibling search must step over C and go on from the class's ids into the instance's. The root
    // does not know D, so there B has no sibling.
    EXPECT_EQ(instance->GetSibling(b), d);
    EXPECT_EQ(root->GetSibling(b), -1);
    EXPECT_EQ(instance->GetSibling(a), c);
    EXPECT_EQ(instance->GetSibling(c), f);
    EXPECT_EQ(instance->GetSibling(0), -1);
    EXPECT_EQ(instance->GetChild(-1), -1);
    EXPECT_EQ(instance->GetChild(c), -1);

    std::string descendants;
    // Descendants come in id order, not depth first: B is 2, D is 4 and E, a child of B, is 5, so
    // the result is BDE and not BED. C and F are met on the way and left out because their parents
    // do not lead to A.
    for (int id = instance->GetFirstDescendent(a); id != -1; id = instance->GetNextDescendent(a, id))
        descendants += Name(instance, id);
    EXPECT_EQ(descendants, "BDE");
    EXPECT_EQ(instance->GetFirstDescendent(0), a);
    EXPECT_EQ(instance->GetFirstDescendent(-1), -1);
    EXPECT_TRUE(instance->IsDescendent(e, a));
    EXPECT_TRUE(instance->IsDescendent(e, 0));
    EXPECT_FALSE(instance->IsDescendent(c, a));
    EXPECT_FALSE(root->IsDescendent(e, a));  // the root does not hold e
    delete root;                             // the instance keeps everything it saw
    EXPECT_EQ(instance->GetParent(), nullptr);
    EXPECT_EQ(Walk(instance), "A(0) B(1) C(0) D(1) E(2) F(0) ");
    delete instance;
}

TEST_F(PropertyTableTest, FindingChildrenByNamePathAndType)
{
    // A type table describes a data type, and a property created with one keeps a pointer to it.
    // Neither type has children here, so a property takes a single id and Visibility, added right
    // after Size, is size + 1.
    OzmPropertyReference compound = OzmPropertyTable::CreateTypeTable("Compound", eOzmUndefined);
    OzmPropertyReference vector = OzmPropertyTable::CreateTypeTable("Vector3D", eOzmDouble3);
    OzmPropertyTable* table = new OzmPropertyTable();
    int settings = table->AddProperty(0, "Settings", compound.mTable);
    int display = table->AddProperty(settings, "Display", compound.mTable);
    int size = table->AddProperty(display, "Size", vector.mTable);
    table->AddProperty(display, "Visibility", eOzmBool);

    EXPECT_EQ(table->FindChild(display, "Visibility", nullptr, true), size + 1);
    EXPECT_EQ(table->FindChild(display, "visibility", nullptr, true), -1);
    EXPECT_EQ(table->FindChild(display, "visibility", nullptr, false), size + 1);
    EXPECT_EQ(table->FindChild(display, "Size", vector.mTable, true), size);
    EXPECT_EQ(table->FindChild(display, "Size", compound.mTable, true), -1);
    EXPECT_EQ(table->FindChild(0, "Size", nullptr, true), -1);  // not a child of the root

    EXPECT_EQ(table->FindHierarchical(0, "Settings|Display|Size", nullptr, true, "|"), size);
    EXPECT_EQ(table->FindHierarchical(0, "settings|display|size", nullptr, false, "|"), size);
    // The type is compared with the last name of the path only. Settings and Display are of the
    // compound type, yet asking for a vector finds Size, while asking for the compound type fails
    // at Size.
    EXPECT_EQ(table->FindHierarchical(0, "Settings|Display|Size", vector.mTable, true, "|"), size);
    EXPECT_EQ(table->FindHierarchical(0, "Settings|Display|Size", compound.mTable, true, "|"), -1);
    EXPECT_EQ(table->FindHierarchical(0, "Settings|Missing|Size", nullptr, true, "|"), -1);
    EXPECT_EQ(table->FindHierarchical(0, "Settings", compound.mTable, true, "|"), settings);
    // Without a separator the path cannot be split into names, and no child has the whole text as
    // its name.
    EXPECT_EQ(table->FindHierarchical(0, "Settings|Display", nullptr, true, nullptr), -1);

    // While the bracket is open, the index answers: exact names only.
    table->BeginCreateOrFind();
    table->BeginCreateOrFind();
    EXPECT_TRUE(table->IsCreateOrFindOpen());
    EXPECT_EQ(table->FindChild(display, "Visibility", nullptr, true), size + 1);
    EXPECT_EQ(table->FindChild(display, "visibility", nullptr, false), -1);
    EXPECT_EQ(table->FindChild(display, "Size", vector.mTable, true), size);
    int added = table->AddProperty(display, "Added", eOzmInt);
    EXPECT_EQ(table->FindChild(display, "Added", nullptr, true), added);
    int count = table->GetNameIndexCount();
    table->AddProperty(display, "Added", eOzmInt);  // a repeated name keeps the first id
    EXPECT_EQ(table->GetNameIndexCount(), count);
    EXPECT_EQ(table->FindChild(display, "Added", nullptr, true), added);
    // Brackets do not nest: this one call closes both Begin calls above and empties the index. The
    // second End finds nothing open and does nothing. With the index gone, a search that ignores
    // case works again.
    table->EndCreateOrFind();
    EXPECT_FALSE(table->IsCreateOrFindOpen());
    EXPECT_EQ(table->GetNameIndexCount(), 0);
    table->EndCreateOrFind();
    EXPECT_EQ(table->FindChild(display, "visibility", nullptr, false), size + 1);

    // The type tables go last because the table's properties refer to them.
    delete table;
    OzmPropertyTable::RemoveProperty(compound);
    OzmPropertyTable::RemoveProperty(vector);
}

TEST_F(PropertyTableTest, DataTypesAndCompoundPropertiesExpandWithFreshRecords)
{
    OzmPropertyReference vector = OzmPropertyTable::CreateTypeTable("Vector3D", eOzmDouble3);
    // A type may be built on another type. The new table takes the base's basic type for its root
    // and its value, so Tint, two steps away from Vector3D, still holds an eOzmDouble3.
    OzmPropertyReference color = OzmPropertyTable::CreateTypeTable("ColorRGB", vector);
    OzmPropertyReference derived = OzmPropertyTable::CreateTypeTable("Tint", color);
    EXPECT_EQ(Name(color.mTable, 0), "ColorRGB");
    EXPECT_EQ(color.mTable->GetType(0), eOzmDouble3);
    EXPECT_EQ(derived.mTable->GetType(0), eOzmDouble3);
    EXPECT_EQ(derived.mTable->GetValue(0)->GetType(), eOzmDouble3);
    EXPECT_FALSE(OzmPropertyTable::CreateTypeTable("None", OzmPropertyReference()).IsValid());

    // A compound type with two children, one of which was connected.
    OzmPropertyReference pair = OzmPropertyTable::CreateTypeTable("Pair", eOzmUndefined);
    int first = pair.mTable->AddProperty(0, "First", color.mTable);
    pair.mTable->AddProperty(0, "Second", eOzmInt);
    int connected = 7;
    // First and Second were added one after the other, so first + 1 is Second. Its value 7 and the
    // connection record on First are there to show what is copied when the type is used and what
    // is made new.
    pair.mTable->GetValue(first + 1)->Set(&connected, eOzmInt);
    pair.mTable->GetOrCreateLocalEntry(first)->SetConnectionRecord(
        OzmPropertyConnectionPoint::Create(pair.mTable, first));

    OzmPropertyTable* table = new OzmPropertyTable();
    // Adding a property of a compound type also adds its children, with ids from the receiving
    // table. Outer takes 1 and its children 2 and 3; Inner takes 4 and its children 5 and 6, which
    // is why the last two items of the walk name 4 as their parent.
    int outer = table->AddProperty(0, "Outer", pair.mTable);
    int inner = table->AddProperty(outer, "Inner", pair.mTable);
    EXPECT_EQ(Walk(table), "Outer(0) First(1) Second(1) Inner(1) First(4) Second(4) ");
    EXPECT_EQ(table->GetType(outer + 1), eOzmDouble3);
    EXPECT_EQ(table->GetInfo(outer + 1)->GetDataTypeTable(), color.mTable);
    EXPECT_EQ(ReadInt(table, outer + 2), 7);  // copied from the type's value
    EXPECT_NE(table->GetValue(outer + 2), pair.mTable->GetValue(first + 1));

    // inner + 1 is the First under Inner. Since First has a connection record in the type, its
    // copy gets one too, but the record must name this table and id, not the type's. Second had
    // none, so its copy has none.
    OzmPropertyConnectionPoint* record = table->GetConnectionRecord(inner + 1);
    ASSERT_NE(record, nullptr);
    EXPECT_EQ(record->GetProperty(), OzmPropertyReference(table, inner + 1));
    EXPECT_EQ(record->GetRef(), 1);
    // A fresh record: its point is its own, unconnected.
    EXPECT_EQ(record->GetConnectionPoint()->GetOwner(), record);
    EXPECT_EQ(record->GetConnectionPoint()->GetSrcCount(), 0);
    EXPECT_EQ(table->GetConnectionRecord(inner + 2), nullptr);

    delete table;
    // Types are removed before the ones they are built on: Pair uses ColorRGB for a child, Tint
    // derives from ColorRGB, and ColorRGB derives from Vector3D.
    for (OzmPropertyReference* r : {&pair, &derived, &color, &vector}) OzmPropertyTable::RemoveProperty(*r);
}

TEST_F(PropertyTableTest, RemovingFromTheNearestHolder)
{
    OzmPropertyTable* root = new OzmPropertyTable();
    int shared = root->AddProperty(0, "Shared", eOzmInt);
    int child = root->AddProperty(shared, "Child", eOzmInt);
    OzmPropertyTable* first = new OzmPropertyTable(root);
    OzmPropertyTable* second = new OzmPropertyTable(root);
    WriteInt(root, shared, 4);
    // This gives the first instance its own entry for Shared with its own value, while the second
    // keeps reading the root's. The same removal call can then be tried on both situations.
    first->GetOrCreateLocalEntry(shared)->SetValue(OzmPropertyValue::Create(nullptr, eOzmInt));

    // Through an instance that holds its own entry, only that entry goes.
    OzmPropertyReference viaFirst(first, shared);
    EXPECT_TRUE(OzmPropertyTable::RemoveProperty(viaFirst));
    EXPECT_FALSE(viaFirst.IsValid());
    // With the local entry gone the lookup reaches the root again, so the 4 written there shows
    // through. The reference was reset even though the property can still be seen from this table.
    EXPECT_EQ(ReadInt(first, shared), 4);

    // Through an instance that inherits it, the class's property goes for all.
    OzmPropertyReference viaSecond(second, shared);
    // The second instance has no entry for Shared, so the nearest holder is the root and the
    // removal affects the whole family. Child stays behind as an entry although the property it
    // names as its parent is gone.
    EXPECT_TRUE(OzmPropertyTable::RemoveProperty(viaSecond));
    EXPECT_EQ(first->FindEntry(shared), nullptr);
    EXPECT_EQ(second->FindEntry(shared), nullptr);
    EXPECT_NE(second->FindEntry(child), nullptr);  // children are not touched

    OzmPropertyReference missing(second, shared);
    EXPECT_FALSE(OzmPropertyTable::RemoveProperty(missing));
    OzmPropertyReference whole(first, 0);
    EXPECT_TRUE(OzmPropertyTable::RemoveProperty(whole));
    EXPECT_EQ(root->GetInstanceCount(), 1);
    // The first instance was removed as a whole through id 0, so one instance is left. It outlives
    // the root here, which is allowed: it no longer has a parent when it is deleted.
    delete root;
    delete second;
}

TEST_F(PropertyTableTest, DestroyingAParentLeavesInstancesSelfContained)
{
    OzmPropertyTable* root = new OzmPropertyTable();
    int mode = root->AddProperty(0, "Mode", eOzmEnum);
    int size = root->AddProperty(0, "Size", eOzmDouble);
    OzmPropertyInfo* modeInfo = root->GetInfo(mode);
    modeInfo->SetLabel("Display mode");
    modeInfo->GetOrCreateEnumList()->Add("Off");
    modeInfo->GetOrCreateEnumList()->Add("On");
    modeInfo->SetUserTag(11);
    OzmPropertyInfo* sizeInfo = root->GetInfo(size);
    double low = 0.5, high = 8;
    // A limit is raw storage whose layout depends on the property's type, so it is filled through
    // OzmTypeCopy and read back further down through a cast to double.
    ASSERT_TRUE(OzmTypeCopy(sizeInfo->GetOrCreateLimit(OzmPropertyInfo::eMinLimit), eOzmDouble, &low, eOzmDouble));
    ASSERT_TRUE(OzmTypeCopy(sizeInfo->GetOrCreateLimit(OzmPropertyInfo::eMaxLimit), eOzmDouble, &high, eOzmDouble));
    double two = 2;
    root->GetValue(size)->Set(&two, eOzmDouble);
    root->ModifyFlag(size, F::eAnimatable | F::eHidden, true);

    OzmPropertyTable* object = new OzmPropertyTable(root);
    // This makes a chain of root, object and clone. When the root goes, its data must land in the
    // object, the direct instance, and the clone must go on reading it from there.
    OzmPropertyTable* clone = new OzmPropertyTable(object);
    object->ModifyFlag(size, F::eHidden, false);
    int three = 3;
    // The object now has its own value for Mode and its own flag setting for Size. Both must win
    // over what it takes in from the root, while what it did not set, such as the value of Size,
    // comes from the root.
    object->SetValue(mode, &three, eOzmInt, true);

    delete root;
    EXPECT_EQ(object->GetParent(), nullptr);
    EXPECT_EQ(clone->GetParent(), object);
    EXPECT_EQ(object->GetEntryCount(), 3);  // root, Mode, Size

    OzmPropertyInfo* copied = object->GetInfo(mode);
    EXPECT_STREQ(copied->GetName(), "Mode");
    EXPECT_EQ(copied->GetType(), eOzmEnum);
    ASSERT_NE(copied->GetLabelHandle(), nullptr);
    EXPECT_STREQ(copied->GetLabelHandle()->Buffer(), "Display mode");
    ASSERT_NE(copied->GetEnumList(), nullptr);
    EXPECT_EQ(copied->GetEnumList()->GetCount(), 2);
    EXPECT_STREQ(copied->GetEnumList()->GetStringAt(1), "On");
    EXPECT_EQ(copied->GetUserTag(), 11);
    OzmPropertyInfo* sizeCopy = object->GetInfo(size);
    ASSERT_NE(sizeCopy->GetLimit(OzmPropertyInfo::eMaxLimit), nullptr);
    EXPECT_EQ(*static_cast<double*>(sizeCopy->GetLimit(OzmPropertyInfo::eMaxLimit)), 8.0);
    EXPECT_EQ(*static_cast<double*>(sizeCopy->GetLimit(OzmPropertyInfo::eMinLimit)), 0.5);
    EXPECT_EQ(sizeCopy->GetLimit(1), nullptr);

    EXPECT_EQ(ReadInt(object, mode), 3);
    EXPECT_EQ(ReadInt(clone, size), 2);
    // The root set eAnimatable and eHidden and the object cleared eHidden, so eAnimatable alone
    // remains. With no parent left to supply the other flags, the object's entry has to hold every
    // one itself, as its full mask shows.
    EXPECT_EQ(object->GetMergedFlags(size), unsigned(F::eAnimatable));
    EXPECT_EQ(clone->GetMergedFlags(size), unsigned(F::eAnimatable));
    EXPECT_EQ(object->FindEntry(size)->GetFlags().GetMask(), unsigned(F::eAllFlags));
    delete clone;
    delete object;
}

TEST_F(PropertyTableTest, TablesReturnEveryBlockTheyTake)
{
    // The pool is destroyed and made again inside the counting, so the blocks it takes are matched
    // by the ones it returns. It must be destroyed before the two totals are compared, and created
    // once more afterwards because TearDown destroys a pool.
    OzmSymbolPool::Destroy();
    OzmCountingHooks hooks;
    OzmSymbolPool::Create();
    {
        OzmPropertyReference vector = OzmPropertyTable::CreateTypeTable("Vector3D", eOzmDouble3);
        OzmPropertyTable* root = new OzmPropertyTable();
        for (int i = 0; i < 100; ++i) root->AddProperty(0, ("P" + std::to_string(i)).c_str(), vector.mTable);
        root->GetInfo(5)->GetOrCreateEnumList()->Add("x");
        // The bracket is left open on purpose: the root is deleted in that state, and its name
        // index must be released with it.
        root->BeginCreateOrFind();
        OzmPropertyTable* object = new OzmPropertyTable(root);
        OzmPropertyTable* clone = new OzmPropertyTable(object);
        double values[3] = {1, 2, 3};
        // The object overrides values and the clone flags on ids 1, 4, 7 and so on up to 97. The
        // tables are then deleted from the top down, so entries are passed on twice, first to the
        // object and then to the clone, which has to merge them with its own.
        for (int i = 1; i < 100; i += 3)
        {
            object->SetValue(i, values, eOzmDouble3, true);
            clone->ModifyFlag(i, F::eHidden, true);
        }
        delete root;
        delete object;
        delete clone;
        OzmPropertyTable::RemoveProperty(vector);
    }
    OzmSymbolPool::Destroy();
    EXPECT_EQ(hooks.Blocks(), hooks.Frees());
    OzmSymbolPool::Create();
}

namespace {
// The order in which an object overrides its class's properties: its
// table must find each entry whatever the order, including once it holds
// more entries than fit inside the table itself.
struct OverrideOrder
{
    const char* mName;
    std::vector<int> mIndices;  // into the class's properties
};

class PropertyTableOverrideOrder : public PropertyTableTest, public ::testing::WithParamInterface<OverrideOrder>
{};

std::string OrderName(const ::testing::TestParamInfo<OverrideOrder>& info)
{
    return info.param.mName;
}
}  // namespace

// The class has ids 1 to 12 holding 0 down to -11, and the object overrides some of them with 100
// plus the index. An override can therefore be told from an inherited value by its number, and
// none of them equals the class's value, which would make SetValue drop it.
TEST_P(PropertyTableOverrideOrder, EntriesAreFoundAndWalkedInIdOrder)
{
    constexpr int kCount = 12;
    OzmPropertyTable* root = new OzmPropertyTable();
    int ids[kCount];
    for (int i = 0; i < kCount; ++i)
    {
        ids[i] = root->AddProperty(0, ("P" + std::to_string(i)).c_str(), eOzmInt);
        WriteInt(root, ids[i], -i);
    }
    OzmPropertyTable* object = new OzmPropertyTable(root);
    for (int i : GetParam().mIndices)
    {
        int value = 100 + i;
        ASSERT_TRUE(object->SetValue(ids[i], &value, eOzmInt, true));
    }
    const std::vector<int>& order = GetParam().mIndices;
    auto overridden = [&order](int i) { return std::find(order.begin(), order.end(), i) != order.end(); };

    EXPECT_EQ(object->GetEntryCount(), int(order.size()));
    for (int i = 0; i < kCount; ++i)
    {
        // GetValue also reports which table supplied the value, so this checks the source and not
        // just the number.
        OzmPropertyTable* holder = nullptr;
        ASSERT_NE(object->GetValue(ids[i], &holder), nullptr) << i;
        EXPECT_EQ(holder, overridden(i) ? object : root) << i;
        EXPECT_EQ(ReadInt(object, ids[i]), overridden(i) ? 100 + i : -i) << i;
    }
    EXPECT_EQ(Walk(object), Walk(root));
    EXPECT_EQ(object->GetIdEnd(), ids[kCount - 1] + 1);

    // Writing the class's value back drops the override and its entry; the
    // others stay where they were.
    for (size_t k = 0; k < order.size(); k += 2)
    {
        int value = -order[k];
        ASSERT_TRUE(object->SetValue(ids[order[k]], &value, eOzmInt, true));
    }
    // Every second override was dropped, starting with the first. Of nine, positions 0, 2, 4, 6
    // and 8 go and four remain; of two, one remains. Integer division gives both results.
    EXPECT_EQ(object->GetEntryCount(), int(order.size() / 2));
    for (size_t k = 0; k < order.size(); ++k)
    {
        const int i = order[k];
        EXPECT_EQ(ReadInt(object, ids[i]), k % 2 == 0 ? -i : 100 + i) << i;
        EXPECT_EQ(object->GetValueInheritType(ids[i], false), k % 2 == 0 ? F::eInherit : F::eOverride) << i;
    }
    EXPECT_EQ(Walk(object), Walk(root));
    delete object;
    delete root;
}

INSTANTIATE_TEST_SUITE_P(Orders, PropertyTableOverrideOrder,
                         ::testing::Values(OverrideOrder{"Ascending", {0, 2, 3, 5, 6, 8, 9, 10, 11}},
                                           OverrideOrder{"Descending", {11, 10, 9, 8, 6, 5, 3, 2, 0}},
                                           OverrideOrder{"Interleaved", {6, 0, 11, 3, 9, 2, 10, 5, 8}},
                                           OverrideOrder{"FewerThanTheTableHolds", {7, 1}}),
                         OrderName);

// Checks that a lookup compares ids and does not rely on position. The class ends up with five
// entries, for 0, 1, 2, 3 and 6, so Later is at position 4. Asking the class for id 4, which
// belongs to the object, must give nothing and not Later.
TEST_F(PropertyTableTest, AnIdMissingFromAClassTableIsNotTakenForAnother)
{
    // The class holds 0 to 3, then 6: the object declared 4 and 5 itself.
    OzmPropertyTable* root = new OzmPropertyTable();
    for (int i = 0; i < 3; ++i) root->AddProperty(0, ("P" + std::to_string(i)).c_str(), eOzmInt);
    OzmPropertyTable* object = new OzmPropertyTable(root);
    const int own = object->AddProperty(0, "Own", eOzmInt);
    const int second = object->AddProperty(own, "Second", eOzmInt);
    const int later = root->AddProperty(0, "Later", eOzmInt);
    EXPECT_EQ(root->GetEntryCount(), 5);
    EXPECT_EQ(root->FindEntry(own), nullptr);
    EXPECT_EQ(root->FindEntry(second), nullptr);
    EXPECT_EQ(Name(root, later), "Later");
    EXPECT_EQ(Name(object, own), "Own");
    EXPECT_EQ(Name(object, later), "Later");
    // The class goes from 3 straight to 6, while the object has 4 and 5 of its own in between and
    // must offer 4 first.
    EXPECT_EQ(root->GetNextId(3), later);
    EXPECT_EQ(object->GetNextId(3), own);
    EXPECT_EQ(object->FindEntry(later + 1), nullptr);
    EXPECT_EQ(object->FindEntry(-1), nullptr);
    delete object;
    delete root;
}

TEST_F(PropertyTableTest, InstancesFindNamesThroughTheClassIndexWhileItChanges)
{
    OzmPropertyReference classRoot = OzmPropertyTable::CreateTypeTable("Class", eOzmUndefined);
    OzmPropertyTable* root = classRoot.mTable;
    int a = root->AddProperty(0, "A", eOzmInt);
    int b = root->AddProperty(a, "B", eOzmInt);
    OzmPropertyTable* first = new OzmPropertyTable(root);
    OzmPropertyTable* second = new OzmPropertyTable(root);

    // Each instance opens its own bracket, while the names of the class are shared by both. The
    // checks below follow from that: an instance's own names stay hidden from the other, and a
    // change to the class is seen by both.
    first->BeginCreateOrFind();
    second->BeginCreateOrFind();
    EXPECT_EQ(first->FindChild(0, "A", nullptr, true), a);
    EXPECT_EQ(first->FindHierarchical(0, "A|B", nullptr, true, "|"), b);
    EXPECT_EQ(first->FindChild(0, "B", nullptr, true), -1);   // not a child of the root
    EXPECT_EQ(first->FindChild(0, "a", nullptr, false), -1);  // exact names only
    // An instance's own property is its own; the first id of a name wins.
    int own = first->AddProperty(0, "Own", eOzmInt);
    first->AddProperty(0, "A", eOzmInt);
    EXPECT_EQ(first->FindChild(0, "Own", nullptr, true), own);
    EXPECT_EQ(first->FindChild(0, "A", nullptr, true), a);
    EXPECT_EQ(second->FindChild(0, "Own", nullptr, true), -1);
    // A property the class gains while brackets are open is found by both.
    int late = root->AddProperty(0, "Late", eOzmInt);
    EXPECT_EQ(first->FindChild(0, "Late", nullptr, true), late);
    EXPECT_EQ(second->FindChild(0, "Late", nullptr, true), late);
    // One removed from the class is gone for them too.
    OzmPropertyReference removed(root, late);
    OzmPropertyTable::RemoveProperty(removed);
    EXPECT_EQ(second->FindChild(0, "Late", nullptr, true), -1);
    second->EndCreateOrFind();
    EXPECT_EQ(second->GetNameIndexCount(), 0);

    // The class going away leaves an open bracket with everything it copied.
    OzmPropertyTable::RemoveProperty(classRoot);
    EXPECT_EQ(first->FindChild(0, "A", nullptr, true), a);
    EXPECT_EQ(first->FindChild(0, "Own", nullptr, true), own);
    EXPECT_EQ(first->FindHierarchical(0, "A|B", nullptr, true, "|"), b);
    first->EndCreateOrFind();
    delete first;
    delete second;
}

// Without an open bracket an instance may use the class's name index, but it must give the same
// answers as a walk in id order. The cases are chosen where the two could differ: namesakes, type
// filters, wrong parents, other letter case and names added or removed after the index was made.
TEST_F(PropertyTableTest, AnInstanceFindsWithoutABracketWhatTheWalkFinds)
{
    OzmPropertyReference vector = OzmPropertyTable::CreateTypeTable("Vector3D", eOzmDouble3);
    OzmPropertyReference classRoot = OzmPropertyTable::CreateTypeTable("Class", eOzmUndefined);
    OzmPropertyTable* root = classRoot.mTable;
    int group = root->AddProperty(0, "Group", eOzmInt);
    int twin = root->AddProperty(0, "Twin", eOzmInt);
    // Three properties under the root end up with the name Twin: 2 and 3 in the class and 6 in the
    // object. The lowest id wins, unless a type is asked for, in which case the lowest id of that
    // type does.
    int twinVector = root->AddProperty(0, "Twin", vector.mTable);
    int inner = root->AddProperty(group, "Inner", eOzmInt);
    OzmPropertyTable* object = new OzmPropertyTable(root);
    int own = object->AddProperty(group, "Own", eOzmInt);
    int ownTwin = object->AddProperty(0, "Twin", eOzmInt);
    int value = 3;
    object->SetValue(inner, &value, eOzmInt, false);  // an own entry without a definition of its own
    // A bracket brings the class's name index up to date, as creating an object does.
    auto refresh = [object] {
        object->BeginCreateOrFind();
        object->EndCreateOrFind();
    };
    refresh();

    struct Case
    {
        int mParent;
        const char* mName;
        OzmPropertyTable* mType;
        bool mCaseSensitive;
        int mExpected;
    };
    const Case cases[] = {
        {0, "Group", nullptr, true, group},
        {group, "Inner", nullptr, true, inner},
        {group, "Own", nullptr, true, own},
        {0, "Twin", nullptr, true, twin},              // the first of three namesakes
        {0, "Twin", vector.mTable, true, twinVector},  // the first of its type
        {0, "Own", nullptr, true, -1},                 // under another parent
        {-1, "Class", nullptr, true, -1},              // the root is no one's child
        {0, "group", nullptr, true, -1},
        {0, "group", nullptr, false, group},
        {0, "Never interned", nullptr, true, -1},
    };
    for (const Case& c : cases)
        EXPECT_EQ(object->FindChild(c.mParent, c.mName, c.mType, c.mCaseSensitive), c.mExpected) << c.mName;
    EXPECT_EQ(object->FindHierarchical(0, "Group|Own", nullptr, true, "|"), own);
    // A name the class gains later, and one it loses.
    int late = root->AddProperty(group, "Late", eOzmInt);
    // The index was last brought up to date before Late existed, so the name must be found without
    // its help. After the refresh the answer has to be the same.
    EXPECT_EQ(object->FindChild(group, "Late", nullptr, true), late);
    refresh();
    EXPECT_EQ(object->FindChild(group, "Late", nullptr, true), late);
    OzmPropertyReference removed(root, twin);
    OzmPropertyTable::RemoveProperty(removed);
    // The removed property may still be known to the index. The search must pass over it and
    // return 3, the next namesake in the class, and not 6, the object's own.
    EXPECT_EQ(object->FindChild(0, "Twin", nullptr, true), twinVector);
    refresh();
    EXPECT_EQ(object->FindChild(0, "Twin", nullptr, true), twinVector);
    // The instance's own namesake comes after the class's.
    EXPECT_GT(ownTwin, twinVector);

    delete object;
    OzmPropertyTable::RemoveProperty(classRoot);
    OzmPropertyTable::RemoveProperty(vector);
}

namespace {
// Chains of one table, of a few, and of more than the cursor keeps in place.
struct CursorChain : PropertyTableTest, ::testing::WithParamInterface<int>
{};

// The test names are built from the depth, such as depth9, since a name may hold only letters,
// digits and underscores and must be unique within the suite.
INSTANTIATE_TEST_SUITE_P(Depths, CursorChain, ::testing::Values(1, 2, 3, 9),
                         [](const ::testing::TestParamInfo<int>& depth) {
                             return "depth" + std::to_string(depth.param);
                         });
}  // namespace

TEST_P(CursorChain, VisitsWhatTheDescendentWalkVisitsWithTheSameLookups)
{
    // Each level declares a property with a child, overrides a value and
    // flags of the level above, and adds a user property; one property of
    // the class is removed and one is hidden from the middle of the chain.
    const int depth = GetParam();
    std::vector<OzmPropertyTable*> chain{new OzmPropertyTable()};
    OzmPropertyTable* root = chain[0];
    const int removed = root->AddProperty(0, "Removed", eOzmInt);
    const int hidden = root->AddProperty(0, "Hidden", eOzmDouble);
    root->ModifyFlag(hidden, F::eAnimatable, true);
    for (int level = 0; level < depth; ++level)
    {
        if (level) chain.push_back(new OzmPropertyTable(chain.back()));
        OzmPropertyTable* table = chain.back();
        const std::string tag = std::to_string(level);
        const int own = table->AddProperty(0, ("Own" + tag).c_str(), eOzmInt);
        table->AddProperty(own, ("Child" + tag).c_str(), eOzmDouble);
        const int user = table->AddProperty(0, ("User" + tag).c_str(), eOzmInt);
        table->ModifyFlag(user, F::eUserDefined | F::eAnimatable, true);
        if (level)
        {
            // A level adds three properties in a row, so own - 3 is the Own of the level above.
            // Removed is 1 and Hidden is 2, level 0 takes 3 to 5 and level 1 takes 6 to 8, and 6 -
            // 3 gives 3.
            WriteInt(table, own - 3, level * 10);  // the level above's Own
            table->ModifyFlag(own - 3, F::eAnimatable | F::eLockedMember1, true);
            // eAnimatable on Hidden is switched off at odd levels and on at even ones, so the
            // merged flags are right only if the table nearest the leaf decides. eHidden is set at
            // one level, depth / 2, and levels below that do not touch it, so the leaf must still
            // see it.
            table->ModifyFlag(hidden, F::eAnimatable, level % 2 == 0);
        }
        if (level == depth / 2) table->ModifyFlag(hidden, F::eHidden, true);
    }
    OzmPropertyTable* leaf = chain.back();
    // No level has its own entry for Removed, so removing it through the leaf reaches the root and
    // takes it away from the whole chain.
    OzmPropertyReference gone(leaf, removed);
    ASSERT_TRUE(OzmPropertyTable::RemoveProperty(gone));

    std::vector<int> walked;
    for (int id = leaf->GetFirstDescendent(0); id != -1; id = leaf->GetNextDescendent(0, id)) walked.push_back(id);
    // What is left is Hidden and three properties for each level, so a chain of nine gives 28. The
    // root property is not among its own descendants.
    ASSERT_EQ(walked.size(), size_t(1 + 3 * depth));

    OzmPropertyCursor cursor(leaf);
    size_t at = 0;
    while (cursor.Next())
    {
        // Stops the test if the cursor returns more than the walk did, before walked is read past
        // its end. The check after the loop catches the opposite case, a cursor that ends too
        // early.
        ASSERT_LT(at, walked.size());
        const int id = walked[at++];
        EXPECT_EQ(cursor.GetId(), id);
        EXPECT_EQ(cursor.GetEntry(), leaf->FindEntry(id)) << Name(leaf, id);
        EXPECT_EQ(cursor.GetInfo(), leaf->GetInfo(id)) << Name(leaf, id);
        EXPECT_EQ(cursor.GetValue(), leaf->GetValue(id)) << Name(leaf, id);
        EXPECT_EQ(cursor.GetMergedFlags(), leaf->GetMergedFlags(id)) << Name(leaf, id);
    }
    EXPECT_EQ(at, walked.size());
    EXPECT_EQ(cursor.GetId(), -1);
    EXPECT_FALSE(cursor.Next());
    EXPECT_TRUE(leaf->GetMergedFlags(hidden) & F::eHidden);
    // Deleting from the top down makes each table hand its entries to the next before it goes, so
    // the chain is taken apart level by level.
    delete root;
    for (size_t i = 1; i < chain.size(); ++i) delete chain[i];
}

// A property declared by name takes one block for its definition and its
// value. The two are still released apart (an instance or a caller may
// replace either): the block goes with the last of them, and the one left
// reads as before. A derived data type gives the value its base's type.
TEST_F(PropertyTableTest, ANamedPropertysDefinitionAndValueShareOneBlock)
{
    OzmPropertyReference vector = OzmPropertyTable::CreateTypeTable("Vector3D", eOzmDouble3);
    OzmPropertyReference derived = OzmPropertyTable::CreateTypeTable("Position", vector);
    OzmPropertyTable* table = new OzmPropertyTable();
    table->AddProperty(0, "P", vector.mTable);  // interns the name
    struct Case
    {
        bool mValueFirst;
        OzmPropertyTable* mType;
    };
    for (const Case& c : {Case{true, vector.mTable}, Case{false, derived.mTable}})
    {
        // The replacements are made before the hooks, so their blocks are not counted and the
        // single block seen below belongs to AddProperty. The hooks are new in each round, so the
        // counts start from zero.
        OzmPropertyInfo* otherInfo = OzmPropertyInfo::Create("P", eOzmDouble3);
        OzmPropertyValue* otherValue = OzmPropertyValue::Create(nullptr, eOzmDouble3);
        OzmCountingHooks hooks;
        const int id = table->AddProperty(0, "P", c.mType);
        EXPECT_EQ(hooks.Blocks() + hooks.Grows(), 1);
        EXPECT_EQ(table->GetValue(id)->GetType(), eOzmDouble3);
        const double written[3] = {1, 2, 3};
        ASSERT_TRUE(table->SetValue(id, written, eOzmDouble3, false));

        OzmPropertyTableEntry* entry = table->FindEntry(id);
        if (c.mValueFirst)
            entry->SetValue(otherValue);
        else
            entry->SetInfo(otherInfo);
        EXPECT_EQ(hooks.Frees(), 0) << "the other part still lives in the block";
        EXPECT_EQ(Name(table, id), "P");
        // The replacement info was made from a basic type and has no type table, so null shows
        // that it is in use. In the same way the third component reads 0.0 from the fresh
        // replacement value and 3.0 from the value written before the exchange.
        EXPECT_EQ(table->GetInfo(id)->GetDataTypeTable(), c.mValueFirst ? c.mType : nullptr);
        double read[3] = {};
        ASSERT_TRUE(table->GetValue(id)->Get(read, eOzmDouble3));
        EXPECT_EQ(read[2], c.mValueFirst ? 0.0 : 3.0);
        if (c.mValueFirst)
            entry->SetInfo(otherInfo);
        else
            entry->SetValue(otherValue);
        EXPECT_EQ(hooks.Frees(), 1);
    }
    delete table;
    OzmPropertyTable::RemoveProperty(derived);
    OzmPropertyTable::RemoveProperty(vector);
}

// The connection record of a table's root property lives in the table: it
// takes no block, a record for another id still does, and the room serves
// again once its record went. Releasing the record, or the table, drops its
// connections.
TEST_F(PropertyTableTest, TheRootsConnectionRecordLivesInItsTable)
{
    OzmPropertyTable* root = new OzmPropertyTable();
    const int child = root->AddProperty(0, "Child", eOzmInt);
    OzmPropertyTable* table = new OzmPropertyTable(root);
    OzmConnectionPoint peer;
    // The second round repeats everything on the same table. It would need a block for the root's
    // record if the room inside the table had not been given back at the end of the first.
    for (int round = 0; round < 2; ++round)
    {
        OzmCountingHooks hooks;
        OzmPropertyTableEntry* entry = table->GetOrCreateLocalEntry(0);
        entry->SetConnectionRecord(OzmPropertyConnectionPoint::Create(table, 0));
        OzmPropertyConnectionPoint* record = table->GetOwnConnectionRecord(0);
        EXPECT_EQ(hooks.Blocks() + hooks.Grows(), 0) << round;
        EXPECT_EQ(record->GetProperty(), OzmPropertyReference(table, 0));
        EXPECT_EQ(record->GetConnectionPoint()->GetOwner(), record);
        // The peer is connected once as the destination and once as the source, so releasing the
        // record has to undo both directions. The first argument of Connect is the source.
        ASSERT_TRUE(OzmConnectionPoint::Connect(record->GetConnectionPoint(), &peer, OzmConnection::eDefault));
        ASSERT_TRUE(OzmConnectionPoint::Connect(&peer, record->GetConnectionPoint(), OzmConnection::eDefault));

        OzmPropertyTableEntry* childEntry = table->GetOrCreateLocalEntry(child);
        childEntry->SetConnectionRecord(OzmPropertyConnectionPoint::Create(table, child));
        EXPECT_EQ(hooks.Blocks() + hooks.Grows(), 1) << round;
        EXPECT_EQ(peer.GetSrcCount(), 1);
        // Passing true resets an entry that already exists, which releases its connection record.
        // The child's goes first, so the root's release is the one that must bring both peer
        // counts to 0.
        table->GetOrCreateLocalEntry(child, true);
        table->GetOrCreateLocalEntry(0, true);  // the room is free again
        EXPECT_EQ(peer.GetSrcCount(), 0) << round;
        EXPECT_EQ(peer.GetDstCount(), 0) << round;
    }
    // The record is left in place this time, so that deleting the table is what must cut the
    // connection. The peer outlives the table and would otherwise keep a link to a record that is
    // gone.
    table->GetOrCreateLocalEntry(0)->SetConnectionRecord(OzmPropertyConnectionPoint::Create(table, 0));
    ASSERT_TRUE(OzmConnectionPoint::Connect(&peer, table->GetOwnConnectionRecord(0)->GetConnectionPoint(),
                                            OzmConnection::eDefault));
    delete table;
    EXPECT_EQ(peer.GetDstCount(), 0);
    delete root;
}

// The records of a table's other properties share blocks of three: the
// table fills one block, then takes another; a block goes with its last
// record, whichever order they go in, and the rest keep their connections.
TEST_F(PropertyTableTest, OtherPropertiesRecordsShareBlocksOfThree)
{
    OzmPropertyTable* root = new OzmPropertyTable();
    int ids[5];
    // The five properties share one name, which is allowed because ids tell them apart. The ids
    // are 1 to 5.
    for (int& id : ids) id = root->AddProperty(0, "P", eOzmInt);
    OzmPropertyTable* table = new OzmPropertyTable(root);
    OzmConnectionPoint peers[5];
    const auto connect = [&](int k) {
        OzmPropertyTableEntry* entry = table->GetOrCreateLocalEntry(ids[k]);
        entry->SetConnectionRecord(OzmPropertyConnectionPoint::Create(table, ids[k]));
        ASSERT_TRUE(OzmConnectionPoint::Connect(entry->GetConnectionRecord()->GetConnectionPoint(), &peers[k],
                                                OzmConnection::eDefault));
    };
    // The record is the source of the connection, so a peer shows one source for as long as its
    // record lives.
    const auto connected = [&](int k) { return peers[k].GetSrcCount() == 1; };
    for (int id : ids) table->GetOrCreateLocalEntry(id);  // made before counting: only records count
    {
        OzmCountingHooks hooks;
        // Records 0, 1 and 2 fill the first block and record 3 opens a second, which makes two.
        for (int k = 0; k < 4; ++k) connect(k);
        EXPECT_EQ(hooks.Blocks() + hooks.Grows(), 2);
        table->GetOrCreateLocalEntry(ids[1], true);
        table->GetOrCreateLocalEntry(ids[0], true);
        EXPECT_EQ(hooks.Frees(), 0) << "the first block still holds a record";
        EXPECT_TRUE(connected(2));
        table->GetOrCreateLocalEntry(ids[3], true);
        EXPECT_EQ(hooks.Frees(), 1) << "the block being filled had one record";
        // The block that was being filled went with record 3, so the table must not go on filling
        // it. Record 4 needs a third block, although the first one has two free places by now.
        connect(4);
        EXPECT_EQ(hooks.Blocks(), 3);
        table->GetOrCreateLocalEntry(ids[2], true);
        EXPECT_EQ(hooks.Frees(), 2);
        EXPECT_TRUE(connected(4));
        for (int k = 0; k < 4; ++k) EXPECT_FALSE(connected(k)) << k;
        delete table;
        EXPECT_FALSE(connected(4));
        // Three record blocks were taken while counting, and the table and its entries before
        // that. Deleting the table therefore brings the frees to five against three counted
        // blocks.
        EXPECT_EQ(hooks.Frees(), hooks.Blocks() + 2) << "every record block, then the table and its entries";
    }
    delete root;
}
