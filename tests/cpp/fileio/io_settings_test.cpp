/*
 * Tests the import and export settings tree: its default content, path lookup, typed and
 * enumeration access, adding and removing options, format builders, memory use, motion records and
 * cloning. The fixture fixes the global time mode, creates a manager and builds one tree,
 * mSettings, from it. Tests that need an untouched or separate tree create another from the same
 * manager and compare the two, often through the text from DumpIOSettings. Many getters are called
 * with a default that differs from the expected result, so a lookup that failed would show.
 */
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>

#include "fileio/io_option_builders.h"
#include "fileio/io_option_paths.h"
#include "fileio/io_plugin_registry.h"
#include "fileio/io_settings.h"
#include "io_settings_dump.h"
#include "objects/document.h"
#include "objects/manager.h"
#include "support/counting_hooks.h"
#include "support/temp_folder.h"

namespace {
// Lets unique_ptr end the manager through its Destroy method instead of a delete expression.
struct ManagerDeleter
{
    void operator()(OzmManager* manager) const { manager->Destroy(); }
};
using ManagerPtr = std::unique_ptr<OzmManager, ManagerDeleter>;

// The global time mode decides the default of the export frame rate.
class GlobalTimeMode
{
public:
    // The initializer list reads the old mode before the body replaces it, so mSaved holds what
    // the destructor must put back.
    explicit GlobalTimeMode(OzmTime::EMode mode) : mSaved(OzmTime::GetGlobalTimeMode())
    {
        OzmTime::SetGlobalTimeMode(mode);
    }
    ~GlobalTimeMode() { OzmTime::SetGlobalTimeMode(mSaved); }

private:
    OzmTime::EMode mSaved;
};

// Members are built in declaration order, and that order matters: the time mode must be set before
// a tree takes its defaults from it, and the manager must exist before the settings. Destruction
// runs the other way, so the manager goes while the test's time mode is still in force. mSettings
// is a plain pointer that the fixture does not destroy itself.
class IOSettingsTest : public testing::Test
{
protected:
    GlobalTimeMode mMode{OzmTime::eFrames30};
    ManagerPtr mManager{OzmManager::Create()};
    OzmIOSettings* mSettings = OzmIOSettings::Create(mManager.get(), "IOSRoot");

    // Counts direct children only; options nested deeper are not included.
    int ChildCount(const char* path) const
    {
        int count = 0;
        for (OzmProperty child = mSettings->GetProperty(path).GetChild(); child.IsValid(); child = child.GetSibling())
            ++count;
        return count;
    }
};

// Answers the registry's questions about one made-up format. The arrays are static because their
// addresses outlive the call, and each ends in a null pointer that marks the end of the list.
// Other requests get null.
void* OneFormat(OzmReader::EInfoRequest request, int)
{
    static const char* extensions[] = {"xyz", nullptr};
    static const char* descriptions[] = {"Xyz (*.xyz)", nullptr};
    if (request == OzmReader::eInfoExtension) return extensions;
    if (request == OzmReader::eInfoDescriptions) return descriptions;
    return nullptr;
}

// Stands in as the reader's creation function. The test that registers it builds settings trees
// and opens no file, so returning null is enough.
OzmReader* NoReader(OzmManager&, OzmImporter*, int, int)
{
    return nullptr;
}

// The options builder given at registration. It hangs one Bool option, on by default, under the
// import FileFormat group, which must already be in the tree.
void FillXyz(OzmIOSettings& settings)
{
    bool on = true;
    settings.AddProperty(settings.GetProperty("Import|AdvOptGrp|FileFormat"), "Xyz", OzmBoolDT, "Xyz", &on);
}

// These paths leave out the root's name. In a new tree the Take option has no items, the merge
// mode has three and the file version has eleven; the enumeration tests build on these counts.
constexpr const char* kTake = "Import|IncludeGrp|Animation|ExtraGrp|Take";
constexpr const char* kMergeMode = "Import|IncludeGrp|MergeMode";
constexpr const char* kAsciiOzm = "Export|AdvOptGrp|Ozm|AsciiOzm";
constexpr const char* kFileVersion = "Export|AdvOptGrp|Ozm|ExportFileVersion";
}  // namespace

// The default import and export trees, with every format's options, as a
// golden dump checked by eye against the option lists. After a deliberate
// change, OZM_PRINT_GOLDEN=1 prints the new dump (between the markers) for
// a fresh look and to replace the file.
TEST_F(IOSettingsTest, DefaultTreeMatchesTheGoldenDump)
{
    const std::string golden = std::string(OZM_TEST_DATA_DIR) + "/io_settings/default_tree.txt";
    const std::string dump = DumpIOSettings(*mSettings);
    // Printing comes before the comparison and does not depend on its result. Only the exact value
    // "1" turns it on; a variable that is unset or holds other text prints nothing.
    if (const char* print = std::getenv("OZM_PRINT_GOLDEN"); print && std::string(print) == "1")
        std::printf("---- default_tree.txt\n%s---- end\n", dump.c_str());
    EXPECT_EQ(dump, ReadBytes(golden));

    // The native groups are built once although six writer entries run
    // their builder; the Collada reader adds nothing.
    EXPECT_EQ(ChildCount("Import|AdvOptGrp|FileFormat|Ozm"), 38);
    // The counts cover direct children, so a builder that added its options a second time would
    // raise them.
    EXPECT_EQ(ChildCount("Export|AdvOptGrp|Ozm"), 24);
    EXPECT_FALSE(mSettings->GetProperty("Import|AdvOptGrp|Collada").IsValid());
    EXPECT_TRUE(mSettings->RootProperty.GetFlag(OzmPropertyFlags::eUIGroup));
    EXPECT_TRUE(mSettings->RootProperty.GetFlag(OzmPropertyFlags::eUIHidden));
    EXPECT_TRUE(mSettings->GetObjectFlags(OzmObject::eSystem));
}

// A path is matched segment by segment, with the bar as separator. It may start with the root's
// name or directly below the root, and the two-argument GetProperty starts from a given option
// instead.
TEST_F(IOSettingsTest, PathsResolveFromTheRootCaseSensitively)
{
    // The paths the native writer reads name options of the tree.
    for (const char* path : {EXP_OZM_ANIMATION,
                             EXP_OZM_CHARACTER,
                             EXP_OZM_COLLAPSE_EXTERNALS,
                             EXP_OZM_COMPRESS_ARRAYS,
                             EXP_OZM_COMPRESS_LEVEL,
                             EXP_OZM_COMPRESS_MINSIZE,
                             EXP_OZM_CONSTRAINT,
                             EXP_OZM_EMBEDDED,
                             EXP_OZM_EMBEDDED_PROPERTIES_SKIP,
                             EXP_OZM_EXPORT_FILE_VERSION,
                             EXP_OZM_GLOBAL_SETTINGS,
                             EXP_OZM_GOBO,
                             EXP_OZM_MATERIAL,
                             EXP_OZM_MODEL,
                             EXP_OZM_PASSWORD,
                             EXP_OZM_PASSWORD_ENABLE,
                             EXP_OZM_PIVOT,
                             EXP_OZM_SHAPE,
                             EXP_OZM_TEMPLATE,
                             EXP_OZM_TEXTURE})
        EXPECT_TRUE(mSettings->GetProperty(path).IsValid()) << path;
    EXPECT_EQ(mSettings->GetProperty(IOSROOT), mSettings->RootProperty);

    const OzmProperty import = mSettings->GetProperty("Import");
    ASSERT_TRUE(import.IsValid());
    // The root's name alone yields the root itself; as a first segment it is passed over, so both
    // spellings of a path reach the same option.
    EXPECT_EQ(mSettings->GetProperty("IOSRoot"), mSettings->RootProperty);
    EXPECT_EQ(mSettings->GetProperty("IOSRoot|Import"), import);
    EXPECT_EQ(mSettings->GetProperty("IOSRoot|Import|IncludeGrp|Animation"),
              mSettings->GetProperty("Import|IncludeGrp|Animation"));
    EXPECT_EQ(mSettings->GetProperty(import, "IncludeGrp|Animation"),
              mSettings->GetProperty("Import|IncludeGrp|Animation"));
    // Each of these fails for its own reason: a trailing or doubled bar leaves an empty segment
    // that matches no option, "import" differs in case, "Nothing" does not exist, and
    // "IOSRootImport" shows that the root's name counts only as a whole segment. No partial match
    // is returned, even where the first segments are valid.
    for (const char* missing : {"IOSRoot|", "", "import|IncludeGrp|Animation", "Import|", "Import||IncludeGrp",
                                "Import|IncludeGrp|Animation|Nothing", "IOSRootImport"})
        EXPECT_FALSE(mSettings->GetProperty(missing).IsValid()) << missing;
    EXPECT_FALSE(mSettings->GetProperty(nullptr).IsValid());
}

// Getters take the value to return when the path finds nothing; setters report the same situation
// by returning false.
TEST_F(IOSettingsTest, TypedAccessFallsBackToTheDefaultAndNeverClamps)
{
    EXPECT_EQ(mSettings->GetIntProp("Import|AdvOptGrp|Cache|CacheSize", 0), 8);
    EXPECT_TRUE(mSettings->GetBoolProp("Import|IncludeGrp|Animation", false));
    // The option is on, as the line above shows, but the lower-case path misses it and the
    // caller's false comes back.
    EXPECT_FALSE(mSettings->GetBoolProp("import|IncludeGrp|Animation", false));
    EXPECT_TRUE(mSettings->GetBoolProp("Import|Missing", true));
    EXPECT_EQ(mSettings->GetIntProp("Export|IncludeGrp|Animation|BakeComplexAnimation|BakeFrameEnd", 0), 200);
    EXPECT_STREQ(mSettings->GetStringProp("Import|Missing", OzmString("dflt")).Buffer(), "dflt");
    EXPECT_EQ(mSettings->GetTimeProp("Import|Missing", OzmTime(7)).Get(), 7);

    // Setters on a missing path change nothing and say so.
    EXPECT_FALSE(mSettings->SetBoolProp("Import|Missing", true));
    EXPECT_FALSE(mSettings->SetIntProp("Import|Missing", 1));
    EXPECT_FALSE(mSettings->SetDoubleProp("Import|Missing", 1.0));
    EXPECT_FALSE(mSettings->SetTimeProp("Import|Missing", OzmTime(1)));
    EXPECT_FALSE(mSettings->SetFlag("Import|Missing", OzmPropertyFlags::eUIHidden, true));
    // The failed setters must not have created the option on the way.
    EXPECT_FALSE(mSettings->GetProperty("Import|Missing").IsValid());

    // Limits describe; they do not bound.
    const char* precision =
        "Export|IncludeGrp|Animation|CurveFilter|CurveFilterApplyCstKeyRed|CurveFilterCstKeyRedTPrec";
    const OzmProperty option = mSettings->GetProperty(precision);
    EXPECT_DOUBLE_EQ(mSettings->GetDoubleProp(precision, 0.0), 0.00009);
    EXPECT_TRUE(option.HasMinLimit() && option.HasMaxLimit());
    EXPECT_DOUBLE_EQ(option.GetMaxLimit(), 1.0);
    // 7.5 lies well above the maximum of 1.0, yet the call succeeds and the value reads back as
    // 7.5. Code that needs the range has to check it itself.
    EXPECT_TRUE(mSettings->SetDoubleProp(precision, 7.5));
    EXPECT_DOUBLE_EQ(mSettings->GetDoubleProp(precision, 0.0), 7.5);

    // A value converts into the option's own type.
    EXPECT_TRUE(mSettings->SetIntProp("Import|IncludeGrp|Animation", 0));
    EXPECT_FALSE(mSettings->GetBoolProp("Import|IncludeGrp|Animation", true));
    mSettings->SetStringProp("Import|IncludeGrp|EmbedTexture|ExtractFolder", OzmString("media"));
    EXPECT_STREQ(mSettings->GetStringProp("Import|IncludeGrp|EmbedTexture|ExtractFolder", OzmString()).Buffer(),
                 "media");

    EXPECT_TRUE(mSettings->SetFlag("Import|IncludeGrp|EmbedTexture", OzmPropertyFlags::eNotSavable, false));
    EXPECT_FALSE(mSettings->GetProperty("Import|IncludeGrp|EmbedTexture").GetFlag(OzmPropertyFlags::eNotSavable));
}

// Covers the two views of an enumeration, the item's text and its index, and how each getter and
// setter treats case and unknown items.
TEST_F(IOSettingsTest, EnumerationsByTextAndByIndex)
{
    // -1 selects nothing: the default comes back; an index past the items
    // names no item: the empty text.
    EXPECT_STREQ(mSettings->GetEnumProp(kTake, OzmString("x")).Buffer(), "x");
    EXPECT_STREQ(mSettings->GetEnumProp("Export|AdvOptGrp|UnitsGrp|UnitsSelector", OzmString("x")).Buffer(), "");
    EXPECT_STREQ(mSettings->GetEnumProp(kMergeMode, OzmString()).Buffer(), "Add and update animation");
    EXPECT_STREQ(mSettings->GetEnumProp(kFileVersion, OzmString()).Buffer(), "OZM202000");
    // Index 1 is "Add and update animation", the text read two lines earlier. The default of -5
    // could not be mistaken for an index.
    EXPECT_EQ(mSettings->GetEnumProp(kMergeMode, -5), 1);

    // Selecting by text ignores case; looking up by path does not.
    mSettings->SetEnumProp(kAsciiOzm, OzmString("ascii"));
    EXPECT_EQ(mSettings->GetIntProp(kAsciiOzm, -1), 1);
    mSettings->SetEnumProp(kAsciiOzm, OzmString("binary"));
    EXPECT_EQ(mSettings->GetIntProp(kAsciiOzm, -1), 0);
    // Without a third argument GetEnumIndex compares case exactly, so "binary" gives -1 although
    // SetEnumProp has just accepted it.
    EXPECT_EQ(mSettings->GetEnumIndex(kAsciiOzm, OzmString("binary")), -1);
    EXPECT_EQ(mSettings->GetEnumIndex(kAsciiOzm, OzmString("Binary")), 0);
    const OzmProperty ascii = mSettings->GetProperty(kAsciiOzm);
    // The third argument chooses whether case is ignored: "Ascii" is not found with false and is
    // item 1 with true. IsEnumExist, called below without such an argument, ignores case.
    EXPECT_EQ(mSettings->GetEnumIndex(ascii, OzmString("ASCII"), false), 1);
    EXPECT_EQ(mSettings->GetEnumIndex(ascii, OzmString("Ascii"), false), -1);
    EXPECT_EQ(mSettings->GetEnumIndex(ascii, OzmString("Ascii"), true), 1);
    EXPECT_TRUE(mSettings->IsEnumExist(ascii, OzmString("aScIi")));
    EXPECT_FALSE(mSettings->IsEnumExist(ascii, OzmString("text")));

    mSettings->SetEnumProp(kFileVersion, OzmString("ozm200611"));
    // Index 10 is the last of the eleven version items. The later failed selection is checked
    // against the same 10, which differs from the starting choice, OZM202000.
    EXPECT_EQ(mSettings->GetIntProp(kFileVersion, -1), 10);
    // No match: nothing changes. An index is stored unchecked.
    mSettings->SetEnumProp(kFileVersion, OzmString("OZM1999"));
    EXPECT_EQ(mSettings->GetIntProp(kFileVersion, -1), 10);
    // The integer overload stores 42 as it is, so a caller cannot assume that a stored index names
    // an item.
    mSettings->SetEnumProp(kAsciiOzm, 42);
    EXPECT_EQ(mSettings->GetEnumProp(kAsciiOzm, -1), 42);
}

// The selection is stored as an index, and removal adjusts it only when the selected item itself
// goes. Otherwise the number stays and may come to mean another item.
TEST_F(IOSettingsTest, RemovingItemsKeepsOrResetsTheSelection)
{
    // Worked through with index 1 selected: removing "Add" leaves "Add and update animation" at 0
    // and "Update animation" at 1, so the index is unchanged but the text is now "Update
    // animation". With index 2 selected, the same removal leaves two items, 2 points past them and
    // the text is empty.
    struct Case
    {
        const char* mName;
        int mSelected;
        const char* mRemoved;
        int mIndexAfter;
        const char* mTextAfter;
    };
    // Items: "Add", "Add and update animation", "Update animation".
    const Case cases[] = {
        {"the selected item resets to 0", 1, "add AND update animation", 0, "Add"},
        {"an item before it shifts the text", 1, "ADD", 1, "Update animation"},
        {"the last item before the end selects nothing", 2, "add", 2, ""},
        {"an item after it changes nothing", 0, "Update animation", 0, "Add"},
        {"no match changes nothing", 2, "Remove", 2, "Update animation"},
    };
    for (const Case& c : cases)
    {
        // A new tree for each case, because removing an item changes the list that the next case
        // starts from.
        OzmIOSettings* settings = OzmIOSettings::Create(mManager.get(), "IOSRoot");
        settings->SetEnumProp(kMergeMode, c.mSelected);
        settings->RemoveEnumPropValue(kMergeMode, OzmString(c.mRemoved));
        EXPECT_EQ(settings->GetIntProp(kMergeMode, -1), c.mIndexAfter) << c.mName;
        EXPECT_STREQ(settings->GetEnumProp(kMergeMode, OzmString("none")).Buffer(), c.mTextAfter) << c.mName;
        settings->Destroy();
    }

    // Emptying the list also resets the index: it was 2 and reads 0 afterwards, although no item 0
    // exists any more.
    mSettings->SetEnumProp(kMergeMode, 2);
    mSettings->EmptyEnumProp(kMergeMode);
    EXPECT_EQ(mSettings->GetProperty(kMergeMode).GetEnumCount(), 0);
    EXPECT_EQ(mSettings->GetIntProp(kMergeMode, -1), 0);
}

// Labels, limits and items belong to one settings object: editing the
// first tree made (which built the class's tables) leaves a second alone,
// and the other way round.
TEST_F(IOSettingsTest, EachObjectOwnsItsOptionDefinitions)
{
    OzmIOSettings* second = OzmIOSettings::Create(mManager.get(), "IOSRoot");
    // Both trees must start out equal, or the checks below could not tell a leaked edit from an
    // earlier difference.
    ASSERT_EQ(DumpIOSettings(*second), DumpIOSettings(*mSettings));

    // Two edits go to each tree, and each is then looked for in the other one: item lists in the
    // second, label and limit in the first.
    mSettings->RemoveEnumPropValue(kMergeMode, OzmString("Add"));
    mSettings->GetProperty(kTake).AddEnumValue("Take 001");
    second->GetProperty(kAsciiOzm).SetLabel(OzmString("Kind"));
    second->GetProperty("Import|AdvOptGrp|Cache|CacheSize").SetMaxLimit(64.0);

    EXPECT_EQ(second->GetProperty(kMergeMode).GetEnumCount(), 3);
    EXPECT_EQ(second->GetProperty(kTake).GetEnumCount(), 0);
    EXPECT_STREQ(mSettings->GetProperty(kAsciiOzm).GetLabel().Buffer(), "Type");
    EXPECT_FALSE(mSettings->GetProperty("Import|AdvOptGrp|Cache|CacheSize").HasMaxLimit());

    // Destroying one tree leaves the other's label records readable.
    second->Destroy();
    // The record is reached through the option that survives, after the other tree has gone.
    const OzmOptionInfo* info = OzmIOSettings::GetOptionInfo(mSettings->GetProperty(kAsciiOzm));
    ASSERT_NE(info, nullptr);
    EXPECT_STREQ(info->GetLabel(OzmOptionInfo::eENU).Buffer(), "Type");
}

// Adding a name that the group already has returns the existing option. Its data type and its own
// label stay, while the value, the flags and the label record take what the new call gives.
TEST_F(IOSettingsTest, AddingAnExistingOptionResetsItsDefaultFlagsAndLabelRecord)
{
    // The two false arguments after the label make the group hidden and not savable.
    const OzmProperty group =
        mSettings->AddPropertyGroup(mSettings->GetProperty("Import"), "MyGrp", OzmStringDT, "Mine", false, false, true);
    ASSERT_TRUE(group.IsValid());
    EXPECT_TRUE(group.GetFlag(OzmPropertyFlags::eUIGroup));
    EXPECT_TRUE(group.GetFlag(OzmPropertyFlags::eUIHidden));
    EXPECT_TRUE(group.GetFlag(OzmPropertyFlags::eNotSavable));

    int value = 5;
    // The last argument, false, is what disables the option; the second call below leaves it at
    // its default, which clears the flag again.
    OzmProperty option = mSettings->AddProperty(group, "Count", OzmIntDT, "", &value, true, true, false);
    ASSERT_TRUE(option.IsValid());
    EXPECT_EQ(mSettings->GetIntProp("Import|MyGrp|Count", 0), 5);
    EXPECT_TRUE(option.GetFlag(OzmPropertyFlags::eUIDisabled));
    // An empty label leaves the name as the English label.
    EXPECT_STREQ(OzmIOSettings::GetOptionInfo(option)->GetLabel(OzmOptionInfo::eENU).Buffer(), "Count");

    mSettings->SetIntProp("Import|MyGrp|Count", 9);
    double other = 2.5;
    // The type asked for here is ignored, since the option stays an integer: the new default 2.5
    // is converted and stored as 2, replacing the 9 set just before.
    const OzmProperty again = mSettings->AddProperty(group, "Count", OzmDoubleDT, "Again", &other);
    EXPECT_EQ(again, option);
    EXPECT_EQ(again.GetPropertyDataType(), OzmIntDT);
    // The label read from the option and the one in its record now differ: "Count" here, "Again"
    // in the record.
    EXPECT_STREQ(again.GetLabel().Buffer(), "Count");
    EXPECT_EQ(mSettings->GetIntProp("Import|MyGrp|Count", 0), 2);
    EXPECT_FALSE(again.GetFlag(OzmPropertyFlags::eUIDisabled));
    EXPECT_STREQ(OzmIOSettings::GetOptionInfo(again)->GetLabel(OzmOptionInfo::eENU).Buffer(), "Again");

    // Limits: only those given are set.
    const double low = 0.7;
    // Limits are passed by pointer, and null means not given. Only a minimum is passed, so
    // HasMaxLimit stays false; the null before it gives no default value.
    const OzmProperty limited = mSettings->AddPropertyMinMax(group, "Limited", OzmIntDT, "", nullptr, &low, nullptr);
    EXPECT_TRUE(limited.HasMinLimit());
    EXPECT_FALSE(limited.HasMaxLimit());

    // No parent, or a parent in another object's tree: nothing is made.
    OzmIOSettings* other_settings = OzmIOSettings::Create(mManager.get(), "IOSRoot");
    EXPECT_FALSE(mSettings->AddProperty(OzmProperty(), "x", OzmBoolDT).IsValid());
    EXPECT_FALSE(mSettings->AddProperty(other_settings->GetProperty("Import"), "x", OzmBoolDT).IsValid());
    // A group needs a data type, and without one an invalid property comes back even though the
    // parent is good.
    EXPECT_FALSE(mSettings->AddPropertyGroup(group, "NoType").IsValid());
    // The rejected call must not have added the option to the other tree either.
    EXPECT_FALSE(other_settings->GetProperty("Import|x").IsValid());
}

// A format registered with the manager's registry adds its options to
// every tree made afterwards, after the built-in formats.
TEST_F(IOSettingsTest, FormatsRegisteredWithTheManagerAddTheirOptions)
{
    int first = -1;
    int count = 0;
    // Registration has to come before Create, because a tree gets its format options while it is
    // built. The fixture's tree is older and so does not have the new option, as the last check
    // confirms.
    ASSERT_TRUE(OzmIOPluginRegistry::Of(mManager.get())->RegisterReader(NoReader, OneFormat, first, count, FillXyz));
    OzmIOSettings* settings = OzmIOSettings::Create(mManager.get(), "IOSRoot");
    const OzmProperty xyz = settings->GetProperty("Import|AdvOptGrp|FileFormat|Xyz");
    EXPECT_TRUE(settings->GetBoolProp("Import|AdvOptGrp|FileFormat|Xyz", false));
    // Having no next sibling means being the last child of the group, which is how the test sees
    // that built-in formats come first.
    EXPECT_FALSE(xyz.GetSibling().IsValid());
    EXPECT_FALSE(mSettings->GetProperty("Import|AdvOptGrp|FileFormat|Xyz").IsValid());
}

// A builder may run on a tree that already has its options. The Dxf reader's puts the default
// back, so the weld option returns from false to true; the native writer's keeps the 9 set by the
// user.
TEST_F(IOSettingsTest, BuildersRunAgainResetOrKeepAsTheirFormatSays)
{
    const char* weld = "Import|AdvOptGrp|Dxf|WeldVertices";
    const char* compress = "Export|AdvOptGrp|Ozm|Compress_Level";
    mSettings->SetBoolProp(weld, false);
    mSettings->SetIntProp(compress, 9);
    OzmFillOptions<kDxfReaderOptions>(*mSettings);
    FillOzmWriterIOSettings(*mSettings);
    EXPECT_TRUE(mSettings->GetBoolProp(weld, false));
    EXPECT_EQ(mSettings->GetIntProp(compress, 0), 9);
    // The item counts show that a second run does not append the enumeration items again.
    EXPECT_EQ(mSettings->GetProperty("Import|AdvOptGrp|Dxf|ObjectDerivation").GetEnumCount(), 3);
    EXPECT_EQ(mSettings->GetProperty(kFileVersion).GetEnumCount(), 11);

    // A builder whose parent is gone adds nothing.
    mSettings->GetProperty("Export|AdvOptGrp|FileFormat|Obj").DestroyRecursively();
    // With this group gone the Obj writer's options have no parent to attach to, and the builder
    // must not recreate it.
    mSettings->GetProperty("Export|AdvOptGrp|FileFormat").DestroyRecursively();
    OzmFillOptions<kObjWriterOptions>(*mSettings);
    EXPECT_FALSE(mSettings->GetProperty("Export|AdvOptGrp|FileFormat").IsValid());
}

TEST_F(IOSettingsTest, SettingsFreeEverythingTheyAllocate)
{
    // The first run interns the names and grows the manager's lists; a
    // second, with an option added twice and a format rebuilt, frees every
    // block it took.
    auto cycle = [this]() {
        // Creates and destroys a whole tree within the lambda, so that nothing allocated by one
        // run should still be held when it returns.
        OzmIOSettings* settings = OzmIOSettings::Create(mManager.get(), "IOSRoot");
        settings->AddProperty(settings->GetProperty("Import"), "Extra", OzmBoolDT, "Extra");
        settings->AddProperty(settings->GetProperty("Import"), "Extra", OzmBoolDT, "Again");
        OzmFillOptions<kDxfWriterOptions>(*settings);
        settings->Destroy();
    };
    cycle();
    // Created only after the first run, so that allocations made once and kept do not enter the
    // count.
    OzmCountingHooks hooks;
    cycle();
    // Guards the comparison below, which would also hold if nothing had been counted: 0 equals 0.
    EXPECT_GT(OzmCountingHooks::Blocks(), 300);
    EXPECT_EQ(OzmCountingHooks::Frees(), OzmCountingHooks::Blocks());
}

// ---- Motion frame rate records ---------------------------------------------

TEST_F(IOSettingsTest, MotionRecordsKeepTheFrameRateOption)
{
    OzmMotionFrameRate& import = mSettings->mImportMotion;
    OzmMotionFrameRate& exportRecord = mSettings->mExportMotion;
    EXPECT_EQ(import.mSettings, mSettings);
    EXPECT_EQ(exportRecord.mDirection, 1);
    const char* importRate = "Import|AdvOptGrp|FileFormat|Motion_Base|MotionFrameRate";
    const char* exportRate = "Export|AdvOptGrp|FileFormat|Motion_Base|MotionFrameRate";

    import.Init(0);
    EXPECT_EQ(import.mTimeMode, OzmTime::eFrames30);
    EXPECT_DOUBLE_EQ(mSettings->GetDoubleProp(importRate, 0.0), 30.0);

    struct Case
    {
        OzmTime::EMode mMode;
        double mRate;
        int mModeAfter;
        double mRateWritten;
    };
    // A default mode is worked out from the rate, so 25.0 gives ePAL. A named mode wins over the
    // rate: eFrames24 with 99.0 writes 24.0. A custom mode keeps the rate given. A default mode
    // with rate 0 ends at 30 frames.
    const Case cases[] = {
        {OzmTime::eDefaultMode, 25.0, OzmTime::ePAL, 25.0},
        {OzmTime::eFrames24, 99.0, OzmTime::eFrames24, 24.0},
        {OzmTime::eCustom, 12.5, OzmTime::eCustom, 12.5},
        {OzmTime::eDefaultMode, 0.0, OzmTime::eFrames30, 30.0},
    };
    // The cases share one record and run in order. The last one starts from a custom 12.5, so its
    // 30.0 cannot be left over from Init.
    for (const Case& c : cases)
    {
        EXPECT_TRUE(import.SetFrameRate(c.mMode, c.mRate));
        EXPECT_EQ(import.mTimeMode, c.mModeAfter) << c.mRate;
        EXPECT_DOUBLE_EQ(mSettings->GetDoubleProp(importRate, -1.0), c.mRateWritten) << c.mRate;
    }

    // One frame of the mode, else 1 / the option's rate, one second at 0.
    import.SetFrameRate(OzmTime::eFrames24, 0.0);
    OzmTime frame;
    // Builds a time of exactly one frame at 24 frames per second, to compare with the period.
    frame.SetTime(0, 0, 0, 1, 0, OzmTime::eFrames24);
    EXPECT_EQ(import.GetFramePeriod(), frame);
    // Assigning the field directly changes the mode without touching the option. In custom mode
    // the period then comes from the option alone: a rate of 50.0 gives a fiftieth of the ticks in
    // a second, and 0.0 gives a full second instead of a division by zero.
    exportRecord.mTimeMode = OzmTime::eCustom;
    mSettings->SetDoubleProp(exportRate, 0.0);
    EXPECT_EQ(exportRecord.GetFramePeriod().Get(), OzmTime::kTicksPerSecond);
    mSettings->SetDoubleProp(exportRate, 50.0);
    EXPECT_EQ(exportRecord.GetFramePeriod().Get(), OzmTime::kTicksPerSecond / 50);
}

// The second argument of SetASFScene says whether the record owns the scene. Init destroys an
// owned scene and clears the pointer, but leaves a borrowed one in place.
TEST_F(IOSettingsTest, AnOwnedSkeletonSceneIsDestroyedOnceAtTheNextInit)
{
    OzmMotionFrameRate& record = mSettings->mImportMotion;
    const char* owned = "Import|AdvOptGrp|FileFormat|Motion_Base|MotionASFSceneOwned";

    OzmDocument* kept = OzmDocument::Create(mManager.get(), "kept");
    record.SetASFScene(kept, false);
    EXPECT_FALSE(mSettings->GetBoolProp(owned, true));
    record.Init(0);
    EXPECT_EQ(record.mSkeletonScene.Get(), kept);

    OzmDocument* scene = OzmDocument::Create(mManager.get(), "skeleton");
    // Counted after the new scene exists, so a drop of exactly one means that this scene went and
    // the borrowed document stayed.
    const int before = mManager->GetDocumentCount();
    record.SetASFScene(scene, true);
    record.Init(0);
    EXPECT_EQ(record.mSkeletonScene.Get(), nullptr);
    EXPECT_EQ(mManager->GetDocumentCount(), before - 1);

    // A scene the script destroyed first is forgotten, not destroyed again.
    OzmDocument* gone = OzmDocument::Create(mManager.get(), "gone");
    record.SetASFScene(gone, true);
    gone->Destroy();
    // The pointer has become null by itself when the document was destroyed, which is what lets
    // the next Init pass over it although the scene was set as owned.
    EXPECT_EQ(record.mSkeletonScene.Get(), nullptr);
    record.Init(0);
    // The record only borrowed this document, so the test still has to destroy it.
    kept->Destroy();
}

// Copies and instances of a tree share or copy its definitions; destroying
// them in either order frees each label record once.
TEST_F(IOSettingsTest, CopiesAndInstancesAreDestroyedInEitherOrder)
{
    for (bool sourceFirst : {true, false})
    {
        OzmIOSettings* source = OzmIOSettings::Create(mManager.get(), "IOSRoot");
        // A value changed from its default lets the deep clone show that it carries the source's
        // current setting.
        source->SetIntProp("Import|PlugInGrp|PlugInUIWidth", 640);
        OzmObject* made = mManager->CreateNewObjectFromClassId(OzmIOSettings::ClassId, "IOSRoot", nullptr, source);
        OzmObject* instance = source->Clone(OzmObject::eReferenceClone);
        OzmObject* copy = source->Clone(OzmObject::eDeepClone);
        for (OzmObject* object : {made, instance, copy})
        {
            ASSERT_NE(object, nullptr);
            // The class check comes before the cast, because static_cast would accept an object of
            // another class without complaint.
            ASSERT_TRUE(object->Is(OzmIOSettings::ClassId));
            OzmIOSettings* settings = static_cast<OzmIOSettings*>(object);
            EXPECT_EQ(settings->GetIntProp("Import|AdvOptGrp|Cache|CacheSize", 0), 8);
            // The motion record must point back to its own object. If it still pointed to the
            // source, it would change the wrong tree, or a destroyed one.
            EXPECT_EQ(settings->mExportMotion.mSettings, settings);
        }
        EXPECT_EQ(static_cast<OzmIOSettings*>(copy)->GetIntProp("Import|PlugInGrp|PlugInUIWidth", 0), 640);
        if (sourceFirst) source->Destroy();
        for (OzmObject* object : {made, instance, copy})
        {
            OzmIOSettings* settings = static_cast<OzmIOSettings*>(object);
            // Dumping reads the options of each tree in full. In the first round this happens
            // after the source has gone, so it would expose definitions that vanished with it.
            EXPECT_FALSE(DumpIOSettings(*settings).empty());
            object->Destroy();
        }
        if (!sourceFirst) source->Destroy();
    }
}
