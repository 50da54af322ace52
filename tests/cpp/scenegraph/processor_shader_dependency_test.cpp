/*
 * Checks a processor that copies the shader files listed by a binding table, and the files they
 * include, into one flat folder, then makes the table and the copied include lines name the
 * copies. A test writes sources below a temporary folder, puts their paths in DescAbsoluteURL
 * separated by '|', runs the processor and compares the table's text and the files on disk.
 * RootProcessPath tells which folder a run used. CollectIncludes and RewriteIncludes are also
 * called directly, and the last tests settle which folders are removed on clean-up and on
 * destruction.
 */
#include "scenegraph/processor_shader_dependency.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <filesystem>
#include <string>
#include <vector>

#include "base/path_utils.h"
#include "cpp/scenegraph/scene_fixture.h"
#include "geometry/shading/binding_table.h"
#include "objects/manager.h"
#include "objects/xref_manager.h"
#include "support/temp_folder.h"

namespace fs = std::filesystem;

namespace {
// Keeps empty parts, so a stray separator shows up in a comparison: "a|b" gives a and b, "a|"
// gives a and an empty string, and an empty text gives one empty string.
std::vector<std::string> Split(const std::string& text)
{
    std::vector<std::string> parts;
    size_t start = 0;
    // The step moves start one past the bar just found; what follows the last bar is added after
    // the loop.
    for (size_t bar; (bar = text.find('|', start)) != std::string::npos; start = bar + 1)
        parts.push_back(text.substr(start, bar - start));
    parts.push_back(text.substr(start));
    return parts;
}

std::string Value(const OzmProperty& property)
{
    OzmString value;
    property.Get(&value, eOzmString);
    // Copied into a std::string, because the buffer belongs to a local that ends with this
    // function.
    return value.Buffer();
}

// The property is passed by value but acts as a handle: setting it here changes the object it came
// from.
void SetString(OzmProperty property, const std::string& text)
{
    const OzmString value(text.c_str());
    property.Set(&value, eOzmString);
}

struct ShaderTest : SceneFixture
{
    ShaderTest() : mProcessor(OzmProcessorShaderDependency::Create(mManager, "shaders"))
    {
        // The processor's own folders go below the test's.
        fs::create_directories(mTemp / "system");
        // This setting outlives the fixture object, which is why the destructor resets it;
        // otherwise it would go on naming this test's folder.
        OzmSetSystemTempPath((mTemp / "system").c_str());
    }
    ~ShaderTest() override { OzmSetSystemTempPath(nullptr); }

    OzmBindingTable* Table(const std::string& urls)
    {
        OzmBindingTable* table = OzmBindingTable::Create(mManager, "table");
        SetString(table->DescAbsoluteURL, urls);
        return table;
    }
    // The name may contain folders, as in fx/lib/b.h; missing ones are made first. Returns the
    // full path, ready for a table's list.
    std::string File(const std::string& name, const std::string& text)
    {
        const std::string path = mTemp / name;
        fs::create_directories(fs::path(path).parent_path());
        WriteBytes(path, text);
        return path;
    }
    std::string Root() const { return Value(mProcessor->RootProcessPath); }

    TempFolder mTemp;
    OzmProcessorShaderDependency* mProcessor;
};

TEST_F(ShaderTest, AnyOtherObjectIsAcceptedAndLeftAlone)
{
    OzmObject* object = OzmObject::Create(mManager, "other");
    // Same property name and a file that exists, but the object is not a binding table. The empty
    // root path below shows that not even a folder was made for it.
    SetString(OzmProperty::Create(object, OzmStringDT, "DescAbsoluteURL"), File("a.fx", "x"));
    EXPECT_TRUE(mProcessor->VisitObject(object));
    EXPECT_TRUE(mProcessor->VisitObject(nullptr));
    EXPECT_EQ(Root(), "");
    // A table without files fails and is left as it is.
    OzmBindingTable* table = Table("");
    EXPECT_FALSE(mProcessor->VisitObject(table));
    EXPECT_EQ(Value(table->DescAbsoluteURL), "");
}

TEST_F(ShaderTest, TableListsTheCopiesAndTheCopiesNameTheCopiedIncludes)
{
    // The include is found below a.fx's own folder. As the copies lie side by side, lib/ has to go
    // from the directive, and the angled form becomes a quoted one.
    const std::string a = File("fx/a.fx", "#include <lib/b.h>\nvoid main() {}\n");
    File("fx/lib/b.h", "#define B 1\n");
    OzmBindingTable* table = Table(a);
    ASSERT_TRUE(mProcessor->ProcessObject(table));
    const std::string root = Root();
    // A folder of its own under the temporary one, ending in '/'.
    EXPECT_EQ(root.rfind((mTemp / "system/ozm.shader.temp."), 0), 0u) << root;
    ASSERT_EQ(root.back(), '/');
    // An included file is listed too, after the file that names it.
    EXPECT_EQ(Split(Value(table->DescAbsoluteURL)), (std::vector<std::string>{root + "a.fx", root + "b.h"}));
    EXPECT_EQ(ReadBytes(root + "a.fx"), "#include \"b.h\"\nvoid main() {}\n");
    EXPECT_EQ(ReadBytes(root + "b.h"), "#define B 1\n");
    EXPECT_STREQ(mProcessor->GetCopyOf(a.c_str()).Buffer(), (root + "a.fx").c_str());
}

TEST_F(ShaderTest, SecondTableGetsCopiesOfItsOwn)
{
    const std::string a = File("a.fx", "plain");
    OzmBindingTable* first = Table(a);
    OzmBindingTable* second = Table(a);
    OzmObject* tables[] = {first, second};
    ASSERT_TRUE(mProcessor->ProcessObjects(tables, 2));
    EXPECT_EQ(Value(first->DescAbsoluteURL), Root() + "a.fx");
    // Both tables list the same source in one run. The name a.fx is taken by the first table's
    // copy, so the second one gets a number before the extension.
    EXPECT_EQ(Value(second->DescAbsoluteURL), Root() + "a1.fx");
}

// Files that include themselves or each other, by any path, are copied once.
TEST_F(ShaderTest, IncludeCyclesEndWithOneCopyOfEachFile)
{
    const std::string self = File("self/a.fx", "#include \"a.fx\"\n#include \"./loop/a.fx\"\n");
    // The link loop points back at its own folder, so ./loop/a.fx is a.fx again under another
    // path. Comparing the paths as plain text would never see the repeat.
    fs::create_directory_symlink(mTemp / "self", mTemp / "self/loop");
    const std::string p = File("pair/p.fx", "#include \"q.h\"\n");
    File("pair/q.h", "#include \"p.fx\"\n");
    OzmBindingTable* table = Table(self + "|" + p);
    ASSERT_TRUE(mProcessor->ProcessObject(table));
    const std::vector<std::string> listed = Split(Value(table->DescAbsoluteURL));
    // One entry each for a.fx, p.fx and q.h.
    EXPECT_EQ(listed.size(), 3u);
    int copies = 0;
    // Counts the files on disk as well, since a surplus copy need not appear in the table.
    for (const auto& entry : fs::directory_iterator(Root())) copies += entry.is_regular_file() ? 1 : 0;
    EXPECT_EQ(copies, 3);
    EXPECT_EQ(ReadBytes(Root() + "q.h"), "#include \"p.fx\"\n");
    EXPECT_EQ(ReadBytes(Root() + "a.fx"), "#include \"a.fx\"\n#include \"a.fx\"\n");
}

TEST_F(ShaderTest, UnresolvedIncludeLeavesTheSourceText)
{
    const std::string text = "#include \"missing.h\"\nfloat4 c;\n";
    OzmBindingTable* table = Table(File("a.fx", text));
    // An include that is not found does not fail the table, unlike one that is found but cannot be
    // read, which the next test covers.
    ASSERT_TRUE(mProcessor->ProcessObject(table));
    EXPECT_EQ(ReadBytes(Root() + "a.fx"), text);
}

// An include that names a folder or a file that cannot be read fails its
// including file; the table keeps its list and nothing half made remains.
TEST_F(ShaderTest, IncludeOfAFolderOrUnreadableFileFailsThatFileCleanly)
{
    const std::string a = File("a.fx", "#include \"sub\"\n");
    fs::create_directories(mTemp / "sub");
    File("c.fx", "#include \"pipe.h\"\n");
    // Opening a pipe for plain reading waits for a writer, and there is none here, so a processor
    // that did so would hang this test.
    mkfifo((mTemp / "pipe.h").c_str(), 0600);
    for (const char* name : {"a.fx", "c.fx"})
    {
        SCOPED_TRACE(name);
        OzmBindingTable* table = Table(mTemp / name);
        EXPECT_FALSE(mProcessor->ProcessObject(table));
        EXPECT_EQ(Value(table->DescAbsoluteURL), mTemp / name);
    }
    EXPECT_FALSE(fs::exists(Root() + "sub"));
    EXPECT_FALSE(fs::exists(Root() + "pipe.h"));
}

// One source text with the result expected from CollectIncludes and the directives expected in its
// list, character for character as they stand in the text.
struct CollectCase
{
    const char* mName;
    const char* mText;
    bool mResult;
    std::vector<std::string> mDirectives;
};

class ShaderCollect : public ShaderTest, public ::testing::WithParamInterface<CollectCase>
{};

TEST_P(ShaderCollect, DirectivesAreFoundAsWritten)
{
    const CollectCase& c = GetParam();
    // Exists so that b.h resolves; none.h is left out for the unresolved case.
    File("b.h", "");
    const std::string path = File("a.fx", c.mText);
    OzmXRefManager resolver;
    resolver.AddProject("here", mTemp.Path().c_str());
    OzmShaderIncludeList list;
    EXPECT_EQ(mProcessor->CollectIncludes(path.c_str(), list, resolver), c.mResult);
    std::vector<std::string> directives;
    for (int i = 0; i < list.GetCount(); ++i)
    {
        directives.push_back(list.Get(i).mDirective.Buffer());
        EXPECT_EQ(std::string(list.Get(i).mResolved.Buffer()), mTemp / "b.h");
    }
    EXPECT_EQ(directives, c.mDirectives);
}

// An unresolved include gives false but keeps the directives found before it, while an unclosed
// one gives true and no entry. The last text ends right after the eight characters of #include,
// where a scan could run past the end. The function at the end supplies the test names, which must
// be unique and made of letters, digits or underscores.
INSTANTIATE_TEST_SUITE_P(
    Texts, ShaderCollect,
    ::testing::Values(CollectCase{"Quoted", "#include \"b.h\"\n", true, {"#include \"b.h\""}},
                      CollectCase{"Angled", "#include<b.h> x", true, {"#include<b.h>"}},
                      CollectCase{"AcrossLines", "#include\n  \"b.h\"", true, {"#include\n  \"b.h\""}},
                      CollectCase{
                          "Twice", "#include \"b.h\"#include <b.h>.", true, {"#include \"b.h\"", "#include <b.h>"}},
                      CollectCase{"Unresolved", "#include \"b.h\"\n#include \"none.h\"\n", false, {"#include \"b.h\""}},
                      CollectCase{"NotClosed", "#include \"b.h", true, {}},
                      CollectCase{"LastEightCharacters", "x = 1;\n#include", true, {}}),
    [](const ::testing::TestParamInfo<CollectCase>& test) { return test.param.mName; });

TEST_F(ShaderTest, FileOverTheSizeLimitIsRefused)
{
    // The limit itself is still accepted; one byte more is refused.
    const std::string at = File("limit.fx", std::string(size_t(OzmProcessorShaderDependency::kMaxFileSize), ' '));
    const std::string over = File("over.fx", std::string(size_t(OzmProcessorShaderDependency::kMaxFileSize) + 1, ' '));
    OzmXRefManager resolver;
    OzmShaderIncludeList list;
    EXPECT_TRUE(mProcessor->CollectIncludes(at.c_str(), list, resolver));
    EXPECT_FALSE(mProcessor->CollectIncludes(over.c_str(), list, resolver));
    EXPECT_FALSE(mProcessor->CollectIncludes((mTemp / "none.fx").c_str(), list, resolver));
    // Rewriting refuses it too: the copy keeps what it held.
    ASSERT_TRUE(mProcessor->ProcessObject(Table(at)));
    // The run above made the folder and this copy. Its content is then replaced by a marker, so
    // that any write by RewriteIncludes would show.
    const std::string copy = Root() + "limit.fx";
    WriteBytes(copy, "kept");
    EXPECT_FALSE(mProcessor->RewriteIncludes(over.c_str(), copy.c_str(), list));
    EXPECT_EQ(ReadBytes(copy), "kept");
    // A copy outside the processor's folder is never written.
    const std::string outside = File("outside.fx", "kept");
    // The source is within the limit here, so the place of the copy is the one reason left to
    // refuse.
    EXPECT_FALSE(mProcessor->RewriteIncludes(at.c_str(), outside.c_str(), list));
    EXPECT_EQ(ReadBytes(outside), "kept");
}

TEST_F(ShaderTest, CleanUpRemovesOnlyTheProcessorsOwnFolder)
{
    ASSERT_TRUE(mProcessor->ProcessObject(Table(File("a.fx", "a"))));
    // Saved now, because CleanUp empties the property.
    const std::string own = Root();
    // A link inside it is removed, never followed.
    File("kept/file", "stays");
    fs::create_directory_symlink(mTemp / "kept", own + "link");
    mProcessor->CleanUp();
    EXPECT_FALSE(fs::exists(own));
    EXPECT_EQ(Root(), "");
    EXPECT_EQ(ReadBytes(mTemp / "kept/file"), "stays");

    // A folder named by the caller is used and never removed.
    SetString(mProcessor->RootProcessPath, mTemp / "mine");
    ASSERT_TRUE(mProcessor->ProcessObject(Table(mTemp / "a.fx")));
    // The caller's path was given without a final slash; the run adds it.
    EXPECT_EQ(Root(), mTemp / "mine/");
    mProcessor->CleanUp();
    EXPECT_EQ(ReadBytes(mTemp / "mine/a.fx"), "a");
    mProcessor->Destroy();
    EXPECT_TRUE(fs::exists(mTemp / "mine/a.fx"));
}

TEST_F(ShaderTest, DestroyingTheProcessorRemovesItsFolderUnlessAskedToKeepIt)
{
    OzmProcessorShaderDependency* keeper = OzmProcessorShaderDependency::Create(mManager, "keeper");
    const bool no = false;
    // Set on keeper alone; mProcessor keeps the default, which removes the folder.
    keeper->CleanupOnDestroy.Set(&no, eOzmBool);
    ASSERT_TRUE(mProcessor->ProcessObject(Table(File("a.fx", "a"))));
    ASSERT_TRUE(keeper->ProcessObject(Table(mTemp / "a.fx")));
    // Both paths are read before Destroy, after which the processors must not be used.
    const std::string removed = Root();
    const std::string kept = Value(keeper->RootProcessPath);
    // Each processor needs a folder of its own, or destroying the first would take the files of
    // the second.
    ASSERT_NE(removed, kept);
    mProcessor->Destroy();
    keeper->Destroy();
    EXPECT_FALSE(fs::exists(removed));
    EXPECT_TRUE(fs::exists(kept + "a.fx"));
}
}  // namespace
