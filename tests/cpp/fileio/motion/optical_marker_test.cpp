// Optical-marker files (AOA and MCD, TRC, C3D) through the importer and the
// exporter: marker nodes with keyed positions and occlusion under an
// optical-reference node, gap filling, renaming, the C3D block layer in its
// three processor formats, and hostile files.

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "animation/anim_curve.h"
#include "animation/anim_layer.h"
#include "animation/anim_stack.h"
#include "fileio/exporter.h"
#include "fileio/importer.h"
#include "fileio/io_settings.h"
#include "fileio/motion/c3d_blocks.h"
#include "fileio/motion/motion_text_file.h"
#include "objects/manager.h"
#include "objects/status.h"
#include "objects/user_notification.h"
#include "scenegraph/global_settings.h"
#include "scenegraph/marker.h"
#include "scenegraph/node.h"
#include "scenegraph/optical_reference.h"
#include "scenegraph/scene.h"
#include "support/temp_folder.h"

namespace {
// Tests compare this as a prefix, with rfind(kCorrupted, 0) == 0, because the status goes on after
// it with the file and the place where reading stopped.
constexpr const char* kCorrupted = "File is corrupted (or invalid)";
// Path of the import options in the settings tree. The closing bar belongs to it: In() appends the
// bare option name, so "MotionStart" becomes
// "Import|AdvOptGrp|FileFormat|Motion_Base|MotionStart".
constexpr const char* kImportBase = "Import|AdvOptGrp|FileFormat|Motion_Base|";
constexpr const char* kExportBase = "Export|AdvOptGrp|FileFormat|Motion_Base|";

// Returns a temporary string. Callers take c_str() inside the same full expression, which keeps
// the buffer alive until the settings call returns; a pointer stored for later would dangle.
std::string In(const char* name)
{
    return std::string(kImportBase) + name;
}
// Export twin of In(). Names such as "MotionFrameRate" and "MotionStart" occur on both sides, so
// using the wrong helper sets a property the tested direction does not read.
std::string Out(const char* name)
{
    return std::string(kExportBase) + name;
}

// Names a parameterised test after its row's id instead of its index. GoogleTest accepts only
// letters, digits and underscores there, and ids must differ within a table. It works for const
// char* and std::string ids alike.
template <class Row>
std::string RowId(const ::testing::TestParamInfo<Row>& row)
{
    return row.param.id;
}

// One manager with a scene, settings and a temporary folder, plus shortcuts for running an import
// or export and reading back the result. Tests that check a round trip use a second Session for
// the way back, so nothing found there can stem from the exporting scene.
struct Session
{
    Session() : manager(OzmManager::Create()), scene(OzmScene::Create(manager, "Scene"))
    {
        settings = OzmIOSettings::Create(manager, "settings");
        // Details() reads the notices of this object, so one must exist before the first import or
        // export. The check keeps one that the manager already has.
        if (!manager->GetUserNotification()) OzmUserNotification::Create(manager, "", "");
    }
    // The body runs before the members are destroyed, so the temporary folder still exists while
    // the manager is torn down. The scene and the settings were created through the manager and
    // are not destroyed one by one here.
    ~Session() { manager->Destroy(); }
    // A copy would hold the same manager pointer, and the second destructor would destroy it
    // again.
    Session(const Session&) = delete;
    Session& operator=(const Session&) = delete;

    // Takes the content as std::string so that zero bytes in C3D data survive. The returned path
    // is the full one, which tests also need for comparing messages that quote it.
    std::string Write(const std::string& name, const std::string& bytes) const
    {
        const std::string path = folder / name;
        WriteBytes(path, bytes);
        return path;
    }
    // options: the option step runs first, then set() may change options.
    template <class Set>
    bool ImportPath(const std::string& path, bool options, Set set)
    {
        // The steps are chained through ok: once one fails the later ones are skipped, but the
        // status is still read and the importer still destroyed. Without the option step, set()
        // runs right after Initialize.
        OzmImporter* importer = OzmImporter::Create(manager, "");
        bool ok = importer->Initialize(path.c_str(), -1, settings);
        // The option step has to come before set(): values that set() writes, such as a frame
        // count of 10, are then the last ones before Import reads the settings.
        if (ok && options) ok = importer->GetImportOptions();
        if (ok) set();
        if (ok) ok = importer->Import(scene);
        // The text is copied into a std::string before Destroy, because it is reached through the
        // importer's own status object.
        status = importer->GetStatus().GetErrorString();
        importer->Destroy();
        return ok;
    }
    // Plain import: no option step and no changed settings, so it shows what a caller gets who
    // merely initialises and imports.
    bool Import(const std::string& name, const std::string& bytes)
    {
        return ImportPath(Write(name, bytes), false, [] {});
    }
    // The option step, then frames at rate and what more() changes.
    bool Export(const std::string& path, int frames, double rate, const std::function<void()>& more = {})
    {
        OzmExporter* exporter = OzmExporter::Create(manager, "");
        // The && skips the option step when Initialize fails. The settings below are written
        // either way, but Export is then not called and the result stays false.
        bool ok = exporter->Initialize(path.c_str(), -1, settings) && exporter->GetExportOptions();
        settings->SetIntProp(Out("MotionFrameCount").c_str(), frames);
        settings->SetDoubleProp(Out("MotionFrameRate").c_str(), rate);
        // An empty std::function throws when called, hence the test. It runs after the frame count
        // and rate are set, so more() can override these as well as add a start time or another
        // format.
        if (more) more();
        if (ok) ok = exporter->Export(scene);
        status = exporter->GetStatus().GetErrorString();
        exporter->Destroy();
        return ok;
    }

    // The second argument makes the search go below the direct children, which is needed since
    // imported markers hang under the reference node and not under the root. Returns null if the
    // name is not found.
    OzmNode* Node(const char* name) const { return scene->GetRootNode()->FindChild(name, true); }
    // First layer of the current stack, or null if there is no stack or it is empty. The curve
    // helpers look here alone, so keys in another stack or layer do not show up in Key() or
    // KeyCount().
    OzmAnimLayer* Layer() const
    {
        OzmAnimStack* stack = scene->GetCurrentAnimationStack();
        return stack && stack->GetLayerCount() > 0 ? stack->GetLayer(0) : nullptr;
    }
    // The axis must be 0, 1 or 2, as it indexes the name table unchecked. A missing node gives
    // null instead of a crash, so callers can test the pointer.
    OzmAnimCurve* Curve(const char* node, int axis) const
    {
        static const char* const kAxes[3] = {"X", "Y", "Z"};
        OzmNode* n = Node(node);
        return n ? n->LclTranslation.GetCurve(Layer(), kAxes[axis]) : nullptr;
    }
    // Occlusion is a property of the marker attribute, not of the node. Null comes back for a
    // missing node, a node without a marker and an invalid property.
    OzmAnimCurve* Occlusion(const char* node) const
    {
        OzmNode* n = Node(node);
        if (!n || !n->GetMarker()) return nullptr;
        OzmProperty property = n->GetMarker()->GetOcclusion();
        return property.IsValid() ? property.GetCurve(Layer()) : nullptr;
    }
    // Key frame of the marker: x, y, z, occlusion.
    std::array<double, 4> Key(const char* node, int frame) const
    {
        // The frame is the index of the key, counted from 0, and not the frame number in the file.
        // The fourth value is 1 for an occluded marker and 0 for a seen one.
        std::array<double, 4> key{};
        for (int axis = 0; axis < 3; ++axis)
        {
            OzmAnimCurve* curve = Curve(node, axis);
            // If one axis has no such key the whole result is NaN. NaN compares unequal to
            // everything and fails EXPECT_NEAR too, so a missing key makes the test fail with a
            // message and cannot pass as a zero position.
            if (!curve || curve->KeyGetCount() <= frame) return {NAN, NAN, NAN, NAN};
            key[size_t(axis)] = curve->KeyGetValue(frame);
        }
        OzmAnimCurve* occlusion = Occlusion(node);
        // A missing occlusion key spoils the fourth value alone; the position read above is still
        // returned.
        key[3] = occlusion && occlusion->KeyGetCount() > frame ? occlusion->KeyGetValue(frame) : NAN;
        return key;
    }
    // Counts the X curve as a stand for the marker. The -1 tells a missing node or curve from a
    // curve that has no keys.
    int KeyCount(const char* node) const
    {
        OzmAnimCurve* curve = Curve(node, 0);
        return curve ? curve->KeyGetCount() : -1;
    }
    // Child names in their order under the reference node, so that comparing the vector checks
    // names, count and order at once. A missing reference gives an empty list.
    std::vector<std::string> Markers(const char* reference) const
    {
        std::vector<std::string> names;
        OzmNode* parent = Node(reference);
        for (int i = 0; parent && i < parent->GetChildCount(); ++i) names.push_back(parent->GetChild(i)->GetName());
        return names;
    }
    // Texts of the file notices in the order they were added, copied into std::string. An absent
    // notification or entry gives an empty list, so a test that expects a notice then fails on the
    // comparison.
    std::vector<std::string> Details() const
    {
        std::vector<std::string> details;
        OzmUserNotification* notification = manager->GetUserNotification();
        OzmAccumulatorEntry* entry =
            notification ? notification->GetEntry(OzmUserNotification::eFileIONotify) : nullptr;
        for (int i = 0; entry && i < entry->GetDetailCount(); ++i) details.push_back(entry->GetDetail(i).Buffer());
        return details;
    }
    // A marker node "name" below the root with a constant position.
    OzmNode* AddMarker(const char* name, double x, double y, double z, bool selected = true)
    {
        // The position is in scene units, centimetres, and is set as a plain value with no key or
        // curve; the exporter gets the same position at each frame. Selection matters because
        // export writes the selected markers: passing false leaves the node out of the file.
        OzmNode* node = OzmNode::Create(scene, name);
        OzmMarker* marker = OzmMarker::Create(scene, "");
        marker->SetType(OzmMarker::eOptical);
        node->SetNodeAttribute(marker);
        OzmDouble3 t(x, y, z);
        node->LclTranslation.Set(&t, eOzmDouble3);
        node->SetSelected(selected);
        scene->GetRootNode()->AddChild(node);
        return node;
    }

    // Members are initialised in the order of declaration, not of the initialiser list: manager
    // must stay above scene, which is created from it. As the first member, folder is also
    // destroyed last.
    TempFolder folder;
    OzmManager* manager;
    OzmScene* scene;
    OzmIOSettings* settings;
    // Status text of the latest import or export, overwritten by the next one. It can hold text
    // after a success too, as with the warning about an export without frames.
    std::string status;
};

// Joins count copies of the text; a count of zero or less gives an empty string.
std::string Repeat(int count, const std::string& line)
{
    std::string text;
    for (int i = 0; i < count; ++i) text += line;
    return text;
}

// ---- TRC files ------------------------------------------------------------------------------------

// A type-3 TRC file in the given units: names, then frame lines.
std::string Trc(const std::vector<std::string>& names, const std::vector<std::string>& frames, const char* units = "mm",
                double rate = 60.0)
{
    // The frame and marker counts come from the sizes of the two vectors, so the header agrees
    // with the body. A test that wants them to disagree writes its text by hand or adds points to
    // a frame line.
    std::string text = "PathFileType\t3\t(X/Y/Z)\ttest.trc\n"
                       "DataRate\tCameraRate\tNumFrames\tNumMarkers\tUnits\n" +
                       std::to_string(rate) + "\t" + std::to_string(rate) + "\t" + std::to_string(frames.size()) +
                       "\t" + std::to_string(names.size()) + "\t" + units + "\nFrame#\tTime";
    // Two tabs follow each name, so that it takes three columns and the next name stands above its
    // own X column.
    for (const std::string& name : names) text += "\t" + name + "\t\t";
    // Together with the tab in front of X1 this leaves two empty columns under Frame# and Time,
    // and the labels line up with the names.
    text += "\n\t";
    for (size_t i = 1; i <= names.size(); ++i)
    {
        const std::string n = std::to_string(i);
        text += "\tX" + n + "\tY" + n + "\tZ" + n;
    }
    text += "\n\n";
    for (const std::string& frame : frames) text += frame + "\n";
    return text;
}

// Frame lines "n\ttime\t<points>" with the same points on every line.
std::vector<std::string> TrcFrames(int count, const std::string& points, double rate = 60.0)
{
    // Frame numbers start at 1 while the time starts at 0: at 60 Hz the second line is frame 2 at
    // 0.016667. The rate should be the one given to Trc(), or the time column contradicts the
    // header.
    std::vector<std::string> lines;
    for (int i = 0; i < count; ++i)
        lines.push_back(std::to_string(i + 1) + "\t" + std::to_string(i / rate) + "\t" + points);
    return lines;
}

TEST(TrcImport, MarkersUnderTheOpticalReferenceWithKeysInCentimetres)
{
    Session s;
    // Two markers take six values a line: LFHD gets the first three, RFHD the last three.
    ASSERT_TRUE(s.Import("walk.trc", Trc({"LFHD", "RFHD"}, TrcFrames(3, "10\t20\t30\t1.5\t2.5\t3.5")))) << s.status;
    OzmNode* reference = s.Node("TRC:optical");
    ASSERT_NE(reference, nullptr);
    ASSERT_NE(reference->GetOpticalReference(), nullptr);
    const OzmStringList flags = reference->GetOpticalReference()->GetTypeFlags();
    ASSERT_EQ(flags.GetCount(), 1);
    EXPECT_STREQ(flags.GetStringAt(0), "Marker");
    EXPECT_STREQ(reference->GetOpticalReference()->GetTypeName(), "Optical");
    EXPECT_EQ(reference->GetParent(), s.scene->GetRootNode());
    EXPECT_EQ(s.Markers("TRC:optical"), (std::vector<std::string>{"LFHD", "RFHD"}));
    ASSERT_NE(s.Node("LFHD")->GetMarker(), nullptr);
    EXPECT_EQ(s.Node("LFHD")->GetMarker()->GetType(), OzmMarker::eOptical);
    // Key 2 is the third frame. The file is in millimetres and the scene in centimetres, so 1.5
    // becomes 0.15; the axes keep their order, unlike in a C3D import.
    const auto key = s.Key("RFHD", 2);
    EXPECT_NEAR(key[0], 0.15, 1e-6);
    EXPECT_NEAR(key[1], 0.25, 1e-6);
    EXPECT_NEAR(key[2], 0.35, 1e-6);
    EXPECT_EQ(key[3], 0.0);
    // The animation stack is named after the file without its extension.
    EXPECT_STREQ(s.scene->ActiveAnimStackName.Get().Buffer(), "walk");
    // A plain import reads every frame at the file's rate.
    EXPECT_EQ(s.KeyCount("LFHD"), 3);
    EXPECT_DOUBLE_EQ(s.settings->GetDoubleProp(In("MotionFrameRate").c_str(), 0.0), 60.0);
    EXPECT_NEAR(s.Curve("LFHD", 0)->KeyGetTime(1).GetSecondDouble(), 1.0 / 60.0, 1e-9);
}

// One unit word of the header, and the scene x that a file value of 1.5 must turn into.
struct UnitCase
{
    const char* id;
    const char* units;
    double expected;
};

// The scene is in centimetres: 1.5 m is 150, 1.5 cm stays 1.5 and 1.5 mm is 0.15. The upper-case
// CM row requires that the case of the unit does not matter.
const UnitCase kUnits[] = {
    {"Metres", "m", 150.0},
    {"Centimetres", "CM", 1.5},
    {"Millimetres", "mm", 0.15},
};

// Empty fixture that just binds the row type, so that GetParam() returns a UnitCase. The other
// parameterised fixtures below serve the same purpose for their tables.
class TrcUnits : public ::testing::TestWithParam<UnitCase>
{};

TEST_P(TrcUnits, ScaleTheCoordinates)
{
    Session s;
    ASSERT_TRUE(s.Import("u.trc", Trc({"A"}, TrcFrames(1, "1.5\t0\t0"), GetParam().units))) << s.status;
    // The tolerance grows with the expected value: 1.5e-4 for 150, but 1.5e-7 for 0.15.
    EXPECT_NEAR(s.Key("A", 0)[0], GetParam().expected, 1e-6 * GetParam().expected);
}

INSTANTIATE_TEST_SUITE_P(Cases, TrcUnits, ::testing::ValuesIn(kUnits), RowId<UnitCase>);

TEST(TrcImport, TypeFourStartsAtTheOriginalStartFrame)
{
    Session s;
    // Written by hand because Trc() makes type 3. Type 4 adds three header columns, among them the
    // original start frame, here 121. The text also has no blank line between the labels and the
    // first frame, which Trc() does write.
    const std::string text = "PathFileType\t4\t(X/Y/Z)\tx.trc\n"
                             "DataRate\tCameraRate\tNumFrames\tNumMarkers\tUnits\tOrigDataRate\tOrigDataStartFrame\t"
                             "OrigNumFrames\n60\t60\t2\t1\tmm\t60\t121\t2\nFrame#\tTime\tA\n\t\tX1\tY1\tZ1\n"
                             "121\t2.0\t1\t2\t3\n122\t2.016\t1\t2\t3\n";
    ASSERT_TRUE(s.Import("t4.trc", text)) << s.status;
    // Frame 1 lies at time 0, so frame 121 at 60 Hz starts at (121 - 1) / 60 = 2 seconds.
    EXPECT_NEAR(s.Curve("A", 0)->KeyGetTime(0).GetSecondDouble(), 2.0, 1e-9);
    // The import also writes the start it found back into the settings, where a caller can read
    // it.
    EXPECT_NEAR(s.settings->GetTimeProp(In("MotionStart").c_str(), OzmTime()).GetSecondDouble(), 2.0, 1e-9);
}

TEST(TrcImport, NamesLoseBlanksAndUnnamedMarkersAreNumberedByPlace)
{
    Session s;
    // The repeated point leaves a tab after the fifth marker's last value; it must not count as
    // the start of a sixth marker.
    ASSERT_TRUE(s.Import("n.trc", Trc({"Left Knee", "B", "C", "D", "Unnamed 3"}, TrcFrames(1, Repeat(5, "1\t1\t1\t")))))
        << s.status;
    // A blank inside a name becomes an underscore. "Unnamed 3" stands in the fifth place and
    // becomes "*Unnamed_5": the number comes from the place in the file and not from the old name.
    EXPECT_EQ(s.Markers("TRC:optical"), (std::vector<std::string>{"Left_Knee", "B", "C", "D", "*Unnamed_5"}));
}

TEST(TrcImport, NamesLineMayContinueOnFollowingLines)
{
    Session s;
    // The header announces three markers, but the names line holds two and the label line breaks
    // off after Y2. Both have to be continued until three names and nine labels are found, or the
    // rest would be taken for data.
    const std::string text = "PathFileType\t3\t(X/Y/Z)\tx.trc\nDataRate\tCameraRate\tNumFrames\tNumMarkers\tUnits\n"
                             "30\t30\t1\t3\tmm\nFrame#\tTime\tA\t\t\tB\n\t\t\tC\n\t\tX1\tY1\tZ1\tX2\tY2\n"
                             "Z2\tX3\tY3\tZ3\n1\t0\t1\t1\t1\t2\t2\t2\t3\t3\t3\n";
    ASSERT_TRUE(s.Import("c.trc", text)) << s.status;
    EXPECT_EQ(s.Markers("TRC:optical"), (std::vector<std::string>{"A", "B", "C"}));
    // The third marker's 3 mm arrive as 0.3 cm, which shows that the broken lines did not shift
    // the columns.
    EXPECT_NEAR(s.Key("C", 0)[0], 0.3, 1e-6);
}

// The three fields of the first marker as written in the file, and the key expected from them: x,
// y and z in centimetres, then occlusion.
struct FieldCase
{
    const char* id;
    const char* points;
    std::array<double, 4> key;
};

// One empty field is enough to occlude the marker. The fields that have a number keep it, and the
// empty one reads as 0: "10, 20, empty" gives 1, 2, 0 with occlusion 1.
const FieldCase kFields[] = {
    {"AllThree", "10\t20\t30", {1.0, 2.0, 3.0, 0.0}},
    {"EmptyX", "\t20\t30", {0.0, 2.0, 3.0, 1.0}},
    {"EmptyZ", "10\t20\t", {1.0, 2.0, 0.0, 1.0}},
    {"AllEmpty", "\t\t", {0.0, 0.0, 0.0, 1.0}},
};

class TrcFields : public ::testing::TestWithParam<FieldCase>
{};

// Gap filling is off so that the field's own values show.
TEST_P(TrcFields, EmptyFieldsOcclude)
{
    Session s;
    // Marker B follows with known values to show that empty fields still take up their columns.
    // The blank after the last 5 must be accepted as well; the exporter ends its frame lines with
    // one too.
    const std::string path =
        s.Write("f.trc", Trc({"A", "B"}, TrcFrames(1, std::string(GetParam().points) + "\t5\t5\t5 ")));
    ASSERT_TRUE(s.ImportPath(path, true, [&] {
        // Has to be set after the option step. With gap filling on, the position of an occluded
        // marker can be replaced by an earlier one, which would hide what the fields gave.
        s.settings->SetBoolProp(In("MotionSetOccludedToLastValidPos").c_str(), false);
    })) << s.status;
    const auto key = s.Key("A", 0);
    for (int i = 0; i < 4; ++i) EXPECT_NEAR(key[size_t(i)], GetParam().key[size_t(i)], 1e-6) << i;
    EXPECT_NEAR(s.Key("B", 0)[0], 0.5, 1e-6);
}

INSTANTIATE_TEST_SUITE_P(Cases, TrcFields, ::testing::ValuesIn(kFields), RowId<FieldCase>);

// The header names one marker, but the second frame line carries three points. The two extra ones
// become markers named by their place, 2 and 3.
TEST(TrcImport, ExtraPointsBecomeUnnamedMarkers)
{
    Session s;
    std::vector<std::string> frames = TrcFrames(2, "1\t1\t1");
    frames[1] += "\t2\t2\t2\t3\t3\t3";
    ASSERT_TRUE(s.Import("x.trc", Trc({"A"}, frames))) << s.status;
    EXPECT_EQ(s.Markers("TRC:optical"), (std::vector<std::string>{"A", "*Unnamed_2", "*Unnamed_3"}));
    // The extra markers appear in the second frame only, so the first has to be made up for them:
    // origin and occluded. Their key counts then match the other marker's.
    EXPECT_EQ(s.Key("*Unnamed_2", 0), (std::array<double, 4>{0.0, 0.0, 0.0, 1.0}));
    EXPECT_NEAR(s.Key("*Unnamed_3", 1)[0], 0.3, 1e-6);
    EXPECT_EQ(s.Key("*Unnamed_3", 1)[3], 0.0);
}

TEST(TrcImport, GapKeepsTheLastSeenPosition)
{
    Session s;
    std::vector<std::string> frames;
    for (int i = 0; i < 12; ++i)
    {
        const std::string x = std::to_string(10 * (i + 1));
        // Frames with index 5 to 9 have three empty fields; the others carry x = 10, 20, 30 and so
        // on in millimetres.
        frames.push_back(std::to_string(i + 1) + "\t" + std::to_string(i / 60.0) + "\t" +
                         (i >= 5 && i <= 9 ? std::string("\t\t") : x + "\t0\t0"));
    }
    ASSERT_TRUE(s.Import("g.trc", Trc({"A"}, frames))) << s.status;
    for (int i = 5; i <= 9; ++i)
    {
        const auto key = s.Key("A", i);
        // The last frame before the gap is index 4 with x = 50 mm, so all five gap frames hold
        // 5.0. They stay marked as occluded: filling changes the position, not the flag.
        EXPECT_NEAR(key[0], 5.0, 1e-6) << i;
        EXPECT_EQ(key[3], 1.0) << i;
    }
    // The first frame after the gap, 110 mm, is taken as it stands and is seen again.
    EXPECT_NEAR(s.Key("A", 10)[0], 11.0, 1e-6);
    EXPECT_EQ(s.Key("A", 10)[3], 0.0);
}

// By default the later twin gets a number and the import succeeds with a notice. With the rename
// option off the same bytes are refused, and the message lists the name in conflict.
TEST(TrcImport, TwinNamesAreRenamedOrRefused)
{
    Session renamed;
    ASSERT_TRUE(renamed.Import("twin.trc", Trc({"LFHD", "LFHD"}, TrcFrames(1, "1\t1\t1\t2\t2\t2")))) << renamed.status;
    EXPECT_EQ(renamed.Markers("TRC:optical"), (std::vector<std::string>{"LFHD", "LFHD 1"}));
    // The notice names the file after its first line.
    EXPECT_EQ(renamed.Details(),
              (std::vector<std::string>{"Some objects have been renamed due to naming conflicts: " +
                                        (renamed.folder / "twin.trc") + "\nLFHD  -->  LFHD 1\n\n\n"}));

    Session refused;
    const std::string path = refused.Write("twin.trc", Trc({"LFHD", "LFHD"}, TrcFrames(1, "1\t1\t1\t2\t2\t2")));
    EXPECT_FALSE(refused.ImportPath(
        path, true, [&] { refused.settings->SetBoolProp(In("MotionRenameDuplicateNames").c_str(), false); }));
    EXPECT_EQ(refused.status.rfind(kCorrupted, 0), 0u) << refused.status;
    EXPECT_NE(refused.status.find("Duplicate names found in twin.trc:"), std::string::npos) << refused.status;
    EXPECT_NE(refused.status.find("LFHD"), std::string::npos);
    // The refusal must come before any node is added, so not even the reference node may be left
    // in the scene.
    EXPECT_EQ(refused.Node("TRC:optical"), nullptr);
}

TEST(TrcImport, FrameCountOptionLimitsOrIsLowered)
{
    const std::string text = Trc({"A"}, TrcFrames(100, "1\t1\t1"));
    // Of 100 frames, a wish for 10 reads ten keys, while 500 is more than there is and reads all
    // 100. The setting is lowered to 100 in the second case, so that it tells what was really
    // read.
    for (int wanted : {10, 500})
    {
        Session s;
        const std::string path = s.Write("hundred.trc", text);
        ASSERT_TRUE(s.ImportPath(path, true, [&] { s.settings->SetIntProp(In("MotionFrameCount").c_str(), wanted); }))
            << s.status;
        EXPECT_EQ(s.KeyCount("A"), std::min(wanted, 100));
        EXPECT_EQ(s.settings->GetIntProp(In("MotionFrameCount").c_str(), 0), std::min(wanted, 100));
    }
}

// The rate of each file decides, however the settings were left by an
// earlier import with them.
TEST(TrcImport, EachFileKeepsItsOwnRateWithSharedSettings)
{
    Session s;
    ASSERT_TRUE(s.Import("a.trc", Trc({"A"}, TrcFrames(2, "1\t1\t1", 30.0), "mm", 30.0))) << s.status;
    // Uses the settings as the first import left them, with its 30 Hz still in there. If that
    // value won over the header, the keys of B would be four times too far apart.
    ASSERT_TRUE(s.Import("b.trc", Trc({"B"}, TrcFrames(2, "1\t1\t1", 120.0), "mm", 120.0))) << s.status;
    EXPECT_DOUBLE_EQ(s.settings->GetDoubleProp(In("MotionFrameRate").c_str(), 0.0), 120.0);
    EXPECT_NEAR(s.Curve("B", 0)->KeyGetTime(1).GetSecondDouble(), 1.0 / 120.0, 1e-9);
    // The scene's own time mode has to follow the newest file too, not just the option value.
    EXPECT_EQ(s.scene->GetGlobalSettings()->GetTimeMode(), OzmTime::eFrames120);
}

TEST(TrcExport, RoundTripToFiveDecimalsOfMillimetres)
{
    Session s;
    // The scene values are chosen for the last written decimal: 1.234567 cm is 12.34567 mm, and
    // 0.000004 cm is 0.00004 mm, the finest step but three that five decimals can hold. The prefix
    // "Bob:" is not written to the file.
    s.AddMarker("Bob:LFHD", 1.234567, -2.5, 3.0);
    s.AddMarker("RFHD", 0.000004, 100.0, -0.1);
    const std::string path = s.folder / "out.trc";
    ASSERT_TRUE(s.Export(path, 4, 30.0)) << s.status;
    const std::string text = ReadBytes(path);
    EXPECT_EQ(text.rfind("PathFileType\t4\t(X/Y/Z)\t", 0), 0u);
    // Header values in order: data rate, camera rate, 4 frames, 2 markers, unit, original rate,
    // start frame 1 and original frame count 4. The rates have two decimals and the line ends in a
    // tab.
    EXPECT_NE(text.find("\n30.00\t30.00\t4\t2\tmm\t30.00\t1\t4\t\n"), std::string::npos) << text;
    EXPECT_NE(text.find("1\t0.000\t12.34567\t-25.00000\t30.00000\t0.00004\t1000.00000\t-1.00000 \n"), std::string::npos)
        << text;

    Session back;
    ASSERT_TRUE(back.Import("out.trc", text)) << back.status;
    EXPECT_EQ(back.Markers("TRC:optical"), (std::vector<std::string>{"LFHD", "RFHD"}));
    EXPECT_EQ(back.KeyCount("LFHD"), 4);
    EXPECT_DOUBLE_EQ(back.settings->GetDoubleProp(In("MotionFrameRate").c_str(), 0.0), 30.0);
    // Five decimals of a millimetre are six of a centimetre, so 1.234567 comes back without loss.
    EXPECT_NEAR(back.Key("LFHD", 3)[0], 1.234567, 1e-6);
    EXPECT_NEAR(back.Key("RFHD", 3)[2], -0.1, 1e-6);
}

// Occlusion is read in the stack the export takes as current: the one the
// caller made current when "ActiveAnimStackName" names none, else the first.
TEST(TrcExport, OcclusionComesFromTheCurrentStack)
{
    for (const bool madeCurrent : {false, true})
    {
        Session s;
        OzmNode* node = s.AddMarker("A", 1, 2, 3);
        // Two stacks with one layer each. The occlusion key goes into the second stack alone, so
        // the written line tells which stack the exporter looked at.
        OzmAnimStack* stacks[2] = {OzmAnimStack::Create(s.scene, "First"), OzmAnimStack::Create(s.scene, "Hidden")};
        OzmAnimLayer* hidden = OzmAnimLayer::Create(s.scene, "HiddenLayer");
        stacks[0]->AddMember(OzmAnimLayer::Create(s.scene, "FirstLayer"));
        stacks[1]->AddMember(hidden);
        OzmProperty occlusion = node->GetMarker()->GetOcclusion();
        // Passing true creates the curve if it does not exist yet, which is the case here.
        OzmAnimCurve* curve = occlusion.GetCurve(hidden, true);
        ASSERT_TRUE(curve);
        curve->KeyModifyBegin();
        curve->KeySetValue(curve->KeyAdd(OzmTime(0)), 1.0f);
        curve->KeyModifyEnd();
        if (madeCurrent) s.scene->SetCurrentAnimationStack(stacks[1]);
        const std::string path = s.folder / "out.trc";
        ASSERT_TRUE(s.Export(path, 1, 30.0)) << s.status;
        const std::string text = ReadBytes(path);
        // An occluded marker is written as three empty fields, keeping its columns. In the first
        // stack there is no occlusion key, so the position 1, 2, 3 cm appears as 10, 20, 30 mm.
        const std::string line = madeCurrent ? "1\t0.000\t\t\t \n" : "1\t0.000\t10.00000\t20.00000\t30.00000 \n";
        EXPECT_NE(text.find(line), std::string::npos) << madeCurrent << text;
    }
}

// ---- AOA and MCD files -------------------------------------------------------------------------

TEST(AoaImport, FreeTextBeforeTheHeaderAndNumberedNames)
{
    Session s;
    // The lines before the header are passed over until one reads as a header, with its words in
    // either case. The blank line between the two points is skipped too.
    ASSERT_TRUE(s.Import("take.aoa", "captured by hand\nsession 4\nFrames = 1 Markers = 2 Hz = 50\n"
                                     "1 2 3\n\n4 5 6\n"))
        << s.status;
    EXPECT_EQ(s.Markers("AOA:optical"), (std::vector<std::string>{"Marker1", "Marker2"}));
    // AOA coordinates are not scaled: the 6 in the file is 6.0 in the scene.
    EXPECT_NEAR(s.Key("Marker2", 0)[2], 6.0, 1e-6);
    EXPECT_DOUBLE_EQ(s.settings->GetDoubleProp(In("MotionFrameRate").c_str(), 0.0), 50.0);
}

// The name matters as much as the text: its extension picks the reader for the file, and the text
// is then faulty in that format.
struct BadTextCase
{
    const char* id;
    const char* name;
    const char* text;
};

// Each row breaks one rule. For instance 2 frames of 3 markers need 6 point lines, but five are
// given. The counts of 2000000000 still fit a 32-bit int, so parsing them succeeds; the file must
// be refused because it is far too short for them, without first building that many markers.
const BadTextCase kBadTexts[] = {
    {"AoaEqualsWithoutBlanks", "a.aoa", "frames=2 markers=1 Hz=30\n1 2 3\n1 2 3\n"},
    {"AoaMissingSixthLine", "a.aoa", "frames = 2 markers = 3 Hz = 30\n1 1 1\n1 1 1\n1 1 1\n1 1 1\n1 1 1\n"},
    {"AoaNoHeader", "a.aoa", "1 2 3\n"},
    {"AoaNumberMissing", "a.aoa", "frames = 1 markers = 1 Hz = 30\n1 2\n"},
    {"AoaZeroRate", "a.aoa", "frames = 1 markers = 1 Hz = 0\n1 2 3\n"},
    {"AoaHugeMarkerCount", "a.aoa", "frames = 1 markers = 2000000000 Hz = 30\n1 2 3\n"},
    {"McdHugeFrameCount", "a.mcd", "frames = 2000000000 markers = 2 Hz = 30\n1 2 3\n"},
    {"TrcHugeMarkerCount", "a.trc",
     "PathFileType\t3\t(X/Y/Z)\tx\nDataRate\tCameraRate\tNumFrames\tNumMarkers\tUnits\n30\t30\t1\t2000000000\tmm\n"},
    {"TrcBadType", "a.trc", "PathFileType\t5\t(X/Y/Z)\tx\n"},
    {"TrcBadUnits", "a.trc",
     "PathFileType\t3\t(X/Y/Z)\tx\nDataRate\tCameraRate\tNumFrames\tNumMarkers\tUnits\n30\t30\t1\t1\tin\n"
     "Frame#\tTime\tA\n\t\tX1\tY1\tZ1\n1\t0\t1\t1\t1\n"},
    {"TrcBadLabel", "a.trc",
     "PathFileType\t3\t(X/Y/Z)\tx\nDataRate\tCameraRate\tNumFrames\tNumMarkers\tUnits\n30\t30\t1\t1\tmm\n"
     "Frame#\tTime\tA\n\t\tX1\tZ1\tY1\n1\t0\t1\t1\t1\n"},
    {"TrcFramesRunOut", "a.trc",
     "PathFileType\t3\t(X/Y/Z)\tx\nDataRate\tCameraRate\tNumFrames\tNumMarkers\tUnits\n30\t30\t3\t1\tmm\n"
     "Frame#\tTime\tA\n\t\tX1\tY1\tZ1\n1\t0\t1\t1\t1\n"},
    {"TrcTimeNotFollowedByWhiteSpace", "a.trc",
     "PathFileType\t3\t(X/Y/Z)\tx\nDataRate\tCameraRate\tNumFrames\tNumMarkers\tUnits\n30\t30\t1\t1\tmm\n"
     "Frame#\tTime\tA\n\t\tX1\tY1\tZ1\n1\t0x\t1\t1\t1\n"},
};

class BadTextFiles : public ::testing::TestWithParam<BadTextCase>
{};

TEST_P(BadTextFiles, AreRefusedAsCorrupted)
{
    Session s;
    EXPECT_FALSE(s.Import(GetParam().name, GetParam().text));
    EXPECT_EQ(s.status.rfind(kCorrupted, 0), 0u) << s.status;
    // A refusal leaves the scene as it was: no reference node and no markers built before the
    // fault was met.
    EXPECT_EQ(s.scene->GetRootNode()->GetChildCount(), 0);
}

INSTANTIATE_TEST_SUITE_P(Cases, BadTextFiles, ::testing::ValuesIn(kBadTexts), RowId<BadTextCase>);

// A count of zero is valid, unlike a missing header: the import succeeds although no point lines
// follow. It adds no reference node either.
TEST(AoaImport, ZeroMarkersBuildNothing)
{
    Session s;
    ASSERT_TRUE(s.Import("none.mcd", "frames = 3 markers = 0 Hz = 30\n")) << s.status;
    EXPECT_EQ(s.scene->GetRootNode()->GetChildCount(), 0);
}

TEST(AoaImport, ExactZeroIsOccludedAndFilledFromThePreviousFrame)
{
    Session s;
    // Three frames of two lines each. Marker1 reads 0, 0, 5 and Marker2 reads 1, 0, 0 over the
    // frames, where a point of three exact zeros means "not seen".
    ASSERT_TRUE(s.Import("z.mcd", "frames = 3 markers = 2 Hz = 30\n0 0 0\n1 1 1\n0 0 0\n0 0 0\n5 5 5\n0 0 0\n"))
        << s.status;
    EXPECT_EQ(s.Markers("MCD:optical"), (std::vector<std::string>{"Marker1", "Marker2"}));
    // The first frame has nothing earlier: the origin, occluded.
    EXPECT_EQ(s.Key("Marker1", 0), (std::array<double, 4>{0.0, 0.0, 0.0, 1.0}));
    EXPECT_EQ(s.Key("Marker2", 1), (std::array<double, 4>{1.0, 1.0, 1.0, 1.0}));
    EXPECT_EQ(s.Key("Marker1", 2), (std::array<double, 4>{5.0, 5.0, 5.0, 0.0}));
    // Two missing frames in a row: the position 1, 1, 1 is carried on through the second into the
    // third, with both marked as occluded.
    EXPECT_EQ(s.Key("Marker2", 2), (std::array<double, 4>{1.0, 1.0, 1.0, 1.0}));
}

TEST(AoaExport, ReadsBackAsNumberedMarkers)
{
    Session s;
    s.AddMarker("Hip", 1.5, 2, 3);
    s.AddMarker("Knee", -4, 5, 6.25);
    // This marker is not selected, so it must be missing from the count and from the lines.
    s.AddMarker("Other", 9, 9, 9, false);
    const std::string path = s.folder / "out.aoa";
    ASSERT_TRUE(s.Export(path, 2, 25.0)) << s.status;
    // The format has no place for names, so they are lost and the reader numbers the markers by
    // their line within a frame. Numbers are written without needless decimals, and the two
    // constant frames give the same lines twice.
    EXPECT_EQ(ReadBytes(path), "frames = 2 markers = 2 Hz = 25\n1.5 2 3\n-4 5 6.25\n1.5 2 3\n-4 5 6.25\n");
    Session back;
    ASSERT_TRUE(back.Import("out.aoa", ReadBytes(path))) << back.status;
    EXPECT_EQ(back.Markers("AOA:optical"), (std::vector<std::string>{"Marker1", "Marker2"}));
    EXPECT_NEAR(back.Key("Marker2", 1)[2], 6.25, 1e-6);
}

// An empty selection is not an error and does not mean "export everything": the file is a header
// with zero markers and no point lines.
TEST(AoaExport, NoSelectedNodeWritesZeroMarkers)
{
    Session s;
    s.AddMarker("Hip", 1, 2, 3, false);
    const std::string path = s.folder / "none.aoa";
    ASSERT_TRUE(s.Export(path, 1, 30.0)) << s.status;
    EXPECT_EQ(ReadBytes(path), "frames = 1 markers = 0 Hz = 30\n");
}

// ---- C3D fixtures ------------------------------------------------------------------------------

// Words and floats laid out by hand in each processor format: Intel
// little-endian IEEE, DEC (IEEE of 4x with the 16-bit halves swapped), MIPS
// big-endian IEEE.
struct C3dWriter
{
    // 1 is Intel, 2 is DEC and 3 is MIPS. The same numbers are used by the specs below and by
    // OzmC3dConvertFloat.
    int processor = 1;
    std::string bytes;

    // Keeps the low eight bits, so -1 is written as 0xFF.
    void Byte(int v) { bytes += char(uint8_t(v)); }
    // Negative values wrap to two's complement: -20 becomes 0xFFEC. DEC shares Intel's byte order
    // for words, so only MIPS puts the high byte first.
    void Word(int v)
    {
        const uint16_t w = uint16_t(v);
        if (processor == 3)
        {
            Byte(w >> 8);
            Byte(w & 0xFF);
        }
        else
        {
            Byte(w & 0xFF);
            Byte(w >> 8);
        }
    }
    void Float(float v)
    {
        uint32_t bits;
        // The factor 4 makes up for DEC's different exponent. 1.0f is stored as 4.0f, bits
        // 0x40800000 or bytes 00 00 80 40; taking them in the order 2, 3, 0, 1 below gives 80 40
        // 00 00.
        float stored = processor == 2 && v != 0.0f ? v * 4.0f : v;
        std::memcpy(&bits, &stored, 4);
        // The bytes are cut out by shifts, lowest first, so the result does not depend on the byte
        // order of the machine that runs the test.
        uint8_t b[4] = {uint8_t(bits), uint8_t(bits >> 8), uint8_t(bits >> 16), uint8_t(bits >> 24)};
        if (processor == 3)
            for (int i = 3; i >= 0; --i) Byte(b[i]);
        else if (processor == 2)
            for (int i : {2, 3, 0, 1}) Byte(b[i]);
        else
            for (int i = 0; i < 4; ++i) Byte(b[i]);
    }
    void Text(const std::string& text) { bytes += text; }
    // Fills up with zero bytes. It would cut off the end if the size were smaller than what is
    // already there, so callers pass at least the present length.
    void PadTo(size_t size) { bytes.resize(size, '\0'); }
};

// One parameter record as it is to be written. Groups are 1 for POINT and 2 for ANALOG, empty
// dimensions mean a single value, and chars is used for type -1 while numbers serves the other
// types. Dimensions are not checked against the content, which lets a row claim more than it
// holds.
struct C3dParameterSpec
{
    int group;
    std::string name;
    int type;  // -1 char, 2 int16, 4 float
    std::vector<int> dimensions;
    std::string chars;
    std::vector<double> numbers;
};

// Describes a whole C3D file. A negative scale selects float points; otherwise coordinates are
// stored as words that the reader multiplies by the scale. The frame numbers go into the header as
// given and are not derived from frames, so a test that changes one must change the other.
struct C3dSpec
{
    int processor = 1;
    int key = 0x50;
    int firstFrame = 1;
    int lastFrame = 2;
    float scale = -1.0f;
    float rate = 100.0f;
    int analogs = 0;
    std::vector<C3dParameterSpec> parameters;
    // Per frame and point: x, y, z and valid (float data: residual 0 or -1).
    std::vector<std::vector<std::array<double, 4>>> frames;
    // With -1 the count is taken from the first frame, or is 1 when there are no frames. Setting
    // it lets the header state a count that differs from the data.
    int points = -1;
};

// Character parameter with its entries padded by blanks to one width. {"LFHD", "RFHD"} becomes
// "LFHDRFHD" with dimensions 4 and 2, while a single entry gets one dimension, its width. The
// width argument is a minimum.
C3dParameterSpec Chars(int group, const char* name, const std::vector<std::string>& entries, int width = 0)
{
    C3dParameterSpec p{group, name, -1, {}, "", {}};
    // The widest entry must be known before the padding starts. In a single loop a later, longer
    // entry would leave the earlier ones too short.
    for (const std::string& entry : entries) width = std::max(width, int(entry.size()));
    for (const std::string& entry : entries) p.chars += entry + std::string(size_t(width) - entry.size(), ' ');
    p.dimensions = entries.size() == 1 ? std::vector<int>{width} : std::vector<int>{width, int(entries.size())};
    return p;
}

std::string BuildC3d(const C3dSpec& spec)
{
    C3dWriter w;
    w.processor = spec.processor;
    const int points = spec.points >= 0 ? spec.points : spec.frames.empty() ? 1 : int(spec.frames[0].size());
    // Header.
    w.Byte(2);
    // The key byte follows the number of the block where the parameters begin. TwoPoints() files
    // use 0x50, whose high half is the 5 that the reader asks for.
    w.Byte(spec.key);
    w.Word(points);
    w.Word(spec.analogs);
    w.Word(spec.firstFrame);
    w.Word(spec.lastFrame);
    w.Word(0);
    // The scale lies at byte 12, after two single bytes and five words; C3dHeaders patches it
    // there. The data start follows at byte 16.
    w.Float(spec.scale);
    w.Word(0);  // data start, filled below
    w.Word(1);
    w.Float(spec.rate);
    // The header takes one whole block of 512 bytes, so the parameters start at byte 512.
    w.PadTo(512);
    // Parameters.
    w.Byte(1);
    w.Byte(0x50);
    // Place for the number of parameter blocks, at byte 514. It is filled in once the length of
    // the section is known.
    w.Byte(0);
    // Processor byte: 84 for Intel, 85 for DEC and 86 for MIPS. The reader needs it to know the
    // order of the words and floats.
    w.Byte(83 + spec.processor);
    w.Byte(5);
    // A negative id defines a group: -1 makes POINT group 1, and -2 makes ANALOG group 2.
    // Parameters refer to them by the positive number.
    w.Byte(-1 & 0xFF);
    w.Text("POINT");
    // Distance from this word to the next record: its own 2 bytes plus the length byte of an empty
    // description.
    w.Word(3);
    w.Byte(0);
    w.Byte(6);
    w.Byte(-2 & 0xFF);
    w.Text("ANALOG");
    w.Word(3);
    w.Byte(0);
    for (const C3dParameterSpec& p : spec.parameters)
    {
        w.Byte(int(p.name.size()));
        w.Byte(p.group);
        w.Text(p.name);
        // The length of the record is known only when it is complete, so its position is kept and
        // the word is patched afterwards.
        const size_t offsetAt = w.bytes.size();
        w.Word(0);
        w.Byte(p.type);
        const bool scalar = p.dimensions.empty();
        w.Byte(scalar ? 0 : int(p.dimensions.size()));
        for (int d : p.dimensions) w.Byte(d);
        if (p.type == -1)
            w.Text(p.chars);
        else
            for (double v : p.numbers)
                if (p.type == 2)
                    w.Word(int(v));
                else
                    w.Float(float(v));
        w.Byte(0);
        // Counted from the offset word itself. For LABELS with LFHD and RFHD it is 2 for the word,
        // 1 for the type, 1 for the dimension count, 2 for the dimensions, 8 characters and 1 for
        // the description, 15 in all.
        const size_t offset = w.bytes.size() - offsetAt;
        // A writer of the same processor puts the word into the right byte order. The replacement
        // is as long as the original, so nothing behind it moves.
        C3dWriter patch;
        patch.processor = spec.processor;
        patch.Word(int(offset));
        w.bytes.replace(offsetAt, 2, patch.bytes);
    }
    // Rounds up to whole blocks, since the data can only start at a block: 700 bytes become 1024,
    // while 1024 stays.
    w.PadTo((w.bytes.size() + 511) / 512 * 512);
    // Blocks are numbered from 1: with 1024 bytes written, the points begin in block 3.
    const int dataStart = int(w.bytes.size() / 512) + 1;
    {
        C3dWriter patch;
        patch.processor = spec.processor;
        patch.Word(dataStart);
        w.bytes.replace(16, 2, patch.bytes);
        // The blocks between the header and the data belong to the parameters: a data start of 3
        // leaves one.
        w.bytes[514] = char(dataStart - 2);
    }
    // Points.
    for (const auto& frame : spec.frames)
    {
        for (const auto& p : frame)
        {
            if (spec.scale < 0.0f)
            {
                for (int axis = 0; axis < 3; ++axis) w.Float(float(p[size_t(axis)]));
                // Four floats a point, 16 bytes. The last one is the residual, where -1 marks a
                // point that was not seen.
                w.Float(p[3] != 0.0 ? 0.0f : -1.0f);
            }
            else
            {
                // Three words and two bytes a point, 8 bytes. The stored word is the coordinate
                // divided by the scale, so -10 at scale 0.5 is written as -20. The scale must not
                // be zero here.
                for (int axis = 0; axis < 3; ++axis) w.Word(int(std::lround(p[size_t(axis)] / spec.scale)));
                w.Byte(0);
                // In integer data the top bit of the last byte marks the point as not seen.
                w.Byte(p[3] != 0.0 ? 0 : 0x80);
            }
        }
        // Analog samples stand behind the points of their frame in the same number type. They are
        // all zero; their role is to take up space.
        for (int a = 0; a < spec.analogs; ++a)
            if (spec.scale < 0.0f)
                w.Float(0.0f);
            else
                w.Word(0);
    }
    return w.bytes;
}

// Two points over two frames, labelled.
C3dSpec TwoPoints()
{
    C3dSpec spec;
    spec.parameters.push_back(Chars(1, "LABELS", {"LFHD", "RFHD"}));
    spec.parameters.push_back(Chars(1, "UNITS", {"mm"}));
    // RFHD is not valid in the second frame, which lets the same fixture check gap filling.
    spec.frames = {{{{10, 20, 30, 1}}, {{1, 2, 3, 1}}}, {{{-10, 40, 50, 1}}, {{0, 0, 0, 0}}}};
    return spec;
}

// Pairs a processor with a scale, whose sign chooses float or integer points.
struct ProcessorCase
{
    const char* id;
    int processor;
    float scale;
};

// With 0.5 all coordinates of TwoPoints() are whole words, 50 as 100 and 1 as 2, so the integer
// rows can expect the same positions as the float rows.
const ProcessorCase kProcessors[] = {
    {"IntelFloat", 1, -1.0f},  {"DecFloat", 2, -1.0f},  {"MipsFloat", 3, -1.0f},
    {"IntelInteger", 1, 0.5f}, {"DecInteger", 2, 0.5f}, {"MipsInteger", 3, 0.5f},
};

class C3dProcessors : public ::testing::TestWithParam<ProcessorCase>
{};

// The default up axis maps file (x, y, z) in millimetres to scene
// (-x, z, y) in centimetres.
TEST_P(C3dProcessors, ReadTheSamePoints)
{
    Session s;
    C3dSpec spec = TwoPoints();
    spec.processor = GetParam().processor;
    spec.scale = GetParam().scale;
    ASSERT_TRUE(s.Import("walk.c3d", BuildC3d(spec))) << s.status;
    EXPECT_EQ(s.Markers("C3D:optical"), (std::vector<std::string>{"LFHD", "RFHD"}));
    EXPECT_EQ(s.KeyCount("LFHD"), 2);
    // LFHD in the second frame is (-10, 40, 50) mm in the file, which becomes (1, 5, 4) cm.
    const auto a = s.Key("LFHD", 1);
    EXPECT_NEAR(a[0], 1.0, 1e-5);
    EXPECT_NEAR(a[1], 5.0, 1e-5);
    EXPECT_NEAR(a[2], 4.0, 1e-5);
    EXPECT_EQ(a[3], 0.0);
    // Occluded in frame 2: gap filling keeps frame 1's position.
    const auto b = s.Key("RFHD", 1);
    // The first frame's (1, 2, 3) mm give -0.1 and 0.3, kept here with the occlusion flag set.
    EXPECT_NEAR(b[0], -0.1, 1e-5);
    EXPECT_NEAR(b[1], 0.3, 1e-5);
    EXPECT_EQ(b[3], 1.0);
    EXPECT_DOUBLE_EQ(s.settings->GetDoubleProp(In("MotionFrameRate").c_str(), 0.0), 100.0);
    // A C3D key lies at frame number divided by rate, so frame 1 at 100 Hz is at 0.01 s. TRC
    // differs: there frame 1 lies at 0.
    EXPECT_NEAR(s.Curve("LFHD", 0)->KeyGetTime(0).GetSecondDouble(), 0.01, 1e-9);
}

INSTANTIATE_TEST_SUITE_P(Cases, C3dProcessors, ::testing::ValuesIn(kProcessors), RowId<ProcessorCase>);

// One header with a chosen key, frame range, scale and rate. If reads is false the import must be
// refused, and x and period are not looked at.
struct HeaderCase
{
    const char* id;
    int key;
    int first;
    int last;
    float scale;
    float rate;
    bool reads;
    double x;       // scene x of the file point (-100, 0, 0)
    double period;  // seconds between keys
};

// A zero scale is read as 0.1449: 100 * 0.1449 mm is 14.49 mm, or 1.449 cm. A zero rate is read as
// 30 Hz. With scale 1 the file's -100 mm become 10 cm, since the default axes reverse x.
const HeaderCase kHeaders[] = {
    {"KeyNot5x", 0x40, 1, 2, 1.0f, 50.0f, false, 0, 0},
    {"LastBeforeFirst", 0x50, 5, 4, 1.0f, 50.0f, false, 0, 0},
    {"ScaleZeroIs01449", 0x50, 1, 2, 0.0f, 50.0f, true, 100.0 * 0.1449 * 0.1, 0.02},
    {"RateZeroIs30", 0x50, 1, 2, 1.0f, 0.0f, true, 10.0, 1.0 / 30.0},
};

class C3dHeaders : public ::testing::TestWithParam<HeaderCase>
{};

TEST_P(C3dHeaders, FollowTheKeyFrameOrderScaleAndRateRules)
{
    const HeaderCase& c = GetParam();
    C3dSpec spec;
    spec.key = c.key;
    spec.firstFrame = c.first;
    spec.lastFrame = c.last;
    spec.scale = c.scale;
    spec.rate = c.rate;
    spec.points = 1;
    spec.parameters.push_back(Chars(1, "LABELS", {"A"}));
    // Integer words written for scale 1: (-100, 0, 0) millimetres.
    C3dSpec words = spec;
    // The file is built with scale 1 because BuildC3d() divides by the scale, and the rows include
    // a zero. The words are then -100 whatever the header will say.
    words.scale = 1.0f;
    words.frames = {{{{-100, 0, 0, 1}}}, {{{-100, 0, 0, 1}}}};
    std::string bytes = BuildC3d(words);
    // The header's own scale as given.
    C3dWriter scale;
    scale.Float(c.scale);
    // Bytes 12 to 15 hold the scale. The patch writer's default is Intel, the same as the spec's,
    // so the float has the right byte order.
    bytes.replace(12, 4, scale.bytes);
    Session s;
    const bool ok = s.Import("h.c3d", bytes);
    ASSERT_EQ(ok, c.reads) << s.status;
    if (!ok)
    {
        EXPECT_EQ(s.status.rfind(kCorrupted, 0), 0u) << s.status;
        return;
    }
    EXPECT_NEAR(s.Key("A", 0)[0], c.x, 1e-4);
    // The difference of two keys gives the period without depending on where the first frame lies.
    EXPECT_NEAR((s.Curve("A", 0)->KeyGetTime(1) - s.Curve("A", 0)->KeyGetTime(0)).GetSecondDouble(), c.period, 1e-6);
}

INSTANTIATE_TEST_SUITE_P(Cases, C3dHeaders, ::testing::ValuesIn(kHeaders), RowId<HeaderCase>);

// The number of expected names also sets the number of points in the file, so a row can have more
// points than labels.
struct ParameterCase
{
    const char* id;
    std::vector<C3dParameterSpec> parameters;
    bool actorPrefix;
    std::vector<std::string> names;
    std::array<double, 3> point;  // scene position of file point (1, 2, 3)
};

// Without units the points count as millimetres. Points without a label are named by their place
// from 0, with four digits. The text up to the first colon is the actor prefix; it is kept only if
// USES_PREFIXES is 1 and the option is on. Colons left in a name become underscores, so
// "Bob:RF:HD" ends as "RF_HD" or "Bob_RF_HD".
const ParameterCase kParameterCases[] = {
    {"Millimetres", {Chars(1, "LABELS", {"A"}), Chars(1, "UNITS", {"mm"})}, true, {"A"}, {-0.1, 0.3, 0.2}},
    {"Metres", {Chars(1, "LABELS", {"A"}), Chars(1, "UNITS", {"m"})}, true, {"A"}, {-100, 300, 200}},
    {"Centimetres", {Chars(1, "LABELS", {"A"}), Chars(1, "UNITS", {"cm"})}, true, {"A"}, {-1, 3, 2}},
    {"AnalogMillivoltsChangeNothing",
     {Chars(1, "LABELS", {"A"}), Chars(2, "UNITS", {"mV"}), Chars(1, "UNITS", {"m"}), Chars(2, "UNITS", {"mV"})},
     true,
     {"A"},
     {-100, 300, 200}},
    {"XScreenMinusX", {Chars(1, "LABELS", {"A"}), Chars(1, "X_SCREEN", {"-X"})}, true, {"A"}, {0.1, 0.3, 0.2}},
    {"MissingLabelsNumbered", {Chars(1, "LABELS", {"LFHD"})}, true, {"LFHD", "0001", "0002"}, {-0.1, 0.3, 0.2}},
    {"PrefixRemoved", {Chars(1, "LABELS", {"Bob:LFHD", "Bob:RF:HD"})}, true, {"LFHD", "RF_HD"}, {-0.1, 0.3, 0.2}},
    {"PrefixKept",
     {Chars(1, "LABELS", {"Bob:LFHD", "Bob:RF:HD"}), {1, "USES_PREFIXES", 2, {}, "", {1}}},
     true,
     {"Bob_LFHD", "Bob_RF_HD"},
     {-0.1, 0.3, 0.2}},
    {"PrefixOptionOff",
     {Chars(1, "LABELS", {"Bob:LFHD", "Bob:RF:HD"}), {1, "USES_PREFIXES", 2, {}, "", {1}}},
     false,
     {"LFHD", "RF_HD"},
     {-0.1, 0.3, 0.2}},
    {"LabelsOfAnotherGroupIgnored", {Chars(2, "LABELS", {"X1"})}, true, {"0000"}, {-0.1, 0.3, 0.2}},
    // Dimensions claiming more than the record holds: the value is not read.
    {"LabelsPastTheirRecord", {{1, "LABELS", -1, {200, 200}, "AB", {}}}, true, {"0000"}, {-0.1, 0.3, 0.2}},
};

class C3dParameters : public ::testing::TestWithParam<ParameterCase>
{};

TEST_P(C3dParameters, SetNamesUnitsAndAxes)
{
    const ParameterCase& c = GetParam();
    C3dSpec spec;
    spec.parameters = c.parameters;
    // One frame is written, so the header's last frame is lowered from its default of 2 to agree
    // with the data.
    spec.lastFrame = 1;
    spec.frames = {std::vector<std::array<double, 4>>(c.names.size(), {1, 2, 3, 1})};
    Session s;
    const std::string path = s.Write("p.c3d", BuildC3d(spec));
    ASSERT_TRUE(s.ImportPath(path, true, [&] {
        // Set after the option step, which reads the file first. Setting the option beforehand
        // would not show whether the caller's choice wins.
        s.settings->SetBoolProp(In("MotionActorPrefix").c_str(), c.actorPrefix);
    })) << s.status;
    EXPECT_EQ(s.Markers("C3D:optical"), c.names);
    const auto key = s.Key(c.names[0].c_str(), 0);
    for (int axis = 0; axis < 3; ++axis) EXPECT_NEAR(key[size_t(axis)], c.point[size_t(axis)], 1e-4) << axis;
}

INSTANTIATE_TEST_SUITE_P(Cases, C3dParameters, ::testing::ValuesIn(kParameterCases), RowId<ParameterCase>);

// One TIMECODES parameter and the start in seconds that must result from it.
struct TimeCodeCase
{
    const char* id;
    C3dParameterSpec parameter;
    double start;
};

// The first of the four integers counts hours: 1 gives 3600 s, and frame 1 at 100 Hz adds 0.01. A
// parameter with three values or with floats is passed over and leaves the plain 0.01.
const TimeCodeCase kTimeCodes[] = {
    {"OneHour", {1, "TIMECODES", 2, {4}, "", {1, 0, 0, 0}}, 3600.01},
    {"FewerThanFourIgnored", {1, "TIMECODES", 2, {3}, "", {1, 0, 0}}, 0.01},
    {"FloatsIgnored", {1, "TIMECODES", 4, {4}, "", {1, 0, 0, 0}}, 0.01},
};

class C3dTimeCodes : public ::testing::TestWithParam<TimeCodeCase>
{};

TEST_P(C3dTimeCodes, AddToTheStart)
{
    C3dSpec spec = TwoPoints();
    spec.parameters.push_back(GetParam().parameter);
    Session s;
    ASSERT_TRUE(s.Import("tc.c3d", BuildC3d(spec))) << s.status;
    EXPECT_NEAR(s.settings->GetTimeProp(In("MotionStart").c_str(), OzmTime()).GetSecondDouble(), GetParam().start,
                1e-6);
    // The start in the settings and the first key must move together; otherwise a caller who
    // trusts the setting would look for keys in the wrong place.
    EXPECT_NEAR(s.Curve("LFHD", 0)->KeyGetTime(0).GetSecondDouble(), GetParam().start, 1e-6);
}

INSTANTIATE_TEST_SUITE_P(Cases, C3dTimeCodes, ::testing::ValuesIn(kTimeCodes), RowId<TimeCodeCase>);

// ---- C3D export ----------------------------------------------------------------------------------

uint16_t LeWord(const std::string& bytes, size_t at)
{
    // The casts to uint8_t come first because char may be signed: a byte of 0xFF would widen to -1
    // and spoil the high byte. The caller makes sure that two bytes are there.
    return uint16_t(uint8_t(bytes[at]) | (uint8_t(bytes[at + 1]) << 8));
}

// A DEC float as written: halves swapped, four times the IEEE value.
float DecFloat(const std::string& bytes, size_t at)
{
    // Swapping the halves back gives the little-endian order: 80 40 00 00 becomes 00 00 80 40,
    // which is 4.0f, and the division below returns 1.0f.
    const uint8_t b[4] = {uint8_t(bytes[at + 2]), uint8_t(bytes[at + 3]), uint8_t(bytes[at]), uint8_t(bytes[at + 1])};
    uint32_t bits = uint32_t(b[0]) | uint32_t(b[1]) << 8 | uint32_t(b[2]) << 16 | uint32_t(b[3]) << 24;
    float value;
    std::memcpy(&value, &bits, 4);
    return value == 0.0f ? 0.0f : value / 4.0f;
}

// Reads the file's bytes directly before importing them again. A round trip alone would not notice
// an error that writer and reader share.
TEST(C3dExport, FloatPointsInMillimetresOnTheFileAxesAndBack)
{
    Session s;
    s.AddMarker("LFHD", 1, 2, 3);
    s.AddMarker("Bob:HEAD1", 0, 0, 0);
    const std::string path = s.folder / "out.c3d";
    ASSERT_TRUE(s.Export(path, 2, 60.0)) << s.status;
    const std::string bytes = ReadBytes(path);
    // As a little-endian word this is parameter block 2 in the low byte and the key 0x50 in the
    // high one.
    EXPECT_EQ(LeWord(bytes, 0), 0x5002);
    EXPECT_EQ(LeWord(bytes, 2), 2);
    // 85 is 83 + 2, so the exporter writes in the DEC format; that is why the floats below go
    // through DecFloat().
    EXPECT_EQ(uint8_t(bytes[512 + 3]), 85);
    // Blocks count from 1, so one is taken off before multiplying by the block size.
    const size_t data = size_t(LeWord(bytes, 16) - 1) * 512;
    // The section declares the blocks it takes up to the data.
    EXPECT_EQ(uint8_t(bytes[512 + 2]), LeWord(bytes, 16) - 2);
    EXPECT_EQ(DecFloat(bytes, 12), -1.0f);
    // The reverse of the import mapping: scene (1, 2, 3) cm is stored as (-x, z, y) in
    // millimetres, -10, 30 and 20. The fourth float, 0, marks the point as seen.
    EXPECT_EQ(DecFloat(bytes, data), -10.0f);
    EXPECT_EQ(DecFloat(bytes, data + 4), 30.0f);
    EXPECT_EQ(DecFloat(bytes, data + 8), 20.0f);
    EXPECT_EQ(DecFloat(bytes, data + 12), 0.0f);
    // Labels of the longest name plus one.
    EXPECT_NE(bytes.find(std::string("LFHD  HEAD1 ")), std::string::npos);
    // 2 frames of 2 points with 16 bytes each, and nothing after them.
    EXPECT_EQ(bytes.size(), data + 2 * 2 * 16);

    Session back;
    ASSERT_TRUE(back.Import("out.c3d", bytes)) << back.status;
    EXPECT_EQ(back.Markers("C3D:optical"), (std::vector<std::string>{"LFHD", "HEAD1"}));
    const auto key = back.Key("LFHD", 1);
    EXPECT_NEAR(key[0], 1.0, 1e-6);
    EXPECT_NEAR(key[1], 2.0, 1e-6);
    EXPECT_NEAR(key[2], 3.0, 1e-6);
    EXPECT_DOUBLE_EQ(back.settings->GetDoubleProp(In("MotionFrameRate").c_str(), 0.0), 60.0);
}

// A dimension is a single byte and cannot exceed 255, so 300 entries need a second record with the
// remaining 45.
TEST(C3dExport, ThreeHundredLabelsSplitIntoRecordsOf255)
{
    Session s;
    for (int i = 0; i < 300; ++i) s.AddMarker(("M" + std::to_string(i)).c_str(), i, 0, 0);
    const std::string path = s.folder / "many.c3d";
    ASSERT_TRUE(s.Export(path, 1, 30.0)) << s.status;
    const std::string bytes = ReadBytes(path);
    for (const char* name : {"LABELS", "LABELS2", "DESCRIPTIONS", "DESCRIPTIONS2"})
    {
        // A record starts with the length of its name and its group. The length byte is part of
        // the search, so "LABELS" with 6 does not match "LABELS2" with 7.
        const std::string record = std::string(1, char(std::strlen(name))) + char(1) + name;
        const size_t at = bytes.find(record);
        ASSERT_NE(at, std::string::npos) << name;
        // Behind the name come the offset word and the type byte; after these three bytes stands
        // the number of dimensions, followed by the width and the entry count.
        const size_t dims = at + record.size() + 2 + 1;
        EXPECT_EQ(uint8_t(bytes[dims]), 2) << name;
        // The longest names, such as M299, have four letters, and one is added; descriptions have
        // a fixed width of 32.
        EXPECT_EQ(uint8_t(bytes[dims + 1]), std::strstr(name, "DESC") ? 32 : 5) << name;
        EXPECT_EQ(uint8_t(bytes[dims + 2]), std::strchr(name, '2') ? 45 : 255) << name;
    }
    EXPECT_EQ(bytes.find(std::string(1, char(7)) + char(1) + "LABELS3"), std::string::npos);
    EXPECT_EQ(uint8_t(bytes[512 + 2]), LeWord(bytes, 16) - 2);
    Session back;
    ASSERT_TRUE(back.Import("many.c3d", bytes)) << back.status;
    const std::vector<std::string> names = back.Markers("C3D:optical");
    ASSERT_EQ(names.size(), 300u);
    // The last name lies in the second record, so this fails if the reader stops after the first
    // 255 labels.
    EXPECT_EQ(names[299], "M299");
}

TEST(C3dExport, IntegerPointsPastAWordAreGapsAndNamed)
{
    Session s;
    s.AddMarker("Near", 10, 0, 0);
    // 1000 cm are 10000 mm, too far for a 16-bit word at the integer scale used, whereas the 100
    // mm of the other marker fit.
    s.AddMarker("Far", 1000, 0, 0);
    const std::string path = s.folder / "int.c3d";
    // The option step chose float data; integers are asked for after it.
    ASSERT_TRUE(s.Export(path, 1, 30.0, [&] { s.settings->SetBoolProp(Out("MotionC3DRealFormat").c_str(), false); }))
        << s.status;
    bool named = false;
    // The notice must quote the marker that was dropped, so that a user can tell which one has the
    // gap.
    for (const std::string& detail : s.Details()) named = named || detail.find("\"Far\"") != std::string::npos;
    EXPECT_TRUE(named);
    Session back;
    ASSERT_TRUE(back.Import("int.c3d", ReadBytes(path))) << back.status;
    // The wider tolerance allows for rounding to whole steps of the scale in integer data.
    EXPECT_NEAR(back.Key("Near", 0)[0], 10.0, 0.02);
    EXPECT_EQ(back.Key("Near", 0)[3], 0.0);
    EXPECT_EQ(back.Key("Far", 0)[3], 1.0);
    // The marker has no earlier seen frame to be filled from, so it stays at the origin.
    EXPECT_EQ(back.Key("Far", 0)[0], 0.0);
}

// A refused marker file names itself and where reading stopped: the line of
// a text file, the byte of a binary one. A fault of the text is told as a
// notice too, naming the file.
TEST(MarkerImport, RefusalNamesTheFileAndThePlace)
{
    Session aoa;
    EXPECT_FALSE(aoa.Import("bad.aoa", "frames = 1 markers = 2 Hz = 30\n1 1 1\n1 x 1\n"));
    EXPECT_EQ(aoa.status, std::string(kCorrupted) + ": " + (aoa.folder / "bad.aoa") + ":3");

    Session faulted;
    // The numbers themselves are valid; the blanks alone make the line five characters longer than
    // the limit, so the length is the fault that gets reported.
    const std::string line = "1 1 1" + std::string(OzmMotionTextFile::kDefaultMaxLineLength, ' ');
    EXPECT_FALSE(faulted.Import("long.aoa", "frames = 1 markers = 1 Hz = 30\n" + line + "\n"));
    const std::vector<std::string> details = faulted.Details();
    ASSERT_EQ(details.size(), 1u);
    EXPECT_EQ(details[0].rfind("a line is longer than the limit: " + (faulted.folder / "long.aoa") + ":", 0), 0u)
        << details[0];

    // The key word's high bits must be 5: reading stops after it.
    Session c3d;
    C3dSpec spec = TwoPoints();
    spec.key = 0x40;
    EXPECT_FALSE(c3d.Import("key.c3d", BuildC3d(spec)));
    // Two bytes have been read at that point: the parameter block number and the key.
    EXPECT_EQ(c3d.status, std::string(kCorrupted) + ": " + (c3d.folder / "key.c3d") + ": byte 2");
}

TEST(C3dExport, FrameRangeBeyondSixteenBitsIsRefused)
{
    Session s;
    s.AddMarker("A", 1, 2, 3);
    OzmTime start;
    // At 10 Hz this is frame 65530, and ten frames from there run past what a 16-bit header word
    // can hold. The start must be set in more(), after the option step.
    start.SetSecondDouble(6553.0);
    const std::string path = s.folder / "late.c3d";
    EXPECT_FALSE(s.Export(path, 10, 10.0, [&] { s.settings->SetTimeProp(Out("MotionStart").c_str(), start); }));
    EXPECT_EQ(s.status, "Vicon C3D only support frame range [0, 65536]");
}

// Start time of an export without frames, and the first and last frame expected in the header.
struct EmptyRangeCase
{
    std::string id;
    double startSeconds;
    uint16_t first;
    uint16_t last;
};

// No frame to write is an empty range, the last frame before the first,
// and a warning; a range from frame 0 cannot end at -1 in a header word.
const EmptyRangeCase kEmptyRangeCases[] = {
    {"from_frame_0", 0.0, 1, 0},
    {"from_frame_20", 2.0, 20, 19},
};

class C3dNoFrame : public ::testing::TestWithParam<EmptyRangeCase>
{};

TEST_P(C3dNoFrame, IsAnEmptyRangeAndAWarning)
{
    const EmptyRangeCase& row = GetParam();
    Session s;
    s.AddMarker("A", 1, 2, 3);
    OzmTime start;
    start.SetSecondDouble(row.startSeconds);
    const std::string path = s.folder / "none.c3d";
    ASSERT_TRUE(s.Export(path, 0, 10.0, [&] { s.settings->SetTimeProp(Out("MotionStart").c_str(), start); }))
        << s.status;
    // The export returns true and still leaves a text in the status, so the result alone does not
    // tell a caller that the file is empty.
    EXPECT_EQ(s.status.rfind("No frame was written", 0), 0u) << s.status;
    const std::string bytes = ReadBytes(path);
    // Header and at least one parameter block. It is an ASSERT so that the reads at fixed
    // positions below stay within the string.
    ASSERT_GE(bytes.size(), 1024u);
    EXPECT_EQ(LeWord(bytes, 6), row.first);
    EXPECT_EQ(LeWord(bytes, 8), row.last);
    // The header and the parameters, no frame data after them.
    EXPECT_EQ(bytes.size(), size_t(LeWord(bytes, 16) - 1) * 512);
}

INSTANTIATE_TEST_SUITE_P(Cases, C3dNoFrame, ::testing::ValuesIn(kEmptyRangeCases), RowId<EmptyRangeCase>);

// Sampling goes through the evaluator: the scene keeps its pivots, curves
// and selection.
TEST(C3dExport, LeavesTheScenesPivotsAlone)
{
    Session s;
    OzmNode* node = s.AddMarker("A", 1, 2, 3);
    // A pivot away from the origin, with a rotation of 90 degrees, so that a pivot reset or baked
    // by the export would show in the checks below.
    const OzmVector4 pivot(5, 6, 7, 1);
    node->SetRotationPivot(OzmNode::eSourcePivot, pivot);
    OzmDouble3 rotation(0, 90, 0);
    node->LclRotation.Set(&rotation, eOzmDouble3);
    // Taken before the export, so the file is compared with the untouched scene and not with one
    // the exporter may have changed.
    const OzmVector4 global = node->EvaluateGlobalTransform(OzmTime()).GetT();
    ASSERT_TRUE(s.Export(s.folder / "p.c3d", 1, 30.0)) << s.status;
    EXPECT_EQ(node->GetRotationPivot(OzmNode::eSourcePivot), pivot);
    EXPECT_EQ(node->LclRotation.Get()[1], 90.0);
    EXPECT_TRUE(node->GetSelected());
    Session back;
    ASSERT_TRUE(back.Import("p.c3d", ReadBytes(s.folder / "p.c3d"))) << back.status;
    for (int axis = 0; axis < 3; ++axis) EXPECT_NEAR(back.Key("A", 0)[size_t(axis)], global[axis], 1e-4);
}

// ---- Hostile C3D files ----------------------------------------------------------------------------

TEST(C3dBadInput, HugeCountsInATinyFileAreRefused)
{
    C3dSpec spec = TwoPoints();
    std::string bytes = BuildC3d(spec);
    // 65535 points over 65535 frames.
    bytes[2] = char(0xFF);
    // Bytes 2 and 3 hold the point count, bytes 8 and 9 the last frame. At 16 bytes a point the
    // header now promises about 69 thousand million bytes, more than 32 bits can count, so the
    // size test must not wrap around and accept the file.
    bytes[3] = char(0xFF);
    bytes[8] = char(0xFF);
    bytes[9] = char(0xFF);
    Session s;
    EXPECT_FALSE(s.Import("huge.c3d", bytes));
    EXPECT_EQ(s.status.rfind(kCorrupted, 0), 0u) << s.status;
}

TEST(C3dBadInput, FilesCutAnywhereAreRefused)
{
    C3dSpec spec = TwoPoints();
    // Forty frames of 32 bytes make 1280 bytes, so the data spans several blocks and cuts fall
    // into it as well as into the header and the parameters.
    spec.frames.resize(40, spec.frames[0]);
    spec.lastFrame = 40;
    // The long description pushes the parameters past one block, so that cuts also fall inside a
    // single record.
    spec.parameters.push_back(Chars(1, "DESCRIPTIONS", {std::string(300, 'd'), "x"}));
    const std::string whole = BuildC3d(spec);
    ASSERT_GT(whole.size(), 1536u);
    std::vector<size_t> cuts;
    // For each block the cuts lie at its start, one and three bytes in, in the middle and one byte
    // before its end. The first is 0, an empty file.
    for (size_t at = 0; at < whole.size(); at += 512) cuts.insert(cuts.end(), {at, at + 1, at + 3, at + 300, at + 511});
    for (size_t cut : cuts)
    {
        // The offsets added in the last block can lie past the end; substr would then return the
        // whole, valid file and the import would rightly succeed.
        if (cut >= whole.size()) continue;
        Session s;
        EXPECT_FALSE(s.Import("cut.c3d", whole.substr(0, cut))) << cut;
        EXPECT_EQ(s.status.rfind(kCorrupted, 0), 0u) << cut << ": " << s.status;
    }
}

// ---- The block layer ---------------------------------------------------------------------------------

TEST(C3dBlocks, ValuesStraddlingABlockAreReadWhole)
{
    TempFolder folder;
    const std::string path = folder / "straddle.bin";
    // Leaves two bytes in the first block of 512, so the float takes bytes 510 to 513 and has to
    // be put together from two blocks.
    std::string bytes(510, '\0');
    const float value = 1234.5f;
    bytes.append(reinterpret_cast<const char*>(&value), 4);
    // One byte at 514 makes the word after it start at the odd position 515. The word's low byte,
    // 0x34, comes first.
    bytes += "\x01";
    bytes += "\x34\x12";
    // The length is no multiple of 512, so the last block is a partial one of 76 bytes.
    bytes.resize(1100, '\0');
    WriteBytes(path, bytes);
    OzmC3dBlockFile file;
    ASSERT_TRUE(file.OpenStream(path.c_str(), "rb"));
    ASSERT_TRUE(file.SeekBlock(0));
    ASSERT_TRUE(file.SkipBytes(510));
    float read = 0.0f;
    ASSERT_TRUE(file.ReadFloat(read));
    EXPECT_EQ(read, value);
    uint8_t byte = 0;
    uint16_t word = 0;
    ASSERT_TRUE(file.ReadByte(byte));
    ASSERT_TRUE(file.ReadWord(word));
    EXPECT_EQ(word, 0x1234);
    // Past the end: false, and it stays so.
    EXPECT_TRUE(file.SkipBytes(1100 - 517));
    EXPECT_FALSE(file.ReadByte(byte));
    EXPECT_TRUE(file.AtEnd());
}

// The four bytes before and after a conversion between two processor numbers, in the order they
// have in a file.
struct FloatCase
{
    const char* id;
    int from;
    int to;
    std::array<uint8_t, 4> in;
    std::array<uint8_t, 4> out;
};

// 1.0f is 00 00 80 3F (Intel); DEC stores it as 80 40 00 00; MIPS as
// 3F 80 00 00.
const FloatCase kFloats[] = {
    {"DecToIntel", 2, 1, {0x80, 0x40, 0x00, 0x00}, {0x00, 0x00, 0x80, 0x3F}},
    {"MipsToIntel", 3, 1, {0x3F, 0x80, 0x00, 0x00}, {0x00, 0x00, 0x80, 0x3F}},
    {"IntelToDec", 1, 2, {0x00, 0x00, 0x80, 0x3F}, {0x80, 0x40, 0x00, 0x00}},
    {"MipsToDec", 3, 2, {0x3F, 0x80, 0x00, 0x00}, {0x80, 0x40, 0x00, 0x00}},
    {"IntelToMips", 1, 3, {0x00, 0x00, 0x80, 0x3F}, {0x3F, 0x80, 0x00, 0x00}},
    {"DecToMips", 2, 3, {0x80, 0x40, 0x00, 0x00}, {0x3F, 0x80, 0x00, 0x00}},
    {"ZeroStaysZero", 2, 1, {0, 0, 0, 0}, {0, 0, 0, 0}},
};

class C3dFloats : public ::testing::TestWithParam<FloatCase>
{};

TEST_P(C3dFloats, ConvertBetweenProcessors)
{
    // The conversion works in place, so it gets a copy; the row itself is const and is still
    // needed for the comparison.
    std::array<uint8_t, 4> bytes = GetParam().in;
    OzmC3dConvertFloat(GetParam().from, GetParam().to, bytes.data());
    EXPECT_EQ(bytes, GetParam().out);
}

INSTANTIATE_TEST_SUITE_P(Cases, C3dFloats, ::testing::ValuesIn(kFloats), RowId<FloatCase>);
}  // namespace
