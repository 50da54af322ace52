// Media embedded into native files and extracted from them: where they
// land, how names stay apart, and what is never overwritten.

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "base/path_utils.h"
#include "fileio/native/codec/ozm_io.h"
#include "objects/callback.h"
#include "objects/manager.h"
#include "support/temp_folder.h"

namespace {
// One file to embed. The bytes are for tests that create several source files from a list;
// WriteScene reads from the path alone, so other tests leave them empty.
struct Media
{
    std::string path;  // as stored in the file
    std::string bytes;
};

// Writes one "Video" field per media file, each embedding it.
void WriteScene(const std::string& scene, const std::vector<Media>& media, OzmEmbeddedFileCallback* callback = nullptr)
{
    OzmStatus status;
    OzmIO io(OzmIO::BinaryLarge, status);
    io.SetVersion7Mode(true);
    io.SetEmbeddedFileCallback(callback);
    ASSERT_TRUE(io.CreateProjectFile(scene.c_str(), nullptr)) << status.GetErrorString();
    for (const Media& file : media)
    {
        io.BeginFieldWrite("Video");
        // The path goes in as the first value of the field and the media data follows it.
        // ExtractAll reads them in the same order.
        io.WriteValueString(file.path.c_str());
        EXPECT_TRUE(io.EmbedFile(file.path.c_str(), nullptr, nullptr)) << file.path;
        io.EndFieldWrite();
    }
    io.CloseProject();
    ASSERT_FALSE(status.Error()) << status.GetErrorString();
}

// What one extraction reported. A file that was found and reused gives ok as true and written as
// false, so the two are kept apart. The path is the place on disk, not the stored name.
struct Extracted
{
    bool ok;
    bool written;
    std::string path;
};

// Opens the scene with a new codec and extracts the first count Video fields in file order. A new
// codec remembers nothing of earlier extractions, so a second call can find reused files only by
// looking at the disk.
std::vector<Extracted> ExtractAll(const std::string& scene, const char* mediaFolder, int count,
                                  OzmEmbeddedFileCallback* callback = nullptr)
{
    std::vector<Extracted> results;
    OzmStatus status;
    OzmIO io(OzmIO::BinaryLarge, status);
    io.SetVersion7Mode(true);
    io.SetEmbeddedFileCallback(callback);
    if (!io.OpenProject(scene.c_str(), nullptr))
    {
        ADD_FAILURE() << status.GetErrorString();
        return results;
    }
    // Without a folder the codec uses its default, the .ozd folder beside the scene file.
    if (mediaFolder) io.SetMediaFolder(mediaFolder);
    for (int i = 0; i < count; ++i)
    {
        EXPECT_TRUE(io.BeginFieldReadAt("Video", i));
        OzmString path(io.ReadValueString());
        OzmString relative;
        Extracted result{};
        // The path goes in as the stored name and comes back as the place where the file now lies,
        // so the result may be copied only after this call.
        result.ok = io.ExtractEmbeddedFile(path, relative, nullptr, result.written, nullptr);
        result.path = path.Buffer();
        results.push_back(result);
        io.EndFieldRead();
    }
    EXPECT_FALSE(status.Error()) << status.GetErrorString();
    return results;
}

std::string Canonical(const std::string& path)
{
    // The weak form also accepts paths whose last parts do not exist, and still resolves links and
    // upward steps in the part that does.
    return std::filesystem::weakly_canonical(path).string();
}

bool Inside(const std::string& path, const std::string& folder)
{
    // Both sides are resolved first, so a path that climbs out through an upward step or a link is
    // judged by where it ends. The size comparison keeps the folder itself from counting as
    // inside.
    std::string base = Canonical(folder);
    std::string full = Canonical(path);
    return full.compare(0, base.size(), base) == 0 && full.size() > base.size();
}
}  // namespace

TEST(OzmIOMedia, SameNamesFromTwoFoldersLandApart)
{
    TempFolder folder;
    std::filesystem::create_directories(folder / "a");
    std::filesystem::create_directories(folder / "b");
    std::vector<Media> media = {{folder / "a/tex.png", "first"}, {folder / "b/tex.png", "second"}};
    for (const Media& file : media) WriteBytes(file.path, file.bytes);
    std::string scene = folder / "scene.ozm";
    // The first is listed twice: it is embedded once and extracted once.
    WriteScene(scene, {media[0], media[1], media[0]});

    std::vector<Extracted> got = ExtractAll(scene, nullptr, 2);
    ASSERT_EQ(got.size(), 2u);
    std::string mediaFolder = folder / "scene.ozd/";
    EXPECT_TRUE(got[0].ok && got[0].written);
    EXPECT_EQ(got[0].path, mediaFolder + "tex.png");
    // The plain name is already taken by the first file, so the second goes into a folder numbered
    // 1 and keeps its own file name.
    EXPECT_EQ(got[1].path, mediaFolder + "1/tex.png");
    EXPECT_EQ(ReadBytes(got[0].path), "first");
    EXPECT_EQ(ReadBytes(got[1].path), "second");

    // The same path extracted twice in one read is written once.
    std::filesystem::remove_all(folder / "scene.ozd");
    OzmStatus status;
    OzmIO io(OzmIO::BinaryLarge, status);
    io.SetVersion7Mode(true);
    ASSERT_TRUE(io.OpenProject(scene.c_str(), nullptr));
    for (int round = 0; round < 2; ++round)
    {
        ASSERT_TRUE(io.BeginFieldReadAt("Video", 0));
        OzmString path(io.ReadValueString());
        OzmString relative;
        bool written = false;
        EXPECT_TRUE(io.ExtractEmbeddedFile(path, relative, nullptr, written, nullptr));
        io.EndFieldRead();
        // In the second round the codec knows that it has already extracted this path. It returns
        // the same place again instead of moving on to a numbered folder.
        EXPECT_EQ(written, round == 0) << round;
        EXPECT_EQ(std::string(path.Buffer()), mediaFolder + "tex.png");
        // The relative name is counted from the folder of the scene file.
        EXPECT_STREQ(relative.Buffer(), "scene.ozd/tex.png");
    }
}

// Names stored in a file never choose where extraction writes.
TEST(OzmIOMedia, HostileStoredNamesStayInsideTheMediaFolder)
{
    TempFolder folder;
    // The names cover upward steps with both kinds of slash, absolute paths, drive prefixes, names
    // made of dots only, and the empty name. Extraction must succeed for each, under a name that
    // stays in the folder.
    const char* hostile[] = {"../../x", "/etc/x", "C:\\x", "..\\..\\x", "..", "sub/..", "c:..", ""};
    for (const char* stored : hostile)
    {
        SCOPED_TRACE(stored);
        std::string rebuilt = folder / "hostile.ozm";
        {
            OzmStatus status;
            OzmIO io(OzmIO::BinaryLarge, status);
            io.SetVersion7Mode(true);
            ASSERT_TRUE(io.CreateProjectFile(rebuilt.c_str(), nullptr));
            io.BeginFieldWrite("Video");
            io.WriteValueString(stored);
            // Raw values are joined; values of other kinds are stepped over.
            io.WriteValueInt(0x7FFFFFFF);
            io.WriteValueBinary("pay", 3);
            io.WriteValueBinary("load", 4);
            io.EndFieldWrite();
        }
        std::string media = folder / "media";
        std::vector<Extracted> got = ExtractAll(rebuilt, media.c_str(), 1);
        ASSERT_EQ(got.size(), 1u);
        EXPECT_TRUE(got[0].ok && got[0].written);
        EXPECT_TRUE(Inside(got[0].path, media)) << got[0].path;
        EXPECT_EQ(ReadBytes(got[0].path), "payload");
        EXPECT_FALSE(std::filesystem::exists(folder / "x"));
        // Each name starts with no media folder. A file left from the round before holds the same
        // bytes and could be reused, and the check on written would fail.
        std::filesystem::remove_all(media);
    }
}

TEST(OzmIOMedia, ForeignFilesAreNeverOverwritten)
{
    TempFolder folder;
    WriteBytes(folder / "tex.png", "embedded bytes");
    std::string scene = folder / "scene.ozm";
    WriteScene(scene, {{folder / "tex.png", ""}});
    std::string media = folder / "media/";
    std::filesystem::create_directories(media);

    // Someone else's file of that name stays; the media goes beside it.
    WriteBytes(media + "tex.png", "user's own");
    std::vector<Extracted> got = ExtractAll(scene, media.c_str(), 1);
    EXPECT_EQ(ReadBytes(media + "tex.png"), "user's own");
    // The existing file has other bytes, so the numbered folder 1 is tried next, just as for two
    // media files of the same name.
    EXPECT_EQ(got.at(0).path, media + "1/tex.png");
    EXPECT_TRUE(got.at(0).written);

    // A file that already holds these bytes (an earlier import) is reused.
    got = ExtractAll(scene, media.c_str(), 1);
    EXPECT_EQ(got.at(0).path, media + "1/tex.png");
    EXPECT_FALSE(got.at(0).written);

    // A link planted under the name is not followed.
    std::filesystem::remove_all(media);
    std::filesystem::create_directories(media);
    WriteBytes(folder / "victim", "keep");
    // The link leads to a file outside the media folder. Writing through it would change that
    // file, so the name must count as taken.
    std::filesystem::create_symlink(folder / "victim", media + "tex.png");
    got = ExtractAll(scene, media.c_str(), 1);
    EXPECT_EQ(ReadBytes(folder / "victim"), "keep");
    EXPECT_EQ(got.at(0).path, media + "1/tex.png");
}

// A media folder that takes no file sends the bytes to the temporary
// folder, which others may share: links planted there are not followed,
// at the name nor at a numbered folder, and another user's file is not
// taken for ours.
TEST(OzmIOMedia, TemporaryFolderFallbackFollowsNoLink)
{
    TempFolder folder;
    WriteBytes(folder / "tex.png", "embedded bytes");
    std::string scene = folder / "scene.ozm";
    WriteScene(scene, {{folder / "tex.png", ""}});
    const std::string temp = folder / "temp";
    std::filesystem::create_directories(temp);
    std::filesystem::create_directories(folder / "outside");
    WriteBytes(folder / "victim", "keep");
    // Both places that would be tried first are occupied by links: the plain name by one to a
    // file, and folder 1 by one to a folder. The first free place is therefore folder 2.
    std::filesystem::create_symlink(folder / "victim", temp + "/tex.png");
    std::filesystem::create_directory_symlink(folder / "outside", temp + "/1");

    OzmString previous;
    // The temporary path is a setting of the whole process. It is saved here and put back right
    // after the extraction, before any ASSERT can leave the test and pass the changed path on to
    // others.
    OzmGetSystemTempPath(previous);
    ASSERT_TRUE(OzmSetSystemTempPath(temp.c_str()));
    // A media folder below a file cannot be made.
    WriteBytes(folder / "blocker", "");
    std::vector<Extracted> got = ExtractAll(scene, (folder / "blocker/media").c_str(), 1);
    OzmSetSystemTempPath(previous.Buffer());

    ASSERT_EQ(got.size(), 1u);
    EXPECT_TRUE(got[0].ok && got[0].written);
    EXPECT_EQ(got[0].path, temp + "/2/tex.png");
    EXPECT_EQ(ReadBytes(got[0].path), "embedded bytes");
    EXPECT_EQ(ReadBytes(folder / "victim"), "keep");
    EXPECT_TRUE(std::filesystem::is_empty(folder / "outside"));
}

TEST(OzmIOMedia, LargeFilesEmbedAsOneValue)
{
    TempFolder folder;
    // The size is one byte more than 1 MiB (1048576 + 1), so the data does not end on a power of
    // two.
    std::string big(1048577, '\0');
    // The pattern repeats every 251 bytes, a prime number, so it never lines up with blocks of a
    // power of two. Blocks that were swapped, repeated or lost would show up in the comparison.
    for (size_t i = 0; i < big.size(); ++i) big[i] = char(i * 131 % 251);
    WriteBytes(folder / "big.bin", big);
    std::string scene = folder / "scene.ozm";
    WriteScene(scene, {{folder / "big.bin", ""}});

    OzmStatus status;
    OzmIO io(OzmIO::BinaryLarge, status);
    io.SetVersion7Mode(true);
    ASSERT_TRUE(io.OpenProject(scene.c_str(), nullptr));
    ASSERT_TRUE(io.BeginFieldRead("Video"));
    EXPECT_EQ(io.GetValueCount(), 2) << "the path and one raw value";
    io.EndFieldRead();
    io.CloseProject();
    std::vector<Extracted> got = ExtractAll(scene, nullptr, 1);
    EXPECT_EQ(ReadBytes(got.at(0).path), big);

    // A missing file leaves the field without a value.
    OzmIO writer(OzmIO::BinaryLarge, status);
    writer.SetVersion7Mode(true);
    ASSERT_TRUE(writer.CreateProjectFile((folder / "other.ozm").c_str(), nullptr));
    writer.BeginFieldWrite("Video");
    EXPECT_FALSE(writer.EmbedFile((folder / "missing").c_str(), nullptr, nullptr));
    EXPECT_FALSE(writer.EmbedFile(folder.Path().c_str(), nullptr, nullptr)) << "a folder";
    writer.EndFieldWrite();
    // Failing to embed is reported only through the return value. The status stays clean, and the
    // scene can be written on without that media.
    EXPECT_FALSE(status.Error());
}

namespace {
// The callbacks are plain functions, so the tests steer them through these globals. As used below,
// an embed answer of 0 makes EmbedFile fail, and 2 makes the codec take the buffer from the
// callback.
int gEmbedAnswer = 0;
// With 2 the callback has dealt with the data and no file is written; with 1 the codec goes on and
// writes the file as usual.
int gExtractAnswer = 0;
std::string gExtracted;
int32_t Embed(void*, OzmObject*, const char*, void** buffer, size_t* size)
{
    // The array is static because the codec reads the buffer after this function has returned. The
    // size leaves out the terminating zero: 12 bytes in the array, 11 of them data.
    static const char bytes[] = "from memory";
    *buffer = const_cast<char*>(bytes);
    *size = sizeof(bytes) - 1;
    return gEmbedAnswer;
}
int32_t Extract(void*, OzmObject*, const char*, const void* data, size_t size)
{
    // The data comes with a length and need not end in a zero, so it is copied by size.
    gExtracted.assign(static_cast<const char*>(data), size);
    return gExtractAnswer;
}
}  // namespace

TEST(OzmIOMedia, CallbackTakesOverBothDirections)
{
    TempFolder folder;
    OzmManager* manager = OzmManager::Create();
    // The callback is created under the manager and released with it at the end of the test, after
    // the codecs that use it are gone.
    OzmEmbeddedFileCallback* callback = OzmEmbeddedFileCallback::Create(manager, "media");
    callback->SetEmbedFunction(Embed, nullptr);
    callback->SetExtractFunction(Extract, nullptr);
    std::string scene = folder / "scene.ozm";

    gEmbedAnswer = 0;
    {
        OzmStatus status;
        OzmIO io(OzmIO::BinaryLarge, status);
        io.SetEmbeddedFileCallback(callback);
        ASSERT_TRUE(io.CreateProjectFile(scene.c_str(), nullptr));
        io.BeginFieldWrite("Video");
        // The buffer is filled in this case too, but the answer of 0 counts, and EmbedFile returns
        // false.
        EXPECT_FALSE(io.EmbedFile("/no/such/file", nullptr, nullptr));
        io.EndFieldWrite();
    }
    gEmbedAnswer = 2;
    // The path does not exist on disk, so WriteScene can embed it only with the bytes from the
    // callback.
    WriteScene(scene, {{"/no/such/file", ""}}, callback);

    gExtractAnswer = 2;
    std::vector<Extracted> got = ExtractAll(scene, (folder / "media").c_str(), 1, callback);
    EXPECT_TRUE(got.at(0).ok && got.at(0).written);
    EXPECT_EQ(gExtracted, "from memory");
    // The extraction counts as written although the codec put nothing on disk, because the
    // callback took the data.
    EXPECT_FALSE(std::filesystem::exists(folder / "media/file"));

    gExtractAnswer = 1;
    got = ExtractAll(scene, (folder / "media").c_str(), 1, callback);
    EXPECT_EQ(ReadBytes(got.at(0).path), "from memory");
    EXPECT_EQ(got.at(0).path, folder / "media/file");
    manager->Destroy();
}

TEST(OzmIOMedia, FoldersBesideTheFile)
{
    TempFolder folder;
    OzmStatus status;
    OzmIO io(OzmIO::BinaryLarge, status);
    ASSERT_TRUE(io.CreateProjectFile((folder / "Scene.ozm").c_str(), nullptr));
    // With false the call only looks and gives an empty text while the folder does not exist. With
    // true it creates the folder and returns its path with a slash at the end.
    EXPECT_EQ(std::string(io.GetMediaFolder(false).Buffer()), "");
    EXPECT_EQ(std::string(io.GetMediaFolder(true).Buffer()), folder / "Scene.ozd/");
    EXPECT_TRUE(std::filesystem::is_directory(folder / "Scene.ozd"));
    // Each part of the dotted name but the last becomes a folder, so one.two.three leads to
    // one/two.
    EXPECT_EQ(std::string(io.GetTemplatesFolder("one.two.three", true).Buffer()),
              folder / "Scene.ozd/templates/one/two");
    // The leading dots give empty parts, which must not turn into steps that leave the templates
    // folder.
    EXPECT_TRUE(Inside(io.GetTemplatesFolder("...x", true).Buffer(), folder / "Scene.ozd/templates"));
    // This is the Adler-32 checksum in hexadecimal. The character codes of Wikipedia add up to
    // 919, and the starting 1 makes 920, or 0398, the lower half.
    EXPECT_STREQ(OzmIO::MediaFolderNameChecksum("Wikipedia").Buffer(), "11E60398");

    OzmString out;
    ASSERT_TRUE(io.UseMediaFolderInProject((folder / "project").c_str(), out));
    // Inside a project the media folder gets a parent named after the checksum of the scene's full
    // path, so scenes of the same name from different folders do not share one. The path is
    // lowered first, so case makes no difference to the checksum, while Scene.ozd keeps its
    // capital.
    std::string expected =
        folder / "project/" +
        std::string(
            OzmIO::MediaFolderNameChecksum(OzmString((folder / "Scene.ozm").c_str()).Lower().Buffer()).Buffer()) +
        "/Scene.ozd/";
    EXPECT_EQ(std::string(out.Buffer()), expected);
    io.CloseProject();
    EXPECT_FALSE(status.Error()) << status.GetErrorString();
}
