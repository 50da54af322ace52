/*
 * Turns the parsed text of an HTR file into a skeleton, its animation curves and a rest pose.
 * GetReadOptions scans the header and fills the import options; ReadInto takes its settings from
 * those options, so it runs that step first when it has not been done since FileOpen. The nodes
 * are built from the hierarchy and base positions, and the frame sections are then read from the
 * same file cursor, so the order of the reads matters. A segment's index in the parsed list is
 * also its node index in the builder and its slot in the curve array.
 */
#include "fileio/motion/htr_reader.h"

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "animation/anim_layer.h"
#include "animation/anim_stack.h"
#include "animation/filter/anim_curve_filter_unroll.h"
#include "animation/legacy/vf_curve_node.h"
#include "base/amatrix.h"
#include "base/euler.h"
#include "base/matrix.h"
#include "base/path_utils.h"
#include "fileio/assemble/skeleton_scene_builder.h"
#include "fileio/io_settings.h"
#include "fileio/motion_frame_rate.h"
#include "fileio/read/read_report.h"
#include "objects/manager.h"
#include "objects/status.h"
#include "scenegraph/node.h"
#include "scenegraph/node_limits_editor.h"
#include "scenegraph/pose.h"
#include "scenegraph/scene.h"
#include "scenegraph/skeleton.h"

namespace {
constexpr const char* kCorrupted = "File is corrupted (or invalid)";
constexpr const char* kFrameCountOption = "Import|AdvOptGrp|FileFormat|Motion_Base|MotionFrameCount";
constexpr const char* kStartOption = "Import|AdvOptGrp|FileFormat|Motion_Base|MotionStart";
constexpr const char* kReferenceOption = "Import|AdvOptGrp|FileFormat|MotionAnalysis_HTR|MotionCreateReferenceNode";
constexpr const char* kBaseTOption = "Import|AdvOptGrp|FileFormat|MotionAnalysis_HTR|MotionBaseTInOffset";
constexpr const char* kBaseROption = "Import|AdvOptGrp|FileFormat|MotionAnalysis_HTR|MotionBaseRInPrerotation";

// Stores the first three components; the fourth one of the vector is dropped.
void SetDouble3(OzmPropertyDouble3& property, const OzmVector4& v)
{
    OzmDouble3 value(v[0], v[1], v[2]);
    property.Set(&value, eOzmDouble3);
}

// Gives the matrix as angles in XYZ order, the order the joints are created with, whatever order
// the file lists its rotations in.
OzmVector4 EulerXYZ(const OzmAMatrix& m)
{
    OzmVector4 angles;
    OzmMatrixToEuler(m, angles, OzmEuler::eOrderXYZ);
    return angles;
}

// The node of a leaf's tip: one axis length along the bone, fixed there.
void SetEndNode(OzmNode& end, int boneAxis)
{
    OzmNodeLimitsEditor editor(&end);
    OzmVector4 tip;
    // With bone axis 1 and an axis length of 5 the tip is (0, 5, 0). The length has to be read
    // here, before SetAxisLength sets it to zero below.
    tip[boneAxis] = editor.GetAxisLength();
    SetDouble3(end.LclTranslation, tip);
    editor.SetAuto(OzmNodeLimitsEditor::eTranslation, false);
    editor.SetAuto(OzmNodeLimitsEditor::eRotation, false);
    editor.SetEnable(OzmNodeLimitsEditor::eTranslation, true);
    // The same vector as the local translation, so the limit's default and the node's position
    // agree.
    editor.SetDefault(OzmNodeLimitsEditor::eTranslation, tip);
    editor.SetAxisLength(0.0);
}

// True when exactly one segment is a root; otherwise the report is told
// which are (at the second one's line), or that none is (at line).
bool OneRoot(const std::vector<OzmHtrSegment>& segments, int line, OzmReadReport& report)
{
    // A hostile file may hold a great many roots: a few are named.
    constexpr int kNamed = 4;
    // Six roots A to F give "A, B, C, D and 2 more": the count goes on after the names stop, so
    // the remainder is right.
    std::string names;
    int roots = 0;
    int second = 0;
    for (const OzmHtrSegment& segment : segments)
    {
        if (segment.mParent >= 0) continue;
        // The second root is the first line that breaks the one-root rule, so its line is kept for
        // the report.
        if (++roots == 2) second = segment.mLine;
        if (roots <= kNamed) names += (roots > 1 ? ", " : "") + segment.mName;
    }
    if (roots == 1) return true;
    if (roots == 0)
    {
        report.NoticeAtLine(line, "No root segment in the hierarchy");
        return false;
    }
    if (roots > kNamed) names += " and " + std::to_string(roots - kNamed) + " more";
    report.NoticeAtLine(second, ("More than one root segment (" + names + ")").c_str());
    return false;
}
}  // namespace

bool OzmReaderHtr::FileOpen(const char* fileName)
{
    // Options belong to one file. Without this reset, ReadInto would go on with the frame count
    // and rate of the file opened before.
    mOptionsRead = false;
    return OzmMotionTextReader::FileOpen(fileName);
}

bool OzmReaderHtr::GetReadOptions(bool)
{
    if (!mFile)
    {
        GetStatus().SetCode(OzmStatus::eFailure, "File not opened");
        return false;
    }
    OzmReadReport report(GetStatus(), mFileName.Buffer(), GetManager().GetUserNotification());
    OzmMotionNoticeScope notices(*mFile, report);
    OzmMotionFrameRate* record = ImportRecord();
    OzmIOSettings* settings = GetIOSettings();
    if (!record || !settings) return false;
    record->Init(0);
    // Both are put back to true on every run that gets this far, so a caller who wants the base
    // position in the keys must change them after this call.
    settings->SetBoolProp(kBaseTOption, true);
    settings->SetBoolProp(kBaseROption, true);
    // The cast relies on mFile being the object NewFile makes, which is an OzmHtrFile.
    OzmHtrFile& file = *static_cast<OzmHtrFile*>(mFile.get());
    const bool scanned = file.ScanHeader();
    // Set before the scan's result is tested, so the option is true after a failed scan as well.
    settings->SetBoolProp(kReferenceOption, true);
    if (!scanned)
    {
        GetStatus().SetCode(OzmStatus::eFailure, kCorrupted);
        return false;
    }
    settings->SetIntProp(kFrameCountOption, file.GetFrameCount());
    record->SetFrameRate(OzmTime::eDefaultMode, double(file.GetDataFrameRate()));
    // Set only once the header's values are in the options. From then on ReadInto skips this step
    // and keeps what the caller has changed.
    mOptionsRead = true;
    return true;
}

bool OzmReaderHtr::ReadInto(OzmScene& into)
{
    OzmScene* scene = &into;
    if (!mOptionsRead && !GetReadOptions(true)) return false;
    OzmReadReport report(GetStatus(), mFileName.Buffer(), GetManager().GetUserNotification());
    OzmMotionNoticeScope notices(*mFile, report);
    OzmMotionFrameRate* record = ImportRecord();
    OzmIOSettings* settings = GetIOSettings();
    OzmHtrFile& file = *static_cast<OzmHtrFile*>(mFile.get());
    // ParseLayout starts again from the first line, so the earlier header scan does not disturb
    // it. It leaves the cursor on the first frame section, where the section loop below begins.
    if (!record || !settings || !file.ParseLayout())
    {
        GetStatus().SetCode(OzmStatus::eFailure, kCorrupted);
        return false;
    }
    const std::vector<OzmHtrSegment>& segments = file.GetSegments();
    if (!OneRoot(segments, file.GetLineNumber(), report))
    {
        GetStatus().SetCode(OzmStatus::eFailure, kCorrupted);
        return false;
    }
    // These two decide where the base position lives. When true it goes into the rotation offset
    // or pre-rotation and the keys hold only the motion relative to it; when false it goes into
    // the local properties and is combined with every key.
    const bool baseT = settings->GetBoolProp(kBaseTOption, true);
    const bool baseR = settings->GetBoolProp(kBaseROption, true);

    const OzmString take = OzmPathUtils::GetFileName(mFileName.Buffer(), false);
    OzmNode* sceneRoot = scene->GetRootNode();
    // The node the root segment hangs from: the reference node if one is wanted and created,
    // otherwise the scene root.
    OzmNode* parent = sceneRoot;
    if (settings->GetBoolProp(kReferenceOption, true))
        if (OzmNode* reference = OzmNode::Create(scene, "HTR:reference"))
        {
            sceneRoot->AddChild(reference);
            parent = reference;
        }
    OzmAnimLayer* layer = OzmReadTakeLayer(*scene, take.Buffer());
    if (!layer)
    {
        GetStatus().SetCode(OzmStatus::eFailure, kCorrupted);
        return false;
    }
    scene->ActiveAnimStackName.Set(&take, eOzmString);

    // Segments, parents first, then an end node below every leaf.
    OzmSkeletonSceneBuilder builder(*scene);
    std::vector<bool> hasChild(segments.size(), false);
    for (size_t i = 0; i < segments.size(); ++i)
    {
        const OzmHtrSegment& segment = segments[i];
        // The builder must hand out the same numbers as the segment list, since parent indices,
        // GetNode and the curve slots all use them interchangeably. Any other result ends the
        // import.
        if (builder.AddJoint(segment.mName.c_str(), segment.mParent, eEulerXYZ, OzmSkeleton::eLimbNode) != int(i))
        {
            GetStatus().SetCode(OzmStatus::eFailure, kCorrupted);
            return false;
        }
        if (segment.mParent >= 0) hasChild[size_t(segment.mParent)] = true;
        OzmNode& node = *builder.GetNode(int(i));
        if (OzmNodeAttribute* attribute = node.GetNodeAttribute()) attribute->SetName("");
        // The root joint is under the scene root at this point, so it is taken off there before it
        // goes below the reference node.
        if (segment.mParent < 0 && parent != sceneRoot)
        {
            sceneRoot->RemoveChild(&node);
            parent->AddChild(&node);
        }
        const OzmVector4 rotation = EulerXYZ(segment.mBaseMatrix);
        if (baseT)
            node.SetRotationOffset(OzmNode::eSourcePivot, segment.mBaseTranslation);
        else
            SetDouble3(node.LclTranslation, segment.mBaseTranslation);
        if (baseR)
        {
            node.SetRotationActive(true);
            node.SetPreRotation(OzmNode::eSourcePivot, rotation);
        }
        else
            SetDouble3(node.LclRotation, rotation);
        node.SyncPropertiesFromPivotData();
    }
    for (size_t i = 0; i < segments.size(); ++i)
    {
        // Leaves are known only after the first loop has seen every parent index. Adding end nodes
        // in a separate pass also keeps them behind the segments, so the index match tested above
        // holds.
        if (hasChild[i]) continue;
        const std::string name = segments[i].mName + "_End";
        const int end = builder.AddJoint(name.c_str(), int(i), eEulerXYZ, OzmSkeleton::eLimbNode);
        if (end < 0)
        {
            GetStatus().SetCode(OzmStatus::eFailure, kCorrupted);
            return false;
        }
        OzmNode& node = *builder.GetNode(end);
        if (OzmNodeAttribute* attribute = node.GetNodeAttribute()) attribute->SetName("");
        SetEndNode(node, file.GetBoneLengthAxis());
    }
    OzmString duplicates;
    // Checked after the end nodes exist, so a segment whose own name equals a generated "_End"
    // name is found too.
    if (!ListDuplicateNodeNames(parent, duplicates))
    {
        TellDuplicates(report, duplicates);
        GetStatus().SetCode(OzmStatus::eFailure, kCorrupted);
        return false;
    }

    // Frames: one section per segment, in any order.
    const int fileFrames = file.GetFrameCount();
    // The option may shorten the read but not lengthen it. For a file of 120 frames, 500 becomes
    // 120 and is written back to the option, 40 stays 40 and a negative count becomes 0.
    int frames = std::max(0, settings->GetIntProp(kFrameCountOption, fileFrames));
    if (fileFrames < frames)
    {
        settings->SetIntProp(kFrameCountOption, fileFrames);
        frames = fileFrames;
    }
    const OzmTime start = settings->GetTimeProp(kStartOption, OzmTime());
    const OzmTime period = record->GetFramePeriod();
    // A null slot means that the segment's section has not been met yet.
    std::vector<std::unique_ptr<OzmNodeChannelCurves>> curves(segments.size());
    const unsigned channels =
        OzmNodeChannelCurves::kTranslation | OzmNodeChannelCurves::kRotation | OzmNodeChannelCurves::kScaling;
    // One section's keys, channel by channel, appended to the curves as
    // whole runs once the section is read; they grow with the lines read.
    std::vector<OzmInt64> times;
    // One run for each channel numbered below eScalingX, that is translation and rotation; the
    // scaling channels share the run of ones.
    std::vector<float> values[OzmNodeChannelCurves::eScalingX];
    std::vector<float> ones;
    // Rotations are unrolled on the values read, which is what the unroll
    // filter does to the finished curves when they are fresh and keyed at
    // increasing times.
    const bool unroll = VFCurveSettings::GetRotationFilter() == 2 && period.Get() > 0;
    std::vector<char> unrolled(segments.size(), 0);
    bool ok = true;
    for (size_t section = 0; section < segments.size() && ok; ++section)
    {
        // ParseLayout already left the cursor on the first section's line, so moving on before
        // section 0 would skip it.
        if (section > 0) ok = file.NextLine();
        const int index = ok ? file.SectionSegment() : -1;
        // A line that opens no section fails, and so does a second section for the same segment.
        // As the loop runs once per segment, finishing it means that each segment had exactly one
        // section.
        if (index < 0 || curves[size_t(index)])
        {
            ok = false;
            break;
        }
        const OzmHtrSegment& segment = segments[size_t(index)];
        curves[size_t(index)].reset(new OzmNodeChannelCurves());
        OzmNodeChannelCurves& c = *curves[size_t(index)];
        ok = c.Begin(*builder.GetNode(index), *layer, channels, 0);
        // Freshness is asked before any keys are added, because this import's own keys would
        // change the answer.
        unrolled[size_t(index)] = unroll && ok && c.IsFresh(OzmNodeChannelCurves::kRotation);
        times.clear();
        for (std::vector<float>& channel : values) channel.clear();
        for (int i = 0; i < frames && ok; ++i)
        {
            OzmVector4 translation;
            OzmVector4 rotation;
            if (!file.ReadFrame(translation, rotation))
            {
                ok = false;
                break;
            }
            // File translations are relative to the base position. With a base of 10 and a frame
            // value of 2 the key is 12 here, while with baseT the key stays 2 and the rotation
            // offset supplies the 10.
            if (!baseT)
                for (int axis = 0; axis < 3; ++axis) translation[axis] += segment.mBaseTranslation[axis];
            OzmAMatrix m;
            file.RotationMatrix(m, rotation);
            // The base rotation goes on the left, where the pre-rotation would otherwise act. The
            // writer undoes this product by multiplying with the inverse on the same side.
            if (!baseR) m = segment.mBaseMatrix * m;
            rotation = EulerXYZ(m);
            // Computed from the start each time rather than by adding to the last time, so the key
            // times depend on the frame index alone.
            times.push_back((start + period * i).Get());
            for (int axis = 0; axis < 3; ++axis)
            {
                values[OzmNodeChannelCurves::eTranslationX + axis].push_back(float(translation[axis]));
                values[OzmNodeChannelCurves::eRotationX + axis].push_back(float(rotation[axis]));
            }
        }
        // Every frame keys scaling 1.
        const int keyed = int(times.size());
        // Changes the values in place and needs the whole run, so it has to come before AddKeys.
        if (unrolled[size_t(index)])
            OzmUnrollKeyValues(values[OzmNodeChannelCurves::eRotationX].data(),
                               values[OzmNodeChannelCurves::eRotationY].data(),
                               values[OzmNodeChannelCurves::eRotationZ].data(), times.size(), eEulerXYZ);
        // Grows to the longest section so far and is then reused, as its content is the same for
        // every segment.
        if (ones.size() < times.size()) ones.resize(times.size(), 1.0f);
        for (int channel = 0; channel < OzmNodeChannelCurves::eChannelCount; ++channel)
            c.AddKeys(OzmNodeChannelCurves::EChannel(channel), keyed, times.data(),
                      channel < OzmNodeChannelCurves::eScalingX ? values[channel].data() : ones.data());
        c.End();
        // Passes over the frames the option left out. With 120 in the file and 40 wanted, 80 lines
        // are skipped, so that the next NextLine lands on a section line.
        if (ok) ok = file.SkipLines(fileFrames - frames);
    }
    for (size_t i = 0; i < curves.size(); ++i)
    {
        // Slots stay null when a bad line ended the section loop early.
        if (!curves[i]) continue;
        OzmNode& node = *builder.GetNode(int(i));
        // Rotations already unrolled as values pass false here, so that step is not repeated on
        // the curves.
        OzmFilterChannelCurves(*curves[i], OzmNodeChannelCurves::eRotationX, !unrolled[i], node.LclRotation);
        OzmFilterChannelCurves(*curves[i], OzmNodeChannelCurves::eTranslationX, false, node.LclTranslation);
    }
    if (!ok)
    {
        GetStatus().SetCode(OzmStatus::eFailure, kCorrupted);
        return false;
    }

    // The time of the last key, not one period after it: three frames end at start plus two
    // periods. With no frames the take ends where it starts.
    const OzmTime stop = frames > 0 ? start + period * (frames - 1) : start;
    OzmSetReadTake(*scene, take, start, stop);

    // The base positions as a rest pose.
    const std::string poseName = std::string(parent->GetName()) + "_RESTPOSE";
    if (OzmPose* pose = OzmPose::Create(scene, poseName.c_str()))
    {
        pose->SetIsBindPose(false);
        for (size_t i = 0; i < segments.size(); ++i)
        {
            OzmAMatrix local;
            // Local matrices with unit scale, built from the base position whatever baseT and
            // baseR say.
            local.SetTRS(segments[i].mBaseTranslation, EulerXYZ(segments[i].mBaseMatrix), OzmVector4(1, 1, 1, 0));
            pose->Add(builder.GetNode(int(i)), OzmMatrix(local), true, true);
        }
        scene->AddPose(pose);
    }
    return true;
}
