/*
 * Checks the table that turns file extensions and descriptions into reader and writer ids and
 * makes the readers and writers for those ids. The fixture registers a plug-in with three
 * extensions before each of its tests, so the built-in readers hold the ids below mBase and the
 * plug-in holds mBase to mBase + 2. The callbacks and the counting factory return MadeReader
 * objects, which carry the sub-format back to the test, while FillA and FillB leave their trace in
 * sFilled. The plain tests build their own registry and count from what it holds at the start.
 */
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "fileio/io_plugin_registry.h"
#include "fileio/io_settings.h"
#include "fileio/writer.h"
#include "objects/manager.h"
#include "objects/status.h"

namespace {
struct ManagerDeleter
{
    void operator()(OzmManager* manager) const { manager->Destroy(); }
};
using ManagerPtr = std::unique_ptr<OzmManager, ManagerDeleter>;

// A reader that remembers what the registry made it for.
class MadeReader : public OzmReader
{
public:
    MadeReader(OzmManager& manager, int subFormat, int id, OzmStatus& status)
        : OzmReader(manager, id, status), mSubFormat(subFormat)
    {}
    using OzmReader::FileOpen;
    // The using-declaration keeps the base's other FileOpen overloads visible, which this override
    // would otherwise hide. No test here opens or reads through a MadeReader, so its file
    // operations just give fixed answers.
    bool FileOpen(const char*) override { return false; }
    bool FileClose() override { return true; }
    bool IsFileOpen() override { return false; }
    bool GetReadOptions(bool) override { return true; }
    bool Read(OzmDocument*) override { return false; }

    // Public so that a test can read it after casting the OzmReader it got back.
    int mSubFormat;
};

// Readers take their status by reference; at namespace scope it outlives the readers made in the
// tests.
OzmStatus sStatus;
// The null ends the list. The capitals in "ABD" are deliberate: the registry must return the
// spelling it was given and still find the entry as "abd".
const char* sExtensions[] = {"abx", "ABD", "abe", nullptr};
const char* sDescriptions[] = {"Alpha (*.abx)", "Beta (*.abd)", "Gamma (*.abe)", nullptr};
// The same extension as sExtensions[1] apart from its case, so registering it either adds a
// duplicate or replaces that entry.
const char* sOtherExtensions[] = {"abd", nullptr};
const char* sOtherDescriptions[] = {"Replacement (*.abd)", nullptr};
unsigned char sYes = 1;
std::vector<std::string> sFilled;

// Hands the new reader to the caller; the tests take it into a unique_ptr.
OzmReader* CreateMadeReader(OzmManager& manager, OzmImporter*, int subFormat, int id)
{
    return new MadeReader(manager, subFormat, id, sStatus);
}

// Answers the two list requests with the whole list whatever the index. The eReserved1 request is
// answered per index: just index 1 gets a pointer to a non-zero byte, which is why ReaderIsOZM
// holds for mBase + 1 and not for mBase.
void* ThreeFormats(OzmReader::EInfoRequest request, int index)
{
    if (request == OzmReader::eInfoExtension) return sExtensions;
    if (request == OzmReader::eInfoDescriptions) return sDescriptions;
    if (request == OzmReader::eReserved1 && index == 1) return &sYes;
    return nullptr;
}

// Gives null for eReserved1, so an entry made from it is not reported by ReaderIsOZM.
void* OneFormat(OzmReader::EInfoRequest request, int)
{
    if (request == OzmReader::eInfoExtension) return sOtherExtensions;
    if (request == OzmReader::eInfoDescriptions) return sOtherDescriptions;
    return nullptr;
}

void FillA(OzmIOSettings&)
{
    sFilled.push_back("A");
}

void FillB(OzmIOSettings&)
{
    sFilled.push_back("B");
}

// A factory that counts how often it is deleted.
class CountedFactory : public OzmIOFormatFactory
{
public:
    explicit CountedFactory(int* deleted) : mDeleted(deleted) {}
    // Writes through the pointer, so the counter must still exist when the last registry that
    // holds the factory lets it go.
    ~CountedFactory() override { ++*mDeleted; }
    OzmReader* CreateReader(OzmManager& manager, OzmImporter*, int subFormat, int id) override
    {
        return new MadeReader(manager, subFormat, id, sStatus);
    }

private:
    int* mDeleted;
};

class OzmIOPluginRegistryTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // Taken before the registration, so it is both the number of built-in readers and the id
        // the plug-in's first extension must get.
        mBase = mRegistry.GetReaderFormatCount();
        ASSERT_TRUE(mRegistry.RegisterReader(CreateMadeReader, ThreeFormats, mFirst, mCount, FillA));
    }

    ManagerPtr mManager{OzmManager::Create()};
    OzmIOPluginRegistry mRegistry;
    // The built-in readers come first.
    int mBase = 0;
    // -2 is neither an id nor the -1 that stands for none, so an output that was never written
    // shows up.
    int mFirst = -2;
    int mCount = -2;
};
}  // namespace

TEST_F(OzmIOPluginRegistryTest, EveryExtensionOfAPluginGetsTheNextId)
{
    EXPECT_EQ(mFirst, mBase);
    EXPECT_EQ(mCount, 3);
    int first = -2, count = -2;
    // The fixture's plug-in fills mBase to mBase + 2, so this one-extension plug-in must start at
    // mBase + 3 and bring the count to mBase + 4.
    ASSERT_TRUE(mRegistry.RegisterReader(CreateMadeReader, OneFormat, first, count, FillB));
    EXPECT_EQ(first, mBase + 3);
    EXPECT_EQ(count, 1);
    ASSERT_EQ(mRegistry.GetReaderFormatCount(), mBase + 4);
    EXPECT_STREQ(mRegistry.GetReaderFormatExtension(mBase + 1), "ABD");
    EXPECT_STREQ(mRegistry.GetReaderFormatDescription(mBase + 2), "Gamma (*.abe)");
    EXPECT_FALSE(mRegistry.ReaderIsOZM(mBase));
    EXPECT_TRUE(mRegistry.ReaderIsOZM(mBase + 1));
    // Only the built-in formats are genuine, and only they make the native
    // format.
    EXPECT_FALSE(mRegistry.ReaderIsGenuine(mBase + 1));
    // Registering plug-ins does not move the native format away from the first built-in entry.
    EXPECT_EQ(mRegistry.GetNativeReaderFormat(), 0);

    // Each entry's reader learns its sub-format within its plug-in.
    for (int subFormat : {0, 2, 3})
    {
        // 0 and 2 are entries of the fixture's plug-in. 3 lands on the second plug-in, whose
        // sub-formats start from 0 again, although its id goes on from the first plug-in's.
        const int id = mBase + subFormat;
        std::unique_ptr<OzmReader> reader(mRegistry.CreateReader(*mManager, nullptr, id));
        ASSERT_NE(reader, nullptr);
        // The cast holds because both plug-ins were registered with CreateMadeReader, which makes
        // nothing but MadeReader.
        EXPECT_EQ(static_cast<MadeReader*>(reader.get())->mSubFormat, subFormat == 3 ? 0 : subFormat);
        EXPECT_EQ(reader->GetPluginId(), id);
        EXPECT_FALSE(mRegistry.ReaderIsGenuine(id));
    }

    // The option builders run once per entry, in id order.
    OzmIOSettings* settings = OzmIOSettings::Create(mManager.get(), "IOSRoot");
    sFilled.clear();
    mRegistry.FillIOSettingsForReadersRegistered(*settings);
    // ThreeFormats has three entries and so gives three "A", then OneFormat gives one "B". The
    // built-in entries leave nothing in sFilled.
    EXPECT_EQ(sFilled, (std::vector<std::string>{"A", "A", "A", "B"}));
}

TEST_F(OzmIOPluginRegistryTest, OutsideTheTableEveryAnswerIsNone)
{
    // mBase + 3 equals the reader count here, so the two ids are the nearest ones outside the
    // table on either side.
    for (int id : {-1, mBase + 3})
    {
        EXPECT_EQ(mRegistry.GetReaderFormatExtension(id), nullptr);
        EXPECT_EQ(mRegistry.GetReaderFormatDescription(id), nullptr);
        EXPECT_FALSE(mRegistry.ReaderIsOZM(id));
        EXPECT_FALSE(mRegistry.ReaderIsGenuine(id));
        EXPECT_EQ(mRegistry.CreateReader(*mManager, nullptr, id), nullptr);
    }
    // The fixture registers no writers, so the end of the writer table is asked for instead of
    // being derived from mBase.
    for (int id : {-1, mRegistry.GetWriterFormatCount()})
    {
        EXPECT_EQ(mRegistry.GetWriterFormatExtension(id), nullptr);
        EXPECT_FALSE(mRegistry.WriterIsGenuine(id));
        EXPECT_EQ(mRegistry.CreateWriter(*mManager, nullptr, id), nullptr);
    }
}

TEST_F(OzmIOPluginRegistryTest, LookupsIgnoreLetterCase)
{
    EXPECT_EQ(mRegistry.FindReaderIDByExtension("ABX"), mBase);
    // The entry is stored as "ABD", so letter case is ignored on the stored side as well as in the
    // text asked for.
    EXPECT_EQ(mRegistry.FindReaderIDByExtension("abd"), mBase + 1);
    EXPECT_EQ(mRegistry.FindReaderIDByExtension("abf"), -1);
    EXPECT_EQ(mRegistry.FindReaderIDByExtension(nullptr), -1);
    EXPECT_EQ(mRegistry.FindReaderIDByDescription("gamma (*.ABE)"), mBase + 2);
    // A description has to match as a whole; the beginning of "Gamma (*.abe)" is not enough.
    EXPECT_EQ(mRegistry.FindReaderIDByDescription("Gamma"), -1);
    // Readers and writers have separate tables, and "abx" was registered as a reader.
    EXPECT_EQ(mRegistry.FindWriterIDByExtension("abx"), -1);
}

TEST_F(OzmIOPluginRegistryTest, DetectionLooksAtTheTextAfterTheLastDot)
{
    struct Case
    {
        const char* name;
        bool found;
        int id;
    };
    // The outcomes fall into three groups: a known extension gives true and its id, a dot with an
    // unknown text after it gives false and -1, and a name without a dot gives false and does not
    // touch the id. For "folder.abx/scene" the text after the last dot is "abx/scene", which
    // matches nothing.
    const Case cases[] = {
        {"scene.backup.ABE", true, mBase + 2},
        {"/data/scene.abd", true, mBase + 1},
        {"scene.unknown", false, -1},
        {"scene.", false, -1},            // the empty extension
        {"folder.abx/scene", false, -1},  // the dot of a folder counts
        {"scene", false, 99},             // no dot: the id is left alone
        {nullptr, false, 99},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name ? c.name : "(null)");
        // Set anew for each name, since 99 surviving the call is what proves that the id was left
        // alone.
        int id = 99;
        EXPECT_EQ(mRegistry.DetectReaderFileFormat(c.name, id), c.found);
        EXPECT_EQ(id, c.id);
    }
}

TEST_F(OzmIOPluginRegistryTest, ReplacingKeepsTheIdAndOtherwiseTheEarlierFormatWins)
{
    int first = -2, count = -2;
    // Without the replace argument the duplicate "abd" is appended as mBase + 3, and a lookup
    // stops at the lower id, mBase + 1.
    ASSERT_TRUE(mRegistry.RegisterReader(CreateMadeReader, OneFormat, first, count));
    EXPECT_EQ(first, mBase + 3);
    EXPECT_EQ(mRegistry.FindReaderIDByExtension("abd"), mBase + 1);  // the earlier one

    // The last argument asks for replacement. Two entries now match "abd", and the one at mBase +
    // 1 is overwritten in place, so the count stays at mBase + 4.
    ASSERT_TRUE(mRegistry.RegisterReader(CreateMadeReader, OneFormat, first, count, nullptr, true));
    EXPECT_EQ(first, mBase + 1);
    EXPECT_EQ(count, 1);
    EXPECT_EQ(mRegistry.GetReaderFormatCount(), mBase + 4);
    EXPECT_STREQ(mRegistry.GetReaderFormatDescription(mBase + 1), "Replacement (*.abd)");
    // This was true before: the replacement brings its own answers along, and OneFormat gives none
    // for eReserved1.
    EXPECT_FALSE(mRegistry.ReaderIsOZM(mBase + 1));
}

TEST_F(OzmIOPluginRegistryTest, CopiesListTheSameEntriesAndShareFactoriesSafely)
{
    int deleted = 0;
    std::string extension = "py";
    std::string description = "Python format (*.py)";
    const char* extensions[] = {extension.c_str(), "pyz", nullptr};
    // One description for two extensions, to see what the entry without one reports.
    const char* descriptions[] = {description.c_str(), nullptr};
    int first = -2, count = -2;
    // The registry takes over the factory; the test never deletes it and just watches the counter.
    ASSERT_TRUE(mRegistry.RegisterReader(new CountedFactory(&deleted), extensions, descriptions, first, count));
    EXPECT_EQ(first, mBase + 3);
    EXPECT_EQ(count, 2);
    // The registry holds copies of the texts it was given.
    extension = "changed";
    description = "changed";
    EXPECT_STREQ(mRegistry.GetReaderFormatExtension(mBase + 3), "py");
    EXPECT_STREQ(mRegistry.GetReaderFormatDescription(mBase + 3), "Python format (*.py)");
    EXPECT_EQ(mRegistry.GetReaderFormatDescription(mBase + 4), nullptr);  // the descriptions ran out

    {
        OzmIOPluginRegistry copy(mRegistry);
        ASSERT_EQ(copy.GetReaderFormatCount(), mBase + 5);
        for (int id = 0; id < mBase + 5; ++id)
            EXPECT_STREQ(copy.GetReaderFormatExtension(id), mRegistry.GetReaderFormatExtension(id));
        std::unique_ptr<OzmReader> reader(copy.CreateReader(*mManager, nullptr, mBase + 4));
        ASSERT_NE(reader, nullptr);
        // mBase + 4 is "pyz", the factory's second extension, so its sub-format is 1 in the copy
        // too.
        EXPECT_EQ(static_cast<MadeReader*>(reader.get())->mSubFormat, 1);

        // Replacing one of the two entries keeps the factory for the other.
        ASSERT_TRUE(mRegistry.RegisterReader(CreateMadeReader, OneFormat, first, count, nullptr, true));
        OzmIOPluginRegistry assigned;
        assigned = copy;
        // Assigning a registry to itself must not drop its entries on the way; the count below
        // would show it.
        assigned = assigned;
        EXPECT_EQ(assigned.GetReaderFormatCount(), mBase + 5);
    }
    EXPECT_EQ(deleted, 0);  // mRegistry still lists both entries
    // The copies are gone by now, so this lets go of the last holder. The counter reaches 1 and
    // not more, although two entries in several registries used the factory. It also happens while
    // the local counter still exists, which the fixture's registry would outlive.
    mRegistry = OzmIOPluginRegistry();
    EXPECT_EQ(deleted, 1);

    // A factory that registers nothing is taken all the same.
    const char* none[] = {nullptr};
    // With empty lists the call succeeds, reports -1 and 0, and deletes the factory at once
    // because no entry holds it. A caller must not delete it afterwards.
    ASSERT_TRUE(mRegistry.RegisterReader(new CountedFactory(&deleted), none, none, first, count));
    EXPECT_EQ(first, -1);
    EXPECT_EQ(count, 0);
    EXPECT_EQ(deleted, 2);
}

TEST(OzmIOPluginRegistry, LibrariesRegisterThroughTheirEntryPoints)
{
    // Locals are destroyed in reverse order, so the reader and writer made below go before the
    // registry and the manager.
    ManagerPtr manager(OzmManager::Create());
    OzmIOPluginRegistry registry;
    const int readers = registry.GetReaderFormatCount();
    const int writers = registry.GetWriterFormatCount();
    int first = -2, count = -2;
    for (const char* path : {"/nonexistent/library.so", OZM_TEST_PLUGIN})  // the second lacks the entry points
    {
        SCOPED_TRACE(path);
        // A failed registration still writes its outputs, -1 for the id and 0 for the count, and
        // adds no entry.
        EXPECT_FALSE(registry.RegisterReader(path, first, count));
        EXPECT_EQ(first, -1);
        EXPECT_EQ(count, 0);
        EXPECT_FALSE(registry.RegisterWriter(path, first, count));
        EXPECT_EQ(first, -1);
    }
    EXPECT_EQ(registry.GetReaderFormatCount(), readers);

    ASSERT_TRUE(registry.RegisterReader(OZM_TEST_FORMAT_PLUGIN, first, count));
    EXPECT_EQ(first, readers);
    EXPECT_EQ(count, 3);
    EXPECT_STREQ(registry.GetReaderFormatDescription(readers + 2), "Test C (*.trd)");
    EXPECT_TRUE(registry.ReaderIsOZM(readers));
    EXPECT_FALSE(registry.ReaderIsOZM(readers + 1));
    int id = -1;
    ASSERT_TRUE(registry.DetectReaderFileFormat("take.TRD", id));
    std::unique_ptr<OzmReader> reader(registry.CreateReader(*manager, nullptr, id));
    ASSERT_NE(reader, nullptr);
    int major = 0, minor = 0, revision = 0;
    reader->GetVersion(major, minor, revision);
    // The library's reader type is not known here, so no cast can reach its sub-format; the reader
    // reports it as the revision instead. The file "take.TRD" leads to the third entry, hence 2.
    EXPECT_EQ(revision, 2);  // the sub-format
    EXPECT_EQ(reader->GetPluginId(), readers + 2);

    // The same library is registered a second time for its writer, whose id counts from the writer
    // table's own end.
    ASSERT_TRUE(registry.RegisterWriter(OZM_TEST_FORMAT_PLUGIN, first, count));
    EXPECT_EQ(first, writers);
    EXPECT_EQ(count, 1);
    EXPECT_EQ(registry.FindWriterIDByDescription("TEST WRITER (*.twa)"), writers);
    // The list of versions ends with a null pointer, like the extension lists.
    const char* const* versions = registry.GetWritableVersions(writers);
    ASSERT_NE(versions, nullptr);
    EXPECT_STREQ(versions[0], "TW2");
    EXPECT_STREQ(versions[1], "TW1");
    EXPECT_EQ(versions[2], nullptr);
    std::unique_ptr<OzmWriter> writer(registry.CreateWriter(*manager, nullptr, writers));
    ASSERT_NE(writer, nullptr);
    EXPECT_EQ(writer->GetPluginId(), writers);
}

TEST(OzmIOPluginRegistry, MissingCallbacksRegisterNothing)
{
    OzmIOPluginRegistry registry;
    const int readers = registry.GetReaderFormatCount();
    int first = -2, count = -2;
    EXPECT_FALSE(registry.RegisterReader(nullptr, ThreeFormats, first, count));
    EXPECT_FALSE(registry.RegisterReader(CreateMadeReader, nullptr, first, count));
    // The cast selects the factory overload, which refuses a null factory even when the lists are
    // good.
    EXPECT_FALSE(
        registry.RegisterReader(static_cast<OzmIOFormatFactory*>(nullptr), sExtensions, sDescriptions, first, count));
    EXPECT_EQ(first, -1);
    EXPECT_EQ(count, 0);
    EXPECT_EQ(registry.GetReaderFormatCount(), readers);
}

TEST(OzmIOPluginRegistry, MadeOnItsOwnItHoldsTheBuiltInsAsAManagersDoes)
{
    ManagerPtr manager(OzmManager::Create());
    const OzmIOPluginRegistry& managers = *OzmIOPluginRegistry::Of(manager.get());
    const OzmIOPluginRegistry own;
    ASSERT_GT(own.GetReaderFormatCount(), 0);
    // Fatal checks, because the loops below use each id on both registries.
    ASSERT_EQ(own.GetReaderFormatCount(), managers.GetReaderFormatCount());
    ASSERT_EQ(own.GetWriterFormatCount(), managers.GetWriterFormatCount());
    EXPECT_EQ(own.GetNativeReaderFormat(), 0);
    EXPECT_EQ(own.GetNativeWriterFormat(), 0);
    EXPECT_EQ(own.GetNativeReaderFormat(), managers.GetNativeReaderFormat());
    EXPECT_EQ(own.GetNativeWriterFormat(), managers.GetNativeWriterFormat());
    for (int id = 0; id < own.GetReaderFormatCount(); ++id)
    {
        SCOPED_TRACE(id);
        EXPECT_STREQ(own.GetReaderFormatExtension(id), managers.GetReaderFormatExtension(id));
        EXPECT_STREQ(own.GetReaderFormatDescription(id), managers.GetReaderFormatDescription(id));
        EXPECT_EQ(own.ReaderIsOZM(id), managers.ReaderIsOZM(id));
        EXPECT_TRUE(own.ReaderIsGenuine(id));
    }
    for (int id = 0; id < own.GetWriterFormatCount(); ++id)
    {
        SCOPED_TRACE(id);
        EXPECT_STREQ(own.GetWriterFormatExtension(id), managers.GetWriterFormatExtension(id));
        EXPECT_STREQ(own.GetWriterFormatDescription(id), managers.GetWriterFormatDescription(id));
        // Compares the pointers, not the texts: both registries must hand out the very same list.
        EXPECT_EQ(own.GetWritableVersions(id), managers.GetWritableVersions(id));
        EXPECT_EQ(own.WriterIsOZM(id), managers.WriterIsOZM(id));
        EXPECT_TRUE(own.WriterIsGenuine(id));
    }
}
