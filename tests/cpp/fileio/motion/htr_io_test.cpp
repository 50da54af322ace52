// Importing and exporting HTR skeleton motions: units, rotation orders,
// frame counts, end nodes and the rest pose on import; segments, units,
// the rate, rest-pose restore and round trips of world positions on
// export; files that are broken or lie about their size.

#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstdio>
#include <functional>
#include <string>
#include <vector>

#include "animation/anim_curve.h"
#include "animation/anim_layer.h"
#include "animation/anim_stack.h"
#include "base/amatrix.h"
#include "base/euler.h"
#include "fileio/assemble/skeleton_scene_builder.h"
#include "fileio/exporter.h"
#include "fileio/importer.h"
#include "fileio/io_plugin_registry.h"
#include "fileio/io_settings.h"
#include "fileio/motion_frame_rate.h"
#include "objects/manager.h"
#include "objects/status.h"
#include "scenegraph/node.h"
#include "scenegraph/pose.h"
#include "scenegraph/scene.h"
#include "scenegraph/skeleton.h"
#include "support/temp_folder.h"
#include "unrolled_keys_check.h"

namespace {
// Checks HTR import and export against a model of the format that uses none of the library's
// maths. HtrText prints a file and also computes, with its own 3x3 matrices, where each segment
// must be, so a change to its fields moves the text and the expectation together. Import tests
// pass such text through Session::Import and compare nodes, keys and world positions; broken
// variants must be refused. Export tests write either a small hand-built chain or a scene that was
// just imported, then compare sections of the file or read it back. Each Session has its own
// manager, scene and settings, so two scenes can be compared side by side.
constexpr const char* kFrameCountOption = "Import|AdvOptGrp|FileFormat|Motion_Base|MotionFrameCount";

// Turns the row's id into the test name shown by gtest. Ids must therefore be unique within a
// table and hold only letters, digits and underscores. It serves any row type with an id member.
template <class Row>
std::string RowId(const ::testing::TestParamInfo<Row>& row)
{
    return row.param.id;
}

// ---- An independent model of the file: 3x3 rotations, column vectors ----

struct Mat3
{
    // Starts as the identity, which Axis, Euler and World rely on when they fill in or multiply
    // onto a fresh matrix.
    double m[3][3] = {{1, 0, 0}, {0, 1, 0}, {0, 0, 1}};
};

Mat3 operator*(const Mat3& a, const Mat3& b)
{
    Mat3 r;
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j)
        {
            r.m[i][j] = 0;
            for (int k = 0; k < 3; ++k) r.m[i][j] += a.m[i][k] * b.m[k][j];
        }
    return r;
}

// Takes only 'X', 'Y' or 'Z', because the letter is turned into an index. The other two axes
// follow cyclically, which keeps the sign right for all three: for 'Z' at 90 degrees, m[1][0] is 1
// and m[0][1] is -1, so X turns onto Y.
Mat3 Axis(char axis, double degrees)
{
    const double a = degrees * M_PI / 180.0;
    const double c = std::cos(a);
    const double s = std::sin(a);
    Mat3 r;
    const int i = axis - 'X';
    const int j = (i + 1) % 3;
    const int k = (i + 2) % 3;
    r.m[j][j] = c;
    r.m[j][k] = -s;
    r.m[k][j] = s;
    r.m[k][k] = c;
    return r;
}

// The file lists the axes outermost first: "ZYX" turns about X first.
Mat3 Euler(const char* order, const double* xyzDegrees)
{
    Mat3 r;
    // The angles stay in X, Y, Z order whatever the order string says; the letter picks the angle.
    // "ZYX" gives Z * Y * X, and with column vectors the rightmost factor acts first.
    for (int n = 0; n < 3; ++n) r = r * Axis(order[n], xyzDegrees[order[n] - 'X']);
    return r;
}

// A file of segments with base positions and frame values, printed as HTR.
struct HtrSegment
{
    std::string name;
    // A name that matches no segment, such as GLOBAL, marks a root for World.
    std::string parent;
    // Three translation values, three rotation values and a seventh that is printed but plays no
    // part in World. Lengths and angles are in the file's own units.
    double base[7];
};

struct HtrText
{
    std::string order = "ZYX";
    std::string units = "mm";
    std::string rotationUnits = "Degrees";
    double scale = 1.0;
    int frames = 4;
    // A plain chain in which each parent precedes its child. Print keeps this order, and swapping
    // two entries is how one case below produces a file that must be refused.
    std::vector<HtrSegment> segments = {{"Hips", "GLOBAL", {10, 20, 30, 5, 10, 15, 40}},
                                        {"Spine", "Hips", {0, 100, 0, 0, 0, 20, 50}},
                                        {"Head", "Spine", {0, 50, 0, 10, -30, 0, 20}}};

    // Translation then rotation of segment s at frame f, in file units.
    static void Frame(int s, int f, double* v)
    {
        v[0] = (s + 1) * 0.5 * f;
        v[1] = -2.0 * f + s;
        v[2] = 1.5 * s * f;
        v[3] = 10.0 * s + 3.0 * f;
        v[4] = 5.0 * f - s;
        v[5] = 2.0 * f + 7.0 * s;
    }
    double RotationFactor() const { return rotationUnits == "Radians" ? 180.0 / M_PI : 1.0; }
    // Centimetres per file unit, divided by the scale factor. Inches at scale 2 give 2.54 / 2 =
    // 1.27, and the default millimetres give 0.1.
    double UnitFactor() const { return (units == "in" ? 2.54 : units == "cm" ? 1.0 : 0.1) / scale; }

    // Doubles go through std::to_string and so carry six decimals. The text layout matters to the
    // broken-file cases, which search for exact pieces of it such as "Spine\tHips" or "NumFrames
    // 4".
    std::string Print() const
    {
        std::string t = "# made by hand\n[Header]\nFileType htr\nDataType HTRS\nFileVersion 1\n";
        t += "NumSegments " + std::to_string(segments.size()) + "\nNumFrames " + std::to_string(frames) +
             "\nDataFrameRate 30\nEulerRotationOrder " + order + "\nCalibrationUnits " + units + "\nRotationUnits " +
             rotationUnits + "\nGlobalAxisofGravity Y\nBoneLengthAxis Y\nScaleFactor " + std::to_string(scale) +
             "\n[SegmentNames&Hierarchy]\n";
        for (const HtrSegment& s : segments) t += s.name + "\t" + s.parent + "\n";
        t += "[BasePosition]\n";
        for (const HtrSegment& s : segments)
        {
            t += s.name;
            for (double v : s.base) t += "\t" + std::to_string(v);
            t += "\n";
        }
        for (size_t s = 0; s < segments.size(); ++s)
        {
            t += "[" + segments[s].name + "]\n";
            for (int f = 0; f < frames; ++f)
            {
                double v[6];
                Frame(int(s), f, v);
                // Frames are numbered from 1 in the file, while the index f used everywhere else
                // starts at 0.
                t += std::to_string(f + 1);
                for (double x : v) t += " " + std::to_string(x);
                t += " 1.0\n";
            }
        }
        return t + "[EndOfFile]\n";
    }

    // World position of segment s at frame f as the file says.
    void World(int s, int f, double* position, Mat3* rotationOut = nullptr) const
    {
        // Climbs from s to its root by parent name and inserts each ancestor at the front, so the
        // chain is then walked from the root downwards. The climb ends when no segment bears the
        // parent's name.
        std::vector<int> chain;
        for (int i = s; i >= 0;)
        {
            chain.insert(chain.begin(), i);
            int parent = -1;
            for (int j = 0; j < int(segments.size()); ++j)
                if (segments[size_t(j)].name == segments[size_t(i)].parent) parent = j;
            i = parent;
        }
        Mat3 rotation;
        double p[3] = {0, 0, 0};
        for (int i : chain)
        {
            double v[6];
            Frame(i, f, v);
            const double* base = segments[size_t(i)].base;
            double t[3];
            double baseR[3];
            double frameR[3];
            for (int a = 0; a < 3; ++a)
            {
                // Base and frame translations are added before the unit conversion. Spine at frame
                // 0 has 100 + 1 mm in Y, which becomes 10.1 cm.
                t[a] = (base[a] + v[a]) * UnitFactor();
                baseR[a] = base[3 + a] * RotationFactor();
                frameR[a] = v[3 + a] * RotationFactor();
            }
            // The offset is turned by the rotation gathered from the ancestors, before the
            // segment's own rotation is multiplied in. Swapping this with the next step would make
            // a segment's position depend on its own turning.
            for (int r = 0; r < 3; ++r)
                for (int c = 0; c < 3; ++c) p[r] += rotation.m[r][c] * t[c];
            // The base rotation stands to the left of the frame rotation, so the frame turns
            // within the axes set by the base. Both use the same axis order.
            rotation = rotation * Euler(order.c_str(), baseR) * Euler(order.c_str(), frameR);
        }
        for (int a = 0; a < 3; ++a) position[a] = p[a];
        if (rotationOut) *rotationOut = rotation;
    }
};

// Changes the first match and returns the text untouched when there is none, so a pattern that no
// longer fits Print's layout would leave a valid file.
std::string Replace(std::string text, const std::string& from, const std::string& to)
{
    const size_t at = text.find(from);
    if (at != std::string::npos) text.replace(at, from.size(), to);
    return text;
}

// Creates no animation stack itself, so Curve has to cope with a scene that has none.
struct Session
{
    Session() : manager(OzmManager::Create()), scene(OzmScene::Create(manager, "Scene"))
    {
        settings = OzmIOSettings::Create(manager, "settings");
    }
    ~Session() { manager->Destroy(); }
    Session(const Session&) = delete;
    Session& operator=(const Session&) = delete;

    // Imports text as take.htr; between the option step and the read,
    // frameCount (when not negative) replaces the frame-count option.
    bool Import(const std::string& text, int frameCount = -1)
    {
        const std::string path = folder / "take.htr";
        WriteBytes(path, text);
        OzmImporter* importer = OzmImporter::Create(manager, "");
        bool ok = importer->Initialize(path.c_str(), -1, settings) && importer->GetImportOptions();
        // Comes after GetImportOptions on purpose, so that the override is the last value set
        // before the read. A negative count leaves the option as that step left it.
        if (ok && frameCount >= 0) settings->SetIntProp(kFrameCountOption, frameCount);
        if (ok) ok = importer->Import(scene);
        status = importer->GetStatus().GetErrorString();
        importer->Destroy();
        return ok;
    }

    // Searches the whole tree below the root. Tests also use it to show that a node is absent, in
    // which case they expect null.
    OzmNode* Node(const char* name) const { return scene->GetRootNode()->FindChild(name, true); }
    // Looks only at the first layer of the current stack. It gives null when the stack, layer or
    // node is missing, so callers that dereference the result expect the channel to be keyed.
    OzmAnimCurve* Curve(const char* node, bool rotation, const char* axis) const
    {
        OzmAnimStack* stack = scene->GetCurrentAnimationStack();
        OzmAnimLayer* layer = stack && stack->GetLayerCount() > 0 ? stack->GetLayer(0) : nullptr;
        OzmNode* n = Node(node);
        return n && layer ? (rotation ? n->LclRotation : n->LclTranslation).GetCurve(layer, axis) : nullptr;
    }
    // A channel's value at frame: the key, or the rest value when the
    // reducer left the curve empty.
    double Value(const char* node, bool rotation, int axis, int frame) const
    {
        static const char* const kAxes[3] = {"X", "Y", "Z"};
        OzmAnimCurve* curve = Curve(node, rotation, kAxes[axis]);
        // Uses the frame number as key index, which holds when a curve has one key per frame from
        // frame 0. A curve with fewer keys falls through to its first key, taken as a constant
        // value.
        if (curve && curve->KeyGetCount() > frame) return curve->KeyGetValue(frame);
        if (curve && curve->KeyGetCount() > 0) return curve->KeyGetValue(0);
        return (rotation ? Node(node)->LclRotation : Node(node)->LclTranslation).Get()[axis];
    }
    // Exports the scene as HTR to path; between the option step and the
    // write, between (when given) changes the options.
    bool Export(const std::string& path, const std::function<void(OzmIOSettings&)>& between = nullptr)
    {
        const int format = OzmIOPluginRegistry::Of(manager)->FindWriterIDByExtension("htr");
        OzmExporter* exporter = OzmExporter::Create(manager, "");
        bool ok = format >= 0 && exporter->Initialize(path.c_str(), format, settings);
        // Runs only after Initialize has succeeded and before anything is written, so options set
        // here are the last word before the export.
        if (ok && between) between(*settings);
        if (ok) ok = exporter->Export(scene);
        status = exporter->GetStatus().GetErrorString();
        exporter->Destroy();
        return ok;
    }
    // One thirtieth of a second per frame, matching the DataFrameRate 30 that Print and OneSegment
    // write. The period is worked out in whole ticks first and then multiplied.
    OzmTime FrameTime(int frame) const { return OzmTime(OzmTime::kTicksPerSecond / 30 * frame); }

    TempFolder folder;
    OzmManager* manager;
    OzmScene* scene;
    OzmIOSettings* settings;
    std::string status;
};

// The file passed in must describe the same text that was imported, including edited units or
// order. Frames may be fewer than the file holds, as when only ten of a hundred were read.
void ExpectWorldPositions(const Session& session, const HtrText& file, int frames, double tolerance)
{
    for (int s = 0; s < int(file.segments.size()); ++s)
        for (int f = 0; f < frames; ++f)
        {
            double expected[3];
            file.World(s, f, expected);
            OzmNode* node = session.Node(file.segments[size_t(s)].name.c_str());
            ASSERT_NE(node, nullptr);
            const OzmVector4 got = node->EvaluateGlobalTransform(session.FrameTime(f)).GetT();
            for (int a = 0; a < 3; ++a)
                EXPECT_NEAR(got[a], expected[a], tolerance) << file.segments[size_t(s)].name << " frame " << f;
        }
}

// The rotation keys of segment s at frame f (XYZ angles) turn as the
// file's frame rotation does.
void ExpectKeyRotation(const Session& session, const HtrText& file, int s, int f)
{
    const char* name = file.segments[size_t(s)].name.c_str();
    double v[6];
    HtrText::Frame(s, f, v);
    for (int a = 3; a < 6; ++a) v[a] *= file.RotationFactor();
    const Mat3 wanted = Euler(file.order.c_str(), v + 3);
    // Compares matrices instead of angles, because the keys hold XYZ angles while the file may use
    // another order, and different triples can describe the same turn.
    const double keys[3] = {session.Value(name, true, 0, f), session.Value(name, true, 1, f),
                            session.Value(name, true, 2, f)};
    // "ZYX" is correct for XYZ keys: Euler lists the outermost axis first, and XYZ nodes turn
    // about X first.
    const Mat3 got = Euler("ZYX", keys);
    for (int r = 0; r < 3; ++r)
        for (int c = 0; c < 3; ++c) EXPECT_NEAR(got.m[r][c], wanted.m[r][c], 1e-5) << name << " frame " << f;
}

// ---- Import edge cases -------------------------------------------------------------------------

struct ImportCase
{
    const char* id;
    // A function and not a string, so the text is built when the case runs and not while the
    // static table is set up.
    std::function<std::string()> text;
    int frameCount;  // replaces the option after the option step; -1 keeps it
    bool imports;
    // Null for rows that must fail, as there is no imported scene to look at.
    std::function<void(const Session&)> check;
};

// Gives the default file with one edit applied. Rows call it once for the text and again for the
// expectation, so both edits must stay the same.
HtrText With(std::function<void(HtrText&)> edit)
{
    HtrText text;
    edit(text);
    return text;
}

const ImportCase kImportCases[] = {
    {"InchesWithScaleFactor2",
     [] {
         return With([](HtrText& t) {
                    t.units = "in";
                    t.scale = 2.0;
                })
             .Print();
     },
     -1, true,
     [](const Session& s) {
         // Frame 1 moves Hips 0.5 inch in X: 1.27 cm at scale 2.
         EXPECT_NEAR(s.Value("Hips", false, 0, 1), 0.5 * 1.27, 1e-5);
         // By default the base translation lands in the rotation offset, apart from the keys: 10
         // inches at 1.27 cm each give 12.7.
         EXPECT_NEAR(s.Node("Hips")->GetRotationOffset(OzmNode::eSourcePivot)[0], 10 * 1.27, 1e-9);
         ExpectWorldPositions(s, With([](HtrText& t) {
                                  t.units = "in";
                                  t.scale = 2.0;
                              }),
                              4, 1e-3);
     }},
    {"XyzReadAsZyxKeysTheSameRotation", [] { return With([](HtrText& t) { t.order = "XYZ"; }).Print(); }, -1, true,
     [](const Session& s) {
         // Segment 1 at frame 2 turns by 16, 9 and 11 degrees, all nonzero, so a mistaken axis
         // order shows in the matrix.
         ExpectKeyRotation(s, With([](HtrText& t) { t.order = "XYZ"; }), 1, 2);
         ExpectWorldPositions(s, With([](HtrText& t) { t.order = "XYZ"; }), 4, 1e-3);
     }},
    {"Radians", [] { return With([](HtrText& t) { t.rotationUnits = "Radians"; }).Print(); }, -1, true,
     [](const Session& s) {
         ExpectKeyRotation(s, With([](HtrText& t) { t.rotationUnits = "Radians"; }), 0, 1);
         ExpectWorldPositions(s, With([](HtrText& t) { t.rotationUnits = "Radians"; }), 4, 1e-3);
     }},
    {"TwoGlobalRootsFail", [] { return Replace(HtrText().Print(), "Spine\tHips", "Spine\tGLOBAL"); }, -1, false,
     nullptr},
    {"ParentListedAfterChildFails",
     [] { return With([](HtrText& t) { std::swap(t.segments[1], t.segments[2]); }).Print(); }, -1, false, nullptr},
    {"TenOfHundredFrames", [] { return With([](HtrText& t) { t.frames = 100; }).Print(); }, 10, true,
     [](const Session& s) {
         EXPECT_EQ(s.Curve("Head", true, "X")->KeyGetCount(), 10);
         EXPECT_EQ(s.Curve("Hips", false, "Y")->KeyGetCount(), 10);
         ExpectWorldPositions(s, With([](HtrText& t) { t.frames = 100; }), 10, 1e-3);
     }},
    {"UnknownFrameSectionFails", [] { return Replace(HtrText().Print(), "[Spine]", "[Tail]"); }, -1, false, nullptr},
    {"EndBeforeFramesFails",
     [] {
         const std::string text = HtrText().Print();
         // The bracketed name occurs only as a frame section heading, so the cut keeps the whole
         // header, hierarchy and base positions and drops all frames.
         return text.substr(0, text.find("[Hips]")) + "[EndOfFile]\n";
     },
     -1, false, nullptr},
    {"SegmentCountDiffersFails", [] { return Replace(HtrText().Print(), "NumSegments 3", "NumSegments 4"); }, -1, false,
     nullptr},
    {"CutFrameSectionFails",
     [] {
         const std::string text = HtrText().Print();
         // "[Head]" and its line break take 7 characters, so 12 leaves "1 0.0": the text ends
         // inside the first frame line of the last segment.
         return text.substr(0, text.find("[Head]") + 12);
     },
     -1, false, nullptr},
    // A header that promises far more frames than the file can hold is
    // refused before any key is reserved.
    {"FrameCountBeyondTheFileFails", [] { return Replace(HtrText().Print(), "NumFrames 4", "NumFrames 2000000000"); },
     -1, false, nullptr},
    {"EndNodesBelowLeaves", [] { return HtrText().Print(); }, -1, true,
     [](const Session& s) {
         OzmNode* end = s.Node("Head_End");
         ASSERT_NE(end, nullptr);
         EXPECT_EQ(end->GetParent(), s.Node("Head"));
         // Spine has a child segment, so it gets no end node; only the leaf Head does.
         EXPECT_EQ(s.Node("Spine_End"), nullptr);
         const OzmDouble3 tip = end->LclTranslation.Get();
         EXPECT_DOUBLE_EQ(tip[0], 0.0);
         // The end node is expected one unit up in Y, although the seventh base value of Head is
         // 20.
         EXPECT_DOUBLE_EQ(tip[1], 1.0);
         EXPECT_DOUBLE_EQ(tip[2], 0.0);
     }},
    {"RestPoseOfTheBasePositions", [] { return HtrText().Print(); }, -1, true,
     [](const Session& s) {
         OzmPose* pose = nullptr;
         for (int i = 0; i < s.scene->GetPoseCount(); ++i)
             if (std::string(s.scene->GetPose(i)->GetName()) == "HTR:reference_RESTPOSE") pose = s.scene->GetPose(i);
         ASSERT_NE(pose, nullptr);
         EXPECT_FALSE(pose->IsBindPose());
         const int entry = pose->Find(s.Node("Spine"));
         ASSERT_GE(entry, 0);
         EXPECT_TRUE(pose->IsLocalMatrix(entry));
         OzmAMatrix m;
         // Assigns through the OzmDouble4x4 base, which fills the matrix so that translation and
         // rotation can be read from it with GetT and GetR.
         static_cast<OzmDouble4x4&>(m) = pose->GetMatrix(entry);
         // 100 mm is 10 cm. Frame 0 would add another millimetre and give 10.1, so this tells the
         // base position from the first frame.
         EXPECT_NEAR(m.GetT()[1], 10.0, 1e-9);
         EXPECT_NEAR(m.GetR()[2], 20.0, 1e-9);
     }},
    {"WorldPositionsAtEveryFrame", [] { return HtrText().Print(); }, -1, true,
     [](const Session& s) {
         ExpectWorldPositions(s, HtrText(), 4, 1e-3);
         EXPECT_EQ(s.Node("Hips")->GetParent()->GetName(), std::string("HTR:reference"));
     }},
};

class HtrImport : public ::testing::TestWithParam<ImportCase>
{};

TEST_P(HtrImport, Case)
{
    const ImportCase& row = GetParam();
    Session session;
    const bool ok = session.Import(row.text(), row.frameCount);
    ASSERT_EQ(ok, row.imports) << session.status;
    if (!ok)
    {
        // A refused file must say why in the expected words; rfind with position 0 tests the start
        // only, so details may follow.
        EXPECT_EQ(session.status.rfind("File is corrupted (or invalid)", 0), 0u) << session.status;
    }
    if (row.check) row.check(session);
}

INSTANTIATE_TEST_SUITE_P(Cases, HtrImport, ::testing::ValuesIn(kImportCases), RowId<ImportCase>);

// The base positions may go to the local values instead of the pivots;
// the motion stays the same.
TEST(HtrImportOptions, BaseInLocalValuesKeepsWorldPositions)
{
    Session session;
    const std::string path = session.folder / "take.htr";
    WriteBytes(path, HtrText().Print());
    OzmImporter* importer = OzmImporter::Create(session.manager, "");
    ASSERT_TRUE(importer->Initialize(path.c_str(), -1, session.settings));
    ASSERT_TRUE(importer->GetImportOptions());
    // These options are set after GetImportOptions and before Import, the same slot that
    // Session::Import uses for the frame count. The importer is driven by hand here because that
    // helper passes on no other option.
    session.settings->SetBoolProp("Import|AdvOptGrp|FileFormat|MotionAnalysis_HTR|MotionBaseTInOffset", false);
    session.settings->SetBoolProp("Import|AdvOptGrp|FileFormat|MotionAnalysis_HTR|MotionBaseRInPrerotation", false);
    session.settings->SetBoolProp("Import|AdvOptGrp|FileFormat|MotionAnalysis_HTR|MotionCreateReferenceNode", false);
    ASSERT_TRUE(importer->Import(session.scene)) << importer->GetStatus().GetErrorString();
    importer->Destroy();
    EXPECT_EQ(session.Node("Hips")->GetParent(), session.scene->GetRootNode());
    // The base rotation of Spine is 20 degrees about Z, so a zero pre-rotation shows that it went
    // elsewhere, and the world positions then show that it was not lost.
    EXPECT_DOUBLE_EQ(session.Node("Spine")->GetPreRotation(OzmNode::eSourcePivot)[2], 0.0);
    ExpectWorldPositions(session, HtrText(), 4, 1e-3);
}

// One segment whose frames rotate by these "x y z" triples (degrees, XYZ).
std::string OneSegment(const std::vector<std::string>& rotations)
{
    // NumFrames comes from the list's size, so header and frames agree. Base position and frame
    // translations are zero, which leaves the frame rotations as the only motion.
    std::string t = "[Header]\nFileType htr\nDataType HTRS\nFileVersion 1\nNumSegments 1\nNumFrames " +
                    std::to_string(rotations.size()) +
                    "\nDataFrameRate 30\nEulerRotationOrder XYZ\nCalibrationUnits mm\nRotationUnits Degrees\n"
                    "GlobalAxisofGravity Y\nBoneLengthAxis Y\nScaleFactor 1\n[SegmentNames&Hierarchy]\nHips\tGLOBAL\n"
                    "[BasePosition]\nHips\t0\t0\t0\t0\t0\t0\t10\n[Hips]\n";
    for (size_t k = 0; k < rotations.size(); ++k) t += std::to_string(k + 1) + " 0 0 0 " + rotations[k] + " 1\n";
    return t + "[EndOfFile]\n";
}

// Rotations are unrolled as they are read: the keys are what the unroll
// filter makes of the frames' own rotations (each frame read alone, where
// nothing is unrolled). X passes 180 degrees: the frames' own rotations
// jump a turn back there, and the keys after the jump follow on.
TEST(HtrImportRotations, KeysAreWhatTheUnrollFilterGives)
{
    std::vector<std::string> frames;
    for (int k = 0; k < 6; ++k)
    {
        char line[96];
        // X is 177.962 at k = 2 and 181.693 at k = 3, so it passes 180 between the third and
        // fourth frame, with frames on both sides of the jump.
        std::snprintf(line, sizeof(line), "%.3f %.3f %.3f", 170.5 + 3.731 * k, 0.5 + 0.613 * k, 0.25 - 0.377 * k);
        frames.push_back(line);
    }
    Session whole;
    ASSERT_TRUE(whole.Import(OneSegment(frames))) << whole.status;

    Session reference;
    OzmAnimCurve* curves[3];
    for (int axis = 0; axis < 3; ++axis) curves[axis] = OzmAnimCurve::Create(reference.scene, "");
    for (size_t k = 0; k < frames.size(); ++k)
    {
        Session alone;
        // Each frame is imported in a Session of its own, so no earlier frame can influence its
        // angles. That Session ends with the loop pass, which is why the curves belong to the
        // separate reference scene.
        ASSERT_TRUE(alone.Import(OneSegment({frames[k]}))) << alone.status;
        for (int axis = 0; axis < 3; ++axis)
        {
            curves[axis]->KeyModifyBegin();
            // The value is read at frame 0 of a one-frame file but stored at the time of frame k,
            // which lines the reference keys up with those of the whole file.
            curves[axis]->KeySetValue(curves[axis]->KeyAdd(alone.FrameTime(int(k))),
                                      float(alone.Value("Hips", true, axis, 0)));
            curves[axis]->KeyModifyEnd();
        }
    }
    OzmAnimCurve* const keyed[3] = {whole.Curve("Hips", true, "X"), whole.Curve("Hips", true, "Y"),
                                    whole.Curve("Hips", true, "Z")};
    ExpectKeysUnrolledFrom(curves, keyed, int(frames.size()));
}

// ---- Export ------------------------------------------------------------------------------------

constexpr const char* kExportFrames = "Export|AdvOptGrp|FileFormat|Motion_Base|MotionFrameCount";
constexpr const char* kExportGlobal = "Export|AdvOptGrp|FileFormat|Motion_Base|MotionFromGlobalPosition";

// Hips > Spine > Head > Head_End, Hips selected; Spine sits 1.5 units up
// in its rotation offset, Head 1.5 units along X in its translation.
struct Chain
{
    explicit Chain(Session& s, const char* headName = "Head") : builder(*s.scene)
    {
        const int hips = builder.AddJoint("Hips", -1, eEulerXYZ, OzmSkeleton::eLimbNode);
        const int spine = builder.AddJoint("Spine", hips, eEulerXYZ, OzmSkeleton::eLimbNode);
        const int head = builder.AddJoint(headName, spine, eEulerXYZ, OzmSkeleton::eLimbNode);
        // Keeps its name even when headName differs, so the chain ends in an "_End" node in either
        // case.
        builder.AddJoint("Head_End", head, eEulerXYZ, OzmSkeleton::eLimbNode);
        builder.GetNode(hips)->SetSelected(true);
        builder.GetNode(spine)->SetRotationOffset(OzmNode::eSourcePivot, OzmVector4(0, 1.5, 0, 0));
        OzmDouble3 t(1.5, 0, 0);
        builder.GetNode(head)->LclTranslation.Set(&t, eOzmDouble3);
    }
    OzmSkeletonSceneBuilder builder;
};

// The lines of text from the one that starts with first up to the next
// section, first included.
std::vector<std::string> Section(const std::string& text, const std::string& first)
{
    std::vector<std::string> lines;
    // The line break in the search makes the heading match only where a line ends right after it.
    size_t at = text.find(first + "\n");
    if (at == std::string::npos) return lines;
    while (at < text.size())
    {
        const size_t end = text.find('\n', at);
        std::string line = text.substr(at, end - at);
        // The heading itself starts with a bracket, so the test is skipped until one line has been
        // taken. The heading stays at index 0, and data rows start at index 1.
        if (!lines.empty() && !line.empty() && line[0] == '[') break;
        lines.push_back(line);
        if (end == std::string::npos) break;
        at = end + 1;
    }
    return lines;
}

TEST(HtrExport, ChainEndingInEndNodeGivesThreeSegments)
{
    Session s;
    Chain chain(s);
    const std::string path = s.folder / "out.htr";
    ASSERT_TRUE(s.Export(path, [](OzmIOSettings& o) { o.SetIntProp(kExportFrames, 2); })) << s.status;
    const std::string text = ReadBytes(path);
    EXPECT_NE(text.find("NumSegments 3\n"), std::string::npos);
    EXPECT_NE(text.find("NumFrames 2\n"), std::string::npos);
    EXPECT_EQ(Section(text, "[SegmentNames&Hierarchy]"),
              (std::vector<std::string>{"[SegmentNames&Hierarchy]", "Hips\tGLOBAL", "Spine\tHips", "Head\tSpine"}));
    // Three lines each: the heading and the two frames asked for.
    for (const char* section : {"[Hips]", "[Spine]", "[Head]"}) EXPECT_EQ(Section(text, section).size(), 3u);
    EXPECT_EQ(text.find("Head_End"), std::string::npos);
    // Scene centimetres become millimetres: in the base position for the
    // offset, in the frames for the translation.
    EXPECT_EQ(Section(text, "[BasePosition]")[2], "Spine\t0\t15\t0\t0\t0\t0\t1");
    // Head's 1.5 cm translation is written as 15 mm in frame 1, the first row after the heading.
    EXPECT_EQ(Section(text, "[Head]")[1], "1\t15\t0\t0\t0\t0\t0\t1.0");
    EXPECT_EQ(text.substr(text.size() - 12), "[EndOfFile]\n");
}

TEST(HtrExport, NameWithBlankFailsBeforeAnythingIsWritten)
{
    Session s;
    Chain chain(s, "Left Arm");
    const std::string path = s.folder / "out.htr";
    EXPECT_FALSE(s.Export(path));
    EXPECT_NE(s.status.find("Left Arm"), std::string::npos) << s.status;
    // Nothing may have reached the path, so the name has to be refused before even the header is
    // written.
    EXPECT_EQ(ReadBytes(path), "");
}

struct RateCase
{
    const char* id;
    double rate;
    // Includes the line break, so "DataFrameRate 30" cannot match a longer number such as 300 or
    // 30.5.
    const char* line;
};

const RateCase kRateCases[] = {
    {"Rate30", 30.0, "DataFrameRate 30\n"},
    {"Rate29_97RoundsTo30", 29.97, "DataFrameRate 30\n"},
    {"Rate59_94RoundsTo60", 59.94, "DataFrameRate 60\n"},
    {"Rate24", 24.0, "DataFrameRate 24\n"},
};

class HtrExportRate : public ::testing::TestWithParam<RateCase>
{};

TEST_P(HtrExportRate, IsTheNearestInteger)
{
    Session s;
    Chain chain(s);
    const std::string path = s.folder / "out.htr";
    ASSERT_TRUE(s.Export(path, [](OzmIOSettings& o) {
        // Sets the custom rate after Initialize, through the callback, so the exporter sees it as
        // the last change before writing.
        o.mExportMotion.SetFrameRate(OzmTime::eCustom, GetParam().rate);
    })) << s.status;
    EXPECT_NE(ReadBytes(path).find(GetParam().line), std::string::npos);
}

INSTANTIATE_TEST_SUITE_P(Cases, HtrExportRate, ::testing::ValuesIn(kRateCases), RowId<RateCase>);

// An imported file exported from its root segment with global positions:
// the rest pose gives the base positions back even when the scene's pivots
// were changed meanwhile, the caller's scene is left as it was, and the
// file read again puts every joint where the first import did.
TEST(HtrExport, RoundTripRestoresBasePositionsAndWorldPositions)
{
    Session first;
    const HtrText file;
    ASSERT_TRUE(first.Import(file.Print())) << first.status;
    OzmNode* hips = first.Node("Hips");
    OzmNode* spine = first.Node("Spine");
    hips->SetSelected(true);
    // Pivots moved after the import; the rest pose still knows the file's.
    spine->SetRotationOffset(OzmNode::eSourcePivot, OzmVector4(0, 0, 0, 0));
    // Hips had a pre-rotation of 5, 10 and 15 degrees from the file, and Spine an offset of 10 cm.
    // With both cleared, the right base rows can only come from the rest pose.
    hips->SetPreRotation(OzmNode::eSourcePivot, OzmVector4(0, 0, 0, 0));
    const int keys = first.Curve("Hips", true, "Y")->KeyGetCount();

    const std::string path = first.folder / "again.htr";
    ASSERT_TRUE(first.Export(path, [&](OzmIOSettings& o) {
        o.SetIntProp(kExportFrames, file.frames);
        // With the pivots cleared, base rows and scene no longer agree. The frames have to carry
        // the difference if the written file is to put the joints where this scene has them.
        o.SetBoolProp(kExportGlobal, true);
        o.mExportMotion.SetFrameRate(OzmTime::eCustom, 30.0);
    })) << first.status;
    const std::string text = ReadBytes(path);
    const std::vector<std::string> base = Section(text, "[BasePosition]");
    ASSERT_EQ(base.size(), 4u) << text;
    // The first six values match the original file, while the seventh is written as 1 where the
    // original had 40.
    EXPECT_EQ(base[1], "Hips\t10\t20\t30\t5\t10\t15\t1");
    EXPECT_EQ(base[2], "Spine\t0\t100\t0\t0\t0\t20\t1");

    // The caller's scene is as it was.
    EXPECT_EQ(hips->GetPreRotation(OzmNode::eSourcePivot)[0], 0.0);
    EXPECT_EQ(spine->GetRotationOffset(OzmNode::eSourcePivot)[1], 0.0);
    EXPECT_EQ(first.Curve("Hips", true, "Y")->KeyGetCount(), keys);
    // Checks that the end node, which gets no segment in the file, is still attached to its parent
    // afterwards.
    EXPECT_EQ(first.Node("Head_End")->GetParent(), first.Node("Head"));

    Session second;
    ASSERT_TRUE(second.Import(text)) << second.status;
    for (const HtrSegment& segment : file.segments)
        for (int f = 0; f < file.frames; ++f)
        {
            // The first scene still has its cleared pivots here, so the file read back is held to
            // the positions of the scene as it was exported, to within 0.001.
            const OzmVector4 a = first.Node(segment.name.c_str())->EvaluateGlobalTransform(first.FrameTime(f)).GetT();
            const OzmVector4 b = second.Node(segment.name.c_str())->EvaluateGlobalTransform(second.FrameTime(f)).GetT();
            for (int axis = 0; axis < 3; ++axis) EXPECT_NEAR(a[axis], b[axis], 1e-3) << segment.name << " " << f;
        }
}

}  // namespace
