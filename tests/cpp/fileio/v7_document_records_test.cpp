// Document-level content of version-7 files through the reader and writer
// drivers: documents and scene information, references between documents,
// takes (with take files looked for only in the media folder), embedded
// media (extracted only inside the media folder) and the fix-ups after a
// read.

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "animation/character/constraint_axis.h"
#include "cpp/fileio/ozm_io_test_util.h"
#include "fileio/importer.h"
#include "fileio/io_settings.h"
#include "fileio/native/codec/ozm_io.h"
#include "fileio/native/records/property_record.h"
#include "fileio/native/v7/reader_ozm7.h"
#include "fileio/native/v7/writer_ozm7.h"
#include "fileio/statistics.h"
#include "objects/document.h"
#include "objects/document_info.h"
#include "objects/manager.h"
#include "objects/referenced_document_event.h"
#include "objects/status.h"
#include "objects/take_info.h"
#include "scenegraph/camera.h"
#include "scenegraph/camera_names.h"
#include "scenegraph/global_camera_settings.h"
#include "scenegraph/node.h"
#include "scenegraph/scene.h"
#include "support/param_names.h"
#include "support/temp_folder.h"

namespace {
namespace fs = std::filesystem;

// Owns a manager and one scene in it. Copying is deleted because two copies would both destroy the
// same manager.
struct World
{
    // The scene is created from the manager, so manager has to stay declared ahead of scene:
    // members are initialised in declaration order, not in the order of this list.
    World() : manager(OzmManager::Create()), scene(OzmScene::Create(manager, "Scene")) {}
    ~World() { manager->Destroy(); }
    World(const World&) = delete;
    World& operator=(const World&) = delete;

    // Hangs the node below the scene's root. Tests that need a node outside the tree, or in
    // another document, call OzmNode::Create directly instead.
    OzmNode* Node(const char* name)
    {
        OzmNode* node = OzmNode::Create(scene, name);
        scene->GetRootNode()->AddChild(node);
        return node;
    }

    OzmManager* manager;
    OzmScene* scene;
};

// Runs the writer driver from creation to closing. An empty version stands for the latest format,
// and null settings leave the writer to its defaults. Settings and version are given before
// FileCreate, which starts the file.
bool Save(World& world, const std::string& path, int mode, OzmStatus& status, OzmIOSettings* settings = nullptr,
          const char* version = "")
{
    OzmWriterOzm7 writer(*world.manager, nullptr, mode, 0, status);
    writer.SetIOSettings(settings);
    writer.SetFileExportVersion(OzmString(version));
    if (!writer.FileCreate(path.c_str())) return false;
    bool written = writer.Write(world.scene);
    // FileClose stands on the left of && so that it runs even when Write has failed; the other way
    // round a failed write would leave the file open.
    return writer.FileClose() && written;
}

// The counterpart of Save. GetReadOptions runs between opening and reading, as some content, such
// as the scene information and the takes, is already available after it. The result is that of
// Read alone.
bool Load(World& world, const std::string& path, OzmStatus& status, OzmIOSettings* settings = nullptr)
{
    OzmReaderOzm7 reader(*world.manager, nullptr, 0, status);
    reader.SetIOSettings(settings);
    if (!reader.FileOpen(path.c_str())) return false;
    reader.GetReadOptions(true);
    bool read = reader.Read(world.scene);
    reader.FileClose();
    return read;
}

// A binary file of version 7700 whose top level body writes.
void WriteFile(const std::string& path, const std::function<void(OzmIO&)>& body)
{
    // Lets a test lay out records by hand, including ones the writer driver would not produce. The
    // ASSERTs leave this helper only, so after a failure here the calling test still runs on.
    OzmStatus status;
    OzmIO io(OzmIO::BinaryLarge, status);
    io.SetVersion7Mode(true);
    OzmIOFileHeaderInfo info;
    info.mFileVersion = 7700;
    ASSERT_TRUE(io.CreateProjectFile(path.c_str(), nullptr, true, false, &info)) << status.GetErrorString();
    body(io);
    io.CloseProject();
    ASSERT_FALSE(status.Error()) << status.GetErrorString();
}

// For fields that consist of a block and nothing else. A field with values ahead of its block,
// such as "Document" or "Take", has to be written out call by call.
void Block(OzmIO& io, const char* name, const std::function<void()>& content)
{
    io.BeginFieldWrite(name);
    io.BeginBlockWrite();
    content();
    io.EndBlockWrite();
    io.EndFieldWrite();
}

// Searches the manager's list, which holds nested documents as well as those at the top, and
// returns the first of that name or null.
OzmDocument* FindDocument(OzmManager* manager, const char* name)
{
    for (int i = 0; i < manager->GetDocumentCount(); ++i)
        if (OzmObject* document = manager->GetDocument(i); std::string(document->GetName()) == name)
            return static_cast<OzmDocument*>(document);
    return nullptr;
}

// ---- Documents and scene information -----------------------------------------

struct FormCase
{
    int mode;
    // The compatibility name passed to Save; empty for the latest format.
    const char* version;
};

// GoogleTest finds this function by its argument type and uses it to print the parameter, for
// example "Binary OZM201400" or "Ascii latest".
void PrintTo(const FormCase& c, std::ostream* out)
{
    const char* mode = c.mode == OzmWriterOzm7::eASCII    ? "Ascii"
                       : c.mode == OzmWriterOzm7::eBinary ? "Binary"
                                                          : "Encrypted";
    *out << mode << " " << (*c.version ? c.version : "latest");
}

class V7Documents : public ::testing::TestWithParam<FormCase>
{};

TEST_P(V7Documents, SceneInformationAndNestedDocumentsLoadEqual)
{
    TempFolder folder;
    const std::string path = folder / "scene.ozm";
    World source;
    // The information object is created from the manager and becomes part of the scene only
    // through SetDocumentInfo. The nested document below gets one of its own, so the test can tell
    // the two apart by title.
    OzmDocumentInfo* info = OzmDocumentInfo::Create(source.manager, "");
    info->mTitle = "Harbour";
    info->mAuthor = "someone";
    // The line break checks that text survives in the ASCII form too, where records are laid out
    // in lines.
    info->mComment = "two lines\nof comment";
    OzmString application("Builder");
    info->LastSaved_ApplicationName.Set(&application, eOzmString);
    source.scene->SetDocumentInfo(info);
    OzmString stack("Take 2");
    source.scene->ActiveAnimStackName.Set(&stack, eOzmString);
    source.Node("boat");

    OzmDocument* library = OzmDocument::Create(source.scene, "Library");
    OzmDocumentInfo* libraryInfo = OzmDocumentInfo::Create(source.manager, "");
    libraryInfo->mTitle = "Parts";
    library->SetDocumentInfo(libraryInfo);
    // Created directly in the plain document, which has no root node to hang it from; it is found
    // again as a member, not as a child.
    OzmNode::Create(library, "mast");

    OzmStatus status;
    ASSERT_TRUE(Save(source, path, GetParam().mode, status, nullptr, GetParam().version)) << status.GetErrorString();

    World target;
    OzmStatus loadStatus;
    OzmReaderOzm7 reader(*target.manager, nullptr, 0, loadStatus);
    ASSERT_TRUE(reader.FileOpen(path.c_str())) << loadStatus.GetErrorString();
    // The header tells the scene's information before anything is read.
    ASSERT_TRUE(reader.GetReadOptions(true));
    // Read has not been called yet, so the title can only come from the part of the file that
    // GetReadOptions goes through.
    ASSERT_NE(reader.GetSceneInfo(), nullptr);
    EXPECT_STREQ(reader.GetSceneInfo()->mTitle.Buffer(), "Harbour");
    ASSERT_TRUE(reader.Read(target.scene)) << loadStatus.GetErrorString();
    reader.FileClose();

    OzmDocumentInfo* read = target.scene->GetDocumentInfo();
    ASSERT_NE(read, nullptr);
    EXPECT_STREQ(read->mTitle.Buffer(), "Harbour");
    EXPECT_STREQ(read->mAuthor.Buffer(), "someone");
    EXPECT_STREQ(read->mComment.Buffer(), "two lines\nof comment");
    EXPECT_STREQ(read->LastSaved_ApplicationName.Get().Buffer(), "Builder");
    EXPECT_STREQ(target.scene->ActiveAnimStackName.Get().Buffer(), "Take 2");
    EXPECT_NE(target.scene->GetRootNode()->FindChild("boat", false), nullptr);

    OzmDocument* nested = FindDocument(target.manager, "Library");
    ASSERT_NE(nested, nullptr);
    // The nested document has to come back inside the scene that was read into, not beside it in
    // the manager.
    EXPECT_EQ(nested->GetDocument(), target.scene);
    ASSERT_NE(nested->GetDocumentInfo(), nullptr);
    EXPECT_STREQ(nested->GetDocumentInfo()->mTitle.Buffer(), "Parts");
    OzmObject* mast = nested->FindSrcObject("mast");
    ASSERT_NE(mast, nullptr);
    EXPECT_EQ(mast->GetDocument(), nested);
}

INSTANTIATE_TEST_SUITE_P(Forms, V7Documents,
                         ::testing::Values(FormCase{OzmWriterOzm7::eBinary, ""}, FormCase{OzmWriterOzm7::eASCII, ""},
                                           FormCase{OzmWriterOzm7::eBinary, "OZM201400"},
                                           FormCase{OzmWriterOzm7::eEncrypted, ""}),
                         OzmPrintedParamName());

// Four hand-written documents show how type and root node together decide what is created, and
// which information records are taken.
TEST(V7DocumentsRead, RecordsDecideTheirClassAndInformation)
{
    TempFolder folder;
    const std::string path = folder / "documents.ozm";
    // Writes an information record whose "Type" and title the caller chooses; the rest is the same
    // for both uses, so a difference in the result comes from the type.
    auto sceneInfo = [](OzmIO& io, const char* type, const char* title) {
        io.BeginFieldWrite("SceneInfo");
        io.WriteValueString("SceneInfo::GlobalInfo");
        io.WriteValueString("UserData");
        io.BeginBlockWrite();
        io.WriteFieldString("Type", type);
        Block(io, "MetaData", [&] { io.WriteFieldString("Title", title); });
        io.EndBlockWrite();
        io.EndFieldWrite();
    };
    WriteFile(path, [&](OzmIO& io) {
        Block(io, "Documents", [&] {
            // Has to agree with the number of document calls below.
            io.WriteFieldInt("Count", 4);
            auto document = [&](OzmInt64 id, const char* name, const char* type, OzmInt64 root,
                                const std::function<void()>& more) {
                io.BeginFieldWrite("Document");
                io.WriteValueInt64(id);
                io.WriteValueString(name);
                io.WriteValueString(type);
                io.BeginBlockWrite();
                // A negative root leaves the field out altogether. Zero is written, as it is a
                // valid value here: the first document uses it.
                if (root >= 0) io.WriteFieldInt64("RootNode", root);
                more();
                io.EndBlockWrite();
                io.EndFieldWrite();
            };
            // The first document is loaded into the scene passed to Read, which takes over its
            // name.
            document(1, "Read", "Scene", 0, [] {});
            // A type the SDK does not know: a scene when it has a root node.
            document(2, "Unknown with root", "Mystery", 20, [&] { sceneInfo(io, "userdata", "lower case"); });
            document(3, "Unknown without root", "Mystery", -1, [&] { sceneInfo(io, "Other", "ignored"); });
            // A plain document with a root node gets a node of that name.
            document(4, "Plain with root", "Document", 40, [] {});
        });
    });

    World target;
    OzmStatus status;
    ASSERT_TRUE(Load(target, path, status)) << status.GetErrorString();
    EXPECT_STREQ(target.scene->GetName(), "Read");

    OzmDocument* withRoot = FindDocument(target.manager, "Unknown with root");
    ASSERT_NE(withRoot, nullptr);
    EXPECT_TRUE(withRoot->Is(OzmScene::ClassId));
    ASSERT_NE(withRoot->GetDocumentInfo(), nullptr);
    // The type was written as "userdata", so the comparison with the expected type ignores case.
    EXPECT_STREQ(withRoot->GetDocumentInfo()->mTitle.Buffer(), "lower case");

    OzmDocument* withoutRoot = FindDocument(target.manager, "Unknown without root");
    ASSERT_NE(withoutRoot, nullptr);
    EXPECT_FALSE(withoutRoot->Is(OzmScene::ClassId));
    // Whether an information object exists is left open. If there is one, the title of the record
    // with type "Other" must not have reached it.
    if (OzmDocumentInfo* info = withoutRoot->GetDocumentInfo())
    {
        EXPECT_STREQ(info->mTitle.Buffer(), "");
    }

    OzmDocument* plain = FindDocument(target.manager, "Plain with root");
    ASSERT_NE(plain, nullptr);
    // The root node field alone does not turn a document of the known plain type into a scene,
    // unlike the unknown type above.
    EXPECT_FALSE(plain->Is(OzmScene::ClassId));
    EXPECT_NE(plain->FindSrcObject("RootNode"), nullptr);
}

TEST(V7DocumentsRead, NestedSceneKeepsItsOwnRootNode)
{
    TempFolder folder;
    const std::string path = folder / "nested.ozm";
    World source;
    // A scene inside a scene already has a root node when it is created, so its record must be
    // loaded into that node and not into a new one.
    OzmScene* inner = OzmScene::Create(source.scene, "Inner");
    ASSERT_NE(inner, nullptr);
    OzmNode* child = OzmNode::Create(inner, "inner child");
    inner->GetRootNode()->AddChild(child);
    OzmDouble3 translation(0.0, 9.0, 0.0);
    // A value on the root itself shows that the root's own properties are carried over, not only
    // its children.
    inner->GetRootNode()->LclTranslation.Set(&translation, eOzmDouble3);
    OzmStatus status;
    ASSERT_TRUE(Save(source, path, OzmWriterOzm7::eBinary, status)) << status.GetErrorString();

    World target;
    OzmStatus loadStatus;
    ASSERT_TRUE(Load(target, path, loadStatus)) << loadStatus.GetErrorString();
    OzmDocument* read = FindDocument(target.manager, "Inner");
    ASSERT_NE(read, nullptr);
    ASSERT_TRUE(read->Is(OzmScene::ClassId));
    OzmNode* root = static_cast<OzmScene*>(read)->GetRootNode();
    // One child also rules out that the file's root was placed as an extra level below the
    // existing one.
    ASSERT_EQ(root->GetChildCount(), 1);
    EXPECT_STREQ(root->GetChild(0)->GetName(), "inner child");
    EXPECT_EQ(root->LclTranslation.Get()[1], 9.0);
    // No second node stands in for the root.
    EXPECT_EQ(read->GetSrcObjectCount(OzmCriteria::ObjectType(OzmNode::ClassId)), 2);
}

TEST(V7DocumentsRead, DocumentCountBelowOneIsCorrupt)
{
    TempFolder folder;
    const std::string path = folder / "empty.ozm";
    WriteFile(path, [](OzmIO& io) { Block(io, "Documents", [&] { io.WriteFieldInt("Count", 0); }); });
    World target;
    OzmStatus status;
    EXPECT_FALSE(Load(target, path, status));
    EXPECT_EQ(status.GetCode(), OzmStatus::eInvalidFile);
    // The message gives the file name without its folder.
    EXPECT_STREQ(status.GetErrorString(), "File is corrupted: 'empty.ozm'");
}

TEST(V7References, ReferenceToAnObjectOfANestedDocumentLoadsAsReference)
{
    TempFolder folder;
    const std::string path = folder / "references.ozm";
    World source;
    OzmDocument* library = OzmDocument::Create(source.scene, "Library");
    OzmNode* original = OzmNode::Create(library, "original");
    OzmDouble3 translation(4.0, 5.0, 6.0);
    original->LclTranslation.Set(&translation, eOzmDouble3);
    // A reference clone takes the values it does not set itself from the original, which lets the
    // test see after loading whether the link works.
    OzmObject* copy = original->Clone(OzmObject::eReferenceClone, source.scene);
    ASSERT_NE(copy, nullptr);
    copy->SetName("copy");
    ASSERT_EQ(copy->GetReferenceTo(), original);

    OzmStatus status;
    ASSERT_TRUE(Save(source, path, OzmWriterOzm7::eASCII, status)) << status.GetErrorString();
    const std::string text = ReadBytes(path);
    // "Internal" because the library is nested in the scene being saved, so the original is in the
    // same file.
    EXPECT_NE(text.find("\"Reference_1\", \"Internal\""), std::string::npos);

    World target;
    OzmStatus loadStatus;
    ASSERT_TRUE(Load(target, path, loadStatus)) << loadStatus.GetErrorString();
    OzmDocument* nested = FindDocument(target.manager, "Library");
    ASSERT_NE(nested, nullptr);
    OzmObject* readOriginal = nested->FindSrcObject("original");
    OzmObject* readCopy = target.scene->FindSrcObject("copy");
    ASSERT_NE(readOriginal, nullptr);
    ASSERT_NE(readCopy, nullptr);
    EXPECT_EQ(readCopy->GetReferenceTo(), readOriginal);
    // Nothing was set on the copy, so 5.0 can reach it only through the original.
    OzmDouble3 inherited = static_cast<OzmNode*>(readCopy)->LclTranslation.Get();
    EXPECT_EQ(inherited[1], 5.0);
}

// Export settings that write objects of other documents as references.
OzmIOSettings* KeepExternals(OzmManager* manager)
{
    // With the option off, objects of documents outside the saved one stay "External" references.
    // The tests of collapsed objects further down save without these settings and get copies
    // instead. The EXPECT reports a property path that cannot be set.
    OzmIOSettings* settings = OzmIOSettings::Create(manager, "out");
    EXPECT_TRUE(settings->SetBoolProp("Export|AdvOptGrp|Ozm|COLLAPSE EXTERNALS", false));
    return settings;
}

TEST(V7References, ExternalReferenceResolvesInTheDocumentsOfTheReadingManager)
{
    TempFolder folder;
    const std::string path = folder / "external.ozm";
    World source;
    // Created from the manager and not from the scene, which puts this document outside the one
    // being saved.
    OzmDocument* other = OzmDocument::Create(source.manager, "Other");
    OzmNode* shared = OzmNode::Create(other, "shared");
    OzmObject* copy = shared->Clone(OzmObject::eReferenceClone, source.scene);
    ASSERT_NE(copy, nullptr);
    copy->SetName("copy");
    OzmStatus status;
    ASSERT_TRUE(Save(source, path, OzmWriterOzm7::eASCII, status, KeepExternals(source.manager)))
        << status.GetErrorString();
    EXPECT_NE(ReadBytes(path).find("\"Reference_1\", \"External\""), std::string::npos);

    for (bool otherLoaded : {true, false})
    {
        SCOPED_TRACE(otherLoaded ? "document loaded" : "document missing");
        World target;
        // Stays null when the document is missing, so the same comparison below covers both runs:
        // the reference resolves to this node or to nothing.
        OzmNode* there = nullptr;
        if (otherLoaded)
        {
            // The reader has to find this node by document and object name, as it has no other tie
            // to the file.
            there = OzmNode::Create(OzmDocument::Create(target.manager, "Other"), "shared");
            OzmDouble3 translation(0.0, 7.0, 0.0);
            // The source node never had this value. Reading 7.0 from the copy proves that it
            // follows the loaded document and not something stored in the file.
            there->LclTranslation.Set(&translation, eOzmDouble3);
        }
        OzmStatus loadStatus;
        ASSERT_TRUE(Load(target, path, loadStatus)) << loadStatus.GetErrorString();
        OzmObject* readCopy = target.scene->FindSrcObject("copy");
        ASSERT_NE(readCopy, nullptr);
        EXPECT_EQ(readCopy->GetReferenceTo(), there);
        // A missing document is not an error: the load succeeds, the copy exists and has the
        // default value.
        EXPECT_EQ(static_cast<OzmNode*>(readCopy)->LclTranslation.Get()[1], otherLoaded ? 7.0 : 0.0);
    }
}

// Every OzmEventReferencedDocument its document hears of, as
// "name|type|parent|file".
struct ReferencedDocuments : public OzmEventHandler
{
    // Names the event this handler is for; the cast in FunctionCall relies on it being called for
    // no other type.
    int GetHandlerEventType() const override { return OzmEventReferencedDocument::StaticTypeId(); }
    void FunctionCall(const OzmEventBase& event) override
    {
        const auto& told = static_cast<const OzmEventReferencedDocument&>(event);
        heard.push_back(std::string(told.mDocumentName.Buffer()) + "|" + told.mObjectType.Buffer() + "|" +
                        told.mParentPath.Buffer() + "|" + told.mFilePath.Buffer());
    }
    // One entry per event in the order they arrive, so a comparison with a list checks number and
    // order as well.
    std::vector<std::string> heard;
};

TEST(V7References, FilePathsOfExternalDocumentsAreToldToTheReadDocument)
{
    TempFolder folder;
    const std::string path = folder / "paths.ozm";
    // The newer form of a path: one field with the document names from the outermost to the
    // innermost. {"Top", "Other"} means "Other" inside "Top".
    auto documentPath = [](OzmIO& io, std::initializer_list<const char*> names) {
        io.BeginFieldWrite("DocumentPath");
        for (const char* name : names) io.WriteValueString(name);
        io.EndFieldWrite();
    };
    auto reference = [&](OzmIO& io, const char* name, bool external, std::initializer_list<const char*> names) {
        io.BeginFieldWrite("Reference");
        io.WriteValueString(name);
        io.WriteValueString(external ? "External" : "Internal");
        io.BeginBlockWrite();
        io.BeginFieldWrite("Object");
        // An internal reference carries the object's id ahead of its name; an external one has the
        // name alone.
        if (!external) io.WriteValueInt64(5);
        io.WriteValueString("Model::thing");
        io.EndFieldWrite();
        documentPath(io, names);
        io.EndBlockWrite();
        io.EndFieldWrite();
    };
    WriteFile(path, [&](OzmIO& io) {
        Block(io, "References", [&] {
            // The older form of a document path: nested "Document" fields.
            io.BeginFieldWrite("FilePathUrl");
            io.WriteValueString("lib/other.ozm");
            io.BeginBlockWrite();
            // The entries written in the loop below lack this field, and their event then has an
            // empty type.
            io.WriteFieldString("ObjectType", "Library");
            io.BeginFieldWrite("Document");
            io.WriteValueString("Top");
            io.BeginBlockWrite();
            io.BeginFieldWrite("Document");
            io.WriteValueString("Other");
            io.BeginBlockWrite();
            io.EndBlockWrite();
            io.EndFieldWrite();
            io.EndBlockWrite();
            io.EndFieldWrite();
            io.EndBlockWrite();
            io.EndFieldWrite();
            // Only a path that an external reference uses is told.
            for (const char* name : {"Lone", "Inner", "Nowhere"})
            {
                // "Lone" is used by an external reference, "Inner" by an internal one and
                // "Nowhere" by none, so of these three one event is expected.
                io.BeginFieldWrite("FilePathUrl");
                io.WriteValueString((std::string(name) + ".ozm").c_str());
                io.BeginBlockWrite();
                documentPath(io, {name});
                io.EndBlockWrite();
                io.EndFieldWrite();
            }
            reference(io, "Reference_1", true, {"Top", "Other"});
            reference(io, "Reference_2", true, {"Lone"});
            reference(io, "Reference_3", false, {"Inner"});
        });
    });

    World target;
    ReferencedDocuments handler;
    ASSERT_TRUE(target.scene->AttachHandler(&handler));
    OzmStatus status;
    Load(target, path, status);
    // The nested and the listed form of the path lead to the same result: the reference to {"Top",
    // "Other"} matches the entry with nested "Document" fields. "Lone" has neither type nor
    // parent, hence the three bars in a row.
    EXPECT_EQ(handler.heard, (std::vector<std::string>{"Other|Library|Top|lib/other.ozm", "Lone|||Lone.ozm"}));
}

TEST(V7References, WrittenFilePathOfAnExternalDocumentIsRelativeToTheFile)
{
    TempFolder folder;
    const std::string path = folder / "scene.ozm";
    World source;
    OzmDocument* other = OzmDocument::Create(source.manager, "Other");
    // An absolute path below the folder of the scene file. Nothing is created there; the test is
    // about the text alone.
    OzmString url((folder / "libs/other.ozm").c_str());
    other->GetDocumentInfo()->SrcDocumentUrl.Set(&url, eOzmString);
    OzmNode* shared = OzmNode::Create(other, "shared");
    ASSERT_NE(shared->Clone(OzmObject::eReferenceClone, source.scene), nullptr);
    OzmStatus status;
    ASSERT_TRUE(Save(source, path, OzmWriterOzm7::eBinary, status, KeepExternals(source.manager)))
        << status.GetErrorString();

    World target;
    ReferencedDocuments handler;
    target.scene->AttachHandler(&handler);
    OzmStatus loadStatus;
    ASSERT_TRUE(Load(target, path, loadStatus)) << loadStatus.GetErrorString();
    // The folder of scene.ozm has been taken off the path. The parent is empty because "Other"
    // lies directly in the manager.
    EXPECT_EQ(handler.heard, (std::vector<std::string>{"Other|Document||libs/other.ozm"}));
}

// ---- Objects of other documents collapsed into the file ---------------------

std::vector<std::string> MemberNames(const OzmDocument* document)
{
    // Sorted, so that two lists compare as the same members whatever their order. Names that occur
    // twice are kept twice, so a doubled member shows.
    std::vector<std::string> names;
    for (int i = 0; i < document->GetSrcObjectCount(); ++i) names.push_back(document->GetSrcObject(i)->GetName());
    std::sort(names.begin(), names.end());
    return names;
}

std::string UrlValue(const OzmObject* object, const char* name)
{
    OzmProperty property = object->FindProperty(name);
    OzmString value;
    if (!property.IsValid() || !property.Get(&value, eOzmString)) return "<none>";
    return value.Buffer();
}

TEST(V7Externals, ObjectsOfOtherDocumentsAreWrittenAsLocalCopiesAndGoHome)
{
    TempFolder folder;
    const std::string path = folder / "collapsed.ozm";
    World source;
    // The two documents get different URLs, so that the test can see afterwards which of them
    // ended up in which property.
    OzmString sceneUrl("/projects/harbour.ozm");
    source.scene->GetDocumentInfo()->SrcDocumentUrl.Set(&sceneUrl, eOzmString);
    OzmDocument* top = OzmDocument::Create(source.manager, "Top");
    // "Other" lies inside "Top", so the copies in the file have to rebuild a chain of two
    // documents and not just one.
    OzmDocument* other = OzmDocument::Create(top, "Other");
    OzmString otherUrl("/projects/other.ozm");
    other->GetDocumentInfo()->SrcDocumentUrl.Set(&otherUrl, eOzmString);
    // "keep" and "tail" are not referenced and must stay out of the file. They stand around
    // "shared" in creation order, while "mast" is included because it is a child of "shared".
    OzmNode::Create(other, "keep");
    OzmNode* shared = OzmNode::Create(other, "shared");
    OzmDouble3 translation(0.0, 7.0, 0.0);
    shared->LclTranslation.Set(&translation, eOzmDouble3);
    OzmNode* mast = OzmNode::Create(other, "mast");
    shared->AddChild(mast);
    OzmNode::Create(other, "tail");
    OzmObject* copy = shared->Clone(OzmObject::eReferenceClone, source.scene);
    ASSERT_NE(copy, nullptr);
    copy->SetName("copy");
    // Taken before saving, because the objects of other documents are handled during the write and
    // the source must show no trace of it afterwards.
    const std::vector<std::string> otherBefore = MemberNames(other);
    const std::vector<std::string> topBefore = MemberNames(top);
    const std::vector<std::string> sceneBefore = MemberNames(source.scene);
    const int documentsBefore = source.manager->GetDocumentCount();

    OzmStatus status;
    ASSERT_TRUE(Save(source, path, OzmWriterOzm7::eASCII, status)) << status.GetErrorString();
    const std::string text = ReadBytes(path);
    // The same kind of link that gives "External" with KeepExternals is internal here, since the
    // referenced object now has a copy in the file.
    EXPECT_NE(text.find("\"Reference_1\", \"Internal\""), std::string::npos);
    EXPECT_EQ(text.find("\"External\""), std::string::npos);

    // The source documents are as they were.
    EXPECT_EQ(source.manager->GetDocumentCount(), documentsBefore);
    EXPECT_EQ(FindDocument(source.manager, "Externals"), nullptr);
    EXPECT_EQ(MemberNames(other), otherBefore);
    EXPECT_EQ(MemberNames(top), topBefore);
    EXPECT_EQ(MemberNames(source.scene), sceneBefore);
    // Membership by name is not enough: the same objects have to be back in their own document,
    // with parent and reference links intact.
    EXPECT_EQ(shared->GetDocument(), other);
    EXPECT_EQ(mast->GetDocument(), other);
    EXPECT_EQ(mast->GetParent(), shared);
    EXPECT_EQ(other->GetDocument(), top);
    EXPECT_EQ(copy->GetReferenceTo(), shared);
    EXPECT_EQ(UrlValue(other->GetDocumentInfo(), "SrcDocumentUrl"), "/projects/other.ozm");
    // The property for the original URL belongs to the copy in the file and must not stay behind
    // on the source.
    EXPECT_EQ(UrlValue(other->GetDocumentInfo(), "Original_SrcDocumentUrl"), "<none>");

    // The file holds copies of the documents below "Externals", with the
    // referenced object and what hangs below it, and nothing else of them.
    World target;
    OzmStatus loadStatus;
    ASSERT_TRUE(Load(target, path, loadStatus)) << loadStatus.GetErrorString();
    OzmDocument* externals = FindDocument(target.manager, "Externals");
    OzmDocument* topCopy = FindDocument(target.manager, "Top");
    OzmDocument* otherCopy = FindDocument(target.manager, "Other");
    ASSERT_NE(externals, nullptr);
    ASSERT_NE(topCopy, nullptr);
    ASSERT_NE(otherCopy, nullptr);
    // The chain is scene, "Externals", "Top", "Other": the outside documents keep their nesting
    // below the one added level.
    EXPECT_EQ(externals->GetDocument(), target.scene);
    EXPECT_EQ(topCopy->GetDocument(), externals);
    EXPECT_EQ(otherCopy->GetDocument(), topCopy);
    EXPECT_EQ(MemberNames(otherCopy), (std::vector<std::string>{"mast", "shared"}));
    OzmNode* readShared = static_cast<OzmNode*>(otherCopy->FindSrcObject("shared"));
    OzmObject* readCopy = target.scene->FindSrcObject("copy");
    ASSERT_NE(readShared, nullptr);
    ASSERT_NE(readCopy, nullptr);
    EXPECT_EQ(readCopy->GetReferenceTo(), readShared);
    EXPECT_EQ(static_cast<OzmNode*>(readCopy)->LclTranslation.Get()[1], 7.0);
    EXPECT_NE(readShared->FindChild("mast", false), nullptr);
    OzmDocumentInfo* info = otherCopy->GetDocumentInfo();
    ASSERT_NE(info, nullptr);
    // In the copy the former URL moves to a property of its own, and SrcDocumentUrl now names the
    // file the copy was saved from.
    EXPECT_EQ(UrlValue(info, "Original_SrcDocumentUrl"), "/projects/other.ozm");
    EXPECT_EQ(UrlValue(info, "SrcDocumentUrl"), "/projects/harbour.ozm");
}

TEST(V7Externals, ObjectOfNoDocumentIsWrittenInsideExternalsAndLeftOutsideAgain)
{
    TempFolder folder;
    const std::string path = folder / "loose.ozm";
    World source;
    // Created from the manager, the node belongs to no document, so there is no outside document
    // to copy along with it.
    OzmNode* loose = OzmNode::Create(source.manager, "loose");
    ASSERT_EQ(loose->GetDocument(), nullptr);
    OzmObject* copy = loose->Clone(OzmObject::eReferenceClone, source.scene);
    ASSERT_NE(copy, nullptr);
    copy->SetName("copy");
    OzmStatus status;
    ASSERT_TRUE(Save(source, path, OzmWriterOzm7::eBinary, status)) << status.GetErrorString();
    // Saving must not leave the node attached to a document it was not in before.
    EXPECT_EQ(loose->GetDocument(), nullptr);
    EXPECT_EQ(FindDocument(source.manager, "Externals"), nullptr);

    World target;
    OzmStatus loadStatus;
    ASSERT_TRUE(Load(target, path, loadStatus)) << loadStatus.GetErrorString();
    OzmDocument* externals = FindDocument(target.manager, "Externals");
    ASSERT_NE(externals, nullptr);
    // Having no document of its own, the node lies directly in "Externals" and not in a copy one
    // level down.
    OzmObject* readLoose = externals->FindSrcObject("loose");
    ASSERT_NE(readLoose, nullptr);
    EXPECT_EQ(target.scene->FindSrcObject("copy")->GetReferenceTo(), readLoose);
}

TEST(V7Externals, DocumentWithoutForeignReferencesGetsNoExternals)
{
    TempFolder folder;
    const std::string path = folder / "plain.ozm";
    World source;
    // The referenced object is in a document nested in the scene. It goes into the file anyway, so
    // the reference needs no copy.
    OzmDocument* library = OzmDocument::Create(source.scene, "Library");
    OzmNode* original = OzmNode::Create(library, "original");
    ASSERT_NE(original->Clone(OzmObject::eReferenceClone, source.scene), nullptr);
    OzmStatus status;
    ASSERT_TRUE(Save(source, path, OzmWriterOzm7::eASCII, status)) << status.GetErrorString();
    // The text is searched for the bare name, so even an empty "Externals" document would be
    // found.
    EXPECT_EQ(ReadBytes(path).find("Externals"), std::string::npos);
    EXPECT_EQ(FindDocument(source.manager, "Externals"), nullptr);
    EXPECT_EQ(original->GetDocument(), library);
}

// ---- Takes -------------------------------------------------------------------

// A take file: its comment and spans at its top level.
void WriteTakeFile(const std::string& path, const char* comment)
{
    OzmStatus status;
    // The file is built in memory first and its bytes are written to disk once the codec is done
    // with them.
    ozmio_test::MemoryStream stream;
    {
        // The inner block ends the life of io before the stream's data is used.
        OzmIO io(OzmIO::BinaryNormal, status);
        io.SetVersion7Mode(true);
        OzmIOFileHeaderInfo info;
        info.mFileVersion = 7400;
        ASSERT_TRUE(io.CreateProjectOnStream(&stream, nullptr, nullptr, true, false, &info)) << status.GetErrorString();
        io.WriteFieldString("Comments", comment);
        // The span 7 to 8 differs from the 1 to 2 in the scene file, so the start time tells which
        // of the two was used.
        io.WriteFieldTimeSpan("LocalTime", OzmTimeSpan(OzmTime(7), OzmTime(8)));
        io.CloseProject();
    }
    WriteBytes(path, stream.data);
}

TEST(V7Takes, TakeFilesAreReadOnlyFromTheMediaFolder)
{
    TempFolder folder;
    const std::string path = folder / "takes.ozm";
    // The media folder has the name of the scene file with the extension .ozd and lies beside it.
    fs::create_directories(folder / "takes.ozd");
    WriteTakeFile(folder / "takes.ozd/walk.tak", "from the media folder");
    // Files the scene may name but that lie outside its media folder: one
    // beside the scene, one in another folder.
    WriteTakeFile(folder / "outside.tak", "outside");
    fs::create_directories(folder / "elsewhere");
    WriteTakeFile(folder / "elsewhere/jump.tak", "absolute");

    const std::string absolute = folder / "elsewhere/jump.tak";
    WriteFile(path, [&](OzmIO& io) {
        Block(io, "Takes", [&] {
            io.WriteFieldString("Current", "run");
            // Each take has a full set of values in the scene file as well, which are the ones to
            // fall back on when its take file is not used. A null file name leaves the field out.
            auto take = [&](const char* name, const char* fileName) {
                io.BeginFieldWrite("Take");
                io.WriteValueString(name);
                io.BeginBlockWrite();
                if (fileName) io.WriteFieldString("FileName", fileName);
                io.WriteFieldTimeSpan("LocalTime", OzmTimeSpan(OzmTime(1), OzmTime(2)));
                io.WriteFieldTimeSpan("ReferenceTime", OzmTimeSpan(OzmTime(3), OzmTime(4)));
                io.WriteFieldString("Comments", "in the scene file");
                io.EndBlockWrite();
                io.EndFieldWrite();
            };
            // The cases in turn: a file in the media folder, a file that exists only beside the
            // scene, an absolute path, a step to the parent folder with a backslash, and no file
            // at all.
            take("walk", "walk.tak");
            take("run", "outside.tak");
            take("jump", absolute.c_str());
            take("swim", "..\\outside.tak");
            take("crawl", nullptr);
        });
    });

    World target;
    OzmStatus status;
    OzmIOSettings* settings = OzmIOSettings::Create(target.manager, "in");
    OzmReaderOzm7 reader(*target.manager, nullptr, 0, status);
    reader.SetIOSettings(settings);
    ASSERT_TRUE(reader.FileOpen(path.c_str()));
    ASSERT_TRUE(reader.GetReadOptions(true));
    // Taken after GetReadOptions and without a call to Read: the list of takes is already
    // complete, in file order.
    OzmArray<OzmTakeInfo*>* takes = reader.GetTakeInfo();
    ASSERT_EQ(takes->GetCount(), 5);

    struct Expected
    {
        const char* name;
        const char* comment;
        OzmLongLong localStart;
    };
    // Local start 7 means the take file was read, 1 that the scene file's own values stayed. A
    // take file that is not accepted does not remove the take.
    const Expected expected[] = {{"walk", "from the media folder", 7},
                                 {"run", "in the scene file", 1},
                                 {"jump", "in the scene file", 1},
                                 {"swim", "in the scene file", 1},
                                 {"crawl", "in the scene file", 1}};
    for (int i = 0; i < 5; ++i)
    {
        SCOPED_TRACE(expected[i].name);
        const OzmTakeInfo* take = takes->GetAt(i);
        EXPECT_STREQ(take->mName.Buffer(), expected[i].name);
        EXPECT_STREQ(take->mImportName.Buffer(), expected[i].name);
        EXPECT_STREQ(take->mDescription.Buffer(), expected[i].comment);
        EXPECT_EQ(take->mLocalTimeSpan.GetStart().Get(), expected[i].localStart);
        EXPECT_TRUE(take->mSelect);
    }
    // Index 1 is "run"; its reference span comes from the scene file, 3 to 4.
    EXPECT_EQ(takes->GetAt(1)->mReferenceTimeSpan.GetStop().Get(), 4);
    // The reader stores the file's current take in the settings. The "?" would come back if the
    // property did not exist.
    EXPECT_STREQ(settings->GetStringProp("Import|AdvOptGrp|FileFormat|Ozm|Current_Take_Name", OzmString("?")).Buffer(),
                 "run");
    reader.FileClose();
}

TEST(V7Takes, CurrentTakeOptionFollowsTheFile)
{
    struct Case
    {
        const char* label;
        bool takesSection;
        const char* current;
        // The name that initialising is to leave as the current take: the file's choice if such a
        // take exists, otherwise the first take, and an empty name without a takes section.
        const char* expected;
    };
    const Case cases[] = {
        {"names a take", true, "second", "second"},
        {"names none of them", true, "missing", "first"},
        {"no takes section", false, "", ""},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.label);
        TempFolder folder;
        const std::string path = folder / "current.ozm";
        WriteFile(path, [&](OzmIO& io) {
            // Leaves a file with no sections at all, which still has to initialise and import.
            if (!c.takesSection) return;
            Block(io, "Takes", [&] {
                io.WriteFieldString("Current", c.current);
                for (const char* name : {"first", "second"})
                {
                    io.BeginFieldWrite("Take");
                    io.WriteValueString(name);
                    // A take of a name and no block is enough to be counted.
                    io.EndFieldWrite();
                }
            });
        });
        World target;
        OzmIOSettings* settings = OzmIOSettings::Create(target.manager, "in");
        // A value from an earlier file. It must be replaced in each case, including the one where
        // the new file has nothing to put there.
        settings->SetStringProp("Import|AdvOptGrp|FileFormat|Ozm|Current_Take_Name", OzmString("stale"));
        OzmImporter* importer = OzmImporter::Create(target.manager, "");
        ASSERT_TRUE(importer->Initialize(path.c_str(), -1, settings));
        EXPECT_STREQ(importer->GetActiveAnimStackName().Buffer(), c.expected);
        EXPECT_EQ(importer->GetAnimStackCount(), c.takesSection ? 2 : 0);
        // Indices on both sides of the valid range give null: -1 and the count itself, which is
        // one past the last take.
        EXPECT_EQ(importer->GetTakeInfo(-1), nullptr);
        EXPECT_EQ(importer->GetTakeInfo(importer->GetAnimStackCount()), nullptr);
        EXPECT_TRUE(importer->Import(target.scene)) << importer->GetStatus().GetErrorString();
        importer->Destroy();
    }
}

TEST(V7Takes, SceneWithoutStacksWritesTheCurrentTakeAlone)
{
    TempFolder folder;
    const std::string path = folder / "scene.ozm";
    World source;
    OzmString stack("Take 001");
    // Names a take for which the scene holds no stack object.
    source.scene->ActiveAnimStackName.Set(&stack, eOzmString);
    OzmStatus status;
    ASSERT_TRUE(Save(source, path, OzmWriterOzm7::eASCII, status)) << status.GetErrorString();
    const std::string text = ReadBytes(path);
    const size_t takes = text.find("Takes:  {");
    // On failure the last 400 characters of the file are shown, or the whole text when it is
    // shorter, since the substr start must not go below zero.
    ASSERT_NE(takes, std::string::npos) << text.substr(text.size() > 400 ? text.size() - 400 : 0);
    // The search starts at the takes section, so the same text earlier in the file cannot satisfy
    // it.
    EXPECT_NE(text.find("Current: \"Take 001\"", takes), std::string::npos);
    // The section names the current take but has no take record.
    EXPECT_EQ(text.find("Take: ", takes), std::string::npos);

    OzmIOSettings* settings = OzmIOSettings::Create(source.manager, "out");
    // With animation off the whole section is dropped, the name of the current take included. The
    // second save goes over the first file at the same path.
    settings->SetBoolProp("Export|AdvOptGrp|Ozm|Animation", false);
    ASSERT_TRUE(Save(source, path, OzmWriterOzm7::eASCII, status, settings)) << status.GetErrorString();
    EXPECT_EQ(ReadBytes(path).find("Takes:"), std::string::npos);
}

// ---- Embedded media -------------------------------------------------------------

struct EmbeddedFile
{
    // Goes into the record as it is, folders and all; the tests use this to name places outside
    // the media folder.
    std::string name;
    // Kept separate from the declared size so that a record can promise more or fewer bytes than
    // it holds.
    std::string bytes;
    int declared;   // the size the record declares
    int chunks;     // raw values the bytes are cut into
    bool consumer;  // the holder's "Texture" path 1 names it
};

// A scene file holding a node "holder" (id 77) with the string property
// "Texture" and an "Embedding" section with the given files.
void WriteEmbeddingFile(const std::string& path, const std::vector<EmbeddedFile>& files)
{
    // This world is never saved. It supplies the property that OzmWritePropertyRecord needs, while
    // the records around it are written by hand.
    World scratch;
    OzmNode* holder = scratch.Node("holder");
    OzmProperty texture = OzmProperty::Create(holder, OzmStringDT, "Texture");
    // Three paths in one string, separated by bars. Index 1, counted from zero, is "old.png", the
    // one a consumer entry replaces.
    OzmString value("a.png|old.png|c.png");
    texture.Set(&value, eOzmString);
    WriteFile(path, [&](OzmIO& io) {
        Block(io, "Definitions", [&] {
            io.WriteFieldInt("Count", 1);
            io.BeginFieldWrite("ObjectType");
            io.WriteValueString("Model");
            io.BeginBlockWrite();
            io.WriteFieldInt("Count", 1);
            io.EndBlockWrite();
            io.EndFieldWrite();
        });
        Block(io, "Objects", [&] {
            io.BeginFieldWrite("Model");
            // The same id as in the consumer entry below, which finds the holder by it.
            io.WriteValueInt64(77);
            io.WriteValueString("Model::holder");
            io.WriteValueString("Null");
            io.BeginBlockWrite();
            Block(io, "Properties70", [&] { OzmWritePropertyRecord(io, texture, OzmPropertyRecordStyle()); });
            io.EndBlockWrite();
            io.EndFieldWrite();
        });
        Block(io, "Embedding", [&] {
            for (const EmbeddedFile& file : files)
                Block(io, "File", [&] {
                    io.WriteFieldString("Filename", file.name.c_str());
                    io.BeginFieldWrite("Content");
                    // The declared size precedes the block with the bytes, so a reader knows how
                    // much to expect before it sees the first chunk.
                    io.WriteValueInt(file.declared);
                    io.BeginBlockWrite();
                    // Zero chunks leaves out the "BinaryData" field itself, not just its values.
                    if (file.chunks > 0)
                    {
                        io.BeginFieldWrite("BinaryData");
                        // Rounded up, so that there are never more pieces than asked for: 6000
                        // bytes in 3 chunks give steps of 2000, 10 bytes in 2 give 5. The last
                        // piece is cut to what is left. Empty bytes with one chunk give a step of
                        // 0, but the loop is then not entered.
                        const size_t step = (file.bytes.size() + size_t(file.chunks) - 1) / size_t(file.chunks);
                        for (size_t at = 0; at < file.bytes.size(); at += step)
                            io.WriteValueBinary(file.bytes.data() + at,
                                                OzmInt64(std::min(step, file.bytes.size() - at)));
                        io.EndFieldWrite();
                    }
                    io.EndBlockWrite();
                    io.EndFieldWrite();
                    if (file.consumer)
                        Block(io, "Consumers", [&] {
                            // A consumer is an object id, a property name and the index of the
                            // path within that property's list.
                            io.BeginFieldWrite("Consumer");
                            io.WriteValueInt64(77);
                            io.WriteValueString("Texture");
                            io.WriteValueInt(1);
                            io.EndFieldWrite();
                        });
                });
        });
    });
}

// Reads the whole list as one string, so a test also sees that the paths beside the replaced one
// are untouched. A missing holder gives a text that matches no expected value.
std::string Texture(World& world)
{
    OzmObject* holder = world.scene->FindSrcObject("holder");
    return holder ? OzmPropertyString(holder->FindProperty("Texture")).Get().Buffer() : "(no holder)";
}

TEST(V7Embedding, FilesAreExtractedOnlyInsideTheMediaFolder)
{
    TempFolder folder;
    const std::string path = folder / "media.ozm";
    const std::string media = folder / "media.ozd";
    fs::create_directories(media);
    // Already present under a name that one of the embedded files also has.
    WriteBytes(media + "/kept.png", "the user's own file");
    fs::create_directories(folder / "outside");

    // Multiplying by 7 runs through all 256 byte values before repeating, so zero bytes and line
    // ends are included and text handling of the data would show.
    std::string big(6000, '\0');
    for (size_t i = 0; i < big.size(); ++i) big[i] = char(i * 7);
    const std::string absolute = folder / "outside/absolute.png";
    // Names with a folder, a step upwards, an absolute path and a drive letter with backslashes,
    // then a name that is taken and a record with more bytes than it declares. The first file is
    // cut into three chunks of 2000 bytes and is the only one with a consumer.
    WriteEmbeddingFile(path, {
                                 {"sub/big.png", big, 6000, 3, true},
                                 {"../outside/escape.png", "escape", 6, 1, false},
                                 {absolute, "absolute", 8, 1, false},
                                 {"C:\\textures\\drive.png", "drive", 5, 1, false},
                                 {"kept.png", "embedded copy", 13, 1, false},
                                 {"cut.bin", "0123456789", 4, 2, false},
                             });

    World target;
    OzmStatus status;
    ASSERT_TRUE(Load(target, path, status)) << status.GetErrorString();

    // Only the last part of a name counts: "sub/big.png" lands directly in the media folder,
    // without "sub".
    EXPECT_EQ(ReadBytes(media + "/big.png"), big);
    EXPECT_EQ(ReadBytes(media + "/escape.png"), "escape");
    EXPECT_EQ(ReadBytes(media + "/absolute.png"), "absolute");
    EXPECT_EQ(ReadBytes(media + "/drive.png"), "drive");
    // A file that was there is kept; the embedded one goes beside it.
    EXPECT_EQ(ReadBytes(media + "/kept.png"), "the user's own file");
    EXPECT_EQ(ReadBytes(media + "/1/kept.png"), "embedded copy");
    // Bytes past the declared size are not written.
    EXPECT_EQ(ReadBytes(media + "/cut.bin"), "0123");
    // The folder "outside" was created beforehand, so these files are not missing merely because
    // there was no place for them.
    EXPECT_FALSE(fs::exists(folder / "outside/escape.png"));
    EXPECT_FALSE(fs::exists(absolute));

    // The consumer's second path now names the file written.
    EXPECT_EQ(Texture(target), "a.png|" + media + "/big.png|c.png");
    OzmDocumentInfo* info = target.scene->GetDocumentInfo();
    ASSERT_NE(info, nullptr);
    // The document remembers the extraction folder with a slash at the end.
    EXPECT_EQ(std::string(info->DocumentEmbeddedUrl.Get().Buffer()), media + "/");
}

TEST(V7Embedding, FileReadFromAStreamExtractsOnlyWhereTheApplicationSays)
{
    TempFolder folder;
    const std::string path = folder / "media.ozm";
    WriteEmbeddingFile(path, {{"big.png", "bytes", 5, 1, false}});
    const std::string bytes = ReadBytes(path);
    // A stream has no file name, and a media folder derived from an empty one would be ".ozd" in
    // the working directory. Its state is noted first, so that the check at the end holds even if
    // such a folder was there already.
    const bool before = fs::exists(".ozd");
    for (bool folderGiven : {false, true})
    {
        SCOPED_TRACE(folderGiven ? "folder given" : "no folder");
        World target;
        OzmStatus status;
        ozmio_test::MemoryStream stream(bytes);
        OzmReaderOzm7 reader(*target.manager, nullptr, 0, status);
        ASSERT_TRUE(reader.FileOpen(&stream, nullptr)) << status.GetErrorString();
        // Set after opening and before Read, which does the extraction. The folder does not exist
        // yet and is created by the read.
        if (folderGiven) reader.SetEmbeddingExtractionFolder((folder / "chosen").c_str());
        const bool read = reader.Read(target.scene);
        reader.FileClose();
        if (folderGiven)
        {
            EXPECT_TRUE(read) << status.GetErrorString();
            EXPECT_EQ(ReadBytes(folder / "chosen/big.png"), "bytes");
        }
        else
        {
            // Without a folder the read fails as a whole, instead of going on without the embedded
            // file.
            EXPECT_FALSE(read);
            EXPECT_STREQ(status.GetErrorString(), "Unable to create .ozd folder to extract embedded files");
        }
    }
    EXPECT_EQ(fs::exists(".ozd"), before);
}

TEST(V7Embedding, ExtractionOffLeavesFilesAndConsumersAlone)
{
    TempFolder folder;
    const std::string path = folder / "media.ozm";
    // The file has a consumer, so the unchanged "old.png" below shows that the path is rewritten
    // only along with an extraction.
    WriteEmbeddingFile(path, {{"big.png", "bytes", 5, 1, true}});
    World target;
    OzmIOSettings* settings = OzmIOSettings::Create(target.manager, "in");
    settings->SetBoolProp("Import|AdvOptGrp|FileFormat|Ozm|ExtractEmbeddedData", false);
    OzmStatus status;
    ASSERT_TRUE(Load(target, path, status, settings)) << status.GetErrorString();
    EXPECT_FALSE(fs::exists(folder / "media.ozd"));
    EXPECT_EQ(Texture(target), "a.png|old.png|c.png");
}

TEST(V7Embedding, BrokenContentFailsTheReadAndLeavesNoPartialFile)
{
    struct Case
    {
        const char* label;
        EmbeddedFile file;
        // The warning expected in the status; null for the cases that are judged in other ways
        // below.
        const char* message;
    };
    const Case cases[] = {
        {"chunk missing", {"short.png", "", 10, 0, false}, nullptr},
        {"empty chunk", {"empty.png", "x", 10, 1, false}, nullptr},
        {"name that names no file", {"..", "data", 4, 1, false}, "Embedded file skipped: \"..\" names no file"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.label);
        TempFolder folder;
        const std::string path = folder / "broken.ozm";
        EmbeddedFile file = c.file;
        WriteEmbeddingFile(path, {file});
        // The label selects this step. The file written above is replaced, because
        // WriteEmbeddingFile cannot produce a raw value without bytes: its loop ends before
        // writing one.
        if (std::string(c.label) == "empty chunk")
        {
            // A raw value of no bytes where the declared size wants more.
            WriteFile(path, [&](OzmIO& io) {
                Block(io, "Embedding", [&] {
                    Block(io, "File", [&] {
                        io.WriteFieldString("Filename", "empty.png");
                        io.BeginFieldWrite("Content");
                        io.WriteValueInt(10);
                        io.BeginBlockWrite();
                        io.BeginFieldWrite("BinaryData");
                        io.WriteValueBinary("", 0);
                        io.EndFieldWrite();
                        io.EndBlockWrite();
                        io.EndFieldWrite();
                    });
                });
            });
        }
        World target;
        OzmStatus status;
        const bool loaded = Load(target, path, status);
        if (c.message)
        {
            // The entry is skipped with a warning; the read goes on.
            EXPECT_TRUE(loaded) << status.GetErrorString();
            // A warning leaves the code at success and shows only in the text, so code that looks
            // at GetCode alone does not notice the skipped entry.
            EXPECT_EQ(status.GetCode(), OzmStatus::eSuccess);
            EXPECT_STREQ(status.GetErrorString(), c.message);
            // The media folder may or may not have been created by then; if it exists it has to be
            // empty.
            EXPECT_FALSE(fs::exists(folder / "broken.ozd") && !fs::is_empty(folder / "broken.ozd"));
        }
        else if (std::string(c.label) == "empty chunk")
        {
            // A chunk of no bytes while ten are still expected is an error, in contrast to chunks
            // that are missing altogether.
            EXPECT_FALSE(loaded);
            EXPECT_STREQ(status.GetErrorString(), "Error decoding binary data chunk. The file may be corrupted.");
            EXPECT_FALSE(fs::exists(folder / "broken.ozd/empty.png"));
        }
        else
        {
            // Fewer bytes than declared leave the file short, without an error.
            EXPECT_TRUE(loaded) << status.GetErrorString();
        }
    }
}

TEST(V7Embedding, WriteOptionsListThePropertiesNeverEmbedded)
{
    World world;
    OzmIOSettings* settings = OzmIOSettings::Create(world.manager, "out");
    OzmStatus status;
    OzmWriterOzm7 writer(*world.manager, nullptr, OzmWriterOzm7::eBinary, 0, status);
    writer.SetIOSettings(settings);
    const char* skipped = "Export|AdvOptGrp|Ozm|Embedded_Skipped_Properties";
    // Adds a child from an earlier use of the same settings, which rebuilding the list has to
    // remove.
    settings->AddProperty(settings->GetProperty(skipped), "stale", OzmStringDT);
    // Twice: the list is rebuilt, not added to.
    writer.GetWriteOptions();
    writer.GetWriteOptions();
    OzmProperty list = settings->GetProperty(skipped);
    ASSERT_TRUE(list.IsValid());
    std::vector<std::string> children;
    // The children are named by position, "#0" onwards, so the comparison covers their order as
    // well as their values.
    for (OzmProperty child = list.GetChild(); child.IsValid(); child = child.GetSibling())
        children.push_back(std::string(child.GetName().Buffer()) + "=" + OzmPropertyString(child).Get().Buffer());
    EXPECT_EQ(children, (std::vector<std::string>{"#0=thumbnail", "#1=DescAbsoluteURL", "#2=DescRelativeURL"}));
    // The fallback is false, so true can come only from a property that really is set in the
    // settings.
    EXPECT_TRUE(settings->GetBoolProp("Export|AdvOptGrp|Ozm|EMBEDDED", false));
}

// ---- After the read -------------------------------------------------------------

TEST(V7Finish, ConstraintDirectionOfOlderFilesAndTheConstraintOption)
{
    struct Case
    {
        const char* version;
        bool constraintOption;
        bool reversed;
        bool kept;
    };
    // The older version is turned round and the later one is left as it was stored. With the
    // option off the constraint is gone, and the direction is not looked at.
    const Case cases[] = {
        {"OZM201400", true, true, true},
        {"OZM201600", true, false, true},
        {"OZM201400", false, false, false},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(std::string(c.version) + (c.constraintOption ? " with constraints" : " without"));
        TempFolder folder;
        const std::string path = folder / "constraint.ozm";
        World source;
        OzmNode* target = source.Node("Target");
        auto* position = OzmConstraintPosition::Create(source.scene, "Position");
        // The older direction: the property is a source of the node.
        OzmProperty constrained = position->RootProperty.Find("Constrained Object");
        ASSERT_TRUE(constrained.IsValid());
        // Both versions are written with the same older direction, so a difference after loading
        // is the work of the reader driver, which decides by the file's version.
        ASSERT_TRUE(constrained.ConnectDstObject(target));
        OzmStatus status;
        ASSERT_TRUE(Save(source, path, OzmWriterOzm7::eBinary, status, nullptr, c.version)) << status.GetErrorString();

        World read;
        OzmIOSettings* settings = OzmIOSettings::Create(read.manager, "in");
        settings->SetBoolProp("Import|AdvOptGrp|FileFormat|Ozm|Constraint", c.constraintOption);
        OzmStatus loadStatus;
        ASSERT_TRUE(Load(read, path, loadStatus, settings)) << loadStatus.GetErrorString();
        OzmObject* readPosition = read.scene->FindSrcObject("Position");
        // Compares presence with the expectation in both directions: it also fails when a
        // constraint is kept that should have been dropped.
        ASSERT_EQ(readPosition != nullptr, c.kept);
        if (!readPosition) continue;
        OzmProperty readConstrained = readPosition->RootProperty.Find("Constrained Object");
        // Both ends are counted, so a link that was copied instead of moved would fail: reversed
        // means one source and no destination.
        EXPECT_EQ(readConstrained.GetDstObjectCount(), c.reversed ? 0 : 1);
        EXPECT_EQ(readConstrained.GetSrcObjectCount(), c.reversed ? 1 : 0);
    }
}

TEST(V7Finish, CountsLeaveOutConstraintsThatAreNotWrittenOrRead)
{
    struct Case
    {
        bool constraintOption;  // of the export
        bool importOption;
        int expected;
    };
    // The count has to be zero when either side leaves constraints out: with the export option off
    // none are in the file, with the import option off the one in the file is not counted.
    for (const Case& c : {Case{true, true, 1}, Case{false, true, 0}, Case{true, false, 0}})
    {
        // The bools print as digits, so the traces read "11", "01" and "10", export first.
        SCOPED_TRACE(std::to_string(c.constraintOption) + std::to_string(c.importOption));
        TempFolder folder;
        const std::string path = folder / "definitions.ozm";
        World source;
        OzmConstraintPosition::Create(source.scene, "Position");
        OzmIOSettings* settings = OzmIOSettings::Create(source.manager, "out");
        settings->SetBoolProp("Export|AdvOptGrp|Ozm|Constraint", c.constraintOption);
        OzmStatus status;
        ASSERT_TRUE(Save(source, path, OzmWriterOzm7::eBinary, status, settings)) << status.GetErrorString();

        World read;
        OzmStatus readStatus;
        OzmReaderOzm7 reader(*read.manager, nullptr, 0, readStatus);
        OzmIOSettings* in = OzmIOSettings::Create(read.manager, "in");
        in->SetBoolProp("Import|AdvOptGrp|FileFormat|Ozm|Constraint", c.importOption);
        reader.SetIOSettings(in);
        // Opened for statistics, so the numbers are available without a call to Read and before
        // any object exists in the scene.
        ASSERT_TRUE(reader.FileOpen(path.c_str(), OzmReader::eParseForStatistics));
        OzmStatistics statistics;
        ASSERT_TRUE(reader.GetStatistics(&statistics));
        // An item that is missing and one with the value 0 give the same result, as both mean that
        // no constraint is announced.
        int count = 0;
        for (int i = 0; i < statistics.GetNbItems(); ++i)
        {
            OzmString name;
            int value = 0;
            if (statistics.GetItemPair(i, name, value) && name == "Constraint") count = value;
        }
        EXPECT_EQ(count, c.expected);
        reader.FileClose();
    }
}

TEST(V7Finish, ProducerCameraNodesOutsideTheTreeBecomeTheSceneSettings)
{
    TempFolder folder;
    const std::string path = folder / "producer.ozm";
    World source;
    // A node outside the tree named as a producer camera, and one that is
    // not: only the first is taken over.
    OzmNode* top = OzmNode::Create(source.scene, OZMSDK_CAMERA_TOP);
    OzmCamera* topCamera = OzmCamera::Create(source.scene, "topCamera");
    top->SetNodeAttribute(topCamera);
    // A zoom set on purpose, to show that the camera's values are taken over and not just its
    // presence.
    double zoom = 3.5;
    topCamera->OrthoZoom.Set(&zoom, eOzmDouble);
    OzmNode* loose = OzmNode::Create(source.scene, "loose camera");
    loose->SetNodeAttribute(OzmCamera::Create(source.scene, "looseCamera"));
    OzmStatus status;
    ASSERT_TRUE(Save(source, path, OzmWriterOzm7::eBinary, status)) << status.GetErrorString();

    World read;
    OzmStatus readStatus;
    ASSERT_TRUE(Load(read, path, readStatus)) << readStatus.GetErrorString();
    OzmCamera* producer = read.scene->GlobalCameraSettings().GetCameraProducerTop();
    ASSERT_NE(producer, nullptr);
    EXPECT_EQ(producer->OrthoZoom.Get(), 3.5);
    // Once taken over, neither the node nor its camera stays a member of the scene; otherwise the
    // producer camera would be there twice.
    EXPECT_EQ(read.scene->FindSrcObject(OZMSDK_CAMERA_TOP), nullptr);
    EXPECT_EQ(read.scene->FindSrcObject("topCamera"), nullptr);
    EXPECT_NE(read.scene->FindSrcObject("loose camera"), nullptr);
}

TEST(V7Finish, NestedDocumentMembersLoseTheDocumentNamePrefix)
{
    TempFolder folder;
    const std::string path = folder / "prefixed.ozm";
    World source;
    OzmDocument* library = OzmDocument::Create(source.scene, "Library");
    // The prefix is removed only when it equals the name of the document that holds the object.
    // "Other::axle" has the same form but a different name, and stays whole.
    OzmNode::Create(library, "Library::wheel");
    OzmNode::Create(library, "Other::axle");
    OzmStatus status;
    ASSERT_TRUE(Save(source, path, OzmWriterOzm7::eBinary, status)) << status.GetErrorString();

    World read;
    OzmStatus readStatus;
    ASSERT_TRUE(Load(read, path, readStatus)) << readStatus.GetErrorString();
    OzmDocument* nested = FindDocument(read.manager, "Library");
    ASSERT_NE(nested, nullptr);
    EXPECT_NE(nested->FindSrcObject("wheel"), nullptr);
    EXPECT_NE(nested->FindSrcObject("Other::axle"), nullptr);
}
}  // namespace
