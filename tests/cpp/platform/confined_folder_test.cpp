// A folder held open: what is made, opened and removed through it stays
// inside it whatever links are planted there.

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <sys/stat.h>

#include "platform/confined_folder.h"
#include "support/temp_folder.h"

namespace {
namespace fs = std::filesystem;

// Reads up to the end in pieces of 64 bytes and then closes the file, so the caller must not use
// or close it again. Appending by count keeps zero bytes.
std::string ReadAll(FILE* file)
{
    std::string text;
    char buffer[64];
    for (size_t got; (got = std::fread(buffer, 1, sizeof(buffer), file)) > 0;) text.append(buffer, got);
    std::fclose(file);
    return text;
}
}  // namespace

TEST(OzmPlatformConfinedFolder, PlainNamesOnly)
{
    for (const char* name : {"a", "a.png", "...", " "}) EXPECT_TRUE(OzmPlatformIsPlainName(name)) << name;
    // One character more than 255, the usual limit for a single name on Linux.
    const std::string tooLong(256, 'x');
    for (const char* name : {"", ".", "..", "a/b", "/", tooLong.c_str(), static_cast<const char*>(nullptr)})
        EXPECT_FALSE(OzmPlatformIsPlainName(name)) << (name ? name : "(null)");
}

// Each entry planted at "sub" and what OpenChild makes of it.
TEST(OzmPlatformConfinedFolder, ChildFoldersAreRealFoldersOfOurs)
{
    struct Case
    {
        const char* label;
        // Receives the path to fill and a folder outside root that a link can point to. The
        // lambdas capture nothing, so they convert to plain function pointers.
        void (*plant)(const std::string& at, const std::string& elsewhere);
        bool opens;
    };
    const Case cases[] = {
        {"nothing: made", [](const std::string&, const std::string&) {}, true},
        {"a folder", [](const std::string& at, const std::string&) { fs::create_directory(at); }, true},
        {"a link to a folder",
         [](const std::string& at, const std::string& elsewhere) { fs::create_directory_symlink(elsewhere, at); },
         false},
        {"a dangling link",
         [](const std::string& at, const std::string& elsewhere) { fs::create_symlink(elsewhere + "/gone", at); },
         false},
        {"a file", [](const std::string& at, const std::string&) { WriteBytes(at, "x"); }, false},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.label);
        TempFolder folder;
        fs::create_directory(folder / "root");
        fs::create_directory(folder / "elsewhere");
        c.plant(folder / "root/sub", folder / "elsewhere");
        OzmPlatformConfinedFolder root, sub;
        ASSERT_TRUE(root.Open((folder / "root").c_str()));
        // A missing folder is made and an existing one accepted, while links and files are refused
        // even when the link leads to a real folder.
        EXPECT_EQ(sub.OpenChild(root, "sub"), c.opens);
        if (!c.opens) continue;
        FILE* file = sub.CreateFile("new.bin");
        ASSERT_NE(file, nullptr);
        std::fputs("inside", file);
        std::fclose(file);
        // Read back through the ordinary path, which proves that the open handle and root/sub are
        // the same folder.
        EXPECT_EQ(ReadBytes(folder / "root/sub/new.bin"), "inside");
        EXPECT_TRUE(fs::is_empty(folder / "elsewhere"));
    }
}

TEST(OzmPlatformConfinedFolder, FilesAreMadeNewAndReadOnlyWhenPlain)
{
    TempFolder folder;
    OzmPlatformConfinedFolder root;
    ASSERT_TRUE(root.Open(folder.Path().c_str()));
    WriteBytes(folder / "victim", "keep");
    WriteBytes(folder / "own", "mine");
    fs::create_symlink(folder / "victim", folder / "link");
    fs::create_symlink(folder / "missing", folder / "dangling");
    fs::create_directory(folder / "sub");
    // Opening a pipe to read normally blocks until somebody writes to it, so a plain open would
    // hang this test and not merely fail it.
    ASSERT_EQ(mkfifo((folder / "pipe").c_str(), 0600), 0);

    // Nothing that exists is written over or through, not even a dangling link.
    for (const char* name : {"own", "link", "dangling", "sub", "pipe", ".."})
    {
        SCOPED_TRACE(name);
        EXPECT_EQ(root.CreateFile(name), nullptr);
        // A dangling link counts as an entry because the name is taken, even though its target is
        // absent. ".." is exempt, as it isn't a plain name.
        EXPECT_TRUE(root.HasEntry(name) || std::string(name) == "..");
    }
    // Had the dangling link been followed, creating the file would have made its target.
    EXPECT_FALSE(fs::exists(folder / "missing"));
    EXPECT_EQ(ReadBytes(folder / "victim"), "keep");

    // Only a regular file opens, without waiting on a pipe.
    FILE* own = root.OpenFile("own", true);
    ASSERT_NE(own, nullptr);
    EXPECT_EQ(ReadAll(own), "mine");
    for (const char* name : {"link", "dangling", "sub", "pipe", "absent"})
        EXPECT_EQ(root.OpenFile(name, false), nullptr) << name;

    FILE* made = root.CreateFile("made");
    ASSERT_NE(made, nullptr);
    std::fclose(made);
    EXPECT_TRUE(root.DeleteFile("made"));
    // Removes the link itself; the check on "victim" below shows that its target stays.
    EXPECT_TRUE(root.DeleteFile("link"));
    // DeleteFile is for files only, so a folder is refused even when empty.
    EXPECT_FALSE(root.DeleteFile("sub"));
    EXPECT_FALSE(fs::exists(folder / "made"));
    EXPECT_EQ(ReadBytes(folder / "victim"), "keep");
}
