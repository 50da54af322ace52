/*
 * Imports optical marker files as marker nodes with animation curves, and exports selected nodes
 * as such files. The file format itself sits behind mFile; both classes here deal with options,
 * scene objects and keys. A read goes from FileOpen through GetReadOptions, which publishes the
 * header's start and frame count as options, to ReadInto, which takes them back from the options,
 * gathers the frames in memory and then builds nodes and curves. A write goes from FileCreate to
 * WriteFrom, which samples global positions frame by frame, and ends in FileClose. In both
 * directions the fourth component of a point is its occlusion: 1.0 for occluded, 0.0 for seen.
 */
#include "fileio/motion/optical_marker_io.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "animation/anim_curve.h"
#include "animation/anim_layer.h"
#include "animation/anim_stack.h"
#include "base/amatrix.h"
#include "base/path_utils.h"
#include "fileio/assemble/skeleton_scene_builder.h"
#include "fileio/export_anim_stack.h"
#include "fileio/io_settings.h"
#include "fileio/motion/motion_export_status.h"
#include "fileio/motion/unique_name_table.h"
#include "fileio/motion_frame_rate.h"
#include "fileio/read/read_report.h"
#include "objects/manager.h"
#include "objects/status.h"
#include "scenegraph/global_settings.h"
#include "scenegraph/marker.h"
#include "scenegraph/node.h"
#include "scenegraph/optical_reference.h"
#include "scenegraph/scene.h"

namespace {
// Also the status when a node, marker or reference cannot be created, not just for bad file
// contents.
constexpr const char* kCorrupted = "File is corrupted (or invalid)";
// Import and export options share names such as MotionStart and MotionFrameCount; the prefix keeps
// the two sets apart.
constexpr const char* kImport = "Import|AdvOptGrp|FileFormat|Motion_Base|";
constexpr const char* kExport = "Export|AdvOptGrp|FileFormat|Motion_Base|";

std::string Option(const char* prefix, const char* name)
{
    return std::string(prefix) + name;
}

// The file's notices go to report while a step reads; the file outlives it.
class NoticeScope
{
public:
    NoticeScope(OzmMarkerFile& file, OzmReadReport& report) : mFile(file) { mFile.SetNotices(&report); }
    ~NoticeScope() { mFile.SetNotices(nullptr); }
    NoticeScope(const NoticeScope&) = delete;
    NoticeScope& operator=(const NoticeScope&) = delete;

private:
    OzmMarkerFile& mFile;
};

// A curve of property in layer, open for keys. Its keys go in as runs,
// which make their own room without zero filling the blocks they fill.
OzmAnimCurve* OpenCurve(OzmProperty& property, OzmAnimLayer& layer, const char* channel)
{
    // Creates the property's curve node in the layer before a curve is asked for. A null channel
    // picks the property's curve without naming a channel, as the occlusion needs; X, Y and Z are
    // named for a translation.
    property.GetCurveNode(&layer, true);
    OzmAnimCurve* curve = channel ? property.GetCurve(&layer, channel, true) : property.GetCurve(&layer, true);
    if (!curve) return nullptr;
    // Whoever opens a curve here must call KeyModifyEnd on it once its keys are in.
    curve->KeyModifyBegin();
    return curve;
}

// A key after the curve's last one. last is the index of the key this
// read appended last (-1 before the first): once one was made the general
// way, later ones copy its attribute and share its record instead of each
// allocating one.
void AppendKey(OzmAnimCurve* curve, int& last, OzmTime time, float value,
               OzmAnimCurveDef::EInterpolationType interpolation)
{
    // A null curve is passed over and last stays as it was.
    if (!curve) return;
    const int count = curve->KeyGetCount();
    // The short way needs the curve's final key to be the one this read appended, as that key's
    // attribute is the one to copy. With last at -1, or with other keys behind it, the general way
    // is taken.
    VFCurve* engine = count > 0 && last == count - 1 ? curve->GetVFCurve() : nullptr;
    // Strictly later: a key at the same or an earlier time cannot simply go at the end, so KeyAdd
    // finds its place.
    if (engine && engine->KeyGetTime(last) < time)
    {
        OzmUInt32 flags = 0;
        OzmUInt32 words[4];
        engine->KeysGet(last, 1, nullptr, nullptr, &flags, words);
        const OzmInt64 ticks = time.Get();
        if (engine->KeysAppend(1, &ticks, &value, &flags, words))
        {
            // The count before the append is the new key's index: with 5 keys and last at 4, the
            // new key is number 5.
            last = count;
            return;
        }
    }
    // The search for the key's place starts from the curve's last key, near which a key in time
    // order belongs.
    int hint = count - 1;
    const int index = curve->KeyAdd(time, &hint);
    if (index >= 0) curve->KeySet(index, time, value, interpolation, OzmAnimCurveDef::eTangentAuto);
    // A failed KeyAdd leaves a negative index here, which sends the next call the general way
    // again.
    last = index;
}

// A curve's keys of one read: the first made the general way, the others
// appended in one run sharing its attribute (the keys AppendKey makes one
// by one), written straight into the curve's key blocks.
void AppendRun(OzmAnimCurve& curve, int n, const OzmInt64* times, const float* values,
               OzmAnimCurveDef::EInterpolationType interpolation)
{
    if (n <= 0) return;
    // Starts at -1 even when the curve already holds keys, so the first key gets the interpolation
    // asked for and not the attribute of an older key.
    int last = -1;
    AppendKey(&curve, last, OzmTime(times[0]), values[0], interpolation);
    VFCurve* engine = curve.GetVFCurve();
    bool increasing = true;
    // Equal times count as not increasing: 0, 10, 10 stops the test at the third time and sends
    // the keys one by one.
    for (int k = 1; k < n && increasing; ++k) increasing = times[k] > times[k - 1];
    // The run goes behind the curve's end, so the first key must have landed there. If the curve
    // held later keys, last is not the final index and the loop at the bottom places each key.
    if (n > 1 && engine && last >= 0 && last == curve.KeyGetCount() - 1 && increasing)
    {
        OzmUInt32 flags = 0;
        OzmUInt32 words[4];
        engine->KeysGet(last, 1, nullptr, nullptr, &flags, words);
        // Key 0 is already in the curve, so the run is shifted by one: its record 0 takes times[1]
        // and values[1].
        const OzmInt64* runTimes = times + 1;
        const float* runValues = values + 1;
        // The callback fills one stretch of records at a time. k is the run index of the stretch's
        // first record and j counts within it, so both must be added to find the source.
        if (engine->KeysAppendUniform(n - 1, flags, words, [=](VFCurveKeyRecord* records, int k, int count) {
                for (int j = 0; j < count; ++j)
                {
                    records[j].mTime = runTimes[k + j];
                    records[j].mValue = runValues[k + j];
                }
            }))
            return;
    }
    // Starts at 1 because key 0 was added above. AppendKey still takes the short way for those
    // keys that allow it.
    for (int k = 1; k < n; ++k) AppendKey(&curve, last, OzmTime(times[k]), values[k], interpolation);
}

// The node's name after its last ':'.
OzmString ShortName(const char* name)
{
    // With several prefixes just the last part stays: "a:b:LHip" gives "LHip", and a name without
    // a colon is kept whole.
    const char* colon = std::strrchr(name, ':');
    return OzmString(colon ? colon + 1 : name);
}

// Appends the selected nodes at and below start, parents before their children. The order matters
// to WriteFrom, where a node's index is its marker number in the names and in each frame. The
// explicit stack keeps deep hierarchies off the call stack.
void CollectMarkerNodes(OzmNode* start, std::vector<OzmNode*>& nodes)
{
    std::vector<OzmNode*> stack{start};
    while (!stack.empty())
    {
        OzmNode* node = stack.back();
        stack.pop_back();
        OzmNodeAttribute* attribute = node->GetNodeAttribute();
        // A selected reference node is not written as a marker, but its children are still
        // visited.
        if (node->GetSelected() && !(attribute && attribute->GetAttributeType() == OzmNodeAttribute::eOpticalReference))
            nodes.push_back(node);
        // Pushed last to first, so that the first child is popped first: for children A and B, B
        // is pushed, then A, and A is visited next.
        for (int c = node->GetChildCount() - 1; c >= 0; --c) stack.push_back(node->GetChild(c));
    }
}
}  // namespace

// ---- Reader ------------------------------------------------------------------------------------

OzmReaderOpticalMarker::~OzmReaderOpticalMarker() = default;

OzmMotionFrameRate* OzmReaderOpticalMarker::ImportRecord()
{
    OzmIOSettings* settings = GetIOSettings();
    return settings ? &settings->mImportMotion : nullptr;
}

bool OzmReaderOpticalMarker::FileOpen(const char* fileName)
{
    if (mFile) FileClose();
    // The new file's header must be read before frames are; otherwise ReadInto would go by the
    // options of the file before.
    mOptionsRead = false;
    mFile.reset(fileName ? OpenMarkerFile(fileName) : nullptr);
    if (!mFile)
    {
        GetStatus().SetCode(OzmStatus::eFailure, "File not opened");
        return false;
    }
    mFile->SetIOSettings(GetIOSettings());
    mFileName = fileName;
    return true;
}

void OzmReaderOpticalMarker::GetReadStop(OzmReadStop& stop) const
{
    OzmReader::GetReadStop(stop);
    // A place the base reader already knows goes first; the file is asked only when there is none.
    if (!stop.Known() && mFile) mFile->TellPlace(stop);
}

// Closing when nothing is open is a failure here and sets the status.
bool OzmReaderOpticalMarker::FileClose()
{
    if (!mFile)
    {
        GetStatus().SetCode(OzmStatus::eFailure, "File not opened");
        return false;
    }
    mFile.reset();
    mFileName = "";
    return true;
}

bool OzmReaderOpticalMarker::GetReadOptions(bool)
{
    if (!mFile)
    {
        GetStatus().SetCode(OzmStatus::eFailure, "File not opened");
        return false;
    }
    // Handed over again, so the file works with the settings in force now rather than those at
    // FileOpen.
    mFile->SetIOSettings(GetIOSettings());
    OzmReadReport report(GetStatus(), mFileName.Buffer(), GetManager().GetUserNotification());
    // Declared after report and so destroyed before it: the file has let go of the report by the
    // time the report ends, on the early returns too.
    NoticeScope notices(*mFile, report);
    int markers = 0, frames = 0;
    OzmTime start;
    double rate = 0.0, scale = 1.0;
    if (!mFile->ReadHeader(markers, start, frames, rate, scale))
    {
        GetStatus().SetCode(OzmStatus::eFailure, kCorrupted);
        return false;
    }
    if (OzmIOSettings* settings = GetIOSettings())
    {
        // The caller may change start and frame count between this call and ReadInto, which reads
        // both back from the settings.
        settings->SetTimeProp(Option(kImport, "MotionStart").c_str(), start);
        settings->SetIntProp(Option(kImport, "MotionFrameCount").c_str(), frames);
    }
    // The file's rate chooses the time mode; a mode an earlier import left
    // in the record does not stand in for it.
    if (OzmMotionFrameRate* record = ImportRecord())
    {
        // Init comes before SetFrameRate, so the rate set from the file is what remains in the
        // record.
        record->Init(0);
        record->SetFrameRate(OzmTime::eDefaultMode, rate);
    }
    SetFormatReadOptions();
    mOptionsRead = true;
    return true;
}

// Points are all read and checked before any node is made, so a file that fails in its names or
// frames adds no nodes. The reference joins the root node after the duplicate check, and the keys
// follow.
bool OzmReaderOpticalMarker::ReadInto(OzmScene& into)
{
    OzmScene* scene = &into;
    // A caller that skipped GetReadOptions gets it here. The header is then read a second time
    // below for the marker count and scale, so a format's ReadHeader must work when called again
    // on the same file.
    if (!mOptionsRead && !GetReadOptions(true)) return false;
    OzmReadReport report(GetStatus(), mFileName.Buffer(), GetManager().GetUserNotification());
    NoticeScope notices(*mFile, report);
    OzmIOSettings* settings = GetIOSettings();
    OzmMotionFrameRate* record = ImportRecord();
    auto flag = [settings](const char* name, bool fallback) {
        return settings ? settings->GetBoolProp(Option(kImport, name).c_str(), fallback) : fallback;
    };

    int markers = 0, fileFrames = 0;
    OzmTime fileStart;
    double rate = 0.0, scale = 1.0;
    if (!mFile->ReadHeader(markers, fileStart, fileFrames, rate, scale))
    {
        GetStatus().SetCode(OzmStatus::eFailure, kCorrupted);
        return false;
    }
    // A file without markers is a success that adds no nodes and no take.
    if (markers == 0) return true;
    const std::string countOption = Option(kImport, "MotionFrameCount");
    int frames = settings ? settings->GetIntProp(countOption.c_str(), 0) : fileFrames;
    // The option can shorten the import but not lengthen it. With 300 frames in the file, an
    // option of 100 reads the first 100, while 500 is cut to 300 and written back.
    if (fileFrames < frames)
    {
        frames = fileFrames;
        if (settings) settings->SetIntProp(countOption.c_str(), frames);
    }
    if (frames < 0) frames = 0;
    const OzmTime start =
        settings ? settings->GetTimeProp(Option(kImport, "MotionStart").c_str(), OzmTime()) : OzmTime();
    // Without a record a frame lasts one second.
    const OzmTime period = record ? record->GetFramePeriod() : OzmTime(OzmTime::kTicksPerSecond);
    // The stop is the time of the last frame, not the end of its period: 10 frames stop 9 periods
    // after start.
    const OzmTime stop = frames > 0 ? start + period * (frames - 1) : start;

    // Names; the file checked that it holds what its header claims.
    std::vector<OzmString> names(static_cast<size_t>(markers));
    // The array already has one entry per marker of the header; the flag decides how the format
    // treats actor prefixes.
    if (!mFile->ReadMarkerNames(names, flag("MotionActorPrefix", true)))
    {
        GetStatus().SetCode(OzmStatus::eFailure, kCorrupted);
        return false;
    }
    // Done before nodes exist, because duplicates left in the names reach the duplicate check
    // below, which ends the import.
    if (flag("MotionRenameDuplicateNames", true))
    {
        OzmUniqueNameTable table(8, 64);
        std::string renamed;
        for (int i = 0; i < markers; ++i)
        {
            // Marker i is stored under key i + 1 and looked up by the same key. A result equal to
            // the old name means nothing changed and no line is added to the notice.
            table.MakeUniqueAndAdd(names[size_t(i)].Buffer(), OzmUInt64(i) + 1);
            const char* unique = table.FindByKey(OzmUInt64(i) + 1);
            if (!unique || names[size_t(i)] == unique) continue;
            renamed += names[size_t(i)].Buffer();
            renamed += "  -->  ";
            renamed += unique;
            renamed += "\n";
            names[size_t(i)] = unique;
        }
        if (!renamed.empty())
        {
            const std::string text = "Some objects have been renamed due to naming conflicts:\n" + renamed + "\n\n";
            report.Notice(text.c_str());
        }
    }

    // Frames: one flat array of points, frame i from offsets[i].
    const bool exactZero = flag("MotionExactZeroAsOccluded", true);
    const bool fillGaps = flag("MotionSetOccludedToLastValidPos", true);
    std::vector<OzmVector4> points;
    // Holds one entry more than the frames read: frame i has offsets[i + 1] - offsets[i] points.
    // Frames may differ in length, so a point is found through its frame's offset and not by
    // multiplying.
    std::vector<size_t> offsets{0};
    int extra = 0;
    // Serves ReadFrame alone; the key times are worked out later from start and period.
    OzmTime time = start;
    int counter = 0;
    for (int i = 0; i < frames; ++i)
    {
        if (!mFile->ReadFrame(points, markers, time, counter, period, exactZero))
        {
            GetStatus().SetCode(OzmStatus::eFailure, kCorrupted);
            return false;
        }
        offsets.push_back(points.size());
        const size_t count = points.size() - offsets[size_t(i)];
        // The largest surplus over the header's count. With 4 markers in the header and a frame of
        // 6 points, extra becomes 2; a frame with fewer points leaves it alone.
        extra = std::max(extra, int(count) - markers);
        if (!fillGaps || i == 0) continue;
        const size_t previous = offsets[size_t(i) - 1];
        const size_t previousCount = offsets[size_t(i)] - previous;
        // Stops at the shorter of the two frames, since a point without a counterpart in the
        // previous frame has no position to take over.
        for (size_t j = 0; j < count && j < previousCount; ++j)
        {
            OzmVector4& point = points[offsets[size_t(i)] + j];
            if (point[3] != 1.0) continue;
            const OzmVector4& before = points[previous + j];
            // The previous frame was filled in its own turn, so a position carries through a whole
            // gap: seen in frame 3, hidden in 4 and 5, the marker keeps frame 3's place in both.
            // The 1.0 stays, so the occlusion curve still shows the gap.
            point = OzmVector4(before[0], before[1], before[2], 1.0);
        }
    }
    // Also called when the frame option made the loop stop before the file's last frame.
    if (!mFile->ReadEnd())
    {
        GetStatus().SetCode(OzmStatus::eFailure, kCorrupted);
        return false;
    }

    // Nodes under the reference node.
    const int total = markers + extra;
    std::vector<OzmNode*> nodes;
    nodes.reserve(size_t(total));
    for (int m = 0; m < total; ++m)
    {
        // Surplus points are named by their number from 1: after 4 named markers come "*Unnamed_5"
        // and "*Unnamed_6".
        const std::string name =
            m < markers ? std::string(names[size_t(m)].Buffer()) : "*Unnamed_" + std::to_string(m + 1);
        OzmNode* node = OzmNode::Create(scene, name.c_str());
        OzmMarker* marker = OzmMarker::Create(scene, "");
        if (!node || !marker)
        {
            GetStatus().SetCode(OzmStatus::eFailure, kCorrupted);
            return false;
        }
        marker->SetType(OzmMarker::eOptical);
        node->SetNodeAttribute(marker);
        nodes.push_back(node);
    }
    std::string referenceName = mFormatName.Buffer();
    // The suffix follows an option; the node gets an optical reference attribute either way.
    referenceName += flag("MotionAsOpticalSegments", true) ? ":optical" : ":reference";
    OzmNode* reference = OzmNode::Create(scene, referenceName.c_str());
    if (!reference)
    {
        GetStatus().SetCode(OzmStatus::eFailure, kCorrupted);
        return false;
    }
    reference->SetNodeAttribute(OzmOpticalReference::Create(scene, ""));
    for (OzmNode* node : nodes) reference->AddChild(node);
    // The text starts as the message's heading, and ListDuplicateNodeNames is given it to
    // complete. It is called while the reference is still outside the root's hierarchy, so a
    // failure returns without attaching the markers there.
    OzmString duplicates("Duplicate names found in ");
    duplicates += OzmPathUtils::GetFileName(mFileName.Buffer(), true);
    duplicates += ":";
    if (!ListDuplicateNodeNames(reference, duplicates))
    {
        GetStatus().SetCode(OzmStatus::eFailure, "%s\n%s", kCorrupted, duplicates.Buffer());
        return false;
    }
    scene->GetRootNode()->AddChild(reference);

    // Keys.
    const OzmString take = OzmPathUtils::GetFileName(mFileName.Buffer(), false);
    // Without a layer the keys are skipped, but the nodes stay and the take's span is still set.
    OzmAnimLayer* layer = OzmReadTakeLayer(*scene, take.Buffer());
    if (layer)
    {
        // A few markers at a time: their curves (X, Y, Z, occlusion) are
        // opened, their values gathered over every frame, appended as one
        // run per curve and closed, so only a few key stores are open at
        // once.
        constexpr int kGroup = 8;
        // Four slots per marker: marker g of the group has X, Y, Z and occlusion at g * 4 to g * 4
        // + 3.
        OzmAnimCurve* curves[kGroup * 4] = {};
        std::vector<OzmInt64> times(static_cast<size_t>(frames));
        // One array of times serves all curves, as each marker gets a key in each frame.
        for (int i = 0; i < frames; ++i) times[size_t(i)] = (start + period * i).Get();
        // Sized for a full group and used again by the next ones; a smaller last group fills just
        // its first size * 4 runs.
        std::vector<float> values(size_t(frames) * kGroup * 4);
        for (int group = 0; group < total; group += kGroup)
        {
            const int size = std::min(kGroup, total - group);
            for (int g = 0; g < size; ++g)
            {
                OzmNode* node = nodes[size_t(group + g)];
                OzmAnimCurve** four = &curves[g * 4];
                four[0] = OpenCurve(node->LclTranslation, *layer, "X");
                four[1] = OpenCurve(node->LclTranslation, *layer, "Y");
                four[2] = OpenCurve(node->LclTranslation, *layer, "Z");
                OzmProperty occlusion = node->GetMarker()->GetOcclusion();
                four[3] = occlusion.IsValid() ? OpenCurve(occlusion, *layer, nullptr) : nullptr;
            }
            // Curve c of the group takes values from c * frames on.
            for (int i = 0; i < frames; ++i)
            {
                const size_t first = offsets[size_t(i)];
                const size_t count = offsets[size_t(i) + 1] - first;
                for (int g = 0; g < size; ++g)
                {
                    const size_t m = size_t(group + g);
                    // What a marker gets in a frame that has no point for it: the origin, marked
                    // as occluded. This keeps the curves at one key per frame.
                    OzmVector4 point(0.0, 0.0, 0.0, 1.0);
                    if (m < count)
                    {
                        const OzmVector4& held = points[first + m];
                        // The header's scale applies to the position alone; scaling the fourth
                        // component would spoil its 0 or 1.
                        point = OzmVector4(held[0] * scale, held[1] * scale, held[2] * scale, held[3]);
                    }
                    // Turns points by frame into runs by curve. With 100 frames, Y of marker 2 is
                    // curve 9, and its value for frame 5 goes to 9 * 100 + 5 = 905.
                    for (int c = 0; c < 4; ++c)
                        values[size_t(g * 4 + c) * size_t(frames) + size_t(i)] = float(point[c]);
                }
            }
            for (int c = 0; c < size * 4; ++c)
            {
                // A slot is null when its curve could not be made or the marker has no occlusion
                // property; its values are dropped.
                if (!curves[c]) continue;
                // Every fourth curve is the occlusion, a switch that must hold its value until the
                // next key; cubic keys would pass through values between 0 and 1.
                AppendRun(*curves[c], frames, times.data(), values.data() + size_t(c) * size_t(frames),
                          c % 4 == 3 ? OzmAnimCurveDef::eInterpolationConstant : OzmAnimCurveDef::eInterpolationCubic);
                curves[c]->KeyModifyEnd();
            }
        }
    }

    OzmSetReadTake(*scene, take, start, stop);
    // A time mode of 0 leaves the scene's own mode in place.
    if (record && record->mTimeMode != 0)
        if (OzmGlobalSettings* global = scene->GetGlobalSettings())
            global->SetTimeMode(OzmTime::EMode(record->mTimeMode));
    return true;
}

// ---- Writer ------------------------------------------------------------------------------------

OzmWriterOpticalMarker::~OzmWriterOpticalMarker() = default;

OzmMotionFrameRate* OzmWriterOpticalMarker::ExportRecord()
{
    OzmIOSettings* settings = GetIOSettings();
    return settings ? &settings->mExportMotion : nullptr;
}

bool OzmWriterOpticalMarker::FileCreate(const char* fileName)
{
    // An export still open is closed before its file object is replaced.
    if (mFile) mFile->Close();
    mFile.reset(NewMarkerFile());
    if (!fileName || !mFile->Open(fileName, "wb"))
    {
        // Read before the reset below, which destroys the object that knows the reason.
        const OzmString reason = mFile->GetFailureReason();
        GetStatus().SetCode(OzmStatus::eFailure, "Cannot open file \"%s\" for writing%s%s", fileName ? fileName : "",
                            reason.IsEmpty() ? "" : ": ", reason.Buffer());
        mFile.reset();
        return false;
    }
    mFile->SetManager(&GetManager());
    return true;
}

bool OzmWriterOpticalMarker::FileClose()
{
    if (!mFile)
    {
        GetStatus().SetCode(OzmStatus::eFailure, "File not opened");
        return false;
    }
    // The file takes its target's place only after a whole write.
    const bool closed = EndOutputFile(*mFile);
    mFile.reset();
    return closed;
}

void OzmWriterOpticalMarker::GetWriteOptions()
{
    if (OzmMotionFrameRate* record = ExportRecord()) record->Init(1);
    SetFormatWriteOptions();
}

// Writes header, names, frames and end in that order and stops at the first part that fails. The
// file is left open: its target is replaced by FileClose, not here.
bool OzmWriterOpticalMarker::WriteFrom(OzmScene& from)
{
    OzmScene* scene = &from;
    if (!PreprocessScene(from)) return false;
    OzmIOSettings* settings = GetIOSettings();
    auto flag = [settings](const char* name, bool fallback) {
        return settings ? settings->GetBoolProp(Option(kExport, name).c_str(), fallback) : fallback;
    };
    // This chooses where the search for selected nodes begins. Positions are global whichever
    // start is taken.
    OzmNode* start = flag("MotionFromGlobalPosition", true) ? FindSelectedRoot(scene) : nullptr;
    if (!start) start = scene->GetRootNode();
    std::vector<OzmNode*> nodes;
    if (start) CollectMarkerNodes(start, nodes);
    std::vector<OzmString> names;
    names.reserve(nodes.size());
    for (OzmNode* node : nodes) names.push_back(ShortName(node->GetName()));

    const int frames = settings ? settings->GetIntProp(Option(kExport, "MotionFrameCount").c_str(), 0) : 0;
    OzmTime time = settings ? settings->GetTimeProp(Option(kExport, "MotionStart").c_str(), OzmTime()) : OzmTime();
    OzmMotionFrameRate* record = ExportRecord();
    const std::string rateOption = Option(kExport, "MotionFrameRate");
    double rate = settings ? settings->GetDoubleProp(rateOption.c_str(), 0.0) : 0.0;
    // The rate the caller set picks the period (exact for the standard
    // rates); no rate takes the global one.
    if (record) record->SetFrameRate(OzmTime::eDefaultMode, rate);
    // Read again after SetFrameRate, so the header gets the rate the option holds by then.
    if (settings) rate = settings->GetDoubleProp(rateOption.c_str(), rate);
    const OzmTime period = record ? record->GetFramePeriod() : OzmTime(OzmTime::kTicksPerSecond);
    const bool gaps = flag("MotionGapsAsValidData", false);
    // Goes into the header only; the points below are written without being multiplied by it.
    const double scale = flag("MotionC3DRealFormat", false) ? -1.0 : 1.0;

    OzmAnimStack* stack = OzmExportAnimStack(*scene);
    OzmAnimLayer* layer = stack && stack->GetLayerCount() > 0 ? stack->GetLayer(0) : nullptr;
    // An entry stays null without a layer, a marker or an existing curve, and such a node counts
    // as seen in all frames. The false keeps the export from creating curves in the scene.
    std::vector<OzmAnimCurve*> occlusion(nodes.size(), nullptr);
    for (size_t i = 0; i < nodes.size() && layer; ++i)
        if (OzmMarker* marker = nodes[i]->GetMarker())
        {
            OzmProperty property = marker->GetOcclusion();
            if (property.IsValid()) occlusion[i] = property.GetCurve(layer, false);
        }

    bool ok = mFile->WriteHeader(int(nodes.size()), time, frames, rate, scale) && mFile->WriteMarkerNames(names);
    std::vector<OzmVector4> points(nodes.size());
    for (int f = 1; f <= frames && ok; ++f)
    {
        for (size_t i = 0; i < nodes.size(); ++i)
        {
            const OzmVector4 t = nodes[i]->EvaluateGlobalTransform(time).GetT();
            double w = 0.0;
            // The curve may give values between 0 and 1, so 0.5 divides seen from occluded: 0.6 is
            // written as 1.0, while 0.5 stays 0.0. With the gaps option set, w remains 0.0
            // throughout.
            if (!gaps && occlusion[i] && occlusion[i]->Evaluate(time) > 0.5f) w = 1.0;
            points[i] = OzmVector4(t[0], t[1], t[2], w);
        }
        ok = mFile->WriteFrame(points.data(), int(points.size()), time, f);
        // Frame numbers count from 1 but the first frame lies at the start time itself, so time
        // moves on after the write.
        time += period;
    }
    ok = ok && mFile->WriteEnd();
    // Runs after a failed write too, to match the PreprocessScene call at the top.
    PostprocessScene(*scene);
    if (!ok)
    {
        // An error set during the write is more exact than this general one and is kept.
        if (!GetStatus().Error()) ReportFileFailure("Cannot write the file", mFile->DescribeFailure());
        return false;
    }
    OzmWarnNoMotionFrames(GetStatus(), frames);
    return true;
}
