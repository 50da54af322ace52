/*
 * Reads BVH text line by line into a flat list of joints that refer to one another by index, then
 * takes the motion header and the frame lines behind it. ReadHierarchy has to come before
 * ReadFrameValues, because the total channel count summed over the joints tells how many numbers a
 * frame line must hold. ScanMotionHeader goes straight to the header and leaves joints and channel
 * count alone. Any malformed line ends the parse with false, and joints read up to then stay in
 * the list.
 */
#include "fileio/motion/bvh_file.h"

#include <cfloat>
#include <cmath>

#include "base/number_text.h"
#include "fileio/io_settings.h"
#include "fileio/motion_frame_rate.h"

namespace {
constexpr size_t kMaxNameLength = 127;
// True when the keyword (in any case) opens the line at the cursor; the
// cursor moves behind it.
bool Expect(OzmMotionTextFile& file, const char* keyword)
{
    OzmMotionKeyword table[] = {{keyword, 0}, {"", 0}};
    return file.ReadKeyword(table) == 0;
}

// The keyword must open a new line, so a "{" at the end of the JOINT line is not found.
bool NextExpect(OzmMotionTextFile& file, const char* keyword)
{
    return file.NextLine() && Expect(file, keyword);
}
}  // namespace

bool OzmBvhFile::ReadName(std::string& name)
{
    OzmString token;
    if (!ReadToken(token) || token.GetLen() == 0) return false;
    // Longer names are cut, so two that differ only after 127 bytes become equal.
    name.assign(token.Buffer(), std::min<size_t>(token.GetLen(), kMaxNameLength));
    return true;
}

bool OzmBvhFile::ReadOffset(OzmVector4& offset)
{
    double v[3];
    if (!Expect(*this, "OFFSET") || !ReadVector3(v)) return false;
    offset = OzmVector4(v[0], v[1], v[2], 0.0);
    return true;
}

bool OzmBvhFile::ReadJointHead(OzmBvhJoint& joint)
{
    if (!NextExpect(*this, "{") || !NextLine() || !ReadOffset(joint.mOffset)) return false;
    if (!NextExpect(*this, "CHANNELS")) return false;
    int count = 0;
    // A count the record cannot hold is a broken file.
    if (!ReadInt(count) || count < 0 || count > OzmBvhJoint::kMaxChannels) return false;
    // The table position is stored as the channel code, so this order must match
    // OzmBvhJoint::EChannel: "Zrotation" at position 5 is eZrotation.
    OzmMotionKeyword names[] = {{"Xposition", 0}, {"Yposition", 0}, {"Zposition", 0}, {"Xrotation", 0},
                                {"Yrotation", 0}, {"Zrotation", 0}, {"", 0}};
    for (int c = 0; c < count; ++c)
    {
        const int code = ReadKeyword(names);
        if (code < 0) return false;
        joint.mChannels[c] = code;
        SkipAtCursor();
    }
    joint.mChannelCount = count;
    // Sums over the whole hierarchy: a root with 6 channels and two joints with 3 give 12 values
    // per frame line. End sites add none.
    mChannelCount += count;
    return true;
}

bool OzmBvhFile::ReadEndSite(int parent)
{
    OzmBvhJoint site;
    site.mParent = parent;
    site.mName = "End";
    site.mEndSite = true;
    if (!NextExpect(*this, "{") || !NextLine() || !ReadOffset(site.mOffset) || !NextExpect(*this, "}")) return false;
    // The index is taken before the push, while the size still equals the position the site will
    // get.
    mJoints[size_t(parent)].mChildren.push_back(int(mJoints.size()));
    mJoints.push_back(std::move(site));
    return true;
}

bool OzmBvhFile::ReadRoot()
{
    mJoints.clear();
    mChannelCount = 0;
    OzmBvhJoint root;
    if (!ReadName(root.mName)) return false;
    mJoints.push_back(std::move(root));
    if (!ReadJointHead(mJoints.back())) return false;
    // The open joints, innermost last: the nesting is walked without
    // recursion, so no file can exhaust the stack.
    std::vector<int> open{0};
    OzmMotionKeyword body[] = {{"JOINT", 0}, {"End Site", 0}, {"}", 0}, {"", 0}};
    while (!open.empty())
    {
        if (!NextLine()) return false;
        switch (ReadKeyword(body))
        {
        case 0:
        {
            // The root counts as a level: with 1023 joints open one more is accepted, with 1024
            // the parse fails.
            if (int(open.size()) >= kMaxDepth) return false;
            OzmBvhJoint joint;
            joint.mParent = open.back();
            if (!ReadName(joint.mName)) return false;
            const int index = int(mJoints.size());
            mJoints[size_t(open.back())].mChildren.push_back(index);
            mJoints.push_back(std::move(joint));
            // The reference into mJoints holds only because ReadJointHead adds no joints; a push
            // could move the records, which is why links are indices.
            if (!ReadJointHead(mJoints.back())) return false;
            open.push_back(index);
            break;
        }
        case 1:
            if (!ReadEndSite(open.back())) return false;
            break;
        case 2:
            // Closes the innermost joint; the root's brace empties the list and ends the loop. An
            // end site's brace never gets here, as ReadEndSite consumes it.
            open.pop_back();
            break;
        default:
            return false;
        }
    }
    return true;
}

bool OzmBvhFile::ReadMotionHeader(OzmMotionFrameRate& record)
{
    int frames = 0;
    double frameTime = 0.0;
    if (!Expect(*this, "Frames:") || !ReadInt(frames)) return false;
    if (!NextExpect(*this, "Frame Time:") || !ReadDouble(frameTime)) return false;
    mFrameCount = frames < 0 ? 0 : frames;
    mFrameTime = frameTime;
    // A zero, negative, infinite or NaN frame time leaves the record's rate as it was, and the
    // header still counts as read.
    if (frameTime > 0.0 && frameTime < DBL_MAX)
    {
        const double rate = 1.0 / frameTime;
        const double whole = std::floor(rate);
        // Rounds to a whole rate, as the printed time is inexact: 0.0416667 gives 23.99998 and
        // becomes 24. An exact half goes down, 2.5 to 2.
        record.SetFrameRate(OzmTime::eDefaultMode, rate - whole > 0.5 ? whole + 1.0 : whole);
    }
    if (OzmIOSettings* settings = GetIOSettings())
        settings->SetIntProp("Import|AdvOptGrp|FileFormat|Motion_Base|MotionFrameCount", mFrameCount);
    return true;
}

bool OzmBvhFile::ReadHierarchy(OzmMotionFrameRate& record)
{
    if (!Rewind()) return false;
    OzmMotionKeyword top[] = {{"HIERARCHY", 0}, {"MOTION", 0}, {"", 0}};
    for (;;)
    {
        const int keyword = ReadKeyword(top);
        if (keyword == 0)
        {
            // The last NextLine steps off the root's closing brace, so the loop tests a fresh
            // line.
            if (!NextExpect(*this, "ROOT") || !ReadRoot() || !NextLine()) return false;
            continue;
        }
        if (keyword == 1) return NextLine() && ReadMotionHeader(record);
        return false;
    }
}

bool OzmBvhFile::ScanMotionHeader(OzmMotionFrameRate& record)
{
    if (!Rewind()) return false;
    OzmMotionKeyword motion[] = {{"MOTION", 0}, {"", 0}};
    bool ok = false;
    for (;;)
    {
        if (PeekKeyword(motion) == 0)
        {
            ok = NextLine() && ReadMotionHeader(record);
            break;
        }
        if (!NextLine()) break;
    }
    // Set whether or not the header was found.
    if (OzmIOSettings* settings = GetIOSettings())
        settings->SetBoolProp("Import|AdvOptGrp|FileFormat|Biovision_BVH|MotionCreateReferenceNode", true);
    return ok;
}

bool OzmBvhFile::ReadFrameValues(double* values)
{
    // The line's rest after the channels is not looked at.
    return NextLine() && ReadDoubles(values, mChannelCount) == mChannelCount;
}
