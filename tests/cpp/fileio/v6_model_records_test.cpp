// Version-6 model and node-attribute records: the fields as written, read
// by the test's own text parser, and every attribute kind, shared
// attributes, the node tree and the model fields back through the reader.

#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "fileio/io_settings.h"
#include "fileio/native/v6/reader_ozm6.h"
#include "fileio/native/v6/writer_ozm6.h"
#include "objects/document.h"
#include "objects/manager.h"
#include "objects/status.h"
#include "scenegraph/camera.h"
#include "scenegraph/camera_switcher.h"
#include "scenegraph/global_camera_settings.h"
#include "scenegraph/light.h"
#include "scenegraph/lod_group.h"
#include "scenegraph/marker.h"
#include "scenegraph/node.h"
#include "scenegraph/node_attribute.h"
#include "scenegraph/scene.h"
#include "scenegraph/skeleton.h"
#include "scenegraph/stereo_camera.h"
#include "support/native_text_parser.h"
#include "support/temp_folder.h"

namespace {
using namespace native_text;

// Builds small scenes in memory, saves them with the version-6 writer and checks the result from
// two sides: ASCII output is parsed and its records compared field by field, and saved files are
// read into a second World and compared with what was set. World owns a manager, and its
// destructor destroys only that; the scene and everything in it are created under the manager.
// Save and Load return a plain success flag and leave the details in the caller's OzmStatus, so
// failures print that. Lookups go by name, so node names within one scene have to differ.
struct World
{
    World() : manager(OzmManager::Create()), scene(OzmScene::Create(manager, "Scene")) {}
    ~World() { manager->Destroy(); }
    // A copy would hold the same manager pointer and destroy it a second time.
    World(const World&) = delete;
    World& operator=(const World&) = delete;

    // Has to stay declared before scene: members are initialised in declaration order, and the
    // scene is created with this manager.
    OzmManager* manager;
    OzmScene* scene;
};

// Set takes a pointer and a type tag, and taking the tag from T keeps the two in step. T is
// deduced from both arguments, so they must agree exactly: a double property takes 42.0, while 42
// does not compile.
template <class T>
void SetValue(OzmPropertyT<T> property, T value)
{
    property.Set(&value, OzmPropertyReadType<T>::value);
}

// A null attribute leaves the node bare, and a null parent puts it under the scene's root. One
// attribute may be passed for several nodes, which is how the shared case is made.
OzmNode* AddNode(World& world, const char* name, OzmNodeAttribute* attribute, OzmNode* parent = nullptr)
{
    OzmNode* node = OzmNode::Create(world.scene, name);
    if (attribute) node->SetNodeAttribute(attribute);
    (parent ? parent : world.scene->GetRootNode())->AddChild(node);
    return node;
}

// One node per attribute kind the model record carries, a shared
// attribute, a child node, and shading and culling away from the defaults.
void BuildScene(World& world)
{
    OzmScene* scene = world.scene;
    OzmNode* plain = AddNode(world, "plain", nullptr);
    plain->SetShadingMode(OzmNode::eFlatShading);
    plain->SetCullingType(OzmNode::eCullingOnCW);
    // The only node here that is not directly under the root. Its attribute has a name other than
    // the node's, so a check can tell which of the two names was written.
    AddNode(world, "null", OzmNull::Create(scene, "nullShape"), plain)->SetShadingMode(OzmNode::eHardShading);
    OzmMarker* marker = OzmMarker::Create(scene, "ik");
    marker->SetType(OzmMarker::eEffectorIK);
    AddNode(world, "ik", marker);
    OzmSkeleton* effector = OzmSkeleton::Create(scene, "effector");
    effector->SetSkeletonType(OzmSkeleton::eEffector);
    AddNode(world, "effector", effector);
    OzmSkeleton* limb = OzmSkeleton::Create(scene, "limb");
    limb->SetSkeletonType(OzmSkeleton::eLimbNode);
    SetValue(limb->Size, 7.5);
    AddNode(world, "limb", limb);
    OzmCamera* camera = OzmCamera::Create(scene, "lens");
    SetValue(camera->Position, OzmDouble3(1, 2, 3));
    SetValue(camera->OrthoZoom, 2.5);
    AddNode(world, "camera", camera);
    OzmCameraSwitcher* switcher = OzmCameraSwitcher::Create(scene, "switch");
    switcher->SetDefaultCameraIndex(2);
    switcher->AppendCameraName("one");
    switcher->AppendCameraName("two");
    AddNode(world, "switcher", switcher);
    OzmLight* light = OzmLight::Create(scene, "lamp");
    SetValue(light->Intensity, 42.0);
    AddNode(world, "light", light);
    AddNode(world, "lod", OzmLODGroup::Create(scene, "lod"));
    // Two models of one attribute.
    OzmSkeleton* shared = OzmSkeleton::Create(scene, "shared");
    shared->SetSkeletonType(OzmSkeleton::eLimb);
    SetValue(shared->LimbLength, 3.0);
    AddNode(world, "sharedA", shared);
    AddNode(world, "sharedB", shared);
    // An attribute without a node has a record of its own.
    OzmLight* loose = OzmLight::Create(scene, "loose");
    // Differs from the 42.0 of "lamp", so the two lights cannot be mistaken for each other after
    // reading.
    SetValue(loose->Intensity, 9.0);
}

bool Save(World& world, const std::string& path, int mode, OzmStatus& status)
{
    OzmWriterOzm6 writer(*world.manager, nullptr, mode, 3, status);
    if (!writer.FileCreate(path.c_str())) return false;
    const bool written = writer.Write(world.scene);
    // Closed in a statement of its own: in "written && writer.FileClose()" a failed write would
    // skip the close. Both results count, so a file that was written but could not be finished is
    // reported as a failure.
    const bool closed = writer.FileClose();
    return written && closed;
}

// Reads into the scene of the given world; callers pass a World other than the saved one, so
// whatever is found there came from the file. Only the result of Read decides, and the close
// result is not used.
bool Load(World& world, const std::string& path, OzmStatus& status)
{
    OzmReaderOzm6 reader(*world.manager, nullptr, 0, status);
    if (!reader.FileOpen(path.c_str())) return false;
    const bool read = reader.Read(world.scene);
    reader.FileClose();
    return read;
}

// Returns the first node of that name, or null. The cast passes over attributes, which matters
// because they may bear their node's name: "lod" is both a node and its LOD group.
OzmNode* FindNode(OzmScene* scene, const char* name)
{
    for (int i = 0; i < scene->GetSrcObjectCount(); ++i)
        if (OzmNode* node = OzmCast<OzmNode>(scene->GetSrcObject(i)); node && std::strcmp(node->GetName(), name) == 0)
            return node;
    return nullptr;
}

// The first value of a model record is the name with its class prefix, so "plain" is looked up as
// "Model::plain". Returns null when no record matches. The result points into the parsed text and
// is valid only as long as that is.
const Field* Model(const Field& objects, const std::string& name)
{
    for (const Field* model : objects.All("Model"))
        if (model->values[0] == "Model::" + name) return model;
    return nullptr;
}

// A null record and a missing field both give the placeholder word, so a test can expect absence
// with the same EXPECT_EQ it uses for a value.
std::vector<std::string> Values(const Field* record, const char* field)
{
    const Field* found = record ? record->Find(field) : nullptr;
    return found ? found->values : std::vector<std::string>{"<absent>"};
}

using Words = std::vector<std::string>;

// Goes through the ASCII form and a parser separate from the reader, so a mistake made alike in
// writer and reader would still show.
TEST(V6ModelRecords, FieldsTypeWordsAndTypeFlagsAsWritten)
{
    TempFolder folder;
    World world;
    BuildScene(world);
    OzmStatus status;
    ASSERT_TRUE(Save(world, folder / "models.ozm", OzmWriterOzm6::eASCII, status)) << status.GetErrorString();
    // Owns the parsed fields: objects and the Field pointers taken from it below point into this
    // variable.
    const Text text = Parse(ReadBytes(folder / "models.ozm"));
    const Field& objects = *text.top.Find("Objects");

    const Field* plain = Model(objects, "plain");
    ASSERT_NE(plain, nullptr);
    // The second value is the type word. A bare node and one with a null attribute both get "Null"
    // here and in TypeFlags; the missing NodeAttributeName is what tells them apart.
    EXPECT_EQ(plain->values[1], "Null");
    EXPECT_EQ(Values(plain, "Version"), Words{"232"});
    EXPECT_EQ(Values(plain, "MultiLayer"), Words{"0"});
    EXPECT_EQ(Values(plain, "Shading"), Words{"F"});
    EXPECT_EQ(Values(plain, "Culling"), Words{"CullingOnCW"});
    EXPECT_EQ(Values(plain, "TypeFlags"), Words{"Null"});
    EXPECT_EQ(Values(plain, "NodeAttributeName"), Words{"<absent>"});
    // Hard shading writes no letter.
    EXPECT_EQ(Values(Model(objects, "null"), "Shading"), Words{"<absent>"});
    EXPECT_EQ(Values(Model(objects, "null"), "Culling"), Words{"CullingOff"});

    // The type word and the flags are listed separately because neither follows from the other.
    // The IK marker has a word of its own but the plain "Marker" flag, the effector skeleton has
    // the word "Root" and three flags, and the switcher and the LOD group write no TypeFlags at
    // all.
    struct Kind
    {
        const char* node;
        const char* word;
        Words flags;
    };
    const Kind kinds[] = {
        {"null", "Null", {"Null"}},
        {"ik", "IKEffector", {"Marker"}},
        {"effector", "Root", {"Null", "Skeleton", "Root"}},
        {"limb", "LimbNode", {"Skeleton"}},
        {"camera", "Camera", {"Camera"}},
        {"switcher", "CameraSwitcher", {"<absent>"}},
        {"light", "Light", {"Light"}},
        {"lod", "LodGroup", {"<absent>"}},
    };
    for (const Kind& kind : kinds)
    {
        SCOPED_TRACE(kind.node);
        const Field* model = Model(objects, kind.node);
        ASSERT_NE(model, nullptr);
        EXPECT_EQ(model->values[1], kind.word);
        EXPECT_EQ(Values(model, "TypeFlags"), kind.flags);
        EXPECT_EQ(Values(model, "NodeAttributeName").size(), 1u);
    }
    // The attribute is named by its own name, not by that of its node "null".
    EXPECT_EQ(Values(Model(objects, "null"), "NodeAttributeName"), Words{"NodeAttribute::nullShape"});

    const Field* camera = Model(objects, "camera");
    EXPECT_EQ(Values(camera, "GeometryVersion"), Words{"124"});
    EXPECT_EQ(Values(camera, "Position"), (Words{"1", "2", "3"}));
    EXPECT_EQ(Values(camera, "CameraOrthoZoom"), Words{"2.5"});
    EXPECT_EQ(Values(camera, "ShowAudio"), Words{"0"});
    const Field* switcher = Model(objects, "switcher");
    EXPECT_EQ(Values(switcher, "Version"), Words{"232"});
    // A switcher's record holds two Version fields: the model's 232 comes first, and index 1 asks
    // for the second one, 101.
    ASSERT_NE(switcher->Find("Version", 1), nullptr);
    EXPECT_EQ(switcher->Find("Version", 1)->values, Words{"101"});
    // A fixed text: neither the node's name "switcher" nor the attribute's name "switch" appears
    // in it.
    EXPECT_EQ(Values(switcher, "Name"), Words{"Model::Camera Switcher"});
    EXPECT_EQ(Values(switcher, "CameraId"), Words{"2"});
    EXPECT_EQ(Values(switcher, "CameraIndexName"), (Words{"one", "two"}));
    EXPECT_EQ(Values(Model(objects, "light"), "GeometryVersion"), Words{"124"});

    // Both models of the shared attribute name it; the attribute without a
    // node has its own record; attributes of models have none.
    EXPECT_EQ(Values(Model(objects, "sharedA"), "NodeAttributeName"),
              Values(Model(objects, "sharedB"), "NodeAttributeName"));
    const std::vector<const Field*> attributes = objects.All("NodeAttribute");
    ASSERT_EQ(attributes.size(), 1u);
    EXPECT_EQ(attributes[0]->values, (Words{"NodeAttribute::loose", "Light"}));
    EXPECT_EQ(Values(attributes[0], "TypeFlags"), Words{"Light"});
    // Models come before the attribute records, the root has none.
    EXPECT_EQ(objects.block.front().name, "Model");
    // Two names are tried: the one World gives the scene and "RootNode". A null result means that
    // no model record bears the name.
    EXPECT_EQ(Model(objects, "Scene"), nullptr);
    EXPECT_EQ(Model(objects, "RootNode"), nullptr);
}

// One source scene is saved once per mode to the same path, each file replacing the one before,
// and each is read into a fresh World. Nothing can carry over between passes on the reading side,
// while the later passes also rely on the earlier writes having left the source scene as it was.
TEST(V6ModelRecords, EveryAttributeKindComesBackInEveryMode)
{
    TempFolder folder;
    World world;
    BuildScene(world);
    for (int mode : {OzmWriterOzm6::eBinary, OzmWriterOzm6::eASCII, OzmWriterOzm6::eEncrypted})
    {
        SCOPED_TRACE(mode);
        OzmStatus status;
        const std::string path = folder / "round.ozm";
        ASSERT_TRUE(Save(world, path, mode, status)) << status.GetErrorString();
        World other;
        OzmStatus readStatus;
        ASSERT_TRUE(Load(other, path, readStatus)) << readStatus.GetErrorString();
        OzmScene* scene = other.scene;

        OzmNode* plain = FindNode(scene, "plain");
        ASSERT_NE(plain, nullptr);
        EXPECT_EQ(plain->GetParent(), scene->GetRootNode());
        EXPECT_EQ(plain->GetNodeAttribute(), nullptr);
        EXPECT_EQ(plain->GetShadingMode(), OzmNode::eFlatShading);
        EXPECT_EQ(plain->GetCullingType(), OzmNode::eCullingOnCW);
        // A record at model version 232 leaves this false; the edited file in a later test, with
        // version 231, has it true.
        EXPECT_FALSE(plain->GetLoadedFromFile());
        OzmNode* null = FindNode(scene, "null");
        ASSERT_NE(null, nullptr);
        EXPECT_EQ(null->GetParent(), plain);
        ASSERT_NE(OzmCast<OzmNull>(null->GetNodeAttribute()), nullptr);
        EXPECT_STREQ(null->GetNodeAttribute()->GetName(), "nullShape");

        OzmMarker* marker = OzmCast<OzmMarker>(FindNode(scene, "ik")->GetNodeAttribute());
        ASSERT_NE(marker, nullptr);
        EXPECT_EQ(marker->GetType(), OzmMarker::eEffectorIK);
        // The effector's type word is "Root": it comes back as a root.
        OzmSkeleton* effector = FindNode(scene, "effector")->GetSkeleton();
        ASSERT_NE(effector, nullptr);
        EXPECT_EQ(effector->GetSkeletonType(), OzmSkeleton::eRoot);
        OzmSkeleton* limb = FindNode(scene, "limb")->GetSkeleton();
        ASSERT_NE(limb, nullptr);
        EXPECT_EQ(limb->GetSkeletonType(), OzmSkeleton::eLimbNode);
        EXPECT_DOUBLE_EQ(limb->Size.Get(), 7.5);

        OzmCamera* camera = FindNode(scene, "camera")->GetCamera();
        ASSERT_NE(camera, nullptr);
        EXPECT_EQ(camera->Position.Get(), OzmDouble3(1, 2, 3));
        EXPECT_DOUBLE_EQ(camera->OrthoZoom.Get(), 2.5);
        OzmCameraSwitcher* switcher = OzmCast<OzmCameraSwitcher>(FindNode(scene, "switcher")->GetNodeAttribute());
        ASSERT_NE(switcher, nullptr);
        EXPECT_EQ(switcher->GetDefaultCameraIndex(), 2);
        ASSERT_EQ(switcher->GetCameraNameListCount(), 2);
        EXPECT_STREQ(switcher->GetCameraNameAt(1), "two");
        OzmLight* light = OzmCast<OzmLight>(FindNode(scene, "light")->GetNodeAttribute());
        ASSERT_NE(light, nullptr);
        EXPECT_DOUBLE_EQ(light->Intensity.Get(), 42.0);
        EXPECT_NE(OzmCast<OzmLODGroup>(FindNode(scene, "lod")->GetNodeAttribute()), nullptr);

        OzmNodeAttribute* sharedA = FindNode(scene, "sharedA")->GetNodeAttribute();
        ASSERT_NE(sharedA, nullptr);
        // Compares addresses, not values: two models name one attribute in the file, and both
        // nodes have to end up with the same object rather than with equal copies.
        EXPECT_EQ(sharedA, FindNode(scene, "sharedB")->GetNodeAttribute());
        EXPECT_DOUBLE_EQ(static_cast<OzmSkeleton*>(sharedA)->LimbLength.Get(), 3.0);

        OzmLight* loose = nullptr;
        // Counted as well as looked up by name. The two are "lamp" on its node and "loose"; a
        // third would mean that one of them was read twice.
        int lights = 0;
        for (int i = 0; i < scene->GetSrcObjectCount(); ++i)
            if (OzmLight* found = OzmCast<OzmLight>(scene->GetSrcObject(i)))
            {
                ++lights;
                if (std::strcmp(found->GetName(), "loose") == 0) loose = found;
            }
        EXPECT_EQ(lights, 2);
        ASSERT_NE(loose, nullptr);
        EXPECT_EQ(loose->GetNodeCount(), 0);
        EXPECT_DOUBLE_EQ(loose->Intensity.Get(), 9.0);
    }
}

// Two attributes of one name would be taken for one shared attribute on
// reading: the second is written with a duplicate mark, which the reader
// takes off again.
TEST(V6ModelRecords, DistinctAttributesOfOneNameStayDistinct)
{
    TempFolder folder;
    World world;
    OzmSkeleton* first = OzmSkeleton::Create(world.scene, "twin");
    first->SetSkeletonType(OzmSkeleton::eLimb);
    OzmSkeleton* second = OzmSkeleton::Create(world.scene, "twin");
    second->SetSkeletonType(OzmSkeleton::eLimb);
    // Set on the second twin only, so after reading this value shows which of the two a node
    // received.
    SetValue(second->LimbLength, 9.0);
    AddNode(world, "a", first);
    AddNode(world, "b", second);
    // Puts both cases into one file: a and b must come apart although their attributes have one
    // name, while b and c must still share one object.
    AddNode(world, "c", second);
    OzmStatus status;
    ASSERT_TRUE(Save(world, folder / "twins.ozm", OzmWriterOzm6::eBinary, status)) << status.GetErrorString();
    // Success alone is not enough: a repeated name must not leave a message in the status either.
    EXPECT_STREQ(status.GetErrorString(), "");
    // The mark belongs to the file only; the attribute in the saved scene has its plain name after
    // the write.
    EXPECT_STREQ(second->GetName(), "twin");
    World other;
    OzmStatus readStatus;
    ASSERT_TRUE(Load(other, folder / "twins.ozm", readStatus)) << readStatus.GetErrorString();
    OzmNodeAttribute* a = FindNode(other.scene, "a")->GetNodeAttribute();
    OzmNodeAttribute* b = FindNode(other.scene, "b")->GetNodeAttribute();
    // Checked first because a single null would satisfy the inequality below without two
    // attributes having been read.
    ASSERT_TRUE(a && b);
    EXPECT_NE(a, b);
    EXPECT_EQ(b, FindNode(other.scene, "c")->GetNodeAttribute());
    EXPECT_STREQ(a->GetName(), "twin");
    EXPECT_STREQ(b->GetName(), "twin");
    EXPECT_DOUBLE_EQ(static_cast<OzmSkeleton*>(b)->LimbLength.Get(), 9.0);
}

// Files of other writers: the text of a written file, edited.
TEST(V6ModelRecords, OlderAndOtherWritersFieldsAreRead)
{
    TempFolder folder;
    World world;
    OzmNode* node = AddNode(world, "node", nullptr);
    node->SetShadingMode(OzmNode::eWireFrame);
    OzmCamera* camera = OzmCamera::Create(world.scene, "top");
    SetValue(camera->Position, OzmDouble3(0, 50, 0));
    AddNode(world, "Producer Top", camera);
    OzmSkeleton* limb = OzmSkeleton::Create(world.scene, "limb");
    limb->SetSkeletonType(OzmSkeleton::eLimbNode);
    AddNode(world, "limb", limb);
    OzmStatus status;
    ASSERT_TRUE(Save(world, folder / "base.ozm", OzmWriterOzm6::eASCII, status)) << status.GetErrorString();
    const std::string base = ReadBytes(folder / "base.ozm");

    // An older model version, an unknown shading letter, a limb node's size
    // in the older unit without a "Properties" block, and a producer camera
    // whose "Position" field disagrees with its property.
    std::string text = base;
    // Each edit searches onward from its model's name, so the first match belongs to that record.
    // The two replacements after this one are of equal length, 12 and 10 characters, and move
    // nothing; limbAt stays valid because the later erase and insert happen behind it, and topAt
    // is searched for only after them.
    const size_t nodeAt = text.find("Model::node");
    text.replace(text.find("Version: 232", nodeAt), 12, "Version: 231");
    text.replace(text.find("Shading: W", nodeAt), 10, "Shading: X");
    const size_t limbAt = text.find("Model::limb");
    const size_t sizeAt = text.find("Property: \"Size\"", limbAt);
    // Takes out the property through its newline: with sizeAt at 100 and the newline at 140, 41
    // characters go. The indentation in front of it stays and joins that of the next line.
    text.erase(sizeAt, text.find('\n', sizeAt) + 1 - sizeAt);
    // Goes in behind the indentation of the TypeFlags line, so the new field uses that indentation
    // and the two tabs at its end indent TypeFlags again.
    text.insert(text.find("TypeFlags", limbAt), "Size: 0.5\n\t\t");
    const size_t topAt = text.find("Model::Producer Top");
    // The match begins at the tabs, so the replacement has to bring its own. It stops short of the
    // newline, which stays in place.
    const size_t position = text.find("\t\tPosition: ", topAt);
    text.replace(position, text.find('\n', position) - position, "\t\tPosition: 0,70,0");
    {
        // Binary mode, so that the newlines reach the file exactly as they stand in the edited
        // text. The file has to be closed before Load opens it, or buffered text could be missing.
        std::FILE* file = std::fopen((folder / "edited.ozm").c_str(), "wb");
        ASSERT_NE(file, nullptr);
        std::fwrite(text.data(), 1, text.size(), file);
        std::fclose(file);
    }
    World other;
    OzmStatus readStatus;
    ASSERT_TRUE(Load(other, folder / "edited.ozm", readStatus)) << readStatus.GetErrorString();
    OzmNode* read = FindNode(other.scene, "node");
    ASSERT_NE(read, nullptr);
    EXPECT_TRUE(read->GetLoadedFromFile());
    // "X" stands for no mode, so the node falls back to hard shading instead of the wireframe it
    // was saved with.
    EXPECT_EQ(read->GetShadingMode(), OzmNode::eHardShading);
    ASSERT_NE(FindNode(other.scene, "limb")->GetSkeleton(), nullptr);
    // The older field is scaled by 100 on reading: 0.5 becomes 50.0.
    EXPECT_DOUBLE_EQ(FindNode(other.scene, "limb")->GetSkeleton()->Size.Get(), 50.0);
    // The scene's producer camera takes the model's camera; the model goes.
    EXPECT_EQ(FindNode(other.scene, "Producer Top"), nullptr);
    const OzmCamera* top = other.scene->GlobalCameraSettings().GetCameraProducerTop();
    ASSERT_NE(top, nullptr);
    // The field wins over the property: 70 from the edited line, not the 50 that was saved.
    EXPECT_EQ(top->Position.Get(), OzmDouble3(0, 70, 0));
}

// A stereo camera's precomposition file travels inside binary files when
// media are embedded, and comes out inside the media folder under its base
// name, whatever folders its recorded name held.
TEST(V6ModelRecords, StereoPrecompositionFileIsEmbeddedAndExtractedByItsBaseName)
{
    TempFolder folder;
    const std::string source = folder / "rig.precomp";
    {
        std::FILE* file = std::fopen(source.c_str(), "wb");
        ASSERT_NE(file, nullptr);
        std::fputs("precomposition bytes", file);
        std::fclose(file);
    }
    World world;
    OzmCameraStereo* stereo = OzmCameraStereo::Create(world.scene, "stereo");
    AddNode(world, "stereo", stereo);
    const OzmString absolute(source.c_str());
    const OzmString relative("../../outside/rig.precomp");
    stereo->PrecompFileName.Set(&absolute, eOzmString);
    stereo->RelativePrecompFileName.Set(&relative, eOzmString);
    OzmIOSettings* out = OzmIOSettings::Create(world.manager, "out");
    out->SetBoolProp("Export|AdvOptGrp|Ozm|EMBEDDED", true);
    OzmStatus status;
    const std::string path = folder / "stereo.ozm";
    {
        // Written out here instead of calling Save, because the embedding option travels in
        // settings that Save does not pass on. The block ends the writer's life before the source
        // is removed and the file is read.
        OzmWriterOzm6 writer(*world.manager, nullptr, OzmWriterOzm6::eBinary, 3, status);
        writer.SetIOSettings(out);
        ASSERT_TRUE(writer.FileCreate(path.c_str()));
        ASSERT_TRUE(writer.Write(world.scene)) << status.GetErrorString();
        ASSERT_TRUE(writer.FileClose());
    }
    // With the source gone, the bytes compared at the end can only have come out of the saved
    // file.
    std::remove(source.c_str());

    World other;
    OzmStatus readStatus;
    OzmReaderOzm6 reader(*other.manager, nullptr, 0, readStatus);
    ASSERT_TRUE(reader.FileOpen(path.c_str()));
    ASSERT_TRUE(reader.Read(other.scene)) << readStatus.GetErrorString();
    reader.FileClose();
    OzmCameraStereo* read = OzmCast<OzmCameraStereo>(FindNode(other.scene, "stereo")->GetNodeAttribute());
    ASSERT_NE(read, nullptr);
    const std::string extracted = read->PrecompFileName.Get().Buffer();
    // The file's own media folder beside it.
    EXPECT_EQ(extracted, std::string(folder / "stereo.ozd") + "/rig.precomp");
    // The relative name is written anew from the file's own folder; the recorded "../../outside"
    // is gone from it.
    EXPECT_STREQ(read->RelativePrecompFileName.Get().Buffer(), "stereo.ozd/rig.precomp");
    EXPECT_EQ(ReadBytes(extracted), "precomposition bytes");
    // Destroyed by hand while its manager is still alive: World's destructor, which destroys the
    // manager, runs only after this line.
    out->Destroy();
}
}  // namespace
