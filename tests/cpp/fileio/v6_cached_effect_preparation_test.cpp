// A version-6 write leaves out cached effects and the caches that only
// they use; afterwards everything is savable again.

#include <gtest/gtest.h>

#include "fileio/native/records/scene_preparation.h"
#include "geometry/cache.h"
#include "geometry/cached_effect.h"
#include "geometry/vertex_cache_deformer.h"
#include "objects/manager.h"
#include "scenegraph/scene.h"

namespace {
// One row of the table the test runs over: which users the single cache gets and what should
// become of it. The fixture makes a new manager and scene for each row, the test connects the
// objects as the row says, and the savable flags are then checked twice, after PrepareVersion6 and
// after Restore.
struct CacheCase
{
    const char* name;
    bool withEffect;
    bool withDeformer;
    // The expected outcome, not a setting: true when the cache should lose eSavable. In the four
    // rows below it is the opposite of withDeformer.
    bool hidden;
};

class V6CachedEffects : public ::testing::TestWithParam<CacheCase>
{
protected:
    V6CachedEffects() : mManager(OzmManager::Create()), mScene(OzmScene::Create(mManager, "scene")) {}
    ~V6CachedEffects() override { mManager->Destroy(); }
    V6CachedEffects(const V6CachedEffects&) = delete;
    V6CachedEffects& operator=(const V6CachedEffects&) = delete;

    // Must stay declared before mScene: members are initialised in declaration order, and the
    // scene is created from this manager.
    OzmManager* mManager;
    OzmScene* mScene;
};

TEST_P(V6CachedEffects, EffectsAndTheCachesOnlyTheyUseStayOut)
{
    const CacheCase& c = GetParam();
    OzmCache* cache = OzmCache::Create(mScene, "cache");
    OzmCachedEffect* effect = OzmCachedEffect::Create(mScene, "fx");
    // A second effect on the same cache still leaves it theirs alone.
    OzmCachedEffect* other = OzmCachedEffect::Create(mScene, "fx2");
    if (c.withEffect)
    {
        ASSERT_TRUE(effect->SetEffectCache(cache, 1));
        ASSERT_TRUE(other->SetEffectCache(cache, 2));
    }
    if (c.withDeformer) OzmVertexCacheDeformer::Create(mScene, "deformer")->SetCache(cache);

    OzmScenePreparation preparation;
    preparation.PrepareVersion6(*mScene, "OZM201000");
    // Checked in each row, so an effect that was given no cache must be left out as well.
    EXPECT_FALSE(effect->GetObjectFlags(OzmObject::eSavable));
    EXPECT_FALSE(other->GetObjectFlags(OzmObject::eSavable));
    EXPECT_EQ(cache->GetObjectFlags(OzmObject::eSavable), !c.hidden);

    preparation.Restore();
    EXPECT_TRUE(effect->GetObjectFlags(OzmObject::eSavable));
    EXPECT_TRUE(other->GetObjectFlags(OzmObject::eSavable));
    // Holds for both outcomes: a hidden cache gets its flag back, and one that kept it still has
    // it.
    EXPECT_TRUE(cache->GetObjectFlags(OzmObject::eSavable));
}

INSTANTIATE_TEST_SUITE_P(Cases, V6CachedEffects,
                         ::testing::Values(CacheCase{"UsedByEffectsOnly", true, false, true},
                                           CacheCase{"UsedByEffectsAndADeformer", true, true, false},
                                           CacheCase{"UsedByADeformerOnly", false, true, false},
                                           CacheCase{"UsedByNothing", false, false, true}),
                         [](const ::testing::TestParamInfo<CacheCase>& param) { return param.param.name; });
}  // namespace
