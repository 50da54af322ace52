/*
 * Checks a processor that copies the files named by an object's URL properties into an output
 * folder and rewrites the URLs to name the copies. The fixture registers src as a project folder,
 * so textures/a.png resolves as a relative URL, while maps/b.png lies outside it and is given by
 * its absolute path. A test fills the Maps property, processes the holder, then looks at the
 * property, the files on disk and the messages posted. The last tests use a variant of the
 * processor whose AcceptsProperty picks properties by kind of URL and by the library that owns the
 * object.
 */
#include "scenegraph/processor_xref_copy.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <string>
#include <vector>

#include "base/file_utils.h"
#include "base/message.h"
#include "base/message_emitter.h"
#include "cpp/scenegraph/scene_fixture.h"
#include "objects/document_info.h"
#include "objects/manager.h"
#include "objects/xref_manager.h"
#include "scenegraph/library.h"
#include "support/temp_folder.h"

namespace fs = std::filesystem;

namespace {
// The texts of the log messages the manager posts.
struct Messages : OzmMessageListener
{
    void Receive(const OzmMessage* message) override
    {
        // Messages of other kinds, and log messages that cannot be formatted, are left out of the
        // list.
        const auto* log = dynamic_cast<const OzmLogMsg*>(message);
        char text[1024];
        if (log && log->Format(text, sizeof(text), nullptr)) mTexts.push_back(text);
    }
    std::vector<std::string> mTexts;
};

// Records each report as the URL, " @ " and the property's name, so one string comparison checks
// both.
struct MissingUrls : OzmMissingUrlHandler
{
    void OnMissingUrl(const OzmString& url, const OzmProperty& property) override
    {
        mUrls.push_back(std::string(url.Buffer()) + " @ " + property.GetName().Buffer());
    }
    std::vector<std::string> mUrls;
};

struct XRefCopyTest : SceneFixture
{
    XRefCopyTest()
    {
        fs::create_directories(mTemp / "src/textures");
        fs::create_directories(mTemp / "maps");
        // The two sources differ in content and length, so a copy shows which one it came from.
        WriteBytes(mTemp / "src/textures/a.png", "AAAA");
        WriteBytes(mTemp / "maps/b.png", "BBBBBB");
        mManager->GetXRefManager()->AddProject("sources", (mTemp / "src").c_str());
        mHolder = OzmObject::Create(mManager, "holder");
        // The URL data type matters: a plain string property with the same text is ignored by the
        // processor.
        mMaps = OzmProperty::Create(mHolder, OzmXRefUrlDT, "Maps");
        mProcessor = OzmProcessorXRefCopy::Create(mManager, "copier");
        SetString(mProcessor->OutputDirectory, Out());
        // Added last, so that messages from the set-up are not recorded.
        mManager->GetMessageEmitter()->AddListener(&mMessages);
    }
    // The listener is a member and is destroyed before the base fixture, so it is taken off here;
    // the emitter must not be left with a pointer to it.
    ~XRefCopyTest() override { mManager->GetMessageEmitter()->RemoveListener(&mMessages); }

    // Not created by the fixture: a run makes the folder itself. There is no final slash, so tests
    // add one before a name.
    std::string Out() const { return mTemp / "out"; }
    static void SetString(OzmProperty property, const std::string& text)
    {
        const OzmString value(text.c_str());
        property.Set(&value, eOzmString);
    }
    static void SetBool(OzmProperty property, bool value) { property.Set(&value, eOzmBool); }
    static std::string Value(const OzmProperty& property)
    {
        OzmString value;
        property.Get(&value, eOzmString);
        return value.Buffer();
    }

    TempFolder mTemp;
    OzmObject* mHolder;
    OzmProperty mMaps;
    OzmProcessorXRefCopy* mProcessor;
    Messages mMessages;
};

TEST_F(XRefCopyTest, RelativeUrlKeepsItsFoldersAbsoluteOneItsFileName)
{
    // Two URLs in one property, separated by '|'. They are handled one by one and keep their
    // order: the first keeps its folder, the second is reduced to b.png.
    SetString(mMaps, "textures/a.png|" + (mTemp / "maps/b.png"));
    ASSERT_TRUE(mProcessor->ProcessObject(mHolder));
    EXPECT_EQ(Value(mMaps), "textures/a.png|b.png");
    EXPECT_EQ(ReadBytes(Out() + "/textures/a.png"), "AAAA");
    EXPECT_EQ(ReadBytes(Out() + "/b.png"), "BBBBBB");
    // Each copy has its source's time.
    EXPECT_EQ(OzmFileGetTime((Out() + "/b.png").c_str()), OzmFileGetTime((mTemp / "maps/b.png").c_str()));
    EXPECT_TRUE(mMessages.mTexts.empty());
    // Nothing is left aside in the folders.
    int entries = 0;
    // Searches the subfolders too, so a leftover working file beside either copy would raise the
    // count above 2.
    for (const auto& entry : fs::recursive_directory_iterator(Out())) entries += entry.is_regular_file() ? 1 : 0;
    EXPECT_EQ(entries, 2);
}

TEST_F(XRefCopyTest, UnresolvedUrlKeepsItsTextAndOnlyTellsTheHandler)
{
    MissingUrls missing;
    mProcessor->SetMissingUrlHandler(&missing);
    SetString(mMaps, "gone/c.png|textures/a.png");
    ASSERT_TRUE(mProcessor->ProcessObject(mHolder));
    EXPECT_EQ(Value(mMaps), "gone/c.png|textures/a.png");
    // The resolved URL next to it is not reported, and a missing file does not fail the run.
    EXPECT_EQ(missing.mUrls, std::vector<std::string>{"gone/c.png @ Maps"});
    EXPECT_FALSE(fs::exists(Out() + "/gone"));
    EXPECT_TRUE(mMessages.mTexts.empty());
}

// Whatever a URL says, the copy lands inside the output folder.
TEST_F(XRefCopyTest, UrlThatClimbsOutIsCopiedUnderItsFileName)
{
    fs::create_directories(mTemp / "src/deep/er");
    WriteBytes(mTemp / "src/x.png", "XX");
    // Two levels below src, so that ../../x.png resolves to src/x.png.
    mManager->GetXRefManager()->AddProject("deep", (mTemp / "src/deep/er").c_str());
    SetString(mMaps, "../../x.png");
    ASSERT_TRUE(mProcessor->ProcessObject(mHolder));
    EXPECT_EQ(Value(mMaps), "x.png");
    EXPECT_EQ(ReadBytes(Out() + "/x.png"), "XX");
    // Simply joined to the output folder, the URL would climb from out to the folder above the
    // temporary one; this looks for a copy there.
    EXPECT_FALSE(fs::exists(mTemp / "../x.png"));
    EXPECT_FALSE(fs::exists(mTemp / "x.png"));
}

TEST_F(XRefCopyTest, FolderThatLinksOutsideIsRefusedWithTheCopyMessage)
{
    fs::create_directories(Out());
    fs::create_directories(mTemp / "elsewhere");
    // The subfolder the copy needs already exists, but as a link to a folder outside the output.
    fs::create_directory_symlink(mTemp / "elsewhere", Out() + "/textures");
    SetString(mMaps, "textures/a.png");
    // A copy that fails is reported by a message; the run itself still succeeds.
    ASSERT_TRUE(mProcessor->ProcessObject(mHolder));
    EXPECT_TRUE(fs::is_empty(mTemp / "elsewhere"));
    ASSERT_EQ(mMessages.mTexts.size(), 1u);
    EXPECT_EQ(mMessages.mTexts[0], "holder.Maps: Unable to copy copy \"" + (mTemp / "src/textures/a.png") + "\" to \"" +
                                       Out() + "/textures/a.png\".");
    // The URL still names the copy it should have made.
    EXPECT_EQ(Value(mMaps), "textures/a.png");
}

TEST_F(XRefCopyTest, UnreadableSourceGivesTheCopyMessage)
{
    // A folder and a pipe where files should be: both resolve, neither can
    // be copied (and the pipe, which has no writer, is not waited on).
    fs::create_directories(mTemp / "src/textures/folder.png");
    ASSERT_EQ(mkfifo((mTemp / "src/textures/pipe.png").c_str(), 0600), 0);
    // The good file comes last, to show that two failures before it do not stop the rest of the
    // list.
    SetString(mMaps, "textures/folder.png|textures/pipe.png|textures/a.png");
    ASSERT_TRUE(mProcessor->ProcessObject(mHolder));
    ASSERT_EQ(mMessages.mTexts.size(), 2u);
    for (int i = 0; i < 2; ++i)
    {
        const std::string name = i == 0 ? "textures/folder.png" : "textures/pipe.png";
        EXPECT_EQ(mMessages.mTexts[size_t(i)], "holder.Maps: Unable to copy copy \"" + (mTemp / ("src/" + name)) +
                                                   "\" to \"" + Out() + "/" + name + "\".");
        // Nothing may appear under the destination name when the copy fails, not even an empty
        // file or folder.
        EXPECT_FALSE(fs::exists(Out() + "/" + name));
    }
    EXPECT_EQ(ReadBytes(Out() + "/textures/a.png"), "AAAA");
    EXPECT_EQ(Value(mMaps), "textures/folder.png|textures/pipe.png|textures/a.png");
}

TEST_F(XRefCopyTest, WithoutForceCopyAnUnchangedDestinationIsKept)
{
    // Turned off, a destination with the same size and time as its source counts as up to date and
    // is not written.
    SetBool(mProcessor->ForceCopy, false);
    SetString(mMaps, "textures/a.png");
    ASSERT_TRUE(mProcessor->ProcessObject(mHolder));
    // Same size and time: taken as the same file and left as it is.
    const std::string copy = Out() + "/textures/a.png";
    // Read before the next write, which would change it. Putting it back leaves the content as the
    // only difference: ZZZZ has the same four bytes in length as AAAA.
    const long time = OzmFileGetTime(copy.c_str());
    WriteBytes(copy, "ZZZZ");
    OzmFileSetTime(copy.c_str(), time);
    SetString(mMaps, "textures/a.png");
    ASSERT_TRUE(mProcessor->ProcessObject(mHolder));
    EXPECT_EQ(ReadBytes(copy), "ZZZZ");
    // Another size is copied again.
    WriteBytes(copy, "ZZ");
    // The time is restored again, so the size alone, 2 bytes against 4, has to cause the new copy.
    OzmFileSetTime(copy.c_str(), time);
    ASSERT_TRUE(mProcessor->ProcessObject(mHolder));
    EXPECT_EQ(ReadBytes(copy), "AAAA");
    // With ForceCopy, even an identical-looking one.
    WriteBytes(copy, "ZZZZ");
    OzmFileSetTime(copy.c_str(), time);
    SetBool(mProcessor->ForceCopy, true);
    ASSERT_TRUE(mProcessor->ProcessObject(mHolder));
    EXPECT_EQ(ReadBytes(copy), "AAAA");
}

TEST_F(XRefCopyTest, PropertyKeepsItsValueWithoutUpdatesAndTracksTheFirstOne)
{
    const std::string absolute = mTemp / "maps/b.png";
    SetString(mMaps, absolute);
    SetBool(mProcessor->UpdateProperties, false);
    ASSERT_TRUE(mProcessor->ProcessObject(mHolder));
    EXPECT_EQ(Value(mMaps), absolute);
    EXPECT_TRUE(fs::exists(Out() + "/b.png"));
    // The file was copied but the property was not changed, so there is no earlier value to track.
    EXPECT_EQ(mProcessor->GetTrackedCount(mHolder), 0);

    SetBool(mProcessor->UpdateProperties, true);
    SetBool(mProcessor->TrackUpdatedProperties, true);
    ASSERT_TRUE(mProcessor->ProcessObject(mHolder));
    EXPECT_EQ(Value(mMaps), "b.png");
    // A second value for a property that is already tracked. The next run must not replace the
    // remembered absolute path with this one.
    SetString(mMaps, "textures/a.png");
    ASSERT_TRUE(mProcessor->ProcessObject(mHolder));
    OzmString previous;
    ASSERT_TRUE(mProcessor->GetTrackedValue(mHolder, mMaps, previous));
    EXPECT_STREQ(previous.Buffer(), absolute.c_str());
    // Counts properties, not updates: Maps went through two tracked runs and still counts once.
    EXPECT_EQ(mProcessor->GetTrackedCount(mHolder), 1);
}

TEST_F(XRefCopyTest, OnlyUrlPropertiesAreTouched)
{
    OzmProperty text = OzmProperty::Create(mHolder, OzmStringDT, "Note");
    // Names a file that does resolve, so only the data type of the property can keep it from being
    // copied.
    SetString(text, "textures/a.png");
    ASSERT_TRUE(mProcessor->ProcessObject(mHolder));
    EXPECT_EQ(Value(text), "textures/a.png");
    EXPECT_FALSE(fs::exists(Out() + "/textures"));
    // An empty URL property is not taken either.
    EXPECT_FALSE(mProcessor->AcceptsProperty(*mHolder, mMaps));
}

TEST_F(XRefCopyTest, OutputFolderThatCannotBeMadeStopsTheRun)
{
    // A regular file stands where a parent folder is needed, so file/out cannot be created.
    WriteBytes(mTemp / "file", "x");
    SetString(mProcessor->OutputDirectory, mTemp / "file/out");
    SetString(mMaps, "textures/a.png");
    EXPECT_FALSE(mProcessor->ProcessObject(mHolder));
    EXPECT_EQ(Value(mMaps), "textures/a.png");
    // No message is posted here; the false result is the sole sign of the failure.
    EXPECT_TRUE(mMessages.mTexts.empty());
}

// ---- The library rules ----------------------------------------------------------

struct UserLibraryTest : XRefCopyTest
{
    // A second processor beside the inherited one, with an output folder of its own that a test
    // must set before a run.
    UserLibraryTest() : mRules(OzmProcessorXRefCopyUserLibrary::Create(mManager, "rules")) {}

    // Asks the rule directly, without copying anything. The object must have a property of that
    // name.
    bool Accepts(OzmObject* object, const char* property) const
    {
        return mRules->AcceptsProperty(*object, object->FindProperty(property));
    }
    // A library whose documents info says it is a system one.
    OzmLibrary* SystemLibrary(const char* name)
    {
        // The mark sits in the library's document info, not on the library itself, and is set
        // through the property's name.
        OzmLibrary* library = OzmLibrary::Create(mManager, name);
        SetBool(library->GetDocumentInfo()->FindProperty("SystemLibrary"), true);
        return library;
    }

    OzmProcessorXRefCopyUserLibrary* mRules;
};

TEST_F(UserLibraryTest, DefaultsSkipAbsoluteAndTakeRelativeUrlsOutsideSystemLibraries)
{
    OzmProperty absolute = OzmProperty::Create(mHolder, OzmXRefUrlDT, "Absolute");
    SetString(absolute, mTemp / "maps/b.png");
    SetString(mMaps, "textures/a.png");
    EXPECT_FALSE(Accepts(mHolder, "Absolute"));
    EXPECT_TRUE(Accepts(mHolder, "Maps"));
    // Changes the answer for the absolute URL alone; the relative one was accepted by default.
    SetBool(mRules->CopyAbsoluteUrlAssets, true);
    EXPECT_TRUE(Accepts(mHolder, "Absolute"));

    // Run: only what the rules take is copied.
    SetBool(mRules->CopyAbsoluteUrlAssets, false);
    SetString(mRules->OutputDirectory, Out());
    // Both properties sit on the same holder, so the run has to choose between them one at a time.
    ASSERT_TRUE(mRules->ProcessObject(mHolder));
    EXPECT_TRUE(fs::exists(Out() + "/textures/a.png"));
    EXPECT_FALSE(fs::exists(Out() + "/b.png"));
}

TEST_F(UserLibraryTest, AssetsOfSystemLibrariesStayUnlessAllAreCopied)
{
    OzmLibrary* library = SystemLibrary("shared");
    // Created in the library, which is how the rule knows that the asset belongs to a system one.
    OzmObject* asset = OzmObject::Create(library, "asset");
    SetString(OzmProperty::Create(asset, OzmXRefUrlDT, "Maps"), "textures/a.png");
    EXPECT_FALSE(Accepts(asset, "Maps"));
    // A user library's asset is taken.
    OzmObject* own = OzmObject::Create(OzmLibrary::Create(mManager, "mine"), "own");
    SetString(OzmProperty::Create(own, OzmXRefUrlDT, "Maps"), "textures/a.png");
    EXPECT_TRUE(Accepts(own, "Maps"));
    // Overrides the library rule: the asset refused above is now taken.
    SetBool(mRules->CopyAllAssets, true);
    EXPECT_TRUE(Accepts(asset, "Maps"));
}

TEST_F(UserLibraryTest, ReferenceIntoASystemLibraryWhereTheUrlResolvesIsSkipped)
{
    // The library's folder holds the file: its info names a document there.
    OzmLibrary* library = SystemLibrary("shared");
    // The document need not exist as a file; its folder is what counts. Beside src/shared.ozm,
    // textures/a.png resolves to src/textures/a.png.
    SetString(library->GetDocumentInfo()->DocumentUrl, mTemp / "src/shared.ozm");
    OzmObject* original = OzmObject::Create(library, "original");
    SetString(OzmProperty::Create(original, OzmXRefUrlDT, "Maps"), "textures/a.png");
    // A reference clone keeps a link to its original, and through it the rule finds the system
    // library.
    OzmObject* instance = original->Clone(OzmObject::eReferenceClone);
    ASSERT_EQ(instance->GetReferenceTo(), original);
    // Skipped because the value resolves beside the library's document: the file is the library's,
    // not the instance's.
    EXPECT_FALSE(Accepts(instance, "Maps"));

    // A value that does not resolve there is the instance's own asset.
    SetString(instance->FindProperty("Maps"), "textures/elsewhere.png");
    EXPECT_TRUE(Accepts(instance, "Maps"));
    // Without external assets, a relative value is taken only where it
    // resolves beside the object's own document.
    SetBool(mRules->CopyExternalAssets, false);
    // textures/elsewhere.png was never written, so it resolves nowhere and is refused once
    // external assets are off.
    EXPECT_FALSE(Accepts(instance, "Maps"));
    // The original's textures/a.png does resolve beside its library's document, so it is accepted
    // under this setting.
    EXPECT_TRUE(Accepts(original, "Maps"));
}
}  // namespace
