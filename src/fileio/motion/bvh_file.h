#pragma once
// OzmBvhFile: the BVH text of a joint hierarchy followed by one line of
// channel values per frame. The reader parses the hierarchy into joint
// records (end sites included, in file order) and then takes the frames
// one line at a time; the writer prints through the same file.

#include <string>
#include <vector>

#include "base/vector4.h"
#include "fileio/motion/motion_text_file.h"

class OzmMotionFrameRate;

struct OzmBvhJoint
{
    enum EChannel
    {
        eXposition,
        eYposition,
        eZposition,
        eXrotation,
        eYrotation,
        eZrotation
    };
    static constexpr int kMaxChannels = 6;

    int mParent = -1;
    std::vector<int> mChildren;
    std::string mName;
    int mChannelCount = 0;
    int mChannels[kMaxChannels] = {};
    bool mEndSite = false;
    OzmVector4 mOffset;
};

class OzmBvhFile : public OzmMotionTextFile
{
public:
    // Deeper JOINT nesting fails the parse.
    static constexpr int kMaxDepth = 1024;

    OzmBvhFile() : OzmMotionTextFile("BioVision", " \t\r\n", "", true) {}

    // From the first line: the hierarchy, then the motion header (into the
    // options of record). False on anything malformed.
    bool ReadHierarchy(OzmMotionFrameRate& record);
    // Skips to the "MOTION" line and reads the header behind it.
    bool ScanMotionHeader(OzmMotionFrameRate& record);
    // The next content line's values (GetChannelCount of them) into values.
    bool ReadFrameValues(double* values);

    const std::vector<OzmBvhJoint>& GetJoints() const { return mJoints; }
    int GetChannelCount() const { return mChannelCount; }
    int GetFrameCount() const { return mFrameCount; }
    double GetFrameTime() const { return mFrameTime; }

private:
    bool ReadMotionHeader(OzmMotionFrameRate& record);
    // "{", OFFSET and CHANNELS of the joint just added.
    bool ReadJointHead(OzmBvhJoint& joint);
    bool ReadEndSite(int parent);
    // ROOT line already read: the root's body and everything in it.
    bool ReadRoot();
    bool ReadName(std::string& name);
    bool ReadOffset(OzmVector4& offset);

    std::vector<OzmBvhJoint> mJoints;
    int mChannelCount = 0;
    int mFrameCount = 0;
    double mFrameTime = 0.0;
};
