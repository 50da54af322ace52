// Scene records of version-7 files: the fields of older writers read into
// today's attributes, models' own fields, pose and selection records with
// counts that lie, the global settings' placement by version, and the
// down-conversion for older export versions undone after writing.

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <string>
#include <vector>

#include "animation/character/character.h"
#include "cpp/fileio/ozm_io_test_util.h"
#include "fileio/native/codec/ozm_io.h"
#include "fileio/native/records/scene_preparation.h"
#include "fileio/native/v7/model_records.h"
#include "fileio/native/v7/reader_ozm7.h"
#include "fileio/native/v7/reader_ozm7_impl.h"
#include "fileio/native/v7/writer_ozm7_impl.h"
#include "geometry/blend_shape.h"
#include "geometry/geometry.h"
#include "geometry/shape.h"
#include "objects/manager.h"
#include "scenegraph/camera.h"
#include "scenegraph/camera_switcher.h"
#include "scenegraph/global_settings.h"
#include "scenegraph/light.h"
#include "scenegraph/marker.h"
#include "scenegraph/node.h"
#include "scenegraph/pose.h"
#include "scenegraph/scene.h"
#include "scenegraph/selection.h"
#include "scenegraph/skeleton.h"

using namespace ozmio_test;

namespace {
// Owns one manager and the scene created in it. The destructor destroys the manager, so a pointer
// handed out by Node or Find must not be used once its World is gone. Round-trip tests keep two of
// these, one written from and one read into, so an object found in the second came out of the file
// and not from the setup.
struct World
{
    // Members are initialised in the order they are declared, not in the order of this list. The
    // scene is created from the manager, so manager has to stay declared ahead of scene.
    World() : manager(OzmManager::Create()), scene(OzmScene::Create(manager, "Scene")) {}
    ~World() { manager->Destroy(); }
    // A copy would hold the same manager pointer, and the two destructors would destroy it twice.
    World(const World&) = delete;
    World& operator=(const World&) = delete;

    // Puts the new node under the root node, so it belongs to the scene's hierarchy when the
    // writer runs. Without an attribute the node stays bare, which the selection tests use for
    // plain targets.
    OzmNode* Node(const char* name, OzmNodeAttribute* attribute = nullptr)
    {
        OzmNode* node = OzmNode::Create(scene, name);
        scene->GetRootNode()->AddChild(node);
        if (attribute) node->SetNodeAttribute(attribute);
        return node;
    }

    // Scans the objects connected to the scene and returns the first whose class and name both
    // fit, or null. Is also accepts derived classes: asking for OzmNodeAttribute finds an OzmNull
    // or an OzmSkeleton. The name is compared without the record prefix, so "NodeAttribute::old"
    // in a file is looked up as "old".
    template <class T>
    T* Find(const char* name) const
    {
        for (int i = 0; i < scene->GetSrcObjectCount(); ++i)
        {
            OzmObject* object = scene->GetSrcObject(i);
            if (object->Is(T::ClassId) && std::string(object->GetName()) == name) return static_cast<T*>(object);
        }
        return nullptr;
    }

    OzmManager* manager;
    OzmScene* scene;
};

using Body = std::function<void(OzmIO&)>;

// Builds a complete version-7 file in memory: body runs between creating and closing the project
// and writes the sections. If the project cannot be created, the test is marked failed and an
// empty string comes back, with body not run.
std::string WriteFile(int version, bool binary, const Body& body)
{
    OzmStatus status;
    MemoryStream stream;
    {
        // Versions up to 7400 use the normal binary layout and later ones the large one, so 7400
        // gives BinaryNormal and 7700 BinaryLarge. Read picks by the same rule, and the two have
        // to stay in step.
        OzmIO io(version <= 7400 ? OzmIO::BinaryNormal : OzmIO::BinaryLarge, status);
        io.SetVersion7Mode(true);
        OzmIOFileHeaderInfo info;
        info.mFileVersion = version;
        if (!io.CreateProjectOnStream(&stream, nullptr, nullptr, binary, false, &info))
        {
            ADD_FAILURE() << status.GetErrorString();
            return std::string();
        }
        body(io);
        io.CloseProject();
    }
    // Checked after the project is closed and io has gone out of scope, so an error set while
    // closing fails the test as well.
    EXPECT_FALSE(status.Error()) << status.GetErrorString();
    return stream.data;
}

// A file whose "Definitions" declare the kinds and whose "Objects" hold
// what records writes, in binary.
std::string WriteRecords(const std::vector<const char*>& kinds, const Body& records, int version = 7700)
{
    // Writes "Definitions" ahead of "Objects", the order in which Read asks for them. No
    // connections section is written, yet Read expects ReadConnections to succeed, so a file
    // without that section has to count as valid.
    return WriteFile(version, true, [&](OzmIO& io) {
        io.BeginFieldWrite("Definitions");
        io.BeginBlockWrite();
        for (const char* kind : kinds)
        {
            io.BeginFieldWrite("ObjectType");
            io.WriteValueString(kind);
            io.BeginBlockWrite();
            // The count stays 1 however many records follow. WritePoseFile stores two "Model"
            // records under it, and the pose tests expect both nodes to be read.
            io.WriteFieldInt("Count", 1);
            io.EndBlockWrite();
            io.EndFieldWrite();
        }
        io.EndBlockWrite();
        io.EndFieldWrite();
        io.BeginFieldWrite("Objects");
        io.BeginBlockWrite();
        records(io);
        io.EndBlockWrite();
        io.EndFieldWrite();
    });
}

// Writes the head of an object record, which is id, prefixed name and sub type, and leaves its
// block open for the caller's fields. It has to be paired with EndRecord, or the fields that
// follow would land inside this record.
void BeginRecord(OzmIO& io, const char* type, OzmInt64 id, const char* name, const char* subType)
{
    io.BeginFieldWrite(type);
    io.WriteValueInt64(id);
    io.WriteValueString(name);
    io.WriteValueString(subType);
    io.BeginBlockWrite();
}

// Closes in the reverse order of BeginRecord: first the block, then the field that holds it.
void EndRecord(OzmIO& io)
{
    io.EndBlockWrite();
    io.EndFieldWrite();
}

// Stores the values one after another in a single field. This differs from the pose matrices
// below, which go through WriteArrayDouble as one array value. Taking the vector by value lets
// callers pass a brace list such as {0.1, 0.2, 0.3}.
void Doubles(OzmIO& io, const char* name, std::vector<double> values)
{
    io.BeginFieldWrite(name);
    io.WriteValueDoubles(values.data(), int(values.size()));
    io.EndFieldWrite();
}

// Reads bytes into the scene of an existing World. The version has to be the one the bytes were
// written with, because it selects the binary layout. A failed ASSERT leaves only this helper, not
// the test, so callers still check that the object they look for is there.
void Read(const std::string& bytes, World& into, int version = 7700)
{
    OzmStatus status;
    MemoryStream stream(bytes);
    OzmIO io(version <= 7400 ? OzmIO::BinaryNormal : OzmIO::BinaryLarge, status);
    io.SetVersion7Mode(true);
    ASSERT_TRUE(io.OpenProjectOnStream(&stream, nullptr, nullptr, false, true)) << status.GetErrorString();
    OzmReaderOzm7Impl reader(io, *into.manager, status);
    reader.Begin(into.scene);
    EXPECT_TRUE(reader.ReadDefinitions());
    EXPECT_TRUE(reader.ReadObjects(into.scene));
    // Connections come last because they link objects, which ReadObjects has to have created by
    // then.
    EXPECT_TRUE(reader.ReadConnections(into.scene));
    EXPECT_FALSE(status.Error()) << status.GetErrorString();
}

// Saves a whole scene through the writer in the order its sections take in the file. Tests pass
// binary as false when they want to search the text for fields, and keep the default when the
// result goes to Read.
std::string Write(World& world, int version = 7700, bool binary = true)
{
    return WriteFile(version, binary, [&](OzmIO& io) {
        OzmStatus status;
        OzmWriterOzm7Impl writer(io, *world.manager, status);
        writer.Begin(world.scene);
        // The global settings are written here only if the writer places them at the top of the
        // file for this version. They have to precede the definitions, so the call cannot move
        // further down.
        if (writer.GlobalSettingsAtTop()) writer.WriteGlobalSettings(world.scene);
        writer.WriteDefinitions(world.scene);
        writer.WriteObjects(world.scene);
        writer.WriteConnections(world.scene);
        // The writer has a status of its own, separate from the one WriteFile checks for the
        // stream, so both have to be examined.
        EXPECT_FALSE(status.Error()) << status.GetErrorString();
    });
}

// The property is passed by value but still refers to the object's own: LightFixUp sets
// own->InnerAngle through this helper and later reads 5.0 back from the light.
void SetDouble(OzmProperty property, double value)
{
    property.Set(&value, eOzmDouble);
}

// Serves properties looked up by name, such as "HotSpot", which have no typed member to call Get
// on. The value starts at 0.0, so a Get that stores nothing cannot pass a comparison with the
// non-zero numbers used in these tests.
double GetDouble(const OzmProperty& property)
{
    double value = 0.0;
    property.Get(&value, eOzmDouble);
    return value;
}

OzmDouble3 GetDouble3(const OzmProperty& property)
{
    OzmDouble3 value;
    property.Get(&value, eOzmDouble3);
    return value;
}

// ---- Older attribute layouts -------------------------------------------------

struct OlderRecord
{
    // Becomes the last part of the test's name, so it has to be unique in the table and made of
    // letters and digits only.
    const char* name;
    // The third value of the record head. It decides which class the reader creates: "Null" gives
    // an OzmNull, while "Root", "Limb", "LimbNode" and "Effector" give an OzmSkeleton of differing
    // type.
    const char* subType;
    Body body;
    // Receives the attribute that was read, already known not to be null. Each check has to
    // confirm the class before it casts the pointer down.
    std::function<void(OzmObject*)> check;
};

class OlderAttributeRecords : public ::testing::TestWithParam<OlderRecord>
{};

// Wraps the entry's fields in one "NodeAttribute" record and reads the file back. No "Model"
// record exists, so the attribute is not reached through a node; Find sees it because the reader
// connects it to the scene.
TEST_P(OlderAttributeRecords, ReadIntoTodaysClasses)
{
    const OlderRecord& test = GetParam();
    World world;
    const std::string bytes = WriteRecords({"NodeAttribute"}, [&](OzmIO& io) {
        BeginRecord(io, "NodeAttribute", 7, "NodeAttribute::old", test.subType);
        test.body(io);
        EndRecord(io);
    });
    Read(bytes, world);
    OzmNodeAttribute* attribute = world.Find<OzmNodeAttribute>("old");
    ASSERT_NE(attribute, nullptr);
    test.check(attribute);
}

// Writes the older property form, in which each property is a field under its own name. The newer
// form is a "Properties70" block of "P" fields; the Properties70Wins entry writes both into one
// record.
void PropertiesBlock(OzmIO& io, const Body& fields)
{
    io.BeginFieldWrite("Properties");
    io.BeginBlockWrite();
    fields(io);
    io.EndBlockWrite();
    io.EndFieldWrite();
}

// Writes one inner "Channel" field, named after an axis, with its number in "Default". The caller
// opens the outer channel, "Color" or "Transform", that gives the number its meaning.
void ColorChannel(OzmIO& io, const char* axis, double value)
{
    io.BeginFieldWrite("Channel");
    io.WriteValueString(axis);
    io.BeginBlockWrite();
    io.WriteFieldDouble("Default", value);
    io.EndBlockWrite();
    io.EndFieldWrite();
}

// clang-format off
const OlderRecord kOlderRecords[] = {
    {"NullSize", "Null",
     [](OzmIO& io) { PropertiesBlock(io, [](OzmIO& p) { p.WriteFieldDouble("Size", 42.0); }); },
     [](OzmObject* o) {
         ASSERT_EQ(o->GetClassId(), OzmNull::ClassId);
         EXPECT_EQ(static_cast<OzmNull*>(o)->Size.Get(), 42.0);
     }},
    {"RootSize", "Root",
     [](OzmIO& io) { PropertiesBlock(io, [](OzmIO& p) { p.WriteFieldDouble("Size", 3.0); }); },
     [](OzmObject* o) {
         ASSERT_TRUE(o->Is(OzmSkeleton::ClassId));
         auto* s = static_cast<OzmSkeleton*>(o);
         EXPECT_EQ(s->GetSkeletonType(), OzmSkeleton::eRoot);
         EXPECT_EQ(s->Size.Get(), 3.0);
     }},
    {"LimbLengthSizeColor", "Limb",
     [](OzmIO& io) {
         // The limb length is a field of the record itself, while size and colour lie in the
         // "Properties" block, so this entry makes the reader collect values from both places.
         io.WriteFieldDouble("LimbLength", 7.0);
         PropertiesBlock(io, [](OzmIO& p) {
             p.WriteFieldDouble("Size", 2.0);
             Doubles(p, "Color", {0.1, 0.2, 0.3});
         });
     },
     [](OzmObject* o) {
         ASSERT_TRUE(o->Is(OzmSkeleton::ClassId));
         auto* s = static_cast<OzmSkeleton*>(o);
         EXPECT_EQ(s->GetSkeletonType(), OzmSkeleton::eLimb);
         EXPECT_EQ(s->LimbLength.Get(), 7.0);
         EXPECT_EQ(s->Size.Get(), 2.0);
         // The file gives three colour components; the fourth is expected to be filled in as 1.0.
         EXPECT_EQ(s->GetLimbNodeColor(), OzmColor(0.1, 0.2, 0.3, 1.0));
     }},
    {"LimbNodeSizeInMetres", "LimbNode",
     [](OzmIO& io) { io.WriteFieldDouble("Size", 0.5); },
     [](OzmObject* o) {
         ASSERT_TRUE(o->Is(OzmSkeleton::ClassId));
         EXPECT_EQ(static_cast<OzmSkeleton*>(o)->GetSkeletonType(), OzmSkeleton::eLimbNode);
         // A "Size" directly in a limb node's record is scaled by 100, so 0.5 reads as 50.0. The
         // "Size" inside the "Properties" block of the "Limb" entry above is taken unscaled: 2.0
         // stays 2.0.
         EXPECT_EQ(static_cast<OzmSkeleton*>(o)->Size.Get(), 50.0);
     }},
    {"Effector", "Effector", [](OzmIO&) {},
     [](OzmObject* o) {
         ASSERT_TRUE(o->Is(OzmSkeleton::ClassId));
         EXPECT_EQ(static_cast<OzmSkeleton*>(o)->GetSkeletonType(), OzmSkeleton::eEffector);
     }},
    {"MarkerProperties", "OpticalMarker",
     [](OzmIO& io) {
         PropertiesBlock(io, [](OzmIO& p) {
             p.WriteFieldInt("Look", 3);
             p.WriteFieldDouble("Size", 4.0);
             Doubles(p, "Color", {0.5, 0.25, 0.125});
             Doubles(p, "IKPivot", {1.0, 2.0, 3.0});
             p.WriteFieldInt("ShowLabel", 1);
         });
     },
     [](OzmObject* o) {
         ASSERT_TRUE(o->Is(OzmMarker::ClassId));
         auto* m = static_cast<OzmMarker*>(o);
         EXPECT_EQ(m->GetType(), OzmMarker::eOptical);
         EXPECT_EQ(int(m->Look.Get()), 3);
         EXPECT_EQ(m->Size.Get(), 4.0);
         EXPECT_EQ(GetDouble3(m->Color), OzmDouble3(0.5, 0.25, 0.125));
         EXPECT_EQ(GetDouble3(m->IKPivot), OzmDouble3(1.0, 2.0, 3.0));
         EXPECT_TRUE(m->ShowLabel.Get());
     }},
    {"MarkerColorChannelsAndIK", "IKEffector",
     [](OzmIO& io) {
         // This channel has an "X" too and comes before the colour. A reader that took the first
         // "X" it met would give red 9.0 instead of 0.2, so the outer channel's name has to be
         // respected.
         io.BeginFieldWrite("Channel");
         io.WriteValueString("Transform");
         io.BeginBlockWrite();
         ColorChannel(io, "X", 9.0);
         io.EndBlockWrite();
         io.EndFieldWrite();
         io.BeginFieldWrite("Channel");
         io.WriteValueString("Color");
         io.BeginBlockWrite();
         ColorChannel(io, "X", 0.2);
         // The "Y" axis is left out on purpose of the check as well: blue still has to come from
         // "Z", which shows that the components are placed by axis name and not by their position
         // in the channel.
         ColorChannel(io, "Z", 0.7);
         io.EndBlockWrite();
         io.EndFieldWrite();
         io.WriteFieldDouble("IKReachTranslation", 25.0);
         io.WriteFieldDouble("IKPull", 5.0);
     },
     [](OzmObject* o) {
         ASSERT_TRUE(o->Is(OzmMarker::ClassId));
         auto* m = static_cast<OzmMarker*>(o);
         EXPECT_EQ(m->GetType(), OzmMarker::eEffectorIK);
         const OzmDouble3 color = GetDouble3(m->Color);
         EXPECT_EQ(color[0], 0.2);
         EXPECT_EQ(color[2], 0.7);
         EXPECT_EQ(m->GetDefaultIKReachTranslation(), 25.0);
         EXPECT_EQ(GetDouble(m->RootProperty.Find("IK Pull")), 5.0);
         // The file has no field for this property; it has to exist on an IK effector all the
         // same.
         EXPECT_TRUE(m->RootProperty.Find("IK Pull Hips").IsValid());
     }},
    {"CameraDefaults", "Camera",
     [](OzmIO& io) { Doubles(io, "LookAt", {4.0, 5.0, 6.0}); },
     [](OzmObject* o) {
         ASSERT_EQ(o->GetClassId(), OzmCamera::ClassId);
         auto* c = static_cast<OzmCamera*>(o);
         // "LookAt" is the only field in the record and ends up in InterestPosition. The values
         // checked below are not in the file, so they have to be there without it.
         EXPECT_EQ(GetDouble3(c->InterestPosition), OzmDouble3(4.0, 5.0, 6.0));
         EXPECT_EQ(GetDouble3(c->AudioColor), OzmDouble3(0.0, 1.0, 0.0));
         EXPECT_EQ(c->OrthoZoom.Get(), 1.0);
         EXPECT_TRUE(c->ShowInfoOnMoving.Get());
     }},
    {"SwitcherNames", "CameraSwitcher",
     [](OzmIO& io) {
         io.WriteFieldInt("CameraId", 3);
         io.BeginFieldWrite("CameraIndexName");
         // One field holds the whole list of names. A "Model::" prefix is removed and a name
         // without one is kept, so the list reads back as "front" and "side" in that order.
         io.WriteValueString("Model::front");
         io.WriteValueString("side");
         io.EndFieldWrite();
     },
     [](OzmObject* o) {
         ASSERT_EQ(o->GetClassId(), OzmCameraSwitcher::ClassId);
         auto* s = static_cast<OzmCameraSwitcher*>(o);
         EXPECT_EQ(s->GetDefaultCameraIndex(), 3);
         ASSERT_EQ(s->GetCameraNameListCount(), 2);
         EXPECT_STREQ(s->GetCameraNameAt(0), "front");
         EXPECT_STREQ(s->GetCameraNameAt(1), "side");
     }},
    {"Properties70Wins", "Null",
     [](OzmIO& io) {
         // Both property forms set the same size, 42.0 here and 8.0 in the newer block below. The
         // expected result is 8.0, so the newer block decides whenever a record has the two.
         PropertiesBlock(io, [](OzmIO& p) { p.WriteFieldDouble("Size", 42.0); });
         io.BeginFieldWrite("Properties70");
         io.BeginBlockWrite();
         io.BeginFieldWrite("P");
         for (const char* text : {"Size", "double", "Number", ""}) io.WriteValueString(text);
         io.WriteValueDouble(8.0);
         io.EndFieldWrite();
         io.EndBlockWrite();
         io.EndFieldWrite();
     },
     [](OzmObject* o) { EXPECT_EQ(static_cast<OzmNull*>(o)->Size.Get(), 8.0); }},
};
// clang-format on

INSTANTIATE_TEST_SUITE_P(Fields, OlderAttributeRecords, ::testing::ValuesIn(kOlderRecords),
                         [](const ::testing::TestParamInfo<OlderRecord>& param) { return param.param.name; });

// The record is complete except that its id is 0. The reader has to pass over it without setting
// an error, since Read also checks the status.
TEST(AttributeRecords, IdZeroCreatesNothing)
{
    World world;
    const std::string bytes = WriteRecords({"NodeAttribute"}, [](OzmIO& io) {
        BeginRecord(io, "NodeAttribute", 0, "NodeAttribute::none", "Null");
        EndRecord(io);
    });
    Read(bytes, world);
    EXPECT_EQ(world.Find<OzmNodeAttribute>("none"), nullptr);
}

// ---- Models ------------------------------------------------------------------

struct ModelCase
{
    const char* name;
    // The number in the record's own "Version" field, not the version of the file, which is 7700
    // for these cases. A record of 231 marks the node as loaded from file; one of 232 does not.
    int version;
    char shading;  // 0: no field
    // Null leaves the "Culling" field out, which has to read the same as an unknown word: culling
    // off.
    const char* culling;
    bool loadedFromFile;
    OzmNode::EShadingMode mode;
    OzmNode::ECullingType cullingType;
};

class ModelFields : public ::testing::TestWithParam<ModelCase>
{};

// Writes a model with just the fields the case names and compares the node's state. Known values
// map to their modes, for instance 'T' to texture shading and 'W' to wire frame; both a missing
// field and the unknown 'Q' end at hard shading.
TEST_P(ModelFields, ReadAsTheWordsSay)
{
    const ModelCase& test = GetParam();
    World world;
    const std::string bytes = WriteRecords({"Model"}, [&](OzmIO& io) {
        BeginRecord(io, "Model", 5, "Model::m", "Null");
        io.WriteFieldInt("Version", test.version);
        if (test.shading) io.WriteFieldChar("Shading", test.shading);
        if (test.culling) io.WriteFieldString("Culling", test.culling);
        EndRecord(io);
    });
    Read(bytes, world);
    OzmNode* node = world.Find<OzmNode>("m");
    ASSERT_NE(node, nullptr);
    EXPECT_EQ(node->GetLoadedFromFile(), test.loadedFromFile);
    EXPECT_EQ(node->GetShadingMode(), test.mode);
    EXPECT_EQ(node->GetCullingType(), test.cullingType);
}

// clang-format off
INSTANTIATE_TEST_SUITE_P(Cases, ModelFields, ::testing::Values(
    ModelCase{"Current", 232, 'T', "CullingOnCW", false, OzmNode::eTextureShading, OzmNode::eCullingOnCW},
    ModelCase{"OlderLayout", 231, 'W', "CullingOnCCW", true, OzmNode::eWireFrame, OzmNode::eCullingOnCCW},
    ModelCase{"NoFields", 232, 0, nullptr, false, OzmNode::eHardShading, OzmNode::eCullingOff},
    ModelCase{"UnknownWords", 232, 'Q', "CullingSometimes", false, OzmNode::eHardShading, OzmNode::eCullingOff}),
    [](const ::testing::TestParamInfo<ModelCase>& param) { return param.param.name; });
// clang-format on

TEST(ModelRecords, NodeStateAndEffectorRoundTrip)
{
    World world;
    OzmNode* hard = world.Node("hard");
    // Hard shading is also what a record without a "Shading" field reads as, so the writer can
    // leave the field out. The search for 'H' below confirms that it does, and the read-back that
    // nothing is lost.
    hard->SetShadingMode(OzmNode::eHardShading);
    hard->SetCullingType(OzmNode::eCullingOnCCW);
    OzmSkeleton* effector = OzmSkeleton::Create(world.scene, "tip");
    effector->SetSkeletonType(OzmSkeleton::eEffector);
    world.Node("tipNode", effector);
    OzmCameraSwitcher* switcher = OzmCameraSwitcher::Create(world.scene, "switch");
    switcher->AppendCameraName("front");
    switcher->AppendCameraName("top");
    world.Node("switchNode", switcher);

    // The text form serves the searches only. The same world is written a second time in binary,
    // without its global settings, for the read-back.
    const std::string bytes = Write(world, 7700, false);
    // Older readers still meet a root.
    EXPECT_NE(bytes.find("\"NodeAttribute::tip\", \"Root\""), std::string::npos);
    EXPECT_EQ(bytes.find("Shading: 'H'"), std::string::npos);

    World read;
    Read(WriteFile(7700, true,
                   [&](OzmIO& io) {
                       OzmStatus status;
                       OzmWriterOzm7Impl writer(io, *world.manager, status);
                       writer.Begin(world.scene);
                       writer.WriteDefinitions(world.scene);
                       writer.WriteObjects(world.scene);
                       writer.WriteConnections(world.scene);
                   }),
         read);
    OzmNode* node = read.Find<OzmNode>("hard");
    ASSERT_NE(node, nullptr);
    EXPECT_EQ(node->GetShadingMode(), OzmNode::eHardShading);
    EXPECT_EQ(node->GetCullingType(), OzmNode::eCullingOnCCW);
    OzmSkeleton* tip = read.Find<OzmSkeleton>("tip");
    ASSERT_NE(tip, nullptr);
    // The record head says "Root", as checked in the text above, so the reader has to learn from
    // something else in the file that this is an effector.
    EXPECT_EQ(tip->GetSkeletonType(), OzmSkeleton::eEffector);
    OzmCameraSwitcher* names = read.Find<OzmCameraSwitcher>("switch");
    ASSERT_NE(names, nullptr);
    ASSERT_EQ(names->GetCameraNameListCount(), 2);
    EXPECT_STREQ(names->GetCameraNameAt(1), "top");
}

// ---- Poses -------------------------------------------------------------------

struct PoseNodeField
{
    // The id of a "Model" record. WritePoseFile creates 11 and 12; another id refers to nothing in
    // the file.
    OzmInt64 node;
    std::vector<double> matrix;  // empty: no "Matrix" field
    int local;
};

// Writes the models "a" (id 11) and "b" (id 12) and one pose that refers to them. The declared
// count is stored as given, without regard to the number of entries, which is how a test makes it
// disagree with the records that follow.
void WritePoseFile(const char* subType, int declared, const std::vector<PoseNodeField>& entries, std::string& bytes)
{
    bytes = WriteRecords({"Model", "Pose"}, [&](OzmIO& io) {
        for (OzmInt64 id : {11, 12})
        {
            BeginRecord(io, "Model", id, id == 11 ? "Model::a" : "Model::b", "Null");
            EndRecord(io);
        }
        BeginRecord(io, "Pose", 20, "Pose::pose", subType);
        io.WriteFieldInt("NbPoseNodes", declared);
        for (const PoseNodeField& entry : entries)
        {
            io.BeginFieldWrite("PoseNode");
            io.BeginBlockWrite();
            io.WriteFieldInt64("Node", entry.node);
            if (!entry.matrix.empty())
            {
                io.BeginFieldWrite("Matrix");
                // The array is written with the length of the vector, so a test can store 12 or 20
                // numbers where a full matrix has 16.
                io.WriteArrayDouble(int(entry.matrix.size()), entry.matrix.data());
                io.EndFieldWrite();
            }
            io.WriteFieldInt("Local", entry.local);
            io.EndBlockWrite();
            io.EndFieldWrite();
        }
        EndRecord(io);
    });
}

// Element i holds i + 1, so a matrix filled row by row has row * 4 + column + 1 at each place: (2,
// 3) holds 12 and (3, 3) holds 16. A shifted or transposed read shows at once.
std::vector<double> Counting(int count)
{
    std::vector<double> values;
    for (int i = 0; i < count; ++i) values.push_back(i + 1.0);
    return values;
}

// Declares two thousand million nodes, which still fits an int, and writes two. The pose has to
// end with the two, and a reader that reserved room by the declared count would ask for an
// enormous block of memory.
TEST(PoseRecords, CountThatLiesReadsOnlyTheEntriesPresent)
{
    World world;
    std::string bytes;
    WritePoseFile("RestPose", 2000000000, {{11, Counting(16), 1}, {12, {}, 0}}, bytes);
    Read(bytes, world);
    OzmPose* pose = world.Find<OzmPose>("pose");
    ASSERT_NE(pose, nullptr);
    EXPECT_TRUE(pose->IsRestPose());
    ASSERT_EQ(pose->GetCount(), 2);
    EXPECT_STREQ(pose->GetNode(0)->GetName(), "a");
    EXPECT_TRUE(pose->IsLocalMatrix(0));
    EXPECT_EQ(pose->GetMatrix(0).Get(3, 3), 16.0);
    EXPECT_EQ(pose->GetMatrix(1), OzmMatrix());  // no "Matrix": identity
}

// Of four entries two survive. Twelve numbers fill rows 0 to 2 and leave row 3 at zero, not at the
// identity's values; of twenty numbers the first sixteen are used and the rest dropped.
TEST(PoseRecords, MatrixSizesUnknownNodesAndBindLocal)
{
    World world;
    std::string bytes;
    // A node id no record has, and -1, add nothing.
    WritePoseFile("BindPose", 4,
                  {{11, Counting(12), 1}, {99, Counting(16), 0}, {-1, Counting(16), 0}, {12, Counting(20), 1}}, bytes);
    Read(bytes, world);
    OzmPose* pose = world.Find<OzmPose>("pose");
    ASSERT_NE(pose, nullptr);
    EXPECT_TRUE(pose->IsBindPose());
    ASSERT_EQ(pose->GetCount(), 2);
    const OzmMatrix& twelve = pose->GetMatrix(0);
    EXPECT_EQ(twelve.Get(2, 3), 12.0);
    for (int column = 0; column < 4; ++column) EXPECT_EQ(twelve.Get(3, column), 0.0);
    EXPECT_EQ(pose->GetMatrix(1).Get(3, 3), 16.0);
    // The file says Local 1 for both surviving entries, but a bind pose does not keep the flag.
    // The rest pose in the test above does.
    EXPECT_FALSE(pose->IsLocalMatrix(0));
    EXPECT_FALSE(pose->IsLocalMatrix(1));
}

// A pose without nodes still gets a record that states its count of 0. The search for "PoseNode:"
// cannot hit "NbPoseNodes:" by accident, because there an "s" stands before the colon.
TEST(PoseRecords, EmptyPoseRoundTrips)
{
    World world;
    OzmPose::Create(world.scene, "empty")->SetIsBindPose(true);
    const std::string text = Write(world, 7700, false);
    EXPECT_NE(text.find("NbPoseNodes: 0"), std::string::npos);
    EXPECT_EQ(text.find("PoseNode:"), std::string::npos);
}

// ---- Selections --------------------------------------------------------------

TEST(SelectionRecords, NodeAndSetRoundTrip)
{
    World world;
    // The node's own name already contains the prefix used in record heads. The selection node
    // pointing at it must still find its object after reading.
    OzmNode* target = world.Node("Model::target");
    OzmNode* whole = world.Node("whole");
    OzmSelectionNode* first = OzmSelectionNode::Create(world.scene, "first");
    first->SetSelectionObject(target);
    first->mIsTheNodeInSet = true;
    first->mVertexIndexArray.Add(3);
    first->mVertexIndexArray.Add(1);
    first->mPolygonIndexArray.Add(8);
    OzmSelectionNode* second = OzmSelectionNode::Create(world.scene, "second");
    second->SetSelectionObject(whole);
    OzmSelectionSet* set = OzmSelectionSet::Create(world.scene, "set");
    // Added as node, selection node, selection node. The writer lists the selection nodes before
    // the plain node, so the text has "second" ahead of "whole" although "whole" was added first.
    set->AddMember(whole);
    set->AddMember(first);
    set->AddMember(second);

    const std::string text = Write(world, 7700, false);
    EXPECT_NE(text.find("NbMembers: 3"), std::string::npos);
    const size_t members = text.find("Member: \"SelectionNode::first\"");
    ASSERT_NE(members, std::string::npos);
    EXPECT_LT(text.find("Member: \"SelectionNode::second\""), text.find("Member: \"Model::whole\""));
    // Only vertices and polygons were selected. An empty index array gets no field, and the
    // read-back below expects the edge array to stay empty.
    EXPECT_EQ(text.find("EdgeIndexArray"), std::string::npos);

    World read;
    Read(Write(world), read);
    OzmSelectionNode* back = read.Find<OzmSelectionNode>("first");
    ASSERT_NE(back, nullptr);
    EXPECT_TRUE(back->mIsTheNodeInSet);
    ASSERT_EQ(back->mVertexIndexArray.GetCount(), 2);
    // The indices were added as 3, 1 and have to keep that order; a sorted array would have 3 in
    // this place.
    EXPECT_EQ(back->mVertexIndexArray.GetAt(1), 1);
    EXPECT_EQ(back->mEdgeIndexArray.GetCount(), 0);
    EXPECT_EQ(back->mPolygonIndexArray.GetAt(0), 8);
    ASSERT_NE(back->GetSelectionObject(), nullptr);
    OzmSelectionSet* setBack = read.Find<OzmSelectionSet>("set");
    ASSERT_NE(setBack, nullptr);
    EXPECT_EQ(setBack->GetMemberCount(), 3);
}

// ---- Global settings ---------------------------------------------------------

class GlobalSettingsPlacement : public ::testing::TestWithParam<int>
{};

// Writes a file with nothing but the global settings and reads them without Begin, definitions or
// objects. The current section has to be -1 afterwards, so that later reads start from the top
// level and not from inside the settings.
TEST_P(GlobalSettingsPlacement, OpeningReadsTheTopLevelRecordAndLeavesTheSection)
{
    const int version = GetParam();
    World world;
    world.scene->GetGlobalSettings()->SetDefaultCamera("Producer Back");
    const std::string bytes = WriteFile(version, true, [&](OzmIO& io) {
        OzmStatus status;
        OzmWriterOzm7Impl writer(io, *world.manager, status);
        writer.Begin(world.scene);
        EXPECT_TRUE(writer.GlobalSettingsAtTop());
        writer.WriteGlobalSettings(world.scene);
    });
    World read;
    OzmStatus status;
    MemoryStream stream(bytes);
    OzmIO io(version <= 7400 ? OzmIO::BinaryNormal : OzmIO::BinaryLarge, status);
    io.SetVersion7Mode(true);
    ASSERT_TRUE(io.OpenProjectOnStream(&stream, nullptr, nullptr, false, false)) << status.GetErrorString();
    OzmReaderOzm7Impl reader(io, *read.manager, status);
    OzmGlobalSettings* settings = read.scene->GetGlobalSettings();
    reader.ReadGlobalSettings(reinterpret_cast<OzmObject*>(settings), true);
    EXPECT_EQ(settings->GetDefaultCamera(), OzmString("Producer Back"));
    EXPECT_EQ(io.GetCurrentSection(), -1);
}

// 7400 is the last version with the normal binary layout and 7700 uses the large one, so the three
// values cover both layouts.
INSTANTIATE_TEST_SUITE_P(Versions, GlobalSettingsPlacement, ::testing::Values(7100, 7400, 7700));

TEST(GlobalSettingsAtOpen, ReaderAnswersAxisUnitAndTimeModeBeforeTheImport)
{
    World world;
    OzmGlobalSettings* saved = world.scene->GetGlobalSettings();
    saved->SetSystemUnit(OzmSystemUnit::m);
    saved->SetTimeMode(OzmTime::eFrames24);
    const std::string bytes = WriteFile(7700, true, [&](OzmIO& io) {
        OzmStatus status;
        OzmWriterOzm7Impl writer(io, *world.manager, status);
        writer.Begin(world.scene);
        writer.WriteGlobalSettings(world.scene);
    });
    // A valid file whose body writes no section at all, used at the end to see the queries refuse
    // to answer.
    const std::string bare = WriteFile(7700, true, [](OzmIO&) {});

    World read;
    OzmStatus status;
    MemoryStream stream(bytes);
    OzmReaderOzm7 reader(*read.manager, nullptr, 0, status);
    ASSERT_TRUE(reader.FileOpen(&stream, nullptr)) << status.GetErrorString();
    OzmAxisSystem axis;
    OzmSystemUnit unit;
    ASSERT_TRUE(reader.GetAxisInfo(&axis, &unit));
    EXPECT_EQ(unit, OzmSystemUnit::m);
    // Starts at a value that differs from the saved mode, so the comparison can only pass if
    // GetTimeMode stored something.
    int mode = -1;
    ASSERT_TRUE(reader.GetTimeMode(mode));
    EXPECT_EQ(mode, int(OzmTime::eFrames24));
    // The answers leave nothing behind in the manager and the file still reads.
    const int objects = read.manager->GetObjectCount();
    // Null outputs are accepted and the call still reports success. The object count taken just
    // before must not change, and the Read that follows has to work as if nothing had been asked.
    EXPECT_TRUE(reader.GetAxisInfo(nullptr, nullptr));
    EXPECT_EQ(read.manager->GetObjectCount(), objects);
    EXPECT_TRUE(reader.Read(read.scene)) << status.GetErrorString();
    EXPECT_EQ(read.scene->GetGlobalSettings()->GetTimeMode(), OzmTime::eFrames24);
    reader.FileClose();

    MemoryStream without(bare);
    OzmReaderOzm7 empty(*read.manager, nullptr, 0, status);
    ASSERT_TRUE(empty.FileOpen(&without, nullptr));
    // Without global settings in the file both queries return false, which lets a caller tell "not
    // stated" from a real answer.
    EXPECT_FALSE(empty.GetTimeMode(mode));
    EXPECT_FALSE(empty.GetAxisInfo(&axis, &unit));
}

// ---- Fix-ups -----------------------------------------------------------------

TEST(LightFixUp, OlderAnglesFillOnlyInheritedAngles)
{
    World world;
    OzmLight* inherited = OzmLight::Create(world.scene, "inherited");
    OzmLight* own = OzmLight::Create(world.scene, "own");
    // Gives this light an inner angle of its own; the other keeps the inherited value. That is the
    // only difference between the two lights, as both receive the same "HotSpot" of 30.0 below.
    SetDouble(own->InnerAngle, 5.0);
    for (OzmLight* light : {inherited, own})
    {
        OzmProperty hotSpot = OzmProperty::Create(light->RootProperty, OzmDoubleDT, "HotSpot", "");
        const double thirty = 30.0;
        hotSpot.Set(&thirty, eOzmDouble);
    }
    OzmFixOlderLightAngles(world.scene);
    EXPECT_EQ(inherited->InnerAngle.Get(), 30.0);
    EXPECT_EQ(own->InnerAngle.Get(), 5.0);
    // The fix-up copies the older value and leaves the property it came from on the light.
    EXPECT_TRUE(inherited->RootProperty.Find("HotSpot").IsValid());
}

// ---- Down-conversion ---------------------------------------------------------

TEST(DownConversion, RestoreGivesBackTheSceneAsItWas)
{
    World world;
    OzmLight* area = OzmLight::Create(world.scene, "area");
    const int areaType = OzmLight::eArea;
    area->LightType.Set(&areaType, eOzmEnum);
    SetDouble(area->InnerAngle, 12.0);
    OzmLight* older = OzmLight::Create(world.scene, "older");
    // This light has a "HotSpot" before the conversion, unlike the area light. Prepare overwrites
    // the 7.0 with the inner angle, so Restore has to put a value back here, whereas on the area
    // light it has to remove the property.
    OzmProperty hotSpot = OzmProperty::Create(older->RootProperty, OzmDoubleDT, "HotSpot", "");
    const double seven = 7.0;
    hotSpot.Set(&seven, eOzmDouble);
    OzmBlendShape* unsavable = OzmBlendShape::Create(world.scene, "unsavable");
    // Not savable from the start. Prepare clears the same flag on the other blend shape, and
    // Restore must set it again only where Prepare had cleared it.
    unsavable->SetObjectFlags(OzmObject::eSavable, false);
    OzmBlendShape* savable = OzmBlendShape::Create(world.scene, "savable");
    OzmGeometry* geometry = OzmGeometry::Create(world.scene, "geometry");
    // Builds the chain geometry, blend shape, channel, target shape. For the older version the
    // channel's 40.0 shows up as a property of the geometry named after the target shape, "smile",
    // while the blend shape itself is kept from being saved.
    geometry->AddDeformer(savable);
    OzmBlendShapeChannel* channel = OzmBlendShapeChannel::Create(world.scene, "channel");
    savable->AddBlendShapeChannel(channel);
    channel->AddTargetShape(OzmShape::Create(world.scene, "smile"));
    SetDouble(channel->DeformPercent, 40.0);

    OzmScenePreparation conversion;
    conversion.Prepare(*world.scene, 201100, nullptr);
    EXPECT_EQ(int(area->LightType.Get()), OzmLight::ePoint);
    EXPECT_EQ(GetDouble(area->RootProperty.Find("HotSpot")), 12.0);
    // While "HotSpot" carries the angle for older readers, the newer property is held back from
    // the file.
    EXPECT_TRUE(area->InnerAngle.GetFlag(OzmPropertyFlags::eNotSavable));
    EXPECT_FALSE(savable->GetObjectFlags(OzmObject::eSavable));
    EXPECT_EQ(GetDouble(geometry->RootProperty.Find("smile")), 40.0);
    EXPECT_EQ(GetDouble(older->RootProperty.Find("HotSpot")), older->InnerAngle.Get());

    // Everything Prepare changed has to be undone here: values, flags, and properties that exist
    // only for the older version. The caller's scene would otherwise stay in the converted state
    // after an export.
    conversion.Restore();
    EXPECT_EQ(int(area->LightType.Get()), OzmLight::eArea);
    EXPECT_FALSE(area->RootProperty.Find("HotSpot").IsValid());
    EXPECT_FALSE(area->InnerAngle.GetFlag(OzmPropertyFlags::eNotSavable));
    EXPECT_EQ(GetDouble(older->RootProperty.Find("HotSpot")), 7.0);
    EXPECT_TRUE(savable->GetObjectFlags(OzmObject::eSavable));
    EXPECT_FALSE(unsavable->GetObjectFlags(OzmObject::eSavable));
    EXPECT_FALSE(geometry->RootProperty.Find("smile").IsValid());
    EXPECT_EQ(channel->DeformPercent.Get(), 40.0);
}

TEST(DownConversion, CharactersTakeTheOlderFormOnlyWhileWritten)
{
    World world;
    OzmCharacter* character = OzmCharacter::Create(world.scene, "hero");
    ASSERT_NE(character, nullptr);
    SetDouble(character->LeftLegRoll, 30.0);
    // Remembered instead of written as a number, so the check after Restore holds whatever version
    // new characters start with.
    const int version = character->GetVersion();
    OzmScenePreparation conversion;
    conversion.Prepare(*world.scene, 201200, nullptr);
    // While prepared, the roll of 30.0 reads 70.0 and the version reads 0. Both have to return to
    // their former values, since the character is changed in place and not on a copy.
    EXPECT_EQ(character->LeftLegRoll.Get(), 70.0);
    EXPECT_EQ(character->GetVersion(), 0);
    EXPECT_TRUE(character->RootProperty.Find("SnSReachHead").GetFlag(OzmPropertyFlags::eNotSavable));
    conversion.Restore();
    EXPECT_EQ(character->LeftLegRoll.Get(), 30.0);
    EXPECT_EQ(character->GetVersion(), version);
    EXPECT_FALSE(character->RootProperty.Find("SnSReachHead").GetFlag(OzmPropertyFlags::eNotSavable));
    // The same object is used for a second Prepare once the first has been restored. At 201300 the
    // roll stays 30.0, whereas 201200 changed it, so the newer of the two versions needs no
    // conversion of the roll.
    conversion.Prepare(*world.scene, 201300, nullptr);
    EXPECT_EQ(character->LeftLegRoll.Get(), 30.0);
    conversion.Restore();
}

TEST(DownConversion, CurrentVersionChangesNothing)
{
    World world;
    OzmLight* light = OzmLight::Create(world.scene, "light");
    OzmScenePreparation conversion;
    // Neither of these versions may add "HotSpot" or hold back the inner angle. The pair of calls
    // repeats on one conversion object, so Restore also has to cope with having nothing to undo.
    for (int version : {202000, -1})
    {
        conversion.Prepare(*world.scene, version, nullptr);
        EXPECT_FALSE(light->RootProperty.Find("HotSpot").IsValid());
        EXPECT_FALSE(light->InnerAngle.GetFlag(OzmPropertyFlags::eNotSavable));
        conversion.Restore();
    }
}
}  // namespace
