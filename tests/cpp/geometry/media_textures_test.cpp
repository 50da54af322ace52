// What scripts cannot reach of file and layered textures: the media name a
// video gives its texture, the exchange of names that stops once both
// agree, layer alphas and copies of layer records.

#include <gtest/gtest.h>

#include <cmath>

#include "geometry/file_texture.h"
#include "geometry/layered_texture.h"
#include "geometry/video.h"
#include "objects/manager.h"

namespace {
class MediaTexturesTest : public ::testing::Test
{
protected:
    void SetUp() override { mManager = OzmManager::Create(); }
    void TearDown() override { mManager->Destroy(); }

    OzmManager* mManager = nullptr;
};

TEST_F(MediaTexturesTest, MediaNameComesFromTheVideoAndCountsInEquality)
{
    OzmFileTexture* wood = OzmFileTexture::Create(mManager, "wood");
    OzmFileTexture* twin = OzmFileTexture::Create(mManager, "wood");
    OzmVideo* clip = OzmVideo::Create(mManager, "woodClip");
    clip->SetFileName("/a/wood.png");
    wood->ConnectSrcObject(clip);
    EXPECT_STREQ(wood->GetMediaString().Buffer(), "woodClip");
    EXPECT_STREQ(wood->GetFileName(), "/a/wood.png");
    twin->SetFileName("/a/wood.png");
    EXPECT_FALSE(*twin == *wood);
    twin->SetMediaString("woodClip");
    EXPECT_TRUE(*twin == *wood);
    twin->SetMediaString(nullptr);
    EXPECT_STREQ(twin->GetMediaString().Buffer(), "");

    // A second video fed by nobody else: the texture talks to its first one.
    OzmVideo* other = OzmVideo::Create(mManager, "other");
    wood->ConnectSrcObject(other);
    EXPECT_TRUE(wood->SetFileName("/b/wood.png"));
    EXPECT_STREQ(clip->GetFileName().Buffer(), "/b/wood.png");
    // The exchange ends once both hold the name: no endless back and forth.
    EXPECT_TRUE(clip->SetFileName("/c/wood.png"));
    EXPECT_STREQ(wood->GetFileName(), "/c/wood.png");
}

TEST_F(MediaTexturesTest, LayerAlphasStayWithinZeroAndOne)
{
    OzmLayeredTexture* layered = OzmLayeredTexture::Create(mManager, "layers");
    layered->ConnectSrcObject(OzmTexture::Create(mManager, "a"));
    ASSERT_EQ(layered->GetLayerCount(), 1);
    EXPECT_EQ(layered->GetLayer(0).mBlendMode, OzmLayeredTexture::eNormal);
    EXPECT_EQ(layered->GetLayer(0).mAlpha, 1.0);
    struct Case
    {
        int index;
        double alpha;
        bool taken;
    };
    for (const Case& c : {Case{0, 1.5, false}, Case{0, -0.1, false}, Case{0, std::nan(""), false}, Case{1, 0.5, false},
                          Case{-1, 0.5, false}, Case{0, 0.25, true}})
    {
        SCOPED_TRACE(c.alpha);
        EXPECT_EQ(layered->SetTextureAlpha(c.index, c.alpha), c.taken);
    }
    EXPECT_EQ(layered->GetLayer(0).mAlpha, 0.25);
    EXPECT_FALSE(layered->SetTextureBlendMode(0, OzmLayeredTexture::EBlendMode(-1)));

    // A copy takes the records, not the layers' textures.
    OzmLayeredTexture* copy = OzmLayeredTexture::Create(mManager, "copy");
    copy->CopyFrom(*layered);
    ASSERT_EQ(copy->GetLayerCount(), 1);
    EXPECT_EQ(copy->GetLayer(0).mAlpha, 0.25);
    EXPECT_EQ(copy->GetSrcObjectCount(), 0);
    // Its first texture connected later finds its record there already.
    copy->ConnectSrcObject(OzmTexture::Create(mManager, "b"));
    ASSERT_EQ(copy->GetLayerCount(), 1);
    EXPECT_EQ(copy->GetLayer(0).mAlpha, 0.25);
}
}  // namespace
