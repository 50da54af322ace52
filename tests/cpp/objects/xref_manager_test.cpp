/*
 * Checks how the cross-reference manager turns stored URLs into paths of files that exist. The
 * fixture builds a real folder tree, a document whose URLs point into it and two projects. Tests
 * then create files one at a time and resolve again, so the order of Touch and Resolve calls is
 * part of each test. A relative URL is tried in the document's folders and then in the projects,
 * while an absolute one that exists is returned as it is.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>

#include "objects/document.h"
#include "objects/document_info.h"
#include "objects/manager.h"
#include "objects/xref_manager.h"
#include "support/temp_folder.h"

namespace {

// Set receives an untyped address, so the tag beside it must match the type of the value.
void SetText(OzmProperty property, const std::string& text)
{
    OzmString value(text.c_str());
    property.Set(&value, eOzmString);
}

struct ManagerDeleter
{
    void operator()(OzmManager* manager) const { manager->Destroy(); }
};

// A scene saved as <root>/scene/scene.ozm with embedded media in
// <root>/embedded, loaded from <root>/src/orig.ozm, and two project folders.
struct XRefTest : ::testing::Test
{
    void SetUp() override
    {
        // The .ozd folders bear the names of the scene files, scene.ozm and orig.ozm, because the
        // search also looks into a folder named like that beside each file.
        for (const char* folder :
             {"embedded", "scene", "scene/scene.ozd", "src", "src/orig.ozd", "proj1", "proj2", "proj2/tex"})
            std::filesystem::create_directories(mRoot / folder);
        mManager.reset(OzmManager::Create());
        mDocument = OzmDocument::Create(mManager.get(), "doc");
        OzmDocumentInfo* info = mDocument->GetDocumentInfo();
        SetText(info->DocumentEmbeddedUrl, mRoot / "embedded");
        SetText(info->DocumentUrl, mRoot / "scene/scene.ozm");
        SetText(info->SrcDocumentUrl, mRoot / "src/orig.ozm");
        mXRef = mManager->GetXRefManager();
        mXRef->AddProject("one", (mRoot / "proj1").c_str());
        mXRef->AddProject("two", (mRoot / "proj2").c_str());
    }
    // Makes missing parent folders first, since the file can't be written without them.
    void Touch(const std::string& relative)
    {
        std::filesystem::path path(mRoot / relative);
        std::filesystem::create_directories(path.parent_path());
        WriteBytes(path.string(), "x");
    }
    // "-" marks a failure and hides what was left in out, so tests interested in that text call
    // ResolveUrl directly.
    std::string Resolve(const char* url)
    {
        OzmString out;
        return mXRef->ResolveUrl(url, mDocument, out) ? std::string(out.Buffer()) : "-";
    }

    TempFolder mRoot;
    // Declared after mRoot, so the manager is destroyed while the folders still exist. The two raw
    // pointers below come from it and are not deleted here.
    std::unique_ptr<OzmManager, ManagerDeleter> mManager;
    OzmDocument* mDocument = nullptr;
    OzmXRefManager* mXRef = nullptr;
};

}  // namespace

TEST_F(XRefTest, ProjectsAreKeyedByExactName)
{
    // A manager of its own, because the fixture's already holds the projects "one" and "two".
    OzmXRefManager xref;
    EXPECT_TRUE(xref.AddProject("p", "/a/./b/"));
    EXPECT_TRUE(xref.AddProject("q", "/c"));
    EXPECT_TRUE(xref.AddProject("p", "ext", "/d/../e"));
    // The second "p" replaced the first one's URL and kept its place, so "q" is still at index 1.
    // Both were cleaned on the way in: "/d/../e" is kept as "/e".
    EXPECT_EQ(xref.GetProjectCount(), 2);
    EXPECT_STREQ(xref.ProjectUrl("p"), "/e");
    EXPECT_EQ(xref.ProjectUrl("P"), nullptr);
    EXPECT_STREQ(xref.GetProjectUrlAt(1), "/c");
    EXPECT_EQ(xref.GetProjectUrlAt(2), nullptr);
    EXPECT_EQ(xref.GetProjectUrlAt(-1), nullptr);
    EXPECT_TRUE(xref.RemoveProject("p"));
    EXPECT_FALSE(xref.RemoveProject("p"));
    // Removal closes the gap, so "q" moves from index 1 to 0 and indexes held earlier are no
    // longer valid.
    EXPECT_STREQ(xref.GetProjectUrlAt(0), "/c");
}

TEST_F(XRefTest, UrlsOfAProperty)
{
    OzmObject* texture = OzmObject::Create(mDocument, "texture");
    ASSERT_EQ(texture->GetDocument(), mDocument);
    OzmProperty url = OzmProperty::Create(texture->RootProperty, OzmXRefUrlDT, "Files");
    // One property can hold several URLs separated by "|"; each is cleaned when read, so
    // "a/./x.png" comes back as "a/x.png".
    SetText(url, "a/./x.png|/abs/b.png");
    EXPECT_EQ(OzmXRefManager::CountUrls(url), 2);
    EXPECT_STREQ(OzmXRefManager::UrlAt(url, 0).Buffer(), "a/x.png");
    EXPECT_STREQ(OzmXRefManager::UrlAt(url, 1).Buffer(), "/abs/b.png");
    EXPECT_TRUE(OzmXRefManager::IsRelativeUrlAt(url, 0));
    EXPECT_FALSE(OzmXRefManager::IsRelativeUrlAt(url, 1));

    // The property's own document decides where a relative URL is looked for.
    Touch("scene/a/x.png");
    OzmString out;
    EXPECT_TRUE(mManager->GetXRefManager()->ResolveUrlAt(url, 0, out));
    EXPECT_EQ(std::string(out.Buffer()), mRoot / "scene/a/x.png");
}

// Each file found shadows the ones below it: adding them from the last
// place to the first shows the search order one place at a time.
TEST_F(XRefTest, RelativeUrlFollowsTheSearchOrder)
{
    EXPECT_EQ(Resolve("t.png"), "-");
    OzmString out;
    mXRef->ResolveUrl("t.png", mDocument, out);
    EXPECT_STREQ(out.Buffer(), "t.png");  // not found: the cleaned name

    // Listed from the weakest place to the strongest: proj2 is searched last and the embedded
    // folder first. Each new file must win over all those made before it.
    const char* places[] = {"proj2/t.png",           "proj1/t.png", "src/orig.ozd/t.png", "src/t.png",
                            "scene/scene.ozd/t.png", "scene/t.png", "embedded/t.png"};
    for (const char* place : places)
    {
        Touch(place);
        EXPECT_EQ(Resolve("t.png"), mRoot / place) << place;
    }
    // Without a document only the projects count.
    OzmString bare;
    EXPECT_TRUE(mXRef->ResolveUrl("t.png", nullptr, bare));
    // The copies in the document's folders still exist but are out of reach, and "one" was added
    // before "two", so proj1 wins.
    EXPECT_EQ(std::string(bare.Buffer()), mRoot / "proj1/t.png");
}

TEST_F(XRefTest, FoldersOfAUrlAreDroppedWhenNotFound)
{
    Touch("proj2/a.png");
    // proj2/tex/a.png doesn't exist yet, so the bare name a.png is accepted. Once the full
    // relative path exists, it is preferred.
    EXPECT_EQ(Resolve("tex/a.png"), mRoot / "proj2/a.png");
    Touch("proj2/tex/a.png");
    EXPECT_EQ(Resolve("tex/a.png"), mRoot / "proj2/tex/a.png");
}

TEST_F(XRefTest, MissingAbsoluteUrlIsLookedForRelativeToTheDocument)
{
    Touch("proj1/maps/w.png");
    // The scene moved: its old absolute path is tried relative to each of
    // its folders, in the projects.
    std::string old = mRoot / "scene/maps/w.png";
    // Relative to the scene folder the old path is maps/w.png, and that is found below proj1.
    EXPECT_EQ(Resolve(old.c_str()), mRoot / "proj1/maps/w.png");

    Touch("scene/here.png");
    std::string present = mRoot / "scene/here.png";
    EXPECT_EQ(Resolve(present.c_str()), present);

    OzmString out;
    // A failed lookup still fills out with the URL, so callers must go by the result and not by an
    // empty string.
    EXPECT_FALSE(mXRef->ResolveUrl("/nowhere/z.png", nullptr, out));
    EXPECT_STREQ(out.Buffer(), "/nowhere/z.png");
    EXPECT_FALSE(mXRef->ResolveUrl("", mDocument, out));
    EXPECT_STREQ(out.Buffer(), "");
}

TEST_F(XRefTest, FirstMatchingFileByPrefixAndExtension)
{
    Touch("proj1/wall_99.png");
    Touch("scene/Wall_01.png");
    Touch("scene/wall_01.jpg");
    OzmString out;
    // The match ignores case in both prefix and extension, and the dot is optional. With a
    // document its scene folder comes before proj1; without one only proj1/wall_99.png is left.
    ASSERT_TRUE(mXRef->FindFirstMatchingFile("wall", ".PNG", mDocument, out));
    EXPECT_EQ(std::string(out.Buffer()), mRoot / "scene/Wall_01.png");
    ASSERT_TRUE(mXRef->FindFirstMatchingFile("wall", "PNG", nullptr, out));
    EXPECT_EQ(std::string(out.Buffer()), mRoot / "proj1/wall_99.png");
    // An empty extension is no wildcard: three files start with "wall" and none is returned.
    EXPECT_FALSE(mXRef->FindFirstMatchingFile("wall", "", mDocument, out));
    EXPECT_FALSE(mXRef->FindFirstMatchingFile(nullptr, nullptr, mDocument, out));

    // A folder is never a match, whatever its name.
    std::filesystem::create_directories(mRoot / "proj2/door.png");
    EXPECT_FALSE(mXRef->FindFirstMatchingFile("door", nullptr, nullptr, out));
    // An absolute prefix brings its own folder: the search goes through scene for names starting
    // with "WALL", without a document or a project.
    std::string absolute = mRoot / "scene/WALL";
    ASSERT_TRUE(mXRef->FindFirstMatchingFile(absolute.c_str(), "jpg", nullptr, out));
    EXPECT_EQ(std::string(out.Buffer()), mRoot / "scene/wall_01.jpg");
}
