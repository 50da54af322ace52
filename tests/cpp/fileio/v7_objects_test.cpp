// The version-7 object layer through the native codec: property records of
// every value type with their flags, limits and enumerations; templates and
// the values they let a record leave out; the order and counts of what a
// write collects; connections; ids; and records a file must not be trusted
// with.

#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "cpp/fileio/ozm_io_test_util.h"
#include "fileio/native/codec/ozm_io.h"
#include "fileio/native/records/object_collection.h"
#include "fileio/native/records/object_type_table.h"
#include "fileio/native/records/property_record.h"
#include "fileio/native/records/property_template.h"
#include "fileio/native/v7/reader_ozm7_impl.h"
#include "fileio/native/v7/writer_ozm7_impl.h"
#include "fileio/statistics.h"
#include "geometry/surface_material.h"
#include "geometry/video.h"
#include "objects/collection.h"
#include "objects/display_layer.h"
#include "objects/document.h"
#include "objects/document_info.h"
#include "objects/half_float.h"
#include "objects/manager.h"
#include "objects/simple_objects.h"
#include "objects/user_notification.h"
#include "scenegraph/node.h"
#include "scenegraph/scene.h"
#include "support/param_names.h"

using namespace ozmio_test;

namespace {
// The encoding a test file is written in. WriteFile turns it into the codec's binary switch;
// reading needs no counterpart, since Opened is given just the bytes.
enum class Form
{
    eBinary,
    eAscii
};

// gtest appends this text to the test's name, as in
// Forms/V7Templates.DefaultsAreLeftOutUnlessChangedLockedOrFlagged/Binary, so each value must give
// a different name made of letters and digits.
std::string FormName(const ::testing::TestParamInfo<Form>& info)
{
    return info.param == Form::eBinary ? "Binary" : "Ascii";
}

// A scene in a manager of its own, destroyed with everything in it.
struct World
{
    World() : manager(OzmManager::Create()), scene(OzmScene::Create(manager, "Scene")) {}
    // Destroying the manager takes the scene and the test's objects with it, so pointers got from
    // a World are dead once it leaves scope. This is also why copying is deleted: two copies would
    // destroy the same manager twice.
    ~World() { manager->Destroy(); }
    World(const World&) = delete;
    World& operator=(const World&) = delete;

    // Without a container the object becomes a member of the scene. Tests that need an object
    // outside the scene call the manager directly instead.
    OzmObject* Make(const OzmClassId& classId, const char* name, OzmObject* container = nullptr)
    {
        return manager->CreateNewObjectFromClassId(classId, name, container ? container : scene);
    }
    OzmNode* Node(const char* name, OzmNode* parent = nullptr)
    {
        // The node is created in the scene first and then hung into the hierarchy. Without a
        // parent it goes under the root node, so a node made here is never left loose.
        OzmNode* node = OzmNode::Create(scene, name);
        (parent ? parent : scene->GetRootNode())->AddChild(node);
        return node;
    }

    // Must stay declared before scene: members are initialised in this order, and the scene is
    // created from the manager.
    OzmManager* manager;
    OzmScene* scene;
};

// Writes a file around what body writes; empty when the codec refuses it.
std::string WriteFile(Form form, const std::function<void(OzmIO&)>& body)
{
    // The status and the stream are declared outside the inner block so that they outlive the
    // codec, which uses both. The bytes are taken after the codec has closed its project and been
    // destroyed.
    OzmStatus status;
    MemoryStream stream;
    {
        OzmIO io(OzmIO::BinaryLarge, status);
        // The mode and the file version are settled before the project is created, as the header
        // is written from them.
        io.SetVersion7Mode(true);
        OzmIOFileHeaderInfo info;
        info.mFileVersion = 7700;
        // A refusal marks the test as failed but does not stop it, and body is not run. Callers
        // that go on to read the bytes should therefore first assert that the result is not empty.
        if (!io.CreateProjectOnStream(&stream, nullptr, nullptr, form == Form::eBinary, false, &info))
        {
            ADD_FAILURE() << status.GetErrorString();
            return std::string();
        }
        body(io);
        io.CloseProject();
    }
    // An error raised while body writes fails the test here, yet the bytes are still returned.
    EXPECT_FALSE(status.Error()) << status.GetErrorString();
    return stream.data;
}

// Writes the definitions, objects and connections of the world's scene.
std::string WriteScene(World& world, Form form)
{
    return WriteFile(form, [&](OzmIO& io) {
        OzmStatus status;
        // One writer does all the steps because the object ids are a counter it keeps from Begin
        // on. The connections have to name the same ids that the object records were written with,
        // and a second writer would count afresh.
        OzmWriterOzm7Impl writer(io, *world.manager, status);
        writer.Begin(world.scene);
        writer.WriteDefinitions(world.scene);
        writer.WriteObjects(world.scene);
        writer.WriteConnections(world.scene);
        EXPECT_FALSE(status.Error()) << status.GetErrorString();
    });
}

// A file opened for reading, with a reader over it.
struct Opened
{
    // The reader is made even when opening fails; ok keeps the outcome, and ReadAll asserts it.
    // The World passed in has to be declared before this object, so that its manager still lives
    // when the reader is destroyed. With selectMainSection false the caller selects a section
    // itself before reading objects.
    Opened(const std::string& bytes, World& into, bool selectMainSection = true)
        : stream(bytes), io(OzmIO::BinaryLarge, status)
    {
        io.SetVersion7Mode(true);
        ok = io.OpenProjectOnStream(&stream, nullptr, nullptr, false, selectMainSection);
        reader = new OzmReaderOzm7Impl(io, *into.manager, status);
        reader->Begin(into.scene);
    }
    // The destructor's body runs before the members go, so the reader is deleted while the codec
    // and the status it refers to still exist.
    ~Opened() { delete reader; }
    Opened(const Opened&) = delete;
    Opened& operator=(const Opened&) = delete;

    // Definitions, objects and connections into the scene.
    void ReadAll(World& into)
    {
        // A fatal assertion returns from this method alone, so the calling test carries on and
        // needs its own check on what was read. The steps build on one another: definitions supply
        // the templates that fill the objects, and connections look up the ids of objects already
        // read. Some of the hand-made files hold no "Connections" field, and reading them must
        // still give true.
        ASSERT_TRUE(ok);
        EXPECT_TRUE(reader->ReadDefinitions());
        EXPECT_TRUE(reader->ReadObjects(into.scene));
        EXPECT_TRUE(reader->ReadConnections(into.scene));
    }

    // Declared before the codec, which is built with a reference to the status, and opened on the
    // stream. Moving io above either of them would hand it something not yet constructed, and
    // would reverse the order in which they are destroyed.
    OzmStatus status;
    MemoryStream stream;
    OzmIO io;
    OzmReaderOzm7Impl* reader = nullptr;
    bool ok = false;
};

// Looks up by name alone and gives null when nothing matches. Several tests cast the result
// without checking its class, so names within one scene should be distinct.
OzmObject* FindMember(OzmObject* document, const char* name)
{
    return document->FindSrcObject(name);
}

// Puts one space between parts and gives an empty text for an empty list. Expected orders can thus
// be written as one string, such as "A C B", and a failure shows the whole order at once.
std::string Join(const std::vector<std::string>& parts)
{
    std::string text;
    for (const std::string& part : parts) text += (text.empty() ? "" : " ") + part;
    return text;
}

// ---- Property records of every value type ----------------------------------------

struct UserProperty
{
    // One property of the sample object. The type chooses both the data type and the value that
    // SetSampleValue gives it; where limits is set, the range is -7 to 250 whatever the type.
    EOzmType type;
    const char* name;
    int flags;  // beyond eUserDefined
    bool limits;
};

// Short name that keeps the table below readable; many of its rows combine it with other flags.
constexpr int A = OzmPropertyFlags::eAnimatable;

// Each row has a name of its own, since the round trip finds the properties by name. The rows mix
// plain flags with flags for single members, such as the two locked members of Double4. "UShort"
// is also referred to by name in the round trip, which expects limits for it that are not set
// here, so renaming it or changing its flags means changing that test too.
const UserProperty kUserProperties[] = {
    {eOzmChar, "Char", A, true},
    {eOzmUChar, "UChar", 0, false},
    {eOzmShort, "Short", A, true},
    {eOzmUShort, "UShort", A, false},
    {eOzmUInt, "UInt", A, true},
    {eOzmLongLong, "LongLong", A, true},
    {eOzmULongLong, "ULongLong", A, true},
    {eOzmHalfFloat, "HalfFloat", A, true},
    {eOzmBool, "Bool", A, false},
    {eOzmInt, "IntNotAnimatable", 0, true},
    {eOzmFloat, "Float", A, false},
    {eOzmDouble, "Double", A | OzmPropertyFlags::eAnimated, true},
    {eOzmDouble2, "Double2", OzmPropertyFlags::eMutedAll, false},
    {eOzmDouble3, "Double3", A | OzmPropertyFlags::eAnimated, false},
    {eOzmDouble4, "Double4", OzmPropertyFlags::eLockedMember0 | OzmPropertyFlags::eLockedMember1, false},
    {eOzmDouble4x4, "Double4x4", 0, false},
    {eOzmEnum, "Enum", A, false},
    {eOzmString, "String", OzmPropertyFlags::eHidden, false},
    {eOzmTime, "Time", 0, false},
    {eOzmReference, "Reference", 0, false},
    {eOzmBlob, "Blob", 0, false},
    {eOzmDistance, "Distance", 0, false},
    {eOzmDateTime, "DateTime", 0, false},
};

// Gives the property a value that a wrong conversion would alter. The unsigned samples lie above
// the signed range of the same width: 200 is over 127, 60000 over 32767, and 4000000000 over
// 2147483647. A type without a case, such as the reference, keeps the value it was created with.
void SetSampleValue(OzmProperty& property, EOzmType type)
{
    switch (type)
    {
    case eOzmChar:
    {
        OzmChar v = -5;
        property.Set(&v, type);
        break;
    }
    case eOzmUChar:
    {
        OzmUChar v = 200;
        property.Set(&v, type);
        break;
    }
    case eOzmShort:
    {
        OzmShort v = -1234;
        property.Set(&v, type);
        break;
    }
    case eOzmUShort:
    {
        OzmUShort v = 60000;
        property.Set(&v, type);
        break;
    }
    case eOzmUInt:
    {
        OzmUInt v = 4000000000u;
        property.Set(&v, type);
        break;
    }
    case eOzmLongLong:
    {
        // Needs more than 32 bits, so a value cut down to an int on the way would not compare
        // equal.
        OzmLongLong v = -5000000000000LL;
        property.Set(&v, type);
        break;
    }
    case eOzmULongLong:
    {
        OzmULongLong v = 18000000000000000000ULL;
        property.Set(&v, type);
        break;
    }
    case eOzmHalfFloat:
    {
        // 1.5 can be held exactly as a half float, as can 2.5 and 3.25 in the float and double
        // cases, so rounding plays no part in the comparison.
        OzmHalfFloat v(1.5f);
        property.Set(&v, type);
        break;
    }
    case eOzmBool:
    {
        OzmBool v = true;
        property.Set(&v, type);
        break;
    }
    case eOzmInt:
    {
        int v = -42;
        property.Set(&v, type);
        break;
    }
    case eOzmFloat:
    {
        float v = 2.5f;
        property.Set(&v, type);
        break;
    }
    case eOzmDouble:
    {
        double v = 3.25;
        property.Set(&v, type);
        break;
    }
    case eOzmDouble2:
    {
        OzmDouble2 v(1.0, -2.0);
        property.Set(&v, type);
        break;
    }
    case eOzmDouble3:
    {
        OzmDouble3 v(1.0, 2.0, 3.0);
        property.Set(&v, type);
        break;
    }
    case eOzmDouble4:
    {
        OzmDouble4 v(4.0, 3.0, 2.0, 1.0);
        property.Set(&v, type);
        break;
    }
    case eOzmDouble4x4:
    {
        OzmDouble4x4 v;
        // Entry i is 0.5 * i - 3, running from -3 to 4.5. No two entries are equal, so a shifted
        // or transposed matrix does not compare equal to the original.
        for (int i = 0; i < 16; ++i) v.Buffer()[i] = 0.5 * i - 3.0;
        property.Set(&v, type);
        break;
    }
    case eOzmEnum:
    {
        // The names are added before the value, which is an index into them: 2 stands for "Auto".
        // The round trip compares the names as well as the index.
        property.AddEnumValue("Off");
        property.AddEnumValue("On");
        property.AddEnumValue("Auto");
        int v = 2;
        property.Set(&v, type);
        break;
    }
    case eOzmString:
    {
        // Holds "|", which separates the levels of a property path, and "::", which separates type
        // and name in a record. Neither may be treated as a separator inside a value.
        OzmString v("a|b~c::d");
        property.Set(&v, type);
        break;
    }
    case eOzmTime:
    {
        OzmTime v(123456789012LL);
        property.Set(&v, type);
        break;
    }
    case eOzmBlob:
    {
        std::string bytes(2000, '\0');
        // Steps of 7 modulo 256 pass through every byte value, starting 1, 8, 15. Zero is among
        // them, at index 73 (73 * 7 + 1 = 512), so code that treats the data as text ending at a
        // zero would lose the rest of the 2000 bytes.
        for (size_t i = 0; i < bytes.size(); ++i) bytes[i] = char(i * 7 + 1);
        OzmBlob v;
        v.Assign(bytes.data(), int(bytes.size()));
        property.Set(&v, type);
        break;
    }
    case eOzmDistance:
    {
        OzmDistance v(12.5f, "m");
        property.Set(&v, type);
        break;
    }
    case eOzmDateTime:
    {
        OzmDateTime v(14, 12, 2026, 13, 5, 59, 250);
        property.Set(&v, type);
        break;
    }
    default:
        break;
    }
}

// Builds one object that carries a property for each row of the table. The round trip reads it
// back, and the test that saves twice uses it to have many value types in one record.
OzmObject* MakeUserPropertyObject(World& world)
{
    OzmObject* object = world.Make(OzmObjectMetaData::ClassId, "Holder");
    for (const UserProperty& wanted : kUserProperties)
    {
        OzmProperty property = OzmProperty::Create(object, OzmGetDataTypeFromEnum(wanted.type), wanted.name);
        EXPECT_TRUE(property.IsValid()) << wanted.name;
        property.ModifyFlag(OzmPropertyFlags::eUserDefined, true);
        // Flags are set one bit at a time, since ModifyFlag is given a single flag here. A row
        // with A | eAnimated leads to two calls.
        for (int bit = 0; bit < OzmPropertyFlags::eFlagCount; ++bit)
            if (wanted.flags & (1 << bit)) property.ModifyFlag(OzmPropertyFlags::EFlags(1 << bit), true);
        SetSampleValue(property, wanted.type);
        // Limits come after the value, and several samples lie outside them: -1234 is below -7 and
        // 4000000000 above 250. The round trip compares against the state the source property has
        // after this call.
        if (wanted.limits) property.SetLimits(-7.0, 250.0);
    }
    return object;
}

// With eImported masked out, a written and a read property that differ in that flag alone still
// count as equal.
constexpr int kComparedFlags = OzmPropertyFlags::eAllFlags & ~OzmPropertyFlags::eImported;

// Rebuilds the flags as one number by asking for each bit in turn, so that two properties can be
// compared with a single check. Flags at bits 1 and 3 give 2 | 8 = 10. Flags outside
// kComparedFlags are dropped at the end.
int FlagWord(const OzmProperty& property)
{
    int word = 0;
    for (int bit = 0; bit < OzmPropertyFlags::eFlagCount; ++bit)
        if (property.GetFlag(OzmPropertyFlags::EFlags(1 << bit))) word |= 1 << bit;
    return word & kComparedFlags;
}

class V7PropertyRoundTrip : public ::testing::TestWithParam<Form>
{};

// Writes the sample object, reads the file into a second manager and compares property by property
// with the original, which is still alive. The two worlds share no objects, so what is found in
// the target came through the file.
TEST_P(V7PropertyRoundTrip, UserPropertiesOfEveryTypeComeBackEqual)
{
    World source;
    OzmObject* original = MakeUserPropertyObject(source);
    std::string file = WriteScene(source, GetParam());
    ASSERT_FALSE(file.empty());

    World target;
    Opened opened(file, target);
    opened.ReadAll(target);
    EXPECT_FALSE(opened.status.Error()) << opened.status.GetErrorString();
    OzmObject* read = FindMember(target.scene, "Holder");
    ASSERT_NE(read, nullptr);
    EXPECT_TRUE(read->Is(OzmObjectMetaData::ClassId));

    for (const UserProperty& wanted : kUserProperties)
    {
        SCOPED_TRACE(wanted.name);
        OzmProperty was = original->FindProperty(wanted.name);
        OzmProperty now = read->FindProperty(wanted.name);
        // Stops the test here, because the checks below would otherwise run on a property that
        // does not exist.
        ASSERT_TRUE(now.IsValid());
        EXPECT_EQ(now.GetPropertyDataType(), was.GetPropertyDataType());
        EXPECT_EQ(FlagWord(now), FlagWord(was));
        // SetSampleValue gives the reference property no value, so its type, flags and limits are
        // compared but not its value.
        if (wanted.type != eOzmReference)
        {
            EXPECT_TRUE(now.CompareValue(was));
        }
        // An animatable user property without limits is written with its
        // value as both limits.
        const bool valueAsLimits = std::string(wanted.name) == "UShort";
        // Just "UShort" is expected to gain limits, both equal to its sample value of 60000. The
        // other rows that are animatable without limits (Bool, Float, Double3 and Enum) are
        // expected back without any, so the test picks the case by name and not by flags.
        EXPECT_EQ(now.HasMinLimit(), was.HasMinLimit() || valueAsLimits);
        EXPECT_EQ(now.HasMaxLimit(), was.HasMaxLimit() || valueAsLimits);
        EXPECT_EQ(now.GetMinLimit(), valueAsLimits ? 60000.0 : was.GetMinLimit());
        EXPECT_EQ(now.GetMaxLimit(), valueAsLimits ? 60000.0 : was.GetMaxLimit());
        ASSERT_EQ(now.GetEnumCount(), was.GetEnumCount());
        for (int i = 0; i < was.GetEnumCount(); ++i) EXPECT_STREQ(now.GetEnumValue(i), was.GetEnumValue(i));
    }
    // Compares the bytes directly as well, so the blob check does not rest on CompareValue alone.
    EXPECT_EQ(read->FindProperty("Blob").GetBlob(), original->FindProperty("Blob").GetBlob());
    // The written property itself is left without limits; a non-animatable
    // one gets none in the file either.
    OzmProperty unlimited = original->FindProperty("UShort");
    EXPECT_FALSE(unlimited.HasMinLimit());
    EXPECT_FALSE(unlimited.HasMaxLimit());
    EXPECT_FALSE(read->FindProperty("UChar").HasMinLimit());
    EXPECT_FALSE(read->FindProperty("UChar").HasMaxLimit());
}

INSTANTIATE_TEST_SUITE_P(Forms, V7PropertyRoundTrip, ::testing::Values(Form::eBinary, Form::eAscii), FormName);

// ---- Flag letters -----------------------------------------------------------------

TEST(V7PropertyFlags, LettersReadInAnyOrderAndMemberDigits)
{
    using F = OzmPropertyFlags;
    // "L" or "M" may be followed by one hexadecimal digit that gives the members as bits; without
    // a digit all members are meant. "L3" is binary 0011, members 0 and 1. "Le" is 14, binary
    // 1110, moved up to the lock bits that begin at bit 7. In "M9A" the 9 is the digit, with the
    // mute bits beginning at bit 11, and the "A" is read as the animatable letter.
    const struct
    {
        const char* letters;
        int flags;
    } cases[] = {
        {"", 0},
        {"A+UH", F::eAnimatable | F::eAnimated | F::eUserDefined | F::eHidden},
        {"HUA", F::eAnimatable | F::eUserDefined | F::eHidden},
        {"L", F::eLockedAll},
        {"L3", F::eLockedMember0 | F::eLockedMember1},
        {"Le", 14 << 7},
        {"LH", F::eLockedAll | F::eHidden},  // a letter after "L" is no digit
        {"M9A", (9 << 11) | F::eAnimatable},
        {"LM", F::eLockedAll | F::eMutedAll},
    };
    for (const auto& c : cases) EXPECT_EQ(OzmPropertyFlagsFromLetters(c.letters), c.flags) << c.letters;
}

TEST(V7PropertyFlags, LettersWrittenInOrderInBothStyles)
{
    World w;
    OzmObject* object = w.Make(OzmObjectMetaData::ClassId, "Flags");
    OzmProperty all = OzmProperty::Create(object, OzmDoubleDT, "All");
    using F = OzmPropertyFlags;
    // The flags are set in another order than their letters, so the expected texts show that the
    // writer's own order decides.
    for (F::EFlags flag : {F::eHidden, F::eUserDefined, F::eAnimated, F::eAnimatable, F::eLockedMember0,
                           F::eLockedMember1, F::eMutedMember0, F::eMutedMember1, F::eMutedMember2, F::eMutedMember3})
        all.ModifyFlag(flag, true);
    OzmProperty animatedOnly = OzmProperty::Create(object, OzmDoubleDT, "AnimatedOnly");
    animatedOnly.ModifyFlag(F::eAnimated, true);
    OzmProperty plain = OzmProperty::Create(object, OzmDoubleDT, "Plain");

    OzmPropertyRecordStyle current;
    // The older style keeps the defaults except for the four fields changed below. In the letters
    // this shows as the lock and mute part dropping out and an "N" being added at the end.
    OzmPropertyRecordStyle older;
    older.mFieldName = "Property";
    older.mDataTypeWord = false;
    older.mMemberLetters = false;
    older.mNodeAttributeMark = true;
    // In "A+UHL3M" the 3 stands for locked members 0 and 1, while "M" has no digit because all
    // four members are muted. "+" follows "A" and is not written alone, so a property that is
    // animated but not animatable gives an empty text.
    const struct
    {
        OzmProperty property;
        const OzmPropertyRecordStyle* style;
        const char* letters;
    } cases[] = {{all, &current, "A+UHL3M"},
                 {all, &older, "A+UHN"},
                 {animatedOnly, &current, ""},
                 {plain, &current, ""},
                 {plain, &older, "N"}};
    for (const auto& c : cases)
    {
        // One more than the longest run of letters, for the terminating zero.
        char letters[kOzmMaxFlagLetters + 1];
        OzmPropertyFlagLetters(c.property, *c.style, letters);
        EXPECT_STREQ(letters, c.letters) << c.property.GetName().Buffer();
        // Reads the letters back and compares them with the property, leaving out what the text
        // cannot carry. eAnimated is masked on both sides because it is lost without "A"; the lock
        // and mute flags are masked for the style that does not write them. An "N" has to read
        // back as no flag at all.
        EXPECT_EQ(OzmPropertyFlagsFromLetters(letters) & ~F::eAnimated,
                  FlagWord(c.property) & (F::eCtrlFlags & ~F::eAnimated & ~F::eStatic) &
                      (c.style->mMemberLetters ? ~0 : ~int(F::eLockedAll | F::eMutedAll)));
    }
}

// The counts are read from the definitions before any object is made. Two metadata objects and one
// node give 2 and 1; the root node is not counted, and GlobalSettings appears although the test
// makes no such object.
TEST(V7Definitions, CountsPerTypeForTheImporter)
{
    World source;
    source.Make(OzmObjectMetaData::ClassId, "M1");
    source.Make(OzmObjectMetaData::ClassId, "M2");
    source.Node("N");
    std::string file = WriteScene(source, Form::eBinary);
    World target;
    // Opened without selecting the main section, so that ReadDefinitionCounts starts from an
    // untouched file. A section must then be selected before ReadAll, as is done further down.
    Opened opened(file, target, false);
    ASSERT_TRUE(opened.ok);
    OzmStatistics statistics;
    opened.reader->ReadDefinitionCounts(statistics);
    std::vector<std::string> items;
    for (int i = 0; i < statistics.GetNbItems(); ++i)
    {
        OzmString name;
        int count = 0;
        statistics.GetItemPair(i, name, count);
        items.push_back(std::string(name.Buffer()) + ":" + std::to_string(count));
    }
    EXPECT_EQ(Join(items), "GlobalSettings:1 ObjectMetaData:2 Model:1");
    // The section reads normally afterwards.
    ASSERT_TRUE(opened.io.SelectSection(0));
    opened.ReadAll(target);
    EXPECT_NE(FindMember(target.scene, "M2"), nullptr);
}

// ---- Templates and default skipping -------------------------------------------------

// The names of the "P" entries of the first record of type in "Objects".
std::vector<std::string> WrittenPropertyNames(const std::string& file, const char* type, const char* name)
{
    // The scratch world is there because Opened needs one; it stays empty, as the names are taken
    // straight from the codec without making objects. An empty result can also mean that the
    // record or "Objects" was not found, so a check that a name is absent says little unless other
    // checks show names present.
    World scratch;
    Opened opened(file, scratch);
    std::vector<std::string> names;
    OzmIO& io = opened.io;
    if (!io.BeginFieldRead("Objects") || !io.BeginBlockRead()) return names;
    while (io.BeginFieldRead(type))
    {
        // The id comes first and has to be read to reach the name, even though it is not used.
        io.ReadValueInt64();
        // Records store names with a type prefix, so "Model::Plain" has to match "Plain". The loop
        // does not stop at a match: two records of this type with the same name would have their
        // property names run together.
        bool match = std::strcmp(OzmObject::StripPrefix(io.ReadValueString()), name) == 0;
        if (match && io.BeginBlockRead())
        {
            if (io.BeginFieldRead("Properties70") && io.BeginBlockRead())
            {
                while (io.BeginFieldRead("P"))
                {
                    names.push_back(io.ReadValueString());
                    io.EndFieldRead();
                }
                io.EndBlockRead();
            }
            io.EndBlockRead();
        }
        // Called for records that did not match too. Their blocks were never opened, and ending
        // the field moves on to the next record.
        io.EndFieldRead();
    }
    return names;
}

// Exact comparison, so "Lcl Translation" does not match a longer name that contains it.
bool Holds(const std::vector<std::string>& names, const char* name)
{
    for (const std::string& n : names)
        if (n == name) return true;
    return false;
}

class V7Templates : public ::testing::TestWithParam<Form>
{};

// Four nodes differ only in their translation: untouched, given a value, locked in one member, or
// marked animated. The last two keep the default value, which shows that a flag by itself is
// enough to have the property written.
TEST_P(V7Templates, DefaultsAreLeftOutUnlessChangedLockedOrFlagged)
{
    World source;
    source.Node("Plain");
    OzmNode* moved = source.Node("Moved");
    OzmNode* locked = source.Node("Locked");
    OzmNode* animated = source.Node("Animated");
    OzmDouble3 where(1.0, 2.0, 3.0);
    moved->LclTranslation.Set(&where, eOzmDouble3);
    locked->LclTranslation.ModifyFlag(OzmPropertyFlags::eLockedMember0, true);
    animated->LclTranslation.ModifyFlag(OzmPropertyFlags::eAnimated, true);
    std::string file = WriteScene(source, GetParam());

    // What the record holds is looked at in the binary form alone; reading back is checked for
    // both. The three names that must be present show that WrittenPropertyNames does find the
    // records, which gives the absent one its meaning.
    if (GetParam() == Form::eBinary)
    {
        EXPECT_FALSE(Holds(WrittenPropertyNames(file, "Model", "Plain"), "Lcl Translation"));
        EXPECT_TRUE(Holds(WrittenPropertyNames(file, "Model", "Moved"), "Lcl Translation"));
        EXPECT_TRUE(Holds(WrittenPropertyNames(file, "Model", "Locked"), "Lcl Translation"));
        EXPECT_TRUE(Holds(WrittenPropertyNames(file, "Model", "Animated"), "Lcl Translation"));
    }

    World target;
    Opened opened(file, target);
    opened.ReadAll(target);
    auto node = [&](const char* name) { return static_cast<OzmNode*>(FindMember(target.scene, name)); };
    ASSERT_NE(node("Plain"), nullptr);
    // The record left the translation out, so this value has to come from the template or from the
    // class default.
    EXPECT_EQ(node("Plain")->LclTranslation.Get(), OzmDouble3(0.0, 0.0, 0.0));
    EXPECT_EQ(node("Moved")->LclTranslation.Get(), where);
    EXPECT_TRUE(node("Locked")->LclTranslation.GetFlag(OzmPropertyFlags::eLockedMember0));
    EXPECT_TRUE(node("Animated")->LclTranslation.GetFlag(OzmPropertyFlags::eAnimated));
    EXPECT_FALSE(node("Plain")->LclTranslation.GetFlag(OzmPropertyFlags::eAnimated));
}

INSTANTIATE_TEST_SUITE_P(Forms, V7Templates, ::testing::Values(Form::eBinary, Form::eAscii), FormName);

// Writes one "P" entry by hand.
void WriteP(OzmIO& io, const char* name, const char* type, const char* flags, double value)
{
    // The value order of an entry is name, type, an empty third text, flag letters, then the
    // value. The blob test writes the same four texts by hand and puts a size and a block in place
    // of the number.
    io.BeginFieldWrite("P");
    io.WriteValueString(name);
    io.WriteValueString(type);
    io.WriteValueString("");
    io.WriteValueString(flags);
    io.WriteValueDouble(value);
    io.EndFieldWrite();
}

// Writes a "Model" type whose template holds one property, so that records without it take
// visibility from here. The class name is a parameter so that a test can give one that does not
// belong to nodes. Each level opens a field and then a block, and they are closed in the reverse
// order.
void WriteDefinitionsWithNodeTemplate(OzmIO& io, const char* templateClass, double visibility)
{
    io.BeginFieldWrite("Definitions");
    io.BeginBlockWrite();
    io.WriteFieldInt("Version", 100);
    io.BeginFieldWrite("ObjectType");
    io.WriteValueString("Model");
    io.BeginBlockWrite();
    // Fixed at 2, although one of the callers writes a single model. Reading has to work when the
    // count does not match the records.
    io.WriteFieldInt("Count", 2);
    io.BeginFieldWrite("PropertyTemplate");
    io.WriteValueString(templateClass);
    io.BeginBlockWrite();
    io.BeginFieldWrite("Properties70");
    io.BeginBlockWrite();
    WriteP(io, "Visibility", "Visibility", "A", visibility);
    io.EndBlockWrite();
    io.EndFieldWrite();
    io.EndBlockWrite();
    io.EndFieldWrite();
    io.EndBlockWrite();
    io.EndFieldWrite();
    io.EndBlockWrite();
    io.EndFieldWrite();
}

// A null visibility leaves out the whole "Properties70" field, not just the entry, so the node
// read from the record has nothing but the template or the class default to go by.
void WriteModel(OzmIO& io, OzmInt64 id, const char* name, const double* visibility)
{
    io.BeginFieldWrite("Model");
    io.WriteValueInt64(id);
    io.WriteValueString((std::string("Model::") + name).c_str());
    io.WriteValueString("Null");
    io.BeginBlockWrite();
    if (visibility)
    {
        io.BeginFieldWrite("Properties70");
        io.BeginBlockWrite();
        WriteP(io, "Visibility", "Visibility", "A", *visibility);
        io.EndBlockWrite();
        io.EndFieldWrite();
    }
    io.EndBlockWrite();
    io.EndFieldWrite();
}

// The template says 0 and the second record says 1, so "Hidden" takes the template's value while
// "Shown" keeps its own. Nodes are visible by default, as the next test shows, so the hidden one
// can only have got its value from the template.
TEST(V7TemplatesRead, TemplateFillsWhatRecordsLeaveOutAndLeavesNothingBehind)
{
    const double shown = 1.0;
    std::string file = WriteFile(Form::eBinary, [&](OzmIO& io) {
        WriteDefinitionsWithNodeTemplate(io, "OzmNode", 0.0);
        io.BeginFieldWrite("Objects");
        io.BeginBlockWrite();
        WriteModel(io, 10, "Hidden", nullptr);
        WriteModel(io, 11, "Shown", &shown);
        io.EndBlockWrite();
        io.EndFieldWrite();
    });
    World target;
    Opened opened(file, target);
    opened.ReadAll(target);
    auto* hidden = static_cast<OzmNode*>(FindMember(target.scene, "Hidden"));
    auto* visible = static_cast<OzmNode*>(FindMember(target.scene, "Shown"));
    ASSERT_NE(hidden, nullptr);
    ASSERT_NE(visible, nullptr);
    EXPECT_FALSE(hidden->GetVisibility());
    EXPECT_TRUE(visible->GetVisibility());
    // The templates stay with the reader once reading is done, until the next Begin drops them;
    // the end of this test checks both.
    EXPECT_EQ(opened.reader->GetTemplates().GetCount(), 1);
    // Template objects never show as members or manager objects.
    EXPECT_EQ(FindMember(target.scene, "OzmNode_TemplateObject"), nullptr);
    opened.reader->Begin(target.scene);
    EXPECT_EQ(opened.reader->GetTemplates().GetCount(), 0);
}

// The template names a scene class under the "Model" type. It must not be kept, and no scene may
// be created for it, hence the document count before and after. The node stays visible because the
// template's 0 is ignored along with the rest.
TEST(V7TemplatesRead, TemplateOfAClassOutsideTheTypeIsIgnored)
{
    std::string file = WriteFile(Form::eBinary, [&](OzmIO& io) {
        WriteDefinitionsWithNodeTemplate(io, "OzmScene", 0.0);
        io.BeginFieldWrite("Objects");
        io.BeginBlockWrite();
        WriteModel(io, 10, "Node", nullptr);
        io.EndBlockWrite();
        io.EndFieldWrite();
    });
    World target;
    int documents = target.manager->GetDocumentCount();
    Opened opened(file, target);
    opened.ReadAll(target);
    EXPECT_EQ(opened.reader->GetTemplates().GetCount(), 0);
    EXPECT_EQ(target.manager->GetDocumentCount(), documents);
    auto* node = static_cast<OzmNode*>(FindMember(target.scene, "Node"));
    ASSERT_NE(node, nullptr);
    EXPECT_TRUE(node->GetVisibility());
}

// ---- Writing order and type counts ---------------------------------------------

struct GraphCase
{
    // Printed for the case through PrintTo below.
    const char* name;
    std::function<void(World&)> build;
    const char* order;  // names of the generic records in "Objects" order
    const char* types;  // "Type:count" of the definitions in table order
};

// gtest finds this function through the argument's namespace, so it has to stay beside GraphCase.
// Without it a case would be printed as raw bytes.
void PrintTo(const GraphCase& c, std::ostream* out)
{
    *out << c.name;
}

// Spells the table out as one text. "g" marks a generic type and "-" one without a template, so
// "ObjectMetaData:2g" is generic with a template, "GlobalSettings:1-" has no template, and
// "Collection:1" has one but is not generic.
std::string TypeCounts(const OzmObjectTypeTable& table)
{
    std::vector<std::string> parts;
    for (int i = 0; i < table.GetCount(); ++i)
    {
        const auto* entry = table.GetAt(i);
        parts.push_back(std::string(entry->mTypeName.Buffer()) + ":" + std::to_string(entry->mCount) +
                        (entry->mGeneric ? "g" : "") + (entry->mTemplate ? "" : "-"));
    }
    return Join(parts);
}

// Object names of the records of "Objects", in file order (binary form:
// each record starts with its id, then its name).
std::vector<std::string> ObjectNamesInFileOrder(const std::string& file)
{
    std::vector<std::string> names;
    // Works on the raw bytes and not through the reader, so the order seen is the file's own. The
    // children of "Objects" start right after its own value list, at listStart + length.
    for (const Record& record : WalkBlock(file, SectionStart(file, 8), 8))
        if (record.name == "Objects")
            for (const Record& child : WalkBlock(file, size_t(record.listStart + record.length), 8))
            {
                // A value is a type letter followed by its data. "L" at 0 with 8 bytes of id puts
                // the "S" at 9, its 4-byte length at 10 and the text at 14. Records whose values
                // do not start this way are skipped, and the text is cut at its first zero byte.
                size_t at = child.listStart;
                if (file.at(at) != 'L' || file.at(at + 9) != 'S') continue;
                size_t length = size_t(Load(file, at + 10, 4));
                std::string name = file.substr(at + 14, length);
                names.push_back(name.substr(0, name.find('\0')));
            }
    return names;
}

// Each case gets a fresh world, builds a scene in it, and states the record order and the type
// counts expected from it.
const GraphCase kGraphs[] = {
    {"generic objects in member order",
     [](World& w) {
         w.Make(OzmObjectMetaData::ClassId, "M1");
         w.Make(OzmObjectMetaData::ClassId, "M2");
         w.Make(OzmEnvironment::ClassId, "E1");
     },
     "M1 M2 E1", "GlobalSettings:1- ObjectMetaData:2g VOzmEnvironment:1g"},
    {"reference clones after what they refer to",
     [](World& w) {
         // The objects are created outside the scene and connected afterwards as B, A, C, so the
         // clone comes first among the members. It is still expected last: C, which refers to
         // nothing, goes ahead of it as well, so B is not merely moved to just behind A.
         OzmObject* a = w.manager->CreateNewObjectFromClassId(OzmObjectMetaData::ClassId, "A");
         OzmObject* b = a->Clone(OzmObject::eReferenceClone);
         b->SetName("B");
         OzmObject* c = w.manager->CreateNewObjectFromClassId(OzmObjectMetaData::ClassId, "C");
         for (OzmObject* o : {b, a, c}) w.scene->ConnectSrcObject(o);
     },
     "A C B", "GlobalSettings:1- ObjectMetaData:3g"},
    {"sub-documents after the document, depth first",
     [](World& w) {
         // The objects are made in another order than the one expected, with the scene's own
         // member last. The scene's objects come first, then "First", then "Inner" inside it, and
         // "Second" only after that whole branch.
         OzmDocument* first = OzmDocument::Create(w.scene, "First");
         OzmDocument* inner = OzmDocument::Create(first, "Inner");
         OzmDocument* second = OzmDocument::Create(w.scene, "Second");
         w.Make(OzmObjectMetaData::ClassId, "InSecond", second);
         w.Make(OzmObjectMetaData::ClassId, "InInner", inner);
         w.Make(OzmObjectMetaData::ClassId, "InFirst", first);
         w.Make(OzmObjectMetaData::ClassId, "InScene");
     },
     "InScene InFirst InInner InSecond", "GlobalSettings:1- ObjectMetaData:4g"},
    {"display layers are generic, collections and documents are not",
     [](World& w) {
         // The collection and the document info are counted among the types but do not show among
         // the record names. Only the layer does, under the type name CollectionExclusive.
         w.Make(OzmDisplayLayer::ClassId, "Layer");
         w.Make(OzmCollection::ClassId, "Group");
         w.Make(OzmDocumentInfo::ClassId, "Info");
     },
     "Layer", "GlobalSettings:1- CollectionExclusive:1g Collection:1 SceneInfo:1-"},
    {"unsavable objects are not counted",
     [](World& w) {
         w.Make(OzmObjectMetaData::ClassId, "Kept");
         // Losing eSavable takes the object out of both the records and the count, which stays at
         // 1.
         w.Make(OzmObjectMetaData::ClassId, "Dropped")->SetObjectFlags(OzmObject::eSavable, false);
     },
     "Kept", "GlobalSettings:1- ObjectMetaData:1g"},
};

class V7Collection : public ::testing::TestWithParam<GraphCase>
{};

// Checks two results of one scene: the order found in the written bytes, and the counts computed
// again from the scene. The counts are computed here and not read from the file, with the generic
// types marked once the counting is done.
TEST_P(V7Collection, WritesInCollectionOrderWithTheTypeCounts)
{
    World world;
    GetParam().build(world);
    std::string file = WriteScene(world, Form::eBinary);
    EXPECT_EQ(Join(ObjectNamesInFileOrder(file)), GetParam().order);
    // The same count as the write's definitions.
    OzmObjectTypeTable counted;
    OzmCountObjectTypes(world.scene, counted);
    OzmMarkGenericDefinitions(counted, *world.manager);
    EXPECT_EQ(TypeCounts(counted), GetParam().types);
}

INSTANTIATE_TEST_SUITE_P(Graphs, V7Collection, ::testing::ValuesIn(kGraphs), OzmPrintedParamName());

TEST(V7CollectionEdges, DocumentCyclesEndAndNullsAddNothing)
{
    // After these steps the scene holds B, B holds A, and A still holds B. A walk that did not
    // remember the documents it has visited would never end.
    World w;
    OzmDocument* a = OzmDocument::Create(w.scene, "A");
    OzmDocument* b = OzmDocument::Create(a, "B");
    // B moves to the scene and A into B, which B's membership of A still
    // closes into a cycle.
    w.scene->ConnectSrcObject(b);
    b->ConnectSrcObject(a);
    w.Make(OzmObjectMetaData::ClassId, "InB", b);

    OzmArray<OzmObject*> documents;
    OzmCollectDocuments(w.scene, documents);
    std::vector<std::string> names;
    for (int i = 0; i < documents.GetCount(); ++i) names.push_back(documents.GetAt(i)->GetName());
    // Each document is listed once, and B comes before A because A is now reached through B.
    EXPECT_EQ(Join(names), "Scene B A");

    // The walk ends, and meets B's object once.
    OzmObjectDepthArray list;
    OzmCollectObjects<OzmObjectMetaData>(w.scene, list);
    EXPECT_EQ(list.GetCount(), 1);
    OzmObjectDepthArray none;
    // A null document and, in the call after it, a null third argument must both leave the array
    // as it is. Both calls share one array, so the single count of 0 covers them.
    OzmCollectObjects<OzmObjectMetaData>(nullptr, none);
    OzmCollectGenericObjects(w.scene, none, nullptr);
    EXPECT_EQ(none.GetCount(), 0);
}

// ---- Ids --------------------------------------------------------------------------

TEST(V7Ids, CounterInWritingOrderAndRootIsZero)
{
    // An id is given out the first time an object is asked for and then kept. The metadata object
    // is asked for first and gets 1, the child gets 2, and asking for the first again still gives
    // 1. The root node gives 0 without using up a number. Begin forgets the ids and starts again,
    // so the child, now asked for first, gets 1.
    World w;
    OzmNode* child = w.Node("Child");
    OzmObject* meta = w.Make(OzmObjectMetaData::ClassId, "Meta");
    OzmStatus status;
    MemoryStream stream;
    OzmIO io(OzmIO::BinaryLarge, status);
    OzmWriterOzm7Impl writer(io, *w.manager, status);
    writer.Begin(w.scene);
    EXPECT_EQ(writer.ObjectId(w.scene->GetRootNode()), 0);
    EXPECT_EQ(writer.ObjectId(meta), 1);
    EXPECT_EQ(writer.ObjectId(child), 2);
    EXPECT_EQ(writer.ObjectId(meta), 1);
    writer.Begin(w.scene);
    EXPECT_EQ(writer.ObjectId(child), 1);
}

// Equal bytes need ids that do not depend on memory addresses, and a write that leaves the scene
// as it was. Anything the first write changed in the scene could show up as a difference in the
// second.
TEST(V7Ids, SavingTwiceGivesTheSameRecords)
{
    World w;
    OzmNode* parent = w.Node("Parent");
    w.Node("Child", parent);
    OzmObject* meta = MakeUserPropertyObject(w);
    meta->ConnectSrcObject(w.Make(OzmObjectMetaData::ClassId, "Linked"));
    std::string first = WriteScene(w, Form::eBinary);
    std::string second = WriteScene(w, Form::eBinary);
    ASSERT_FALSE(first.empty());
    // Only these three parts are compared; the rest of the file may differ between two saves.
    for (const char* name : {"Definitions", "Objects", "Connections"})
    {
        Record a = FindTopRecord(first, 8, name);
        Record b = FindTopRecord(second, 8, name);
        // Without this check two empty ranges would compare as equal and the test would pass
        // without comparing anything.
        ASSERT_GT(a.end, a.start) << name;
        EXPECT_EQ(first.substr(a.start, a.end - a.start), second.substr(b.start, b.end - b.start)) << name;
    }
}

// ---- Connections ------------------------------------------------------------------

class V7Connections : public ::testing::TestWithParam<Form>
{};

// In each kind the first letter tells what the source is and the second what the destination is: O
// for an object, P for a property, and E for the scene itself as source. The calls are made on the
// destination, so b->ConnectSrcProperty(pa) is written as PO.
TEST_P(V7Connections, TheFiveKindsComeBack)
{
    World source;
    source.Node("Node");
    OzmObject* a = source.Make(OzmObjectMetaData::ClassId, "A");
    OzmObject* b = source.Make(OzmObjectMetaData::ClassId, "B");
    OzmProperty pa = OzmProperty::Create(a, OzmDoubleDT, "Pa");
    OzmProperty pb = OzmProperty::Create(b, OzmDoubleDT, "Pb");
    // Gives the connection a destination one level down, so the file has to carry the path "d|X".
    // Looking up "X" alone would not tell whether the compound came back.
    OzmProperty compound = OzmProperty::Create(b, OzmCompoundDT, "d");
    OzmProperty channel = OzmProperty::Create(compound, OzmDoubleDT, "X");
    b->ConnectSrcObject(a);             // OO
    channel.ConnectSrcObject(a);        // OP, below a compound
    pb.ConnectSrcObject(source.scene);  // EP
    b->ConnectSrcProperty(pa);          // PO
    pb.ConnectSrcProperty(pa);          // PP
    std::string file = WriteScene(source, GetParam());

    World target;
    Opened opened(file, target);
    opened.ReadAll(target);
    // Checked along with the single connections: a skipped record would point to a kind that was
    // written but could not be resolved.
    EXPECT_EQ(opened.reader->GetSkippedConnectionCount(), 0);
    OzmNode* readNode = static_cast<OzmNode*>(FindMember(target.scene, "Node"));
    OzmObject* ra = FindMember(target.scene, "A");
    OzmObject* rb = FindMember(target.scene, "B");
    ASSERT_TRUE(readNode && ra && rb);
    EXPECT_EQ(readNode->GetParent(), target.scene->GetRootNode());
    OzmProperty rpa = ra->FindProperty("Pa");
    OzmProperty rpb = rb->FindProperty("Pb");
    EXPECT_TRUE(rb->IsConnectedSrcObject(ra));
    EXPECT_TRUE(rb->FindPropertyHierarchical("d|X").IsConnectedSrcObject(ra));
    EXPECT_TRUE(rpb.IsConnectedSrcObject(target.scene));
    EXPECT_TRUE(rb->IsConnectedSrcProperty(rpa));
    EXPECT_TRUE(rpb.IsConnectedSrcProperty(rpa));
}

INSTANTIATE_TEST_SUITE_P(Forms, V7Connections, ::testing::Values(Form::eBinary, Form::eAscii), FormName);

// Writes one connection record. A text starting with "#" is written as a number, so "#5" becomes
// the id 5, while "Missing" stays a property name. What follows "#" must be a number, or the
// conversion throws.
void WriteC(OzmIO& io, const char* kind, std::initializer_list<const char*> values)
{
    io.BeginFieldWrite("C");
    io.WriteValueString(kind);
    for (const char* value : values)
    {
        if (value[0] == '#')
            io.WriteValueInt64(std::stoll(value + 1));
        else
            io.WriteValueString(value);
    }
    io.EndFieldWrite();
}

TEST(V7ConnectionsRead, UnresolvedRecordsAreSkippedAndReported)
{
    std::string file = WriteFile(Form::eBinary, [&](OzmIO& io) {
        io.BeginFieldWrite("Definitions");
        io.BeginBlockWrite();
        // The type is given by name alone, without a count or a template, and its objects still
        // have to be read.
        io.BeginFieldWrite("ObjectType");
        io.WriteValueString("ObjectMetaData");
        io.EndFieldWrite();
        io.EndBlockWrite();
        io.EndFieldWrite();
        io.BeginFieldWrite("Objects");
        io.BeginBlockWrite();
        for (int id : {5, 6})
        {
            io.BeginFieldWrite("ObjectMetaData");
            io.WriteValueInt64(id);
            io.WriteValueString(id == 5 ? "ObjectMetaData::Five" : "ObjectMetaData::Six");
            io.WriteValueString("");
            io.BeginBlockWrite();
            io.EndBlockWrite();
            io.EndFieldWrite();
        }
        io.EndBlockWrite();
        io.EndFieldWrite();
        io.BeginFieldWrite("Connections");
        io.BeginBlockWrite();
        // The first id is the source and the second the destination, so this makes "Five" a source
        // of "Six". The "OD" record below names them the other way round and makes "Six" a source
        // of "Five".
        WriteC(io, "OO", {"#5", "#6"});             // made
        WriteC(io, "OO", {"#5", "#6"});             // already made: once
        WriteC(io, "OD", {"#6", "#5"});             // like OO
        WriteC(io, "OO", {"#5", "#999"});           // unknown id
        WriteC(io, "OP", {"#5", "#6", "Missing"});  // unknown property
        WriteC(io, "PP", {"#5"});                   // values missing
        WriteC(io, "OOO", {"#5", "#6"});            // not a kind
        WriteC(io, "XY", {"#5", "#6"});             // not a kind
        io.EndBlockWrite();
        io.EndFieldWrite();
    });
    World target;
    // Created before reading, so that it is there to take the entries the reader reports.
    OzmUserNotification* notification = OzmUserNotification::Create(target.manager, nullptr, nullptr);
    Opened opened(file, target);
    opened.ReadAll(target);
    EXPECT_FALSE(opened.status.Error()) << opened.status.GetErrorString();
    OzmObject* five = FindMember(target.scene, "Five");
    OzmObject* six = FindMember(target.scene, "Six");
    ASSERT_TRUE(five && six);
    // The first two records ask for the same connection, and it has to be made once.
    EXPECT_EQ(six->GetSrcObjectCount(), 1);
    EXPECT_TRUE(five->IsConnectedSrcObject(six));
    // The three are the unknown id, the unknown property and the "PP" without its second value.
    // The repeated record and the two whose kind is not known are passed over without being
    // counted. The notification lists the same three as details.
    EXPECT_EQ(opened.reader->GetSkippedConnectionCount(), 3);
    ASSERT_NE(notification->GetEntry(OzmUserNotification::eFileIONotify), nullptr);
    EXPECT_EQ(notification->GetEntry(OzmUserNotification::eFileIONotify)->GetDetailCount(), 3);
}

// ---- Records a file must not be trusted with ---------------------------------------

void WriteObjectsOf(OzmIO& io, const char* type, const std::function<void(OzmIO&)>& records)
{
    // Writes the definition of one type and the frame of "Objects", so a test supplies just its
    // records. The callback runs while the "Objects" block is open and must close whatever it
    // opens.
    io.BeginFieldWrite("Definitions");
    io.BeginBlockWrite();
    io.BeginFieldWrite("ObjectType");
    io.WriteValueString(type);
    io.EndFieldWrite();
    io.EndBlockWrite();
    io.EndFieldWrite();
    io.BeginFieldWrite("Objects");
    io.BeginBlockWrite();
    records(io);
    io.EndBlockWrite();
    io.EndFieldWrite();
}

// Leaves the record's field and block open so that the caller can write the content. Each call
// needs an EndRecord to match, or the records that follow end up nested inside this one.
void WriteRecordHead(OzmIO& io, const char* type, OzmInt64 id, const char* name, const char* subType)
{
    io.BeginFieldWrite(type);
    io.WriteValueInt64(id);
    io.WriteValueString(name);
    io.WriteValueString(subType);
    io.BeginBlockWrite();
}

void EndRecord(OzmIO& io)
{
    io.EndBlockWrite();
    io.EndFieldWrite();
}

// The sub-type here is the name of a real class. It must not lead to an object of that class: the
// record gets a class named from its type and sub-type, "Gadget_OzmScene", which is not a
// document. The document count before and after shows that no scene was made on the way.
TEST(V7RecordSafety, RecordClassesComeOnlyFromTheRecordsKind)
{
    std::string file = WriteFile(Form::eBinary, [&](OzmIO& io) {
        WriteObjectsOf(io, "Gadget", [](OzmIO& o) {
            WriteRecordHead(o, "Gadget", 1, "First", "OzmScene");
            EndRecord(o);
            WriteRecordHead(o, "Gadget", 2, "Second", "OzmScene");
            EndRecord(o);
            WriteRecordHead(o, "Gadget", 3, "Third", "Widget");
            EndRecord(o);
        });
    });
    World target;
    int documents = target.manager->GetDocumentCount();
    Opened opened(file, target);
    opened.ReadAll(target);
    EXPECT_EQ(target.manager->GetDocumentCount(), documents);
    OzmObject* first = FindMember(target.scene, "First");
    OzmObject* second = FindMember(target.scene, "Second");
    OzmObject* third = FindMember(target.scene, "Third");
    ASSERT_TRUE(first && second && third);
    EXPECT_FALSE(first->Is(OzmDocument::ClassId));
    EXPECT_STREQ(first->GetInstanceClassId().GetName(), "Gadget_OzmScene");
    // A second record with the same type and sub-type shares the class made for the first, while
    // "Widget" leads to a class of its own.
    EXPECT_EQ(first->GetInstanceClassId(), second->GetInstanceClassId());
    EXPECT_STREQ(third->GetInstanceClassId().GetName(), "Gadget_Widget");
    // The class made for a file type remembers that type apart from its own name, which has the
    // sub-type joined on.
    EXPECT_STREQ(third->GetInstanceClassId().GetOzmFileTypeName(), "Gadget");
}

TEST(V7RecordSafety, BlobSizesAreCheckedAgainstTheData)
{
    // announced is the size the entry states, held the number of bytes really written. Announcing
    // 3 of 5 gives a blob of 3 bytes. Announcing 1073741824 with 5 held, or 8 with none, is an
    // error and gives an empty blob. A negative size gives an empty blob too, but without an
    // error.
    const struct
    {
        const char* name;
        int announced;
        int held;
        bool ok;
    } cases[] = {{"exact", 5, 5, true},
                 {"more held than announced", 3, 5, true},
                 {"announced beyond data", 1 << 30, 5, false},
                 {"negative", -4, 5, true},
                 {"no data", 8, 0, false}};
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        std::string file = WriteFile(Form::eBinary, [&](OzmIO& io) {
            WriteObjectsOf(io, "ObjectMetaData", [&](OzmIO& o) {
                WriteRecordHead(o, "ObjectMetaData", 1, "Holder", "");
                o.BeginFieldWrite("Properties70");
                o.BeginBlockWrite();
                o.BeginFieldWrite("P");
                for (const char* text : {"Data", "Blob", "", "U"}) o.WriteValueString(text);
                o.WriteValueInt(c.announced);
                o.BeginBlockWrite();
                // With nothing held the "BinaryData" field is left out altogether, so the block
                // that should contain the data is empty.
                if (c.held)
                {
                    o.BeginFieldWrite("BinaryData");
                    o.WriteValueBinary("abcde", c.held);
                    o.EndFieldWrite();
                }
                o.EndBlockWrite();
                o.EndFieldWrite();
                // A second property behind the blob shows whether reading finds its place again
                // after a size that did not fit.
                WriteP(o, "After", "Number", "U", 4.5);
                o.EndBlockWrite();
                o.EndFieldWrite();
                EndRecord(o);
            });
        });
        World target;
        Opened opened(file, target);
        opened.ReadAll(target);
        OzmObject* holder = FindMember(target.scene, "Holder");
        ASSERT_NE(holder, nullptr);
        EXPECT_EQ(opened.status.Error(), !c.ok) << opened.status.GetErrorString();
        if (!c.ok)
        {
            EXPECT_STREQ(opened.status.GetErrorString(),
                         "Error decoding binary data chunk. The file may be corrupted.");
        }
        OzmBlob blob = holder->FindProperty("Data").GetBlob();
        // The whole announced size or nothing: a blob that fails is not kept in part.
        EXPECT_EQ(blob.Size(), c.ok && c.announced > 0 ? c.announced : 0);
        // The entries after a bad one are read all the same.
        EXPECT_EQ(holder->FindProperty("After").GetDouble(), 4.5);
    }
}

// Every kind of the table has its class now: a record of the kind that was
// the last to wait for one is read like the rest.
TEST(V7RecordSafety, TheLastKindToGetAClassIsReadWithTheRest)
{
    std::string file = WriteFile(Form::eBinary, [&](OzmIO& io) {
        io.BeginFieldWrite("Definitions");
        io.BeginBlockWrite();
        // Two types go into one "Definitions" block, which WriteObjectsOf cannot do, so the frame
        // is written out here.
        for (const char* type : {"Video", "ObjectMetaData"})
        {
            io.BeginFieldWrite("ObjectType");
            io.WriteValueString(type);
            io.EndFieldWrite();
        }
        io.EndBlockWrite();
        io.EndFieldWrite();
        io.BeginFieldWrite("Objects");
        io.BeginBlockWrite();
        WriteRecordHead(io, "Video", 1, "Video::Shape", "Clip");
        EndRecord(io);
        WriteRecordHead(io, "ObjectMetaData", 2, "ObjectMetaData::Meta", "");
        EndRecord(io);
        io.EndBlockWrite();
        io.EndFieldWrite();
    });
    World target;
    Opened opened(file, target);
    opened.ReadAll(target);
    EXPECT_EQ(opened.status.GetCode(), OzmStatus::eSuccess) << opened.status.GetErrorString();
    EXPECT_NE(FindMember(target.scene, "Meta"), nullptr);
    OzmObject* video = FindMember(target.scene, "Shape");
    ASSERT_NE(video, nullptr);
    // Being found by name is not enough, because an object made with a class from the file would
    // be found as well. The class has to be the library's own video class.
    EXPECT_EQ(video->GetClassId(), OzmVideo::ClassId);
}
}  // namespace

namespace {
// ---- Material records ----------------------------------------------------------------

struct MaterialHintCase
{
    // Also used as the test's name, so it has to be made of letters and digits.
    const char* name;
    const char* subType;
    const char* shadingModel;  // the record's field; null: none
    const char* className;     // null: no material is made
    const char* model;         // the "ShadingModel" property read
};

class V7MaterialHints : public ::testing::TestWithParam<MaterialHintCase>
{};

// The sub-type, else the "ShadingModel" field (Phong when absent), names
// the class without regard to case; another text names a material class or
// is kept as the plain material's model.
TEST_P(V7MaterialHints, ClassFromSubTypeOrShadingModel)
{
    // For "SubTypeBeforeModel" the record has the sub-type "Lambert" and the field "phong"; the
    // sub-type wins and a Lambert material is made. An empty sub-type passes the choice on to the
    // field.
    const MaterialHintCase& c = GetParam();
    std::string file = WriteFile(Form::eAscii, [&](OzmIO& io) {
        WriteObjectsOf(io, "Material", [&](OzmIO& o) {
            WriteRecordHead(o, "Material", 1, "Material::Mat", c.subType);
            o.WriteFieldInt("Version", 102);
            // Left out completely when null, which is not the same as an empty text.
            if (c.shadingModel) o.WriteFieldString("ShadingModel", c.shadingModel);
            o.WriteFieldInt("MultiLayer", 1);
            EndRecord(o);
        });
    });
    World target;
    Opened opened(file, target);
    opened.ReadAll(target);
    OzmObject* read = FindMember(target.scene, "Mat");
    // A name of an existing class that is not a material must make no object at all, and not fall
    // back to a plain material.
    if (!c.className)
    {
        EXPECT_EQ(read, nullptr);
        return;
    }
    ASSERT_NE(read, nullptr);
    EXPECT_STREQ(read->GetInstanceClassId().GetName(), c.className);
    // The cast relies on the class name just above, which in each case that reaches this point is
    // that of a material class.
    OzmSurfaceMaterial* material = static_cast<OzmSurfaceMaterial*>(read);
    // The property holds the model of the chosen class and not the text in the file: "lambert"
    // reads back as "Lambert" and "BLINN" as "Phong". Only a text that names neither a model nor a
    // class, such as "toon", is kept as it stands.
    EXPECT_STREQ(material->ShadingModel.Get().Buffer(), c.model);
    // The field was written straight into the record, not as a property entry, and has to arrive
    // in the property.
    EXPECT_TRUE(material->MultiLayer.Get());
}

INSTANTIATE_TEST_SUITE_P(
    Cases, V7MaterialHints,
    ::testing::Values(MaterialHintCase{"NoHintIsPhong", "", nullptr, "OzmSurfacePhong", "Phong"},
                      MaterialHintCase{"LambertInLowerCase", "", "lambert", "OzmSurfaceLambert", "Lambert"},
                      MaterialHintCase{"BlinnInCapitals", "", "BLINN", "OzmSurfacePhong", "Phong"},
                      MaterialHintCase{"SubTypeBeforeModel", "Lambert", "phong", "OzmSurfaceLambert", "Lambert"},
                      MaterialHintCase{"UnknownModelKept", "", "toon", "OzmSurfaceMaterial", "toon"},
                      MaterialHintCase{"MaterialClassNamed", "", "OzmSurfaceLambert", "OzmSurfaceLambert", "Lambert"},
                      MaterialHintCase{"ClassThatIsNoMaterial", "", "OzmNode", nullptr, nullptr}),
    [](const ::testing::TestParamInfo<MaterialHintCase>& param) { return std::string(param.param.name); });
}  // namespace

namespace {
TEST(V7RecordSafety, FileClassesStopAtTheCap)
{
    std::string file = WriteFile(Form::eBinary, [&](OzmIO& io) {
        WriteObjectsOf(io, "Capped", [](OzmIO& o) {
            // Four different sub-types ask for four classes, two more than the cap set below
            // allows.
            for (int i = 0; i < 4; ++i)
            {
                std::string name = "Capped::N" + std::to_string(i);
                std::string subType = "Sub" + std::to_string(i);
                WriteRecordHead(o, "Capped", i + 1, name.c_str(), subType.c_str());
                EndRecord(o);
            }
        });
    });
    World target;
    // The cap is set relative to the classes already registered, because the count is shared by
    // the process and other tests may have added to it. A fixed number would make the result
    // depend on the order of the tests. It has to be set before the objects are read.
    int previous = OzmSetMaxFileRegisteredClasses(OzmGetFileRegisteredClassCount() + 2);
    Opened opened(file, target);
    opened.ReadAll(target);
    // Put back before the assertions, which may leave the test early and would otherwise carry the
    // cap over into later tests.
    OzmSetMaxFileRegisteredClasses(previous);
    // Once the cap is reached the objects are still read and can be found by name; they just have
    // the plain object class.
    const char* expected[] = {"Capped_Sub0", "Capped_Sub1", "OzmObject", "OzmObject"};
    for (int i = 0; i < 4; ++i)
    {
        OzmObject* object = FindMember(target.scene, ("N" + std::to_string(i)).c_str());
        ASSERT_NE(object, nullptr) << i;
        EXPECT_STREQ(object->GetInstanceClassId().GetName(), expected[i]) << i;
    }
}
}  // namespace

namespace {
// A reference clone written against a named library keeps only its own changes in the file. On
// reading it is attached to whatever object the target maps to that name, and takes the remaining
// values from there.
TEST(V7References, InstancesWriteWhatDiffersAndComeBackAsClones)
{
    World source;
    OzmObject* library = source.Make(OzmObjectMetaData::ClassId, "Library");
    double one = 1.0, two = 2.0, five = 5.0, seven = 7.0;
    OzmProperty::Create(library, OzmDoubleDT, "Size").Set(&one, eOzmDouble);
    OzmProperty::Create(library, OzmDoubleDT, "Same").Set(&two, eOzmDouble);
    OzmObject* instance = library->Clone(OzmObject::eReferenceClone);
    instance->SetName("Instance");
    // The clones join the scene while the target's library below stays outside it, so that a
    // mapped object need not be a member of the scene being read.
    source.scene->ConnectSrcObject(instance);
    instance->FindProperty("Size").Set(&five, eOzmDouble);
    OzmObject* unlisted = source.Make(OzmObjectMetaData::ClassId, "Unlisted");
    OzmObject* unnamed = unlisted->Clone(OzmObject::eReferenceClone);
    unnamed->SetName("Unnamed");
    source.scene->ConnectSrcObject(unnamed);

    OzmObject* otherLibrary = nullptr;
    World target;
    otherLibrary = target.manager->CreateNewObjectFromClassId(OzmObjectMetaData::ClassId, "Elsewhere");
    OzmProperty::Create(otherLibrary, OzmDoubleDT, "Size").Set(&one, eOzmDouble);
    // The source library has 2 here and this one 7. Since "Same" is not written for the instance,
    // reading back 7 shows that the value comes from the mapped object and not from the file.
    OzmProperty::Create(otherLibrary, OzmDoubleDT, "Same").Set(&seven, eOzmDouble);

    std::string file = WriteFile(Form::eBinary, [&](OzmIO& io) {
        OzmStatus status;
        OzmWriterOzm7Impl writer(io, *source.manager, status);
        writer.Begin(source.scene);
        // The name stands for the library in the file and has to be set before the objects are
        // written. WriteScene offers no place for this, so the steps are written out here, without
        // the connections.
        writer.SetReferenceName(library, "Lib");
        writer.WriteDefinitions(source.scene);
        writer.WriteObjects(source.scene);
    });
    std::vector<std::string> written = WrittenPropertyNames(file, "ObjectMetaData", "Instance");
    // "Size" differs from the library (5 against 1) and is written; "Same" still equals it and is
    // left out.
    EXPECT_EQ(Join(written), "Size");

    Opened opened(file, target);
    // Mapped after the reader's Begin and before the objects are read, since the instance looks
    // for its library while it is being made.
    opened.reader->MapReference("Lib", otherLibrary);
    opened.ReadAll(target);
    OzmObject* read = FindMember(target.scene, "Instance");
    ASSERT_NE(read, nullptr);
    EXPECT_EQ(read->GetReferenceTo(), otherLibrary);
    EXPECT_EQ(read->FindProperty("Size").GetDouble(), 5.0);
    EXPECT_EQ(read->FindProperty("Same").GetDouble(), 7.0);
    // An instance of an object without a reference name carries no
    // reference: a plain object.
    OzmObject* plain = FindMember(target.scene, "Unnamed");
    ASSERT_NE(plain, nullptr);
    EXPECT_EQ(plain->GetReferenceTo(), nullptr);
}
}  // namespace
