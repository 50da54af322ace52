/*
 * Loads shading implementations from XML files and checks the objects that result: tables,
 * operators, constants and their connection to the material. LoaderTest calls the load function
 * directly on the test data folder. LookupFiles instead copies files to a temporary folder, names
 * one in a property of the material and goes through GetImplementation, which shows how locations
 * resolve beside the file and that the search folder is gone afterwards. Failed and rejected loads
 * are covered on both paths.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "cpp/geometry/shading/shading_fixture.h"
#include "geometry/shading/implementation_loader.h"
#include "geometry/shading/implementation_lookup.h"
#include "objects/xref_manager.h"
#include "support/temp_folder.h"

namespace {
// Ends with a slash, so file names are appended directly. By itself it serves as the path of a
// folder in the unreadable file test.
const std::string kData = std::string(OZM_TEST_DATA_DIR) + "/shading/";

struct LoaderTest : ShadingTest
{
    // Uses mManager during construction, so the base fixture must have it ready in its own
    // constructor; SetUp would run too late.
    LoaderTest() : mObject(OzmObject::Create(mManager, "material")) {}

    // A name without a slash is looked for in the test data, so "bare.xml" becomes kData +
    // "bare.xml"; anything with a slash is used unchanged. Without a filter name, a null filter is
    // passed on.
    OzmImplementation* Load(const std::string& file, const char* filter = nullptr)
    {
        const std::string path = file.find('/') == std::string::npos ? kData + file : file;
        return OzmLoadShadingImplementation(path.c_str(), filter ? OzmFindImplementationFilter(filter) : nullptr,
                                            mObject);
    }

    OzmProperty Constant(OzmImplementation* implementation, const char* name)
    {
        // Callers check IsValid on the result to tell whether the constant exists.
        return implementation->GetConstants().Find(name);
    }

    OzmObject* mObject;
};

// Gives one line per entry, such as "gDiffuse <- DiffuseColor (OzmPropertyEntry)", so a whole
// table can be compared as one string.
std::string EntryText(const OzmBindingTableEntry& entry)
{
    return std::string(entry.GetDestination()) + " <- " + entry.GetSource() + " (" + entry.GetEntryType(true) + ")";
}

std::string Entries(const OzmBindingTableBase* table)
{
    std::string text;
    for (size_t i = 0; i < table->GetEntryCount(); ++i)
    {
        const OzmBindingTableEntry& entry = table->GetEntry(i);
        // The joined text leaves out the destination kind, so it is checked here. This must be
        // EXPECT: ASSERT returns without a value and does not compile in a function returning a
        // string.
        EXPECT_STREQ(entry.GetEntryType(false), "OzmSemanticEntry");
        text += EntryText(entry) + "; ";
    }
    return text;
}

TEST_F(LoaderTest, EveryElementAndAttributeForm)
{
    OzmImplementation* implementation = Load("every_form.xml");
    ASSERT_NE(implementation, nullptr);
    EXPECT_TRUE(mObject->IsConnectedSrcObject(implementation));
    EXPECT_STREQ(implementation->GetName(), "hlsl render");
    EXPECT_STREQ(implementation->RenderName.Buffer(), "hlsl render");
    EXPECT_EQ(Text(implementation->Language), "HLSL");
    EXPECT_EQ(Text(implementation->LanguageVersion), "3.0");
    EXPECT_EQ(Text(implementation->RenderAPI), "DirectX");
    EXPECT_EQ(Text(implementation->RenderAPIVersion), "9");

    // Fatal, because the tables are fetched by index afterwards. The operator is not part of this
    // count.
    ASSERT_EQ(implementation->GetTableCount(), 2);
    OzmBindingTable* main = implementation->GetRootTable();
    ASSERT_EQ(main, implementation->GetTable(0));
    EXPECT_EQ(Text(main->TargetName), "main");
    EXPECT_EQ(Text(main->TargetType), "shader");
    EXPECT_EQ(Entries(main), "gDiffuse <- DiffuseColor (OzmPropertyEntry); gLight <- light (OzmBindingsEntry); "
                             "gAngle <- angle (OzmOperatorEntry); ");
    // Found nowhere, a location falls back to its file name.
    EXPECT_EQ(Text(main->DescRelativeURL), "a.fx|b.fxh");
    // Two locations share one property, joined by "|", and each falls back separately.
    EXPECT_EQ(Text(main->DescAbsoluteURL), "a.fx|b.fxh");
    EXPECT_EQ(Text(main->DescTAG), "fx");
    EXPECT_EQ(Text(main->CodeAbsoluteURL), "");
    // No code location was read for this table, so its tag keeps the default of a new table, while
    // the description tag above was replaced.
    EXPECT_EQ(Text(main->CodeTAG), "shader");

    OzmBindingTable* light = implementation->GetTable(1);
    EXPECT_EQ(Text(light->TargetName), "light");
    EXPECT_EQ(Text(light->TargetType), "default");
    EXPECT_EQ(Text(light->CodeRelativeURL), "light.cg");
    EXPECT_EQ(Text(light->CodeAbsoluteURL), "light.cg");
    EXPECT_EQ(Text(light->CodeTAG), "shader");
    EXPECT_EQ(Text(light->DescAbsoluteURL), "");

    OzmBindingOperator* angle = implementation->GetOperatorByTargetName("angle");
    ASSERT_NE(angle, nullptr);
    EXPECT_EQ(Text(angle->FunctionName), "DegreeToRadian");
    EXPECT_EQ(Entries(angle),
              "X <- Angle (OzmPropertyEntry); Y <- f (OzmConstantEntry); Z <- other (OzmOperatorEntry); ");
}

struct ConstantCase
{
    const char* mName;
    // Holding a pointer means that building kConstants takes only an address, so it does not
    // matter whether the library's data type objects are initialised by then.
    const OzmDataType* mDataType;
    OzmDouble4 mValue;  // a text constant compares its text instead
    // Null marks a numeric row, compared through mValue.
    const char* mText;
};

void PrintTo(const ConstantCase& c, std::ostream* os)
{
    *os << c.mName;
}

// clang-format off
const ConstantCase kConstants[] = {
    {"f", &OzmFloatDT, {1.5, 0, 0, 0}, nullptr},
    {"fWord", &OzmFloatDT, {0, 0, 0, 0}, nullptr},
    {"i", &OzmIntDT, {-7, 0, 0, 0}, nullptr},
    {"iWord", &OzmIntDT, {0, 0, 0, 0}, nullptr},
    {"bYes", &OzmBoolDT, {1, 0, 0, 0}, nullptr},
    {"bOff", &OzmBoolDT, {0, 0, 0, 0}, nullptr},
    {"bEnabled", &OzmBoolDT, {1, 0, 0, 0}, nullptr},
    {"bOne", &OzmBoolDT, {0, 0, 0, 0}, nullptr},
    {"c", &OzmColor3DT, {1.0, 0.5, 0.0, 0}, nullptr},
    {"cMissing", &OzmColor3DT, {0.0, 0.25, 0.0, 0}, nullptr},
    {"s", &OzmStringDT, {}, "a & b"},
};
// clang-format on

class Constants : public LoaderTest, public ::testing::WithParamInterface<ConstantCase>
{};

// Loads the file afresh for each row, finds the constant by the row's name and checks the data
// type first, then the value as text or as numbers.
TEST_P(Constants, ReadWithTheirType)
{
    const ConstantCase& c = GetParam();
    OzmImplementation* implementation = Load("every_form.xml");
    ASSERT_NE(implementation, nullptr);
    const OzmProperty constant = Constant(implementation, c.mName);
    ASSERT_TRUE(constant.IsValid());
    EXPECT_EQ(constant.GetPropertyDataType(), *c.mDataType);
    if (c.mText)
    {
        OzmString text;
        constant.Get(&text, eOzmString);
        EXPECT_STREQ(text.Buffer(), c.mText);
        // Text rows end here; their mValue is only a filler.
        return;
    }
    OzmDouble3 value;
    ASSERT_TRUE(constant.Get(&value, eOzmDouble3));
    // Numbers are read as three doubles whatever their type, but a scalar defines only the first
    // one. For "f" just 1.5 is compared, for "c" all of 1.0, 0.5 and 0.0.
    const int components = *c.mDataType == OzmColor3DT ? 3 : 1;
    // Exact comparison works because the expected values, such as 0.25 and 1.5, have exact binary
    // forms.
    for (int k = 0; k < components; ++k) EXPECT_EQ(value[k], c.mValue[k]) << k;
}

INSTANTIATE_TEST_SUITE_P(EveryForm, Constants, ::testing::ValuesIn(kConstants), OzmPrintedParamName());

TEST_F(LoaderTest, OnlyTheExactAttributeNamesAConstant)
{
    OzmImplementation* implementation = Load("every_form.xml");
    ASSERT_NE(implementation, nullptr);
    int children = 0;
    for (OzmProperty child = implementation->GetConstants().GetChild(); child.IsValid(); child = child.GetSibling())
        ++children;
    // The listed ones and the one whose "Name" is not its name.
    EXPECT_EQ(children, int(sizeof kConstants / sizeof kConstants[0]) + 1);
    EXPECT_FALSE(Constant(implementation, "u").IsValid());
    EXPECT_FALSE(Constant(implementation, "capital").IsValid());
    OzmString unnamed;
    ASSERT_TRUE(Constant(implementation, "").Get(&unnamed, eOzmString));
    EXPECT_STREQ(unnamed.Buffer(), "no name");
}

TEST_F(LoaderTest, AttributesLeftOutTakeTheirDefaults)
{
    OzmImplementation* implementation = Load("bare.xml");
    ASSERT_NE(implementation, nullptr);
    EXPECT_STREQ(implementation->GetName(), "");
    // The language element writes both, so the class defaults are gone.
    EXPECT_EQ(Text(implementation->Language), "");
    EXPECT_EQ(Text(implementation->LanguageVersion), "");
    EXPECT_EQ(Text(implementation->RenderAPI), "MentalRay");
    ASSERT_EQ(implementation->GetTableCount(), 1);
    // A newly created table has an empty TargetType, so this text is put there by the load.
    EXPECT_EQ(Text(implementation->GetTable(0)->TargetType), "default");
    EXPECT_EQ(Text(implementation->GetTable(0)->TargetName), "");
}

TEST_F(LoaderTest, ARejectedImplementationStaysUnconnected)
{
    const int objects = mManager->GetObjectCount();
    // The file holds an implementation that this filter refuses. The refusal comes after the
    // object is built, so it stays in the manager without being connected to the material.
    EXPECT_EQ(Load("cgfx.xml", "ImplementationHLSL"), nullptr);
    EXPECT_EQ(mObject->GetSrcObjectCount(), 0);
    OzmObject* made = nullptr;
    for (int i = 0; i < mManager->GetObjectCount(); ++i)
    {
        OzmObject* object = mManager->GetObject(i);
        // A slot may be null, hence the check before Is. The scan keeps the last match, and this
        // manager has loaded just one file so far.
        if (object && object->Is(OzmImplementation::ClassId)) made = object;
    }
    ASSERT_NE(made, nullptr);
    EXPECT_STREQ(made->GetName(), "cg");
    // The table is there, so the content was read before the filter turned the implementation
    // down.
    EXPECT_EQ(static_cast<OzmImplementation*>(made)->GetTableCount(), 1);
    EXPECT_GT(mManager->GetObjectCount(), objects);
    // The same file loads under the other filter, which shows that the filter alone caused the
    // refusal.
    EXPECT_NE(Load("cgfx.xml", "ImplementationCGFX"), nullptr);
}

TEST_F(LoaderTest, AnUnreadableFileIsReportedAndMakesNothing)
{
    struct Row
    {
        std::string mPath;
    };
    // The rows are broken XML, a file that does not exist and a folder. The missing name contains
    // printf conversions, which must appear unchanged in the message, so the path cannot serve as
    // a format string.
    for (const Row& row : {Row{kData + "malformed.xml"}, Row{kData + "missing %s%n%d.xml"}, Row{kData}})
    {
        const int objects = mManager->GetObjectCount();
        // GoogleTest allows one stdout capture at a time, so each pass must end its own before the
        // next begins.
        testing::internal::CaptureStdout();
        EXPECT_EQ(Load(row.mPath), nullptr);
        EXPECT_EQ(testing::internal::GetCapturedStdout(), "Error: Cannot read file " + row.mPath + "\n");
        // Unlike a rejected implementation, an unreadable file leaves no object behind.
        EXPECT_EQ(mManager->GetObjectCount(), objects) << row.mPath;
    }
}

TEST_F(LoaderTest, NothingOutsideTheFileAddsToIt)
{
    // Nothing is validated either, so nothing is printed.
    testing::internal::CaptureStderr();
    OzmImplementation* implementation = Load("outside_references.xml", "ImplementationHLSL");
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
    ASSERT_NE(implementation, nullptr);
    EXPECT_STREQ(implementation->GetName(), "");
    EXPECT_FALSE(Constant(implementation, "leaked").IsValid());
    for (const char* name : {"inner", "fromDtd"})
    {
        OzmString text;
        // Both constants must exist, with empty text: the load goes on and leaves out what their
        // references stand for.
        ASSERT_TRUE(Constant(implementation, name).Get(&text, eOzmString)) << name;
        EXPECT_STREQ(text.Buffer(), "") << name;
    }
}

// ---- Loading through the lookup -----------------------------------------------------

struct LookupFiles : LoaderTest
{
    LookupFiles()
    {
        std::filesystem::create_directories(mFolder / "sub");
        // The copy gets a new name and sits beside a.fx and sub/b.fxh, so the locations that fell
        // back to bare file names in the direct load can be found here.
        std::filesystem::copy_file(kData + "every_form.xml", mFolder / "shader.xml");
        std::filesystem::copy_file(kData + "cgfx.xml", mFolder / "cgfx.xml");
        std::filesystem::copy_file(kData + "malformed.xml", mFolder / "malformed.xml");
        WriteBytes(mFolder / "a.fx", "float4 main();");
        WriteBytes(mFolder / "sub/b.fxh", "");
        mXRef = mManager->GetXRefManager();
        // A project that is there before any load. The later count of 1 then shows that cleaning
        // up removes the temporary project and keeps this one.
        mXRef->AddProject("Textures", "/nowhere");
    }

    // The path the object's "ImplementationHLSL" names.
    void Names(const std::string& path)
    {
        AddProperty(mObject, OzmStringDT, "ImplementationHLSL", OzmString(path.c_str()), eOzmString);
    }

    // Built before the constructor body runs, which creates files in it.
    TempFolder mFolder;
    OzmXRefManager* mXRef;
};

TEST_F(LookupFiles, LocationsResolveBesideTheFileWhileItLoads)
{
    Names(mFolder / "shader.xml");
    testing::internal::CaptureStdout();
    OzmImplementation* implementation = GetImplementation(mObject, "ImplementationHLSL");
    // A failed read prints an error line to stdout, so silence is part of a good load.
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
    ASSERT_NE(implementation, nullptr);
    const std::string expected = (mFolder / "a.fx") + "|" + (mFolder / "sub/b.fxh");
    EXPECT_EQ(Text(implementation->GetRootTable()->DescAbsoluteURL), expected);
    // Once found, a location gives the same full path in the relative property as in the absolute
    // one.
    EXPECT_EQ(Text(implementation->GetRootTable()->DescRelativeURL), expected);
    // Connected by the load, so found again without the file.
    std::filesystem::remove(mFolder / "shader.xml");
    // The same pointer comes back, so the connected object was reused and not loaded again.
    EXPECT_EQ(GetImplementation(mObject, "ImplementationHLSL"), implementation);
}

TEST_F(LookupFiles, TheFilesFolderIsASearchFolderOnlyWhileItLoads)
{
    struct Row
    {
        const char* mFile;
        bool mFound;
    };
    // One row per way out of a load: accepted, refused by the filter, malformed and missing. The
    // folder must be dropped on each of them.
    for (const Row& row :
         {Row{"shader.xml", true}, Row{"cgfx.xml", false}, Row{"malformed.xml", false}, Row{"missing.xml", false}})
    {
        // A fresh material per row, because the implementation connected in the first row would
        // otherwise be found again and hide the later failures.
        OzmObject* material = OzmObject::Create(mManager, row.mFile);
        AddProperty(material, OzmStringDT, "ImplementationHLSL", OzmString((mFolder / row.mFile).c_str()), eOzmString);
        testing::internal::CaptureStdout();
        EXPECT_EQ(GetImplementation(material, "ImplementationHLSL") != nullptr, row.mFound) << row.mFile;
        // Ends the capture and discards the text, since only some rows print an error and the
        // messages are checked elsewhere.
        testing::internal::GetCapturedStdout();
        // The name under which the file's folder is registered during a load; null means that it
        // has been removed.
        EXPECT_EQ(mXRef->ProjectUrl("Implementation Path"), nullptr) << row.mFile;
        EXPECT_EQ(mXRef->GetProjectCount(), 1) << row.mFile;
    }
}
}  // namespace
