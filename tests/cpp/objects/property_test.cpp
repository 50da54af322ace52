/*
 * Tests property handles against a small chain of tables: a class root table, one object's
 * instance of it and, in one test, an instance of the object's table. A handle pairs a table with
 * an id, so the same id looked at through another table gives that table's view of the property.
 * The fixture builds the chain before each test and takes it down in reverse. TestOwner sits on
 * the object's table, logs the events it gets and can refuse them, which lets the tests check both
 * the stored values and the order of notices around them.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <string>
#include <vector>

#include "base/symbol_pool.h"
#include "objects/half_float.h"
#include "objects/manager.h"
#include "objects/object.h"
#include "objects/property.h"
#include "objects/property_table.h"
#include "objects/type_helpers.h"
#include "support/counting_hooks.h"

namespace {
// Records what its properties tell it and refuses what it is told to refuse.
class TestOwner : public OzmObject
{
public:
    explicit TestOwner(const char* name) : OzmObject(nullptr, name) {}

    // Logs the event before answering, so a refused operation still shows up in mEvents. The two
    // "before" kinds are answered by their veto switches; any other kind, the change notice
    // included, gets mAfterSetAnswer.
    bool OnPropertyEvent(EPropertyEvent kind, OzmProperty& property) override
    {
        mEvents.push_back(kind);
        mLastProperty = property;
        switch (kind)
        {
        case eBeforeSetValue:
            return !mVetoSet;
        case eBeforeGetValue:
            return !mVetoGet;
        default:
            return mAfterSetAnswer;
        }
    }

    // Kinds are kept as int so that a test can compare the whole log with a std::vector<int> of
    // enumerators. The log grows through the whole test, and reads add to it too, so tests clear
    // it before a step whose exact events matter.
    std::vector<int> mEvents;
    OzmProperty mLastProperty;
    bool mVetoSet = false;
    bool mVetoGet = false;
    bool mAfterSetAnswer = true;
};

// A class root table and one initialised object whose table is an instance of it.
struct PropertyFixture : ::testing::Test
{
    // The order matters: the manager comes first, then the class table, then the object's table,
    // which is an instance of the class root. The initialised flag is set last, and from then on
    // value reads and writes through the object's table reach OnPropertyEvent.
    void SetUp() override
    {
        mManager = OzmManager::Create();
        mClassRoot = OzmProperty(OzmPropertyTable::CreateTypeTable("TestClass", eOzmUndefined));
        mOwner = new TestOwner("object");
        mOwner->RootProperty = OzmProperty(OzmPropertyTable::CreateInstance(mClassRoot.GetReference()));
        mOwner->RootProperty.GetTable()->SetOwner(mOwner);
        mOwner->SetObjectFlags(OzmObject::eInitialized, true);
    }

    // Undoes SetUp in reverse: the object's table goes before the class table it is an instance
    // of, and the owner is deleted only after its table is gone. The manager is destroyed last.
    // Tests that add further tables must remove them before this runs.
    void TearDown() override
    {
        OzmPropertyReference object = mOwner->RootProperty.GetReference();
        OzmPropertyTable::RemoveProperty(object);
        OzmPropertyReference root = mClassRoot.GetReference();
        OzmPropertyTable::RemoveProperty(root);
        delete mOwner;
        mManager->Destroy();
    }

    // The object's view of a property declared on the class root.
    OzmProperty OnObject(const OzmProperty& declared) const
    {
        // Works because an instance table uses the same ids as the table it derives from, so only
        // the table half of the handle changes. Nothing is created or looked up by name.
        return OzmProperty(mOwner->RootProperty.GetTable(), declared.GetId());
    }

    OzmManager* mManager = nullptr;
    OzmProperty mClassRoot;
    TestOwner* mOwner = nullptr;
};

// Calls use with a non-default value of type, held in the type's storage.
void WithSample(EOzmType type, const std::function<void(const void*)>& use)
{
    switch (type)
    {
    case eOzmChar:
    {
        signed char v = -5;
        use(&v);
        break;
    }
    case eOzmUChar:
    {
        // Unsigned samples lie beyond the range of the signed type of the same width: 200 is over
        // 127, and likewise 60000 is over 32767. A value that went through the wrong signedness
        // would not read back equal.
        unsigned char v = 200;
        use(&v);
        break;
    }
    case eOzmShort:
    {
        short v = -300;
        use(&v);
        break;
    }
    case eOzmUShort:
    {
        unsigned short v = 60000;
        use(&v);
        break;
    }
    case eOzmUInt:
    {
        unsigned v = 4000000000u;
        use(&v);
        break;
    }
    case eOzmLongLong:
    {
        // Needs more than 32 bits, so a path that narrows to int would lose it.
        long long v = -5000000000000LL;
        use(&v);
        break;
    }
    case eOzmULongLong:
    {
        unsigned long long v = 10000000000000000000ULL;
        use(&v);
        break;
    }
    case eOzmHalfFloat:
    {
        OzmHalfFloat v(1.5f);
        use(&v);
        break;
    }
    case eOzmBool:
    {
        bool v = true;
        use(&v);
        break;
    }
    // Both types keep their value in an int, so they share a sample.
    case eOzmInt:
    case eOzmEnum:
    {
        int v = -7;
        use(&v);
        break;
    }
    case eOzmFloat:
    {
        float v = 2.5f;
        use(&v);
        break;
    }
    case eOzmDouble:
    {
        double v = 3.25;
        use(&v);
        break;
    }
    case eOzmDouble2:
    {
        double v[2] = {1, 2};
        use(v);
        break;
    }
    case eOzmDouble3:
    {
        double v[3] = {1, 2, 3};
        use(v);
        break;
    }
    case eOzmDouble4:
    {
        double v[4] = {1, 2, 3, 4};
        use(v);
        break;
    }
    case eOzmDouble4x4:
    {
        double v[16];
        // Gives 0.5, 1.5 up to 15.5. No two elements are equal, so a swapped or missing element
        // shows in the comparison.
        for (int i = 0; i < 16; ++i) v[i] = i + 0.5;
        use(v);
        break;
    }
    case eOzmString:
    {
        OzmString v("text");
        use(&v);
        break;
    }
    case eOzmTime:
    {
        OzmTime v(141120000LL * 3);
        use(&v);
        break;
    }
    case eOzmBlob:
    {
        OzmBlob v;
        // The length is passed explicitly, so the blob holds the five characters without the
        // terminating zero.
        v.Assign("bytes", 5);
        use(&v);
        break;
    }
    case eOzmDistance:
    {
        OzmDistance v(2.5f, "m");
        use(&v);
        break;
    }
    case eOzmDateTime:
    {
        OzmDateTime v(1, 2, 2020, 3, 4, 5, 6);
        use(&v);
        break;
    }
    default:
        // FAIL returns from the enclosing function, which must therefore return void. For a type
        // without a case the callback never runs, so a new value type needs a sample here.
        FAIL() << "no sample for type " << type;
    }
}

// A default value of type that the test reads into.
class Slot
{
public:
    // Builds the value in raw bytes by its run-time type. mType is kept because the destructor
    // must end the value as the same type that was constructed, which matters for strings and
    // blobs that may own memory.
    explicit Slot(EOzmType type) : mType(type) { OzmTypeConstruct(type, mStorage, sizeof(mStorage)); }
    ~Slot() { OzmTypeDestruct(mType, mStorage, sizeof(mStorage)); }
    void* Get() { return mStorage; }

private:
    EOzmType mType;
    // The 16 doubles of eOzmDouble4x4 fill these 128 bytes exactly at 8 bytes each, so a larger
    // value type needs a larger buffer. The alignment covers whatever type is constructed here.
    alignas(16) unsigned char mStorage[128];
};
}  // namespace

TEST_F(PropertyFixture, CreateFindsOrAddsChildren)
{
    // Starts as true so that the false expected below proves that Create wrote to it.
    bool found = true;
    OzmProperty size = OzmProperty::Create(mClassRoot, OzmDoubleDT, "Size", "", true, &found);
    ASSERT_TRUE(size.IsValid());
    EXPECT_FALSE(found);
    EXPECT_EQ(size.GetPropertyDataType(), OzmDoubleDT);
    EXPECT_TRUE(size.IsChildOf(mClassRoot));

    OzmProperty same = OzmProperty::Create(mClassRoot, OzmStringDT, "Size", "", true, &found);
    EXPECT_TRUE(found);
    EXPECT_EQ(same, size);  // the existing child, whatever its type
    // With the check for an existing child turned off, a second child of the same name is added.
    // Names are therefore not unique among siblings.
    OzmProperty second = OzmProperty::Create(mClassRoot, OzmStringDT, "Size", "", false, &found);
    EXPECT_FALSE(found);
    EXPECT_NE(second, size);

    // With true, an empty label falls back to the property's name; with false, the label is
    // returned as it is, even when empty. A null label passed to Create behaves like an empty one.
    EXPECT_EQ(size.GetLabel(true), "Size");
    EXPECT_EQ(size.GetLabel(false), "");
    size.SetLabel("Overall size");
    EXPECT_EQ(size.GetLabel(false), "Overall size");
    OzmProperty unlabelled = OzmProperty::Create(mClassRoot, OzmIntDT, "Count", nullptr);
    EXPECT_EQ(unlabelled.GetLabel(true), "Count");

    // An invalid parent, an undefined data type, a null name or a null object each make Create
    // return an invalid handle.
    EXPECT_FALSE(OzmProperty::Create(OzmProperty(), OzmDoubleDT, "X").IsValid());
    EXPECT_FALSE(OzmProperty::Create(mClassRoot, OzmUndefinedDT, "X").IsValid());
    EXPECT_FALSE(OzmProperty::Create(mClassRoot, OzmDoubleDT, nullptr).IsValid());
    EXPECT_FALSE(OzmProperty::Create(static_cast<OzmObject*>(nullptr), OzmDoubleDT, "X").IsValid());

    // Through the object: a property of its own, unknown to the class.
    OzmProperty own = OzmProperty::Create(mOwner, OzmBoolDT, "Own");
    ASSERT_TRUE(own.IsValid());
    EXPECT_EQ(own.GetOzmObject(), mOwner);
    EXPECT_FALSE(mClassRoot.Find("Own").IsValid());
    // Two children are called "Size" by now. The lookup gives the one created first, seen through
    // the object's table.
    EXPECT_EQ(mOwner->RootProperty.Find("Size"), OnObject(size));  // inherited
}

TEST_F(PropertyFixture, NamesAndHierarchicalLookup)
{
    OzmProperty a = OzmProperty::Create(mClassRoot, OzmCompoundDT, "a");
    OzmProperty b = OzmProperty::Create(a, OzmCompoundDT, "b");
    OzmProperty c = OzmProperty::Create(b, OzmDoubleDT, "c");
    // The name begins with that of its sibling "c", so the lookups below also show that names must
    // match in full.
    OzmProperty other = OzmProperty::Create(b, OzmIntDT, "c2");

    // The path joins the names with "|" and leaves out the root's own name, which is why the same
    // path works from the class root and from the object's root.
    EXPECT_EQ(c.GetHierarchicalName(), "a|b|c");
    EXPECT_EQ(a.GetHierarchicalName(), "a");
    EXPECT_EQ(mClassRoot.FindHierarchical("a|b|c"), c);
    // The false turns off case sensitivity for every step of the path; without it, "A" does not
    // match "a".
    EXPECT_EQ(mClassRoot.FindHierarchical("A|B|C", false), c);
    EXPECT_FALSE(mClassRoot.FindHierarchical("A|B|C").IsValid());
    // With a data type given, the last property on the path must have that type. The compounds "a"
    // and "b" on the way are not held to it.
    EXPECT_EQ(mClassRoot.FindHierarchical("a|b|c", OzmDoubleDT), c);
    EXPECT_FALSE(mClassRoot.FindHierarchical("a|b|c", OzmIntDT).IsValid());
    EXPECT_EQ(mClassRoot.FindHierarchical("a|b|c2", OzmIntDT), other);
    EXPECT_FALSE(mClassRoot.FindHierarchical("a|x|c").IsValid());
    EXPECT_EQ(b.Find("C", false), c);
    EXPECT_FALSE(b.Find("C").IsValid());
    EXPECT_EQ(b.Find("c2", OzmIntDT), other);
    EXPECT_FALSE(b.Find("c2", OzmDoubleDT).IsValid());

    // The object sees the class's tree under its own root.
    OzmProperty objectC = mOwner->RootProperty.FindHierarchical("a|b|c");
    EXPECT_EQ(objectC, OnObject(c));
    EXPECT_EQ(objectC.GetHierarchicalName(), "a|b|c");
    EXPECT_TRUE(objectC.IsDescendentOf(mOwner->RootProperty));
    EXPECT_FALSE(objectC.IsChildOf(b));  // different tables
    EXPECT_TRUE(c.IsDescendentOf(a));
    EXPECT_FALSE(a.IsDescendentOf(c));

    // Navigation.
    EXPECT_EQ(c.GetParent(), b);
    EXPECT_EQ(b.GetChild(), c);
    EXPECT_EQ(c.GetSibling(), other);
    EXPECT_FALSE(other.GetSibling().IsValid());
    // Descendants are walked depth first. The walk is driven from its root, which is handed the
    // current position each time: from a it gives b, then c, then c2, and an invalid handle at the
    // end.
    EXPECT_EQ(a.GetFirstDescendent(), b);
    EXPECT_EQ(a.GetNextDescendent(b), c);
    EXPECT_EQ(a.GetNextDescendent(c), other);
    EXPECT_FALSE(a.GetNextDescendent(other).IsValid());

    // The root of an object's table carries the object's name.
    EXPECT_EQ(mOwner->RootProperty.GetName(), "object");
    EXPECT_TRUE(mOwner->RootProperty.IsRoot());
    EXPECT_EQ(mClassRoot.GetName(), "TestClass");
    // A failed search keeps its table, so it still names the owner.
    OzmProperty missing = mOwner->RootProperty.Find("missing");
    EXPECT_FALSE(missing.IsValid());
    EXPECT_FALSE(missing.IsRoot());
    EXPECT_EQ(missing.GetOzmObject(), mOwner);
    EXPECT_EQ(missing.GetName(), "");
    EXPECT_EQ(OzmProperty().GetOzmObject(), nullptr);
}

TEST_F(PropertyFixture, EveryValueTypeReadsBackWhatWasWritten)
{
    // Relies on the value types having consecutive enumerators from eOzmChar to eOzmDateTime. A
    // type added within that range is picked up by itself and then needs a sample in WithSample.
    for (int t = eOzmChar; t <= eOzmDateTime; ++t)
    {
        EOzmType type = EOzmType(t);
        if (type == eOzmReference) continue;
        SCOPED_TRACE(OzmGetDataTypeFromEnum(type).GetName());
        OzmProperty declared =
            OzmProperty::Create(mClassRoot, OzmGetDataTypeFromEnum(type), ("p" + std::to_string(t)).c_str());
        OzmProperty property = OnObject(declared);
        WithSample(type, [&](const void* sample) {
            // Set and Get are both given the property's own type, so no conversion takes part and
            // the comparison must be exact. The value is written through the object's table, which
            // leaves the class property at its default.
            EXPECT_TRUE(property.Set(sample, type));
            Slot read(type);
            EXPECT_TRUE(property.Get(read.Get(), type));
            EXPECT_TRUE(OzmTypeCompare(type, read.Get(), sample));
            // The class keeps its default.
            Slot original(type);
            EXPECT_TRUE(declared.Get(original.Get(), type));
            EXPECT_FALSE(OzmTypeCompare(type, original.Get(), sample));
        });
        EXPECT_TRUE(property.Modified());
    }
    // A reference-typed property holds no value that converts.
    OzmProperty reference = OzmProperty::Create(mClassRoot, OzmReferenceDT, "ref");
    void* pointer = nullptr;
    EXPECT_FALSE(reference.Set(&pointer, eOzmReference));
}

TEST_F(PropertyFixture, ValuesConvertBetweenTypes)
{
    OzmProperty integer = OzmProperty::Create(mOwner, OzmIntDT, "int");
    OzmProperty vector = OzmProperty::Create(mOwner, OzmDouble3DT, "vector");
    OzmProperty text = OzmProperty::Create(mOwner, OzmStringDT, "text");
    OzmProperty time = OzmProperty::Create(mOwner, OzmTimeDT, "time");
    OzmProperty flag = OzmProperty::Create(mOwner, OzmBoolDT, "flag");

    double value = 2.9;
    // Conversion to int drops the fraction, so 2.9 is stored as 2. It does not round to 3.
    EXPECT_TRUE(integer.Set(&value, eOzmDouble));
    EXPECT_EQ(OzmPropertyInteger1(integer).Get(), 2);
    EXPECT_EQ(integer.GetDouble(), 2.0);
    EXPECT_EQ(OzmPropertyString(integer).Get(), "2");

    value = 2.0;
    // A single number fills all components of the vector, giving 2, 2, 2.
    EXPECT_TRUE(vector.Set(&value, eOzmDouble));
    double three[3] = {};
    EXPECT_TRUE(vector.Get(three, eOzmDouble3));
    EXPECT_EQ(three[0], 2.0);
    EXPECT_EQ(three[2], 2.0);
    double four[4] = {1, 0, 0, 0.5};
    // Four components into three: 1, 0, 0 are kept and the fourth, 0.5, is dropped without scaling
    // the others.
    EXPECT_TRUE(vector.Set(four, eOzmDouble4));
    EXPECT_TRUE(vector.Get(three, eOzmDouble3));
    EXPECT_EQ(three[0], 1.0);
    EXPECT_EQ(three[1], 0.0);
    // Doubles become text with six decimals and comma separators, while the int above became a
    // plain "2".
    EXPECT_EQ(OzmPropertyString(vector).Get(), "1.000000,0.000000,0.000000");

    EXPECT_TRUE(text.Set(&value, eOzmDouble));
    EXPECT_EQ(OzmPropertyString(text).Get(), "2.000000");
    EXPECT_EQ(OzmPropertyDouble1(text).Get(), 2.0);
    EXPECT_EQ(OzmPropertyFloat1(text).Get(), 0.0f);  // text does not convert to float

    // A time refuses numbers on writing but can be read as a double, in seconds. The time below is
    // made of 2 * 141120000 units and reads as 2.0, so one second is 141120000 units.
    EXPECT_FALSE(time.Set(&value, eOzmDouble));
    EXPECT_FALSE(time.Set(four, eOzmDouble4));
    OzmTime seconds(141120000LL * 2);
    EXPECT_TRUE(time.Set(&seconds, eOzmTime));
    EXPECT_EQ(time.GetDouble(), 2.0);
    EXPECT_EQ(OzmPropertyOzmTime(time).Get(), seconds);

    // Text to bool is case sensitive: "TRUE" is accepted by Set but converts to false, and only
    // "true" gives true. The return value alone does not tell whether the text was understood.
    OzmString truth("TRUE");
    EXPECT_TRUE(flag.Set(&truth, eOzmString));
    EXPECT_FALSE(OzmPropertyBool1(flag).Get());
    truth = "true";
    EXPECT_TRUE(flag.Set(&truth, eOzmString));
    EXPECT_TRUE(OzmPropertyBool1(flag).Get());
    EXPECT_EQ(OzmPropertyDouble1(flag).Get(), 1.0);
}

TEST_F(PropertyFixture, InheritedValuesAndOverrides)
{
    OzmProperty declared = OzmProperty::Create(mClassRoot, OzmDoubleDT, "Weight");
    double classValue = 5.0;
    ASSERT_TRUE(declared.Set(&classValue, eOzmDouble));
    OzmProperty weight = OnObject(declared);
    EXPECT_EQ(weight.GetDouble(), 5.0);
    EXPECT_FALSE(weight.Modified());
    EXPECT_TRUE(OzmProperty::HasDefaultValue(weight));
    // Taken while the object has no override. Later checks against this count show that an
    // override adds an entry of its own and that dropping it removes the entry again, not just a
    // flag.
    int entries = weight.GetTable()->GetEntryCount();

    // Writing the value the object already inherits succeeds and changes nothing.
    mOwner->mEvents.clear();
    EXPECT_TRUE(weight.Set(&classValue, eOzmDouble));
    EXPECT_EQ(weight.GetTable()->GetEntryCount(), entries);
    EXPECT_FALSE(weight.Modified());
    // The owner is asked before the comparison with the inherited value is made, but as nothing
    // changed there is no change notice.
    EXPECT_EQ(mOwner->mEvents, std::vector<int>{OzmObject::eBeforeSetValue});

    // A different value overrides; writing the class value again inherits again.
    double own = 7.0;
    mOwner->mEvents.clear();
    EXPECT_TRUE(weight.Set(&own, eOzmDouble));
    EXPECT_EQ(mOwner->mEvents, (std::vector<int>{OzmObject::eBeforeSetValue, OzmObject::eAfterSetValue}));
    EXPECT_EQ(mOwner->mLastProperty, weight);
    EXPECT_TRUE(weight.Modified());
    EXPECT_EQ(weight.GetValueInheritType(), OzmPropertyFlags::eOverride);
    EXPECT_FALSE(OzmProperty::HasDefaultValue(weight));
    EXPECT_EQ(declared.GetDouble(), 5.0);
    // Writing 5.0 over the override 7.0 matches the class value, so the override is dropped and
    // the object follows the class again.
    EXPECT_TRUE(weight.Set(&classValue, eOzmDouble));
    EXPECT_FALSE(weight.Modified());
    EXPECT_EQ(weight.GetTable()->GetEntryCount(), entries);

    // Without the equality check the value is stored even when equal.
    EXPECT_TRUE(weight.Set(&classValue, eOzmDouble, false));
    EXPECT_TRUE(weight.Modified());
    EXPECT_TRUE(weight.SetValueInheritType(OzmPropertyFlags::eInherit));
    EXPECT_FALSE(weight.Modified());
    // Switching to an override by hand starts from the inherited value, so the property still
    // reads 5.0. eDeleted is not a state that can be asked for, and the refused call changes
    // nothing.
    EXPECT_TRUE(weight.SetValueInheritType(OzmPropertyFlags::eOverride));
    EXPECT_EQ(weight.GetValueInheritType(), OzmPropertyFlags::eOverride);
    EXPECT_FALSE(weight.SetValueInheritType(OzmPropertyFlags::eDeleted));
    EXPECT_EQ(weight.GetDouble(), 5.0);

    // The class root has nothing to inherit from.
    EXPECT_FALSE(declared.SetValueInheritType(OzmPropertyFlags::eInherit));
    EXPECT_EQ(declared.GetValueInheritType(), OzmPropertyFlags::eOverride);

    // A class value changed later shows through an inheriting object.
    EXPECT_TRUE(weight.SetValueInheritType(OzmPropertyFlags::eInherit));
    double newClassValue = 6.0;
    EXPECT_TRUE(declared.Set(&newClassValue, eOzmDouble));
    EXPECT_EQ(weight.GetDouble(), 6.0);
}

TEST_F(PropertyFixture, ReadsAndWritesOfNumbersAllocateNothing)
{
    OzmProperty declared = OzmProperty::Create(mClassRoot, OzmDouble3DT, "Translation");
    OzmProperty translation = OnObject(declared);
    // The 2 and 3 stay in place throughout the loop. They keep the value different from the class
    // default of zeros, so even at i = 0 the override is not dropped and made again, which could
    // allocate.
    double value[3] = {1, 2, 3};
    ASSERT_TRUE(translation.Set(value, eOzmDouble3));  // the override is made once
    // Created after the setup so that the allocations for the property and its override are not
    // part of the measured loop.
    OzmCountingHooks hooks;
    for (int i = 0; i < 100; ++i)
    {
        value[0] = i;
        EXPECT_TRUE(translation.Set(value, eOzmDouble3));
        EXPECT_EQ(OzmPropertyDouble3(translation).Get()[0], double(i));
        // Reading a vector as a single double is a conversion, and it must not allocate either.
        // The class value is still zero because the loop writes only to the object.
        EXPECT_TRUE(OzmPropertyDouble1(declared).Get() == 0.0);
    }
    EXPECT_EQ(OzmCountingHooks::Blocks() + OzmCountingHooks::Grows(), 0);
}

TEST_F(PropertyFixture, LookupsByNameAllocateNothing)
{
    OzmProperty declared = OzmProperty::Create(mClassRoot, OzmDouble3DT, "Translation");
    OzmProperty root = OnObject(declared).GetParent();
    // Counted once both handles exist. Pooling the unknown name below would raise the count even
    // though the lookup fails.
    int pooled = OzmSymbolPool::Get()->GetCount();
    OzmCountingHooks hooks;
    for (int i = 0; i < 10; ++i)
    {
        EXPECT_TRUE(root.Find("Translation").IsValid());
        EXPECT_FALSE(root.Find("No Such Property").IsValid());  // an unknown name is not pooled
    }
    EXPECT_EQ(OzmCountingHooks::Blocks() + OzmCountingHooks::Grows(), 0);
    EXPECT_EQ(OzmSymbolPool::Get()->GetCount(), pooled);
}

TEST_F(PropertyFixture, ReferenceClonesAskTheObjectTheyReferTo)
{
    // A reference clone's table is an instance of the table of the object
    // it refers to.
    OzmProperty declared = OzmProperty::Create(mClassRoot, OzmDoubleDT, "Scale");
    // Gives a chain of three tables: the clone's derives from the object's, which derives from the
    // class root. The clone is never flagged as initialised, so it is not asked about its values.
    TestOwner clone("clone");
    clone.RootProperty = OzmProperty(OzmPropertyTable::CreateInstance(mOwner->RootProperty.GetReference()));
    clone.RootProperty.GetTable()->SetOwner(&clone);
    OzmProperty cloneScale(clone.RootProperty.GetTable(), declared.GetId());

    EXPECT_TRUE(OzmProperty::HasDefaultValue(cloneScale));
    double value = 2.0;
    ASSERT_TRUE(OnObject(declared).Set(&value, eOzmDouble));
    EXPECT_EQ(cloneScale.GetDouble(), 2.0);
    // The clone has no value of its own, yet it counts as modified because a table between it and
    // the class overrides the value. An object that inherits straight from the class is not
    // modified.
    EXPECT_EQ(cloneScale.GetValueInheritType(), OzmPropertyFlags::eInherit);
    EXPECT_TRUE(cloneScale.Modified());
    EXPECT_FALSE(OzmProperty::HasDefaultValue(cloneScale));  // the referenced object changed it

    OzmPropertyReference cloneTable = clone.RootProperty.GetReference();
    // Must happen inside the test: the clone is a local that its table refers to as owner, and the
    // object's table that this one derives from is removed in TearDown.
    OzmPropertyTable::RemoveProperty(cloneTable);
}

TEST_F(PropertyFixture, OwnerIsAskedAndCanRefuse)
{
    OzmProperty declared = OzmProperty::Create(mClassRoot, OzmDoubleDT, "Focal");
    OzmProperty focal = OnObject(declared);
    double value = 35.0;

    mOwner->mVetoSet = true;
    EXPECT_FALSE(focal.Set(&value, eOzmDouble));
    // Holds without clearing the log first, so creating the property raised no event. The refusal
    // stops Set before the value is stored, and the read below still gives the default 0.0.
    EXPECT_EQ(mOwner->mEvents, std::vector<int>{OzmObject::eBeforeSetValue});
    EXPECT_EQ(focal.GetDouble(), 0.0);
    mOwner->mVetoSet = false;

    // A refused read leaves the buffer as it was.
    EXPECT_TRUE(focal.Set(&value, eOzmDouble));
    mOwner->mVetoGet = true;
    double read = -1.0;
    EXPECT_FALSE(focal.Get(&read, eOzmDouble));
    EXPECT_EQ(read, -1.0);
    // The typed accessor has no way to report a refusal. It answers with the type's default, 0.0,
    // although 35.0 is stored.
    EXPECT_EQ(OzmPropertyDouble1(focal).Get(), 0.0);
    mOwner->mVetoGet = false;

    // The answer to the change notice is the answer of Set; the value stays.
    mOwner->mAfterSetAnswer = false;
    value = 50.0;
    // A false from Set therefore does not mean that the value is unchanged: a refusal beforehand
    // keeps the old value, while a false answer to the change notice comes after 50.0 is stored.
    EXPECT_FALSE(focal.Set(&value, eOzmDouble));
    EXPECT_EQ(focal.GetDouble(), 50.0);
    mOwner->mAfterSetAnswer = true;

    // Class root tables have no owner to ask, and an object that is not
    // initialised is not asked either.
    mOwner->mEvents.clear();
    EXPECT_TRUE(declared.Set(&value, eOzmDouble));
    EXPECT_EQ(declared.GetDouble(), 50.0);
    mOwner->SetObjectFlags(OzmObject::eInitialized, false);
    // The veto is switched on, yet the write goes through: without the initialised flag
    // OnPropertyEvent is not called at all, as the empty log shows.
    mOwner->mVetoSet = true;
    value = 1.0;
    EXPECT_TRUE(focal.Set(&value, eOzmDouble));
    EXPECT_TRUE(mOwner->mEvents.empty());

    // A reference read tells the owner but is not refused by it.
    mOwner->SetObjectFlags(OzmObject::eInitialized, true);
    mOwner->mVetoGet = true;
    OzmProperty link = OzmProperty::Create(mOwner, OzmReferenceObjectDT, "Link");
    mOwner->mEvents.clear();
    EXPECT_EQ(OzmPropertyOzmReference(link).Get().mObject, nullptr);
    EXPECT_EQ(mOwner->mEvents, std::vector<int>{OzmObject::eBeforeGetValue});
}

TEST_F(PropertyFixture, LimitsAreKeptInThePropertysType)
{
    OzmProperty count = OzmProperty::Create(mClassRoot, OzmIntDT, "Count");
    OzmProperty name = OzmProperty::Create(mClassRoot, OzmStringDT, "Name");
    OzmProperty color = OzmProperty::Create(mClassRoot, OzmColor4DT, "Color");

    EXPECT_FALSE(count.HasMinLimit());
    EXPECT_EQ(count.GetMinLimit(), 0.0);
    // The limit is converted to the property's int type by dropping the fraction, towards zero:
    // -2.7 becomes -2, not -3. In the same way 1.5 and 10.9 become 1 and 10.
    EXPECT_TRUE(count.SetMinLimit(-2.7));
    EXPECT_TRUE(count.HasMinLimit());
    EXPECT_FALSE(count.HasMaxLimit());
    EXPECT_EQ(count.GetMinLimit(), -2.0);
    EXPECT_TRUE(count.SetLimits(1.5, 10.9));
    EXPECT_EQ(count.GetMinLimit(), 1.0);
    EXPECT_EQ(count.GetMaxLimit(), 10.0);

    // Limits describe the property; writes are not clamped.
    OzmProperty onObject = OnObject(count);
    EXPECT_EQ(onObject.GetMaxLimit(), 10.0);  // the definition is shared
    int big = 50;
    EXPECT_TRUE(onObject.Set(&big, eOzmInt));
    EXPECT_EQ(OzmPropertyInteger1(onObject).Get(), 50);

    // Types that cannot hold a limit refuse it and stay without one. This applies to strings and
    // also to colours, although those are made of numbers.
    EXPECT_FALSE(name.SupportSetLimitAsDouble());
    EXPECT_FALSE(name.SetMinLimit(1.0));
    EXPECT_FALSE(name.HasMinLimit());
    EXPECT_FALSE(color.SetLimits(0.0, 1.0));
    EXPECT_FALSE(OzmProperty().SetMinLimit(1.0));
}

TEST_F(PropertyFixture, EnumerationTexts)
{
    OzmProperty mode = OzmProperty::Create(mClassRoot, OzmEnumDT, "Mode");
    OzmProperty list = OzmProperty::Create(mClassRoot, OzmStringListDT, "List");
    OzmProperty number = OzmProperty::Create(mClassRoot, OzmDoubleDT, "Number");

    EXPECT_EQ(mode.AddEnumValue("Off"), 0);
    EXPECT_EQ(mode.AddEnumValue("On"), 1);
    EXPECT_EQ(mode.AddEnumValue("On"), -1);  // texts are unique in an enumeration
    EXPECT_EQ(mode.AddEnumValue(nullptr), -1);
    // Inserting moves later texts up, so Off, On becomes Off, Auto, On. A text already present or
    // an index out of range is ignored without notice, since these calls return nothing. Replacing
    // index 2 then gives Off, Auto, Always.
    mode.InsertEnumValue(1, "Auto");
    mode.InsertEnumValue(0, "Off");  // present: nothing changes
    mode.InsertEnumValue(-1, "Never");
    mode.SetEnumValue(2, "Off");  // present: nothing changes
    mode.SetEnumValue(2, "Always");
    mode.SetEnumValue(9, "Ignored");
    ASSERT_EQ(mode.GetEnumCount(), 3);
    EXPECT_STREQ(mode.GetEnumValue(0), "Off");
    EXPECT_STREQ(mode.GetEnumValue(1), "Auto");
    EXPECT_STREQ(mode.GetEnumValue(2), "Always");
    EXPECT_EQ(mode.GetEnumValue(3), nullptr);
    EXPECT_EQ(mode.GetEnumValue(-1), nullptr);
    mode.RemoveEnumValue(7);
    // Off, Auto, Always becomes Off, Always. Later texts move down, so a stored index may stand
    // for another text afterwards.
    mode.RemoveEnumValue(1);
    EXPECT_EQ(mode.GetEnumCount(), 2);
    EXPECT_STREQ(mode.GetEnumValue(1), "Always");

    // The texts belong to the definition, shared with every object.
    OzmProperty objectMode = OnObject(mode);
    EXPECT_EQ(objectMode.AddEnumValue("Extra"), 2);
    EXPECT_EQ(mode.GetEnumCount(), 3);

    EXPECT_EQ(list.AddEnumValue("a"), 0);
    EXPECT_EQ(list.AddEnumValue("a"), 1);  // a string list may repeat

    // A double has no list of texts, so adding fails with -1 and the count stays 0.
    EXPECT_EQ(number.AddEnumValue("x"), -1);
    EXPECT_EQ(number.GetEnumCount(), 0);
    EXPECT_EQ(number.GetEnumValue(0), nullptr);
    // An invalid handle answers with an empty text, whereas a valid one answers null when there is
    // no such index. Callers that test only for null miss the first case.
    EXPECT_STREQ(OzmProperty().GetEnumValue(0), "");
    EXPECT_EQ(OzmProperty().AddEnumValue("x"), -1);

    // Enumeration values are read as ints.
    int index = 1;
    EXPECT_TRUE(objectMode.Set(&index, eOzmInt));
    EXPECT_EQ(OzmPropertyEnum(objectMode).Get(), 1);
    // The typed enumeration accessor turns the same stored int into its enumerator: index 1 reads
    // as eEulerXZY, whatever the texts of this property say.
    EXPECT_EQ(OzmPropertyEOzmRotationOrder(objectMode).Get(), eEulerXZY);
}

TEST_F(PropertyFixture, FlagsInheritAndOverride)
{
    OzmProperty declared = OzmProperty::Create(mClassRoot, OzmDoubleDT, "Visible");
    ASSERT_TRUE(declared.ModifyFlag(OzmPropertyFlags::eHidden, true));
    OzmProperty visible = OnObject(declared);

    // Flags pass from class to object in the same way as values, and each flag has its own inherit
    // state. On the class root, which has nothing above it, a flag that was set reports as an
    // override.
    EXPECT_TRUE(visible.GetFlag(OzmPropertyFlags::eHidden));
    EXPECT_FALSE(visible.GetFlag(OzmPropertyFlags::eAnimatable));
    EXPECT_EQ(visible.GetFlagInheritType(OzmPropertyFlags::eHidden), OzmPropertyFlags::eInherit);
    EXPECT_EQ(declared.GetFlagInheritType(OzmPropertyFlags::eHidden), OzmPropertyFlags::eOverride);
    EXPECT_FALSE(visible.ModifiedFlag(OzmPropertyFlags::eHidden));

    EXPECT_TRUE(visible.ModifyFlag(OzmPropertyFlags::eHidden, true));  // already so: no override
    EXPECT_EQ(visible.GetFlagInheritType(OzmPropertyFlags::eHidden), OzmPropertyFlags::eInherit);
    EXPECT_TRUE(visible.ModifyFlag(OzmPropertyFlags::eHidden, false));
    EXPECT_FALSE(visible.GetFlag(OzmPropertyFlags::eHidden));
    EXPECT_TRUE(declared.GetFlag(OzmPropertyFlags::eHidden));
    EXPECT_TRUE(visible.ModifiedFlag(OzmPropertyFlags::eHidden));
    // Drops the object's false, so the class's true shows again.
    EXPECT_TRUE(visible.SetFlagInheritType(OzmPropertyFlags::eHidden, OzmPropertyFlags::eInherit));
    EXPECT_TRUE(visible.GetFlag(OzmPropertyFlags::eHidden));
    EXPECT_FALSE(OzmProperty().ModifyFlag(OzmPropertyFlags::eHidden, true));
    EXPECT_FALSE(OzmProperty().GetFlag(OzmPropertyFlags::eHidden));
}

TEST_F(PropertyFixture, DestroyRemovesOnlyWhatTheTableDeclares)
{
    OzmProperty declared = OzmProperty::Create(mClassRoot, OzmDoubleDT, "Shared");
    OzmProperty inherited = OnObject(declared);
    double value = 3.0;
    ASSERT_TRUE(inherited.Set(&value, eOzmDouble));  // an override does not make it the object's own

    // Destroy makes the handle it is called on invalid when it succeeds, so the attempt is made on
    // a copy and "inherited" stays usable. A refusal leaves the handle valid, as checked next.
    OzmProperty handle = inherited;
    EXPECT_FALSE(handle.Destroy());
    EXPECT_TRUE(handle.IsValid());
    EXPECT_EQ(mOwner->RootProperty.Find("Shared"), inherited);
    EXPECT_FALSE(handle.DestroyRecursively());
    EXPECT_TRUE(mClassRoot.Find("Shared").IsValid());

    // The object's own properties go, children first when asked.
    OzmProperty group = OzmProperty::Create(mOwner, OzmCompoundDT, "Group");
    OzmProperty child = OzmProperty::Create(group, OzmIntDT, "Child");
    OzmProperty::Create(child, OzmIntDT, "Grandchild");
    OzmProperty::Create(group, OzmIntDT, "Second");
    // Removes Child with its Grandchild as well as Second, but leaves the group itself, which is
    // then destroyed on its own handle.
    EXPECT_TRUE(group.DestroyChildren());
    EXPECT_FALSE(group.GetChild().IsValid());
    EXPECT_TRUE(group.DestroyRecursively());
    EXPECT_FALSE(group.IsValid());
    EXPECT_FALSE(mOwner->RootProperty.Find("Group").IsValid());

    OzmProperty single = OzmProperty::Create(mOwner, OzmIntDT, "Single");
    EXPECT_TRUE(single.Destroy());
    EXPECT_FALSE(single.IsValid());
    EXPECT_FALSE(single.Destroy());

    // Children the object added below an inherited property can go; the
    // inherited ones stay.
    OzmProperty objectChild = OzmProperty::Create(inherited, OzmIntDT, "ObjectChild");
    OzmProperty::Create(declared, OzmIntDT, "ClassChild");
    // False means that not every child could go, not that nothing was done: ObjectChild is removed
    // and ClassChild stays.
    EXPECT_FALSE(inherited.DestroyChildren());
    EXPECT_FALSE(inherited.Find("ObjectChild").IsValid());
    EXPECT_TRUE(inherited.Find("ClassChild").IsValid());
    (void)objectChild;

    // On the class root the property goes for every object of the class.
    EXPECT_TRUE(declared.DestroyRecursively());
    EXPECT_FALSE(mOwner->RootProperty.Find("Shared").IsValid());
}

TEST_F(PropertyFixture, CompareAndCopyValues)
{
    OzmProperty a = OzmProperty::Create(mOwner, OzmDoubleDT, "a");
    OzmProperty b = OzmProperty::Create(mOwner, OzmIntDT, "b");
    OzmProperty e = OzmProperty::Create(mOwner, OzmEnumDT, "e");
    double value = 2.0;
    int two = 2;
    ASSERT_TRUE(a.Set(&value, eOzmDouble));
    ASSERT_TRUE(b.Set(&two, eOzmInt));
    EXPECT_TRUE(a.CompareValue(b));  // the other is read converted
    value = 2.5;
    ASSERT_TRUE(a.Set(&value, eOzmDouble));
    EXPECT_FALSE(a.CompareValue(b));
    // The comparison is made in the type of the property it is called on, so it is not symmetric.
    // From a it is 2.5 against 2.0 and fails; from b it is 2 against 2.5 cut to 2 and succeeds.
    EXPECT_TRUE(b.CompareValue(a));  // 2.5 read as int is 2

    // NaN is not equal to itself, so a faithful copy compares as different, and so does a property
    // compared with itself. An unequal result after CopyValue is no proof that the copy failed.
    double nan = std::nan("");
    ASSERT_TRUE(a.Set(&nan, eOzmDouble));
    OzmProperty c = OzmProperty::Create(mOwner, OzmDoubleDT, "c");
    ASSERT_TRUE(c.CopyValue(a));
    EXPECT_FALSE(a.CompareValue(c));
    EXPECT_FALSE(a.CompareValue(a));

    // CopyValue needs the same value type on both sides and does not convert, unlike Set, which
    // accepts an int for an enumeration a few lines below.
    EXPECT_FALSE(e.CopyValue(b));  // int and enum are different value types
    OzmProperty e2 = OzmProperty::Create(mOwner, OzmEnumDT, "e2");
    ASSERT_TRUE(e.Set(&two, eOzmInt));
    EXPECT_TRUE(e2.CopyValue(e));
    EXPECT_TRUE(e2.CompareValue(e));

    OzmProperty text = OzmProperty::Create(mOwner, OzmStringDT, "text");
    OzmProperty copy = OzmProperty::Create(mOwner, OzmStringDT, "copy");
    OzmString hello("hello");
    ASSERT_TRUE(text.Set(&hello, eOzmString));
    EXPECT_TRUE(copy.CopyValue(text));
    EXPECT_EQ(OzmPropertyString(copy).Get(), "hello");
    OzmProperty reference = OzmProperty::Create(mOwner, OzmReferenceDT, "ref");
    EXPECT_FALSE(reference.CompareValue(reference));
    EXPECT_FALSE(OzmProperty().CompareValue(a));
}

TEST_F(PropertyFixture, CreateFromCopiesTheDefinition)
{
    // The source lives in a table of another class.
    OzmPropertyReference otherClass = OzmPropertyTable::CreateTypeTable("OtherClass", eOzmUndefined);
    OzmProperty source = OzmProperty::Create(OzmProperty(otherClass), OzmEnumDT, "Source", "Source label");
    source.SetLimits(1.0, 3.0);
    source.AddEnumValue("x");
    source.AddEnumValue("y");
    source.ModifyFlag(OzmPropertyFlags::eAnimatable, true);
    source.ModifyFlag(OzmPropertyFlags::eUIHidden, true);
    int one = 1;
    // Gives the source a value other than the default, so that the 0 read from the copy shows that
    // only the definition was taken over.
    source.Set(&one, eOzmInt);

    OzmProperty copy = OzmProperty::CreateFrom(mOwner, source);
    ASSERT_TRUE(copy.IsValid());
    EXPECT_EQ(copy.GetName(), "Source");
    EXPECT_EQ(copy.GetLabel(false), "Source label");
    EXPECT_EQ(copy.GetPropertyDataType(), OzmEnumDT);
    EXPECT_EQ(copy.GetMaxLimit(), 3.0);
    EXPECT_EQ(copy.GetEnumCount(), 2);
    EXPECT_TRUE(copy.GetFlag(OzmPropertyFlags::eAnimatable));
    EXPECT_FALSE(copy.GetFlag(OzmPropertyFlags::eUIHidden));  // not among the copied flags
    EXPECT_EQ(OzmPropertyEnum(copy).Get(), 0);                // the value is not copied
    // By default an existing child of that name is returned instead of a new one. Passing false
    // adds another property with the same name.
    EXPECT_EQ(OzmProperty::CreateFrom(mOwner, source), copy);
    EXPECT_NE(OzmProperty::CreateFrom(mOwner, source, false), copy);
    EXPECT_FALSE(OzmProperty::CreateFrom(static_cast<OzmObject*>(nullptr), source).IsValid());
    OzmPropertyTable::RemoveProperty(otherClass);
}

TEST_F(PropertyFixture, CompoundDataTypesBringTheirChildren)
{
    // Properties of a data type's own table: its children are instantiated
    // with every property made of that type.
    OzmDataType compound = OzmDataType::Create("MyCompound", eOzmUndefined);
    // Id 0 is the root of a table, so this handle lets children be added to the data type itself.
    // They have to be there before a property of the type is made below.
    OzmProperty typeRoot(compound.GetTypeTable(), 0);
    EXPECT_EQ(typeRoot.GetName(), "MyCompound");
    EXPECT_EQ(typeRoot.GetOzmObject(), nullptr);
    OzmProperty x = OzmProperty::Create(typeRoot, OzmDoubleDT, "x");
    double half = 0.5;
    ASSERT_TRUE(x.Set(&half, eOzmDouble));
    OzmProperty::Create(typeRoot, OzmStringDT, "label");

    OzmProperty made = OzmProperty::Create(mOwner, compound, "Made");
    EXPECT_EQ(made.GetPropertyDataType(), compound);
    OzmProperty madeX = made.Find("x");
    ASSERT_TRUE(madeX.IsValid());
    // The 0.5 was set in the type's table and serves as the default of the new property's child.
    EXPECT_EQ(madeX.GetDouble(), 0.5);
    EXPECT_EQ(made.FindHierarchical("label").GetPropertyDataType(), OzmStringDT);
    EXPECT_EQ(madeX.GetHierarchicalName(), "Made|x");
    // The property made from the type is destroyed before the type, whose table supplied its
    // children.
    EXPECT_TRUE(made.DestroyRecursively());
    compound.Destroy();
}

// Uses no fixture, so no manager is created for it here. Each query on an invalid handle must give
// an empty answer: false, zero, null, an empty text or another invalid handle.
TEST(OzmProperty, InvalidHandleAnswersEmpty)
{
    OzmProperty p;
    EXPECT_FALSE(p.IsValid());
    EXPECT_FALSE(p.IsRoot());
    EXPECT_EQ(p.GetName(), "");
    EXPECT_EQ(p.GetHierarchicalName(), "");
    EXPECT_EQ(p.GetLabel(), "");
    EXPECT_FALSE(p.GetPropertyDataType().Valid());
    EXPECT_FALSE(p.Find("x").IsValid());
    EXPECT_FALSE(p.GetParent().IsValid());
    EXPECT_FALSE(p.GetChild().IsValid());
    double d = 1.0;
    EXPECT_FALSE(p.Get(&d, eOzmDouble));
    EXPECT_FALSE(p.Set(&d, eOzmDouble));
    EXPECT_EQ(p.GetUserTag(), 0);
    EXPECT_EQ(p.GetUserDataPtr(), nullptr);
    EXPECT_FALSE(p.Modified());
    // True although there is no property, so this call cannot be used to tell whether a handle is
    // valid.
    EXPECT_TRUE(OzmProperty::HasDefaultValue(p));
    EXPECT_EQ(OzmPropertyDouble1().Get(), 0.0);
    EXPECT_EQ(OzmPropertyString().Get(), "");
    EXPECT_EQ(OzmPropertyOzmTime().Get(), OzmTime());
    // Two invalid handles are equal and neither sorts before the other, as ordered containers
    // require of equal keys.
    EXPECT_TRUE(OzmProperty() == p);
    EXPECT_FALSE(OzmProperty() < p);
}
