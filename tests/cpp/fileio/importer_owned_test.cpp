// An importer that a derived class constructs and its maker deletes (the
// Python module's importer): initialised as a created one, listed by the
// manager, and ended exactly once whichever of its maker and its manager
// ends it.

#include <gtest/gtest.h>

#include "fileio/importer.h"
#include "fileio/io_settings.h"
#include "objects/manager.h"

namespace {
// Counts deletions, so a double delete shows as a count of two (before the
// sanitizer reports the freed memory).
struct OwnedImporter : OzmImporter
{
    OwnedImporter(OzmManager* manager, const char* name, int* deleted) : OzmImporter(manager, name), mDeleted(deleted)
    {
        InitializeAsCreated();
    }
    ~OwnedImporter() override { ++*mDeleted; }
    int* mDeleted;
};

bool Lists(const OzmManager* manager, const OzmObject* object)
{
    for (int i = 0; i < manager->GetObjectCount(); ++i)
        if (manager->GetObject(i) == object) return true;
    return false;
}

int CountOfClass(const OzmManager* manager, const OzmClassId& classId)
{
    int count = 0;
    for (int i = 0; i < manager->GetObjectCount(); ++i)
        if (const OzmObject* object = manager->GetObject(i); object && object->GetClassId() == classId) ++count;
    return count;
}
}  // namespace

TEST(OzmImporterOwned, StartsAsACreatedImporterAndIsListed)
{
    OzmManager* manager = OzmManager::Create();
    int deleted = 0;
    OwnedImporter* importer = new OwnedImporter(manager, "own", &deleted);
    OzmImporter* created = OzmImporter::Create(manager, "created");
    EXPECT_TRUE(importer->GetObjectFlags(OzmObject::eInitialized));
    EXPECT_TRUE(Lists(manager, importer));
    EXPECT_STREQ(importer->GetName(), "own");
    EXPECT_EQ(importer->GetFileFormat(), created->GetFileFormat());
    EXPECT_EQ(importer->GetIOSettings(), nullptr);
    EXPECT_TRUE(importer->GetFileName().IsEmpty());
    EXPECT_EQ(importer->RootProperty.IsValid(), created->RootProperty.IsValid());
    delete importer;
    manager->Destroy();
    EXPECT_EQ(deleted, 1);
}

TEST(OzmImporterOwned, DeleteTearsDownAsDestroyWould)
{
    OzmManager* manager = OzmManager::Create();
    int deleted = 0;
    OwnedImporter* importer = new OwnedImporter(manager, "", &deleted);
    // Initialize without settings makes the importer's own settings, which
    // go with it.
    EXPECT_FALSE(importer->Initialize("/nonexistent/scene.ozm"));
    ASSERT_NE(importer->GetIOSettings(), nullptr);
    EXPECT_EQ(CountOfClass(manager, OzmIOSettings::ClassId), 1);
    delete importer;
    EXPECT_EQ(deleted, 1);
    EXPECT_FALSE(Lists(manager, importer));
    EXPECT_EQ(CountOfClass(manager, OzmIOSettings::ClassId), 0);
    manager->Destroy();
    EXPECT_EQ(deleted, 1);
}

TEST(OzmImporterOwned, DestroyAndTheManagersEndDeleteItOnce)
{
    for (bool byManager : {false, true})
    {
        OzmManager* manager = OzmManager::Create();
        int deleted = 0;
        OwnedImporter* importer = new OwnedImporter(manager, "", &deleted);
        if (!byManager) importer->Destroy();
        manager->Destroy();
        EXPECT_EQ(deleted, 1) << (byManager ? "manager" : "Destroy");
    }
}
