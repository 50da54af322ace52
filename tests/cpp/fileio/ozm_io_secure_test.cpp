// Encrypted native files, the password field, saves that replace the target
// only when whole, and sections appended to a file opened for reading and
// writing.

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <string>
#include <vector>

#include "base/alloc.h"
#include "base/disk_file.h"
#include "base/memory_file.h"
#include "cpp/fileio/ozm_io_test_util.h"
#include "fileio/native/codec/ozm_io.h"
#include "support/temp_folder.h"

using namespace ozmio_test;

namespace {
// Writes OzmIO projects to a path, a MemoryStream or a caller's file object, then reopens them and
// checks the content, the password answers and the files left in the folder. WriteBody and
// CheckBody are a pair: they name the same fields in the same order, so a change to one needs the
// same change in the other. Writer and reader usually share one OzmStatus, so an error left by the
// writer would still be there when the reader's result is judged. The writer is closed, by
// CloseProject or by leaving its scope, before its output is opened as a project.
const char kMarkerText[] = "PlainMarkerTextForTheBody";

// A body that exercises patched record headers, nested blocks and a
// compressed array across many cipher blocks.
void WriteBody(OzmIO& io)
{
    // The 5000 doubles make 40000 bytes, well over the 1024 from which the codec compresses, so
    // with this switch on the array goes out compressed.
    io.SetCompressArrays(true);
    io.WriteFieldString("Marker", kMarkerText);
    io.BeginFieldWrite("Outer");
    // The value must come before the block, because a record holds its value list ahead of its
    // nested block.
    io.WriteValueInt(7);
    io.BeginBlockWrite();
    std::vector<double> values(5000);
    for (size_t i = 0; i < values.size(); ++i) values[i] = double(i) * 0.5;
    io.BeginFieldWrite("Values");
    io.WriteArrayDouble(int(values.size()), values.data());
    io.EndFieldWrite();
    io.WriteFieldInt("Inner", 42);
    io.EndBlockWrite();
    io.EndFieldWrite();
}

// Reads in the writer's order and leaves each level it entered. The ASSERT_ macros return from
// this function only, so after a fatal failure here the calling test still runs its next lines.
void CheckBody(OzmIO& io)
{
    EXPECT_STREQ(io.ReadFieldString("Marker"), kMarkerText);
    ASSERT_TRUE(io.BeginFieldRead("Outer"));
    EXPECT_EQ(io.ReadValueInt(), 7);
    ASSERT_TRUE(io.BeginBlockRead());
    ASSERT_TRUE(io.BeginFieldRead("Values"));
    int count = 0;
    // The count comes back through the argument. It is asserted before values[4999] is read, so a
    // shorter array ends the check instead of being read past its end.
    const double* values = io.ReadArrayDouble(count);
    ASSERT_EQ(count, 5000);
    // Multiples of 0.5 of this size are exact in a double (4999 * 0.5 is 2499.5), so plain
    // equality is enough.
    EXPECT_EQ(values[4999], 4999 * 0.5);
    io.EndFieldRead();
    // The fallback 0 differs from the 42 written, so a missing field fails here as well.
    EXPECT_EQ(io.ReadFieldInt("Inner", 0), 42);
    io.EndBlockRead();
    io.EndFieldRead();
}

bool Contains(const std::string& haystack, const std::string& needle)
{
    return haystack.find(needle) != std::string::npos;
}

// Gives bare entry names, folders included. The iterator promises no order, so callers compare the
// number of entries or a list with a single name.
std::vector<std::string> FolderEntries(const std::string& folder)
{
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(folder)) names.push_back(entry.path().filename());
    return names;
}

// One form of encrypted project. The name becomes part of the test's name, so it must be unique
// and hold only letters, digits or underscores; onStream chooses between the MemoryStream and the
// path.
struct EncryptedCase
{
    const char* name;
    OzmIO::BinaryType type;
    int version;
    bool onStream;
};
}  // namespace

class OzmIOEncrypted : public ::testing::TestWithParam<EncryptedCase>
{};

TEST_P(OzmIOEncrypted, WrittenAndReadBack)
{
    const EncryptedCase& test = GetParam();
    TempFolder folder;
    std::string path = folder / "secret.ozm";
    MemoryStream stream;
    OzmStatus status;
    {
        OzmIO io(test.type, status);
        // WriteBody writes an array, and the codec refuses arrays outside version-7 mode.
        io.SetVersion7Mode(true);
        OzmIOFileHeaderInfo info;
        info.mFileVersion = test.version;
        // The two true arguments ask for the binary form and for encryption.
        bool created = test.onStream ? io.CreateProjectOnStream(&stream, nullptr, nullptr, true, true, &info)
                                     : io.CreateProjectFile(path.c_str(), nullptr, true, true, &info);
        ASSERT_TRUE(created) << status.GetErrorString();
        EXPECT_TRUE(io.IsEncrypted());
        WriteBody(io);
        // Section 0 has to be finished before section 1 can begin.
        io.FinishSection();
        ASSERT_TRUE(io.BeginSection());
        io.WriteFieldInt("Second", 2);
        io.CloseProject();
    }
    ASSERT_FALSE(status.Error()) << status.GetErrorString();
    // The path is read only after the close, because the target file does not get its new content
    // before then.
    std::string bytes = test.onStream ? stream.data : ReadBytes(path);
    EXPECT_FALSE(Contains(bytes, kMarkerText)) << "the body is enciphered";
    EXPECT_TRUE(Contains(bytes, "EncryptionType")) << "the header extension stays plain";

    OzmIO io(test.type, status);
    io.SetVersion7Mode(true);
    OzmIOFileHeaderInfo info;
    MemoryStream readStream(bytes);
    // False leaves out the CRC check. The true after it makes section 0 readable at once, which is
    // why CheckBody runs without a SelectSection.
    bool opened = test.onStream ? io.OpenProjectOnStream(&readStream, nullptr, nullptr, false, true, &info)
                                : io.OpenProject(path.c_str(), nullptr, false, true, &info);
    ASSERT_TRUE(opened) << status.GetErrorString();
    EXPECT_TRUE(io.IsEncrypted());
    EXPECT_EQ(info.mFileVersion, test.version);
    CheckBody(io);
    // The index counts from 0: the body is section 0 and the one holding "Second" is section 1.
    ASSERT_EQ(io.GetLastSectionIndex(), 1);
    io.FinishSection();
    ASSERT_TRUE(io.SelectSection(1)) << status.GetErrorString();
    EXPECT_EQ(io.ReadFieldInt("Second", 0), 2);
    io.CloseProject();
}

INSTANTIATE_TEST_SUITE_P(Forms, OzmIOEncrypted,
                         ::testing::Values(EncryptedCase{"LargeOnDisk", OzmIO::BinaryLarge, 7700, false},
                                           EncryptedCase{"LargeOnStream", OzmIO::BinaryLarge, 7500, true},
                                           EncryptedCase{"NormalOnDisk", OzmIO::BinaryNormal, 7300, false}),
                         [](const auto& p) { return std::string(p.param.name); });

// Checks two ways an open must fail, both on the same encrypted stream: a cut key block and a CRC
// check that was asked for.
TEST(OzmIOEncryptedFile, DamageAndCrcAreReported)
{
    OzmStatus status;
    MemoryStream stream;
    {
        OzmIO io(OzmIO::BinaryLarge, status);
        io.SetVersion7Mode(true);
        ASSERT_TRUE(io.CreateProjectOnStream(&stream, nullptr, nullptr, true, true));
        WriteBody(io);
    }
    // A file cut inside its key block.
    size_t keyBlock = stream.data.find("EncryptionType");
    // Without this stop a missing name would go unnoticed: npos + 200 wraps round to 199, and the
    // cut below would simply take the first 199 bytes.
    ASSERT_NE(keyBlock, std::string::npos);
    {
        MemoryStream cut(stream.data.substr(0, keyBlock + 200));
        OzmIO io(OzmIO::BinaryLarge, status);
        io.SetVersion7Mode(true);
        EXPECT_FALSE(io.OpenProjectOnStream(&cut, nullptr, nullptr));
        EXPECT_TRUE(status.Error());
    }
    // Asked for, the CRC check refuses a file that carries none.
    status.Clear();
    MemoryStream whole(stream.data);
    OzmIO io(OzmIO::BinaryLarge, status);
    io.SetVersion7Mode(true);
    // The last argument asks for the CRC check. The status was cleared first, so the message
    // compared below comes from this open and not from the cut file.
    EXPECT_FALSE(io.OpenProjectOnStream(&whole, nullptr, nullptr, true));
    EXPECT_STREQ(status.GetErrorString(), "CRC check failed");
}

// Passwords whose scramble holds a zero byte (the first character equals
// the mask) or "::" must survive whole: a cut text would let a prefix pass.
TEST(OzmIOPassword, StoredScrambledAndCheckedWhole)
{
    // Built by hand so that the first character is exactly 0x5C. It is used as a C string, so it
    // needs its own closing 0.
    char zeroFirst[] = {char(0x5C), 'a', 'b', 'c', 0};
    // The empty text and the single "x" are the shortest cases. "a::b::c" matters because string
    // values are split at their first "::" when stored.
    const char* passwords[] = {"open sesame", zeroFirst, "", "a::b::c", "x"};
    for (const char* password : passwords)
    {
        SCOPED_TRACE(password);
        OzmStatus status;
        MemoryStream stream;
        {
            OzmIO io(OzmIO::BinaryLarge, status);
            io.SetVersion7Mode(true);
            ASSERT_TRUE(io.CreateProjectOnStream(&stream, nullptr, nullptr));
            io.WriteFieldInt("Before", 1);
            ASSERT_TRUE(io.SetPassword(password));
            EXPECT_TRUE(io.IsPasswordProtected());
            // A refused second call leaves the first password and the status as they were: "After"
            // is still written and the status is checked to be free of errors below.
            EXPECT_FALSE(io.SetPassword("again")) << "once per section";
            io.WriteFieldInt("After", 2);
        }
        ASSERT_FALSE(status.Error()) << status.GetErrorString();
        // Texts of one or two characters could turn up in a binary file by chance, and an empty
        // text is found in any string, so the search would prove nothing for them.
        if (std::strlen(password) > 2)
        {
            EXPECT_FALSE(Contains(stream.data, password)) << "never stored in plain";
        }

        OzmIO io(OzmIO::BinaryLarge, status);
        io.SetVersion7Mode(true);
        ASSERT_TRUE(io.OpenProjectOnStream(&stream, nullptr, nullptr)) << status.GetErrorString();
        EXPECT_TRUE(io.IsPasswordProtected());
        std::string text(password);
        // For "open sesame" the attempts are "open sesame!", "nope", "open sesam" and "o". For "x"
        // they are "x!", "nope" and the empty text, and for the empty password just "!" and
        // "nope".
        std::vector<std::string> wrong = {text + "!", "nope"};
        if (!text.empty()) wrong.push_back(text.substr(0, text.size() - 1));
        if (text.size() > 1) wrong.push_back(text.substr(0, 1));
        for (const std::string& attempt : wrong)
        {
            // Keeps the loop right if a password equal to one of the fixed attempts, such as
            // "nope", joins the table.
            if (attempt == text) continue;
            EXPECT_FALSE(io.CheckPassword(attempt.c_str())) << attempt;
        }
        // A null attempt is refused even when the stored password is the empty text.
        EXPECT_FALSE(io.CheckPassword(nullptr));
        EXPECT_TRUE(io.IsPasswordProtected());
        // An empty text would be found in every message, so a character that no message should
        // hold stands in for it.
        EXPECT_FALSE(Contains(status.GetErrorString(), text.empty() ? "\x01" : text)) << "never in a message";
        EXPECT_TRUE(io.CheckPassword(password));
        EXPECT_FALSE(io.IsPasswordProtected()) << "a passed check clears the mark";
        EXPECT_EQ(io.ReadFieldInt("After", 0), 2);
        io.CloseProject();
    }
}

// Each refused SetPassword returns false without setting the status, so the writer stays usable
// and the project still closes without an error.
TEST(OzmIOPassword, RefusedWhereItCannotBeWritten)
{
    OzmStatus status;
    MemoryStream stream;
    OzmIO io(OzmIO::BinaryLarge, status);
    io.SetVersion7Mode(true);
    EXPECT_FALSE(io.SetPassword("p")) << "no file";
    ASSERT_TRUE(io.CreateProjectOnStream(&stream, nullptr, nullptr));
    EXPECT_FALSE(io.SetPassword(nullptr));
    io.BeginFieldWrite("Block");
    EXPECT_FALSE(io.SetPassword("p")) << "a field is open";
    io.BeginBlockWrite();
    EXPECT_FALSE(io.SetPassword("p")) << "inside a block";
    io.EndBlockWrite();
    io.EndFieldWrite();
    io.CloseProject();
    EXPECT_FALSE(status.Error()) << status.GetErrorString();

    // A file without password takes any text.
    OzmIO reader(OzmIO::BinaryLarge, status);
    reader.SetVersion7Mode(true);
    ASSERT_TRUE(reader.OpenProjectOnStream(&stream, nullptr, nullptr));
    EXPECT_FALSE(reader.IsPasswordProtected());
    // With no password stored the check has nothing to compare and passes.
    EXPECT_TRUE(reader.CheckPassword("anything"));
    EXPECT_FALSE(reader.SetPassword("p")) << "read mode";
}

TEST(OzmIOPassword, EncryptedAndProtectedTogether)
{
    TempFolder folder;
    std::string path = folder / "both.ozm";
    OzmStatus status;
    {
        OzmIO io(OzmIO::BinaryLarge, status);
        io.SetVersion7Mode(true);
        ASSERT_TRUE(io.CreateProjectFile(path.c_str(), nullptr, true, true));
        ASSERT_TRUE(io.SetPassword("p4ss"));
        io.WriteFieldInt("V", 5);
    }
    OzmIO io(OzmIO::BinaryLarge, status);
    io.SetVersion7Mode(true);
    ASSERT_TRUE(io.OpenProject(path.c_str(), nullptr)) << status.GetErrorString();
    // Differs from the password in the case of one letter, so the comparison must be
    // case-sensitive. The failed try does not block the right one after it.
    EXPECT_FALSE(io.CheckPassword("p4sS"));
    EXPECT_TRUE(io.CheckPassword("p4ss"));
    EXPECT_EQ(io.ReadFieldInt("V", 0), 5);
}

// A save goes to a fresh file beside the target and replaces it only when
// whole: a failed one leaves the previous file and no stray file behind.
TEST(OzmIOSave, ReplacesTheTargetOnlyWhenWhole)
{
    TempFolder folder;
    std::string path = folder / "scene.ozm";
    WriteBytes(path, "previous content");
    // Gives the old file a known mode, read and write for the owner and read for the group, to
    // compare with after the commit.
    ASSERT_EQ(chmod(path.c_str(), 0640), 0);

    for (bool encrypted : {false, true})
    {
        SCOPED_TRACE(encrypted ? "encrypted" : "plain");
        OzmStatus status;
        OzmIO io(OzmIO::BinaryLarge, status);
        io.SetVersion7Mode(true);
        ASSERT_TRUE(io.CreateProjectFile(path.c_str(), nullptr, true, encrypted));
        // The second entry shows that the new file is made in the target's own folder.
        EXPECT_EQ(FolderEntries(folder.Path()).size(), 2u) << "the target and the file being written";
        io.WriteFieldInt("Partial", 1);
        io.WriteValueInt(3);  // no field open: the save fails
        EXPECT_TRUE(status.Error());
        // Closing after an error drops the unfinished file. The target stays as it was, so the
        // second pass starts from the same state as the first.
        io.CloseProject();
        EXPECT_EQ(ReadBytes(path), "previous content");
        EXPECT_EQ(FolderEntries(folder.Path()), std::vector<std::string>{"scene.ozm"});
    }

    OzmStatus status;
    {
        OzmIO io(OzmIO::BinaryLarge, status);
        io.SetVersion7Mode(true);
        ASSERT_TRUE(io.CreateProjectFile(path.c_str(), nullptr));
        io.WriteFieldInt("Whole", 1);
        EXPECT_EQ(ReadBytes(path), "previous content") << "untouched until the close";
    }  // the destructor closes and commits
    EXPECT_EQ(FolderEntries(folder.Path()), std::vector<std::string>{"scene.ozm"});
    struct stat record;
    ASSERT_EQ(stat(path.c_str(), &record), 0);
    // st_mode also holds the file type; the mask 0777 keeps the permission bits alone.
    EXPECT_EQ(record.st_mode & 0777, 0640u) << "the replaced file's permissions are kept";
    OzmIO io(OzmIO::BinaryLarge, status);
    io.SetVersion7Mode(true);
    ASSERT_TRUE(io.OpenProject(path.c_str(), nullptr)) << status.GetErrorString();
    EXPECT_EQ(io.ReadFieldInt("Whole", 0), 1);
    io.CloseProject();

    // A target that is a folder, or in a missing folder, cannot be created.
    std::filesystem::create_directory(folder / "dir.ozm");
    EXPECT_FALSE(io.CreateProjectFile((folder / "dir.ozm").c_str(), nullptr));
    // The message joins the path with the system's text for the error.
    EXPECT_EQ(std::string(status.GetErrorString()),
              "Unable to create file '" + (folder / "dir.ozm") + "': Is a directory");
    EXPECT_FALSE(io.CreateProjectFile((folder / "missing/x.ozm").c_str(), nullptr));
    // The two entries are scene.ozm and dir.ozm: neither refused call left a file, and the missing
    // folder was not made.
    EXPECT_EQ(FolderEntries(folder.Path()).size(), 2u);
}

// A file the caller opened "w+" is read and written in place: a new section
// is appended after the last, or replaces the last one.
TEST(OzmIOSections, ReadAndWriteModeAppendsAndReplaces)
{
    TempFolder folder;
    std::string path = folder / "grow.ozm";
    OzmStatus status;
    std::string original;
    {
        MemoryStream stream;
        OzmIO io(OzmIO::BinaryLarge, status);
        io.SetVersion7Mode(true);
        ASSERT_TRUE(io.CreateProjectOnStream(&stream, nullptr, nullptr));
        io.WriteFieldInt("Main", 1);
        io.CloseProject();
        original = stream.data;
    }
    auto appendSection = [&](const char* field, int value, bool replaceLast) {
        // Opening with "w+" empties an existing file, so the bytes are read first, written back
        // through the new handle and rewound for OzmIO to read.
        std::string bytes = ReadBytes(path);
        OzmDiskFile file;
        ASSERT_TRUE(file.Open(path.c_str(), 4));
        ASSERT_EQ(file.Write(bytes.data(), bytes.size()), bytes.size());
        file.Seek(0, SEEK_SET);
        OzmIO io(OzmIO::BinaryLarge, status);
        io.SetVersion7Mode(true);
        // The last false opens the project without entering a section, so BeginSection can follow
        // at once.
        ASSERT_TRUE(io.OpenProjectOnFile(&file, nullptr, false, false)) << status.GetErrorString();
        ASSERT_TRUE(io.BeginSection(replaceLast)) << status.GetErrorString();
        io.WriteFieldInt(field, value);
        // The project is closed before the file, since closing still writes the section's end
        // through it.
        io.CloseProject();
        file.Close();
        ASSERT_FALSE(status.Error()) << status.GetErrorString();
    };
    // Lists the fields found, section by section. A value of 0 means "not there", so the sections
    // written here must hold non-zero values. It returns a value, so it uses EXPECT_, as ASSERT_
    // needs a void function.
    auto sections = [&]() {
        std::vector<std::string> found;
        OzmIO io(OzmIO::BinaryLarge, status);
        io.SetVersion7Mode(true);
        EXPECT_TRUE(io.OpenProject(path.c_str(), nullptr, false, false)) << status.GetErrorString();
        for (int i = 0; i <= io.GetLastSectionIndex(); ++i)
        {
            EXPECT_TRUE(io.SelectSection(i)) << i << ": " << status.GetErrorString();
            for (const char* name : {"Main", "One", "Two", "Three"})
                if (io.ReadFieldInt(name, 0) != 0) found.push_back(name);
            io.FinishSection();
        }
        return found;
    };
    WriteBytes(path, original);
    appendSection("One", 1, false);
    EXPECT_EQ(sections(), (std::vector<std::string>{"Main", "One"}));
    appendSection("Two", 2, false);
    EXPECT_EQ(sections(), (std::vector<std::string>{"Main", "One", "Two"}));
    // Sections 0, 1 and 2 exist by now. Replacing the last puts "Three" in place of "Two" at index
    // 2 and leaves "One" alone.
    appendSection("Three", 3, true);
    EXPECT_EQ(sections(), (std::vector<std::string>{"Main", "One", "Three"}));
    // Section 0 alone is never replaced: the new one follows it.
    WriteBytes(path, original);
    appendSection("One", 1, true);
    EXPECT_EQ(sections(), (std::vector<std::string>{"Main", "One"}));
}

// The same in memory: a writer that holds a file takes a new section, and
// the close hands its buffer to the caller.
TEST(OzmIOSections, MemoryFileTakesASectionAndIsHandedOver)
{
    OzmStatus status;
    MemoryStream stream;
    {
        OzmIO io(OzmIO::BinaryLarge, status);
        io.SetVersion7Mode(true);
        ASSERT_TRUE(io.CreateProjectOnStream(&stream, nullptr, nullptr));
        io.WriteFieldInt("Main", 1);
    }
    OzmMemoryFileWriter writer;
    ASSERT_EQ(writer.Write(stream.data.data(), stream.data.size()), stream.data.size());
    // The writer stands at its end after the Write, and OzmIO has to read the project from the
    // start.
    writer.Seek(0, SEEK_SET);
    void* buffer = nullptr;
    size_t size = 0;
    {
        OzmIO io(OzmIO::BinaryLarge, status);
        io.SetVersion7Mode(true);
        ASSERT_TRUE(io.OpenProjectOnFile(&writer, nullptr, false, false)) << status.GetErrorString();
        ASSERT_TRUE(io.BeginSection());
        io.WriteFieldInt("Added", 2);
        // This form of the close passes the memory file's buffer to the caller, who frees it with
        // OzmMemFree.
        EXPECT_TRUE(io.CloseProject(&buffer, &size));
    }
    ASSERT_NE(buffer, nullptr);
    ASSERT_GT(size, stream.data.size());
    OzmMemoryFileReader reader;
    ASSERT_TRUE(reader.Open(buffer, size));
    OzmIO io(OzmIO::BinaryLarge, status);
    io.SetVersion7Mode(true);
    ASSERT_TRUE(io.OpenProjectOnFile(&reader, nullptr)) << status.GetErrorString();
    EXPECT_EQ(io.ReadFieldInt("Main", 0), 1);
    io.FinishSection();
    ASSERT_TRUE(io.SelectSection(1));
    EXPECT_EQ(io.ReadFieldInt("Added", 0), 2);
    io.CloseProject();
    // Freed after the reading project is closed, so the buffer is valid for every read above.
    OzmMemFree(buffer);
}
