// The motion readers reduce flat stretches of their keys: a channel that
// drifts by less than the reducer's tolerance at the start and at the end
// of the take, and moves in between, must still read as the file says at
// every frame, and exactly so at the first and the last one.

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <functional>
#include <string>
#include <vector>

#include "animation/filter/anim_curve_filter_constant_key_reducer.h"
#include "base/ozm_time.h"
#include "fileio/importer.h"
#include "fileio/io_settings.h"
#include "objects/manager.h"
#include "objects/status.h"
#include "scenegraph/node.h"
#include "scenegraph/scene.h"
#include "support/temp_folder.h"

namespace {
// Still with small drifts (as a captured pose is), walking, then still
// again: each step of the still stretches is below the tolerance, their
// ends are not.
std::vector<double> StandWalkStand()
{
    std::vector<double> values = {9.372, 9.380, 9.388, 9.3885, 9.388, 9.3878, 9.3882, 9.388};
    for (int k = 1; k <= 16; ++k) values.push_back(9.388 + 0.5 * k);
    const double top = values.back();
    for (double step : {0.0002, 0.0, 0.008, 0.016}) values.push_back(top + step);
    return values;
}

std::string Number(double value)
{
    char text[32];
    std::snprintf(text, sizeof(text), "%.4f", value);
    return text;
}

// Hips with six channels over a Spine with three; Hips X moves.
std::string Bvh(const std::vector<double>& values)
{
    std::string text = "HIERARCHY\nROOT Hips\n{\n  OFFSET 0 0 0\n"
                       "  CHANNELS 6 Xposition Yposition Zposition Zrotation Xrotation Yrotation\n"
                       "  JOINT Spine\n  {\n    OFFSET 0 10 0\n    CHANNELS 3 Zrotation Xrotation Yrotation\n"
                       "    End Site\n    {\n      OFFSET 0 5 0\n    }\n  }\n}\nMOTION\nFrames: " +
                       std::to_string(values.size()) + "\nFrame Time: 0.0333333\n";
    for (double x : values) text += Number(x) + " 90 0 0 0 0 0 0 0\n";
    return text;
}

// One segment in centimetres; its X translation moves.
std::string Htr(const std::vector<double>& values)
{
    std::string text = "[Header]\nFileType htr\nDataType HTRS\nFileVersion 1\nNumSegments 1\nNumFrames " +
                       std::to_string(values.size()) +
                       "\nDataFrameRate 30\nEulerRotationOrder ZYX\nCalibrationUnits cm\nRotationUnits Degrees\n"
                       "GlobalAxisofGravity Y\nBoneLengthAxis Y\nScaleFactor 1\n[SegmentNames&Hierarchy]\n"
                       "Hips\tGLOBAL\n[BasePosition]\nHips\t0\t0\t0\t0\t0\t0\t10\n[Hips]\n";
    for (size_t f = 0; f < values.size(); ++f)
        text += std::to_string(f + 1) + " " + Number(values[f]) + " 0 0 0 0 0 1\n";
    return text + "[EndOfFile]\n";
}

// One bone b turning about X, in degrees; the skeleton comes first.
const char kAsf[] = ":units\nlength 2.54\nangle deg\n:root\norder TX TY TZ RX RY RZ\naxis XYZ\nposition 0 0 0\n"
                    "orientation 0 0 0\n:bonedata\nbegin\nname b\ndirection 1 0 0\nlength 1\ndof rx\nend\n"
                    ":hierarchy\nbegin\nroot b\nend\n";

std::string Amc(const std::vector<double>& values)
{
    std::string text = ":SAMPLES-PER-SECOND 30\n";
    for (size_t f = 0; f < values.size(); ++f)
        text += std::to_string(f + 1) + "\nroot 0 0 0 0 0 0\nb " + Number(values[f]) + "\n";
    return text;
}

struct ReaderCase
{
    const char* id;
    const char* file;
    std::function<std::string(const std::vector<double>&)> text;
    const char* skeleton;  // imported first when given
    const char* node;
    bool rotation;  // else translation; X either way
};

const ReaderCase kReaderCases[] = {
    {"Bvh", "take.bvh", Bvh, nullptr, "Hips", false},
    {"Htr", "take.htr", Htr, nullptr, "Hips", false},
    {"Amc", "take.amc", Amc, kAsf, "b", true},
};

class MotionKeyReduction : public ::testing::TestWithParam<ReaderCase>
{};

struct Session
{
    Session()
        : manager(OzmManager::Create()), scene(OzmScene::Create(manager, "Scene")),
          settings(OzmIOSettings::Create(manager, "settings"))
    {}
    ~Session() { manager->Destroy(); }
    Session(const Session&) = delete;
    Session& operator=(const Session&) = delete;

    bool Import(const std::string& path)
    {
        OzmImporter* importer = OzmImporter::Create(manager, "");
        // One settings object: it holds the skeleton a motion binds to.
        bool ok = importer->Initialize(path.c_str(), -1, settings);
        if (ok) ok = importer->Import(scene);
        status = importer->GetStatus().GetErrorString();
        importer->Destroy();
        return ok;
    }

    OzmManager* manager;
    OzmScene* scene;
    OzmIOSettings* settings;
    std::string status;
};

TEST_P(MotionKeyReduction, KeepsTheFirstAndLastFramesAsTheFileSays)
{
    const ReaderCase& row = GetParam();
    const std::vector<double> values = StandWalkStand();
    TempFolder folder;
    Session session;
    if (row.skeleton)
    {
        WriteBytes(folder / "skeleton.asf", row.skeleton);
        ASSERT_TRUE(session.Import(folder / "skeleton.asf")) << session.status;
    }
    WriteBytes(folder / row.file, row.text(values));
    ASSERT_TRUE(session.Import(folder / row.file)) << session.status;
    OzmNode* node = session.scene->GetRootNode()->FindChild(row.node, true);
    ASSERT_NE(node, nullptr);
    const double tolerance = OzmAnimCurveFilterConstantKeyReducer().GetValueTolerance();
    const int last = int(values.size()) - 1;
    for (int frame = 0; frame <= last; ++frame)
    {
        OzmTime time;
        time.SetFrame(frame, OzmTime::eFrames30);
        const double read =
            (row.rotation ? node->EvaluateLocalRotation(time) : node->EvaluateLocalTranslation(time))[0];
        // The ends as written (up to the keys' single precision), the
        // frames between within the reducer's tolerance.
        const double allowed = frame == 0 || frame == last ? 1e-4 : tolerance;
        EXPECT_NEAR(read, values[size_t(frame)], allowed) << "frame " << frame;
    }
}

INSTANTIATE_TEST_SUITE_P(Readers, MotionKeyReduction, ::testing::ValuesIn(kReaderCases),
                         [](const ::testing::TestParamInfo<ReaderCase>& row) { return std::string(row.param.id); });
}  // namespace
