/*
 * Checks the state in which audio clips and audio layers start and what a reset puts back. The
 * reset tests first alter an object's values and links, then reset it and compare; another test
 * covers the file names and colour of a clip.
 */
#include <gtest/gtest.h>

#include "animation/audio.h"
#include "cpp/scenegraph/scene_fixture.h"
#include "scenegraph/scene.h"

namespace {
struct AudioTest : SceneFixture
{
    // The base fixture is constructed before this initialiser runs, so the manager already exists.
    OzmScene* mScene = OzmScene::Create(mManager, "s");
};

TEST_F(AudioTest, NewClipIsSilentWithAnAnimatableVolumeUnderAnimFX)
{
    OzmAudio* clip = OzmAudio::Create(mScene, "clip");
    ASSERT_NE(clip, nullptr);
    EXPECT_EQ(clip->BitRate.Get(), 0);
    EXPECT_EQ(clip->SampleRate.Get(), 0);
    EXPECT_EQ(clip->Channels.Get(), 0);
    EXPECT_EQ(clip->Duration.Get(), OzmTime(0));
    OzmProperty volume = clip->Volume();
    ASSERT_TRUE(volume.IsValid());
    EXPECT_EQ(volume.GetParent(), clip->FindProperty("AnimFX"));
    EXPECT_TRUE(volume.GetFlag(OzmPropertyFlags::eAnimatable));
    // Starting from -1 shows that the read really wrote the zero.
    double value = -1;
    volume.Get(&value, eOzmDouble);
    EXPECT_EQ(value, 0.0);
    EXPECT_EQ(clip->GetPlaySpeed(), 0.0);
    EXPECT_EQ(clip->GetAccessMode(), OzmMediaClip::eDisk);
    EXPECT_EQ(clip->GetTypeFlags().GetCount(), 1);
}

TEST_F(AudioTest, ResetRebuildsVolumeWithoutItsConnections)
{
    OzmAudio* clip = OzmAudio::Create(mScene, "clip");
    OzmObject* driver = OzmAudio::Create(mScene, "driver");
    OzmProperty volume = clip->Volume();
    double loud = 5.0;
    volume.Set(&loud, eOzmDouble);
    volume.ConnectSrcObject(driver);
    int rate = 44100;
    clip->SampleRate.Set(&rate, eOzmInt);
    clip->Reset();
    EXPECT_EQ(clip->SampleRate.Get(), 0);
    // The property is looked up again because the reset replaces the one the old handle was taken
    // from.
    OzmProperty fresh = clip->Volume();
    ASSERT_TRUE(fresh.IsValid());
    EXPECT_EQ(fresh.GetSrcObjectCount(), 0);
    double value = -1;
    fresh.Get(&value, eOzmDouble);
    EXPECT_EQ(value, 0.0);
}

TEST_F(AudioTest, MediaClipNamesAndColour)
{
    OzmAudio* clip = OzmAudio::Create(mScene, "clip");
    EXPECT_FALSE(clip->SetFileName(nullptr));
    EXPECT_FALSE(clip->SetFileName(""));
    EXPECT_TRUE(clip->SetFileName("/sounds/a.wav"));
    EXPECT_EQ(clip->GetFileName(), OzmString("/sounds/a.wav"));
    EXPECT_TRUE(clip->GetRelativeFileName().IsEmpty());
    clip->SetColor(OzmColor(0.1, 0.2, 0.3, 0.5));
    const OzmColor color = clip->GetColor();
    EXPECT_DOUBLE_EQ(color[0], 0.1);
    // The alpha of 0.5 is not kept; the colour reads back as opaque.
    EXPECT_DOUBLE_EQ(color[3], 1.0);
    EXPECT_EQ(OzmMediaClip::Create(mManager, "abstract"), nullptr);
}

TEST_F(AudioTest, AudioLayerResetRestoresItsDefaults)
{
    OzmAudioLayer* layer = OzmAudioLayer::Create(mScene, "layer");
    OzmAudio* clip = OzmAudio::Create(mScene, "clip");
    EXPECT_TRUE(layer->AddMember(clip));
    OzmDouble3 red(1, 0, 0);
    layer->Color.Set(&red, eOzmDouble3);
    layer->Reset();
    EXPECT_EQ(layer->Color.Get(), OzmDouble3(0.8, 0.8, 0.8));
    EXPECT_TRUE(layer->Volume.GetFlag(OzmPropertyFlags::eAnimatable));
    // The reset restores property values but keeps the layer's members, unlike the connections on
    // a clip's volume.
    EXPECT_EQ(layer->GetMember(0), clip);
    // The cast selects the overload taking a container object, which returns null when there is
    // none.
    EXPECT_EQ(OzmAudioLayer::Create(static_cast<OzmObject*>(nullptr), "x"), nullptr);
}
}  // namespace
