// What the motion readers meet in a file reaches the user notification,
// naming the file and the line (or the byte of a binary file), while the
// status stays the one callers compare: a file read whole keeps its
// success, a refused one its text.

#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <utility>
#include <vector>

#include "fileio/importer.h"
#include "fileio/io_settings.h"
#include "objects/manager.h"
#include "objects/status.h"
#include "objects/user_notification.h"
#include "scenegraph/scene.h"
#include "support/temp_folder.h"

namespace {
// Imports small hand-built ASF, AMC, HTR and BVH texts and checks whether each import succeeds,
// what status text the importer leaves and which detail reaches the manager's file notification.
// The builder functions assemble the texts, and the case table pairs them with the expected
// results. The test writes each text to a temporary folder, imports a skeleton first when the row
// has one, and then compares. The expected line numbers are counted from the builders' output, so
// a line added to or removed from a builder shifts the numbers in the table.
constexpr const char* kCorrupted = "File is corrupted (or invalid)";

// GoogleTest appends this to the test name, so ids must be unique within a table and hold only
// letters, digits and underscores.
template <class Row>
std::string RowId(const ::testing::TestParamInfo<Row>& row)
{
    return row.param.id;
}

// "@" stands for the file's path.
std::string WithPath(const std::string& text, const std::string& path)
{
    std::string out;
    for (char c : text)
        if (c == '@')
            out += path;
        else
            out += c;
    return out;
}

std::string Asf(const std::string& units, const char* order, const std::string& bones, const char* hierarchy)
{
    return ":units\nlength 2.54\nangle deg\n" + units + ":root\norder " + order +
           "\naxis XYZ\nposition 0 0 0\norientation 0 0 0\n:bonedata\n" + bones + ":hierarchy\nbegin\nroot " +
           hierarchy + "\nend\n";
}

std::string Bone(const char* name)
{
    return std::string("begin\nname ") + name + "\ndirection 1 0 0\nlength 1\ndof rx ry rz\nend\n";
}

// Must stay above kCases, whose rows copy it: objects in one source file are initialized in the
// order they are defined.
const std::string kSkeleton = Asf("", "TX TY TZ RX RY RZ", Bone("b"), "b");

std::string Bvh(const char* second)
{
    return std::string("HIERARCHY\nROOT Hips\n{\n  OFFSET 0 0 0\n  CHANNELS 3 Zrotation Xrotation Yrotation\n") +
           "  JOINT Chest\n  {\n    OFFSET 0 1 0\n    CHANNELS 3 Zrotation Xrotation Yrotation\n" +
           "    End Site\n    {\n      OFFSET 0 1 0\n    }\n  }\n  JOINT " + second +
           "\n  {\n    OFFSET 1 0 0\n    CHANNELS 3 Zrotation Xrotation Yrotation\n" +
           "    End Site\n    {\n      OFFSET 1 0 0\n    }\n  }\n}\nMOTION\nFrames: 1\nFrame Time: 0.04\n" +
           "0 0 0 0 0 0 0 0 0\n";
}

// Segments as name and parent; the hierarchy starts on line 15.
std::string Htr(const char* version,
                const std::vector<std::pair<std::string, std::string>>& segments = {{"Hips", "GLOBAL"}})
{
    // All three parts are filled in one pass, so the hierarchy, base positions and frame sections
    // list the segments in the same order.
    std::string hierarchy;
    std::string base;
    std::string frames;
    for (const auto& [name, parent] : segments)
    {
        hierarchy += name + "\t" + parent + "\n";
        base += name + "\t0\t0\t0\t0\t0\t0\t10\n";
        frames += "[" + name + "]\n1 0 0 0 0 0 0 1\n";
    }
    return std::string("[Header]\nFileType htr\nDataType HTRS\nFileVersion ") + version + "\nNumSegments " +
           std::to_string(segments.size()) +
           "\nNumFrames 1\nDataFrameRate 30\nEulerRotationOrder XYZ\nCalibrationUnits mm\n" +
           "RotationUnits Degrees\nGlobalAxisofGravity Y\nBoneLengthAxis Y\nScaleFactor 1\n" +
           "[SegmentNames&Hierarchy]\n" + hierarchy + "[BasePosition]\n" + base + frames + "[EndOfFile]\n";
}

struct MessageCase
{
    const char* id;
    const char* name;
    std::string text;
    // Imported first with the same settings (the skeleton of a motion).
    std::string skeleton;
    bool imports;
    std::string status;
    std::string notice;
};

const MessageCase kCases[] = {
    {"AsfWarningKeepsTheSuccess", "w.asf", Asf("weight 3\n", "TX TY TZ RX RY RZ", Bone("b"), "b"), "", true, "",
     "Unknown unit token: @:4"},
    {"AsfErrorKeepsTheRefusal", "e.asf", Asf("", "TX TY TZ RX RY RZ", Bone("b"), "b\nz b"), "", false,
     std::string(kCorrupted) + ": @:19", "Unknown parent bone name (z): @:19"},
    {"AsfDuplicateBones", "d.asf", Asf("", "TX TY TZ RX RY RZ", Bone("b") + Bone("b"), "b"), "", false,
     std::string(kCorrupted) + ": @:25", "Duplicate names found: @\n    b\n    b_End"},
    {"AmcUnknownKeyword", "walk.amc", ":FULLY-SPECIFIED\n:BOGUS x\n:DEGREES\n1\nroot 0 0 0 0 0 0\nb 1 2 3\n", kSkeleton,
     true, "", "Ignoring unknown keyword (:BOGUS x): @:2"},
    {"AmcUnknownBone", "bad.amc", ":DEGREES\n1\nroot 0 0 0 0 0 0\nc 1 2 3\n", kSkeleton, false,
     std::string(kCorrupted) + ": @:4", "Unknown bone name (c): @:4"},
    {"HtrWarningKeepsTheSuccess", "w.htr", Htr("one"), "", true, "", "Can't read version: @:4"},
    {"HtrErrorKeepsTheRefusal", "e.htr", Htr("1\nFileType xyz"), "", false, std::string(kCorrupted) + ": @:5",
     "Unknown file type: @:5"},
    // Roots are named at the second one's line; the status keeps its
    // place, the first frame section.
    {"HtrTwoRoots", "r.htr", Htr("1", {{"Hips", "GLOBAL"}, {"Spine", "Hips"}, {"Tail", "GLOBAL"}}), "", false,
     std::string(kCorrupted) + ": @:22", "More than one root segment (Hips, Tail): @:17"},
    {"HtrManyRootsNamedInPart", "m.htr",
     Htr("1", {{"a", "GLOBAL"}, {"b", "GLOBAL"}, {"c", "GLOBAL"}, {"d", "GLOBAL"}, {"e", "GLOBAL"}, {"f", "GLOBAL"}}),
     "", false, std::string(kCorrupted) + ": @:28", "More than one root segment (a, b, c, d and 2 more): @:16"},
    {"BvhDuplicateJoints", "d.bvh", Bvh("Chest"), "", false, std::string(kCorrupted) + ": @:27",
     "Duplicate names found: @\n    Chest\n    Chest_End"},
};

// GoogleTest finds this by argument type when it prints a parameter; without it the struct would
// be shown as raw bytes.
void PrintTo(const MessageCase& c, std::ostream* out)
{
    *out << c.id;
}

class MotionReaderMessages : public ::testing::TestWithParam<MessageCase>
{};

TEST_P(MotionReaderMessages, ReachTheNotificationWithTheFileAndLine)
{
    const MessageCase& c = GetParam();
    TempFolder folder;
    OzmManager* manager = OzmManager::Create();
    OzmScene* scene = OzmScene::Create(manager, "Scene");
    OzmIOSettings* settings = OzmIOSettings::Create(manager, "settings");
    if (!manager->GetUserNotification()) OzmUserNotification::Create(manager, "", "");
    // The status is copied before the importer is destroyed, and Import is skipped when Initialize
    // fails, so the text then tells why the file could not be opened for import.
    auto import = [&](const std::string& name, const std::string& text, std::string& status) {
        const std::string path = folder / name;
        WriteBytes(path, text);
        OzmImporter* importer = OzmImporter::Create(manager, "");
        const bool ok = importer->Initialize(path.c_str(), -1, settings) && importer->Import(scene);
        status = importer->GetStatus().GetErrorString();
        importer->Destroy();
        return ok;
    };
    std::string status;
    if (!c.skeleton.empty())
    {
        // A fatal assertion would return here and skip the manager's Destroy at the end of the
        // test.
        EXPECT_TRUE(import("skel.asf", c.skeleton, status)) << status;
    }
    const std::string path = folder / c.name;
    EXPECT_EQ(import(c.name, c.text, status), c.imports) << status;
    EXPECT_EQ(status, WithPath(c.status, path));

    std::vector<std::string> details;
    OzmAccumulatorEntry* entry = manager->GetUserNotification()->GetEntry(OzmUserNotification::eFileIONotify);
    for (int i = 0; entry && i < entry->GetDetailCount(); ++i) details.push_back(entry->GetDetail(i).Buffer());
    const std::string notice = WithPath(c.notice, path);
    bool told = false;
    // The whole detail must match, path and line included, but other details may stand beside it.
    for (const std::string& detail : details) told = told || detail == notice;
    EXPECT_TRUE(told) << "no \"" << notice << "\" among " << details.size() << " details"
                      << (details.empty() ? "" : ", the first \"" + details.front() + "\"");
    manager->Destroy();
}

INSTANTIATE_TEST_SUITE_P(Cases, MotionReaderMessages, ::testing::ValuesIn(kCases), RowId<MessageCase>);
}  // namespace
