#pragma once
// OzmHtrFile: the HTR text of a skeleton motion: a header, the segment
// hierarchy, one base position per segment, then one section per segment
// with a line of translation, rotation and scale per frame. The reader
// parses everything up to the first frame section and then takes the
// sections one at a time; the writer prints through the same file.

#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "base/amatrix.h"
#include "base/euler.h"
#include "base/ozm_types.h"
#include "base/vector4.h"
#include "fileio/motion/motion_text_file.h"

struct OzmHtrSegment
{
    std::string mName;
    std::string mParentName;
    // Index of the parent segment, -1 for a root.
    int mParent = -1;
    // The hierarchy line that names it.
    int mLine = 0;
    // In centimetres and degrees, the file's units and scale applied.
    OzmVector4 mBaseTranslation;
    OzmVector4 mBaseRotation;
    OzmAMatrix mBaseMatrix;
    double mBoneLength = 0.0;
};

class OzmHtrFile : public OzmMotionTextFile
{
public:
    // Each frame line holds at least eight numbers and their separators.
    static constexpr long long kMinFrameLineBytes = 16;

    OzmHtrFile() : OzmMotionTextFile("HTR", " \t\r\n", "#", true) {}

    // From the first line: the "[Header]" section and its values. False on
    // a bad value or when there is no header.
    bool ScanHeader();
    // From the first line: header, hierarchy and base positions; stops with
    // the cursor on the first frame section's line. False on anything
    // malformed, a parent listed after its child included.
    bool ParseLayout();
    // The segment whose frame section the current line opens; -1 when the
    // line is no such section.
    int SectionSegment() const;
    // The next line's frame values: translation in centimetres, rotation in
    // degrees in the file's order (the file's units applied).
    bool ReadFrame(OzmVector4& translation, OzmVector4& rotation);
    // The rotation of angles about X, Y and Z (degrees) in the file's order.
    void RotationMatrix(OzmAMatrix& m, const OzmVector4& xyz) const;
    // Moves over count frame lines.
    bool SkipLines(int count);

    const std::vector<OzmHtrSegment>& GetSegments() const { return mSegments; }
    int GetSegmentCount() const { return mSegmentCount; }
    int GetFrameCount() const { return mFrameCount; }
    int GetDataFrameRate() const { return mDataFrameRate; }
    EOzmRotationOrder GetRotationOrder() const { return mRotationOrder; }
    // Euler order code of the rotations as the file lists them.
    int GetEulerOrder() const { return mEulerOrder; }
    int GetBoneLengthAxis() const { return mBoneLengthAxis; }
    double GetUnitScale() const { return mUnitFactor / mScaleFactor; }
    double GetRotationFactor() const { return mRotationFactor; }

private:
    bool ParseHeaderLines();
    bool ParseHierarchy();
    bool ParseBasePositions();
    bool ReadName(std::string& name);

    int mSegmentCount = 0;
    int mFrameCount = 0;
    int mDataFrameRate = 60;
    EOzmRotationOrder mRotationOrder = eEulerXYZ;
    int mEulerOrder = 0;
    // The axes of mEulerOrder, for the rotation of every frame.
    OzmEulerAxes mOrderAxes = OzmEulerOrderAxes(0);
    double mUnitFactor = 0.1;
    double mRotationFactor = 1.0;
    int mGravityAxis = 1;
    int mBoneLengthAxis = 1;
    double mScaleFactor = 1.0;
    std::vector<OzmHtrSegment> mSegments;
    // Segment numbers by name (the first of equal names); the views look
    // into mSegments, which stays as parsed.
    std::unordered_map<std::string_view, int> mByName;
};
