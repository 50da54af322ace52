/*
 * Exercises how an OzmIOSettings tree is written to and read from XML presets. The tests build
 * trees through the fixture, write them with WriteXMLFile or WriteXmlPropToFile, read them back
 * with ReadXMLFile, and then compare a text dump, the bytes of the file or single options. A table
 * of small presets drives the parameterised reading tests: Preset adds the declaration, the body
 * is applied to a fresh tree and the case's own check runs on the result. The fixture holds one
 * manager, in which its trees are created, and one temporary folder for the files. XmlWatch swaps
 * libxml2's allocation functions and entity loader during a read, so that a test can measure
 * memory and count load attempts.
 */
#include <gtest/gtest.h>

#include <malloc.h>

#include <functional>
#include <memory>
#include <string>

#include <libxml/parser.h>
#include <libxml/xmlmemory.h>

#include "fileio/io_settings.h"
#include "io_settings_dump.h"
#include "objects/manager.h"
#include "support/comma_locale.h"
#include "support/param_names.h"
#include "support/temp_folder.h"

namespace {
struct ManagerDeleter
{
    // The manager is released through its own Destroy; the default deleter of unique_ptr would
    // call delete on it instead.
    void operator()(OzmManager* manager) const { manager->Destroy(); }
};
using ManagerPtr = std::unique_ptr<OzmManager, ManagerDeleter>;

class IOSettingsXmlTest : public testing::Test
{
protected:
    // Each call makes another tree in the same manager, so a test can hold a source and a target
    // side by side. The tests do not delete the pointers they get; the trees are left to the
    // manager. The name becomes the root element of a written file.
    OzmIOSettings* Fresh(const char* name = "IOSRoot") { return OzmIOSettings::Create(mManager.get(), name); }

    ManagerPtr mManager{OzmManager::Create()};
    TempFolder mFolder;
};

// Makes an option and all its ancestors savable.
void MakeSavable(OzmIOSettings& settings, const char* path)
{
    // Walks from the option up to, but not including, the root. Clearing the flag on the option
    // alone would not do, because the writer leaves out what lies below an option that is not
    // savable. For "Import|AdvOptGrp|FileFormat" the flag goes from FileFormat, AdvOptGrp and
    // Import. A path that names nothing gives an invalid property and the loop ends without a
    // change.
    for (OzmProperty option = settings.GetProperty(path); option.IsValid() && !option.IsRoot();
         option = option.GetParent())
        option.ModifyFlag(OzmPropertyFlags::eNotSavable, false);
}

std::string Preset(const std::string& body)
{
    // The same declaration line that the writer is expected to produce, so the case bodies hold
    // elements only.
    return "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n" + body;
}

// Option paths are joined with '|' and start below the root of the tree.
constexpr const char* kMergeMode = "Import|IncludeGrp|MergeMode";
constexpr const char* kAnimation = "Import|IncludeGrp|Animation";
constexpr const char* kPrecision =
    "Export|IncludeGrp|Animation|CurveFilter|CurveFilterApplyCstKeyRed|CurveFilterCstKeyRedTPrec";
}  // namespace

TEST_F(IOSettingsXmlTest, WrittenAndReadBackChangesNothing)
{
    // A bool, an enum, an int, a double and a string are set, so each value has to survive its own
    // text form.
    OzmIOSettings* source = Fresh();
    source->SetBoolProp(kAnimation, false);
    source->SetEnumProp(kMergeMode, 2);
    source->SetIntProp("Export|IncludeGrp|Animation|BakeComplexAnimation|BakeFrameEnd", -17);
    // Kept to the last bit, not to the six digits of "%g".
    source->SetDoubleProp(kPrecision, 0.12345678901234567);
    // Holds the five characters that XML predefines entities for and one two-byte UTF-8 letter, so
    // a missing escape or a second encoding would change the string.
    source->SetStringProp("Import|PlugInGrp|PresetSelected", OzmString("<a & \"b\" 'c'>\xc3\xa9"));
    // The item is added to the source alone; the target can get it only from the item list in the
    // file.
    source->GetProperty("Import|IncludeGrp|Animation|ExtraGrp|Take").AddEnumValue("Take 001");
    source->SetEnumProp("Import|IncludeGrp|Animation|ExtraGrp|Take", 0);
    const std::string path = mFolder / "preset.xml";
    ASSERT_TRUE(source->WriteXMLFile(path.c_str()));

    OzmIOSettings* target = Fresh();
    ASSERT_TRUE(target->ReadXMLFile(path.c_str()));
    // Options that are left out of the file have to match as well. They do because both trees
    // start from the same defaults and the source changed only options that are written.
    EXPECT_EQ(DumpIOSettings(*target), DumpIOSettings(*source));
    // Compared exactly on purpose: six significant digits would come back as 0.123457. The
    // fallback 0.0 differs from the expected value, so a path that finds nothing cannot pass.
    EXPECT_EQ(target->GetDoubleProp(kPrecision, 0.0), 0.12345678901234567);

    // A second read of the same file into the same tree adds nothing.
    ASSERT_TRUE(target->ReadXMLFile(path.c_str()));
    // By now the target holds the item "Take 001", so items appended a second time would show up
    // here.
    EXPECT_EQ(DumpIOSettings(*target), DumpIOSettings(*source));

    // No element for what is not savable, nor below it.
    const std::string text = ReadBytes(path);
    // Searching backwards from position 0 can match only at the start of the text, which makes
    // this a "starts with" test that does not scan the file. On failure only the first 80
    // characters are printed.
    EXPECT_EQ(text.rfind("<?xml version=\"1.0\" encoding=\"utf-8\"?>\n<IOSRoot ", 0), 0u) << text.substr(0, 80);
    // The leading '<' ties each search to the start of an element, so the same word inside a label
    // or value does not count.
    for (const char* absent : {"<FileFormat", "<Acclaim_AMC", "<Cache", "<FirstTimeRunNotice", "<ExtractFolder",
                               "<MergeModeDescription", "<VersionsUIAlias", "<Motion_Base"})
        EXPECT_EQ(text.find(absent), std::string::npos) << absent;
    // The space at the end asks for the whole element name followed by attributes; a longer name
    // with the same beginning would not match.
    for (const char* present : {"<EmbedTextureGrp ", "<AxisConvGrp ", "<Dxf ", "<Collada "})
        EXPECT_NE(text.find(present), std::string::npos) << present;
}

// Numbers in presets are written and read with a point whatever the process
// locale: a preset made in one locale reads the same in another.
TEST_F(IOSettingsXmlTest, NumbersIgnoreTheProcessLocale)
{
    const std::string path = mFolder / "comma.xml";
    {
        // The scope holds the comma locale for this block only, so the last read below runs after
        // it has ended. Where no such locale is installed the test is skipped, since it would
        // otherwise pass without having tested anything.
        OzmCommaLocaleScope comma;
        if (!comma.Available()) GTEST_SKIP() << "no locale with a decimal comma installed";
        OzmIOSettings* source = Fresh();
        MakeSavable(*source, kPrecision);
        // 0.125 is 1/8 and exact in binary, so the comparisons below need no tolerance.
        source->SetDoubleProp(kPrecision, 0.125);
        ASSERT_TRUE(source->WriteXMLFile(path.c_str()));
        OzmIOSettings* target = Fresh();
        // Starts from a different value, so 0.125 can come only from the file. A parse that
        // expected a comma would stop at the point and give 0.
        target->SetDoubleProp(kPrecision, 7.0);
        ASSERT_TRUE(target->ReadXMLFile(path.c_str()));
        EXPECT_EQ(target->GetDoubleProp(kPrecision, 0.0), 0.125);
    }
    // The text itself has to be looked at: a writer and a reader that both used a comma would
    // agree with each other and pass the check above.
    EXPECT_NE(ReadBytes(path).find("v=\"0.125\""), std::string::npos);
    OzmIOSettings* plain = Fresh();
    ASSERT_TRUE(plain->ReadXMLFile(path.c_str()));
    EXPECT_EQ(plain->GetDoubleProp(kPrecision, 0.0), 0.125);
}

// One row of the reading table: a name for the report, the XML below the declaration and the check
// to run on the tree afterwards.
struct ReadCase
{
    const char* mName;
    const char* mBody;
    // An ASSERT_ that fails inside the check returns from the lambda alone, so the option count
    // after it is still compared.
    std::function<void(OzmIOSettings&)> mCheck;
};

// GoogleTest finds this by argument-dependent lookup when it prints a parameter, so it has to stay
// in the namespace of ReadCase. Without it a failure would show the raw bytes of the struct.
void PrintTo(const ReadCase& c, std::ostream* out)
{
    *out << c.mName;
}

class IOSettingsXmlRead : public IOSettingsXmlTest, public testing::WithParamInterface<ReadCase>
{};

// Each preset goes into a fresh tree; the check looks at what it changed.
TEST_P(IOSettingsXmlRead, AppliesWhatTheTreeHolds)
{
    const ReadCase& c = GetParam();
    OzmIOSettings* settings = Fresh();
    // Has to be taken before the read, as the same tree is changed in place.
    const std::string before = DumpIOSettings(*settings);
    const std::string path = mFolder / "preset.xml";
    WriteBytes(path, Preset(c.mBody));
    ASSERT_TRUE(settings->ReadXMLFile(path.c_str()));
    c.mCheck(*settings);
    // Reading never creates an option.
    int lines = 0;
    // Adds one for each line break. Only the number of lines is compared, because the values are
    // meant to change. Items added to an enum do not alter the count either, as the case that adds
    // two of them shows.
    for (char ch : DumpIOSettings(*settings)) lines += ch == '\n';
    int linesBefore = 0;
    for (char ch : before) linesBefore += ch == '\n';
    EXPECT_EQ(lines, linesBefore);
}

// Where a check passes a fallback to a getter, it differs from the expected value, so an option
// that is not found fails the check instead of passing by chance.
const ReadCase kReadCases[] = {
    {"only 1 is true",
     "<IOSRoot><Import><IncludeGrp><Animation dt=\"Bool\" v=\"true\"/></IncludeGrp></Import></IOSRoot>",
     [](OzmIOSettings& s) { EXPECT_FALSE(s.GetBoolProp(kAnimation, true)); }},
    {"a flag attribute other than 1 clears the flag",
     "<IOSRoot><Import><PlugInGrp UIH=\"yes\"><PlugInUIWidth UIH=\"1\" UID=\"1\"/></PlugInGrp></Import></IOSRoot>",
     [](OzmIOSettings& s) {
         // UIH maps to the hidden flag and UID to the disabled one. "yes" is not "1", so it counts
         // as off, and the group's flag does not depend on what its child carries.
         EXPECT_FALSE(s.GetProperty("Import|PlugInGrp").GetFlag(OzmPropertyFlags::eUIHidden));
         EXPECT_TRUE(s.GetProperty("Import|PlugInGrp|PlugInUIWidth").GetFlag(OzmPropertyFlags::eUIDisabled));
     }},
    {"the selected text wins over the index",
     "<IOSRoot><Import><IncludeGrp><MergeMode dt=\"Enum\" enumSelected=\"Add\" v=\"2\"/></IncludeGrp></Import>"
     "</IOSRoot>",
     [](OzmIOSettings& s) { EXPECT_EQ(s.GetIntProp(kMergeMode, -1), 0); }},
    {"an unknown selected text leaves the index",
     "<IOSRoot><Import><IncludeGrp><MergeMode dt=\"Enum\" enumSelected=\"add\" v=\"2\"/></IncludeGrp></Import>"
     "</IOSRoot>",
     [](OzmIOSettings& s) { EXPECT_EQ(s.GetIntProp(kMergeMode, -1), 2); }},
    {"items are added unless one differs only in case",
     "<IOSRoot><Import><IncludeGrp><MergeMode dt=\"Enum\" v=\"4\" enumItem_1=\"Merge\" enumItem_0=\"ADD\""
     " enumItem_2=\"Skip\" enumItem_4=\"Lost\" enumItem_03=\"Odd\"/></IncludeGrp></Import></IOSRoot>",
     [](OzmIOSettings& s) {
         // The list starts with three items. "ADD" equals "Add" but for case and is dropped;
         // "Merge" and "Skip" go to the end as 3 and 4, whatever number their attributes carry,
         // which makes five. There is no enumItem_3, so "Lost" behind the gap is not taken, and
         // enumItem_03 does not fill the gap.
         const OzmProperty mode = s.GetProperty(kMergeMode);
         ASSERT_EQ(mode.GetEnumCount(), 5);
         EXPECT_STREQ(mode.GetEnumValue(3), "Merge");
         EXPECT_STREQ(mode.GetEnumValue(4), "Skip");
         // Index 4 exists only once both new items are in the list, so the items have to be
         // applied before the value.
         EXPECT_EQ(s.GetIntProp(kMergeMode, -1), 4);
     }},
    {"a branch preset changes only its branch",
     "<Export><IncludeGrp><Animation dt=\"Bool\" v=\"0\"/></IncludeGrp></Export>",
     [](OzmIOSettings& s) {
         // The root element may name an option instead of the whole tree, and reading then starts
         // at that option. Import has an Animation option at the same place in its own branch,
         // which must stay on.
         EXPECT_FALSE(s.GetBoolProp("Export|IncludeGrp|Animation", true));
         EXPECT_TRUE(s.GetBoolProp(kAnimation, false));
     }},
    {"unknown elements are skipped with their content",
     "<IOSRoot><Import><Nothing><IncludeGrp><Animation dt=\"Bool\" v=\"0\"/></IncludeGrp></Nothing>"
     "<includegrp><Animation dt=\"Bool\" v=\"0\"/></includegrp><!-- note -->text</Import></IOSRoot>",
     [](OzmIOSettings& s) { EXPECT_TRUE(s.GetBoolProp(kAnimation, false)); }},
    {"dt chooses the parse and the option keeps its type",
     "<IOSRoot><Export><IncludeGrp><Animation><BakeComplexAnimation><BakeFrameEnd dt=\"Number\" v=\"3.7\""
     " min=\"0.5\" max=\"99.5\"/></BakeComplexAnimation></Animation></IncludeGrp></Export></IOSRoot>",
     [](OzmIOSettings& s) {
         // "Number" makes the reader parse 3.7 as a double, but the option is an integer and
         // stores 3. Its limit is cut in the same way, from 99.5 to 99.
         const char* end = "Export|IncludeGrp|Animation|BakeComplexAnimation|BakeFrameEnd";
         EXPECT_EQ(s.GetProperty(end).GetPropertyDataType(), OzmIntDT);
         EXPECT_EQ(s.GetIntProp(end, 0), 3);
         EXPECT_DOUBLE_EQ(s.GetProperty(end).GetMaxLimit(), 99.0);
     }},
    {"no dt reads the value as text",
     "<IOSRoot><Import><PlugInGrp><PresetSelected v=\"mine\"/><PlugInUIWidth v=\"12\"/></PlugInGrp></Import>"
     "</IOSRoot>",
     [](OzmIOSettings& s) {
         // The text goes into a string option as it is, while for an integer option it is
         // converted, so "12" becomes 12.
         EXPECT_STREQ(s.GetStringProp("Import|PlugInGrp|PresetSelected", OzmString()).Buffer(), "mine");
         EXPECT_EQ(s.GetIntProp("Import|PlugInGrp|PlugInUIWidth", 0), 12);
     }},
    {"a label goes to the English label record only",
     "<IOSRoot><Import lbENU=\"Importer\"><IncludeGrp lbENU=\"Contents\"/></Import></IOSRoot>",
     [](OzmIOSettings& s) {
         // There are two labels. The property's own one still says "Include", while the record
         // from GetOptionInfo takes the text of the file.
         const OzmProperty include = s.GetProperty("Import|IncludeGrp");
         EXPECT_STREQ(include.GetLabel().Buffer(), "Include");
         EXPECT_STREQ(OzmIOSettings::GetOptionInfo(include)->GetLabel(OzmOptionInfo::eENU).Buffer(), "Contents");
         EXPECT_STREQ(OzmIOSettings::GetOptionInfo(s.GetProperty("Import"))->GetLabel(OzmOptionInfo::eENU).Buffer(),
                      "Importer");
     }},
    {"a root that names no option reads nothing",
     "<Options><Import><IncludeGrp><Animation dt=\"Bool\" v=\"0\"/></IncludeGrp></Import></Options>",
     [](OzmIOSettings& s) { EXPECT_TRUE(s.GetBoolProp(kAnimation, false)); }},
};

// The case names contain spaces, which GoogleTest does not accept in a test name, so OzmParamName
// builds one from the index and the text.
INSTANTIATE_TEST_SUITE_P(Presets, IOSettingsXmlRead, testing::ValuesIn(kReadCases),
                         [](const testing::TestParamInfo<ReadCase>& param) {
                             return OzmParamName(param.index, param.param.mName);
                         });

TEST_F(IOSettingsXmlTest, WritingFollowsTheDataTypeAndTheStartingOption)
{
    OzmIOSettings* settings = Fresh("Options");
    // This option is among those missing from the file in the first test. It is made savable here
    // to show that a text line is written with its type but without a value.
    MakeSavable(*settings, "Import|IncludeGrp|MergeModeDescription");
    // Limits with a fraction on an integer option: the file is expected to show them cut to 0 and
    // 9. No initial value is passed, and the option is written as 0.
    const double low = 0.7;
    const double high = 9.9;
    settings->AddPropertyMinMax(settings->GetProperty("Import|IncludeGrp"), "Limited", OzmIntDT, "", nullptr, &low,
                                &high);
    settings->SetBoolProp(kAnimation, false);
    const std::string path = mFolder / "options.xml";
    ASSERT_TRUE(settings->WriteXMLFile(path.c_str()));
    const std::string text = ReadBytes(path);
    EXPECT_NE(text.find("<Options "), std::string::npos);
    EXPECT_NE(text.find("<MergeModeDescription UIH=\"0\" UID=\"0\" UIG=\"0\" lbENU=\"MergeModeDescription\" "
                        "dt=\"TextLine\"/>"),
              std::string::npos);
    EXPECT_NE(text.find("dt=\"Integer\" v=\"0\" min=\"0\" max=\"9\""), std::string::npos);
    // The tag ends in ">" and not "/>" because Animation has options below it. An option with a
    // bool value carries UIBG and UIX here, which the text line above does not.
    EXPECT_NE(text.find("<Animation UIH=\"0\" UID=\"0\" UIG=\"0\" UIBG=\"1\" UIX=\"0\" lbENU=\"Animation\" "
                        "dt=\"Bool\" v=\"0\">"),
              std::string::npos);
    // The selection is stored both as text and as an index. On reading the text wins, so a preset
    // still selects the right item where the order of the list differs.
    EXPECT_NE(text.find("enumSelected=\"Add and update animation\" v=\"1\" enumItem_0=\"Add\" "
                        "enumItem_1=\"Add and update animation\" enumItem_2=\"Update animation\""),
              std::string::npos);
    // The root element is the object's name, which no path resolves to.
    settings->SetBoolProp(kAnimation, true);
    // The file holds Animation as 0 and the tree was just set to 1, so a value that is still 1
    // proves that nothing was applied. The result is true all the same, since the document itself
    // could be parsed.
    EXPECT_TRUE(settings->ReadXMLFile(path.c_str()));
    EXPECT_TRUE(settings->GetBoolProp(kAnimation, false));

    // A branch; a branch that is not savable gives the declaration alone.
    const std::string branch = mFolder / "branch.xml";
    // The path may begin with IOSRoot although this tree is called "Options". The file starts at
    // the branch itself, without elements for its parents.
    ASSERT_TRUE(settings->WriteXmlPropToFile(branch.c_str(), "IOSRoot|Export|IncludeGrp"));
    EXPECT_EQ(ReadBytes(branch).find("<?xml version=\"1.0\" encoding=\"utf-8\"?>\n<IncludeGrp "), 0u);
    ASSERT_TRUE(settings->WriteXmlPropToFile(branch.c_str(), "Import|AdvOptGrp|FileFormat"));
    // Equality over the whole file also shows that the second write replaced the first one's
    // content.
    EXPECT_EQ(ReadBytes(branch), "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n");

    // Failures: no option, no file, no document, no folder.
    const std::string none = mFolder / "none.xml";
    // The option has to be found before the file is opened, or a failed call would leave an empty
    // file behind.
    EXPECT_FALSE(settings->WriteXmlPropToFile(none.c_str(), "Import|Nothing"));
    EXPECT_FALSE(std::filesystem::exists(none));
    EXPECT_FALSE(settings->ReadXMLFile(none.c_str()));
    // The elements are not closed, so this is no well-formed document.
    WriteBytes(none, "<IOSRoot><Import>");
    EXPECT_FALSE(settings->ReadXMLFile(none.c_str()));
    WriteBytes(none, "");
    EXPECT_FALSE(settings->ReadXMLFile(none.c_str()));
    // The path exists but names a folder.
    EXPECT_FALSE(settings->ReadXMLFile(mFolder.Path().c_str()));
    // The writer does not create a parent folder that is missing.
    EXPECT_FALSE(settings->WriteXMLFile((mFolder / "missing/options.xml").c_str()));
}

// A password's text stays out of presets even where its option was made
// savable; reading such a preset keeps the tree's own password.
TEST_F(IOSettingsXmlTest, PasswordsAreNeverWritten)
{
    OzmIOSettings* settings = Fresh();
    const char* password = "Export|AdvOptGrp|Ozm|Password";
    // Without this the option would be left out as not savable, and the test would say nothing
    // about how passwords are treated.
    MakeSavable(*settings, password);
    settings->SetStringProp(password, OzmString("s3cret-one"));
    OzmString value("s3cret-two");
    // A plain string option in another group that merely has Password in its name; its text has to
    // stay out too.
    settings->AddProperty(settings->GetProperty("Export|IncludeGrp"), "ProxyPassword", OzmStringDT, "", &value);
    const std::string path = mFolder / "preset.xml";
    ASSERT_TRUE(settings->WriteXMLFile(path.c_str()));
    const std::string text = ReadBytes(path);
    // Both values begin alike, so one search covers the two of them.
    EXPECT_EQ(text.find("s3cret"), std::string::npos);
    // The element is there, only its text is not, so the writer did reach the option.
    EXPECT_NE(text.find("<Password "), std::string::npos);

    OzmIOSettings* other = Fresh();
    MakeSavable(*other, password);
    // The element in the file must not overwrite this value with an empty one.
    other->SetStringProp(password, OzmString("mine"));
    ASSERT_TRUE(other->ReadXMLFile(path.c_str()));
    EXPECT_STREQ(other->GetStringProp(password, OzmString()).Buffer(), "mine");
}

// A name that is no XML name cannot be an element: the option is left out
// with its branch and the rest of the file stays readable, markup in a
// name included.
TEST_F(IOSettingsXmlTest, OptionsWhoseNamesAreNoXmlNamesAreLeftOut)
{
    OzmIOSettings* settings = Fresh();
    MakeSavable(*settings, "Export|AdvOptGrp|Ozm|COLLAPSE EXTERNALS");
    const OzmProperty include = settings->GetProperty("Import|IncludeGrp");
    bool off = false;
    // Written as it stands, this name would close its own element and put an Animation element
    // with the value 0 behind it. The check on kAnimation after reading would then fail.
    settings->AddProperty(include, "x/><Animation dt=\"Bool\" v=\"0\"/><y", OzmBoolDT, "", &off);
    // An empty name cannot form a tag either.
    settings->AddProperty(include, "", OzmBoolDT, "", &off);
    // Lies in another branch than the odd names. Reading it back as 99 shows that the file around
    // the omitted options is intact.
    settings->SetIntProp("Export|IncludeGrp|Animation|BakeComplexAnimation|BakeFrameEnd", 99);
    const std::string path = mFolder / "preset.xml";
    ASSERT_TRUE(settings->WriteXMLFile(path.c_str()));

    OzmIOSettings* other = Fresh();
    ASSERT_TRUE(other->ReadXMLFile(path.c_str()));
    EXPECT_TRUE(other->GetBoolProp(kAnimation, false));
    EXPECT_EQ(other->GetIntProp("Export|IncludeGrp|Animation|BakeComplexAnimation|BakeFrameEnd", 0), 99);
    // The space makes this name unusable although the option is savable.
    EXPECT_EQ(ReadBytes(path).find("COLLAPSE"), std::string::npos);

    // A tree whose own name is no XML name is not written at all.
    OzmIOSettings* spaced = Fresh("My Options");
    const std::string none = mFolder / "none.xml";
    EXPECT_FALSE(spaced->WriteXMLFile(none.c_str()));
    EXPECT_FALSE(std::filesystem::exists(none));
    // The same tree can still write a branch, because the file then starts with the element Export
    // and the name of the tree is not needed.
    EXPECT_TRUE(spaced->WriteXmlPropToFile(none.c_str(), "Export"));
}

namespace {
// Counts what libxml2 holds while installed, and every attempt to load an
// external resource (file or network) through its entity loader.
class XmlWatch
{
public:
    // The counters are static because libxml2's allocation hooks are plain functions without a
    // user pointer. Only one watch may therefore exist at a time, with the parsing on the same
    // thread. The current functions are fetched before they are replaced, so that the destructor
    // can put them back.
    XmlWatch()
    {
        xmlMemGet(&mFree, &mMalloc, &mRealloc, &mStrdup);
        sLive = sPeak = 0;
        sLoads = 0;
        xmlMemSetup(&Free, &Malloc, &Realloc, &Strdup);
        mLoader = xmlGetExternalEntityLoader();
        xmlSetExternalEntityLoader(&Loader);
    }
    // Blocks may be allocated under the watch and freed after it, or the other way round, as long
    // as the saved functions also use malloc and free, which is libxml2's default.
    ~XmlWatch()
    {
        xmlSetExternalEntityLoader(mLoader);
        xmlMemSetup(mFree, mMalloc, mRealloc, mStrdup);
    }
    XmlWatch(const XmlWatch&) = delete;
    XmlWatch& operator=(const XmlWatch&) = delete;

    static long long Peak() { return sPeak; }
    static int Loads() { return sLoads; }

private:
    // The live count is signed because a block from before the watch may be freed during it and
    // take the count below zero. After +100, +50 and -100 the live count is 50 and the peak stays
    // 150.
    static void Count(long long change)
    {
        sLive += change;
        if (sLive > sPeak) sPeak = sLive;
    }
    static void* Malloc(size_t size)
    {
        void* block = std::malloc(size);
        // Counts the usable size of the block and not the requested one. Free gets nothing but the
        // pointer, so both sides have to use a size that can be read from the block itself.
        if (block) Count(static_cast<long long>(malloc_usable_size(block)));
        return block;
    }
    static void* Realloc(void* block, size_t size)
    {
        // The old size must be read first, since realloc may release the block. Growing from 64 to
        // 128 usable bytes counts as +64. If realloc fails, the old block lives on and the count
        // stays as it is.
        const long long before = block ? static_cast<long long>(malloc_usable_size(block)) : 0;
        void* moved = std::realloc(block, size);
        if (moved) Count(static_cast<long long>(malloc_usable_size(moved)) - before);
        return moved;
    }
    static void Free(void* block)
    {
        // Measured before the block is freed, as its size cannot be asked for afterwards.
        if (block) Count(-static_cast<long long>(malloc_usable_size(block)));
        std::free(block);
    }
    static char* Strdup(const char* text)
    {
        const size_t size = std::strlen(text) + 1;
        // Goes through Malloc so that copied strings are counted as well.
        char* copy = static_cast<char*>(Malloc(size));
        if (copy) std::memcpy(copy, text, size);
        return copy;
    }
    // Returning null makes the load fail, so an attempt is counted but nothing is fetched.
    static xmlParserInputPtr Loader(const char*, const char*, xmlParserCtxtPtr)
    {
        ++sLoads;
        return nullptr;
    }

    xmlFreeFunc mFree = nullptr;
    xmlMallocFunc mMalloc = nullptr;
    xmlReallocFunc mRealloc = nullptr;
    xmlStrdupFunc mStrdup = nullptr;
    xmlExternalEntityLoader mLoader = nullptr;
    static inline long long sLive = 0;
    static inline long long sPeak = 0;
    static inline int sLoads = 0;
};

// Defines ten entities, each from lol1 on made of ten references to the one before it. lol9 thus
// stands for ten to the ninth copies of lol0, while the definitions together take less than a
// kilobyte.
std::string Bomb()
{
    std::string entities = "<!ENTITY lol0 \"lollollollollollollollollollol\">\n";
    for (int i = 1; i <= 9; ++i)
    {
        entities += "<!ENTITY lol" + std::to_string(i) + " \"";
        for (int j = 0; j < 10; ++j) entities += "&lol" + std::to_string(i - 1) + ";";
        entities += "\">\n";
    }
    return entities;
}
}  // namespace

// External entities and DTDs are never fetched, internal entities never
// expanded: a preset can neither read other files nor exhaust memory.
TEST_F(IOSettingsXmlTest, HostilePresetsTouchNothingOutsideAndStaySmall)
{
    const std::string secret = mFolder / "secret.txt";
    WriteBytes(secret, "1");
    const std::string dtd = mFolder / "defaults.dtd";
    // Loaded, this would give every PlugInUIWidth element a value.
    WriteBytes(dtd, "<!ATTLIST PlugInUIWidth dt CDATA \"Integer\" v CDATA \"7\">\n");
    // Refers to three outside resources: the DTD, the general entity used inside Import and a
    // parameter entity. PlugInUIWidth has no attributes of its own, so its value could change only
    // through the defaults in the DTD.
    const std::string external =
        Preset("<!DOCTYPE IOSRoot SYSTEM \"file://" + dtd + "\" [\n<!ENTITY ext SYSTEM \"file://" + secret +
               "\">\n<!ENTITY % pe SYSTEM \"http://127.0.0.1:9/x.dtd\">\n%pe;\n]>\n"
               "<IOSRoot><Import>&ext;<PlugInGrp><PlugInUIWidth/><PlugInUIHeight dt=\"Integer\""
               " v=\"9\"/></PlugInGrp></Import></IOSRoot>");
    const std::string bombInAttribute =
        Preset("<!DOCTYPE IOSRoot [\n" + Bomb() +
               "]>\n<IOSRoot><Import><PlugInGrp><PresetSelected dt=\"KString\" v=\"&lol9;\"/></PlugInGrp></Import>"
               "</IOSRoot>");
    const std::string bombInContent =
        Preset("<!DOCTYPE IOSRoot [\n" + Bomb() + "]>\n<IOSRoot><Import>&lol9;</Import></IOSRoot>");

    struct Case
    {
        const char* mName;
        // A reference, so the texts above have to outlive the table; that avoids copying them.
        const std::string& mText;
    };
    const Case cases[] = {
        {"external", external}, {"bomb in an attribute", bombInAttribute}, {"bomb in content", bombInContent}};
    for (const Case& c : cases)
    {
        OzmIOSettings* settings = Fresh();
        const std::string path = mFolder / "hostile.xml";
        WriteBytes(path, c.mText);
        // Created once per round and after the file is written, so the counters start at zero for
        // each case and cover the read alone.
        XmlWatch watch;
        // The result is left open: for these cases it matters only what the read touches and how
        // much it holds, not whether the document is accepted.
        settings->ReadXMLFile(path.c_str());
        EXPECT_EQ(XmlWatch::Loads(), 0) << c.mName;
        // The file is a few kilobytes; an expanded bomb is a gigabyte.
        EXPECT_LT(XmlWatch::Peak(), 2 << 20) << c.mName;
        // 500 is the option's value in a fresh tree; the defaults of the DTD would have made it 7.
        EXPECT_EQ(settings->GetIntProp("Import|PlugInGrp|PlugInUIWidth", 0), 500) << c.mName;
        EXPECT_LT(settings->GetStringProp("Import|PlugInGrp|PresetSelected", OzmString()).GetLen(), 1000u) << c.mName;
    }
    // What the external case may apply, it applies.
    OzmIOSettings* settings = Fresh();
    const std::string path = mFolder / "hostile.xml";
    WriteBytes(path, external);
    EXPECT_TRUE(settings->ReadXMLFile(path.c_str()));
    // This element comes after the unresolved reference in the same branch, so reading went on
    // past it.
    EXPECT_EQ(settings->GetIntProp("Import|PlugInGrp|PlugInUIHeight", 0), 9);
}
