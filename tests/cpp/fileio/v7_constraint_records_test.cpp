// Constraint records of version-7 files through the object layer: every
// kind written binary and ASCII and read back equal, the "Constraint"
// options, the older parent "Offset" field, and the reference direction of
// files of version 7400 or lower.

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "animation/character/constraint.h"
#include "animation/character/constraint_aim.h"
#include "animation/character/constraint_axis.h"
#include "animation/character/constraint_parent.h"
#include "animation/character/constraint_single_chain_ik.h"
#include "cpp/fileio/ozm_io_test_util.h"
#include "cpp/fileio/v7_record_fixture.h"
#include "fileio/native/codec/ozm_io.h"
#include "fileio/native/v7/constraint_records.h"
#include "fileio/native/v7/reader_ozm7_impl.h"
#include "fileio/native/v7/writer_ozm7_impl.h"
#include "objects/manager.h"
#include "scenegraph/node.h"
#include "scenegraph/scene.h"

using namespace ozmio_test;
using namespace v7_record_test;

namespace {

// Runs the writer's steps in file order: Begin, definitions, objects, connections. The order
// matters because only connections between objects already written are stored. An error in the
// status fails the test here, and the bytes are still returned.
std::string WriteScene(World& world, Form form, const OzmWriterOzm7Impl::Options& options = {}, int version = 7700)
{
    return WriteFile(form, version, [&](OzmIO& io) {
        OzmStatus status;
        OzmWriterOzm7Impl writer(io, *world.manager, status);
        // Replaces the whole option set, so an Options argument with one flag changed keeps the
        // defaults for the rest. It is set before Begin so that no step runs with other options.
        writer.GetOptions() = options;
        writer.Begin(world.scene);
        writer.WriteDefinitions(world.scene);
        writer.WriteObjects(world.scene);
        writer.WriteConnections(world.scene);
        EXPECT_FALSE(status.Error()) << status.GetErrorString();
    });
}

// Reads definitions, objects and connections into the world's scene; the
// codec reports the file's version.
int ReadScene(const std::string& bytes, World& into, const OzmReaderOzm7Impl::Options& options = {}, int version = 7700)
{
    // The mirror of WriteScene. Status and stream are declared ahead of io because locals are
    // destroyed in reverse order and io refers to both. The version must match the one the bytes
    // were written with, since it selects the header width; the return value is what the codec
    // found in the file.
    OzmStatus status;
    MemoryStream stream(bytes);
    OzmIO io(HeaderWidth(version), status);
    io.SetVersion7Mode(true);
    EXPECT_TRUE(io.OpenProjectOnStream(&stream, nullptr, nullptr, false, true)) << status.GetErrorString();
    OzmReaderOzm7Impl reader(io, *into.manager, status);
    reader.GetOptions() = options;
    reader.Begin(into.scene);
    EXPECT_TRUE(reader.ReadDefinitions());
    EXPECT_TRUE(reader.ReadObjects(into.scene));
    // Connections come last because they join objects that ReadObjects has to have created first.
    EXPECT_TRUE(reader.ReadConnections(into.scene));
    EXPECT_FALSE(status.Error()) << status.GetErrorString();
    return io.GetFileVersion();
}

// Collects the scene's direct sources that are constraints, in connection order. The tests pair
// two worlds by index, so this order must be the same on both sides.
std::vector<OzmConstraint*> Constraints(OzmScene* scene)
{
    std::vector<OzmConstraint*> found;
    for (int i = 0; i < scene->GetSrcObjectCount(); ++i)
        if (OzmObject* object = scene->GetSrcObject(i); object->Is(OzmConstraint::ClassId))
            found.push_back(static_cast<OzmConstraint*>(object));
    return found;
}

// Gives a null object a name of its own, so that Describe can print an empty slot and two
// descriptions can still be compared as text.
std::string NameOf(const OzmObject* object)
{
    return object ? object->GetName() : "(none)";
}

// What a constraint holds, in words: kind, constrained object, sources
// with their weights, and the extras of the kinds that have them.
std::string Describe(const OzmConstraint* constraint)
{
    std::string text = std::string(constraint->GetClassId().GetName()) + " type " +
                       std::to_string(constraint->GetConstraintType()) + " on " +
                       NameOf(constraint->GetConstrainedObject()) + " from";
    for (int i = 0; i < constraint->GetConstraintSourceCount(); ++i)
    {
        const OzmObject* source = constraint->GetConstraintSource(i);
        // Weights and offsets are looked up by source object, not by index, so a source read back
        // in another position still shows its own values.
        text += " " + NameOf(source) + "@" + std::to_string(constraint->GetSourceWeight(source));
        if (constraint->Is(OzmConstraintParent::ClassId))
        {
            auto* parent = static_cast<const OzmConstraintParent*>(constraint);
            const OzmVector4 t = parent->GetTranslationOffset(source);
            const OzmVector4 r = parent->GetRotationOffset(source);
            text += " T(" + std::to_string(t[0]) + "," + std::to_string(t[1]) + "," + std::to_string(t[2]) + ")";
            text += " R(" + std::to_string(r[0]) + "," + std::to_string(r[1]) + "," + std::to_string(r[2]) + ")";
        }
    }
    if (constraint->Is(OzmConstraintAim::ClassId))
        text += " up " + NameOf(static_cast<const OzmConstraintAim*>(constraint)->GetWorldUpObject());
    if (constraint->Is(OzmConstraintSingleChainIK::ClassId))
    {
        auto* ik = static_cast<const OzmConstraintSingleChainIK*>(constraint);
        text += " joints " + NameOf(ik->GetFirstJointObject()) + "-" + NameOf(ik->GetEndJointObject()) + " effector " +
                NameOf(ik->GetEffectorObject()) + " poles";
        for (int i = 0; i < ik->GetConstraintPoleVectorCount(); ++i)
        {
            const OzmObject* pole = ik->GetPoleVectorObject(i);
            text += " " + NameOf(pole) + "@" + std::to_string(ik->GetSourceWeight(pole));
        }
    }
    return text;
}

// Every value property of a must be in b with the same value.
void ExpectSameValues(const OzmConstraint* a, const OzmConstraint* b)
{
    // The check goes one way: a property that exists in b alone is not noticed. Nested properties
    // are found through their hierarchical names.
    const OzmProperty& root = a->RootProperty;
    for (OzmProperty property = root.GetFirstDescendent(); property.IsValid();
         property = root.GetNextDescendent(property))
    {
        // Reference properties hold connections, not values; what they point to is compared
        // through Describe.
        if (property.GetPropertyDataType().GetType() == eOzmReference) continue;
        const OzmString name = property.GetHierarchicalName();
        OzmProperty other = b->RootProperty.FindHierarchical(name.Buffer());
        // A failed ASSERT leaves this helper only. The remaining properties of the constraint are
        // skipped while the calling test goes on.
        ASSERT_TRUE(other.IsValid()) << a->GetName() << " " << name.Buffer();
        EXPECT_TRUE(property.CompareValue(other)) << a->GetName() << " " << name.Buffer();
    }
}

// One constraint of every kind with sources, weights other than the
// default, offsets and a changed value.
void BuildEveryKind(World& world)
{
    // Three nodes serve all six constraints. The creation order below is the order Constraints
    // returns them in, and the tests rely on it being the same for two worlds built by this
    // function.
    OzmNode* a = world.Node("A");
    OzmNode* b = world.Node("B");
    OzmNode* target = world.Node("Target");

    auto* position = OzmConstraintPosition::Create(world.scene, "Position");
    position->SetConstrainedObject(target);
    position->AddConstraintSource(a, 30.0);
    // Added without a weight, so that one constraint carries both an explicit and a default
    // weight.
    position->AddConstraintSource(b);
    auto* rotation = OzmConstraintRotation::Create(world.scene, "Rotation");
    rotation->SetConstrainedObject(target);
    rotation->AddConstraintSource(b, 45.0);
    auto* scale = OzmConstraintScale::Create(world.scene, "Scale");
    scale->SetConstrainedObject(target);
    scale->AddConstraintSource(a, 12.5);
    const double weight = 60.0;
    scale->Weight.Set(&weight, eOzmDouble);

    auto* parent = OzmConstraintParent::Create(world.scene, "Parent");
    parent->SetConstrainedObject(target);
    parent->AddConstraintSource(a, 70.0);
    parent->AddConstraintSource(b);
    // The translation offset goes to A and the rotation offset to B, so a reader that mixes up the
    // sources or the two kinds of offset gives a different description.
    parent->SetTranslationOffset(a, OzmVector4(1.0, 2.0, 3.0, 1.0));
    parent->SetRotationOffset(b, OzmVector4(10.0, 20.0, 30.0, 1.0));
    const bool on = true;
    parent->AffectScalingX.Set(&on, eOzmBool);

    auto* aim = OzmConstraintAim::Create(world.scene, "Aim");
    aim->SetConstrainedObject(target);
    aim->AddConstraintSource(b, 80.0);
    // The up object is A while the source is B, which keeps the two references apart in the
    // description.
    aim->SetWorldUpObject(a);
    const bool off = false;
    aim->Active.Set(&off, eOzmBool);

    auto* ik = OzmConstraintSingleChainIK::Create(world.scene, "IK");
    ik->SetFirstJointObject(a);
    ik->SetEndJointObject(b);
    // Target is the effector and also a pole vector, so the same node is reached through two
    // properties of one constraint.
    ik->SetEffectorObject(target);
    ik->AddPoleVectorObject(a, 55.0);
    ik->AddPoleVectorObject(target);
}

class ConstraintRecords : public ::testing::TestWithParam<Form>
{};

TEST_P(ConstraintRecords, EveryKindReadsBackEqual)
{
    World original;
    BuildEveryKind(original);
    World read(original);
    ReadScene(WriteScene(original, GetParam()), read);

    const std::vector<OzmConstraint*> written = Constraints(original.scene);
    const std::vector<OzmConstraint*> back = Constraints(read.scene);
    // Guards against an empty comparison: had both scenes no constraints, the loop below would
    // pass without checking anything. The number has to follow BuildEveryKind when a kind is
    // added.
    ASSERT_EQ(written.size(), 6u);
    ASSERT_EQ(back.size(), written.size());
    for (size_t i = 0; i < written.size(); ++i)
    {
        EXPECT_EQ(back[i]->GetClassId(), written[i]->GetClassId());
        EXPECT_EQ(Describe(back[i]), Describe(written[i]));
        // The written constraint comes first because the check walks the properties of its first
        // argument.
        ExpectSameValues(written[i], back[i]);
    }
}

TEST_P(ConstraintRecords, ConstraintOptionOffKeepsNone)
{
    World original;
    BuildEveryKind(original);

    OzmWriterOzm7Impl::Options noExport;
    noExport.mConstraint = false;
    World unwritten(original);
    // Here the writer leaves the constraints out and the reader runs with default options, so an
    // empty result comes from the file itself.
    ReadScene(WriteScene(original, GetParam(), noExport), unwritten);
    EXPECT_TRUE(Constraints(unwritten.scene).empty());
    EXPECT_NE(unwritten.scene->GetRootNode()->FindChild("Target"), nullptr);

    OzmReaderOzm7Impl::Options noImport;
    noImport.mConstraint = false;
    World unread(original);
    // The reverse case: the file does hold the constraints and the reader has to drop them. Target
    // must survive in both cases, which shows that the option affects constraints and not the
    // nodes they refer to.
    ReadScene(WriteScene(original, GetParam()), unread, noImport);
    EXPECT_TRUE(Constraints(unread.scene).empty());
    EXPECT_EQ(unread.scene->GetSrcObjectCount(OzmCriteria::ObjectType(OzmConstraint::ClassId)), 0);
    EXPECT_NE(unread.scene->GetRootNode()->FindChild("Target"), nullptr);
}

// Also runs Version7400ReferencesReadAsToday, which is defined further down. GoogleTest joins
// tests and instantiations at start-up, so their order in the source does not matter.
INSTANTIATE_TEST_SUITE_P(Forms, ConstraintRecords, ::testing::Values(Form::eBinary, Form::eAscii), FormName);

// ---- The older parent layout -------------------------------------------------

struct OlderOffsetCase
{
    const char* name;
    // The "Version" field of the constraint record, not the version of the file, which is 7700 in
    // these cases.
    int version;
    std::vector<double> offset;  // empty: no "Offset" field
    // Whether the first source is expected to receive the offset.
    bool applied;
};

// The six numbers are rotation first, then translation: 10, 20, 30 and 1, 2, 3. Version 100
// against 101 fixes the lower limit, and four numbers show that a partial offset is dropped whole
// instead of setting the rotation alone.
const OlderOffsetCase kOlderOffsetCases[] = {
    {"Version101SetsFirstSource", 101, {10, 20, 30, 1, 2, 3}, true},
    {"Version100IgnoresOffset", 100, {10, 20, 30, 1, 2, 3}, false},
    {"ShortOffsetIgnored", 101, {10, 20, 30, 1}, false},
    {"NoOffsetField", 101, {}, false},
};

class OlderParentOffset : public ::testing::TestWithParam<std::tuple<OlderOffsetCase, Form>>
{};

// GoogleTest wants unique names of letters, digits and underscores, hence the joined form such as
// "ShortOffsetIgnoredAscii".
std::string OlderOffsetName(const ::testing::TestParamInfo<std::tuple<OlderOffsetCase, Form>>& info)
{
    return std::string(std::get<0>(info.param).name) + (std::get<1>(info.param) == Form::eBinary ? "Binary" : "Ascii");
}

TEST_P(OlderParentOffset, SetsOnlyFromSixNumbersOfVersion101)
{
    const auto& [test, form] = GetParam();
    World original;
    OzmNode* a = original.Node("A");
    OzmNode* b = original.Node("B");
    auto* parent = OzmConstraintParent::Create(original.scene, "Parent");
    OzmNode* child = original.Node("Child");
    parent->SetConstrainedObject(child);
    parent->AddConstraintSource(a);
    parent->AddConstraintSource(b);

    // The records as an older writer laid them out: the parent's "Version"
    // and "Offset" ahead of its properties.
    const std::string bytes = WriteFile(form, 7700, [&](OzmIO& io) {
        OzmStatus status;
        OzmWriterOzm7Impl writer(io, *original.manager, status);
        writer.Begin(original.scene);
        writer.WriteDefinitions(original.scene);
        // The "Objects" section is spelled out by hand because the record needs fields in a place
        // and with values that the test chooses.
        io.BeginFieldWrite("Objects");
        io.BeginBlockWrite();
        for (OzmObject* node : {a, b, child})
        {
            // WriteObjectHeader leaves its field open, so it has to be matched by an EndFieldWrite
            // after the block. An empty block is enough for the nodes, which matter only as ends
            // of connections.
            writer.WriteObjectHeader(node, "Model", "Null");
            io.BeginBlockWrite();
            io.EndBlockWrite();
            io.EndFieldWrite();
        }
        writer.WriteObjectHeader(parent, "Constraint", "Parent-Child");
        io.BeginBlockWrite();
        io.WriteFieldString("Type", "Parent-Child");
        io.WriteFieldInt("MultiLayer", 0);
        io.WriteFieldInt("Version", test.version);
        if (!test.offset.empty())
        {
            io.BeginFieldWrite("Offset");
            io.WriteValueDoubles(test.offset.data(), static_cast<int>(test.offset.size()));
            io.EndFieldWrite();
        }
        writer.WriteProperties70(parent);
        io.EndBlockWrite();
        io.EndFieldWrite();
        io.EndBlockWrite();
        io.EndFieldWrite();
        // Restores the links from both sources to the constraint on reading. Without them there
        // would be no first source to give the offset to.
        writer.WriteConnections(original.scene);
    });

    World read(original);
    ReadScene(bytes, read);
    const std::vector<OzmConstraint*> back = Constraints(read.scene);
    ASSERT_EQ(back.size(), 1u);
    auto* readParent = static_cast<OzmConstraintParent*>(back[0]);
    ASSERT_EQ(readParent->GetConstraintSourceCount(), 2);
    OzmObject* first = readParent->GetConstraintSource(0);
    OzmObject* second = readParent->GetConstraintSource(1);
    // Fixes which source is first before the offsets are compared, because the older field names
    // no source.
    ASSERT_EQ(NameOf(first), "A");

    const OzmVector4 r = readParent->GetRotationOffset(first);
    const OzmVector4 t = readParent->GetTranslationOffset(first);
    if (test.applied)
    {
        EXPECT_EQ(r, OzmVector4(10.0, 20.0, 30.0, 1.0));
        EXPECT_EQ(t, OzmVector4(1.0, 2.0, 3.0, 1.0));
    }
    else
    {
        // The untouched offset is zero with a fourth component of 1, not four zeros.
        EXPECT_EQ(r, OzmVector4(0.0, 0.0, 0.0, 1.0));
        EXPECT_EQ(t, OzmVector4(0.0, 0.0, 0.0, 1.0));
    }
    // The older field holds a single offset, so the second source keeps its default in all cases.
    EXPECT_EQ(readParent->GetRotationOffset(second), OzmVector4(0.0, 0.0, 0.0, 1.0));
    EXPECT_EQ(readParent->GetTranslationOffset(second), OzmVector4(0.0, 0.0, 0.0, 1.0));
}

INSTANTIATE_TEST_SUITE_P(Cases, OlderParentOffset,
                         ::testing::Combine(::testing::ValuesIn(kOlderOffsetCases),
                                            ::testing::Values(Form::eBinary, Form::eAscii)),
                         OlderOffsetName);

// ---- Reference direction of files of version 7400 or lower -------------------

// The reference properties that older files store the other way round.
std::vector<const char*> ReversedReferences(const OzmConstraint* constraint)
{
    // The names differ in spelling as well: the parent kind uses "Constrained object (Child)", the
    // others "Constrained Object". For the chain kind the two joints are reversed, while effector
    // and pole vectors are not listed.
    if (constraint->Is(OzmConstraintSingleChainIK::ClassId)) return {"First Joint", "End Joint"};
    if (constraint->Is(OzmConstraintParent::ClassId)) return {"Constrained object (Child)"};
    return {"Constrained Object"};
}

TEST_P(ConstraintRecords, Version7400ReferencesReadAsToday)
{
    World older;
    BuildEveryKind(older);
    World today;
    BuildEveryKind(today);
    // Older writers made the property a source of the object.
    for (OzmConstraint* constraint : Constraints(older.scene))
        for (const char* name : ReversedReferences(constraint))
        {
            // Turns one link round: the object found as the property's source is disconnected and
            // then connected as its destination. Disconnecting first keeps the property from being
            // linked both ways.
            OzmProperty property = constraint->RootProperty.Find(name);
            OzmObject* object = property.GetSrcObject(0);
            ASSERT_NE(object, nullptr) << name;
            property.DisconnectAllSrcObject();
            ASSERT_TRUE(property.ConnectDstObject(object));
        }

    World read(older);
    // The version goes to both sides, and the returned 7400 proves that the file really carries
    // it.
    EXPECT_EQ(ReadScene(WriteScene(older, GetParam(), {}, 7400), read, {}, 7400), 7400);
    const std::vector<OzmConstraint*> back = Constraints(read.scene);
    const std::vector<OzmConstraint*> expected = Constraints(today.scene);
    ASSERT_EQ(back.size(), expected.size());
    for (OzmConstraint* constraint : back)
        for (const char* name : ReversedReferences(constraint))
            EXPECT_EQ(constraint->RootProperty.Find(name).GetDstObjectCount(), 1) << constraint->GetName();

    // Works on the whole scene in a separate step, so it has to run after the connections have
    // been read.
    OzmReverseConstraintReferences(read.scene);
    for (size_t i = 0; i < expected.size(); ++i)
    {
        EXPECT_EQ(Describe(back[i]), Describe(expected[i]));
        // No destination may remain: the link is moved, not doubled. Describe alone would not show
        // a leftover.
        for (const char* name : ReversedReferences(back[i]))
            EXPECT_EQ(back[i]->RootProperty.Find(name).GetDstObjectCount(), 0) << back[i]->GetName() << " " << name;
    }
}
}  // namespace
