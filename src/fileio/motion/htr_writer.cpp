/*
 * Writes a selected skeleton as HTR text: header, hierarchy, base positions, then one section of
 * frames per segment. WriteFrom first collects the segments into a list, and the later parts of
 * the file are printed from that list, so names and order agree between them. Each segment carries
 * the base position that is printed once and then taken out of every frame, the reverse of what
 * the reader does when it puts the two together. Values are held in scene units and scaled only as
 * they are printed. A failed print stops further output and ends in ReportWriteFailure.
 */
#include "fileio/motion/htr_writer.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <string>
#include <utility>
#include <vector>

#include "base/amatrix.h"
#include "base/euler.h"
#include "base/matrix.h"
#include "base/number_text.h"
#include "fileio/io_settings.h"
#include "fileio/motion/motion_export_status.h"
#include "fileio/motion_frame_rate.h"
#include "fileio/text_names.h"
#include "objects/status.h"
#include "scenegraph/node.h"
#include "scenegraph/node_limits_editor.h"
#include "scenegraph/pose.h"
#include "scenegraph/scene.h"

namespace {
constexpr const char* kGlobalOption = "Export|AdvOptGrp|FileFormat|Motion_Base|MotionFromGlobalPosition";
constexpr const char* kCountOption = "Export|AdvOptGrp|FileFormat|Motion_Base|MotionFrameCount";
constexpr const char* kStartOption = "Export|AdvOptGrp|FileFormat|Motion_Base|MotionStart";
// Scene centimetres to file millimetres.
constexpr double kToFile = 10.0;
// A segment's name is a token; a line that starts with '#' is a comment and
// one that starts with '[' a section, whose name ends at ']'.
constexpr OzmTextNameRules kHtrNames{" ]", "#["};

// One written segment: its node, its name and its parent segment's as
// written, and the base position the frames are written against.
struct Segment
{
    OzmNode* mNode;
    std::string mName;
    std::string mParentName;
    // In scene centimetres, as are the evaluated transforms it is subtracted from; kToFile is
    // applied on printing.
    OzmVector4 mOffset;
    OzmVector4 mPreRotation;
    // Inverse of the rotation given by mPreRotation, computed once per segment because every frame
    // needs it.
    OzmAMatrix mPreInverse;
};

// "%.10g" in every locale, then the separator; no "-0".
void Append(std::string& line, double value, char separator)
{
    char text[kOzmNumberRoom];
    // Negative zero compares equal to 0.0, so the test swaps it for a positive zero before
    // formatting.
    const int length = OzmNumberFormatGeneral(text, value == 0.0 ? 0.0 : value, 10);
    line.append(text, size_t(length));
    line += separator;
}

// The scene's rest pose of pose parent, or null.
OzmPose* FindRestPose(OzmScene& scene, OzmNode* poseParent)
{
    if (!poseParent) return nullptr;
    const std::string name = std::string(poseParent->GetName()) + "_RESTPOSE";
    for (int i = 0; i < scene.GetPoseCount(); ++i)
    {
        OzmPose* pose = scene.GetPose(i);
        // The first pose with the name decides: if it is a bind pose the result is null and the
        // search does not go on.
        if (pose && name == pose->GetName()) return pose->IsBindPose() ? nullptr : pose;
    }
    return nullptr;
}

// The pure rotation of m with its axes made unit length.
OzmAMatrix RotationOf(const OzmAMatrix& m)
{
    OzmAMatrix rotation;
    // Going through the angles leaves translation and scale behind, so scaled joints do not
    // distort the product with mPreInverse.
    rotation.SetR(m.GetR());
    return rotation;
}
}  // namespace

bool OzmWriterHtr::IsEndNode(OzmNode* node)
{
    // The suffix may stand anywhere in the name, so a leaf called "Toe_End2" counts too. A node
    // with children does not, which keeps its subtree in the file.
    return node && node->GetChildCount() == 0 && std::strstr(node->GetNameWithoutNameSpacePrefix(), "_End");
}

void OzmWriterHtr::GetWriteOptions()
{
    OzmMotionFrameRate* record = ExportRecord();
    if (!record) return;
    record->Init(1);
    if (OzmIOSettings* settings = GetIOSettings()) settings->SetBoolProp(kGlobalOption, false);
}

bool OzmWriterHtr::WriteFrom(OzmScene& from)
{
    OzmScene* scene = &from;
    OzmNode* root = FindSelectedRoot(scene);
    if (!root)
    {
        OzmFailNoMotionRoot(GetStatus(), "Can not find root node");
        return false;
    }
    OzmString spaces;
    // Names are separated from the next field by white space in the file, so a space within one
    // would split it. The export is refused before anything is printed.
    if (!CheckNodeNamesForSpaces(root, spaces))
    {
        GetStatus().SetCode(OzmStatus::eFailure, "Spaces are not allowed in HTR node names:%s", spaces.Buffer());
        return false;
    }
    OzmIOSettings* settings = GetIOSettings();
    const bool global = settings && settings->GetBoolProp(kGlobalOption, false);
    // The pose is named after a node: the root's parent when global positions are wanted,
    // otherwise the scene root. A root without a parent gives no pose.
    OzmPose* pose = FindRestPose(*scene, global ? root->GetParent() : scene->GetRootNode());

    // Segments depth first; end nodes are left out.
    std::vector<Segment> segments;
    // (node, index of its parent's segment; -1 for the root)
    std::vector<std::pair<OzmNode*, int>> stack{{root, -1}};
    while (!stack.empty())
    {
        // Copied rather than bound by reference, because pop_back and the pushes below would leave
        // a reference dangling.
        const auto [node, parent] = stack.back();
        stack.pop_back();
        if (IsEndNode(node)) continue;
        Segment segment{node,
                        OzmTextName(node->GetNameWithoutNameSpacePrefix(), kHtrNames),
                        parent < 0 ? std::string("GLOBAL") : segments[size_t(parent)].mName,
                        node->GetRotationOffset(OzmNode::eSourcePivot),
                        node->GetPreRotation(OzmNode::eSourcePivot),
                        OzmAMatrix()};
        const int entry = pose ? pose->Find(OzmNameHandler(node->GetName())) : -1;
        // A rest pose entry replaces the node's own pivot values, but only when it holds a local
        // matrix, since the frames are written relative to the parent.
        if (entry >= 0 && pose->IsLocalMatrix(entry))
        {
            OzmAMatrix rest;
            static_cast<OzmDouble4x4&>(rest) = pose->GetMatrix(entry);
            segment.mOffset = rest.GetT();
            segment.mPreRotation = rest.GetR();
        }
        OzmAMatrix pre;
        pre.SetR(segment.mPreRotation);
        segment.mPreInverse = pre.Inverse();
        segments.push_back(std::move(segment));
        const int index = int(segments.size()) - 1;
        // Pushed last to first, so the first child is popped first and siblings keep their scene
        // order.
        for (int c = node->GetChildCount() - 1; c >= 0; --c) stack.push_back({node->GetChild(c), index});
    }

    OzmMotionFrameRate* record = ExportRecord();
    const int frames = settings ? std::max(0, settings->GetIntProp(kCountOption, 0)) : 0;
    const OzmTime start = settings ? settings->GetTimeProp(kStartOption, OzmTime()) : OzmTime();
    const OzmTime period = record ? record->GetFramePeriod() : OzmTime(OzmTime::kTicksPerSecond);
    const double seconds = period.GetSecondDouble();
    // A period of 1/30 second gives 30. Without a record the period is one second and the rate 1;
    // a zero period gives 0 instead of a division by zero.
    const int rate = seconds > 0.0 ? int(std::lround(1.0 / seconds)) : 0;

    OzmMotionTextFile& file = *mFile;
    bool ok = file.Print(0,
                         "[Header]\nFileType HTR\nDataType HTRS\nFileVersion 1\nNumSegments %d\nNumFrames %d\n"
                         "DataFrameRate %d\nEulerRotationOrder ZYX\nCalibrationUnits mm\nRotationUnits Degrees\n"
                         "GlobalAxisofGravity Y\nBoneLengthAxis Y\nScaleFactor 1.0\n[SegmentNames&Hierarchy]\n",
                         int(segments.size()), frames, rate) >= 0;
    for (const Segment& segment : segments)
        ok = ok && file.Print(0, "%s\t%s\n", segment.mName.c_str(), segment.mParentName.c_str()) >= 0;
    ok = ok && file.Print(0, "%s\n", "[BasePosition]") >= 0;
    std::string line;
    for (const Segment& segment : segments)
    {
        line = segment.mName;
        line += '\t';
        for (int axis = 0; axis < 3; ++axis) Append(line, segment.mOffset[axis] * kToFile, '\t');
        for (int axis = 0; axis < 3; ++axis) Append(line, segment.mPreRotation[axis], '\t');
        // Closes the line after the name, three translations and three rotations; this eighth
        // field is the bone length.
        Append(line, OzmNodeLimitsEditor(segment.mNode).GetAxisLength(), '\n');
        ok = ok && file.WriteText(line.data(), line.size());
    }

    // Frames: what is left of each joint's transform once its base position
    // is taken away; the root from its global transform when asked.
    for (const Segment& segment : segments)
    {
        if (!ok) break;
        OzmNode* node = segment.mNode;
        ok = file.Print(0, "[%s]\n", segment.mName.c_str()) >= 0;
        OzmVector4 previous;
        for (int f = 0; f < frames && ok; ++f)
        {
            const OzmTime time = start + period * f;
            const OzmAMatrix& m =
                node == root && global ? node->EvaluateGlobalTransform(time) : node->EvaluateLocalTransform(time);
            const OzmVector4 t = m.GetT();
            OzmVector4 r;
            // The joint's rotation is the base rotation times the frame's, so the inverse on the
            // left leaves the frame's part.
            OzmMatrixToEuler(segment.mPreInverse * RotationOf(m), r, OzmEuler::eOrderXYZ);
            // The first frame has nothing to follow. Later ones are fitted to the angles written
            // just before, which is why previous is stored after this step.
            if (f > 0) OzmEulerMakeContinuous(r, r, previous);
            previous = r;
            line = std::to_string(f + 1);
            line += '\t';
            // With a joint at 12 cm and a base offset of 10 cm the file gets 20, the difference in
            // millimetres.
            for (int axis = 0; axis < 3; ++axis) Append(line, (t[axis] - segment.mOffset[axis]) * kToFile, '\t');
            for (int axis = 0; axis < 3; ++axis) Append(line, r[axis], '\t');
            line += "1.0\n";
            ok = file.WriteText(line.data(), line.size());
        }
    }
    ok = ok && file.Print(0, "%s\n", "[EndOfFile]") >= 0;
    if (!ok)
    {
        ReportWriteFailure();
        return false;
    }
    // Having no frames is not a failure: the file still holds the hierarchy and base positions,
    // and the call returns true.
    OzmWarnNoMotionFrames(GetStatus(), frames);
    return true;
}
