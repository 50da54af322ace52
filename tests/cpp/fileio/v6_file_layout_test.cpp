// Version-6 files as the writer lays them out, read back by a small parser
// of the text form of this test's own (and, for the binary form, by the
// codec tests' record walker): sections and banners, definitions, record
// heads, connections of every kind, the "Version5" block and the summary;
// then the same files through the reader, and the writer's failures.

#include <gtest/gtest.h>

#include <algorithm>
#include <clocale>
#include <cstring>
#include <filesystem>
#include <map>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "fileio/io_settings.h"
#include "fileio/native/codec/ozm_io.h"
#include "fileio/native/v6/reader_ozm6.h"
#include "fileio/native/v6/writer_ozm6.h"
#include "geometry/deformer.h"
#include "geometry/geometry.h"
#include "geometry/mesh.h"
#include "objects/blob.h"
#include "objects/display_layer.h"
#include "objects/document.h"
#include "objects/document_info.h"
#include "objects/manager.h"
#include "objects/status.h"
#include "scenegraph/global_light_settings.h"
#include "scenegraph/global_settings.h"
#include "scenegraph/node.h"
#include "scenegraph/node_attribute.h"
#include "scenegraph/scene.h"
#include "support/comma_locale.h"
#include "support/derived_class.h"
#include "support/memory_user_stream.h"
#include "support/native_text_parser.h"
#include "support/temp_folder.h"

namespace {
using namespace native_text;

// ---- The scene ---------------------------------------------------------------------------

struct World
{
    // The scene is created in the manager, so manager must stay declared before scene: members are
    // initialised in the order of their declaration.
    World() : manager(OzmManager::Create()), scene(OzmScene::Create(manager, "Scene")) {}
    // Only the manager is destroyed here; the scene gets no call of its own.
    ~World() { manager->Destroy(); }
    // A copy would hold the same manager and destroy it a second time.
    World(const World&) = delete;
    World& operator=(const World&) = delete;

    OzmManager* manager;
    OzmScene* scene;
};

// Adds a property to the object and flags it as user-defined, which appears as "U" in its record.
// The returned property refers to the one on the object, so callers connect or set it straight
// away.
OzmProperty UserProperty(OzmObject* object, const OzmDataType& type, const char* name)
{
    OzmProperty property = OzmProperty::Create(object, type, name);
    property.ModifyFlag(OzmPropertyFlags::eUserDefined, true);
    return property;
}

// Two layers joined in every way a connection record can tell, a nested
// document with a member, the scene's information, time markers and a
// shadow plane.
struct Sample
{
    // In the connections below the argument is the source and the property it is called on is the
    // destination. The file names the source first, so connecting second to first is written as
    // second, then first.
    explicit Sample(World& world)
    {
        OzmScene* scene = world.scene;
        OzmDocumentInfo* info = OzmDocumentInfo::Create(world.manager, "");
        info->mTitle = "Harbour";
        scene->SetDocumentInfo(info);
        first = OzmDisplayLayer::Create(scene, "first");
        second = OzmDisplayLayer::Create(scene, "second");
        first->RootProperty.ConnectSrcObject(second);                                  // OO
        UserProperty(first, OzmDoubleDT, "Target").ConnectSrcObject(second);           // OP
        UserProperty(first, OzmDoubleDT, "Driven").ConnectSrcProperty(second->Color);  // PP
        first->RootProperty.ConnectSrcProperty(second->Show);                          // PO
        UserProperty(first, OzmDoubleDT, "Owner").ConnectSrcObject(scene);             // EP
        nested = OzmDocument::Create(scene, "Library");
        // This is the third display layer, but a member of the nested document and not of the
        // scene. The tests count it with the others and expect its name to carry the document's.
        OzmDisplayLayer::Create(nested, "mast");  // OD

        OzmGlobalSettings* settings = scene->GetGlobalSettings();
        settings->SetTimeMode(OzmTime::eFrames24);
        // Markers at 0, 1 and 2 seconds, of which just the middle one loops, so a swapped or
        // shifted marker is noticed.
        for (int i = 0; i < 3; ++i)
        {
            OzmGlobalSettings::TimeMarker marker;
            marker.mName = i == 0 ? "start" : i == 1 ? "middle" : "end";
            marker.mTime = OzmTime(i * OzmTime::kTicksPerSecond);
            marker.mLoop = i == 1;
            settings->AddTimeMarker(marker);
        }
        settings->SetCurrentTimeMarker(2);
        // Raw tick counts, which the test of the "Version5" block expects to find unchanged as 100
        // and 900000.
        settings->SetTimelineDefaultTimeSpan(OzmTimeSpan(OzmTime(100), OzmTime(900000)));
        OzmGlobalLightSettings::ShadowPlane plane;
        plane.mOrigin = OzmVector4(1, 2, 3);
        plane.mEnable = false;
        scene->GlobalLightSettings().AddShadowPlane(plane);
        // The alpha of 0.3 is there to be dropped: the file is expected to hold 1 in its place.
        scene->GlobalLightSettings().SetFogColor(OzmColor(0.5, 0.25, 0.125, 0.3));
    }

    // These objects live in the world's scene; Sample just points to them.
    OzmDisplayLayer* first;
    OzmDisplayLayer* second;
    OzmDocument* nested;
};

// Runs the whole sequence the writer needs: settings and version first, then create, write and
// close. False from any of the three steps makes the result false, and the reason is left in
// status.
bool Save(World& world, const std::string& path, int mode, OzmStatus& status, OzmIOSettings* settings = nullptr,
          const char* version = "")
{
    OzmWriterOzm6 writer(*world.manager, nullptr, mode, 3, status);
    writer.SetIOSettings(settings);
    writer.SetFileExportVersion(OzmString(version));
    if (!writer.FileCreate(path.c_str())) return false;
    const bool written = writer.Write(world.scene);
    // Closed in a statement of its own, so that a failed Write does not skip it, as a
    // short-circuited && would.
    const bool closed = writer.FileClose();
    return written && closed;
}

// Opens, reads into the world's scene and closes. The form of the file is not passed in: text,
// binary and encrypted files all come through here. The result is that of Read.
bool Load(World& world, const std::string& path, OzmStatus& status, OzmIOSettings* settings = nullptr)
{
    OzmReaderOzm6 reader(*world.manager, nullptr, 0, status);
    reader.SetIOSettings(settings);
    if (!reader.FileOpen(path.c_str())) return false;
    const bool read = reader.Read(world.scene);
    reader.FileClose();
    return read;
}

// Finds the first direct member with the name, or null. Members of a nested document are not
// searched, which lets a test tell whether "mast" ended up in the library or in the scene.
OzmObject* Member(OzmDocument* document, const char* name)
{
    for (int i = 0; i < document->GetSrcObjectCount(); ++i)
        if (std::strcmp(document->GetSrcObject(i)->GetName(), name) == 0) return document->GetSrcObject(i);
    return nullptr;
}

// ---- Layout -----------------------------------------------------------------------------

TEST(V6FileLayout, SectionsBannersDefinitionsAndRecordHeads)
{
    TempFolder folder;
    World world;
    Sample sample(world);
    OzmStatus status;
    ASSERT_TRUE(Save(world, folder / "text.ozm", OzmWriterOzm6::eASCII, status)) << status.GetErrorString();
    const Text text = Parse(ReadBytes(folder / "text.ozm"));

    // The names are compared as a list, so an extra, missing or moved section fails.
    EXPECT_EQ(text.topNames, (std::vector<std::string>{"OZMHeaderExtension", "Document", "References", "Definitions",
                                                       "Objects", "Connections", "Takes", "Version5"}));
    // Each banner: its title, a ruler of so many dashes and an empty line,
    // after an empty line or straight after the section before.
    std::vector<std::string> lines;
    {
        // The banners are looked for in the raw lines, since their exact text and the empty lines
        // around them are what is tested.
        std::istringstream in(ReadBytes(folder / "text.ozm"));
        for (std::string line; std::getline(in, line);) lines.push_back(line);
    }
    const struct
    {
        const char* title;
        size_t dashes;
        // The first five banners have an empty line above them; the last two follow directly on
        // the line that ends the section before.
        bool blankBefore;
    } banners[] = {{" Document Description", 66, true}, {" Document References", 66, true},
                   {" Object definitions", 66, true},   {" Object properties", 66, true},
                   {" Object connections", 66, true},   {"Takes and animation section", 52, false},
                   {"Version 5 settings", 66, false}};
    for (const auto& banner : banners)
    {
        const auto found = std::find(lines.begin(), lines.end(), std::string(";") + banner.title);
        ASSERT_NE(found, lines.end()) << banner.title;
        // The checks below read one line before the title and two after it, so both neighbours
        // must exist first.
        ASSERT_NE(found, lines.begin()) << banner.title;
        ASSERT_LT(found + 2, lines.end()) << banner.title;
        EXPECT_EQ(*(found + 1), ";" + std::string(banner.dashes, '-')) << banner.title;
        EXPECT_EQ(*(found + 2), "") << banner.title;
        EXPECT_EQ((found - 1)->empty(), banner.blankBefore) << banner.title;
    }
    EXPECT_EQ(text.top.Find("OZMHeaderExtension")->Find("OZMVersion")->values, std::vector<std::string>{"6100"});
    EXPECT_EQ(text.top.Find("Document")->Find("Name")->values, std::vector<std::string>{"Scene"});

    const Field& definitions = *text.top.Find("Definitions");
    EXPECT_EQ(definitions.Find("Version")->values[0], "100");
    std::map<std::string, std::string> counts;
    int total = 0;
    // Collects the count of each type and their sum, so that the section's own total can be
    // checked against its entries: 1 + 1 + 3 + 1 = 6.
    for (const Field* type : definitions.All("ObjectType"))
    {
        counts[type->values[0]] = type->Find("Count")->values[0];
        total += std::stoi(type->Find("Count")->values[0]);
    }
    // The three CollectionExclusive objects are the layers first, second and mast, so members of a
    // nested document are counted too.
    EXPECT_EQ(counts,
              (std::map<std::string, std::string>{
                  {"SceneInfo", "1"}, {"GlobalSettings", "1"}, {"CollectionExclusive", "3"}, {"Document", "1"}}));
    EXPECT_EQ(definitions.Find("Count")->values[0], std::to_string(total));

    const Field& objects = *text.top.Find("Objects");
    const Field* layer = objects.Find("CollectionExclusive");
    ASSERT_NE(layer, nullptr);
    EXPECT_EQ(layer->values, (std::vector<std::string>{"DisplayLayer::first", "DisplayLayer"}));
    ASSERT_NE(layer->Find("Properties60"), nullptr);
    const Field* target = nullptr;
    for (const Field* property : layer->Find("Properties60")->All("Property"))
        if (property->values[0] == "Target") target = property;
    ASSERT_NE(target, nullptr);
    // Name, type, user flag and value. The value is 0 because the sample connects the property but
    // does not set it.
    EXPECT_EQ(target->values, (std::vector<std::string>{"Target", "double", "U", "0"}));
    const Field* info = objects.Find("SceneInfo");
    ASSERT_NE(info, nullptr);
    EXPECT_EQ(info->values, (std::vector<std::string>{"SceneInfo::GlobalInfo", "UserData"}));
    EXPECT_EQ(info->Find("MetaData")->Find("Title")->values[0], "Harbour");
    // The second value, the sub-type, is written even when it is empty.
    EXPECT_EQ(objects.Find("Document")->values, (std::vector<std::string>{"Document::Library", ""}));
    // The records in the families' order, the generic records last.
    std::vector<std::string> order;
    // Runs of equal names are folded into one: the three layers give a single CollectionExclusive.
    // If records of one type were split by another type, the name would appear twice and the
    // comparison would fail.
    for (const Field& record : objects.block)
        if (order.empty() || order.back() != record.name) order.push_back(record.name);
    EXPECT_EQ(order, (std::vector<std::string>{"Document", "SceneInfo", "GlobalSettings", "CollectionExclusive"}));
    EXPECT_EQ(objects.Find("GlobalSettings")->Find("Version")->values[0], "1000");

    std::vector<std::vector<std::string>> connects;
    for (const Field* connect : text.top.Find("Connections")->All("Connect")) connects.push_back(connect->values);
    // Each record has the kind, the source, the source's property if it has one, the destination,
    // and the destination's property if it has one. PP therefore has five values and OO three.
    const std::vector<std::vector<std::string>> expected{
        {"OO", "DisplayLayer::second", "DisplayLayer::first"},
        {"OP", "DisplayLayer::second", "DisplayLayer::first", "Target"},
        {"PP", "DisplayLayer::second", "Color", "DisplayLayer::first", "Driven"},
        {"EP", "Scene::Scene", "DisplayLayer::first", "Owner"},
        {"PO", "DisplayLayer::second", "Show", "DisplayLayer::first"},
        {"OD", "DisplayLayer::Library::mast", "Document::Library"}};
    // Only the presence of each record is asked for; other connections and any order are accepted.
    for (const auto& record : expected)
        EXPECT_NE(std::find(connects.begin(), connects.end(), record), connects.end()) << record[0];
}

// Compares the block with the values Sample set, field by field, so a change to Sample has to be
// followed here.
TEST(V6FileLayout, Version5BlockHoldsTheSettingsAsWritten)
{
    TempFolder folder;
    World world;
    Sample sample(world);
    OzmStatus status;
    ASSERT_TRUE(Save(world, folder / "text.ozm", OzmWriterOzm6::eASCII, status)) << status.GetErrorString();
    const Text text = Parse(ReadBytes(folder / "text.ozm"));
    const Field& version5 = *text.top.Find("Version5");
    EXPECT_EQ(version5.Find("AmbientRenderSettings")->Find("Version")->values[0], "101");
    // The fog colour is written opaque.
    EXPECT_EQ(version5.Find("FogOptions")->Find("FogColor")->values,
              (std::vector<std::string>{"0.5", "0.25", "0.125", "1"}));
    const Field& planes = *version5.Find("ShadowPlanes");
    EXPECT_EQ(planes.Find("Version")->values[0], "108");
    EXPECT_EQ(planes.Find("Count")->values[0], "1");
    // The row starts with the plane's origin, 1, 2, 3, as set in the sample.
    EXPECT_EQ(planes.Find("Plane")->values, (std::vector<std::string>{"1", "2", "3", "0", "1", "0", "0"}));
    const Field& settings = *version5.Find("Settings");
    // The time mode eFrames24 appears as the frame rate itself.
    EXPECT_EQ(settings.Find("FrameRate")->values[0], "24");
    EXPECT_EQ(settings.Find("ReferenceTimeIndex")->values[0], "2");
    ASSERT_EQ(settings.All("TimeMarker").size(), 3u);
    // The index counts from 0, so 1 is the second marker, the one that loops.
    EXPECT_EQ(settings.Find("TimeMarker", 1)->values[0], "middle");
    EXPECT_EQ(settings.Find("TimeMarker", 1)->Find("Loop")->values[0], "1");
    EXPECT_EQ(settings.Find("TimeLineStartTime")->values[0], "100");
    EXPECT_EQ(settings.Find("TimeLineStopTime")->values[0], "900000");
    // The sample sets no camera; this name is what the writer puts in when nothing was chosen.
    EXPECT_EQ(version5.Find("RendererSetting")->Find("DefaultCamera")->values[0], "Producer Perspective");
}

TEST(V6FileLayout, SummarySectionInBinaryFilesOnly)
{
    TempFolder folder;
    World world;
    Sample sample(world);
    // The models under the root, at any depth, leaves with and without an
    // attribute; a node outside the tree is not counted.
    OzmNode* root = world.scene->GetRootNode();
    // The starting count is taken rather than assumed, and the test then adds exactly four models:
    // top, middle, leaf and side.
    const int before = root->GetChildCount(true);
    OzmNode* top = OzmNode::Create(world.scene, "top");
    top->SetNodeAttribute(OzmNull::Create(world.scene, "topNull"));
    root->AddChild(top);
    OzmNode* parent = top;
    // Builds a chain, each node under the one before, so the count has to go deeper than the
    // root's children. After the loop parent is the leaf.
    for (const char* name : {"middle", "leaf"})
    {
        OzmNode* child = OzmNode::Create(world.scene, name);
        parent->AddChild(child);
        parent = child;
    }
    parent->SetNodeAttribute(OzmNull::Create(world.scene, "leafNull"));
    root->AddChild(OzmNode::Create(world.scene, "side"));
    // Created in the scene but added to no parent, so it must not raise the count.
    OzmNode::Create(world.scene, "outside");
    ASSERT_EQ(root->GetChildCount(true), before + 4);
    for (int mode : {OzmWriterOzm6::eBinary, OzmWriterOzm6::eASCII})
    {
        OzmStatus status;
        const std::string path = folder / "summary.ozm";
        ASSERT_TRUE(Save(world, path, mode, status)) << status.GetErrorString();
        OzmStatus scratch;
        // The codec opens the file directly, because the summary is a section of its own that has
        // to be selected by index.
        OzmIO io(OzmIO::BinaryNormal, scratch);
        ASSERT_TRUE(io.OpenProject(path.c_str(), nullptr, false, false));
        const bool binary = mode == OzmWriterOzm6::eBinary;
        // Section 0 is in both forms; the binary file has one more, at index 1.
        ASSERT_EQ(io.GetLastSectionIndex(), binary ? 1 : 0);
        if (binary)
        {
            ASSERT_TRUE(io.SelectSection(1));
            ASSERT_TRUE(io.BeginFieldRead("Summary"));
            ASSERT_TRUE(io.BeginBlockRead());
            // The defaults passed here and below (0, true, -1) differ from the expected values, so
            // a missing field cannot pass for a correct one.
            EXPECT_EQ(io.ReadFieldInt("Version", 0), 101);
            EXPECT_FALSE(io.ReadFieldBool("Template", true));
            ASSERT_TRUE(io.BeginFieldRead("ContentCount"));
            ASSERT_TRUE(io.BeginBlockRead());
            EXPECT_STREQ(io.ReadFieldString("Version", ""), "100");
            EXPECT_EQ(io.ReadFieldInt("Model", -1), before + 4);
        }
        io.CloseProject();
    }
}

TEST(V6FileLayout, SummaryMarksTemplatesByTheNameAfterTheLastColon)
{
    // What follows the last colon must be exactly the marker. For "a:b:~ozmexport~" that is the
    // marker; for "~ozmexport~:x" it is "x", so the file is not marked.
    const struct
    {
        const char* name;
        bool marked;
    } cases[] = {{"~ozmexport~", true},   {"lib:~ozmexport~", true}, {"a:b:~ozmexport~", true}, {"~ozmexport~x", false},
                 {"x~ozmexport~", false}, {"~ozmexport~:x", false},  {"~ozmexport", false},     {"plain", false}};
    TempFolder folder;
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        World world;
        // An ordinary node comes first, so looking at the first child alone would miss the marked
        // one.
        world.scene->GetRootNode()->AddChild(OzmNode::Create(world.scene, "before"));
        world.scene->GetRootNode()->AddChild(OzmNode::Create(world.scene, c.name));
        OzmStatus status;
        const std::string path = folder / "template.ozm";
        ASSERT_TRUE(Save(world, path, OzmWriterOzm6::eBinary, status)) << status.GetErrorString();
        OzmStatus scratch;
        OzmIO io(OzmIO::BinaryNormal, scratch);
        ASSERT_TRUE(io.OpenProject(path.c_str(), nullptr, false, false));
        ASSERT_TRUE(io.SelectSection(1));
        ASSERT_TRUE(io.BeginFieldRead("Summary"));
        ASSERT_TRUE(io.BeginBlockRead());
        // The default is the opposite of the expected value, so the test fails if the field is not
        // there.
        EXPECT_EQ(io.ReadFieldBool("Template", !c.marked), c.marked);
        io.CloseProject();
    }
}

// ---- Reading back --------------------------------------------------------------------

TEST(V6RoundTrip, ConnectionsMarkersAndNestingComeBack)
{
    TempFolder folder;
    World world;
    Sample sample(world);
    // The sample is built once and saved three times, so each save must also leave the scene fit
    // for the next.
    for (int mode : {OzmWriterOzm6::eBinary, OzmWriterOzm6::eASCII, OzmWriterOzm6::eEncrypted})
    {
        SCOPED_TRACE(mode);
        OzmStatus status;
        const std::string path = folder / "round.ozm";
        ASSERT_TRUE(Save(world, path, mode, status)) << status.GetErrorString();
        World other;
        OzmStatus readStatus;
        ASSERT_TRUE(Load(other, path, readStatus)) << readStatus.GetErrorString();
        OzmObject* first = Member(other.scene, "first");
        OzmObject* second = Member(other.scene, "second");
        ASSERT_TRUE(first && second);
        EXPECT_TRUE(first->RootProperty.IsConnectedSrcObject(second));
        EXPECT_TRUE(first->FindProperty("Target").IsConnectedSrcObject(second));
        EXPECT_TRUE(first->FindProperty("Driven").IsConnectedSrcProperty(second->FindProperty("Color")));
        EXPECT_TRUE(first->RootProperty.IsConnectedSrcProperty(second->FindProperty("Show")));
        // The source has to be the scene that was read into, not a separate object with the
        // scene's name.
        EXPECT_TRUE(first->FindProperty("Owner").IsConnectedSrcObject(other.scene));
        OzmDocument* nested = OzmCast<OzmDocument>(Member(other.scene, "Library"));
        ASSERT_NE(nested, nullptr);
        EXPECT_NE(Member(nested, "mast"), nullptr);
        // Together with the check before it, this shows that mast went into the library and was
        // not also left in the scene.
        EXPECT_EQ(Member(other.scene, "mast"), nullptr);

        OzmGlobalSettings* settings = other.scene->GetGlobalSettings();
        ASSERT_EQ(settings->GetTimeMarkerCount(), 3);
        EXPECT_STREQ(settings->GetTimeMarker(1).mName.Buffer(), "middle");
        EXPECT_TRUE(settings->GetTimeMarker(1).mLoop);
        EXPECT_EQ(settings->GetTimeMarker(2).mTime.Get(), 2 * OzmTime::kTicksPerSecond);
        EXPECT_EQ(settings->GetCurrentTimeMarker(), 2);
        EXPECT_EQ(settings->GetTimeMode(), OzmTime::eFrames24);
        // The count is asserted first because the next line dereferences plane 0.
        ASSERT_EQ(other.scene->GlobalLightSettings().GetShadowPlaneCount(), 1);
        EXPECT_FALSE(other.scene->GlobalLightSettings().GetShadowPlane(0)->mEnable);
    }
}

// A blob is cut into chunks of the codec's largest raw value: 762 bytes in
// the text form, one chunk in binary files; an empty blob has an empty block.
TEST(V6RoundTrip, BlobsAreChunkedAndComeBackWhole)
{
    TempFolder folder;
    World world;
    OzmDisplayLayer* layer = OzmDisplayLayer::Create(world.scene, "layer");
    std::string bytes(2000, '\0');
    // Multiplying by 7 and keeping the low byte runs through all 256 byte values, so zeros, quotes
    // and line ends are in the data and would expose a codec that treats them as text.
    for (size_t i = 0; i < bytes.size(); ++i) bytes[i] = char(i * 7);
    OzmBlob blob;
    blob.Assign(bytes.data(), int(bytes.size()));
    UserProperty(layer, OzmBlobDT, "Data").Set(&blob, eOzmBlob);
    // Created but not set, to give the empty blob.
    UserProperty(layer, OzmBlobDT, "Empty");
    for (int mode : {OzmWriterOzm6::eASCII, OzmWriterOzm6::eBinary})
    {
        SCOPED_TRACE(mode);
        OzmStatus status;
        const std::string path = folder / "blob.ozm";
        ASSERT_TRUE(Save(world, path, mode, status)) << status.GetErrorString();
        if (mode == OzmWriterOzm6::eASCII)
        {
            const Text text = Parse(ReadBytes(path));
            const Field* data = nullptr;
            const Field* empty = nullptr;
            for (const Field* property :
                 text.top.Find("Objects")->Find("CollectionExclusive")->Find("Properties60")->All("Property"))
            {
                if (property->values[0] == "Data") data = property;
                if (property->values[0] == "Empty") empty = property;
            }
            ASSERT_TRUE(data && empty);
            // The last value of the property's record is the blob's size in bytes, whatever the
            // number of chunks.
            EXPECT_EQ(data->values.back(), "2000");
            // 2000 bytes in chunks of 762 make 762 + 762 + 476, so three values.
            EXPECT_EQ(data->Find("BinaryData")->values.size(), 3u);
            EXPECT_EQ(empty->values.back(), "0");
            // The block must be there and be empty, which is different from having no block.
            EXPECT_TRUE(empty->hasBlock);
            EXPECT_TRUE(empty->block.empty());
        }
        World other;
        OzmStatus readStatus;
        ASSERT_TRUE(Load(other, path, readStatus)) << readStatus.GetErrorString();
        OzmObject* back = Member(other.scene, "layer");
        ASSERT_NE(back, nullptr);
        OzmBlob read;
        back->FindProperty("Data").Get(&read, eOzmBlob);
        ASSERT_EQ(read.Size(), 2000);
        // The length is passed explicitly, since the data holds zero bytes that would end a plain
        // C string.
        EXPECT_EQ(std::string(static_cast<const char*>(read.Access()), 2000), bytes);
    }
}

// ---- Records outside a scene ---------------------------------------------------------------

// Read into a document that is no scene, deformers and poses are passed
// over, plugs become plain objects, and a geometry of a kind without a
// record of its own is read with its properties wherever it is.
TEST(V6Objects, SceneKindsOutsideASceneArePassedOverOrReadPlain)
{
    TempFolder folder;
    const std::string path = folder / "document.ozm";
    // Written by hand, because what is tested is a set of records meeting a target that is no
    // scene. There are two deformers, one with the sub-type "Skin" and one with "Wrap", so both
    // must be passed over.
    WriteBytes(path, R"(; OZM 6.1.0 project file
OZMHeaderExtension:  {
	OZMHeaderVersion: 1003
	OZMVersion: 6100
}
Definitions:  {
	ObjectType: "Deformer" {
	}
	ObjectType: "Pose" {
	}
	ObjectType: "ControlSetPlug" {
	}
	ObjectType: "Geometry" {
	}
}
Objects:  {
	Deformer: "Deformer::skin", "Skin" {
	}
	Deformer: "Deformer::wrap", "Wrap" {
	}
	Pose: "Pose::bind", "BindPose" {
	}
	ControlSetPlug: "ControlSetPlug::plug", "ControlSetPlug" {
		Properties60:  {
			Property: "Weight", "double", "U",0.5
		}
	}
	Geometry: "Geometry::paint", "Shape" {
		Properties60:  {
			Property: "Weight", "double", "U",0.25
		}
	}
}
)");
    World world;
    // Made directly in the manager and not in the scene. This is also why the reader is used here
    // instead of Load, which reads into the world's scene.
    OzmDocument* document = OzmDocument::Create(world.manager, "library");
    OzmStatus status;
    OzmReaderOzm6 reader(*world.manager, nullptr, 0, status);
    ASSERT_TRUE(reader.FileOpen(path.c_str()));
    ASSERT_TRUE(reader.Read(document)) << status.GetErrorString();
    // Passing a record over is no error: Read succeeds and leaves no message.
    EXPECT_STREQ(status.GetErrorString(), "");
    for (const char* passed : {"skin", "wrap", "bind"}) EXPECT_EQ(Member(document, passed), nullptr) << passed;
    // The objects that must exist, each with the weight from its record and the class it must be
    // derived from. The two weights differ, so properties given to the wrong object are noticed.
    const struct
    {
        const char* name;
        double weight;
        const OzmClassId& parent;
    } kRead[] = {{"plug", 0.5, OzmObject::ClassId}, {"paint", 0.25, OzmGeometry::ClassId}};
    for (const auto& read : kRead)
    {
        SCOPED_TRACE(read.name);
        OzmObject* object = Member(document, read.name);
        ASSERT_NE(object, nullptr);
        EXPECT_TRUE(object->GetClassId().Is(read.parent));
        OzmPropertyT<double> weight = object->FindProperty("Weight");
        // Validity is asserted before the value is read, so a property that was not read fails
        // here and not inside Get.
        ASSERT_TRUE(weight.IsValid());
        EXPECT_EQ(weight.Get(), read.weight);
    }
}

// ---- A caller's codec ----------------------------------------------------------------------

// A text file after its header (which tells when it was written).
std::string AfterHeader(const std::string& text)
{
    const size_t body = text.find("; Document Description");
    EXPECT_NE(body, std::string::npos);
    return body == std::string::npos ? text : text.substr(body);
}

// The text form of what a scene reads back as: saved again as text, to compare.
std::string AsText(World& world, const std::string& path)
{
    OzmStatus status;
    EXPECT_TRUE(Save(world, path, OzmWriterOzm6::eASCII, status)) << status.GetErrorString();
    return AfterHeader(ReadBytes(path));
}

// A scene written into a codec the caller made, at a block of its own, and
// read back from one the caller opened, equals the same scene through a
// file of the writer's own; the codec's version-7 mode (which would write
// lists the other way) is the caller's again afterwards.
TEST(V6Codec, WritingAndReadingThroughACallersCodecEqualAFileSave)
{
    for (const int mode : {int(OzmWriterOzm6::eBinary), int(OzmWriterOzm6::eASCII)})
    {
        const bool binary = mode == OzmWriterOzm6::eBinary;
        SCOPED_TRACE(binary ? "binary" : "ascii");
        TempFolder folder;
        World world;
        Sample sample(world);
        OzmNode* box = OzmNode::Create(world.scene, "box");
        OzmMesh* mesh = OzmMesh::Create(world.scene, "box");
        mesh->InitControlPoints(3);
        // The points are (0, 0, 0), (1, 1, -1) and (2, 4, -2), all different, so the mesh brings
        // lists of numbers whose order matters into the file.
        for (int i = 0; i < 3; ++i) mesh->SetControlPointAt(OzmVector4(i, i * i, -i), i);
        mesh->BeginPolygon();
        for (int i = 0; i < 3; ++i) mesh->AddPolygon(i);
        mesh->EndPolygon();
        box->SetNodeAttribute(mesh);
        world.scene->GetRootNode()->AddChild(box);
        OzmStatus status;
        const std::string own = folder / "own.ozm";
        ASSERT_TRUE(Save(world, own, mode, status)) << status.GetErrorString();

        // Declared outside the block below, so the bytes remain after the writing codec is gone
        // and can be compared and read again.
        OzmTestMemoryStream file;
        {
            OzmIO io(OzmIO::BinaryNormal, status);
            // The caller sets up the header here, as the writer creates no file of its own in this
            // path.
            OzmIOFileHeaderInfo header;
            header.mFileVersion = 6100;
            header.mCreationTimeStampPresent = false;
            ASSERT_TRUE(io.CreateProjectOnStream(&file, nullptr, nullptr, binary, false, &header));
            // Turned on so that the writer has something to switch and to restore. The check after
            // Write would pass without effect if the mode were off from the start.
            io.SetVersion7Mode(true);
            OzmWriterOzm6 writer(*world.manager, nullptr, mode, 3, status);
            ASSERT_TRUE(writer.Write(world.scene, &io)) << status.GetErrorString();
            EXPECT_TRUE(io.IsVersion7Mode());
            // Writing through a caller's codec must not count as having a file open; closing the
            // project stays with the caller.
            EXPECT_FALSE(writer.IsFileOpen());
            io.SetVersion7Mode(false);
            ASSERT_TRUE(io.CloseProject()) << status.GetErrorString();
        }
        // The scene is the caller's again, nested members included.
        EXPECT_NE(Member(sample.nested, "mast"), nullptr);
        // Text has no summary: the two files are one.
        if (!binary)
        {
            EXPECT_EQ(AfterHeader(file.data), AfterHeader(ReadBytes(own)));
        }

        World fromFile;
        ASSERT_TRUE(Load(fromFile, own, status)) << status.GetErrorString();
        World fromCodec;
        // A new stream on the same bytes, so reading starts from the beginning.
        OzmTestMemoryStream in(file.data);
        OzmIO io(OzmIO::BinaryNormal, status);
        ASSERT_TRUE(io.OpenProjectOnStream(&in, nullptr, nullptr, false, true)) << status.GetErrorString();
        // The same check for the reader: the mode is on before Read and must still be on after it.
        io.SetVersion7Mode(true);
        OzmReaderOzm6 reader(*fromCodec.manager, nullptr, 0, status);
        EXPECT_FALSE(reader.IsFileOpen());
        ASSERT_TRUE(reader.Read(fromCodec.scene, &io)) << status.GetErrorString();
        EXPECT_TRUE(io.IsVersion7Mode());
        // Makes sure there is content to compare; two equally empty scenes would also be equal.
        ASSERT_NE(fromCodec.scene->FindNodeByName("box"), nullptr);
        // Both worlds are saved as text and compared after the header. In the binary mode this is
        // the comparison that shows the two ways to be equal.
        EXPECT_EQ(AsText(fromCodec, folder / "codec.ozm"), AsText(fromFile, folder / "file.ozm"));
        io.CloseProject();
    }
}

// ---- The writer's failures -------------------------------------------------------------

TEST(V6Writer, WriteIsFalseWhenTheFileIsNotComplete)
{
    World world;
    OzmStatus status;
    OzmWriterOzm6 writer(*world.manager, nullptr, OzmWriterOzm6::eBinary, 3, status);
    // Nothing was created before this call, so Write has no file to go to.
    EXPECT_FALSE(writer.Write(world.scene));
    EXPECT_EQ(status.GetCode(), OzmStatus::eFailure);
    EXPECT_STREQ(status.GetErrorString(), "File not created");
    // There is still no file, yet the message is about the document: the document is checked
    // before the file.
    EXPECT_FALSE(writer.Write(nullptr));
    EXPECT_STREQ(status.GetErrorString(), "Invalid document handle");
    EXPECT_FALSE(writer.FileClose());
    EXPECT_STREQ(status.GetErrorString(), "File not opened");
}

// An application's geometry class that these files have no record for.
using Sketch = OzmTestDerivedClass<OzmGeometry>;

TEST(V6Writer, UnwrittenKindsFailWithTheirOwnTextAndLeaveNoFile)
{
    TempFolder folder;
    World world;
    // The class is registered with this world's manager under the file type "Geometry" and
    // sub-type "Sketch", the two words the error text must name below.
    Sketch::ClassId =
        world.manager->RegisterClass("Sketch", OzmGeometry::ClassId, &Sketch::Allocate, "Geometry", "Sketch");
    // Refused also where its model's record would carry it.
    OzmNode* box = OzmNode::Create(world.scene, "box");
    OzmObject* sketch = world.manager->CreateNewObjectFromClassId(Sketch::ClassId, "box");
    // The manager made the object, so it is connected to the scene explicitly, as a member to be
    // written.
    world.scene->ConnectSrcObject(sketch);
    box->SetNodeAttribute(static_cast<Sketch*>(sketch));
    world.scene->GetRootNode()->AddChild(box);
    OzmStatus status;
    const std::string path = folder / "model.ozm";
    EXPECT_FALSE(Save(world, path, OzmWriterOzm6::eBinary, status));
    EXPECT_EQ(status.GetCode(), OzmStatus::eFailure);
    EXPECT_NE(std::strstr(status.GetErrorString(), "Geometry (Sketch)"), nullptr) << status.GetErrorString();
    // The message must name the kind that was refused and not blame the disk.
    EXPECT_EQ(std::strstr(status.GetErrorString(), "disk"), nullptr);
    // Save has closed the writer by now, so a file left half written would still be at this path.
    EXPECT_FALSE(std::filesystem::exists(path));
}

// An application's deformer: a plain record of its properties, read back
// as a deformer of the record's kind.
class Wrap : public OzmDeformer
{
public:
    // Empty until the test stores the result of RegisterClass in it, so an object's class is known
    // only after that registration.
    static inline OzmClassId ClassId;
    OzmClassId GetClassId() const override { return ClassId; }
    // The function handed to RegisterClass, through which the manager builds the objects.
    // FinishAllocate receives the new object together with the source it may be made from.
    static OzmObject* Allocate(OzmManager* manager, const char* name, const OzmObject* source)
    {
        return FinishAllocate(new Wrap(manager, name), source);
    }

protected:
    // Protected, so that tests cannot construct one directly and have to go through the manager.
    Wrap(OzmManager* manager, const char* name) : OzmDeformer(manager, name) {}
};

TEST(V6RoundTrip, AnApplicationsDeformerComesBackWithItsProperties)
{
    TempFolder folder;
    World world;
    Wrap::ClassId = world.manager->RegisterClass("Wrap", OzmDeformer::ClassId, &Wrap::Allocate, "Deformer", "Wrap");
    OzmObject* wrap = world.manager->CreateNewObjectFromClassId(Wrap::ClassId, "wrap");
    world.scene->ConnectSrcObject(wrap);
    const double falloff = 0.75;
    UserProperty(wrap, OzmDoubleDT, "Falloff").Set(&falloff, eOzmDouble);
    OzmStatus status;
    const std::string path = folder / "wrap.ozm";
    ASSERT_TRUE(Save(world, path, OzmWriterOzm6::eBinary, status)) << status.GetErrorString();
    // Wrap is not registered with this world's manager. The object is therefore checked against
    // the base class OzmDeformer and not against Wrap.
    World read;
    ASSERT_TRUE(Load(read, path, status)) << status.GetErrorString();
    OzmObject* back = Member(read.scene, "wrap");
    ASSERT_NE(back, nullptr);
    EXPECT_TRUE(back->Is(OzmDeformer::ClassId)) << back->GetClassId().GetName();
    OzmPropertyT<double> value = back->FindProperty("Falloff");
    ASSERT_TRUE(value.IsValid());
    EXPECT_EQ(value.Get(), falloff);
}

TEST(V6Writer, TemplatesModeWritesClassTemplatesAndLeavesDefaultsOut)
{
    TempFolder folder;
    World world;
    OzmDisplayLayer* layer = OzmDisplayLayer::Create(world.scene, "layer");
    // Show is the one property changed from its default, so it is the one that the record must
    // hold at the end of the test.
    const bool hidden = false;
    layer->Show.Set(&hidden, eOzmBool);
    OzmStatus status;
    // The version string is what selects the mode with templates; the other tests leave it empty
    // and get "Properties60" tables, where this one expects "Properties70".
    ASSERT_TRUE(Save(world, folder / "templates.ozm", OzmWriterOzm6::eASCII, status, nullptr, "OZM200900v7"))
        << status.GetErrorString();
    const Text text = Parse(ReadBytes(folder / "templates.ozm"));
    const Field* type = nullptr;
    for (const Field* entry : text.top.Find("Definitions")->All("ObjectType"))
        if (entry->values[0] == "CollectionExclusive") type = entry;
    ASSERT_NE(type, nullptr);
    const Field* templateField = type->Find("PropertyTemplate");
    ASSERT_NE(templateField, nullptr);
    // The template is named after the class, while the ObjectType around it has the type name used
    // in the file.
    EXPECT_EQ(templateField->values[0], "OzmDisplayLayer");
    const Field* table = templateField->Find("Properties70");
    ASSERT_NE(table, nullptr);
    // Records in this mode carry the data-type word.
    EXPECT_EQ(table->Find("Property")->values.size(), 7u);  // "Color", "ColorRGB", "Color", "", r, g, b
    const Field* record = text.top.Find("Objects")->Find("CollectionExclusive");
    std::vector<std::string> written;
    for (const Field* property : record->Find("Properties70")->All("Property")) written.push_back(property->values[0]);
    // The whole list is compared, so a property still at its default, such as Color, must not
    // appear; its value stands in the template.
    EXPECT_EQ(written, std::vector<std::string>{"Show"});
}

// A password together with the text form has to make the save fail, with a failure code and no
// file left at the path.
TEST(V6Writer, AsciiWithAPasswordIsRefused)
{
    TempFolder folder;
    World world;
    OzmIOSettings* settings = OzmIOSettings::Create(world.manager, "out");
    settings->SetBoolProp("Export|AdvOptGrp|Ozm|Password_Enable", true);
    settings->SetStringProp("Export|AdvOptGrp|Ozm|Password", OzmString("key"));
    OzmStatus status;
    EXPECT_FALSE(Save(world, folder / "secret.ozm", OzmWriterOzm6::eASCII, status, settings));
    EXPECT_EQ(status.GetCode(), OzmStatus::eFailure);
    EXPECT_FALSE(std::filesystem::exists(folder / "secret.ozm"));
}
TEST(V6RoundTrip, NumbersIgnoreTheProcessLocaleWhichStaysAsItWas)
{
    // Switches the process to a locale with a decimal comma for the length of the test. On a
    // machine without one the test is skipped, as it would prove nothing.
    OzmCommaLocaleScope comma;
    if (!comma.Available()) GTEST_SKIP() << "no locale with a decimal comma installed";
    TempFolder folder;
    World world;
    OzmDisplayLayer* layer = OzmDisplayLayer::Create(world.scene, "layer");
    const double weight = 2.5;
    UserProperty(layer, OzmDoubleDT, "Weight").Set(&weight, eOzmDouble);
    OzmStatus status;
    const std::string path = folder / "comma.ozm";
    ASSERT_TRUE(Save(world, path, OzmWriterOzm6::eASCII, status)) << status.GetErrorString();
    // Calling setlocale with a null name only asks for the current one. The writer must have left
    // it, or put it back, as it was.
    EXPECT_EQ(std::string(std::setlocale(LC_NUMERIC, nullptr)), comma.Name());
    const std::string text = ReadBytes(path);
    // Formatted by the comma locale the number would be 2,5, which in this format would look like
    // two values.
    EXPECT_NE(text.find("\"Weight\", \"double\", \"U\",2.5"), std::string::npos);
    World other;
    ASSERT_TRUE(Load(other, path, status)) << status.GetErrorString();
    EXPECT_EQ(std::string(std::setlocale(LC_NUMERIC, nullptr)), comma.Name());
    double read = 0;
    Member(other.scene, "layer")->FindProperty("Weight").Get(&read, eOzmDouble);
    // Parsed by the comma locale, "2.5" would stop at the point and give 2.
    EXPECT_EQ(read, 2.5);
}
}  // namespace
