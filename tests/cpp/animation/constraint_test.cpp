/*
 * Checks seven constraint kinds against one table of property defaults, then tests weighted
 * sources, single-object references, parent offsets and pole vectors. A kind's name ties the
 * helpers together: Make turns it into an object, and it selects the table rows that are checked,
 * changed and read again. Read and Show bring values of different types into one printable form,
 * so a single comparison serves them all. The last test uses a subclass that can refuse changes,
 * to show that a reference asks its owner before it changes.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "animation/character/constraint.h"
#include "animation/character/constraint_aim.h"
#include "animation/character/constraint_axis.h"
#include "animation/character/constraint_parent.h"
#include "animation/character/constraint_single_chain_ik.h"
#include "cpp/scenegraph/scene_fixture.h"
#include "objects/data_type.h"

namespace {
using ConstraintTest = SceneFixture;

// The kind also serves as the object's name. A string outside the list gives null.
OzmConstraint* Make(OzmManager* manager, const std::string& kind)
{
    if (kind == "Base") return OzmConstraint::Create(manager, kind.c_str());
    if (kind == "Aim") return OzmConstraintAim::Create(manager, kind.c_str());
    if (kind == "Parent") return OzmConstraintParent::Create(manager, kind.c_str());
    if (kind == "Position") return OzmConstraintPosition::Create(manager, kind.c_str());
    if (kind == "Rotation") return OzmConstraintRotation::Create(manager, kind.c_str());
    if (kind == "Scale") return OzmConstraintScale::Create(manager, kind.c_str());
    if (kind == "SingleChainIK") return OzmConstraintSingleChainIK::Create(manager, kind.c_str());
    return nullptr;
}

// These names must match those in Make and in kDefaults. A table row with a misspelt kind would
// match none of them and be skipped without a failure.
const char* const kKinds[] = {"Base", "Aim", "Parent", "Position", "Rotation", "Scale", "SingleChainIK"};

// One property default: a bool, an int (enumerations), a double, a triple
// or a reference that starts empty.
struct Default
{
    const char* kind;  // null: every kind
    // This is the exact lookup key, spaces and capitals included: "Constrained Object" and
    // "Constrained object (Child)" are different properties.
    const char* name;
    EOzmType type;
    // Bool, int and double rows use the first component and leave the others 0, as Read does. For
    // a reference the first component is the source count, so an empty value means no object.
    OzmDouble3 value;
    // Compared with the property's flag in both directions, so a false here demands that the flag
    // is off.
    bool animatable;
};

// clang-format off
const Default kDefaults[] = {
    {nullptr, "Active", eOzmBool, {1, 0, 0}, false},
    {nullptr, "Lock", eOzmBool, {0, 0, 0}, false},
    {nullptr, "Weight", eOzmDouble, {100, 0, 0}, true},
    {"Aim", "Constrained Object", eOzmReference, {}, false},
    {"Aim", "Aim At Object", eOzmReference, {}, false},
    {"Aim", "World Up Object", eOzmReference, {}, false},
    {"Aim", "WorldUpType", eOzmInt, {4, 0, 0}, false},
    {"Aim", "RotationOffset", eOzmDouble3, {0, 0, 0}, true},
    {"Aim", "WorldUpVector", eOzmDouble3, {0, 1, 0}, true},
    {"Aim", "UpVector", eOzmDouble3, {0, 1, 0}, true},
    {"Aim", "AimVector", eOzmDouble3, {1, 0, 0}, true},
    {"Aim", "AffectX", eOzmBool, {1, 0, 0}, false},
    {"Aim", "AffectZ", eOzmBool, {1, 0, 0}, false},
    {"Parent", "Constrained object (Child)", eOzmReference, {}, false},
    {"Parent", "Source (Parent)", eOzmReference, {}, false},
    {"Parent", "AffectTranslationX", eOzmBool, {1, 0, 0}, false},
    {"Parent", "AffectTranslationZ", eOzmBool, {1, 0, 0}, false},
    {"Parent", "AffectRotationY", eOzmBool, {1, 0, 0}, false},
    {"Parent", "AffectScalingX", eOzmBool, {0, 0, 0}, false},
    {"Parent", "AffectScalingY", eOzmBool, {0, 0, 0}, false},
    {"Parent", "AffectScalingZ", eOzmBool, {0, 0, 0}, false},
    {"Position", "Constrained Object", eOzmReference, {}, false},
    {"Position", "Source", eOzmReference, {}, false},
    {"Position", "AffectY", eOzmBool, {1, 0, 0}, false},
    {"Position", "Translation", eOzmDouble3, {0, 0, 0}, true},
    {"Rotation", "Rotation", eOzmDouble3, {0, 0, 0}, true},
    {"Rotation", "AffectZ", eOzmBool, {1, 0, 0}, false},
    {"Scale", "Scaling", eOzmDouble3, {0, 0, 0}, true},
    {"Scale", "Source", eOzmReference, {}, false},
    {"SingleChainIK", "First Joint", eOzmReference, {}, false},
    {"SingleChainIK", "End Joint", eOzmReference, {}, false},
    {"SingleChainIK", "Effector", eOzmReference, {}, false},
    {"SingleChainIK", "Pole Vector Object", eOzmReference, {}, false},
    {"SingleChainIK", "SolverType", eOzmInt, {0, 0, 0}, false},
    {"SingleChainIK", "PoleVectorType", eOzmInt, {0, 0, 0}, false},
    {"SingleChainIK", "EvaluateTSAnim", eOzmInt, {0, 0, 0}, false},
    {"SingleChainIK", "PoleVector", eOzmDouble3, {0, 1, 0}, true},
    {"SingleChainIK", "Twist", eOzmDouble, {0, 0, 0}, true},
};
// clang-format on

// The property's value in the form of its row; for a reference, the
// number of objects it holds.
OzmDouble3 Read(const OzmProperty& property, EOzmType type)
{
    OzmDouble3 value;
    switch (type)
    {
    case eOzmBool:
    {
        bool b = false;
        property.Get(&b, eOzmBool);
        return OzmDouble3(b ? 1 : 0, 0, 0);
    }
    case eOzmInt:
    {
        // No row expects -1, so a Get that writes nothing shows up as a mismatch. The double case
        // below works the same way.
        int i = -1;
        property.Get(&i, eOzmInt);
        return OzmDouble3(i, 0, 0);
    }
    case eOzmDouble:
    {
        double d = -1;
        property.Get(&d, eOzmDouble);
        return OzmDouble3(d, 0, 0);
    }
    case eOzmDouble3:
        property.Get(&value, eOzmDouble3);
        return value;
    default:
        // References end up here: the count stands in for the value, 0 when empty and 1 once an
        // object is connected.
        return OzmDouble3(property.GetSrcObjectCount(), 0, 0);
    }
}

std::string Show(const OzmDouble3& v)
{
    // std::to_string prints six decimals, so a weight of 100 becomes "(100.000000, 0.000000,
    // 0.000000)". Comparing text makes failures readable, but differences that vanish at six
    // decimals go unnoticed.
    return "(" + std::to_string(v[0]) + ", " + std::to_string(v[1]) + ", " + std::to_string(v[2]) + ")";
}

// Every row that applies to kind, checked on constraint.
void ExpectDefaults(OzmConstraint* constraint, const std::string& kind)
{
    for (const Default& row : kDefaults)
    {
        // A null kind lets the row through for every constraint. Otherwise the texts are compared,
        // since one side is a std::string.
        if (row.kind && kind != row.kind) continue;
        SCOPED_TRACE(kind + " " + row.name);
        OzmProperty property = constraint->FindProperty(row.name);
        // A failed ASSERT leaves this function but not the calling test: the remaining rows are
        // skipped and the caller carries on.
        ASSERT_TRUE(property.IsValid());
        EXPECT_EQ(Show(Read(property, row.type)), Show(row.value));
        EXPECT_TRUE(property.GetFlag(OzmPropertyFlags::eStatic));
        EXPECT_EQ(property.GetFlag(OzmPropertyFlags::eAnimatable), row.animatable);
        if (row.type == eOzmReference)
        {
            EXPECT_EQ(property.GetPropertyDataType(), OzmReferenceObjectDT);
        }
    }
}

// Changes every row that applies to kind away from its default.
void ChangeAll(OzmConstraint* constraint, const std::string& kind, OzmObject* referent)
{
    // The properties are used without a validity check, so this relies on ExpectDefaults having
    // found them first.
    for (const Default& row : kDefaults)
    {
        if (row.kind && kind != row.kind) continue;
        OzmProperty property = constraint->FindProperty(row.name);
        if (row.type == eOzmReference)
        {
            // The default is an empty reference, so one connected object is enough to differ from
            // it.
            property.ConnectSrcObject(referent);
            continue;
        }
        // Flipping the first component guarantees a difference: 0 becomes 1 and anything else
        // becomes 0. A weight of 100 turns into 0, (1, 0, 0) into (0, 7, 8) and (0, 1, 0) into (1,
        // 7, 8).
        const OzmDouble3 changed(row.value[0] == 0 ? 1 : 0, 7, 8);
        if (row.type == eOzmBool)
        {
            // Set reads through a pointer to the type named in its second argument, so the double
            // must first become a real bool. The int branch converts for the same reason.
            const bool b = changed[0] != 0;
            property.Set(&b, eOzmBool);
        }
        else if (row.type == eOzmInt)
        {
            const int i = int(changed[0]);
            property.Set(&i, eOzmInt);
        }
        else if (row.type == eOzmDouble)
            property.Set(&changed[0], eOzmDouble);
        else
            property.Set(&changed, eOzmDouble3);
    }
}

int CountNamed(const OzmObject* object, const char* name)
{
    // FindProperty hands back a single property and so cannot reveal a duplicate; walking the
    // whole list can.
    int count = 0;
    for (OzmProperty p = object->GetFirstProperty(); p.IsValid(); p = object->GetNextProperty(p))
        if (p.GetName() == OzmString(name)) ++count;
    return count;
}

std::string Show(const OzmVector4& v)
{
    // All four components are printed, because the parent offset tests also depend on the last
    // one.
    return "(" + std::to_string(v[0]) + ", " + std::to_string(v[1]) + ", " + std::to_string(v[2]) + ", " +
           std::to_string(v[3]) + ")";
}
}  // namespace

TEST_F(ConstraintTest, KindsAreRegisteredWithTheirTypesAndSubTypes)
{
    struct Row
    {
        const char* kind;
        const char* className;
        const char* subType;
        OzmConstraint::EType type;
    };
    // clang-format off
    const Row rows[] = {
        {"Base", "OzmConstraint", "Constraint", OzmConstraint::eUnknown},
        {"Aim", "OzmConstraintAim", "Aim", OzmConstraint::eAim},
        {"Parent", "OzmConstraintParent", "Parent-Child", OzmConstraint::eParent},
        {"Position", "OzmConstraintPosition", "Position From Positions", OzmConstraint::ePosition},
        {"Rotation", "OzmConstraintRotation", "Rotation From Rotations", OzmConstraint::eRotation},
        {"Scale", "OzmConstraintScale", "Scale From Scales", OzmConstraint::eScale},
        {"SingleChainIK", "OzmConstraintSingleChainIK", "Single Chain IK", OzmConstraint::eSingleChainIK},
    };
    // clang-format on
    for (const Row& row : rows)
    {
        SCOPED_TRACE(row.kind);
        OzmConstraint* constraint = Make(mManager, row.kind);
        ASSERT_NE(constraint, nullptr);
        EXPECT_STREQ(constraint->GetClassId().GetName(), row.className);
        // This holds for the base class too, as a class counts as being itself.
        EXPECT_TRUE(constraint->GetClassId().Is(OzmConstraint::ClassId));
        EXPECT_STREQ(constraint->GetClassId().GetOzmFileTypeName(true), "Constraint");
        EXPECT_STREQ(constraint->GetClassId().GetOzmFileSubTypeName(), row.subType);
        EXPECT_STREQ(constraint->GetTypeName(), row.subType);
        // The lookup must lead back to the same class. All kinds share the type "Constraint", so
        // the subtype is what tells them apart.
        EXPECT_EQ(mManager->FindOzmFileClass("Constraint", row.subType), constraint->GetClassId());
        EXPECT_EQ(constraint->GetConstraintType(), row.type);
        // With no sources yet, index 0 is already out of range and gives null.
        EXPECT_EQ(constraint->GetConstraintSourceCount(), 0);
        EXPECT_EQ(constraint->GetConstraintSource(0), nullptr);
        EXPECT_EQ(constraint->GetConstrainedObject(), nullptr);
    }
}

TEST_F(ConstraintTest, CreateNeedsAManager)
{
    // The casts choose between the overload that takes a manager and the one that takes an object;
    // both give null for a null argument.
    EXPECT_EQ(OzmConstraintAim::Create(static_cast<OzmManager*>(nullptr), "a"), nullptr);
    EXPECT_EQ(OzmConstraintParent::Create(static_cast<OzmObject*>(nullptr), "a"), nullptr);
    OzmObject* container = OzmObject::Create(mManager, "container");
    OzmConstraintScale* scale = OzmConstraintScale::Create(container, "scale");
    ASSERT_NE(scale, nullptr);
    // A constraint created inside another object ends up in that object's manager.
    EXPECT_EQ(scale->GetManager(), mManager);
}

TEST_F(ConstraintTest, DefaultsOfEveryKindAndTheirRedefinition)
{
    // One object serves as the referent for every reference property of every kind.
    OzmObject* referent = OzmObject::Create(mManager, "referent");
    for (const char* kind : kKinds)
    {
        SCOPED_TRACE(kind);
        OzmConstraint* constraint = Make(mManager, kind);
        // The defaults are verified first; otherwise the later checks could pass on values that
        // were wrong from the beginning.
        ExpectDefaults(constraint, kind);

        ChangeAll(constraint, kind, referent);
        // Defining again with false must leave changed values alone, which the loop below confirms
        // row by row.
        constraint->DefineProperties(false);
        for (const Default& row : kDefaults)
        {
            // Both sides are C strings here, so != would compare addresses instead of text.
            if (row.kind && std::strcmp(kind, row.kind) != 0) continue;
            SCOPED_TRACE(row.name);
            EXPECT_NE(Show(Read(constraint->FindProperty(row.name), row.type)), Show(row.value));
        }
        // With true the defaults return, and references are emptied again, since their rows expect
        // a count of 0.
        constraint->DefineProperties(true);
        ExpectDefaults(constraint, kind);
    }
}

TEST_F(ConstraintTest, SourceWeights)
{
    OzmObject* a = OzmObject::Create(mManager, "A");
    OzmObject* b = OzmObject::Create(mManager, "B");
    OzmObject* twin = OzmObject::Create(mManager, "A");
    OzmConstraintAim* aim = OzmConstraintAim::Create(mManager, "aim");

    // An object that is not a source, and even null, reports 100. The weight therefore does not
    // tell whether something is a source.
    EXPECT_EQ(aim->GetSourceWeight(a), 100.0);
    EXPECT_EQ(aim->GetSourceWeight(nullptr), 100.0);
    // A null source is ignored and does not count.
    aim->AddConstraintSource(nullptr, 5);
    EXPECT_EQ(aim->GetConstraintSourceCount(), 0);

    // Without an explicit weight a source gets 100.
    aim->AddConstraintSource(a);
    aim->AddConstraintSource(b, 30);
    EXPECT_EQ(aim->GetConstraintSourceCount(), 2);
    EXPECT_EQ(aim->GetConstraintSource(0), a);
    EXPECT_EQ(aim->GetConstraintSource(1), b);
    EXPECT_EQ(aim->GetConstraintSource(2), nullptr);
    EXPECT_EQ(aim->GetConstraintSource(-1), nullptr);
    EXPECT_EQ(aim->GetSourceWeight(a), 100.0);
    EXPECT_EQ(aim->GetSourceWeight(b), 30.0);

    // The weight is kept in a property named after the source, "A.Weight" for object A, and it can
    // be animated.
    OzmProperty weight = aim->FindProperty("A.Weight");
    ASSERT_TRUE(weight.IsValid());
    EXPECT_EQ(weight.GetPropertyDataType(), OzmDoubleDT);
    EXPECT_TRUE(weight.GetFlag(OzmPropertyFlags::eAnimatable));

    // Adding a known source again changes its weight from 100 to 25 without a second entry or a
    // second property.
    aim->AddConstraintSource(a, 25);
    EXPECT_EQ(aim->GetConstraintSourceCount(), 2);
    EXPECT_EQ(aim->GetSourceWeight(a), 25.0);
    EXPECT_EQ(CountNamed(aim, "A.Weight"), 1);

    // An object named like a source shares its weight.
    EXPECT_EQ(aim->GetSourceWeight(twin), 25.0);
    // The twin is a different object, so it becomes the third source. It has the same name,
    // though, so its 40 lands in the property that A uses as well.
    aim->AddConstraintSource(twin, 40);
    EXPECT_EQ(aim->GetSourceWeight(a), 40.0);
    EXPECT_EQ(CountNamed(aim, "A.Weight"), 1);
    EXPECT_EQ(aim->GetConstraintSourceCount(), 3);
}

TEST_F(ConstraintTest, ReferencePropertiesHoldOneObject)
{
    OzmObject* n = OzmObject::Create(mManager, "N");
    OzmObject* m = OzmObject::Create(mManager, "M");
    OzmConstraintPosition* position = OzmConstraintPosition::Create(mManager, "position");
    position->SetConstrainedObject(n);
    // The second call replaces N instead of joining it, which the count of 1 confirms.
    position->SetConstrainedObject(m);
    EXPECT_EQ(position->GetConstrainedObject(), m);
    EXPECT_EQ(position->ConstrainedObject.GetSrcObjectCount(), 1);
    EXPECT_EQ(position->ConstrainedObject.GetValueInheritType(), OzmPropertyFlags::eOverride);
    // Passing null empties the reference.
    position->SetConstrainedObject(nullptr);
    EXPECT_EQ(position->GetConstrainedObject(), nullptr);
    EXPECT_EQ(position->ConstrainedObject.GetSrcObjectCount(), 0);

    OzmConstraintAim* aim = OzmConstraintAim::Create(mManager, "aim");
    // Two references on one constraint are set to different objects to show that neither call
    // disturbs the other.
    aim->SetWorldUpObject(n);
    aim->SetConstrainedObject(m);
    EXPECT_EQ(aim->GetWorldUpObject(), n);
    EXPECT_EQ(aim->GetConstrainedObject(), m);

    OzmConstraintSingleChainIK* ik = OzmConstraintSingleChainIK::Create(mManager, "ik");
    ik->SetFirstJointObject(n);
    ik->SetEndJointObject(m);
    ik->SetEffectorObject(n);
    // The effector moves from N to M while N stays the first joint, so replacing one reference
    // must not remove the object from another.
    ik->SetEffectorObject(m);
    EXPECT_EQ(ik->GetFirstJointObject(), n);
    EXPECT_EQ(ik->GetEndJointObject(), m);
    EXPECT_EQ(ik->GetEffectorObject(), m);
    EXPECT_EQ(ik->EffectorObject.GetSrcObjectCount(), 1);
    ik->SetFirstJointObject(nullptr);
    EXPECT_EQ(ik->GetFirstJointObject(), nullptr);
}

TEST_F(ConstraintTest, ParentOffsets)
{
    OzmObject* a = OzmObject::Create(mManager, "A");
    OzmObject* stranger = OzmObject::Create(mManager, "stranger");
    OzmConstraintParent* parent = OzmConstraintParent::Create(mManager, "parent");
    // The neutral offset has 1 as its last component. It is also the answer for null and for
    // objects that are not sources.
    const std::string identity = Show(OzmVector4(0, 0, 0, 1));

    EXPECT_EQ(Show(parent->GetTranslationOffset(a)), identity);
    EXPECT_EQ(Show(parent->GetRotationOffset(nullptr)), identity);
    parent->SetTranslationOffset(a, OzmVector4(1, 2, 3, 4));  // no source yet: nothing to set
    EXPECT_FALSE(parent->FindProperty("A.Offset T").IsValid());

    // Adding the source creates both offset properties along with the weight.
    parent->AddConstraintSource(a, 50);
    EXPECT_EQ(parent->GetConstraintSource(0), a);
    EXPECT_EQ(parent->GetSourceWeight(a), 50.0);
    EXPECT_EQ(Show(parent->GetTranslationOffset(a)), identity);
    EXPECT_EQ(Show(parent->GetRotationOffset(a)), identity);
    for (const char* name : {"A.Offset T", "A.Offset R"})
    {
        OzmProperty offset = parent->FindProperty(name);
        ASSERT_TRUE(offset.IsValid()) << name;
        // The rotation offset has the translation data type too.
        EXPECT_EQ(offset.GetPropertyDataType(), OzmTranslationDT);
        EXPECT_TRUE(offset.GetFlag(OzmPropertyFlags::eAnimatable));
        // Unlike the rows in kDefaults, these properties appear when a source is added, and they
        // are not static.
        EXPECT_FALSE(offset.GetFlag(OzmPropertyFlags::eStatic));
    }

    // The last component is not kept: 9 goes in here and 0 in the next call, and both read back as
    // 1.
    parent->SetTranslationOffset(a, OzmVector4(1, 2, 3, 9));
    parent->SetRotationOffset(a, OzmVector4(10, 20, 30, 0));
    EXPECT_EQ(Show(parent->GetTranslationOffset(a)), Show(OzmVector4(1, 2, 3, 1)));
    EXPECT_EQ(Show(parent->GetRotationOffset(a)), Show(OzmVector4(10, 20, 30, 1)));
    // Setting an offset for null or for an object that is no source changes nothing, so A's values
    // must survive both calls.
    parent->SetTranslationOffset(nullptr, OzmVector4(5, 5, 5, 5));
    parent->SetTranslationOffset(stranger, OzmVector4(5, 5, 5, 5));
    EXPECT_EQ(Show(parent->GetTranslationOffset(a)), Show(OzmVector4(1, 2, 3, 1)));
    EXPECT_EQ(Show(parent->GetTranslationOffset(stranger)), identity);

    // Adding the source again resets both offsets.
    parent->AddConstraintSource(a);
    EXPECT_EQ(Show(parent->GetTranslationOffset(a)), identity);
    EXPECT_EQ(Show(parent->GetRotationOffset(a)), identity);
    EXPECT_EQ(parent->GetConstraintSourceCount(), 1);
    // The offsets are reset in the existing property; no second one is made.
    EXPECT_EQ(CountNamed(parent, "A.Offset T"), 1);
}

TEST_F(ConstraintTest, RemovingAPositionSourceKeepsItsWeight)
{
    OzmObject* a = OzmObject::Create(mManager, "A");
    OzmObject* b = OzmObject::Create(mManager, "B");
    OzmConstraintPosition* position = OzmConstraintPosition::Create(mManager, "position");
    position->AddConstraintSource(a, 60);
    EXPECT_FALSE(position->RemoveConstraintSource(nullptr));
    // B is not a source, yet the result is true and the count stays at 1. Of the calls here, just
    // the null one gives false, so true does not mean that something was removed.
    EXPECT_TRUE(position->RemoveConstraintSource(b));
    EXPECT_EQ(position->GetConstraintSourceCount(), 1);
    EXPECT_TRUE(position->RemoveConstraintSource(a));
    EXPECT_EQ(position->GetConstraintSourceCount(), 0);
    // The answer is the 60 set earlier and not the 100 given to unknown objects, so the weight
    // property outlives the source.
    EXPECT_EQ(position->GetSourceWeight(a), 60.0);
    EXPECT_TRUE(position->FindProperty("A.Weight").IsValid());
}

TEST_F(ConstraintTest, SingleChainIKCountsPoleVectorsApartFromSources)
{
    OzmObject* p = OzmObject::Create(mManager, "P");
    OzmObject* q = OzmObject::Create(mManager, "Q");
    OzmConstraintSingleChainIK* ik = OzmConstraintSingleChainIK::Create(mManager, "ik");
    ik->AddPoleVectorObject(p);
    ik->AddPoleVectorObject(q, 20);
    // Null is ignored, as with sources, so the count below stays at 2.
    ik->AddPoleVectorObject(nullptr);
    EXPECT_EQ(ik->GetConstraintPoleVectorCount(), 2);
    EXPECT_EQ(ik->GetPoleVectorObject(1), q);
    EXPECT_EQ(ik->GetPoleVectorObject(2), nullptr);
    EXPECT_EQ(ik->GetPoleVectorObject(-1), nullptr);
    EXPECT_EQ(ik->GetPoleVectorObjectWeight(p), 100.0);
    EXPECT_EQ(ik->GetPoleVectorObjectWeight(q), 20.0);
    // Pole vectors have their own list: two are present, yet the constraint reports no sources and
    // no constrained object.
    EXPECT_EQ(ik->GetConstraintSourceCount(), 0);
    EXPECT_EQ(ik->GetConstraintSource(0), nullptr);
    EXPECT_EQ(ik->GetConstrainedObject(), nullptr);
}

namespace {
// An aim constraint whose owner can refuse changes and counts reads.
class GuardedAim : public OzmConstraintAim
{
public:
    // Empty until the test registers the class with a manager. It hides the base's ClassId, so
    // GetClassId has to be overridden to return this one.
    static inline OzmClassId ClassId;
    OzmClassId GetClassId() const override { return ClassId; }
    // The factory handed to RegisterClass. The constructor is protected, so the test creates
    // objects by class id, which leads here.
    static OzmObject* Allocate(OzmManager* manager, const char* name, const OzmObject* source)
    {
        return FinishAllocate(new GuardedAim(manager, name), source);
    }
    bool OnPropertyEvent(EPropertyEvent kind, OzmProperty& property) override
    {
        // Reads of any property on this object are counted, so a test should compare differences
        // and not totals.
        if (kind == eBeforeGetValue) ++mReads;
        // Returning false before the value is set refuses the change, and the base class does not
        // see the event. Other events pass on to it.
        if (kind == eBeforeSetValue && mRefuse) return false;
        return OzmConstraintAim::OnPropertyEvent(kind, property);
    }

    bool mRefuse = false;
    int mReads = 0;

protected:
    GuardedAim(OzmManager* manager, const char* name) : OzmConstraintAim(manager, name) {}
};
}  // namespace

// A manager of its own, so the test class goes with it and nothing keeps
// its registration alive.
TEST(ConstraintOwnerTest, TheOwnerIsAskedBeforeAReferenceChanges)
{
    OzmManager* manager = OzmManager::Create();
    // The class must be registered before an object can be created from its id.
    GuardedAim::ClassId = manager->RegisterClass("GuardedAim", OzmConstraintAim::ClassId, &GuardedAim::Allocate);
    auto* aim =
        static_cast<GuardedAim*>(manager->CreateNewObjectFromClassId(GuardedAim::ClassId, "guarded", nullptr, nullptr));
    OzmObject* n = OzmObject::Create(manager, "N");
    OzmObject* m = OzmObject::Create(manager, "M");
    // A plain if takes the place of ASSERT_NE, which would return at once and skip the clean-up at
    // the end of the test.
    if (aim)
    {
        aim->SetConstrainedObject(n);
        // The count is taken after the setter, so reads made while setting do not spoil the check
        // for exactly one more read.
        const int reads = aim->mReads;
        EXPECT_EQ(aim->GetConstrainedObject(), n);
        EXPECT_EQ(aim->mReads, reads + 1);

        aim->mRefuse = true;
        // Replacing the object and clearing it are both refused, so N must still be the single
        // source afterwards.
        aim->SetConstrainedObject(m);
        aim->SetConstrainedObject(nullptr);
        aim->DefineProperties(true);  // emptying the reference is refused too
        EXPECT_EQ(aim->GetConstrainedObject(), n);
        EXPECT_EQ(aim->ConstrainedObject.GetSrcObjectCount(), 1);

        // Once the refusal is lifted the same call succeeds, which shows that the refused attempts
        // left the reference usable.
        aim->mRefuse = false;
        aim->SetConstrainedObject(m);
        EXPECT_EQ(aim->GetConstrainedObject(), m);
    }
    // Reports a failed creation without leaving the test. It comes before Destroy, while the
    // pointer still refers to a live object.
    EXPECT_NE(aim, nullptr);
    manager->Destroy();
    // The static id outlives the manager it was registered with, so it is emptied here to keep no
    // stale handle.
    GuardedAim::ClassId = OzmClassId();
}
