// Objects after the first of their class take their member handles from a
// record of what DefineProperties bound. A pass that does anything else
// (writes the object, gives it properties of its own, binds another table,
// makes objects, edits the class) keeps running for every object, and so
// does a DefineProperties that no list names (a subclass's own); an edit of
// the class root, a changed name variable or a reference clone runs it
// again. Every object ends up as
// running DefineProperties would have left it.

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "animation/anim_curve_node.h"
#include "animation/character/character.h"
#include "geometry/mesh.h"
#include "geometry/surface_material.h"
#include "objects/define_record.h"
#include "objects/manager.h"
#include "objects/property_table.h"
#include "scenegraph/camera.h"
#include "scenegraph/light.h"
#include "scenegraph/node.h"
#include "scenegraph/node_attribute.h"

namespace {
// What a probe's DefineProperties does besides binding its members.
enum class Extra
{
    eNothing,
    eWritesAMember,
    eMakesOwnProperty,
    eBindsTheClassRoot,
    eMakesAnObject,
    eAddsAnItem,
    eWritesAValue,
};

// Declares "Size" (1), the enumeration "Mode" (items A, B), the list "Tags"
// and the compound "Group" with "Inner", binds a member to each, and does
// its extra.
class Probe : public OzmObject
{
public:
    // Each probe class has an id of its own, which the fixture assigns when it registers the class
    // with a new manager.
    static inline OzmClassId ClassId;
    OzmClassId GetClassId() const override { return ClassId; }
    // The constructor is protected, so the tests get their probes through this function, which the
    // fixture hands to RegisterClass.
    static OzmObject* Allocate(OzmManager* manager, const char* name, const OzmObject* source)
    {
        return FinishAllocate(new Probe(manager, name), source);
    }

    // Counts its runs, so a test can tell whether an object ran the definition or took its handles
    // from the record. The first object of a class runs it with force set, to declare the class;
    // extras guarded by !force skip that run.
    void DefineProperties(bool force) override
    {
        ++sPasses;
        bool found = false;
        Size = OzmProperty::Create(RootProperty, OzmDoubleDT, sSizeName, "", true, &found);
        // The default is written only on a forced pass or when "Size" did not exist. An ordinary
        // later pass finds the class's property and leaves its value alone, which is why a default
        // edited to 5.0 survives in the DefaultChanged case.
        if (force || !found)
        {
            const double one = 1.0;
            Size.Set(&one, eOzmDouble, false);
        }
        // Runs in every pass without a condition. While the class already has the flag this
        // changes nothing, but once the class has lost it, each object sets it for itself.
        Size.ModifyFlag(OzmPropertyFlags::eStatic, true);
        Mode = OzmProperty::Create(RootProperty, OzmEnumDT, "Mode", "", true);
        // Adding an item the enumeration already has leaves the list as it is, so "B" stays at
        // index 1 however many passes run. The string list in eAddsAnItem behaves differently and
        // grows with each pass.
        Mode.AddEnumValue("A");
        Mode.AddEnumValue("B");
        Tags = OzmProperty::Create(RootProperty, OzmStringListDT, "Tags", "", true);
        Group = OzmProperty::Create(RootProperty, OzmCompoundDT, "Group", "", true);
        Inner = OzmProperty::Create(Group, OzmIntDT, "Inner", "", true);
        switch (sExtra)
        {
        case Extra::eNothing:
            break;
        case Extra::eWritesAMember:
            // The record holds property handles only, so a plain member written here would keep
            // its initial false in an object that skipped the pass.
            mPassed = true;
            break;
        case Extra::eMakesOwnProperty:
            // Skipping the forced pass keeps "Own" off the class root, so each later object has to
            // create it in its own table.
            if (!force) OzmProperty::Create(RootProperty, OzmIntDT, "Own");
            break;
        case Extra::eBindsTheClassRoot:
            // This handle points into the class root's table and not into the object's own, unlike
            // the five bound above.
            Fixed = GetClassRootProperty().Find("Size");
            break;
        case Extra::eMakesAnObject:
            if (!force) OzmObject::Create(GetManager(), "made");
            break;
        case Extra::eAddsAnItem:
            // Not guarded by force, so the class's own pass adds an item too, and the items are
            // shared: after four passes the probes see four.
            Tags.AddEnumValue("tag");
            break;
        case Extra::eWritesAValue:
            // The guard leaves the class default at 1.0. Each later object writes 2.0 as a value
            // of its own.
            if (!force)
            {
                const double two = 2.0;
                Size.Set(&two, eOzmDouble);
            }
            break;
        }
    }

    OzmProperty Size, Mode, Tags, Group, Inner, Fixed;
    bool mPassed = false;
    // Shared by the subclasses as well, since they run this same definition. Static values outlive
    // a test, so the fixture resets the extra and the counters in its constructor and the name in
    // its destructor.
    static inline Extra sExtra = Extra::eNothing;
    static inline int sPasses = 0;
    // Read afresh in each pass. The address of this variable, not its text, is handed to
    // OzmWatchDefineNames, so pointing it at another string is what makes a record stale.
    static inline const char* sSizeName = "Size";

protected:
    Probe(OzmManager* manager, const char* name) : OzmObject(manager, name) {}
};

// Runs Probe's DefineProperties, in a class of its own.
class InheritingProbe : public Probe
{
public:
    // Hides Probe's id. Make creates objects through P::ClassId, so without this member
    // Make<InheritingProbe> would create objects of class Probe.
    static inline OzmClassId ClassId;
    OzmClassId GetClassId() const override { return ClassId; }
    static OzmObject* Allocate(OzmManager* manager, const char* name, const OzmObject* source)
    {
        return FinishAllocate(new InheritingProbe(manager, name), source);
    }

protected:
    InheritingProbe(OzmManager* manager, const char* name) : Probe(manager, name) {}
};

// Declares a DefineProperties of its own, which no list names.
class OwnDefinitionProbe : public Probe
{
public:
    static inline OzmClassId ClassId;
    OzmClassId GetClassId() const override { return ClassId; }
    static OzmObject* Allocate(OzmManager* manager, const char* name, const OzmObject* source)
    {
        return FinishAllocate(new OwnDefinitionProbe(manager, name), source);
    }
    void DefineProperties(bool force) override
    {
        // Goes through Probe's definition, so a pass raises both counters; the subclass test
        // relies on that when it expects four of each.
        Probe::DefineProperties(force);
        ++sOwnPasses;
    }
    static inline int sOwnPasses = 0;

protected:
    OwnDefinitionProbe(OzmManager* manager, const char* name) : Probe(manager, name) {}
};

// Names the definition and not a class: InheritingProbe is covered through the DefineProperties it
// inherits, while OwnDefinitionProbe declares another one and is not.
const void* const kProbeDefinitions[] = {OzmObject::GetDefinitionMark<Probe>()};
const char* const* const kProbeNames[] = {&Probe::sSizeName};

class DefineRecordTest : public ::testing::Test
{
protected:
    // Probe is registered first because both subclasses pass its id as their parent. The
    // definition is then allowed to be recorded and its name variable watched, before any test
    // creates an object.
    DefineRecordTest() : mManager(OzmManager::Create())
    {
        Probe::ClassId = mManager->RegisterClass("Probe", OzmObject::ClassId, &Probe::Allocate);
        InheritingProbe::ClassId =
            mManager->RegisterClass("InheritingProbe", Probe::ClassId, &InheritingProbe::Allocate);
        OwnDefinitionProbe::ClassId =
            mManager->RegisterClass("OwnDefinitionProbe", Probe::ClassId, &OwnDefinitionProbe::Allocate);
        OzmAllowDefineRecords(kProbeDefinitions, 1);
        OzmWatchDefineNames(kProbeDefinitions[0], kProbeNames, 1);
        Probe::sExtra = Extra::eNothing;
        Probe::sPasses = 0;
        OwnDefinitionProbe::sOwnPasses = 0;
    }
    // Withdraws the two registrations in the reverse of the order they were made. These calls take
    // no manager, so destroying the manager cannot be relied on to undo them for the next test.
    ~DefineRecordTest() override
    {
        OzmUnwatchDefineNames(kProbeDefinitions[0], kProbeNames, 1);
        OzmDisallowDefineRecords(kProbeDefinitions);
        mManager->Destroy();
        Probe::sSizeName = "Size";
    }
    // A copy would hold the same manager and destroy it a second time.
    DefineRecordTest(const DefineRecordTest&) = delete;
    DefineRecordTest& operator=(const DefineRecordTest&) = delete;

    // Creates count objects through the class id of P, named "probe0", "probe1" and so on; a
    // second call in the same test uses the same names again. The tests never delete the objects,
    // which go with the manager.
    template <class P = Probe>
    std::vector<P*> Make(int count)
    {
        std::vector<P*> probes;
        for (int i = 0; i < count; ++i)
            probes.push_back(
                static_cast<P*>(P::ClassId.Create(mManager, ("probe" + std::to_string(i)).c_str(), nullptr)));
        return probes;
    }

    OzmManager* mManager;
};

// Every member handle of the probe is the property its own table finds
// under that name.
void ExpectBoundToOwnTable(const Probe& probe)
{
    // The edit and extra tests check many probes in a loop, so a failure has to say which object
    // it belongs to.
    SCOPED_TRACE(probe.GetName());
    EXPECT_EQ(probe.Size, probe.FindProperty(Probe::sSizeName));
    EXPECT_EQ(probe.Mode, probe.FindProperty("Mode"));
    EXPECT_EQ(probe.Tags, probe.FindProperty("Tags"));
    EXPECT_EQ(probe.Group, probe.FindProperty("Group"));
    EXPECT_EQ(probe.Inner, probe.FindPropertyHierarchical("Group|Inner"));
    // Rules out handles taken over unchanged from the object that was recorded: they must lead to
    // this object's own table.
    EXPECT_EQ(probe.Size.GetTable(), probe.RootProperty.GetTable());
}

TEST_F(DefineRecordTest, LaterObjectsOfAListedClassTakeTheirHandlesFromTheRecord)
{
    // The first object declares the class, the second is watched to make the record, and the third
    // to fifth take their handles from it, which gives two passes for five objects.
    const std::vector<Probe*> probes = Make(5);
    // The class's declaration, the watched pass, then none.
    EXPECT_EQ(Probe::sPasses, 2);
    EXPECT_TRUE(Probe::ClassId.GetDefineRecord()->IsUsable());
    for (const Probe* probe : probes)
    {
        ExpectBoundToOwnTable(*probe);
        EXPECT_EQ(OzmPropertyDouble1(probe->Size).Get(), 1.0);
        EXPECT_STREQ(probe->Mode.GetEnumValue(1), "B");
        EXPECT_TRUE(probe->Size.GetFlag(OzmPropertyFlags::eStatic));
    }
    // A later object's table holds nothing of its own.
    EXPECT_EQ(probes.back()->RootProperty.GetTable()->GetEntryCount(), 0);
}

struct ExtraCase
{
    const char* mName;
    Extra mExtra;
    // What every object but the first shows of the pass that made it.
    std::function<void(const Probe& probe, OzmManager& manager)> mExpect;
};

void PrintTo(const ExtraCase& row, std::ostream* out)
{
    *out << row.mName;
}

class DefineRecordExtraTest : public DefineRecordTest, public ::testing::WithParamInterface<ExtraCase>
{};

TEST_P(DefineRecordExtraTest, APassThatDoesMoreRunsForEveryObject)
{
    // Has to be set before the first object is made, since the watched pass decides whether the
    // class gets a usable record.
    Probe::sExtra = GetParam().mExtra;
    const std::vector<Probe*> probes = Make(4);
    EXPECT_EQ(Probe::sPasses, 4);
    // Starts at 1 because the first object's pass ran with force set, and most extras skip that
    // one.
    for (size_t i = 1; i < probes.size(); ++i)
    {
        SCOPED_TRACE(i);
        ExpectBoundToOwnTable(*probes[i]);
        GetParam().mExpect(*probes[i], *mManager);
    }
}

const ExtraCase kExtraCases[] = {
    {"WritesAMember", Extra::eWritesAMember, [](const Probe& probe, OzmManager&) { EXPECT_TRUE(probe.mPassed); }},
    {"MakesOwnProperty", Extra::eMakesOwnProperty,
     [](const Probe& probe, OzmManager&) {
         // An entry with an info in the object's own table means the property was declared there
         // and not inherited from the class.
         const OzmProperty own = probe.FindProperty("Own");
         ASSERT_TRUE(own.IsValid());
         EXPECT_TRUE(probe.RootProperty.GetTable()->FindEntry(own.GetId())->GetInfo());
     }},
    {"BindsTheClassRoot", Extra::eBindsTheClassRoot,
     [](const Probe& probe, OzmManager&) { EXPECT_EQ(probe.Fixed, probe.GetClassRootProperty().Find("Size")); }},
    {"MakesAnObject", Extra::eMakesAnObject,
     [](const Probe&, OzmManager& manager) {
         // One made by each pass but the class's own.
         int made = 0;
         // Counts by name over all the manager's objects. Four passes ran, one of them forced, so
         // three objects were made.
         for (int i = 0; i < manager.GetObjectCount(); ++i)
             if (std::string(manager.GetObject(i)->GetName()) == "made") ++made;
         EXPECT_EQ(made, 3);
     }},
    {"AddsAnItem", Extra::eAddsAnItem,
     [](const Probe& probe, OzmManager&) { EXPECT_EQ(probe.Tags.GetEnumCount(), 4); }},
    {"WritesAValue", Extra::eWritesAValue,
     [](const Probe& probe, OzmManager&) { EXPECT_EQ(OzmPropertyDouble1(probe.Size).Get(), 2.0); }},
};

INSTANTIATE_TEST_SUITE_P(Extras, DefineRecordExtraTest, ::testing::ValuesIn(kExtraCases),
                         [](const ::testing::TestParamInfo<ExtraCase>& row) { return std::string(row.param.mName); });

// A record belongs to one class. InheritingProbe therefore goes through its own declaration and
// watched pass, two for four objects, although the definition is Probe's.
TEST_F(DefineRecordTest, SubclassesTakeARecordUnlessTheyDeclareADefinitionOfTheirOwn)
{
    // Probe's DefineProperties, for a class root of the subclass.
    for (const InheritingProbe* probe : Make<InheritingProbe>(4)) ExpectBoundToOwnTable(*probe);
    EXPECT_EQ(Probe::sPasses, 2);
    // A DefineProperties that no list names.
    Probe::sPasses = 0;
    // With no record to take, four objects mean four runs of the subclass's definition, and each
    // of them runs Probe's once.
    for (const OwnDefinitionProbe* probe : Make<OwnDefinitionProbe>(4)) ExpectBoundToOwnTable(*probe);
    EXPECT_EQ(OwnDefinitionProbe::sOwnPasses, 4);
    EXPECT_EQ(Probe::sPasses, 4);
}

struct ClassEdit
{
    const char* mName;
    std::function<void(Probe& probe)> mEdit;
    int mPasses;  // for the three objects made after the edit
    std::function<void(const Probe& probe)> mExpect;
};

void PrintTo(const ClassEdit& row, std::ostream* out)
{
    *out << row.mName;
}

class DefineRecordEditTest : public DefineRecordTest, public ::testing::WithParamInterface<ClassEdit>
{};

TEST_P(DefineRecordEditTest, AnEditedClassRootRunsTheDefinitionAgain)
{
    // Three objects are enough to have the record made and used: the third one, which is handed to
    // the edit, got its handles from it.
    std::vector<Probe*> probes = Make(3);
    ASSERT_EQ(Probe::sPasses, 2);
    GetParam().mEdit(*probes[2]);
    // Reset so that only the passes caused by the edit are counted.
    Probe::sPasses = 0;
    std::vector<Probe*> later = Make(3);
    EXPECT_EQ(Probe::sPasses, GetParam().mPasses);
    for (const Probe* probe : later)
    {
        SCOPED_TRACE(probe->GetName());
        ExpectBoundToOwnTable(*probe);
        GetParam().mExpect(*probe);
    }
}

// One pass means the definition still only binds, so it is recorded again at once and the other
// two objects use that. Three means each object has something to do for itself. A label set
// through one object's handle is shared, so later objects show it too.
const ClassEdit kClassEdits[] = {
    {"DefaultChanged",
     [](Probe& probe) {
         const double five = 5.0;
         probe.GetClassRootProperty().Find("Size").Set(&five, eOzmDouble);
     },
     1, [](const Probe& probe) { EXPECT_EQ(OzmPropertyDouble1(probe.Size).Get(), 5.0); }},
    {"StaticFlagCleared",
     [](Probe& probe) { probe.GetClassRootProperty().Find("Size").ModifyFlag(OzmPropertyFlags::eStatic, false); }, 3,
     [](const Probe& probe) {
         // The class no longer has the flag, so each pass sets it on the object itself, as an
         // override. That is more than binding, and all three objects run it.
         EXPECT_TRUE(probe.Size.GetFlag(OzmPropertyFlags::eStatic));
         EXPECT_EQ(probe.Size.GetFlagInheritType(OzmPropertyFlags::eStatic), OzmPropertyFlags::eOverride);
     }},
    {"ItemRemoved", [](Probe& probe) { probe.Mode.RemoveEnumValue(1); }, 2,
     [](const Probe& probe) {
         // The first object's pass adds "B" back and so edits the class. The second finds nothing
         // left to add and can be recorded, and the third takes its handles from that: two passes.
         EXPECT_EQ(probe.Mode.GetEnumCount(), 2);
         EXPECT_STREQ(probe.Mode.GetEnumValue(1), "B");
     }},
    {"PropertyDestroyed",
     [](Probe& probe) {
         // With the class's "Size" gone, Create reports it as not found in each later object,
         // which makes the property anew and writes the default 1.0 again.
         OzmProperty size = probe.GetClassRootProperty().Find("Size");
         size.Destroy();
     },
     3,
     [](const Probe& probe) {
         // Declared again, by each object for itself.
         EXPECT_TRUE(probe.RootProperty.GetTable()->FindEntry(probe.Size.GetId())->GetInfo());
         EXPECT_EQ(OzmPropertyDouble1(probe.Size).Get(), 1.0);
     }},
    {"LabelChanged", [](Probe& probe) { probe.Size.SetLabel(OzmString("Extent")); }, 1,
     [](const Probe& probe) { EXPECT_STREQ(probe.Size.GetLabel().Buffer(), "Extent"); }},
};

INSTANTIATE_TEST_SUITE_P(Edits, DefineRecordEditTest, ::testing::ValuesIn(kClassEdits),
                         [](const ::testing::TestParamInfo<ClassEdit>& row) { return std::string(row.param.mName); });

TEST_F(DefineRecordTest, AChangedNameVariableDeclaresUnderTheNewName)
{
    Make(3);
    // The record on hand binds the handle to "Size". Taken over here, it would leave the member
    // pointing at the old property, so the pass has to run under the new name.
    Probe::sSizeName = "Extent";
    Probe* renamed = Make(1)[0];
    EXPECT_STREQ(renamed->Size.GetName().Buffer(), "Extent");
    ExpectBoundToOwnTable(*renamed);
    // Going back to the earlier name must work as well: the object has to be bound to "Size" again
    // and not to "Extent".
    Probe::sSizeName = "Size";
    Probe* restored = Make(1)[0];
    EXPECT_STREQ(restored->Size.GetName().Buffer(), "Size");
    ExpectBoundToOwnTable(*restored);
}

TEST_F(DefineRecordTest, AReferenceCloneRunsTheDefinitionOnItsSourcesTable)
{
    std::vector<Probe*> probes = Make(3);
    // Exists only on the source object. Finding it on the clone shows that the clone's table rests
    // on its source and not directly on the class.
    ASSERT_TRUE(OzmProperty::Create(probes[2], OzmIntDT, "Extra").IsValid());
    const int passes = Probe::sPasses;
    Probe* clone = static_cast<Probe*>(probes[2]->Clone(OzmObject::eReferenceClone));
    ASSERT_NE(clone, nullptr);
    // The class's record is usable at this point, as three objects were made before, yet the clone
    // still has to run the definition once.
    EXPECT_EQ(Probe::sPasses, passes + 1);
    ExpectBoundToOwnTable(*clone);
    EXPECT_TRUE(clone->FindProperty("Extra").IsValid());
}

// The scene graph's common classes take the record: a change that makes
// their DefineProperties do more would show here before in a profile.
TEST(DefineRecordBuiltIn, CommonClassesTakeTheRecordAndCharactersDoNot)
{
    // Uses a manager of its own instead of the fixture, because only built-in classes are looked
    // at and no probe has to be registered.
    OzmManager* manager = OzmManager::Create();
    const struct
    {
        OzmClassId mClass;
        bool mRecorded;
    } rows[] = {
        {OzmNode::ClassId, true},          {OzmNull::ClassId, true},       {OzmCamera::ClassId, true},
        {OzmLight::ClassId, true},         {OzmMesh::ClassId, true},       {OzmSurfacePhong::ClassId, true},
        {OzmAnimCurveNode::ClassId, true}, {OzmCharacter::ClassId, false},
    };
    for (const auto& row : rows)
    {
        SCOPED_TRACE(row.mClass.GetName());
        // The record is judged only after a second object has been watched, so a single object
        // would not do. The third is created with the outcome already known.
        for (int i = 0; i < 3; ++i) ASSERT_NE(row.mClass.Create(manager, "object", nullptr), nullptr);
        EXPECT_EQ(row.mClass.GetDefineRecord()->IsUsable(), row.mRecorded);
    }
    manager->Destroy();
}
}  // namespace
