/*
 * Checks how translation tables are filled from XLIFF files and how a catalogue finds, loads and
 * shares such tables by language. Fixtures are loaded straight into a table, or copied under
 * chosen names into a temporary folder that a catalogue then works on. The tests give the
 * catalogue its folder and prefix before asking for a table, because the folder scan behind
 * GetCurrentTable runs once and is repeated after Unload. A table from LoadFile belongs to the
 * caller, while one from the catalogue stays the catalogue's and is released with it.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <filesystem>
#include <string>
#include <sys/stat.h>
#include <thread>
#include <vector>

#include <libxml/parserInternals.h>

#include "base/hook_new.h"
#include "base/xliff_catalog.h"
#include "base/xliff_table.h"
#include "support/counting_hooks.h"
#include "support/temp_folder.h"

namespace {
std::string Fixture(const std::string& name)
{
    return std::string(OZM_TEST_DATA_DIR) + "/xliff/" + name;
}

// One fixture can serve for several languages, since the catalogue finds a file by its name: the
// French messages copied as APP-it.xlf load as the table for "it".
void CopyFixture(const std::string& name, const std::string& to)
{
    WriteBytes(to, ReadBytes(Fixture(name)));
}

// Owns a table loaded from a file.
struct Loaded
{
    // The table is null when the file could not be read, so tests check mTable before they use the
    // arrow.
    Loaded(const char* language, const std::string& path) : mTable(OzmXliffTable::LoadFile(language, path.c_str())) {}
    // Tables are allocated through the hooks and have to be given back the same way, not with a
    // plain delete.
    ~Loaded() { OzmHookDelete(mTable); }
    OzmXliffTable* operator->() const { return mTable; }
    OzmXliffTable* mTable;
};

// Records every external resource libxml2 tries to load while it is alive.
class EntityLoaderSpy
{
public:
    // libxml2 keeps one loader for the whole process, so the former one is saved here and put back
    // by the destructor; otherwise later tests would run with the spy's loader.
    EntityLoaderSpy() : mSaved(xmlGetExternalEntityLoader())
    {
        // The list is static and outlives a spy, so requests left by an earlier one are dropped.
        sRequests.clear();
        xmlSetExternalEntityLoader(&Load);
    }
    ~EntityLoaderSpy() { xmlSetExternalEntityLoader(mSaved); }
    static const std::vector<std::string>& Requests() { return sRequests; }

private:
    // Returning null denies the resource, so even a parser that asks for one gets no content from
    // it. The function is static because libxml2 takes a plain function pointer.
    static xmlParserInputPtr Load(const char* url, const char* id, xmlParserCtxtPtr)
    {
        // A request with neither address nor identifier is still recorded, so none goes unnoticed.
        sRequests.push_back(url ? url : id ? id : "?");
        return nullptr;
    }
    // The callback receives no pointer to the spy, so the list it fills has to be shared by the
    // class.
    static inline std::vector<std::string> sRequests;
    xmlExternalEntityLoader mSaved;
};
}  // namespace

TEST(OzmXliffTable, AddFindAndTranslate)
{
    OzmXliffTable table("en");
    table.Add("id1", "Source one", "first");
    table.Add("id1", "Source one", "replaced");  // a later unit wins
    table.Add("", "Only source", "by source");   // keyed by its source
    table.Add(nullptr, "Null id", "null id");
    table.Add("id2", nullptr, "no source");
    table.Add("", "", "dropped");  // neither key
    table.Add(nullptr, nullptr, "dropped");
    table.Add("id3", "Source three", nullptr);  // no text
    // The four keys are id1, counted once though added twice, "Only source", "Null id" and id2. A
    // unit without text is not stored, so id3 is missing.
    EXPECT_EQ(table.GetCount(), 4);
    EXPECT_STREQ(table.GetLanguage(), "en");

    struct Case
    {
        const char* key;
        const char* text;
    };
    // "Source one" is not found although it was added: the source serves as key when the id is
    // empty or null, and here the unit had an id.
    for (Case c : {Case{"id1", "replaced"}, Case{"Only source", "by source"}, Case{"Null id", "null id"},
                   Case{"id2", "no source"}, Case{"id3", nullptr}, Case{"Source one", nullptr}, Case{"", nullptr},
                   Case{nullptr, nullptr}})
    {
        SCOPED_TRACE(c.key ? c.key : "(null)");
        if (c.text)
            EXPECT_STREQ(table.Find(c.key), c.text);
        else
            EXPECT_EQ(table.Find(c.key), nullptr);
        // The text is tested first, so the null key, whose text is null too, is never
        // dereferenced.
        EXPECT_EQ(table.Contains(c.key), c.text != nullptr && c.key[0] != 0);
    }

    const char* unknown = "unknown";
    EXPECT_STREQ(table.Translate("id1"), "replaced");
    EXPECT_STREQ(table.Translate("id1", "default"), "replaced");
    // This compares addresses, not characters: the caller gets back the very pointer it passed.
    EXPECT_EQ(table.Translate(unknown), unknown) << "the id itself comes back";
    EXPECT_STREQ(table.Translate(unknown, "default"), "default");
    EXPECT_STREQ(table.Translate("", "default"), "default");
    // With a null default the key is returned as given, empty for empty and null for null.
    EXPECT_STREQ(table.Translate("", nullptr), "");
    EXPECT_EQ(table.Translate(nullptr, nullptr), nullptr);
}

TEST(OzmXliffTable, EqualTextsAreStoredOnce)
{
    OzmXliffTable table("en");
    table.Add("a", "Same", "shared text");
    table.Add("b", "Same", "shared text");
    std::string copy = "shared text";
    // The same characters at another address show that sharing goes by content, not by pointer.
    table.Add("c", "Other", copy.c_str());
    // On character pointers EXPECT_EQ compares addresses, so this holds only if the keys share one
    // stored string.
    EXPECT_EQ(table.Find("a"), table.Find("b"));
    EXPECT_EQ(table.Find("a"), table.Find("c"));
    // The table keeps its own copy and does not depend on the caller's buffer.
    EXPECT_NE(table.Find("c"), copy.c_str());
}

TEST(OzmXliffTable, ReadsTheUnitsOfQualifyingFiles)
{
    Loaded en("en", Fixture("messages-en.xlf"));
    ASSERT_NE(en.mTable, nullptr);
    // A null text means that the key must not be found. The "escaped" text is expected with its
    // entities resolved and in UTF-8, where the accented letter takes the two bytes C3 A9.
    struct Case
    {
        const char* key;
        const char* text;
    };
    // clang-format off
    const Case cases[] = {
        {"greeting", "Hello there"},      // later "file" elements for fr do not replace it
        {"twice", "second"},              // the later unit wins
        {"Open file", "Open the file"},   // no id: filed under the source, and kept
        {"escaped", "a & b <c> caf\xC3\xA9"},
        {"upperCase", "element names ignore case"},
        {"sameLanguage", "taken"},
        {"frenchSource", nullptr},        // source language not "en"
        {"emptyTarget", nullptr},         // no text in the target
        {"markup", nullptr},              // the target does not begin with text
        {"otherTarget", nullptr},         // target in another language
        {"Hallo", nullptr},               // a German source is no source
        {"", nullptr},
    };
    // clang-format on
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.key);
        if (c.text)
            EXPECT_STREQ(en->Find(c.key), c.text);
        else
            EXPECT_EQ(en->Find(c.key), nullptr);
    }
    // These are the six keys with a text above: greeting, twice, Open file, escaped, upperCase and
    // sameLanguage.
    EXPECT_EQ(en->GetCount(), 6) << "the target without id or source of its own is skipped";

    Loaded fr("fr", Fixture("messages-fr.xlf"));
    ASSERT_NE(fr.mTable, nullptr);
    EXPECT_STREQ(fr->Find("greeting"), "Bonjour");
    EXPECT_EQ(fr->Find("english"), nullptr) << "target in English";
    EXPECT_EQ(fr->Find("german"), nullptr) << "file for German";

    // The French file read for German: only its German file counts.
    Loaded de("de", Fixture("messages-fr.xlf"));
    ASSERT_NE(de.mTable, nullptr);
    EXPECT_STREQ(de->Find("german"), "Deutsch");
    EXPECT_EQ(de->GetCount(), 1);
}

TEST(OzmXliffTable, FilesThatCannotBeReadGiveNoTable)
{
    TempFolder dir;
    WriteBytes(dir / "empty.xlf", "");
    // The length is given because the data starts with a zero byte; without it the string would
    // end there and repeat the empty file.
    WriteBytes(dir / "binary.xlf", std::string("\0\x01\x02\xff", 4));
    WriteBytes(dir / "text.xlf", "not xml at all");
    // Nesting beyond the parser's default limit is refused, not walked.
    std::string deep;
    for (int i = 0; i < 5000; ++i) deep += "<g>";
    WriteBytes(dir / "deep.xlf", "<xliff><file source-language=\"en\">" + deep);
    std::filesystem::create_directory(dir / "folder.xlf");
    ASSERT_EQ(mkfifo((dir / "pipe.xlf").c_str(), 0600), 0);  // opening it would wait for a writer

    for (std::string path : {Fixture("malformed.xlf"), Fixture("missing.xlf"), dir / "empty.xlf", dir / "binary.xlf",
                             dir / "text.xlf", dir / "deep.xlf", dir / "folder.xlf", dir / "pipe.xlf", std::string()})
    {
        SCOPED_TRACE(path);
        // Both ways in are tried: LoadFile returns no table at all, while Parse on an existing
        // table reports false.
        EXPECT_EQ(OzmXliffTable::LoadFile("en", path.c_str()), nullptr);
        OzmXliffTable table("en");
        EXPECT_FALSE(table.Parse(path.c_str()));
    }
    OzmXliffTable table("en");
    EXPECT_FALSE(table.Parse(nullptr));

    // Either separator names the file.
    std::string backslashed = Fixture("messages-en.xlf");
    // The folders in the path are rewritten too. Here a backslash is an ordinary character in a
    // file name, so the file opens only if the loader turns it back into a slash.
    for (char& c : backslashed)
        if (c == '/') c = '\\';
    Loaded en("en", backslashed);
    ASSERT_NE(en.mTable, nullptr);
    EXPECT_STREQ(en->Find("greeting"), "Hello there");
}

TEST(OzmXliffTable, ExternalEntitiesAndDtdsAreNeverLoaded)
{
    // The spy has to be in place before the first table is loaded, and it watches both files
    // below.
    EntityLoaderSpy spy;
    {
        Loaded table("en", Fixture("hostile-entity.xlf"));
        ASSERT_NE(table.mTable, nullptr);
        EXPECT_STREQ(table->Find("plain"), "plain text");
        EXPECT_EQ(table->Find("secret"), nullptr);
        EXPECT_EQ(table->Find("remote"), nullptr);
        EXPECT_STREQ(table->Find("after"), "x") << "the reference is not replaced by the file";
    }
    {
        // Were the DTD read, its default would mark the file as German.
        Loaded table("en", Fixture("hostile-dtd.xlf"));
        ASSERT_NE(table.mTable, nullptr);
        EXPECT_STREQ(table->Find("plain"), "plain text");
    }
    // gtest evaluates the message only when the check fails, so front() is not called on an empty
    // list.
    EXPECT_TRUE(spy.Requests().empty()) << spy.Requests().front();
}

TEST(OzmXliffTable, NestedEntitiesAreNotExpanded)
{
    // The parser may refuse the nesting outright; a table it does give holds
    // the references unexpanded, which are no text.
    Loaded table("en", Fixture("hostile-laughs.xlf"));
    if (table.mTable)
    {
        EXPECT_STREQ(table->Find("plain"), "plain text");
        EXPECT_EQ(table->Find("laughs"), nullptr);
    }
}

// gtest builds a new fixture object for each test, so no scan or loaded table carries over from
// one to the next.
class CatalogFolder : public ::testing::Test
{
protected:
    OzmXliffCatalog catalog;
    TempFolder dir;
};

TEST_F(CatalogFolder, ScanMatchesThePrefixIgnoringCaseAndTheExtensionExactly)
{
    // The prefix is in lower case on this file and in upper case in the catalogue; the scan has to
    // match them all the same.
    CopyFixture("messages-en.xlf", dir / "ozmlog-en.xlf");
    CopyFixture("messages-fr.xlf", dir / "OZMLOG-fr.xlf");
    CopyFixture("messages-fr.xlf", dir / "OZMLOG-de.XLF");
    CopyFixture("messages-en.xlf", dir / "OZMLOG.xlf");     // no room for a language
    CopyFixture("messages-en.xlf", dir / "OZMLOG_it.xlf");  // "-" missing: not the file of "it"
    catalog.SetFolder(dir.Path().c_str());
    catalog.SetPrefix("OZMLOG");
    // An empty or null prefix is ignored and the earlier one stays.
    catalog.SetPrefix("");
    catalog.SetPrefix(nullptr);
    EXPECT_STREQ(catalog.GetPrefix(), "OZMLOG");

    OzmXliffTable* current = catalog.GetCurrentTable();
    ASSERT_NE(current, nullptr) << "the file listed in lower case is the catalogue's";
    EXPECT_STREQ(current->GetLanguage(), "en");
    EXPECT_STREQ(current->Find("greeting"), "Hello there");
    EXPECT_EQ(catalog.GetTable("en"), current);
    // The language is matched without regard to case, and both spellings lead to the same table,
    // not to a second load.
    EXPECT_EQ(catalog.GetTable("EN"), current);

    OzmXliffTable* fr = catalog.GetTable("fr");
    ASSERT_NE(fr, nullptr);
    EXPECT_STREQ(fr->Find("greeting"), "Bonjour");
    EXPECT_EQ(catalog.GetTable("Fr"), fr);
    EXPECT_EQ(catalog.GetTable("de"), nullptr) << "extensions compare exactly";
    EXPECT_EQ(catalog.GetTable("it"), nullptr);
    EXPECT_EQ(catalog.GetTable(""), nullptr);
    EXPECT_EQ(catalog.GetTable(nullptr), nullptr);

    // The path is the folder, then the prefix, "-", the language and ".xlf".
    EXPECT_STREQ(catalog.GetFilePath("fr"), (dir / "OZMLOG-fr.xlf").c_str());
}

TEST_F(CatalogFolder, UnloadReturnsToTheUnscannedState)
{
    CopyFixture("messages-en.xlf", dir / "APP-en.xlf");
    catalog.SetFolder(dir.Path().c_str());
    catalog.SetPrefix("APP");
    // Asking for the current table triggers the scan, so the French file copied next comes too
    // late for it.
    ASSERT_NE(catalog.GetCurrentTable(), nullptr);

    // The scan ran once: a file added later is loaded on request all the same.
    CopyFixture("messages-fr.xlf", dir / "APP-fr.xlf");
    ASSERT_NE(catalog.GetTable("fr"), nullptr);

    catalog.Unload();
    std::filesystem::remove(dir / "APP-en.xlf");
    // The null result proves that the table was dropped and the folder read anew; a kept table or
    // file list would still offer "en".
    EXPECT_EQ(catalog.GetCurrentTable(), nullptr) << "the folder is scanned again";
    CopyFixture("messages-en.xlf", dir / "APP-en.xlf");
    // The file is back, but the scan has already run since Unload and is not repeated. Asking for
    // "en" by name, as below, finds the file without it.
    EXPECT_EQ(catalog.GetCurrentTable(), nullptr) << "and only once";
    EXPECT_NE(catalog.GetTable("en"), nullptr);
    catalog.Unload();
    EXPECT_NE(catalog.GetCurrentTable(), nullptr);
}

TEST_F(CatalogFolder, FailedLoadsAreTriedAgain)
{
    // "fr" is found by the scan, "it" is not in the folder at all.
    CopyFixture("malformed.xlf", dir / "APP-fr.xlf");
    catalog.SetFolder(dir.Path().c_str());
    catalog.SetPrefix("APP");
    // The folder holds just the broken French file, so there is no English table to be current.
    EXPECT_EQ(catalog.GetCurrentTable(), nullptr);
    // This failure must not be remembered: once the file is replaced below, the same request has
    // to succeed.
    EXPECT_EQ(catalog.GetTable("fr"), nullptr);
    EXPECT_EQ(catalog.GetTable("it"), nullptr);

    CopyFixture("messages-fr.xlf", dir / "APP-fr.xlf");
    CopyFixture("messages-fr.xlf", dir / "APP-it.xlf");
    OzmXliffTable* fr = catalog.GetTable("fr");
    ASSERT_NE(fr, nullptr);
    EXPECT_STREQ(fr->Find("greeting"), "Bonjour");
    OzmXliffTable* it = catalog.GetTable("it");
    ASSERT_NE(it, nullptr);
    // After a load that worked the table is kept, and asking again gives the same one.
    EXPECT_EQ(catalog.GetTable("it"), it);
}

TEST_F(CatalogFolder, WithoutPrefixNothingIsScannedButFilesStillLoad)
{
    // With no prefix set, the path built for "fr" is just "-fr.xlf" in the folder.
    CopyFixture("messages-fr.xlf", dir / "-fr.xlf");
    CopyFixture("messages-en.xlf", dir / "x-en.xlf");
    catalog.SetFolder(dir.Path().c_str());
    // The folder does contain an English file, x-en.xlf, but without a prefix it must not be taken
    // up.
    EXPECT_EQ(catalog.GetCurrentTable(), nullptr);
    OzmXliffTable* fr = catalog.GetTable("fr");
    ASSERT_NE(fr, nullptr);
    EXPECT_STREQ(fr->Find("greeting"), "Bonjour");
    EXPECT_STREQ(catalog.GetFilePath("fr"), (dir / "-fr.xlf").c_str());
}

TEST(OzmXliffCatalog, MissingFolderAndTheCurrentFolder)
{
    OzmXliffCatalog missing;
    missing.SetFolder("/nonexistent-ozm-folder/sub");
    missing.SetPrefix("OZMLOG");
    EXPECT_EQ(missing.GetCurrentTable(), nullptr);
    EXPECT_EQ(missing.GetTable("fr"), nullptr);
    // The path is put together from its parts without checking that the folder exists.
    EXPECT_STREQ(missing.GetFilePath("fr"), "/nonexistent-ozm-folder/sub/OZMLOG-fr.xlf");

    // Without a folder the files are looked for in the current one.
    TempFolder dir;
    CopyFixture("messages-en.xlf", dir / "LOC-en.xlf");
    // The current folder belongs to the whole process, so it is restored before the temporary
    // folder goes away.
    auto saved = std::filesystem::current_path();
    std::filesystem::current_path(dir.Path());
    {
        OzmXliffCatalog here;
        here.SetPrefix("LOC");
        EXPECT_STREQ(here.GetFilePath("en"), "LOC-en.xlf");
        // The block uses EXPECT and not ASSERT: a failed ASSERT would leave the test at once and
        // skip the line that restores the folder.
        EXPECT_NE(here.GetCurrentTable(), nullptr);
    }
    std::filesystem::current_path(saved);
}

TEST_F(CatalogFolder, ThreadsShareOneLoadOfEachTable)
{
    CopyFixture("messages-en.xlf", dir / "APP-en.xlf");
    CopyFixture("messages-fr.xlf", dir / "APP-fr.xlf");
    catalog.SetFolder(dir.Path().c_str());
    catalog.SetPrefix("APP");
    constexpr int kThreads = 4;
    // Each thread writes to its own element and the arrays are read after the joins, so they need
    // no lock.
    OzmXliffTable* en[kThreads] = {};
    OzmXliffTable* fr[kThreads] = {};
    // The threads wait on this flag until all have been started, which makes it likely that their
    // first requests overlap.
    std::atomic<bool> go{false};
    std::vector<std::thread> threads;
    for (int i = 0; i < kThreads; ++i)
    {
        // The index is captured by value, since the loop goes on changing its own while the thread
        // runs.
        threads.emplace_back([&, i] {
            while (!go) std::this_thread::yield();
            for (int round = 0; round < 50; ++round)
            {
                // One request names a language and the other relies on the scan, so the two ways
                // of loading run against each other.
                fr[i] = catalog.GetTable("fr");
                en[i] = catalog.GetCurrentTable();
            }
        });
    }
    go = true;
    for (auto& t : threads) t.join();
    ASSERT_NE(en[0], nullptr);
    ASSERT_NE(fr[0], nullptr);
    for (int i = 1; i < kThreads; ++i)
    {
        // Equal addresses show that the threads ended up with one shared table; a second load
        // would have produced another.
        EXPECT_EQ(en[i], en[0]);
        EXPECT_EQ(fr[i], fr[0]);
    }
}

TEST(OzmXliffCatalog, EverythingGoesThroughTheHooksAndIsReleased)
{
    TempFolder dir;
    CopyFixture("messages-en.xlf", dir / "APP-en.xlf");
    CopyFixture("messages-fr.xlf", dir / "APP-fr.xlf");
    // The hooks are counted from here, before the catalogue exists, so its first allocation is
    // included. The inner block destroys the catalogue before the totals are compared.
    OzmCountingHooks hooks;
    {
        OzmXliffCatalog catalog;
        catalog.SetFolder(dir.Path().c_str());
        catalog.SetPrefix("APP");
        ASSERT_NE(catalog.GetTable("fr"), nullptr);
        // Unloading and loading again checks that the first round's memory is given back as well,
        // not just what is held at the end.
        catalog.Unload();
        ASSERT_NE(catalog.GetCurrentTable(), nullptr);
    }
    // Without this check the comparison below would also pass with 0 on both sides, if nothing
    // went through the hooks.
    EXPECT_GT(hooks.Blocks(), 0);
    EXPECT_EQ(hooks.Blocks(), hooks.Frees());
}
