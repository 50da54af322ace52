// Animation stacks, layers, curve nodes, curves, audio layers and audio
// clips saved to version-7 files and loaded back: the members and
// connections that tie them, embedded sound files, the import options that
// leave families out, and the legacy time base.

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "animation/anim_curve.h"
#include "animation/anim_curve_node.h"
#include "animation/anim_eval_classic.h"
#include "animation/anim_layer.h"
#include "animation/anim_stack.h"
#include "animation/audio.h"
#include "cpp/fileio/v7_record_fixture.h"
#include "fileio/io_settings.h"
#include "fileio/native/v7/reader_ozm7.h"
#include "fileio/native/v7/reader_ozm7_impl.h"
#include "fileio/native/v7/writer_ozm7.h"
#include "fileio/native/v7/writer_ozm7_impl.h"
#include "objects/manager.h"
#include "objects/status.h"
#include "objects/user_notification.h"
#include "scenegraph/node.h"
#include "scenegraph/scene.h"
#include "support/temp_folder.h"

namespace {
// Every time in the takes is a whole multiple of this tick count, so the times read back can be
// compared exactly instead of within a tolerance.
const OzmTime kSecond(OzmTime::kTicksPerSecond);
const char kSound[] = "RIFF\x10\0\0\0WAVEfmt sound bytes \x01\x02\x03";
// The length is passed explicitly because the array holds zero bytes: built from the pointer
// alone, the string would stop after "RIFF" and the 0x10, five bytes in. Subtracting one drops the
// terminator and keeps the embedded zeros.
const std::string kSoundBytes(kSound, sizeof(kSound) - 1);

// The property takes an address and a type tag, so the tag has to match the type behind the
// pointer. Taking the value as a parameter gives literals such as 40.0 an address; the overload
// below does the same for strings.
void Put(OzmProperty& property, double v)
{
    property.Set(&v, eOzmDouble);
}
void Put(OzmProperty& property, OzmString v)
{
    property.Set(&v, eOzmString);
}

// Holds one manager and one scene made from it. The destructor destroys the manager and does not
// release the scene separately. Copying is disabled because two copies would destroy the same
// manager twice. A test that saves and loads uses two of these, so nothing found after the load
// can be left over from the source.
struct World
{
    World() : manager(OzmManager::Create()), scene(OzmScene::Create(manager, "Scene")) {}
    ~World() { manager->Destroy(); }
    World(const World&) = delete;
    World& operator=(const World&) = delete;

    // Returns the first scene object that has both the class and the name, or null when there is
    // none. The class is tested before the cast, which keeps the static_cast valid.
    template <class T>
    T* Find(const char* name)
    {
        for (int i = 0; i < scene->GetSrcObjectCount(); ++i)
        {
            OzmObject* object = scene->GetSrcObject(i);
            if (object->Is(T::ClassId) && std::string(object->GetName()) == name) return static_cast<T*>(object);
        }
        return nullptr;
    }
    // Counts the objects connected to the scene by class, whatever their names, so helper objects
    // added by a read are included.
    int Count(const OzmClassId& classId) { return scene->GetSrcObjectCount(OzmCriteria::ObjectType(classId)); }

    // The manager has to stay declared before the scene: members are initialized in declaration
    // order, and the scene is created from the manager.
    OzmManager* manager;
    OzmScene* scene;
};

// A take with two layers, the second one animating the box's translation
// in X, and an audio layer holding one clip of the sound at soundPath.
void BuildTake(World& world, const std::string& soundPath)
{
    OzmNode* box = OzmNode::Create(world.scene, "box");
    // Creating the node in the scene does not place it in the node tree; the load test looks for
    // the box under the root node, so it is attached here.
    world.scene->GetRootNode()->AddChild(box);
    OzmAnimStack* stack = OzmAnimStack::Create(world.scene, "Take 1");
    Put(stack->Description, OzmString("walk"));
    // The take runs from 0 to 2 seconds, and its last key also sits at 2 seconds, so one expected
    // value serves for both the stack's stop time and the key time.
    stack->SetLocalTimeSpan(OzmTimeSpan(OzmTime(0), kSecond * 2));
    OzmAnimLayer* base = OzmAnimLayer::Create(world.scene, "Base");
    OzmAnimLayer* over = OzmAnimLayer::Create(world.scene, "Over");
    // The order of these two calls fixes the layer indices that the tests rely on: "Base" is layer
    // 0 and "Over" is layer 1.
    stack->AddMember(base);
    stack->AddMember(over);
    Put(over->Weight, 40.0);
    // The curve node belongs to "Over" alone, so "Base" stays without animation. Later lookups
    // have to pass both the property and this layer to find it.
    OzmAnimCurveNode* node = over->CreateCurveNode(box->LclTranslation);
    // Channel 0 is the X component of the translation, the one the load test reads back with
    // GetCurve(0).
    OzmAnimCurve* curve = node->CreateCurve(node->GetName(), 0);
    // Key edits are bracketed by KeyModifyBegin and KeyModifyEnd. KeyAdd returns the index of the
    // new key, and KeySet then fills in the time and value at that index.
    curve->KeyModifyBegin();
    curve->KeySet(curve->KeyAdd(OzmTime(0)), OzmTime(0), 1.0f);
    curve->KeySet(curve->KeyAdd(kSecond * 2), kSecond * 2, 5.0f, OzmAnimCurveDef::eInterpolationLinear);
    curve->KeyModifyEnd();

    OzmAudioLayer* music = OzmAudioLayer::Create(world.scene, "Music");
    Put(music->Volume, 0.5);
    // The audio layer is a member of the stack but not an animation layer, so GetLayerCount stays
    // at 2 while the member count for audio layers is 1.
    stack->AddMember(music);
    OzmAudio* clip = OzmAudio::Create(world.scene, "beat");
    // The path is stored whether or not a file exists there; several tests pass a path that they
    // do not create.
    clip->SetFileName(soundPath.c_str());
    clip->SetClipIn(kSecond);
    music->AddMember(clip);
}

// Saves the scene through the full writer and tells whether create, write and close all succeeded.
// The status belongs to the caller, who prints its error text after a failure. Settings live on
// the world's manager for the length of one call, so the options of one save do not carry over to
// the next.
bool Save(World& world, const std::string& path, int mode, OzmStatus& status, bool embed, bool animation = true)
{
    OzmIOSettings* settings = OzmIOSettings::Create(world.manager, "out");
    settings->SetBoolProp("Export|AdvOptGrp|Ozm|EMBEDDED", embed);
    settings->SetBoolProp("Export|AdvOptGrp|Ozm|Animation", animation);
    OzmWriterOzm7 writer(*world.manager, nullptr, mode, 0, status);
    writer.SetIOSettings(settings);
    // The && skips Write when the file could not be created.
    bool ok = writer.FileCreate(path.c_str()) && writer.Write(world.scene);
    // FileClose stands on the left so that it runs even after a failed write; with the operands
    // swapped, a false ok would skip the close.
    ok = writer.FileClose() && ok;
    settings->Destroy();
    return ok;
}

// Reads the file into the world's scene, with animation, audio and extraction of embedded data
// switched on unless the caller turns them off. The result covers open and read; what FileClose
// returns is not part of it.
bool Load(World& world, const std::string& path, OzmStatus& status, bool animation = true, bool audio = true,
          bool extract = true)
{
    OzmIOSettings* settings = OzmIOSettings::Create(world.manager, "in");
    settings->SetBoolProp("Import|AdvOptGrp|FileFormat|Ozm|Animation", animation);
    settings->SetBoolProp("Import|AdvOptGrp|FileFormat|Ozm|Audio", audio);
    settings->SetBoolProp("Import|AdvOptGrp|FileFormat|Ozm|ExtractEmbeddedData", extract);
    OzmReaderOzm7 reader(*world.manager, nullptr, 0, status);
    reader.SetIOSettings(settings);
    bool ok = reader.FileOpen(path.c_str()) && reader.Read(world.scene);
    reader.FileClose();
    settings->Destroy();
    return ok;
}

// The parameter is the writer mode, so each test in this suite runs once for a binary file and
// once for an ASCII one.
class V7AnimRecords : public ::testing::TestWithParam<int>
{};

// Supplies the readable suffix of each test name. GoogleTest accepts letters, digits and
// underscores there, and the suffixes have to differ within a suite.
std::string ModeName(const ::testing::TestParamInfo<int>& info)
{
    return info.param == OzmWriterOzm7::eASCII ? "Ascii" : "Binary";
}

// The sound lives in another folder than the scene: the clip comes back
// pointing at the copy extracted into the scene's media folder.
TEST_P(V7AnimRecords, TakeWithAudioLoadsBackWithItsSoundExtracted)
{
    TempFolder folder;
    // Sound and scene sit in sibling folders, so the relative name has to climb out with "../". It
    // also keeps the extracted copy under "scenes" apart from the original sound.
    std::filesystem::create_directories(folder / "sounds");
    std::filesystem::create_directories(folder / "scenes");
    const std::string sound = folder / "sounds/beat.wav";
    WriteBytes(sound, kSoundBytes);
    const std::string path = folder / "scenes/take.ozm";

    World source;
    BuildTake(source, sound);
    OzmStatus status;
    ASSERT_TRUE(Save(source, path, GetParam(), status, true)) << status.GetErrorString();
    // The file names the sound relative to itself; the clip keeps its own
    // relative name.
    EXPECT_STREQ(source.Find<OzmAudio>("beat")->GetRelativeFileName().Buffer(), "");
    // Names can be searched as quoted text in the ASCII form; the binary form frames its strings
    // differently, so that mode relies on the load below.
    if (GetParam() == OzmWriterOzm7::eASCII)
    {
        EXPECT_NE(ReadBytes(path).find("\"../sounds/beat.wav\""), std::string::npos);
    }

    World target;
    ASSERT_TRUE(Load(target, path, status)) << status.GetErrorString();
    OzmAnimStack* stack = target.Find<OzmAnimStack>("Take 1");
    ASSERT_NE(stack, nullptr);
    EXPECT_STREQ(stack->Description.Get().Buffer(), "walk");
    EXPECT_EQ(stack->GetLocalTimeSpan().GetStop(), kSecond * 2);
    ASSERT_EQ(stack->GetLayerCount(), 2);
    EXPECT_STREQ(stack->GetLayer(0)->GetName(), "Base");
    OzmAnimLayer* over = stack->GetLayer(1);
    EXPECT_STREQ(over->GetName(), "Over");
    EXPECT_EQ(over->Weight.Get(), 40.0);

    OzmNode* box = target.scene->GetRootNode()->FindChild("box", false);
    ASSERT_NE(box, nullptr);
    // Finding the node by property and layer shows that both connections came back: curve node to
    // translation, and curve node to "Over".
    OzmAnimCurveNode* node = OzmAnimEvalClassic::GetPropertyCurveNode(box->LclTranslation, over);
    ASSERT_NE(node, nullptr);
    OzmAnimCurve* curve = node->GetCurve(0);
    ASSERT_NE(curve, nullptr);
    ASSERT_EQ(curve->KeyGetCount(), 2);
    EXPECT_EQ(curve->KeyGetTime(1), kSecond * 2);
    // One second is halfway between the keys, 1 at 0 s and 5 at 2 s, so the value is 1 + (5 - 1) /
    // 2 = 3.
    EXPECT_FLOAT_EQ(curve->Evaluate(kSecond), 3.0f);

    OzmAudioLayer* music = target.Find<OzmAudioLayer>("Music");
    ASSERT_NE(music, nullptr);
    EXPECT_EQ(music->Volume.Get(), 0.5);
    EXPECT_TRUE(stack->IsMember(music));
    ASSERT_EQ(music->GetMemberCount(), 1);
    ASSERT_TRUE(music->GetMember(0)->Is(OzmAudio::ClassId));
    OzmAudio* clip = static_cast<OzmAudio*>(music->GetMember(0));
    EXPECT_EQ(clip->GetClipIn(), kSecond);
    // The media folder takes the scene file's name with another extension: take.ozm gives take.ozd
    // beside it.
    const std::string extracted = folder / "scenes/take.ozd/beat.wav";
    // Both sides are normalized, so a different spelling of the same path does not fail the test.
    // The weak form also accepts a path that does not exist, leaving a missing file to the content
    // check below.
    EXPECT_EQ(std::filesystem::weakly_canonical(clip->GetFileName().Buffer()),
              std::filesystem::weakly_canonical(extracted));
    EXPECT_STREQ(clip->GetRelativeFileName().Buffer(), "take.ozd/beat.wav");
    EXPECT_EQ(ReadBytes(extracted), kSoundBytes);
    // The clip now points at the extracted copy, while its original file name still tells where
    // the sound was when the scene was saved.
    EXPECT_STREQ(clip->GetOriginalFilename().Buffer(), sound.c_str());
}

// A clip whose sound file is gone is noted for the user; the record is
// still complete and the save succeeds.
TEST_P(V7AnimRecords, MissingSoundIsNotedAndTheClipStillLoads)
{
    TempFolder folder;
    // No file is written at this path, so embedding has nothing to read.
    const std::string sound = folder / "gone.wav";
    const std::string path = folder / "take.ozm";
    World source;
    BuildTake(source, sound);
    // The notification object is not handed to Save. It is created on the same manager before the
    // save, which is how the writer's note ends up in it.
    OzmUserNotification* notes = OzmUserNotification::Create(source.manager, "", "save");
    OzmStatus status;
    ASSERT_TRUE(Save(source, path, GetParam(), status, true)) << status.GetErrorString();
    OzmAccumulatorEntry* entry = notes->GetEntry(OzmUserNotification::eEmbedMediaNotify);
    ASSERT_NE(entry, nullptr);
    ASSERT_EQ(entry->GetDetailCount(), 1);
    EXPECT_STREQ(entry->GetDetail(0).Buffer(), sound.c_str());
    if (GetParam() == OzmWriterOzm7::eASCII)
    {
        // The search covers the whole text, so it shows that no record in the file has embedded
        // content.
        EXPECT_EQ(ReadBytes(path).find("Content:"), std::string::npos);
    }

    World target;
    ASSERT_TRUE(Load(target, path, status)) << status.GetErrorString();
    OzmAudio* clip = target.Find<OzmAudio>("beat");
    ASSERT_NE(clip, nullptr);
    // With nothing embedded and no sound on disk, the clip falls back to the absolute name stored
    // in the file.
    EXPECT_STREQ(clip->GetFileName().Buffer(), sound.c_str());
    EXPECT_EQ(clip->GetClipIn(), kSecond);
    // The media folder must not appear just because extraction is on.
    EXPECT_FALSE(std::filesystem::exists(folder / "take.ozd"));
}

INSTANTIATE_TEST_SUITE_P(Modes, V7AnimRecords, ::testing::Values(OzmWriterOzm7::eBinary, OzmWriterOzm7::eASCII),
                         ModeName);

// A scene moved with its sounds finds them through the relative name; with
// extraction off nothing is written and the stored name is kept.
TEST(V7AnimRecordsMedia, MovedSceneFindsItsSoundBesideItAndExtractionOffWritesNothing)
{
    TempFolder folder;
    std::filesystem::create_directories(folder / "old/sounds");
    WriteBytes(folder / "old/sounds/beat.wav", kSoundBytes);
    World source;
    BuildTake(source, folder / "old/sounds/beat.wav");
    OzmStatus status;
    // The same scene is saved twice, with the sound embedded and without, so both load cases start
    // from one folder move.
    ASSERT_TRUE(Save(source, folder / "old/embedded.ozm", OzmWriterOzm7::eBinary, status, true));
    ASSERT_TRUE(Save(source, folder / "old/plain.ozm", OzmWriterOzm7::eBinary, status, false));
    // Moving the folder after the save leaves the stored absolute names pointing nowhere, while
    // "sounds/beat.wav" relative to the scene file still resolves.
    std::filesystem::rename(folder / "old", folder / "new");

    World notExtracted;
    ASSERT_TRUE(Load(notExtracted, folder / "new/embedded.ozm", status, true, true, false)) << status.GetErrorString();
    OzmAudio* clip = notExtracted.Find<OzmAudio>("beat");
    ASSERT_NE(clip, nullptr);
    // The old name is expected although a sound exists at new/sounds: with embedded content and
    // extraction off, the clip is not redirected to the file nearby.
    EXPECT_STREQ(clip->GetFileName().Buffer(), (folder / "old/sounds/beat.wav").c_str());
    EXPECT_FALSE(std::filesystem::exists(folder / "new/embedded.ozd"));

    World besides;
    ASSERT_TRUE(Load(besides, folder / "new/plain.ozm", status)) << status.GetErrorString();
    clip = besides.Find<OzmAudio>("beat");
    ASSERT_NE(clip, nullptr);
    // Without embedded content the reader follows the relative name from the scene's new place and
    // updates the clip's file name to match.
    EXPECT_STREQ(clip->GetFileName().Buffer(), (folder / "new/sounds/beat.wav").c_str());
    EXPECT_FALSE(std::filesystem::exists(folder / "new/plain.ozd"));
}

// Exported without animation, a stack that carries audio is still written,
// with its first layer; a stack whose first layer is not written gets a
// "Base Layer" in the file only.
TEST(V7AnimRecordsExport, StacksStayWritableWithAudioAndAFirstLayer)
{
    TempFolder folder;
    World source;
    // The sound is not created on disk; that does not matter here, since both saves in this test
    // leave embedding off.
    BuildTake(source, folder / "beat.wav");
    OzmStatus status;
    ASSERT_TRUE(Save(source, folder / "audio.ozm", OzmWriterOzm7::eBinary, status, false, false));
    World audioOnly;
    ASSERT_TRUE(Load(audioOnly, folder / "audio.ozm", status)) << status.GetErrorString();
    OzmAnimStack* stack = audioOnly.Find<OzmAnimStack>("Take 1");
    ASSERT_NE(stack, nullptr);
    // "Base" is kept as the stack's first layer and "Over" is dropped, so the count goes from 2 to
    // 1.
    ASSERT_EQ(stack->GetLayerCount(), 1);
    EXPECT_STREQ(stack->GetLayer(0)->GetName(), "Base");
    EXPECT_EQ(stack->GetMemberCount(OzmAudioLayer::ClassId), 1);
    EXPECT_EQ(audioOnly.Count(OzmAnimCurve::ClassId), 0);

    OzmAnimLayer* base = source.Find<OzmAnimLayer>("Base");
    // Clearing the flag keeps "Base" out of the file, which leaves the stack without a written
    // first layer.
    base->SetObjectFlags(OzmObject::eSavable, false);
    const int objects = source.scene->GetSrcObjectCount();
    ASSERT_TRUE(Save(source, folder / "layers.ozm", OzmWriterOzm7::eBinary, status, false));
    EXPECT_EQ(source.scene->GetSrcObjectCount(), objects);
    OzmAnimStack* sourceStack = source.Find<OzmAnimStack>("Take 1");
    ASSERT_EQ(sourceStack->GetLayerCount(), 2);
    // The source stack still has its own layer at index 0, and the cleared flag is not set again
    // by the save.
    EXPECT_EQ(sourceStack->GetLayer(0), base);
    EXPECT_FALSE(base->GetObjectFlags(OzmObject::eSavable));
    World layers;
    ASSERT_TRUE(Load(layers, folder / "layers.ozm", status)) << status.GetErrorString();
    stack = layers.Find<OzmAnimStack>("Take 1");
    ASSERT_NE(stack, nullptr);
    // The count is again 2, the added "Base Layer" at index 0 and "Over" at index 1, so "Over"
    // keeps its position.
    ASSERT_EQ(stack->GetLayerCount(), 2);
    EXPECT_STREQ(stack->GetLayer(0)->GetName(), "Base Layer");
    EXPECT_STREQ(stack->GetLayer(1)->GetName(), "Over");
}

// One combination of the two import options with the number of objects it should bring in.
struct OptionCase
{
    const char* name;
    bool animation;
    bool audio;
    // Objects read from the file: stacks, animation layers, curve nodes,
    // curves, audio layers, audio clips.
    int counts[6];
};

class V7AnimImportOptions : public ::testing::TestWithParam<OptionCase>
{};

TEST_P(V7AnimImportOptions, EachFamilyIsReadOnlyWithItsOption)
{
    const OptionCase& c = GetParam();
    TempFolder folder;
    World source;
    BuildTake(source, folder / "beat.wav");
    OzmStatus status;
    ASSERT_TRUE(Save(source, folder / "take.ozm", OzmWriterOzm7::eBinary, status, false));
    World target;
    ASSERT_TRUE(Load(target, folder / "take.ozm", status, c.animation, c.audio)) << status.GetErrorString();
    // The order has to match OptionCase::counts, as the loop pairs the two arrays by index.
    const OzmClassId classes[] = {OzmAnimStack::ClassId, OzmAnimLayer::ClassId,  OzmAnimCurveNode::ClassId,
                                  OzmAnimCurve::ClassId, OzmAudioLayer::ClassId, OzmAudio::ClassId};
    for (int i = 0; i < 6; ++i)
    {
        // In the AudioOnly case the stack arrives without layers and gets "Base Layer" afterwards:
        // one is counted, one taken off, and the expected 0 remains.
        int count = target.Count(classes[i]);
        // A stack read without its layers gains one after the read.
        if (classes[i] == OzmAnimLayer::ClassId && target.Find<OzmAnimLayer>("Base Layer")) --count;
        EXPECT_EQ(count, c.counts[i]) << classes[i].GetName();
    }
}

// A stack is read when either option is on, since it carries animation layers and audio layers
// alike; with both off, nothing of these families arrives.
INSTANTIATE_TEST_SUITE_P(Options, V7AnimImportOptions,
                         ::testing::Values(OptionCase{"Both", true, true, {1, 2, 1, 1, 1, 1}},
                                           OptionCase{"AnimationOnly", true, false, {1, 2, 1, 1, 0, 0}},
                                           OptionCase{"AudioOnly", false, true, {1, 0, 0, 0, 1, 1}},
                                           OptionCase{"Neither", false, false, {0, 0, 0, 0, 0, 0}}),
                         [](const ::testing::TestParamInfo<OptionCase>& p) { return p.param.name; });

// Pairs a file version with whether its times are stored in legacy ticks.
struct TimeBaseCase
{
    const char* name;
    int version;
    bool legacy;
};

class V7AnimTimeBase : public ::testing::TestWithParam<TimeBaseCase>
{};

// Key times and stack times travel in the legacy time base except in
// version 7600 files, and come back exactly.
TEST_P(V7AnimTimeBase, KeyAndStackTimesUseTheFilesTimeBase)
{
    using namespace v7_record_test;
    const TimeBaseCase& c = GetParam();
    World source;
    BuildTake(source, "");
    // The record writer is driven directly here, because the test needs to pick the file version.
    // ASCII output lets the stored tick numbers be searched as text.
    const std::string file = WriteFile(Form::eAscii, c.version, [&](OzmIO& io) {
        OzmStatus status;
        OzmWriterOzm7Impl writer(io, *source.manager, status);
        writer.Begin(source.scene);
        writer.WriteDefinitions(source.scene);
        writer.WriteObjects(source.scene);
        writer.WriteConnections(source.scene);
        EXPECT_FALSE(status.Error()) << status.GetErrorString();
    });
    const OzmLongLong two = (kSecond * 2).Get();
    // The number expected in the file: two seconds converted to legacy ticks, or the library's own
    // tick count unchanged for version 7600.
    const std::string stored = std::to_string(c.legacy ? OzmTime::ToLegacyTicks(two) : two);
    // The array holds both key times. The first is 0 in either time base, so it is the second
    // number that tells the bases apart.
    EXPECT_NE(file.find("KeyTime: *2 {\n\t\t\ta: 0," + stored), std::string::npos) << file;
    EXPECT_NE(file.find("\"LocalStop\", \"KTime\", \"Time\", \"\"," + stored), std::string::npos);

    World target;
    OzmStatus status;
    MemoryStream stream(file);
    OzmIO io(HeaderWidth(c.version), status);
    // The version-7 mode is set before the project is opened on the stream.
    io.SetVersion7Mode(true);
    ASSERT_TRUE(io.OpenProjectOnStream(&stream, nullptr, nullptr));
    OzmReaderOzm7Impl reader(io, *target.manager, status);
    reader.Begin(target.scene);
    reader.ReadDefinitions();
    // Connections are not read, so the curve is not tied to its curve node. That is why the loop
    // below searches the scene by class instead of going through the box's translation.
    reader.ReadObjects(target.scene);
    EXPECT_FALSE(status.Error()) << status.GetErrorString();
    OzmAnimStack* stack = target.Find<OzmAnimStack>("Take 1");
    ASSERT_NE(stack, nullptr);
    EXPECT_EQ(stack->LocalStop.Get(), kSecond * 2);
    OzmAnimCurve* curve = nullptr;
    for (int i = 0; i < target.scene->GetSrcObjectCount() && !curve; ++i)
        if (target.scene->GetSrcObject(i)->Is(OzmAnimCurve::ClassId))
            curve = static_cast<OzmAnimCurve*>(target.scene->GetSrcObject(i));
    ASSERT_NE(curve, nullptr);
    ASSERT_EQ(curve->KeyGetCount(), 2);
    // Exact equality means that converting to legacy ticks and back loses nothing for this time.
    EXPECT_EQ(curve->KeyGetTime(1), kSecond * 2);
}

INSTANTIATE_TEST_SUITE_P(Versions, V7AnimTimeBase,
                         ::testing::Values(TimeBaseCase{"Version7700", 7700, true},
                                           TimeBaseCase{"Version7600", 7600, false}),
                         [](const ::testing::TestParamInfo<TimeBaseCase>& p) { return p.param.name; });
}  // namespace
