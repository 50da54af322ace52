// Collada documents imported through the importer: the document and its
// asset, takes, the id index, the node tree with its transform stacks and
// instances, and geometry with its layers.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

#include "animation/anim_curve.h"
#include "animation/anim_curve_node.h"
#include "animation/anim_layer.h"
#include "animation/anim_stack.h"
#include "fileio/collada/collada_reader.h"
#include "fileio/importer.h"
#include "fileio/read/read_limits.h"
#include "geometry/blend_shape.h"
#include "geometry/cluster.h"
#include "geometry/file_texture.h"
#include "geometry/layer.h"
#include "geometry/layer_elements.h"
#include "geometry/line.h"
#include "geometry/mesh.h"
#include "geometry/shading/binding_table.h"
#include "geometry/shading/implementation.h"
#include "geometry/shape.h"
#include "geometry/skin.h"
#include "geometry/surface_material.h"
#include "objects/criteria.h"
#include "objects/display_layer.h"
#include "objects/document.h"
#include "objects/document_info.h"
#include "objects/manager.h"
#include "objects/property.h"
#include "objects/status.h"
#include "objects/take_info.h"
#include "objects/user_notification.h"
#include "scenegraph/camera.h"
#include "scenegraph/global_settings.h"
#include "scenegraph/light.h"
#include "scenegraph/node.h"
#include "scenegraph/node_attribute.h"
#include "scenegraph/pose.h"
#include "scenegraph/scene.h"
#include "scenegraph/skeleton.h"
#include "support/temp_folder.h"

namespace {
// One triangle of three control points, (0,0,0), (1,0,0) and (0,1,0), under the id "tri". Other
// tests lean on that count of three: the skin case with four weighted vertices is refused because
// of it, and the morph test that names its own base expects the mesh to keep three points.
// Changing the point list changes those results.
const char kGeometry[] = R"(
<library_geometries>
  <geometry id="tri" name="Tri"><mesh>
    <source id="tri-p"><float_array count="9">0 0 0 1 0 0 0 1 0</float_array>
      <technique_common><accessor count="3" stride="3"/></technique_common></source>
    <vertices id="tri-v"><input semantic="POSITION" source="#tri-p"/></vertices>
    <triangles count="1"><input semantic="VERTEX" source="#tri-v" offset="0"/><p>0 1 2</p></triangles>
  </mesh></geometry>
</library_geometries>)";

// Builds a document around the given nodes. The head comes before the libraries, as asset must
// lead. A caller that passes libraries replaces kGeometry and must prepend it again if a node
// still instances "tri". The nodes text is pasted straight into the visual scene, so tests also
// use it to put an asset or an extra there. The default head gives 0.01 metre, a unit scale factor
// of 1.
std::string Document(const std::string& nodes, const std::string& libraries = kGeometry,
                     const std::string& head = R"(<asset><unit meter="0.01"/><up_axis>Y_UP</up_axis></asset>)")
{
    return R"(<?xml version="1.0"?>
<COLLADA xmlns="http://www.collada.org/2005/11/COLLADASchema" version="1.4.1">)" +
           head + libraries + R"(
<library_visual_scenes><visual_scene id="vs" name="Scene">)" +
           nodes + R"(</visual_scene></library_visual_scenes>
<scene><instance_visual_scene url="#vs"/></scene>
</COLLADA>)";
}

// Fixture that gives a test its own manager, notification and scene and runs imports into them.
// Load does one full import and leaves its outcome in the members below; Told, ToldPart and
// Details then look at what the manager's notification gathered. A test that needs a clean second
// import calls TearDown and SetUp itself, in that order.
class ColladaImport : public testing::Test
{
protected:
    void SetUp() override
    {
        mManager = OzmManager::Create();
        // Details reads the messages back from the manager's notification, so it has to exist
        // before the first Load. Without it the tests on warnings and errors would have nothing to
        // look at.
        OzmUserNotification::Create(mManager, "", "");
        mScene = OzmScene::Create(mManager, "");
    }
    // The manager is the one thing destroyed here; tests don't destroy the scenes and objects they
    // create from it. The pointers in mScene and in local variables must not be used after this
    // call until SetUp has run again.
    void TearDown() override { mManager->Destroy(); }

    // Writes the text to the one path this fixture uses, so a later Load overwrites the earlier
    // file, and imports it into mScene as that scene stands. The result is true when both
    // Initialize and Import succeed. The members are filled on failure as well, which lets a test
    // check the error text after a false result.
    bool Load(const std::string& xml)
    {
        const std::string path = Path();
        WriteBytes(path, xml);
        OzmImporter* importer = OzmImporter::Create(mManager, "");
        bool ok = importer->Initialize(path.c_str(), -1);
        // Import runs just when Initialize has succeeded. After a failed Initialize the status
        // text read below is therefore that of the file's opening and not of a read that followed
        // it.
        if (ok) ok = importer->Import(mScene);
        // The text, the take names, the unit and the axis are copied out before the importer is
        // destroyed. A pointer kept from GetErrorString would have to outlive its owner.
        mStatusText = importer->GetStatus().GetErrorString();
        mTakes.clear();
        // The list ends at the first index without take info. mTakes is cleared first, so names
        // from an earlier Load in the same test can't be counted twice.
        for (int i = 0; importer->GetTakeInfo(i); ++i) mTakes.push_back(importer->GetTakeInfo(i)->mName.Buffer());
        mFileUnit = importer->GetFileSystemUnit().GetScaleFactor();
        mFileUp = importer->GetFileAxisSystem().GetUpVector(mUpSign);
        importer->Destroy();
        return ok;
    }

    // Copies the file notices into strings. With no such entry the list is empty and Told and
    // ToldPart answer false. Nothing in the fixture clears the notification between loads, so a
    // test that must see the notices of a single import swaps in a new manager first.
    std::vector<std::string> Details() const
    {
        std::vector<std::string> details;
        OzmAccumulatorEntry* entry = mManager->GetUserNotification()->GetEntry(OzmUserNotification::eFileIONotify);
        for (int i = 0; entry && i < entry->GetDetailCount(); ++i) details.push_back(entry->GetDetail(i).Buffer());
        return details;
    }
    // A notice of text: its first line, the file and maybe a line, the rest.
    bool Told(const std::string& text, long line = -1) const
    {
        // The path is put in after the first line of the text, so the text is cut there. For
        // "ERROR: Unable to parse xml/dae file" followed by a newline, the head is the sentence, a
        // colon and the path, and the tail is the newline. Without a newline, find gives npos, min
        // turns it into the full length and the tail is empty.
        const size_t cut = std::min(text.find('\n'), text.size());
        const std::string head = text.substr(0, cut) + ": " + Path();
        const std::string tail = text.substr(cut);
        for (const std::string& detail : Details())
        {
            // The detail must start with the head and end with the tail. The length test stands
            // before the second comparison on purpose: it keeps the two from overlapping in a
            // short detail and keeps the unsigned subtractions here and in the next statement from
            // wrapping around.
            if (detail.compare(0, head.size(), head) != 0 || detail.size() < head.size() + tail.size() ||
                detail.compare(detail.size() - tail.size(), tail.size(), tail) != 0)
                continue;
            const std::string place = detail.substr(head.size(), detail.size() - head.size() - tail.size());
            // What is left between head and tail is the place. With a line given it must be
            // exactly a colon and that number. Without one it may be empty or made of digits and
            // colons, so ":12" passes while any other wording after the path makes this a
            // different message.
            if (line >= 0 ? place == ":" + std::to_string(line)
                          : place.empty() || place.find_first_not_of(":0123456789") == std::string::npos)
                return true;
        }
        return false;
    }
    std::string Path() const { return mFolder / "scene.dae"; }
    // Looks for a piece of text anywhere in the notices. It serves messages whose surroundings a
    // test doesn't want to fix, and negative checks such as finding no "ERROR" at all, where the
    // exact form Told asks for would let a differently worded notice slip through.
    bool ToldPart(const std::string& part) const
    {
        for (const std::string& detail : Details())
            if (detail.find(part) != std::string::npos) return true;
        return false;
    }

    // Looks a node up by name from the root. A node element with a name attribute goes by that
    // name, and one without goes by its id: the joint with id "joint" and name "Hip" is found as
    // "Hip", while a bare node with id "n" is found as "n".
    OzmNode* Node(const char* name) const { return mScene->GetRootNode()->FindChild(name); }

    TempFolder mFolder;
    OzmManager* mManager = nullptr;
    OzmScene* mScene = nullptr;
    // These members hold the outcome of the last Load. They are copies because the importer they
    // came from is gone by the time a test reads them.
    std::string mStatusText;
    std::vector<std::string> mTakes;
    double mFileUnit = 0.0;
    int mUpSign = 0;
    OzmAxisSystem::EUpVector mFileUp = OzmAxisSystem::eYAxis;
};

// Asks the property for its value as a string and returns a copy, since the local OzmString ends
// with the call. Tests pass it the COLLADA_ID property, which keeps the id of the element an
// object was read from.
std::string StringOf(const OzmProperty& property)
{
    OzmString value;
    property.Get(&value, eOzmString);
    return value.Buffer();
}

// Compares within 1e-9 because angles and converted lengths pass through floating-point work. The
// checks are of the kind that goes on after a failure, so one run shows which of the three
// components are off.
void ExpectTriple(const OzmDouble3& value, double x, double y, double z, const char* what)
{
    EXPECT_NEAR(value[0], x, 1e-9) << what;
    EXPECT_NEAR(value[1], y, 1e-9) << what;
    EXPECT_NEAR(value[2], z, 1e-9) << what;
}

// Drops the fourth component of the vector and compares the first three, so a point and a
// direction can be checked alike.
void ExpectTriple(const OzmVector4& value, double x, double y, double z, const char* what)
{
    ExpectTriple(OzmDouble3(value[0], value[1], value[2]), x, y, z, what);
}

// ---- Document -----------------------------------------------------------------------

TEST_F(ColladaImport, AssetUnitAxisAndAuthoringTexts)
{
    // The author and the up axis are padded with blanks to show how text is trimmed: the outer
    // blanks go, the two blanks inside "Ada  Lovelace" stay. The axis " Z_UP " is recognised for
    // the same reason.
    ASSERT_TRUE(Load(Document(R"(<node id="n"/>)", kGeometry, R"(<asset>
        <contributor><author>  Ada  Lovelace </author><comments>first draft, do not ship</comments></contributor>
        <title>The Tri Scene</title><subject>a b</subject><keywords>one two</keywords><revision>1 2</revision>
        <unit name="inch" meter="0.0254"/><up_axis> Z_UP </up_axis></asset>)")))
        << mStatusText;
    OzmDocumentInfo* info = mScene->GetDocumentInfo();
    ASSERT_NE(info, nullptr);
    EXPECT_STREQ(info->mAuthor.Buffer(), "Ada  Lovelace");
    EXPECT_STREQ(info->mComment.Buffer(), "first draft, do not ship");
    EXPECT_STREQ(info->mTitle.Buffer(), "The Tri Scene");
    EXPECT_STREQ(info->mSubject.Buffer(), "a b");
    EXPECT_STREQ(info->mKeywords.Buffer(), "one two");
    EXPECT_STREQ(info->mRevision.Buffer(), "1 2");
    // The unit is given in metres and the scale factor counts centimetres, so 0.0254 becomes 2.54.
    // The importer's own file unit is checked as well because it is a separate output that must
    // agree with the scene's settings.
    EXPECT_NEAR(mScene->GetGlobalSettings()->GetSystemUnit().GetScaleFactor(), 2.54, 1e-12);
    EXPECT_NEAR(mFileUnit, 2.54, 1e-12);
    EXPECT_EQ(mFileUp, OzmAxisSystem::eZAxis);
    const OzmAxisSystem axis = mScene->GetGlobalSettings()->GetAxisSystem();
    int sign = 0;
    EXPECT_EQ(axis.GetUpVector(sign), OzmAxisSystem::eZAxis);
    int frontSign = 0;
    EXPECT_EQ(axis.GetFrontVector(frontSign), OzmAxisSystem::eParityOdd);
    // The up vector alone doesn't fix an axis system. For Z up the front vector is expected with
    // odd parity and a negative sign, so a change of handedness would show here even with the up
    // axis still right.
    EXPECT_EQ(frontSign, -1);
}

// Elements nested past the read limit fail the read; at the limit it goes on.
TEST_F(ColladaImport, ElementsNestedPastTheLimitFailTheRead)
{
    // The limit is taken from a default OzmReadLimits object and not written as a number, so the
    // test follows a change of the default.
    const int limit = OzmReadLimits().mMaxDepth;
    for (const int depth : {limit, limit + 1})
    {
        // <COLLADA> and <asset> above the nested elements.
        std::string nested;
        // With depth equal to the limit this adds limit - 2 elements below COLLADA and asset,
        // which puts the deepest one exactly at the limit. The second round adds one more and has
        // to fail.
        for (int i = 2; i < depth; ++i) nested += "<e>";
        for (int i = 2; i < depth; ++i) nested += "</e>";
        EXPECT_EQ(Load(Document(R"(<node id="n"/>)", kGeometry, "<asset>" + nested + "</asset>")), depth == limit)
            << depth << " " << mStatusText;
        EXPECT_EQ(mStatusText.find("nested too deep") != std::string::npos, depth > limit) << mStatusText;
        // A failed read must not colour the next round, so the manager is replaced. SetUp has to
        // follow TearDown here as in other tests that do this: the framework calls TearDown once
        // more at the end and needs a live manager then.
        ColladaImport::TearDown();
        ColladaImport::SetUp();
    }
}

// The lower-case "z_up" isn't taken for Z_UP. The scene ends with Y up and the value is quoted in
// a warning, while the import itself still succeeds.
TEST_F(ColladaImport, UpAxisIsComparedExactly)
{
    ASSERT_TRUE(Load(Document(R"(<node id="n"/>)", kGeometry, "<asset><up_axis>z_up</up_axis></asset>")));
    int sign = 0;
    EXPECT_EQ(mScene->GetGlobalSettings()->GetAxisSystem().GetUpVector(sign), OzmAxisSystem::eYAxis);
    EXPECT_TRUE(Told("Warning: Unrecognized up_axis value: z_up"));
    // Without <asset>: the scene keeps its document info, the unit is a new
    // settings object's centimetre.
    ColladaImport::TearDown();
    ColladaImport::SetUp();
    // The pointer is remembered to show identity: a document without an asset leaves the scene's
    // document info object in place and doesn't swap in an empty one.
    OzmDocumentInfo* own = mScene->GetDocumentInfo();
    ASSERT_TRUE(Load(Document(R"(<node id="n"/>)", kGeometry, "")));
    EXPECT_EQ(mScene->GetDocumentInfo(), own);
    EXPECT_NEAR(mScene->GetGlobalSettings()->GetSystemUnit().GetScaleFactor(), 1.0, 1e-12);
}

TEST_F(ColladaImport, VersionsOutsideOnePointFourAreWarnedAndRead)
{
    // One version attribute and the warning it must give. Both fields use null for absence, which
    // differs from an empty string: a missing attribute gives the warning with empty brackets.
    struct Case
    {
        const char* mVersion;  // null: no attribute
        const char* mWarning;  // null: none
    };
    // The value "1.10" is expected to count as older than 1.4. Compared number by number its
    // second part, 10, would be larger than 4, so a version check rewritten that way would change
    // this case. "1.4" without a third part counts as supported.
    const Case cases[] = {
        {"1.4.1", nullptr},
        {"1.4", nullptr},
        {"1.3.1", "Warning: Old Collada format (1.3.1). This format is weakly supported and could cause read errors. "
                  "There is strong support for Collada format 1.4.*."},
        {"1.10", "Warning: Old Collada format (1.10). This format is weakly supported and could cause read errors. "
                 "There is strong support for Collada format 1.4.*."},
        {nullptr, "Warning: Old Collada format (). This format is weakly supported and could cause read errors. "
                  "There is strong support for Collada format 1.4.*."},
        {"1.5.0", "Warning: Collada format (1.5.0)  newer than supported format 1.4.*. Might be weakly supported."},
        {"2.0", "Warning: Collada format (2.0)  newer than supported format 1.4.*. Might be weakly supported."},
    };
    for (const Case& c : cases)
    {
        // The manager is replaced at the start of a round, so the notices examined below come from
        // one import. A warning left from "1.3.1" would otherwise be found again while "1.10" is
        // checked.
        ColladaImport::TearDown();
        ColladaImport::SetUp();
        std::string xml = Document(R"(<node id="n"/>)");
        const std::string attribute = c.mVersion ? std::string("version=\"") + c.mVersion + "\"" : "";
        // The searched text includes the attribute's quotes and value, so the version of the XML
        // declaration isn't hit. It is 15 characters long, 8 up to the equals sign and 7 for the
        // quoted number, and that is the length replaced. With a null version nothing is put in
        // its place.
        xml.replace(xml.find("version=\"1.4.1\""), 15, attribute);
        EXPECT_TRUE(Load(xml)) << mStatusText;
        bool warned = false;
        // The search text leaves out the first letter, so it finds both wordings of the version
        // warning. A notice found for a supported version fails the comparison inside, because the
        // expected text then starts with the colon before the path.
        for (const std::string& detail : Details())
            if (detail.find("ollada format") != std::string::npos)
            {
                // The file and the line of the root element follow the text.
                EXPECT_EQ(detail, std::string(c.mWarning ? c.mWarning : "") + ": " + Path() + ":2")
                    << (c.mVersion ? c.mVersion : "none");
                warned = true;
            }
        // The loop above passes when no notice is found at all, so the presence or absence of the
        // warning is checked here on its own. The node must exist in either case: a version
        // outside 1.4 is read on.
        EXPECT_EQ(warned, c.mWarning != nullptr) << (c.mVersion ? c.mVersion : "none");
        EXPECT_NE(Node("n"), nullptr);
    }
}

TEST_F(ColladaImport, AnotherRootOrABrokenFileIsRefused)
{
    // Well-formed XML whose root is not COLLADA gives the same error as a broken file. The search
    // from position 0 backwards tests that the status text begins with the sentence, as details
    // may follow it.
    EXPECT_FALSE(Load(R"(<?xml version="1.0"?><scene><node/></scene>)"));
    EXPECT_EQ(mStatusText.rfind("Unable to parse xml/dae file", 0), 0u) << mStatusText;
    EXPECT_TRUE(Told("ERROR: Unable to parse xml/dae file\n"));
    // The first 300 characters end inside the geometry library, so the elements opened before are
    // left unclosed and the parser has to fail.
    EXPECT_FALSE(Load(Document(R"(<node id="n"/>)").substr(0, 300)));
    EXPECT_EQ(mStatusText.rfind("Unable to parse xml/dae file", 0), 0u) << mStatusText;
    // A DOCTYPE is refused before any entity is looked at.
    EXPECT_FALSE(Load(R"(<?xml version="1.0"?><!DOCTYPE COLLADA [<!ENTITY a "x">]><COLLADA version="1.4.1"/>)"));
    EXPECT_EQ(mStatusText.rfind("Unable to parse xml/dae file", 0), 0u) << mStatusText;
}

// Works on OzmReaderCollada directly, without the importer in between, to reach states an import
// wouldn't: reading without opening, into no document or into the wrong kind, closing twice over
// and reading twice.
TEST_F(ColladaImport, ReaderSlotsRefuseWhatTheyCannotRead)
{
    const std::string path = mFolder / "plain.dae";
    WriteBytes(path, Document(R"(<node id="n"/>)"));
    // In a case one condition is wrong and the others hold, so the error text shows which check
    // spoke. "never_opened" passes a proper scene, for instance, which leaves the file as the one
    // thing missing.
    struct Case
    {
        const char* mId;
        bool mOpen;
        int mDocument;  // 0 none, 1 a document that is no scene, 2 a scene
        const char* mText;
    };
    const Case cases[] = {
        {"no_document", true, 0, "Invalid document handle"},
        {"not_a_scene", true, 1, "Document not supported"},
        {"never_opened", false, 2, "Unable to parse xml/dae file"},
    };
    for (const Case& c : cases)
    {
        OzmStatus status;
        OzmReaderCollada reader(*mManager, 0, status);
        OzmAxisSystem axis;
        OzmSystemUnit unit;
        // The axis and unit come from the opened document, so asking before FileOpen has to answer
        // false. This also shows that the query doesn't open the file by itself.
        EXPECT_FALSE(reader.GetAxisInfo(&axis, &unit)) << c.mId;
        if (c.mOpen)
        {
            ASSERT_TRUE(reader.FileOpen(path.c_str())) << c.mId;
        }
        // Zero gives a null pointer, 1 a plain document and 2 a scene. A scene is a document too,
        // so the reader has to look at the class it gets and can't rely on the parameter type.
        OzmDocument* document = c.mDocument == 0   ? nullptr
                                : c.mDocument == 1 ? OzmDocument::Create(mManager, "")
                                                   : static_cast<OzmDocument*>(OzmScene::Create(mManager, ""));
        EXPECT_FALSE(reader.Read(document)) << c.mId;
        EXPECT_STREQ(status.GetErrorString(), c.mText) << c.mId;
    }
    OzmStatus status;
    OzmReaderCollada reader(*mManager, 0, status);
    EXPECT_FALSE(reader.FileClose());
    EXPECT_STREQ(status.GetErrorString(), "File not opened");
    // The next failure is expected to give the same words, "File not opened". Without this
    // clearing, the comparison would pass on the text left by FileClose.
    status.Clear();
    EXPECT_FALSE(reader.FileOpen((mFolder / "missing.dae").c_str()));
    EXPECT_STREQ(status.GetErrorString(), "File not opened");
    // A read consumes the document: a second one needs a new open.
    status.Clear();
    ASSERT_TRUE(reader.FileOpen(path.c_str()));
    // Null outputs are allowed: the call then just tells whether a document is open. After the
    // Read that follows, the same reader refuses a second scene, yet FileClose still succeeds.
    EXPECT_TRUE(reader.GetAxisInfo(nullptr, nullptr));
    EXPECT_TRUE(reader.Read(OzmScene::Create(mManager, "")));
    EXPECT_FALSE(reader.Read(OzmScene::Create(mManager, "")));
    EXPECT_TRUE(reader.FileClose());
}

TEST_F(ColladaImport, ClipsBecomeTakesAndTakeOneAlwaysExists)
{
    // The clips name the animations "a1" and "a2", which the document doesn't contain. The clips
    // therefore show up as takes by name while no keys exist for them.
    const std::string clips = std::string(kGeometry) + R"(
<library_animation_clips>
  <animation_clip id="walk"><instance_animation url="#a1"/></animation_clip>
  <animation_clip id="run"><instance_animation url="#a1"/><instance_animation url="#a2"/></animation_clip>
</library_animation_clips>)";
    ASSERT_TRUE(Load(Document(R"(<node id="n"/>)", clips)));
    // The takes are listed in document order and come from the importer, and the scene is looked
    // at next. There just the default stack exists, since no animation was read that would have
    // called for the stack of "walk" or "run".
    EXPECT_EQ(mTakes, (std::vector<std::string>{"walk", "run"}));
    ASSERT_EQ(mScene->GetSrcObjectCount(OzmCriteria::ObjectType(OzmAnimStack::ClassId)), 1);
    EXPECT_STREQ(mScene->GetSrcObject(OzmCriteria::ObjectType(OzmAnimStack::ClassId), 0)->GetName(), "Take 001");

    // The reader's layers: an animation goes to the first clip holding it,
    // each clip's stack made once; others go to "Take 001".
    const std::string path = mFolder / "clips.dae";
    WriteBytes(path, Document(R"(<node id="n"/>)", clips));
    OzmStatus status;
    OzmReaderCollada reader(*mManager, 0, status);
    ASSERT_TRUE(reader.FileOpen(path.c_str()));
    // A second open starts with empty takes.
    ASSERT_TRUE(reader.FileOpen(path.c_str()));
    // The file was opened twice and holds two clips. A reader that kept the takes of the first
    // open would count four.
    ASSERT_EQ(reader.GetTakeInfo()->GetCount(), 2);
    OzmScene* scene = OzmScene::Create(mManager, "");
    // The layers belong to a read in progress. Before it starts there is no scene to hold a stack,
    // so the answer is null and no stack is made as a side effect.
    EXPECT_EQ(reader.GetAnimLayerForAnimation("a1"), nullptr);  // outside a read
    ASSERT_TRUE(reader.Read(scene)) << status.GetErrorString();
    EXPECT_EQ(scene->GetSrcObjectCount(OzmCriteria::ObjectType(OzmAnimStack::ClassId)), 1);
}

// The quad sits in the second geometry library and "lib-b" in the second node library. An index
// built from the first library of a kind would miss both and report errors.
TEST_F(ColladaImport, EveryLibraryOfAKindIsIndexed)
{
    const std::string libraries = std::string(kGeometry) + R"(
<library_geometries>
  <geometry id="quad" name="Quad"><mesh>
    <source id="quad-p"><float_array count="12">0 0 0 1 0 0 1 1 0 0 1 0</float_array>
      <technique_common><accessor count="4" stride="3"/></technique_common></source>
    <vertices id="quad-v"><input semantic="POSITION" source="#quad-p"/></vertices>
    <polylist count="1"><input semantic="VERTEX" source="#quad-v" offset="0"/><vcount>4</vcount><p>0 1 2 3</p></polylist>
  </mesh></geometry>
</library_geometries>
<library_nodes><node id="lib-a"/></library_nodes>
<library_nodes><node id="lib-b"><instance_geometry url="#quad"/></node></library_nodes>)";
    ASSERT_TRUE(Load(
        Document(R"(<node id="n"><instance_geometry url="#quad"/><instance_node url="#lib-b"/></node>)", libraries)))
        << mStatusText;
    OzmNode* node = Node("n");
    ASSERT_NE(node, nullptr);
    OzmMesh* mesh = OzmCast<OzmMesh>(node->GetNodeAttribute());
    ASSERT_NE(mesh, nullptr);
    // Four corners prove that the quad was found and not the triangle of the first library. The
    // single child is the copy of "lib-b"; "lib-a" is not instanced and must not appear.
    EXPECT_EQ(mesh->GetPolygonSize(0), 4);
    EXPECT_EQ(node->GetChildCount(), 1);
    EXPECT_FALSE(ToldPart("ERROR"));
}

// ---- Nodes ------------------------------------------------------------------------------

TEST_F(ColladaImport, PatternStacksGoToTheirProperties)
{
    // The nodes show stacks that fit the node's own properties. In "zyx" the rotations stand as Z,
    // Y, X from the outermost in, so X acts first and the order is XYZ; "xyz" is the mirror image.
    // "post" uses names for pivots and joint orientation, "general" a slanted axis and "twice" two
    // translations.
    ASSERT_TRUE(Load(Document(R"(
      <node id="zyx" name="zyx"><translate sid="translate">1 2 3</translate>
        <rotate sid="rotateZ">0 0 1 30</rotate><rotate sid="rotateY">0 1 0 20</rotate>
        <rotate sid="rotateX">1 0 0 10</rotate><scale sid="scale">2 2 2</scale></node>
      <node id="xyz"><rotate sid="rotateX">1 0 0 10</rotate><rotate sid="rotateY">0 1 0 20</rotate>
        <rotate sid="rotateZ">0 0 1 30</rotate></node>
      <node id="post"><rotate sid="rotateAxisY">0 1 0 15</rotate><rotate sid="post-rotationX">1 0 0 5</rotate>
        <rotate sid="jointOrientY">0 1 0 15</rotate><translate sid="rotatePivot">1 0 0</translate>
        <translate sid="scalePivot">0 1 0</translate></node>
      <node id="general"><rotate>0 0.7071067811865476 0.7071067811865476 90</rotate></node>
      <node id="twice"><translate>1 0 0</translate><translate sid="location">0 2 0</translate></node>)")))
        << mStatusText;
    OzmNode* zyx = Node("zyx");
    ASSERT_NE(zyx, nullptr);
    ExpectTriple(zyx->LclTranslation.Get(), 1, 2, 3, "translation");
    // The angles are stored by axis and not in the order they were written: Z 30, Y 20, X 10
    // becomes (10, 20, 30). The rotation order, checked below, carries the sequence.
    ExpectTriple(zyx->LclRotation.Get(), 10, 20, 30, "rotation");
    ExpectTriple(zyx->LclScaling.Get(), 2, 2, 2, "scaling");
    EXPECT_EQ(zyx->GetRotationOrder(OzmNode::eSourcePivot), eEulerXYZ);
    EXPECT_EQ(zyx->GetTransformationInheritType(), OzmTransform::eInheritRSrs);
    EXPECT_EQ(Node("xyz")->GetRotationOrder(OzmNode::eSourcePivot), eEulerZYX);

    OzmNode* post = Node("post");
    // The 5 degrees of "post-rotationX" arrive as they are, while the 15 degrees of "rotateAxisY"
    // arrive as -15. The joint orientation of 15 degrees keeps its sign and goes to the
    // pre-rotation instead.
    ExpectTriple(post->GetPostRotation(OzmNode::eSourcePivot), 5, -15, 0, "post-rotation");
    ExpectTriple(post->GetPreRotation(OzmNode::eSourcePivot), 0, 15, 0, "pre-rotation");
    ExpectTriple(post->GetRotationPivot(OzmNode::eSourcePivot), 1, 0, 0, "rotation pivot");
    ExpectTriple(post->GetScalingPivot(OzmNode::eSourcePivot), 0, 1, 0, "scaling pivot");
    EXPECT_TRUE(post->GetRotationActive());

    // A general axis replaces all three angles: a quarter turn about the
    // Y-Z diagonal maps X to (0, -0.707, 0.707)... as its Euler angles do.
    OzmNode* general = Node("general");
    OzmAMatrix expected;
    // A quarter turn about a unit axis has the quaternion part sin 45 times the axis, 0.7071 *
    // 0.7071 = 0.5 for Y and for Z, and cos 45 = 0.7071 as its scalar.
    expected.SetQ(OzmQuaternion(0, 0.5, 0.5, 0.7071067811865476));
    OzmAMatrix got;
    // Different Euler triples can describe one rotation, so the angles are turned back into a
    // matrix and the matrices are compared. A check of the three angles would tie the test to one
    // way of solving for them.
    got.SetR(OzmVector4(general->LclRotation.Get()[0], general->LclRotation.Get()[1], general->LclRotation.Get()[2]));
    for (int r = 0; r < 3; ++r)
        for (int c = 0; c < 3; ++c) EXPECT_NEAR(got.Get(r, c), expected.Get(r, c), 1e-9);
    ExpectTriple(Node("twice")->LclTranslation.Get(), 1, 2, 0, "translations add up");
    // The five stacks above all fit, so no baking warning may appear. This separates the test from
    // the next one, where the values could come out right in spite of the stack having been
    // flattened.
    EXPECT_FALSE(ToldPart("baked"));
}

TEST_F(ColladaImport, OtherStacksAreBakedWithAWarning)
{
    // The matrix is written row by row with the translation in the last column, so 5, 6 and 7 are
    // the offsets. Its rotation part sends Y to Z and Z to -Y, which is 90 degrees about X.
    ASSERT_TRUE(Load(Document(R"(
      <node id="m"><matrix>1 0 0 5  0 0 -1 6  0 1 0 7  0 0 0 1</matrix></node>
      <node id="tr"><translate sid="a">1 0 0</translate><rotate sid="b">0 0 1 90</rotate></node>
      <node id="scales"><scale>1 1 1</scale><scale>2 2 2</scale><rotate sid="x">1 0 0 0</rotate>
        <translate sid="t">0 0 0</translate></node>)")))
        << mStatusText;
    OzmNode* m = Node("m");
    ExpectTriple(m->LclTranslation.Get(), 5, 6, 7, "matrix translation");
    ExpectTriple(m->LclRotation.Get(), 90, 0, 0, "matrix rotation");
    ExpectTriple(m->LclScaling.Get(), 1, 1, 1, "matrix scaling");
    EXPECT_EQ(m->GetRotationOrder(OzmNode::eSourcePivot), eEulerXYZ);
    EXPECT_TRUE(Told("Warning: The transform of node \"m\" is not compatible with OZM, so it is baked into TRS."));
    // The first element is the outermost: the translation is not rotated.
    ExpectTriple(Node("tr")->LclTranslation.Get(), 1, 0, 0, "baked translation");
    ExpectTriple(Node("tr")->LclRotation.Get(), 0, 0, 90, "baked rotation");
    // The scales multiply, 1 * 2 = 2 on the three axes. The rotation by 0 degrees and the zero
    // translation after them must leave no trace in the result.
    ExpectTriple(Node("scales")->LclScaling.Get(), 2, 2, 2, "two scales");
    ExpectTriple(Node("scales")->LclTranslation.Get(), 0, 0, 0, "no translation");
}

// Messages name the file and the line of the node being read; a nested
// node's line holds only while it is read.
TEST_F(ColladaImport, MessagesNameTheLineOfTheirNode)
{
    const std::string xml = Document(R"(<node id="a">
        <frobnicate/>
        <node id="b">
          <bogus/></node>
        <instance_light url="#nolight"/>
        <wibble/></node>)");
    ASSERT_TRUE(Load(xml)) << mStatusText;
    // Counts the line breaks before the first occurrence of the text and adds one, as lines are
    // counted from 1. The text must occur in the document. Working the number out keeps the test
    // valid when Document gains or loses lines.
    auto lineOf = [&](const char* text) {
        return long(std::count(xml.begin(), xml.begin() + xml.find(text), '\n') + 1);
    };
    // The unknown element is one line below its node, yet the node's line is expected. After the
    // nested node "b" has been read, the messages for the light and for "wibble" must be back at
    // the line of "a".
    EXPECT_TRUE(Told("ERROR: Structure frobnicate unknown", lineOf("<node id=\"a\"")))
        << testing::PrintToString(Details());
    EXPECT_TRUE(Told("ERROR: Structure bogus unknown", lineOf("<node id=\"b\"")));
    EXPECT_TRUE(Told("ERROR: No <light> element with ID \"nolight\" exists.", lineOf("<node id=\"a\"")));
    EXPECT_TRUE(Told("ERROR: Structure wibble unknown", lineOf("<node id=\"a\"")));
}

TEST_F(ColladaImport, NodeEdgeCases)
{
    // One import holds the odd cases, one per node, so a problem in one node must also not stop
    // the reading of the nodes after it.
    ASSERT_TRUE(Load(Document(R"(
      <node id="joint" name="Hip" sid="hip" type="JOINT"/>
      <node id="leaf"/>
      <node id="parent"><node id="child" layer="L1"/><node id="child2" layer="L1"/></node>
      <node id="two"><instance_geometry url="#tri"/><instance_geometry url="#tri"/></node>
      <node id="asset"><translate>1 2 3</translate><asset><unit meter="1"/></asset><rotate>0 0 1 10</rotate></node>
      <node id="box"><boundingbox/><translate>4 0 0</translate></node>
      <node id="skew"><skew>45 1 0 0 0 1 0</skew></node>
      <node id="look"><extra><technique profile="OZM"><target>#leaf</target></technique>
        <technique profile="ELSE"/></extra></node>
      <node id="ext"><instance_node url="other.dae#x"/><instance_node url="#missing"/></node>)")))
        << mStatusText;
    OzmNode* joint = Node("Hip");
    ASSERT_NE(joint, nullptr);
    OzmSkeleton* skeleton = OzmCast<OzmSkeleton>(joint->GetNodeAttribute());
    ASSERT_NE(skeleton, nullptr);
    EXPECT_EQ(skeleton->GetSkeletonType(), OzmSkeleton::eLimbNode);
    EXPECT_STREQ(skeleton->GetName(), "Hip");
    // The node took its name attribute, so the id "joint" would be lost. It is kept in a property
    // of the node, which other tests also read on meshes, materials and cameras.
    OzmProperty id = joint->FindProperty("COLLADA_ID");
    ASSERT_TRUE(id.IsValid());
    EXPECT_EQ(StringOf(id), "joint");

    // A node with nothing in it gets a null attribute as a marker, while one that has children and
    // nothing else gets no attribute. The joint above is a leaf as well, but its type gives it a
    // skeleton.
    EXPECT_NE(OzmCast<OzmNull>(Node("leaf")->GetNodeAttribute()), nullptr);
    EXPECT_EQ(Node("parent")->GetNodeAttribute(), nullptr);
    OzmDisplayLayer* layer =
        OzmCast<OzmDisplayLayer>(mScene->GetSrcObject(OzmCriteria::ObjectType(OzmDisplayLayer::ClassId), 0));
    ASSERT_NE(layer, nullptr);
    // Two children name the layer "L1". It is made at the first mention and found again at the
    // second, so one layer with two members results.
    EXPECT_EQ(mScene->GetSrcObjectCount(OzmCriteria::ObjectType(OzmDisplayLayer::ClassId)), 1);
    EXPECT_EQ(layer->GetMemberCount(), 2);

    // Two instances: the node carries the first, a child named after the
    // geometry the second.
    OzmNode* two = Node("two");
    ASSERT_NE(two, nullptr);
    ASSERT_NE(OzmCast<OzmMesh>(two->GetNodeAttribute()), nullptr);
    ASSERT_EQ(two->GetChildCount(), 1);
    EXPECT_STREQ(two->GetChild(0)->GetName(), "Tri");
    // The child and its parent point at the same mesh object. The second instance of a geometry
    // shares what was read for the first and doesn't copy it.
    EXPECT_EQ(two->GetChild(0)->GetNodeAttribute(), two->GetNodeAttribute());

    // <asset> neither stops the transform nor is unknown.
    ExpectTriple(Node("asset")->LclTranslation.Get(), 1, 2, 3, "translate before asset");
    ExpectTriple(Node("asset")->LclRotation.Get(), 0, 0, 10, "rotate after asset");
    EXPECT_FALSE(ToldPart("Structure asset"));
    // Another unknown child is told, the transform still read.
    EXPECT_TRUE(Told("ERROR: Structure boundingbox unknown"));
    ExpectTriple(Node("box")->LclTranslation.Get(), 4, 0, 0, "translate beside boundingbox");
    EXPECT_TRUE(Told("Warning: <skew> is not supported."));
    // The target is written as "#leaf" in the OZM technique and the other profile in the same
    // extra is reported. One unsupported technique doesn't cancel the supported one beside it.
    EXPECT_EQ(Node("look")->GetTarget(), Node("leaf"));
    EXPECT_TRUE(Told("Warning: The unsupported technique element with profile \"ELSE\" in node element \"look\""));
    // A url with a file part is turned down with a warning before the id is looked for. A local
    // url with an unknown id is an error instead, as the next check shows.
    EXPECT_TRUE(Told("Warning: External file reference is not supported: \"other.dae#x\""));
    EXPECT_TRUE(Told("ERROR: No <node> element with ID \"missing\" exists."));
}

TEST_F(ColladaImport, LibraryNodesAreCopiedPerInstanceAndCyclesRefused)
{
    // "loop" holds "inner", which instances "loop" again. Followed without a check this would
    // never end. "arm" has no such link and is used twice to show that repeating an instance is
    // allowed where a cycle isn't.
    const std::string libraries = std::string(kGeometry) + R"(
<library_nodes>
  <node id="arm" name="Arm"><node id="hand" name="Hand"/></node>
  <node id="loop" name="Loop"><node id="inner" name="Inner"><instance_node url="#loop"/></node></node>
</library_nodes>)";
    ASSERT_TRUE(Load(Document(R"(<node id="a" name="A"><instance_node url="#arm"/><instance_node url="#arm"/></node>
      <node id="c" name="C"><instance_node url="#loop"/></node>)",
                              libraries)))
        << mStatusText;
    OzmNode* a = Node("A");
    ASSERT_EQ(a->GetChildCount(), 2);
    // Two instances of a library node give two separate subtrees with a "Hand" in each. Sharing
    // one node isn't possible here, unlike with attributes, because a node hangs under one parent.
    EXPECT_NE(a->GetChild(0), a->GetChild(1));
    EXPECT_STREQ(a->GetChild(1)->GetName(), "Arm");
    EXPECT_EQ(a->GetChild(1)->GetChildCount(), 1);
    // The cycle stops where it would come back: Loop, Inner, and no more.
    OzmNode* loop = Node("C")->GetChild(0);
    ASSERT_NE(loop, nullptr);
    EXPECT_STREQ(loop->GetName(), "Loop");
    ASSERT_EQ(loop->GetChildCount(), 1);
    EXPECT_EQ(loop->GetChild(0)->GetChildCount(), 0);
    EXPECT_TRUE(Told("ERROR: The <instance_node> of \"loop\" instances itself: the cycle is not followed"));
}

TEST_F(ColladaImport, LookAtFrameAndVisualSceneUnit)
{
    OzmXmlReader xml;
    const std::string node = "<node><lookat>0 0 10  0 0 0  0 2 0</lookat></node>";
    ASSERT_TRUE(xml.ParseMemory(node.data(), node.size()));
    // The three vectors are outputs and the values given here get overwritten: the interest starts
    // at (0, -1, 0) and is expected at the origin in the third row below. Leftovers of the start
    // values would therefore show.
    OzmVector4 eye, interest(0, -1, 0), up(0, 1, 0);
    OzmAMatrix frame;
    OzmColladaNodeData data;
    OzmColladaParseNode(xml.Root(), data);
    ASSERT_TRUE(OzmColladaReadLookAt(data, eye, interest, up, frame));
    ExpectTriple(eye, 0, 0, 10, "eye");
    ExpectTriple(up, 0, 1, 0, "normalised up");
    // The rows are side, up and the direction from the interest to the eye. The eye at (0, 0, 10)
    // seen from the origin gives (0, 0, 1), and up (0, 1, 0) crossed with that gives (1, 0, 0).
    // The last row is the interest, so the frame stands there and not at the eye.
    ExpectTriple(frame.GetRow(0), 1, 0, 0, "side");
    ExpectTriple(frame.GetRow(2), 0, 0, 1, "towards the eye");
    ExpectTriple(frame.GetRow(3), 0, 0, 0, "interest");
    // The lookat element has no lookat child of its own. The same data object is filled again, so
    // this also shows that parsing a second element drops what the first one left in it.
    OzmColladaParseNode(xml.Root().FirstChild("lookat"), data);
    EXPECT_FALSE(OzmColladaReadLookAt(data, eye, interest, up, frame));

    // A visual scene in metres inside a document in centimetres: its nodes
    // are converted, the scene's unit stays the centimetre.
    std::string xmlText =
        Document(R"(<asset><unit meter="1"/></asset><node id="n"><translate>1 2 3</translate></node>)");
    ASSERT_TRUE(Load(xmlText)) << mStatusText;
    // The inner asset says one metre and the document one centimetre, so 1, 2 and 3 metres become
    // 100, 200 and 300. Converting the nodes instead of the scene keeps the rest of the document,
    // which is in centimetres, right.
    ExpectTriple(Node("n")->LclTranslation.Get(), 100, 200, 300, "converted translation");
    EXPECT_NEAR(mScene->GetGlobalSettings()->GetSystemUnit().GetScaleFactor(), 1.0, 1e-12);
}

TEST_F(ColladaImport, VisualSceneTechniques)
{
    // The second FCOLLADA technique has an end time alone: it replaces the earlier 4 by 6 and
    // leaves the start at 1.5. The unknown element between them is reported and doesn't stop the
    // rest from being read.
    const std::string extra = R"(<node id="a"/><node id="b"/><node id="c"/>
      <extra><technique profile="FCOLLADA"><start_time>1.5</start_time><end_time>4</end_time><bogus/></technique>
        <technique profile="FCOLLADA"><end_time>6</end_time></technique>
        <technique profile="DEXMO3D"><frame_rate>29.5</frame_rate></technique>
        <technique profile="VASKO"><layer name="front">a c missing</layer><layer name="">b</layer></technique>
        <technique profile="OTHER"/></extra>)";
    ASSERT_TRUE(Load(Document(extra))) << mStatusText;
    OzmGlobalSettings* settings = mScene->GetGlobalSettings();
    OzmTimeSpan span;
    settings->GetTimelineDefaultTimeSpan(span);
    EXPECT_DOUBLE_EQ(span.GetStart().GetSecondDouble(), 1.5);
    EXPECT_DOUBLE_EQ(span.GetStop().GetSecondDouble(), 6.0);
    // A rate of 29.5 has no named mode here, so the mode is custom and the number is kept beside
    // it. A rate of 30, in the second import below, is expected to come out as the named mode
    // instead.
    EXPECT_EQ(settings->GetTimeMode(), OzmTime::eCustom);
    EXPECT_DOUBLE_EQ(settings->GetCustomFrameRate(), 29.5);
    // The layer element with an empty name makes no layer, so "front" stands alone. Of its three
    // listed ids "missing" matches no node and is passed over, which leaves two members.
    ASSERT_EQ(mScene->GetSrcObjectCount(OzmCriteria::ObjectType(OzmDisplayLayer::ClassId)), 1);
    OzmDisplayLayer* layer =
        OzmCast<OzmDisplayLayer>(mScene->GetSrcObject(OzmCriteria::ObjectType(OzmDisplayLayer::ClassId), 0));
    EXPECT_STREQ(layer->GetName(), "front");
    EXPECT_EQ(layer->GetMemberCount(), 2);
    EXPECT_TRUE(Told("Warning: The unsupported element in visual_scene FCOLLADA extension: \"bogus\""));
    EXPECT_TRUE(
        Told("Warning: The unsupported technique element with profile \"OTHER\" in visual_scene element \"vs\""));

    ColladaImport::TearDown();
    ColladaImport::SetUp();
    ASSERT_TRUE(Load(Document(R"(<node id="a"/><extra><technique profile="DEXMO3D"><frame_rate>30</frame_rate>
        </technique></extra>)")));
    EXPECT_EQ(mScene->GetGlobalSettings()->GetTimeMode(), OzmTime::eFrames30);
}

// ---- Geometry --------------------------------------------------------------------------

TEST_F(ColladaImport, MeshLayersLinesAndUnits)
{
    // The geometry "g" has its own unit and two triangle groups with different inputs: the first
    // brings normals and colours, the second a texture coordinate set. They end up in one mesh, so
    // what one group lacks has to be filled in for its corners. "wire" has lines in place of
    // polygons.
    const std::string libraries = R"(
<library_geometries>
  <geometry id="g" name="G"><asset><unit meter="1"/></asset><mesh>
    <source id="p"><float_array count="12">0 0 0 1 0 0 1 1 0 0 1 0</float_array>
      <technique_common><accessor count="4" stride="3"/></technique_common></source>
    <source id="n"><float_array count="3">0 0 1</float_array>
      <technique_common><accessor count="1" stride="3"/></technique_common></source>
    <source id="c"><float_array count="4">1 0 0 0.5</float_array>
      <technique_common><accessor count="1" stride="4"/></technique_common></source>
    <source id="t"><float_array count="4">0 0 1 1</float_array>
      <technique_common><accessor count="2" stride="2"/></technique_common></source>
    <vertices id="v"><input semantic="POSITION" source="#p"/></vertices>
    <triangles count="1"><input semantic="VERTEX" source="#v" offset="0"/><input semantic="NORMAL" source="#n" offset="1"/>
      <input semantic="COLOR" source="#c" offset="1"/><p>0 0 1 0 2 0</p></triangles>
    <triangles count="1"><input semantic="VERTEX" source="#v" offset="0"/>
      <input semantic="TEXCOORD" source="#t" offset="1" set="1"/><p>0 1 2 0 3 1</p></triangles>
  </mesh></geometry>
  <geometry id="wire"><mesh>
    <source id="wp"><float_array count="9">0 0 0 1 0 0 2 0 0</float_array>
      <technique_common><accessor count="3" stride="3"/></technique_common></source>
    <vertices id="wv"><input semantic="POSITION" source="#wp"/></vertices>
    <lines count="2"><input semantic="VERTEX" source="#wv" offset="0"/><p>0 1 1 2</p></lines>
  </mesh></geometry>
</library_geometries>)";
    ASSERT_TRUE(Load(
        Document(R"(<node id="a"><instance_geometry url="#g"/></node><node id="b"><instance_geometry url="#g"/></node>
      <node id="w"><instance_geometry url="#wire"/></node>)",
                 libraries)))
        << mStatusText;
    OzmMesh* mesh = OzmCast<OzmMesh>(Node("a")->GetNodeAttribute());
    ASSERT_NE(mesh, nullptr);
    // The same geometry id read once.
    ASSERT_EQ(mScene->GetSrcObjectCount(OzmCriteria::ObjectType(OzmMesh::ClassId)), 1);
    EXPECT_EQ(StringOf(mesh->FindProperty("COLLADA_ID")), "g");
    // Metres in a document of centimetres.
    ExpectTriple(mesh->GetControlPoints()[2], 100, 100, 0, "scaled point");
    ASSERT_EQ(mesh->GetPolygonCount(), 2);
    ASSERT_GE(mesh->GetLayerCount(), 2);
    OzmLayerElementNormal* normals = mesh->GetLayer(0)->GetNormals();
    ASSERT_NE(normals, nullptr);
    EXPECT_EQ(normals->GetMappingMode(), OzmLayerElement::eByPolygonVertex);
    EXPECT_EQ(normals->GetReferenceMode(), OzmLayerElement::eIndexToDirect);
    // Two triangles have six corners, but the second group has no normals. The index array still
    // covers six, as a mapping by polygon vertex needs an entry for each corner of the mesh.
    EXPECT_EQ(normals->GetIndexArray().GetCount(), 6);
    OzmLayerElementVertexColor* colors = mesh->GetLayer(0)->GetVertexColors();
    ASSERT_NE(colors, nullptr);
    // The source gives the colour an alpha of 0.5 and the expected value is 1, so the fourth
    // number is not carried over. The reader still has to step over it, as the source has four
    // values per colour.
    EXPECT_EQ(colors->GetDirectArray().GetAt(0).mAlpha, 1.0);
    // The input is marked set 1, and it is found in layer 1 and not in layer 0 beside the normals
    // and colours.
    OzmLayerElementUV* uvs = mesh->GetLayer(1)->GetUVs();
    ASSERT_NE(uvs, nullptr);
    ASSERT_EQ(uvs->GetIndexArray().GetCount(), 6);
    // Padded for the first triangle, then the second one's own.
    std::vector<int> indices;
    for (int i = 0; i < 6; ++i) indices.push_back(uvs->GetIndexArray().GetAt(i));
    // In the second group the pairs are (0,1), (2,0) and (3,1), a point index followed by a
    // coordinate index. The second numbers, 1, 0, 1, are its part of the array; three zeros stand
    // before them for the first triangle.
    EXPECT_EQ(indices, (std::vector<int>{0, 0, 0, 1, 0, 1}));

    EXPECT_EQ(Node("b")->GetNodeAttribute(), mesh);
    OzmLine* line = OzmCast<OzmLine>(Node("w")->GetNodeAttribute());
    ASSERT_NE(line, nullptr);
    // The segments 0-1 and 1-2 meet at point 1 and become a single run 0, 1, 2. That gives three
    // indices instead of four and one end point instead of two.
    ASSERT_EQ(line->GetIndexArraySize(), 3);
    EXPECT_EQ(line->GetEndPointArray().GetCount(), 1);
}

TEST_F(ColladaImport, CorruptGeometryFailsTheReadAndKeepsNoMesh)
{
    // Point indices run from 0 to 2, so the 3 in the index list is one past the end. Accepting it
    // would leave a polygon that reads outside the control points.
    const std::string libraries = R"(
<library_geometries><geometry id="bad" name="Bad"><mesh>
  <source id="p"><float_array count="9">0 0 0 1 0 0 0 1 0</float_array>
    <technique_common><accessor count="3" stride="3"/></technique_common></source>
  <vertices id="v"><input semantic="POSITION" source="#p"/></vertices>
  <triangles count="1"><input semantic="VERTEX" source="#v" offset="0"/><p>0 1 3</p></triangles>
</mesh></geometry></library_geometries>)";
    // A node placed in the scene before the import. It shows that a failed read removes the
    // half-built mesh but leaves alone what was there before.
    OzmNode* before = OzmNode::Create(mScene, "before");
    mScene->GetRootNode()->AddChild(before);
    EXPECT_FALSE(Load(Document(R"(<node id="n"><instance_geometry url="#bad"/></node>)", libraries)));
    EXPECT_EQ(mStatusText.rfind("Corrupted data structure", 0), 0u) << mStatusText;
    EXPECT_TRUE(ToldPart("ERROR: Geometry \"bad\": index 3 in <p> of <triangles> is outside the 3 control points"));
    EXPECT_EQ(mScene->GetSrcObjectCount(OzmCriteria::ObjectType(OzmMesh::ClassId)), 0);
    EXPECT_EQ(Node("before"), before);
}
}  // namespace

// ---- Materials, effects and images ------------------------------------------------

namespace {
// A node instancing the triangle with the materials of bindings.
std::string BoundNode(const std::string& bindings)
{
    // The inserted bindings are instance_material elements, each with a symbol and a target. The
    // node has the name "N", so tests look it up as Node("N"), while the nodes without a name are
    // found under their id.
    return R"(<node id="n" name="N"><instance_geometry url="#tri"><bind_material><technique_common>)" + bindings +
           R"(</technique_common></bind_material></instance_geometry></node>)";
}

// The parameters are put in the profile, in front of the technique. A test that wants them on the
// effect or inside the technique has to write its own XML, as the one on scopes does.
std::string Effect(const char* id, const std::string& shading, const std::string& params = "")
{
    return std::string(R"(<effect id=")") + id + R"("><profile_COMMON>)" + params + R"(<technique sid="t">)" + shading +
           R"(</technique></profile_COMMON></effect>)";
}

// The triangle's geometry is included here because BoundNode instances it. A caller that left it
// out would have no mesh to bind the materials to.
std::string Libraries(const std::string& effects, const std::string& materials, const std::string& images = "")
{
    return std::string(kGeometry) + "<library_images>" + images + "</library_images><library_effects>" + effects +
           "</library_effects><library_materials>" + materials + "</library_materials>";
}

// The property must exist on the object. Asking for eOzmDouble3 works for colours as well as for
// the plain three-number parameters of a shader material.
OzmDouble3 Double3(OzmObject* object, const char* name)
{
    OzmDouble3 value;
    object->FindProperty(name).Get(&value, eOzmDouble3);
    return value;
}

// The start value of -1 is outside what the tests expect, which is 0 or above. If the read left
// the variable untouched, the comparison would fail instead of passing by chance on a zero.
double Double(OzmObject* object, const char* name)
{
    double value = -1.0;
    object->FindProperty(name).Get(&value, eOzmDouble);
    return value;
}
}  // namespace

// A shading element and what must come of it. The tag is kept apart from the test id because the
// same model is tried in two spellings, "lambert" and "Lambert", and a test name can't be used
// twice.
struct ShadingCase
{
    const char* mId;
    const char* mElement;
    bool mLambert;
    bool mWarned;
};

class ColladaShading : public ColladaImport, public testing::WithParamInterface<ShadingCase>
{};

TEST_P(ColladaShading, ModelsBecomeLambertOrPhong)
{
    const ShadingCase& c = GetParam();
    // The models get the same three children on purpose. Lambert has no place for the shininess,
    // so for it the value has to be reported, while the others store it.
    const std::string shading = std::string("<") + c.mElement + R"(><diffuse><color>0.1 0.2 0.3 1</color></diffuse>
        <specular><color>1 1 1 1</color></specular><shininess><float>12</float></shininess></)" +
                                c.mElement + ">";
    ASSERT_TRUE(Load(Document(
        BoundNode(R"(<instance_material symbol="s" target="#m"/>)"),
        Libraries(Effect("fx", shading), R"(<material id="m" name="Mat"><instance_effect url="#fx"/></material>)"))));
    OzmNode* node = Node("N");
    ASSERT_TRUE(node);
    ASSERT_EQ(node->GetMaterialCount(), 1);
    OzmSurfaceMaterial* material = node->GetMaterial(0);
    EXPECT_STREQ(material->GetName(), "Mat");
    EXPECT_EQ(StringOf(material->FindProperty("COLLADA_ID")), "m");
    EXPECT_EQ(material->GetClassId().Is(OzmSurfacePhong::ClassId), !c.mLambert);
    // This holds for the Phong materials too, because Is also accepts a base class. The line
    // before, which asks for Phong, is the one that tells the two kinds apart.
    EXPECT_TRUE(material->GetClassId().Is(OzmSurfaceLambert::ClassId));
    ExpectTriple(Double3(material, "DiffuseColor"), 0.1, 0.2, 0.3, "diffuse");
    EXPECT_DOUBLE_EQ(Double(material, "DiffuseFactor"), 1.0);
    // Compared with the flag and not just expected to be true, so a lambert or phong element must
    // also be free of the conversion warning. "blinn" and "constant" are turned into Phong and say
    // so.
    EXPECT_EQ(Told("Warning: A <material> element with type \"" + std::string(c.mElement) +
                   "\" is converted to Phong material."),
              c.mWarned);
    if (c.mLambert)
        EXPECT_TRUE(Told("Warning: Material parameter not supported: shininess"));
    else
        EXPECT_DOUBLE_EQ(Double(material, "ShininessExponent"), 12.0);
}

INSTANTIATE_TEST_SUITE_P(Models, ColladaShading,
                         testing::Values(ShadingCase{"lambert", "lambert", true, false},
                                         ShadingCase{"lambert_other_case", "Lambert", true, false},
                                         ShadingCase{"phong", "phong", false, false},
                                         ShadingCase{"blinn", "blinn", false, true},
                                         ShadingCase{"constant", "constant", false, true}),
                         [](const testing::TestParamInfo<ShadingCase>& param) { return std::string(param.param.mId); });

// The content of a phong element with the transparency to expect. Without mSet the three colour
// values are not looked at and the material has to stay opaque.
struct TransparencyCase
{
    const char* mId;
    const char* mShading;  // children of <phong>
    bool mSet;
    double mR, mG, mB;
    const char* mWarning;
};

class ColladaTransparency : public ColladaImport, public testing::WithParamInterface<TransparencyCase>
{};

TEST_P(ColladaTransparency, OpaqueModes)
{
    const TransparencyCase& c = GetParam();
    // Needed by the case whose transparent element has a texture and no colour. The other cases
    // carry the image unused.
    const std::string images = R"(<image id="img"><init_from>a.png</init_from></image>)";
    ASSERT_TRUE(Load(Document(BoundNode(R"(<instance_material symbol="s" target="#m"/>)"),
                              Libraries(Effect("fx", std::string("<phong>") + c.mShading + "</phong>"),
                                        R"(<material id="m"><instance_effect url="#fx"/></material>)", images))));
    ASSERT_TRUE(Node("N")) << testing::PrintToString(Details());
    OzmSurfaceMaterial* material = Node("N")->GetMaterial(0);
    ASSERT_TRUE(material);
    if (c.mSet)
    {
        // The expected colour already contains the amount, so the factor stays 1. With an amount
        // of 0.25 and no transparent element the colour is 1 - 0.25 = 0.75. A_ZERO with an alpha
        // of 0.5 and no amount gives 0.5.
        ExpectTriple(Double3(material, "TransparentColor"), c.mR, c.mG, c.mB, c.mId);
        EXPECT_DOUBLE_EQ(Double(material, "TransparencyFactor"), 1.0);
    }
    else
        EXPECT_DOUBLE_EQ(Double(material, "TransparencyFactor"), 0.0);
    // An empty text means that no warning is asked for; it doesn't check that none was given.
    if (*c.mWarning)
    {
        EXPECT_TRUE(Told(c.mWarning)) << testing::PrintToString(Details());
    }
}

// With A_ONE the alpha is turned round and scaled: (1 - 0.25) * 0.5 = 0.375 on the three channels.
// RGB_ZERO scales the colour itself, (1, 0.5, 0) * 0.5 = (0.5, 0.25, 0). RGB_ONE turns each
// channel round, (0.5, 0, 1) to (0.5, 1, 0), and the amount of 0 there doesn't wipe the result
// out. The texture case has no opaque attribute and its warning names A_ONE, the mode taken when
// none is written.
INSTANTIATE_TEST_SUITE_P(
    Modes, ColladaTransparency,
    testing::Values(
        TransparencyCase{"a_one", R"(<transparent opaque="A_ONE"><color>0 0 0 0.25</color></transparent>
            <transparency><float>0.5</float></transparency>)",
                         true, 0.375, 0.375, 0.375, ""},
        TransparencyCase{"rgb_zero", R"(<transparent opaque="RGB_ZERO"><color>1 0.5 0 1</color></transparent>
            <transparency><float>0.5</float></transparency>)",
                         true, 0.5, 0.25, 0.0, ""},
        TransparencyCase{"rgb_one", R"(<transparent opaque="RGB_ONE"><color>0.5 0 1 1</color></transparent>
            <transparency><float>0</float></transparency>)",
                         true, 0.5, 1.0, 0.0, ""},
        TransparencyCase{"a_zero", R"(<transparent opaque="A_ZERO"><color>1 1 1 0.5</color></transparent>)", true, 0.5,
                         0.5, 0.5, ""},
        TransparencyCase{"amount_only", R"(<transparency><float>0.25</float></transparency>)", true, 0.75, 0.75, 0.75,
                         ""},
        TransparencyCase{"invalid_mode", R"(<transparent opaque="RGB_HALF"><color>1 1 1 1</color></transparent>)",
                         false, 0, 0, 0, "Warning: Invalid opaque mode \"RGB_HALF\""},
        TransparencyCase{"texture_only", R"(<transparent><texture texture="img" texcoord="uv"/></transparent>)", false,
                         0, 0, 0, "Warning: Unsupported opaque mode for transparent texture: \"A_ONE\""}),
    [](const testing::TestParamInfo<TransparencyCase>& param) { return std::string(param.param.mId); });

TEST_F(ColladaImport, EachMaterialKeepsItsOwnNameAndSetparams)
{
    // The effect's colour comes from a newparam; the second material sets it.
    const std::string effect = Effect("fx", R"(<lambert><diffuse><param ref="tint"/></diffuse></lambert>)",
                                      R"(<newparam sid="tint"><float4>0.1 0.1 0.1 1</float4></newparam>)");
    const std::string materials = R"(<material id="a" name="Plain"><instance_effect url="#fx"/></material>
        <material id="b" name="Tinted"><instance_effect url="#fx">
          <setparam ref="tint"><float4>0.9 0.8 0.7 1</float4></setparam></instance_effect></material>)";
    // Both materials use the effect "fx", so it is read in two settings within one import. A value
    // set by "b" must not stay behind in the effect, and a material kept under the effect's id
    // would make the two the same object.
    ASSERT_TRUE(Load(Document(BoundNode(R"(<instance_material symbol="s1" target="#a"/>
                                          <instance_material symbol="s2" target="#b"/>)"),
                              Libraries(effect, materials))));
    OzmNode* node = Node("N");
    ASSERT_TRUE(node) << testing::PrintToString(Details());
    ASSERT_EQ(node->GetMaterialCount(), 2);
    OzmSurfaceMaterial* plain = node->GetMaterial(0);
    OzmSurfaceMaterial* tinted = node->GetMaterial(1);
    // Checked before the names and colours, because with one shared material the later comparisons
    // would fail in ways that don't show the cause.
    ASSERT_NE(plain, tinted);
    EXPECT_STREQ(plain->GetName(), "Plain");
    EXPECT_STREQ(tinted->GetName(), "Tinted");
    ExpectTriple(Double3(plain, "DiffuseColor"), 0.1, 0.1, 0.1, "plain");
    ExpectTriple(Double3(tinted, "DiffuseColor"), 0.9, 0.8, 0.7, "tinted");
}

TEST_F(ColladaImport, ParametersResolveInEveryScopeInnermostFirst)
{
    // "a" only on the effect, "b" on the effect and the profile, "c" on all
    // three scopes: the innermost wins.
    const std::string effect = R"(<effect id="fx">
        <newparam sid="a"><float4>0.1 0 0 1</float4></newparam>
        <newparam sid="b"><float4>0.2 0 0 1</float4></newparam>
        <newparam sid="c"><float4>0.3 0 0 1</float4></newparam>
        <profile_COMMON>
          <newparam sid="b"><float4>0.4 0 0 1</float4></newparam>
          <newparam sid="c"><float4>0.5 0 0 1</float4></newparam>
          <technique sid="t">
            <newparam sid="c"><float4>0.6 0 0 1</float4></newparam>
            <lambert><emission><param ref="a"/></emission><ambient><param ref="b"/></ambient>
              <diffuse><param ref="c"/></diffuse></lambert>
          </technique></profile_COMMON></effect>)";
    ASSERT_TRUE(Load(Document(BoundNode(R"(<instance_material symbol="s" target="#m"/>)"),
                              Libraries(effect, R"(<material id="m"><instance_effect url="#fx"/></material>)"))));
    ASSERT_TRUE(Node("N")) << testing::PrintToString(Details());
    OzmSurfaceMaterial* material = Node("N")->GetMaterial(0);
    ASSERT_TRUE(material);
    // The scopes differ in the red value alone, so one number tells which parameter was used: 0.1
    // comes from the effect, 0.4 from the profile over the effect's 0.2, and 0.6 from the
    // technique over 0.3 and 0.5.
    EXPECT_NEAR(Double3(material, "EmissiveColor")[0], 0.1, 1e-12);
    EXPECT_NEAR(Double3(material, "AmbientColor")[0], 0.4, 1e-12);
    EXPECT_NEAR(Double3(material, "DiffuseColor")[0], 0.6, 1e-12);
}

TEST_F(ColladaImport, TexturesBySamplerChainAndByImageIdShareOneTexture)
{
    // The diffuse texture names the sampler "samp", which names the surface "surf", which names
    // the image "wood". The specular texture names the image directly. Both ways have to end at
    // one image.
    const std::string params =
        R"(<newparam sid="surf"><surface type="2D"><init_from>wood</init_from></surface></newparam>
        <newparam sid="samp"><sampler2D><source>surf</source></sampler2D></newparam>)";
    const std::string effect = Effect("fx", R"(<phong>
        <diffuse><texture texture="samp" texcoord="uv">
          <extra><technique profile="VASKO"><wrapU>false</wrapU><wrapV>TRUE</wrapV>
            <blend_mode>MULTIPLY</blend_mode><mystery/></technique></extra></texture></diffuse>
        <specular><texture texture="wood" texcoord="uv"/></specular></phong>)",
                                      params);
    const std::string images =
        R"(<image id="wood" name="Wood"><init_from>file:///C|/maps/wood.png</init_from></image>)";
    ASSERT_TRUE(
        Load(Document(BoundNode(R"(<instance_material symbol="s" target="#m"/>)"),
                      Libraries(effect, R"(<material id="m"><instance_effect url="#fx"/></material>)", images))));
    ASSERT_TRUE(Node("N")) << testing::PrintToString(Details());
    OzmSurfaceMaterial* material = Node("N")->GetMaterial(0);
    ASSERT_TRUE(material);
    OzmObject* diffuse = material->FindProperty("DiffuseColor").GetSrcObject();
    OzmObject* specular = material->FindProperty("SpecularColor").GetSrcObject();
    ASSERT_TRUE(diffuse && diffuse->GetClassId().Is(OzmFileTexture::ClassId));
    // The two channels hold the same object, so a texture is made once per image and connected
    // again. The wrap modes checked below were written on the diffuse use and are therefore seen
    // through the specular one too.
    EXPECT_EQ(diffuse, specular);
    OzmFileTexture* texture = static_cast<OzmFileTexture*>(diffuse);
    EXPECT_STREQ(texture->GetName(), "Wood");
    // The file url is turned into a path: the scheme and its slashes go and the old "C|" form of a
    // drive becomes "C:".
    EXPECT_STREQ(texture->GetFileName(), "C:/maps/wood.png");
    EXPECT_EQ(texture->GetWrapModeU(), OzmTexture::eClamp);
    // The value is written as "TRUE" in capitals and still has to count as true, which gives
    // repeat. The "false" for the other direction gives clamp.
    EXPECT_EQ(texture->GetWrapModeV(), OzmTexture::eRepeat);
    EXPECT_EQ(texture->GetBlendMode(), OzmTexture::eAdditive);
    EXPECT_EQ(texture->GetMaterialUse(), OzmFileTexture::eModelMaterial);
    EXPECT_TRUE(Told("Warning: Texture blend mode not recognized: MULTIPLY"));
    EXPECT_TRUE(Told("Warning: This texture parameter not supported: mystery"));
}

TEST_F(ColladaImport, BrokenMaterialReferencesAreReportedAndSkipped)
{
    // Three textures fail for three reasons: the first names an image that doesn't exist, the
    // second an image without a file, the third an image whose path has an encoded zero character
    // in it.
    const std::string effect = Effect("fx", R"(<phong><diffuse><texture texture="nowhere"/></diffuse>
        <ambient><texture texture="noinit"/></ambient><emission><texture texture="nul"/></emission></phong>)");
    const std::string images = R"(<image id="noinit"/><image id="nul"><init_from>a%00b.png</init_from></image>)";
    const std::string materials = R"(<material id="bare"/>
        <material id="lost"><instance_effect url="#nofx"/></material>
        <material id="m"><instance_effect url="#fx"/></material>)";
    ASSERT_TRUE(Load(Document(BoundNode(R"(<instance_material symbol="a" target="#bare"/>
        <instance_material symbol="b" target="#lost"/><instance_material symbol="c" target="#missing"/>
        <instance_material symbol="d" target="#m"/>)"),
                              Libraries(effect, materials, images))));
    OzmNode* node = Node("N");
    ASSERT_TRUE(node) << testing::PrintToString(Details());
    // Of the four bindings just "m" reaches the node. "bare" has no effect, "lost" names an
    // unknown one and "missing" is no material. The good one comes last, so the failures before it
    // must not end the loop over the bindings.
    ASSERT_EQ(node->GetMaterialCount(), 1);
    OzmSurfaceMaterial* material = node->GetMaterial(0);
    for (const char* name : {"DiffuseColor", "AmbientColor", "EmissiveColor"})
        EXPECT_EQ(material->FindProperty(name).GetSrcObjectCount(), 0) << name;
    // No texture object may be left in the scene for the three failures. Checking the material's
    // properties alone would not reveal one that was made and then never connected.
    EXPECT_EQ(mScene->GetSrcObjectCount(OzmCriteria::ObjectType(OzmFileTexture::ClassId)), 0);
    EXPECT_TRUE(Told("ERROR: No <instance_effect> element found for the <material> element with ID \"bare\""));
    EXPECT_TRUE(Told("ERROR: No <effect> element with ID \"nofx\" exists."));
    EXPECT_TRUE(Told("ERROR: No <material> element with ID \"missing\" exists."));
    EXPECT_TRUE(Told("ERROR: No <image> element with ID \"nowhere\" exists."));
    EXPECT_TRUE(Told("ERROR: Image noinit has no input file."));
    EXPECT_TRUE(ToldPart("Image \"nul\" has an invalid file path")) << testing::PrintToString(Details());
}

// ---- Controllers ------------------------------------------------------------------------

namespace {
// A skin of the triangle with joints j0 and j1 (sids J0, J1), weights
// 0.1 .. 0.4, and the given <vertex_weights>.
std::string SkinController(const std::string& vertexWeights,
                           const char* jointArray = R"(<IDREF_array count="2">j0 j1</IDREF_array>)")
{
    // The numbers are chosen to be told apart later: the bind shape moves by 5 in X, the inverse
    // bind matrix of the first joint by -1 in X and that of the second by -2 in Y. Four weights
    // are given, so weight indices 0 to 3 are valid.
    return std::string(R"(<library_controllers><controller id="sk" name="Skin"><skin source="#tri">
      <bind_shape_matrix>1 0 0 5 0 1 0 0 0 0 1 0 0 0 0 1</bind_shape_matrix>
      <source id="sk-j">)") +
           jointArray + R"(<technique_common><accessor count="2"/></technique_common></source>
      <source id="sk-w"><float_array count="4">0.1 0.2 0.3 0.4</float_array>
        <technique_common><accessor count="4"/></technique_common></source>
      <source id="sk-m"><float_array count="32">1 0 0 -1 0 1 0 0 0 0 1 0 0 0 0 1  1 0 0 0 0 1 0 -2 0 0 1 0 0 0 0 1</float_array></source>
      <joints><input semantic="JOINT" source="#sk-j"/><input semantic="INV_BIND_MATRIX" source="#sk-m"/></joints>
      )" + vertexWeights +
           R"(</skin></controller></library_controllers>)";
}

// "J1" hangs under "J0", so links must be found below the top level too. The ids are in lower case
// and the sids in capitals, which keeps a lookup by the wrong one from succeeding.
const char kJoints[] =
    R"(<node id="j0" sid="J0" name="J0" type="JOINT"><node id="j1" sid="J1" name="J1" type="JOINT"/></node>)";

// Each cluster's influences as "joint:vertex=weight" in cluster order.
std::string Influences(OzmSkin* skin)
{
    // Turns the skin into one line of text, so a case can state its whole result and a failure
    // prints it. A null skin gives the same empty text as a skin without influences, so callers
    // check the pointer first.
    std::string text;
    for (int c = 0; skin && c < skin->GetClusterCount(); ++c)
    {
        OzmCluster* cluster = skin->GetCluster(c);
        for (int k = 0; k < cluster->GetControlPointIndicesCount(); ++k)
        {
            char item[64];
            std::snprintf(item, sizeof(item), "%s%d:%d=%g", text.empty() ? "" : " ", c,
                          cluster->GetControlPointIndices().GetAt(k), cluster->GetControlPointWeights().GetAt(k));
            text += item;
        }
    }
    return text;
}

// Gives null for a missing node, a node without geometry and a geometry without a skin, so a test
// can assert on the result alone. The cast holds because the deformer was asked for by the skin
// type.
OzmSkin* SkinOf(OzmNode* node)
{
    OzmGeometry* geometry = node ? OzmCast<OzmGeometry>(node->GetNodeAttribute()) : nullptr;
    return geometry && geometry->GetDeformerCount(OzmDeformer::eSkin) > 0
               ? static_cast<OzmSkin*>(geometry->GetDeformer(0, OzmDeformer::eSkin))
               : nullptr;
}
}  // namespace

// An empty mInfluences and a null one mean different things: empty is a skin that was made but
// whose entries were dropped as bad, null is a skin that was refused as a whole.
struct WeightCase
{
    const char* mId;
    const char* mVertexWeights;
    const char* mInfluences;  // null: the skin is refused
    const char* mDetail;      // a detail that must be told, or ""
};

class ColladaSkinWeights : public ColladaImport, public testing::WithParamInterface<WeightCase>
{};

TEST_P(ColladaSkinWeights, AreReadByTheirOffsets)
{
    const WeightCase& c = GetParam();
    ASSERT_TRUE(Load(Document(std::string(kJoints) + R"(<node id="n" name="N"><instance_controller url="#sk"/></node>)",
                              std::string(kGeometry) + SkinController(c.mVertexWeights))))
        << mStatusText;
    OzmSkin* skin = SkinOf(Node("N"));
    if (c.mInfluences)
    {
        ASSERT_TRUE(skin) << testing::PrintToString(Details());
        EXPECT_EQ(Influences(skin), c.mInfluences);
    }
    else
    {
        EXPECT_EQ(skin, nullptr);
        // A refused skin must leave neither itself nor its clusters in the scene. The geometry
        // stays on the node without a deformer.
        EXPECT_EQ(mScene->GetSrcObjectCount(OzmCriteria::ObjectType(OzmSkin::ClassId)), 0);
        EXPECT_EQ(mScene->GetSrcObjectCount(OzmCriteria::ObjectType(OzmCluster::ClassId)), 0);
    }
    if (*c.mDetail)
    {
        EXPECT_TRUE(ToldPart(c.mDetail)) << testing::PrintToString(Details());
    }
}

// A macro and not a constant, because the cases join it with the literals on either side, which
// the language does for string literals alone. It puts the joint at offset 0 and the weight at
// offset 1, so a tuple has two integers.
#define JW R"(<input semantic="JOINT" source="#sk-j" offset="0"/><input semantic="WEIGHT" source="#sk-w" offset="1"/>)"
// In the first case the counts 1 2 0 share out the pairs (0,1), (1,2), (0,3): vertex 0 takes joint
// 0 with weight 0.2, vertex 1 takes joint 1 with 0.3 and joint 0 with 0.4, vertex 2 nothing. In
// "wider_tuples" the largest offset is 2, so a tuple has three integers and the middle one is
// skipped. The short list needs (1 + 2) * 2 = 6 integers and has 3.
INSTANTIATE_TEST_SUITE_P(
    Cases, ColladaSkinWeights,
    testing::Values(
        WeightCase{"joint_then_weight",
                   R"(<vertex_weights count="3">)" JW R"(<vcount>1 2 0</vcount><v>0 1 1 2 0 3</v></vertex_weights>)",
                   "0:0=0.2 0:1=0.4 1:1=0.3", ""},
        WeightCase{"weight_then_joint",
                   R"(<vertex_weights count="2"><input semantic="WEIGHT" source="#sk-w" offset="0"/>
                      <input semantic="JOINT" source="#sk-j" offset="1"/><vcount>1 1</vcount><v>3 1 0 0</v></vertex_weights>)",
                   "0:1=0.1 1:0=0.4", ""},
        WeightCase{"wider_tuples",
                   R"(<vertex_weights count="1"><input semantic="JOINT" source="#sk-j" offset="0"/>
                      <input semantic="WEIGHT" source="#sk-w" offset="2"/><vcount>1</vcount><v>1 0 2</v></vertex_weights>)",
                   "1:0=0.3", ""},
        WeightCase{"bind_shape_joint_and_bad_indices",
                   R"(<vertex_weights count="3">)" JW R"(<vcount>1 1 1</vcount><v>-1 0 0 4 7 1</v></vertex_weights>)",
                   "", "Bad weight index detected"},
        WeightCase{"bad_joint_index",
                   R"(<vertex_weights count="1">)" JW R"(<vcount>1</vcount><v>2 0</v></vertex_weights>)", "",
                   "Bad joint index detected"},
        WeightCase{"v_shorter_than_vcount",
                   R"(<vertex_weights count="2">)" JW R"(<vcount>1 2</vcount><v>0 1 1</v></vertex_weights>)", nullptr,
                   "its <v> holds 3 integers where <vcount> asks for 6"},
        WeightCase{"count_above_vcount",
                   R"(<vertex_weights count="3">)" JW R"(<vcount>1 1</vcount><v>0 0 0 0</v></vertex_weights>)", nullptr,
                   "count 3 is above the 2 <vcount> entries"},
        WeightCase{"vertex_past_the_points",
                   R"(<vertex_weights count="4">)" JW R"(<vcount>1 0 0 1</vcount><v>0 0 0 0</v></vertex_weights>)",
                   nullptr, "weighs 4 vertices of a geometry of 3 control points"},
        WeightCase{
            "no_weight_input",
            R"(<vertex_weights count="1"><input semantic="JOINT" source="#sk-j" offset="0"/><vcount>1</vcount><v>0</v></vertex_weights>)",
            nullptr, "lack a JOINT or WEIGHT input"}),
    [](const testing::TestParamInfo<WeightCase>& param) { return std::string(param.param.mId); });
#undef JW

TEST_F(ColladaImport, SkinJointsByIdOrSidAndBindPosesForTwoNodes)
{
    const std::string weights = R"(<vertex_weights count="1"><input semantic="JOINT" source="#sk-j" offset="0"/>
        <input semantic="WEIGHT" source="#sk-w" offset="1"/><vcount>2</vcount><v>0 0 1 1</v></vertex_weights>)";
    // The joints are given as names this time, to be matched against sids. The list has a third
    // name that no node bears, and two nodes instance the same controller with different
    // transforms.
    ASSERT_TRUE(Load(Document(std::string(kJoints) + R"(<node id="a" name="A"><instance_controller url="#sk"/></node>
        <node id="b" name="B"><translate>0 3 0</translate><instance_controller url="#sk"/></node>)",
                              std::string(kGeometry) +
                                  SkinController(weights, R"(<Name_array count="3">J0 J1 nobody</Name_array>)"))))
        << mStatusText;
    OzmSkin* skin = SkinOf(Node("A"));
    ASSERT_TRUE(skin);
    EXPECT_EQ(SkinOf(Node("B")), skin);
    EXPECT_STREQ(skin->GetName(), "Skin");
    // A name without a node still gets its cluster, with a null link. Leaving it out would shift
    // the clusters after it against the joint indices of the weights.
    ASSERT_EQ(skin->GetClusterCount(), 3);
    EXPECT_EQ(skin->GetCluster(0)->GetLink(), Node("J0"));
    EXPECT_EQ(skin->GetCluster(1)->GetLink(), Node("J0")->FindChild("J1"));
    EXPECT_EQ(skin->GetCluster(2)->GetLink(), nullptr);
    EXPECT_TRUE(Told("ERROR: There is no joint element with SID \"nobody\""));
    // Inverse bind matrices inverted into the link matrices.
    OzmAMatrix link;
    skin->GetCluster(1)->GetTransformLinkMatrix(link);
    // The stored inverse moves by -2 in Y, so its inverse moves by +2. Taking the matrix over
    // without inverting it would give -2 here.
    ExpectTriple(link.GetT(), 0, 2, 0, "link of J1");
    OzmAMatrix transform;
    skin->GetCluster(0)->GetTransformMatrix(transform);
    ExpectTriple(transform.GetT(), 5, 0, 0, "bind shape");
    const int poses = mScene->GetPoseCount();
    // The skin is shared by both nodes, but a bind pose describes where one node stands. There is
    // thus one pose for each carrier, named after it.
    ASSERT_EQ(poses, 2);
    for (int i = 0; i < poses; ++i)
    {
        OzmPose* pose = mScene->GetPose(i);
        EXPECT_TRUE(pose->IsBindPose());
        OzmNode* carrier = Node(pose->GetName());
        ASSERT_TRUE(carrier) << pose->GetName();
        const int index = pose->Find(carrier);
        ASSERT_GE(index, 0);
        const OzmMatrix& matrix = pose->GetMatrix(index);
        // The carrier's entry joins the bind shape with the node's own transform: 5 in X from the
        // bind shape for both, and 3 in Y just for "B", whose node is moved. Translations sit in
        // the last row of this matrix.
        EXPECT_NEAR(matrix[3][0], 5.0, 1e-9);
        EXPECT_NEAR(matrix[3][1], carrier == Node("B") ? 3.0 : 0.0, 1e-9);
        EXPECT_GE(pose->Find(Node("J0")), 0);
    }
}

// Of nodes with one id, or one sid, a joint links the last made.
TEST_F(ColladaImport, JointsOfAnIdOrSidGivenTwiceLinkTheLastNode)
{
    const std::string weights = R"(<vertex_weights count="1"><input semantic="JOINT" source="#sk-j" offset="0"/>
        <input semantic="WEIGHT" source="#sk-w" offset="1"/><vcount>2</vcount><v>0 0 1 1</v></vertex_weights>)";
    // Each id and sid occurs twice, once in the first tree and once later at the top level. The
    // nodes have names of their own so that the test can tell which of a pair was linked.
    const std::string nodes = R"(<node id="j0" sid="J0" name="first"><node id="j1" sid="J1" name="inner"/></node>
        <node id="j0" sid="J0" name="second"/><node id="j1" sid="J1" name="last"/>
        <node id="a" name="A"><instance_controller url="#sk"/></node>)";
    // The first round finds joints by id and the second by sid, since the two lookups could settle
    // duplicates differently. Both have to choose the later node.
    for (const char* joints :
         {R"(<IDREF_array count="2">j0 j1</IDREF_array>)", R"(<Name_array count="2">J0 J1</Name_array>)"})
    {
        ASSERT_TRUE(Load(Document(nodes, std::string(kGeometry) + SkinController(weights, joints)))) << mStatusText;
        OzmSkin* skin = SkinOf(Node("A"));
        ASSERT_TRUE(skin) << joints;
        ASSERT_EQ(skin->GetClusterCount(), 2) << joints;
        EXPECT_EQ(skin->GetCluster(0)->GetLink(), Node("second")) << joints;
        EXPECT_EQ(skin->GetCluster(1)->GetLink(), Node("last")) << joints;
    }
}

TEST_F(ColladaImport, MorphWeightsTargetsAndSkinOnMorph)
{
    // The targets have points and no polygons, which is enough for a shape. "t3" has two points
    // against the base's three and is there to be turned down.
    const std::string geometries = R"(<library_geometries>
      <geometry id="base" name="Base"><mesh>
        <source id="bp"><float_array count="9">0 0 0 1 0 0 0 1 0</float_array>
          <technique_common><accessor count="3" stride="3"/></technique_common></source>
        <vertices id="bv"><input semantic="POSITION" source="#bp"/></vertices>
        <triangles count="1"><input semantic="VERTEX" source="#bv" offset="0"/><p>0 1 2</p></triangles></mesh></geometry>
      <geometry id="t1" name="Up"><mesh>
        <source id="t1p"><float_array count="9">0 0 1 1 0 1 0 1 1</float_array>
          <technique_common><accessor count="3" stride="3"/></technique_common></source>
        <vertices id="t1v"><input semantic="POSITION" source="#t1p"/></vertices></mesh></geometry>
      <geometry id="t2" name="Wide"><mesh>
        <source id="t2p"><float_array count="9">0 0 0 2 0 0 0 2 0</float_array>
          <technique_common><accessor count="3" stride="3"/></technique_common></source>
        <vertices id="t2v"><input semantic="POSITION" source="#t2p"/></vertices></mesh></geometry>
      <geometry id="t3" name="Short"><mesh>
        <source id="t3p"><float_array count="6">0 0 0 1 1 1</float_array>
          <technique_common><accessor count="2" stride="3"/></technique_common></source>
        <vertices id="t3v"><input semantic="POSITION" source="#t3p"/></vertices></mesh></geometry>
    </library_geometries>)";
    // The skin's source is the morph controller, whose source is the base mesh. Reading the skin
    // therefore has to read the morph first, and both deformers end on the one base geometry.
    const std::string controllers = R"(<library_controllers>
      <controller id="mo"><morph source="#base">
        <source id="mo-t"><IDREF_array count="3">t1 t2 t3</IDREF_array></source>
        <source id="mo-w"><float_array count="3">0.25 0.5 0.75</float_array>
          <technique_common><accessor count="3"/></technique_common></source>
        <targets><input semantic="MORPH_TARGET" source="#mo-t"/><input semantic="MORPH_WEIGHT" source="#mo-w"/></targets>
      </morph></controller>
      <controller id="sk"><skin source="#mo">
        <source id="sk-j"><IDREF_array count="1">j0</IDREF_array></source>
        <source id="sk-w"><float_array count="1">1</float_array></source>
        <joints><input semantic="JOINT" source="#sk-j"/></joints>
        <vertex_weights count="1"><input semantic="JOINT" source="#sk-j" offset="0"/>
          <input semantic="WEIGHT" source="#sk-w" offset="1"/><vcount>1</vcount><v>0 0</v></vertex_weights>
      </skin></controller></library_controllers>)";
    ASSERT_TRUE(Load(
        Document(R"(<node id="j0" name="J0" type="JOINT"/><node id="n" name="N"><instance_controller url="#sk"/></node>
        <node id="w" name="W"><instance_geometry url="#t2"/></node>)",
                 geometries + controllers)))
        << mStatusText;
    OzmGeometry* base = OzmCast<OzmGeometry>(Node("N")->GetNodeAttribute());
    ASSERT_TRUE(base);
    EXPECT_STREQ(base->GetName(), "Base");
    ASSERT_EQ(base->GetDeformerCount(OzmDeformer::eBlendShape), 1);
    ASSERT_EQ(base->GetDeformerCount(OzmDeformer::eSkin), 1);
    OzmBlendShape* blend = static_cast<OzmBlendShape*>(base->GetDeformer(0, OzmDeformer::eBlendShape));
    // Two channels of three targets: the one with the wrong number of points is dropped and
    // reported, while the weights of the others stay in step with their own targets.
    ASSERT_EQ(blend->GetBlendShapeChannelCount(), 2);
    const char* names[] = {"Up", "Wide"};
    const double percents[] = {25.0, 50.0};
    for (int i = 0; i < 2; ++i)
    {
        OzmBlendShapeChannel* channel = blend->GetBlendShapeChannel(i);
        // The document writes weights from 0 to 1 and the channel counts in percent, so 0.25
        // becomes 25.
        EXPECT_DOUBLE_EQ(channel->DeformPercent.Get(), percents[i]);
        ASSERT_EQ(channel->GetTargetShapeCount(), 1);
        OzmShape* shape = channel->GetTargetShape(0);
        EXPECT_STREQ(shape->GetName(), names[i]);
        ASSERT_EQ(shape->GetControlPointsCount(), 3);
    }
    // The shape keeps the target's own positions and not the offsets from the base. The base point
    // is (0, 1, 0) and the stored one (0, 1, 1); an offset would read (0, 0, 1).
    ExpectTriple(blend->GetBlendShapeChannel(0)->GetTargetShape(0)->GetControlPoints()[2], 0, 1, 1, "moved point");
    EXPECT_TRUE(ToldPart("Morph target \"t3\" has 2 control points where its base has 3"))
        << testing::PrintToString(Details());
    // The unused targets are gone; the one a node instances stays.
    EXPECT_EQ(mScene->GetSrcObjectCount(OzmCriteria::ObjectType(OzmMesh::ClassId)), 2);
    EXPECT_TRUE(OzmCast<OzmMesh>(Node("W")->GetNodeAttribute()));
}

TEST_F(ColladaImport, MorphTargetNamesOutliveTheReadsOfTheirTargets)
{
    // Text in pieces is joined by the reader; reading one target's points,
    // in pieces too, must leave the names of the next targets as they were.
    auto geometry = [](const char* id, const char* points) {
        // The ids inside are built from the geometry's id, so several of these can stand in one
        // document without their sources clashing.
        return std::string(R"(<geometry id=")") + id + R"(" name=")" + id + R"("><mesh><source id=")" + id +
               R"(-p"><float_array count="9">)" + points + R"(</float_array>
          <technique_common><accessor count="3" stride="3"/></technique_common></source>
          <vertices id=")" +
               id + R"(-v"><input semantic="POSITION" source="#)" + id + R"(-p"/></vertices>
          <triangles count="1"><input semantic="VERTEX" source="#)" +
               id + R"(-v" offset="0"/><p>0 1 2</p></triangles>
          </mesh></geometry>)";
    };
    // The CDATA sections split the text into several nodes, which is what makes the reader join
    // it. They stand in the list of target names and in the points of both targets, so a buffer
    // shared between the two would be overwritten between one name and the next.
    const std::string libraries = "<library_geometries>" + geometry("base", "0 0 0 1 0 0 0 1 0") +
                                  geometry("up", "0 0 1 <![CDATA[1 0 1 0 1 1 ]]> <![CDATA[ ]]>") +
                                  geometry("wide", "0 0 0 <![CDATA[2 0 0 0 2 0]]>") +
                                  R"(</library_geometries><library_controllers>
      <controller id="mo"><morph source="#base">
        <source id="mo-t"><IDREF_array count="2">up <![CDATA[wide]]></IDREF_array></source>
        <source id="mo-w"><float_array count="2">0.25 0.5</float_array>
          <technique_common><accessor count="2"/></technique_common></source>
        <targets><input semantic="MORPH_TARGET" source="#mo-t"/><input semantic="MORPH_WEIGHT" source="#mo-w"/></targets>
      </morph></controller></library_controllers>)";
    ASSERT_TRUE(Load(Document(R"(<node id="n" name="N"><instance_controller url="#mo"/></node>)", libraries)))
        << mStatusText;
    OzmGeometry* base = OzmCast<OzmGeometry>(Node("N")->GetNodeAttribute());
    ASSERT_TRUE(base);
    ASSERT_EQ(base->GetDeformerCount(OzmDeformer::eBlendShape), 1);
    OzmBlendShape* blend = static_cast<OzmBlendShape*>(base->GetDeformer(0, OzmDeformer::eBlendShape));
    // Two channels mean that the second name was still whole after the first target's points had
    // been read. The names and a point of the second target are compared below to show that it is
    // the right one.
    ASSERT_EQ(blend->GetBlendShapeChannelCount(), 2) << testing::PrintToString(Details());
    EXPECT_STREQ(blend->GetBlendShapeChannel(0)->GetTargetShape(0)->GetName(), "up");
    EXPECT_STREQ(blend->GetBlendShapeChannel(1)->GetTargetShape(0)->GetName(), "wide");
    ExpectTriple(blend->GetBlendShapeChannel(1)->GetTargetShape(0)->GetControlPoints()[1], 2, 0, 0, "wide point");
}

// ---- Animation ----------------------------------------------------------------------------

namespace {
// The count is that of tuples, as the accessor has it; the array's own count is the product. Three
// tuples with a stride of 2 give an array of 6, and the values text has to hold as many numbers.
std::string FloatSource(const char* id, const std::string& values, int count, int stride = 1)
{
    return std::string(R"(<source id=")") + id + R"("><float_array count=")" + std::to_string(count * stride) + "\">" +
           values + R"(</float_array><technique_common><accessor count=")" + std::to_string(count) + R"(" stride=")" +
           std::to_string(stride) + R"("/></technique_common></source>)";
}

// One animation of target with times 0 1 2, the outputs given, and the
// extra sources and sampler inputs given.
std::string Animation(const char* id, const char* target, const std::string& outputs, int stride,
                      const std::string& extraSources = "", const std::string& extraInputs = "",
                      const std::string& asset = "", const char* times = "0 1 2")
{
    // The ids are built from the animation's id: "-in" for the times, "-out" for the values and
    // "-s" for the sampler. Extra sources need other endings. Times and outputs are declared as
    // three tuples, so texts of other lengths don't fit this helper.
    return std::string(R"(<animation id=")") + id + "\">" + asset +
           FloatSource((std::string(id) + "-in").c_str(), times, 3) +
           FloatSource((std::string(id) + "-out").c_str(), outputs, 3, stride) + extraSources + R"(<sampler id=")" +
           id + R"(-s"><input semantic="INPUT" source="#)" + id + R"(-in"/><input semantic="OUTPUT" source="#)" + id +
           R"(-out"/>)" + extraInputs + R"(</sampler><channel source="#)" + id + R"(-s" target=")" + target +
           R"("/></animation>)";
}

// The list of names for an interpolation source. The count is the caller's, so a case can give
// four names for three keys to see it refused.
std::string Names(const char* id, const char* names, int count)
{
    return std::string(R"(<source id=")") + id + R"("><Name_array count=")" + std::to_string(count) + "\">" + names +
           R"(</Name_array><technique_common><accessor count=")" + std::to_string(count) +
           R"("/></technique_common></source>)";
}

}  // namespace

class ColladaAnimationBase : public ColladaImport
{
protected:
    // Takes the first stack and its first layer without checking either, so it is meant for use
    // after a successful load. Tests with clips have more than one stack and look them up by name
    // instead.
    OzmAnimLayer* TakeLayer() const
    {
        auto* stack =
            static_cast<OzmAnimStack*>(mScene->GetSrcObject(OzmCriteria::ObjectType(OzmAnimStack::ClassId), 0));
        return static_cast<OzmAnimLayer*>(stack->GetMember(0));
    }
};

namespace {
// The sids are what the animations' targets name, as in "n/translate.X". The stack fits the node's
// properties, so the curves go straight to them without baking.
const char kAnimatedNode[] = R"(<node id="n" name="N"><translate sid="translate">0 0 0</translate>
    <rotate sid="rotateZ">0 0 1 0</rotate><scale sid="scale">1 1 1</scale></node>)";

struct Key
{
    double mTime, mValue;
    OzmAnimCurveDef::EInterpolationType mInterpolation;
    // A key holds the slope and weight to its right and also those at the left of the next key.
    // The expected values describe the span from the first key to the second.
    float mRight, mNextLeft, mRightWeight, mNextLeftWeight;
};
}  // namespace

// The sources and inputs are added to an animation with the id "a", so the ids used in them have
// to start with that and match each other.
struct InterpolationCase
{
    const char* mId;
    std::string mSources, mInputs;
    Key mFirst;  // the first key; the last key never has slopes
    const char* mWarning;
};

class ColladaInterpolation : public ColladaImport, public testing::WithParamInterface<InterpolationCase>
{};

// Checks the times and values of three keys for each way of interpolating, then the slopes of the
// first. The times are 0, 1, 2 and the values 0, 5, 10, so the straight line has a slope of 5.
TEST_P(ColladaInterpolation, KeysOfOneSampler)
{
    const InterpolationCase& c = GetParam();
    ASSERT_TRUE(Load(Document(kAnimatedNode, std::string(kGeometry) + "<library_animations>" +
                                                 Animation("a", "n/translate.X", "0 5 10", 1, c.mSources, c.mInputs) +
                                                 "</library_animations>")))
        << mStatusText;
    OzmNode* node = Node("N");
    ASSERT_TRUE(node);
    OzmAnimStack* stack =
        static_cast<OzmAnimStack*>(mScene->GetSrcObject(OzmCriteria::ObjectType(OzmAnimStack::ClassId), 0));
    ASSERT_STREQ(stack->GetName(), "Take 001");
    OzmAnimCurve* curve = node->LclTranslation.GetCurve(static_cast<OzmAnimLayer*>(stack->GetMember(0)), "X");
    ASSERT_TRUE(curve) << testing::PrintToString(Details());
    ASSERT_EQ(curve->KeyGetCount(), 3);
    for (int i = 0; i < 3; ++i)
    {
        EXPECT_DOUBLE_EQ(curve->KeyGetTime(i).GetSecondDouble(), i);
        EXPECT_FLOAT_EQ(curve->KeyGetValue(i), 5.0f * i);
    }
    const OzmAnimCurveKey first = curve->KeyGet(0);
    EXPECT_EQ(first.GetInterpolation(), c.mFirst.mInterpolation);
    EXPECT_NEAR(first.GetDataFloat(OzmAnimCurveDef::eRightSlope), c.mFirst.mRight, 1e-5);
    EXPECT_NEAR(first.GetDataFloat(OzmAnimCurveDef::eNextLeftSlope), c.mFirst.mNextLeft, 1e-5);
    // Weights are kept to four decimals.
    EXPECT_NEAR(first.GetDataFloat(OzmAnimCurveDef::eRightWeight), c.mFirst.mRightWeight, 1e-4);
    EXPECT_NEAR(first.GetDataFloat(OzmAnimCurveDef::eNextLeftWeight), c.mFirst.mNextLeftWeight, 1e-4);
    const OzmAnimCurveKey lastKey = curve->KeyGet(2);
    // The slopes stored on a key belong to the span after it. The last key has no such span, so
    // both stay 0 even where the document gives tangents for it.
    EXPECT_EQ(lastKey.GetDataFloat(OzmAnimCurveDef::eRightSlope), 0.0f);
    EXPECT_EQ(lastKey.GetDataFloat(OzmAnimCurveDef::eNextLeftSlope), 0.0f);
    if (*c.mWarning)
    {
        EXPECT_TRUE(ToldPart(c.mWarning)) << testing::PrintToString(Details());
    }
}

namespace {
// The weight to expect when a tangent has no length of its own: the handle ends a third of the way
// along the span.
const float kThird = 1.0f / 3.0f;
// Wraps a case that has an interpolation source. The names are in the source "a-i", three for the
// three keys, and the tangent sources follow it in the document, which matters for the case with
// names in pieces.
InterpolationCase Interpolated(const char* id, const char* names, const std::string& tangents,
                               const std::string& tangentInputs, Key first, const char* warning = "")
{
    return InterpolationCase{id, Names("a-i", names, 3) + tangents,
                             R"(<input semantic="INTERPOLATION" source="#a-i"/>)" + tangentInputs, first, warning};
}
const std::string kTangentInputs =
    R"(<input semantic="IN_TANGENT" source="#a-it"/><input semantic="OUT_TANGENT" source="#a-ot"/>)";
}  // namespace

// With a span of 1 second a 1D tangent is divided by a third: 2 gives 6 and the next key's 1 gives
// 3. In 2D the point (0.25, 1) after (0, 0) gives 1 / 0.25 = 4 with weight 0.25, and (0.5, 4)
// before (1, 5) gives 1 / 0.5 = 2 with weight 0.5. Before a linear key the left slope is the
// straight line's 5, and that key's tangent of 7 isn't used.
INSTANTIATE_TEST_SUITE_P(
    Keys, ColladaInterpolation,
    testing::Values(
        Interpolated("linear", "LINEAR LINEAR LINEAR", "", "",
                     Key{0, 0, OzmAnimCurveDef::eInterpolationLinear, 0, 0, kThird, kThird}),
        InterpolationCase{"linear_by_default", "", "",
                          Key{0, 0, OzmAnimCurveDef::eInterpolationLinear, 0, 0, kThird, kThird}, ""},
        Interpolated("step", "STEP STEP STEP", "", "",
                     Key{0, 0, OzmAnimCurveDef::eInterpolationConstant, 0, 0, kThird, kThird}),
        // 1D tangents: slope = tangent / (dt / 3).
        Interpolated("bezier_1d", "BEZIER BEZIER BEZIER",
                     FloatSource("a-it", "0 1 0", 3) + FloatSource("a-ot", "2 0 0", 3), kTangentInputs,
                     Key{0, 0, OzmAnimCurveDef::eInterpolationCubic, 6, 3, kThird, kThird}),
        // 2D tangents a third of the interval away: rise over run.
        Interpolated("bezier_2d", "BEZIER BEZIER BEZIER",
                     FloatSource("a-it", "0 0 0.5 4 1.5 9", 3, 2) + FloatSource("a-ot", "0.25 1 1.5 6 2 10", 3, 2),
                     kTangentInputs, Key{0, 0, OzmAnimCurveDef::eInterpolationCubic, 4, 2, 0.25f, 0.5f}),
        Interpolated("bezier_before_linear", "BEZIER LINEAR LINEAR",
                     FloatSource("a-it", "0 7 0", 3) + FloatSource("a-ot", "1 0 0", 3), kTangentInputs,
                     Key{0, 0, OzmAnimCurveDef::eInterpolationCubic, 3, 5, kThird, kThird}),
        Interpolated("hermite", "HERMITE HERMITE HERMITE",
                     FloatSource("a-it", "0 2 0", 3) + FloatSource("a-ot", "3 0 0", 3), kTangentInputs,
                     Key{0, 0, OzmAnimCurveDef::eInterpolationCubic, 15, 10, kThird, kThird}),
        // Names in pieces are joined; the tangents, in pieces too, are read
        // after them and must not overwrite them.
        Interpolated("names_in_pieces", "LINEAR <![CDATA[LINEAR]]> STEP",
                     FloatSource("a-it", "0 <![CDATA[1 0]]>", 3) + FloatSource("a-ot", "2 <![CDATA[0 0]]>", 3),
                     kTangentInputs, Key{0, 0, OzmAnimCurveDef::eInterpolationLinear, 0, 0, kThird, kThird}),
        Interpolated("unknown_as_bezier", "CARDINAL LINEAR LINEAR", "", "",
                     Key{0, 0, OzmAnimCurveDef::eInterpolationCubic, 0, 0, kThird, kThird},
                     "This interpolation type is not supported: CARDINAL It will be interpreted as BEZIER.")),
    [](const testing::TestParamInfo<InterpolationCase>& param) { return std::string(param.param.mId); });

TEST_F(ColladaImport, VectorMatrixClipsAndUnits)
{
    // The four animations cover a vector, an angle, a scale factor and a matrix, and each says it
    // is in centimetres. The document is in metres, so lengths shrink to a hundredth while the
    // other kinds have to stay as they are.
    const std::string animations =
        "<library_animations>" +
        Animation("move", "n/translate", "0 0 0 1 2 3 2 4 6", 3, "", "", R"(<asset><unit meter="0.01"/></asset>)") +
        Animation("turn", "n/rotateZ.ANGLE", "0 45 90", 1, "", "", R"(<asset><unit meter="0.01"/></asset>)") +
        Animation("grow", "n/scale.Y", "1 2 3", 1, "", "", R"(<asset><unit meter="0.01"/></asset>)") +
        Animation(
            "mat", "m/transform",
            "1 0 0 0 0 1 0 0 0 0 1 0 0 0 0 1  1 0 0 100 0 1 0 0 0 0 1 0 0 0 0 1  2 0 0 200 0 2 0 0 0 0 2 0 0 0 0 1", 16,
            "", "", R"(<asset><unit meter="0.01"/></asset>)") +
        "</library_animations>";
    const std::string clips = R"(<library_animation_clips><animation_clip id="clip"><instance_animation url="#grow"/>
        </animation_clip></library_animation_clips>)";
    // A document in metres: the animations' centimetres scale lengths only.
    ASSERT_TRUE(Load(
        Document(std::string(kAnimatedNode) +
                     R"(<node id="m" name="M"><matrix sid="transform">1 0 0 0 0 1 0 0 0 0 1 0 0 0 0 1</matrix></node>)",
                 std::string(kGeometry) + animations + clips, R"(<asset><unit meter="1"/></asset>)")))
        << mStatusText;
    OzmAnimStack* take = nullptr;
    OzmAnimStack* clip = nullptr;
    for (int i = 0; i < mScene->GetSrcObjectCount(OzmCriteria::ObjectType(OzmAnimStack::ClassId)); ++i)
    {
        // The stacks are told apart by name and not by position, so the test doesn't depend on
        // which of them is made first.
        OzmAnimStack* stack =
            static_cast<OzmAnimStack*>(mScene->GetSrcObject(OzmCriteria::ObjectType(OzmAnimStack::ClassId), i));
        (std::string(stack->GetName()) == "clip" ? clip : take) = stack;
    }
    ASSERT_TRUE(take && clip);
    OzmAnimLayer* base = static_cast<OzmAnimLayer*>(take->GetMember(0));
    OzmAnimLayer* clipLayer = static_cast<OzmAnimLayer*>(clip->GetMember(0));
    OzmNode* node = Node("N");
    for (int axis = 0; axis < 3; ++axis)
    {
        const char* name[] = {"X", "Y", "Z"};
        OzmAnimCurve* curve = node->LclTranslation.GetCurve(base, name[axis]);
        ASSERT_TRUE(curve) << name[axis];
        // The last key is (2, 4, 6) centimetres, which is 0.02, 0.04 and 0.06 metres. One channel
        // of the sampler feeds one axis, so a mixed-up stride would show as a wrong factor.
        EXPECT_FLOAT_EQ(curve->KeyGetValue(2), 0.02f * (axis + 1)) << name[axis];
    }
    OzmAnimCurve* turn = node->LclRotation.GetCurve(base, "Z");
    ASSERT_TRUE(turn);
    EXPECT_FLOAT_EQ(turn->KeyGetValue(2), 90.0f);  // angles keep their degrees
    // The clip has claimed "grow", so its curve must be absent from the default take. A curve in
    // both would play the scale twice.
    EXPECT_EQ(node->LclScaling.GetCurve(base, "Y"), nullptr);
    OzmAnimCurve* grow = node->LclScaling.GetCurve(clipLayer, "Y");
    ASSERT_TRUE(grow);
    EXPECT_FLOAT_EQ(grow->KeyGetValue(2), 3.0f);  // scale factors too

    OzmNode* matrixNode = Node("M");
    // A matrix can't be animated as such, so each key is split into translation, rotation and
    // scaling. That gives nine curves, including those that don't change, as the rotation here.
    OzmProperty* properties[] = {&matrixNode->LclTranslation, &matrixNode->LclRotation, &matrixNode->LclScaling};
    for (OzmProperty* property : properties)
        for (const char* axis : {"X", "Y", "Z"})
        {
            OzmAnimCurve* curve = property->GetCurve(base, axis);
            ASSERT_TRUE(curve) << property->GetName().Buffer() << axis;
            EXPECT_EQ(curve->KeyGetCount(), 3);
            EXPECT_EQ(curve->KeyGet(0).GetInterpolation(), OzmAnimCurveDef::eInterpolationLinear);
        }
    // The third matrix moves by 200 centimetres, which is 2 metres, and scales by 2. The two
    // results are equal by number but reached differently: just the first was converted.
    EXPECT_FLOAT_EQ(matrixNode->LclTranslation.GetCurve(base, "X")->KeyGetValue(2), 2.0f);
    EXPECT_FLOAT_EQ(matrixNode->LclScaling.GetCurve(base, "Y")->KeyGetValue(2), 2.0f);
}

// The flag decides whether the second animation is listed in a clip and so lands on a layer of its
// own.
struct MatrixCurvesCase
{
    const char* mId;
    bool mSecondInAClip;
};

class ColladaMatrixCurves : public ColladaAnimationBase, public testing::WithParamInterface<MatrixCurvesCase>
{
protected:
    // Three keys of a matrix that only moves by (x, y, z).
    static std::string Moves(int x, int y, int z)
    {
        // The offsets are the fourth number of the first three rows. The three keys are the same,
        // so a key from the wrong animation is recognised by its value whichever key is looked at.
        const std::string one =
            "1 0 0 " + std::to_string(x) + " 0 1 0 " + std::to_string(y) + " 0 0 1 " + std::to_string(z) + " 0 0 0 1 ";
        return one + one + one;
    }
};

// A second matrix animation of the same node fills the curves the first
// made when both land on one layer, and gets a node and curves of its own on
// another: one node per property and layer, one curve per channel.
TEST_P(ColladaMatrixCurves, AreOnePerChannelAndLayer)
{
    const MatrixCurvesCase& c = GetParam();
    const std::string clips = c.mSecondInAClip ? R"(<library_animation_clips><animation_clip id="clip">
        <instance_animation url="#second"/></animation_clip></library_animation_clips>)"
                                               : "";
    ASSERT_TRUE(Load(
        Document(R"(<node id="m" name="M"><matrix sid="transform">1 0 0 0 0 1 0 0 0 0 1 0 0 0 0 1</matrix></node>)",
                 "<library_animations>" + Animation("first", "m/transform", Moves(1, 2, 3), 16) +
                     Animation("second", "m/transform", Moves(4, 5, 6), 16) + "</library_animations>" + clips)))
        << mStatusText;
    OzmAnimLayer* take = nullptr;
    OzmAnimLayer* clip = nullptr;
    const OzmCriteria stacks = OzmCriteria::ObjectType(OzmAnimStack::ClassId);
    for (int i = 0; i < mScene->GetSrcObjectCount(stacks); ++i)
    {
        auto* stack = static_cast<OzmAnimStack*>(mScene->GetSrcObject(stacks, i));
        (std::string(stack->GetName()) == "clip" ? clip : take) = static_cast<OzmAnimLayer*>(stack->GetMember(0));
    }
    ASSERT_TRUE(take);
    ASSERT_EQ(clip != nullptr, c.mSecondInAClip);
    // The layer each animation's keys end in, and the x they move to there.
    std::vector<std::pair<OzmAnimLayer*, float>> expected = {{take, 4.0f}};
    if (c.mSecondInAClip) expected = {{take, 1.0f}, {clip, 4.0f}};

    OzmNode* node = Node("M");
    ASSERT_TRUE(node);
    OzmProperty* properties[] = {&node->LclTranslation, &node->LclRotation, &node->LclScaling};
    const OzmCriteria curveNodes = OzmCriteria::ObjectType(OzmAnimCurveNode::ClassId);
    for (OzmProperty* property : properties)
    {
        // As many curve nodes as layers are expected on each property. A second node on the same
        // layer would mean that the second animation didn't find what the first had made.
        EXPECT_EQ(property->GetSrcObjectCount(curveNodes), int(expected.size())) << property->GetName().Buffer();
        for (const auto& [layer, x] : expected)
        {
            OzmAnimCurveNode* curveNode = property->GetCurveNode(layer);
            ASSERT_TRUE(curveNode) << property->GetName().Buffer();
            for (int channel = 0; channel < 3; ++channel)
            {
                EXPECT_EQ(curveNode->GetCurveCount(channel), 1) << property->GetName().Buffer() << channel;
                OzmAnimCurve* curve = curveNode->GetCurve(channel);
                ASSERT_TRUE(curve);
                // Three keys and not six: the second animation replaces the keys at the same times
                // instead of adding its own behind them.
                EXPECT_EQ(curve->KeyGetCount(), 3);
            }
        }
    }
    for (const auto& [layer, x] : expected)
    {
        OzmAnimCurve* moveX = node->LclTranslation.GetCurve(layer, "X");
        ASSERT_TRUE(moveX);
        EXPECT_FLOAT_EQ(moveX->KeyGetValue(2), x);
        // Both movements have a z that is x plus 2, (1, 2, 3) and (4, 5, 6), so one formula serves
        // for both layers.
        EXPECT_FLOAT_EQ(node->LclTranslation.GetCurve(layer, "Z")->KeyGetValue(0), x + 2.0f);
        EXPECT_FLOAT_EQ(node->LclScaling.GetCurve(layer, "Y")->KeyGetValue(1), 1.0f);
    }
}

INSTANTIATE_TEST_SUITE_P(Cases, ColladaMatrixCurves,
                         testing::Values(MatrixCurvesCase{"both_in_the_take", false},
                                         MatrixCurvesCase{"second_in_a_clip", true}),
                         [](const testing::TestParamInfo<MatrixCurvesCase>& param) {
                             return std::string(param.param.mId);
                         });

// Matrix animations with the same number of keys, their times alike or not:
// the keys of each node's curves keep that animation's own times.
TEST_F(ColladaAnimationBase, MatrixAnimationsKeepTheirOwnKeyTimes)
{
    // The sequence is chosen with care: the second list repeats the first, the third has other
    // times with the same number of keys, and the fourth goes back. Times kept from a neighbour
    // just because the key counts match would give "m2" or "m3" the wrong ones.
    const char* const times[] = {"0 1 2", "0 1 2", "0 2 4", "0 1 2"};
    std::string nodes, animations;
    for (int n = 0; n < 4; ++n)
    {
        const std::string id = "m" + std::to_string(n);
        nodes += "<node id=\"" + id + "\" name=\"" + id +
                 "\"><matrix sid=\"transform\">1 0 0 0 0 1 0 0 0 0 1 0 0 0 0 1</matrix></node>";
        const std::string one = "1 0 0 " + std::to_string(n) + " 0 1 0 0 0 0 1 0 0 0 0 1 ";
        animations +=
            Animation((id + "-a").c_str(), (id + "/transform").c_str(), one + one + one, 16, "", "", "", times[n]);
    }
    ASSERT_TRUE(Load(Document(nodes, "<library_animations>" + animations + "</library_animations>"))) << mStatusText;
    OzmAnimLayer* layer = TakeLayer();
    for (int n = 0; n < 4; ++n)
    {
        OzmNode* node = Node(("m" + std::to_string(n)).c_str());
        ASSERT_TRUE(node);
        // Each list is evenly spaced from 0, so key k is expected at k times this step, for
        // instance at 4 for the last key of "m2". The comparison below is exact because these are
        // whole seconds.
        const double step = std::string(times[n]) == "0 2 4" ? 2.0 : 1.0;
        for (OzmProperty* property : {&node->LclTranslation, &node->LclRotation, &node->LclScaling})
            for (const char* axis : {"X", "Y", "Z"})
            {
                OzmAnimCurve* curve = property->GetCurve(layer, axis);
                ASSERT_TRUE(curve) << n << property->GetName().Buffer() << axis;
                ASSERT_EQ(curve->KeyGetCount(), 3);
                for (int k = 0; k < 3; ++k)
                    EXPECT_EQ(curve->KeyGetTime(k).GetSecondDouble(), step * k)
                        << n << property->GetName().Buffer() << axis << k;
            }
    }
}

// The libraries are added to the triangle's geometry and may be empty, which is the case without
// any animation.
struct TakeSpanCase
{
    const char* mId;
    std::string mLibraries;
    // Seconds; both spans of "Take 001" are expected to be these.
    double mStart;
    double mStop;
};

class ColladaTakeSpan : public ColladaAnimationBase, public testing::WithParamInterface<TakeSpanCase>
{};

// No <animation_clip> gives "Take 001" its span: it spans the keys it
// holds, whatever their curves, and stays 0..0 without keys.
TEST_P(ColladaTakeSpan, IsThatOfTheKeysItHolds)
{
    const TakeSpanCase& c = GetParam();
    ASSERT_TRUE(Load(Document(kAnimatedNode, std::string(kGeometry) + c.mLibraries))) << mStatusText;
    OzmAnimStack* take = nullptr;
    // Searches for the default take by name since a clip may add a second stack. The loop goes
    // through to the end and the pointer stays null if the take is missing, which the assertion
    // after it catches.
    for (int i = 0; i < mScene->GetSrcObjectCount(OzmCriteria::ObjectType(OzmAnimStack::ClassId)); ++i)
    {
        auto* stack =
            static_cast<OzmAnimStack*>(mScene->GetSrcObject(OzmCriteria::ObjectType(OzmAnimStack::ClassId), i));
        if (std::string(stack->GetName()) == "Take 001") take = stack;
    }
    ASSERT_TRUE(take);
    // The local and the reference span are separate values of the stack. A reader that set one and
    // forgot the other would fail here.
    for (const OzmTimeSpan& span : {take->GetLocalTimeSpan(), take->GetReferenceTimeSpan()})
    {
        EXPECT_DOUBLE_EQ(span.GetStart().GetSecondDouble(), c.mStart);
        EXPECT_DOUBLE_EQ(span.GetStop().GetSecondDouble(), c.mStop);
    }
}

// The span is the union over the curves: one has keys from 1 to 3 and the other from 0.5 to 1.5,
// which gives 0.5 to 3. Neither curve alone has both ends, so taking the first or the last curve
// would fail.
INSTANTIATE_TEST_SUITE_P(
    Cases, ColladaTakeSpan,
    testing::Values(
        TakeSpanCase{"one_curve",
                     "<library_animations>" + Animation("a", "n/translate.X", "0 5 10", 1) + "</library_animations>",
                     0.0, 2.0},
        TakeSpanCase{"curves_of_different_spans",
                     "<library_animations>" + Animation("a", "n/translate.X", "0 5 10", 1, "", "", "", "1 2 3") +
                         Animation("b", "n/translate.Y", "0 5 10", 1, "", "", "", "0.5 1 1.5") +
                         "</library_animations>",
                     0.5, 3.0},
        TakeSpanCase{"no_animation", "", 0.0, 0.0},
        // The clip's stack holds the keys; "Take 001" holds none.
        TakeSpanCase{"keys_in_a_clip",
                     "<library_animations>" + Animation("a", "n/translate.X", "0 5 10", 1) +
                         R"(</library_animations><library_animation_clips><animation_clip id="clip">)"
                         R"(<instance_animation url="#a"/></animation_clip></library_animation_clips>)",
                     0.0, 0.0}),
    [](const testing::TestParamInfo<TakeSpanCase>& param) { return std::string(param.param.mId); });

// The broken animation aims at the X channel of the translation. The test adds a good one for Y,
// so the two results can be told apart on the same property.
struct BrokenSamplerCase
{
    const char* mId;
    std::string mAnimation;
    const char* mDetail;
};

class ColladaBrokenSampler : public ColladaAnimationBase, public testing::WithParamInterface<BrokenSamplerCase>
{};

TEST_P(ColladaBrokenSampler, IsReportedAndSkipped)
{
    const BrokenSamplerCase& c = GetParam();
    // A good animation after the broken one still applies.
    ASSERT_TRUE(
        Load(Document(kAnimatedNode, std::string(kGeometry) + "<library_animations>" + c.mAnimation +
                                         Animation("good", "n/translate.Y", "1 2 3", 1) + "</library_animations>")))
        << mStatusText;
    OzmNode* node = Node("N");
    OzmAnimLayer* layer = TakeLayer();
    // Skipped means that no curve exists, not an empty one. The assertion on Y that follows shows
    // that the error stayed with its own animation and the import went on.
    EXPECT_EQ(node->LclTranslation.GetCurve(layer, "X"), nullptr);
    ASSERT_TRUE(node->LclTranslation.GetCurve(layer, "Y"));
    EXPECT_TRUE(ToldPart(c.mDetail)) << testing::PrintToString(Details());
}

// The builders are used where one detail is wrong: times 0 2 1, four names for three keys, or
// tangents three wide beside outputs one wide. Where a source or the sampler is missing, or the
// outputs are fewer than the times, the XML is written out, because Animation declares three of
// each.
INSTANTIATE_TEST_SUITE_P(
    Cases, ColladaBrokenSampler,
    testing::Values(
        BrokenSamplerCase{"missing_sources",
                          R"(<animation id="lost"><sampler id="lost-s"><input semantic="INPUT" source="#nowhere-in"/>
                             <input semantic="OUTPUT" source="#nowhere-out"/></sampler>
                             <channel source="#lost-s" target="n/translate.X"/></animation>)",
                          "names the missing source \"nowhere-in\""},
        BrokenSamplerCase{"missing_sampler",
                          R"(<animation id="lost"><channel source="#none" target="n/translate.X"/></animation>)",
                          "there is no sampler \"none\""},
        BrokenSamplerCase{"times_out_of_order", Animation("back", "n/translate.X", "0 1 2", 1, "", "", "", "0 2 1"),
                          "INPUT times are not in increasing order"},
        BrokenSamplerCase{"one_name_too_many",
                          Animation("names", "n/translate.X", "0 1 2", 1,
                                    Names("names-i", "LINEAR LINEAR LINEAR LINEAR", 4),
                                    R"(<input semantic="INTERPOLATION" source="#names-i"/>)"),
                          "INTERPOLATION source holds more names than keys"},
        BrokenSamplerCase{"tangent_stride_mismatch",
                          Animation("tan", "n/translate.X", "0 1 2", 1,
                                    FloatSource("tan-it", "0 0 0 0 0 0 0 0 0", 3, 3),
                                    R"(<input semantic="IN_TANGENT" source="#tan-it"/>)"),
                          "IN_TANGENT stride does not match the OUTPUT stride"},
        BrokenSamplerCase{
            "output_count_differs",
            R"(<animation id="short"><source id="short-in"><float_array count="3">0 1 2</float_array></source>
                             <source id="short-out"><float_array count="2">0 1</float_array></source>
                             <sampler id="short-s"><input semantic="INPUT" source="#short-in"/><input semantic="OUTPUT" source="#short-out"/></sampler>
                             <channel source="#short-s" target="n/translate.X"/></animation>)",
            "OUTPUT count differs from its INPUT count"}),
    [](const testing::TestParamInfo<BrokenSamplerCase>& param) { return std::string(param.param.mId); });

TEST_F(ColladaImport, MorphTargetNamingItsBaseKeepsTheBase)
{
    // The morph lists its own base as the target. Targets that no node instances are removed after
    // their points are copied, and the base must not fall to that rule while the node still needs
    // it.
    const std::string controllers = R"(<library_controllers><controller id="mo"><morph source="#tri">
        <source id="t"><IDREF_array count="1">tri</IDREF_array></source>
        <source id="w"><float_array count="1">0.5</float_array></source>
        <targets><input semantic="MORPH_TARGET" source="#t"/><input semantic="MORPH_WEIGHT" source="#w"/></targets>
      </morph></controller></library_controllers>)";
    ASSERT_TRUE(Load(Document(R"(<node id="n" name="N"><instance_controller url="#mo"/></node>)",
                              std::string(kGeometry) + controllers)))
        << mStatusText;
    // The mesh is counted first and then checked for its points and its deformer, so a base that
    // was removed, emptied or read a second time would each be noticed.
    ASSERT_EQ(mScene->GetSrcObjectCount(OzmCriteria::ObjectType(OzmMesh::ClassId)), 1);
    OzmMesh* mesh = OzmCast<OzmMesh>(Node("N")->GetNodeAttribute());
    ASSERT_TRUE(mesh);
    EXPECT_EQ(mesh->GetControlPointsCount(), 3);
    EXPECT_EQ(mesh->GetDeformerCount(OzmDeformer::eBlendShape), 1);
}

TEST_F(ColladaImport, ShaderEffectIsAPlainMaterialWithItsParameters)
{
    // The technique holds an empty lambert and the shader is named in the effect's extra. The
    // import element there decides the kind of material, or the result would be a Lambert one.
    const std::string effect =
        R"(<effect id="fx"><profile_COMMON><technique sid="t"><lambert/></technique></profile_COMMON>
        <extra type="import"><technique profile="NVIDIA_FXCOMPOSER"><import url="shaders/glow.cgfx" compiler_options="" profile="CGFX"/>
        </technique></extra></effect>)";
    // One parameter for each type of value. The last, a bool, is the one that has no property to
    // go to.
    const std::string material = R"(<material id="m" name="Glow"><instance_effect url="#fx">
        <setparam ref="count"><int>7</int></setparam>
        <setparam ref="gain"><float>0.5</float></setparam>
        <setparam ref="tint"><float3>0.1 0.2 0.3</float3></setparam>
        <setparam ref="frame"><float4x4>1 0 0 4 0 1 0 5 0 0 1 6 0 0 0 1</float4x4></setparam>
        <setparam ref="label"><string>hot</string></setparam>
        <setparam ref="map"><surface type="2D"><init_from>img</init_from></surface></setparam>
        <setparam ref="odd"><bool>true</bool></setparam>
      </instance_effect></material>)";
    ASSERT_TRUE(
        Load(Document(BoundNode(R"(<instance_material symbol="s" target="#m"/>)"),
                      Libraries(effect, material, R"(<image id="img"><init_from>glow.png</init_from></image>)"))))
        << mStatusText;
    OzmSurfaceMaterial* glow = Node("N")->GetMaterial(0);
    ASSERT_TRUE(glow);
    EXPECT_STREQ(glow->GetName(), "Glow");
    EXPECT_FALSE(glow->GetClassId().Is(OzmSurfaceLambert::ClassId));
    // The shader is described by the material's current implementation.
    auto* implementation = static_cast<OzmImplementation*>(glow->GetCurrentImplementation());
    ASSERT_TRUE(implementation);
    EXPECT_EQ(glow->GetImplementation(0), implementation);
    EXPECT_STREQ(implementation->GetName(), "Glow");
    EXPECT_EQ(StringOf(implementation->RenderAPI), "OpenGL");
    EXPECT_EQ(StringOf(implementation->RenderAPIVersion), "1.5");
    EXPECT_EQ(StringOf(implementation->Language), "CGFX");
    EXPECT_EQ(StringOf(implementation->LanguageVersion), "1.5");
    EXPECT_EQ(StringOf(implementation->RootBindingName), "root");
    OzmBindingTable* root = implementation->GetRootTable();
    ASSERT_TRUE(root);
    // Just the end of the address is searched for, since the document's folder may have been
    // joined in front of it.
    EXPECT_NE(StringOf(root->DescRelativeURL).find("shaders/glow.cgfx"), std::string::npos);
    // Seven entries for seven parameters, "odd" among them, although no property is made for it
    // further down. An entry links a property name on the one side with the shader's parameter
    // name on the other, and the two are equal here.
    ASSERT_EQ(root->GetEntryCount(), 7u);
    EXPECT_STREQ(root->GetEntry(0).GetSource(), "count");
    EXPECT_STREQ(root->GetEntry(0).GetEntryType(true), "OzmPropertyEntry");
    EXPECT_STREQ(root->GetEntry(0).GetDestination(), "count");
    EXPECT_STREQ(root->GetEntry(0).GetEntryType(false), "OzmSemanticEntry");
    // Once disconnected it is no longer the current one.
    glow->DisconnectDstObject(implementation);
    EXPECT_FALSE(glow->GetCurrentImplementation());
    // An implementation that isn't connected to the material can't be made current again. The test
    // therefore reads what it needs from it before it is disconnected.
    EXPECT_FALSE(glow->SetCurrentImplementation(implementation));
    int count = 0;
    glow->FindProperty("count").Get(&count, eOzmInt);
    EXPECT_EQ(count, 7);
    float gain = 0.0f;
    glow->FindProperty("gain").Get(&gain, eOzmFloat);
    EXPECT_FLOAT_EQ(gain, 0.5f);
    ExpectTriple(Double3(glow, "tint"), 0.1, 0.2, 0.3, "tint");
    OzmAMatrix frame;
    glow->FindProperty("frame").Get(&frame, eOzmDouble4x4);
    // The fourth numbers of the rows, 4, 5 and 6, end up as the translation, so the matrix was
    // turned from the document's layout into the library's.
    ExpectTriple(frame.GetT(), 4, 5, 6, "frame");
    EXPECT_EQ(StringOf(glow->FindProperty("label")), "hot");
    // A surface parameter becomes a texture connected to the property and not a value in it, so it
    // is looked for among the property's sources.
    OzmObject* map = glow->FindProperty("map").GetSrcObject();
    ASSERT_TRUE(map && map->GetClassId().Is(OzmFileTexture::ClassId));
    EXPECT_FALSE(glow->FindProperty("odd").IsValid());
}

TEST_F(ColladaImport, EncodedAndClashMarkedNamesComeBackDecoded)
{
    // The first name has a character written as its three-digit code: 032 is the blank. The second
    // and fourth carry endings added to keep names apart, which are taken off again, and for the
    // fourth the capitals come back as well.
    ASSERT_TRUE(Load(Document(R"(<node id="a" name="aOZMASC032b"/><node id="b" name="Box_ncl1_1"/>
<node id="c" name="OZMASC000"/><node id="d" name="Cube_ncl2_lu14"/>)")));
    EXPECT_NE(Node("a b"), nullptr);
    EXPECT_NE(Node("Box"), nullptr);
    EXPECT_NE(Node("OZMASC000"), nullptr);  // not a valid encoding: kept as text
    EXPECT_NE(Node("CUBE"), nullptr);
}

// ---- Cameras and lights ---------------------------------------------------------------------

namespace {
// The extra content goes in front of the camera instance, which is where a transform such as a
// lookat has to stand in a node.
std::string CameraNode(const char* nodeId, const char* cameraId, const std::string& inside = "")
{
    return std::string(R"(<node id=")") + nodeId + "\">" + inside + R"(<instance_camera url="#)" + cameraId +
           R"("/></node>)";
}

// The extra technique is put inside the optics, after the common one. The third camera in the
// optics test is written by hand because it has to lack the common technique.
std::string Camera(const char* id, const std::string& projection, const std::string& technique = "")
{
    return std::string(R"(<camera id=")") + id + R"("><optics><technique_common>)" + projection +
           "</technique_common>" + technique + "</optics></camera>";
}

// Accepts a null node, so a test can pass the result of a lookup straight in. Null comes back for
// a node without an attribute or with one of another kind.
OzmCamera* CameraOf(OzmNode* node)
{
    return node ? OzmCast<OzmCamera>(node->GetNodeAttribute()) : nullptr;
}
OzmLight* LightOf(OzmNode* node)
{
    return node ? OzmCast<OzmLight>(node->GetNodeAttribute()) : nullptr;
}
}  // namespace

// The fields of view that are not the ones in force for a mode are left at -1 and not compared.
struct FovCase
{
    const char* mId;
    const char* mValues;
    OzmCamera::EApertureMode mMode;
    double mFov, mFovX, mFovY;  // -1: not checked
};

class ColladaCameraFov : public ColladaImport, public testing::WithParamInterface<FovCase>
{};

TEST_P(ColladaCameraFov, ModeFollowsTheFieldsGiven)
{
    const FovCase& c = GetParam();
    ASSERT_TRUE(
        Load(Document(CameraNode("n", "cam"),
                      "<library_cameras>" + Camera("cam", std::string("<perspective>") + c.mValues + "</perspective>") +
                          "</library_cameras>")))
        << mStatusText;
    OzmCamera* camera = CameraOf(Node("n"));
    ASSERT_TRUE(camera) << testing::PrintToString(Details());
    // The mode says which field of view counts: the horizontal one alone, the vertical one alone,
    // or both. With one angle the value goes to the common FieldOfView, with two each goes to its
    // own property.
    EXPECT_EQ(camera->GetApertureMode(), c.mMode);
    if (c.mFov >= 0)
    {
        EXPECT_DOUBLE_EQ(camera->FieldOfView.Get(), c.mFov);
    }
    if (c.mFovX >= 0)
    {
        EXPECT_DOUBLE_EQ(camera->FieldOfViewX.Get(), c.mFovX);
    }
    if (c.mFovY >= 0)
    {
        EXPECT_DOUBLE_EQ(camera->FieldOfViewY.Get(), c.mFovY);
    }
}

// An angle of -5 is treated as if it were not written. The case with it must therefore give the
// same mode as the vertical angle alone, with the 20 of the other element.
INSTANTIATE_TEST_SUITE_P(
    Modes, ColladaCameraFov,
    testing::Values(FovCase{"OnlyX", "<xfov>45</xfov>", OzmCamera::eHorizontal, 45, -1, -1},
                    FovCase{"OnlyY", "<yfov>30</yfov>", OzmCamera::eVertical, 30, -1, -1},
                    FovCase{"Both", "<xfov>50</xfov><yfov>35</yfov>", OzmCamera::eHorizAndVert, -1, 50, 35},
                    FovCase{"NegativeXIsAbsent", "<xfov>-5</xfov><yfov>20</yfov>", OzmCamera::eVertical, 20, -1, -1}),
    [](const testing::TestParamInfo<FovCase>& row) { return std::string(row.param.mId); });

TEST_F(ColladaImport, CameraOpticsApertureAndFrame)
{
    // Three cameras: one with known and unknown parameters in both places, an orthographic one
    // with two sizes, and one whose optics are empty. The unknown ones are to be reported without
    // losing their neighbours.
    const std::string cameras = "<library_cameras>" +
                                Camera("cam",
                                       "<perspective><yfov>30</yfov><aspect_ratio>1.5</aspect_ratio><znear>0.5</znear>"
                                       "<zfar>900</zfar><bogus>1</bogus></perspective>",
                                       R"(<technique profile="FCOLLADA"><vertical_aperture>2.400040</vertical_aperture>
                  <lens_squeeze>1.25</lens_squeeze><film>3</film></technique>)") +
                                Camera("ortho", "<orthographic><xmag>3</xmag><ymag>7</ymag></orthographic>") +
                                R"(<camera id="broken"><optics/></camera></library_cameras>)";
    ASSERT_TRUE(
        Load(Document(CameraNode("n", "cam", "<lookat>0 0 10  0 0 0  0 1 0</lookat>") + CameraNode("o", "ortho") +
                          CameraNode("b", "broken") + R"(<node id="left"><node id="inner"/></node>)",
                      cameras)))
        << mStatusText;
    OzmNode* node = Node("n");
    OzmCamera* camera = CameraOf(node);
    ASSERT_TRUE(camera);
    EXPECT_EQ(StringOf(camera->FindProperty("COLLADA_ID")), "cam");
    EXPECT_EQ(camera->ProjectionType.Get(), OzmCamera::ePerspective);
    EXPECT_DOUBLE_EQ(camera->GetNearPlane(), 0.5);
    EXPECT_DOUBLE_EQ(camera->GetFarPlane(), 900);
    // The written aperture is 0.9449 inch in the scaled unit: it comes back as it left.
    EXPECT_NEAR(camera->GetApertureHeight(), 0.9449, 1e-5);
    EXPECT_DOUBLE_EQ(camera->GetSqueezeRatio(), 1.25);
    EXPECT_TRUE(Told("Warning: Unrecognized camera parameter: bogus"));
    EXPECT_TRUE(Told("Warning: Unrecognized camera technique parameter: film"));
    // The look-at gives the camera its eye and interest, the node its frame.
    ExpectTriple(camera->Position.Get(), 0, 0, 10, "eye");
    ExpectTriple(camera->InterestPosition.Get(), 0, 0, 0, "interest");
    // The distance from the eye at (0, 0, 10) to the interest at the origin. The orthographic
    // camera has no lookat and shows the defaults, an interest one unit down the negative Z axis
    // and a distance of 5.
    EXPECT_DOUBLE_EQ(camera->FocusDistance.Get(), 10);
    ExpectTriple(node->GetPostRotation(OzmNode::eSourcePivot), 0, -90, 0, "camera post-rotation");

    OzmCamera* ortho = CameraOf(Node("o"));
    ASSERT_TRUE(ortho);
    EXPECT_EQ(ortho->ProjectionType.Get(), OzmCamera::eOrthogonal);
    // Of the two sizes, 3 across and 7 up, the vertical one gives the zoom.
    EXPECT_DOUBLE_EQ(ortho->OrthoZoom.Get(), 7);
    ExpectTriple(ortho->InterestPosition.Get(), 0, 0, -1, "default interest");
    EXPECT_DOUBLE_EQ(ortho->FocusDistance.Get(), 5);

    EXPECT_TRUE(Told("ERROR: No <technique_common> element found for camera element with ID \"broken\"."));
    // The node itself stays in the scene's tree without a camera. This differs from the node
    // called "left", which is dropped by its name together with what it holds.
    EXPECT_FALSE(CameraOf(Node("b")));
    // A default view camera is left out with its whole subtree.
    EXPECT_TRUE(Told("Warning: Camera left will not be imported."));
    EXPECT_FALSE(Node("left"));
    EXPECT_FALSE(Node("inner"));
}

TEST_F(ColladaImport, BothFieldsOfViewKeepTheirOwnCurves)
{
    // The target names the camera by its id and the angle by its sid, so no node is involved. The
    // two angles have values in separate ranges, which makes a swap visible.
    const std::string libraries = "<library_cameras>" +
                                  Camera("cam", R"(<perspective><xfov sid="xfov">50</xfov><yfov sid="yfov">35</yfov>
        </perspective>)") + "</library_cameras><library_animations>" +
                                  Animation("ax", "cam/xfov", "50 60 70", 1) +
                                  Animation("ay", "cam/yfov", "35 36 37", 1) + "</library_animations>";
    ASSERT_TRUE(Load(Document(CameraNode("n", "cam"), libraries))) << mStatusText;
    OzmCamera* camera = CameraOf(Node("n"));
    ASSERT_TRUE(camera);
    auto* stack = static_cast<OzmAnimStack*>(mScene->GetSrcObject(OzmCriteria::ObjectType(OzmAnimStack::ClassId), 0));
    auto* layer = static_cast<OzmAnimLayer*>(stack->GetMember(0));
    OzmAnimCurve* x = camera->FieldOfViewX.GetCurve(layer);
    OzmAnimCurve* y = camera->FieldOfViewY.GetCurve(layer);
    ASSERT_TRUE(x && y) << testing::PrintToString(Details());
    EXPECT_FLOAT_EQ(x->KeyGetValue(2), 70);
    EXPECT_FLOAT_EQ(y->KeyGetValue(2), 37);
    // With both angles given, the common field of view isn't in force. A curve on it would mean
    // that one of the two animations had been sent to the wrong property.
    EXPECT_FALSE(camera->FieldOfView.GetCurve(layer));
}

TEST_F(ColladaImport, LightKindsColoursAndAmbient)
{
    const std::string lights = R"(<library_lights>
      <light id="lamp" name="Lamp"><technique_common><point><color sid="color">1 0.5 0</color>
        <constant_attenuation>1</constant_attenuation></point></technique_common>
        <technique profile="VASKO"><intensity sid="intensity">1.5</intensity><glow>1</glow></technique></light>
      <light id="spot"><technique_common><spot><color>1 1 1</color><falloff_angle sid="angle">45</falloff_angle>
        </spot></technique_common></light>
      <light id="sun"><technique_common><directional><color>1 1 1</color></directional></technique_common></light>
      <light id="amb1"><technique_common><ambient><color>0.1 0.1 0.1</color></ambient></technique_common>
        <technique profile="VASKO"><intensity>9</intensity></technique></light>
      <light id="amb2"><technique_common><ambient><color>0.2 0 0</color></ambient></technique_common></light>
      <light id="area"><technique_common><area/></technique_common></light>
      <light id="bare"/>
    </library_lights>)";
    std::string nodes;
    // Each light gets a node named after it with "n-" in front, the good and the bad alike. The
    // lamp is instanced once more afterwards to see whether it is shared.
    for (const char* id : {"lamp", "spot", "sun", "amb1", "amb2", "area", "bare"})
        nodes += std::string(R"(<node id="n-)") + id + R"("><instance_light url="#)" + id + R"("/></node>)";
    nodes += R"(<node id="again"><instance_light url="#lamp"/></node>)";
    ASSERT_TRUE(Load(Document(nodes, lights))) << mStatusText;

    OzmLight* lamp = LightOf(Node("n-lamp"));
    ASSERT_TRUE(lamp) << testing::PrintToString(Details());
    EXPECT_EQ(lamp->LightType.Get(), OzmLight::ePoint);
    ExpectTriple(lamp->Color.Get(), 1, 0.5, 0, "colour");
    // The document writes the intensity as a factor and the light counts in percent, so 1.5
    // becomes 150.
    EXPECT_DOUBLE_EQ(lamp->Intensity.Get(), 150);
    EXPECT_TRUE(Told("Warning: Unsupported light attribute <constant_attenuation> on light \"lamp\""));
    EXPECT_TRUE(Told("Warning: Unsupported light parameter (VASKO technique): <glow> on light element \"lamp\""));
    // One light per id, shared by its instances.
    EXPECT_EQ(LightOf(Node("again")), lamp);
    // Lamp, spot and sun. The ambient lights go to the scene's settings, and the unknown kind and
    // the light without a common technique give no object.
    EXPECT_EQ(mScene->GetSrcObjectCount(OzmCriteria::ObjectType(OzmLight::ClassId)), 3);

    OzmNode* spotNode = Node("n-spot");
    OzmLight* spot = LightOf(spotNode);
    ASSERT_TRUE(spot);
    EXPECT_EQ(spot->LightType.Get(), OzmLight::eSpot);
    EXPECT_DOUBLE_EQ(spot->OuterAngle.Get(), 45);
    // Spot and directional lights get a turn of -90 degrees about X on their node, while a point
    // light shines the same to all sides and needs none.
    ExpectTriple(spotNode->GetPostRotation(OzmNode::eSourcePivot), -90, 0, 0, "spot post-rotation");
    ExpectTriple(Node("n-sun")->GetPostRotation(OzmNode::eSourcePivot), -90, 0, 0, "directional post-rotation");
    ExpectTriple(Node("n-lamp")->GetPostRotation(OzmNode::eSourcePivot), 0, 0, 0, "point keeps its rotation");

    // Ambient lights add up on the scene's colour; their intensity changes nothing.
    const OzmColor ambient = mScene->GetGlobalSettings()->GetAmbientColor();
    // Red is 0.1 + 0.2 and the others stay at the first light's 0.1. With the intensity of 9
    // applied the red would have been 1.1.
    EXPECT_NEAR(ambient.mRed, 0.3, 1e-12);
    EXPECT_NEAR(ambient.mGreen, 0.1, 1e-12);
    EXPECT_NEAR(ambient.mBlue, 0.1, 1e-12);
    EXPECT_FALSE(LightOf(Node("n-amb1")));
    EXPECT_TRUE(Told("Warning: Unknown light type: area"));
    EXPECT_FALSE(LightOf(Node("n-area")));
    EXPECT_TRUE(Told("ERROR: No <technique_common> element found for light element \"bare\"."));
}

TEST_F(ColladaAnimationBase, AnOriginShiftsTheTranslationKeysReadBeforeIt)
{
    // Elements are read last to first: the translate's curve exists when the
    // origin after it is met, and not when the origin comes last.
    for (const bool originFirst : {true, false})
    {
        const std::string origin = R"(<translate sid="origin">10 20 0</translate>)";
        const std::string translate = R"(<translate sid="translate">0 0 0</translate>)";
        const std::string nodes = std::string(R"(<node id="n" name="N">)") +
                                  (originFirst ? origin + translate : translate + origin) + "</node>";
        // Both rounds use the same names. The scene is emptied so that the lookups of "N" and of
        // its curve can't find what the first round left.
        mScene->Clear();
        ASSERT_TRUE(Load(Document(nodes, std::string(kGeometry) + "<library_animations>" +
                                             Animation("a", "n/translate.X", "0 5 10", 1) + "</library_animations>")))
            << mStatusText;
        OzmNode* node = Node("N");
        ASSERT_TRUE(node);
        // The property gets the origin in either order, 0 + 10 and 0 + 20. Just the keys depend on
        // the order.
        ExpectTriple(node->LclTranslation.Get(), 10, 20, 0, "origin added");
        OzmAnimCurve* x = node->LclTranslation.GetCurve(TakeLayer(), "X");
        ASSERT_TRUE(x) << testing::PrintToString(Details());
        // The last key is written as 10. With the origin first in the document it is read after
        // the translate, finds the curve and adds its 10, giving 20. With the origin last there is
        // no curve yet when it is read, and the key stays at 10.
        EXPECT_FLOAT_EQ(x->KeyGetValue(2), originFirst ? 20 : 10) << originFirst;
    }
}
