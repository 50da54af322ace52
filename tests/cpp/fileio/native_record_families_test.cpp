// The table of record families checked against the SDK's classes and
// against itself: every row names a class of the SDK under that class's own
// record names, every class with record names has a family, the reader
// reaches every row and reads what a writing row writes with that same row,
// a row shared with an older version calls only what every version's reader
// and writer share, and each file version sees its own rows before those it
// shares, writing in its files' order.

#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <ostream>
#include <string>
#include <utility>
#include <vector>

#include "fileio/native/records/shared_records.h"
#include "fileio/native/v6/ozm6_families.h"
#include "fileio/native/v7/ozm7_families.h"
#include "objects/class_registry.h"
#include "objects/manager.h"
#include "scenegraph/node.h"
#include "scenegraph/pose.h"
#include "sdk_startup.h"
#include "support/param_names.h"

namespace {
using Rows = std::vector<OzmRecordFamily>;

std::vector<OzmRecordFamily> TableRows()
{
    int count = 0;
    const OzmRecordFamily* rows = OzmGetRecordFamilies(&count);
    return Rows(rows, rows + count);
}

const OzmBuiltInClass* BuiltIn(const char* name)
{
    int count = 0;
    const OzmBuiltInClass* rows = OzmGetBuiltInClasses(&count);
    for (int i = 0; i < count; ++i)
        if (std::strcmp(rows[i].mName, name) == 0) return &rows[i];
    return nullptr;
}

std::string Label(const OzmRecordFamily& row)
{
    if (!row.mType) return std::string("(") + (row.mClass ? row.mClass : "") + ")";
    return std::string(row.mType) + (row.mSubType ? std::string("/") + row.mSubType : "");
}

bool Same(const char* a, const char* b)
{
    return std::strcmp(a ? a : "", b ? b : "") == 0;
}

// Every fault of the rows against the SDK's classes and against themselves.
std::vector<std::string> Faults(const Rows& rows, OzmManager& manager)
{
    std::vector<std::string> faults;
    const OzmRecordFamilies families(rows.data(), int(rows.size()), kOzmRecordV7, manager);
    // A row names a class of the SDK (one that waits for its code counts),
    // and the record names the class was given are the row's.
    for (const OzmRecordFamily& row : rows)
    {
        if (!row.mClass) continue;
        const OzmBuiltInClass* own = BuiltIn(row.mClass);
        if (!own)
        {
            faults.push_back(Label(row) + ": no class " + row.mClass);
            continue;
        }
        const OzmClassId classId = manager.FindClass(row.mClass);
        const char* type = classId.IsValid() ? classId.GetOzmFileTypeName(true) : own->mFileTypeName;
        const char* subType = classId.IsValid() ? classId.GetOzmFileSubTypeName() : own->mFileSubTypeName;
        const bool word = row.mType && std::strcmp(row.mType, kOzmAnyRecordType) != 0;
        const bool typeDiffers = word && type && *type && !Same(type, row.mType);
        const bool subTypeDiffers = row.mSubType && subType && *subType && !Same(subType, row.mSubType);
        if (typeDiffers || subTypeDiffers)
            faults.push_back(Label(row) + ": " + row.mClass + " is " + (type ? type : "") + "/" +
                             (subType ? subType : ""));
    }
    // A class of the SDK with record names of its own has a family.
    int count = 0;
    const OzmBuiltInClass* classes = OzmGetBuiltInClasses(&count);
    for (int i = 0; i < count; ++i)
    {
        const OzmBuiltInClass& own = classes[i];
        if (!own.mSlot || !own.mFileTypeName || !own.mSlot->IsValid() || *own.mSlot == OzmObject::ClassId) continue;
        if (&families.ForClass(*own.mSlot) == &families.GetAnyType())
            faults.push_back(std::string(own.mName) + ": no family");
    }
    // The reader reaches every row by its own names: a record a row writes
    // comes back through that row.
    for (int i = 0; i < families.GetCount(); ++i)
    {
        const OzmRecordFamily& row = families.GetAt(i);
        if (!row.mType) continue;
        const OzmRecordFamily& found = families.Find(row.mType, row.mSubType ? row.mSubType : "Unlisted");
        if (&found != &row) faults.push_back(Label(row) + ": read as " + Label(found));
    }
    // No two families share a step: the writer's order is the table's, not
    // an accident of the rows' order.
    for (bool scene : {true, false})
    {
        OzmArray<const OzmRecordFamily*> order;
        families.GetWriteOrder(scene, order);
        for (int i = 1; i < order.GetCount(); ++i)
        {
            const OzmRecordWriting& before = order.GetAt(i - 1)->mWrite;
            const OzmRecordWriting& at = order.GetAt(i)->mWrite;
            if ((scene ? before.mSceneStep : before.mDocumentStep) == (scene ? at.mSceneStep : at.mDocumentStep))
                faults.push_back(Label(*order.GetAt(i)) + ": shares its step with " + Label(*order.GetAt(i - 1)));
        }
    }
    // A row an older version sees too is called with that version's reader
    // and writer: it must call only the shared bodies and contents.
    using OzmSharedRecords::IsShared;
    for (const OzmRecordFamily& row : rows)
        if ((row.mVersions & ~kOzmRecordV7) &&
            ((row.mRead.mBody && !IsShared(row.mRead.mBody)) || (row.mRead.mContent && !IsShared(row.mRead.mContent)) ||
             (row.mWrite.mBody && !IsShared(row.mWrite.mBody)) ||
             (row.mWrite.mContent && !IsShared(row.mWrite.mContent))))
            faults.push_back(Label(row) + ": shared with an older version, calls version-7 code");
    return faults;
}

OzmRecordFamily& Row(Rows& rows, const char* type, const char* subType)
{
    for (OzmRecordFamily& row : rows)
        if (Same(row.mType, type) && Same(row.mSubType, subType)) return row;
    ADD_FAILURE() << type << "/" << (subType ? subType : "") << " has no row";
    return rows.front();
}

struct TableCase
{
    const char* name;
    std::function<void(Rows&)> change;
    std::vector<std::string> faults;
};

void PrintTo(const TableCase& c, std::ostream* out)
{
    *out << c.name;
}

const TableCase kTableCases[] = {
    {"the table as it is", [](Rows&) {}, {}},
    {"a misspelt class",
     [](Rows& rows) { Row(rows, "Model", nullptr).mClass = "OzmNdoe"; },
     {"Model: no class OzmNdoe", "OzmNode: no family"}},
    {"another family's class",
     [](Rows& rows) { Row(rows, "Deformer", "Cluster").mClass = "OzmSkin"; },
     {"Deformer/Cluster: OzmSkin is Deformer/Skin"}},
    {"a family behind the row of any sub-type",
     [](Rows& rows) { std::swap(Row(rows, "Collection", "SelectionSet"), Row(rows, "Collection", nullptr)); },
     {"Collection/SelectionSet: read as Collection"}},
    {"two families in one step",
     [](Rows& rows) { Row(rows, "Deformer", "Cluster").mWrite.mSceneStep = 80; },
     {"Deformer/Cluster: shares its step with Deformer/Skin"}},
    {"a version-7 content shared with version 6",
     [](Rows& rows) { Row(rows, "Deformer", "Skin").mVersions |= kOzmRecordV6; },
     {"Deformer/Skin: shared with an older version, calls version-7 code"}},
    {"a version-7 body shared with version 6",
     [](Rows& rows) { Row(rows, "Model", nullptr).mVersions |= kOzmRecordV6; },
     {"Model: shared with an older version, calls version-7 code"}},
};

class RecordFamilyTable : public ::testing::TestWithParam<TableCase>
{};

TEST_P(RecordFamilyTable, RowsAgreeWithTheClassesAndWithEachOther)
{
    OzmManager* manager = OzmManager::Create();
    Rows rows = TableRows();
    GetParam().change(rows);
    EXPECT_EQ(Faults(rows, *manager), GetParam().faults);
    manager->Destroy();
}

INSTANTIATE_TEST_SUITE_P(Tables, RecordFamilyTable, ::testing::ValuesIn(kTableCases), OzmPrintedParamName());

// ---- Versions ------------------------------------------------------------------

void WriteNothing(OzmRecordWriter&, OzmObject&) {}

TEST(RecordFamilyVersions, EachVersionSeesItsOwnRowsAndTheSharedOnes)
{
    // Models differ between the versions, poses are shared, "Folder"
    // records exist in the older version only.
    // clang-format off
    const OzmRecordFamily rows[] = {
        {.mType = "Model", .mClass = "OzmNode", .mVersions = kOzmRecordV6,
         .mWrite = {.mSceneStep = 10, .mBody = WriteNothing}},
        {.mType = "Model", .mClass = "OzmNode", .mWrite = {.mSceneStep = 10, .mBody = WriteNothing}},
        {.mType = "Pose", .mClass = "OzmPose", .mVersions = kOzmRecordV6 | kOzmRecordV7,
         .mWrite = {.mSceneStep = 20, .mBody = WriteNothing}},
        {.mType = "Folder", .mClass = "OzmCollection", .mVersions = kOzmRecordV6},
        {.mType = kOzmAnyRecordType, .mClass = "OzmObject", .mVersions = kOzmRecordV6 | kOzmRecordV7,
         .mRead = {.mMake = OzmRecordMake::eGeneric}},
    };
    // clang-format on
    OzmManager* manager = OzmManager::Create();
    const OzmRecordFamilies older(rows, 5, kOzmRecordV6, *manager);
    const OzmRecordFamilies current(rows, 5, kOzmRecordV7, *manager);

    EXPECT_EQ(&older.Find("Model", ""), &rows[0]);
    EXPECT_EQ(&current.Find("Model", ""), &rows[1]);
    EXPECT_EQ(&older.Find("Pose", "BindPose"), &rows[2]);
    EXPECT_EQ(&current.Find("Pose", "BindPose"), &rows[2]);
    EXPECT_EQ(&older.Find("Folder", ""), &rows[3]);
    EXPECT_EQ(&current.Find("Folder", ""), &rows[4]);
    EXPECT_EQ(&older.ForClass(OzmNode::ClassId), &rows[0]);
    EXPECT_EQ(&current.ForClass(OzmNode::ClassId), &rows[1]);

    OzmArray<const OzmRecordFamily*> order;
    older.GetWriteOrder(true, order);
    ASSERT_EQ(order.GetCount(), 2);
    EXPECT_EQ(order.GetAt(0), &rows[0]);
    EXPECT_EQ(order.GetAt(1), &rows[2]);
    current.GetWriteOrder(true, order);
    ASSERT_EQ(order.GetCount(), 2);
    EXPECT_EQ(order.GetAt(0), &rows[1]);
    EXPECT_EQ(order.GetAt(1), &rows[2]);
    manager->Destroy();
}

TEST(RecordFamilyVersions, AVersionsOwnRowsComeBeforeTheBaseTable)
{
    // The base table covers both versions where they agree; the older
    // version's own rows override its models and add "Folder" records.
    // clang-format off
    const OzmRecordFamily base[] = {
        {.mType = "Model", .mClass = "OzmNode", .mWrite = {.mSceneStep = 10, .mBody = WriteNothing}},
        {.mType = "Pose", .mClass = "OzmPose", .mVersions = kOzmRecordV6 | kOzmRecordV7,
         .mWrite = {.mSceneStep = 20, .mBody = WriteNothing}},
        {.mType = kOzmAnyRecordType, .mClass = "OzmObject", .mVersions = kOzmRecordV6 | kOzmRecordV7,
         .mRead = {.mMake = OzmRecordMake::eGeneric}},
    };
    const OzmRecordFamily own[] = {
        {.mType = "Folder", .mClass = "OzmCollection", .mVersions = kOzmRecordV6},
        // Written in the same step as the shared poses: the own row first.
        {.mType = "Model", .mClass = "OzmNode", .mVersions = kOzmRecordV6,
         .mWrite = {.mSceneStep = 20, .mBody = WriteNothing}},
    };
    // clang-format on
    OzmManager* manager = OzmManager::Create();
    const OzmRecordFamilies older(own, 2, base, 3, kOzmRecordV6, *manager);

    EXPECT_EQ(older.GetCount(), 4);
    EXPECT_EQ(&older.Find("Model", ""), &own[1]);
    EXPECT_EQ(&older.Find("Pose", "BindPose"), &base[1]);
    EXPECT_EQ(&older.Find("Folder", ""), &own[0]);
    EXPECT_EQ(&older.Find("Unknown", ""), &base[2]);
    EXPECT_EQ(&older.GetAnyType(), &base[2]);
    EXPECT_EQ(&older.ForClass(OzmNode::ClassId), &own[1]);
    EXPECT_EQ(&older.ForClass(OzmPose::ClassId), &base[1]);
    // Each row's class, from either table; none for a row of neither.
    EXPECT_EQ(older.ClassOf(own[0]), manager->FindClass("OzmCollection"));
    EXPECT_EQ(older.ClassOf(base[1]), OzmPose::ClassId);
    EXPECT_EQ(older.ClassOf(base[2]), OzmObject::ClassId);
    const OzmRecordFamily stray{.mClass = "OzmNode"};
    EXPECT_FALSE(older.ClassOf(stray).IsValid());

    OzmArray<const OzmRecordFamily*> order;
    older.GetWriteOrder(true, order);
    ASSERT_EQ(order.GetCount(), 2);
    EXPECT_EQ(order.GetAt(0), &own[1]);
    EXPECT_EQ(order.GetAt(1), &base[1]);
    manager->Destroy();
}

// The version-6 writer's order of families, its own rows among the shared
// ones, is the order its files lay the records out in.
TEST(RecordFamilyVersions, Version6WritesItsFamiliesInItsFilesOrder)
{
    OzmManager* manager = OzmManager::Create();
    const OzmVersion6Families families(*manager);
    auto labels = [&families](bool scene) {
        OzmArray<const OzmRecordFamily*> order;
        families.GetWriteOrder(scene, order);
        std::vector<std::string> out;
        for (int i = 0; i < order.GetCount(); ++i) out.push_back(Label(*order.GetAt(i)));
        return out;
    };
    const std::vector<std::string> geometries = {
        "Geometry/Mesh",         "Geometry/Nurb",       "Geometry/Patch",
        "Geometry/NurbsSurface", "Geometry/NurbsCurve", "Geometry/TrimNurbsSurface",
        "Geometry/Boundary",     "Geometry/Line",       "Geometry/Subdiv"};
    std::vector<std::string> scene = {"Document", "PluginParameters", "Model", "NodeAttribute"};
    scene.insert(scene.end(), geometries.begin(), geometries.end());
    for (const char* label : {"GeometryWeightedMap",
                              "GenericNode",
                              "Container",
                              "SceneInfo",
                              "Pose/BindPose",
                              "SelectionNode",
                              "Collection/SelectionSet",
                              "Collection",
                              "Material",
                              "Deformer/Skin",
                              "Deformer/Cluster",
                              "Deformer/VertexCacheDeformer",
                              "Video",
                              "Texture",
                              "LayeredTexture",
                              "Thumbnail",
                              "Cache",
                              "Implementation",
                              "BindingTable",
                              "BindingOperator",
                              "Pose/CharacterPose",
                              "ControlSetPlug",
                              "Constraint/Character",
                              "Constraint",
                              "GlobalSettings"})
        scene.push_back(label);
    EXPECT_EQ(labels(true), scene);

    std::vector<std::string> document = {
        "Document",     "SceneInfo",       "Material",   "Video",     "Texture", "LayeredTexture", "Implementation",
        "BindingTable", "BindingOperator", "Collection", "Thumbnail", "Model",   "NodeAttribute"};
    document.insert(document.end(), geometries.begin(), geometries.end());
    document.push_back("Constraint");
    EXPECT_EQ(labels(false), document);
    manager->Destroy();
}
}  // namespace
