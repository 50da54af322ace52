/*
 * Checks the set of class records that all managers share, the ids that refer to them, and the
 * maps from file type names to classes. The records form parent chains, from which membership
 * tests and missing names or prefixes are answered. Ids act as handles: once a record is
 * destroyed, every id left to it answers like an empty one. Because the set is global, each test
 * has to leave it empty for the next.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "base/message.h"
#include "objects/class_registry.h"
#include "objects/manager.h"
#include "objects/property.h"
#include "objects/startup.h"
#include "sdk_startup.h"

namespace {
// Registers every row of the built-in table by its data alone (no slots),
// so that every built-in class name is in the registry.
struct RegistryFixture : ::testing::Test
{
    // Registers in table order. Parents come before their children, so the parent's id is already
    // in mIds when a row needs it.
    void SetUp() override
    {
        // Classes left by an earlier test would make these registrations fail as duplicate names,
        // so the test stops here instead of failing later in confusing ways.
        ASSERT_EQ(OzmGetClassCount(), 0);
        const OzmBuiltInClass* rows = OzmGetBuiltInClasses(&mCount);
        mIds.resize(size_t(mCount));
        for (int i = 0; i < mCount; ++i)
        {
            // A negative row means the class has no parent, and it is then registered with an
            // empty id as its parent.
            const int parentRow = OzmClassTableParentRow(rows, i);
            OzmClassId parent = parentRow >= 0 ? mIds[size_t(parentRow)] : OzmClassId();
            mIds[size_t(i)] = OzmRegisterClass(rows[i].mName, parent, rows[i].mAllocate, rows[i].mFileTypeName,
                                               rows[i].mFileSubTypeName, &mFileClasses);
            // A row without a prefix leaves it unset, so the class goes on answering with the one
            // from its parent chain.
            if (rows[i].mPrefix) mIds[size_t(i)].SetObjectTypePrefix(rows[i].mPrefix);
        }
    }
    void TearDown() override { OzmUnregisterClasses(); }

    OzmClassId Id(const char* name) const { return OzmFindClass(name); }

    // Passed by address to OzmGetBuiltInClasses, which fills in the number of rows; mIds is then
    // sized to match.
    int mCount = 0;
    std::vector<OzmClassId> mIds;
    OzmFileClassMap mFileClasses;
};

// Global because the allocator is a plain function. It keeps its value between tests, so a test
// that reads it resets it first.
int gMade = 0;
OzmObject* CountingAllocate(OzmManager*, const char* name, const OzmObject*)
{
    ++gMade;
    // The address of the counter serves as a recognisable pointer and nothing more. No object
    // lives there, so the result may be compared but not dereferenced. A name other than "made"
    // gives null, like an allocation that failed.
    return std::strcmp(name, "made") == 0 ? reinterpret_cast<OzmObject*>(&gMade) : nullptr;
}
}  // namespace

TEST(OzmBuiltInClasses, TableIsOrderedParentsFirst)
{
    int count = 0;
    const OzmBuiltInClass* rows = OzmGetBuiltInClasses(&count);
    // Adding or removing a built-in row means changing this number and the other counts of 99 in
    // the tests below.
    ASSERT_EQ(count, 99);
    EXPECT_STREQ(rows[0].mName, "OzmObject");
    EXPECT_EQ(rows[0].mParent, nullptr);
    int enabled = 0;
    // Row 0 is the root, checked above to have no parent, so the parent checks begin at row 1.
    for (int i = 1; i < count; ++i)
    {
        SCOPED_TRACE(rows[i].mName);
        const int parent = OzmClassTableParentRow(rows, i);
        ASSERT_GE(parent, 0);
        // A built class needs its parent built too.
        EXPECT_TRUE(!rows[i].mSlot || rows[parent].mSlot);
    }
    // Startup registers only the rows that have a slot, so the expected count is taken from the
    // table and may be below 99.
    for (int i = 0; i < count; ++i) enabled += rows[i].mSlot ? 1 : 0;

    OzmFileClassMap fileClasses;
    OzmStartupRegisterClasses(&fileClasses);
    EXPECT_EQ(OzmGetClassCount(), enabled);
    for (int i = 0; i < count; ++i)
        EXPECT_TRUE(!rows[i].mSlot || *rows[i].mSlot == OzmFindClass(rows[i].mName)) << rows[i].mName;
    OzmStartupUnregisterClasses();
    for (int i = 0; i < count; ++i)
        EXPECT_TRUE(!rows[i].mSlot || !rows[i].mSlot->IsValid()) << rows[i].mName;  // no dangling slots
    EXPECT_EQ(OzmGetClassCount(), 0);
}

TEST_F(RegistryFixture, MembershipWalksTheParentChain)
{
    EXPECT_EQ(OzmGetClassCount(), 99);
    OzmClassId mesh = Id("OzmMesh"), attribute = Id("OzmNodeAttribute");
    EXPECT_TRUE(mesh.Is(mesh));
    EXPECT_TRUE(mesh.Is(Id("OzmGeometryBase")));
    EXPECT_TRUE(mesh.Is(attribute));
    EXPECT_TRUE(mesh.Is(Id("OzmObject")));
    EXPECT_FALSE(attribute.Is(mesh));
    // An empty id matches nothing, on either side of the test and even against itself.
    EXPECT_FALSE(mesh.Is(OzmClassId()));
    EXPECT_FALSE(OzmClassId().Is(OzmClassId()));
    EXPECT_EQ(mesh.GetParent(), Id("OzmGeometry"));
    EXPECT_FALSE(Id("OzmObject").GetParent().IsValid());
    EXPECT_STREQ(mesh.GetName(), "OzmMesh");
}

TEST_F(RegistryFixture, FileNamesAndPrefixesFallBackToParents)
{
    OzmClassId geometry = Id("OzmGeometry");
    // Without the argument only the class's own name is returned, here empty. With true, the
    // search goes on to the parents and finds "Geometry".
    EXPECT_STREQ(geometry.GetOzmFileTypeName(), "");
    EXPECT_STREQ(geometry.GetOzmFileTypeName(true), "Geometry");
    EXPECT_STREQ(Id("OzmMesh").GetOzmFileSubTypeName(), "Mesh");
    EXPECT_STREQ(Id("OzmLibrary").GetOzmFileTypeName(true), "Document");
    EXPECT_STREQ(Id("OzmMarker").GetOzmFileTypeName(true), "NodeAttribute");

    EXPECT_STREQ(Id("OzmMesh").GetObjectTypePrefix(), "Geometry::");
    EXPECT_STREQ(Id("OzmSkin").GetObjectTypePrefix(), "Deformer::");
    EXPECT_STREQ(Id("OzmCharacterPose").GetObjectTypePrefix(), "Pose::");
    EXPECT_STREQ(Id("OzmGenericNode").GetObjectTypePrefix(), "");
    EXPECT_STREQ(Id("OzmObject").GetObjectTypePrefix(), "");

    OzmClassId skin = Id("OzmSkin");
    EXPECT_TRUE(skin.SetOzmFileSubTypeName("Skin2"));
    EXPECT_STREQ(skin.GetOzmFileSubTypeName(), "Skin2");
    // Null takes away the class's own type name, so the search with true falls through to
    // "Deformer" above it.
    EXPECT_TRUE(skin.SetOzmFileTypeName(nullptr));
    EXPECT_STREQ(skin.GetOzmFileTypeName(true), "Deformer");
    // A prefix set on the class itself wins over the "Deformer::" it answered with before.
    skin.SetObjectTypePrefix("Skin::");
    EXPECT_STREQ(skin.GetObjectTypePrefix(), "Skin::");
}

TEST_F(RegistryFixture, FileClassMapKeepsTheFirstClassOfEachPair)
{
    // One lookup and the class it should find. The rows show that a null subtype works like an
    // empty one, and that an unknown subtype does not fall back to the type alone: "Geometry" with
    // "NoSuchKind" finds nothing.
    struct Case
    {
        const char* type;
        const char* subType;
        const char* expected;  // null: no class
    };
    // clang-format off
    const Case cases[] = {
        {"Geometry", "Mesh", "OzmMesh"},
        {"Geometry", "", "OzmGeometryBase"},
        {"Geometry", "NoSuchKind", nullptr},
        {"Model", "", "OzmNode"},
        {"Model", nullptr, "OzmNode"},
        {"AnimationCurve", "", "OzmAnimCurve"},
        {"Material", "", "OzmSurfaceMaterial"},
        {"Pose", "", "OzmPose"},
        {"Pose", "CharacterPose", "OzmCharacterPose"},
        {"Constraint", "Parent-Child", "OzmConstraintParent"},
        {"model", "", nullptr},  // case-sensitive
        {"", "", nullptr},
    };
    // clang-format on
    for (const Case& c : cases)
    {
        SCOPED_TRACE(std::string(c.type) + "/" + (c.subType ? c.subType : "(null)"));
        OzmClassId found = OzmFindFileClass(mFileClasses, c.type, c.subType);
        if (c.expected)
            EXPECT_EQ(found, Id(c.expected));
        else
            EXPECT_FALSE(found.IsValid());
    }
    // Classes without a file type stay out of the map.
    for (OzmFileClassMap::RecordType* node = mFileClasses.Minimum(); node; node = node->Successor())
        EXPECT_NE(node->GetKey(), Id("OzmIOSettings"));
}

TEST_F(RegistryFixture, NamesAreExactAndWalkedInByteOrder)
{
    EXPECT_TRUE(Id("OzmNode").IsValid());
    EXPECT_FALSE(Id("oZmnode").IsValid());
    EXPECT_FALSE(Id("ozmnode").IsValid());
    EXPECT_FALSE(OzmFindClass(nullptr).IsValid());

    std::vector<std::string> names;
    // An empty id asks for the first class, and an empty id comes back after the last one, so the
    // same value starts and ends the walk.
    for (OzmClassId id = OzmGetNextClass(OzmClassId()); id.IsValid(); id = OzmGetNextClass(id))
        names.push_back(id.GetName());
    ASSERT_EQ(names.size(), 99u);
    // Strictly smaller, not smaller or equal: this proves both the byte order and that no name
    // occurs twice.
    for (size_t i = 1; i < names.size(); ++i) EXPECT_LT(std::strcmp(names[i - 1].c_str(), names[i].c_str()), 0);
    EXPECT_EQ(names.front(), "OzmAnimCurve");
}

TEST_F(RegistryFixture, DuplicateNameIsRefusedAndLeavesTheFirst)
{
    OzmClassId node = Id("OzmNode");
    // Uses a file type name that is not expected in the map, "Model2", so the last check can tell
    // whether the refused call still left an entry there.
    OzmClassId again = OzmRegisterClass("OzmNode", Id("OzmObject"), CountingAllocate, "Model2", nullptr, &mFileClasses);
    EXPECT_FALSE(again.IsValid());
    EXPECT_EQ(Id("OzmNode"), node);
    EXPECT_EQ(OzmGetClassCount(), 99);
    EXPECT_FALSE(OzmFindFileClass(mFileClasses, "Model2", "").IsValid());
}

TEST_F(RegistryFixture, RunTimeClassesJoinTheSetAndTheFileMap)
{
    OzmClassId custom = OzmRegisterClass("MyCustom", Id("OzmNode"), CountingAllocate, "Custom", nullptr, &mFileClasses);
    ASSERT_TRUE(custom.IsValid());
    EXPECT_TRUE(custom.Is(Id("OzmNode")));
    EXPECT_EQ(OzmFindFileClass(mFileClasses, "Custom", ""), custom);
    // The class was given no prefix of its own, so it answers with the one from OzmNode.
    EXPECT_STREQ(custom.GetObjectTypePrefix(), "Model::");

    // An empty file type name still enters the map; a null one does not.
    OzmClassId empty = OzmRegisterClass("MyEmptyType", OzmClassId(), nullptr, "", "X", &mFileClasses);
    EXPECT_EQ(OzmFindFileClass(mFileClasses, "", "X"), empty);
    OzmClassId none = OzmRegisterClass("MyNoType", OzmClassId(), nullptr, nullptr, "Y", &mFileClasses);
    EXPECT_TRUE(none.IsValid());
    // Had the null type been stored as an empty string, this lookup would find the class.
    EXPECT_FALSE(OzmFindFileClass(mFileClasses, "", "Y").IsValid());
}

TEST_F(RegistryFixture, CreateCallsTheAllocatorAndCountsInstances)
{
    // Other tests hand out the same allocator, so the count can't be assumed to start at 0.
    gMade = 0;
    OzmClassId custom =
        OzmRegisterClass("MyCustom", Id("OzmObject"), CountingAllocate, nullptr, nullptr, &mFileClasses);
    EXPECT_EQ(custom.Create(nullptr, "made", nullptr), reinterpret_cast<OzmObject*>(&gMade));
    EXPECT_EQ(gMade, 1);
    EXPECT_EQ(Id("OzmMediaClip").Create(nullptr, "made", nullptr), nullptr);  // abstract
    EXPECT_EQ(OzmClassId().Create(nullptr, "made", nullptr), nullptr);
    // Still 1: neither the abstract class nor the empty id reached the allocator.
    EXPECT_EQ(gMade, 1);

    OzmClassId clip = Id("OzmMediaClip");
    EXPECT_TRUE(clip.SetAllocator(CountingAllocate));
    EXPECT_NE(clip.Create(nullptr, "made", nullptr), nullptr);
    EXPECT_FALSE(OzmClassId().SetAllocator(CountingAllocate));

    // Zero although Create returned a pointer above, so Create by itself does not raise the count.
    // ClassInstanceIncRef and ClassInstanceDecRef change it and return the new value: 1, 2, then 1
    // again.
    EXPECT_EQ(custom.GetInstanceRef(), 0);
    EXPECT_EQ(custom.ClassInstanceIncRef(), 1);
    EXPECT_EQ(custom.ClassInstanceIncRef(), 2);
    EXPECT_EQ(custom.ClassInstanceDecRef(), 1);
    EXPECT_EQ(custom.GetInstanceRef(), 1);

    // A registered class has a property object here even though that property is not valid; an
    // invalid id answers null instead.
    ASSERT_NE(custom.GetRootClassDefaultProperty(), nullptr);
    EXPECT_FALSE(custom.GetRootClassDefaultProperty()->IsValid());
}

// A class has a live object when it or a class below it counts one; the
// classes above or beside it do not count.
TEST_F(RegistryFixture, AnyInstanceLooksBelowTheClass)
{
    OzmClassId geometry = Id("OzmGeometry"), mesh = Id("OzmMesh"), node = Id("OzmNode"), object = Id("OzmObject");
    for (const OzmClassId& id : {geometry, mesh, node, object}) EXPECT_FALSE(OzmAnyInstanceOf(id));
    // Only the mesh class is counted. Geometry and the root answer true because the search goes
    // down from them, while OzmNode and OzmNurbs have nothing counted at or below them.
    mesh.ClassInstanceIncRef();
    EXPECT_TRUE(OzmAnyInstanceOf(mesh));
    EXPECT_TRUE(OzmAnyInstanceOf(geometry));
    EXPECT_TRUE(OzmAnyInstanceOf(object));
    EXPECT_FALSE(OzmAnyInstanceOf(node));
    EXPECT_FALSE(OzmAnyInstanceOf(Id("OzmNurbs")));
    geometry.ClassInstanceIncRef();
    // Leaves the count on geometry alone. Mesh must now answer false, since an instance of a
    // parent is not one of the child.
    mesh.ClassInstanceDecRef();
    EXPECT_TRUE(OzmAnyInstanceOf(geometry));
    EXPECT_FALSE(OzmAnyInstanceOf(mesh));
    geometry.ClassInstanceDecRef();
    EXPECT_FALSE(OzmAnyInstanceOf(object));
    EXPECT_FALSE(OzmAnyInstanceOf(OzmClassId()));
}

TEST(OzmManagerClasses, ManagersMadeLaterMapTheBuiltInFileClassesToo)
{
    // A file read into a second manager finds the built-in classes by their
    // file names, first registration winning, as in the first manager.
    OzmManager* first = OzmManager::Create();
    // Created while the first manager lives, when the classes are already registered. Its own file
    // map has to be filled all the same.
    OzmManager* second = OzmManager::Create();
    const char* const pairs[][2] = {
        {"Model", ""},    {"Geometry", "Mesh"},  {"Material", ""},          {"NodeAttribute", "Null"},
        {"Document", ""}, {"Constraint", "Aim"}, {"Deformer", "BlendShape"}};
    for (const auto& pair : pairs)
    {
        SCOPED_TRACE(std::string(pair[0]) + "/" + pair[1]);
        EXPECT_EQ(second->FindOzmFileClass(pair[0], pair[1]), first->FindOzmFileClass(pair[0], pair[1]));
    }
    // Two invalid ids compare equal, so the loop above would also pass if both managers found
    // nothing. These checks rule that out.
    EXPECT_TRUE(second->FindOzmFileClass("Model", "").IsValid());
    EXPECT_TRUE(second->FindOzmFileClass("Material", "").IsValid());
    second->Destroy();
    first->Destroy();
}

TEST(OzmManagerClasses, EachManagerMapsOnlyTheFileClassesItRegistered)
{
    OzmManager* first = OzmManager::Create();
    OzmManager* second = OzmManager::Create();
    OzmClassId base = first->RegisterClass("MyBase", OzmClassId(), nullptr, "MyType");
    // The parent was registered through the other manager, which works because ids refer to the
    // shared class set.
    OzmClassId derived = second->RegisterClass("MyDerived", base, nullptr, "MyType", "Sub");
    ASSERT_TRUE(base.IsValid() && derived.IsValid());

    // The class set is shared; the file-class map is the registering manager's.
    EXPECT_EQ(second->FindClass("MyBase"), base);
    EXPECT_EQ(first->FindOzmFileClass("MyType", nullptr), base);
    EXPECT_FALSE(second->FindOzmFileClass("MyType", "").IsValid());
    EXPECT_EQ(second->FindOzmFileClass("MyType", "Sub"), derived);
    EXPECT_FALSE(first->FindOzmFileClass("MyType", "Sub").IsValid());
    // The walk goes in byte order and "M" sorts before "O", so "MyBase" comes first and
    // "MyDerived" second, ahead of the built-in names.
    EXPECT_EQ(first->GetNextClass(first->GetNextClass(OzmClassId())), derived);
    EXPECT_EQ(first->SetClassAllocator(base, CountingAllocate), base);
    // The name was taken through the second manager, and the first is refused it too, since names
    // are unique in the shared set.
    EXPECT_FALSE(first->RegisterClass("MyDerived", OzmClassId(), nullptr).IsValid());

    // Classes outlive the manager that registered them, not the last manager.
    first->Destroy();
    EXPECT_EQ(second->FindClass("MyBase"), base);
    EXPECT_TRUE(derived.Is(base));
    second->Destroy();
    // The end of the last manager empties the set, including classes registered at run time by a
    // manager that is already gone.
    EXPECT_EQ(OzmGetClassCount(), 0);
}

namespace {
// What every invalid id answers, whether default-made or left behind by its
// record.
void ExpectAnswersAsInvalid(OzmClassId id)
{
    EXPECT_FALSE(id.IsValid());
    EXPECT_STREQ(id.GetName(), "");
    EXPECT_FALSE(id.GetParent().IsValid());
    EXPECT_STREQ(id.GetOzmFileTypeName(true), "");
    EXPECT_STREQ(id.GetOzmFileSubTypeName(), "");
    EXPECT_STREQ(id.GetObjectTypePrefix(), "");
    // The setters must refuse and change nothing, so the getters are tried again after the prefix
    // is set.
    EXPECT_FALSE(id.SetOzmFileTypeName("X"));
    EXPECT_FALSE(id.SetOzmFileSubTypeName("X"));
    EXPECT_FALSE(id.SetAllocator(&CountingAllocate));
    id.SetObjectTypePrefix("X::");
    EXPECT_STREQ(id.GetObjectTypePrefix(), "");
    EXPECT_EQ(id.Create(nullptr, "made", nullptr), nullptr);
    EXPECT_FALSE(id.Is(id));
    // Counting up an invalid id gives 0, not 1: there is no record to hold the count.
    EXPECT_EQ(id.ClassInstanceIncRef(), 0);
    EXPECT_EQ(id.ClassInstanceDecRef(), 0);
    EXPECT_EQ(id.GetInstanceRef(), 0);
    EXPECT_EQ(id.GetRootClassDefaultProperty(), nullptr);
    EXPECT_EQ(id, OzmClassId());
    // Destroying an invalid id has to be harmless. The id was passed by value, so the caller's own
    // variable is not touched.
    id.Destroy();
    EXPECT_FALSE(id.IsValid());
}
}  // namespace

TEST(OzmClassId, InvalidIdAnswersEmpty)
{
    ExpectAnswersAsInvalid(OzmClassId());
    EXPECT_FALSE(OzmGetNextClass(OzmClassId()).IsValid());  // empty registry

    // CreateRecord makes a record without entering it in the registry, so no unregistering would
    // reach it and the test destroys it by hand.
    OzmClassId own = OzmClassId::CreateRecord("Loose", OzmClassId(), nullptr, nullptr, nullptr);
    OzmClassId copy = own;
    EXPECT_EQ(copy, own);
    EXPECT_FALSE(OzmGetNextClass(own).IsValid());  // not in the registry
    own.Destroy();
    EXPECT_FALSE(own.IsValid());
    // Destroy was called on the other id, so this one was not reset itself. It has to notice that
    // the record it refers to is gone.
    ExpectAnswersAsInvalid(copy);
}

TEST(OzmClassId, ChildrenOutliveADestroyedParent)
{
    OzmClassId parent = OzmClassId::CreateRecord("Parent", OzmClassId(), nullptr, "Type", nullptr);
    parent.SetObjectTypePrefix("P::");
    OzmClassId child = OzmClassId::CreateRecord("Child", parent, nullptr, nullptr, nullptr);
    // Kept because Destroy makes the id it is called on invalid; the copy shows what happens to
    // ids held elsewhere.
    OzmClassId parentCopy = parent;
    ASSERT_TRUE(child.Is(parent));
    EXPECT_STREQ(child.GetObjectTypePrefix(), "P::");
    parent.Destroy();
    ExpectAnswersAsInvalid(parentCopy);
    EXPECT_TRUE(child.IsValid());
    // The child survives but becomes a class without a parent, so the prefix and file type name it
    // used to inherit now come back empty.
    EXPECT_FALSE(child.GetParent().IsValid());
    EXPECT_FALSE(child.Is(parentCopy));
    EXPECT_TRUE(child.Is(child));
    EXPECT_STREQ(child.GetObjectTypePrefix(), "");
    EXPECT_STREQ(child.GetOzmFileTypeName(true), "");
    // A class made where the parent was is no parent of the child, nor of a
    // class made below the child afterwards.
    OzmClassId other = OzmClassId::CreateRecord("Other", OzmClassId(), nullptr, nullptr, nullptr);
    OzmClassId grandChild = OzmClassId::CreateRecord("GrandChild", child, nullptr, nullptr, nullptr);
    EXPECT_FALSE(child.Is(other));
    EXPECT_FALSE(grandChild.Is(other));
    EXPECT_TRUE(grandChild.Is(child));
    EXPECT_FALSE(child.Is(grandChild));
    // None of these records is in the registry, so each has to be destroyed here.
    grandChild.Destroy();
    other.Destroy();
    child.Destroy();
}

TEST(OzmClassId, IdsDieWithTheLastManager)
{
    // Taken as a baseline, so the check at the end compares with whatever was live before and does
    // not assume an empty table.
    const int slotsBefore = OzmHandleTable::GetLiveCount();
    OzmManager* manager = OzmManager::Create();
    OzmClassId root = manager->FindClass("OzmObject");
    OzmClassId document = manager->FindClass("OzmDocument");
    // A run-time class is included because the test never unregisters it; the end of the manager
    // alone must release it.
    OzmClassId runTime = manager->RegisterClass("RunTimeClass", document, nullptr, "RunTime", nullptr);
    ASSERT_TRUE(root.IsValid() && document.IsValid() && runTime.IsValid());
    manager->Destroy();
    for (const OzmClassId& id : {root, document, runTime}) ExpectAnswersAsInvalid(id);
    EXPECT_EQ(OzmHandleTable::GetLiveCount(), slotsBefore);  // every slot given back

    // The next generation's records are new: old ids stay invalid.
    OzmManager* again = OzmManager::Create();
    // Same name, different record: ids compare by the record they refer to and not by the class
    // name.
    EXPECT_NE(root, again->FindClass("OzmObject"));
    ExpectAnswersAsInvalid(root);
    again->Destroy();
}

namespace {
// Each step appends its number and the class count it saw; each undo appends its number with a
// minus sign.
std::string gStepTrail;
// The rows below store the addresses of these slots, and registering the table writes the new ids
// into them.
OzmClassId gSlotA, gSlotC;
void StepOne()
{
    gStepTrail += "1" + std::to_string(OzmGetClassCount());
}
void UndoOne()
{
    gStepTrail += "-1";
}
void StepTwo()
{
    gStepTrail += "2" + std::to_string(OzmGetClassCount());
}
void UndoTwo()
{
    gStepTrail += "-2";
}
}  // namespace

TEST(OzmClassTable, StepsRunBetweenRowsAndUndoInReverse)
{
    // Row B has no slot: it is skipped, but the step after it still runs.
    const OzmBuiltInClass rows[] = {
        {"TableA", nullptr, "A", nullptr, "A::", &gSlotA, nullptr},
        {"TableB", "TableA", "B", nullptr, nullptr, nullptr, nullptr},
        {"TableC", "TableA", "C", "Sub", nullptr, &gSlotC, nullptr},
    };
    // The name in a step is the row after which it runs.
    const OzmClassTableStep steps[] = {{"TableA", StepOne, UndoOne}, {"TableB", StepTwo, UndoTwo}};
    gStepTrail.clear();
    OzmFileClassMap fileClasses;
    OzmRegisterClassTable(rows, 3, steps, 2, &fileClasses);
    // StepOne runs after TableA with one class registered and adds "11". TableB is skipped, so
    // StepTwo still sees one class and adds "21".
    EXPECT_EQ(gStepTrail, "1121");  // each step saw the classes registered before it
    EXPECT_EQ(OzmGetClassCount(), 2);
    EXPECT_TRUE(gSlotC.Is(gSlotA));
    // TableC has no prefix of its own and takes the one from its parent, TableA.
    EXPECT_STREQ(gSlotC.GetObjectTypePrefix(), "A::");
    EXPECT_EQ(OzmFindFileClass(fileClasses, "C", "Sub"), gSlotC);
    EXPECT_FALSE(OzmFindClass("TableB").IsValid());

    OzmUnregisterClassTable(rows, 3, steps, 2);
    // The undo functions run last step first, adding "-2" and then "-1".
    EXPECT_EQ(gStepTrail, "1121-2-1");
    EXPECT_EQ(OzmGetClassCount(), 0);
    EXPECT_FALSE(gSlotA.IsValid());
    EXPECT_FALSE(gSlotC.IsValid());
}

TEST(OzmBuiltInClasses, LogKindsLiveWithTheClasses)
{
    // Made before the classes are registered, and no manager is involved: the startup calls alone
    // switch the label to "ERROR" and back to "LOG".
    OzmLogMsg message("OzmLogMsg:Error");
    EXPECT_STREQ(message.GetKindLabel().Buffer(), "LOG");
    OzmFileClassMap fileClasses;
    OzmStartupRegisterClasses(&fileClasses);
    EXPECT_STREQ(message.GetKindLabel().Buffer(), "ERROR");
    OzmStartupUnregisterClasses();
    EXPECT_STREQ(message.GetKindLabel().Buffer(), "LOG");
}
