/*
 * Checks what a manager creates, what it owns and what it gives back when destroyed. Managers are
 * held in a smart pointer whose deleter calls Destroy, and tests reset it early when they need to
 * look at what is left afterwards. Test objects and notifications record their destruction in
 * variables outside the manager, which stay readable once it is gone. Some tables are shared by
 * the managers of the process, so the test of those depends on no other manager being alive.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "base/hook_new.h"
#include "base/xliff_catalog.h"
#include "fileio/io_plugin_registry.h"
#include "objects/manager.h"
#include "objects/object.h"
#include "objects/peripheral.h"
#include "objects/user_notification.h"
#include "support/counting_hooks.h"
#include "support/temp_folder.h"

namespace {
// Shared by the tests of this process, so a test that reads it sets it to zero first.
int sLiveTestObjects = 0;

class TestObject : public OzmObject
{
public:
    TestObject(OzmManager* manager, const char* name) : OzmObject(manager, name) { ++sLiveTestObjects; }
    ~TestObject() override { --sLiveTestObjects; }
    static OzmObject* Allocate(OzmManager* manager, const char* name, const OzmObject* source)
    {
        return FinishAllocate(new TestObject(manager, name), source);
    }
};

// The manager calls this to make an object of the registered class; registering null in its place
// gives a class that cannot be created.
OzmObject* AllocateTestObject(OzmManager* manager, const char* name, const OzmObject* source)
{
    return TestObject::Allocate(manager, name, source);
}

struct ManagerDeleter
{
    void operator()(OzmManager* manager) const { manager->Destroy(); }
};
using ManagerPtr = std::unique_ptr<OzmManager, ManagerDeleter>;

ManagerPtr NewManager()
{
    return ManagerPtr(OzmManager::Create());
}

class CountingNotification : public OzmUserNotification
{
public:
    // The manager deletes this object, so the counters are pointers to integers in the test, which
    // must outlive the manager.
    CountingNotification(int* cleared, int* destroyed) : mCleared(cleared), mDestroyed(destroyed) {}
    ~CountingNotification() override { ++*mDestroyed; }
    void ClearAccumulator() override { ++*mCleared; }

private:
    int* mCleared;
    int* mDestroyed;
};
}  // namespace

TEST(OzmManager, FileFormatVersionIsSevenSevenZero)
{
    int major = -1, minor = -1, revision = -1;
    // The starting values of -1 cannot pass for a version, so an output left unset would fail.
    OzmManager::GetFileFormatVersion(major, minor, revision);
    EXPECT_EQ(major, 7);
    EXPECT_EQ(minor, 7);
    EXPECT_EQ(revision, 0);
}

TEST(OzmManager, EveryManagerOwnsItsOwnIOPluginRegistry)
{
    ManagerPtr first = NewManager();
    ManagerPtr second = NewManager();
    OzmIOPluginRegistry* registry = OzmIOPluginRegistry::Of(first.get());
    ASSERT_NE(registry, nullptr);
    EXPECT_EQ(registry, first->GetIOPluginRegistry());
    EXPECT_NE(OzmIOPluginRegistry::Of(second.get()), nullptr);
    EXPECT_NE(OzmIOPluginRegistry::Of(second.get()), registry);
    EXPECT_EQ(OzmIOPluginRegistry::Of(nullptr), nullptr);
}

TEST(OzmManager, ItsWholeLifeGoesThroughTheAllocationHooks)
{
    // Declared before the manager so that it is destroyed after it, even when a failed assertion
    // leaves the test early.
    OzmCountingHooks hooks;
    ManagerPtr manager = NewManager();
    const long long setUp = OzmCountingHooks::Blocks();
    EXPECT_GT(setUp, 0);
    OzmClassId testClass = manager->RegisterClass("ManagerTestObject", OzmClassId(), AllocateTestObject);
    OzmObject* container = manager->CreateNewObjectFromClassId(testClass, "container");
    ASSERT_NE(manager->CreateNewObjectFromClassId(testClass, "inside", container), nullptr);
    manager->GetMessageEmitter();
    manager->SetUserNotification(new OzmUserNotification);
    EXPECT_GT(OzmCountingHooks::Blocks(), setUp);
    // Reset here rather than at the end of the scope, because the frees must have happened before
    // the counts are compared.
    manager.reset();
    // Everything the manager, its registry, its objects, its notification
    // and the process tables took has gone back through the same hooks.
    EXPECT_EQ(OzmCountingHooks::Frees(), OzmCountingHooks::Blocks());
}

TEST(OzmManager, DestructionDestroysEveryRemainingObject)
{
    sLiveTestObjects = 0;
    ManagerPtr manager = NewManager();
    OzmClassId testClass = manager->RegisterClass("ManagerTestObject", OzmClassId(), AllocateTestObject);
    ASSERT_TRUE(testClass.IsValid());

    OzmObject* first = manager->CreateNewObjectFromClassId(testClass, "first");
    OzmObject* second = manager->CreateNewObjectFromClassId(testClass, "second");
    ASSERT_NE(first, nullptr);
    ASSERT_NE(second, nullptr);
    EXPECT_STREQ(second->GetName(), "second");
    EXPECT_EQ(second->GetManager(), manager.get());
    EXPECT_EQ(sLiveTestObjects, 2);

    // An object destroyed by its caller leaves the manager's list; forgetting
    // an absent object changes nothing.
    OzmObject* gone = manager->CreateNewObjectFromClassId(testClass, "gone");
    EXPECT_EQ(sLiveTestObjects, 3);
    // The live count falls at once, and the manager must not destroy this object a second time
    // later: the final count would then be -1 instead of 0.
    gone->Destroy();
    manager->RemoveObject(gone);
    EXPECT_EQ(sLiveTestObjects, 2);

    manager.reset();
    EXPECT_EQ(sLiveTestObjects, 0);
}

// However objects go, the manager's list keeps the survivors once each, in
// creation order, ends with a live object (a hole there goes at once) and
// is empty once all are gone.
TEST(OzmManager, ObjectListFollowsEveryDestructionOrder)
{
    struct Case
    {
        const char* mName;
        // Must give each index from 0 to count - 1 exactly once as step runs. With count 100, odd
        // then even gives 1, 3 up to 99 for steps 0 to 49, then 0, 2 up to 98.
        int (*mVictim)(int step, int count);  // the index into made
    };
    const Case cases[] = {
        {"creation order", [](int step, int) { return step; }},
        {"newest first", [](int step, int count) { return count - 1 - step; }},
        {"odd then even", [](int step, int count) { return step < count / 2 ? 2 * step + 1 : 2 * (step - count / 2); }},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.mName);
        ManagerPtr manager = NewManager();
        OzmClassId testClass = manager->RegisterClass("ManagerTestObject", OzmClassId(), AllocateTestObject);
        // A new manager may already hold objects of its own, so the test looks only at the entries
        // from here on.
        const int base = manager->GetObjectCount();
        std::vector<OzmObject*> made;
        constexpr int kCount = 100;
        for (int i = 0; i < kCount; ++i) made.push_back(manager->CreateNewObjectFromClassId(testClass, "object"));
        std::vector<OzmObject*> alive = made;
        for (int step = 0; step < kCount; ++step)
        {
            OzmObject* victim = made[size_t(c.mVictim(step, kCount))];
            // Guards the test itself: an index picked twice would destroy an object that is
            // already gone.
            ASSERT_NE(std::find(alive.begin(), alive.end(), victim), alive.end());
            alive.erase(std::find(alive.begin(), alive.end(), victim));
            victim->Destroy();
            std::vector<OzmObject*> listed;
            // Destroyed objects may leave null entries in the middle of the list, which are
            // skipped; the survivors must still match in order and number.
            for (int i = base; i < manager->GetObjectCount(); ++i)
                if (OzmObject* object = manager->GetObject(i)) listed.push_back(object);
            ASSERT_EQ(listed, alive) << "after step " << step;
            // Once all test objects are gone, the last entry is no longer one of them, so the end
            // is checked only above base.
            if (manager->GetObjectCount() > base)
            {
                EXPECT_NE(manager->GetObject(manager->GetObjectCount() - 1), nullptr);
            }
        }
        EXPECT_EQ(manager->GetObjectCount(), base);
        // The list takes objects again after it was emptied.
        OzmObject* again = manager->CreateNewObjectFromClassId(testClass, "again");
        ASSERT_EQ(manager->GetObjectCount(), base + 1);
        EXPECT_EQ(manager->GetObject(base), again);
    }
}

TEST(OzmManager, CreateNewObjectRefusesWhatItCannotBuild)
{
    sLiveTestObjects = 0;
    ManagerPtr manager = NewManager();
    // A default-built class id is invalid, and a class registered without an allocator is known
    // but cannot be created; both give null.
    EXPECT_EQ(manager->CreateNewObjectFromClassId(OzmClassId(), "none"), nullptr);
    OzmClassId abstractClass = manager->RegisterClass("ManagerTestAbstract", OzmClassId(), nullptr);
    EXPECT_EQ(manager->CreateNewObjectFromClassId(abstractClass, "none"), nullptr);

    // An object made inside a container is connected to it as a source.
    OzmClassId testClass = manager->RegisterClass("ManagerTestObject", OzmClassId(), AllocateTestObject);
    OzmObject* container = manager->CreateNewObjectFromClassId(testClass, "container");
    OzmObject* inside = manager->CreateNewObjectFromClassId(testClass, "inside", container);
    ASSERT_NE(inside, nullptr);
    EXPECT_EQ(container->GetSrcObjectCount(), 1);
    EXPECT_EQ(container->GetSrcObject(0), inside);
    EXPECT_EQ(sLiveTestObjects, 2);
    // Plain objects are no documents: the manager's three libraries stay alone.
    EXPECT_EQ(manager->GetDocumentCount(), 3);
    // Valid positions are 0 to 2, so 3 is the first past the end; a bad position gives null.
    EXPECT_EQ(manager->GetDocument(3), nullptr);
    EXPECT_EQ(manager->GetDocument(-1), nullptr);
}

TEST(OzmManager, ProcessTablesLiveFromFirstToLastManager)
{
    // Holds only while no other manager is alive in the process, so one left over from an earlier
    // test would stop this test here.
    ASSERT_EQ(OzmGetNullPeripheral(), nullptr);
    ManagerPtr first = NewManager();
    const int dataTypes = first->GetDataTypeCount();
    ASSERT_GT(dataTypes, 0);
    ASSERT_NE(OzmGetTempFilePeripheral(), nullptr);
    ASSERT_NE(OzmGetNullPeripheral(), nullptr);
    OzmClassId added = first->RegisterClass("ManagerTestShared", OzmClassId(), nullptr);

    // A second manager does not register anything again.
    ManagerPtr second = NewManager();
    EXPECT_EQ(second->GetDataTypeCount(), dataTypes);
    EXPECT_EQ(second->FindClass("ManagerTestShared"), added);

    // Destroying the first keeps the tables for the second.
    first.reset();
    EXPECT_EQ(second->FindClass("ManagerTestShared"), added);
    EXPECT_EQ(second->GetDataTypeCount(), dataTypes);
    EXPECT_NE(OzmGetNullPeripheral(), nullptr);

    second.reset();
    EXPECT_EQ(OzmGetTempFilePeripheral(), nullptr);
    EXPECT_EQ(OzmGetNullPeripheral(), nullptr);
    EXPECT_EQ(OzmGetDataTypeCount(), 0);

    ManagerPtr third = NewManager();
    // The tables are built afresh for the next manager. A class added by the caller is lost and
    // must be registered again, while the count of data types is as before.
    EXPECT_FALSE(third->FindClass("ManagerTestShared").IsValid());
    EXPECT_EQ(third->GetDataTypeCount(), dataTypes);
}

TEST(OzmManager, OwnsItsUserNotification)
{
    int cleared = 0, destroyed = 0;
    ManagerPtr manager = NewManager();
    manager->SetUserNotification(new CountingNotification(&cleared, &destroyed));
    EXPECT_NE(manager->GetUserNotification(), nullptr);
    manager.reset();
    EXPECT_EQ(cleared, 1);
    EXPECT_EQ(destroyed, 1);
}

TEST(OzmManager, ReferencesAreMarkedSystem)
{
    ManagerPtr manager = NewManager();
    OzmClassId testClass = manager->RegisterClass("ManagerTestObject", OzmClassId(), AllocateTestObject);
    OzmObject* reference = manager->CreateNewObjectFromClassId(testClass, "ref");
    EXPECT_FALSE(reference->GetObjectFlags(OzmObject::eSystem));
    manager->AddReference(reference);
    EXPECT_TRUE(reference->GetObjectFlags(OzmObject::eSystem));
}

namespace {
// Writes a minimal XLIFF 1.2 file with one entry. The id and text go into the markup unescaped, so
// they must not contain characters such as an ampersand or a less-than sign.
void WriteCatalog(const std::string& path, const char* id, const char* text)
{
    WriteBytes(path, std::string("<?xml version=\"1.0\"?>\n<xliff version=\"1.2\"><file source-language=\"en\"><body>"
                                 "<trans-unit id=\"") +
                         id + "\"><source>x</source><target>" + text + "</target></trans-unit></body></file></xliff>");
}
}  // namespace

TEST(OzmManager, LocalizeAsksCataloguesInOrder)
{
    TempFolder a, b;
    // A catalogue with prefix app finds app-en.xlf in its folder. The two folders give different
    // texts for the same id, so the answer tells which catalogue was asked.
    WriteCatalog(a / "app-en.xlf", "greeting", "from a");
    WriteCatalog(b / "app-en.xlf", "greeting", "from b");
    WriteCatalog(b / "extra-en.xlf", "only", "only b");
    // The manager is given the addresses of these local objects, so they are declared before it
    // and outlive it.
    OzmXliffCatalog first, second, third;
    first.SetFolder(a.Path().c_str());
    first.SetPrefix("app");
    second.SetFolder(b.Path().c_str());
    second.SetPrefix("app");
    third.SetFolder(b.Path().c_str());
    third.SetPrefix("extra");

    ManagerPtr manager = NewManager();
    // With no catalogue to ask, the id itself comes back, or the fallback when one is given.
    EXPECT_STREQ(manager->Localize("greeting"), "greeting");
    EXPECT_STREQ(manager->Localize("greeting", "Hello"), "Hello");

    manager->AddLocalization(&first);
    manager->AddLocalization(&second);
    manager->AddLocalization(&third);
    // Both app files know greeting and the first one added wins; the id only is in neither of
    // them, so the search goes on to the third catalogue.
    EXPECT_STREQ(manager->Localize("greeting"), "from a");
    EXPECT_STREQ(manager->Localize("only", "fallback"), "only b");
    EXPECT_STREQ(manager->Localize("missing"), "missing");
    EXPECT_STREQ(manager->Localize("missing", "fallback"), "fallback");

    manager->RemoveLocalization(&first);
    EXPECT_STREQ(manager->Localize("greeting"), "from b");
}
