/*
 * Reads an AMC motion into keys held by the bones of an ASF skeleton. ScanHeader makes a first
 * pass that puts the rate into the given record and the start time and frame count into the IO
 * settings. ReadMotion rewinds, takes start and count back from those settings and walks the file
 * again, so the scan has to come first for them to fit the file. ReadFrame hands the values of one
 * bone line at a time to AddFrameKeys, which turns them into the parent's axes. The keys stay in
 * the bones until curves are made from them.
 */
#include "fileio/motion/amc_file.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstring>
#include <string>

#include "base/euler.h"
#include "base/number_text.h"
#include "fileio/io_settings.h"
#include "fileio/motion_frame_rate.h"

namespace {
constexpr const char* kSeparators = " \t,()\r\n";
constexpr int kMaxNameLength = 50;
constexpr const char* kStartOption = "Import|AdvOptGrp|FileFormat|Motion_Base|MotionStart";
constexpr const char* kCountOption = "Import|AdvOptGrp|FileFormat|Motion_Base|MotionFrameCount";

enum EHeader
{
    eFormat,
    eFullySpecified,
    eDegrees,
    eAsfFile,
    eAsfPath,
    eSamplesPerSecond,
    eFrameRange,
    eKeyframeList,
    eSmpte,
    eOtherColon
};

// Header keywords in table order; a local copy per use keeps the counts.
#define OZM_AMC_HEADER_TABLE                                                                                           \
    {                                                                                                                  \
        {":FORMAT", 0}, {":FULLY-SPECIFIED", 0}, {":DEGREES", 0}, {":ASF-FILE", 0}, {":ASF-PATH", 0},                  \
            {":SAMPLES-PER-SECOND", 0}, {":FRAME-RANGE", 0}, {":KEYFRAME-LIST", 0}, {":SMPTE", 0}, {":", 0},           \
        {                                                                                                              \
            "", 0                                                                                                      \
        }                                                                                                              \
    }

// One angle is set and the other two stay 0, so the order given to OzmEulerToMatrix does not
// affect the result.
OzmAMatrix AxisRotation(int axis, double degrees)
{
    OzmVector4 angles;
    angles[axis] = degrees;
    OzmAMatrix m;
    OzmEulerToMatrix(m, angles, OzmEuler::eOrderXYZ);
    return m;
}
}  // namespace

OzmAmcFile::OzmAmcFile() : OzmMotionTextFile("AMC", kSeparators, "#", true) {}

// Tries a decimal read on the rest of the line and drops the number. The cursor stays where it is,
// so ReadInt can still take the frame number afterwards.
bool OzmAmcFile::AtNumber() const
{
    const std::string_view rest = Rest();
    OzmDecimal number;
    return !rest.empty() && OzmNumberReadDecimal(rest.data(), rest.data() + rest.size(), number) != nullptr;
}

// Stops with the cursor on the next frame's number line, so the caller must not step to another
// line before reading it.
bool OzmAmcFile::SkipFrameLines()
{
    while (NextLine())
        if (AtNumber()) return true;
    return false;
}

// Refuses one word, in any letter case; every other format word passes. A missing word fails
// without a report from here.
bool OzmAmcFile::CheckFormat()
{
    OzmString word;
    if (!ReadToken(word)) return false;
    if (strcasecmp(word.Buffer(), "FIRSTFRAME-INDEXED") == 0)
    {
        ReportError("Unsupported DOF line format\n");
        return false;
    }
    return true;
}

bool OzmAmcFile::ScanHeader(OzmMotionFrameRate& rate)
{
    OzmMotionKeyword header[] = OZM_AMC_HEADER_TABLE;
    int frames = 0;
    int first = 0;
    int last = 0;
    bool range = false;
    double samples = 0.0;
    bool haveRate = false;
    // A rewind that fails without a fault is let through, and the loop's end test decides what
    // follows.
    if (!Rewind() && Faulted()) return false;
    while (!AtEnd())
    {
        const int keyword = ReadKeyword(header);
        if (keyword < 0)
        {
            // A line without a header keyword has to start with a frame number. Text of another
            // kind ends the scan here, which is how a file that is no AMC motion is turned away.
            int frame = 0;
            if (!ReadInt(frame)) return false;
            ++frames;
            SkipFrameLines();
            // SkipFrameLines already stands on the next frame number; falling through to NextLine
            // would step over it and lose that frame.
            continue;
        }
        if (keyword == eFormat && !CheckFormat()) return false;
        // A rate that is no positive number is passed over.
        if (keyword == eSamplesPerSecond && ReadDouble(samples) && samples > 0.0 && samples < HUGE_VAL) haveRate = true;
        if (keyword == eFrameRange)
        {
            int low = 0;
            int high = 0;
            char dash = 0;
            if (ReadInt(low))
            {
                // The low number counts even when the rest of the range cannot be read: the start
                // time then moves, while the frame count stays as counted.
                first = low;
                if (ReadChar(dash) && dash == '-')
                {
                    SkipAtCursor();
                    if (ReadInt(high) && high >= low)
                    {
                        last = high;
                        range = true;
                    }
                }
            }
        }
        NextLine();
    }
    if (Faulted()) return false;
    if (haveRate) rate.SetFrameRate(OzmTime::eDefaultMode, samples);
    // The range can lower the count but not raise it: 11-20 over 300 frames gives 10, over 5
    // frames it stays 5. The difference is taken in 64 bits because last - first may not fit an
    // int.
    if (range) frames = int(std::min<OzmInt64>(frames, OzmInt64(last) - first + 1));
    if (OzmIOSettings* settings = GetIOSettings())
    {
        settings->SetTimeProp(kStartOption, rate.GetFramePeriod() * first);
        settings->SetIntProp(kCountOption, frames);
    }
    return true;
}

// Turns one frame's values into at most one key per channel. With the base flags set the keys hold
// the motion alone, since the node carries the rest offset and rotation; without them the rest is
// worked into the keys. The flags must therefore match how the nodes were built.
void OzmAmcFile::AddFrameKeys(OzmAsfBone& bone, const double* values, OzmTime time, double translationScale,
                              double angleScale, bool baseTInOffset, bool baseRInPreRotation)
{
    OzmVector4 t;
    OzmVector4 a;
    OzmAMatrix dofRotation;
    for (int k = 0; k < bone.mDofCount; ++k)
    {
        const int dof = bone.mDofs[k];
        if (dof <= eAsfTz)
        {
            // Values are summed, so a dof listed twice adds up.
            t[dof] += values[k] * translationScale;
            continue;
        }
        const int axis = eAsfRx - dof;  // rz 3 -> 2, ry 4 -> 1, rx 5 -> 0
        const double angle = values[k] * angleScale;
        a[axis] += angle;
        // Each later dof turns after the earlier ones; with the rest
        // rotation in the pre-rotation the angles go as read.
        if (!baseRInPreRotation) dofRotation = AxisRotation(axis, angle) * dofRotation;
    }
    const bool hasT = bone.HasTranslationDof();
    const bool hasR = bone.HasRotationDof();
    // A bone without dofs gets no key time either. Times and values grow together, which
    // MakeCurves relies on when it compares their sizes.
    if (!hasT && !hasR) return;
    bone.mKeyTimes.push_back(time);
    if (hasT)
    {
        // The values are along the bone's own axes: the axis matrix takes them to the axes shared
        // by the skeleton, the parent's inverse then to the parent's.
        t = bone.mAxisMatrix.MultT(OzmVector4(t[0], t[1], t[2], 0.0));
        if (baseTInOffset)
        {
            if (bone.mParent) t = bone.mParentAxisInverse.MultT(t);
        }
        else
            t = bone.mParentAxisInverse.MultT(
                OzmVector4(t[0] + bone.mOffset[0], t[1] + bone.mOffset[1], t[2] + bone.mOffset[2], 0.0));
        // Three axes are keyed even if the bone has a single translation dof, because the turns
        // above can spread one value over all of them.
        for (int c = 0; c < 3; ++c) bone.mKeyValues[c].push_back(float(t[c]));
    }
    if (hasR)
    {
        // The full local rotation, rest included, is split into angles again in the bone's own
        // order. For dofs rx, ry the product dofRotation is Ry * Rx.
        if (!baseRInPreRotation)
            a = OzmAsfMatrixEuler(bone.mParentAxisInverse * bone.mAxisMatrix * dofRotation, bone.GetRotationOrder());
        for (int c = 0; c < 3; ++c) bone.mKeyValues[3 + c].push_back(float(a[c]));
    }
}

// ReadFrame raises place by one per line other than the root's, so it is either a kept place or
// the next free one. When a frame leaves a bone out, the names after it no longer agree and those
// places are looked up and overwritten.
OzmAsfBone* OzmAmcFile::FindFrameBone(const OzmAsfSkeleton& skeleton, const char* name, size_t place)
{
    // A bone kept here was the look-up's answer for its name, and the
    // skeleton does not change while the motion is read.
    if (place < mFrameBones.size() && mFrameBones[place]->mName == name) return mFrameBones[place];
    OzmAsfBone* bone = skeleton.FindByName(name);
    if (!bone) return nullptr;
    if (place < mFrameBones.size())
        mFrameBones[place] = bone;
    else if (place == mFrameBones.size())
        mFrameBones.push_back(bone);
    return bone;
}

bool OzmAmcFile::ReadFrame(OzmAsfSkeleton& skeleton, OzmTime time, bool baseTInOffset, bool baseRInPreRotation)
{
    // A length unit of 0.5 scales by 2.54 / 0.5 = 5.08. Zero or a negative unit leaves the values
    // as read, which also avoids a division by zero.
    const double translationScale = skeleton.mLengthUnit > 0.0 ? 2.54 / skeleton.mLengthUnit : 1.0;
    bool rootSeen = false;
    size_t place = 0;
    while (NextLine())
    {
        // The next frame's number is left unread for ReadMotion's loop.
        if (AtNumber()) return true;
        char name[kMaxNameLength + 1];
        if (!ReadWord(name, kMaxNameLength)) continue;
        OzmAsfBone* bone = nullptr;
        if (std::strcmp(name, "root") == 0)
        {
            // The root goes by the fixed word "root", not by its bone name, and takes no place in
            // mFrameBones. A second root line in one frame ends as an unknown bone.
            bone = rootSeen ? nullptr : skeleton.GetRoot();
            rootSeen = true;
        }
        else
            bone = FindFrameBone(skeleton, name, place++);
        if (!bone)
        {
            ReportError("Unknown bone name (%s)\n", name);
            return false;
        }
        // Starts at 0, so values missing from the line count as 0 in AddFrameKeys.
        double values[eAsfDofCount] = {};
        double extra = 0.0;
        const int read = ReadDoubles(values, eAsfDofCount);
        // The line number 0 means none noted yet, so later short lines do not replace the first.
        if (read < bone->mDofCount && mShortLine.mLine == 0)
            mShortLine = {GetLineNumber(), bone->mName, read, bone->mDofCount};
        while (ReadDouble(extra))
        {}
        AddFrameKeys(*bone, values, time, translationScale, skeleton.mAngleUnit, baseTInOffset, baseRInPreRotation);
    }
    return !Faulted();
}

bool OzmAmcFile::ReadMotion(OzmAsfSkeleton& skeleton, const OzmMotionFrameRate& rate, bool baseTInOffset,
                            bool baseRInPreRotation)
{
    OzmIOSettings* settings = GetIOSettings();
    const OzmTime start = settings ? settings->GetTimeProp(kStartOption, OzmTime()) : OzmTime();
    const int count = settings ? settings->GetIntProp(kCountOption, 0) : 0;
    const OzmTime period = rate.GetFramePeriod();
    // The skeleton outlives one motion file, and keys left from an earlier read would mix with the
    // new ones.
    skeleton.ClearKeys();
    // FindFrameBone reads the names of the bones kept here, so pointers from an earlier call,
    // perhaps into another skeleton, have to go.
    mFrameBones.clear();
    std::vector<OzmAsfBone*> bones;
    skeleton.CollectDepthFirst(bones);
    if (count > 0)
        for (OzmAsfBone* bone : bones)
        {
            bone->mKeyTimes.reserve(size_t(count));
            for (auto& values : bone->mKeyValues) values.reserve(size_t(count));
        }
    OzmMotionKeyword header[] = OZM_AMC_HEADER_TABLE;
    bool ok = Rewind() || !Faulted();
    int framesRead = 0;
    mShortLine = ShortLine();
    while (ok && !AtEnd())
    {
        const int keyword = ReadKeyword(header);
        if (keyword >= 0)
        {
            if (keyword == eFormat)
            {
                ok = CheckFormat();
                if (ok) NextLine();
                continue;
            }
            if (keyword == eOtherColon)
            {
                // Copied because a string view need not end in a zero, which the %s below needs.
                const std::string rest(Rest());
                ReportWarning("Ignoring unknown keyword (:%s)\n", rest.c_str());
            }
            if (!NextLine())
            {
                ReportError("Unexpected end of file\n");
                ok = false;
            }
            continue;
        }
        int frame = 0;
        if (!ReadInt(frame))
        {
            ReportError("Unknown keyword\n");
            ok = false;
            break;
        }
        // The count limits how many frames are read, not their numbers. A count of 0 means no
        // limit.
        if (count > 0 && framesRead >= count) break;
        // Time arithmetic wraps; only the step count itself could overflow.
        const int steps = frame == INT_MIN ? INT_MIN : frame - 1;
        // Frame 1 falls on the start time and frame 31 comes 30 periods later.
        ok = ReadFrame(skeleton, start + period * steps, baseTInOffset, baseRInPreRotation);
        ++framesRead;
    }
    if (Faulted()) ok = false;
    mFramesRead = framesRead;
    if (!ok)
    {
        // Frames read before the error are dropped too, so the skeleton never holds half a motion.
        skeleton.ClearKeys();
        return false;
    }
    // A channel of fewer than two keys makes no curve.
    for (OzmAsfBone* bone : bones)
        if (bone->mKeyTimes.size() < 2)
        {
            // A motion of one frame thus leaves no keys, and the node shows the bone's rest
            // values.
            bone->mKeyTimes.clear();
            for (auto& values : bone->mKeyValues) values.clear();
        }
    return true;
}
