// OzmVertexCacheDeformer: its properties, its one cache link and copies.

#include <gtest/gtest.h>

#include <string>

#include "geometry/cache.h"
#include "geometry/geometry.h"
#include "geometry/mesh.h"
#include "geometry/vertex_cache_deformer.h"
#include "objects/manager.h"

namespace {
// Gives each test its own manager with one deformer in it, named "deformer". The tests don't
// destroy the objects they create; the only teardown is Destroy on the manager.
struct VertexCacheDeformerTest : ::testing::Test
{
    VertexCacheDeformerTest()
        : mManager(OzmManager::Create()), mDeformer(OzmVertexCacheDeformer::Create(mManager, "deformer"))
    {}
    ~VertexCacheDeformerTest() override { mManager->Destroy(); }
    VertexCacheDeformerTest(const VertexCacheDeformerTest&) = delete;
    VertexCacheDeformerTest& operator=(const VertexCacheDeformerTest&) = delete;

    // Counts by class over all source objects, so a cache joined with a plain ConnectSrcObject is
    // counted as well as one set through SetCache. That exposes leftovers which GetCache,
    // returning a single cache, would not show.
    int CachesOf(const OzmVertexCacheDeformer* deformer) const
    {
        return deformer->GetSrcObjectCount(OzmCriteria::ObjectType(OzmCache::ClassId));
    }

    // Must stay declared before mDeformer: members are initialised in declaration order, and the
    // deformer is created from this manager.
    OzmManager* mManager;
    OzmVertexCacheDeformer* mDeformer;
};

TEST_F(VertexCacheDeformerTest, NewDeformerHasItsDefaults)
{
    ASSERT_NE(mDeformer, nullptr);
    EXPECT_TRUE(mDeformer->Active.Get());
    EXPECT_STREQ(mDeformer->Channel.Get().Buffer(), "");
    EXPECT_STREQ(mDeformer->CacheSet.Get().Buffer(), "OzmCacheExport");
    EXPECT_EQ(mDeformer->Type.Get(), OzmVertexCacheDeformer::ePositions);
    EXPECT_EQ(mDeformer->GetCache(), nullptr);
    EXPECT_EQ(mDeformer->GetDeformerType(), OzmDeformer::eVertexCache);
    EXPECT_TRUE(mDeformer->Is(OzmDeformer::ClassId));
    ASSERT_EQ(mDeformer->GetTypeFlags().GetCount(), 1);
    EXPECT_STREQ(mDeformer->GetTypeFlags().GetStringAt(0), "Deformer");

    // Two of the lookup names, ChannelName and ChannelType, are not spelled like the members
    // Channel and Type used above.
    const char* names[] = {"ChannelName", "Active", "CacheSet", "ChannelType"};
    for (const char* name : names)
    {
        const OzmProperty property = mDeformer->FindProperty(name);
        ASSERT_TRUE(property.IsValid()) << name;
        EXPECT_TRUE(property.GetFlag(OzmPropertyFlags::eStatic)) << name;
        EXPECT_FALSE(property.GetFlag(OzmPropertyFlags::eAnimatable)) << name;
    }
    // Four display labels for six values.
    ASSERT_EQ(mDeformer->Type.GetEnumCount(), 4);
    EXPECT_STREQ(mDeformer->Type.GetEnumValue(3), "UserDefined");
}

TEST_F(VertexCacheDeformerTest, SetCacheLeavesOnlyTheNewCache)
{
    OzmCache* a = OzmCache::Create(mManager, "a");
    OzmCache* b = OzmCache::Create(mManager, "b");
    mDeformer->SetCache(a);
    mDeformer->SetCache(b);
    EXPECT_EQ(mDeformer->GetCache(), b);
    // One cache after setting a and then b shows that a was disconnected, not just hidden behind
    // b.
    EXPECT_EQ(CachesOf(mDeformer), 1);
    // The same cache again: removed, then restored.
    mDeformer->SetCache(b);
    EXPECT_EQ(mDeformer->GetCache(), b);
    EXPECT_EQ(CachesOf(mDeformer), 1);
    // Null keeps the cache.
    mDeformer->SetCache(nullptr);
    EXPECT_EQ(mDeformer->GetCache(), b);

    // Caches connected as plain sources all go; other sources stay.
    OzmVertexCacheDeformer* other = OzmVertexCacheDeformer::Create(mManager, "other");
    OzmObject* plain = OzmObject::Create(mManager, "plain");
    other->ConnectSrcObject(a);
    other->ConnectSrcObject(plain);
    // The plain object sits between two caches, so the removal has to pick sources by class and
    // pass over one in the middle. The list a, plain, b must end as plain and c.
    other->ConnectSrcObject(b);
    OzmCache* c = OzmCache::Create(mManager, "c");
    other->SetCache(c);
    EXPECT_EQ(CachesOf(other), 1);
    EXPECT_EQ(other->GetCache(), c);
    EXPECT_TRUE(other->IsConnectedSrcObject(plain));
}

TEST_F(VertexCacheDeformerTest, CopySharesTheSourcesCache)
{
    OzmCache* a = OzmCache::Create(mManager, "a");
    OzmCache* b = OzmCache::Create(mManager, "b");
    mDeformer->SetCache(a);
    const OzmString channel("wave");
    mDeformer->Channel.Set(&channel, eOzmString);
    // Set takes the address of the value with a type tag, so the false needs a variable of its
    // own.
    const bool off = false;
    mDeformer->Active.Set(&off, eOzmBool);

    OzmVertexCacheDeformer* copy = OzmVertexCacheDeformer::Create(mManager, "copy");
    // The copy starts with a cache of its own. CopyFrom therefore has to replace b with a; adding
    // a beside it would make the count below 2.
    copy->SetCache(b);
    copy->CopyFrom(*mDeformer);
    EXPECT_EQ(copy->GetCache(), a);
    EXPECT_EQ(CachesOf(copy), 1);
    // The cache is shared, not moved: the source keeps its link while the copy points at the same
    // object.
    EXPECT_EQ(mDeformer->GetCache(), a);
    EXPECT_STREQ(copy->Channel.Get().Buffer(), "wave");
    EXPECT_FALSE(copy->Active.Get());

    // A source without a cache leaves the copy's link alone.
    OzmVertexCacheDeformer* bare = OzmVertexCacheDeformer::Create(mManager, "bare");
    copy->CopyFrom(*bare);
    EXPECT_EQ(copy->GetCache(), a);
}

TEST_F(VertexCacheDeformerTest, GeometryHandsItOutAsAVertexCacheDeformer)
{
    OzmMesh* mesh = OzmMesh::Create(mManager, "mesh");
    ASSERT_GE(mesh->AddDeformer(mDeformer), 0);
    EXPECT_EQ(mesh->GetDeformerCount(OzmDeformer::eVertexCache), 1);
    // Compared by pointer: the mesh must return the very deformer that was added.
    EXPECT_EQ(mesh->GetDeformer(0, OzmDeformer::eVertexCache), mDeformer);
}
}  // namespace
