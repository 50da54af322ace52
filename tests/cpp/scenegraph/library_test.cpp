/*
 * Checks how an OzmLibrary sits in its manager and how it finds and uses translations. The fixture
 * gives each test a fresh library and a temporary folder; the helpers write small XLIFF files
 * there and point the library's LocalizationPrefix property at them. From that prefix the library
 * locates a folder, builds a catalogue on first request and answers Localize from it, passing ids
 * it lacks on to the manager. The prefix must therefore be set before the first catalogue request.
 */
#include "scenegraph/library.h"

#include <gtest/gtest.h>

#include <string>

#include "base/xliff_catalog.h"
#include "cpp/scenegraph/scene_fixture.h"
#include "objects/document_info.h"
#include "objects/manager.h"
#include "support/temp_folder.h"

namespace {
// Writes a catalogue with a single trans-unit. The id and text are pasted in unescaped, so callers
// must pass strings free of XML special characters.
void WriteCatalog(const std::string& path, const char* id, const char* text)
{
    WriteBytes(path, std::string("<?xml version=\"1.0\"?>\n<xliff version=\"1.2\"><file source-language=\"en\"><body>"
                                 "<trans-unit id=\"") +
                         id + "\"><source>x</source><target>" + text + "</target></trans-unit></body></file></xliff>");
}

// Goes through the document info's property, which the library reads its prefix from, so this
// cannot be used after Clear has removed the document info.
void SetPrefix(OzmLibrary* library, const std::string& prefix)
{
    const OzmString value(prefix.c_str());
    library->GetDocumentInfo()->FindProperty("LocalizationPrefix").Set(&value, eOzmString);
}

struct LibraryTest : SceneFixture
{
    // Member initializers run straight after the SceneFixture constructor and before SetUp, so
    // mManager has to be ready by then. This library also counts as one of the manager's
    // documents.
    OzmLibrary* mLibrary = OzmLibrary::Create(mManager, "assets");
    TempFolder mFolder;
};

TEST_F(LibraryTest, ManagerHoldsThreeSystemLibrariesTheRootHoldingTheOthers)
{
    OzmLibrary* root = OzmLibrary::RootOf(mManager);
    OzmLibrary* system = OzmLibrary::SystemOf(mManager);
    OzmLibrary* user = OzmLibrary::UserOf(mManager);
    // An ASSERT, because the lines below dereference all three pointers.
    ASSERT_TRUE(root && system && user);
    EXPECT_STREQ(root->GetName(), "Ozm Libraries");
    EXPECT_STREQ(system->GetName(), "Ozm System Libraries");
    EXPECT_STREQ(user->GetName(), "Ozm User   Libraries");
    for (OzmLibrary* library : {root, system, user})
    {
        EXPECT_TRUE(library->GetObjectFlags(OzmObject::eSystem)) << library->GetName();
        EXPECT_EQ(library->GetClassId(), OzmLibrary::ClassId);
    }
    EXPECT_TRUE(root->IsConnectedSrcObject(system));
    EXPECT_TRUE(root->IsConnectedSrcObject(user));
    EXPECT_EQ(system->GetDocument(), root);
    EXPECT_EQ(root->GetDocument(), nullptr);
    // The three and the one this test made, and no plain objects.
    EXPECT_EQ(mManager->GetDocumentCount(), 4);
    EXPECT_EQ(mManager->GetObjectCount(), 0);
    EXPECT_EQ(mManager->GetRootLibrary(), root);
}

// Uses plain TEST with its own manager, since the body destroys the libraries and then the manager
// itself.
TEST(LibraryOfManager, LibraryDestroyedByHandLeavesTheManagerAnEmptySlot)
{
    OzmManager* manager = OzmManager::Create();
    OzmLibrary::UserOf(manager)->Destroy();
    // The getter gives null after the library is gone, so the manager cannot hand out or destroy a
    // dangling pointer.
    EXPECT_EQ(manager->GetUserLibrary(), nullptr);
    EXPECT_NE(manager->GetSystemLibrary(), nullptr);
    OzmLibrary::RootOf(manager)->Destroy();
    EXPECT_EQ(manager->GetRootLibrary(), nullptr);
    manager->Destroy();  // nothing destroyed twice
}

TEST_F(LibraryTest, NewLibraryIsNoSystemLibraryAndUsesTheAssetPrefix)
{
    EXPECT_FALSE(mLibrary->IsSystemLibrary());
    EXPECT_STREQ(mLibrary->GetLocalizationPrefix().Buffer(), "OZMASSET");
    OzmDocumentInfo* info = mLibrary->GetDocumentInfo();
    ASSERT_NE(info, nullptr);
    EXPECT_TRUE(info->FindProperty("SystemLibrary").IsValid());

    // Set takes the address of the value, so the constant needs a name.
    const bool yes = true;
    info->FindProperty("SystemLibrary").Set(&yes, eOzmBool);
    EXPECT_TRUE(mLibrary->IsSystemLibrary());
    SetPrefix(mLibrary, "MINE");
    EXPECT_STREQ(mLibrary->GetLocalizationPrefix().Buffer(), "MINE");

    // Without its document info a library has no prefix at all.
    mLibrary->Clear();
    // Clear drops the document info, so the true set above is gone and the answer falls back to
    // false.
    EXPECT_FALSE(mLibrary->IsSystemLibrary());
    EXPECT_STREQ(mLibrary->GetLocalizationPrefix().Buffer(), "");
}

struct FolderCase
{
    const char* mName;
    const char* mFile;    // the one catalogue file in the folder
    const char* mPrefix;  // below the folder
    bool mFound;
};

class LibraryFolderTest : public LibraryTest, public ::testing::WithParamInterface<FolderCase>
{};

// The search always wants exactly one dash after the prefix.
TEST_P(LibraryFolderTest, FolderHoldsFilesOfThePrefixAndOneDash)
{
    const FolderCase& c = GetParam();
    WriteCatalog(mFolder / c.mFile, "id", "text");
    const OzmString found = mLibrary->FindLocalizationFolder((mFolder / c.mPrefix).c_str());
    // An empty string means not found. For prefix "ASSETS" the file "ASSETSX-en.xlf" fails because
    // an X follows where the dash must be; for "ASSETS-" the dash already there is used and no
    // second one is expected.
    EXPECT_STREQ(found.Buffer(), c.mFound ? mFolder.Path().c_str() : "");
}

INSTANTIATE_TEST_SUITE_P(Prefixes, LibraryFolderTest,
                         ::testing::Values(FolderCase{"DashAdded", "ASSETS-en.xlf", "ASSETS", true},
                                           FolderCase{"NoDashNoMatch", "ASSETSX-en.xlf", "ASSETS", false},
                                           FolderCase{"DashKept", "ASSETS-en.xlf", "ASSETS-", true},
                                           FolderCase{"OtherExtension", "ASSETS-en.txt", "ASSETS", false}),
                         [](const ::testing::TestParamInfo<FolderCase>& test) { return test.param.mName; });

TEST_F(LibraryTest, CatalogueIsMadeAndLoadedOnceAndTranslatesBeforeTheManager)
{
    WriteCatalog(mFolder / "ASSETS-en.xlf", "asset.name", "Wooden floor");
    // The property holds folder and file prefix as one path; the catalogue gets them apart, so its
    // own prefix below is just "ASSETS".
    SetPrefix(mLibrary, mFolder / "ASSETS");
    OzmXliffCatalog* catalog = mLibrary->GetLocalizationCatalog();
    ASSERT_NE(catalog, nullptr);
    EXPECT_STREQ(catalog->GetPrefix().Buffer(), "ASSETS");
    EXPECT_STREQ(mLibrary->Localize("asset.name"), "Wooden floor");
    // The manager asks the library's catalogue too.
    EXPECT_STREQ(mManager->Localize("asset.name"), "Wooden floor");

    // Set up once: a later prefix and a changed file are not looked at.
    WriteCatalog(mFolder / "ASSETS-en.xlf", "asset.name", "changed");
    SetPrefix(mLibrary, mFolder / "OTHER");
    EXPECT_EQ(mLibrary->GetLocalizationCatalog(), catalog);
    EXPECT_STREQ(catalog->GetPrefix().Buffer(), "ASSETS");
    EXPECT_STREQ(mLibrary->Localize("asset.name"), "Wooden floor");

    // An id the catalogue lacks goes to the manager.
    EXPECT_STREQ(mLibrary->Localize("unknown", "fallback"), "fallback");
    // A local catalogue that the manager is only lent, so it has to be taken off again before this
    // body ends.
    OzmXliffCatalog managers;
    WriteCatalog(mFolder / "APP-en.xlf", "unknown", "from the manager");
    managers.SetFolder(mFolder.Path().c_str());
    managers.SetPrefix("APP");
    mManager->AddLocalization(&managers);
    EXPECT_STREQ(mLibrary->Localize("unknown", "fallback"), "from the manager");

    // Gone with the library: the manager no longer asks it.
    mLibrary->Destroy();
    // With no catalogue left that knows the id and no fallback given, Localize returns the id
    // itself.
    EXPECT_STREQ(mManager->Localize("asset.name"), "asset.name");
    mManager->RemoveLocalization(&managers);
}
}  // namespace
