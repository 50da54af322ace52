// Objects that their maker constructs and deletes (a script's): the manager
// keeps them apart from its object list and ends each one exactly once,
// at its own end unless the maker or Destroy ended it first.

#include <gtest/gtest.h>

#include "objects/document.h"
#include "objects/manager.h"
#include "objects/object.h"

namespace {
// Never initialised through a class, as a script's object is; counts
// deletions so that a second one shows as a count of two.
struct MadeObject : OzmObject
{
    MadeObject(OzmManager* manager, int* deleted) : OzmObject(manager, "made"), mDeleted(deleted) {}
    ~MadeObject() override { ++*mDeleted; }
    int* mDeleted;
};

bool Lists(const OzmManager* manager, const OzmObject* object)
{
    for (int i = 0; i < manager->GetObjectCount(); ++i)
        if (manager->GetObject(i) == object) return true;
    return false;
}
}  // namespace

TEST(OzmManagerUnlisted, KeptObjectsAreNotListedAndEndWithTheManager)
{
    OzmManager* manager = OzmManager::Create();
    const int listed = manager->GetObjectCount();
    int deleted[3] = {0, 0, 0};
    MadeObject* made[3];
    for (int i = 0; i < 3; ++i)
    {
        made[i] = new MadeObject(manager, &deleted[i]);
        manager->KeepUnlisted(made[i]);
    }
    EXPECT_EQ(manager->GetObjectCount(), listed);
    EXPECT_FALSE(Lists(manager, made[0]));
    EXPECT_FALSE(made[0]->GetObjectFlags(OzmObject::eInitialized));
    manager->Destroy();
    for (int count : deleted) EXPECT_EQ(count, 1);
}

// However the object ends first (its maker's delete, Destroy, the oldest or
// the newest of several), the manager's end does not end it again.
TEST(OzmManagerUnlisted, AnObjectEndedFirstIsLetGo)
{
    for (bool byDestroy : {false, true})
        for (int first = 0; first < 3; ++first)
        {
            OzmManager* manager = OzmManager::Create();
            int deleted[3] = {0, 0, 0};
            MadeObject* made[3];
            for (int i = 0; i < 3; ++i)
            {
                made[i] = new MadeObject(manager, &deleted[i]);
                manager->KeepUnlisted(made[i]);
            }
            if (byDestroy)
                made[first]->Destroy();
            else
                delete made[first];
            EXPECT_EQ(deleted[first], 1);
            manager->Destroy();
            for (int count : deleted) EXPECT_EQ(count, 1) << (byDestroy ? "Destroy" : "delete") << " of " << first;
        }
}

TEST(OzmManagerUnlisted, RefusesListedObjectsOtherManagersObjectsAndRepeats)
{
    OzmManager* manager = OzmManager::Create();
    OzmManager* other = OzmManager::Create();
    int deleted = 0;
    int foreignDeleted = 0;
    MadeObject* made = new MadeObject(manager, &deleted);
    MadeObject* foreign = new MadeObject(other, &foreignDeleted);
    manager->KeepUnlisted(made);
    manager->KeepUnlisted(made);
    manager->KeepUnlisted(foreign);
    manager->KeepUnlisted(nullptr);
    // Objects made through their class stay where they are listed; a kept
    // one would be ended twice.
    OzmObject* created = OzmObject::Create(manager, "created");
    OzmDocument* document = OzmDocument::Create(manager, "document");
    const int documents = manager->GetDocumentCount();
    manager->KeepUnlisted(created);
    manager->KeepUnlisted(document);
    EXPECT_TRUE(Lists(manager, created));
    EXPECT_EQ(manager->GetDocumentCount(), documents);
    created->Destroy();
    EXPECT_FALSE(Lists(manager, created));
    manager->Destroy();
    EXPECT_EQ(deleted, 1);
    EXPECT_EQ(foreignDeleted, 0);
    delete foreign;
    other->Destroy();
    EXPECT_EQ(foreignDeleted, 1);
}

// An object that makes another as it goes (a script's clean-up does that),
// while the manager ends its listed objects.
namespace {
struct MakingObject : OzmObject
{
    MakingObject(OzmManager* manager, int* made, int* deleted)
        : OzmObject(manager, "making"), mMade(made), mDeleted(deleted)
    {}
    ~MakingObject() override
    {
        auto* late = new MadeObject(GetManager(), mDeleted);
        GetManager()->KeepUnlisted(late);
        ++*mMade;
    }
    int* mMade;
    int* mDeleted;
};
}  // namespace

TEST(OzmManagerUnlisted, ObjectsMadeWhileTheManagerEndsEndToo)
{
    OzmManager* manager = OzmManager::Create();
    int made = 0;
    int deleted = 0;
    auto* making = new MakingObject(manager, &made, &deleted);
    manager->RegisterObject(making);
    manager->Destroy();
    EXPECT_EQ(made, 1);
    EXPECT_EQ(deleted, 1);
}
