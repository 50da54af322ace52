// Native files as wholes: versions and their gate, sections, the header
// extension and identity, names and project folders on disk.

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "base/disk_file.h"
#include "cpp/fileio/ozm_io_test_util.h"
#include "fileio/native/codec/ozm_io.h"
#include "fileio/writer.h"
#include "objects/manager.h"
#include "support/temp_folder.h"

using namespace ozmio_test;

namespace {
// A writer of a format the registry does not know: not one of the SDK's own.
class PluginWriter : public OzmWriter
{
public:
    // An id past the built-in writers: the writer of a plug-in.
    PluginWriter(OzmManager& manager, OzmStatus& status) : OzmWriter(manager, 64, status) {}
    using OzmWriter::FileCreate;
    // The tests hand this writer to the codec only so that its identity shows up in the header
    // flags, and write through the codec itself. The pure file operations can therefore be stubs
    // that report that nothing was opened or written.
    bool FileCreate(const char*) override { return false; }
    bool FileClose() override { return true; }
    bool IsFileOpen() override { return false; }
    void GetWriteOptions() override {}
    bool Write(OzmDocument*) override { return false; }
    bool PreprocessScene(OzmScene&) override { return true; }
    bool PostprocessScene(OzmScene&) override { return true; }
};

// Managers are released through their own Destroy call, so the smart pointer needs this deleter in
// place of a plain delete. A test that leaves early through an ASSERT still releases its manager
// this way.
struct ManagerDeleter
{
    void operator()(OzmManager* manager) const { manager->Destroy(); }
};
using ManagerPtr = std::unique_ptr<OzmManager, ManagerDeleter>;

// Gives the names of the fields nested in the header extension, in file order. The extension is
// the first record after the 27 bytes of fixed header. Its nested records start behind its own
// value list, at listStart plus length. The width is the size of the offsets in a record header, 4
// or 8 bytes, and must match the type the file was written with, or the walk reads the wrong
// bytes.
std::vector<std::string> ExtensionNames(const std::string& file, int width)
{
    std::vector<Record> extension = WalkBlock(file, 27, width);
    size_t nested = extension.at(0).listStart + size_t(extension.at(0).length);
    std::vector<std::string> names;
    for (const Record& record : WalkBlock(file, nested, width)) names.push_back(record.name);
    return names;
}

// Builds a whole native file in memory: it creates the project, lets the body write fields and
// further sections, closes, and returns the bytes. A body that uses ASSERT leaves only the lambda,
// so the project is still closed and the bytes still come back. A caller's info is changed as
// well, since its file version is overwritten with the version argument.
std::string WriteFile(OzmIO::BinaryType type, int version, const std::function<void(OzmIO&)>& body,
                      OzmIOFileHeaderInfo* info = nullptr, OzmWriter* writer = nullptr)
{
    OzmStatus status;
    MemoryStream stream;
    {
        // The inner scope ends the codec before the status is checked and the bytes are returned,
        // so whatever closing adds to either one is included. Status and stream are declared
        // outside because the codec refers to both while it lives.
        OzmIO io(type, status);
        io.SetVersion7Mode(true);
        OzmIOFileHeaderInfo plain;
        if (!info) info = &plain;
        info->mFileVersion = version;
        EXPECT_TRUE(io.CreateProjectOnStream(&stream, nullptr, writer, true, false, info));
        body(io);
        io.CloseProject();
    }
    EXPECT_FALSE(status.Error()) << status.GetErrorString();
    return stream.data;
}

// Sets the version in the header and in the header extension.
std::string WithVersion(std::string file, int width, uint32_t version)
{
    // The fixed header keeps the version as four bytes at offset 23, right before the extension at
    // 27. Both copies have to change together, because a file whose header and extension disagree
    // is refused without an error text, which would hide the gate a test wants to reach.
    Store(file, 23, version, 4);
    std::vector<Record> extension = WalkBlock(file, 27, width);
    size_t nested = extension.at(0).listStart + size_t(extension.at(0).length);
    // A stored value starts with one byte for its type, so the number itself lies at listStart +
    // 1. The patch keeps the size of the value, and with it every offset in the file.
    for (const Record& record : WalkBlock(file, nested, width))
        if (record.name == "OZMVersion") Store(file, record.listStart + 1, version, 4);
    return file;
}

// Opens a file from bytes and keeps everything the codec depends on alive beside it. The order of
// the members matters: status and stream are built before the codec and destroyed after it. The
// constructor does not assert, so tests look at ok and status themselves and can also check
// refusals.
struct Opened
{
    Opened(const std::string& bytes, OzmIO::BinaryType type, bool version7 = true, OzmIOFileHeaderInfo* info = nullptr)
        : stream(bytes), io(type, status)
    {
        // The mode takes part in the decision to open, so it must be set before the open call.
        // With it off, a 7700 file is refused while a 6100 file still opens.
        io.SetVersion7Mode(version7);
        ok = io.OpenProjectOnStream(&stream, nullptr, nullptr, false, true, info);
    }
    // The stream outlives the codec, which closes it.
    OzmStatus status;
    MemoryStream stream;
    OzmIO io;
    bool ok = false;
};
}  // namespace

TEST(OzmIOVersions, Tables)
{
    for (int version : {2000, 2001, 3000, 3001, 4000, 4001, 4050, 5000, 5800, 6000,
                        6100, 7000, 7099, 7100, 7200, 7300, 7400, 7500, 7600, 7700})
        EXPECT_TRUE(OzmIO::IsSupportedVersion(version)) << version;
    // The gate is a list, not a range: 6200 and 7450 lie between supported versions and are still
    // refused.
    for (int version : {0, 1000, 6200, 7450, 7800, 8000}) EXPECT_FALSE(OzmIO::IsSupportedVersion(version)) << version;

    struct
    {
        // Supported write versions stay as they are. 7000 and 7099 are raised to 7100, and 7800
        // falls back to 7700. So does 6000, which is supported by the table above but not written,
        // and 0.
        int requested, written;
    } writes[] = {{5800, 5800}, {6100, 6100}, {7100, 7100}, {7500, 7500}, {7700, 7700},
                  {7000, 7100}, {7099, 7100}, {7800, 7700}, {6000, 7700}, {0, 7700}};
    for (auto write : writes) EXPECT_EQ(OzmIO::NormalizeWriteVersion(write.requested), write.written);

    EXPECT_EQ(OzmIO::VersionFromName("OZM202000"), 202000);
    EXPECT_EQ(OzmIO::VersionFromName("OZM201600"), 201600);
    // With a _PW part the result has four digits: 60 becomes 6000 and 200508 is cut to 2005. The
    // six-digit names above keep all their digits. The prefix is matched with its case, so the
    // lower-case name gives -1, as do empty and null names.
    EXPECT_EQ(OzmIO::VersionFromName("OZM60_PW60"), 6000);
    EXPECT_EQ(OzmIO::VersionFromName("OZM200508_PW70"), 2005);
    EXPECT_EQ(OzmIO::VersionFromName("ozm201600"), -1);
    EXPECT_EQ(OzmIO::VersionFromName(""), -1);
    EXPECT_EQ(OzmIO::VersionFromName(nullptr), -1);

    int major, minor, revision;
    OzmIO::SplitVersion(7450, major, minor, revision);
    // Folding the three parts into one number checks them together: 7450 splits into 7, 4 and 50,
    // and 70000 + 400 + 50 gives 70450.
    EXPECT_EQ(major * 10000 + minor * 100 + revision, 70450);
}

TEST(OzmIOVersions, SettingsDefaults)
{
    // The status starts out as a failure on purpose, so that the check below proves the
    // constructor cleared it.
    OzmStatus status(OzmStatus::eFailure);
    OzmIO io(OzmIO::BinaryNormal, status);
    EXPECT_FALSE(status.Error());  // the codec starts from a clean status
    EXPECT_FALSE(io.IsVersion7Mode());
    EXPECT_EQ(io.GetCacheSize(), 8);
    EXPECT_FALSE(io.GetCompressArrays());
    EXPECT_EQ(io.GetCompressionMinSize(), 1024);
    EXPECT_EQ(io.GetCompressionLevel(), 3);
    io.SetCompressionLevel(-1);
    EXPECT_EQ(io.GetCompressionLevel(), 3);
    // No project has been created or opened yet; until then the codec reports the newest version
    // it writes.
    EXPECT_EQ(io.GetFileVersion(), 7700);
}

// The open gate: record width, version-7 mode, supported versions.
TEST(OzmIOVersions, OpenGate)
{
    // From 7500 on, records have 64-bit headers, and earlier versions have 32-bit ones. One real
    // file of each width is enough, since the cases below only relabel these bytes with other
    // versions.
    std::string large = WriteFile(OzmIO::BinaryLarge, 7500, [](OzmIO& io) { io.WriteFieldInt("V", 1); });
    std::string normal = WriteFile(OzmIO::BinaryNormal, 7400, [](OzmIO& io) { io.WriteFieldInt("V", 1); });
    struct Case
    {
        const char* label;
        std::string bytes;
        OzmIO::BinaryType type;
        bool version7;
        // Opening passes two gates that fail differently. A width that does not fit the version
        // returns false with a clean status, while an unsupported version also sets a text. The
        // two 7450 cases give the version text with either width, which shows that the width gate
        // lets that number through and the version gate then stops it.
        bool opens;
        const char* text;  // the status text; "" for a quiet failure
    } cases[] = {
        {"7500 with 64-bit headers", large, OzmIO::BinaryLarge, true, true, ""},
        {"7500 with 32-bit headers fails quietly", large, OzmIO::BinaryNormal, true, false, ""},
        {"7400 with 64-bit headers fails quietly", normal, OzmIO::BinaryLarge, true, false, ""},
        {"7450 passes the width gate with 32-bit headers", WithVersion(normal, 4, 7450), OzmIO::BinaryNormal, true,
         false, "OZM file version 7.4.50 is not supported in this product"},
        {"7450 passes the width gate with 64-bit headers", WithVersion(large, 8, 7450), OzmIO::BinaryLarge, true, false,
         "OZM file version 7.4.50 is not supported in this product"},
        {"7700 outside version-7 mode", WithVersion(large, 8, 7700), OzmIO::BinaryLarge, false, false,
         "OZM file version 7.7.0 is not supported in this product"},
        {"8000 even in version-7 mode", WithVersion(large, 8, 8000), OzmIO::BinaryLarge, true, false,
         "OZM file version 8.0.0 is not supported in this product"},
        {"6100 outside version-7 mode", WithVersion(normal, 4, 6100), OzmIO::BinaryNormal, false, true, ""},
    };
    for (const Case& test : cases)
    {
        Opened file(test.bytes, test.type, test.version7);
        EXPECT_EQ(file.ok, test.opens) << test.label;
        EXPECT_STREQ(file.status.GetErrorString(), test.text) << test.label;
    }
    // Header and extension disagreeing: a quiet failure too.
    std::string mismatch = large;
    // Only the header changes, to 7600, while the extension still says 7500. Both numbers are
    // supported and take 64-bit headers, so the disagreement is the one thing left that can stop
    // the open.
    Store(mismatch, 23, 7600, 4);
    Opened file(mismatch, OzmIO::BinaryLarge);
    EXPECT_FALSE(file.ok);
    EXPECT_FALSE(file.status.Error());
}

TEST(OzmIOVersions, CreatingWithTheWrongWidthIsRefused)
{
    OzmStatus status;
    MemoryStream stream;
    OzmIO io(OzmIO::BinaryNormal, status);
    OzmIOFileHeaderInfo info;
    info.mFileVersion = 7700;
    // Version 7700 needs 64-bit headers, but this codec was made with 32-bit ones. Creating
    // reports the conflict as an invalid parameter, unlike opening, where the wrong width fails
    // with a clean status.
    EXPECT_FALSE(io.CreateProjectOnStream(&stream, nullptr, nullptr, true, false, &info));
    EXPECT_EQ(status.GetCode(), OzmStatus::eInvalidParameter);
}

TEST(OzmIOVersions, OldVersionsReopen)
{
    // Files below version 6000 carry their own version in the header.
    std::string file = WriteFile(OzmIO::BinaryNormal, 5800, [](OzmIO& io) { io.WriteFieldInt("V", 3); });
    // Version-7 mode is off here, which a 5800 file does not need.
    Opened opened(file, OzmIO::BinaryNormal, false);
    ASSERT_TRUE(opened.ok) << opened.status.GetErrorString();
    EXPECT_EQ(opened.io.GetFileVersion(), 5800);
    EXPECT_EQ(opened.io.ReadFieldInt("V", 0), 3);
}

// Sections are strictly one at a time, in writing and in reading: the current one must be finished
// before another can begin or be selected. Each section stores its own index under the same field
// name, so the value read back tells which section is really selected. The default of -1 matches
// none of them.
TEST(OzmIOSections, AppendedSectionsReadInFileOrder)
{
    std::string file = WriteFile(OzmIO::BinaryLarge, 7700, [](OzmIO& io) {
        io.WriteFieldInt("Which", 0);
        EXPECT_FALSE(io.BeginSection());  // section 0 is still being written
        io.FinishSection();
        ASSERT_TRUE(io.BeginSection());
        io.WriteFieldInt("Which", 1);
        io.FinishSection();
        ASSERT_TRUE(io.BeginSection());
        // The body leaves the last section open. CloseProject in the helper finishes it, as the
        // last index of 2 below confirms.
        io.WriteFieldInt("Which", 2);
    });
    Opened opened(file, OzmIO::BinaryLarge);
    ASSERT_TRUE(opened.ok) << opened.status.GetErrorString();
    OzmIO& io = opened.io;
    // The number of sections is known right after opening, before any section past the first is
    // selected.
    EXPECT_EQ(io.GetLastSectionIndex(), 2);
    EXPECT_EQ(io.GetCurrentSection(), 0);
    EXPECT_EQ(io.ReadFieldInt("Which", -1), 0);
    EXPECT_FALSE(io.SelectSection(1));  // one is selected
    io.FinishSection();
    ASSERT_TRUE(io.SelectNextSection(0));
    EXPECT_EQ(io.ReadFieldInt("Which", -1), 1);
    EXPECT_EQ(io.GetCurrentSectionVersion(), 7700);
    io.FinishSection();
    // After a finished section the next selection may go to any index and does not have to follow
    // the order of the file.
    ASSERT_TRUE(io.SelectSection(2));
    EXPECT_EQ(io.ReadFieldInt("Which", -1), 2);
    io.FinishSection();
    // Index 3 is one past the last section. The failed selection sets the status but does not
    // spoil the codec, since the main section can still be selected afterwards.
    EXPECT_FALSE(io.SelectSection(3));
    EXPECT_EQ(opened.status.GetCode(), OzmStatus::eFailure);
    // Section 0 again: its block was kept and is read from the start.
    ASSERT_TRUE(io.SelectMainSection());
    EXPECT_EQ(io.ReadFieldInt("Which", -1), 0);
    // Asking for the version of a section that does not exist gives 0.
    EXPECT_EQ(io.GetSectionVersion(7), 0);
}

TEST(OzmIOSections, DamagedLaterSectionIsRefusedAlone)
{
    std::string file = WriteFile(OzmIO::BinaryLarge, 7700, [](OzmIO& io) {
        io.WriteFieldInt("Which", 0);
        io.FinishSection();
        ASSERT_TRUE(io.BeginSection());
        io.WriteFieldInt("Which", 1);
    });
    // Section 1 starts at its footer block less the footer's distance; its
    // identity code follows the null record that closes its top level.
    size_t block = file.size() - 144;
    size_t start = block - size_t(Load(file, block, 4));
    std::vector<Record> top = WalkBlock(file, start, 8);
    // The offset of the damaged byte is counted from the end of the last top-level record, so that
    // record must be the one written last. Otherwise the flip would hit something else.
    ASSERT_EQ(top.back().name, "Which");
    std::string damaged = file;
    // The closing null record of a file with 64-bit headers is 25 bytes long: three numbers of 8
    // bytes and one byte for the name length. Adding 5 lands on the sixth byte of the identity
    // code, where a single bit is flipped.
    damaged.at(size_t(top.back().end) + 25 + 5) ^= 0x10;

    Opened opened(damaged, OzmIO::BinaryLarge);
    // Only section 1 is damaged, so opening and reading section 0 still work. The identity of a
    // later section is checked when that section is selected.
    ASSERT_TRUE(opened.ok) << opened.status.GetErrorString();
    EXPECT_EQ(opened.io.ReadFieldInt("Which", -1), 0);
    opened.io.FinishSection();
    EXPECT_FALSE(opened.io.SelectSection(1));
    EXPECT_EQ(opened.status.GetCode(), OzmStatus::eInvalidFile);
    // The quotes in the message are empty because this project was opened on a stream, without a
    // file name.
    EXPECT_STREQ(opened.status.GetErrorString(), "File is corrupted: ''");
}

TEST(OzmIOHeader, ExtensionRoundTrip)
{
    OzmIOFileHeaderInfo info;
    info.mDefaultRenderResolution.mIsOK = true;
    info.mDefaultRenderResolution.mCameraName = "Producer Perspective";
    info.mDefaultRenderResolution.mResolutionMode = "Fixed";
    info.mDefaultRenderResolution.mResolutionW = 640;
    info.mDefaultRenderResolution.mResolutionH = 480;
    std::string file = WriteFile(
        OzmIO::BinaryLarge, 7700, [](OzmIO&) {}, &info);

    OzmIOFileHeaderInfo read;
    Opened opened(file, OzmIO::BinaryLarge, true, &read);
    ASSERT_TRUE(opened.ok) << opened.status.GetErrorString();
    EXPECT_EQ(read.mFileVersion, 7700);
    EXPECT_TRUE(read.mBinary);
    EXPECT_TRUE(read.mDefaultRenderResolution.mIsOK);
    EXPECT_STREQ(read.mDefaultRenderResolution.mCameraName.Buffer(), "Producer Perspective");
    EXPECT_EQ(read.mDefaultRenderResolution.mResolutionH, 480);
    // The test never sets a time stamp in the info it passes in; the codec adds one while writing.
    // It comes from the clock, so only a lower bound for the year can be checked.
    EXPECT_TRUE(read.mCreationTimeStampPresent);
    EXPECT_GE(read.mCreationTimeStamp.mYear, 2020);
    EXPECT_STREQ(read.mCreator.Buffer(), "OZM SDK/OZM Plugins version 2020.3.7");
    EXPECT_FALSE(read.mIOPlugin);
    // The creator is stored twice: in the header extension without a build number, and as a
    // top-level field of the section with one.
    EXPECT_EQ(opened.io.ReadFieldString("Creator"), std::string("OZM SDK/OZM Plugins version 2020.3.7 build=0"));
    // Without a writer there are no other flags.
    EXPECT_EQ(ExtensionNames(file, 8),
              (std::vector<std::string>{"OZMHeaderVersion", "OZMVersion", "EncryptionType", "CurrentCameraResolution",
                                        "CreationTimeStamp", "Creator"}));
}

TEST(OzmIOHeader, OtherFlagsOfAPluginWriter)
{
    ManagerPtr manager(OzmManager::Create());
    OzmStatus writerStatus;
    PluginWriter writer(*manager, writerStatus);
    // The flag for foreign writers depends on the writer not counting as genuine. If this fails,
    // the expected flags below would be wrong for another reason.
    ASSERT_FALSE(writer.IsGenuine());
    struct
    {
        int version;
        // The time-code definition is written at 7700 but not at 7500, while the plug-in flag is
        // written at both.
        std::vector<std::string> flags;
    } cases[] = {{7700, {"TCDefinition", "FlagIOPlugin"}}, {7500, {"FlagIOPlugin"}}};
    for (const auto& test : cases)
    {
        std::string file = WriteFile(
            OzmIO::BinaryLarge, test.version, [](OzmIO&) {}, nullptr, &writer);
        EXPECT_EQ(ExtensionNames(file, 8).back(), "OtherFlags");
        std::vector<Record> extension = WalkBlock(file, 27, 8);
        size_t nested = extension.at(0).listStart + size_t(extension.at(0).length);
        // OtherFlags is the last field of the extension and has records of its own. They are
        // reached the same way as the level above, by stepping over the value list of the parent.
        Record flags = WalkBlock(file, nested, 8).back();
        std::vector<std::string> names;
        for (const Record& record : WalkBlock(file, flags.listStart + size_t(flags.length), 8))
            names.push_back(record.name);
        EXPECT_EQ(names, test.flags) << test.version;

        OzmIOFileHeaderInfo read;
        Opened opened(file, OzmIO::BinaryLarge, true, &read);
        ASSERT_TRUE(opened.ok) << opened.status.GetErrorString();
        EXPECT_TRUE(read.mIOPlugin);
    }
}

TEST(OzmIOHeader, CreationTimeTexts)
{
    OzmLocalTime time;
    time.mYear = 2024;
    // Out-of-range parts are forced into range instead of being refused: month 0 becomes 01, hour
    // -7 loses its sign and becomes 07, minute 75 becomes 59, and 1234 milliseconds become 999.
    time.mMonth = 0;
    time.mDay = 5;
    time.mHour = -7;
    time.mMinute = 75;
    time.mSecond = 9;
    time.mMillisecond = 1234;
    EXPECT_STREQ(OzmIO::FormatCreationTime(time).Buffer(), "2024-01-05 07:59:09:999");
    // The compact form mixes the order of the parts: second 09, month 01, hour 07, day 05, two
    // digits of the milliseconds 99, year 2024, minute 59. Together they make 16 characters.
    EXPECT_STREQ(OzmIO::FormatCompactTimeStamp(time).Buffer(), "0901070599202459");
    // INT_MIN has no positive counterpart in an int, so it is the hardest year to bring into
    // range. The text must keep its fixed length even then.
    time.mYear = INT_MIN;
    EXPECT_EQ(OzmIO::FormatCompactTimeStamp(time).GetLen(), 16u);

    OzmLocalTime parsed;
    ASSERT_TRUE(OzmIO::ParseCreationTime("2024-01-05 07:59:09:999", parsed));
    EXPECT_EQ(parsed.mMonth, 1);
    EXPECT_EQ(parsed.mMillisecond, 999);
    // A text that stops after the month is refused; the missing parts are not filled in.
    EXPECT_FALSE(OzmIO::ParseCreationTime("2024-01", parsed));

    unsigned char code[16], identity[16];
    OzmIO::ComputeIdentityCode(parsed, code);
    // Any other time fails the check against this code.
    std::memset(identity, 0, 16);
    EXPECT_FALSE(OzmIO::CheckIdentityCode(parsed, code, identity));
}

TEST(OzmIOHeader, IdentityOfEachSection)
{
    std::string file = WriteFile(OzmIO::BinaryLarge, 7700, [](OzmIO& io) { io.WriteFieldInt("V", 1); });
    std::vector<Record> top = WalkBlock(file, SectionStart(file, 8), 8);
    ASSERT_GE(top.size(), 3u);
    EXPECT_EQ(top[0].name, "FileId");
    EXPECT_EQ(top[1].name, "CreationTime");
    EXPECT_EQ(top[2].name, "Creator");

    // Without identity fields the only section, footer present, is refused.
    std::string stripped = file;
    // The name FileId takes 6 bytes and the record header 25, so 31 zero bytes wipe both. A header
    // of zeros alone would close the top level, so the next statement restores the end offset. The
    // walk then steps over an empty, unnamed record to CreationTime.
    stripped.replace(top[0].start, 6 + 25, std::string(6 + 25, '\0'));
    Store(stripped, top[0].start, top[1].start, 8);  // an unnamed record in FileId's place
    Opened opened(stripped, OzmIO::BinaryLarge);
    // The identity is checked for section 0 while opening. With no other section in the file, the
    // whole open fails.
    EXPECT_FALSE(opened.ok);
    EXPECT_EQ(opened.status.GetCode(), OzmStatus::eInvalidFile);
}

TEST(OzmIOFiles, CreateNamesAndReopen)
{
    TempFolder folder;
    struct
    {
        // The extension .ozm is added unless the name already ends in it, in any case, or in .tmp.
        // Another extension is kept and extended, so a.txt becomes a.txt.ozm.
        const char* given;
        const char* written;
    } cases[] = {{"a.txt", "a.txt.ozm"}, {"b.OZM", "b.OZM"}, {"c.Tmp", "c.Tmp"}, {"d", "d.ozm"}};
    for (auto test : cases)
    {
        OzmStatus status;
        OzmIO io(OzmIO::BinaryLarge, status);
        io.SetVersion7Mode(true);
        std::string given = folder / test.given;
        ASSERT_TRUE(io.CreateProjectFile(given.c_str(), nullptr)) << status.GetErrorString();
        // The codec reports the name as it was given, without the folder and without the extension
        // that was added on disk.
        EXPECT_STREQ(io.GetFileName(), test.given);
        io.WriteFieldString("Name", test.given);
        io.CloseProject();
        ASSERT_TRUE(std::filesystem::exists(folder / test.written)) << test.written;

        // The same codec object opens the file it has just written; CloseProject makes it ready
        // for another project.
        ASSERT_TRUE(io.OpenProject((folder / test.written).c_str(), nullptr)) << status.GetErrorString();
        EXPECT_STREQ(io.ReadFieldString("Name"), test.given);
        io.CloseProject();
    }
    OzmStatus status;
    OzmIO io(OzmIO::BinaryLarge, status);
    EXPECT_FALSE(io.OpenProject((folder / "missing.ozm").c_str(), nullptr));
    EXPECT_EQ(std::string(status.GetErrorString()), "Unable to open file '" + (folder / "missing.ozm") + "'");
}

TEST(OzmIOFiles, ProjectFolderIsReadInPlaceOfTheFile)
{
    TempFolder folder;
    OzmStatus status;
    OzmIO io(OzmIO::BinaryLarge, status);
    io.SetVersion7Mode(true);
    std::filesystem::create_directory(folder / "scene.ozc");
    ASSERT_TRUE(io.CreateProjectFile((folder / "scene.ozc/Project.bin").c_str(), nullptr));
    io.WriteFieldInt("FromProject", 1);
    io.CloseProject();
    ASSERT_TRUE(std::filesystem::exists(folder / "scene.ozc/Project.bin.ozm"));
    // The codec adds .ozm to a name ending in .bin, so the file must be renamed to the name that
    // is looked for inside a project folder.
    std::filesystem::rename(folder / "scene.ozc/Project.bin.ozm", folder / "scene.ozc/Project.bin");

    // No scene.ozm exists at this point. The open succeeds because scene.ozc beside it holds a
    // Project.bin, which is read instead, and the reported file name is then Project.
    ASSERT_TRUE(io.OpenProject((folder / "scene.ozm").c_str(), nullptr)) << status.GetErrorString();
    EXPECT_STREQ(io.GetFileName(), "Project");
    EXPECT_EQ(io.ReadFieldInt("FromProject", 0), 1);
    io.CloseProject();

    // Creating scene.ozm removes the stale project folder of that file, and
    // leaves a folder of another name alone.
    std::filesystem::create_directory(folder / "keep.ozc");
    WriteBytes(folder / "keep.ozc/Project.bin", "x");
    ASSERT_TRUE(io.CreateProjectFile((folder / "scene.ozm").c_str(), nullptr));
    io.CloseProject();
    EXPECT_FALSE(std::filesystem::exists(folder / "scene.ozc"));
    EXPECT_TRUE(std::filesystem::exists(folder / "keep.ozc/Project.bin"));
}

TEST(OzmIOFiles, OpenOnCallersFileAndAuxiliary)
{
    TempFolder folder;
    std::string path = folder / "x.ozm";
    {
        OzmStatus status;
        OzmIO io(OzmIO::BinaryLarge, status);
        io.SetVersion7Mode(true);
        ASSERT_TRUE(io.CreateProjectFile(path.c_str(), nullptr));
        // CloseProject is not called here; the destructor of the codec has to finish the file, and
        // the opens below prove that it did.
        io.WriteFieldInt("V", 4);
    }
    OzmStatus status;
    OzmIO io(OzmIO::BinaryLarge, status);
    io.SetVersion7Mode(true);
    OzmDiskFile file;
    ASSERT_TRUE(file.Open(path.c_str(), 1));
    // The caller opens the disk file and keeps the object; the codec only reads through it until
    // the project is closed.
    ASSERT_TRUE(io.OpenProjectOnFile(&file, nullptr)) << status.GetErrorString();
    EXPECT_EQ(io.ReadFieldInt("V", 0), 4);
    io.CloseProject();

    ASSERT_TRUE(io.OpenAuxiliaryFile(path.c_str(), nullptr)) << status.GetErrorString();
    EXPECT_EQ(io.ReadFieldInt("V", 0), 4);
    io.CloseProject();

    // An auxiliary file that is neither form is taken as version 1000, not
    // reported as corrupted.
    WriteBytes(folder / "junk.tak", std::string(64, 'j'));
    OzmIO normal(OzmIO::BinaryNormal, status);
    EXPECT_FALSE(normal.OpenAuxiliaryFile((folder / "junk.tak").c_str(), nullptr));
    // Version 1000 splits into 1, 0 and 0. It is not in the supported list, so the version gate
    // gives its usual text.
    EXPECT_STREQ(status.GetErrorString(), "OZM file version 1.0.0 is not supported in this product");
}

// What the reader takes from the header extension follows its header
// version: 1001 adds the camera resolution, 1002 the creation time and
// creator, 1003 the flags, 1004 the time-code definition.
TEST(OzmIOHeader, HeaderVersionDecidesWhatIsRead)
{
    ManagerPtr manager(OzmManager::Create());
    OzmStatus writerStatus;
    PluginWriter writer(*manager, writerStatus);
    OzmIOFileHeaderInfo info;
    // The resolution, the writer and the 7700 version together make the file hold every field the
    // cases below ask about.
    info.mDefaultRenderResolution.mIsOK = true;
    info.mDefaultRenderResolution.mResolutionMode = "Fixed";
    std::string file = WriteFile(
        OzmIO::BinaryLarge, 7700, [](OzmIO&) {}, &info, &writer);

    // The extension's fields, and the stored time-code definition set to
    // the value the process does not use.
    std::vector<Record> extension = WalkBlock(file, 27, 8);
    std::vector<Record> fields = WalkBlock(file, extension.at(0).listStart + size_t(extension.at(0).length), 8);
    // The stored definition must differ from the one of the process. If they were equal, reading
    // it and ignoring it would look the same.
    int otherDefinition = OzmGetTimeCodeDefinition() == 127 ? 0 : 127;
    Record flags = fields.back();
    for (const Record& record : WalkBlock(file, flags.listStart + size_t(flags.length), 8))
        if (record.name == "TCDefinition") Store(file, record.listStart + 1, uint32_t(otherDefinition), 4);

    struct
    {
        int headerVersion;
        bool resolution, stamp, flags, definition;
    } cases[] = {{1000, false, false, false, false},
                 {1001, true, false, false, false},
                 {1002, true, true, false, false},
                 {1003, true, true, true, false},
                 {1004, true, true, true, true}};
    for (const auto& test : cases)
    {
        std::string bytes = file;
        // The first field of the extension is its header version. Only this number changes, and
        // all later fields stay in the file, so a missing value in the result means that the
        // reader did not take it.
        Store(bytes, fields.at(0).listStart + 1, uint32_t(test.headerVersion), 4);
        OzmIOFileHeaderInfo read;
        Opened opened(bytes, OzmIO::BinaryLarge, true, &read);
        ASSERT_TRUE(opened.ok) << opened.status.GetErrorString();
        EXPECT_EQ(read.mDefaultRenderResolution.mIsOK, test.resolution) << test.headerVersion;
        EXPECT_EQ(read.mCreationTimeStampPresent, test.stamp) << test.headerVersion;
        EXPECT_EQ(read.mCreator.IsEmpty(), !test.stamp) << test.headerVersion;
        EXPECT_EQ(read.mIOPlugin, test.flags) << test.headerVersion;
        // Below 1004 the stored definition is ignored although it is present, so the codec must
        // not report it.
        EXPECT_EQ(opened.io.GetTimeCodeDefinition() == otherDefinition, test.definition) << test.headerVersion;
    }
}
