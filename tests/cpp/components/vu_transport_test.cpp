/*
 * Exercises the file transport and the resource layer above it on real files in a temporary
 * folder. Most tests build a small tree, act on it through a vuResource or directly through a
 * LocalFileTransport, compare the status code, and then look at the disk with std::filesystem, so
 * a wrong success code is not enough to pass. The later tests need no files: they check which path
 * the registry takes from a URL and how a path splits into parent and name.
 */
#include <gtest/gtest.h>

#include <grp.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "components/vu/vu_transport.h"
#include "support/temp_folder.h"
#include "vu_test_support.h"

namespace {
namespace fs = std::filesystem;

// OpenResource hands back a raw pointer that the caller owns, so it is wrapped at once. Two calls
// with one path give two separate objects, which the copy tests rely on.
std::unique_ptr<vuResource> Resource(const std::string& path)
{
    return std::unique_ptr<vuResource>(vuTransportRegistry::Instance().OpenResource(Vu(path.c_str())));
}

// A folder is listed in whatever order the system gives, so names are sorted before they are
// compared.
std::vector<std::string> Sorted(const vuStringList& list)
{
    std::vector<std::string> names;
    for (const vuString& name : list) names.push_back(Utf8(name));
    std::sort(names.begin(), names.end());
    return names;
}

class VuTransportTree : public ::testing::Test
{
protected:
    // gtest builds a new fixture for each test, so a test may change or delete this tree freely.
    // The folders come first because the files are written into them.
    void SetUp() override
    {
        fs::create_directories(mTemp / "tree/sub");
        WriteBytes(mTemp / "tree/a.bin", "abcdef");
        WriteBytes(mTemp / "tree/sub/b.txt", "bee");
    }

    TempFolder mTemp;
};

TEST_F(VuTransportTree, ListsWithDotEntriesAndRefusesMissingFolders)
{
    fs::create_directory(mTemp / "empty");
    vuStringList list;
    // List must replace what the list held; if it appended, "stale" would show up in the
    // comparison below.
    list.push_back(Vu("stale"));
    EXPECT_EQ(Resource(mTemp / "empty")->List(list, false).GetCode(), kVuSuccess);
    EXPECT_EQ(Sorted(list), (std::vector<std::string>{".", ".."}));

    // The flag chooses between bare names and names joined to the folder's path. The dot entries
    // are listed in both forms, so code that walks a tree has to skip them.
    ASSERT_EQ(Resource(mTemp / "tree")->List(list, true).GetCode(), kVuSuccess);
    EXPECT_EQ(Sorted(list), (std::vector<std::string>{mTemp / "tree/.", mTemp / "tree/..", mTemp / "tree/a.bin",
                                                      mTemp / "tree/sub"}));

    // Through the transport: a folder that is not there.
    std::unique_ptr<vuTransport> missing(vuTransportRegistry::Instance().FindTransport(Vu((mTemp / "nope").c_str())));
    EXPECT_EQ(missing->List(list, false).GetCode(), kVuIoError);
    EXPECT_EQ(Resource(mTemp / "tree/a.bin")->List(list, false).GetCode(), kVuNotADirectory);
}

TEST_F(VuTransportTree, ListRefusesPathsPastTheSystemLimit)
{
    // The name alone has PATH_MAX characters, so the whole path is over the limit wherever the
    // temporary folder lies.
    std::string longPath = mTemp.Path() + "/" + std::string(PATH_MAX, 'x');
    LocalFileTransport transport(Vu(longPath.c_str()));
    vuStringList list;
    EXPECT_EQ(transport.List(list, false).GetCode(), kVuPathTooLong);
}

TEST_F(VuTransportTree, ReadAtTheEndGivesEndOfFileWithTheBytesRead)
{
    auto resource = Resource(mTemp / "tree/a.bin");
    // The transport belongs to the resource and is only borrowed here. Opening it is what makes
    // the reads through the resource work.
    vuTransport& file = resource->GetTransport();
    ASSERT_EQ(file.Open(kVuOpenRead).GetCode(), kVuSuccess);
    char buffer[16] = {};
    size_t count = 0;
    EXPECT_EQ(resource->Read(buffer, 4, count).GetCode(), kVuSuccess);
    EXPECT_EQ(count, 4u);
    // Two of the six bytes are left when 16 are asked for. The end of the file is reported
    // together with those two, so a caller has to use the count before it acts on the code.
    EXPECT_EQ(resource->Read(buffer, 16, count).GetCode(), kVuEndOfFile);
    EXPECT_EQ(count, 2u);
    EXPECT_EQ(std::string(buffer, 2), "ef");
    // Removing it while it is open is refused.
    EXPECT_EQ(resource->Remove().GetCode(), kVuFileOpen);
    EXPECT_TRUE(fs::exists(mTemp / "tree/a.bin"));
    file.Close();
    // The resource outlives the open file, and a read after Close has to fail rather than answer
    // an end of file.
    EXPECT_EQ(resource->Read(buffer, 1, count).GetCode(), kVuIoError);
}

TEST_F(VuTransportTree, OpenMapsFailuresAndWriteCounts)
{
    LocalFileTransport missing(Vu((mTemp / "none/x.bin").c_str()));
    EXPECT_EQ(missing.Open(kVuOpenRead).GetCode(), kVuFileDoesNotExist);

    LocalFileTransport out(Vu((mTemp / "out.bin").c_str()));
    ASSERT_EQ(out.Open(kVuOpenWrite).GetCode(), kVuSuccess);
    size_t count = 0;
    EXPECT_EQ(out.Write("12345", 5, count).GetCode(), kVuSuccess);
    EXPECT_EQ(count, 5u);
    // Closed before the file is read back, so that no byte is still on its way to the disk.
    out.Close();
    EXPECT_EQ(ReadBytes(mTemp / "out.bin"), "12345");
}

TEST_F(VuTransportTree, CopyOntoItselfIsRefusedAndTreesCopy)
{
    auto source = Resource(mTemp / "tree/a.bin");
    auto same = Resource(mTemp / "tree/a.bin");
    // The two objects differ and only the path is the same, so comparing pointers would not catch
    // this. Opening the target for writing would empty the source before it was read.
    EXPECT_EQ(source->Copy(*same).GetCode(), kVuNoOverwritePermission);
    EXPECT_EQ(ReadBytes(mTemp / "tree/a.bin"), "abcdef");

    auto tree = Resource(mTemp / "tree");
    auto copy = Resource(mTemp / "copy");
    ASSERT_EQ(tree->Copy(*copy).GetCode(), kVuSuccess);
    EXPECT_EQ(ReadBytes(mTemp / "copy/a.bin"), "abcdef");
    EXPECT_EQ(ReadBytes(mTemp / "copy/sub/b.txt"), "bee");
}

TEST_F(VuTransportTree, MovesRenameOrCopyAndMissingSourcesFail)
{
    LocalFileTransport missing(Vu((mTemp / "ghost").c_str()));
    LocalFileTransport anywhere(Vu((mTemp / "there").c_str()));
    EXPECT_EQ(missing.MoveTo(anywhere).GetCode(), kVuFileDoesNotExist);

    LocalFileTransport file(Vu((mTemp / "tree/a.bin").c_str()));
    LocalFileTransport renamed(Vu((mTemp / "moved.bin").c_str()));
    ASSERT_EQ(file.MoveTo(renamed).GetCode(), kVuSuccess);
    EXPECT_FALSE(fs::exists(mTemp / "tree/a.bin"));
    EXPECT_EQ(ReadBytes(mTemp / "moved.bin"), "abcdef");

    // A file onto a folder is not renamed over it: copied, then the source removed.
    fs::create_directory(mTemp / "folder");
    LocalFileTransport moved(Vu((mTemp / "moved.bin").c_str()));
    LocalFileTransport folder(Vu((mTemp / "folder").c_str()));
    // The exact code is left open; what counts is that the failed copy does not lead to the
    // removal of the source, which the next check confirms.
    EXPECT_NE(moved.MoveTo(folder).GetCode(), kVuSuccess);  // a folder cannot be opened for writing
    EXPECT_TRUE(fs::exists(mTemp / "moved.bin"));
    EXPECT_TRUE(fs::is_directory(mTemp / "folder"));
}

TEST_F(VuTransportTree, RecursiveRemovalNeverFollowsALink)
{
    // This folder lies beside the tree and is reached from it only through links, so a loss or an
    // extra file in it shows that an operation followed one.
    fs::create_directories(mTemp / "outside");
    WriteBytes(mTemp / "outside/keep.txt", "keep");
    fs::create_directory_symlink(mTemp / "outside", mTemp / "tree/sub/link");
    fs::create_symlink(mTemp / "outside/keep.txt", mTemp / "tree/file_link");

    // A copy recreates the links as links.
    auto tree = Resource(mTemp / "tree");
    auto copy = Resource(mTemp / "copy");
    ASSERT_EQ(tree->Copy(*copy).GetCode(), kVuSuccess);
    EXPECT_TRUE(fs::is_symlink(mTemp / "copy/sub/link"));
    // The link must carry the same target text; a copied folder in its place would pass a plain
    // existence check.
    EXPECT_EQ(fs::read_symlink(mTemp / "copy/sub/link"), fs::path(mTemp / "outside"));
    EXPECT_TRUE(fs::is_symlink(mTemp / "copy/file_link"));

    // Copying onto a link would write where it points: refused.
    fs::create_directory_symlink(mTemp / "outside", mTemp / "dest_link");
    auto linked = Resource(mTemp / "dest_link");
    EXPECT_EQ(tree->Copy(*linked).GetCode(), kVuNoOverwritePermission);
    auto file = Resource(mTemp / "tree/sub/b.txt");
    auto fileLink = Resource(mTemp / "tree/file_link");
    EXPECT_EQ(file->Copy(*fileLink).GetCode(), kVuNoOverwritePermission);
    EXPECT_EQ(ReadBytes(mTemp / "outside/keep.txt"), "keep");
    // The file a.bin would be here if the refused copy had gone through dest_link before it was
    // stopped.
    EXPECT_FALSE(fs::exists(mTemp / "outside/a.bin"));

    EXPECT_EQ(tree->Remove().GetCode(), kVuSuccess);
    EXPECT_EQ(copy->Remove().GetCode(), kVuSuccess);
    EXPECT_FALSE(fs::exists(mTemp / "tree"));
    EXPECT_FALSE(fs::exists(mTemp / "copy"));
    EXPECT_EQ(ReadBytes(mTemp / "outside/keep.txt"), "keep");

    // A link to a folder, removed directly, is the link alone.
    fs::create_directory_symlink(mTemp / "outside", mTemp / "top_link");
    EXPECT_EQ(Resource(mTemp / "top_link")->Remove().GetCode(), kVuSuccess);
    EXPECT_TRUE(fs::exists(mTemp / "outside/keep.txt"));
}

TEST_F(VuTransportTree, RemoveAndMakeDirectories)
{
    LocalFileTransport full(Vu((mTemp / "tree").c_str()));
    // The transport removes only an empty folder. The resource empties a folder first by default,
    // as the test above relies on, and leaves that out with kVuRemoveNotRecursive.
    EXPECT_EQ(full.Remove().GetCode(), kVuDirectoryNotEmpty);
    EXPECT_EQ(Resource(mTemp / "tree")->Remove(kVuRemoveNotRecursive).GetCode(), kVuDirectoryNotEmpty);

    LocalFileTransport deep(Vu((mTemp / "d1/d2/d3").c_str()));
    EXPECT_EQ(deep.MakeDirectories().GetCode(), kVuSuccess);
    EXPECT_TRUE(fs::is_directory(mTemp / "d1/d2/d3"));
    // Making a folder that exists is an error for the single call, so a caller that does not mind
    // has to accept kVuFileExists.
    EXPECT_EQ(deep.MakeDirectory().GetCode(), kVuFileExists);
    EXPECT_TRUE(deep.IsDirectory());
}

TEST_F(VuTransportTree, TemporaryFilesAndFoldersAreMadeExclusively)
{
    LocalFileTransport named(Vu((mTemp / "frame.mc").c_str()));
    ASSERT_EQ(named.OpenTemp(kVuOpenWrite).GetCode(), kVuSuccess);
    // Read after OpenTemp, because that call replaces the requested path with the one it made.
    std::string made = Utf8(named.GetPath());
    // Searching backward from position 0 can match only at the start, so this asks whether the
    // path begins with the folder and "fra", the first three letters of the requested name.
    EXPECT_EQ(made.rfind(mTemp / "fra", 0), 0u) << made;
    EXPECT_TRUE(fs::is_regular_file(made));
    EXPECT_EQ((fs::status(made).permissions() & fs::perms::others_all), fs::perms::none);
    named.Close();

    LocalFileTransport second(Vu((mTemp / "frame.mc").c_str()));
    ASSERT_EQ(second.OpenTemp(kVuOpenWrite).GetCode(), kVuSuccess);
    // The first file still exists under its made name, so the same request has to come up with
    // another one.
    EXPECT_NE(Utf8(second.GetPath()), made);

    LocalFileTransport folder(Vu((mTemp / "x").c_str()));
    ASSERT_EQ(folder.MakeTempDirectory().GetCode(), kVuSuccess);
    std::string folderPath = Utf8(folder.GetPath());
    // The requested name "x" plays no part here: the folder is made next to it under a name that
    // begins with AST.
    EXPECT_EQ(folderPath.rfind(mTemp / "AST", 0), 0u) << folderPath;
    EXPECT_TRUE(fs::is_directory(folderPath));
}

TEST_F(VuTransportTree, InfoReportsLargeSizesOwnerAndMissingFiles)
{
    // A sparse file of 5 GiB takes no room.
    std::string big = mTemp / "big.bin";
    // The comma operator creates the empty file first, since truncate needs one to exist. The new
    // size of 5368709120 bytes does not fit in 32 bits, so a size cut on the way would not match
    // below.
    ASSERT_EQ(truncate((WriteBytes(big, ""), big.c_str()), 5LL << 30), 0);
    LocalFileTransport transport(Vu(big.c_str()));
    vuFileInfo info;
    ASSERT_EQ(transport.GetInfo(info).GetCode(), kVuSuccess);
    EXPECT_TRUE(info.exists);
    EXPECT_TRUE(info.isFile);
    EXPECT_FALSE(info.isDirectory);
    EXPECT_EQ(info.size, 5LL << 30);
    EXPECT_TRUE(info.readable);
    EXPECT_GT(info.modificationTime, 0);
    EXPECT_GT(info.creationTime, 0);

    // Names as the system's own lookups give them (an id without a name
    // stays "Unknown").
    struct stat st;
    ASSERT_EQ(stat(big.c_str(), &st), 0);
    const passwd* user = getpwuid(st.st_uid);
    const group* grp = getgrgid(st.st_gid);
    ASSERT_EQ(transport.GetOwnerGroup(info).GetCode(), kVuSuccess);
    EXPECT_EQ(std::string(info.owner.c_str()), user ? user->pw_name : "Unknown");
    EXPECT_EQ(std::string(info.group.c_str()), grp ? grp->gr_name : "Unknown");

    LocalFileTransport missing(Vu((mTemp / "missing").c_str()));
    // A missing file is an answer and not a failure: the call succeeds and says so in exists. The
    // info object is reused, so values from the large file must be overwritten.
    EXPECT_EQ(missing.GetInfo(info).GetCode(), kVuSuccess);
    EXPECT_FALSE(info.exists);
    // Unlike GetInfo, the owner query fails for a missing file. It brings a message for the user
    // and resets the names to "Unknown".
    vuStatus owner = missing.GetOwnerGroup(info);
    EXPECT_EQ(owner.GetCode(), kVuErrorMessageOnly);
    EXPECT_EQ(std::string(info.owner.c_str()), "Unknown");
    ASSERT_NE(owner.GetMessage(), nullptr);
    EXPECT_EQ(Utf8(*owner.GetMessage()), "Failed to query Owner/Group of " + (mTemp / "missing"));
}

struct UrlCase
{
    const char* name;
    const char* url;
    const char* path;
};

std::ostream& operator<<(std::ostream& o, const UrlCase& c)
{
    return o << c.name;
}

class VuLocalFactory : public ::testing::TestWithParam<UrlCase>
{};

TEST_P(VuLocalFactory, MakesTransportFor)
{
    std::unique_ptr<vuTransport> transport(vuTransportRegistry::Instance().FindTransport(Vu(GetParam().url)));
    ASSERT_TRUE(transport);
    EXPECT_EQ(Utf8(transport->GetTransportName()), "LocalFileTransport");
    EXPECT_EQ(Utf8(transport->GetPath()), GetParam().path);
}

INSTANTIATE_TEST_SUITE_P(Table, VuLocalFactory,
                         ::testing::Values(UrlCase{"file_url_keeps_root", "file:///data/x", "/data/x"},
                                           UrlCase{"file_url_drive", "file:///C:/data", "C:/data"},
                                           UrlCase{"file_url_relative", "file:rel/x", "rel/x"},
                                           UrlCase{"plain_path", "/plain/y", "/plain/y"},
                                           UrlCase{"drive_path_not_a_scheme", "C:/data", "C:/data"},
                                           UrlCase{"other_scheme_whole", "http://h/z", "http://h/z"}),
                         [](const ::testing::TestParamInfo<UrlCase>& param) { return std::string(param.param.name); });

TEST(VuTransportNames, ParentAndName)
{
    LocalFileTransport transport(Vu("/data/cache/f.xml"));
    // The parent keeps its final slash, so parent and name joined give the full path again.
    EXPECT_EQ(Utf8(transport.GetParentPath()), "/data/cache/");
    EXPECT_EQ(Utf8(transport.GetName()), "f.xml");
    LocalFileTransport bare(Vu("f.xml"));
    EXPECT_EQ(Utf8(bare.GetParentPath()), "");
    // Without a slash there is nothing to split at, and both answers are empty, the name included.
    EXPECT_EQ(Utf8(bare.GetName()), "");
}

}  // namespace
