// Version-6 implementation, binding-table, binding-operator and container
// records: entries in order and the objects back through the reader.

#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <string>

#include "cpp/fileio/native_file_fixture.h"
#include "fileio/io_settings.h"
#include "fileio/native/v6/reader_ozm6.h"
#include "fileio/native/v6/writer_ozm6.h"
#include "geometry/shading/binding_operator.h"
#include "geometry/shading/binding_table.h"
#include "geometry/shading/implementation.h"
#include "objects/container.h"
#include "objects/criteria.h"
#include "objects/data_type.h"
#include "objects/manager.h"
#include "objects/status.h"
#include "scenegraph/scene.h"
#include "support/native_text_parser.h"
#include "support/temp_folder.h"

namespace {
using native_test::World;
using namespace native_text;

// Fills a table with entries whose strings carry their index, such as "source1" and
// "destination1", so that a lost or misplaced entry shows by its text. It takes the common base
// and so serves both tables and operators. The first suite below writes such objects in binary and
// in text and reads them into a second World; the second suite does the same with a table whose
// description files are embedded.
void AddEntries(OzmBindingTableBase& table, int count)
{
    for (int i = 0; i < count; ++i)
    {
        OzmBindingTableEntry& entry = table.AddNewEntry();
        const std::string source = "source" + std::to_string(i);
        const std::string destination = "destination" + std::to_string(i);
        entry.SetSource(source.c_str());
        entry.SetEntryType("OzmPropertyEntry", true);
        entry.SetDestination(destination.c_str());
        entry.SetEntryType("OzmSemanticEntry", false);
    }
}

// The parameter is the writer's file mode, eBinary or eASCII, held as an int and handed to the
// writer unchanged.
class V6ContainerRecords : public ::testing::TestWithParam<int>
{};

TEST_P(V6ContainerRecords, ShadingObjectsAndContainersComeBack)
{
    TempFolder folder;
    World world;
    OzmImplementation::Create(world.scene, "shader");
    // The counts differ, two entries here and three for the operator, so that neither can pass for
    // the other after reading.
    AddEntries(*OzmBindingTable::Create(world.scene, "table"), 2);
    AddEntries(*OzmBindingOperator::Create(world.scene, "operator"), 3);
    // Created on the manager and not on the scene like the three objects before it, hence the
    // explicit connection that follows.
    OzmContainer* container = OzmContainer::Create(world.manager, "box");
    world.scene->RootProperty.ConnectSrcObject(container);
    const OzmString name("props.box");
    container->TemplateName.Set(&name, eOzmString);
    OzmStatus status;
    const std::string path = folder / "shading.ozm";
    OzmWriterOzm6 writer(*world.manager, nullptr, GetParam(), 3, status);
    ASSERT_TRUE(writer.FileCreate(path.c_str()));
    ASSERT_TRUE(writer.Write(world.scene)) << status.GetErrorString();
    // The file has to be closed before its bytes are parsed and before the reader opens it.
    ASSERT_TRUE(writer.FileClose());
    // The text parser can only look at the ASCII form. The binary form is checked by reading it
    // back alone.
    if (GetParam() == OzmWriterOzm6::eASCII)
    {
        const Text text = Parse(ReadBytes(path));
        const Field* written = text.top.Find("Objects")->Find("BindingOperator");
        ASSERT_NE(written, nullptr);
        const auto entries = written->All("Entry");
        ASSERT_EQ(entries.size(), 3u);
        // Each entry is one line of four values: source, source type, destination, destination
        // type. Index 2 is the last of the three entries, so the order is checked as well.
        EXPECT_EQ(entries[2]->values,
                  (std::vector<std::string>{"source2", "OzmPropertyEntry", "destination2", "OzmSemanticEntry"}));
    }

    World other;
    OzmStatus readStatus;
    OzmReaderOzm6 reader(*other.manager, nullptr, 0, readStatus);
    ASSERT_TRUE(reader.FileOpen(path.c_str()));
    ASSERT_TRUE(reader.Read(other.scene)) << readStatus.GetErrorString();
    reader.FileClose();
    ASSERT_NE(other.Find<OzmImplementation>(), nullptr);
    EXPECT_STREQ(other.Find<OzmImplementation>()->GetName(), "shader");
    OzmBindingOperator* readOperator = other.Find<OzmBindingOperator>();
    ASSERT_NE(readOperator, nullptr);
    ASSERT_EQ(readOperator->GetEntryCount(), 3u);
    EXPECT_STREQ(readOperator->GetEntry(1).GetSource(), "source1");
    EXPECT_STREQ(readOperator->GetEntry(1).GetEntryType(false), "OzmSemanticEntry");
    OzmBindingTable* readTable = nullptr;
    // Compares the exact class id, so the operator, which shares the table's base class, is not
    // taken for it. With several matches the last one would win.
    for (int i = 0; i < other.scene->GetSrcObjectCount(); ++i)
        if (OzmObject* object = other.scene->GetSrcObject(i); object->GetClassId() == OzmBindingTable::ClassId)
            readTable = static_cast<OzmBindingTable*>(object);
    ASSERT_NE(readTable, nullptr);
    EXPECT_EQ(readTable->GetEntryCount(), 2u);
    OzmContainer* readContainer = other.Find<OzmContainer>();
    ASSERT_NE(readContainer, nullptr);
    EXPECT_STREQ(readContainer->TemplateName.Get().Buffer(), "props.box");
}

std::string ModeName(const ::testing::TestParamInfo<int>& param)
{
    return param.param == OzmWriterOzm6::eASCII ? "Ascii" : "Binary";
}

INSTANTIATE_TEST_SUITE_P(Modes, V6ContainerRecords,
                         ::testing::Values(int(OzmWriterOzm6::eBinary), int(OzmWriterOzm6::eASCII)), ModeName);
// A binding table's description files travel inside binary files when
// media are embedded: one "File" block per name, extracted on reading into
// the media folder, the table naming the extracted files. A property listed
// among the skipped ones keeps them out.
class V6BindingTableFiles : public ::testing::TestWithParam<bool>
{};

TEST_P(V6BindingTableFiles, EmbeddedAndExtractedUnlessSkipped)
{
    const bool skipped = GetParam();
    TempFolder folder;
    const std::string first = folder / "first.xml";
    const std::string second = folder / "second.xml";
    WriteBytes(first, "<first/>");
    WriteBytes(second, "<second/>");
    World world;
    OzmBindingTable* table = OzmBindingTable::Create(world.scene, "table");
    // Several files share one string property, with "|" between the paths. The reader's result
    // further down has the same form.
    const OzmString both((first + "|" + second).c_str());
    table->DescAbsoluteURL.Set(&both, eOzmString);
    OzmIOSettings* out = OzmIOSettings::Create(world.manager, "out");
    out->SetBoolProp("Export|AdvOptGrp|Ozm|EMBEDDED", true);
    if (skipped)
    {
        OzmProperty group = out->GetProperty("Export|AdvOptGrp|Ozm|Embedded_Skipped_Properties");
        // The group may not exist in these settings yet and is then added under the "Ozm" group.
        if (!group.IsValid())
            group = out->AddPropertyGroup(out->GetProperty("Export|AdvOptGrp|Ozm"), "Embedded_Skipped_Properties");
        // The list entry is called "first", and its value is the name of the property to skip. The
        // name given is DescRelativeURL although the test sets only DescAbsoluteURL; this one
        // entry must keep both files out.
        const OzmString name("DescRelativeURL");
        ASSERT_TRUE(out->AddProperty(group, "first", OzmStringDT, "", &name).IsValid());
    }
    OzmStatus status;
    const std::string path = folder / "table.ozm";
    {
        // The inner scope ends the writer before the settings it was given are destroyed.
        OzmWriterOzm6 writer(*world.manager, nullptr, OzmWriterOzm6::eBinary, 3, status);
        writer.SetIOSettings(out);
        ASSERT_TRUE(writer.FileCreate(path.c_str()));
        ASSERT_TRUE(writer.Write(world.scene)) << status.GetErrorString();
        ASSERT_TRUE(writer.FileClose());
    }
    out->Destroy();
    // One comparison for both cases: the content of the second file must be missing when skipped
    // and present as plain bytes when embedded.
    EXPECT_EQ(ReadBytes(path).find("<second/>") == std::string::npos, skipped);
    // The originals go before the reading starts, so content found afterwards can only come from
    // the written file.
    std::remove(first.c_str());
    std::remove(second.c_str());

    World other;
    OzmStatus readStatus;
    OzmReaderOzm6 reader(*other.manager, nullptr, 0, readStatus);
    ASSERT_TRUE(reader.FileOpen(path.c_str()));
    ASSERT_TRUE(reader.Read(other.scene)) << readStatus.GetErrorString();
    reader.FileClose();
    OzmBindingTable* read = other.Find<OzmBindingTable>();
    ASSERT_NE(read, nullptr);
    if (skipped)
    {
        // Nothing was extracted, so the table keeps the original paths, even though those files
        // are gone by now.
        EXPECT_STREQ(read->DescAbsoluteURL.Get().Buffer(), both.Buffer());
        return;
    }
    // The media folder lies beside the file and takes its name with another extension: table.ozm
    // gives table.ozd. The absolute URL holds full paths and the relative one starts at the file's
    // own folder; both keep the order of the files.
    const std::string media = folder / "table.ozd";
    EXPECT_EQ(std::string(read->DescAbsoluteURL.Get().Buffer()), media + "/first.xml|" + media + "/second.xml");
    EXPECT_STREQ(read->DescRelativeURL.Get().Buffer(), "table.ozd/first.xml|table.ozd/second.xml");
    EXPECT_EQ(ReadBytes(media + "/second.xml"), "<second/>");
}

std::string OptionName(const ::testing::TestParamInfo<bool>& param)
{
    return param.param ? "Skipped" : "Embedded";
}

INSTANTIATE_TEST_SUITE_P(Options, V6BindingTableFiles, ::testing::Values(false, true), OptionName);
}  // namespace
