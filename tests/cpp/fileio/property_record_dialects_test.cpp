// Property tables in the two dialects one reader takes: version-6
// "Properties60" (no data-type word, "N" for a node attribute's property)
// and "Properties70" with "Property" records, beside version-7 "P"
// records; and the records that version-5 files brought and version 6 kept.

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "fileio/native/codec/ozm_io.h"
#include "fileio/native/records/legacy_fields.h"
#include "fileio/native/records/property_record.h"
#include "fileio/ozm_io_header_info.h"
#include "objects/blob.h"
#include "objects/manager.h"
#include "objects/status.h"
#include "scenegraph/global_light_settings.h"
#include "scenegraph/node.h"
#include "scenegraph/node_attribute.h"
#include "scenegraph/scene.h"
#include "support/memory_user_stream.h"

namespace {
const char* const kHeader = "; OZM 6.1.0 project file\n"
                            "OZMHeaderExtension:  {\n\tOZMHeaderVersion: 1003\n\tOZMVersion: 6100\n}\n";

struct World
{
    World() : manager(OzmManager::Create()), scene(OzmScene::Create(manager, "Scene"))
    {
        node = OzmNode::Create(scene, "node");
        attribute = OzmNull::Create(manager, "null");
        node->SetNodeAttribute(attribute);
    }
    ~World() { manager->Destroy(); }
    World(const World&) = delete;
    World& operator=(const World&) = delete;

    OzmManager* manager;
    OzmScene* scene;
    OzmNode* node;
    OzmNull* attribute;
};

// Reads the table of the "Record" block of text into object.
bool ReadTableInto(OzmObject& object, const std::string& table, const OzmPropertyReadTarget& target, OzmStatus& status,
                   OzmDataTypeNameCache* types = nullptr)
{
    OzmTestMemoryStream stream(std::string(kHeader) + "Record:  {\n" + table + "}\n");
    OzmIO io(OzmIO::BinaryNormal, status);
    if (!io.OpenProjectOnStream(&stream, nullptr, nullptr)) return false;
    bool read = false;
    if (io.BeginFieldRead("Record") && io.BeginBlockRead())
    {
        read = OzmReadPropertyTable(io, object, status, types, target);
        io.EndBlockRead();
        io.EndFieldRead();
    }
    io.CloseProject();
    return read;
}

bool ReadTable(World& world, const std::string& table, const OzmPropertyReadTarget& target, OzmStatus& status)
{
    return ReadTableInto(*world.node, table, target, status);
}

struct DialectCase
{
    const char* name;
    const char* table;
    bool toAttribute;  // the target names the node's attribute
    bool skipMarked;
    // Where "Value" lands: "node", "attribute" or "" (nowhere).
    const char* lands;
};

class PropertyDialects : public ::testing::TestWithParam<DialectCase>
{};

TEST_P(PropertyDialects, RecordsLandWhereTheirMarkSays)
{
    const DialectCase& c = GetParam();
    World world;
    OzmStatus status;
    OzmPropertyReadTarget target;
    target.mAttribute = c.toAttribute ? world.attribute : nullptr;
    target.mSkipMarked = c.skipMarked;
    ASSERT_TRUE(ReadTable(world, c.table, target, status)) << status.GetErrorString();
    const bool onNode = world.node->FindProperty("Value").IsValid();
    const bool onAttribute = world.attribute->FindProperty("Value").IsValid();
    EXPECT_EQ(onNode, std::string(c.lands) == "node");
    EXPECT_EQ(onAttribute, std::string(c.lands) == "attribute");
    OzmProperty value = onNode ? world.node->FindProperty("Value") : world.attribute->FindProperty("Value");
    if (value.IsValid())
    {
        double read = 0;
        value.Get(&read, eOzmDouble);
        EXPECT_EQ(read, 2.5);
    }
}

const DialectCase kDialects[] = {
    {"Properties60", "\tProperties60:  {\n\t\tProperty: \"Value\", \"double\", \"U\",2.5\n\t}\n", true, false, "node"},
    {"Properties70WithTypeWord",
     "\tProperties70:  {\n\t\tProperty: \"Value\", \"Number\", \"double\", \"U\",2.5\n\t}\n", true, false, "node"},
    {"Version7Records", "\tProperties70:  {\n\t\tP: \"Value\", \"double\", \"Number\", \"U\",2.5\n\t}\n", true, false,
     "node"},
    {"MarkedToAttribute", "\tProperties60:  {\n\t\tProperty: \"Value\", \"double\", \"UN\",2.5\n\t}\n", true, false,
     "attribute"},
    {"MarkedWithoutAttribute", "\tProperties60:  {\n\t\tProperty: \"Value\", \"double\", \"UN\",2.5\n\t}\n", false,
     false, "node"},
    {"MarkedSkipped", "\tProperties60:  {\n\t\tProperty: \"Value\", \"double\", \"UN\",2.5\n\t}\n", true, true, ""},
};
INSTANTIATE_TEST_SUITE_P(Tables, PropertyDialects, ::testing::ValuesIn(kDialects),
                         [](const ::testing::TestParamInfo<DialectCase>& test) {
                             return std::string(test.param.name);
                         });

TEST(PropertyDialects, AnAttributesUnmarkedPropertyFindsTheAttribute)
{
    // Older files write an attribute's own property in its node's record
    // without the mark.
    World world;
    OzmStatus status;
    OzmPropertyReadTarget target;
    target.mAttribute = world.attribute;
    ASSERT_TRUE(
        ReadTable(world, "\tProperties60:  {\n\t\tProperty: \"Size\", \"double\", \"\",42\n\t}\n", target, status));
    EXPECT_FALSE(world.node->FindProperty("Size").IsValid());
    double size = 0;
    world.attribute->FindProperty("Size").Get(&size, eOzmDouble);
    EXPECT_EQ(size, 42);
}

TEST(PropertyDialects, AnUnmarkedNameOneAttributeLackedIsFoundOnTheNextThatHasIt)
{
    // One read's cache remembers that the first null lacks "Extra"; the
    // second holds it as a property of its own and takes the record, the
    // third lacks it like the first and leaves it to its node.
    World world;
    OzmNode* nodes[3] = {world.node, OzmNode::Create(world.scene, "second"), OzmNode::Create(world.scene, "third")};
    OzmNull* nulls[3] = {world.attribute, OzmNull::Create(world.manager, "secondNull"),
                         OzmNull::Create(world.manager, "thirdNull")};
    nodes[1]->SetNodeAttribute(nulls[1]);
    nodes[2]->SetNodeAttribute(nulls[2]);
    OzmProperty::Create(nulls[1], OzmDoubleDT, "Extra");
    OzmDataTypeNameCache types;
    for (int i = 0; i < 3; ++i)
    {
        SCOPED_TRACE(i);
        OzmStatus status;
        OzmPropertyReadTarget target;
        target.mAttribute = nulls[i];
        const std::string value = std::to_string(i + 7);
        ASSERT_TRUE(ReadTableInto(*nodes[i],
                                  "\tProperties60:  {\n\t\tProperty: \"Extra\", \"double\", \"\"," + value + "\n\t}\n",
                                  target, status, &types));
        OzmProperty onNode = nodes[i]->FindProperty("Extra");
        OzmProperty onNull = nulls[i]->FindProperty("Extra");
        EXPECT_EQ(onNode.IsValid(), i != 1);
        double read = 0;
        (i == 1 ? onNull : onNode).Get(&read, eOzmDouble);
        EXPECT_EQ(read, i + 7);
    }
}

TEST(PropertyDialects, AChildWithoutItsParentKeepsItsWholeNameOnlyInVersion6)
{
    for (bool version6 : {true, false})
    {
        SCOPED_TRACE(version6);
        World world;
        OzmStatus status;
        const std::string table = version6 ? "\tProperties60:  {\n\t\tProperty: \"Gone|Child\", \"int\", \"U\",4\n\t}\n"
                                           : "\tProperties70:  {\n\t\tP: \"Gone|Child\", \"int\", \"\", \"U\",4\n\t}\n";
        ASSERT_TRUE(ReadTable(world, table, {}, status));
        EXPECT_EQ(world.node->FindProperty("Gone|Child").IsValid(), version6);
    }
}

TEST(PropertyDialects, LimitsAreReadOnlyWhereTheRecordHoldsThem)
{
    World world;
    OzmStatus status;
    ASSERT_TRUE(ReadTable(world,
                          "\tProperties60:  {\n"
                          "\t\tProperty: \"Plain\", \"int\", \"U\",5\n"
                          "\t\tProperty: \"Bounded\", \"int\", \"U\",5,0,10\n"
                          "\t\tProperty: \"Choice\", \"enum\", \"U\",1,\"Off~On~\"\n"
                          "\t}\n",
                          {}, status));
    OzmProperty plain = world.node->FindProperty("Plain");
    EXPECT_FALSE(plain.HasMinLimit() || plain.HasMaxLimit());
    OzmProperty bounded = world.node->FindProperty("Bounded");
    EXPECT_EQ(bounded.GetMinLimit(), 0);
    EXPECT_EQ(bounded.GetMaxLimit(), 10);
    OzmProperty choice = world.node->FindProperty("Choice");
    ASSERT_EQ(choice.GetEnumCount(), 2);
    EXPECT_STREQ(choice.GetEnumValue(1), "On");
    int value = 0;
    choice.Get(&value, eOzmEnum);
    EXPECT_EQ(value, 1);
}

TEST(PropertyDialects, AnEmptyOrShortChunkFailsAndTheReadGoesOn)
{
    for (const char* chunk : {"\"\"", "\"AAEC\""})
    {
        SCOPED_TRACE(chunk);
        World world;
        OzmStatus status;
        ASSERT_TRUE(ReadTable(world,
                              std::string("\tProperties60:  {\n\t\tProperty: \"Data\", \"blob\", \"U\",10 {\n"
                                          "\t\t\tBinaryData: ") +
                                  chunk + "\n\t\t}\n\t\tProperty: \"After\", \"int\", \"U\",3\n\t}\n",
                              {}, status));
        EXPECT_STREQ(status.GetErrorString(), "Error decoding binary data chunk. The file may be corrupted.");
        OzmBlob blob;
        world.node->FindProperty("Data").Get(&blob, eOzmBlob);
        EXPECT_EQ(blob.Size(), 0);
        int after = 0;
        world.node->FindProperty("After").Get(&after, eOzmInt);
        EXPECT_EQ(after, 3);
    }
}

// Binary version-6 tables as the writer makes them, each from its list of
// properties, in "Record" blocks.
std::string WriteTables(const std::vector<std::vector<OzmProperty>>& tables, const OzmPropertyRecordStyle& style)
{
    OzmStatus status;
    OzmTestMemoryStream stream;
    {
        OzmIO io(OzmIO::BinaryNormal, status);
        OzmIOFileHeaderInfo info;
        info.mFileVersion = 6100;
        EXPECT_TRUE(io.CreateProjectOnStream(&stream, nullptr, nullptr, true, false, &info));
        for (const std::vector<OzmProperty>& table : tables)
        {
            io.BeginFieldWrite("Record");
            io.BeginBlockWrite();
            io.BeginFieldWrite("Properties60");
            io.BeginBlockWrite();
            for (const OzmProperty& property : table) OzmWritePropertyRecord(io, property, style);
            io.EndBlockWrite();
            io.EndFieldWrite();
            io.EndBlockWrite();
            io.EndFieldWrite();
        }
        io.CloseProject();
    }
    EXPECT_FALSE(status.Error()) << status.GetErrorString();
    return stream.data;
}

// Reads the tables of file into the objects in turn with one record cache,
// each node's attribute taking the marked records.
void ReadTables(const std::string& file, const std::vector<OzmObject*>& nodes)
{
    OzmStatus status;
    OzmTestMemoryStream input(file);
    OzmIO io(OzmIO::BinaryNormal, status);
    ASSERT_TRUE(io.OpenProjectOnStream(&input, nullptr, nullptr));
    OzmDataTypeNameCache types;
    size_t read = 0;
    for (bool more = io.BeginFieldRead("Record"); more && read < nodes.size(); more = io.BeginFieldReadAgain())
    {
        ASSERT_TRUE(io.BeginBlockRead());
        OzmObject* node = nodes[read++];
        OzmPropertyReadTarget target;
        if (OzmNode* owner = OzmCast<OzmNode>(node)) target.mAttribute = owner->GetNodeAttribute();
        EXPECT_TRUE(OzmReadPropertyTable(io, *node, status, &types, target));
        io.EndBlockRead();
        io.EndFieldRead();
    }
    io.CloseProject();
    EXPECT_EQ(read, nodes.size());
}

// A record that changed nothing on one object is passed over on the next
// object of the class only where that object inherits the property too:
// the last record of a property wins on every object, on a node and, for
// a marked record, on its attribute.
struct RepeatCase
{
    const char* name;
    bool marked;          // the attribute's "Size", else the node's translation
    bool presetOnSecond;  // the second object holds a value of its own before the read
    bool movedFirst;      // the second table changes the value before the default record
    // The first table holds the default record twice, so that the second
    // table's default record sits where the same bytes sat before.
    bool twiceOnFirst = false;
};

class RepeatedRecords : public ::testing::TestWithParam<RepeatCase>
{};

TEST_P(RepeatedRecords, TheLastRecordWinsOnEveryObject)
{
    const RepeatCase& test = GetParam();
    World world;
    auto withNull = [&world](const char* name) {
        OzmNode* node = OzmNode::Create(world.scene, name);
        node->SetNodeAttribute(OzmNull::Create(world.manager, name));
        return node;
    };
    auto propertyOf = [&test](OzmNode* node) -> OzmProperty {
        if (test.marked) return static_cast<OzmNull*>(node->GetNodeAttribute())->Size;
        return node->LclTranslation;
    };
    auto change = [&test, &propertyOf](OzmNode* node) {
        const OzmDouble3 moved(1, 2, 3);
        const double size = 7;
        OzmProperty property = propertyOf(node);
        if (test.marked)
            property.Set(&size, eOzmDouble);
        else
            property.Set(&moved, eOzmDouble3);
    };
    OzmNode* fresh = withNull("fresh");
    OzmNode* away = withNull("away");
    change(away);
    OzmPropertyRecordStyle style = OzmVersion6PropertyStyle(false);
    style.mNodeAttributeMark = test.marked;
    std::vector<OzmProperty> second{propertyOf(fresh)};
    if (test.movedFirst) second.insert(second.begin(), propertyOf(away));
    std::vector<OzmProperty> first{propertyOf(fresh)};
    if (test.twiceOnFirst) first.push_back(propertyOf(fresh));
    const std::string file = WriteTables({first, second}, style);

    const std::vector<OzmNode*> nodes{withNull("first"), withNull("second")};
    if (test.presetOnSecond) change(nodes[1]);
    ReadTables(file, {nodes.begin(), nodes.end()});
    for (OzmNode* node : nodes)
    {
        SCOPED_TRACE(node->GetName());
        if (test.marked)
            EXPECT_EQ(static_cast<OzmNull*>(node->GetNodeAttribute())->Size.Get(), OzmNull::sDefaultSize);
        else
            EXPECT_EQ(node->LclTranslation.Get(), OzmDouble3(0, 0, 0));
    }
}

const RepeatCase kRepeats[] = {
    {"Inheriting", false, false, false},
    {"PresetBeforeTheRead", false, true, false},
    {"MovedByAnEarlierRecord", false, false, true},
    {"AttributeInheriting", true, false, false},
    {"AttributePresetBeforeTheRead", true, true, false},
    {"AttributeChangedByAnEarlierRecord", true, false, true},
    {"MovedBeforeARecordMetInItsPlace", false, false, true, true},
    {"AttributeChangedBeforeARecordMetInItsPlace", true, false, true, true},
};
INSTANTIATE_TEST_SUITE_P(Tables, RepeatedRecords, ::testing::ValuesIn(kRepeats),
                         [](const ::testing::TestParamInfo<RepeatCase>& test) { return std::string(test.param.name); });

// Runs of records equal to those the last table of the class held at the
// same places are passed over in one step only while they still change
// nothing: each node ends with the values of the node its table was
// written from, whichever record of a run differs or was changed before it.
TEST(RecordRuns, EveryNodeTakesItsOwnTable)
{
    World world;
    const char* names[] = {"Show",           "Freeze",    "LODBox", "AxisLen", "Lcl Translation", "GeometricScaling",
                           "RotationActive", "Visibility"};
    auto listOf = [&names](OzmNode* node) {
        std::vector<OzmProperty> list;
        for (const char* name : names) list.push_back(node->RootProperty.Find(name));
        return list;
    };
    OzmNode* plain = OzmNode::Create(world.scene, "plain");
    OzmNode* frozen = OzmNode::Create(world.scene, "frozen");
    const OzmBool yes = true;
    frozen->RootProperty.Find("Freeze").Set(&yes, eOzmBool);
    OzmNode* moved = OzmNode::Create(world.scene, "moved");
    const OzmDouble3 away(1, 2, 3);
    moved->LclTranslation.Set(&away, eOzmDouble3);
    // The first record of this table differs (the run starts after it),
    // and it moves a property whose default record the run holds.
    std::vector<OzmProperty> movedFirst = listOf(plain);
    movedFirst[0] = moved->LclTranslation;

    struct Table
    {
        std::vector<OzmProperty> records;
        OzmNode* expected;
        bool preset = false;  // the reading node is moved before the read
    };
    const std::vector<Table> tables{
        {listOf(plain), plain}, {listOf(plain), plain}, {listOf(frozen), frozen},
        {listOf(plain), plain}, {movedFirst, plain},    {listOf(plain), plain, true},
        {listOf(plain), plain}, {listOf(moved), moved}, {listOf(plain), plain},
    };
    std::vector<std::vector<OzmProperty>> lists;
    std::vector<OzmNode*> nodes;
    for (const Table& table : tables)
    {
        lists.push_back(table.records);
        nodes.push_back(OzmNode::Create(world.scene, ("read" + std::to_string(nodes.size())).c_str()));
        if (table.preset) nodes.back()->LclTranslation.Set(&away, eOzmDouble3);
    }
    ReadTables(WriteTables(lists, OzmVersion6PropertyStyle(false)), {nodes.begin(), nodes.end()});
    for (size_t i = 0; i < tables.size(); ++i)
        for (const char* name : names)
        {
            SCOPED_TRACE(std::string(nodes[i]->GetName()) + " " + name);
            EXPECT_TRUE(nodes[i]->RootProperty.Find(name).CompareValue(tables[i].expected->RootProperty.Find(name)));
        }
}

// A run is taken only where every record of it equals the kept one: a
// table whose last or first record differs from the class's last table
// reads that record, and objects of another class whose records bear the
// same names never take a node's run.
TEST(RecordRuns, TakeOnlyRecordsEqualToTheKeptOnes)
{
    World world;
    const char* names[] = {"Show", "Freeze", "LODBox", "AxisLen", "GeometricScaling", "RotationActive", "Visibility"};
    auto listOf = [&names](OzmObject* object) {
        std::vector<OzmProperty> list;
        for (const char* name : names) list.push_back(object->RootProperty.Find(name));
        return list;
    };
    OzmNode* plain = OzmNode::Create(world.scene, "plain");
    OzmNode* faded = OzmNode::Create(world.scene, "faded");  // differs in the last record
    const OzmDouble half = 0.5;
    faded->RootProperty.Find("Visibility").Set(&half, eOzmDouble);
    OzmNode* hidden = OzmNode::Create(world.scene, "hidden");  // differs in the first record
    const OzmBool no = false;
    hidden->RootProperty.Find("Show").Set(&no, eOzmBool);

    struct Table
    {
        OzmNode* written;
        bool node;  // read into a node, else into an object of another class
    };
    const std::vector<Table> tables{
        {plain, true},  {plain, true},  {faded, true}, {plain, true},  {faded, true}, {faded, true},
        {hidden, true}, {plain, false}, {plain, true}, {faded, false}, {plain, true}, {plain, false},
    };
    std::vector<std::vector<OzmProperty>> lists;
    std::vector<OzmObject*> readers;
    for (const Table& table : tables)
    {
        lists.push_back(listOf(table.written));
        const std::string name = "read" + std::to_string(readers.size());
        readers.push_back(table.node ? static_cast<OzmObject*>(OzmNode::Create(world.scene, name.c_str()))
                                     : OzmNull::Create(world.manager, name.c_str()));
    }
    ReadTables(WriteTables(lists, OzmVersion6PropertyStyle(false)), readers);
    for (size_t i = 0; i < tables.size(); ++i)
        for (const char* name : names)
        {
            SCOPED_TRACE(std::string(readers[i]->GetName()) + " " + name);
            const OzmProperty read = readers[i]->RootProperty.Find(name);
            ASSERT_TRUE(read.IsValid());
            EXPECT_TRUE(read.CompareValue(tables[i].written->RootProperty.Find(name)));
        }
}

// ---- Records kept from version 5 ---------------------------------------------------------

TEST(LegacyFields, WordMappings)
{
    EXPECT_EQ(OzmPatchTypeFromName("bezier"), 0);
    EXPECT_EQ(OzmPatchTypeFromName("BezierQuadric"), 1);
    EXPECT_EQ(OzmPatchTypeFromName("CARDINAL"), 2);
    EXPECT_EQ(OzmPatchTypeFromName("BSpline"), 3);
    EXPECT_EQ(OzmPatchTypeFromName("Linear"), 4);
    EXPECT_EQ(OzmReferenceModeFromName("Index"), 1);
    EXPECT_EQ(OzmReferenceModeFromName("IndexToDirect"), 2);
    EXPECT_EQ(OzmReferenceModeFromName("Direct"), 0);
    EXPECT_STREQ(OzmMapDefaultCameraName("Model::Producer Top").Buffer(), "Producer Top");
    EXPECT_STREQ(OzmMapDefaultCameraName("Model::Camera Switcher").Buffer(), "Camera Switcher");
    EXPECT_STREQ(OzmMapDefaultCameraName("Model::Mine").Buffer(), "Model::Mine");
}

TEST(LegacyFields, ChangedControlPointsCountNotANumberAsChanged)
{
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const OzmVector4 a[] = {{0, 0, 0}, {1, 2, 3}, {nan, 0, 0}, {5, 5, 5, 1}};
    const OzmVector4 b[] = {{0, 0, 0}, {1, 2, 4}, {nan, 0, 0}, {5, 5, 5, 2}, {9, 9, 9}};
    OzmArray<int> changed;
    OzmCollectChangedControlPoints(a, 4, b, 5, changed);
    ASSERT_EQ(changed.GetCount(), 2);
    EXPECT_EQ(changed.GetAt(0), 1);
    EXPECT_EQ(changed.GetAt(1), 2);
}

TEST(LegacyFields, FogFieldsMissingInsideTheRecordReadAsZero)
{
    World world;
    OzmStatus status;
    OzmTestMemoryStream stream(std::string(kHeader) + "FogOptions:  {\n\tFlogEnable: 1\n}\n");
    OzmIO io(OzmIO::BinaryNormal, status);
    ASSERT_TRUE(io.OpenProjectOnStream(&stream, nullptr, nullptr));
    world.scene->GlobalLightSettings().AddShadowPlane(OzmGlobalLightSettings::ShadowPlane());
    OzmReadSceneEnvironment(io, *world.scene);
    io.CloseProject();
    const OzmGlobalLightSettings& light = world.scene->GlobalLightSettings();
    EXPECT_TRUE(light.GetFogEnable());
    EXPECT_EQ(light.GetFogStart(), 0);
    EXPECT_EQ(light.GetFogEnd(), 0);
    EXPECT_EQ(light.GetFogDensity(), 0);
    // Absent records leave the defaults: no shadow planes.
    EXPECT_EQ(light.GetShadowPlaneCount(), 0);
}
}  // namespace
