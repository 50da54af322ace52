// Importing zip archives: the first readable entry is the content, the
// archive goes to a new private folder, and hostile archives (names that
// climb out, links, bombs, lying sizes, too many entries) write nothing
// outside that folder and fail with a text naming the fault.

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <zlib.h>

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "fileio/importer.h"
#include "fileio/io_settings.h"
#include "objects/manager.h"
#include "objects/status.h"
#include "scenegraph/node.h"
#include "scenegraph/scene.h"
#include "support/temp_folder.h"

namespace {
namespace fs = std::filesystem;

template <class Row>
std::string RowId(const ::testing::TestParamInfo<Row>& row)
{
    return row.param.id;
}

const char* const kBvh =
    "HIERARCHY\nROOT Hips\n{\n  OFFSET 0 0 0\n  CHANNELS 6 Xposition Yposition Zposition Zrotation Xrotation "
    "Yrotation\n  End Site\n  {\n    OFFSET 0 5 0\n  }\n}\nMOTION\nFrames: 2\nFrame Time: 0.0333333\n"
    "0 0 0 0 0 0\n1 2 3 10 20 30\n";

// ---- A zip writer that can lie -------------------------------------------------------------------

struct ZipEntry
{
    std::string name;
    std::string data;
    bool deflate = false;
    // Unix mode of the entry (in the external attributes), 0 for none.
    unsigned mode = 0;
    // What the directory says instead of the truth, when set.
    std::optional<uint64_t> declaredSize = std::nullopt;
    std::optional<uint64_t> declaredPacked = std::nullopt;
    bool badCrc = false;
    // Left out of the archive: only the directory names it.
    bool noData = false;
    // Bytes after the packed data that the entry's packed size takes in
    // (the inflater stops before them).
    size_t padding = 0;
    // The directory record points at the local header of this earlier
    // entry (of a name as long) instead of one of its own.
    int sharesWith = -1;
    // The sizes go in a 64-bit extra field, the local header leaving them
    // to a data descriptor.
    bool wide = false;
};

void Put16(std::string& out, unsigned v)
{
    out += char(v & 0xff);
    out += char((v >> 8) & 0xff);
}

void Put32(std::string& out, uint32_t v)
{
    Put16(out, v & 0xffff);
    Put16(out, v >> 16);
}

void Put64(std::string& out, uint64_t v)
{
    Put32(out, uint32_t(v));
    Put32(out, uint32_t(v >> 32));
}

std::string Deflate(const std::string& data)
{
    z_stream stream{};
    deflateInit2(&stream, 9, Z_DEFLATED, -15, 8, Z_DEFAULT_STRATEGY);
    std::string out(deflateBound(&stream, uLong(data.size())), '\0');
    stream.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(data.data()));
    stream.avail_in = uInt(data.size());
    stream.next_out = reinterpret_cast<Bytef*>(out.data());
    stream.avail_out = uInt(out.size());
    deflate(&stream, Z_FINISH);
    out.resize(stream.total_out);
    deflateEnd(&stream);
    return out;
}

// The archive bytes; more than 65,535 entries get the 64-bit end records.
std::string Zip(const std::vector<ZipEntry>& entries)
{
    std::string out;
    std::string directory;
    std::vector<uint32_t> offsets;
    for (const ZipEntry& e : entries)
    {
        const std::string packed = (e.deflate ? Deflate(e.data) : e.data) + std::string(e.padding, '\0');
        uint32_t crc = uint32_t(crc32(0, reinterpret_cast<const Bytef*>(e.data.data()), uInt(e.data.size())));
        if (e.badCrc) crc ^= 0x5a5a5a5a;
        const uint64_t size = e.declaredSize.value_or(e.data.size());
        const uint64_t packedSize = e.declaredPacked.value_or(packed.size());
        offsets.push_back(e.sharesWith >= 0 ? offsets[size_t(e.sharesWith)] : uint32_t(out.size()));
        std::string wideSizes;
        if (e.wide)
        {
            Put16(wideSizes, 1);
            Put16(wideSizes, 16);
            Put64(wideSizes, size);
            Put64(wideSizes, packedSize);
        }
        auto common = [&](std::string& s, bool local) {
            Put16(s, 20);
            Put16(s, e.wide ? 8 : 0);
            Put16(s, e.deflate ? 8 : 0);
            Put16(s, 0);
            Put16(s, 0x21);
            Put32(s, crc);
            Put32(s, e.wide ? (local ? 0 : 0xffffffffu) : uint32_t(packedSize));
            Put32(s, e.wide ? (local ? 0 : 0xffffffffu) : uint32_t(size));
            Put16(s, unsigned(e.name.size()));
            Put16(s, local ? 0 : unsigned(wideSizes.size()));
        };
        if (e.sharesWith < 0)
        {
            Put32(out, 0x04034b50);
            common(out, true);
            out += e.name;
            if (!e.noData) out += packed;
        }
        Put32(directory, 0x02014b50);
        Put16(directory, (3u << 8) | 20u);
        common(directory, false);
        Put16(directory, 0);
        Put16(directory, 0);
        Put16(directory, 0);
        Put32(directory, uint32_t(e.mode) << 16);
        Put32(directory, offsets.back());
        directory += e.name;
        directory += wideSizes;
    }
    const uint64_t start = out.size();
    out += directory;
    const bool wide = entries.size() > 0xfffe;
    if (wide)
    {
        const uint64_t record = out.size();
        Put32(out, 0x06064b50);
        Put64(out, 44);
        Put16(out, 45);
        Put16(out, 45);
        Put32(out, 0);
        Put32(out, 0);
        Put64(out, entries.size());
        Put64(out, entries.size());
        Put64(out, directory.size());
        Put64(out, start);
        Put32(out, 0x07064b50);
        Put32(out, 0);
        Put64(out, record);
        Put32(out, 1);
    }
    Put32(out, 0x06054b50);
    Put16(out, 0);
    Put16(out, 0);
    Put16(out, wide ? 0xffff : unsigned(entries.size()));
    Put16(out, wide ? 0xffff : unsigned(entries.size()));
    Put32(out, uint32_t(directory.size()));
    Put32(out, uint32_t(start));
    Put16(out, 0);
    return out;
}

// ---- Importing -------------------------------------------------------------------------------------

struct Session
{
    Session() : manager(OzmManager::Create()), scene(OzmScene::Create(manager, "Scene"))
    {
        settings = OzmIOSettings::Create(manager, "settings");
        fs::create_directory(Extraction());
    }
    ~Session() { manager->Destroy(); }
    Session(const Session&) = delete;
    Session& operator=(const Session&) = delete;

    std::string Extraction() const { return folder / "x"; }

    bool Import(const std::string& archive)
    {
        const std::string path = folder / "take.zip";
        WriteBytes(path, archive);
        OzmImporter* importer = OzmImporter::Create(manager, "");
        importer->SetEmbeddingExtractionFolder(Extraction().c_str());
        bool ok = importer->Initialize(path.c_str(), -1, settings);
        if (ok) ok = importer->Import(scene);
        status = importer->GetStatus().GetErrorString();
        code = importer->GetStatus().GetCode();
        importer->Destroy();
        return ok;
    }

    // Every file below the test folder but the archive, relative to the
    // extraction folder ("../" for one outside it).
    std::vector<std::string> Written() const
    {
        std::vector<std::string> files;
        for (const auto& entry : fs::recursive_directory_iterator(folder.Path()))
        {
            if (entry.is_directory() && !entry.is_symlink()) continue;
            const std::string path = entry.path().string();
            if (path == folder / "take.zip") continue;
            files.push_back(fs::relative(entry.path(), Extraction()).string());
        }
        return files;
    }

    // The private folders made in the extraction folder.
    std::vector<std::string> Folders() const
    {
        std::vector<std::string> folders;
        for (const auto& entry : fs::directory_iterator(Extraction())) folders.push_back(entry.path().string());
        return folders;
    }

    TempFolder folder;
    OzmManager* manager;
    OzmScene* scene;
    OzmIOSettings* settings;
    std::string status;
    int code = 0;
};

std::string Active(const Session& s)
{
    return s.scene->ActiveAnimStackName.Get().Buffer();
}

TEST(ZipImport, OneBvhImportsWithTheEntryNameAsTake)
{
    Session s;
    ASSERT_TRUE(s.Import(Zip({{"walk.bvh", kBvh, true}}))) << s.status;
    EXPECT_EQ(Active(s), "walk");
    EXPECT_NE(s.scene->GetRootNode()->FindChild("Hips", true), nullptr);
    // One new folder of our own, open to this user only.
    const std::vector<std::string> folders = s.Folders();
    ASSERT_EQ(folders.size(), 1u);
    struct stat record;
    ASSERT_EQ(stat(folders[0].c_str(), &record), 0);
    EXPECT_EQ(record.st_mode & 0777, 0700u);
}

TEST(ZipImport, TextBeforeTheBvhIsPassedOverAndFoldersAreMade)
{
    Session s;
    // "moves/" and "moves\deep" have no entries of their own.
    ASSERT_TRUE(s.Import(Zip({{"readme.txt", "hello"}, {"moves\\deep/run.bvh", kBvh}}))) << s.status;
    EXPECT_EQ(Active(s), "run");
    ASSERT_EQ(s.Folders().size(), 1u);
    EXPECT_TRUE(fs::is_regular_file(s.Folders()[0] + "/moves/deep/run.bvh"));
    EXPECT_EQ(ReadBytes(s.Folders()[0] + "/readme.txt"), "hello");
}

TEST(ZipImport, ContentIsReadWithTheSettingsGivenToTheZipImport)
{
    Session s;
    s.settings->SetBoolProp("Import|AdvOptGrp|FileFormat|Biovision_BVH|MotionCreateReferenceNode", false);
    ASSERT_TRUE(s.Import(Zip({{"walk.bvh", kBvh}}))) << s.status;
    OzmNode* hips = s.scene->GetRootNode()->FindChild("Hips", true);
    ASSERT_NE(hips, nullptr);
    EXPECT_EQ(hips->GetParent(), s.scene->GetRootNode());
}

TEST(ZipImport, UnreadableContentFailsWithItsReadersStatus)
{
    Session s;
    EXPECT_FALSE(s.Import(Zip({{"broken.bvh", "HIERARCHY\nnonsense\n"}})));
    EXPECT_EQ(s.status.rfind("File is corrupted (or invalid)", 0), 0u) << s.status;
}

TEST(ZipImport, NoReadableEntryFails)
{
    Session s;
    EXPECT_FALSE(s.Import(Zip({{"notes.txt", "x"}, {"inner.zip", Zip({{"walk.bvh", kBvh}})}})));
    EXPECT_EQ(s.status.rfind("Unsupported file content", 0), 0u) << s.status;
}

TEST(ZipImport, TwoImportsOfTheSameArchiveDoNotClash)
{
    Session s;
    const std::string archive = Zip({{"walk.bvh", kBvh}});
    ASSERT_TRUE(s.Import(archive)) << s.status;
    ASSERT_TRUE(s.Import(archive)) << s.status;
    const std::vector<std::string> folders = s.Folders();
    ASSERT_EQ(folders.size(), 2u);
    for (const std::string& folder : folders) EXPECT_EQ(ReadBytes(folder + "/walk.bvh"), kBvh);
}

// ---- Hostile archives ------------------------------------------------------------------------------

struct HostileCase
{
    const char* id;
    std::vector<ZipEntry> (*entries)();
    // Empty: the import succeeds; else the status text holds it.
    const char* failure;
    // Files the import leaves, relative to the private folder.
    std::vector<std::string> files;
};

std::string Name(size_t length, char fill)
{
    return std::string(length, fill);
}

// count entries of name + a two-digit number + ".bin", every one after the
// first pointing at the first one's local header.
std::vector<ZipEntry> SharingOneHeader(const ZipEntry& first, int count)
{
    std::vector<ZipEntry> entries;
    for (int i = 0; i < count; ++i)
    {
        ZipEntry e = first;
        e.name = first.name + char('0' + i / 10) + char('0' + i % 10) + ".bin";
        if (i > 0) e.sharesWith = 0;
        entries.push_back(e);
    }
    return entries;
}

const HostileCase kHostileCases[] = {
    {"DotDotNameKeepsItsBaseName",
     [] {
         return std::vector<ZipEntry>{{"../../walk.bvh", kBvh}};
     },
     "",
     {"walk.bvh"}},
    {"AbsoluteNameKeepsItsBaseName",
     [] {
         return std::vector<ZipEntry>{{"/tmp/ozm-zip-escape/walk.bvh", kBvh}};
     },
     "",
     {"walk.bvh"}},
    {"DriveLetterKeepsItsBaseName",
     [] {
         return std::vector<ZipEntry>{{"C:\\Users\\walk.bvh", kBvh}};
     },
     "",
     {"walk.bvh"}},
    {"FolderOutsideIsDropped",
     [] {
         return std::vector<ZipEntry>{{"../outside/", ""}, {"walk.bvh", kBvh}};
     },
     "",
     {"walk.bvh"}},
    // A link entry pointing out, then a file through it: the link is never
    // made, so the file lands in a real folder of that name.
    {"SymlinkIsSkipped",
     [] {
         return std::vector<ZipEntry>{{"up", "..", false, 0120777}, {"up/walk.bvh", kBvh}};
     },
     "",
     {"up/walk.bvh"}},
    {"DeviceIsSkipped",
     [] {
         return std::vector<ZipEntry>{{"tty", "", false, 0020666}, {"walk.bvh", kBvh}};
     },
     "",
     {"walk.bvh"}},
    // Two entries of one name: the first wins, the second never writes
    // through it.
    {"SecondEntryOfANameIsSkipped",
     [] {
         return std::vector<ZipEntry>{{"walk.bvh", kBvh}, {"walk.bvh", "HIERARCHY\nbad\n"}};
     },
     "",
     {"walk.bvh"}},
    {"LongNameIsReadWhole",
     [] {
         return std::vector<ZipEntry>{{Name(150, 'a') + "/" + Name(150, 'b') + "/walk.bvh", kBvh}};
     },
     "",
     {Name(150, 'a') + "/" + Name(150, 'b') + "/walk.bvh"}},
    {"NameTooLongForTheFolderIsSkipped",
     [] {
         return std::vector<ZipEntry>{{Name(300, 'c') + ".bvh", kBvh}};
     },
     "Unsupported file content",
     {}},
    {"NestedZipIsNeverTheContent",
     [] {
         return std::vector<ZipEntry>{{"inner.zip", Zip({{"a.bvh", kBvh}})}, {"walk.bvh", kBvh}};
     },
     "",
     {"inner.zip", "walk.bvh"}},
    {"TooManyEntries",
     [] {
         std::vector<ZipEntry> entries(70000);
         for (size_t i = 0; i < entries.size(); ++i) entries[i].name = "e" + std::to_string(i);
         return entries;
     },
     "more than 65536 entries",
     {}},
    {"Bomb",
     [] {
         return std::vector<ZipEntry>{{"walk.bvh", kBvh}, {"zeros.bin", std::string(size_t(8) << 20, '\0'), true}};
     },
     "inflates more than 100 times",
     {}},
    // Entries sharing bytes extract them once each: refused however little
    // they hold.
    {"EntriesOverlap",
     [] {
         ZipEntry copy{"swap.bvh", kBvh, true};
         copy.sharesWith = 0;
         return std::vector<ZipEntry>{{"walk.bvh", kBvh, true}, copy};
     },
     "entries overlap",
     {}},
    // Twenty directory entries on one local header of 2 MiB of zeros, its
    // packed size padded to a hundredth of that: each entry alone looks
    // harmless, together they extract 40 MiB from 22 KB.
    {"BombOfOverlappingEntries",
     [] {
         ZipEntry zeros{"z", std::string(size_t(2) << 20, '\0'), true};
         zeros.padding = (size_t(2) << 20) / 100 + 1 - Deflate(zeros.data).size();
         return SharingOneHeader(zeros, 20);
     },
     "Zip archive refused",
     {}},
    // Each entry stays under the ratio's floor; the archive does not.
    {"ManySmallBombs",
     [] {
         std::vector<ZipEntry> entries;
         for (int i = 0; i < 8; ++i)
             entries.push_back({"zeros" + std::to_string(i) + ".bin", std::string(size_t(1) << 20, char(i)), true});
         return entries;
     },
     "inflates more than 100 times",
     {}},
    // Declared sizes whose sum wraps past 2^64 count as the most there is.
    {"DeclaredSizesWrap",
     [] {
         ZipEntry big{"big.bin", "", false};
         big.wide = true;
         big.declaredSize = 0 - uint64_t(std::string(kBvh).size());
         big.declaredPacked = 0;
         return std::vector<ZipEntry>{{"walk.bvh", kBvh}, big};
     },
     "more than 4 GiB",
     {}},
    {"MoreThan4GiBDeclared",
     [] {
         ZipEntry big{"big.bin", "", false};
         big.declaredSize = big.declaredPacked = int64_t(3) << 30;
         big.noData = true;
         ZipEntry second = big;
         second.name = "big2.bin";
         return std::vector<ZipEntry>{big, second};
     },
     "more than 4 GiB",
     {}},
    {"SizeSmallerThanTheData",
     [] {
         ZipEntry e{"walk.bvh", kBvh, true};
         e.declaredSize = 10;
         return std::vector<ZipEntry>{e};
     },
     "Zip entry refused",
     {}},
    {"SizeLargerThanTheData",
     [] {
         ZipEntry e{"walk.bvh", kBvh, true};
         e.declaredSize = int64_t(std::string(kBvh).size()) + 100;
         return std::vector<ZipEntry>{e};
     },
     "fewer bytes than its declared size",
     {}},
    {"CrcMismatch",
     [] {
         ZipEntry e{"walk.bvh", kBvh, true};
         e.badCrc = true;
         return std::vector<ZipEntry>{e};
     },
     "CRC mismatch",
     {}},
};

class ZipHostile : public ::testing::TestWithParam<HostileCase>
{};

TEST_P(ZipHostile, WritesNothingOutsideItsFolder)
{
    const HostileCase& row = GetParam();
    Session s;
    const bool ok = s.Import(Zip(row.entries()));
    const std::string failure = row.failure;
    if (failure.empty())
    {
        ASSERT_TRUE(ok) << s.status;
        EXPECT_EQ(Active(s), "walk");
    }
    else
    {
        ASSERT_FALSE(ok);
        EXPECT_NE(s.status.find(failure), std::string::npos) << s.status;
    }
    // Every file is inside the one private folder.
    std::vector<std::string> expected;
    const std::vector<std::string> folders = s.Folders();
    const std::string prefix = folders.empty() ? std::string() : fs::path(folders[0]).filename().string() + "/";
    for (const std::string& file : row.files) expected.push_back(prefix + file);
    std::vector<std::string> written = s.Written();
    std::sort(written.begin(), written.end());
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(written, expected);
    EXPECT_FALSE(fs::exists("/tmp/ozm-zip-escape"));
}

INSTANTIATE_TEST_SUITE_P(Cases, ZipHostile, ::testing::ValuesIn(kHostileCases), RowId<HostileCase>);

// Enough bytes for several workers: every entry lands whole, the first
// readable one in archive order is the content, and a bad entry anywhere
// fails the whole archive.
std::vector<ZipEntry> Large()
{
    std::vector<ZipEntry> entries;
    uint32_t noise = 12345;
    for (int i = 0; i < 40; ++i)
    {
        std::string data(size_t(512) << 10, char('a' + i % 26));
        data.replace(0, 8, std::to_string(10000000 + i));
        // Bytes that do not pack: the archive stays within the ratio.
        for (size_t k = 8; k < (size_t(16) << 10); ++k) data[k] = char((noise = noise * 1103515245u + 12345u) >> 24);
        entries.push_back({"part" + std::to_string(i) + ".txt", data, true});
    }
    entries.push_back({"take/b.bvh", kBvh, true});
    entries.push_back({"a.bvh", kBvh, true});
    return entries;
}

TEST(ZipImport, LargeArchiveIsExtractedWholeInParallel)
{
    Session s;
    const std::vector<ZipEntry> entries = Large();
    ASSERT_TRUE(s.Import(Zip(entries))) << s.status;
    EXPECT_EQ(Active(s), "b");
    ASSERT_EQ(s.Folders().size(), 1u);
    for (const ZipEntry& entry : entries) EXPECT_EQ(ReadBytes(s.Folders()[0] + "/" + entry.name), entry.data);
}

TEST(ZipImport, BadEntryAmongManyFailsTheArchive)
{
    Session s;
    std::vector<ZipEntry> entries = Large();
    entries[25].badCrc = true;
    EXPECT_FALSE(s.Import(Zip(entries)));
    EXPECT_NE(s.status.find("CRC mismatch"), std::string::npos) << s.status;
    EXPECT_TRUE(s.Folders().empty());
}

// A refused archive is refused with eInvalidFile and leaves no folder.
TEST(ZipImport, RefusedArchiveLeavesNothing)
{
    Session s;
    ZipEntry e{"walk.bvh", kBvh, true};
    e.badCrc = true;
    EXPECT_FALSE(s.Import(Zip({{"first.bvh", kBvh}, e})));
    EXPECT_EQ(s.code, int(OzmStatus::eInvalidFile));
    EXPECT_TRUE(s.Folders().empty());
}

TEST(ZipImport, NotAnArchiveFails)
{
    Session s;
    EXPECT_FALSE(s.Import("PK not really"));
    EXPECT_EQ(s.status.rfind("Error while accessing Zip file content", 0), 0u) << s.status;
    EXPECT_EQ(s.code, int(OzmStatus::eInvalidFile));
}

}  // namespace
