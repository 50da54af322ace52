/*
 * Checks a custom constraint, a procedural geometry, a subdivision surface and a cached effect,
 * mostly the last two. The first test creates them by class name through the manager; the others
 * call Create directly. For a cached effect the tests follow its category and its connected caches
 * through setting, disconnecting and copying. For a subdivision surface they size the level slots
 * with InitLevels first, since the level meshes can be stored only after that, and then read the
 * slots back.
 */
#include <gtest/gtest.h>

#include <string>

#include "animation/character/constraint_custom.h"
#include "geometry/cache.h"
#include "geometry/cached_effect.h"
#include "geometry/mesh.h"
#include "geometry/procedural_geometry.h"
#include "geometry/subdiv.h"
#include "objects/manager.h"
#include "objects/object_manager_link.h"

namespace {
// The members are protected so that the classes TEST_F and TEST_P derive from this one can use
// them. The manager is destroyed after each test together with the objects it still holds.
class OtherObjects : public ::testing::Test
{
protected:
    OtherObjects() : mManager(OzmManager::Create()) {}
    ~OtherObjects() override { mManager->Destroy(); }
    OtherObjects(const OtherObjects&) = delete;
    OtherObjects& operator=(const OtherObjects&) = delete;

    // Creates through the class found by name and returns the base type. Callers use dynamic_cast,
    // so a wrong class shows up as null and stops the test at its assert.
    OzmObject* Make(const char* className)
    {
        return OzmManagerCreateObject(mManager, mManager->FindClass(className), "made", nullptr, nullptr);
    }

    OzmManager* mManager;
};

// The registry makes each class by name, with its own class id and kind.
TEST_F(OtherObjects, RegisteredClassesAreMadeByNameWithTheirKind)
{
    auto* custom = dynamic_cast<OzmConstraintCustom*>(Make("OzmConstraintCustom"));
    ASSERT_NE(custom, nullptr);
    EXPECT_EQ(custom->GetClassId(), OzmConstraintCustom::ClassId);
    EXPECT_EQ(custom->GetConstraintType(), OzmConstraint::eCustom);
    EXPECT_STREQ(custom->GetTypeName(), "Custom");
    // Constraint and subdivision surface have a type name but no type flags, unlike the cached
    // effect below.
    EXPECT_EQ(custom->GetTypeFlags().GetCount(), 0);

    auto* procedural = dynamic_cast<OzmProceduralGeometry*>(Make("OzmProceduralGeometry"));
    ASSERT_NE(procedural, nullptr);
    EXPECT_EQ(procedural->GetAttributeType(), OzmNodeAttribute::eUnknown);

    auto* subdiv = dynamic_cast<OzmSubDiv*>(Make("OzmSubDiv"));
    ASSERT_NE(subdiv, nullptr);
    EXPECT_EQ(subdiv->GetAttributeType(), OzmNodeAttribute::eSubDiv);
    EXPECT_STREQ(subdiv->GetTypeName(), "Subdiv");
    EXPECT_EQ(subdiv->GetTypeFlags().GetCount(), 0);

    auto* effect = dynamic_cast<OzmCachedEffect*>(Make("OzmCachedEffect"));
    ASSERT_NE(effect, nullptr);
    EXPECT_EQ(effect->GetAttributeType(), OzmNodeAttribute::eCachedEffect);
}

TEST_F(OtherObjects, CachedEffectNamesItselfNullWhenNotSavable)
{
    OzmCachedEffect* effect = OzmCachedEffect::Create(mManager, "fx");
    ASSERT_NE(effect, nullptr);
    EXPECT_STREQ(effect->GetTypeName(), "CachedEffect");
    EXPECT_EQ(std::string(effect->GetTypeFlags().GetStringAt(0)), "Cached_Effect");
    // Both names are worked out from the flag on each call, so clearing it changes an existing
    // object. "Null" replaces "Cached_Effect" in the flags and is not added beside it.
    effect->SetObjectFlags(OzmObject::eSavable, false);
    EXPECT_STREQ(effect->GetTypeName(), "Null");
    ASSERT_EQ(effect->GetTypeFlags().GetCount(), 1);
    EXPECT_EQ(std::string(effect->GetTypeFlags().GetStringAt(0)), "Null");
}

TEST_F(OtherObjects, CachedEffectCategoryFollowsTheColourAndDefaultsToThree)
{
    OzmCachedEffect* effect = OzmCachedEffect::Create(mManager, "fx");
    EXPECT_EQ(effect->GetCategory(), 3);
    EXPECT_TRUE(effect->Category.GetFlag(OzmPropertyFlags::eStatic));
    // "Color" of the attribute base comes first.
    OzmProperty first = effect->GetFirstProperty();
    EXPECT_EQ(std::string(first.GetName().Buffer()), "Color");
    // Category comes straight after Color, so a property added between the two would break this
    // order.
    EXPECT_EQ(std::string(effect->GetNextProperty(first).GetName().Buffer()), "Category");
}

TEST_F(OtherObjects, SetEffectCacheReplacesCachesOnlyWhenGivenOne)
{
    OzmCachedEffect* effect = OzmCachedEffect::Create(mManager, "fx");
    OzmCache* first = OzmCache::Create(mManager, "first");
    OzmCache* second = OzmCache::Create(mManager, "second");
    OzmCache* third = OzmCache::Create(mManager, "third");
    OzmMesh* other = OzmMesh::Create(mManager, "not a cache");
    effect->ConnectSrcObject(first);
    // The mesh sits between the two caches to show that cache counts and lookups pass over sources
    // of another class.
    effect->ConnectSrcObject(other);
    effect->ConnectSrcObject(second);

    // No cache: only the category changes, the caches stay.
    EXPECT_TRUE(effect->SetEffectCache(nullptr, 2));
    EXPECT_EQ(effect->GetCategory(), 2);
    EXPECT_EQ(effect->GetSrcObjectCount(OzmCriteria::ObjectType(OzmCache::ClassId)), 2);
    // With two caches connected, the one connected first is returned.
    EXPECT_EQ(effect->GetEffectCache(), first);

    // A cache replaces every cache, and leaves other sources alone.
    EXPECT_TRUE(effect->SetEffectCache(third, 1));
    EXPECT_EQ(effect->GetCategory(), 1);
    EXPECT_EQ(effect->GetSrcObjectCount(OzmCriteria::ObjectType(OzmCache::ClassId)), 1);
    EXPECT_EQ(effect->GetEffectCache(), third);
    // The third cache and the mesh remain. Before the call there were three sources: two caches
    // and the mesh.
    EXPECT_EQ(effect->GetSrcObjectCount(), 2);

    effect->DisconnectCaches();
    EXPECT_EQ(effect->GetEffectCache(), nullptr);
    // Only the mesh is left.
    EXPECT_EQ(effect->GetSrcObjectCount(), 1);
}

TEST_F(OtherObjects, CachedEffectCopiesCacheAndCategoryFromItsOwnClassOnly)
{
    OzmCachedEffect* source = OzmCachedEffect::Create(mManager, "source");
    OzmCache* cache = OzmCache::Create(mManager, "cache");
    source->SetEffectCache(cache, 5);
    OzmCachedEffect* copy = OzmCachedEffect::Create(mManager, "copy");
    copy->CopyFrom(*source);
    // The copy is connected to the same cache object, not to a duplicate of it.
    EXPECT_EQ(copy->GetEffectCache(), cache);
    EXPECT_EQ(copy->GetCategory(), 5);

    OzmCachedEffect* untouched = OzmCachedEffect::Create(mManager, "untouched");
    // The source is a subdivision surface, which has no category to take over, so the default of 3
    // stays.
    untouched->CopyFrom(*OzmSubDiv::Create(mManager, "other class"));
    EXPECT_EQ(untouched->GetCategory(), 3);
}

TEST_F(OtherObjects, NewSubDivHasNoLevels)
{
    OzmSubDiv* subdiv = OzmSubDiv::Create(mManager, "s");
    // The level is -1 while there are no slots, as 0 would already name the first one.
    EXPECT_EQ(subdiv->GetCurrentLevel(), -1);
    EXPECT_EQ(subdiv->GetLevelCount(), 0);
    EXPECT_EQ(subdiv->GetSmoothness(), 3);
    EXPECT_EQ(subdiv->GetFirstParameter(), 0);
    EXPECT_EQ(subdiv->GetSecondParameter(), 3);
    EXPECT_EQ(subdiv->GetBaseMesh(), nullptr);
    EXPECT_EQ(subdiv->GetFinestMesh(), nullptr);
    // Without slots the level meshes have nowhere to go.
    OzmMesh* mesh = OzmMesh::Create(mManager, "m");
    // Both calls are ignored, and the base and finest meshes stay null as well, not just the
    // slots.
    subdiv->SetFirstLevelMesh(mesh);
    subdiv->SetLastLevelMesh(mesh);
    EXPECT_EQ(subdiv->GetBaseMesh(), nullptr);
    EXPECT_EQ(subdiv->GetFinestMesh(), nullptr);
}

// One row of the level test: how many levels to create and what should be found afterwards.
// mSameSlot marks the case where the first and the last level are the same slot. mName becomes
// part of the test name, so it must be unique and hold only letters, digits or underscores.
struct LevelCase
{
    const char* mName;
    int mLevels;
    bool mBaseSet;
    bool mFinestSet;
    bool mSameSlot;
};

// Adds the parameter to the fixture through WithParamInterface. TestWithParam would bring in a
// second ::testing::Test base beside the one from OtherObjects.
class SubDivLevels : public OtherObjects, public ::testing::WithParamInterface<LevelCase>
{};

TEST_P(SubDivLevels, FirstAndLastMeshesLandInTheirSlots)
{
    const LevelCase& c = GetParam();
    OzmSubDiv* subdiv = OzmSubDiv::Create(mManager, "s");
    OzmMesh* a = OzmMesh::Create(mManager, "a");
    OzmMesh* b = OzmMesh::Create(mManager, "b");
    // The slots must exist before the two setters run, and the setters must run in this order,
    // because with one level the second overwrites what the first put in slot 0.
    subdiv->InitLevels(c.mLevels, 0, 3);
    subdiv->SetFirstLevelMesh(a);
    subdiv->SetLastLevelMesh(b);
    EXPECT_EQ(subdiv->GetLevelCount(), c.mLevels);
    // For three or two levels slot 0 holds a. For one level the last slot, 1 - 1 = 0, is the same
    // one, so it holds b. Without levels it is null.
    OzmMesh* slot0 = c.mBaseSet ? (c.mSameSlot ? b : a) : nullptr;
    EXPECT_EQ(subdiv->GetBaseMesh(), c.mBaseSet ? a : nullptr);
    EXPECT_EQ(subdiv->GetFinestMesh(), c.mFinestSet ? b : nullptr);
    EXPECT_EQ(subdiv->GetLevelMesh(0), slot0);
    // Looks at the slots between first and last: level 1 for three levels, and nothing for the
    // smaller cases.
    for (int level = 1; level + 1 < c.mLevels; ++level) EXPECT_EQ(subdiv->GetLevelMesh(level), nullptr) << level;
    // With one level the last slot was already checked as slot 0, and with none the index would be
    // -1.
    if (c.mLevels > 1)
    {
        EXPECT_EQ(subdiv->GetLevelMesh(c.mLevels - 1), b);
    }
    // Levels again start empty.
    subdiv->InitLevels(0, 0, 3);
    // Setting zero levels also clears the base and finest meshes, which are stored apart from the
    // slots.
    EXPECT_EQ(subdiv->GetBaseMesh(), nullptr);
    EXPECT_EQ(subdiv->GetFinestMesh(), nullptr);
    EXPECT_EQ(subdiv->GetLevelMesh(0), nullptr);
}

// With one level both meshes share slot 0: the last write wins there, but
// the base mesh keeps what the first call stored.
INSTANTIATE_TEST_SUITE_P(Cases, SubDivLevels,
                         ::testing::Values(LevelCase{"ThreeLevels", 3, true, true, false},
                                           LevelCase{"TwoLevels", 2, true, true, false},
                                           LevelCase{"OneLevel", 1, true, true, true},
                                           LevelCase{"NoLevels", 0, false, false, false}),
                         [](const ::testing::TestParamInfo<LevelCase>& param) { return param.param.mName; });

TEST_F(OtherObjects, SubDivLevelsGrowAndShrinkWithNewSlotsNull)
{
    OzmSubDiv* subdiv = OzmSubDiv::Create(mManager, "s");
    OzmMesh* a = OzmMesh::Create(mManager, "a");
    subdiv->InitLevels(1, 0, 3);
    subdiv->SetFirstLevelMesh(a);
    // Growing from one level to four keeps the base mesh and replaces both parameters. No last
    // mesh was ever set, so the finest one is null.
    subdiv->InitLevels(4, 1, 2);
    EXPECT_EQ(subdiv->GetFirstParameter(), 1);
    EXPECT_EQ(subdiv->GetSecondParameter(), 2);
    EXPECT_EQ(subdiv->GetBaseMesh(), a);
    EXPECT_EQ(subdiv->GetFinestMesh(), nullptr);
    // Slot 3 exists but is new and empty; 4 is past the end. Both read as null, so a caller cannot
    // tell them apart by the result.
    EXPECT_EQ(subdiv->GetLevelMesh(3), nullptr);
    EXPECT_EQ(subdiv->GetLevelMesh(4), nullptr);
}

TEST_F(OtherObjects, SubDivDoesNotOwnItsLevelMeshes)
{
    OzmSubDiv* subdiv = OzmSubDiv::Create(mManager, "s");
    OzmMesh* a = OzmMesh::Create(mManager, "a");
    subdiv->InitLevels(2, 0, 3);
    subdiv->SetFirstLevelMesh(a);
    subdiv->Destroy();
    // The mesh belongs to the manager and outlives the surface it was set on. Comparing with a
    // std::string compares the text, where two char pointers would compare addresses.
    EXPECT_EQ(a->GetName(), std::string("a"));
}
}  // namespace
